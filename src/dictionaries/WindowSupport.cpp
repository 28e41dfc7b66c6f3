/*
 * Builds the field-bound line edits that dictionary windows share, singly or as the labelled rows
 * of a collapsible band.
 */
#include "dictionaries/WindowSupport.h"

#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataWidgets.h"

#include <QFormLayout>

namespace tarvo::dictionaries {

ui::DBLineEdit* BoundLineEdit(data::DataSet& ds, const char* field, QWidget* parent, const char* name)
{
    auto* e = new ui::DBLineEdit(parent);
    // Without a name, the field NAZWA gives an edit called edNAZWA.
    e->setObjectName(name ? QLatin1String(name) : QStringLiteral("ed") + QLatin1String(field));
    e->bind(&ds, QLatin1String(field));
    return e;
}

ui::CollapsibleBand* FormBand(const QString& caption, data::DataSet& ds,
                              std::initializer_list<std::pair<const char*, const char*>> fields, QWidget* parent)
{
    auto* band = new ui::CollapsibleBand(caption, parent);
    auto* form = new QFormLayout;
    band->contentLayout()->addLayout(form);
    // Labels are decoded as UTF-8 because they may hold Polish letters. The edits belong to the
    // band's content widget, not to the band itself.
    for (const auto& [label, field] : fields) form->addRow(QString::fromUtf8(label), BoundLineEdit(ds, field, band->content()));
    return band;
}

}  // namespace tarvo::dictionaries
