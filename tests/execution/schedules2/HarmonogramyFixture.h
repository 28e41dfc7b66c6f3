#pragma once
// The unit schedules module (second generation) over the main data module on a seeded copy of
// the template: the dictionary rows, an adopted resolution of 2010 with a unit plan, an operator
// with every right, and the module's context with the rights and the day the test chooses; the
// working versions the window tests type into, and the window opened through its opener.

#include "support/SlwBFixture.h"

#include "support/Builders.h"
#include "support/ModalShown.h"

#include "execution/schedules2/HarmKlasB.h"
#include "execution/schedules2/Harmonogramy.h"
#include "execution/schedules2/dtmHarmonogramy.h"
#include "execution/schedules2/frmHarmonogram.h"

#include <functional>
#include <memory>

namespace tarvo::test {

class HarmonogramyFixture : public SlwBFixture {
protected:
    HarmonogramyFixture()
    {
        adopted = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 2, 1), 1, QStringLiteral("5/2010")});
        plan = AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), adopted});
    }

    // A plan position of the unit's adopted plan; its IDD.
    int planRow(const QString& dzial, const QString& rozdzial, const QString& par, double wartosc, int zadanie = 0,
                const QString& flow = QStringLiteral("W"))
    {
        return AddPlanPosition(seed(), {plan, dzial, rozdzial, par, QStringLiteral("0"), zadanie, wartosc, flow});
    }
    void level(const QString& flow, const QString& klasB, int status) { AddHarmKlasB(seed(), QStringLiteral("2010"), flow, klasB, status); }

    execution::THarmonogramyContext context()
    {
        execution::THarmonogramyContext c;
        c.DB = &dm->DB;
        c.Rokb = dm->CurrentYear();
        c.UserId = userId;
        c.RightLevel = [this](const QString& code) { return rights->GetRightLevel(code); };
        c.UnitRightLevel = [this](int unit) { return unitLevel ? core::TRightLevel(unitLevel) : rights->GetUnitRightLevel(unit); };
        c.ServiceFunctions = [this] { return serviceFunctions; };
        c.Today = [this] { return today; };
        return c;
    }
    // Connects (the year and user of start()) and opens the module.
    execution::TdtmHarmonogramy& open(const QString& year = QStringLiteral("2010"), int user = 0)
    {
        start(year, user);
        userId = user ? user : fullRights;
        harm = std::make_unique<execution::TdtmHarmonogramy>(context());
        harm->Create();
        return *harm;
    }
    // The unit's schedule under the adopted resolution with a working version, the operator with
    // every right connected; the version's id.
    int workingVersion()
    {
        const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 2, 1), adopted});
        const int version = AddHarmWersja(seed(), {h, 1, execution::hwRobocza});
        start();
        userId = fullRights;
        return version;
    }
    // Income approved by sections and chapters, two chapters of 756 (1200 and 600), no other flow
    // with schedules; the working version's id.
    int workingIncomeChapters()
    {
        level(QStringLiteral("D"), QStringLiteral(";DZIAL;ROZDZIAL"), execution::hkZatwierdzona);
        for (const char* flow : {"W", "P", "R"}) level(QLatin1String(flow), QString(), execution::hkBrak);
        planRow(QStringLiteral("756"), QStringLiteral("75601"), QStringLiteral("001"), 1200, 0, QStringLiteral("D"));
        planRow(QStringLiteral("756"), QStringLiteral("75615"), QStringLiteral("031"), 600, 0, QStringLiteral("D"));
        return workingVersion();
    }
    // Income and spending approved by sections and chapters, a row of each (756/75601 12000,
    // 801/80101 600), the other flows without schedules; the working version's id.
    int workingIncomeAndSpending()
    {
        level(QStringLiteral("D"), QStringLiteral(";DZIAL;ROZDZIAL"), execution::hkZatwierdzona);
        level(QStringLiteral("W"), QStringLiteral(";DZIAL;ROZDZIAL"), execution::hkZatwierdzona);
        for (const char* flow : {"P", "R"}) level(QLatin1String(flow), QString(), execution::hkBrak);
        planRow(QStringLiteral("756"), QStringLiteral("75601"), QStringLiteral("001"), 12000, 0, QStringLiteral("D"));
        planRow(QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), 600, 0, QStringLiteral("W"));
        return workingVersion();
    }
    // Opens the window through its opener and runs `act` on it once it shows; whether it showed.
    bool showWindow(const std::function<void(execution::TfrmHarmonogram&)>& act)
    {
        bool seen = false;
        WhenModalShown<execution::TfrmHarmonogram>([&](execution::TfrmHarmonogram& f) {
            seen = true;
            act(f);
            f.close();
        });
        execution::THarmonogramyWindowContext window;
        execution::ShowHarmonogramy(context(), window);
        return seen;
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) { return committed(sql, params); }
    int count(const QString& where, const QVariantMap& params = {})
    {
        return committed(QStringLiteral("SELECT COUNT(*) FROM ") + where, params).toInt();
    }

    int adopted = 0;
    int plan = 0;
    int userId = 0;
    int unitLevel = 0;  // 0: the rights decide
    bool serviceFunctions = false;
    QDate today{2010, 3, 15};
    std::unique_ptr<execution::TdtmHarmonogramy> harm;
};

}  // namespace tarvo::test
