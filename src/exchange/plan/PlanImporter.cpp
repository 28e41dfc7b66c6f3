/*
 * Reads a unit's budget plan from an exchange file and stores it as new plan versions of our unit.
 * LoadAndCheck() decodes the file into in-memory tables, opens one transaction and runs the checks
 * and the pairing inside it; Import() stores through that same transaction and commits. Tasks,
 * sources and resolutions of the file become our ids through the pairs made in reconcile(), so the
 * store depends on the engine left by the load. What the load learns (adopted or not, whole year
 * or one plan, which datasets exist) steers the later steps. Cancel() undoes everything, while a
 * refused store is undone alone.
 */
#include "exchange/plan/PlanImporter.h"

#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/wizard/KindFileRead.h"
#include "exchange/ui/ReconcileLists.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"
#include "core/signin/Rights.h"
#include "unit_budget/plan/BudzetJRules.h"
#include "unit_budget/plan/PlanStateRules.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>
#include <tuple>

namespace tarvo::exchange {

namespace {

// The plan version's status as page 3 shows it.
QString statusText(int status)
{
    // The import acts on these same codes: 9 makes a plan adopted, 10 marks an archived version
    // and 0 is the final one that storing may send back to 1.
    switch (status) {
    case 0: return QStringLiteral("ostateczna");
    case 1: return QStringLiteral("robocza");
    case 9: return QStringLiteral("uchwalona");
    case 10: return QStringLiteral("robocza archiwalna");
    default: return QString();
    }
}

// Gives the display name of a one-letter flow and, when asked, a sort key in order. The keys are
// two-digit texts, so comparing them as strings keeps the sequence: "W" gives "Wydatki" and "10",
// after "05" and before "15". A flow outside the table, such as the "Z" rows storePlans() handles,
// gets an empty name and an empty key and so sorts first.
QString flowName(const QString& f, QString* order)
{
    struct Flow {
        const char* code;
        const char* name;
        const char* order;
    };
    static const Flow flows[] = {{"D", "Dochody", "05"}, {"W", "Wydatki", "10"}, {"P", "Przychody", "15"}, {"R", "Rozchody", "20"}};
    for (const Flow& x : flows)
        if (f == QLatin1String(x.code)) {
            if (order) *order = QLatin1String(x.order);
            return QLatin1String(x.name);
        }
    if (order) order->clear();
    return QString();
}

// Codes are compared as text throughout, so both sides are trimmed: the file's here, ours where a
// query result is read. Without it a value padded with blanks would not match.
QString text(const TExchangeTable& t, int row, const char* field)
{
    return FileValue(t, row, field).toString().trimmed();
}

// A date the file's zero date (30 December 1899) or nothing stands for "none".
QVariant dateOrNull(const QVariant& v)
{
    // The comparison is strict: 30 December 1899 itself gives no date, 31 December 1899 is kept.
    // Callers test the result with isValid(), so "no date" must be an empty variant and not an
    // empty QDate wrapped in one.
    const QDate d = v.toDate();
    return d.isValid() && d > QDate(1899, 12, 30) ? QVariant(d) : QVariant();
}

// The slots a retry removes, cumulatively: programmes and EU projects, then types, resolutions,
// sources.
const std::vector<std::vector<int>> kRetries{
    {}, {kPlanProgrammes, kPlanEuProjects}, {kPlanSourceTypes}, {kPlanResolutions}, {kPlanSources}};

}  // namespace

QString ImportPageCaption(int page)
{
    switch (page) {
    case kImportIntro: return QStringLiteral("Informacje wstępne");
    case kImportFile: return QStringLiteral("Wybór pliku");
    case kImportWarnings: return QStringLiteral("Błędy i ostrzeżenia");
    case kImportContents: return QStringLiteral("Dane zawarte w pliku");
    case kImportSummary: return QStringLiteral("Podsumowanie i import pliku");
    default: return QString();
    }
}

// Nothing is read or opened here. The transaction starts in LoadAndCheck(), and the rights come
// separately through SetRights().
TPlanImporter::TPlanImporter(db::Connection& conn, IPlanImportUi& ui, TPlanImportOptions options, TPlanImportContext context)
    : conn_(conn), ui_(ui), options_(std::move(options)), context_(std::move(context))
{
}

// An import that was loaded but not committed is rolled back here, and with it the pairs and
// resolutions its checks wrote.
TPlanImporter::~TPlanImporter() { Cancel(); }

// The engine is made with these options in reconcile(), so they have to be set before the file is
// loaded.
void TPlanImporter::SetShowDialogs(bool tasks, bool sources, bool types)
{
    options_.reconcile.showTasks = tasks;
    options_.reconcile.showSources = sources;
    options_.reconcile.showTypes = types;
}

// The same rights are kept in two forms: rights_ judges units, rights and dictionaries the import
// writes, operatorRights_ is asked for single levels in judgeStates(). Call it before
// LoadAndCheck(), because reconcile() hands rights_ on to the mapping when it makes the engine.
void TPlanImporter::SetRights(core::TRights* rights)
{
    rights_ = TImportRights(rights, &conn_);
    operatorRights_ = rights;
}

// Collects the unit and the rights the loaded import needs. The answer grows while the file is
// being loaded, as the unit, the adoption and the verdict of judgeStates() become known, so it is
// complete only after those steps. A new kind of write in the store needs its right added here, or
// refusal() will not ask for it.
TImportWrites TPlanImporter::writes() const
{
    TImportWrites w{{}, {QStringLiteral("K_Imp"), QStringLiteral("P_BJ")}};
    // Zero until the sender's unit has been identified; then there is no unit to ask about.
    if (ownUnit_) w.units.push_back(ownUnit_);
    // An adopted plan is linked into the organ plan of its resolution and adopts the resolution;
    // the whole year links the budget resolution's organ plan and adds, adopts or deletes
    // resolutions.
    if (adopted_ || wholeYear_) w.rights << QStringLiteral("P_BO") << QStringLiteral("P_Uchw");
    // Adopting a resolution is the adoption's own right ("Zatwierdź (uchwalona)"), and a version
    // stored with its approval date needs the right the plan window asks to approve one.
    if (storesAdoption()) w.rights << QStringLiteral("P_U1");
    // approvalRight_ comes from judgeStates(), which must have run for the current resolution
    // before this list is used.
    if (storesApproval()) w.rights << approvalRight_;
    // Every version the import stores is a new one, as "Nowa wersja" adds it.
    if (!newVersionRight_.isEmpty() && !w.rights.contains(newVersionRight_)) w.rights << newVersionRight_;
    return w;
}

// Tells whether storing will set a resolution to adopted. One plan: the adopted_ flag decides.
// Whole year: one paired resolution with status 9 in the file is enough, even when the header's
// own resolution is not adopted.
bool TPlanImporter::storesAdoption() const
{
    if (!wholeYear_) return adopted_;
    const TExchangeTable& r = tables_[kPlanResolutions];
    for (const auto& pair : resolutionPairs_)
        for (int i = 0; i < r.RowCount(); ++i)
            if (IntOf(FileValue(r, i, "ID_UCHWALY")) == pair.first && IntOf(FileValue(r, i, "STATUS")) == 9) return true;
    return false;
}

// approvalDates_ alone is not enough, since reconcile() sets it from any header of the file. A
// date on a version of a resolution that is not stored must not demand the approval right, so the
// headers are filtered with storesVersion().
bool TPlanImporter::storesApproval() const
{
    // The whole year stores no approval dates.
    if (wholeYear_ || !approvalDates_) return false;
    const TExchangeTable& v = tables_[kPlanVersions];
    for (int fileResolution : storedFileResolutions())
        for (int h = 0; h < v.RowCount(); ++h)
            if (storesVersion(h, fileResolution) && dateOrNull(FileValue(v, h, "DATAZATW")).isValid()) return true;
    return false;
}

// Asks the plan state rules what it takes to store a final version under ownResolution_ and keeps
// three answers: the right needed for an approval date, the right needed for a new version, and
// whether a final plan has to go in as a working one. It needs ownResolution_, and writes() and
// storedStatus() use its results, so reconcile() calls it between finding the resolution and
// asking refusal().
void TPlanImporter::judgeStates()
{
    const unit_budget::TResolutionFacts facts = unit_budget::ReadResolutionFacts(conn_, ownResolution_);
    // With no operator rights set, each code counts as read-write, so the verdict then depends on
    // the state of the resolution alone.
    const auto level = [this](const QString& code) {
        return operatorRights_ ? operatorRights_->GetRightLevel(code) : core::rlReadWrite;
    };
    const unit_budget::TVersionStoreVerdict verdict = unit_budget::VersionStoreVerdict(facts, level, core::rlReadWrite, unit_budget::bsFinal);
    approvalRight_ = verdict.approvalRight;
    newVersionRight_ = verdict.newVersionRight;
    // The whole year keeps the statuses of the adopted resolutions' plans as the file gives them.
    finalAsWorking_ = !wholeYear_ && verdict.asWorking;
}

// The status a file version gets in our database. Without keepStatus it is 1 (working) whatever
// the file says; with it the file's status stays, except that 0 (final) becomes 1 when
// finalAsWorking_ is set. So 9 stays 9 with keepStatus and turns into 1 without it. SummaryLines()
// and storePlans() both ask here, which keeps the announcement and the store in step.
int TPlanImporter::storedStatus(int versionRow, bool keepStatus) const
{
    const int status = keepStatus ? IntOf(FileValue(tables_[kPlanVersions], versionRow, "STATUS")) : 1;
    return status == 0 && finalAsWorking_ ? 1 : status;
}

// Empty when the operator may do all that writes() lists, otherwise the text to show.
std::optional<QString> TPlanImporter::refusal() const { return rights_.Refusal(writes()); }

// Drops the load: the engine goes first, because its mapping holds statements prepared within the
// transaction that is rolled back next. It can be called with nothing open. Import() returns false
// afterwards until a file has been loaded again.
void TPlanImporter::Cancel()
{
    engine_.reset();
    if (tx_) tx_->Rollback();
    tx_.reset();
    loaded_ = false;
}

// Decodes the file with up to five layouts and keeps the first that both reads and validates.
// Datasets are dropped cumulatively along kRetries: the third try, for example, goes without
// programmes, EU projects and source types. On success the carries flags tell which datasets were
// read. On failure the tables are emptied and refusal holds the reason.
bool TPlanImporter::read(const QString& fileName, QString& refusal)
{
    QByteArray bytes;
    try {
        bytes = LoadExchangeBytes(fileName);
    } catch (const TExchangeError& e) {
        refusal = e.text();
        return false;
    }
    const TKindSchema full = PlanKindSchema();
    std::vector<int> removed;
    QString lastFault;
    // A slot a retry removed stays removed for later loads of this window.
    auto alreadyOff = [&](int slot) {
        // Programmes and EU projects share one flag because kRetries drops them in the same step.
        return (slot == kPlanProgrammes || slot == kPlanEuProjects) ? !carriesEu_
               : slot == kPlanSourceTypes                           ? !carriesTypes_
               : slot == kPlanResolutions                           ? !carriesResolutions_
               : slot == kPlanSources                               ? !carriesSources_
                                                                    : false;
    };
    for (const std::vector<int>& step : kRetries) {
        // removed grows from one step to the next, while off is built anew for each try by adding
        // what the flags already switch off. A slot may end up in off twice; it is used for
        // membership tests alone, so that changes nothing.
        removed.insert(removed.end(), step.begin(), step.end());
        ++attempts_;
        std::vector<int> off = removed;
        for (int s : {int(kPlanProgrammes), int(kPlanEuProjects), int(kPlanSourceTypes), int(kPlanResolutions), int(kPlanSources)})
            if (alreadyOff(s)) off.push_back(s);
        TXMLDataset xml;
        TSlotTables slotTables{};
        TKindSchema schema = full;
        // The schema loses the same slots the reader is not given, so that reading and validating
        // describe one layout.
        std::erase_if(schema.datasets, [&](const TSchemaDataset& d) { return std::find(off.begin(), off.end(), d.slot) != off.end(); });
        // A try that failed halfway may have filled some tables, so the next one starts with empty
        // ones.
        for (TExchangeTable& t : tables_) t = TExchangeTable();
        for (const TPlanDatasetDef& d : PlanFileDatasets()) {
            if (std::find(off.begin(), off.end(), d.slot) != off.end()) continue;
            xml.SetDataSet(d.slot, &tables_[size_t(d.slot)], QLatin1String(d.name));
            slotTables[size_t(d.slot)] = &tables_[size_t(d.slot)];
        }
        try {
            xml.ReadPackets(bytes);
            ValidateKind(schema, slotTables);
        } catch (const TExchangeValueError& e) {
            // The layout fits: a value is refused whatever datasets are left out.
            refusal = e.message();
            break;
        } catch (const TExchangeError& e) {
            // What the last layout tried found wrong is what the file is told by: the datasets an
            // older file may lack are left out by then.
            lastFault = e.message();
            continue;
        }
        auto carried = [&](int s) { return std::find(off.begin(), off.end(), s) == off.end(); };
        // Set after the layout has been read and validated, since a flag changed by a failed try
        // would switch its dataset off for later tries and loads. The programmes slot answers for
        // the EU projects too.
        carriesEu_ = carried(kPlanProgrammes);
        carriesTypes_ = carried(kPlanSourceTypes);
        carriesResolutions_ = carried(kPlanResolutions);
        carriesSources_ = carried(kPlanSources);
        // Readable but empty is still refused: LoadAndCheck() takes row 0 of the header and of the
        // unit without asking whether it exists.
        if (tables_[kPlanHeader].RowCount() == 0) refusal = QStringLiteral("Błąd: Zbiór Naglowek nie ma wiersza nagłówka planu!");
        else if (tables_[kPlanUnit].RowCount() == 0) refusal = QStringLiteral("Błąd: W pliku brak jednostki (zbiór pb_s_jb jest pusty)!");
        else return true;
        break;
    }
    // A refused value or an empty header or unit has its own text already; otherwise the fault of
    // the last layout tried is told.
    if (refusal.isEmpty()) refusal = lastFault;
    for (TExchangeTable& t : tables_) t = TExchangeTable();
    return false;
}

// Loads a file, runs the checks and leaves the transaction open for Import(). False means the load
// ended early, for instance on an unreadable file, another budget year or a database error. True
// does not mean the plan may be imported: a check that fails sets abort_ and the method still
// returns true, with the lines collected so far in warnings_.
bool TPlanImporter::LoadAndCheck(const QString& fileName)
{
    // A second file in the same window starts clean: the transaction of the previous one is rolled
    // back first, together with the pairs and deletions its checks made.
    Cancel();
    abort_ = false;
    warnings_.clear();
    stored_.clear();
    ownUnit_ = ownResolution_ = sender_ = 0;
    resolutionPairs_.clear();
    deleteResolutions_.clear();
    archiveVersions_.clear();
    keptLines_.clear();
    repeatCounted_ = false;
    finalAsWorking_ = false;
    approvalRight_.clear();
    newVersionRight_.clear();
    ownTasks_.clear();
    ownSources_.clear();
    attempts_ = 0;
    const auto box = [&](int kind, const QString& caption, const QString& t) { ui_.Box(kind, caption, t); };
    if (fileName.trimmed().isEmpty()) {
        box(int(ui::DialogKind::Warning), QString(), kImportChooseFile);
        return false;
    }
    if (!QFileInfo(fileName).isFile()) {
        box(int(ui::DialogKind::Warning), QString(), kImportFileMissing);
        warnings_ << QStringLiteral("Wybrany plik z danymi importu ") + fileName + QStringLiteral(" nie istnieje!");
        abort_ = true;
        return false;
    }
    QString refusal;
    if (!read(fileName, refusal)) {
        // A file of another kind is named as such; a plan file that does not read is a bad format.
        QString otherKind;
        // The file is opened once more just to learn its kind. An error here is swallowed on
        // purpose: otherKind stays empty and the refusal from read() is shown instead.
        try {
            otherKind = OtherKindText(KindOfFile(LoadExchangeBytes(fileName)), {kKindPlan}, KindDocumentName(kKindPlan));
        } catch (const TExchangeError&) {
        }
        box(int(ui::DialogKind::Error), QString(), !otherKind.isEmpty() ? otherKind : KindRefusal(kImportBadFormat, refusal));
        return false;
    }
    const TExchangeTable& header = tables_[kPlanHeader];
    const TExchangeTable& unit = tables_[kPlanUnit];
    // The sender's unit id goes into the mapping context in reconcile(), as the file's task and
    // source ids mean something for that sender alone.
    sender_ = IntOf(FileValue(unit, 0, "ID_SRC"));
    senderName_ = FileValue(unit, 0, "NAZWA").toString();
    // An export version of 6 or lower is treated as carrying no EU projects or programmes, even
    // when the datasets could be read.
    if (IntOf(FileValue(header, 0, "Wersja_eksport")) <= 6) carriesEu_ = false;

    // The year of the file's plan (its headers; the file's header when it has none).
    const TExchangeTable& versions = tables_[kPlanVersions];
    // The last header decides the year, as it decides the adoption in reconcile(). A file whose
    // last version is of 2023 is turned away while the window works on 2024, before any
    // transaction is opened.
    const QString rok = versions.RowCount() > 0 ? text(versions, versions.RowCount() - 1, "ROK") : text(header, 0, "Rok_budzetowy");
    if (rok != context_.rokb.trimmed()) {
        box(int(ui::DialogKind::Warning), QString(),
            QStringLiteral("Uwaga! Wybrany plik zawiera Plan Budżetowy na rok ") + rok +
                QStringLiteral("\nZmień rok budżetowy na zgodny z importowanym planem!"));
        return false;
    }

    // A filled verTarvo marks a newer file. A whole year needs both that mark and subtype 0 in the
    // header; an older file with subtype 0 is handled as one plan.
    newFile_ = !FileValue(header, 0, "verTarvo").toString().trimmed().isEmpty();
    wholeYear_ = newFile_ && IntOf(FileValue(header, 0, "PODTYP")) == 0;
    TExchangeTable& resolutions = tables_[kPlanResolutions];
    // An older file's budget resolution is taken as its project (subtype 8), in every step.
    if (!newFile_ && resolutions.RowCount() > 0 && IntOf(FileValue(resolutions, 0, "PODTYP")) == 0) {
        // The table is changed in memory before any step looks at it, and the header follows when
        // it points at this row. Both have to agree: reconciling reads the subtype from the
        // resolution, Import() reads it from the header.
        resolutions.SetValue(0, u"PODTYP", 8.0);
        if (IntOf(FileValue(header, 0, "id_Uchwaly")) == IntOf(FileValue(resolutions, 0, "ID_UCHWALY")))
            tables_[kPlanHeader].SetValue(0, u"PODTYP", 8);
    }
    loaded_ = true;

    // The checks already write: pairs, added resolutions, deleted resolutions. So the transaction
    // opens before them and stays open until Import() commits or Cancel() rolls back.
    tx_ = std::make_unique<TImportTransaction>(conn_);
    if (!tx_->Begin()) {
        box(int(ui::DialogKind::Error), QString(), QStringLiteral("Połączenie z bazą danych jest zajęte inną operacją. Zakończ ją i spróbuj ponownie."));
        loaded_ = false;
        tx_.reset();
        return false;
    }
    try {
        // The order matters. reconcile() finds our unit, resolutions and pairs; checkReferences()
        // tests those pairs; repeatCheck() records whether adopted plans were asked about, which
        // judgeArchive() then reads. After an unknown classification code reconcile() still runs
        // but returns before pairing anything, and the steps after it are skipped except
        // unitLines().
        checkClassification();
        reconcile();
        if (!abort_) checkReferences();
        if (!abort_) repeatCheck();
        if (!abort_ && wholeYear_ && !judgeArchive()) abort_ = true;
        if (!abort_) checkValidity();
        unitLines();
    } catch (const db::DbError& e) {
        // The handlers roll back before showing their box, so no rows stay locked while the
        // message waits for the operator.
        Cancel();
        loaded_ = false;
        box(int(ui::DialogKind::Error), QString(), e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text());
        return false;
    } catch (const TExchangeError& e) {
        Cancel();
        box(int(ui::DialogKind::Error), QString(), e.message());
        return false;
    } catch (const TImportRightsRefused& e) {
        Cancel();
        box(int(ui::DialogKind::Error), QString(), e.message());
        return false;
    }
    return true;
}

// Checks the codes of the income and expenditure positions against our dictionaries. One unknown
// code aborts the import, but the loop goes on, so the operator sees them all at once; a code
// unknown in ten positions gives ten lines.
void TPlanImporter::checkClassification()
{
    // Our classification read once; each position's values are then looked up in memory.
    auto set = [&](const QString& sql) {
        // Both columns are joined with a bar, and the lookups below build their keys the same way.
        // A chapter is thus tested within its division: division 801 with chapter 80101 is sought
        // as "801|80101" and is not found under another division.
        QSet<QString> s;
        db::Statement q(conn_, sql);
        q.execute();
        while (q.next()) s.insert(q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed());
        return s;
    };
    const QSet<QString> dzialy = set(QStringLiteral("SELECT DZIAL, '' FROM S_DZIAL"));
    const QSet<QString> rozdzialy = set(QStringLiteral("SELECT DZIAL, ROZDZIAL FROM S_ROZDZ"));
    const QSet<QString> parW = set(QStringLiteral("SELECT PAR, '' FROM S_PARW"));
    const QSet<QString> parD = set(QStringLiteral("SELECT PAR, '' FROM S_PARD"));
    const QSet<QString> par4W = set(QStringLiteral("SELECT PAR4, '' FROM S_PARW4"));
    const QSet<QString> par4D = set(QStringLiteral("SELECT PAR4, '' FROM S_PARD4"));
    const TExchangeTable& p = tables_[kPlanPositions];
    for (int r = 0; r < p.RowCount(); ++r) {
        const QString flow = text(p, r, "PRZEPLYW");
        // Positions of other flows are not checked against the dictionaries and cannot abort the
        // import here.
        if (flow != QLatin1String("D") && flow != QLatin1String("W")) continue;
        const QString dzial = text(p, r, "DZIAL"), rozdzial = text(p, r, "ROZDZIAL"), par = text(p, r, "PAR"), par4 = text(p, r, "PAR4");
        const auto line = [&](const QString& l) {
            warnings_ << l;
            abort_ = true;
        };
        if (!dzialy.contains(dzial + QLatin1Char('|')))
            line(QStringLiteral("Błąd: Dział ") + dzial + QStringLiteral(" wskazany w pliku importowym nie istnieje!"));
        if (!rozdzialy.contains(dzial + QLatin1Char('|') + rozdzial))
            line(QStringLiteral("Błąd: Rozdział ") + rozdzial + QStringLiteral(" dla działu ") + dzial +
                 QStringLiteral(" wskazany w pliku importowym nie istnieje!"));
        // Expenditure and income have separate paragraph lists, so a paragraph known for W alone
        // is refused in a D row. The fourth digit follows the same split.
        const bool w = flow == QLatin1String("W");
        if (!(w ? parW : parD).contains(par + QLatin1Char('|')))
            line(QStringLiteral("Błąd: Paragraf ") + par + QStringLiteral(" wskazany w pliku importowym nie istnieje!"));
        if (!(w ? par4W : par4D).contains(par4 + QLatin1Char('|')))
            line(QStringLiteral("Błąd: Czwarta litera paragrafu ") + par4 + QStringLiteral(" wskazana w pliku importowym nie istnieje!"));
    }
}

// The row of the resolution the file's header names, or the first row when the header's id is not
// in the table. It is -1 when the table is empty, as after a read without the resolutions dataset,
// so callers must test for a negative row before using it.
int TPlanImporter::fileResolutionRow() const
{
    const TExchangeTable& r = tables_[kPlanResolutions];
    const int id = IntOf(FileValue(tables_[kPlanHeader], 0, "id_Uchwaly"));
    for (int i = 0; i < r.RowCount(); ++i)
        if (IntOf(FileValue(r, i, "ID_UCHWALY")) == id) return i;
    return r.RowCount() > 0 ? 0 : -1;
}

// Adds the file's resolution to ours and returns our new id. The right to the dictionary is
// required before the insert. The row belongs to the open transaction, so a cancelled import
// leaves no added resolution behind.
int TPlanImporter::addResolution(int fileRow)
{
    rights_.RequireDictionary(TDictionary::Resolutions);
    return TResolutionReconcile::InsertFromFile(conn_, tables_[kPlanResolutions], fileRow);
}

// Turns the file's ids into ours in a fixed order: resolutions, our unit, the rights, then EU
// projects and programmes, tasks, source types and sources. The rights question needs the unit and
// the resolution, and nothing of the file is paired before it is answered. The engine made here
// stays alive after the method, because ownTask(), ownSource() and the prepared statements of the
// store go through its mapping.
void TPlanImporter::reconcile()
{
    TReconcileContext c;
    c.mapping = {sender_, context_.login, context_.today};
    c.mapping.rights = rights_;
    c.resolutionDate = context_.resolutionDate;
    engine_ = std::make_unique<TReconcileEngine>(conn_, ui_, options_.reconcile, c);

    // The plan is adopted when its last header is (whole year: the header's resolution).
    const TExchangeTable& v = tables_[kPlanVersions];
    adopted_ = false;
    approvalDates_ = false;
    for (int r = 0; r < v.RowCount(); ++r) {
        // This flag is overwritten on each pass, while approvalDates_ below is only ever raised.
        // Headers with status 9 and then 1 therefore leave the plan not adopted, yet a date on the
        // first of them still counts as an approval date.
        adopted_ = IntOf(FileValue(v, r, "STATUS")) == 9;
        if (dateOrNull(FileValue(v, r, "DATAZATW")).isValid()) approvalDates_ = true;
    }

    if (carriesResolutions_ && !abort_) {
        if (wholeYear_) {
            if (!reconcileResolutionsWholeYear()) abort_ = true;
        } else {
            reconcileResolutionsSingle();
        }
    }
    // With no resolutions in the file, the plan goes to the resolution the window is working on.
    if (!carriesResolutions_) ownResolution_ = context_.currentResolution;
    if (abort_) return;
    // Zero means that no unit of ours was settled for the sender; without it there is nothing to
    // store under, and unitLines() has nothing to compare.
    ownUnit_ = engine_->IdentifySenderUnit(tables_[kPlanUnit]);
    if (ownUnit_ == 0) {
        abort_ = true;
        return;
    }
    // ownResolution_ is known by now. The call has to precede refusal(), which would otherwise ask
    // for rights without those of the resolution's state.
    judgeStates();
    // The unit known: an operator who may not write what the import stores goes no further, before
    // anything of the file is paired.
    if (const std::optional<QString> refused = refusal()) throw TImportRightsRefused(*refused);
    if (carriesEu_) {
        engine_->ReconcileEuTasks(tables_[kPlanEuProjects]);
        engine_->ReconcilePrograms(tables_[kPlanProgrammes]);
    }
    if (!engine_->ReconcileTasks(tables_[kPlanTasks], ownUnit_, &tables_[kPlanTaskTypes], carriesEu_ ? &tables_[kPlanProgrammes] : nullptr,
                                 carriesEu_, carriesEu_)) {
        abort_ = true;
        return;
    }
    if (carriesTypes_ && !engine_->ReconcileFinancingSourceTypes(tables_[kPlanSourceTypes])) {
        abort_ = true;
        return;
    }
    if (carriesSources_ && !engine_->ReconcileFinancingSources(tables_[kPlanSources])) abort_ = true;
}

// Finds our resolution for a file with one plan. A project (subtype 8) is matched by year, kind
// and subtype without looking at its number. Another resolution is matched by number as well, when
// the option is on and the file gives one. In both cases a resolution not found is added.
// Otherwise the operator chooses, and a choice of 0 aborts the import.
void TPlanImporter::reconcileResolutionsSingle()
{
    const int row = fileResolutionRow();
    if (row < 0) {
        ownResolution_ = context_.currentResolution;
        return;
    }
    const TExchangeTable& r = tables_[kPlanResolutions];
    const QString typspr = text(r, row, "TYPSPR");
    const int podtyp = IntOf(FileValue(r, row, "PODTYP"));
    const QString nrU = text(r, row, "NR_U");
    const QVariantMap base{{QStringLiteral("ROKB"), context_.rokb}, {QStringLiteral("TYPSPR"), typspr}, {QStringLiteral("PODTYP"), podtyp}};
    if (podtyp == 8) {
        // Several projects may fit; the ORDER BY makes FIRST 1 pick the same one each time, the
        // lowest KOLEJ_U and then the lowest id.
        const QVariant own = conn_.scalar(QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY WHERE ROKB = :ROKB AND TYPSPR = :TYPSPR"
                                                         " AND PODTYP = :PODTYP ORDER BY KOLEJ_U, ID_UCHWALY"),
                                          base);
        ownResolution_ = own.isNull() ? addResolution(row) : own.toInt();
        return;
    }
    if (options_.resolutionsByNumber && !nrU.isEmpty()) {
        QVariantMap p = base;
        p.insert(QStringLiteral("NR_U"), nrU);
        // The column is trimmed because the number from the file has been trimmed by text(); a
        // padded number of ours would otherwise be missed and the resolution added a second time.
        const QVariant own = conn_.scalar(QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY WHERE ROKB = :ROKB AND TYPSPR = :TYPSPR"
                                                         " AND PODTYP = :PODTYP AND TRIM(NR_U) = :NR_U ORDER BY KOLEJ_U, ID_UCHWALY"),
                                          p);
        ownResolution_ = own.isNull() ? addResolution(row) : own.toInt();
        return;
    }
    if (!options_.resolutionsByNumber) ui_.Box(int(ui::DialogKind::Information), QString(), QStringLiteral("Zostanie otwarta formatka uzgodnienia uchwały"));
    ownResolution_ = ui_.ChooseResolution(r, context_.rokb, options_.resolutionsByNumber, adopted_, engine_->Mapping());
    if (ownResolution_ == 0) abort_ = true;
}

// Counts the rows in six tables that name the resolution and returns one text for each table that
// has some, such as "plany jednostek (3)". An empty result is what lets the whole-year import
// delete the resolution. A table name cannot be a bound parameter, so it is taken from the fixed
// list; the id is bound. A further table that refers to resolutions has to be added here to hold
// back the deletion.
QStringList TPlanImporter::dependents(int resolution) const
{
    static const struct {
        const char* table;
        const char* what;
    } named[] = {{"PB_BUDZET_J", "plany jednostek"}, {"PB_BUDZET_O", "plany organu"}, {"PB_ZADANIA_K", "koszty zadań"},
                 {"PB_HARMONOGRAMY", "harmonogramy"}, {"PB_WNIOSKI", "wnioski o zmianę planu"}, {"PB_UWAGI", "uwagi"}};
    QStringList out;
    for (const auto& n : named) {
        const int count = conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_UCHWALY = :U").arg(QLatin1String(n.table)),
                                       {{QStringLiteral("U"), resolution}})
                              .toInt();
        if (count > 0) out << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(n.what)).arg(count);
    }
    return out;
}

// Brings the year's resolutions in line with the file: numbered ones the file lacks are deleted
// after a question, and the file's are paired with ours or added. Fills resolutionPairs_ with
// (file id, our id) and sets ownResolution_ from the header's row. False aborts the import, either
// because data hang on a resolution to be deleted or because the operator declines. Cancel()
// brings deleted resolutions back, as all this runs in the load's transaction.
bool TPlanImporter::reconcileResolutionsWholeYear()
{
    TExchangeTable& r = tables_[kPlanResolutions];
    const int headerRow = fileResolutionRow();
    // Replaces what reconcile() took from the last plan header: in a whole year the status of the
    // header's resolution decides.
    adopted_ = headerRow >= 0 && IntOf(FileValue(r, headerRow, "STATUS")) == 9;
    // Ours of the year that the file does not carry, by number; those without a number stay.
    QSet<QString> numbers;
    // Numbers alone decide about deletion. A resolution of ours stays when any resolution in the
    // file has its number, even one of another kind or subtype.
    for (int i = 0; i < r.RowCount(); ++i) numbers.insert(text(r, i, "NR_U"));
    QStringList listed;
    {
        db::Statement q(conn_, QStringLiteral("SELECT ID_UCHWALY, NR_U FROM PB_UCHWALY WHERE ROKB = :ROKB AND NR_U IS NOT NULL ORDER BY KOLEJ_U, ID_UCHWALY"));
        q.bind(QStringLiteral("ROKB"), context_.rokb);
        q.execute();
        while (q.next()) {
            const QString nr = q.value(1).toString().trimmed();
            if (numbers.contains(nr)) continue;
            // The two lists grow together, so entry i of listed is the number of entry i here; the
            // messages below rely on that.
            deleteResolutions_.push_back(int(q.intValue(0)));
            listed << nr;
        }
    }
    if (!deleteResolutions_.empty()) {
        // A resolution our plans, costs, schedules or requests name is never deleted: the file
        // does not tell what of ours would be left pointing at nothing.
        QStringList held;
        for (size_t i = 0; i < deleteResolutions_.size(); ++i) {
            const QStringList on = dependents(deleteResolutions_[i]);
            if (!on.isEmpty()) held << QStringLiteral("Uchwała nr %1: %2.").arg(listed[qsizetype(i)], on.join(QStringLiteral(", ")));
        }
        if (!held.isEmpty()) {
            ui_.Box(int(ui::DialogKind::Error), kImportCaption,
                    QStringLiteral("Nie można wykonać importu! W importowanym pliku nie ma uchwał roku, których nie można usunąć,"
                                   " bo są z nimi związane dane:\n") +
                        held.join(QLatin1Char('\n')));
            return false;
        }
        // The right is required before the question, so that nobody confirms a deletion that would
        // then be refused.
        rights_.RequireDictionary(TDictionary::Resolutions);
        if (!ui_.Question(QStringLiteral("Potwierdzenie"),
                          QStringLiteral("Uwaga! Dla wybranego roku budżetowego istnieją uchwały nie uwzględnione\n"
                                         "w importowanym pliku. Import spowoduje ich usuniecie. Czy chcesz kontynuować ?\n") +
                              listed.join(QStringLiteral(", "))))
            return false;
        // Resolutions are looked up in PB_UCHWALY, while this delete and the updates in Import()
        // go to PB_UCHWALY_N.
        for (int id : deleteResolutions_)
            conn_.execute(QStringLiteral("DELETE FROM PB_UCHWALY_N WHERE ROKB = :ROKB AND ID_UCHWALY = :ID"),
                          {{QStringLiteral("ROKB"), context_.rokb}, {QStringLiteral("ID"), id}});
    }
    // Row numbers are sorted instead of the rows, so the table stays as read and headerRow remains
    // valid. KOLEJ_U values 3, 1, 2 give the order 1, 2, 0; equal values keep the file's order.
    // Resolutions to be added are thus inserted in their sequence in the year.
    std::vector<int> order(size_t(r.RowCount()));
    for (int i = 0; i < r.RowCount(); ++i) order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return IntOf(FileValue(r, a, "KOLEJ_U")) < IntOf(FileValue(r, b, "KOLEJ_U")); });
    for (int i : order) {
        const QString typspr = text(r, i, "TYPSPR"), nrU = text(r, i, "NR_U");
        const int podtyp = IntOf(FileValue(r, i, "PODTYP"));
        QVariantMap p{{QStringLiteral("ROKB"), context_.rokb}, {QStringLiteral("TYPSPR"), typspr}, {QStringLiteral("PODTYP"), podtyp}};
        QVariant own;
        if (podtyp == 8) {
            own = conn_.scalar(QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY WHERE ROKB = :ROKB AND TYPSPR = :TYPSPR AND PODTYP = :PODTYP"
                                              " ORDER BY KOLEJ_U, ID_UCHWALY"),
                               p);
        } else {
            p.insert(QStringLiteral("NR_U"), nrU);
            own = conn_.scalar(QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY WHERE ROKB = :ROKB AND TYPSPR = :TYPSPR AND PODTYP = :PODTYP"
                                              " AND COALESCE(TRIM(NR_U), '') = :NR_U ORDER BY KOLEJ_U, ID_UCHWALY"),
                               p);
            // A resolution without a number gets a second, wider search: one of ours in the year
            // without a number is taken whatever its kind and subtype, before a new one is added.
            if (own.isNull() && nrU.isEmpty())
                own = conn_.scalar(QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY WHERE ROKB = :ROKB AND COALESCE(TRIM(NR_U), '') = ''"
                                                  " ORDER BY KOLEJ_U, ID_UCHWALY"),
                                   {{QStringLiteral("ROKB"), context_.rokb}});
        }
        const int ownId = own.isNull() ? addResolution(i) : own.toInt();
        // The store, the archive check and the summary of a whole year all run over this list; a
        // resolution not paired here has none of its plans stored.
        resolutionPairs_.emplace_back(IntOf(FileValue(r, i, "ID_UCHWALY")), ownId);
        if (i == headerRow) ownResolution_ = ownId;
    }
    return true;
}

// Covers the rows the store will write, not the whole file: an unpaired task in a row that is left
// out does no harm. A missing pair aborts the import and is named together with its position, and
// the loop goes on to name the rest. Changing which rows the store writes means changing the
// selection here too.
void TPlanImporter::checkReferences()
{
    // Every task and source a stored row names must have our pair: the sender's id would point
    // at an unrelated row of ours.
    const TExchangeTable& p = tables_[kPlanPositions];
    // IDDs that have a row without a source. Where such a row exists, the rows of the same IDD
    // with a source are copies the export adds. For example, IDD 5 with sources 0, 7 and 9 is one
    // position and two copies, while IDD 6 with source 7 alone is a position.
    // positionRowsByVersion() and Positions() tell them apart by the same rule.
    QSet<int> withoutSource;
    for (int r = 0; r < p.RowCount(); ++r)
        if (IntOf(FileValue(p, r, "ID_ZRFIN")) == 0) withoutSource.insert(IntOf(FileValue(p, r, "IDD")));
    // Names a position by its classification, for example "W 801 80101 4210" for paragraph 421
    // with fourth digit 0.
    auto where = [&](int r) {
        return text(p, r, "PRZEPLYW") + QLatin1Char(' ') + text(p, r, "DZIAL") + QLatin1Char(' ') + text(p, r, "ROZDZIAL") +
               QLatin1Char(' ') + text(p, r, "PAR") + text(p, r, "PAR4");
    };
    QSet<int> storedIdds;
    for (int r = 0; r < p.RowCount(); ++r) {
        const int zrfin = IntOf(FileValue(p, r, "ID_ZRFIN"));
        if (zrfin != 0 && withoutSource.contains(IntOf(FileValue(p, r, "IDD")))) continue;  // the export's copy
        storedIdds.insert(IntOf(FileValue(p, r, "IDD")));
        const int task = IntOf(FileValue(p, r, "ID_ZADANIA"));
        if (task != 0 && ownTask(task) == 0) {
            warnings_ << QStringLiteral("Błąd: Zadanie %1 pozycji %2 nie zostało uzgodnione!").arg(task).arg(where(r));
            abort_ = true;
        }
        if (zrfin != 0 && ownSource(zrfin) == 0) {
            warnings_ << QStringLiteral("Błąd: Źródło finansowania %1 pozycji %2 nie zostało uzgodnione!").arg(zrfin).arg(where(r));
            abort_ = true;
        }
    }
    if (!carriesSources_) return;
    // The cost rows stored are those of the stored positions, and with EU projects and
    // programmes those of their tasks under the resolutions stored.
    const TExchangeTable& k = tables_[kPlanTaskAmounts];
    QSet<int> resolutionRows;
    if (carriesEu_) {
        // One plan takes the header's resolution, which is also what Import() uses for the EU
        // costs; a whole year takes the file side of each pair.
        std::vector<int> fileResolutions{IntOf(FileValue(tables_[kPlanHeader], 0, "id_Uchwaly"))};
        if (wholeYear_) {
            fileResolutions.clear();
            for (const auto& pair : resolutionPairs_) fileResolutions.push_back(pair.first);
        }
        for (int fileResolution : fileResolutions)
            for (bool programmes : {false, true})
                for (int r : euCostRows(fileResolution, programmes)) resolutionRows.insert(r);
    }
    for (int r = 0; r < k.RowCount(); ++r) {
        // The second test matters: 0 means that a cost belongs to no position, even if some
        // position row has an IDD that reads as 0.
        const bool ofPosition = storedIdds.contains(IntOf(FileValue(k, r, "IDD"))) && IntOf(FileValue(k, r, "IDD")) != 0;
        if (!ofPosition && !resolutionRows.contains(r)) continue;
        const int task = IntOf(FileValue(k, r, "ID_ZADANIA")), zf = IntOf(FileValue(k, r, "ID_ZF"));
        if (task != 0 && ownTask(task) == 0) {
            warnings_ << QStringLiteral("Błąd: Zadanie %1 kosztu %2 nie zostało uzgodnione!").arg(task).arg(text(k, r, "ROK"));
            abort_ = true;
        }
        if (zf != 0 && ownSource(zf) == 0) {
            warnings_ << QStringLiteral("Błąd: Źródło finansowania %1 kosztu zadania %2 nie zostało uzgodnione!").arg(zf).arg(task);
            abort_ = true;
        }
    }
}

// Our id for a task of the file, or 0 when it has no pair. The answer is cached, zeros included,
// so the cache has to be emptied when pairs may have changed; LoadAndCheck() and Import() both do
// that at their start. Callers deal with file id 0, which means no task, before they ask.
int TPlanImporter::ownTask(int fileTask)
{
    const auto it = ownTasks_.constFind(fileTask);
    if (it != ownTasks_.cend()) return *it;
    const int own = engine_->Mapping().PairedId("PB_MAPOWANIE", fileTask);
    ownTasks_.insert(fileTask, own);
    return own;
}

// Works as ownTask() does, with a cache of its own, on the pairs of financing sources in
// PB_MAPOWANIE_ZF.
int TPlanImporter::ownSource(int fileSource)
{
    const auto it = ownSources_.constFind(fileSource);
    if (it != ownSources_.cend()) return *it;
    const int own = engine_->Mapping().PairedId("PB_MAPOWANIE_ZF", fileSource);
    ownSources_.insert(fileSource, own);
    return own;
}

// Looks for adopted plans the unit already has, so that a plan is not imported twice unnoticed.
// One plan: versions with status 9 under our resolution. Whole year: plans counted by an organ
// plan of the header's resolution, provided that resolution is adopted. With repeatAllowed the
// operator may go on after a question; without it the import is aborted.
void TPlanImporter::repeatCheck()
{
    if (!carriesResolutions_) return;
    const QVariantMap p{{QStringLiteral("JB"), ownUnit_}, {QStringLiteral("U"), ownResolution_}};
    if (wholeYear_) {
        const int n = conn_.scalar(QStringLiteral("SELECT COUNT(budj.IDSPRAW) FROM PB_BUDZET_J budj"
                                                  " JOIN PB_BUDZET_O_J budoj ON budj.IDSPRAW = budoj.ID_BUD_J"
                                                  " JOIN PB_BUDZET_O budo ON budo.IDSPRAW = budoj.IDSPRAW"
                                                  " JOIN PB_UCHWALY uchw ON uchw.ID_UCHWALY = budo.ID_UCHWALY"
                                                  " WHERE budo.ID_UCHWALY = :U AND budj.ID_JB = :JB AND uchw.STATUS = 9"),
                                   p)
                            .toInt();
        if (n <= 0) return;
        // Tells judgeArchive() that the header's resolution has been dealt with, so the operator
        // is not asked about it twice.
        repeatCounted_ = true;
        if (!options_.repeatAllowed) {
            ui_.Box(int(ui::DialogKind::Error), kImportCaption,
                    QStringLiteral("Nie można wykonać importu! Istnieje już uchwała o numerze zgodnym z importowanym i statusie \"uchwalona\"."));
            abort_ = true;
        } else if (!ui_.Question(QStringLiteral("Potwierdzenie"),
                                 QStringLiteral("Uwaga! Istnieje już uchwała o numerze identycznym z importowanym i statusie \"uchwalona\".\n"
                                                " Czy chcesz dodać kolejne pozycje dla wybranej uchwały ?"))) {
            abort_ = true;
        }
        return;
    }
    const int n = conn_.scalar(QStringLiteral("SELECT COUNT(IDSPRAW) FROM PB_BUDZET_J WHERE ID_JB = :JB AND ID_UCHWALY = :U AND STATUS = 9"), p).toInt();
    if (n <= 0) return;
    if (options_.repeatAllowed) {
        if (!ui_.Question(QStringLiteral("Potwierdzenie"),
                          QStringLiteral("Uwaga dla wybranej jednostki istnieją już uchwalone plany !\nCzy chcesz  dodać  kolejny plan jednostkowy ?")))
            abort_ = true;
    } else {
        ui_.Box(int(ui::DialogKind::Error), kImportCaption,
                QStringLiteral("Nie można wykonać importu! Dla wybranej jednostki istnieje już zatwierdzony plan."));
        abort_ = true;
    }
}

// Puts both unit names side by side in the warnings. Different names do not abort the import: the
// unit has been settled by pairing, and the lines let the operator notice a pair made with the
// wrong unit. Blanks at the ends are not counted as a difference.
void TPlanImporter::unitLines()
{
    // No unit identified (a failed check stopped the steps before it): nothing to compare.
    if (ownUnit_ == 0) return;
    warnings_ << QStringLiteral("Nazwa jednostki, z której są importowane dane: ") + senderName_;
    const QString own = conn_.scalar(QStringLiteral("SELECT NAZWA FROM PB_S_JB WHERE ID_JB = :J"), {{QStringLiteral("J"), ownUnit_}}).toString();
    warnings_ << QStringLiteral("Nazwa jednostki, do której są importowane dane: ") + own;
    if (own.trimmed() != senderName_.trimmed()) {
        warnings_ << QStringLiteral("==================== OSTRZEŻENIE! ======================")
                  << QStringLiteral("UWAGA! Nazwy jednostek nie są zgodne!!")
                  << QStringLiteral("==================== OSTRZEŻENIE! ======================");
    }
}

QString TPlanImporter::resolutionText(int ownResolution) const
{
    const QString nr = conn_.scalar(QStringLiteral("SELECT TRIM(NR_U) FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), ownResolution}})
                           .toString();
    return nr.isEmpty() ? QStringLiteral("Uchwała (bez numeru)") : QStringLiteral("Uchwała nr ") + nr;
}

// Decides, for a whole year, which of the unit's versions make room for the file's plans. Versions
// that are free or counted by a working organ version go to archiveVersions_, keyed by our
// resolution; those counted by an adopted or final one go to keptLines_ and stay. Nothing is
// archived yet: Import() does that from the list. False aborts, when a kept version conflicts with
// an adopted plan and repeats are not allowed, or when the operator declines.
bool TPlanImporter::judgeArchive()
{
    // A resolution the file brings no plan for keeps the unit's plan as it is; of one it brings a
    // plan for, a version an adopted or final organ version counts is never archived, and one a
    // working organ version counts is archived after a question, as the plan window archives them.
    const TExchangeTable& v = tables_[kPlanVersions];
    const TExchangeTable& r = tables_[kPlanResolutions];
    const int headerId = IntOf(FileValue(tables_[kPlanHeader], 0, "id_Uchwaly"));
    QStringList asked, conflicts;
    for (const auto& [fileId, ownId] : resolutionPairs_) {
        bool brings = false;
        for (int h = 0; h < v.RowCount() && !brings; ++h) brings = storesVersion(h, fileId);
        if (!brings) continue;
        bool adoptedHere = false;
        for (int i = 0; i < r.RowCount(); ++i)
            if (IntOf(FileValue(r, i, "ID_UCHWALY")) == fileId) adoptedHere = IntOf(FileValue(r, i, "STATUS")) == 9;
        std::vector<std::pair<int, int>> versions;
        {
            // The list is read to its end and the statement closed with the block, before further
            // queries run for each version.
            db::Statement q(conn_, QStringLiteral("SELECT IDSPRAW, WERSJA FROM PB_BUDZET_J WHERE ROK = :ROK AND ID_JB = :JB AND ID_UCHWALY = :U"
                                                  " AND STATUS <> 10 ORDER BY WERSJA"));
            q.bindAll({{QStringLiteral("ROK"), context_.rokb}, {QStringLiteral("JB"), ownUnit_}, {QStringLiteral("U"), ownId}});
            q.execute();
            while (q.next()) versions.emplace_back(int(q.intValue(0)), int(q.intValue(1)));
        }
        const QString resolution = resolutionText(ownId);
        for (const auto& [id, wersja] : versions) {
            const unit_budget::TOrganLinks links = unit_budget::OrganVersionsLinking(conn_, id);
            switch (unit_budget::ArchiveVerdict(links)) {
            case unit_budget::TArchiveVerdict::Free: archiveVersions_[ownId].push_back(id); break;
            case unit_budget::TArchiveVerdict::Ask:
                // The version is listed before the operator has been asked. That is harmless,
                // because a "no" makes the method return false, LoadAndCheck() sets abort_ and the
                // list is not used.
                archiveVersions_[ownId].push_back(id);
                asked << QStringLiteral("%1: wersja %2 (robocza wersja planu organu nr %3)")
                             .arg(resolution)
                             .arg(wersja)
                             .arg(unit_budget::VersionNumbers(links.working));
                break;
            case unit_budget::TArchiveVerdict::Refused: {
                QStringList by;
                if (!links.adopted.empty()) by << QStringLiteral("uchwalona wersja planu organu nr ") + unit_budget::VersionNumbers(links.adopted);
                if (!links.finals.empty()) by << QStringLiteral("wersja ostateczna planu organu nr ") + unit_budget::VersionNumbers(links.finals);
                const QString line = QStringLiteral("%1: wersja %2 (%3)").arg(resolution).arg(wersja).arg(by.join(QStringLiteral(", ")));
                // Kept versions are recorded even when they raise no conflict, since
                // SummaryLines() tells the operator that they will not be archived.
                keptLines_ << line;
                // An adopted plan of the file would stand beside it in the organ's plan; the header's
                // resolution was asked about by the repeat check.
                if (adoptedHere && !(fileId == headerId && repeatCounted_)) conflicts << line;
                break;
            }
            }
        }
    }
    if (!conflicts.isEmpty()) {
        if (!options_.repeatAllowed) {
            ui_.Box(int(ui::DialogKind::Error), kImportCaption,
                    QStringLiteral("Nie można wykonać importu! Plan jednostki z pliku jest uchwalony, a wersji planu jednostki, które liczy"
                                   " uchwalony lub ostateczny plan organu, nie można przenieść do archiwum:\n") +
                        conflicts.join(QLatin1Char('\n')));
            return false;
        }
        if (!ui_.Question(QStringLiteral("Potwierdzenie"),
                          QStringLiteral("Uwaga! Wersje planu jednostki, które liczy uchwalony lub ostateczny plan organu, pozostaną w nim obok"
                                         " uchwalonego planu z pliku:\n") +
                              conflicts.join(QLatin1Char('\n')) + QStringLiteral("\nCzy chcesz dodać kolejne plany jednostkowe dla tych uchwał ?")))
            return false;
    }
    if (!asked.isEmpty() &&
        !ui_.Question(QStringLiteral("Potwierdzenie"),
                      QStringLiteral("Wersje planu jednostki włączone do roboczych wersji planu organu zostaną przeniesione do archiwum;"
                                     " organ musi wskazać w tych wersjach inne wersje planu jednostki:\n") +
                          asked.join(QLatin1Char('\n')) + QStringLiteral("\nCzy chcesz kontynuować ?")))
        return false;
    return true;
}

// Adds warnings about positions whose classification is not valid on the working date of their
// resolution. It does not set abort_, unlike checkClassification(), which stops on codes that do
// not exist at all.
void TPlanImporter::checkValidity()
{
    // Each resolution's positions against the classification of its working date, as the year
    // copy names them: stored, but named so that they are classified anew.
    const TExchangeTable& v = tables_[kPlanVersions];
    const TExchangeTable& p = tables_[kPlanPositions];
    const QHash<int, std::vector<int>> byVersion = positionRowsByVersion();
    std::vector<std::pair<int, int>> pairs = resolutionPairs_;
    // For one plan a single pair is made up. Its file id may be the marker storedFileResolutions()
    // gives for a file without resolutions, which storesVersion() understands, so the loop needs
    // no case of its own.
    if (!wholeYear_) pairs = {{storedFileResolutions().front(), ownResolution_}};
    QStringList lines;
    for (const auto& [fileId, ownId] : pairs) {
        std::vector<unit_budget::TClassifiedPosition> positions;
        for (int h = 0; h < v.RowCount(); ++h) {
            if (!storesVersion(h, fileId)) continue;
            for (int r : byVersion.value(IntOf(FileValue(v, h, "IDSPRAW"))))
                positions.push_back({text(p, r, "PRZEPLYW"), text(p, r, "DZIAL"), text(p, r, "ROZDZIAL"), text(p, r, "PAR"), text(p, r, "PAR4")});
        }
        if (positions.empty()) continue;
        db::Statement q(conn_, QStringLiteral("SELECT DATA_U, ROKB FROM PB_UCHWALY WHERE ID_UCHWALY = :U"));
        q.bind(QStringLiteral("U"), ownId);
        q.execute();
        const bool found = q.next();
        // The date is worked out from our resolution's own date and year. If its row is not found,
        // an empty date and the year of the window stand in.
        const QDate date = unit_budget::WorkingDate(found, context_.today, unit_budget::bmPlans, found ? q.value(0).toDate() : QDate(), QDate(),
                                                    found ? q.value(1).toString().trimmed().toInt() : context_.rokb.toInt());
        q.close();
        lines += unit_budget::ClassificationNotValid(conn_, positions, date);
    }
    if (lines.isEmpty()) return;
    warnings_ << kImportClassificationNotValid.arg(context_.rokb.trimmed()) << lines;
}

// One line for each given version that a final organ version counts; a version counted by working
// or adopted ones alone adds nothing. SummaryLines() uses it to announce the effect,
// demoteFinalVersions() to record it.
QStringList TPlanImporter::recomputeLines(const std::vector<int>& versions) const
{
    QStringList out;
    for (int id : versions) {
        const unit_budget::TOrganLinks links = unit_budget::OrganVersionsLinking(conn_, id);
        if (links.finals.empty()) continue;
        const int wersja = conn_.scalar(QStringLiteral("SELECT WERSJA FROM PB_BUDZET_J WHERE IDSPRAW = :V"), {{QStringLiteral("V"), id}}).toInt();
        out << kImportOrganMustRecompute.arg(unit_budget::VersionNumbers(links.finals)).arg(wersja);
    }
    return out;
}

bool TPlanImporter::HasContents() const
{
    return tables_[kPlanVersions].RowCount() > 0 && tables_[kPlanPositions].RowCount() > 0;
}

// Lists all headers of the file, including those storesVersion() will leave out, so the page may
// show more versions than get stored. The unit name is the sender's, not ours.
std::vector<TImportHeaderRow> TPlanImporter::Headers() const
{
    std::vector<TImportHeaderRow> out;
    const TExchangeTable& v = tables_[kPlanVersions];
    for (int r = 0; r < v.RowCount(); ++r) {
        TImportHeaderRow h;
        h.idspraw = IntOf(FileValue(v, r, "IDSPRAW"));
        h.jbStr = senderName_;
        h.rok = text(v, r, "ROK");
        h.statusStr = statusText(IntOf(FileValue(v, r, "STATUS")));
        const QString t = text(v, r, "TYPSPR");
        h.typSprStr = t == QLatin1String("PB") ? QStringLiteral("Plan") : t == QLatin1String("KP") ? QStringLiteral("Korekta") : QString();
        h.dataRozp = dateOrNull(FileValue(v, r, "DATAROZP")).toDate();
        h.dataZatw = dateOrNull(FileValue(v, r, "DATAZATW")).toDate();
        out.push_back(h);
    }
    return out;
}

// Builds the rows of the contents page: the positions and, under them, the export's copies per
// source, marked as financing. A position shows its own WARTOSC. A copy shows the sum of its cost
// rows instead: IDD 5 with source 7 and costs of 100 and 50 shows 150. A copy without cost rows,
// or a position without a value, leaves wartosc as it was initialised. The tables are only read,
// so the page can be built at any time after the load.
std::vector<TImportPositionRow> TPlanImporter::Positions() const
{
    std::vector<TImportPositionRow> out;
    const TExchangeTable& p = tables_[kPlanPositions];
    const TExchangeTable& k = tables_[kPlanTaskAmounts];
    const TExchangeTable& zf = tables_[kPlanSources];
    QSet<int> withoutSource;
    for (int r = 0; r < p.RowCount(); ++r)
        if (IntOf(FileValue(p, r, "ID_ZRFIN")) == 0) withoutSource.insert(IntOf(FileValue(p, r, "IDD")));
    // A source's amount of a position: its cost rows of the file (one per year as a rule).
    QHash<QPair<int, int>, double> sourceAmounts;
    if (carriesSources_)
        for (int r = 0; r < k.RowCount(); ++r) {
            const int idd = IntOf(FileValue(k, r, "IDD"));
            if (idd != 0) sourceAmounts[{idd, IntOf(FileValue(k, r, "ID_ZF"))}] += FileValue(k, r, "KWOTA").toDouble();
        }
    QHash<int, QString> sources;
    if (carriesSources_)
        for (int r = 0; r < zf.RowCount(); ++r)
            sources.insert(IntOf(FileValue(zf, r, "ID_ZRFIN")), (text(zf, r, "KOD_ZRFIN") + QLatin1Char(' ') + text(zf, r, "NAZWA")).trimmed());
    out.reserve(size_t(p.RowCount()));
    for (int r = 0; r < p.RowCount(); ++r) {
        TImportPositionRow x;
        x.idd = IntOf(FileValue(p, r, "IDD"));
        x.idspraw = IntOf(FileValue(p, r, "IDSPRAW"));
        x.idZadania = IntOf(FileValue(p, r, "ID_ZADANIA"));
        x.przeplyw = flowName(text(p, r, "PRZEPLYW"), &x.przeplywKol);
        x.dzial = text(p, r, "DZIAL");
        x.rozdzial = text(p, r, "ROZDZIAL");
        x.par = text(p, r, "PAR");
        x.par4 = text(p, r, "PAR4");
        x.idZrfin = IntOf(FileValue(p, r, "ID_ZRFIN"));
        // A source that the file uses but does not describe is shown by its number.
        if (x.idZrfin != 0) x.source = sources.value(x.idZrfin, QString::number(x.idZrfin));
        x.financing = x.idZrfin != 0 && withoutSource.contains(x.idd);
        if (x.financing) {
            x.przeplyw += QStringLiteral(" – źródło");
            const auto amount = sourceAmounts.constFind({x.idd, x.idZrfin});
            if (amount != sourceAmounts.cend()) x.wartosc = *amount;
        } else if (const QVariant w = FileValue(p, r, "WARTOSC"); w.isValid()) {
            x.wartosc = w.toDouble();
        }
        out.push_back(std::move(x));
    }
    // Each position followed by its sources.
    std::stable_sort(out.begin(), out.end(), [](const TImportPositionRow& a, const TImportPositionRow& b) {
        // The order of the keys does the grouping: idd separates two positions with the same
        // classification, and financing puts false before true, so a position comes before its own
        // copies. The flow is compared by its sort key, because the displayed name of a copy has a
        // suffix.
        return std::tie(a.idspraw, a.przeplywKol, a.dzial, a.rozdzial, a.par, a.par4, a.idd, a.financing, a.source) <
               std::tie(b.idspraw, b.przeplywKol, b.dzial, b.rozdzial, b.par, b.par4, b.idd, b.financing, b.source);
    });
    return out;
}

// ---- Import ----

void TPlanImporter::adoptResolution(int ownResolution)
{
    // The status test leaves a resolution that is already adopted untouched, so repeating the call
    // writes nothing.
    conn_.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE STATUS <> 9 AND ROKB = :ROKB AND ID_UCHWALY = :U"),
                  {{QStringLiteral("ROKB"), context_.rokb}, {QStringLiteral("U"), ownResolution}});
}

// Stores the plan through the transaction LoadAndCheck() left open and commits it; true means
// committed. After a refused store it returns false, but the load normally remains, so the same
// file can be tried again without repeating the pairing. After a rights refusal, or an error
// before the store begins, the load is cancelled and the file has to be read anew.
bool TPlanImporter::Import()
{
    if (!CanImport() || !tx_ || !tx_->Active()) return false;
    try {
        // The rights were judged during the load, and the operator may have spent a long time on
        // the pages since. They are asked again right before writing.
        if (const std::optional<QString> refused = refusal()) {
            Cancel();
            ui_.Box(int(ui::DialogKind::Error), QString(), *refused);
            return false;
        }
    } catch (const db::DbError& e) {
        Cancel();
        ui_.Box(int(ui::DialogKind::Error), QString(), kImportFailed + QLatin1Char('\n') + e.text());
        return false;
    }
    stored_.clear();
    demoted_.clear();
    recompute_.clear();
    storedPositions_ = 0;
    // The caches were filled during the checks; emptied here, they take the pairs from the mapping
    // once more.
    ownTasks_.clear();
    ownSources_.clear();
    costRowsByIdd_.clear();
    {
        // Indexes the file's cost rows by position once, so storeCostRows() need not scan the
        // table for each position. Rows with IDD 0 belong to no position and are picked by
        // euCostRows() instead.
        const TExchangeTable& k = tables_[kPlanTaskAmounts];
        for (int r = 0; r < k.RowCount(); ++r) {
            const int idd = IntOf(FileValue(k, r, "IDD"));
            if (idd != 0) costRowsByIdd_[idd].push_back(r);
        }
    }
    const TExchangeTable& header = tables_[kPlanHeader];
    const TExchangeTable& res = tables_[kPlanResolutions];
    const QVariantMap unitYear{{QStringLiteral("ROK"), context_.rokb}, {QStringLiteral("JB"), ownUnit_}};
    // Archives all versions the unit has under the resolution. It has to run before storePlans(),
    // or the version just imported would be archived with the rest.
    auto archive = [&](int ownResolution) {
        QVariantMap p = unitYear;
        p.insert(QStringLiteral("U"), ownResolution);
        conn_.execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 10 WHERE ROK = :ROK AND ID_JB = :JB AND ID_UCHWALY = :U"), p);
    };
    // Whole year: the versions the checks found free to archive, each still of the unit and not archived.
    auto archiveVersions = [&](const std::vector<int>& versions) {
        for (int id : versions)
            conn_.execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 10 WHERE IDSPRAW = :V AND ID_JB = :JB AND STATUS <> 10"),
                          {{QStringLiteral("V"), id}, {QStringLiteral("JB"), ownUnit_}});
    };
    // Gives our project resolution the number, status and approval date of the file's row. A row
    // without a date clears ours.
    auto copyAdoption = [&](int fileRow, int ownResolution) {
        conn_.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET NR_U = :NR_U, STATUS = :STATUS, DATAZATW = :DATAZATW WHERE ID_UCHWALY = :U"),
                      {{QStringLiteral("NR_U"), FileValue(res, fileRow, "NR_U")},
                       {QStringLiteral("STATUS"), IntOf(FileValue(res, fileRow, "STATUS"))},
                       {QStringLiteral("DATAZATW"), dateOrNull(FileValue(res, fileRow, "DATAZATW"))},
                       {QStringLiteral("U"), ownResolution}});
    };
    // A store the database refuses (another desk holds a version, a value it does not take) undoes
    // the store alone: what the checks and the pairing wrote stays, and "Importuj" may be tried again.
    const auto refused = [&](const QString& why) {
        if (!tx_->UndoStore()) Cancel();  // the transaction itself is gone: the import starts again from the file
        // These lists describe a store that has just been undone; kept, they would make
        // DemotedText() report versions sent back that are final again.
        stored_.clear();
        demoted_.clear();
        recompute_.clear();
        storedPositions_ = 0;
        ui_.Box(int(ui::DialogKind::Error), QString(), kImportFailed + QLatin1Char('\n') + why);
    };
    try {
        // The point refused() returns to. If it cannot be set, a failed store could not be undone
        // on its own, so the whole load is cancelled.
        tx_->MarkStore();
    } catch (const db::DbError& e) {
        Cancel();
        ui_.Box(int(ui::DialogKind::Error), QString(), kImportFailed + QLatin1Char('\n') + e.text());
        return false;
    }
    try {
        if (wholeYear_) {
            for (const auto& [fileId, ownId] : resolutionPairs_) {
                int row = -1;
                for (int i = 0; i < res.RowCount(); ++i)
                    if (IntOf(FileValue(res, i, "ID_UCHWALY")) == fileId) row = i;
                const bool adoptedHere = IntOf(FileValue(res, row, "STATUS")) == 9;
                // Comes before storePlans(), whose linkToOrganPlan() removes the organ plan's
                // links to versions with status 10. Archived later, the old versions would still
                // be counted beside the new one.
                archiveVersions(archiveVersions_.value(ownId));
                // Plans of an adopted resolution keep the status the file gives them, the others
                // come in as working versions; approval dates are not taken over in a whole year.
                // SummaryLines() repeats this choice and has to change with it.
                storePlans(fileId, ownId, adoptedHere, false);
                if (carriesEu_) {
                    storeEuTaskCosts(fileId, ownId);
                    storeProgramCosts(fileId, ownId);
                }
                // A project follows the header: once the header's resolution is adopted, the
                // project takes over number, status and date from its own row. In the other cases
                // a resolution is adopted when its own row has status 9.
                if (IntOf(FileValue(res, row, "PODTYP")) == 8 && adopted_) copyAdoption(row, ownId);
                else if (adoptedHere) adoptResolution(ownId);
            }
            // The budget resolution's organ plan takes every adopted plan of the unit.
            const QVariant budget = conn_.scalar(QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY WHERE ROKB = :ROKB AND PODTYP = 0"
                                                                " ORDER BY DATA_U DESC, DATAROZP DESC, STATUS, ID_UCHWALY"),
                                                 {{QStringLiteral("ROKB"), context_.rokb}});
            // With the last argument true the plans to link are looked up, so the plan id 0 is not
            // used; the other 0 sets the organ version's status to final. The lookup goes by
            // resolution, so the plans linked are those stored under the budget resolution itself.
            if (!budget.isNull()) linkToOrganPlan(budget.toInt(), 0, 0, true);
        } else {
            const int podtyp = IntOf(FileValue(header, 0, "PODTYP"));
            if (podtyp != 8 && adopted_) adoptResolution(ownResolution_);
            if (adopted_) archive(ownResolution_);
            const int row = fileResolutionRow();
            // The status is taken from the file here, though storedStatus() may still turn a final
            // plan into a working one. Headers of the file that belong to another resolution are
            // not stored.
            storePlans(storedFileResolutions().front(), ownResolution_, true, approvalDates_);
            if (carriesEu_) {
                const int fileId = IntOf(FileValue(header, 0, "id_Uchwaly"));
                storeEuTaskCosts(fileId, ownResolution_);
                storeProgramCosts(fileId, ownResolution_);
            }
            if (podtyp == 8 && adopted_ && row >= 0) copyAdoption(row, ownResolution_);
        }
        // The commit ends the load: with the transaction and engine gone, a second call returns
        // false at the top. demoted_ and recompute_ stay filled, as the closing message is built
        // from them afterwards.
        tx_->Commit();
        tx_.reset();
        engine_.reset();
        loaded_ = false;
        const QString demoted = DemotedText();
        ui_.Box(int(ui::DialogKind::Information), QString(), demoted.isEmpty() ? kImportDone : kImportDone + QLatin1Char('\n') + demoted);
        return true;
    } catch (const db::DbError& e) {
        refused(e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text());
    } catch (const TExchangeError& e) {
        refused(e.message());
    } catch (const TImportRightsRefused& e) {
        refused(e.message());
    }
    return false;
}

// The file's resolutions whose plans are stored: all paired ones in a whole year, otherwise one.
// That single entry is always present for one plan, which lets callers take front(). With an empty
// resolutions table it is the smallest int, a marker that storesVersion() answers with true for
// every header.
std::vector<int> TPlanImporter::storedFileResolutions() const
{
    std::vector<int> out;
    if (wholeYear_) {
        for (const auto& [fileId, ownId] : resolutionPairs_) out.push_back(fileId);
        return out;
    }
    // A file without resolutions stores every header under the current resolution.
    const int row = fileResolutionRow();
    out.push_back(row < 0 ? std::numeric_limits<int>::min() : IntOf(FileValue(tables_[kPlanResolutions], row, "ID_UCHWALY")));
    return out;
}

// Groups the rows to be stored by the file's version id and leaves out the export's copies per
// source. The rule must stay the same as in checkReferences(): a row stored here but skipped there
// could be written with id 0 for a task or source that has no pair.
QHash<int, std::vector<int>> TPlanImporter::positionRowsByVersion() const
{
    const TExchangeTable& p = tables_[kPlanPositions];
    QSet<int> withoutSource;
    for (int r = 0; r < p.RowCount(); ++r)
        if (IntOf(FileValue(p, r, "ID_ZRFIN")) == 0) withoutSource.insert(IntOf(FileValue(p, r, "IDD")));
    QHash<int, std::vector<int>> byVersion;
    for (int r = 0; r < p.RowCount(); ++r) {
        const int zrfin = IntOf(FileValue(p, r, "ID_ZRFIN"));
        if (zrfin != 0 && withoutSource.contains(IntOf(FileValue(p, r, "IDD")))) continue;
        byVersion[IntOf(FileValue(p, r, "IDSPRAW"))].push_back(r);
    }
    return byVersion;
}

// The one test of whether a header belongs to what is stored. The rights, the archive check, the
// summary and the store all ask it, so what was judged and announced is what gets written.
bool TPlanImporter::storesVersion(int versionRow, int fileResolution) const
{
    return fileResolution == std::numeric_limits<int>::min() ||
           IntOf(FileValue(tables_[kPlanVersions], versionRow, "ID_UCHWALY")) == fileResolution;
}

// Uses the same selection as storePlans(), so the number announced is the number of positions a
// full store writes. Two versions with 10 and 12 positions give 22; copies per source do not
// count.
int TPlanImporter::PositionsToStore() const
{
    const TExchangeTable& v = tables_[kPlanVersions];
    const QHash<int, std::vector<int>> byVersion = positionRowsByVersion();
    int n = 0;
    for (int fileResolution : storedFileResolutions())
        for (int h = 0; h < v.RowCount(); ++h)
            if (storesVersion(h, fileResolution)) n += int(byVersion.value(IntOf(FileValue(v, h, "IDSPRAW"))).size());
    return n;
}

// Stores the file's versions of one resolution as new versions of our unit. For each it writes the
// version, the organ link if it is adopted, the plan's remarks, and then the positions with their
// costs, tasks and remarks. The file's IDSPRAW and IDD serve to find related rows within the file;
// the rows written carry the new ids returned by the inserts.
void TPlanImporter::storePlans(int fileResolution, int ownResolution, bool keepStatus, bool approvalDates)
{
    const TExchangeTable& v = tables_[kPlanVersions];
    const TExchangeTable& p = tables_[kPlanPositions];
    const TExchangeTable& uw = tables_[kPlanRemarks];
    const TExchangeTable& tasks = tables_[kPlanTasks];
    const QHash<int, std::vector<int>> byHeader = positionRowsByVersion();

    TMapping& m = engine_->Mapping();
    // The inserts give 0 as the key and read the real one back through RETURNING. The statements
    // belong to the mapping and are used again for each row, so each has to be closed before it is
    // executed anew.
    db::Statement& insVersion = m.Prepared(QStringLiteral(
        "INSERT INTO PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, DATAZATW, DATAWYS, LASTMODIFY, UWAGI, ID_UCHWALY)"
        " VALUES (0, :ID_JB, :ROK, :STATUS, :WERSJA, :DATAROZP, :DATAZATW, :DATAWYS, CURRENT_TIMESTAMP, :UWAGI, :ID_UCHWALY) RETURNING IDSPRAW"));
    db::Statement& insPosition = m.Prepared(QStringLiteral(
        "INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
        " VALUES (0, :IDSPRAW, :ID_ZADANIA, :DZIAL, :ROZDZIAL, :PAR, :PAR4, :WARTOSC, :PRZEPLYW, :ID_ZRFIN, :ID_KONTR, :STAT_KONTR)"
        " RETURNING IDD"));
    db::Statement& insRemark = m.Prepared(QStringLiteral(
        "INSERT INTO PB_UWAGI (IDD, IDSPRAW, ID_ZF, KOD, PRZEPLYW, UWAGI) VALUES (:IDD, :IDSPRAW, NULL, :KOD, :PRZEPLYW, :UWAGI)"));
    // The remarks by plan (those of no position) and by position.
    QHash<int, std::vector<int>> planRemarks, positionRemarks;
    for (int r = 0; r < uw.RowCount(); ++r) {
        const int idd = IntOf(FileValue(uw, r, "IDD"));
        if (idd != 0) positionRemarks[idd].push_back(r);
        else planRemarks[IntOf(FileValue(uw, r, "IDSPRAW"))].push_back(r);
    }
    // Copies the remarks of one plan or one position. key chooses the index to search, fileKey is
    // the id in the file, and idd and plan are our new ids. Remarks with a KOD outside kinds are
    // left out.
    auto remarks = [&](const char* key, int fileKey, std::initializer_list<const char*> kinds, const QVariant& idd, int plan) {
        const bool ofPlan = QLatin1String(key) == QLatin1String("IDSPRAW");
        for (int r : (ofPlan ? planRemarks : positionRemarks).value(fileKey)) {
            const QString kod = text(uw, r, "KOD");
            if (std::none_of(kinds.begin(), kinds.end(), [&](const char* k) { return kod == QLatin1String(k); })) continue;
            insRemark.bindAll({{QStringLiteral("IDD"), idd},
                               {QStringLiteral("IDSPRAW"), plan},
                               {QStringLiteral("KOD"), kod},
                               {QStringLiteral("PRZEPLYW"), FileValue(uw, r, "PRZEPLYW")},
                               {QStringLiteral("UWAGI"), FileValue(uw, r, "UWAGI")}});
            insRemark.execute();
        }
    };

    for (int h = 0; h < v.RowCount(); ++h) {
        if (!storesVersion(h, fileResolution)) continue;
        const int status = storedStatus(h, keepStatus);
        // Has to come before the insert, because afterwards the new version itself would be found
        // as final and sent back. If the file holds two final versions for the resolution, the
        // second sends the first back in the same way.
        if (status == 0) demoteFinalVersions(ownResolution);
        // Archived versions count as well, so a number is not used twice: versions 1 and 2 with an
        // archived 3 give 4, and a unit without versions starts at 1. The number in the file is
        // ignored.
        const int wersja = conn_.scalar(QStringLiteral("SELECT COALESCE(MAX(WERSJA), 0) + 1 FROM PB_BUDZET_J WHERE ID_UCHWALY = :U AND ID_JB = :JB"),
                                        {{QStringLiteral("U"), ownResolution}, {QStringLiteral("JB"), ownUnit_}})
                               .toInt();
        insVersion.bindAll({{QStringLiteral("ID_JB"), ownUnit_},
                            {QStringLiteral("ROK"), text(v, h, "ROK")},
                            {QStringLiteral("STATUS"), status},
                            {QStringLiteral("WERSJA"), wersja},
                            {QStringLiteral("DATAROZP"), dateOrNull(FileValue(v, h, "DATAROZP"))},
                            {QStringLiteral("DATAZATW"), approvalDates ? dateOrNull(FileValue(v, h, "DATAZATW")) : QVariant()},
                            {QStringLiteral("DATAWYS"), dateOrNull(FileValue(v, h, "DATAWYS"))},
                            {QStringLiteral("UWAGI"), FileValue(v, h, "UWAGI")},
                            {QStringLiteral("ID_UCHWALY"), ownResolution}});
        insVersion.execute();
        insVersion.next();
        const int plan = int(insVersion.intValue(0));
        insVersion.close();
        stored_.push_back(plan);
        // The new plan must have its id before it can be linked. An adopted plan makes the organ's
        // latest version for the resolution adopted too.
        if (keepStatus && status == 9) linkToOrganPlan(ownResolution, plan, 9, false);
        const int filePlan = IntOf(FileValue(v, h, "IDSPRAW"));
        remarks("IDSPRAW", filePlan, {"PRZB"}, QVariant(), plan);

        for (int r : byHeader.value(filePlan)) {
            const int fileTask = IntOf(FileValue(p, r, "ID_ZADANIA"));
            // checkReferences() aborts the import when a stored position names a task without a
            // pair, so a task other than 0 should find one here.
            const int task = fileTask == 0 ? 0 : ownTask(fileTask);
            const int zrfin = IntOf(FileValue(p, r, "ID_ZRFIN"));
            // A task that is null in the file stays null, while 0 is written as 0. A null
            // STAT_KONTR is replaced by a blank.
            insPosition.bindAll({{QStringLiteral("IDSPRAW"), plan},
                                 {QStringLiteral("ID_ZADANIA"), FileValue(p, r, "ID_ZADANIA").isNull() ? QVariant() : QVariant(task)},
                                 {QStringLiteral("DZIAL"), FileValue(p, r, "DZIAL")},
                                 {QStringLiteral("ROZDZIAL"), FileValue(p, r, "ROZDZIAL")},
                                 {QStringLiteral("PAR"), FileValue(p, r, "PAR")},
                                 {QStringLiteral("PAR4"), FileValue(p, r, "PAR4")},
                                 {QStringLiteral("WARTOSC"), FileValue(p, r, "WARTOSC")},
                                 {QStringLiteral("PRZEPLYW"), FileValue(p, r, "PRZEPLYW")},
                                 {QStringLiteral("ID_ZRFIN"), zrfin == 0 ? 0 : ownSource(zrfin)},
                                 {QStringLiteral("ID_KONTR"), IntOf(FileValue(p, r, "ID_KONTR"))},
                                 {QStringLiteral("STAT_KONTR"), FileValue(p, r, "STAT_KONTR").isNull() ? QVariant(QStringLiteral(" "))
                                                                                                         : FileValue(p, r, "STAT_KONTR")}});
            insPosition.execute();
            insPosition.next();
            const int idd = int(insPosition.intValue(0));
            insPosition.close();
            const int fileIdd = IntOf(FileValue(p, r, "IDD"));
            if (carriesSources_) storeCostRows(fileIdd, idd);
            if (text(p, r, "PRZEPLYW") == QLatin1String("Z") && fileTask != 0) {
                // A task made within the plan follows it into ours.
                for (int t = 0; t < tasks.RowCount(); ++t) {
                    // A task made within a plan carries the plan's id, negated, in ID_UCHWALY. If
                    // file plan 40 is stored as plan 912, the task row with -40 makes its pair in
                    // our database carry -912. Rows of the same task that belong to a resolution
                    // or to another plan are passed over.
                    if (IntOf(FileValue(tasks, t, "ID_ZADANIA")) != fileTask || IntOf(FileValue(tasks, t, "ID_UCHWALY")) != -filePlan) continue;
                    int ownId = 0, ownZhist = 0;
                    // A task may have several history rows, each with an ID_ZHIST; the pair is
                    // sought for this very row, and one without a pair is skipped.
                    if (!m.PairedTask(fileTask, IntOf(FileValue(tasks, t, "ID_ZHIST")), ownId, ownZhist)) continue;
                    conn_.execute(QStringLiteral("UPDATE PB_ZADANIA SET ID_UCHWALY = :U WHERE ID_ZADANIA = :T AND ID_ZHIST = :H"),
                                  {{QStringLiteral("U"), -plan}, {QStringLiteral("T"), ownId}, {QStringLiteral("H"), ownZhist}});
                }
            }
            remarks("IDD", fileIdd, {"POZB", "ZRFB"}, idd, plan);
            ++storedPositions_;
            // Called before the commit, so the positions counted here may still be undone.
            if (afterPosition) afterPosition(storedPositions_);
        }
    }
}

// Sends the unit's final versions for the resolution back to working and records them for
// DemotedText(): their numbers in demoted_, and in recompute_ the lines about final organ versions
// that count them. Both lists are added to, since one import may call this more than once.
void TPlanImporter::demoteFinalVersions(int ownResolution)
{
    // A unit has at most one final version of its plan for a resolution: the one stored now. The
    // earlier one is locked and goes back to working, as "Wersja ostateczna" does it by hand.
    TMapping& m = engine_->Mapping();
    // WITH LOCK holds the rows until the transaction ends, so another desk cannot change them
    // between this read and the update. A lock held elsewhere surfaces as a database error, which
    // Import() reports after undoing the store.
    db::Statement& q = m.Prepared(QStringLiteral("SELECT IDSPRAW, WERSJA FROM PB_BUDZET_J WHERE STATUS = 0 AND ID_UCHWALY = :U AND ID_JB = :JB"
                                                 " FOR UPDATE WITH LOCK"));
    q.bindAll({{QStringLiteral("U"), ownResolution}, {QStringLiteral("JB"), ownUnit_}});
    q.execute();
    std::vector<std::pair<int, int>> finals;
    while (q.next()) finals.emplace_back(int(q.intValue(0)), int(q.intValue(1)));
    q.close();
    // The locking query has no ORDER BY, so the versions are put in order here for the messages.
    std::sort(finals.begin(), finals.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<int> ids;
    for (const auto& f : finals) ids.push_back(f.first);
    recompute_ += recomputeLines(ids);
    db::Statement& back = m.Prepared(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 1 WHERE IDSPRAW = :IDSPRAW AND STATUS = 0"));
    for (const auto& [id, wersja] : finals) {
        back.bindAll({{QStringLiteral("IDSPRAW"), id}});
        back.execute();
        back.close();
        demoted_.push_back(wersja);
    }
}

// Announces what Import() would do, with the same helpers the store uses for status and selection.
// It writes nothing. The result is empty while no file is loaded, after an aborted check or
// without a unit of ours.
QStringList TPlanImporter::SummaryLines() const
{
    QStringList out;
    if (!loaded_ || abort_ || ownUnit_ == 0) return out;
    const auto name = [&](const QString& sql, int id) {
        return conn_.scalar(sql, {{QStringLiteral("ID"), id}}).toString().trimmed();
    };
    out << QStringLiteral("Informacje dla importowanego dokumentu:") << QStringLiteral("Rok Budżetowy: ") + context_.rokb
        << QStringLiteral("Nazwa jednostki, z której są importowane dane: ") + senderName_.trimmed()
        << QStringLiteral("Nazwa jednostki, do której są importowane dane: ") +
               name(QStringLiteral("SELECT NAZWA FROM PB_S_JB WHERE ID_JB = :ID"), ownUnit_);

    // What is stored: the file's versions of the resolutions it stores, their positions.
    const TExchangeTable& v = tables_[kPlanVersions];
    QStringList statuses;
    bool storesFinal = false;
    for (int fileResolution : storedFileResolutions())
        for (int h = 0; h < v.RowCount(); ++h) {
            if (!storesVersion(h, fileResolution)) continue;
            // The second argument must match the keepStatus Import() passes to storePlans(): true
            // for one plan, and in a whole year true for adopted resolutions only.
            const int status = storedStatus(h, !wholeYear_ || adoptedResolution(fileResolution));
            statuses << statusText(status);
            if (status == 0) storesFinal = true;
        }
    if (wholeYear_) {
        out << QStringLiteral("Import całego roku: plany %1 uchwał roku z pliku, każdy jako kolejna wersja planu jednostki dla swojej uchwały;"
                              " dotychczasowe wersje planu jednostki dla tych uchwał zostaną zarchiwizowane.")
                   .arg(resolutionPairs_.size());
        if (!keptLines_.isEmpty())
            out << QStringLiteral("Wersje planu jednostki, które liczy uchwalony lub ostateczny plan organu, nie zostaną zarchiwizowane:")
                << keptLines_;
    } else {
        QString resolution;
        {
            db::Statement q(conn_, QStringLiteral("SELECT NR_U, DATA_U FROM PB_UCHWALY WHERE ID_UCHWALY = :ID"));
            q.bind(QStringLiteral("ID"), ownResolution_);
            q.execute();
            if (q.next()) {
                const QString nr = q.value(0).toString().trimmed();
                const QDate date = q.value(1).toDate();
                // With a date but no number the text starts with a blank, which is trimmed where
                // the line is put together.
                resolution = (nr.isEmpty() ? QString() : QStringLiteral("nr ") + nr) +
                             (date.isValid() ? QStringLiteral(" z dnia ") + date.toString(data::kDateFormat) : QString());
            }
        }
        out << QStringLiteral("Uchwała, do której zostanie zapisany plan: ") + resolution.trimmed();
        if (adopted_) out << QStringLiteral("Plan jest uchwalony: dotychczasowe wersje planu jednostki dla tej uchwały zostaną zarchiwizowane.");
        // Raised when a stored header is final in the file but finalAsWorking_ makes it a working
        // one; the operator is then told why the status differs.
        bool finalKept = false;
        for (int fileResolution : storedFileResolutions())
            for (int h = 0; h < v.RowCount(); ++h)
                if (storesVersion(h, fileResolution) && IntOf(FileValue(v, h, "STATUS")) == 0) finalKept = finalAsWorking_;
        if (finalKept) out << kImportFinalAsWorking;
    }
    out << QStringLiteral("Wersje planu do zapisania: %1 (%2)").arg(statuses.size()).arg(statuses.join(QStringLiteral(", ")))
        << QStringLiteral("Pozycje planu do zapisania: %1").arg(PositionsToStore());

    // A final version sends the unit's final version of the resolution back to working.
    if (!storesFinal || wholeYear_ || adopted_) return out;
    // Reached for one plan that will be stored as final and is not adopted. An adopted one
    // archives the unit's earlier versions, so no final version is left to send back.
    QStringList versions;
    std::vector<int> ids;
    {
        db::Statement q(conn_, QStringLiteral("SELECT WERSJA, IDSPRAW FROM PB_BUDZET_J WHERE STATUS = 0 AND ID_UCHWALY = :U AND ID_JB = :JB ORDER BY WERSJA"));
        q.bindAll({{QStringLiteral("U"), ownResolution_}, {QStringLiteral("JB"), ownUnit_}});
        q.execute();
        while (q.next()) {
            versions << QString::number(q.intValue(0));
            ids.push_back(int(q.intValue(1)));
        }
    }
    if (versions.isEmpty()) return out;
    // What the organ must do first: its final version counts the version sent back.
    const QStringList recompute = recomputeLines(ids);
    // Prepending from the last to the first keeps the lines in their order at the very top: with
    // lines A and B, B is put in front first and then A.
    for (qsizetype i = recompute.size() - 1; i >= 0; --i) out.prepend(recompute[i]);
    out << QStringLiteral("Importowany plan jest wersją ostateczną. Jednostka ma już wersję ostateczną planu dla tej uchwały (wersja %1):"
                          " po imporcie będzie ona wersją roboczą, a ostateczną zostanie wersja zaimportowana.")
               .arg(versions.join(QStringLiteral(", ")));
    return out;
}

// Tells which final versions the last store sent back, preceded by what the organ has to compute
// anew. Empty when there were none or when the store was undone.
QString TPlanImporter::DemotedText() const
{
    if (demoted_.empty()) return {};
    QStringList versions;
    for (int w : demoted_) versions << QString::number(w);
    QStringList lines = recompute_;
    lines << QStringLiteral("Dotychczasowa wersja ostateczna planu jednostki dla tej uchwały (wersja %1) jest teraz wersją roboczą.")
                 .arg(versions.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

// The first row with the id decides. An id not in the table, the marker for a file without
// resolutions among them, counts as not adopted.
bool TPlanImporter::adoptedResolution(int fileResolution) const
{
    const TExchangeTable& r = tables_[kPlanResolutions];
    for (int i = 0; i < r.RowCount(); ++i)
        if (IntOf(FileValue(r, i, "ID_UCHWALY")) == fileResolution) return IntOf(FileValue(r, i, "STATUS")) == 9;
    return false;
}

// Values for one cost row with the task and source already translated to our ids. The store uses
// it in two ways: with a position and resolution 0, or with position 0 and a resolution. Together
// with the task, the years and the source that forms the key by which a row is found again. Both
// years are cut to four characters.
QVariantMap TPlanImporter::costRow(int r, int idd, int resolution)
{
    const TExchangeTable& k = tables_[kPlanTaskAmounts];
    const int task = IntOf(FileValue(k, r, "ID_ZADANIA")), zf = IntOf(FileValue(k, r, "ID_ZF"));
    return {{QStringLiteral("ID_ZADANIA"), task == 0 ? 0 : ownTask(task)},
            {QStringLiteral("ROK"), text(k, r, "ROK").left(4)},
            {QStringLiteral("ID_ZF"), zf == 0 ? 0 : ownSource(zf)},
            {QStringLiteral("ROKB"), text(k, r, "ROKB").left(4)},
            {QStringLiteral("IDD"), idd},
            {QStringLiteral("ID_UCHWALY"), resolution},
            {QStringLiteral("KWOTA"), FileValue(k, r, "KWOTA")}};
}

// Returns an update and an insert that share one key. The insert also needs RODZAJ and DATA, which
// callers add after the update has been bound or ruled out. Both statements belong to the engine's
// mapping, so the pointers must not be kept beyond it.
std::pair<db::Statement*, db::Statement*> TPlanImporter::costWrites()
{
    TMapping& m = engine_->Mapping();
    return {&m.Prepared(QStringLiteral("UPDATE PB_ZADANIA_K SET KWOTA = :KWOTA WHERE ID_ZADANIA = :ID_ZADANIA AND ROK = :ROK AND ID_ZF = :ID_ZF"
                                       " AND ROKB = :ROKB AND IDD = :IDD AND ID_UCHWALY = :ID_UCHWALY")),
            &m.Prepared(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ, DATA, ROKB, IDD, ID_UCHWALY)"
                                       " VALUES (:ID_ZADANIA, :ROK, :ID_ZF, :KWOTA, :RODZAJ, :DATA, :ROKB, :IDD, :ID_UCHWALY)"))};
}

// Stores the costs of one position under its new id. Two rows for the same task, years and source,
// with 100 and then 150, leave one row with 150.
void TPlanImporter::storeCostRows(int fileIdd, int newIdd)
{
    const TExchangeTable& k = tables_[kPlanTaskAmounts];
    auto [upd, ins] = costWrites();
    // The position is new: only a row stored for it a moment ago can hold the same key, and then
    // its amount is replaced.
    QSet<QString> stored;
    for (int r : costRowsByIdd_.value(fileIdd)) {
        QVariantMap key = costRow(r, newIdd, 0);
        // The position and the resolution are left out of this key, as they are the same for all
        // rows of one call.
        const QString seen = QStringLiteral("%1|%2|%3|%4")
                                 .arg(key.value(QStringLiteral("ID_ZADANIA")).toInt())
                                 .arg(key.value(QStringLiteral("ROK")).toString())
                                 .arg(key.value(QStringLiteral("ID_ZF")).toInt())
                                 .arg(key.value(QStringLiteral("ROKB")).toString());
        if (stored.contains(seen)) {
            upd->bindAll(key);
            upd->execute();
            upd->close();
            continue;
        }
        stored.insert(seen);
        key.insert(QStringLiteral("RODZAJ"), FileValue(k, r, "RODZAJ"));
        key.insert(QStringLiteral("DATA"), dateOrNull(FileValue(k, r, "DATA")));
        ins->bindAll(key);
        ins->execute();
        ins->close();
    }
}

// Finds the costs that belong to no position but to a resolution, limited to tasks of the EU
// projects or programmes the file lists. It returns row numbers of the cost table. A task that
// belongs to two listed projects puts its rows in the result twice.
std::vector<int> TPlanImporter::euCostRows(int fileResolution, bool programmes) const
{
    // The EU projects (programmes) of each file task: an investment task counts for its
    // programme only.
    const TExchangeTable& t = tables_[kPlanTasks];
    QHash<int, QSet<int>> ofTask;
    for (int r = 0; r < t.RowCount(); ++r) {
        // Key 0 means that the task counts for none. With programmes, a task with STATUS_WPI 0 is
        // passed over even if ID_PROG is filled. One task may have several rows in the table, so
        // the keys are gathered in a set.
        const int key = programmes ? (IntOf(FileValue(t, r, "STATUS_WPI")) != 0 ? IntOf(FileValue(t, r, "ID_PROG")) : 0)
                                   : IntOf(FileValue(t, r, "ID_UE"));
        if (key != 0) ofTask[IntOf(FileValue(t, r, "ID_ZADANIA"))].insert(key);
    }
    // The task costs of the resolution that belong to no position (a position's rows are its own,
    // stored with it).
    const TExchangeTable& k = tables_[kPlanTaskAmounts];
    std::vector<int> ofResolution;
    for (int r = 0; r < k.RowCount(); ++r)
        if (IntOf(FileValue(k, r, "IDD")) == 0 && IntOf(FileValue(k, r, "ID_UCHWALY")) == fileResolution) ofResolution.push_back(r);
    std::vector<int> rows;
    const TExchangeTable& d = tables_[programmes ? kPlanProgrammes : kPlanEuProjects];
    const char* idField = programmes ? "ID_PROG" : "ID_UE";
    for (int e = 0; e < d.RowCount(); ++e) {
        const int id = IntOf(FileValue(d, e, idField));
        if (id == 0) continue;
        for (int r : ofResolution)
            if (ofTask.value(IntOf(FileValue(k, r, "ID_ZADANIA"))).contains(id)) rows.push_back(r);
    }
    return rows;
}

// Tries the update first and inserts when it touched no row, so importing the same plan again
// replaces amounts and does not double them. A row named twice in the list is also stored once:
// the second pass updates what the first inserted.
void TPlanImporter::storeResolutionCosts(const std::vector<int>& rows, int ownResolution)
{
    const TExchangeTable& k = tables_[kPlanTaskAmounts];
    auto [upd, ins] = costWrites();
    // Rows of the resolution stored before (an earlier import of its plan) have their amount
    // replaced.
    for (int r : rows) {
        QVariantMap key = costRow(r, 0, ownResolution);
        upd->bindAll(key);
        upd->execute();
        // Read before close(), while the statement still holds the result of the update.
        const int updated = upd->rowsAffected();
        upd->close();
        if (updated > 0) continue;
        // RODZAJ and DATA belong to the insert alone; a row that was already there keeps its own
        // and gets a new amount.
        key.insert(QStringLiteral("RODZAJ"), FileValue(k, r, "RODZAJ"));
        key.insert(QStringLiteral("DATA"), dateOrNull(FileValue(k, r, "DATA")));
        ins->bindAll(key);
        ins->execute();
        ins->close();
    }
}

// Makes the organ plan of a resolution count the unit's plan. It takes the organ's highest
// version, or creates version 1, sets its status to organStatus, removes links to the unit's
// archived plans and adds the new ones. With allAdopted the unit's adopted plans under the
// resolution are linked and plan is not used; otherwise the one plan is linked.
void TPlanImporter::linkToOrganPlan(int ownResolution, int plan, int organStatus, bool allAdopted)
{
    const QVariantMap ry{{QStringLiteral("ROK"), context_.rokb}, {QStringLiteral("U"), ownResolution}};
    const QVariant top = conn_.scalar(QStringLiteral("SELECT MAX(WERSJA) FROM PB_BUDZET_O WHERE ROK = :ROK AND ID_UCHWALY = :U"), ry);
    int organ = 0;
    // MAX over no rows is null, which means that the organ has no version for this resolution yet.
    // With versions 1 to 3, version 3 is the one updated and linked.
    if (top.isNull()) {
        QVariantMap p = ry;
        p.insert(QStringLiteral("STATUS"), organStatus);
        organ = conn_.scalar(QStringLiteral("INSERT INTO PB_BUDZET_O (IDSPRAW, ROK, STATUS, WERSJA, DATAROZP, ID_UCHWALY)"
                                            " VALUES (0, :ROK, :STATUS, 1, CURRENT_DATE, :U) RETURNING IDSPRAW"),
                             p)
                    .toInt();
    } else {
        QVariantMap p = ry;
        p.insert(QStringLiteral("STATUS"), organStatus);
        p.insert(QStringLiteral("W"), top.toInt());
        conn_.execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS = :STATUS WHERE ROK = :ROK AND ID_UCHWALY = :U AND WERSJA = :W"), p);
        organ = conn_.scalar(QStringLiteral("SELECT FIRST 1 IDSPRAW FROM PB_BUDZET_O WHERE ROK = :ROK AND ID_UCHWALY = :U AND WERSJA = :W"), p).toInt();
    }
    const QVariantMap unit{{QStringLiteral("O"), organ}, {QStringLiteral("ROK"), context_.rokb}, {QStringLiteral("JB"), ownUnit_}};
    // The unit's archived plans leave this organ version before new ones enter, or it would count
    // the old plan and the new one together. Other units' links and other organ versions are not
    // touched.
    conn_.execute(QStringLiteral("DELETE FROM PB_BUDZET_O_J WHERE IDSPRAW = :O AND ID_BUD_J IN"
                                 " (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ROK = :ROK AND STATUS = 10 AND ID_JB = :JB)"),
                  unit);
    std::vector<int> plans;
    if (allAdopted) {
        // The unit's adopted plans of this resolution: another resolution's plans belong to its own
        // organ plan, and counted here too they would stand twice in the budget.
        db::Statement q(conn_, QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ROK = :ROK AND STATUS = 9 AND ID_JB = :JB AND ID_UCHWALY = :U"));
        q.bindAll({{QStringLiteral("ROK"), context_.rokb}, {QStringLiteral("JB"), ownUnit_}, {QStringLiteral("U"), ownResolution}});
        q.execute();
        while (q.next()) plans.push_back(int(q.intValue(0)));
    } else {
        plans.push_back(plan);
    }
    // The link table has no key: a link is added only when it is missing.
    for (int id : plans) {
        QVariantMap p = unit;
        p.insert(QStringLiteral("J"), id);
        // RDB$DATABASE is Firebird's one-row system table: the SELECT yields one row to insert, or
        // none when the link is already there.
        conn_.execute(QStringLiteral("INSERT INTO PB_BUDZET_O_J (IDSPRAW, ROK, ID_BUD_J, ID_JB) SELECT :O, :ROK, :J, :JB FROM RDB$DATABASE"
                                     " WHERE NOT EXISTS (SELECT 1 FROM PB_BUDZET_O_J WHERE IDSPRAW = :O AND ID_BUD_J = :J)"),
                      p);
    }
}

}  // namespace tarvo::exchange
