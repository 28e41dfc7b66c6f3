#pragma once
// A band with a caption that folds its content away and back: the caption button toggles it.
// Disabling the band greys the caption and locks the content.

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace tarvo::ui {

class CollapsibleBand : public QWidget {
    Q_OBJECT
public:
    explicit CollapsibleBand(const QString& caption, QWidget* parent = nullptr);

    // The widget the band's controls go into.
    QWidget* content() const { return content_; }
    QVBoxLayout* contentLayout() const { return contentLayout_; }
    QToolButton* captionButton() const { return caption_; }

    void setExpanded(bool on);
    bool isExpanded() const { return expanded_; }

signals:
    // Before the content unfolds: a band that folds another when it opens folds it here, so the
    // window never lays out both open (showing the content lays the window out at once, and a
    // window grown to hold both stays that tall).
    void aboutToExpand();
    void expandedChanged(bool expanded);

private:
    QToolButton* caption_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    bool expanded_ = true;
};

}  // namespace tarvo::ui
