#pragma once
// Every print a way into the program offers, prepared as a user prepares it: each window the way
// opens (and each window opened from it by a print button) is looked at on every page, band and
// choice (WindowWalk); on each, the commands that make what a window prints are pressed first (the
// organ plan counted, a cross-section or history filtered, a schedule counted, the units narrowed
// to those with documents), and then its print buttons ("Drukuj", "Podgląd", "Wydruk") for every
// entry of the window's list of prints and every kind of its first group of choices.
// Each preview that shows is read: a date written year first ("2011-01-01") or a text ending in a
// dash with nothing after it ("Źródło finans. brak źródła -") is a finding. Windows of other kinds
// (a file or printer dialog) are closed unread.

#include "support/WindowCheck.h"
#include "support/WindowHands.h"
#include "support/WindowWalk.h"

#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

namespace tarvo::test {

namespace print_walk {

using window_check::danglingDash;

// Runs `act`; every modal window that shows meanwhile (one at a time, a nested one by the handler
// of the one below it) goes to `handle`, which must close it.
inline void WhileActing(const std::function<void()>& act, const std::function<void(QWidget*)>& handle)
{
    struct Poll {
        bool armed = true;
        QPointer<QWidget> below;
        std::function<void(QWidget*)> handle;
        void next(const std::shared_ptr<Poll>& self)
        {
            QTimer::singleShot(20, [self] {
                if (!self->armed) return;
                QWidget* w = QApplication::activeModalWidget();
                if (w && w != self->below && w->isVisible() && qobject_cast<QDialog*>(w) && !w->inherits("tarvo::ui::WaitWindow") &&
                    !QApplication::activePopupWidget()) {
                    QPointer<QWidget> alive(w);
                    self->handle(w);
                    QApplication::processEvents();
                    // Whatever the handler left open is closed: the way must go on.
                    if (alive && alive->isVisible()) alive->hide();
                }
                self->next(self);
            });
        }
    };
    auto poll = std::make_shared<Poll>();
    poll->below = QApplication::activeModalWidget();
    poll->handle = handle;
    poll->next(poll);
    act();
    poll->armed = false;
}

}  // namespace print_walk

class PrintWalk {
public:
    // "way "window" page → "title": finding".
    QStringList faults;
    // The prints prepared: "way "window" page → title (pages)".
    QStringList prints;
    // Messages shown on the way: "where: text".
    QStringList messages;
    // The windows looked at: "way "window"".
    QStringList opened;
    // The preparing commands pressed: "way "window" page [command]".
    QStringList pressed;
    // No more than so many prints from one window (its kinds times its entries).
    int printsPerWindow = 60;

    void through(const QString& way, const std::function<void()>& open)
    {
        ui::ScriptedDialogService answers;
        ui::ScopedDialogService scope(&answers);
        answers.onShow = [&](const ui::DialogRequest& r) { messages << way + QStringLiteral(": ") + r.text; };
        print_walk::WhileActing(open, [&](QWidget* w) { visit(way, w); });
    }

    // The texts of a prepared report that a reader finds written wrong.
    static QStringList ReportFindings(const report::PreparedReport& r)
    {
        QStringList out;
        for (int page = 0; page < int(r.pages.size()); ++page)
            for (const report::PreparedItem& it : r.pages[size_t(page)].items) {
                if (it.kind != report::PreparedItem::Text) continue;
                for (const QString& line : it.text.split(QLatin1Char('\n'))) {
                    if (window_check::isoDate(line)) out << QStringLiteral("page %1: date written year first: %2").arg(page + 1).arg(line);
                    else if (print_walk::danglingDash(line)) out << QStringLiteral("page %1: ends in a dash: %2").arg(page + 1).arg(line);
                }
            }
        out.removeDuplicates();
        return out;
    }

private:
    void visit(const QString& where, QWidget* w)
    {
        if (auto* preview = qobject_cast<report::ReportPreview*>(w)) {
            const report::PreparedReport& r = preview->report().Prepared();
            const QString title = where + QStringLiteral(" → \"") + w->windowTitle() + QLatin1Char('"');
            prints << title + QStringLiteral(" (%1)").arg(r.pages.size());
            for (const QString& f : ReportFindings(r))
                if (!faults.contains(title + QStringLiteral(": ") + f)) faults << title + QStringLiteral(": ") + f;
            preview->reject();
            return;
        }
        // A file, printer or message box of Qt's own: nothing of ours to print from.
        if (!QString::fromLatin1(w->metaObject()->className()).startsWith(QLatin1String("tarvo::"))) {
            w->close();
            return;
        }
        const QString window = where + QStringLiteral(" \"") + w->windowTitle() + QLatin1Char('"');
        opened << window;
        // The first row of each list chosen, as a user opens a document before printing it.
        chooseFirstRows(w);
        int printed = 0;
        QSet<QAbstractButton*> prepared;
        QSet<QString> done;
        QString after;  // " after [command]..." of the commands this window's prints wait for
        LookAtEveryPage(
            w,
            [&](const QString& page) {
                prepare(w, window + page, prepared, after);
                printAll(w, window + page, printed, done, after);
            },
            {},
            [&](const ui::DialogRequest& r) { messages << window + QStringLiteral(": ") + r.text; });
        w->close();
        QApplication::processEvents();
    }

    // The commands a window's prints wait for, and the choices that narrow a list to what has
    // documents to print.
    static bool preparingButton(QAbstractButton* b)
    {
        static const QStringList commands = {QStringLiteral("Licz plan organu"), QStringLiteral("Filtruj"),
                                             QStringLiteral("Przelicz harmonogram")};
        static const QStringList narrowing = {QStringLiteral("Ukryj jednostki bez wniosków")};
        const QString text = window_check::plainText(b->text()).trimmed();
        if (qobject_cast<QCheckBox*>(b)) return narrowing.contains(text) && !b->isChecked();
        return !qobject_cast<QRadioButton*>(b) && commands.contains(text);
    }

    // Chooses the first row of each list the page shows with none chosen, then presses, once in
    // the window's life, each preparing command the window shows now and chooses the first row of
    // each list the command filled, as a user does before printing.
    // The prints that follow are labelled " after [command]" for each command pressed.
    void prepare(QWidget* w, const QString& where, QSet<QAbstractButton*>& done, QString& after)
    {
        chooseFirstRows(w);
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (!w->isVisible() || done.contains(b) || !b->isVisibleTo(w) || !b->isEnabled() || b->window() != w || !preparingButton(b))
                continue;
            done.insert(b);
            const QString command = QStringLiteral(" [") + window_check::plainText(b->text()).trimmed() + QLatin1Char(']');
            const QString at = where + command;
            pressed << at;
            after += (after.isEmpty() ? QStringLiteral(" after") : QString()) + command;
            print_walk::WhileActing([&] { hands::Click(b); }, [&](QWidget* shown) { visit(at, shown); });
            QApplication::processEvents();
            chooseFirstRows(w);
        }
    }

    // The first row of each list the window shows with none chosen.
    static void chooseFirstRows(QWidget* w)
    {
        for (int pass = 0; pass < 2 && w->isVisible(); ++pass)
            for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
                if (!view->isVisible() || !view->isEnabled() || qobject_cast<QHeaderView*>(view) || qobject_cast<QListWidget*>(view) ||
                    !view->model() || view->model()->rowCount() == 0 || view->window() != w || view->currentIndex().isValid())
                    continue;
                hands::ClickRow(view, 0);
                QApplication::processEvents();
            }
    }

    static bool printButton(QAbstractButton* b)
    {
        if (qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b)) return false;
        static const QRegularExpression words(QStringLiteral("^(Drukuj|Podgląd|Wydruk)"), QRegularExpression::CaseInsensitiveOption);
        return words.match(window_check::plainText(b->text()).trimmed()).hasMatch();
    }

    // Every print button of the window as it shows now, for each kind of its first group of
    // choices and each entry of its list of prints; one the window printed before (on another of
    // its pages: the same kind, entry and button) is not printed again.
    void printAll(QWidget* w, const QString& where, int& printed, QSet<QString>& done, const QString& after)
    {
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(w) && b->isEnabled() && printButton(b) && b->window() == w) buttons << b;
        if (buttons.isEmpty()) return;
        QList<QAbstractButton*> kinds{nullptr};
        for (QButtonGroup* g : w->findChildren<QButtonGroup*>()) {
            if (!g->exclusive() || g->buttons().size() < 2) continue;
            QList<QAbstractButton*> radios;
            for (QAbstractButton* b : g->buttons())
                if (qobject_cast<QRadioButton*>(b) && b->isVisibleTo(w) && b->isEnabled()) radios << b;
            if (radios.size() < 2) continue;
            kinds = radios;
            break;
        }
        QAbstractButton* firstKind = kinds.front();
        for (QAbstractButton* kind : kinds) {
            if (!w->isVisible()) return;
            if (kind && !kind->isChecked()) {
                hands::Click(kind);
                QApplication::processEvents();
            }
            QListWidget* entries = nullptr;
            for (QListWidget* l : w->findChildren<QListWidget*>())
                if (l->isVisibleTo(w) && l->count() > 0 && l->count() <= 40) entries = l;
            const int rows = entries ? entries->count() : 1;
            for (int row = 0; row < rows; ++row) {
                if (entries) entries->setCurrentRow(row);
                for (QAbstractButton* b : buttons) {
                    if (printed >= printsPerWindow || !w->isVisible() || !b->isVisibleTo(w) || !b->isEnabled()) continue;
                    const QString choice = (kind ? QStringLiteral(" [") + window_check::plainText(kind->text()) + QLatin1Char(']') : QString()) +
                                           (entries && entries->currentItem() ? QStringLiteral(" [") + entries->currentItem()->text() + QLatin1Char(']')
                                                                              : QString());
                    const QString key = QString::number(quintptr(b)) + choice;
                    if (done.contains(key)) continue;
                    done.insert(key);
                    ++printed;
                    const QString at = where + choice + after;
                    print_walk::WhileActing([&] { hands::Click(b); }, [&](QWidget* shown) { visit(at, shown); });
                    QApplication::processEvents();
                }
            }
        }
        if (firstKind && w->isVisible() && !firstKind->isChecked()) hands::Click(firstKind);
    }
};

}  // namespace tarvo::test
