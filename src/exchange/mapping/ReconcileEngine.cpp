/*
 * Decides which of our rows the entries of a file belong to, and guards the import's single
 * transaction. A list is paired either by code, where old pairs are dropped and unknown entries
 * added, or by earlier pairs, where a dialog settles what is left. The mapping object does the
 * writing, and a marker field in the file's rows carries from step to step which of them are
 * paired. Source types go before sources, and EU projects and programmes before tasks, because the
 * later step looks up pairs made by the earlier one. A false result means that the import cannot
 * go on.
 */
#include "exchange/mapping/ReconcileEngine.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <QSet>

namespace tarvo::exchange {
namespace {

// NULL and a missing field both give an empty string, so rows without a code are compared as
// having the empty code.
QString codeOf(const TExchangeTable& t, int row, const char* field) { return FileValue(t, row, field).toString(); }

// What pairing by code adds to a dictionary needs the dictionary's write right; below it the import
// stops, and says so as every refusal of an import does.
template <typename F>
decltype(auto) automatic(F&& pairing)
{
    // Only a refusal for lack of rights is caught, and it is thrown again as the same type with
    // the import's wording; other exceptions pass unchanged. The return type follows that of
    // `pairing`, so a callable that returns nothing works too.
    try {
        return pairing();
    } catch (const TImportRightsRefused& e) {
        throw TImportRightsRefused(ImportRefusalText(e.message()));
    }
}

}  // namespace

// `context` is moved into context_ and mapping_ is then built from the member. Members are
// initialised in the order of their declaration, so context_ has to be declared before mapping_.
TReconcileEngine::TReconcileEngine(db::Connection& conn, IReconcileUi& ui, TReconcileOptions options, TReconcileContext context)
    : conn_(conn), ui_(ui), options_(options), context_(std::move(context)), mapping_(conn, context_.mapping)
{
}

int TReconcileEngine::IdentifySenderUnit(const TExchangeTable& units)
{
    // A result of 0 stands for no unit; it is passed on and no row is locked. The lock lasts only
    // as long as the transaction it is taken in, so this call belongs inside the import's
    // transaction.
    const int unit = identifySenderUnit(units);
    // One import of a unit's file at a time: the unit's row is held to the end of the import, so
    // that a second desk importing for the unit meanwhile is told so (the shared lock message)
    // before it pairs and adds the same dictionary rows a second time.
    if (unit != 0)
        conn_.scalar(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE ID_JB = :J WITH LOCK"), {{QStringLiteral("J"), unit}});
    return unit;
}

int TReconcileEngine::identifySenderUnit(const TExchangeTable& units)
{
    // The name is reported before the search and even for an empty file, as an empty string, so
    // the UI has it when ChooseUnit opens.
    ui_.SenderUnitName(units.RowCount() > 0 ? codeOf(units, 0, "NAZWA").trimmed() : QString());
    if (units.RowCount() == 0) return ui_.ChooseUnit(context_.kind, units, mapping_);
    const QString regon = codeOf(units, 0, "REGON").trimmed(), regon2 = codeOf(units, 0, "REGON2").trimmed();
    if (options_.unitByRegon && !regon.isEmpty()) {
        // An empty REGON2 in the file matches only units without one, whether stored as NULL or as
        // an empty string. Units not in force today are left out.
        db::Statement& q = mapping_.Prepared(
            regon2.isEmpty() ? QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE REGON = :REGON AND (REGON2 = '' OR REGON2 IS NULL)"
                                              " AND :DATA BETWEEN DPOCZ AND DKON")
                             : QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE REGON = :REGON AND REGON2 = :REGON2"
                                              " AND :DATA BETWEEN DPOCZ AND DKON"));
        q.bindAll({{QStringLiteral("REGON"), regon}, {QStringLiteral("REGON2"), regon2}, {QStringLiteral("DATA"), context_.mapping.today}});
        q.execute();
        std::vector<int> found;
        while (q.next()) found.push_back(int(q.intValue(0)));
        // Only a single match is taken without asking. If none or, say, two units in force share
        // the number, the choice goes to the dialog.
        if (found.size() == 1) return found.front();
    }
    return ui_.ChooseUnit(context_.kind, units, mapping_);
}

void TReconcileEngine::reconcileByCodeInForce(TExchangeTable& file, const char* mappingTable, const char* idField, const char* ownTable,
                                              const char* ownId, const std::function<int(int)>& add,
                                              const std::function<void(int, int)>& pair)
{
    QHash<QString, int> own;
    // Only entries in force on the resolution date count as a match, so a code whose own entry has
    // lapsed by then gets a new one.
    db::Statement q(conn_, QStringLiteral("SELECT %1, KOD FROM %2 WHERE :DATA BETWEEN DATA_OD AND DATA_DO ORDER BY %1")
                               .arg(QLatin1String(ownId), QLatin1String(ownTable)));
    q.bindAll({{QStringLiteral("DATA"), context_.resolutionDate}});
    q.execute();
    while (q.next()) {
        const QString kod = q.value(1).toString();
        // Rows come in order of id and the first one with a code stays. If ids 4 and 9 both have
        // code "A", file entries with "A" are paired with 4.
        if (!own.contains(kod)) own.insert(kod, int(q.intValue(0)));
    }
    const int marker = MarkerField(file, "ID_FILTR");
    // All old pairs go before the first new one is written. Deleting inside the pairing loop would
    // take away a fresh pair when two rows have the same id.
    for (int r = 0; r < file.RowCount(); ++r) mapping_.DeletePairs(mappingTable, IntOf(FileValue(file, r, idField)));
    for (int r = 0; r < file.RowCount(); ++r) {
        const QString kod = codeOf(file, r, "KOD");
        // value() gives 0 for an unknown code, which no own entry is expected to have as its id.
        int id = own.value(kod);
        if (!id) {
            id = automatic([&] { return add(r); });
            // A later row with the same code then finds this entry and is paired with it, so the
            // code is added only once.
            own.insert(kod, id);
        }
        pair(r, id);
        file.SetValue(r, marker, 1);
    }
}

void TReconcileEngine::ReconcileEuTasks(TExchangeTable& eu)
{
    reconcileByCodeInForce(
        eu, "PB_MAPOWANIE_UE", "ID_UE", "PB_ZADANIA_UE", "ID_UE", [&](int r) { return mapping_.InsertZadanieUEFromFile(eu, r); },
        [&](int r, int own) { mapping_.InsertMapowanieUE(eu, r, own); });
}

void TReconcileEngine::ReconcilePrograms(TExchangeTable& programmes)
{
    reconcileByCodeInForce(
        programmes, "PB_MAPOWANIE_WPI", "ID_PROG", "PB_S_PROGRAMY_WPI", "ID_PROG",
        [&](int r) { return mapping_.InsertProgramWPIFromFile(programmes, r); },
        [&](int r, int own) { mapping_.InsertMapowanieWPI(programmes, r, own); });
}

// Works in one of two modes. With `byCode` set and `show` not, pairs are rebuilt from codes,
// missing entries are added and the result is true. Otherwise earlier pairs are kept and checked,
// and the dialog is called when some are missing or when `show` asks for it; then its answer
// decides the result.
bool TReconcileEngine::reconcileDictionary(TExchangeTable& file, const TDictionary& d, const std::function<int(int row)>& add,
                                           const std::function<void(int row, int own)>& pair, const std::function<bool()>& dialog,
                                           const QString& beforeDialog, const QString& shownText, const QString& failAfterShown,
                                           const QString& failAfterUnpaired)
{
    const int marker = MarkerField(file, "ID_FILTR");
    if (d.byCode && !d.show) {
        for (int r = 0; r < file.RowCount(); ++r) mapping_.DeletePairs(d.mappingTable, IntOf(FileValue(file, r, d.idField)));
        QHash<QString, int> own;
        // The query has no date condition, so entries count whatever their validity. For a
        // repeated code the lowest id is kept.
        db::Statement q(conn_, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(QLatin1String(d.ownId), QLatin1String(d.ownCode), QLatin1String(d.ownTable)));
        q.execute();
        while (q.next()) {
            const QString kod = q.value(1).toString();
            if (!own.contains(kod)) own.insert(kod, int(q.intValue(0)));
        }
        // The first pass pairs the rows whose code we have and marks the others 0; the second adds
        // what is still unmarked. A refusal for lack of rights can thus come only when there is
        // something to add.
        for (int r = 0; r < file.RowCount(); ++r) {
            file.SetValue(r, marker, 0);
            const auto it = own.constFind(codeOf(file, r, d.codeField));
            if (it == own.cend()) continue;
            pair(r, *it);
            file.SetValue(r, marker, 1);
        }
        for (int r = 0; r < file.RowCount(); ++r) {
            if (file.Value(r, marker).toInt() == 1) continue;
            const int id = automatic([&] { return add(r); });
            pair(r, id);
            file.SetValue(r, marker, 1);
        }
        return true;
    }
    // Pairs from earlier imports are trusted by id here, without comparing codes. The marker is
    // set for every row, so the dialog receives an up-to-date state.
    int unpaired = 0;
    for (int r = 0; r < file.RowCount(); ++r) {
        const bool paired = mapping_.PairedId(d.mappingTable, IntOf(FileValue(file, r, d.idField))) != 0;
        file.SetValue(r, marker, paired ? 1 : 0);
        if (!paired) ++unpaired;
    }
    // With everything paired the dialog opens only on request, and closing it without success
    // still stops the import.
    if (unpaired == 0) {
        if (!d.show) return true;
        ui_.Information(shownText);
        if (dialog()) return true;
        ui_.Error(failAfterShown);
        return false;
    }
    // An empty text means that the dialog opens without a message before it, as for source types.
    if (!beforeDialog.isEmpty()) ui_.Information(beforeDialog);
    if (dialog()) return true;
    ui_.Error(failAfterUnpaired);
    return false;
}

bool TReconcileEngine::ReconcileFinancingSourceTypes(TExchangeTable& types)
{
    // The values are positional. Names appear twice because the file's fields and our columns are
    // called the same: first the mapping table with the file's id and code, then our table with
    // its id and code, then the two options.
    const TDictionary d{"PB_MAPOWANIE_TYP_ZF", "ID_TYP", "KOD", "PB_S_TYPY_ZRFIN", "ID_TYP", "KOD", options_.typesByCode, options_.showTypes};
    return reconcileDictionary(
        types, d, [&](int r) { return mapping_.InsertTypZrFinFromFile(types, r); },
        [&](int r, int own) { mapping_.InsertMapowanieTypZrFin(types, r, own); },
        [&] { return ui_.PairTypes(context_.kind, types, mapping_); }, QString(),
        QStringLiteral("Zostanie otwarta formatka do uzgodnienia typów źródeł finansowania"),
        QStringLiteral("Procedura uzgadniania typów źródeł finansowania nie została w pełni ukończona! Nie można dalej kontynuować importu."),
        QStringLiteral("Procedura uzgadniania  typów źródeł finansowania nie została w pełni ukończona! Nie można dalej kontynuować importu."));
}

bool TReconcileEngine::ReconcileFinancingSources(TExchangeTable& sources)
{
    // The add callback looks up ID_TYP through the pairs of the types, so
    // ReconcileFinancingSourceTypes has to run before this.
    const TDictionary d{"PB_MAPOWANIE_ZF", "ID_ZRFIN", "KOD_ZRFIN", "PB_S_ZRFIN", "ID_ZRFIN", "KOD_ZRFIN", options_.sourcesByCode, options_.showSources};
    return reconcileDictionary(
        sources, d, [&](int r) { return mapping_.InsertZrFinFromFile(sources, r); },
        [&](int r, int own) { mapping_.InsertMapowanieZrFin(sources, r, own); },
        [&] { return ui_.PairSources(context_.kind, sources, mapping_); },
        QStringLiteral("W importowanym zbiorze występują źródła finansowania nieuzgodnione z źródłami w bazie danych. Zostanie otwarta formatka uzgodnień"),
        QStringLiteral("Zostanie otwarta formatka do uzgodnienia źródel finansowania"),
        QStringLiteral("Procedura uzgadniania źródeł finansowania nie została w pełni ukończona! Nie można dalej kontynuować importu."),
        QStringLiteral("Procedura uzgadniania źródel finansowania nie została w pełni ukończona! Nie można dalej kontynuować importu."));
}

void TReconcileEngine::ReconcileParagraphGroups(TExchangeTable& groups)
{
    QHash<QString, int> own;
    {
        // Groups with RODZAJ 0 or NULL are left out, so a file group that shares a code only with
        // one of those is added as new. The inner block ends the query before the writes begin.
        db::Statement q(conn_, QStringLiteral("SELECT ID_GRPAR, KOD_GRPAR FROM PB_S_GRUPY_PAR_X WHERE RODZAJ <> 0 ORDER BY ID_GRPAR"));
        q.execute();
        while (q.next()) {
            const QString kod = q.value(1).toString();
            if (!own.contains(kod)) own.insert(kod, int(q.intValue(0)));
        }
    }
    const int marker = MarkerField(groups, "ID_FILTR");
    // Groups have no dialog and are always paired by code, so earlier pairs are dropped first and
    // rebuilt below.
    for (int r = 0; r < groups.RowCount(); ++r) mapping_.DeletePairs("PB_MAPOWANIE_GPAR", IntOf(FileValue(groups, r, "ID_GRPAR")));
    for (int r = 0; r < groups.RowCount(); ++r) {
        groups.SetValue(r, marker, 0);
        const auto it = own.constFind(codeOf(groups, r, "KOD_GRPAR"));
        if (it == own.cend()) continue;
        mapping_.InsertMapowanieGrupaPar(groups, r, *it);
        groups.SetValue(r, marker, 1);
    }
    for (int r = 0; r < groups.RowCount(); ++r) {
        if (groups.Value(r, marker).toInt() == 1) continue;
        // The group is inserted while the argument is evaluated, so its id exists before the pair
        // is written. If the insert is refused, no pair is left without a group.
        mapping_.InsertMapowanieGrupaPar(groups, r, automatic([&] { return mapping_.InsertGrupaParFromFile(groups, r); }));
        groups.SetValue(r, marker, 1);
    }
}

bool TReconcileEngine::ReconcileTasks(TExchangeTable& tasks, int ownUnit, const TExchangeTable* wpfTypes, const TExchangeTable* programmes,
                                      bool withEu, bool withProgrammes)
{
    const int marker = MarkerField(tasks, "ID_JO");
    // Our tasks of the unit and the shared level-0 tasks: by code, version and unit, and by code and unit.
    QHash<QString, int> byVersion, byCode;
    QSet<int> ownIds;
    // The control character keeps the parts of the key apart. Code "A1" with unit 2 and code "A"
    // with unit 12 would both read "A12" without it.
    auto key = [](const QString& kod, int unit) { return kod + QLatin1Char('\x1f') + QString::number(unit); };
    auto versionKey = [&](const QString& kod, int zhist, int unit) { return key(kod, unit) + QLatin1Char('\x1f') + QString::number(zhist); };
    {
        // Rows are ordered by id and version, so for a repeated key the lowest id wins in both
        // maps. ownIds keeps every task id read, and the mapping mode uses it to see whether an
        // earlier pair still leads to a task.
        db::Statement q(conn_, QStringLiteral("SELECT ID_ZADANIA, ID_ZHIST, KOD_Z, ID_JB FROM PB_ZADANIA WHERE ID_JB = :ID_JB OR ZAD_LEVEL = 0"
                                              " ORDER BY ID_ZADANIA, ID_ZHIST"));
        q.bindAll({{QStringLiteral("ID_JB"), ownUnit}});
        q.execute();
        while (q.next()) {
            const int id = int(q.intValue(0)), zhist = int(q.intValue(1)), jb = int(q.intValue(3));
            const QString kod = q.value(2).toString();
            ownIds.insert(id);
            if (!byVersion.contains(versionKey(kod, zhist, jb))) byVersion.insert(versionKey(kod, zhist, jb), id);
            if (!byCode.contains(key(kod, jb))) byCode.insert(key(kod, jb), id);
        }
    }
    // Level-0 tasks are shared and looked up under unit 0; a NULL level reads as 0 and is treated
    // the same.
    auto unitOf = [&](int r) { return IntOf(FileValue(tasks, r, "ZAD_LEVEL")) == 0 ? 0 : ownUnit; };
    // Runs after the pairing loops and not inside them, because a parent may stand later in the
    // file than its child.
    auto afterPairs = [&] {
        if (options_.fixParents) mapping_.FixZadaniaParents(tasks);
        if (options_.relinkEuAndProgrammes && withEu) mapping_.RelinkZadaniaUE(tasks);
        if (options_.relinkEuAndProgrammes && withProgrammes) mapping_.RelinkZadaniaProgramWPI(tasks);
    };

    if (options_.tasksByCode && !options_.showTasks) {
        // Rows of one task share ID_ZADANIA and differ in version, and DeletePairs drops all
        // versions at once. Done inside the loop below, it would erase the pair just made for the
        // previous version.
        for (int r = 0; r < tasks.RowCount(); ++r) mapping_.DeletePairs("PB_MAPOWANIE", IntOf(FileValue(tasks, r, "ID_ZADANIA")));
        // 1. Same code, version and unit: paired (and overwritten).
        for (int r = 0; r < tasks.RowCount(); ++r) {
            tasks.SetValue(r, marker, 0);
            const int zhist = IntOf(FileValue(tasks, r, "ID_ZHIST"));
            // The maps hold only the unit's own and the shared tasks, so the same code in another
            // unit is not matched.
            const int own = byVersion.value(versionKey(codeOf(tasks, r, "KOD_Z"), zhist, unitOf(r)));
            if (!own) continue;
            // The match includes the version, so the file's number is also ours and goes in on
            // both sides. The pair must come before the overwrite, because UpdateZadaniaFromFile
            // finds its target through it.
            mapping_.InsertMapowanieZadanie(tasks, r, own, zhist);
            tasks.SetValue(r, marker, 1);
            if (options_.overwriteTasks) automatic([&] { mapping_.UpdateZadaniaFromFile(tasks, r, wpfTypes); });
        }
        // 2. and 3. Same code, other version: a new version; otherwise a new task. The versions of
        // one new task in the file become versions of that one task.
        for (int step = 2; step <= 3; ++step)
            for (int r = 0; r < tasks.RowCount(); ++r) {
                if (tasks.Value(r, marker).toInt() == 1) continue;
                const QString kod = codeOf(tasks, r, "KOD_Z");
                const int unit = unitOf(r), zhist = IntOf(FileValue(tasks, r, "ID_ZHIST"));
                int own = byCode.value(key(kod, unit));
                // Say the file has versions 1 and 2 of "T1", unknown to us. Step 2 skips both, as
                // the code has no id. In step 3 the first row creates a task, for instance 50, and
                // its code is stored in byCode; the second row then takes this branch and becomes
                // version 2 of task 50.
                if (own) own = automatic([&] { return mapping_.InsertZadanieVersionFromFile(tasks, r, own, wpfTypes, programmes, unit); });
                else if (step == 3) own = automatic([&] { return mapping_.InsertZadanieFromFile(tasks, r, wpfTypes, unit, programmes); });
                if (!own) continue;
                byCode.insert(key(kod, unit), own);
                byVersion.insert(versionKey(kod, zhist, unit), own);
                mapping_.InsertMapowanieZadanie(tasks, r, own, zhist);
                tasks.SetValue(r, marker, 1);
            }
        // Re-pointing can change tasks too, so a refusal raised there gets the same wording as one
        // raised while pairing.
        automatic(afterPairs);
        return true;
    }

    // Mapping mode: the sender's earlier pairs whose own task still exists.
    int unpaired = 0;
    db::Statement& pairs = mapping_.Prepared(QStringLiteral("SELECT ID_MAP, ID_WLASNY FROM PB_MAPOWANIE WHERE ID_ZRODLA = :SRC"
                                                            " AND ID_ZEWN = :ZEWN AND ID_ZHIST_Z = :ZHIST"));
    db::Statement& drop = mapping_.Prepared(QStringLiteral("DELETE FROM PB_MAPOWANIE WHERE ID_MAP = :ID_MAP"));
    for (int r = 0; r < tasks.RowCount(); ++r) {
        tasks.SetValue(r, marker, 0);
        pairs.bindAll({{QStringLiteral("SRC"), context_.mapping.sender},
                       {QStringLiteral("ZEWN"), FileValue(tasks, r, "ID_ZADANIA")},
                       {QStringLiteral("ZHIST"), FileValue(tasks, r, "ID_ZHIST")}});
        pairs.execute();
        // The rows are collected first because the loop below may delete from the same table, and
        // the select should be read to its end by then.
        std::vector<std::pair<int, int>> found;
        while (pairs.next()) found.emplace_back(int(pairs.intValue(0)), int(pairs.intValue(1)));
        for (const auto& [idMap, own] : found) {
            // One usable pair is enough to mark the row, even if others of the same task version
            // are stale. With taskPairNeedsOwnTask off, a pair counts without looking for the
            // task.
            if (ownIds.contains(own) || !options_.taskPairNeedsOwnTask) {
                tasks.SetValue(r, marker, 1);
            } else if (options_.dropStaleTaskPairs) {
                drop.bindAll({{QStringLiteral("ID_MAP"), idMap}});
                drop.execute();
            }
        }
        if (tasks.Value(r, marker).toInt() == 0) ++unpaired;
    }
    // Covers the pairs that stand at this point, before the dialog opens.
    afterPairs();
    const QString failed = QStringLiteral("Procedura uzgadniania zadań nie została w pełni ukończona! Nie można dalej kontynuować importu.");
    if (unpaired == 0) {
        if (!options_.showTasks) return true;
        ui_.Information(QStringLiteral("Zostanie otwarta formatka do uzgodnienia zadań"));
    } else {
        ui_.Information(QStringLiteral("W importowanym zbiorze występują zadania nieuzgodnione z zadaniami w bazie danych. Zostanie otwarta formatka uzgodnień"));
    }
    // The dialog gets the mapping object so that it can write pairs itself; only its true result
    // lets the import go on.
    if (ui_.PairTasks(context_.kind, tasks, ownUnit, mapping_)) return true;
    ui_.Error(failed);
    return false;
}

// ---- The import's transaction ----

TImportTransaction::TImportTransaction(db::Connection& conn, std::function<void()> afterEnd) : conn_(conn), afterEnd_(std::move(afterEnd)) {}

// Rolls back what was neither committed nor rolled back, for example when an exception leaves the
// import. Destructors must not let exceptions out, so a failure is swallowed here.
TImportTransaction::~TImportTransaction()
{
    if (!active_) return;
    try {
        Rollback();
    } catch (...) {
        // A rollback that fails leaves the server to end the transaction with the attachment.
    }
}

// Takes charge of the transaction without sending a statement itself. It refuses when the
// connection already has one open, since a later rollback would also undo work that is not the
// import's.
bool TImportTransaction::Begin()
{
    if (active_ || conn_.inTransaction()) return false;
    active_ = true;
    return true;
}

void TImportTransaction::Commit()
{
    if (!active_) return;
    // end() follows only a successful commit. If the commit throws, the object stays active and
    // the destructor rolls back.
    conn_.commit();
    end();
}

void TImportTransaction::Rollback()
{
    if (!active_) return;
    conn_.rollback();
    end();
}

// UndoStore returns to this point, so it has to be set before the first write that may need to be
// undone alone.
void TImportTransaction::MarkStore() { conn_.execute(QStringLiteral("SAVEPOINT IMPORT_STORE")); }

// True means that the writes since MarkStore are undone and the transaction is still open with the
// earlier work. False means that there is no transaction to go on with: none was active, or all of
// it had to be given up.
bool TImportTransaction::UndoStore()
{
    if (!active_) return false;
    try {
        conn_.execute(QStringLiteral("ROLLBACK TO SAVEPOINT IMPORT_STORE"));
        return true;
    } catch (const db::DbError&) {
    }
    try {
        // Used when the savepoint cannot be restored; the whole import is then given up.
        Rollback();
    } catch (const db::DbError&) {
        end();  // the server ends what is left of it with the attachment
    }
    return false;
}

void TImportTransaction::end()
{
    // Cleared before the callback, so code called from there sees the transaction as ended, and an
    // exception from it does not lead to a second rollback in the destructor.
    active_ = false;
    if (afterEnd_) afterEnd_();
}

}  // namespace tarvo::exchange
