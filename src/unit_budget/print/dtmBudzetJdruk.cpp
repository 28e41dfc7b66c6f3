/*
 * Supplies the data of a unit budget print from one shared, use-counted module. The constructor
 * gives the datasets their names, filters and calculated fields; Create binds the chosen budget
 * version and opens the dictionaries. Print closes what the last print left, rebuilds the
 * statements for the requested kind and chains detail queries to a master such as qryBO, so that
 * moving through the positions moves their groups, tasks and names too. Filters and calcChanges
 * read module state (printCache_, blockEnds_, przeplyw_), so that state is set before the rows are
 * read, or a refilter or recalculation follows.
 */
#include "unit_budget/print/dtmBudzetJdruk.h"
#include "platform/data/NumberFormat.h"

#include "core/SqlRoutines.h"
#include "platform/ui/DialogService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QtDebug>
#include <memory>

namespace tarvo::unit_budget {

using data::FieldDef;
using data::FieldType;

namespace {

const QString kOpenFailed = QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych.");
const QString kReleaseFailed = QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu.");
const QString kModuleTag = QStringLiteral(" [dtmBudzetJdruk]");
const QString kAmountFormat = QStringLiteral("### ### ### ### ##0");

// The context is a function, called anew each time a module is created. g_module is an owning raw
// pointer that AcquireInstance fills and ReleaseInstance frees, and g_uses counts the acquisitions
// still open.
std::function<TBudzetJdrukContext()> g_context;
TdtmBudzetJdruk* g_module = nullptr;
int g_uses = 0;

// The hourglass while the module is created; nothing without a GUI application.
class BusyCursor {
public:
    BusyCursor()
    {
        on_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (on_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor() { restore(); }
    void restore()
    {
        // Clearing the flag makes a second call harmless: after an explicit restore the destructor
        // does not pop another cursor off the application's stack.
        if (on_) QGuiApplication::restoreOverrideCursor();
        on_ = false;
    }

private:
    bool on_ = false;
};

// A missing field, a closed dataset and an empty one all give an invalid QVariant, which converts
// to 0, an empty string or an invalid date. Callers therefore need no checks of their own.
QVariant valueOf(const data::DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && ds.Active() && !ds.IsEmpty() ? f->Value() : QVariant();
}

// An SQL error becomes an exception, so a null result here means that the query ran and found no
// value.
QVariant scalarOf(db::Connection& conn, const TSqlText& text)
{
    const db::SqlResult r = core::QueryValue(conn, text.sql, text.params);
    if (!r.ok()) throw db::DbError(r.errorText);
    return r.value;
}

QString shortDate(const QDate& d) { return d.toString(data::kDateFormat); }

}  // namespace

// Codes are trimmed because they are compared as whole strings later, such as typSpr with "PB". An
// empty dataset gives id 0, empty codes and invalid dates.
TUchwalaInfo UchwalaOf(const data::DataSet& ds)
{
    TUchwalaInfo u;
    u.id = valueOf(ds, "ID_UCHWALY").toInt();
    u.rokb = valueOf(ds, "ROKB").toString().trimmed();
    u.typSpr = valueOf(ds, "TYPSPR").toString().trimmed();
    u.podtyp = valueOf(ds, "PODTYP").toInt();
    u.dataU = valueOf(ds, "DATA_U").toDate();
    u.dataUod = valueOf(ds, "DATA_UOD").toDate();
    u.kolejU = valueOf(ds, "KOLEJ_U").toInt();
    return u;
}

void SetDtmBudzetJdrukContext(std::function<TBudzetJdrukContext()> context) { g_context = std::move(context); }

// ---- Instance --------------------------------------------------------------------------------

TdtmBudzetJdruk* TdtmBudzetJdruk::Instance() { return g_module; }
int TdtmBudzetJdruk::UseCount() { return g_uses; }

// Each true result must be paired with one ReleaseInstance. A module that already exists is shared
// as it is, with the context of its creation; a failed creation shows a message, returns false and
// leaves no module and a count of 0.
bool TdtmBudzetJdruk::AcquireInstance()
{
    BusyCursor cursor;
    if (g_module) {
        ++g_uses;
        return true;
    }
    g_uses = 0;
    try {
        if (!g_context) throw std::runtime_error("no context");
        const TBudzetJdrukContext ctx = g_context();
        if (!ctx.db) throw std::runtime_error("no connection");
        auto module = std::make_unique<TdtmBudzetJdruk>(ctx);
        module->Create();
        // Ownership passes to the global only after Create has finished, so an exception before
        // this destroys the incomplete module.
        g_module = module.release();
        g_uses = 1;
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "dtmBudzetJdruk:" << QString::fromUtf8(e.what());
    } catch (...) {
    }
    // The normal cursor has to be back before the dialog appears, or the user would meet the
    // message under an hourglass.
    cursor.restore();
    ui::dialogs().error(kOpenFailed + kModuleTag);
    return false;
}

bool TdtmBudzetJdruk::ReleaseInstance()
{
    if (!g_module) {
        g_uses = 0;
        return true;
    }
    // After two acquisitions the first release lowers the count to 1 and returns; the second
    // reaches 0 and frees the module.
    if (--g_uses > 0) return true;
    std::unique_ptr<TdtmBudzetJdruk> module(g_module);
    // The global is cleared before the closing steps, so an exception there cannot leave a pointer
    // to a module that is being destroyed.
    g_module = nullptr;
    g_uses = 0;
    try {
        module->CloseAllPrintQueries();
        module.reset();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "dtmBudzetJdruk:" << QString::fromUtf8(e.what());
    } catch (...) {
    }
    ui::dialogs().error(kReleaseFailed + kModuleTag);
    return false;
}

// ---- The module ------------------------------------------------------------------------------

TdtmBudzetJdruk::TdtmBudzetJdruk(const TBudzetJdrukContext& context) : ctx_(context), db_(*context.db)
{
    setupDataSets();
}

TdtmBudzetJdruk::~TdtmBudzetJdruk()
{
    // Every link goes before the datasets do, whatever the order in which they are freed.
    for (data::DataSet* d : std::initializer_list<data::DataSet*>{
             &tblDzial, &tblRozdz, &tblParD, &tblParW, &tblParD4, &tblParW4, &tblZadania, &tblInwestor, &tblSGrupyZ,
             &tblZrFin, &qryUwagiPrzep, &qryBOZrF, &qryBOPoZZrF, &qryBOx, &qryBOx1, &qryBOxU, &qryBOxPWyk, &qryBOxz,
             &qryBOxz1, &qryBOUbR, &qryBOUbRD, &qryBOUbRR, &qryBOUbRP, &qryBOUbRKodZ, &qryBOUbRSum, &qryBOPWyk,
             &qryBOPWykD, &qryBOPWykR, &qryBOPWykP, &qryBOPWykKodZ, &qryBOPWykSum, &qryUchwala, &qryBO})
        d->SetMasterSource(nullptr, {}, {});
}

// Serves two datasets with different columns: qryBO for the positions and, in the other branch,
// qryBOZad for the task list. The fields are declared once, in the constructor, and outlive the
// SQL that is replaced at each print.
void TdtmBudzetJdruk::setupPositionFields(data::QueryDataSet& ds)
{
    // Amounts at currency precision; the lookups' key columns are set at each print.
    auto amount = [&](const QString& name) {
        FieldDef d = FieldDef::data(name, FieldType::Decimal);
        d.displayFormat = kAmountFormat;
        ds.AddField(d);
    };
    auto calculated = [&](const QString& name) {
        FieldDef d = FieldDef::calculated(name, FieldType::Decimal);
        d.displayFormat = kAmountFormat;
        ds.AddField(d);
    };
    // The same column list serves both sides of the match, so the positions and the plan query
    // must name their key columns alike. The result column is PLANPOZ at each level.
    auto lookup = [&](const QString& name, data::DataSet* source, const QString& keys) {
        FieldDef d = FieldDef::lookup(name, FieldType::Decimal, 0, source, keys, keys, QStringLiteral("PLANPOZ"));
        d.displayFormat = kAmountFormat;
        ds.AddField(d);
    };
    if (&ds == &qryBO) {
        ds.AddField(FieldDef::data(QStringLiteral("DZIAL"), FieldType::String, 3));
        ds.AddField(FieldDef::data(QStringLiteral("ROZDZIAL"), FieldType::String, 5));
        ds.AddField(FieldDef::data(QStringLiteral("PAR"), FieldType::String, 3));
        ds.AddField(FieldDef::data(QStringLiteral("PAR4"), FieldType::String, 1));
        ds.AddField(FieldDef::data(QStringLiteral("PRZEPLYW"), FieldType::String, 1));
        amount(QStringLiteral("WARTOSC"));
        lookup(QStringLiteral("Plan"), &qryBOPoZ, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA"));
        lookup(QStringLiteral("PlanJB"), &qryBOPoZJB, QStringLiteral("PRZEPLYW"));
        lookup(QStringLiteral("PlanD"), &qryBOPoZD, QStringLiteral("PRZEPLYW;DZIAL"));
        lookup(QStringLiteral("PlanR"), &qryBOPoZR, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL"));
        lookup(QStringLiteral("PlanP"), &qryBOPoZP, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4"));
        lookup(QStringLiteral("PlanKodZ"), &qryBOPoZKodZ, QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;KOD_Z"));
        calculated(QStringLiteral("Zwiekszenie"));
        calculated(QStringLiteral("Zmniejszenie"));
        ds.AddField(FieldDef::data(QStringLiteral("KOD_Z"), FieldType::String, 15));
        ds.AddField(FieldDef::data(QStringLiteral("ID_ZADANIA"), FieldType::Integer));
        ds.AddField(FieldDef::data(QStringLiteral("GRUPA_WZP"), FieldType::Integer));
        ds.AddField(FieldDef::data(QStringLiteral("ID_UCHWALY"), FieldType::Integer, 0, true));
        ds.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 250));
        ds.AddField(FieldDef::data(QStringLiteral("IDD"), FieldType::Integer));
        ds.AddField(FieldDef::data(QStringLiteral("KOD_UP"), FieldType::String, 4));
        ds.AddField(FieldDef::data(QStringLiteral("UWAGI_P"), FieldType::Memo));
        // On a block's last row the block whose paragraph groups follow it; empty elsewhere.
        ds.AddField(FieldDef::calculated(QStringLiteral("GrKey"), FieldType::String, 20));
    } else {  // qryBOZad
        amount(QStringLiteral("WARTOSC"));
        ds.AddField(FieldDef::data(QStringLiteral("DZIAL"), FieldType::String, 3));
        ds.AddField(FieldDef::data(QStringLiteral("ROZDZIAL"), FieldType::String, 5));
        ds.AddField(FieldDef::data(QStringLiteral("ID_ZADANIA"), FieldType::Integer));
        ds.AddField(FieldDef::data(QStringLiteral("KOD_Z"), FieldType::String, 15));
        ds.AddField(FieldDef::data(QStringLiteral("GRUPA_WZP"), FieldType::Integer));
        ds.AddField(FieldDef::data(QStringLiteral("NAZWA_WZP"), FieldType::String, 150));
        ds.AddField(FieldDef::data(QStringLiteral("KOD_WZP"), FieldType::String, 6));
        ds.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 250));
        lookup(QStringLiteral("Plan"), &qryBOPoZZad, QStringLiteral("ID_ZADANIA;DZIAL;ROZDZIAL"));
        calculated(QStringLiteral("Zwiekszenie"));
        calculated(QStringLiteral("Zmniejszenie"));
        ds.AddField(FieldDef::data(QStringLiteral("ID_UCHWALY"), FieldType::Integer, 0, true));
    }
    ds.OnCalcFields = [this](data::DataSet& d) { calcChanges(d); };
}

// A negative row reads the current record, a row number reads that record without moving the
// cursor. A position of flow D, division 600 and chapter 60016 gives "D|600|60016", or "D|600"
// when the chapter is left out.
QString TdtmBudzetJdruk::blockKey(const data::DataSet& ds, int row) const
{
    const auto text = [&](const char* field) {
        const data::Field* f = ds.FindField(QLatin1String(field));
        if (!f) return QString();
        return (row < 0 ? f->Value() : ds.ValueAt(row, f->Index())).toString().trimmed();
    };
    return text("PRZEPLYW") + QLatin1Char('|') + text("DZIAL") + (noChapter_ ? QString() : QLatin1Char('|') + text("ROZDZIAL"));
}

// Call it once qryBO is open and in its print order, since a block ends where the next row's key
// differs or the rows run out. With keys A, A, B the second and third rows are marked, by their
// IDD.
void TdtmBudzetJdruk::markBlockEnds(const TJdrukOptions& o)
{
    blockEnds_.clear();
    noChapter_ = o.NoChapter();
    const data::Field& idd = qryBO.FieldByName("IDD");
    const int rows = qryBO.RecordCount();
    for (int row = 0; row < rows; ++row)
        if (row + 1 == rows || blockKey(qryBO, row + 1) != blockKey(qryBO, row)) blockEnds_.insert(qryBO.ValueAt(row, idd.Index()).toInt());
    // GrKey was first calculated while blockEnds_ was still empty, so the calculated fields have
    // to be worked out again.
    qryBO.RecalcFields();
}

// Runs for each record of qryBO, qryBOZad and qryBOr, which do not share all columns; hence the
// FindField tests around GrKey, Plan and ID_UCHWALY.
void TdtmBudzetJdruk::calcChanges(data::DataSet& ds)
{
    if (data::Field* key = ds.FindField("GrKey"))
        key->SetAsString(blockEnds_.contains(ds.FieldByName("IDD").AsInteger()) ? blockKey(ds) : QString());
    const Decimal value = ds.FieldByName("WARTOSC").AsDecimal();
    // The zero takes the value's scale, so both change columns keep the same number of decimals. A
    // WARTOSC of -250 gives Zwiekszenie 0 and Zmniejszenie 250; a value of 0 gives 0 in both.
    const Decimal zero(0, value.scale());
    ds.FieldByName("Zwiekszenie").SetAsDecimal(value >= zero ? value : zero);
    ds.FieldByName("Zmniejszenie").SetAsDecimal(value < zero ? -value : zero);
    const TUchwalaInfo& print = printCache_;
    // For a "PB" resolution the row's own amount is shown as the plan, in place of the looked-up
    // one. For other types the lookup stays and the test on ID_UCHWALY decides whether the row
    // counts as a change.
    if (print.typSpr == QLatin1String("PB")) {
        if (data::Field* plan = ds.FindField("Plan")) plan->SetAsDecimal(value);
    } else if (data::Field* uchwala = ds.FindField("ID_UCHWALY")) {
        // Only rows of the print resolution count as changes.
        if (uchwala->AsInteger() != print.id) {
            ds.FieldByName("Zwiekszenie").SetAsDecimal(zero);
            ds.FieldByName("Zmniejszenie").SetAsDecimal(zero);
        }
    }
}

void TdtmBudzetJdruk::setupDataSets()
{
    struct Named {
        data::QueryDataSet* ds;
        const char* name;
    };
    for (const Named& n : std::initializer_list<Named>{
             {&qryMain, "qryMain"}, {&qryUchwala, "qryUchwala"}, {&qryBO, "qryBO"}, {&qryBOPoZ, "qryBOPoZ"},
             {&qryBOPoZP, "qryBOPoZP"}, {&qryBOPoZR, "qryBOPoZR"}, {&qryBOPoZD, "qryBOPoZD"}, {&qryBOPoZJB, "qryBOPoZJB"},
             {&qryBOPoZKodZ, "qryBOPoZKodZ"}, {&qryBOZrF, "qryBOZrF"}, {&qryBOPoZZrF, "qryBOPoZZrF"},
             {&qryUwagiPrzep, "qryUwagiPrzep"}, {&tblDzial, "tblDzial"}, {&tblRozdz, "tblRozdz"}, {&tblParD, "tblParD"},
             {&tblParW, "tblParW"}, {&tblParD4, "tblParD4"}, {&tblParW4, "tblParW4"}, {&tblZadania, "tblZadania"},
             {&tblInwestor, "tblInwestor"}, {&tblSGrupyZ, "tblSGrupyZ"}, {&tblS_GrupyZ, "tblS_GrupyZ"},
             {&tblS_GrupyP, "tblS_GrupyP"}, {&tblZrFin, "tblZrFin"}, {&qryZadWnNowe, "qryZadWnNowe"},
             {&qryZadNowe, "qryZadNowe"}, {&qryBOx, "qryBOx"}, {&qryBOx1, "qryBOx1"}, {&qryBOxU, "qryBOxU"},
             {&qryBOxPWyk, "qryBOxPWyk"}, {&qryBOxz, "qryBOxz"}, {&qryBOxz1, "qryBOxz1"}, {&qryBOUbR, "qryBOUbR"},
             {&qryBOUbRD, "qryBOUbRD"}, {&qryBOUbRR, "qryBOUbRR"}, {&qryBOUbRP, "qryBOUbRP"},
             {&qryBOUbRKodZ, "qryBOUbRKodZ"}, {&qryBOUbRSum, "qryBOUbRSum"}, {&qryBOPWyk, "qryBOPWyk"},
             {&qryBOPWykD, "qryBOPWykD"}, {&qryBOPWykR, "qryBOPWykR"}, {&qryBOPWykP, "qryBOPWykP"},
             {&qryBOPWykKodZ, "qryBOPWykKodZ"}, {&qryBOPWykSum, "qryBOPWykSum"}, {&qryPWykMain, "qryPWykMain"},
             {&qryBOZad, "qryBOZad"}, {&qryBOPoZZad, "qryBOPoZZad"}, {&qryBOr, "qryBOr"}}) {
        // The name given here is the one PrintQuery searches for, and named_ is the list it
        // searches, so a new query has to be added to this table to be found.
        n.ds->Name = QString::fromLatin1(n.name);
        n.ds->SetReadOnly(true);
        named_.push_back(n.ds);
    }

    qryUchwala.SetSql(QStringLiteral("SELECT * FROM PB_UCHWALY WHERE ID_UCHWALY=:ID_UCHWALY"));
    qryUwagiPrzep.SetSql(QStringLiteral("select IDSPRAW, PRZEPLYW, KOD, UWAGI from PB_UWAGI where IDD IS NULL "
                                        "and ID_ZF IS NULL and IDSPRAW = :IDSPRAW"));
    // The filter calls PrintDate for each record, so it depends on the row qryUchwala holds at
    // that moment.
    TClassificationTables{&tblDzial, &tblRozdz, &tblParD, &tblParW, &tblParD4, &tblParW4}.Setup(
        [this](data::DataSet& d) { return IsValidAtPrintDate(d); });
    tblZadania.SetSql(QStringLiteral("SELECT * FROM PB_ZADANIA"));
    tblZadania.OnFilterRecord = [this](data::DataSet& d) {
        // New tasks pass first, whatever their dates. The others must be valid on the current
        // resolution's dataUod, both end days included, and have an ID_UCHWALY that is not
        // negative.
        if (IsNewTask(d.FieldByName("ID_ZADANIA").AsInteger())) return true;
        const QDate day = ctx_.current.dataUod;
        const QDate from = d.FieldByName("DATAH_OD").AsDate(), to = d.FieldByName("DATAH_DO").AsDate();
        return from <= day && day <= to && d.FieldByName("ID_UCHWALY").AsInteger() >= 0;
    };
    tblZadania.SetFiltered(true);
    tblInwestor.SetSql(QStringLiteral("SELECT * FROM PB_S_JB"));
    // This makes a chain: the positions move tblZadania, and tblZadania moves the investor's row.
    tblInwestor.SetMasterSource(&tblZadania, QStringLiteral("ID_INWESTOR"), QStringLiteral("ID_JB"));
    tblSGrupyZ.SetSql(QStringLiteral("SELECT * FROM PB_S_GRUPYZ"));
    tblS_GrupyZ.SetSql(QStringLiteral("SELECT * FROM PB_S_GRUPYZ ORDER BY KOD"));
    tblS_GrupyZ.OnFilterRecord = [](data::DataSet& d) { return d.FieldByName("TYP_GR").AsInteger() == 1; };
    tblS_GrupyZ.SetFiltered(true);
    tblS_GrupyP.SetSql(QStringLiteral("SELECT * FROM PB_S_GRUPY_PAR_X ORDER BY KOD_R, LEVEL_GRP, KOD_GRPAR"));
    tblS_GrupyP.OnFilterRecord = [this](data::DataSet& d) {
        const QString flow = d.FieldByName("PRZEPLYW").AsString().trimmed();
        // The empty test matters because contains() is true for an empty string, which would let
        // groups without a flow through. With przeplyw_ "DW" the flows D and W pass.
        return d.FieldByName("RODZAJ").AsInteger() == 0 && !flow.isEmpty() && przeplyw_.contains(flow);
    };
    tblS_GrupyP.SetFiltered(true);
    tblZrFin.SetSql(QStringLiteral("SELECT * FROM PB_S_ZRFIN"));
    tblZrFin.SetMasterSource(&qryBOZrF, QStringLiteral("ID_ZRFIN"), QStringLiteral("ID_ZRFIN"));
    // A task proposed in a version carries that version's number negated: one proposed in IDSPRAW
    // 15 has ID_UCHWALY -15.
    qryZadWnNowe.SetSql(QStringLiteral("select z.* from PB_ZADANIA z join PB_BUDZET_J_POZ bp on (z.ID_ZADANIA=bp.ID_ZADANIA) "
                                       "where  (bp.STAT_KONTR='N') and bp.IDSPRAW=-z.ID_UCHWALY and bp.IDSPRAW=:IDSPRAW"));
    qryZadNowe.SetSql(QStringLiteral("select * from PB_ZADANIA zad where "
                                     "zad.ID_ZADANIA in (select p.ID_ZADANIA from PB_BUDZET_J_POZ p where p.STAT_KONTR='N') "
                                     "and  not exists (select z.ID_ZADANIA from PB_ZADANIA z where z.ID_ZADANIA=zad.ID_ZADANIA "
                                     "and z.ID_UCHWALY>=0) and zad.ID_JB=:ID_JB "));
    qryPWykMain.SetSql(ExecutionListSql());

    setupPositionFields(qryBO);
    setupPositionFields(qryBOZad);
    // qryBOr declares just these two fields here, the ones calcChanges sets without testing that
    // they exist.
    for (const char* name : {"Zwiekszenie", "Zmniejszenie"}) {
        FieldDef d = FieldDef::calculated(QString::fromLatin1(name), FieldType::Decimal);
        d.displayFormat = kAmountFormat;
        qryBOr.AddField(d);
    }
    qryBOr.OnCalcFields = [this](data::DataSet& d) { calcChanges(d); };
    // The paragraph groups of a block, met by the block's last position.
    qryBOx1.AddField(FieldDef::calculated(QStringLiteral("GrKey"), FieldType::String, 20));
    // blockKey is used on both sides, so a group row's GrKey equals the GrKey on the last position
    // of its block.
    qryBOx1.OnCalcFields = [this](data::DataSet& d) { d.FieldByName("GrKey").SetAsString(blockKey(d)); };

    for (const char* name : {"dataStan", "dataUchwB", "dataProj", "dataWykUbR", "dataWykNaDz", "dataPWyk"})
        memParDr.AddField(FieldDef::data(QString::fromLatin1(name), FieldType::Date));
    for (const char* name : {"idWykUbR", "idWykNaDz", "idPWyk"})
        memParDr.AddField(FieldDef::data(QString::fromLatin1(name), FieldType::Integer));
}

// Runs once after construction and throws on a database error, which AcquireInstance turns into
// its message. Whatever the filters and PrintDate need is opened here.
void TdtmBudzetJdruk::Create()
{
    const TUchwalaInfo& cur = ctx_.current;
    const db::SqlResult organ = core::QueryValue(db_, QStringLiteral("SELECT IDSPRAW AS wartosc FROM PB_BUDZET_O WHERE ID_UCHWALY = :ID"),
                                                 {{QStringLiteral("ID"), cur.id}});
    if (!organ.ok()) throw db::DbError(organ.errorText);
    // 0 stands for a resolution that has no row in PB_BUDZET_O; the queries bound to it then look
    // for version 0.
    organVersionId_ = organ.value.isNull() ? 0 : organ.value.toInt();

    const QString head = VersionWithUnitHead(db_, QStringLiteral("PB_BUDZET_J"));
    int id = 0;
    // With a podtyp other than 0 the version comes straight from the context, and the resolution
    // follows qryMain. With podtyp 0 the unit's version is found through the organ's version, and
    // the resolution is bound directly to the current one.
    if (cur.podtyp != 0) {
        qryMain.SetSql(head + QStringLiteral(" WHERE bj.IDSPRAW=:IDSPRAW "));
        qryMain.SetParam(QStringLiteral("IDSPRAW"), ctx_.idSpraw);
        qryUchwala.SetMasterSource(&qryMain, QStringLiteral("ID_UCHWALY"), QStringLiteral("ID_UCHWALY"));
        id = ctx_.idSpraw;
    } else {
        qryMain.SetSql(head + QStringLiteral(" WHERE IDSPRAW IN (    SELECT ID_BUD_J    FROM PB_BUDZET_O_J "
                                             "   WHERE IDSPRAW = :IDSPRAW_O   AND ID_JB = :ID_JB) "));
        qryMain.SetParam(QStringLiteral("IDSPRAW_O"), organVersionId_);
        qryMain.SetParam(QStringLiteral("ID_JB"), ctx_.currentUnit);
        qryUchwala.SetParam(QStringLiteral("ID_UCHWALY"), cur.id);
        id = organVersionId_;
    }
    qryZadWnNowe.SetParam(QStringLiteral("IDSPRAW"), id);

    // qryMain opens first because qryUchwala may follow it, and qryUchwala comes before the
    // classification tables because their filter takes the print date from it.
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{&qryMain, &qryUchwala, &tblDzial, &tblRozdz, &tblParD, &tblParD4,
                                                                   &tblParW, &tblParW4, &tblZadania, &tblInwestor, &tblSGrupyZ,
                                                                   &tblS_GrupyZ, &tblS_GrupyP, &qryZadWnNowe})
        ds->Open();

    qryZadNowe.SetParam(QStringLiteral("ID_JB"), ctx_.currentUnit);
    qryZadNowe.Open();
    QStringList ids;
    // The rows are read by number, and the query is closed again once the ids are collected.
    for (int i = 0; i < qryZadNowe.RecordCount(); ++i)
        ids << QString::number(qryZadNowe.ValueAt(i, qryZadNowe.FieldByName("ID_ZADANIA").Index()).toInt());
    qryZadNowe.Close();
    // With no new tasks the list holds -1, so the text is never empty. Ids 7 and 12 give "7,12".
    newTaskIds_ = ids.isEmpty() ? QStringLiteral("-1") : ids.join(QLatin1Char(','));
    // tblZadania was opened before qryZadWnNowe, while IsNewTask still answered false, so its
    // filter has to run again to let the new tasks in.
    tblZadania.Refilter();
}

bool TdtmBudzetJdruk::IsNewTask(int idZadania) const
{
    // The cast gives access to the dataset from a const method; the search reads rows by number
    // and leaves the cursor where it is. While the query is closed no task counts as new.
    auto& q = const_cast<data::QueryDataSet&>(qryZadWnNowe);
    if (!q.Active()) return false;
    const int col = q.FieldByName("ID_ZADANIA").Index();
    for (int i = 0; i < q.RecordCount(); ++i)
        if (q.ValueAt(i, col).toInt() == idZadania) return true;
    return false;
}

TUchwalaInfo TdtmBudzetJdruk::PrintUchwala() const { return UchwalaOf(qryUchwala); }

// The later of the resolution's effective date and 1 January of its budget year. For 2024, an
// effective date of 20 December 2023 gives 1 January 2024, while 15 March 2024 stays as it is.
QDate TdtmBudzetJdruk::PrintDate() const
{
    const TUchwalaInfo u = PrintUchwala();
    const QDate first(u.rokb.toInt(), 1, 1);
    return u.dataUod.isValid() && u.dataUod > first ? u.dataUod : first;
}

bool TdtmBudzetJdruk::IsValidAtPrintDate(data::DataSet& ds) const { return IsValidOn(ds, PrintDate()); }

void TClassificationTables::Setup(const std::function<bool(data::DataSet&)>& valid) const
{
    dzial->SetSql(QStringLiteral("SELECT * FROM S_DZIAL"));
    rozdz->SetSql(QStringLiteral("SELECT * FROM S_ROZDZ"));
    parD->SetSql(QStringLiteral("SELECT * FROM S_PARD"));
    parW->SetSql(QStringLiteral("SELECT * FROM S_PARW"));
    parD4->SetSql(QStringLiteral("SELECT * FROM S_PARD4"));
    parW4->SetSql(QStringLiteral("SELECT * FROM S_PARW4"));
    // The two tables of the fourth paragraph digit are left out of this loop and so show all their
    // rows.
    for (data::DataSet* t : {dzial, rozdz, parD, parW}) {
        t->OnFilterRecord = valid;
        t->SetFiltered(true);
    }
}

// Links the six name tables to whichever dataset carries the positions. Chapters match on division
// and chapter together, the paragraph tables on PAR or PAR4 alone.
void TClassificationTables::Follow(data::DataSet& positions) const
{
    dzial->SetMasterSource(&positions, QStringLiteral("DZIAL"), QStringLiteral("DZIAL"));
    rozdz->SetMasterSource(&positions, QStringLiteral("DZIAL;ROZDZIAL"), QStringLiteral("DZIAL;ROZDZIAL"));
    parD->SetMasterSource(&positions, QStringLiteral("PAR"), QStringLiteral("PAR"));
    parW->SetMasterSource(&positions, QStringLiteral("PAR"), QStringLiteral("PAR"));
    parD4->SetMasterSource(&positions, QStringLiteral("PAR4"), QStringLiteral("PAR4"));
    parW4->SetMasterSource(&positions, QStringLiteral("PAR4"), QStringLiteral("PAR4"));
}

QString VersionWithUnitHead(db::Connection& db, const QString& versionTable)
{
    // The version's columns and the unit's; a column of both (ID_JB) once, as the version has it.
    const QStringList own = db.columnNames(versionTable);
    QString unitColumns;
    for (const QString& c : db.columnNames(QStringLiteral("PB_S_JB")))
        if (!own.contains(c, Qt::CaseInsensitive)) unitColumns += QStringLiteral(", jb.") + c;
    return QStringLiteral(" SELECT bj.*") + unitColumns + QStringLiteral("  FROM ") + versionTable +
           QStringLiteral(" bj  JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB ");
}

// Accepts a record when both date pairs allow the day, DPOCZ to DKON and DATA_OD to DATA_DO.
// Tables that have just one of the pairs work too, because a missing pair counts as valid.
bool IsValidOn(const data::DataSet& ds, const QDate& d)
{
    auto inside = [&](const char* from, const char* to) {
        const data::Field* f = ds.FindField(from);
        // Without a start date the pair is not tested at all, even if an end date is present. With
        // one, both limits are inclusive and a missing end means open-ended.
        if (!f || f->IsNull()) return true;
        const data::Field* t = ds.FindField(to);
        return f->AsDate() <= d && (!t || t->IsNull() || d <= t->AsDate());
    };
    return inside("DPOCZ", "DKON") && inside("DATA_OD", "DATA_DO");
}

// Returns null for an unknown name. The pointer belongs to the module and is valid as long as the
// module is.
data::QueryDataSet* TdtmBudzetJdruk::PrintQuery(const QString& name) const
{
    for (data::QueryDataSet* q : named_)
        if (q->Name.compare(name, Qt::CaseInsensitive) == 0) return q;
    return nullptr;
}

void TdtmBudzetJdruk::SetPrzeplyw(const QString& flows)
{
    przeplyw_ = flows;
    // The group filter reads przeplyw_, so rows chosen under the old flows stay until it runs
    // again.
    if (tblS_GrupyP.Active()) tblS_GrupyP.Refilter();
}

// ---- Print ---------------------------------------------------------------------------------

void TdtmBudzetJdruk::SetPrintParams(data::QueryDataSet& q) const
{
    // All queries get the same set of values, whichever of them their text uses. Values come from
    // the print resolution, except ID_JB, taken from the version's row, and IDSPRAW, taken from
    // the context.
    const TUchwalaInfo u = PrintUchwala();
    q.SetParam(QStringLiteral("ROK"), u.rokb);
    q.SetParam(QStringLiteral("ROKB"), u.rokb);
    q.SetParam(QStringLiteral("StatusU"), 9);
    q.SetParam(QStringLiteral("ID_UCHWALY"), u.id);
    q.SetParam(QStringLiteral("ID_JB"), valueOf(qryMain, "ID_JB"));
    q.SetParam(QStringLiteral("IDSPRAW"), ctx_.idSpraw);
    q.SetParam(QStringLiteral("DATA_U"), u.dataUod);
    q.SetParam(QStringLiteral("DATAH"), u.dataUod);
    q.SetParam(QStringLiteral("KOLEJ_U"), u.kolejU);
    // The year before the budget year, as text: rokb "2024" gives "2023".
    q.SetParam(QStringLiteral("RokU"), QString::number(u.rokb.toInt() - 1));
}

// Called at the start of each print and before the module is freed. The queries have to be closed
// before their statements and links are changed.
void TdtmBudzetJdruk::CloseAllPrintQueries()
{
    for (data::QueryDataSet* q : std::initializer_list<data::QueryDataSet*>{&qryBOPoZ, &qryBOPoZD, &qryBOPoZR, &qryBOPoZP, &qryBOPoZJB, &qryBOPoZZad, &qryBOPoZKodZ,
                                  &qryBOZrF, &qryBO, &qryBOx,
                                  &qryBOx1, &qryBOxz,
                                  &qryBOxz1, &qryBOr, &qryBOZad})
        q->Close();
    // These also lose their text, since not every kind rebuilds each of them: after an investment
    // print, qryBOr would otherwise still hold its statement during a classification print.
    for (data::QueryDataSet* q : std::initializer_list<data::QueryDataSet*>{&qryBO, &qryBOx, &qryBOx1,
                                  &qryBOxz, &qryBOxz1, &qryBOr,
                                  &qryBOZad})
        q->SetSql(QString());
    // The comparison queries of the last print go too: nothing of it stays open.
    for (data::QueryDataSet* q : std::initializer_list<data::QueryDataSet*>{&qryBOPoZZrF, &qryBOxU,
                                  &qryBOxPWyk, &qryBOUbR,
                                  &qryBOUbRD, &qryBOUbRR,
                                  &qryBOUbRP, &qryBOUbRKodZ,
                                  &qryBOUbRSum, &qryBOPWyk,
                                  &qryBOPWykD, &qryBOPWykR,
                                  &qryBOPWykP, &qryBOPWykKodZ,
                                  &qryBOPWykSum})
        q->Close();
}

void TdtmBudzetJdruk::OpenExecutionList()
{
    const TUchwalaInfo print = PrintUchwala();
    // A "PB" resolution looks at the year before its own: for 2024 the list is bound to "2023",
    // for other types to "2024".
    const int rokb = print.rokb.toInt() - (print.typSpr == QLatin1String("PB") ? 1 : 0);
    qryPWykMain.Close();
    qryPWykMain.SetParam(QStringLiteral("DataU"), ctx_.current.dataUod);
    qryPWykMain.SetParam(QStringLiteral("RokB"), QString::number(rokb));
    qryPWykMain.Open();
}

// Settles the dates and document ids the statements and the report use, returns them and leaves a
// copy in memParDr. The first row of the execution list, if that list is open, supplies the
// starting values for the expected execution.
TReportDates TdtmBudzetJdruk::FillReportDates(const TJdrukOptions& o, const TReportDateChoice& choice)
{
    TReportDates d;
    const TUchwalaInfo& cur = ctx_.current;
    d.dataStan = cur.dataU;
    if (qryPWykMain.Active() && !qryPWykMain.IsEmpty()) {
        d.dataPWyk = qryPWykMain.FieldByName("DATA_PWYK").AsDate();
        d.idPWyk = qryPWykMain.FieldByName("ID_PWYK").AsInteger();
    }
    // The template letter "1" asks for the comparison columns; without it the extra dates and ids
    // keep their defaults and no further queries run.
    if (o.Has(QLatin1Char('1'))) {
        auto resolutionDate = [&](int podtyp) {
            const QVariant v = scalarOf(db_, LastYearResolutionDateQuery(cur.rokb, podtyp));
            // A missing resolution becomes ZeroDate, which ReportDatesNote prints as "BRAK" just
            // like an invalid date.
            return v.isNull() ? ZeroDate() : v.toDate();
        };
        const int unit = valueOf(qryMain, "ID_JB").toInt();
        auto document = [&](const QDate& day) {
            return scalarOf(db_, ExecutionDocumentQuery(unit, day, choice.tylkoUchwalone)).toInt();
        };
        d.dataUchwB = resolutionDate(0);
        d.dataProj = resolutionDate(8);
        // The last day of the year two before the budget year: for rokb 2024 this is 31 December
        // 2022.
        d.idWykUbR = document(QDate(cur.rokb.toInt() - 2, 12, 31));
        d.idWykNaDz = document(choice.wykonanieNaDzien);
        d.idPWyk = document(choice.przewidywaneNaDzien);
        d.dataStan = choice.stanNaDzien;
        auto dateOf = [&](int id) {
            return scalarOf(db_, {QStringLiteral("SELECT DATA_PWYK AS WARTOSC FROM PB_PWYK WHERE ID_PWYK = :ID"),
                                  {{QStringLiteral("ID"), id}}})
                .toDate();
        };
        // An id of 0 means that no document was found, so its date is not asked for.
        if (d.idPWyk > 0) d.dataPWyk = dateOf(d.idPWyk);
        if (d.idWykUbR > 0) d.dataWykUbR = dateOf(d.idWykUbR);
        if (d.idWykNaDz > 0) d.dataWykNaDz = dateOf(d.idWykNaDz);
    }
    if (!memParDr.Active()) memParDr.Open();
    // Emptying before the append keeps the table at exactly one row, however often a print is
    // prepared.
    memParDr.EmptyTable();
    memParDr.Append();
    auto setDate = [&](const char* f, const QDate& v) {
        // An invalid date leaves the field null in the new row.
        if (v.isValid()) memParDr.FieldByName(f).SetAsDate(v);
    };
    setDate("dataStan", d.dataStan);
    setDate("dataUchwB", d.dataUchwB);
    setDate("dataProj", d.dataProj);
    setDate("dataWykUbR", d.dataWykUbR);
    setDate("dataWykNaDz", d.dataWykNaDz);
    setDate("dataPWyk", d.dataPWyk);
    memParDr.FieldByName("idWykUbR").SetAsInteger(d.idWykUbR);
    memParDr.FieldByName("idWykNaDz").SetAsInteger(d.idWykNaDz);
    memParDr.FieldByName("idPWyk").SetAsInteger(d.idPWyk);
    memParDr.Post();
    return d;
}

// Resolutions are judged by their date and execution documents by their id, because 0 is the sign
// of a document that was not found. The padding inside the labels lines up the values.
QStringList ReportDatesNote(const TReportDates& d)
{
    auto resolution = [](const QDate& v) {
        return !v.isValid() || v == ZeroDate() ? QStringLiteral("BRAK") : shortDate(v);
    };
    auto document = [](int id, const QDate& v) { return id == 0 ? QStringLiteral("brak") : shortDate(v); };
    return {QStringLiteral("Stan na dzień:            ") + (d.dataStan.isValid() ? shortDate(d.dataStan) : QStringLiteral("BRAK")),
            QStringLiteral("Uchwała budżetowa z dnia: ") + resolution(d.dataUchwB),
            QStringLiteral("Projekt z dnia:           ") + resolution(d.dataProj),
            QStringLiteral("Wykonanie za ub. rok: z dnia     ") + document(d.idWykUbR, d.dataWykUbR),
            QStringLiteral("Wykonanie na dzień:              ") + document(d.idWykNaDz, d.dataWykNaDz),
            QStringLiteral("Przewidywane wykonanie na dzień: ") + document(d.idPWyk, d.dataPWyk)};
}

// Closes the query before replacing its text and binds the values that came with the statement. It
// stays closed, so that links and lookup keys can still be set before open().
void TdtmBudzetJdruk::build(data::QueryDataSet& q, const TSqlText& text)
{
    q.Close();
    q.SetSql(text.sql);
    for (auto it = text.params.cbegin(); it != text.params.cend(); ++it) q.SetParam(it.key(), it.value());
}

// The common values are set after those from build(), so where a name occurs in both, the common
// one is the last to be set.
void TdtmBudzetJdruk::open(data::QueryDataSet& q)
{
    SetPrintParams(q);
    q.Open();
}

void TdtmBudzetJdruk::followPositions(data::DataSet& master)
{
    tblZadania.SetMasterSource(&master, QStringLiteral("ID_ZADANIA"), QStringLiteral("ID_ZADANIA"));
}

// The order matters: state and flows first, then closing, links, dates and statements, and finally
// the kind's own routine, which opens the queries. A kind outside 0..7 ends with everything
// closed.
void TdtmBudzetJdruk::Print(const TJdrukOptions& options, const TReportDateChoice& choice)
{
    TJdrukOptions o = options;
    // Kept for calcChanges, which runs for each row and would otherwise read the resolution again
    // each time. It has to be current before any position query opens.
    printCache_ = PrintUchwala();
    o.organVersion = ctx_.current.podtyp == 0;
    o.organVersionId = organVersionId_;
    o.currentUnit = ctx_.currentUnit;
    o.typSpr = PrintUchwala().typSpr;
    SetPrzeplyw(KindFlows(o.kind));

    CloseAllPrintQueries();
    blockEnds_.clear();
    // The shared tables return to qryBO here because the task list and investment prints point
    // some of them at other datasets.
    followPositions(qryBO);
    TClassificationTables{&tblDzial, &tblRozdz, &tblParD, &tblParW, &tblParD4, &tblParW4}.Follow(qryBO);
    tblSGrupyZ.SetMasterSource(&qryBO, QStringLiteral("GRUPA_WZP"), QStringLiteral("ID_GRZ"));
    qryUwagiPrzep.SetMasterSource(&qryBO, QStringLiteral("PRZEPLYW"), QStringLiteral("PRZEPLYW"));
    // Links and sorting of the last print are dropped. An investment print leaves qryBO following
    // qryBOr, for instance, and a classification print after it would otherwise follow a closed
    // query.
    for (data::QueryDataSet* q : std::initializer_list<data::QueryDataSet*>{&qryBO, &qryBOx, &qryBOx1, &qryBOxz, &qryBOxz1, &qryBOxPWyk, &qryBOxU}) {
        q->SetMasterSource(nullptr, {}, {});
        if (!q->SortFields().isEmpty()) q->SortBy(QString());
    }

    // The dates go into the options before the statements are built from them, and last_ keeps the
    // completed options, not the caller's.
    o.dates = FillReportDates(o, choice);
    last_ = o;
    // The plan statements are only built here. The kinds that need them open them through
    // openPriorPlan; the others leave them closed.
    for (const auto& [q, level] : std::initializer_list<std::pair<data::QueryDataSet*, TPriorLevel>>{
             {&qryBOPoZ, TPriorLevel::Poz}, {&qryBOPoZP, TPriorLevel::P}, {&qryBOPoZR, TPriorLevel::R},
             {&qryBOPoZD, TPriorLevel::D}, {&qryBOPoZKodZ, TPriorLevel::KodZ}, {&qryBOPoZJB, TPriorLevel::JB}})
        build(*q, PriorPlanQuery(o, level));

    switch (o.kind) {
    case 0:
    case 1:
    case 3:
    case 7: printClassification(o); break;
    case 2:
        openPriorPlan(o);
        openPositions(o, QStringLiteral("PR"));
        break;
    case 4: printTaskList(o); break;
    case 5:
    case 6: printInvestmentTasks(o); break;
    default: break;
    }
}

void TdtmBudzetJdruk::openPriorPlan(const TJdrukOptions& o)
{
    const TUchwalaInfo u = PrintUchwala();
    for (data::QueryDataSet* q : {&qryBOPoZ, &qryBOPoZP, &qryBOPoZR, &qryBOPoZD, &qryBOPoZKodZ, &qryBOPoZJB}) {
        SetPrintParams(*q);
        // The chain before the print resolution by its own date, not the date it takes effect.
        q->SetParam(QStringLiteral("DATA_U"), u.dataU);
        q->Open();
    }
}

// Expects the plan-before queries to be open already where the Plan columns are wanted, since
// those columns are looked up in them.
void TdtmBudzetJdruk::openPositions(const TJdrukOptions& o, const QString& flows)
{
    build(qryBO, PositionsQuery(o, flows));
    // The paragraph and task-code keys depend on the print options, so both sides are reset
    // between build() and open(), while qryBO is closed.
    qryBO.FieldByName("PlanP").Def().keyFields = PriorPlanKeys(o, TPriorLevel::P);
    qryBO.FieldByName("PlanP").Def().lookupKeyFields = PriorPlanKeys(o, TPriorLevel::P);
    qryBO.FieldByName("PlanKodZ").Def().keyFields = PriorPlanKeys(o, TPriorLevel::KodZ);
    qryBO.FieldByName("PlanKodZ").Def().lookupKeyFields = PriorPlanKeys(o, TPriorLevel::KodZ);
    SetPrintParams(qryUwagiPrzep);
    qryUwagiPrzep.Close();
    qryUwagiPrzep.Open();
    open(qryBO);
}

// Opens the plan, then the positions, then the details that follow them. Income is kind 0, kinds 3
// and 7 carry both directions, and kind 1 is left with expenses.
void TdtmBudzetJdruk::printClassification(const TJdrukOptions& o)
{
    const bool income = o.kind == 0, both = o.kind == 3 || o.kind == 7;
    // The positions may include flow S, but the group sums of a two-way print are limited to "DW".
    // For income the sums keep "DS" when the cash balance is shown, while the task groups and
    // group execution use "D".
    const QString positions = income ? (o.zeStanemSrodkow ? QStringLiteral("DS") : QStringLiteral("D"))
                                     : (both ? QStringLiteral("DWS") : QStringLiteral("W"));
    const QString sums = both ? QStringLiteral("DW") : positions;
    const QString others = both ? QStringLiteral("DW") : (income ? QStringLiteral("D") : QStringLiteral("W"));
    const bool project = o.IsProject();

    openPriorPlan(o);
    openPositions(o, positions);
    markBlockEnds(o);

    // Paragraph-group sums under the positions.
    const QString prefix = o.NoChapter() ? QString() : QStringLiteral("ROZ");
    // The prefix turns DZIAL into ROZDZIAL: "ROZ" + "DZIAL" gives the chapter column, and an empty
    // prefix leaves the division column.
    const QString chapterKey = prefix + QStringLiteral("DZIAL");
    const QString groupKey = o.NoChapter() ? QStringLiteral("DZIAL;KOD_GRPAR") : QStringLiteral("DZIAL;ROZDZIAL;KOD_GRPAR");
    build(qryBOx, GroupSumsQuery(o, sums));
    build(qryBOx1, GroupListQuery(o, sums));
    if (project) build(qryBOxU, GroupPrevYearQuery(o, sums));
    const QString listKey = both ? QStringLiteral("PRZEPLYW;") + chapterKey : chapterKey;
    // Two links in a row: a position selects the groups of its block in qryBOx1, and each group
    // selects its sums in qryBOx. With both directions in one print the flow joins the key, so
    // income groups do not appear under expenses.
    qryBOx1.SetMasterSource(&qryBO, listKey, listKey);
    qryBOx.SetMasterSource(&qryBOx1, groupKey, groupKey);
    open(qryBOx1);
    // Sorting follows the opening and starts with the link columns, so a block's groups come out
    // in order of their code.
    qryBOx1.SortBy(listKey + QStringLiteral(";KOD_GRPAR"));
    open(qryBOx);
    if (project) {
        qryBOxU.SetMasterSource(&qryBOx1, groupKey, groupKey);
        open(qryBOxU);
    }

    // Task-group sums.
    build(qryBOxz, TaskGroupSumsQuery(o, others));
    build(qryBOxz1, TaskGroupListQuery(o, others));
    const QString taskListKey = both ? QStringLiteral("PRZEPLYW;ROZDZIAL") : chapterKey;
    qryBOxz1.SetMasterSource(&qryBO, taskListKey, taskListKey);
    // The sums follow the list of task groups, which itself follows the positions, in the same two
    // steps as the paragraph groups.
    qryBOxz.SetMasterSource(&qryBOxz1, QStringLiteral("DZIAL;ROZDZIAL;KOD"), QStringLiteral("DZIAL;ROZDZIAL;KOD"));
    open(qryBOxz1);
    qryBOxz1.SortBy(taskListKey + QStringLiteral(";KOD"));
    open(qryBOxz);

    // Last year's plan and the expected execution, following the positions.
    for (const auto& [q, level] : std::initializer_list<std::pair<data::QueryDataSet*, TCompareLevel>>{
             {&qryBOUbR, TCompareLevel::Poz}, {&qryBOUbRD, TCompareLevel::D}, {&qryBOUbRR, TCompareLevel::R},
             {&qryBOUbRP, TCompareLevel::P}, {&qryBOUbRKodZ, TCompareLevel::KodZ}, {&qryBOUbRSum, TCompareLevel::Sum}}) {
        build(*q, PrevYearQuery(o, level));
        // The key comes from the same options and level as the statement, so the link names
        // columns that the level has. The division level, for example, matches on fewer columns
        // than the position level.
        q->SetMasterSource(&qryBO, CompareKeys(o, level), CompareKeys(o, level));
        open(*q);
    }
    for (const auto& [q, level] : std::initializer_list<std::pair<data::QueryDataSet*, TCompareLevel>>{
             {&qryBOPWyk, TCompareLevel::Poz}, {&qryBOPWykD, TCompareLevel::D}, {&qryBOPWykR, TCompareLevel::R},
             {&qryBOPWykP, TCompareLevel::P}, {&qryBOPWykKodZ, TCompareLevel::KodZ}, {&qryBOPWykSum, TCompareLevel::Sum}}) {
        build(*q, ExecutionQuery(o, level));
        q->SetMasterSource(&qryBO, CompareKeys(o, level), CompareKeys(o, level));
        open(*q);
    }
    build(qryBOxPWyk, GroupExecutionQuery(o, others));
    const QString execKey = o.NoChapter() ? QStringLiteral("PRZEPLYW;DZIAL;KOD_GRPAR") : QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;KOD_GRPAR");
    qryBOxPWyk.SetMasterSource(&qryBOx, execKey, execKey);
    // The statement and its link are always prepared, but the query opens for a project only; in
    // other prints it stays closed.
    if (project) open(qryBOxPWyk);

    // The template letter "F" adds the financing sources under each position, for the one-way
    // kinds 0 and 1. The sources follow the position, and the earlier plan follows the source
    // through the added ID_ZRFIN.
    if ((o.kind == 0 || o.kind == 1) && o.Has(QLatin1Char('F'))) {
        const QString link = SourcesLinkFields(o);
        build(qryBOZrF, SourcesQuery(o, positions));
        qryBOZrF.SetMasterSource(&qryBO, link, link);
        build(qryBOPoZZrF, PriorSourcesQuery(o));
        qryBOPoZZrF.SetMasterSource(&qryBOZrF, link + QStringLiteral(";ID_ZRFIN"), link + QStringLiteral(";ID_ZRFIN"));
        if (!project) open(qryBOPoZZrF);
        open(qryBOZrF);
        // The source names follow qryBOZrF, so they are read again once that query has its new
        // rows.
        tblZrFin.Close();
        tblZrFin.Open();
    }
}

// The plan opens before the task list, whose Plan column is looked up in it by task, division and
// chapter.
void TdtmBudzetJdruk::printTaskList(const TJdrukOptions& o)
{
    const TUchwalaInfo u = PrintUchwala();
    build(qryBOPoZZad, PriorTaskPlanQuery(o));
    SetPrintParams(qryBOPoZZad);
    // Replaces the effective date that SetPrintParams has just set with the resolution's own date,
    // as openPriorPlan does for the other kinds; it must therefore come after that call.
    qryBOPoZZad.SetParam(QStringLiteral("DATA_U"), u.dataU);
    qryBOPoZZad.Open();
    build(qryBOZad, TaskListQuery(o));
    // The names of divisions and chapters leave qryBO for the task list; the next Print links them
    // back.
    tblDzial.SetMasterSource(&qryBOZad, QStringLiteral("DZIAL"), QStringLiteral("DZIAL"));
    tblRozdz.SetMasterSource(&qryBOZad, QStringLiteral("DZIAL;ROZDZIAL"), QStringLiteral("DZIAL;ROZDZIAL"));
    open(qryBOZad);
}

// The tasks in qryBOr lead here: each selects its costs in qryBOx and its positions in qryBO, and
// each position selects its own costs in qryBOx1.
void TdtmBudzetJdruk::printInvestmentTasks(const TJdrukOptions& o)
{
    build(qryBOr, InvestmentTasksQuery(o));
    build(qryBOx, TaskCostsQuery(o));
    build(qryBOx1, PositionCostsQuery(o));
    // Replaces the link to qryBO made in Print, so that the task's details follow the investment
    // row and not one of its positions.
    followPositions(qryBOr);
    open(qryBOr);
    qryBOx.SetMasterSource(&qryBOr, QStringLiteral("ID_ZADANIA"), QStringLiteral("ID_ZADANIA"));
    open(qryBOx);
    qryBOx.SortBy(QStringLiteral("ID_ZADANIA;ROK;KOD_ZRFIN"));
    // The plan-before queries are built but stay closed here: the positions' Plan lookups are empty.
    build(qryBO, PositionsQuery(o, QStringLiteral("W")));
    const QString costKey = QStringLiteral("DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA");
    // The match needs the full classification and the task, because one task may have positions in
    // several paragraphs.
    qryBOx1.SetMasterSource(&qryBO, costKey, costKey);
    open(qryBOx1);
    qryBO.SetMasterSource(&qryBOr, QStringLiteral("ID_ZADANIA"), QStringLiteral("ID_ZADANIA"));
    SetPrintParams(qryUwagiPrzep);
    qryUwagiPrzep.Close();
    qryUwagiPrzep.Open();
    open(qryBO);
    // The link column leads the sort, and within a task the positions run by chapter and
    // paragraph.
    qryBO.SortBy(QStringLiteral("ID_ZADANIA;ROZDZIAL;PAR;PAR4"));
}

}  // namespace tarvo::unit_budget
