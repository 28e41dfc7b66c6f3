// The budget years, decision makers, financing sources, contractors and limits windows, each
// opened as the main window opens it.

#include "dictionaries/SlwBFixture.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include "core/mainwindow/Dispatcher.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/small/frmDecydenci.h"
#include "dictionaries/small/frmKontr.h"
#include "dictionaries/small/frmLataB.h"
#include "dictionaries/small/frmLimity.h"
#include "dictionaries/small/frmZrFin.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/LocateEdit.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::dictionaries;

namespace {

// Pictures go into the build folder, two levels above this test program.
void picture(QWidget& w, const char* name)
{
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
}

}  // namespace

class SmallDictsWindows : public SlwBFixture {
protected:
    // The main window's commands, with the dictionaries' openers registered.
    core::TDispatcher::Result command(const char* name)
    {
        RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QLatin1String(name));
    }
    core::TCommandRegistry registry;
    OpenDispatchHost host;
};

TEST_F(SmallDictsWindows, TheYearsWindowProposesTheNextYearAndClosesOnTheChosenOne)
{
    start(QStringLiteral("2011"));
    int proposed = 0;
    WhenModalShown<TfrmLataB>([&](TfrmLataB& f) {
        EXPECT_TRUE(f.btnNowy->isEnabled());
        EXPECT_TRUE(f.btnUsun->isEnabled());
        f.btnNowy->click();
        proposed = f.seRok->value();
        EXPECT_TRUE(f.pnlNowy->isVisible());
        picture(f, "frmLataB.png");
        f.btnAnuluj->click();
        EXPECT_FALSE(f.pnlNowy->isVisible());
        EXPECT_TRUE(dtmSlwB()->qryLataB.Locate(QStringLiteral("ROKB"), QStringLiteral("2009")));
        f.btnZamknij->click();
    });
    EXPECT_EQ(command("MMb_LataB"), core::TDispatcher::Result::Done);
    EXPECT_EQ(proposed, 2012);
    EXPECT_EQ(dm->CurrentYear(), QStringLiteral("2009"));
    EXPECT_EQ(dtmSlwB(), nullptr);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(SmallDictsWindows, TheDecisionMakersWindowEditsWithTheRight)
{
    AddDecisionMaker(seed(), QStringLiteral("RADA"));
    start();
    WhenModalShown<TfrmDecydenci>([&](TfrmDecydenci& f) {
        EXPECT_TRUE(f.pnlEdits->isEnabled());
        EXPECT_TRUE(f.navDecyd->editingAllowed());
        EXPECT_EQ(f.gridDecyd->model()->rowCount(), 1);
        f.navDecyd->click(ui::NavButton::Insert);
        // A new row starts on the budget year's first day.
        EXPECT_EQ(dtmSlwB()->qryDecyd.FieldByName(QStringLiteral("DATA_OD")).Value().toDate(), QDate(2010, 1, 1));
        f.navDecyd->click(ui::NavButton::Cancel);
        picture(f, "frmDecydenci.png");
        f.btnZamknij->click();
    });
    EXPECT_EQ(command("MMb_dec"), core::TDispatcher::Result::Done);
}

TEST_F(SmallDictsWindows, BelowTheSourcesRightTheEditorsAreDisabledAndTheBuiltInTypeIsNotEdited)
{
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_ZrF"}), rightsOf({}));
    AddFinancingSource(seed(), QStringLiteral("Z1"));
    AddFinancingSource(seed(), QStringLiteral("K1"), QStringLiteral("K"));
    start(QStringLiteral("2010"), reader);
    WhenModalShown<TfrmZrFin>([&](TfrmZrFin& f) {
        EXPECT_FALSE(f.pnlZrFin->isEnabled());
        EXPECT_FALSE(f.navZrFin->editingAllowed());
        EXPECT_EQ(f.gridZrFin->model()->rowCount(), 1);
        f.ShowFlow(1);
        EXPECT_EQ(f.gridZrFin->model()->rowCount(), 1);
        EXPECT_EQ(dtmSlwB()->qryZrFin.FieldByName(QStringLiteral("KOD_ZRFIN")).AsString(), QStringLiteral("K1"));

        f.PageControl->setCurrentWidget(f.tsTypy);
        data::QueryDataSet& types = dtmSlwB()->qryTypyZrFin;
        ASSERT_TRUE(types.Locate(QStringLiteral("RODZAJ"), QStringLiteral("C")));
        EXPECT_FALSE(f.pnlTypy->isEnabled());
        EXPECT_FALSE(types.CanModify());
        EXPECT_EQ(types.State(), data::DataSetState::Browse);
        ASSERT_TRUE(types.Locate(QStringLiteral("KOD"), QStringLiteral("BG")));
        EXPECT_TRUE(f.pnlTypy->isEnabled());
        EXPECT_TRUE(f.lblPrzypisany->isVisible());
        picture(f, "frmZrFin.png");
        f.btnZamknij->click();
    });
    EXPECT_EQ(command("MMb_zrfin"), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Read only: "Typ:" and "Pochodzenie:" of a source take no choice and a move to the next source
// stores nothing; on "Typy źródeł finansowania" the navigator's "+" and "✓" are off and the fields
// take no typing. The sources and types read back as they were.
TEST_F(SmallDictsWindows, ReadOnlyNoListFieldOrNavigatorOfEitherPageStoresASourceOrAType)
{
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_ZrF"}), rightsOf({}));
    AddFinancingSource(seed(), QStringLiteral("Z1"));
    AddFinancingSource(seed(), QStringLiteral("Z2"));
    seed().execute(QStringLiteral("UPDATE PB_S_ZRFIN SET POCHODZENIE = 1"));
    seed().commit();
    start(QStringLiteral("2010"), reader);
    const QString stored = QStringLiteral("SELECT (SELECT LIST(TRIM(KOD_ZRFIN) || ':' || ID_TYP || ':' || COALESCE(POCHODZENIE, 0))"
                                          " FROM PB_S_ZRFIN) || '|' || (SELECT COUNT(*) || ':' || LIST(TRIM(KOD)) FROM PB_S_TYPY_ZRFIN)"
                                          " FROM RDB$DATABASE");
    const QString before = committed(stored).toString();
    WhenModalShown<TfrmZrFin>([&](TfrmZrFin& f) {
        hands::Activate(f);
        hands::ClickRow(f.gridZrFin, 0);
        for (const char* name : {"edTyp", "edPochodzenie"}) {
            auto* list = f.findChild<QComboBox*>(QLatin1String(name));
            ASSERT_NE(list, nullptr) << name;
            EXPECT_FALSE(list->isEnabled()) << name;
            hands::Click(list);
            QTest::keyClick(list, Qt::Key_Down);
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        }
        hands::ClickRow(f.gridZrFin, 1);
        EXPECT_FALSE(dtmSlwB()->qryZrFin.IsEditing());
        hands::ChooseTab(f.PageControl, f.tsTypy);
        ASSERT_TRUE(dtmSlwB()->qryTypyZrFin.Locate(QStringLiteral("KOD"), QStringLiteral("BG")));
        for (ui::NavButton b : {ui::NavButton::Insert, ui::NavButton::Edit, ui::NavButton::Post, ui::NavButton::Delete}) {
            EXPECT_FALSE(f.navTypy->button(b)->isEnabled()) << int(b);
            if (f.navTypy->button(b)->isVisible()) hands::Click(f.navTypy, b);
        }
        auto* kod = f.findChild<QLineEdit*>(QStringLiteral("edTypKod"));
        ASSERT_NE(kod, nullptr);
        EXPECT_TRUE(kod->isReadOnly());
        hands::Click(kod);
        QTest::keyClicks(kod, QStringLiteral("X"));
        EXPECT_FALSE(dtmSlwB()->qryTypyZrFin.IsEditing());
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command("MMb_zrfin"), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(committed(stored).toString(), before);
}

TEST_F(SmallDictsWindows, SortingByNipTwiceDescendsAndATypedDigitSearchesNip)
{
    AddContractor(seed(), {.kod = QStringLiteral("A"), .nip = QStringLiteral("111"), .nazwa = QStringLiteral("Alfa")});
    AddContractor(seed(), {.kod = QStringLiteral("B"), .nip = QStringLiteral("333"), .nazwa = QStringLiteral("Beta")});
    AddContractor(seed(), {.kod = QStringLiteral("C"), .nip = QStringLiteral("222"), .nazwa = QStringLiteral("Gamma")});
    start();
    WhenModalShown<TfrmKontr>([&](TfrmKontr& f) {
        data::DataSet& k = dtmSlwB()->qryKontr;
        auto nip = [&] { return k.FieldByName(QStringLiteral("NIP")).AsString(); };
        EXPECT_TRUE(f.btnClose->isVisible());
        EXPECT_FALSE(f.btnYes->isVisible());
        QHeaderView* header = f.gridKontr->horizontalHeader();
        emit header->sectionClicked(1);
        k.First();
        EXPECT_EQ(nip(), QStringLiteral("111"));
        emit header->sectionClicked(1);
        EXPECT_TRUE(f.SortDescending());
        k.First();
        EXPECT_EQ(nip(), QStringLiteral("333"));
        EXPECT_EQ(f.edLocateNIP->palette().color(QPalette::Base), QColor(Qt::yellow));
        EXPECT_NE(f.edLocateID->palette().color(QPalette::Base), QColor(Qt::yellow));

        QTest::keyClick(f.gridKontr, Qt::Key_2, Qt::NoModifier);
        EXPECT_EQ(f.edLocateNIP->text(), QStringLiteral("2"));
        EXPECT_EQ(nip(), QStringLiteral("222"));
        EXPECT_EQ(f.edLocateKonto->text(), QStringLiteral("[Konto]"));
        picture(f, "frmKontr.png");
        f.btnClose->click();
    });
    EXPECT_EQ(command("MMb_kontr"), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(SmallDictsWindows, ThePickerGivesTheContractorOnYesAndZeroOnCancel)
{
    const int id = AddContractor(seed(), {.kod = QStringLiteral("K1"), .nazwa = QStringLiteral("Kowalski")});
    AddContractor(seed(), {.kod = QStringLiteral("K2"), .nazwa = QStringLiteral("Nowak")});
    start();
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "cancel");
        WhenModalShown<TfrmKontr>([&](TfrmKontr& f) {
            EXPECT_TRUE(f.btnYes->isVisible());
            EXPECT_FALSE(f.btnClose->isVisible());
            ASSERT_TRUE(dtmSlwB()->qryKontr.Locate(QStringLiteral("ID_KONTR"), id));
            (yes ? f.btnYes : f.btnCancel)->click();
        });
        EXPECT_EQ(ShowKontr(0), yes ? id : 0);
    }
    EXPECT_EQ(dtmSlwB(), nullptr);
}

TEST_F(SmallDictsWindows, TheLimitsWindowShowsTheMainWindowsYear)
{
    start();
    QComboBox rlcRok;
    rlcRok.addItems({QStringLiteral("2010"), QStringLiteral("2011")});
    rlcRok.setCurrentIndex(1);
    RegisterLimity(registry, [&] { return rlcRok.currentText(); });
    QString shown;
    WhenModalShown<TfrmLimity>([&](TfrmLimity& f) {
        shown = f.edRok->text();
        EXPECT_TRUE(f.edRok->isReadOnly());
        picture(f, "frmLimity.png");
        f.btnZamknij->click();
    });
    registry.Open(QStringLiteral("ShowLimity"));
    EXPECT_EQ(shown, QStringLiteral("2011"));
    // The main window's "Limity" stays with the multi-year limits.
    EXPECT_EQ(QLatin1String(core::FindCommand(QStringLiteral("MMb_limityWPF"))->opener), QStringLiteral("ShowLimityWPF"));
}

// Looking at the years and closing the window (by Escape, as by "Zamknij") keeps the working year:
// the list opens on it, not on its first row.
TEST_F(SmallDictsWindows, TheYearsWindowOpensOnTheWorkingYearAndClosingKeepsIt)
{
    start(QStringLiteral("2010"));
    QString shown;
    WhenModalShown<TfrmLataB>([&](TfrmLataB& f) {
        hands::Activate(f);
        shown = dtmSlwB()->qryLataB.FieldByName(QStringLiteral("ROKB")).AsString();
        EXPECT_EQ(f.gridLata->currentIndex().data().toString(), QStringLiteral("2010"));
        hands::PressEscape(f);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(command("MMb_LataB"), core::TDispatcher::Result::Done);
    EXPECT_EQ(shown, QStringLiteral("2010"));
    EXPECT_EQ(dm->CurrentYear(), QStringLiteral("2010"));
}

// Escape with a decision maker being entered goes through the window's close: the row is posted
// with its checks; a refused post keeps the window and the row; a good one is stored.
TEST_F(SmallDictsWindows, EscapeInAnEditOfTheDecisionMakersPostsOrKeepsTheRow)
{
    start();
    bool stayed = false;
    WhenModalShown<TfrmDecydenci>([&](TfrmDecydenci& f) {
        hands::Activate(f);
        hands::Click(f.navDecyd, ui::NavButton::Insert);
        ASSERT_EQ(dtmSlwB()->qryDecyd.State(), data::DataSetState::Insert);
        hands::PressEscape(f);
        stayed = f.isVisible();
        EXPECT_EQ(dtmSlwB()->qryDecyd.State(), data::DataSetState::Insert);
        hands::TypeInto(f.edKod, QStringLiteral("WOJT"));
        hands::Screenshot(f, "frmDecydenci_hands.png");
        hands::PressEscape(f);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(command("MMb_dec"), core::TDispatcher::Result::Done);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Kod musi zostac podany!")});
    EXPECT_EQ(committed(QStringLiteral("select count(*) from PB_DECYDENCI where KOD = 'WOJT'")).toInt(), 1);
}
