// Every window of the main window's commands and the windows opened from them, on the demo commune
// on a 1280 × 800 screen, as two operators who write what their rights allow open them: one limited
// to one unit (SP1: every function that does not group units, no all-units right) and one of every
// unit. Each window, on each of its pages, bands and choices, stands within the screen with every
// caption, column, list entry, field and short value whole; nothing the operator only opens and
// looks at shows a message of any kind, and nothing is stored.

#include "app/DemoCommune.h"

#include "support/Accounts.h"
#include "support/Builders.h"
#include "support/ReadOnlyWalk.h"
#include "support/ScreenWalk.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <iostream>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class ScreenWalkTest : public DemoCommune {
protected:
    // Every right of the catalogue as the database holds it; without the all-units right the
    // functions that group units are not granted either (the operators window refuses them), and
    // the operator reads and writes SP1 alone.
    void signIn(bool allUnits)
    {
        auto conn = db.connect();
        QByteArray read = core::RightsTemplateEmpty(), write = core::RightsTemplateEmpty();
        db::Statement entries(*conn, QStringLiteral("SELECT TRIM(KOD_POZ), TYP_U, TYP, BIT_POZ FROM S_SEC_MENU"));
        entries.execute();
        while (entries.next()) {
            const QString code = entries.value(0).toString();
            const int typU = entries.value(1).toInt(), typ = entries.value(2).toInt(), bit = entries.value(3).toInt();
            if (code == QLatin1String("I_JB_RW") || (!allUnits && (code == QLatin1String("I_JB") || typ == 1))) continue;
            if (typU == 1 || typU == 2) core::SetRightsBit(read, bit, true);
            if (typU == 1 || typU == 3) core::SetRightsBit(write, bit, true);
        }
        entries.close();
        signInLogin = allUnits ? QStringLiteral("WSZYSTKIE") : QStringLiteral("JEDNA");
        const int oper = AddOperator(*conn, signInLogin, read, write);
        if (!allUnits) {
            const int sp1 = conn->scalar(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = 'SP1'")).toInt();
            SetUnitRight(*conn, oper, sp1, true, true);
        }
        // The organ budget's list of reports as it stands once the window has been opened before.
        if (conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CONF WHERE KOD = 'DrO12d'")).toInt() == 0)
            conn->execute(QStringLiteral("INSERT INTO CONF (KOD, IDPAR) VALUES ('DrO12d', 0)"));
        conn->commit();
        conn->close();
        start();
        form->show();
    }

    void through(const QString& way, const std::function<void()>& open)
    {
        SCOPED_TRACE(way.toStdString());
        QElapsedTimer took;
        took.start();
        walk.through(way, open);
        std::cout << way.toStdString() << " " << took.elapsed() << " ms" << std::endl;
    }

    // Every command of the main window, then the windows other windows open, in one year.
    void walkYear(const char* year, const char* budget)
    {
        form->ChooseYear(QLatin1String(year));
        ASSERT_EQ(form->dtmMain->CurrentYear(), QLatin1String(year));
        for (const core::TCommandDef& c : core::CommandTable()) {
            const QString opener = QLatin1String(c.opener);
            if (opener.isEmpty() || !registry.IsRegistered(opener) || opener == QLatin1String("ChangePasswordDlg")) continue;
            through(QLatin1String(year) + QLatin1Char(' ') + c.command(), [&] { form->ItemClick(c.command()); });
        }
        current(QLatin1String(year), QLatin1String(budget));
        const QVariantList unitPlan = [&]() -> QVariantList {
            db::Statement q(form->dtmMain->DB,
                            QStringLiteral("SELECT FIRST 1 B.IDSPRAW, B.ID_JB FROM PB_BUDZET_J B JOIN PB_S_JB J ON J.ID_JB = B.ID_JB"
                                           " WHERE B.ROK = :Y AND B.ID_UCHWALY >= 0 AND J.KOD_JB = 'SP1'"
                                           " AND EXISTS (SELECT 1 FROM PB_BUDZET_J_POZ P WHERE P.IDSPRAW = B.IDSPRAW) ORDER BY B.IDSPRAW"));
            q.bind(QStringLiteral("Y"), QLatin1String(year));
            q.execute();
            return q.next() ? QVariantList{q.value(0), q.value(1)} : QVariantList{};
        }();
        const std::vector<std::pair<const char*, QVariantList>> inner = {
            {"ShowKontrolaB", {0, 0}},
            {"ShowBudzetJdruk", unitPlan},
            {"ShowHarmDruk", {}},
            {"ShowPrzewidWykonForUnit", {unitPlan.value(1), QStringLiteral("W"), QLatin1String(year)}},
        };
        for (const auto& [opener, args] : inner) {
            if (QLatin1String(opener) == QLatin1String("ShowBudzetJdruk") && unitPlan.isEmpty()) continue;
            through(QLatin1String(year) + QLatin1Char(' ') + QLatin1String(opener),
                    [&, opener = opener, args = args] { registry.Open(QLatin1String(opener), args); });
        }
    }

    void expectWholeAndSilent(const QMap<QString, QString>& before)
    {
        std::cout << "screen walk: " << walk.opened.size() << " windows\n" << walk.opened.join(QLatin1Char('\n')).toStdString() << std::endl;
        EXPECT_GE(walk.opened.size(), 30);
        EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(walk.messages.isEmpty()) << walk.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ChangedTables(before, TableChecksums(form->dtmMain->DB)), QStringList());
    }

    ScreenWalk walk;
};

}  // namespace

TEST_F(ScreenWalkTest, AnOperatorOfOneUnitSeesEveryWindowWholeAndIsToldNothing)
{
    signIn(false);
    ASSERT_FALSE(HasFatalFailure());
    const auto before = TableChecksums(form->dtmMain->DB);
    walkYear("2026", "XXV/171/2026");
    expectWholeAndSilent(before);
}

TEST_F(ScreenWalkTest, AnOperatorOfEveryUnitSeesEveryWindowWholeAndIsToldNothing)
{
    signIn(true);
    ASSERT_FALSE(HasFatalFailure());
    const auto before = TableChecksums(form->dtmMain->DB);
    walkYear("2027", "projekt/2027");
    expectWholeAndSilent(before);
}
