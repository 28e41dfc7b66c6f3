#pragma once
// Typed text reaches its field before anything acts on it. An editor that holds what is typed
// until it is left (the number edit) is a PendingEditor. Its text is written before a post (the
// dataset asks its links), before a navigator button or a window's close runs, and before a click
// elsewhere in the program (a command button, a page tab, a radio) or a shortcut is delivered: the
// application-wide filter installed by the first such editor (or window shown) commits the focused
// one first and swallows the click when the field refused the text (its message shown).
// A click, a key or a shortcut that starts a print or an export (IsOutputCommand) goes further:
// the rows still in edit are posted first (PostPendingBeforeOutput), and a refusal swallows it.

class QObject;
class QWidget;

namespace tarvo::ui {

class PendingEditor {
public:
    virtual ~PendingEditor() = default;
    // Writes what the editor holds and has not written yet; false when the field refused it (the
    // message has been shown and the editor shows the field's value again).
    virtual bool commitPending() = 0;
};

// Commits the focused editor when it is a PendingEditor in `window` (any window when null).
// True when nothing was pending or the field took the text.
bool CommitPendingEdit(QWidget* window = nullptr);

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
