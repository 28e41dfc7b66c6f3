#include "exchange/wizard/ImportRunner.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/transfer/TransferFetch.h"
#include "exchange/ui/ReconcileLists.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TReconcileOptions ImportReconcileOptions(const core::TParamsPB& params, const TImportKind& kind, bool showTasks, bool showSources,
                                         bool showTypes)
{
    TReconcileOptions options;
    options.unitByRegon = params.Roz_jed_Regon;
    options.tasksByCode = params.Roz_Zad_Kod;
    options.typesByCode = params.Roz_TZF_Kod;
    options.sourcesByCode = params.Roz_ZF_Kod;
    options.overwriteTasks = false;
    options.showTasks = showTasks;
    options.showSources = showSources;
    options.showTypes = showTypes;
    options.fixParents = kind.fixParentsAlways || (params.Roz_Zad_Kod && !showTasks);
    options.relinkEuAndProgrammes = false;
    options.dropStaleTaskPairs = !kind.keepStaleTaskPairs;
    options.taskPairNeedsOwnTask = !kind.pairsWithoutOwnTask;
    return options;
}

QString FailureText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const db::DbError*>(&e)) return db->is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : db->text();
    return QString::fromStdString(e.what());
}

QString TResolutionRow::StatusText() const { return ResolutionStatusText(status); }
QString TResolutionRow::KindText() const { return ResolutionKindText(typspr, podtyp); }

std::vector<TResolutionRow> ResolutionsOf(const TExchangeTable& u)
{
    std::vector<TResolutionRow> out;
    for (int r = 0; r < u.RowCount(); ++r)
        out.push_back({IntOf(u.Value(r, u"ID_UCHWALY")), IntOf(u.Value(r, u"STATUS")), u.Value(r, u"TYPSPR").toString().trimmed(),
                       u.Value(r, u"NR_U").toString().trimmed(), IntOf(u.Value(r, u"PODTYP")), u.Value(r, u"DATAROZP").toDate(),
                       u.Value(r, u"DATAZATW").toDate(), u.Value(r, u"DATA_U").toDate(), false});
    return out;
}

int SameResolution(const TResolutionRow& file, const std::vector<TResolutionRow>& own)
{
    for (const TResolutionRow& o : own)
        if (o.nrU == file.nrU && o.typspr == file.typspr && o.podtyp == file.podtyp) return o.id;
    return 0;
}

TImportRunner::TImportRunner(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login, TImportKind kind,
                             TImportRoad road)
    : dm_(dm), params_(params), ui_(ui), login_(std::move(login)), description_(std::move(kind)), road_(std::move(road))
{
}

TImportRunner::~TImportRunner()
{
    engine_.reset();
    tx_.reset();  // rolls back what was not committed
}

void TImportRunner::SetRights(core::TRights* rights) { rights_ = TImportRights(rights, &dm_.DB); }

bool TImportRunner::MayStore() const
{
    const std::optional<QString> refusal = rights_.Refusal(Writes());
    if (refusal) ui::dialogs().error(*refusal);
    return !refusal;
}

bool TImportRunner::Next()
{
    if (page_ == kImportWelcomePage) {
        page_ = kImportFilePage;
        return true;
    }
    if (page_ == kImportFilePage) {
        if (!AcceptImportFile(fileName, road_.fileTexts, [this](const QString& path) { return ReadFile(path); })) return false;
        FileRead();
        page_ = kImportFirstOwnPage;
        return true;
    }
    if (page_ == road_.summaryPage) {
        page_ = road_.summaryPage + 1;
        return true;
    }
    if (page_ <= kImportFilePage || page_ >= road_.summaryPage) return false;
    // What a page writes on the way (the pairs, the dictionaries) is the run's: a refusal or a
    // failure stops the page with its message and undoes the run.
    try {
        return NextOwnPage();
    } catch (const TImportRightsRefused& e) {
        ui::dialogs().error(e.message());
    } catch (const db::DbError& e) {
        ui::dialogs().error(FailureText(e));
    }
    EndImport(false);
    return false;
}

void TImportRunner::Back()
{
    if (page_ <= kImportWelcomePage || page_ > road_.summaryPage) return;
    if (page_ == road_.summaryPage) {
        UndoPairs();
        page_ = PageBeforeSummary();
        return;
    }
    --page_;
}

QString TImportRunner::Run()
{
    page_ = road_.summaryPage + 1;
    bool allowed = false;
    try {
        allowed = MayStore();
    } catch (const db::DbError& e) {
        ui::dialogs().error(FailureText(e));
    }
    if (!allowed) {
        // Nothing of the run is stored: the pairs made on the way go with it.
        EndImport(false);
        page_ = PageBeforeSummary();
        return road_.failed;
    }
    if (StoreAndCommit([this] { return Store(); }, [this] { StoreEnded(); })) return road_.done;
    // A refused store leaves the road able to try again: on the summary with the pairs made on the
    // way, or, when the transaction went with the store, on the page before it, which pairs again.
    page_ = tx_ && tx_->Active() ? road_.summaryPage : PageBeforeSummary();
    return road_.failed;
}

bool TImportRunner::TransferOn() const { return TImportFetch{params_, dm_.CurrentYear(), description_.family, TransferWait}.TransferOn(); }

bool TImportRunner::FetchForUnit(const QString& unitCode)
{
    const QString file = TImportFetch{params_, dm_.CurrentYear(), description_.family, TransferWait}.FetchUnit(unitCode);
    if (file.isEmpty()) return false;
    fileName = file;
    return true;
}

bool TImportRunner::FetchAll() { return TImportFetch{params_, dm_.CurrentYear(), description_.family, TransferWait}.FetchAll(dm_.DB); }

bool TImportRunner::BeginImport()
{
    if (tx_ && tx_->Active()) return true;
    tx_ = std::make_unique<TImportTransaction>(dm_.DB);
    if (dm_.DB.inTransaction()) dm_.DB.commit();
    if (!tx_->Begin()) {
        ui::dialogs().warning(kImportBusy);
        return false;
    }
    ImportBegun();
    return true;
}

bool TImportRunner::StartReconciliation(int sender, const QDate& resolutionDate)
{
    if (!BeginImport()) return false;
    // Made when the reconciliation starts, so that the show boxes ticked on the way count.
    const TReconcileOptions options = ImportReconcileOptions(params_, description_, showTaskMapping, showSourceMapping, showTypeMapping);
    TReconcileContext context;
    context.kind = description_.word;
    context.mapping = {sender, login_, QDate::currentDate()};
    context.mapping.rights = rights_;
    context.resolutionDate = resolutionDate;
    engine_ = std::make_unique<TReconcileEngine>(dm_.DB, ui_, options, context);
    return true;
}

QDate TImportRunner::CurrentResolutionDate() const
{
    const data::DataSet& u = dm_.qryUchwaly;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("DATA_U").AsDate() : QDate::currentDate();
}

int TImportRunner::IdentifySenderUnit(const TExchangeTable& units)
{
    ownUnit_ = engine_ ? engine_->IdentifySenderUnit(units) : 0;
    ownUnitName_ = ownUnit_ ? dm_.DB.scalar(s("SELECT NAZWA FROM PB_S_JB WHERE ID_JB = :ID_JB"), {{s("ID_JB"), ownUnit_}}).toString() : QString();
    // The unit known, an operator who may not write what the store would write stops here,
    // before anything of the file is paired.
    if (ownUnit_ && !MayStore()) ownUnit_ = 0;
    return ownUnit_;
}

void TImportRunner::EndImport(bool commit)
{
    engine_.reset();
    if (!tx_) return;
    if (commit) tx_->Commit();
    else tx_->Rollback();
}

bool TImportRunner::StoreAndCommit(const std::function<bool()>& store, const std::function<void()>& release)
{
    bool ok = false, marked = false;
    try {
        if (BeginImport()) {
            tx_->MarkStore();
            marked = true;
            ok = store();
        }
    } catch (const TImportRefused&) {
        ok = false;
    } catch (const std::exception& e) {
        ui::dialogs().error(FailureText(e));
        ok = false;
    }
    if (release) release();
    if (ok) {
        try {
            EndImport(true);
            return true;
        } catch (const std::exception& e) {
            ui::dialogs().error(FailureText(e));
        }
    }
    // The store alone is undone; what the road paired on the way stays for another try.
    if (!marked || !tx_ || !tx_->UndoStore()) EndImport(false);
    return false;
}

std::vector<TResolutionRow> TImportRunner::AdoptedResolutions(bool newestIdFirst) const
{
    std::vector<TResolutionRow> out;
    db::Statement q(dm_.DB, s("SELECT ID_UCHWALY, STATUS, TYPSPR, NR_U, PODTYP, DATAROZP, DATAZATW, DATA_U FROM PB_UCHWALY"
                              " WHERE ROKB = :ROKB AND STATUS = :STATUS ORDER BY DATA_U DESC, ID_UCHWALY") +
                               (newestIdFirst ? s(" DESC") : QString()));
    q.bindAll({{s("ROKB"), dm_.CurrentYear()}, {s("STATUS"), 9}});
    q.execute();
    while (q.next())
        out.push_back({int(q.intValue(0)), int(q.intValue(1)), q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                       q.isNull(4) ? 0 : int(q.intValue(4)), q.value(5).toDate(), q.value(6).toDate(), q.value(7).toDate(), false});
    return out;
}

QHash<qint64, qint64> TImportRunner::SenderPairs(const char* table, const char* order, int sender) const
{
    QHash<qint64, qint64> out;
    db::Statement q(dm_.DB, s("SELECT ID_ZEWN, ID_WLASNY FROM %1 WHERE ID_ZRODLA = :SRC ORDER BY %2").arg(QLatin1String(table), QLatin1String(order)));
    q.bind(s("SRC"), sender);
    q.execute();
    while (q.next())
        if (!q.isNull(0) && !out.contains(q.intValue(0))) out.insert(q.intValue(0), q.isNull(1) ? 0 : q.intValue(1));
    return out;
}

}  // namespace tarvo::exchange
