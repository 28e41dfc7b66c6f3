/*
 * Keeps the data behind the budget cross-section: its grids, their calculated columns, the totals,
 * and the text copied to the clipboard. The constructor sets up fields and handlers, Create opens
 * the dictionaries and document lists, and Refresh turns a request into filter conditions and
 * opens the grids in dependency order. Totals are read from the rows of opened grids and reach
 * Totals through the AfterOpen handlers. The handlers read last_, pwykOn_ and wykOn_, so Refresh
 * sets these before the grids that need them, and puts the former state back when a statement
 * fails. ClipboardText needs a successful Refresh first.
 */
#include "analysis/crosssection/dtmStanD.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/balance/BilansWRules.h"
#include "platform/db/Decimal.h"

#include <cmath>
#include <memory>

namespace tarvo::analysis {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

// The free functions below all work on this one holder, so the context, the module and its use
// count are shared by their callers.
TAnalysisModuleHold<TdtmStanD> g_module{"dtmStanD"};

const QString kAmountFormat = QStringLiteral("### ### ### ### ##0");
const QString kPercentFormat = QStringLiteral("#0.00");
// A percentage without a sign: -50 against 200 gives 25. A zero on either side gives 0, which also
// avoids the division by zero.
double ratio(double a, double b) { return a != 0 && b != 0 ? std::fabs(a / b) * 100.0 : 0.0; }

// The statement is set before opening. idPwyk picks the execution document and stays 0 for sums
// that have none.
void openKeyGrid(TStanDGrid& q, const THistContext& ctx, const TStanDOptions& o, const TFilterConditions& f, TStanDSums sums, int idPwyk = 0)
{
    q.SetKeyStatement(BuildStanDKeyStatement(ctx, o, f.text, f.params, sums, idPwyk), o, sums, ctx.dataUod);
    q.Open();
}

}  // namespace

void SetStanDContext(TAnalysisContext context) { g_module.context = std::move(context); }

TdtmStanD* dtmStanD() { return g_module.get(); }

bool AcquireDtmStanD() { return g_module.Acquire(); }

bool ReleaseDtmStanD() { return g_module.Release(); }

int DtmStanDUses() { return g_module.uses(); }

bool StanDHasResolution() { return g_module.HasResolution(); }

// Only fields and handlers are made here; the queries wait for Create and Refresh.
TdtmStanD::TdtmStanD(core::TdtmMain& main) : TAnalysisModule(main, {false, true, false}) { setupDataSets(); }

// The fields must be added before the handlers are made, because the handlers keep pointers to
// them. Replacing a field later would leave those pointers dangling.
void TdtmStanD::setupDataSets()
{
    auto named = [](data::QueryDataSet& q, const char* name, const char* sql) {
        q.Name = QLatin1String(name);
        q.SetSql(QString::fromUtf8(sql));
        q.SetReadOnly(true);
    };
    // Both lists use the same statement but are separate data sets, so each keeps its own chosen
    // row, and Refresh reads a document from each. The newest document comes first, which makes it
    // the current one after opening. ROKB is bound in Create.
    const char* documents = "select ID_PWYK, DATA_PWYK from PB_PWYK where ROKB=:ROKB and STATUS=1 order by DATA_PWYK desc";
    named(qryPWYK, "qryPWYK", documents);
    named(qryWykonanie, "qryWykonanie", documents);
    for (TStanDGrid* q : results()) q->SetReadOnly(true);
    qryKP.Name = QStringLiteral("qryKP");
    qryPB.Name = QStringLiteral("qryPB");
    qryPrzewWyk.Name = QStringLiteral("qryPrzewWyk");
    qryWyk.Name = QStringLiteral("qryWyk");
    qrySumaPlan.Name = QStringLiteral("qrySumaPlan");
    qrySumaZmiany.Name = QStringLiteral("qrySumaZmiany");
    qrySumaPB.Name = QStringLiteral("qrySumaPB");
    qrySumaPW.Name = QStringLiteral("qrySumaPW");
    qrySumaWyk.Name = QStringLiteral("qrySumaWyk");

    // These code and name columns are shared by the plan grids and the execution grids; the number
    // is the length of the text field.
    const struct {
        const char* name;
        int size;
    } codes[] = {{"DZIAL", 3},  {"ROZDZIAL", 5}, {"KOD_GRPAR", 6}, {"NAZWA_GRPAR", 250}, {"PAR", 3},        {"PAR4", 1},
                 {"KOD_Z", 15}, {"NAZWA_Z", 250}, {"KOD_JB", 15},  {"NAZWA_JB", 200},    {"KOD_ZRFIN", 15}, {"NAZWA_ZF", 250}};
    // The format is set on the field after it has been added, since FieldByName finds nothing
    // before that.
    auto amountField = [](data::QueryDataSet& q, const char* name, bool calculated, const QString& format) {
        q.AddField(calculated ? FieldDef::calculated(QLatin1String(name), FieldType::Float, 0)
                              : FieldDef::data(QLatin1String(name), FieldType::Float, 0));
        q.FieldByName(name).Def().displayFormat = format;
    };
    for (data::QueryDataSet* q : {&qryKP, &qryPB, &qryPrzewWyk, &qryWyk}) {
        for (const auto& c : codes) q->AddField(FieldDef::data(QLatin1String(c.name), FieldType::String, c.size));
    }
    qrySumaPlan.AddField(FieldDef::data(QStringLiteral("SUMA"), FieldType::Float, 0));
    // The same four names are passed to OpenTotalsOf in Refresh and read by the AfterOpen handler
    // below, so a renamed column has to change in all three places.
    for (const char* f : {"SUMABR", "SUMAUBR", "SUMAUBRND", "SUMAR_2"}) qrySumaPB.AddField(FieldDef::data(QLatin1String(f), FieldType::Float, 0));
    for (data::QueryDataSet* q : {&qrySumaPW, &qrySumaWyk}) q->AddField(FieldDef::data(QStringLiteral("SUMA"), FieldType::Float, 0));
    // The value columns depend on what the grid sums. The handler of qrySumaZmiany reads WARTOSC
    // and WPLAN, so the columns for changes must contain both.
    for (data::QueryDataSet* q : {&qryPrzewWyk, &qryWyk, &qrySumaZmiany})
        for (const QString& f : TStanDGrid::ValueFields(q == &qrySumaZmiany ? TStanDSums::Change : TStanDSums::Execution))
            q->AddField(FieldDef::data(f, FieldType::Float, 0));
    amountField(qryKP, "WARTOSC", false, kAmountFormat);
    amountField(qryKP, "WPLAN", false, kAmountFormat);
    amountField(qryKP, "Zwiekszenie", true, kAmountFormat);
    amountField(qryKP, "Zmniejszenie", true, kAmountFormat);
    amountField(qryKP, "Procent", true, kPercentFormat);
    amountField(qryKP, "PlanPo", true, kAmountFormat);
    for (const char* f : {"TARVOR", "PLANUBR", "PLANUBRND", "PLANR_2"}) amountField(qryPB, f, false, kAmountFormat);
    amountField(qryPB, "Procent", true, kPercentFormat);
    // The execution documents' amounts are the grid's own: it finds each row's in their grids.
    amountField(qryPB, "Pwyk", false, kAmountFormat);
    amountField(qryPB, "ProcPwyk", true, kPercentFormat);
    amountField(qryPB, "Wyk", false, kAmountFormat);
    qryPB.SetExecutionFields({QStringLiteral("Pwyk"), QStringLiteral("Wyk")});
    for (data::QueryDataSet* q : {&qryKP, &qryPB})
        for (const char* f : {"DZIALN", "ROZDZIALN", "PARN"}) q->AddField(FieldDef::calculated(QLatin1String(f), FieldType::String, 250));

    // The names of the row's section, chapter and paragraph; a code not found leaves it empty.
    // The names of the row's section, chapter and paragraph; a code not found leaves it empty. While
    // a grid opens its rows come ordered by their codes, so that the name of the row before is
    // mostly the one asked for again.
    struct TNameOf {
        data::QueryDataSet* dict;
        const char* key;
        QString code, name;
        bool known = false;
    };
    // Shared ownership is needed because the handlers outlive this function. Both plan grids use
    // the same memory, as they ask the same three dictionaries.
    auto memo = std::make_shared<std::array<TNameOf, 3>>(
        std::array<TNameOf, 3>{TNameOf{&qryDzialF, "DZIAL"}, TNameOf{&qryRozdzialF, "ROZDZIAL"}, TNameOf{&qryParF, "PAR"}});
    auto opening = std::make_shared<bool>(false);
    // The first three fields are the codes and the last three their names, in the same order, so
    // the name of code i goes to i + 3. While a grid opens, sections 010, 010, 020 need two
    // searches; at other times the name is looked up on each call.
    auto names = [memo, opening](DataSet& ds, const std::array<data::Field*, 6>& f) {
        for (size_t i = 0; i < 3; ++i) {
            TNameOf& n = (*memo)[i];
            const QString code = f[i]->AsString().trimmed();
            // known tells a remembered empty code from no code at all.
            if (!*opening || !n.known || code != n.code) {
                n.name = code.isEmpty() || !n.dict->Active() ? QString()
                                                             : n.dict->Lookup(QLatin1String(n.key), {code}, QStringLiteral("NAZWA")).toString();
                n.code = code;
                n.known = true;
            }
            f[i + 3]->SetValue(n.name);
        }
    };
    for (data::QueryDataSet* q : {&qryKP, &qryPB}) {
        // What was remembered in an earlier opening is dropped, because the dictionaries may have
        // changed since.
        q->BeforeOpen = [memo, opening](DataSet&) {
            for (TNameOf& n : *memo) n.known = false;
            *opening = true;
        };
        q->AfterOpen = [opening](DataSet&) { *opening = false; };
    }
    // The pointers come back in the order of the names, and the handlers use them by position;
    // reordering a list means renumbering its uses.
    auto fields = [](DataSet& ds, std::initializer_list<const char*> names) {
        std::vector<data::Field*> out;
        for (const char* n : names) out.push_back(&ds.FieldByName(n));
        return out;
    };
    const std::array<data::Field*, 6> kpNames{&qryKP.FieldByName("DZIAL"),  &qryKP.FieldByName("ROZDZIAL"),  &qryKP.FieldByName("PAR"),
                                              &qryKP.FieldByName("DZIALN"), &qryKP.FieldByName("ROZDZIALN"), &qryKP.FieldByName("PARN")};
    const std::vector<data::Field*> kp = fields(qryKP, {"WARTOSC", "WPLAN", "Zwiekszenie", "Zmniejszenie", "Procent", "PlanPo"});
    // With a change of -30 and a plan of 200, the increase is 0, the decrease 30, the percentage
    // 15 and the plan after the change 170. A zero plan gives 0 percent.
    qryKP.OnCalcFields = [names, kp, kpNames](DataSet& ds) {
        const double w = kp[0]->AsFloat();
        const double plan = kp[1]->AsFloat();
        kp[2]->SetValue(w > 0 ? w : 0.0);
        kp[3]->SetValue(w < 0 ? -w : 0.0);
        kp[4]->SetValue(plan != 0 ? std::fabs(w / plan) * 100.0 : 0.0);
        kp[5]->SetValue(plan + w);
        names(ds, kpNames);
    };
    const std::array<data::Field*, 6> pbNames{&qryPB.FieldByName("DZIAL"),  &qryPB.FieldByName("ROZDZIAL"),  &qryPB.FieldByName("PAR"),
                                              &qryPB.FieldByName("DZIALN"), &qryPB.FieldByName("ROZDZIALN"), &qryPB.FieldByName("PARN")};
    const std::vector<data::Field*> pb = fields(qryPB, {"TARVOR", "PLANUBRND", "Procent", "ProcPwyk", "Pwyk"});
    // Both percentages are measured against PLANUBRND: a TARVOR of 120 against 160 gives 75. They
    // stay 0 when the option or the document is off. Because last_ and pwykOn_ are read as the
    // rows are calculated, Refresh must set them before it opens qryPB.
    qryPB.OnCalcFields = [this, names, pb, pbNames](DataSet& ds) {
        const double year = pb[0]->AsFloat();
        const double atDate = pb[1]->AsFloat();
        pb[2]->SetValue(last_.options.planPoZ ? ratio(year, atDate) : 0.0);
        pb[3]->SetValue(pwykOn_ ? ratio(pb[4]->AsFloat(), atDate) : 0.0);
        names(ds, pbNames);
    };

    // A total with no row counts as zero.
    auto first = [](DataSet& ds, const char* field) { return ds.IsEmpty() ? 0.0 : ds.FieldByName(field).AsFloat(); };
    qrySumaPlan.AfterOpen = [this, first](DataSet& ds) { Totals.plan = first(ds, "SUMA"); };
    // Changes of 50, -20 and 0 give an increase of 50 and a decrease of 20, kept as a positive
    // number. When just the changed rows are asked for, the plan total is summed here too, since
    // Refresh then does not open qrySumaPlan.
    qrySumaZmiany.AfterOpen = [this](DataSet& ds) {
        Totals.zwiekszenie = Totals.zmniejszenie = 0;
        if (last_.options.zmienione) Totals.plan = 0;
        const int w = ds.FieldByName("WARTOSC").Index();
        const int p = ds.FieldByName("WPLAN").Index();
        for (int r = 0; r < ds.RecordCount(); ++r) {
            const double v = ds.ValueAt(r, w).toDouble();
            if (v > 0) Totals.zwiekszenie += v;
            else Totals.zmniejszenie += std::fabs(v);
            if (last_.options.zmienione) Totals.plan += ds.ValueAt(r, p).toDouble();
        }
    };
    qrySumaPB.AfterOpen = [this, first](DataSet& ds) {
        Totals.tarvoR = first(ds, "SUMABR");
        Totals.planUbR = first(ds, "SUMAUBR");
        Totals.planUbRnD = first(ds, "SUMAUBRND");
        Totals.planR_2 = first(ds, "SUMAR_2");
    };
    qrySumaPW.AfterOpen = [this, first](DataSet& ds) { Totals.pwyk = first(ds, "SUMA"); };
    // Refresh closes this grid when its document is not chosen, and that is what brings the total
    // back to zero.
    qrySumaPW.AfterClose = [this](DataSet&) { Totals.pwyk = 0; };
    qrySumaWyk.AfterOpen = [this, first](DataSet& ds) { Totals.wyk = first(ds, "SUMA"); };
    qrySumaWyk.AfterClose = [this](DataSet&) { Totals.wyk = 0; };
}

void TdtmStanD::Create()
{
    OpenOrganVersions();
    OpenFixedDictionaries();
    // The document lists belong to the year before the budget's: 2024 gives 2023.
    const QString yearBefore = QString::number(Context().rokb.toInt() - 1);
    for (data::QueryDataSet* q : {&qryPWYK, &qryWykonanie}) {
        q->SetParam(QStringLiteral("ROKB"), yearBefore);
        q->Open();
    }
}

std::vector<data::QueryDataSet*> TdtmStanD::OwnDataSets()
{
    return {&qryKP, &qryPB, &qryPrzewWyk, &qryWyk, &qrySumaPlan, &qrySumaZmiany, &qrySumaPB, &qrySumaPW, &qrySumaWyk, &qryPWYK, &qryWykonanie};
}

// Other field names are refused and leave the order as it was. After sorting, the list goes back
// to its first row.
bool TdtmStanD::SortSources(const QString& field)
{
    if (field != QLatin1String("KOD_ZRFIN") && field != QLatin1String("NAZWA")) return false;
    qryZFF.SortBy(field);
    if (qryZFF.Active()) qryZFF.First();
    return true;
}

// False means that the request was not carried out and nothing has changed. A failing statement
// throws instead, after the former state has been put back as far as it can be reopened.
bool TdtmStanD::Refresh(const TStanDRequest& request)
{
    const bool budget = BudgetMode();
    // The order of the tests matters: ILE is read after an organ version is known to be there.
    if (budget && Podtyp() == 8 && (!HasOrganVersion() || qryBudzetO.FieldByName("ILE").AsInteger() == 0)) return false;

    const TStanDOptions& o = request.options;
    // The panel must know the levels and joins before BuildFilterConditions is called, as must the
    // codes chosen below.
    Panel.SourceLevel = o.Level(skZF);
    Panel.ParentTaskJoin = o.parentTasks;
    Panel.GroupJoin = o.Level(skGrPar);
    // Each list drops its former codes and takes the one from the request, if there is one. The
    // task list alone also receives a name.
    for (int l = 0; l < clCount; ++l) {
        for (const TChosenCode& c : Panel.Shown(TCodeList(l))) Panel.Remove(TCodeList(l), c.code, c.nazwa);
        if (!request.lookups[size_t(l)].isEmpty())
            Panel.Add(TCodeList(l), request.lookups[size_t(l)], l == clZadanie ? request.taskName : QString());
    }
    const TFilterConditions filter = Panel.BuildFilterConditions();
    const THistContext ctx = Context();

    // What "Filtruj" replaces, to put back when a statement fails.
    struct TSaved {
        TStanDGrid* q;
        QString sql;
        QVariantMap params;
        bool active;
        TStanDGrid::TShape shape;
    };
    std::vector<TSaved> saved;
    // An active grid with an empty statement is one that was filled from another grid's rows; the
    // catch block tells the two kinds apart by this.
    for (TStanDGrid* q : results()) saved.push_back({q, q->Sql(), q->Params(), q->Active(), q->Shape()});
    const TStanDTotals totals = Totals;
    const TStanDRequest lastRequest = last_;
    const bool lastPwyk = pwykOn_, lastWyk = wykOn_, lastFiltered = filtered_;

    // The totals and changed rows read from a grid's rows, as the last request asks.
    auto derive = [this](const TStanDGrid* q) {
        // The options come from last_, not from the request, so the same code serves both the new
        // request and the return to the former one.
        const TStanDOptions& o = last_.options;
        const QString suma = QStringLiteral("SUMA");
        if (q == &qrySumaZmiany) qrySumaZmiany.OpenChangedRowsOf(qryKP);
        else if (q == &qrySumaPlan) qrySumaPlan.OpenTotalsOf(qryKP, {QString(), suma});
        else if (q == &qrySumaPB)
            qrySumaPB.OpenTotalsOf(qryPB, {QStringLiteral("SUMABR"), QStringLiteral("SUMAUBR"), QStringLiteral("SUMAUBRND"), QStringLiteral("SUMAR_2")},
                                   {false, !o.plan1, !o.planPoZ, !o.plan2});
        // The execution totals are the documents' under the filter, whatever plan columns are
        // shown; the grid shows each of their rows, a row no plan row meets too.
        else if (q == &qrySumaPW) qrySumaPW.OpenTotalsOf(qryPrzewWyk, {suma});
        else if (q == &qrySumaWyk) qrySumaWyk.OpenTotalsOf(qryWyk, {suma});
    };
    // Set before the first grid opens, because derive and the handlers already read it.
    last_ = request;
    try {
        if (!budget) {
            // The plan's total is its column's: every plan the column sums, also a unit plan of
            // another resolution that the organ version links.
            const bool planTotal = !o.zmienione && !o.Level(skGrPar);
            // qryKP opens first, since both totals below are read from its rows.
            openKeyGrid(qryKP, ctx, o, filter, TStanDSums::Change);
            // When just changed rows are asked for, the handler of qrySumaZmiany sums the plan
            // instead.
            if (planTotal) derive(&qrySumaPlan);
            if (ctx.organIdSpraw != 0 && !o.Level(skGrPar)) derive(&qrySumaZmiany);
        } else {
            // Gives the document chosen in the list, or 0 when its column is not ticked, the list
            // is closed or empty, or the sources are a level of their own. Zero means no document
            // in the rest of this branch.
            auto ticked = [&](bool column, data::QueryDataSet& documents) {
                return !o.Level(skZF) && column && documents.Active() && !documents.IsEmpty() ? documents.FieldByName("ID_PWYK").AsInteger() : 0;
            };
            const int pwyk = ticked(request.przWyk, qryPWYK), wyk = ticked(request.wyk, qryWykonanie);
            // The budget grid's rows of the last "Filtruj" go before the documents are read: a
            // county's grid is hundreds of megabytes (a failed "Filtruj" opens it again below).
            qryPB.Close();
            // The calculated columns of qryPB depend on this flag, so it is set before that grid
            // opens again.
            pwykOn_ = pwyk != 0;
            wykOn_ = wyk != 0;
            if (pwykOn_ && wykOn_) {
                // Both documents summed by one statement; the second grid takes its rows from the first.
                qryPrzewWyk.SetKeyStatement(BuildStanDKeyStatement(ctx, o, filter.text, filter.params, TStanDSums::Execution, pwyk, wyk), o,
                                            TStanDSums::Execution, ctx.dataUod);
                // The second grid still gets a statement for its own document, so it can also be
                // opened without the first.
                qryWyk.SetKeyStatement(BuildStanDKeyStatement(ctx, o, filter.text, filter.params, TStanDSums::Execution, wyk), o,
                                       TStanDSums::Execution, ctx.dataUod);
                qryWyk.SetDocuments(wyk, nullptr);
                qryPrzewWyk.SetDocuments(pwyk, &qryWyk);
                // The link between the two grids lasts for this block alone. The destructor undoes
                // it even when an opening throws, so the catch block can reopen each grid by
                // itself.
                struct TAlone {
                    TStanDGrid& q;
                    int document;
                    ~TAlone() { q.SetDocuments(document, nullptr); }
                } alone{qryPrzewWyk, pwyk};
                // The order matters: the second grid takes its rows from this one.
                qryPrzewWyk.Open();
                qryWyk.Open();
            } else {
                // At most one document is chosen here. The grid of the other is closed, so that no
                // rows of an earlier request remain.
                for (auto [id, rows] : {std::pair<int, TStanDGrid*>{pwyk, &qryPrzewWyk}, {wyk, &qryWyk}}) {
                    if (id) openKeyGrid(*rows, ctx, o, filter, TStanDSums::Execution, id);
                    else rows->Close();
                }
            }
            qryPB.SetKeyStatement(BuildStanDKeyStatement(ctx, o, filter.text, filter.params, TStanDSums::Budget), o, TStanDSums::Budget,
                                  ctx.dataUod);
            // The budget grid finds its execution amounts in these grids as it opens, so they have
            // to be open and attached by now. A null pointer stands for a document that was not
            // chosen.
            qryPB.SetExecutions(pwykOn_ ? &qryPrzewWyk : nullptr, wykOn_ ? &qryWyk : nullptr);
            qryPB.Open();
            // The codes are released after qryPB has opened, because it finds its rows' amounts in
            // these two grids.
            qryPrzewWyk.ReleaseCodes();
            qryWyk.ReleaseCodes();
            derive(&qrySumaPB);
            for (auto [on, sum] : {std::pair<bool, TStanDGrid*>{pwykOn_, &qrySumaPW}, {wykOn_, &qrySumaWyk}}) {
                // Opening or closing the total also sets its figure in Totals, through the
                // handlers in setupDataSets.
                if (on) derive(sum);
                else sum->Close();
            }
        }
    } catch (...) {
        // The former request and flags go back first, because reopening the grids runs handlers
        // and derive, which read them.
        last_ = lastRequest;
        pwykOn_ = lastPwyk;
        wykOn_ = lastWyk;
        for (const TSaved& s : saved) {
            // Each grid has its own try, so one that cannot be reopened does not stop the others,
            // and the first error is the one passed on below.
            try {
                // A grid filled from another has no statement to run again; its rows are derived
                // anew.
                if (s.active && s.sql.isEmpty()) {
                    derive(s.q);
                    continue;
                }
                // The statement, its shape and its parameters have to be in place before the grid
                // opens.
                s.q->SetSql(s.sql);
                s.q->SetShape(s.shape);
                for (auto it = s.params.cbegin(); it != s.params.cend(); ++it) s.q->SetParam(it.key(), it.value());
                if (s.active) s.q->Open();
            } catch (...) {
            }
        }
        // Put back after the grids, because their AfterOpen handlers have just written to Totals.
        Totals = totals;
        filtered_ = lastFiltered;
        throw;
    }
    // Reached only when the openings above have succeeded, so ClipboardText does not offer rows of
    // a first request that failed.
    filtered_ = true;
    lastFilter_ = filter;
    Grid().First();
    return true;
}

// Builds tab-separated text from the rows on show, using the options of the last successful
// request rather than what is ticked now. Without such a request, or with a closed grid, the text
// is empty. The step callback, if given, runs after each row.
QString TdtmStanD::ClipboardText(const std::function<void()>& step)
{
    data::QueryDataSet& g = Grid();
    if (!filtered_ || !g.Active()) return {};
    const bool budget = BudgetMode();
    const TStanDOptions& o = last_.options;
    // The title of KOD_Z holds a tab because that level fills two columns; the rows add NAZWA_Z to
    // match.
    static const QHash<QString, const char*> titles = {
        {QStringLiteral("DZIAL"), "Dział"},          {QStringLiteral("ROZDZIAL"), "Rozdział"},
        {QStringLiteral("KOD_GRPAR"), "Grupa paragrafów"}, {QStringLiteral("PAR"), "Paragraf"},
        {QStringLiteral("PAR4"), "4-ta cyfra"},      {QStringLiteral("KOD_Z"), "Kod zadania\tNazwa zadania"},
        {QStringLiteral("KOD_JB"), "Jednostka budżetowa"}, {QStringLiteral("KOD_ZRFIN"), "Źródło finansowania"}};
    QStringList levelFields;
    QString text;
    for (const TStanDDataColumn& c : StanDDataColumns(o.levels, budget)) {
        if (!o.Level(c.kind)) continue;
        levelFields << c.field;
        // A field without a title still gets its tab, so the columns after it stay in line with
        // the rows.
        text += QString::fromUtf8(titles.value(c.field)) + QLatin1Char('\t');
    }
    // Each line carries exactly the amounts its header names.
    QStringList amounts;
    if (!budget) {
        text += QStringLiteral("Plan\tZwiększenie\tZmniejszenie\t%\tPlan po zmianie\t");
        amounts = {QStringLiteral("WPLAN"), QStringLiteral("Zwiekszenie"), QStringLiteral("Zmniejszenie"), QStringLiteral("Procent"),
                   QStringLiteral("PlanPo")};
    } else {
        text += QStringLiteral("Plan\t");
        amounts << QStringLiteral("TARVOR");
        if (o.plan1) {
            text += QStringLiteral("Plan roku poprzedniego (po zmianach)\t%\t");
            amounts << QStringLiteral("PLANUBR") << QStringLiteral("Procent");
        }
        if (o.planPoZ) {
            text += QStringLiteral("Przewidywane wykonanie\t%\t");
            amounts << QStringLiteral("Pwyk") << QStringLiteral("ProcPwyk");
        }
    }
    text += QStringLiteral("\r\n");
    // The walk moves the grid's current row, so the attached controls are switched off until it is
    // back at the first row.
    g.DisableControls();
    for (g.First(); !g.Eof(); g.Next()) {
        for (const QString& f : levelFields) {
            text += g.FieldByName(f).AsString().trimmed() + QLatin1Char('\t');
            if (f == QLatin1String("KOD_Z")) text += g.FieldByName("NAZWA_Z").AsString().trimmed() + QLatin1Char('\t');
        }
        for (const QString& f : amounts) {
            const data::Field& field = g.FieldByName(f);
            const double v = field.AsFloat();
            // Percentages are written with two decimals and a comma, so 12.5 becomes 12,50.
            // Amounts are rounded to two places as decimals first.
            text += (f == QLatin1String("Procent") || f == QLatin1String("ProcPwyk")
                         ? QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
                         : organ_budget::PlainAmount(Decimal::fromDouble(v, 2)))
                    + QLatin1Char('\t');
        }
        text += QStringLiteral("\r\n");
        if (step) step();
    }
    g.First();
    g.EnableControls();
    return text;
}

std::vector<data::QueryDataSet*> TdtmStanD::ServiceDataSets()
{
    return {&qryKP, &qrySumaZmiany, &qrySumaPlan, &qryPB, &qrySumaPB, &qryPrzewWyk, &qrySumaPW, &qryBudzetO, &qryDzialF, &qryRozdzialF,
            &qryParF, &qryPar4F, &qryZadF, &qryJBF, &qryZFF, &qryTypJBF, &qryGrParF, &qryGrZadF, &qryRodzZadF, &qryZadNadF};
}

}  // namespace tarvo::analysis
