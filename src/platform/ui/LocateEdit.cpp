/*
 * Moves the bound dataset's current row on each edit by the user, through the same locate call
 * that code can make directly.
 */
#include "platform/ui/LocateEdit.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

namespace tarvo::ui {

LocateEdit::LocateEdit(QWidget* parent) : QLineEdit(parent)
{
    connectGuarded(this, &QLineEdit::textEdited, this, [this](const QString& text) { locate(text); });
}

void LocateEdit::bind(data::DataSet* dataSet, const QString& fieldName)
{
    ds_ = dataSet;
    field_ = fieldName;
}

bool LocateEdit::locate(const QString& text)
{
    if (!ds_ || !ds_->Active()) return false;
    try {
        // Posting comes before any move, so a post that throws ends the search before it starts.
        if (ds_->IsEditing()) ds_->Post();
        if (text.isEmpty()) {
            ds_->First();
            return true;
        }
        return ds_->Locate(field_, text, data::LocateCaseInsensitive | data::LocatePartialKey);
    } catch (const data::Abort&) {
        return false;
    } catch (const std::exception&) {
        dialogs().error(failure_.isEmpty() ? QStringLiteral("Błąd wyszukiwania.") : failure_);
        return false;
    }
}

void LocateEdit::focusOutEvent(QFocusEvent* event)
{
    RunGuarded(this, [&] {
        QLineEdit::focusOutEvent(event);
        // clear() does not emit textEdited, so emptying the edit starts no search.
        clear();
    });
}

}  // namespace tarvo::ui
