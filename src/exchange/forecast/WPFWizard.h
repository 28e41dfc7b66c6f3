#pragma once
// What both forecast exchange wizards show alike: the file's values in their grids.
#include <QString>

class QTableWidget;
class QVariant;

namespace tarvo::exchange {

class TExchangeTable;

// The cell text of a file value: dates by day (the zero date empty), others as text.
QString WPFCellText(const QVariant& v);
// Fills a grid with the given fields of a table; the status field as its word.
void FillWPFGrid(QTableWidget* grid, const TExchangeTable& table, std::initializer_list<const char16_t*> fields);

}  // namespace tarvo::exchange
