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
    expanded_ = on;
    content_->setVisible(on);
    caption_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    emit expandedChanged(on);
}

}  // namespace tarvo::ui
