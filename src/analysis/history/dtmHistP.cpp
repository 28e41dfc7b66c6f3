/*
 * Reads the history of plan changes for the window and turns it into rows, a total, clipboard text
 * and a print. Create opens the adopted budget resolutions and the dictionaries; RefreshHistory
 * then builds three statements from one set of options, opens the rows through openHistory and
 * remembers them in reading_. Sorting, copying and printing work on the open rows and do nothing
 * before that. The paragraph names are kept apart in parNames_, because the dictionary may already
 * belong to another flow than the rows. The free functions at the top reach the shared module
 * through one holder.
 */
#include "analysis/history/dtmHistP.h"
#include "platform/data/NumberFormat.h"

#include "core/Utils.h"
#include "core/mainwindow/dmMain.h"
#include "organ_budget/balance/BilansWRules.h"
#include "platform/report/Report.h"

#include <QFile>

namespace tarvo::analysis {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

TAnalysisModuleHold<TdtmHistP> g_module{"dtmHistP"};

// Used for display only: the clipboard text takes the decimal value of the field, not this format.
const QString kAmountFormat = QStringLiteral("### ### ### ### ##0");

}  // namespace

void SetHistPContext(THistPContext context) { g_module.context = std::move(context); }

TdtmHistP* dtmHistP() { return g_module.get(); }

bool AcquireDtmHistP() { return g_module.Acquire(); }

bool ReleaseDtmHistP() { return g_module.Release(); }

int DtmHistPUses() { return g_module.uses(); }

bool HistPHasResolution() { return g_module.HasResolution(); }

// Only PB and KP give a text. Another kind gives an empty string even when podtyp is filled in.
QString TypUText(const QString& typSpr, const QVariant& podtyp)
{
    QString prefix;
    if (typSpr.trimmed() == QLatin1String("PB")) prefix = QStringLiteral("Plan - ");
    else if (typSpr.trimmed() == QLatin1String("KP")) prefix = QStringLiteral("Korekta - ");
    else return {};
    // A null QVariant would turn into 0 in toInt, and 0 is a real PODTYP value (the budget query
    // selects it). So null becomes -1 and leaves the prefix alone, for example "Plan - ".
    const int i = podtyp.isNull() ? -1 : core::IndexOfPodtyp(podtyp.toInt());
    return i < 0 ? prefix : prefix + core::PodtypyUchwal().at(i).name;
}

// Returns an empty string when the resource cannot be opened.
QString BuiltInHistPLayout()
{
    QFile f(QStringLiteral(":/analysis/Analiza/HistP.fr3"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

TdtmHistP::TdtmHistP(core::TdtmMain& main) : TAnalysisModule(main, {}) { setupDataSets(); }

// Runs once, from the constructor, and opens nothing. The lambdas set here capture this, which is
// sound because the datasets are members of the same object.
void TdtmHistP::setupDataSets()
{
    auto named = [](data::QueryDataSet& q, const char* name, const char* sql) {
        q.Name = QLatin1String(name);
        q.SetSql(QString::fromUtf8(sql));
        q.SetReadOnly(true);
    };
    // Newest first, so the first row is the resolution that BudgetResolution returns. KOLEJ_U
    // orders resolutions of one day: with the current one dated 10 May and KOLEJ_U 2, numbers 1
    // and 2 of that day and all earlier days qualify, number 3 does not. ID_UCHWALY settles what
    // is still equal.
    named(qryUchBudzet, "qryUchBudzet",
          "select NR_U, DATA_U, KOLEJ_U, TYPSPR, PODTYP from PB_UCHWALY where STATUS=9 and PODTYP=0 and ROKB=:ROKB"
          " and (DATA_U < :DATAU or (DATA_U = :DATAU and KOLEJ_U <= :KOLEJ)) order by DATA_U desc, KOLEJ_U desc, ID_UCHWALY");
    qryHistP.Name = QStringLiteral("qryHistP");
    qryHistP.SetReadOnly(true);
    qrySumaKwota.Name = QStringLiteral("qrySumaKwota");
    qrySumaKwota.SetReadOnly(true);

    // The fields as the window shows them, also before the first "Filtruj".
    const struct {
        const char* name;
        FieldType type;
        int size;
    } fields[] = {{"KOD_GRPAR", FieldType::String, 6}, {"NAZWA_GRPAR", FieldType::String, 250}, {"PAR", FieldType::String, 3},
                  {"PAR4", FieldType::String, 1},       {"DATA_U", FieldType::Date, 0},          {"NR_U", FieldType::String, 25},
                  {"KOLEJ_U", FieldType::Integer, 0},   {"TYPSPR", FieldType::String, 4},        {"PODTYP", FieldType::Integer, 0},
                  {"DZIAL", FieldType::String, 3},      {"ROZDZIAL", FieldType::String, 5},      {"KOD_Z", FieldType::String, 15},
                  {"NAZWA_Z", FieldType::String, 250},  {"KOD_JB", FieldType::String, 15},       {"KOD_ZRFIN", FieldType::String, 15},
                  {"NAZWA_ZF", FieldType::String, 250}, {"WARTOSC", FieldType::Float, 0}};
    for (const auto& f : fields) qryHistP.AddField(FieldDef::data(QLatin1String(f.name), f.type, f.size));
    qryHistP.FieldByName("WARTOSC").Def().displayFormat = kAmountFormat;
    qryHistP.AddField(FieldDef::calculated(QStringLiteral("TypU"), FieldType::String, 40));
    qryHistP.AddField(FieldDef::calculated(QStringLiteral("PARN"), FieldType::String, 250));
    // PARN comes from parNames_ and not from the dictionary itself, so the rows keep their names
    // when the dictionary is reopened for another flow. A code without an entry gets an empty
    // name.
    qryHistP.OnCalcFields = [this](DataSet& ds) {
        ds.FieldByName("TypU").SetValue(TypUText(ds.FieldByName("TYPSPR").AsString(), ds.FieldByName("PODTYP").Value()));
        ds.FieldByName("PARN").SetValue(parNames_.value(ds.FieldByName("PAR").AsString().trimmed()));
    };
    // Works only when the total's own statement is opened. In the ordinary reading openHistory
    // sets SumaKwota from the rows.
    qrySumaKwota.AfterOpen = [this](DataSet& ds) {
        SumaKwota = ds.IsEmpty() ? 0.0 : ds.FieldByName("WARTOSC").AsFloat();
    };
}

QString TdtmHistP::RokB() const { return main_.CurrentYear(); }

// Reads the row on which qryUchBudzet stands, which after opening is the newest. Gives no value
// while the query is closed or has no rows, so callers must test for it.
std::optional<TBudgetResolution> TdtmHistP::BudgetResolution() const
{
    if (!qryUchBudzet.Active() || qryUchBudzet.IsEmpty()) return std::nullopt;
    const DataSet& b = qryUchBudzet;
    return TBudgetResolution{b.FieldByName("NR_U").AsString().trimmed(), b.FieldByName("DATA_U").AsDate(),
                             b.FieldByName("KOLEJ_U").AsInteger(), b.FieldByName("TYPSPR").AsString().trimmed(),
                             b.FieldByName("PODTYP").AsInteger()};
}

// To be called before BudgetResolution can give a value. The parameters are bound before the query
// is opened.
void TdtmHistP::Create()
{
    const DataSet& u = main_.qryUchwaly;
    const bool current = u.Active() && !u.IsEmpty();
    qryUchBudzet.SetParam(QStringLiteral("ROKB"), RokB());
    // Without a current resolution the order and date are bound as null. Comparisons with null are
    // not true in SQL, so the query opens with no rows instead of failing.
    qryUchBudzet.SetParam(QStringLiteral("KOLEJ"), current ? u.FieldByName("KOLEJ_U").Value() : QVariant());
    qryUchBudzet.SetParam(QStringLiteral("DATAU"), current ? u.FieldByName("DATA_U").Value() : QVariant());
    qryUchBudzet.Open();
    OpenOrganVersions();
    OpenFixedDictionaries();
}

// The datasets this class adds itself; the others listed in ServiceDataSets come from the base
// class.
std::vector<data::QueryDataSet*> TdtmHistP::OwnDataSets() { return {&qryHistP, &qrySumaKwota, &qryUchBudzet}; }

void TdtmHistP::FlowDictionariesRead()
{
    // The rows keep the names of the flow they were read with until the next "Filtruj".
    if (qryHistP.Active() && reading_.options.flow == Panel.Flow()) takeParagraphNames();
}

// Goes through the rows by number, so the current record does not move. Each distinct code is
// looked up once, however many rows carry it.
void TdtmHistP::takeParagraphNames()
{
    parNames_.clear();
    if (!qryHistP.Active()) return;
    const int field = qryHistP.FieldByName("PAR").Index();
    for (int row = 0; row < qryHistP.RecordCount(); ++row) {
        const QString par = qryHistP.ValueAt(row, field).toString().trimmed();
        if (par.isEmpty() || parNames_.contains(par)) continue;
        // With the dictionary closed the code still gets an entry, with an empty name, so the next
        // row with the same code is skipped.
        parNames_.insert(par, qryParF.Active() ? qryParF.Lookup(QStringLiteral("PAR"), {par}, QStringLiteral("NAZWA")).toString() : QString());
    }
    // PARN is a calculated field, so the rows would go on showing the old names without this.
    qryHistP.RecalcFields();
}

// Opens the rows of the given reading and sets the total, but leaves reading_ alone. That lets
// RefreshHistory use it both for the new reading and for going back to the old one.
void TdtmHistP::openHistory(const TReading& r)
{
    qryHistP.SetReading(r.narrow, r.hist, r.ctx, r.options);
    qryHistP.Open();
    // When an earlier reading of another flow is restored, the open dictionary does not match its
    // rows, so parNames_ stays as it is.
    if (r.options.flow == Panel.Flow()) takeParagraphNames();
    // The history's rows hold every position of the total once (every level's join gives a
    // position one row at most), so the total is their sum: the positions are not read a second
    // time. The total's own statement stays with its dataset for the service panel.
    Decimal total(0, 4);
    const int amount = qryHistP.FieldByName("WARTOSC").Index();
    for (int row = 0; row < qryHistP.RecordCount(); ++row) {
        const QVariant v = qryHistP.ValueAt(row, amount);
        // Null amounts are skipped. Adding decimals with four places avoids the drift of binary
        // fractions: 0.1 and 0.2 give 0.3000, where doubles would give 0.30000000000000004.
        if (!v.isNull()) total += Decimal::fromDouble(v.toDouble(), 4);
    }
    SumaKwota = total.toDouble();
    // Only the text and its parameters are prepared here; the statement is not opened, as
    // SumaKwota already holds the sum.
    qrySumaKwota.SetSql(r.sum.text);
    for (auto it = r.sum.params.cbegin(); it != r.sum.params.cend(); ++it) qrySumaKwota.SetParam(it.key(), it.value());
}

// Takes levels, order and flow from the caller and adds the chosen paragraph groups from the
// panel. The new reading replaces reading_ only after it has opened without an error.
void TdtmHistP::RefreshHistory(const THistOptions& chosen)
{
    // Set before the conditions are built, so that the panel and the options describe the same
    // choice of levels.
    Panel.SourceLevel = chosen.levels[hlZF];
    const TFilterConditions filter = Panel.BuildFilterConditions();
    TReading r;
    r.options = chosen;
    r.options.groups = Panel.ChosenIds(ckGrPar);
    r.ctx = Context();
    // All three statements take the same context, options and filter. They must stay in step, or
    // the rows, the total and the statement shown for them would speak of different positions.
    r.hist = BuildHistSelect(r.ctx, r.options, filter.text, filter.params);
    r.sum = BuildHistSumSelect(r.ctx, r.options, filter.text, filter.params);
    r.narrow = BuildHistKeySelect(r.ctx, r.options, filter.text, filter.params);
    const TReading old = reading_;
    // Noted before the attempt, because a failed opening can change whether the dataset is active.
    const bool wasOpen = qryHistP.Active();
    try {
        openHistory(r);
    } catch (...) {
        // The grid keeps what it showed before the failed statement.
        try {
            // An error while restoring is swallowed on purpose: the throw below then passes on the
            // first error, which is the one that explains the failure.
            if (wasOpen) openHistory(old);
        } catch (...) {
        }
        throw;
    }
    reading_ = r;
    qryHistP.First();
}

// The directions are pasted into the sort text as they stand, so they must be valid sort words.
// With Desc, Asc, Asc it begins "PAR Desc;PAR4 Desc;DATA_U Asc;KOLEJ_U Asc;NR_U Asc". KOLEJ_U
// follows the date's direction, which keeps resolutions of one day in sequence.
void TdtmHistP::SortHistory(const QString& p, const QString& d, const QString& n)
{
    if (!qryHistP.Active()) return;
    qryHistP.SortBy(QStringLiteral("PAR %1;PAR4 %1;DATA_U %2;KOLEJ_U %2;NR_U %3;DZIAL Asc;ROZDZIAL Asc;KOD_Z Asc;KOD_JB Asc;KOD_ZRFIN Asc")
                        .arg(p, d, n));
    qryHistP.First();
}

// Walks the dataset itself, so the current record is lost and the first row becomes current. With
// only hlDzial ticked a line has two cells, the code and the amount, each followed by a tab.
QString TdtmHistP::ClipboardText(const THistLevels& levels, const std::function<void()>& step)
{
    if (!qryHistP.Active()) return {};
    struct Col {
        THistLevel level;
        const char* caption;
        const char* field;
    };
    // The heading and the rows both run over this table with the same test of the level, which
    // keeps the cells under their captions. A new column needs only an entry here.
    static const Col cols[] = {{hlParagraf, "Paragraf", "PAR"},
                               {hlParagraf, "4-ta cyfra", "PAR4"},
                               {hlUchwala, "Nr uchwały", "NR_U"},
                               {hlUchwala, "Data uchwały", "DATA_U"},
                               {hlUchwala, "Typ uchwały", "TypU"},
                               {hlDzial, "Dział", "DZIAL"},
                               {hlRozdzial, "Rozdział", "ROZDZIAL"},
                               {hlZadanie, "Kod zadania", "KOD_Z"},
                               {hlJB, "Kod jednostki budżetowej", "KOD_JB"},
                               {hlZF, "Kod źródła finansowania", "KOD_ZRFIN"}};
    QString text;
    for (const Col& c : cols)
        if (levels[c.level]) text += QString::fromUtf8(c.caption) + QLatin1Char('\t');
    text += QStringLiteral("Kwota\t\r\n");
    // Keeps the grid from following the cursor through every row; the controls are enabled again
    // once the cursor is back on the first row.
    qryHistP.DisableControls();
    for (qryHistP.First(); !qryHistP.Eof(); qryHistP.Next()) {
        for (const Col& c : cols) {
            if (!levels[c.level]) continue;
            const data::Field& f = qryHistP.FieldByName(c.field);
            text += (f.DataType() == FieldType::Date ? f.AsDate().toString(data::kDateFormat) : f.AsString().trimmed())
                    + QLatin1Char('\t');
        }
        text += organ_budget::PlainAmount(qryHistP.FieldByName("WARTOSC").AsDecimal()) + QStringLiteral("\t\r\n");
        // Called once for each row, so a caller can count progress against RecordCount. An empty
        // function is allowed.
        if (step) step();
    }
    qryHistP.First();
    qryHistP.EnableControls();
    return text;
}

std::vector<data::QueryDataSet*> TdtmHistP::ServiceDataSets()
{
    // The window passes the names of these datasets to addServicePanel in the same order; change
    // both lists together.
    return {&qryHistP, &qrySumaKwota, &qryBudzetO, &qryDzialF, &qryRozdzialF, &qryParF, &qryPar4F, &qryZadF,
            &qryJBF, &qryZFF, &qryTypJBF, &qryGrParF, &qryGrZadF, &qryRodzZadF, &qryZadNadF, &qryUchBudzet};
}

bool TdtmHistP::PrepareReport(report::Report& report, const QString& frmPath, const THistOptions& options,
                              const THistPPrintOptions& print, const QDate& printDate)
{
    if (!qryHistP.Active()) return false;
    const QString file = frmPath.isEmpty() ? QString() : report::findFileNoCase(frmPath, kHistPTemplate);
    // The built-in layout serves both when no template is found and when the found one does not
    // load.
    if (file.isEmpty() || !report.LoadFromFile(file)) report.LoadFromText(BuiltInHistPLayout(), kHistPTemplate);
    report.SetDataSet(QStringLiteral("frxDBHistP"), &qryHistP);
    const QString rokb = Context().rokb;
    const QString flow = options.flow;
    static const QHash<QString, THistLevel> levelVars = {
        {QStringLiteral("grpar"), hlGrPar}, {QStringLiteral("paragraf"), hlParagraf}, {QStringLiteral("uchwala"), hlUchwala}, {QStringLiteral("dzial"), hlDzial},
        {QStringLiteral("rozdzial"), hlRozdzial}, {QStringLiteral("zadanie"), hlZadanie}, {QStringLiteral("jb"), hlJB},
        {QStringLiteral("zf"), hlZF}};
    // The report asks for values after this method has returned, so the options are captured by
    // value. Names are compared in lower case, which means that new names must be written in lower
    // case here. An unknown name returns false and leaves value untouched.
    report.OnGetValue = [options, print, rokb, flow, printDate](const QString& name, QVariant& value) {
        const QString n = name.toLower();
        // For example "Dzial" becomes "dzial" and gives options.levels[hlDzial].
        if (auto it = levelVars.constFind(n); it != levelVars.cend()) value = options.levels[*it];
        else if (n == QLatin1String("rokb")) value = rokb;
        else if (n == QLatin1String("przep")) value = flow;
        else if (n == QLatin1String("par_first")) value = options.parFirst;
        else if (n == QLatin1String("titletext")) value = print.titleText;
        else if (n == QLatin1String("dataw")) value = print.dataW;
        else if (n == QLatin1String("nrs")) value = print.nrS;
        else if (n == QLatin1String("kwotagr")) value = print.kwotaGr;
        else if (n == QLatin1String("rozmiarcz")) value = print.rozmiarCz;
        else if (n == QLatin1String("datawydruku")) value = printDate;
        else return false;
        return true;
    };
    // The bands are laid out at 10 points.
    bool ok = false;
    const int size = print.rozmiarCz.toInt(&ok);
    // The change is relative: "8" gives -2 and "10" gives 0. A text that is not a number leaves
    // the layout's own size.
    if (ok) report.ChangeFontSize(size - 10);
    return true;
}

}  // namespace tarvo::analysis
