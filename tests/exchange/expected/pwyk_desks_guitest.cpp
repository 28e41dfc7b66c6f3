// Two desks of the organ importing one unit's expected-execution file, on the embedded engine and
// through the test run's server: the first desk has paired the file's unit and tasks and stands on
// its summary; the second desk's "Dalej >" on the pairing page meets the rows the first holds and
// says so in the shared Polish message (never the engine's words), stays on that page and holds
// nothing. The first desk stores the file; the second tries again and stores it too, and the
// organ keeps one unit part with the file's values, read back by the test's own SQL.
#include "../PWykFixture.h"
#include "exchange/expected/frmPWykImport.h"
#include "platform/db/DbError.h"
#include "support/WindowHands.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

class PWykImportDesks : public test::PWykExchange, public ::testing::WithParamInterface<test::DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == test::DeskLink::Server && !B.throughServer()) GTEST_SKIP() << test::kNoServer;
    }
    // A desk of the organ: a main module of its own on B's database.
    std::unique_ptr<core::TdtmMain> desk()
    {
        auto dm = B.connect();
        EXPECT_TRUE(dm && dm->SetYear(q("2009")));
        if (dm) dm->UserId = B.user;
        return dm;
    }
    // The window's road from its welcome page to the page that pairs the file's unit and tasks.
    static void toPairing(TfrmPWykImport& f, const QString& file)
    {
        f.show();
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        hands::Click(f.btnDalej);
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykImportUnitPart));
    }
    // Two desks import `file` at once: the first pairs it and stands on its summary; the second's
    // "Dalej >" on its pairing page gets the shared lock message alone and stays there; the first
    // stores the file, and the second, tried again, pairs and stores it too.
    void importOnTwoDesks(const QString& file)
    {
        auto first = desk(), second = desk();
        TfrmPWykImport one(*first, *B.params, q("JAN"));
        toPairing(one, file);
        ASSERT_FALSE(HasFatalFailure());
        hands::Click(one.btnDalej);
        ASSERT_EQ(one.pages->currentIndex(), int(kPWykImportSummary)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        TfrmPWykImport two(*second, *B.params, q("JAN"));
        toPairing(two, file);
        ASSERT_FALSE(HasFatalFailure());
        B.dialogs.clear();
        hands::Click(two.btnDalej);
        EXPECT_EQ(B.dialogs.texts(), QStringList{db::kLockConflictMessage});
        EXPECT_EQ(two.pages->currentIndex(), int(kPWykImportUnitPart));
        hands::Click(one.btnDalej);
        EXPECT_EQ(one.lblImport->text(), kPWykImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(one.btnZakoncz);
        B.dialogs.clear();
        hands::Click(two.btnDalej);
        ASSERT_EQ(two.pages->currentIndex(), int(kPWykImportSummary)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(two.btnDalej);
        EXPECT_EQ(two.lblImport->text(), kPWykImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(two.btnZakoncz);
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, PWykImportDesks, ::testing::Values(test::DeskLink::Embedded, test::DeskLink::Server),
                         [](const auto& info) { return test::DeskLinkName(info.param); });

}  // namespace

TEST_P(PWykImportDesks, TheSecondDeskPairingWhatTheFirstHoldsGetsThePolishMessageAndNothing)
{
    const QString file = exportUnit(sp12[&A]);
    ASSERT_FALSE(file.isEmpty());
    // An earlier import of the unit's file: B has its pairs, which a new import pairs again.
    {
        auto dm = desk();
        TfrmPWykImport f(*dm, *B.params, q("JAN"));
        toPairing(f, file);
        ASSERT_FALSE(HasFatalFailure());
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kPWykImportSummary)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.lblImport->text(), kPWykImported);
        hands::Click(f.btnZakoncz);
    }
    ASSERT_EQ(B.contents(), A.contents().filter(q("|123456785|")));
    const auto pairCount = [&] {
        auto c = B.desk();
        const int n = c->scalar(q("SELECT COUNT(*) FROM PB_MAPOWANIE")).toInt();
        c->close();
        return n;
    };
    const int pairs = pairCount();
    ASSERT_GT(pairs, 0);

    importOnTwoDesks(file);
    ASSERT_FALSE(HasFatalFailure());

    // One unit part with the file's values, and the sender's pairs once each.
    EXPECT_EQ(B.contents(), A.contents().filter(q("|123456785|")));
    auto c = B.desk();
    EXPECT_EQ(c->scalar(q("SELECT COUNT(*) FROM PB_PWYK_J")).toInt(), 1);
    c->close();
    EXPECT_EQ(pairCount(), pairs);
}

// The unit's first file, imported on two desks at once: the second desk is told at its pairing
// step while the first holds the unit, instead of adding the file's tasks a second time; once the
// first has stored the file, the second pairs with what the first added. The unit keeps one task
// of each of the file's codes.
TEST_P(PWykImportDesks, TheSecondDeskOfAFirstImportAddsNoTaskASecondTime)
{
    const QString file = exportUnit(sp12[&A]);
    ASSERT_FALSE(file.isEmpty());
    importOnTwoDesks(file);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(B.contents(), A.contents().filter(q("|123456785|")));
    auto c = B.desk();
    EXPECT_EQ(c->scalar(q("SELECT COUNT(*) FROM (SELECT KOD_Z FROM PB_ZADANIA WHERE ID_JB = :J GROUP BY KOD_Z, ID_ZHIST HAVING COUNT(*) > 1)"),
                        {{q("J"), sp12[&B]}})
                  .toInt(),
              0);
    EXPECT_EQ(c->scalar(q("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_JB = :J AND KOD_Z = 'ZAD-1'"), {{q("J"), sp12[&B]}}).toInt(), 1);
    c->close();
}
