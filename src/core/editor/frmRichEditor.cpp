#include "core/editor/frmRichEditor.h"

#include "platform/ui/Guarded.h"

#include "platform/text/Win1250.h"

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
    const bool writable = !rtfDBEdit->Tresc->isReadOnly();
    for (QPushButton* b : {btnParagraph, btnEuro}) b->setEnabled(writable);
    ui::GuardedDialog::showEvent(event);
}

void TfrmRichEditor::InsertCodePageChar(unsigned char code)
{
    if (rtfDBEdit->Tresc->isReadOnly()) return;
    const char c = static_cast<char>(code);
    rtfDBEdit->Tresc->textCursor().insertText(text::decodeWin1250(&c, 1));
    rtfDBEdit->Tresc->setFocus();
}

void CreateRichEditorForm()
{
    if (!frmRichEditor) frmRichEditor = new TfrmRichEditor;
}

int ShowRichEditorForm()
{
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

}  // namespace tarvo::core
