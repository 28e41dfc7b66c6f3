#pragma once
// What the reconciliation dialogs do, without their widgets: the sender's entries still unpaired,
// our own list, and the steps of the user (pair, add, pair all by code, undo every pair, close).
// Every write goes through the import's mapping into the import's one transaction; nothing here
// commits. Questions and messages go through the dialog service. A step that writes needs the
// write right of its dictionary (the mapping's rights): below it the step is refused
// (TImportRightsRefused) before anything is written.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/mapping/Mapping.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::exchange {

// ---- Financing sources and their types ----

struct TDictionaryDef {
    const char* mappingTable;
    const char* fileId;    // the sender's id field of a file row
    const char* fileCode;  // the code of a file row; a row without one is neither paired nor added
    const char* ownSql;    // our list, ordered
    const char* ownId;
    const char* ownCode;
    QString emptyOwnText;  // said when there is nothing to pair with
};
TDictionaryDef SourceDictionary();
TDictionaryDef SourceTypeDictionary();

class TDictionaryReconcile {
public:
    // `file` carries the marker ID_FILTR (0 unpaired, 1 paired), made when missing.
    TDictionaryReconcile(db::Connection& conn, TMapping& mapping, TExchangeTable& file, TDictionaryDef def);

    void Reload();
    const TExchangeTable& Own() const { return own_; }
    const TExchangeTable& File() const { return file_; }
    // File rows still unpaired, in file order.
    std::vector<int> Unpaired() const;
    // The operator writes the dictionary: only then is anything paired, added or undone.
    bool Writable() const;
    bool CanPair() const { return own_.RowCount() > 0 && Writable(); }
    TDictionary Dictionary() const { return dictionary(); }
    const TImportRights& Rights() const { return mapping_.Rights(); }

    // False when nothing was paired (no code; our list empty: said so).
    bool Pair(int fileRow, int ownRow);
    // Adds the file row to our dictionary and pairs it; the new row's index in Own(), -1 when the
    // row has no code.
    int Add(int fileRow);
    // Pairs every file row with our row of the same code; with `addMissing` adds the others.
    void Automatic(bool addMissing);
    // Drops every pair of the sender in the dictionary's table; every file row is unpaired again.
    void UndoAll();
    bool Finished() const { return Unpaired().empty(); }

private:
    TDictionary dictionary() const;
    int ownIndex(int id) const;
    void pairWith(int fileRow, int ownId);
    int addRow(int fileRow);

    db::Connection& conn_;
    TMapping& mapping_;
    TExchangeTable& file_;
    TDictionaryDef def_;
    int marker_;
    TExchangeTable own_;
};

// ---- Tasks ----

// The columns compared between a file task and our task, each as its type.
const std::vector<const char*>& TaskCompareColumns();

struct TTaskReconcileOptions {
    int ownUnit = 0;
    bool versioning = false;  // CONF WnZad: "add as a new version" instead of "add missing"
    // On a finished close: parents re-pointed, EU projects and programmes re-linked.
    bool fixParents = true;
    bool relinkEu = true;
    bool relinkProgrammes = true;
    // The file's name of the investor column ("ID_INWEST" in plan files).
    QString investorField = QStringLiteral("ID_INWESTOR");
};

class TTaskReconcile {
public:
    enum class Mode { All, TopLevel };  // "Wszystkie", "Nadzędne"

    // `tasks` carries the marker ID_JO (0 unpaired, 1 paired), made when missing.
    TTaskReconcile(db::Connection& conn, TMapping& mapping, TExchangeTable& tasks, TTaskReconcileOptions options);

    void Reload();
    const TExchangeTable& Own() const { return own_; }
    const TExchangeTable& File() const { return tasks_; }
    Mode ListMode() const { return mode_; }
    void SetMode(Mode m) { mode_ = m; }
    // Rows shown in the current mode: unpaired file tasks, our tasks.
    std::vector<int> FileRows() const;
    std::vector<int> OwnRows() const;
    // The operator writes the tasks: only then is anything paired, added or undone.
    bool Writable() const { return mapping_.Rights().MayWrite(TDictionary::Tasks); }
    const TMapping& Mapping() const { return mapping_; }
    bool CanPair() const { return !OwnRows().empty() && Writable(); }
    const TTaskReconcileOptions& Options() const { return options_; }

    // Asks first when both have a code and their versions differ; false when declined.
    bool Pair(int fileRow, int ownRow);
    // A new task of our unit (0 for level 0) from the file task, paired; its index in Own().
    int AddTask(int fileRow);
    // The file task as a new version of our task, paired; false (and said) when the versions are equal.
    bool AddVersion(int fileRow, int ownRow);
    // Pairs the shown file tasks with our shown tasks of the same code and version; with
    // `addMissing` adds the others as new tasks.
    void Automatic(bool addMissing);
    // Asks, then drops every task pair of the sender; false when declined.
    bool UndoAll();
    // Back to "Wszystkie"; true when every file task is paired, after re-pointing parents and
    // re-linking EU projects and programmes.
    bool Close();

    // The compared columns whose values differ between the file task and our task; none when
    // either is -1.
    QStringList Differences(int fileRow, int ownRow) const;

private:
    void pairWith(int fileRow, int ownRow, int ownZhist);
    bool shown(const TExchangeTable& t, int row) const;

    db::Connection& conn_;
    TMapping& mapping_;
    TExchangeTable& tasks_;
    TTaskReconcileOptions options_;
    int marker_;
    Mode mode_ = Mode::All;
    TExchangeTable own_;
};

// ---- The sender's unit ----

class TUnitReconcile {
public:
    // `units`: the file's units; each pair is signed with the login and date of `context`, and
    // belongs to the sender named by the file unit's ID_SRC.
    TUnitReconcile(db::Connection& conn, TMappingContext context, const TExchangeTable& units);

    void Reload();
    const TExchangeTable& Own() const { return own_; }
    const TExchangeTable& File() const { return units_; }
    // File units still listed (all but the one paired).
    std::vector<int> FileRows() const;
    // The operator writes the units: only then is anything paired, added or undone.
    bool Writable() const { return context_.rights.MayWrite(TDictionary::Units); }
    const TImportRights& Rights() const { return context_.rights; }
    bool CanPair() const { return own_.RowCount() > 0 && !added_ && Writable(); }
    bool CanAdd() const { return !added_ && Writable(); }

    bool Pair(int fileRow, int ownRow);
    // Adds the file unit (asking first when our selected unit has its name) and pairs it; the
    // new unit's index in Own(), -1 when declined.
    int Add(int fileRow, int ownRow);
    // Drops the sender's unit pairs and its task pairs; the file unit is listed again.
    void UndoAll();
    bool Finished() const { return FileRows().empty(); }
    // Our unit chosen, 0 unless finished.
    int Result() const { return Finished() ? ownUnit_ : 0; }

private:
    int senderOf(int fileRow) const;
    void pairWith(int fileRow, int ownId);

    db::Connection& conn_;
    TMappingContext context_;
    const TExchangeTable& units_;
    TExchangeTable own_;
    int pairedRow_ = -1;
    int ownUnit_ = 0;
    bool added_ = false;
};

// ---- The file's resolution ----

struct TResolutionReconcileOptions {
    QString rokb;                  // our resolutions of this budget year are listed
    bool addForbidden = false;
    bool filePlanAdopted = false;  // the file's plan is adopted: the chosen resolution becomes adopted too
};

class TResolutionReconcile {
public:
    TResolutionReconcile(db::Connection& conn, TMapping& mapping, const TExchangeTable& resolutions, TResolutionReconcileOptions options);

    void Reload();
    // Both lists carry the texts s_STATUS and s_TYPSPR.
    const TExchangeTable& Own() const { return own_; }
    const TExchangeTable& File() const { return file_; }
    // The operator writes the resolutions: only then is one chosen, added or undone.
    bool Writable() const { return mapping_.Rights().MayWrite(TDictionary::Resolutions); }
    const TMapping& Mapping() const { return mapping_; }
    bool CanChoose() const { return !chosen_ && own_.RowCount() > 0 && Writable(); }
    bool CanAdd() const { return !chosen_ && !options_.addForbidden && Writable(); }

    // Pairs the file resolution with ours; refused (and said) for another TYPSPR. With the file's
    // plan adopted, ours becomes adopted on the file's date of adoption.
    bool Choose(int fileRow, int ownRow);
    // Asks, then adds the file resolution to ours and pairs it; its index in Own(), -1 when declined.
    int Add(int fileRow);
    // Forgets the choice and drops the sender's pair of the file resolution.
    void Undo();
    bool Finished() const { return chosen_; }
    // Our resolution chosen or added; 0 when none.
    int Chosen() const { return chosen_ ? ownId_ : 0; }

    // KOLEJ_U of a resolution added with `status` on `dataU`: after the last of that status and
    // date, else 1 for an adopted one and 100 for any other.
    static int NextOrder(db::Connection& conn, int status, const QDate& dataU);
    // Adds the file resolution of `fileRow` to ours as the dialog's add does (the zero date as its
    // last change, KOLEJ_U by NextOrder); its new id.
    static int InsertFromFile(db::Connection& conn, const TExchangeTable& resolutions, int fileRow);

private:
    void pairWith(int fileRow, int ownId);

    db::Connection& conn_;
    TMapping& mapping_;
    TExchangeTable file_;
    TResolutionReconcileOptions options_;
    TExchangeTable own_;
    bool chosen_ = false;
    int ownId_ = 0;
};

// The texts of a resolution's status ("otwarty", "uchwalona" …) and kind ("Plan - …").
QString ResolutionStatusText(int status);
QString ResolutionKindText(const QString& typspr, int podtyp);

// Reads a query's rows into a table of its columns (types taken from the values).
TExchangeTable ReadRows(db::Connection& conn, const QString& sql, const QVariantMap& params = {});

}  // namespace tarvo::exchange
