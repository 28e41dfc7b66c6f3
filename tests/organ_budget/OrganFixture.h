#pragma once
// The organ budget module over the main data module on a copy of the template: the standard
// dictionary rows, the year 2011 with its resolutions, unit plans and organ versions as each test
// writes them, the module's context set and the resolution of a test made current.

#include "support/Builders.h"
#include "support/MainModule.h"

#include "dictionaries/dtmSlwB.h"
#include "organ_budget/plan/dtmBudzetO.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace tarvo::test {

class OrganFixture : public MainDbFixture {
protected:
    OrganFixture() { seeded = SeedDictionaries(seed()); }
    ~OrganFixture() override
    {
        while (organ_budget::dtmBudzetO()) organ_budget::ReleaseDtmBudzetO();
        organ_budget::SetBudzetOContext({});
        while (dictionaries::dtmSlwB()) dictionaries::ReleaseDtmSlwB();
        dictionaries::SetDtmSlwBContext({});
    }

    // Connects and makes `year` current, with the module's context pointing at the main module.
    void start(const QString& year = QStringLiteral("2011"))
    {
        dm = connect();
        ASSERT_TRUE(dm);
        ASSERT_TRUE(dm->SetYear(year));
        organ_budget::SetBudzetOContext({[this] { return dm.get(); }, [this] { return service; }});
        // The organ budget window holds the dictionaries module; no operator is signed in.
        dictionaries::SetDtmSlwBContext({[this] { return dm.get(); }, [] { return nullptr; }});
    }
    // Makes a resolution of the current year the current one.
    void current(int idUchwaly) { ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly)); }
    organ_budget::TdtmBudzetO& module()
    {
        if (!organ_budget::dtmBudzetO() && !organ_budget::AcquireDtmBudzetO())
            throw std::runtime_error(dialogs.texts().join(QLatin1Char('|')).toStdString());
        return *organ_budget::dtmBudzetO();
    }
    // The organ versions of the current resolution, positioned on `idSpraw`.
    void selectVersion(int idSpraw)
    {
        organ_budget::TdtmBudzetO& m = module();
        if (!m.qryBudzetO.Active()) m.qryBudzetO.Open();
        else data::RefreshDataSet(m.qryBudzetO);
        ASSERT_TRUE(m.qryBudzetO.Locate(QStringLiteral("IDSPRAW"), idSpraw));
    }

    // Computes the organ plan of the selected version on the expenditure side.
    void compute()
    {
        organ_budget::TdtmBudzetO& m = module();
        m.LoadPlanyJ();
        m.ScreenFlow = QStringLiteral("W");
        m.CalcPlanOrganu();
    }
    // A budget project of 2011 (of 1 December) made current with its organ version over one plan
    // of the unit JB01 selected; `positions` fills that plan first.
    void currentProject(const std::function<void(int)>& positions)
    {
        const int p = resolution(QStringLiteral("PB"), 1, QDate(2011, 12, 1), 1, 8);
        const int unit = plan(seeded.unitAll, p, 0);
        positions(unit);
        const int v = organ(p, 0, {unit});
        seed().commit();
        dm->qryUchwaly.Close();
        dm->qryUchwaly.Open();
        current(p);
        selectVersion(v);
    }
    // A resolution of 2011.
    int resolution(const QString& typ, int status, const QDate& day, int kolej = 1, int podtyp = -1)
    {
        return AddResolution(seed(), {QStringLiteral("2011"), status, typ, podtyp >= 0 ? podtyp : (typ == QLatin1String("PB") ? 0 : 1), day,
                                      kolej, QStringLiteral("%1/%2").arg(typ).arg(day.toString(Qt::ISODate))});
    }
    // A unit plan version of 2011 under a resolution.
    int plan(int unit, int idUchwaly, int status, int wersja = 1, const QDate& zatw = {})
    {
        PlanVersionSpec v{unit, QStringLiteral("2011"), status, wersja, QStringLiteral("W"), idUchwaly};
        v.dataZatw = zatw;
        return AddPlanVersion(seed(), v);
    }
    // A position of a plan (a position without a task names task 0).
    int position(int idSpraw, double wartosc, const QString& par = QStringLiteral("401"), int task = 0,
                 const QString& przeplyw = QStringLiteral("W"), const QString& dzial = QStringLiteral("801"),
                 const QString& rozdzial = QStringLiteral("80101"), const QString& par4 = QStringLiteral("0"))
    {
        return AddPosition(seed(), {idSpraw, task, dzial, rozdzial, par, par4, wartosc, przeplyw});
    }
    // An organ version of a resolution linking the given unit plans.
    int organ(int idUchwaly, int status, std::initializer_list<int> plans, const QDate& zatw = {}, int wersja = 1)
    {
        const int id = AddOrganVersion(seed(), {idUchwaly, QStringLiteral("2011"), status, wersja, zatw});
        for (int p : plans) LinkOrganVersion(seed(), id, p);
        return id;
    }

    DictionarySeed seeded;
    bool service = false;
    std::unique_ptr<core::TdtmMain> dm;
};

}  // namespace tarvo::test
