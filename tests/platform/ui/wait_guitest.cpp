/*
 * Drives the wait window shown during long work, using real Qt events. Messages form a stack: a
 * show pushes, a hide pops back to the message below, and the window disappears when the stack
 * runs empty though the object stays. Progress and change calls need that object to exist and
 * report false otherwise. While messages are up, clicks on windows that were open before are
 * dropped, but a window opened during the work still takes them. The last test checks the stack
 * alone, with no window.
 */
#include "platform/ui/WaitWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tarvo::ui;

namespace {

// The wait window is shared and outlives a single call, so it is destroyed both before and after
// each test; a test then starts with no window and no messages left from another.
class WaitWindowTest : public ::testing::Test {
protected:
    void SetUp() override { DestroyWaitWindow(); }
    void TearDown() override { DestroyWaitWindow(); }

    // These helpers dereference the window unchecked, and the pointer is null until the first
    // ShowWaitMessage, so call them only after one.
    static QString label() { return frmCzekajObliczenia()->label()->text(); }
    static bool visible() { return frmCzekajObliczenia()->isVisible(); }
    static int count() { return frmCzekajObliczenia()->stack().count(); }
};

// A click as the window system would queue it: press and release posted, delivered later.
void postClick(QWidget* target)
{
    const QPointF local = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(local);
    // Events are posted from the heap because Qt's queue takes ownership of them and deletes them
    // after delivery.
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    // The release names the left button as its cause but lists no button as held, as Qt reports it
    // once the button is up.
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

struct ClickCounter {
    // The lambda captures this, so a counter must stay where it was built and outlive any click on
    // its button.
    explicit ClickCounter(QPushButton* b) { QObject::connect(b, &QPushButton::clicked, [this] { ++clicks; }); }
    int clicks = 0;
};

}  // namespace

TEST_F(WaitWindowTest, MessagesStackAndUnwind)
{
    const QString defaultText = QStringLiteral("Proszę czekać na zakończenie obliczeń.");
    ASSERT_TRUE(ShowWaitMessage(QStringLiteral("A"), false));
    ASSERT_TRUE(ShowWaitMessage(QStringLiteral("B"), false));
    EXPECT_EQ(frmCzekajObliczenia()->windowTitle(), QStringLiteral("Obliczenia..."));
    EXPECT_EQ(label(), QStringLiteral("B"));
    ASSERT_TRUE(HideWaitMessage());
    EXPECT_EQ(label(), QStringLiteral("A"));
    EXPECT_TRUE(visible());
    // The last message goes and the window hides, but it is not destroyed: the checks after this
    // still read from it.
    ASSERT_TRUE(HideWaitMessage());
    EXPECT_FALSE(visible());
    ASSERT_TRUE(HideWaitMessage());  // a surplus hide does no harm
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(visible());

    // An empty text shows the default text, but comes back as stored: empty.
    ASSERT_TRUE(ShowWaitMessage(QString(), false));
    EXPECT_EQ(label(), defaultText);
    ASSERT_TRUE(ShowWaitMessage(QStringLiteral("Otwieranie modułu..."), false));
    ASSERT_TRUE(ChangeWaitMessage(QString()));
    EXPECT_EQ(label(), defaultText);
    EXPECT_EQ(count(), 2);  // a change leaves the stack alone
    // Drops the changed message and uncovers the empty one. Showing and changing put in the
    // default text; coming back does not.
    ASSERT_TRUE(HideWaitMessage());
    EXPECT_EQ(label(), QString());
    EXPECT_TRUE(visible());

    // Closing through the frame forgets the messages.
    frmCzekajObliczenia()->close();
    // One message was still stacked at the close, so a count of 0 shows that the close itself
    // emptied the stack.
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(visible());
}

TEST_F(WaitWindowTest, ProgressNeedsTheWindowAndFollowsTheShowArgument)
{
    EXPECT_FALSE(SetWaitProgressMax(10));
    EXPECT_FALSE(StepWaitProgress());
    EXPECT_FALSE(ChangeWaitMessage(QStringLiteral("x")));
    EXPECT_EQ(frmCzekajObliczenia(), nullptr);  // nothing was created

    ASSERT_TRUE(ShowWaitMessage(QStringLiteral("Kopiowanie danych..."), false));
    // The pointer is kept across the second message below, which relies on the window and its bar
    // being reused.
    QProgressBar* bar = frmCzekajObliczenia()->progressBar();
    EXPECT_FALSE(bar->isVisible());
    ASSERT_TRUE(SetWaitProgressMax(3));
    ASSERT_TRUE(StepWaitProgress());
    ASSERT_TRUE(StepWaitProgress());
    // The message was shown without a bar; the progress calls brought it up. Two steps of a
    // maximum of 3 give the value 2.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 2);
    // A new message applies its own argument, so false hides the bar that the steps had made
    // visible.
    ASSERT_TRUE(ShowWaitMessage(QStringLiteral("Bez paska"), false));
    EXPECT_FALSE(bar->isVisible());
    HideWaitMessage();
    HideWaitMessage();
    // The hidden window still exists: progress calls succeed again.
    EXPECT_TRUE(SetWaitProgressMax(5));
}

TEST_F(WaitWindowTest, InputToOpenWindowsIsDroppedWhileBusy)
{
    // Opened before the first message, so this window is among those whose input is dropped.
    QWidget main;
    main.setObjectName(QStringLiteral("MainForm"));
    auto* command = new QPushButton(QStringLiteral("Plan"), &main);
    command->resize(100, 30);
    ClickCounter commandClicks(command);
    main.show();
    QCoreApplication::processEvents();

    ASSERT_TRUE(ShowWaitMessage(QStringLiteral("A"), false));
    postClick(command);
    ASSERT_TRUE(ShowWaitMessage(QStringLiteral("B"), false));  // processes the pending click
    EXPECT_EQ(commandClicks.clicks, 0);

    // A window the operation opens itself (a question, an error) still takes clicks.
    QWidget question;
    // Created after the first message, so it is not among the windows held back.
    auto* answer = new QPushButton(QStringLiteral("Tak"), &question);
    answer->resize(100, 30);
    ClickCounter answerClicks(answer);
    question.show();
    postClick(answer);
    QCoreApplication::processEvents();
    EXPECT_EQ(answerClicks.clicks, 1);

    // Still queued when the hides run. If the last hide left it there, the next processEvents()
    // would deliver it to a button that works again and the count would be 1.
    postClick(command);
    ASSERT_TRUE(HideWaitMessage());
    ASSERT_TRUE(HideWaitMessage());  // clicks made during the operation are dropped, not replayed
    QCoreApplication::processEvents();
    EXPECT_EQ(commandClicks.clicks, 0);

    postClick(command);  // once the operation has ended, clicks work again
    QCoreApplication::processEvents();
    EXPECT_EQ(commandClicks.clicks, 1);
}

// pop() returns the entry uncovered, not the one removed. With A, empty and C stacked, the first
// pop removes C and gives the empty text, the second gives A, the third removes A and gives
// nullopt. A stored empty text is thus distinct from an empty stack, and a surplus pop leaves the
// count at 0.
TEST(WaitMessageStack, PopsBackToStoredEntries)
{
    WaitMessageStack stack;
    stack.push(QStringLiteral("A"));
    stack.push(QString());
    stack.push(QStringLiteral("C"));
    EXPECT_EQ(stack.pop(), std::optional<QString>(QString()));
    EXPECT_EQ(stack.pop(), std::optional<QString>(QStringLiteral("A")));
    EXPECT_EQ(stack.pop(), std::nullopt);
    EXPECT_EQ(stack.pop(), std::nullopt);
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(WaitMessageStack::labelFor(QString()), WaitMessageStack::defaultText());
}
