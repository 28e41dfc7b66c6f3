#pragma once
// Every message to the user goes through one dialog service: Polish captions and buttons on
// screen, a scripted fake in tests. The program installs the widget implementation at start.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tarvo::ui {

enum class DialogKind { Warning, Error, Information, Confirmation, Plain };

enum class Button { None, Ok, Cancel, Yes, No, Ignore, Abort, Retry };

struct DialogRequest {
    DialogKind kind = DialogKind::Information;
    QString caption;                 // empty: the kind's caption ("Uwaga", "Błąd", "Informacja", "Potwierdź")
    QString text;
    std::vector<Button> buttons;     // empty: OK alone
    Button defaultButton = Button::None;
};

// Polish caption of a kind and text of a button ("&Tak", "&Nie", "Anuluj", "OK", "&Ignoruj"...).
QString captionFor(DialogKind kind);
QString buttonText(Button b);
// The button that Enter presses: the request's default, else the first "Tak" or "OK" (as the
// message box chooses), else the first button.
Button enterButton(const DialogRequest& request);
// The lines a message shows: a line feed and a carriage return side by side, in either order, make
// one line break, as does either alone (the messages are written with "\r\n", "\n\r" and "\r").
QString shownLines(const QString& text);
// The text a message box lays out: its lines (shownLines), and each word that holds a slash or a
// hyphen between its characters (a resolution's number "XXVIII/190/2026", a date, a code) kept
// whole on its line: the box breaks lines only between words.
QString shownText(const QString& text);

class DialogService {
public:
    virtual ~DialogService() = default;
    // Shows the dialog modally and returns the button pressed (Cancel when closed otherwise).
    virtual Button show(const DialogRequest& request) = 0;

    // Shorthands.
    void warning(const QString& text);        // "Uwaga", OK
    void error(const QString& text);          // "Błąd", OK
    void information(const QString& text);    // "Informacja", OK
    bool confirm(const QString& text, Button defaultButton = Button::Yes);  // "Potwierdź", Yes/No; true for Yes
    // A question before a step that cannot be undone (an adoption, an approval, "Ta operacja jest
    // nieodwracalna"): "Nie" is the default button, so that a stray Enter does nothing.
    bool confirmIrreversible(const QString& text) { return confirm(text, Button::No); }
    Button ask(DialogKind kind, const QString& text, std::vector<Button> buttons,
               Button defaultButton = Button::None);
};

// The process-wide service. Until one is installed a silent service answers the first button.
DialogService& dialogs();
// Installs a service (not owned); returns the previous one. Pass nullptr to restore the silent one.
DialogService* setDialogService(DialogService* service);

// The on-screen service (QMessageBox with Polish texts). A box takes no keys for a short pause
// after it shows: keys typed ahead, meant for the editor the user was typing into (a space, Enter),
// never answer a message the user has not seen; they are dropped. The mouse answers at once.
std::unique_ptr<DialogService> makeWidgetDialogService();
// The pause (by default 600 ms); returns the previous one. Tests set it.
int setTypeAheadPause(int milliseconds);

// A scripted service for tests: records every request and answers from a queue
// (the first button of the request when the queue is empty).
class ScriptedDialogService : public DialogService {
public:
    Button show(const DialogRequest& request) override;
    void answer(Button b) { answers_.push_back(b); }
    // The next dialog is answered with Enter: its default button (enterButton).
    void pressEnter() { answers_.push_back(Button::None); }
    const std::vector<DialogRequest>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); answers_.clear(); }
    // Called while a dialog "shows", e.g. to check what the program does behind a modal box.
    std::function<void(const DialogRequest&)> onShow;

private:
    std::vector<DialogRequest> shown_;
    std::vector<Button> answers_;  // None: Enter
};

// Installs a service for the life of a scope (tests).
class ScopedDialogService {
public:
    explicit ScopedDialogService(DialogService* s) : previous_(setDialogService(s)) {}
    ~ScopedDialogService() { setDialogService(previous_); }
    ScopedDialogService(const ScopedDialogService&) = delete;
    ScopedDialogService& operator=(const ScopedDialogService&) = delete;

private:
    DialogService* previous_;
};

}  // namespace tarvo::ui
