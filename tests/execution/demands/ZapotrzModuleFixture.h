#pragma once
// The demands and transfers module over a seeded copy: the dictionaries' unit JB01 with a plan of
// 2011 adopted by a resolution of 15 January (85401 §4010 12 000 and §4210 1 001, expenditure),
// its adopted schedule (85401: 1 000 a month), and a unit that starts on 2 January 2011.

#include "support/SlwBFixture.h"

#include "execution/demands/dtmZapotrzPrzel.h"

namespace tarvo::test {

// An expenditure position of chapter 85401 in a plan version; `par` with its fourth digit ("4010").
inline int AddPosition85401(db::Connection& c, int plan, const char* par, double v)
{
    PlanPositionSpec p;
    p.idSpraw = plan;
    p.dzial = QStringLiteral("854");
    p.rozdzial = QStringLiteral("85401");
    p.par = QLatin1String(par).left(3);
    p.par4 = QLatin1String(par).mid(3);
    p.wartosc = v;
    return AddPlanPosition(c, p);
}

class ZapotrzModuleFixture : public SlwBFixture {
protected:
    ZapotrzModuleFixture()
    {
        db::Connection& c = seed();
        unit = seeded.unitAll;
        resolution = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 8, QDate(2011, 1, 15), 1, QStringLiteral("1/2011")});
        plan = AddPlanVersion(c, {unit, QStringLiteral("2011"), 9, 1, QStringLiteral("W"), resolution});
        p4010 = position("4010", 12000);
        p4210 = position("4210", 1001);
        const int harm = AddScheduleVersion(c, {plan, 9, 1});
        ScheduleLineSpec l{harm, p4010};
        for (double& m : l.months) m = 1000;
        AddScheduleLine(c, l);
        ScheduleLineSpec l2{harm, p4210};
        l2.months[0] = 1001;
        AddScheduleLine(c, l2);
        lateUnit = AddUnit(c, {QStringLiteral("JB07"), QStringLiteral("JB"), QStringLiteral("Żłobek"), 0, QDate(2011, 1, 2), QDate(2099, 12, 31)});
        c.commit();
    }
    ~ZapotrzModuleFixture() override { execution::ReleaseDtmZapotrzPrzel(); }

    int position(const char* par, double v) { return AddPosition85401(seed(), plan, par, v); }

    // Signs `user` in on 2011 and acquires the module for a window; fails the test when it cannot.
    execution::TdtmZapotrzPrzel& open(execution::TZapWindow window, int user = 0)
    {
        seed().close();
        start(QStringLiteral("2011"), user);
        dm->UserId = user ? user : fullRights;
        module();
        if (!execution::AcquireDtmZapotrzPrzel(window)) {
            ADD_FAILURE() << dialogs.texts().join(QLatin1Char('|')).toStdString();
            throw std::runtime_error("the demands module did not open");
        }
        execution::TdtmZapotrzPrzel& m = *execution::dtmZapotrzPrzel();
        m.SetUnit(unit);
        return m;
    }

    int unit = 0, resolution = 0, plan = 0, p4010 = 0, p4210 = 0, lateUnit = 0;
};

}  // namespace tarvo::test
