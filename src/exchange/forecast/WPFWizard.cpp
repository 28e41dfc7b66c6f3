/*
 * Turns values of an exchange table into grid text, one row per record and one column per
 * requested field.
 */
#include "exchange/forecast/WPFWizard.h"
#include "platform/data/NumberFormat.h"

#include "exchange/codec/ExchangeTable.h"
#include "exchange/forecast/WPFExport.h"
#include "exchange/wizard/WizardFrame.h"

#include <QTableWidget>

namespace tarvo::exchange {

QString WPFCellText(const QVariant& v)
{
    if (v.typeId() != QMetaType::QDateTime && v.typeId() != QMetaType::QDate) return v.toString().trimmed();
    const QDate d = v.toDate();
    // Only the day is kept, so a time part is dropped; an invalid date gives an empty cell.
    return d.isValid() && d != QDate(1899, 12, 30) ? d.toString(data::kDateFormat) : QString();
}

void FillWPFGrid(QTableWidget* grid, const TExchangeTable& table, std::initializer_list<const char16_t*> fields)
{
    grid->setRowCount(table.RowCount());
    for (int r = 0; r < table.RowCount(); ++r) {
        int c = 0;
        for (const char16_t* f : fields) {
            const QVariant& v = table.Value(r, QStringView(f));
            // Columns follow the order of `fields`, so a caller's list must match its grid's
            // headings.
            grid->setItem(r, c++, WizardCell(QStringView(f) == u"STATUS" ? WPFStatusText(v) : WPFCellText(v)));
        }
    }
    if (table.RowCount() > 0) grid->setCurrentCell(0, 0);
}

}  // namespace tarvo::exchange
