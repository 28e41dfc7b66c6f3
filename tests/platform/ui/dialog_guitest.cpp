// The messages on screen: a line feed and a carriage return written side by side make one line
// break, in either order, so that a message shows no empty line it was not written with; a word
// is never broken across lines.

#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tarvo::ui;

TEST(WidgetDialogs, ALineFeedAndACarriageReturnMakeOneLineBreak)
{
    const auto service = makeWidgetDialogService();
    ScopedDialogService scope(service.get());
    const struct {
        const char* written;
        const char* shown;
    } cases[] = {
        {"Limit nie może być mniejszy.\n\rMinimalna wartosc limitu: 600", "Limit nie może być mniejszy.\nMinimalna wartosc limitu: 600"},
        {"Operacja nie powiodła się.\r\n\r\nSpróbuj ponownie.", "Operacja nie powiodła się.\n\nSpróbuj ponownie."},
        {"Czy zapisać mimo to?\rTak", "Czy zapisać mimo to?\nTak"},
        {"Jedna linia", "Jedna linia"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        QString seen;
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = box->text();
            box->buttons().front()->click();
        });
        dialogs().information(QString::fromUtf8(c.written));
        EXPECT_EQ(seen, QString::fromUtf8(c.shown));
    }
}

// On screen a message that only informs never stands as a question: a "Potwierdź" request with OK
// alone shows the information's icon and caption (a caption of its own stays), while a question
// with a choice keeps its icon and caption.
TEST(WidgetDialogs, AQuestionWithoutAChoiceShowsAsAnInformation)
{
    const auto service = makeWidgetDialogService();
    ScopedDialogService scope(service.get());
    const struct {
        const char* what;
        DialogKind kind;
        QString caption;
        std::vector<Button> buttons;
        QMessageBox::Icon icon;
        QString title;
        int buttonCount;
    } cases[] = {
        {"question with OK alone", DialogKind::Confirmation, captionFor(DialogKind::Confirmation), {Button::Ok}, QMessageBox::Information,
         QStringLiteral("Informacja"), 1},
        {"question with no button", DialogKind::Confirmation, QString(), {}, QMessageBox::Information, QStringLiteral("Informacja"), 1},
        {"OK alone under a caption of its own", DialogKind::Confirmation, QStringLiteral("Import planu"), {Button::Ok}, QMessageBox::Information,
         QStringLiteral("Import planu"), 1},
        {"question with Yes and No", DialogKind::Confirmation, captionFor(DialogKind::Confirmation), {Button::Yes, Button::No},
         QMessageBox::Question, QStringLiteral("Potwierdź"), 2},
        {"warning", DialogKind::Warning, captionFor(DialogKind::Warning), {Button::Ok}, QMessageBox::Warning, QStringLiteral("Uwaga"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        int buttons = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            title = box->windowTitle();
            buttons = int(box->buttons().size());
            box->buttons().front()->click();
        });
        DialogRequest r;
        r.kind = c.kind;
        r.caption = c.caption;
        r.text = QStringLiteral("Wybierz plik do importu!");
        r.buttons = c.buttons;
        dialogs().show(r);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(buttons, c.buttonCount);
    }
}

// Keys typed ahead do not answer a message the user has not seen: a space or Enter that reaches
// the box within its first moment on the screen (typed for the editor under it) is dropped, and
// the box stays until it is answered; after that moment the keys answer it as usual.
TEST(WidgetDialogs, KeysTypedAheadDoNotAnswerAMessage)
{
    const auto service = makeWidgetDialogService();
    ScopedDialogService scope(service.get());
    const struct {
        int pause;  // milliseconds
        Qt::Key key;
        bool answered;
    } cases[] = {{60000, Qt::Key_Space, false}, {60000, Qt::Key_Return, false}, {0, Qt::Key_Space, true}, {0, Qt::Key_Return, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pause) + " ms, key " + std::to_string(int(c.key)));
        const int before = setTypeAheadPause(c.pause);
        bool stillShown = false;
        bool mouseAnswered = true;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The key reaches the button that has the focus ("OK").
            QWidget* focus = box->focusWidget() ? box->focusWidget() : box->buttons().front();
            QTest::keyClick(focus, c.key);
            QApplication::processEvents();
            stillShown = box->isVisible();
            if (!box->isVisible()) return;
            // The mouse answers at once.
            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
            QApplication::processEvents();
            mouseAnswered = !box->isVisible();
            if (box->isVisible()) box->buttons().front()->click();
        });
        const Button b = dialogs().ask(DialogKind::Warning, QStringLiteral("Inny użytkownik zmienił tę wartość."), {Button::Ok});
        setTypeAheadPause(before);
        EXPECT_EQ(b, Button::Ok);
        EXPECT_EQ(stillShown, !c.answered);
        EXPECT_TRUE(mouseAnswered);
    }
}

// A resolution's number (and a date, a code) that holds slashes or hyphens stays whole on one line
// of the box, however narrow the line: the box breaks lines only between words.
TEST(WidgetDialogs, AWordWithSlashesIsNeverBrokenAcrossLines)
{
    const auto service = makeWidgetDialogService();
    ScopedDialogService scope(service.get());
    const QString number = QStringLiteral("XXVIII/190/2026");
    const QString question = QStringLiteral("Czy chcesz utworzyć nowy harmonogram do uchwały nr ") + number +
                             QStringLiteral(" z dnia 15.03.2026 (uchwała budżetowa)?");
    QString laid;
    QFont font;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        laid = label->text();
        font = label->font();
        box->buttons().front()->click();
    });
    dialogs().confirm(question);
    ASSERT_FALSE(laid.isEmpty());
    const QChar joiner(0x2060);
    EXPECT_EQ(QString(laid).remove(joiner), question);
    // Laid out at widths from a few letters to the whole sentence.
    for (int width = 40; width <= 700; width += 10) {
        SCOPED_TRACE(width);
        QTextLayout layout(laid, font);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << laid.mid(line.textStart(), line.textLength()).remove(joiner);
        }
        layout.endLayout();
        EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(number); }), 1)
            << lines.join(QLatin1Char('|')).toStdString();
    }
}
