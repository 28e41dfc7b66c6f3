#pragma once
// The routines that pair a sender's dictionary entries with our own and copy a sender's entry into
// our dictionaries: one mapping row per pair (the sender's installation id, the sender's id, ours,
// who and when), new tasks and task versions from a file row, the overwrite of a paired version,
// and the re-pointing of parents, EU projects and programmes of the paired tasks.
//
// A file row is a row of a file table (`TExchangeTable`) already checked against its kind's
// schema; every value goes to the database as a bound parameter. Nothing here commits: the
// import's one transaction holds every write. New keys come back from the insert itself.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/mapping/ImportRights.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

namespace tarvo::db {
class Connection;
class Statement;
}  // namespace tarvo::db

namespace tarvo::exchange {

struct TMappingContext {
    int sender = 0;   // the sender's installation id (ID_ZRODLA)
    QString login;    // the signed-in user's login; its first four characters sign the pairs
    QDate today;      // DATA_ZMIANY, and the year of a new task's default start
    // Called after each pair written, with the pairs of this import so far (an import window's
    // progress; a test's point to stop a run).
    std::function<void(int pairs)> afterPair = {};
    // The operator's rights: a row added to or changed in a dictionary needs its write right
    // (TImportRightsRefused before the write); pairs need none here.
    TImportRights rights = {};
};

// Reads a file row's field by name; NULL when the table has no such field.
QVariant FileValue(const TExchangeTable& t, int row, const char* field);
// A file or list value as a whole number, 0 for NULL.
int IntOf(const QVariant& v);
// The working marker of a file dataset (0 unpaired, 1 paired): its field, added when missing.
int MarkerField(TExchangeTable& t, const char* name);

class TMapping {
public:
    TMapping(db::Connection& conn, TMappingContext context);
    ~TMapping();

    const TMappingContext& Context() const { return context_; }
    const TImportRights& Rights() const { return context_.rights; }

    // ---- Tasks ----
    void InsertMapowanieZadanie(const TExchangeTable& tasks, int row, int ownId, int ownZhist);
    // A new own task of `ownUnit` (0 for a level-0 task); its new ID_ZADANIA.
    int InsertZadanieFromFile(const TExchangeTable& tasks, int row, const TExchangeTable* wpfTypes, int ownUnit,
                              const TExchangeTable* programmes);
    // A new version (the file's ID_ZHIST) of the own task `ownId`; the lower versions still open
    // end the day before it starts, unless the file task was made within a plan (ID_UCHWALY < 0).
    int InsertZadanieVersionFromFile(const TExchangeTable& tasks, int row, int ownId, const TExchangeTable* wpfTypes,
                                     const TExchangeTable* programmes, int ownUnit);
    // Overwrites the own version paired with the file task's id and version (when there is one).
    void UpdateZadaniaFromFile(const TExchangeTable& tasks, int row, const TExchangeTable* wpfTypes);
    void FixZadaniaParents(const TExchangeTable& tasks);

    // ---- EU projects and programmes ----
    void InsertMapowanieUE(const TExchangeTable& eu, int row, int ownId);
    int InsertZadanieUEFromFile(const TExchangeTable& eu, int row);
    void RelinkZadaniaUE(const TExchangeTable& tasks);
    void InsertMapowanieWPI(const TExchangeTable& programmes, int row, int ownId);
    int InsertProgramWPIFromFile(const TExchangeTable& programmes, int row);
    void RelinkZadaniaProgramWPI(const TExchangeTable& tasks);

    // ---- Financing sources, their types, paragraph groups ----
    void InsertMapowanieZrFin(const TExchangeTable& sources, int row, int ownId);
    // ID_TYP: the own type paired with the file's type, 0 when there is no pair.
    int InsertZrFinFromFile(const TExchangeTable& sources, int row);
    void InsertMapowanieTypZrFin(const TExchangeTable& types, int row, int ownId);
    int InsertTypZrFinFromFile(const TExchangeTable& types, int row);
    void InsertMapowanieGrupaPar(const TExchangeTable& groups, int row, int ownId);
    int InsertGrupaParFromFile(const TExchangeTable& groups, int row);

    // ---- Resolutions ----
    void InsertMapowanieUchwaly(const TExchangeTable& resolutions, int row, int ownId);

    // ---- Lookups of the sender's pairs ----
    // The own id paired with the sender's `idZewn` in `table` (the first pair), 0 when none.
    int PairedId(const char* table, int idZewn);
    // The own task and version paired with the sender's task version; false when none.
    bool PairedTask(int idZewn, int zhistZ, int& ownId, int& ownZhist);
    // Drops the sender's pairs of `idZewn` in `table` (every version for tasks).
    void DeletePairs(const char* table, int idZewn);
    // Drops every pair of the sender in `table`.
    void DeleteAllPairs(const char* table);

    // A prepared statement of this import, made once.
    db::Statement& Prepared(const QString& sql);

private:
    void paired();
    void insertPair(const char* table, int idZewn, int ownId);
    // Runs an INSERT … RETURNING of this import with `values` and gives the new key.
    int insertReturningId(const QString& sql, const QVariantMap& values);
    static QVariantMap fileValues(const TExchangeTable& table, int row, std::initializer_list<const char*> fields);
    void relinkTasks(const TExchangeTable& tasks, const char* column, const char* mapTable,
                     const std::function<bool(const TExchangeTable&, int)>& applies);
    // Sets `column` of our task version to `value` where it holds another; refused (before the
    // write) when the operator may not write the tasks and the value would change.
    void setTaskColumn(const char* column, int value, int ownId, int ownZhist);
    QVariant wpfType(const TExchangeTable* wpfTypes, const QVariant& fileTypWpf);
    QVariant programme(const TExchangeTable* programmes, const QVariant& fileProg);
    QVariantMap taskValues(const TExchangeTable& tasks, int row, const TExchangeTable* wpfTypes, const TExchangeTable* programmes);

    db::Connection& conn_;
    TMappingContext context_;
    std::unordered_map<std::string, std::unique_ptr<db::Statement>> statements_;
    std::unordered_map<std::string, int> ownWpfByKod_;
    std::unordered_map<std::string, int> ownProgByKod_;
    bool ownWpfRead_ = false, ownProgRead_ = false;
    int pairs_ = 0;
};

}  // namespace tarvo::exchange
