/*
 * Sends menu commands through a dispatcher whose openers are recording stubs, then checks what
 * opened, with which arguments, and what was left behind. A click passes the host's enabled check,
 * takes the dictionaries module where the command needs it, runs the opener from the registry,
 * gives the module back and has the host apply the rights again. The stubs write into the host's
 * call list and the fixture's fields, which the tests clear between cases and compare after each
 * click.
 */
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/MenuRights.h"
#include "platform/ui/DialogService.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tarvo;
using namespace tarvo::core;

namespace {

// Commands are allowed or refused by a real TMenuState, so the tests meet the menu's own rules;
// the notifications are merely counted or noted.
class FakeHost : public TDispatchHost {
public:
    bool CommandEnabled(const QString& command) override { return state.Enabled(command); }
    QString VerHarm() override { return verHarm; }
    void SetCurrentUser() override { ++rightsApplied; }
    void YearChanged() override { ++yearChanges; }
    // Noted in the same list as the openers, so a test can see that it ran before the window
    // opened.
    void EnsurePlanProjectResolution() override { calls << QStringLiteral("EnsurePlanProjectResolution"); }

    TMenuState state;
    QString verHarm = QStringLiteral("1");
    int rightsApplied = 0;
    int yearChanges = 0;
    QStringList calls;
};

class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest()
    {
        TMenuFacts f;
        // With these facts the commands of the table come out enabled; the first test relies on
        // it, as a disabled one would return Refused.
        f.unitsExist = f.yearsExist = f.uchwalyRows = f.wpfRows = true;
        f.year = 2012;
        host.state = ApplyMenuRights(QStringLiteral("1"), f, {});
        // An empty opener gives no name to register. The openers that the schedule commands choose
        // by VerHarm are added by the list below.
        for (const TCommandDef& c : CommandTable())
            if (*c.opener) record(QLatin1String(c.opener));
        for (const char* name : {"ShowHarmJ", "ShowHarmO", "ShowHarmonogramy", "ShowHarmonogramyO", "ShowHrm0Eksport",
                                 "ShowHrmEksport", "ShowHrm0Import", "ShowHrmImport"})
            record(QLatin1String(name));
        // One callback takes the module and the other gives it back, so a balance of 0 after a
        // click means that nothing is still held.
        registry.SetDictionariesModule([this] { ++dictUses; }, [this] { --dictUses; });
    }
    void record(const QString& name)
    {
        // The name is captured by value because the stub outlives the caller's string. The use
        // count is copied while the opener runs, since it is back at 0 once the click returns.
        registry.Register(name, [this, name](const QVariantList& args) {
            usesWhileOpen = dictUses;
            host.calls << name;
            lastArgs = args;
        });
    }

    FakeHost host;
    TCommandRegistry registry;
    // Must stay below host and registry: members are built in the order of declaration, and this
    // one is built from both.
    TDispatcher dispatcher{registry, host};
    int dictUses = 0;
    // Starts at a value that neither expected count (0 or 1) can match, so a stub that never ran
    // does not pass.
    int usesWhileOpen = -1;
    QVariantList lastArgs;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped{&dialogs};
};

}  // namespace

TEST_F(DispatcherTest, EveryCommandReachesItsOpenerAndLeavesNothingHeld)
{
    // VerHarm is "1" here, so the schedule commands find a window to open too.
    for (const TCommandDef& c : CommandTable()) {
        host.calls.clear();
        // The counter runs on through the loop, so each pass compares with its own starting value.
        const int applied = host.rightsApplied;
        EXPECT_EQ(dispatcher.ItemClick(c.command()), TDispatcher::Result::Done) << c.suffix;
        EXPECT_FALSE(host.calls.isEmpty()) << c.suffix;
        // The dictionaries module is held while the window shows, but for four commands.
        const bool withoutModule = QStringList{"about", "export", "import", "LataB"}.contains(QLatin1String(c.suffix));
        EXPECT_EQ(usesWhileOpen, withoutModule ? 0 : 1) << c.suffix;
        EXPECT_EQ(host.rightsApplied, applied + 1) << c.suffix;
        EXPECT_EQ(dictUses, 0) << c.suffix;
        EXPECT_EQ(registry.DictionariesUseCount(), 0) << c.suffix;
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DispatcherTest, OpenersGetTheirArguments)
{
    // The first two commands share an opener: MMb_wnios passes 1 first, while MMb_plan_pr passes 0
    // and has the resolution ensured beforehand.
    const struct {
        const char* command;
        QStringList calls;
        QVariantList args;
    } cases[] = {
        {"MMb_wnios", {"ShowBudzetJ"}, {1, 0}},
        {"MMb_plan_pr", {"EnsurePlanProjectResolution", "ShowBudzetJ"}, {0, 0}},
        {"MMb_uchw", {"ShowUchwaly"}, {0}},
        {"MMb_UchwWPF", {"ShowUchwaly"}, {1}},
        {"MMb_pWyk", {"ShowPrzewidWykon"}, {0}},
        {"mmb_kontr", {"ShowKontr"}, {1}},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        // Otherwise a command that opened nothing would be compared with the arguments of the case
        // before.
        lastArgs.clear();
        dispatcher.ItemClick(QString::fromLatin1(c.command));
        EXPECT_EQ(host.calls, c.calls) << c.command;
        EXPECT_EQ(lastArgs, c.args) << c.command;
    }
}

TEST_F(DispatcherTest, ScheduleCommandsFollowTheGeneration)
{
    // With "9" the two schedule windows stay shut and an error shows, yet export and import still
    // open, under the names without the 0. Those names with the 0 belong to "0".
    const struct {
        const char* verHarm;
        const char* command;
        const char* opened;  // empty: nothing opens
    } cases[] = {
        {"9", "MMb_harm_jed", ""},          {"9", "MMb_harm_org", ""},
        {"0", "MMb_harm_jed", "ShowHarmJ"}, {"1", "MMb_harm_jed", "ShowHarmonogramy"},
        {"0", "MMb_harm_org", "ShowHarmO"}, {"1", "MMb_harm_org", "ShowHarmonogramyO"},
        {"9", "MMb_Hrm_eksport", "ShowHrmEksport"}, {"0", "MMb_Hrm_eksport", "ShowHrm0Eksport"},
        {"9", "MMb_Hrm_import", "ShowHrmImport"},   {"0", "MMb_Hrm_import", "ShowHrm0Import"},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        dialogs.clear();
        host.verHarm = QString::fromLatin1(c.verHarm);
        dispatcher.ItemClick(QString::fromLatin1(c.command));
        if (*c.opened) {
            EXPECT_EQ(host.calls, QStringList{QString::fromLatin1(c.opened)}) << c.command << c.verHarm;
            EXPECT_TRUE(dialogs.shown().empty());
        } else {
            EXPECT_TRUE(host.calls.isEmpty()) << c.command;
            // Fatal, because the next lines index the first dialog.
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
            EXPECT_EQ(dialogs.shown()[0].text,
                      QStringLiteral(" Nie wybrano wersji harmonogramu przy starcie programu.\n"
                                     " Uruchom program ponownie i podejmij decyzję. "));
        }
        // Holds for the cases that opened nothing as well: the error path must not keep the
        // module.
        EXPECT_EQ(dictUses, 0);
    }
}

TEST_F(DispatcherTest, AThrowingWindowStillReleasesAndReappliesRights)
{
    // Takes the place of the recording stub that the constructor registered under this name.
    registry.Register(QStringLiteral("ShowBudzetO"), [](const QVariantList&) { throw std::runtime_error("broken window"); });
    EXPECT_THROW(dispatcher.ItemClick(QStringLiteral("MMb_org")), std::runtime_error);
    EXPECT_EQ(dictUses, 0);
    EXPECT_EQ(registry.DictionariesUseCount(), 0);
    // The rights are applied again although the exception leaves ItemClick.
    EXPECT_EQ(host.rightsApplied, 1);
}

TEST_F(DispatcherTest, YearsCommandTriggersTheYearChangeAndSkipsTheDictionaries)
{
    // Checked from inside the opener: the year change must wait until the window has closed, so
    // the count is 0 here and 1 after the click.
    registry.Register(QStringLiteral("ShowLataB"), [this](const QVariantList&) {
        EXPECT_EQ(dictUses, 0);
        EXPECT_EQ(host.yearChanges, 0);
    });
    dispatcher.ItemClick(QStringLiteral("MMb_LataB"));
    EXPECT_EQ(host.yearChanges, 1);
}

TEST_F(DispatcherTest, DisabledCommandsAreRefused)
{
    host.state = ApplyMenuRights(QStringLiteral("0"), {}, {});  // nobody signed in
    for (const char* command : {"MMb_jed", "MMb_Hrm_eksport", "MMb_oper"}) {
        host.calls.clear();
        EXPECT_EQ(dispatcher.ItemClick(QString::fromLatin1(command)), TDispatcher::Result::Refused) << command;
        EXPECT_TRUE(host.calls.isEmpty()) << command;
    }
    // A refusal returns before the rights are applied again, so three refused commands leave the
    // counter at 0.
    EXPECT_EQ(host.rightsApplied, 0);
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_about")), TDispatcher::Result::Done);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("ShowAbout")});
}

TEST_F(DispatcherTest, UnregisteredOpenerTellsTheFunctionIsUnavailable)
{
    // This registry has neither openers nor a dictionaries module, so the dispatcher has to cope
    // without both.
    TCommandRegistry empty;
    TDispatcher d(empty, host);
    // Done although no window opened: the message counts as the command's outcome.
    EXPECT_EQ(d.ItemClick(QStringLiteral("MMb_StanD")), TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Funkcja niedostępna w tej wersji programu.")});
    EXPECT_EQ(empty.DictionariesUseCount(), 0);
    // Unknown commands open nothing but still re-apply the rights.
    EXPECT_EQ(d.ItemClick(QStringLiteral("MMb_unit_page_button")), TDispatcher::Result::Unknown);
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(empty.DictionariesUseCount(), 0);
}
