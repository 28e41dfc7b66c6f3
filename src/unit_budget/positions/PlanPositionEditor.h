#pragma once
// The unit plan window's position editor without its widgets: one flow of one version (or the
// read-only summary under a budget resolution) copied into the memory table memBudzet_J_POZ,
// its financing sources in kbmZadaniaK, the remarks of both, and the write back.
//
// A save is one transaction of the shared connection: the deletions the user made since the last
// save (kept in a pending list, never run at once), then every row whose change flag is set, its
// remark, its financing sources with theirs, and the owner's last-change stamp; the commit ends it.
// It writes over the rows as loaded (data::LoadedRows): only the columns the user changed, never
// a stored row that was not loaded; a row another workstation changed or deleted since refuses
// the whole save with the changed-rows message, the edits staying for a reload.
// Any failure rolls all of it back and leaves the memory as it was (flags, pending deletions,
// Modified), so the same save can be run again. Keys of new rows come back from INSERT ...
// RETURNING and reach the memory only once the commit succeeded.

#include "unit_budget/positions/PlanPositionRules.h"

#include "platform/data/LoadedRows.h"
#include "platform/data/MemTable.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::unit_budget {

// What the window and the data module tell the editor before a load or a save.
struct TPositionEditorFacts {
    int mode = 0;                                   // 0 plans, 1 requests
    QString positionTable = QStringLiteral("PB_BUDZET_J_POZ");
    QString remarkSuffix = QStringLiteral("B");     // "B" plans, "W" requests
    QString versionTable = QStringLiteral("PB_BUDZET_J");
    // The row that takes the last-change stamp of a save: the version (plans) or the request.
    QString stampTable = QStringLiteral("PB_BUDZET_J");
    QString stampKey = QStringLiteral("IDSPRAW");
    int stampId = 0;
    bool hasOwnVersions = true;                     // false: the summary under a budget resolution
    bool changeLayout = false;                      // IsChangeLayout
    bool editable = true;                           // the page's editor is enabled (UpdateEditability)
    bool versionEditable = true;                    // plan mode: the version may be written
    bool editApproved = true;                       // the edit-approved right: an approved version or request is written
    int versionId = 0;                              // IDSPRAW of the current version
    int requestId = 0;                              // request mode: ID_WNIOSKU of the current request
    bool requestIncluded = false;                   // request mode: the request's STATUS is 9
    int unitId = 0;
    int organVersionId = 0;                         // summary: the organ version of the resolution
    QString year;                                   // budget year (ROKB)
    QDate resolutionDate;                           // DATA_UOD of the current resolution
    QDate resolutionDataU;                          // DATA_U of the current resolution
    int userId = 0;
    TPositionPage page = TPositionPage::DochodyWydatki;
    QString flowChoice = QStringLiteral("W");       // the flow the page's radio buttons give
    bool taskViewOn = false;                        // "W układzie zadań" ticked
    int taskViewId = 0;                             // the task chosen in that view
    int defaultStdTaskId = 0;                       // the unit's first standard task
    TPositionSettings settings;
};

// The data module's datasets the editor looks values up in (any may be missing: the looked-up
// values then stay empty).
struct TPositionLookups {
    data::DataSet* tblZadania = nullptr;
    // Where the positions' task codes and names are read (tblZadania when not given): the versions a
    // stored row shows, apart from the pickers' filter.
    data::DataSet* tblZadaniaPoz = nullptr;
    data::DataSet* tblKontr = nullptr;
    data::DataSet* tblZrFin = nullptr;
    data::DataSet* qryPlanPoZ = nullptr;
    data::DataSet* qryPlanStary = nullptr;
    data::DataSet* qryPlanPrzew = nullptr;
    data::DataSet* qryZadaniaKStare = nullptr;
    data::DataSet* qryZadaniaWn = nullptr;
};

// One deletion waiting for the next save.
struct TPendingDelete {
    int idd = 0;     // database key of the position
    int idZf = 0;    // 0: the position with its sources and remarks; else only that source's remark
};

class TPlanPositionEditor {
public:
    TPlanPositionEditor(db::Connection& conn, TPositionLookups lookups = {});
    ~TPlanPositionEditor();
    TPlanPositionEditor(const TPlanPositionEditor&) = delete;
    TPlanPositionEditor& operator=(const TPlanPositionEditor&) = delete;

    TPositionEditorFacts Facts;

    data::MemTable memBudzet_J_POZ{QStringLiteral("memBudzet_J_POZ")};
    data::MemTable kbmZadaniaK{QStringLiteral("kbmZadaniaK")};

    // Window state.
    QString CurrentFlow;
    int LoadedVersionId = 0;
    bool Busy = false;
    bool Loaded = false;
    bool Modified = false;
    int RowCounter = 0;
    bool EditIdle = true;
    bool TaskFilterOn = false;
    int TaskFilterId = 0;

    // The flow a page and its radio choice give.
    static QString FlowOf(TPositionPage page, const QString& radioChoice);

    void LoadPositions();
    // False when the save failed (its message shown, memory kept) or had nothing to do is true.
    bool SavePositions();

    // Financing sources of the current position.
    tarvo::Decimal SumZrFin() const;
    void RefreshZrFinSummary();
    const TZrFinSummary& ZrFinSummary() const { return summary_; }
    // Told whenever the summary was computed again (the window shows it).
    std::function<void()> SummaryChanged;
    void CopyZrFinSumToPosition();
    // "Przepisz sumę": the question when there are no sources, the copy, then the save.
    void PrzepiszSumeClick();
    // Whether the current position's sources may be changed (they loaded in full).
    bool SourcesEditable() const;

    // A source chosen in the panel's picker: its plan before the change where the earlier plans
    // have it.
    void SourceChosen();
    // Leaving the increase or decrease edit of a position or a source.
    void PositionIncreaseExit();
    void PositionDecreaseExit();
    void SourceIncreaseExit();
    void SourceDecreaseExit();

    // The mismatch marking of the grid ("Pokaż niezgodności").
    bool ShowMismatches = false;
    std::optional<TRgb> RowColour(int row, bool selected) const;

    // Editing states (the widgets follow them through EditingChanged).
    std::function<void()> EditingChanged;
    bool NoEditInProgress() const;
    bool CheckNoEditInProgress() const;  // false after the warning
    void SetPositionEditing(bool on);
    void SetZrFinEditing(bool on);

    // Totals under the grid: summed over every row after a load (and when asked), then changed by
    // the posted or deleted row alone.
    TColumnTotals ColumnTotals;
    void ComputeColumnTotals();
    // Told whenever the totals changed (the window shows them under the grid).
    std::function<void()> TotalsChanged;
    static const QStringList& TotalFields();

    // Justification of the current flow of the current version: the text the editor gave back
    // (RTF or plain); empty plain text deletes it. Committed at once, over the text as
    // Justification() read it: one another workstation changed since refuses the save with the
    // changed-rows message.
    bool SaveJustification(const QString& text);
    QString Justification() const;
    bool HasJustification() const;
    // Memo columns of the version (UWAGI) and the request (TRESC_W, UWAGI, UWAGIJST): `shown` is
    // the value as read (null or text), which the column must still hold.
    bool SaveVersionRemarks(const QVariant& shown, const QString& text);
    bool SaveRequestText(const QString& column, const QVariant& shown, const QString& text);

    const std::vector<TPendingDelete>& PendingDeletes() const { return pending_; }

    // Where the wait message goes (the window sets the wait window; nothing by default).
    std::function<void(const QString&)> ShowWait;
    std::function<void()> HideWait;

private:
    void setTotals(TColumnTotals totals);
    TColumnSums columnSums_;
    QVariant deletedIdd_;  // the key of the row being deleted, for its share of the totals
    struct RowShadow {
        bool sourcesBroken = false; // a source row failed to load: sources read-only, not rewritten
    };
    // A financing row as read from the database.
    struct StoredSource {
        QVariant idZf, idZadania, rokb, rok, kwota, rodzaj, lastModify, lastOper;
    };
    tarvo::Decimal LoadZrFin(data::MemTable::Fill& fill, int memIdd, int idd, const QString (&classification)[4],
                             std::span<const StoredSource> rows, const QHash<QPair<int, int>, QString>& sourceRemarks);
    void SaveZrFin(int row, int key, bool isNew, const std::vector<int>& sourceRows);
    // `stored`: the loaded entry of the remark's row (LoadedRows::Find), -1 when there was none.
    void saveRemark(data::Cells key, int stored, const QString& kod, const QString& remark);

    void defineTables();
    void hookEvents();
    void loadOwn();
    void loadSummary();
    void loadSummarySources(int positionRow);
    void finishLoad();
    int currentIdd() const;
    int currentIddSrc() const;
    RowShadow& shadow(int idd) { return shadows_[idd]; }
    tarvo::Decimal positionAmount() const;
    tarvo::Decimal rowAmount(int row) const;
    void markCurrentPosition();
    void setCurrentSZrFin(const tarvo::Decimal& sum, bool mark);
    void positionsBeforePost();
    void sourcesBeforePost();
    // The plan before the change of a source of the current position, or of the position with
    // `classification` (DZIAL, ROZDZIAL, PAR, PAR4).
    QVariant previousSourcePlan(int idZadania, int idZf) const;
    QVariant previousSourcePlan(const QString (&classification)[4], int idZadania, int idZf) const;
    void saveRows(QHash<int, int>& newKeys);
    // A position a save writes, read and compared with its stored row before any statement runs.
    struct SaveRow;
    void wait(const QString& text);
    void unwait();
    // The version or request the positions belong to, locked and read again in the save's
    // transaction; refused (data::StateChanged) when it may no longer be written.
    void requireWritableState();
    bool saveMemo(data::LoadedRows& rows, const std::function<void()>& work);
    QVariantList justificationKey() const;
    void loadJustification() const;

    db::Connection& conn_;
    TPositionLookups lookups_;
    // The stored rows of the loaded flow as read (positions, their sources, the remarks of both):
    // a save writes only what the user changed, over rows that still hold what was read.
    std::unique_ptr<data::LoadedRows> storedPositions_, storedSources_, storedRemarks_;
    mutable std::unique_ptr<data::LoadedRows> justification_;  // as Justification() read it
    mutable QVariantList justificationFor_;                    // the key it was read for
    QHash<int, RowShadow> shadows_;
    // The source table's change mark when its rows last held what storedSources_ holds (after the
    // load and after each save): a position's sources none of which changed since are not compared.
    quint64 sourcesMark_ = 0;
    std::unique_ptr<db::Statement> stamp_;  // the owner's stamp, prepared once
    // The rows of the save under way; its room is kept for the next save, which then writes into
    // memory already in use instead of memory the system must first hand out again.
    std::vector<SaveRow> saveRowsRoom_;
    std::vector<QVariant> saveValuesRoom_;
    std::vector<QVariant> sourceRow_;  // a source row of a load on its way into kbmZadaniaK
    std::vector<TPendingDelete> pending_;
    // The source table's fields a load fills, found once when the table is made.
    struct SourceFields {
        data::Field *idd, *idZf, *task, *rokb, *rok, *kwota, *remark, *plan, *plus, *minus, *rodzaj, *lastModify, *lastOper;
    } sourceFields_{};
    TZrFinSummary summary_;
    QString lastDzial_, lastRozdzial_;
    bool haveLast_ = false;
    bool loading_ = false;
};

}  // namespace tarvo::unit_budget
