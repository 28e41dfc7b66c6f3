// The transfers' remarks and the demands' headers with two desks: this desk's window shows them,
// the other desk commits its change meanwhile. In "Przelewy" the first key typed into "Uwagi do
// przelewu:" starts the edit (the row locked and read again): the other desk's remark shows, this
// desk is told and nothing typed over the old text is written; what is typed then is stored when
// the box is left or the window closed, Escape forgets it, and a transfer approved meanwhile takes
// no remark. In "Zapotrzebowania" "Zmień zapotrzebowanie" writes only what was typed over the
// header as the list read it: the other desk's change of another column stays, a change of the
// same column refuses the whole change and the editors keep what was typed. On the embedded engine
// and through the test run's server; the database read back by the test's own statements.

#include "execution/demands/ZapotrzModuleFixture.h"

#include "execution/demands/frmZapotrzebowania.h"
#include "platform/data/DataError.h"
#include "platform/data/LoadedRows.h"
#include "platform/ui/DataGrid.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace tarvo::test {
namespace {

using namespace execution;

QString q(const char* t) { return QString::fromUtf8(t); }

class ZapotrzWindowDesks : public ZapotrzModuleFixture, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
    // The other desk's committed change.
    void otherDesk(const QString& sql, const QVariantMap& params) { CommitOnOtherDesk(desk(), sql, params); }
    // A transfer's remarks and its sending date as another desk reads them.
    QString transfer(int id)
    {
        return committed(q("SELECT COALESCE(CAST(UWAGI AS VARCHAR(200)), '<null>') || '|' || COALESCE(CAST(WYSLANE AS VARCHAR(10)), '')"
                           " FROM PB_PRZELEWY WHERE ID_PRZELEW = :P"),
                         {{q("P"), id}})
            .toString();
    }
    // A demand's header as another desk reads it: number, month with its first and last day, remarks.
    QString header(int id)
    {
        return committed(q("SELECT TRIM(PREFIX) || '/' || TRIM(NUMER) || '/' || TRIM(POSTFIX) || ' ' || OKRES || ' ' || DATA_OD || ' '"
                           " || DATA_DO || ' ' || COALESCE(CAST(UWAGI AS VARCHAR(200)), '<null>') FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"),
                         {{q("Z"), id}})
            .toString();
    }
    // "Od:" stepped once down to `next`: one choice, stored at once.
    static void chooseNextSender(TfrmPrzelewy& f, int next)
    {
        ASSERT_EQ(f.cbOd->itemData(f.cbOd->currentIndex() + 1).toInt(), next);
        f.cbOd->setFocus();
        QTest::keyClick(f.cbOd, Qt::Key_Down);
    }
    // The row of a list showing the row with `key`.
    static int rowOf(data::DataSet& d, const char* field, int key)
    {
        for (int r = 0; r < d.RecordCount(); ++r)
            if (d.ValueAt(r, d.FieldByName(QLatin1String(field)).Index()).toInt() == key) return r;
        return -1;
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, ZapotrzWindowDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

}  // namespace

TEST_P(ZapotrzWindowDesks, AKeyOverRemarksTheOtherDeskChangedShowsThemAndWhatIsTypedOverThemIsStored)
{
    const int first = AddTransfer(seed(), unit, unit, q("2011"), 1, QDate(2011, 3, 1));
    const int second = AddTransfer(seed(), unit, unit, q("2011"), 1, QDate(2011, 3, 2));
    seed().execute(q("UPDATE PB_PRZELEWY SET UWAGI = 'Pierwsze' WHERE ID_PRZELEW = :P"), {{q("P"), first}});
    seed().commit();
    TdtmZapotrzPrzel& m = open(TZapWindow::Transfers);
    {
        TfrmPrzelewy f(m);
        f.show();
        hands::Activate(f);
        ASSERT_EQ(m.CurrentTransfer(), first);
        ASSERT_EQ(f.memoUwagi->toPlainText(), q("Pierwsze"));
        ASSERT_FALSE(f.memoUwagi->isReadOnly());

        // The other desk writes its remarks and the sending date while this window shows "Pierwsze".
        otherDesk(q("UPDATE PB_PRZELEWY SET UWAGI = 'Uwagi drugiego', WYSLANE = '2011-03-05' WHERE ID_PRZELEW = :P"), {{q("P"), first}});
        hands::Click(f.memoUwagi);
        hands::KeyClicks(f.memoUwagi, q("X"));
        hands::Settle();
        EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage});
        EXPECT_EQ(f.memoUwagi->toPlainText(), q("Uwagi drugiego"));
        EXPECT_EQ(transfer(first), q("Uwagi drugiego|2011-03-05"));
        // What is typed now goes over the remarks shown; the other transfer clicked stores it, the
        // sending date kept.
        f.memoUwagi->moveCursor(QTextCursor::End);
        hands::KeyClicks(f.memoUwagi, q(" i moje"));
        hands::ClickRow(f.gridPrzelewy, rowOf(m.qryPrzelewy, "ID_PRZELEW", second));
        ASSERT_EQ(m.CurrentTransfer(), second);
        EXPECT_EQ(transfer(first), q("Uwagi drugiego i moje|2011-03-05"));
        EXPECT_EQ(f.memoUwagi->toPlainText(), QString());

        // Escape forgets what was typed for the second transfer; the window stays.
        dialogs.clear();
        hands::Click(f.memoUwagi);
        hands::KeyClicks(f.memoUwagi, q("Do zapomnienia"));
        QTest::keyClick(f.memoUwagi, Qt::Key_Escape);
        hands::Settle();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.memoUwagi->toPlainText(), QString());
        EXPECT_EQ(transfer(second), q("<null>|"));

        // While remarks are typed their row is held: the other desk's change is refused.
        hands::KeyClicks(f.memoUwagi, q("Wstępne"));
        EXPECT_TRUE(HeldAgainstOtherDesk(desk(), q("UPDATE PB_PRZELEWY SET UWAGI = 'Obce' WHERE ID_PRZELEW = :P"), {{q("P"), second}}))
            << "the other desk wrote over remarks being typed";
        // "Zamknij" stores them.
        hands::Click(f.BitBtnClose);
        hands::Settle();
        EXPECT_FALSE(f.isVisible());
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
    EXPECT_EQ(transfer(second), q("Wstępne|"));
    EXPECT_EQ(transfer(first), q("Uwagi drugiego i moje|2011-03-05"));
}

// The other desk approves the transfer shown: a key typed into its remarks is refused with its
// message, nothing is stored, and the window then shows the transfer approved with its remarks
// only to be read.
TEST_P(ZapotrzWindowDesks, RemarksOfATransferTheOtherDeskApprovedAreRefused)
{
    const int t = AddTransfer(seed(), unit, unit, q("2011"), 1, QDate(2011, 3, 1));
    seed().execute(q("UPDATE PB_PRZELEWY SET UWAGI = 'Do zatwierdzenia' WHERE ID_PRZELEW = :P"), {{q("P"), t}});
    seed().commit();
    TdtmZapotrzPrzel& m = open(TZapWindow::Transfers);
    TfrmPrzelewy f(m);
    f.show();
    hands::Activate(f);
    ASSERT_EQ(m.CurrentTransfer(), t);
    ASSERT_FALSE(f.memoUwagi->isReadOnly());
    otherDesk(q("UPDATE PB_PRZELEWY SET STATUS = 20 WHERE ID_PRZELEW = :P"), {{q("P"), t}});
    hands::Click(f.memoUwagi);
    f.memoUwagi->moveCursor(QTextCursor::End);
    hands::KeyClicks(f.memoUwagi, q("!"));
    hands::Settle();
    EXPECT_EQ(dialogs.texts(), QStringList{kTransferRemarksClosed});
    EXPECT_EQ(f.memoUwagi->toPlainText(), q("Do zatwierdzenia"));
    EXPECT_TRUE(f.memoUwagi->isReadOnly());
    EXPECT_EQ(m.qryPrzelewy.FieldByName("c_STATUS").AsString(), q("zatwierdzony"));
    EXPECT_EQ(transfer(t), q("Do zatwierdzenia|"));
    f.close();
    EXPECT_EQ(transfer(t), q("Do zatwierdzenia|"));
}

// "Od:" chosen over a transfer whose other side the other desk changed meanwhile: the choice is
// stored and the other desk's receiver stays. Chosen over a sender the other desk changed: refused
// with the changed-rows message, the other desk's sender stays and the choice stays on screen.
TEST_P(ZapotrzWindowDesks, ASideOfATransferChosenKeepsTheOtherDesksSideOrIsRefused)
{
    const int school = seeded.unitMarch05;  // JB02: the next "Od:" after JB01
    const int kept = AddTransfer(seed(), unit, unit, q("2011"), 1, QDate(2011, 3, 1));
    const int clash = AddTransfer(seed(), unit, unit, q("2011"), 1, QDate(2011, 3, 2));
    seed().commit();
    const auto sides = [&](int t) {
        return committed(q("SELECT ID_OD || '>' || ID_DO FROM PB_PRZELEWY WHERE ID_PRZELEW = :P"), {{q("P"), t}}).toString();
    };
    const auto pair = [](int od, int to) { return QStringLiteral("%1>%2").arg(od).arg(to); };
    TdtmZapotrzPrzel& m = open(TZapWindow::Transfers);
    TfrmPrzelewy f(m);
    f.show();
    hands::Activate(f);
    ASSERT_EQ(m.CurrentTransfer(), kept);
    ASSERT_EQ(f.cbOd->currentData().toInt(), unit);
    otherDesk(q("UPDATE PB_PRZELEWY SET ID_DO = :D WHERE ID_PRZELEW = :P"), {{q("D"), lateUnit}, {q("P"), kept}});
    chooseNextSender(f, school);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
    EXPECT_EQ(sides(kept), pair(school, lateUnit));

    // The transfer the other desk sends from another unit meanwhile.
    ASSERT_TRUE(m.qryPrzelewy.Locate(q("ID_PRZELEW"), clash));
    f.UpdateControls();
    ASSERT_EQ(f.cbOd->currentData().toInt(), unit);
    otherDesk(q("UPDATE PB_PRZELEWY SET ID_OD = :O WHERE ID_PRZELEW = :P"), {{q("O"), lateUnit}, {q("P"), clash}});
    chooseNextSender(f, school);
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    EXPECT_EQ(sides(clash), pair(lateUnit, unit));
    EXPECT_EQ(f.cbOd->currentData().toInt(), school);
    f.close();
}

// "Zmień zapotrzebowanie" over a header the other desk changed after this window read it. Each
// case its own working demand of March, numbered "SP/<n>/2011" with the remarks "Stare".
TEST_P(ZapotrzWindowDesks, AChangedHeaderWritesWhatWasTypedOverTheOtherDesksChangeOrIsRefused)
{
    enum class Typed { Number, Month, Remarks };
    const struct {
        const char* name;
        const char* other;  // the other desk's change
        Typed typed;
        const char* value;  // what this desk types (the number, the month's item, the remarks)
        bool refused;
        const char* stored;  // number month from to remarks, as read back
    } cases[] = {
        {"the number over the other desk's remarks", "UWAGI = 'Uwagi B'", Typed::Number, "8", false,
         "SP/8/2011 3 2011-03-01 2011-03-31 Uwagi B"},
        {"the remarks over the other desk's number", "NUMER = '9'", Typed::Remarks, "Moje", false,
         "SP/9/2011 3 2011-03-01 2011-03-31 Moje"},
        {"the month over the other desk's suffix", "POSTFIX = '2011a'", Typed::Month, "4", false,
         "SP/3/2011a 4 2011-04-01 2011-04-30 Stare"},
        {"the number the other desk changed too", "NUMER = '19'", Typed::Number, "18", true,
         "SP/19/2011 3 2011-03-01 2011-03-31 Stare"},
        {"the remarks the other desk changed too", "UWAGI = 'Uwagi B'", Typed::Remarks, "Moje", true,
         "SP/5/2011 3 2011-03-01 2011-03-31 Uwagi B"},
        {"the month the other desk changed too", "OKRES = 5, DATA_OD = '2011-05-01', DATA_DO = '2011-05-31'", Typed::Month, "4", true,
         "SP/6/2011 5 2011-05-01 2011-05-31 Stare"},
    };
    std::vector<int> demands;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int z = AddDemand(seed(), {unit, q("2011"), 3, 1, QString::number(i + 1), q("SP"), q("2011")});
        seed().execute(q("UPDATE PB_ZAPOTRZEB SET UWAGI = 'Stare' WHERE ID_ZAPOTRZEB = :Z"), {{q("Z"), z}});
        demands.push_back(z);
    }
    seed().commit();
    TdtmZapotrzPrzel& m = open(TZapWindow::Demands);
    TfrmZapotrzebowania f(m, {});
    f.show();
    hands::Activate(f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const int z = demands[i];
        dialogs.clear();
        hands::ClickRow(f.gridZapotrz, rowOf(m.qryZapotrz, "ID_ZAPOTRZEB", z));
        ASSERT_EQ(m.CurrentDemand(), z);
        ASSERT_EQ(f.edNumer->text().trimmed(), QString::number(i + 1));
        otherDesk(q("UPDATE PB_ZAPOTRZEB SET %1 WHERE ID_ZAPOTRZEB = :Z").arg(QLatin1String(c.other)), {{q("Z"), z}});
        switch (c.typed) {
        case Typed::Number: hands::TypeInto(f.edNumer, QLatin1String(c.value)); break;
        case Typed::Month: hands::StepListTo(f.cbOkres, QString::fromLatin1(c.value).toInt()); break;
        case Typed::Remarks:
            hands::Click(f.memoUwagi);
            f.memoUwagi->selectAll();
            hands::KeyClicks(f.memoUwagi, QLatin1String(c.value));
            break;
        }
        hands::Click(f.btnChange);
        hands::Settle();
        EXPECT_EQ(header(z), QLatin1String(c.stored));
        if (c.refused) {
            EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
            // What was typed stays on screen.
            EXPECT_EQ(m.CurrentDemand(), z);
            switch (c.typed) {
            case Typed::Number: EXPECT_EQ(f.edNumer->text(), QLatin1String(c.value)); break;
            case Typed::Month: EXPECT_EQ(f.cbOkres->currentData().toInt(), QString::fromLatin1(c.value).toInt()); break;
            case Typed::Remarks: EXPECT_EQ(f.memoUwagi->toPlainText(), QLatin1String(c.value)); break;
            }
        } else {
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
        }
    }
    f.close();
}

}  // namespace tarvo::test
