#pragma once
// What the pages of the unit plan window build their controls with: a named button, a ticked or
// clear box, a captioned control on a row of an editor grid; and whether a field of a row is set.

#include "platform/data/DataSet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace tarvo::unit_budget::budzetj {

inline QPushButton* Button(const QString& caption, const char* name, QWidget* parent, QLayout* layout)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    layout->addWidget(b);
    return b;
}

inline QCheckBox* Box(const QString& caption, bool ticked, QLayout* layout)
{
    auto* b = new QCheckBox(caption);
    b->setChecked(ticked);
    layout->addWidget(b);
    return b;
}

// A caption and a control on one row of an editor panel.
template <typename W>
W* Labelled(QGridLayout* g, int row, int col, const QString& caption, W* w, QLabel** label = nullptr)
{
    auto* l = new QLabel(caption);
    g->addWidget(l, row, col);
    g->addWidget(w, row, col + 1);
    if (label) *label = l;
    return w;
}

inline bool FieldSet(const data::DataSet& d, const char* field)
{
    return d.Active() && !d.IsEmpty() && !d.FieldByName(QLatin1String(field)).IsNull();
}

}  // namespace tarvo::unit_budget::budzetj
