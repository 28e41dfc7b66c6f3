/*
 * Reads and changes the task requests of one budget year: the linked lists, the item under edit,
 * its financing changes and the steps up to inclusion in a resolution. A proposal is a PB_ZADANIA
 * row whose ID_UCHWALY is minus the request id; inclusion copies it under the plus id. The Begin
 * methods fill edit_ and grid, SaveEdit stores them, CancelEdit drops them. Changes to an existing
 * request lock its row, write, commit and reopen the lists; failures roll back first. Everything
 * shares the connection main_.DB, so any commit or rollback also ends the editor's lock.
 */
#include "multiyear/requests/dtmWnioskiWPI.h"
#include "platform/data/NumberFormat.h"

#include "core/SharedModule.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/tasks/ZadaniaRules.h"
#include "organ_budget/SqlLines.h"
#include "platform/ui/WaitWindow.h"
#include "unit_budget/WaitScope.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/RowState.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QSet>
#include <map>
#include <stdexcept>

namespace tarvo::multiyear {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

// Supplies the main module, the date, the write right and the report path. It has to be set before
// AcquireInstance, which throws when no main module comes from it.
TWnioskiContext g_context;
core::TSharedModule<TdtmWnioskiWPI> g_module{QStringLiteral("dtmWnioskiWPI")};

// The DATAH_DO of a version that no later one has replaced. include moves it back to the day
// before the new version starts, and exclude restores it.
const QDate kOpenEnd(2080, 12, 31);
const Decimal kZero(0, 4);

QString s(const char* t) { return QString::fromUtf8(t); }

// Whether the request already has an item for the task.
bool requestHoldsTask(db::Connection& c, int idWniosku, int idZadania)
{
    return c.scalar(s("select count(*) from PB_WNIOSKI_WPI_ZAD where ID_WNIOSKU=:W and ID_ZADANIA=:Z"), {{s("W"), idWniosku}, {s("Z"), idZadania}})
               .toInt() > 0;
}

// A refusal whose text the user sees as it stands.
struct Refusal : std::runtime_error {
    // what() is a fixed word, so a handler that wants the reason must catch Refusal ahead of
    // std::exception and read text.
    explicit Refusal(QString t) : std::runtime_error("refused"), text(std::move(t)) {}
    QString text;
};

// Returns 0 alike for an unknown field, a closed or empty dataset and a null value. Callers rely
// on 0 meaning "none", for instance a request without a resolution.
int intOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && ds.Active() && !ds.IsEmpty() && !f->IsNull() ? f->AsInteger() : 0;
}

QDate dateOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && ds.Active() && !ds.IsEmpty() && !f->IsNull() ? f->AsDate() : QDate();
}

// Brings database values to four decimals whatever type they arrive in, so sums and equality tests
// work on one scale; exclude depends on that when it compares a plan row with a change. Null
// counts as 0.
Decimal decimalOf(const QVariant& v)
{
    if (v.isNull()) return kZero;
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().rescaled(4);
    return Decimal::fromDoubleHalfEven(v.toDouble(), 4);
}

// The rows of a statement as maps by column name; its cursor is closed after, so that a kept
// statement runs again in any later transaction.
std::vector<QVariantMap> rowsOf(db::Statement& st, const QVariantMap& params)
{
    st.bindAll(params);
    st.execute();
    std::vector<QVariantMap> rows;
    try {
        while (st.next()) {
            QVariantMap r;
            // The keys are the column names or aliases of the result. Two columns of the same name
            // would leave just the last one in the map, hence the aliases in the statements below.
            for (int i = 0; i < st.columnCount(); ++i) r.insert(st.column(i).name, st.value(i));
            rows.push_back(std::move(r));
        }
    } catch (...) {
        // The statement may be one that itemRead keeps, so its cursor has to be closed on a failed
        // fetch too before the error goes on.
        st.close();
        throw;
    }
    st.close();
    return rows;
}

std::vector<QVariantMap> rowsOf(db::Connection& conn, const QString& sql, const QVariantMap& params)
{
    db::Statement st(conn, sql);
    return rowsOf(st, params);
}

// The first column of a statement's first row (null without one); the cursor closed after.
QVariant scalarOf(db::Statement& st, const QVariantMap& params)
{
    st.bindAll(params);
    st.execute();
    QVariant v;
    try {
        // A missing row and a null value both come back as a null QVariant; callers turn either
        // into 0 with toInt or decimalOf.
        if (st.columnCount() > 0 && st.next()) v = st.value(0);
    } catch (...) {
        st.close();
        throw;
    }
    st.close();
    return v;
}

// The columns of a task version a proposal carries (those the table has).
QStringList proposalColumns(db::Connection& conn)
{
    // ID_ZADANIA, ID_ZHIST and ID_UCHWALY are left out because the inserts set them separately and
    // would otherwise name them twice. The same list builds the insert, the update and the copy
    // made on inclusion, so a column added here travels through all of them.
    static const QStringList wanted = {s("KOD_Z"), s("NAZWA"), s("ID_JB"), s("ID_INWESTOR"), s("ID_DYSP"), s("WARTOSC_K"), s("DATA_OD"),
                                       s("DATA_DO"), s("RODZAJ"), s("TYP_PG"), s("GRUPA_WZP"), s("ID_PROG"), s("TYP_WPF"), s("ID_UE"),
                                       s("OPIS"), s("CEL"), s("KONTO"), s("KOD_SUBZ"), s("KOD_R"), s("ZAD_PARENT"), s("ZAD_LEVEL"),
                                       s("PRZEPLYW"), s("TYP_RF"), s("STATUS_WPI"), s("DATAH_OD"), s("DATAH_DO")};
    const QStringList have = conn.columnNames(s("PB_ZADANIA"));
    QStringList out;
    for (const QString& c : wanted)
        if (have.contains(c)) out << c;
    return out;
}

void failWith(const QString& message, db::Connection& conn)
{
    // The rollback comes before the dialog: the message waits for the user, and the row locks
    // would otherwise block other desks all that time.
    conn.rollback();
    ui::dialogs().error(message);
}

// A database error of a store: the lock message when another desk holds the row, `failure` otherwise.
void failWith(const db::DbError& e, const QString& failure, db::Connection& conn)
{
    failWith(e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : failure, conn);
}

using TChange = TdtmWnioskiWPI::TStoredChange;

// A plan row of a task under the resolution, as found.
struct TPlanRow {
    bool found = false;
    Decimal kwota{0, 4};
    QString rokb;  // the row's budget year (a part of its key)
};

// The plan rows (IDD 0, 'P' or 'Z') of the resolution, reached through statements prepared once
// for a whole inclusion or exclusion. The rows of one task are read (and locked) together when the
// first change of the task asks for one; each row is then written by its whole key. The indexes on
// IDD and RODZAJ hold few distinct values: their columns are written as expressions so that the
// key drives every statement whatever the index statistics say.
class TPlanRows {
public:
    TPlanRows(db::Connection& c, int idUchwaly, const QString& rokb, int op, const QDateTime& now)
        : read_(c, s("select ROKB, ROK, ID_ZF, cast(KWOTA as numeric(18,4)) from PB_ZADANIA_K where ID_ZADANIA=:Z and ID_UCHWALY=:U"
                     " and IDD+0=0 and (RODZAJ||''='P' or RODZAJ||''='Z') with lock")),
          addTo_(c, s("update PB_ZADANIA_K set KWOTA=:K, ROKB=:ROKB, LASTOPERMOD=:OP, LASTMODIFY=:NOW where ID_ZADANIA=:Z and ROKB=:RB"
                      " and ROK=:ROK and ID_ZF=:ZF and ID_UCHWALY=:U and IDD+0=0 and (RODZAJ||''='P' or RODZAJ||''='Z')")),
          takeFrom_(c, s("update PB_ZADANIA_K set KWOTA=:K, LASTOPERMOD=:OP, LASTMODIFY=:NOW where ID_ZADANIA=:Z and ROKB=:RB and ROK=:ROK"
                         " and ID_ZF=:ZF and ID_UCHWALY=:U and IDD+0=0 and (RODZAJ||''='P' or RODZAJ||''='Z')")),
          insert_(c, s("insert into PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, IDD, ID_UCHWALY, RODZAJ, KWOTA, ROKB, LASTOPERMOD, LASTMODIFY)"
                       " values (:Z, :ROK, :ZF, 0, :U, 'P', :K, :ROKB, :OP, :NOW)")),
          delete_(c, s("delete from PB_ZADANIA_K where ID_ZADANIA=:Z and ROKB=:RB and ROK=:ROK and ID_ZF=:ZF and ID_UCHWALY=:U and IDD+0=0"
                       " and (RODZAJ||''='P' or RODZAJ||''='Z')")),
          rokb_(rokb)
    {
        // What is the same for the whole run (resolution, operator, time, budget year) is bound
        // once here; key and the amount are bound before each execution. A statement added to this
        // class needs its place in these lists.
        for (db::Statement* st : {&read_, &addTo_, &takeFrom_, &insert_, &delete_}) st->bind(s("U"), idUchwaly);
        for (db::Statement* st : {&addTo_, &insert_}) st->bind(s("ROKB"), rokb);
        for (db::Statement* st : {&addTo_, &takeFrom_, &insert_}) {
            st->bind(s("OP"), op);
            st->bind(s("NOW"), now);
        }
    }
    // Has to be called for a task before update, insert or remove touch it, because the rows in
    // memory belong to one task at a time. include and exclude go through the items ordered by
    // task, so a task is read once and its later changes are answered from memory.
    TPlanRow find(int z, const TChange& ch)
    {
        if (z != task_) load(z);
        const auto it = rows_.find({ch.rok, ch.idZf});
        return it == rows_.end() ? TPlanRow{} : it->second;
    }
    // ROKB is part of the row's key, so the old budget year selects the row while an addition
    // moves it to the current one. A row of 2023 raised in budget year 2024 is found by 2023 and
    // stored as 2024, and the copy in memory must say 2024 too, or a further write would look for
    // a key that is gone. Taking an amount back leaves ROKB as it is.
    void update(int z, const TChange& ch, const TPlanRow& row, const Decimal& kwota, bool adding)
    {
        db::Statement& st = adding ? addTo_ : takeFrom_;
        key(st, z, ch, row.rokb);
        st.bind(s("K"), QVariant::fromValue(kwota));
        st.execute();
        rows_[{ch.rok, ch.idZf}] = {true, kwota, adding ? rokb_ : row.rokb};
    }
    void insert(int z, const TChange& ch)
    {
        // The null budget year tells key to bind no RB, a parameter the insert does not have.
        key(insert_, z, ch, {});
        insert_.bind(s("K"), QVariant::fromValue(ch.kwota));
        insert_.execute();
        rows_[{ch.rok, ch.idZf}] = {true, ch.kwota, rokb_};
    }
    void remove(int z, const TChange& ch, const TPlanRow& row)
    {
        key(delete_, z, ch, row.rokb);
        delete_.execute();
        rows_.erase({ch.rok, ch.idZf});
    }

private:
    void load(int z)
    {
        rows_.clear();
        task_ = z;
        read_.bind(s("Z"), z);
        // The locks taken by this read last until the transaction ends, so the amount find returns
        // cannot be changed by another desk before the sum made from it is written.
        read_.execute();
        while (read_.next()) {
            const std::pair<QString, int> k{read_.value(1).toString(), read_.value(2).toInt()};
            // The first row of a key speaks, as a single look-up would find it.
            if (!rows_.count(k)) rows_[k] = {true, decimalOf(read_.value(3)), read_.value(0).toString()};
        }
        read_.close();
    }
    static void key(db::Statement& st, int z, const TChange& ch, const QString& rokb)
    {
        st.bind(s("Z"), z);
        st.bind(s("ROK"), ch.rok);
        st.bind(s("ZF"), ch.idZf);
        if (!rokb.isNull()) st.bind(s("RB"), rokb);
    }
    db::Statement read_, addTo_, takeFrom_, insert_, delete_;
    QString rokb_;
    int task_ = 0;
    std::map<std::pair<QString, int>, TPlanRow> rows_;  // (ROK, ID_ZF) of the loaded task
};

}  // namespace


void SetWnioskiContext(TWnioskiContext context) { g_context = std::move(context); }
TdtmWnioskiWPI* dtmWnioskiWPI() { return g_module.get(); }

TdtmWnioskiWPI::TdtmWnioskiWPI(core::TdtmMain& main, std::function<QDate()> today, std::function<bool()> canWrite)
    : qryJB(main.DB),
      qryWnioskiWPI(main.DB),
      qryWnioskiWPI_Zad(main.DB),
      qryZadaniaWPI(main.DB),
      qryZrFin(main.DB),
      qryTypyWPF(main.DB),
      tblProgramyWPI(main.DB),
      tblS_JedB(main.DB),
      tblS_ZrFin(main.DB),
      tblS_GrupyZ(main.DB),
      qryZadaniaUE(main.DB),
      qryUsers(main.DB),
      main_(main),
      today_(std::move(today)),
      canWrite_(std::move(canWrite))
{
    // The order matters: the statements and parameters set up afterwards depend on the year and
    // the resolution read here. Nothing is opened yet, that is left to Open.
    readContext();
    setupDataSets();
}

TdtmWnioskiWPI::~TdtmWnioskiWPI() = default;

int TdtmWnioskiWPI::UserId() const { return main_.UserId; }
QString TdtmWnioskiWPI::FrmPath() const { return g_context.frmPath ? g_context.frmPath() : QString(); }

// Takes a snapshot of the year and its resolution for the life of the module; without a resolution
// the ids stay 0 and the dates invalid. The status held here decides which buttons are offered,
// while Run reads it again under a lock before an inclusion or exclusion.
void TdtmWnioskiWPI::readContext()
{
    const DataSet& lata = main_.qryLata;
    const QString year = lata.Active() && !lata.IsEmpty() ? lata.FieldByName("ROKB").AsString().trimmed() : main_.CurrentYear();
    year_ = year.trimmed().toInt();
    if (year_ <= 0) throw std::runtime_error("no budget year");
    const DataSet& u = WpfYear() ? static_cast<const DataSet&>(main_.qryUchwalyWPF) : main_.qryUchwaly;
    idUchwaly_ = intOf(u, "ID_UCHWALY");
    uchwalaStatus_ = intOf(u, "STATUS");
    dataU_ = dateOf(u, "DATA_U");
    dataRozp_ = dateOf(u, "DATAROZP");
    kolejU_ = intOf(u, "KOLEJ_U");
}

QString TdtmWnioskiWPI::ResolutionHeader() const
{
    const DataSet& u = WpfYear() ? static_cast<const DataSet&>(main_.qryUchwalyWPF) : main_.qryUchwaly;
    if (!u.Active() || u.IsEmpty()) return {};
    const data::Field* st = u.FindField("s_STATUS");
    return QStringLiteral("%1 z dnia %2 (%3)")
        .arg(u.FieldByName("NR_U").AsString().trimmed(), dateOf(u, "DATA_U").toString(data::kDateFormat),
             st ? st->AsString().trimmed() : QString());
}

// Builds two chains hanging on the unit list: unit, requests, items of the request; and unit,
// current tasks, financing of the task. Moving to another unit therefore changes both. The
// datasets are read-only; the changes are written by separate statements and seen after a reopen.
void TdtmWnioskiWPI::setupDataSets()
{
    const auto define = [](data::QueryDataSet& q, const char* name, const QString& sql) {
        q.Name = QLatin1String(name);
        q.SetSql(sql);
        q.SetReadOnly(true);
    };
    // LoadFinancingGrid applies the same condition to decide whether a task shows its plan. The
    // two have to stay equal, or a task offered here would open with an empty plan there.
    const QString taskCondition = WpfYear() ? s("z.TYP_WPF is not null") : s("z.STATUS_WPI=1");

    // The units of the year's requests.
    define(qryJB, "qryJB",
           s("select j.ID_JB, j.KOD_JB, j.NAZWA, j.TYP_JB, t.NAZWA||' ('||t.TYP_JB||')' as TYP_JB_N from PB_S_JB j"
             " join PB_S_JB_TYPY t on j.TYP_JB=t.TYP_JB where ") + dictionaries::UnitMeetsSql(s("j")) + s(" order by j.KOD_JB"));
    dictionaries::SetUnitMeetsParams(qryJB, UnitPeriod());
    // Asks the database once per unit on every refilter. It counts requests of any status, so a
    // unit whose requests the status boxes hide stays in the list.
    qryJB.OnFilterRecord = [this](DataSet& d) {
        if (!hideUnits_) return true;
        const int jb = d.FieldByName("ID_JB").AsInteger();
        return main_.DB.scalar(s("select count(*) from PB_WNIOSKI_WPI w where w.ID_JB=:JB and w.ROKB=:ROKB"
                                 " and (w.ID_UCHWALY=:U or w.ID_UCHWALY is null)"),
                               {{s("JB"), jb}, {s("ROKB"), RokText()}, {s("U"), idUchwaly_}})
                   .toInt() > 0;
    };

    // A request waiting for a decision has no ID_UCHWALY, and the null test keeps it in the list
    // beside those decided under the current resolution. Archiving stores the resolution of the
    // moment although the request did not enter it, so status 10 shows no resolution number.
    define(qryWnioskiWPI, "qryWnioskiWPI",
           s("select w.*, case when w.STATUS=10 then null else u.NR_U end as NR_U from PB_WNIOSKI_WPI w"
             " left join PB_UCHWALY_N u on w.ID_UCHWALY=u.ID_UCHWALY where w.ROKB=:ROKB and w.ID_JB=:ID_JB"
             " and (w.ID_UCHWALY=:IDUCHWALY or w.ID_UCHWALY is null) order by w.ID_JB, w.ID_WNIOSKU"));
    qryWnioskiWPI.SetParam(s("ROKB"), RokText());
    qryWnioskiWPI.SetParam(s("IDUCHWALY"), idUchwaly_);
    qryWnioskiWPI.SetMasterSource(&qryJB, s("ID_JB"), s("ID_JB"));
    qryWnioskiWPI.AddField(FieldDef::calculated(s("C_STATUS"), FieldType::String, 30));
    qryWnioskiWPI.OnCalcFields = [](DataSet& d) {
        d.FieldByName("C_STATUS").SetValue(RequestStatusText(d.FieldByName("STATUS").AsInteger(), !d.FieldByName("DATAZATW").IsNull(),
                                                             !d.FieldByName("DATAWERYF").IsNull()));
    };
    // The ticked boxes add up: one that admits the row is enough, and with none ticked the list is
    // empty. Filtering stays switched on below, and "all" is handled by the flag rather than by
    // turning it off.
    qryWnioskiWPI.OnFilterRecord = [this](DataSet& d) {
        if (filterAll_) return true;
        const int st = d.FieldByName("STATUS").AsInteger();
        const bool a = !d.FieldByName("DATAZATW").IsNull(), v = !d.FieldByName("DATAWERYF").IsNull();
        for (TRequestFilter f : filter_)
            if (FilterAdmits(f, st, a, v)) return true;
        return false;
    };
    qryWnioskiWPI.SetFiltered(true);

    // The join on the negated ID_UCHWALY picks the proposal, so code, name, cost and dates are
    // those the request asks for, also after inclusion has made a copy of it.
    define(qryWnioskiWPI_Zad, "qryWnioskiWPI_Zad",
           s("select pz.ID_WNIOSKU, pz.ID_ZADANIA, pz.UWAGI, pz.STAT_KONTR, zad.KOD_Z, zad.NAZWA, zad.WARTOSC_K, zad.DATA_OD, zad.DATA_DO"
             " from PB_WNIOSKI_WPI_ZAD pz join PB_ZADANIA zad on (pz.ID_ZADANIA=zad.ID_ZADANIA and pz.ID_WNIOSKU=-zad.ID_UCHWALY)"
             " where pz.ID_WNIOSKU=:ID_WNIOSKU order by zad.KOD_Z, pz.ID_ZADANIA"));
    qryWnioskiWPI_Zad.SetMasterSource(&qryWnioskiWPI, s("ID_WNIOSKU"), s("ID_WNIOSKU"));
    qryWnioskiWPI_Zad.AddField(FieldDef::calculated(s("C_STAT_KONTR"), FieldType::String, 40));
    qryWnioskiWPI_Zad.OnCalcFields = [](DataSet& d) { d.FieldByName("C_STAT_KONTR").SetValue(ItemKindText(d.FieldByName("STAT_KONTR").AsString())); };

    // The current version is the one with the highest ID_ZHIST among rows with ID_UCHWALY of at
    // least 0, which leaves proposals out. With versions 1 and 2 and a proposal numbered 3 under
    // request 57 (ID_UCHWALY -57) the task shows version 2.
    define(qryZadaniaWPI, "qryZadaniaWPI",
           s("select z.* from PB_ZADANIA z where ") + taskCondition +
               s(" and z.ZAD_LEVEL=1 and z.ID_JB=:ID_JB and (:NOW between z.DATA_OD and z.DATA_DO) and z.ID_ZHIST=(select max(w.ID_ZHIST)"
                 " from PB_ZADANIA w where z.ID_ZADANIA=w.ID_ZADANIA and w.ID_UCHWALY>=0) order by z.KOD_Z"));
    qryZadaniaWPI.SetMasterSource(&qryJB, s("ID_JB"), s("ID_JB"));
    qryZadaniaWPI.OnFilterRecord = [this](DataSet& d) {
        const auto admits = [&d](const char* field, const QVariant& chosen) {
            // A null choice lets every row through; once a value is chosen, a row with null in
            // that column is dropped.
            return chosen.isNull() || (!d.FieldByName(field).IsNull() && d.FieldByName(field).AsInteger() == chosen.toInt());
        };
        return admits("ID_PROG", versionProg_) && admits("TYP_WPF", versionTyp_);
    };

    // Adds up what the resolutions of status 9 give per year and source from the budget year on;
    // several resolutions may each hold a part. The amounts are cut to two decimals for display,
    // while LoadFinancingGrid sums four.
    define(qryZrFin, "qryZrFin",
           s("select zad.ID_ZADANIA, zad.ROK, zf.ID_ZRFIN, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, sum(cast(zad.KWOTA as numeric(18,2))) as KWOTA"
             " from PB_ZADANIA_K zad join PB_S_ZRFIN zf on (zad.ID_ZF=zf.ID_ZRFIN) join ") +
               (WpfYear() ? s("PB_UCHWALY_N u on (zad.ID_UCHWALY=u.ID_UCHWALY and u.TYPSPR in ('PW','KW'))")
                          : s("PB_UCHWALY u on (zad.ID_UCHWALY=u.ID_UCHWALY)")) +
               s(" where zad.IDD=0 and zad.ID_UCHWALY<>0 and (zad.RODZAJ='P' or zad.RODZAJ='Z') and zad.ROK>=:ROK and u.STATUS=9"
                 " and zad.ID_ZADANIA=:ID_ZADANIA group by zad.ID_ZADANIA, zad.ROK, zf.ID_ZRFIN, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA"
                 " order by zad.ROK, zf.KOD_ZRFIN"));
    qryZrFin.SetParam(s("ROK"), RokText());
    qryZrFin.SetMasterSource(&qryZadaniaWPI, s("ID_ZADANIA"), s("ID_ZADANIA"));

    define(qryTypyWPF, "qryTypyWPF", s("select * from PB_S_TYPY_WPF where (:NOW between DATA_OD and DATA_DO) order by KOD"));
    define(tblProgramyWPI, "tblProgramyWPI",
           s("select * from PB_S_PROGRAMY_WPI where (DATA_OD is null or DATA_OD<=:NOW) and (DATA_DO is null or DATA_DO>=:NOW) order by NAZWA"));
    define(tblS_JedB, "tblS_JedB", s("select * from PB_S_JB order by NAZWA"));
    define(tblS_ZrFin, "tblS_ZrFin", s("select * from PB_S_ZRFIN order by SKROT"));
    define(tblS_GrupyZ, "tblS_GrupyZ", s("select * from PB_S_GRUPYZ where TYP_GR=1 order by KOD"));
    define(qryZadaniaUE, "qryZadaniaUE", s("SELECT * FROM PB_ZADANIA_UE"));
    define(qryUsers, "qryUsers", s("select id, userid, (imie ||' ' || nazwisko) as NAME from USER_ "));
}

void TdtmWnioskiWPI::Open()
{
    unit_budget::TWaitMessage wait(s("Otwieranie modułu..."), true);
    ui::SetWaitProgressMax(6);
    const QDate now = Today();
    // These three statements test validity on :NOW and need it before they open.
    for (data::QueryDataSet* q : {&qryZadaniaWPI, &qryTypyWPF, &tblProgramyWPI}) q->SetParam(s("NOW"), now);
    // Six steps, as the wait window counts them.
    const std::vector<std::vector<DataSet*>> steps = {{&qryJB, &qryZadaniaWPI},
                                                      {&qryTypyWPF, &tblProgramyWPI, &tblS_JedB},
                                                      {&tblS_ZrFin, &tblS_GrupyZ, &qryZadaniaUE},
                                                      {&qryZrFin},
                                                      {&qryUsers},
                                                      {&qryWnioskiWPI, &qryWnioskiWPI_Zad}};
    // Masters stand before their details, so each detail finds a current row to follow when it
    // opens. The number of steps has to match the maximum given to the wait window above.
    for (const auto& step : steps) {
        for (DataSet* d : step) d->Open();
        ui::StepWaitProgress();
    }
}

dictionaries::TUnitPeriod TdtmWnioskiWPI::UnitPeriod() const { return dictionaries::TUnitPeriod::Year(RokText().toInt()); }

QString TdtmWnioskiWPI::EmptyUnitsMessage() { return dictionaries::EmptyUnitListMessage(main_.DB, UnitPeriod()); }

void TdtmWnioskiWPI::Close()
{
    // An open edit holds a record lock in the shared transaction; it is let go before the datasets
    // close. The list below runs from details to masters, the reverse of opening.
    if (edit_.active) CancelEdit();
    for (DataSet* d : std::initializer_list<DataSet*>{&qryZrFin, &qryZadaniaWPI, &qryWnioskiWPI_Zad, &qryWnioskiWPI, &qryUsers, &qryZadaniaUE,
                                                      &tblS_GrupyZ, &tblS_ZrFin, &tblS_JedB, &tblProgramyWPI, &qryTypyWPF, &qryJB})
        d->Close();
}

bool TdtmWnioskiWPI::AcquireInstance()
{
    // The instance handed over is already open. If Open throws, the unique_ptr destroys the
    // half-opened module and nothing is kept.
    return g_module.Acquire([] {
        core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
        if (!main) throw std::runtime_error("no main data module");
        auto module = std::make_unique<TdtmWnioskiWPI>(*main, g_context.today, g_context.canWrite);
        module->Open();
        return module;
    });
}

bool TdtmWnioskiWPI::ReleaseInstance()
{
    return g_module.Release([](TdtmWnioskiWPI& m) { m.Close(); });
}

void TdtmWnioskiWPI::SetStatusFilter(const std::vector<TRequestFilter>& ticked, bool all)
{
    filter_ = ticked;
    filterAll_ = all;
    // The current request is passed on so that the selection survives the new filter; if the
    // filter hides it, the list goes to its first row.
    ReopenRequests(CurrentRequest().id);
}

void TdtmWnioskiWPI::SetHideUnitsWithoutRequests(bool hide)
{
    hideUnits_ = hide;
    // The unit is noted first because refiltering can move the cursor. A unit that is now hidden
    // is replaced by the first one left.
    const int jb = CurrentUnit();
    qryJB.SetFiltered(hide);
    qryJB.Refilter();
    if (jb && !qryJB.Locate(s("ID_JB"), jb)) qryJB.First();
}

void TdtmWnioskiWPI::SetVersionFilter(const QVariant& idProg, const QVariant& typWpf)
{
    versionProg_ = idProg;
    versionTyp_ = typWpf;
    qryZadaniaWPI.SetFiltered(!idProg.isNull() || !typWpf.isNull());
    qryZadaniaWPI.Refilter();
    qryZadaniaWPI.First();
}

// Called after a commit or a rollback so that the window shows what the database holds. With empty
// units hidden, the unit list is refiltered too, since a first or last request changes which units
// belong to it, and the cursor is put back on the unit. The tasks are reopened because an
// inclusion or exclusion changes their current versions. An id of 0, or one not in the list,
// selects the first request.
void TdtmWnioskiWPI::ReopenRequests(int idWniosku)
{
    const int jb = CurrentUnit();
    qryWnioskiWPI.Close();
    qryWnioskiWPI.Open();
    if (hideUnits_) {
        qryJB.Refilter();
        if (jb) qryJB.Locate(s("ID_JB"), jb);
    }
    if (!idWniosku || !qryWnioskiWPI.Locate(s("ID_WNIOSKU"), idWniosku)) qryWnioskiWPI.First();
    qryZadaniaWPI.Close();
    qryZadaniaWPI.Open();
}

// Gives the request as the list last read it, which may be out of date; lockRequest reads the same
// columns from the database for anything that writes. Without a row the id is 0.
TRequestRow TdtmWnioskiWPI::CurrentRequest() const
{
    TRequestRow r;
    const DataSet& w = qryWnioskiWPI;
    if (!w.Active() || w.IsEmpty()) return r;
    r.id = intOf(w, "ID_WNIOSKU");
    r.idJb = intOf(w, "ID_JB");
    r.nr = w.FieldByName("NR_W").AsString().trimmed();
    r.status = intOf(w, "STATUS");
    r.dataZatw = dateOf(w, "DATAZATW");
    const data::Field& wf = w.FieldByName("DATAWERYF");
    r.dataWeryf = wf.IsNull() ? QDateTime() : wf.Value().toDateTime();
    r.idUchwaly = intOf(w, "ID_UCHWALY");
    return r;
}

int TdtmWnioskiWPI::CurrentUnit() const { return intOf(qryJB, "ID_JB"); }
int TdtmWnioskiWPI::CurrentItemTask() const { return intOf(qryWnioskiWPI_Zad, "ID_ZADANIA"); }

// ---------------------------------------------------------------- requests

int TdtmWnioskiWPI::NewRequest(int idJb, const QString& nr)
{
    db::Connection& c = main_.DB;
    const QString number = nr.trimmed();
    try {
        // The number is checked in the database: a request hidden by the filter counts too.
        if (!number.isEmpty() && c.scalar(s("select count(*) from PB_WNIOSKI_WPI where ID_JB=:JB and ROKB=:ROKB and NR_W=:NR"),
                                          {{s("JB"), idJb}, {s("ROKB"), RokText()}, {s("NR"), number}})
                                         .toInt() > 0) {
            ui::dialogs().warning(kDuplicateNumber);
            return 0;
        }
        // The id is sent as 0 and the real one comes back through returning, so the database
        // assigns it. ReopenRequests then needs that id to select the new request.
        const int id = c.scalar(s("insert into PB_WNIOSKI_WPI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, DATA_W, NR_W, DATAROZP, STARTOPER)"
                                  " values (0, :JB, :ROKB, 1, 2, :D, :NR, :D, :OP) returning ID_WNIOSKU"),
                                {{s("JB"), idJb}, {s("ROKB"), RokText()}, {s("D"), Today()}, {s("NR"), number}, {s("OP"), UserId()}})
                           .toInt();
        c.commit();
        ReopenRequests(id);
        return id;
    } catch (const std::exception&) {
        failWith(kRequestSaveFailed, c);
        return 0;
    }
}

bool TdtmWnioskiWPI::StoreRequestText(int idWniosku, const QString& column, const QVariant& shown, const QString& text)
{
    // The column name becomes part of the statement, so nothing but these two names is let
    // through.
    if (column != QLatin1String("TRESC_W") && column != QLatin1String("UWAGI")) return false;
    db::Connection& c = main_.DB;
    try {
        lockRequest(idWniosku);
        // Over the text the editor started from: another desk's text saved since is not written over.
        data::LoadedRows rows(c, s("PB_WNIOSKI_WPI"), {s("ID_WNIOSKU")}, {column});
        rows.Add({idWniosku}, {shown});
        // The time and operator of the change are written just when the text itself was; storing
        // an unchanged text leaves them alone.
        if (rows.Update({idWniosku}, {text}))
            c.execute(s("update PB_WNIOSKI_WPI set LASTMODIFY=:NOW, LASTOPERMOD=:OP where ID_WNIOSKU=:W"),
                      {{s("NOW"), QDateTime(Today(), QTime::currentTime())}, {s("OP"), UserId()}, {s("W"), idWniosku}});
        c.commit();
        ReopenRequests(idWniosku);
        return true;
    } catch (const std::exception& e) {
        failWith(data::SaveFailureText(e, kRequestSaveFailed), c);
    }
    return false;
}

// The lock outlives the call and ends with the caller's commit or rollback, so what is returned
// stays true while the caller writes. A request that no longer exists is a Refusal.
TRequestRow TdtmWnioskiWPI::lockRequest(int idWniosku)
{
    const std::optional<QVariantMap> row =
        data::LockRowState(main_.DB, s("PB_WNIOSKI_WPI"), {s("ID_WNIOSKU")}, {idWniosku},
                           {s("ID_JB"), s("NR_W"), s("STATUS"), s("DATAZATW"), s("DATAWERYF"), s("ID_UCHWALY")});
    if (!row) throw Refusal(kRequestChanged);
    TRequestRow r;
    r.id = idWniosku;
    r.idJb = row->value(s("ID_JB")).toInt();
    r.nr = row->value(s("NR_W")).toString().trimmed();
    r.status = row->value(s("STATUS")).toInt();
    r.dataZatw = row->value(s("DATAZATW")).toDate();
    r.dataWeryf = row->value(s("DATAWERYF")).toDateTime();
    r.idUchwaly = row->value(s("ID_UCHWALY")).toInt();
    return r;
}

void TdtmWnioskiWPI::requireItemsEditable(int idWniosku)
{
    // Another desk may have approved, verified, archived or included the request since the window
    // read it: its items change only while it is open and not approved.
    const std::optional<QVariantMap> row =
        data::LockRowState(main_.DB, s("PB_WNIOSKI_WPI"), {s("ID_WNIOSKU")}, {idWniosku}, {s("STATUS"), s("DATAZATW"), s("DATAWERYF")});
    // A row that is gone gives selected = false and is refused like one that is no longer
    // editable. The resolution is passed as 0 because ItemsEditable does not look at it. The lock
    // stays, so nobody can approve the request between this check and the commit.
    const TRequestState state{bool(row), row ? row->value(s("STATUS")).toInt() : 0, row && !row->value(s("DATAZATW")).isNull(),
                              row && !row->value(s("DATAWERYF")).isNull(), 0};
    if (!ItemsEditable(state, CanWrite())) throw data::StateChanged(kRequestNotOpen);
}

int TdtmWnioskiWPI::lockResolutionStatus()
{
    // The resolution the requests follow, as it stands now (budget and forecast resolutions alike
    // in the table behind the view PB_UCHWALY); -1 when it is gone.
    const std::optional<QVariantMap> row =
        data::LockRowState(main_.DB, s("PB_UCHWALY_N"), {s("ID_UCHWALY")}, {idUchwaly_}, {s("STATUS")});
    // -1 is neither of the two statuses WorkflowButtons accepts, so a deleted resolution refuses
    // the action like a closed one.
    return row ? row->value(s("STATUS")).toInt() : -1;
}

// ---------------------------------------------------------------- items

QVariantMap TdtmWnioskiWPI::readTask(const QString& where, const QVariantMap& params)
{
    // The condition is joined to the statement as text and so must come from constants here, with
    // values passed as parameters. No match gives an empty map, which the callers test for.
    const auto rows = rowsOf(itemRead(s("select * from PB_ZADANIA where ") + where), params);
    return rows.empty() ? QVariantMap() : rows.front();
}

// Keeps one prepared statement per SQL text for the life of the module. The reference stays good
// while others are added, as the map holds pointers. The same text yields the same statement, so
// its rows have to be read to the end before it is asked for again; rowsOf and scalarOf do that
// and close the cursor.
db::Statement& TdtmWnioskiWPI::itemRead(const QString& sql)
{
    std::unique_ptr<db::Statement>& st = itemReads_[sql];
    if (!st) st = std::make_unique<db::Statement>(main_.DB, sql);
    return *st;
}

bool TdtmWnioskiWPI::BeginNewTask(int idWniosku, int idJb)
{
    // Nothing is written or locked: the new task lives in memory under id 0 until SaveEdit inserts
    // it. Resetting edit_ first drops what an earlier edit left, such as its stored kind or its
    // baseline.
    edit_ = TEdit();
    edit_.active = true;
    edit_.mode = TItemEditMode::NewTask;
    edit_.idWniosku = idWniosku;
    QVariantMap& p = edit_.proposal;
    p[s("ID_ZADANIA")] = 0;
    // A task of the investment plan up to 2010; the column holds 0 for every other task.
    p[s("STATUS_WPI")] = WpfYear() ? 0 : 1;
    p[s("ID_ZHIST")] = 0;
    p[s("ID_JB")] = idJb;
    // The negative request id marks the row as a proposal, which the searches for the current
    // version pass over with ID_UCHWALY>=0.
    p[s("ID_UCHWALY")] = -idWniosku;
    p[s("PRZEPLYW")] = s("W");
    p[s("TYP_RF")] = s("R");
    p[s("ZAD_LEVEL")] = 1;
    // As MarkChangedFields words them, the new task starts as "gmina" and, by the next line,
    // "majątkowe".
    p[s("TYP_PG")] = s("G");
    p[s("RODZAJ")] = s("M");
    grid.Clear();
    deletes.clear();
    stored.clear();
    return true;
}

bool TdtmWnioskiWPI::BeginNewVersion(int idWniosku, int idZadania, bool* alreadyHeld)
{
    // False has two reasons: the request already has the task, which alreadyHeld reports, or the
    // task has no current version. In both cases the edit in progress is left as it was.
    if (alreadyHeld) *alreadyHeld = false;
    db::Connection& c = main_.DB;
    if (requestHoldsTask(c, idWniosku, idZadania)) {
        if (alreadyHeld) *alreadyHeld = true;
        return false;
    }
    const QVariantMap cur = readTask(s("ID_ZADANIA=:Z and ID_ZHIST=(select max(w.ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA=:Z"
                                       " and w.ID_UCHWALY>=0)"),
                                     {{s("Z"), idZadania}});
    if (cur.isEmpty()) return false;
    edit_ = TEdit();
    edit_.active = true;
    edit_.mode = TItemEditMode::NewVersion;
    edit_.idWniosku = idWniosku;
    edit_.idZadania = idZadania;
    edit_.current = cur;
    QVariantMap p;
    // The proposal starts as a copy of the current version, so TaskDiffers finds no difference
    // until the user changes something. The fields set below override the copy, as they belong to
    // the proposal and not to its origin.
    for (const QString& col : proposalColumns(c)) p[col] = cur.value(col);
    p[s("ID_ZADANIA")] = idZadania;
    p[s("STATUS_WPI")] = WpfYear() ? cur.value(s("STATUS_WPI")) : QVariant(1);
    p[s("ID_UCHWALY")] = -idWniosku;
    p[s("PRZEPLYW")] = s("W");
    p[s("TYP_RF")] = s("R");
    p[s("ZAD_LEVEL")] = 1;
    edit_.proposal = p;
    deletes.clear();
    LoadFinancingGrid(TItemEditMode::NewVersion, idWniosku, idZadania);
    return true;
}

bool TdtmWnioskiWPI::BeginEditItem(int idWniosku, int idZadania, bool lock)
{
    db::Connection& c = main_.DB;
    try {
        QVariantMap p;
        if (lock) {
            // The proposal stays locked until the edit is saved or cancelled.
            db::Statement st(c, s("select * from PB_ZADANIA where ID_ZADANIA=:Z and ID_UCHWALY=:U with lock"));
            st.bind(s("Z"), idZadania);
            st.bind(s("U"), -idWniosku);
            st.execute();
            if (st.next())
                for (int i = 0; i < st.columnCount(); ++i) p.insert(st.column(i).name, st.value(i));
            st.close();
        } else {
            p = readTask(s("ID_ZADANIA=:Z and ID_UCHWALY=:U"), {{s("Z"), idZadania}, {s("U"), -idWniosku}});
        }
        if (p.isEmpty()) throw Refusal(kRequestChanged);
        edit_ = TEdit();
        // A read-only view stays inactive: SaveEdit then refuses it, and CancelEdit does not roll
        // back for a lock that was not taken.
        edit_.active = lock;
        edit_.mode = TItemEditMode::Existing;
        edit_.idWniosku = idWniosku;
        edit_.idZadania = idZadania;
        edit_.readOnly = !lock;
        edit_.proposal = p;
        // proposal is what the editor changes, loaded what the database gave. SaveEdit uses the
        // pair to write the differing columns and to notice a row another desk changed meanwhile.
        edit_.loaded = p;
        edit_.storedKind =
            c.scalar(s("select STAT_KONTR from PB_WNIOSKI_WPI_ZAD where ID_WNIOSKU=:W and ID_ZADANIA=:Z"), {{s("W"), idWniosku}, {s("Z"), idZadania}})
                .toString()
                .trimmed();
        // The baseline: the current version for an open request, else the version before the proposal.
        const int status = c.scalar(s("select STATUS from PB_WNIOSKI_WPI where ID_WNIOSKU=:W"), {{s("W"), idWniosku}}).toInt();
        // Once a request is included, its own copy is the highest version, and comparing with that
        // would show no change. Take versions 1 and 2 and a proposal numbered 3 whose copy became
        // 4: while open the baseline is 2, and afterwards the search below 3 finds 2 again. A new
        // task has number 0 and so finds none.
        if (status == wsOpen)
            edit_.current = readTask(s("ID_ZADANIA=:Z and ID_ZHIST=(select max(w.ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA=:Z"
                                       " and w.ID_UCHWALY>=0)"),
                                     {{s("Z"), idZadania}});
        else
            edit_.current = readTask(s("ID_ZADANIA=:Z and ID_ZHIST=(select max(w.ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA=:Z"
                                       " and w.ID_UCHWALY>=0 and w.ID_ZHIST<:H)"),
                                     {{s("Z"), idZadania}, {s("H"), p.value(s("ID_ZHIST"))}});
        deletes.clear();
        LoadFinancingGrid(TItemEditMode::Existing, idWniosku, idZadania);
        return true;
    } catch (const db::DbError& e) {
        failWith(e, kTaskSaveFailed, c);
        ReopenRequests(idWniosku);
    } catch (const Refusal& r) {
        failWith(r.text, c);
        // The request as another desk left it (its item gone with a status changed).
        ReopenRequests(idWniosku);
    }
    return false;
}

// The rollback ends the whole transaction of the shared connection, so it is made just for an
// active edit. The grid is not cleared here.
void TdtmWnioskiWPI::CancelEdit()
{
    if (edit_.active) main_.DB.rollback();  // lets the proposal's lock go; nothing else is pending
    edit_ = TEdit();
    deletes.clear();
}

// Goes from cheap to binding: the field checks, the kind, the question about the period, and last
// the transaction. A refusal in the first three leaves both the database and the edit untouched.
// After a successful save no edit is active any more and the grid shows the item as stored.
bool TdtmWnioskiWPI::SaveEdit()
{
    if (!edit_.active) return false;
    TEdit& e = edit_;
    if (const QString warn = CheckProposal(e.proposal, WpfYear()); !warn.isEmpty()) {
        ui::dialogs().warning(warn);
        return false;
    }
    // A new task has nothing to compare with; ItemKindOnSave gives it NZ without asking.
    const bool taskChanged = e.mode != TItemEditMode::NewTask && TaskDiffers(e.proposal, e.current);
    const QString kind = ItemKindOnSave(e.mode, e.storedKind, taskChanged, grid.HasChanges());
    if (kind.isEmpty()) {
        ui::dialogs().warning(NoChangeMessage(e.mode));
        return false;
    }
    // A period changed so that limits of the grid fall outside it: the user is asked first ("Nie"
    // on Enter), the limits would stay in the plan and every total would still count them.
    const QVariantMap& was = e.mode == TItemEditMode::Existing ? e.loaded : e.current;
    const auto date = [](const QVariant& v) { return v.toDate(); };
    const bool periodChanged = e.mode == TItemEditMode::NewTask || date(was.value(s("DATA_OD"))) != date(e.proposal.value(s("DATA_OD"))) ||
                               date(was.value(s("DATA_DO"))) != date(e.proposal.value(s("DATA_DO")));
    if (periodChanged) {
        const QStringList left = YearsLeftOutsidePeriod(grid.Rows(), date(e.proposal.value(s("DATA_OD"))), date(e.proposal.value(s("DATA_DO"))));
        if (!left.isEmpty() && !ui::dialogs().confirm(dictionaries::LimitsOutsidePeriodQuestion(left), ui::Button::No)) return false;
    }
    db::Connection& c = main_.DB;
    const QStringList cols = proposalColumns(c);
    try {
        // Locks the request before the first write; approval by another desk then has to wait
        // until this save is committed or undone.
        requireItemsEditable(e.idWniosku);
        QVariantMap p = e.proposal;
        // A version applies from the start of the task's period and is open-ended. include later
        // reads DATAH_OD to close the version before it.
        p[s("DATAH_OD")] = p.value(s("DATA_OD"));
        p[s("DATAH_DO")] = kOpenEnd;
        QVariantMap params;
        // One parameter per column, named after it, as the insert below builds its placeholders
        // from the same list. U, Z and H come on top and do not clash, since no column in the list
        // is called so.
        for (const QString& col : cols) params.insert(col, p.value(col));
        params.insert(s("U"), -e.idWniosku);
        int idZadania = e.idZadania;
        if (e.mode == TItemEditMode::Existing) {
            // The columns changed since the proposal was read, over their values as read.
            data::LoadedRows rows(c, s("PB_ZADANIA"), {s("ID_ZADANIA"), s("ID_UCHWALY")}, cols);
            QVariantList before, now;
            // Both lists follow the order of cols, the order the LoadedRows object was given; a
            // value out of step would be compared with and written to the wrong column.
            for (const QString& col : cols) {
                before << e.loaded.value(col);
                now << p.value(col);
            }
            rows.Add({idZadania, -e.idWniosku}, before);
            rows.Update({idZadania, -e.idWniosku}, now);
            if (e.storedKind != kind)
                c.execute(s("update PB_WNIOSKI_WPI_ZAD set STAT_KONTR=:K where ID_WNIOSKU=:W and ID_ZADANIA=:Z"),
                          {{s("K"), kind}, {s("W"), e.idWniosku}, {s("Z"), idZadania}});
        } else {
            // A new version draws its number over every row of the task, proposals of other requests too.
            const int zhist = e.mode == TItemEditMode::NewTask
                                  ? 0
                                  : c.scalar(s("select coalesce(max(ID_ZHIST), 0) from PB_ZADANIA where ID_ZADANIA=:Z"), {{s("Z"), idZadania}}).toInt() + 1;
            params.insert(s("Z"), e.mode == TItemEditMode::NewTask ? 0 : idZadania);
            params.insert(s("H"), zhist);
            // For a new task the id goes in as 0 and the assigned one is returned; the item row
            // and the financing changes need it, so this insert comes first.
            idZadania = c.scalar(s("insert into PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_UCHWALY, ") + cols.join(s(", ")) + s(") values (:Z, :H, :U, :") +
                                     cols.join(s(", :")) + s(") returning ID_ZADANIA"),
                                 params)
                            .toInt();
            c.execute(s("insert into PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, STAT_KONTR) values (:W, :Z, :K)"),
                      {{s("W"), e.idWniosku}, {s("Z"), idZadania}, {s("K"), kind}});
        }
        storeGrid(e.idWniosku, idZadania);
        c.commit();
        // Copied because e refers to edit_, which the next lines reset.
        const TItemEditMode mode = e.mode;
        const int idWniosku = e.idWniosku;
        edit_ = TEdit();
        deletes.clear();
        ReopenRequests(idWniosku);
        qryWnioskiWPI_Zad.Locate(s("ID_ZADANIA"), idZadania);
        if (mode == TItemEditMode::NewTask) ui::dialogs().information(s("Nowe zadanie zostało zapisane we wniosku."));
        else if (mode == TItemEditMode::NewVersion) ui::dialogs().information(s("Nowa wersja zadania została zapisana we wniosku."));
        // Loaded again as an existing item, so the changes just stored are merged with the plan
        // and become the base for the next comparison.
        LoadFinancingGrid(TItemEditMode::Existing, idWniosku, idZadania);
        return true;
    } catch (const std::exception& ex) {
        // The proposal's lock goes with the rollback; the edit is taken up again when it was one.
        // Rows another desk changed since they were read give the changed-rows message.
        const int idWniosku = e.idWniosku, idZ = e.idZadania;
        const TItemEditMode mode = e.mode;
        failWith(data::SaveFailureText(ex, kTaskSaveFailed), c);
        // The request as it stands now (another desk may have approved it): its status, buttons and
        // items are read again; the edit typed here stays in the editor.
        ReopenRequests(idWniosku);
        if (idZ) qryWnioskiWPI_Zad.Locate(s("ID_ZADANIA"), idZ);
        // New tasks and new versions need nothing here: they hold no lock and their edit is still
        // in memory, ready for another try.
        if (mode == TItemEditMode::Existing) {
            // Taken up again over what the edit read first, so that a retry still compares with it.
            const QVariantMap kept = e.proposal, keptLoaded = e.loaded;
            // BeginEditItem loads the grid, the stored changes and the deletions anew, so the
            // user's own are copied out first and put back after the lock is taken.
            const TFinGrid keptGrid = grid;
            const auto keptDeletes = deletes;
            const auto keptStored = stored;
            if (BeginEditItem(idWniosku, idZ, true)) {
                edit_.proposal = kept;
                edit_.loaded = keptLoaded;
                grid = keptGrid;
                deletes = keptDeletes;
                stored = keptStored;
            }
        }
        return false;
    }
}

bool TdtmWnioskiWPI::FinancingOnlyItem(int idWniosku, int idZadania, bool* edited)
{
    // edited is set even if opening the existing item then fails; it tells which way was taken,
    // not that it succeeded.
    if (edited) *edited = false;
    db::Connection& c = main_.DB;
    // A task the request already holds: its item is edited instead.
    if (requestHoldsTask(c, idWniosku, idZadania)) {
        if (edited) *edited = true;
        return BeginEditItem(idWniosku, idZadania, true);
    }
    // Creates an item whose proposal equals the current version, so that financing changes have an
    // item to belong to. BeginNewVersion prepares it in memory; unlike the editor's path, it is
    // stored at once without asking what changed. With kind +Z the inclusion later makes no new
    // task version and applies just the changes.
    if (!BeginNewVersion(idWniosku, idZadania)) return false;
    const QStringList cols = proposalColumns(c);
    try {
        requireItemsEditable(idWniosku);
        QVariantMap p = edit_.proposal;
        p[s("DATAH_OD")] = p.value(s("DATA_OD"));
        p[s("DATAH_DO")] = kOpenEnd;
        QVariantMap params;
        for (const QString& col : cols) params.insert(col, p.value(col));
        params.insert(s("U"), -idWniosku);
        params.insert(s("Z"), idZadania);
        params.insert(s("H"), c.scalar(s("select coalesce(max(ID_ZHIST), 0) from PB_ZADANIA where ID_ZADANIA=:Z"), {{s("Z"), idZadania}}).toInt() + 1);
        c.execute(s("insert into PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_UCHWALY, ") + cols.join(s(", ")) + s(") values (:Z, :H, :U, :") +
                      cols.join(s(", :")) + s(")"),
                  params);
        c.execute(s("insert into PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, STAT_KONTR) values (:W, :Z, '+Z')"),
                  {{s("W"), idWniosku}, {s("Z"), idZadania}});
        // The grid still equals the plan here, so its rows are stored with a change of 0 until the
        // user enters amounts.
        storeGrid(idWniosku, idZadania);
        c.commit();
        // The item is saved, so no edit stays open; amounts entered from now on go through
        // CommitFinancing.
        edit_ = TEdit();
        ReopenRequests(idWniosku);
        qryWnioskiWPI_Zad.Locate(s("ID_ZADANIA"), idZadania);
        LoadFinancingGrid(TItemEditMode::Existing, idWniosku, idZadania);
        return true;
    } catch (const std::exception& e) {
        edit_ = TEdit();
        failWith(data::SaveFailureText(e, kTaskSaveFailed), c);
        ReopenRequests(idWniosku);
        return false;
    }
}

bool TdtmWnioskiWPI::DeleteItem(int idWniosku, int idZadania)
{
    if (!ui::dialogs().confirmIrreversible(s("Czy jesteś pewien, że chcesz usunąć pozycję z wniosku ?"))) return false;
    db::Connection& c = main_.DB;
    try {
        requireItemsEditable(idWniosku);
        // The proposal is locked first: an item another desk is editing is not taken away.
        c.scalar(s("select ID_ZADANIA from PB_ZADANIA where ID_ZADANIA=:Z and ID_UCHWALY=:U with lock"), {{s("Z"), idZadania}, {s("U"), -idWniosku}});
        const QVariantMap k{{s("W"), idWniosku}, {s("Z"), idZadania}, {s("U"), -idWniosku}};
        // The changes go first, then the item, then the proposal, so that nothing left behind
        // points to a deleted row. The minus id in the last statement limits it to this request's
        // proposal; the versions of the task stay.
        c.execute(s("delete from PB_WNIOSKI_WPI_ZF where ID_WNIOSKU=:W and ID_ZADANIA=:Z"), k);
        c.execute(s("delete from PB_WNIOSKI_WPI_ZAD where ID_WNIOSKU=:W and ID_ZADANIA=:Z"), k);
        c.execute(s("delete from PB_ZADANIA where ID_ZADANIA=:Z and ID_UCHWALY=:U"), k);
        c.commit();
        ReopenRequests(idWniosku);
        return true;
    } catch (const db::DbError& e) {
        failWith(e, kItemDeleteFailed, c);
        ReopenRequests(idWniosku);
    } catch (const std::exception& e) {
        failWith(data::SaveFailureText(e, kItemDeleteFailed), c);
        ReopenRequests(idWniosku);
    }
    return false;
}

// ---------------------------------------------------------------- financing

void TdtmWnioskiWPI::LoadFinancingGrid(TItemEditMode mode, int idWniosku, int idZadania)
{
    // Fills grid and stored together. A new task leaves both empty, a new version gets plan rows
    // alone, and an existing item gets plan rows with its stored changes merged in. The plan
    // depends on the request: an open one is laid over the plan as adopted now, a decided one over
    // the plan before the resolution.
    grid.Clear();
    stored.clear();
    if (mode == TItemEditMode::NewTask || !idZadania) return;
    const int status = scalarOf(itemRead(s("select STATUS from PB_WNIOSKI_WPI where ID_WNIOSKU=:W")), {{s("W"), idWniosku}}).toInt();
    const QString uTable = WpfYear() ? s("PB_UCHWALY_N u on (zad.ID_UCHWALY=u.ID_UCHWALY and u.TYPSPR in ('PW','KW'))")
                                     : s("PB_UCHWALY u on (zad.ID_UCHWALY=u.ID_UCHWALY)");
    QString sql = s("select zad.ROK, zad.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, sum(cast(zad.KWOTA as numeric(18,4))) as SUMA"
                    " from PB_ZADANIA_K zad join PB_S_ZRFIN zf on (zad.ID_ZF=zf.ID_ZRFIN) join ") +
                  uTable +
                  s(" where zad.IDD=0 and zad.ID_UCHWALY<>0 and (zad.RODZAJ='P' or zad.RODZAJ='Z') and zad.ROK>=:ROK and u.STATUS=9"
                    " and zad.ID_ZADANIA=:Z");
    QVariantMap params{{s("ROK"), RokText()}, {s("Z"), idZadania}};
    bool planRows = true;
    if (status == wsOpen) {
        if (mode == TItemEditMode::Existing) {
            // Only a task offered on the versions page (current, valid today) shows its plan.
            const QString cond = WpfYear() ? s("z.TYP_WPF is not null") : s("z.STATUS_WPI=1");
            planRows = scalarOf(itemRead(s("select count(*) from PB_ZADANIA z where ") + cond +
                                    s(" and z.ZAD_LEVEL=1 and z.ID_ZADANIA=:Z and (:NOW between z.DATA_OD and z.DATA_DO)"
                                      " and z.ID_ZHIST=(select max(w.ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA=z.ID_ZADANIA and w.ID_UCHWALY>=0)")),
                                {{s("Z"), idZadania}, {s("NOW"), Today()}})
                           .toInt() > 0;
        }
    } else {
        // The resolution itself is left out, as an included request's changes are already in its
        // rows and would count twice. Earlier means an earlier date, or the same date with a lower
        // KOLEJ_U: for one of 15 March with KOLEJ_U 2, another of that day with 1 counts and one
        // with 3 does not.
        sql += s(" and u.ID_UCHWALY<>:IDUCHWALY and (u.DATA_U < :DATAU or (u.DATA_U = :DATAU and u.KOLEJ_U < :KOLEJU))");
        params.insert(s("IDUCHWALY"), idUchwaly_);
        // An invalid date is sent as null; the comparisons then hold for no row, and the grid has
        // no plan amounts.
        params.insert(s("DATAU"), dataU_.isValid() ? QVariant(dataU_) : QVariant());
        params.insert(s("KOLEJU"), kolejU_);
    }
    sql += s(" group by zad.ROK, zad.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA");
    // When the task is not offered any more, the plan is skipped and the stored changes appear
    // alone, as rows with plan 0.
    if (planRows)
        for (const QVariantMap& r : rowsOf(itemRead(sql), params)) {
            TFinRow row;
            row.idZadania = idZadania;
            row.rok = r.value(s("ROK")).toString().trimmed();
            row.idZrfin = r.value(s("ID_ZF")).toInt();
            row.kod = r.value(s("KOD_ZRFIN")).toString().trimmed();
            row.skrot = r.value(s("SKROT")).toString().trimmed();
            row.nazwa = r.value(s("NAZWA")).toString().trimmed();
            row.plan = decimalOf(r.value(s("SUMA")));
            grid.AddPlan(row);
        }
    for (const QVariantMap& r : rowsOf(itemRead(
                                       s("select wzf.ROK, wzf.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, cast(wzf.KWOTA as numeric(18,4)) as KWOTA,"
                                         " wzf.KWOTA as KWOTA_ZAPIS"
                                         " from PB_WNIOSKI_WPI_ZF wzf join PB_S_ZRFIN zf on (wzf.ID_ZF=zf.ID_ZRFIN)"
                                         " where wzf.ID_WNIOSKU=:W and wzf.ID_ZADANIA=:Z order by wzf.ROK")),
                                       {{s("W"), idWniosku}, {s("Z"), idZadania}})) {
        TFinChange ch;
        ch.idZadania = idZadania;
        ch.rok = r.value(s("ROK")).toString().trimmed();
        ch.idZf = r.value(s("ID_ZF")).toInt();
        ch.kod = r.value(s("KOD_ZRFIN")).toString().trimmed();
        ch.skrot = r.value(s("SKROT")).toString().trimmed();
        ch.nazwa = r.value(s("NAZWA")).toString().trimmed();
        ch.kwota = decimalOf(r.value(s("KWOTA")));
        // The amount is read twice: the cast one for the sums of the grid, the raw one to compare
        // with the row when saving, so that the cast cannot look like another desk's change.
        ch.stored = r.value(s("KWOTA_ZAPIS"));
        stored.push_back(ch);
    }
    if (mode == TItemEditMode::NewVersion) return;
    // The merge has to follow the plan rows: it looks for a row of the same year and source, and
    // would add one without a plan if it ran earlier.
    for (const TFinChange& ch : stored) grid.Merge(ch);
}

// Writes the grid within the caller's transaction and does not commit, so a failure undoes the
// task and its financing together. The request must already be locked and the item must exist.
// First the known rows are registered, then the removed ones deleted, then the rest updated or
// inserted.
void TdtmWnioskiWPI::storeGrid(int idWniosku, int idZadania)
{
    // Over the item's changes as loaded: another desk may have stored changes of the same item
    // since, and a row this save did not change is not written.
    data::LoadedRows rows(main_.DB, s("PB_WNIOSKI_WPI_ZF"), {s("ID_WNIOSKU"), s("ID_ZADANIA"), s("ID_ZF"), s("ROK")}, {s("KWOTA")});
    // Both the loaded changes and the grid rows get their key from here, with the year trimmed; a
    // year with trailing blanks would otherwise miss its stored row and be inserted again.
    const auto key = [&](int idZf, const QString& rok) { return QVariantList{idWniosku, idZadania, idZf, rok.trimmed()}; };
    for (const TFinChange& ch : stored) rows.Add(key(ch.idZf, ch.rok), {ch.stored});
    for (const TFinDelete& d : deletes) rows.Delete(key(d.idZrfin, d.rok));
    const QStringList keys{s("ID_WNIOSKU"), s("ID_ZADANIA"), s("ID_ZF"), s("ROK")};
    for (const TFinRow& r : grid.Rows()) {
        const QVariantList k = key(r.idZrfin, r.rok);
        // The signed change is stored, not the plan: an increase of 250 as 250, a decrease of 300
        // as -300.
        const QVariantList now{r.change().toDouble()};
        if (rows.Contains(k)) {
            rows.Update(k, now);
            continue;
        }
        const QVariantMap fixed{{keys[0], k[0]}, {keys[1], k[1]}, {keys[2], k[2]}, {keys[3], k[3]}};
        if (!(r.change() == kZero)) {
            // A change typed here; refused when another desk stored one for the row meanwhile.
            rows.Insert(now, fixed, keys);
        } else if (main_.DB.scalar(s("select count(*) from PB_WNIOSKI_WPI_ZF where ID_WNIOSKU=:W and ID_ZADANIA=:Z and ID_ZF=:ZF and ROK=:ROK"),
                                   {{s("W"), k[0]}, {s("Z"), k[1]}, {s("ZF"), k[2]}, {s("ROK"), k[3]}})
                       .toInt() == 0) {
            // A row without a change is stored with 0, unless another desk stored a change of it since.
            rows.Insert(now, fixed);
        }
    }
}

// Stores the grid on its own, outside SaveEdit. With the item's editor open, the commit also ends
// that editor's lock, so it is taken again afterwards; the task fields typed there are not saved
// by this. On failure the grid returns to what the database holds and the typed amounts are gone.
bool TdtmWnioskiWPI::CommitFinancing(int idWniosku, int idZadania)
{
    db::Connection& c = main_.DB;
    // The item's editor holds its lock already; otherwise the change takes it as the editor does,
    // so that it never writes under another desk's open edit of the item.
    const bool editing = edit_.active && edit_.mode == TItemEditMode::Existing && edit_.idWniosku == idWniosku && edit_.idZadania == idZadania;
    try {
        requireItemsEditable(idWniosku);
        // A null answer means the proposal no longer exists, so there is no item to store the
        // changes for.
        if (!editing && c.scalar(s("select ID_ZADANIA from PB_ZADANIA where ID_ZADANIA=:Z and ID_UCHWALY=:U with lock"),
                                 {{s("Z"), idZadania}, {s("U"), -idWniosku}})
                            .isNull())
            throw Refusal(kRequestChanged);
        storeGrid(idWniosku, idZadania);
        c.commit();
    } catch (const Refusal& r) {
        failWith(r.text, c);
        showStored(idWniosku, idZadania, editing);
        return false;
    } catch (const std::exception& e) {
        failWith(data::SaveFailureText(e, s("Wystąpił błąd. Zmiana źródła finansowania nie została usunięta.")), c);
        showStored(idWniosku, idZadania, editing);
        return false;
    }
    // Cleared after the commit: the removals are now in the database, and the next save would
    // otherwise try them again.
    deletes.clear();
    if (editing) relockItem(idWniosku, idZadania);
    LoadFinancingGrid(TItemEditMode::Existing, idWniosku, idZadania);
    return true;
}

void TdtmWnioskiWPI::showStored(int idWniosku, int idZadania, bool editing)
{
    // A refused change leaves the request, its item and the item's grid as the database holds them
    // (another desk may have approved the request or changed the item meanwhile): what the user
    // typed was not stored and is not shown as if it were.
    deletes.clear();
    ReopenRequests(idWniosku);
    qryWnioskiWPI_Zad.Locate(s("ID_ZADANIA"), idZadania);
    // The rollback that came with the refusal has ended the editor's lock too. It is taken again
    // before the grid is read, so that the rows shown are not changed under the open editor.
    if (editing) relockItem(idWniosku, idZadania);
    LoadFinancingGrid(TItemEditMode::Existing, idWniosku, idZadania);
}

// Used right after a commit or rollback, when the item is briefly free. A lock another desk holds
// is no error here: the edit goes on without one.
void TdtmWnioskiWPI::relockItem(int idWniosku, int idZadania)
{
    try {
        main_.DB.scalar(s("select ID_ZADANIA from PB_ZADANIA where ID_ZADANIA=:Z and ID_UCHWALY=:U with lock"),
                        {{s("Z"), idZadania}, {s("U"), -idWniosku}});
    } catch (const db::DbError&) {
        // Another desk took the item meanwhile: the editor's save compares with what it loaded.
        main_.DB.rollback();
    }
}

TTaskTotals TdtmWnioskiWPI::Totals(int idWniosku, int idZadania)
{
    // No task means no item: empty dates and zeros, without a query.
    if (!idZadania) return ComputeTotals(false, {}, {}, kZero, kZero, kZero, kZero, {});
    // The dates and the cost come from the proposal as stored, so changes still open in the editor
    // do not count here.
    const QVariantMap p = readTask(s("ID_ZADANIA=:Z and ID_UCHWALY=:U"), {{s("Z"), idZadania}, {s("U"), -idWniosku}});
    const QVariantMap z{{s("Z"), idZadania}, {s("ROK"), RokText()}};
    const Decimal nak = decimalOf(scalarOf(itemRead(s("select sum(cast(KWOTA as numeric(18,4))) from PB_ZADANIA_K where RODZAJ='U' and ROK<:ROK"
                                                      " and IDD=0 and ID_ZADANIA=:Z")),
                                           z));
    // The limits as the plan stands: the resolutions dated on or before the current one.
    const QString asAtResolutions = s(" (select ID_UCHWALY from ") +
                                    (WpfYear() ? s("PB_UCHWALY_N where TYPSPR in ('PW','KW') and") : s("PB_UCHWALY where")) +
                                    s(" DATAROZP<=:DATAROZP)");
    const QString limits =
        s(" from PB_ZADANIA_K k where (k.RODZAJ='P' or k.RODZAJ='Z') and k.IDD=0 and k.ID_ZADANIA=:Z and k.ID_UCHWALY in") + asAtResolutions;
    // A missing date goes in as null, which selects no resolution, so the limits come out as 0.
    const QVariantMap asAt{{s("Z"), idZadania}, {s("ROK"), RokText()}, {s("DATAROZP"), dataRozp_.isValid() ? QVariant(dataRozp_) : QVariant()}};
    const Decimal planyL = decimalOf(scalarOf(itemRead(s("select sum(cast(k.KWOTA as numeric(18,4)))") + limits + s(" and k.ROK>=:ROK")), asAt));
    // An included request's changes are among the rows of its resolution, which the limits count
    // already: they are added only while the request waits outside the plan.
    const Decimal zmiany = decimalOf(scalarOf(itemRead(s("select sum(cast(f.KWOTA as numeric(18,4))) from PB_WNIOSKI_WPI_ZF f"
                                                         " where f.ID_WNIOSKU=:W and f.ID_ZADANIA=:Z and not exists (select 1 from PB_WNIOSKI_WPI w"
                                                         " where w.ID_WNIOSKU=f.ID_WNIOSKU and w.STATUS=9 and w.ID_UCHWALY in") +
                                                       asAtResolutions + s(")")),
                                              {{s("W"), idWniosku}, {s("Z"), idZadania}, {s("DATAROZP"), asAt.value(s("DATAROZP"))}}));
    // The unit is the request's own, whatever unit the proposal assigns the task to; the plans of
    // that unit are the ones summed.
    const int idJb = scalarOf(itemRead(s("select ID_JB from PB_WNIOSKI_WPI where ID_WNIOSKU=:W")), {{s("W"), idWniosku}}).toInt();
    // The unit plans' amounts of the budget year by source code; a code has a limit of the year
    // where the plan or the request's changes hold a row of that year for a source of the code.
    QVariantMap budgetParams = asAt;
    budgetParams.insert(s("JB"), idJb);
    budgetParams.insert(s("W"), idWniosku);
    std::vector<TBudgetSource> budzet;
    for (const QVariantMap& r : rowsOf(
             itemRead(s("select zf.KOD_ZRFIN, sum(cast(zk.KWOTA as numeric(18,4))) as SUMA,"
                        " case when exists (select 1") + limits + s(" and k.ROK=:ROK and exists (select 1 from PB_S_ZRFIN lz where lz.ID_ZRFIN=k.ID_ZF"
                        " and lz.KOD_ZRFIN=zf.KOD_ZRFIN)) or exists (select 1 from PB_WNIOSKI_WPI_ZF w join PB_S_ZRFIN wz on wz.ID_ZRFIN=w.ID_ZF"
                        " where w.ID_WNIOSKU=:W and w.ID_ZADANIA=:Z and w.ROK=:ROK and wz.KOD_ZRFIN=zf.KOD_ZRFIN) then 1 else 0 end as LIMITED"
                        " from PB_BUDZET_J_POZ poz join PB_BUDZET_J bj on poz.IDSPRAW=bj.IDSPRAW"
                        " join PB_ZADANIA_K zk on (poz.IDD=zk.IDD and poz.ID_ZADANIA=zk.ID_ZADANIA) join PB_S_ZRFIN zf on zf.ID_ZRFIN=zk.ID_ZF"
                        " where bj.ROK=:ROK and bj.STATUS=9 and bj.ID_JB=:JB and poz.ID_ZADANIA=:Z group by zf.KOD_ZRFIN")),
             budgetParams))
        budzet.push_back({r.value(s("KOD_ZRFIN")).toString(), decimalOf(r.value(s("SUMA"))), r.value(s("LIMITED")).toInt() == 1});
    return ComputeTotals(true, p.value(s("DATA_OD")).toDate(), p.value(s("DATA_DO")).toDate(), decimalOf(p.value(s("WARTOSC_K"))), nak, planyL,
                         zmiany, budzet);
}

// ---------------------------------------------------------------- workflow

TWorkflowButtons TdtmWnioskiWPI::Buttons() const { return WorkflowButtons(CurrentRequest().State(), CanWrite(), idUchwaly_, uchwalaStatus_); }

namespace {

// Links an action to its flag, so that the check before the question, the one on the locked row
// and the one on the resolution all use the rule of WorkflowButtons. A new action has to be added
// here, or it is refused.
bool enabled(const TWorkflowButtons& b, TdtmWnioskiWPI::TAction a)
{
    using A = TdtmWnioskiWPI::TAction;
    switch (a) {
    case A::Approve: return b.approve;
    case A::Verify: return b.verify;
    case A::Reject: return b.reject;
    case A::Archive: return b.archive;
    case A::Include: return b.include;
    case A::Exclude: return b.exclude;
    }
    return false;
}

QString question(TdtmWnioskiWPI::TAction a)
{
    using A = TdtmWnioskiWPI::TAction;
    switch (a) {
    case A::Approve: return s("Czy jesteś pewien, że chcesz zatwierdzić wybrany wniosek?");
    case A::Verify: return s("Czy jesteś pewien, że chcesz wstępnie przyjąć wybrany wniosek?");
    case A::Reject: return s("Operacja jest nieodwracalna! Czy jesteś pewien, że chcesz odrzucić wybrany wniosek?");
    case A::Archive: return s("Czy jesteś pewien, że chcesz przenieść wybrany wniosek do archiwum?");
    case A::Include: return s("Czy jesteś pewien, że chcesz włączyć wybrany wniosek do uchwały?");
    case A::Exclude: return s("Czy jesteś pewien, że chcesz usunąć wybrany wniosek z uchwały?");
    }
    return {};
}

}  // namespace

// Decides twice: first on the row the user sees, then on the row as locked in the database, since
// time passes while the question is open. The change is made and committed just when both agree.
// After a commit or a failed attempt the lists are read again, so the buttons match the real
// state.
bool TdtmWnioskiWPI::Run(TAction action, int idWniosku)
{
    // Buttons judges the current row, so the request is made current first. One the filter hides
    // is not found, and nothing happens.
    if (!qryWnioskiWPI.Locate(s("ID_WNIOSKU"), idWniosku)) return false;
    const TRequestRow before = CurrentRequest();
    if (!enabled(Buttons(), action)) return false;
    const bool irreversible = action == TAction::Reject;
    if (irreversible ? !ui::dialogs().confirmIrreversible(question(action)) : !ui::dialogs().confirm(question(action))) return false;
    db::Connection& c = main_.DB;
    const QString failure = action == TAction::Include ? kIncludeFailed : action == TAction::Exclude ? kExcludeFailed : kRequestSaveFailed;
    try {
        // The row is locked and read again: a request another desk changed meanwhile is refused.
        const TRequestRow now = lockRequest(idWniosku);
        // Compares the locked row with what was on screen when the user answered. For the
        // verification it asks whether it is set, not when. The buttons are then judged once more,
        // in case the write right has gone.
        if (now.status != before.status || now.dataZatw != before.dataZatw || now.dataWeryf.isValid() != before.dataWeryf.isValid() ||
            now.idUchwaly != before.idUchwaly || !enabled(WorkflowButtons(now.State(), CanWrite(), idUchwaly_, uchwalaStatus_), action))
            throw Refusal(kRequestChanged);
        // An inclusion or exclusion also needs the resolution still open, as it stands now.
        if ((action == TAction::Include || action == TAction::Exclude) &&
            !enabled(WorkflowButtons(now.State(), CanWrite(), idUchwaly_, lockResolutionStatus()), action))
            throw Refusal(kResolutionNotOpen);
        const int op = UserId();
        const QDate today = Today();
        const QDateTime now_ = QDateTime(today, QTime::currentTime());
        // One set of parameters serves all six statements, each using the ones it names.
        const QVariantMap k{{s("W"), idWniosku}, {s("OP"), op}, {s("D"), today}, {s("NOW"), now_}, {s("U"), idUchwaly_}};
        switch (action) {
        case TAction::Approve:
            c.execute(s("update PB_WNIOSKI_WPI set DATAZATW=:D, ZATWOPER=:OP, LASTMODIFY=:D, LASTOPERMOD=:OP where ID_WNIOSKU=:W"), k);
            break;
        case TAction::Verify:
            c.execute(s("update PB_WNIOSKI_WPI set DATAWERYF=:D, WERYFOPER=:OP, LASTMODIFY=:D, LASTOPERMOD=:OP where ID_WNIOSKU=:W"), k);
            break;
        case TAction::Reject:
            // Rejecting and archiving store the current resolution, which keeps the request in the
            // list of that resolution and out of those of others.
            c.execute(s("update PB_WNIOSKI_WPI set STATUS=11, DECYZJAJST=:D, DECYZJAJST_OPER=:OP, LASTMODIFY=:NOW, LASTOPERMOD=:OP,"
                        " ID_UCHWALY=:U where ID_WNIOSKU=:W"),
                      k);
            break;
        case TAction::Archive:
            c.execute(s("update PB_WNIOSKI_WPI set STATUS=10, LASTMODIFY=:D, LASTOPERMOD=:OP, ID_UCHWALY=:U where ID_WNIOSKU=:W"), k);
            break;
        case TAction::Include:
            // The plan is changed before the status, all in one transaction: if include refuses,
            // the request keeps its status and no item remains half applied.
            include(now);
            c.execute(s("update PB_WNIOSKI_WPI set STATUS=9, DECYZJAJST=:D, DECYZJAJST_OPER=:OP, LASTMODIFY=:NOW, LASTOPERMOD=:OP,"
                        " ID_UCHWALY=:U where ID_WNIOSKU=:W"),
                      k);
            break;
        case TAction::Exclude:
            exclude(now);
            // The approval and verification dates are not touched, so the request comes back open
            // but approved, ready to be included again; its items stay closed to editing.
            c.execute(s("update PB_WNIOSKI_WPI set STATUS=1, DECYZJAJST=null, DECYZJAJST_OPER=null, LASTMODIFY=:NOW, LASTOPERMOD=:OP,"
                        " ID_UCHWALY=null where ID_WNIOSKU=:W"),
                      k);
            break;
        }
        c.commit();
        ReopenRequests(idWniosku);
        return true;
    } catch (const db::DbError& e) {
        failWith(e, failure, c);
    } catch (const Refusal& r) {
        // Rolled back first so that the locks on the request and the resolution are free while the
        // warning is read.
        c.rollback();
        ui::dialogs().warning(r.text);
    } catch (const std::exception&) {
        failWith(failure, c);
    }
    ReopenRequests(idWniosku);
    return false;
}

// Reads the changes from the database, not from the grid, which may show another item. Amounts
// keep four decimals like the plan rows they are added to, and the fixed order by year and source
// lets every run write in the same sequence.
std::vector<TdtmWnioskiWPI::TStoredChange> TdtmWnioskiWPI::changesOf(int idWniosku, int idZadania)
{
    std::vector<TChange> out;
    for (const QVariantMap& ch : rowsOf(main_.DB, s("select ROK, ID_ZF, cast(KWOTA as numeric(18,4)) as KWOTA from PB_WNIOSKI_WPI_ZF"
                                                    " where ID_WNIOSKU=:W and ID_ZADANIA=:Z order by ROK, ID_ZF"),
                                        {{s("W"), idWniosku}, {s("Z"), idZadania}}))
        out.push_back({ch.value(s("ROK")).toString().trimmed(), ch.value(s("ID_ZF")).toInt(), decimalOf(ch.value(s("KWOTA")))});
    return out;
}

// Works on an approved request whose row and resolution are locked by Run. First it looks for
// other requests that already brought the same tasks into this resolution, then for each item adds
// the task version and last the financing changes. Any throw undoes the whole inclusion through
// Run's rollback.
void TdtmWnioskiWPI::include(const TRequestRow& r)
{
    db::Connection& c = main_.DB;
    const auto items = rowsOf(c, s("select ID_ZADANIA, STAT_KONTR from PB_WNIOSKI_WPI_ZAD where ID_WNIOSKU=:W order by ID_ZADANIA"), {{s("W"), r.id}});
    // The id list becomes a condition of the statement, and without items there is nothing to
    // conflict with.
    if (!items.empty()) {
        std::vector<int> ids;
        for (const QVariantMap& it : items) ids.push_back(it.value(s("ID_ZADANIA")).toInt());
        const organ_budget::TBoundList list = organ_budget::BindIds(s("z.ID_ZADANIA"), ids, s("Z"));
        QVariantMap params = list.params;
        params.insert(s("U"), idUchwaly_);
        params.insert(s("ST"), int(wsIncluded));
        params.insert(s("SELF"), r.id);
        std::vector<std::pair<QString, QString>> conflicts;
        // The other requests are found through their proposals (ID_UCHWALY minus the request id).
        // The request itself is left out by SELF, and requests in other resolutions do not count.
        for (const QVariantMap& row : rowsOf(c,
                                             s("select z.KOD_Z, w.NR_W from PB_ZADANIA z join PB_WNIOSKI_WPI w on w.ID_WNIOSKU=-z.ID_UCHWALY"
                                               " where w.ID_UCHWALY=:U and w.STATUS=:ST and w.ID_WNIOSKU<>:SELF and ") +
                                                 list.condition + s(" order by w.NR_W, z.KOD_Z"),
                                             params))
            conflicts.emplace_back(row.value(s("NR_W")).toString(), row.value(s("KOD_Z")).toString());
        if (!conflicts.empty()) throw Refusal(ConflictMessage(conflicts));
    }
    const QStringList cols = proposalColumns(c);
    TPlanRows plan(c, idUchwaly_, RokText(), UserId(), QDateTime(Today(), QTime::currentTime()));
    int index = 0;
    for (const QVariantMap& it : items) {
        // A hook, called if set, with the number of the item counted from 0 and before anything of
        // it is written; exclude calls it in the same way.
        if (beforeItem) beforeItem(index);
        ++index;
        const int z = it.value(s("ID_ZADANIA")).toInt();
        const QString kind = it.value(s("STAT_KONTR")).toString().trimmed();
        const QVariantMap p = readTask(s("ID_ZADANIA=:Z and ID_UCHWALY=:U"), {{s("Z"), z}, {s("U"), -r.id}});
        if (p.isEmpty()) throw std::runtime_error("proposal missing");
        // The copy is made inside the database from the proposal, which stays as it is for the
        // lists, the print and a later exclusion. Only the version number and ID_UCHWALY differ:
        // the plus id makes the row count as a version and lets exclude find it.
        const QString copy = s("insert into PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_UCHWALY, ") + cols.join(s(", ")) + s(") select ID_ZADANIA, :H, :PLUS, ") +
                             cols.join(s(", ")) + s(" from PB_ZADANIA where ID_ZADANIA=:Z and ID_UCHWALY=:MINUS");
        if (kind.startsWith(QLatin1String("NZ"))) {
            // The proposal of a new task carries number 0, so its first version is 1.
            c.execute(copy, {{s("H"), 1}, {s("PLUS"), r.id}, {s("Z"), z}, {s("MINUS"), -r.id}});
        } else if (kind.startsWith(QLatin1String("ZW"))) {
            const QDate from = p.value(s("DATAH_OD")).toDate();
            const QVariantMap cur =
                readTask(s("ID_ZADANIA=:Z and ID_ZHIST=(select max(w.ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA=:Z and w.ID_UCHWALY>=0)"),
                         {{s("Z"), z}});
            if (cur.isEmpty()) throw std::runtime_error("current version missing");
            const QDate curFrom = cur.value(s("DATAH_OD")).toDate();
            // The current version will end the day before the new one starts. If that start is not
            // later than the current one's, the current version would end before it began.
            if (!from.isValid() || (curFrom.isValid() && from <= curFrom))
                throw Refusal(QStringLiteral("Zadanie %1: wersja z wniosku zaczyna obowiązywać nie później niż obecna wersja zadania (%2)."
                                             " Wniosek nie może być włączony do uchwały.")
                                  .arg(p.value(s("KOD_Z")).toString().trimmed(), curFrom.toString(data::kDateFormat)));
            // Example: the new version starts on 1 July 2024, so the current one gets 30 June 2024
            // as its last day, and no day has two versions or none.
            c.execute(s("update PB_ZADANIA set DATAH_DO=:D where ID_ZADANIA=:Z and ID_ZHIST=:H"),
                      {{s("D"), from.addDays(-1)}, {s("Z"), z}, {s("H"), cur.value(s("ID_ZHIST"))}});
            // The number is taken over all rows of the task, proposals too: with versions 1 and 2
            // and this proposal numbered 3 the copy becomes 4 and is the new current version.
            const int h = c.scalar(s("select max(ID_ZHIST) from PB_ZADANIA where ID_ZADANIA=:Z"), {{s("Z"), z}}).toInt() + 1;
            c.execute(copy, {{s("H"), h}, {s("PLUS"), r.id}, {s("Z"), z}, {s("MINUS"), -r.id}});
        }
        // Runs for every kind, also +Z, which skipped both branches above. The signed change is
        // added to the resolution's row: 1000 with -300 becomes 700. Where the resolution has no
        // row for the year and source, one is made from the change alone.
        for (const TChange& ch : changesOf(r.id, z)) {
            const TPlanRow row = plan.find(z, ch);
            if (row.found)
                plan.update(z, ch, row, row.kwota + ch.kwota, true);
            else
                plan.insert(z, ch);
        }
    }
}

// Undoes include item by item: the copied version goes, the one before it is opened again and the
// amounts are taken off the plan. Missing data throws, and Run rolls everything back, so a request
// is not left partly excluded.
void TdtmWnioskiWPI::exclude(const TRequestRow& r)
{
    db::Connection& c = main_.DB;
    const auto items = rowsOf(c, s("select ID_ZADANIA, STAT_KONTR from PB_WNIOSKI_WPI_ZAD where ID_WNIOSKU=:W order by ID_ZADANIA"), {{s("W"), r.id}});
    TPlanRows plan(c, idUchwaly_, RokText(), UserId(), QDateTime(Today(), QTime::currentTime()));
    int index = 0;
    for (const QVariantMap& it : items) {
        if (beforeItem) beforeItem(index);
        ++index;
        const int z = it.value(s("ID_ZADANIA")).toInt();
        const QString kind = it.value(s("STAT_KONTR")).toString().trimmed();
        const int removed = c.execute(s("delete from PB_ZADANIA where ID_ZADANIA=:Z and ID_UCHWALY=:PLUS"), {{s("Z"), z}, {s("PLUS"), r.id}});
        // An item that changed the task must find its copy: its absence means the data moved meanwhile.
        if (removed == 0 && !kind.startsWith(QLatin1String("+Z"))) throw std::runtime_error("included version missing");
        // With the copy gone, the highest version left is the one include had closed, and it
        // becomes open-ended again. The order is needed: before the delete the search would find
        // the copy. A new task has no version left, so nothing is updated, and a row already
        // open-ended is not written.
        if (removed > 0)
            c.execute(s("update PB_ZADANIA set DATAH_DO=:END where ID_ZADANIA=:Z and ID_ZHIST=(select max(w.ID_ZHIST) from PB_ZADANIA w"
                        " where w.ID_ZADANIA=:Z and w.ID_UCHWALY>=0) and (DATAH_DO is null or DATAH_DO<>:END)"),
                      {{s("Z"), z}, {s("END"), kOpenEnd}});
        for (const TChange& ch : changesOf(r.id, z)) {
            // A change of 0 altered no amount, so there is nothing to take back and its plan row
            // need not exist.
            if (ch.kwota == kZero) continue;
            const TPlanRow row = plan.find(z, ch);
            if (!row.found) throw std::runtime_error("plan row missing");
            // A row that holds exactly the change is deleted, so a row inserted with 250 goes,
            // while one raised from 1000 to 1250 returns to 1000. A decrease works by its sign:
            // 700 minus -300 is 1000.
            if (row.kwota == ch.kwota)
                plan.remove(z, ch, row);
            else
                plan.update(z, ch, row, row.kwota - ch.kwota, false);
        }
    }
}

// ---------------------------------------------------------------- print

std::vector<TdtmWnioskiWPI::TPrintRow> TdtmWnioskiWPI::PrintRows(int idWniosku)
{
    // Gives each item as a pair: j the proposal, b the version with the highest number below it.
    // The number limit keeps the request's own copy out of b after inclusion, so a print shows the
    // same pair before and after. For a new task, numbered 0, b stays empty.
    std::vector<TPrintRow> out;
    db::Connection& c = main_.DB;
    for (const QVariantMap& it : rowsOf(c, s("select pz.ID_ZADANIA, pz.STAT_KONTR from PB_WNIOSKI_WPI_ZAD pz join PB_ZADANIA z"
                                             " on z.ID_ZADANIA=pz.ID_ZADANIA and z.ID_UCHWALY=-pz.ID_WNIOSKU where pz.ID_WNIOSKU=:W order by z.KOD_Z"),
                                        {{s("W"), idWniosku}})) {
        TPrintRow row;
        row.idZadania = it.value(s("ID_ZADANIA")).toInt();
        row.statKontr = it.value(s("STAT_KONTR")).toString().trimmed();
        row.j = readTask(s("ID_ZADANIA=:Z and ID_UCHWALY=:U"), {{s("Z"), row.idZadania}, {s("U"), -idWniosku}});
        row.b = readTask(s("ID_ZADANIA=:Z and ID_ZHIST=(select max(w.ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA=:Z and w.ID_UCHWALY>=0"
                           " and w.ID_ZHIST<:H)"),
                         {{s("Z"), row.idZadania}, {s("H"), row.j.value(s("ID_ZHIST"))}});
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace tarvo::multiyear
