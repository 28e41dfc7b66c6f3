#pragma once
// A horizontal grid header of two rows: a group caption spans the columns of its group above
// their own captions; columns outside every group take both rows. The group follows its columns
// when they are hidden, resized or moved. A group whose columns have sub-captions shows its
// caption over the sub-captions, both within the upper row.

#include <QHash>
#include <QHeaderView>
#include <QRect>
#include <QString>
#include <vector>

namespace tarvo::ui {

class GroupedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GroupedHeader(QWidget* parent = nullptr);

    // Adds a group over the logical columns first..last (inclusive); returns its index.
    int addGroup(int first, int last, const QString& caption);
    int groupCount() const { return int(groups_.size()); }
    QString groupCaption(int group) const { return groups_[size_t(group)].caption; }
    // The first and last logical columns of a group.
    int groupFirst(int group) const { return groups_[size_t(group)].first; }
    int groupLast(int group) const { return groups_[size_t(group)].last; }
    // The group of a logical column, -1 when none.
    int groupOf(int logical) const;
    // Where the group's caption shows in the header's viewport: over its visible columns; empty
    // when none of them shows.
    QRect groupRect(int group) const;

    // The caption of a column in the lower row instead of the model's; an empty one leaves the
    // column without a caption (a column never given one shows the model's).
    void setSectionCaption(int logical, const QString& caption);
    // The caption the lower row shows for a column.
    QString sectionText(int logical) const;
    // The caption of a grouped column just under its group's caption.
    void setSubCaption(int logical, const QString& caption);
    QString subCaption(int logical) const { return subCaptions_.value(logical); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;

private:
    struct Group {
        int first = 0, last = 0;
        QString caption;
    };
    int rowHeight() const;
    std::vector<Group> groups_;
    QHash<int, QString> captions_;
    QHash<int, QString> subCaptions_;
};

}  // namespace tarvo::ui
