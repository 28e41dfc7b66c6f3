/*
 * Edits the text of a report's template through the report itself: the editor starts from the
 * report's current text, and both saving and previewing first pass through apply(), which has the
 * report parse what was typed. Text that does not parse is therefore neither written to disk nor
 * previewed. The report is shared with the caller, so text taken in by a save or preview stays in
 * it after the dialog closes.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/ui/Guarded.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DialogService.h"
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tarvo::report {

// The report is held by reference and must outlive the dialog.
ReportDesigner::ReportDesigner(Report& report, QWidget* parent) : ui::GuardedDialog(parent), report_(report)
{
    const QString name = report_.FileName().isEmpty() ? QStringLiteral("(nowy)") : QFileInfo(report_.FileName()).fileName();
    setWindowTitle(QStringLiteral("Projektant wydruku - %1").arg(name));
    setModal(true);
    resize(1000, 800);
    editor_ = new QPlainTextEdit(this);
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setPlainText(report_.TemplateText());
    status_ = new QLabel(this);
    auto* reloadBtn = new QPushButton(QStringLiteral("Wczytaj ponownie"), this);
    auto* saveBtn = new QPushButton(QStringLiteral("Zapisz"), this);
    auto* previewBtn = new QPushButton(QStringLiteral("Podgląd"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("Zamknij"), this);
    // Decided once, here: a template loaded from text alone has no file to write to.
    saveBtn->setEnabled(!report_.FileName().isEmpty());
    auto* bar = new QHBoxLayout;
    bar->addWidget(reloadBtn);
    bar->addWidget(saveBtn);
    bar->addWidget(previewBtn);
    bar->addStretch();
    bar->addWidget(closeBtn);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(editor_, 1);
    lay->addWidget(status_);
    ui::connectGuarded(reloadBtn, &QPushButton::clicked, this, [this] { reload(); });
    ui::connectGuarded(saveBtn, &QPushButton::clicked, this, [this] { save(); });
    ui::connectGuarded(previewBtn, &QPushButton::clicked, this, [this] { preview(); });
    ui::connectGuarded(closeBtn, &QPushButton::clicked, this, &QDialog::accept);
}

bool ReportDesigner::reload()
{
    // Copied because FileName() returns a reference into the report, and loading a missing file
    // clears the report while the message below still needs the name.
    const QString path = report_.FileName();
    try {
        if (path.isEmpty() || !report_.LoadFromFile(path)) {
            ui::dialogs().warning(QStringLiteral("Brak pliku szablonu \"%1\".").arg(QFileInfo(path).fileName()));
            return false;
        }
    } catch (const ReportError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
    // Reached only after a successful load, so a failed one keeps the typed text; a successful one
    // replaces unsaved edits.
    editor_->setPlainText(report_.TemplateText());
    status_->setText(QStringLiteral("Wczytano %1").arg(QFileInfo(path).fileName()));
    return true;
}

bool ReportDesigner::apply()
{
    const QString path = report_.FileName();
    const QFileInfo fi(path);
    try {
        // The file's folder goes along so that images named in the template are looked up there.
        report_.LoadFromText(editor_->toPlainText(), path.isEmpty() ? QStringLiteral("(nowy)") : fi.fileName(),
                             path.isEmpty() ? QString() : fi.absolutePath());
    } catch (const ReportError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
    return true;
}

bool ReportDesigner::save()
{
    const QString path = report_.FileName();
    // Parsing comes before the file is opened, so a malformed template cannot replace a working
    // one.
    if (path.isEmpty() || !apply()) return false;
    QSaveFile f(path);
    // QSaveFile replaces the target only in commit(); if a step fails, the old file remains,
    // though the report already holds the new text.
    if (!f.open(QIODevice::WriteOnly) || f.write(editor_->toPlainText().toUtf8()) < 0 || !f.commit()) {
        ui::dialogs().error(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(QFileInfo(path).fileName()));
        return false;
    }
    status_->setText(QStringLiteral("Zapisano %1").arg(QFileInfo(path).fileName()));
    return true;
}

bool ReportDesigner::preview()
{
    if (!apply()) return false;
    // Also false when the text parses but the report cannot be prepared.
    return report_.ShowReport(this);
}

}  // namespace tarvo::report
