/*
 * Lets the user narrow unit types, units and request versions, and sets the chosen requests
 * against the plan. Each choice is an id list: a click on a type reopens the units, a click on a
 * unit reopens the requests, and each reopening clears the choice below it. BuildBilans then reads
 * the plan lines into a hash, opens the positions, whose calculated fields look that hash up, and
 * adds up the totals the report asks for. Create has to run before Start, and LoadPermitted before
 * the unit and request lists open. Verification runs its updates in a transaction of its own on
 * the shared connection.
 */
#include "organ_budget/balance/dtmBilansW.h"

#include "core/SharedModule.h"
#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/units/UnitPeriod.h"
#include "platform/db/DbError.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"

#include <memory>

namespace tarvo::organ_budget {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

// Starts with no function set, so the code below tests each one before calling it and falls back
// to a default, or fails when there is no main module.
TBilansWContext g_context;
core::TSharedModule<TdtmBilansW> g_module{QStringLiteral("dtmBilansW")};

// Display only: the pattern has no decimal places, while the amounts are computed from values held
// at four.
const QString kAmountFormat = QStringLiteral("### ### ### ### ##0");
// Looked up when the permitted units are loaded and again just before the updates run.
const QString kWeryfikujRight = QStringLiteral("P_Wz");

// Trimmed so that a key padded with spaces still matches its id list entry. Both the clicks that
// toggle a key and the calculated fields that test it read it this way; a different form on one
// side would leave the tick out of step with the choice.
QString keyOf(const DataSet& ds, const char* field) { return ds.FieldByName(field).AsString().trimmed(); }

// A working request is approved and verified at once; an approved one, neither verified nor
// sent, is verified. Each statement re-checks the state it changes, so a request that changed
// since the list was read is left alone.
const QString kVerifyWorking = QStringLiteral(
    "UPDATE PB_WNIOSKI SET DATAZATW = :DZIEN, ZATWOPER = :OPER, DATAWERYF = :CHWILA, WERYFOPER = :OPER,"
    " LASTMODIFY = :CHWILA, LASTOPERMOD = :OPER WHERE ID_WNIOSKU = :ID AND STATUS = 1 AND DATAZATW IS NULL");
// Matches nothing the first statement has just changed, because that one fills DATAWERYF. The two
// can therefore run one after the other on the same id, and the request is counted once.
const QString kVerifyApproved = QStringLiteral(
    "UPDATE PB_WNIOSKI SET DATAWERYF = :CHWILA, WERYFOPER = :OPER, LASTMODIFY = :CHWILA, LASTOPERMOD = :OPER"
    " WHERE ID_WNIOSKU = :ID AND STATUS = 1 AND DATAZATW IS NOT NULL AND DATAWERYF IS NULL AND DATAWYS IS NULL");

}  // namespace

// Replaces the whole context. The functions are looked up at each use, so a module that already
// exists sees the new ones, but it keeps the main module it was built with.
void SetBilansWContext(TBilansWContext context) { g_context = std::move(context); }
const TBilansWContext& BilansWContext() { return g_context; }

TdtmBilansW* dtmBilansW() { return g_module.get(); }

bool AcquireDtmBilansW()
{
    // Create runs inside the factory, so the module is handed over only once its first list is
    // open. If Create throws, the unique_ptr frees the module on the way out.
    return g_module.Acquire([] {
        core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
        if (!main) throw std::runtime_error("no main data module");
        auto module = std::make_unique<TdtmBilansW>(*main);
        module->Create();
        return module;
    });
}

bool ReleaseDtmBilansW()
{
    // Destroy closes the data sets and ends the transaction while the module still exists.
    return g_module.Release([](TdtmBilansW& module) { module.Destroy(); });
}

// Pairs a position with its plan line, so both statements must return each of the key columns.
// Trimming makes the match independent of padding.
QString BilansKey(const DataSet& ds)
{
    QString key;
    for (const QString& column : BilansKeyColumns()) {
        const data::Field& f = ds.FieldByName(column);
        // A null becomes \x01 and an empty text stays empty, so the two give different keys. The
        // separator after each value keeps "80","1" apart from "8","01", which would otherwise
        // both read "801".
        key += f.IsNull() ? QStringLiteral("\x01") : f.AsString().trimmed();
        key += QLatin1Char('\x1f');
    }
    return key;
}

// ---- the module ---------------------------------------------------------------------------

TdtmBilansW::TdtmBilansW(core::TdtmMain& main) : main_(main), db_(main.DB) { setupDataSets(); }

TdtmBilansW::~TdtmBilansW() = default;

// Runs from the constructor, so the calculated fields and their handlers are in place before
// anything is opened. The handlers capture this; the data sets are members, so they live no longer
// than the module they point to.
void TdtmBilansW::setupDataSets()
{
    qryTypyJB.Name = QStringLiteral("qryTypyJB");
    qryTypyJB.SetSql(QStringLiteral("select TYP_JB, NAZWA from PB_S_JB_TYPY\norder by NAZWA"));
    qryTypyJB.AddField(FieldDef::calculated(QStringLiteral("WYBRANY"), FieldType::Boolean));
    // The tick is worked out from the id list and not stored, so a change to TypyJB shows only
    // after RecalcFields or a reopening. The same holds for Jednostki and Wnioski below.
    qryTypyJB.OnCalcFields = [this](DataSet& ds) { ds.FieldByName("WYBRANY").SetValue(IsOnIdList(TypyJB, keyOf(ds, "TYP_JB"))); };

    // The parameters of the unit condition are filled in LoadPermitted, just before the query is
    // opened.
    qryJBAll.Name = QStringLiteral("qryJBAll");
    // The units of the year's requests.
    qryJBAll.SetSql(QStringLiteral("select ID_JB  from PB_S_JB where ") + dictionaries::UnitMeetsSql());

    // Gets no statement here: OpenJednostki composes it anew from the permitted units and the
    // chosen types. OpenWnioski does the same for qryWnioski, and BuildBilans for the plan and the
    // positions.
    qryJB.Name = QStringLiteral("qryJB");
    qryJB.AddField(FieldDef::calculated(QStringLiteral("WYBRANY"), FieldType::Boolean));
    qryJB.OnCalcFields = [this](DataSet& ds) { ds.FieldByName("WYBRANY").SetValue(IsOnIdList(Jednostki, keyOf(ds, "ID_JB"))); };

    qryWnioski.Name = QStringLiteral("qryWnioski");
    qryWnioski.AddField(FieldDef::calculated(QStringLiteral("WYBRANY"), FieldType::Boolean));
    qryWnioski.AddField(FieldDef::calculated(QStringLiteral("C_STATUS"), FieldType::String, 13));
    qryWnioski.OnCalcFields = [this](DataSet& ds) {
        ds.FieldByName("WYBRANY").SetValue(IsOnIdList(Wnioski, keyOf(ds, "IDSPRAW")));
        ds.FieldByName("C_STATUS").SetValue(RequestStateText(ds.FieldByName("STATUS").Value(), ds.FieldByName("DATAZATW").Value(),
                                                             ds.FieldByName("DATAWERYF").Value(), ds.FieldByName("DATAWYS").Value()));
    };

    qryPlan.Name = QStringLiteral("qryPlan");
    qryPozycje.Name = QStringLiteral("qryPozycje");
    for (const char* name : {"C_PLAN", "C_ZWIEKSZENIE", "C_ZMNIEJSZENIE", "C_PLAN_PO"}) {
        FieldDef d = FieldDef::calculated(QLatin1String(name), FieldType::Decimal);
        d.displayFormat = kAmountFormat;
        qryPozycje.AddField(d);
    }
    qryPozycje.OnCalcFields = [this](DataSet& ds) { calcPozycje(ds); };
}

// Works out the four amounts of one position as it is read. It relies on plan_ already holding the
// lines of the same balance, which is why BuildBilans fills the hash before it opens qryPozycje.
void TdtmBilansW::calcPozycje(DataSet& ds)
{
    const data::Field& w = ds.FieldByName("WARTOSC");
    // Rounded to four places, so 12.34567 becomes 12.3457; a null counts as zero. The plan side is
    // converted in the same way, so the two amounts meet at the same scale.
    const tarvo::Decimal wartosc = w.IsNull() ? tarvo::Decimal::fromInt(0, 4) : tarvo::Decimal::fromDoubleHalfEven(w.AsFloat(), 4);
    const auto it = plan_.constFind(BilansKey(ds));
    // A position without a plan line passes nullopt and not zero, which leaves BilansFigures able
    // to tell "no plan" from "a plan of 0".
    const TBilansFigures f =
        BilansFigures(it == plan_.cend() ? std::nullopt : std::optional<tarvo::Decimal>(*it), wartosc);
    ds.FieldByName("C_PLAN").SetAsDecimal(f.plan);
    ds.FieldByName("C_ZWIEKSZENIE").SetAsDecimal(f.zwiekszenie);
    ds.FieldByName("C_ZMNIEJSZENIE").SetAsDecimal(f.zmniejszenie);
    ds.FieldByName("C_PLAN_PO").SetAsDecimal(f.planPo);
}

// Taken from the current row of the main module's resolution list, so the answer changes as that
// row moves. With the list closed or empty it is 0, and the request list is then left with
// requests that have no resolution or the id 0.
int TdtmBilansW::IdUchwaly() const
{
    const data::QueryDataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("ID_UCHWALY").AsInteger() : 0;
}

// Gives a null date when there is no current resolution; BuildBilans passes it on to ComposeBilans
// as it is.
QDate TdtmBilansW::DataU() const
{
    const data::QueryDataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("DATA_U").AsDate() : QDate();
}

// Prefers the year of the current resolution and falls back to the program's year. The balance is
// composed with this year, whereas the request list is filtered by CurrentYear, so the two can
// differ.
QString TdtmBilansW::RokB() const
{
    const data::QueryDataSet& u = main_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("ROKB").AsString().trimmed() : CurrentYear();
}

QString TdtmBilansW::CurrentYear() const { return main_.CurrentYear(); }

// Prepares the request dates up to today and opens just the unit types. The other lists wait for
// Start, which moves the end date to 31 December.
void TdtmBilansW::Create()
{
    // The year has to be numeric: toInt gives 0 for other text, and QDate has no year 0, so the
    // start date would be invalid.
    const int year = CurrentYear().toInt();
    const QDate today = g_context.today ? g_context.today() : QDate::currentDate();
    Filter.od = QDate(year, 1, 1);
    Filter.doDnia = today;
    qryWnioski.SetParam(QStringLiteral("DATA_OD"), Filter.od);
    qryWnioski.SetParam(QStringLiteral("DATA_DO"), Filter.doDnia);
    qryWnioski.SetParam(QStringLiteral("IDUCHWALY"), IdUchwaly());
    qryTypyJB.Open();
}

void TdtmBilansW::Destroy()
{
    // Closed from the positions back to the unit types, so what depends on a list goes before the
    // list itself.
    for (data::QueryDataSet* ds : {&qryPozycje, &qryPlan, &qryWnioski, &qryJB, &qryJBAll, &qryTypyJB}) ds->Close();
    // Reading may have left a transaction open. The connection belongs to the main module, so this
    // ends whatever transaction is running on it.
    if (db_.inTransaction()) db_.commit();
}

core::TRightLevel TdtmBilansW::rightLevel(const QString& code) const
{
    return g_context.rightLevel ? g_context.rightLevel(code) : core::rlYes;
}

// The order matters. The choices are emptied first because the statements are composed from them,
// and the permitted units are read before OpenJednostki uses them. The unit types are already open
// from Create, so RecalcFields is enough to remove their ticks. The status, kind and number
// filters are kept.
void TdtmBilansW::Start(const std::function<void(int)>& start, const std::function<void()>& step)
{
    const int year = CurrentYear().toInt();
    Filter.od = QDate(year, 1, 1);
    Filter.doDnia = QDate(year, 12, 31);
    TypyJB.clear();
    Jednostki.clear();
    Wnioski.clear();
    LoadPermitted(start, step);
    qryTypyJB.RecalcFields();
    OpenJednostki();
}

QString TdtmBilansW::EmptyUnitsMessage()
{
    return dictionaries::EmptyUnitListMessage(db_, dictionaries::TUnitPeriod::Year(CurrentYear().toInt()));
}

// Keeps each unit whose level is not rlNone: of units 3, 7 and 9 with 7 at rlNone, Permitted
// becomes "3,9". Units the user may only read stay on the list, and Weryfikuj leaves them out
// later. Progress counts the refused units too, so the steps add up to the number given to start.
void TdtmBilansW::LoadPermitted(const std::function<void(int)>& start, const std::function<void()>& step)
{
    const core::TUnitRights rights = g_context.unitRights ? g_context.unitRights() : core::TUnitRights(core::rlReadWrite);
    dictionaries::SetUnitMeetsParams(qryJBAll, dictionaries::TUnitPeriod::Year(CurrentYear().toInt()));
    qryJBAll.Open();
    if (start) start(qryJBAll.RecordCount());
    QStringList ids;
    const int field = qryJBAll.FieldByName("ID_JB").Index();
    for (int i = 0; i < qryJBAll.RecordCount(); ++i) {
        const int id = qryJBAll.ValueAt(i, field).toInt();
        if (rights.Level(id) != core::rlNone) ids << QString::number(id);
        if (step) step();
    }
    // Stored without outer commas, unlike the chosen lists; readers add a comma at each end before
    // they split it.
    Permitted = ids.join(QLatin1Char(','));
    // The same snapshot that produced Permitted is kept for the read-write check in Weryfikuj, so
    // both follow one reading of the rights.
    unitLevels_ = rights;
    qryJBAll.Close();
    // Remembered so that the visibility of the button need not ask for the right each time. Until
    // this runs the level is -1 and WeryfikujAllowed asks directly.
    weryfikujLevel_ = int(rightLevel(kWeryfikujRight));
}

// Lists the permitted units, narrowed to the chosen types if there are any. The unit choice is
// dropped, since a chosen unit may no longer be listed, and the requests are reopened to follow.
void TdtmBilansW::OpenJednostki()
{
    TSqlLines sql{QStringLiteral("select ID_JB, KOD_JB, SKROT, NAZWA from PB_S_JB ")};
    const TBoundList units = BindIds(QStringLiteral("ID_JB"), IdListInts(QLatin1Char(',') + Permitted + QLatin1Char(',')),
                                     QStringLiteral("JB"));
    sql.Add(QStringLiteral("where ") + units.condition + QLatin1Char(' '));
    QVariantMap params = units.params;
    if (!TypyJB.isEmpty()) {
        QVariantList types;
        for (const QString& t : IdListValues(TypyJB)) types << t;
        // The prefix differs from the JB of the units because the two parameter maps are merged,
        // and insert would overwrite a value under an equal name.
        const TBoundList typed = BindList(QStringLiteral("TYP_JB"), types, QStringLiteral("TYP"));
        sql.Add(QStringLiteral("and ") + typed.condition + QLatin1Char(' '));
        params.insert(typed.params);
    }
    sql.Add(QStringLiteral("order by KOD_JB "));
    qryJB.SetSql(sql.Text());
    for (auto it = params.cbegin(); it != params.cend(); ++it) qryJB.SetParam(it.key(), it.value());
    // Emptied before the query opens, so the rows are calculated without ticks from the start.
    Jednostki.clear();
    qryJB.Open();
    OpenWnioski();
}

// Gives a row for each version of a request, so one ID_WNIOSKU can appear under several IDSPRAW.
// In the join wj.ID_UCHWALY is matched with the request's id, while w.ID_UCHWALY in the condition
// is compared with the current resolution. Reopening drops the chosen versions, so a changed
// filter means choosing again.
void TdtmBilansW::OpenWnioski()
{
    TSqlLines sql{QStringLiteral("select wj.IDSPRAW, jb.KOD_JB, w.* from PB_WNIOSKI w join PB_WNIOSEK_J wj on w.ID_WNIOSKU=wj.ID_UCHWALY"
                                 " join PB_S_JB jb on w.ID_JB=jb.ID_JB"),
                  QStringLiteral("where (w.DATA_W  between :DATA_OD and :DATA_DO) and (w.ID_UCHWALY is NULL or w.ID_UCHWALY=:IDUCHWALY) "),
                  // Requests of the budget year only: one dated this year may be of the next year's budget.
                  QStringLiteral("and w.ROKB = :ROKB ")};
    QVariantMap params;
    if (!TypyJB.isEmpty()) {
        QVariantList types;
        for (const QString& t : IdListValues(TypyJB)) types << t;
        const TBoundList typed = BindList(QStringLiteral("jb.TYP_JB"), types, QStringLiteral("TYP"));
        sql.Add(QStringLiteral("and ") + typed.condition + QLatin1Char(' '));
        params.insert(typed.params);
    }
    // Never wider than the units the user has a right to, with or without a choice of units.
    const std::vector<int> permitted = IdListInts(QLatin1Char(',') + Permitted + QLatin1Char(','));
    // With no unit chosen the permitted ones apply; otherwise only those both chosen and
    // permitted. With 3 and 9 permitted and 7 and 9 chosen, 9 is left.
    std::vector<int> units;
    if (Jednostki.isEmpty()) {
        units = permitted;
    } else {
        for (int id : IdListInts(Jednostki))
            if (std::find(permitted.begin(), permitted.end(), id) != permitted.end()) units.push_back(id);
    }
    const TBoundList bound = BindIds(QStringLiteral("jb.ID_JB"), units, QStringLiteral("JB"));
    sql.Add(QStringLiteral("and ") + bound.condition + QLatin1Char(' '));
    params.insert(bound.params);
    sql.Add(StatusCondition(Filter.stany));
    // Each unticked kind takes away its own PODTYP, and other values pass both tests. A null
    // PODTYP fails either comparison, so such a request disappears as soon as one kind is
    // unticked.
    if (!Filter.uchwala) sql.Add(QStringLiteral("and w.PODTYP<>2 "));
    if (!Filter.zarzadzenie) sql.Add(QStringLiteral("and w.PODTYP<>3 "));
    if (!Filter.nrW.isEmpty()) {
        // Matches from the start of the number: "12" finds "12/A" and "125" but not "A12". A % or
        // _ in the text acts as a wildcard.
        sql.Add(QStringLiteral("and w.NR_W LIKE :NRW || '%' "));
        params.insert(QStringLiteral("NRW"), Filter.nrW);
    }
    sql.Add(QStringLiteral("order by w.NR_W "));

    qryWnioski.SetSql(sql.Text());
    Wnioski.clear();
    // From now on WeryfikujVisible also looks at the status filter.
    wnioskiOpened_ = true;
    for (auto it = params.cbegin(); it != params.cend(); ++it) qryWnioski.SetParam(it.key(), it.value());
    // These four stand in the fixed part of the statement, so they are set on each opening,
    // whatever the optional conditions add.
    qryWnioski.SetParam(QStringLiteral("DATA_OD"), Filter.od);
    qryWnioski.SetParam(QStringLiteral("DATA_DO"), Filter.doDnia);
    qryWnioski.SetParam(QStringLiteral("IDUCHWALY"), IdUchwaly());
    qryWnioski.SetParam(QStringLiteral("ROKB"), CurrentYear());
    qryWnioski.Open();
}

// Composes the statements from the current choices and reopens the data only if they differ from
// the last ones. True also covers the balance being emptied, so the caller knows that the
// positions have changed.
bool TdtmBilansW::BuildBilans()
{
    if (Wnioski.isEmpty()) {
        qryPozycje.SetSql(QString());
        // Forgets the last statements, so choosing the same versions again rebuilds the balance
        // instead of being taken for unchanged.
        haveBuilt_ = false;
        return true;
    }
    TBilansInput in;
    in.poziomy = Poziomy;
    in.przeplyw = PrzeplywIndex;
    in.dataU = DataU();
    in.rokb = RokB();
    in.idUchwaly = IdUchwaly();
    in.wersje = IdListInts(Wnioski);
    TBilansSql sql = ComposeBilans(in);
    // An equal result is not read again, so changes made in the database in the meantime do not
    // show through this call.
    if (haveBuilt_ && qryPozycje.Active() && sql == built_) return false;

    qryPlan.SetSql(sql.plan.Text());
    for (auto it = sql.planParams.cbegin(); it != sql.planParams.cend(); ++it) qryPlan.SetParam(it.key(), it.value());
    qryPlan.Open();
    // Filled completely before qryPozycje opens below, because calcPozycje looks up each position
    // here.
    plan_.clear();
    plan_.reserve(qryPlan.RecordCount());
    // Keeps bound widgets from following the cursor through the loop.
    qryPlan.DisableControls();
    for (qryPlan.First(); !qryPlan.Eof(); qryPlan.Next()) {
        const data::Field& w = qryPlan.FieldByName("WARTOSC");
        // A repeated key would replace the earlier amount and not add to it, so the plan statement
        // has to give one line per key.
        plan_.insert(BilansKey(qryPlan), w.IsNull() ? tarvo::Decimal::fromInt(0, 4) : tarvo::Decimal::fromDoubleHalfEven(w.AsFloat(), 4));
    }
    qryPlan.First();
    qryPlan.EnableControls();

    qryPozycje.SetSql(sql.pozycje.Text());
    for (auto it = sql.pozycjeParams.cbegin(); it != sql.pozycjeParams.cend(); ++it) qryPozycje.SetParam(it.key(), it.value());
    qryPozycje.Open();
    // Needs the open positions and the filled plan_, since without paragraph groups it reads both
    // directly.
    buildTotals(in);
    Active = ActiveColumns(Poziomy);
    built_ = std::move(sql);
    haveBuilt_ = true;
    return true;
}

namespace {

// The prefix keeps the levels apart in one hash: section 801 is "D|801" and its chapter 80101 is
// "R|801|80101". Trimming lets values from the data and arguments from the report meet on the same
// key.
QString sectionKey(const QString& dzial) { return QStringLiteral("D|") + dzial.trimmed(); }
QString chapterKey(const QString& dzial, const QString& rozdzial)
{
    return QStringLiteral("R|") + dzial.trimmed() + QLatin1Char('|') + rozdzial.trimmed();
}

}  // namespace

// Adds each line to three sums: the whole balance, its section and its chapter. The totals are
// ready before printing, so the report only looks them up.
void TdtmBilansW::buildTotals(const TBilansInput& in)
{
    totals_.clear();
    // The lines without the paragraph groups: those of the list itself when it has none, else the
    // same balance composed without them (groups overlap: a position stands under each of its
    // groups' lines).
    const auto add = [this](const QString& key, const TBilansFigures& f) {
        // A key met for the first time starts from a default TBilansFigures, to which the line is
        // then added.
        TBilansFigures& t = totals_[key];
        t.plan += f.plan;
        t.zwiekszenie += f.zwiekszenie;
        t.zmniejszenie += f.zmniejszenie;
        t.planPo += f.planPo;
    };
    // Works out the figures line by line, as calcPozycje does for the grid, and adds the results;
    // it does not derive them from a summed WARTOSC. The cursor is back on the first line at the
    // end.
    const auto walk = [&](data::DataSet& lines, const QHash<QString, tarvo::Decimal>& plan) {
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const data::Field& w = lines.FieldByName("WARTOSC");
            const auto p = plan.constFind(BilansKey(lines));
            const TBilansFigures f = BilansFigures(p == plan.cend() ? std::nullopt : std::optional<tarvo::Decimal>(*p),
                                                   w.IsNull() ? tarvo::Decimal::fromInt(0, 4) : tarvo::Decimal::fromDoubleHalfEven(w.AsFloat(), 4));
            const QString dzial = lines.FieldByName("DZIAL").AsString(), rozdzial = lines.FieldByName("ROZDZIAL").AsString();
            add(QString(), f);
            add(sectionKey(dzial), f);
            add(chapterKey(dzial, rozdzial), f);
        }
        lines.First();
    };
    // Without groups each position stands on one line, so the open list can be added up as it is,
    // with no further reading.
    if (!in.poziomy[pzGrupaPar]) {
        qryPozycje.DisableControls();
        walk(qryPozycje, plan_);
        qryPozycje.EnableControls();
        return;
    }
    // Only the group level is switched off; the versions, resolution and other levels stay the
    // same. A position of 100 listed under two groups would add up to 200 from the grid's lines,
    // but counts as 100 here.
    TBilansInput whole = in;
    whole.poziomy[pzGrupaPar] = false;
    const TBilansSql sql = ComposeBilans(whole);
    data::QueryDataSet plan(db_, sql.plan.Text()), lines(db_, sql.pozycje.Text());
    for (auto [q, params] : {std::pair{&plan, &sql.planParams}, std::pair{&lines, &sql.pozycjeParams}}) {
        q->SetReadOnly(true);
        for (auto it = params->cbegin(); it != params->cend(); ++it) q->SetParam(it.key(), it.value());
        q->Open();
    }
    // Kept apart from plan_, whose keys belong to the lines with groups and are still needed by
    // the calculated fields of the grid.
    QHash<QString, tarvo::Decimal> planLines;
    for (plan.First(); !plan.Eof(); plan.Next()) {
        const data::Field& w = plan.FieldByName("WARTOSC");
        planLines.insert(BilansKey(plan), w.IsNull() ? tarvo::Decimal::fromInt(0, 4) : tarvo::Decimal::fromDoubleHalfEven(w.AsFloat(), 4));
    }
    walk(lines, planLines);
}

// Level 0 takes the section, 1 the chapter, and any other number the whole balance. Total(1,
// "c_plan_po", "801", "80101") reads "R|801|80101" and returns planPo. An unknown key gives zero
// at four places, and an unknown column name gives the plan.
tarvo::Decimal TdtmBilansW::Total(int level, const QString& column, const QString& dzial, const QString& rozdzial) const
{
    const QString key = level == 0 ? sectionKey(dzial) : level == 1 ? chapterKey(dzial, rozdzial) : QString();
    const auto it = totals_.constFind(key);
    if (it == totals_.cend()) return tarvo::Decimal::fromInt(0, 4);
    const QString c = column.trimmed().toUpper();
    if (c == QLatin1String("C_ZWIEKSZENIE")) return it->zwiekszenie;
    if (c == QLatin1String("C_ZMNIEJSZENIE")) return it->zmniejszenie;
    if (c == QLatin1String("C_PLAN_PO")) return it->planPo;
    return it->plan;
}

// ---- choosing -----------------------------------------------------------------------------

void TdtmBilansW::ClickTyp()
{
    // The click acts on the current row, so without one there is no key to toggle.
    if (!qryTypyJB.Active() || qryTypyJB.IsEmpty()) return;
    ToggleOnIdList(TypyJB, keyOf(qryTypyJB, "TYP_JB"));
    qryTypyJB.RecalcFields();
    OpenJednostki();
}

void TdtmBilansW::ClickJednostka()
{
    if (!qryJB.Active() || qryJB.IsEmpty()) return;
    ToggleOnIdList(Jednostki, keyOf(qryJB, "ID_JB"));
    qryJB.RecalcFields();
    // The unit list itself stays open; just the requests follow the new choice.
    OpenWnioski();
}

void TdtmBilansW::ClickWniosek()
{
    if (!qryWnioski.Active() || qryWnioski.IsEmpty()) return;
    // Nothing is reopened here: the balance picks up the new choice at the next BuildBilans.
    ToggleOnIdList(Wnioski, keyOf(qryWnioski, "IDSPRAW"));
    qryWnioski.RecalcFields();
}

// A list with anything in it is cleared, and only an empty one is filled. With two of five rows
// ticked, the first click clears them and the second ticks all five.
void TdtmBilansW::toggleTitle(data::QueryDataSet& ds, QString& list, const char* field)
{
    if (!list.isEmpty()) {
        list.clear();
    } else if (ds.Active()) {
        const int f = ds.FieldByName(field).Index();
        // Reads the keys by row index and leaves the current row out of it.
        for (int i = 0; i < ds.RecordCount(); ++i) AddToIdList(list, ds.ValueAt(i, f).toString().trimmed());
    }
    if (ds.Active()) ds.RecalcFields();
}

void TdtmBilansW::ClickTypyTitle()
{
    toggleTitle(qryTypyJB, TypyJB, "TYP_JB");
    OpenJednostki();
}

void TdtmBilansW::ClickJednostkiTitle()
{
    toggleTitle(qryJB, Jednostki, "ID_JB");
    OpenWnioski();
}

void TdtmBilansW::ClickWnioskiTitle() { toggleTitle(qryWnioski, Wnioski, "IDSPRAW"); }

// ---- verification -------------------------------------------------------------------------

bool TdtmBilansW::WeryfikujAllowed() const
{
    return (weryfikujLevel_ < 0 ? int(rightLevel(kWeryfikujRight)) : weryfikujLevel_) == core::rlYes;
}

bool TdtmBilansW::WeryfikujVisible() const
{
    if (!WeryfikujAllowed()) return false;
    // Until the requests are first opened the filter is not considered. Afterwards one of the two
    // states that the updates can change must be ticked.
    return !wnioskiOpened_ || Filter.stany[swRoboczy] || Filter.stany[swZatwierdzony];
}

TWeryfikacjaResult TdtmBilansW::Weryfikuj()
{
    // Each early exit returns with done false. If every chosen request is left out below, the
    // commit still follows, and the result is done with 0 verified.
    TWeryfikacjaResult result;
    if (Wnioski.isEmpty()) return result;
    if (!ui::dialogs().confirm(QStringLiteral("Zaznaczone wnioski robocze i zatwierdzone zostaną zweryfikowane.\n") +
                               QString::fromUtf8("Czy chcesz kontynuować ?")))
        return result;
    // The right may have been taken away since the window opened.
    if (rightLevel(kWeryfikujRight) != core::rlYes) return result;

    // The requests of the chosen versions, in list order, each once.
    std::vector<int> requests;
    const int spraw = qryWnioski.FieldByName("IDSPRAW").Index();
    const int wniosek = qryWnioski.FieldByName("ID_WNIOSKU").Index();
    const int unit = qryWnioski.FieldByName("ID_JB").Index();
    // Turns version ids into request ids. The search stops at the first row of a version, and a
    // request already collected is skipped: versions 11 and 12 of request 5 give one entry, 5.
    for (int version : IdListInts(Wnioski)) {
        for (int i = 0; i < qryWnioski.RecordCount(); ++i) {
            if (qryWnioski.ValueAt(i, spraw).toInt() != version) continue;
            // A request of a unit the user only reads is listed, never verified here.
            if (unitLevels_.Level(qryWnioski.ValueAt(i, unit).toInt()) != core::rlReadWrite) break;
            const int id = qryWnioski.ValueAt(i, wniosek).toInt();
            if (std::find(requests.begin(), requests.end(), id) == requests.end()) requests.push_back(id);
            break;
        }
    }

    const QDate today = g_context.today ? g_context.today() : QDate::currentDate();
    // CHWILA is the start of the day and not the time of the click, so the verification and
    // modification stamps carry no hour. One stamp serves the whole run.
    const QVariantMap stamp{{QStringLiteral("DZIEN"), today},
                            {QStringLiteral("CHWILA"), today.startOfDay()},
                            {QStringLiteral("OPER"), main_.UserId}};
    // What the lists read so far belongs to no change: the verification starts afresh.
    if (db_.inTransaction()) db_.commit();
    try {
        db::Statement working(db_, kVerifyWorking);
        db::Statement approved(db_, kVerifyApproved);
        for (int id : requests) {
            // Both updates are tried for each request and the state found in the database decides
            // which one applies. One working and one approved request give 2; a request verified
            // by someone else in the meantime adds 0.
            for (db::Statement* st : {&working, &approved}) {
                st->bindAll(stamp);
                st->bind(QStringLiteral("ID"), id);
                st->execute();
                result.verified += st->rowsAffected();
            }
        }
        db_.commit();
        // Set only after the commit, so a failure there is reported as not done.
        result.done = true;
    } catch (const db::DbError& e) {
        db_.rollback();
        // The rows counted so far were undone by the rollback, so the count must not reach the
        // caller.
        result.verified = 0;
        if (e.is(db::ErrorKind::LockConflict)) ui::dialogs().warning(core::kLockMessage);
        else ui::dialogs().error(e.text());
        return result;
    }
    // Read again after the commit, so that the state column and the status filter reflect the new
    // dates.
    data::RefreshDataSet(qryWnioski);
    qryWnioski.First();
    return result;
}

// ---- clipboard and service panel ----------------------------------------------------------

QString TdtmBilansW::ClipboardText(const std::function<void()>& step)
{
    if (!qryPozycje.Active() || qryPozycje.IsEmpty()) return QString();
    // As many keys as Active has flags, and both go to ClipboardLine for each row, so a column
    // added to one needs its place in the other.
    static const char* const keys[8] = {"DZIAL", "ROZDZIAL", "KOD_GRPAR", "PAR", "PAR4", "KOD_Z", "KOD_JB", "KOD_ZRFIN"};
    QString text = ClipboardHeader(Active);
    qryPozycje.DisableControls();
    for (qryPozycje.First(); !qryPozycje.Eof(); qryPozycje.Next()) {
        QStringList values;
        for (const char* k : keys) values << qryPozycje.FieldByName(k).AsString().trimmed();
        const TBilansFigures f{qryPozycje.FieldByName("C_PLAN").AsDecimal(), qryPozycje.FieldByName("C_ZWIEKSZENIE").AsDecimal(),
                               qryPozycje.FieldByName("C_ZMNIEJSZENIE").AsDecimal(), qryPozycje.FieldByName("C_PLAN_PO").AsDecimal()};
        text += ClipboardLine(Active, values, f);
        if (step) step();
    }
    // The cursor ends on the first position, not on the row that was current before the copy.
    qryPozycje.First();
    qryPozycje.EnableControls();
    return text;
}

// Any other name, including a misspelt one, falls through to the positions.
data::QueryDataSet& TdtmBilansW::serviceDataSet(const QString& dataset)
{
    if (dataset == QLatin1String("qryPlan")) return qryPlan;
    if (dataset == QLatin1String("qryWnioski")) return qryWnioski;
    return qryPozycje;
}

QString TdtmBilansW::ServiceText(const QString& dataset) { return ServiceSqlText(serviceDataSet(dataset).Sql()); }

bool TdtmBilansW::ServiceActive(const QString& dataset) { return serviceDataSet(dataset).Active(); }

// ---- print --------------------------------------------------------------------------------

void TdtmBilansW::PrepareReport(report::Report& report, const QString& frmPath, const TBilansWPrintOptions& options,
                                const QString& przeplyw, const QDate& printDate)
{
    // An empty folder, a template that is not found and one that fails to load all lead to the
    // built-in layout, so the print does not depend on the file.
    const QString file = frmPath.isEmpty() ? QString() : report::findFileNoCase(frmPath, QStringLiteral("BilansW/BilansW.fr3"));
    if (file.isEmpty() || !report.LoadFromFile(file))
        report.LoadFromText(BuiltInBilansWLayout(), QStringLiteral("BilansW/BilansW.fr3"));
    // The group lines are laid out at 8 points.
    bool ok = false;
    // The change is relative to the laid-out size: "10" enlarges the fonts by 2, "8" leaves them
    // as they are, and text that is not a number skips the step.
    const int size = options.rozmiarCz.toInt(&ok);
    if (ok) report.ChangeFontSize(size - 8);
    report.SetDataSet(QStringLiteral("frxDBBilansW"), &qryPozycje);
    // The columns, options and year are copied into the callback, so later changes in the window
    // do not alter a report already prepared.
    const std::array<bool, 8> active = Active;
    const QString rokb = CurrentYear();
    report.OnGetValue = [active, przeplyw, options, rokb, printDate](const QString& name, QVariant& value) {
        if (name.compare(QLatin1String("dataWydruku"), Qt::CaseInsensitive) == 0) {
            value = printDate;
            return true;
        }
        return BilansWVariable(name, active, przeplyw, options, rokb, value);
    };
    // Calls back into this module, which therefore has to outlive the report's run. Missing
    // arguments become 0 or an empty text, so SumaBilansu(2, "C_PLAN") is enough for the plan of
    // the whole balance.
    report.AddFunction(QStringLiteral("SumaBilansu"), [this](const QString&, const QVariantList& args) -> QVariant {
        return QVariant::fromValue(Total(args.value(0).toInt(), args.value(1).toString(), args.value(2).toString(), args.value(3).toString()));
    });
}

}  // namespace tarvo::organ_budget
