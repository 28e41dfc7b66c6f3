#pragma once
// The reconciliation an import runs before it stores a document: each dictionary of the file (the
// sender's unit, EU projects, programmes, tasks, financing-source types, the sources, paragraph groups) is
// paired entry by entry with our own, automatically by code or through the sender's earlier pairs
// and a dialog. The imports differ only in their options and the kind word of their texts and
// dialogs, so each configures this one engine.
//
// The engine writes inside the caller's transaction (`TImportTransaction`) and never commits: an
// import that stops (a dialog left unfinished, a failure, a closed window) leaves nothing of its
// pairs and added dictionary rows.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/mapping/Mapping.h"

#include <QDate>
#include <QString>
#include <functional>

namespace tarvo::db {
class Connection;
}

namespace tarvo::exchange {

// The dialogs of the reconciliation; the import window's implementation shows them, tests script
// them. Each pair a dialog makes is written through the mapping given.
class IReconcileUi {
public:
    virtual ~IReconcileUi() = default;
    virtual void Information(const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
    // The own unit paired with the file's unit (row 0 of `units`); 0 when the user gave up. The
    // mapping signs the pairs (login, date).
    virtual int ChooseUnit(const QString& kind, const TExchangeTable& units, TMapping& mapping) = 0;
    // Pair the unpaired rows (marker 0 in `marker`) of `file`; false when some stay unpaired.
    virtual bool PairTasks(const QString& kind, TExchangeTable& tasks, int ownUnit, TMapping& mapping) = 0;
    virtual bool PairTypes(const QString& kind, TExchangeTable& types, TMapping& mapping) = 0;
    virtual bool PairSources(const QString& kind, TExchangeTable& sources, TMapping& mapping) = 0;
    // The name of the file's unit, told before any dialog of the file opens; the dialogs show it
    // as "Nazwa jednostki".
    virtual void SenderUnitName(const QString& /*name*/) {}
};

struct TReconcileOptions {
    bool unitByRegon = true;      // Roz_jed_Regon
    bool tasksByCode = true;      // Roz_Zad_Kod
    bool overwriteTasks = true;   // NadpisZad
    bool typesByCode = true;      // Roz_TZF_Kod
    bool sourcesByCode = true;    // Roz_ZF_Kod
    bool showTasks = false;       // the show boxes: the dialog even when everything is paired
    bool showTypes = false;
    bool showSources = false;
    bool fixParents = true;       // re-point the parents of the paired tasks
    bool relinkEuAndProgrammes = true;
    bool dropStaleTaskPairs = true;  // mapping mode: a pair whose own task is gone is deleted
    bool taskPairNeedsOwnTask = true;  // mapping mode: a pair counts only while its own task is ours
};

struct TReconcileContext {
    QString kind = QStringLiteral("Budzet");  // the import's word in texts and dialogs
    TMappingContext mapping;
    QDate resolutionDate;  // the current resolution's date (EU projects and programmes in force)
};

class TReconcileEngine {
public:
    TReconcileEngine(db::Connection& conn, IReconcileUi& ui, TReconcileOptions options, TReconcileContext context);

    // The own unit of the file's unit (row 0), 0 when none was chosen (the import stops). The
    // unit's row is then locked to the end of the import's transaction (a db::DbError of a lock
    // conflict when another desk imports for the unit).
    int IdentifySenderUnit(const TExchangeTable& units);
    void ReconcileEuTasks(TExchangeTable& eu);
    void ReconcilePrograms(TExchangeTable& programmes);
    // False when the dialog left tasks unpaired (its text shown; the import stops).
    bool ReconcileTasks(TExchangeTable& tasks, int ownUnit, const TExchangeTable* wpfTypes, const TExchangeTable* programmes,
                        bool withEu, bool withProgrammes);
    bool ReconcileFinancingSourceTypes(TExchangeTable& types);
    bool ReconcileFinancingSources(TExchangeTable& sources);
    // Always automatic: paired by KOD_GRPAR with our groups of a kind (RODZAJ not 0), the missing
    // ones added.
    void ReconcileParagraphGroups(TExchangeTable& groups);

    TMapping& Mapping() { return mapping_; }

private:
    int identifySenderUnit(const TExchangeTable& units);
    // Types and sources share their pattern.
    struct TDictionary {
        const char* mappingTable;
        const char* idField;
        const char* codeField;
        const char* ownTable;
        const char* ownId;
        const char* ownCode;
        bool byCode;
        bool show;
    };
    bool reconcileDictionary(TExchangeTable& file, const TDictionary& d, const std::function<int(int row)>& add,
                             const std::function<void(int row, int own)>& pair, const std::function<bool()>& dialog,
                             const QString& beforeDialog, const QString& shownText, const QString& failAfterShown,
                             const QString& failAfterUnpaired);
    void reconcileByCodeInForce(TExchangeTable& file, const char* mappingTable, const char* idField, const char* ownTable,
                                const char* ownId, const std::function<int(int)>& add, const std::function<void(int, int)>& pair);

    db::Connection& conn_;
    IReconcileUi& ui_;
    TReconcileOptions options_;
    TReconcileContext context_;
    TMapping mapping_;
};

// The import's one transaction on the main connection: every reconciliation write, dialog write
// and store step of one run. It begins only on a connection without pending work, commits once
// (`Commit`) and rolls back otherwise (failure, "Anuluj", a closed window, an exception); after
// either, `afterEnd` runs (the main module re-reads its resolutions).
class TImportTransaction {
public:
    TImportTransaction(db::Connection& conn, std::function<void()> afterEnd = {});
    ~TImportTransaction();
    TImportTransaction(const TImportTransaction&) = delete;
    TImportTransaction& operator=(const TImportTransaction&) = delete;

    // False (nothing started) when the connection holds work of another operation.
    bool Begin();
    void Commit();
    void Rollback();
    bool Active() const { return active_; }

    // The store's step: what the transaction holds so far (the checks, the pairs) is marked, so
    // that a store the database refuses (another desk holds a row, a value it does not take) is
    // undone alone and the same store may be tried again. Throws db::DbError.
    void MarkStore();
    // Undoes what was written since the mark. False when the transaction itself is gone: it is
    // then rolled back whole.
    bool UndoStore();

private:
    void end();

    db::Connection& conn_;
    std::function<void()> afterEnd_;
    bool active_ = false;
};

}  // namespace tarvo::exchange
