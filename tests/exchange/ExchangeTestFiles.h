#pragma once
// Tables and files the exchange tests share: the two-slot file of the golden test (its tables and
// its fixed clock), a small file of any document kind made from its schema, and the locale
// switches of the texts-without-locale tests.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/XMLDataset.h"

#include <QLocale>
#include <QDate>
#include <array>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QString>
#include <clocale>
#include <string>

namespace tarvo::test {

inline QDateTime fixedClock() { return QDateTime(QDate(2009, 3, 17), QTime(14, 5, 9, 7)); }

// The moments a written file's packets are stamped with, one per packet, as the writer puts them.
inline QStringList PacketStamps(const QByteArray& file)
{
    QStringList out;
    const QRegularExpression stamp(QStringLiteral(R"x(<datapacket [^>]*day="(\d+)" month="(\d+)" year="(\d+)" hour="(\d+)" min="(\d+)")x"
                                                  R"x( sec="(\d+)" msec="(\d+)")x"));
    for (auto it = stamp.globalMatch(QString::fromUtf8(file)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out << QDateTime(QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()),
                         QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt()))
                   .toString(Qt::ISODateWithMs);
    }
    return out;
}

inline exchange::TExchangeTable goldenHeader()
{
    using exchange::TFieldType;
    exchange::TExchangeTable t;
    t.AddField(QStringLiteral("Rok_budzetowy"), TFieldType::String, 4);
    t.AddField(QStringLiteral("Data_eksportu"), TFieldType::DateTime);
    t.AddField(QStringLiteral("STARTOPER"), TFieldType::Integer);
    const int r = t.AppendRow();
    t.SetValue(r, 0, QStringLiteral("2009"));
    t.SetValue(r, 1, QDateTime(QDate(2009, 3, 17), QTime(14, 5, 9)));
    return t;
}

inline exchange::TExchangeTable goldenPositions()
{
    using exchange::TFieldType;
    exchange::TExchangeTable t;
    exchange::TExchangeFieldDef id;
    id.name = QStringLiteral("ID");
    id.type = TFieldType::Integer;
    id.required = true;
    t.AddField(id);
    exchange::TExchangeFieldDef name;
    name.name = QStringLiteral("NAZWA");
    name.type = TFieldType::String;
    name.size = 40;
    name.displayLabel = QStringLiteral("Nazwa pozycji");
    t.AddField(name);
    t.AddField(QStringLiteral("KWOTA"), TFieldType::Float);
    t.AddField(QStringLiteral("OPIS"), TFieldType::Memo);
    t.AddField(QStringLiteral("DATA"), TFieldType::Date);
    int r = t.AppendRow();
    t.SetValue(r, 0, 1);
    t.SetValue(r, 1, QStringLiteral("Łódź"));
    t.SetValue(r, 2, 1234.5);
    t.SetValue(r, 3, QStringLiteral("a\r\nb"));
    t.SetValue(r, 4, QDate(2009, 3, 17));
    r = t.AppendRow();
    t.SetValue(r, 0, 2);
    t.SetValue(r, 1, QStringLiteral(""));
    t.SetValue(r, 2, 0.1);
    return t;
}

// The tables of a small file of a document kind as its schema asks: every dataset with the
// schema's fields and `rows` rows (the header one) whose key fields differ (1, 2, … as numbers,
// texts and days of 2009), every amount 1234.5 and the header's `Typ_Eksport` the kind's `typ`;
// every other value empty.
using KindTables = std::array<exchange::TExchangeTable, exchange::TXMLDataset::kSlotCount>;
inline KindTables KindFileTables(const exchange::TKindSchema& schema, const QString& typ, int rows = 2)
{
    using namespace exchange;
    KindTables tables;
    for (const TSchemaDataset& ds : schema.datasets) {
        TExchangeTable& t = tables[size_t(ds.slot)];
        for (const TSchemaField& f : ds.fields) {
            switch (f.typeClass) {
            case TTypeClass::Integer: t.AddField(f.name, TFieldType::Integer); break;
            case TTypeClass::Float:
            case TTypeClass::Decimal: t.AddField(f.name, TFieldType::Float); break;
            case TTypeClass::Boolean: t.AddField(f.name, TFieldType::Boolean); break;
            case TTypeClass::Date: t.AddField(f.name, TFieldType::Date); break;
            case TTypeClass::DateTime: t.AddField(f.name, TFieldType::DateTime); break;
            case TTypeClass::Blob: t.AddField(f.name, TFieldType::Blob); break;
            default: t.AddField(f.name, TFieldType::String, f.size > 0 ? f.size : 255); break;
            }
        }
        for (int r = 0; r < (ds.slot == 0 ? 1 : rows); ++r) {
            t.AppendRow();
            for (const QString& k : ds.key) {
                const int i = t.FieldIndex(k);
                switch (TypeClassOf(t.Field(i).type)) {
                case TTypeClass::Integer: t.SetValue(r, i, r + 1); break;
                case TTypeClass::Float: t.SetValue(r, i, double(r + 1)); break;
                case TTypeClass::Date: t.SetValue(r, i, QDate(2009, 1, 1).addDays(r)); break;
                case TTypeClass::DateTime: t.SetValue(r, i, QDateTime(QDate(2009, 1, 1).addDays(r), QTime(0, 0))); break;
                default: t.SetValue(r, i, QString::number(r + 1)); break;
                }
            }
            for (const TSchemaField& f : ds.fields)
                if (f.amount) t.SetValue(r, t.FieldIndex(f.name), 1234.5);
        }
        if (ds.slot == 0 && t.HasField(u"Typ_Eksport")) t.SetValue(0, u"Typ_Eksport", typ);
    }
    return tables;
}

// The file of the kind's tables, each dataset in its slot under its name.
inline QByteArray KindFileBytes(const exchange::TKindSchema& schema, KindTables& tables)
{
    exchange::TXMLDataset xml;
    xml.Clock = fixedClock;
    for (const exchange::TSchemaDataset& ds : schema.datasets) xml.SetDataSet(ds.slot, &tables[size_t(ds.slot)], ds.name);
    return xml.SaveToBytes();
}

// The process switched to Polish number and date conventions for one scope: the C library's
// locale (when the system has pl_PL.UTF-8, or one can be compiled into `localeDir`) and Qt's
// default locale.
class PolishLocale {
public:
    explicit PolishLocale(const QString& localeDir) : oldQt_(QLocale())
    {
        if (const char* c = std::setlocale(LC_ALL, nullptr)) oldC_ = c;
        cSet_ = std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
        if (!cSet_ && !localeDir.isEmpty()) {
            // glibc reads LOCPATH at each call; the locale is compiled from the system's sources.
            const QString target = localeDir + QStringLiteral("/pl_PL.UTF-8");
            QDir().mkpath(localeDir);  // localedef makes only the last folder
            QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("pl_PL"), QStringLiteral("-f"),
                                                            QStringLiteral("UTF-8"), target});
            qputenv("LOCPATH", localeDir.toLocal8Bit());
            cSet_ = std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
        }
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    }
    ~PolishLocale()
    {
        std::setlocale(LC_ALL, oldC_.empty() ? "C" : oldC_.c_str());
        QLocale::setDefault(oldQt_);
    }
    PolishLocale(const PolishLocale&) = delete;
    PolishLocale& operator=(const PolishLocale&) = delete;
    bool cLocaleSet() const { return cSet_; }

private:
    std::string oldC_;
    QLocale oldQt_;
    bool cSet_ = false;
};

}  // namespace tarvo::test
