/*
 * Takes a print of the unit budget from choosing a version to a loaded, bound report. Open must
 * succeed first: it settles the version, creates the module and ends by choosing kind 0, and most
 * later calls dereference that module. Choosing a kind replaces the row list and resets the row,
 * and the row in turn supplies the template name and the parameter letters. Print then copies the
 * window's controls into the SQL options, lets the module run the queries and binds its datasets
 * to the template's names. The paragraph-group filter in the dictionaries module is shared state,
 * set here and released by the destructor.
 */
#include "unit_budget/print/BudzetJdrukLogic.h"
#include "platform/data/NumberFormat.h"

#include "core/signin/Rights.h"

#include "core/Flows.h"
#include "core/SqlRoutines.h"
#include "core/Utils.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/db/DbError.h"
#include "platform/ini/ProfileFile.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"

#include <QFileInfo>

namespace tarvo::unit_budget {

namespace {
const QString kNothing = QStringLiteral(" Nie ma nic do drukowania !!! ");
}  // namespace

// A failed query is thrown as DbError, so an empty result means an empty or null value, not an
// error that was swallowed.
QString ConfParStr(db::Connection& db, const QString& code)
{
    const db::SqlResult r = core::QueryValue(db, QStringLiteral("SELECT PARSTR AS wartosc FROM CONF WHERE KOD = :KOD"),
                                             {{QStringLiteral("KOD"), code}});
    if (!r.ok()) throw db::DbError(r.errorText);
    return r.value.toString();
}

// A null row or an empty path ends silently, since such a row simply has nothing to print. The
// error box appears only when a path was named but the search, which ignores letter case, finds no
// such file.
QString FindTemplateOrWarn(const QString& folder, const TReportListRow* row)
{
    const QString path = row ? TemplatePath(folder, row->fmt) : QString();
    if (path.isEmpty()) return {};
    const QString file = report::findFileNoCase(folder, row->fmt + QStringLiteral(".fr3"));
    if (file.isEmpty()) ui::dialogs().error(QStringLiteral("Brak pliku wzoru wydruku: ") + path);
    return file;
}

bool RequestsWritable(core::TRights* rights)
{
    return !rights || core::WriteGranted(rights->GetRightLevel(QStringLiteral("P_W")));
}

// The inner select finds the latest DATA_U among the unit's versions that meet the chain
// condition. The outer one takes the versions of that date and sorts them by KOLEJ_U descending,
// so the first row holds the answer. With orders 1 and 3 on the date, the version with 3 is
// returned.
int FindAdoptedVersion(db::Connection& db, const TUchwalaInfo& current, int idJb)
{
    const QString chain = ChainBefore(QStringLiteral("AND "));
    const QString sql =
        QStringLiteral("SELECT bj.IDSPRAW FROM PB_BUDZET_J bj JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY "
                       "WHERE bj.ID_JB = :ID_JB AND u.ROKB = :ROK AND bj.STATUS = :StatusU "
                       "AND u.DATA_U = (SELECT MAX(u.DATA_U) FROM PB_BUDZET_J bj "
                       "JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE bj.ID_JB = :ID_JB ") +
        chain + QStringLiteral(") ORDER BY u.KOLEJ_U DESC");
    const QVariant v = db.scalar(sql, {{QStringLiteral("ID_JB"), idJb},
                                       {QStringLiteral("ROK"), current.rokb},
                                       {QStringLiteral("StatusU"), 9},
                                       {QStringLiteral("ID_UCHWALY"), current.id},
                                       {QStringLiteral("DATA_U"), current.dataU},
                                       {QStringLiteral("KOLEJ_U"), current.kolejU}});
    return v.isNull() ? 0 : v.toInt();
}

// The GetImNaz function keeps a reference to the connection, so db must outlive the report's use
// of its functions. Both functions answer a call without arguments with empty text.
void AddPrintFunctions(report::Report& r, db::Connection& db)
{
    core::AddFlowNameFunction(r);
    r.AddFunction(QStringLiteral("A_DateToStr"), [](const QString&, const QVariantList& args) -> QVariant {
        return args.isEmpty() ? QString() : core::DateToLongText(args[0].toDate());
    });
    r.AddFunction(QStringLiteral("GetImNaz"), [&db](const QString&, const QVariantList& args) -> QVariant {
        if (args.isEmpty()) return QString();
        const db::SqlResult res = core::QueryValue(
            db, QStringLiteral("SELECT IMIE||' '||NAZWISKO AS wartosc FROM USER_ WHERE ID = :ID"),
            {{QStringLiteral("ID"), args[0].toInt()}});
        if (!res.ok()) throw db::DbError(res.errorText);
        return res.value.toString();
    });
}

TBudzetJdrukLogic::TBudzetJdrukLogic(const TBudzetJdrukEnv& env, int idSpraw, int idJb)
    : IdSpraw(idSpraw), IdJb(idJb), env_(env)
{
    memNag.AddField(data::FieldDef::data(QStringLiteral("KodW"), data::FieldType::Integer));
    for (const char* n : {"Nag0", "Nag1", "Nag2"}) memNag.AddField(data::FieldDef::data(QLatin1String(n), data::FieldType::Memo));
    // Opened without fields or rows, it is what bind gives to the numbered names a kind leaves
    // unused.
    empty_.Open();
    for (const char* f : {"GrKey", "KOD_GRPAR", "NAZWA"}) noGroups_.AddField(data::FieldDef::data(QLatin1String(f), data::FieldType::String, 20));
    noGroups_.Open();
}

TBudzetJdrukLogic::~TBudzetJdrukLogic()
{
    // No module means ChooseKind never passed any flows to the dictionaries, so there is no filter
    // to take back.
    if (!module_) return;
    if (dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB()) {
        slw->SetUnitPrintFlows(QString());
        if (slw->tblS_GrupyP.Active()) slw->tblS_GrupyP.Refilter();
    }
}

void TBudzetJdrukLogic::followFlows()
{
    // The dictionaries' paragraph-group list shows the groups of the new flows, from its first row.
    dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
    if (!slw) return;
    slw->SetUnitPrintFlows(Przeplyw);
    if (slw->tblS_GrupyP.Active()) {
        slw->tblS_GrupyP.Refilter();
        slw->tblS_GrupyP.First();
    }
}

int TBudzetJdrukLogic::OrganVersionId() const { return module_ ? module_->OrganVersionId() : 0; }

QStringList TBudzetJdrukLogic::LevelItems() const
{
    QStringList items = PoziomyKlasyfikacji();
    // Cutting at the end keeps indexes 0 to 8 equal to their positions in PoziomyKlasyfikacji.
    // That matters because the chosen index is later passed on as sql.level.
    if (!env_.serviceMode) items = items.mid(0, 9);
    return items;
}

// After a false return module_ is still null, so Module() and the print calls must not be used.
bool TBudzetJdrukLogic::Open()
{
    if (IdSpraw == 0 && IdJb == 0) {
        ui::dialogs().warning(kNothing);
        return false;
    }
    db::Connection& db = *env_.db;
    Przeplyw = QStringLiteral("D");
    if (IdSpraw == 0) {
        IdSpraw = FindAdoptedVersion(db, env_.current, IdJb);
        if (IdSpraw == 0) {
            ui::dialogs().warning(kNothing);
            return false;
        }
    }
    TBudzetJdrukContext ctx;
    ctx.db = env_.db;
    ctx.current = env_.current;
    // A current unit of 0 falls back to the unit being printed: with 0 in the environment and IdJb
    // 12, the context gets 12.
    ctx.currentUnit = env_.currentUnit ? env_.currentUnit : IdJb;
    ctx.idSpraw = IdSpraw;
    module_ = std::make_unique<TdtmBudzetJdruk>(ctx);
    module_->Create();
    // Reads the resolution number and date from the module, so it can run only after Create.
    fillHeader();

    const TUchwalaInfo pu = module_->PrintUchwala();
    ReportList = ReadReportList(env_.frmPath + QStringLiteral("FRM_J.ini"), BudzetJdrukSectionPrefix(pu.typSpr), 8);
    // The opening continues after this message. If the kind then has no rows, the current row is
    // null and Print returns false.
    if (!ReportList.error.isEmpty()) ui::dialogs().error(ReportList.error);
    const auto prog = ini::ProfileFile::load(env_.programIni);
    controls.footVer = prog.value(QStringLiteral("Druk"), QStringLiteral("FootVerBJ"), QStringLiteral("0")).toInt();

    module_->OpenExecutionList();
    controls.pzB = ConfParStr(db, QStringLiteral("pzB"));
    controls.pzM = ConfParStr(db, QStringLiteral("pzM"));
    controls.typJst = env_.typJst;
    // Must be set before ChooseKind, because KindView derives the view from it.
    sql.typSpr = pu.typSpr;
    // Decides how the statements pick versions: through the organ version's subselect when true,
    // by the single :IDSPRAW when false.
    sql.organVersion = env_.current.podtyp == 0;
    ChooseKind(0);
    return true;
}

void TBudzetJdrukLogic::fillHeader()
{
    const TUchwalaInfo pu = module_->PrintUchwala();
    const QString nr = module_->qryUchwala.FieldByName("NR_U").AsString();
    memNag.Open();
    // Emptying first keeps a repeated call from adding a second set of rows.
    memNag.EmptyTable();
    // Makes rows with KodW 0 to 13, all with the same proposed Nag0; Nag1 and Nag2 stay unset.
    for (int k = 0; k < 14; ++k) {
        memNag.Append();
        memNag.FieldByName("KodW").SetAsInteger(k);
        memNag.FieldByName("Nag0").SetAsString(QStringLiteral("Załącznik nr _ \ndo uchwały nr ") + nr +
                                               QStringLiteral("\nz dnia ") + pu.dataU.toString(data::kDateFormat));
        memNag.Post();
    }
    memNag.First();
}

// The view comes first because the flows it yields are what the module and the dictionaries' group
// list are then filtered by. Row 0 is chosen again at the end, since an index from the previous
// kind means nothing in the new list.
void TBudzetJdrukLogic::ChooseKind(int kind)
{
    ReportKind = kind;
    view = KindView(kind, sql.typSpr);
    Przeplyw = view.przeplyw;
    controls.przeplyw = Przeplyw;
    controls.pokazPozycje = view.pokazPozycje;
    if (module_) {
        module_->SetPrzeplyw(Przeplyw);
        followFlows();
    }
    KindRows = ReportList.Kind(kind);
    ChooseRow(0);
}

// An index outside the list is accepted: the row is then null and parFrf becomes empty, which also
// switches grosze off.
void TBudzetJdrukLogic::ChooseRow(int row)
{
    CurrentRow = row;
    const TReportListRow* r = CurrentListRow();
    controls.parFrf = r ? r->param : QString();
    // This only clears the option. Returning to a row whose parameters contain 'g' does not turn
    // it on again.
    if (!controls.parFrf.contains(QLatin1Char('g'))) controls.grosze = false;
}

// The pointer leads into KindRows and is invalid once ChooseKind replaces that vector, so it
// should not be kept.
const TReportListRow* TBudzetJdrukLogic::CurrentListRow() const
{
    return CurrentRow >= 0 && CurrentRow < int(KindRows.size()) ? &KindRows[CurrentRow] : nullptr;
}

// The value for this session changes at once, while the INI file is saved only when setValue
// returns true.
void TBudzetJdrukLogic::SetFootVer(int index)
{
    controls.footVer = index;
    auto prog = ini::ProfileFile::load(env_.programIni);
    if (prog.setValue(QStringLiteral("Druk"), QStringLiteral("FootVerBJ"), QString::number(index))) prog.save();
}

void TBudzetJdrukLogic::PictureDoubleClicked()
{
    if (!env_.serviceMode || !env_.operatorsRight) return;
    // Sets the counter straight to the threshold Print tests, so a single double-click is enough
    // to ask for the designer.
    designerCounter_ = 4;
}

void TBudzetJdrukLogic::bind(report::Report& r)
{
    TdtmBudzetJdruk& m = *module_;
    // A name the kind does not bind reads an empty table, never the rows of an earlier print.
    data::DataSet* sets[5] = {&empty_, &empty_, &empty_, &empty_, &empty_};
    // Index i becomes the name frDBDataSet followed by i + 1. In kind 5, for instance, sets[2]
    // makes qryBOr answer as frDBDataSet3, so moving an entry changes what a template band prints.
    switch (ReportKind) {
    case 0: case 1: case 3: case 7:
        sets[0] = &m.qryBO; sets[1] = &m.qryBOx; sets[2] = &m.qryBOxz; sets[3] = &m.qryBOx1; sets[4] = &m.qryBOxz1;
        break;
    case 2: sets[0] = &m.qryBO; sets[3] = &noGroups_; break;
    case 4: sets[1] = &m.qryBOZad; break;
    case 5: case 6:
        sets[0] = &m.qryBO; sets[1] = &m.qryBOx; sets[2] = &m.qryBOr; sets[3] = &m.qryBOx1;
        break;
    default: break;
    }
    for (int i = 0; i < 5; ++i) r.SetDataSet(QStringLiteral("frDBDataSet%1").arg(i + 1), sets[i]);
    // These names are bound whatever the kind, in addition to the numbered ones.
    r.SetDataSet(QStringLiteral("frBO"), &m.qryBO);
    r.SetDataSet(QStringLiteral("frBOZad"), &m.qryBOZad);
    r.SetDataSet(QStringLiteral("frDSmain"), &m.qryMain);
    r.SetDataSet(QStringLiteral("frxDsZrFin"), &m.qryBOZrF);
    r.SetDataSet(QStringLiteral("frDBUwagiPrze"), &m.qryUwagiPrzep);
    r.SetDataSet(QStringLiteral("memNag"), &memNag);
    // The report name is built from the dataset's own Name, so renaming a dataset in the module
    // breaks the templates that refer to it.
    for (data::DataSet* ds : {static_cast<data::DataSet*>(&m.tblDzial), static_cast<data::DataSet*>(&m.tblRozdz),
                              static_cast<data::DataSet*>(&m.tblZadania), static_cast<data::DataSet*>(&m.qryUchwala)})
        r.SetDataSet(QStringLiteral("dtmBudzetJdruk.") + ds->Name, ds);
    // The lambda holds a copy, so changes to the controls after binding do not reach this report.
    const QVariantMap vars = Variables();
    r.OnGetValue = [vars](const QString& name, QVariant& value) { return AnswerVariable(vars, name, value); };
    AddPrintFunctions(r, *env_.db);
}

// Both Print and DatesNote start here, so the note describes the same options the queries get. The
// organVersion and typSpr fields are left as Open set them.
void TBudzetJdrukLogic::prepareSql()
{
    sql.kind = ReportKind;
    sql.level = controls.poziomK;
    sql.param = controls.parFrf;
    sql.wszystkie = controls.pokazPozycje == 1;
    sql.zeStanemSrodkow = controls.zeStanemSrodkow;
    sql.typPG = [&] {
        const QString f = TypPGFilter(controls.typJst, controls.czescGminna, controls.czescPowiatowa);
        return f == QLatin1String("G") ? TTypPG::Gminna : f == QLatin1String("P") ? TTypPG::Powiatowa : TTypPG::None;
    }();
    // Cleared before the test, so that a kind without the paragraph tab does not inherit the
    // groups of an earlier print.
    sql.parGroups.clear();
    if (view.paragrafyTab)
        for (const QString& id : ParGroupList().split(QLatin1Char(','), Qt::SkipEmptyParts)) sql.parGroups.push_back(id.trimmed().toInt());
    sql.taskGroup = ChosenTaskGroup();
}

namespace {

// An empty optional stands for a closed or empty dataset, which lets callers tell "no current row"
// from a real id.
std::optional<int> currentId(data::DataSet& ds, const char* field)
{
    if (!ds.Active() || ds.IsEmpty()) return std::nullopt;
    return ds.FieldByName(field).AsInteger();
}

}  // namespace

bool TBudzetJdrukLogic::ToggleCurrentParGroup()
{
    const std::optional<int> id = currentId(ParGroups(), "ID_GRPAR");
    if (!selectedParGroups || !id) return false;
    ToggleParGroup(parGroupSelection, *id);
    return true;
}

bool TBudzetJdrukLogic::ParGroupMarkedAt(int row) const
{
    const data::DataSet& groups = module_->tblS_GrupyP;
    if (!groups.Active() || row < 0 || row >= groups.RecordCount()) return false;
    // Reads the value by row index without moving the dataset's cursor, on which
    // ToggleCurrentParGroup and ParGroupList depend.
    return IsParGroupMarked(parGroupSelection, groups.ValueAt(row, groups.FieldByName("ID_GRPAR").Index()).toInt());
}

void TBudzetJdrukLogic::ClearParGroups()
{
    parGroupSelection.clear();
    if (ParGroups().Active()) ParGroups().Refilter();
}

QString TBudzetJdrukLogic::ParGroupList()
{
    return GetListParam(selectedParGroups, parGroupSelection, currentId(ParGroups(), "ID_GRPAR"));
}

std::optional<int> TBudzetJdrukLogic::ChosenTaskGroup()
{
    return controls.isGrupaZ == 1 ? currentId(TaskGroups(), "ID_GRZ") : std::nullopt;
}

QStringList TBudzetJdrukLogic::DatesNote()
{
    prepareSql();
    // A copy takes the values refreshed from the module, so asking for the note does not change
    // them in the session's own options.
    TJdrukOptions o = sql;
    o.organVersion = env_.current.podtyp == 0;
    o.organVersionId = module_->OrganVersionId();
    o.currentUnit = module_->Context().currentUnit;
    o.typSpr = module_->PrintUchwala().typSpr;
    return ReportDatesNote(module_->FillReportDates(o, dateChoice));
}

QStringList TBudzetJdrukLogic::SqlBandNames()
{
    return {QStringLiteral("qryBO"),     QStringLiteral("qryBOx"),     QStringLiteral("qryBOxU"),
            QStringLiteral("qryBOxPWyk"), QStringLiteral("qryBOxz"),   QStringLiteral("qryBOx1"),
            QStringLiteral("qryBOPoZ"),  QStringLiteral("qryBOPoZD"),  QStringLiteral("qryBOPoZR"),
            QStringLiteral("qryBOPoZP"), QStringLiteral("qryBOPoZJB"), QStringLiteral("qryBOPoZKodZ"),
            QStringLiteral("dtmMain.qryRob")};
}

QString TBudzetJdrukLogic::SqlBandText(const QString& name, bool* active) const
{
    // Works before Open as well: without a module, or for a name the module does not know, the
    // text is empty and active is false.
    const data::QueryDataSet* q = module_ ? module_->PrintQuery(name) : nullptr;
    if (active) *active = q && q->Active();
    return q ? ServiceSqlText(q->Sql(), q->Params(), UnitSqlBandParams(), true) : QString();
}

// The template is looked up before anything else, so a missing file costs no queries and leaves
// the designer request pending for the next print.
bool TBudzetJdrukLogic::Print(report::Report& r, bool* openDesigner)
{
    if (openDesigner) *openDesigner = false;
    const QString file = FindTemplateOrWarn(env_.frmPath, CurrentListRow());
    if (file.isEmpty()) return false;
    // A header row still being edited is posted first; otherwise its last changes would be missing
    // from the report.
    if (memNag.IsEditing()) memNag.Post();
    prepareSql();
    // Runs before bind, so the datasets handed to the report already belong to this print.
    module_->Print(sql, dateChoice);
    r.LoadFromFile(file);
    bind(r);
    if (designerCounter_ >= 4) {
        // Resetting makes one double-click open the designer for one print only.
        designerCounter_ = 0;
        if (openDesigner) *openDesigner = true;
    }
    return true;
}

}  // namespace tarvo::unit_budget
