#pragma once
// The investment plan data module on a seeded copy of the template: resolutions, tasks of either
// mode, their multi-year rows, and the module acquired for a year and resolution.

#include "multiyear/investments/dtmWPI.h"
#include "support/SlwBFixture.h"

#include "core/SharedModule.h"
#include "core/mainwindow/dmMain.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear::test_support {

using test::AddResolution;
using test::AddTask;

inline Decimal money(double v) { return Decimal::fromDouble(v, 2); }

class WpiFixture : public test::SlwBFixture {
public:
    ~WpiFixture() override
    {
        while (dtmWPI()) TdtmWPI::ReleaseInstance();
        SetWpiContext({});
    }

    int resolution(const QString& rokb, const QString& typspr, const QDate& dataU, int status = 1, int kolejU = 1)
    {
        return AddResolution(seed(), {rokb, status, typspr, 0, dataU, kolejU, typspr + dataU.toString(QStringLiteral("MMdd"))},
                             QStringLiteral("PB_UCHWALY_N"));
    }
    // A task of the forecast (TYP_WPF set) or of the investment plan (STATUS_WPI 1).
    int task(const QString& kod, bool wpf = true, int idUchwaly = 0, int idZadania = 0, int idZhist = 1)
    {
        test::TaskSpec t;
        t.idJb = seeded.unitAll;
        t.kod = kod;
        t.idZadania = idZadania;
        t.idZhist = idZhist;
        t.idUchwaly = idUchwaly;
        if (wpf) t.typWpf = 1;
        else t.statusWpi = 1;
        return AddTask(seed(), t);
    }
    void estimate(int idZadania, double wartosc)
    {
        seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET WARTOSC_K = :W WHERE ID_ZADANIA = :Z"),
                       {{QStringLiteral("W"), wartosc}, {QStringLiteral("Z"), idZadania}});
        seed().commit();
    }
    // A multi-year row of a task (IDD 0 unless given).
    void row(int idZadania, const QString& rodzaj, const QString& rok, int idZf, double kwota, int idUchwaly = 0, int idd = 0,
             const QString& rokb = QStringLiteral("2011"))
    {
        test::AddPositionSource(seed(), {idd, idZadania, idZf, kwota, rok, idUchwaly, rodzaj, rokb});
    }

    // Connects, makes `year` current with the resolution `idUchwaly` (0: as the year opens) and
    // acquires the module with the given contracts setting.
    TdtmWPI& open(const QString& year, int idUchwaly = 0, bool pobUmZZaa = false)
    {
        start(year);
        data::DataSet& u = year.toInt() >= 2011 ? static_cast<data::DataSet&>(dm->qryUchwalyWPF) : dm->qryUchwaly;
        if (idUchwaly) EXPECT_TRUE(u.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly));
        SetWpiContext({[this] { return dm.get(); }, [pobUmZZaa] { return pobUmZZaa; }});
        if (!TdtmWPI::AcquireInstance()) {
            ADD_FAILURE() << dialogs.texts().join('|').toStdString();
            throw std::runtime_error("the module did not open");
        }
        return *dtmWPI();
    }

    // The ids of the task list in its order.
    static QList<int> listed(TdtmWPI& m)
    {
        QList<int> ids;
        data::DataSet& l = m.qryListZadWPI;
        for (int i = 0; i < l.RecordCount(); ++i) ids << l.ValueAt(i, l.FieldByName("ID_ZADANIA").Index()).toInt();
        return ids;
    }
};

}  // namespace tarvo::multiyear::test_support
