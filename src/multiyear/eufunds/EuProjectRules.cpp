/*
 * Answers the EU project register's questions from the values passed in. The functions stand alone
 * and keep nothing between calls; a refusal or a question comes back as a value for the caller to
 * act on. Stored data enters through the arguments and the callbacks given to KlasPath and
 * TaskShown. CheckProjektUE alone changes its argument, filling empty dates, so the object written
 * afterwards must be the one it was given.
 */
#include "multiyear/eufunds/EuProjectRules.h"

#include "multiyear/eufunds/FundStruktRules.h"

#include <QSet>
#include <map>

namespace tarvo::multiyear {

TProjektVerdict CheckProjektUE(TProjektUE& p, int budgetYear, const std::optional<TKlasPeriod>& klas)
{
    if (p.kod.trimmed().isEmpty()) return {TProjektCheck::Refused, kProjektNoKod};
    if (!p.hasKlas) return {TProjektCheck::Refused, kProjektNoKlas};
    if (!p.dataOd.isValid()) p.dataOd = QDate(budgetYear, 1, 1);
    if (!p.dataDo.isValid()) p.dataDo = kOpenEnd;
    if (p.dataDo < p.dataOd) return {TProjektCheck::Refused, kProjektDates};
    // Tested after the dates are filled, so a filled end counts: with none given it is 2080-12-31,
    // and a programme ending 2027-12-31 asks. A missing programme date sets no bound on its side.
    if (klas && ((klas->dataOd.isValid() && klas->dataOd > p.dataOd) || (klas->dataDo.isValid() && klas->dataDo < p.dataDo)))
        return {TProjektCheck::AskOutside, kProjektOutsideProgramme};
    return {};
}

std::vector<TKlasStep> KlasPath(int id, const std::function<std::optional<TKlasStep>(int id)>& find)
{
    std::vector<TKlasStep> path;
    QSet<int> met;
    // Nearest first: 7 under 3 under 0 gives 7, 3. A loop 7, 3, 7 ends after two steps.
    while (id != 0 && !met.contains(id)) {
        met.insert(id);
        const std::optional<TKlasStep> step = find(id);
        if (!step) break;
        path.push_back(*step);
        id = step->parent;
    }
    return path;
}

bool TaskShown(const TTaskFilter& f, const TUeTaskRow& t)
{
    if (f.onlyBudgetYear) {
        if (t.dataOd.isValid() && t.dataOd.year() > f.budgetYear) return false;
        if (t.dataDo.isValid() && t.dataDo.year() < f.budgetYear) return false;
    }
    if (f.chosenUnit && t.unit != *f.chosenUnit) return false;
    if (t.project != f.project) return false;
    // The rights callback runs last, only for rows the other tests let through; without one the
    // unit scope is not applied.
    return !f.unitRight || core::UnitInScope(f.unitScope, core::TRightLevel(f.unitRight(t.unit)));
}

Decimal ChangeAmount(TUeChangeEditor editor, const Decimal& typed, const Decimal& before)
{
    switch (editor) {
    case TUeChangeEditor::Decrease: return -typed;
    case TUeChangeEditor::Increase: return typed;
    // The typed value is the wanted total: 80 typed over 100 before writes -20.
    case TUeChangeEditor::After: return typed - before;
    }
    return typed;
}

TChangeWrite ChangeWriteFor(int rowResolution, int currentResolution)
{
    return rowResolution == currentResolution ? TChangeWrite::EditRow : TChangeWrite::AppendRow;
}

QString NewLimitKind(const QString& typSpr) { return typSpr.trimmed() == QLatin1String("PB") ? QStringLiteral("P") : QStringLiteral("Z"); }

std::vector<int> CopiedPlanVersions(const std::vector<TPlanVersion>& versions)
{
    // Rank: adopted 3, final 2, working 1 (then by version number); archived never.
    const auto rank = [](const TPlanVersion& v) { return v.status == 9 ? 3 : v.status == 0 ? 2 : v.status == 1 ? 1 : 0; };
    std::map<int, const TPlanVersion*> best;
    for (const TPlanVersion& v : versions) {
        if (rank(v) == 0) continue;
        const TPlanVersion*& b = best[v.unit];
        // The number decides only within a rank, so final version 2 beats working version 5; on a
        // full tie the first one met stays.
        if (!b || rank(v) > rank(*b) || (rank(v) == rank(*b) && v.wersja > b->wersja)) b = &v;
    }
    std::vector<int> out;
    for (const auto& [unit, v] : best) out.push_back(v->idSpraw);
    return out;
}

QString PlanStatusText(int status)
{
    switch (status) {
    case 0: return QStringLiteral("ostateczna");
    case 1: return QStringLiteral("robocza");
    case 9: return QStringLiteral("uchwalona");
    case 10: return QStringLiteral("robocza archiwalna");
    default: return {};
    }
}

}  // namespace tarvo::multiyear
