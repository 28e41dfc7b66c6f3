/*
 * Drives the unit dictionary window in its two uses, a picker that returns a unit's id and a
 * dictionary that can be edited, with the real dialog open over a seeded database. A typical test
 * adds its rows through seed(), calls start(), arms a callback and only then opens the window,
 * because that call blocks until the callback has closed it. Inside the callback the tests act on
 * the widgets and on the shared module's datasets. Once the call returns, they check its result,
 * the messages gathered in `dialogs` and the rows read back by committed().
 */
#include "dictionaries/SlwBFixture.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include "core/mainwindow/Dispatcher.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/units/frmWybJed.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/LocateEdit.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QCloseEvent>
#include <QDir>
#include <QFocusEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tarvo;
using namespace tarvo::test;
using dictionaries::TfrmWybJed;

class WybJedTest : public SlwBFixture {};

TEST_F(WybJedTest, TheUnitsCommandOpensTheDictionaryWithTheModuleHeldTwice)
{
    start();
    core::TCommandRegistry registry;
    // The data module and the rights are handed over as lambdas, so the registry asks the fixture
    // for them instead of holding the pointers itself.
    dictionaries::RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    QString title;
    int uses = 0;
    WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
        title = f.windowTitle();
        // The count has to be copied while the window is open: the module is released on closing,
        // and dtmSlwB() is already null when ItemClick returns.
        uses = dictionaries::DtmSlwBUseCount();
        EXPECT_TRUE(f.btnClose->isVisible());
        EXPECT_FALSE(f.btnYes->isVisible());
        EXPECT_EQ(f.gridJB->model()->rowCount(), 4);  // every unit while the window is open
        f.btnClose->click();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_JB")), core::TDispatcher::Result::Done);
    EXPECT_EQ(title, QStringLiteral("Słownik jednostek"));
    EXPECT_EQ(uses, 2);
    EXPECT_EQ(dictionaries::dtmSlwB(), nullptr);
    EXPECT_FALSE(dialogs.texts().contains(core::kFunctionUnavailable));
}

TEST_F(WybJedTest, ThePickerGivesTheUnitOnYesOrDoubleClickAndZeroOtherwise)
{
    start();
    // `close` runs as the last step inside the open picker. `picked` decides the id expected from
    // ShowWybJed(0): seeded.unitNoDates when true, 0 when false.
    struct Case {
        const char* how;
        std::function<void(TfrmWybJed&)> close;
        bool picked;
    };
    const Case cases[] = {
        {"yes", [](TfrmWybJed& f) { f.btnYes->click(); }, true},
        {"double click",
         [](TfrmWybJed& f) {
             // Emitting the signal directly needs no cell position on screen. The index takes the
             // grid's current row, so the double click falls on the unit that Locate has just
             // reached.
             const QModelIndex cell = f.gridJB->model()->index(f.gridJB->currentIndex().row(), 0);
             emit f.gridJB->doubleClicked(cell);
         },
         true},
        {"cancel", [](TfrmWybJed& f) { f.btnCancel->click(); }, false},
        {"close box", [](TfrmWybJed& f) { f.close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Wybierz jednostkę ..."));
            EXPECT_TRUE(f.btnYes->isVisible());
            EXPECT_FALSE(f.btnGenStd->isVisible());
            // JB04 is located in the cancelling cases too, so their 0 shows that a chosen unit was
            // dropped, not that none was chosen.
            ASSERT_TRUE(module().qryJB.Locate(QStringLiteral("KOD_JB"), QStringLiteral("JB04")));
            c.close(f);
        });
        EXPECT_EQ(dictionaries::ShowWybJed(0), c.picked ? seeded.unitNoDates : 0);
    }
    EXPECT_EQ(dictionaries::dtmSlwB(), nullptr);
}

TEST_F(WybJedTest, WhenTheModuleCannotBeHeldNothingOpens)
{
    start();
    // With an empty context the module cannot be acquired, so ShowWybJed has to report that and
    // return 0 before any window is made.
    dictionaries::SetDtmSlwBContext({});
    bool shown = false;
    // WhenModalShown does not fit here, as no window is expected. This timer notes one that does
    // appear and closes it, so the test would fail instead of waiting in the modal loop.
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    EXPECT_EQ(dictionaries::ShowWybJed(0), 0);
    // When no window opens, nothing may have run the event loop, and the timer can still be
    // pending. It has to fire before `shown` is read, and while that local, captured by reference,
    // still exists.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmSlwB]")});
}

TEST_F(WybJedTest, ADoubleClickDoesNotCloseTheDictionary)
{
    start();
    bool stillOpen = false;
    WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
        emit f.gridJB->doubleClicked(f.gridJB->model()->index(0, 0));
        // Taken right after the emit and before btnClose is clicked. An accepting double click
        // would have hidden the dialog and left a nonzero result, as it does in the picker.
        stillOpen = f.isVisible() && f.result() == 0;
        f.btnClose->click();
    });
    EXPECT_EQ(dictionaries::ShowWybJed(1), 0);
    EXPECT_TRUE(stillOpen);
}

TEST_F(WybJedTest, BelowTheWriteRightTheUnitFieldsAreDisabled)
{
    // The operator holds S_JB and I_JB in the first set but only I_JB in the second. That is
    // enough for the window to open, yet UnitsWritable() stays false. The id is needed by start(),
    // so the operator is added first.
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_JB", "I_JB"}), rightsOf({"I_JB"}));
    start(QStringLiteral("2010"), reader);
    WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
        EXPECT_FALSE(f.UnitsWritable());
        EXPECT_FALSE(f.pnlOpis->isEnabled());
        EXPECT_FALSE(f.edPrzypiszKody->isEnabled());
        EXPECT_FALSE(f.pnlTypy->isEnabled());
        EXPECT_FALSE(f.bandZadStd->isEnabled());
        // The navigator is hidden on the list page, so the page is changed before its visibility
        // is checked.
        f.PageControl->setCurrentWidget(f.tsOpis);
        EXPECT_TRUE(f.navJB->isVisible());
        EXPECT_FALSE(f.navJB->button(ui::NavButton::Edit)->isEnabled());
        EXPECT_FALSE(f.navJB->button(ui::NavButton::Insert)->isEnabled());
        f.btnClose->click();
    });
    dictionaries::ShowWybJed(1);
}

TEST_F(WybJedTest, WithTheWriteRightTheWindowEditsAndSearchesAndShowsItsPages)
{
    start();
    WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
        EXPECT_TRUE(f.UnitsWritable());
        EXPECT_TRUE(f.pnlOpis->isEnabled());
        EXPECT_FALSE(f.navJB->isVisible());  // not on the list page
        EXPECT_FALSE(f.bandZadStd->isExpanded());
        data::DataSet& jb = module().qryJB;

        // Search as typed, ignoring case; an empty text goes to the first row.
        f.edLocateName->setFocus();
        // The search follows each typed key, hence real key events. Lower-case "bib" has to land
        // on the unit JB04.
        QTest::keyClicks(f.edLocateName, QStringLiteral("bib"));
        EXPECT_EQ(jb.FieldByName(QStringLiteral("KOD_JB")).AsString(), QStringLiteral("JB04"));
        f.edLocateName->clear();
        // QLineEdit::clear() emits textChanged but not textEdited, which Qt keeps for changes made
        // by the user. The signal is emitted by hand to stand for the user emptying the field; the
        // row then goes from JB04 back to record 1.
        emit f.edLocateName->textEdited(QString());
        EXPECT_EQ(jb.RecNo(), 1);
        f.edLocateID->setFocus();
        QTest::keyClicks(f.edLocateID, QStringLiteral("jb03"));
        EXPECT_EQ(jb.FieldByName(QStringLiteral("ID_JB")).AsInteger(), seeded.unitDec05);
        // A focus event sent by hand does not depend on the window system really moving the focus.
        // sendEvent delivers it before returning, so the event can live on the stack and the text
        // can be checked at once.
        QFocusEvent leave(QEvent::FocusOut);
        QApplication::sendEvent(f.edLocateID, &leave);
        EXPECT_TRUE(f.edLocateID->text().isEmpty());  // leaving the edit clears it

        QWidget* list = f.window();
        list->resize(820, 600);
        EXPECT_TRUE(list->grab().save(buildDir() + QStringLiteral("/frmWybJed.png")));

        f.PageControl->setCurrentWidget(f.tsOpis);
        EXPECT_TRUE(f.navJB->isVisible());
        f.navJB->click(ui::NavButton::Edit);
        EXPECT_EQ(jb.State(), data::DataSetState::Edit);
        // Cancel brings the units back to Browse, so the later page change and the closing start
        // with no edit pending.
        f.navJB->click(ui::NavButton::Cancel);
        EXPECT_EQ(jb.State(), data::DataSetState::Browse);
        EXPECT_TRUE(list->grab().save(buildDir() + QStringLiteral("/frmWybJed_opis.png")));

        f.PageControl->setCurrentWidget(f.tsTypy);
        // One navigator serves both pages: on the types page it is bound to tblTypyJB instead of
        // the units, so its buttons act on whichever page is shown.
        EXPECT_EQ(f.navJB->dataSet(), &module().tblTypyJB);
        f.btnClose->click();
    });
    dictionaries::ShowWybJed(1);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// A unit type typed on its page without "Rodzaj:": the refusal names the field as the form does,
// nothing is stored; with the kind chosen by keys it is stored.
TEST_F(WybJedTest, AUnitTypeWithoutItsKindIsRefusedNamingTheField)
{
    start();
    WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
        hands::Activate(f);
        hands::ChooseTab(f.PageControl, f.tsTypy);
        // Insert goes to the dataset the navigator is bound to at that moment. Without this check
        // a failed page change would start a new unit instead of a new type.
        ASSERT_EQ(f.navJB->dataSet(), &module().tblTypyJB);
        hands::Click(f.navJB, ui::NavButton::Insert);
        hands::TypeInto(f.pnlTypy->findChild<QLineEdit*>(QStringLiteral("edTYP_JB")), QStringLiteral("YY"));
        hands::TypeInto(f.pnlTypy->findChild<QLineEdit*>(QStringLiteral("edNAZWA")), QStringLiteral("Nowy typ"));
        // Messages are cleared just before Post, so the exact comparison below sees only what Post
        // itself raised.
        dialogs.clear();
        hands::Click(f.navJB, ui::NavButton::Post);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Pole 'Rodzaj' musi mieć wartość.")});
        // The refusal leaves the row in Insert with the typed code and name kept, so the kind can
        // be added and Post pressed again without retyping.
        EXPECT_EQ(module().tblTypyJB.State(), data::DataSetState::Insert);
        auto* rodzaj = f.pnlTypy->findChild<QComboBox*>(QStringLiteral("lcRodzaj"));
        ASSERT_NE(rodzaj, nullptr);
        rodzaj->setFocus();
        // No kind is chosen yet, so one Down key moves the list onto an entry; the index check
        // below makes sure that it did.
        QTest::keyClick(rodzaj, Qt::Key_Down);
        ASSERT_GE(rodzaj->currentIndex(), 0);
        dialogs.clear();
        hands::Click(f.navJB, ui::NavButton::Post);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        f.btnClose->click();
    });
    dictionaries::ShowWybJed(1);
    // toInt() also gives 0 when there is no value, so this line alone does not prove that the row
    // exists. The check of NAZWA that follows does.
    EXPECT_EQ(committed(QStringLiteral("SELECT RODZAJ FROM PB_S_JB_TYPY WHERE TYP_JB = 'YY'")).toInt(), 0);
    EXPECT_EQ(committed(QStringLiteral("SELECT NAZWA FROM PB_S_JB_TYPY WHERE TYP_JB = 'YY'")).toString(), QStringLiteral("Nowy typ"));
}

// A unit that another unit names as its superior, or that holds multi-year limits, is kept by the
// navigator's delete: the organ's prints by superior join a unit to its superior, and the limits
// are summed by superior. A unit named by nothing goes.
TEST_F(WybJedTest, AUnitThatIsASuperiorOrHoldsLimitsIsNotDeleted)
{
    // The fourth value given to AddUnit is the superior's id, which ends up in ID_PARENT; the join
    // at the end of the test relies on it. PODL exists only to make NADR a superior.
    const int superior = AddUnit(seed(), {QStringLiteral("NADR"), QStringLiteral("JB"), QStringLiteral("Jednostka nadrzędna")});
    AddUnit(seed(), {QStringLiteral("PODL"), QStringLiteral("JB"), QStringLiteral("Jednostka podległa"), superior});
    const int limitsJb = AddUnit(seed(), {QStringLiteral("LIMJ"), QStringLiteral("JB"), QStringLiteral("Limity jednostki")});
    const int limitsTyp = AddUnit(seed(), {QStringLiteral("LIMT"), QStringLiteral("JB"), QStringLiteral("Limity typu")});
    const int free = AddUnit(seed(), {QStringLiteral("WOLN"), QStringLiteral("JB"), QStringLiteral("Nienazwana")});
    // The limits go into two separate tables, by unit and by type, each with a unit of its own.
    // Every ground for refusal is thus tried alone, and one cannot hide the lack of another.
    seed().execute(QStringLiteral("INSERT INTO PB_LIMITY_WPF_JB (ID_JB, ID_UCHWALY, ROK, KWOTA) VALUES (:ID, 1, '2011', 1000)"),
                   {{QStringLiteral("ID"), limitsJb}});
    seed().execute(QStringLiteral("INSERT INTO PB_LIMITY_WPF_TYP (ID_TYP, ID_JB, ID_UCHWALY, ROK, KWOTA) VALUES (1, :ID, 1, '2011', 500)"),
                   {{QStringLiteral("ID"), limitsTyp}});
    // Uncommitted rows are not visible to other connections, so the commit has to come before
    // start() and the window's own queries.
    seed().commit();
    struct Case {
        const char* kod;
        int id;
        bool kept;
    };
    const Case cases[] = {{"NADR", superior, true}, {"LIMJ", limitsJb, true}, {"LIMT", limitsTyp, true}, {"WOLN", free, false}};
    start();
    WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
        hands::Activate(f);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kod);
            // The grid and the navigator's Delete are on different pages, so each pass returns to
            // the list, picks the unit and then moves to the description page.
            hands::ChooseTab(f.PageControl, f.tsJednostki);
            int row = -1;
            // The row is looked up afresh for each case, as positions in the grid need not be
            // known or stay the same. trimmed() drops padding around the code before the
            // comparison.
            for (int r = 0; r < f.gridJB->model()->rowCount(); ++r)
                if (f.gridJB->model()->index(r, 0).data().toString().trimmed() == QLatin1String(c.kod)) row = r;
            ASSERT_GE(row, 0);
            hands::ClickRow(f.gridJB, row);
            // Delete acts on the dataset's current record, not on the grid. This makes sure that
            // the click moved qryJB to the intended unit before anything is deleted.
            ASSERT_EQ(module().qryJB.FieldByName(QStringLiteral("ID_JB")).AsInteger(), c.id);
            hands::ChooseTab(f.PageControl, f.tsOpis);
            dialogs.clear();
            // The answer is set before the click because a question would be asked, and answered,
            // inside the Delete call itself.
            dialogs.answer(ui::Button::Yes);
            hands::Click(f.navJB, ui::NavButton::Delete);
            if (c.kept) {
                EXPECT_TRUE(dialogs.texts().contains(dictionaries::kUnitDeleteRefused)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            }
        }
        f.btnClose->click();
    });
    dictionaries::ShowWybJed(1);
    // Read after the window has closed: NADR, LIMJ and LIMT must each count 1, and WOLN 0.
    for (const Case& c : cases)
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE ID_JB = :ID"), {{QStringLiteral("ID"), c.id}}).toInt(), c.kept ? 1 : 0)
            << c.kod;
    // The subordinate unit still meets its superior.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB j JOIN PB_S_JB p ON p.ID_JB = j.ID_PARENT WHERE j.KOD_JB = 'PODL'")).toInt(), 1);
}

// The full delete takes a unit's own documents, never the units under it: their superior stays.
TEST_F(WybJedTest, TheHiddenDeleteKeepsAUnitThatIsASuperior)
{
    const int superior = AddUnit(seed(), {QStringLiteral("NADR"), QStringLiteral("JB"), QStringLiteral("Jednostka nadrzędna")});
    AddUnit(seed(), {QStringLiteral("PODL"), QStringLiteral("JB"), QStringLiteral("Jednostka podległa"), superior});
    seed().commit();
    start();
    WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
        hands::Activate(f);
        for (int i = 0; i < 3; ++i) QTest::mouseDClick(f.pnlBottom, Qt::LeftButton);
        ASSERT_TRUE(f.Button1->isVisible());
        int row = -1;
        for (int r = 0; r < f.gridJB->model()->rowCount(); ++r)
            if (f.gridJB->model()->index(r, 0).data().toString().trimmed() == QLatin1String("NADR")) row = r;
        ASSERT_GE(row, 0);
        hands::ClickRow(f.gridJB, row);
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.Button1);
        f.btnClose->click();
    });
    dictionaries::ShowWybJed(1);
    // Two messages are expected, the question answered with Yes and one more after it. The count
    // below shows that the superior is still stored in spite of the Yes.
    EXPECT_EQ(dialogs.texts().size(), 2) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE ID_JB = :ID"), {{QStringLiteral("ID"), superior}}).toInt(), 1);
}

// "Kasuj" shows after three double clicks on the bottom panel and asks before the full delete.
TEST_F(WybJedTest, TheHiddenDeleteAsksWithTheUnitsCode)
{
    start();
    WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
        EXPECT_FALSE(f.Button1->isVisible());
        // Two double clicks must leave the button hidden; the third one reveals it, so the exact
        // threshold is checked from both sides.
        for (int i = 0; i < 2; ++i) QTest::mouseDClick(f.pnlBottom, Qt::LeftButton);
        EXPECT_FALSE(f.Button1->isVisible());
        QTest::mouseDClick(f.pnlBottom, Qt::LeftButton);
        EXPECT_TRUE(f.Button1->isVisible());
        ASSERT_TRUE(module().qryJB.Locate(QStringLiteral("ID_JB"), seeded.unitNoDates));
        dialogs.answer(ui::Button::Yes);
        f.Button1->click();
        // The button hides itself again once used, so another full delete needs three new double
        // clicks.
        EXPECT_FALSE(f.Button1->isVisible());
        f.btnClose->click();
    });
    dictionaries::ShowWybJed(1);
    // Must be an ASSERT: the next line reads the first message, which would be out of range if
    // none was shown.
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral(" Skasować JB04"));
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE ID_JB = :ID"), {{QStringLiteral("ID"), seeded.unitNoDates}}).toInt(), 0);
}

// The band "Zadania standardowe" of a city with county rights: the saved ticks and supplements are
// shown; generating without a kind asks for one; generating for the current unit collapses the band.
TEST_F(WybJedTest, TheStandardTaskBandGeneratesForTheCurrentUnit)
{
    // The unit type is changed and committed before start(), so that the window already finds 'M'
    // when it decides whether to show the supplements.
    seed().execute(QStringLiteral("UPDATE PARAMS SET TYPJST = 'M'"));
    seed().commit();
    start();
    WhenModalShown<TfrmWybJed>([&](TfrmWybJed& f) {
        f.bandZadStd->setExpanded(true);
        EXPECT_TRUE(f.bandZadStd->isEnabled());
        EXPECT_TRUE(f.gbUzupelnienie->isVisible());
        EXPECT_EQ(f.edZadS_G->text(), QString::fromUtf8("(część gminna)"));
        EXPECT_TRUE(f.cbZadBiezace->isChecked());
        EXPECT_TRUE(f.cbZadMajatkowe->isChecked());
        EXPECT_EQ(f.gridZadS->model()->rowCount(), 3);
        EXPECT_EQ(f.gridZadS->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));  // group 10
        EXPECT_EQ(f.gridZadS->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));    // group 100
        f.resize(820, 640);
        // Runs the event loop briefly, so the resize is laid out and painted before the picture is
        // taken.
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmWybJed_std.png")));

        f.cbZadBiezace->setChecked(false);
        f.cbZadMajatkowe->setChecked(false);
        // With neither kind ticked, generating stops at the message. The band stays open, and the
        // same window goes on to the successful run.
        f.btnGenStd->click();
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral(" Wybierz rodzaje zadań!")});
        f.cbZadBiezace->setChecked(true);
        // The argument is a row counted from 0. Row 0 (group 10) starts unticked and row 1 (group
        // 100) ticked; switching off row 2 (group 200) leaves group 100 alone.
        f.ToggleStdGroup(2);  // group 200 off: only 100 stays ticked
        ASSERT_TRUE(module().qryJB.Locate(QStringLiteral("ID_JB"), seeded.unitAll));
        f.btnGenStd->click();
        EXPECT_FALSE(f.bandZadStd->isExpanded());
        f.btnClose->click();
    });
    dictionaries::ShowWybJed(1);
    // LIST joins the codes into one string, in the id order given by the inner query, and TRIM
    // removes their padding. The single ticked group with one kind gives two tasks here, SB_G100
    // and SB_P100; a task from group 10 or 200 would lengthen the string.
    EXPECT_EQ(committed(QStringLiteral("SELECT LIST(TRIM(KOD_Z), ',') FROM (SELECT KOD_Z FROM PB_ZADANIA WHERE ID_JB = :J ORDER BY ID_ZADANIA)"),
                        {{QStringLiteral("J"), seeded.unitAll}})
                  .toString(),
              QStringLiteral("SB_G100,SB_P100"));
}
