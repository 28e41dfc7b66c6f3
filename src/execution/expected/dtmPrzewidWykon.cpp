/*
 * Keeps the data of the expected-execution module: dated documents, a unit document per unit, and
 * the positions of the current one. Moving to a document or unit document reloads an in-memory
 * working copy, with the adopted plan summed beside each amount. Edits stay in that copy until the
 * save writes the changed and new rows in one transaction, which also carries new income positions
 * into the plans. Commands that change documents run through one commit-or-rollback wrapper, and
 * most recheck the server's status under a lock first. The module shares one dictionaries module
 * and must be released before it.
 */
#include "execution/expected/dtmPrzewidWykon.h"

#include "core/SqlRoutines.h"
#include "execution/DataSetScope.h"
#include "execution/expected/PWykApproval.h"
#include "execution/expected/PrzewidWykonLogic.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/db/Connection.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/RowState.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <QHash>

namespace tarvo::execution {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

// Outlives the module, so a year chosen earlier is still there on the next acquire, where
// WorkingYearFor decides whether it may stay. SelectKind and the inserts read it directly, so set
// it before calling them.
QString PWykWorkingYear;
// Raised by every Edit of the working copy and by AddIncomePosition, lowered by a successful save
// or by approval of the whole document. WorkingCopyChanged combines it with the right to write
// before anyone is asked.
bool PWykPositionsChanged = false;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The single instance. While it exists it accounts for one acquired hold on the dictionaries
// module, given back in ReleaseDtmPrzewidWykon.
std::unique_ptr<TdtmPrzewidWykon> g_module;

constexpr auto label = LabelFields;

// Blank padding is dropped so that a padded column value and a typed or listed one compare equal.
QString trimmed(const QVariant& v) { return v.toString().trimmed(); }

// The key of a row: its flow, classification and task.
QString positionKey(const DataSet& d)
{
    // The parts are trimmed and separated by a bar, so a chapter 801, section 80101, paragraph
    // 231, digit 0, no task, expenditure gives "801|80101|231|0|0|W". The flow belongs in the key
    // because income and expenditure can share the rest. Plan rows, stored positions and working
    // rows are matched through this text, so all three must supply the same six fields.
    return trimmed(d.FieldByName("DZIAL").Value()) + QLatin1Char('|') + trimmed(d.FieldByName("ROZDZIAL").Value()) + QLatin1Char('|') +
           trimmed(d.FieldByName("PAR").Value()) + QLatin1Char('|') + trimmed(d.FieldByName("PAR4").Value()) + QLatin1Char('|') +
           QString::number(d.FieldByName("ID_ZADANIA").AsInteger()) + QLatin1Char('|') + trimmed(d.FieldByName("PRZEPLYW").Value());
}

// Adds up every budget of the unit and year with status 9 whose resolution is dated no later than
// NA_DZIEN: 1000 adopted first and a change of -200 adopted later give 800 once both dates are
// reached. The coalesce puts rows with a null task and rows with task 0 in one group.
// InitUnitFromPlan nests this text as a subquery, so keep the column names and add no ordering
// that would break the nesting.
const char* const kPlanSql =
    "select poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, coalesce(poz.ID_ZADANIA, 0) ID_ZADANIA,"
    " poz.PRZEPLYW, sum(poz.WARTOSC) WARTOSC"
    " from PB_BUDZET_J_POZ poz JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW"
    " JOIN PB_UCHWALY u ON bj.ID_UCHWALY = u.ID_UCHWALY"
    " where bj.ID_JB = :ID_JB and bj.STATUS = 9 and bj.ROK = :ROK and u.DATA_U <= :NA_DZIEN"
    " GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, coalesce(poz.ID_ZADANIA, 0), poz.PRZEPLYW";

}  // namespace

// A status outside the three gives an empty text, so the grid cell stays blank instead of failing.
QString PWykStatusText(int status)
{
    switch (status) {
    case pwFinal: return s("ostateczne");
    case pwWorking: return s("robocze");
    case pwApproved: return s("zatwierdzone");
    default: return {};
    }
}

QString PWykTypText(int typ)
{
    switch (typ) {
    case ptExpected: return s("Przewidywane");
    case ptActual: return s("Rzeczywiste");
    case ptAnnual: return s("Roczne");
    case ptCommitment: return s("Zaangażowanie");
    default: return {};
    }
}

// The kept year survives only when it is the budget year or the one before it. With budget year
// 2025, "2024" stays, while "2023" or an empty text gives "2025".
QString WorkingYearFor(const QString& budgetYear, const QString& working)
{
    const QString before = QString::number(budgetYear.toInt() - 1);
    return (working == budgetYear || working == before) ? working : budgetYear;
}

// Window kind 1 is the one that covers two document types; a number other than 1 or 2 falls back
// to expected documents.
QList<int> KindTypes(int windowKind)
{
    switch (windowKind) {
    case 1: return {ptActual, ptAnnual};
    case 2: return {ptCommitment};
    default: return {ptExpected};
    }
}

// The result is put straight into the IN clause by SelectKind, which works because it is built
// from integers alone and KindTypes gives at least one, so the clause cannot be empty.
QString KindList(int windowKind)
{
    QStringList out;
    for (int t : KindTypes(windowKind)) out << QString::number(t);
    return out.join(QLatin1Char(','));
}

// Parts that are not whole numbers are dropped silently and duplicates merge: "3, 7,,x,7 " gives 3
// and 7. An empty list gives an empty set, which selects nothing.
QSet<int> IdSet(const QString& list)
{
    QSet<int> out;
    for (const QString& part : list.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok) out.insert(id);
    }
    return out;
}

// Unlike IdSet this keeps the parts as text, so a paragraph with a leading zero stays distinct
// from one without it. Empty parts are left out; otherwise a row with a blank paragraph would
// match.
QSet<QString> TextSet(const QString& list)
{
    QSet<QString> out;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out.insert(t);
    }
    return out;
}

// A non-empty list ends with a blank, as in "3,7 ". IdSet and TextSet trim each part, so the
// result can be handed back to them unchanged.
QString JoinList(const QStringList& values)
{
    if (values.isEmpty()) return {};
    return values.join(QLatin1Char(',')) + QLatin1Char(' ');
}

// The coefficient is a percentage: 103 makes 200.00 into 206.00. The flow filter is lifted for the
// run so that rows of flows not on display are scaled too, and it is on afterwards whatever it was
// before. Each call multiplies the current amounts, so calling twice with 103 compounds to 1.0609.
// The cursor ends past the last row.
void ApplyCoefficient(DataSet& t, int c, const QString& tasks, const QString& pars, bool byTask, bool byPar,
                      const QString& parFlow)
{
    const double factor = double(c) / 100.0;
    const QSet<int> taskIds = IdSet(tasks);
    const QSet<QString> parSet = TextSet(pars);
    t.DisableControls();
    t.SetFiltered(false);
    try {
        for (t.First(); !t.Eof(); t.Next()) {
            // With neither restriction chosen every row is scaled. With both, a row needs to meet
            // just one of them, and a row that meets both is still multiplied once.
            bool scale = !byTask && !byPar;
            // The flow is compared as well as the paragraph, since the same number can stand for
            // an income and for an expenditure.
            if (!scale && byPar)
                scale = parSet.contains(trimmed(t.FieldByName("PAR").Value())) &&
                        trimmed(t.FieldByName("PRZEPLYW").Value()) == parFlow;
            if (!scale && byTask) {
                const int task = t.FieldByName("ID_ZADANIA").AsInteger();
                // Task 0 means no task, so such rows are left alone even if the list contains a 0.
                scale = task != 0 && taskIds.contains(task);
            }
            if (!scale) continue;
            t.Edit();
            t.FieldByName("WARTOSC").SetAsFloat(t.FieldByName("WARTOSC").AsFloat() * factor);
            t.Post();
        }
    } catch (...) {
        // The half-made edit is cancelled before the filter returns. Rows posted before the
        // failure keep their scaled amounts, because nothing here undoes them.
        if (t.IsEditing()) t.Cancel();
        t.SetFiltered(true);
        t.EnableControls();
        throw;
    }
    t.SetFiltered(true);
    t.EnableControls();
}

// ---------------------------------------------------------------------------------------------

TdtmPrzewidWykon::TdtmPrzewidWykon(dictionaries::TdtmSlwB& slwB)
    : qryPB_PWYK(slwB.DB()), qryPB_PWYK_J(slwB.DB()), qryPB_PWYK_J_POZ(slwB.DB()), qryZadLookup(slwB.DB()),
      qryPB_ZADANIA(slwB.DB()), qryBudzet_Poz(slwB.DB()), qryJB(slwB.DB()), qryJBNames(slwB.DB()), qryPB_S_JB_TYPY(slwB.DB()), qryJBRight(slwB.DB()),
      ROQryDzial(slwB.DB()), ROQryRozdzial(slwB.DB()), ROQryPar(slwB.DB()), ROQryPar4(slwB.DB()), ROQryZadanie(slwB.DB()),
      ROQryUchwaly(slwB.DB()), ROQryBudzetJ(slwB.DB()), slwB_(slwB), main_(slwB.Main()), rights_(slwB.Rights())
{
    // The data sets need their statements, fields and handlers before anything opens. The
    // documents themselves stay closed until SelectKind gives them a kind and a year; only the
    // lookups that naming units and tasks depends on are opened here.
    setupDataSets();
    buildRightUnits();
    qryJBNames.Open();
    qryZadLookup.Open();
}

TdtmPrzewidWykon::~TdtmPrzewidWykon()
{
    // The links to master data sets are cut first, so that closing a master does not make its
    // details read again while the module is being taken apart.
    qryPB_PWYK_J.SetMasterSource(nullptr, {}, {});
    for (DataSet* ds : std::initializer_list<DataSet*>{&qryJB, &qryZadLookup, &qryPB_ZADANIA}) ds->SetMasterSource(nullptr, {}, {});
    // With the callback gone, nothing can ask about unsaved changes during the shutdown; changes
    // still in the working copy are dropped.
    BeforeWorkingCopyGoes = nullptr;
    for (DataSet* ds : std::initializer_list<DataSet*>{&qryPB_PWYK_J_POZ, &qryPB_PWYK_J, &qryPB_PWYK, &kbmPB_PWYK_J_POZ,
                                                       &qryBudzet_Poz, &qryJB, &qryZadLookup, &qryPB_ZADANIA, &qryJBNames}) {
        // The handlers call methods of this object, so they are removed before Cancel and Close
        // could raise them.
        ds->AfterScroll = nullptr;
        ds->BeforeScroll = nullptr;
        ds->AfterOpen = nullptr;
        // A destructor may not let an exception out, or the program ends. Each data set has its
        // own try, so one that fails to close does not keep the rest open.
        try {
            if (ds->IsEditing()) ds->Cancel();
            ds->Close();
        } catch (...) {
        }
    }
}

db::Connection& TdtmPrzewidWykon::DB() const { return slwB_.DB(); }

void TdtmPrzewidWykon::setupDataSets()
{
    // Shared by documents and unit documents; only the former have a type to show. The flag is
    // captured by value because the handler outlives this function.
    auto statusFields = [](data::QueryDataSet& q, bool typ) {
        q.AddField(FieldDef::calculated(s("sStatus"), FieldType::String, 20)).Def().displayLabel = s("Status");
        if (typ) q.AddField(FieldDef::calculated(s("sTYP"), FieldType::String, 20));
        q.OnCalcFields = [typ](DataSet& d) {
            d.FieldByName("sStatus").SetValue(PWykStatusText(d.FieldByName("STATUS").AsInteger()));
            if (typ) d.FieldByName("sTYP").SetValue(PWykTypText(d.FieldByName("TYP_WYK").AsInteger()));
        };
    };

    qryPB_PWYK.Name = s("qryPB_PWYK");
    // A first statement covering all types. SelectKind replaces it with one limited to the types
    // of the window.
    qryPB_PWYK.SetSql(s("select* from PB_PWYK where ROKB=:ROKB order by DATA_PWYK DESC"));
    qryPB_PWYK.SetUpdateTable(s("PB_PWYK"), s("ID_PWYK"));
    statusFields(qryPB_PWYK, true);
    qryPB_PWYK.AfterOpen = [](DataSet& d) {
        label(d, {{"DATA_PWYK", "Wykonanie na dzień"}, {"DATAROZP", "Rozpoczęcie"}, {"DATAZATW", "Zatwierdzenie"}});
    };

    // The tasks valid on the current document's date: the first for the task columns of the
    // positions, the second for the exchange wizards (closed until they open it). They follow the
    // document before the unit documents do, so that a unit document read on a move of the
    // document finds the tasks of its date.
    for (data::QueryDataSet* q : {&qryZadLookup, &qryPB_ZADANIA}) {
        q->SetSql(s("select* from PB_ZADANIA where (:DATA_PWYK between DATAH_OD and DATAH_DO) and (ID_UCHWALY>=0)"));
        q->SetReadOnly(true);
        q->SetMasterSource(&qryPB_PWYK, s("DATA_PWYK"), s("DATA_PWYK"));
    }
    qryZadLookup.Name = s("qryZadLookup");
    qryPB_ZADANIA.Name = s("qryPB_ZADANIA");
    // Both sets of positions look tasks up in qryZadLookup, which follows the document's date. A
    // position whose task is not valid on that date therefore finds no code or name there.
    auto taskLookups = [this](data::QueryDataSet& q) {
        q.AddField(FieldDef::lookup(s("sKOD_Z"), FieldType::String, 40, &qryZadLookup, s("ID_ZADANIA"), s("ID_ZADANIA"),
                                    s("KOD_Z")))
            .Def()
            .displayLabel = s("Zadanie");
        q.AddField(FieldDef::lookup(s("sNazwa_Zad"), FieldType::String, 250, &qryZadLookup, s("ID_ZADANIA"), s("ID_ZADANIA"),
                                    s("NAZWA")));
    };

    qryPB_PWYK_J.Name = s("qryPB_PWYK_J");
    qryPB_PWYK_J.SetSql(s("select * from PB_PWYK_J where ID_PWYK=:ID_PWYK"));
    qryPB_PWYK_J.SetUpdateTable(s("PB_PWYK_J"), s("ID_PWYK_J"));
    qryPB_PWYK_J.SetMasterSource(&qryPB_PWYK, s("ID_PWYK"), s("ID_PWYK"));
    // A unit document names its unit whatever the unit's validity: the lists of units offered for
    // documents leave out units that no longer exist.
    qryJBNames.Name = s("qryJBNames");
    qryJBNames.SetSql(s("select ID_JB, KOD_JB, NAZWA from PB_S_JB"));
    qryJBNames.SetReadOnly(true);
    qryPB_PWYK_J.AddField(FieldDef::lookup(s("sNazwa"), FieldType::String, 200, &qryJBNames, s("ID_JB"), s("ID_JB"), s("NAZWA")));
    qryPB_PWYK_J.AddField(FieldDef::lookup(s("sKOD"), FieldType::String, 20, &qryJBNames, s("ID_JB"), s("ID_JB"), s("KOD_JB")))
        .Def()
        .displayLabel = s("Kod");
    statusFields(qryPB_PWYK_J, false);
    // Unit documents hidden here still exist in the document. Code that must count all of them,
    // such as AllUnitDocumentsWritable, has to ask the server instead of walking this data set.
    qryPB_PWYK_J.OnFilterRecord = [this](DataSet& d) { return unitRowShown(d); };
    qryPB_PWYK_J.SetFiltered(true);
    // Another unit's document (or another document) asks first about changes not saved.
    qryPB_PWYK.BeforeScroll = [this](DataSet&) { guardWorkingCopy(); };
    // The guard stops the move by throwing Abort from the handler, so it has to hang on the event
    // before the scroll; after it, the working copy would already be replaced.
    qryPB_PWYK_J.BeforeScroll = [this](DataSet&) { guardWorkingCopy(); };
    // Moving and reopening both have to load the positions, so both events lead to Odczyt_PozWyk.
    // An empty list goes there too, and leaves the working copy empty. A refresh that then locates
    // a row may load twice.
    qryPB_PWYK_J.AfterScroll = [this](DataSet&) { Odczyt_PozWyk(); };
    qryPB_PWYK_J.AfterOpen = [this](DataSet&) { Odczyt_PozWyk(); };

    qryPB_PWYK_J_POZ.Name = s("qryPB_PWYK_J_POZ");
    qryPB_PWYK_J_POZ.SetSql(s("select* from PB_PWYK_J_POZ where ID_PWYK_J=:ID_PWYK_J"));
    // This set is just read. Changes go from the working copy to the table through loadedPoz_ in
    // Zapis_PozWyk.
    qryPB_PWYK_J_POZ.SetReadOnly(true);
    taskLookups(qryPB_PWYK_J_POZ);

    qryBudzet_Poz.Name = s("qryBudzet_Poz");
    qryBudzet_Poz.SetSql(s(kPlanSql));
    qryBudzet_Poz.SetReadOnly(true);
    taskLookups(qryBudzet_Poz);

    // The working copy that the user edits. It has no table behind it, so nothing typed here
    // reaches the server before Zapis_PozWyk.
    kbmPB_PWYK_J_POZ.Name = s("kbmPB_PWYK_J_POZ");
    auto add = [this](const char* name, FieldType type, int size, const char* text) -> data::Field& {
        data::Field& f = kbmPB_PWYK_J_POZ.AddField(FieldDef::data(s(name), type, size));
        if (text) f.Def().displayLabel = s(text);
        return f;
    };
    // Holds 0 in a row not yet stored, whether merged from the plan or added by hand. The save
    // puts the new key here after the commit.
    add("ID_PWYK_J_POZ", FieldType::Integer, 0, nullptr);
    add("ID_PWYK_J", FieldType::Integer, 0, nullptr);
    add("PRZEPLYW", FieldType::String, 1, "Przepływ");
    add("DZIAL", FieldType::String, 3, "Dział");
    add("ROZDZIAL", FieldType::String, 5, "Rozdział");
    add("PAR", FieldType::String, 3, "Paragraf");
    add("PAR4", FieldType::String, 1, " ");
    add("ID_ZADANIA", FieldType::Integer, 0, "Zadanie");
    data::Field& w = add("WARTOSC", FieldType::Float, 0, "Wartość ");
    w.Def().displayFormat = s("### ### ### ##0.00");
    // A plain data field here, not a lookup, so whoever appends a row must fill it together with
    // sNazwa_Zad: the load, mergePlanRow and AddIncomePosition each do.
    add("sKOD_Z", FieldType::String, 40, "Zadanie");
    kbmPB_PWYK_J_POZ.AddField(FieldDef::calculated(s("sPARPAR4"), FieldType::String, 6)).Def().displayLabel = s("Paragraf");
    add("sNazwa_Zad", FieldType::String, 250, nullptr);
    // The adopted plan for the same key, kept for comparison. Zapis_PozWyk does not write it to
    // the positions table.
    add("budWARTOSC", FieldType::Float, 0, "Plan").Def().displayFormat = s("### ### ### ##0.00");
    data::Field& zm = kbmPB_PWYK_J_POZ.AddField(FieldDef::calculated(s("zmWARTOSC"), FieldType::Float));
    zm.Def().displayLabel = s("% planu");
    zm.Def().displayFormat = s("0.00 %");
    kbmPB_PWYK_J_POZ.OnCalcFields = [](DataSet& d) {
        d.FieldByName("sPARPAR4").SetValue(d.FieldByName("PAR").AsString() + s("  ") + d.FieldByName("PAR4").AsString());
        // With 750 carried out of a plan of 1000 the field shows 75. A plan of zero leaves it
        // null, since there is nothing to divide by and 0 % would read as no execution.
        const double plan = d.FieldByName("budWARTOSC").AsFloat();
        if (plan == 0) d.FieldByName("zmWARTOSC").Clear();
        else d.FieldByName("zmWARTOSC").SetAsFloat(d.FieldByName("WARTOSC").AsFloat() / plan * 100.0);
    };
    kbmPB_PWYK_J_POZ.OnFilterRecord = [this](DataSet& d) {
        // flows_ is a text of flow letters, so "DW" shows both income and expenditure. The test
        // for an empty flow is needed because every text contains the empty one, and such rows
        // would otherwise be shown under all settings.
        const QString flow = trimmed(d.FieldByName("PRZEPLYW").Value());
        return !flow.isEmpty() && flows_.contains(flow);
    };
    kbmPB_PWYK_J_POZ.SetFiltered(true);
    // This also catches edits made by code, such as those of ApplyCoefficient and mergePlanRow, so
    // they count as unsaved changes without setting the flag themselves.
    kbmPB_PWYK_J_POZ.BeforeEdit = [](DataSet&) { PWykPositionsChanged = true; };
    kbmPB_PWYK_J_POZ.Open();

    qryJB.Name = s("qryJB");
    // The units the document may take: those existing on its date, not yet in it.
    qryJB.SetSql(s("select* from PB_S_JB where ID_JB not in (select distinct ID_JB from PB_PWYK_J where ID_PWYK=:ID_PWYK) and ")
                 + dictionaries::UnitMeetsSql() + s(" order by KOD_JB"));
    qryJB.SetReadOnly(true);
    // The document's date is bound twice, as the first and the last day of the period, so the
    // units offered are those existing on that single day.
    qryJB.SetMasterSource(&qryPB_PWYK, s("ID_PWYK;DATA_PWYK;DATA_PWYK"), s("ID_PWYK;UNIT_FIRST;UNIT_LAST"));
    qryJB.OnFilterRecord = [this](DataSet& d) { return unitRowShown(d); };
    qryJB.SetFiltered(true);
    // Carries the chosen unit from the window to DodajWykonJednost, which reads the current row
    // and then empties the table.
    kbmJBLookup.Name = s("kbmJBLookup");
    kbmJBLookup.AddField(FieldDef::data(s("ID_JB"), FieldType::Integer));
    kbmJBLookup.Open();

    qryPB_S_JB_TYPY.Name = s("qryPB_S_JB_TYPY");
    qryPB_S_JB_TYPY.SetSql(s("select* from PB_S_JB_TYPY"));
    qryPB_S_JB_TYPY.SetReadOnly(true);
    qryJBRight.Name = s("qryJBRight");
    qryJBRight.SetReadOnly(true);

    ROQryDzial.SetSql(s("select DZIAL,NAZWA from S_DZIAL where DPOCZ <= :DPOCZ and DKON >= :DKON"));
    ROQryRozdzial.SetSql(s("select DZIAL,ROZDZIAL,NAZWA from S_ROZDZ where DPOCZ <= :DPOCZ and DKON >= :DKON"));
    ROQryPar.SetSql(s("select PAR,NAZWA from S_PARD where DPOCZ <= :DPOCZ and DKON >= :DKON and PRZEPLYW='D'"));
    ROQryPar4.SetSql(s("select PAR4,NAZWA from S_PARD4"));
    ROQryZadanie.SetSql(
        s("select ID_ZADANIA,KOD_Z,NAZWA from PB_ZADANIA where DATA_OD <= :DPOCZ and DATA_DO >= :DKON and PRZEPLYW='D'"));
    ROQryUchwaly.SetSql(
        s("select ID_UCHWALY,NR_U,STATUS from PB_UCHWALY where TYPSPR = 'PB' and PODTYP = 8 and ROKB = :ROKB"));
    ROQryUchwaly.AddField(FieldDef::calculated(s("C_STATUS"), FieldType::String, 20));
    ROQryUchwaly.OnCalcFields = [](DataSet& d) {
        static const QHash<int, QString> texts{{0, s("zamknnięty")}, {1, s("otwarty")}, {9, s("uchwalona")}};
        d.FieldByName("C_STATUS").SetValue(texts.value(d.FieldByName("STATUS").AsInteger()));
    };
    // Finds the budget versions a new position must reach: the unit's own under the chosen
    // resolution and those of the following year. addToPlans runs this text in a statement of its
    // own, so its parameter names are bound there as well.
    ROQryBudzetJ.SetSql(s("select IDSPRAW from PB_BUDZET_J where ID_JB=:ID_JB and (ID_UCHWALY=:ID_UCHWALY or ID_UCHWALY in"
                          " (select ID_UCHWALY from PB_UCHWALY where TYPSPR = 'PB' and PODTYP = 8 and ROKB = :ROK_NEXT))"));
    for (data::QueryDataSet* q : {&ROQryDzial, &ROQryRozdzial, &ROQryPar, &ROQryPar4, &ROQryZadanie, &ROQryUchwaly, &ROQryBudzetJ})
        q->SetReadOnly(true);
}

void TdtmPrzewidWykon::buildRightUnits()
{
    rightUnits_.clear();
    // Builds two things: the set of units within the user's scope, and the level held for each
    // unit. A narrower scope takes just the units with a current entry in the rights table for
    // this user.
    const core::TUnitListScope scope = core::UnitListScope(rights_);
    if (scope == core::TUnitListScope::Every) {
        qryJBRight.SetSql(s("select * from PB_S_JB"));
    } else {
        qryJBRight.SetSql(s("select * from PB_S_JB where ID_JB in ( select ID_POZ from S_SEC_R where ID_SYS=:ID_SYS and"
                            " USERID=:USERID and HIST=0 and TYP=1 and ") +
                          core::UnitScopeRightsColumn(scope) + s("<>:RIGHTS)"));
        qryJBRight.SetParam(s("ID_SYS"), 1);
        qryJBRight.SetParam(s("USERID"), main_.UserId);
        qryJBRight.SetParam(s("RIGHTS"), QByteArray(20, char(0x80)));
    }
    qryJBRight.Open();
    for (qryJBRight.First(); !qryJBRight.Eof(); qryJBRight.Next()) rightUnits_.insert(qryJBRight.FieldByName("ID_JB").AsInteger());
    // The levels are read once and kept in the object, so UnitWritable answers without asking the
    // server. With no rights object, every unit counts as read and write.
    unitLevels_ = rights_ ? rights_->ReadUnitRights() : core::TUnitRights(core::rlReadWrite);
}

// Gives true for every unit while the rights filter is off or no rights object exists; otherwise
// nothing less than the read-write level will do.
bool TdtmPrzewidWykon::UnitWritable(int idJb) const
{
    return !RightsFilterOn || !rights_ || unitLevels_.Level(idJb) == core::rlReadWrite;
}

// Having no current unit document counts as writable, so this is not enough by itself: callers
// also check that CurrentUnitDocument is not 0.
bool TdtmPrzewidWykon::currentUnitWritable() const
{
    return CurrentUnitDocument() == 0 || UnitWritable(qryPB_PWYK_J.FieldByName("ID_JB").AsInteger());
}

// Needs all of these: a current document and unit document, write level for the unit, statuses of
// both that together allow writing, and the user's edit right. It judges by rows read earlier, so
// it decides what the window permits, while requireUnitDocumentWorking decides what the server
// accepts.
bool TdtmPrzewidWykon::PositionsWritable()
{
    const int unitDoc = CurrentUnitDocument();
    if (!unitDoc || !CurrentDocument() || !currentUnitWritable()) return false;
    if (PWykPartState(qryPB_PWYK.FieldByName("STATUS").AsInteger(), qryPB_PWYK_J.FieldByName("STATUS").AsInteger()) != TPWykPartState::Writable)
        return false;
    return !rights_ || core::YesGranted(rights_->GetRightLevel(kPWykEditRight));
}

bool TdtmPrzewidWykon::AllUnitDocumentsWritable()
{
    const int doc = CurrentDocument();
    // A user with full level for I_JB needs no check unit by unit, which saves the query. No
    // current document also gives true.
    if (!doc || !RightsFilterOn || !rights_ || rights_->GetRightLevel(s("I_JB")) == core::rlReadWrite) return true;
    // Every unit document counts, also those of units the list does not show.
    db::Statement st(DB(), s("select distinct ID_JB from PB_PWYK_J where ID_PWYK = :ID"));
    st.bind(s("ID"), doc);
    st.execute();
    // The loop ends at the first unit the user may not write, and a document without unit
    // documents gives true.
    bool all = true;
    while (all && st.next()) all = UnitWritable(st.value(0).toInt());
    st.close();
    return all;
}

// With the filter on, a unit has to pass both tests: it is among the allowed ones, and its level
// is not none. A read-only unit is therefore shown, though its positions cannot be changed.
bool TdtmPrzewidWykon::unitRowShown(DataSet& d)
{
    if (!RightsFilterOn) return true;
    const int unit = d.FieldByName("ID_JB").AsInteger();
    if (!UnitAllowed(unit)) return false;
    return !rights_ || rights_->GetUnitRightLevel(unit) != core::rlNone;
}

// The flag alone is not enough: changes in a copy that may not be written could not be saved, so
// there is no sense in asking about them.
bool TdtmPrzewidWykon::WorkingCopyChanged() { return PWykPositionsChanged && PositionsWritable(); }

void TdtmPrzewidWykon::guardWorkingCopy()
{
    // guarding_ makes the question appear once. The callback may save or refresh and so move a
    // data set, which would come back here and ask again inside the first question.
    if (guarding_ || !BeforeWorkingCopyGoes || !WorkingCopyChanged()) return;
    guarding_ = true;
    bool go = false;
    try {
        go = BeforeWorkingCopyGoes();
    } catch (...) {
        // The mark is lowered on an exception too; left raised, it would silence the guard for the
        // rest of the module's life.
        guarding_ = false;
        throw;
    }
    guarding_ = false;
    if (!go) throw data::Abort();  // the move does not happen; the working copy stays
}

// Changes which rows are seen, not which are saved: Zapis_PozWyk goes through all rows, including
// edited ones of a flow hidden afterwards.
void TdtmPrzewidWykon::SetWorkingFlows(const QString& flows)
{
    flows_ = flows;
    kbmPB_PWYK_J_POZ.Refilter();
}

// Gives 0 when the list is closed or empty, and callers treat 0 as no document. The order of the
// tests matters, since the field is read only from an open, non-empty set.
int TdtmPrzewidWykon::CurrentDocument() const
{
    return qryPB_PWYK.Active() && !qryPB_PWYK.IsEmpty() ? qryPB_PWYK.FieldByName("ID_PWYK").AsInteger() : 0;
}

int TdtmPrzewidWykon::CurrentUnitDocument() const
{
    return qryPB_PWYK_J.Active() && !qryPB_PWYK_J.IsEmpty() ? qryPB_PWYK_J.FieldByName("ID_PWYK_J").AsInteger() : 0;
}

// The work must not commit by itself: the commit here makes all its statements take effect
// together. A database error or a changed state rolls everything back, is shown to the user and
// gives false, so callers need no message of their own.
bool TdtmPrzewidWykon::command(const std::function<void()>& work)
{
    db::Connection& conn = DB();
    try {
        work();
        conn.commit();
        return true;
    } catch (const db::DbError& e) {
        conn.rollback();
        // A lock held by another desk gets the mild lock warning, because trying again later may
        // succeed. A unique violation is excluded even if it is also reported as a lock conflict,
        // and shows the server's own text.
        if (e.is(db::ErrorKind::LockConflict) && !e.is(db::ErrorKind::UniqueViolation)) ui::dialogs().warning(core::kLockMessage);
        else ui::dialogs().error(e.text());
        return false;
    } catch (const data::StateChanged& e) {
        conn.rollback();
        ui::dialogs().warning(e.text());
        return false;
    }
}

void TdtmPrzewidWykon::requireHeader(int idPwyk, bool working)
{
    // The document as it stands now, locked until the operation ends: another desk may have
    // approved it since the window read it.
    data::RequireRowState(DB(), s("PB_PWYK"), {s("ID_PWYK")}, {idPwyk}, {s("STATUS")},
                          [working](const QVariantMap& row) {
                              // Adding a unit needs a document still in work. Deleting one passes
                              // false and is refused solely for an approved document, so a final
                              // one still admits it.
                              const int status = row.value(s("STATUS")).toInt();
                              return working ? status == pwWorking : status != pwApproved;
                          },
                          kPWykClosedForSave);
}

void TdtmPrzewidWykon::requireUnitDocumentWorking(int idPwykJ)
{
    // The unit's document as it stands now, locked until the save ends: another desk may have
    // made it final or approved the whole document since the window read it. An approval of the
    // document changes this row too, so under its lock the document's own status is read as it
    // stands.
    const QVariantMap unit = data::RequireRowState(DB(), s("PB_PWYK_J"), {s("ID_PWYK_J")}, {idPwykJ}, {s("STATUS"), s("ID_PWYK")},
                                                   [](const QVariantMap& row) { return row.value(s("STATUS")).toInt() == pwWorking; },
                                                   kPWykClosedForSave);
    // The document's key comes from the locked row, not from the window. The null test matters: a
    // missing document would otherwise turn into status 0, differ from approved and let the save
    // through.
    const QVariant header = DB().scalar(s("SELECT STATUS FROM PB_PWYK WHERE ID_PWYK = :P"), {{s("P"), unit.value(s("ID_PWYK"))}});
    if (header.isNull() || header.toInt() == pwApproved) throw data::StateChanged(kPWykClosedForSave);
}

void TdtmPrzewidWykon::requireUnitDocumentState(int idPwyk, int idPwykJ, const std::function<bool(int)>& admits)
{
    // The document first, then the unit's, both locked until the command ends, the order in which
    // the document's approval takes them: another desk may have approved, deleted or made final
    // either since the window read them.
    const auto status = [](const QVariantMap& row) { return row.value(s("STATUS")).toInt(); };
    data::RequireRowState(DB(), s("PB_PWYK"), {s("ID_PWYK")}, {idPwyk}, {s("STATUS")},
                          [&](const QVariantMap& row) { return status(row) != pwApproved; }, kPWykChangedForCommand);
    // The caller says which statuses of the unit document it accepts: any but approved for making
    // it final, just final for taking that back.
    data::RequireRowState(DB(), s("PB_PWYK_J"), {s("ID_PWYK_J")}, {idPwykJ}, {s("STATUS")},
                          [&](const QVariantMap& row) { return admits(status(row)); }, kPWykChangedForCommand);
}

// Closing and opening reads the rows again, and the cursor returns to the given key. A key of 0,
// or one that is gone, leads to the first row. For unit documents this also reloads the positions
// through the handlers.
void TdtmPrzewidWykon::refreshKeep(data::QueryDataSet& q, const QString& keyField, int id)
{
    q.Close();
    q.Open();
    if (!id || !q.Locate(keyField, id)) q.First();
}

void TdtmPrzewidWykon::SelectKind(int windowKind)
{
    qryPB_PWYK.Close();
    qryPB_PWYK.SetSql(s(" SELECT * from PB_PWYK WHERE ROKB=:ROKB AND TYP_WYK IN (") + KindList(windowKind) +
                      s(") ORDER BY DATA_PWYK DESC"));
    qryPB_PWYK.SetParam(s("ROKB"), PWykWorkingYear);
    qryPB_PWYK.Open();
    // The unit documents follow the document through their master link, so they need opening just
    // the first time; later calls move them along.
    if (!qryPB_PWYK_J.Active()) qryPB_PWYK_J.Open();
}

// The document, its unit documents and their first positions are made in one transaction, so a
// failure at the last unit leaves no part of the document behind. The result is the new key, or 0
// on failure.
int TdtmPrzewidWykon::DodajWykonNagl(int kind, const QDate& date, const QList<int>& units, int coefficient)
{
    int id = 0;
    const QDateTime now = QDateTime::currentDateTime();
    const bool ok = command([&] {
        // The key is sent as 0 and the one the row received comes back through RETURNING; the unit
        // documents need it at once.
        id = DB().scalar(s("INSERT INTO PB_PWYK (ID_PWYK, ROKB, DATA_PWYK, STATUS, DATAROZP, STARTOPER, LASTMODIFY,"
                           " LASTOPERMOD, TYP_WYK) VALUES (0, :ROKB, :D, 1, :NOW, :U, :NOW, :U, :K) RETURNING ID_PWYK"),
                         {{s("ROKB"), PWykWorkingYear}, {s("D"), date}, {s("NOW"), now}, {s("U"), main_.UserId}, {s("K"), kind}})
                 .toInt();
        // Year and date are passed along because the new document is not yet the current row, and
        // the shorter overload would take them from whichever document is.
        for (int unit : units) InitUnitFromPlan(InsertUnitDocument(id, unit), unit, coefficient, PWykWorkingYear, date);
    });
    // id may already hold a key when a later statement fails. That row is rolled back, so the key
    // must not be returned.
    if (!ok) return 0;
    if (qryPB_PWYK.Active()) refreshKeep(qryPB_PWYK, s("ID_PWYK"), id);
    return id;
}

// Commits nothing itself, so the caller has to run it inside a command. The new row starts with
// status 1 and takes its year from PWykWorkingYear.
int TdtmPrzewidWykon::InsertUnitDocument(int idPwyk, int idJb)
{
    const QDateTime now = QDateTime::currentDateTime();
    return DB()
        .scalar(s("insert into PB_PWYK_J (ID_PWYK_J, ID_JB, ROK, ID_PWYK, STATUS, DATAROZP, STARTOPER, LASTMODIFY, LASTOPERMOD)"
                  " values (0, :ID_JB, :ROK, :ID_PWYK, 1, :NOW, :U, :NOW, :U) RETURNING ID_PWYK_J"),
                {{s("ID_JB"), idJb}, {s("ROK"), PWykWorkingYear}, {s("ID_PWYK"), idPwyk}, {s("NOW"), now}, {s("U"), main_.UserId}})
        .toInt();
}

// Takes year and date from the current document, so it suits just a unit document belonging to
// that one.
int TdtmPrzewidWykon::InitUnitFromPlan(int idPwykJ, int idJb, int c)
{
    return InitUnitFromPlan(idPwykJ, idJb, c, qryPB_PWYK.FieldByName("ROKB").AsString(),
                            qryPB_PWYK.FieldByName("DATA_PWYK").Value().toDate());
}

// With coefficient 103 the factor is 1.03 and a planned 1000 is stored as 1030; with 0 the
// positions are made with zero amounts. A unit without a plan gets no rows. The result is 0 in
// every case and says nothing about how many rows were made; the caller must commit.
int TdtmPrzewidWykon::InitUnitFromPlan(int idPwykJ, int idJb, int c, const QString& rok, const QDate& naDzien)
{
    // The plan is summed and scaled by the server: one statement per unit.
    DB().execute(s("insert into PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC)"
                   " select 0, :ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC * :F from (") +
                     s(kPlanSql) + s(")"),
                 {{s("ID_PWYK_J"), idPwykJ},
                  {s("F"), double(c) / 100.0},
                  {s("ID_JB"), idJb},
                  {s("ROK"), rok},
                  {s("NA_DZIEN"), naDzien}});
    return 0;
}

int TdtmPrzewidWykon::DodajWykonJednost(int coefficient)
{
    int id = 0;
    const int unit = kbmJBLookup.IsEmpty() ? 0 : kbmJBLookup.FieldByName("ID_JB").AsInteger();
    const int doc = CurrentDocument();
    // Nothing is inserted without a current document in work, a chosen unit and the right to write
    // it; the result is then 0. The status here comes from the row as read, and requireHeader asks
    // the server again under a lock.
    if (doc && unit && UnitWritable(unit) && qryPB_PWYK.FieldByName("STATUS").AsInteger() == pwWorking) {
        const QString rok = qryPB_PWYK.FieldByName("ROKB").AsString();
        const QDate date = qryPB_PWYK.FieldByName("DATA_PWYK").Value().toDate();
        int made = 0;
        if (command([&] {
                requireHeader(doc, true);
                // The key goes to made first and to id after the commit, so a rolled-back insert
                // leaves id at 0.
                made = InsertUnitDocument(doc, unit);
                InitUnitFromPlan(made, unit, coefficient, rok, date);
            }))
            id = made;
        if (qryPB_PWYK_J.Active()) refreshKeep(qryPB_PWYK_J, s("ID_PWYK_J"), id);
    }
    // The choice is cleared whether or not the unit was added, so it cannot be taken up again by a
    // later call.
    kbmJBLookup.EmptyTable();
    // The offered units leave out those already in the document, so the list is read again for the
    // added unit to disappear from it.
    if (qryJB.Active()) {
        qryJB.Close();
        qryJB.Open();
    }
    return id;
}

// The document is checked and locked before the row goes, so it cannot be approved in between. Key
// 0 for the refresh puts the cursor on the first remaining unit, and the refresh runs after a
// refusal too, showing how the rows now stand.
bool TdtmPrzewidWykon::DeleteUnitDocument()
{
    const int id = CurrentUnitDocument();
    if (!id || !currentUnitWritable()) return false;
    const int doc = CurrentDocument();
    const bool ok = command([&] {
        requireHeader(doc, false);
        DB().execute(s("DELETE FROM PB_PWYK_J WHERE ID_PWYK_J = :ID"), {{s("ID"), id}});
    });
    refreshKeep(qryPB_PWYK_J, s("ID_PWYK_J"), 0);
    return ok;
}

bool TdtmPrzewidWykon::ZatwierdzWykonNagl()
{
    const int id = CurrentDocument();
    if (!id) return false;
    // One moment is taken for the document and its unit documents, so both carry the same approval
    // time.
    const QDateTime now = QDateTime::currentDateTime();
    const bool ok = command([&] {
        // The document as it stands now: deleted or approved on another desk meanwhile, nothing to approve.
        data::RequireRowState(DB(), s("PB_PWYK"), {s("ID_PWYK")}, {id}, {s("STATUS")},
                              [](const QVariantMap& row) { return row.value(s("STATUS")).toInt() != pwApproved; }, kPWykChangedForCommand);
        ApprovePWyk(DB(), TPWykApproved::Document, id, main_.UserId, now, now);
        ApprovePWyk(DB(), TPWykApproved::PartsOfDocument, id, main_.UserId, now, now);
    });
    // Lowered before the refresh, as its moves pass through guardWorkingCopy, which would
    // otherwise ask about saving into a document just approved.
    if (ok) PWykPositionsChanged = false;
    refreshKeep(qryPB_PWYK, s("ID_PWYK"), id);
    return ok;
}

// The caller chooses the new status, and an already approved unit document is refused from the row
// as read and again on the server. The condition in the UPDATE repeats that rule, so an approved
// row stays unchanged even by itself.
bool TdtmPrzewidWykon::ZatwierdzWykonJednost(int status)
{
    const int id = CurrentUnitDocument();
    if (!id || !currentUnitWritable() || qryPB_PWYK_J.FieldByName("STATUS").AsInteger() == pwApproved) return false;
    const int doc = CurrentDocument();
    const bool ok = command([&] {
        requireUnitDocumentState(doc, id, [](int status) { return status != pwApproved; });
        DB().execute(s("UPDATE PB_PWYK_J SET STATUS = :S, DATAZATW = :NOW, ZATWOPER = :U, LASTMODIFY = :NOW, LASTOPERMOD = :U"
                       " WHERE ID_PWYK_J = :ID AND STATUS <> 9"),
                     {{s("ID"), id}, {s("S"), status}, {s("NOW"), QDateTime::currentDateTime()}, {s("U"), main_.UserId}});
    });
    refreshKeep(qryPB_PWYK_J, s("ID_PWYK_J"), id);
    return ok;
}

// Puts a final unit document back to work and clears its approval time and operator. An approved
// one is not touched. The result is false only when the command failed: with nothing to take back
// it stays true, so true does not prove that a row changed.
bool TdtmPrzewidWykon::CofnijZatwierdzJedn()
{
    const int id = CurrentUnitDocument();
    const int doc = CurrentDocument();
    bool ok = true;
    if (id && currentUnitWritable() && qryPB_PWYK_J.FieldByName("STATUS").AsInteger() == pwFinal)
        ok = command([&] {
            requireUnitDocumentState(doc, id, [](int status) { return status == pwFinal; });
            DB().execute(s("UPDATE PB_PWYK_J SET STATUS = 1, DATAZATW = NULL, ZATWOPER = NULL, LASTMODIFY = :NOW,"
                           " LASTOPERMOD = :U WHERE ID_PWYK_J = :ID AND STATUS = 0"),
                         {{s("ID"), id}, {s("NOW"), QDateTime::currentDateTime()}, {s("U"), main_.UserId}});
        });
    if (qryPB_PWYK_J.Active()) refreshKeep(qryPB_PWYK_J, s("ID_PWYK_J"), id);
    return ok;
}

// Leaves qryBudzet_Poz open for the caller to walk. Load and merge share this one data set, so
// each opens it anew with its own unit, year and date.
void TdtmPrzewidWykon::openPlan(int idJb, const QString& rok, const QDate& naDzien)
{
    qryBudzet_Poz.Close();
    qryBudzet_Poz.SetParam(s("ID_JB"), idJb);
    qryBudzet_Poz.SetParam(s("ROK"), rok);
    qryBudzet_Poz.SetParam(s("NA_DZIEN"), naDzien);
    qryBudzet_Poz.Open();
}

void TdtmPrzewidWykon::Odczyt_PozWyk()
{
    // With no unit document the plan is not read and 0 is bound as the key, while the steps below
    // still run, so the previous unit's positions leave the screen.
    const int unitDoc = CurrentUnitDocument();
    QHash<QString, double> plan;
    if (unitDoc) {
        openPlan(qryPB_PWYK_J.FieldByName("ID_JB").AsInteger(), qryPB_PWYK_J.FieldByName("ROK").AsString(),
                 qryPB_PWYK.FieldByName("DATA_PWYK").Value().toDate());
        // The plan is gathered by key first, so each position finds its amount without searching
        // the data set again. The statement groups by the columns of the key, giving one sum for
        // each.
        for (qryBudzet_Poz.First(); !qryBudzet_Poz.Eof(); qryBudzet_Poz.Next())
            plan.insert(positionKey(qryBudzet_Poz), qryBudzet_Poz.FieldByName("WARTOSC").AsFloat());
    }
    qryPB_PWYK_J_POZ.Close();
    qryPB_PWYK_J_POZ.SetParam(s("ID_PWYK_J"), unitDoc);
    qryPB_PWYK_J_POZ.Open();
    // The working copy is read-only where its positions may not be changed; the load is the program's.
    kbmPB_PWYK_J_POZ.SetReadOnly(!PositionsWritable());
    data::ProgramWrites load(kbmPB_PWYK_J_POZ);
    TAllRows all(kbmPB_PWYK_J_POZ);
    kbmPB_PWYK_J_POZ.EmptyTable();
    // Positions added and not saved leave with the working copy, and the plans do not get them.
    planAdditions_.clear();
    // Remembers each stored amount as it was read, so the save can tell which rows changed. The
    // object is made once and emptied at each load; rows of the previous unit document must not
    // remain in it.
    if (!loadedPoz_) loadedPoz_ = std::make_unique<data::LoadedRows>(DB(), s("PB_PWYK_J_POZ"), QStringList{s("ID_PWYK_J_POZ")}, QStringList{s("WARTOSC")});
    loadedPoz_->Clear();
    loadedPozByKey_.clear();
    DataSet& q = qryPB_PWYK_J_POZ;
    for (q.First(); !q.Eof(); q.Next()) {
        const QVariant id = q.FieldByName("ID_PWYK_J_POZ").Value();
        loadedPoz_->Add({id}, {q.FieldByName("WARTOSC").Value()});
        // If two stored positions share a classification, the first one read represents it when
        // the save has to find a row that carries no key.
        if (!loadedPozByKey_.contains(positionKey(q))) loadedPozByKey_.insert(positionKey(q), id.toInt());
        kbmPB_PWYK_J_POZ.Append();
        for (const char* f : {"ID_PWYK_J_POZ", "ID_PWYK_J", "DZIAL", "ROZDZIAL", "PAR", "PAR4", "PRZEPLYW", "WARTOSC"})
            kbmPB_PWYK_J_POZ.FieldByName(f).SetValue(q.FieldByName(f).Value());
        // The task is written as a number, so a position without one carries 0, the value the plan
        // rows use and the searches in mergePlanRow look for.
        kbmPB_PWYK_J_POZ.FieldByName("ID_ZADANIA").SetAsInteger(q.FieldByName("ID_ZADANIA").AsInteger());
        kbmPB_PWYK_J_POZ.FieldByName("sKOD_Z").SetValue(q.FieldByName("sKOD_Z").Value());
        kbmPB_PWYK_J_POZ.FieldByName("sNazwa_Zad").SetValue(q.FieldByName("sNazwa_Zad").Value());
        // A position without a plan row gets 0, and its percentage is then left blank by the
        // calculated field.
        kbmPB_PWYK_J_POZ.FieldByName("budWARTOSC").SetAsFloat(plan.value(positionKey(q)));
        kbmPB_PWYK_J_POZ.Post();
    }
    kbmPB_PWYK_J_POZ.First();
}

// Brings the current plan row into the working copy. For a position of 500 with a plan of 800,
// keepValue leaves 500 and sets just the plan to 800; without it both become 800. A position not
// found is appended with the plan as its amount in either case.
void TdtmPrzewidWykon::mergePlanRow(bool keepValue)
{
    DataSet& p = qryBudzet_Poz;
    DataSet& w = kbmPB_PWYK_J_POZ;
    const double value = p.FieldByName("WARTOSC").AsFloat();
    // An edit in progress is posted first, since the search below moves the cursor away from that
    // row.
    if (w.IsEditing()) w.Post();
    // A plan row meets the position of its own flow: an income and an expenditure paragraph may
    // share their number (231, dotacje celowe) in one chapter.
    const bool found = w.Locate(s("DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;PRZEPLYW"),
                                QVariantList{p.FieldByName("DZIAL").Value(), p.FieldByName("ROZDZIAL").Value(),
                                             p.FieldByName("PAR").Value(), p.FieldByName("PAR4").Value(),
                                             p.FieldByName("ID_ZADANIA").AsInteger(), p.FieldByName("PRZEPLYW").Value()});
    if (found) {
        w.Edit();
        if (!keepValue) w.FieldByName("WARTOSC").SetAsFloat(value);
        w.FieldByName("budWARTOSC").SetAsFloat(value);
        w.Post();
        return;
    }
    w.Append();
    // Key 0 marks the row as not stored. If the table does hold this classification, the save
    // finds it through loadedPozByKey_ and updates it instead of inserting a second one.
    w.FieldByName("ID_PWYK_J_POZ").SetAsInteger(0);
    w.FieldByName("ID_PWYK_J").SetAsInteger(CurrentUnitDocument());
    for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "PRZEPLYW"}) w.FieldByName(f).SetValue(p.FieldByName(f).Value());
    const int task = p.FieldByName("ID_ZADANIA").AsInteger();
    w.FieldByName("ID_ZADANIA").SetAsInteger(task);
    w.FieldByName("sKOD_Z").SetValue(p.FieldByName("sKOD_Z").Value());
    w.FieldByName("sNazwa_Zad").SetValue(p.FieldByName("sNazwa_Zad").Value());
    w.FieldByName("WARTOSC").SetAsFloat(value);
    w.FieldByName("budWARTOSC").SetAsFloat(value);
    w.Post();
}

// Three ways of loading: chosen paragraphs or tasks overwrite the matching positions and leave the
// others; refreshOnly renews the plans and adds missing positions while keeping entered amounts;
// neither replaces the working copy with the plan. Nothing is stored until the save.
void TdtmPrzewidWykon::LoadPlanPositions(bool byPar, bool byTask, const QString& tasks, const QString& pars, bool refreshOnly,
                                         const QString& parFlow)
{
    if (!CurrentUnitDocument()) return;
    openPlan(qryPB_PWYK_J.FieldByName("ID_JB").AsInteger(), qryPB_PWYK_J.FieldByName("ROK").AsString(),
             qryPB_PWYK.FieldByName("DATA_PWYK").Value().toDate());
    DataSet& p = qryBudzet_Poz;
    {
        TAllRows all(kbmPB_PWYK_J_POZ);
        if (byPar || byTask) {
            const QSet<QString> parSet = TextSet(pars);
            const QSet<int> taskSet = IdSet(tasks);
            // Paragraphs and tasks take separate passes, so a plan row meeting both is merged
            // twice. The second pass finds the row the first one made and writes the same amounts,
            // so no duplicate arises. An empty parFlow admits the paragraph in either flow.
            if (byPar)
                for (p.First(); !p.Eof(); p.Next())
                    if (parSet.contains(trimmed(p.FieldByName("PAR").Value())) &&
                        (parFlow.isEmpty() || trimmed(p.FieldByName("PRZEPLYW").Value()) == parFlow))
                        mergePlanRow(false);
            if (byTask)
                for (p.First(); !p.Eof(); p.Next()) {
                    const int task = p.FieldByName("ID_ZADANIA").AsInteger();
                    // Rows without a task are passed over even if 0 is in the list, as in
                    // ApplyCoefficient.
                    if (task != 0 && taskSet.contains(task)) mergePlanRow(false);
                }
        } else {
            if (!refreshOnly) kbmPB_PWYK_J_POZ.EmptyTable();
            for (p.First(); !p.Eof(); p.Next()) mergePlanRow(refreshOnly);
        }
    }
    // Outside the inner block on purpose: the all-rows scope has ended, so the cursor settles on a
    // row the flow filter shows.
    kbmPB_PWYK_J_POZ.First();
}

// Rows are written, plans extended and statuses checked in one transaction; the fields and lists
// in memory are brought up to date after it succeeds. On failure the working copy, its changed
// flag and the pending additions stay, so the user can try again.
bool TdtmPrzewidWykon::Zapis_PozWyk(int idPwykJ)
{
    DataSet& w = kbmPB_PWYK_J_POZ;
    // Only the positions the user may change are written, and only into their own unit document.
    if (idPwykJ != CurrentUnitDocument() || !PositionsWritable()) return false;
    // A row still being edited is posted, or its last typed amount would be missing from the save.
    if (w.IsEditing()) w.Post();
    db::Connection& conn = DB();
    if (!loadedPoz_) loadedPoz_ = std::make_unique<data::LoadedRows>(conn, s("PB_PWYK_J_POZ"), QStringList{s("ID_PWYK_J_POZ")}, QStringList{s("WARTOSC")});
    std::vector<std::pair<int, int>> assigned;  // row position -> new key, kept only after the commit
    QHash<QString, int> added;                    // classification -> new key, likewise
    bool wrote = false;
    try {
        data::SaveInTransaction(conn, {loadedPoz_.get()}, [&] {
            // A row of the working copy is a stored position by its key, or else by its
            // classification (the plan's rows merged in carry no key); its amount is written only
            // when it changed since the read, and only over the amount as read.
            TAllRows all(w);
            for (int row = 0; row < w.RecordCount(); ++row) {
                w.MoveToIndex(row);
                const QString key = positionKey(w);
                const QVariant value = w.FieldByName("WARTOSC").Value();
                int id = w.FieldByName("ID_PWYK_J_POZ").AsInteger();
                // A key not among the rows read cannot be trusted to name a stored position, so
                // the classification decides. This is the path of rows merged from the plan into
                // an emptied copy.
                if (!id || !loadedPoz_->Contains({id})) id = loadedPozByKey_.value(key, 0);
                // If two rows without a key share a classification, the second meets the key just
                // given to the first and is not inserted again.
                if (!id) id = added.value(key, 0);
                if (id) {
                    if (loadedPoz_->Contains({id}) && loadedPoz_->Update({id}, {value})) wrote = true;
                    continue;
                }
                QVariantMap fixed{{s("ID_PWYK_J_POZ"), 0}, {s("ID_PWYK_J"), idPwykJ}, {s("ID_ZADANIA"), w.FieldByName("ID_ZADANIA").AsInteger()}};
                for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "PRZEPLYW"}) fixed.insert(s(f), w.FieldByName(f).Value());
                const int newId = loadedPoz_->Insert({value}, fixed, {s("ID_PWYK_J"), s("DZIAL"), s("ROZDZIAL"), s("PAR"), s("PAR4"), s("ID_ZADANIA"), s("PRZEPLYW")})
                                      .value(0)
                                      .toInt();
                added.insert(key, newId);
                assigned.emplace_back(row, newId);
                wrote = true;
            }
            // The positions added since the read that the working copy still holds: the plans get
            // them with the save.
            for (const TPlanAddition& a : planAdditions_) {
                // An addition counts for the unit document it was made in, so one recorded for
                // another is passed over.
                if (a.idPwykJ != idPwykJ) continue;
                const TNewPosition& p = a.p;
                // A position no longer in the working copy does not go into the plans, although it
                // is still on the list of additions.
                if (!w.Locate(s("DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;PRZEPLYW"), {p.dzial, p.rozdzial, p.par, p.par4, p.idZadania, s("D")}))
                    continue;
                addToPlans(a);
                wrote = true;
            }
            // Asked last but inside the transaction, so a document closed meanwhile throws and
            // takes the writes above back with it. The lock is thus held for a short time, and a
            // save with nothing to write needs no check.
            if (wrote) requireUnitDocumentWorking(idPwykJ);
        });
    } catch (const std::exception& e) {
        // A conflict with another desk yields a text of its own and is shown as a warning; an
        // empty text means another failure, shown as the general save error.
        const QString conflict = data::SaveFailureText(e, QString());
        if (conflict.isEmpty()) ui::dialogs().error(kPozSaveError);
        else ui::dialogs().warning(conflict);
        return false;
    }
    // Removed after the commit and not earlier, so a failed save still has them for the next
    // attempt.
    std::erase_if(planAdditions_, [&](const TPlanAddition& a) { return a.idPwykJ == idPwykJ; });
    // A later save can now find these rows by classification, even if the working copy was
    // meanwhile refilled from the plan with keys of 0.
    for (auto it = added.cbegin(); it != added.cend(); ++it) loadedPozByKey_.insert(it.key(), it.value());
    {
        TAllRows all(w);
        // The row numbers were taken over all rows, so the same scope is needed here, and nothing
        // may be added or removed in between; otherwise a key would land in another position.
        for (const auto& [row, id] : assigned) {
            w.MoveToIndex(row);
            w.Edit();
            w.FieldByName("ID_PWYK_J_POZ").SetAsInteger(id);
            w.FieldByName("ID_PWYK_J").SetAsInteger(idPwykJ);
            w.Post();
        }
    }
    w.First();
    // Must come after the loop above, because its Edit calls raise the flag again through
    // BeforeEdit.
    PWykPositionsChanged = false;
    return true;
}

// Runs inside the transaction of the save and commits nothing. It touches income positions alone,
// and running it again for the same position adds no second row.
void TdtmPrzewidWykon::addToPlans(const TPlanAddition& a)
{
    const TNewPosition& p = a.p;
    QList<int> versions;
    {
        // The keys are collected and the statement ends with this block, before the loop starts
        // locking and inserting. For year "2024" the versions of "2025" are bound as the next
        // year.
        db::Statement v(DB(), ROQryBudzetJ.Sql());
        v.bind(s("ID_JB"), a.idJb);
        v.bind(s("ID_UCHWALY"), a.idUchwaly);
        v.bind(s("ROK_NEXT"), QString::number(a.rokb.toInt() + 1));
        v.execute();
        while (v.next()) versions << v.value(0).toInt();
    }
    const QVariantMap key{{s("D"), p.dzial}, {s("R"), p.rozdzial}, {s("P"), p.par}, {s("P4"), p.par4}, {s("Z"), p.idZadania}};
    for (int idSpraw : versions) {
        // The version locked until the save ends, then asked whether it holds the position: two
        // desks adding one position do not both find it missing (the second gets the lock message
        // at once, or, once the first has committed, finds its row and adds none).
        if (!data::LockRowState(DB(), s("PB_BUDZET_J"), {s("IDSPRAW")}, {idSpraw}, {s("IDSPRAW")})) continue;
        QVariantMap params = key;
        params.insert(s("S"), idSpraw);
        // A position without a task is stored with a null one, which equals nothing in SQL;
        // coalesce turns it into 0 so that it can match the 0 bound for Z.
        const bool held = DB().scalar(s("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S AND DZIAL = :D AND"
                                        " ROZDZIAL = :R AND PAR = :P AND PAR4 = :P4 AND coalesce(ID_ZADANIA, 0) = :Z"
                                        " AND PRZEPLYW = 'D'"),
                                      params)
                              .toInt() > 0;
        if (held) continue;
        // The amount is 0, so the position appears in the plan without changing its sums. nullif
        // stores task 0 as null, and the cast gives the bound value a definite type for that
        // comparison.
        DB().execute(s("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,"
                       " ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :S, nullif(cast(:Z as integer), 0), :D, :R, :P, :P4, 0, 'D', 0, 0, '')"),
                     params);
    }
}

// Adds an income position to the working copy only; table and plans wait for the save. False means
// there is no unit document or the position is already there.
bool TdtmPrzewidWykon::AddIncomePosition(const TNewPosition& p, int idUchwaly, const QString& rokb)
{
    DataSet& w = kbmPB_PWYK_J_POZ;
    if (w.IsEditing()) w.Post();
    const int unitDoc = CurrentUnitDocument();
    if (!unitDoc) return false;
    {
        // The search covers all rows, so an income position hidden by the current flow choice is
        // also recognised as a duplicate.
        TAllRows all(w);
        if (w.Locate(s("DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;PRZEPLYW"), {p.dzial, p.rozdzial, p.par, p.par4, p.idZadania, s("D")}))
            return false;
    }
    w.Append();
    w.FieldByName("ID_PWYK_J_POZ").SetAsInteger(0);
    w.FieldByName("ID_PWYK_J").SetAsInteger(unitDoc);
    w.FieldByName("PRZEPLYW").SetValue(s("D"));
    w.FieldByName("DZIAL").SetValue(p.dzial);
    w.FieldByName("ROZDZIAL").SetValue(p.rozdzial);
    w.FieldByName("PAR").SetValue(p.par);
    w.FieldByName("PAR4").SetValue(p.par4);
    w.FieldByName("ID_ZADANIA").SetAsInteger(p.idZadania);
    w.FieldByName("WARTOSC").SetAsFloat(0);
    w.FieldByName("budWARTOSC").SetAsFloat(0);
    w.FieldByName("sKOD_Z").SetValue(p.kodZ);
    w.FieldByName("sNazwa_Zad").SetValue(p.nazwaZad);
    w.Post();
    // Unit document, unit, resolution and year are recorded now, since addToPlans needs them later
    // and the save must tell which unit document the addition belongs to.
    planAdditions_.push_back({p, idUchwaly, rokb, unitDoc, qryPB_PWYK_J.FieldByName("ID_JB").AsInteger()});
    // Unsaved: the close asks.
    PWykPositionsChanged = true;
    return true;
}

// Gives the units existing on the day, ordered by code, that the user may write. An empty list of
// types admits every type.
QList<int> TdtmPrzewidWykon::UnitsFor(const QDate& date, const QString& types)
{
    QList<int> out;
    db::Statement st(DB(), s("select ID_JB, TYP_JB from PB_S_JB where ") + dictionaries::UnitMeetsSql() + s(" order by KOD_JB"));
    st.bindAll(dictionaries::UnitMeetsParams(dictionaries::TUnitPeriod::Day(date)));
    st.execute();
    while (st.next()) {
        const int unit = st.value(0).toInt();
        // A new document starts the units the user may change; the others are left to their own.
        if (RightsFilterOn && (!UnitAllowed(unit) || !UnitWritable(unit))) continue;
        const QString typ = st.value(1).toString().trimmed();
        // Both the list and the type are bounded by commas, so type "1" is found in ",1,3," but
        // not in ",11,3,". A list without the outer commas would lose its first and last type.
        if (!types.isEmpty() && !types.contains(QLatin1Char(',') + typ + QLatin1Char(','))) continue;
        out << unit;
    }
    st.close();
    return out;
}

// Looks just at the documents loaded, that is of the window's kind and year. Values are read by
// row number without moving the cursor, so no question about changes and no reload of positions is
// set off.
bool TdtmPrzewidWykon::DocumentDated(const QDate& date) const
{
    if (!qryPB_PWYK.Active()) return false;
    for (int row = 0; row < qryPB_PWYK.RecordCount(); ++row)
        if (qryPB_PWYK.ValueAt(row, qryPB_PWYK.FieldByName("DATA_PWYK").Index()).toDate() == date) return true;
    return false;
}

// Sets the document and all its unit documents to status 1 whatever their status was, both in one
// transaction, then keeps the same document current.
bool TdtmPrzewidWykon::ServiceReset()
{
    const int id = CurrentDocument();
    if (!id) return false;
    const QVariantMap p{{s("ID"), id}, {s("NOW"), QDateTime::currentDateTime()}, {s("U"), main_.UserId}};
    const bool ok = command([&] {
        DB().execute(s("UPDATE PB_PWYK SET STATUS = 1, LASTMODIFY = :NOW, LASTOPERMOD = :U WHERE ID_PWYK = :ID"), p);
        DB().execute(s("UPDATE PB_PWYK_J SET STATUS = 1, LASTMODIFY = :NOW, LASTOPERMOD = :U WHERE ID_PWYK = :ID"), p);
    });
    refreshKeep(qryPB_PWYK, s("ID_PWYK"), id);
    return ok;
}

// The first value tells whether there is a document at all, the second whether the unit was found
// in it. The list runs from the latest date down, so First means the newest document. Both moves
// pass through the guard and can be stopped by Abort.
std::pair<bool, bool> TdtmPrzewidWykon::GoToUnit(int idJb)
{
    if (!qryPB_PWYK.Active() || qryPB_PWYK.IsEmpty()) return {false, false};
    qryPB_PWYK.First();
    if (!qryPB_PWYK_J.Active()) qryPB_PWYK_J.Open();
    return {true, qryPB_PWYK_J.Locate(s("ID_JB"), idJb)};
}

void TdtmPrzewidWykon::OpenAddLists(const QString& rokb)
{
    const int year = rokb.toInt();
    // The last day goes to the start test and the first day to the end test, so an entry valid on
    // any day of the year qualifies: one starting in June as well as one ending in March.
    const QDate dpocz(year, 12, 31), dkon(year, 1, 1);
    for (data::QueryDataSet* q : {&ROQryDzial, &ROQryRozdzial, &ROQryPar, &ROQryZadanie}) {
        q->Close();
        q->SetParam(s("DPOCZ"), dpocz);
        q->SetParam(s("DKON"), dkon);
    }
    ROQryUchwaly.Close();
    ROQryUchwaly.SetParam(s("ROKB"), rokb);
    ROQryPar4.Close();
    // The sections shown are those of the chosen chapter.
    ROQryRozdzial.OnFilterRecord = [this](DataSet& d) {
        return ROQryDzial.Active() && !ROQryDzial.IsEmpty() &&
               trimmed(d.FieldByName("DZIAL").Value()) == trimmed(ROQryDzial.FieldByName("DZIAL").Value());
    };
    ROQryRozdzial.SetFiltered(true);
    // The filter depends on the chapter's current row but is not re-evaluated by itself, so each
    // move to another chapter has to ask for it.
    ROQryDzial.AfterScroll = [this](DataSet&) {
        if (ROQryRozdzial.Active()) ROQryRozdzial.Refilter();
    };
    // Chapters open first, because the filter of the sections reads the current chapter and hides
    // every section while there is none.
    for (data::QueryDataSet* q : {&ROQryDzial, &ROQryRozdzial, &ROQryPar, &ROQryPar4, &ROQryZadanie, &ROQryUchwaly}) q->Open();
    ROQryRozdzial.Refilter();
    label(ROQryDzial, {{"DZIAL", "Dział"}, {"NAZWA", "Nazwa"}});
    label(ROQryRozdzial, {{"ROZDZIAL", "Rozdział"}, {"NAZWA", "Nazwa"}});
    label(ROQryPar, {{"PAR", "Paragraf"}, {"NAZWA", "Nazwa"}});
    label(ROQryPar4, {{"PAR4", "Cyfra"}, {"NAZWA", "Nazwa"}});
    label(ROQryZadanie, {{"KOD_Z", "Kod"}, {"NAZWA", "Nazwa"}});
    label(ROQryUchwaly, {{"NR_U", "Numer"}, {"C_STATUS", "Status"}});
}

void TdtmPrzewidWykon::CloseAddLists()
{
    // Removed first, so that closing the chapters does not refilter sections that are about to
    // close too.
    ROQryDzial.AfterScroll = nullptr;
    for (data::QueryDataSet* q : {&ROQryDzial, &ROQryRozdzial, &ROQryPar, &ROQryPar4, &ROQryZadanie, &ROQryUchwaly}) q->Close();
}

// Builds the position from the current rows of the open lists. A list that is closed or empty
// gives an empty text.
bool TdtmPrzewidWykon::AddChosenPosition(const QString& rokb)
{
    auto current = [](data::QueryDataSet& q, const char* field) {
        return q.Active() && !q.IsEmpty() ? trimmed(q.FieldByName(field).Value()) : QString();
    };
    TNewPosition p;
    p.dzial = current(ROQryDzial, "DZIAL");
    p.rozdzial = current(ROQryRozdzial, "ROZDZIAL");
    p.par = current(ROQryPar, "PAR");
    p.par4 = current(ROQryPar4, "PAR4");
    if (ROQryZadanie.Active() && !ROQryZadanie.IsEmpty()) {
        p.idZadania = ROQryZadanie.FieldByName("ID_ZADANIA").AsInteger();
        p.kodZ = current(ROQryZadanie, "KOD_Z");
        p.nazwaZad = ROQryZadanie.FieldByName("NAZWA").AsString();
    }
    const int uchwala = ROQryUchwaly.Active() && !ROQryUchwaly.IsEmpty() ? ROQryUchwaly.FieldByName("ID_UCHWALY").AsInteger() : 0;
    // Chapter, section and paragraph are required; the fourth digit, the task and the resolution
    // may be missing.
    if (p.dzial.isEmpty() || p.rozdzial.isEmpty() || p.par.isEmpty()) return false;
    return AddIncomePosition(p, uchwala, rokb);
}

// ---------------------------------------------------------------------------------------------

TdtmPrzewidWykon* dtmPrzewidWykon() { return g_module.get(); }

// Each call takes a hold on the dictionaries first, so every way out has to settle it: failures
// give it back, and success leaves it with the module. False means the window must not open; the
// unit and resolution checks have already shown their reason.
bool AcquireDtmPrzewidWykon()
{
    if (!dictionaries::AcquireDtmSlwB()) return false;
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    core::TdtmMain& main = slw.Main();
    // Settled before the count of resolutions below and before the module exists, as both depend
    // on the year.
    PWykWorkingYear = WorkingYearFor(main.CurrentYear(), PWykWorkingYear);
    if (!slw.qryJB.Active()) slw.qryJB.Open();
    if (slw.qryJB.IsEmpty()) {
        ui::dialogs().warning(dictionaries::EmptyUnitListMessage(slw.DB(), dictionaries::TUnitPeriod::Year(main.CurrentYear().toInt())));
        dictionaries::ReleaseDtmSlwB();
        return false;
    }
    if (slw.DB().scalar(s("SELECT COUNT(*) FROM PB_UCHWALY WHERE ROKB = :R"), {{s("R"), PWykWorkingYear}}).toInt() == 0) {
        ui::dialogs().warning(kNoResolutions);
        dictionaries::ReleaseDtmSlwB();
        return false;
    }
    if (!g_module) g_module = std::make_unique<TdtmPrzewidWykon>(slw);
    else dictionaries::ReleaseDtmSlwB();  // the module holds the dictionaries once
    return true;
}

void ReleaseDtmPrzewidWykon()
{
    if (!g_module) return;
    // The module goes before the dictionaries, because its data sets use their connection until
    // they are closed in the destructor. Calling this without a module does nothing, so the hold
    // is not given back twice.
    g_module.reset();
    dictionaries::ReleaseDtmSlwB();
}

}  // namespace tarvo::execution
