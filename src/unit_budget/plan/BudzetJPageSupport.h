#pragma once
// What the pages of the unit plan window build their controls with: a named button, a ticked or
// clear box, a captioned control on a row of an editor grid; and whether a field of a row is set.

#include "platform/data/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace tarvo::unit_budget::budzetj {

inline QPushButton* Button(const QString& caption, const char* name, QWidget* parent, QLayout* layout)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    layout->addWidget(b);
    return b;
}

// A picker's drop-down list of several columns as wide as its columns ask (every column whole),
// at least `least` pixels and never wider than the screen the picker stands on: Qt keeps a list
// that wide inside the screen, where a list whose columns overran its width ran past the edge.
inline void FitListWithinScreen(QComboBox* picker, int least)
{
    auto* table = qobject_cast<QTableView*>(picker->view());
    if (!table || !table->model()) return;
    table->resizeColumnsToContents();
    // The list's frame and scroll bar, and the frame of the popup around it.
    const int popupFrame = 2 * picker->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, picker);
    int width = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width() + 2 * popupFrame;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        if (!table->isColumnHidden(c)) width += table->columnWidth(c);
    const QScreen* screen = picker->screen();
    const int room = screen ? screen->availableGeometry().width() : width;
    table->setMinimumWidth(std::min(std::max(width, least), room));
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
    // The label names its editor (a refusal names the field by it).
    l->setBuddy(w);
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
