#pragma once
// The export every document kind runs: its file placed in the exchange tree when the transfer is
// on (<exchange folder>/<unit>/<year>/<document word>/<document>/<name>, checked to stay inside
// the folder) or where the user saves it otherwise; written in the export's one transaction (the
// kind's statements fill its datasets and write its sent marks, the file is written piece by piece
// under a temporary name and renamed when complete, then the marks are committed; a failure rolls
// them back and leaves no file); and sent through one run of the transfer program. A kind derives
// from the runner and gives its statements, names and marks; it copies none of the steps.

#include "exchange/folders/ExchangeFolders.h"
#include "exchange/transfer/TransferRunner.h"

#include "exchange/codec/ExchangeTable.h"
#include "exchange/mapping/ImportRights.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QProcess;

namespace tarvo::core {
class TdtmMain;
class TParamsPB;
class TRights;
}  // namespace tarvo::core

namespace tarvo::exchange {

class TXMLDataset;
struct TPlanDatasetDef;

inline const QString kOutsideExportDir = QStringLiteral("ścieżka pliku wychodzi poza folder eksportu");

// The row `row` of a page's list; none outside it.
template <class Row>
const Row* RowAt(const std::vector<Row>& rows, int row)
{
    return row >= 0 && size_t(row) < rows.size() ? &rows[size_t(row)] : nullptr;
}

// What a save dialog is asked (the window answers with the chosen path, empty when cancelled).
struct TSaveRequest {
    QString title;
    QString folder;
    QString name;  // suggested, without the extension
    QString filter = QStringLiteral("Pliki XML|*.xml|Wszystkie pliki|*.*");
};

// Where the one file of an export goes.
struct TExportPlace {
    QString unitCode;   // the unit's folder in the tree and its remote folder
    QString document;   // with the transfer on: the document's folder in the tree
    QString name;       // and the file's name there
    TSaveRequest save;  // without it: the save dialog's question
};

// How the one file of an export went.
struct TExportFileResult {
    bool written = false;
    bool cancelled = false;    // the save dialog was cancelled
    QString path;
    QString error;             // why nothing was written
    TTransferResult transfer;  // the run of the transfer program
};

// The pages of an export whose wizard goes through them by itself: the welcome page 0, the kind's
// pages, the summary and the export page.
class TExportPages {
public:
    explicit TExportPages(int exportPage) : exportPage_(exportPage) {}
    virtual ~TExportPages() = default;
    int Page() const { return page_; }
    // The message that keeps the page (empty: it stays silently), or nothing when it moved on: the
    // welcome page and the summary go on, a kind's page when the kind lets it.
    std::optional<QString> Next()
    {
        if (page_ >= exportPage_) return std::nullopt;
        if (page_ > 0 && page_ < exportPage_ - 1)
            if (std::optional<QString> stay = LeaveOwnPage()) return stay;
        ++page_;
        return std::nullopt;
    }
    // One page back; none from the welcome page or the export page.
    void Back()
    {
        if (page_ > 0 && page_ < exportPage_) --page_;
    }
    virtual QStringList SummaryLines() const = 0;

protected:
    // Checks and prepares the move from the kind's page `page_` to the next page: the message
    // that keeps the page (empty: it stays silently), or nothing.
    virtual std::optional<QString> LeaveOwnPage() = 0;

    int page_ = 0;

private:
    int exportPage_;
};

class TExportRunner {
public:
    TExportRunner(core::TdtmMain& dm, core::TParamsPB& params, TExchangeFamily family);
    virtual ~TExportRunner();
    TExportRunner(const TExportRunner&) = delete;
    TExportRunner& operator=(const TExportRunner&) = delete;

    bool TransferOn() const;
    // The signed-in operator's rights: the sent marks a kind writes into what it sends are written
    // only by one who may write that data (none: nothing checked).
    void SetRights(core::TRights* rights);

    // ---- Writing ----
    std::function<QString(const TSaveRequest&)> ChooseSaveFile;  // empty answer: cancelled
    std::function<bool(QProcess&)> TransferWait;
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // Runs between the sent marks and the writing of the file (tests fail the writing here).
    std::function<void(const QString& path)> BeforeWrite;

protected:
    // Why the operator may not write the sent marks (or the approval) of `writes`; nothing when he may.
    std::optional<QString> MarkRefusal(const TImportWrites& writes) const { return rights_.Refusal(writes, TImportRights::kExportRefused); }
    // The rows of `def` that the kind's statement reads (its columns in the dataset's order), in a
    // table made for the dataset.
    TExchangeTable ReadDataset(const TPlanDatasetDef& def, const QString& sql, const QVariantMap& params) const;
    // The exchange folder, made when missing; throws TExchangeFolderError.
    QString ExportDir() const;
    // A file's path in the exchange tree, its folders made; throws TExchangeFolderError, also for a
    // path that would leave the exchange folder.
    QString TreePath(const QString& exportDir, const QString& unitCode, const QString& document, const QString& name) const;
    // The path the user chose in the save dialog; empty when cancelled.
    QString AskSavePath(const TSaveRequest& request) const;
    // Writes one file: `prepare` fills the kind's datasets, writes its sent marks (`marks`) and
    // assigns the datasets to the file's slots; the file is written and the marks committed.
    // Throws what failed, the marks rolled back and no file left.
    void WriteFile(const QString& path, const QDateTime& now, const std::function<void(TXMLDataset&)>& prepare, bool marks = false);
    // The one file of an export: placed in the tree (transfer on) or where the user saves it,
    // written as WriteFile writes it, then sent with the transfer on.
    TExportFileResult ExportFile(const TExportPlace& place, const QDateTime& now, const std::function<void(TXMLDataset&)>& prepare,
                                 bool marks);
    // What stopped one unit's file of an export of many units (`write` places and writes it): a
    // folder outside the exchange tree or anything else thrown; none when it was written.
    static std::optional<QString> UnitFileFailure(const std::function<void()>& write);
    // A failure of a unit's file as the export lists it: under the unit's code where there is one.
    static QString UnitFailure(const QString& unitCode, const QString& why);
    // The transfer's line of a unit's file: its remote folder and the file.
    TJobLine Job(const QString& unitCode, const QString& path) const;
    // One run of the transfer program (mode 1) over the jobs, without messages of its own; a job
    // list that cannot be written is the result's message.
    TTransferResult Send(const QString& exportDir, const QList<TJobLine>& jobs) const;
    // One unit's file sent; a remote folder that cannot be built is the result's message.
    TTransferResult SendOne(const QString& exportDir, const QString& unitCode, const QString& path) const;

    core::TdtmMain& dm_;
    TImportRights rights_;
    core::TParamsPB& params_;
    TExchangeFamily family_;
};

}  // namespace tarvo::exchange
