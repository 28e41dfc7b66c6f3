/*
 * Copies a one-cell model to the real clipboard while another wait message is showing, then checks
 * both the text and the messages left. It needs a running GUI application.
 */
#include "core/Utils.h"

#include "platform/ui/WaitWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace tarvo::core;

TEST(CopyGridToClipboard, PutsGridTextOnClipboardAndTakesItsWaitMessageAway)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("poprzednio"));
    CopyGridToClipboard(nullptr);  // no data source: nothing happens
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("poprzednio"));

    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("NR_U")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral(" XII/45/2010 ")));
    // This entry must outlive the copy, which shows that the copy takes away its own message and
    // not the whole stack.
    tarvo::ui::ShowWaitMessage(QStringLiteral("Drukowanie..."), false);  // an operation already running
    CopyGridToClipboard(&model);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("NR_U\t\r\nXII/45/2010\t\r\n"));
    auto* wait = tarvo::ui::frmCzekajObliczenia();
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->stack().entries(), QStringList{QStringLiteral("Drukowanie...")});
    // The window is shared by the process, so it is removed before other tests run.
    tarvo::ui::DestroyWaitWindow();
}
