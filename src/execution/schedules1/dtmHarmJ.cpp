/*
 * Keeps the monthly schedule of a unit's budget plan: it joins plan positions to the lines of one
 * schedule version, folds them into grouped lines for editing, and spreads the edited groups back
 * over the positions on saving. Create() links the unit list to the plans and the plans to the
 * versions, and scrolling the versions rereads qryPoz. LoadScheduleLines() fills memQryPoz from
 * it, and SaveSchedule() finds the way back because both build their keys with lineKey() from
 * keyFields_. linesSaved_ tells whether the loaded lines still wait for a save. Version commands
 * write by direct SQL inside versionCommand() and then reopen the version list.
 */
#include "execution/schedules1/dtmHarmJ.h"

#include "execution/DataSetScope.h"

#include "core/SqlRoutines.h"
#include "core/Utils.h"
#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/RowState.h"
#include "platform/db/DbError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitWindow.h"

#include <QDate>
#include <optional>
#include <unordered_map>

namespace tarvo::execution {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

// Decodes byte by byte as Latin-1, which suits ASCII column names and SQL. A literal with Polish
// letters would be garbled here, so the column titles go to LabelFields as plain literals instead.
QString s(const char* latin) { return QString::fromLatin1(latin); }
// Month indexes start at 0 in the code and at 1 in the column names, so index 0 gives M1. sName()
// numbers the S columns in the same way.
QString mName(int i) { return QStringLiteral("M%1").arg(i + 1); }
QString sName(int i) { return QStringLiteral("S%1").arg(i + 1); }

// The position columns, then the line columns, as the position query reads them.
const QStringList& positionColumns()
{
    static const QStringList cols{s("IDD"),     s("IDSPRAW"), s("ID_ZADANIA"), s("DZIAL"),    s("ROZDZIAL"), s("PAR"),
                                  s("PAR4"),    s("WARTOSC"), s("PRZEPLYW"),   s("ID_ZRFIN"), s("ID_KONTR"), s("STAT_KONTR")};
    return cols;
}

// The alias carries its own dot, as in "H.", and may be empty. CopyVersion() replaces the text
// "ID_HARM, " in this list, so ID_HARM must stay followed by another column and the separator must
// stay a comma and a space.
QString lineColumns(const QString& alias)
{
    QStringList cols{alias + s("ID_HARM"), alias + s("ID_BUDZET_J_POZ")};
    for (int i = 0; i < kMonths; ++i) cols << alias + mName(i);
    cols << alias + s("SCHEMA_ID");
    for (int i = 0; i < kMonths; ++i) cols << alias + sName(i);
    return cols.join(s(", "));
}

// qryPoz and qryPozPB both select through this, so LoadScheduleLines() can read either of them
// with the same field names.
QString positionSelect()
{
    QStringList cols;
    for (const QString& c : positionColumns()) cols << s("P.") + c;
    return s("SELECT ") + cols.join(s(", ")) + s(", ") + lineColumns(s("H."));
}

// The line table with every flow shown and its controls off for a scope.
using TAllFlows = TAllRows;

// A group's line: its summed amounts and the fields of its last position.
struct TGroupLine {
    // Amount fields stay null here, since their sums are kept in wartosc and months.
    std::vector<QVariant> values;  // by field index of the line table
    Decimal wartosc = ZeroAmount();
    TMonths months{};
};

// The rest of a group still to be written while saving.
struct TPozInfo {
    // Number of positions of the group not yet written. It goes down by one per position, so the
    // last one is met with ile at 1.
    int ile = 0;
    Decimal wartosc = ZeroAmount();
    TMonths months{};
};

// Reads a null as zero and brings the result to kAmountScale, so sums and comparisons with
// ZeroAmount() work on one scale. A value that is not already a Decimal goes through double.
Decimal amountOf(const QVariant& v)
{
    if (v.isNull()) return ZeroAmount();
    if (v.canConvert<Decimal>() && v.typeId() == qMetaTypeId<Decimal>()) return v.value<Decimal>().rescaled(kAmountScale);
    return Amount(v.toDouble());
}

// Column titles of the lists.
constexpr auto label = LabelFields;

// Cuts white space at the end only, so a padded "421 " and "421" give the same key while leading
// spaces still count.
QString trimmedCell(const QVariant& v)
{
    QString t = v.toString();
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
    return t;
}

}  // namespace

// A code outside the four known ones gives an empty text, which also leaves C_STAT empty.
QString HarmJStatusText(int status)
{
    switch (status) {
    case hjWorking: return s("robocza");
    case hjFinal: return s("ostateczna");
    case hjAdopted: return s("uchwalona");
    case hjArchived: return s("archiwalna");
    default: return {};
    }
}

// Plan statuses are written here as the stored numbers. With an unknown status c_Wersja ends right
// after the dash, for example "Wersja 3 - ".
QString BudzetStatusText(int status)
{
    switch (status) {
    case 0: return s("ostateczna");
    case 1: return s("robocza");
    case 9: return s("uchwalona");
    case 10: return s("archiwalna");
    default: return {};
    }
}

TdtmHarmJ::TdtmHarmJ(dictionaries::TdtmSlwB& slwB)
    : qryBudzetJ(slwB.DB()), qryHarmJ(slwB.DB()), qryPoz(slwB.DB()), qryPozPB(slwB.DB()), qryPrevJPoz(slwB.DB()),
      qryGrPar(slwB.DB()), qryParGrp(slwB.DB()), qryGrZad(slwB.DB()), qryS_GrZad(slwB.DB()), slwB_(slwB),
      main_(slwB.Main()), rights_(slwB.Rights())
{
    setupDataSets();
}

TdtmHarmJ::~TdtmHarmJ()
{
    // Cleared first, so that versionMoved() and the plan's scroll handler do nothing while the
    // datasets are being taken apart.
    created_ = false;
    // Details are unlinked from their masters before anything closes, so closing a master no
    // longer drives its detail.
    qryHarmJ.SetMasterSource(nullptr, {}, {});
    qryBudzetJ.SetMasterSource(nullptr, {}, {});
    for (DataSet* ds : std::initializer_list<DataSet*>{&qryPoz, &qryHarmJ, &qryBudzetJ, &memQryPoz, &qryPozPB, &qryPrevJPoz,
                                                        &qryGrPar, &qryParGrp, &qryGrZad, &qryS_GrZad}) {
        ds->AfterOpen = nullptr;
        ds->AfterScroll = nullptr;
        // A destructor must not let an exception out, and one dataset failing to close must not
        // keep the rest open.
        try {
            if (ds->IsEditing()) ds->Cancel();
            ds->Close();
        } catch (...) {
        }
    }
    // The shared unit list gets its own filter back.
    if (unitFilterReplaced_) {
        // The filter set by installUnitFilter() captures this object while qryJB belongs to slwB_
        // and lives on, so it must be replaced before the object is gone.
        slwB_.qryJB.OnFilterRecord = savedUnitFilter_;
        try {
            if (slwB_.qryJB.Active()) slwB_.qryJB.Refilter();
        } catch (...) {
        }
    }
}

core::TdtmMain& TdtmHarmJ::Main() const { return main_; }

// Defines the fields of the grouped line table. The data fields bear the names of the columns in
// positionSelect(), because LoadScheduleLines() matches them by name; a column renamed on one side
// only would silently stay unfilled.
void TdtmHarmJ::setupLineFields(DataSet& ds, bool lookups)
{
    ds.AddField(FieldDef::data(s("IDD"), FieldType::Integer));
    ds.AddField(FieldDef::data(s("IDSPRAW"), FieldType::Integer));
    ds.AddField(FieldDef::data(s("ID_ZADANIA"), FieldType::Integer));
    ds.AddField(FieldDef::data(s("DZIAL"), FieldType::String, 3));
    ds.AddField(FieldDef::data(s("ROZDZIAL"), FieldType::String, 5));
    ds.AddField(FieldDef::data(s("PAR"), FieldType::String, 3));
    ds.AddField(FieldDef::data(s("PAR4"), FieldType::String, 1));
    FieldDef w = FieldDef::data(s("WARTOSC"), FieldType::Decimal);
    w.displayFormat = s("### ### ### ##0.00");
    ds.AddField(w);
    ds.AddField(FieldDef::data(s("PRZEPLYW"), FieldType::String, 1));
    ds.AddField(FieldDef::data(s("ID_ZRFIN"), FieldType::Integer));
    ds.AddField(FieldDef::data(s("ID_KONTR"), FieldType::Integer));
    ds.AddField(FieldDef::data(s("STAT_KONTR"), FieldType::String, 1));
    ds.AddField(FieldDef::data(s("ID_HARM"), FieldType::Integer));
    ds.AddField(FieldDef::data(s("ID_BUDZET_J_POZ"), FieldType::Integer));
    for (int i = 0; i < kMonths; ++i) {
        FieldDef m = FieldDef::data(mName(i), FieldType::Decimal);
        m.displayFormat = s("### ### ### ##0.00");
        ds.AddField(m);
    }
    ds.AddField(FieldDef::data(s("SCHEMA_ID"), FieldType::Integer));
    for (int i = 0; i < kMonths; ++i) ds.AddField(FieldDef::data(sName(i), FieldType::String, 15));
    // The mark of a line. The table is emptied on each load, so the marks themselves are
    // remembered in memPoz by IDD and put back from there.
    ds.AddField(FieldDef::data(s("EDIT"), FieldType::Boolean));
    // Task name and code come from the task dictionary by ID_ZADANIA, so they need no column in
    // the position query.
    if (lookups) {
        ds.AddField(FieldDef::lookup(s("ZADANIE"), FieldType::String, 250, &slwB_.qryPB_SL_ZADANIA, s("ID_ZADANIA"),
                                     s("ID_ZADANIA"), s("NAZWA")));
        ds.AddField(FieldDef::lookup(s("KOD_ZADANIA"), FieldType::String, 40, &slwB_.qryPB_SL_ZADANIA, s("ID_ZADANIA"),
                                     s("ID_ZADANIA"), s("KOD_Z")));
    }
    for (const char* name : {"SUM", "DIFF"}) {
        FieldDef c = FieldDef::calculated(s(name), FieldType::Decimal);
        c.displayFormat = s("### ### ### ##0.00");
        ds.AddField(c);
    }
    label(ds, {{"EDIT", " "}, {"DZIAL", "Dział"}, {"ROZDZIAL", "Rozdział"}, {"PAR", "Paragraf"}, {"PAR4", "4-ta cyfra"},
               {"KOD_ZADANIA", "Zadanie"}, {"WARTOSC", "Wartość"}});
    // SUM adds the months, with an empty month as zero, and DIFF is what is left to divide. With
    // WARTOSC 1200.00 and months adding up to 1150.00, DIFF is 50.00; a negative DIFF means the
    // months exceed the amount.
    ds.OnCalcFields = [](DataSet& d) {
        Decimal sum = ZeroAmount();
        for (int i = 0; i < kMonths; ++i) sum += amountOf(d.FieldByName(mName(i)).Value());
        d.FieldByName("SUM").SetAsDecimal(sum);
        d.FieldByName("DIFF").SetAsDecimal(amountOf(d.FieldByName("WARTOSC").Value()) - sum);
    };
}

void TdtmHarmJ::setupDataSets()
{
    qryBudzetJ.Name = s("qryBudzetJ");
    // Archived plans, status 10, are left out. The newest version comes first, which
    // chooseCurrentPlan() relies on when it falls back to the first row.
    qryBudzetJ.SetSql(s("SELECT * FROM PB_BUDZET_J WHERE ID_UCHWALY = :ID_UCHWALY AND ID_JB = :ID_JB"
                        " AND STATUS IN (0, 1, 9) ORDER BY WERSJA DESC"));
    qryBudzetJ.SetReadOnly(true);
    qryBudzetJ.AddField(FieldDef::calculated(s("c_Status"), FieldType::String, 20));
    qryBudzetJ.AddField(FieldDef::calculated(s("c_Wersja"), FieldType::String, 40));
    qryBudzetJ.OnCalcFields = [](DataSet& d) {
        const QString status = BudzetStatusText(d.FieldByName("STATUS").AsInteger());
        d.FieldByName("c_Status").SetValue(status);
        d.FieldByName("c_Wersja").SetValue(s("Wersja ") + d.FieldByName("WERSJA").AsString() + s(" - ") + status);
    };

    qryHarmJ.Name = s("qryHarmJ");
    // IDSPRAW is the key of the current plan, supplied through the master link that Create() sets.
    qryHarmJ.SetSql(s("SELECT * FROM PB_HARM_J WHERE ID_BUDZET_J = :IDSPRAW ORDER BY WERSJA DESC"));
    qryHarmJ.SetUpdateTable(s("PB_HARM_J"), s("ID_HARM"));
    // A version goes with its lines, in one statement.
    qryHarmJ.SetDeleteSql(s("EXECUTE BLOCK (ID INTEGER = :ID_HARM) AS BEGIN"
                            " DELETE FROM PB_HARM_J_POZ WHERE ID_HARM = :ID;"
                            " DELETE FROM PB_HARM_J WHERE ID_HARM = :ID; END"));
    // The names are looked up in the user table by ID, which is why Create() opens TblUser before
    // the versions.
    for (const char* col : {"STARTOPER", "ZATWOPER", "LASTOPERMOD"})
        qryHarmJ.AddField(FieldDef::lookup(s("L_") + s(col), FieldType::String, 31, &main_.TblUser, s(col), s("ID"), s("USERID")));
    qryHarmJ.AddField(FieldDef::calculated(s("C_STATUS"), FieldType::String, 20));
    qryHarmJ.AddField(FieldDef::calculated(s("C_STAT"), FieldType::String, 1));
    // C_STAT is the capital first letter of the status text, so "robocza" shows as R and
    // "ostateczna" as O.
    qryHarmJ.OnCalcFields = [](DataSet& d) {
        const QString text = HarmJStatusText(d.FieldByName("STATUS").AsInteger());
        d.FieldByName("C_STATUS").SetValue(text);
        d.FieldByName("C_STAT").SetValue(text.left(1).toUpper());
    };
    // Only working and archived versions can be hidden. Final and adopted ones pass whatever the
    // two switches say.
    qryHarmJ.OnFilterRecord = [this](DataSet& d) {
        const int st = d.FieldByName("STATUS").AsInteger();
        if (st == hjWorking) return showWorking_;
        if (st == hjArchived) return showArchived_;
        return true;
    };
    qryHarmJ.SetFiltered(true);
    // Stamps rows posted through the dataset. The version commands bypass it with direct SQL and
    // therefore set both columns themselves.
    qryHarmJ.BeforePost = [this](DataSet& d) {
        d.FieldByName("LASTMODIFY").SetValue(QDate::currentDate());
        d.FieldByName("LASTOPERMOD").SetValue(main_.UserId);
    };
    // Shared by opening and scrolling the version list. The positions are reread before
    // VersionChanged is called, so its listener already finds the lines of the new version in
    // qryPoz.
    auto versionMoved = [this](DataSet&) {
        // Create() opens the lists before it sets created_, and then reads the positions itself,
        // so the events fired during opening cause no extra reads.
        if (!created_) return;
        ReadPositions();
        if (VersionChanged) VersionChanged();
        if (UpdateButtons) UpdateButtons();
    };
    qryHarmJ.AfterOpen = [versionMoved](DataSet& d) {
        label(d, {{"WERSJA", "Wersja"}, {"C_STAT", "Status"}, {"DATAROZP", "Data rozpoczęcia"}, {"DATAZATW", "Data zatwierdzenia"}});
        versionMoved(d);
    };
    qryBudzetJ.AfterOpen = [](DataSet& d) {
        label(d, {{"ROK", "Rok"}, {"c_Status", "Status"}, {"WERSJA", "Wersja"}, {"DATAROZP", "Data rozpoczęcia"},
                  {"DATAZATW", "Data zatwierdzenia"}});
    };
    qryHarmJ.AfterScroll = versionMoved;
    // No rereading is needed here: the positions hang on the events of qryHarmJ, which has this
    // query as its master.
    qryBudzetJ.AfterScroll = [this](DataSet&) {
        if (created_ && UpdateButtons) UpdateButtons();
    };

    qryPoz.Name = s("qryPoz");
    // The version is tested in the ON part, so a position without a line in that version still
    // comes back, with its H columns null. Moved to WHERE, the test would drop those positions,
    // and a new version would show nothing.
    qryPoz.SetSql(positionSelect() +
                  s(" FROM PB_BUDZET_J_POZ P LEFT JOIN PB_HARM_J_POZ H ON H.ID_BUDZET_J_POZ = P.IDD AND H.ID_HARM = :ID_HARM"
                    " WHERE P.IDSPRAW = :IDSPRAW ORDER BY P.DZIAL, P.ROZDZIAL, P.PAR, P.PAR4, P.ID_ZADANIA"));
    qryPoz.SetReadOnly(true);
    // Every pass over the positions runs in the order of their keys.
    qryPoz.AfterOpen = [](DataSet& d) {
        if (d.SortFields().isEmpty()) d.SortBy(s("IDD"));
    };

    qryPozPB.Name = s("qryPozPB");
    qryPozPB.SetReadOnly(true);
    qryPrevJPoz.Name = s("qryPrevJPoz");
    qryPrevJPoz.SetSql(s("SELECT * FROM PB_HARM_J_POZ WHERE ID_HARM = :ID_HARM"));
    qryPrevJPoz.SetReadOnly(true);

    memQryPoz.Name = s("memQryPoz");
    setupLineFields(memQryPoz, true);
    memQryPoz.OnFilterRecord = [this](DataSet& d) { return linePasses(d); };

    qryGrPar.Name = s("qryGrPar");
    qryGrPar.SetSql(s("SELECT PAR, ID_GRPAR FROM PB_GRUPY_PAR"));
    qryParGrp.Name = s("qryParGrp");
    qryParGrp.SetSql(s("SELECT * FROM PB_S_GRUPY_PAR ORDER BY KOD_GRPAR"));
    qryGrZad.Name = s("qryGrZad");
    qryGrZad.SetSql(s("SELECT ID_ZADANIA, ID_GRZ FROM PB_GRUPY_Z"));
    qryS_GrZad.Name = s("qryS_GrZad");
    qryS_GrZad.SetSql(s("SELECT * FROM PB_S_GRUPYZ ORDER BY KOD"));
    for (data::QueryDataSet* q : {&qryGrPar, &qryParGrp, &qryGrZad, &qryS_GrZad}) q->SetReadOnly(true);
    // The two lists of groups offered for marking follow the flow filter. The membership tables
    // qryGrPar and qryGrZad stay unfiltered, as they are searched by group number.
    for (data::QueryDataSet* q : {&qryParGrp, &qryS_GrZad}) {
        q->OnFilterRecord = [this](DataSet& d) { return groupPasses(d); };
        q->SetFiltered(true);
    }
}

// Goes by the code's level being rlNone, not by what the name suggests. Without a rights object
// the answer is false.
bool TdtmHarmJ::RightIsOne(const QString& code)
{
    return rights_ && rights_->GetRightLevel(code) == core::rlNone;
}

// Narrows the shared unit list to what the rights allow. The previous filter is replaced, not
// called as well, and is kept so that the destructor can restore it.
void TdtmHarmJ::installUnitFilter()
{
    unitScope_ = core::UnitListScope(rights_);
    // With scope Every the shared list stays untouched, and unitFilterReplaced_ must stay false so
    // that the destructor restores nothing.
    if (unitScope_ == core::TUnitListScope::Every) return;
    savedUnitFilter_ = slwB_.qryJB.OnFilterRecord;
    unitFilterReplaced_ = true;
    slwB_.qryJB.OnFilterRecord = [this](DataSet& d) { return unitListed(d); };
    slwB_.qryJB.SetFiltered(true);
    if (slwB_.qryJB.Active()) slwB_.qryJB.Refilter();
}

// A unit is listed when its period from DPOCZ to DKON meets the current year and its right level
// fits the scope chosen in installUnitFilter().
bool TdtmHarmJ::unitListed(DataSet& d)
{
    const int year = main_.CurrentYear().toInt();
    if (!dictionaries::UnitMeets(d.FieldByName("DPOCZ").Value(), d.FieldByName("DKON").Value(), dictionaries::TUnitPeriod::Year(year)))
        return false;
    return core::UnitInScope(unitScope_, rights_->GetUnitRightLevel(d.FieldByName("ID_JB").AsInteger()));
}

// Explains an empty unit list. Write access is named as the need only when this object's own
// filter is in force and keeps just writable units.
QString TdtmHarmJ::EmptyUnitsMessage()
{
    const bool writable = unitFilterReplaced_ && unitScope_ == core::TUnitListScope::Writable;
    return dictionaries::EmptyUnitListMessage(slwB_.DB(), dictionaries::TUnitPeriod::Year(main_.CurrentYear().toInt()),
                                              writable ? dictionaries::TUnitNeed::Write : dictionaries::TUnitNeed::Read);
}

// To be called once before other work. The unit filter goes in before the list is opened, and the
// master links before the detail queries open, so the first read already has the right parameters.
void TdtmHarmJ::Create()
{
    installUnitFilter();
    if (!slwB_.qryJB.Active()) slwB_.qryJB.Open();
    if (!main_.TblUser.Active()) main_.TblUser.Open();
    DataSet& u = main_.qryUchwaly;
    if (u.Active() && !u.IsEmpty()) {
        resolutionId_ = u.FieldByName("ID_UCHWALY").AsInteger();
        // PODTYP is tested for null separately, so that a resolution without a subtype is not
        // taken for subtype 0.
        budgetResolution_ = !u.FieldByName("PODTYP").IsNull() && u.FieldByName("PODTYP").AsInteger() == 0;
        statusH_ = u.FieldByName("STATUS_H").AsInteger();
    }
    core::TMainConf conf(main_);
    // A list parted by semicolons; a trailing one, as in "DZIAL;PAR;", adds no empty name. These
    // fields decide which positions share a line, so the list must not change between loading the
    // lines and saving them.
    keyFields_ = core::HKlBKeyFields(conf).split(QLatin1Char(';'), Qt::SkipEmptyParts);

    qryBudzetJ.SetParam(s("ID_UCHWALY"), resolutionId_);
    qryBudzetJ.SetMasterSource(&slwB_.qryJB, s("ID_JB"), s("ID_JB"));
    qryHarmJ.SetMasterSource(&qryBudzetJ, s("IDSPRAW"), s("IDSPRAW"));
    qryBudzetJ.Open();
    qryHarmJ.Open();
    // Done before created_ is set, so moving to the chosen plan does not yet read positions or
    // call the window.
    chooseCurrentPlan();
    created_ = true;
    ReadPositions();
    memQryPoz.Open();
    memQryPoz.SetFiltered(true);
    for (data::QueryDataSet* q : {&qryGrPar, &qryParGrp, &qryGrZad, &qryS_GrZad}) q->Open();
}

// Takes the adopted plan, status 9, then the final one, status 0, and otherwise the first row,
// which has the highest WERSJA.
void TdtmHarmJ::chooseCurrentPlan()
{
    for (int status : {9, 0})
        if (qryBudzetJ.Locate(s("STATUS"), status)) return;
    qryBudzetJ.First();
}

// For a budget resolution this is false even with an empty version list, because its lines come
// from the versions of earlier resolutions.
bool TdtmHarmJ::NoVersions() const
{
    return !budgetResolution_ && (!qryHarmJ.Active() || qryHarmJ.IsEmpty());
}

// Returns 0 when there is no version, which callers turn into a null parameter or take as "none".
int TdtmHarmJ::currentVersionId() const
{
    if (!qryHarmJ.Active() || qryHarmJ.IsEmpty()) return 0;
    return qryHarmJ.FieldByName("ID_HARM").AsInteger();
}

int TdtmHarmJ::currentPlanId() const
{
    if (!qryBudzetJ.Active() || qryBudzetJ.IsEmpty()) return 0;
    return qryBudzetJ.FieldByName("IDSPRAW").AsInteger();
}

// Nulls stand for a missing version or plan. As nothing equals null in SQL, a null ID_HARM gives
// the positions without lines, and a null IDSPRAW gives no positions at all.
void TdtmHarmJ::ReadPositions()
{
    const int version = currentVersionId();
    qryPoz.Close();
    qryPoz.SetParam(s("ID_HARM"), version ? QVariant(version) : QVariant());
    qryPoz.SetParam(s("IDSPRAW"), currentPlanId() ? QVariant(currentPlanId()) : QVariant());
    qryPoz.Open();
}

void TdtmHarmJ::SetVersionFilter(bool working, bool archived)
{
    showWorking_ = working;
    showArchived_ = archived;
    if (qryHarmJ.Active()) {
        qryHarmJ.Refilter();
        // The row the cursor stood on may have just been filtered out, so the list goes to its
        // first visible version.
        qryHarmJ.First();
    }
}

// A line passes when its PRZEPLYW letter stands in kFlowLetters at the place of the chosen flow.
// An empty or unknown letter gives -1 and passes in every flow, so such a line is not lost from
// view.
bool TdtmHarmJ::linePasses(DataSet& d) const
{
    const QString flow = d.FieldByName("PRZEPLYW").AsString();
    const qsizetype at = flow.isEmpty() ? -1 : kFlowLetters.indexOf(flow.at(0));
    return at < 0 || at == flow_;
}

// The group lists have a PRZEPLYW column too and follow the same rule, so groups without a flow
// are offered in every flow.
bool TdtmHarmJ::groupPasses(DataSet& d) const { return const_cast<TdtmHarmJ*>(this)->linePasses(d); }

void TdtmHarmJ::SetFlow(int flow)
{
    // Out of range values are pulled to the nearest end: 7 becomes 3 and -1 becomes 0.
    flow_ = std::clamp(flow, 0, 3);
    if (memQryPoz.Active()) {
        memQryPoz.Refilter();
        memQryPoz.First();
    }
    // SetFlow() may be called before Create() has opened these lists; they then use flow_ once
    // they open.
    for (data::QueryDataSet* q : {&qryParGrp, &qryS_GrZad})
        if (q->Active()) q->Refilter();
}

// ---- rights -----------------------------------------------------------------------------------

bool TdtmHarmJ::unitWritable()
{
    // No rights object means no limits here, while an empty or closed unit list means there is
    // nothing to write to.
    if (!rights_) return true;
    if (!slwB_.qryJB.Active() || slwB_.qryJB.IsEmpty()) return false;
    return rights_->GetUnitRightLevel(slwB_.qryJB.FieldByName("ID_JB").AsInteger()) == core::rlReadWrite;
}

// Stricter than unitWritable(): without a rights object the panel stays hidden.
bool TdtmHarmJ::VersionPanelVisible()
{
    if (!rights_ || SchedulesAdopted() || budgetResolution_) return false;
    if (rights_->GetRightLevel(s("P_HJ")) != core::rlReadWrite) return false;
    return unitWritable();
}

bool TdtmHarmJ::VersionEditable()
{
    // Tested first, because the field reads below need a current row in qryHarmJ.
    if (NoVersions() || budgetResolution_) return false;
    if (qryHarmJ.FieldByName("STATUS").AsInteger() != hjWorking) return false;
    // Approval does not change the status, so an approved version is still a working one. It is
    // closed only to users whose level for P_HJze is rlNone. SaveSchedule() applies the same rule
    // to the stored row, so the two must be changed together.
    if (!qryHarmJ.FieldByName("DATAZATW").IsNull() && RightIsOne(s("P_HJze"))) return false;
    if (!rights_ || rights_->GetRightLevel(s("P_HJ")) != core::rlReadWrite) return false;
    return unitWritable();
}

// ---- loading and saving the lines -------------------------------------------------------------

QString TdtmHarmJ::lineKey(const DataSet& ds, int row) const
{
    // Joins the trimmed key fields with a separator character after each. Without it "80" and
    // "1421" would make the same key as "801" and "421". The key is compared between different
    // datasets, so it must be built from text that does not depend on which of them it came from.
    QString key;
    for (const QString& f : keyFields_) {
        key += trimmedCell(ds.ValueAt(row, ds.FieldByName(f).Index()));
        key += QChar(0x1f);
    }
    return key;
}

// Names a position in error messages. Dział 801, rozdział 80101, paragraph 421 with fourth digit 0
// and no task gives "801:80101:4210:."; the task code is also left out when the dictionary is
// closed.
QString TdtmHarmJ::positionText(const DataSet& ds, int row) const
{
    auto v = [&](const char* f) { return trimmedCell(ds.ValueAt(row, ds.FieldByName(f).Index())); };
    QString kod;
    const QVariant task = ds.ValueAt(row, ds.FieldByName("ID_ZADANIA").Index());
    if (!task.isNull() && slwB_.qryPB_SL_ZADANIA.Active())
        kod = slwB_.qryPB_SL_ZADANIA.Lookup(s("ID_ZADANIA"), {task}, s("KOD_Z")).toString();
    return v("DZIAL") + s(":") + v("ROZDZIAL") + s(":") + v("PAR") + v("PAR4") + s(":") + kod + s(".");
}

// Reads the lines for a budget resolution: positions of the unit's plans that satisfy the
// condition on resolutions, with their lines in schedule versions of status 9 or 0. The joins are
// inner ones, so a position without a line does not appear.
void TdtmHarmJ::readPositionsPB()
{
    DataSet& u = main_.qryUchwaly;
    // The condition text brings parameters of its own. ROK, DATA_U, KOLEJ_U and ID_UCHWALY do not
    // occur in the statement below, yet must be set for it.
    const QString cond = core::BuildUchwalyBeforeCondition(s(" AND "), std::nullopt, s("U"), true, s("B"));
    qryPozPB.SetSql(positionSelect() +
                    s(" FROM PB_BUDZET_J B"
                      " JOIN PB_UCHWALY U ON U.ID_UCHWALY = B.ID_UCHWALY"
                      " JOIN PB_BUDZET_J_POZ P ON P.IDSPRAW = B.IDSPRAW"
                      " JOIN PB_HARM_J HJ ON HJ.ID_BUDZET_J = B.IDSPRAW AND HJ.STATUS IN (:StatusU, :StatusO)"
                      " JOIN PB_HARM_J_POZ H ON H.ID_HARM = HJ.ID_HARM AND H.ID_BUDZET_J_POZ = P.IDD"
                      " WHERE B.ID_JB = :ID_JB") +
                    cond + s(" ORDER BY P.IDD"));
    qryPozPB.SetParam(s("ID_JB"), slwB_.qryJB.Active() && !slwB_.qryJB.IsEmpty() ? slwB_.qryJB.FieldByName("ID_JB").Value()
                                                                                   : QVariant());
    qryPozPB.SetParam(s("StatusU"), 9);
    qryPozPB.SetParam(s("StatusO"), 0);
    qryPozPB.SetParam(s("ROK"), main_.CurrentYear());
    qryPozPB.SetParam(s("DATA_U"), u.FieldByName("DATA_U").Value());
    qryPozPB.SetParam(s("KOLEJ_U"), u.FieldByName("KOLEJ_U").Value());
    qryPozPB.SetParam(s("ID_UCHWALY"), resolutionId_);
    qryPozPB.Open();
}

// Folds the positions into one line per key. Amounts are added up, key fields are kept, and the
// other fields come from the group's last position. Whatever memQryPoz held is dropped, so unsaved
// changes must be stored beforehand.
void TdtmHarmJ::LoadScheduleLines()
{
    if (NoVersions()) return;
    DataSet* source = &qryPoz;
    if (budgetResolution_) {
        qryPozPB.Close();
        readPositionsPB();
        source = &qryPozPB;
    }
    const int version = currentVersionId();
    // Must come before the table is emptied and filled, as the lines of the flows not on show have
    // to be replaced too.
    TAllFlows allFlows(memQryPoz);
    if (!memQryPoz.Active()) memQryPoz.Open();
    memQryPoz.EmptyTable();

    // Which line fields the source has, and what a field is.
    const int n = memQryPoz.FieldCount();
    std::vector<int> srcIndex(n, -1);
    // NotKey is a field that could belong to the key but is not in the current one. It is blanked,
    // because the positions of a group may differ in it. Amount fields are summed apart from the
    // rest, and None marks fields the source lacks or that are looked up or calculated.
    enum class Kind { Key, NotKey, Amount, Other, None };
    std::vector<Kind> kinds(n, Kind::None);
    for (int f = 0; f < n; ++f) {
        const data::Field& field = memQryPoz.FieldAt(f);
        if (field.Kind() != data::FieldKind::Data) continue;
        const data::Field* sf = source->FindField(field.FieldName());
        if (!sf) continue;
        srcIndex[f] = sf->Index();
        if (core::IsHKlBKeyField(field.FieldName()))
            kinds[f] = keyFields_.contains(field.FieldName()) ? Kind::Key : Kind::NotKey;
        else if (field.DataType() == FieldType::Decimal)
            kinds[f] = Kind::Amount;
        else
            kinds[f] = Kind::Other;
    }
    const int fSchema = memQryPoz.FieldByName("SCHEMA_ID").Index();
    const int fIdHarm = memQryPoz.FieldByName("ID_HARM").Index();
    const int fPoz = memQryPoz.FieldByName("ID_BUDZET_J_POZ").Index();
    const int fIdd = memQryPoz.FieldByName("IDD").Index();
    const int fW = memQryPoz.FieldByName("WARTOSC").Index();
    std::array<int, kMonths> fM{}, fS{};
    for (int i = 0; i < kMonths; ++i) {
        fM[i] = memQryPoz.FieldByName(mName(i)).Index();
        fS[i] = memQryPoz.FieldByName(sName(i)).Index();
    }

    std::vector<TGroupLine> lines;
    QHash<QString, int> byKey;
    const int rows = source->RecordCount();
    for (int r = 0; r < rows; ++r) {
        const QString key = lineKey(*source, r);
        // The map holds indexes rather than pointers, because lines may move in memory as it
        // grows. Lines come out in the order their keys were first met.
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            it = byKey.insert(key, int(lines.size()));
            lines.push_back(TGroupLine{std::vector<QVariant>(n)});
        }
        TGroupLine& g = lines[*it];
        for (int f = 0; f < n; ++f) {
            if (srcIndex[f] < 0) continue;
            const QVariant v = source->ValueAt(r, srcIndex[f]);
            switch (kinds[f]) {
            case Kind::Key: g.values[f] = v; break;
            case Kind::NotKey: g.values[f] = QVariant(); break;
            case Kind::Amount: break;
            case Kind::Other: g.values[f] = v; break;
            case Kind::None: break;
            }
        }
        // The defaults of a position without a line.
        if (g.values[fSchema].isNull() || source->ValueAt(r, srcIndex[fSchema]).isNull()) g.values[fSchema] = kManualSchema;
        // ID_HARM is null when the position has no stored line yet. It becomes the current
        // version, or stays null when there is none.
        if (g.values[fIdHarm].isNull()) g.values[fIdHarm] = version ? QVariant(version) : QVariant();
        if (g.values[fPoz].isNull()) g.values[fPoz] = g.values[fIdd];
        for (int i = 0; i < kMonths; ++i) {
            // The cell "r" is what SetManualMonth() writes for an amount typed by hand, so a month
            // without a stored cell starts out as a manual one.
            if (trimmedCell(g.values[fS[i]]).isEmpty()) g.values[fS[i]] = s("r");
            // Months add up over the group: two positions with 100.00 and 50.00 in M1 give a line
            // with 150.00.
            g.months[i] += amountOf(source->ValueAt(r, srcIndex[fM[i]]));
        }
        g.wartosc += amountOf(source->ValueAt(r, srcIndex[fW]));
    }

    for (TGroupLine& g : lines) {
        // Lines under a schema get their months worked out again from the cells and the group's
        // whole amount, since the plan may have changed since the last save. Manual lines keep the
        // summed months. A cell that cannot be used is reported, and the line is still added.
        if (g.values[fSchema].toInt() != kManualSchema) {
            TCells cells;
            for (int i = 0; i < kMonths; ++i) cells[i] = trimmedCell(g.values[fS[i]]);
            if (const auto bad = execution::GenerateValues(cells, g.wartosc, g.months)) ui::dialogs().error(*bad);
        }
        memQryPoz.Append();
        // Nulls are skipped, and the amount fields are set just below from the group's sums
        // instead.
        for (int f = 0; f < n; ++f)
            if (!g.values[f].isNull() && kinds[f] != Kind::Amount) memQryPoz.FieldAt(f).SetValue(g.values[f]);
        memQryPoz.FieldAt(fW).SetAsDecimal(g.wartosc);
        for (int i = 0; i < kMonths; ++i) memQryPoz.FieldAt(fM[i]).SetAsDecimal(g.months[i]);
        // A line carries the IDD of its group's last position, and markWhere() stores that same
        // number, so marks survive a reload.
        memQryPoz.FieldByName("EDIT").SetValue(memPoz.contains(g.values[fIdd].toInt()));
        memQryPoz.Post();
    }
    if (budgetResolution_) qryPrevJPoz.Close();
    memQryPoz.SetFiltered(true);
    memQryPoz.First();
    // From here on the table holds lines that SaveLinesIfLoaded() has to store.
    linesSaved_ = false;
}

// Undoes the grouping: each position of qryPoz gets its part of the months of its group's line,
// all in one transaction. Returns true when there is nothing to save, and false only after a
// rollback and a message.
bool TdtmHarmJ::SaveSchedule()
{
    if (budgetResolution_ || NoVersions()) return true;
    db::Connection& conn = slwB_.DB();
    ui::ShowWaitMessage(kSaveWait);
    // Hides the wait window on every way out, including the early returns after an error.
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    // The rows are read by index below, so a change still being typed has to reach the table
    // first.
    if (memQryPoz.IsEditing()) memQryPoz.Post();
    // With the flow filter on, the lines of the other flows would not be found, and their
    // positions would be reported as missing.
    TAllFlows allFlows(memQryPoz);

    // The grouped lines by their key.
    const int fSchema = memQryPoz.FieldByName("SCHEMA_ID").Index();
    const int fW = memQryPoz.FieldByName("WARTOSC").Index();
    std::array<int, kMonths> fM{}, fS{};
    for (int i = 0; i < kMonths; ++i) {
        fM[i] = memQryPoz.FieldByName(mName(i)).Index();
        fS[i] = memQryPoz.FieldByName(sName(i)).Index();
    }
    struct TLineRef {
        int row;
        Decimal wartosc;
    };
    // Keeps the row number of each line, so memQryPoz must not be sorted, filtered or changed
    // until the save is over.
    QHash<QString, TLineRef> groups;
    for (int r = 0; r < memQryPoz.RecordCount(); ++r)
        groups.insert(lineKey(memQryPoz, r), {r, amountOf(memQryPoz.ValueAt(r, fW))});

    const int pW = qryPoz.FieldByName("WARTOSC").Index();
    const int pIdd = qryPoz.FieldByName("IDD").Index();
    const int rows = qryPoz.RecordCount();
    std::vector<QString> keys(rows);
    // A first pass counts the positions of each group, because the split needs to know how many
    // are still to come. The months are taken once from the line: three positions under one line
    // give ile 3 and the line's months, not three times as much.
    QHash<QString, TPozInfo> memPozInfo;
    for (int r = 0; r < rows; ++r) {
        keys[r] = lineKey(qryPoz, r);
        auto info = memPozInfo.find(keys[r]);
        if (info != memPozInfo.end()) {
            info->ile += 1;
            info->wartosc += amountOf(qryPoz.ValueAt(r, pW));
            continue;
        }
        const auto g = groups.constFind(keys[r]);
        if (g == groups.constEnd()) continue;
        TPozInfo fresh;
        fresh.ile = 1;
        fresh.wartosc = amountOf(qryPoz.ValueAt(r, pW));
        for (int i = 0; i < kMonths; ++i) fresh.months[i] = amountOf(memQryPoz.ValueAt(g->row, fM[i]));
        memPozInfo.insert(keys[r], fresh);
    }

    const int version = currentVersionId();
    // The lines as the positions' query read them: only what the save changes is written, over
    // lines that still hold what was read.
    QStringList lineCols;
    // The same order, months then SCHEMA_ID then cells, is used for the stored values and for the
    // new ones in now. The two are compared by place, so a change here must be made in all three
    // spots.
    for (int i = 0; i < kMonths; ++i) lineCols << mName(i);
    lineCols << s("SCHEMA_ID");
    for (int i = 0; i < kMonths; ++i) lineCols << sName(i);
    data::LoadedRows stored(conn, s("PB_HARM_J_POZ"), {s("ID_HARM"), s("ID_BUDZET_J_POZ")}, lineCols);
    {
        const int hIdHarm = qryPoz.FieldByName("ID_HARM").Index();
        std::vector<int> cols;
        for (const QString& c : lineCols) cols.push_back(qryPoz.FieldByName(c).Index());
        for (int r = 0; r < rows; ++r) {
            // A null ID_HARM comes from the outer join and means no line is stored. Such a
            // position is not added, and so is inserted later instead of updated.
            if (qryPoz.ValueAt(r, hIdHarm).isNull()) continue;
            QVariantList v;
            for (int c : cols) v << qryPoz.ValueAt(r, c);
            stored.Add({qryPoz.ValueAt(r, hIdHarm), qryPoz.ValueAt(r, pIdd)}, v);
        }
    }
    // The position being written, named in the error message; -1 when a failure belongs to no
    // single position.
    int current = -1;
    bool wrote = false;
    try {
        for (int r = 0; r < rows; ++r) {
            current = r;
            const auto g = groups.constFind(keys[r]);
            const auto info = memPozInfo.find(keys[r]);
            if (g == groups.constEnd() || info == memPozInfo.end()) {
                // A position without a grouped line is reported and skipped, and the rest of the
                // positions are still written.
                ui::dialogs().error(kSaveMissingError + positionText(qryPoz, r));
                continue;
            }
            const Decimal wartosc = amountOf(qryPoz.ValueAt(r, pW));
            const bool positionZero = wartosc == ZeroAmount();
            const bool groupZero = g->wartosc == ZeroAmount();
            const QVariantList key{version, qryPoz.ValueAt(r, pIdd)};
            QVariantList now;
            for (int i = 0; i < kMonths; ++i) {
                // Takes this position's part out of what is left of the group's month. If 100.00
                // is left for three positions and 33.33 is taken, the next one starts from 66.67
                // with ile 2. Passing on the rest, and not a fixed share, keeps rounding
                // differences inside the group. The zero flags tell the split about positions and
                // groups without an amount.
                const Decimal m = SpreadMonth(info->months[i], info->ile, positionZero, groupZero);
                info->months[i] -= m;
                now << m.toDouble();
            }
            info->ile -= 1;
            info->wartosc -= wartosc;
            // Schema and cells are copied from the line to each of its positions, which lets the
            // next load take them from whichever position comes last.
            now << memQryPoz.ValueAt(g->row, fSchema);
            for (int i = 0; i < kMonths; ++i) now << memQryPoz.ValueAt(g->row, fS[i]);
            if (!stored.Contains(key)) {
                stored.Insert(now, {{s("ID_HARM"), key[0]}, {s("ID_BUDZET_J_POZ"), key[1]}}, {s("ID_HARM"), s("ID_BUDZET_J_POZ")});
                wrote = true;
            } else if (stored.Update(key, now)) {
                wrote = true;
            }
        }
        // The check and the commit below concern the whole version, so a failure there must not
        // name the last position.
        current = -1;
        // Lines written into a version another desk approved, adopted or archived since the window
        // read it are taken back: the version as it stands now, locked until the commit.
        if (wrote) {
            // The rule of VersionEditable(), applied to the row as stored now. The check runs
            // after the writes but before the commit, so a refusal still undoes them.
            const bool editApproved = !RightIsOne(s("P_HJze"));
            data::RequireRowState(conn, s("PB_HARM_J"), {s("ID_HARM")}, {version}, {s("STATUS"), s("DATAZATW")},
                                  [&](const QVariantMap& row) {
                                      return row.value(s("STATUS")).toInt() == hjWorking && (row.value(s("DATAZATW")).isNull() || editApproved);
                                  },
                                  kScheduleClosedForSave);
        }
        conn.commit();
    } catch (const db::DbError& e) {
        // The rollback comes before the message, so that no locks are held while the dialog waits
        // for the user.
        conn.rollback();
        // An error may count as both kinds. A unique violation will not pass by waiting, so it
        // gets the full error text and not the lock message.
        if (e.is(db::ErrorKind::LockConflict) && !e.is(db::ErrorKind::UniqueViolation))
            ui::dialogs().warning(core::kLockMessage);
        else
            ui::dialogs().error(kSaveExternalError + (current >= 0 ? positionText(qryPoz, current) : QString()) +
                                QLatin1Char('\n') + e.text());
        return false;
    } catch (const data::DataError& e) {
        // A line another workstation changed since the read: nothing of the save stays.
        conn.rollback();
        ui::dialogs().warning(data::SaveFailureText(e, e.text()));
        return false;
    }
    linesSaved_ = true;
    return true;
}

// Reloads only after a successful save, so lines with unsaved changes are never overwritten by
// this call.
void TdtmHarmJ::LoadLinesIfSaved()
{
    if (!linesSaved_) return;
    LoadScheduleLines();
    // LoadScheduleLines() returns early without versions and leaves the flag set, so it is cleared
    // here as well.
    linesSaved_ = false;
}

// The counterpart of LoadLinesIfSaved(): with nothing new loaded since the last save it writes
// nothing and reports success.
bool TdtmHarmJ::SaveLinesIfLoaded()
{
    if (linesSaved_) return true;
    return SaveSchedule();
}

// ---- splitting ---------------------------------------------------------------------------------

TCells TdtmHarmJ::CurrentCells() const
{
    TCells cells;
    for (int i = 0; i < kMonths; ++i) cells[i] = trimmedCell(memQryPoz.FieldByName(sName(i)).Value());
    return cells;
}

TMonths TdtmHarmJ::CurrentMonths() const
{
    TMonths months;
    for (int i = 0; i < kMonths; ++i) months[i] = amountOf(memQryPoz.FieldByName(mName(i)).Value());
    return months;
}

void TdtmHarmJ::writeCellsAndMonths(const TCells& cells, const TMonths& months)
{
    // GenerateSchema() arrives with the row already in edit and SCHEMA_ID set, so the one Post()
    // below stores schema, cells and months together.
    if (!memQryPoz.IsEditing()) memQryPoz.Edit();
    for (int i = 0; i < kMonths; ++i) {
        memQryPoz.FieldByName(sName(i)).SetValue(cells[i]);
        memQryPoz.FieldByName(mName(i)).SetAsDecimal(months[i]);
    }
    memQryPoz.Post();
}

// Works out the months of the current line from its cells. The result is written only if every
// cell could be used; otherwise the line stays as it was and false is returned.
bool TdtmHarmJ::GenerateValues()
{
    if (NoVersions() || !memQryPoz.Active() || memQryPoz.IsEmpty()) return false;
    const TCells cells = CurrentCells();
    // The present months go in as well, because the calculation changes them in place.
    TMonths months = CurrentMonths();
    if (const auto bad = execution::GenerateValues(cells, amountOf(memQryPoz.FieldByName("WARTOSC").Value()), months)) {
        ui::dialogs().error(*bad);
        return false;
    }
    writeCellsAndMonths(cells, months);
    return true;
}

// Puts a schema on the current line, or on the marked lines when marked is set, and works out
// their months. There is no TAllFlows here, so only marked lines of the flow on show are taken.
void TdtmHarmJ::GenerateSchema(int schema, int start, int remainder, const TMonthTicks& ticks, bool marked)
{
    if (NoVersions() || !memQryPoz.Active() || memQryPoz.IsEmpty() || schema < 0 || schema > kManualSchema) return;
    if (memQryPoz.IsEditing()) memQryPoz.Post();
    const data::Bookmark here = memQryPoz.GetBookmark();
    // The targets are gathered before the first change, so editing and moving the cursor cannot
    // alter the choice.
    std::vector<data::Bookmark> targets;
    if (marked) {
        const int fEdit = memQryPoz.FieldByName("EDIT").Index();
        for (int r = 0; r < memQryPoz.RecordCount(); ++r)
            if (memQryPoz.ValueAt(r, fEdit).toBool()) targets.push_back(memQryPoz.BookmarkAt(r));
    } else {
        targets.push_back(here);
    }
    memQryPoz.DisableControls();
    ui::ShowWaitMessage(QString());
    for (const data::Bookmark& b : targets) {
        if (!memQryPoz.GotoBookmark(b)) continue;
        TCells cells = CurrentCells();
        GenerateSchemaCells(schema, start, remainder, ticks, cells);
        // The edit stays open until writeCellsAndMonths() posts it. Unlike in GenerateValues(), a
        // bad cell is reported but the new schema and cells are still written.
        memQryPoz.Edit();
        memQryPoz.FieldByName("SCHEMA_ID").SetValue(schema);
        TMonths months = CurrentMonths();
        if (const auto bad = execution::GenerateValues(cells, amountOf(memQryPoz.FieldByName("WARTOSC").Value()), months))
            ui::dialogs().error(*bad);
        writeCellsAndMonths(cells, months);
    }
    memQryPoz.GotoBookmark(here);
    ui::HideWaitMessage();
    memQryPoz.EnableControls();
}

// The month counts from 1. The cell becomes "r" along with the amount, so the month no longer
// follows a share set earlier.
void TdtmHarmJ::SetManualMonth(int month, const Decimal& value)
{
    if (NoVersions() || !memQryPoz.Active() || memQryPoz.IsEmpty() || month < 1 || month > kMonths) return;
    if (!memQryPoz.IsEditing()) memQryPoz.Edit();
    memQryPoz.FieldByName(sName(month - 1)).SetValue(s("r"));
    memQryPoz.FieldByName(mName(month - 1)).SetAsDecimal(value.rescaled(kAmountScale));
    memQryPoz.Post();
}

// Stores the share only. The month's amount stays as it was until GenerateValues() works it out
// from the cell.
void TdtmHarmJ::SetManualShare(int month, double percent)
{
    if (NoVersions() || !memQryPoz.Active() || memQryPoz.IsEmpty() || month < 1 || month > kMonths) return;
    if (!memQryPoz.IsEditing()) memQryPoz.Edit();
    memQryPoz.FieldByName(sName(month - 1)).SetValue(PercentCell(percent));
    memQryPoz.Post();
}

// ---- marks -------------------------------------------------------------------------------------

void TdtmHarmJ::markWhere(const std::function<bool(DataSet&)>& test, bool on)
{
    // All marking ends up here, which keeps the EDIT field and memPoz in step. It runs over the
    // lines of the flow on show, and the test reads the current record, so the cursor moves row by
    // row with the controls off and returns to its place at the end.
    if (NoVersions() || !memQryPoz.Active() || memQryPoz.IsEmpty()) return;
    if (memQryPoz.IsEditing()) memQryPoz.Post();
    const data::Bookmark here = memQryPoz.GetBookmark();
    memQryPoz.DisableControls();
    for (int r = 0; r < memQryPoz.RecordCount(); ++r) {
        memQryPoz.MoveToIndex(r);
        if (!test(memQryPoz)) continue;
        const int idd = memQryPoz.FieldByName("IDD").AsInteger();
        if (on) memPoz.insert(idd);
        else memPoz.remove(idd);
        // Rows that already have the wanted mark are not edited, which saves a post for each of
        // them.
        if (memQryPoz.FieldByName("EDIT").AsBoolean() != on) {
            memQryPoz.Edit();
            memQryPoz.FieldByName("EDIT").SetValue(on);
            memQryPoz.Post();
        }
    }
    memQryPoz.GotoBookmark(here);
    memQryPoz.EnableControls();
}

void TdtmHarmJ::ToggleMark()
{
    if (NoVersions() || !memQryPoz.Active() || memQryPoz.IsEmpty()) return;
    const data::Bookmark here = memQryPoz.GetBookmark();
    const bool on = !memQryPoz.FieldByName("EDIT").AsBoolean();
    // The line is recognised by its bookmark, so a single toggle takes the same path as the group
    // marks and memPoz is updated too.
    markWhere([here](DataSet& d) { return d.GetBookmark() == here; }, on);
}

void TdtmHarmJ::MarkAll(bool on)
{
    ui::ShowWaitMessage(QString());
    markWhere([](DataSet&) { return true; }, on);
    ui::HideWaitMessage();
}

// Collects the paragraphs of the group first, then marks the lines whose PAR is among them. Both
// sides are trimmed, so padding does not spoil the match. A group without paragraphs marks
// nothing.
void TdtmHarmJ::MarkParagraphGroup(int idGrpar, bool on)
{
    QSet<QString> pars;
    for (int r = 0; r < qryGrPar.RecordCount(); ++r)
        if (qryGrPar.ValueAt(r, qryGrPar.FieldByName("ID_GRPAR").Index()).toInt() == idGrpar)
            pars.insert(trimmedCell(qryGrPar.ValueAt(r, qryGrPar.FieldByName("PAR").Index())));
    markWhere([&pars](DataSet& d) { return pars.contains(d.FieldByName("PAR").AsString().trimmed()); }, on);
}

void TdtmHarmJ::MarkTaskGroup(int idGrz, bool on)
{
    QSet<int> tasks;
    for (int r = 0; r < qryGrZad.RecordCount(); ++r)
        if (qryGrZad.ValueAt(r, qryGrZad.FieldByName("ID_GRZ").Index()).toInt() == idGrz)
            tasks.insert(qryGrZad.ValueAt(r, qryGrZad.FieldByName("ID_ZADANIA").Index()).toInt());
    // A line without a task is left out explicitly, so that its null is not read as task number 0.
    // Lines grouped without the task in their key have it blank and are not matched either.
    markWhere([&tasks](DataSet& d) { return !d.FieldByName("ID_ZADANIA").IsNull() && tasks.contains(d.FieldByName("ID_ZADANIA").AsInteger()); },
              on);
}

// ---- versions ----------------------------------------------------------------------------------

int TdtmHarmJ::NextVersionNumber()
{
    // Asks the database and not qryHarmJ, whose filter may hide versions. With versions 1 and 4
    // the next is 5, and the first version of a plan gets 1.
    return slwB_.DB()
               .scalar(s("SELECT COALESCE(MAX(WERSJA), 0) + 1 FROM PB_HARM_J WHERE ID_BUDZET_J = :B"), {{s("B"), currentPlanId()}})
               .toInt();
}

// Runs one change of the versions as a transaction. On a database or data error it rolls back,
// tells the user and returns false; an exception of another type passes through to the caller.
bool TdtmHarmJ::versionCommand(const std::function<void()>& work)
{
    db::Connection& conn = slwB_.DB();
    // A version row typed into is stored before the command reads or changes the versions.
    if (!ui::runDataAction([this] { qryHarmJ.PostPending(); })) return false;
    try {
        work();
        conn.commit();
        return true;
    } catch (const db::DbError& e) {
        conn.rollback();
        if (e.is(db::ErrorKind::LockConflict) && !e.is(db::ErrorKind::UniqueViolation)) ui::dialogs().warning(core::kLockMessage);
        else ui::dialogs().error(e.text());
        return false;
    } catch (const data::DataError& e) {
        // The version changed on another workstation since the list was read: nothing written.
        conn.rollback();
        ui::dialogs().warning(data::SaveFailureText(e, e.text()));
        return false;
    }
}

// The current version as it stands now, locked until the command's commit: gone or archived
// meanwhile by another workstation, the command is refused.
void TdtmHarmJ::requireOpenVersion(int id)
{
    data::RequireRowState(slwB_.DB(), s("PB_HARM_J"), {s("ID_HARM")}, {id}, {s("STATUS")},
                          [](const QVariantMap& row) { return row.value(s("STATUS")).toInt() != hjArchived; }, kVersionClosedForCommand);
}

// The commands write past the dataset, so the list is reopened, which also rereads the positions
// through AfterOpen. If the kept version is now hidden, as an archived one may be, the first row
// is taken; 0 asks for no particular row.
void TdtmHarmJ::refreshVersions(int keepId)
{
    qryHarmJ.Close();
    qryHarmJ.Open();
    if (keepId && !qryHarmJ.Locate(s("ID_HARM"), keepId)) qryHarmJ.First();
}

// Having no version counts as archived, so the commands that use this test refuse in both cases.
bool TdtmHarmJ::currentVersionArchived()
{
    return NoVersions() || qryHarmJ.FieldByName("STATUS").AsInteger() == hjArchived;
}

// Adds a working version, status 1, and returns its new key. It does not commit, so it has to run
// inside versionCommand().
int TdtmHarmJ::insertVersion()
{
    const QDate today = QDate::currentDate();
    return slwB_.DB()
        .scalar(s("INSERT INTO PB_HARM_J (ID_BUDZET_J, STATUS, WERSJA, DATAROZP, STARTOPER, LASTMODIFY, LASTOPERMOD)"
                  " VALUES (:B, 1, :W, :D, :U, :D, :U) RETURNING ID_HARM"),
                {{s("B"), currentPlanId()}, {s("W"), NextVersionNumber()}, {s("D"), today}, {s("U"), main_.UserId}})
        .toInt();
}

// The new version has no lines of its own. Its positions come back from the outer join with nulls,
// get the defaults in LoadScheduleLines(), and their lines are first stored by SaveSchedule().
bool TdtmHarmJ::NewVersion()
{
    if (!currentPlanId() || budgetResolution_ || !unitWritable()) return false;
    ui::ShowWaitMessage(QString());
    int id = 0;
    const bool ok = versionCommand([&] {
        id = insertVersion();
    });
    ui::HideWaitMessage();
    if (ok) refreshVersions(id);
    return ok;
}

bool TdtmHarmJ::CopyVersion()
{
    if (!currentPlanId() || budgetResolution_ || !unitWritable()) return false;
    // Read before the insert and the refresh move the current row. With 0, when there is no
    // version to copy, the result is an empty version as from NewVersion().
    const int source = currentVersionId();
    ui::ShowWaitMessage(kCopyWait);
    int id = 0;
    const bool ok = versionCommand([&] {
        id = insertVersion();
        if (source) {
            QString cols = lineColumns(QString());
            QString from = cols;
            // Target and source lists must match column by column, so one is made from the other:
            // "ID_HARM, ID_BUDZET_J_POZ, M1" becomes ":NEW, ID_BUDZET_J_POZ, M1", and the copied
            // lines belong to the new version.
            from.replace(s("ID_HARM, "), s(":NEW, "));
            slwB_.DB().execute(s("INSERT INTO PB_HARM_J_POZ (") + cols + s(") SELECT ") + from +
                                   s(" FROM PB_HARM_J_POZ WHERE ID_HARM = :SRC"),
                               {{s("NEW"), id}, {s("SRC"), source}});
        }
    });
    ui::HideWaitMessage();
    if (ok) refreshVersions(id);
    return ok;
}

// One change of the current version after the user's yes: `set` names its columns.
bool TdtmHarmJ::changeVersion(const QString& question, const QString& set, bool irreversible)
{
    if (currentVersionArchived() || !unitWritable()) return false;
    if (!ui::dialogs().confirm(question, irreversible ? ui::Button::No : ui::Button::Yes)) return false;
    const int id = currentVersionId();
    const bool ok = versionCommand([&] {
        requireOpenVersion(id);
        // The text in set becomes part of the statement, so it must be fixed text from the code
        // and may use only the parameters :D, :U and :ID.
        slwB_.DB().execute(s("UPDATE PB_HARM_J SET ") + set + s(", LASTMODIFY = :D, LASTOPERMOD = :U WHERE ID_HARM = :ID"),
                           {{s("D"), QDate::currentDate()}, {s("U"), main_.UserId}, {s("ID"), id}});
    });
    // Done after a failure too, because a refusal often means another workstation has changed the
    // list.
    refreshVersions(id);
    return ok;
}

// Fills in the approval date and user and leaves STATUS alone. Afterwards VersionEditable() lets
// only users with the P_HJze right change the lines.
bool TdtmHarmJ::ApproveVersion() { return changeVersion(kAskApprove, s("DATAZATW = :D, ZATWOPER = :U"), true); }

bool TdtmHarmJ::ArchiveVersion() { return changeVersion(kAskArchive, s("STATUS = 10")); }

// Keeps at most one final version per plan. The chosen one gets status 0 and any other with status
// 0 goes back to 1, in the same commit. If version 3 was final and 4 is chosen, 3 becomes a
// working version again.
bool TdtmHarmJ::MakeFinalVersion()
{
    if (currentVersionArchived() || !unitWritable()) return false;
    if (!ui::dialogs().confirm(kAskFinal)) return false;
    const int id = currentVersionId();
    ui::ShowWaitMessage(QString());
    const bool ok = versionCommand([&] {
        requireOpenVersion(id);
        QVariantMap p{{s("D"), QDate::currentDate()}, {s("U"), main_.UserId}, {s("ID"), id}};
        slwB_.DB().execute(s("UPDATE PB_HARM_J SET STATUS = 0, LASTMODIFY = :D, LASTOPERMOD = :U WHERE ID_HARM = :ID"), p);
        p.insert(s("B"), currentPlanId());
        slwB_.DB().execute(s("UPDATE PB_HARM_J SET STATUS = 1, LASTMODIFY = :D, LASTOPERMOD = :U"
                             " WHERE ID_BUDZET_J = :B AND STATUS = 0 AND ID_HARM <> :ID"),
                           p);
    });
    ui::HideWaitMessage();
    refreshVersions(id);
    return ok;
}

bool TdtmHarmJ::DeleteVersion()
{
    if (NoVersions()) return false;
    const int id = currentVersionId();
    const bool ok = versionCommand([&] {
        // The lines go first, as they refer to the version row. Both deletes share one commit, so
        // a failure leaves the version whole.
        slwB_.DB().execute(s("DELETE FROM PB_HARM_J_POZ WHERE ID_HARM = :ID"), {{s("ID"), id}});
        slwB_.DB().execute(s("DELETE FROM PB_HARM_J WHERE ID_HARM = :ID"), {{s("ID"), id}});
    });
    refreshVersions(0);
    return ok;
}

// Copies the grouped lines, as they stand in memory, into a table for printing. The fields are
// added on the first call only; later calls reuse them and empty the rows. If no lines have been
// loaded, the table is left open and empty.
void TdtmHarmJ::FillPrintLines(data::MemTable& memHarmJPoz)
{
    if (memHarmJPoz.FieldCount() == 0) {
        for (const char* f : {"ID_HARM", "ID_JEDN", "ID_ZADANIA"}) memHarmJPoz.AddField(FieldDef::data(s(f), FieldType::Integer));
        memHarmJPoz.AddField(FieldDef::data(s("DZIAL"), FieldType::String, 3));
        memHarmJPoz.AddField(FieldDef::data(s("ROZDZ"), FieldType::String, 5));
        memHarmJPoz.AddField(FieldDef::data(s("PAR"), FieldType::String, 3));
        memHarmJPoz.AddField(FieldDef::data(s("PAR4"), FieldType::String, 1));
        memHarmJPoz.AddField(FieldDef::data(s("WARTOSC"), FieldType::Decimal));
        for (int i = 0; i < kMonths; ++i) memHarmJPoz.AddField(FieldDef::data(mName(i), FieldType::Decimal));
        memHarmJPoz.AddField(FieldDef::data(s("PRZEPLYW"), FieldType::String, 1));
    }
    if (!memHarmJPoz.Active()) memHarmJPoz.Open();
    memHarmJPoz.EmptyTable();
    if (!memQryPoz.Active()) return;
    if (memQryPoz.IsEditing()) memQryPoz.Post();
    // Printing covers the lines of all flows, not just those on show.
    TAllFlows allFlows(memQryPoz);
    // The unit comes from the plan and is the same for all lines; it stays null without a plan.
    const QVariant unit = qryBudzetJ.Active() && !qryBudzetJ.IsEmpty() ? qryBudzetJ.FieldByName("ID_JB").Value() : QVariant();
    for (int r = 0; r < memQryPoz.RecordCount(); ++r) {
        auto v = [&](const char* f) { return memQryPoz.ValueAt(r, memQryPoz.FieldByName(f).Index()); };
        memHarmJPoz.Append();
        memHarmJPoz.FieldByName("ID_HARM").SetValue(currentVersionId());
        memHarmJPoz.FieldByName("ID_JEDN").SetValue(unit);
        for (const char* f : {"DZIAL", "PAR", "PAR4", "ID_ZADANIA", "WARTOSC", "PRZEPLYW"}) memHarmJPoz.FieldByName(f).SetValue(v(f));
        // The print table uses the shorter name ROZDZ, so this field is copied apart from those
        // with equal names.
        memHarmJPoz.FieldByName("ROZDZ").SetValue(v("ROZDZIAL"));
        for (int i = 0; i < kMonths; ++i)
            memHarmJPoz.FieldByName(mName(i)).SetValue(memQryPoz.ValueAt(r, memQryPoz.FieldByName(mName(i)).Index()));
        memHarmJPoz.Post();
    }
}

}  // namespace tarvo::execution
