#include "multiyear/forecast/PlanFormulas.h"

#include "core/upgrade/UpgradeProcedures.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <optional>

namespace tarvo::multiyear {

namespace {

// Seeded formulas by their texts.
QHash<QString, QString> byText(const std::vector<core::WpfPlanSum>& sums)
{
    QHash<QString, QString> out;
    for (const core::WpfPlanSum& s : sums) out.insert(s.text, s.condition);
    return out;
}

// The seeded plan formulas' texts and the conditions they put on a position.
const QHash<QString, QString>& seededConditions()
{
    static const QHash<QString, QString> conditions = byText(core::WpfSeededPlanSums());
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

// The seeded limit formulas' texts and the group codes they sum.
const QHash<QString, QString>& seededLimitGroups()
{
    static const QHash<QString, QString> groups = byText(core::WpfSeededLimitSums());
    return groups;
}

// A seeded limit formula answered as at the forecast resolution; nothing when the statement failed.
std::optional<tarvo::Decimal> limitSplit(db::Connection& conn, const QString& group, const TFormulaValues& values)
{
    try {
        db::Statement st(conn, LimitSplitAsAtSql());
        st.bind(QStringLiteral("ROK"), QString::number(values.rok));
        st.bind(QStringLiteral("KOD"), group);
        st.bind(QStringLiteral("R"), values.idUchwalyWpf);
        st.executeReadOnlySelect();
        tarvo::Decimal sum(0, 4);
        if (st.next() && !st.value(0).isNull()) sum = st.value(0).value<tarvo::Decimal>().rescaled(4);
        st.close();
        return sum;
    } catch (const db::DbError&) {
        return std::nullopt;
    }
}

}  // namespace

QString LimitSplitAsAtSql()
{
    return QStringLiteral(
        "select sum(cast(g.WARTOSC as numeric(18,4))) from PB_GRPAR_WPF g"
        " where g.ROK = :ROK and g.ID_GRPAR in (select x.ID_GRPAR from PB_S_GRUPY_PAR_X x where x.KOD_GRPAR = :KOD)"
        " and g.ID_UCHWALY in (select s.ID_UCHWALY from PB_UCHWALY_N s, PB_UCHWALY_N r where r.ID_UCHWALY = :R"
        " and s.TYPSPR in ('PW', 'KW') and (s.DATAROZP <= r.DATAROZP or s.ID_UCHWALY = r.ID_UCHWALY))");
}

bool IsSeededPlanFormula(const QString& text) { return seededConditions().contains(text); }

bool IsSeededLimitFormula(const QString& text) { return seededLimitGroups().contains(text); }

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
    if (values.idUchwalyWpf)
        for (size_t i = 0; i < formulas.size(); ++i) {
            const auto group = seededLimitGroups().constFind(formulas[i].text);
            if (group == seededLimitGroups().cend()) continue;
            if (const std::optional<tarvo::Decimal> v = limitSplit(conn, *group, values)) {
                results[i] = {true, *v, {}};
                answered[i] = true;
            }
        }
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
