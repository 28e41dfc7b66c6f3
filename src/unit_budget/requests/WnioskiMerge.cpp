// The merge of budget requests into the unit's plan versions and the approval of task changes.
// Amounts are summed at four decimal places (halves to even) and a sum is tested for zero in the
// same arithmetic. The merge key of a position is its classification, task and flow: flows share
// paragraph tables, so an income amount must not land in a position of another income flow.
// Everything here runs in the caller's transaction; statements are prepared once per operation.
// Which request positions a plan version carries is kept beside the plan (PB_BUDZET_J_WN_POZ) by
// the merge itself, so that taking a request back subtracts it only from the versions that hold it
// (a version made after the inclusion without its requests holds none).

#include "unit_budget/requests/WnioskiMerge.h"
#include "unit_budget/WaitScope.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/tasks/ZadaniaRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

namespace tarvo::unit_budget {

// ---- Statements ----

const QString kMergeLocateSql = QStringLiteral(
    "select IDD, WARTOSC from PB_BUDZET_J_POZ where IDSPRAW=:IDSPRAW and DZIAL is not distinct from :DZIAL"
    " and ROZDZIAL is not distinct from :ROZDZIAL and PAR is not distinct from :PAR and PAR4 is not distinct from :PAR4"
    " and ID_ZADANIA is not distinct from :ID_ZADANIA and PRZEPLYW is not distinct from :PRZEPLYW");
// MergeSources reads these columns by position (KWOTA is 3, ID_UCHWALY is 4), so a change to the
// order here has to be made there too.
const QString kMergeSourcesSql =
    QStringLiteral("select ID_ZF, ROK, ROKB, KWOTA, ID_UCHWALY from PB_ZADANIA_K where ID_ZADANIA=:ID_ZADANIA and IDD=:IDD");
const QString kMergeSourceUpdateSql = QStringLiteral(
    "update PB_ZADANIA_K set KWOTA=:KWOTA, LASTMODIFY=:AT, LASTOPERMOD=:OPER where ID_ZADANIA=:ID_ZADANIA and IDD=:IDD"
    " and ID_ZF=:ID_ZF and ROK=:ROK and ROKB=:ROKB and ID_UCHWALY=:ID_UCHWALY");
const QString kMergeSourceDeleteSql = QStringLiteral(
    "delete from PB_ZADANIA_K where ID_ZADANIA=:ID_ZADANIA and IDD=:IDD and ID_ZF=:ID_ZF and ROK=:ROK and ROKB=:ROKB"
    " and ID_UCHWALY=:ID_UCHWALY");
// A row made by the merge carries ID_UCHWALY 0. MergeSources puts the same 0 into its in-memory
// row, because the update and delete statements match on that column as well.
const QString kMergeSourceInsertSql = QStringLiteral(
    "insert into PB_ZADANIA_K (ID_ZADANIA, ROKB, ROK, ID_ZF, RODZAJ, KWOTA, DATA, LASTMODIFY, IDD, ID_UCHWALY, LASTOPERMOD)"
    " values (:ID_ZADANIA, :ROKB, :ROK, :ID_ZF, :RODZAJ, :KWOTA, null, :AT, :IDD, 0, :OPER)");
const QString kMergePositionUpdateSql = QStringLiteral("update PB_BUDZET_J_POZ set WARTOSC=:WARTOSC where IDD=:IDD");
const QString kMergePositionDeleteSql = QStringLiteral("delete from PB_BUDZET_J_POZ where IDD=:IDD");
// IDSPRAW is the plan version and IDD the request position. Matching on the pair means that
// recording the same position twice still leaves one row.
const QString kMergeCarrySql = QStringLiteral(
    "update or insert into PB_BUDZET_J_WN_POZ (IDSPRAW, IDD) values (:IDSPRAW, :IDD) matching (IDSPRAW, IDD)");
const QString kMergeUncarrySql = QStringLiteral("delete from PB_BUDZET_J_WN_POZ where IDSPRAW=:IDSPRAW and IDD=:IDD");
// The 0 given for IDD is only a placeholder in the values. The id that Merge goes on to use for
// the financing rows is the one handed back by RETURNING.
const QString kMergePositionInsertSql = QStringLiteral(
    "insert into PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR,"
    " STAT_KONTR) values (0, :IDSPRAW, :ID_ZADANIA, :DZIAL, :ROZDZIAL, :PAR, :PAR4, :WARTOSC, :PRZEPLYW, :ID_ZRFIN, :ID_KONTR,"
    " :STAT_KONTR) returning IDD");

namespace {

// positionOf picks these columns up by index, so the two lists must keep the same order.
const QString kPositionColumnsOfRequest =
    QStringLiteral("p.IDD, p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.PRZEPLYW, p.ID_ZRFIN, p.ID_KONTR,"
                   " p.STAT_KONTR");

// Ids and classification parts stay QVariant, so a null survives as null and can later be matched
// or inserted as null. Only the amount is turned into a number, rounded to four places: a double
// such as 0.30000000000000004 becomes 0.3000, which is what makes later comparisons with zero
// dependable.
TRequestPosition positionOf(db::Statement& s)
{
    TRequestPosition q;
    q.idd = s.value(0).toInt();
    q.idZadania = s.value(1);
    q.dzial = s.value(2);
    q.rozdzial = s.value(3);
    q.par = s.value(4);
    q.par4 = s.value(5);
    q.wartosc = Decimal::fromDoubleHalfEven(s.value(6).toDouble(), 4);
    q.przeplyw = s.value(7);
    q.idZrfin = s.value(8);
    q.idKontr = s.value(9);
    q.statKontr = s.value(10);
    return q;
}

}  // namespace

// Reads positions and then their financing rows with two queries that share `where` and `params`.
// The condition may use the aliases p (position) and w (request version), and it is spliced into
// the SQL as text, so values belong in `params`. Rows of flow 'Z' are left out, and so are rows
// whose PRZEPLYW is null, because a comparison with null is not true. The result is in IDD order;
// a position without financing rows comes back with empty `sources`.
std::vector<TRequestPosition> ReadRequestPositions(db::Connection& db, const QString& where, const QVariantMap& params)
{
    std::vector<TRequestPosition> rows;
    // Maps a position's IDD to its place in `rows`. A place stays valid while the vector grows,
    // where a pointer to an element would not.
    QHash<int, size_t> index;
    {
        db::Statement s(db, QStringLiteral("select ") + kPositionColumnsOfRequest +
                                QStringLiteral(" from PB_WNIOSEK_J_POZ p join PB_WNIOSEK_J w on p.IDSPRAW=w.IDSPRAW where ") + where +
                                QStringLiteral(" and p.PRZEPLYW<>'Z' order by p.IDD"));
        s.bindAll(params);
        s.execute();
        while (s.next()) {
            index.insert(s.value(0).toInt(), rows.size());
            rows.push_back(positionOf(s));
        }
    }
    db::Statement s(db, QStringLiteral("select z.IDD, z.ID_ZF, z.ROK, z.ROKB, z.RODZAJ, z.KWOTA, z.ID_ZADANIA from PB_WNIOSEK_J_POZ p"
                                       " join PB_WNIOSEK_J w on p.IDSPRAW=w.IDSPRAW join PB_ZADANIA_K z on z.IDD=p.IDD where ") +
                            where + QStringLiteral(" and p.PRZEPLYW<>'Z' order by z.IDD, z.ID_ZF"));
    s.bindAll(params);
    s.execute();
    while (s.next()) {
        const auto it = index.constFind(s.value(0).toInt());
        // The financing rows come from a separate query, so one whose position was not read above
        // has nowhere to go and is passed over.
        if (it == index.constEnd()) continue;
        TRequestSource r;
        r.idZf = s.value(1).toInt();
        r.rok = s.value(2);
        r.rokb = s.value(3);
        r.rodzaj = s.value(4);
        r.kwota = Decimal::fromDoubleHalfEven(s.value(5).toDouble(), 4);
        r.idZadania = s.value(6);
        rows[it.value()].sources.push_back(std::move(r));
    }
    return rows;
}

// ---- The merger ----

TPlanMerger::TPlanMerger(db::Connection& db, int user, const QDateTime& at)
    : at_(at),
      user_(user),
      locate_(db, kMergeLocateSql),
      sources_(db, kMergeSourcesSql),
      sourceUpdate_(db, kMergeSourceUpdateSql),
      sourceDelete_(db, kMergeSourceDeleteSql),
      sourceInsert_(db, kMergeSourceInsertSql),
      positionUpdate_(db, kMergePositionUpdateSql),
      positionDelete_(db, kMergePositionDeleteSql),
      positionInsert_(db, kMergePositionInsertSql),
      carry_(db, kMergeCarrySql),
      uncarry_(db, kMergeUncarrySql)
{
}

// Gives version `dest` the same record of carried request positions as `source`. mergeIntoPlans
// finds the versions to subtract from by these rows, so without them a later take-back would pass
// `dest` over even if its amounts include the request.
void CopyCarriedRequests(db::Connection& db, int source, int dest)
{
    db.execute(QStringLiteral("insert into PB_BUDZET_J_WN_POZ (IDSPRAW, IDD) select :DEST, IDD from PB_BUDZET_J_WN_POZ where IDSPRAW=:SOURCE"),
               {{QStringLiteral("DEST"), dest}, {QStringLiteral("SOURCE"), source}});
}

// Finds the plan position with the same classification, task and flow as `q` in version `idSpraw`
// and returns its IDD, or 0 when there is none. The SQL compares with "is not distinct from", so a
// null part matches a null part; a plain "=" would never find positions without a task or PAR4.
// `wartosc` is optional and is written only when a position is found, so the caller has to start
// it at a sensible value.
int TPlanMerger::Locate(int idSpraw, const TRequestPosition& q, Decimal* wartosc)
{
    locate_.bind(QStringLiteral("IDSPRAW"), idSpraw);
    locate_.bind(QStringLiteral("DZIAL"), q.dzial);
    locate_.bind(QStringLiteral("ROZDZIAL"), q.rozdzial);
    locate_.bind(QStringLiteral("PAR"), q.par);
    locate_.bind(QStringLiteral("PAR4"), q.par4);
    locate_.bind(QStringLiteral("ID_ZADANIA"), q.idZadania);
    locate_.bind(QStringLiteral("PRZEPLYW"), q.przeplyw);
    locate_.execute();
    int idd = 0;
    if (locate_.next()) {
        idd = locate_.value(0).toInt();
        if (wartosc) *wartosc = Decimal::fromDoubleHalfEven(locate_.value(1).toDouble(), 4);
    }
    // The statement is shared by all calls on this merger, so its cursor is closed before it is
    // bound and executed again.
    locate_.close();
    return idd;
}

// Adds or subtracts the financing rows of `q` on plan position `planIdd` and tells whether any are
// left there for the position's task. Rows are paired by ID_ZF alone: the years of the plan row
// stay as they are. For example, a plan row of 100 and a request row of 40 give 140 when included;
// taking back 100 from 100 gives zero, the row is deleted, and with no other row the result is
// false.
bool TPlanMerger::MergeSources(int planIdd, const TRequestPosition& q, int factor)
{
    struct Row {
        int idZf;
        QVariant rok, rokb, idUchwaly;
        Decimal kwota;
        bool gone = false;
    };
    // The plan's rows are held in memory and kept in step with each write, so two request rows
    // with the same ID_ZF build on each other's result and not on the amount first read.
    std::vector<Row> plan;
    // Financing rows name the position's task; a position without one has task 0 on them.
    const QVariant task = q.idZadania.isNull() ? QVariant(0) : q.idZadania;
    sources_.bind(QStringLiteral("ID_ZADANIA"), task);
    sources_.bind(QStringLiteral("IDD"), planIdd);
    sources_.execute();
    while (sources_.next())
        plan.push_back({sources_.value(0).toInt(), sources_.value(1), sources_.value(2), sources_.value(4),
                        Decimal::fromDoubleHalfEven(sources_.value(3).toDouble(), 4)});
    sources_.close();
    // Counts the rows that still exist in the table. Deletes lower it and inserts raise it, which
    // saves a second query at the end.
    int left = int(plan.size());
    for (const TRequestSource& r : q.sources) {
        // Only the sign of `factor` matters; its size is not multiplied in.
        const Decimal add = factor < 0 ? -r.kwota : r.kwota;
        Row* found = nullptr;
        // A deleted row stays in the vector and is skipped by its `gone` mark. A later request row
        // with the same ID_ZF is then inserted afresh instead of updating a row that no longer
        // exists.
        for (Row& s : plan)
            if (!s.gone && s.idZf == r.idZf) {
                found = &s;
                break;
            }
        if (found) {
            const Decimal sum = found->kwota + add;
            // A sum of exactly zero removes the row. Both statements share the key parameters
            // bound below, while KWOTA, AT and OPER exist only in the update and are therefore
            // bound only on that path.
            db::Statement& st = sum == Decimal() ? sourceDelete_ : sourceUpdate_;
            st.bind(QStringLiteral("ID_ZADANIA"), task);
            st.bind(QStringLiteral("IDD"), planIdd);
            st.bind(QStringLiteral("ID_ZF"), found->idZf);
            st.bind(QStringLiteral("ROK"), found->rok);
            st.bind(QStringLiteral("ROKB"), found->rokb);
            st.bind(QStringLiteral("ID_UCHWALY"), found->idUchwaly);
            if (sum == Decimal()) {
                found->gone = true;
                --left;
            } else {
                st.bind(QStringLiteral("KWOTA"), sum.toDouble());
                st.bind(QStringLiteral("AT"), at_);
                st.bind(QStringLiteral("OPER"), user_);
                found->kwota = sum;
            }
            st.execute();
        } else {
            // With no plan row to meet, the signed amount is inserted as it is: taking back 40
            // where nothing stands writes -40, so that the total stays right.
            sourceInsert_.bind(QStringLiteral("ID_ZADANIA"), task);
            sourceInsert_.bind(QStringLiteral("ROKB"), r.rokb);
            sourceInsert_.bind(QStringLiteral("ROK"), r.rok);
            sourceInsert_.bind(QStringLiteral("ID_ZF"), r.idZf);
            sourceInsert_.bind(QStringLiteral("RODZAJ"), r.rodzaj);
            sourceInsert_.bind(QStringLiteral("KWOTA"), add.toDouble());
            sourceInsert_.bind(QStringLiteral("AT"), at_);
            sourceInsert_.bind(QStringLiteral("IDD"), planIdd);
            sourceInsert_.bind(QStringLiteral("OPER"), user_);
            sourceInsert_.execute();
            // Growing the vector may move its elements, which does no harm here because `found` is
            // null on this path and is looked up anew for each request row.
            plan.push_back({r.idZf, r.rok, r.rokb, QVariant(0), add});
            ++left;
        }
    }
    return left > 0;
}

// Puts one request position into a plan version or takes it out, by the sign of `factor`. It
// records or removes the carry row, then looks for a plan position with the same key; if there is
// one its sources and amount change, otherwise a new one is inserted. It neither commits nor
// catches errors, so a failure halfway must be undone by the caller's rollback.
void TPlanMerger::Merge(int idSpraw, int factor, const TRequestPosition& q)
{
    // The carry row is keyed by the request position's IDD, not the plan position's. Several
    // request positions can be summed into one plan position, and each must remain separately
    // removable.
    db::Statement& carried = factor < 0 ? uncarry_ : carry_;
    carried.bind(QStringLiteral("IDSPRAW"), idSpraw);
    carried.bind(QStringLiteral("IDD"), q.idd);
    carried.execute();
    const Decimal add = factor < 0 ? -q.wartosc : q.wartosc;
    Decimal current;
    const int idd = Locate(idSpraw, q, &current);
    if (idd) {
        // The sources go first because their outcome decides whether the position itself may go.
        const bool hasSources = MergeSources(idd, q, factor);
        const Decimal sum = current + add;
        // A zero amount alone is not enough to delete. With 100 - 100 = 0 and no financing rows
        // left the position is removed; if another row remains, the position stays with amount 0
        // so that the row keeps its parent.
        if (!hasSources && sum == Decimal()) {
            positionDelete_.bind(QStringLiteral("IDD"), idd);
            positionDelete_.execute();
            return;
        }
        positionUpdate_.bind(QStringLiteral("WARTOSC"), sum.toDouble());
        positionUpdate_.bind(QStringLiteral("IDD"), idd);
        positionUpdate_.execute();
        return;
    }
    positionInsert_.bind(QStringLiteral("IDSPRAW"), idSpraw);
    positionInsert_.bind(QStringLiteral("ID_ZADANIA"), q.idZadania);
    positionInsert_.bind(QStringLiteral("DZIAL"), q.dzial);
    positionInsert_.bind(QStringLiteral("ROZDZIAL"), q.rozdzial);
    positionInsert_.bind(QStringLiteral("PAR"), q.par);
    positionInsert_.bind(QStringLiteral("PAR4"), q.par4);
    positionInsert_.bind(QStringLiteral("WARTOSC"), add.toDouble());
    positionInsert_.bind(QStringLiteral("PRZEPLYW"), q.przeplyw);
    positionInsert_.bind(QStringLiteral("ID_ZRFIN"), q.idZrfin);
    positionInsert_.bind(QStringLiteral("ID_KONTR"), q.idKontr);
    positionInsert_.bind(QStringLiteral("STAT_KONTR"), q.statKontr);
    positionInsert_.execute();
    // The returned id is needed for the financing rows, so a missing result row is treated as a
    // database error and reaches the caller's rollback.
    if (!positionInsert_.next()) throw db::DbError::plain(QStringLiteral("INSERT ... RETURNING gave no row"));
    const int newIdd = positionInsert_.value(0).toInt();
    positionInsert_.close();
    // The result is ignored on purpose of the rule for new positions: one just inserted stays even
    // when it has no financing rows.
    MergeSources(newIdd, q, factor);
}

// ---- The module's merge operations ----

namespace {

// Gives an empty list when the id does not exist or its flow is 'Z', so the callers below test for
// that before taking the first row.
std::vector<TRequestPosition> positionsOfIdd(db::Connection& db, int wniosekIdd)
{
    return ReadRequestPositions(db, QStringLiteral("p.IDD=:IDD_Q"), {{QStringLiteral("IDD_Q"), wniosekIdd}});
}

}  // namespace

// A result of 0 has two causes: the request position could not be read, or the plan version has no
// position with its key.
int TdtmBudzetJ::LocatePlanPosition(int idSpraw, int wniosekIdd)
{
    const auto rows = positionsOfIdd(db_, wniosekIdd);
    if (rows.empty()) return 0;
    TPlanMerger merger(db_, main_.UserId, now());
    return merger.Locate(idSpraw, rows.front());
}

// Changes only the financing rows; the amount of the plan position and the carry record are left
// alone. False means either that no rows remain or that the request position could not be read.
bool TdtmBudzetJ::MergeZrFin(int planIdd, int wniosekIdd, int factor)
{
    const auto rows = positionsOfIdd(db_, wniosekIdd);
    TPlanMerger merger(db_, main_.UserId, now());
    if (rows.empty()) return false;
    return merger.MergeSources(planIdd, rows.front(), factor);
}

// Works on one position in the caller's transaction. If the request position cannot be read,
// nothing is written, not even the carry row.
void TdtmBudzetJ::MergeWniosekPosition(int idSpraw, int factor, int wniosekIdd)
{
    const auto rows = positionsOfIdd(db_, wniosekIdd);
    if (rows.empty()) return;
    TPlanMerger merger(db_, main_.UserId, now());
    merger.Merge(idSpraw, factor, rows.front());
}

// Chooses the plan versions, reads the request positions that concern them, then merges each
// position into each version. Errors pass through to the caller and nothing is committed here, so
// either all versions take the change or the caller's rollback leaves them all as they were.
void TdtmBudzetJ::mergeIntoPlans(int idWniosku, int factor, bool createVersion)
{
    const QDateTime at = now();
    const int uchwala = CurrentUchwala();
    const QVariant jbOfRequest =
        db_.scalar(QStringLiteral("select ID_JB from PB_WNIOSKI where ID_WNIOSKU=:ID"), {{QStringLiteral("ID"), idWniosku}});
    // The request's own unit decides which plan is touched; the current unit stands in only when
    // the request names none.
    const int jb = jbOfRequest.isNull() ? CurrentJb() : jbOfRequest.toInt();

    std::vector<int> versions;
    {
        // Taking a request back touches only the versions that carry some of it.
        db::Statement s(db_, QStringLiteral("select IDSPRAW from PB_BUDZET_J bj where ID_UCHWALY=:ID_UCHWALY and ID_JB=:ID_JB"
                                            " and STATUS<>:STAT_A") +
                                 (factor < 0 ? QStringLiteral(" and exists (select 1 from PB_BUDZET_J_WN_POZ c join PB_WNIOSEK_J_POZ p"
                                                              " on p.IDD=c.IDD join PB_WNIOSEK_J w on w.IDSPRAW=p.IDSPRAW"
                                                              " where c.IDSPRAW=bj.IDSPRAW and w.ID_UCHWALY=:ID_WNIOSKU)")
                                             : QString()) +
                                 QStringLiteral(" order by WERSJA"));
        s.bind(QStringLiteral("ID_UCHWALY"), uchwala);
        s.bind(QStringLiteral("ID_JB"), jb);
        s.bind(QStringLiteral("STAT_A"), int(bsArchived));
        // The parameter occurs in the SQL text only when a request is taken back, so it is bound
        // only then.
        if (factor < 0) s.bind(QStringLiteral("ID_WNIOSKU"), idWniosku);
        s.execute();
        while (s.next()) versions.push_back(s.value(0).toInt());
    }
    // Reached when the unit has no version outside the archive. The new number still counts
    // archived ones: with archived versions 1 and 2 the new version gets 3.
    if (versions.empty() && createVersion) {
        const QVariant id = db_.scalar(
            QStringLiteral("insert into PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, STARTOPER, LASTMODIFY, LASTOPERMOD,"
                           " ID_UCHWALY) values (0, :ID_JB, :ROK, 1, (select coalesce(max(WERSJA), 0) + 1 from PB_BUDZET_J"
                           " where ID_UCHWALY=:ID_UCHWALY and ID_JB=:ID_JB), :AT, :OPER, :AT, :OPER, :ID_UCHWALY) returning IDSPRAW"),
            {{QStringLiteral("ID_JB"), jb},
             {QStringLiteral("ROK"), CurrentYear()},
             {QStringLiteral("AT"), at},
             {QStringLiteral("OPER"), main_.UserId},
             {QStringLiteral("ID_UCHWALY"), uchwala}});
        versions.push_back(id.toInt());
    }

    // Included: the positions of the request's versions that are not archived, into every version.
    // Taken back: from each version exactly the positions it carries.
    std::vector<std::vector<TRequestPosition>> positions;
    size_t steps = 0;
    // On inclusion a single list serves all versions, so 3 versions and 4 positions make 12 steps.
    // On a take-back there is one list per version, in the order of `versions`; the loop at the
    // end picks the list accordingly.
    if (factor > 0) {
        positions.push_back(ReadRequestPositions(db_, QStringLiteral("w.STATUS<>10 and w.ID_UCHWALY=:ID_WNIOSKU"),
                                                 {{QStringLiteral("ID_WNIOSKU"), idWniosku}}));
        steps = versions.size() * positions.front().size();
    } else {
        // All lists are read before the first merge, since merging removes the very carry rows by
        // which these positions are selected.
        for (const int version : versions) {
            positions.push_back(ReadRequestPositions(
                db_,
                QStringLiteral("w.ID_UCHWALY=:ID_WNIOSKU and exists (select 1 from PB_BUDZET_J_WN_POZ c where c.IDSPRAW=:CARRIER"
                               " and c.IDD=p.IDD)"),
                {{QStringLiteral("ID_WNIOSKU"), idWniosku}, {QStringLiteral("CARRIER"), version}}));
            steps += positions.back().size();
        }
    }
    TPlanMerger merger(db_, main_.UserId, at);
    TProgress progress{int(steps)};
    int n = 0;
    for (size_t v = 0; v < versions.size(); ++v)
        for (const TRequestPosition& q : positions[factor > 0 ? 0 : v]) {
            // The counter is raised before the comparison, so the first position is number 1 and a
            // setting of 0 never stops the merge. The positions before the chosen one are already
            // written when the error is thrown.
            if (++n == FailMergeAtPosition) throw db::DbError::plain(QStringLiteral("merge stopped on purpose"));
            merger.Merge(versions[v], factor, q);
            progress.step();
        }
}

// Inclusion may create a first plan version; a take-back below may not, and does nothing when no
// version carries the request.
void TdtmBudzetJ::AddWniosekToPlans(int idWniosku) { mergeIntoPlans(idWniosku, +1, true); }

void TdtmBudzetJ::RemoveWniosekFromPlans(int idWniosku) { mergeIntoPlans(idWniosku, -1, false); }

// Brings the positions of request versions with STATUS 9, for this plan version's unit and the
// current ID_UCHWALY, into one plan version. Unlike the merges above it ends the transaction
// itself: it commits on success, and on a database error it rolls back and shows a message, so the
// caller's earlier uncommitted work on the connection shares that fate.
void TdtmBudzetJ::MergeIncludedWnioski(int idSpraw)
{
    const QVariant jb = db_.scalar(QStringLiteral("select ID_JB from PB_BUDZET_J where IDSPRAW=:S"), {{QStringLiteral("S"), idSpraw}});
    try {
        const std::vector<TRequestPosition> positions = ReadRequestPositions(
            db_,
            QStringLiteral("w.STATUS=9 and w.ID_UCHWALY in (select ID_WNIOSKU from PB_WNIOSKI where ID_UCHWALY=:ID_UCHWALY"
                           " and ID_JB=:ID_JB)"),
            {{QStringLiteral("ID_UCHWALY"), CurrentUchwala()}, {QStringLiteral("ID_JB"), jb}});
        TPlanMerger merger(db_, main_.UserId, now());
        for (const TRequestPosition& q : positions) merger.Merge(idSpraw, +1, q);
        db_.commit();
    } catch (const db::DbError&) {
        db_.rollback();
        ui::dialogs().error(kIncludeFailed);
    }
}

// ---- Task-change approval ----

bool TdtmBudzetJ::HasNewerTaskVersion(int idZadania, int idZhist)
{
    // Counts every row of the task with a higher history number, proposals and register rows
    // alike. Since an approved copy is numbered one above its proposal, this also keeps a proposal
    // from being approved twice.
    return db_
               .scalar(QStringLiteral("select count(ID_ZADANIA) as WARTOSC from PB_ZADANIA where ID_ZADANIA=:ID_ZADANIA"
                                      " and ID_ZHIST>:ID_ZHIST "),
                       {{QStringLiteral("ID_ZADANIA"), idZadania}, {QStringLiteral("ID_ZHIST"), idZhist}})
               .toInt() > 0;
}

bool TdtmBudzetJ::NewerTaskProposalExists(int idZadania, int idZhist, int idJb)
{
    // A proposal holds the IDSPRAW of its version negated in ID_UCHWALY, hence the minus in the
    // joins. The status is taken from the request in one mode and from the plan version in the
    // other; both texts use the same parameter names, so one set of bindings fits either.
    const QString sql =
        IsWnioskiMode()
            ? QStringLiteral("select count(*) from PB_ZADANIA zad join PB_WNIOSEK_J wnj on (wnj.IDSPRAW=-zad.ID_UCHWALY)"
                             " join PB_WNIOSKI wn on (wn.ID_WNIOSKU=wnj.ID_UCHWALY ) where zad.ID_ZADANIA=:ID_ZADANIA"
                             " and zad.ID_JB=:ID_JB and wn.STATUS=:STATUS and zad.ID_ZHIST>:ID_ZHIST ")
            : QStringLiteral("select count(*) from PB_ZADANIA zad join PB_BUDZET_J bj on (bj.IDSPRAW=-zad.ID_UCHWALY)"
                             " where zad.ID_ZADANIA=:ID_ZADANIA and zad.ID_JB=:ID_JB and bj.STATUS=:STATUS and zad.ID_ZHIST>:ID_ZHIST ");
    return db_
               .scalar(sql, {{QStringLiteral("ID_ZADANIA"), idZadania},
                             {QStringLiteral("ID_JB"), idJb},
                             {QStringLiteral("STATUS"), int(bsWorking)},
                             {QStringLiteral("ID_ZHIST"), idZhist}})
               .toInt() > 0;
}

namespace {

// A proposal the task history rules refuse: the message, nothing written for it.
struct TTaskRefusal {
    QString text;
};

}  // namespace

// Copies the proposals of version `idSpraw` into the task register and returns how many were
// copied; `idZadania` 0 means all tasks. A refusal is thrown from the middle of the loop, when
// earlier proposals may already be written, so only a rollback undoes the whole call.
int TdtmBudzetJ::approveZadaniaIn(int idSpraw, int idZadania)
{
    // The column names come from the database, so a column added to PB_ZADANIA is copied without a
    // change here. They serve as parameter names too: columns A and B give "values (:A,:B)".
    QStringList columns = db_.columnNames(QStringLiteral("PB_ZADANIA"));
    struct Proposal {
        QVariantMap values;
    };
    // The proposals are collected before anything is written, because the loop below inserts into
    // and updates the same table.
    std::vector<Proposal> proposals;
    {
        QString sql = QStringLiteral("select zad.* from PB_ZADANIA zad join ") + ModeVersionTable[mode_] +
                      QStringLiteral(" wnj on (zad.ID_UCHWALY=-wnj.IDSPRAW) where wnj.IDSPRAW=:ID_UCHWALY");
        if (idZadania) sql += QStringLiteral(" and zad.ID_ZADANIA=:ID_ZADANIA");
        db::Statement s(db_, sql + QStringLiteral(" order by zad.ID_ZADANIA, zad.ID_ZHIST"));
        s.bind(QStringLiteral("ID_UCHWALY"), idSpraw);
        if (idZadania) s.bind(QStringLiteral("ID_ZADANIA"), idZadania);
        s.execute();
        while (s.next()) {
            Proposal p;
            for (const QString& c : columns) p.values.insert(c, s.value(c));
            proposals.push_back(std::move(p));
        }
    }
    QString insertSql = QStringLiteral("insert into PB_ZADANIA (") + columns.join(QLatin1Char(',')) + QStringLiteral(") values (:") +
                        columns.join(QStringLiteral(",:")) + QStringLiteral(")");
    int approved = 0;
    for (Proposal& p : proposals) {
        const int task = p.values.value(QStringLiteral("ID_ZADANIA")).toInt();
        const int h = p.values.value(QStringLiteral("ID_ZHIST")).toInt();
        // A proposal numbered 3 is passed over once a row numbered 4 or higher exists for the
        // task. It is not counted and is no error.
        if (HasNewerTaskVersion(task, h)) continue;
        const QDate from = p.values.value(QStringLiteral("DATAH_OD")).toDate();
        if (h != 0) {
            // The predecessor is the nearest lower register row; ID_UCHWALY>=0 keeps out other
            // proposals, whose number is negative. max() over no rows gives null, and then there
            // is nothing to close.
            const QVariant previous = db_.scalar(
                QStringLiteral("select max(ID_ZHIST) as ID_ZHIST from PB_ZADANIA where ID_ZHIST<:ID_ZHIST"
                               " and ID_ZADANIA=:ID_ZADANIA  AND ID_UCHWALY>=0 "),
                {{QStringLiteral("ID_ZHIST"), h}, {QStringLiteral("ID_ZADANIA"), task}});
            if (!previous.isNull()) {
                const QDate start = db_.scalar(QStringLiteral("select DATAH_OD from PB_ZADANIA where ID_ZADANIA=:Z and ID_ZHIST=:H"),
                                               {{QStringLiteral("Z"), task}, {QStringLiteral("H"), previous}})
                                        .toDate();
                // The start must be later than the predecessor's by at least a day. With both on 1
                // January the predecessor would end on 31 December, before it began; a start on 2
                // January leaves it one day.
                if (start.isValid() && from.isValid() && from <= start) throw TTaskRefusal{dictionaries::kVersionBeforePredecessor};
                // Two periods overlap when each begins no later than the other ends. The
                // predecessor is excluded because its end is about to be moved.
                const int overlaps =
                    db_.scalar(QStringLiteral("select count(*) from PB_ZADANIA zad where zad.ID_ZADANIA=:Z and zad.ID_ZHIST<>:PRED"
                                              " and zad.ID_UCHWALY>=0 and zad.DATAH_OD<=:DO and zad.DATAH_DO>=:OD"),
                               {{QStringLiteral("Z"), task},
                                {QStringLiteral("PRED"), previous},
                                {QStringLiteral("OD"), p.values.value(QStringLiteral("DATAH_OD"))},
                                {QStringLiteral("DO"), p.values.value(QStringLiteral("DATAH_DO"))}})
                        .toInt();
                if (overlaps > 0) throw TTaskRefusal{dictionaries::kVersionsOverlap};
                // Closes the predecessor on the day before the new start: a proposal from 1 July
                // ends it on 30 June. WithdrawApprovedTasks recognises the closed version by
                // exactly this date, so the two must change together.
                db_.execute(QStringLiteral("update PB_ZADANIA set DATAH_DO=:DATAH_DO where ID_ZADANIA=:ID_ZADANIA and ID_ZHIST=:ID_ZHIST"),
                            {{QStringLiteral("DATAH_DO"), from.isValid() ? QVariant(from.addDays(-1)) : QVariant()},
                             {QStringLiteral("ID_ZADANIA"), task},
                             {QStringLiteral("ID_ZHIST"), previous}});
            }
        }
        // The copy keeps every column of the proposal, its parent too.
        p.values.insert(QStringLiteral("ID_ZHIST"), h + 1);
        // Turns the proposal's -57 into 57. With the history number raised by one, this is the
        // mark by which WithdrawApprovedTasks tells an approved copy from other register rows. The
        // proposal itself stays in the table.
        p.values.insert(QStringLiteral("ID_UCHWALY"), -p.values.value(QStringLiteral("ID_UCHWALY")).toInt());
        db_.execute(insertSql, p.values);
        ++approved;
    }
    return approved;
}

// Returns the number approved, or -1 after a refusal or a database error. With `inTransaction` the
// caller owns commit and rollback: a refusal is shown and answered with -1 without a rollback, so
// the caller must check for it, while a database error is thrown on.
int TdtmBudzetJ::ApproveZadania(int idSpraw, int idZadania, bool inTransaction)
{
    try {
        const int n = approveZadaniaIn(idSpraw, idZadania);
        if (!inTransaction) db_.commit();
        return n;
    } catch (const TTaskRefusal& r) {
        if (!inTransaction) db_.rollback();
        ui::dialogs().warning(r.text);
        return -1;
    } catch (const db::DbError& e) {
        if (inTransaction) throw;
        db_.rollback();
        ui::dialogs().error(e.text());
        return -1;
    }
}

namespace {

// Takes back the approved copies of task proposals that `where` (over alias zad, its parameters in
// `params`) names. An approved copy is the register row one history number above its proposal,
// with the version's IDSPRAW where the proposal holds it negated; a register row that merely holds
// the same number is no copy and stays. The approval closed the version before the copy on the
// day before the copy's start; taking it back gives that version the days the copy held, so the
// task is valid again as it was before the approval. A version whose end was changed since is
// left as it stands.
void WithdrawApprovedTasks(db::Connection& db, const QString& where, const QVariantMap& params)
{
    // The same fragment and parameters serve the select and the delete, so the rows removed are
    // the rows whose dates were read.
    const QString copies = QStringLiteral(" from PB_ZADANIA zad where ") + where +
                           QStringLiteral(" and zad.ID_UCHWALY > 0 and exists (select 1 from PB_ZADANIA prop"
                                          " where prop.ID_ZADANIA = zad.ID_ZADANIA and prop.ID_UCHWALY = -zad.ID_UCHWALY"
                                          " and prop.ID_ZHIST = zad.ID_ZHIST - 1)");
    struct Copy {
        int task = 0, hist = 0;
        QDate from, to;
    };
    // The dates have to be read before the delete, as they are the only source for restoring the
    // preceding version.
    std::vector<Copy> withdrawn;
    {
        db::Statement s(db, QStringLiteral("select zad.ID_ZADANIA, zad.ID_ZHIST, zad.DATAH_OD, zad.DATAH_DO") + copies +
                                QStringLiteral(" order by zad.ID_ZADANIA, zad.ID_ZHIST"));
        s.bindAll(params);
        s.execute();
        while (s.next()) withdrawn.push_back({s.value(0).toInt(), s.value(1).toInt(), s.value(2).toDate(), s.value(3).toDate()});
    }
    if (withdrawn.empty()) return;
    // All copies go before any end date is restored. Otherwise the search for the preceding
    // version below could settle on a copy that is itself being withdrawn.
    db.execute(QStringLiteral("delete") + copies, params);
    // In history order, so that a task whose copies go together (the versions of one request) is
    // given back its end step by step.
    for (const Copy& c : withdrawn) {
        // Without a start date there is no closing day by which to recognise the preceding
        // version.
        if (!c.from.isValid()) continue;
        // Say a version ends on 31 March and copies ran from 1 April to 30 June and from 1 July to
        // 31 December. The first copy moves the end to 30 June; that is the closing day the second
        // one looks for, and it moves the end to 31 December. In reverse order the second copy
        // would find no match.
        db.execute(QStringLiteral("update PB_ZADANIA set DATAH_DO = :DO where ID_ZADANIA = :Z and DATAH_DO = :CLOSED"
                                  " and ID_ZHIST = (select max(p.ID_ZHIST) from PB_ZADANIA p where p.ID_ZADANIA = :Z"
                                  " and p.ID_ZHIST < :H and p.ID_UCHWALY >= 0)"),
                   {{QStringLiteral("DO"), c.to.isValid() ? QVariant(c.to) : QVariant()},
                    {QStringLiteral("Z"), c.task},
                    {QStringLiteral("CLOSED"), c.from.addDays(-1)},
                    {QStringLiteral("H"), c.hist}});
    }
}

}  // namespace

// `idSpraw` is passed as a positive number, which is how approved copies hold it, so the proposal
// stays and can be approved again.
void TdtmBudzetJ::UnapproveZadanie(int idSpraw, int idZadania, bool inTransaction)
{
    try {
        WithdrawApprovedTasks(db_, QStringLiteral("zad.ID_UCHWALY=:ID_UCHWALY and zad.ID_ZADANIA=:ID_ZADANIA"),
                              {{QStringLiteral("ID_UCHWALY"), idSpraw}, {QStringLiteral("ID_ZADANIA"), idZadania}});
        if (!inTransaction) db_.commit();
    } catch (const db::DbError& e) {
        if (inTransaction) throw;
        db_.rollback();
        ui::dialogs().error(e.text());
    }
}

// Withdraws the approved copies for all versions of the request; the proposals themselves are
// kept. The versions are looked up in PB_WNIOSEK_J, so this has to run while those rows still
// exist.
void TdtmBudzetJ::DeleteWniosekTasks(int idWniosku, bool inTransaction)
{
    try {
        WithdrawApprovedTasks(db_, QStringLiteral("zad.ID_UCHWALY in (select IDSPRAW from PB_WNIOSEK_J where ID_UCHWALY=:ID_WNIOSKU)"),
                              {{QStringLiteral("ID_WNIOSKU"), idWniosku}});
        if (!inTransaction) db_.commit();
    } catch (const db::DbError& e) {
        if (inTransaction) throw;
        db_.rollback();
        ui::dialogs().error(e.text());
    }
}

}  // namespace tarvo::unit_budget
