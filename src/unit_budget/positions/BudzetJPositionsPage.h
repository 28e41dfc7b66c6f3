#pragma once
// The two position pages of the unit plan window ("Dochody/Wydatki", "Przychody/rozchody"): the
// position grid with its two-row heading, the flow radios, the editors under the grid, the task
// view, the keys of the pages, and the load and save of the page's flow through the position editor.

#include <QString>
#include <QVariant>
#include <memory>

class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QObject;
class QScrollBar;
class QWidget;

namespace tarvo::ui {
class DataGrid;
class DBMemo;
class FieldLink;
class NavigatorBar;
}

namespace tarvo::unit_budget {

class TdtmBudzetJ;
class TfrmBudzetJ;

// "Odśwież" of the position and source navigators with changes not yet saved.
inline const QString kReloadQuestion = QStringLiteral(
    "Zmiany pozycji nie zostały zapisane do bazy danych.\r"
    "Czy zapisać je przed ponownym wczytaniem pozycji z bazy?\r"
    "(\"Nie\" wczytuje pozycje z bazy bez tych zmian.)");

class TBudzetJPositionsPage {
public:
    TBudzetJPositionsPage(TfrmBudzetJ& w, TdtmBudzetJ& dm);
    ~TBudzetJPositionsPage();

    // "Dochody/Wydatki" (pr false) or "Przychody/rozchody" (pr true).
    QWidget* buildPositionPage(bool pr);
    // The columns of both grids, once, and the editors bound to the position editor's tables.
    void layOutGrids(bool changeLayout);
    void bindPositionEditors();
    // A key at a control of the window; true when the page used it.
    bool handleKey(QObject* target, QKeyEvent* e);
    void LoadPositions();
    bool SavePositions();
    bool SwitchFlow(const QString& flow);
    // The flow read again from the database ("Odśwież" of the navigators): changes not yet saved
    // are saved or dropped as the user answers, or the reload is given up.
    void ReloadPositions();
    void TaskViewClicked(bool on);
    void TaskViewChosen(int row);

private:
    QWidget* buildPositionEditor(bool pr);
    void editorTail(QGridLayout* g, QHBoxLayout* outer, int columns, const char* navName, const char* memoName, const char* barName,
                    ui::NavigatorBar*& nav, ui::DBMemo*& memo, QScrollBar*& bar);
    void editingChanged();
    // The totals in the footers under both grids, as the position editor last summed them.
    void showTotals();
    void updatePercentBoxes();
    void applyFlowWidgets();
    void insertPosition();
    void syncFlowRadios();

    TfrmBudzetJ& w_;
    TdtmBudzetJ& dm_;
    // "Nazwa zadania:" follows the task of the current position, also while it is chosen.
    std::unique_ptr<ui::FieldLink> taskName_;
    // The picker a key is being typed into (its closed list searches as the code is typed):
    // its choice keeps the focus until the code is whole; Enter or Tab then moves on.
    QObject* typingIn_ = nullptr;
};

}  // namespace tarvo::unit_budget
