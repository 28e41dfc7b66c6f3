/*
 * Builds the flat table of undertakings: source rows, then totals by task, programme, category and
 * section, and a grand total, with a row per year. The work goes upwards, as each level sums rows
 * of the kind made by the level below, told apart by `sZrodlo`. Place in the table comes from
 * sorting on `idProg`: summary rows use small negative keys, and offsets move the parts into
 * separate key ranges. BuildUndertakingsTable holds the order of the steps; the functions it calls
 * change the table they are given and rely on rows added earlier.
 */
#include "multiyear/investments/Undertakings.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <tuple>

namespace tarvo::multiyear {

namespace {

Decimal zero() { return Decimal(0, 2); }

const QString kCurrent = QStringLiteral("<b>Wydatki bieżace</b>");
const QString kCapital = QStringLiteral("<b>Wydatki majatkowe</b>");

QString yearText(int y) { return QString::number(y); }
QString rokCaption(const QString& rok) { return QStringLiteral("Rok ") + rok; }

// An invalid date leaves its side blank: a start in 2012 without an end gives "2012 - ".
QString period(const QDate& od, const QDate& to)
{
    return (od.isValid() ? QString::number(od.year()) : QString()) + QStringLiteral(" - ") + (to.isValid() ? QString::number(to.year()) : QString());
}

// The years from the budget year to the greatest year of the table.
std::vector<QString> yearsOf(const std::vector<TUndertakingRow>& t, int rok)
{
    int last = rok;
    // Text that is not a number converts to 0 and so cannot raise the last year.
    for (const TUndertakingRow& r : t) last = std::max(last, r.rok.trimmed().toInt());
    std::vector<QString> out;
    // Years without rows are included: budget year 2012 and a row of 2014 give 2012, 2013 and
    // 2014. An empty table gives the budget year alone.
    for (int y = rok; y <= last; ++y) out.push_back(yearText(y));
    return out;
}

// A missing amount counts as zero in the sums, though the row itself keeps it missing.
Decimal amount(const TUndertakingRow& r) { return r.kwotaP.value_or(zero()); }

// `value` is a plain function pointer, so the column to sum is named by a function such as limOf;
// the row filter may be a capturing lambda.
template <typename Pred> Decimal sumOf(const std::vector<TUndertakingRow>& t, Pred pred, Decimal (*value)(const TUndertakingRow&))
{
    Decimal s = zero();
    for (const TUndertakingRow& r : t)
        if (pred(r)) s += value(r);
    return s;
}

Decimal limOf(const TUndertakingRow& r) { return r.lim; }
Decimal outlaysOf(const TUndertakingRow& r) { return r.cPoniesione; }

// The common part of the total rows. The caller adds the limit, the outlays and the expenditure
// group where the kind of row has them.
TUndertakingRow summaryRow(const QString& rok, qint64 idProg, int kind, const QString& text, const std::optional<Decimal>& kwota)
{
    TUndertakingRow r;
    r.rok = rok;
    r.cRok = rokCaption(rok);
    r.idProg = idProg;
    r.sZrodlo = kind;
    r.sNazwa = text;
    r.kwotaP = kwota;
    return r;
}

// Descriptive fields come from the task, not from its source rows, so a total can be made for a
// task that has no sources.
TUndertakingRow taskTotal(const TUndertakingTask& task, const QString& rok, qint64 idProg, const std::optional<Decimal>& kwota)
{
    TUndertakingRow r = summaryRow(rok, idProg, ukTask, QStringLiteral("<b>") + task.nazwaZ + QStringLiteral("</b>\r\n") + task.cel, kwota);
    r.id = task.id;
    r.idJb = task.idJb;
    r.nazwaJb = task.nazwaJb;
    r.kodZ = task.kodZ;
    r.nazwaZ = task.nazwaZ;
    r.nazwaP = task.nazwaP;
    r.dataOd = task.dataOd;
    r.dataDo = task.dataDo;
    r.wartoscK = task.wartoscK;
    r.cLataR = period(task.dataOd, task.dataDo);
    r.cel = task.cel;
    r.cKlasB = task.klasB;
    // A contract shows no outlays; for other tasks the column takes `wartoscK`.
    r.cPoniesione = task.contract ? zero() : task.wartoscK;
    r.lim = task.lim;
    return r;
}

}  // namespace

// Three cases. Not computed: `p` as it stands. Computed with `p` of 100 and `poAfterB` of 30: 70.
// Computed with `p` zero, `wartoscK` 500, `poFromB` 200 and `naklady` 100: 500 - 200 - 100 = 200.
// The result is not held at zero and can be negative.
Decimal LiabilityLimit(const Decimal& p, bool computed, const Decimal& wartoscK, const Decimal& poAfterB, const Decimal& poFromB,
                       const Decimal& naklady)
{
    if (!computed) return p;
    if (p != zero()) return p - poAfterB;
    return wartoscK - poFromB - naklady;
}

void SortUndertakings(std::vector<TUndertakingRow>& t)
{
    // Each row's key read once; rows of the same key keep their order; a table already in order
    // (a shift of every programme key keeps it) is left as it is.
    struct Key {
        qint64 idProg;
        int rok, id, sZrodlo;
        std::uint32_t at;
        auto tied() const { return std::tie(idProg, rok, id, sZrodlo); }
    };
    std::vector<Key> keys(t.size());
    // The year is text in the row and is compared as a number here; `at` remembers where the row
    // stood.
    for (size_t i = 0; i < t.size(); ++i) keys[i] = {t[i].idProg, t[i].rok.trimmed().toInt(), t[i].id, t[i].sZrodlo, std::uint32_t(i)};
    const auto before = [](const Key& a, const Key& b) { return a.tied() < b.tied(); };
    if (std::is_sorted(keys.begin(), keys.end(), before)) return;
    // std::sort does not keep equal elements in order, so the old position decides between them.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return std::tie(a.idProg, a.rok, a.id, a.sZrodlo, a.at) < std::tie(b.idProg, b.rok, b.id, b.sZrodlo, b.at); });
    std::vector<TUndertakingRow> sorted;
    sorted.reserve(t.size());
    // Rows may be moved out because each position occurs in exactly one key.
    for (const Key& k : keys) sorted.push_back(std::move(t[k.at]));
    t.swap(sorted);
}

// The year comes last in this order, so the years of one source of a task stand side by side. The
// result points into `t` and is valid only until `t` is changed or destroyed.
std::vector<const TUndertakingRow*> PrintOrder(const std::vector<TUndertakingRow>& t)
{
    std::vector<const TUndertakingRow*> out;
    out.reserve(t.size());
    for (const TUndertakingRow& r : t) out.push_back(&r);
    std::stable_sort(out.begin(), out.end(), [](const TUndertakingRow* a, const TUndertakingRow* b) {
        return std::make_tuple(a->idProg, a->id, a->sZrodlo, a->sIdGrpar, a->kodZrfin, a->rok.trimmed().toInt()) <
               std::make_tuple(b->idProg, b->id, b->sZrodlo, b->sIdGrpar, b->kodZrfin, b->rok.trimmed().toInt());
    });
    return out;
}

// Adds a part's sources and builds the task and programme totals over the whole of `t`, which the
// callers here pass in empty. `n` stands in as the programme key of tasks whose own key is 0.
void AddPartRows(std::vector<TUndertakingRow>& t, const TUndertakingPart& part, int rok, qint64 n)
{
    // Points into `part.tasks`, which stays unchanged during the call.
    QHash<int, const TUndertakingTask*> tasks;
    for (const TUndertakingTask& task : part.tasks) tasks.insert(task.id, &task);
    const QString b = yearText(rok);

    // The source rows (only of the tasks the filter let through).
    for (const TUndertakingSource& s : part.sources) {
        const TUndertakingTask* task = tasks.value(s.id);
        if (!task) continue;
        TUndertakingRow r;
        r.id = s.id;
        r.idJb = task->idJb;
        r.nazwaJb = task->nazwaJb;
        r.idProg = task->idProg ? task->idProg : n;
        // Trimmed because years are later compared as text with yearText's result; a padded year
        // would match no total.
        r.rok = s.rok.trimmed();
        r.kodZrfin = s.kodZrfin;
        r.nazwaZf = s.nazwaZf;
        r.nazwaZ = task->nazwaZ;
        r.kodZ = task->kodZ;
        r.nazwaP = task->nazwaP;
        r.dataOd = task->dataOd;
        r.dataDo = task->dataDo;
        r.wartoscK = task->wartoscK;
        r.kwotaP = s.kwota;
        r.sZrodlo = ukSource;
        r.sNazwa = QStringLiteral("      ") + s.nazwaZf;
        r.cRok = rokCaption(r.rok);
        r.cLataR = period(task->dataOd, task->dataDo);
        r.cZrfin = QStringLiteral("ZF <b>") + s.nazwaZf + QStringLiteral("</b>");
        t.push_back(std::move(r));
    }
    // Brings the rows of one programme, year and task together; the scan below finds its groups as
    // unbroken runs.
    SortUndertakings(t);

    // A total after the sources of every task and year; the sources then show no unit.
    std::vector<TUndertakingRow> totals;
    for (size_t i = 0; i < t.size();) {
        size_t j = i;
        // Sums one run and moves `j` to the start of the next: sources of 100 and 50 give a total
        // of 150.
        Decimal sum = zero();
        while (j < t.size() && t[j].id == t[i].id && t[j].rok == t[i].rok && t[j].idProg == t[i].idProg) sum += amount(t[j++]);
        if (const TUndertakingTask* task = tasks.value(t[i].id)) {
            TUndertakingRow total = taskTotal(*task, t[i].rok, t[i].idProg, sum);
            total.cLataR = t[i].cLataR;
            // Kept apart until the scan ends, as rows appended to `t` would be scanned too.
            totals.push_back(std::move(total));
        }
        for (size_t k = i; k < j; ++k) t[k].nazwaJb.clear();
        i = j;
    }
    // A task without a budget-year row gets one: its unit-plan total.
    QSet<int> withB;
    // Collects the tasks that already have a budget-year total, so they do not get a second one.
    for (const TUndertakingRow& r : totals)
        if (r.rok == b) withB.insert(r.id);
    for (const TUndertakingTask& task : part.tasks) {
        // Contracts get no such row. The insert below also stops a task listed twice from getting
        // two.
        if (task.contract || withB.contains(task.id)) continue;
        // The amount is the task's `budzet`, as there are no budget-year sources to sum.
        totals.push_back(taskTotal(task, b, task.idProg ? task.idProg : n, task.budzet));
        withB.insert(task.id);
    }
    t.insert(t.end(), totals.begin(), totals.end());
    // Sorted again so that the new totals join the runs of their programme and year.
    SortUndertakings(t);

    // A programme row after the tasks of every programme and year.
    std::vector<TUndertakingRow> programmes;
    for (size_t i = 0; i < t.size();) {
        size_t j = i;
        Decimal sum = zero(), outlays = zero(), lim = zero();
        while (j < t.size() && t[j].idProg == t[i].idProg && t[j].rok == t[i].rok) {
            // Only task totals are summed, since they already contain their sources: with sources
            // 100 and 50 and their total 150, the programme gets 150 and not 300.
            if (t[j].sZrodlo == ukTask) {
                sum += amount(t[j]);
                outlays += t[j].cPoniesione;
                lim += t[j].lim;
            }
            ++j;
        }
        TUndertakingRow p = summaryRow(t[i].rok, t[i].idProg, ukProgramme,
                                       t[i].idProg == n ? QStringLiteral("Zadania bez programu") : QStringLiteral("Program - ") + t[i].nazwaP, sum);
        p.nazwaP = t[i].nazwaP;
        // Task totals carry their outlays and limit in each year, but the programme takes them
        // from the budget year; the loop below copies them to the other years.
        if (t[i].rok == b) {
            p.cPoniesione = outlays;
            p.lim = lim;
        }
        programmes.push_back(std::move(p));
        i = j;
    }
    // A later year repeats the budget year's outlays and limit of its programme.
    for (TUndertakingRow& p : programmes) {
        // A programme without a budget-year row finds nothing to copy and stays as it was built.
        if (p.rok == b) continue;
        for (const TUndertakingRow& q : programmes)
            if (q.rok == b && q.idProg == p.idProg) {
                p.cPoniesione = q.cPoniesione;
                p.lim = q.lim;
            }
    }
    t.insert(t.end(), programmes.begin(), programmes.end());
    // The period is blanked at the end because the task totals copied it from their source rows
    // above.
    for (TUndertakingRow& r : t)
        if (r.sZrodlo == ukSource) r.cLataR = QStringLiteral(" ");
    SortUndertakings(t);
}

// `kind` decides which later total picks the rows up: category expenditure goes into section one,
// plain expenditure into the grand total.
void AddGroupRows(std::vector<TUndertakingRow>& t, const TUndertakingPart& part, int kind, int rok, int g1, int g2)
{
    // The list of years is taken once before the loop, so the rows added inside do not affect it.
    for (const QString& y : yearsOf(t, rok)) {
        // A year without sums still gets its two rows, with zeros.
        const auto sums = part.groups.value(y, {zero(), zero()});
        // Keys -11 and -10 keep the pair together, current expenditure first, ahead of the
        // programmes with positive keys.
        TUndertakingRow current = summaryRow(y, -11, kind, kCurrent, sums.first);
        current.sIdGrpar = g1;
        TUndertakingRow capital = summaryRow(y, -10, kind, kCapital, sums.second);
        capital.sIdGrpar = g2;
        t.push_back(std::move(current));
        t.push_back(std::move(capital));
    }
    SortUndertakings(t);
}

namespace {

// A total row per year over the rows of kind `over`, with the budget year's limit and outlays.
void addTotals(std::vector<TUndertakingRow>& t, const QString& title, int rok, int over, qint64 idProg, int kind)
{
    const QString b = yearText(rok);
    // Limit and outlays are summed for the budget year alone and repeated in the other years:
    // limits of 70 and 30 there put 100 on each total row.
    const Decimal lim = sumOf(t, [&](const TUndertakingRow& r) { return r.sZrodlo == over && r.rok == b; }, limOf);
    const Decimal outlays = sumOf(t, [&](const TUndertakingRow& r) { return r.sZrodlo == over && r.rok == b; }, outlaysOf);
    std::vector<TUndertakingRow> add;
    for (const QString& y : yearsOf(t, rok)) {
        TUndertakingRow r =
            summaryRow(y, idProg, kind, title, sumOf(t, [&](const TUndertakingRow& x) { return x.sZrodlo == over && x.rok == y; }, amount));
        r.lim = lim;
        r.cPoniesione = outlays;
        add.push_back(std::move(r));
    }
    t.insert(t.end(), add.begin(), add.end());
    SortUndertakings(t);
}

// The current and capital expenditure (of rows of kind `expenditure`) and the total (of rows of
// kind `over`) of every year.
void addExpenditureTotals(std::vector<TUndertakingRow>& t, const QString& title, int rok, int g1, int g2, int over, int expenditure,
                          qint64 currentId, qint64 capitalId, qint64 totalId)
{
    const QString b = yearText(rok);
    const Decimal lim = sumOf(t, [&](const TUndertakingRow& r) { return r.sZrodlo == over && r.rok == b; }, limOf);
    const Decimal outlays = sumOf(t, [&](const TUndertakingRow& r) { return r.sZrodlo == over && r.rok == b; }, outlaysOf);
    std::vector<TUndertakingRow> add;
    for (const QString& y : yearsOf(t, rok)) {
        // Picks the expenditure by group number and year, so `g1` and `g2` must be the numbers the
        // group rows were made with.
        const auto kindSum = [&](int g) {
            return sumOf(t, [&](const TUndertakingRow& r) { return r.sZrodlo == expenditure && r.sIdGrpar == g && r.rok == y; }, amount);
        };
        // The result is plain expenditure even when category expenditure was summed, which is how
        // section one reaches the grand total.
        TUndertakingRow current = summaryRow(y, currentId, ukExpenditure, kCurrent, kindSum(g1));
        current.sIdGrpar = g1;
        TUndertakingRow capital = summaryRow(y, capitalId, ukExpenditure, kCapital, kindSum(g2));
        capital.sIdGrpar = g2;
        TUndertakingRow total =
            summaryRow(y, totalId, ukSection, title, sumOf(t, [&](const TUndertakingRow& r) { return r.sZrodlo == over && r.rok == y; }, amount));
        total.lim = lim;
        total.cPoniesione = outlays;
        add.push_back(std::move(current));
        add.push_back(std::move(capital));
        add.push_back(std::move(total));
    }
    // The new rows can have the very kinds that were summed, as in the grand total; a second run
    // over the same table would count them again.
    t.insert(t.end(), add.begin(), add.end());
    SortUndertakings(t);
}

}  // namespace

// Sums programme rows, so they must still be in the table.
void AddCategoryTotal(std::vector<TUndertakingRow>& t, const QString& title, int rok) { addTotals(t, title, rok, ukProgramme, -12, ukCategory); }

// Sections two and three have no categories and are summed straight from their programmes.
void AddSectionTotal(std::vector<TUndertakingRow>& t, const QString& title, int rok) { addTotals(t, title, rok, ukProgramme, -19, ukSection); }

void AddSectionOneTotal(std::vector<TUndertakingRow>& t, const QString& title, int rok, int g1, int g2)
{
    // Sums the categories' rows. Key -19 puts the section ahead of its expenditure rows, -14 and
    // -13.
    addExpenditureTotals(t, title, rok, g1, g2, ukCategory, ukCategoryExpenditure, -14, -13, -19);
}

void AddGrandTotal(std::vector<TUndertakingRow>& t, int rok, int g1, int g2)
{
    // Sums the section rows. Its keys lie below -19, the lowest one in use before, so the grand
    // total opens the table, followed by its current and capital expenditure.
    addExpenditureTotals(t, QString(), rok, g1, g2, ukSection, ukExpenditure, -24, -23, -25);
}

void ShiftProgrammeIds(std::vector<TUndertakingRow>& t, qint64 offset)
{
    // Summary rows move along with the programmes, so a part keeps its inner order: with an offset
    // of 10100, key -12 becomes 10088.
    for (TUndertakingRow& r : t) r.idProg += offset;
    SortUndertakings(t);
}

void DropProgrammeRows(std::vector<TUndertakingRow>& t)
{
    // Totals already made keep their amounts; totals still to be summed from programmes would come
    // out as zero.
    t.erase(std::remove_if(t.begin(), t.end(), [](const TUndertakingRow& r) { return r.sZrodlo == ukProgramme; }), t.end());
}

std::vector<TUndertakingRow> BuildUndertakingsTable(const TUndertakingInput& in)
{
    const auto category = [&](const TUndertakingPart& part, const QString& title, qint64 offset) {
        std::vector<TUndertakingRow> t;
        AddPartRows(t, part, in.rok, in.n);
        AddCategoryTotal(t, title, in.rok);
        AddGroupRows(t, part, ukCategoryExpenditure, in.rok, in.g1, in.g2);
        // Shifted last, because AddPartRows recognises tasks without a programme by a key equal to
        // `n`.
        ShiftProgrammeIds(t, offset);
        return t;
    };
    std::vector<TUndertakingRow> all = category(in.ue, kUndertakingsCategoryA, 0);
    // The offsets leave gaps wider than the negative keys, as long as programme keys do not exceed
    // `in.n`. With `in.n` 100 the second category ends at 10200 and the third starts at 20188.
    for (auto&& rows : {category(in.ppp, kUndertakingsCategoryB, in.n + 10000), category(in.inne, kUndertakingsCategoryC, 2 * in.n + 20000)})
        all.insert(all.end(), rows.begin(), rows.end());
    SortUndertakings(all);
    // Added before sections two and three, so its years run to the last year of the three
    // categories alone.
    AddSectionOneTotal(all, kUndertakingsSection1, in.rok, in.g1, in.g2);

    const auto section = [&](const TUndertakingPart& part, const QString& title, qint64 offset) {
        std::vector<TUndertakingRow> t;
        AddPartRows(t, part, in.rok, in.n);
        // Plain expenditure, unlike in the categories: these rows enter the grand total directly,
        // with no section step between.
        AddGroupRows(t, part, ukExpenditure, in.rok, in.g1, in.g2);
        AddSectionTotal(t, title, in.rok);
        ShiftProgrammeIds(t, offset);
        all.insert(all.end(), t.begin(), t.end());
    };
    section(in.umowy, kUndertakingsSection2, 3 * in.n + 30000);
    section(in.gwarancje, kUndertakingsSection3, 4 * in.n + 40000);
    SortUndertakings(all);
    // Needs the section and expenditure rows of all three sections in place.
    AddGrandTotal(all, in.rok, in.g1, in.g2);
    // Dropped at the very end, after the category and section totals have been summed from them.
    if (in.dropProgrammes) DropProgrammeRows(all);
    return all;
}

}  // namespace tarvo::multiyear
