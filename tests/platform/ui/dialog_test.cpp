/*
 * Checks the program's message boxes without putting a real one on the screen: a scripted service
 * is installed for the length of a scope, records each request and answers from a queue. A test
 * loads the queue with answer() or pressEnter(), asks through dialogs(), then reads captions,
 * texts and default buttons back from the records. Questions that offer no choice are judged by
 * QuestionWithoutChoice() and passed to a hook that outlives a single test, so a test that
 * replaces the hook has to put the earlier one back.
 */
#include "platform/ui/DialogService.h"
#include "platform/ui/DialogChecks.h"

#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace tarvo::ui;

TEST(DialogService, ScriptedServiceRecordsAndAnswers)
{
    // The service is declared before the scope that installs it, so the scope ends first and
    // dialogs() is never left with a destroyed service.
    ScriptedDialogService fake;
    ScopedDialogService scope(&fake);
    // One answer serves two questions: the first confirm() takes No and returns false, the second
    // finds nothing left.
    fake.answer(Button::No);
    EXPECT_FALSE(dialogs().confirm(QStringLiteral("Usunąć?")));
    EXPECT_TRUE(dialogs().confirm(QStringLiteral("Jeszcze raz?")));  // queue empty: first button
    dialogs().warning(QStringLiteral("Uwaga!"));
    // An ASSERT, since the lines below index the records: 0 is the first question, 2 the warning.
    ASSERT_EQ(fake.shown().size(), 3u);
    EXPECT_EQ(fake.shown()[0].caption, QStringLiteral("Potwierdź"));
    EXPECT_EQ(fake.shown()[2].caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(fake.texts().last(), QStringLiteral("Uwaga!"));
}

TEST(DialogService, PolishCaptionsAndButtons)
{
    EXPECT_EQ(captionFor(DialogKind::Error), QStringLiteral("Błąd"));
    EXPECT_EQ(captionFor(DialogKind::Information), QStringLiteral("Informacja"));
    // The ampersand marks Qt's keyboard mnemonic, T for Yes and N for No.
    EXPECT_EQ(buttonText(Button::Yes), QStringLiteral("&Tak"));
    EXPECT_EQ(buttonText(Button::No), QStringLiteral("&Nie"));
    EXPECT_EQ(buttonText(Button::Cancel), QStringLiteral("Anuluj"));
}

TEST(DialogService, IrreversibleQuestionsDefaultToNoAndEnterPressesTheDefault)
{
    ScriptedDialogService fake;
    ScopedDialogService scope(&fake);
    struct Case {
        const char* name;
        std::function<bool()> ask;
        // The default recorded with the request, which may be None even though Enter still finds a
        // button to press.
        Button shownDefault;
        // What ask() returns once Enter is pressed. The last case counts anything but No as true,
        // so its false means that No was taken.
        bool enterAnswers;
    };
    const Case cases[] = {
        {"irreversible", [] { return dialogs().confirmIrreversible(QStringLiteral("Ta operacja jest nieodwracalna!")); }, Button::No, false},
        {"plain question", [] { return dialogs().confirm(QStringLiteral("Usunąć?")); }, Button::Yes, true},
        {"question without a default",
         [] { return dialogs().ask(DialogKind::Confirmation, QStringLiteral("?"), {Button::Cancel, Button::Yes}) == Button::Yes; },
         Button::None, true},
        {"Yes, No, Ignore with No",
         [] { return dialogs().ask(DialogKind::Error, QStringLiteral("Brak"), {Button::Yes, Button::No, Button::Ignore}, Button::No) != Button::No; },
         Button::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one service; without the clearing the second case would find two records
        // and fail the size check.
        fake.clear();
        fake.pressEnter();
        EXPECT_EQ(c.ask(), c.enterAnswers);
        ASSERT_EQ(fake.shown().size(), 1u);
        EXPECT_EQ(fake.shown()[0].defaultButton, c.shownDefault);
    }
}

// A message that only informs or warns never comes as a question with one button: such a request
// is recognised, handed to the hook by the scripted service, and every shorthand and question
// with a choice passes.
TEST(DialogService, AQuestionWithoutAChoiceIsRecognisedAndReported)
{
    struct Case {
        const char* name;
        DialogKind kind;
        std::vector<Button> buttons;
        // Expected both of the judgement itself and of the number of calls to the hook.
        bool withoutChoice;
    };
    // A confirmation with fewer than two buttons is a question without a choice. The other kinds
    // pass with OK alone or, as the information shows, with an empty list.
    const Case cases[] = {
        {"question with OK alone", DialogKind::Confirmation, {Button::Ok}, true},
        {"question with no button", DialogKind::Confirmation, {}, true},
        {"question with Yes and No", DialogKind::Confirmation, {Button::Yes, Button::No}, false},
        {"question with OK and Cancel", DialogKind::Confirmation, {Button::Ok, Button::Cancel}, false},
        {"warning", DialogKind::Warning, {Button::Ok}, false},
        {"information", DialogKind::Information, {}, false},
        {"error", DialogKind::Error, {Button::Ok}, false},
    };
    std::vector<QString> reported;
    // The hook holds a reference to the local list, so it must be replaced again before the list
    // goes. It also keeps the two deliberate bad questions below from failing this test.
    auto previous = setQuestionWithoutChoiceHook([&](const DialogRequest& r) { reported.push_back(r.text); });
    ScriptedDialogService fake;
    {
        ScopedDialogService scope(&fake);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            reported.clear();
            DialogRequest r;
            r.kind = c.kind;
            r.text = QString::fromLatin1(c.name);
            r.buttons = c.buttons;
            EXPECT_EQ(QuestionWithoutChoice(r), c.withoutChoice);
            // The request is built by hand and shown directly, so the service gets exactly the
            // kind and buttons of the table.
            dialogs().show(r);
            EXPECT_EQ(reported.size(), c.withoutChoice ? 1u : 0u);
        }
        reported.clear();
        dialogs().warning(QStringLiteral("Wybierz plik do importu!"));
        dialogs().information(QStringLiteral("Zaimportowano!"));
        dialogs().error(QStringLiteral("Błąd"));
        dialogs().confirm(QStringLiteral("Usunąć?"));
        EXPECT_TRUE(reported.empty());
    }
    // Puts back the hook that was in force before, the one the next test relies on.
    setQuestionWithoutChoiceHook(std::move(previous));
}

// Every test program holds its messages to that: a test that drives the program to a question
// without a choice fails with the message named, whatever else it expects.
TEST(DialogService, EveryTestProgramFailsATestThatShowsAQuestionWithoutAChoice)
{
    ScriptedDialogService fake;
    ScopedDialogService scope(&fake);
    // Passes when the statement raises exactly one non-fatal failure whose text contains the given
    // words. No hook is set here: the failure comes from the one already in force.
    EXPECT_NONFATAL_FAILURE(dialogs().ask(DialogKind::Confirmation, QStringLiteral("Wybierz plik do importu!"), {Button::Ok}),
                            "a question without a choice (\"Potwierdź\", OK alone): Wybierz plik do importu!");
    EXPECT_NONFATAL_FAILURE(dialogs().ask(DialogKind::Confirmation, QStringLiteral("Zakończono."), {}), "Zakończono.");
    // Reporting a question does not swallow it: both requests are still recorded.
    EXPECT_EQ(fake.shown().size(), 2u);
}
