#pragma once
// Two installations that exchange second-generation schedules: A a budget unit's desk (sender id
// 1001, transfer on), B the organ's (2002, transfer off); each with its own database copy, main
// module, program INI and exchange folder. Both know SP 12 by its REGON and have an adopted
// resolution "XX/1/2009" of 2009; A's SP 12 has a schedule to that resolution whose working version
// has three positions over two paragraph groups, two financing sources and the task "ZAD-1" under
// its parent "PRG", and a schedule as of 30 June without a resolution. B knows the group "GR01"
// (with paragraph 421 only), none of A's sources and tasks, and no detail levels of 2009.
#include "PWykFixture.h"
#include "exchange/schedules2/HrmExport.h"

#include <QProcess>

namespace tarvo::test {

// What A's side of the schedule exchange holds beside its unit and tasks.
struct HrmUnitSeed {
    int source1 = 0, source2 = 0, group1 = 0, group2 = 0;
    int schedule = 0, version = 0, byDate = 0, byDateVersion = 0;
};

// A's schedules of `unit`: the sources "HZ1" and "HZ2", the groups "GR01" (421, 426) and "GR02"
// (430), the detail levels of 2009, the schedule of 20 January 2009 to `resolution` whose working
// version has three positions (two on `task`) and the approved schedule as of 30 June 2009.
inline HrmUnitSeed SeedUnitSchedules(db::Connection& a, int unit, int resolution, int task)
{
    HrmUnitSeed s;
    s.source1 = AddFinancingSource(a, QStringLiteral("HZ1"));
    s.source2 = AddFinancingSource(a, QStringLiteral("HZ2"));
    s.group1 = AddParagraphGroup(a, {QStringLiteral("GR01"), QStringLiteral("W"), 1});
    AddGroupParagraph(a, s.group1, QStringLiteral("421"));
    AddGroupParagraph(a, s.group1, QStringLiteral("426"));
    s.group2 = AddParagraphGroup(a, {QStringLiteral("GR02"), QStringLiteral("W"), 1});
    AddGroupParagraph(a, s.group2, QStringLiteral("430"));
    AddHarmKlasB(a, QStringLiteral("2009"), QStringLiteral("W"), QStringLiteral("DZIAL;ROZDZIAL;PAR"), 1);
    AddHarmKlasB(a, QStringLiteral("2009"), QStringLiteral("D"), QStringLiteral("DZIAL"), 1);
    s.schedule = AddHarmonogram(a, {QStringLiteral("2009"), unit, QDate(2009, 1, 20), resolution});
    s.version = AddHarmWersja(a, {s.schedule, 1, 1, QDate(2009, 1, 25)});
    AddHarmPos(a, {s.version, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("421"), QStringLiteral("0"),
                   task, s.source1, 100.5, s.group1, 50});
    AddHarmPos(a, {s.version, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("426"), QStringLiteral("0"),
                   task, s.source1, 200, s.group1, 0});
    AddHarmPos(a, {s.version, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("430"), QStringLiteral("0"),
                   0, s.source2, 300, s.group2, 12.25});
    s.byDate = AddHarmonogram(a, {QStringLiteral("2009"), unit, QDate(2009, 6, 30), 0});
    s.byDateVersion = AddHarmWersja(a, {s.byDate, 1, 9, QDate(2000, 1, 1)});
    AddHarmPos(a, {s.byDateVersion, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("421"),
                   QStringLiteral("0"), task, s.source1, 10, s.group1, 0});
    return s;
}

// The organ's own group "GR01" with paragraph 421 only.
inline void SeedOrganScheduleGroup(db::Connection& b)
{
    const int own = AddParagraphGroup(b, {QStringLiteral("GR01"), QStringLiteral("W"), 1});
    AddGroupParagraph(b, own, QStringLiteral("421"));
}

// The schedules of a database by natural keys: one line per position (date, resolution number,
// unit REGON, version, status, approval date, classification, task code, source code, group
// code, the twelve months).
inline QStringList ScheduleLines(ExchangeDesk& d, bool withVersion = true)
{
    auto c = d.db.connect();
    QStringList out;
    db::Statement q(*c, QStringLiteral(
                            "SELECT h.DATA_H, u.NR_U, jb.REGON, w.WERSJA, w.STATUS, CAST(w.ZATW_DATE AS DATE), p.PRZEPLYW, p.DZIAL,"
                            " p.ROZDZIAL, p.PAR, p.PAR4,"
                            " (SELECT FIRST 1 z.KOD_Z FROM PB_ZADANIA z WHERE z.ID_ZADANIA = p.ID_ZADANIA),"
                            " (SELECT zf.KOD_ZRFIN FROM PB_S_ZRFIN zf WHERE zf.ID_ZRFIN = p.ID_ZF),"
                            " (SELECT g.KOD_GRPAR FROM PB_S_GRUPY_PAR_X g WHERE g.ID_GRPAR = p.ID_GR_PAR),"
                            " p.M1, p.M2, p.M3, p.M4, p.M5, p.M6, p.M7, p.M8, p.M9, p.M10, p.M11, p.M12"
                            " FROM PB_HARMONOGRAMY h JOIN PB_S_JB jb ON jb.ID_JB = h.ID_JB"
                            " LEFT JOIN PB_UCHWALY u ON u.ID_UCHWALY = h.ID_UCHWALY"
                            " JOIN PB_HARM_WERSJE w ON w.ID_HARMONOGRAMY = h.ID_HARMONOGRAMY"
                            " LEFT JOIN PB_HARM_POS p ON p.ID_HARM_WERSJE = w.ID_HARM_WERSJE"));
    q.execute();
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i) {
            if (!withVersion && (i == 3 || i == 4)) continue;
            cells << (q.isNull(i) ? QStringLiteral("-")
                      : q.value(i).typeId() == QMetaType::QDate ? q.value(i).toDate().toString(Qt::ISODate)
                                                                 : q.value(i).toString().trimmed());
        }
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    c->close();
    return out;
}

class HrmExchange : public ::testing::Test {
protected:
    HrmExchange()
    {
        for (ExchangeDesk* d : {&A, &B}) {
            AddYear(d->seed(), QStringLiteral("2009"));
            resolution[d] = AddResolution(d->seed(), {QStringLiteral("2009"), 9, QStringLiteral("PB"), 0, QDate(2009, 1, 15), 1,
                                                      QStringLiteral("XX/1/2009")});
            d->user = AddOperator(d->seed(), QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            sp12[d] = AddUnit(d->seed(), {QStringLiteral("SP 12"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 12"), 0, {}, {},
                                          false, QStringLiteral("123456785")});
        }
        A.configure(1001, true);
        B.configure(2002, false);
        for (ExchangeDesk* d : {&A, &B}) {
            d->params->Roz_ZF_Kod = true;
            d->params->Roz_uchw_nazw = true;
            d->params->Save();
        }
        db::Connection& a = A.seed();
        TaskSpec prg;
        prg.idJb = sp12[&A];
        prg.kod = QStringLiteral("PRG");
        prg.nazwa = QStringLiteral("Program wyrównywania szans");
        prgTask = AddTask(a, prg);
        TaskSpec zad;
        zad.idJb = sp12[&A];
        zad.kod = QStringLiteral("ZAD-1");
        zad.nazwa = QStringLiteral("Zajęcia wyrównawcze");
        zad.zadParent = prgTask;
        task = AddTask(a, zad);
        const HrmUnitSeed seeded = SeedUnitSchedules(a, sp12[&A], resolution[&A], task);
        source1 = seeded.source1;
        source2 = seeded.source2;
        group1 = seeded.group1;
        group2 = seeded.group2;
        schedule = seeded.schedule;
        version = seeded.version;
        byDate = seeded.byDate;
        byDateVersion = seeded.byDateVersion;
        a.commit();
        SeedOrganScheduleGroup(B.seed());
        B.seed().commit();
    }

    std::unique_ptr<exchange::THrmExportController> exporter()
    {
        A.start();
        auto w = A.exportController<exchange::THrmExportController>();
        w->Open();
        return w;
    }
    // Picks A's schedule and version on the choice page.
    void choose(exchange::THrmExportController& w, int idSchedule, int idVersion)
    {
        w.ChooseUnit(sp12[&A]);
        for (size_t r = 0; r < w.Schedules().size(); ++r)
            if (w.Schedules()[r].id == idSchedule) w.ChooseSchedule(int(r));
        for (size_t r = 0; r < w.Versions().size(); ++r)
            if (w.Versions()[r].id == idVersion) w.versionRow = int(r);
    }
    // A's file of a version (transfer on: into A's exchange tree), or empty with the reason.
    exchange::THrmExportOutcome exportVersion(int idSchedule, int idVersion, std::function<void(exchange::THrmExportController&)> before = {})
    {
        auto w = exporter();
        EXPECT_FALSE(w->Next());
        choose(*w, idSchedule, idVersion);
        EXPECT_FALSE(w->Next());
        EXPECT_FALSE(w->Next());
        if (before) before(*w);
        const exchange::THrmExportOutcome out = w->WriteExportFile();
        w.reset();
        A.stop();
        return out;
    }
    QString exportFile(int idSchedule, int idVersion)
    {
        const exchange::THrmExportOutcome out = exportVersion(idSchedule, idVersion);
        EXPECT_TRUE(out.written) << out.error.toStdString();
        return out.path;
    }
    static QStringList schedules(ExchangeDesk& d, bool withVersion = true) { return ScheduleLines(d, withVersion); }
    static QVariant scalar(ExchangeDesk& d, const char* sql)
    {
        auto c = d.db.connect();
        const QVariant v = c->scalar(QString::fromUtf8(sql));
        c->close();
        return v;
    }

    ExchangeDesk A, B;
    ScopedEnv record{"FAKE_TRANSFER_RECORD", A.record};
    std::map<ExchangeDesk*, int> sp12, resolution;
    int prgTask = 0, task = 0, source1 = 0, source2 = 0, group1 = 0, group2 = 0;
    int schedule = 0, version = 0, byDate = 0, byDateVersion = 0;
};

}  // namespace tarvo::test
