#include "platform/ui/CollapsibleBand.h"

#include "platform/ui/Guarded.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::ui {

CollapsibleBand::CollapsibleBand(const QString& caption, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    caption_ = new QToolButton(this);
    caption_->setText(caption);
    caption_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    caption_->setArrowType(Qt::DownArrow);
    caption_->setAutoRaise(true);
    caption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(caption_);
    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(12, 0, 0, 0);
    layout->addWidget(content_);
    connectGuarded(caption_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
}

void CollapsibleBand::setExpanded(bool on)
{
    if (expanded_ == on) return;
    if (on) emit aboutToExpand();
    expanded_ = on;
    content_->setVisible(on);
    // The layouts around take the new size now: a band shown later in the same turn (another band
    // unfolding as this one folds) lays the window out at once, and with this band's old size a
    // window grows to hold both and stays that tall.
    for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) w->updateGeometry();
    caption_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    emit expandedChanged(on);
}

}  // namespace tarvo::ui
