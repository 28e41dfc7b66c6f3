#include "analysis/history/dtmHistP.h"

#include "analysis/filter/PanelDictionaries.h"

#include "core/SharedModule.h"
#include "core/Utils.h"
#include "core/mainwindow/dmMain.h"
#include "organ_budget/balance/BilansWRules.h"
#include "platform/report/Report.h"

#include <QFile>
#include <memory>

namespace tarvo::analysis {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

THistPContext g_context;
core::TSharedModule<TdtmHistP> g_module{QStringLiteral("dtmHistP")};

const QString kAmountFormat = QStringLiteral("### ### ### ### ##0");

}  // namespace

QString OrganVersionStatus(int status)
{
    switch (status) {
    case 0: return QStringLiteral("ostateczna");
    case 1: return QStringLiteral("robocza");
    case 9: return QStringLiteral("uchwalona");
    case 10: return QStringLiteral("robocza archiwalna");
    default: return {};
    }
}

namespace {

QString serviceValue(const QVariant& v)
{
    if (v.isNull()) return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

}  // namespace

void SetHistPContext(THistPContext context) { g_context = std::move(context); }

QString ServiceSqlText(data::QueryDataSet* q)
{
    if (!q) return {};
    QString sql = q->Sql();
    for (const char* word : {"FROM", "WHERE", "GROUP", "HAVING", "ORDER"}) {
        const int at = sql.indexOf(QLatin1String(word), 0, Qt::CaseInsensitive);
        if (at > 0) sql.insert(at, QLatin1Char('\n'));
    }
    QStringList lines{sql, QString(), QStringLiteral("/*------------------------------")};
    const QVariantMap& params = q->Params();
    for (auto it = params.cbegin(); it != params.cend(); ++it) lines << it.key() + QStringLiteral(":=") + serviceValue(it.value());
    lines << QStringLiteral("------------------------------*/");
    return lines.join(QLatin1Char('\n'));
}

TdtmHistP* dtmHistP() { return g_module.get(); }

bool AcquireDtmHistP()
{
    return g_module.Acquire([] {
        core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
        if (!main) throw std::runtime_error("no main data module");
        auto module = std::make_unique<TdtmHistP>(*main);
        module->Create();
        return module;
    });
}

bool ReleaseDtmHistP()
{
    return g_module.Release([](TdtmHistP& module) { module.Destroy(); });
}

int DtmHistPUses() { return g_module.uses(); }

bool HistPHasResolution()
{
    core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
    return main && main->qryUchwaly.Active() && !main->qryUchwaly.IsEmpty();
}

QString TypUText(const QString& typSpr, const QVariant& podtyp)
{
    QString prefix;
    if (typSpr.trimmed() == QLatin1String("PB")) prefix = QStringLiteral("Plan - ");
    else if (typSpr.trimmed() == QLatin1String("KP")) prefix = QStringLiteral("Korekta - ");
    else return {};
    const int i = podtyp.isNull() ? -1 : core::IndexOfPodtyp(podtyp.toInt());
    return i < 0 ? prefix : prefix + core::PodtypyUchwal().at(i).name;
}

QString FlowWords(const QString& flow)
{
    const int i = FlowLetters().indexOf(flow);
    return i < 0 ? QStringLiteral("Przepływ nieznany") : FlowCaptions().at(i);
}

QString BuiltInHistPLayout()
{
    QFile f(QStringLiteral(":/analysis/Analiza/HistP.fr3"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

TdtmHistP::TdtmHistP(core::TdtmMain& main) : main_(main), db_(main.DB) { setupDataSets(); }

TdtmHistP::~TdtmHistP() = default;

void TdtmHistP::setupDataSets()
{
    auto named = [](data::QueryDataSet& q, const char* name, const char* sql) {
        q.Name = QLatin1String(name);
        q.SetSql(QString::fromUtf8(sql));
        q.SetReadOnly(true);
    };
    named(qryDzialF, "qryDzialF", "select DZIAL, NAZWA from S_DZIAL where CAST(:NOW AS DATE) between DPOCZ and DKON order by DZIAL");
    named(qryRozdzialF, "qryRozdzialF",
          "select ROZDZIAL, DZIAL, NAZWA from S_ROZDZ where CAST(:NOW AS DATE) between DPOCZ and DKON order by ROZDZIAL");
    named(qryParF, "qryParF",
          "select PAR, NAZWA, PRZEPLYW from S_PARD where PRZEPLYW=:PRZEPLYW and CAST(:NOW AS DATE) between DPOCZ and DKON"
          " union select PAR, NAZWA, PRZEPLYW from S_PARW where PRZEPLYW=:PRZEPLYW and CAST(:NOW AS DATE) between DPOCZ and DKON"
          " order by 1");
    named(qryPar4F, "qryPar4F", "select PAR4, NAZWA from S_PARD4 order by PAR4");
    named(qryZadF, "qryZadF",
          "select distinct KOD_Z, NAZWA, TYP_PG from PB_ZADANIA where PRZEPLYW=:PRZEPLYW"
          " and CAST(:NOW AS DATE) between DATAH_OD and DATAH_DO order by KOD_Z");
    named(qryJBF, "qryJBF", "select KOD_JB, NAZWA from PB_S_JB order by KOD_JB");
    named(qryZFF, "qryZFF", "select ID_ZRFIN, KOD_ZRFIN, NAZWA from PB_S_ZRFIN where PRZEPLYW=:PRZEPLYW order by KOD_ZRFIN");
    named(qryTypJBF, "qryTypJBF", "select TYP_JB as ID, NAZWA from PB_S_JB_TYPY order by NAZWA");
    named(qryGrParF, "qryGrParF",
          "select ID_GRPAR as ID, NAZWA, PAR4GSET from PB_S_GRUPY_PAR_X where RODZAJ=0 and PRZEPLYW=:PRZEPLYW"
          " and CAST(:NOW AS DATE) between DATA_OD and DATA_DO order by KOD_GRPAR, ID_GRPAR");
    named(qryPB_GRUPY_PAR, "qryPB_GRUPY_PAR",
          "select PAR, ID_GRPAR from PB_GRUPY_PAR where CAST(:NOW AS DATE) between DATA_OD and DATA_DO order by ID_GRPAR, PAR");
    named(qryGrZadF, "qryGrZadF",
          "select ID_GRZ as ID, NAZWA from PB_S_GRUPYZ where PRZEPLYW=:PRZEPLYW and TYP_GR=0"
          " and CAST(:NOW AS DATE) between DATA_OD and DATA_DO order by KOD, ID_GRZ");
    named(qryRodzZadF, "qryRodzZadF",
          "select ID_GRZ as ID, NAZWA from PB_S_GRUPYZ where PRZEPLYW=:PRZEPLYW and TYP_GR=1"
          " and CAST(:NOW AS DATE) between DATA_OD and DATA_DO order by KOD, ID_GRZ");
    named(qryZadNadF, "qryZadNadF",
          "select distinct KOD_Z as ID, NAZWA, TYP_PG from PB_ZADANIA where ZAD_LEVEL=0"
          " and CAST(:NOW AS DATE) between DATAH_OD and DATAH_DO and PRZEPLYW=:PRZEPLYW order by NAZWA");
    named(qryBudzetO, "qryBudzetO",
          "select IDSPRAW, WERSJA, STATUS from PB_BUDZET_O where ID_UCHWALY=:ID_UCHWALY order by IDSPRAW");
    named(qryUchBudzet, "qryUchBudzet",
          "select NR_U, DATA_U, KOLEJ_U, TYPSPR, PODTYP from PB_UCHWALY where STATUS=9 and PODTYP=0 and ROKB=:ROKB"
          " and (DATA_U < :DATAU or (DATA_U = :DATAU and KOLEJ_U <= :KOLEJ)) order by DATA_U desc, KOLEJ_U desc, ID_UCHWALY");
    qryHistP.Name = QStringLiteral("qryHistP");
    qryHistP.SetReadOnly(true);
    qrySumaKwota.Name = QStringLiteral("qrySumaKwota");
    qrySumaKwota.SetReadOnly(true);

    // The task choosers follow the budget part.
    for (data::QueryDataSet* q : {&qryZadF, &qryZadNadF}) {
        q->OnFilterRecord = [this](DataSet& ds) { return Panel.TaskPasses(ds.FieldByName("TYP_PG").AsString().trimmed()); };
        q->SetFiltered(true);
    }

    qryBudzetO.AddField(FieldDef::calculated(QStringLiteral("c_status"), FieldType::String, 30));
    qryBudzetO.OnCalcFields = [](DataSet& ds) {
        ds.FieldByName("c_status").SetValue(OrganVersionStatus(ds.FieldByName("STATUS").AsInteger()));
    };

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
    qryHistP.OnCalcFields = [this](DataSet& ds) {
        ds.FieldByName("TypU").SetValue(TypUText(ds.FieldByName("TYPSPR").AsString(), ds.FieldByName("PODTYP").Value()));
        QString parn;
        const QString par = ds.FieldByName("PAR").AsString().trimmed();
        if (!par.isEmpty() && qryParF.Active())
            parn = qryParF.Lookup(QStringLiteral("PAR"), {par}, QStringLiteral("NAZWA")).toString();
        ds.FieldByName("PARN").SetValue(parn);
    };
    qrySumaKwota.AfterOpen = [this](DataSet& ds) {
        SumaKwota = ds.IsEmpty() ? 0.0 : ds.FieldByName("WARTOSC").AsFloat();
    };
}

int TdtmHistP::IdUchwaly() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("ID_UCHWALY").AsInteger() : 0;
}

QDate TdtmHistP::DataU() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("DATA_U").AsDate() : QDate();
}

QString TdtmHistP::NrU() const
{
    const DataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("NR_U").AsString().trimmed() : QString();
}

QString TdtmHistP::RokB() const { return main_.CurrentYear(); }

THistContext TdtmHistP::Context() const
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
    if (qryBudzetO.Active() && !qryBudzetO.IsEmpty()) c.organIdSpraw = qryBudzetO.FieldByName("IDSPRAW").AsInteger();
    return c;
}

std::optional<TBudgetResolution> TdtmHistP::BudgetResolution() const
{
    if (!qryUchBudzet.Active() || qryUchBudzet.IsEmpty()) return std::nullopt;
    const DataSet& b = qryUchBudzet;
    return TBudgetResolution{b.FieldByName("NR_U").AsString().trimmed(), b.FieldByName("DATA_U").AsDate(),
                             b.FieldByName("KOLEJ_U").AsInteger(), b.FieldByName("TYPSPR").AsString().trimmed(),
                             b.FieldByName("PODTYP").AsInteger()};
}

void TdtmHistP::Create()
{
    const DataSet& u = main_.qryUchwaly;
    const bool current = u.Active() && !u.IsEmpty();
    qryUchBudzet.SetParam(QStringLiteral("ROKB"), RokB());
    qryUchBudzet.SetParam(QStringLiteral("KOLEJ"), current ? u.FieldByName("KOLEJ_U").Value() : QVariant());
    qryUchBudzet.SetParam(QStringLiteral("DATAU"), current ? u.FieldByName("DATA_U").Value() : QVariant());
    qryUchBudzet.Open();
    qryBudzetO.SetParam(QStringLiteral("ID_UCHWALY"), IdUchwaly());
    qryBudzetO.Open();
    for (data::QueryDataSet* q : {&qryDzialF, &qryRozdzialF}) {
        q->SetParam(QStringLiteral("NOW"), current ? u.FieldByName("DATA_U").Value() : QVariant());
        q->Open();
    }
    qryPar4F.Open();
    qryJBF.Open();
    qryTypJBF.Open();
    Panel.SetDictionary(ckTypJB, {});
    LoadCheckLists();
}

void TdtmHistP::Destroy()
{
    for (data::QueryDataSet* q : {&qryHistP, &qrySumaKwota, &qryBudzetO, &qryUchBudzet, &qryDzialF, &qryRozdzialF, &qryParF, &qryPar4F,
                                  &qryZadF, &qryJBF, &qryZFF, &qryTypJBF, &qryGrParF, &qryPB_GRUPY_PAR, &qryGrZadF, &qryRodzZadF,
                                  &qryZadNadF})
        q->Close();
}

void TdtmHistP::SetFlowParams()
{
    const QString flow = Panel.Flow();
    for (data::QueryDataSet* q : {&qryParF, &qryZadF, &qryGrParF, &qryGrZadF, &qryRodzZadF, &qryZadNadF})
        q->SetParam(QStringLiteral("PRZEPLYW"), flow);
    qryZFF.SetParam(QStringLiteral("PRZEPLYW"), Panel.SourceFlow());
}

void TdtmHistP::OpenFlowDictionaries()
{
    SetFlowParams();
    for (data::QueryDataSet* q : {&qryGrZadF, &qryRodzZadF, &qryPB_GRUPY_PAR, &qryGrParF, &qryZadF, &qryParF, &qryZadNadF}) {
        q->SetParam(QStringLiteral("NOW"), DataU());
        q->Close();
        q->Open();
    }
    qryZFF.Close();
    qryZFF.Open();
    LoadCheckLists();
    if (qryHistP.Active()) qryHistP.RecalcFields();
}

void TdtmHistP::RefilterTasks()
{
    qryZadF.Refilter();
    qryZadNadF.Refilter();
    LoadCheckLists();
}

void TdtmHistP::LoadCheckLists()
{
    LoadPanelCheckLists(Panel, {&qryZadNadF, &qryTypJBF, &qryGrParF, &qryGrZadF, &qryRodzZadF}, qryPB_GRUPY_PAR);
}

void TdtmHistP::openHistory(const THistStatement& hist, const THistStatement& sum)
{
    auto open = [](data::QueryDataSet& q, const THistStatement& s) {
        q.SetSql(s.text);
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it) q.SetParam(it.key(), it.value());
        q.Open();
    };
    open(qryHistP, hist);
    open(qrySumaKwota, sum);
}

void TdtmHistP::RefreshHistory(const THistOptions& chosen)
{
    Panel.SourceLevel = chosen.levels[hlZF];
    const TFilterConditions filter = Panel.BuildFilterConditions();
    THistOptions options = chosen;
    options.groups = Panel.ChosenIds(ckGrPar);
    const THistContext ctx = Context();
    THistStatement hist = BuildHistSelect(ctx, options, filter.text, filter.params);
    // A null amount (a position without a financing row) shows as 0.
    hist.text.replace(QStringLiteral(" SUM(zk.KWOTA) AS WARTOSC "), QStringLiteral(" COALESCE(SUM(zk.KWOTA), 0) AS WARTOSC "));
    hist.text.replace(QStringLiteral(" SUM(poz.WARTOSC) AS WARTOSC "), QStringLiteral(" COALESCE(SUM(poz.WARTOSC), 0) AS WARTOSC "));
    const THistStatement sum = BuildHistSumSelect(ctx, options, filter.text, filter.params);
    const THistStatement oldHist = hist_, oldSum = sum_;
    const bool wasOpen = qryHistP.Active();
    try {
        openHistory(hist, sum);
    } catch (...) {
        // The grid keeps what it showed before the failed statement.
        try {
            if (wasOpen) openHistory(oldHist, oldSum);
        } catch (...) {
        }
        throw;
    }
    hist_ = hist;
    sum_ = sum;
    lastOptions_ = options;
    qryHistP.First();
}

void TdtmHistP::SortHistory(const QString& p, const QString& d, const QString& n)
{
    if (!qryHistP.Active()) return;
    qryHistP.SortBy(QStringLiteral("PAR %1;PAR4 %1;DATA_U %2;KOLEJ_U %2;NR_U %3;DZIAL Asc;ROZDZIAL Asc;KOD_Z Asc;KOD_JB Asc;KOD_ZRFIN Asc")
                        .arg(p, d, n));
    qryHistP.First();
}

QString TdtmHistP::ClipboardText(const THistLevels& levels, const std::function<void()>& step)
{
    if (!qryHistP.Active()) return {};
    struct Col {
        THistLevel level;
        const char* caption;
        const char* field;
    };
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
    qryHistP.DisableControls();
    for (qryHistP.First(); !qryHistP.Eof(); qryHistP.Next()) {
        for (const Col& c : cols) {
            if (!levels[c.level]) continue;
            const data::Field& f = qryHistP.FieldByName(c.field);
            text += (f.DataType() == FieldType::Date ? f.AsDate().toString(QStringLiteral("dd.MM.yyyy")) : f.AsString().trimmed())
                    + QLatin1Char('\t');
        }
        text += organ_budget::PlainAmount(qryHistP.FieldByName("WARTOSC").AsDecimal()) + QStringLiteral("\t\r\n");
        if (step) step();
    }
    qryHistP.First();
    qryHistP.EnableControls();
    return text;
}

data::QueryDataSet* TdtmHistP::ServiceDataSet(const QString& name)
{
    for (data::QueryDataSet* q : {&qryHistP, &qrySumaKwota, &qryBudzetO, &qryDzialF, &qryRozdzialF, &qryParF, &qryPar4F, &qryZadF,
                                  &qryJBF, &qryZFF, &qryTypJBF, &qryGrParF, &qryGrZadF, &qryRodzZadF, &qryZadNadF, &qryUchBudzet})
        if (q->Name == name) return q;
    return nullptr;
}

QString TdtmHistP::ServiceText(const QString& name) { return ServiceSqlText(ServiceDataSet(name)); }

bool TdtmHistP::PrepareReport(report::Report& report, const QString& frmPath, const THistOptions& options,
                              const THistPPrintOptions& print, const QDate& printDate)
{
    if (!qryHistP.Active()) return false;
    const QString file = frmPath.isEmpty() ? QString() : report::findFileNoCase(frmPath, kHistPTemplate);
    if (file.isEmpty() || !report.LoadFromFile(file)) report.LoadFromText(BuiltInHistPLayout(), kHistPTemplate);
    report.SetDataSet(QStringLiteral("frxDBHistP"), &qryHistP);
    const QString rokb = Context().rokb;
    const QString flow = Panel.Flow();
    static const QHash<QString, THistLevel> levelVars = {
        {QStringLiteral("paragraf"), hlParagraf}, {QStringLiteral("uchwala"), hlUchwala}, {QStringLiteral("dzial"), hlDzial},
        {QStringLiteral("rozdzial"), hlRozdzial}, {QStringLiteral("zadanie"), hlZadanie}, {QStringLiteral("jb"), hlJB},
        {QStringLiteral("zf"), hlZF}};
    report.OnGetValue = [options, print, rokb, flow, printDate](const QString& name, QVariant& value) {
        const QString n = name.toLower();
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
    if (ok) report.ChangeFontSize(size - 10);
    return true;
}

}  // namespace tarvo::analysis
