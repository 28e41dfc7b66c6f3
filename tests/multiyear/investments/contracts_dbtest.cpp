// The accounting module's contracts on the test stub of its tables: the version a contract lists,
// and where its payments of the years around the budget year land.

#include "WpiFixture.h"

#include "support/AccountingStub.h"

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

}  // namespace
}  // namespace tarvo::multiyear
