// The position editor over the unit plan data module, end to end: versions of the seed entered
// through the editor (positions, sources, remarks, the justification), saved, loaded again and
// compared.
#include "unit_budget/positions/PlanPositionBinding.h"
#include "unit_budget/positions/PlanPositionEditor.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include "support/UnitPlanFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>
#include <map>

using namespace tarvo;
using namespace tarvo::unit_budget;

namespace {

// What a loaded flow holds, in a form two loads can be compared by.
struct SourceState {
    // The defaulted comparison checks the doubles exactly, so a value that changes on its way
    // through the database makes two loads differ.
    double kwota = 0, plan = 0, zmianaP = 0, zmianaM = 0;
    QString uwagi;
    bool operator==(const SourceState&) const = default;
};
struct PositionState {
    double plan = 0, zmianaP = 0, zmianaM = 0, sZrFin = 0;
    QString uwagi;
    // Keyed by ID_ZF, so the order in which the sources are loaded doesn't affect the comparison.
    std::map<int, SourceState> sources;
    bool operator==(const PositionState&) const = default;
};
using FlowState = std::map<QString, PositionState>;  // by "DZIAL/ROZDZIAL/PAR/PAR4/ID_ZADANIA"

// Collects everything by walking the datasets, which moves the current row and leaves the
// positions at their end. Callers must locate a row again before editing.
FlowState stateOf(TPlanPositionEditor& ed)
{
    FlowState out;
    auto& m = ed.memBudzet_J_POZ;
    auto& k = ed.kbmZadaniaK;
    for (m.First(); !m.Eof(); m.Next()) {
        const QString key = QStringList{m.FieldByName("DZIAL").AsString(), m.FieldByName("ROZDZIAL").AsString(),
                                        m.FieldByName("PAR").AsString(), m.FieldByName("PAR4").AsString(),
                                        m.FieldByName("ID_ZADANIA").AsString()}
                                .join('/');
        PositionState p{m.FieldByName("PLAN").AsFloat(), m.FieldByName("ZMIANA_P").AsFloat(), m.FieldByName("ZMIANA_M").AsFloat(),
                        m.FieldByName("sZrFin").AsFloat(), m.FieldByName("UWAGI").AsString(), {}};
        // The source dataset shows only the rows of the current position, so this inner loop picks
        // up just the sources belonging to the row of the outer one.
        for (k.First(); !k.Eof(); k.Next())
            p.sources[k.FieldByName("ID_ZF").AsInteger()] = {k.FieldByName("KWOTA").AsFloat(), k.FieldByName("PLAN").AsFloat(),
                                                             k.FieldByName("ZMIANA_P").AsFloat(), k.FieldByName("ZMIANA_M").AsFloat(),
                                                             k.FieldByName("UWAGI").AsString()};
        out[key] = p;
    }
    return out;
}

// Runs the editor on what the plan data module supplies: its connection, its lookups and the Facts
// derived from its current rows, instead of values set by hand.
class PositionEditorModule : public test::UnitPlanDbFixture {
protected:
    // The order matters: the context must be set before the module is acquired, and the unit and
    // version located before the Facts are taken from them. An ASSERT failing here leaves only
    // this method, so each test checks HasFatalFailure afterwards.
    void open(int resolution, int version)
    {
        start(resolution);
        SetDtmBudzetJContext({[this] { return dm.get(); }, [this] { return rights.get(); }, {}});
        ASSERT_TRUE(TdtmBudzetJ::AcquireInstance(bmPlans)) << dialogs.texts().join('|').toStdString();
        // Set only once the acquisition has succeeded, so the destructor never releases an
        // instance it doesn't hold.
        acquired = true;
        m = dtmBudzetJ();
        ASSERT_TRUE(m->qryJB.Locate("ID_JB", plan.unitPlan));
        ASSERT_TRUE(m->qryBudzetJ.Locate("IDSPRAW", version));
        ed = std::make_unique<TPlanPositionEditor>(m->DB(), PositionLookupsOf(*m));
        ed->Facts = PositionFactsOf(*m, choices);
    }
    ~PositionEditorModule() override
    {
        // The editor works on the module's connection and lookups, so it has to go before the
        // module is released.
        ed.reset();
        if (acquired) TdtmBudzetJ::ReleaseInstance();
    }
    // The layout decides which arguments count: zp and zm in the change layout, otherwise plan.
    // The parameter plan hides the fixture's member of the same name inside this method.
    void addSource(int idZf, double plan, double zp, double zm, const QString& uwagi = {})
    {
        auto& k = ed->kbmZadaniaK;
        k.Append();
        k.FieldByName("ID_ZF").SetValue(idZf);
        if (ed->Facts.changeLayout) {
            k.FieldByName("ZMIANA_P").SetValue(zp);
            k.FieldByName("ZMIANA_M").SetValue(zm);
        } else {
            k.FieldByName("PLAN").SetValue(plan);
        }
        if (!uwagi.isEmpty()) k.FieldByName("UWAGI").SetValue(uwagi);
        k.Post();
    }
    bool gotoPar(const QString& par) { return ed->memBudzet_J_POZ.Locate("PAR", par); }

    TPositionWindowChoices choices;
    // Belongs to the acquired module and is not owned here; it is valid only until the release in
    // the destructor.
    TdtmBudzetJ* m = nullptr;
    bool acquired = false;
    std::unique_ptr<TPlanPositionEditor> ed;
};

}  // namespace

TEST_F(PositionEditorModule, PlanValuesVersionEnteredSavedAndLoadedAgain)
{
    open(plan.project, plan.projectV2);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(ed->Facts.changeLayout);
    EXPECT_EQ(ed->Facts.positionTable, "PB_BUDZET_J_POZ");
    ed->LoadPositions();
    auto& pos = ed->memBudzet_J_POZ;
    ASSERT_EQ(pos.RecordCount(), 2);
    ASSERT_TRUE(gotoPar("421"));
    pos.Edit();
    // SetText goes through the field's text conversion, as typed input would. The decimal comma in
    // the "10,5" used below must come out as 10.5.
    pos.FieldByName("PLAN").SetText("75");
    pos.FieldByName("UWAGI").SetValue(QStringLiteral("Uwaga do pozycji"));
    pos.Post();
    // The two sources, 45 and 30, add up to the 75 planned for the position, which is the sZrFin
    // checked after the save.
    addSource(plan.sourceBudget, 45, 0, 0);
    addSource(plan.sourceUe, 30, 0, 0, QStringLiteral("Uwaga do źródła"));
    pos.Append();
    pos.FieldByName("DZIAL").SetValue("801");
    pos.FieldByName("ROZDZIAL").SetValue("80101");
    pos.FieldByName("PAR").SetValue("426");
    pos.FieldByName("PAR4").SetValue("0");
    pos.FieldByName("PLAN").SetText("10,5");
    pos.Post();
    // The justification is saved by a call of its own and is not part of SavePositions.
    ASSERT_TRUE(ed->SaveJustification(QStringLiteral("{\\rtf1\\ansi Nowe uzasadnienie wydatków\\par}")));
    ASSERT_TRUE(ed->SavePositions()) << dialogs.texts().join('|').toStdString();
    const FlowState written = stateOf(*ed);

    // A second editor has datasets of its own, so whatever it shows can only have come from the
    // database. Comparing it with the first finds values that stayed in memory or were altered
    // when stored.
    TPlanPositionEditor again(m->DB(), PositionLookupsOf(*m));
    again.Facts = ed->Facts;
    again.LoadPositions();
    EXPECT_EQ(stateOf(again), written);
    ASSERT_EQ(written.size(), 3u);
    const PositionState& p421 = written.at(QStringLiteral("801/80101/421/0/0"));
    EXPECT_DOUBLE_EQ(p421.plan, 75);
    EXPECT_DOUBLE_EQ(p421.sZrFin, 75);
    EXPECT_EQ(p421.sources.size(), 2u);
    EXPECT_EQ(p421.sources.at(plan.sourceUe).uwagi, QStringLiteral("Uwaga do źródła"));
    EXPECT_DOUBLE_EQ(written.at(QStringLiteral("801/80101/426/0/0")).plan, 10.5);

    EXPECT_EQ(committed("SELECT COUNT(*) FROM PB_UWAGI WHERE IDSPRAW = :V AND KOD = 'POZB'", {{"V", plan.projectV2}}).toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PB_UWAGI WHERE IDSPRAW = :V AND KOD = 'ZRFB'", {{"V", plan.projectV2}}).toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PB_UWAGI WHERE IDSPRAW = :V AND KOD = 'PRZB' AND PRZEPLYW = 'W'", {{"V", plan.projectV2}})
                  .toInt(),
              1);
    // The sources are counted through their positions, which carry the version. The extra
    // conditions check the columns that the save fills in by itself, since the test never set
    // them.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PB_ZADANIA_K k JOIN PB_BUDZET_J_POZ p ON p.IDD = k.IDD WHERE p.IDSPRAW = :V"
                        " AND k.ROKB = '2011' AND k.RODZAJ = 'P' AND k.ID_UCHWALY = 0",
                        {{"V", plan.projectV2}})
                  .toInt(),
              2);
    EXPECT_EQ(committed("SELECT LASTOPERMOD FROM PB_BUDZET_J WHERE IDSPRAW = :V", {{"V", plan.projectV2}}).toInt(), dm->UserId);
    EXPECT_TRUE(ed->HasJustification());
}

TEST_F(PositionEditorModule, ChangeLayoutVersionEnteredSavedAndLoadedAgain)
{
    // An adopted plan of an earlier resolution of the year finances the decreased position.
    test::PlanVersionSpec adopted;
    adopted.idJb = plan.unitPlan;
    adopted.rok = QStringLiteral("2011");
    adopted.status = 9;
    adopted.wersja = 5;
    // Ties the adopted plan to a resolution other than the one opened below, so its 1000 counts as
    // the plan before the change.
    adopted.idUchwaly = plan.project;
    const int adoptedV = test::AddPlanVersion(seed(), adopted);
    test::PositionSpec before;
    before.idSpraw = adoptedV;
    before.dzial = QStringLiteral("801");
    before.rozdzial = QStringLiteral("80101");
    before.par = QStringLiteral("421");
    before.wartosc = 1000;
    const int beforeIdd = test::AddPosition(seed(), before);
    test::AddPositionSource(seed(), {beforeIdd, 0, plan.sourceBudget, 1000, QStringLiteral("2011")});

    open(plan.correction, plan.correctionV1);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ed->Facts.changeLayout);
    // Comes before the load so that each source can be given its plan from before the change; the
    // 1000 seeded above is expected there at the end.
    OpenPreviousSourcePlans(*m);
    ed->LoadPositions();
    auto& pos = ed->memBudzet_J_POZ;
    ASSERT_EQ(pos.RecordCount(), 2);
    ASSERT_TRUE(gotoPar("421"));
    EXPECT_DOUBLE_EQ(pos.FieldByName("ZMIANA_M").AsFloat(), 150);
    pos.Edit();
    pos.FieldByName("ZMIANA_M").SetText("100");
    pos.Post();
    // The third amount is the decrease, stored with a minus sign: 0 - 100 = -100. It matches the
    // position, whose decrease was just lowered from 150 to 100.
    addSource(plan.sourceBudget, 0, 0, 100);
    ASSERT_TRUE(gotoPar("430"));
    EXPECT_DOUBLE_EQ(pos.FieldByName("ZMIANA_P").AsFloat(), 200);
    pos.Edit();
    pos.FieldByName("ZMIANA_M").SetText("30");
    // Called by hand because setting the field alone doesn't stand for leaving it. Had the
    // increase of 200 stayed, the stored amount would be 200 - 30 = 170 instead of -30.
    ed->PositionDecreaseExit();  // the increase goes to 0
    pos.FieldByName("UWAGI").SetValue(QStringLiteral("Zmniejszenie"));
    pos.Post();
    ASSERT_TRUE(ed->SaveJustification(QStringLiteral("Zmiana planu wydatków")));
    ASSERT_TRUE(ed->SavePositions()) << dialogs.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(committed("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :I", {{"I", plan.kMinus}}).toDouble(), -100);
    EXPECT_DOUBLE_EQ(committed("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :I", {{"I", plan.kPlus}}).toDouble(), -30);
    EXPECT_DOUBLE_EQ(committed("SELECT KWOTA FROM PB_ZADANIA_K WHERE IDD = :I", {{"I", plan.kMinus}}).toDouble(), -100);
    const FlowState written = stateOf(*ed);

    TPlanPositionEditor again(m->DB(), PositionLookupsOf(*m));
    again.Facts = ed->Facts;
    again.LoadPositions();
    EXPECT_EQ(stateOf(again), written);
    const PositionState& minus = written.at(QStringLiteral("801/80101/421/0/0"));
    EXPECT_DOUBLE_EQ(minus.zmianaM, 100);
    const SourceState& source = minus.sources.at(plan.sourceBudget);
    // KWOTA is the signed form of the change, 0 - 100, and is held beside the two unsigned fields,
    // so all three have to agree after a reload.
    EXPECT_DOUBLE_EQ(source.kwota, -100);
    EXPECT_DOUBLE_EQ(source.zmianaP, 0);
    EXPECT_DOUBLE_EQ(source.zmianaM, 100);
    EXPECT_DOUBLE_EQ(source.plan, 1000);  // the source's plan before the change
}
