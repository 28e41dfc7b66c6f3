/*
 * Moves a forecast version from state to state and creates new ones, optionally filled from
 * another resolution's adopted version. Both public operations commit what is pending, lock the
 * resolution's row where its versions must not change meanwhile, write, and commit once at the
 * end. Every refusal or caught error after that first commit goes through failed or fromError,
 * which roll back, so a half-made step or copy is not kept. The state a step needs is tested in
 * the UPDATE itself, not on what the screen last showed.
 */
#include "multiyear/forecast/WpfVersions.h"

#include "multiyear/forecast/ForecastLoad.h"
#include "multiyear/forecast/ForecastSave.h"
#include "multiyear/forecast/WpfCodes.h"
#include "platform/data/DataError.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/DecimalRange.h"
#include "unit_budget/plan/dtmBudzetJ.h"

namespace tarvo::multiyear {

namespace {

// One row per step. set and expected are pasted into the UPDATE of RunWpfStep, so they may use
// only the parameters bound there: TODAY, USER, V and U.
struct TStepSql {
    TWpfStep step;
    const char* question;
    const char* set;       // the columns the step writes
    const char* expected;  // the state the version must be in
};

// The numbers are the TWpfStatus codes. No row expects 10 or 11, so no step leads out of an
// archived or rejected version. Exclude writes only STATUS, so the version keeps its dates and
// reads as verified again.
const TStepSql kSteps[] = {
    {TWpfStep::Approve, "Czy jesteś pewien, że chcesz zatwierdzić wybraną prognozę ?", "DATAZATW = :TODAY, ZATWOPER = :USER",
     "STATUS = 1 AND DATAZATW IS NULL"},
    {TWpfStep::Verify, "Czy jesteś pewien, że chcesz wstępnie przyjąć wybraną prognozę ?", "DATAWERYF = :TODAY, WERYFOPER = :USER",
     "STATUS = 1 AND DATAZATW IS NOT NULL AND DATAWERYF IS NULL"},
    {TWpfStep::Include, "Czy jesteś pewien, że chcesz włączyć wybrany projekt prognozy do uchwały?", "STATUS = 9",
     "STATUS = 1 AND DATAWERYF IS NOT NULL"},
    {TWpfStep::Exclude, "Czy jesteś pewien, że chcesz usunąć wybrany projekt prognozy z uchwały ?", "STATUS = 1", "STATUS = 9"},
    {TWpfStep::Reject, "Operacja jest nieodwracalna! Czy jesteś pewien, że chcesz odrzucić wybraną prognozę ?", "STATUS = 11",
     "STATUS = 1"},
    {TWpfStep::Archive, "Czy jesteś pewien, że chcesz przenieść wybraną prognozę do archiwum?", "STATUS = 10", "STATUS = 1"},
};

const TStepSql& stepOf(TWpfStep step)
{
    // A step added to TWpfStep needs its row in kSteps; without one the search falls through to
    // the first row, the approval.
    for (const TStepSql& s : kSteps)
        if (s.step == step) return s;
    return kSteps[0];
}

TWpfResult failed(db::Connection& conn, const QString& message)
{
    // Ends the transaction, which also releases the lock taken on the resolution.
    conn.rollback();
    return {false, message, 0};
}

TWpfResult fromError(db::Connection& conn, const db::DbError& e, const QString& prefix = {})
{
    conn.rollback();
    // A lock conflict gets the shared message alone; the prefix and the database's text are for
    // the other errors.
    if (e.is(db::ErrorKind::LockConflict)) return {false, db::kLockConflictMessage, 0};
    return {false, prefix + e.text(), 0};
}

// Both callers ask this after lockResolution, so that the count is taken while the resolution's
// row is held.
int adoptedVersions(db::Connection& conn, int idUchwaly)
{
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG WHERE ID_UCHWALY = :U AND STATUS = 9"),
                       {{QStringLiteral("U"), idUchwaly}})
        .toInt();
}

// Locks the resolution's row; its STATUS, or -1 when it is gone.
int lockResolution(db::Connection& conn, int idUchwaly)
{
    // The lock lasts until the transaction ends, so callers must not commit between this and their
    // last write.
    db::Statement st(conn, QStringLiteral("SELECT STATUS FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U WITH LOCK"));
    st.bind(QStringLiteral("U"), idUchwaly);
    st.execute();
    const int status = st.next() ? int(st.intValue(0)) : -1;
    st.close();
    return status;
}

// The adopted version's rows of the copy source as rows of `version`: the amounts of the years up
// to the budget year and of later years derived from amounts, and every indicator.
void copyAdopted(db::Connection& conn, int version, int copySource, const QString& rok, const std::vector<TWpfItem>& items)
{
    // Positions whose item is not in the caller's list are left out of the copy.
    QStringList known;
    for (const TWpfItem& it : items) known << it.id;
    db::Statement source(conn, QStringLiteral("SELECT poz.IDD, poz.ID_S_POZ FROM PB_WPF_PROG_POZ poz JOIN PB_WPF_PROG p"
                                              " ON p.ID_WPF_PROG = poz.ID_WPF_PROG WHERE p.ID_UCHWALY = :U AND p.STATUS = 9"
                                              " ORDER BY poz.ID_S_POZ, poz.IDD"));
    source.bind(QStringLiteral("U"), copySource);
    source.execute();
    // The source positions are collected first; the inserts below then work from this list.
    std::vector<std::pair<int, QString>> positions;
    while (source.next()) {
        // Trimmed so that padding from the column does not keep the id from matching.
        const QString id = source.value(1).toString().trimmed();
        if (known.contains(id)) positions.emplace_back(int(source.intValue(0)), id);
    }
    db::Statement insert(conn, QStringLiteral("INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ) VALUES (0, :V, :S) RETURNING IDD"));
    // With the budget year 2024, an amount of 2023 or 2024 is copied whatever its indicator. One
    // of 2026 is copied only if its indicator has ATTR -2 (waFromAmount). The left join keeps the
    // early years that have no indicator row; a later year without one is dropped, as its ATTR is
    // null.
    db::Statement amounts(conn, QStringLiteral("INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC)"
                                               " SELECT 0, :NEW, w.ROK, w.WARTOSC FROM PB_WPF_PROG_WART w"
                                               " LEFT JOIN PB_WPF_PROG_WSK k ON k.IDD = w.IDD AND k.ROK = w.ROK"
                                               " WHERE w.IDD = :OLD AND (w.ROK <= :ROK OR k.ATTR = -2)"));
    // Indicators of all years go along, since RecalculateByIndicators projects the later amounts
    // from them.
    db::Statement indicators(conn, QStringLiteral("INSERT INTO PB_WPF_PROG_WSK (IDD_WSK, IDD, ROK, WARTOSC, ATTR)"
                                                  " SELECT 0, :NEW, ROK, WARTOSC, ATTR FROM PB_WPF_PROG_WSK WHERE IDD = :OLD"));
    for (const auto& [old, id] : positions) {
        insert.bind(QStringLiteral("V"), version);
        insert.bind(QStringLiteral("S"), id);
        insert.execute();
        // The new position's key ties the copied amounts and indicators to it, so it is read
        // before they are inserted.
        const int fresh = insert.next() ? insert.value(0).toInt() : 0;
        insert.close();
        amounts.bindAll({{QStringLiteral("NEW"), fresh}, {QStringLiteral("OLD"), old}, {QStringLiteral("ROK"), rok}});
        amounts.execute();
        indicators.bindAll({{QStringLiteral("NEW"), fresh}, {QStringLiteral("OLD"), old}});
        indicators.execute();
    }
}

}  // namespace

// The questions hold Polish letters in UTF-8, hence fromUtf8; the SQL parts of the table are plain
// ASCII and go in as Latin-1.
QString WpfStepQuestion(TWpfStep step) { return QString::fromUtf8(stepOf(step).question); }

TWpfResult RunWpfStep(db::Connection& conn, TWpfStep step, int idUchwaly, int idWpfProg, int userId, const QDate& today)
{
    const TStepSql& s = stepOf(step);
    try {
        // Starts the step in a fresh transaction. Whatever the caller had pending is committed
        // here and is not undone by a later refusal.
        conn.commit();
        if (step == TWpfStep::Include || step == TWpfStep::Exclude) {
            // Under the resolution's lock: it is still open and (for an inclusion) holds no adopted version.
            if (lockResolution(conn, idUchwaly) != 1) return failed(conn, unit_budget::kVersionStateChanged);
            // An exclusion skips this count, because the version it removes is itself the adopted
            // one.
            if (step == TWpfStep::Include && adoptedVersions(conn, idUchwaly) > 0)
                return failed(conn, unit_budget::kVersionStateChanged);
        }
        // The WHERE carries the expected state and the resolution, so a version moved on at
        // another desk, or belonging to another resolution, matches no row and the step is
        // refused.
        const int n = conn.execute(QStringLiteral("UPDATE PB_WPF_PROG SET %1, LASTMODIFY = :TODAY, LASTOPERMOD = :USER"
                                                  " WHERE ID_WPF_PROG = :V AND ID_UCHWALY = :U AND %2")
                                       .arg(QLatin1String(s.set), QLatin1String(s.expected)),
                                   {{QStringLiteral("TODAY"), today},
                                    {QStringLiteral("USER"), userId},
                                    {QStringLiteral("V"), idWpfProg},
                                    {QStringLiteral("U"), idUchwaly}});
        if (n != 1) return failed(conn, unit_budget::kVersionStateChanged);
        // Including one version rejects the resolution's remaining open ones. This must follow the
        // update above: the included version already has status 9 and is passed over, while before
        // it the version would be rejected too. A later exclusion does not bring the rejected ones
        // back.
        if (step == TWpfStep::Include)
            conn.execute(QStringLiteral("UPDATE PB_WPF_PROG SET STATUS = 11 WHERE ID_UCHWALY = :U AND STATUS = 1"),
                         {{QStringLiteral("U"), idUchwaly}});
        conn.commit();
        return {true, {}, idWpfProg};
    } catch (const db::DbError& e) {
        return fromError(conn, e);
    }
}

TWpfResult CreateWpfVersion(db::Connection& conn, const TNewWpf& v, const std::vector<TWpfItem>& items)
{
    // Checked before the connection is touched, so a refused horizon leaves the caller's
    // transaction as it was.
    const QString yearsRefused = CheckForecastYears(v.rok, v.rokDo);
    if (!yearsRefused.isEmpty()) return {false, yearsRefused, 0};
    try {
        conn.commit();
        // The lock comes first in the condition, so the count runs under it. Unlike the include
        // and exclude steps, this asks only that the resolution exists, not that its status is 1.
        if (lockResolution(conn, v.idUchwaly) < 0 || adoptedVersions(conn, v.idUchwaly) > 0)
            return failed(conn, unit_budget::kVersionStateChanged);
        // One past the highest number, so gaps stay: versions 1, 2 and 4 give 5, and none gives 1.
        const int wersja =
            conn.scalar(QStringLiteral("SELECT COALESCE(MAX(WERSJA), 0) FROM PB_WPF_PROG WHERE ID_UCHWALY = :U"),
                        {{QStringLiteral("U"), v.idUchwaly}})
                .toInt() +
            1;
        // Opened with status 1 and without approval or verification dates, so the new version can
        // be edited at once.
        const int id = conn.scalar(QStringLiteral("INSERT INTO PB_WPF_PROG (ID_WPF_PROG, NR, ROK, ROK_OD, ROK_DO, STATUS, WERSJA,"
                                                  " STARTOPER, LASTOPERMOD, DATAROZP, LASTMODIFY, ID_UCHWALY)"
                                                  " VALUES (0, :NR, :ROK, :ROK, :DO, 1, :W, :USER, :USER, :TODAY, :TODAY, :U)"
                                                  " RETURNING ID_WPF_PROG"),
                                   {{QStringLiteral("NR"), v.nr},
                                    {QStringLiteral("ROK"), v.rok},
                                    {QStringLiteral("DO"), v.rokDo.trimmed()},
                                    {QStringLiteral("W"), wersja},
                                    {QStringLiteral("USER"), v.userId},
                                    {QStringLiteral("TODAY"), v.today},
                                    {QStringLiteral("U"), v.idUchwaly}})
                           .toInt();
        // Without a source only the version's own row is created.
        if (v.copySource) {
            // The copied rows must be in place before LoadForecast, which reads them on the same
            // connection, still uncommitted.
            copyAdopted(conn, id, v.copySource, v.rok, items);
            const std::unique_ptr<TForecastModel> m =
                LoadForecast(conn, items, {id, v.nr, v.rok.toInt(), v.rokDo.trimmed().toInt(), wsOpen, {}});
            // As the grids load an open version: the items kept from the multi-year limits follow
            // their formulas before anything is projected from them.
            // Their formulas run once: the refresh after the projection takes the same results over
            // (nothing they read is written in between).
            TLimitFormulaResults limits;
            if (const TFetchResult f = RefreshLimitItems(conn, *m, v.current, limits); !f.ok)
                return failed(conn, kForecastCreateFailed + f.message);
            if (v.recalculate) {
                // The first year's amounts are fetched before the projection, so that later years
                // are projected from the fresh values.
                const TFetchResult f = FetchBudgetValues(conn, *m, m->FirstYear(), v.current, false);
                if (!f.ok) return failed(conn, kForecastCreateFailed + f.message);
            }
            m->RecalculateByIndicators(v.recalculate);
            // A projection may have moved them off their formulas again (a year after one of 0
            // cannot be projected); the copy keeps what the grids will show when it is opened.
            if (const TFetchResult f = RefreshLimitItems(conn, *m, v.current, limits); !f.ok)
                return failed(conn, kForecastCreateFailed + f.message);
            // Writes inside this transaction without committing, where SaveForecast would commit
            // or roll back by itself; the version and its rows therefore become visible together.
            SaveForecastRows(conn, id, *m);
        }
        conn.commit();
        return {true, {}, id};
    } catch (const db::DbError& e) {
        return fromError(conn, e, kForecastCreateFailed);
    } catch (const data::DataError& e) {
        // Raised among others by SaveForecastRows when a stored row no longer matches the one
        // loaded; the new version is rolled back with it.
        return failed(conn, kForecastCreateFailed + e.text());
    } catch (const tarvo::DecimalRangeError& e) {
        return failed(conn, kForecastCreateFailed + e.text());
    }
}

}  // namespace tarvo::multiyear
