#include "platform/ui/ScreenFit.h"

#include "platform/ui/Guarded.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace tarvo::ui {

namespace {

// What a title bar takes where the window manager has not said (yet, or at all: the offscreen
// screen of the tests has no frames).
constexpr int kTitleBar = 30;

const char* const kScrolledName = "screenFitContents";

// The frame around the window's own area as the window manager draws it, with room for a title
// bar at least.
QMargins frameOf(const QWidget* w)
{
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    QMargins m(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(), frame.bottom() - inner.bottom());
    m.setTop(std::max(m.top(), kTitleBar));
    return m;
}

// The widgets a layout places itself, through its nested layouts.
void laidOut(QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) out << w;
        else if (QLayout* l = item->layout()) laidOut(l, out);
    }
}

// The window's contents moved into a scroll area that fills it: the window may then be smaller
// than its layout's minimum and the user scrolls to what lies beyond. Widgets that stand over the
// contents on their own (not laid out) stay in front.
QWidget* scrollContents(QWidget* w)
{
    if (QWidget* done = w->findChild<QWidget*>(QLatin1String(kScrolledName))) return done;
    QLayout* layout = w->layout();
    if (!layout) return nullptr;
    QList<QWidget*> placed;
    laidOut(layout, placed);
    QList<bool> hidden;
    for (QWidget* p : placed) hidden << p->isHidden();
    const QObjectList before = w->children();

    auto* contents = new QWidget;
    contents->setObjectName(QLatin1String(kScrolledName));
    contents->setLayout(layout);  // takes the layout with the widgets it places
    for (int i = 0; i < placed.size(); ++i) placed[i]->setVisible(!hidden[i]);
    auto* scroll = new QScrollArea(w);
    scroll->setObjectName(QStringLiteral("screenFitScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(contents);
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    scroll->show();
    for (QObject* o : before)
        if (auto* free = qobject_cast<QWidget*>(o); free && !free->isWindow() && free->parentWidget() == w) free->raise();
    outer->activate();
    return contents;
}

class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("screenKeeper"));
        window->installEventFilter(this);
    }

    void fit()
    {
        pending_ = false;
        if (!window_ || !window_->isWindow()) return;
        const QRect room = WindowRoom(window_);
        if (!room.isValid()) return;
        fitting_ = true;
        QSize size = window_->size();
        if (size.width() > room.width() || size.height() > room.height()) {
            const QSize least = window_->minimumSize().expandedTo(window_->minimumSizeHint());
            if (least.width() > room.width() || least.height() > room.height()) {
                watchContents(scrollContents(window_));
                // The upright scroll bar takes its room beside the contents, not from them.
                if (least.height() > room.height()) size.rwidth() += window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window_);
            }
            window_->setMinimumSize(window_->minimumSize().boundedTo(room.size()));
            size = size.boundedTo(room.size());
            window_->resize(size);
        }
        const QRect at = window_->geometry();
        QPoint place = at.topLeft();
        place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - at.width())));
        place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() + 1 - at.height())));
        // move() places the frame; the frame stands where it stands relative to the window's area.
        if (place != at.topLeft()) window_->move(window_->pos() + (place - at.topLeft()));
        fitting_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return GuardedEvent(this, [&] {
            if (watched == window_) {
                switch (event->type()) {
                case QEvent::Show: fit(); break;
                case QEvent::Resize:
                    if (!fitting_) noteGrowth(*static_cast<QResizeEvent*>(event));
                    later();
                    break;
                case QEvent::Move: later(); break;
                case QEvent::LayoutRequest: later(); break;
                default: break;
                }
            } else if (event->type() == QEvent::LayoutRequest) {
                later();
            }
            return false;
        });
    }

private:
    // A window whose layout asked for more than it had grew on its own: the size before is kept to
    // return to once the layout asks for no more than that again. A size the user gives it ends that.
    void noteGrowth(const QResizeEvent& e)
    {
        if (!window_->isVisible() || !e.oldSize().isValid()) return;
        const QSize now = e.size(), was = e.oldSize(), least = window_->minimumSize();
        const bool forced = (now.width() > was.width() && now.width() == least.width()) ||
                            (now.height() > was.height() && now.height() == least.height());
        if (forced) {
            if (!grownFrom_.isValid()) grownFrom_ = was;
        } else {
            grownFrom_ = QSize();
        }
    }

    // What the window's contents ask for now, in the window's own size.
    QSize wanted() const
    {
        if (contents_) {
            auto* scroll = qobject_cast<QScrollArea*>(contents_->parentWidget() ? contents_->parentWidget()->parentWidget() : nullptr);
            const QSize chrome = scroll ? window_->size() - scroll->viewport()->size() : QSize();
            return contents_->minimumSizeHint() + chrome;
        }
        return window_->minimumSizeHint().expandedTo(window_->minimumSize());
    }

    void later()
    {
        if (pending_ || fitting_ || !window_ || !window_->isVisible()) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            RunGuarded(this, [this] {
                if (!window_) return;
                if (grownFrom_.isValid()) {
                    const QSize need = wanted();
                    if (need.width() <= grownFrom_.width() && need.height() <= grownFrom_.height() && window_->size() != grownFrom_) {
                        const QSize back = grownFrom_;
                        grownFrom_ = QSize();
                        fitting_ = true;
                        window_->resize(back);
                        fitting_ = false;
                    }
                }
                fit();
            });
        });
    }

    void watchContents(QWidget* contents)
    {
        if (!contents || contents == contents_) return;
        contents_ = contents;
        contents->installEventFilter(this);
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> contents_;
    QSize grownFrom_;
    bool pending_ = false;
    bool fitting_ = false;
};

}  // namespace

QRect WindowRoom(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return {};
    return screen->availableGeometry().marginsRemoved(frameOf(window));
}

namespace {

ScreenKeeper* keeperOf(QWidget* window)
{
    // The keeper is the window's only child by that name.
    if (QObject* k = window->findChild<QObject*>(QStringLiteral("screenKeeper"), Qt::FindDirectChildrenOnly)) return static_cast<ScreenKeeper*>(k);
    return new ScreenKeeper(window);
}

}  // namespace

void FitToScreen(QWidget* window) { keeperOf(window)->fit(); }

void KeepOnScreen(QWidget* window) { keeperOf(window); }

}  // namespace tarvo::ui
