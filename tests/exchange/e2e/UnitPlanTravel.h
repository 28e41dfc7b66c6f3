#pragma once
// What a unit's plan and its request need on both installations of the end-to-end run: the
// classification their positions name, the project resolution "P/2009" and the correction
// "K/1/2009" (both dated before the budget resolution "XX/1/2009", which stays the desks' current
// one), and at the unit (A) the three versions of SP 12's project plan and its approved request
// "5/2009". Every date is fixed, so that the files written from these rows are the same in every
// run. The natural-key dumps below compare what travelled.
#include "../PWykFixture.h"
#include "../PlanRows.h"
#include "support/Builders.h"

#include <array>

namespace tarvo::test {

struct UnitPlanTravel {
    int project = 0;     // "P/2009", PB, PODTYP 8
    int correction = 0;  // "K/1/2009", KP, PODTYP 2
    // At A: SP 12's project versions 1 (final), 2 (working) and 3 (adopted), and the request.
    std::array<int, 3> versions{};
    int request = 0, requestVersion = 0;
};

// The sections, chapters and paragraphs the plan and the request name, on one desk.
inline void SeedTravelClassification(db::Connection& c)
{
    const QDate from(2001, 1, 1), to(2080, 12, 31);
    AddSection(c, {QStringLiteral("801"), QStringLiteral("Oświata i wychowanie"), from, to});
    AddChapter(c, {QStringLiteral("801"), QStringLiteral("80101"), 0, QStringLiteral("Szkoły podstawowe"), from, to});
    ParagraphSpec income{QStringLiteral("097"), 0, QStringLiteral("Wpływy z różnych dochodów")};
    income.przeplyw = QStringLiteral("D");
    income.dpocz = from;
    income.dkon = to;
    AddParagraph(c, income, false);
    for (const auto& [par, nazwa] : {std::pair{"421", "Zakup materiałów"}, std::pair{"426", "Zakup energii"}}) {
        ParagraphSpec p{QLatin1String(par), 0, QString::fromUtf8(nazwa)};
        p.przeplyw = QStringLiteral("W");
        p.dpocz = from;
        p.dkon = to;
        AddParagraph(c, p, true);
    }
    for (const char* table : {"S_PARD4", "S_PARW4"}) c.execute(QStringLiteral("INSERT INTO %1 (PAR4, NAZWA) VALUES ('0', '0')").arg(QLatin1String(table)));
    c.commit();
}

// The classification and both resolutions on one desk; at the unit also its plan and request.
inline UnitPlanTravel SeedUnitPlanTravel(db::Connection& c, int sp12, bool unit)
{
    UnitPlanTravel s;
    SeedTravelClassification(c);
    ResolutionSpec project{QStringLiteral("2009"), 1, QStringLiteral("PB"), 8, QDate(2008, 11, 14), 1, QStringLiteral("P/2009")};
    project.dataUod = QDate(2009, 1, 1);
    s.project = AddResolution(c, project);
    s.correction = AddResolution(c, {QStringLiteral("2009"), 1, QStringLiteral("KP"), 2, QDate(2009, 1, 12), 2, QStringLiteral("K/1/2009")});
    c.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET DATAROZP = DATE '2008-11-01' WHERE ID_UCHWALY IN (:P, :K)"),
              {{QStringLiteral("P"), s.project}, {QStringLiteral("K"), s.correction}});
    c.commit();
    if (!unit) return s;

    // Three versions of the project: final, working, adopted; the adopted one last.
    const struct {
        int status;
        QDate approved;
        std::vector<std::tuple<const char*, const char*, double>> rows;  // flow, paragraph, amount
    } versions[] = {
        {0, QDate(2008, 11, 20), {{"W", "421", 1000}, {"D", "097", 250.5}}},
        {1, {}, {{"W", "421", 1100}, {"W", "426", 320.75}}},
        {9, QDate(2008, 12, 29), {{"W", "421", 1200.25}, {"W", "426", 300}, {"D", "097", 300}}},
    };
    for (size_t i = 0; i < 3; ++i) {
        PlanVersionSpec v;
        v.idJb = sp12;
        v.rok = QStringLiteral("2009");
        v.status = versions[i].status;
        v.wersja = int(i) + 1;
        v.idUchwaly = s.project;
        v.dataZatw = versions[i].approved;
        s.versions[i] = AddPlanVersion(c, v);
        for (const auto& [flow, par, amount] : versions[i].rows)
            AddPosition(c, {s.versions[i], 0, QStringLiteral("801"), QStringLiteral("80101"), QLatin1String(par), QStringLiteral("0"), amount,
                            QLatin1String(flow)});
    }
    c.execute(QStringLiteral("UPDATE PB_BUDZET_J SET DATAROZP = DATE '2008-11-15' WHERE ID_UCHWALY = :P"), {{QStringLiteral("P"), s.project}});

    // The request, approved by the unit and never sent.
    RequestSpec r;
    r.idJb = sp12;
    r.rokb = QStringLiteral("2009");
    r.nr = QStringLiteral("5/2009");
    r.dataW = QDate(2009, 3, 15);
    r.dataZatw = QDate(2009, 3, 16);
    s.request = AddRequest(c, r);
    s.requestVersion = AddRequestVersion(c, s.request, sp12, QStringLiteral("2009"), 1);
    AddPosition(c, {s.requestVersion, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("421"), QStringLiteral("0"), 250, QStringLiteral("W")},
                QStringLiteral("PB_WNIOSEK_J_POZ"));
    AddPosition(c, {s.requestVersion, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("426"), QStringLiteral("0"), 75.5, QStringLiteral("W")},
                QStringLiteral("PB_WNIOSEK_J_POZ"));
    c.execute(QStringLiteral("UPDATE PB_WNIOSKI SET DATAROZP = DATE '2009-03-15' WHERE ID_WNIOSKU = :W"), {{QStringLiteral("W"), s.request}});
    c.execute(QStringLiteral("UPDATE PB_WNIOSEK_J SET DATAROZP = DATE '2009-03-15', DATAZATW = DATE '2009-03-16' WHERE IDSPRAW = :V"),
              {{QStringLiteral("V"), s.requestVersion}});
    c.commit();
    return s;
}

// The unit's plan versions under a resolution, by their number: "wersja|status" and then the
// lines of PlanRows of that version.
inline QStringList PlanVersionLines(ExchangeDesk& d, const QString& nrU)
{
    auto c = d.db.connect();
    QStringList out;
    std::vector<std::pair<int, QString>> versions;
    {
        db::Statement q(*c, QStringLiteral("SELECT j.IDSPRAW, j.WERSJA, j.STATUS FROM PB_BUDZET_J j JOIN PB_UCHWALY u ON u.ID_UCHWALY = j.ID_UCHWALY"
                                           " JOIN PB_S_JB b ON b.ID_JB = j.ID_JB WHERE TRIM(u.NR_U) = :NR AND b.REGON = '123456785' ORDER BY j.WERSJA"));
        q.bind(QStringLiteral("NR"), nrU);
        q.execute();
        while (q.next()) versions.emplace_back(int(q.intValue(0)), q.value(1).toString() + QLatin1Char('|') + q.value(2).toString());
    }
    for (const auto& [id, head] : versions) {
        out << QStringLiteral("wersja ") + head;
        for (const QString& line : PlanRows(*c, QStringLiteral("j.IDSPRAW = :V"), {{QStringLiteral("V"), id}})) out << QStringLiteral("  ") + line;
    }
    c->close();
    return out;
}

// A unit's request of the number by natural keys: its status and the positions of its latest
// version (flow, classification, amount).
inline QStringList RequestLines(ExchangeDesk& d, const QString& nr)
{
    auto c = d.db.connect();
    QStringList out;
    db::Statement q(*c, QStringLiteral(
                            "SELECT w.STATUS, p.PRZEPLYW || '|' || p.DZIAL || '|' || p.ROZDZIAL || '|' || p.PAR || '|' || COALESCE(p.PAR4, '') || '|'"
                            " || CAST(p.WARTOSC AS NUMERIC(18, 2)) FROM PB_WNIOSKI w JOIN PB_S_JB b ON b.ID_JB = w.ID_JB"
                            " JOIN PB_WNIOSEK_J v ON v.ID_UCHWALY = w.ID_WNIOSKU JOIN PB_WNIOSEK_J_POZ p ON p.IDSPRAW = v.IDSPRAW"
                            " WHERE w.NR_W = :NR AND b.REGON = '123456785' AND v.WERSJA = (SELECT MAX(v2.WERSJA) FROM PB_WNIOSEK_J v2"
                            " WHERE v2.ID_UCHWALY = w.ID_WNIOSKU)"));
    q.bind(QStringLiteral("NR"), nr);
    q.execute();
    while (q.next()) out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    out.sort();
    c->close();
    return out;
}

}  // namespace tarvo::test
