/*
 * Carries out the changes behind the organ budget window: saving, finalising, archiving,
 * approving, deleting and revoking versions, choosing unit plans, and turning initial balances
 * into plan positions. Database changes run through operation, which locks the resolution's row,
 * runs the body in one transaction and then commits, or rolls back and shows a message.
 * Finalising, archiving, approving and deleting reach it through versionOperation, which first
 * compares the stored version with the one on screen. The choice of unit plans stays in
 * dm.memPlanyJ until SaveVersion writes it as links. Balances stay in memStP between
 * LoadInitialBalances and SaveInitialBalances, in that order.
 */
#include "organ_budget/plan/BudzetOWork.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <QSet>
#include <map>

namespace tarvo::organ_budget {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

// A version that another workstation changed since the list was read.
struct Conflict {};

// A missing field gives an invalid QVariant, which counts as null and converts to 0. Since 0 is
// also the status MakeFinal stores for a final version, callers that compare with bosFinal test
// for null first; intOf alone cannot tell the two apart.
QVariant valueOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f ? f->Value() : QVariant();
}

int intOf(const DataSet& ds, const char* field) { return valueOf(ds, field).toInt(); }

}  // namespace

QString RevokeQuestion()
{
    return QStringLiteral("Status \"uchwalona\" zostanie zniesiony!!!\nTa operacja jest niebezpieczna !!!\n\n\nCzy chcesz kontynuować ?");
}

TBudzetORights ReadBudzetORights(core::TRights& rights)
{
    TBudzetORights r;
    r.bo = rights.GetRightLevel(QStringLiteral("P_BO"));
    r.bo1 = rights.GetRightLevel(QStringLiteral("P_BO1"));
    r.bo2 = rights.GetRightLevel(QStringLiteral("P_BO2"));
    // The unit levels read once: the initial balances write the units' plans.
    const core::TUnitRights units = rights.ReadUnitRights();
    // The lambda holds its own copy of the unit rights, so it stays usable after this function
    // returns and does not follow later changes of the rights.
    r.unitLevel = [units](int idJb) { return units.Level(idJb); };
    return r;
}

// Approving depends on the right bo1, deleting on bo2 and the remaining buttons on write access in
// bo, so a user may have one group without the others. Only newChange ignores `empty`: the first
// version has to be creatable while the list has no rows.
TVersionButtons ButtonsByStatus(const TBudzetORights& rights, bool empty, bool adopted, bool final)
{
    TVersionButtons b;
    b.approve = !empty && !adopted && rights.bo1 == core::rlYes;
    b.remove = !empty && !adopted && rights.bo2 == core::rlYes;
    if (rights.bo == core::rlReadWrite) {
        b.newChange = !adopted;
        b.makeFinal = !empty && !adopted && !final;  // a final version is final already
        b.archive = !empty && !adopted;
    }
    return b;
}

// With 3 chosen of 12 units the text is "Wybrano: 3 z 12"; for podtyp 0, where ToggleChoice
// refuses changes, it is just "Wybrano: 3".
QString ChosenCountText(int chosen, int units, int podtyp)
{
    QString text = QStringLiteral("Wybrano: ") + QString::number(chosen);
    if (podtyp != 0) text += QStringLiteral(" z ") + QString::number(units);
    return text;
}

TBudzetOWork::TBudzetOWork(TdtmBudzetO& module) : dm(module)
{
    memStP.AddField(FieldDef::data(QStringLiteral("IDSPRAW"), FieldType::Integer));
    memStP.AddField(FieldDef::data(QStringLiteral("ID_JB"), FieldType::Integer));
    memStP.AddField(FieldDef::data(QStringLiteral("KOD_JB"), FieldType::String, 15));
    memStP.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 200));
    memStP.AddField(FieldDef::data(QStringLiteral("DZIAL"), FieldType::String, 3));
    memStP.AddField(FieldDef::data(QStringLiteral("ROZDZIAL"), FieldType::String, 5));
    // VAL_R1 is the amount the operator edits, while BALANCE keeps what was loaded, so that
    // SaveInitialBalances can compare the two.
    memStP.AddField(FieldDef::data(QStringLiteral("VAL_R1"), FieldType::Decimal));
    memStP.AddField(FieldDef::data(QStringLiteral("BALANCE"), FieldType::Decimal));  // the unit plan's whole balance
    memStP.Open();
    // Firebird's system table RDB$RELATIONS tells whether PB_UCHWALY_N exists in this database. If
    // it does, lockResolution locks its rows and Revoke updates them; otherwise both use
    // PB_UCHWALY.
    lockTable_ = dm.DB().scalar(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PB_UCHWALY_N'")).isNull()
                     ? QStringLiteral("PB_UCHWALY")
                     : QStringLiteral("PB_UCHWALY_N");
}

TBudzetOWork::~TBudzetOWork() = default;

// ---- the frame of every change ------------------------------------------------------------

void TBudzetOWork::lockResolution(int idUchwaly)
{
    db::Statement st(dm.DB(), QStringLiteral("SELECT ID_UCHWALY FROM ") + lockTable_ +
                                  QStringLiteral(" WHERE ID_UCHWALY = :ID_UCHWALY WITH LOCK"));
    st.bind(QStringLiteral("ID_UCHWALY"), idUchwaly);
    st.execute();
    if (!st.next()) throw Conflict{};
    st.close();
}

// Compares the stored version with what the screen showed when the user acted. It has to run
// inside operation, after the lock, or the state could change again between this check and the
// update; operation is also what catches the Conflict thrown here.
void TBudzetOWork::requireVersionState(int idSpraw, int status, const QVariant& dataZatw)
{
    db::Statement st(dm.DB(), QStringLiteral("SELECT STATUS, DATAZATW FROM PB_BUDZET_O WHERE IDSPRAW = :IDSPRAW"));
    st.bind(QStringLiteral("IDSPRAW"), idSpraw);
    st.execute();
    if (!st.next()) throw Conflict{};
    const QVariant s = st.value(0), z = st.value(1);
    // Only the presence of the approval date is compared, not the date itself. A version shown as
    // unapproved but approved elsewhere meanwhile is thus a conflict, as is a stored null status.
    if (s.isNull() || s.toInt() != status || z.isNull() != dataZatw.isNull()) throw Conflict{};
}

// Runs `body` under the resolution's lock and returns true only once the commit has succeeded. A
// body signals failure by throwing: returning normally commits whatever it has done so far. Each
// handler rolls back before it opens its message, so no lock is held while the dialog waits for
// the user. The specific exception types are caught ahead of std::exception so that they keep
// their own texts.
template <class Body>
bool TBudzetOWork::operation(int idUchwaly, Body&& body)
{
    db::Connection& conn = dm.DB();
    // Whatever the lists read so far belongs to no change: the operation starts afresh.
    if (conn.inTransaction()) conn.commit();
    try {
        lockResolution(idUchwaly);
        body();
        conn.commit();
        return true;
    } catch (const Conflict&) {
        conn.rollback();
        ui::dialogs().warning(core::kLockMessage);
    } catch (const db::DbError& e) {
        conn.rollback();
        if (e.is(db::ErrorKind::LockConflict)) ui::dialogs().warning(core::kLockMessage);
        else ui::dialogs().error(e.text());
    } catch (const data::DataError& e) {
        conn.rollback();
        // A non-empty text means the failure was recognised as a save conflict and is shown as a
        // warning; otherwise the exception's own text is shown as an error.
        const QString conflict = data::SaveFailureText(e, QString());
        if (conflict.isEmpty()) ui::dialogs().error(e.text());
        else ui::dialogs().warning(conflict);
    } catch (const std::exception& e) {
        conn.rollback();
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    return false;
}

// Reads the version list again and puts the cursor on the given version. With 0 the list is only
// refreshed, which DeleteVersion uses because its version is gone.
void TBudzetOWork::reselect(int idSpraw)
{
    data::RefreshDataSet(dm.qryBudzetO);
    if (idSpraw) dm.qryBudzetO.Locate(QStringLiteral("IDSPRAW"), idSpraw);
}

// ---- versions -----------------------------------------------------------------------------

bool TBudzetOWork::SelectedAdopted() const
{
    if (!dm.qryBudzetO.Active() || dm.qryBudzetO.IsEmpty()) return false;
    const QVariant s = valueOf(dm.qryBudzetO, "STATUS");
    return !s.isNull() && s.toInt() == bosAdopted;
}

TVersionButtons TBudzetOWork::SetButtonsByStatus() const
{
    const bool empty = !dm.qryBudzetO.Active() || dm.qryBudzetO.IsEmpty();
    const QVariant status = empty ? QVariant() : valueOf(dm.qryBudzetO, "STATUS");
    const bool final = !status.isNull() && status.toInt() == bosFinal;
    return ButtonsByStatus(Rights, empty, SelectedAdopted(), final);
}

// With asNew it inserts a version numbered one above the highest; otherwise it updates the
// selected one and sets it back to STATUS 1. withLinks takes the ticked rows of dm.memPlanyJ as
// the version's unit plans. It returns false without a message when there is no resolution, no
// version to overwrite, or an adopted version whose choice would be saved.
bool TBudzetOWork::SaveVersion(bool asNew, bool withLinks)
{
    const TUchwala u = dm.CurrentUchwala();
    if (!u.idUchwaly) return false;
    const int selected = dm.SelectedVersion();
    if (!asNew && !selected) return false;
    // The choice of an adopted version is not saved, neither into it nor as a new version.
    if (withLinks && SelectedAdopted()) return false;
    const QVariant selStatus = selected ? valueOf(dm.qryBudzetO, "STATUS") : QVariant();
    const QVariant selZatw = selected ? valueOf(dm.qryBudzetO, "DATAZATW") : QVariant();

    // The rows to link, read before the list is reloaded.
    struct Link {
        int idSpraw, idJb;
    };
    std::vector<Link> links;
    if (withLinks && dm.memPlanyJ.Active()) {
        const int fChosen = dm.memPlanyJ.FieldByName("wybrany").Index();
        const int fId = dm.memPlanyJ.FieldByName("IDSPRAW").Index();
        const int fJb = dm.memPlanyJ.FieldByName("ID_JB").Index();
        for (int row = 0; row < dm.memPlanyJ.RecordCount(); ++row)
            if (dm.memPlanyJ.ValueAt(row, fChosen).toBool())
                links.push_back({dm.memPlanyJ.ValueAt(row, fId).toInt(), dm.memPlanyJ.ValueAt(row, fJb).toInt()});
    }

    int saved = 0;
    const QDateTime at = QDateTime::currentDateTime();
    const int oper = dm.Main().UserId;
    const bool ok = operation(u.idUchwaly, [&] {
        db::Connection& conn = dm.DB();
        if (asNew) {
            db::Statement max(conn, QStringLiteral("SELECT MAX(WERSJA) AS WERSJA FROM PB_BUDZET_O  WHERE ID_UCHWALY=:ID_UCHWALY"));
            max.bind(QStringLiteral("ID_UCHWALY"), u.idUchwaly);
            max.execute();
            // MAX over no rows gives null, so the first version becomes 1; with versions up to 4
            // the new one is 5. The resolution's lock is already held, which keeps two
            // workstations from computing the same number here.
            const int wersja = (max.next() && !max.value(0).isNull() ? max.value(0).toInt() : 0) + 1;
            max.close();
            db::Statement ins(conn, QStringLiteral("INSERT INTO PB_BUDZET_O (IDSPRAW, ROK, STATUS, WERSJA, ID_UCHWALY, DATAROZP, STARTOPER,"
                                                   " LASTMODIFY, LASTOPERMOD) VALUES (0, :ROK, 1, :WERSJA, :ID_UCHWALY, :DATAROZP, :OPER,"
                                                   " :AT, :OPER) RETURNING IDSPRAW"));
            ins.bindAll({{QStringLiteral("ROK"), u.rokb},
                         {QStringLiteral("WERSJA"), wersja},
                         {QStringLiteral("ID_UCHWALY"), u.idUchwaly},
                         {QStringLiteral("DATAROZP"), at.date()},
                         {QStringLiteral("OPER"), QString::number(oper)},
                         {QStringLiteral("AT"), at}});
            ins.execute();
            ins.next();
            // The insert passes 0 as the key, and the key actually stored is read back from
            // RETURNING. The links below need it.
            saved = ins.value(0).toInt();
        } else {
            requireVersionState(selected, selStatus.toInt(), selZatw);
            if (selStatus.toInt() == bosAdopted) throw Conflict{};
            // The links as chosen replace those of the version only while no other workstation has
            // saved the version since they were read (its stamp as read).
            const bool overLoaded = withLinks && dm.PlanyJVersion == selected;
            // IS NOT DISTINCT FROM also matches null with null, so a version that never had a
            // stamp can still be saved; a plain equals sign would match no row then and be
            // reported as a conflict.
            const int n = conn.execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS = 1, ROK = :ROK, ID_UCHWALY = :ID_UCHWALY,"
                                                      " LASTMODIFY = :AT, LASTOPERMOD = :OPER WHERE IDSPRAW = :IDSPRAW") +
                                           (overLoaded ? QStringLiteral(" AND LASTMODIFY IS NOT DISTINCT FROM :LOADED") : QString()),
                                       {{QStringLiteral("ROK"), u.rokb},
                                        {QStringLiteral("ID_UCHWALY"), u.idUchwaly},
                                        {QStringLiteral("AT"), at},
                                        {QStringLiteral("OPER"), QString::number(oper)},
                                        {QStringLiteral("IDSPRAW"), selected},
                                        {QStringLiteral("LOADED"), dm.PlanyJStamp}});
            if (n != 1) throw Conflict{};
            // The old links are removed in the same transaction that inserts the new ones, so a
            // failure halfway brings the old set back.
            dm.DeleteBudzetOJ(selected);
            saved = selected;
        }
        for (const Link& l : links) {
            conn.execute(QStringLiteral("INSERT INTO PB_BUDZET_O_J (  IDSPRAW, ROK, ID_BUD_J, ID_JB ) VALUES ( :IDSPRAW, :ROK, :ID_BUD_J, :ID_JB ) "),
                         {{QStringLiteral("IDSPRAW"), saved},
                          {QStringLiteral("ROK"), u.rokb},
                          {QStringLiteral("ID_BUD_J"), l.idSpraw},
                          {QStringLiteral("ID_JB"), l.idJb}});
        }
    });
    // `saved` may already hold the key of an inserted row when a later step fails and is rolled
    // back, so after a failure the cursor returns to the version selected before.
    reselect(ok ? saved : selected);
    if (ok && withLinks) dm.LoadPlanyJ();
    return ok;
}

// Common frame for changing the selected version. The status and approval date are taken from the
// screen before operation starts and checked against the database under the lock, so `body` runs
// only on the version as the user saw it. It refuses silently when no version is selected, when it
// is adopted, or, with workingOnly, when it is not a working one. The list is read again after a
// failure too, which shows what another workstation has done.
bool TBudzetOWork::versionOperation(bool workingOnly, const std::function<void(int selected)>& body)
{
    const TUchwala u = dm.CurrentUchwala();
    const int selected = dm.SelectedVersion();
    if (!selected || SelectedAdopted()) return false;
    const int status = intOf(dm.qryBudzetO, "STATUS");
    if (workingOnly && status != bosWorking) return false;
    const QVariant zatw = valueOf(dm.qryBudzetO, "DATAZATW");
    const bool ok = operation(u.idUchwaly, [&] {
        requireVersionState(selected, status, zatw);
        body(selected);
    });
    reselect(selected);
    return ok;
}

// Adds the modification stamp to the given assignments, so that a choice loaded before this change
// fails the LASTMODIFY check in SaveVersion. `assignments` goes into the SQL as text and has to
// come from constants in the code; it may refer to :AT, :TODAY and :OPER. The caller must already
// be inside operation, as nothing is committed here.
void TBudzetOWork::setVersionColumns(int selected, const QString& assignments, QVariantMap params)
{
    const QDateTime at = QDateTime::currentDateTime();
    params.insert(QStringLiteral("IDSPRAW"), selected);
    params.insert(QStringLiteral("AT"), at);
    params.insert(QStringLiteral("TODAY"), at.date());
    params.insert(QStringLiteral("OPER"), QString::number(dm.Main().UserId));
    dm.DB().execute(QStringLiteral("UPDATE PB_BUDZET_O SET ") + assignments +
                        QStringLiteral(", LASTMODIFY=:AT, LASTOPERMOD=:OPER WHERE IDSPRAW=:IDSPRAW"),
                    params);
}

bool TBudzetOWork::MakeFinal()
{
    return versionOperation(true, [this](int selected) {
        // The resolution's final versions go back to working before the selected one gets STATUS
        // 0. In the opposite order this update would also catch the version just made final and
        // leave the resolution without one.
        dm.DB().execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS=1 WHERE STATUS=0 AND ID_UCHWALY=:ID_UCHWALY"),
                        {{QStringLiteral("ID_UCHWALY"), dm.CurrentUchwala().idUchwaly}});
        setVersionColumns(selected, QStringLiteral("STATUS=0"));
    });
}

bool TBudzetOWork::Archive()
{
    return versionOperation(true, [this](int selected) { setVersionColumns(selected, QStringLiteral("STATUS=10")); });
}

// Writes the approval date and operator but leaves STATUS as it is. From then on ToggleChoice
// refuses to change the version's unit plans.
bool TBudzetOWork::Approve()
{
    return versionOperation(false, [this](int selected) { setVersionColumns(selected, QStringLiteral("DATAZATW=:TODAY, ZATWOPER=:OPER")); });
}

bool TBudzetOWork::DeleteVersion()
{
    // Tested before the question, so the user is not asked to confirm a deletion that
    // versionOperation would refuse anyway.
    if (!dm.SelectedVersion() || SelectedAdopted()) return false;
    if (!ui::dialogs().confirmIrreversible(kAskDeleteVersion)) return false;
    const bool ok = versionOperation(false, [this](int selected) {
        // The links go before the version they belong to, and both deletions share one
        // transaction.
        dm.DeleteBudzetOJ(selected);
        dm.DB().execute(QStringLiteral("DELETE FROM PB_BUDZET_O WHERE IDSPRAW=:IDSPRAW"), {{QStringLiteral("IDSPRAW"), selected}});
    });
    if (ok) reselect(0);
    return ok;
}

bool TBudzetOWork::HasInitialBalances()
{
    const int selected = dm.SelectedVersion();
    if (selected <= 0) return false;
    const db::SqlResult r = core::QueryValue(
        dm.DB(),
        QStringLiteral("SELECT count(*) wartosc FROM PB_BUDZET_J bj WHERE bj.VAL_R1<>0 AND bj.IDSPRAW IN(SELECT ID_BUD_J FROM  PB_BUDZET_O_J OJ"
                       " WHERE OJ.IDSPRAW=:IDSPRAW )"),
        {{QStringLiteral("IDSPRAW"), selected}});
    // A failed query counts as no balances, so the caller cannot tell an error from an empty
    // result.
    return r.ok() && r.value.toInt() > 0;
}

// ---- unit plans ---------------------------------------------------------------------------

bool TBudzetOWork::ToggleChoice()
{
    data::MemTable& t = dm.memPlanyJ;
    if (!t.Active() || t.IsEmpty()) return false;
    if (dm.CurrentUchwala().podtyp == 0) {
        ui::dialogs().warning(kReadOnlyBudget);
        return false;
    }
    if (dm.SelectedVersion()) {
        if (!valueOf(dm.qryBudzetO, "DATAZATW").isNull() || SelectedAdopted()) {
            ui::dialogs().warning(kReadOnlyApproved);
            return false;
        }
        if (intOf(dm.qryBudzetO, "STATUS") == bosArchived) {
            ui::dialogs().warning(kReadOnlyArchived);
            return false;
        }
    }
    const bool now = !valueOf(t, "wybrany").toBool();
    t.Edit();
    t.FieldByName("wybrany").SetValue(now);
    t.Post();
    // The counter is moved by one instead of recounting, which holds only as long as other code
    // that changes ticks keeps it up to date, as setChoice does.
    dm.ChosenCount += now ? 1 : -1;
    return true;
}

// Applies a rule to the rows of the unit plan list and sets each tick to the rule's answer. Unlike
// ToggleChoice it makes no check of the version's status, so the caller decides whether the choice
// may change. The grid is detached during the walk, and the cursor ends on the first row.
void TBudzetOWork::setChoice(const std::function<bool(DataSet&)>& choose)
{
    data::MemTable& t = dm.memPlanyJ;
    if (!t.Active()) return;
    t.DisableControls();
    t.First();
    while (!t.Eof()) {
        const bool want = choose(t);
        // Only rows whose tick differs are edited, so unchanged rows are not posted needlessly.
        if (valueOf(t, "wybrany").toBool() != want) {
            t.Edit();
            t.FieldByName("wybrany").SetValue(want);
            t.Post();
        }
        t.Next();
    }
    t.First();
    t.EnableControls();
    // Counted afresh by index instead of adjusted during the walk, so an earlier inaccuracy in
    // ChosenCount does not carry over.
    int count = 0;
    const int f = t.FieldByName("wybrany").Index();
    for (int row = 0; row < t.RecordCount(); ++row)
        if (t.ValueAt(row, f).toBool()) ++count;
    dm.ChosenCount = count;
}

void TBudzetOWork::ChooseAll()
{
    // The summary per unit: its final version, else the highest working one.
    struct Pick {
        bool final = false;
        int robVer = 0;
    };
    std::map<QString, Pick> picks;
    data::MemTable& sum = dm.memOJ_Sum;
    const int fKod = sum.FieldByName("KOD_JB").Index(), fOst = sum.FieldByName("Ostat").Index(),
              fRob = sum.FieldByName("RobVer").Index();
    for (int row = 0; row < sum.RecordCount(); ++row) {
        // Any text in Ostat marks a unit with a final version; RobVer is read as a number, blank
        // giving 0. For a unit with blank Ostat and RobVer "3", the working plan with WERSJA 3 is
        // ticked and the one with 2 is not. If Ostat is filled, RobVer plays no part and the final
        // plan is ticked.
        Pick p;
        p.final = !sum.ValueAt(row, fOst).toString().trimmed().isEmpty();
        p.robVer = sum.ValueAt(row, fRob).toString().trimmed().toInt();
        picks[sum.ValueAt(row, fKod).toString().trimmed()] = p;
    }
    setChoice([&](DataSet& ds) {
        const auto it = picks.find(valueOf(ds, "KOD_JB").toString().trimmed());
        // A unit absent from the summary, or a plan without a status, ends up unticked even if it
        // was ticked before.
        if (it == picks.end()) return false;
        const QVariant s = valueOf(ds, "STATUS");
        if (s.isNull()) return false;
        if (it->second.final) return s.toInt() == bosFinal;
        return s.toInt() == bosWorking && intOf(ds, "WERSJA") == it->second.robVer;
    });
}

void TBudzetOWork::ChooseNone()
{
    setChoice([](DataSet&) { return false; });
}

void TBudzetOWork::ChooseFinal()
{
    setChoice([](DataSet& ds) {
        const QVariant s = valueOf(ds, "STATUS");
        // The null test matters: a null status converts to 0 and would otherwise pass as final.
        return !s.isNull() && s.toInt() == bosFinal;
    });
}

// Counts ticks among the rows the filter lets through, whereas dm.ChosenCount is a running
// counter. The two can differ once the filter changes.
int TBudzetOWork::ShownChosenCount() const
{
    const data::MemTable& t = dm.memPlanyJ;
    if (!t.Active()) return 0;
    int count = 0;
    const int f = t.FieldByName("wybrany").Index();
    for (int row = 0; row < t.RecordCount(); ++row)
        if (t.ValueAt(row, f).toBool()) ++count;
    return count;
}

// Tells whether leaving the list would lose ticks that could still be saved. Cases in which the
// selected version cannot take the choice give false: no write access, podtyp 0, no version, or
// one that is adopted, approved or archived.
bool TBudzetOWork::UnsavedChoice() const
{
    const data::MemTable& t = dm.memPlanyJ;
    if (Rights.bo != core::rlReadWrite || !t.Active() || dm.CurrentUchwala().podtyp == 0 || !dm.SelectedVersion()) return false;
    if (SelectedAdopted() || !valueOf(dm.qryBudzetO, "DATAZATW").isNull() || intOf(dm.qryBudzetO, "STATUS") == bosArchived) return false;
    // Only the list's own version: a list loaded for another version is not this one's choice.
    if (dm.PlanyJVersion != dm.SelectedVersion()) return false;
    // "wybrany" is the tick on screen and "wybrany_o" the one it is compared with; a single
    // difference is enough. Ticking a row and unticking it again therefore counts as no change.
    const int chosen = t.FieldByName("wybrany").Index(), linked = t.FieldByName("wybrany_o").Index();
    for (int row = 0; row < t.RecordCount(); ++row)
        if (t.ValueAt(row, chosen).toBool() != t.ValueAt(row, linked).toBool()) return true;
    return false;
}

// Lists ticked plans that the filter hides, as texts such as "K1 - wersja 2 (...)" with the status
// name in the brackets. Without an active filter nothing can be hidden and the list is empty.
QStringList TBudzetOWork::HiddenChosen()
{
    QStringList out;
    data::MemTable& t = dm.memPlanyJ;
    if (!t.Active() || !t.Filtered()) return out;
    // The rows the list's filter leaves out: every row less those it shows.
    const int fId = t.FieldByName("IDSPRAW").Index();
    QSet<int> shown;
    // The shown ids have to be collected while the filter is still on; once it is off, the same
    // loop would return all rows.
    for (int row = 0; row < t.RecordCount(); ++row) shown.insert(t.ValueAt(row, fId).toInt());
    t.DisableControls();
    const data::Bookmark keep = t.GetBookmark();
    t.SetFiltered(false);
    const int fChosen = t.FieldByName("wybrany").Index(), fKod = t.FieldByName("KOD_JB").Index(), fWersja = t.FieldByName("WERSJA").Index(),
              fStatus = t.FieldByName("STATUS").Index();
    for (int row = 0; row < t.RecordCount(); ++row)
        if (t.ValueAt(row, fChosen).toBool() && !shown.contains(t.ValueAt(row, fId).toInt()))
            out << QStringLiteral("%1 - wersja %2 (%3)")
                       .arg(t.ValueAt(row, fKod).toString().trimmed(), t.ValueAt(row, fWersja).toString(),
                            BudzetOStatusText(t.ValueAt(row, fStatus)));
    // The filter goes back on before the cursor is restored and the grid attached again, so the
    // user sees neither the unfiltered rows nor a moved cursor.
    t.SetFiltered(true);
    if (keep.isValid()) t.GotoBookmark(keep);
    t.EnableControls();
    return out;
}

QString TBudzetOWork::ChosenCountLabel() const
{
    // What "Licz plan organu" counts and "Zapisz" links: the chosen rows the list shows.
    return ChosenCountText(ShownChosenCount(), dm.UnitCount, dm.CurrentUchwala().podtyp);
}

// ---- initial balances ---------------------------------------------------------------------

void TBudzetOWork::LoadInitialBalances()
{
    memStP.EmptyTable();
    const int selected = dm.SelectedVersion();
    if (selected <= 0) return;
    // The unit's id too: writing its plan asks the operator's right to that unit.
    db::Statement st(dm.DB(), QStringLiteral(" SELECT  jb.KOD_JB, jb.NAZWA, poz.IDSPRAW, poz.DZIAL, poz.ROZDZIAL, bj.VAL_R1, max(bj.VAL_R1), sum(1), bj.ID_JB "
                                             " FROM PB_BUDZET_J_POZ poz  JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "
                                             " JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB  WHERE poz.IDSPRAW IN(  SELECT ID_BUD_J FROM  PB_BUDZET_O_J OJ "
                                             " WHERE OJ.IDSPRAW=:IDSPRAW )  AND bj.VAL_R1<>0 "
                                             "GROUP BY jb.KOD_JB, jb.NAZWA, poz.IDSPRAW, poz.DZIAL, poz.ROZDZIAL,bj.VAL_R1, bj.ID_JB "
                                             " ORDER BY jb.KOD_JB, jb.NAZWA, poz.DZIAL, poz.ROZDZIAL "));
    st.bind(QStringLiteral("IDSPRAW"), selected);
    st.execute();
    // Each unit plan's balance as read: the save sets it to 0 only where it still holds that.
    balances_ = std::make_unique<data::LoadedRows>(dm.DB(), QStringLiteral("PB_BUDZET_J"), QStringList{QStringLiteral("IDSPRAW")},
                                                   QStringList{QStringLiteral("VAL_R1")});
    memStP.DisableControls();
    while (st.next()) {
        // A plan with several chapters comes back in several rows but has one balance, so it is
        // registered once under its IDSPRAW.
        if (!balances_->Contains({st.value(2)})) balances_->Add({st.value(2)}, {st.value(5)});
        memStP.Append();
        memStP.FieldByName("ID_JB").SetValue(st.value(8));
        memStP.FieldByName("KOD_JB").SetValue(st.value(0));
        memStP.FieldByName("NAZWA").SetValue(st.value(1));
        memStP.FieldByName("IDSPRAW").SetValue(st.value(2));
        memStP.FieldByName("DZIAL").SetValue(st.value(3));
        memStP.FieldByName("ROZDZIAL").SetValue(st.value(4));
        const tarvo::Decimal balance = tarvo::Decimal::fromDouble(st.value(5).toDouble(), 2);
        memStP.FieldByName("VAL_R1").SetValue(QVariant::fromValue(balance));
        memStP.FieldByName("BALANCE").SetValue(QVariant::fromValue(balance));
        memStP.Post();
    }
    memStP.First();
    memStP.EnableControls();
}

// Needs both write access to the organ budget and the right to write this row's unit. Indexes
// outside the table give false, so an absent current row is handled here too.
bool TBudzetOWork::BalanceRowWritable(int row) const
{
    if (!memStP.Active() || row < 0 || row >= memStP.RecordCount()) return false;
    return Rights.bo == core::rlReadWrite && Rights.UnitWritable(memStP.ValueAt(row, memStP.FieldByName("ID_JB").Index()).toInt());
}

// Sets the current row's amount to 0.00 in memory, which is how a chapter is left out of the
// split. BALANCE stays untouched, so the save still requires the plan's other rows to add up to
// the whole balance.
void TBudzetOWork::ClearInitialBalance()
{
    if (!memStP.Active() || memStP.IsEmpty() || Rights.bo != core::rlReadWrite) return;
    if (!BalanceRowWritable(memStP.CurrentIndex())) {
        ui::dialogs().warning(kBalanceReadOnly.arg(memStP.FieldByName("KOD_JB").AsString().trimmed()));
        return;
    }
    if (!memStP.IsEditing()) memStP.Edit();
    memStP.FieldByName("VAL_R1").SetValue(QVariant::fromValue(tarvo::Decimal::fromInt(0, 2)));
    memStP.Post();
}

// Turns the entered amounts into positions of the unit plans and sets the plans' balances to 0,
// all in one transaction. Rows of units the operator may not write are left out and named in a
// warning. One plan whose amounts do not add up stops the whole save before the database is
// touched. It returns false when nothing was loaded or nothing could be written.
bool TBudzetOWork::SaveInitialBalances()
{
    // The balances become positions of the unit plans: only for who writes the organ budget.
    if (memStP.IsEmpty() || !balances_ || Rights.bo != core::rlReadWrite) return false;
    // An edit still open in the grid is posted first, so that the amount just typed is included in
    // the sums.
    if (memStP.IsEditing()) memStP.Post();
    // Per unit plan: the amounts entered against its whole balance as loaded.
    struct Unit {
        QString kod;
        tarvo::Decimal balance, entered;
    };
    std::map<int, Unit> units;
    QStringList notWritable;  // units whose plans the operator only reads
    struct Row {
        int idSpraw;
        QString dzial, rozdzial;
        tarvo::Decimal amount;
    };
    std::vector<Row> rows;
    const tarvo::Decimal zero = tarvo::Decimal::fromInt(0, 2);
    const int fId = memStP.FieldByName("IDSPRAW").Index(), fKod = memStP.FieldByName("KOD_JB").Index(),
              fDzial = memStP.FieldByName("DZIAL").Index(), fRozdzial = memStP.FieldByName("ROZDZIAL").Index(),
              fAmount = memStP.FieldByName("VAL_R1").Index(), fBalance = memStP.FieldByName("BALANCE").Index();
    const auto amountAt = [&](int row, int field) {
        const QVariant v = memStP.ValueAt(row, field);
        return v.isNull() ? zero : v.value<tarvo::Decimal>();
    };
    for (int row = 0; row < memStP.RecordCount(); ++row) {
        const int id = memStP.ValueAt(row, fId).toInt();
        if (!BalanceRowWritable(row)) {
            const QString kod = memStP.ValueAt(row, fKod).toString().trimmed();
            if (!notWritable.contains(kod)) notWritable << kod;
            continue;
        }
        const tarvo::Decimal amount = amountAt(row, fAmount);
        auto [it, fresh] = units.try_emplace(id);
        // The rows of one plan repeat its whole balance, so it is taken from the first row only,
        // while the amounts are summed. With a balance of 100.00, rows of 60.00 and 40.00 pass;
        // 100.00 and 100.00 give 200.00 and are refused.
        if (fresh) {
            it->second.kod = memStP.ValueAt(row, fKod).toString().trimmed();
            it->second.balance = amountAt(row, fBalance);
            it->second.entered = zero;
        }
        it->second.entered = it->second.entered + amount;
        // Zero rows count in the check but create no position.
        if (amount != zero)
            rows.push_back({id, memStP.ValueAt(row, fDzial).toString(), memStP.ValueAt(row, fRozdzial).toString(), amount});
    }
    // A balance becomes positions of exactly its amount: more would make money, less would lose it.
    for (const auto& [id, unit] : units)
        if (unit.entered != unit.balance) {
            ui::dialogs().error(kBalanceMismatch.arg(unit.kod, data::formatNumber(unit.entered, data::kMoneyFormat),
                                                     data::formatNumber(unit.balance, data::kMoneyFormat)));
            return false;
        }

    // An empty map here means that all rows belong to units the operator only reads, so there is
    // nothing to save.
    if (units.empty()) {
        if (!notWritable.isEmpty()) ui::dialogs().warning(kBalancesNotWritable.arg(notWritable.join(QStringLiteral(", "))));
        return false;
    }
    const bool ok = operation(dm.CurrentUchwala().idUchwaly, [&] {
        db::Connection& conn = dm.DB();
        // Each unit plan's balance becomes 0 where it still is the one loaded: another desk that
        // saved or changed it meanwhile makes the whole save roll back.
        for (const auto& [id, unit] : units)
            balances_->Update({id}, {QVariant::fromValue(zero)});
        for (const Row& r : rows) {
            conn.execute(QStringLiteral("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,"
                                        " ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :IDSPRAW, 0, :DZIAL, :ROZDZIAL, '', '', :WARTOSC,"
                                        " 'S', 0, 0, 0)"),
                         {{QStringLiteral("IDSPRAW"), r.idSpraw},
                          {QStringLiteral("DZIAL"), r.dzial},
                          {QStringLiteral("ROZDZIAL"), r.rozdzial},
                          {QStringLiteral("WARTOSC"), QVariant::fromValue(r.amount)}});
        }
    });
    // The loaded-rows object is told how the transaction ended, so that its record of the balances
    // can follow the database.
    if (ok) balances_->Committed();
    else balances_->RolledBack();
    // Saved rows leave the list, so that nothing is turned into positions twice; the rows of the
    // units left alone stay.
    if (ok) {
        memStP.DisableControls();
        memStP.First();
        while (!memStP.Eof()) {
            // Next is called only when the row stays, because Delete already leaves the cursor on
            // the row that followed; moving on after it would skip one.
            if (units.count(memStP.FieldByName("IDSPRAW").AsInteger())) memStP.Delete();
            else memStP.Next();
        }
        memStP.First();
        memStP.EnableControls();
        if (!notWritable.isEmpty()) ui::dialogs().warning(kBalancesNotWritable.arg(notWritable.join(QStringLiteral(", "))));
    }
    return ok;
}

// ---- revocation ---------------------------------------------------------------------------

bool TBudzetOWork::RevokeVisible() const
{
    const TBudzetOContext& ctx = BudzetOContext();
    if (!ctx.serviceMode || !ctx.serviceMode()) return false;
    const QVariant s = valueOf(dm.Main().qryUchwaly, "STATUS");
    return !s.isNull() && (s.toInt() == 0 || s.toInt() == 9);
}

// Undoes the adoption of the selected version together with the states of its unit plans, their
// schedules and the resolution. It calls operation directly because versionOperation turns adopted
// versions away, and it asks for confirmation before taking any lock.
bool TBudzetOWork::Revoke()
{
    const TUchwala u = dm.CurrentUchwala();
    const int selected = dm.SelectedVersion();
    if (!u.idUchwaly || !selected) return false;
    if (!ui::dialogs().confirmIrreversible(RevokeQuestion())) return false;
    const QVariant zatw = valueOf(dm.qryBudzetO, "DATAZATW");
    const QVariantMap version{{QStringLiteral("IDSPRAW"), selected}};
    const bool ok = operation(u.idUchwaly, [&] {
        db::Connection& conn = dm.DB();
        // Requires the stored version still to be adopted, so a revocation already done on another
        // workstation ends as a conflict and is not applied twice.
        requireVersionState(selected, bosAdopted, zatw);
        // The unit plans the version's adoption made adopted go back to final, but not those that
        // an adopted version of another resolution links too: a budget resolution's version links
        // the plans of its adopted project, which stay adopted with the project. An archived plan
        // stays archived.
        const QString goingBack = QStringLiteral(
            "SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj WHERE oj.IDSPRAW = :IDSPRAW AND NOT EXISTS (SELECT 1 FROM PB_BUDZET_O_J ko"
            " JOIN PB_BUDZET_O ov ON ov.IDSPRAW = ko.IDSPRAW WHERE ko.ID_BUD_J = oj.ID_BUD_J AND ko.IDSPRAW <> :IDSPRAW AND ov.STATUS = 9)");
        // The adopted schedules of the resolution's own unit plans that go back become working.
        conn.execute(QStringLiteral("UPDATE PB_HARM_J SET STATUS=1 WHERE STATUS=9 AND ID_BUDZET_J IN (SELECT IDSPRAW FROM PB_BUDZET_J"
                                    " WHERE ID_UCHWALY=:ID_UCHWALY) AND ID_BUDZET_J IN (") +
                         goingBack + QStringLiteral(")"),
                     {{QStringLiteral("ID_UCHWALY"), u.idUchwaly}, {QStringLiteral("IDSPRAW"), selected}});
        conn.execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS=0 WHERE STATUS=9 AND IDSPRAW IN (") + goingBack + QStringLiteral(")"),
                     version);
        conn.execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS=0 WHERE IDSPRAW=:IDSPRAW"), version);
        // The resolution goes back to STATUS 1 and loses its approval date and operator, in the
        // same transaction as its version and plans, so the two levels cannot end up disagreeing.
        conn.execute(QStringLiteral("UPDATE ") + lockTable_ +
                         QStringLiteral(" SET STATUS=1, STATUS_H=1, DATAZATW=NULL, ZATWOPER=NULL WHERE ID_UCHWALY=:ID_UCHWALY"),
                     {{QStringLiteral("ID_UCHWALY"), u.idUchwaly}});
    });
    // The resolution list is refreshed only after a successful commit, while the version list is
    // read again in either case.
    if (ok) data::RefreshDataSet(dm.Main().qryUchwaly, QStringLiteral("ID_UCHWALY"));
    reselect(selected);
    return ok;
}

}  // namespace tarvo::organ_budget
