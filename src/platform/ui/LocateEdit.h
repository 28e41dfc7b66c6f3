#pragma once
// A search edit over one field of a dataset: as the user types, the first row whose value
// begins with the text (case ignored) becomes current; an empty text goes to the first row.
// Leaving the edit clears it.

#include "platform/data/DataSet.h"

#include <QLineEdit>
#include <QPointer>

namespace tarvo::ui {

class LocateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LocateEdit(QWidget* parent = nullptr);

    void bind(data::DataSet* dataSet, const QString& fieldName);
    // Shown (as an error) when the search itself fails.
    void setFailureMessage(const QString& text) { failure_ = text; }

    // Locates for a text as typing it does; false when no row matched or the search failed.
    bool locate(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    data::DataSet* ds_ = nullptr;
    QString field_;
    QString failure_;
};

}  // namespace tarvo::ui
