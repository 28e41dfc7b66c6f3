#pragma once
// Two installations that exchange first-generation schedules: A a unit's desk (transfer on), B the
// organ's. Both know SP 12 and SP 14 by REGON, the resolutions of 2009 and SP 12's task "ZAD-1".
//
// Resolutions (all adopted): the budget XX/1/2009 (subtype 0, 15 January) whose organ plan at A
// links SP 12's adopted plans of the changes XX/2..XX/4 (5-7 January), and the change XX/5/2009
// (subtype 2, 10 March) with SP 12's adopted plan. At A each linked plan has one adopted schedule
// version, and the change's plan a working (1) and an adopted (9) version, every version with lines
// on three positions (one with the task). B has SP 12's adopted plans of the same four changes with
// the same positions, the changes' organ plans linking them, and one adopted version of the
// XX/5 plan; its own task "ZAD-1" is paired by code.
#include "../PWykFixture.h"
#include "exchange/schedules1/Hrm0Export.h"
#include "support/Builders.h"

#include <QProcess>

#include <map>

namespace tarvo::test {

class Hrm0Exchange : public ::testing::Test {
protected:
    Hrm0Exchange()
    {
        for (ExchangeDesk* d : {&A, &B}) {
            db::Connection& c = d->seed();
            AddYear(c, QStringLiteral("2009"));
            budget[d] = AddResolution(c, {QStringLiteral("2009"), 9, QStringLiteral("PB"), 0, QDate(2009, 1, 15), 1, QStringLiteral("XX/1/2009")});
            for (int i = 0; i < 3; ++i)
                change[d][i] = AddResolution(c, {QStringLiteral("2009"), 9, QStringLiteral("KP"), 2, QDate(2009, 1, 5 + i), 2 + i,
                                                 QStringLiteral("XX/%1/2009").arg(2 + i)});
            versionRes[d] = AddResolution(c, {QStringLiteral("2009"), 9, QStringLiteral("KP"), 2, QDate(2009, 3, 10), 5, QStringLiteral("XX/5/2009")});
            d->user = AddOperator(c, QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            sp12[d] = AddUnit(c, {QStringLiteral("SP 12"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 12"), 0, {}, {}, false,
                                  QStringLiteral("123456785")});
            sp14[d] = AddUnit(c, {QStringLiteral("SP 14"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 14"), 0, {}, {}, false,
                                  QStringLiteral("987654321")});
            TaskSpec zad;
            zad.idJb = sp12[d];
            zad.kod = QStringLiteral("ZAD-1");
            zad.nazwa = QStringLiteral("Zajęcia wyrównawcze");
            task[d] = AddTask(c, zad);
            SetScheduleLevel(c, 0);
        }
        A.configure(1001, true);
        B.configure(2002, false);

        // A: the budget's organ plan links the three changes' plans, each with an adopted version.
        db::Connection& a = A.seed();
        const int organ = AddOrganVersion(a, budget[&A], QStringLiteral("2009"), 9);
        for (int i = 0; i < 3; ++i) {
            const int plan = plan12(a, &A, change[&A][i]);
            LinkOrganVersion(a, organ, plan);
            const int v = AddScheduleVersion(a, {plan, 9, 1, QDate(2009, 1, 20)});
            addLines(a, v, plan, 100 * (i + 1));
        }
        changePlanA = plan12(a, &A, versionRes[&A]);
        working = AddScheduleVersion(a, {changePlanA, 1, 1});
        addLines(a, working, changePlanA, 10);
        adopted = AddScheduleVersion(a, {changePlanA, 9, 2, QDate(2009, 3, 12)});
        addLines(a, adopted, changePlanA, 20);
        a.commit();

        // B: the same plans, each change's organ plan linking its one.
        db::Connection& b = B.seed();
        for (int i = 0; i < 3; ++i) {
            const int plan = plan12(b, &B, change[&B][i]);
            LinkOrganVersion(b, AddOrganVersion(b, change[&B][i], QStringLiteral("2009"), 9), plan);
        }
        changePlanB = plan12(b, &B, versionRes[&B]);
        earlierB = AddScheduleVersion(b, {changePlanB, 9, 1, QDate(2009, 3, 11)});
        b.commit();
    }

    // A's export wizard with the resolution of `date` current.
    std::unique_ptr<exchange::THrm0ExportController> exporter(const QDate& date)
    {
        A.start();
        A.dm->PositionAtDate(date);
        auto w = A.exportController<exchange::THrm0ExportController>();
        w->Open(QDate(2009, 6, 1));
        return w;
    }
    // A's file of SP 12's version `idHarm` under XX/5 (transfer on: into A's exchange tree).
    QString exportVersion(int idHarm)
    {
        auto w = exporter(QDate(2009, 3, 10));
        EXPECT_FALSE(w->BudgetMode());
        EXPECT_FALSE(w->Next());
        w->ChooseUnit(sp12[&A]);
        for (size_t r = 0; r < w->Versions().size(); ++r)
            if (w->Versions()[r].idHarm == idHarm) w->versionRow = int(r);
        EXPECT_FALSE(w->Next());
        EXPECT_FALSE(w->Next());
        const exchange::THrm0ExportOutcome out = w->WriteExportFile();
        EXPECT_TRUE(out.Ok()) << out.failures.join(QLatin1Char('|')).toStdString();
        w.reset();
        A.stop();
        return out.written.value(0);
    }
    // SP 12's adopted plan of a resolution with three positions: 801-80101-421 and 426 without a
    // task, 426 with "ZAD-1"; its IDSPRAW.
    int plan12(db::Connection& c, ExchangeDesk* d, int resolution)
    {
        PlanVersionSpec v;
        v.idJb = sp12[d];
        v.rok = QStringLiteral("2009");
        v.status = 9;
        v.idUchwaly = resolution;
        const int plan = AddPlanVersion(c, v);
        positions[plan] = {AddPosition(c, {plan, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("421"), QStringLiteral("0"), 1200}),
                           AddPosition(c, {plan, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("426"), QStringLiteral("0"), 600}),
                           AddPosition(c, {plan, task[d], QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("426"), QStringLiteral("0"), 360})};
        return plan;
    }
    // A line on each of the plan's positions, months base + position + month, scheme 6 on the first.
    void addLines(db::Connection& c, int version, int plan, int base)
    {
        for (int p = 0; p < 3; ++p) {
            ScheduleLineSpec l;
            l.idHarm = version;
            l.idd = positions[plan][size_t(p)];
            for (int m = 0; m < 12; ++m) l.months[m] = base + 10 * p + m + 0.25;
            l.schema = p == 0 ? 6 : 1;
            l.cells[0] = QStringLiteral("p%1").arg(p);
            AddScheduleLine(c, l);
        }
    }

    // The usual budget: SP 12's plan adopted under the budget resolution itself at both desks, A's
    // linked to the budget's organ plan with an adopted schedule version of its own (lines from
    // 700), B's as its plan import left it; B's plan's IDSPRAW.
    int budgetsOwnPlan()
    {
        db::Connection& a = A.seed();
        const int planA = plan12(a, &A, budget[&A]);
        LinkOrganVersion(a, a.scalar(QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_O WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), budget[&A]}}).toInt(),
                         planA);
        addLines(a, AddScheduleVersion(a, {planA, 9, 1, QDate(2009, 1, 16)}), planA, 700);
        a.commit();
        db::Connection& b = B.seed();
        const int planB = plan12(b, &B, budget[&B]);
        b.commit();
        b.close();
        return planB;
    }

    // The schedules of a database by natural keys: one line per schedule line (the plan's
    // resolution number, the version's status, flow, classification, task code, months, scheme,
    // cells), sorted; `status` -1: every status.
    static QStringList schedules(ExchangeDesk& d, int status = -1)
    {
        auto c = d.db.connect();
        QStringList out;
        QString line;
        for (int m = 1; m <= 12; ++m) line += QStringLiteral(", l.M%1").arg(m);
        line += QStringLiteral(", l.SCHEMA_ID");
        for (int m = 1; m <= 12; ++m) line += QStringLiteral(", l.S%1").arg(m);
        db::Statement q(*c, QStringLiteral("SELECT u.NR_U, h.STATUS, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4,"
                                           " (SELECT FIRST 1 z.KOD_Z FROM PB_ZADANIA z WHERE z.ID_ZADANIA = p.ID_ZADANIA)") + line + QStringLiteral(
                                           " FROM PB_HARM_J_POZ l JOIN PB_HARM_J h ON h.ID_HARM = l.ID_HARM"
                                           " JOIN PB_BUDZET_J_POZ p ON p.IDD = l.ID_BUDZET_J_POZ JOIN PB_BUDZET_J j ON j.IDSPRAW = h.ID_BUDZET_J"
                                           " JOIN PB_UCHWALY u ON u.ID_UCHWALY = j.ID_UCHWALY WHERE h.STATUS = :S OR :S = -1"));
        q.bind(QStringLiteral("S"), status);
        q.execute();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i) cells << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString().trimmed());
            out << cells.join(QLatin1Char('|'));
        }
        out.sort();
        c->close();
        return out;
    }
    // Versions of B's plan of a resolution: "WERSJA:STATUS" in order.
    static QStringList versionsOf(ExchangeDesk& d, int plan)
    {
        auto c = d.db.connect();
        QStringList out;
        db::Statement q(*c, QStringLiteral("SELECT WERSJA, STATUS FROM PB_HARM_J WHERE ID_BUDZET_J = :P ORDER BY WERSJA, ID_HARM"));
        q.bind(QStringLiteral("P"), plan);
        q.execute();
        while (q.next()) out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        c->close();
        return out;
    }

    ExchangeDesk A, B;
    ScopedEnv record{"FAKE_TRANSFER_RECORD", A.record};
    std::map<ExchangeDesk*, int> sp12, sp14, budget, versionRes, task;
    std::map<ExchangeDesk*, std::array<int, 3>> change;
    std::map<int, std::array<int, 3>> positions;  // by plan
    int changePlanA = 0, changePlanB = 0, working = 0, adopted = 0, earlierB = 0;
};

}  // namespace tarvo::test
