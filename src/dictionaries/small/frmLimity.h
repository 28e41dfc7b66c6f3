#pragma once
// The limits window ("Limity w planie budżetu"): the layout of a future editor of spending limits
// in the budget plan. Only its opening and the year it shows work; its buttons do nothing and
// its grids and edits show no data. No command opens it: the main window's "Limity" opens the
// multi-year limits.

#include "platform/ui/GuardedDialog.h"
#include <functional>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::dictionaries {

class TfrmLimity : public ui::GuardedDialog {
    Q_OBJECT
public:
    // `year`: the text of the main window's year selector.
    explicit TfrmLimity(const QString& year, QWidget* parent = nullptr);

    QLineEdit* edRok = nullptr;
    QTabWidget* PageControl = nullptr;
    QPushButton* btnRaport = nullptr;
    QPushButton* btnZamknij = nullptr;
};

void ShowLimity(const QString& year, QWidget* parent = nullptr);

// Registers the opener "ShowLimity"; the year is read from `yearShown` each time it opens.
void RegisterLimity(core::TCommandRegistry& registry, std::function<QString()> yearShown, QWidget* parent = nullptr);
// The same with the main window's year selector.
void RegisterLimity(core::TCommandRegistry& registry, core::TMainForm& form);

}  // namespace tarvo::dictionaries
