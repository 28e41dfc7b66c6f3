/*
 * Holds the filter choices and turns them into one condition string with a map of named values.
 * Chosen codes are kept in per-list vectors and tagged with the flow they were added under, so
 * changing the flow only changes which entries count. Each check list pairs a dictionary with a
 * tick vector of the same length, and every method that replaces the dictionary or switches the
 * mode rebuilds that vector. Building the conditions reads the lists first, then the task
 * parameters, then the check lists. It can also alter the panel, since a pair with nothing ticked
 * is switched back while the text is being made.
 */
#include "analysis/filter/FilterPanel.h"

#include "organ_budget/SqlLines.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

namespace tarvo::analysis {

using organ_budget::BindList;
using organ_budget::TBoundList;

const QStringList& FlowLetters()
{
    // The positions here match those in FlowCaptions, so an entry added or moved in one list needs
    // the same change in the other.
    static const QStringList letters = {QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("P"), QStringLiteral("R"),
                                        QStringLiteral("S")};
    return letters;
}

const QStringList& FlowCaptions()
{
    static const QStringList captions = {QStringLiteral("Dochody"), QStringLiteral("Wydatki"), QStringLiteral("Przychody"),
                                         QStringLiteral("Rozchody"), QStringLiteral("Stan środków")};
    return captions;
}

TFilterPanel::TFilterPanel() = default;

QString TFilterPanel::SourceFlowOf(const QString& flow)
{
    return flow == QLatin1String("W") ? QStringLiteral("Z") : flow;
}

bool TFilterPanel::SetFlow(const QString& flow)
{
    // Returning before the loop keeps the user's ticks when the current flow is set again.
    if (flow == flow_) return false;
    flow_ = flow;
    // The chosen codes need no clearing here: each carries its flow, so they drop out of Shown and
    // reappear when that flow is set again.
    for (TCheckList list : {ckZadNad, ckGrPar, ckGrZad, ckRodzZad}) SetWybrane(list, false);
    return true;
}

bool TFilterPanel::Add(TCodeList list, const QString& code, const QString& nazwa)
{
    std::vector<TChosenCode>& rows = lists_[list];
    // The whole list is scanned because entries of other flows are mixed in. The same code under
    // another name or another flow counts as a new entry.
    for (const TChosenCode& c : rows)
        if (c.code == code && c.nazwa == nazwa && c.przeplyw == flow_) return false;
    // Inserting after equal codes keeps them in the order they were added. With 600, 700, 750
    // stored, a second 700 goes to index 2. The search relies on the list being sorted by code as
    // text, so "10" comes before "9".
    const auto at = std::upper_bound(rows.begin(), rows.end(), code,
                                     [](const QString& k, const TChosenCode& c) { return k < c.code; });
    rows.insert(at, TChosenCode{code, nazwa, flow_});
    return true;
}

void TFilterPanel::Remove(TCodeList list, const QString& code, const QString& nazwa)
{
    std::vector<TChosenCode>& rows = lists_[list];
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const TChosenCode& c) {
        // A null name matches any name, while an empty but non-null one matches only entries
        // stored without a name. Just the first match is erased.
        return c.code == code && (nazwa.isNull() || c.nazwa == nazwa) && c.przeplyw == flow_;
    });
    if (it != rows.end()) rows.erase(it);
}

std::vector<TChosenCode> TFilterPanel::Shown(TCodeList list) const
{
    std::vector<TChosenCode> out;
    for (const TChosenCode& c : lists_[list])
        if (c.przeplyw == flow_) out.push_back(c);
    return out;
}

void TFilterPanel::SetDictionary(TCheckList list, std::vector<TCheckItem> rows)
{
    TCheckPair& p = pairs_[list];
    p.dictionary = std::move(rows);
    // The ticks must be resized together with the dictionary, because other methods index both by
    // the same row. The "Wybrane" state is left as it was.
    p.checked.assign(p.dictionary.size(), true);
}

void TFilterPanel::SetWybrane(TCheckList list, bool wybrane)
{
    TCheckPair& p = pairs_[list];
    p.wybrane = wybrane;
    p.checked.assign(p.dictionary.size(), !wybrane);
}

void TFilterPanel::SetChecked(TCheckList list, int row, bool on)
{
    TCheckPair& p = pairs_[list];
    if (row >= 0 && row < int(p.checked.size())) p.checked[size_t(row)] = on;
}

std::vector<int> TFilterPanel::SortedRows(TCheckList list) const
{
    const TCheckPair& p = pairs_[list];
    std::vector<int> rows(p.dictionary.size());
    // Row numbers are sorted instead of the items, so a result can index both the dictionary and
    // the ticks. The stable sort leaves names that compare equal in dictionary order.
    std::iota(rows.begin(), rows.end(), 0);
    QCollator collator{QLocale(QLocale::Polish, QLocale::Poland)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return collator.compare(p.dictionary[size_t(a)].nazwa, p.dictionary[size_t(b)].nazwa) < 0;
    });
    return rows;
}

QStringList TFilterPanel::CheckedIdList(TCheckList list) const
{
    const TCheckPair& p = pairs_[list];
    QStringList ids;
    for (int row : SortedRows(list)) {
        if (!p.checked[size_t(row)]) continue;
        // The ticked name stands for the first dictionary row of that name.
        const QString& nazwa = p.dictionary[size_t(row)].nazwa;
        const auto it = std::find_if(p.dictionary.begin(), p.dictionary.end(), [&](const TCheckItem& i) { return i.nazwa == nazwa; });
        if (it != p.dictionary.end()) ids << it->id;
    }
    return ids;
}

QStringList TFilterPanel::ChosenIds(TCheckList list) const
{
    // An empty result means no restriction, whether the pair is on "Wszystkie", has no rows or has
    // nothing ticked.
    return pairs_[list].ListEnabled() ? CheckedIdList(list) : QStringList();
}

bool TFilterPanel::TaskPasses(const QString& typPg) const
{
    // Applies the same rule to a single task as the TYP_PG condition in BuildFilterConditions, so
    // the two must change together.
    switch (BudgetPart) {
    case TBudgetPart::Gmina: return typPg == QLatin1String("G");
    case TBudgetPart::Powiat: return typPg == QLatin1String("P");
    case TBudgetPart::Razem: break;
    }
    return true;
}

namespace {

QVariantList textValues(const QStringList& values)
{
    QVariantList out;
    for (const QString& v : values) out << v;
    return out;
}

QVariantList intValues(const QStringList& values)
{
    QVariantList out;
    // Text that is not a number becomes 0 here.
    for (const QString& v : values) out << v.toInt();
    return out;
}

void append(TFilterConditions& out, const QString& before, const TBoundList& bound, const QString& after)
{
    out.text += before + bound.condition + after;
    // Merging overwrites a value already stored under the same name, so each condition needs its
    // own parameter prefix.
    out.params.insert(bound.params);
}

// Tasks of two units may share a code: a task chosen with its name stands only for the task of that
// code and name; one chosen by its code alone, for every task of the code. The terms are OR-ed in
// brackets; `alias` prefixes the columns ("zad.", "znad." or none), `params` names the code, name and
// codes-alone parameters.
QString taskTerms(TFilterConditions& out, const std::vector<TChosenCode>& chosen, const QString& alias,
                  const std::array<const char*, 3>& params)
{
    QStringList codesAlone, terms;
    for (const TChosenCode& c : chosen) {
        if (c.nazwa.isEmpty()) {
            codesAlone << c.code;
            continue;
        }
        // The number comes from the terms written so far, and tasks without a name do not use one
        // up. For a named task, a code alone and another named task, the names end in 0 and 1, and
        // the lone code is bound after the loop.
        const QString code = QString::fromLatin1(params[0]).arg(terms.size()), name = QString::fromLatin1(params[1]).arg(terms.size());
        terms << QStringLiteral("(%1KOD_Z=:%2 AND %1NAZWA=:%3)").arg(alias, code, name);
        out.params.insert(code, c.code);
        out.params.insert(name, c.nazwa);
    }
    if (!codesAlone.isEmpty()) {
        const TBoundList bound = BindList(alias + QStringLiteral("KOD_Z"), textValues(codesAlone), QLatin1String(params[2]));
        terms << bound.condition;
        out.params.insert(bound.params);
    }
    // An empty selection would leave bare brackets, which is not valid SQL, so callers must pass
    // at least one task.
    return QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(")");
}

void appendTasks(TFilterConditions& out, const std::vector<TChosenCode>& chosen)
{
    out.text += QStringLiteral(" AND ") + taskTerms(out, chosen, QStringLiteral("zad."), {"F_ZK_%1", "F_ZNZ_%1", "F_ZA"}) +
                QStringLiteral(" ");
}

}  // namespace

TFilterConditions TFilterPanel::BuildFilterConditions()
{
    TFilterConditions out;
    out.text = QStringLiteral(" AND poz.PRZEPLYW=:F_PRZEPLYW");
    out.params.insert(QStringLiteral("F_PRZEPLYW"), flow_);

    // Both arrays are indexed by TCodeList and must follow its order.
    static const char* const columns[clCount] = {"poz.DZIAL", "poz.ROZDZIAL", "poz.PAR", "poz.PAR4", "zad.KOD_Z", "sjb.KOD_JB", "zf.KOD_ZRFIN"};
    static const char* const prefixes[clCount] = {"F_DZ", "F_RO", "F_PA", "F_P4", "F_ZA", "F_JB", "F_ZF"};
    for (int l = 0; l < clCount; ++l) {
        // The chosen sources stay stored while the level is off; skipping them keeps zf out of a
        // statement that may not join it.
        if (l == clZF && !SourceLevel) continue;
        QStringList codes;
        for (const TChosenCode& c : Shown(TCodeList(l))) codes << c.code;
        if (codes.isEmpty()) continue;
        if (l == clZadanie) {
            appendTasks(out, Shown(clZadanie));
            continue;
        }
        append(out, QStringLiteral(" AND "), BindList(QLatin1String(columns[l]), textValues(codes), QLatin1String(prefixes[l])),
               QStringLiteral(" "));
        if (l == clZF) out.usesSource = true;
    }

    if (BudgetPart != TBudgetPart::Razem) {
        out.text += QStringLiteral(" AND zad.TYP_PG=:F_TYP_PG");
        out.params.insert(QStringLiteral("F_TYP_PG"), BudgetPart == TBudgetPart::Gmina ? QStringLiteral("G") : QStringLiteral("P"));
    }
    // In SQL a null RODZAJ fails a <> comparison, so switching off either kind also drops tasks
    // with no RODZAJ.
    if (!Biezace) out.text += QStringLiteral(" AND zad.RODZAJ<>'B'");
    if (!Majatkowe) out.text += QStringLiteral(" AND zad.RODZAJ<>'M'");
    if (Wpi) out.text += QStringLiteral(" AND zad.STATUS_WPI=1");
    if (Ue) out.text += QStringLiteral(" AND zad.ID_UE is not null");

    // A pair on "Wybrane" with nothing ticked goes back to "Wszystkie".
    auto chosen = [this](TCheckList list) -> QStringList {
        const QStringList ids = ChosenIds(list);
        // The ids are read before the reset, because SetWybrane(false) ticks every row and would
        // otherwise turn an empty choice into a full one.
        if (ids.isEmpty() && pairs_[list].ListEnabled()) SetWybrane(list, false);
        return ids;
    };

    // Parent tasks of two units may share a code: each ticked row stands for the parent task of its
    // own code and name.
    if (!chosen(ckZadNad).isEmpty()) {
        // The rows are read directly because ChosenIds looks ids up by name, which would merge
        // parents that share a name but differ in code.
        std::vector<TChosenCode> parents;
        const TCheckPair& p = pairs_[ckZadNad];
        for (int row : SortedRows(ckZadNad))
            if (p.checked[size_t(row)]) parents.push_back({p.dictionary[size_t(row)].id, p.dictionary[size_t(row)].nazwa, flow_});
        const std::array<const char*, 3> names = {"F_ZNK_%1", "F_ZNN_%1", "F_ZN"};
        if (ParentTaskJoin)
            out.text += QStringLiteral(" AND ") + taskTerms(out, parents, QStringLiteral("znad."), names) + QStringLiteral(" ");
        else
            out.text += QStringLiteral(" AND zad.ZAD_PARENT in ( SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ") +
                        taskTerms(out, parents, QString(), names) + QStringLiteral(") ");
    }

    const QStringList types = chosen(ckTypJB);
    if (!types.isEmpty())
        append(out, QStringLiteral(" AND "), BindList(QStringLiteral("sjb.TYP_JB"), textValues(types), QStringLiteral("F_TJ")),
               QStringLiteral(" "));

    // Both lists filter on ID_GRZ, so they share one condition and a task passes if it belongs to
    // any chosen entry of either. With 3 ticked in one and 7 in the other, membership of 3 or 7 is
    // enough.
    const QStringList groups = chosen(ckGrZad) + chosen(ckRodzZad);
    if (!groups.isEmpty())
        append(out, QStringLiteral(" AND zad.ID_ZADANIA in (select ID_ZADANIA from PB_GRUPY_Z where "),
               BindList(QStringLiteral("ID_GRZ"), intValues(groups), QStringLiteral("F_GZ")), QStringLiteral(") "));

    const QStringList parGroups = chosen(ckGrPar);
    if (parGroups.isEmpty()) return out;
    // A group without member paragraphs or fourth digits matches no position; the others apply.
    QStringList clauses;
    // Kept apart from the main parameters, because with the group join the main text does not name
    // these values.
    QVariantMap clauseParams;
    const TCheckPair& p = pairs_[ckGrPar];
    for (const QString& id : parGroups) {
        const auto it = std::find_if(p.dictionary.begin(), p.dictionary.end(), [&](const TCheckItem& i) { return i.id == id; });
        if (it == p.dictionary.end()) continue;
        QStringList digits;
        // Each character is a separate fourth digit, so "057" gives 0, 5 and 7.
        for (QChar c : it->par4Set.trimmed()) digits << QString(c);
        if (it->pars.isEmpty() || digits.isEmpty()) continue;
        // Skipped groups use no number. The first clause written gets F_GP0P for paragraphs and
        // F_GP0D for digits, which keeps the values of different groups apart.
        const QString prefix = QStringLiteral("F_GP%1").arg(clauses.size());
        const TBoundList pars = BindList(QStringLiteral("poz.PAR"), textValues(it->pars), prefix + QStringLiteral("P"));
        const TBoundList par4 = BindList(QStringLiteral("poz.PAR4"), textValues(digits), prefix + QStringLiteral("D"));
        clauses << QStringLiteral("(") + pars.condition + QStringLiteral(" AND ") + par4.condition + QStringLiteral(")");
        clauseParams.insert(pars.params);
        clauseParams.insert(par4.params);
    }
    // When every chosen group was skipped, 1=0 makes the filter match nothing instead of leaving
    // empty brackets.
    const QString subquery = QStringLiteral(" AND (") + (clauses.isEmpty() ? QStringLiteral("1=0") : clauses.join(QStringLiteral(" OR ")))
                             + QStringLiteral(") ");
    if (GroupJoin) {
        // The joined groups already carry their paragraphs and fourth digits.
        const int from = int(out.text.size());
        append(out, QStringLiteral(" AND ("), BindList(QStringLiteral("par.ID_GRPAR"), intValues(parGroups), QStringLiteral("F_GD")),
               QStringLiteral(") "));
        // Cut from the length noted before the append, this is exactly the piece added, brackets
        // and leading AND included, so it can be found in the text and exchanged for the subquery
        // form. That form also needs its own parameters.
        out.groupDirect = out.text.mid(from);
        out.groupSubquery = subquery;
        out.groupSubqueryParams = clauseParams;
    } else {
        out.text += subquery;
        out.params.insert(clauseParams);
    }
    return out;
}

}  // namespace tarvo::analysis
