// The version commands of the plans page and the two copies that create a version. Each command
// is one transaction: it commits its own work or rolls all of it back and says so.

#include "unit_budget/UnitBudget.h"
#include "unit_budget/plan/dtmBudzetJ.h"
#include "unit_budget/plan/PlanStateRules.h"
#include "unit_budget/requests/WnioskiMerge.h"
#include "unit_budget/WaitScope.h"

#include "core/Flows.h"
#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "platform/data/RowState.h"
#include "platform/db/Decimal.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitWindow.h"


namespace tarvo::unit_budget {

namespace {

// Yes is the only answer that counts as consent; every other result is a refusal.
bool askYesCancel(const QString& text, ui::Button defaultButton = ui::Button::None)
{
    return ui::dialogs().ask(ui::DialogKind::Confirmation, text, {ui::Button::Yes, ui::Button::Cancel}, defaultButton) == ui::Button::Yes;
}

// One copied position as the position editor holds it: the plan of a project, or the increase
// and decrease of a change, at currency precision.
struct TCopiedPosition {
    // Key of the source row. copyPositions maps it to the key of the new row, which is how the
    // funding sources later find their copied position.
    int idd = 0;
    // Held as variants and bound again as they were read, so a null in the source row stays a null
    // in the copy.
    QVariant idZadania, dzial, rozdzial, par, par4, przeplyw, idZrfin, idKontr, statKontr;
    Decimal plan, zmianaP, zmianaM;
};

// The order matters in three places: copyPositions reads the fields by index (7 is WARTOSC, 8 is
// PRZEPLYW), and the INSERT in copyStatements lists its values in the same order. A column added
// or moved here must be followed in both.
const QString kPositionColumns =
    QStringLiteral("IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR");

// IDD comes first, and the ten columns after it stand in the order of names[] in CopyPlanZrFin,
// which pairs them by position. A column swapped here alone would be written under another name.
QString sourceRowsOfVersionSql()
{
    return QStringLiteral("select z.IDD, z.ID_ZADANIA, z.ROK, z.ID_ZF, z.KWOTA, z.RODZAJ, z.DATA, z.LASTMODIFY, z.ROKB,"
                          " z.ID_UCHWALY, z.LASTOPERMOD from PB_BUDZET_J_POZ p join PB_ZADANIA_K z on z.IDD=p.IDD"
                          " where p.IDSPRAW = :SOURCE");
}

// Serves both copies of funding sources: CopyPlanZrFin binds the values of the old rows,
// CopyPreviousYearZrFin binds the current year and operator. IDD is what ties a source to its
// position, so it must be the key of a row in the new version.
QString insertSourceSql()
{
    return QStringLiteral("insert into PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ, DATA, LASTMODIFY, ROKB, ID_UCHWALY,"
                          " LASTOPERMOD, IDD) values (:ID_ZADANIA, :ROK, :ID_ZF, :KWOTA, :RODZAJ, :DATA, :LASTMODIFY, :ROKB,"
                          " :ID_UCHWALY, :LASTOPERMOD, :IDD)");
}

// One row results for each combination of codes, task, flow and ID_ZF, taken over the unit's
// versions of status 9. Sources of 100 and 50 that share all of these come back as a single 150.
// The year is bound once and must match both ROK and ROKB.
QString lastYearSourcesSql()
{
    return QStringLiteral("select p.DZIAL,p.ROZDZIAL,p.PAR,p.PAR4,z.ID_ZADANIA,p.PRZEPLYW,z.ID_ZF,sum(z.KWOTA) as KWOTA"
                          " from PB_BUDZET_J_POZ p join PB_ZADANIA_K z on z.IDD=p.IDD and z.ID_ZADANIA=p.ID_ZADANIA"
                          " join PB_BUDZET_J b on p.IDSPRAW=b.IDSPRAW"
                          " where z.ROK = :ROK"
                          " and z.ROKB = :ROK"
                          " and b.STATUS = 9"
                          " and b.ID_JB = :ID_JB"
                          " group by p.DZIAL,p.ROZDZIAL,p.PAR,p.PAR4,z.ID_ZADANIA,p.PRZEPLYW,z.ID_ZF");
}

// Looks a position up by its task, codes and flow within one version. The copy of last year's plan
// needs this because it keeps no map from old position keys to new ones, unlike copyPositions.
QString positionByKeySql()
{
    return QStringLiteral("select IDD from PB_BUDZET_J_POZ "
                          "where ID_ZADANIA=:ID_ZADANIA "
                          "and DZIAL=:DZIAL "
                          "and ROZDZIAL=:ROZDZIAL "
                          "and PAR=:PAR "
                          "and PAR4=:PAR4 "
                          "and PRZEPLYW=:PRZEPLYW "
                          "and IDSPRAW=:ID_DEST");
}

}  // namespace

// The order is fixed: copyPositions takes entry 0 to read and entry 1 to insert. Both name the
// position table of the current mode. The flow condition lets 'a' through as a wildcard, so one
// statement serves a single flow as well as all of them.
QStringList TdtmBudzetJ::copyStatements() const
{
    return {QStringLiteral("select ") + kPositionColumns + QStringLiteral(" from ") + ModePositionTable[mode_] +
                QStringLiteral(" where (IDSPRAW=:IDSPRAW) and ((PRZEPLYW=:PRZEPLYW) or (:PRZEPLYW='a'))"),
            QStringLiteral("INSERT INTO ") + ModePositionTable[mode_] + QStringLiteral(" (") + kPositionColumns +
                QStringLiteral(") VALUES (0, :IDSPRAW, :ID_ZADANIA, :DZIAL, :ROZDZIAL, :PAR, :PAR4, :WARTOSC, :PRZEPLYW,"
                               " :ID_ZRFIN, :ID_KONTR, :STAT_KONTR) RETURNING IDD"),
            sourceRowsOfVersionSql(), insertSourceSql(), lastYearSourcesSql(), positionByKeySql()};
}

// Warns the operator itself when the level is too low, so a command only has to return Refused and
// must not add a message of its own.
bool TdtmBudzetJ::unitMayChange()
{
    if (Window.UnitRightLevel == core::rlReadWrite) return true;
    ui::dialogs().warning(kNoUnitWriteRight);
    return false;
}

// Runs the statements of one command as a single transaction and refreshes the version list on
// every way out, keeping the same version current. The statement that changes the version itself
// must be passed last: its row count alone decides whether the state was still the expected one.
TCommandResult TdtmBudzetJ::changeStatus(const std::vector<std::pair<QString, QVariantMap>>& statements, bool resolutionOpen)
{
    const int version = CurrentVersion();
    // Ends whatever transaction was open, so that the check and the updates run in one of their
    // own and a rollback below undoes nothing else.
    db_.commit();
    if (resolutionOpen) try {
        requireResolutionOpen();
    } catch (const data::StateChanged& e) {
        db_.rollback();
        ui::dialogs().warning(e.text());
        refreshVersions(version);
        return TCommandResult::Refused;
    }
    for (const auto& [sql, params] : statements) {
        const db::SqlResult r = core::ExecSql(db_, sql, params);
        if (!r.ok()) {
            // The shared routine has shown a lock conflict; any other error is shown here.
            db_.rollback();
            if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
            refreshVersions(version);
            return TCommandResult::Failed;
        }
        // The last statement carries the old status in its WHERE, so zero rows means somebody
        // changed or removed the version after it was shown. Earlier statements may well touch no
        // row, as when there is no previous final version to set back. The comparison is by
        // address, which works because the loop binds references into the vector.
        if (&sql == &statements.back().first && r.rowsAffected == 0) {
            db_.rollback();
            ui::dialogs().warning(kVersionStateChanged);
            refreshVersions(version);
            return TCommandResult::Failed;
        }
    }
    db_.commit();
    refreshVersions(version);
    return TCommandResult::Done;
}

// NewVersion gives the new key or 0 on failure. The requests are added only for the menu command
// and only after the version exists, since the callback needs its key.
TCommandResult TdtmBudzetJ::CmdNewVersion(bool fromMenu)
{
    if (!unitMayChange()) return TCommandResult::Refused;
    if (!askYesCancel(kAskNewVersion)) return TCommandResult::Cancelled;
    const int id = NewVersion();
    if (!id) return TCommandResult::Failed;
    if (EnablePrint) EnablePrint();
    // Both callbacks are tested before use because they may be unset; without them the version is
    // still created.
    if (fromMenu && AddIncludedWnioskiToPlan) AddIncludedWnioskiToPlan(id);
    return TCommandResult::Done;
}

TCommandResult TdtmBudzetJ::CmdApprove()
{
    const int version = CurrentVersion();
    if (!version) return TCommandResult::Skipped;
    const int status = qryBudzetJ.FieldByName("STATUS").AsInteger();
    // Quietly skipped, with a refresh, when the row shown is past the working and final statuses
    // or already carries an approval date. The same two conditions stand in the UPDATE, which
    // catches a change made by someone else while the question was open.
    if (status >= 2 || !qryBudzetJ.FieldByName("DATAZATW").IsNull()) {
        refreshVersions(version);
        return TCommandResult::Skipped;
    }
    if (!unitMayChange()) return TCommandResult::Refused;
    if (!askYesCancel(kAskApprove, ui::Button::Cancel)) {  // approving cannot be undone: Enter cancels
        refreshVersions(version);
        return TCommandResult::Cancelled;
    }
    // Read once, so the approval date and the modification time cannot fall on different days
    // around midnight.
    const QDateTime at = now();
    return changeStatus({{QStringLiteral("update ") + ModeVersionTable[mode_] +
                              QStringLiteral(" set ZATWOPER = :OPER, DATAZATW = :DATAZATW, LASTMODIFY = :AT, LASTOPERMOD = :OPER"
                                             " where IDSPRAW = :IDSPRAW and STATUS = :OLD and DATAZATW is null"),
                          {{QStringLiteral("OPER"), main_.UserId},
                           {QStringLiteral("DATAZATW"), at.date()},
                           {QStringLiteral("AT"), at},
                           {QStringLiteral("IDSPRAW"), version},
                           {QStringLiteral("OLD"), status}}}});
}

// Two guards come before the update: the unit's write right, then the organ versions that link the
// plan. Their verdict either stops the command or chooses between the plain question and the
// stronger one that names the versions.
TCommandResult TdtmBudzetJ::CmdArchive()
{
    const int version = CurrentVersion();
    if (!version) return TCommandResult::Skipped;
    const int status = qryBudzetJ.FieldByName("STATUS").AsInteger();
    if (status != bsFinal && status != bsWorking) {
        refreshVersions(version);
        return TCommandResult::Skipped;
    }
    if (!unitMayChange()) return TCommandResult::Refused;
    // The organ versions that count this plan.
    TOrganLinks links;
    // Links are looked up in plan mode only; otherwise the empty lists give the verdict Free and
    // the plain question. The commit ends the read, so no transaction stays open while the
    // operator thinks over the dialog.
    if (IsPlanMode()) {
        links = OrganVersionsLinking(db_, version);
        db_.commit();
    }
    const TArchiveVerdict verdict = ArchiveVerdict(links);
    if (verdict == TArchiveVerdict::Refused) {
        // Finals are listed before adopted ones and the joined list is not sorted again: finals
        // {3} and adopted {1} read "3, 1".
        std::vector<int> counting = links.finals;
        counting.insert(counting.end(), links.adopted.begin(), links.adopted.end());
        ui::dialogs().warning(kArchiveLinkedFinal.arg(VersionNumbers(counting)));
        refreshVersions(version);
        return TCommandResult::Refused;
    }
    // A linked working version makes No the default button, so pressing Enter does not archive a
    // plan that an organ version still counts.
    const bool asked = verdict == TArchiveVerdict::Free
                           ? askYesCancel(kAskArchive)
                           : ui::dialogs().ask(ui::DialogKind::Warning, kAskArchiveLinked.arg(VersionNumbers(links.working)),
                                               {ui::Button::Yes, ui::Button::No}, ui::Button::No) == ui::Button::Yes;
    if (!asked) {
        refreshVersions(version);
        return TCommandResult::Cancelled;
    }
    return changeStatus({{QStringLiteral("update ") + ModeVersionTable[mode_] +
                              QStringLiteral(" set STATUS = 10, LASTMODIFY = :AT, LASTOPERMOD = :OPER"
                                             " where IDSPRAW = :IDSPRAW and STATUS = :OLD"),
                          {{QStringLiteral("OPER"), main_.UserId},
                           {QStringLiteral("AT"), now()},
                           {QStringLiteral("IDSPRAW"), version},
                           {QStringLiteral("OLD"), status}}}});
}

// Making a version final also sets back the one that was final before, so both updates must
// succeed or fail together. In plan mode the resolution is checked again inside the same
// transaction.
TCommandResult TdtmBudzetJ::CmdMakeFinal()
{
    const int version = CurrentVersion();
    if (!version) return TCommandResult::Skipped;
    const int status = qryBudzetJ.FieldByName("STATUS").AsInteger();
    if (status == bsFinal || status == bsArchived) {
        refreshVersions(version);
        return TCommandResult::Skipped;
    }
    if (!unitMayChange()) return TCommandResult::Refused;
    if (!askYesCancel(kAskMakeFinal)) {
        refreshVersions(version);
        return TCommandResult::Cancelled;
    }
    const QDateTime at = now();
    const QString table = ModeVersionTable[mode_];
    // The order matters: the current final version of this resolution and unit goes from 0 to 1
    // first, then the chosen one goes to 0. Reversed, the first update would also catch the
    // version just made final and turn it back to 1.
    const TCommandResult r = changeStatus(
        {{QStringLiteral("update ") + table + QStringLiteral(" set STATUS = ") + QStringLiteral("1") + QStringLiteral(" where (STATUS=") +
              QStringLiteral("0) and (ID_UCHWALY =:ID_UCHWALY) and (ID_JB =:ID_JB)"),
          {{QStringLiteral("ID_UCHWALY"), qryBudzetJ.FieldByName("ID_UCHWALY").AsInteger()},
           {QStringLiteral("ID_JB"), qryBudzetJ.FieldByName("ID_JB").AsInteger()}}},
         {QStringLiteral("update ") + table +
              QStringLiteral(" set STATUS = 0, LASTMODIFY = :AT, LASTOPERMOD = :OPER, DATAWERYF = :AT, WERYFOPER = :OPER"
                             " where IDSPRAW = :IDSPRAW and STATUS = :OLD"),
          {{QStringLiteral("OPER"), main_.UserId},
           {QStringLiteral("AT"), at},
           {QStringLiteral("IDSPRAW"), version},
           {QStringLiteral("OLD"), status}}}},
        IsPlanMode());
    // The positions are read again only after success and only if their dataset is open;
    // changeStatus itself refreshes just the versions.
    if (r == TCommandResult::Done && qryBudzetJ_Poz.Active()) data::RefreshDataSet(qryBudzetJ_Poz);
    return r;
}

// ---- Copies ----

QHash<int, int> TdtmBudzetJ::copyPositions(int source, int dest)
{
    // Reads every position of the source into memory, writes each under the new version and
    // returns the map from old IDD to new IDD. It neither commits nor catches, so a failing row
    // throws to the caller, who rolls the whole copy back.
    const QStringList sql = copyStatements();
    db::Statement read(db_, sql[0]);
    read.bind(QStringLiteral("IDSPRAW"), source);
    // The wildcard of the flow condition: all flows are copied, not just the one the window shows.
    read.bind(QStringLiteral("PRZEPLYW"), QStringLiteral("a"));
    read.execute();
    // The amounts as the editor holds them: a project's plan, else a change split into its signs.
    const bool project = IsPlanMode() && CurrentTypSpr() == QLatin1String("PB");
    std::vector<TCopiedPosition> rows;
    while (read.next()) {
        TCopiedPosition p;
        p.idd = read.value(0).toInt();
        p.idZadania = read.value(2);
        p.dzial = read.value(3);
        p.rozdzial = read.value(4);
        p.par = read.value(5);
        p.par4 = read.value(6);
        // Rounds away the noise of the floating-point value: 1234.56789 becomes 1234.5679.
        const Decimal value = Decimal::fromDoubleHalfEven(read.value(7).toDouble(), 4);
        // In a change, -250 is held as a decrease of 250 and written back below as 0 - 250; +250
        // is held as an increase. Zero takes the last branch and stays zero. The same project flag
        // must steer both the reading and the writing.
        if (project)
            p.plan = value;
        else if (value > Decimal())
            p.zmianaP = value;
        else
            p.zmianaM = -value;
        p.przeplyw = read.value(8);
        p.idZrfin = read.value(9);
        p.idKontr = read.value(10);
        p.statKontr = read.value(11);
        rows.push_back(std::move(p));
    }
    // The cursor is closed before the first insert, so the copy does not write into a table it is
    // still reading from.
    read.close();
    TProgress progress(int(rows.size()));

    ui::ChangeWaitMessage(kSavingPlan);
    db::Statement insert(db_, sql[1]);
    QHash<int, int> newIdd;
    newIdd.reserve(int(rows.size()));
    int n = 0;
    for (const TCopiedPosition& p : rows) {
        ++n;
        insert.bind(QStringLiteral("IDSPRAW"), dest);
        insert.bind(QStringLiteral("ID_ZADANIA"), p.idZadania);
        insert.bind(QStringLiteral("DZIAL"), p.dzial);
        insert.bind(QStringLiteral("ROZDZIAL"), p.rozdzial);
        insert.bind(QStringLiteral("PAR"), p.par);
        insert.bind(QStringLiteral("PAR4"), p.par4);
        insert.bind(QStringLiteral("WARTOSC"), (project ? p.plan : p.zmianaP - p.zmianaM).toDouble());
        insert.bind(QStringLiteral("PRZEPLYW"), p.przeplyw);
        insert.bind(QStringLiteral("ID_ZRFIN"), p.idZrfin);
        insert.bind(QStringLiteral("ID_KONTR"), p.idKontr);
        // A row that cannot be written (tests make one so).
        insert.bind(QStringLiteral("STAT_KONTR"), n == FailCopyAtRow ? QVariant() : p.statKontr);
        insert.execute();
        // The key comes from RETURNING, not from the 0 given in VALUES. Without it the sources
        // could not be attached, so a missing row stops the copy.
        if (!insert.next()) throw db::DbError::plain(QStringLiteral("INSERT ... RETURNING gave no row"));
        newIdd.insert(p.idd, insert.value(0).toInt());
        insert.close();
        progress.step();
    }
    return newIdd;
}

// Copies the funding sources of the source version onto the copied positions. It has to run after
// copyPositions and in the same transaction, since it needs that map and the new rows are not
// committed yet.
void TdtmBudzetJ::CopyPlanZrFin(int source, int dest, const QHash<int, int>& newIdd)
{
    TWaitMessage wait(kCopyingSources);
    db::Statement read(db_, sourceRowsOfVersionSql());
    read.bind(QStringLiteral("SOURCE"), source);
    read.execute();
    struct Row {
        int idd;
        // The ten columns after IDD, in the order of names[] below; the loops that fill and bind
        // them count on the same ten.
        QVariant values[10];
    };
    std::vector<Row> rows;
    while (read.next()) {
        Row r{read.value(0).toInt(), {}};
        for (int i = 0; i < 10; ++i) r.values[i] = read.value(i + 1);
        rows.push_back(std::move(r));
    }
    read.close();
    static const char* const names[] = {"ID_ZADANIA", "ROK", "ID_ZF", "KWOTA", "RODZAJ", "DATA", "LASTMODIFY", "ROKB", "ID_UCHWALY",
                                        "LASTOPERMOD"};
    db::Statement insert(db_, insertSourceSql());
    for (const Row& r : rows) {
        // Every copied position has its counterpart, by the map of keys.
        const auto it = newIdd.constFind(r.idd);
        // A source whose position is not in the map is passed over, as there is no new row to hang
        // it on.
        if (it == newIdd.constEnd()) continue;
        for (int i = 0; i < 10; ++i) insert.bind(QLatin1String(names[i]), r.values[i]);
        insert.bind(QStringLiteral("IDD"), it.value());
        insert.execute();
    }
    // The map already leads to rows of the new version, so its key is not needed here.
    Q_UNUSED(dest);
}

// Copies the current version under the same unit and parent in one transaction: the version row
// first, then its positions, then their sources and, in plan mode, the carried requests. Each step
// needs keys made by the one before.
TCommandResult TdtmBudzetJ::CmdCopyVersion()
{
    const int source = CurrentVersion();
    const int unit = CurrentJb(), parent = versionParent();
    if (!source || !unit || !parent) return TCommandResult::Skipped;
    if (!unitMayChange()) return TCommandResult::Refused;
    if (!askYesCancel(kAskCopyVersion + qryBudzetJ.FieldByName("WERSJA").AsString() + QLatin1Char('?')))
        return TCommandResult::Cancelled;
    int id = 0;
    {
        TWaitMessage wait(kLoadingPlan, true);
        try {
            // Starts the copy in a fresh transaction; the rollbacks below then undo the copy
            // alone.
            db_.commit();
            id = insertVersion(unit, parent);
            const QHash<int, int> newIdd = copyPositions(source, id);
            CopyPlanZrFin(source, id, newIdd);
            // The copy holds the requests its source holds: taking one back subtracts it here too.
            if (IsPlanMode()) CopyCarriedRequests(db_, source, id);
            db_.commit();
        } catch (const data::StateChanged& e) {
            // The wait window is taken down before any message box. A changed state is handled
            // apart from other errors because it is a refusal with its own text, not a failed
            // save.
            wait.hide();
            db_.rollback();
            ui::dialogs().warning(e.text());
            refreshVersions(source);
            return TCommandResult::Refused;
        } catch (const std::exception& e) {
            wait.hide();
            db_.rollback();
            // A database error shows its own text first and the general save error after it; any
            // other exception shows only the general one.
            if (const auto* dbe = dynamic_cast<const db::DbError*>(&e)) ui::dialogs().error(dbe->text());
            ui::dialogs().error(kSaveError);
            refreshVersions(source);
            return TCommandResult::Failed;
        }
    }
    // The positions follow the new version, in the window's flow.
    qryBudzetJ_Poz.SetParam(QStringLiteral("PRZEPLYW"), Window.CurrentFlow);
    // The filter is lifted before the refresh, since a state filter could otherwise hide the
    // version that is to become current.
    qryBudzetJ.SetFiltered(false);
    refreshVersions(id);
    return TCommandResult::Done;
}

// Gives the positions of a version built from last year's plan the sources they had then, with
// amounts summed and the year set to the current one. It works in the caller's transaction and
// throws again after showing an error, so that the caller can roll back the version as well.
void TdtmBudzetJ::CopyPreviousYearZrFin(int idSpraw)
{
    if (!idSpraw) return;
    TWaitMessage wait(kCopyingSources);
    // The year is text, so it goes through a number: "2025" gives "2024".
    const QString lastYear = QString::number(CurrentYear().toInt() - 1);
    struct Row {
        QVariant dzial, rozdzial, par, par4, task, flow, zf, kwota;
    };
    std::vector<Row> rows;
    try {
        db::Statement read(db_, lastYearSourcesSql());
        read.bind(QStringLiteral("ROK"), lastYear);
        read.bind(QStringLiteral("ID_JB"), CurrentJb());
        read.execute();
        while (read.next())
            rows.push_back({read.value(0), read.value(1), read.value(2), read.value(3), read.value(4), read.value(5), read.value(6),
                            read.value(7)});
    } catch (const db::DbError&) {
        ui::dialogs().error(kSourcesReadFailed);
        throw;
    }
    db::Statement find(db_, positionByKeySql());
    db::Statement insert(db_, insertSourceSql());
    const QDateTime at = now();
    int n = 0;
    for (const Row& r : rows) {
        ++n;
        find.bind(QStringLiteral("ID_ZADANIA"), r.task);
        find.bind(QStringLiteral("DZIAL"), r.dzial);
        find.bind(QStringLiteral("ROZDZIAL"), r.rozdzial);
        find.bind(QStringLiteral("PAR"), r.par);
        find.bind(QStringLiteral("PAR4"), r.par4);
        find.bind(QStringLiteral("PRZEPLYW"), r.flow);
        find.bind(QStringLiteral("ID_DEST"), idSpraw);
        find.execute();
        // 0 stands for no such position in the new version. The cursor is closed at once because
        // the same statement is executed again for the next row.
        const int idd = find.next() ? find.value(0).toInt() : 0;
        find.close();
        // The estimation may have removed the position: its sources have nowhere to go.
        if (!idd) continue;
        try {
            insert.bindAll({{QStringLiteral("ID_ZADANIA"), r.task},
                            {QStringLiteral("ROK"), CurrentYear()},
                            {QStringLiteral("ROKB"), n == FailSourceAtRow ? QVariant() : QVariant(CurrentYear())},
                            {QStringLiteral("ID_ZF"), r.zf},
                            {QStringLiteral("KWOTA"), r.kwota},
                            {QStringLiteral("RODZAJ"), QStringLiteral("P")},
                            {QStringLiteral("DATA"), at.date()},
                            {QStringLiteral("LASTMODIFY"), at},
                            {QStringLiteral("IDD"), idd},
                            {QStringLiteral("ID_UCHWALY"), CurrentUchwala()},
                            {QStringLiteral("LASTOPERMOD"), main_.UserId}});
            insert.execute();
        } catch (const db::DbError&) {
            ui::dialogs().error(QStringLiteral("Dodanie pozycji do źródeł finansowania nie powiodło się (dział ") +
                                r.dzial.toString().trimmed() + QStringLiteral(", rozdział ") + r.rozdzial.toString().trimmed() +
                                QStringLiteral(", paragraf ") + r.par.toString().trimmed() + r.par4.toString().trimmed() +
                                QStringLiteral(")."));
            throw;
        }
    }
}

// Sorting by flow and then by codes decides the order of the warning, because
// ClassificationNotValid keeps the order it is given.
QStringList TdtmBudzetJ::PositionsWithClassificationNotValid(int idSpraw, const QDate& date)
{
    std::vector<TClassifiedPosition> positions;
    db::Statement s(db_, QStringLiteral("select p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4 from PB_BUDZET_J_POZ p where p.IDSPRAW = :S"
                                        " order by p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4"));
    s.bind(QStringLiteral("S"), idSpraw);
    s.execute();
    while (s.next())
        positions.push_back({s.value(0).toString(), s.value(1).toString(), s.value(2).toString(), s.value(3).toString(), s.value(4).toString()});
    s.close();
    return ClassificationNotValid(db_, positions, date);
}

// Builds a new version from last year's plan and returns its key, or 0 when none was made.
// Loading, the fallback question and the estimation all come before the version row is inserted,
// so giving up there leaves nothing to undo. From the insert on, version, positions and sources
// share one transaction.
int TdtmBudzetJ::CopyPreviousYearPlan()
{
    const int unit = CurrentJb(), parent = versionParent();
    if (!unit || !parent) return 0;
    TWaitMessage wait(kCopyingPlan, true);
    LoadLastYearPlan(bsAdopted, LastYearStale);
    LoadExpectedExecution();
    // Without an adopted plan last year, the final one is used, but only if the operator agrees.
    if (qryPlanStary.IsEmpty()) {
        if (!askYesCancel(kNoAdoptedVersion)) return 0;
        LoadLastYearPlan(bsFinal, true);
    }
    // Names the tasks that were left out, if there are any. It is called both when nothing remains
    // to copy and after a successful save, so the operator learns the reason in either case.
    const auto tellLeftOut = [this] {
        if (LastYearLeftOut.isEmpty()) return;
        ui::dialogs().warning(kCopiedWithoutTasksNotValid.arg(QString::number(CurrentYear().toInt() - 1), CurrentYear()) +
                              QStringLiteral("\r\n") + LastYearLeftOut.join(QStringLiteral("\r\n")));
    };
    if (kbmPlanPrzepisany.IsEmpty()) {
        wait.hide();
        tellLeftOut();
        ui::dialogs().information(kNothingToCopy);
        return 0;
    }
    ShowSzacowanie(QStringLiteral(" "), kbmPlanPrzepisany, false);
    // Tested again because the estimation works on this same dataset and may leave it empty; no
    // version is created then.
    if (kbmPlanPrzepisany.IsEmpty()) return 0;

    int id = 0;
    try {
        db_.commit();
        id = insertVersion(unit, parent);
        TProgress progress(kbmPlanPrzepisany.RecordCount());
        db::Statement insert(db_, QStringLiteral("INSERT INTO ") + ModePositionTable[mode_] +
                                      QStringLiteral(" (IDD,IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,ID_ZRFIN,"
                                                     "ID_KONTR,STAT_KONTR) "
                                                     " VALUES (0,:IDSPRAW, :ID_ZADANIA, :DZIAL, :ROZDZIAL, :PAR, :PAR4, :WARTOSC,"
                                                     " :PRZEPLYW,0,0,:STAT_KONTR)"));
        int n = 0;
        // The inner handler shows the text of the failing row and throws on. The outer one rolls
        // back and adds the save error without repeating that text.
        for (kbmPlanPrzepisany.First(); !kbmPlanPrzepisany.Eof(); kbmPlanPrzepisany.Next()) try {
            ++n;
            insert.bind(QStringLiteral("IDSPRAW"), id);
            insert.bind(QStringLiteral("ID_ZADANIA"), kbmPlanPrzepisany.FieldByName("ID_ZADANIA").AsInteger());
            for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "PRZEPLYW"})
                insert.bind(QLatin1String(f), kbmPlanPrzepisany.FieldByName(f).AsString());
            insert.bind(QStringLiteral("WARTOSC"),
                        Decimal::fromDoubleHalfEven(kbmPlanPrzepisany.FieldByName("WARTOSC").AsFloat(), 4).toDouble());
            insert.bind(QStringLiteral("STAT_KONTR"), n == FailCopyAtRow ? QVariant() : QVariant(QString()));
            insert.execute();
            progress.step();
        } catch (const db::DbError& e) {
            wait.hide();
            ui::dialogs().error(e.text());
            throw;
        }
        wait.hide();
        // Called before the commit, so a failure among the sources takes the version and its
        // positions back too.
        CopyPreviousYearZrFin(id);
        db_.commit();
    } catch (const data::StateChanged& e) {
        wait.hide();
        db_.rollback();
        ui::dialogs().warning(e.text());
        refreshVersions(0);
        return 0;
    } catch (const std::exception& e) {
        wait.hide();
        db_.rollback();
        // The failing row has said what it was; the save error follows.
        if (!dynamic_cast<const db::DbError*>(&e)) ui::dialogs().error(QString::fromUtf8(e.what()));
        ui::dialogs().error(kSaveError);
        refreshVersions(0);
        return 0;
    }
    qryBudzetJ.SetFiltered(false);
    refreshVersions(id);
    tellLeftOut();
    // A paragraph (or section, chapter) that last year had and this year does not is named, so that
    // the position is classified anew rather than left with codes no picker offers.
    try {
        // This check follows the commit: if it fails, the error is shown but the version stays and
        // its key is still returned.
        const QStringList invalid = PositionsWithClassificationNotValid(id, WorkingDate());
        if (!invalid.isEmpty())
            ui::dialogs().warning(kCopiedClassificationNotValid.arg(CurrentYear(), qryBudzetJ.FieldByName("WERSJA").AsString()) +
                                  QStringLiteral("\r\n") + invalid.join(QStringLiteral("\r\n")));
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
    }
    return id;
}

// Allowed only in plan mode for a resolution of type PB. The window's flow and open flag are
// changed for the time of the copy and put back before the requests are added, so that step sees
// the operator's own flow again.
TCommandResult TdtmBudzetJ::CmdCopyPreviousYear()
{
    if (!IsPlanMode() || CurrentTypSpr() != QLatin1String("PB")) {
        ui::dialogs().warning(kPreviousYearOnlyProject);
        return TCommandResult::Refused;
    }
    if (!unitMayChange()) return TCommandResult::Refused;
    if (!askYesCancel(kAskCopyPreviousYear)) return TCommandResult::Cancelled;
    const QString flow = Window.CurrentFlow;
    const bool open = Window.windowOpen;
    // Tasks of every flow are admitted while the copy judges last year's tasks.
    Window.CurrentFlow = QStringLiteral("Zadania");
    Window.windowOpen = true;
    // The task list is read anew after the two fields are changed, because the copy judges last
    // year's tasks by what this list admits.
    data::RefreshDataSet(tblZadania);
    const int id = CopyPreviousYearPlan();
    // Restored ahead of the test of the key, so the window gets its flow back also when no version
    // was made.
    Window.CurrentFlow = flow;
    Window.windowOpen = open;
    tblZadania.Refilter();
    // 0 does not tell the cases apart: nothing to copy, a declined question and a save rolled back
    // all end as Cancelled here.
    if (!id) return TCommandResult::Cancelled;
    if (AddIncludedWnioskiToPlan) AddIncludedWnioskiToPlan(id);
    return TCommandResult::Done;
}

}  // namespace tarvo::unit_budget
