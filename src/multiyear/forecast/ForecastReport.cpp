/*
 * Copies the print rows into three in-memory tables, binds them to a report under fixed data set
 * names and sets the variables the layout reads. The constructor does all of this from the model
 * and the options, and Load then adds the template, either from the report folder or from the
 * program's own resources. The tables and the report are members of one object, and the report is
 * given the tables' addresses.
 */
#include "multiyear/forecast/ForecastReport.h"
#include "platform/data/NumberFormat.h"

#include "multiyear/forecast/ForecastPrint.h"

#include <QDir>
#include <QFile>

namespace tarvo::multiyear {

using data::FieldDef;
using data::FieldType;

QString WpfBuiltInLayout()
{
    QFile f(QStringLiteral(":/multiyear/WPF/WPF.fr3"));
    // An unopenable resource gives an empty string, not an error.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TWpfReport::TWpfReport(const TForecastModel& model, const TWpfPrintOptions& o, const QDate& today)
{
    const TForecastPrint rows = ForecastPrintRows(model, o.szacowane);
    // The order of these fields matters: the rows below are written by index, 0 to 3.
    memRapProg.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 300));
    memRapProg.AddField(FieldDef::data(QStringLiteral("ROK"), FieldType::String, 12));
    memRapProg.AddField(FieldDef::data(QStringLiteral("POZIOM"), FieldType::Integer));
    memRapProg.AddField(FieldDef::data(QStringLiteral("WARTOSC"), FieldType::String, 40));
    // Both value tables get the same three columns, which lets `fill` serve either one. WARTOSC is
    // numeric here but text in memRapProg.
    for (data::MemTable* t : {&memRapWKontr, &memRapWPocz}) {
        t->AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 300));
        t->AddField(FieldDef::data(QStringLiteral("ROK"), FieldType::String, 12));
        t->AddField(FieldDef::data(QStringLiteral("WARTOSC"), FieldType::Float));
    }
    for (data::MemTable* t : {&memRapProg, &memRapWKontr, &memRapWPocz}) t->Open();
    for (const TRapProgRow& r : rows.prog) {
        memRapProg.Append();
        memRapProg.FieldAt(0).SetValue(r.nazwa);
        memRapProg.FieldAt(1).SetValue(r.rok);
        memRapProg.FieldAt(2).SetValue(r.poziom);
        memRapProg.FieldAt(3).SetValue(r.wartosc);
        memRapProg.Post();
    }
    const auto fill = [](data::MemTable& t, const std::vector<TRapValueRow>& from) {
        for (const TRapValueRow& r : from) {
            t.Append();
            t.FieldAt(0).SetValue(r.nazwa);
            t.FieldAt(1).SetValue(r.rok);
            t.FieldAt(2).SetValue(double(r.wartosc));
            t.Post();
        }
    };
    fill(memRapWKontr, rows.wKontr);
    fill(memRapWPocz, rows.wPocz);
    // Appending leaves each table on its last row, so all three go back to the first.
    for (data::MemTable* t : {&memRapProg, &memRapWKontr, &memRapWPocz}) t->First();

    report_.SetDataSet(QStringLiteral("frxPrognoza"), &memRapProg);
    report_.SetDataSet(QStringLiteral("frxWKontr"), &memRapWKontr);
    report_.SetDataSet(QStringLiteral("frxWPocz"), &memRapWPocz);
    report_.SetVariable(QStringLiteral("rok_od"), model.FirstYear());
    report_.SetVariable(QStringLiteral("rokOd"), model.FirstYear());
    report_.SetVariable(QStringLiteral("rok_do"), model.LastYear());
    report_.SetVariable(QStringLiteral("data"), o.data);
    report_.SetVariable(QStringLiteral("nr_s"), o.nrS);
    report_.SetVariable(QStringLiteral("grosze"), o.grosze);
    // Sizes outside the range are pulled to the nearest bound: 12 becomes 10 and 3 becomes 5.
    report_.SetVariable(QStringLiteral("rozmiarC"), std::clamp(o.rozmiar, 5, 10));
    report_.SetVariable(QStringLiteral("kwDlugu"), QVariant::fromValue(model.Debt()));
    report_.SetVariable(QStringLiteral("Date"), today.toString(data::kDateFormat));
}

void TWpfReport::Load(const QString& frmPath)
{
    const QString file = report::findFileNoCase(frmPath, QStringLiteral("WPF/WPF.fr3"));
    // Set before loading, so BuiltIn() tells which source was chosen even when the load throws.
    builtIn_ = file.isEmpty();
    if (builtIn_) report_.LoadFromText(WpfBuiltInLayout(), QStringLiteral("WPF/WPF.fr3"));
    else report_.LoadFromFile(file);
}

}  // namespace tarvo::multiyear
