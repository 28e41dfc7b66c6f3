/*
 * Runs one shared wait window for nested operations and keeps user input from the windows that
 * were visible when blocking began. ShowWaitMessage creates the window if needed, starts the
 * blocker and pushes its text; HideWaitMessage pops, and once the stack is empty hides the window
 * and ends the blocking. Shows and hides must therefore come in pairs. The change and progress
 * routines touch only the widgets, never the stack.
 */
#include "platform/ui/WaitWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace tarvo::ui {

QString WaitMessageStack::defaultText() { return QStringLiteral("Proszę czekać na zakończenie obliczeń."); }

QString WaitMessageStack::labelFor(const QString& text) { return text.isEmpty() ? defaultText() : text; }

void WaitMessageStack::push(const QString& text) { entries_.append(text); }

// With A and B stacked, the first pop returns A and the second nothing. A stored empty text still
// comes back as a value, which tells it apart from an empty stack.
std::optional<QString> WaitMessageStack::pop()
{
    if (!entries_.isEmpty()) entries_.removeLast();
    if (entries_.isEmpty()) return std::nullopt;
    return entries_.last();
}

// ---- Input blocking ----

static bool isUserInput(const QEvent* e)
{
    if (e->isInputEvent()) return true;  // mouse, wheel, keys, touch, tablet, context menu
    switch (e->type()) {
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

void BusyInputBlocker::start(const QWidget* except)
{
    // A nested show keeps the first list, so a window the operation has opened since then stays
    // usable.
    if (active_) return;
    frozen_.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible()) frozen_.append(w);
    qApp->installEventFilter(this);
    active_ = true;
}

void BusyInputBlocker::stop()
{
    if (!active_) return;
    qApp->removeEventFilter(this);
    frozen_.clear();
    active_ = false;
}

// Input reaches a QWindow before Qt passes it to the widget inside, so both kinds of receiver are
// matched. A listed window deleted meanwhile reads as null and matches nothing.
bool BusyInputBlocker::blocked(QObject* receiver) const
{
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (const auto& w : frozen_)
            if (w && w->windowHandle() == window) return true;
        return false;
    }
    // Actions and shortcuts belong to the window of their nearest widget ancestor.
    QObject* o = receiver;
    while (o && !o->isWidgetType()) o = o->parent();
    // A receiver with no widget above it cannot be tied to a window, so its input is held back
    // too.
    if (!o) return true;
    const QWidget* top = static_cast<QWidget*>(o)->window();
    for (const auto& w : frozen_)
        if (w == top) return true;
    return false;
}

bool BusyInputBlocker::eventFilter(QObject* receiver, QEvent* event)
{
    return isUserInput(event) && blocked(receiver);
}

// ---- The window ----

TfrmCzekajObliczenia::TfrmCzekajObliczenia()
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , label_(new QLabel(this))
    , progress_(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmCzekajObliczenia"));
    setWindowTitle(QStringLiteral("Obliczenia..."));
    setCursor(Qt::WaitCursor);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setText(WaitMessageStack::defaultText());
    progress_->setTextVisible(false);
    progress_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_, 1);
    layout->addWidget(progress_);
    setFixedSize(360, 120);
}

TfrmCzekajObliczenia::~TfrmCzekajObliczenia() { blocker_.stop(); }

void TfrmCzekajObliczenia::closeEvent(QCloseEvent* event)
{
    // An operation still running may call hide later; its pop then finds an empty stack and just
    // hides the window again.
    stack_.reset();
    blocker_.stop();
    event->accept();
}

// Becomes null when the window is deleted, which is how the next show knows to create another.
static QPointer<TfrmCzekajObliczenia> waitWindow;

TfrmCzekajObliczenia* frmCzekajObliczenia() { return waitWindow.data(); }

void DestroyWaitWindow() { delete waitWindow.data(); }

static void centreOnScreen(QWidget* w)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
}

// Every routine reports failures only through its result.
template <class F>
static bool guarded(F f)
{
    try {
        return f();
    } catch (...) {
        return false;
    }
}

// The same for routines that need an existing window.
template <class F>
static bool onWindow(F f)
{
    return guarded([&] {
        TfrmCzekajObliczenia* w = waitWindow;
        if (!w) return false;
        f(w);
        return true;
    });
}

bool ShowWaitMessage(const QString& text, bool progressVisible)
{
    return guarded([&] {
        if (!waitWindow) waitWindow = new TfrmCzekajObliczenia;
        TfrmCzekajObliczenia* w = waitWindow;
        w->label()->setText(WaitMessageStack::labelFor(text));
        w->progressBar()->setVisible(progressVisible);
        // Must come before the events are processed below, or a click already queued could start
        // another command.
        w->blocker().start(w);
        if (!w->isVisible()) {
            centreOnScreen(w);
            w->show();
        }
        w->raise();
        // A long operation does not return to the event loop, so the window gets its chance to
        // paint here.
        QCoreApplication::processEvents();
        w->stack().push(text);
        return true;
    });
}

bool HideWaitMessage()
{
    return guarded([] {
        TfrmCzekajObliczenia* w = waitWindow;
        if (!w) return true;
        const std::optional<QString> top = w->stack().pop();
        if (top) {
            w->label()->setText(*top);
            w->raise();
        } else {
            w->hide();
        }
        // Input that came in during the operation is dropped here, not replayed afterwards.
        QCoreApplication::processEvents();
        // Stopping any earlier would let the queued input through. The pointer is tested again
        // because a handler run just above may have deleted the window.
        if (!top && waitWindow) w->blocker().stop();
        return true;
    });
}

bool ChangeWaitMessage(const QString& text)
{
    return onWindow([&](TfrmCzekajObliczenia* w) {
        w->label()->setText(WaitMessageStack::labelFor(text));
        w->label()->repaint();
    });
}

bool SetWaitProgressMax(int maximum)
{
    return onWindow([&](TfrmCzekajObliczenia* w) {
        // A maximum of 0 gives the range 0 to 0, which Qt draws as a busy indicator.
        w->progressBar()->setRange(0, maximum);
        w->progressBar()->setValue(0);
        w->progressBar()->show();
        w->repaint();
    });
}

bool StepWaitProgress()
{
    return onWindow([](TfrmCzekajObliczenia* w) {
        // Qt ignores a value beyond the range: with a maximum of 100, a 101st step leaves the bar
        // at 100.
        w->progressBar()->setValue(w->progressBar()->value() + 1);
        w->progressBar()->repaint();
    });
}

}  // namespace tarvo::ui
