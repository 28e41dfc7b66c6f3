/*
 * Builds a small modal box with the program title, version and database labels, and an OK button.
 * The two label texts come from free functions that work without the box.
 */
#include "core/mainwindow/AboutBox.h"

#include "platform/ui/Guarded.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvo::core {

QStringList GetProgramVersion() { return {QStringLiteral("1.2.0"), QStringLiteral("25.01.2011")}; }

QString VersionLabelText()
{
    const QStringList v = GetProgramVersion();
    // Reads entry 0 as the version and entry 1 as the date, so GetProgramVersion must keep both,
    // in that order.
    return QStringLiteral("wersja: %1 (%2)").arg(v.at(0), v.at(1));
}

QString DatabaseLabelText(const QString& verDb) { return QStringLiteral("baza: ") + verDb; }

TAboutBox::TAboutBox(const QString& verDb, QWidget* parent) : ui::GuardedDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("O programie ..."));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(kProgramTitle, this);
    // The labels are not kept in members; their object names are the way to find them from
    // outside.
    title->setObjectName(QStringLiteral("ProductName"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    auto* version = new QLabel(VersionLabelText(), this);
    version->setObjectName(QStringLiteral("Version"));
    auto* base = new QLabel(DatabaseLabelText(verDb), this);
    base->setObjectName(QStringLiteral("Baza"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ui::connectGuarded(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(base);
    layout->addWidget(buttons);
}

void ShowAbout(const QString& verDb, QWidget* parent)
{
    // The wait cursor covers only construction. Override cursors stack, so this one is removed
    // before exec, or it would stay over the open box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TAboutBox box(verDb, parent);
    QApplication::restoreOverrideCursor();
    box.exec();
}

}  // namespace tarvo::core
