// "Słownik WPF" opened by its command and used through its widgets.

#include "multiyear/Multiyear.h"
#include "multiyear/dictionary/frmSlownikWPF.h"

#include "support/MainModule.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace tarvo::multiyear {
namespace {

// Saves a picture of the widget two directories above the test program, and fails the test when
// the file can't be written.
void picture(QWidget& w, const char* name)
{
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
}

// The tests share one order: add the year, connect, set the year, register the steps for the
// window, then call command(). The command returns after the steps have closed the window, and the
// stored rows are compared last.
class SlownikWpfWindow : public test::MainDbFixture {
protected:
    core::TDispatcher::Result command(const char* name)
    {
        // The opener asks for dm through the lambda when the command runs, so dm only has to be
        // connected before the click. Each test calls this once; the dispatcher lives just for the
        // call, the registry and the host for the whole test.
        RegisterMultiyearOpeners(registry, [this] { return dm.get(); });
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QLatin1String(name));
    }
    // Reads one value through a connection of its own, so it sees only what the window has
    // committed. The result is trimmed, so the expected texts carry no padding.
    QString stored(const char* sql)
    {
        auto other = desk();
        const QString v = other->scalar(QLatin1String(sql)).toString().trimmed();
        other->close();
        return v;
    }
    core::TCommandRegistry registry;
    test::OpenDispatchHost host;
    std::unique_ptr<core::TdtmMain> dm;
};

TEST_F(SlownikWpfWindow, ANewChildIsTypedInAndAStandardItemsJstFormulaEdited)
{
    // The year has to exist before the connection is told to work in it.
    year(QStringLiteral("2013"));
    dm = connect();
    ASSERT_TRUE(dm);
    ASSERT_TRUE(dm->SetYear(QStringLiteral("2013")));
    // The steps are registered before the command, since the command does not come back while the
    // window is open.
    test::WhenModalShown<TfrmSlownikWPF>([&](TfrmSlownikWPF& f) {
        data::DataSet& d = f.Module().tblPB_S_WPF;
        EXPECT_EQ(f.grid->model()->rowCount(), 44);
        // On A110 the identity is locked; insert opens its first child numbered 1111.
        ASSERT_TRUE(d.Locate(QStringLiteral("ID"), QStringLiteral("A110")));
        // The field is found by its object name, so renaming the widget ends the test at the check
        // below.
        auto* edId = f.findChild<QLineEdit*>(QStringLiteral("edID"));
        ASSERT_TRUE(edId);
        EXPECT_FALSE(edId->isEnabled());
        f.nav->click(ui::NavButton::Insert);
        EXPECT_EQ(d.State(), data::DataSetState::Insert);
        // The same field that was locked on the standard item opens for a new one.
        EXPECT_TRUE(edId->isEnabled());
        edId->setFocus();
        QTest::keyClicks(edId, QStringLiteral("X111"));
        auto* edNazwa = f.findChild<QLineEdit*>(QStringLiteral("edNAZWA"));
        ASSERT_TRUE(edNazwa);
        edNazwa->setFocus();
        QTest::keyClicks(edNazwa, QStringLiteral("Nowa pozycja"));
        picture(f, "frmSlownikWPF.png");
        f.nav->click(ui::NavButton::Post);
        // A refused post would leave the row in Insert, so Browse means that it was accepted.
        EXPECT_EQ(d.State(), data::DataSetState::Browse);
        // "SQL JST " shows and edits the item's SQLJST.
        ASSERT_TRUE(d.Locate(QStringLiteral("ID"), QStringLiteral("A110")));
        f.cbSQL->setCurrentIndex(1);
        // The blank at the end belongs to the list's text and is compared too.
        EXPECT_EQ(f.cbSQL->currentText(), QStringLiteral("SQL JST "));
        // Shows that the memo holds the stored formula before it is replaced.
        EXPECT_TRUE(f.memSQL->toPlainText().contains(QLatin1String("D2")));
        // The row goes into edit before the typing (the memo's first key on a browsed row is lost).
        d.Edit();
        f.memSQL->setFocus();
        // The typing replaces the whole old formula; without the selection the new text would be
        // mixed with the old and the stored value would differ.
        f.memSQL->selectAll();
        QTest::keyClicks(f.memSQL, QStringLiteral("Select 7 as Wartosc from RDB$DATABASE"));
        f.nav->click(ui::NavButton::Post);
        // Escape closes the window, which lets command() return to the test.
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_EQ(command("MMb_slwWPF"), core::TDispatcher::Result::Done);
    // The child of 1110 has got the number 1111 and level 2 without either being typed.
    EXPECT_EQ(stored("SELECT ID || '|' || KOLEJ || '|' || POZIOM || '|' || PARENT || '|' || NAZWA FROM PB_S_WPF WHERE ID = 'X111'"),
              QStringLiteral("X111|1111|2|1110|Nowa pozycja"));
    EXPECT_EQ(stored("SELECT SQLJST FROM PB_S_WPF WHERE ID = 'A110'"), QStringLiteral("Select 7 as Wartosc from RDB$DATABASE"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

// The grid's row of an item.
int rowOf(TfrmSlownikWPF& f, const char* id)
{
    // The place of the record in the dataset is used as the row in the grid, which holds as long
    // as the grid shows the records in the dataset's order. An ID that is not there gives -1.
    data::DataSet& d = f.Module().tblPB_S_WPF;
    const int field = d.FieldByName(QStringLiteral("ID")).Index();
    for (int r = 0; r < d.RecordCount(); ++r)
        if (d.ValueAt(r, field).toString().trimmed() == QLatin1String(id)) return r;
    return -1;
}

QStringList listTexts(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

TEST_F(SlownikWpfWindow, RowsShowTheirLevelAndTheEditBandFollowsTheItem)
{
    year(QStringLiteral("2013"));
    dm = connect();
    ASSERT_TRUE(dm);
    ASSERT_TRUE(dm->SetYear(QStringLiteral("2013")));
    // The order matters: the first two are the kinds a user's item may have, and the test cuts the
    // list after them.
    const QStringList allKinds{QStringLiteral("Wpisywana ręcznie"), QStringLiteral("Suma dzieci"), QStringLiteral("Wyliczana")};
    test::WhenModalShown<TfrmSlownikWPF>([&](TfrmSlownikWPF& f) {
        // The window is made active first, because the steps work with clicks and typed keys.
        test::hands::Activate(f);
        data::DataSet& d = f.Module().tblPB_S_WPF;
        QAbstractItemModel* m = f.grid->model();
        // The row is looked up at each call, so the answer stays right after an insert has shifted
        // the rows. Grey is read only as some background being set, whatever its shade.
        const auto bold = [&](const char* id) { return m->index(rowOf(f, id), 4).data(Qt::FontRole).value<QFont>().bold(); };
        const auto grey = [&](const char* id) { return m->index(rowOf(f, id), 4).data(Qt::BackgroundRole).isValid(); };
        // What each standard item shows as the hands move onto it.
        const struct {
            const char* id;
            bool bold;          // level 0
            QString kind;
            const char* veralg; // nullptr: "Wersja algorytmu" hidden
        } items[] = {
            {"A100", true, QStringLiteral("Suma dzieci"), nullptr},
            {"A110", false, QStringLiteral("Wpisywana ręcznie"), nullptr},
            {"C100", true, QStringLiteral("Wyliczana"), nullptr},
            {"O100", true, QStringLiteral("Wyliczana"), "1"},
            {"O110", false, QStringLiteral("Wyliczana"), nullptr},
        };
        for (const auto& it : items) {
            const int row = rowOf(f, it.id);
            ASSERT_GE(row, 0) << it.id;
            // The row is brought into view first, as a click needs it on the screen.
            f.grid->scrollTo(m->index(row, 0));
            test::hands::ClickRow(f.grid, row, 4);
            // The click must have moved the dataset too; otherwise the checks below would describe
            // another item.
            ASSERT_EQ(d.FieldByName(QStringLiteral("ID")).AsString().trimmed(), QLatin1String(it.id));
            EXPECT_EQ(bold(it.id), it.bold) << it.id;
            EXPECT_TRUE(grey(it.id)) << it.id << ": a standard item cannot be deleted";
            EXPECT_FALSE(f.pnlIdentity->isEnabled()) << it.id;
            // A standard item lists all three kinds, while a new user's item below gets only two.
            EXPECT_EQ(listTexts(f.cbSuma), allKinds) << it.id;
            EXPECT_EQ(f.cbSuma->currentText(), it.kind) << it.id;
            EXPECT_EQ(f.cbDrukuj->currentText(), QStringLiteral("Tak")) << it.id;
            EXPECT_EQ(f.lblVeralg->isVisible(), it.veralg != nullptr) << it.id;
            EXPECT_EQ(f.edVeralg->isVisible(), it.veralg != nullptr) << it.id;
            if (it.veralg) EXPECT_EQ(f.edVeralg->text(), QLatin1String(it.veralg));
        }

        // A child of A110, moved under A100 by choosing "Rodzic", as a sum not printed.
        test::hands::ClickRow(f.grid, rowOf(f, "A110"), 4);
        // Started on A110, the row first gets the number 1111 under 1110.
        test::hands::Click(f.nav, ui::NavButton::Insert);
        ASSERT_EQ(d.State(), data::DataSetState::Insert);
        EXPECT_TRUE(f.pnlIdentity->isEnabled());
        EXPECT_EQ(listTexts(f.cbSuma), allKinds.mid(0, 2)) << "no computed kind for a user's item";
        EXPECT_EQ(d.FieldByName(QStringLiteral("KOLEJ")).AsInteger(), 1111);
        // The list shows numbers with a separator between thousands, so blanks and non-breaking
        // blanks are taken out before comparing.
        EXPECT_EQ(f.cbParent->currentText().remove(QLatin1Char(' ')).remove(QChar(0xA0)), QStringLiteral("1110"));
        // The pattern finds 1100 with one separator or none after the first digit, and its ends
        // keep longer numbers out. The text is then typed exactly as the list has it.
        test::hands::TypeIntoList(f.cbParent, f.cbParent->itemText(listTexts(f.cbParent).indexOf(QRegularExpression(QStringLiteral("^1\\D?100$")))));
        EXPECT_EQ(d.FieldByName(QStringLiteral("PARENT")).AsInteger(), 1100);
        // Choosing another parent numbers the row anew. Under 1100 children go in tens, and with
        // 1110 and 1120 taken the next is 1130; the level goes from 2 to 1.
        EXPECT_EQ(d.FieldByName(QStringLiteral("KOLEJ")).AsInteger(), 1130);
        EXPECT_EQ(d.FieldByName(QStringLiteral("POZIOM")).AsInteger(), 1);
        test::hands::TypeInto(f.findChild<QLineEdit*>(QStringLiteral("edID")), QStringLiteral("X113"));
        test::hands::TypeInto(f.findChild<QLineEdit*>(QStringLiteral("edNAZWA")), QStringLiteral("Dochody z najmu"));
        // One letter is enough to choose from these lists: S gives "Suma dzieci" and N gives
        // "Nie", as the checks after the post show.
        test::hands::TypeIntoList(f.cbSuma, QStringLiteral("S"));
        test::hands::TypeIntoList(f.cbDrukuj, QStringLiteral("N"));
        test::hands::Click(f.nav, ui::NavButton::Post);
        ASSERT_EQ(d.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        // The item is on level 1 and so is not bold, and it has no grey background, as the user
        // may delete it.
        EXPECT_FALSE(bold("X113"));
        EXPECT_FALSE(grey("X113")) << "a user's item can be deleted";
        EXPECT_EQ(f.cbSuma->currentText(), QStringLiteral("Suma dzieci"));
        EXPECT_EQ(f.cbDrukuj->currentText(), QStringLiteral("Nie"));
        picture(f, "frmSlownikWPF_rows.png");

        // Its own number as its parent is refused; the row stays in edit until cancelled.
        test::hands::ClickRow(f.grid, rowOf(f, "X113"), 4);
        test::hands::TypeIntoList(f.cbParent, f.cbParent->itemText(listTexts(f.cbParent).indexOf(QRegularExpression(QStringLiteral("^1\\D?130$")))));
        // The field takes the row's own number without protest; the refusal comes only with the
        // post.
        EXPECT_EQ(d.FieldByName(QStringLiteral("PARENT")).AsInteger(), 1130);
        // Emptied so that the next comparison sees the one refusal and nothing earlier.
        dialogs.clear();
        test::hands::Click(f.nav, ui::NavButton::Post);
        EXPECT_EQ(dialogs.texts(), QStringList{TdtmSlownikWPF::OwnParentText()});
        EXPECT_TRUE(d.IsEditing());
        // The refused change has to be dropped before Escape closes the window. The texts are then
        // cleared so that the last check of the test covers only what follows.
        test::hands::Click(f.nav, ui::NavButton::Cancel);
        dialogs.clear();
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_EQ(command("MMb_slwWPF"), core::TDispatcher::Result::Done);
    // The parent is still 1100, so the cancelled change left no trace. The 2 stands for "Suma
    // dzieci" and the 0 for "Nie", the choices made in the lists.
    EXPECT_EQ(stored("SELECT ID || '|' || KOLEJ || '|' || POZIOM || '|' || PARENT || '|' || SUMA || '|' || DRUKOWANIE"
                     " FROM PB_S_WPF WHERE ID = 'X113'"),
              QStringLiteral("X113|1130|1|1100|2|0"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

// The remarks and the formulas are posted and cancelled with the buttons of their own bands, and a
// cancelled new item gives the cursor back to the item it was started from.
TEST_F(SlownikWpfWindow, TheRemarksAndFormulaBandsPostAndCancelAndACancelledInsertGoesBack)
{
    year(QStringLiteral("2013"));
    dm = connect();
    ASSERT_TRUE(dm);
    ASSERT_TRUE(dm->SetYear(QStringLiteral("2013")));
    // Read before the window opens, to be compared after the cancel both with the memo and with
    // the stored row.
    const QString formula = stored("SELECT SQL FROM PB_S_WPF WHERE ID = 'A110'");
    test::WhenModalShown<TfrmSlownikWPF>([&](TfrmSlownikWPF& f) {
        test::hands::Activate(f);
        data::DataSet& d = f.Module().tblPB_S_WPF;
        const auto band = [&f](const char* name) { return f.findChild<ui::CollapsibleBand*>(QLatin1String(name)); };
        test::hands::ClickRow(f.grid, rowOf(f, "A110"), 4);

        // "Uwagi": typed and posted with the band's own button.
        test::hands::Click(band("bandUwagi")->captionButton());
        ASSERT_TRUE(f.navUwagi->isVisible());
        EXPECT_FALSE(band("bandEdycja")->isExpanded());
        // The edit is started here by clicking and typing alone. The stored remark is compared
        // whole at the end, so a lost first key would show.
        test::hands::Click(f.memUwagi);
        test::hands::KeyClicks(f.memUwagi, QStringLiteral("Dochody bieżące bez dotacji celowych"));
        // The band's buttons work on the same dataset as the main ones, so the state is checked
        // there.
        test::hands::Click(f.navUwagi, ui::NavButton::Post);
        EXPECT_EQ(d.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();

        // "Zapytania SQL": a change of the plan formula cancelled with the band's own button.
        test::hands::Click(band("bandSQL")->captionButton());
        ASSERT_TRUE(f.navSQL->isVisible());
        test::hands::Click(f.memSQL);
        test::hands::KeyClicks(f.memSQL, QStringLiteral(" -- zmiana"));
        // Proves that the typing did start an edit; otherwise the cancel below would have nothing
        // to undo.
        EXPECT_TRUE(d.IsEditing());
        test::hands::Click(f.navSQL, ui::NavButton::Cancel);
        EXPECT_EQ(d.State(), data::DataSetState::Browse);
        // Trimmed because stored() trims the formula it is compared with.
        EXPECT_EQ(f.memSQL->toPlainText().trimmed(), formula);

        // A child of A110 started and cancelled: back on A110, not on the item after it.
        test::hands::Click(band("bandEdycja")->captionButton());
        // The cursor is still on A110, so the insert starts from there, and the cancel has to
        // bring it back to the same item.
        test::hands::Click(f.nav, ui::NavButton::Insert);
        ASSERT_EQ(d.State(), data::DataSetState::Insert);
        test::hands::Click(f.nav, ui::NavButton::Cancel);
        EXPECT_EQ(d.FieldByName(QStringLiteral("ID")).AsString().trimmed(), QStringLiteral("A110"));
        // The grid's current row is checked apart from the dataset's cursor, since the two have to
        // agree after the cancel.
        EXPECT_EQ(f.grid->currentIndex().row(), rowOf(f, "A110"));
        EXPECT_TRUE(f.grid->isEnabled());
        test::hands::Screenshot(f, "frmSlownikWPF_bands.png");
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_EQ(command("MMb_slwWPF"), core::TDispatcher::Result::Done);
    EXPECT_EQ(stored("SELECT UWAGI FROM PB_S_WPF WHERE ID = 'A110'"), QStringLiteral("Dochody bieżące bez dotacji celowych"));
    EXPECT_EQ(stored("SELECT SQL FROM PB_S_WPF WHERE ID = 'A110'"), formula);
    // Still the 44 seeded items: the cancelled insert has stored nothing.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM PB_S_WPF"), QStringLiteral("44"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

}  // namespace
}  // namespace tarvo::multiyear
