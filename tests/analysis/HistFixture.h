#pragma once
// The change history's module over the main data module on a copy of the template: the standard
// dictionary rows, the year 2011 with the resolutions, unit plans and organ versions each test
// writes, and the resolution of a test made current.

#include "support/Builders.h"
#include "support/MainModule.h"

#include "analysis/history/dtmHistP.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace tarvo::test {

class HistFixture : public MainDbFixture {
protected:
    HistFixture() { seeded = SeedDictionaries(seed()); }
    ~HistFixture() override
    {
        while (analysis::dtmHistP()) analysis::ReleaseDtmHistP();
        analysis::SetHistPContext({});
    }

    void start(const QString& year = QStringLiteral("2011"))
    {
        dm = connect();
        ASSERT_TRUE(dm);
        ASSERT_TRUE(dm->SetYear(year));
        analysis::SetHistPContext({[this] { return dm.get(); }});
    }
    void current(int idUchwaly) { ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly)); }
    // The module acquired on the current resolution, its flow dictionaries open.
    analysis::TdtmHistP& module(const QString& flow = QStringLiteral("W"))
    {
        if (!analysis::dtmHistP() && !analysis::AcquireDtmHistP())
            throw std::runtime_error(dialogs.texts().join(QLatin1Char('|')).toStdString());
        analysis::TdtmHistP& m = *analysis::dtmHistP();
        m.Panel.SetFlow(flow);
        m.OpenFlowDictionaries();
        return m;
    }

    int resolution(const QString& typ, int status, const QDate& day, int kolej = 1, int podtyp = -1, const QString& nr = {})
    {
        return AddResolution(seed(), {QStringLiteral("2011"), status, typ, podtyp >= 0 ? podtyp : (typ == QLatin1String("PB") ? 0 : 1), day,
                                      kolej, nr.isEmpty() ? QStringLiteral("%1/%2/%3").arg(typ, day.toString(Qt::ISODate)).arg(kolej) : nr});
    }
    int plan(int idUchwaly, int status = 9, int unit = 0)
    {
        return AddPlanVersion(seed(), {unit ? unit : seeded.unitAll, QStringLiteral("2011"), status, 1, QStringLiteral("W"), idUchwaly});
    }
    int position(int idSpraw, double wartosc, const QString& par = QStringLiteral("401"), int task = 0,
                 const QString& par4 = QStringLiteral("0"), const QString& dzial = QStringLiteral("801"),
                 const QString& rozdzial = QStringLiteral("80101"), const QString& przeplyw = QStringLiteral("W"))
    {
        return AddPosition(seed(), {idSpraw, task, dzial, rozdzial, par, par4, wartosc, przeplyw});
    }
    int organ(int idUchwaly, std::initializer_list<int> plans, int status = 1)
    {
        const int id = AddOrganVersion(seed(), {idUchwaly, QStringLiteral("2011"), status, 1, {}});
        for (int p : plans) LinkOrganVersion(seed(), id, p);
        return id;
    }
    // A task of the unit the plans belong to (its version ending on `until` where given).
    int task(const QString& kod, const QString& nazwa = {}, const QDate& until = {})
    {
        TaskSpec t;
        t.idJb = seeded.unitAll;
        t.kod = kod;
        if (!nazwa.isEmpty()) t.nazwa = nazwa;
        if (until.isValid()) t.datahDo = until;
        return AddTask(seed(), t);
    }

    DictionarySeed seeded;
    std::unique_ptr<core::TdtmMain> dm;
};

}  // namespace tarvo::test
