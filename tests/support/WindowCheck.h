#pragma once
// What a user finds wrong in a window as it stands on the screen: a grid column titled with a raw
// field name or with nothing, a caption, label, button, group or tab text cut off, a short value
// (a code, a date, a status, an amount) cut in its cell in the font the cell shows it in, an entry
// of a list cut at its edge, a column of a grid that lies wholly outside the grid's width, a status
// column showing a bare code, an amount column outside the money format ("### ### ##0.00" or whole
// units), a date shown with a time or written year first (the program writes dd.MM.yyyy), a navigator whose moves do not follow the rows of its list, a
// window that opens larger than a 1280 × 800 screen or stands beyond it, a control out of the mouse's reach
// or covered by another widget.
// The program's registry walk and the demo's walk run it on every window; a window's own test runs
// it in the states the walks never reach (a page behind a choice, a row in bold).

#include "platform/data/TableModel.h"
#include "platform/ui/GroupedHeader.h"
#include "platform/ui/NavigatorBar.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractSpinBox>
#include <QTextEdit>
#include <QAbstractScrollArea>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

namespace tarvo::test {

namespace window_check {

inline QString plainText(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

inline int textWidth(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : plainText(text).split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Abbreviations that are written in capitals in Polish too.
inline bool acronym(const QString& text)
{
    static const QStringList words = {QStringLiteral("NIP"), QStringLiteral("REGON"), QStringLiteral("REGON2"), QStringLiteral("VAT"),
                                      QStringLiteral("UE"), QStringLiteral("WPF"), QStringLiteral("JST"),
                                      QStringLiteral("RAZEM"), QStringLiteral("PKD"), QStringLiteral("RIO"), QStringLiteral("JB")};
    return words.contains(text);
}

inline const data::TableModel* tableModelOf(const QAbstractItemModel* model)
{
    while (auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) model = proxy->sourceModel();
    return qobject_cast<const data::TableModel*>(model);
}

// An amount as the system shows it: blanks between the thousands, a decimal comma and two decimals
// (or whole units).
inline bool moneyText(const QString& text)
{
    static const QRegularExpression money(QStringLiteral("^-?\\d{1,3}( \\d{3})*(,\\d{2})?$"));
    return money.match(text).hasMatch();
}

// A text made of digits with blanks, commas or dots between them: a number as some format shows it.
inline bool numberText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d[\\d \\x{00a0}.,]*$"));
    return number.match(text).hasMatch() && !text.endsWith(QLatin1Char('.'));
}

// A number with a decimal comma: an amount, whatever format wrote it.
inline bool decimalText(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^-?\\d[\\d \\x{00a0}]*,\\d+$"));
    return decimal.match(text).hasMatch();
}

// A date with the time of day after it.
inline bool dateWithTime(const QString& text)
{
    static const QRegularExpression stamp(QStringLiteral("(\\d{4}-\\d{2}-\\d{2}|\\d{2}\\.\\d{2}\\.\\d{4})[ T]\\d{1,2}:\\d{2}"));
    return stamp.match(text).hasMatch();
}

// A date written year first ("2011-01-01", "2011/01/01"): the program writes dates day first
// (dd.MM.yyyy), in every window and print.
inline bool isoDate(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral("(?<![\\d/.-])(19|20)\\d{2}([-/])(0[1-9]|1[0-2])\\2(0[1-9]|[12]\\d|3[01])(?![\\d/.-])"));
    return iso.match(text).hasMatch();
}

// A text that ends in a dash after a blank, with nothing after it: a heading whose code or name is
// missing ("Źródło finans. brak źródła -"). A page number between dashes ("- 3 -") is no heading.
inline bool danglingDash(const QString& text)
{
    static const QRegularExpression pageNumber(QStringLiteral("^-\\s*\\d+\\s*-$"));
    const QString t = text.trimmed();
    return t.endsWith(QStringLiteral(" -")) && !pageNumber.match(t).hasMatch();
}

// Captions of columns that hold amounts, whatever their values' type.
inline bool amountCaption(const QString& caption)
{
    static const QRegularExpression words(QStringLiteral("^(wartość|kwota|kwoty|razem|suma|nakłady|limit|plan\\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(caption.trimmed()).hasMatch();
}

// Captions of columns of shares and ratios, which are numbers but no amounts.
inline bool ratioCaption(const QString& caption)
{
    static const QRegularExpression words(QStringLiteral("%|wsk|udział|procent|stopa"), QRegularExpression::CaseInsensitiveOption);
    return words.match(caption).hasMatch();
}

}  // namespace window_check

// What a user finds wrong in one window, each finding a line naming the widget.
class WindowCheck {
    // The helpers, by their short names inside the class.
    static QString plainText(const QString& text) { return window_check::plainText(text); }
    static int textWidth(const QFontMetrics& fm, const QString& text) { return window_check::textWidth(fm, text); }
    static bool acronym(const QString& text) { return window_check::acronym(text); }
    static const data::TableModel* tableModelOf(const QAbstractItemModel* m) { return window_check::tableModelOf(m); }

public:
    // Values up to `wholeUpTo` characters must show whole (codes, statuses, kinds, amounts, short
    // names; a window test may ask it of the longer names its grids must show whole).
    explicit WindowCheck(QWidget* window, int wholeUpTo = 30) : window_(window), wholeUpTo_(wholeUpTo) {}

    void run()
    {
        // A window opens whole on the smallest screen the offices work on: 1280 × 800, less a
        // title bar of 30 pixels (the test programs' screen). A window asks for what its contents
        // want, no more than the screen holds, but never less than its layout's minimum: that
        // minimum, or a size the window sets itself, must fit such a screen.
        if (window_->isWindow()) {
            const QSize least = window_->minimumSizeHint().expandedTo(window_->minimumSize());
            if (window_->width() > kScreenWidth || least.width() > kScreenWidth || least.height() > kScreenHeight)
                fault(window_, QStringLiteral("opens %1 × %2 px (at least %3 × %4), beyond a 1280 × 800 screen")
                                   .arg(window_->width()).arg(window_->height()).arg(least.width()).arg(least.height()));
            // Where it stands: its frame (with a title bar where the screen draws none) inside the
            // screen, and every control of it within the part of the window a user sees.
            const QRect frame = window_->frameGeometry().adjusted(0, window_->frameGeometry().top() == window_->geometry().top() ? -kTitleBar : 0, 0, 0);
            if (window_->isVisible() && !QRect(0, 0, kScreenWidth, kScreenWidth * 5 / 8).contains(frame))
                fault(window_, QStringLiteral("stands at %1,%2 %3 × %4 px, beyond a 1280 × 800 screen")
                                   .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
            if (window_->isVisible()) {
                unreachable();
                covered();
            }
        }
        for (QAbstractItemView* view : window_->findChildren<QAbstractItemView*>()) {
            if (!view->isVisibleTo(window_)) continue;
            if (auto* table = qobject_cast<QTableView*>(view)) {
                grid(table, table->horizontalHeader());
                groupCaptions(qobject_cast<const ui::GroupedHeader*>(table->horizontalHeader()));
            } else if (auto* tree = qobject_cast<QTreeView*>(view)) grid(tree, tree->isHeaderHidden() ? nullptr : tree->header());
            else if (auto* list = qobject_cast<QListView*>(view)) entries(list);
        }
        for (ui::NavigatorBar* nav : window_->findChildren<ui::NavigatorBar*>()) navigator(nav);
        if (tryEditors)
            for (QAbstractItemView* view : window_->findChildren<QAbstractItemView*>()) editor(view);
        for (QLineEdit* e : window_->findChildren<QLineEdit*>()) {
            if (fieldsWhole) field(e);
            dateWritten(e, e->text());
        }
        for (QAbstractSpinBox* e : window_->findChildren<QAbstractSpinBox*>()) dateWritten(e, e->text());
        for (QLabel* l : window_->findChildren<QLabel*>()) label(l);
        for (QAbstractButton* b : window_->findChildren<QAbstractButton*>()) button(b);
        for (QComboBox* c : window_->findChildren<QComboBox*>()) lookup(c);
        for (QGroupBox* g : window_->findChildren<QGroupBox*>()) {
            if (!g->isVisibleTo(window_) || g->title().isEmpty()) continue;
            if (textWidth(g->fontMetrics(), g->title()) + 12 > g->width()) fault(g, QStringLiteral("title cut off: ") + g->title());
        }
        for (QTabBar* bar : window_->findChildren<QTabBar*>()) {
            if (!bar->isVisibleTo(window_)) continue;
            const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i) && textWidth(bar->fontMetrics(), bar->tabText(i)) + space / 2 > bar->tabRect(i).width())
                    fault(bar, QStringLiteral("tab cut off: ") + bar->tabText(i));
        }
    }

    QStringList faults;
    // Captions of the date columns that show the time of day by design.
    QStringList timeShown;
    // Whether the check also presses F2 in every editable grid (the registry walk does).
    bool tryEditors = false;
    // Whether the fields (line edits, the text of date and number editors) must show what they
    // hold whole, up to `wholeUpTo` characters (the screen walks ask it).
    bool fieldsWhole = false;
    QStringList editable;  // the grids that opened an editor on F2

private:
    QString nameOf(const QWidget* w) const
    {
        QString n = w->objectName();
        if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
        return n;
    }
    void fault(const QWidget* w, const QString& what) { faults << nameOf(w) + QStringLiteral(": ") + what; }

    void grid(QAbstractItemView* view, QHeaderView* header)
    {
        QAbstractItemModel* model = view->model();
        if (!model) return;
        const data::TableModel* table = tableModelOf(model);
        QSet<QString> fieldNames;
        if (table && table->dataSet())
            for (int i = 0; i < table->dataSet()->FieldCount(); ++i) fieldNames.insert(table->dataSet()->FieldAt(i).FieldName());
        // A year over a column of years is no field name.
        static const QRegularExpression raw(QStringLiteral("^(?=.*[A-Z])[A-Z0-9_]+$"));
        const int margin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
        bool inSplitter = false;
        for (QWidget* up = view->parentWidget(); up && up != window_ && !inSplitter; up = up->parentWidget())
            inSplitter = qobject_cast<QSplitter*>(up) != nullptr;
        // The captions over the current row show in bold.
        QFont bold = header ? header->font() : view->font();
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        for (int s = 0; s < model->columnCount(); ++s) {
            if (header && (header->isSectionHidden(s) || header->sectionSize(s) == 0)) continue;
            if (!header && qobject_cast<QTreeView*>(view)) break;
            if (auto* t = qobject_cast<QTableView*>(view); t && t->isColumnHidden(s)) continue;
            const auto* grouped = qobject_cast<const ui::GroupedHeader*>(header);
            const QString caption = grouped ? grouped->sectionText(s) : model->headerData(s, Qt::Horizontal).toString();
            if (header && header->isVisible()) {
                // A column under a group's caption (the fourth digit under "Paragraf") is named by it.
                const bool underGroup = grouped && grouped->groupOf(s) >= 0 && !grouped->groupCaption(grouped->groupOf(s)).trimmed().isEmpty();
                if (plainText(caption).trimmed().isEmpty() && !underGroup)
                    fault(view, QStringLiteral("column %1 has no caption").arg(s + 1));
                if (!acronym(caption) && (fieldNames.contains(caption) || (raw.match(caption).hasMatch() && caption.size() > 1)))
                    fault(view, QStringLiteral("raw column caption ") + caption);
                const bool stretched = header->stretchLastSection() && s == model->columnCount() - 1;
                if (textWidth(boldMetrics, caption) + 2 * margin > header->sectionSize(s) && !stretched)
                    fault(view, QStringLiteral("column caption cut off: ") + caption);
                // A stretched last column is meant to end the grid: the columns before it leave it
                // no room when its caption runs past the grid's right edge.
                if (stretched && header->sectionViewportPosition(s) + textWidth(boldMetrics, caption) + 2 * margin >
                                     header->viewport()->width())
                    fault(view, QStringLiteral("column caption cut off by the grid's edge: ") + caption);
            }
            const int field = table ? table->fieldOfColumn(s) : -1;
            const bool statusColumn = (field >= 0 && table->dataSet()->FieldAt(field).FieldName().contains(
                                                        QLatin1String("STATUS"), Qt::CaseInsensitive)) ||
                                      caption.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0;
            // Short values (codes, statuses, kinds, amounts) and every status show whole, in the
            // font their cell shows them in (a row in bold, the totals).
            const int columnWidth = header ? header->sectionSize(s) : view->width();
            for (int r = 0; r < std::min(model->rowCount(), 50); ++r) {
                const QModelIndex cell = model->index(r, s);
                const QString shown = model->data(cell).toString();
                const QVariant own = model->data(cell, Qt::FontRole);
                const QFontMetrics fm(own.isValid() ? own.value<QFont>().resolve(view->font()) : view->font());
                if ((shown.size() <= wholeUpTo_ || statusColumn) && fm.horizontalAdvance(shown) + 4 > columnWidth) {
                    fault(view, QStringLiteral("value cut off in %1 (%2 px): %3").arg(caption).arg(columnWidth).arg(shown));
                    break;
                }
            }
            values(view, model, s, caption, table, field);
            // A column of a list of a few lies wholly beyond the grid's right edge, out of sight until
            // the list is scrolled sideways (a list in a splitter excepted, as below).
            if (header && !inSplitter && model->columnCount() <= kFewColumns && header->sectionPosition(s) >= view->viewport()->width())
                fault(view, QStringLiteral("column out of view: ") + caption);
            // One that starts in sight and runs past the edge shows its caption cut there (a list in a
            // splitter excepted: its user gives it the width to read it whole).
            else if (header && header->isVisible() && !inSplitter && model->columnCount() <= kFewColumns &&
                     header->sectionPosition(s) < view->viewport()->width() &&
                     header->sectionPosition(s) + std::min(header->sectionSize(s), textWidth(boldMetrics, caption) + 2 * margin) >
                         view->viewport()->width() + 1)
                fault(view, QStringLiteral("column caption cut off by the grid's edge: ") + caption);
            if (!statusColumn) continue;
            static const QRegularExpression code(QStringLiteral("^-?\\d+$"));
            for (int r = 0; r < std::min(model->rowCount(), 50); ++r) {
                const QString shown = model->data(model->index(r, s)).toString();
                if (code.match(shown).hasMatch()) {
                    fault(view, QStringLiteral("status shown as a code: ") + caption + QStringLiteral(" = ") + shown);
                    break;
                }
            }
        }
    }

    // Amounts in the money format, dates without a time of day.
    void values(QAbstractItemView* view, QAbstractItemModel* model, int column, const QString& caption, const data::TableModel* table,
                int field)
    {
        using namespace window_check;
        bool amount = false, ratio = ratioCaption(caption);
        if (field >= 0) {
            const data::FieldDef& def = table->dataSet()->FieldAt(field).Def();
            ratio = ratio || def.displayFormat.contains(QLatin1Char('%'));
            amount = def.type == data::FieldType::Decimal || def.type == data::FieldType::Float;
        }
        amount = amount || amountCaption(caption);
        const int rows = std::min(model->rowCount(), 50);
        for (int r = 0; r < rows && !amount; ++r) amount = decimalText(model->data(model->index(r, column)).toString().trimmed());
        for (int r = 0; r < rows; ++r) {
            const QString shown = model->data(model->index(r, column)).toString().trimmed();
            if (shown.isEmpty()) continue;
            if (isoDate(shown)) {
                fault(view, QStringLiteral("date written year first in %1: %2").arg(caption, shown));
                break;
            }
            if (dateWithTime(shown) && !timeShown.contains(caption)) {
                fault(view, QStringLiteral("date with a time in %1: %2").arg(caption, shown));
                break;
            }
            if (amount && !ratio && !shown.endsWith(QLatin1Char('%')) && numberText(shown) && !moneyText(shown)) {
                fault(view, QStringLiteral("amount outside the money format in %1: %2").arg(caption, shown));
                break;
            }
        }
    }

    // The entries of a list (up to `wholeUpTo_` characters) show whole; an entry a user ticks is a
    // choice read whole whatever its length.
    void entries(QListView* list)
    {
        QAbstractItemModel* model = list->model();
        if (!model || list->isWrapping()) return;
        const int room = list->viewport()->width();
        for (int r = 0; r < std::min(model->rowCount(), 50); ++r) {
            const QModelIndex i = model->index(r, list->modelColumn());
            const QString shown = i.data().toString();
            if (window_check::isoDate(shown)) fault(list, QStringLiteral("date written year first: ") + shown);
            const bool ticked = i.data(Qt::CheckStateRole).isValid();
            if (shown.size() > wholeUpTo_ && !ticked) continue;
            const int check = ticked ? list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + 6 : 0;
            if (list->fontMetrics().horizontalAdvance(shown) + check + 6 > room) {
                fault(list, QStringLiteral("entry cut off (%1 px): %2").arg(room).arg(shown));
                return;
            }
        }
    }

    // A navigator moves back only from a row after the first and on only to a row after the
    // current one: with one row no move is open.
    void navigator(ui::NavigatorBar* nav)
    {
        data::DataSet* ds = nav->dataSet();
        if (!nav->isVisibleTo(window_) || !ds || !ds->Active() || ds->IsEditing()) return;
        const int rows = ds->RecordCount(), current = ds->CurrentIndex();
        const bool back = current > 0, on = current >= 0 && current < rows - 1;
        const struct {
            ui::NavButton button;
            bool open;
        } moves[] = {{ui::NavButton::First, back}, {ui::NavButton::Prior, back}, {ui::NavButton::Next, on}, {ui::NavButton::Last, on}};
        for (const auto& m : moves) {
            QToolButton* b = nav->button(m.button);
            if (!b->isVisibleTo(window_)) continue;
            // The button's own state, whatever the state of the panel it stands on.
            if (!b->testAttribute(Qt::WA_ForceDisabled) != m.open)
                fault(nav, QStringLiteral("navigator button %1 %2 on row %3 of %4")
                               .arg(b->text(), m.open ? QStringLiteral("disabled") : QStringLiteral("enabled"))
                               .arg(current + 1)
                               .arg(rows));
        }
    }

    // The captions a grouped header shows over its columns fit the columns they span.
    void groupCaptions(const ui::GroupedHeader* header)
    {
        if (!header || !header->isVisible()) return;
        QFont bold = header->font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        for (int g = 0; g < header->groupCount(); ++g) {
            const QRect r = header->groupRect(g);
            if (r.isEmpty()) continue;
            if (textWidth(fm, header->groupCaption(g)) + 4 > r.width()) fault(header, QStringLiteral("group caption cut off: ") + header->groupCaption(g));
        }
    }

    // A grid whose model lets the cells of its current row be edited opens an editor on F2 in one
    // of them at least, as the user expects of every editable grid (a window may keep some columns
    // shut); the editor is closed again with Escape.
    void editor(QAbstractItemView* view)
    {
        if (qobject_cast<QHeaderView*>(view) || !view->isVisibleTo(window_) || !view->isEnabled() || !view->model()) return;
        // A view its window shut to every edit trigger is read-only by intent.
        if (view->editTriggers() == QAbstractItemView::NoEditTriggers) return;
        QAbstractItemModel* model = view->model();
        const int row = std::max(0, view->currentIndex().row());
        bool editable = false;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (auto* t = qobject_cast<QTableView*>(view); t && t->isColumnHidden(c)) continue;
            const QModelIndex cell = model->index(row, c);
            if (!cell.isValid() || !(cell.flags() & Qt::ItemIsEditable)) continue;
            editable = true;
            view->setFocus();
            view->setCurrentIndex(cell);
            QTest::keyClick(view, Qt::Key_F2);
            if (QWidget* opened = view->indexWidget(view->currentIndex())) {
                this->editable << nameOf(view);
                QTest::keyClick(opened, Qt::Key_Escape);
                QApplication::processEvents();
                return;
            }
        }
        if (editable) fault(view, QStringLiteral("editable cells open no editor on F2"));
    }

    // A lookup shows its choice whole in its field (a list that only scrolls its text counts too).
    void lookup(QComboBox* c)
    {
        dateWritten(c, c->currentText());
        if (!c->isVisibleTo(window_) || c->currentText().isEmpty() || c->width() <= 0) return;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        if (textWidth(c->fontMetrics(), c->currentText()) > field.width()) fault(c, QStringLiteral("choice cut off: ") + c->currentText());
    }

    // A field shows its short text whole in its width (a list's own field is the list's).
    void field(QLineEdit* e)
    {
        if (!e->isVisibleTo(window_) || e->text().isEmpty() || e->text().size() > wholeUpTo_ || e->width() <= 0) return;
        if (qobject_cast<QComboBox*>(e->parentWidget())) return;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
        if (contents.width() - 4 < e->fontMetrics().horizontalAdvance(e->text()))
            fault(qobject_cast<QAbstractSpinBox*>(e->parentWidget()) ? e->parentWidget() : e,
                  QStringLiteral("field cut off (%1 px): %2").arg(contents.width()).arg(e->text()));
    }

    // A date in a field, a box or a caption written as the program writes dates.
    void dateWritten(QWidget* w, const QString& text)
    {
        if (w->isVisibleTo(window_) && window_check::isoDate(text)) fault(w, QStringLiteral("date written year first: ") + text);
    }

    void label(QLabel* l)
    {
        dateWritten(l, l->text());
        if (!l->isVisibleTo(window_) || l->text().isEmpty() || l->wordWrap() || Qt::mightBeRichText(l->text())) return;
        if (l->width() <= 0 || l->inherits("QTipLabel")) return;
        const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
        if (textWidth(l->fontMetrics(), l->text()) > room) fault(l, QStringLiteral("text cut off: ") + l->text());
    }

    void button(QAbstractButton* b)
    {
        if (!b->isVisibleTo(window_) || b->text().isEmpty()) return;
        if (qobject_cast<QTabBar*>(b->parentWidget())) return;
        int room = b->width();
        const int text = textWidth(b->fontMetrics(), b->text());
        int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(push);
            opt.text = push->text();
            room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push).width() - 4;
        } else if (auto* check = qobject_cast<QCheckBox*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(check);
            opt.text = check->text();
            room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check).width();
        } else if (auto* radio = qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(radio);
            opt.text = radio->text();
            room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio).width();
        } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return;
            if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) icon = 0;
            room = tool->width() - 6;
        }
        if (text + icon > room) fault(b, QStringLiteral("text cut off: ") + b->text());
    }

    // A control a user cannot reach with the mouse: it lies outside what its window shows of it (cut
    // off by a panel or the window's edge) or off the screen. One inside a scrolled area is reached
    // by scrolling.
    void unreachable()
    {
        const QRect screen(0, 0, kScreenWidth, kScreenWidth * 5 / 8);
        for (QWidget* c : window_->findChildren<QWidget*>()) {
            if (!c->isVisibleTo(window_) || c->isWindow()) continue;
            if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QAbstractItemView*>(c) && !qobject_cast<QComboBox*>(c) &&
                !qobject_cast<QLineEdit*>(c) && !qobject_cast<QAbstractSpinBox*>(c) && !qobject_cast<QTextEdit*>(c) &&
                !qobject_cast<QPlainTextEdit*>(c) && !qobject_cast<QTabBar*>(c))
                continue;
            if (qobject_cast<QHeaderView*>(c)) continue;
            QRect seen = c->rect();
            bool scrolled = false;
            for (QWidget* w = c; w != window_; w = w->parentWidget()) {
                QWidget* up = w->parentWidget();
                if (!up) break;
                if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up) {
                    scrolled = true;
                    break;
                }
                seen = QRect(w->mapTo(up, seen.topLeft()), seen.size()) & up->rect();
                if (seen.isEmpty()) break;
            }
            if (scrolled || c->width() <= 0 || c->height() <= 0) continue;
            const QRect global(window_->mapToGlobal(seen.topLeft()), seen.size());
            if (seen.isEmpty() || !screen.intersects(global))
                fault(c, QStringLiteral("out of reach: %1").arg(c->inherits("QAbstractButton") ? plainText(static_cast<QAbstractButton*>(c)->text())
                                                                                                  : QString::fromLatin1(c->metaObject()->className())));
        }
    }

    // A control another widget of the window stands over: where a hand aims at it (a check box's or
    // a radio's mark, any other control's middle, within the part of it in sight) the mouse meets
    // the other widget. A control scrolled out of sight is reached by scrolling.
    void covered()
    {
        for (QWidget* c : window_->findChildren<QWidget*>()) {
            if (!c->isVisibleTo(window_) || c->isWindow() || c->width() <= 0 || c->height() <= 0) continue;
            if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QAbstractItemView*>(c) && !qobject_cast<QComboBox*>(c) &&
                !qobject_cast<QLineEdit*>(c) && !qobject_cast<QAbstractSpinBox*>(c) && !qobject_cast<QTextEdit*>(c) &&
                !qobject_cast<QPlainTextEdit*>(c) && !qobject_cast<QTabBar*>(c))
                continue;
            if (qobject_cast<QHeaderView*>(c)) continue;
            // The part of it its parents leave in sight, in its own coordinates.
            const QPoint origin = c->mapTo(window_, QPoint(0, 0));
            QRect seen(origin, c->size());
            for (QWidget* up = c->parentWidget(); up && !seen.isEmpty(); up = up == window_ ? nullptr : up->parentWidget())
                seen &= QRect(up->mapTo(window_, QPoint(0, 0)), up->size());
            if (seen.isEmpty()) continue;
            seen.translate(-origin);
            QPoint aim = c->rect().center();
            if (auto* b = qobject_cast<QAbstractButton*>(c); b && (qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c))) {
                QStyleOptionButton opt;
                opt.initFrom(b);
                const bool radio = qobject_cast<QRadioButton*>(c) != nullptr;
                aim = b->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, b).center();
            }
            if (!seen.contains(aim)) aim = seen.center();
            QWidget* at = window_->childAt(c->mapTo(window_, aim));
            if (!at || at == c || c->isAncestorOf(at) || at->isAncestorOf(c)) continue;
            const QString what = c->inherits("QAbstractButton") ? plainText(static_cast<QAbstractButton*>(c)->text())
                                                                : QString::fromLatin1(c->metaObject()->className());
            fault(c, QStringLiteral("covered by %1: %2").arg(nameOf(at), what));
        }
    }

    // Lists of up to so many columns are meant to be read whole; wider ones scroll sideways.
    static constexpr int kFewColumns = 5;
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 770;
    static constexpr int kTitleBar = kScreenWidth * 5 / 8 - kScreenHeight;
    QWidget* window_;
    int wholeUpTo_;
};

// The captions of the grid's shown columns that a user does not read whole without scrolling it
// sideways: a caption wider than its column (in the bold of the current column) or a column that
// ends beyond the grid's right edge (a stretched last one: its caption).
inline QStringList ColumnsNotWhole(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const auto* grouped = qobject_cast<const ui::GroupedHeader*>(header);
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
        const QString caption = grouped ? grouped->sectionText(c) : grid->model()->headerData(c, Qt::Horizontal).toString();
        const int need = window_check::textWidth(fm, caption) + 2 * margin;
        const bool stretched = header->stretchLastSection() && c == grid->model()->columnCount() - 1;
        const int end = header->sectionViewportPosition(c) + (stretched ? need : header->sectionSize(c));
        if (need > header->sectionSize(c) || end > header->viewport()->width()) out << caption;
    }
    return out;
}

// The values of a grid's shown columns (of its first rows) that show cut ("…"): wider than their
// column with the cell's margins.
inline QStringList CellsNotWhole(const QTableView* grid, int rows = 50)
{
    QStringList out;
    const QAbstractItemModel* model = grid->model();
    if (!model) return out;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c)) continue;
        const int width = grid->horizontalHeader()->sectionSize(c);
        for (int r = 0; r < std::min(model->rowCount(), rows); ++r) {
            const QString text = model->index(r, c).data().toString();
            if (grid->fontMetrics().horizontalAdvance(text) + 8 > width) out << text;
        }
    }
    return out;
}

// Whether a line editor shows `text` whole in its width, within its frame and margins.
inline bool LineShowsWhole(const QLineEdit* e, const QString& text)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    return contents.width() - 4 >= e->fontMetrics().horizontalAdvance(text);  // the editor keeps 2 px either side
}

// The findings in `window` as it shows now (its pending layout done first); none when a user
// finds nothing wrong.
inline QStringList WindowFaults(QWidget* window, int wholeUpTo = 30)
{
    QApplication::processEvents();
    WindowCheck check(window, wholeUpTo);
    check.run();
    return check.faults;
}

}  // namespace tarvo::test
