#include "exchange/codec/KindSchema.h"
#include "exchange/codec/Hrm0File.h"
#include "exchange/codec/HrmFile.h"
#include "exchange/codec/PWykFile.h"

#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/RequestFile.h"
#include "exchange/codec/WPFWnFile.h"
#include "exchange/codec/WPFPgFile.h"

#include <algorithm>

namespace tarvo::exchange {

bool TypeClassFits(TTypeClass wanted, TTypeClass actual)
{
    switch (wanted) {
    case TTypeClass::Float:
    case TTypeClass::Decimal:
        return actual == TTypeClass::Integer || actual == TTypeClass::Float || actual == TTypeClass::Decimal;
    case TTypeClass::Date:
    case TTypeClass::DateTime: return actual == TTypeClass::Date || actual == TTypeClass::DateTime;
    case TTypeClass::Blob: return actual == TTypeClass::Blob || actual == TTypeClass::Text;
    default: return actual == wanted;
    }
}

void ValidateKind(const TKindSchema& schema, const TSlotTables& tables)
{
    for (const TSchemaDataset& ds : schema.datasets) {
        const TExchangeTable* t = ds.slot >= 0 && ds.slot < int(tables.size()) ? tables[size_t(ds.slot)] : nullptr;
        if (!t || t->FieldCount() == 0) throw TExchangeError(QStringLiteral("Błąd: W pliku brak zbioru %1!").arg(ds.name));
        for (const TSchemaField& f : ds.fields) {
            const int i = t->FieldIndex(f.name);
            if (i < 0) throw TExchangeError(QStringLiteral("Błąd: W zbiorze %1 brak pola %2!").arg(ds.name, f.name));
            if (!TypeClassFits(f.typeClass, TypeClassOf(t->Field(i).type)))
                throw TExchangeError(QStringLiteral("Błąd: Pole %1 zbioru %2 ma nieprawidłowy typ (%3)!")
                                         .arg(f.name, ds.name, FieldTypeToXmlName(t->Field(i).type)));
            if (f.size <= 0 || TypeClassOf(t->Field(i).type) != TTypeClass::Text) continue;
            for (int r = 0; r < t->RowCount(); ++r) {
                const QVariant& v = t->Value(r, i);
                if (v.isValid() && v.toString().size() > f.size)
                    throw TExchangeError(QStringLiteral("Błąd: Tekst w polu %1 zbioru %2 (wiersz %3) jest dłuższy niż %4 znaków!")
                                             .arg(f.name, ds.name)
                                             .arg(r + 1)
                                             .arg(f.size));
            }
        }
    }
}

namespace {

const TKindSchema* FindSchemaIn(const std::vector<TKindSchema>& all, const QString& id)
{
    for (const TKindSchema& s : all)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace

const std::vector<TKindSchema>& KindSchemas()
{
    // The kinds' datasets join here as their exchanges are built; until then a kind's schema
    // holds its header. The plan file has a header of its own.
    static const std::vector<TKindSchema> schemas = [] {
        std::vector<TKindSchema> s;
        s.push_back(PlanKindSchema());
        // Expected execution: "Zatw" is read like "Jedn".
        for (const QString& kind : {kKindExecutionUnit, kKindExecutionOrgan, kKindApproval}) s.push_back(PWykKindSchema(kind));
        s.push_back(RequestKindSchema(kKindRequestUnit));
        s.push_back(RequestKindSchema(kKindRequestOrgan));
        s.push_back(WPFWnKindSchema());
        s.push_back(WPFPgKindSchema());
        // First-generation schedules: kind "Hrm" with the fourteen-field header.
        s.push_back(Hrm0KindSchema());
        s.push_back(HrmKindSchema());
        for (const TDocumentKind& k : DocumentKinds()) {
            if (!k.headerName || k.layout == THeaderLayout::None) continue;
            if (FindSchemaIn(s, QLatin1String(k.id))) continue;
            TKindSchema schema;
            schema.id = QLatin1String(k.id);
            schema.datasets.push_back(TExchangeHeader::Schema(k.layout, QString::fromUtf8(k.headerName)));
            s.push_back(std::move(schema));
        }
        return s;
    }();
    return schemas;
}

const TKindSchema* FindKindSchema(const QString& id) { return FindSchemaIn(KindSchemas(), id); }

}  // namespace tarvo::exchange
