#pragma once
// The modal window "Edycja tekstu" that hosts one rich-text editor for any caller: the caller
// binds the editor to its own memo field, shows the window and posts its record afterwards.

#include "core/editor/RichEdytor.h"

#include "platform/ui/GuardedDialog.h"
#include <QPushButton>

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

protected:
    // The character buttons are offered only where the text takes typing.
    void showEvent(QShowEvent* event) override;
};

// The shared window; exists between CreateRichEditorForm and the end of ShowRichEditorForm.
extern TfrmRichEditor* frmRichEditor;

// Creates the window when it does not exist.
void CreateRichEditorForm();
// Shows the window modally, then frees it (also when an exception passes); returns 0.
int ShowRichEditorForm();

}  // namespace tarvo::core
