/*
 * Prints one application by copying its data into two in-memory tables and laying them out with a
 * report template. The constructor of TWnioskiReport does all the reading from the module, Load
 * then picks the template, and ShowReport comes last, so the steps must keep that order. The
 * copying borrows the module's financing grid, which the window also shows, and reloads it
 * afterwards. PrintWnioskiWPI runs the whole sequence and turns report errors into a message.
 */
#include "multiyear/requests/WnioskiPrint.h"

#include "platform/data/NumberFormat.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DialogService.h"

#include <QFile>

namespace tarvo::multiyear {

using data::FieldDef;
using data::FieldType;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }
const QString kBrak = QStringLiteral("brak");

// Blank text counts as missing: "  " prints as "brak", while " Most " prints as "Most".
QString orBrak(const QString& v) { return v.trimmed().isEmpty() ? kBrak : v.trimmed(); }

// Used both to declare the columns and to fill them for a missing side. A name added here is
// declared and gets "brak" by itself, but needs its own line in fill to show a real value.
const char* const kTextColumns[] = {"KOD_Z", "NAZWA", "OPIS", "CEL", "JB", "TYP_PG", "RODZAJ", "GRUPA", "INWESTOR", "PROG", "DYSP"};

}  // namespace

// The layout is compiled in as a resource; if that cannot be opened the result is an empty string
// and no error is raised here.
QString WnioskiBuiltInLayout()
{
    QFile f(QStringLiteral(":/multiyear/WPF/WnioskiWPI.fr3"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TWnioskiReport::TWnioskiReport(TdtmWnioskiWPI& dm, int idWniosku)
{
    frxZadania.AddField(FieldDef::data(s("ID_ZADANIA"), FieldType::Integer));
    frxZadania.AddField(FieldDef::data(s("STAT_KONTR"), FieldType::String, 4));
    // Every column exists twice, as in J_NAZWA and B_NAZWA, so that both sides of a task lie in
    // one row of the report.
    for (const char* p : {"J_", "B_"}) {
        for (const char* c : kTextColumns) frxZadania.AddField(FieldDef::data(QLatin1String(p) + QLatin1String(c), FieldType::Memo));
        frxZadania.AddField(FieldDef::data(QLatin1String(p) + s("DATA_OD"), FieldType::String, 10));
        frxZadania.AddField(FieldDef::data(QLatin1String(p) + s("DATA_DO"), FieldType::String, 10));
        frxZadania.AddField(FieldDef::data(QLatin1String(p) + s("WARTOSC_K"), FieldType::Float));
    }
    frxZrFin.AddField(FieldDef::data(s("ID_ZADANIA"), FieldType::Integer));
    frxZrFin.AddField(FieldDef::data(s("ROK"), FieldType::String, 4));
    frxZrFin.AddField(FieldDef::data(s("NAZWA"), FieldType::String, 200));
    for (const char* c : {"PLAN", "ZWIEKSZENIE", "ZMNIEJSZENIE", "PLANPO"}) frxZrFin.AddField(FieldDef::data(QLatin1String(c), FieldType::Float));
    frxZadania.Open();
    frxZrFin.Open();

    // Three cases end as "brak": a null id, an id of 0, and an id whose unit is not found or has a
    // blank name.
    const auto unit = [&dm](const QVariant& id) {
        if (id.isNull() || id.toInt() == 0) return kBrak;
        return orBrak(dm.tblS_JedB.Lookup(s("ID_JB"), {id}, s("NAZWA")).toString());
    };
    const auto fill = [&](const char* p, const QVariantMap& t) {
        const QString pre = QLatin1String(p);
        const auto set = [&](const char* c, const QVariant& v) { frxZadania.FieldByName(pre + QLatin1String(c)).SetValue(v); };
        // A side without data gets "brak" in its text columns and leaves at once, so its dates and
        // its value stay unset instead of printing as a zero.
        if (t.isEmpty()) {
            for (const char* c : kTextColumns) set(c, kBrak);
            return;
        }
        set("KOD_Z", t.value(s("KOD_Z")).toString().trimmed());
        set("NAZWA", orBrak(PlainOf(t.value(s("NAZWA")))));
        set("OPIS", orBrak(PlainOf(t.value(s("OPIS")))));
        set("CEL", orBrak(PlainOf(t.value(s("CEL")))));
        set("JB", unit(t.value(s("ID_JB"))));
        set("INWESTOR", unit(t.value(s("ID_INWESTOR"))));
        set("DYSP", unit(t.value(s("ID_DYSP"))));
        // Only the codes "P" and "G" have a word; any other content, blank included, prints as
        // "brak". RODZAJ below works the same way with "B" and "M".
        const QString pg = t.value(s("TYP_PG")).toString().trimmed();
        set("TYP_PG", pg == QLatin1String("P") ? s("powiat") : pg == QLatin1String("G") ? s("gmina") : kBrak);
        const QString r = t.value(s("RODZAJ")).toString().trimmed();
        set("RODZAJ", r == QLatin1String("B") ? s("bieżące") : r == QLatin1String("M") ? s("majątkowe") : kBrak);
        const QVariant g = t.value(s("GRUPA_WZP"));
        set("GRUPA", g.isNull() ? kBrak : orBrak(dm.tblS_GrupyZ.Lookup(s("ID_GRZ"), {g}, s("NAZWA")).toString()));
        const QVariant pr = t.value(s("ID_PROG"));
        set("PROG", pr.isNull() ? kBrak : orBrak(dm.tblProgramyWPI.Lookup(s("ID_PROG"), {pr}, s("NAZWA")).toString()));
        set("DATA_OD", t.value(s("DATA_OD")).toDate().toString(data::kDateFormat));
        set("DATA_DO", t.value(s("DATA_DO")).toDate().toString(data::kDateFormat));
        set("WARTOSC_K", t.value(s("WARTOSC_K")).toDouble());
    };
    for (const TdtmWnioskiWPI::TPrintRow& row : dm.PrintRows(idWniosku)) {
        frxZadania.Append();
        frxZadania.FieldByName("ID_ZADANIA").SetValue(row.idZadania);
        frxZadania.FieldByName("STAT_KONTR").SetValue(row.statKontr);
        fill("J_", row.j);
        fill("B_", row.b);
        frxZadania.Post();
        // This overwrites dm.grid with the financing of the task just posted, so the rows must be
        // copied out before the next turn of the loop.
        dm.LoadFinancingGrid(TItemEditMode::Existing, idWniosku, row.idZadania);
        for (const TFinRow& f : dm.grid.Rows()) {
            frxZrFin.Append();
            // Each financing row repeats the task's id, the one value that ties it to its row in
            // frxZadania.
            frxZrFin.FieldByName("ID_ZADANIA").SetValue(row.idZadania);
            frxZrFin.FieldByName("ROK").SetValue(f.rok);
            // A source without a full name is printed under its short one.
            frxZrFin.FieldByName("NAZWA").SetValue(f.nazwa.isEmpty() ? f.skrot : f.nazwa);
            frxZrFin.FieldByName("PLAN").SetValue(f.plan.toDouble());
            frxZrFin.FieldByName("ZWIEKSZENIE").SetValue(f.zw.toDouble());
            frxZrFin.FieldByName("ZMNIEJSZENIE").SetValue(f.zm.toDouble());
            frxZrFin.FieldByName("PLANPO").SetValue(f.po.toDouble());
            frxZrFin.Post();
        }
    }
    // The grid goes back to the item the window shows.
    dm.LoadFinancingGrid(TItemEditMode::Existing, idWniosku, dm.CurrentItemTask());
    // Appending left both tables on their last row; the report starts from the first.
    frxZadania.First();
    frxZrFin.First();

    report_.SetDataSet(s("frxZadania"), &frxZadania);
    report_.SetDataSet(s("frxZrFin"), &frxZrFin);
    const data::DataSet& w = dm.qryWnioskiWPI;
    // The number, date and status come from the module's current row, so they are used only if
    // that row is the application being printed; otherwise the three variables stay empty.
    const bool here = w.Active() && !w.IsEmpty() && w.FieldByName("ID_WNIOSKU").AsInteger() == idWniosku;
    report_.SetVariable(s("nr"), here ? w.FieldByName("NR_W").AsString().trimmed() : QString());
    report_.SetVariable(s("data"), here ? w.FieldByName("DATA_W").AsDate().toString(data::kDateFormat) : QString());
    report_.SetVariable(s("status"), here ? w.FieldByName("C_STATUS").AsString() : QString());
    // The texts of the row being laid out.
    report_.OnGetValue = [this](const QString& name, QVariant& value) {
        // Names are compared in lower case, so "J_Opis" and "j_opis" give the same text. An
        // unknown name returns false with value untouched.
        const QString n = name.toLower();
        // Reads whichever row frxZadania stands on at the moment of the call, so the answer
        // follows the report's progress through the table.
        const auto field = [this](const char* f) { return frxZadania.FieldByName(f).AsString(); };
        if (n == QLatin1String("stat_kontr")) value = field("STAT_KONTR").trimmed();
        else if (n == QLatin1String("j_opis")) value = field("J_OPIS");
        else if (n == QLatin1String("b_opis")) value = field("B_OPIS");
        else if (n == QLatin1String("j_cel")) value = field("J_CEL");
        else if (n == QLatin1String("b_cel")) value = field("B_CEL");
        else return false;
        return true;
    };
}

// A template found under the given folder, whatever the case of its name, wins over the built-in
// one. An empty path or a missing file falls back to the built-in text.
void TWnioskiReport::Load(const QString& frmPath)
{
    const QString file = frmPath.isEmpty() ? QString() : report::findFileNoCase(frmPath, s("WPF/WnioskiWPI.fr3"));
    if (file.isEmpty()) report_.LoadFromText(WnioskiBuiltInLayout(), s("WPF/WnioskiWPI.fr3"));
    else report_.LoadFromFile(file);
}

// Only ReportError is caught, from building, loading or showing alike; any other exception goes on
// to the caller.
void PrintWnioskiWPI(TdtmWnioskiWPI& dm, int idWniosku, QWidget* parent)
{
    try {
        TWnioskiReport r(dm, idWniosku);
        r.Load(dm.FrmPath());
        r.Report().ShowReport(parent);
    } catch (const report::ReportError& e) {
        ui::dialogs().error(e.text());
    }
}

}  // namespace tarvo::multiyear
