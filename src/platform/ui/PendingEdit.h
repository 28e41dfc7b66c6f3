#pragma once
// Typed text reaches its field before anything acts on it. An editor that holds what is typed
// until it is left (the number edit) is a PendingEditor. Its text is written before a post (the
// dataset asks its links), before a navigator button or a window's close runs, and before a click
// elsewhere in the program (a command button, a page tab, a radio) or a shortcut is delivered: the
// application-wide filter installed by the first such editor (or window shown) commits the focused
// one first and swallows the click when the field refused the text (its message shown).
// A click, a key or a shortcut that starts a print or an export (IsOutputCommand) goes further:
// the rows still in edit are posted first (PostPendingBeforeOutput), and a refusal swallows it.
// A command (a button clicked, a shortcut, a menu entry) confirms every editor of its window that
// holds what it has not taken yet, not only the focused one: the value a command reads from an
// editor is always one the editor took.
//
// A refusal goes one way for every editor (a field's, a date's, a grid cell's): the message says
// why, naming the field; the editor keeps the focus and shows the text refused, whole and
// selected; a click into it leaves it selected, and the first key typed replaces it
// (SelectRefused). A value that is never taken is never used: the command that met the refusal
// does not run.

#include <QString>

class QObject;
class QWidget;

namespace tarvo::data {
class Field;
}

namespace tarvo::ui {

class PendingEditor {
public:
    virtual ~PendingEditor() = default;
    // Writes what the editor holds and has not written yet; false when the field refused it (the
    // message has been shown and the editor shows the text refused, selected, with the focus).
    virtual bool commitPending() = 0;
    // Whether the editor holds what it has not taken yet (typed and not confirmed, or refused).
    virtual bool holdsPending() const = 0;
    // Forgets what it holds and has not taken: it shows the field's value (the value it took) again.
    virtual void forgetPending() = 0;
};

// Commits the focused editor when it is a PendingEditor in `window` (any window when null).
// True when nothing was pending or the field took the text.
bool CommitPendingEdit(QWidget* window = nullptr);

// Before a command of `window`: the focused editor first, then every other editor of the window
// that holds what it has not taken. False at the first refusal (that editor then has the focus).
bool CommitPendingEdits(QWidget* window);

// Before a command that gives up what is typed (a button whose property "tarvoForgets" is set, as
// the navigators' "Anuluj zmiany"): every editor of `window` forgets what it has not taken, so that
// a refused text never stands in the way of giving it up.
void ForgetPendingEdits(QWidget* window);

// After a refusal: `editor` (a line edit, a date editor, a grid cell's editor) shows its text whole
// and selected and keeps it so under clicks into it until a key is pressed in it, which then
// replaces the text. The focus stays in it.
void SelectRefused(QWidget* editor);

// Whether `editor` shows a refused text that nothing has been typed over yet.
bool ShowsRefused(const QWidget* editor);

// Amounts are typed to the grosz: a number typed into a field of amounts (a floating or decimal
// field shown with at most two decimals, the money format) with more than two decimals (trailing
// zeros aside) is refused naming the field `name`, before the field sees the text; a field shown
// with more decimals takes as many as it shows. Other texts are left to the field. Throws
// data::Refusal.
void CheckTypedDecimals(const data::Field& field, const QString& text, const QString& name);
// The same for an amount typed into a window's own editor: at most `decimals` decimals.
void CheckTypedDecimals(const QString& text, int decimals, const QString& name);
// The message of that refusal.
QString TooManyDecimalsText(const QString& name, const QString& typed, int decimals);

// The name under which a refusal names an editor's field: the caption of the label whose buddy the
// editor is, else its accessible name, else `fallback`.
QString EditorCaption(const QWidget* editor, const QString& fallback = {});

// Installs, once per application object, the filter that commits before a click elsewhere or a
// shortcut.
void InstallCommitBeforeAction();

// Before a print or an export: what the focused editor holds reaches its field (a PendingEditor's
// text, a grid cell's editor), then every row still in edit or insert is posted
// (data::PostPendingRows), so that what is printed or written out is what the windows show. A
// refusal is said through the dialog service and its row stays as typed; false then, and the
// print or export does not start.
bool PostPendingBeforeOutput();

// Whether a click on `target` (a button, a menu entry, an action) starts a print or an export:
// the property "tarvoOutput" where it is set, else its caption ("Drukuj...", "Wydruk...",
// "Eksport..."). Check boxes and radio buttons only choose options and are none.
bool IsOutputCommand(const QObject* target);

// Told by an editor whose text its field refused. A click that moves the focus out of the editor
// commits it before the filter sees the click; the click is then swallowed all the same.
void NoteRefusedCommit();

}  // namespace tarvo::ui
