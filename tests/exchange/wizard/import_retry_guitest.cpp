// Every import wizard of the shared runner, driven by hand to its summary while another desk holds
// a row its store writes: "Dalej" on the summary runs the store, which the database refuses with
// the shared lock message. The wizard stays on the same summary with "< Wstecz" and "Dalej >" at
// hand and nothing of the file stored; back a page and on again it shows the same summary; once
// the other desk lets the row go, "Dalej" stores the file. The organ's database is read back by
// the test's own SQL after the refusal and at the end.
#include "RunnerKinds.h"

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

using namespace tarvo::test::runner_kinds;

template <typename Kind>
class ImportTriedAgain : public Kind {};

TYPED_TEST_SUITE(ImportTriedAgain, Kinds);

}  // namespace

TYPED_TEST(ImportTriedAgain, AStoreRefusedByAnotherDeskLeavesTheSummaryToTryAgain)
{
    const QString file = this->prepare();
    ASSERT_FALSE(file.isEmpty());
    const QStringList before = this->stored();
    auto other = this->B.desk();
    this->hold(*other);
    this->B.start();
    {
        typename TypeParam::Window f(*this->B.dm, *this->B.params, q("JAN"));
        f.show();
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        for (int clicks = 0; clicks < 4 && f.pages->currentIndex() != TypeParam::kSummary; ++clicks) hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), TypeParam::kSummary) << this->B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QString summary = TypeParam::summary(f);
        ASSERT_FALSE(summary.isEmpty());

        // The store refused: its message, the same summary, the buttons to go on with.
        this->B.dialogs.clear();
        hands::Click(f.btnDalej);
        EXPECT_TRUE(this->B.dialogs.texts().join(QLatin1Char('|')).contains(db::kLockConflictMessage))
            << this->B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(f.isVisible());
        ASSERT_EQ(f.pages->currentIndex(), TypeParam::kSummary);
        EXPECT_EQ(TypeParam::summary(f), summary);
        EXPECT_TRUE(f.btnDalej->isVisible() && f.btnDalej->isEnabled());
        EXPECT_TRUE(f.btnWstecz->isVisible() && f.btnWstecz->isEnabled());
        EXPECT_FALSE(f.btnZakoncz->isVisible());
        EXPECT_EQ(this->stored(), before);

        // Back a page and on again: the same summary.
        hands::Click(f.btnWstecz);
        EXPECT_LT(f.pages->currentIndex(), TypeParam::kSummary);
        EXPECT_GT(f.pages->currentIndex(), int(kImportFilePage));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), TypeParam::kSummary) << this->B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(TypeParam::summary(f), summary);

        // Refused once more while the row is held; stored once it is let go.
        this->B.dialogs.clear();
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.pages->currentIndex(), TypeParam::kSummary);
        EXPECT_EQ(this->stored(), before);
        other->rollback();
        this->B.dialogs.clear();
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblImport->text(), TypeParam::Done()) << this->B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(f.btnZakoncz);
        EXPECT_FALSE(f.isVisible());
    }
    this->B.stop();
    other->close();
    this->expectStored();
}
