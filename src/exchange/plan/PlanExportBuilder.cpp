/*
 * Reads one unit's budget plan from the database and shapes it into the tables of an exchange
 * file. The builder's calls go in a fixed order: FillExportTables runs the SELECTs into source_,
 * CopyExportTables derives file_ from source_, and AssignTo gives the file_ tables to the XML
 * dataset. While filling, the ids of the versions, tasks and sources are collected first and then
 * bound as lists into the statements that depend on them. The free functions before the builder
 * settle the export case, the task date, the kind of a position and the header values without
 * touching its state.
 */
#include "exchange/plan/PlanExportBuilder.h"

#include "core/mainwindow/dmMain.h"
#include "exchange/DatasetRead.h"
#include "exchange/codec/XMLDataset.h"
#include "organ_budget/SqlLines.h"
#include "platform/db/Connection.h"

#include <QSet>
#include <cmath>

namespace tarvo::exchange {
namespace {

using organ_budget::BindIds;

// The resolution tested here is the one of PB_BUDZET_O, while the joined PB_BUDZET_J rows may
// carry another ID_UCHWALY; fill collects those others in r2_. The joins can return one IDSPRAW
// several times, so the reader removes duplicates.
const QString kVersionSetBudget = QStringLiteral(
    "SELECT budj.IDSPRAW FROM PB_BUDZET_J budj"
    " JOIN PB_BUDZET_O_J budoj ON (budj.IDSPRAW = budoj.ID_BUD_J)"
    " JOIN PB_BUDZET_O budo ON (budo.IDSPRAW = budoj.IDSPRAW)"
    " WHERE budo.ID_UCHWALY = :ID_UCHWALY AND budj.ID_JB = :JB");
// Unlike the budget set, this one goes by the version's own ID_UCHWALY and also demands the year.
const QString kVersionSetAll =
    QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :ID_UCHWALY AND ID_JB = :JB AND ROK = :ROK");

struct RevenueRow {
    const char* par;
    const char* kind;
};
// Matched on the whole text, so "201" is found but "2010" is not. The keys are unique, hence the
// order of the rows has no effect.
constexpr RevenueRow kRevenueParagraphs[] = {
    {"201", "Zlecone"},         {"211", "Zlecone"},         {"221", "Zlecone"},         {"631", "Zlecone"},
    {"641", "Zlecone"},         {"651", "Zlecone"},         {"202", "PorozumieniaAR"},  {"212", "PorozumieniaAR"},
    {"222", "PorozumieniaAR"},  {"632", "PorozumieniaAR"},  {"642", "PorozumieniaAR"},  {"652", "PorozumieniaAR"},
    {"231", "PorozumieniaJST"}, {"232", "PorozumieniaJST"}, {"233", "PorozumieniaJST"}, {"630", "PorozumieniaJST"},
    {"661", "PorozumieniaJST"}, {"662", "PorozumieniaJST"}, {"663", "PorozumieniaJST"}, {"664", "PorozumieniaJST"},
};

}  // namespace

// A podtyp of 0 outweighs the allPlans choice: (true, 0) still gives BudgetResolution, and
// allPlans counts just for the other subtypes.
TPlanExportCase PlanExportCaseOf(bool allPlans, int podtyp)
{
    if (podtyp == 0) return TPlanExportCase::BudgetResolution;
    return allPlans ? TPlanExportCase::AllPlans : TPlanExportCase::ChosenPlans;
}

// The later of the resolution's date and 1 January of its budget year. With rokb "2024", a
// resolution of 2023-12-20 gives 2024-01-01, and one of 2024-03-15 keeps its own date. A rokb that
// is not a number becomes year 0, which QDate holds invalid, so dataU is used; when both are
// unusable the result is an invalid date.
QDate TaskVersionDate(const TPlanExportResolution& r)
{
    const QDate yearStart(r.rokb.trimmed().toInt(), 1, 1);
    if (!r.dataU.isValid()) return yearStart;
    return yearStart.isValid() && yearStart > r.dataU ? yearStart : r.dataU;
}

// A paragraph missing from the table, an empty one included, counts as "Wlasne".
QString RevenueParagraphKind(const QString& par)
{
    for (const RevenueRow& row : kRevenueParagraphs)
        if (par == QLatin1String(row.par)) return QLatin1String(row.kind);
    return QStringLiteral("Wlasne");
}

// The task group's code gives the first answer for rZadBest, and the paragraph of a "D" position
// may then replace it. Example: kod0 "200" with przeplyw "D" and par "231" gives "PorozumieniaJST"
// while ekspZadBestia is off, and "Zlecone" when it is on; rodzZad stays "200" in both cases.
TPositionKind PositionKindOf(const std::optional<TPositionTask>& task, const QString& przeplyw, const QString& par,
                             bool ekspZadBestia)
{
    TPositionKind k;
    // Without a task both texts stay empty, yet rZadBest below still gets its default "Wlasne".
    if (task) {
        k.rodzZad = task->kod0;
        k.typPg = task->typPg;
    }
    k.rZadBest = QStringLiteral("Wlasne");
    if (k.rodzZad == QLatin1String("200")) k.rZadBest = QStringLiteral("Zlecone");
    else if (k.rodzZad == QLatin1String("300")) k.rZadBest = QStringLiteral("PorozumieniaAR");
    else if (k.rodzZad == QLatin1String("400")) k.rZadBest = QStringLiteral("PorozumieniaJST");
    // Has to follow the group test, because it replaces that result even when the paragraph yields
    // plain "Wlasne".
    if (przeplyw == QLatin1String("D") && !ekspZadBestia) k.rZadBest = RevenueParagraphKind(par);
    // A typPg other than "G" or "P" leaves tPgBest empty, which computePositionKinds stores as
    // NULL.
    if (k.typPg == QLatin1String("G")) k.tPgBest = QStringLiteral("Gminna");
    else if (k.typPg == QLatin1String("P")) k.tPgBest = QStringLiteral("Powiatowa");
    return k;
}

// A closed or empty dataset gives the default-constructed value, so a caller has to be ready for a
// result without a resolution.
TPlanExportResolution CurrentPlanExportResolution(core::TdtmMain& dm)
{
    TPlanExportResolution r;
    const data::DataSet& u = dm.qryUchwaly;
    if (!u.Active() || u.IsEmpty()) return r;
    r.id = u.FieldByName("ID_UCHWALY").AsInteger();
    r.dataU = u.FieldByName("DATA_U").AsDate();
    r.rokb = u.FieldByName("ROKB").AsString().trimmed();
    r.podtyp = u.FieldByName("PODTYP").AsInteger();
    r.nrU = u.FieldByName("NR_U").AsString();
    return r;
}

// The unit, login and time come from the caller, the rest from the main module. With no current
// resolution the three fields read from it keep their defaults, while the year and VerDB are
// filled all the same.
TPlanHeader PlanHeaderOf(core::TdtmMain& dm, int jb, const QString& login, const QDateTime& now)
{
    TPlanHeader h;
    h.jb = jb;
    h.rokBudzetowy = dm.CurrentYear();
    h.uzytkownik = login;
    h.dataWykonania = now;
    const data::DataSet& u = dm.qryUchwaly;
    if (u.Active() && !u.IsEmpty()) {
        h.idUchwaly = u.FieldByName("ID_UCHWALY").AsInteger();
        h.typSpr = u.FieldByName("TYPSPR").AsString().trimmed();
        h.podtyp = u.FieldByName("PODTYP").AsInteger();
    }
    h.verBazy = dm.GetConfStr(QStringLiteral("VerDB"));
    return h;
}

TPlanExportBuilder::TPlanExportBuilder(db::Connection& conn, TPlanExportSettings settings)
    : conn_(conn), settings_(std::move(settings))
{
}

// Both arms of a UNION call this with the same slot and different aliases, which keeps their
// column lists parallel.
QString TPlanExportBuilder::cols(int slot, const QString& alias) const { return DatasetColumns(PlanDataset(slot), alias); }

// Returns the condition text and adds its ids to params, so the same map must later be bound to
// the statement. versions_ has to be resolved before. The prefixes L, R2_, T and S keep different
// lists apart within one statement; a second use of the versions in it passes the same list under
// the same prefix.
QString TPlanExportBuilder::inVersions(const QString& column, QVariantMap& params) const
{
    const organ_budget::TBoundList l = BindIds(column, versions_, QStringLiteral("L"));
    params.insert(l.params);
    return l.condition;
}

// Outside the budget case this adds nothing to params and relies on :ID_UCHWALY, which the base
// map of fill already holds.
QString TPlanExportBuilder::inResolutions(const QString& column, QVariantMap& params) const
{
    if (settings_.exportCase != TPlanExportCase::BudgetResolution) return column + QStringLiteral(" = :ID_UCHWALY");
    const organ_budget::TBoundList l = BindIds(column, r2_, QStringLiteral("R2_"));
    params.insert(l.params);
    return l.condition;
}

// The table is made anew from its definition, so rows of an earlier run cannot remain. A database
// error leaves it partly read; FillExportTables then empties the tables.
void TPlanExportBuilder::readInto(int slot, const QString& select, const QVariantMap& params)
{
    const TPlanDatasetDef& def = PlanDataset(slot);
    TExchangeTable& t = source_[size_t(slot)];
    t = MakePlanTable(def);
    if (OnStatement) OnStatement(slot, select, params);
    ReadDatasetRows(conn_, def, select, params, t);
}

// Collects tasks_, the list that bounds the tasks, their amounts and their years. The seeds are
// the unit's task rows in force on DATA_U that have a position other than 'Z' in the chosen
// versions, or that belong to an EU project or a programme; TaskChains then works from the pairs
// of ID_ZADANIA and ID_ZHIST. Tasks of 'Z' positions are fetched by the second arm of the task
// query in fill.
void TPlanExportBuilder::buildTaskList(const QVariantMap& base)
{
    // A copy, since inVersions adds list parameters that must not leak into the statements run
    // from base later.
    QVariantMap p = base;
    const QString seed = QStringLiteral(
                             "SELECT zad.ID_ZADANIA, zad.ID_ZHIST FROM PB_ZADANIA zad"
                             " WHERE zad.ID_JB = :JB AND :DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0"
                             " AND (EXISTS (SELECT 1 FROM PB_BUDZET_J_POZ budp WHERE budp.ID_ZADANIA = zad.ID_ZADANIA AND %1"
                             " AND budp.PRZEPLYW <> 'Z')"
                             " OR zad.ID_UE IN (SELECT ID_UE FROM PB_ZADANIA_UE)"
                             " OR zad.ID_PROG IN (SELECT ID_PROG FROM PB_S_PROGRAMY_WPI))")
                             .arg(inVersions(QStringLiteral("budp.IDSPRAW"), p));
    std::vector<std::pair<int, int>> seeds;
    {
        // Slot -1 tells the callback that the statement feeds a helper list and not a dataset.
        if (OnStatement) OnStatement(-1, seed, p);
        db::Statement q(conn_, seed);
        q.bindAll(p);
        q.execute();
        while (q.next()) seeds.emplace_back(int(q.intValue(0)), int(q.intValue(1)));
    }
    tasks_ = TaskChains(conn_, seeds, base.value(QStringLiteral("DATA_U")), [this](const QString& sql, const QVariantMap& p) {
        if (OnStatement) OnStatement(-1, sql, p);
    });
}

// Joins in memory: a position's ID_ZADANIA leads to its task, the task's GRUPA_WZP to KOD_0, and
// PositionKindOf turns these into the four computed fields. It reads source_, so the tasks and the
// positions must both be loaded before.
void TPlanExportBuilder::computePositionKinds()
{
    QHash<int, QString> groups;
    {
        const QString sql = QStringLiteral("SELECT ID_GRZ, KOD_0 FROM PB_S_GRUPYZ");
        if (OnStatement) OnStatement(-1, sql, {});
        db::Statement q(conn_, sql);
        q.execute();
        while (q.next()) groups.insert(int(q.intValue(0)), q.value(1).toString());
    }
    const TExchangeTable& tasks = source_[kPlanTasks];
    const int tId = tasks.FieldIndex(u"ID_ZADANIA"), tGroup = tasks.FieldIndex(u"GRUPA_WZP"), tTyp = tasks.FieldIndex(u"TYP_PG");
    QHash<qint64, TPositionTask> byId;
    for (int r = 0; r < tasks.RowCount(); ++r) {
        const qint64 id = tasks.Value(r, tId).toLongLong();
        // The task query can return several rows with one ID_ZADANIA; the first one read decides.
        if (byId.contains(id)) continue;
        // An unknown group gives an empty code, which PositionKindOf treats as "Wlasne".
        byId.insert(id, {groups.value(tasks.Value(r, tGroup).toInt()), tasks.Value(r, tTyp).toString()});
    }
    TExchangeTable& pos = source_[kPlanPositions];
    const int pTask = pos.FieldIndex(u"ID_ZADANIA"), pFlow = pos.FieldIndex(u"PRZEPLYW"), pPar = pos.FieldIndex(u"PAR");
    const int fRodz = pos.FieldIndex(u"RODZ_ZAD"), fBest = pos.FieldIndex(u"R_ZAD_BEST"), fTyp = pos.FieldIndex(u"TYP_PG"),
              fTpg = pos.FieldIndex(u"T_PG_BEST");
    for (int r = 0; r < pos.RowCount(); ++r) {
        std::optional<TPositionTask> task;
        // A NULL task and an id missing from the loaded tasks end the same way: the position is
        // classified without a task.
        if (!pos.IsNull(r, pTask)) {
            const auto it = byId.constFind(pos.Value(r, pTask).toLongLong());
            if (it != byId.cend()) task = *it;
        }
        const TPositionKind k = PositionKindOf(task, pos.Value(r, pFlow).toString(), pos.Value(r, pPar).toString(), settings_.ekspZadBestia);
        // A computed text left empty travels as NULL.
        auto text = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        pos.SetValue(r, fRodz, text(k.rodzZad));
        pos.SetValue(r, fBest, text(k.rZadBest));
        pos.SetValue(r, fTyp, text(k.typPg));
        pos.SetValue(r, fTpg, text(k.tPgBest));
    }
}

// Loads source_ and pairing_ for unit_. The order matters: versions_ and r2_ first, since the list
// conditions read them, then tasks_ before the task queries, and sources_ before the sources and
// their types. A database error leaves through FillExportTables, which discards the partial
// result.
void TPlanExportBuilder::fill()
{
    const TPlanExportResolution& r = settings_.resolution;
    const bool budget = settings_.exportCase == TPlanExportCase::BudgetResolution;
    // Two dates travel here. Tasks are chosen by DATA_U, which may be moved to the start of the
    // budget year, and programmes by DATA, the resolution's unchanged date: for budget year 2024
    // and a resolution of 2023-12-20 they are 2024-01-01 and 2023-12-20.
    QVariantMap base{{QStringLiteral("ID_UCHWALY"), r.id},
                     {QStringLiteral("JB"), unit_},
                     {QStringLiteral("ROK"), settings_.rok},
                     {QStringLiteral("DATA_U"), TaskVersionDate(r)},
                     {QStringLiteral("DATA"), r.dataU}};
    // The versions of the case, resolved once: every statement then reads them through the
    // index of its version column instead of testing each row against the choice.
    versions_.clear();
    // Chosen versions are taken from the settings as they stand, without a query.
    if (settings_.exportCase == TPlanExportCase::ChosenPlans) {
        versions_ = settings_.versions;
    } else {
        const QString sql = settings_.exportCase == TPlanExportCase::AllPlans ? kVersionSetAll : kVersionSetBudget;
        if (OnStatement) OnStatement(-1, sql, base);
        db::Statement q(conn_, sql);
        q.bindAll(base);
        q.execute();
        // Keeps the first occurrence of an id and the server's order, so the bound list holds a
        // version once even if several PB_BUDZET_O_J rows lead to it.
        QSet<int> seen;
        while (q.next()) {
            const int id = int(q.intValue(0));
            if (!seen.contains(id)) {
                seen.insert(id);
                versions_.push_back(id);
            }
        }
    }
    r2_.clear();
    // Budget case alone: the resolutions under which the joined versions were entered, for any
    // unit. In the other cases r2_ stays empty and inResolutions does not look at it.
    if (budget) {
        const QString sql = QStringLiteral("SELECT DISTINCT budj.ID_UCHWALY FROM PB_BUDZET_J budj"
                                           " JOIN PB_BUDZET_O_J budoj ON (budj.IDSPRAW = budoj.ID_BUD_J)"
                                           " JOIN PB_BUDZET_O budo ON (budo.IDSPRAW = budoj.IDSPRAW)"
                                           " WHERE budo.ID_UCHWALY = :ID_UCHWALY AND budj.ID_UCHWALY IS NOT NULL");
        if (OnStatement) OnStatement(-1, sql, base);
        db::Statement q(conn_, sql);
        q.bindAll(base);
        q.execute();
        while (q.next()) r2_.push_back(int(q.intValue(0)));
    }
    // Placeholders are filled in two rounds. The caller's arg puts in the column lists and writes
    // "%1" and "%2" back as text; here each list function replaces the lowest number left, so the
    // functions must stand in the order of those numbers. They also add their ids to p, which is
    // why they run before readInto.
    auto run = [&](int slot, const QString& text, const auto&... lists) {
        QVariantMap p = base;
        QString sql = text;
        ((sql = sql.arg(lists(p))), ...);
        readInto(slot, sql, p);
    };
    // The condition is built when run calls the function, so its parameters land in the map of
    // that very statement.
    auto versions = [&](const QString& col) { return [this, col](QVariantMap& p) { return inVersions(col, p); }; };
    auto resolutions = [&](const QString& col) { return [this, col](QVariantMap& p) { return inResolutions(col, p); }; };
    // Reads tasks_ when called, so a run that uses it must come after buildTaskList.
    auto taskList = [&](const QString& col) {
        return [this, col](QVariantMap& p) {
            const organ_budget::TBoundList l = BindIds(col, tasks_, QStringLiteral("T"));
            p.insert(l.params);
            return l.condition;
        };
    };

    // In the order the positions need: the tasks before the positions' computed fields.
    run(kPlanVersions, QStringLiteral("SELECT %1 FROM PB_BUDZET_J budj WHERE %2 ORDER BY budj.DATAROZP, budj.IDSPRAW")
                           .arg(cols(kPlanVersions, QStringLiteral("budj")), QStringLiteral("%1")),
        versions(QStringLiteral("budj.IDSPRAW")));
    buildTaskList(base);
    // The second arm brings the tasks of 'Z' positions, whose ID_UCHWALY holds the version's
    // number with either sign: version 57 matches tasks with 57 or -57. The first arm demands
    // ID_UCHWALY >= 0 and so cannot return the negative ones. UNION merges a row found by both.
    run(kPlanTasks,
        QStringLiteral("SELECT %1 FROM PB_ZADANIA zad WHERE %3 AND :DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0"
                       " UNION SELECT %2 FROM PB_ZADANIA zw JOIN PB_BUDZET_J_POZ bj ON (zw.ID_ZADANIA = bj.ID_ZADANIA)"
                       " WHERE (zw.ID_UCHWALY = -bj.IDSPRAW OR zw.ID_UCHWALY = bj.IDSPRAW) AND bj.PRZEPLYW = 'Z' AND %4")
            .arg(cols(kPlanTasks, QStringLiteral("zad")), cols(kPlanTasks, QStringLiteral("zw")), QStringLiteral("%1"), QStringLiteral("%2")),
        taskList(QStringLiteral("zad.ID_ZADANIA")), versions(QStringLiteral("bj.IDSPRAW")));
    // CopyExportTables appends in reading order, so this sort is also the order of the positions
    // in the file.
    run(kPlanPositions, QStringLiteral("SELECT %1 FROM PB_BUDZET_J_POZ budp WHERE %2 ORDER BY budp.IDSPRAW, budp.IDD")
                            .arg(cols(kPlanPositions, QStringLiteral("budp")), QStringLiteral("%1")),
        versions(QStringLiteral("budp.IDSPRAW")));
    computePositionKinds();
    // Besides the rows of the listed tasks, this takes the rows of the unit's tasks entered under
    // the case's resolutions, even if the task is not in tasks_.
    run(kPlanTaskAmounts,
        QStringLiteral("SELECT %1 FROM PB_ZADANIA_K zk WHERE %3"
                       " UNION SELECT %2 FROM PB_ZADANIA zad JOIN PB_ZADANIA_K zk2 ON (zk2.ID_ZADANIA = zad.ID_ZADANIA)"
                       " WHERE zad.ID_JB = :JB AND %4")
            .arg(cols(kPlanTaskAmounts, QStringLiteral("zk")), cols(kPlanTaskAmounts, QStringLiteral("zk2")), QStringLiteral("%1"),
                 QStringLiteral("%2")),
        taskList(QStringLiteral("zk.ID_ZADANIA")), resolutions(QStringLiteral("zk2.ID_UCHWALY")));
    // The budget case adds the years of the unit's tasks tied to an EU project or programme, with
    // no test of their dates, so it can reach task rows that tasks_ leaves out.
    run(kPlanTaskYears,
        budget ? QStringLiteral("SELECT %1 FROM PB_ZADANIA_R zr WHERE %2 OR zr.ID_ZADANIA IN (SELECT ID_ZADANIA FROM PB_ZADANIA"
                                " WHERE (ID_UE IN (SELECT ID_UE FROM PB_ZADANIA_UE) OR ID_PROG IN (SELECT ID_PROG FROM PB_S_PROGRAMY_WPI))"
                                " AND ID_JB = :JB)")
                     .arg(cols(kPlanTaskYears, QStringLiteral("zr")), QStringLiteral("%1"))
               : QStringLiteral("SELECT %1 FROM PB_ZADANIA_R zr WHERE %2").arg(cols(kPlanTaskYears, QStringLiteral("zr")), QStringLiteral("%1")),
        taskList(QStringLiteral("zr.ID_ZADANIA")));
    // The sources of the financing rows, and those the positions name themselves, so that the
    // receiver can translate every source a position carries.
    {
        QVariantMap p = base;
        // An ID_ZRFIN of 0 means that the position names no source and is kept out. UNION removes
        // repeated ids across the three arms.
        const QString sql = QStringLiteral(
                                "SELECT zk.ID_ZF FROM PB_BUDZET_J_POZ budp JOIN PB_ZADANIA_K zk ON (zk.IDD = budp.IDD + 0) WHERE %1"
                                " UNION SELECT zk2.ID_ZF FROM PB_ZADANIA zad JOIN PB_ZADANIA_K zk2 ON (zk2.ID_ZADANIA = zad.ID_ZADANIA)"
                                " WHERE zad.ID_JB = :JB AND %2"
                                " UNION SELECT pos.ID_ZRFIN FROM PB_BUDZET_J_POZ pos WHERE %3 AND pos.ID_ZRFIN <> 0")
                                .arg(inVersions(QStringLiteral("budp.IDSPRAW"), p), inResolutions(QStringLiteral("zk2.ID_UCHWALY"), p),
                                     inVersions(QStringLiteral("pos.IDSPRAW"), p));
        if (OnStatement) OnStatement(-1, sql, p);
        db::Statement q(conn_, sql);
        q.bindAll(p);
        q.execute();
        // The builder can be filled again, so the previous run's ids have to go first.
        sources_.clear();
        while (q.next())
            if (!q.isNull(0)) sources_.push_back(int(q.intValue(0)));
    }
    // Usable from here on, because sources_ has just been read.
    auto sourceList = [&](const QString& col) {
        return [this, col](QVariantMap& p) {
            const organ_budget::TBoundList l = BindIds(col, sources_, QStringLiteral("S"));
            p.insert(l.params);
            return l.condition;
        };
    };
    run(kPlanSources, QStringLiteral("SELECT %1 FROM PB_S_ZRFIN zrf WHERE %2").arg(cols(kPlanSources, QStringLiteral("zrf")), QStringLiteral("%1")),
        sourceList(QStringLiteral("zrf.ID_ZRFIN")));
    // Limited to the types of the exported sources through the same id list.
    run(kPlanSourceTypes,
        QStringLiteral("SELECT %1 FROM PB_S_TYPY_ZRFIN tzf WHERE tzf.ID_TYP IN (SELECT zrf.ID_TYP FROM PB_S_ZRFIN zrf WHERE %2)")
            .arg(cols(kPlanSourceTypes, QStringLiteral("tzf")), QStringLiteral("%1")),
        sourceList(QStringLiteral("zrf.ID_ZRFIN")));
    // Taken whole, with no test of unit or date, whereas the programmes below must be in force on
    // the resolution's date.
    run(kPlanEuProjects, QStringLiteral("SELECT %1 FROM PB_ZADANIA_UE ue").arg(cols(kPlanEuProjects, QStringLiteral("ue"))));
    run(kPlanProgrammes, QStringLiteral("SELECT %1 FROM PB_S_PROGRAMY_WPI pr WHERE :DATA BETWEEN pr.DATA_OD AND pr.DATA_DO")
                             .arg(cols(kPlanProgrammes, QStringLiteral("pr"))));
    // Remarks of the versions (through their positions) and of the positions.
    run(kPlanRemarks,
        QStringLiteral("SELECT %1 FROM PB_BUDZET_J_POZ jp JOIN PB_UWAGI uw ON (uw.IDD = jp.IDD) WHERE %3"
                       " UNION SELECT %2 FROM PB_UWAGI uw2 WHERE uw2.IDSPRAW IN (SELECT jp.IDSPRAW FROM PB_BUDZET_J_POZ jp WHERE %4)")
            .arg(cols(kPlanRemarks, QStringLiteral("uw")), cols(kPlanRemarks, QStringLiteral("uw2")), QStringLiteral("%1"), QStringLiteral("%2")),
        versions(QStringLiteral("jp.IDSPRAW")), versions(QStringLiteral("jp.IDSPRAW")));
    run(kPlanTaskTypes, QStringLiteral("SELECT %1 FROM PB_S_TYPY_WPF tw").arg(cols(kPlanTaskTypes, QStringLiteral("tw"))));
    // The current resolution is added by its own condition, since r2_ holds it only when a joined
    // version was entered under it.
    if (budget)
        run(kPlanResolutions, QStringLiteral("SELECT %1 FROM PB_UCHWALY u WHERE %2 OR u.ID_UCHWALY = :ID_UCHWALY ORDER BY u.ID_UCHWALY DESC")
                                  .arg(cols(kPlanResolutions, QStringLiteral("u")), QStringLiteral("%1")),
            resolutions(QStringLiteral("u.ID_UCHWALY")));
    else
        run(kPlanResolutions, QStringLiteral("SELECT %1 FROM PB_UCHWALY u WHERE u.ID_UCHWALY = :ID_UCHWALY").arg(cols(kPlanResolutions, QStringLiteral("u"))));
    run(kPlanUnit, QStringLiteral("SELECT %1 FROM PB_S_JB jb WHERE jb.ID_JB = :JB").arg(cols(kPlanUnit, QStringLiteral("jb"))));

    // The financing rows of the positions without a source of their own. (In the joins from the
    // positions to their financing rows, "+ 0" keeps the server from reading every financing row
    // and looking its position up: the positions come by their version, the rows by IDD.)
    pairing_.clear();
    // Keyed by IDD, with the sources in ascending order: financing rows (12, 5) and (12, 3) give
    // pairing_[12] = {3, 5}. CopyExportTables looks the positions up here.
    QVariantMap p = base;
    const QString pairing = QStringLiteral("SELECT zk.IDD, zk.ID_ZF FROM PB_BUDZET_J_POZ budp JOIN PB_ZADANIA_K zk ON (zk.IDD = budp.IDD + 0)"
                                           " WHERE %1 AND budp.ID_ZRFIN = 0 ORDER BY zk.IDD, zk.ID_ZF")
                                .arg(inVersions(QStringLiteral("budp.IDSPRAW"), p));
    if (OnStatement) OnStatement(-1, pairing, p);
    db::Statement q(conn_, pairing);
    q.bindAll(p);
    q.execute();
    while (q.next()) pairing_[int(q.intValue(0))].push_back(int(q.intValue(1)));
}

// Returns the database's message on failure and nothing on success. A unit of 0 stands for the
// header's unit. Exceptions other than DbError pass through to the caller.
std::optional<QString> TPlanExportBuilder::FillExportTables(int unit)
{
    unit_ = unit != 0 ? unit : settings_.headerJb;
    // Cleared before reading, so that after a failed run CopyExportTables refuses instead of using
    // the result of an earlier one.
    filled_ = false;
    try {
        fill();
    } catch (const db::DbError& e) {
        // Drops the tables read before the failure, so no half-read plan is kept.
        for (TExchangeTable& t : source_) t = TExchangeTable();
        tasks_.clear();
        pairing_.clear();
        return e.text();
    }
    filled_ = true;
    return std::nullopt;
}

// Builds file_ from source_ without touching the database or changing source_, so it can be
// repeated after one fill. Returns a message when nothing was read.
std::optional<QString> TPlanExportBuilder::CopyExportTables()
{
    // Comes before the check, so even a refused copy leaves tables with their columns and no rows
    // of an earlier export. The header is skipped because the caller of AssignTo supplies it.
    for (const TPlanDatasetDef& d : PlanFileDatasets())
        if (d.slot != kPlanHeader) file_[size_t(d.slot)] = MakePlanTable(d);
    if (!filled_) return QStringLiteral("Nie odczytano danych planu do eksportu.");

    {
        const TExchangeTable& src = source_[kPlanVersions];
        TExchangeTable& dst = file_[kPlanVersions];
        const int status = src.FieldIndex(u"STATUS"), dataU = dst.FieldIndex(u"DATA_U"), nrU = dst.FieldIndex(u"NR_U");
        for (int r = 0; r < src.RowCount(); ++r) {
            // Versions with STATUS 10 get no row here; a NULL status does not exclude a version.
            if (!src.IsNull(r, status) && src.Value(r, status).toInt() == 10) continue;
            const int o = dst.AppendRow();
            // Fields are copied by position, so the file's table must begin with the source's
            // fields in the same order.
            for (int f = 0; f < src.FieldCount(); ++f) dst.SetValue(o, f, src.Value(r, f));
            // Set after the field copy, so the resolution's values hold whatever the copy wrote.
            // An invalid date or an empty number travels as NULL.
            dst.SetValue(o, dataU, settings_.resolution.dataU.isValid() ? QVariant(settings_.resolution.dataU) : QVariant());
            dst.SetValue(o, nrU, settings_.resolution.nrU.isEmpty() ? QVariant() : QVariant(settings_.resolution.nrU));
        }
    }
    {
        const TExchangeTable& src = source_[kPlanPositions];
        TExchangeTable& dst = file_[kPlanPositions];
        dst.Reserve(src.RowCount());
        const int idd = src.FieldIndex(u"IDD"), zrfin = src.FieldIndex(u"ID_ZRFIN");
        // Returns the new row's index, so that a caller can change a field of the copy.
        auto copy = [&](int r) {
            const int o = dst.AppendRow();
            for (int f = 0; f < src.FieldCount(); ++f) dst.SetValue(o, f, src.Value(r, f));
            return o;
        };
        for (int r = 0; r < src.RowCount(); ++r) {
            if (src.Value(r, zrfin).toLongLong() == 0) {
                const auto it = pairing_.constFind(src.Value(r, idd).toInt());
                if (it != pairing_.cend())
                    for (int zf : *it) dst.SetValue(copy(r), zrfin, qint64(zf));
            }
            copy(r);
        }
    }
    file_[kPlanTasks] = source_[kPlanTasks];
    // With tasksOnly the versions, positions and tasks are filled; the remaining tables keep their
    // columns but have no rows.
    if (settings_.tasksOnly) return std::nullopt;

    file_[kPlanUnit] = source_[kPlanUnit];
    // The sender's id is put into the file's copy alone. The unit query may have found nothing,
    // hence the test for a row.
    if (file_[kPlanUnit].RowCount() > 0) file_[kPlanUnit].SetValue(0, u"ID_SRC", qint64(settings_.senderId));
    // These tables go out unchanged. A dataset newly added to the plan must be named here or
    // handled above, otherwise its table stays empty.
    for (int slot : {kPlanTaskAmounts, kPlanTaskYears, kPlanSources, kPlanResolutions, kPlanSourceTypes, kPlanProgrammes,
                     kPlanEuProjects, kPlanRemarks, kPlanTaskTypes})
        file_[size_t(slot)] = source_[size_t(slot)];
    return std::nullopt;
}

// The XML dataset is given the addresses of the builder's own tables and of the caller's header,
// so both should outlive its use of them. Call it after CopyExportTables, which fills these
// tables.
void TPlanExportBuilder::AssignTo(TXMLDataset& xml, TExchangeTable* header)
{
    // Clears the whole range first, so a slot that the plan does not use keeps nothing from an
    // earlier assignment.
    for (int i = 0; i < TXMLDataset::kSlotCount; ++i) xml.ClearSlot(i);
    xml.SetDataSet(kPlanHeader, header, QLatin1String(PlanDataset(kPlanHeader).name));
    for (const TPlanDatasetDef& d : PlanFileDatasets())
        if (d.slot != kPlanHeader) xml.SetDataSet(d.slot, &file_[size_t(d.slot)], QLatin1String(d.name));
}

}  // namespace tarvo::exchange
