/*
 * Drives one request print from opening to rendering. Open checks that there is a version, creates
 * the data module, fills the header rows and reads the report list; the other routines that reach
 * through module_ rely on it having returned true. ChooseKind and ChooseRow then settle the
 * template and its letters, and Print swaps the header placeholders, runs the queries for the
 * chosen kind, loads the template, binds the datasets and hands the report to the caller. The
 * choices live in controls, ReportKind, CurrentRow and parFrf_, which Print reads at the moment it
 * is called.
 */
#include "unit_budget/print/WnioskiDrukLogic.h"
#include "platform/data/NumberFormat.h"

#include "unit_budget/WaitScope.h"

#include "core/SqlRoutines.h"
#include "platform/db/DbError.h"
#include "platform/ini/ProfileFile.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"

#include <QtDebug>

namespace tarvo::unit_budget {

namespace {

const QString kNothing = QStringLiteral(" Nie ma nic do drukowania !!! ");
const QString kModuleTag = QStringLiteral(" [dtmWnioskiDruk]");

// A failed query leaves as DbError, while a null value comes back as an empty string, so callers
// can't tell null from empty text.
QString valueText(db::Connection& db, const QString& sql, const QVariantMap& params)
{
    const db::SqlResult r = core::QueryValue(db, sql, params);
    if (!r.ok()) throw db::DbError(r.errorText);
    return r.value.toString();
}

}  // namespace

TWnioskiDrukLogic::TWnioskiDrukLogic(const TBudzetJdrukEnv& env, int idSpraw, int idJb)
    : IdSpraw(idSpraw), IdJb(idJb), env_(env)
{
    DefineRequestHeader(memNag);
    empty_.Open();
}

TWnioskiDrukLogic::~TWnioskiDrukLogic() = default;

bool TWnioskiDrukLogic::Open()
{
    // A unit without a version: the unit plan window never asks for it, and there is nothing to print.
    if (IdSpraw == 0) {
        ui::dialogs().warning(kNothing);
        return false;
    }
    // These lookups stand outside the try block below, so a database error here leaves Open as an
    // exception instead of a message and false.
    db::Connection& db = *env_.db;
    TypJB = valueText(db, QStringLiteral("SELECT TYP_JB AS wartosc FROM PB_S_JB WHERE ID_JB = :ID_JB"), {{QStringLiteral("ID_JB"), IdJb}}).trimmed();
    TypJBName = valueText(db, QStringLiteral("SELECT NAZWA AS wartosc FROM PB_S_JB_TYPY WHERE TYP_JB = :TYP_JB"),
                          {{QStringLiteral("TYP_JB"), TypJB}});
    controls.typJB = TypJB;
    controls.typJBName = TypJBName;

    TWnioskiDrukContext ctx;
    ctx.db = env_.db;
    ctx.current = env_.current;
    ctx.idSpraw = IdSpraw;
    ctx.idJb = IdJb;
    try {
        auto module = std::make_unique<TdtmWnioskiDruk>(ctx);
        module->Create();
        // module_ is assigned after Create has succeeded, so a half-opened module is destroyed
        // here and never reaches the other routines.
        module_ = std::move(module);
    } catch (const std::exception& e) {
        qWarning().noquote() << "dtmWnioskiDruk:" << QString::fromUtf8(e.what());
        ui::dialogs().error(QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych.") + kModuleTag);
        return false;
    }
    FillRequestHeader(memNag, module_->NrW(), module_->DataW());
    nrU_ = valueText(db, QStringLiteral("SELECT NR_U AS wartosc FROM PB_UCHWALY WHERE ID_UCHWALY = :ID"),
                     {{QStringLiteral("ID"), env_.current.id}});

    ReportList = ReadReportList(env_.frmPath + QStringLiteral("FRM_W.ini"), QStringLiteral("zF"), 7);
    // A faulty report list is reported but does not stop the opening; the kinds may then simply
    // have no rows.
    if (!ReportList.error.isEmpty()) ui::dialogs().error(ReportList.error);
    const auto prog = ini::ProfileFile::load(env_.programIni);
    controls.footVer = prog.value(QStringLiteral("Druk"), QStringLiteral("FootVerWn"), QStringLiteral("0")).toInt();

    controls.pzB = ConfParStr(db, QStringLiteral("pzB"));
    controls.pzM = ConfParStr(db, QStringLiteral("pzM"));
    controls.typJst = env_.typJst;
    // Needs ReportList, read above, because it copies the rows of kind 0 and selects the first.
    ChooseKind(0);
    return true;
}

void TWnioskiDrukLogic::ChooseKind(int kind)
{
    ReportKind = kind;
    KindRows = ReportList.Kind(kind);
    ChooseRow(0);
}

// A row out of range, as with a kind that has no reports, leaves parFrf_ empty. GroszeShown is
// then false and the option is switched off, so a tick set for an earlier template cannot carry
// over to one without the letter "g".
void TWnioskiDrukLogic::ChooseRow(int row)
{
    CurrentRow = row;
    const TReportListRow* r = CurrentListRow();
    parFrf_ = r ? r->param : QString();
    if (!GroszeShown()) controls.grosze = false;
}

// The pointer goes into KindRows and is stale after the next ChooseKind, which replaces that
// vector.
const TReportListRow* TWnioskiDrukLogic::CurrentListRow() const
{
    return CurrentRow >= 0 && CurrentRow < int(KindRows.size()) ? &KindRows[CurrentRow] : nullptr;
}

void TWnioskiDrukLogic::SetFootVer(int index)
{
    controls.footVer = index;
    // The file is loaded again just before the change, so saving keeps settings written to it
    // since Open.
    auto prog = ini::ProfileFile::load(env_.programIni);
    if (prog.setValue(QStringLiteral("Druk"), QStringLiteral("FootVerWn"), QString::number(index))) prog.save();
}

void TWnioskiDrukLogic::PictureDoubleClicked()
{
    if (!env_.serviceMode || !env_.operatorsRight) return;
    // The count stops at 4, the value Print tests: after four or more double clicks the next print
    // that finds its template opens the designer and sets the count back to 0.
    if (designerCounter_ < 4) ++designerCounter_;
}

THeaderValues TWnioskiDrukLogic::HeaderValues() const
{
    THeaderValues v;
    v.nrU = nrU_;
    v.dataU = env_.current.dataUod.toString(data::kDateFormat);
    v.nrW = module_->NrW();
    v.dataW = RequestDateText(module_->DataW());
    return v;
}

void TWnioskiDrukLogic::bind(report::Report& r)
{
    TdtmWnioskiDruk& m = *module_;
    r.SetDataSet(QStringLiteral("frDBDataSet1"), &m.qryBO);
    r.SetDataSet(QStringLiteral("frDBDataSet2"), &m.qryBOPoZJB);
    r.SetDataSet(QStringLiteral("frDBDataSet5"), &m.qryUchwala);
    r.SetDataSet(QStringLiteral("frBO"), &m.qryBO);
    r.SetDataSet(QStringLiteral("frDBUwagiPrze"), &m.qryUwagiPrzep);
    // Names this window gives no data read an empty table, never rows of another print.
    for (const char* name : {"frDBDataSet3", "frDBDataSet4", "frBOZad"}) r.SetDataSet(QLatin1String(name), &empty_);
    r.SetDataSet(QStringLiteral("memNag"), &memNag);
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{
             &m.qryMain, &m.qryUchwala, &m.qryBO, &m.qryBOPoZ, &m.qryBOPoZP, &m.qryBOPoZR, &m.qryBOPoZD, &m.qryBOPoZJB,
             &m.qryBOPoZKodZ, &m.tblDzial, &m.tblRozdz, &m.tblParD, &m.tblParW, &m.tblParD4, &m.tblParW4, &m.tblZadania,
             &m.tblInwestor, &m.qryUwagiPrzep, &m.qryStdT})
        r.SetDataSet(QStringLiteral("dtmWnioskiDruk.") + ds->Name, ds);
    // The lambda keeps its own copy of the variables, so changing the controls while a preview is
    // open does not alter the report.
    const QVariantMap vars = Variables();
    r.OnGetValue = [vars](const QString& name, QVariant& value) { return AnswerVariable(vars, name, value); };
    AddPrintFunctions(r, *env_.db);
}

bool TWnioskiDrukLogic::Print(report::Report& r, const TShow& show)
{
    // Declared first so that the early return below and exceptions from the queries or the
    // template also put the header texts back.
    THeaderPlaceholderGuard header(memNag, HeaderValues());
    const QString file = FindTemplateOrWarn(env_.frmPath, CurrentListRow());
    if (file.isEmpty()) return false;
    // Everything the queries depend on is settled here, after the template was found, so a missing
    // template costs no database work.
    TypPGFilter = unit_budget::TypPGFilter(controls.typJst, controls.czescGminna, controls.czescPowiatowa);
    TWnioskiDrukOptions o;
    o.flows = RequestKindFlows(ReportKind);
    o.typPG = TypPGFilter;
    o.byTaskCode = parFrf_.contains(QLatin1Char('Z'));
    {
        // The inner block ends the wait message before the report is loaded and shown.
        TWaitMessage wait(ui::WaitMessageStack::defaultText());
        module_->Print(o);
    }
    r.LoadFromFile(file);
    bind(r);
    bool designer = false;
    if (designerCounter_ >= 4) {
        designerCounter_ = 0;
        designer = true;
    }
    if (show) show(r, designer);
    return true;
}

bool TWnioskiDrukLogic::SaveStdText(const QString& memo, int version)
{
    // Posting first moves a text still being typed into the row, so the field read below is the
    // current one. It happens even when saving is then refused.
    if (memNag.IsEditing()) memNag.Post();
    if (!StdTextsWritable()) return false;
    module_->SaveStdText(memo, version, memNag.FieldByName(memo).AsString());
    return true;
}

bool TWnioskiDrukLogic::LoadStdText(const QString& memo, int version)
{
    if (memNag.IsEditing()) memNag.Post();
    const std::optional<QString> text = module_->LoadStdText(memo, version);
    if (!text) return false;
    memNag.Edit();
    memNag.FieldByName(memo).SetAsString(*text);
    return true;
}

QStringList TWnioskiDrukLogic::SqlBandNames()
{
    return {QStringLiteral("qryBO"),     QStringLiteral("qryBOPoZ"),   QStringLiteral("qryBOPoZD"),
            QStringLiteral("qryBOPoZR"), QStringLiteral("qryBOPoZP"),  QStringLiteral("qryBOPoZJB"),
            QStringLiteral("qryBOPoZKodZ"), QStringLiteral("dtmMain.qryRob")};
}

QString TWnioskiDrukLogic::SqlBandText(const QString& name)
{
    // A listed name that the module does not know gives a null query and so an empty text.
    data::QueryDataSet* q = module_->PrintQuery(name);
    return q ? ServiceSqlText(q->Sql(), q->Params(), RequestSqlBandParams()) : QString();
}

}  // namespace tarvo::unit_budget
