/*
 * Turns a message into a button answer: through a modal QMessageBox, from a scripted queue, or
 * from the silent service while nothing is installed. The shorthands build a DialogRequest in
 * ask() and hand it to the virtual show(), the one method that differs between services. dialogs()
 * and setDialogService() work on one raw pointer that is not owned here, so an installed service
 * must be taken out again before it is destroyed. That pointer, the hook and the key pause are
 * process-wide and have no lock.
 */
#include "platform/ui/DialogService.h"
#include "platform/ui/DialogChecks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace tarvo::ui {

QString captionFor(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning: return QStringLiteral("Uwaga");
    case DialogKind::Error: return QStringLiteral("Błąd");
    case DialogKind::Information: return QStringLiteral("Informacja");
    case DialogKind::Confirmation: return QStringLiteral("Potwierdź");
    case DialogKind::Plain: return QString();
    }
    return QString();
}

// The ampersand marks the letter that presses the button together with Alt. None has no text.
QString buttonText(Button b)
{
    switch (b) {
    case Button::Ok: return QStringLiteral("OK");
    case Button::Cancel: return QStringLiteral("Anuluj");
    case Button::Yes: return QStringLiteral("&Tak");
    case Button::No: return QStringLiteral("&Nie");
    case Button::Ignore: return QStringLiteral("&Ignoruj");
    case Button::Abort: return QStringLiteral("&Przerwij");
    case Button::Retry: return QStringLiteral("&Ponów");
    case Button::None: break;
    }
    return QString();
}

Button enterButton(const DialogRequest& r)
{
    if (r.buttons.empty()) return Button::Ok;
    if (r.defaultButton != Button::None) return r.defaultButton;
    // The order of the list decides only between "Tak" and "OK": {No, Yes} gives Yes, while
    // {Retry, Cancel} falls through to its first button, Retry.
    for (Button b : r.buttons)
        if (b == Button::Yes || b == Button::Ok) return b;
    return r.buttons.front();
}

QString shownLines(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            out += c;
            continue;
        }
        out += QLatin1Char('\n');
        // Its partner of the other kind right after it belongs to the same break.
        const QChar partner = c == QLatin1Char('\r') ? QLatin1Char('\n') : QLatin1Char('\r');
        // Only the other kind is skipped, so "\n\n" stays two breaks and "\r\n\r\n" gives two, not
        // four. The bounds test comes first because a text may end in a break.
        if (i + 1 < text.size() && text[i + 1] == partner) ++i;
    }
    return out;
}

// For display only: the result holds invisible characters and no longer compares equal to the
// request's text. "XXVIII/190/2026" grows from 15 to 17 characters, while a dash with a space on
// either side gets no joiner.
QString shownText(const QString& text)
{
    const QString lines = shownLines(text);
    QString out;
    out.reserve(lines.size() + 8);
    // A word joiner after a slash or hyphen that stands between two characters of a word: the
    // line breaker would otherwise take it for a place to break.
    const QChar joiner(0x2060);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QChar c = lines[i];
        out += c;
        const bool joins = c == QLatin1Char('/') || c == QLatin1Char('-');
        if (joins && i > 0 && i + 1 < lines.size() && !lines[i - 1].isSpace() && !lines[i + 1].isSpace()) out += joiner;
    }
    return out;
}

bool QuestionWithoutChoice(const DialogRequest& request)
{
    if (request.kind != DialogKind::Confirmation) return false;
    // An empty list passes the loop and counts as OK alone; {Ok, Cancel} offers a choice and gives
    // false.
    for (Button b : request.buttons)
        if (b != Button::Ok) return false;
    return true;
}

namespace {

std::function<void(const DialogRequest&)>& questionWithoutChoiceHook()
{
    // Made on first use, so a hook can be set even while other static objects are still being
    // constructed. Returned by reference, so that setting and calling reach the same object.
    static std::function<void(const DialogRequest&)> hook;
    return hook;
}

}  // namespace

std::function<void(const DialogRequest&)> setQuestionWithoutChoiceHook(std::function<void(const DialogRequest&)> hook)
{
    return std::exchange(questionWithoutChoiceHook(), std::move(hook));
}

void DialogService::warning(const QString& text) { ask(DialogKind::Warning, text, {Button::Ok}); }
void DialogService::error(const QString& text) { ask(DialogKind::Error, text, {Button::Ok}); }
void DialogService::information(const QString& text) { ask(DialogKind::Information, text, {Button::Ok}); }

bool DialogService::confirm(const QString& text, Button defaultButton)
{
    // Whatever is not Yes counts as a refusal, including the Cancel that stands for a box closed
    // without a button.
    return ask(DialogKind::Confirmation, text, {Button::Yes, Button::No}, defaultButton) == Button::Yes;
}

Button DialogService::ask(DialogKind kind, const QString& text, std::vector<Button> buttons, Button defaultButton)
{
    DialogRequest r;
    r.kind = kind;
    r.caption = captionFor(kind);
    r.text = text;
    r.buttons = std::move(buttons);
    r.defaultButton = defaultButton;
    // The request lives only for this call; a service that keeps it must store a copy, as the
    // scripted one does.
    return show(r);
}

namespace {

class SilentDialogService : public DialogService {
public:
    // The default button plays no part here: confirm() lists Yes first and so gets true from this
    // service.
    Button show(const DialogRequest& r) override { return r.buttons.empty() ? Button::Ok : r.buttons.front(); }
};

SilentDialogService silentService;
DialogService* current = nullptr;

int typeAheadPause = 600;

// Drops the keys that reach a box before it has stood on the screen for the pause: they were typed
// ahead, for the window under it.
class TypeAheadGuard : public QObject {
public:
    explicit TypeAheadGuard(QWidget* box) : box_(box)
    {
        // Started here as well, so that elapsed() is valid should a key arrive before the Show
        // event.
        shown_.start();
        // Keys go to the focused child, usually a button, and not to the box, so the filter sits
        // on the application and sees them first. QObject takes it off again on destruction.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // Counted from the moment the box shows.
            if (watched == box_) shown_.restart();
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut: {
            auto* w = qobject_cast<QWidget*>(watched);
            // Objects that are not widgets, such as the native window's handle, pass; the key is
            // caught when it comes on to a widget of the box. With a pause of 600, a key after 450
            // ms is dropped and one after 600 ms gets through.
            if (!w || (w != box_ && !box_->isAncestorOf(w)) || shown_.elapsed() >= typeAheadPause) return false;
            // Returning true alone would let Qt offer the key to the parent widget; accepting it
            // ends the delivery.
            event->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget* box_;
    QElapsedTimer shown_;
};

class WidgetDialogService : public DialogService {
public:
    Button show(const DialogRequest& r) override
    {
        QMessageBox box(QApplication::activeWindow());
        // Declared after the box, so it is destroyed first and its pointer to the box stays valid
        // throughout.
        const TypeAheadGuard guard(&box);
        const DialogKind kind = QuestionWithoutChoice(r) ? DialogKind::Information : r.kind;
        switch (kind) {
        case DialogKind::Warning: box.setIcon(QMessageBox::Warning); break;
        case DialogKind::Error: box.setIcon(QMessageBox::Critical); break;
        case DialogKind::Information: box.setIcon(QMessageBox::Information); break;
        case DialogKind::Confirmation: box.setIcon(QMessageBox::Question); break;
        case DialogKind::Plain: box.setIcon(QMessageBox::NoIcon); break;
        }
        // When the kind was changed above, the old kind's standard caption goes with it:
        // "Potwierdź" over a lone OK becomes "Informacja". A caption that the caller chose stays.
        const bool ownCaption = !r.caption.isNull() && !(kind != r.kind && r.caption == captionFor(r.kind));
        box.setWindowTitle(ownCaption ? r.caption : captionFor(kind));
        box.setText(shownText(r.text));
        std::vector<Button> buttons = r.buttons.empty() ? std::vector<Button>{Button::Ok} : r.buttons;
        std::vector<std::pair<QAbstractButton*, Button>> map;
        for (Button b : buttons) {
            QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
            if (b == Button::No) role = QMessageBox::NoRole;
            else if (b == Button::Yes) role = QMessageBox::YesRole;
            else if (b == Button::Cancel || b == Button::Abort) role = QMessageBox::RejectRole;
            else if (b == Button::Ignore || b == Button::Retry) role = QMessageBox::ActionRole;
            QPushButton* pb = box.addButton(buttonText(b), role);
            map.emplace_back(pb, b);
            if (b == r.defaultButton) box.setDefaultButton(pb);
            // Without Cancel, Qt picks the Escape button itself: a lone button, or the only one
            // with a reject or no role. Escape on a Yes/No box therefore answers No.
            if (b == Button::Cancel) box.setEscapeButton(pb);
        }
        box.exec();
        // For buttons added this way exec() returns no usable code, so the clicked button is
        // looked up by its pointer.
        for (auto& [w, b] : map)
            if (box.clickedButton() == w) return b;
        return Button::Cancel;
    }
};

}  // namespace

DialogService& dialogs() { return current ? *current : silentService; }

DialogService* setDialogService(DialogService* service)
{
    DialogService* previous = current;
    current = service;
    return previous;
}

std::unique_ptr<DialogService> makeWidgetDialogService() { return std::make_unique<WidgetDialogService>(); }

// Read at each key, so a change also reaches a box already on screen; 0 lets every key through.
int setTypeAheadPause(int milliseconds) { return std::exchange(typeAheadPause, milliseconds); }

Button ScriptedDialogService::show(const DialogRequest& request)
{
    // Recorded before the callbacks run, so they already find this request in shown(). The queue
    // is read after them, so onShow may still call answer() for this very dialog.
    shown_.push_back(request);
    if (QuestionWithoutChoice(request) && questionWithoutChoiceHook()) questionWithoutChoiceHook()(request);
    if (onShow) onShow(request);
    if (!answers_.empty()) {
        Button b = answers_.front();
        answers_.erase(answers_.begin());
        // None is the mark left by pressEnter(), resolved only now because the default depends on
        // the request: confirmIrreversible() gets No.
        return b == Button::None ? enterButton(request) : b;
    }
    return request.buttons.empty() ? Button::Ok : request.buttons.front();
}

QStringList ScriptedDialogService::texts() const
{
    QStringList out;
    for (const auto& r : shown_) out << r.text;
    return out;
}

}  // namespace tarvo::ui
