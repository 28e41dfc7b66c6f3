#pragma once
// The unit schedules module (second generation) over the main data module on a seeded copy of
// the template: the dictionary rows, an adopted resolution of 2010 with a unit plan, an operator
// with every right, and the module's context with the rights and the day the test chooses.

#include "support/SlwBFixture.h"

#include "execution/schedules2/dtmHarmonogramy.h"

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
