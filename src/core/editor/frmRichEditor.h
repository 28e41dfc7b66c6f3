#pragma once
// The modal window "Edycja tekstu" that hosts one rich-text editor for any caller, and the one way
// every window edits a memo text in it (EditMemoText): the editor works on a copy of the text, and
// the window closes through the caller's save. A save another desk's change (or lock) refuses keeps
// the window open with the text typed in it, while the caller shows the stored text behind it and
// takes it as what the next save writes over; so a retry can succeed, and nothing typed is lost.

#include "core/editor/RichEdytor.h"

#include "platform/ui/GuardedDialog.h"
#include <QPushButton>
#include <QSize>
#include <QVariant>
#include <functional>

namespace tarvo::core {

class TfrmRichEditor : public ui::GuardedDialog {
public:
    explicit TfrmRichEditor(QWidget* parent = nullptr);

    TRichEdytor* rtfDBEdit = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSaveChanges = nullptr;  // "Zapisz zmiany": closes; the caller posts
    QPushButton* btnParagraph = nullptr;    // "§"
    QPushButton* btnEuro = nullptr;         // "€"

    // Types the character of a Central European code (167 "§", 128 "€") at the cursor; nothing
    // when the text is only read.
    void InsertCodePageChar(unsigned char code);

    // Asked whenever the window is to close ("Zapisz zmiany", "Zamknij", Escape, the title bar);
    // false keeps it open. Unset: it closes.
    std::function<bool(int result)> OnClose;

protected:
    // The character buttons are offered only where the text takes typing.
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;
};

// The shared window; exists between CreateRichEditorForm and the end of ShowRichEditorForm.
extern TfrmRichEditor* frmRichEditor;

// Creates the window when it does not exist.
void CreateRichEditorForm();
// Shows the window modally, then frees it (also when an exception passes); returns 0.
int ShowRichEditorForm();

// A memo text (rich text or plain) of a caller's row, edited in the window.
struct TMemoText {
    QString caption;
    QVariant shown;        // the text as the caller read it (null: none)
    bool writable = true;  // false: shown only, nothing saved
    QSize size;            // the window's size; its own when empty
    // Stores `text` (RTF; empty: none) over `base`, the text as last read. False once the save has
    // said why it did not store (another desk changed the text, holds the row, a state changed).
    std::function<bool(const QVariant& base, const QString& text)> save;
    // After a refused save: reads the stored text again, shows it in the caller's own window and
    // gives it back; the next save writes over it.
    std::function<QVariant()> reread;
};

// The question when the window is closed without "Zapisz zmiany" after another desk's text was
// found stored: Tak stores the text of the editor over it, Nie leaves the stored text, Anuluj stays.
inline const QString kMemoOverOtherDeskQuestion = QStringLiteral(
    "Inny użytkownik zmienił ten tekst, odkąd został wyświetlony; tekstu z edytora nie zapisano.\n"
    "Czy zapisać tekst z edytora w miejsce tekstu zapisanego przez innego użytkownika?");

// The save and re-read of a memo field of a row the caller has put into edit (locked and read again
// by the data set's edit protocol): the field set and the row posted, the refusal said; after a
// refusal the edit is started again, which reads the row as stored.
bool PostMemoField(data::DataSet& row, const QString& field, const QString& text);
QVariant RereadMemoField(data::DataSet& row, const QString& field);

// Edits the text in the window. Closing it saves, as "Zapisz zmiany" does; a refused save keeps the
// window open with everything typed, the stored text read again (the question above before a close
// without "Zapisz zmiany" then). True when the text was stored.
bool EditMemoText(const TMemoText& memo);

}  // namespace tarvo::core
