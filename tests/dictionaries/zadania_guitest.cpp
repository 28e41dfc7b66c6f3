/*
 * Opens the task window through the dispatcher or ShowZadania and checks its list, its filters and
 * the modes that show a single task. The opening call blocks in a modal loop, so the actions are
 * queued with whenShown beforehand and copy what they see into locals of the test, which are
 * checked after the window has closed. The callbacks share the module reached through dtmSlwB(),
 * which is there only while it is held. Tasks are seeded before start() with dates that decide
 * whether they count as current.
 */
#include "dictionaries/SlwBFixture.h"
#include "support/OpenDispatchHost.h"

#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/frmZadania.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

using namespace tarvo;
using namespace tarvo::test;
using dictionaries::TfrmZadania;

namespace {

// Has to be called before the window is opened: the zero timer fires from the event loop that the
// modal window starts. `act` must end by closing the window, or the opening call does not return.
void whenShown(std::function<void(TfrmZadania&)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* form = qobject_cast<TfrmZadania*>(QApplication::activeModalWidget());
        if (!form) {
            ADD_FAILURE() << "the task window did not show";
            // Some other modal window would keep the caller blocked, so it is closed after the
            // failure is recorded.
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        act(*form);
    });
}

// Two folders above the test program, made absolute; the window pictures are saved there.
QString buildDir() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath(); }

// Lists the codes in the grid's row order, so a comparison also checks the order. The column is
// found by field name and does not depend on the grid's layout.
QStringList codes(TfrmZadania& f)
{
    QStringList out;
    auto* model = f.gridZad->tableModel();
    const int col = model->columnOfField(QStringLiteral("KOD_Z"));
    for (int r = 0; r < model->rowCount(); ++r) out << model->data(model->index(r, col)).toString();
    return out;
}

// Counts any background brush as grey, without looking at the colour. A code that is not listed is
// recorded as a failure, because the returned false alone would satisfy a check that expects a
// plain row.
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

class ZadaniaWindowTest : public SlwBFixture {
protected:
    // The default dates, 2001 to 2080, cover the working days used here, so a task is current
    // unless a test narrows them.
    TaskSpec task(const QString& kod, const QDate& from = QDate(2001, 1, 1), const QDate& to = QDate(2080, 12, 31))
    {
        TaskSpec t{seeded.unitAll, kod, {}, 0};
        t.datahOd = from;
        t.datahDo = to;
        return t;
    }
};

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
        listShown = f.PageControl->indexOf(f.tsZadania) >= 0 && f.btnClose->isVisible() && !f.btnZapisz->isVisible();
        f.btnClose->click();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_zad")), core::TDispatcher::Result::Done);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(listShown);
    EXPECT_EQ(dictionaries::dtmSlwB(), nullptr);
}

TEST_F(ZadaniaWindowTest, TheUnitPlanModesShowOneTaskWithSaveAndCancel)
{
    const int id = AddTask(seed(), task(QStringLiteral("T1")));
    // An earlier version of the same task: it takes over the id just returned, has number 1 and
    // ends on 31 December 2000, the day before the dates of T1 begin.
    TaskSpec v1 = task(QStringLiteral("T1"), QDate(2000, 1, 1), QDate(2000, 12, 31));
    v1.idZadania = id;
    v1.idZhist = 1;
    AddTask(seed(), v1);
    start();
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        bool pages = false, buttons = false, locked = false;
        int zhist = -1;
        whenShown([&](TfrmZadania& f) {
            // The list page must be taken out of the tab widget, not just left unselected, hence
            // the test for a negative index.
            pages = f.PageControl->indexOf(f.tsZadania) < 0 && f.PageControl->currentWidget() == f.tsOpis;
            buttons = f.btnZapisz->isVisible() && f.btnAnuluj->isVisible() && !f.btnClose->isVisible() && !f.navZad->isVisible();
            locked = f.edKod->isReadOnly() && !f.rbFlow1->isEnabled() && !f.rbFlow2->isEnabled() && !f.rbKindM->isEnabled();
            // Must be read here, since the module may be gone once the window has closed.
            zhist = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL.FieldByName(QStringLiteral("ID_ZHIST")).AsInteger();
            f.btnAnuluj->click();
        });
        EXPECT_EQ(dictionaries::ShowZadania(mode, id, 1, {}, QStringLiteral("R"), seeded.unitAll, 5, {true}), 0);
        EXPECT_TRUE(pages);
        EXPECT_TRUE(buttons);
        // Comparing for equality checks both directions: the fields are locked in modes 2 and 3
        // and must not all be locked in modes 1 and 4.
        EXPECT_EQ(locked, mode == 2 || mode == 3);
        // The arguments are the same in every pass, yet mode 4 shows the version asked for, 1,
        // while modes 2 and 3 show version 2.
        if (mode == 4) EXPECT_EQ(zhist, 1);
        if (mode == 2 || mode == 3) EXPECT_EQ(zhist, 2);
    }
}

TEST_F(ZadaniaWindowTest, ModeOneSavesTheProposalAndReturnsItsOwnId)
{
    start();
    int mine = 0;
    whenShown([&](TfrmZadania& f) {
        f.edKod->setText(QStringLiteral("NEW"));
        f.edNazwa->setText(QStringLiteral("Nowe"));
        auto& gl = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL;
        // The values are also set in the dataset, so what gets saved does not depend on the edits
        // passing on a text set from code.
        gl.FieldByName(QStringLiteral("KOD_Z")).SetValue(QStringLiteral("NEW"));
        gl.FieldByName(QStringLiteral("NAZWA")).SetValue(QStringLiteral("Nowe"));
        f.btnZapisz->click();
    });
    mine = dictionaries::ShowZadania(1, 0, 0, {}, QStringLiteral("R"), seeded.unitAll, 5, {true});
    EXPECT_NE(mine, 0) << dialogs.texts().join('|').toStdString();
    // The id is looked up by code in the committed data, so the returned number must belong to the
    // row really stored and not merely differ from 0.
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_ZADANIA FROM PB_ZADANIA WHERE KOD_Z = 'NEW'")).toInt(), mine);
}

TEST_F(ZadaniaWindowTest, FinancialWithTheFirstFlowListsRevenueOnly)
{
    // Gives two financial tasks, FP and FR, that differ in flow. With MAT added, the two filters
    // together must leave FP alone out of three.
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

TEST_F(ZadaniaWindowTest, AVersionEndedTheDayBeforeIsHiddenWhenCurrentAndGreyWithAll)
{
    // Ends on 9 May 2010, while the window is opened for 10 May, so the task is out of date by a
    // single day.
    AddTask(seed(), task(QStringLiteral("OLD"), QDate(2009, 1, 1), QDate(2010, 5, 9)));
    AddTask(seed(), task(QStringLiteral("NOW"), QDate(2009, 1, 1)));
    TaskSpec proposal = task(QStringLiteral("PROP"));
    // The dates of PROP cover the working day, so it is this negative number that keeps it out of
    // the current list and makes it grey among all.
    proposal.idUchwaly = -3;
    AddTask(seed(), proposal);
    start();
    QStringList current, all;
    // Each flag starts opposite to the value expected, so a callback that never ran cannot pass.
    bool oldGrey = false, nowGrey = true, propGrey = false;
    whenShown([&](TfrmZadania& f) {
        current = codes(f);
        f.rbWszystkie->setChecked(true);
        all = codes(f);
        oldGrey = grey(f, QStringLiteral("OLD"));
        nowGrey = grey(f, QStringLiteral("NOW"));
        propGrey = grey(f, QStringLiteral("PROP"));
        f.show();
        f.resize(900, 600);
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

TEST_F(ZadaniaWindowTest, ClosingDuringAnEditIsRefused)
{
    AddTask(seed(), task(QStringLiteral("E1")));
    start();
    bool stayed = false;
    whenShown([&](TfrmZadania& f) {
        auto& gl = dictionaries::dtmSlwB()->qryPB_ZADANIA_GL;
        // The edit has to be really open, or the close that follows would succeed and prove
        // nothing.
        ASSERT_TRUE(ui::runDataAction([&] { gl.Edit(); }));
        f.close();
        stayed = f.isVisible();
        // The edit is dropped first because the window refuses to close while it is open, and the
        // modal call would then not return.
        gl.Cancel();
        f.btnClose->click();
    });
    dictionaries::ShowZadania(0, 0, 0, {}, {}, 0, 0, {true});
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(dialogs.texts().contains(QString::fromUtf8("Zatwierdź albo porzuć zmiany przed zamknięciem formatki!")));
}
