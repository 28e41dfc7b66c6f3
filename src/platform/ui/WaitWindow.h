#pragma once
// The wait window of long operations. Operations nest, so the window keeps a stack of messages:
// each show pushes, each hide pops and brings back the previous text, and the window hides when
// the stack is empty. While it shows, the windows that were open when it appeared get no user
// input, so no click or key starts another command inside the running operation; windows opened
// by the operation itself (questions, errors) stay usable.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;

namespace tarvo::ui {

// The message stack alone; the window shows what it says.
class WaitMessageStack {
public:
    static QString defaultText();                // "Proszę czekać na zakończenie obliczeń."
    static QString labelFor(const QString& text); // the text, or the default text when empty

    // Pushes the text exactly as passed (an empty text included).
    void push(const QString& text);
    // Pops one entry; the new top entry exactly as stored, or nothing when the stack is empty.
    // A pop of an empty stack leaves it empty.
    std::optional<QString> pop();
    void reset() { entries_.clear(); }
    int count() const { return int(entries_.size()); }
    const QStringList& entries() const { return entries_; }

private:
    QStringList entries_;
};

// Swallows user input aimed at the windows that were visible when it started.
class BusyInputBlocker : public QObject {
public:
    void start(const QWidget* except);
    void stop();
    bool active() const { return active_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool blocked(QObject* receiver) const;
    QList<QPointer<QWidget>> frozen_;
    bool active_ = false;
};

class TfrmCzekajObliczenia : public QWidget {
    Q_OBJECT
public:
    TfrmCzekajObliczenia();
    ~TfrmCzekajObliczenia() override;

    QLabel* label() const { return label_; }
    QProgressBar* progressBar() const { return progress_; }
    WaitMessageStack& stack() { return stack_; }
    BusyInputBlocker& blocker() { return blocker_; }

protected:
    // Closing through the frame forgets every message.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* label_;
    QProgressBar* progress_;
    WaitMessageStack stack_;
    BusyInputBlocker blocker_;
};

// The window once created by the first show, else nullptr.
TfrmCzekajObliczenia* frmCzekajObliczenia();
// Frees the window (program end, tests); the next show creates a new one with an empty stack.
void DestroyWaitWindow();

// Each returns false when something failed (and for the last three when the window does not exist).
bool ShowWaitMessage(const QString& text, bool progressVisible = false);
bool HideWaitMessage();
bool ChangeWaitMessage(const QString& text);
bool SetWaitProgressMax(int maximum);
bool StepWaitProgress();

}  // namespace tarvo::ui
