// The accounting module's contracts on the test stub of its tables: the version a contract lists,
// where its payments of the years around the budget year land, and section 2 of the list of
// undertakings that they make.

#include "WpiFixture.h"

#include "multiyear/investments/UndertakingsRead.h"
#include "multiyear/investments/WpiPrint.h"
#include "support/AccountingStub.h"
#include "support/PdfText.h"

namespace tarvo::multiyear {
namespace {

using test_support::money;

class ContractsDb : public test_support::WpiFixture {
protected:
    void SetUp() override
    {
        r = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 3, 10));
        zf = test::AddFinancingSource(seed(), QStringLiteral("ZF1"));
        test::AddAccountingStub(seed());
        test::ParagraphGroupSpec g;
        g.kod = QStringLiteral("WM");
        g.nazwa = QStringLiteral("Wydatki majątkowe");
        group = test::AddParagraphGroup(seed(), g);
        test::AddGroupParagraph(seed(), group, QStringLiteral("605"));
        seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T'"));
        seed().commit();
        typ = seed().scalar(QStringLiteral("select ID from PB_S_TYPY_WPF where KOD = 'umowy'")).toInt();
    }
    void version(int id, int pierwotny, int wersja, const QDate& dataDok, int status = test::kUsable)
    {
        test::AddContractVersion(seed(), {id, pierwotny, wersja, seeded.unitAll, QStringLiteral("UM/%1/%2").arg(pierwotny).arg(wersja), dataDok, typ, status});
    }
    // ID_ZADANIA:KOD_Z of the contract list.
    static QStringList listed(TdtmWPI& m)
    {
        QStringList out;
        data::DataSet& l = m.qryUmowy;
        for (int i = 0; i < l.RecordCount(); ++i)
            out << l.ValueAt(i, l.FieldByName("ID_ZADANIA").Index()).toString() + QLatin1Char(':') +
                       l.ValueAt(i, l.FieldByName("KOD_Z").Index()).toString();
        return out;
    }
    static QStringList rows(data::DataSet& d, const char* amount)
    {
        QStringList out;
        for (int i = 0; i < d.RecordCount(); ++i)
            out << d.ValueAt(i, d.FieldByName("ROK").Index()).toString() + QLatin1Char(':') +
                       d.ValueAt(i, d.FieldByName(amount).Index()).value<Decimal>().toString();
        return out;
    }

    int r = 0, zf = 0, group = 0, typ = 0;
};

TEST_F(ContractsDb, EachContractListsItsLatestUsableVersionDatedUpToTheResolution)
{
    // Contract 100: version 3 is dated after the resolution's date; contract 200: its latest
    // version is deleted, the one before not approved; contract 300: another kind of document.
    version(101, 100, 1, QDate(2011, 1, 5));
    version(102, 100, 2, QDate(2011, 2, 5));
    version(103, 100, 3, QDate(2011, 5, 5));
    version(201, 200, 1, QDate(2011, 1, 5));
    version(202, 200, 2, QDate(2011, 1, 6), test::kNotApproved);
    version(203, 200, 3, QDate(2011, 1, 7), test::kDeleted);
    test::AddContractVersion(seed(), {301, 300, 1, seeded.unitAll, QStringLiteral("F/1"), QDate(2011, 1, 5), typ, test::kUsable, 2});
    seed().execute(QStringLiteral("UPDATE PB_UCHWALY_N SET DATA_U = '2011-03-10' WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), r}});
    seed().commit();
    TdtmWPI& m = open(QStringLiteral("2011"), r, true);
    ASSERT_TRUE(m.ContractsAvailable());
    EXPECT_EQ(listed(m), (QStringList{"102:UM/100/2", "201:UM/200/1"}));
    // Contracts leave 'umowy' out of the types offered.
    EXPECT_FALSE(m.qryTypyWPF.Locate(QStringLiteral("KOD"), QStringLiteral("umowy")));
}

TEST_F(ContractsDb, PaymentsAroundTheBudgetYearLandOnTheirPages)
{
    version(101, 100, 1, QDate(2010, 6, 1));
    test::AddContractPayment(seed(), 101, 1, QDate(2010, 9, 30), 100, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 2, QDate(2011, 9, 30), 200, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 3, QDate(2012, 9, 30), 300, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 4, QDate(2012, 10, 30), 5, QStringLiteral("999"), zf);  // a paragraph of no WPF group
    TdtmWPI& m = open(QStringLiteral("2011"), r, true);
    m.SetContractsView(true);
    ASSERT_EQ(m.dsListZadWPI, &m.qryUmowy);
    ASSERT_EQ(m.qryUmowy.RecordCount(), 1);
    EXPECT_EQ(rows(m.qryNakUmowyPoniesione, "KWOTA"), QStringList{"2010:100.00"});
    ASSERT_EQ(m.qryUmowyB.RecordCount(), 1);
    EXPECT_EQ(m.qryUmowyB.FieldByName("SUMA").AsDecimal(), money(200));
    EXPECT_EQ(rows(m.qryUmowyL, "KWOTA"), QStringList{"2012:305.00"});
    EXPECT_EQ(rows(m.qryUmGrPar, "PO"), (QStringList{"2011:200.00", "2012:300.00"}));
    // The list's totals read the contract sums: costs 100, budget 200, later years 305.
    data::DataSet& l = m.qryUmowy;
    EXPECT_EQ(l.FieldByName("WARTOSC_K").AsDecimal(), money(605));
    EXPECT_EQ(l.FieldByName("C_NAKLADY").AsDecimal(), money(100));
    EXPECT_EQ(l.FieldByName("C_BUDZET").AsDecimal(), money(200));
    EXPECT_EQ(l.FieldByName("C_PO").AsDecimal(), money(305));
    EXPECT_EQ(l.FieldByName("C_ROZNICA").AsDecimal(), money(0));
    m.SetContractsView(false);
    EXPECT_EQ(m.dsListZadWPI, &m.qryListZadWPI);
    EXPECT_EQ(m.dsZmianyL, &m.qryZmianyL);
}

// Section 2 of the list of undertakings lists each contract's latest counted version by its
// number, with its payments of the budget year and later by source; payments before the budget
// year are costs already paid and stay out. A task of the type "umowy" keeps its budget-year row
// with its unit-plan total only.
TEST_F(ContractsDb, SectionTwoOfTheListOfUndertakingsListsTheContractsPaymentsFromTheBudgetYear)
{
    const int zf2 = test::AddFinancingSource(seed(), QStringLiteral("ZF2"));
    version(101, 100, 1, QDate(2010, 6, 1));
    version(102, 100, 2, QDate(2011, 5, 5));  // after the resolution's date
    version(201, 200, 1, QDate(2010, 6, 1), test::kDeleted);
    test::AddContractPayment(seed(), 101, 1, QDate(2010, 9, 30), 100, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 2, QDate(2011, 9, 30), 200, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 3, QDate(2012, 9, 30), 300, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 4, QDate(2012, 10, 30), 40, QStringLiteral("605"), zf2);
    test::AddContractPayment(seed(), 102, 5, QDate(2011, 9, 30), 9999, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 201, 6, QDate(2011, 9, 30), 7777, QStringLiteral("605"), zf);
    test::TaskSpec t;
    t.idJb = seeded.unitAll;
    t.kod = QStringLiteral("UMZ");
    t.nazwa = QStringLiteral("Umowa jako zadanie");
    t.dataOd = QDate(2011, 1, 1);
    t.dataDo = QDate(2012, 12, 31);
    t.typWpf = typ;
    const int umowyTask = test::AddTask(seed(), t);
    row(umowyTask, QStringLiteral("P"), QStringLiteral("2011"), zf, 70);
    TdtmWPI& m = open(QStringLiteral("2011"), r, true);
    ASSERT_TRUE(m.ContractsAvailable());

    TUndertakingOptions o;
    o.limityWyliczane = true;
    const TUndertakingInput in = ReadUndertakings(m, o, {});
    const std::vector<TUndertakingRow> rows = BuildUndertakingsTable(in);
    const qint64 shift = 3 * in.n + 30000;
    const auto of = [&](int kind, qint64 idProg, int id = -1) {
        QStringList out;
        for (const TUndertakingRow& x : rows)
            if (x.sZrodlo == kind && x.idProg == idProg && (id < 0 || x.id == id))
                out << x.rok + QLatin1Char(':') + (kind == ukSource ? x.kodZrfin + QLatin1Char(':') : QString()) +
                           (x.kwotaP ? x.kwotaP->toString() : QStringLiteral("-"));
        return out;
    };
    EXPECT_EQ(of(ukSource, in.n + shift, 100), (QStringList{"2011:ZF1:200.00", "2012:ZF1:300.00", "2012:ZF2:40.00"}));
    EXPECT_EQ(of(ukTask, in.n + shift, 100), (QStringList{"2011:200.00", "2012:340.00"}));
    EXPECT_EQ(of(ukTask, in.n + shift, umowyTask), QStringList{"2011:0.00"});  // no unit plan
    EXPECT_TRUE(of(ukSource, in.n + shift, umowyTask).isEmpty());
    EXPECT_EQ(of(ukProgramme, in.n + shift), (QStringList{"2011:200.00", "2012:340.00"}));
    EXPECT_EQ(of(ukSection, -19 + shift), (QStringList{"2011:200.00", "2012:340.00"}));
    EXPECT_EQ(of(ukSection, -25), (QStringList{"2011:200.00", "2012:340.00"}));
    for (const TUndertakingRow& x : rows) {
        EXPECT_NE(x.rok, QStringLiteral("2010")) << x.sNazwa.toStdString();
        EXPECT_NE(x.id, 200);
        if (x.id == 100 && x.sZrodlo == ukTask) {
            EXPECT_EQ(x.nazwaZ, QStringLiteral("UM/100/1"));
            EXPECT_EQ(x.sNazwa, QStringLiteral("<b>UM/100/1</b>\r\n"));
            EXPECT_FALSE(x.nazwaJb.isEmpty());
            EXPECT_EQ(x.cPoniesione, money(0));
            // No forecast limit, plans or costs: the computed limit is the largest posting.
            EXPECT_EQ(x.lim, money(300));
        }
    }

    // A contract has no flow and no programme: the flows page and "Z programem WPF" leave it out.
    for (const bool flowPage : {true, false}) {
        TWpiFilter filter;
        filter.flowPage = flowPage;
        if (!flowPage) filter.wpfProg = TProgChoice::With;
        const TUndertakingInput filtered =
            ReadUndertakings(m, o, [&](const TTaskRow& row) { return AcceptTask(filter, TWpiMode::Wpf, 2011, row); });
        EXPECT_TRUE(std::none_of(filtered.umowy.tasks.begin(), filtered.umowy.tasks.end(), [](const TUndertakingTask& x) { return x.contract; }))
            << flowPage;
        EXPECT_TRUE(filtered.umowy.sources.empty()) << flowPage;
    }

    // The print through the shipped template.
    TWpiPrintOptions p;
    p.programy = true;
    TWpiUndertakingsReport report(p, QStringLiteral("2011"), QDate(2011, 5, 20));
    report.Load(test::sourceDir() + QStringLiteral("/reports"));
    report.Fill(BuildUndertakingsTable(in));
    const QString pdf = test::buildDir() + QStringLiteral("/wpi_1_umowy.pdf");
    report.Report().ExportPdf(pdf);
    const QString text = test::PdfText(pdf);
    for (const char* expected : {"UM/100/1", "ZF2", "Rok 2012"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    test::ExpectGoldenText(test::sourceDir() + QStringLiteral("/tests/multiyear/investments/golden/wpi_1_umowy.txt"), text);
}

}  // namespace
}  // namespace tarvo::multiyear
