// Windows of the program stay on a 1280 × 800 screen as they show, move and grow.

#include "platform/ui/GuardedDialog.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tarvo;

namespace {

// The room the tests' screen leaves a window's own area: the screen less a title bar.
QRect room() { return QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 30, 0, 0); }

// A window with a panel of a given least size above a button at its foot, and a panel that shows
// on demand under it.
struct Window {
    explicit Window(QSize panel, QSize extra = {0, 0})
    {
        auto* l = new QVBoxLayout(&dialog);
        top = new QLabel(QStringLiteral("Panel"), &dialog);
        top->setMinimumSize(panel);
        l->addWidget(top);
        more = new QLabel(QStringLiteral("Więcej"), &dialog);
        more->setMinimumSize(extra);
        more->hide();
        l->addWidget(more);
        foot = new QPushButton(QStringLiteral("Zamknij"), &dialog);
        l->addWidget(foot);
    }
    // Whether the user can bring the button into sight: it lies within the window, or in a scrolled
    // area that scrolls to it.
    bool footInReach()
    {
        QApplication::processEvents();
        for (QWidget* w = foot->parentWidget(); w && w != &dialog; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(foot);
                break;
            }
        QApplication::processEvents();
        const QRect seen(foot->mapTo(&dialog, foot->visibleRegion().boundingRect().topLeft()), foot->visibleRegion().boundingRect().size());
        return dialog.rect().contains(seen) && seen.height() == foot->height() && seen.width() > 0;
    }
    ui::GuardedDialog dialog;
    QLabel* top;
    QLabel* more;
    QPushButton* foot;
};

}  // namespace

TEST(ScreenFit, AWindowShowsInsideTheScreenWithItsControlsInReach)
{
    const struct {
        const char* what;
        QSize panel;    // the least size of its contents
        QSize asked;    // the size the window sets itself (none: its contents')
        QPoint placed;  // where it is put before it shows (none: where Qt puts it)
    } cases[] = {
        {"fits where it is", {400, 300}, {}, {}},
        {"sized larger than the screen", {400, 300}, {1500, 1100}, {}},
        {"placed off the screen's corner", {400, 300}, {}, {1100, 700}},
        {"placed above and left of the screen", {400, 300}, {}, {-200, -50}},
        {"contents taller than the screen", {400, 1200}, {}, {}},
        {"contents wider and taller than the screen", {1500, 1200}, {}, {300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window w(c.panel);
        w.dialog.setWindowTitle(QLatin1String(c.what));  // a window opened again stands where it closed
        if (c.asked.isValid()) w.dialog.resize(c.asked);
        if (!c.placed.isNull()) w.dialog.move(c.placed);
        w.dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(room().contains(w.dialog.geometry())) << w.dialog.x() << "," << w.dialog.y() << " " << w.dialog.width() << " x " << w.dialog.height();
        EXPECT_TRUE(w.footInReach());
        EXPECT_TRUE(w.top->isVisible());
        EXPECT_TRUE(w.more->isHidden());
        w.dialog.close();
    }
}

// A panel that shows later grows the window within the screen; hidden again, the window has its
// size from before. A size the user gives the window in between stays.
TEST(ScreenFit, AWindowGrownByAPanelStaysOnTheScreenAndShrinksBackWhenThePanelHides)
{
    const struct {
        const char* what;
        QSize extra;
    } cases[] = {
        {"a panel the screen holds", {300, 250}},
        {"a panel taller than the screen", {300, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window w({400, 300}, c.extra);
        w.dialog.setWindowTitle(QLatin1String(c.what));
        w.dialog.show();
        w.dialog.move(200, 200);
        QApplication::processEvents();
        const QSize before = w.dialog.size();
        w.more->show();
        QApplication::processEvents();
        EXPECT_GT(w.dialog.height(), before.height());
        EXPECT_TRUE(room().contains(w.dialog.geometry())) << w.dialog.y() << " " << w.dialog.height();
        EXPECT_TRUE(w.footInReach());
        w.more->hide();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(w.dialog.size(), before);
        EXPECT_TRUE(w.footInReach());

        w.more->show();
        QApplication::processEvents();
        w.dialog.resize(w.dialog.width() + 40, w.dialog.height());
        QApplication::processEvents();
        const QSize chosen = w.dialog.size();
        w.more->hide();
        QApplication::processEvents();
        EXPECT_EQ(w.dialog.size(), chosen);
        w.dialog.close();
    }
}
