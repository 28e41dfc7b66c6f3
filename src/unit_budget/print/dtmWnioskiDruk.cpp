/*
 * Supplies the data for printing one budget request: its version and request rows, the positions
 * with increases and decreases, the plan before them at six levels of detail, and the stored
 * header texts. The constructor configures and links the datasets, Create reads the request and
 * opens the tables, and Print can then run repeatedly with different options. The request row in
 * qryUchwala and the list in newTaskIds_ are shared state: the task filter and the print
 * parameters depend on them, so Create has to come before Print. Within a print, the prior plan
 * queries open before the positions, which look their amounts up by key.
 */
#include "unit_budget/print/dtmWnioskiDruk.h"

#include "dictionaries/EditProtocol.h"

namespace tarvo::unit_budget {

using data::FieldDef;
using data::FieldType;

namespace {

// Gives an empty QVariant when the field is missing or the dataset is closed or has no rows, so
// the getters below return an empty string or an invalid date instead of failing before Create.
QVariant valueOf(const data::DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && ds.Active() && !ds.IsEmpty() ? f->Value() : QVariant();
}

// Print finds each dataset through PrintQuery by the name given here and dereferences the result
// unchecked, so a name added here must also be in PrintQuery's list.
const std::pair<const char*, TPriorLevel> kPriorLevels[] = {
    {"qryBOPoZ", TPriorLevel::Poz}, {"qryBOPoZP", TPriorLevel::P},       {"qryBOPoZR", TPriorLevel::R},
    {"qryBOPoZD", TPriorLevel::D},  {"qryBOPoZKodZ", TPriorLevel::KodZ}, {"qryBOPoZJB", TPriorLevel::JB}};

}  // namespace

TdtmWnioskiDruk::TdtmWnioskiDruk(const TWnioskiDrukContext& context) : ctx_(context), db_(*context.db)
{
    setupDataSets();
}

TdtmWnioskiDruk::~TdtmWnioskiDruk()
{
    // The linked datasets are members of one object and are destroyed in reverse order of
    // declaration; dropping the links first keeps a detail from referring to a master that has
    // already gone.
    for (data::DataSet* d : std::initializer_list<data::DataSet*>{&tblDzial, &tblRozdz, &tblParD, &tblParW, &tblParD4, &tblParW4,
                                                                  &tblZadania, &tblInwestor, &qryUwagiPrzep, &qryUchwala, &qryBO})
        d->SetMasterSource(nullptr, {}, {});
}

TClassificationTables TdtmWnioskiDruk::classification()
{
    return {&tblDzial, &tblRozdz, &tblParD, &tblParW, &tblParD4, &tblParW4};
}

void TdtmWnioskiDruk::setupDataSets()
{
    struct Named {
        data::QueryDataSet* ds;
        const char* name;
    };
    // PrintQuery compares against these names. qryStdT is named separately because it has to stay
    // writable for SaveStdText.
    for (const Named& n : std::initializer_list<Named>{
             {&qryMain, "qryMain"}, {&qryUchwala, "qryUchwala"}, {&qryBO, "qryBO"}, {&qryBOPoZ, "qryBOPoZ"},
             {&qryBOPoZP, "qryBOPoZP"}, {&qryBOPoZR, "qryBOPoZR"}, {&qryBOPoZD, "qryBOPoZD"}, {&qryBOPoZJB, "qryBOPoZJB"},
             {&qryBOPoZKodZ, "qryBOPoZKodZ"}, {&tblDzial, "tblDzial"}, {&tblRozdz, "tblRozdz"}, {&tblParD, "tblParD"},
             {&tblParW, "tblParW"}, {&tblParD4, "tblParD4"}, {&tblParW4, "tblParW4"}, {&tblZadania, "tblZadania"},
             {&tblInwestor, "tblInwestor"}, {&qryUwagiPrzep, "qryUwagiPrzep"}}) {
        n.ds->Name = QString::fromLatin1(n.name);
        n.ds->SetReadOnly(true);
    }
    qryStdT.Name = QStringLiteral("qryStdT");

    qryUchwala.SetSql(QStringLiteral("SELECT * FROM PB_WNIOSKI WHERE ID_WNIOSKU=:ID_WNIOSKU"));
    qryUwagiPrzep.SetSql(QStringLiteral("select IDSPRAW, PRZEPLYW, KOD, UWAGI from PB_UWAGI where IDD IS NULL "
                                        "and ID_ZF IS NULL and IDSPRAW = :IDSPRAW"));
    classification().Setup([this](data::DataSet& d) { return IsValidAtRequestDate(d); });
    tblZadania.SetSql(QStringLiteral("SELECT * FROM PB_ZADANIA"));
    // The task version valid on the request date, or a task proposed as new.
    tblZadania.OnFilterRecord = [this](data::DataSet& d) {
        // Tested before the dates, so a proposed task shows whatever its period or ID_UCHWALY.
        if (IsNewTask(d.FieldByName("ID_ZADANIA").AsInteger())) return true;
        const QDate day = DataW();
        const QDate from = d.FieldByName("DATAH_OD").AsDate(), to = d.FieldByName("DATAH_DO").AsDate();
        // Both ends of the period count: a version valid to 31 December still shows for a request
        // dated that day. Without a valid request date only proposed tasks remain.
        return day.isValid() && from <= day && day <= to && d.FieldByName("ID_UCHWALY").AsInteger() >= 0;
    };
    tblZadania.SetFiltered(true);
    tblInwestor.SetSql(QStringLiteral("SELECT * FROM PB_S_JB"));
    // The second link of a chain: the investor follows the task, and Print makes the task follow
    // the current position.
    tblInwestor.SetMasterSource(&tblZadania, QStringLiteral("ID_INWESTOR"), QStringLiteral("ID_JB"));

    // Positions: the query's columns, then the plan before and the change columns.
    auto lookup = [&](const QString& name, data::DataSet* source, const QString& keys) {
        // The key columns have the same names in the positions and in the prior plan query, so one
        // list serves both sides. Each level's keys must identify one row of its query, whose
        // PLANPOZ becomes the field's value.
        qryBO.AddField(FieldDef::lookup(name, FieldType::Decimal, 0, source, keys, keys, QStringLiteral("PLANPOZ")));
    };
    lookup(QStringLiteral("Plan"), &qryBOPoZ, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA"));
    lookup(QStringLiteral("PlanJB"), &qryBOPoZJB, QStringLiteral("PRZEPLYW"));
    lookup(QStringLiteral("PlanD"), &qryBOPoZD, QStringLiteral("PRZEPLYW;DZIAL"));
    lookup(QStringLiteral("PlanR"), &qryBOPoZR, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL"));
    lookup(QStringLiteral("PlanP"), &qryBOPoZP, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4"));
    lookup(QStringLiteral("PlanKodZ"), &qryBOPoZKodZ, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;KOD_Z"));
    qryBO.AddField(FieldDef::calculated(QStringLiteral("Zwiekszenie"), FieldType::Decimal));
    qryBO.AddField(FieldDef::calculated(QStringLiteral("Zmniejszenie"), FieldType::Decimal));
    // Splits the signed amount into two non-negative columns at the same scale: -150.00 gives
    // Zwiekszenie 0.00 and Zmniejszenie 150.00, while zero gives 0.00 in both.
    qryBO.OnCalcFields = [](data::DataSet& ds) {
        const Decimal value = ds.FieldByName("WARTOSC").AsDecimal();
        const Decimal zero(0, value.scale());
        ds.FieldByName("Zwiekszenie").SetAsDecimal(value >= zero ? value : zero);
        ds.FieldByName("Zmniejszenie").SetAsDecimal(value < zero ? -value : zero);
    };

    qryStdT.SetSql(QStringLiteral("SELECT * FROM PB_S_STD_T WHERE  KOD_GRP='Wn'"));
    dictionaries::TEditHooks hooks;
    // The group code makes a new row meet the condition in qryStdT's own query, so it is found
    // again after a reopen.
    hooks.afterInsert = [](data::DataSet& ds) {
        ds.FieldByName("ID_POZ").SetValue(0);
        ds.FieldByName("KOD_GRP").SetValue(QStringLiteral("Wn"));
    };
    dictionaries::BindEditProtocol(
        qryStdT, {QStringLiteral("PB_S_STD_T"), QStringLiteral("ID_POZ"), QStringLiteral("ID_POZ"), true, {}, true, true}, hooks);
}

void TdtmWnioskiDruk::Create()
{
    qryMain.SetSql(VersionWithUnitHead(db_, QStringLiteral("PB_WNIOSEK_J")) + QStringLiteral(" WHERE bj.IDSPRAW=:IDSPRAW "));
    qryMain.SetParam(QStringLiteral("IDSPRAW"), ctx_.idSpraw);
    qryMain.Open();
    // A request version's ID_UCHWALY holds its request's ID_WNIOSKU.
    qryUchwala.SetParam(QStringLiteral("ID_WNIOSKU"), valueOf(qryMain, "ID_UCHWALY"));
    qryUchwala.Open();

    // Picks the unit's tasks that some request position marks with STAT_KONTR 'N' and that have no
    // row with a non-negative ID_UCHWALY.
    const QString newTasks = QStringLiteral("select * from PB_ZADANIA zad where "
                                            "zad.ID_ZADANIA in (select p.ID_ZADANIA from PB_WNIOSEK_J_POZ p where p.STAT_KONTR='N') "
                                            "and  not exists (select z.ID_ZADANIA from PB_ZADANIA z where z.ID_ZADANIA=zad.ID_ZADANIA "
                                            "and z.ID_UCHWALY>=0) and zad.ID_JB=:ID_JB ");
    db::Statement st(db_, newTasks);
    st.bind(QStringLiteral("ID_JB"), ctx_.idJb);
    st.execute();
    QStringList ids;
    while (st.next()) {
        const QString id = QString::number(st.value("ID_ZADANIA").toInt());
        // A task can have several rows in PB_ZADANIA, so ids 12, 12, 15 become "12,15".
        if (!ids.contains(id)) ids << id;
    }
    newTaskIds_ = ids.isEmpty() ? QStringLiteral("-1") : ids.join(QLatin1Char(','));

    // Opened last because the filter of tblZadania reads both the request date and newTaskIds_,
    // which are set above.
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{&tblDzial, &tblRozdz, &tblParD, &tblParD4, &tblParW, &tblParW4,
                                                                   &tblZadania, &tblInwestor, &qryStdT})
        ds->Open();
}

bool TdtmWnioskiDruk::IsNewTask(int idZadania) const
{
    // Compares whole list items, so task 1 is not taken for new because task 12 is.
    return newTaskIds_.split(QLatin1Char(',')).contains(QString::number(idZadania));
}

QString TdtmWnioskiDruk::NrW() const { return valueOf(qryUchwala, "NR_W").toString(); }
QDate TdtmWnioskiDruk::DataW() const { return valueOf(qryUchwala, "DATA_W").toDate(); }
QString TdtmWnioskiDruk::Rokb() const { return valueOf(qryUchwala, "ROKB").toString().trimmed(); }

QDate TdtmWnioskiDruk::ReferenceDate() const
{
    // For ROKB 2024, a DATA_W of 15 November 2023 gives 1 January 2024, and 10 March 2024 gives
    // itself. A ROKB that is not a number becomes year 0, which QDate treats as invalid, so a
    // valid DATA_W is then returned.
    const QDate first(Rokb().toInt(), 1, 1);
    const QDate w = DataW();
    return w.isValid() && w > first ? w : first;
}

void TdtmWnioskiDruk::SetPrintParams(data::QueryDataSet& q) const
{
    // Two sources are mixed here: ID_UCHWALY and KOLEJ_U come from the current resolution of the
    // context, while the year, date and ID_WNIOSKU come from the request.
    const TUchwalaInfo& cur = ctx_.current;
    q.SetParam(QStringLiteral("ROK"), Rokb());
    q.SetParam(QStringLiteral("ROKB"), Rokb());
    q.SetParam(QStringLiteral("StatusU"), 9);
    q.SetParam(QStringLiteral("ID_UCHWALY"), cur.id);
    q.SetParam(QStringLiteral("ID_WNIOSKU"), valueOf(qryUchwala, "ID_WNIOSKU"));
    q.SetParam(QStringLiteral("ID_JB"), ctx_.idJb);
    q.SetParam(QStringLiteral("IDSPRAW"), ctx_.idSpraw);
    q.SetParam(QStringLiteral("DATA_U"), DataW());
    q.SetParam(QStringLiteral("KOLEJ_U"), cur.kolejU);
    // The year before the request's, as text: "2024" gives "2023".
    q.SetParam(QStringLiteral("RokU"), QString::number(Rokb().toInt() - 1));
}

void TdtmWnioskiDruk::SetPriorPlanParams(data::QueryDataSet& q) const
{
    SetPrintParams(q);
    q.SetParam(QStringLiteral("ID_W_UCHWALY"), 0);
}

void TdtmWnioskiDruk::ClosePrintQueries()
{
    // The prior plan queries keep their text, since Print replaces it for all six; only the
    // positions' text is cleared. qryUwagiPrzep is not in this list, so Print closes it itself.
    for (data::QueryDataSet* q : {&qryBOPoZ, &qryBOPoZP, &qryBOPoZR, &qryBOPoZD, &qryBOPoZJB, &qryBOPoZKodZ, static_cast<data::QueryDataSet*>(&qryBO)})
        q->Close();
    qryBO.SetSql(QString());
}

data::QueryDataSet* TdtmWnioskiDruk::PrintQuery(const QString& name)
{
    // Covers just the positions and the prior plan queries; other named datasets, such as qryMain,
    // give nullptr.
    for (data::QueryDataSet* q : {static_cast<data::QueryDataSet*>(&qryBO), &qryBOPoZ, &qryBOPoZD, &qryBOPoZR, &qryBOPoZP,
                                  &qryBOPoZJB, &qryBOPoZKodZ})
        if (q->Name.compare(name, Qt::CaseInsensitive) == 0) return q;
    return nullptr;
}

void TdtmWnioskiDruk::Print(const TWnioskiDrukOptions& options)
{
    TWnioskiDrukOptions o = options;
    // The case and unit always come from the context, overriding whatever the caller put in the
    // options; last_ keeps the corrected copy.
    o.idSpraw = ctx_.idSpraw;
    o.idJb = ctx_.idJb;
    last_ = o;
    ClosePrintQueries();
    tblZadania.SetMasterSource(&qryBO, QStringLiteral("ID_ZADANIA"), QStringLiteral("ID_ZADANIA"));
    classification().Follow(qryBO);
    qryUwagiPrzep.SetMasterSource(&qryBO, QStringLiteral("PRZEPLYW"), QStringLiteral("PRZEPLYW"));
    qryBO.SetMasterSource(nullptr, {}, {});

    // Binds the parameters that come with the generated text. The common print parameters are set
    // afterwards, so they win where a name occurs in both.
    auto build = [this](data::QueryDataSet& q, const TSqlText& text) {
        q.Close();
        q.SetSql(text.sql);
        for (auto it = text.params.cbegin(); it != text.params.cend(); ++it) q.SetParam(it.key(), it.value());
    };
    for (const auto& [name, level] : kPriorLevels) {
        data::QueryDataSet& q = *PrintQuery(QLatin1String(name));
        build(q, RequestPriorPlanQuery(o, level));
        SetPriorPlanParams(q);
        q.Open();
    }
    build(qryBO, RequestPositionsQuery(o));
    // The key columns of these two levels depend on the options, so the lookup fields are given
    // the same keys before the positions open; stale keys would match the wrong plan rows or none.
    for (const char* f : {"PlanP", "PlanKodZ"}) {
        const QString keys = RequestPriorPlanKeys(o, QString::fromLatin1(f) == QLatin1String("PlanP") ? TPriorLevel::P : TPriorLevel::KodZ);
        qryBO.FieldByName(f).Def().keyFields = keys;
        qryBO.FieldByName(f).Def().lookupKeyFields = keys;
    }
    SetPrintParams(qryBO);
    SetPrintParams(qryUwagiPrzep);
    qryUwagiPrzep.Close();
    qryUwagiPrzep.Open();
    qryBO.Open();
}

// ---- Standard texts ------------------------------------------------------------------------

QString TdtmWnioskiDruk::StdCode(const QString& memo, int version) { return memo + QLatin1Char('_') + QString::number(version); }

QString TdtmWnioskiDruk::StdName(const QString& memo, int version)
{
    // The part number is the fourth character of the memo's name: "abc2" with version 1 gives part
    // 2, version 1, stored under the code "abc2_1".
    return QStringLiteral("standardowa treść nagłówka część ") + memo.mid(3, 1) + QStringLiteral(". wersja ") + QString::number(version);
}

void TdtmWnioskiDruk::SaveStdText(const QString& memo, int version, const QString& text)
{
    const QString code = StdCode(memo, version);
    // Keeps one row per memo and version: an existing text is overwritten, and code and name are
    // written only for a new row, whose group the insert hook fills in.
    if (qryStdT.Locate(QStringLiteral("KOD_STD"), code)) {
        qryStdT.Edit();
    } else {
        qryStdT.Append();
        qryStdT.FieldByName("KOD_STD").SetAsString(code);
        qryStdT.FieldByName("NAZWA_STD").SetAsString(StdName(memo, version));
    }
    qryStdT.FieldByName("TRESC_STD").SetAsString(text);
    qryStdT.Post();
}

std::optional<QString> TdtmWnioskiDruk::LoadStdText(const QString& memo, int version)
{
    // An empty optional means nothing was stored under this code, which differs from a stored text
    // that is empty. A successful search also moves qryStdT's current row.
    if (!qryStdT.Locate(QStringLiteral("KOD_STD"), StdCode(memo, version))) return std::nullopt;
    return qryStdT.FieldByName("TRESC_STD").AsString();
}

}  // namespace tarvo::unit_budget
