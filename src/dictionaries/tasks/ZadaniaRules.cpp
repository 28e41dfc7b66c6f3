/*
 * The rules by which task rows are created, checked, saved, versioned and deleted are bound here
 * to the data module's datasets as hooks. SetupTaskRegister installs them; after that a post of
 * the task list runs the checks, then the follow-up writes, then the row itself, and one commit
 * closes them together. Texts and amounts put their task in edit, and the texts wait for its
 * commit. The window's choices reach the hooks through m.ZadaniaWindow, which may be null, and
 * then the steps that depend on it are skipped. Other functions build the list statements and
 * carry out the window's commands, committing by themselves or working through an edit of the
 * current row.
 */
#include "dictionaries/tasks/ZadaniaRules.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/EditProtocol.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/DataGrid.h"  // runDataAction
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

namespace tarvo::dictionaries {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

const QString kInBudget = s("UWAGA To zadanie jest zapisane w budżecie.\n\n"
                            "Zmiany mogą spowodować niezgodność danych z wcześniej wykonanymi wydrukami !\n"
                            "Czy chcesz kontynuować ???");
const QString kHasChildren = s("UWAGA Dla tego zadania istnieją zadania podrzędne .\n\n"
                               "Przed dokonaniem zmian należy usunąć przypisanie zadań !\n"
                               "Czy chcesz kontynuować ???");
const QString kChildrenRefusal = s("Usuniecie tego zadania nie jest mozliwe! Dla wybranego zadania\n istnieją zadania podrzędne. ");
// Meant to be appended after a WHERE over PB_ZADANIA under the alias zad, with HIST_DATE bound by
// the caller. Both end dates belong to the version. The test on ID_UCHWALY leaves out proposals,
// which AppendTaskRow marks with a negative number.
const QString kHistoryCondition = s("AND ( :HIST_DATE BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY>=0 ) ");

data::Field& f(data::DataSet& ds, const char* name) { return ds.FieldByName(QLatin1String(name)); }

// A count; -1 after the database's message when it failed.
int count(TdtmSlwB& m, const QString& sql, const QVariantMap& params)
{
    const db::SqlResult r = m.QueryValue(sql, params);
    if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
    // A result that is neither ok nor an error also gives -1, but without a message. Callers must
    // keep -1 apart from 0, since 0 means that nothing was found and usually lets the operation go
    // on.
    return r.ok() ? r.value.toInt() : -1;
}

bool yesNo(const QString& text)
{
    return ui::dialogs().ask(ui::DialogKind::Warning, text, {ui::Button::Yes, ui::Button::No}) == ui::Button::Yes;
}

// Does not return: it shows the message and throws Abort, so the lines after a call may rely on
// the refused condition being false. The flag chooses between an error and a warning box.
void refuse(const QString& text, bool error = true)
{
    if (error) ui::dialogs().error(text);
    else ui::dialogs().warning(text);
    throw data::Abort();
}

// Null when no resolution is open or the list is empty; a new row then starts with no DATAH_OD.
QVariant resolutionDate(TdtmSlwB& m)
{
    data::DataSet& u = m.Main().qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName(QStringLiteral("DATA_U")).Value() : QVariant();
}

// The texts belong to the year on which the qryLataB cursor stands, and to the main window's
// budget year when that list is closed or empty. Moving the cursor therefore changes the year
// under which a text is posted.
QString yearOfTexts(TdtmSlwB& m)
{
    return m.qryLataB.Active() && !m.qryLataB.IsEmpty() ? f(m.qryLataB, "ROKB").AsString() : m.Main().CurrentYear();
}

// The statutory group the expenditure tasks take by default.
QVariant group100(TdtmSlwB& m)
{
    // The table is opened on first use, so callers need not prepare it. The group is found by its
    // code "100" and its key is returned, as the key is what GRUPA_WZP holds.
    if (!m.tblS_GrupyZ.Active()) m.tblS_GrupyZ.Open();
    return m.tblS_GrupyZ.Lookup(QStringLiteral("KOD_0"), {QStringLiteral("100")}, QStringLiteral("ID_GRZ"));
}

// The root code of a task of level 1: the code of the parent chosen in its ZAD_PARENT (empty
// without one), as the parent list shows it, or as the register holds it when the list does not.
QString parentCode(TdtmSlwB& m, data::DataSet& d)
{
    const int parent = f(d, "ZAD_PARENT").AsInteger();
    if (parent == 0) return {};
    data::DataSet& list = m.qryZADANIA_PARENT;
    if (list.Active()) {
        const QVariant kod = list.Lookup(QStringLiteral("ID_ZADANIA"), {parent}, QStringLiteral("KOD_Z"));
        if (!kod.isNull()) return kod.toString();
    }
    // A task has one row per version, so the code is taken from the version with the greatest
    // ID_ZHIST among those with ID_UCHWALY of 0 or more.
    return m.DB()
        .scalar(QStringLiteral("select first 1 KOD_Z from PB_ZADANIA where ID_ZADANIA=:ID and ID_UCHWALY>=0 order by ID_ZHIST desc"),
                {{QStringLiteral("ID"), parent}})
        .toString();
}

// The window's material/financial choice and the list's level into the row; true for a parent task.
bool setLevel(TdtmSlwB& m, data::DataSet& d, const TZadaniaChoices& w)
{
    f(d, "TYP_RF").SetValue(w.financial ? QStringLiteral("F") : QStringLiteral("R"));
    f(d, "ZAD_LEVEL").SetValue(w.parents ? 0 : 1);
    // A parent is its own root and takes the code typed in the window; a level-1 task takes its
    // parent's. With a parent coded "05", both the parent and its subtask get KOD_R "05", and a
    // subtask without a parent gets an empty one.
    f(d, "KOD_R").SetValue(w.parents ? w.codeText : parentCode(m, d));
    return w.parents;
}

// The defaults come in two layers: fixed values first, then the window's filters over them, so
// that the new row fits the list it is added to. With no window the first layer is the whole
// result.
void newRowDefaults(TdtmSlwB& m, data::DataSet& d)
{
    const int year = m.Main().CurrentYear().toInt();
    // Zero means that the task has no key yet. writeFollowUps replaces it from the generator at
    // the post, so a cancelled row uses up no number.
    f(d, "ID_ZADANIA").SetValue(0);
    // A year text that is no number converts to 0, and today's year is used in its place.
    f(d, "DATA_OD").SetValue(QDate(year > 0 ? year : QDate::currentDate().year(), 1, 1));
    f(d, "DATA_DO").SetValue(kOpenEnd);
    f(d, "WARTOSC_K").SetValue(0);
    f(d, "ZAD_PARENT").SetValue(0);
    f(d, "KOD_SUBZ").SetValue(QString());
    f(d, "RODZAJ").SetValue(QStringLiteral("M"));
    f(d, "TYP_RF").SetValue(QStringLiteral("R"));
    f(d, "PRZEPLYW").SetValue(QStringLiteral("W"));
    f(d, "TYP_PG").SetValue(QStringLiteral("G"));
    f(d, "STATUS_WPI").SetValue(0);
    f(d, "ID_ZHIST").SetValue(0);
    f(d, "ID_UCHWALY").SetValue(0);
    f(d, "ZAD_LEVEL").SetValue(0);
    f(d, "DATAH_OD").SetValue(resolutionDate(m));
    f(d, "DATAH_DO").SetValue(kOpenEnd);
    const TZadaniaChoices* w = m.ZadaniaWindow;
    if (!w) return;
    const bool material = !w->financial;
    if (!w->parents && material && f(d, "RODZAJ").AsString() == QLatin1String("M") && f(d, "PRZEPLYW").AsString() == QLatin1String("W")) {
        f(d, "GRUPA_WZP").SetValue(group100(m));
        f(d, "TYP_PG").SetValue(QStringLiteral("G"));
    }
    if (w->unit) f(d, "ID_JB").SetValue(w->unit);
    if (!w->kind.isEmpty()) f(d, "RODZAJ").SetValue(w->kind);
    // Rows follow the flow filter, columns the material or financial choice. With no filter (0)
    // the row gets the same letter as with filter 2: "W" for material, "R" for financial. Filter 1
    // with a financial task gives "P".
    const char* flows[3][2] = {{"W", "R"}, {"D", "P"}, {"W", "R"}};
    f(d, "PRZEPLYW").SetValue(QString::fromLatin1(flows[qBound(0, w->flow, 2)][material ? 0 : 1]));
    // False means a level-1 task; the group, programme, EU project and part are filled in for that
    // level alone.
    if (!setLevel(m, d, *w)) {
        if (w->group) f(d, "GRUPA_WZP").SetValue(w->group);
        if (w->prog) f(d, "ID_PROG").SetValue(w->prog);
        if (w->ue) f(d, "ID_UE").SetValue(w->ue);
        if (!w->part.isEmpty()) f(d, "TYP_PG").SetValue(w->part);
        if (f(d, "PRZEPLYW").AsString() == QLatin1String("W")) f(d, "GRUPA_WZP").SetValue(group100(m));
    }
    // These calls come last, when the row already holds its defaults, so that whatever the window
    // does in them meets a filled row.
    if (w->focusCode) w->focusCode();
    if (w->refreshParents) w->refreshParents();
}

// Runs before a row goes into edit, and an Abort here keeps it out. A task used in budget
// positions needs a "Yes", and a parent with subtasks needs a second one. A failed count stops the
// edit too, as the use of the task is then unknown.
void beforeEdit(TdtmSlwB& m, data::DataSet& d)
{
    const int id = f(d, "ID_ZADANIA").AsInteger();
    const int uses = count(m, QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_BUDZET_J_POZ WHERE ID_ZADANIA = :ID"), {{QStringLiteral("ID"), id}});
    if (uses < 0) throw data::Abort();
    if (uses > 0 && !yesNo(kInBudget)) throw data::Abort();
    if (m.ZadaniaWindow && m.ZadaniaWindow->parents && m.HasSubtasks && !yesNo(kHasChildren)) throw data::Abort();
    // Ends the transaction in which the questions were settled, before the edit starts its own
    // work. A "No" above leaves without reaching it.
    m.DB().commit();
}

// The numbers may have gaps, so the predecessor is the greatest one below zhist: of versions 0, 1
// and 3, the predecessor of 3 is 1. The value -1 means none, because 0 is a valid version number.
// A failed query throws, so that it is not mistaken for a first version.
int previousVersion(TdtmSlwB& m, int id, int zhist)
{
    const db::SqlResult r = m.QueryValue(
        QStringLiteral("select max(ID_ZHIST) as wartosc from PB_ZADANIA where ID_ZHIST<:ID_ZHIST and ID_ZADANIA=:ID_ZADANIA"),
        {{QStringLiteral("ID_ZHIST"), zhist}, {QStringLiteral("ID_ZADANIA"), id}});
    if (!r.ok()) throw db::DbError(r.errorText);
    return r.value.isNull() ? -1 : r.value.toInt();
}

// The years outside [from, to] of which the task still holds a multi-year limit (a limit by source,
// a task limit of the forecast or its split into paragraph groups, net over every resolution).
QStringList limitYearsOutside(TdtmSlwB& m, int idZadania, int from, int to)
{
    // Amounts are netted per year within each of the three tables: 1000 and a later -1000 leave 0,
    // and the year is not reported. Tables do not offset one another, since the sums are joined by
    // "union all" and tested one by one. The threshold of 0.005 treats rounding remainders as
    // zero.
    db::Statement st(m.DB(), QStringLiteral(
                                 "select l.ROK from (select k.ROK, sum(k.KWOTA) as S from PB_ZADANIA_K k where k.ID_ZADANIA = :ID and k.IDD = 0"
                                 " and (k.RODZAJ = 'P' or k.RODZAJ = 'Z') group by k.ROK"
                                 " union all select z.ROK, sum(z.KWOTA) from PB_LIMITY_WPF_ZAD z where z.ID_ZADANIA = :ID group by z.ROK"
                                 " union all select g.ROK, sum(g.WARTOSC) from PB_GRPAR_WPF g where g.ID_ZADANIA = :ID group by g.ROK) l"
                                 " where (l.ROK < :OD or l.ROK > :DO) and abs(l.S) >= 0.005 group by l.ROK order by l.ROK"));
    st.bind(QStringLiteral("ID"), idZadania);
    // The bounds are bound as text; four-digit years sort the same way as text and as numbers.
    st.bind(QStringLiteral("OD"), QString::number(from));
    st.bind(QStringLiteral("DO"), QString::number(to));
    st.execute();
    QStringList years;
    while (st.next()) years << st.value(0).toString().trimmed();
    st.close();
    return years;
}

// A realisation period cut so that limits of the task fall outside it: asked first ("Nie" on
// Enter); the limits would stay in the plan and the multi-year windows would go on counting them.
void askBeforeLimitsLeftBehind(TdtmSlwB& m, data::DataSet& d)
{
    const int id = f(d, "ID_ZADANIA").AsInteger();
    // No question for a task without a key, which can have no limits stored under it yet, for a
    // proposal (negative ID_UCHWALY) or while either date is missing.
    if (id == 0 || f(d, "ID_UCHWALY").AsInteger() < 0 || f(d, "DATA_OD").IsNull() || f(d, "DATA_DO").IsNull()) return;
    const QDate od = f(d, "DATA_OD").AsDate(), to = f(d, "DATA_DO").AsDate();
    const bool inserting = d.State() == data::DataSetState::Insert;
    // An edit that leaves the period as it was does not ask again about limits that already lay
    // outside it. An inserted version of an existing task has no earlier period to compare with
    // and goes on to the query.
    if (!inserting && f(d, "DATA_OD").OldValue().toDate() == od && f(d, "DATA_DO").OldValue().toDate() == to) return;
    // Whole years are compared: a period ending on 30 June 2024 still covers 2024, while a limit
    // for 2025 brings up the question.
    const QStringList years = limitYearsOutside(m, id, od.year(), to.year());
    if (!years.isEmpty() && !ui::dialogs().confirm(LimitsOutsidePeriodQuestion(years), ui::Button::No)) throw data::Abort();
}

// Checks 1 to 5 of a post, with the version rules: an overlap with another register version (the
// predecessor of a mode-5 version taken as it will be closed) and a start after the predecessor's.
void checkPost(TdtmSlwB& m, data::DataSet& d)
{
    // Required fields come first, as they need no query. Each refusal throws, so the user meets
    // one message at a time and the later checks can count on these values.
    if (f(d, "KOD_Z").AsString().trimmed().isEmpty()) refuse(s("Należy podać kod zadania!"));
    if (f(d, "NAZWA").AsString().trimmed().isEmpty()) refuse(s("Należy podać nazwę zadania!"));
    if (f(d, "DATA_OD").IsNull()) refuse(s("Należy podać datę obowiązywania \"od\" zadania!"));
    if (f(d, "DATA_DO").IsNull()) refuse(s("Należy podać datę obowiązywania \"do\" zadania!"));
    RefuseReversedPeriod(d, kRealisationReversed);
    RefuseReversedPeriod(d, kVersionDatesReversed, "DATAH_OD", "DATAH_DO");

    TZadaniaChoices* w = m.ZadaniaWindow;
    const int id = f(d, "ID_ZADANIA").AsInteger();
    const int zhist = f(d, "ID_ZHIST").AsInteger();
    const bool inserting = d.State() == data::DataSetState::Insert;
    // A code must be unique within its unit. An inserted row with a version number above 0 is a
    // new version of a known task and carries that task's code by right, so it is not checked.
    // Without the window the check is left out.
    if (w && (inserting ? zhist == 0 : true)) {
        QString sql = QStringLiteral("select count(*) as wartosc from PB_ZADANIA where KOD_Z=:KOD_Z and ID_JB=:ID_JB");
        // The task's other versions share its code and must not count as a clash. A new task
        // without a key has none to leave out.
        if (!inserting || id != 0) sql += QStringLiteral(" and ID_ZADANIA<>:ID_ZADANIA");
        const int taken = count(m, sql, {{QStringLiteral("KOD_Z"), f(d, "KOD_Z").Value()}, {QStringLiteral("ID_JB"), f(d, "ID_JB").Value()},
                                         {QStringLiteral("ID_ZADANIA"), id}});
        // A failed count (-1) stops the post as well; count deals with its message, so the warning
        // about a taken code appears just for a positive result.
        if (taken != 0) {
            if (taken > 0) ui::dialogs().warning(kKodZadaniaTaken);
            if (w->focusCode) w->focusCode();
            throw data::Abort();
        }
    }

    // In mode 5 writeFollowUps will end the predecessor the day before this version starts. Its
    // stored dates still overlap at this point, so it has to be left out of the overlap count
    // below.
    const bool closesPredecessor = w && w->mode == 5 && zhist > 0;
    if (f(d, "ID_UCHWALY").AsInteger() >= 0 && id != 0) {
        // Stays -1 when no version is to be closed; no version has that number, so the condition
        // on PRED then excludes nothing.
        int predecessor = -1;
        if (closesPredecessor) {
            predecessor = previousVersion(m, id, zhist);
            if (predecessor >= 0) {
                const QDate start = m.DB()
                                        .scalar(QStringLiteral("select DATAH_OD from PB_ZADANIA where ID_ZADANIA=:ID and ID_ZHIST=:H"),
                                                {{QStringLiteral("ID"), id}, {QStringLiteral("H"), predecessor}})
                                        .toDate();
                // An equal date is refused too: with both versions starting on 1 January 2024, the
                // predecessor would be closed on 31 December 2023, before its own start.
                if (start.isValid() && f(d, "DATAH_OD").AsDate() <= start) refuse(kVersionBeforePredecessor, false);
            }
        }
        // Two periods overlap when each starts no later than the other ends, with both end days
        // included. Against a version valid to 30 June, a new one from 30 June clashes and one
        // from 1 July does not. Proposals are not counted.
        const int overlaps = count(m,
                                   QStringLiteral("SELECT COUNT(*) AS Wartosc FROM PB_ZADANIA zad WHERE zad.ID_ZADANIA=:ID_ZADANIA"
                                                  " AND zad.ID_ZHIST<>:ZHIST AND zad.ID_ZHIST<>:PRED AND zad.ID_UCHWALY>=0"
                                                  " AND zad.DATAH_OD<=:DATAH_DO AND zad.DATAH_DO>=:DATAH_OD"),
                                   {{QStringLiteral("ID_ZADANIA"), id},
                                    {QStringLiteral("ZHIST"), zhist},
                                    {QStringLiteral("PRED"), predecessor},
                                    {QStringLiteral("DATAH_OD"), f(d, "DATAH_OD").Value()},
                                    {QStringLiteral("DATAH_DO"), f(d, "DATAH_DO").Value()}});
        if (overlaps < 0) throw data::Abort();
        if (overlaps > 0) {
            ui::dialogs().ask(ui::DialogKind::Plain, kVersionsOverlap, {ui::Button::Ok});
            throw data::Abort();
        }
    }

    // The level, type and root code are written again at the post, because the code or the parent
    // may have changed since the row was added. The unit and the group are required of level-1
    // tasks alone.
    if (w && !setLevel(m, d, *w)) {
        if (f(d, "ID_JB").AsInteger() == 0) refuse(s("Należy wybrać jednostkę realizującą!"));
        if (f(d, "GRUPA_WZP").AsInteger() == 0) refuse(s("Należy wybrać  rodzaj  zadania!"));
    }

    if (const int ue = f(d, "ID_UE").AsInteger()) {
        if (!m.qryProjektyUE.Active()) m.qryProjektyUE.Open();
        if (m.qryProjektyUE.Locate(QStringLiteral("ID_UE"), ue)) {
            const QDate pOd = f(m.qryProjektyUE, "DATA_OD").AsDate(), pDo = f(m.qryProjektyUE, "DATA_DO").AsDate();
            // An empty project date gives an invalid QDate and sets no bound on that side. A task
            // that starts before the project or ends after it may still be saved, but the user has
            // to confirm it.
            if ((pOd.isValid() && pOd > f(d, "DATA_OD").AsDate()) || (pDo.isValid() && pDo < f(d, "DATA_DO").AsDate())) {
                if (!ui::dialogs().confirm(s("Czas realizacji zadania wykracza poza czas realizacji projektu UE!\nCzy zapisać mimo to?")))
                    throw data::Abort();
            }
        }
    }
    // Placed last, so that the user is not asked about limits on a row that an earlier check would
    // refuse.
    askBeforeLimitsLeftBehind(m, d);
}

// A row the task names by `field` (its parent task, its statutory group): when the post sets or
// changes it, the row as it stands now, locked until the post commits; one another desk deleted
// since the lists were read refuses the post, and its delete cannot pass meanwhile.
void requireNamedRow(TdtmSlwB& m, data::DataSet& d, const char* field, const QString& table, const QString& key, const QString& gone)
{
    const data::Field& named = f(d, field);
    const int id = named.IsNull() ? 0 : named.AsInteger();
    if (id == 0) return;
    // A reference that an edit leaves unchanged is not locked or checked again; an inserted row is
    // checked whenever it names something.
    if (d.State() != data::DataSetState::Insert && !named.OldValue().isNull() && named.OldValue().toInt() == id) return;
    if (!LockReferencedRow(m.DB(), table, key, id, {key})) refuse(gone, false);
}

// The work that goes with the row into the post's transaction, before the row is written.
void writeFollowUps(TdtmSlwB& m, data::DataSet& d)
{
    // Runs after the checks have passed. The named rows are locked first, so a refusal comes
    // before a key is drawn or anything else is written.
    db::Connection& conn = m.DB();
    requireNamedRow(m, d, "ZAD_PARENT", QStringLiteral("PB_ZADANIA"), QStringLiteral("ID_ZADANIA"), kParentTaskGone);
    requireNamedRow(m, d, "GRUPA_WZP", QStringLiteral("PB_S_GRUPYZ"), QStringLiteral("ID_GRZ"), kTaskGroupGone);
    if (f(d, "ID_ZADANIA").AsInteger() == 0)
        f(d, "ID_ZADANIA").SetValue(conn.scalar(QStringLiteral("SELECT GEN_ID(GEN_PB, 1) FROM RDB$DATABASE")).toInt());
    // Must follow the drawing of the key: the texts' own hook copies ID_ZADANIA from the task row
    // as they are posted, and would copy 0 for a new task. The task is still in edit here, so the
    // texts are not committed yet.
    if (m.qryPB_ZADANIA.Active() && m.qryPB_ZADANIA.IsEditing()) m.qryPB_ZADANIA.Post();
    const TZadaniaChoices* w = m.ZadaniaWindow;
    // Subtasks keep a copy of their parent's code in KOD_R, so a saved parent passes its code on
    // to them. A parent just being inserted has no subtasks.
    if (w && w->parents && d.State() == data::DataSetState::Edit)
        conn.execute(QStringLiteral("Update PB_ZADANIA SET KOD_R=:KOD_Z where ZAD_PARENT=:ID_ZADANIA"),
                     {{QStringLiteral("KOD_Z"), f(d, "KOD_Z").Value()}, {QStringLiteral("ID_ZADANIA"), f(d, "ID_ZADANIA").Value()}});
    if (w && w->mode == 5) ClosePreviousVersion(m);
}

void rollbackQuietly(db::Connection& conn)
{
    // Used while another failure is being dealt with: an error from the rollback is swallowed so
    // that it does not hide the first one.
    try {
        conn.rollback();
    } catch (const db::DbError&) {
        // the transaction is gone either way
    }
}

// The checks come before the deletions, so a refused delete has changed nothing. A task named by a
// budget position, a unit proposal or a multi-year row stays, and so does one with subtasks; the
// uses are counted by task, whichever version is being deleted.
void beforeDelete(TdtmSlwB& m, data::DataSet& d)
{
    const QVariantMap id{{QStringLiteral("ID"), f(d, "ID_ZADANIA").Value()}, {QStringLiteral("H"), f(d, "ID_ZHIST").Value()}};
    const QStringList named = {QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_BUDZET_J_POZ WHERE ID_ZADANIA = :ID"),
                               QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_WNIOSEK_J_POZ WHERE ID_ZADANIA = :ID"),
                               QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_ZADANIA_K WHERE ID_ZADANIA = :ID")};
    for (const QString& sql : named) {
        const int n = count(m, sql, id);
        if (n < 0) throw data::Abort();
        if (n > 0) refuse(kTaskDeleteRefused, false);
    }
    const int children = count(m, QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_ZADANIA WHERE ZAD_PARENT = :ID"), id);
    if (children < 0) throw data::Abort();
    if (children > 0) refuse(kChildrenRefusal, false);
    // The last version takes its memberships and yearly texts with it, in the delete's transaction.
    const int others = count(m, QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_ZADANIA WHERE ID_ZADANIA = :ID AND ID_ZHIST <> :H"), id);
    if (others < 0) throw data::Abort();
    if (others == 0) {
        m.DB().execute(QStringLiteral("DELETE FROM PB_GRUPY_Z WHERE ID_ZADANIA = :ID"), id);
        m.DB().execute(QStringLiteral("DELETE FROM PB_ZADANIA_R WHERE ID_ZADANIA = :ID"), id);
    }
}

void setupTasks(TdtmSlwB& m)
{
    data::QueryDataSet& gl = m.qryPB_ZADANIA_GL;
    db::Connection& conn = m.DB();
    TEditHooks hooks;
    hooks.beforeEdit = [&m](data::DataSet& d) { beforeEdit(m, d); };
    hooks.afterInsert = [&m](data::DataSet& d) { newRowDefaults(m, d); };
    hooks.beforePost = [&m, &conn](data::DataSet& d) {
        // Outside the try block because the checks write nothing to the database, and a refusal
        // needs no rollback. From writeFollowUps on there are locks and updates to undo.
        checkPost(m, d);
        try {
            writeFollowUps(m, d);
        } catch (const data::Abort&) {
            // The user has already been told the reason for an Abort, so it is passed on without a
            // second message once the transaction is undone.
            rollbackQuietly(conn);
            throw;
        } catch (const std::exception& e) {
            rollbackQuietly(conn);
            const auto* dbe = dynamic_cast<const db::DbError*>(&e);
            ui::dialogs().error(dbe ? dbe->text() : QString::fromUtf8(e.what()));
            throw data::Abort();
        }
    };
    hooks.afterCommit = [&m, &conn](data::DataSet& d) {
        conn.commit();
        // The key is read before Close, while the row can still be reached. Reopening brings in
        // what the database now holds, and Locate returns the user to the saved version, since the
        // task's key alone could find another one.
        const QVariantList key{f(d, "ID_ZADANIA").Value(), f(d, "ID_ZHIST").Value()};
        auto& q = static_cast<data::QueryDataSet&>(d);
        q.Close();
        q.Open();
        q.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), key);
        if (m.ZadaniaWindow && m.ZadaniaWindow->refreshParents) m.ZadaniaWindow->refreshParents();
    };
    hooks.beforeDelete = [&m](data::DataSet& d) { beforeDelete(m, d); };
    BindEditProtocol(gl, {QStringLiteral("PB_ZADANIA"), QStringLiteral("ID_ZADANIA;ID_ZHIST"), QStringLiteral("ID_ZADANIA"), true, {}, false, true},
                     std::move(hooks));
    // The list owns its transaction, so that the post and its follow-ups commit together.
    gl.SetEditLocking(data::EditLocking::Owner);
    // When the row itself is rejected, its follow-ups are already in the transaction: a closed
    // predecessor, new root codes, posted texts. The rollback removes them together with it.
    gl.OnPostError = [&conn](data::DataSet& d, const data::DataError& e) {
        rollbackQuietly(conn);
        return MapWriteError(d, e);
    };
    // Texts and amounts are edited under their task, so cancelling the task drops their typed rows
    // too. The rollback then undoes what they had posted but not committed.
    gl.AfterCancel = [&m, &conn](data::DataSet&) {
        for (data::DataSet* ds : {static_cast<data::DataSet*>(&m.qryPB_ZADANIA), static_cast<data::DataSet*>(&m.qryPB_ZADANIA_K),
                                  static_cast<data::DataSet*>(&m.qryPB_ZADANIA_Kr)})
            if (ds->Active() && ds->IsEditing()) ds->Cancel();
        rollbackQuietly(conn);
    };
    // Has to come after BindEditProtocol, because it captures the handler found in AfterDelete and
    // calls it in turn. The commit goes first, so that the refresh reads the list with the row
    // gone.
    gl.AfterDelete = [&conn, refresh = gl.AfterDelete](data::DataSet& d) {
        conn.commit();
        if (refresh) refresh(d);
    };
}

void setupTexts(TdtmSlwB& m)
{
    data::QueryDataSet& texts = m.qryPB_ZADANIA;
    db::Connection& conn = m.DB();
    // Changing a text or adding one puts the task itself in edit, so that the two are saved or
    // cancelled together. The task's own beforeEdit runs then, and its refusal stops the work on
    // the text as well.
    auto taskIntoEdit = [&m](data::DataSet&) {
        if (m.qryPB_ZADANIA_GL.Active() && !m.qryPB_ZADANIA_GL.IsEmpty() && !m.qryPB_ZADANIA_GL.IsEditing())
            m.qryPB_ZADANIA_GL.Edit();
    };
    TEditHooks hooks;
    hooks.beforeEdit = [&m, &conn, taskIntoEdit](data::DataSet& d) {
        // Skipped while the task is being edited, since a commit would end the transaction that
        // holds the task's pending work.
        if (!m.qryPB_ZADANIA_GL.IsEditing()) conn.commit();
        taskIntoEdit(d);
    };
    hooks.afterInsert = [taskIntoEdit](data::DataSet& d) {
        // A placeholder: the task may itself be new and still without a key. The real one is
        // written at the post.
        f(d, "ID_ZADANIA").SetValue(0);
        taskIntoEdit(d);
    };
    hooks.beforePost = [&m](data::DataSet& d) {
        f(d, "ROK").SetValue(yearOfTexts(m));
        f(d, "ID_ZADANIA").SetValue(f(m.qryPB_ZADANIA_GL, "ID_ZADANIA").Value());
    };
    hooks.afterCommit = [&m, &conn](data::DataSet&) {
        // Texts saved with their task wait for the task's commit.
        if (!m.qryPB_ZADANIA_GL.IsEditing()) conn.commit();
    };
    BindEditProtocol(texts, {QStringLiteral("PB_ZADANIA_R"), QStringLiteral("ID_ZADANIA;ROK"), {}, true, {}, false, false}, std::move(hooks));
    texts.SetEditLocking(data::EditLocking::Owner);
}

void setupAmounts(TdtmSlwB& m)
{
    const QString costKey = QStringLiteral("ID_ZADANIA;ROKB;ROK;ID_ZF;IDD;ID_UCHWALY");
    for (data::QueryDataSet* k : {&m.qryPB_ZADANIA_K, &m.qryPB_ZADANIA_Kr}) {
        TEditHooks hooks;
        // Ties an amount to the current task and budget year. Both datasets get it on insert;
        // qryPB_ZADANIA_Kr gets it again before a post, so there an edited row is also moved to
        // the current task and year.
        auto stamp = [&m](data::DataSet& d) {
            f(d, "ID_ZADANIA").SetValue(f(m.qryPB_ZADANIA_GL, "ID_ZADANIA").Value());
            f(d, "ROKB").SetValue(m.Main().CurrentYear());
        };
        hooks.beforeEdit = [&m](data::DataSet&) { m.DB().commit(); };
        hooks.afterInsert = [&m, stamp](data::DataSet& d) {
            if (m.qryPB_ZADANIA_GL.Active() && !m.qryPB_ZADANIA_GL.IsEmpty() && !m.qryPB_ZADANIA_GL.IsEditing()) m.qryPB_ZADANIA_GL.Edit();
            stamp(d);
        };
        if (k == &m.qryPB_ZADANIA_Kr) hooks.beforePost = stamp;
        BindEditProtocol(*k, {QStringLiteral("PB_ZADANIA_K"), costKey, {}, true, {}, false, true}, std::move(hooks));
    }
}

void setupLookups(TdtmSlwB& m)
{
    using data::FieldDef;
    using data::FieldType;
    data::QueryDataSet& luk = m.qryPB_ZADANIA_LUK;
    luk.AddField(FieldDef::lookup(QStringLiteral("JednRealizTxt"), FieldType::String, 60, &m.tblJB, QStringLiteral("ID_JB"),
                                  QStringLiteral("ID_JB"), QStringLiteral("SKROT")));
    luk.AddField(FieldDef::lookup(QStringLiteral("LU_PROG"), FieldType::String, 150, &m.qryPB_PROGRAMY_WPI, QStringLiteral("ID_PROG"),
                                  QStringLiteral("ID_PROG"), QStringLiteral("NAZWA")));
    // ZAPISY is looked up in qryZ0 by the task's key, and CanEdit below is worked out from it: a
    // value of 3 shows "są wpisy", while 0 leaves the column empty.
    luk.AddField(FieldDef::lookup(QStringLiteral("ZAPISY"), FieldType::Integer, 0, &m.qryZ0, QStringLiteral("ID_ZADANIA"),
                                  QStringLiteral("ID_ZADANIA"), QStringLiteral("ZAPISY")));
    luk.AddField(FieldDef::calculated(QStringLiteral("CanEdit"), FieldType::String, 10));
    luk.OnCalcFields = [](data::DataSet& d) {
        f(d, "CanEdit").SetValue(f(d, "ZAPISY").AsInteger() > 0 ? s("są wpisy") : QString());
    };
}

}  // namespace

QString LimitsOutsidePeriodQuestion(const QStringList& years)
{
    return s("Zadanie ma limity na lata spoza okresu realizacji (%1). Po zapisaniu pozostaną one w planie.\n"
             "Czy zapisać mimo to?")
        .arg(years.join(QStringLiteral(", ")));
}

void SetupTaskRegister(TdtmSlwB& m)
{
    setupTasks(m);
    setupTexts(m);
    setupAmounts(m);
    setupLookups(m);
}

// ---- list statements ---------------------------------------------------------------------------

TSqlText BuildTaskList(const TTaskListSpec& sp)
{
    TSqlText r;
    QString& q = r.sql;
    // The condition 1=1 is there so that each fragment that follows can begin with AND, whichever
    // of them are used.
    q = QStringLiteral("select zad.*, jb.KOD_JB from PB_ZADANIA zad left join PB_S_JB jb on(zad.ID_JB=jb.ID_JB) WHERE 1=1 ");
    const bool dictionary = sp.mode == 0 || sp.mode == 5;
    if (sp.versioning && dictionary && sp.current) {
        q += kHistoryCondition;
        r.params.insert(QStringLiteral("HIST_DATE"), sp.historyDate);
    }
    // With versioning on, modes 1 to 4 return from here, without the filters and the ordering
    // below. Mode 1 lists the unit's tasks, modes 2 and 3 the versions of one task in the unit,
    // and mode 4 exactly one version. With versioning off these modes go on to the filters like
    // the dictionary.
    if (sp.versioning && !dictionary) {
        if (sp.mode >= 2) {
            q += QStringLiteral("AND zad.ID_ZADANIA=:ID_ZADANIA ");
            r.params.insert(QStringLiteral("ID_ZADANIA"), sp.idZadania);
        }
        if (sp.mode == 4) {
            q += QStringLiteral("AND zad.ID_ZHIST=:ID_ZHIST ");
            r.params.insert(QStringLiteral("ID_ZHIST"), sp.idZhist);
        }
        q += QStringLiteral("AND zad.ID_JB=:ID_JB ");
        r.params.insert(QStringLiteral("ID_JB"), sp.idJb);
        return r;
    }
    const TZadaniaChoices& c = sp.choices;
    // Adds a condition and its parameter in one step, so that the statement and the bound values
    // cannot drift apart. The name passed in must be the one used in the fragment.
    auto add = [&](const char* fragment, const char* name, const QVariant& value) {
        q += QLatin1String(fragment);
        r.params.insert(QLatin1String(name), value);
    };
    if (c.unit) add("AND zad.ID_JB=:ID_JB ", "ID_JB", c.unit);
    q += c.parents ? QStringLiteral("AND (zad.ZAD_LEVEL=0) ") : QStringLiteral("AND (zad.ZAD_LEVEL=1) ");
    if (!c.kind.isEmpty()) add("AND zad.RODZAJ=:RODZAJ ", "RODZAJ", c.kind);
    add("AND zad.TYP_RF=:TYP_RF ", "TYP_RF", c.financial ? QStringLiteral("F") : QStringLiteral("R"));
    // A flow of 0 adds no condition. The index is the flow less one: flow 2 with financial tasks
    // reads letters[1][1], "R", and flow 1 with material ones reads "D". The letters agree with
    // those newRowDefaults writes, so a new row passes its own filter.
    if (c.flow == 1 || c.flow == 2) {
        const char* letters[2][2] = {{"D", "P"}, {"W", "R"}};
        add("AND zad.PRZEPLYW=:PRZEPLYW ", "PRZEPLYW", QString::fromLatin1(letters[c.flow - 1][c.financial ? 1 : 0]));
    }
    if (!c.part.isEmpty()) add("AND zad.TYP_PG=:TYP_PG ", "TYP_PG", c.part);
    if (c.group) add("AND zad.GRUPA_WZP=:GRUPA_WZP ", "GRUPA_WZP", c.group);
    if (c.prog) add("AND zad.ID_PROG=:ID_PROG ", "ID_PROG", c.prog);
    if (c.ue) add("AND zad.ID_UE=:ID_UE ", "ID_UE", c.ue);
    q += QStringLiteral("order by jb.KOD_JB, zad.KOD_Z");
    return r;
}

TSqlText BuildParentList(bool versioning, const QDate& historyDate, const QString& flowLetter)
{
    TSqlText r{QStringLiteral("select * from PB_ZADANIA zad where zad.ZAD_LEVEL=0 "), {}};
    if (!flowLetter.isEmpty()) {
        r.sql += QStringLiteral("AND zad.PRZEPLYW=:PRZEPLYW ");
        // One letter is bound, the first of the text given, as PRZEPLYW is compared with a single
        // letter.
        r.params.insert(QStringLiteral("PRZEPLYW"), flowLetter.left(1));
    }
    if (versioning) {
        r.sql += kHistoryCondition;
        r.params.insert(QStringLiteral("HIST_DATE"), historyDate);
    }
    r.sql += QStringLiteral("order by zad.KOD_Z");
    return r;
}

TSqlText BuildSubtaskList(bool versioning, const QDate& historyDate, int zadParent)
{
    // Zero stands for "no parent", so without the second condition a call with 0 would list the
    // unattached tasks as if they were subtasks.
    TSqlText r{QStringLiteral("select * from PB_ZADANIA zad where ZAD_PARENT=:ZAD_PARENT and ZAD_PARENT<>0 "),
               {{QStringLiteral("ZAD_PARENT"), zadParent}}};
    if (versioning) {
        r.sql += kHistoryCondition;
        r.params.insert(QStringLiteral("HIST_DATE"), historyDate);
    }
    r.sql += QStringLiteral("order by zad.KOD_Z");
    return r;
}

// ---- version operations --------------------------------------------------------------------------

int AppendTaskRow(TdtmSlwB& m, int mode, int idZadania, int idZhist, int idSpraw, int idJb)
{
    // Adds a row for a proposal and leaves it unposted for the user to complete. Modes 2 and 3
    // return the new version number, or 0 when no row was added. Mode 1 returns 0 even on success,
    // because a new task starts at version 0.
    data::QueryDataSet& gl = m.qryPB_ZADANIA_GL;
    try {
        if (mode == 1) {
            gl.Append();
            // The negative number of the proposal keeps the row out of the register's statements,
            // which ask for ID_UCHWALY of 0 or more.
            f(gl, "ID_UCHWALY").SetValue(-idSpraw);
            f(gl, "ID_JB").SetValue(idJb);
            return 0;
        }
        if (mode != 2 && mode != 3) return 0;
        const db::SqlResult top = m.QueryValue(QStringLiteral("select max(ID_ZHIST) as wartosc from PB_ZADANIA where ID_ZADANIA=:ID_ZADANIA"),
                                               {{QStringLiteral("ID_ZADANIA"), idZadania}});
        if (!top.ok()) return 0;
        // Counted from the task's highest version, not from the one being copied: copying version
        // 1 of a task that already has 0 to 4 gives 5.
        const int next = top.value.toInt() + 1;
        if (!gl.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), {idZadania, idZhist})) return 0;
        QVariantMap src;
        // The values are saved before Append, which moves the cursor to the new row and takes the
        // source out of reach.
        for (int i = 0; i < gl.FieldCount(); ++i) src.insert(gl.FieldAt(i).FieldName(), gl.FieldAt(i).Value());
        // Mode 2 carries over what identifies the task and its kind, and leaves the name, texts
        // and dates to be entered. Mode 3 copies the description, period, value, group and
        // programme as well.
        const QStringList copied = mode == 2 ? QStringList{QStringLiteral("ID_JB"), QStringLiteral("KOD_Z"), QStringLiteral("RODZAJ"),
                                                           QStringLiteral("PRZEPLYW"), QStringLiteral("TYP_WPF")}
                                             : QStringList{QStringLiteral("ID_JB"),     QStringLiteral("TYP_PG"),      QStringLiteral("KOD_Z"),
                                                           QStringLiteral("NAZWA"),     QStringLiteral("OPIS"),        QStringLiteral("DATA_OD"),
                                                           QStringLiteral("DATA_DO"),   QStringLiteral("RODZAJ"),      QStringLiteral("PRZEPLYW"),
                                                           QStringLiteral("WARTOSC_K"), QStringLiteral("STATUS_WPI"),  QStringLiteral("GRUPA_WZP"),
                                                           QStringLiteral("ID_INWESTOR"), QStringLiteral("ID_PROG"), QStringLiteral("CEL"),
                                                           QStringLiteral("TYP_WPF")};
        // Append runs newRowDefaults first, so the assignments after it replace the defaults.
        // Setting them earlier would lose them.
        gl.Append();
        f(gl, "ID_ZADANIA").SetValue(idZadania);
        f(gl, "ID_ZHIST").SetValue(next);
        f(gl, "ID_UCHWALY").SetValue(-idSpraw);
        for (const QString& name : copied) gl.FieldByName(name).SetValue(src.value(name));
        if (mode == 3) {
            if (src.value(QStringLiteral("ID_UE")).toInt() != 0) f(gl, "ID_UE").SetValue(src.value(QStringLiteral("ID_UE")));
            // The proposed version is valid from today with an open end; the source's validity
            // dates are not copied.
            f(gl, "DATAH_OD").SetValue(QDate::currentDate());
            f(gl, "DATAH_DO").SetValue(kOpenEnd);
        }
        return next;
    } catch (const std::exception&) {
        // A half-filled row must not stay in the list, so it is cancelled, which also rolls the
        // transaction back through AfterCancel.
        if (gl.Active() && gl.State() == data::DataSetState::Insert) gl.Cancel();
        return 0;
    }
}

void ClosePreviousVersion(TdtmSlwB& m)
{
    // Ends the predecessor on the day before the new version starts: a version from 1 July 2024
    // closes the earlier one on 30 June 2024, with no gap and no shared day. There is no commit
    // here, so that in a post the change stands or falls with the new row. A first version has
    // nothing to close.
    data::DataSet& gl = m.qryPB_ZADANIA_GL;
    const int id = f(gl, "ID_ZADANIA").AsInteger();
    const int previous = previousVersion(m, id, f(gl, "ID_ZHIST").AsInteger());
    if (previous < 0) return;
    m.DB().execute(QStringLiteral("update PB_ZADANIA set DATAH_DO=:DATAH_DO where ID_ZADANIA=:ID_ZADANIA and ID_ZHIST=:ID_ZHIST"),
                   {{QStringLiteral("DATAH_DO"), f(gl, "DATAH_OD").AsDate().addDays(-1)},
                    {QStringLiteral("ID_ZADANIA"), id},
                    {QStringLiteral("ID_ZHIST"), previous}});
}

bool CheckVersionDate(TdtmSlwB& m, int idUchwaly, int idZadania, const QDate& datahOd)
{
    const QString sql = QStringLiteral(
        "select count (*) as Wartosc from PB_ZADANIA zad join PB_BUDZET_J_POZ bpoz on (zad.ID_ZADANIA=bpoz.ID_ZADANIA)"
        " join PB_BUDZET_J bj on (bpoz.IDSPRAW=bj.IDSPRAW) join PB_UCHWALY uchw on (bj.ID_UCHWALY=uchw.ID_UCHWALY)"
        " where uchw.ID_UCHWALY=:ID_UCHWALY and bj.STATUS=:STATUS and zad.ID_ZADANIA=:ID_ZADANIA and uchw.DATA_U>:DATA");
    QVariantMap p{{QStringLiteral("ID_UCHWALY"), idUchwaly}, {QStringLiteral("ID_ZADANIA"), idZadania}, {QStringLiteral("DATA"), datahOd},
                  {QStringLiteral("STATUS"), 9}};
    // The same statement runs twice with a different STATUS. Positions under status 9 in a
    // resolution dated after datahOd refuse the date; under status 1 they bring a warning and the
    // date is accepted. A date equal to the resolution's passes both.
    const int adopted = count(m, sql, p);
    if (adopted < 0) return false;
    if (adopted > 0) {
        ui::dialogs().warning(s("Uwaga. Wybrana data obowiązywania wpisu jest wcześniejsza od daty uchwały budżetowej. "));
        return false;
    }
    p.insert(QStringLiteral("STATUS"), 1);
    if (count(m, sql, p) > 0)
        ui::dialogs().warning(s("Uwaga. Wybrana data obowiązywania wpisu jest wcześniejsza  \n od daty uchwały budżetowej "));
    return true;
}

bool TypWpfRemovable(TdtmSlwB& m, int idZadania)
{
    // The type is held by the task's own rows (IDD 0) of kind U, or of kind P or Z entered under a
    // resolution of type PW or KW. A failed count gives -1, so the answer is then no, without the
    // information box.
    const int n = count(m,
                        QStringLiteral("SELECT count(1) as wartosc FROM PB_ZADANIA_K zad WHERE zad.ID_ZADANIA=:ID_ZADANIA and ( zad.RODZAJ='U' or"
                                       " ( zad.RODZAJ in ('P','Z') AND zad.ID_UCHWALY in ( select w.ID_UCHWALY from PB_UCHWALY_N w"
                                       " where w.TYPSPR in ('PW','KW')))) AND zad.IDD=0"),
                        {{QStringLiteral("ID_ZADANIA"), idZadania}});
    if (n > 0) ui::dialogs().show({ui::DialogKind::Information, QStringLiteral("Info"), kTypWpfGuard, {ui::Button::Ok}});
    return n == 0;
}

namespace {

bool runCommitted(TdtmSlwB& m, const QString& sql, const QVariantMap& params)
{
    // Closes whatever transaction was open, so that the statement stands alone in the next one and
    // a rollback after a failure undoes nothing else.
    m.DB().commit();
    const db::SqlResult r = m.ExecSql(sql, params);
    if (!r.ok()) {
        rollbackQuietly(m.DB());
        if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
        return false;
    }
    m.DB().commit();
    return true;
}

}  // namespace

bool AssignGroup(TdtmSlwB& m, int idZadania, int idGrz, const QDate& od, const QDate& to)
{
    m.DB().commit();
    try {
        // The group as it stands now, locked until the membership commits: one another desk
        // deleted since the list was read takes no member, and its delete cannot pass meanwhile.
        if (!LockReferencedRow(m.DB(), QStringLiteral("PB_S_GRUPYZ"), QStringLiteral("ID_GRZ"), idGrz, {QStringLiteral("ID_GRZ")})) {
            rollbackQuietly(m.DB());
            ui::dialogs().warning(kGroupGone);
            return false;
        }
    } catch (const data::Abort&) {
        rollbackQuietly(m.DB());  // another desk holds the group: the lock message is shown
        return false;
    } catch (const db::DbError& e) {
        rollbackQuietly(m.DB());
        ui::dialogs().error(e.text());
        return false;
    }
    // Runs in the transaction that holds the lock on the group. runCommitted would not do here:
    // its opening commit would release that lock before the row is inserted.
    const db::SqlResult r =
        m.ExecSql(QStringLiteral("insert into PB_GRUPY_Z (ID_ZADANIA,ID_GRZ,DATA_OD,DATA_DO) values (:ID_ZADANIA,:ID_GRZ,:DATA_OD,:DATA_DO)"),
                  {{QStringLiteral("ID_ZADANIA"), idZadania}, {QStringLiteral("ID_GRZ"), idGrz}, {QStringLiteral("DATA_OD"), od},
                   {QStringLiteral("DATA_DO"), to}});
    if (!r.ok()) {
        rollbackQuietly(m.DB());
        if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
        return false;
    }
    m.DB().commit();
    return true;
}

bool RemoveGroup(TdtmSlwB& m, int idZadania, int idGrz)
{
    return runCommitted(m, QStringLiteral("delete from PB_GRUPY_Z where ID_ZADANIA=:ID_ZADANIA and ID_GRZ=:ID_GRZ"),
                        {{QStringLiteral("ID_ZADANIA"), idZadania}, {QStringLiteral("ID_GRZ"), idGrz}});
}

// ---- the task window's operations -----------------------------------------------------------------

namespace {

// Offers the groups to which the task does not yet belong, whatever the dates of its memberships.
// Groups with TYP_GR 1 are left out, and so are those with a null TYP_GR, because a comparison
// with null is not true in SQL.
const QString kAssignableGroups = QStringLiteral(
    "select * from PB_S_GRUPYZ SL WHERE NOT EXISTS(select * from PB_GRUPY_Z grz WHERE grz.ID_GRZ=SL.ID_GRZ AND grz.ID_ZADANIA=:ID_ZADANIA)"
    " AND TYP_GR <> 1 order by SL.kod");

// Returns 0 when the list is closed or empty; the assigning and removing functions below take 0 as
// "no task" and stop.
QVariant currentTask(TdtmSlwB& m)
{
    data::DataSet& gl = m.qryPB_ZADANIA_GL;
    return gl.Active() && !gl.IsEmpty() ? f(gl, "ID_ZADANIA").Value() : QVariant(0);
}

void reopen(data::QueryDataSet& q, const QString& param, const QVariant& value)
{
    q.Close();
    q.SetParam(param, value);
    q.Open();
}

// Puts the current task row in edit (when it is not already) and runs `set`; false when refused.
bool editTask(TdtmSlwB& m, const std::function<void(data::DataSet&)>& set)
{
    data::DataSet& gl = m.qryPB_ZADANIA_GL;
    // An empty list is accepted while a row of it is being edited, so that the first task can be
    // filled in before it is saved.
    if (!gl.Active() || (gl.IsEmpty() && !gl.IsEditing())) return false;
    // A refusal in the task's beforeEdit, such as a "No" to its question, ends the action before
    // `set` runs and comes back as false.
    return ui::runDataAction([&] {
        if (!gl.IsEditing()) gl.Edit();
        set(gl);
    });
}

}  // namespace

// Three conditions must hold together. The year 2011 is the first in which tasks have a type
// instead of a plain yes or no, so for 2010 the answer is false whatever the other two are.
bool WpfTypesExcludeContracts(int year, bool pobUmZZaa, bool documentsTable) { return year >= 2011 && pobUmZZaa && documentsTable; }

bool DocumentsTableExists(TdtmSlwB& m)
{
    // Asks the Firebird system catalogue, where names created without quotes are kept in capitals.
    // A failed query gives -1 and counts as "no table".
    return count(m,
                 QStringLiteral("select count(rdb$relation_name) as wartosc from rdb$relations where rdb$flags IS NOT NULL"
                                " and rdb$relation_name=:NAME"),
                 {{QStringLiteral("NAME"), QStringLiteral("FK_DOKUMENTY")}}) > 0;
}

void OpenWpfTypes(TdtmSlwB& m, bool excludeContracts)
{
    data::QueryDataSet& q = m.qryPB_S_TYPY_WPF;
    QString sql = QStringLiteral("SELECT * FROM PB_S_TYPY_WPF WHERE :NOW BETWEEN DATA_OD AND DATA_DO");
    if (excludeContracts) {
        sql += QStringLiteral(" and KOD<>:KOD_BEZ");
        q.SetParam(QStringLiteral("KOD_BEZ"), QStringLiteral("umowy"));
    }
    q.SetSql(sql);
    q.Open();
}

void OpenTaskGroups(TdtmSlwB& m)
{
    const QVariant id = currentTask(m);
    reopen(m.qryPB_GRZ, QStringLiteral("ID_ZADANIA"), id);
    // The statement is replaced just when it differs from the one already set. Both lists are then
    // opened for the same task, so a group moves from one to the other once its membership
    // changes.
    if (m.qryPB_SL_GRZ.Sql() != kAssignableGroups) m.qryPB_SL_GRZ.SetSql(kAssignableGroups);
    reopen(m.qryPB_SL_GRZ, QStringLiteral("ID_ZADANIA"), id);
}

bool AssignGroupToTask(TdtmSlwB& m, int idGrz, const QDate& od, const QDate& to)
{
    // A row still being inserted is not in the database, so a membership would refer to a task
    // version that the user may yet cancel.
    if (m.qryPB_ZADANIA_GL.State() == data::DataSetState::Insert) {
        ui::dialogs().information(kSaveTaskFirst);
        return false;
    }
    const int id = currentTask(m).toInt();
    if (!id || !idGrz) return false;
    const bool done = AssignGroup(m, id, idGrz, od, to);
    // The lists are read again even after a failure: the group may have been deleted elsewhere,
    // and the user then sees what is left.
    OpenTaskGroups(m);
    return done;
}

bool RemoveGroupOfTask(TdtmSlwB& m, int idGrz)
{
    const int id = currentTask(m).toInt();
    if (!id || !idGrz) return false;
    const bool done = RemoveGroup(m, id, idGrz);
    OpenTaskGroups(m);
    return done;
}

bool UnassignSubtask(TdtmSlwB& m, int idZadania, int idZhist)
{
    // A parent of 0 means none. Just the version given is detached; the task's other versions keep
    // their parent.
    return runCommitted(m, QStringLiteral("update PB_ZADANIA set ZAD_PARENT=0 where ID_ZADANIA=:ID_ZADANIA and ID_ZHIST=:ID_ZHIST"),
                        {{QStringLiteral("ID_ZADANIA"), idZadania}, {QStringLiteral("ID_ZHIST"), idZhist}});
}

bool ChooseTaskFlow(TdtmSlwB& m, const QString& letter)
{
    return editTask(m, [&](data::DataSet& d) {
        f(d, "PRZEPLYW").SetValue(letter);
        // On a saved task the flow changes and its group stays. A new row also gets a matching
        // group: group "100" for material expenditure ("W"), and 0 otherwise, which checkPost
        // refuses at level 1 until the user picks one.
        if (d.State() != data::DataSetState::Insert) return;
        const bool materialExpenditure = f(d, "TYP_RF").AsString() != QLatin1String("F") && letter == QLatin1String("W");
        f(d, "GRUPA_WZP").SetValue(materialExpenditure ? group100(m) : QVariant(0));
    });
}

bool ChooseTaskKind(TdtmSlwB& m, const QString& letter)
{
    return editTask(m, [&](data::DataSet& d) {
        f(d, "RODZAJ").SetValue(letter);
        // The group follows the kind just for a new level-1 row. Kind "M" together with flow "W"
        // gives group "100"; other combinations clear it to 0, so the user has to choose.
        if (d.State() != data::DataSetState::Insert || f(d, "ZAD_LEVEL").AsInteger() != 1) return;
        const bool propertyExpenditure = letter == QLatin1String("M") && f(d, "PRZEPLYW").AsString() == QLatin1String("W");
        f(d, "GRUPA_WZP").SetValue(propertyExpenditure ? group100(m) : QVariant(0));
    });
}

bool ClearTypWpf(TdtmSlwB& m)
{
    data::DataSet& gl = m.qryPB_ZADANIA_GL;
    if (!gl.Active() || gl.IsEmpty()) return false;
    // Nothing to clear counts as success, and the row is not put in edit for it.
    if (f(gl, "TYP_WPF").IsNull()) return true;
    // Refused: the row is left as it was, its type with it.
    if (!TypWpfRemovable(m, f(gl, "ID_ZADANIA").AsInteger())) return false;
    return editTask(m, [](data::DataSet& d) {
        f(d, "TYP_WPF").SetValue(QVariant());
        // The programme goes with the type: the window lets it be edited just while the type is
        // set, or before 2011 while "WPI" is ticked.
        f(d, "ID_PROG").SetValue(QVariant());
    });
}

bool SetTaskUnit(TdtmSlwB& m, const QString& field, int idJb)
{
    if (!idJb) return false;
    // The caller names the field, so one function serves the different unit fields of the task
    // row. A key of 0 is refused above and cannot be used to clear the field.
    return editTask(m, [&](data::DataSet& d) { d.FieldByName(field).SetValue(idJb); });
}

bool SetTextsYear(TdtmSlwB& m, const QString& year)
{
    data::QueryDataSet& texts = m.qryPB_ZADANIA;
    // Must come before the year list moves: the texts' beforePost takes ROK from that list's
    // current row, so a later post would save the old year's text under the new year. A refused
    // post leaves the year as it was.
    if (texts.Active() && texts.IsEditing() && !ui::runDataAction([&] { texts.Post(); })) return false;
    if (!m.qryLataB.Active()) m.qryLataB.Open();
    bool found = false;
    // A year missing from the list ends here with false, before the texts are reopened, so they
    // stay on the year they showed.
    if (!ui::runDataAction([&] { found = m.qryLataB.Locate(QStringLiteral("ROKB"), year); }) || !found) return false;
    return ui::runDataAction([&] { reopen(texts, QStringLiteral("ROK"), year); });
}

}  // namespace tarvo::dictionaries
