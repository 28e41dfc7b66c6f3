// The commands of the requests page: a new request (optionally copied from the current version),
// approve, verify, include into the resolution, remove from it, reject and archive. Each command
// checks the request's state against the status machine, asks, and runs as one transaction;
// including and removing take the merge into the plan versions, the request's and version's status
// and the task approvals into that one transaction.

#include "unit_budget/WaitScope.h"
#include "unit_budget/requests/WnioskiMerge.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include "core/mainwindow/dmMain.h"
#include "platform/data/RowState.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <optional>

namespace tarvo::unit_budget {

namespace {

// Only an explicit "Yes" gives true; any other result of the dialog counts as a refusal.
bool askYesNo(const QString& text, ui::Button defaultButton = ui::Button::None)
{
    return ui::dialogs().ask(ui::DialogKind::Confirmation, text, {ui::Button::Yes, ui::Button::No}, defaultButton) == ui::Button::Yes;
}

// Every column of the current row of `s` under the names in `columns`.
QVariantMap rowValues(const QStringList& columns, db::Statement& s)
{
    QVariantMap values;
    for (const QString& c : columns) values.insert(c, s.value(c));
    return values;
}

QString insertAllSql(const QString& table, const QStringList& columns, const QString& returning = {})
{
    // The parameters carry the column names, so a map made by rowValues can be bound as it is.
    // Table T with columns A and B, returning A, gives "insert into T (A,B) values (:A,:B)
    // returning A".
    QString sql = QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
                  QStringLiteral(") values (:") + columns.join(QStringLiteral(",:")) + QStringLiteral(")");
    if (!returning.isEmpty()) sql += QStringLiteral(" returning ") + returning;
    return sql;
}

// A refusal of the status machine, or a command it ignores.
std::optional<TCommandResult> judged(const TWniosekTransition& t)
{
    // An empty result means that the command may go on. Of the two verdicts that stop it, only a
    // refusal shows a message.
    if (t.verdict == TWniosekVerdict::Allowed) return std::nullopt;
    if (t.verdict == TWniosekVerdict::Ignored) return TCommandResult::Skipped;
    ui::dialogs().warning(t.refusal);
    return TCommandResult::Refused;
}

}  // namespace

// ---- State ----

TWniosekMachineState TdtmBudzetJ::CurrentWniosekState() const
{
    TWniosekMachineState s;
    // Without a current request the default state is returned: open, not approved, not sent.
    if (!CurrentWniosek()) return s;
    // The cast is there only to reach the fields from a const method; nothing is written through
    // it.
    auto& w = const_cast<data::QueryDataSet&>(qryWnioski);
    s.status = w.FieldByName("STATUS").AsInteger();
    s.approved = !w.FieldByName("DATAZATW").IsNull();
    s.decisionSent = !w.FieldByName("DATAWYSJST").IsNull();
    // The resolution's status is read from the database and not from the list, so an adoption made
    // elsewhere is noticed. Without a current resolution the flag stays false and no query is run.
    const int uchwala = CurrentUchwala();
    if (uchwala)
        s.resolutionAdopted = db_.scalar(QStringLiteral("select STATUS from PB_UCHWALY where ID_UCHWALY=:U"),
                                         {{QStringLiteral("U"), uchwala}})
                                  .toInt() == bsAdopted;
    return s;
}

bool TdtmBudzetJ::updateWniosek(int idWniosku, int oldStatus, const QString& assignments, QVariantMap params)
{
    // The old status in the where clause guards against changes by other users. If the caller read
    // status 1 and someone has since set 10, no row matches, the result is false and the caller
    // must give up its transaction. The four names inserted here are reserved: a caller's value
    // under the same name is overwritten. Nothing is committed here.
    params.insert(QStringLiteral("ID_WNIOSKU"), idWniosku);
    params.insert(QStringLiteral("OLD_STATUS"), oldStatus);
    params.insert(QStringLiteral("LASTMODIFY"), now());
    params.insert(QStringLiteral("LASTOPERMOD"), main_.UserId);
    return db_.execute(QStringLiteral("update PB_WNIOSKI set ") + assignments +
                           QStringLiteral(", LASTMODIFY=:LASTMODIFY, LASTOPERMOD=:LASTOPERMOD where ID_WNIOSKU=:ID_WNIOSKU"
                                          " and STATUS=:OLD_STATUS"),
                       params) == 1;
}

void TdtmBudzetJ::refreshWnioski(int idWniosku)
{
    if (!qryWnioski.Active()) return;
    // The reload may leave another row current, so the request is looked up again by its key.
    data::RefreshDataSet(qryWnioski);
    qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(idWniosku));
    if (IsWnioskiMode()) {
        // Resetting the loaded request comes first, so the versions are not taken as already
        // loaded for the same identifier.
        LoadedWniosekId = -1;
        pointVersionsAtRequest();
    }
    if (UpdateCommands) UpdateCommands();
}

// ---- New request ----

TCommandResult TdtmBudzetJ::CmdNewWniosek(const QString& nrW, bool copyCurrent)
{
    if (!unitMayChange()) return TCommandResult::Refused;
    // Ends the transaction in progress, so that a later rollback undoes only the work of this
    // command.
    db_.commit();
    // The version to copy is noted now, because the refresh at the end makes the new request
    // current. Zero means that nothing is copied.
    const int source = copyCurrent ? CurrentVersion() : 0;
    const int jb = CurrentJb();
    const QString nr = nrW.trimmed();
    if (nr.isEmpty()) {
        ui::dialogs().warning(kWniosekNrEmpty);
        return TCommandResult::Refused;
    }
    int id = 0, version = 0;
    try {
        // A number must be unique within a unit and a year. It is compared after trimming, so "12
        // " counts as taken when "12" exists.
        const int taken = db_.scalar(QStringLiteral("select count(*) from PB_WNIOSKI where ID_JB=:ID_JB and ROKB=:ROKB and NR_W=:NR_W"),
                                     {{QStringLiteral("ID_JB"), jb}, {QStringLiteral("ROKB"), CurrentYear()}, {QStringLiteral("NR_W"), nr}})
                              .toInt();
        if (taken) {
            ui::dialogs().warning(kWniosekNrExists);
            return TCommandResult::Refused;
        }
        const QDateTime at = now();
        // The row is inserted with key 0 and the key to use is read from the returning clause. If
        // no key comes back, toInt gives 0, which is handled below as a failed insert.
        id = db_.scalar(QStringLiteral("insert into PB_WNIOSKI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, UWAGI, UWAGIJST, DATA_W, NR_W,"
                                       " TRESC_W, ID_DECYD, ID_UCHWALY, DATAROZP, STARTOPER, LASTMODIFY, LASTOPERMOD, DATAZATW,"
                                       " ZATWOPER, DECYZJAJST, DECYZJAJST_OPER) values (0, :ID_JB, :ROKB, 1, 2, null, null, :TODAY,"
                                       " :NR_W, null, null, null, :TODAY, :OPER, :AT, :OPER, null, null, null, null)"
                                       " returning ID_WNIOSKU"),
                        {{QStringLiteral("ID_JB"), jb},
                         {QStringLiteral("ROKB"), CurrentYear()},
                         {QStringLiteral("TODAY"), at.date()},
                         {QStringLiteral("NR_W"), nr},
                         {QStringLiteral("OPER"), main_.UserId},
                         {QStringLiteral("AT"), at}})
                 .toInt();
        if (!id) {
            db_.rollback();
            ui::dialogs().warning(kWniosekNotAdded);
            return TCommandResult::Failed;
        }
        // In this table ID_UCHWALY holds the key of the request the version belongs to, not of a
        // resolution. Other commands find a request's versions through it.
        version = db_.scalar(QStringLiteral("insert into PB_WNIOSEK_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, STARTOPER,"
                                            " ID_UCHWALY, LASTMODIFY, LASTOPERMOD) values (0, :ID_JB, :ROK, 1, 1, :TODAY, :OPER,"
                                            " :ID_WNIOSKU, :AT, :OPER) returning IDSPRAW"),
                             {{QStringLiteral("ID_JB"), jb},
                              {QStringLiteral("ROK"), CurrentYear()},
                              {QStringLiteral("TODAY"), at.date()},
                              {QStringLiteral("OPER"), main_.UserId},
                              {QStringLiteral("ID_WNIOSKU"), id},
                              {QStringLiteral("AT"), at}})
                      .toInt();
        // The positions are copied before their remarks and financing sources, because both need
        // the map from old to new position keys. An error in any step rolls back the request
        // together with its version.
        if (source) {
            CopyRemarks(QStringLiteral("PRZW"), source, version);
            const QHash<int, int> newIdd = CopyWniosekPositions(source, version);
            CopyWniosekPositionRemarks(source, version, newIdd);
            CopyWniosekZrFin(source, version, newIdd);
            CopyWniosekTasks(source, version);
        }
        // The first version is final.
        db_.execute(QStringLiteral("update PB_WNIOSEK_J set STATUS=0, LASTMODIFY=:AT, LASTOPERMOD=:OPER where IDSPRAW=:IDSPRAW"),
                    {{QStringLiteral("AT"), at}, {QStringLiteral("OPER"), main_.UserId}, {QStringLiteral("IDSPRAW"), version}});
        // Until this commit nothing of the new request is final, neither the rows nor the copies.
        db_.commit();
    } catch (const db::DbError& e) {
        db_.rollback();
        ui::dialogs().error(e.text());
        return TCommandResult::Failed;
    }
    // The request is made current first, and only then is its new version looked up in the version
    // list.
    refreshWnioski(id);
    if (qryBudzetJ.Active()) qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), QVariant(version));
    if (EnablePrint) EnablePrint();
    return TCommandResult::Done;
}

// ---- Copy of a request version ----

QString TdtmBudzetJ::BuildRemarksQuery(const QString& kind)
{
    // CopyRemarks reads PRZEPLYW and UWAGI by their places 5 and 6, so the order of the selected
    // columns must stay. "PRZW" reads by version alone, other kinds also by position, and "ZRFW"
    // by financing source as well.
    QString sql = QStringLiteral("select IDD, IDSPRAW, ID_ZF, ID_UCHWALY, KOD, PRZEPLYW, UWAGI from PB_UWAGI"
                                 " where KOD=:KOD and IDSPRAW=:IDSPRAW");
    if (kind != QLatin1String("PRZW")) sql += QStringLiteral(" and IDD=:IDD");
    if (kind == QLatin1String("ZRFW")) sql += QStringLiteral(" and ID_ZF=:ID_ZF");
    return sql;
}

void TdtmBudzetJ::CopyRemarks(const QString& kind, int source, int target, int oldIdd, int newIdd, int idZf)
{
    db::Statement read(db_, BuildRemarksQuery(kind));
    read.bind(QStringLiteral("KOD"), kind);
    read.bind(QStringLiteral("IDSPRAW"), source);
    // The query has these parameters only for some kinds, so each is bound only when the statement
    // contains it.
    if (read.hasParameter(QStringLiteral("IDD"))) read.bind(QStringLiteral("IDD"), oldIdd);
    if (read.hasParameter(QStringLiteral("ID_ZF"))) read.bind(QStringLiteral("ID_ZF"), idZf);
    read.execute();
    struct Remark {
        QVariant przeplyw, uwagi;
    };
    // The remarks are read to the end before the first insert, so new rows cannot turn up in the
    // set being copied.
    std::vector<Remark> remarks;
    while (read.next()) remarks.push_back({read.value(5), read.value(6)});
    read.close();
    // The identifiers choose the statement, not the kind. A financing source wins, then a
    // position; with both at zero the remark belongs to the version as a whole. A "ZRFW" copy
    // passes both and so uses the statement for sources.
    const QString& sql = idZf ? kInsertRemarkSourceW : newIdd ? kInsertRemarkPositionW : kInsertRemarkFlowW;
    db::Statement insert(db_, sql);
    for (const Remark& r : remarks) {
        insert.bind(QStringLiteral("IDSPRAW_NEW"), target);
        insert.bind(QStringLiteral("UWAGI"), r.uwagi);
        if (insert.hasParameter(QStringLiteral("PRZEPLYW"))) insert.bind(QStringLiteral("PRZEPLYW"), r.przeplyw);
        if (insert.hasParameter(QStringLiteral("IDD_NEW"))) insert.bind(QStringLiteral("IDD_NEW"), newIdd);
        if (insert.hasParameter(QStringLiteral("ID_ZF_NEW"))) insert.bind(QStringLiteral("ID_ZF_NEW"), idZf);
        insert.execute();
    }
}

QHash<int, int> TdtmBudzetJ::CopyWniosekPositions(int source, int target)
{
    TWaitMessage wait(kWaitCopyingPositions, true);
    // The column list comes from the database, so a column added to the table is copied without a
    // change here.
    const QStringList columns = db_.columnNames(QStringLiteral("PB_WNIOSEK_J_POZ"));
    std::vector<QVariantMap> rows;
    {
        // All rows are collected before any is inserted, because the copies go into the table
        // being read.
        db::Statement read(db_, QStringLiteral("select * from PB_WNIOSEK_J_POZ where IDSPRAW=:IDSPRAW order by IDD"));
        read.bind(QStringLiteral("IDSPRAW"), source);
        read.execute();
        while (read.next()) rows.push_back(rowValues(columns, read));
    }
    TProgress progress(int(rows.size()));
    db::Statement insert(db_, insertAllSql(QStringLiteral("PB_WNIOSEK_J_POZ"), columns, QStringLiteral("IDD")));
    QHash<int, int> newIdd;
    for (QVariantMap& row : rows) {
        const int old = row.value(QStringLiteral("IDD")).toInt();
        // Key and version are replaced, and every other column keeps its value. The returned key
        // is paired with the old one: if position 41 is stored again as 97, the map holds 41 ->
        // 97.
        row.insert(QStringLiteral("IDD"), 0);
        row.insert(QStringLiteral("IDSPRAW"), target);
        insert.bindAll(row);
        insert.execute();
        // Without the new key the remarks and sources could not be attached, so the error ends the
        // whole copy and the caller rolls back.
        if (!insert.next()) throw db::DbError::plain(QStringLiteral("INSERT ... RETURNING gave no row"));
        newIdd.insert(old, insert.value(0).toInt());
        // The returned row must be closed before the same statement runs again.
        insert.close();
        progress.step();
    }
    return newIdd;
}

void TdtmBudzetJ::CopyWniosekPositionRemarks(int source, int target, const QHash<int, int>& newIdd)
{
    TWaitMessage wait(kWaitCopyingPositionRemarks, true);
    TProgress progress(int(newIdd.size()));
    // The map gives the pairs in no fixed order, which does no harm, as each position's remarks
    // are copied independently.
    for (auto it = newIdd.constBegin(); it != newIdd.constEnd(); ++it) {
        CopyRemarks(QStringLiteral("POZW"), source, target, it.key(), it.value());
        progress.step();
    }
}

void TdtmBudzetJ::CopyWniosekZrFin(int source, int target, const QHash<int, int>& newIdd)
{
    TWaitMessage wait(kWaitCopyingSources, true);
    // These names must match the columns of the select below, since the values are fetched by name
    // and reused as insert parameters.
    static const QStringList columns = {QStringLiteral("ID_ZADANIA"), QStringLiteral("ROK"),        QStringLiteral("ID_ZF"),
                                        QStringLiteral("KWOTA"),      QStringLiteral("RODZAJ"),     QStringLiteral("DATA"),
                                        QStringLiteral("LASTMODIFY"), QStringLiteral("ROKB"),       QStringLiteral("ID_UCHWALY"),
                                        QStringLiteral("LASTOPERMOD"), QStringLiteral("IDD")};
    std::vector<QVariantMap> rows;
    {
        // Financing rows carry no version key in this query, so they are found through the
        // positions of the source version.
        db::Statement read(db_, QStringLiteral("select z.ID_ZADANIA, z.ROK, z.ID_ZF, z.KWOTA, z.RODZAJ, z.DATA, z.LASTMODIFY, z.ROKB,"
                                               " z.ID_UCHWALY, z.LASTOPERMOD, p.IDD from PB_WNIOSEK_J_POZ p join PB_ZADANIA_K z"
                                               " on z.IDD=p.IDD where p.IDSPRAW=:SOURCE order by p.IDD, z.ID_ZF"));
        read.bind(QStringLiteral("SOURCE"), source);
        read.execute();
        while (read.next()) rows.push_back(rowValues(columns, read));
    }
    TProgress progress(int(rows.size()));
    db::Statement insert(db_, insertAllSql(QStringLiteral("PB_ZADANIA_K"), columns));
    TWaitMessage remarks(kWaitCopyingRemarks);
    for (QVariantMap& row : rows) {
        // The old key is kept aside before the row is changed, because the remarks of the source
        // are still stored under it.
        const int old = row.value(QStringLiteral("IDD")).toInt();
        const auto it = newIdd.constFind(old);
        // A row whose position has no copy is left out, since it would have nothing to belong to.
        if (it == newIdd.constEnd()) continue;
        row.insert(QStringLiteral("IDD"), it.value());
        insert.bindAll(row);
        insert.execute();
        CopyRemarks(QStringLiteral("ZRFW"), source, target, old, it.value(), row.value(QStringLiteral("ID_ZF")).toInt());
        progress.step();
    }
}

void TdtmBudzetJ::CopyWniosekTasks(int source, int target)
{
    const QStringList columns = db_.columnNames(QStringLiteral("PB_ZADANIA"));
    std::vector<QVariantMap> rows;
    {
        // A version's tasks may be stored under its key with either sign. The copies go in under
        // the negative key: from source 50 to target 80, rows marked 50 or -50 become rows marked
        // -80. ID_ZADANIA stays the same, and ID_ZHIST rises by one.
        db::Statement read(db_, QStringLiteral("select * from PB_ZADANIA where ID_UCHWALY=:ID_WNIOSKU or ID_UCHWALY=:MINUS_ID_WNIOSKU"
                                               " order by ID_ZADANIA, ID_ZHIST"));
        read.bind(QStringLiteral("ID_WNIOSKU"), source);
        read.bind(QStringLiteral("MINUS_ID_WNIOSKU"), -source);
        read.execute();
        while (read.next()) rows.push_back(rowValues(columns, read));
    }
    db::Statement insert(db_, insertAllSql(QStringLiteral("PB_ZADANIA"), columns));
    for (QVariantMap& row : rows) {
        row.insert(QStringLiteral("ID_ZHIST"), row.value(QStringLiteral("ID_ZHIST")).toInt() + 1);
        row.insert(QStringLiteral("ID_UCHWALY"), -target);
        insert.bindAll(row);
        insert.execute();
    }
}

// ---- Status commands ----

TCommandResult TdtmBudzetJ::wniosekCommand(TWniosekCommand command, const QString& question,
                                           const std::function<void(int idWniosku, int status)>& body)
{
    // The order matters: a request must exist, the unit must allow changes, the state must admit
    // the command, and only then is the user asked. Each failed step returns before anything is
    // written.
    const int id = CurrentWniosek();
    if (!id) {
        ui::dialogs().warning(kNoWnioski);
        return TCommandResult::Refused;
    }
    if (!unitMayChange()) return TCommandResult::Refused;
    const TWniosekMachineState state = CurrentWniosekState();
    if (auto r = judged(WniosekTransition(command, state))) return *r;
    // Approving and rejecting cannot be undone: "Nie" is their default.
    const bool irreversible = command == TWniosekCommand::Approve || command == TWniosekCommand::Reject;
    if (!askYesNo(question, irreversible ? ui::Button::No : ui::Button::None)) return TCommandResult::Cancelled;
    TCommandResult result = TCommandResult::Done;
    try {
        // The wait for the user's answer ends here, and the commit gives the body a transaction of
        // its own.
        db_.commit();
        // The body receives the status read before the question. If another user changed it while
        // the dialog was open, updateWniosek finds no row and the body throws.
        body(id, state.status);
        db_.commit();
    } catch (const db::DbError& e) {
        db_.rollback();
        ui::dialogs().error(e.text());
        result = TCommandResult::Failed;
    }
    // The list is reloaded after a failure too, because the failure may mean that the request has
    // changed in the database.
    refreshWnioski(id);
    return result;
}

TCommandResult TdtmBudzetJ::CmdApproveWniosek()
{
    // The version is read here because wniosekCommand passes only the request and its status to
    // the body.
    const int version = CurrentVersion();
    return wniosekCommand(TWniosekCommand::Approve, QStringLiteral("Czy jesteś pewien, że chcesz zatwierdzić wybrany wniosek?"),
                          [&](int id, int status) {
                              const QDateTime at = now();
                              // Approval sets a date and leaves STATUS alone, which is why the
                              // machine judges it by a separate flag. The date is stored without
                              // the time.
                              if (!updateWniosek(id, status, QStringLiteral("DATAZATW=:DATAZATW, ZATWOPER=:OPER"),
                                                 {{QStringLiteral("DATAZATW"), at.date()}, {QStringLiteral("OPER"), main_.UserId}}))
                                  throw db::DbError::plain(kVersionStateChanged);
                              // Without a current version, only the request itself is approved.
                              if (!version) return;
                              db_.execute(QStringLiteral("update PB_WNIOSEK_J set DATAZATW=:DATAZATW, ZATWOPER=:OPER, LASTMODIFY=:AT,"
                                                         " LASTOPERMOD=:OPER where IDSPRAW=:IDSPRAW"),
                                          {{QStringLiteral("DATAZATW"), at.date()},
                                           {QStringLiteral("OPER"), main_.UserId},
                                           {QStringLiteral("AT"), at},
                                           {QStringLiteral("IDSPRAW"), version}});
                          });
}

TCommandResult TdtmBudzetJ::CmdVerifyWniosek()
{
    return wniosekCommand(TWniosekCommand::Verify, QStringLiteral("Czy jesteś pewien, że chcesz wstępnie przyjąć wybrany wniosek?"),
                          [&](int id, int status) {
                              // Only the request is marked, not its version. The old status still
                              // guards the update, although the status does not change.
                              if (!updateWniosek(id, status, QStringLiteral("DATAWERYF=:DATAWERYF, WERYFOPER=:OPER"),
                                                 {{QStringLiteral("DATAWERYF"), now()}, {QStringLiteral("OPER"), main_.UserId}}))
                                  throw db::DbError::plain(kVersionStateChanged);
                          });
}

TCommandResult TdtmBudzetJ::CmdIncludeWniosek() { return includeOrExclude(true); }

TCommandResult TdtmBudzetJ::CmdExcludeWniosek() { return includeOrExclude(false); }

TCommandResult TdtmBudzetJ::includeOrExclude(bool include)
{
    // Follows the same steps as wniosekCommand but does not use it. It may ask twice, shows a wait
    // message, tells a changed state from a database error, and can roll back without an
    // exception.
    const int id = CurrentWniosek();
    if (!id) {
        ui::dialogs().warning(kNoWnioski);
        return TCommandResult::Refused;
    }
    if (!unitMayChange()) return TCommandResult::Refused;
    // Noted before any refresh, because the same version is updated below and selected again at
    // the end.
    const int version = CurrentVersion();
    const TWniosekMachineState state = CurrentWniosekState();
    if (auto r = judged(WniosekTransition(include ? TWniosekCommand::Include : TWniosekCommand::Remove, state))) return *r;
    if (include) {
        // An empty request brings two questions in a row, and a "No" to either one cancels before
        // any write.
        const int positions = db_.scalar(QStringLiteral("select count(*) as wartosc from PB_WNIOSEK_J_POZ where IDSPRAW=:IDSPRAW"),
                                         {{QStringLiteral("IDSPRAW"), version}})
                                  .toInt();
        if (!positions && !askYesNo(QStringLiteral("Wniosek jest pusty. Czy na pewno chcesz go włączyć do uchwały?")))
            return TCommandResult::Cancelled;
        if (!askYesNo(QStringLiteral("Wniosek zostanie wpisany do każdej wersji planu budżetu jednostki.") + QStringLiteral("\r") +
                      QStringLiteral("Czy jesteś pewien, że chcesz przyjąć wybrany wniosek?")))
            return TCommandResult::Cancelled;
    } else if (!askYesNo(QStringLiteral("Wniosek zostanie usunięty z każdej wersji planu budżetu jednostki.") + QStringLiteral("\r") +
                         QStringLiteral("Czy jesteś pewien, że chcesz anulować przyjęcie wybranego wniosku?"))) {
        return TCommandResult::Cancelled;
    }

    TWaitMessage wait(include ? kWaitIncluding : kWaitRemoving, true);
    const QDateTime at = now();
    bool refusedTasks = false;
    try {
        db_.commit();
        // Runs after the commit and before the first write, so the check belongs to the same
        // transaction as the merge.
        requireResolutionOpen();
        if (include) {
            AddWniosekToPlans(id);
            // Stops the work between the merge and the status updates, so the rollback of a
            // half-finished include can be provoked.
            if (FailAfterMerge) throw db::DbError::plain(QStringLiteral("include stopped on purpose"));
            // Here ID_UCHWALY is the key of the resolution, unlike in PB_WNIOSEK_J, where the
            // column of that name points to the request. If the request's status has changed since
            // it was read, the error also undoes the merge above.
            if (!updateWniosek(id, state.status,
                               QStringLiteral("STATUS=9, DECYZJAJST=:DECYZJAJST, DECYZJAJST_OPER=:OPER, ID_UCHWALY=:ID_UCHWALY"),
                               {{QStringLiteral("DECYZJAJST"), QDateTime(at.date(), QTime())},
                                {QStringLiteral("OPER"), main_.UserId},
                                {QStringLiteral("ID_UCHWALY"), CurrentUchwala()}}))
                throw db::DbError::plain(kVersionStateChanged);
            db_.execute(QStringLiteral("update PB_WNIOSEK_J set STATUS=9, LASTMODIFY=:AT, LASTOPERMOD=:OPER where IDSPRAW=:IDSPRAW"),
                        {{QStringLiteral("AT"), at}, {QStringLiteral("OPER"), main_.UserId}, {QStringLiteral("IDSPRAW"), version}});
            ui::ChangeWaitMessage(kWaitApprovingTasks);
            // Only tasks under the positive version key are counted. Copied tasks wait under the
            // negative key, so a version that has only those gives 0 and goes on to
            // ApproveZadania. A negative result from that call marks the whole include as refused.
            const int approvedAlready =
                db_.scalar(QStringLiteral("select count(*)as ILOSC from PB_ZADANIA z where  z.ID_UCHWALY=:ID_UCHWALY "),
                           {{QStringLiteral("ID_UCHWALY"), version}})
                    .toInt();
            if (!approvedAlready && ApproveZadania(version, 0, true) < 0) refusedTasks = true;
        } else {
            // The plans are cleared before the request loses its adopted status; both steps are
            // undone together if the guarded update fails.
            RemoveWniosekFromPlans(id);
            if (FailAfterMerge) throw db::DbError::plain(QStringLiteral("remove stopped on purpose"));
            if (!updateWniosek(id, state.status,
                               QStringLiteral("STATUS=1, DECYZJAJST=null, DECYZJAJST_OPER=null, ID_UCHWALY=null"), {}))
                throw db::DbError::plain(kVersionStateChanged);
            // The version the include marked goes back to final.
            db_.execute(QStringLiteral("update PB_WNIOSEK_J set STATUS=0, LASTMODIFY=:AT, LASTOPERMOD=:OPER"
                                       " where ID_UCHWALY=:ID_WNIOSKU and STATUS=9"),
                        {{QStringLiteral("AT"), at}, {QStringLiteral("OPER"), main_.UserId}, {QStringLiteral("ID_WNIOSKU"), id}});
            DeleteWniosekTasks(id, true);
        }
        // Refused task approvals raise no exception, so the rollback is made here. It takes back
        // the merge and both status changes, which leaves the request as it was.
        if (refusedTasks) {
            db_.rollback();
        } else {
            db_.commit();
        }
    } catch (const data::StateChanged& e) {
        // The database is rolled back and the wait message hidden before the dialog opens, so no
        // transaction stays open while the user reads. A changed state is reported as a refusal
        // with its own text, not as a failure.
        db_.rollback();
        wait.hide();
        ui::dialogs().warning(e.text());
        refreshWnioski(id);
        return TCommandResult::Refused;
    } catch (const db::DbError&) {
        db_.rollback();
        wait.hide();
        // The user gets one fixed text for every database error, whatever its cause.
        ui::dialogs().error(kIncludeFailed);
        refreshWnioski(id);
        return TCommandResult::Failed;
    }
    wait.hide();
    refreshWnioski(id);
    // The list is already refreshed at this point, but the version is selected again only after a
    // success.
    if (refusedTasks) return TCommandResult::Refused;
    if (qryBudzetJ.Active()) qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), QVariant(version));
    return TCommandResult::Done;
}

TCommandResult TdtmBudzetJ::CmdRejectWniosek()
{
    return wniosekCommand(
        TWniosekCommand::Reject, QStringLiteral("Operacja jest nieodwracalna! Czy jesteś pewien, że chcesz odrzucić wybrany wniosek?"),
        [&](int id, int status) {
            const QDateTime at = now();
            // The decision is stored as a date with midnight as its time, because QDateTime uses
            // midnight when the given time is not valid.
            if (!updateWniosek(id, status, QStringLiteral("STATUS=11, DECYZJAJST=:DECYZJAJST, DECYZJAJST_OPER=:OPER"),
                               {{QStringLiteral("DECYZJAJST"), QDateTime(at.date(), QTime())}, {QStringLiteral("OPER"), main_.UserId}}))
                throw db::DbError::plain(kVersionStateChanged);
            // The version sent by the unit, else the final one.
            QVariant version;
            // The search stops at the first status that yields a version, taking the lowest
            // WERSJA. With no sent version and two final ones numbered 1 and 2, version 1 is
            // marked as rejected and version 2 is left alone.
            for (const int s : {int(wsSent), int(bsFinal)}) {
                version = db_.scalar(QStringLiteral("select first 1 IDSPRAW from PB_WNIOSEK_J where ID_UCHWALY=:ID_WNIOSKU and STATUS=:S"
                                                    " order by WERSJA"),
                                     {{QStringLiteral("ID_WNIOSKU"), id}, {QStringLiteral("S"), s}});
                if (!version.isNull()) break;
            }
            // A request with neither kind of version is still rejected; only the version update is
            // left out.
            if (version.isNull()) return;
            db_.execute(QStringLiteral("update PB_WNIOSEK_J set STATUS=11, LASTMODIFY=:AT, LASTOPERMOD=:OPER where IDSPRAW=:IDSPRAW"),
                        {{QStringLiteral("AT"), at}, {QStringLiteral("OPER"), main_.UserId}, {QStringLiteral("IDSPRAW"), version}});
        });
}

TCommandResult TdtmBudzetJ::CmdArchiveWniosek()
{
    return wniosekCommand(TWniosekCommand::Archive, QStringLiteral("Czy jesteś pewien, że chcesz przenieść wybrany wniosek do archiwum?"),
                          [&](int id, int status) {
                              // Every version of the request is archived, whatever its own status.
                              // The guarded update of the request comes second, and if it fails
                              // the exception rolls these versions back as well.
                              db_.execute(QStringLiteral("update PB_WNIOSEK_J set STATUS=10, LASTMODIFY=:AT, LASTOPERMOD=:OPER"
                                                         " where ID_UCHWALY=:ID_WNIOSKU"),
                                          {{QStringLiteral("AT"), now()},
                                           {QStringLiteral("OPER"), main_.UserId},
                                           {QStringLiteral("ID_WNIOSKU"), id}});
                              if (!updateWniosek(id, status, QStringLiteral("STATUS=10"), {}))
                                  throw db::DbError::plain(kVersionStateChanged);
                          });
}

}  // namespace tarvo::unit_budget
