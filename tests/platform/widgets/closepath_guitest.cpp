// The one close path of every window and the commit of typed text before an action, through real
// key and mouse events on a small window over a memory table.
#include "support/WindowHands.h"

#include "platform/data/MemTable.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedDialog.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/QtTranslations.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTreeView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::data;
using namespace tarvo::test;

namespace {

// A memory table with one posted row, so a test starts in Browse state on a row whose amount is 0.
struct Amounts {
    MemTable t;
    Amounts()
    {
        t.AddField(FieldDef::data("NAZWA", FieldType::String, 40));
        t.AddField(FieldDef::data("KWOTA", FieldType::Float));
        t.Open();
        t.Append();
        t.FieldByName("NAZWA").SetAsString(QStringLiteral("Szkoła"));
        t.FieldByName("KWOTA").SetValue(0.0);
        t.Post();
    }
    // Reads the current row as it stands, including a value written to the field but not yet
    // posted.
    double amount() { return t.FieldByName("KWOTA").AsFloat(); }
};

// A window with an amount edit, a navigator, a command button, a radio and two pages; its close
// check refuses while `refuse` is set and counts how often it was asked.
class Window : public ui::GuardedDialog {
public:
    // The window keeps references to the table, in its bound widgets and in the command's handler,
    // so the table must outlive it.
    explicit Window(MemTable& t)
    {
        auto* l = new QVBoxLayout(this);
        pages = new QTabWidget(this);
        auto* first = new QWidget;
        auto* fl = new QVBoxLayout(first);
        amount = new ui::DBNumberEdit(first);
        amount->bind(&t, QStringLiteral("KWOTA"));
        name = new ui::DBLineEdit(first);
        name->bind(&t, QStringLiteral("NAZWA"));
        fl->addWidget(amount);
        fl->addWidget(name);
        second = new QWidget;
        pages->addTab(first, QStringLiteral("Kwoty"));
        pages->addTab(second, QStringLiteral("Inne"));
        l->addWidget(pages);
        nav = new ui::NavigatorBar(this);
        nav->setDataSet(&t);
        l->addWidget(nav);
        radio = new QRadioButton(QStringLiteral("Dochody"), this);
        l->addWidget(radio);
        command = new QPushButton(QStringLiteral("Przelicz"), this);
        l->addWidget(command);
        closeButton = new QPushButton(QStringLiteral("Zamknij"), this);
        l->addWidget(closeButton);
        // The button goes through reject(), the same way out as Escape, and so meets the same
        // close check.
        connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
        // Notes the field's value at the moment the click arrives, which shows whether typed text
        // was written before the command ran and not merely after it.
        connect(command, &QPushButton::clicked, this, [this, &t] { amountSeenByCommand = t.FieldByName("KWOTA").AsFloat(); });
        resize(400, 300);
    }
    bool CanClose(int result) override
    {
        // Counted before the decision, so a refused attempt counts too.
        ++asked;
        lastResult = result;
        if (refuse) ui::dialogs().warning(QStringLiteral("Nie teraz"));
        return !refuse;
    }

    QTabWidget* pages;
    QWidget* second;
    ui::DBNumberEdit* amount;
    ui::DBLineEdit* name;
    ui::NavigatorBar* nav;
    QRadioButton* radio;
    QPushButton* command;
    QPushButton* closeButton;
    bool refuse = false;
    int asked = 0;
    // Neither Rejected (0) nor Accepted (1), so it shows that the check has not run.
    int lastResult = -1;
    // Stands for a command that has not run; the amounts used by the tests are not negative.
    double amountSeenByCommand = -1;
};

// The order of the members matters: the table and the scripted service are built before the window
// and destroyed after it, so the window can use both for its whole life.
class ClosePath : public ::testing::Test {
protected:
    Amounts a;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scope{&dialogs};
    Window w{a.t};

    // The window has to be active before a test types, since key input follows the focus.
    void SetUp() override
    {
        w.show();
        hands::Activate(w);
    }
};

}  // namespace

TEST_F(ClosePath, EveryWayOfClosingAsksTheWindowFirst)
{
    struct Way {
        const char* name;
        std::function<void(Window&)> close;
        // The dialog result that CanClose() must be handed for this way of closing.
        int result;
    };
    const Way ways[] = {
        {"Escape", [](Window& w) { hands::PressEscape(w); }, QDialog::Rejected},
        {"title bar", [](Window& w) { w.close(); }, QDialog::Rejected},
        {"Zamknij", [](Window& w) { hands::Click(w.closeButton); }, QDialog::Rejected},
        {"accept", [](Window& w) { w.accept(); }, QDialog::Accepted},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The way before this one ended with the window closed, so it is shown again.
        w.show();
        hands::Activate(w);
        w.refuse = true;
        w.asked = 0;
        way.close(w);
        // Exactly one question per attempt: a path that ran through both reject() and the close
        // event must not ask twice.
        EXPECT_EQ(w.asked, 1);
        EXPECT_TRUE(w.isVisible());
        // value(0) gives an empty string when nothing was recorded, so a missing warning fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(dialogs.texts().value(0), "Nie teraz");
        // Without this the first way's warning would still satisfy the check for the ways after
        // it.
        dialogs.clear();
        w.refuse = false;
        way.close(w);
        // One refused attempt and one allowed make two.
        EXPECT_EQ(w.asked, 2);
        EXPECT_EQ(w.lastResult, way.result);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(ClosePath, TypedAmountIsWrittenBeforeTheNavigatorActs)
{
    // The comma is the decimal sign here: the text is expected in the field as 1500.25.
    hands::TypeInto(w.amount, QStringLiteral("1500,25"));
    EXPECT_EQ(a.t.State(), DataSetState::Edit);  // the first key put the row into edit
    // As the button leaves the focus in the edit, the edit is not told to finish by losing it; the
    // typed text must be written by the navigator's action itself.
    hands::Click(w.nav, ui::NavButton::Post);    // the post button takes no focus
    EXPECT_EQ(a.t.State(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(a.amount(), 1500.25);
    hands::Screenshot(w, "closepath.png");
}

TEST_F(ClosePath, TypedAmountIsWrittenBeforeAnyOtherAction)
{
    struct Action {
        const char* name;
        std::function<void(Window&)> act;
    };
    // The first three act through the mouse or a change of page. The last calls Post() on the
    // table with no event in the window, so the table's own post has to bring in the text still in
    // the edit.
    const Action actions[] = {
        {"command button", [](Window& w) { hands::Click(w.command); }},
        {"radio", [](Window& w) { hands::Click(w.radio); }},
        {"page tab", [](Window& w) { hands::ChooseTab(w.pages, w.second); }},
        {"post by the program", [](Window& w) { w.nav->dataSet()->Post(); }},
    };
    double typed = 10;
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        // The page tab action leaves the other page in front, where the amount edit cannot be
        // typed into.
        w.pages->setCurrentIndex(0);
        // Each action gets a new amount, 11 to 14, so a value left by the action before cannot
        // pass for this one.
        typed += 1;
        hands::TypeInto(w.amount, QString::number(typed));
        w.amountSeenByCommand = -1;
        action.act(w);
        EXPECT_DOUBLE_EQ(a.amount(), typed);
        if (QByteArray(action.name) == "command button") {
            EXPECT_DOUBLE_EQ(w.amountSeenByCommand, typed);
        }
        // Some actions write the amount but leave the row in edit. Posting it lets the next one
        // start from Browse; after the post action there is nothing left to post.
        if (a.t.IsEditing()) a.t.Post();
    }
}

TEST_F(ClosePath, EscapeWritesTheTypedAmountBeforeTheCloseCheck)
{
    hands::TypeInto(w.amount, QStringLiteral("42"));
    double seen = -1;
    // The refusal keeps the window open, so the written amount and the row's state can be looked
    // at after the Escape.
    w.refuse = true;
    hands::PressEscape(w);
    seen = a.amount();
    EXPECT_DOUBLE_EQ(seen, 42.0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(a.t.State(), DataSetState::Edit);  // refused: the edit is kept
}

TEST_F(ClosePath, AnAmountTheFieldRefusesStopsTheClickAndComesBack)
{
    // Makes the field refuse any text by throwing from its handler. The table belongs to this
    // test's fixture, so the handler does not reach other tests.
    a.t.FieldByName("KWOTA").OnSetText = [](Field&, const QString&) { throw DataError(QStringLiteral("Kwota poza zakresem")); };
    hands::TypeInto(w.amount, QStringLiteral("7"));
    hands::Click(w.command);
    EXPECT_EQ(w.amountSeenByCommand, -1);  // the click did not reach the button
    EXPECT_TRUE(dialogs.texts().join('|').contains("Kwota poza zakresem")) << dialogs.texts().join('|').toStdString();
    // The amount is still the one the row was created with.
    EXPECT_DOUBLE_EQ(a.amount(), 0.0);
    // The text refused stays, selected, to be typed over; Escape shows the field's value again.
    EXPECT_EQ(w.amount->text(), "7");
    EXPECT_EQ(w.amount->selectedText(), "7");
    EXPECT_EQ(QApplication::focusWidget(), w.amount);
    // This Escape is spent on taking back the refused text. The close check would have allowed
    // closing, so the window still being visible shows that the key did not go on to close it.
    hands::PressEscape(w);
    EXPECT_NE(w.amount->text(), "7");
    EXPECT_DOUBLE_EQ(a.amount(), 0.0);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ClosePath, TheEndOfTheProgramClosesTheOpenWindowsThroughTheirChecks)
{
    // A second window on the same table, local to the test and so destroyed before the fixture's
    // table.
    Window second(a.t);
    second.show();
    EXPECT_TRUE(ui::CloseOpenWindows());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(w.asked, 1);
    EXPECT_EQ(second.asked, 1);

    // Only this window is reopened, so the false result below comes from its refusal alone.
    w.show();
    w.refuse = true;
    EXPECT_FALSE(ui::CloseOpenWindows());
    EXPECT_TRUE(w.isVisible());
}

TEST(QtTranslations, QtsOwnTextsArePolish)
{
    // An ASSERT, because without a translation translate() returns the English source text and the
    // checks below would fail with no hint of the cause.
    ASSERT_TRUE(ui::InstallQtTranslations(*qApp)) << "qt6-translations-l10n is missing (scripts/setup installs it)";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Zachowaj jako"));
}

// The file dialogs list a file's date and size the Polish way whatever the machine's locale (Qt
// takes them from the machine's, "15 Dec 2026 10:04" under the C locale).
TEST(QtFormats, AFileDialogListsDatesAndSizesInPolish)
{
    // A default-constructed QLocale holds the current default, kept here to be put back at the end
    // for the tests that follow.
    const QLocale before;
    ui::InstallPolishFormats(*qApp);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plan.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2500 bytes come to about 2.44 units of 1024, so the size has a fraction and shows the
    // locale's decimal sign.
    file.write(QByteArray(2500, 'x'));
    file.close();
    // Set once the writing is done: the close would set it anew.
    const QDateTime modified(QDate(2025, 3, 7), QTime(10, 4));
    // Setting the time needs an open file; opened for reading, nothing is written that would
    // change the time again at the close.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    QFileDialog d(nullptr, QStringLiteral("Plik"), dir.path());
    // A native dialog would have no Qt view to find; the tree view looked up below belongs to Qt's
    // own dialog.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setViewMode(QFileDialog::Detail);
    d.show();
    auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QModelIndex row;
    // The dialog's model reads the folder in the background, so the row may appear late. The wait
    // looks for it again for up to five seconds while events run.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QAbstractItemModel* m = view->model();
        const QModelIndex root = view->rootIndex();
        for (int r = 0; m && r < m->rowCount(root); ++r)
            if (m->index(r, 0, root).data().toString() == QLatin1String("plan.xml")) row = m->index(r, 0, root);
        return row.isValid();
    }, 5000));
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    ASSERT_TRUE(row.isValid());
    // In Qt's file model column 1 is the size and column 3 the date of change.
    EXPECT_EQ(row.siblingAtColumn(3).data().toString(), polish.toString(modified, QLocale::ShortFormat));
    EXPECT_EQ(row.siblingAtColumn(1).data().toString(), polish.formattedDataSize(2500));
    d.reject();
    QLocale::setDefault(before);
}

namespace {

// A window whose own size is smaller than its contents ask: a row of long button captions.
class Narrow : public ui::GuardedDialog {
public:
    Narrow()
    {
        setWindowTitle(QStringLiteral("Wnioski"));
        auto* l = new QHBoxLayout(this);
        for (const char* caption : {"Weryfikuj (wer. ostat.)", "Przenieś do archiwum", "zatwierdzone", "zweryfikowane"}) {
            buttons << new QPushButton(QString::fromUtf8(caption), this);
            l->addWidget(buttons.back());
        }
        // Far too small for four captions side by side, so the window has to be widened as it
        // shows.
        resize(120, 60);
    }
    QList<QPushButton*> buttons;
};

}  // namespace

// A window shows at least as large as its contents ask, and opened again in the same run it
// stands where it was closed, as large as it was left (never smaller than its contents).
TEST(WindowPlace, AWindowShowsItsContentsWholeAndReopensWhereItWas)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scope{&dialogs};
    // Declared outside the loop to carry the place and size from the first opening to the second.
    QPoint closedAt;
    QSize leftAs;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        // A new object each time round, so the place must be remembered outside the window itself.
        Narrow w;
        w.show();
        hands::Activate(w);
        for (QPushButton* b : w.buttons) EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        // Moving and enlarging the window makes its place differ from the one it first got;
        // otherwise the second opening could match without anything being remembered.
        if (opening == 1) {
            w.move(w.pos() + QPoint(37, 23));
            w.resize(w.width() + 50, w.height() + 10);
            closedAt = w.pos();
            leftAs = w.size();
        } else {
            EXPECT_EQ(w.pos(), closedAt);
            EXPECT_EQ(w.size(), leftAs);
        }
        hands::PressEscape(w);
        EXPECT_FALSE(w.isVisible());
    }
}
