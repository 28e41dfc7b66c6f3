#include "analysis/crosssection/StanDdruk.h"

#include "platform/data/NumberFormat.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <cmath>

namespace tarvo::analysis {

// ---------------------------------------------------------------- the value columns

bool TStanDdruk::LocateKolumna(const QString& column)
{
    if (!Kolumny.Active() || Kolumny.IsEmpty()) return false;
    // Asked for each value column of every band a print lays out: the few columns are compared
    // one by one rather than searched for through the general search.
    const QString wanted = column.toUpper();
    const int pole = Kolumny.FieldByName("POLE").Index();
    for (int r = 0; r < Kolumny.RecordCount(); ++r) {
        if (Kolumny.ValueAt(r, pole).toString() != wanted) continue;
        if (Kolumny.CurrentIndex() != r) Kolumny.MoveToIndex(r);
        return true;
    }
    return false;
}

void TStanDdruk::ClearKolumny(const QString& fontSize)
{
    Kolumny.EmptyTable();
    bool ok = false;
    const int size = fontSize.trimmed().toInt(&ok);
    FontSize = ok ? size : 8;
}

void TStanDdruk::SortKolumny() { Kolumny.SortBy(QStringLiteral("KOLEJNOSC")); }

void TStanDdruk::AddKolumna(int order, const QString& column, const QString& header)
{
    Kolumny.Append();
    Kolumny.FieldByName("KOLEJNOSC").SetValue(order);
    Kolumny.FieldByName("POLE").SetValue(column.toUpper());
    Kolumny.FieldByName("NAGLOWEK").SetValue(header);
    Kolumny.Post();
    SetKolumnaWidth();
}

void TStanDdruk::SetKolumnaWidth()
{
    const QString pole = Kolumny.FieldByName("POLE").AsString();
    const bool percent = pole == QLatin1String("PROCENT") || pole == QLatin1String("PROCPWYK");
    int width = percent ? 38 : 98;
    if (FontSize == 9) width = percent ? 44 : 110;
    else if (FontSize == 10) width = percent ? 48 : 119;
    Kolumny.Edit();
    Kolumny.FieldByName("WIDTH").SetValue(double(width));
    Kolumny.Post();
}

namespace {

// Whether a figure's text under `format` never gets shorter as the figure grows (of one sign):
// one section, decimals all fixed, no exponent.
bool lengthGrowsWithSize(const QString& format)
{
    if (format.contains(QLatin1Char(';')) || format.contains(QLatin1Char('E'), Qt::CaseInsensitive)) return false;
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    return point < 0 || !format.mid(point + 1).contains(QLatin1Char('#'));
}

}  // namespace

void TStanDdruk::FitKolumny(const QString& amountFormat)
{
    data::DataSet* master = MasterSource;
    if (!master || !master->Active() || Kolumny.IsEmpty()) return;
    const int levels = LevelCount();
    // Texts compare by length: digits and spaces of one font differ little, and the winner (the
    // first of the longest) is measured.
    struct Widest {
        QString text;
        // The largest size of a positive and of a negative figure known to print no longer than
        // `text`: under a format of fixed decimals a figure's text only grows with its size, so a
        // figure no larger is not printed to be compared.
        double within[2] = {-1, -1};
    };
    // The value columns a print can show, each with the widest of its figures.
    enum { Tarvor, PlanUbR, AtDate, PlanR2, Procent, Pwyk, ProcPwyk, Wyk, ColumnCount };
    static const std::array<QLatin1String, ColumnCount> names{
        QLatin1String("TARVOR"), QLatin1String("PLANUBR"), QLatin1String("PLANUBRND"), QLatin1String("PLANR_2"),
        QLatin1String("PROCENT"), QLatin1String("PWYK"), QLatin1String("PROCPWYK"), QLatin1String("WYK")};
    std::array<Widest, ColumnCount> widest;
    const QString percentFormat = QStringLiteral("##0.00");
    const bool amountGrows = lengthGrowsWithSize(amountFormat);
    auto consider = [&widest](int column, double value, const QString& format, bool grows) {
        Widest& w = widest[size_t(column)];
        const bool negative = std::signbit(value);
        const double size = std::fabs(value);
        if (grows && size <= w.within[negative]) return;
        const QString text = data::formatNumber(value, format);
        if (text.size() > w.text.size()) w.text = text;
        if (grows) w.within[negative] = size;
    };
    auto amount = [&](int column, double value) { consider(column, value, amountFormat, amountGrows); };
    auto percent = [&](int column, double a, double b) { consider(column, a == 0 || b == 0 ? 0.0 : std::fabs(a / b) * 100.0, percentFormat, true); };
    // Only the columns the print shows are measured: a long print has a figure of each column on
    // every row.
    std::array<bool, ColumnCount> shown{};
    {
        const int pole = Kolumny.FieldByName("POLE").Index();
        for (int r = 0; r < Kolumny.RecordCount(); ++r) {
            const QString column = Kolumny.ValueAt(r, pole).toString();
            for (size_t c = 0; c < names.size(); ++c)
                if (column == names[c]) shown[c] = true;
        }
    }
    // The plan's fields of each dataset a figure comes from (the total, the levels, the master),
    // found by name once.
    struct PlanFields {
        const data::DataSet* ds;
        const data::Field *tarvor, *planUbR, *atDate, *planR2;
    };
    std::vector<PlanFields> planFields;
    auto fieldsOf = [&planFields](data::DataSet& g) -> const PlanFields& {
        for (const PlanFields& f : planFields)
            if (f.ds == &g) return f;
        return planFields.emplace_back(PlanFields{&g, g.FindField(QStringLiteral("TARVOR")), g.FindField(QStringLiteral("PLANUBR")),
                                                  g.FindField(QStringLiteral("PLANUBRND")), g.FindField(QStringLiteral("PLANR_2"))});
    };
    // A dataset without the field says so as a search by name does.
    auto valueOf = [](data::DataSet& g, const data::Field* f, const char* name) { return f ? f->AsFloat() : g.FieldByName(QLatin1String(name)).AsFloat(); };
    // The plan's figures of a row read by `read(field, name)`; the documents' as the print gives them.
    auto figuresBy = [&](const PlanFields& f, auto&& read, double pwyk, double wyk) {
        const double tarvor = shown[Tarvor] || shown[Procent] ? read(f.tarvor, "TARVOR") : 0.0;
        const double atDate = shown[AtDate] || shown[Procent] || shown[ProcPwyk] ? read(f.atDate, "PLANUBRND") : 0.0;
        if (shown[Tarvor]) amount(Tarvor, tarvor);
        if (shown[PlanUbR]) amount(PlanUbR, read(f.planUbR, "PLANUBR"));
        if (shown[AtDate]) amount(AtDate, atDate);
        if (shown[PlanR2]) amount(PlanR2, read(f.planR2, "PLANR_2"));
        if (shown[Procent]) percent(Procent, tarvor, atDate);
        if (shown[Pwyk]) amount(Pwyk, pwyk);
        if (shown[ProcPwyk]) percent(ProcPwyk, pwyk, atDate);
        if (shown[Wyk]) amount(Wyk, wyk);
    };
    // A real field of a row read where the row keeps it (false: read it through the dataset).
    auto inPlace = [](const data::DataSet::RowInPlace& row, const data::Field* f, double& v) {
        return f && row.packed && f->DataType() == data::FieldType::Float && f->Kind() == data::FieldKind::Data && row.packed->realAt(row.at, f->Index(), v);
    };
    // A dataset's current row.
    auto figures = [&](data::DataSet& g, double pwyk, double wyk) {
        const data::DataSet::RowInPlace row = g.InPlaceAt(g.CurrentIndex());
        figuresBy(
            fieldsOf(g),
            [&](const data::Field* f, const char* name) {
                double v;
                return inPlace(row, f, v) ? v : valueOf(g, f, name);
            },
            pwyk, wyk);
    };
    // What the template's LocateGrupa, PWyk and Wyk give for level k, asked directly.
    auto locateGrupa = [&](int k) { return k >= 1 && k < levels ? locG_[size_t(k)] && locG_[size_t(k)]->Locate() : k == levels; };
    if (G(0).Active() && !G(0).IsEmpty()) {
        G(0).First();
        figures(G(0), ExecutionReal(true, 0, 0), ExecutionReal(false, 0, 0));
    }
    if (levels > 0) {
        // A group's figures are the same on each of its master rows: each group is measured once.
        std::vector<int> measured(size_t(levels), -1);
        // A master row whose keys of a level are those of the row before it stands in the same
        // group (or, like it, in none): measured already. The keys of each level begin those of
        // the level below it; the master's fields of the deepest level's keys, in their order.
        std::vector<int> keyField;
        std::vector<size_t> keyCount(size_t(levels), 0);
        bool nested = levels > 1 && locG_[size_t(levels - 1)];
        if (nested) {
            const QStringList& deepest = locG_[size_t(levels - 1)]->KeyFields();
            for (const QString& f : deepest) {
                const data::Field* m = master->FindField(f);
                keyField.push_back(m ? m->Index() : -1);
            }
            for (int k = 1; k < levels && nested; ++k) {
                const QStringList* own = locG_[size_t(k)] ? &locG_[size_t(k)]->KeyFields() : nullptr;
                nested = own && !own->isEmpty() && own->size() <= deepest.size() && *own == deepest.mid(0, own->size());
                if (nested) keyCount[size_t(k)] = size_t(own->size());
            }
        }
        // Key values compare as a group's search compares them: equal types, whole numbers and
        // texts by value, others by their text; a null only with a null.
        auto sameCell = [](const QVariant& x, const QVariant& y) {
            if (data::isNullValue(x) || data::isNullValue(y)) return data::isNullValue(x) && data::isNullValue(y);
            const int type = x.typeId();
            if (type != y.typeId()) return false;
            if (type == QMetaType::QString || type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short) return x == y;
            return x.toString() == y.toString();
        };
        // A key of row r against the row before it: compared where the rows keep their values,
        // read as values where that cannot tell (a null, a decimal, a row held apart).
        QVariant spareBefore, spareNow;
        static const QVariant none;
        auto sameKey = [&](int r, const data::DataSet::RowInPlace& before, const data::DataSet::RowInPlace& now, int field) {
            if (field < 0) return true;
            if (before.packed && now.packed) {
                // One text held once has one number in its column.
                std::uint32_t a = 0, b = 0;
                if (before.packed == now.packed && now.packed->textNumberAt(now.at, field, a) && now.packed->textNumberAt(before.at, field, b) && a == b && a != 0)
                    return true;
                const int same = now.packed->sameInPlace(now.at, field, *before.packed, before.at, field);
                if (same >= 0) return same == 1;
            }
            return sameCell(master->ValueRefAt(r - 1, field, spareBefore), master->ValueRefAt(r, field, spareNow));
        };
        const PlanFields& masterFields = fieldsOf(*master);
        data::DataSet::RowInPlace before;
        for (int r = 0; r < master->RecordCount(); ++r) {
            const data::DataSet::RowInPlace now = master->InPlaceAt(r);
            // The master moves to the row only for what is read through it: a group's search, a
            // field read as a value.
            bool moved = false;
            auto move = [&] {
                if (!moved) master->MoveToIndex(r);
                moved = true;
            };
            size_t same = 0;  // the keys row r shares with the row before it
            if (nested && r > 0)
                while (same < keyField.size() && sameKey(r, before, now, keyField[same])) ++same;
            before = now;
            for (int k = 1; k < levels; ++k) {
                if (nested && r > 0 && keyCount[size_t(k)] <= same) continue;
                move();
                if (!locateGrupa(k)) continue;
                data::DataSet& level = LevelRows(k);
                const int group = level.CurrentIndex();
                if (group == measured[size_t(k)]) continue;
                measured[size_t(k)] = group;
                figures(level, ExecutionReal(true, k, r), ExecutionReal(false, k, r));
            }
            auto read = [&](const data::Field* f, const char* name) {
                double v;
                if (inPlace(now, f, v)) return v;
                move();
                return valueOf(*master, f, name);
            };
            figuresBy(masterFields, read, ExecutionReal(true, levels, r), ExecutionReal(false, levels, r));
        }
        master->First();
    }

    // The engine's face, measured in points as it lays its texts out; half a millimetre inside
    // each edge of the column is left empty.
    QFont font(frxReport.Template().page.fontFamily.isEmpty() ? QStringLiteral("DejaVu Sans") : frxReport.Template().page.fontFamily);
    font.setPointSizeF(FontSize);
    font.setBold(true);
    font.setKerning(false);
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(qRound(72 / 0.0254));
    device.setDotsPerMeterY(qRound(72 / 0.0254));
    const QFontMetricsF metrics(font, &device);
    for (Kolumny.First(); !Kolumny.Eof(); Kolumny.Next()) {
        const QString pole = Kolumny.FieldByName("POLE").AsString();
        const auto column = std::find(names.begin(), names.end(), pole);
        const QString text = column == names.end() ? QString() : widest[size_t(column - names.begin())].text;
        if (text.isEmpty()) continue;
        const double millimetres = metrics.horizontalAdvance(text) * 25.4 / 72.0 + 1.5;
        const double pixels = std::ceil(millimetres * 96.0 / 25.4);
        if (pixels <= Kolumny.FieldByName("WIDTH").AsFloat()) continue;
        Kolumny.Edit();
        Kolumny.FieldByName("WIDTH").SetValue(pixels);
        Kolumny.Post();
    }
    Kolumny.First();
}

}  // namespace tarvo::analysis
