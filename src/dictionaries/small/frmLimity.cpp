/*
 * Builds the budget limits dialog and registers the command that opens it. The constructor lays
 * out a read-only year, the choice between income and expenditure, and two tabs that limitsPage
 * makes from one layout with different captions. The year travels as text: the registered command
 * asks a callback for it each time it runs and passes it through ShowLimity to the window. One
 * RegisterLimity overload takes any such callback, and the other supplies one that reads the main
 * form's year list.
 */
#include "dictionaries/small/frmLimity.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "dictionaries/WindowSupport.h"
#include "platform/ui/Guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

// One page: the limit's fields, the grid of limits, the grid of what makes up a limit and the
// page's buttons.
QWidget* limitsPage(const QString& partsCaption, const QString& newPart, const QString& deletePart, QWidget* parent)
{
    // The widgets made below are children of the page, so they are destroyed with it.
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Limit:"), new QLineEdit(page));
    form->addRow(QStringLiteral("Opis limitu:"), new QLineEdit(page));
    form->addRow(QStringLiteral("Wartość:"), new QLineEdit(page));
    form->addRow(QStringLiteral("Jednostka:"), new QComboBox(page));
    form->addRow(QString(), new QCheckBox(QStringLiteral("Limit dla jednostki"), page));
    layout->addLayout(form);
    // Both tables start with three columns and no rows. The equal stretch factor, here and on the
    // lower table, makes them share the spare height evenly.
    layout->addWidget(new QTableWidget(0, 3, page), 1);
    auto* limitButtons = new QHBoxLayout;
    limitButtons->addWidget(new QPushButton(QStringLiteral("Dodaj nowy limit"), page));
    limitButtons->addWidget(new QPushButton(QStringLiteral("Usuń limit"), page));
    limitButtons->addStretch();
    layout->addLayout(limitButtons);
    layout->addWidget(new QLabel(partsCaption, page));
    layout->addWidget(new QTableWidget(0, 3, page), 1);
    auto* partButtons = new QHBoxLayout;
    partButtons->addWidget(new QPushButton(newPart, page));
    partButtons->addWidget(new QPushButton(deletePart, page));
    partButtons->addStretch();
    layout->addLayout(partButtons);
    return page;
}

}  // namespace

TfrmLimity::TfrmLimity(const QString& year, QWidget* parent) : ui::GuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmLimity"));
    setWindowTitle(QStringLiteral("Limity w planie budżetu"));
    resize(760, 640);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Limity na rok:"), this));
    // The year is fixed for the life of the window; another year needs a new window.
    edRok = new QLineEdit(year, this);
    edRok->setObjectName(QStringLiteral("edRok"));
    edRok->setReadOnly(true);
    edRok->setMaximumWidth(80);
    top->addWidget(edRok);
    auto* dochody = new QRadioButton(QStringLiteral("Dochody"), this);
    auto* wydatki = new QRadioButton(QStringLiteral("Wydatki"), this);
    // Radio buttons with the same parent exclude each other, so choosing "Dochody" clears this
    // one.
    wydatki->setChecked(true);
    top->addSpacing(20);
    top->addWidget(dochody);
    top->addWidget(wydatki);
    top->addStretch();
    root->addLayout(top);
    PageControl = new QTabWidget(this);
    PageControl->addTab(limitsPage(QStringLiteral("Podziałki wchodzące w sład limitu"), QStringLiteral("Nowa podziałka"),
                                   QStringLiteral("Usuń podziałkę"), this),
                        QStringLiteral("Klasyfikacja budżetowa"));
    PageControl->addTab(limitsPage(QStringLiteral("Zadania wchodzące w sład limitu"), QStringLiteral("Nowe zadanie"),
                                   QStringLiteral("Usuń zadanie"), this),
                        QStringLiteral("Limity na zadania"));
    root->addWidget(PageControl, 1);
    auto* bottom = new QHBoxLayout;
    btnRaport = new QPushButton(QStringLiteral("Raport limitów"), this);
    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    bottom->addWidget(btnRaport);
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
}

void ShowLimity(const QString& year, QWidget* parent)
{
    // The wait cursor covers only the building of the window. It is restored before exec, which
    // returns only when the window closes, or the user would work under an hourglass.
    THourglass wait;
    TfrmLimity form(year, parent);
    wait.restore();
    form.exec();
}

// The callback is kept in the registered command and called on each run, so the window gets the
// year chosen at that moment, not the one at registration. An empty callback gives an empty year.
// The parent is kept as a plain pointer and must still exist whenever the command runs.
void RegisterLimity(core::TCommandRegistry& registry, std::function<QString()> yearShown, QWidget* parent)
{
    registry.Register(QStringLiteral("ShowLimity"),
                      [yearShown = std::move(yearShown), parent](const QVariantList&) { ShowLimity(yearShown ? yearShown() : QString(), parent); });
}

void RegisterLimity(core::TCommandRegistry& registry, core::TMainForm& form)
{
    // The form is captured by reference and must outlive the registered command. The year list is
    // checked on each call, so a form without one yields an empty text; with 2025 selected the
    // window shows 2025.
    RegisterLimity(registry, [&form] { return form.rlcRok ? form.rlcRok->currentText() : QString(); }, &form);
}

}  // namespace tarvo::dictionaries
