// The messages on screen: a line feed and a carriage return written side by side make one line
// break, in either order, so that a message shows no empty line it was not written with.

#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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
