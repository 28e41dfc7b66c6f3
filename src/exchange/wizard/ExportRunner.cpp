#include "exchange/wizard/ExportRunner.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/DatasetRead.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/wizard/ImportRunner.h"
#include "platform/db/Connection.h"

namespace tarvo::exchange {

TExportRunner::TExportRunner(core::TdtmMain& dm, core::TParamsPB& params, TExchangeFamily family) : dm_(dm), params_(params), family_(family) {}

TExportRunner::~TExportRunner() = default;

bool TExportRunner::TransferOn() const
{
    return TTransferRunner({params_.WysFTP, params_.ProgFTP, params_.MainPath, params_.ExportDir}).Enabled();
}

TExchangeTable TExportRunner::ReadDataset(const TPlanDatasetDef& def, const QString& sql, const QVariantMap& params) const
{
    TExchangeTable table = MakePlanTable(def);
    ReadDatasetRows(dm_.DB, def, sql, params, table);
    return table;
}

QString TExportRunner::ExportDir() const { return GetExportDir(params_); }

QString TExportRunner::TreePath(const QString& exportDir, const QString& unitCode, const QString& document, const QString& name) const
{
    const QString path = LocalDocumentFolder(exportDir, unitCode, dm_.CurrentYear(), family_, document) + QLatin1Char('/') + name;
    if (!LiesInside(exportDir, path)) throw TExchangeFolderError(kOutsideExportDir);
    return path;
}

void TExportRunner::SetRights(core::TRights* rights) { rights_ = TImportRights(rights, &dm_.DB); }

QString TExportRunner::AskSavePath(const TSaveRequest& request) const { return ChooseSaveFile ? ChooseSaveFile(request) : QString(); }

void TExportRunner::WriteFile(const QString& path, const QDateTime& now, const std::function<void(TXMLDataset&)>& prepare, bool marks)
{
    try {
        TXMLDataset xml;
        xml.Clock = [now] { return now; };  // the packets carry the export's moment, as the file's name does
        // The marks first: their rows stay locked until the file stands in its place.
        prepare(xml);
        if (BeforeWrite) BeforeWrite(path);
        xml.SaveToFile(path);
        if (marks) dm_.DB.commit();
    } catch (...) {
        if (marks) dm_.DB.rollback();
        throw;
    }
}

TExportFileResult TExportRunner::ExportFile(const TExportPlace& place, const QDateTime& now, const std::function<void(TXMLDataset&)>& prepare,
                                            bool marks)
{
    TExportFileResult out;
    const bool transfer = TransferOn();
    QString exportDir;
    try {
        exportDir = ExportDir();
        if (transfer) {
            out.path = TreePath(exportDir, place.unitCode, place.document, place.name);
        } else {
            TSaveRequest save = place.save;
            save.folder = exportDir;
            out.path = AskSavePath(save);
            if (out.path.isEmpty()) {
                out.cancelled = true;
                return out;
            }
        }
        WriteFile(out.path, now, prepare, marks);
    } catch (const TExchangeFolderError& e) {
        out.error = e.message();
        return out;
    } catch (const TExchangeError& e) {
        out.error = e.text();
        return out;
    } catch (const std::exception& e) {
        out.error = FailureText(e);
        return out;
    }
    out.written = true;
    if (transfer) out.transfer = SendOne(exportDir, place.unitCode, out.path);
    return out;
}

std::optional<QString> TExportRunner::UnitFileFailure(const std::function<void()>& write)
{
    try {
        write();
        return std::nullopt;
    } catch (const TExchangeFolderError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

QString TExportRunner::UnitFailure(const QString& unitCode, const QString& why)
{
    return unitCode.isEmpty() ? why : unitCode + QStringLiteral(": ") + why;
}

TJobLine TExportRunner::Job(const QString& unitCode, const QString& path) const
{
    return {BuildRemoteFolder(TRemoteFolderSettings::Of(params_), unitCode, dm_.CurrentYear(), family_), path, {}};
}

TTransferResult TExportRunner::Send(const QString& exportDir, const QList<TJobLine>& jobs) const
{
    TTransferResult out;
    try {
        TTransferRunner runner({params_.WysFTP, params_.ProgFTP, params_.MainPath, exportDir});
        runner.ShowMessages = false;
        if (TransferWait) runner.Wait = TransferWait;
        out = runner.Run(TTransferMode::Send, jobs);
    } catch (const TJobListError& e) {
        out.message = e.message();
    }
    return out;
}

TTransferResult TExportRunner::SendOne(const QString& exportDir, const QString& unitCode, const QString& path) const
{
    try {
        return Send(exportDir, {Job(unitCode, path)});
    } catch (const TExchangeFolderError& e) {
        TTransferResult out;
        out.message = e.message();
        return out;
    }
}

}  // namespace tarvo::exchange
