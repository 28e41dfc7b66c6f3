#pragma once
// The organ schedule over a seeded copy: a change resolution of 2010 and units whose plan
// versions an organ version links, each with positions, schedule versions and lines written
// through the builders.

#include "support/SlwBFixture.h"

#include "execution/schedules1/dtmHarmO.h"
#include "platform/db/Connection.h"

#include <memory>

namespace tarvo::test {

class HarmOFixture : public SlwBFixture {
protected:
    HarmOFixture()
    {
        resolution = uchwala({QStringLiteral("2010"), 1, QStringLiteral("KP"), 2, QDate(2010, 6, 1), 1, QStringLiteral("20/2010")});
    }
    ~HarmOFixture() override { organ.reset(); }

    // A unit valid the whole year with a plan version linked to the organ version `o`.
    struct Unit {
        int id = 0;
        int plan = 0;
    };
    Unit unit(const QString& kod, int o, int planStatus = 0)
    {
        UnitSpec u;
        u.kod = kod;
        u.nazwa = QStringLiteral("Jednostka ") + kod;
        u.dpocz = QDate(2001, 1, 1);
        u.dkon = QDate(2080, 12, 31);
        Unit out;
        out.id = AddUnit(seed(), u);
        out.plan = AddPlanVersion(seed(), {out.id, QStringLiteral("2010"), planStatus, 1, QStringLiteral("W"), resolution});
        if (o) LinkOrganVersion(seed(), o, out.plan);
        return out;
    }
    int position(int plan, double wartosc, const QString& par = QStringLiteral("430"), const QString& rozdzial = QStringLiteral("60016"),
                 const QString& flow = QStringLiteral("W"), int task = 0)
    {
        PlanPositionSpec p;
        p.idSpraw = plan;
        p.dzial = rozdzial.left(3);
        p.rozdzial = rozdzial;
        p.par = par;
        p.wartosc = wartosc;
        p.przeplyw = flow;
        p.idZadania = task;
        return AddPlanPosition(seed(), p);
    }
    int version(int plan, int wersja, int status, const QDate& zatw = {})
    {
        return AddScheduleVersion(seed(), {plan, status, wersja, zatw});
    }
    // A line whose month m (1-based) holds `first`, the others `rest`.
    void line(int idHarm, int idd, double first, double rest = 0, int m = 1)
    {
        ScheduleLineSpec l;
        l.idHarm = idHarm;
        l.idd = idd;
        for (int i = 0; i < 12; ++i) l.months[i] = i + 1 == m ? first : rest;
        AddScheduleLine(seed(), l);
    }

    // Signs in, makes the resolution current and creates the module on the organ version `o`;
    // with `adopted` the resolution and `o` are adopted first (after the start-up's repairs).
    void open(int o, int user = 0, bool adopted = false)
    {
        start(QStringLiteral("2010"), user);
        dm->UserId = user ? user : fullRights;
        if (adopted) {
            adoptResolution(o);
            data::RefreshDataSet(dm->qryUchwaly);
        }
        ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), resolution));
        dictionaries::TdtmSlwB& slw = module();
        organ = std::make_unique<execution::TdtmHarmO>(slw);
        organ->Create();
        if (o) {
            ASSERT_TRUE(organ->qryBudzetO.Locate(QStringLiteral("IDSPRAW"), o));
        }
    }
    // Marks the resolution adopted (and the organ version `o`), as the adoption of the resolution
    // leaves them.
    void adoptResolution(int o)
    {
        db::Connection& c = seed();
        c.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), resolution}});
        if (o) c.execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS = 9 WHERE IDSPRAW = :O"), {{QStringLiteral("O"), o}});
        c.commit();
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) { return committed(sql, params); }
    int status(int idHarm)
    {
        return value(QStringLiteral("SELECT STATUS FROM PB_HARM_J WHERE ID_HARM = :H"), {{QStringLiteral("H"), idHarm}}).toInt();
    }
    int statusH()
    {
        return value(QStringLiteral("SELECT STATUS_H FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), resolution}}).toInt();
    }

    int resolution = 0;
    std::unique_ptr<execution::TdtmHarmO> organ;
};

}  // namespace tarvo::test
