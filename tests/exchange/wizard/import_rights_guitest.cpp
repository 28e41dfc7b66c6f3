// Every import wizard of the shared runner taken by hand, with a file of its kind, towards its store
// by operators of the organ (B) with narrower rights than the data it writes: one who reads every
// function and every unit and writes nothing, one who writes everything but the kind's own data
// right, one who writes everything but only reads the sending unit. Each is stopped with the
// message that names the unit or the right, the wizard short of its summary, and nothing of the
// file stored: every table of B reads back the same by the test's own SQL. An operator who writes
// it all then stores the file.
#include "RunnerKinds.h"

#include "core/signin/Rights.h"
#include "support/Accounts.h"
#include "support/ReadOnlyWalk.h"

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

using namespace tarvo::test::runner_kinds;

template <typename Kind>
class ImportRights : public Kind {};

TYPED_TEST_SUITE(ImportRights, Kinds);

}  // namespace

TYPED_TEST(ImportRights, NothingIsStoredBelowTheUnitsOrTheDatasRightAndTheMessageNamesIt)
{
    const QString file = this->prepare();
    ASSERT_FALSE(file.isEmpty());
    db::Connection& seed = this->B.seed();
    const int unit = this->sp12[&this->B];
    const QString right = QLatin1String(TypeParam::kDataRight);
    const int reader = test::AddProfiledOperator(seed, q("CZYTA"), {false, true, {}});
    const int withoutRight = test::AddProfiledOperator(seed, q("BEZPRAWA"), {true, true, {right}});
    const int otherUnit = test::AddProfiledOperator(seed, q("INNA"), {true, false, {}}, {{unit, false}});
    const int writer = test::AddProfiledOperator(seed, q("PISZE"), {true, true, {}});
    // The texts the refusals name, read by the test's own SQL.
    const QString unitText = test::UnitLabel(seed, unit);
    const QString rightLabel = test::RightLabel(seed, right);
    ASSERT_FALSE(rightLabel.isEmpty());
    seed.close();
    this->B.seedConn.reset();
    const QString unitRefusal =
        q("Nie można wykonać importu. Operator nie ma uprawnienia do zapisu danych jednostki %1. Nic nie zostało zapisane.").arg(unitText);
    const QString rightRefusal =
        q("Nie można wykonać importu. Operator nie ma uprawnienia do zapisu: %1. Nic nie zostało zapisane.").arg(rightLabel);

    const struct {
        const char* who;
        int id;
        QString refusal;  // empty: the file is stored
    } operators[] = {
        {"a reader of everything", reader, unitRefusal},
        {"an operator without the data's right", withoutRight, rightRefusal},
        {"an operator who reads the sending unit", otherUnit, unitRefusal},
        {"an operator who writes it all", writer, {}},
    };
    this->B.start();
    for (const auto& o : operators) {
        SCOPED_TRACE(o.who);
        auto committed = this->B.desk();
        const auto before = test::TableChecksums(*committed);
        core::TRights rights(this->B.dm->DB);
        rights.OpenUserRights(o.id);
        this->B.dm->UserId = o.id;
        this->B.dialogs.clear();
        {
            typename TypeParam::Window f(*this->B.dm, *this->B.params, q("JAN"));
            f.Controller().SetRights(&rights);
            f.show();
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::TypeInto(f.edtPlik, file);
            // On until the summary, or until a page refuses.
            const auto refusals = [&] { return this->B.dialogs.texts().filter(q("Nie można wykonać importu.")); };
            for (int clicks = 0; clicks < 4 && f.pages->currentIndex() != TypeParam::kSummary && refusals().isEmpty(); ++clicks)
                hands::Click(f.btnDalej);
            if (o.refusal.isEmpty()) {
                ASSERT_EQ(f.pages->currentIndex(), TypeParam::kSummary) << this->B.dialogs.texts().join(QLatin1Char('|')).toStdString();
                hands::Click(f.btnDalej);
                EXPECT_EQ(f.lblImport->text(), TypeParam::Done()) << this->B.dialogs.texts().join(QLatin1Char('|')).toStdString();
                hands::Click(f.btnZakoncz);
            } else {
                // Stopped where the sending unit became known, short of the summary.
                EXPECT_LT(f.pages->currentIndex(), TypeParam::kSummary);
                // Said once, the last word of the wizard; a reader may be stopped by the first right the
                // file needs of him.
                EXPECT_EQ(refusals().size(), 1) << this->B.dialogs.texts().join(QLatin1Char('|')).toStdString();
                if (o.id == reader) EXPECT_TRUE(this->B.dialogs.texts().last().endsWith(q(". Nic nie zostało zapisane.")));
                else EXPECT_EQ(this->B.dialogs.texts().last().toStdString(), o.refusal.toStdString());
                f.reject();
            }
        }
        if (o.refusal.isEmpty()) continue;
        EXPECT_EQ(test::ChangedTables(before, test::TableChecksums(*committed)).join(QLatin1Char(' ')).toStdString(), "");
        committed->close();
    }
    this->B.stop();
    this->expectStored();
}

// Pairing by code adds to our dictionaries what the file brings and we lack; an operator without
// the dictionary's right is stopped there with the refusal every import gives (its opening
// sentence first), and nothing of the file is stored.
class AutomaticPairing : public HrmKind {};

TEST_F(AutomaticPairing, ASourceTheOperatorMayNotAddStopsTheImportWithTheImportsOwnRefusal)
{
    const QString file = prepare();
    ASSERT_FALSE(file.isEmpty());
    db::Connection& seed = B.seed();
    const int op = test::AddProfiledOperator(seed, q("BEZZRF"), {true, true, {q("S_ZrF")}});
    const QString refusal = q("Nie można wykonać importu. Operator nie ma uprawnienia do zapisu: %1. Nic nie zostało zapisane.")
                                .arg(test::RightLabel(seed, q("S_ZrF")));
    seed.close();
    B.seedConn.reset();
    B.start();
    auto committed = B.desk();
    const auto before = test::TableChecksums(*committed);
    core::TRights rights(B.dm->DB);
    rights.OpenUserRights(op);
    B.dm->UserId = op;
    B.dialogs.clear();
    {
        Window f(*B.dm, *B.params, q("JAN"));
        f.Controller().SetRights(&rights);
        f.show();
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        const auto refused = [&] { return B.dialogs.texts().filter(q("Nie można wykonać importu.")); };
        for (int clicks = 0; clicks < 4 && f.pages->currentIndex() != kSummary && refused().isEmpty(); ++clicks) hands::Click(f.btnDalej);
        EXPECT_LT(f.pages->currentIndex(), kSummary);
        EXPECT_EQ(refused().join(QLatin1Char('|')).toStdString(), refusal.toStdString());
        EXPECT_EQ(B.dialogs.texts().last().toStdString(), refusal.toStdString());
        f.reject();
    }
    EXPECT_EQ(test::ChangedTables(before, test::TableChecksums(*committed)).join(QLatin1Char(' ')).toStdString(), "");
    committed->close();
    B.stop();
}
