#pragma once
// The frame both forecast exchange wizards share: the page's title and subtitle, the pages, and
// "< &Wstecz", "&Dalej >", "&Zakończ", "Anuluj" (Enter goes one page on and never closes the
// window before its last page).
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QVariant;
class QWidget;

namespace tarvo::exchange {

class TExchangeTable;

struct TWPFWizardFrame {
    QLabel* caption = nullptr;
    QLabel* subtitle = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton *back = nullptr, *next = nullptr, *finish = nullptr, *cancel = nullptr;
    // Shows a page with its title; the last page shows only "&Zakończ".
    void show(int page, bool last, const QString& title, const QString& sub) const;
};
TWPFWizardFrame MakeWPFWizardFrame(QDialog* window);
// A page of the stack with a vertical layout and the given lines of text at its top.
QWidget* AddWPFTextPage(QStackedWidget* pages, const QString& text);
// The cell text of a file value: dates by day (the zero date empty), others as text.
QString WPFCellText(const QVariant& v);
// Fills a grid with the given fields of a table; the status field as its word.
void FillWPFGrid(QTableWidget* grid, const TExchangeTable& table, std::initializer_list<const char16_t*> fields);

}  // namespace tarvo::exchange
