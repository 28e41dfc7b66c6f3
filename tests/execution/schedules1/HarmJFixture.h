#pragma once
// The unit schedule module over a seeded copy: a project resolution of 2010 with a plan version of
// the unit JB01, its positions and schedule versions written through the builders.

#include "support/SlwBFixture.h"

#include "execution/schedules1/dtmHarmJ.h"
#include "platform/db/Connection.h"

#include <memory>

namespace tarvo::test {

class HarmJFixture : public SlwBFixture {
protected:
    HarmJFixture()
    {
        resolution = uchwala({QStringLiteral("2010"), 1, QStringLiteral("PB"), 8, QDate(2010, 3, 1), 1, QStringLiteral("3/2010")});
        plan = AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 1, 1, QStringLiteral("W"), resolution});
    }
    ~HarmJFixture() override { harm.reset(); }

    int position(double wartosc, const QString& par = QStringLiteral("430"), const QString& flow = QStringLiteral("W"))
    {
        PlanPositionSpec p;
        p.idSpraw = plan;
        p.par = par;
        p.wartosc = wartosc;
        p.przeplyw = flow;
        return AddPlanPosition(seed(), p);
    }
    int version(int wersja = 1, int status = 1) { return AddScheduleVersion(seed(), {plan, status, wersja}); }

    // Signs in, makes `res` the current resolution and creates the module.
    void open(int res = 0, int user = 0)
    {
        start(QStringLiteral("2010"), user);
        dm->UserId = user ? user : fullRights;
        ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), res ? res : resolution));
        dictionaries::TdtmSlwB& slw = module();
        if (!slw.qryJB.Active()) slw.qryJB.Open();
        ASSERT_TRUE(slw.qryJB.Locate(QStringLiteral("ID_JB"), seeded.unitAll));
        harm = std::make_unique<execution::TdtmHarmJ>(slw);
        harm->Create();
        harm->SetFlow(1);  // the positions here are expenditure
    }

    // The stored line of a position in a version: months, or empty when there is none.
    QList<double> months(int idHarm, int idd)
    {
        auto other = desk();
        db::Statement st(*other, QStringLiteral("SELECT M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12 FROM PB_HARM_J_POZ"
                                                " WHERE ID_HARM = :H AND ID_BUDZET_J_POZ = :P"));
        st.bind(QStringLiteral("H"), idHarm);
        st.bind(QStringLiteral("P"), idd);
        st.execute();
        QList<double> out;
        if (st.next())
            for (int i = 0; i < 12; ++i) out << st.value(i).toDouble();
        st.close();
        other->close();
        return out;
    }
    // Every stored line in a fixed order, as text (for "nothing changed").
    QString lines()
    {
        auto other = desk();
        db::Statement st(*other, QStringLiteral("SELECT * FROM PB_HARM_J_POZ ORDER BY ID_HARM, ID_BUDZET_J_POZ"));
        st.execute();
        QStringList rows;
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i) row << st.value(i).toString();
            rows << row.join(QLatin1Char(','));
        }
        st.close();
        other->close();
        return rows.join(QLatin1Char('\n'));
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return committed(sql, params).toInt(); }

    // Makes the current line's month i (1-based) a fixed amount under the manual scheme.
    void setManual(int month, double value)
    {
        harm->GenerateSchema(execution::kManualSchema, 0, 11, {}, false);
        harm->SetManualMonth(month, Decimal::fromDouble(value, 4));
    }

    int resolution = 0;
    int plan = 0;
    std::unique_ptr<execution::TdtmHarmJ> harm;
};

}  // namespace tarvo::test
