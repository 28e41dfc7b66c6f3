/*
 * Shows one modal rich-text window and runs a save-or-stay loop around it. EditMemoText puts the
 * caller's text into a one-row in-memory table, binds the editor to it and installs an OnClose
 * callback that hands the edited text to the caller's save. The dialog's result code is dropped,
 * so success comes back through a local that the callback sets. The window sits in a global
 * pointer: it has to be created before it is shown, and showing it ends with its deletion.
 */
#include "core/editor/frmRichEditor.h"

#include "platform/ui/Guarded.h"

#include "platform/data/LoadedRows.h"
#include "platform/data/MemTable.h"
#include "platform/text/Win1250.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvo::core {

TfrmRichEditor* frmRichEditor = nullptr;

TfrmRichEditor::TfrmRichEditor(QWidget* parent) : ui::GuardedDialog(parent)
{
    setWindowTitle(QStringLiteral("Edycja tekstu"));
    resize(600, 400);
    auto* layout = new QVBoxLayout(this);
    rtfDBEdit = new TRichEdytor(this);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(16);
    rtfDBEdit->SetEditorFont(font);
    layout->addWidget(rtfDBEdit, 1);

    auto* buttons = new QHBoxLayout;
    btnParagraph = new QPushButton(QStringLiteral("§"), this);
    btnEuro = new QPushButton(QStringLiteral("€"), this);
    for (QPushButton* b : {btnParagraph, btnEuro}) {
        b->setFixedWidth(28);
        // Without focus on click, the caret stays in the text where the character is to go; with
        // auto-default off, Enter does not press the button.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    btnSaveChanges = new QPushButton(QStringLiteral("Zapisz zmiany"), this);
    btnClose = new QPushButton(QStringLiteral("Zamknij"), this);
    btnSaveChanges->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnSaveChanges);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    ui::connectGuarded(btnParagraph, &QPushButton::clicked, this, [this] { InsertCodePageChar(167); });
    ui::connectGuarded(btnEuro, &QPushButton::clicked, this, [this] { InsertCodePageChar(128); });
    ui::connectGuarded(btnSaveChanges, &QPushButton::clicked, this, &QDialog::accept);
    ui::connectGuarded(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmRichEditor::showEvent(QShowEvent* event)
{
    // Checked at show time because the read-only state is set after construction, once the text is
    // bound.
    const bool writable = !rtfDBEdit->Tresc->isReadOnly();
    for (QPushButton* b : {btnParagraph, btnEuro}) b->setEnabled(writable);
    ui::GuardedDialog::showEvent(event);
}

bool TfrmRichEditor::CanClose(int result)
{
    return !OnClose || OnClose(result);
}

void TfrmRichEditor::InsertCodePageChar(unsigned char code)
{
    if (rtfDBEdit->Tresc->isReadOnly()) return;
    const char c = static_cast<char>(code);
    // Decoding goes through Windows-1250 because the codes are not Unicode: byte 128 becomes
    // U+20AC, while 167 stays U+00A7. A selection is replaced by the character.
    rtfDBEdit->Tresc->textCursor().insertText(text::decodeWin1250(&c, 1));
    rtfDBEdit->Tresc->setFocus();
}

void CreateRichEditorForm()
{
    if (!frmRichEditor) frmRichEditor = new TfrmRichEditor;
}

int ShowRichEditorForm()
{
    // Resetting the pointer lets the next CreateRichEditorForm build a fresh window; references to
    // the old one are dead from here on.
    struct Release {
        ~Release()
        {
            delete frmRichEditor;
            frmRichEditor = nullptr;
        }
    } release;
    if (frmRichEditor) frmRichEditor->exec();
    return 0;
}

bool PostMemoField(data::DataSet& row, const QString& field, const QString& text)
{
    return ui::runDataAction([&] {
        if (!row.IsEditing()) row.Edit();
        // Empty text is stored as null, so a cleared memo and one never filled look the same.
        row.FieldByName(field).SetValue(text.isEmpty() ? QVariant() : QVariant(text));
        row.Post();
    });
}

QVariant RereadMemoField(data::DataSet& row, const QString& field)
{
    // Cancelling first drops the text a refused post left in the row; otherwise it would be read
    // back as the stored one.
    if (row.IsEditing()) row.Cancel();
    ui::runDataAction([&] { row.Edit(); });
    return row.FieldByName(field).Value();
}

bool EditMemoText(const TMemoText& memo)
{
    // The editor works on a copy: the caller's row is written by its save alone.
    data::MemTable copy;
    const QString field = QStringLiteral("TEKST");
    copy.AddField(data::FieldDef::data(field, data::FieldType::Memo));
    copy.Open();
    copy.Append();
    copy.FieldByName(field).SetValue(memo.shown);
    copy.Post();
    copy.Edit();
    // Comes last, since the steps above have to write to the copy. The row is left in edit so that
    // typing reaches the field.
    copy.SetReadOnly(!memo.writable);
    CreateRichEditorForm();
    TfrmRichEditor& w = *frmRichEditor;
    w.setWindowTitle(memo.caption);
    if (memo.size.isValid()) w.resize(memo.size);
    w.rtfDBEdit->Tresc->bind(&copy, field);
    w.rtfDBEdit->Tresc->setUserReadOnly(!memo.writable);
    w.btnSaveChanges->setVisible(memo.writable);

    QVariant base = memo.shown;
    bool stored = false;
    bool otherDesksText = false;  // a refused save found another desk's text stored
    // Runs on each attempt to close. Example: shown "A", typed "C", another desk stored "B".
    // save("A", "C") fails, the re-read gives "B", and the next attempt calls save("B", "C").
    w.OnClose = [&](int result) {
        if (!memo.writable || !memo.save) return true;
        const QString text = copy.FieldByName(field).AsString();
        if (otherDesksText && result != QDialog::Accepted) {
            switch (ui::dialogs().ask(ui::DialogKind::Confirmation, kMemoOverOtherDeskQuestion,
                                      {ui::Button::Yes, ui::Button::No, ui::Button::Cancel}, ui::Button::Cancel)) {
            case ui::Button::Yes: break;
            case ui::Button::No: return true;
            default: return false;
            }
        }
        if (memo.save(base, text)) {
            stored = true;
            return true;
        }
        if (memo.reread) {
            const QVariant now = memo.reread();
            // Once set, the flag stays set, even if a later re-read equals the new base. A refusal
            // that left the stored text unchanged, such as a lock, does not set it, so closing
            // then retries without the question.
            otherDesksText = otherDesksText || !data::SameStoredValue(now, base);
            base = now;
        }
        // The text typed stays in front of the user, who may save it again.
        w.rtfDBEdit->Tresc->setFocus();
        return false;
    };
    ShowRichEditorForm();
    return stored;
}

}  // namespace tarvo::core
