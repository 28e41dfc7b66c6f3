/*
 * Paints the same windows under a stock Qt style and under an AppStyle built on a second instance
 * of that style, and requires equal pixels. The builder functions each make a new widget tree
 * without a parent; paintedIn owns it, gives every widget the style, shows it and has shoot turn
 * it into an image. Nothing but the style object outlives a painting, so what one painting leaves
 * for the next can only be in the style. firstDifference puts the mismatch into words when a
 * comparison fails.
 */
#include "platform/ui/AppStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tarvo::ui;

namespace {

// A grid of `rows` rows: its viewport fills its own background, so the frames around it are painted
// under a clip with a hole, and its scroll bars are as tall as the grid.
QTableView* grid(int rows, QWidget* parent)
{
    // setModel does not take ownership, so the model is a child of the same parent as the view and
    // goes when the parent is deleted.
    auto* model = new QStandardItemModel(rows, 4, parent);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c) model->setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Asks for the middle row, row 150 of 300, so that a grid with more rows than fit does not
    // show its scroll bar at the start.
    view->scrollTo(model->index(rows / 2, 0));
    return view;
}

// The result has no parent, so the caller has to delete it.
QWidget* tabs(QTabWidget::TabPosition position)
{
    auto* root = new QTabWidget;
    root->setTabPosition(position);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLineEdit(QStringLiteral("Wnioski")));
    layout->addWidget(grid(300, page));
    root->addTab(page, QStringLiteral("Wnioski"));
    // The first page added is the current one. This empty page is there for its tab, so that a tab
    // that is not selected is painted too.
    root->addTab(new QWidget, QStringLiteral("Pozycje wniosku"));
    return root;
}

QWidget* groupBoxes()
{
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    auto* titled = new QGroupBox(QStringLiteral("Jednostki"));
    auto* sideBySide = new QHBoxLayout(titled);
    sideBySide->addWidget(grid(200, titled));
    sideBySide->addWidget(grid(30, titled));
    sideBySide->addWidget(new QLineEdit(titled));
    auto* checkable = new QGroupBox(QStringLiteral("Ukryj jednostki bez wniosków"));
    checkable->setCheckable(true);
    (new QVBoxLayout(checkable))->addWidget(grid(40, checkable));
    auto* untitled = new QGroupBox;
    (new QVBoxLayout(untitled))->addWidget(new QLineEdit);
    // Keeps the box much taller than the single line edit in it, which leaves a wide stretch of
    // the frame and its inside visible.
    untitled->setMinimumHeight(160);
    auto* flat = new QGroupBox(QStringLiteral("Płaska"));
    flat->setFlat(true);
    (new QVBoxLayout(flat))->addWidget(new QLineEdit);
    // Adding a box to the layout also makes it a child of root, which is what frees the boxes
    // created without a parent. The height is shared out 3:2:1, and the flat box, with no stretch,
    // takes what it needs.
    layout->addWidget(titled, 3);
    layout->addWidget(checkable, 2);
    layout->addWidget(untitled, 1);
    layout->addWidget(flat);
    return root;
}

QWidget* scrollBars(bool enabled)
{
    auto* root = new QWidget;
    auto* tall = new QScrollBar(Qt::Vertical, root);
    // Fixed geometry instead of a layout, so the lengths are the same under each style.
    // ScrollBarsShownAgainAsTheBaseStylePaintsThem finds this bar by its height of more than 600.
    tall->setGeometry(0, 0, 17, 640);
    tall->setRange(0, 1000);
    tall->setValue(400);
    auto* wide = new QScrollBar(Qt::Horizontal, root);
    wide->setGeometry(20, 0, 900, 17);
    wide->setRange(0, 50);
    // The slider stands at the very end of its range here; the tall bar has it at 400 of 1000, and
    // the short bar keeps the defaults and so stands at the start.
    wide->setValue(50);
    auto* shortBar = new QScrollBar(Qt::Vertical, root);
    shortBar->setGeometry(40, 20, 17, 90);
    // The bars follow the enabled state of their parent, so one call is enough for all three.
    root->setEnabled(enabled);
    return root;
}

// Grid cells of every kind: texts that fit, that wrap and that are cut at the cell's end, aligned every way, in
// colours of their own, on alternating rows, a selected row, check boxes, icons, several lines,
// rows lower than the text and a grid that cannot be used.
QWidget* cells(bool enabled)
{
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    const QStringList texts = {QStringLiteral("Gmina Selvane"), QStringLiteral("1 234 567,89"), QStringLiteral("W/18"),
                               QStringLiteral("Zakup wyposażenia świetlicy wiejskiej w Ostrówku, etap drugi"), QStringLiteral("ąęćżźńłóś ĄĘĆŻŹŃŁÓŚ"),
                               QString(), QStringLiteral("  wcięty  "), QStringLiteral("dwie\nlinie")};
    const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter,
                                    Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignBottom};
    for (const int rowHeight : {22, 9, 40}) {
        auto* model = new QStandardItemModel(12, 6, root);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 6; ++c) {
                // Text and alignment run through lists of 8 and 5 entries, so the pairs shift from
                // cell to cell. Row 1, column 2 takes text 3, the long one, and alignment (6 + 2)
                // % 5 = 3, left and top.
                auto* item = new QStandardItem(texts[(r + c) % texts.size()]);
                item->setTextAlignment(aligns[(r * 6 + c) % 5]);
                if (r == 3) item->setForeground(QColor(180, 0, 0));
                if (r == 4) item->setBackground(QColor(200, 255, 200));
                if (r == 5 && c == 1) item->setCheckable(true);
                if (r == 6 && c == 2) item->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
                if (r == 7) item->setFont(QFont(QStringLiteral("Sans"), 12, QFont::Bold));
                model->setItem(r, c, item);
            }
        auto* view = new QTableView(root);
        view->setModel(model);
        view->setAlternatingRowColors(rowHeight == 22);
        // The lowest rows do not wrap, so a long text there is cut at the cell's end. The highest
        // rows wrap and have the cut in the middle.
        view->setWordWrap(rowHeight != 9);
        view->setTextElideMode(rowHeight == 40 ? Qt::ElideMiddle : Qt::ElideRight);
        // A header does not make sections smaller than its minimum, which the style decides by
        // default. It has to be lowered first, or the 9 pixel rows would come out higher.
        view->verticalHeader()->setMinimumSectionSize(1);
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
        view->setColumnWidth(0, 60);
        view->setColumnWidth(3, 260);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->selectRow(2);
        view->setCurrentIndex(model->index(8, 1));
        layout->addWidget(view);
    }
    root->setEnabled(enabled);
    return root;
}

// How a window is turned into pixels: whole, a part of it (a partial repaint's clip), or through a
// painter that scales (which the style paints as its base style would, piece or no piece).
enum class Shot { Whole, Part, Scaled };

QImage shoot(QWidget* root, Shot shot)
{
    switch (shot) {
    case Shot::Whole:
        return root->grab().toImage();
    case Shot::Part:
        // The rectangle reaches to x = 530 and y = 460, which lies inside even the smallest window
        // of the tests, 700 by 520.
        return root->grab(QRect(30, 50, 500, 410)).toImage();
    case Shot::Scaled: {
        QImage image(root->size() * 3 / 2, QImage::Format_RGB32);
        // A new QImage has undefined contents. Without the fill, any pixel the widgets leave
        // unpainted could differ between two images for no reason of the style.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(1.5, 1.5);
        root->render(&painter);
        return image;
    }
    }
    return {};
}

// QWidget::setStyle does not reach child widgets, so each one is set by itself. findChildren goes
// down the whole tree and also finds what Qt creates inside a view, such as headers, viewport and
// scroll bars. Call it once the tree is complete: a widget added later would keep the
// application's style. The style is not owned by the widgets and has to outlive them.
void setStyleOfEveryWidget(QWidget* root, QStyle* style)
{
    root->setStyle(style);
    for (QWidget* w : root->findChildren<QWidget*>()) w->setStyle(style);
}

QImage paintedIn(QStyle* style, const std::function<QWidget*()>& make, const QSize& size, Shot shot)
{
    std::unique_ptr<QWidget> root(make());
    setStyleOfEveryWidget(root.get(), style);
    root->resize(size);
    root->show();
    // Lets the pending layout and paint events run, so that the picture is taken of a window that
    // has settled at its size.
    QApplication::processEvents();
    QImage image = shoot(root.get(), shot);
    root->hide();
    return image;
}

std::string firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return "sizes differ";
    int count = 0;
    QPoint first(-1, -1);
    // The counter is touched only where pixels differ, so `first` is the topmost difference, and
    // the leftmost one in its row.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0) first = QPoint(x, y);
    return std::to_string(count) + " pixels differ, first at " + std::to_string(first.x()) + "," +
           std::to_string(first.y());
}

TEST(AppStyle, WindowsLookAsInTheBaseStylePixelForPixel)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        QSize size;
    };
    const std::vector<Case> cases = {
        {"tabs on top", [] { return tabs(QTabWidget::North); }, {1000, 700}},
        {"tabs below", [] { return tabs(QTabWidget::South); }, {900, 640}},
        {"tabs on the left", [] { return tabs(QTabWidget::West); }, {700, 520}},
        {"group boxes", groupBoxes, {760, 900}},
        {"scroll bars", [] { return scrollBars(true); }, {940, 660}},
        {"disabled scroll bars", [] { return scrollBars(false); }, {940, 660}},
        {"grid cells", [] { return cells(true); }, {900, 900}},
        {"disabled grid cells", [] { return cells(false); }, {900, 900}},
    };
    for (const char* baseName : {"Fusion", "Windows"}) {
        std::unique_ptr<QStyle> base(QStyleFactory::create(QString::fromLatin1(baseName)));
        ASSERT_TRUE(base) << baseName;
        // Gets an instance of its own, so that the style painting the expected image has no part
        // in the one under test. It is kept for all cases and shots of this base style, 24
        // comparisons.
        AppStyle ours(QStyleFactory::create(QString::fromLatin1(baseName)));
        for (const Case& c : cases) {
            for (Shot shot : {Shot::Whole, Shot::Part, Shot::Scaled}) {
                SCOPED_TRACE(std::string(baseName) + ", " + c.name + ", shot " + std::to_string(int(shot)));
                const QImage expected = paintedIn(base.get(), c.make, c.size, shot);
                const QImage painted = paintedIn(&ours, c.make, c.size, shot);
                // Two null images compare equal, so without this a window that could not be
                // painted at all would pass.
                ASSERT_FALSE(expected.isNull());
                // The message is built only when the check fails, so the slow walk over all pixels
                // costs nothing in a passing run.
                EXPECT_TRUE(painted == expected) << firstDifference(painted, expected);
            }
        }
    }
}

// A scroll bar painted once is shown again from what was painted: again the base style's pixels,
// and other pixels as soon as its position, range or state changes.
TEST(AppStyle, ScrollBarsShownAgainAsTheBaseStylePaintsThem)
{
    std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
    // One object for the whole sequence of cases. The widgets are new each time, so only this
    // style can carry a painted bar from one case to the next.
    AppStyle ours(QStyleFactory::create(QStringLiteral("Fusion")));
    const auto shoot = [](QStyle* style, int value, int maximum, bool enabled) {
        return paintedIn(
            style,
            [&] {
                QWidget* root = scrollBars(enabled);
                for (QScrollBar* bar : root->findChildren<QScrollBar*>())
                    if (bar->orientation() == Qt::Vertical && bar->height() > 600) {
                        // setValue cuts the value to the current range, so the maximum goes first.
                        // In the other order a value above the 1000 that scrollBars() sets would
                        // be lost.
                        bar->setMaximum(maximum);
                        bar->setValue(value);
                    }
                return root;
            },
            {940, 660}, Shot::Whole);
    };
    struct Case {
        int value, maximum;
        bool enabled;
    };
    // The second case repeats the first, then position, range and state change one at a time. The
    // last case returns to the first after all the others, so an older picture must not be mixed
    // up with the later ones.
    for (const Case c : {Case{400, 1000, true}, Case{400, 1000, true}, Case{700, 1000, true}, Case{700, 5000, true}, Case{700, 5000, false},
                         Case{400, 1000, true}}) {
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.maximum) + (c.enabled ? "" : " disabled"));
        const QImage expected = shoot(base.get(), c.value, c.maximum, c.enabled);
        const QImage painted = shoot(&ours, c.value, c.maximum, c.enabled);
        EXPECT_TRUE(painted == expected) << firstDifference(painted, expected);
    }
}

}  // namespace
