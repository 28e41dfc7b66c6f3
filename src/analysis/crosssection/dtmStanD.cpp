#include "analysis/crosssection/dtmStanD.h"

#include "analysis/filter/PanelDictionaries.h"
#include "core/SharedModule.h"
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

THistPContext g_context;
core::TSharedModule<TdtmStanD> g_module{QStringLiteral("dtmStanD")};

const QString kAmountFormat = QStringLiteral("### ### ### ### ##0");
const QString kPercentFormat = QStringLiteral("#0.00");
const char* const kKeyFields[] = {"DZIAL", "ROZDZIAL", "KOD_GRPAR", "PAR", "PAR4", "KOD_Z", "KOD_JB"};

double ratio(double a, double b) { return a != 0 && b != 0 ? std::fabs(a / b) * 100.0 : 0.0; }

QString keyPart(const QVariant& v) { return v.isNull() ? QStringLiteral("\x01") : v.toString().trimmed(); }

void openStatement(data::QueryDataSet& q, const TStanDStatement& s)
{
    q.SetSql(s.text);
    for (auto it = s.params.cbegin(); it != s.params.cend(); ++it) q.SetParam(it.key(), it.value());
    q.Open();
}

}  // namespace

void SetStanDContext(THistPContext context) { g_context = std::move(context); }

TdtmStanD* dtmStanD() { return g_module.get(); }

bool AcquireDtmStanD()
{
    return g_module.Acquire([] {
        core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
        if (!main) throw std::runtime_error("no main data module");
        auto module = std::make_unique<TdtmStanD>(*main);
        module->Create();
        return module;
    });
}

bool ReleaseDtmStanD()
{
    return g_module.Release([](TdtmStanD& module) { module.Destroy(); });
}

int DtmStanDUses() { return g_module.uses(); }

bool StanDHasResolution()
{
    core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
    return main && main->qryUchwaly.Active() && !main->qryUchwaly.IsEmpty();
}

QString ExecutionKey(const DataSet& ds, int row)
{
    QString key;
    for (const char* f : kKeyFields) key += keyPart(ds.ValueAt(row, ds.FieldByName(f).Index())) + QLatin1Char('\x1f');
    return key;
}

QString ExecutionKeyOfCurrent(const DataSet& ds)
{
    QString key;
    for (const char* f : kKeyFields) key += keyPart(ds.FieldByName(f).Value()) + QLatin1Char('\x1f');
    return key;
}

TdtmStanD::TdtmStanD(core::TdtmMain& main) : main_(main), db_(main.DB) { setupDataSets(); }

TdtmStanD::~TdtmStanD() = default;

void TdtmStanD::setupDataSets()
{
    auto named = [](data::QueryDataSet& q, const char* name, const char* sql) {
        q.Name = QLatin1String(name);
        q.SetSql(QString::fromUtf8(sql));
        q.SetReadOnly(true);
    };
    named(qryDzialF, "qryDzialF", "select DZIAL,NAZWA from S_DZIAL where (CAST(:NOW AS DATE) between DPOCZ and DKON) order by DZIAL");
    named(qryRozdzialF, "qryRozdzialF",
          "select ROZDZIAL, DZIAL, NAZWA from S_ROZDZ where (CAST(:NOW AS DATE) between DPOCZ and DKON) order by ROZDZIAL");
    named(qryParF, "qryParF",
          "select PAR, NAZWA, PRZEPLYW from S_PARD where PRZEPLYW=:PRZEPLYW and (CAST(:NOW AS DATE) between DPOCZ and DKON)"
          " union select PAR, NAZWA, PRZEPLYW from S_PARW where PRZEPLYW=:PRZEPLYW and (CAST(:NOW AS DATE) between DPOCZ and DKON)"
          " order by 1");
    named(qryPar4F, "qryPar4F", "select PAR4, NAZWA from S_PARD4 order by PAR4");
    named(qryZadF, "qryZadF",
          "select distinct KOD_Z, NAZWA, TYP_PG from PB_ZADANIA where PRZEPLYW=:PRZEPLYW"
          " and (CAST(:NOW AS DATE) between DATAH_OD and DATAH_DO) order by KOD_Z");
    named(qryJBF, "qryJBF", "select KOD_JB, NAZWA from PB_S_JB order by KOD_JB");
    named(qryZFF, "qryZFF", "select ID_ZRFIN, KOD_ZRFIN, NAZWA from PB_S_ZRFIN where PRZEPLYW=:PRZEPLYW");
    named(qryTypJBF, "qryTypJBF", "select TYP_JB as ID, NAZWA from PB_S_JB_TYPY order by NAZWA");
    named(qryGrParF, "qryGrParF",
          "select ID_GRPAR as ID, NAZWA, PAR4GSET from PB_S_GRUPY_PAR_X where RODZAJ=0 and PRZEPLYW = :PRZEPLYW"
          " and (CAST(:NOW AS DATE) between DATA_OD and DATA_DO) order by KOD_GRPAR, ID_GRPAR");
    named(qryPB_GRUPY_PAR, "qryPB_GRUPY_PAR",
          "select PAR, ID_GRPAR from PB_GRUPY_PAR where CAST(:NOW AS DATE) between DATA_OD and DATA_DO order by ID_GRPAR, PAR");
    named(qryGrZadF, "qryGrZadF",
          "select ID_GRZ as ID, NAZWA from PB_S_GRUPYZ where PRZEPLYW=:PRZEPLYW and TYP_GR=0"
          " and (CAST(:NOW AS DATE) between DATA_OD and DATA_DO) order by KOD, ID_GRZ");
    named(qryRodzZadF, "qryRodzZadF",
          "select ID_GRZ as ID, NAZWA from PB_S_GRUPYZ where TYP_GR=1 and (CAST(:NOW AS DATE) between DATA_OD and DATA_DO)"
          " order by KOD, ID_GRZ");
    named(qryZadNadF, "qryZadNadF",
          "select distinct KOD_Z as ID, NAZWA, TYP_PG from PB_ZADANIA where ZAD_LEVEL=0"
          " and (CAST(:NOW AS DATE) between DATAH_OD and DATAH_DO) and PRZEPLYW =:PRZEPLYW order by NAZWA");
    named(qryBudzetO, "qryBudzetO",
          "select z.IDSPRAW, z.WERSJA, z.STATUS, (select count(w.IDSPRAW) from PB_BUDZET_O_J w where w.IDSPRAW=z.IDSPRAW) as ILE"
          " from PB_BUDZET_O z where z.ID_UCHWALY=:ID_UCHWALY and z.STATUS<>:STATUS order by z.WERSJA desc");
    const char* documents = "select ID_PWYK, DATA_PWYK from PB_PWYK where ROKB=:ROKB and STATUS=1 order by DATA_PWYK desc";
    named(qryPWYK, "qryPWYK", documents);
    named(qryWykonanie, "qryWykonanie", documents);
    for (data::QueryDataSet* q : {&qryKP, &qryPB, &qryPrzewWyk, &qryWyk, &qrySumaPlan, &qrySumaZmiany, &qrySumaPB, &qrySumaPW, &qrySumaWyk})
        q->SetReadOnly(true);
    qryKP.Name = QStringLiteral("qryKP");
    qryPB.Name = QStringLiteral("qryPB");
    qryPrzewWyk.Name = QStringLiteral("qryPrzewWyk");
    qryWyk.Name = QStringLiteral("qryWyk");
    qrySumaPlan.Name = QStringLiteral("qrySumaPlan");
    qrySumaZmiany.Name = QStringLiteral("qrySumaZmiany");
    qrySumaPB.Name = QStringLiteral("qrySumaPB");
    qrySumaPW.Name = QStringLiteral("qrySumaPW");
    qrySumaWyk.Name = QStringLiteral("qrySumaWyk");

    // The task choosers follow the budget part: tasks of either part stay with both.
    qryZadF.OnFilterRecord = [this](DataSet& ds) {
        const QString typ = ds.FieldByName("TYP_PG").AsString().trimmed();
        return typ.isEmpty() || Panel.TaskPasses(typ);
    };
    qryZadNadF.OnFilterRecord = [this](DataSet& ds) { return Panel.TaskPasses(ds.FieldByName("TYP_PG").AsString().trimmed()); };
    qryZadF.SetFiltered(true);
    qryZadNadF.SetFiltered(true);

    qryBudzetO.AddField(FieldDef::calculated(QStringLiteral("c_status"), FieldType::String, 30));
    qryBudzetO.OnCalcFields = [](DataSet& ds) {
        ds.FieldByName("c_status").SetValue(OrganVersionStatus(ds.FieldByName("STATUS").AsInteger()));
    };

    const struct {
        const char* name;
        int size;
    } codes[] = {{"DZIAL", 3},  {"ROZDZIAL", 5}, {"KOD_GRPAR", 6}, {"NAZWA_GRPAR", 250}, {"PAR", 3},        {"PAR4", 1},
                 {"KOD_Z", 15}, {"NAZWA_Z", 250}, {"KOD_JB", 15},  {"NAZWA_JB", 200},    {"KOD_ZRFIN", 15}, {"NAZWA_ZF", 250}};
    auto amountField = [](data::QueryDataSet& q, const char* name, bool calculated, const QString& format) {
        q.AddField(calculated ? FieldDef::calculated(QLatin1String(name), FieldType::Float, 0)
                              : FieldDef::data(QLatin1String(name), FieldType::Float, 0));
        q.FieldByName(name).Def().displayFormat = format;
    };
    for (data::QueryDataSet* q : {&qryKP, &qryPB}) {
        for (const auto& c : codes) q->AddField(FieldDef::data(QLatin1String(c.name), FieldType::String, c.size));
    }
    amountField(qryKP, "WARTOSC", false, kAmountFormat);
    amountField(qryKP, "WPLAN", false, kAmountFormat);
    amountField(qryKP, "Zwiekszenie", true, kAmountFormat);
    amountField(qryKP, "Zmniejszenie", true, kAmountFormat);
    amountField(qryKP, "Procent", true, kPercentFormat);
    amountField(qryKP, "PlanPo", true, kAmountFormat);
    for (const char* f : {"TARVOR", "PLANUBR", "PLANUBRND", "PLANR_2"}) amountField(qryPB, f, false, kAmountFormat);
    amountField(qryPB, "Procent", true, kPercentFormat);
    amountField(qryPB, "Pwyk", true, kAmountFormat);
    amountField(qryPB, "ProcPwyk", true, kPercentFormat);
    amountField(qryPB, "Wyk", true, kAmountFormat);
    for (data::QueryDataSet* q : {&qryKP, &qryPB})
        for (const char* f : {"DZIALN", "ROZDZIALN", "PARN"}) q->AddField(FieldDef::calculated(QLatin1String(f), FieldType::String, 250));

    // The names of the row's section, chapter and paragraph; a code not found leaves it empty.
    auto names = [this](DataSet& ds) {
        auto name = [](data::QueryDataSet& dict, const char* key, const QString& code) {
            if (code.isEmpty() || !dict.Active()) return QString();
            return dict.Lookup(QLatin1String(key), {code}, QStringLiteral("NAZWA")).toString();
        };
        ds.FieldByName("DZIALN").SetValue(name(qryDzialF, "DZIAL", ds.FieldByName("DZIAL").AsString().trimmed()));
        ds.FieldByName("ROZDZIALN").SetValue(name(qryRozdzialF, "ROZDZIAL", ds.FieldByName("ROZDZIAL").AsString().trimmed()));
        ds.FieldByName("PARN").SetValue(name(qryParF, "PAR", ds.FieldByName("PAR").AsString().trimmed()));
    };
    qryKP.OnCalcFields = [names](DataSet& ds) {
        const double w = ds.FieldByName("WARTOSC").AsFloat();
        const double plan = ds.FieldByName("WPLAN").AsFloat();
        ds.FieldByName("Zwiekszenie").SetValue(w > 0 ? w : 0.0);
        ds.FieldByName("Zmniejszenie").SetValue(w < 0 ? -w : 0.0);
        ds.FieldByName("Procent").SetValue(plan != 0 ? std::fabs(w / plan) * 100.0 : 0.0);
        ds.FieldByName("PlanPo").SetValue(plan + w);
        names(ds);
    };
    qryPB.OnCalcFields = [this, names](DataSet& ds) {
        const double year = ds.FieldByName("TARVOR").AsFloat();
        const double atDate = ds.FieldByName("PLANUBRND").AsFloat();
        ds.FieldByName("Procent").SetValue(last_.options.planPoZ ? ratio(year, atDate) : 0.0);
        const double pwyk = pwykOn_ ? ExecutionOf(pwykIndex_) : 0.0;
        ds.FieldByName("Pwyk").SetValue(pwyk);
        ds.FieldByName("ProcPwyk").SetValue(pwykOn_ ? ratio(pwyk, atDate) : 0.0);
        ds.FieldByName("Wyk").SetValue(wykOn_ ? ExecutionOf(wykIndex_) : 0.0);
        names(ds);
    };

    // The execution rows by their seven key fields, built once per opening.
    auto indexOf = [](QHash<QString, double>& index) {
        return [&index](DataSet& ds) {
            index.clear();
            index.reserve(ds.RecordCount());
            const int value = ds.FieldByName("WARTOSC").Index();
            for (int r = 0; r < ds.RecordCount(); ++r) {
                const QString key = ExecutionKey(ds, r);
                // The first row of a key wins, as a search from the top finds it.
                if (!index.contains(key)) index.insert(key, ds.ValueAt(r, value).toDouble());
            }
        };
    };
    qryPrzewWyk.AfterOpen = indexOf(pwykIndex_);
    qryWyk.AfterOpen = indexOf(wykIndex_);
    qryPrzewWyk.AfterClose = [this](DataSet&) { pwykIndex_.clear(); };
    qryWyk.AfterClose = [this](DataSet&) { wykIndex_.clear(); };

    auto first = [](DataSet& ds, const char* field) { return ds.IsEmpty() ? 0.0 : ds.FieldByName(field).AsFloat(); };
    qrySumaPlan.AfterOpen = [this, first](DataSet& ds) { Totals.plan = first(ds, "SUMA"); };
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
    qrySumaPW.AfterClose = [this](DataSet&) { Totals.pwyk = 0; };
    qrySumaWyk.AfterOpen = [this, first](DataSet& ds) { Totals.wyk = first(ds, "SUMA"); };
    qrySumaWyk.AfterClose = [this](DataSet&) { Totals.wyk = 0; };
}

double TdtmStanD::ExecutionOf(const QHash<QString, double>& index) const
{
    if (index.isEmpty()) return 0.0;
    return index.value(ExecutionKeyOfCurrent(qryPB), 0.0);
}

THistContext TdtmStanD::Context() const
{
    THistContext c;
    const DataSet& u = main_.qryUchwaly;
    if (u.Active() && !u.IsEmpty()) {
        c.rokb = u.FieldByName("ROKB").AsString().trimmed();
        c.idUchwaly = u.FieldByName("ID_UCHWALY").AsInteger();
        c.dataU = u.FieldByName("DATA_U").AsDate();
        c.dataUod = u.FieldByName("DATA_UOD").AsDate();
        c.kolejU = u.FieldByName("KOLEJ_U").AsInteger();
    }
    if (HasOrganVersion()) c.organIdSpraw = qryBudzetO.FieldByName("IDSPRAW").AsInteger();
    return c;
}

QString TdtmStanD::TypSpr() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("TYPSPR").AsString().trimmed() : QString();
}

int TdtmStanD::Podtyp() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("PODTYP").AsInteger() : 0;
}

QString TdtmStanD::NrU() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("NR_U").AsString().trimmed() : QString();
}

QDate TdtmStanD::DataU() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("DATA_U").AsDate() : QDate();
}

void TdtmStanD::chooseShownVersion()
{
    // The adopted version, else the final one, else the newest that links unit versions, else the newest.
    if (!HasOrganVersion()) return;
    if (qryBudzetO.Locate(QStringLiteral("STATUS"), 9)) return;
    if (qryBudzetO.Locate(QStringLiteral("STATUS"), 0)) return;
    for (qryBudzetO.First(); !qryBudzetO.Eof(); qryBudzetO.Next())
        if (qryBudzetO.FieldByName("ILE").AsInteger() > 0) return;
    qryBudzetO.First();
}

void TdtmStanD::Create()
{
    const THistContext ctx = Context();
    qryBudzetO.SetParam(QStringLiteral("ID_UCHWALY"), ctx.idUchwaly);
    qryBudzetO.SetParam(QStringLiteral("STATUS"), 10);
    qryBudzetO.Open();
    chooseShownVersion();
    for (data::QueryDataSet* q : {&qryDzialF, &qryRozdzialF}) {
        q->SetParam(QStringLiteral("NOW"), ctx.dataU);
        q->Open();
    }
    qryPar4F.Open();
    qryJBF.Open();
    qryTypJBF.Open();
    const QString yearBefore = QString::number(ctx.rokb.toInt() - 1);
    for (data::QueryDataSet* q : {&qryPWYK, &qryWykonanie}) {
        q->SetParam(QStringLiteral("ROKB"), yearBefore);
        q->Open();
    }
    LoadCheckLists();
}

void TdtmStanD::Destroy()
{
    for (data::QueryDataSet* q : {&qryKP, &qryPB, &qryPrzewWyk, &qryWyk, &qrySumaPlan, &qrySumaZmiany, &qrySumaPB, &qrySumaPW,
                                  &qrySumaWyk, &qryBudzetO, &qryPWYK, &qryWykonanie, &qryDzialF, &qryRozdzialF, &qryParF, &qryPar4F,
                                  &qryZadF, &qryJBF, &qryZFF, &qryTypJBF, &qryGrParF, &qryPB_GRUPY_PAR, &qryGrZadF, &qryRodzZadF,
                                  &qryZadNadF})
        q->Close();
}

void TdtmStanD::OpenFlowDictionaries()
{
    const QString flow = Panel.Flow();
    for (data::QueryDataSet* q : {&qryParF, &qryZadF, &qryGrParF, &qryGrZadF, &qryZadNadF}) q->SetParam(QStringLiteral("PRZEPLYW"), flow);
    qryZFF.SetParam(QStringLiteral("PRZEPLYW"), Panel.SourceFlow());
    for (data::QueryDataSet* q : {&qryGrZadF, &qryRodzZadF, &qryPB_GRUPY_PAR, &qryGrParF, &qryZadF, &qryParF, &qryZadNadF}) {
        q->SetParam(QStringLiteral("NOW"), DataU());
        q->Close();
        q->Open();
    }
    qryZFF.Close();
    qryZFF.Open();
    LoadCheckLists();
}

void TdtmStanD::RefilterTasks()
{
    qryZadF.Refilter();
    qryZadNadF.Refilter();
    LoadCheckLists();
}

void TdtmStanD::LoadCheckLists()
{
    LoadPanelCheckLists(Panel, {&qryZadNadF, &qryTypJBF, &qryGrParF, &qryGrZadF, &qryRodzZadF}, qryPB_GRUPY_PAR);
}

bool TdtmStanD::SortSources(const QString& field)
{
    if (field != QLatin1String("KOD_ZRFIN") && field != QLatin1String("NAZWA")) return false;
    qryZFF.SortBy(field);
    if (qryZFF.Active()) qryZFF.First();
    return true;
}

bool TdtmStanD::Refresh(const TStanDRequest& request)
{
    const bool budget = BudgetMode();
    if (budget && Podtyp() == 8 && (!HasOrganVersion() || qryBudzetO.FieldByName("ILE").AsInteger() == 0)) return false;

    const TStanDOptions& o = request.options;
    Panel.SourceLevel = o.Level(skZF);
    Panel.ParentTaskJoin = o.parentTasks;
    Panel.GroupJoin = o.Level(skGrPar);
    for (int l = 0; l < clCount; ++l) {
        for (const TChosenCode& c : Panel.Shown(TCodeList(l))) Panel.Remove(TCodeList(l), c.code);
        if (!request.lookups[size_t(l)].isEmpty()) Panel.Add(TCodeList(l), request.lookups[size_t(l)], QString());
    }
    const TFilterConditions filter = Panel.BuildFilterConditions();
    const THistContext ctx = Context();

    // What "Filtruj" replaces, to put back when a statement fails.
    struct TSaved {
        data::QueryDataSet* q;
        QString sql;
        QVariantMap params;
        bool active;
    };
    std::vector<TSaved> saved;
    for (data::QueryDataSet* q : {&qryKP, &qryPB, &qryPrzewWyk, &qryWyk, &qrySumaPlan, &qrySumaZmiany, &qrySumaPB, &qrySumaPW, &qrySumaWyk})
        saved.push_back({q, q->Sql(), q->Params(), q->Active()});
    const TStanDTotals totals = Totals;
    const TStanDRequest lastRequest = last_;
    const bool lastPwyk = pwykOn_, lastWyk = wykOn_, lastFiltered = filtered_;

    last_ = request;
    try {
        if (!budget) {
            if (!o.zmienione && !o.Level(skGrPar)) openStatement(qrySumaPlan, BuildSumaPlanStatement(ctx, o, filter.text, filter.params));
            if (ctx.organIdSpraw != 0 && !o.Level(skGrPar))
                openStatement(qrySumaZmiany, BuildSumaZmianyStatement(ctx, o, filter.text, filter.params));
            openStatement(qryKP, BuildKPStatement(ctx, o, filter.text, filter.params));
        } else {
            openStatement(qrySumaPB, BuildSumaPBStatement(ctx, o, filter.text, filter.params));
            auto execution = [&](bool ticked, data::QueryDataSet& documents, data::QueryDataSet& sum, data::QueryDataSet& rows, bool& on) {
                on = !o.Level(skZF) && ticked && documents.Active() && !documents.IsEmpty();
                if (!on) {
                    sum.Close();
                    rows.Close();
                    return;
                }
                const int id = documents.FieldByName("ID_PWYK").AsInteger();
                openStatement(sum, BuildSumaPWykStatement(ctx, o, filter.text, filter.params, id));
                openStatement(rows, BuildPWykStatement(ctx, o, filter.text, filter.params, id));
            };
            execution(request.przWyk, qryPWYK, qrySumaPW, qryPrzewWyk, pwykOn_);
            execution(request.wyk, qryWykonanie, qrySumaWyk, qryWyk, wykOn_);
            openStatement(qryPB, BuildPBStatement(ctx, o, filter.text, filter.params));
        }
    } catch (...) {
        last_ = lastRequest;
        pwykOn_ = lastPwyk;
        wykOn_ = lastWyk;
        for (const TSaved& s : saved) {
            try {
                s.q->SetSql(s.sql);
                for (auto it = s.params.cbegin(); it != s.params.cend(); ++it) s.q->SetParam(it.key(), it.value());
                if (s.active) s.q->Open();
            } catch (...) {
            }
        }
        Totals = totals;
        filtered_ = lastFiltered;
        throw;
    }
    filtered_ = true;
    lastFilter_ = filter;
    Grid().First();
    return true;
}

QString TdtmStanD::ClipboardText(const std::function<void()>& step)
{
    data::QueryDataSet& g = Grid();
    if (!filtered_ || !g.Active()) return {};
    const bool budget = BudgetMode();
    const TStanDOptions& o = last_.options;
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
    g.DisableControls();
    for (g.First(); !g.Eof(); g.Next()) {
        for (const QString& f : levelFields) {
            text += g.FieldByName(f).AsString().trimmed() + QLatin1Char('\t');
            if (f == QLatin1String("KOD_Z")) text += g.FieldByName("NAZWA_Z").AsString().trimmed() + QLatin1Char('\t');
        }
        for (const QString& f : amounts) {
            const data::Field& field = g.FieldByName(f);
            const double v = field.AsFloat();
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

data::QueryDataSet* TdtmStanD::ServiceDataSet(const QString& name)
{
    for (data::QueryDataSet* q : {&qryKP, &qrySumaZmiany, &qrySumaPlan, &qryPB, &qrySumaPB, &qryPrzewWyk, &qrySumaPW, &qryBudzetO,
                                  &qryDzialF, &qryRozdzialF, &qryParF, &qryPar4F, &qryZadF, &qryJBF, &qryZFF, &qryTypJBF, &qryGrParF,
                                  &qryGrZadF, &qryRodzZadF, &qryZadNadF})
        if (q->Name == name) return q;
    return nullptr;
}

}  // namespace tarvo::analysis
