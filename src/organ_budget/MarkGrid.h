#pragma once
// The selection grids of the organ budget window: a grid of candidates whose rows the user marks
// by double click (marked rows in lime), a clear button, and the key of the row under the cursor;
// the marks themselves live in the window's TSelectionLists under the grid's kind. The "Wybór"
// page of the print parameters holds three of them, each governed by its radio.

#include "organ_budget/SelectionLists.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tarvo::data {
class DataSet;
}
namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::organ_budget {

class TdtmBudzetO;

class TMarkGrid : public QWidget {
    Q_OBJECT
public:
    // `marks` false: a grid without marks (the task kinds: always the row under the cursor).
    TMarkGrid(TSelectionLists& lists, int kind, data::DataSet& ds, const QString& keyField, const QStringList& fields,
              const QStringList& captions, bool marks = true, QWidget* parent = nullptr);

    int Kind() const { return kind_; }
    ui::DataGrid* Grid = nullptr;
    QPushButton* btnClear = nullptr;  // "Usuń zaznaczenie"
    QString CurrentKey() const;
    // Marks or unmarks the row under the cursor.
    void Toggle();
    void Clear();
    // The keys the grid's option restricts to (GetSelectionList of its kind).
    QStringList Selection() const { return lists_.GetSelectionList(kind_, CurrentKey()); }

private:
    TSelectionLists& lists_;
    int kind_;
    data::DataSet& ds_;
    QString key_;
};

// The page "Wybór": chapters (kind 12), parent tasks (kind 13) and task kinds (kind 14), each shown
// while its radio says "Wybrane".
class TWyborPage : public QWidget {
    Q_OBJECT
public:
    TWyborPage(TdtmBudzetO& dm, TSelectionLists& lists, data::DataSet& taskKinds, QWidget* parent = nullptr);

    // The report's flow letters (TfrmBudzetO.ReportFlows); unset: none.
    std::function<QString()> ReportFlows;

    QRadioButton *rbRozdzAll = nullptr, *rbRozdzSel = nullptr;
    QRadioButton *rbZadAll = nullptr, *rbZadSel = nullptr;
    QRadioButton *rbRodzAll = nullptr, *rbRodzSel = nullptr;
    QTabWidget* Pages = nullptr;
    TMarkGrid* gridRozdzSel = nullptr;
    TMarkGrid* gridZadNSel = nullptr;
    TMarkGrid* gridRodzZ = nullptr;
    QCheckBox* cbFiltruj = nullptr;  // "filtruj": the parent tasks of the report's flows only
    // The parent tasks narrowed (or not) to the report's flows again.
    void RefreshZadN();

private:
    void chosen(int kind, bool on);
    TdtmBudzetO& dm_;
    TSelectionLists& lists_;
};

}  // namespace tarvo::organ_budget
