/*
 * Drives the task dictionary window from a Qt test and checks what it shows, what it refuses and
 * what ends up in the database. A test seeds rows, calls start(), queues an action with whenShown
 * and then opens the window through ShowZadania or the menu command. That order matters: the
 * opening call stays in the modal window until the queued action, run from the window's event
 * loop, closes it. Observations travel out of the action in locals captured by reference and are
 * compared after the window is gone, while checks of a passing state, such as a pending edit, are
 * made inside the action. Stored results are read back with committed(), and message texts are
 * collected in dialogs.
 */
#include "dictionaries/SlwBFixture.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/tasks/ZadaniaRules.h"
#include "dictionaries/tasks/frmZadania.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include "platform/ui/RichTextEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include "support/Picture.h"

using namespace tarvo;
using namespace tarvo::test;
using dictionaries::TfrmZadania;

namespace {

// Queues act for the next modal task window and returns at once, so it has to be called before the
// call that opens the window. The action owns the closing: unless it ends the window, the opening
// call does not come back and the checks after it are not reached.
void whenShown(std::function<void(TfrmZadania&)> act)
{
    // A zero timer fires as soon as an event loop runs, which here is the loop of the modal
    // window. The form is looked up at that moment because it does not exist yet when the timer is
    // set.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* form = qobject_cast<TfrmZadania*>(QApplication::activeModalWidget());
        if (!form) {
            ADD_FAILURE() << "the task window did not show";
            // Another modal window in place of the form is closed as well, so that its loop ends
            // and the test can go on to report the failure.
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        act(*form);
    });
}


// Gives the task codes in row order as the grid holds them now, so a call after a filter change
// shows the effect of that filter. The column is found by field name, which keeps the helper
// independent of the column order.
QStringList codes(TfrmZadania& f)
{
    QStringList out;
    auto* model = f.gridZad->tableModel();
    const int col = model->columnOfField(QStringLiteral("KOD_Z"));
    for (int r = 0; r < model->rowCount(); ++r) out << model->data(model->index(r, col)).toString();
    return out;
}

// A day typed over the whole date as the editor shows dates.
void typeDate(ui::DBDateEdit* edit, const QDate& day)
{
    // The click gives the editor focus and Ctrl+A selects all its sections, so the keys replace
    // the old date instead of filling in one section. The text follows the editor's own display
    // format, since another order of day, month and year would be read as a different date.
    hands::Click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, day.toString(edit->displayFormat()));
}

// Tells whether the row of the given code carries a background of its own; it looks for the
// presence of a colour in the code cell, not for a particular shade. A code that is not listed is
// a failure of its own, because the false returned for it would otherwise pass for "not grey".
bool grey(TfrmZadania& f, const QString& kod)
{
    auto* model = f.gridZad->tableModel();
    const int col = model->columnOfField(QStringLiteral("KOD_Z"));
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->data(model->index(r, col)).toString() == kod) return model->data(model->index(r, col), Qt::BackgroundRole).isValid();
    ADD_FAILURE() << kod.toStdString() << " not listed";
    return false;
}

}  // namespace

// Adds short ways to seed tasks and to open the window from the menu to the fixture, which
// supplies the seeding connection, the data module, the rights and the recorded dialogs. Seeded
// rows are in place before start() in the tests that need them.
class ZadaniaWindowTest : public SlwBFixture {
protected:
    // Builds a task of the unit seeded.unitAll, valid by default from 2001 to 2080, which covers
    // the days the tests work with. Nothing is stored yet: a test first changes the fields it
    // cares about and then passes the result to AddTask.
    TaskSpec task(const QString& kod, const QDate& from = QDate(2001, 1, 1), const QDate& to = QDate(2080, 12, 31))
    {
        // The first four members are filled by position, so reordering them in TaskSpec changes
        // what these values mean here.
        TaskSpec t{seeded.unitAll, kod, {}, 0};
        t.datahOd = from;
        t.datahDo = to;
        return t;
    }
    // A task of group 200, its version valid from 2005 on, realised from 2010 to 2012.
    int taskOf2010To2012(const QString& kod)
    {
        // The validity (datahOd, datahDo) and the realisation (dataOd, dataDo) get different years
        // on purpose of the checks: with 2005 to 2080 against 2010 to 2012, a value landing in the
        // wrong pair of columns shows up.
        TaskSpec t = task(kod, QDate(2005, 1, 1), QDate(2080, 12, 31));
        t.grupaWzp = seeded.group200;
        t.dataOd = QDate(2010, 1, 1);
        t.dataDo = QDate(2012, 12, 31);
        return AddTask(seed(), t);
    }
    // Commits straight away, because a change left in the open transaction would not be visible to
    // the window's own reads.
    void sql(const QString& statement, const QVariantMap& params = {})
    {
        seed().execute(statement, params);
        seed().commit();
    }
    // Opens the dictionary through the main menu's command, as the program does.
    void openFromMenu(std::function<void(TfrmZadania&)> act)
    {
        // The registry receives functions that fetch the data module and the rights when the
        // command runs, not pointers taken at registration. The registry and host are locals,
        // which is enough since ItemClick returns only after the window has closed.
        core::TCommandRegistry registry;
        dictionaries::RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
        OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        // The close click is added here, so an action given to openFromMenu must not close the
        // window itself.
        whenShown([act = std::move(act)](TfrmZadania& f) {
            act(f);
            f.btnClose->click();
        });
        EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_zad")), core::TDispatcher::Result::Done);
    }
};

// Covers the whole way from the menu command's name to the open window. The locals start at values
// that fail the checks, so a callback that never ran cannot pass.
TEST_F(ZadaniaWindowTest, TheTasksCommandOpensTheDictionary)
{
    start();
    core::TCommandRegistry registry;
    dictionaries::RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    int mode = -1;
    bool listShown = false;
    whenShown([&](TfrmZadania& f) {
        mode = f.Mode();
        // Mode 0 is the plain dictionary: the list page is among the tabs and the window is left
        // by Close, with no Save button on view.
        listShown = f.PageControl->indexOf(f.tsZadania) >= 0 && f.btnClose->isVisible() && !f.btnZapisz->isVisible();
        f.btnClose->click();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_zad")), core::TDispatcher::Result::Done);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(listShown);
    // The data module of the dictionary lives only as long as the window, so other tests reach it
    // through dtmSlwB() from inside their actions and not after them.
    EXPECT_EQ(dictionaries::dtmSlwB(), nullptr);
}

// Runs modes 1 to 4 over a task with two versions, one of them ended in 2000. Modes 2 and 3 lock
// the code and the flow and kind choices, modes 1 and 4 leave them open.
TEST_F(ZadaniaWindowTest, TheUnitPlanModesShowOneTaskWithSaveAndCancel)
{
    const int id = AddTask(seed(), task(QStringLiteral("T1")));
    TaskSpec v1 = task(QStringLiteral("T1"), QDate(2000, 1, 1), QDate(2000, 12, 31));
    // Reusing the id makes this row another version of T1 rather than a second task; the history
    // number tells the versions apart.
    v1.idZadania = id;
    v1.idZhist = 1;
    AddTask(seed(), v1);
    start();
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        bool pages = false, buttons = false, locked = false;
        int zhist = -1;
        whenShown([&](TfrmZadania& f) {
            // In these modes the list page is taken out of the tab widget altogether, so indexOf
            // gives -1 and the description page is the one in front.
            pages = f.PageControl->indexOf(f.tsZadania) < 0 && f.PageControl->currentWidget() == f.tsOpis;
            buttons = f.btnZapisz->isVisible() && f.btnAnuluj->isVisible() && !f.btnClose->isVisible() && !f.navZad->isVisible();
            locked = f.edKod->isReadOnly() && !f.rbFlow1->isEnabled() && !f.rbFlow2->isEnabled() && !f.rbKindM->isEnabled();
            zhist = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL.FieldByName(QStringLiteral("ID_ZHIST")).AsInteger();
            f.btnAnuluj->click();
        });
        // The action leaves by the Cancel button, and a cancelled window returns 0 instead of a
        // task id.
        EXPECT_EQ(dictionaries::ShowZadania(mode, id, 1, {}, QStringLiteral("R"), seeded.unitAll, 5, {true}), 0);
        EXPECT_TRUE(pages);
        EXPECT_TRUE(buttons);
        EXPECT_EQ(locked, mode == 2 || mode == 3);
        // All modes get the same arguments, yet they land on different versions: mode 4 on version
        // 1, which ended in 2000, and modes 2 and 3 on version 2.
        if (mode == 4) EXPECT_EQ(zhist, 1);
        if (mode == 2 || mode == 3) EXPECT_EQ(zhist, 2);
    }
}

// Saving in mode 1 must hand back the id of the row it has just written, since the caller has no
// other way here to learn which task was created.
TEST_F(ZadaniaWindowTest, ModeOneSavesTheProposalAndReturnsItsOwnId)
{
    start();
    int mine = 0;
    whenShown([&](TfrmZadania& f) {
        f.edKod->setText(QStringLiteral("NEW"));
        f.edNazwa->setText(QStringLiteral("Nowe"));
        auto& gl = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL;
        // The fields are written directly besides the editors, so the saved row does not depend on
        // a programmatic setText being carried over to the dataset.
        gl.FieldByName(QStringLiteral("KOD_Z")).SetValue(QStringLiteral("NEW"));
        gl.FieldByName(QStringLiteral("NAZWA")).SetValue(QStringLiteral("Nowe"));
        f.btnZapisz->click();
    });
    mine = dictionaries::ShowZadania(1, 0, 0, {}, QStringLiteral("R"), seeded.unitAll, 5, {true});
    EXPECT_NE(mine, 0) << dialogs.texts().join('|').toStdString();
    // Comparing with the id found under the typed code proves that the returned number belongs to
    // this row and is not merely different from zero.
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_ZADANIA FROM PB_ZADANIA WHERE KOD_Z = 'NEW'")).toInt(), mine);
}

// Of FP, FR and MAT only FP may remain: the financial choice is narrowed further by entry 1 of the
// flow filter, which lets through flow P and drops flow R.
TEST_F(ZadaniaWindowTest, FinancialWithTheFirstFlowListsRevenueOnly)
{
    for (const char* flow : {"P", "R"}) {
        TaskSpec t = task(QStringLiteral("F") + QLatin1String(flow));
        t.typRf = QStringLiteral("F");
        t.przeplyw = QLatin1String(flow);
        AddTask(seed(), t);
    }
    AddTask(seed(), task(QStringLiteral("MAT")));
    start();
    QStringList listed;
    whenShown([&](TfrmZadania& f) {
        f.rbFinansowe->setChecked(true);
        f.cbFlowFilter->setCurrentIndex(1);
        listed = codes(f);
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
    EXPECT_EQ(listed, QStringList{QStringLiteral("FP")});
}

// The window is opened for 2010-05-10. OLD ended on 2010-05-09 and is therefore out of the current
// list, NOW runs on to 2080 and stays in it, and PROP is left out although its dates include the
// day. With all versions listed, OLD and PROP are the coloured rows.
TEST_F(ZadaniaWindowTest, AVersionEndedTheDayBeforeIsHiddenWhenCurrentAndGreyWithAll)
{
    AddTask(seed(), task(QStringLiteral("OLD"), QDate(2009, 1, 1), QDate(2010, 5, 9)));
    AddTask(seed(), task(QStringLiteral("NOW"), QDate(2009, 1, 1)));
    TaskSpec proposal = task(QStringLiteral("PROP"));
    // A negative resolution id marks the row as a proposal, which is not counted among the
    // versions in force.
    proposal.idUchwaly = -3;
    AddTask(seed(), proposal);
    start();
    QStringList current, all;
    // Each flag starts opposite to its expected value, so the checks fail if the action did not
    // run.
    bool oldGrey = false, nowGrey = true, propGrey = false;
    whenShown([&](TfrmZadania& f) {
        current = codes(f);
        // The list is read right after the radio button changes, which works because the filter is
        // applied within the signal and not later from the event loop.
        f.rbWszystkie->setChecked(true);
        all = codes(f);
        oldGrey = grey(f, QStringLiteral("OLD"));
        nowGrey = grey(f, QStringLiteral("NOW"));
        propGrey = grey(f, QStringLiteral("PROP"));
        f.show();
        f.resize(900, 600);
        // Only the saving of the pictures is checked here, not their content; they are meant to be
        // looked at.
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmZadania.png")));
        f.PageControl->setCurrentWidget(f.tsOpis);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmZadania_opis.png")));
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true, QDate(2010, 5, 10)});
    EXPECT_EQ(current, QStringList{QStringLiteral("NOW")});
    EXPECT_EQ(all.size(), 3);
    EXPECT_TRUE(oldGrey);
    EXPECT_FALSE(nowGrey);
    EXPECT_TRUE(propGrey);
}

// While the dataset is in edit, close() leaves the window standing and shows a message that asks
// to confirm or drop the changes first.
TEST_F(ZadaniaWindowTest, ClosingDuringAnEditIsRefused)
{
    AddTask(seed(), task(QStringLiteral("E1")));
    start();
    bool stayed = false;
    whenShown([&](TfrmZadania& f) {
        auto& gl = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL;
        ASSERT_TRUE(ui::runDataAction([&] { gl.Edit(); }));
        f.close();
        stayed = f.isVisible();
        // The edit has to be dropped before the Close click, as the window would refuse that click
        // just as it refused close() and the test would hang in its loop.
        gl.Cancel();
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(dialogs.texts().contains(QString::fromUtf8("Zatwierdź albo porzuć zmiany przed zamknięciem formatki!")));
}

// Opens the window by the menu, where the versioning comes from the CONF row and not from an
// argument of the test. With WnZad 1 the history box shows and only NOW is listed; with 0 the box
// is hidden and both rows are listed, the ended one too.
TEST_F(ZadaniaWindowTest, TheMenuCommandTakesTaskVersioningFromTheSettings)
{
    AddTask(seed(), task(QStringLiteral("OLD"), QDate(2001, 1, 1), QDate(2002, 12, 31)));
    AddTask(seed(), task(QStringLiteral("NOW")));
    for (int wnZad : {1, 0}) {
        SCOPED_TRACE(wnZad);
        // The setting is written before start(), so that the session of this pass begins with the
        // new value.
        sql(QStringLiteral("UPDATE CONF SET PARNUM = :P WHERE KOD = 'WnZad'"), {{"P", wnZad}});
        start();
        bool history = !wnZad;
        QStringList listed;
        openFromMenu([&](TfrmZadania& f) {
            history = f.histBox->isVisible();
            listed = codes(f);
        });
        EXPECT_EQ(history, wnZad == 1);
        EXPECT_EQ(listed.size(), wnZad ? 1 : 2);
        // Drops the data module so that the next pass starts a fresh one instead of going on with
        // the settings of this pass.
        dm.reset();
    }
}

// Checks three levels of rights: the reader may change nothing, the describer may write the texts
// only, and the editor may do both. The rights are checked twice over, as computed by Controls()
// and as they show on the widgets, since either could be wrong alone.
TEST_F(ZadaniaWindowTest, TheTaskRightsDecideWhatTheDictionaryEdits)
{
    AddTask(seed(), task(QStringLiteral("R1")));
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_Zad"}), rightsOf({}));
    // This operator differs from the reader only by S_ZadO in the second set, so whatever differs
    // between the two cases comes from that right.
    const int describer = AddOperator(seed(), QStringLiteral("EWA"), rightsOf({"S_Zad"}), rightsOf({"S_ZadO"}));
    struct Case {
        const char* who;
        int user;
        bool editing, texts;
    };
    for (const Case& c : {Case{"reader", reader, false, false}, Case{"describer", describer, false, true}, Case{"editor", 0, true, true}}) {
        SCOPED_TRACE(c.who);
        start(QStringLiteral("2010"), c.user);
        // Every value starts as the opposite of what the case expects, for example kod true for
        // the editor, whose code field must not be read-only. An action that did not run thus
        // fails each check.
        bool editing = !c.editing, texts = !c.texts, kod = c.editing, nav = !c.editing, nowa = !c.editing, opis = c.texts;
        whenShown([&](TfrmZadania& f) {
            const dictionaries::TZadaniaControls k = f.Controls();
            editing = k.editing && k.groupListActions;
            texts = k.texts;
            kod = f.edKod->isReadOnly();
            nav = f.navEdit->editingAllowed();
            nowa = f.btnNowaWersja->isEnabled() && f.btnPrzypisz->isEnabled() && f.rbFlow2->isEnabled();
            opis = f.reOpis->isReadOnly();
            f.btnClose->click();
        });
        dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
        EXPECT_EQ(editing, c.editing);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(kod, !c.editing);
        EXPECT_EQ(nav, c.editing);
        EXPECT_EQ(nowa, c.editing);
        EXPECT_EQ(opis, !c.texts);
        dm.reset();
    }
}

// An operator who only reads the tasks goes from task to task: "Zadanie nadrzędne" and "WPI" stay
// disabled on every row, and a click or a key on them reaches no task in the database.
TEST_F(ZadaniaWindowTest, AReaderMovingFromTaskToTaskCannotChangeTheParentOrWpi)
{
    const int parent = AddTask(seed(), task(QStringLiteral("P1")));
    TaskSpec child = task(QStringLiteral("P1.1"));
    child.zadParent = parent;
    AddTask(seed(), child);
    AddTask(seed(), task(QStringLiteral("R1")));
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_Zad"}), rightsOf({}));
    // The snapshot is read with committed(), so the seeded rows have to be committed before it is
    // taken.
    seed().commit();
    // Puts the code, parent and WPI status of all versions into one string, so a change to any row
    // shows up in a single comparison. Joining a null with || gives null and the row would drop
    // out of the list, hence COALESCE; the inner ORDER BY is there for a steady order.
    const QString state = QStringLiteral("SELECT LIST(KOD_Z || ':' || COALESCE(ZAD_PARENT, 0) || ':' || COALESCE(STATUS_WPI, -1), ' ')"
                                         " FROM (SELECT KOD_Z, ZAD_PARENT, STATUS_WPI FROM PB_ZADANIA ORDER BY ID_ZADANIA, ID_ZHIST)");
    const QString before = committed(state).toString();
    start(QStringLiteral("2010"), reader);
    int rows = 0;
    whenShown([&](TfrmZadania& f) {
        hands::Activate(f);
        rows = f.gridZad->model()->rowCount();
        hands::ChooseTab(f.PageControl, f.tsOpis);
        hands::Click(f.navZad, ui::NavButton::First);
        // Goes through the tasks twice, because a control could be disabled on the first visit and
        // come back enabled when the row is visited again. With three rows there are six steps:
        // after the third the navigator goes to First, after the others to Next.
        for (int row = 0; row < 2 * rows; ++row) {
            SCOPED_TRACE(row);
            EXPECT_TRUE(f.cbParent->isVisible());
            EXPECT_FALSE(f.cbParent->isEnabled());
            EXPECT_FALSE(f.cbWpi->isEnabled());
            // The box is clicked only while it is on view, as a mouse click needs a visible
            // target.
            if (f.cbWpi->isVisible()) hands::Click(f.cbWpi);
            f.cbParent->setFocus();
            // An arrow key steps an enabled list to another entry, so this would choose another
            // parent if the list took it.
            QTest::keyClick(f.cbParent, Qt::Key_Down);
            hands::Click(f.navZad, row + 1 == rows ? ui::NavButton::First : ui::NavButton::Next);
        }
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
    EXPECT_GE(rows, 3);
    dm.reset();
    EXPECT_EQ(committed(state).toString(), before);
}

// Covers the change of the description page between the budget years 2010 and 2011. In 2010 the
// WPI box shows and the type panel is hidden; from 2011 it is the other way round, with another
// caption over the programme.
TEST_F(ZadaniaWindowTest, From2011TheTypePanelReplacesWpiAndContractsAreLeftOutWithCommitments)
{
    AddTask(seed(), task(QStringLiteral("INW")));
    sql(QStringLiteral("CREATE TABLE FK_DOKUMENTY (ID INTEGER)"));
    struct Case {
        const char* year;
        bool pobUmZZaa;
        bool panel;
        const char* label;
        int types;
    };
    // The type list has five entries except in the last case: in 2011 with commitments the entry
    // "umowy" is left out and four remain. The first case also has commitments but keeps all five,
    // which shows that the flag alone does not remove the entry.
    for (const Case& c : {Case{"2010", true, false, "Program WPI", 5}, Case{"2011", false, true, "Program WPF", 5},
                          Case{"2011", true, true, "Program WPF", 4}}) {
        SCOPED_TRACE(std::string(c.year) + (c.pobUmZZaa ? " with commitments" : ""));
        start(QLatin1String(c.year));
        bool panel = !c.panel, wpi = c.panel;
        QString label;
        int types = -1, contracts = -1;
        whenShown([&](TfrmZadania& f) {
            // A widget on a tab page that is not in front is not visible, so without this step
            // both visibility checks would read false whatever the year.
            f.PageControl->setCurrentWidget(f.tsOpis);
            panel = f.gbTypWpf->isVisible();
            wpi = f.cbWpi->isVisible();
            label = f.lblProg->text();
            types = f.cbTypWpf->count();
            contracts = f.cbTypWpf->findText(QStringLiteral("umowy"));
            f.btnClose->click();
        });
        dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true, QDate::currentDate(), c.pobUmZZaa});
        EXPECT_EQ(panel, c.panel);
        EXPECT_EQ(wpi, !c.panel);
        EXPECT_EQ(label, QLatin1String(c.label));
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(contracts >= 0, c.types == 5);
        dm.reset();
    }
}

// Applies the list filters one after another in a single window. The filters add up, so each is
// put back to entry 0 before the next one is tested on its own, and the order of the steps is part
// of the test.
TEST_F(ZadaniaWindowTest, UnitKindAndGroupFiltersNarrowTheListAndParentsShowTheirSubtasks)
{
    AddTask(seed(), task(QStringLiteral("A1")));
    TaskSpec other = task(QStringLiteral("B1"));
    other.idJb = seeded.unitMarch05;
    AddTask(seed(), other);
    AddTask(seed(), task(QStringLiteral("A2")));
    sql(QStringLiteral("UPDATE PB_ZADANIA SET RODZAJ = 'B', GRUPA_WZP = :G WHERE KOD_Z = 'A2'"), {{"G", seeded.group200}});
    TaskSpec parent = task(QStringLiteral("P0"));
    // Level 0 makes this a parent task. It belongs to the list of parents and must not turn up
    // among the ordinary tasks.
    parent.zadLevel = 0;
    const int p = AddTask(seed(), parent);
    TaskSpec child = task(QStringLiteral("C1"));
    child.zadParent = p;
    AddTask(seed(), child);
    start();
    QStringList all, unit, kind, group, parents, subtasks, afterUnassign;
    bool subPage = false, unitFilterHidden = false;
    whenShown([&](TfrmZadania& f) {
        all = codes(f);
        f.cbUnitFilter->setCurrentIndex(1);
        // Entry 1 of the unit filter means one chosen unit, and the unit itself comes from the
        // second list. It is chosen by its id, so the test does not depend on where the unit
        // stands in the list.
        f.cbUnitList->setCurrentIndex(f.cbUnitList->findData(seeded.unitMarch05));
        unit = codes(f);
        f.cbUnitFilter->setCurrentIndex(0);
        // The flow filter stays on entry 2 through both the kind and the group step and goes back
        // to 0 only before the parents are listed. A2 is expected in both steps, as it has kind B
        // and group 200.
        f.cbFlowFilter->setCurrentIndex(2);
        f.cbKindFilter->setCurrentIndex(2);
        kind = codes(f);
        f.cbKindFilter->setCurrentIndex(0);
        f.cbGroupFilter->setCurrentIndex(1);
        f.cbGroupList->setCurrentIndex(f.cbGroupList->findData(seeded.group200));
        group = codes(f);
        f.cbGroupFilter->setCurrentIndex(0);
        f.cbFlowFilter->setCurrentIndex(0);
        f.rbNadrzedne->setChecked(true);
        parents = codes(f);
        subPage = f.pcOpis->isTabVisible(f.pcOpis->indexOf(f.tsPodrzedne));
        unitFilterHidden = !f.cbUnitFilter->isVisible();
        // This grid lists the subtasks of the parent selected in the main grid; P0 is the only
        // parent, so C1 is the only row.
        auto* model = f.gridPod->tableModel();
        for (int r = 0; r < model->rowCount(); ++r)
            subtasks << model->data(model->index(r, model->columnOfField(QStringLiteral("KOD_Z")))).toString();
        // Removing the assignment detaches the subtask and does not delete it: the grid becomes
        // empty while C1 keeps its row in the table.
        f.btnUsunPrzypisanie->click();
        afterUnassign.clear();
        for (int r = 0; r < model->rowCount(); ++r)
            afterUnassign << model->data(model->index(r, model->columnOfField(QStringLiteral("KOD_Z")))).toString();
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
    // P0 is missing here because it is a parent, and B1 comes last because it belongs to the other
    // unit.
    EXPECT_EQ(all, (QStringList{"A1", "A2", "C1", "B1"}));
    EXPECT_EQ(unit, QStringList{"B1"});
    EXPECT_EQ(kind, QStringList{"A2"});
    EXPECT_EQ(group, QStringList{"A2"});
    EXPECT_EQ(parents, QStringList{"P0"});
    EXPECT_TRUE(subPage);
    EXPECT_TRUE(unitFilterHidden);
    EXPECT_EQ(subtasks, QStringList{"C1"});
    EXPECT_TRUE(afterUnassign.isEmpty());
    // toInt() turns a null into 0 as well, so the check holds whether the detached task stores no
    // parent or a zero.
    EXPECT_EQ(committed(QStringLiteral("SELECT ZAD_PARENT FROM PB_ZADANIA WHERE KOD_Z = 'C1'")).toInt(), 0);
}

// Assigns a group to a task from the groups page, first while a new task is still unsaved, which
// must be refused, and then for the stored one.
TEST_F(ZadaniaWindowTest, TheGroupsPageAssignsForTheBudgetYearAndNotBeforeTheTaskIsSaved)
{
    const int id = AddTask(seed(), task(QStringLiteral("G1")));
    AddTaskGroup(seed(), QStringLiteral("G5"), QStringLiteral("Grupa sprawozdawcza"), 0);
    sql(QStringLiteral("UPDATE PB_ZADANIA SET ID_DYSP = :J WHERE ID_ZADANIA = :I"), {{"J", seeded.unitAll}, {"I", id}});
    start();
    QStringList assignable, assigned;
    bool account = false, accountWhileNew = true;
    QString year;
    whenShown([&](TfrmZadania& f) {
        f.PageControl->setCurrentWidget(f.tsOpis);
        f.pcOpis->setCurrentWidget(f.tsGrupy);
        account = f.edKonto->isVisible() && f.lblKonto->isVisible();
        auto& gl = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL;
        // The appended row is not stored, so there is no task to attach a group to. The first
        // click on the assign button therefore only gives a message, and after Cancel the same
        // click works on G1.
        ASSERT_TRUE(ui::runDataAction([&] { gl.Append(); }));
        accountWhileNew = f.edKonto->isVisible();
        f.btnPrzypisz->click();
        gl.Cancel();
        f.btnPrzypisz->click();
        assigned = {dictionaries::dtmSlwB()->qryPB_GRZ.FieldByName(QStringLiteral("KOD")).AsString()};
        // An assigned group leaves the list of those that can still be assigned: G5 is the only
        // group on offer, so the count falls to 0.
        assignable = {QString::number(dictionaries::dtmSlwB()->qryPB_SL_GRZ.RecordCount())};
        // The year selector stands on the yearly texts only.
        f.pcOpis->setCurrentWidget(f.reYearly[2]);
        const bool shown = f.cbRok->isVisible();
        f.cbRok->setCurrentIndex(f.cbRok->findData(QStringLiteral("2011")));
        // The year stays empty if the selector was not on view, so the one comparison with 2011 at
        // the end checks both that it shows and that choosing an entry moves the year dataset.
        year = shown ? dictionaries::dtmSlwB()->qryLataB.FieldByName(QStringLiteral("ROKB")).AsString() : QString();
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
    EXPECT_TRUE(account);
    EXPECT_FALSE(accountWhileNew);
    // One message in all: the click on the unsaved task gave it, and the successful one said
    // nothing.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Zpisz zadanie !!")});
    EXPECT_EQ(assigned, QStringList{QStringLiteral("G5")});
    EXPECT_EQ(assignable, QStringList{QStringLiteral("0")});
    // The assignment starts on the first day of the budget year 2010 and ends on 2080-12-31, not
    // on the dates of the task, which is valid from 2001.
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_OD || '/' || DATA_DO FROM PB_GRUPY_Z WHERE ID_ZADANIA = :I"), {{"I", id}}).toString(),
              QStringLiteral("2010-01-01/2080-12-31"));
    EXPECT_EQ(year, QStringLiteral("2011"));
}

// The cost estimate typed and posted by the navigator's button straight away is stored; Escape in
// a later edit is refused with the window's message and keeps the edit.
TEST_F(ZadaniaWindowTest, CostEstimateTypedAndPostedStraightAwayIsStoredAndEscapeKeepsAnEdit)
{
    TaskSpec spec = task(QStringLiteral("E1"));
    spec.grupaWzp = seeded.group200;
    const int id = AddTask(seed(), spec);
    start();
    bool stayed = false;
    QString during;
    whenShown([&](TfrmZadania& f) {
        auto& gl = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL;
        hands::Activate(f);
        hands::ChooseTab(f.PageControl, f.tsOpis);
        hands::Click(f.navEdit, ui::NavButton::Edit);
        ASSERT_EQ(gl.State(), data::DataSetState::Edit) << dialogs.texts().join('|').toStdString();
        hands::TypeInto(f.edWartosc, QStringLiteral("1500"));
        // No other field is entered between typing and this click, so the typed 1500 has to reach
        // the row through the click on the navigator itself.
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_EQ(gl.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        hands::Click(f.navEdit, ui::NavButton::Edit);
        ASSERT_EQ(gl.State(), data::DataSetState::Edit);
        hands::TypeInto(f.edWartosc, QStringLiteral("2000"));
        // Emptied so that what is read after Escape is the message of Escape alone.
        dialogs.clear();
        hands::PressEscape(f);
        stayed = f.isVisible();
        during = dialogs.texts().join('|');
        EXPECT_EQ(gl.State(), data::DataSetState::Edit);
        hands::Screenshot(f, "frmZadania_hands.png");
        hands::Click(f.navEdit, ui::NavButton::Cancel);
        // With the edit cancelled, Escape closes the window. This takes the place of the Close
        // click that ends the other actions.
        hands::PressEscape(f);
        EXPECT_FALSE(f.isVisible());
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(during, QString::fromUtf8("Zatwierdź albo porzuć zmiany przed zamknięciem formatki!"));
    // The estimate of 2000 was only typed and then cancelled, so the posted 1500 is what must be
    // stored.
    EXPECT_DOUBLE_EQ(committed(QStringLiteral("select WARTOSC_K from PB_ZADANIA where ID_ZADANIA = :I"), {{QStringLiteral("I"), id}}).toDouble(),
                     1500.0);
}


// The root code of every task typed into the dictionary: a parent's own code, a child's the code
// of the parent chosen for it (not the parent list's first row), none without a parent.
TEST_F(ZadaniaWindowTest, RootCodesFollowTheCodeEditAndTheChosenParent)
{
    start();
    struct Case {
        const char* kod;
        bool parent;
        const char* chosenParent;  // nullptr: none chosen
        const char* kodR;
    };
    // The order matters: both parents are entered first because the children choose them by code.
    // DZ1 takes PAR2, the second parent, so a root code wrongly taken from the first row of the
    // parent list would show as PAR1.
    const std::vector<Case> cases = {
        {"PAR1", true, nullptr, "PAR1"}, {"PAR2", true, nullptr, "PAR2"}, {"DZ1", false, "PAR2", "PAR2"},
        {"DZ2", false, "PAR1", "PAR1"},  {"DZ3", false, nullptr, ""},
    };
    whenShown([&](TfrmZadania& f) {
        hands::Activate(f);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kod);
            hands::ChooseTab(f.PageControl, f.tsZadania);
            // The level chosen on the list page decides whether the Insert that follows creates a
            // parent or a subtask.
            QTest::mouseClick(c.parent ? f.rbNadrzedne : f.rbPodrzedne, Qt::LeftButton);
            // Needed only while the filter is not yet on one unit; later children find it set and
            // skip the step.
            if (!c.parent && f.cbUnitFilter->currentIndex() != 1) {
                // Children are entered for one unit ("Wybrana").
                f.cbUnitFilter->setFocus();
                QTest::keyClick(f.cbUnitFilter, Qt::Key_Down);
                EXPECT_EQ(f.cbUnitFilter->currentIndex(), 1);
                hands::StepListTo(f.cbUnitList, seeded.unitAll);
            }
            hands::ChooseTab(f.PageControl, f.tsOpis);
            QTest::mouseClick(f.navEdit->button(ui::NavButton::Insert), Qt::LeftButton);
            f.edKod->setFocus();
            QTest::keyClicks(f.edKod, QLatin1String(c.kod));
            f.edNazwa->setFocus();
            QTest::keyClicks(f.edNazwa, QStringLiteral("Zadanie ") + QLatin1String(c.kod));
            if (c.chosenParent) hands::TypeIntoList(f.cbParent, QLatin1String(c.chosenParent));
            dialogs.clear();
            QTest::mouseClick(f.navEdit->button(ui::NavButton::Post), Qt::LeftButton);
            // A refused post would show a message, so an empty list of dialogs stands for a post
            // that went through.
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
            // Leaves an edit that a failed post kept open. Otherwise the next case would start
            // inside it and the window would refuse to close at the end.
            if (dictionaries::dtmSlwB()->qryPB_ZADANIA_GL.IsEditing())
                QTest::mouseClick(f.navEdit->button(ui::NavButton::Cancel), Qt::LeftButton);
        }
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
    // The root codes are read from the database after the window has closed. A missing root code
    // is turned into an empty text, which is what DZ3, the child without a parent, is expected to
    // have.
    for (const Case& c : cases)
        EXPECT_EQ(committed(QStringLiteral("SELECT coalesce(trim(KOD_R), '') FROM PB_ZADANIA WHERE KOD_Z = :K"), {{"K", QLatin1String(c.kod)}})
                      .toString(),
                  QLatin1String(c.kodR))
            << c.kod;
}

// What a parent task does not have is hidden with its caption; the filters and the list speak
// the register's words.
TEST_F(ZadaniaWindowTest, ParentTasksHideTheCaptionsWithTheirEditorsAndTheListIsCaptioned)
{
    start();
    whenShown([&](TfrmZadania& f) {
        data::TableModel& model = *f.gridZad->tableModel();
        QStringList headers;
        for (int c = 0; c < model.columnCount(); ++c) headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(headers, (QStringList{"Jednostka", "Symbol zadania", "Historia", "Nazwa zadania"}));
        QStringList captions;
        for (QLabel* l : f.tsZadania->findChildren<QLabel*>()) captions << l->text();
        EXPECT_TRUE(captions.contains(QStringLiteral("Typ jedn.:")));
        EXPECT_FALSE(captions.contains(QStringLiteral("Część")));
        // Finds a caption by its text and tells whether it would be seen in the window. A caption
        // that is not found counts as a failure, since the false returned for it would satisfy the
        // checks for hidden captions after a mere change of wording. The page has to be in front,
        // because the tab widget hides the others and their labels with them.
        const auto captionShown = [&](const QString& text) {
            for (QLabel* l : f.tsOpis->findChildren<QLabel*>())
                if (l->text() == text) return l->isVisibleTo(&f);
            ADD_FAILURE() << text.toStdString() << " missing";
            return false;
        };
        const QStringList levelOne = {QStringLiteral("Jednostka realizująca"), QStringLiteral("Zadanie nadrzędne"), QStringLiteral("Grupa zadań")};
        QTest::mouseClick(f.rbNadrzedne, Qt::LeftButton);
        hands::ChooseTab(f.PageControl, f.tsOpis);
        for (const QString& c : levelOne) EXPECT_FALSE(captionShown(c)) << c.toStdString();
        EXPECT_FALSE(f.cbParent->isVisibleTo(&f));
        SavePicture(f, "frmZadania_Nadrzedne.png");
        hands::ChooseTab(f.PageControl, f.tsZadania);
        // Going back to subtasks must bring the same captions back, so hiding them for parents is
        // not a one-way change.
        QTest::mouseClick(f.rbPodrzedne, Qt::LeftButton);
        hands::ChooseTab(f.PageControl, f.tsOpis);
        for (const QString& c : levelOne) EXPECT_TRUE(captionShown(c)) << c.toStdString();
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
}

// The list of parent tasks has no unit, part or group filter: their captions go with their boxes.
// A parent task added after another stands last in the list, and the list's navigator shows the
// way back to the first.
TEST_F(ZadaniaWindowTest, TheParentListHidesItsFiltersWithTheirCaptionsAndANewParentCanGoBack)
{
    start();
    whenShown([&](TfrmZadania& f) {
        hands::Activate(f);
        // Searches the list page in the same way as the caption check of the previous test
        // searches the description page, and likewise fails when a text is not found.
        const auto captionShown = [&](const QString& text) {
            for (QLabel* l : f.tsZadania->findChildren<QLabel*>())
                if (l->text() == text) return l->isVisibleTo(&f);
            ADD_FAILURE() << text.toStdString() << " missing";
            return false;
        };
        const QStringList filters = {QStringLiteral("Jednostka"), QStringLiteral("Grupa zadań"), QStringLiteral("Typ jedn.:")};
        hands::ChooseTab(f.PageControl, f.tsZadania);
        for (const QString& c : filters) EXPECT_TRUE(captionShown(c)) << c.toStdString();
        QTest::mouseClick(f.rbNadrzedne, Qt::LeftButton);
        for (const QString& c : filters) EXPECT_FALSE(captionShown(c)) << c.toStdString();
        // Two parents are needed: with a single row there would be nothing to go back to, and
        // First and Prior would rightly be disabled.
        for (const char* kod : {"NADRZ-A", "NADRZ-B"}) {
            hands::ChooseTab(f.PageControl, f.tsOpis);
            QTest::mouseClick(f.navEdit->button(ui::NavButton::Insert), Qt::LeftButton);
            f.edKod->setFocus();
            QTest::keyClicks(f.edKod, QLatin1String(kod));
            f.edNazwa->setFocus();
            QTest::keyClicks(f.edNazwa, QStringLiteral("Zadanie ") + QLatin1String(kod));
            QTest::mouseClick(f.navEdit->button(ui::NavButton::Post), Qt::LeftButton);
            ASSERT_FALSE(dictionaries::dtmSlwB()->qryPB_ZADANIA_GL.IsEditing()) << dialogs.texts().join('|').toStdString();
        }
        hands::ChooseTab(f.PageControl, f.tsZadania);
        // The window still stands on the row added last, NADRZ-B, so both ways back have to be
        // enabled without a further click.
        ASSERT_EQ(codes(f).last().trimmed(), QStringLiteral("NADRZ-B"));
        EXPECT_TRUE(f.navZad->button(ui::NavButton::First)->isEnabled());
        EXPECT_TRUE(f.navZad->button(ui::NavButton::Prior)->isEnabled());
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
}

// Two versions of one task are never valid on the same day: dates typed in the task window that
// would make them so are refused with the register's message, the version stays in edit with what
// was typed, and nothing is stored; a new version starts after its predecessor, which it closes the
// day before, so that the versions still follow one another.
TEST_F(ZadaniaWindowTest, DatesThatMakeTwoVersionsValidOnOneDayAreRefused)
{
    TaskSpec first = task(QStringLiteral("V"), QDate(2001, 1, 1), QDate(2010, 12, 31));
    first.grupaWzp = seeded.group200;
    const int id = AddTask(seed(), first);
    TaskSpec second = first;
    second.idZadania = id;
    second.idZhist = 2;
    // The second version starts the day after the first ends, 2010-12-31 against 2011-01-01, so
    // the seeded versions touch without sharing a day.
    second.datahOd = QDate(2011, 1, 1);
    second.datahDo = QDate(2080, 12, 31);
    AddTask(seed(), second);
    start();
    // How many versions of the task are valid on each day the versions start or end.
    auto doubleDays = [&] {
        // Counts the pairs of versions that share a day: each must start no later than the other
        // ends. The condition on ID_ZHIST takes each pair once and keeps a row from meeting
        // itself, and rows with a negative resolution id are left out. An end of 2011-06-30 on the
        // first version against a start of 2011-01-01 on the second would give 1.
        return committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA a JOIN PB_ZADANIA b ON b.ID_ZADANIA = a.ID_ZADANIA"
                                        " AND b.ID_ZHIST > a.ID_ZHIST AND b.ID_UCHWALY >= 0 WHERE a.ID_ZADANIA = :I AND a.ID_UCHWALY >= 0"
                                        " AND b.DATAH_OD <= a.DATAH_DO AND b.DATAH_DO >= a.DATAH_OD"),
                         {{QStringLiteral("I"), id}})
            .toInt();
    };
    whenShown([&](TfrmZadania& f) {
        auto& gl = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL;
        hands::Activate(f);
        // The window opens for 2010-05-10, when only the first version is valid; all versions must
        // be listed to reach the second one too.
        hands::Click(f.rbWszystkie);
        ASSERT_EQ(gl.RecordCount(), 2);
        // The row of the version that starts on `from`.
        auto rowOf = [&gl](const QDate& from) {
            // Looks a version up by its start date, so the test does not rely on the order in
            // which the versions are listed; -1 means that none starts on that day.
            for (int r = 0; r < gl.RecordCount(); ++r)
                if (gl.ValueAt(r, gl.FieldByName(QStringLiteral("DATAH_OD")).Index()).toDate() == from) return r;
            return -1;
        };
        hands::ChooseTab(f.PageControl, f.tsOpis);
        // The earlier version's end typed into the later one, the later one's start into the earlier.
        const struct {
            QDate from;
            ui::DBDateEdit* edit;
            const char* field;
            QDate typed;
        } tries[] = {{first.datahOd, f.edDatahDo, "DATAH_DO", QDate(2011, 6, 30)}, {second.datahOd, f.edDatahOd, "DATAH_OD", QDate(2010, 6, 1)}};
        // Both typed dates reach into the neighbour: 2011-06-30 goes past the second version's
        // start on 2011-01-01, and 2010-06-01 comes before the first version's end on 2010-12-31.
        for (const auto& t : tries) {
            SCOPED_TRACE(t.field);
            hands::ClickRow(f.gridZad, rowOf(t.from));
            ASSERT_EQ(gl.FieldByName(QStringLiteral("DATAH_OD")).AsDate(), t.from);
            hands::Click(f.navEdit, ui::NavButton::Edit);
            ASSERT_EQ(gl.State(), data::DataSetState::Edit) << dialogs.texts().join('|').toStdString();
            typeDate(t.edit, t.typed);
            dialogs.clear();
            hands::Click(f.navEdit, ui::NavButton::Post);
            EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kVersionsOverlap});
            EXPECT_EQ(gl.State(), data::DataSetState::Edit);
            // The refused date stays in the field, so the user can correct it instead of typing
            // everything again.
            EXPECT_EQ(gl.FieldByName(t.field).AsDate(), t.typed);
            // A refused post keeps the row in edit, so it is cancelled before the next try chooses
            // another row.
            hands::Click(f.navEdit, ui::NavButton::Cancel);
            EXPECT_EQ(doubleDays(), 0);
        }
        // A new version of the earlier one, starting in 2015: the latest closes the day before.
        hands::ClickRow(f.gridZad, rowOf(first.datahOd));
        hands::Click(f.btnNowaWersja);
        ASSERT_EQ(gl.State(), data::DataSetState::Insert) << dialogs.texts().join('|').toStdString();
        // The new version begins inside the second one, which runs from 2011 to 2080. Posting is
        // accepted because the second version is cut to end on 2014-12-31, the day before this
        // start.
        typeDate(f.edDatahOd, QDate(2015, 1, 1));
        typeDate(f.edDatahDo, QDate(2080, 12, 31));
        dialogs.clear();
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_EQ(gl.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true, QDate(2010, 5, 10)});
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = :I"), {{QStringLiteral("I"), id}}).toInt(), 3);
    EXPECT_EQ(committed(QStringLiteral("SELECT DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA = :I AND DATAH_OD = :D"),
                        {{QStringLiteral("I"), id}, {QStringLiteral("D"), second.datahOd}})
                  .toDate(),
              QDate(2014, 12, 31));
    EXPECT_EQ(doubleDays(), 0);
}

// A period typed to end before it begins is refused with its message, the row stays in edit with
// the typed date, and nothing is stored: neither the realisation ("Okres realizacji zadania") nor
// the version's validity, which would leave the task valid on no day.
TEST_F(ZadaniaWindowTest, APeriodEndingBeforeItBeginsIsRefused)
{
    const int id = taskOf2010To2012(QStringLiteral("R"));
    start();
    // Finds the row only while all four of its dates are the seeded ones: 1 means that nothing was
    // stored, 0 that some date has changed.
    auto stored = [&] {
        return committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = :I AND DATA_OD = '2010-01-01' AND DATA_DO = '2012-12-31'"
                                        " AND DATAH_OD = '2005-01-01' AND DATAH_DO = '2080-12-31'"),
                         {{QStringLiteral("I"), id}})
            .toInt();
    };
    whenShown([&](TfrmZadania& f) {
        auto& gl = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL;
        hands::Activate(f);
        hands::Click(f.rbWszystkie);
        ASSERT_EQ(gl.RecordCount(), 1);
        hands::ClickRow(f.gridZad, 0);
        hands::ChooseTab(f.PageControl, f.tsOpis);
        // Each typed date misses the other end of its period by a single day: 2009-12-31 before
        // the start on 2010-01-01, 2013-01-01 after the end on 2012-12-31, and likewise 2004-12-31
        // and 2081-01-01 for the validity. The two pairs of dates have different messages.
        const struct {
            ui::DBDateEdit* edit;
            const char* field;
            QDate typed;
            QString message;
        } tries[] = {{f.edDataDo, "DATA_DO", QDate(2009, 12, 31), dictionaries::kRealisationReversed},
                     {f.edDataOd, "DATA_OD", QDate(2013, 1, 1), dictionaries::kRealisationReversed},
                     {f.edDatahDo, "DATAH_DO", QDate(2004, 12, 31), dictionaries::kVersionDatesReversed},
                     {f.edDatahOd, "DATAH_OD", QDate(2081, 1, 1), dictionaries::kVersionDatesReversed}};
        for (const auto& c : tries) {
            SCOPED_TRACE(c.field);
            hands::Click(f.navEdit, ui::NavButton::Edit);
            ASSERT_EQ(gl.State(), data::DataSetState::Edit) << dialogs.texts().join('|').toStdString();
            typeDate(c.edit, c.typed);
            dialogs.clear();
            hands::Click(f.navEdit, ui::NavButton::Post);
            EXPECT_EQ(dialogs.texts(), QStringList{c.message});
            EXPECT_EQ(gl.State(), data::DataSetState::Edit);
            EXPECT_EQ(gl.FieldByName(c.field).AsDate(), c.typed);
            // Read while the refused edit is still open, which shows that the database kept the
            // old dates before Cancel could have put anything back.
            EXPECT_EQ(stored(), 1);
            hands::Click(f.navEdit, ui::NavButton::Cancel);
        }
        // The same day at both ends is a period of one day.
        hands::Click(f.navEdit, ui::NavButton::Edit);
        typeDate(f.edDataDo, QDate(2010, 1, 1));
        dialogs.clear();
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_EQ(gl.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true, QDate(2010, 5, 10)});
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_DO FROM PB_ZADANIA WHERE ID_ZADANIA = :I"), {{QStringLiteral("I"), id}}).toDate(),
              QDate(2010, 1, 1));
    // The accepted one-day period changed DATA_DO, so the row no longer matches the seeded dates.
    EXPECT_EQ(stored(), 0);
}

// A new version of a task cutting its realisation to 2011 while limits of 2012 stand (a limit by
// source under one resolution, the split of another): the post asks first, "Nie" on Enter keeps
// the version in edit with nothing stored, "Tak" stores it. An edit that leaves the period as it
// was asks nothing.
TEST_F(ZadaniaWindowTest, AVersionCuttingThePeriodBeforeItsLimitsAsksFirst)
{
    const int id = taskOf2010To2012(QStringLiteral("L"));
    // This limit stands in 2012, the year that the cut to the end of 2011 leaves outside the
    // period.
    AddPositionSource(seed(), {0, id, AddFinancingSource(seed(), QStringLiteral("ZF")), 300, QStringLiteral("2012"), seeded.resolutionPW,
                               QStringLiteral("P"), QStringLiteral("2010")});
    // The split stands in 2011, which remains inside the shortened period, so it must not add a
    // year to the question.
    sql(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, 1, :U, '2011', 50)"),
        {{QStringLiteral("Z"), id}, {QStringLiteral("U"), seeded.resolutionPW}});
    start();
    // The expected text names 2012 alone and is built by the same function the rules offer, so a
    // change of wording does not break the test.
    const QString question = dictionaries::LimitsOutsidePeriodQuestion({QStringLiteral("2012")});
    whenShown([&](TfrmZadania& f) {
        auto& gl = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL;
        hands::Activate(f);
        hands::Click(f.rbWszystkie);
        hands::ClickRow(f.gridZad, 0);
        hands::ChooseTab(f.PageControl, f.tsOpis);
        // Its name changed alone: the period stays, nothing is asked.
        hands::Click(f.navEdit, ui::NavButton::Edit);
        ASSERT_EQ(gl.State(), data::DataSetState::Edit) << dialogs.texts().join('|').toStdString();
        dialogs.clear();
        // Nothing is typed between Edit and Post here, and the limits already exist: a post that
        // leaves the period alone must not ask about them.
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_EQ(gl.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
        // A new version from 2011 cut to the end of 2011.
        hands::Click(f.btnNowaWersja);
        ASSERT_EQ(gl.State(), data::DataSetState::Insert) << dialogs.texts().join('|').toStdString();
        // The new version is valid from 2011-06-01, while its realisation is shortened from the
        // end of 2012 to the end of 2011; it is the second date that brings up the question.
        typeDate(f.edDatahOd, QDate(2011, 6, 1));
        typeDate(f.edDataDo, QDate(2011, 12, 31));
        dialogs.clear();
        // Makes the coming dialog be answered by its Enter button, so the test also covers what
        // happens when a user confirms without reading.
        dialogs.pressEnter();
        hands::Click(f.navEdit, ui::NavButton::Post);
        ASSERT_EQ(dialogs.texts(), QStringList{question});
        // Enter must stand for No, as the answer that changes nothing is the one to get by
        // accident.
        EXPECT_EQ(ui::enterButton(dialogs.shown().front()), ui::Button::No);
        EXPECT_EQ(gl.State(), data::DataSetState::Insert);
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = :I"), {{QStringLiteral("I"), id}}).toInt(), 1);
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        // The version is still in insert with its typed dates, so it is posted again without
        // retyping. The question comes a second time, and this time Yes lets the post go through.
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_EQ(dialogs.texts(), QStringList{question});
        EXPECT_EQ(gl.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true, QDate(2010, 5, 10)});
    // The start date picks out the new version, as the version it was made from has the same task
    // id.
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_DO FROM PB_ZADANIA WHERE ID_ZADANIA = :I AND DATAH_OD = '2011-06-01'"), {{QStringLiteral("I"), id}})
                  .toDate(),
              QDate(2011, 12, 31));
}
