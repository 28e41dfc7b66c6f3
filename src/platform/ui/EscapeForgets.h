#pragma once
// Escape in a window's field forgets what was typed there. While a row of the window's datasets is
// being edited or added, Escape (wherever the focus is in the window) cancels that edit: the fields
// show the row as stored again, a row being added goes, nothing is written, and the window stays
// open. With nothing in edit, Escape closes the window as it always does (its close path). An
// editor open in a grid's cell keeps its own Escape (it closes the cell editor), as does a list
// that is dropped down.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

namespace tarvo::data {
class DataSet;
}

namespace tarvo::ui {

class EscapeForgets : public QObject {
public:
    // `cancel`, when given, stands for the window's own way of ending an edit (a window whose
    // "Anuluj zmiany" ends an operation of its own): called on Escape, true when it forgot
    // something (the window then stays), false to let Escape close the window.
    EscapeForgets(QWidget* window, std::vector<data::DataSet*> rows, std::function<bool()> cancel = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool forget();

    QPointer<QWidget> window_;
    std::vector<data::DataSet*> rows_;
    std::function<bool()> cancel_;
};

// Installs the mechanism on `window` for the life of the window.
void ForgetTypedOnEscape(QWidget* window, std::vector<data::DataSet*> rows, std::function<bool()> cancel = {});

}  // namespace tarvo::ui
