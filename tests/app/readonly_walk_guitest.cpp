// Every window of the main window's commands and the windows opened from them, on the demo commune
// in both its years, tried by the hands of an operator who may only read (ReadOnlyHands): one who
// reads every function and every unit, and one who reads every function and one unit (SP1) alone.
// Whatever the hands type, tick, step, click, choose from a context menu or answer "Tak" to, the
// database reads back unchanged after each window (its own SQL: every table's checksum), and no
// command is offered that the data then refuses as read only.
// Two operators whose profiles mix rights are tried the same way: one who writes the organ budget
// but only reads the units (their plans are not written, nor anything else but the organ's own
// tables), and one who writes SP1's plan but only reads its schedules (nothing is written but SP1's
// plan: no schedule, no other unit's row).
// A member of the seeded read-only profile "Radny" is tried too, on the database as upgraded and on
// one upgraded from the state before read-only profiles were repaired: nothing is stored, no
// exchange command is offered, and the unit plan window lists the units of the year he may read.

#include "app/DemoCommune.h"

#include "support/Accounts.h"
#include "support/Builders.h"
#include "support/ReadOnlyWalk.h"

#include "core/Profile.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/SecMenuCatalog.h"
#include "core/upgrade/SchemaUpgrade.h"
#include "dictionaries/units/UnitPeriod.h"
#include "platform/ui/DataGrid.h"
#include "unit_budget/plan/frmBudzetJ.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>
#include <tuple>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class ReadOnlyWalk : public DemoCommune {
protected:
    // An operator who reads: the read bit of every function read and written or granted by its read
    // bit, and the yes/no rights kept in the write bit that only open a window whose own read and
    // write right governs what it writes, or which only reads ("Przewidywane wykonanie" under R_PW,
    // the resolutions of the forecast under P_Uchw, the balance of requests under the unit rights,
    // the structural funds under S_UE, the analyses, the requests of multi-year tasks under P_WPI);
    // no other write bit: not the forecast's windows, whose command right is all their right, nor
    // the exchange (sending or fetching writes).
    // Without the all-units right it reads SP1 alone.
    void signInReader(bool allUnits, const QSet<QString>& writes = {}, bool unitWritten = false)
    {
        auto conn = db.connect();
        const QSet<QString> opening = {QStringLiteral("R_PWk"), QStringLiteral("P_UchWPF"), QStringLiteral("P_BW"),
                                       QStringLiteral("S_KlUE"), QStringLiteral("A_StanD"), QStringLiteral("A_HistP"),
                                       QStringLiteral("P_WnWPI")};
        // The list the organ budget's reports keep in the database, made by the window's first showing
        // (an empty row): as it stands in a commune whose organ budget has been opened before.
        if (conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CONF WHERE KOD = 'DrO12d'")).toInt() == 0)
            conn->execute(QStringLiteral("INSERT INTO CONF (KOD, IDPAR) VALUES ('DrO12d', 0)"));
        // The catalogue as the database holds it: the built-in entries and those the upgrade added.
        QByteArray read = core::RightsTemplateEmpty(), write = core::RightsTemplateEmpty();
        db::Statement entries(*conn, QStringLiteral("SELECT TRIM(KOD_POZ), TYP_U, BIT_POZ FROM S_SEC_MENU"));
        entries.execute();
        while (entries.next()) {
            const QString code = entries.value(0).toString();
            if (!allUnits && code == QLatin1String("I_JB")) continue;
            const int typU = entries.value(1).toInt(), bit = entries.value(2).toInt();
            if (typU == 1 || typU == 2) core::SetRightsBit(read, bit, true);
            if (typU == 3 && opening.contains(code)) core::SetRightsBit(write, bit, true);
            if (writes.contains(code)) core::SetRightsBit(write, bit, true);
        }
        entries.close();
        signInLogin = !writes.isEmpty() ? QStringLiteral("MIESZANY") : allUnits ? QStringLiteral("ODCZYT") : QStringLiteral("JEDNA");
        const int oper = AddOperator(*conn, signInLogin, read, write);
        sp1 = conn->scalar(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = 'SP1'")).toInt();
        if (!allUnits) SetUnitRight(*conn, oper, sp1, true, unitWritten);
        conn->commit();
        conn->close();
        start();
        exportIntoThisRun();
    }

    // What a window writes into files (a Bestia document, an exchange file) goes to this run's own
    // folders, not beside the program.
    void exportIntoThisRun()
    {
        core::TProfile ini;
        ini.SetFileName(QDir(config.dir()).filePath(QStringLiteral("Tarvo.ini")));
        for (const auto& [section, entry, folder] :
             {std::tuple{"Eksport obcy", "BestiaDir", "Bestia"}, std::tuple{"Eksport wewn", "ExportDir", "Eksport"}}) {
            ini.SetSection(QLatin1String(section));
            ini.SetEntry(QLatin1String(entry));
            ini.SetText(QDir(config.dir()).filePath(QLatin1String(folder)));
        }
    }

    // A member of the seeded profile "Radny", his own strings granting nothing beyond it. Before the
    // repair: the profile's write bits as the defaults of the catalogue entries added after the
    // profiles were seeded gave them, and the schema as it stood before the repair's step (no
    // rights of the exchange commands that had none); the program's start then upgrades it.
    void signInRadny(bool beforeRepair)
    {
        auto conn = db.connect();
        if (conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CONF WHERE KOD = 'DrO12d'")).toInt() == 0)
            conn->execute(QStringLiteral("INSERT INTO CONF (KOD, IDPAR) VALUES ('DrO12d', 0)"));
        radny = conn->scalar(QStringLiteral("SELECT ID FROM USER_ WHERE ISACTIVE = -10 AND USERID = 'Radny'")).toInt();
        ASSERT_NE(radny, 0);
        if (beforeRepair) {
            QByteArray write = conn->scalar(QStringLiteral("SELECT RIGHTS_W FROM S_SEC_R WHERE USERID = :U AND TYP = 0 AND HIST = 0"),
                                            {{QStringLiteral("U"), radny}})
                                   .toByteArray();
            for (int i = core::kEntriesAtProfileSeed + 1; i <= 100; ++i) {
                const core::SecMenuEntry& e = core::CatalogueEntry(i);
                if (i < 70 || i > 73) core::SetRightsBit(write, e.bitPoz, e.defaultWrite == 1);
            }
            conn->execute(QStringLiteral("UPDATE S_SEC_R SET RIGHTS_W = :W WHERE USERID = :U AND TYP = 0 AND HIST = 0"),
                          {{QStringLiteral("W"), write}, {QStringLiteral("U"), radny}});
            conn->execute(QStringLiteral("DELETE FROM S_SEC_MENU WHERE ID_MENU IN (13500, 13600, 13700, 13800, 13900, 13950)"));
            conn->execute(QStringLiteral("UPDATE CONF SET PARSTR = '0.997' WHERE KOD = 'VerDB'"));
        }
        signInLogin = QStringLiteral("RADNY1");
        const int oper = AddOperator(*conn, signInLogin, core::RightsTemplateEmpty(), core::RightsTemplateEmpty());
        conn->execute(QStringLiteral("UPDATE USER_ SET GRUPA = :P WHERE ID = :U"), {{QStringLiteral("P"), radny}, {QStringLiteral("U"), oper}});
        conn->commit();
        conn->close();
        start();
        exportIntoThisRun();
    }

    // What the profile holds: no write right of any entry but those that only open a window, no
    // exchange command, and the unit plan window's list of the units of the year (he reads them all).
    void expectRadnyReadsOnly(const char* year)
    {
        db::Connection& c = form->dtmMain->DB;
        const QByteArray write = c.scalar(QStringLiteral("SELECT RIGHTS_W FROM S_SEC_R WHERE USERID = :U AND TYP = 0 AND HIST = 0"),
                                          {{QStringLiteral("U"), radny}})
                                     .toByteArray();
        for (const core::SecMenuEntry& e : core::RightsCatalogue())
            EXPECT_FALSE(core::WriteBitWrites(e) && core::TestRightsBit(write, e.bitPoz)) << e.kodPoz;
        for (const char* command : {"MMb_export", "MMb_import", "MMb_Hrm_eksport", "MMb_Hrm_import", "MMb_ProgWPF_eksport", "MMb_ProgWPF_import",
                                    "MMb_Wn_WPF_eksport", "MMb_Wn_WPF_import", "MMb_PWyk_eksport", "MMb_PWyk_import", "MMb_Wn_eksport",
                                    "MMb_Wn_import"})
            EXPECT_FALSE(form->CommandEnabled(QLatin1String(command))) << command;
        form->ChooseYear(QLatin1String(year));
        const int units = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE ") + dictionaries::UnitMeetsSql(),
                                   dictionaries::UnitMeetsParams(dictionaries::TUnitPeriod::Year(QString::fromLatin1(year).toInt())))
                              .toInt();
        ASSERT_GT(units, 0);
        dialogs.clear();
        inWindow<unit_budget::TfrmBudzetJ>("MMb_jed", [&](unit_budget::TfrmBudzetJ& f) {
            EXPECT_EQ(f.dbgrJB->model()->rowCount(), units);
            f.close();
        });
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }

    // Opens one way into a window, tries it and reads the database back.
    void tryWay(const QString& way, const std::function<void()>& open)
    {
        SCOPED_TRACE(way.toStdString());
        const auto before = TableChecksums(form->dtmMain->DB);
        if (foreignRows) foreignBefore = foreignRows();
        const int messagesBefore = int(hands.messages.size());
        QElapsedTimer took;
        took.start();
        hands.throughWindowOf(open);
        std::cout << way.toStdString() << " " << took.elapsed() << " ms" << std::endl;
        QApplication::processEvents();
        QStringList changed = ChangedTables(before, TableChecksums(form->dtmMain->DB));
        // What the profile writes may change; nothing beyond it.
        changed.removeIf([this](const QString& table) { return writable.contains(table); });
        if (!changed.isEmpty()) faults << way + QStringLiteral(": stored in ") + changed.join(QStringLiteral(", "));
        if (foreignRows) {
            const QStringList others = ChangedTables(foreignBefore, foreignRows());
            if (!others.isEmpty()) faults << way + QStringLiteral(": stored rows of other units in ") + others.join(QStringLiteral(", "));
        }
        for (int i = messagesBefore; i < hands.messages.size(); ++i) {
            const QString& m = hands.messages[i];
            // A command offered that the data then refuses as read only (its data set's or field's
            // refusal): below the right nothing is offered. A window's own refusal of a state (an
            // approved version "tylko do odczytu!!!") is its answer, not an offer.
            if (m.contains(QStringLiteral("jest tylko do odczytu")) || IsQueryFailure(m)) faults << way + QStringLiteral(": ") + m;
        }
        ++ways;
    }

    // Every command of the main window, then the windows other windows open, in one year.
    void walkYear(const char* year, const char* budget)
    {
        waysOfYear(year, budget, [this](const QString& way, const std::function<void()>& open) {
            // The organ budget opened again on the budget resolution is tried again.
            if (way.endsWith(QLatin1String("ShowBudzetO"))) hands.walkAgain(QStringLiteral("tarvo::organ_budget::TfrmBudzetO"));
            tryWay(way, open);
        });
    }

    void expectNothingStored()
    {
        std::cout << "read-only walk: " << ways << " ways, " << hands.walked.size() << " windows, " << hands.tries << " tries\n"
                  << hands.report.join(QLatin1Char('\n')).toStdString() << std::endl;
        std::cout << "context-menu commands chosen: " << hands.contextCommands.size() << '\n'
                  << hands.contextCommands.join(QLatin1Char('\n')).toStdString() << std::endl;
        if (qEnvironmentVariableIsSet("TARVO_WALK_MESSAGES")) std::cout << hands.messages.join(QLatin1Char('\n')).toStdString() << std::endl;
        EXPECT_GE(hands.walked.size(), 20) << hands.walked.join(QLatin1Char(' ')).toStdString();
        faults << hands.faults;
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    // The rows of a unit's documents that belong to the other units: per table, their count and
    // the sum of their values' hashes (read by the test's own SQL).
    QMap<QString, QString> otherUnitsRows(int unit)
    {
        const QString plans = QStringLiteral("(SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_JB IS DISTINCT FROM %1)").arg(unit);
        const std::pair<const char*, QString> tables[] = {
            {"PB_BUDZET_J", QStringLiteral("ID_JB IS DISTINCT FROM %1").arg(unit)},
            {"PB_BUDZET_J_POZ", QStringLiteral("IDSPRAW IN ") + plans},
            {"PB_UWAGI", QStringLiteral("IDSPRAW IN ") + plans},
            {"PB_ZADANIA", QStringLiteral("ID_JB IS DISTINCT FROM %1").arg(unit)},
            {"PB_ZAPOTRZEB", QStringLiteral("ID_JB IS DISTINCT FROM %1").arg(unit)},
        };
        QMap<QString, QString> sums;
        for (const auto& [table, rows] : tables) {
            QStringList columns;
            for (const QString& c : form->dtmMain->DB.columnNames(QLatin1String(table)))
                columns << QStringLiteral("COALESCE(SUM(MOD(COALESCE(HASH(\"%1\"), 7), 1000003)), 0)").arg(c);
            sums.insert(QLatin1String(table),
                        form->dtmMain->DB
                            .scalar(QStringLiteral("SELECT CAST(COUNT(*) || ':' || %1 AS VARCHAR(8000)) FROM %2 WHERE %3")
                                        .arg(columns.join(QStringLiteral(" || ':' || ")), QLatin1String(table), rows))
                            .toString());
        }
        return sums;
    }

    ReadOnlyHands hands;
    QStringList faults;
    int ways = 0;
    int sp1 = 0;
    int radny = 0;  // the profile
    // The tables the profile writes, and the rows of other units it must leave as they were.
    QSet<QString> writable;
    std::function<QMap<QString, QString>()> foreignRows;
    QMap<QString, QString> foreignBefore;
};

}  // namespace

TEST_F(ReadOnlyWalk, AnOperatorReadingEverythingStoresNothingInTheProjectYear)
{
    signInReader(true);
    ASSERT_FALSE(HasFatalFailure());
    walkYear("2027", "projekt/2027");
    expectNothingStored();
}

TEST_F(ReadOnlyWalk, AnOperatorReadingEverythingStoresNothingInTheAdoptedYear)
{
    signInReader(true);
    ASSERT_FALSE(HasFatalFailure());
    walkYear("2026", "XXV/171/2026");
    expectNothingStored();
}

TEST_F(ReadOnlyWalk, AnOperatorReadingOneUnitStoresNothingInTheProjectYear)
{
    signInReader(false);
    ASSERT_FALSE(HasFatalFailure());
    walkYear("2027", "projekt/2027");
    expectNothingStored();
}

TEST_F(ReadOnlyWalk, AnOperatorReadingOneUnitStoresNothingInTheAdoptedYear)
{
    signInReader(false);
    ASSERT_FALSE(HasFatalFailure());
    walkYear("2026", "XXV/171/2026");
    expectNothingStored();
}

// Writes the organ budget (its versions, their approval and deletion) and reads every unit: the
// organ's own tables may change, no unit's plan, schedule or anything else.
TEST_F(ReadOnlyWalk, AnOperatorWritingTheOrganBudgetButReadingUnitsStoresOnlyTheOrgansData)
{
    signInReader(true, {QStringLiteral("P_BO"), QStringLiteral("P_BO1"), QStringLiteral("P_BO2")});
    ASSERT_FALSE(HasFatalFailure());
    writable = {QStringLiteral("PB_BUDZET_O"), QStringLiteral("PB_BUDZET_O_J"), QStringLiteral("PB_S_STD_T"), QStringLiteral("PB_S_JO"),
                QStringLiteral("CONF")};
    walkYear("2027", "projekt/2027");
    expectNothingStored();
}

// Writes SP1's plan (every kind of position, versions, approval) and only reads its schedules: what
// changes is SP1's plan alone; no schedule and no other unit's plan.
TEST_F(ReadOnlyWalk, AnOperatorWritingAUnitsPlanButReadingItsSchedulesStoresOnlyThatPlan)
{
    signInReader(false,
                 {QStringLiteral("P_BJ"), QStringLiteral("P_BJn"), QStringLiteral("P_BJz"), QStringLiteral("P_BJze"), QStringLiteral("P_BJa"),
                  QStringLiteral("P_BJd"), QStringLiteral("P_BJw"), QStringLiteral("P_BJp"), QStringLiteral("P_BJr"), QStringLiteral("P_BJs")},
                 true);
    ASSERT_FALSE(HasFatalFailure());
    // A new demand of the unit is added with the unit's write level alone, whatever the level of the
    // demands' right (the demands' own rule): its header may be stored too.
    writable = {QStringLiteral("PB_BUDZET_J"), QStringLiteral("PB_BUDZET_J_POZ"), QStringLiteral("PB_UWAGI"), QStringLiteral("PB_ZADANIA_K"),
                QStringLiteral("PB_ZAPOTRZEB")};
    foreignRows = [this] { return otherUnitsRows(sp1); };
    walkYear("2026", "XXV/171/2026");
    expectNothingStored();
}

// Reads every function and writes every unit (the all-units right at read and write): the units'
// level grants nothing that a function only read withholds; nothing is stored but a demand's header.
TEST_F(ReadOnlyWalk, AnOperatorReadingEveryFunctionButWritingEveryUnitStoresNothing)
{
    signInReader(true, {QStringLiteral("I_JB")});
    ASSERT_FALSE(HasFatalFailure());
    // A new demand of a unit written is added with the unit's level alone (the demands' own rule).
    writable = {QStringLiteral("PB_ZAPOTRZEB")};
    walkYear("2027", "projekt/2027");
    expectNothingStored();
}

// A member of the seeded read-only profile "Radny" on the database as upgraded: he writes nothing,
// is offered no exchange command, and reads the units of the year in the unit plan window.
TEST_F(ReadOnlyWalk, AMemberOfTheReadOnlyProfileStoresNothing)
{
    signInRadny(false);
    ASSERT_FALSE(HasFatalFailure());
    expectRadnyReadsOnly("2026");
    walkYear("2026", "XXV/171/2026");
    expectNothingStored();
}

// The same on a database upgraded from the state the read-only profile was left in before its
// repair: the start's upgrade takes the write bits the later entries' defaults gave it.
TEST_F(ReadOnlyWalk, AMemberOfTheReadOnlyProfileStoresNothingOnceTheUpgradeRepairedIt)
{
    signInRadny(true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(form->dtmMain->DB.scalar(QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'")).toString(), core::ProgramSchemaVersion());
    expectRadnyReadsOnly("2027");
    walkYear("2027", "projekt/2027");
    expectNothingStored();
}
