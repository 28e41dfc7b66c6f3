// Prints of the unit budget print data module on the unit plan seed: positions, plan before,
// group sums, comparisons, report dates and the task reports.

#include "unit_budget/print/PrintFixture.h"

#include "platform/ui/DialogService.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::unit_budget;
using test::PrintDbFixture;

namespace {

TJdrukOptions kind(int k)
{
    TJdrukOptions o;
    o.kind = k;
    return o;
}

Decimal money(double v) { return Decimal::fromDouble(v, 4); }

// Rows of a dataset as "field=value|..." texts, for comparing whole rows.
QStringList rows(data::DataSet& ds, const QStringList& fields)
{
    QStringList out;
    for (int i = 0; i < ds.RecordCount(); ++i) {
        QStringList parts;
        for (const QString& f : fields) {
            const QVariant v = ds.ValueAt(i, ds.FieldByName(f).Index());
            parts << (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toString()
                                                                                          : v.toString().trimmed());
        }
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace

// A change resolution: per group up to three rows, decreases (M), increases (P) and the state
// before (S); a decrease and an increase in one group give both.
TEST_F(PrintDbFixture, ChangeGroupSumsSplitIntoDecreaseIncreaseAndStateBefore)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    m.Print(kind(1));
    m.qryBOx.SetMasterSource(nullptr, {}, {});
    QStringList got = rows(m.qryBOx, {"CONSTANT", "DZIAL", "ROZDZIAL", "KOD_GRPAR", "WARTOSC"});
    got.sort();
    // 60016 W01: -50 (421) and +200, +70 (430); state before 1000. 80101 W01: -150, +30; before 400.
    // W02 (digit 1 only): every position there has digit 0, so its sums are 0.
    QStringList expected = {
        "M|600|60016|W01|-50", "M|600|60016|W02|0", "P|600|60016|W01|270", "S|600|60016|W01|1000",
        "M|801|80101|W01|-150", "P|801|80101|W01|30", "S|801|80101|W01|400",
        "M|801|80101|W02|0", "S|801|80101|W02|0", "S|801|80104|W01|25", "S|801|80104|W02|0",
    };
    expected.sort();
    EXPECT_EQ(got, expected);
}

// A fourth digit outside the group's digits adds nothing to the group's sum, but the row is there.
TEST_F(PrintDbFixture, FourthDigitOutsideTheGroupAddsZeroButKeepsTheRow)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    m.Print(kind(1));
    m.qryBOx1.SetMasterSource(nullptr, {}, {});
    EXPECT_TRUE(column(m.qryBOx1, "KOD_GRPAR").contains(QStringLiteral("W02")));
    m.qryBOx.SetMasterSource(nullptr, {}, {});
    ASSERT_TRUE(m.qryBOx.Locate(QStringLiteral("CONSTANT;KOD_GRPAR;ROZDZIAL"), QVariantList{"M", "W02", "80101"}));
    EXPECT_EQ(m.qryBOx.FieldByName("WARTOSC").AsFloat(), 0.0);
}

// A project: one row "0" per group; the last-year and execution group queries open, the last
// year's comparison columns only with the letter "1".
TEST_F(PrintDbFixture, ProjectGroupSumsWithComparisons)
{
    TdtmBudzetJdruk& m = print(plan.project, plan.projectV1);
    m.Print(kind(1));
    m.qryBOx.SetMasterSource(nullptr, {}, {});
    EXPECT_EQ(rows(m.qryBOx, {"CONSTANT", "ROZDZIAL", "KOD_GRPAR", "WARTOSC"}), QStringList{"0|60016|W01|1200.5"});
    EXPECT_TRUE(m.qryBOxU.Active());
    EXPECT_TRUE(m.qryBOxPWyk.Active());
    EXPECT_EQ(m.qryBOxU.FindField("PLAN_UPOZ"), nullptr);
    m.qryBOxPWyk.SetMasterSource(nullptr, {}, {});
    // The latest execution document of last year: 1400 + 100 in 60016 430.
    EXPECT_EQ(rows(m.qryBOxPWyk, {"ROZDZIAL", "KOD_GRPAR", "WARTOSC"}), QStringList{"60016|W01|1500"});

    TJdrukOptions o = kind(1);
    o.param = QStringLiteral("1");
    m.Print(o, {QDate(2010, 11, 15), QDate(2010, 12, 31), QDate(2010, 12, 31), false});
    ASSERT_NE(m.qryBOxU.FindField("PLAN_UPOZ"), nullptr);
    ASSERT_NE(m.qryBOxU.FindField("PLAN_UUCHW"), nullptr);
    ASSERT_NE(m.qryBOxU.FindField("PLAN_UPROJ"), nullptr);
    m.qryBOxU.SetMasterSource(nullptr, {}, {});
    // Last year's adopted plan of the unit in 60016 W01: 1000 (421, taskExpired) + 2000.25 (430).
    ASSERT_TRUE(m.qryBOxU.Locate(QStringLiteral("ROZDZIAL;KOD_GRPAR"), QVariantList{"60016", "W01"}));
    EXPECT_DOUBLE_EQ(m.qryBOxU.FieldByName("WARTOSC").AsFloat(), 3000.25);
    EXPECT_DOUBLE_EQ(m.qryBOxU.FieldByName("PLAN_UPOZ").AsFloat(), 3000.25);
}

// "tylko uchwalone": a later document of another status is passed over.
// A project by both flows: last year's expected execution counts each row in the groups of its own
// flow only; an income row of an expenditure group's paragraph (430) stays out of that group.
TEST_F(PrintDbFixture, ProjectGroupExecutionCountsARowInTheGroupsOfItsOwnFlow)
{
    const int part = seed().scalar(QStringLiteral("SELECT ID_PWYK_J FROM PB_PWYK_J WHERE ID_PWYK = :P AND ID_JB = :J"),
                                   {{QStringLiteral("P"), plan.expectedLatest}, {QStringLiteral("J"), plan.unitPlan}})
                         .toInt();
    ASSERT_GT(part, 0);
    test::AddExpectedExecutionPosition(seed(), {part, QStringLiteral("D"), QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"),
                                                QStringLiteral("0"), 0, 300});
    seed().commit();
    TdtmBudzetJdruk& m = print(plan.project, plan.projectV1);
    m.Print(kind(3));
    ASSERT_TRUE(m.qryBOxPWyk.Active());
    m.qryBOxPWyk.SetMasterSource(nullptr, {}, {});
    EXPECT_EQ(rows(m.qryBOxPWyk, {"PRZEPLYW", "ROZDZIAL", "KOD_GRPAR", "WARTOSC"}), QStringList{"W|60016|W01|1500"});
}

TEST_F(PrintDbFixture, OnlyAdoptedDocumentsSkipALaterWorkingOne)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    TJdrukOptions o = kind(1);
    o.param = QStringLiteral("1");
    TReportDateChoice choice{QDate(2011, 3, 10), QDate(2010, 12, 31), QDate(2010, 12, 31), true};
    TReportDates d = m.FillReportDates(o, choice);
    EXPECT_EQ(d.idWykNaDz, plan.expectedOlder);
    EXPECT_EQ(d.dataWykNaDz, QDate(2010, 6, 30));
    choice.tylkoUchwalone = false;
    d = m.FillReportDates(o, choice);
    EXPECT_EQ(d.idWykNaDz, plan.expectedLatest);
    EXPECT_EQ(d.idPWyk, plan.expectedLatest);
    EXPECT_EQ(m.memParDr.FieldByName("idPWyk").AsInteger(), plan.expectedLatest);
    EXPECT_EQ(m.memParDr.FieldByName("dataPWyk").AsDate(), QDate(2010, 10, 31));
}

// No document: ids 0 and "brak"; no project of last year: the zero date and "BRAK"; last year's
// budget resolution found.
TEST_F(PrintDbFixture, MissingDocumentsAndResolutionsInTheReportDates)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    TJdrukOptions o = kind(1);
    o.param = QStringLiteral("1");
    const TReportDates d = m.FillReportDates(o, {QDate(2011, 3, 10), QDate(2009, 1, 1), QDate(2009, 1, 1), true});
    EXPECT_EQ(d.idWykUbR, 0);
    EXPECT_EQ(d.idWykNaDz, 0);
    EXPECT_EQ(d.idPWyk, 0);
    EXPECT_EQ(d.dataUchwB, QDate(2010, 1, 15));
    EXPECT_EQ(d.dataProj, ZeroDate());
    const QStringList note = ReportDatesNote(d);
    EXPECT_TRUE(note[2].endsWith(QStringLiteral("BRAK")));
    EXPECT_TRUE(note[3].endsWith(QStringLiteral("brak")));
    EXPECT_TRUE(note[4].endsWith(QStringLiteral("brak")));
    EXPECT_TRUE(note[5].endsWith(QStringLiteral("brak")));
    EXPECT_EQ(m.memParDr.RecordCount(), 1);
    EXPECT_EQ(m.memParDr.FieldByName("idWykNaDz").AsInteger(), 0);
}

// The task join admits a task's proposal rows only when the current unit proposed it as new and
// it was never approved; with none proposed the list reads "-1".
TEST_F(PrintDbFixture, NewTasksOfTheCurrentUnitOnly)
{
    AddPosition(seed(), position(plan.projectV1, "600", "60016", "421", plan.taskProposed, 10));
    TdtmBudzetJdruk& m = print(plan.project, plan.projectV1);
    EXPECT_EQ(m.NewTaskIds(), QString::number(plan.taskProposed));
    m.Print(kind(1));
    ASSERT_TRUE(m.qryBO.Locate(QStringLiteral("ID_ZADANIA"), plan.taskProposed));
    EXPECT_EQ(m.qryBO.FieldByName("KOD_Z").AsString(), QStringLiteral("Z08"));

    TdtmBudzetJdruk& other = print(plan.project, plan.projectV1, plan.unitOther);
    EXPECT_EQ(other.NewTaskIds(), QStringLiteral("-1"));
    other.Print(kind(1));
    ASSERT_TRUE(other.qryBO.Locate(QStringLiteral("ID_ZADANIA"), plan.taskProposed));
    EXPECT_TRUE(other.qryBO.FieldByName("KOD_Z").IsNull());
    // The approved task stays: its version valid on the date the project takes effect (1 January).
    ASSERT_TRUE(other.qryBO.Locate(QStringLiteral("ID_ZADANIA"), plan.taskW));
    EXPECT_EQ(other.qryBO.FieldByName("NAZWA").AsString(), QStringLiteral("Remonty dróg"));
}

// A budget resolution prints the unit's versions in its organ version; without one, nothing.
TEST_F(PrintDbFixture, BudgetResolutionPrintsTheOrganVersionsVersions)
{
    TdtmBudzetJdruk& m = print(plan.budget, plan.correctionV1);
    EXPECT_EQ(m.OrganVersionId(), plan.organVersion);
    QList<int> versions;
    for (const QVariant& v : column(m.qryMain, "IDSPRAW")) versions << v.toInt();
    std::sort(versions.begin(), versions.end());
    EXPECT_EQ(versions, (QList<int>{plan.projectV1, plan.projectV2}));
    m.Print(kind(1));
    QVariantList values = column(m.qryBO, "WARTOSC");
    Decimal sum;
    for (const QVariant& v : values) sum += v.value<Decimal>();
    EXPECT_EQ(values.size(), 3);  // 1200.50 of V1, 800 and 50 of V2
    EXPECT_EQ(sum, money(2050.50));

    // A budget resolution of a year without an organ version.
    module.reset();
    ASSERT_TRUE(dm->SetYear(QStringLiteral("2010")));
    TdtmBudzetJdruk& none = print(plan.dict.resolutionPB, plan.lastYearAdopted);
    EXPECT_EQ(none.OrganVersionId(), 0);
    EXPECT_TRUE(none.qryMain.IsEmpty());
    none.Print(kind(1));
    EXPECT_TRUE(none.qryBO.IsEmpty());
}

// A change resolution with "Wszystkie ": the earlier adopted rows keep their values and count
// no change; the print resolution's rows split into increases and decreases.
TEST_F(PrintDbFixture, ChangeWithAllPositionsCountsOnlyItsOwnChanges)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    TJdrukOptions o = kind(1);
    o.wszystkie = true;
    m.Print(o);
    QStringList got = rows(m.qryBO, {"ID_UCHWALY", "ROZDZIAL", "PAR", "WARTOSC", "Zwiekszenie", "Zmniejszenie"});
    const QString b = QString::number(plan.budget), k = QString::number(plan.correction);
    QStringList expected = {b + "|60016|430|1000.0000|0.0000|0.0000",    b + "|80101|421|400.0000|0.0000|0.0000",
                            b + "|80104|421|25.0000|0.0000|0.0000",      k + "|60016|430|200.0000|200.0000|0.0000",
                            k + "|80101|421|-150.0000|0.0000|150.0000",  k + "|60016|421|-50.0000|0.0000|50.0000",
                            k + "|60016|430|70.0000|70.0000|0.0000",     k + "|80101|430|30.0000|30.0000|0.0000"};
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    // The plan before of each position: the adopted budget version.
    ASSERT_TRUE(m.qryBO.Locate(QStringLiteral("ID_UCHWALY;PAR;ROZDZIAL"), QVariantList{plan.correction, "421", "80101"}));
    EXPECT_EQ(m.qryBO.FieldByName("PlanR").AsDecimal(), money(400));
    EXPECT_EQ(m.qryBO.FieldByName("PlanD").AsDecimal(), money(425));
    EXPECT_EQ(m.qryBO.FieldByName("PlanJB").AsDecimal(), money(1425));
}

// "uwzględnij dane z ub.roku": last year's adopted rows come with 0.
TEST_F(PrintDbFixture, LastYearRowsCarryZero)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    TJdrukOptions o = kind(1);
    o.ubRoku = true;
    m.Print(o);
    int lastYear = 0;
    const int f = m.qryBO.FieldByName("ID_UCHWALY").Index(), w = m.qryBO.FieldByName("WARTOSC").Index();
    for (int i = 0; i < m.qryBO.RecordCount(); ++i) {
        const int u = m.qryBO.ValueAt(i, f).toInt();
        if (u == plan.dict.resolutionPB || u == plan.lastYearCorrection) {
            ++lastYear;
            EXPECT_EQ(m.qryBO.ValueAt(i, w).value<Decimal>(), money(0));
        }
    }
    EXPECT_EQ(lastYear, 4);  // the W rows of lastYearAdopted and lastYearAdopted2
}

// "dział, paragraf": no chapter in the order, and the paragraph's plan before summed over chapters.
TEST_F(PrintDbFixture, SectionAndParagraphLevelDropsTheChapter)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    TJdrukOptions o = kind(1);
    o.level = 3;
    m.Print(o);
    EXPECT_FALSE(m.qryBO.Sql().section(QStringLiteral("ORDER BY"), 1).contains(QStringLiteral("ROZDZIAL")));
    EXPECT_EQ(m.qryBO.FieldByName("PlanP").Def().keyFields, QStringLiteral("PRZEPLYW;DZIAL;PAR;PAR4"));
    ASSERT_TRUE(m.qryBO.Locate(QStringLiteral("PAR;DZIAL"), QVariantList{"421", "801"}));
    EXPECT_EQ(m.qryBO.FieldByName("PlanP").AsDecimal(), money(425));
    EXPECT_EQ(m.qryBO.FieldByName("PlanR").AsDecimal(), money(400));
    // The group sums lose the chapter too: one state-before row for the section.
    m.qryBOx.SetMasterSource(nullptr, {}, {});
    EXPECT_EQ(m.qryBOx.FindField("ROZDZIAL"), nullptr);
    ASSERT_TRUE(m.qryBOx.Locate(QStringLiteral("CONSTANT;DZIAL;KOD_GRPAR"), QVariantList{"S", "801", "W01"}));
    EXPECT_EQ(m.qryBOx.FieldByName("WARTOSC").AsFloat(), 425.0);
}

// A project dated in November of the year before prints at 1 January of its year.
TEST_F(PrintDbFixture, NovemberProjectPrintsAtFirstJanuary)
{
    test::AddSection(seed(), {QStringLiteral("851"), QStringLiteral("Ochrona zdrowia (od 2011)"), QDate(2011, 1, 1), QDate(2080, 12, 31)});
    // The start's repair dates the project's effect on 1 January; as the project itself has it:
    start(plan.project);
    dm->DB.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET DATA_UOD = DATA_U WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), plan.project}});
    dm->DB.commit();
    TdtmBudzetJdruk& m = print(plan.project, plan.projectV1);
    EXPECT_EQ(m.PrintUchwala().dataUod, QDate(2010, 11, 15));
    EXPECT_EQ(m.PrintDate(), QDate(2011, 1, 1));
    m.tblDzial.SetMasterSource(nullptr, {}, {});
    const QVariantList sections = column(m.tblDzial, "DZIAL");
    EXPECT_TRUE(sections.contains(QStringLiteral("851")));
    EXPECT_FALSE(sections.contains(QStringLiteral("750")));
    EXPECT_TRUE(sections.contains(QStringLiteral("600")));
    m.tblRozdz.SetMasterSource(nullptr, {}, {});
    EXPECT_FALSE(column(m.tblRozdz, "ROZDZIAL").contains(QStringLiteral("80104")));  // from February
}

// Kind 5 lists exactly the multi-year tasks; kind 6 the property tasks outside that plan, and
// with "uwzględniaj zadania WPI" those too; positions without a task never.
TEST_F(PrintDbFixture, InvestmentTaskKinds)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    auto tasks = [&](const TJdrukOptions& o) {
        m.Print(o);
        QList<int> ids;
        for (const QVariant& v : column(m.qryBOr, "ID_ZADANIA")) ids << v.toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(tasks(kind(5)), QList<int>{plan.taskW});
    TJdrukOptions k5 = kind(5);
    k5.wpi = true;
    k5.biezace = true;
    EXPECT_EQ(tasks(k5), QList<int>{plan.taskW});
    QList<int> expected{taskNew, taskM};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tasks(kind(6)), expected);
    TJdrukOptions k6 = kind(6);
    k6.wpi = true;
    expected << plan.taskW;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tasks(k6), expected);
    // The positions follow the listed tasks, so none without a task: 200, -50 and 70.
    int shown = 0;
    for (m.qryBOr.First(); !m.qryBOr.Eof(); m.qryBOr.Next()) {
        EXPECT_FALSE(m.qryBOr.FieldByName("ID_ZADANIA").IsNull());
        shown += m.qryBO.RecordCount();
    }
    EXPECT_EQ(shown, 3);

    // The cost rows are those of the listed tasks only (taskW's two sources; not taskP's).
    m.Print(kind(5));
    m.qryBOx.SetMasterSource(nullptr, {}, {});
    EXPECT_EQ(column(m.qryBOx, "ID_ZADANIA"), (QVariantList{plan.taskW, plan.taskW}));
    EXPECT_EQ(column(m.qryBOx, "KOD_ZRFIN"), (QVariantList{"ZF1", "ZF2"}));
}

// Kind 4: a task without a statutory group has no group code; task-less positions never appear.
TEST_F(PrintDbFixture, TaskListGroups)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    m.Print(kind(4));
    QStringList got = rows(m.qryBOZad, {"KOD_Z", "KOD_WZP", "WARTOSC", "Zwiekszenie", "Zmniejszenie"});
    got.sort();
    EXPECT_EQ(got, (QStringList{"Z10|200|-50.0000|0.0000|50.0000", "Z11||70.0000|70.0000|0.0000"}));
}

// A change's task-group list holds the groups found only in the printed version too, so their
// decrease and increase rows have a group row to follow.
TEST_F(PrintDbFixture, ChangeTaskGroupListCoversThePrintedVersion)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    m.Print(kind(1));
    m.qryBOxz1.SetMasterSource(nullptr, {}, {});
    EXPECT_TRUE(column(m.qryBOxz1, "KOD").contains(QStringLiteral("200")));
    m.qryBOxz.SetMasterSource(nullptr, {}, {});
    ASSERT_TRUE(m.qryBOxz.Locate(QStringLiteral("CONSTANT;KOD"), QVariantList{"M", "200"}));
    EXPECT_EQ(m.qryBOxz.FieldByName("WARTOSC").AsFloat(), -50.0);
}

// More tasks proposed as new than the server takes in one IN list: the print shows all of them.
TEST_F(PrintDbFixture, ManyNewTasksPrint)
{
    constexpr int kTasks = 1600;
    {
        db::Connection* c = &seed();
        db::Statement fill(*c, QStringLiteral("EXECUTE BLOCK (N INTEGER = :N, JB INTEGER = :JB, V INTEGER = :V) AS "
                                              "DECLARE I INTEGER = 0; DECLARE T INTEGER; BEGIN\n"
                                              "  WHILE (I < N) DO BEGIN\n"
                                              "    INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, ID_ZHIST, DATA_OD, DATA_DO,"
                                              "      DATAH_OD, DATAH_DO, ID_UCHWALY, PRZEPLYW, TYP_RF, ZAD_PARENT, ZAD_LEVEL) VALUES (0, :JB,"
                                              "      'N' || :I, 'Nowe ' || :I, 0, 1, DATE '2001-01-01', DATE '2080-12-31', DATE '2001-01-01',"
                                              "      DATE '2080-12-31', -:V, 'W', 'R', 0, 1) RETURNING ID_ZADANIA INTO :T;\n"
                                              "    INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,"
                                              "      ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :V, :T, '', '', '', '', 0, 'Z', 0, 0, 'N');\n"
                                              "    INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,"
                                              "      ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :V, :T, '600', '60016', '430', '0', 1, 'W', 0, 0, '');\n"
                                              "    I = I + 1;\n"
                                              "  END\n"
                                              "END"));
        fill.bind(QStringLiteral("N"), kTasks);
        fill.bind(QStringLiteral("JB"), plan.unitPlan);
        fill.bind(QStringLiteral("V"), plan.correctionV1);
        fill.execute();
        c->commit();
    }
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    EXPECT_EQ(m.NewTaskIds().count(QLatin1Char(',')), kTasks);  // and taskProposed
    m.Print(kind(1));
    int named = 0;
    const int kod = m.qryBO.FieldByName("KOD_Z").Index();
    for (int i = 0; i < m.qryBO.RecordCount(); ++i)
        if (m.qryBO.ValueAt(i, kod).toString().startsWith(QLatin1Char('N'))) ++named;
    EXPECT_EQ(named, kTasks);
}

// The module's one instance: the context missing fails with the module's message; holders count.
TEST_F(PrintDbFixture, AcquireAndRelease)
{
    SetDtmBudzetJdrukContext({});
    EXPECT_FALSE(TdtmBudzetJdruk::AcquireInstance());
    EXPECT_EQ(dialogs.texts().value(0), QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmBudzetJdruk]"));
    start(plan.correction);
    SetDtmBudzetJdrukContext([this] {
        TBudzetJdrukContext ctx;
        ctx.db = &dm->DB;
        ctx.current = UchwalaOf(dm->qryUchwaly);
        ctx.currentUnit = plan.unitPlan;
        ctx.idSpraw = plan.correctionV1;
        return ctx;
    });
    ASSERT_TRUE(TdtmBudzetJdruk::AcquireInstance());
    ASSERT_TRUE(TdtmBudzetJdruk::AcquireInstance());
    EXPECT_EQ(TdtmBudzetJdruk::UseCount(), 2);
    EXPECT_EQ(TdtmBudzetJdruk::Instance()->qryMain.FieldByName("IDSPRAW").AsInteger(), plan.correctionV1);
    EXPECT_TRUE(TdtmBudzetJdruk::ReleaseInstance());
    EXPECT_NE(TdtmBudzetJdruk::Instance(), nullptr);
    EXPECT_TRUE(TdtmBudzetJdruk::ReleaseInstance());
    EXPECT_EQ(TdtmBudzetJdruk::Instance(), nullptr);
    SetDtmBudzetJdrukContext({});
}

// End to end: a version's expenditure print; its section and flow sums, the plan before and the
// group sums agree with the same sums taken straight from the tables.
TEST_F(PrintDbFixture, ExpenditurePrintAgreesWithTheTables)
{
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    m.Print(kind(1));
    ASSERT_TRUE(m.qryBO.Active());
    QMap<QString, Decimal> bySection;
    Decimal total;
    for (int i = 0; i < m.qryBO.RecordCount(); ++i) {
        const Decimal v = m.qryBO.ValueAt(i, m.qryBO.FieldByName("WARTOSC").Index()).value<Decimal>();
        bySection[m.qryBO.ValueAt(i, m.qryBO.FieldByName("DZIAL").Index()).toString()] += v;
        total += v;
    }
    db::Statement sums(dm->DB, QStringLiteral("SELECT DZIAL, SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V AND PRZEPLYW = 'W'"
                                              " GROUP BY DZIAL"));
    sums.bind(QStringLiteral("V"), plan.correctionV1);
    sums.execute();
    Decimal sqlTotal;
    int sections = 0;
    while (sums.next()) {
        const Decimal v = money(sums.value(1).toDouble());
        EXPECT_EQ(bySection.value(sums.value(0).toString().trimmed()), v) << sums.value(0).toString().toStdString();
        sqlTotal += v;
        ++sections;
    }
    EXPECT_EQ(sections, bySection.size());
    EXPECT_EQ(total, sqlTotal);
    // The flow's plan before, and the group sums of the version against its positions.
    const QVariant before = dm->DB.scalar(QStringLiteral("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V AND PRZEPLYW = 'W'"),
                                          {{QStringLiteral("V"), budgetAdopted}});
    EXPECT_EQ(m.qryBO.FieldByName("PlanJB").AsDecimal(), money(before.toDouble()));
    m.qryBOx.SetMasterSource(nullptr, {}, {});
    Decimal changes;
    for (int i = 0; i < m.qryBOx.RecordCount(); ++i)
        if (m.qryBOx.ValueAt(i, m.qryBOx.FieldByName("CONSTANT").Index()).toString() != QLatin1String("S") &&
            m.qryBOx.ValueAt(i, m.qryBOx.FieldByName("KOD_GRPAR").Index()).toString().trimmed() == QLatin1String("W01"))
            changes += money(m.qryBOx.ValueAt(i, m.qryBOx.FieldByName("WARTOSC").Index()).toDouble());
    EXPECT_EQ(changes, sqlTotal);  // every paragraph of the version is in W01
}

// Financing sources ("F"): the sources of the printed positions at the level's columns with their
// remarks; the position's own remark and the flow's justification beside the positions.
TEST_F(PrintDbFixture, SourcesAndRemarksOfTheProject)
{
    TdtmBudzetJdruk& m = print(plan.project, plan.projectV1);
    TJdrukOptions o = kind(1);
    o.param = QStringLiteral("F");
    m.Print(o);
    ASSERT_TRUE(m.qryBOZrF.Active());
    EXPECT_FALSE(m.qryBOPoZZrF.Active());  // the plan before has no sources in a project
    EXPECT_EQ(m.qryBOZrF.FindField("ZWIEKSZENIE"), nullptr);
    m.qryBOZrF.SetMasterSource(nullptr, {}, {});
    EXPECT_EQ(rows(m.qryBOZrF, {"PRZEPLYW", "ROZDZIAL", "PAR", "ID_ZRFIN", "KWOTA", "KOD_UZ", "UWAGI_Z"}),
              (QStringList{QStringLiteral("W|60016|430|%1|700.5||").arg(plan.sourceBudget),
                           QStringLiteral("W|60016|430|%1|500|ZRFB|Środki unijne").arg(plan.sourceUe)}));
    m.qryBOZrF.Last();
    EXPECT_EQ(m.tblZrFin.FieldByName("KOD_ZRFIN").AsString(), QStringLiteral("ZF2"));

    ASSERT_TRUE(m.qryBO.Locate(QStringLiteral("IDD"), plan.v1W));
    EXPECT_EQ(m.qryBO.FieldByName("KOD_UP").AsString(), QStringLiteral("POZB"));
    EXPECT_EQ(m.qryBO.FieldByName("UWAGI_P").AsString(), QStringLiteral("Remont ul. Polnej"));
    EXPECT_EQ(m.qryUwagiPrzep.RecordCount(), 1);
    EXPECT_EQ(m.qryUwagiPrzep.FieldByName("UWAGI").AsString(), QStringLiteral("Uzasadnienie wydatków"));

    // A change: the increase and decrease columns; the plan before's sources open.
    TdtmBudzetJdruk& k = print(plan.correction, plan.correctionV1);
    k.Print(o);
    EXPECT_NE(k.qryBOZrF.FindField("ZWIEKSZENIE"), nullptr);
    EXPECT_TRUE(k.qryBOPoZZrF.Active());
}

// Of several budget resolutions of last year the latest gives the comparison date.
TEST_F(PrintDbFixture, LatestResolutionOfLastYear)
{
    test::AddResolution(seed(), {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 2, 1), 1, QStringLiteral("2a/2010")});
    test::AddResolution(seed(), {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 2, 1), 2, QStringLiteral("2b/2010")});
    TdtmBudzetJdruk& m = print(plan.correction, plan.correctionV1);
    TJdrukOptions o = kind(1);
    o.param = QStringLiteral("1");
    EXPECT_EQ(m.FillReportDates(o, {QDate(2011, 3, 10), QDate(2010, 12, 31), QDate(2010, 12, 31), true}).dataUchwB, QDate(2010, 2, 1));
}

// A project: the plan before is the printed value itself, in the positions and in the task list.
TEST_F(PrintDbFixture, ProjectPlanIsTheValue)
{
    TdtmBudzetJdruk& m = print(plan.project, plan.projectV1);
    m.Print(kind(1));
    ASSERT_FALSE(m.qryBO.IsEmpty());
    for (m.qryBO.First(); !m.qryBO.Eof(); m.qryBO.Next())
        EXPECT_EQ(m.qryBO.FieldByName("Plan").AsDecimal(), m.qryBO.FieldByName("WARTOSC").AsDecimal());
    TJdrukOptions o = kind(4);
    o.wpi = true;
    m.Print(o);
    ASSERT_EQ(m.qryBOZad.RecordCount(), 1);  // taskW, a multi-year property task
    EXPECT_EQ(m.qryBOZad.FieldByName("Plan").AsDecimal(), money(1200.50));
}

// Income and expenditure together (kind 3): the positions of both flows and the funds at the
// start; the group list follows the positions on the flow too.
TEST_F(PrintDbFixture, IncomeAndExpenditureFollowTheFlow)
{
    TdtmBudzetJdruk& m = print(plan.project, plan.projectV1);
    m.Print(kind(3));
    QStringList flows;
    for (const QVariant& v : column(m.qryBO, "PRZEPLYW")) flows << v.toString();
    flows.sort();
    EXPECT_EQ(flows, (QStringList{"D", "W"}));
    EXPECT_EQ(m.qryBOx1.MasterSource(), &m.qryBO);
    ASSERT_TRUE(m.qryBO.Locate(QStringLiteral("PRZEPLYW"), QStringLiteral("D")));
    EXPECT_TRUE(m.qryBOx1.IsEmpty());  // the groups are expenditure groups
    ASSERT_TRUE(m.qryBO.Locate(QStringLiteral("PRZEPLYW"), QStringLiteral("W")));
    EXPECT_EQ(column(m.qryBOx1, "KOD_GRPAR"), QVariantList{QStringLiteral("W01")});
}
