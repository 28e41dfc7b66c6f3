#pragma once
// Every window of the program closes through one hook: Escape, the title bar's close, "Zamknij"
// and "Anuluj" (accept, reject, done, close) and the end of the program alike. The focused editor
// first writes what it holds; then the window's CanClose decides: its close check, its save on
// close, or a refusal with its message, after which the window stays open with everything kept.
// QDialog alone lets Escape (reject) past closeEvent; here both end in done().

#include <QDialog>

namespace tarvo::ui {

class GuardedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    void done(int result) final;
    // Shown, a window is at least as large as its contents ask (within the screen) and, opened
    // again in the same run, stands where it last closed.
    void setVisible(bool visible) override;

protected:
    // The window's close check and save on close; `result` is what the window would return
    // (QDialog::Accepted for "OK"/"Zapisz", Rejected for Escape, "Zamknij", "Anuluj" and the title
    // bar). False keeps the window open; the window has told the user why.
    virtual bool CanClose(int result);

    // Runs the close through done(); a window never overrides it.
    void closeEvent(QCloseEvent* event) final;
};

// Closes the open windows through their hooks, the top modal one first, as the end of the program
// does. False when one of them stayed open (or a window that is not ours is modal).
bool CloseOpenWindows();

}  // namespace tarvo::ui
