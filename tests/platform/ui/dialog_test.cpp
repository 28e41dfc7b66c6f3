#include "platform/ui/DialogService.h"

#include <gtest/gtest.h>

using namespace tarvo::ui;

TEST(DialogService, ScriptedServiceRecordsAndAnswers)
{
    ScriptedDialogService fake;
    ScopedDialogService scope(&fake);
    fake.answer(Button::No);
    EXPECT_FALSE(dialogs().confirm(QStringLiteral("Usunąć?")));
    EXPECT_TRUE(dialogs().confirm(QStringLiteral("Jeszcze raz?")));  // queue empty: first button
    dialogs().warning(QStringLiteral("Uwaga!"));
    ASSERT_EQ(fake.shown().size(), 3u);
    EXPECT_EQ(fake.shown()[0].caption, QStringLiteral("Potwierdź"));
    EXPECT_EQ(fake.shown()[2].caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(fake.texts().last(), QStringLiteral("Uwaga!"));
}

TEST(DialogService, PolishCaptionsAndButtons)
{
    EXPECT_EQ(captionFor(DialogKind::Error), QStringLiteral("Błąd"));
    EXPECT_EQ(captionFor(DialogKind::Information), QStringLiteral("Informacja"));
    EXPECT_EQ(buttonText(Button::Yes), QStringLiteral("&Tak"));
    EXPECT_EQ(buttonText(Button::No), QStringLiteral("&Nie"));
    EXPECT_EQ(buttonText(Button::Cancel), QStringLiteral("Anuluj"));
}
