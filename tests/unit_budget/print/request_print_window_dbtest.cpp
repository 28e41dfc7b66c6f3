// The request print window's logic on the print seed: the opening, the standard header texts, the
// header placeholders, the five kinds to PDF against stored text, the plan before the request and
// the budget-part restriction.
#include "unit_budget/print/PrintFixture.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include "unit_budget/print/WnioskiDrukLogic.h"

#include "core/Flows.h"
#include "core/Utils.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using unit_budget::TWnioskiDrukLogic;

// Positions of the open request beside the seed's W 600 60016 430 taskW 75:
//   W 600 60016 427 taskExpired 40 (the task's only version ends before the request date)
//   W 801 80101 421 none -10; D 801 80101 097 none 120; P 952 95200 952 taskP 500
// and a resolution adopted on the request's own day with the unit's version W 600 60016 430 taskW 40,
// so the plan before of the taskW row is 1000 (budget) + 40 (same day).
class RequestPrintWindowDb : public PrintDbFixture {
protected:
    // Adds the rows to the seed before a test opens its window. With the seed's 75, flow W of the
    // open request sums to 75 + 40 - 10 = 105, D to 120 and P to 500; the totals test relies on
    // these staying in separate flows.
    RequestPrintWindowDb()
    {
        db::Connection& c = seed();
        const QString poz = QStringLiteral("PB_WNIOSEK_J_POZ");
        AddPosition(c, position(plan.requestOpenV1, "600", "60016", "427", plan.taskExpired, 40), poz);
        AddPosition(c, position(plan.requestOpenV1, "801", "80101", "421", 0, -10), poz);
        // The spec is changed before it is added, because position() takes no flow argument.
        PositionSpec d = position(plan.requestOpenV1, "801", "80101", "097", 0, 120);
        d.przeplyw = QStringLiteral("D");
        AddPosition(c, d, poz);
        PositionSpec p = position(plan.requestOpenV1, "952", "95200", "952", plan.taskP, 500);
        p.przeplyw = QStringLiteral("P");
        AddPosition(c, p, poz);
        // The task ends on 2010-06-30 and the request is dated 2011-02-15, so no version of it is
        // valid on that day and its name has to print empty.
        c.execute(QStringLiteral("UPDATE PB_ZADANIA SET DATAH_DO = :D WHERE ID_ZADANIA = :Z"),
                  {{QStringLiteral("D"), QDate(2010, 6, 30)}, {QStringLiteral("Z"), plan.taskExpired}});

        // The date equals the request's own, which puts this resolution on the boundary of the
        // plan before: a comparison that left out the same day would give 1000 instead of 1040.
        ResolutionSpec r;
        r.rokb = QStringLiteral("2011");
        r.status = 9;
        r.typspr = QStringLiteral("KP");
        r.podtyp = 2;
        r.dataU = QDate(2011, 2, 15);
        r.nr = QStringLiteral("IV/3/2011");
        // The resolution goes in first, because the plan version below refers to it by the id
        // returned here.
        sameDay = AddResolution(c, r);
        PlanVersionSpec v;
        v.idJb = plan.unitPlan;
        v.rok = QStringLiteral("2011");
        v.status = 9;
        v.idUchwaly = sameDay;
        AddPosition(c, position(AddPlanVersion(c, v), "600", "60016", "430", plan.taskW, 40));
        c.commit();
    }

    // Expects the opening to succeed, so a test of a refused opening builds the window itself. The
    // check is EXPECT because a fatal gtest assertion can't be used in a function that returns a
    // value.
    std::unique_ptr<TWnioskiDrukLogic> open(unit_budget::TBudzetJdrukEnv e)
    {
        auto w = std::make_unique<TWnioskiDrukLogic>(e, plan.requestOpenV1, plan.unitPlan);
        EXPECT_TRUE(w->Open());
        return w;
    }

    // Prints the chosen kind to a PDF in the build folder and gives its text.
    QString printToText(TWnioskiDrukLogic& w, const QString& name)
    {
        const QString pdf = buildDir() + QLatin1Char('/') + name + QStringLiteral(".pdf");
        report::Report r;
        // The PDF is written inside the callback, the point at which Print hands over the report.
        // When Print returns false the result is an empty string, so a PDF left by an earlier run
        // is not read as this one's.
        const bool printed = w.Print(r, [&](report::Report& rep, bool) { rep.ExportPdf(pdf); });
        EXPECT_TRUE(printed);
        return printed ? PdfText(pdf) : QString();
    }

    int sameDay = 0;
    // Declared before the scope object that holds its address. Members are destroyed in reverse
    // order, so the service outlives the scope that points to it.
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped{&dialogs};
};

TEST_F(RequestPrintWindowDb, OpeningNamesTheUnitTypeItemAndFillsTheHeader)
{
    auto w = open(printEnv(plan.correction));
    EXPECT_EQ(w->TypJB, "JB");
    EXPECT_EQ(w->TypJBName, "Jednostka budżetowa");
    ASSERT_EQ(w->Kinds().size(), 5);
    EXPECT_EQ(w->Kinds()[3], "Jednostka budżetowa");
    EXPECT_EQ(w->Variables().value("TypJB"), QVariant("JB"));
    EXPECT_EQ(w->Variables().value("TypJB_N"), QVariant("Jednostka budżetowa"));
    EXPECT_EQ(w->memNag.RecordCount(), 14);
    EXPECT_EQ(w->memNag.FieldByName("Nag0").AsString(),
              "Wniosek nr W/1/2011\nz dnia " + core::DateToLongText(QDate(2011, 2, 15)));
    EXPECT_EQ(w->memNag.FieldByName("Nag2").AsString(), "...................................\n       znak sprawy");
    EXPECT_TRUE(w->memNag.FieldByName("Nag1").AsString().isEmpty());
    // The report list is checked for kinds 0 to 6, two more than the five the window offers in
    // Kinds().
    for (int kind = 0; kind < 7; ++kind) EXPECT_FALSE(w->ReportList.Kind(kind).empty()) << kind;
    EXPECT_EQ(w->ReportList.footVariants.size(), 2);
    // Only the letter "g" shows "w groszach"; the window's fixed variables keep their defaults.
    EXPECT_TRUE(w->GroszeShown());
    EXPECT_EQ(w->Variables().value("DrukujPar"), QVariant(true));
    EXPECT_EQ(w->Variables().value("TylkoZmiany"), QVariant(false));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(RequestPrintWindowDb, NoVersionWarnsAndDoesNotOpen)
{
    // Version id 0 stands for no version: Open returns false after exactly one warning.
    TWnioskiDrukLogic w(printEnv(plan.correction), 0, plan.unitPlan);
    EXPECT_FALSE(w.Open());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Warning);
    EXPECT_EQ(dialogs.shown()[0].text, " Nie ma nic do drukowania !!! ");
}

TEST_F(RequestPrintWindowDb, FooterVariantIsKeptInTheProgramIni)
{
    // Both windows share one environment, and the first is destroyed before the second opens, so
    // the value 1 can only have come through storage and not from a live object.
    const unit_budget::TBudzetJdrukEnv e = printEnv(plan.correction);
    {
        auto w = open(e);
        EXPECT_EQ(w->controls.footVer, 0);
        w->SetFootVer(1);
    }
    auto again = open(e);
    EXPECT_EQ(again->controls.footVer, 1);
}

TEST_F(RequestPrintWindowDb, StandardTextsAreSavedCommittedAndLoaded)
{
    auto w = open(printEnv(plan.correction));
    data::MemTable& nag = w->memNag;
    nag.Edit();
    nag.FieldByName("Nag1").SetAsString("Dotyczy zmian <NR_W>");
    // The save is called while the memo is still in editing, so the text must reach the table
    // without a Post by the caller. The key joins field and version: "Nag1" and 2 give Nag1_2.
    w->SaveStdText("Nag1", 2);
    EXPECT_EQ(committed("SELECT TRESC_STD FROM PB_S_STD_T WHERE KOD_GRP = 'Wn' AND KOD_STD = 'Nag1_2'").toString(),
              "Dotyczy zmian <NR_W>");
    EXPECT_EQ(committed("SELECT NAZWA_STD FROM PB_S_STD_T WHERE KOD_STD = 'Nag1_2'").toString(),
              "standardowa treść nagłówka część 1. wersja 2");

    // A second save of the same version edits its row.
    nag.Edit();
    nag.FieldByName("Nag1").SetAsString("Druga treść");
    w->SaveStdText("Nag1", 2);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PB_S_STD_T WHERE KOD_STD = 'Nag1_2'").toInt(), 1);

    // Puts a different text in the memo, so that finding "Druga treść" afterwards proves the load
    // replaced it.
    nag.Edit();
    nag.FieldByName("Nag1").SetAsString("inna");
    nag.Post();
    EXPECT_TRUE(w->LoadStdText("Nag1", 2));
    // A successful load leaves the row in editing, so the caller has to post it.
    EXPECT_TRUE(nag.IsEditing());
    EXPECT_EQ(nag.FieldByName("Nag1").AsString(), "Druga treść");
    nag.Post();
    // A version never saved leaves the memo as it is.
    EXPECT_FALSE(w->LoadStdText("Nag1", 3));
    // Nothing was saved for Nag0 here, and the refused load must leave its number line intact.
    EXPECT_FALSE(w->LoadStdText("Nag0", 2));
    EXPECT_EQ(nag.FieldByName("Nag1").AsString(), "Druga treść");
    EXPECT_TRUE(nag.FieldByName("Nag0").AsString().startsWith("Wniosek nr "));
}

TEST_F(RequestPrintWindowDb, PlaceholdersPrintReplacedAndComeBackOnEveryPath)
{
    const unit_budget::TBudzetJdrukEnv e = printEnv(plan.correction);
    auto w = open(e);
    // Upper, lower and mixed case are used together because the placeholders are matched without
    // regard to case.
    const QString memo = "Dotyczy <nr_w> z <DATA_W>, uchwała <NR_U> z <Data_U>";
    w->memNag.Edit();
    w->memNag.FieldByName("Nag1").SetAsString(memo);
    w->memNag.Post();
    w->ChooseKind(1);
    const QString text = printToText(*w, "request_placeholders");
    // The resolution number is read from the database for the same id the environment was made
    // with, so the expected text does not depend on the seed's numbering.
    const QString nrU = committed("SELECT NR_U FROM PB_UCHWALY WHERE ID_UCHWALY = :U", {{"U", plan.correction}}).toString();
    const QString expected = "Dotyczy W/1/2011 z " + core::DateToLongText(QDate(2011, 2, 15)) + ", uchwała " + nrU + " z " +
                             e.current.dataUod.toString("dd.MM.yyyy");
    // Both sides are simplified, since the PDF text may break the memo into lines.
    EXPECT_TRUE(text.simplified().contains(expected.simplified())) << text.toStdString();
    EXPECT_EQ(w->memNag.FieldByName("Nag1").AsString(), memo);

    // A row without a template and a missing template print nothing and restore the texts too.
    w->KindRows[0].fmt.clear();
    report::Report r;
    // Shared by the two failing prints below and checked once after the second: neither may reach
    // the callback.
    bool shown = false;
    EXPECT_FALSE(w->Print(r, [&](report::Report&, bool) { shown = true; }));
    EXPECT_EQ(w->memNag.FieldByName("Nag1").AsString(), memo);
    // Choosing the kind again refills KindRows, which brings back the template name cleared above.
    // The file is then removed, so this print fails for a different reason than the one before.
    w->ChooseKind(1);
    QFile::remove(e.frmPath + "WN_Klas.fr3");
    EXPECT_FALSE(w->Print(r, [&](report::Report&, bool) { shown = true; }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(w->memNag.FieldByName("Nag1").AsString(), memo);
    // One dialog for two failures: the row without a template is passed over silently, and only
    // the missing file is reported, by name.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.contains("WN_Klas.fr3"));
}

TEST_F(RequestPrintWindowDb, PlanBeforeIncludesTheSameDayAdoptionAndTheExpiredTaskPrints)
{
    auto w = open(printEnv(plan.correction));
    w->ChooseKind(1);
    const QString text = printToText(*w, "request_plan_before");
    data::DataSet& bo = w->Module().qryBO;
    ASSERT_TRUE(bo.Locate("PAR", "430"));
    // 1000 from the budget plus 40 from the resolution adopted on the request's own day.
    EXPECT_EQ(bo.FieldByName("Plan").AsDecimal(), Decimal::fromInt(1040));
    EXPECT_EQ(bo.FieldByName("NAZWA").AsString(), "Remonty dróg");
    ASSERT_TRUE(bo.Locate("PAR", "427"));
    EXPECT_TRUE(bo.FieldByName("NAZWA").IsNull());
    EXPECT_TRUE(text.contains(QRegularExpression("4300\\s+Remonty dróg\\s+1 040\\s+75\\n"))) << text.toStdString();
    // The row of the expired task has neither a name nor a plan before, so only blanks stand
    // between the paragraph and its 40.
    EXPECT_TRUE(text.contains(QRegularExpression("\\n\\s+4270\\s+40\\n"))) << text.toStdString();
    ASSERT_TRUE(bo.Locate("PAR", "421"));
    // A position holds one signed amount, and the query splits it into two columns: -10 becomes a
    // decrease of 10 and an increase of 0.
    EXPECT_EQ(bo.FieldByName("Zmniejszenie").AsDecimal(), Decimal::fromInt(10));
    EXPECT_EQ(bo.FieldByName("Zwiekszenie").AsDecimal(), Decimal::fromInt(0));
}

TEST_F(RequestPrintWindowDb, FiveKindsToPdfMatchTheStoredTextAndTheSums)
{
    auto w = open(printEnv(plan.correction));
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        w->ChooseKind(kind);
        w->controls.pages = {true, 2, 0, 2};
        const QString text = printToText(*w, QStringLiteral("request_kind_%1").arg(kind));
        CompareGolden(QStringLiteral("request_kind_%1").arg(kind), text);
        const QString flows = unit_budget::RequestKindFlows(kind);
        // Flow and section totals equal the sums the database gives.
        db::Statement st(dm->DB, QStringLiteral("SELECT PRZEPLYW, DZIAL, SUM(WARTOSC) FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW = :V "
                                                "GROUP BY PRZEPLYW, DZIAL"));
        st.bind("V", plan.requestOpenV1);
        st.execute();
        double total = 0;
        int rows = 0;
        QMap<QString, double> byFlow;
        while (st.next()) {
            const QString flow = st.value(0).toString().trimmed();
            // RequestKindFlows gives one letter per flow, so a substring test is enough: "SDW"
            // takes D and W and skips P.
            if (!flows.contains(flow)) continue;
            ++rows;
            const double v = st.value(2).toDouble();
            total += v;
            byFlow[flow] += v;
            EXPECT_TRUE(text.contains(QRegularExpression("Dział " + st.value(1).toString().trimmed() + "\\s+" +
                                                         QRegularExpression::escape(WholeUnits(v)) + "\\n")))
                << text.toStdString();
        }
        // rows counts groups of flow and section while the data set counts positions, so only
        // their being empty or not can be compared.
        EXPECT_EQ(w->Module().qryBO.RecordCount() > 0, rows > 0);
        // One flow closes with "Razem"; several each with their own total, never added together.
        if (byFlow.size() == 1) {
            EXPECT_TRUE(text.contains(QRegularExpression("Razem\\s+" + QRegularExpression::escape(WholeUnits(total)))))
                << text.toStdString();
        } else if (byFlow.size() > 1) {
            EXPECT_FALSE(text.contains(QRegularExpression("(^|\\n)\\s*Razem\\s"))) << text.toStdString();
            for (auto it = byFlow.cbegin(); it != byFlow.cend(); ++it)
                EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(core::FlowName(it.key())) + " razem\\s+" +
                                                             QRegularExpression::escape(WholeUnits(it.value())))))
                    << it.key().toStdString() << " " << text.toStdString();
        }
        EXPECT_TRUE(text.contains(QRegularExpression("\\s1\\s*/\\s*1\\n"))) << text.toStdString();
    }
}

TEST_F(RequestPrintWindowDb, OnePartTickedRestrictsEveryQueryToIt)
{
    unit_budget::TBudzetJdrukEnv e = printEnv(plan.correction);
    e.typJst = "M";
    auto w = open(e);
    w->ChooseKind(3);
    struct Case {
        bool gminna, powiatowa;
        QString part;
    } cases[] = {{true, true, ""}, {true, false, "G"}, {false, true, "P"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part.toStdString());
        w->controls.czescGminna = c.gminna;
        w->controls.czescPowiatowa = c.powiatowa;
        report::Report r;
        ASSERT_TRUE(w->Print(r, {}));
        EXPECT_EQ(w->TypPGFilter, c.part);
        // The first seven names are the ones checked for the part condition. Without a part the
        // condition must be missing from the SQL altogether, not merely bound to an empty value.
        for (const QString& name : TWnioskiDrukLogic::SqlBandNames().mid(0, 7)) {
            data::QueryDataSet* q = w->Module().PrintQuery(name);
            ASSERT_NE(q, nullptr) << name.toStdString();
            EXPECT_EQ(q->Sql().contains("zad.TYP_PG=:TYP_PG"), !c.part.isEmpty()) << name.toStdString();
            if (!c.part.isEmpty()) {
                EXPECT_EQ(q->Param("TYP_PG").toString(), c.part) << name.toStdString();
            }
        }
    }
}

TEST_F(RequestPrintWindowDb, ServiceBandShowsTheStatementAndItsParameters)
{
    auto w = open(printEnv(plan.correction));
    report::Report r;
    ASSERT_TRUE(w->Print(r, {}));
    // The band text is the statement followed by a comment block with one NAME:=value line per
    // parameter. Dates appear as day.month.year, and the block closes right after the last
    // parameter.
    const QString prior = w->SqlBandText("qryBOPoZ");
    EXPECT_TRUE(prior.contains("\n/*\n\nROK:=2011\n")) << prior.toStdString();
    EXPECT_TRUE(prior.contains("DATA_U:=15.02.2011")) << prior.toStdString();
    EXPECT_TRUE(prior.contains(QString("ID_JB:=%1").arg(plan.unitPlan))) << prior.toStdString();
    EXPECT_TRUE(prior.endsWith("ID_W_UCHWALY:=0\n*/")) << prior.toStdString();
    // The name is found whatever its case, and an unknown one gives an empty text instead of an
    // error.
    EXPECT_TRUE(w->SqlBandText("QRYBO").contains(QString("IDSPRAW:=%1").arg(plan.requestOpenV1)));
    EXPECT_TRUE(w->SqlBandText("nieznana").isEmpty());
}

// A template that lists the rows of one report name.
void writeListing(const QString& folder, const QString& name, const QString& link)
{
    // The file is closed when f goes out of scope, so the template is complete on disk before a
    // test prints it.
    QFile f(folder + name + ".fr3");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each data row prints "WIERSZ" and its flow, and the summary prints "KONIEC" even without
    // rows. KONIEC without WIERSZ therefore means a page that printed with an empty list, not a
    // print that failed.
    f.write(QStringLiteral("<report title=\"Lista\"><page size=\"A4\"/>"
                           "<data name=\"Wiersze\" dataset=\"%1\"><row height=\"5\">"
                           "<text left=\"0\" top=\"0\" width=\"100\" height=\"5\">WIERSZ [%1.\"PRZEPLYW\"]</text></row></data>"
                           "<summary height=\"5\"><text left=\"0\" top=\"0\" width=\"100\" height=\"5\">KONIEC</text></summary>"
                           "</report>")
                .arg(link)
                .toUtf8());
}

TEST_F(RequestPrintWindowDb, NamesWithoutDataPrintEmpty)
{
    const unit_budget::TBudzetJdrukEnv e = printEnv(plan.correction);
    writeListing(e.frmPath, "Lista3", "frDBDataSet3");
    auto w = open(e);
    w->ChooseKind(3);
    // Set after ChooseKind, which refills KindRows and would overwrite the name.
    w->KindRows[0].fmt = "Lista3";
    const QString text = printToText(*w, "request_unbound");
    EXPECT_TRUE(text.contains("KONIEC"));
    EXPECT_FALSE(text.contains("WIERSZ"));
}

TEST_F(RequestPrintWindowDb, UnitPrintNameTheKindDoesNotBindPrintsNoRowsOfTheEarlierPrint)
{
    const unit_budget::TBudzetJdrukEnv e = printEnv(plan.correction);
    writeListing(e.frmPath, "Lista1", "frDBDataSet1");
    unit_budget::TBudzetJdrukLogic w(e, plan.correctionV1, plan.unitPlan);
    ASSERT_TRUE(w.Open());
    // One report object serves both prints on purpose: rows still bound from kind 1 would show up
    // in the print of kind 4.
    report::Report r;
    w.ChooseKind(1);
    w.KindRows[0].fmt = "Lista1";
    ASSERT_TRUE(w.Print(r));
    r.PrepareReport();
    // Proves that the listing does print rows when the name is bound; without it the missing
    // WIERSZ below would show nothing.
    EXPECT_TRUE(r.Prepared().pageText(0).contains("WIERSZ W"));
    // Kind 4 binds no positions to frDBDataSet1: the same report prints none.
    w.ChooseKind(4);
    w.KindRows[0].fmt = "Lista1";
    ASSERT_TRUE(w.Print(r));
    r.PrepareReport();
    EXPECT_TRUE(r.Prepared().pageText(0).contains("KONIEC"));
    EXPECT_FALSE(r.Prepared().pageText(0).contains("WIERSZ"));
}

}  // namespace
}  // namespace tarvo::test
