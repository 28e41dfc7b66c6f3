/*
 * Prepares a database and drives the expected-execution module for the tests built on it. The
 * constructor seeds resolutions and plan versions; a test then adds plan positions, calls open()
 * to start the program and acquire the module, and newDocument() to create a document and load its
 * positions. After that working() reads the module's in-memory rows, while stored() reads the
 * database over a connection of its own, so a test can tell entered values from saved ones.
 * Positions meant to be in a new document must be added before newDocument().
 */
#pragma once
// A seeded copy with two adopted resolutions of 2010, the unit's adopted plan versions under them
// and a working one, and the expected-execution module opened on it by the operator with every
// right.

#include "support/SlwBFixture.h"

#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace tarvo::test {

inline QString q(const char* t) { return QString::fromUtf8(t); }

using execution::TdtmPrzewidWykon;

class PWykDb : public SlwBFixture {
protected:
    PWykDb()
    {
        adopted = uchwala({q("2010"), 9, q("PB"), 0, QDate(2010, 3, 1), 2, q("5/2010")});
        later = uchwala({q("2010"), 9, q("PB"), 0, QDate(2010, 9, 1), 3, q("9/2010")});
        plan = AddPlanVersion(seed(), {seeded.unitAll, q("2010"), 9, 1, q("W"), adopted});
        laterPlan = AddPlanVersion(seed(), {seeded.unitAll, q("2010"), 9, 2, q("W"), later});
        // Stands under the same resolution as plan but is not adopted, so amounts placed here must
        // stay out of a new document.
        workingPlan = AddPlanVersion(seed(), {seeded.unitAll, q("2010"), 1, 3, q("W"), adopted});
    }
    // Runs before the base fixture is torn down, so the module is released while what that fixture
    // holds still exists.
    ~PWykDb() override { execution::ReleaseDtmPrzewidWykon(); }

    void position(int idSpraw, const char* par, int task, double value, const char* flow = "W")
    {
        PlanPositionSpec p;
        p.idSpraw = idSpraw;
        p.par = q(par);
        p.idZadania = task;
        p.wartosc = value;
        p.przeplyw = q(flow);
        AddPlanPosition(seed(), p);
    }
    TdtmPrzewidWykon& open(const QString& working = q("2010"))
    {
        // Acquiring reads this year and may reset it, so it has to be set beforehand.
        execution::PWykWorkingYear = working;
        start(q("2010"));
        dm->UserId = fullRights;
        EXPECT_TRUE(execution::AcquireDtmPrzewidWykon()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        TdtmPrzewidWykon& m = *execution::dtmPrzewidWykon();
        m.SetWorkingFlows(q("DWSPR"));
        m.SelectKind(0);
        return m;
    }
    // A new expected execution of JB01 as of `date` and its unit document made current.
    int newDocument(TdtmPrzewidWykon& m, const QDate& date, int c = 100)
    {
        const int id = m.DodajWykonNagl(execution::ptExpected, date, {seeded.unitAll}, c);
        EXPECT_NE(id, 0) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(m.qryPB_PWYK.Locate(q("ID_PWYK"), id));
        m.qryPB_PWYK_J.First();
        // Loads the rows of the current unit document, so the header and the unit must be
        // positioned first.
        m.Odczyt_PozWyk();
        return id;
    }
    // The stored positions of a unit document: "PAR/task/flow=value" in key order.
    QStringList stored(int idPwykJ)
    {
        auto other = desk();
        db::Statement st(*other, q("SELECT PAR, ID_ZADANIA, PRZEPLYW, WARTOSC FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J"
                                   " ORDER BY PAR, ID_ZADANIA, PRZEPLYW"));
        st.bind(q("J"), idPwykJ);
        st.execute();
        QStringList out;
        while (st.next())
            out << QStringLiteral("%1/%2/%3=%4").arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString(),
                                                     QString::number(st.value(3).toDouble(), 'g', 17));
        st.close();
        other->close();
        return out;
    }
    // Working rows "PAR/task=value/plan" in key order.
    QStringList working(TdtmPrzewidWykon& m)
    {
        data::MemTable& w = m.kbmPB_PWYK_J_POZ;
        QStringList out;
        // The walk leaves the cursor past the last row, so a caller must locate a row again before
        // reading its fields.
        for (w.First(); !w.Eof(); w.Next())
            out << QStringLiteral("%1/%2=%3/%4").arg(w.FieldByName("PAR").AsString(), w.FieldByName("ID_ZADANIA").AsString(),
                                                     QString::number(w.FieldByName("WARTOSC").AsFloat(), 'g', 17),
                                                     QString::number(w.FieldByName("budWARTOSC").AsFloat(), 'g', 17));
        // This is text order, not task number order: 430/112 comes before 430/12.
        out.sort();
        return out;
    }
    // Income section 756 with chapter 75615 and paragraph 031, valid from 2001 to 2080, as the add
    // page offers them.
    void incomeClassification()
    {
        AddSection(seed(), {q("756"), q("Dochody od osób"), QDate(2001, 1, 1), QDate(2080, 12, 31)});
        AddChapter(seed(), {q("756"), q("75615"), 0, q("Wpływy z podatku"), QDate(2001, 1, 1), QDate(2080, 12, 31)});
        ParagraphSpec par;
        par.par = q("031");
        par.nazwa = q("Podatek od nieruchomości");
        par.przeplyw = q("D");
        par.dpocz = QDate(2001, 1, 1);
        par.dkon = QDate(2080, 12, 31);
        AddParagraph(seed(), par, false);
    }
    void setValue(TdtmPrzewidWykon& m, const char* par, int task, double value)
    {
        data::MemTable& w = m.kbmPB_PWYK_J_POZ;
        // The key leaves out the flow, so where a paragraph has rows in both flows a test must
        // locate by PAR;PRZEPLYW itself. A failed ASSERT returns from this helper but does not end
        // the test.
        ASSERT_TRUE(w.Locate(q("PAR;ID_ZADANIA"), {q(par), task}));
        w.Edit();
        w.FieldByName("WARTOSC").SetAsFloat(value);
        w.Post();
    }

    int adopted = 0, later = 0, plan = 0, laterPlan = 0, workingPlan = 0;
};

}  // namespace tarvo::test
