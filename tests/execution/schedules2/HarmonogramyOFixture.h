#pragma once
// The organ schedule (second generation) over the seeded copy of the unit schedules fixture: two
// units of type JB with adopted plans of resolution 5/2010 and a unit of type ZB, each with the
// schedules a test gives them; the organ module and the print logic on the same connection.

#include "execution/schedules2/HarmonogramyFixture.h"

#include "execution/schedules2/HarmonogramyDruk.h"
#include "execution/schedules2/dtmHarmonogramyO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarvo::test {

class HarmonogramyOFixture : public HarmonogramyFixture {
protected:
    HarmonogramyOFixture()
    {
        second = seeded.unitMarch05;
        plan2 = AddPlanVersion(seed(), {second, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), adopted});
        zb = AddUnit(seed(), {QStringLiteral("ZB01"), QStringLiteral("ZB"), QStringLiteral("Zakład wodny")});
        planZb = AddPlanVersion(seed(), {zb, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), adopted});
    }

    // The four levels of 2010: expenditure at `klasB` (approved), the others none.
    void levels(const QString& klasB, int status = execution::hkZatwierdzona)
    {
        for (const char* f : {"D", "P", "R"}) level(QLatin1String(f), QString(), execution::hkBrak);
        level(QStringLiteral("W"), klasB, status);
    }
    // A schedule of a unit with one version of `status`; the version's id.
    int schedule(int unit, const QDate& day, int resolution = 0, int status = execution::hwZatwierdzona)
    {
        const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), unit, day, resolution});
        return AddHarmWersja(seed(), {h, 1, status});
    }
    int position(int version, const QString& dzial, double m1, const QString& rozdzial = {}, const QString& par = {}, double m12 = 0)
    {
        HarmPosSpec p;
        p.idWersji = version;
        p.dzial = dzial;
        p.rozdzial = rozdzial;
        p.par = par;
        p.m1 = m1;
        p.m12 = m12;
        return AddHarmPos(seed(), p);
    }
    void planOf(int version, const QString& dzial, const QString& rozdzial, const QString& par, double wartosc)
    {
        AddPlanPosition(seed(), {version, dzial, rozdzial, par, QStringLiteral("0"), 0, wartosc, QStringLiteral("W")});
    }

    // Connects and opens the organ module.
    execution::TdtmHarmonogramyO& openOrgan(const QString& year = QStringLiteral("2010"))
    {
        start(year);
        userId = fullRights;
        organ = std::make_unique<execution::TdtmHarmonogramyO>(context());
        organ->Create();
        return *organ;
    }
    // The rows of a dataset as "FIELD=value|..." lines over the given fields.
    static QStringList rowsOf(data::DataSet& ds, const QStringList& fields)
    {
        QStringList rows;
        for (int i = 0; i < ds.RecordCount(); ++i) {
            QStringList cells;
            for (const QString& f : fields) {
                const QVariant v = ds.ValueAt(i, ds.FieldByName(f).Index());
                cells << (v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toString() : v.toString().trimmed());
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // The shipped report folder copied into a scratch folder.
    QString reports()
    {
        return CopyShippedReports(reportDir);
    }
    execution::THarmDrukEnv printEnv()
    {
        execution::THarmDrukEnv env;
        env.DB = &dm->DB;
        env.FrmPath = reports();
        return env;
    }

    int second = 0;
    int plan2 = 0;
    int zb = 0;
    int planZb = 0;
    QTemporaryDir reportDir;
    std::unique_ptr<execution::TdtmHarmonogramyO> organ;
};

}  // namespace tarvo::test
