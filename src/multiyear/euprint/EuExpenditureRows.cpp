#include "multiyear/euprint/EuExpenditureRows.h"

#include "multiyear/eufunds/EuProjectSql.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace tarvo::multiyear {

namespace {

Decimal zero() { return Decimal::fromInt(0, 2); }

void clearAmounts(TEuExpenditureRow& r)
{
    for (Decimal* d : {&r.bkPozyczki, &r.bkObligacje, &r.bkInne, &r.uePre, &r.uePozyczki, &r.ueObligacje, &r.ueInne, &r.bkRazem,
                       &r.ueRazem, &r.srodkiInne, &r.razem})
        *d = zero();
}

TEuExpenditureRow newRow(TEuExpenditureRowLevel kolej)
{
    TEuExpenditureRow r;
    r.kolej = kolej;
    clearAmounts(r);
    return r;
}

Decimal& columnOf(TEuExpenditureRow& r, TEuColumn c)
{
    switch (c) {
    case TEuColumn::BkPozyczki: return r.bkPozyczki;
    case TEuColumn::BkObligacje: return r.bkObligacje;
    case TEuColumn::BkInne: return r.bkInne;
    case TEuColumn::UePre: return r.uePre;
    case TEuColumn::UePozyczki: return r.uePozyczki;
    case TEuColumn::UeObligacje: return r.ueObligacje;
    case TEuColumn::SrodkiInne: return r.srodkiInne;
    default: return r.ueInne;
    }
}

// The budget-year columns of `from` (the seven of the two origins and the other funds) added into `to`.
void addColumns(TEuExpenditureRow& to, const TEuExpenditureRow& from)
{
    to.bkPozyczki += from.bkPozyczki;
    to.bkObligacje += from.bkObligacje;
    to.bkInne += from.bkInne;
    to.uePre += from.uePre;
    to.uePozyczki += from.uePozyczki;
    to.ueObligacje += from.ueObligacje;
    to.ueInne += from.ueInne;
    to.srodkiInne += from.srodkiInne;
}

void addTotals(TEuExpenditureRow& r)
{
    r.ueRazem = r.uePre + r.uePozyczki + r.ueObligacje + r.ueInne;
    r.bkRazem = r.bkPozyczki + r.bkObligacje + r.bkInne;
    r.razem = r.bkRazem + r.ueRazem + r.srodkiInne;
}

// The path of `id` from the root down to it; a position not found or met twice ends the walk up.
std::vector<TEuKlasItem> pathOf(int id, const TEuKlasLookup& klas)
{
    std::vector<TEuKlasItem> up;
    QSet<int> seen;
    for (int at = id; !seen.contains(at);) {
        seen.insert(at);
        const std::optional<TEuKlasItem> item = klas(at);
        if (!item) break;
        up.push_back(*item);
        at = item->parent;
    }
    std::reverse(up.begin(), up.end());
    return up;
}

// What both statements share: the task's current version in a project, its task-level limit rows
// of the plan and the changes, and the rows' sources. IDD and RODZAJ are compared as expressions:
// their indexes (few distinct values) would otherwise be AND-ed into every look-up of a task's rows,
// which on a county of 600,000 rows turned seconds into minutes.
// The limits are those as at the resolution (a later one, open or not, counts nowhere).
const QString kAmountsFrom = QStringLiteral(
    " FROM PB_ZADANIA z JOIN PB_ZADANIA_UE x ON x.ID_UE = z.ID_UE JOIN PB_ZADANIA_K zk ON zk.ID_ZADANIA = z.ID_ZADANIA"
    " JOIN PB_S_ZRFIN zf ON zf.ID_ZRFIN = zk.ID_ZF"
    " WHERE zk.ID_UCHWALY IN ") + eusql::kAsAt + QStringLiteral(" AND zk.IDD + 0 = 0 AND zk.RODZAJ || '' IN ('P', 'Z') AND z.ID_UCHWALY >= 0"
    " AND z.ID_ZHIST = (SELECT MAX(h.ID_ZHIST) FROM PB_ZADANIA h WHERE h.ID_ZADANIA = z.ID_ZADANIA AND h.ID_UCHWALY >= 0)");

std::vector<TEuAmount> readAmounts(db::Connection& conn, const QString& sql, const QString& budgetYear, const TEuAsAt& r, bool later)
{
    std::vector<TEuAmount> out;
    db::Statement st(conn, sql);
    st.bind(QStringLiteral("ROK"), budgetYear);
    st.bind(QStringLiteral("ID_UCHWALY"), r.idUchwaly);
    st.bind(QStringLiteral("DATAROZP"), r.dataRozp.isValid() ? QVariant(r.dataRozp) : QVariant());
    st.execute();
    while (st.next()) {
        TEuAmount a;
        a.idUe = int(st.intValue(0));
        a.idZadania = int(st.intValue(1));
        a.nazwa = st.value(2).toString().trimmed();
        a.nazwaP = st.value(3).toString().trimmed();
        a.idKlasUE = st.isNull(4) ? 0 : int(st.intValue(4));
        if (later) a.rok = st.value(5).toString();
        else a.idZrFin = int(st.intValue(5));
        a.pochodzenie = st.isNull(6) ? 0 : int(st.intValue(6));
        const QVariant kwota = st.value(7);
        a.kwota = kwota.isNull() ? zero() : kwota.value<Decimal>().rescaled(2);
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace

QString EuBudgetYearAmountsSql()
{
    return QStringLiteral("SELECT x.ID_UE, z.ID_ZADANIA, MAX(z.NAZWA), MAX(x.NAZWA), MAX(x.ID_KLAS_UE), zf.ID_ZRFIN, zf.POCHODZENIE,"
                          " CAST(SUM(zk.KWOTA) AS NUMERIC(18, 2))") +
           kAmountsFrom + QStringLiteral(" AND zk.ROK = :ROK GROUP BY x.ID_UE, z.ID_ZADANIA, zf.ID_ZRFIN, zf.POCHODZENIE");
}

QString EuLaterAmountsSql()
{
    return QStringLiteral("SELECT x.ID_UE, z.ID_ZADANIA, MAX(z.NAZWA), MAX(x.NAZWA), MAX(x.ID_KLAS_UE), zk.ROK, zf.POCHODZENIE,"
                          " CAST(SUM(zk.KWOTA) AS NUMERIC(18, 2))") +
           kAmountsFrom + QStringLiteral(" AND zk.ROK > :ROK GROUP BY x.ID_UE, z.ID_ZADANIA, zk.ROK, zf.POCHODZENIE");
}

std::vector<TEuAmount> ReadEuBudgetYearAmounts(db::Connection& conn, const QString& budgetYear, const TEuAsAt& r)
{
    return readAmounts(conn, EuBudgetYearAmountsSql(), budgetYear, r, false);
}

std::vector<TEuAmount> ReadEuLaterAmounts(db::Connection& conn, const QString& budgetYear, const TEuAsAt& r)
{
    return readAmounts(conn, EuLaterAmountsSql(), budgetYear, r, true);
}

TEuColumn EuColumnOf(int pochodzenie, int idZrFin, const TEuSourceLists& lists)
{
    if (pochodzenie == 1) {
        if (lists.bkLoans.contains(idZrFin)) return TEuColumn::BkPozyczki;
        if (lists.bkBonds.contains(idZrFin)) return TEuColumn::BkObligacje;
        return TEuColumn::BkInne;
    }
    if (pochodzenie == 2) {
        if (lists.uePre.contains(idZrFin)) return TEuColumn::UePre;
        if (lists.ueLoans.contains(idZrFin)) return TEuColumn::UePozyczki;
        if (lists.ueBonds.contains(idZrFin)) return TEuColumn::UeObligacje;
        return TEuColumn::UeInne;
    }
    if (pochodzenie == 3) return TEuColumn::SrodkiInne;
    return TEuColumn::None;
}

QString EuKlasyfikacja(int id, const TEuKlasLookup& klas)
{
    const std::vector<TEuKlasItem> path = pathOf(id, klas);
    QString text;
    for (auto it = path.rbegin(); it != path.rend(); ++it) text += it->kod + QLatin1Char(' ');
    return text.left(kEuKlasyfikacjaWidth);
}

std::vector<TEuExpenditureRow> BuildEuExpenditureRows(const QString& budgetYear, const std::vector<TEuAmount>& budgetYearAmounts,
                                                      const std::vector<TEuAmount>& laterAmounts, const TEuSourceLists& lists,
                                                      const TEuKlasLookup& klas)
{
    // The projects by ID_UE; each holds its budget-year columns from the start, so the detail rows
    // of the budget year are never kept.
    std::map<int, TEuExpenditureRow> projects;
    for (const TEuAmount& a : budgetYearAmounts) {
        auto it = projects.find(a.idUe);
        if (it == projects.end()) {
            TEuExpenditureRow p = newRow(TEuExpenditureRowLevel::Project);
            p.idUe = a.idUe;
            p.nazwa = a.nazwa;
            p.nazwaP = a.nazwaP;
            p.idKlasUE = a.idKlasUE;
            p.klasyfikacjaUE = EuKlasyfikacja(a.idKlasUE, klas);
            it = projects.emplace(a.idUe, std::move(p)).first;
        }
        const TEuColumn c = EuColumnOf(a.pochodzenie, a.idZrFin, lists);
        if (c != TEuColumn::None) columnOf(it->second, c) += a.kwota;
    }

    // Classification rows: each project's sums added into its own position and every ancestor.
    std::map<int, TEuExpenditureRow> positions;
    std::map<int, std::vector<int>> pathIds;  // position -> ids from the root down to it
    for (const auto& [idUe, p] : projects) {
        const std::vector<TEuKlasItem> path = pathOf(p.idKlasUE, klas);
        std::vector<int> ids;
        for (const TEuKlasItem& item : path) {
            ids.push_back(item.id);
            auto it = positions.find(item.id);
            if (it == positions.end()) {
                TEuExpenditureRow k = newRow(TEuExpenditureRowLevel::Classification);
                k.idKlasUE = item.id;
                k.nazwaP = item.nazwa;
                for (int id : ids) k.ueKolej += QString::number(id) + QLatin1Char(' ');
                it = positions.emplace(item.id, std::move(k)).first;
                pathIds.emplace(item.id, ids);
            }
            addColumns(it->second, p);
        }
    }

    TEuExpenditureRow total = newRow(TEuExpenditureRowLevel::Total);
    total.nazwaP = QStringLiteral("Wydatki");
    for (const auto& [idUe, p] : projects) addColumns(total, p);
    addTotals(total);
    for (auto& [idUe, p] : projects) addTotals(p);
    for (auto& [id, k] : positions) addTotals(k);

    // Later years: a project without a budget-year row gets a zero row of the budget year labelled
    // with its task's name; each year of a project is one row.
    std::map<std::pair<int, QString>, TEuExpenditureRow> years;
    for (const TEuAmount& a : laterAmounts) {
        if (!projects.count(a.idUe)) {
            TEuExpenditureRow p = newRow(TEuExpenditureRowLevel::Project);
            p.idUe = a.idUe;
            p.rok = budgetYear;
            p.nazwaP = a.nazwa;
            p.idKlasUE = a.idKlasUE;
            p.klasyfikacjaUE = EuKlasyfikacja(a.idKlasUE, klas);
            projects.emplace(a.idUe, std::move(p));
        }
        auto it = years.find({a.idUe, a.rok});
        if (it == years.end()) {
            TEuExpenditureRow y = newRow(TEuExpenditureRowLevel::Year);
            y.idUe = a.idUe;
            y.nazwaP = a.rok;
            y.rok = a.rok;
            y.idKlasUE = a.idKlasUE;
            it = years.emplace(std::pair{a.idUe, a.rok}, std::move(y)).first;
        }
        TEuExpenditureRow& y = it->second;
        if (a.pochodzenie == 1) y.bkRazem += a.kwota;
        else if (a.pochodzenie == 2) y.ueRazem += a.kwota;
        else if (a.pochodzenie == 3) y.srodkiInne += a.kwota;
        y.razem = y.bkRazem + y.ueRazem + y.srodkiInne;
    }

    // Print order: the total, the positions by their paths, each followed by the projects on it (by
    // ID_UE) and each project by its years; projects on no position last.
    std::vector<TEuExpenditureRow> out{total};
    QHash<int, std::vector<int>> onPosition;
    std::vector<int> elsewhere;
    for (const auto& [idUe, p] : projects) {
        if (positions.count(p.idKlasUE)) onPosition[p.idKlasUE].push_back(idUe);
        else elsewhere.push_back(idUe);
    }
    const auto putProject = [&](int idUe) {
        out.push_back(projects.at(idUe));
        for (auto it = years.lower_bound({idUe, QString()}); it != years.end() && it->first.first == idUe; ++it) out.push_back(it->second);
    };
    std::vector<int> order;
    for (const auto& [id, k] : positions) order.push_back(id);
    std::sort(order.begin(), order.end(), [&pathIds](int a, int b) { return pathIds.at(a) < pathIds.at(b); });
    for (int id : order) {
        out.push_back(positions.at(id));
        for (int idUe : onPosition.value(id)) putProject(idUe);
    }
    for (int idUe : elsewhere) putProject(idUe);
    return out;
}

}  // namespace tarvo::multiyear
