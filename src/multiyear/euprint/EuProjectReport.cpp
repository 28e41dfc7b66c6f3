/*
 * Turns the task rows of the EU projects into the data of the project print and composes the SQL
 * text that supplies the tasks, their amounts and the totals. Rows of the task list can be folded
 * by EuTasksOnce to one per task; BuildEuProjectReport then walks each task's classification path
 * twice, first to gather the report's level kinds, programmes and legend, then to fill each task's
 * cells against the finished list of kinds. The statements are only built here, so whoever runs
 * them binds the named parameters. The amounts and the totals share one subquery of sums and one
 * version condition, which keeps both counting the same limits.
 */
#include "multiyear/euprint/EuProjectReport.h"

#include "multiyear/eufunds/EuProjectSql.h"

#include <QSet>
#include <algorithm>

namespace tarvo::multiyear {

QString EuProgramLevel() { return QStringLiteral("Program"); }

std::vector<TEuPathItem> EuPath(int id, const TEuPathLookup& klas)
{
    std::vector<TEuPathItem> up;
    QSet<int> seen;
    // A loop in the parents ends the walk instead of hanging it: with 5 under 6 and 6 under 5, a
    // start at 5 collects 5, 6 and gives back 6, 5.
    for (int at = id; at != 0 && !seen.contains(at);) {
        seen.insert(at);
        const std::optional<TEuPathItem> item = klas(at);
        if (!item) break;
        up.push_back(*item);
        at = item->parent;
    }
    std::reverse(up.begin(), up.end());
    return up;
}

TEuProjectReportData BuildEuProjectReport(const std::vector<TEuTaskRow>& tasks, const TEuPathLookup& klas,
                                          const std::function<QString(int idPoziom)>& levelCode,
                                          const std::function<std::optional<TEuCategory>(int idKat)>& category)
{
    TEuProjectReportData out;
    QSet<int> programmes, legend;
    std::vector<std::vector<TEuPathItem>> paths;
    // The paths are kept by task index, so the second pass reads paths[i] for tasks[i] without
    // looking the positions up again.
    paths.reserve(tasks.size());
    const QString program = EuProgramLevel();
    for (const TEuTaskRow& t : tasks) {
        paths.push_back(EuPath(t.idKlasUE, klas));
        bool below = false;
        int base = 0;
        for (const TEuPathItem& p : paths.back()) {
            // Once the programme is found the flag stays set for the rest of the path, so a
            // further position of the same level deeper down counts as an ordinary kind.
            if (!below) {
                if (levelCode(p.idPoziom).trimmed() != program) continue;
                below = true;
                base = p.poziom;
                if (!programmes.contains(p.id)) {
                    programmes.insert(p.id);
                    out.programy.push_back({p.id, p.kod.trimmed(), p.nazwa.trimmed()});
                }
            } else {
                const double depth = p.poziom - base;
                auto kind = std::find_if(out.klas.begin(), out.klas.end(), [&](const TEuKlasRow& k) { return k.idPoziom == p.idPoziom; });
                if (kind == out.klas.end()) {
                    out.klas.push_back({p.idPoziom, depth, 1, p.kod.trimmed(), p.nazwa.trimmed(), levelCode(p.idPoziom).trimmed()});
                } else {
                    // The old mean times its count restores the sum, so the count may only be
                    // raised afterwards. Depths 1, 1, 2 give 1, then (1*1+1)/2 = 1, then (2*1+2)/3
                    // = 1.33. Each task's path counts, so a position shared by two tasks weighs
                    // twice.
                    kind->poziom = (kind->ilosc * kind->poziom + depth) / (kind->ilosc + 1);
                    ++kind->ilosc;
                }
            }
            if (!legend.contains(p.id)) {
                legend.insert(p.id);
                out.legenda.push_back({p.id, p.idPoziom, p.parent, p.kod.trimmed(), p.nazwa.trimmed()});
            }
        }
    }
    // This order must be settled before the texts below are built from it; kinds with equal means
    // stay in the order they were first met.
    std::stable_sort(out.klas.begin(), out.klas.end(), [](const TEuKlasRow& a, const TEuKlasRow& b) { return a.poziom < b.poziom; });
    // Codes compare as text, so "10" comes before "2" under the same parent.
    std::stable_sort(out.legenda.begin(), out.legenda.end(), [](const TEuLegendRow& a, const TEuLegendRow& b) {
        return a.idParent != b.idParent ? a.idParent < b.idParent : a.kod < b.kod;
    });
    // Line n here names the kind whose code stands on line n of every task's klasUE.
    for (const TEuKlasRow& k : out.klas) out.infoKlasUE += k.kodPoziom + QStringLiteral("\r\n");

    for (size_t i = 0; i < tasks.size(); ++i) {
        TEuTaskPrintRow r;
        r.task = tasks[i];
        const std::vector<TEuPathItem>& path = paths[i];
        for (const TEuPathItem& p : path)
            if (levelCode(p.idPoziom).trimmed() == program) {
                r.programUE = p.id;
                break;
            }
        // Every kind gets a line, even when the path lacks it, or the lines of the tasks would
        // shift against each other. With two kinds and a path holding only the first, with code
        // 1.2, the text is "1.2", then "-".
        for (const TEuKlasRow& k : out.klas) {
            auto at = std::find_if(path.begin(), path.end(), [&](const TEuPathItem& p) { return p.idPoziom == k.idPoziom; });
            r.klasUE += (at == path.end() ? QStringLiteral("-") : at->kod.trimmed()) + QStringLiteral("\r\n");
        }
        // A task with idKat 0 has no category and skips the look-up; it prints like one whose
        // category is not found.
        const std::optional<TEuCategory> kat = tasks[i].idKat ? category(tasks[i].idKat) : std::nullopt;
        r.kodKat = kat ? kat->kod.trimmed() : QStringLiteral("-");
        r.nazwaKat = kat ? kat->nazwa.trimmed() : QString();
        out.zadania.push_back(std::move(r));
    }
    return out;
}

// The first row of a task supplies every field but the chapters, and tasks keep the order of their
// first rows. Rows of one task with chapters 80101, 60016, 80101 become one row with "60016,
// 80101".
std::vector<TEuTaskRow> EuTasksOnce(const std::vector<TEuTaskRow>& rows)
{
    std::vector<TEuTaskRow> out;
    std::vector<QStringList> chapters;
    QHash<int, size_t> lineOf;
    for (const TEuTaskRow& r : rows) {
        auto at = lineOf.constFind(r.idZadania);
        if (at == lineOf.cend()) {
            // The index is taken before the push_back, so it is that of the row about to be added;
            // chapters grows in step with out and shares the index.
            at = lineOf.insert(r.idZadania, out.size());
            out.push_back(r);
            chapters.emplace_back();
        }
        const QString chapter = r.rozdzial.trimmed();
        // A task without plan positions arrives with an empty chapter from the outer join and must
        // not leave a stray separator.
        if (!chapter.isEmpty() && !chapters[*at].contains(chapter)) chapters[*at] << chapter;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        chapters[i].sort();
        out[i].rozdzial = chapters[i].join(QStringLiteral(", "));
    }
    return out;
}

QString EuUnitTypeCondition(bool all, const QStringList& ticked, QHash<QString, QString>& params)
{
    // Cleared before the early return too, so values of an earlier call are not bound to a
    // statement that lacks their parameters.
    params.clear();
    if (all) return {};
    // SQL allows no empty IN list, hence at least one value.
    const QStringList values = ticked.isEmpty() ? QStringList{QString()} : ticked;
    QStringList names;
    for (int i = 0; i < values.size(); ++i) {
        const QString name = QStringLiteral("TYP%1").arg(i);
        params.insert(name, values[i]);
        names << QLatin1Char(':') + name;
    }
    return QStringLiteral("j.TYP_JB IN (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

namespace {

// A task's current version: the largest ID_ZHIST that is not a proposal.
const char* const kCurrentVersion =
    "zz.ID_UCHWALY >= 0 AND zz.ID_ZHIST = (SELECT MAX(h.ID_ZHIST) FROM PB_ZADANIA h WHERE h.ID_ZADANIA = zz.ID_ZADANIA AND h.ID_UCHWALY >= 0)";

// The four sums of a task and source, each over its own rows of the task's level (IDD 0): the
// years before the budget year as the budget year wrote them, and the limits of the budget year and
// the two after it as at the resolution (ID_UCHWALY, DATAROZP), as the EU projects window counts
// them whatever budget year each row was written in (a later resolution, open or not, counts
// nowhere); for the sources with a limit of the budget year itself. IDD is compared as an
// expression so that its index (few distinct values) stays out of the plan.
const QString kSourceSums =
    QStringLiteral("(SELECT k.ID_ZADANIA, k.ID_ZF,"
                   " SUM(CASE WHEN k.ROK = :ROK THEN k.KWOTA END) AS KWOTA,"
                   " SUM(CASE WHEN k.ROK < :ROK THEN k.KWOTA END) AS KWOTAP,"
                   " SUM(CASE WHEN k.ROK = :ROKN1 THEN k.KWOTA END) AS KWOTAN1,"
                   " SUM(CASE WHEN k.ROK = :ROKN2 THEN k.KWOTA END) AS KWOTAN2"
                   " FROM PB_ZADANIA_K k WHERE k.IDD + 0 = 0 AND ((k.ROK < :ROK AND k.ROKB = :ROK AND k.ID_UCHWALY >= 0)"
                   " OR (k.ROK >= :ROK AND k.RODZAJ IN ('P', 'Z') AND k.ID_UCHWALY IN ") +
    eusql::kAsAt + QStringLiteral(")) GROUP BY k.ID_ZADANIA, k.ID_ZF HAVING COUNT(CASE WHEN k.ROK = :ROK THEN 1 END) > 0) s");

// Starts with a comma because it continues a select list; the statement must join the subquery as
// s.
QString sums()
{
    return QStringLiteral(", CAST(SUM(s.KWOTA) AS DOUBLE PRECISION) AS KWOTA, CAST(SUM(s.KWOTAP) AS DOUBLE PRECISION) AS KWOTAP,"
                          " CAST(SUM(s.KWOTAN1) AS DOUBLE PRECISION) AS KWOTAN1, CAST(SUM(s.KWOTAN2) AS DOUBLE PRECISION) AS KWOTAN2");
}

// The task table must be aliased zz, and a non-empty condition also needs the units joined as j.
QString where(const QString& unitCondition)
{
    QString w = QStringLiteral(" WHERE ") + QLatin1String(kCurrentVersion);
    if (!unitCondition.isEmpty()) w += QStringLiteral(" AND ") + unitCondition;
    return w;
}

}  // namespace

// The outer joins keep tasks without plan positions or unit, but a unit condition drops those
// without a unit, as a NULL type matches no IN list.
QString EuTaskListSql(const QString& unitCondition)
{
    return QStringLiteral("SELECT DISTINCT zz.KOD_Z, zz.NAZWA, zz.RODZAJ, u.ID_KLAS_UE, u.ID_KAT, b.ROZDZIAL, j.TYP_JB, zz.ID_ZADANIA"
                          " FROM PB_ZADANIA zz JOIN PB_ZADANIA_UE u ON u.ID_UE = zz.ID_UE"
                          " LEFT JOIN PB_BUDZET_J_POZ b ON b.ID_ZADANIA = zz.ID_ZADANIA"
                          " LEFT JOIN PB_S_JB j ON j.ID_JB = zz.ID_JB") +
           where(unitCondition) + QStringLiteral(" ORDER BY zz.KOD_Z, zz.ID_ZADANIA, b.ROZDZIAL");
}

// Takes no unit condition, so it can return tasks that a filtered task list leaves out. A task
// without sums still yields one row, with NULL source type and amounts.
QString EuTaskAmountsSql()
{
    return QStringLiteral("SELECT zz.ID_ZADANIA, zz.RODZAJ, zz.KOD_Z, tf.RODZAJ AS KWAL, tf.KOD") + sums() +
           QStringLiteral(" FROM PB_ZADANIA zz JOIN PB_ZADANIA_UE ue ON ue.ID_UE = zz.ID_UE LEFT JOIN ") + kSourceSums +
           QStringLiteral(" ON s.ID_ZADANIA = zz.ID_ZADANIA"
                          " LEFT JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = s.ID_ZF LEFT JOIN PB_S_TYPY_ZRFIN tf ON tf.ID_TYP = f.ID_TYP") +
           where({}) +
           QStringLiteral(" GROUP BY zz.ID_ZADANIA, zz.RODZAJ, zz.KOD_Z, tf.RODZAJ, tf.KOD"
                          " ORDER BY zz.RODZAJ, zz.KOD_Z, zz.ID_ZADANIA, tf.RODZAJ, tf.KOD");
}

QString EuTotalsSql(const QString& unitCondition)
{
    const QString from = QStringLiteral(" FROM PB_ZADANIA zz JOIN PB_ZADANIA_UE ue ON ue.ID_UE = zz.ID_UE JOIN ") + kSourceSums +
                         QStringLiteral(" ON s.ID_ZADANIA = zz.ID_ZADANIA"
                                        " LEFT JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = s.ID_ZF LEFT JOIN PB_S_TYPY_ZRFIN tf ON tf.ID_TYP = f.ID_TYP"
                                        " LEFT JOIN PB_S_JB j ON j.ID_JB = zz.ID_JB") +
                         where(unitCondition);
    // The second half repeats the same source without grouping by RODZAJ, so its 'S' rows add up
    // all task kinds per source type. Both halves carry the same named parameters, and the order
    // goes by column position because it applies to the whole union.
    return QStringLiteral("SELECT CAST(zz.RODZAJ AS CHAR(1)) AS BM, tf.RODZAJ AS KWAL, tf.KOD") + sums() + from +
           QStringLiteral(" GROUP BY zz.RODZAJ, tf.RODZAJ, tf.KOD UNION ALL SELECT CAST('S' AS CHAR(1)) AS BM, tf.RODZAJ AS KWAL, tf.KOD") +
           sums() + from + QStringLiteral(" GROUP BY tf.RODZAJ, tf.KOD ORDER BY 1, 2, 3");
}

}  // namespace tarvo::multiyear
