// The investment programmes window, opened through the main window's command and driven through
// its widgets.

#include "multiyear/investments/frmProgWPI.h"
#include "support/OpenDispatchHost.h"
#include "support/SlwBFixture.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "platform/db/DbError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

// A date entered into an empty date editor with the keys: a step up leaves the blank, then the
// date is typed over the whole as the program writes it (dd.MM.yyyy).
void typeDate(QDateEdit* editor, const QDate& date)
{
    hands::Activate(*editor->window());
    hands::Click(editor);
    QTest::keyClick(editor, Qt::Key_Up);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, date.toString(QStringLiteral("dd.MM.yyyy")));
    // Tab takes the focus away, so the editor finishes its input before a caller reads the field
    // or posts the row.
    QTest::keyClick(editor, Qt::Key_Tab);
}

// A test seeds its rows, calls start with the budget year, hands WhenModalShown the steps to take
// in the window, and then calls command, which opens it. The steps must be registered before
// command, because the window is modal and they run while command is still waiting. They must also
// end by closing the window, or command does not return.
class ProgWPIWindow : public SlwBFixture {
protected:
    // Sends the menu item's name through a dispatcher, as the main window would, instead of
    // building the form directly. The registry and dispatcher are new on each call and know only
    // this window's command, so a test may call this more than once.
    core::TDispatcher::Result command()
    {
        core::TCommandRegistry registry;
        RegisterProgWPI(registry);
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QStringLiteral("MMb_WPIprg"));
    }
    // A programme over the given period; its ID_PROG.
    int programme(const QString& kod, const QDate& od, const QDate& to)
    {
        const int id = AddInvestmentProgramme(seed(), kod);
        // The helper that adds the programme takes only a code, so the period is set in a second
        // step, found by the ID_PROG it returned.
        seed().execute(QStringLiteral("UPDATE PB_S_PROGRAMY_WPI SET DATA_OD = :OD, DATA_DO = :DO WHERE ID_PROG = :ID"),
                       {{QStringLiteral("OD"), od}, {QStringLiteral("DO"), to}, {QStringLiteral("ID"), id}});
        // Until this commit, other connections do not see the programme.
        seed().commit();
        return id;
    }
    // A task version of the programme; a version ending on `until` covers only the year before.
    int taskOf(int idProg, const QString& kod, int idZhist = 1, int idZadania = 0, const QDate& until = {})
    {
        TaskSpec t;
        // With no date passed, until is a null QDate and not valid, so the TaskSpec keeps its own
        // default dates. With 2009-12-31 both pairs of dates run from 2009-01-01 to 2009-12-31.
        if (until.isValid()) {
            t.datahOd = t.dataOd = QDate(until.year(), 1, 1);
            t.datahDo = t.dataDo = until;
        }
        t.idJb = seeded.unitAll;
        t.kod = kod;
        t.idProg = idProg;
        t.idZhist = idZhist;
        t.idZadania = idZadania;
        t.statusWpi = 1;
        return AddTask(seed(), t);
    }
    // Reads the codes from the grid's model and not from the database, so it shows what the user
    // sees. The list keeps the row order, which lets a test use a code's index as the grid row to
    // click.
    QStringList listedCodes(TfrmProgWPI& f)
    {
        QStringList codes;
        auto* model = f.GridProgWPI->model();
        for (int r = 0; r < model->rowCount(); ++r) codes << model->index(r, 0).data().toString().trimmed();
        return codes;
    }
    int count(const QString& sql) { return committed(sql).toInt(); }

    // A member of the fixture, so it outlives the dispatcher that each call of command builds
    // around it.
    OpenDispatchHost host;
};

// Runs the same two deletes in 2010 and in 2011, where the wording changes from WPI to WPF. UZYTY
// is seeded once and must survive both passes, while WOLNY is deleted in each.
TEST_F(ProgWPIWindow, CaptionsAndTheDeleteWordsFollowTheBudgetYear)
{
    const struct {
        const char* year;
        const char* caption;
        const char* word;
    } cases[] = {{"2010", "Programy WPI", "WPI"}, {"2011", "Programy WPF", "WPF"}};
    const int used = programme(QStringLiteral("UZYTY"), QDate(2008, 1, 1), QDate(2012, 12, 31));
    // Only a version of 2009 still names the programme: it counts all the same.
    const int t = taskOf(used, QStringLiteral("Z1"), 1, 0, QDate(2009, 12, 31));
    // A second version of the same task, tied to the first by the id taskOf returned, with 0 for
    // its programme. A check that looked at this version alone would take UZYTY for unused.
    taskOf(0, QStringLiteral("Z1"), 2, t);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        // Seeded inside the loop because the pass before deleted it. Its period of 2008 to 2012
        // covers both budget years, so it is listed in each.
        programme(QStringLiteral("WOLNY"), QDate(2008, 1, 1), QDate(2012, 12, 31));
        start(QLatin1String(c.year));
        // Drops the texts of the pass before. Each pass shows two, so without this the exact
        // comparison below would meet four in the second pass.
        dialogs.clear();
        // One Yes is enough: UZYTY is refused with a plain message, and only WOLNY brings up the
        // question.
        dialogs.answer(ui::Button::Yes);
        WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
            EXPECT_EQ(f.windowTitle(), QLatin1String(c.caption));
            EXPECT_EQ(f.edRok->text(), QLatin1String(c.year));
            QStringList codes = listedCodes(f);
            // Sorted because the order of the rows is not what is tested here. For the same reason
            // the rows to click are looked up by code.
            codes.sort();
            EXPECT_EQ(codes, (QStringList{QStringLiteral("UZYTY"), QStringLiteral("WOLNY")}));
            hands::ClickRow(f.GridProgWPI, int(listedCodes(f).indexOf(QStringLiteral("UZYTY"))));
            hands::Click(f.BtDelete);
            // The row is looked up again after the first delete was tried, so the click does not
            // rest on an earlier position.
            hands::ClickRow(f.GridProgWPI, int(listedCodes(f).indexOf(QStringLiteral("WOLNY"))));
            hands::Click(f.BtDelete);
            EXPECT_EQ(listedCodes(f), QStringList{QStringLiteral("UZYTY")});
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(), core::TDispatcher::Result::Done);
        const QString word = QLatin1String(c.word);
        // The order matters: the refusal for UZYTY comes first and with no question before it,
        // then the question for WOLNY.
        EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Istnieją zadania w tym programie ") + word + QStringLiteral(". Nie można usunąć."),
                                                QStringLiteral("Czy na pewno usunąć program ") + word + QStringLiteral("?")}));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_PROGRAMY_WPI")), 1);
        // The module is closed so that the next pass can start it with the other year.
        closeMainModule();
    }
}

// The two periods meet at the turn of the year. STARY ends on the last day of 2010 and NOWY starts
// a day later, so in 2011 only NOWY is listed.
TEST_F(ProgWPIWindow, AProgrammeEndingBeforeTheYearIsNotListed)
{
    programme(QStringLiteral("STARY"), QDate(2008, 1, 1), QDate(2010, 12, 31));
    programme(QStringLiteral("NOWY"), QDate(2011, 1, 1), QDate(2014, 12, 31));
    start(QStringLiteral("2011"));
    WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
        EXPECT_EQ(listedCodes(f), QStringList{QStringLiteral("NOWY")});
        hands::PressEscape(f);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

// Opens the window twice under one start: the first time to type, be refused and then save, the
// second time to read the programme back from storage.
TEST_F(ProgWPIWindow, AProgrammeTypedAndSavedIsListedAgainAfterReopening)
{
    start(QStringLiteral("2011"));
    WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
        EXPECT_TRUE(listedCodes(f).isEmpty());
        hands::Click(f.navEdit, ui::NavButton::Insert);
        hands::TypeInto(f.edKod, QStringLiteral("DROGI"));
        hands::TypeInto(f.edNazwa, QStringLiteral("Program drogowy"));
        hands::TypeInto(f.edOpis, QStringLiteral("Przebudowa ulic gminnych"));
        // Without its dates the programme is not saved.
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Należy uzupełnić pola z datami rozpoczęcia i zakończenia programu WPI.")});
        // A refused post leaves the row in edit, so the code, name and description already typed
        // are kept and only the dates have to be added.
        EXPECT_TRUE(dictionaries::dtmSlwB()->qryPB_PROGRAMY_WPI.IsEditing());
        typeDate(f.edDataOd, QDate(2011, 1, 1));
        typeDate(f.edDataDo, QDate(2013, 12, 31));
        // The dataset is fetched inside the callback because its data module lives only as long as
        // the window; after the window closes dtmSlwB returns null, as the end of the test checks.
        data::DataSet& d = dictionaries::dtmSlwB()->qryPB_PROGRAMY_WPI;
        // Checked before the post, to show that leaving each editor has already carried its date
        // into the field.
        EXPECT_EQ(d.FieldByName("DATA_OD").Value().toDate(), QDate(2011, 1, 1));
        EXPECT_EQ(d.FieldByName("DATA_DO").Value().toDate(), QDate(2013, 12, 31));
        hands::Screenshot(f, "frmProgWPI.png");
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_FALSE(d.IsEditing());
        // EXPECT_FALSE records a failure and goes on. If the post did not go through, the cancel
        // ends the edit before the window is closed.
        if (d.IsEditing()) d.Cancel();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_PROGRAMY_WPI WHERE KOD = 'DROGI' AND DATA_OD = '2011-01-01'"
                                   " AND DATA_DO = '2013-12-31'")),
              1);
    // Registered anew for the second opening. The values now come from a freshly built window, so
    // they can only be what was stored.
    WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
        EXPECT_EQ(listedCodes(f), QStringList{QStringLiteral("DROGI")});
        EXPECT_EQ(f.edNazwa->text(), QStringLiteral("Program drogowy"));
        EXPECT_EQ(f.edOpis->toPlainText(), QStringLiteral("Przebudowa ulic gminnych"));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(dictionaries::dtmSlwB(), nullptr);
}

// Escape on a new programme whose code is typed and whose dates are not: what was typed is
// forgotten without a word (no save is tried), the window stays; a second Escape closes it, and
// nothing was stored.
TEST_F(ProgWPIWindow, EscapeForgetsAProgrammeBeingTyped)
{
    start(QStringLiteral("2011"));
    // Starts as false and is set only between the two Escapes, so the test also fails if the
    // callback never gets that far.
    bool stayed = false;
    WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
        data::DataSet& d = dictionaries::dtmSlwB()->qryPB_PROGRAMY_WPI;
        hands::Click(f.navEdit, ui::NavButton::Insert);
        hands::TypeInto(f.edKod, QStringLiteral("ZAPOM"));
        hands::PressEscape(f);
        // The dates are blank, so a save tried here would have shown the message about missing
        // dates. An empty list shows that none was tried.
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(d.IsEditing());
        stayed = f.isVisible();
        // The new row must be gone from the grid too, not just out of edit.
        EXPECT_TRUE(listedCodes(f).isEmpty());
        hands::PressEscape(f);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_PROGRAMY_WPI")), 0);
}

// A programme ending before it starts would be listed in no year, out of reach for a mend or a
// delete: its save is refused with a message and the row stays in edit until its dates are set right.
TEST_F(ProgWPIWindow, AProgrammeWithItsDatesReversedIsRefused)
{
    start(QStringLiteral("2011"));
    WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
        data::DataSet& d = dictionaries::dtmSlwB()->qryPB_PROGRAMY_WPI;
        hands::Click(f.navEdit, ui::NavButton::Insert);
        hands::TypeInto(f.edKod, QStringLiteral("ODWR"));
        // Both dates are filled in, so the check for missing dates passes and the refusal can only
        // come from their order.
        typeDate(f.edDataOd, QDate(2013, 12, 31));
        typeDate(f.edDataDo, QDate(2011, 1, 1));
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Data od nie może być późniejsza niż data do!")});
        EXPECT_TRUE(d.IsEditing());
        // The refusal must come before anything is written, so the table is still empty while the
        // row stays in edit.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_PROGRAMY_WPI")), 0);
        // The same day at both ends is a programme of that day: the end typed over as a whole.
        hands::Click(f.edDataDo);
        // typeDate is not used here because the editor already holds a date and needs no step up
        // to leave the blank. Selecting the whole text is enough for the typed date to replace it.
        QTest::keyClick(f.edDataDo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.edDataDo, QStringLiteral("31.12.2013"));
        QTest::keyClick(f.edDataDo, Qt::Key_Tab);
        EXPECT_EQ(d.FieldByName("DATA_DO").Value().toDate(), QDate(2013, 12, 31));
        // Both ends are now 2013-12-31. Equal dates pass, so only an end earlier than the start is
        // refused.
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_FALSE(d.IsEditing()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        if (d.IsEditing()) d.Cancel();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_PROGRAMY_WPI WHERE KOD = 'ODWR' AND DATA_OD = DATA_DO")), 1);
}

// Checks the read-only state twice: by what the widgets report, and by typing into one of them to
// see that no edit starts.
TEST_F(ProgWPIWindow, BelowLevelFiveTheProgrammesAreOnlyRead)
{
    programme(QStringLiteral("P1"), QDate(2010, 1, 1), QDate(2012, 12, 31));
    // The operator is given P_PrWPI in the first set of rights and nothing in the second. The
    // window still opens for such an operator, but not for writing.
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"P_PrWPI"}), rightsOf({}));
    start(QStringLiteral("2011"), reader);
    WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
        EXPECT_FALSE(f.Writable());
        EXPECT_FALSE(f.navEdit->editingAllowed());
        EXPECT_FALSE(f.BtDelete->isEnabled());
        EXPECT_TRUE(f.edKod->isReadOnly());
        EXPECT_TRUE(f.edNazwa->isReadOnly());
        EXPECT_TRUE(f.edDataOd->isReadOnly());
        EXPECT_TRUE(f.edDataDo->isReadOnly());
        EXPECT_TRUE(f.edOpis->isReadOnly());
        EXPECT_TRUE(f.edUwagi->isReadOnly());
        // For an operator who may write, a key typed into a bound editor puts the row into edit.
        // Here the key must leave the dataset alone.
        hands::TypeInto(f.edKod, QStringLiteral("X"));
        EXPECT_FALSE(dictionaries::dtmSlwB()->qryPB_PROGRAMY_WPI.IsEditing());
        // Moving between programmes only reads, so its navigator stays enabled.
        EXPECT_TRUE(f.navMove->isEnabled());
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_PROGRAMY_WPI WHERE KOD = 'P1'")), 1);
}

TEST_F(ProgWPIWindow, ARowHeldAtAnotherDeskIsNotEdited)
{
    const int id = programme(QStringLiteral("P1"), QDate(2010, 1, 1), QDate(2012, 12, 31));
    start(QStringLiteral("2011"));
    // The other desk changes the row and does not commit, so its open transaction holds the row
    // for as long as the window is shown.
    auto other = desk();
    other->execute(QStringLiteral("UPDATE PB_S_PROGRAMY_WPI SET NAZWA = 'Tam' WHERE ID_PROG = :ID"), {{QStringLiteral("ID"), id}});
    WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
        // The lock is met when the edit starts and not at the post, so the user learns of it
        // before typing anything.
        hands::Click(f.navEdit, ui::NavButton::Edit);
        EXPECT_FALSE(dictionaries::dtmSlwB()->qryPB_PROGRAMY_WPI.IsEditing());
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{db::kLockConflictMessage});
    // Released only after the window has closed. An earlier rollback would free the row and the
    // edit would succeed.
    other->rollback();
    other->close();
}

// A check made only before the question would miss a task added while the user is deciding. The
// programme is therefore looked at again after the answer, and that second look must stop the
// delete.
TEST_F(ProgWPIWindow, ATaskGivenTheProgrammeWhileTheUserIsAskedKeepsIt)
{
    const int id = programme(QStringLiteral("P1"), QDate(2010, 1, 1), QDate(2012, 12, 31));
    start(QStringLiteral("2011"));
    // Another desk gives a task the programme while the question is on screen.
    dialogs.onShow = [&](const ui::DialogRequest& r) {
        // The hook runs for each dialog shown. Two appear here, the question and then the refusal,
        // and this test lets only the question add a task; otherwise the refusal would add a
        // second one.
        if (!r.text.startsWith(QStringLiteral("Czy na pewno"))) return;
        auto other = desk();
        TaskSpec t;
        t.idJb = seeded.unitAll;
        t.kod = QStringLiteral("Z9");
        t.idProg = id;
        AddTask(*other, t);
        other->close();
    };
    // The user does agree to the delete, so it is the new task and not a No that keeps the
    // programme.
    dialogs.answer(ui::Button::Yes);
    WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
        hands::ClickRow(f.GridProgWPI, 0);
        hands::Click(f.BtDelete);
        EXPECT_EQ(listedCodes(f), QStringList{QStringLiteral("P1")});
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    // The question comes first, which shows the programme had no task when the button was clicked.
    // A programme already in use gets the refusal alone.
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Czy na pewno usunąć program WPF?"),
                                            QStringLiteral("Istnieją zadania w tym programie WPF. Nie można usunąć.")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_PROGRAMY_WPI")), 1);
}

}  // namespace
