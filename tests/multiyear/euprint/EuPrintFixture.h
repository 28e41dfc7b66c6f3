#pragma once
// Two EU projects of the budget year 2010 on a classification of their own, for the EU project
// print: "Fundusze" F > "Program" RPO > "Priorytet" P1 > "Działanie" D1.1 (depth 2 below the
// programme) and P1 > "Schemat" S1 > "Działanie" D1.2 (depth 3). Project UE-1 on D1.1 with its
// capital task Z1 (unit type JB): 2010 a plan and a change of the EU source (300 - 40), a loan of
// the national budget 100, a plan position's own financing row (not a limit), 2009 20 and the
// later years 2011 (EU 50, other 5), 2012 (national 7), 2013 (EU 9); a newer version of Z1 and a
// proposal, neither adding rows. Project UE-2 on D1.2 with its current task Z2 of unit type OS,
// amounts only in 2011 (EU 80).

#include "support/EuFunds.h"
#include "support/SlwBFixture.h"
#include "support/TestDatabase.h"

namespace tarvo::test {

class EuPrintFixture : public SlwBFixture {
protected:
    EuPrintFixture()
    {
        db::Connection& c = seed();
        plan = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 1, 10)});
        change = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("KP"), 0, QDate(2010, 3, 10), 2});
        AddUnitType(c, QStringLiteral("OS"), QStringLiteral("Ośrodki"));
        unit = AddUnit(c, {QStringLiteral("SP1"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
        otherUnit = AddUnit(c, {QStringLiteral("OPS"), QStringLiteral("OS"), QStringLiteral("Ośrodek pomocy")});
        national = AddFinancingSource(c, QStringLiteral("01"));
        eu = AddFinancingSource(c, QStringLiteral("02"));
        other = AddFinancingSource(c, QStringLiteral("03"));
        c.execute(QStringLiteral("UPDATE PB_S_ZRFIN SET POCHODZENIE = CASE ID_ZRFIN WHEN :N THEN 1 WHEN :E THEN 2 ELSE 3 END,"
                                 " NAZWA = CASE ID_ZRFIN WHEN :N THEN 'Kredyt krajowy' WHEN :E THEN 'Dotacja EFRR' ELSE 'Środki własne' END"
                                 " WHERE ID_ZRFIN IN (:N, :E, :O)"),
                  {{QStringLiteral("N"), national}, {QStringLiteral("E"), eu}, {QStringLiteral("O"), other}});
        c.commit();
        const int f = AddKlasUE(c, {QStringLiteral("F"), 0, 1, PoziomId(c, QStringLiteral("Fundusze")), QStringLiteral("Fundusze 2007-2013")});
        const int rpo = AddKlasUE(c, {QStringLiteral("RPO"), f, 2, PoziomId(c, QStringLiteral("Program")), QStringLiteral("Regionalny Program Operacyjny")});
        const int p1 = AddKlasUE(c, {QStringLiteral("P1"), rpo, 3, PoziomId(c, QStringLiteral("Priorytet")), QStringLiteral("Infrastruktura")});
        const int dzialanie = PoziomId(c, QStringLiteral("Działanie"));
        d11 = AddKlasUE(c, {QStringLiteral("D1.1"), p1, 4, dzialanie, QStringLiteral("Energia")});
        const int s1 = AddKlasUE(c, {QStringLiteral("S1"), p1, 4, PoziomId(c, QStringLiteral("Schemat")), QStringLiteral("Drogi lokalne")});
        d12 = AddKlasUE(c, {QStringLiteral("D1.2"), s1, 5, dzialanie, QStringLiteral("Drogi gminne")});
        const int kat = AddKategoriaUE(c, QStringLiteral("43"));
        project1 = AddEuProject(c, QStringLiteral("UE-1"), d11, kat);
        project2 = AddEuProject(c, QStringLiteral("UE-2"), d12);
        c.execute(QStringLiteral("UPDATE PB_ZADANIA_UE SET NAZWA = CASE ID_UE WHEN :A THEN 'Efektywność energetyczna' ELSE 'Drogi' END"),
                  {{QStringLiteral("A"), project1}});
        c.commit();
        TaskSpec t = euTask(unit, "Z1", "Termomodernizacja szkoły", project1, "M");
        task1 = AddTask(c, t);
        t.idZadania = task1;
        t.idZhist = 2;  // a newer version of Z1
        AddTask(c, t);
        t.idZhist = 3;
        t.idUchwaly = -1;  // a request's proposal, not a version
        t.nazwa = QStringLiteral("Propozycja");
        AddTask(c, t);
        task2 = AddTask(c, euTask(otherUnit, "Z2", "Przebudowa drogi", project2, "B"));
        c.commit();
        start();  // before the rows: the start-up repair of financing kinds would turn 'Z' into 'P'
        limit(task1, plan, QStringLiteral("2010"), eu, 300);
        limit(task1, change, QStringLiteral("2010"), eu, -40, 0, QStringLiteral("Z"));
        limit(task1, plan, QStringLiteral("2010"), national, 100);
        limit(task1, plan, QStringLiteral("2010"), national, 999, 77);  // a plan position's own row
        limit(task1, plan, QStringLiteral("2009"), eu, 20);
        limit(task1, plan, QStringLiteral("2011"), eu, 50);
        limit(task1, plan, QStringLiteral("2011"), other, 5);
        limit(task1, plan, QStringLiteral("2012"), national, 7);
        limit(task1, plan, QStringLiteral("2013"), eu, 9);
        limit(task2, plan, QStringLiteral("2011"), eu, 80);
    }
    // A task of an EU project: its unit, code, name, project and kind (B current, M capital).
    static TaskSpec euTask(int idJb, const char* kod, const char* nazwa, int project, const char* rodzaj)
    {
        TaskSpec t;
        t.idJb = idJb;
        t.kod = QString::fromUtf8(kod);
        t.nazwa = QString::fromUtf8(nazwa);
        t.idUe = project;
        t.rodzaj = QString::fromUtf8(rodzaj);
        return t;
    }
    void limit(int task, int resolution, const QString& rok, int source, double kwota, int idd = 0, const QString& rodzaj = QStringLiteral("P"))
    {
        AddPositionSource(seed(), {idd, task, source, kwota, rok, resolution, rodzaj, QStringLiteral("2010")});
    }
    static QString reportFolder() { return sourceDir() + QStringLiteral("/reports"); }

    int plan = 0, change = 0, unit = 0, otherUnit = 0, national = 0, eu = 0, other = 0;
    int d11 = 0, d12 = 0, project1 = 0, project2 = 0, task1 = 0, task2 = 0;
};

}  // namespace tarvo::test
