#include "multiyear/forecast/PlanFormulas.h"

#include "core/upgrade/UpgradeProcedures.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QHash>

namespace tarvo::multiyear {

namespace {

// The seeded plan formulas' texts and the conditions they put on a position.
const QHash<QString, QString>& seededConditions()
{
    static const QHash<QString, QString> conditions = [] {
        QHash<QString, QString> c;
        for (const core::WpfPlanSum& s : core::WpfSeededPlanSums()) c.insert(s.text, s.condition);
        return c;
    }();
    return conditions;
}

// One statement for the conditions: the versions' positions summed by the columns the conditions
// test (a version without positions gives a row of nulls, which no condition takes), then each
// condition's sum over those rows. The pair of sums the formulas add, of the resolution's own
// versions and of the others, is every version with a resolution.
QString sharedStatement(const std::vector<QString>& conditions)
{
    QString sums;
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i) sums += QStringLiteral(", ");
        sums += QStringLiteral("sum(case when (%1) then poz.WARTOSC else 0 end) as S%2").arg(conditions[i]).arg(i);
    }
    return QStringLiteral("select %1 from (select poz.PRZEPLYW, poz.PAR, poz.PAR4, poz.ROZDZIAL,"
                          " sum(cast(poz.WARTOSC as numeric(18,4))) as WARTOSC from (%2) bj"
                          " left join PB_BUDZET_J_POZ poz on poz.IDSPRAW = bj.IDSPRAW"
                          " where bj.ID_UCHWALY is not null group by 1, 2, 3, 4) poz")
        .arg(sums, core::WpfPlanVersions());
}

// The shared sums in the conditions' order; false when the statement failed.
bool runShared(db::Connection& conn, const std::vector<QString>& conditions, const TFormulaValues& values,
               std::vector<tarvo::Decimal>& sums)
{
    try {
        db::Statement st(conn, TFormulaRunner::Fill(sharedStatement(conditions), values, TFormulaColumn::Plan),
                         db::Statement::ParamMode::None);
        st.executeReadOnlySelect();
        sums.assign(conditions.size(), tarvo::Decimal(0, 4));
        if (st.next()) {
            for (size_t i = 0; i < conditions.size(); ++i) {
                const QVariant v = st.value(int(i));
                if (!v.isNull()) sums[i] = v.value<tarvo::Decimal>().rescaled(4);
            }
        }
        st.close();
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

}  // namespace

bool IsSeededPlanFormula(const QString& text) { return seededConditions().contains(text); }

std::vector<TFormulaResult> RunPlanFormulas(db::Connection& conn, const std::vector<TPlanFormula>& formulas,
                                            const TFormulaValues& values)
{
    std::vector<TFormulaResult> results(formulas.size());
    std::vector<size_t> seeded;
    std::vector<QString> conditions;
    for (size_t i = 0; i < formulas.size(); ++i) {
        const auto found = seededConditions().constFind(formulas[i].text);
        if (found == seededConditions().cend()) continue;
        seeded.push_back(i);
        conditions.push_back(*found);
    }
    std::vector<bool> answered(formulas.size(), false);
    std::vector<tarvo::Decimal> sums;
    if (!conditions.empty() && runShared(conn, conditions, values, sums)) {
        for (size_t k = 0; k < seeded.size(); ++k) {
            results[seeded[k]].ok = true;
            results[seeded[k]].value = sums[k];
            answered[seeded[k]] = true;
        }
    }
    // The others, and the seeded ones when the shared statement failed (each then says what failed).
    for (size_t i = 0; i < formulas.size(); ++i)
        if (!answered[i]) results[i] = TFormulaRunner::Run(conn, formulas[i].itemId, formulas[i].text, values, TFormulaColumn::Plan);
    return results;
}

}  // namespace tarvo::multiyear
