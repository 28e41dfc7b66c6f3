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

    // Opens a way and reads the database back around it: nothing may change (the plan project's
    // command makes its temporary resolution of the year, as it always does, and nothing more).
    void through(const QString& way, const std::function<void()>& open)
    {
        SCOPED_TRACE(way.toStdString());
        QElapsedTimer took;
        took.start();
        const auto before = TableChecksums(form->dtmMain->DB);
        walk.through(way, open);
        QStringList changed = ChangedTables(before, TableChecksums(form->dtmMain->DB));
        if (way.endsWith(QLatin1String("MMb_plan_pr"))) changed.removeAll(QStringLiteral("PB_UCHWALY_N"));
        if (!changed.isEmpty()) stored << way + QStringLiteral(": stored in ") + changed.join(QStringLiteral(", "));
        std::cout << way.toStdString() << " " << took.elapsed() << " ms" << std::endl;
    }

    // Every command of the main window, then the windows other windows open, in one year.
    void walkYear(const char* year, const char* budget)
    {
        waysOfYear(year, budget, [this](const QString& way, const std::function<void()>& open) { through(way, open); });
    }

    void expectWholeAndSilent()
    {
        std::cout << "screen walk: " << walk.opened.size() << " windows\n" << walk.opened.join(QLatin1Char('\n')).toStdString() << std::endl;
        EXPECT_GE(walk.opened.size(), 30);
        EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(QLatin1Char('\n')).toStdString();
        // What the windows answer to the walk's own steps: a page of a document asked for before one
        // is chosen, "Dalej >" of a wizard before its file or document is.
        static const QStringList provoked = {QStringLiteral("Brak wybranego lub zainicjowanego planu dla aktualnej jednostki!"),
                                             QStringLiteral("Brak wybranego lub zainicjowanego wniosku dla aktualnej jednostki!"),
                                             QStringLiteral("Wybierz plik do importu!"), QStringLiteral("Wybierz wniosek do eksportu!"),
                                             QStringLiteral("Wybierz Przewidywane Wykonanie do eksportu!"),
                                             // the expected execution opened for a year that has none yet says so
                                             QStringLiteral("Brak przewidywanych wykonań!")};
        QStringList told = walk.messages;
        told.removeIf([](const QString& m) { return provoked.contains(m.section(QStringLiteral(": "), -1)); });
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(stored.isEmpty()) << stored.join(QLatin1Char('\n')).toStdString();
    }

    ScreenWalk walk;
    QStringList stored;
};

}  // namespace

TEST_F(ScreenWalkTest, AnOperatorOfOneUnitSeesEveryWindowWholeAndIsToldNothing)
{
    signIn(false);
    ASSERT_FALSE(HasFatalFailure());
    // The project year: SP1's plan version opens its positions' pages.
    walkYear("2027", "projekt/2027");
    expectWholeAndSilent();
}

TEST_F(ScreenWalkTest, AnOperatorOfEveryUnitSeesEveryWindowWholeAndIsToldNothing)
{
    signIn(true);
    ASSERT_FALSE(HasFatalFailure());
    walkYear("2026", "XXV/171/2026");
    expectWholeAndSilent();
}
