// The task groups window offscreen, over the dictionaries module.

#include "dictionaries/SlwBFixture.h"
#include "support/OpenDispatchHost.h"
#include "support/Picture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "core/mainwindow/Dispatcher.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/groups/frmGrupyP.h"
#include "dictionaries/groups/frmGrupyZ.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;
using dictionaries::TfrmGrupyZ;

namespace {


QStringList column(ui::DataGrid* grid)
{
    QStringList values;
    for (int r = 0; r < grid->model()->rowCount(); ++r) values << grid->model()->index(r, 0).data().toString().trimmed();
    return values;
}

}  // namespace

class GrupyZWindowTest : public SlwBFixture {
protected:
    GrupyZWindowTest()
    {
        group = AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("INW"), QStringLiteral("Inwestycje drogowe"), 0, QStringLiteral("W")});
        AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("OSW"), QStringLiteral("Oświata"), 0, QStringLiteral("W")});
        AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("POD"), QStringLiteral("Podatki lokalne"), 0, QStringLiteral("D")});
        member = AddTask(seed(), {seeded.unitAll, QStringLiteral("DR01"), QStringLiteral("Przebudowa drogi gminnej")});
        AddTask(seed(), {seeded.unitAll, QStringLiteral("DR02"), QStringLiteral("Chodnik przy szkole")});
        AddTask(seed(), {seeded.unitAll, QStringLiteral("SZ01"), QStringLiteral("Termomodernizacja szkoły")});
        AddTaskMembership(seed(), member, group);
    }
    int memberships() { return committed(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_Z")).toInt(); }
    // Expenditure, the first group, the page "Zadania".
    void toTasks(TfrmGrupyZ& f)
    {
        f.rgPrzeplyw->button(1)->click();
        ASSERT_TRUE(module().qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), group));
        f.PageControl->setCurrentIndex(1);
    }

    int group = 0, member = 0;
};

// The menu command holds the module and opens the window on the income groups; "Rodzaj" shows only
// for "Wydatki"; with the right, Enter in a list adds and removes.
TEST_F(GrupyZWindowTest, TheMenuCommandOpensTheWindowAndEnterMovesTasksWithTheRight)
{
    start();
    core::TCommandRegistry registry;
    dictionaries::RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    bool seen = false;
    WhenModalShown<TfrmGrupyZ>([&](TfrmGrupyZ& f) {
        seen = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Grupy zadań"));
        EXPECT_EQ(dictionaries::DtmSlwBUseCount(), 2);
        EXPECT_TRUE(f.CanWrite());
        EXPECT_FALSE(f.gbRodzaj->isVisible());
        EXPECT_EQ(column(f.gridGrupy), QStringList{QStringLiteral("POD")});
        f.rgPrzeplyw->button(1)->click();
        EXPECT_TRUE(f.gbRodzaj->isVisible());
        EXPECT_EQ(column(f.gridGrupy), (QStringList{QStringLiteral("INW"), QStringLiteral("OSW")}));
        f.rgPrzeplyw->button(0)->click();
        EXPECT_FALSE(f.gbRodzaj->isVisible());

        toTasks(f);
        EXPECT_EQ(column(f.gridCzlonkowie), QStringList{QStringLiteral("DR01")});
        EXPECT_EQ(column(f.gridKandydaci), (QStringList{QStringLiteral("DR02"), QStringLiteral("SZ01")}));
        f.gridKandydaci->setFocus();
        QTest::keyClick(f.gridKandydaci, Qt::Key_Return);
        EXPECT_EQ(column(f.gridCzlonkowie), (QStringList{QStringLiteral("DR01"), QStringLiteral("DR02")}));
        EXPECT_EQ(memberships(), 2);
        f.resize(900, 620);
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmGrupyZ.png")));
        f.gridCzlonkowie->setFocus();
        QTest::keyClick(f.gridCzlonkowie, Qt::Key_Return);
        EXPECT_EQ(column(f.gridCzlonkowie).size(), 1);
        EXPECT_EQ(memberships(), 1);
        f.btnZamknij->click();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_grz")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dictionaries::dtmSlwB(), nullptr);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Without S_GrZ 5: the editing controls are off, Enter and a double click move nothing, and the
// letters typed in a list find the task by the start of its code.
TEST_F(GrupyZWindowTest, WithoutTheWriteRightEnterMovesNothingAndTypingSearches)
{
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_GrZ"}), rightsOf({}));
    start(QStringLiteral("2010"), reader);
    TfrmGrupyZ f(module(), rights.get(), {false, 2010, QDate(2010, 1, 15)});
    f.show();
    QTest::qWait(10);
    EXPECT_FALSE(f.CanWrite());
    EXPECT_FALSE(f.edKod->isEnabled());
    EXPECT_FALSE(f.btnDodaj->isEnabled());
    EXPECT_FALSE(f.navGrupy->editingAllowed());
    EXPECT_FALSE(f.gbHistoria->isVisible());

    // The year edit: a text that is no year is refused and keeps the focus; "wszystkie" empties it.
    f.activateWindow();
    f.edRok->setFocus();
    f.edRok->setText(QStringLiteral("20x1"));
    f.gridGrupy->setFocus();
    EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kGrupyBadYear});
    EXPECT_EQ(f.Logic().YearText(), QStringLiteral("2010"));
    f.edRok->setText(QStringLiteral("2010"));
    dialogs.clear();
    f.rgPokaz->button(0)->click();
    EXPECT_TRUE(f.edRok->text().isEmpty());
    EXPECT_FALSE(f.edRok->isEnabled());
    toTasks(f);
    for (ui::DataGrid* grid : {f.gridKandydaci, f.gridCzlonkowie}) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        emit grid->doubleClicked(grid->model()->index(0, 0));
    }
    EXPECT_EQ(memberships(), 1);
    EXPECT_EQ(column(f.gridCzlonkowie), QStringList{QStringLiteral("DR01")});

    f.gridKandydaci->setFocus();
    QTest::keyClicks(f.gridKandydaci, QStringLiteral("sz"));
    EXPECT_EQ(f.SearchKeys(), QStringLiteral("sz"));
    EXPECT_TRUE(f.SearchTimer.isActive());
    f.SearchTimer.stop();
    f.SearchTimerFired();
    EXPECT_EQ(module().qryPB_SL_ZADANIA.FieldByName(QStringLiteral("KOD_Z")).AsString(), QStringLiteral("SZ01"));
    EXPECT_TRUE(f.SearchKeys().isEmpty());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// The year edit shows the whole year in the program's font and in a large one (a screen set to
// large text), typed in with the cursor at its end.
TEST_F(GrupyZWindowTest, TheYearEditShowsTheWholeYear)
{
    start(QStringLiteral("2010"));
    const QFont programFont = QApplication::font();
    for (int points : {0, 24}) {
        SCOPED_TRACE(points);
        if (points) {
            QFont larger = programFont;
            larger.setPointSize(points);
            QApplication::setFont(larger);
        }
        TfrmGrupyZ f(module(), rights.get(), {true, 2010, QDate(2010, 1, 15)});
        f.show();
        QTest::qWait(10);
        f.activateWindow();
        ASSERT_TRUE(f.edRok->isEnabled());
        f.edRok->setFocus();
        f.edRok->selectAll();
        QTest::keyClicks(f.edRok, QStringLiteral("2026"));
        EXPECT_EQ(f.edRok->text(), QStringLiteral("2026"));
        // With the cursor after the last digit, the first digit is still the one at the edit's left.
        EXPECT_EQ(f.edRok->cursorPosition(), 4);
        EXPECT_EQ(f.edRok->cursorPositionAt(QPoint(4, f.edRok->height() / 2)), 0);
        if (!points) tarvo::test::SavePicture(f, "frmGrupyZ.png");
        f.edRok->setText(QStringLiteral("2010"));
        QApplication::setFont(programFont);
    }
}

// On the page of the statutory expenditure groups every field of the form stands whole inside the
// window, "Kategoria" as well, and nothing stands over it.
TEST_F(GrupyZWindowTest, TheGroupFormStandsWholeInsideTheWindow)
{
    start(QStringLiteral("2010"));
    TfrmGrupyZ f(module(), rights.get(), {true, 2010, QDate(2010, 1, 15)});
    f.show();
    QApplication::processEvents();
    ASSERT_EQ(f.PageControl->currentIndex(), 0);
    hands::Click(f.rgPrzeplyw->button(1));
    hands::Click(f.rgRodzaj->button(1));
    QApplication::processEvents();
    ASSERT_TRUE(f.edKod0->isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{f.edKod, f.edNazwa, f.edDataOd, f.edDataDo, f.edKod0}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect at(w->mapTo(&f, QPoint(0, 0)), w->size());
        EXPECT_TRUE(f.rect().contains(at)) << at.x() << "+" << at.width() << " in " << f.width();
        EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect());
        QWidget* top = f.childAt(at.center());
        EXPECT_TRUE(top == w || w->isAncestorOf(top));
    }
    EXPECT_TRUE(LineShowsWhole(f.edKod0, QStringLiteral("9999")));
}

