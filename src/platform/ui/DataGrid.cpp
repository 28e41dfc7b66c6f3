#include "platform/ui/DataGrid.h"

#include "platform/ui/GroupedHeader.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TypedValueDelegate.h"

#include "platform/ui/DialogService.h"

#include "platform/db/DecimalRange.h"

#include <QCache>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>

namespace tarvo::ui {

bool runDataAction(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const data::Abort&) {
    } catch (const data::DataError& e) {
        // Conflicts with other users are warnings, as the shared routines show them.
        if (e.kind() == data::ErrorKind::Other) dialogs().error(e.text());
        else dialogs().warning(e.text());
    } catch (const data::Refusal& e) {
        dialogs().warning(e.text());
    } catch (const db::DbError& e) {
        dialogs().error(e.text());
    } catch (const DecimalRangeError& e) {
        dialogs().error(e.text());
    }
    return false;
}

GridSync::GridSync(QTableView* view, data::TableModel* model) : QObject(view), view_(view), model_(model)
{
    ui::connectGuarded(model_, &data::TableModel::currentRowChanged, this, [this](int) { followDataSet(); });
    ui::connectGuarded(model_, &QAbstractItemModel::modelReset, this, &GridSync::followDataSet);
    ui::connectGuarded(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &GridSync::viewRowChanged);
    followDataSet();
}

void GridSync::followDataSet()
{
    data::DataSet* ds = model_->dataSet();
    QItemSelectionModel* sel = view_->selectionModel();
    if (!ds || !sel) return;
    syncing_ = true;
    const int row = ds->Active() ? ds->CurrentIndex() : -1;
    if (row < 0) {
        sel->clear();
    } else {
        const int col = std::max(0, sel->currentIndex().column());
        const QModelIndex idx = model_->index(row, col);
        sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // A row the view chose is scrolled into sight by the view, when it may: scrolled here, under
        // a mouse still pressed on a row at the lower edge, the release fell on the next row and
        // highlighted it while the clicked one was taken.
        if (!viewMoves_) view_->scrollTo(idx);
    }
    syncing_ = false;
}

void GridSync::viewRowChanged(const QModelIndex& current, const QModelIndex&)
{
    if (syncing_ || !current.isValid()) return;
    data::DataSet* ds = model_->dataSet();
    if (!ds || !ds->Active()) return;
    if (current.row() != model_->footerRow() && current.row() != ds->CurrentIndex()) {
        // By bookmark: posting or dropping a pending row first may shift the positions.
        const data::Bookmark target = ds->BookmarkAt(current.row());
        {
            const QScopedValueRollback<bool> moving(viewMoves_, true);
            runDataAction([&] { ds->GotoBookmark(target); });
        }
    }
    // The footer, a refused move or a dataset that ended elsewhere: show where it really is, now
    // and again once the view's own handling of the click is over (a press selects the row it fell
    // on after the current row changed, so a refused row would stay highlighted).
    if (ds->CurrentIndex() != current.row()) {
        followDataSet();
        QTimer::singleShot(0, this, [this] { followDataSet(); });
    }
}

namespace {

// A grid's header: it measures the labels of all its sections (the captions, up to two hundred
// rows' numbers) whenever the sections change (every reset), laying each label out. A label's size
// depends only on its text, the header's font, the sort indicator and the style, so it is measured
// once for the program.
class MeasuredHeader : public QHeaderView {
public:
    MeasuredHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent)
    {
        // As a table view's own headers.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        if (!model()) return QHeaderView::sectionSizeFromContents(logicalIndex);
        // Only a plain text label: a size, a font or an icon of a label's own is measured as given.
        for (const int role : {int(Qt::SizeHintRole), int(Qt::FontRole), int(Qt::DecorationRole)})
            if (model()->headerData(logicalIndex, orientation(), role).isValid()) return QHeaderView::sectionSizeFromContents(logicalIndex);
        // The header measures its labels in a new font before it hears of the change: the font is
        // compared itself (a copy of the one the key was made for is the same font).
        if (!keyFont_.isCopyOf(font()) || keyStyle_ != style() || keySorted_ != isSortIndicatorShown()) {
            keyFont_ = font();
            keyStyle_ = style();
            keySorted_ = isSortIndicatorShown();
            keyPrefix_ = QString::number(quintptr(keyStyle_), 16) + QLatin1Char(orientation() == Qt::Horizontal ? 'h' : 'v') +
                         QLatin1Char(keySorted_ ? 's' : '-') + keyFont_.key() + QLatin1Char('|');
        }
        const QString key = keyPrefix_ + model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        static QCache<QString, QSize> sizes(4000);
        if (const QSize* s = sizes.object(key)) return *s;
        const QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
        sizes.insert(key, new QSize(s));
        return s;
    }

private:
    // The part of the key every label shares (style, font, sort indicator), made again when one changes.
    mutable QFont keyFont_;
    mutable const QStyle* keyStyle_ = nullptr;
    mutable bool keySorted_ = false;
    mutable QString keyPrefix_;
};

// The width of `text` laid out with `fm`, the metrics of the font whose key is `fontKey`, measured
// once for the program: a grid meets the same codes, dates and names at every opening of its window.
int laidOutWidth(const QFontMetrics& fm, const QString& fontKey, const QString& text)
{
    static QCache<QString, int> widths(20000);
    const QString key = fontKey + QLatin1Char('|') + text;
    if (const int* w = widths.object(key)) return *w;
    const int w = fm.horizontalAdvance(text);
    widths.insert(key, new int(w));
    return w;
}

// The editor of a cell the model lets edit: the text the grid shows (amounts as shown, other
// values as stored) typed over and handed to the field, which refuses with its own message what
// it cannot hold; "Tak"/"Nie" for a flag. Where the grid edits only some fields, the others open
// no editor.
class FieldEditDelegate : public TypedValueDelegate {
public:
    FieldEditDelegate(data::TableModel* model, QObject* parent) : TypedValueDelegate(parent), model_(model) {}

    void setEditableFields(const QStringList& fields) { only_ = fields; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const data::Field* f = fieldAt(index);
        if (f && !only_.isEmpty() && !only_.contains(f->FieldName(), Qt::CaseInsensitive)) return nullptr;
        if (!f) return QStyledItemDelegate::createEditor(parent, option, index);
        if (f->DataType() == data::FieldType::Boolean) {
            auto* box = new QComboBox(parent);
            box->addItems({QStringLiteral("Nie"), QStringLiteral("Tak")});
            return box;
        }
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        line->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
        return line;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const data::Field* f = fieldAt(index);
        if (auto* box = qobject_cast<QComboBox*>(editor); box && f) {
            box->setCurrentIndex(index.data(Qt::EditRole).toBool() ? 1 : 0);
        } else if (auto* line = qobject_cast<QLineEdit*>(editor); line && f) {
            const bool number = f->DataType() == data::FieldType::Float || f->DataType() == data::FieldType::Decimal;
            line->setText(number || f->DataType() == data::FieldType::Date ? index.data(Qt::DisplayRole).toString()
                                                                                          : index.data(Qt::EditRole).toString());
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }

protected:
    QVariant typedValue(QWidget* editor) const override
    {
        // A flag: "Tak" or "Nie".
        if (auto* box = qobject_cast<QComboBox*>(editor)) return box->currentIndex() == 1;
        return TypedValueDelegate::typedValue(editor);
    }
    void showTyped(QWidget* editor, const QVariant& typed) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentIndex(typed.toBool() ? 1 : 0);
        else TypedValueDelegate::showTyped(editor, typed);
    }

private:
    const data::Field* fieldAt(const QModelIndex& index) const
    {
        if (index.model() != model_ || !model_->dataSet()) return nullptr;
        const int field = model_->fieldOfColumn(index.column());
        return field < 0 ? nullptr : &model_->dataSet()->FieldAt(field);
    }
    data::TableModel* model_;
    QStringList only_;
};

}  // namespace

DataGrid::DataGrid(data::DataSet* dataSet, QWidget* parent) : QTableView(parent)
{
    // In a table view's own order: the column header first.
    setHorizontalHeader(new MeasuredHeader(Qt::Horizontal, this));
    setVerticalHeader(new MeasuredHeader(Qt::Vertical, this));
    model_ = new data::TableModel(dataSet, this);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell opens its editor (double click, F2 or typing) only where the model lets it be edited:
    // a grid stays read-only until its window makes the model editable.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    delegate_ = new FieldEditDelegate(model_, this);
    setItemDelegate(delegate_);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    sync_ = new GridSync(this, model_);
    // Queued: a header set later (a grouped one) lays its sections out anew on the same reset, after
    // a direct handler here would have run. Several resets in a row are fitted once, by the first
    // of their queued calls.
    connectGuarded(model_, &QAbstractItemModel::modelReset, this, [this] { refitPending_ = true; });
    connectGuarded(
        model_, &QAbstractItemModel::modelReset, this,
        [this] {
            if (!refitPending_) return;
            refitPending_ = false;
            // A query's fields exist once it opens: the declared widths apply when the columns come.
            if (declared_ && model_->columns() != sized_) sizeColumns();
            else fitCaptions();
        },
        Qt::QueuedConnection);
    connectGuarded(model_, &QAbstractItemModel::headerDataChanged, this, &DataGrid::fitCaptions);
    connectGuarded(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        const int footer = model_->footerRow();
        if (fitted_ && footer >= 0 && from.row() <= footer && to.row() >= footer) fitFooter();
    });
    // The columns are fitted when they are declared (most windows do it right after making the
    // grid, which then shows the declared columns and not every field) or, undeclared, when the
    // grid is readied for the screen: fitting every field's values here first was wasted work.
}

bool DataGrid::event(QEvent* e)
{
    if (e->type() == QEvent::Polish && !fitted_) RunGuarded(this, [this] { fitCaptions(); });
    return QTableView::event(e);
}

void DataGrid::changeEvent(QEvent* e)
{
    // Qt hands a new font to the children one by one; a scroll bar shown on the way is raised to the
    // end of the children, and the child after it never gets the font. The headers take theirs again.
    if (e->type() == QEvent::FontChange)
        for (QHeaderView* header : {horizontalHeader(), verticalHeader()})
            if (!header->testAttribute(Qt::WA_SetFont) && header->font() != font()) header->setFont(QFont());
    QTableView::changeEvent(e);
}

int DataGrid::captionWidth(int column) const
{
    // The sections of the current row's columns show their captions in bold.
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const auto* grouped = qobject_cast<const GroupedHeader*>(horizontalHeader());
    const QString caption = grouped ? grouped->sectionText(column) : model_->headerData(column, Qt::Horizontal).toString();
    const QString fontKey = bold.key();
    int w = 0;
    for (const QString& line : caption.split(QLatin1Char('\n'))) w = std::max(w, laidOutWidth(fm, fontKey, line.trimmed()));
    return w + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 4;
}

void DataGrid::fitCaptions()
{
    fitted_ = true;
    QHeaderView* header = horizontalHeader();
    // Values up to kUsualChars characters (codes, statuses, kinds, amounts, short names) show whole
    // in the rows the grid holds when its data comes; longer names may be cut at the column's end.
    constexpr int kUsualChars = 30, kRowsMeasured = 200;
    const QFontMetrics fm(font());
    const QString fontKey = font().key();
    const int rows = std::min(model_->rowCount(), kRowsMeasured);
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
    // Laying a text out is what costs; the widest of a column is found by laying out only the
    // texts that might be wider than the widest so far. A text is at most as wide as its
    // characters' own widths together plus a pixel each (rounding, kerning), so the texts are
    // taken by that bound, widest first, until the next one's bound fits in the width found.
    QHash<char16_t, int> charWidths;
    const auto bound = [&](const QString& text) {
        int w = 0;
        for (const QChar ch : text) {
            // Tabs and line breaks, marks and characters outside the basic plane are laid out.
            if (ch.isSurrogate() || ch.category() == QChar::Mark_NonSpacing || ch.category() == QChar::Other_Control)
                return std::numeric_limits<int>::max() / 2;
            auto it = charWidths.constFind(ch.unicode());
            if (it == charWidths.cend()) it = charWidths.insert(ch.unicode(), fm.horizontalAdvance(ch));
            w += *it + 1;
        }
        return w;
    };
    // A cell may show in a font of its own (a row in bold, the totals): its text is measured in that
    // font. Only a model that gives cells their own roles (or totals) is asked for it.
    const bool ownFonts = bool(model_->cellRole) || model_->footerRow() >= 0;
    const int lastRow = model_->footerRow();
    std::vector<std::pair<int, QString>> texts;
    const int stretchedColumn = stretched_.isEmpty() ? -1 : model_->columnOfField(stretched_);
    int stretchedWidth = 0;
    for (int c = 0; c < model_->columnCount(); ++c) {
        int width = captionWidth(c);
        texts.clear();
        const auto measure = [&](int r) {
            QString text = model_->data(model_->index(r, c)).toString();
            if (text.size() > kUsualChars) return;
            if (ownFonts) {
                const QVariant own = model_->data(model_->index(r, c), Qt::FontRole);
                if (own.isValid()) {
                    const QFont f = own.value<QFont>().resolve(font());
                    width = std::max(width, laidOutWidth(QFontMetrics(f), f.key(), text) + padding);
                    return;
                }
            }
            const int b = bound(text);
            if (b + padding > width) texts.emplace_back(b, std::move(text));
        };
        for (int r = 0; r < rows; ++r) measure(r);
        if (lastRow >= rows) measure(lastRow);  // the totals, past the rows measured
        std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t i = 0; i < texts.size() && texts[i].first + padding > width; ++i)
            if (i == 0 || texts[i].second != texts[i - 1].second) width = std::max(width, laidOutWidth(fm, fontKey, texts[i].second) + padding);
        if (header->sectionSize(c) < width) header->resizeSection(c, width);
        if (c == stretchedColumn) stretchedWidth = width;
    }
    fitFooter();
    fitGroupCaptions();
    if (stretchedColumn >= 0) {
        if (header->sectionResizeMode(stretchedColumn) != QHeaderView::Stretch) header->setSectionResizeMode(stretchedColumn, QHeaderView::Stretch);
        // The grid asks for the room its columns need, the stretched one at its fitted width.
        const int rowMarks = verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width();
        int needed = stretchedWidth + 2 * frameWidth() + rowMarks + verticalScrollBar()->sizeHint().width();
        for (int c = 0; c < model_->columnCount(); ++c)
            if (c != stretchedColumn && !header->isSectionHidden(c)) needed += header->sectionSize(c);
        setMinimumWidth(needed);
    }
}

void DataGrid::stretchField(const QString& field)
{
    stretched_ = field;
    fitCaptions();
}

void DataGrid::fitFooter()
{
    // The totals, in bold, show whole whatever the number of rows above them.
    for (auto it = footerLabels_.cbegin(); it != footerLabels_.cend(); ++it) fitFooterLabel(it.key());
    const int footer = model_->footerRow();
    if (footer < 0) return;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const QString text = model_->data(model_->index(footer, c)).toString();
        if (text.isEmpty()) continue;
        const int width = laidOutWidth(fm, bold.key(), text) + padding;
        if (horizontalHeader()->sectionSize(c) < width) horizontalHeader()->resizeSection(c, width);
    }
}

void DataGrid::fitGroupCaptions()
{
    // A group's caption (and the sub-captions under it) spans its shown columns: the last of them
    // takes what the caption needs beyond their widths together.
    auto* grouped = qobject_cast<GroupedHeader*>(horizontalHeader());
    if (!grouped) return;
    QFont bold = grouped->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 4;
    const auto widthOf = [&](const QString& text) {
        int w = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, laidOutWidth(fm, bold.key(), line.trimmed()));
        return w == 0 ? 0 : w + margin;
    };
    for (int g = 0; g < grouped->groupCount(); ++g) {
        int shown = 0, last = -1;
        for (int c = grouped->groupFirst(g); c <= grouped->groupLast(g) && c < grouped->count(); ++c) {
            if (grouped->isSectionHidden(c) || isColumnHidden(c)) continue;
            if (const int sub = widthOf(grouped->subCaption(c)); grouped->sectionSize(c) < sub) grouped->resizeSection(c, sub);
            shown += grouped->sectionSize(c);
            last = c;
        }
        const int needed = widthOf(grouped->groupCaption(g));
        if (last >= 0 && shown < needed) grouped->resizeSection(last, grouped->sectionSize(last) + needed - shown);
    }
}

void DataGrid::declareColumns(const QList<data::TableModel::Column>& columns)
{
    declared_ = true;
    model_->declareColumns(columns);
    sizeColumns();
}

void DataGrid::sizeColumns()
{
    sized_ = model_->columns();
    const int average = fontMetrics().averageCharWidth();
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int fieldIndex = model_->fieldOfColumn(c);
        const data::Field& f = model_->dataSet()->FieldAt(fieldIndex);
        int chars = model_->declaredChars(f.FieldName());
        if (chars == 0) {
            switch (f.DataType()) {
            case data::FieldType::String: chars = std::clamp(f.Size(), 4, 30); break;
            case data::FieldType::Date: chars = 10; break;
            case data::FieldType::DateTime: chars = 16; break;
            case data::FieldType::Float:
            case data::FieldType::Decimal: chars = 15; break;
            default: chars = 6;
            }
        }
        horizontalHeader()->resizeSection(c, std::max(captionWidth(c), chars * average + 12));
    }
    fitCaptions();
}

void DataGrid::makeFooter()
{
    if (footer_) return;
    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setAutoFillBackground(true);
    footer_->setBackgroundRole(QPalette::Button);
    footerCaption_ = new QLabel(footer_);
    footerCaption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = footerCaption_->font();
    bold.setBold(true);
    footerCaption_->setFont(bold);
    footerCaption_->setIndent(4);
    // Whatever moves a column moves its total.
    connectGuarded(horizontalHeader(), &QHeaderView::sectionResized, this, &DataGrid::placeFooter);
    connectGuarded(horizontalHeader(), &QHeaderView::sectionMoved, this, &DataGrid::placeFooter);
    connectGuarded(horizontalHeader(), &QHeaderView::sectionCountChanged, this, &DataGrid::placeFooter);
    connectGuarded(horizontalHeader(), &QHeaderView::geometriesChanged, this, &DataGrid::placeFooter);
    connectGuarded(horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::placeFooter);
    connectGuarded(model_, &QAbstractItemModel::modelReset, this, &DataGrid::placeFooter, Qt::QueuedConnection);
    // Made once the grid shows (a window that lays its columns out as it opens), it shows too.
    footer_->show();
    updateGeometries();
}

int DataGrid::footerHeight() const
{
    QFont bold = font();
    bold.setBold(true);
    return QFontMetrics(bold).height() + 6;
}

void DataGrid::updateGeometries()
{
    // The table view lays its headers out without a bottom margin; the footer takes one back at
    // once. A geometry that changes on the way comes here again, and settles on the margin.
    QTableView::updateGeometries();
    if (!footer_) return;
    const int height = footerHeight();
    const QMargins margins = viewportMargins();
    if (margins.bottom() != height) setViewportMargins(margins.left(), margins.top(), margins.right(), height);
    const QRect v = viewport()->geometry();
    footer_->setGeometry(v.left(), v.bottom() + 1, v.width(), height);
    placeFooter();
}

QLabel* DataGrid::footerLabel(const QString& field)
{
    makeFooter();
    QLabel*& label = footerLabels_[field.toUpper()];
    if (!label) {
        label = new QLabel(footer_);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFont(footerCaption_->font());
        label->setIndent(4);
        placeFooter();
    }
    return label;
}

void DataGrid::setFooterText(const QString& field, const QString& text)
{
    QLabel* label = footerLabel(field);
    if (label->text() == text) return;
    label->setText(text);
    fitFooterLabel(field);
}

void DataGrid::fitFooterLabel(const QString& field)
{
    const QLabel* label = footerLabels_.value(field.toUpper());
    const int column = model_->columnOfField(field);
    if (!label || column < 0 || label->text().isEmpty()) return;
    const int width = laidOutWidth(label->fontMetrics(), label->font().key(), label->text()) + 2 * label->indent() + 6;
    if (horizontalHeader()->sectionSize(column) < width) horizontalHeader()->resizeSection(column, width);
}

void DataGrid::setFooterCaption(const QString& caption)
{
    makeFooter();
    footerCaption_->setText(caption);
    placeFooter();
}

void DataGrid::placeFooter()
{
    if (!footer_) return;
    const int height = footer_->height();
    int first = std::numeric_limits<int>::max();
    for (auto it = footerLabels_.cbegin(); it != footerLabels_.cend(); ++it) {
        const int column = model_->columnOfField(it.key());
        QLabel* label = *it;
        if (column < 0 || isColumnHidden(column)) {
            label->hide();
            continue;
        }
        // The footer starts where the rows do: a column's place in the viewport is its place here.
        const int x = columnViewportPosition(column);
        label->setGeometry(x, 0, columnWidth(column), height);
        label->show();
        first = std::min(first, x);
    }
    footerCaption_->setVisible(first != std::numeric_limits<int>::max() && first > 0 && !footerCaption_->text().isEmpty());
    if (footerCaption_->isVisibleTo(footer_)) footerCaption_->setGeometry(0, 0, first, height);
}

void DataGrid::setEditableFields(const QStringList& fields)
{
    tableModel()->setEditable(true);
    static_cast<FieldEditDelegate*>(delegate_)->setEditableFields(fields);
}

void DataGrid::editOnlyField(const QString& field)
{
    setEditableFields({field});
    connectGuarded(selectionModel(), &QItemSelectionModel::currentChanged, this, [this, field](const QModelIndex& current, const QModelIndex&) {
        const int column = tableModel()->columnOfField(field);
        if (current.isValid() && column >= 0 && current.column() != column) setCurrentIndex(tableModel()->index(current.row(), column));
    });
}

}  // namespace tarvo::ui
