// The recalculation dialog offscreen: what it shows for each flow kind and choice, a
// recalculation through the unit budget's hook, a whole-plan recalculation of the
// expected-execution working copy, and the add page choosing an income position.

#include "execution/expected/PWykFixture.h"

#include "execution/expected/frmSzacowanie.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalShown.h"
#include "unit_budget/UnitBudget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace tarvo::test {
namespace {

using execution::TfrmSzacowanie;

// A table of plan rows as the unit budget's plan copy hands it over.
void planRows(data::MemTable& t, std::initializer_list<std::tuple<const char*, const char*, int, double>> rows)
{
    using data::FieldDef;
    using data::FieldType;
    // DZIAL, ROZDZIAL, PAR4 and ID_JB exist as columns but planRows never fills them; the tests
    // here tell rows apart by flow, paragraph and task.
    for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "PRZEPLYW"}) t.AddField(FieldDef::data(q(f), FieldType::String, 5));
    t.AddField(FieldDef::data(q("ID_ZADANIA"), FieldType::Integer));
    t.AddField(FieldDef::data(q("ID_JB"), FieldType::Integer));
    t.AddField(FieldDef::data(q("WARTOSC"), FieldType::Float));
    t.Open();
    // The binding follows the tuple's order: flow, paragraph, task, value. An empty list still
    // leaves an open table with all its columns, which is enough to construct the dialog.
    for (const auto& [flow, par, task, value] : rows) {
        t.Append();
        t.FieldByName("PRZEPLYW").SetValue(q(flow));
        t.FieldByName("PAR").SetValue(q(par));
        t.FieldByName("ID_ZADANIA").SetAsInteger(task);
        t.FieldByName("WARTOSC").SetAsFloat(value);
        t.Post();
    }
}

// Gives one entry per row in table order, flow and paragraph run together, such as "W401=100". The
// walk moves the cursor and leaves it at the end of the table.
QStringList values(data::MemTable& t)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName("PRZEPLYW").AsString() + t.FieldByName("PAR").AsString() + q("=") +
                   QString::number(t.FieldByName("WARTOSC").AsFloat());
    return out;
}

class SzacowanieGui : public PWykDb {
protected:
    SzacowanieGui()
    {
        parGroup = AddParagraphGroup(seed(), ParagraphGroupSpec{q("G401")});
        AddGroupParagraph(seed(), parGroup, q("401"));
    }
    // Clears the unit budget's hook, which one of the tests installs, so that it does not stay set
    // for tests that run later in the same process.
    ~SzacowanieGui() override { unit_budget::SetSzacowanie(nullptr); }
    // The visible state of the dialog's controls, as a line to compare.
    static QString shown(TfrmSzacowanie& f)
    {
        // Asks isHidden rather than isVisible because the dialog is not shown in the table of
        // cases: isVisible would be false for every control, while isHidden reports only what was
        // hidden explicitly.
        auto v = [](QWidget* w) { return w->isHidden() ? q("0") : q("1"); };
        // A trailing "-" marks a control that is disabled, whether or not it is hidden: "typ=1-"
        // is shown but greyed. The line must match the expected strings character for character,
        // spaces included.
        return q("scope=") + v(f.gbScope) + q(" pages=") + v(f.pgGroups) + q(" kind=") + v(f.gbKind) + q(" typ=") +
               v(f.gbTyp) + (f.gbTyp->isEnabled() ? q("") : q("-")) + q(" wpi=") + v(f.cbWPI) +
               (f.cbWPI->isEnabled() ? q("") : q("-")) + q(" groups=") + (f.cbGrupyZadan->isEnabled() ? q("1") : q("0")) +
               q(" list=") + v(f.gridTaskGroups) + q(" flows=") + f.rbFlow1->text() + q("/") + f.rbFlow2->text();
    }
    int parGroup = 0;
};

TEST_F(SzacowanieGui, ControlsFollowTheFlowKindAndTheChoices)
{
    start(q("2010"));
    dictionaries::TDtmSlwBHolder hold;
    ASSERT_TRUE(hold);
    struct Case {
        const char* flowKind;
        std::function<void(TfrmSzacowanie&)> act;
        const char* expected;
    };
    // The actions call the dialog's change handlers directly, in the order a user would click.
    // Neighbouring cases differ by a step or two: after ScopeChanged(1) and TaskFlowChanged(1)
    // both typ and wpi show, and adding TypChanged(1) hides only wpi.
    const std::vector<Case> cases{
        {" ", [](TfrmSzacowanie&) {}, "scope=1 pages=0 kind=1 typ=0 wpi=0 groups=1 list=0 flows=Dochody/Wydatki"},
        {" ", [](TfrmSzacowanie& f) { f.ScopeChanged(1); }, "scope=1 pages=1 kind=1 typ=0 wpi=0 groups=1 list=0 flows=Dochody/Wydatki"},
        {" ", [](TfrmSzacowanie& f) { f.ScopeChanged(1); f.TaskFlowChanged(1); },
         "scope=1 pages=1 kind=1 typ=1 wpi=1 groups=1 list=0 flows=Dochody/Wydatki"},
        {" ", [](TfrmSzacowanie& f) { f.ScopeChanged(1); f.TaskFlowChanged(1); f.TypChanged(1); },
         "scope=1 pages=1 kind=1 typ=1 wpi=0 groups=1 list=0 flows=Dochody/Wydatki"},
        {" ", [](TfrmSzacowanie& f) { f.ScopeChanged(1); f.TaskFlowChanged(1); f.TaskGroupsToggled(true); },
         "scope=1 pages=1 kind=1 typ=1- wpi=1- groups=1 list=1 flows=Dochody/Wydatki"},
        {" ", [](TfrmSzacowanie& f) { f.ScopeChanged(1); f.TaskGroupsToggled(true); f.KindChanged(1); },
         "scope=1 pages=1 kind=1 typ=0 wpi=0 groups=0 list=0 flows=Przychody/Rozchody"},
        {" ", [](TfrmSzacowanie& f) { f.ScopeChanged(2); f.RefreshOnlyToggled(true); },
         "scope=0 pages=0 kind=1 typ=0 wpi=0 groups=1 list=0 flows=Dochody/Wydatki"},
        {"R", [](TfrmSzacowanie& f) { f.ScopeChanged(1); }, "scope=1 pages=1 kind=0 typ=0 wpi=0 groups=1 list=0 flows=Dochody/Wydatki"},
        {"F", [](TfrmSzacowanie& f) { f.ScopeChanged(1); f.TaskFlowChanged(1); },
         "scope=1 pages=1 kind=0 typ=1 wpi=0 groups=1 list=0 flows=Przychody/Rozchody"},
    };
    for (const Case& c : cases) {
        data::MemTable t;
        planRows(t, {});
        // Each case gets a new table and a new dialog, so the state left by one set of choices
        // cannot leak into the next.
        TfrmSzacowanie f(q(c.flowKind), t, false, nullptr);
        c.act(f);
        EXPECT_EQ(shown(f), q(c.expected)) << "flow kind '" << c.flowKind << "'";
    }
    data::MemTable t;
    planRows(t, {});
    TfrmSzacowanie f(q("F"), t, false, nullptr);
    // Flow kind F has one scope fewer than the blank kind, so the group of scope buttons is
    // shorter as well.
    EXPECT_EQ(f.rgScope->buttons().size(), 2);
    EXPECT_FALSE(f.pgGroups->isTabVisible(0));  // no paragraph groups for revenue and outgoings
    EXPECT_EQ(f.windowTitle(), q("Przelicz"));
    EXPECT_EQ(f.btnDodaj->text(), q("Przelicz"));
}

TEST_F(SzacowanieGui, TheUnitBudgetsHookScalesTheParagraphsOfTheTickedGroups)
{
    start(q("2010"));
    execution::InstallSzacowanie();  // as the subsystem's registration does
    data::MemTable t;
    // Only the first row meets both conditions, expenditure and a paragraph of the group. The
    // second fails on the flow, the third on the paragraph.
    planRows(t, {{"W", "401", 0, 200}, {"D", "401", 0, 200}, {"W", "430", 0, 200}});
    // The handler has to be registered before ShowSzacowanie, because that call does not return
    // until the dialog is closed, and it is the handler that closes it.
    WhenModalShown<TfrmSzacowanie>([this](TfrmSzacowanie& f) {
        f.rgScope->button(2)->click();  // "Grupy Paragrafów"
        f.rgParFlow->button(1)->click();  // "Wydatki"
        f.edWspolczynnik->setValue(50);
        // The one group is the fixture's G401. Nothing here ticks it, yet its rows are scaled
        // below, so groups start out ticked.
        EXPECT_EQ(f.Logic().parGroups.RecordCount(), 1);
        EXPECT_TRUE(f.grab().save(buildDir() + q("/frmSzacowanie.png")));
        f.btnDodaj->click();
    });
    EXPECT_TRUE(unit_budget::ShowSzacowanie(q(" "), t, false));
    EXPECT_EQ(values(t), (QStringList{q("W401=100"), q("D401=200"), q("W430=200")}));

    // Nothing ticked: nothing changes.
    WhenModalShown<TfrmSzacowanie>([](TfrmSzacowanie& f) {
        f.rgScope->button(2)->click();
        f.rgParFlow->button(1)->click();
        // Takes the initial tick away through the logic's own table. With it left on, 10 percent
        // would bring W401 from 100 down to 10.
        f.Logic().parGroups.Edit();
        f.Logic().parGroups.FieldByName("wybrane").SetValue(false);
        f.Logic().parGroups.Post();
        f.edWspolczynnik->setValue(10);
        f.btnDodaj->click();
    });
    // The answer is still true: it tells that the user confirmed the dialog, not that a row
    // changed.
    EXPECT_TRUE(unit_budget::ShowSzacowanie(q(" "), t, false));
    EXPECT_EQ(values(t), (QStringList{q("W401=100"), q("D401=200"), q("W430=200")}));

    // Closing without "Przelicz" leaves the rows and answers no.
    WhenModalShown<TfrmSzacowanie>([](TfrmSzacowanie& f) { f.btnZamknij->click(); });
    EXPECT_FALSE(unit_budget::ShowSzacowanie(q(" "), t, false));
}

TEST_F(SzacowanieGui, AHundredPercentOfTheWholePlanResetsTheWorkingCopyToThePlan)
{
    position(plan, "430", 0, 200);
    position(plan, "401", 0, 80);
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30), 50);
    // Moves 430 away from its plan value. Taking 100 percent of the current value would leave 7,
    // so the 200 expected below proves that the value comes from the plan.
    setValue(m, "430", 0, 7);
    // The handler touches no control but the button, so the test runs on the scope and coefficient
    // the dialog opens with.
    WhenModalShown<TfrmSzacowanie>([](TfrmSzacowanie& f) { f.btnDodaj->click(); });
    EXPECT_EQ(execution::ShowSzacowanie(q("R"), m.kbmPB_PWYK_J_POZ, false), 1);
    EXPECT_EQ(working(m), (QStringList{q("401/0=80/80"), q("430/0=200/200")}));
}

TEST_F(SzacowanieGui, TheAddPageListsWhatIsValidInTheYearAndTheChosenRowsAreAdded)
{
    incomeClassification();
    AddSection(seed(), {q("758"), q("Różne rozliczenia"), QDate(2001, 1, 1), QDate(2009, 12, 31)});
    AddChapter(seed(), {q("756"), q("75616"), 0, q("Wpływy od osób fizycznych"), QDate(2001, 1, 1), QDate(2080, 12, 31)});
    // A project resolution with its own plan version, so the test can check when the added
    // position reaches the stored plan.
    const int project = uchwala({q("2010"), 1, q("PB"), 8, QDate(2009, 11, 15), 4, q("P/2010")});
    const int inProject = AddPlanVersion(seed(), {seeded.unitAll, q("2010"), 1, 4, q("W"), project});
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    WhenModalShown<TfrmSzacowanie>([](TfrmSzacowanie& f) {
        EXPECT_EQ(f.windowTitle(), q("Dodaj pozycję"));
        EXPECT_FALSE(f.pgMain->isTabVisible(TfrmSzacowanie::tabPrzelicz));
        EXPECT_EQ(f.gridDzial->tableModel()->rowCount(), 1);  // 758 ended before 2010
        EXPECT_EQ(f.gridRozdzial->tableModel()->rowCount(), 2);
        EXPECT_EQ(f.gridUchwaly->tableModel()->rowCount(), 1);
        // Selecting a grid row also moves the cursor of the data set behind it, as the next check
        // shows. The chosen position is read from these cursors.
        f.gridRozdzial->selectRow(1);  // the user picks the second section
        EXPECT_EQ(f.gridRozdzial->tableModel()->dataSet()->FieldByName("ROZDZIAL").AsString(), q("75616"));
        // Locate makes paragraph 031 the current row, which stands in for a click on it in the
        // grid.
        EXPECT_TRUE(f.gridPar->tableModel()->dataSet()->Locate(q("PAR"), q("031")));
        EXPECT_TRUE(f.grab().save(buildDir() + q("/frmSzacowanie_dodaj.png")));
        f.btnDodaj->click();
    });
    ASSERT_EQ(execution::ShowSzacowanie(q(" "), m.kbmPB_PWYK_J_POZ, true), 1);
    // The dialog has already closed, so the chosen rows are taken from lists that outlive it.
    // CloseAddLists must therefore come after this call. On failure the message carries the texts
    // of the dialogs shown.
    EXPECT_TRUE(m.AddChosenPosition(q("2010"))) << dialogs.texts().join(q("|")).toStdString();
    m.CloseAddLists();
    EXPECT_TRUE(m.kbmPB_PWYK_J_POZ.Locate(q("ROZDZIAL;PAR;PRZEPLYW"), {q("75616"), q("031"), q("D")}));
    // The project plan gets it with the save of the working copy, not before.
    const QString inPlan = q("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S AND ROZDZIAL = '75616' AND PAR = '031'");
    // Counts what is committed in the database. The position is already in the working copy at
    // this point, and the count turns from 0 to 1 only with Zapis_PozWyk.
    EXPECT_EQ(committed(inPlan, {{q("S"), inProject}}).toInt(), 0);
    ASSERT_TRUE(m.Zapis_PozWyk(m.CurrentUnitDocument()));
    EXPECT_EQ(committed(inPlan, {{q("S"), inProject}}).toInt(), 1);
}

}  // namespace
}  // namespace tarvo::test
