#include "platform/ui/PendingEdit.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TypedValueDelegate.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tarvo::ui {

namespace {

// Set while the event that made an editor commit and fail is being delivered.
bool refusedNow = false;

PendingEditor* focusedEditor(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (window && focus->window() != window->window())) return nullptr;
    return dynamic_cast<PendingEditor*>(focus);
}

// A button that gives a command: a push or tool button, not a box or a radio that only chooses.
bool isCommandButton(const QObject* target)
{
    const auto* button = qobject_cast<const QAbstractButton*>(target);
    return button && button->isEnabled() && !qobject_cast<const QCheckBox*>(target) && !qobject_cast<const QRadioButton*>(target);
}

// The window a menu's entry acts in: the window the menu was opened from.
QWidget* windowOfMenu(const QMenu* menu)
{
    for (const QWidget* w = menu ? menu->parentWidget() : nullptr; w; w = w->parentWidget())
        if (!qobject_cast<const QMenu*>(w)) return w->window();
    return QApplication::activeWindow();
}

class CommitBeforeAction : public QObject {
public:
    using QObject::QObject;

private:
    // The press a refusal met here is swallowed here: the refusal's note is spent on it.
    static bool swallowed(bool swallow)
    {
        refusedNow = false;
        return swallow;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (refusedNow) {
                // The press moved the focus out of an editor whose text was refused.
                refusedNow = false;
                return true;
            }
            auto* target = qobject_cast<QWidget*>(watched);
            const bool left = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            // A menu's entry acts on the release (below).
            // The editors of the button's own window first: that window may not be the active one.
            if (target && !qobject_cast<QMenu*>(target) && left && IsOutputCommand(target))
                return swallowed(GuardedEvent(target, [target] { return !CommitPendingEdits(target->window()) || !PostPendingBeforeOutput(); }));
            if (!target) return false;
            // A command that gives up what is typed forgets what the editors have not taken;
            // any other command confirms every editor of its window first (the button may have
            // taken the focus already).
            if (left && isCommandButton(target)) {
                if (!target->property("tarvoForgets").toBool()) return swallowed(GuardedEvent(target, [target] { return !CommitPendingEdits(target->window()); }));
                ForgetPendingEdits(target->window());
                return false;
            }
            QWidget* focus = QApplication::focusWidget();
            // A click into the editor itself is typing, not an action; so is one that a part of
            // the editor let pass to the widgets under it.
            if (!focus || focus == target || focus->isAncestorOf(target)) return false;
            if (focus->rect().contains(focus->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))) return false;
            if (!dynamic_cast<PendingEditor*>(focus)) return false;
            return swallowed(GuardedEvent(target, [] { return !CommitPendingEdit(); }));
        }
        case QEvent::MouseButtonRelease:
            // A menu entry acts on the release.
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                QAction* entry = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                if (!entry || entry->menu() || !entry->isEnabled()) return false;
                if (IsOutputCommand(entry)) return GuardedEvent(watched, [] { return !PostPendingBeforeOutput(); });
                return GuardedEvent(watched, [menu] { return !CommitPendingEdits(windowOfMenu(menu)); });
            }
            return false;
        case QEvent::KeyPress: {
            // Space or Enter on a focused command button, Enter on a menu's entry.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                QAction* entry = menu->activeAction();
                if (key == Qt::Key_Space || !entry || entry->menu() || !entry->isEnabled()) return false;
                if (IsOutputCommand(entry)) return GuardedEvent(watched, [] { return !PostPendingBeforeOutput(); });
                return GuardedEvent(watched, [menu] { return !CommitPendingEdits(windowOfMenu(menu)); });
            }
            if (!isCommandButton(watched)) return false;
            if (IsOutputCommand(watched)) return GuardedEvent(watched, [] { return !PostPendingBeforeOutput(); });
            auto* button = static_cast<QWidget*>(watched);
            return GuardedEvent(watched, [button] { return !CommitPendingEdits(button->window()); });
        }
        case QEvent::Shortcut:
            if (IsOutputCommand(watched)) return GuardedEvent(watched, [] { return !PostPendingBeforeOutput(); });
            return GuardedEvent(watched, [] { return !CommitPendingEdits(nullptr); });
        default:
            return false;
        }
    }
};

// A grid cell's editor hands what is typed to its view when it loses the focus; true unless the
// view refused it (its message comes once the edit has ended).
bool commitCellEditor()
{
    QWidget* focus = QApplication::focusWidget();
    QAbstractItemView* view = ViewOfEditor(focus);
    QWidget* editor = view ? view->indexWidget(view->currentIndex()) : nullptr;
    if (!editor || (editor != focus && !editor->isAncestorOf(focus))) return true;
    refusedNow = false;
    focus->clearFocus();
    const bool refused = refusedNow;
    if (view->isVisible() && !refused) view->setFocus(Qt::OtherFocusReason);
    return !refused;
}

}  // namespace

bool IsOutputCommand(const QObject* target)
{
    if (!target) return false;
    // A command that cannot be given starts nothing.
    if (auto* w = qobject_cast<const QWidget*>(target); w && !w->isEnabled()) return false;
    if (auto* a = qobject_cast<const QAction*>(target); a && !a->isEnabled()) return false;
    const QVariant own = target->property("tarvoOutput");
    if (own.isValid()) return own.toBool();
    QString text;
    if (auto* action = qobject_cast<const QAction*>(target)) text = action->text();
    else if (qobject_cast<const QCheckBox*>(target) || qobject_cast<const QRadioButton*>(target)) return false;
    else if (auto* button = qobject_cast<const QAbstractButton*>(target)) text = button->text();
    else return false;
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    for (const char* word : {"Drukuj", "Wydruk", "Eksport"})
        if (text.startsWith(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

bool PostPendingBeforeOutput()
{
    if (!CommitPendingEdits(nullptr) || !commitCellEditor()) return false;
    return runDataAction([] { data::PostPendingRows(); });
}

bool CommitPendingEdit(QWidget* window)
{
    PendingEditor* e = focusedEditor(window);
    return !e || e->commitPending();
}

bool CommitPendingEdits(QWidget* window)
{
    if (!window) {
        QWidget* focus = QApplication::focusWidget();
        window = focus ? focus->window() : QApplication::activeWindow();
    }
    if (!CommitPendingEdit(window)) return false;
    if (!window) return true;
    const QList<QWidget*> widgets = window->window()->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        auto* e = dynamic_cast<PendingEditor*>(w);
        if (e && w->isEnabled() && e->holdsPending() && !e->commitPending()) return false;
    }
    return true;
}

void NoteRefusedCommit()
{
    if (refusedNow) return;
    refusedNow = true;
    QTimer::singleShot(0, [] { refusedNow = false; });
}

namespace {

// Keeps a refused text whole and selected under the mouse until a key is pressed in its editor.
class RefusedSelection : public QObject {
public:
    RefusedSelection(QWidget* editor, QLineEdit* line) : QObject(editor), editor_(editor), line_(line)
    {
        setObjectName(QStringLiteral("tarvoRefusedSelection"));
        editor->installEventFilter(this);
        if (line != editor) line->installEventFilter(this);
        // The text shown anew by the program (the stored value again) is no refused text.
        connect(line, &QLineEdit::textChanged, this, [this] { active = false; });
    }
    bool active = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!active) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            if (watched != line_) return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool left = event->type() == QEvent::MouseMove ? (mouse->buttons() & Qt::LeftButton) : mouse->button() == Qt::LeftButton;
            if (!left) return false;
            // No caret is placed and nothing is unselected: the whole refused text stays selected.
            if (!editor_->hasFocus()) editor_->setFocus(Qt::MouseFocusReason);
            line_->selectAll();
            return true;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr)
                return false;
            // The key replaces the selected text (or moves in it): the refusal is over.
            active = false;
            return false;
        }
        case QEvent::FocusOut: {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) active = false;
            return false;
        }
        default:
            return false;
        }
    }

private:
    QWidget* editor_;
    QLineEdit* line_;
};

QLineEdit* lineOf(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line;
    if (qobject_cast<QAbstractSpinBox*>(editor)) return editor->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

RefusedSelection* selectionOf(const QWidget* editor)
{
    return editor ? editor->findChild<RefusedSelection*>(QStringLiteral("tarvoRefusedSelection"), Qt::FindDirectChildrenOnly) : nullptr;
}

// Digits after the decimal comma (or dot) of a number typed, trailing zeros aside; 0 for a text
// that is no plain number (the field tells what is wrong with it).
int typedDecimals(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    const qsizetype point = std::max(t.indexOf(QLatin1Char(',')), t.indexOf(QLatin1Char('.')));
    for (qsizetype i = 0; i < t.size(); ++i)
        if (i != point && !t[i].isDigit()) return 0;
    if (point < 0) return 0;
    qsizetype end = t.size();
    while (end > point + 1 && t[end - 1] == QLatin1Char('0')) --end;
    return int(end - point - 1);
}

// The decimals the field takes typed: those it shows, at least the two of an amount; -1 for a
// field that is no number with decimals.
int decimalsTaken(const data::Field& field)
{
    if (field.DataType() != data::FieldType::Float && field.DataType() != data::FieldType::Decimal) return -1;
    const QString& format = field.Def().displayFormat;
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    int shown = format.isEmpty() ? 2 : 0;
    if (point >= 0)
        for (qsizetype i = point + 1; i < format.size() && (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')); ++i) ++shown;
    return std::max(shown, 2);
}

}  // namespace

void ForgetPendingEdits(QWidget* window)
{
    if (!window) return;
    const QList<QWidget*> widgets = window->window()->findChildren<QWidget*>();
    for (QWidget* w : widgets)
        if (auto* e = dynamic_cast<PendingEditor*>(w); e && e->holdsPending()) e->forgetPending();
}

void SelectRefused(QWidget* editor)
{
    QLineEdit* line = lineOf(editor);
    if (!line) return;
    RefusedSelection* keeper = selectionOf(editor);
    if (!keeper) keeper = new RefusedSelection(editor, line);
    if (editor->isVisible() && !editor->hasFocus()) editor->setFocus(Qt::OtherFocusReason);
    line->selectAll();
    keeper->active = true;
}

bool ShowsRefused(const QWidget* editor)
{
    const RefusedSelection* keeper = selectionOf(editor);
    return keeper && keeper->active;
}

QString TooManyDecimalsText(const QString& name, const QString& typed, int decimals)
{
    static const char* const words[] = {"zero miejsc", "jedno miejsce", "dwa miejsca", "trzy miejsca", "cztery miejsca"};
    const QString most = decimals >= 0 && decimals < 5 ? QString::fromUtf8(words[decimals]) : QStringLiteral("%1 miejsc").arg(decimals);
    if (name.isEmpty()) return QStringLiteral("Wartość \"%1\" ma więcej niż %2 po przecinku.").arg(typed.trimmed(), most);
    return QStringLiteral("Wartość \"%1\" w polu \"%2\" ma więcej niż %3 po przecinku.").arg(typed.trimmed(), name, most);
}

void CheckTypedDecimals(const QString& text, int decimals, const QString& name)
{
    if (decimals >= 0 && typedDecimals(text) > decimals) throw data::Refusal(TooManyDecimalsText(name, text, decimals));
}

void CheckTypedDecimals(const data::Field& field, const QString& text, const QString& name)
{
    CheckTypedDecimals(text, decimalsTaken(field), name.isEmpty() ? field.DisplayLabel() : name);
}

QString EditorCaption(const QWidget* editor, const QString& fallback)
{
    if (!editor) return fallback;
    // The label that names the editor (its buddy), as the window shows it.
    for (const QLabel* l : editor->window()->findChildren<QLabel*>())
        if (l->buddy() == editor) {
            QString text = l->text().remove(QLatin1Char('&')).trimmed();
            if (text.endsWith(QLatin1Char(':'))) text.chop(1);
            return text.trimmed();
        }
    return editor->accessibleName().isEmpty() ? fallback : editor->accessibleName();
}

void InstallCommitBeforeAction()
{
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    auto* filter = new CommitBeforeAction(qApp);
    qApp->installEventFilter(filter);
    installed = filter;
}

}  // namespace tarvo::ui
