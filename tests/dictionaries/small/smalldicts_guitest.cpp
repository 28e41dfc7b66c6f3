// The budget years, decision makers, financing sources, contractors and limits windows, each
// opened as the main window opens it.

#include "dictionaries/SlwBFixture.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"
#include "dictionaries/EditProtocol.h"
#include "support/ModalShown.h"
#include "support/WindowCheck.h"

#include "core/ErrorLog.h"
#include "core/SqlRoutines.h"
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
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::dictionaries;

namespace {

// Pictures go into the build folder, two levels above this test program.
void picture(QWidget& w, const char* name)
{
    // QDir::absolutePath() resolves the two ".." steps, so a program in build/a/b writes its
    // pictures to build. The picture format follows from the suffix of the name, and a failed save
    // fails the test.
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
}

}  // namespace

// The windows are modal, so the command that opens one returns only after it has closed. Each test
// therefore hands its checks to a handler before giving the command, and the handler must close
// the window itself. Results needed afterwards are carried out in local variables.
class SmallDictsWindows : public SlwBFixture {
protected:
    // The main window's commands, with the dictionaries' openers registered.
    core::TDispatcher::Result command(const char* name)
    {
        // The openers receive functions instead of pointers, so they ask for the data module and
        // the rights at the time they run, not at the time they are registered.
        RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QLatin1String(name));
    }
    // The registry belongs to the fixture because a test may add openers of its own to it, as the
    // limits test does, while the dispatcher is built anew for each command.
    core::TCommandRegistry registry;
    OpenDispatchHost host;
};

TEST_F(SmallDictsWindows, TheYearsWindowProposesTheNextYearAndClosesOnTheChosenOne)
{
    start(QStringLiteral("2011"));
    // The value is read inside the handler and checked after the command, when the window no
    // longer exists.
    int proposed = 0;
    WhenModalShown<TfrmLataB>([&](TfrmLataB& f) {
        EXPECT_TRUE(f.btnNowy->isEnabled());
        EXPECT_TRUE(f.btnUsun->isEnabled());
        f.btnNowy->click();
        proposed = f.seRok->value();
        EXPECT_TRUE(f.pnlNowy->isVisible());
        picture(f, "frmLataB.png");
        // "Anuluj" hides the panel and leaves the window open, so the year can still be chosen in
        // the list afterwards.
        f.btnAnuluj->click();
        EXPECT_FALSE(f.pnlNowy->isVisible());
        // Moving the dataset does what choosing a row in the list would do. The window closes on
        // the current row, so the working year changes from 2011 to 2009.
        EXPECT_TRUE(dtmSlwB()->qryLataB.Locate(QStringLiteral("ROKB"), QStringLiteral("2009")));
        f.btnZamknij->click();
    });
    EXPECT_EQ(command("MMb_LataB"), core::TDispatcher::Result::Done);
    // The latest stored year is 2011, hence 2012. The data module must also be gone after the
    // close, which the check on dtmSlwB() shows.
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
        // The module by itself starts a new row on today's date. Opened through the window, the
        // period follows the working year, here 2010, so the row starts on 2010-01-01.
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
    // The operator has S_ZrF in the first set of rights and nothing in the second. That is enough
    // to open the window but not to edit the sources.
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_ZrF"}), rightsOf({}));
    AddFinancingSource(seed(), QStringLiteral("Z1"));
    AddFinancingSource(seed(), QStringLiteral("K1"), QStringLiteral("K"));
    start(QStringLiteral("2010"), reader);
    WhenModalShown<TfrmZrFin>([&](TfrmZrFin& f) {
        EXPECT_FALSE(f.pnlZrFin->isEnabled());
        EXPECT_FALSE(f.navZrFin->editingAllowed());
        // One of the two sources is listed at first and one after ShowFlow(1), so the row count
        // alone could not tell the lists apart. The code K1 proves that the second list is shown.
        EXPECT_EQ(f.gridZrFin->model()->rowCount(), 1);
        f.ShowFlow(1);
        EXPECT_EQ(f.gridZrFin->model()->rowCount(), 1);
        EXPECT_EQ(dtmSlwB()->qryZrFin.FieldByName(QStringLiteral("KOD_ZRFIN")).AsString(), QStringLiteral("K1"));

        f.PageControl->setCurrentWidget(f.tsTypy);
        data::QueryDataSet& types = dtmSlwB()->qryTypyZrFin;
        // On a type with RODZAJ 'C' the panel is disabled and the dataset itself refuses changes,
        // so no other route through the window could edit it either.
        ASSERT_TRUE(types.Locate(QStringLiteral("RODZAJ"), QStringLiteral("C")));
        EXPECT_FALSE(f.pnlTypy->isEnabled());
        EXPECT_FALSE(types.CanModify());
        EXPECT_EQ(types.State(), data::DataSetState::Browse);
        // Moving to an ordinary type enables the panel again, even for this operator. The panel
        // follows the kind of row; the fields on it are what stop a reader from typing, as the
        // next test checks.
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
    // The field gets a stored value so that a choice wrongly accepted from "edPochodzenie" would
    // show up as a difference.
    seed().execute(QStringLiteral("UPDATE PB_S_ZRFIN SET POCHODZENIE = 1"));
    seed().commit();
    start(QStringLiteral("2010"), reader);
    // Both tables are folded into one text that can be compared before and after; a source Z1 with
    // type 5 would read Z1:5:1. COALESCE is needed because joining with NULL gives NULL, and LIST
    // would then leave that source out unnoticed. RDB$DATABASE is Firebird's table with a single
    // row.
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
            // The list is clicked and given a key although it is disabled, as a user might try.
            // Should a popup open all the same, it is closed, because it would swallow the clicks
            // that follow.
            hands::Click(list);
            QTest::keyClick(list, Qt::Key_Down);
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        }
        // The move comes after the attempts on both lists, so a change they had started would get
        // its chance to be stored. The comparison at the end would then reveal it.
        hands::ClickRow(f.gridZrFin, 1);
        EXPECT_FALSE(dtmSlwB()->qryZrFin.IsEditing());
        hands::ChooseTab(f.PageControl, f.tsTypy);
        ASSERT_TRUE(dtmSlwB()->qryTypyZrFin.Locate(QStringLiteral("KOD"), QStringLiteral("BG")));
        // Buttons may be hidden as well as disabled. The state is checked for all four, but the
        // mouse can reach only the visible ones.
        for (ui::NavButton b : {ui::NavButton::Insert, ui::NavButton::Edit, ui::NavButton::Post, ui::NavButton::Delete}) {
            EXPECT_FALSE(f.navTypy->button(b)->isEnabled()) << int(b);
            if (f.navTypy->button(b)->isVisible()) hands::Click(f.navTypy, b);
        }
        auto* kod = f.findChild<QLineEdit*>(QStringLiteral("edTypKod"));
        ASSERT_NE(kod, nullptr);
        EXPECT_TRUE(kod->isReadOnly());
        // The field can be clicked and typed into without effect: the letter must not put the
        // types' dataset into edit.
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
    // In order of code the numbers run 111, 333, 222. That matches neither direction of sorting by
    // NIP, so a sort that did nothing would be noticed: descending must bring 333 to the top.
    AddContractor(seed(), {.kod = QStringLiteral("A"), .nip = QStringLiteral("111"), .nazwa = QStringLiteral("Alfa")});
    AddContractor(seed(), {.kod = QStringLiteral("B"), .nip = QStringLiteral("333"), .nazwa = QStringLiteral("Beta")});
    AddContractor(seed(), {.kod = QStringLiteral("C"), .nip = QStringLiteral("222"), .nazwa = QStringLiteral("Gamma")});
    start();
    WhenModalShown<TfrmKontr>([&](TfrmKontr& f) {
        data::DataSet& k = dtmSlwB()->qryKontr;
        auto nip = [&] { return k.FieldByName(QStringLiteral("NIP")).AsString(); };
        // Opened from the menu the window offers "close" and no "yes". The picker test below
        // expects the opposite.
        EXPECT_TRUE(f.btnClose->isVisible());
        EXPECT_FALSE(f.btnYes->isVisible());
        QHeaderView* header = f.gridKontr->horizontalHeader();
        // The header's signal is sent directly instead of clicking with the mouse; section 1 is
        // the NIP column. The first click sorts upwards, and a second one on the same column turns
        // the order around.
        emit header->sectionClicked(1);
        k.First();
        EXPECT_EQ(nip(), QStringLiteral("111"));
        emit header->sectionClicked(1);
        EXPECT_TRUE(f.SortDescending());
        k.First();
        EXPECT_EQ(nip(), QStringLiteral("333"));
        // Yellow marks the search field that belongs to the sorted column, and the other fields
        // must not have it.
        EXPECT_EQ(f.edLocateNIP->palette().color(QPalette::Base), QColor(Qt::yellow));
        EXPECT_NE(f.edLocateID->palette().color(QPalette::Base), QColor(Qt::yellow));

        // The key is pressed in the list, not in the search field. It has to end up in the field
        // of the sorted column and move to the first match, 222, although the order is descending
        // at this point.
        QTest::keyClick(f.gridKontr, Qt::Key_2, Qt::NoModifier);
        EXPECT_EQ(f.edLocateNIP->text(), QStringLiteral("2"));
        EXPECT_EQ(nip(), QStringLiteral("222"));
        // A search field that is not in use shows its own name in brackets as its text, so this
        // also proves that the digit did not go there.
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
    // Both rounds stand on the same contractor, so the zero after cancelling can come only from
    // the button and not from a missing row.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "cancel");
        WhenModalShown<TfrmKontr>([&](TfrmKontr& f) {
            EXPECT_TRUE(f.btnYes->isVisible());
            EXPECT_FALSE(f.btnClose->isVisible());
            ASSERT_TRUE(dtmSlwB()->qryKontr.Locate(QStringLiteral("ID_KONTR"), id));
            (yes ? f.btnYes : f.btnCancel)->click();
        });
        // The call returns after the window has closed, with the chosen contractor's id or with 0
        // when nothing was chosen. A caller can therefore treat 0 as "no contractor".
        EXPECT_EQ(ShowKontr(0), yes ? id : 0);
    }
    EXPECT_EQ(dtmSlwB(), nullptr);
}

TEST_F(SmallDictsWindows, TheLimitsWindowShowsTheMainWindowsYear)
{
    start();
    // A local combo box plays the part of the main window's year list. It is set to 2011 while the
    // working year is 2010, so the test can tell which of the two the window shows.
    QComboBox rlcRok;
    rlcRok.addItems({QStringLiteral("2010"), QStringLiteral("2011")});
    rlcRok.setCurrentIndex(1);
    // The year is read through the function when the window opens. The lambda refers to the local
    // combo box, which therefore has to exist until the window has been opened.
    RegisterLimity(registry, [&] { return rlcRok.currentText(); });
    QString shown;
    WhenModalShown<TfrmLimity>([&](TfrmLimity& f) {
        shown = f.edRok->text();
        EXPECT_TRUE(f.edRok->isReadOnly());
        picture(f, "frmLimity.png");
        f.btnZamknij->click();
    });
    // The opener is called straight from the registry, because the menu command for limits leads
    // to a different opener, as the last check states.
    registry.Open(QStringLiteral("ShowLimity"));
    EXPECT_EQ(shown, QStringLiteral("2011"));
    // The main window's "Limity" stays with the multi-year limits.
    EXPECT_EQ(QLatin1String(core::FindCommand(QStringLiteral("MMb_limityWPF"))->opener), QStringLiteral("ShowLimityWPF"));
}

// Looking at the years and closing the window (by Escape, as by "Zamknij") keeps the working year:
// the list opens on it, not on its first row.
TEST_F(SmallDictsWindows, TheYearsWindowOpensOnTheWorkingYearAndClosingKeepsIt)
{
    // The year 2009 is stored as well, so 2010 is not the first row. Closing makes the current
    // row's year the working one, so a list that opened on its first row would silently change the
    // year.
    start(QStringLiteral("2010"));
    QString shown;
    WhenModalShown<TfrmLataB>([&](TfrmLataB& f) {
        hands::Activate(f);
        // The dataset and the list are checked separately, since the highlighted cell could stand
        // on another row than the one that closing uses.
        shown = dtmSlwB()->qryLataB.FieldByName(QStringLiteral("ROKB")).AsString();
        EXPECT_EQ(f.gridLata->currentIndex().data().toString(), QStringLiteral("2010"));
        hands::PressEscape(f);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(command("MMb_LataB"), core::TDispatcher::Result::Done);
    EXPECT_EQ(shown, QStringLiteral("2010"));
    EXPECT_EQ(dm->CurrentYear(), QStringLiteral("2010"));
}

// Escape in a field of a dictionary row forgets what was typed: a stored row's field half typed
// over ("Decydenci" "Skrót", a source's, a contractor's name, a unit's short name, a task group's
// name) shows the stored text again and the window stays; the second Escape closes it and the
// stored row reads back unchanged. A row being added with its code typed is dropped the same way.
TEST_F(SmallDictsWindows, EscapeForgetsWhatWasTypedIntoADictionaryRow)
{
    AddDecisionMaker(seed(), QStringLiteral("RADA"));
    AddFinancingSource(seed(), QStringLiteral("DOT"));
    AddContractor(seed(), {.kod = QStringLiteral("K1"), .nazwa = QStringLiteral("Firma Budowlana")});
    // The field tested for each window needs a stored text. An empty one would look the same
    // before and after Escape, which the loop rejects further down.
    seed().execute(QStringLiteral("UPDATE PB_S_ZRFIN SET SKROT = 'Dotacja' WHERE KOD_ZRFIN = 'DOT'"));
    seed().execute(QStringLiteral("UPDATE PB_S_JB SET SKROT = 'UG' WHERE KOD_JB = 'JB01'"));
    AddTaskGroup(seed(), TaskGroupSpec{.kod = QStringLiteral("POD"), .nazwa = QStringLiteral("Podatki lokalne"),
                                       .przeplyw = QStringLiteral("D"), .dataOd = QDate(2010, 1, 1)});
    seed().commit();
    start();
    const struct {
        const char* command;
        const char* code;   // the row's code as its list shows it
        const char* page;   // the tab the field stands on ("" when on the window itself)
        const char* field;  // the field's object name
        const char* stored; // the row's text as stored, by the test's own SQL
        const char* rows;   // the rows of the table, to see that nothing was added
    } cases[] = {
        {"MMb_dec", "RADA", "", "edSkrot", "SELECT SKROT FROM PB_DECYDENCI WHERE KOD = 'RADA'", "SELECT COUNT(*) FROM PB_DECYDENCI"},
        {"MMb_zrfin", "DOT", "", "edSKROT", "SELECT SKROT FROM PB_S_ZRFIN WHERE KOD_ZRFIN = 'DOT'", "SELECT COUNT(*) FROM PB_S_ZRFIN"},
        {"MMb_kontr", "K1", "&Opis ...", "edNAZWA", "SELECT NAZWA FROM PB_S_KONTR WHERE KOD_KONTR = 'K1'", "SELECT COUNT(*) FROM PB_S_KONTR"},
        {"MMb_JB", "JB01", "Opis ...", "edSKROT", "SELECT SKROT FROM PB_S_JB WHERE KOD_JB = 'JB01'", "SELECT COUNT(*) FROM PB_S_JB"},
        {"MMb_grz", "POD", "", "edNazwa", "SELECT NAZWA FROM PB_S_GRUPYZ WHERE KOD = 'POD'", "SELECT COUNT(*) FROM PB_S_GRUPYZ"},
    };
    // The stored text and the number of rows are read before the window opens and compared after
    // it has closed, so both an overwritten field and a row added by mistake are caught.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QString before = committed(QLatin1String(c.stored)).toString();
        const int rows = committed(QLatin1String(c.rows)).toInt();
        ASSERT_FALSE(before.isEmpty());
        bool seen = false;
        // The cases open windows of different types, so a plain timer is used here and takes
        // whatever modal window is active. It fires from the window's own event loop, while the
        // command below is still waiting.
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) {
                ADD_FAILURE() << "no window";
                return;
            }
            // A failed step leaves the window closed all the same.
            struct CloseAfter {
                // QPointer becomes null if the window is deleted first, so the destructor does not
                // touch a window that no longer exists.
                QPointer<QWidget> window;
                // A failing ASSERT returns from this lambda alone, and the command would then wait
                // on the open window without end. The destructor runs on every way out and closes
                // it.
                ~CloseAfter()
                {
                    if (window && window->isVisible()) window->close();
                }
            } closeAfter{w};
            seen = true;
            hands::Activate(*w);
            // The row is chosen in its list with a click, then its field looked for on its page.
            ui::DataGrid* grid = nullptr;
            int row = -1;
            // The first visible list with a cell equal to the code wins. Once grid is set, the row
            // loop stops at its condition, for this list and for those still to come. Lists on
            // hidden pages do not count, and trimming ignores padding around the codes.
            for (ui::DataGrid* g : w->findChildren<ui::DataGrid*>())
                for (int r = 0; r < g->model()->rowCount() && !grid; ++r)
                    for (int col = 0; col < g->model()->columnCount(); ++col)
                        if (g->isVisible() && g->model()->index(r, col).data().toString().trimmed() == QLatin1String(c.code)) {
                            grid = g;
                            row = r;
                            break;
                        }
            if (!grid) {
                ADD_FAILURE() << "no list shows " << c.code;
                w->close();
                return;
            }
            hands::ClickRow(grid, row);
            // The dataset is taken from the list that was found, so the same steps serve windows
            // with different datasets.
            data::DataSet* ds = grid->tableModel()->dataSet();
            // An empty page name means that the field stands on the window itself and no tab is
            // changed. tabText() returns the text with its shortcut mark, which is why the table
            // of cases spells "&Opis ..." with the ampersand.
            if (*c.page)
                for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->tabText(i) == QString::fromUtf8(c.page)) hands::ChooseTab(tabs, i);
            // The field of that name the page shows (the types' page has a name of its own).
            QLineEdit* edit = nullptr;
            // This search must come after the tab has been chosen, because only then is the wanted
            // field visible and distinguishable from a namesake on another page.
            for (QLineEdit* e : w->findChildren<QLineEdit*>(QLatin1String(c.field)))
                if (e->isVisible()) edit = e;
            if (!edit) {
                ADD_FAILURE() << "no field " << c.field;
                w->close();
                return;
            }
            // This proves that the click chose the intended row and that the field shows the
            // stored text. Without it, the comparison after Escape could pass on a different row.
            ASSERT_EQ(edit->text().trimmed(), before.trimmed());
            hands::TypeInto(edit, QStringLiteral("Zmieniony"));
            // Typing must have put the row into edit; otherwise there would be nothing for Escape
            // to forget and the next checks would be meaningless.
            ASSERT_TRUE(ds->IsEditing());
            // The first Escape is used up by cancelling the edit, which also brings back the
            // stored text. With nothing left to cancel, the second one closes the window.
            hands::PressEscape(*w);
            EXPECT_TRUE(w->isVisible()) << "the first Escape closed the window";
            EXPECT_FALSE(ds->IsEditing());
            EXPECT_EQ(edit->text().trimmed(), before.trimmed());
            hands::PressEscape(*w);
            EXPECT_FALSE(w->isVisible()) << "the second Escape did not close the window";
        });
        dialogs.clear();
        EXPECT_EQ(command(c.command), core::TDispatcher::Result::Done);
        // The checks above run inside the timer's function. This flag shows that it found a
        // window, so a case cannot pass with its checks skipped.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(committed(QLatin1String(c.stored)).toString(), before);
        EXPECT_EQ(committed(QLatin1String(c.rows)).toInt(), rows);
    }

    // A decision maker being added, its code typed: Escape drops it; nothing is stored.
    bool stayed = false;
    // For a row being added, Escape cancels the insert and the dataset returns to Browse with the
    // window still open. The flag starts as false, so a handler that stops early also fails the
    // test.
    WhenModalShown<TfrmDecydenci>([&](TfrmDecydenci& f) {
        hands::Activate(f);
        hands::Click(f.navDecyd, ui::NavButton::Insert);
        ASSERT_EQ(dtmSlwB()->qryDecyd.State(), data::DataSetState::Insert);
        hands::TypeInto(f.edKod, QStringLiteral("WOJT"));
        hands::PressEscape(f);
        stayed = f.isVisible();
        EXPECT_EQ(dtmSlwB()->qryDecyd.State(), data::DataSetState::Browse);
        hands::PressEscape(f);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(command("MMb_dec"), core::TDispatcher::Result::Done);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(committed(QStringLiteral("select count(*) from PB_DECYDENCI where KOD = 'WOJT'")).toInt(), 0);
}

// Contractors: the list heads its code column "Identyfikator"; "Opis ..." shows the contractor's
// validity ("Wpis obowiązuje:" ... "do") as stored and takes a new one; an end typed before the
// beginning is refused with the shared message, the row staying in edit and the stored dates kept.
TEST_F(SmallDictsWindows, AContractorsValidityIsShownAndSetOnItsDescription)
{
    AddContractor(seed(), {.kod = QStringLiteral("K1"), .nip = QStringLiteral("1234563218"), .nazwa = QStringLiteral("Firma Budowlana")});
    seed().execute(QStringLiteral("UPDATE PB_S_KONTR SET DPOCZ = DATE '2010-01-01', DKON = DATE '2012-12-31' WHERE KOD_KONTR = 'K1'"));
    seed().commit();
    start();
    // Both dates must match for the count to be 1, so one wrong or missing date gives 0.
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM PB_S_KONTR WHERE KOD_KONTR = 'K1' AND DPOCZ = :OD AND DKON = :DO");
    const auto storedPeriod = [&](const QDate& from, const QDate& to) {
        return committed(stored, {{QStringLiteral("OD"), from}, {QStringLiteral("DO"), to}}).toInt();
    };
    // Selecting everything first makes the typed day replace the old one. The text is built from
    // the field's own display format, so the digits fall into the right parts of the date whatever
    // that format is.
    const auto typeDate = [](ui::DBDateEdit* edit, const QDate& day) {
        hands::Click(edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, day.toString(edit->displayFormat()));
    };
    WhenModalShown<TfrmKontr>([&](TfrmKontr& f) {
        hands::Activate(f);
        EXPECT_EQ(f.gridKontr->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Identyfikator"));
        EXPECT_EQ(ColumnsNotWhole(f.gridKontr), QStringList());
        hands::ClickRow(f.gridKontr, 0);
        hands::ChooseTab(f.PageControl, f.tsOpis);
        ASSERT_NE(f.edDataOd, nullptr);
        EXPECT_EQ(f.edDataOd->date(), QDate(2010, 1, 1));
        EXPECT_EQ(f.edDataDo->date(), QDate(2012, 12, 31));
        data::DataSet& k = dtmSlwB()->qryKontr;
        hands::Click(f.navKontr, ui::NavButton::Edit);
        // The beginning is 2010-01-01, so this end lies one day before it and the period is
        // reversed.
        typeDate(f.edDataDo, QDate(2009, 12, 31));
        // The messages are cleared just before the post, so the text found afterwards belongs to
        // the post and not to the typing.
        dialogs.clear();
        hands::Click(f.navKontr, ui::NavButton::Post);
        EXPECT_EQ(dialogs.texts(), QStringList{kVersionDatesReversed});
        EXPECT_EQ(k.State(), data::DataSetState::Edit);
        // The count reads the database, not the fields: the refused end date is still on the
        // screen, while the stored row has its old period.
        EXPECT_EQ(storedPeriod(QDate(2010, 1, 1), QDate(2012, 12, 31)), 1);
        // The refused row is still in edit, so the end can be corrected and posted without
        // pressing the edit button again.
        typeDate(f.edDataDo, QDate(2015, 6, 30));
        dialogs.clear();
        hands::Click(f.navKontr, ui::NavButton::Post);
        EXPECT_EQ(k.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        hands::Click(f.btnClose);
    });
    EXPECT_EQ(command("MMb_kontr"), core::TDispatcher::Result::Done);
    EXPECT_EQ(storedPeriod(QDate(2010, 1, 1), QDate(2015, 6, 30)), 1);
}

// "Nowy" → "Rok:": a year typed outside 2000-2080 (or no year at all) is refused by "Zapisz" with a
// message naming the range, the panel stays with the typed text, and no year is stored; a year
// within the range is stored.
TEST_F(SmallDictsWindows, AYearTypedOutsideTheBudgetYearsIsRefused)
{
    start(QStringLiteral("2011"));
    const QString years = QStringLiteral("SELECT COUNT(*) FROM PB_LATA");
    // The number of years is taken from the database rather than written down, so the test does
    // not depend on how many the fixture stores.
    const int before = committed(years).toInt();
    WhenModalShown<TfrmLataB>([&](TfrmLataB& f) {
        hands::Activate(f);
        hands::Click(f.btnNowy);
        ASSERT_TRUE(f.pnlNowy->isVisible());
        // One year above the range, one below it and one left unfinished. The last matters because
        // "20" is the beginning of many valid years.
        for (const char* typed : {"2099", "1999", "20"}) {
            SCOPED_TRACE(typed);
            hands::Click(f.seRok);
            // The spinner already holds the proposed year, so its text is selected and the typed
            // digits replace it.
            f.seRok->selectAll();
            QTest::keyClicks(f.seRok, QLatin1String(typed));
            dialogs.clear();
            hands::Click(f.btnZapisz);
            EXPECT_EQ(dialogs.texts(), QStringList{kYearOutOfRange});
            EXPECT_TRUE(f.pnlNowy->isVisible());
            // The text must remain exactly as typed. A spinner that moved 2099 to the nearest
            // allowed year, 2080, would let "Zapisz" store a year the user never entered.
            EXPECT_EQ(f.seRok->cleanText(), QLatin1String(typed));
            EXPECT_EQ(committed(years).toInt(), before);
        }
        // The panel is still open after three refusals, and a valid year goes through from the
        // same place without pressing "Nowy" again.
        hands::Click(f.seRok);
        f.seRok->selectAll();
        QTest::keyClicks(f.seRok, QStringLiteral("2030"));
        dialogs.clear();
        hands::Click(f.btnZapisz);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command("MMb_LataB"), core::TDispatcher::Result::Done);
    EXPECT_EQ(committed(years).toInt(), before + 1);
    // Besides the texts as typed, '0020' is looked for, in case the unfinished year was stored as
    // a number filled up to four digits.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_LATA WHERE ROKB IN ('2099', '1999', '20', '0020')")).toInt(), 0);
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_LATA WHERE ROKB = '2030'")).toInt(), 1);
}

// "Nowy" with a year that is stored already: "Zapisz" is refused with the shared message and the
// panel stays; the year corrected in the spinner is the one "Zapisz" then stores. A refused year
// dropped by "Anuluj" leaves the list as stored, and nothing reaches the user or the error log.
TEST_F(SmallDictsWindows, AYearRefusedAsTakenIsCorrectedOrDroppedQuietly)
{
    start(QStringLiteral("2011"));
    // The error log gets a temporary folder of its own, so the check for the file at the end
    // cannot be disturbed by a log from elsewhere. The folder is removed when the test ends.
    QTemporaryDir dir;
    core::TAppException log;
    log.setErrorLog(dir.filePath(QStringLiteral("except.log")));
    // Exceptions caught at the boundary are now sent to the local log object, so an error that
    // shows no message still leaves a trace the test can find.
    core::RouteBoundaryExceptions(&log);
    const QString years = QStringLiteral("SELECT COUNT(*) FROM PB_LATA");
    const int before = committed(years).toInt();
    const auto typeYear = [](TfrmLataB& f, const char* year) {
        hands::Click(f.seRok);
        f.seRok->selectAll();
        QTest::keyClicks(f.seRok, QLatin1String(year));
    };
    WhenModalShown<TfrmLataB>([&](TfrmLataB& f) {
        hands::Activate(f);
        hands::Click(f.btnNowy);
        typeYear(f, "2010");
        dialogs.clear();
        hands::Click(f.btnZapisz);
        EXPECT_EQ(dialogs.texts(), QStringList{core::kUniqueMessage});
        EXPECT_TRUE(f.pnlNowy->isVisible());
        // The refused year is corrected without cancelling first, so the second "Zapisz" has to
        // work while the refused row may still be pending. It must store 2030 and not try 2010
        // again.
        typeYear(f, "2030");
        dialogs.clear();
        hands::Click(f.btnZapisz);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(f.pnlNowy->isVisible());
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_LATA WHERE ROKB = '2030'")).toInt(), 1);

        hands::Click(f.btnNowy);
        // The year 2009 is also stored already, so this attempt is refused like the first, but
        // this time it is given up instead of corrected.
        typeYear(f, "2009");
        dialogs.clear();
        hands::Click(f.btnZapisz);
        EXPECT_EQ(dialogs.texts(), QStringList{core::kUniqueMessage});
        // The expected refusal is cleared away, so whatever is found after "Anuluj" would have
        // been caused by dropping the row.
        dialogs.clear();
        hands::Click(f.btnAnuluj);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(f.pnlNowy->isVisible());
        EXPECT_FALSE(dtmSlwB()->qryLataB.IsEditing());
        // The list may have grown only by 2030. One row more would mean that the refused 2009 was
        // still shown in it.
        EXPECT_EQ(f.gridLata->model()->rowCount(), before + 1);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command("MMb_LataB"), core::TDispatcher::Result::Done);
    // The log object is local, so the route to it must be taken down before the test ends;
    // otherwise later exceptions would be sent to an object that no longer exists.
    core::RouteBoundaryExceptions(nullptr);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(committed(years).toInt(), before + 1);
    EXPECT_FALSE(QFile::exists(log.ErrorLog()));
}
