#pragma once
// The requests module over the main data module on a seeded copy of the template: a unit, a
// current budget-year resolution, multi-year tasks with their adopted plan, requests in every state.

#include "multiyear/requests/dtmWnioskiWPI.h"
#include "support/SlwBFixture.h"

#include "core/mainwindow/dmMain.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear::test_support {

inline Decimal money(const char* t) { return *Decimal::parse(QString::fromUtf8(t), 4); }

class WnioskiFixture : public test::SlwBFixture {
public:
    ~WnioskiFixture() override
    {
        while (dtmWnioskiWPI()) TdtmWnioskiWPI::ReleaseInstance();
        SetWnioskiContext({});
    }

    QDate today{2010, 6, 15};
    bool canWrite = true;

    int financingSource(const char* kod) { return test::AddFinancingSource(seed(), QLatin1String(kod)); }
    int taskGroup() { return seeded.group10; }

    // A task of the mode (STATUS_WPI 1 up to 2010, a TYP_WPF from 2011) of the seeded unit.
    int task(const QString& kod, bool wpf = false, int idZadania = 0, int idZhist = 1, int idUchwaly = 0, QDate datahOd = QDate(2001, 1, 1))
    {
        test::TaskSpec t;
        t.idJb = seeded.unitAll;
        t.kod = kod;
        t.idZadania = idZadania;
        t.idZhist = idZhist;
        t.idUchwaly = idUchwaly;
        t.datahOd = datahOd;
        t.dataOd = QDate(2009, 1, 1);
        t.dataDo = QDate(2012, 12, 31);
        t.grupaWzp = seeded.group10;
        t.rodzaj = QStringLiteral("M");
        t.typPg = QStringLiteral("G");
        if (wpf) t.typWpf = test::AddMultiYearTaskType(seed(), kod, kod);
        else t.statusWpi = 1;
        const int id = test::AddTask(seed(), t);
        seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET WARTOSC_K = 1000 WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), id}});
        seed().commit();
        return id;
    }
    // A plan row of a task (IDD 0) under a resolution.
    void plan(int idZadania, const QString& rok, int idZf, double kwota, int idUchwaly, const QString& rodzaj = QStringLiteral("P"))
    {
        test::AddPositionSource(seed(), {0, idZadania, idZf, kwota, rok, idUchwaly, rodzaj, QStringLiteral("2010")});
    }
    // A request row as stored.
    int request(const QString& nr, int status = 1, bool approved = false, bool verified = false, int idUchwaly = 0, const QString& rokb = "2010")
    {
        test::MultiYearRequestSpec r;
        r.idJb = seeded.unitAll;
        r.rokb = rokb;
        r.nr = nr;
        r.status = status;
        if (approved) r.dataZatw = QDate(2010, 3, 1);
        if (verified) r.dataWeryf = QDateTime(QDate(2010, 3, 2), QTime(10, 0));
        r.idUchwaly = idUchwaly;
        return test::AddMultiYearRequest(seed(), r);
    }
    // An item with its proposal (a copy of the task's current version).
    void item(int idWniosku, int idZadania, const QString& kind, int zhist, QDate datahOd = QDate(2009, 1, 1))
    {
        test::AddMultiYearRequestItem(seed(), idWniosku, idZadania, kind, zhist, datahOd);
    }
    void change(int idWniosku, int idZadania, int idZf, const QString& rok, double kwota)
    {
        test::AddMultiYearRequestChange(seed(), idWniosku, idZadania, idZf, rok, kwota);
    }

    // Connects, makes `year` current with the resolution `idUchwaly` (0: as the year opens) and
    // acquires the module.
    TdtmWnioskiWPI& open(const QString& year = QStringLiteral("2010"), int idUchwaly = 0)
    {
        start(year);
        data::DataSet& u = year.toInt() >= 2011 ? static_cast<data::DataSet&>(dm->qryUchwalyWPF) : dm->qryUchwaly;
        if (idUchwaly) EXPECT_TRUE(u.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly));
        SetWnioskiContext({[this] { return dm.get(); }, [this] { return canWrite; }, [this] { return today; }});
        if (!TdtmWnioskiWPI::AcquireInstance()) {
            ADD_FAILURE() << dialogs.texts().join('|').toStdString();
            throw std::runtime_error("the module did not open");
        }
        TdtmWnioskiWPI& m = *dtmWnioskiWPI();
        m.qryJB.Locate(QStringLiteral("ID_JB"), seeded.unitAll);
        return m;
    }

    // What another workstation reads.
    QVariant other(const QString& sql, const QVariantMap& params = {}) { return committed(sql, params); }
    int count(const QString& sql, const QVariantMap& params = {}) { return committed(sql, params).toInt(); }
    Decimal amount(int idZadania, const QString& rok, int idZf, int idUchwaly)
    {
        const QVariant v = committed(QStringLiteral("SELECT CAST(KWOTA AS NUMERIC(18,4)) FROM PB_ZADANIA_K WHERE ID_ZADANIA=:Z AND ROK=:R AND ID_ZF=:F"
                                                    " AND ID_UCHWALY=:U AND IDD=0"),
                                     {{"Z", idZadania}, {"R", rok}, {"F", idZf}, {"U", idUchwaly}});
        return v.isNull() ? Decimal(-1, 0) : v.value<Decimal>();
    }
};

}  // namespace tarvo::multiyear::test_support
