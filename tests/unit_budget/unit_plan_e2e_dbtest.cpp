// The unit budget subsystem end to end under the seed's project resolution: a new version of a
// unit without versions that year, positions of two flows typed through the position editor with
// financing sources, saved; copied into version 2, made final and approved; printed as kind 1 to
// PDF. The PDF and the database stay in the build folder (unit_plan_e2e.pdf, unit_plan_e2e.fdb).
#include "unit_budget/BudzetJFixture.h"
#include "unit_budget/print/PrintFixture.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include "unit_budget/positions/PlanPositionBinding.h"
#include "unit_budget/positions/PlanPositionEditor.h"

#include "platform/report/Report.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using namespace unit_budget;
using ui::Button;

// Extends the seeded database with what a full plan needs: a chapter, an expenditure paragraph, an
// income paragraph and the unit SP1. The rows are committed in the constructor, because other
// transactions cannot see them before that.
class UnitPlanEndToEnd : public BudzetJFixture {
protected:
    UnitPlanEndToEnd()
    {
        db::Connection& c = seed();
        const QDate from(2001, 1, 1), to(2080, 12, 31);
        // Public administration stays in the classification in 2011 with its chapter 75011.
        c.execute(QStringLiteral("UPDATE S_DZIAL SET DKON = :D WHERE DZIAL = '750'"), {{QStringLiteral("D"), to}});
        AddChapter(c, {QStringLiteral("750"), QStringLiteral("75011"), 0, QStringLiteral("Urzędy wojewódzkie"), from, to});
        ParagraphSpec salaries{QStringLiteral("401"), 0, QStringLiteral("Wynagrodzenia osobowe pracowników")};
        salaries.przeplyw = QStringLiteral("W");
        salaries.dpocz = from;
        salaries.dkon = to;
        AddParagraph(c, salaries, true);
        ParagraphSpec fees{QStringLiteral("083"), 0, QStringLiteral("Wpływy z usług")};
        fees.przeplyw = QStringLiteral("D");
        fees.dpocz = from;
        fees.dkon = to;
        AddParagraph(c, fees, false);
        UnitSpec sp1;
        sp1.kod = QStringLiteral("SP1");
        sp1.nazwa = QStringLiteral("Szkoła Podstawowa nr 1 im. Kopernika");
        unitSp1 = AddUnit(c, sp1);
        c.commit();
    }

    // One flow of the current version typed through the editor and saved.
    void typeFlow(const QString& flow, const std::function<void(TPlanPositionEditor&)>& type)
    {
        // The editor lives for one call, so the second flow starts from freshly loaded positions
        // and not from the rows typed for the first. The check on flowChoice stops the test before
        // rows are typed into the wrong flow. An ASSERT here leaves only this helper, which is why
        // the test looks at HasFatalFailure after each call.
        TPositionWindowChoices choices;
        choices.flowChoice = flow;
        TPlanPositionEditor ed(m().DB(), PositionLookupsOf(m()));
        ed.Facts = PositionFactsOf(m(), choices);
        ASSERT_EQ(ed.Facts.flowChoice, flow);
        ed.LoadPositions();
        type(ed);
        ASSERT_TRUE(ed.SavePositions()) << dialogs.texts().join('|').toStdString();
    }
    // Appends one position to the editor's in-memory rows; nothing reaches the database until
    // typeFlow calls SavePositions. The plan is passed as text, the codes as values.
    static void position(TPlanPositionEditor& ed, const char* dzial, const char* rozdzial, const char* par, const char* plan)
    {
        auto& pos = ed.memBudzet_J_POZ;
        pos.Append();
        pos.FieldByName("DZIAL").SetValue(QLatin1String(dzial));
        pos.FieldByName("ROZDZIAL").SetValue(QLatin1String(rozdzial));
        pos.FieldByName("PAR").SetValue(QLatin1String(par));
        pos.FieldByName("PAR4").SetValue(QStringLiteral("0"));
        pos.FieldByName("PLAN").SetText(QLatin1String(plan));
        pos.Post();
    }
    // The row names no position, so a call belongs directly after the position() it finances.
    static void source(TPlanPositionEditor& ed, int idZf, const char* plan)
    {
        auto& k = ed.kbmZadaniaK;
        k.Append();
        k.FieldByName("ID_ZF").SetValue(idZf);
        k.FieldByName("PLAN").SetText(QLatin1String(plan));
        k.Post();
    }

    // Key of SP1 as AddUnit returned it; the test opens the module on it and prints with it.
    int unitSp1 = 0;
};

TEST_F(UnitPlanEndToEnd, NewVersionTypedCopiedApprovedAndPrinted)
{
    open(plan.project, bmPlans, unitSp1);
    if (HasFatalFailure()) return;
    // The answer is handed over before the command that asks for it, and the same goes for the
    // copy, final and approve steps below.
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdNewVersion(false), TCommandResult::Done) << dialogs.texts().join('|').toStdString();
    const int first = m().CurrentVersion();
    ASSERT_NE(first, 0);

    // Expenditure adds up to 1200 + 300 + 100 = 1600, and the two sources of paragraph 401 to 700
    // + 500 = 1200, its whole plan.
    typeFlow(QStringLiteral("W"), [this](TPlanPositionEditor& ed) {
        position(ed, "801", "80101", "401", "1200");
        source(ed, plan.sourceBudget, "700");
        source(ed, plan.sourceUe, "500");
        position(ed, "801", "80101", "421", "300");
        position(ed, "750", "75011", "430", "100");
    });
    if (HasFatalFailure()) return;
    typeFlow(QStringLiteral("D"), [](TPlanPositionEditor& ed) { position(ed, "801", "80101", "083", "450"); });
    if (HasFatalFailure()) return;
    // The flow condition keeps the 450 of income out of the sum.
    EXPECT_DOUBLE_EQ(committed("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V AND PRZEPLYW = 'W'", {{"V", first}}).toDouble(),
                     1600);
    EXPECT_DOUBLE_EQ(committed("SELECT SUM(k.KWOTA) FROM PB_ZADANIA_K k JOIN PB_BUDZET_J_POZ p ON p.IDD = k.IDD"
                               " WHERE p.IDSPRAW = :V AND p.PAR = '401'",
                               {{"V", first}})
                         .toDouble(),
                     1200);

    // Selects the first version again before copying, since CmdCopyVersion is given no version and
    // the check below expects a new one beside it.
    ASSERT_TRUE(toVersion(first));
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdCopyVersion(), TCommandResult::Done) << dialogs.texts().join('|').toStdString();
    const int second = m().CurrentVersion();
    ASSERT_NE(second, first);
    dialogs.answer(Button::Yes);
    // The copy is made final first and approved second; afterwards its status is 0 and its
    // approval date is filled.
    ASSERT_EQ(m().CmdMakeFinal(), TCommandResult::Done) << dialogs.texts().join('|').toStdString();
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdApprove(), TCommandResult::Done) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(statusOf(second), 0);
    EXPECT_FALSE(committed("SELECT DATAZATW FROM PB_BUDZET_J WHERE IDSPRAW = :S", {{"S", second}}).isNull());

    // Kind 1 of the approved version, whole units.
    QTemporaryDir program;
    TBudzetJdrukEnv env;
    env.db = &dm->DB;
    env.current = UchwalaOf(dm->qryUchwaly);
    env.currentUnit = unitSp1;
    env.frmPath = sourceDir() + QStringLiteral("/reports/");
    // The settings file lies in a temporary folder that is deleted at the end of the test, so the
    // run leaves no settings behind.
    env.programIni = program.filePath(QStringLiteral("tarvo.ini"));
    TBudzetJdrukLogic print(env, second, unitSp1);
    ASSERT_TRUE(print.Open());
    print.ChooseKind(1);
    report::Report r;
    ASSERT_TRUE(print.Print(r));
    const QString pdf = buildDir() + QStringLiteral("/unit_plan_e2e.pdf");
    r.ExportPdf(pdf);
    const QString text = PdfText(pdf);
    // Division 801 prints 1200 + 300 = 1 500, division 750 its 100, and the total is 1 600. The
    // line break in each pattern makes the amount the last thing on its line, so a longer line
    // does not match.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Dział 801\\s+1 500\\n")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Dział 750\\s+100\\n")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Razem\\s+1 600\\n")))) << text.toStdString();

    const QString kept = buildDir() + QStringLiteral("/unit_plan_e2e.fdb");
    // QFile::copy does not overwrite, so a database kept from an earlier run has to go first.
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(db.path(), kept));
}

}  // namespace
}  // namespace tarvo::test
