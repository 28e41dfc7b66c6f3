#pragma once
// What the investment plan window's source files share (frmWPI.cpp and the frmWPI*.cpp beside
// it): the texts, amounts and read-only editors they build and show. Only those files include it.

#include "platform/data/DataSet.h"
#include "platform/data/NumberFormat.h"
#include "platform/ui/DataGrid.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>

namespace tarvo::multiyear {

namespace detail {

inline QString s(const char* t) { return QString::fromUtf8(t); }

inline const QString kAll = QStringLiteral("-- wszystkie --");

// The blank of the cost editor's date: a cost without a date.
inline const QDate kNoCostDate{1899, 12, 30};

inline Decimal zero() { return Decimal(0, 2); }

inline Decimal decimalOf(const data::DataSet* d, const char* field)
{
    if (!d || !d->Active() || d->IsEmpty()) return zero();
    const data::Field* f = d->FindField(field);
    return f && !f->IsNull() ? f->AsDecimal() : zero();
}

inline QString text(const Decimal& v) { return data::formatNumber(v, data::kMoneyFormat); }

inline QLineEdit* readOnlyEdit(const char* name, QWidget* parent, bool right = true)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    if (right) e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(130);
    return e;
}

// The year column of a grid with a footer, wide enough for "Razem:" standing under it.
inline constexpr int kFooterFirst = 8;

// The total of a column, in its grid's footer under the column.
inline QLabel* footerAmount(ui::DataGrid* grid, const char* field, const char* name)
{
    QLabel* l = grid->footerLabel(QLatin1String(field));
    l->setObjectName(QLatin1String(name));
    l->setText(QStringLiteral("0.0"));
    return l;
}

}  // namespace detail

using namespace detail;

}  // namespace tarvo::multiyear
