#pragma once
// The unit plan data module over the unit plan seed: connected, a resolution current, an
// operator signed in, the module acquired in a mode with the window's state "open".

#include "support/UnitPlanFixture.h"

#include "unit_budget/UnitBudget.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include "platform/ui/WaitWindow.h"

namespace tarvo::test {

class BudzetJFixture : public UnitPlanDbFixture {
protected:
    ~BudzetJFixture() override
    {
        while (unit_budget::dtmBudzetJ()) unit_budget::TdtmBudzetJ::ReleaseInstance();
        unit_budget::SetDtmBudzetJContext({});
        unit_budget::SetSzacowanie(nullptr);
        ui::DestroyWaitWindow();
    }

    // Starts the session on `uchwala`, acquires the module in `mode` and puts it on `unit`.
    void open(int uchwala, int mode = unit_budget::bmPlans, int unit = 0, int user = 0)
    {
        start(uchwala, QStringLiteral("2011"), user);
        if (HasFatalFailure()) return;
        unit_budget::SetDtmBudzetJContext(
            {[this] { return dm.get(); }, [this] { return rights.get(); }, [this] { return clock; }});
        ASSERT_TRUE(unit_budget::TdtmBudzetJ::AcquireInstance(mode)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        m().Window.windowOpen = true;
        m().Window.mode = mode;
        m().Refilter();
        if (unit) {
            ASSERT_TRUE(toUnit(unit));
        }
    }
    unit_budget::TdtmBudzetJ& m() { return *unit_budget::dtmBudzetJ(); }
    bool toUnit(int id) { return m().qryJB.Locate(QStringLiteral("ID_JB"), QVariant(id)); }
    bool toVersion(int id) { return m().qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), QVariant(id)); }
    // A count read on another attachment (what is committed).
    int count(const QString& sql, const QVariantMap& params = {}) { return committed(sql, params).toInt(); }
    int versionCount(int unit, int uchwala)
    {
        return count(QStringLiteral("select count(*) from PB_BUDZET_J where ID_JB = :J and ID_UCHWALY = :U"),
                     {{QStringLiteral("J"), unit}, {QStringLiteral("U"), uchwala}});
    }
    int statusOf(int idSpraw)
    {
        return count(QStringLiteral("select STATUS from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), idSpraw}});
    }

    QDateTime clock{QDate(2011, 1, 25), QTime(10, 30)};
};

}  // namespace tarvo::test
