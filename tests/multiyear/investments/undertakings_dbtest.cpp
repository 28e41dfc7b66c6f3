// The list of undertakings read from a real database as at the current resolution: the parts by
// WPF type, the limits with R's changes, the group split, the liability limit, the list filter,
// the warning when a WPF group is missing, the classification lines, and the list printed through
// the shipped template "WPI_1.fr3".

#include "WpiFixture.h"

#include "multiyear/investments/UndertakingsRead.h"
#include "multiyear/investments/WpiPrint.h"
#include "platform/report/ReportError.h"
#include "support/PdfText.h"

#include <QTemporaryDir>

namespace tarvo::multiyear {
namespace {

using test_support::money;

class UndertakingsDb : public test_support::WpiFixture {
protected:
    void SetUp() override
    {
        adopted = resolution(QStringLiteral("2011"), QStringLiteral("PW"), QDate(2011, 1, 10), 9);
        r = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 3, 10));
        zf = test::AddFinancingSource(seed(), QStringLiteral("ZF1"));
        test::ParagraphGroupSpec g;
        g.kod = QStringLiteral("WB");
        g.nazwa = QStringLiteral("Wydatki bieżące");
        current = test::AddParagraphGroup(seed(), g);
        g.kod = QStringLiteral("WM");
        g.nazwa = QStringLiteral("Wydatki majątkowe");
        capital = test::AddParagraphGroup(seed(), g);
        seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T'"));
        seed().commit();
        prog = test::AddInvestmentProgramme(seed(), QStringLiteral("P1"), QStringLiteral("Drogi"));
        ue = wpfTask("UE1", "ue", prog, QDate(2010, 1, 1), QDate(2012, 12, 31));
        inne = wpfTask("INW", "zad.inw.", 0, QDate(2011, 1, 1), QDate(2012, 12, 31));
        old = wpfTask("STARE", "ue", 0, QDate(2007, 1, 1), QDate(2009, 12, 31));
        row(ue, QStringLiteral("P"), QStringLiteral("2011"), zf, 100, adopted);
        row(ue, QStringLiteral("P"), QStringLiteral("2012"), zf, 200, adopted);
        row(ue, QStringLiteral("P"), QStringLiteral("2012"), zf, 50, r);
        row(inne, QStringLiteral("P"), QStringLiteral("2012"), zf, 30, adopted);
        row(inne, QStringLiteral("U"), QStringLiteral("2010"), zf, 50);
        row(old, QStringLiteral("P"), QStringLiteral("2011"), zf, 999, adopted);
        estimate(inne, 500);
        split(ue, capital, "2011", 100, adopted);
        split(ue, capital, "2012", 200, adopted);
        split(ue, capital, "2012", 50, r);
        split(inne, current, "2012", 30, adopted);
    }
    int wpfTask(const char* kod, const char* typ, int idProg, const QDate& od, const QDate& to)
    {
        test::TaskSpec t;
        t.idJb = seeded.unitAll;
        t.kod = QLatin1String(kod);
        t.nazwa = QStringLiteral("Zadanie ") + QLatin1String(kod);
        t.idProg = idProg;
        t.dataOd = od;
        t.dataDo = to;
        t.typWpf = seed().scalar(QStringLiteral("select ID from PB_S_TYPY_WPF where KOD = :K"), {{QStringLiteral("K"), QLatin1String(typ)}}).toInt();
        return test::AddTask(seed(), t);
    }
    void split(int idZadania, int group, const char* rok, double value, int idUchwaly)
    {
        seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, :R, :W)"),
                       {{QStringLiteral("Z"), idZadania}, {QStringLiteral("G"), group}, {QStringLiteral("U"), idUchwaly},
                        {QStringLiteral("R"), QLatin1String(rok)}, {QStringLiteral("W"), value}});
        seed().commit();
    }
    // The rows of a kind and key (before the offsets: `offset` added), by year.
    static QStringList amounts(const std::vector<TUndertakingRow>& rows, int kind, qint64 idProg, int id = -1)
    {
        QStringList out;
        for (const TUndertakingRow& x : rows)
            if (x.sZrodlo == kind && x.idProg == idProg && (id < 0 || x.id == id))
                out << x.rok + QLatin1Char(':') + (x.kwotaP ? x.kwotaP->toString() : QStringLiteral("-"));
        return out;
    }

    int adopted = 0, r = 0, zf = 0, current = 0, capital = 0, prog = 0, ue = 0, inne = 0, old = 0;
};

TEST_F(UndertakingsDb, ThePartsAreReadAsAtTheResolutionThroughTheListFilter)
{
    TdtmWPI& m = open(QStringLiteral("2011"), r);
    TWpiFilter filter;
    filter.zakonczone = false;  // the finished task stays out
    const auto accepts = [&](const TTaskRow& row) { return AcceptTask(filter, TWpiMode::Wpf, 2011, row); };
    TUndertakingOptions o;
    o.limityWyliczane = true;
    const TUndertakingInput in = ReadUndertakings(m, o, accepts);
    ASSERT_EQ(in.ue.tasks.size(), 1u);
    EXPECT_EQ(in.ue.tasks[0].id, ue);
    ASSERT_EQ(in.inne.tasks.size(), 1u);
    // Without a forecast limit the computed limit is the estimate less the limits and the costs.
    EXPECT_EQ(in.inne.tasks[0].lim, money(500 - 30 - 50));
    EXPECT_EQ(in.g1, current);
    EXPECT_EQ(in.g2, capital);

    const std::vector<TUndertakingRow> rows = BuildUndertakingsTable(in);
    EXPECT_EQ(amounts(rows, ukTask, prog, ue), (QStringList{"2011:100.00", "2012:250.00"}));
    EXPECT_EQ(amounts(rows, ukProgramme, prog), (QStringList{"2011:100.00", "2012:250.00"}));
    EXPECT_EQ(amounts(rows, ukCategory, -12), (QStringList{"2011:100.00", "2012:250.00"}));
    const qint64 c = 2 * in.n + 20000;
    EXPECT_EQ(amounts(rows, ukTask, in.n + c, inne), (QStringList{"2011:0.00", "2012:30.00"}));
    // Section 1 and the grand total: current and capital expenditure, the total.
    EXPECT_EQ(amounts(rows, ukExpenditure, -14), (QStringList{"2011:0.00", "2012:30.00"}));
    EXPECT_EQ(amounts(rows, ukExpenditure, -13), (QStringList{"2011:100.00", "2012:250.00"}));
    EXPECT_EQ(amounts(rows, ukSection, -25), (QStringList{"2011:100.00", "2012:280.00"}));
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [&](const TUndertakingRow& x) { return x.id == old; }));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_F(UndertakingsDb, AMissingGroupIsWarnedAboutAndItsRowsStayEmpty)
{
    seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'N' WHERE ID_GRPAR = :G"), {{QStringLiteral("G"), current}});
    seed().commit();
    TdtmWPI& m = open(QStringLiteral("2011"), r);
    const std::vector<TUndertakingRow> rows = BuildUndertakingsList(m, {}, {});
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Brak grupy paragrafów WPF „Wydatki bieżące”. Wiersze wydatków bieżących i majątkowych będą puste.")});
    EXPECT_EQ(amounts(rows, ukExpenditure, -24), (QStringList{"2011:0.00", "2012:0.00"}));
    EXPECT_EQ(amounts(rows, ukExpenditure, -23), (QStringList{"2011:100.00", "2012:250.00"}));
}

// The classification lines come from the unit plans of the budget year that plan the task, one a
// line in their order, and only when the print asks for them.
TEST_F(UndertakingsDb, TheClassificationLinesOfATaskComeFromItsUnitPlansOfTheYear)
{
    const int plan = test::AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2011"), 0});
    const int other = test::AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2012"), 0});
    const struct {
        int idSpraw;
        const char* rozdzial;
        const char* par;
    } positions[] = {{plan, "60016", "605"}, {plan, "60014", "605"}, {plan, "60014", "605"}, {other, "60095", "605"}};
    for (const auto& x : positions) {
        test::PositionSpec p;
        p.idSpraw = x.idSpraw;
        p.idZadania = inne;
        p.dzial = QStringLiteral("600");
        p.rozdzial = QLatin1String(x.rozdzial);
        p.par = QLatin1String(x.par);
        p.wartosc = 10;
        const int idd = test::AddPosition(seed(), p);
        row(inne, QStringLiteral("P"), x.idSpraw == plan ? QStringLiteral("2011") : QStringLiteral("2012"), zf, 10, 0, idd);
    }
    TdtmWPI& m = open(QStringLiteral("2011"), r);
    for (const bool asked : {false, true}) {
        TUndertakingOptions o;
        o.klasB = asked;
        const TUndertakingInput in = ReadUndertakings(m, o, {});
        ASSERT_EQ(in.inne.tasks.size(), 1u);
        EXPECT_EQ(in.inne.tasks[0].klasB, asked ? QStringLiteral("600 60014 605 0\n600 60016 605 0\n") : QString()) << asked;
        EXPECT_EQ(in.ue.tasks[0].klasB, QString());
    }
}

// The unit plans' financing rows of the budget year make a row of their own where the task has no
// limit of that year for their source's code; where it has one, the limit is the year's money and
// the plans that spend it are not added again. The plans of the year in state 0 or 9 count,
// whichever unit's they are. A task whose pending proposal has left the forecast is still listed with its
// plans' amounts, though the module's own totals leave it out.
TEST_F(UndertakingsDb, TheUnitPlansAmountsOfTheYearStandWhereTheirSourceHasNoLimitOfTheYear)
{
    const int zf2 = test::AddFinancingSource(seed(), QStringLiteral("ZF2"));
    test::TaskSpec proposal;
    proposal.idJb = seeded.unitAll;
    proposal.kod = QStringLiteral("INW");
    proposal.nazwa = QStringLiteral("Zadanie INW");
    proposal.idZadania = inne;
    proposal.idZhist = 2;
    proposal.idUchwaly = -r;
    test::AddTask(seed(), proposal);
    const struct {
        int idJb;
        const char* rok;
        int status;
        int idZadania;
        int idZf;
        double kwota;
    } financed[] = {
        {seeded.unitAll, "2011", 0, ue, zf, 10},        // spends the limit of 2011
        {seeded.unitAll, "2011", 9, ue, zf, 1},         // ... as an adopted plan may
        {seeded.unitAll, "2011", 0, ue, zf2, 20},       // a source of its own
        {seeded.unitAll, "2011", 0, ue, zf2, 5},        // ... summed with its other rows
        {seeded.unitAll, "2011", 1, ue, zf, 900},       // a plan in another state
        {seeded.unitAll, "2012", 0, ue, zf, 800},       // a plan of another year
        {seeded.unitMarch05, "2011", 0, ue, zf, 700},   // another unit's plan of the task, counted too
        {seeded.unitAll, "2011", 0, inne, zf, 7},       // the task whose proposal has no WPF type
    };
    for (const auto& x : financed) {
        const int plan = test::AddPlanVersion(seed(), {x.idJb, QLatin1String(x.rok), x.status});
        const int idd = test::AddPosition(seed(), {plan, x.idZadania, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("605")});
        row(x.idZadania, QStringLiteral("P"), QLatin1String(x.rok), x.idZf, x.kwota, 0, idd, QLatin1String(x.rok));
    }
    TdtmWPI& m = open(QStringLiteral("2011"), r);
    const TUndertakingInput in = ReadUndertakings(m, {}, {});
    const auto sources = [](const TUndertakingPart& part, int id) {
        QStringList out;
        for (const TUndertakingSource& x : part.sources)
            if (x.id == id) out << x.rok + QLatin1Char('/') + x.kodZrfin + QLatin1Char(':') + x.kwota.toString();
        out.sort();
        return out;
    };
    EXPECT_EQ(sources(in.ue, ue), (QStringList{"2011/ZF1:100.00", "2011/ZF2:25.00", "2012/ZF1:250.00"}));
    EXPECT_EQ(sources(in.inne, inne), (QStringList{"2011/ZF1:7.00", "2012/ZF1:30.00"}));
    const auto budzet = [](const TUndertakingPart& part, int id) {
        for (const TUndertakingTask& t : part.tasks)
            if (t.id == id) return t.budzet.value_or(Decimal(0, 2)).toString();
        return QStringLiteral("not listed");
    };
    EXPECT_EQ(budzet(in.ue, ue), QStringLiteral("736.00"));
    EXPECT_EQ(budzet(in.inne, inne), QStringLiteral("0.00"));
}

// The list as the print shows it: the shipped template over MemRZ_1, the text of the PDF compared
// with the golden file; one line per row key, the years as columns.
TEST_F(UndertakingsDb, TheListPrintsThroughTheShippedTemplate)
{
    TdtmWPI& m = open(QStringLiteral("2011"), r);
    TUndertakingOptions u;
    u.limityWyliczane = true;
    TWpiPrintOptions o;
    o.programy = true;
    TWpiUndertakingsReport report(o, QStringLiteral("2011"), QDate(2011, 5, 20));
    report.Load(test::sourceDir() + QStringLiteral("/reports"));
    report.Fill(BuildUndertakingsList(m, u, {}));
    EXPECT_GT(report.MemRZ_1.RecordCount(), 20);
    const QString pdf = test::buildDir() + QStringLiteral("/wpi_1.pdf");
    report.Report().ExportPdf(pdf);
    const QString text = test::PdfText(pdf);
    for (const char* expected : {"1) Programy, projekty lub zadania razem", "Program - Drogi", "Zadania bez programu", "Rok 2011", "Rok 2012",
                                 "Data wydruku: 20.05.2011", "Strona 2 z 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    test::ExpectGoldenText(test::sourceDir() + QStringLiteral("/tests/multiyear/investments/golden/wpi_1.txt"), text);
}

// A template that is missing or that the loader refuses is named in the error, and nothing prints.
TEST_F(UndertakingsDb, AMissingOrBrokenTemplateIsNamedInTheError)
{
    QTemporaryDir folder;
    TWpiUndertakingsReport report({}, QStringLiteral("2011"));
    for (const bool broken : {false, true}) {
        if (broken) {
            QFile f(folder.filePath(QStringLiteral("WPI_1.fr3")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<report><tabela/></report>");
        }
        try {
            report.Load(folder.path());
            ADD_FAILURE() << broken;
        } catch (const report::ReportError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("WPI_1.fr3"))) << e.text().toStdString();
        }
        EXPECT_TRUE(report.Report().IsEmpty());
    }
}

}  // namespace
}  // namespace tarvo::multiyear
