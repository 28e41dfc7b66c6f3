/*
 * Keeps the tables behind the demand window and the transfer window for one unit, month and flow
 * of the budget year. Data goes one way: TZapotrzWork reads the figures and rows, Reload puts them
 * into in-memory tables, and filters and scroll handlers narrow those to the current line. Typed
 * amounts stay in the tables until a save hands them back to TZapotrzWork with the rows as loaded,
 * after which everything is read again. The current row of qryZapotrz and the shared figures_ feed
 * both windows. Create has to succeed before anything else is used, since it makes work_.
 */
#include "execution/demands/dtmZapotrzPrzel.h"
#include "platform/data/NumberFormat.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/OpenerChecks.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/data/RowState.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"

#include <QDir>
#include <QMap>
#include "platform/ui/DialogService.h"

#include <QSet>
#include <algorithm>
#include <tuple>

namespace tarvo::execution {

using data::FieldDef;
using data::FieldType;

namespace {

// Literals here hold Polish letters, so they are decoded as UTF-8; a Latin-1 conversion would
// garble them.
QString s(const char* text) { return QString::fromUtf8(text); }

// Affects display only: two decimal places are shown while dec() keeps amounts at four.
const QString kCurrency = QStringLiteral("###,###,###,##0.00");
const QString kDeleteQuestion = QStringLiteral("Usunąć bieżący rekord?");

// Set only once Create has succeeded, so a caller gets either a filled module or null.
std::unique_ptr<TdtmZapotrzPrzel> g_module;

// Text fields get room for 60 characters and other types a size of 0. Decimal fields also get the
// currency format, so a new amount column needs no formatting of its own.
void addFields(data::DataSet& t, std::initializer_list<std::pair<const char*, FieldType>> fields)
{
    for (const auto& [name, type] : fields) {
        data::Field& f = t.AddField(FieldDef::data(QString::fromLatin1(name), type, type == FieldType::String ? 60 : 0));
        if (type == FieldType::Decimal) f.Def().displayFormat = kCurrency;
    }
}

// An empty optional is stored as an empty value rather than zero, which keeps "no figure" apart
// from a real 0.00 in the lists and the print.
void setDecimal(data::DataSet& t, const char* field, const std::optional<Decimal>& v)
{
    if (v) t.FieldByName(field).SetAsDecimal(*v);
    else t.FieldByName(field).SetValue(QVariant());
}

// Brings an amount to four decimal places, the scale the sums in this module start from with
// Decimal(0, 4).
Decimal dec(const data::DataSet& t, const char* field) { return t.FieldByName(field).AsDecimal().rescaled(4); }

// Visits every row of a table, filtered out or not, and comes back to the row it was on.
void forEachRow(data::DataSet& t, const std::function<void(data::DataSet&)>& visit)
{
    // The place is remembered while the filter is still as the user sees it, because lifting the
    // filter and walking the rows both move the cursor.
    const data::Bookmark here = t.GetBookmark();
    const bool filtered = t.Filtered();
    // The scroll handler is taken out for the walk. On the demand lines it would otherwise
    // refilter the day rows at each step and throw them back to their first row.
    auto scroll = std::move(t.AfterScroll);
    t.AfterScroll = nullptr;
    t.DisableControls();
    t.SetFiltered(false);
    for (t.First(); !t.Eof(); t.Next()) visit(t);
    t.SetFiltered(filtered);
    t.Refilter();
    // A row that cannot be found again leaves the cursor on the first one.
    if (!t.GotoBookmark(here)) t.First();
    t.EnableControls();
    t.AfterScroll = std::move(scroll);
}

// Fills the row being appended to `ds` with a stored day row of demand `id` (left to post).
void fillDayRow(data::DataSet& ds, const TDayRow& d, int id)
{
    ds.FieldByName("ID_ZAPOTRZEB_POZ").SetValue(d.id);
    ds.FieldByName("ID_ZAPOTRZEB").SetValue(id);
    ds.FieldByName("DZIAL").SetValue(d.dzial);
    ds.FieldByName("ROZDZIAL").SetValue(d.rozdzial);
    ds.FieldByName("PRZEPLYW").SetValue(d.przeplyw);
    ds.FieldByName("DZIEN").SetValue(d.dzien);
    ds.FieldByName("WARTOSC").SetAsDecimal(d.wartosc);
}

}  // namespace

// An invalid `first` stands for a demand without a month from 1 to 12, which gets its own text.
// Otherwise the text names both sides: for 3 February against a first day of 1 January 2026 it
// gives that day, then the month name and 2026.
QString DayOutsideDemandMonthText(const QDate& day, const QDate& first)
{
    if (!first.isValid()) return s("Zapotrzebowanie nie ma okresu: nie można wpisać dnia.");
    return s("Dzień %1 nie należy do miesiąca zapotrzebowania (%2 %3).")
        .arg(day.toString(data::kDateFormat), MonthName(first.month()), QString::number(first.year()));
}

// Null before a successful AcquireDtmZapotrzPrzel and again after the release.
TdtmZapotrzPrzel* dtmZapotrzPrzel() { return g_module.get(); }

// Reads no rows: it names the data sets and defines the in-memory tables. The reading starts in
// Create, which can refuse and say why.
TdtmZapotrzPrzel::TdtmZapotrzPrzel(dictionaries::TdtmSlwB& slwB, TZapWindow window)
    : qryFilteredJB(slwB.DB()), qryPrzelewUwagi(slwB.DB()), qryPrintUnit(slwB.DB()), slwB_(slwB), main_(slwB.Main()), rights_(slwB.Rights()), window_(window)
{
    qryZapotrz.Name = s("qryZapotrz");
    memZapotrzPoz.Name = s("memZapotrzPoz");
    memZapPozDays.Name = s("memZapPozDays");
    qryPrzelewy.Name = s("qryPrzelewy");
    memPrzelewyPoz.Name = s("memPrzelewyPoz");
    qryPrzelewUwagi.Name = s("qryPrzelewUwagi");
    qryFilteredJB.Name = s("qryFilteredJB");
    setupTables();
}

// Detail tables are closed before their masters. Each scroll handler goes first, since it would
// refill tables that are being closed, and an open edit is cancelled so that closing does not keep
// it. Exceptions are swallowed because one leaving a destructor would end the program.
TdtmZapotrzPrzel::~TdtmZapotrzPrzel()
{
    for (data::DataSet* d : std::initializer_list<data::DataSet*>{&memZapPozDays, &memZapotrzPoz, &qryZapotrz, &memPrzelewyPoz,
                                                                   &qryPrzelewUwagi, &qryPrzelewy, &qryFilteredJB, &memPrintDemand, &memPrintDays,
                                                                   &qryPrintUnit}) {
        d->AfterScroll = nullptr;
        try {
            if (d->IsEditing()) d->Cancel();
            d->Close();
        } catch (...) {
        }
    }
}

// Defines the columns, opens the tables empty and only then attaches the filters and handlers, so
// opening runs none of them. The handlers read the current flow, line and edit flags through
// `this` when they run, so a change of any of these needs a Refilter to show.
void TdtmZapotrzPrzel::setupTables()
{
    addFields(qryZapotrz, {{"ID_ZAPOTRZEB", FieldType::Integer}, {"PREFIX", FieldType::String},     {"NUMER", FieldType::String},
                           {"POSTFIX", FieldType::String},       {"OKRES", FieldType::Integer},     {"STATUS", FieldType::Integer},
                           {"DATA", FieldType::Date},            {"WYSLANE", FieldType::Date},      {"UWAGI", FieldType::Memo},
                           {"c_Harm", FieldType::Decimal},       {"c_Budzet", FieldType::Decimal},  {"c_WARTOSC", FieldType::Decimal},
                           {"c_PRZELANO", FieldType::Decimal},   {"c_PRZELANO_DRM", FieldType::Decimal},
                           {"c_ZATW", FieldType::Decimal},       {"C_PRZELANO_PLAN", FieldType::Decimal},
                           {"c_NUMER", FieldType::String},       {"c_Miesiac", FieldType::String},  {"c_Status", FieldType::String},
                           {"ROK", FieldType::String}});
    addFields(memZapotrzPoz, {{"ID_ZAPOTRZEB", FieldType::Integer}, {"DZIAL", FieldType::String},     {"ROZDZIAL", FieldType::String},
                              {"PRZEPLYW", FieldType::String},      {"WARTOSC", FieldType::Decimal},  {"c_HARM", FieldType::Decimal},
                              {"c_BUDZET", FieldType::Decimal},     {"c_PRZELANO", FieldType::Decimal},
                              {"c_PRZELANO_DRM", FieldType::Decimal}, {"C_PRZELANO_PLAN", FieldType::Decimal},
                              {"c_ZATW", FieldType::Decimal}});
    addFields(memZapPozDays, {{"ID_ZAPOTRZEB_POZ", FieldType::Integer}, {"ID_ZAPOTRZEB", FieldType::Integer},
                              {"DZIAL", FieldType::String}, {"ROZDZIAL", FieldType::String}, {"PRZEPLYW", FieldType::String},
                              {"DZIEN", FieldType::Date}, {"WARTOSC", FieldType::Decimal}});
    addFields(qryPrzelewy, {{"ID_PRZELEW", FieldType::Integer}, {"ID_OD", FieldType::Integer},      {"ID_DO", FieldType::Integer},
                            {"STATUS", FieldType::Integer},     {"DATA", FieldType::Date},          {"WYSLANE", FieldType::Date},
                            {"PRZEPLYW", FieldType::String},    {"c_Zapotrz", FieldType::Decimal},  {"c_Przelano", FieldType::Decimal},
                            {"c_Wartosc", FieldType::Decimal},  {"c_STATUS", FieldType::String}});
    addFields(qryZapotrzPoz, {{"ID_ZAPOTRZEB_POZ", FieldType::Integer}, {"ID_ZAPOTRZEB", FieldType::Integer},
                              {"DZIAL", FieldType::String}, {"ROZDZIAL", FieldType::String}, {"PRZEPLYW", FieldType::String},
                              {"DZIEN", FieldType::Date}, {"WARTOSC", FieldType::Decimal}, {"c_PRZELANO", FieldType::Decimal}});
    addFields(memPrzelewyPoz, {{"ID_PRZELEW_POZ", FieldType::Integer}, {"ID_PRZELEW", FieldType::Integer},
                               {"ID_ZAPOTRZEB", FieldType::Integer},   {"ID_ZAPOTRZEB_POZ", FieldType::Integer},
                               {"USED", FieldType::Boolean},           {"NUMER_ZAP", FieldType::String},
                               {"OKRES", FieldType::Integer},          {"DZIAL", FieldType::String},
                               {"ROZDZIAL", FieldType::String},        {"PRZEPLYW", FieldType::String},
                               {"DZIEN", FieldType::Date},             {"HARM", FieldType::Decimal},
                               {"BUDZET", FieldType::Decimal},         {"ZAPOTRZEB", FieldType::Decimal},
                               {"ZREALIZOWANE", FieldType::Decimal},   {"WARTOSC", FieldType::Decimal},
                               {"PRZELEWY", FieldType::Decimal},       {"C_PRZELANO_PLAN", FieldType::Decimal}});
    for (data::DataSet* t :
         std::initializer_list<data::DataSet*>{&qryZapotrz, &memZapotrzPoz, &memZapPozDays, &qryPrzelewy, &memPrzelewyPoz, &qryZapotrzPoz})
        t->Open();

    // The editing tables show the chosen flow; the day rows follow the current line; the transfer
    // lines outside edit mode only the used ones.
    memZapotrzPoz.OnFilterRecord = [this](data::DataSet& d) { return d.FieldByName("PRZEPLYW").AsString() == CurrentFlowLetter(); };
    // A day belongs to a line when flow, section and chapter all match; the day row holds no key
    // of the line itself. With the line D, 801, 80101 current, a day of D, 801, 80104 is hidden.
    // Without a current line no day shows.
    memZapPozDays.OnFilterRecord = [this](data::DataSet& d) {
        if (memZapotrzPoz.IsEmpty()) return false;
        return ChapterKey(d.FieldByName("PRZEPLYW").AsString(), d.FieldByName("DZIAL").AsString(), d.FieldByName("ROZDZIAL").AsString()) ==
               ChapterKey(memZapotrzPoz.FieldByName("PRZEPLYW").AsString(), memZapotrzPoz.FieldByName("DZIAL").AsString(),
                          memZapotrzPoz.FieldByName("ROZDZIAL").AsString());
    };
    // The day filter compares with the current line, so it has to be evaluated again after each
    // move, before the cursor goes to the first day.
    memZapotrzPoz.AfterScroll = [this](data::DataSet&) {
        memZapPozDays.Refilter();
        memZapPozDays.First();
    };
    memPrzelewyPoz.OnFilterRecord = [this](data::DataSet& d) { return transferEdit_ || d.FieldByName("USED").AsBoolean(); };
    // While a demand is edited the rebuild is held back, as it would replace the typed amounts
    // with the stored ones. In the transfer window the demand list is only a source to look at, so
    // just its lines are refreshed.
    qryZapotrz.AfterScroll = [this](data::DataSet&) {
        if (window_ == TZapWindow::Demands && !demandEdit_) RebuildDemandEditor();
        if (window_ == TZapWindow::Transfers) FillDemandLinesInView();
    };
    // Held back during editing for the same reason: the rebuild empties the table that holds the
    // typed transfer lines.
    qryPrzelewy.AfterScroll = [this](data::DataSet&) {
        if (window_ == TZapWindow::Transfers && !transferEdit_) RebuildTransferEditor();
    };
}

// Without a rights object everything counts as read and write, here and for units below.
core::TRightLevel TdtmZapotrzPrzel::right(const QString& code) { return rights_ ? rights_->GetRightLevel(code) : core::rlReadWrite; }

core::TRightLevel TdtmZapotrzPrzel::unitRight(int unit) { return rights_ ? rights_->GetUnitRightLevel(unit) : core::rlReadWrite; }

// The two windows have separate approval rights, so the level depends on which window this module
// serves.
int TdtmZapotrzPrzel::ApproveRightLevel()
{
    return int(right(window_ == TZapWindow::Demands ? s("R_Zap1") : s("R_Prz1")));
}

// Returns false after telling the user why: no budget year, or no unit to show. The steps depend
// on each other: the year is needed for work_ and for the unit list, and work_ must exist before
// SetUnit, because Reload does nothing without it.
bool TdtmZapotrzPrzel::Create()
{
    const QString rok = main_.CurrentYear();
    if (rok.trimmed().isEmpty()) {
        ui::dialogs().error(kNoBudgetYear);
        return false;
    }
    const bool zapHVO = ReadZapHVO(slwB_.DB());
    // A warning only; the window opens and work_ is made with the setting switched on.
    if (zapHVO) ui::dialogs().warning(kZapHVOWarning);
    work_ = std::make_unique<TZapotrzWork>(slwB_.DB(), rok, main_.UserId, zapHVO);

    const dictionaries::TUnitPeriod year = dictionaries::TUnitPeriod::Year(rok.toInt());
    qryFilteredJB.SetSql(s("select * from pb_s_jb where ") + dictionaries::UnitMeetsSql() + s(" order by KOD_JB"));
    dictionaries::SetUnitMeetsParams(qryFilteredJB, year);
    qryFilteredJB.SetReadOnly(true);
    // The levels are read once and copied into the filter below, so filtering the list asks for no
    // rights row by row. A right changed later does not alter this list.
    unitLevels_ = rights_ ? rights_->ReadUnitRights() : core::TUnitRights(core::rlReadWrite);
    // Both windows list the units the user reads; what is written is checked per unit.
    qryFilteredJB.OnFilterRecord = [levels = unitLevels_](data::DataSet& d) {
        return levels.Level(d.FieldByName("ID_JB").AsInteger()) != core::rlNone;
    };
    qryFilteredJB.Open();
    qryFilteredJB.SetFiltered(true);
    if (qryFilteredJB.IsEmpty()) {
        ui::dialogs().warning(dictionaries::EmptyUnitListMessage(slwB_.DB(), year));
        return false;
    }

    // Starts on the unit current in the shared unit dictionary. When that is closed or empty,
    // `first` stays 0, and when the unit cannot be found here the first listed one is taken.
    int first = 0;
    if (slwB_.qryJB.Active() && !slwB_.qryJB.IsEmpty()) first = slwB_.qryJB.FieldByName("ID_JB").AsInteger();
    if (!qryFilteredJB.Locate(s("ID_JB"), first)) {
        qryFilteredJB.First();
        first = qryFilteredJB.IsEmpty() ? 0 : qryFilteredJB.FieldByName("ID_JB").AsInteger();
    }
    // Done before SetUnit, so that the remarks already follow the transfer list when it is filled
    // for the first time.
    if (window_ == TZapWindow::Transfers) setupTransferRemarks();
    SetUnit(first);
    return true;
}

// The remarks are edited straight in the transfer's own database row, apart from the in-memory
// line editor. The query is a detail of qryPrzelewy by ID_PRZELEW, so it shows the row of the
// current transfer.
void TdtmZapotrzPrzel::setupTransferRemarks()
{
    data::QueryDataSet& r = qryPrzelewUwagi;
    r.SetSql(s("SELECT ID_PRZELEW, STATUS, UWAGI FROM PB_PRZELEWY WHERE ID_PRZELEW = :ID_PRZELEW"));
    r.SetUpdateTable(s("PB_PRZELEWY"), s("ID_PRZELEW"));
    r.SetMasterSource(&qryPrzelewy, s("ID_PRZELEW"), s("ID_PRZELEW"));
    // Only the remarks of a working transfer the user may change, outside the line editor.
    r.BeforeEdit = [this](data::DataSet&) {
        if (transferEdit_ || !TransferButtons().units) throw data::Abort();
    };
    // The row as read under the lock: a transfer approved meanwhile keeps its remarks.
    r.AfterEdit = [this](data::DataSet& d) {
        if (d.FieldByName("STATUS").AsInteger() != zsApproved) return;
        // Cancelled before the throw, so that the row does not stay in edit mode; the window is
        // told in between and can bring its controls up to date.
        d.Cancel();
        if (OnTransferClosed) OnTransferClosed();
        throw data::StateChanged(kTransferRemarksClosed);
    };
    // A row here is the transfer itself, so an insert or delete through the remarks would create
    // or remove a whole transfer. Those go through NewTransfer and DeleteTransfer, which check
    // rights first.
    r.BeforeInsert = [](data::DataSet&) { throw data::Abort(); };
    r.BeforeDelete = [](data::DataSet&) { throw data::Abort(); };
    r.Open();
}

// True also when nothing is being edited, so callers can use it as a plain condition. They put it
// last in their checks: an action refused for another reason then leaves the typed remarks open.
bool TdtmZapotrzPrzel::PostTransferRemarks()
{
    data::QueryDataSet& r = qryPrzelewUwagi;
    if (!r.Active() || !r.IsEditing()) return true;
    return ui::runDataAction([&] { r.Post(); });
}

// True only when typed remarks were actually dropped.
bool TdtmZapotrzPrzel::ForgetTransferRemarks()
{
    data::QueryDataSet& r = qryPrzelewUwagi;
    if (!r.Active() || !r.IsEditing()) return false;
    r.Cancel();
    return true;
}

// Unit 0 means no unit: Reload then uses empty figures and leaves the lists empty.
void TdtmZapotrzPrzel::SetUnit(int idJb)
{
    unit_ = idJb;
    if (unit_) qryFilteredJB.Locate(s("ID_JB"), unit_);
    Reload();
}

// Month 0 is the whole year, and values outside 0 to 12 become 0, so both -1 and 13 show every
// month. The plan date is moved only in the demand window, and before Reload, because the figures
// are read as of that date.
void TdtmZapotrzPrzel::SetMonth(int item)
{
    month_ = item < 0 || item > 12 ? 0 : item;
    if (window_ == TZapWindow::Demands) work_->SetPlanDate(PlanDateForMonth(work_->Rok(), month_));
    Reload();
}

// Any item other than 0 counts as the second flow.
void TdtmZapotrzPrzel::SetFlow(int item)
{
    flow_ = item == 0 ? 0 : 1;
    Reload();
}

// The figures are read once and shared by all the rows built from them, so the lists agree with
// each other. Demands are filled before transfers, since each transfer row shows what was paid on
// the current demand.
void TdtmZapotrzPrzel::Reload()
{
    if (!work_) return;
    // Remarks typed for the transfer shown go into its row before anything is read again.
    qryPrzelewUwagi.PostPending();
    figures_ = unit_ ? work_->ReadFigures(unit_) : TZapFigures{};
    fillDemands();
    if (window_ == TZapWindow::Transfers) fillTransfers();
}

// ---- Demands ----

void TdtmZapotrzPrzel::fillDemands()
{
    // Remembered before the table is emptied, so that the user stays on the same demand after a
    // reload.
    const int keep = CurrentDemand();
    // Each appended row would fire the handler and rebuild the editor. It is set aside while the
    // list is filled, and the editor is rebuilt once at the end.
    auto scroll = std::move(qryZapotrz.AfterScroll);
    qryZapotrz.AfterScroll = nullptr;
    qryZapotrz.EmptyTable();
    loadedHeaders_.clear();
    const QString flow = CurrentFlowLetter();
    if (unit_) {
        // The transfer window lists approved demands only, as transfers pay approved lines. Each
        // header is also kept as read in loadedHeaders_, which UpdateDemandHeader needs to tell
        // what the user changed.
        for (const TDemandHeader& h : work_->Demands(unit_, month_, window_ == TZapWindow::Transfers)) {
            loadedHeaders_.insert(h.id, h);
            const TDemandFigures f = DemandFiguresOf(figures_, h.id, h.okres, flow);
            qryZapotrz.Append();
            qryZapotrz.FieldByName("ID_ZAPOTRZEB").SetValue(h.id);
            qryZapotrz.FieldByName("PREFIX").SetValue(h.prefix);
            qryZapotrz.FieldByName("NUMER").SetValue(h.numer);
            qryZapotrz.FieldByName("POSTFIX").SetValue(h.postfix);
            qryZapotrz.FieldByName("OKRES").SetValue(h.okres ? QVariant(h.okres) : QVariant());
            qryZapotrz.FieldByName("STATUS").SetValue(h.status);
            qryZapotrz.FieldByName("DATA").SetValue(h.data);
            qryZapotrz.FieldByName("WYSLANE").SetValue(h.wyslane.isValid() ? QVariant(h.wyslane) : QVariant());
            qryZapotrz.FieldByName("UWAGI").SetValue(h.uwagi);
            setDecimal(qryZapotrz, "c_Harm", f.harm);
            setDecimal(qryZapotrz, "c_Budzet", f.budzet);
            setDecimal(qryZapotrz, "c_WARTOSC", f.wartosc);
            setDecimal(qryZapotrz, "c_PRZELANO", f.przelano);
            setDecimal(qryZapotrz, "c_PRZELANO_DRM", f.przelanoDrm);
            setDecimal(qryZapotrz, "c_ZATW", f.zatw);
            setDecimal(qryZapotrz, "C_PRZELANO_PLAN", f.przelanoPlan);
            qryZapotrz.FieldByName("c_NUMER").SetValue(h.Number());
            qryZapotrz.FieldByName("c_Miesiac").SetValue(MonthName(h.okres));
            qryZapotrz.FieldByName("c_Status").SetValue(DemandStatusText(h.status));
            qryZapotrz.FieldByName("ROK").SetValue(work_->Rok());
            qryZapotrz.Post();
        }
    }
    // The earlier demand may be gone, for example deleted or outside the newly chosen month; then
    // the first one becomes current.
    if (!keep || !qryZapotrz.Locate(s("ID_ZAPOTRZEB"), keep)) qryZapotrz.First();
    qryZapotrz.AfterScroll = std::move(scroll);
    if (window_ == TZapWindow::Demands) RebuildDemandEditor();
    else FillDemandLinesInView();
}

void TdtmZapotrzPrzel::FillDemandLinesInView()
{
    qryZapotrzPoz.EmptyTable();
    const int id = CurrentDemand();
    if (!id) return;
    const QString flow = CurrentFlowLetter();
    // The paid amounts are keyed by demand, then chapter; for demand 17 each key starts with
    // "17|".
    const QString demand = QString::number(id) + QLatin1Char('|');
    std::vector<TDayRow> lines = work_->StoredLines(id);
    // A stable sort groups the lines by section and chapter and keeps the order in which they were
    // read within a chapter.
    std::stable_sort(lines.begin(), lines.end(), [](const TDayRow& a, const TDayRow& b) {
        return std::tie(a.dzial, a.rozdzial) < std::tie(b.dzial, b.rozdzial);
    });
    for (const TDayRow& l : lines) {
        if (l.przeplyw != flow || l.wartosc.units() == 0) continue;
        qryZapotrzPoz.Append();
        fillDayRow(qryZapotrzPoz, l, id);
        // This is the sum paid on the whole chapter of the demand, not on the single day. With
        // days of 100 and 200 in one chapter and 150 paid, both rows show 150, so the column must
        // not be added up.
        qryZapotrzPoz.FieldByName("c_PRZELANO")
            .SetAsDecimal(TZapFigures::get(figures_.demandPaidChapter, demand + ChapterKey(l.przeplyw, l.dzial, l.rozdzial)));
        qryZapotrzPoz.Post();
    }
    qryZapotrzPoz.First();
}

// 0 means that no demand is current; the guards in the other methods rely on it.
int TdtmZapotrzPrzel::CurrentDemand() const
{
    return qryZapotrz.Active() && !qryZapotrz.IsEmpty() ? qryZapotrz.FieldByName("ID_ZAPOTRZEB").AsInteger() : 0;
}

int TdtmZapotrzPrzel::CurrentDemandStatus() const
{
    return qryZapotrz.Active() && !qryZapotrz.IsEmpty() ? qryZapotrz.FieldByName("STATUS").AsInteger() : 0;
}

// Without a month of its own the demand takes the month chosen in the window. If that is 0 too,
// work_ refuses it with a message and 0 comes back.
int TdtmZapotrzPrzel::NewDemand(int okres, const QString& prefix, const QString& numer, const QString& postfix)
{
    if (!unit_ || unitRight(unit_) != core::rlReadWrite) return 0;  // a unit only read gets no demand
    const int id = work_->NewDemand(unit_, okres ? okres : month_, prefix, numer, postfix);
    if (id) {
        Reload();
        // Reload returns to the demand that was current before, so the new one has to be looked
        // up. It is not in the list when its month differs from the chosen one: with March chosen,
        // a demand for May is stored but not shown.
        qryZapotrz.Locate(s("ID_ZAPOTRZEB"), id);
    }
    return id;
}

bool TdtmZapotrzPrzel::UpdateDemandHeader(const QString& prefix, const QString& numer, const QString& postfix, int okres,
                                          const QString& uwagi)
{
    const int id = CurrentDemand();
    if (!id || demandEdit_ || !DemandButtons().headerEditors || !loadedHeaders_.contains(id)) return false;
    // A reference into loadedHeaders_, which Reload empties, so it must not be used after that
    // call; the key is held separately in `id`.
    const TDemandHeader& loaded = loadedHeaders_[id];
    TDemandHeader typed = loaded;  // the header with what the editors hold
    // Assigned by position, so both lists must keep the same order. Fields that are not named,
    // such as the status and dates, keep their loaded values and count as unchanged.
    std::tie(typed.prefix, typed.numer, typed.postfix, typed.okres, typed.uwagi) = std::tie(prefix, numer, postfix, okres, uwagi);
    if (!work_->UpdateDemandHeader(loaded, typed)) return false;
    Reload();
    qryZapotrz.Locate(s("ID_ZAPOTRZEB"), id);
    return true;
}

bool TdtmZapotrzPrzel::DeleteDemand()
{
    const int id = CurrentDemand();
    if (!id || CurrentDemandStatus() == zsApproved || demandEdit_) return false;
    if (!ui::dialogs().confirmIrreversible(kDeleteQuestion)) return false;
    const bool ok = work_->DeleteDemand(id);
    // Reloaded after a failure as well, because a refusal can mean that another workstation has
    // changed or approved the demand.
    Reload();
    return ok;
}

// Replaces the lines and days with the stored state of the current demand, so anything typed is
// lost. Both flows are loaded and the filters pick one. Without a current demand both tables stay
// empty.
void TdtmZapotrzPrzel::RebuildDemandEditor()
{
    // Filters are off during filling, since the day filter depends on a current line that does not
    // exist yet.
    memZapotrzPoz.SetFiltered(false);
    memZapPozDays.SetFiltered(false);
    auto scroll = std::move(memZapotrzPoz.AfterScroll);
    memZapotrzPoz.AfterScroll = nullptr;
    memZapotrzPoz.EmptyTable();
    memZapPozDays.EmptyTable();
    loadedDays_.clear();
    const int id = CurrentDemand();
    if (id) {
        const int okres = qryZapotrz.FieldByName("OKRES").AsInteger();
        const std::vector<TDayRow> stored = work_->StoredLines(id);
        // Kept untouched while the user edits: SaveDemand compares the editor with these rows to
        // find what to write and what another workstation changed.
        loadedDays_ = stored;
        for (const TDemandLine& l : BuildDemandLines(work_->PlanChapters(unit_), figures_, id, okres, stored)) {
            memZapotrzPoz.Append();
            memZapotrzPoz.FieldByName("ID_ZAPOTRZEB").SetValue(id);
            memZapotrzPoz.FieldByName("DZIAL").SetValue(l.dzial);
            memZapotrzPoz.FieldByName("ROZDZIAL").SetValue(l.rozdzial);
            memZapotrzPoz.FieldByName("PRZEPLYW").SetValue(l.przeplyw);
            memZapotrzPoz.FieldByName("WARTOSC").SetAsDecimal(l.wartosc);
            memZapotrzPoz.FieldByName("c_HARM").SetAsDecimal(l.cHarm);
            memZapotrzPoz.FieldByName("c_BUDZET").SetAsDecimal(l.cBudzet);
            memZapotrzPoz.FieldByName("c_PRZELANO").SetAsDecimal(l.cPrzelano);
            memZapotrzPoz.FieldByName("c_PRZELANO_DRM").SetAsDecimal(l.cPrzelanoDrm);
            memZapotrzPoz.FieldByName("C_PRZELANO_PLAN").SetAsDecimal(l.cPrzelanoPlan);
            memZapotrzPoz.FieldByName("c_ZATW").SetAsDecimal(l.cZatw);
            memZapotrzPoz.Post();
        }
        for (const TDayRow& d : stored) {
            memZapPozDays.Append();
            fillDayRow(memZapPozDays, d, id);
            memZapPozDays.Post();
        }
    }
    memZapotrzPoz.AfterScroll = std::move(scroll);
    refilterEditor();
}

// The lines come first, because the day filter compares with whichever line is current after they
// are filtered.
void TdtmZapotrzPrzel::refilterEditor()
{
    memZapotrzPoz.SetFiltered(true);
    memZapotrzPoz.Refilter();
    memZapotrzPoz.First();
    memZapPozDays.SetFiltered(true);
    memZapPozDays.Refilter();
    memZapPozDays.First();
}

// A demand is inserted through the first navigator when the current one cannot be edited or there
// is none, and through the second when it can. For an approved demand in a unit the user may
// write, everything is off except the first navigator's insert. Without write access to the unit
// neither inserts.
TDemandButtons TdtmZapotrzPrzel::DemandButtons()
{
    TDemandButtons b;
    const bool unitWrite = unit_ && unitRight(unit_) == core::rlReadWrite;
    if (CurrentDemand()) {
        const bool editable = CurrentDemandStatus() != zsApproved && right(s("R_Zap")) == core::rlReadWrite && unitWrite;
        b.edit = b.approve = b.headerEditors = b.secondNavigator = editable;
        b.firstNavigatorInsert = !editable;
    } else {
        b.firstNavigatorInsert = true;
    }
    if (!unitWrite) {
        b.firstNavigatorInsert = false;
        b.secondNavigator = false;
    }
    if (right(s("R_Zap1")) == core::rlNone) b.approve = false;  // the button is hidden
    return b;
}

// Sets the flag that keeps scrolling from rebuilding the editor. The rows need no reload, as they
// already hold the current demand.
bool TdtmZapotrzPrzel::EnterDemandEditMode()
{
    if (demandEdit_ || !DemandButtons().edit) return false;
    demandEdit_ = true;
    return true;
}

// Returns the lines of both flows, since forEachRow lifts the filter; whoever wants one flow has
// to select it. The const_cast is needed because the walk moves the cursor, which is put back
// afterwards.
std::vector<TDemandLine> TdtmZapotrzPrzel::editorLines() const
{
    std::vector<TDemandLine> out;
    forEachRow(const_cast<data::MemTable&>(memZapotrzPoz), [&](data::DataSet& r) {
        TDemandLine l;
        l.dzial = r.FieldByName("DZIAL").AsString();
        l.rozdzial = r.FieldByName("ROZDZIAL").AsString();
        l.przeplyw = r.FieldByName("PRZEPLYW").AsString();
        l.wartosc = dec(r, "WARTOSC");
        l.cHarm = dec(r, "c_HARM");
        l.cBudzet = dec(r, "c_BUDZET");
        l.cZatw = dec(r, "c_ZATW");
        l.cPrzelano = dec(r, "c_PRZELANO");
        l.cPrzelanoDrm = dec(r, "c_PRZELANO_DRM");
        l.cPrzelanoPlan = dec(r, "C_PRZELANO_PLAN");
        out.push_back(l);
    });
    return out;
}

// Returns the days of every line in both flows, not only those on screen. A day added by
// SetDayAmount has no ID_ZAPOTRZEB_POZ set, as it is not stored yet.
std::vector<TDayRow> TdtmZapotrzPrzel::editorDays() const
{
    std::vector<TDayRow> out;
    forEachRow(const_cast<data::MemTable&>(memZapPozDays), [&](data::DataSet& r) {
        out.push_back({r.FieldByName("ID_ZAPOTRZEB_POZ").AsInteger(), r.FieldByName("DZIAL").AsString(), r.FieldByName("ROZDZIAL").AsString(),
                       r.FieldByName("PRZEPLYW").AsString(), r.FieldByName("DZIEN").AsDate(), dec(r, "WARTOSC")});
    });
    return out;
}

// The shared save of both editors. A row still being typed is posted first, because `save`
// collects the amounts from the table. The edit flag is cleared before Reload, so that the
// transfer filter hides unused lines again when the table is rebuilt.
bool TdtmZapotrzPrzel::saveEditor(bool& editing, data::DataSet& rows, const std::function<TZapResult()>& save)
{
    if (!editing) return false;
    if (rows.IsEditing()) rows.Post();
    if (save() != TZapResult::Done) return false;  // stays in edit mode with what was typed
    editing = false;
    Reload();
    return true;
}

// The flag is cleared before the rebuild for the same reason as in saveEditor: the transfer filter
// reads it.
void TdtmZapotrzPrzel::discardEditor(bool& editing, data::DataSet& rows, void (TdtmZapotrzPrzel::*rebuild)())
{
    if (rows.IsEditing()) rows.Cancel();
    editing = false;
    (this->*rebuild)();  // the stored amounts again
}

// `allowed` is worked out by the caller before the question appears. The figures themselves are
// checked inside `approve`, after the user has agreed.
bool TdtmZapotrzPrzel::approveAsked(bool allowed, const QString& question, const std::function<TZapResult()>& approve)
{
    if (!allowed) return false;
    if (!ui::dialogs().confirmIrreversible(question)) return false;
    if (approve() != TZapResult::Done) return false;
    Reload();
    return true;
}

bool TdtmZapotrzPrzel::SaveDemand()
{
    return saveEditor(demandEdit_, memZapPozDays, [this] {
        return work_->SaveDemand(unit_, CurrentDemand(), editorLines(), editorDays(), loadedDays_, CurrentFlowLetter(), ConfirmByDialog());
    });
}

void TdtmZapotrzPrzel::DiscardDemand() { discardEditor(demandEdit_, memZapPozDays, &TdtmZapotrzPrzel::RebuildDemandEditor); }

bool TdtmZapotrzPrzel::ApproveDemand()
{
    const int id = CurrentDemand();
    if (!approveAsked(id && !demandEdit_ && DemandButtons().approve, kAskApproveDemand,
                      [&] { return work_->ApproveDemand(unit_, id, CurrentFlowLetter(), ConfirmByDialog()); }))
        return false;
    qryZapotrz.First();  // the list starts again from its first demand
    return true;
}

// Invalid when there is no demand or its month is not 1 to 12; checkDemandDay then refuses every
// day.
QDate TdtmZapotrzPrzel::DemandFirstDay() const
{
    if (!CurrentDemand()) return {};
    const int okres = qryZapotrz.FieldByName("OKRES").AsInteger();
    return okres >= 1 && okres <= 12 ? QDate(work_->Rok().toInt(), okres, 1) : QDate();
}

// Compares year and month, so a demand for February 2026 takes the 1st to the 28th of that month.
// A refused day is reported here, and callers only have to stop.
bool TdtmZapotrzPrzel::checkDemandDay(const QDate& day) const
{
    const QDate first = DemandFirstDay();
    if (first.isValid() && day.year() == first.year() && day.month() == first.month()) return true;
    ui::dialogs().error(DayOutsideDemandMonthText(day, first));
    return false;
}

// Adds up the line's days afresh instead of adjusting the old total, so it is right after an
// added, changed or deleted day alike. Days of 100 and 50 give 150. It needs a current line, which
// its callers check.
void TdtmZapotrzPrzel::updateLineTotal()
{
    const QString flow = memZapotrzPoz.FieldByName("PRZEPLYW").AsString(), dzial = memZapotrzPoz.FieldByName("DZIAL").AsString(),
                  rozdzial = memZapotrzPoz.FieldByName("ROZDZIAL").AsString();
    memZapotrzPoz.Edit();
    memZapotrzPoz.FieldByName("WARTOSC").SetAsDecimal(LineTotal(editorDays(), flow, dzial, rozdzial));
    memZapotrzPoz.Post();
}

// Sets, replaces or removes the amount of one day on the current line. The month is checked before
// anything changes, so a refused day leaves the editor as it was. A zero for a day that is not
// there adds no row.
bool TdtmZapotrzPrzel::SetDayAmount(const QDate& day, const Decimal& amount)
{
    if (!demandEdit_ || memZapotrzPoz.IsEmpty()) return false;
    if (!checkDemandDay(day)) return false;
    const bool found = memZapPozDays.Locate(s("DZIEN"), day);
    // 0 takes the day off the line; a stored day goes at the next save.
    if (amount == Decimal(0, 4)) {
        if (found) memZapPozDays.Delete();
        updateLineTotal();
        return true;
    }
    if (found) {
        memZapPozDays.Edit();
    } else {
        memZapPozDays.Append();
        // A new day copies flow, section and chapter from the current line. They are what ties it
        // to that line, both in the day filter and in the line total.
        memZapPozDays.FieldByName("ID_ZAPOTRZEB").SetValue(CurrentDemand());
        memZapPozDays.FieldByName("DZIAL").SetValue(memZapotrzPoz.FieldByName("DZIAL").AsString());
        memZapPozDays.FieldByName("ROZDZIAL").SetValue(memZapotrzPoz.FieldByName("ROZDZIAL").AsString());
        memZapPozDays.FieldByName("PRZEPLYW").SetValue(memZapotrzPoz.FieldByName("PRZEPLYW").AsString());
        memZapPozDays.FieldByName("DZIEN").SetValue(day);
    }
    memZapPozDays.FieldByName("WARTOSC").SetAsDecimal(amount);
    memZapPozDays.Post();
    updateLineTotal();
    return true;
}

// Counts the days as they stand in the editor, those of other lines included, but only in the
// chosen flow.
Decimal TdtmZapotrzPrzel::EditedDemandTotal() const
{
    Decimal total(0, 4);
    const QString flow = CurrentFlowLetter();
    for (const TDayRow& d : editorDays())
        if (d.przeplyw == flow) total += d.wartosc;
    return total;
}

bool TdtmZapotrzPrzel::RemoveDay()
{
    if (!demandEdit_ || memZapotrzPoz.IsEmpty() || memZapPozDays.IsEmpty()) return false;
    // Values being typed belong to the row about to go, so they are dropped rather than posted.
    if (memZapPozDays.IsEditing()) memZapPozDays.Cancel();
    memZapPozDays.Delete();
    updateLineTotal();
    return true;
}

// The line total is not recalculated, because the amount stays on the same line and only its date
// moves. Moving 31 January by one day gives 1 February, which is refused.
bool TdtmZapotrzPrzel::MoveDay(int days)
{
    if (!demandEdit_ || memZapPozDays.IsEmpty()) return false;
    const QDate day = memZapPozDays.FieldByName("DZIEN").AsDate().addDays(days);
    if (!checkDemandDay(day)) return false;
    memZapPozDays.Edit();
    memZapPozDays.FieldByName("DZIEN").SetValue(day);
    memZapPozDays.Post();
    return true;
}

// Works from the stored lines, so days typed but not yet saved are not marked.
QStringList TdtmZapotrzPrzel::DemandDays() const
{
    // Days on which the demand has lines, with the flows it has on them.
    std::vector<TDemandDay> days;
    for (const TPrintDay& d : PrintDays()) days.push_back({d.dzien, d.dochody.has_value(), d.wydatki.has_value()});
    return MarkDemandDays(days, flow_ == 0);
}

// The list is empty when the unit has no row. The numbers passed to v() are positions in the
// SELECT, so a column may be added only at its end without renumbering them.
QStringList TdtmZapotrzPrzel::AddressLines(int idJb) const
{
    db::Statement st(slwB_.DB(), s("SELECT NAZWA, MIASTO, PNA, POCZTA, ULICA, TEL1, NIP, REGON, REGON2 FROM PB_S_JB WHERE ID_JB = :J"));
    st.bind(s("J"), idJb);
    st.execute();
    QStringList lines;
    if (st.next()) {
        const auto v = [&st](int i) { return st.value(i).toString().trimmed(); };
        lines << v(0) << v(1) << v(2) + QLatin1Char(' ') + v(3) + QStringLiteral(", ") + v(4) << QStringLiteral("tel. ") + v(5)
              << QStringLiteral("NIP ") + v(6) + QStringLiteral("REGON ") + v(7) + v(8);
    }
    st.close();
    return lines;
}

QString TdtmZapotrzPrzel::DemandFooterText() const
{
    if (CurrentDemand() == 0) return {};
    const QString city = slwB_.DB().scalar(s("SELECT MIASTO FROM PB_S_JB WHERE ID_JB = :J"), {{s("J"), unit_}}).toString().trimmed();
    const QDate day = qryZapotrz.FieldByName("DATA").Value().toDate();
    // As the print's date field shows a date.
    return city + s(", dnia ") + (day.isValid() ? day.toString(data::kDateFormat) : QString());
}

// Adds the stored lines into one entry per date, in date order because QMap sorts its keys. Flow D
// goes to income and any other to expenditure. Two D lines of 100 and 50 on one day give income of
// 150, and expenditure stays empty rather than 0, which is how DemandDays knows the flows of a
// day.
std::vector<TPrintDay> TdtmZapotrzPrzel::PrintDays() const
{
    const int id = CurrentDemand();
    if (!id) return {};
    QMap<QDate, TPrintDay> days;
    for (const TDayRow& d : work_->StoredLines(id)) {
        TPrintDay& day = days[d.dzien];
        day.dzien = d.dzien;
        std::optional<Decimal>& slot = d.przeplyw == s("D") ? day.dochody : day.wydatki;
        slot = slot.value_or(Decimal(0, 4)) + d.wartosc;
    }
    return {days.begin(), days.end()};
}

bool TdtmZapotrzPrzel::PrepareDemandPrint(report::Report& r, const QString& frmPath, const QString& nadawca, const QString& adresat,
                                          bool ksie, bool dyr)
{
    const int id = CurrentDemand();
    if (!id) return false;
    const QString path = QDir(frmPath).filePath(s("Zap.fr3"));
    if (!r.LoadFromFile(path)) {
        ui::dialogs().error(s("Brak pliku wzoru wydruku: ") + path);
        return false;
    }
    // The current demand as one row, with its figures.
    if (!memPrintDemand.Active()) {
        // The print table takes its columns from qryZapotrz once, in the same order. The values
        // below are copied by position and rely on that.
        for (int i = 0; i < qryZapotrz.FieldCount(); ++i) memPrintDemand.AddField(qryZapotrz.FieldAt(i).Def());
        memPrintDemand.Open();
    }
    memPrintDemand.EmptyTable();
    memPrintDemand.Append();
    for (int i = 0; i < qryZapotrz.FieldCount(); ++i) memPrintDemand.FieldAt(i).SetValue(qryZapotrz.FieldAt(i).Value());
    memPrintDemand.Post();
    // Its days with the income and expenditure of each.
    if (!memPrintDays.Active()) {
        addFields(memPrintDays, {{"DZIEN", FieldType::Date}, {"DOCHODY", FieldType::Decimal}, {"WYDATKI", FieldType::Decimal}});
        memPrintDays.Open();
    }
    memPrintDays.EmptyTable();
    for (const TPrintDay& day : PrintDays()) {
        memPrintDays.Append();
        memPrintDays.FieldByName("DZIEN").SetValue(day.dzien);
        // A day without income or without expenditure prints an empty field, not 0.00.
        setDecimal(memPrintDays, "DOCHODY", day.dochody);
        setDecimal(memPrintDays, "WYDATKI", day.wydatki);
        memPrintDays.Post();
    }
    memPrintDays.First();
    qryPrintUnit.SetSql(s("SELECT * FROM PB_S_JB WHERE ID_JB = :J"));
    qryPrintUnit.SetParam(s("J"), unit_);
    qryPrintUnit.SetReadOnly(true);
    qryPrintUnit.Open();
    r.SetDataSet(s("Zapotrzebowanie"), &memPrintDemand);
    r.SetDataSet(s("Pozycje"), &memPrintDays);
    r.SetDataSet(s("Jednostka"), &qryPrintUnit);
    r.SetVariable(s("Nadawca"), nadawca);
    r.SetVariable(s("Adresat"), adresat);
    r.SetVariable(s("Ksie"), ksie);
    r.SetVariable(s("Dyr"), dyr);
    return true;
}

// Unit 0 asks for all units, and the range up to 31 December covers the year. The rows are already
// limited to the chosen flow, so both marks are set. Only neighbouring rows are compared, so a day
// is listed once as long as its rows come together.
QStringList TdtmZapotrzPrzel::AllUnitsDays() const
{
    std::vector<TDemandDay> days;
    for (const TDayViewRow& r : work_->DayView(0, QDate(work_->Rok().toInt(), 12, 31), true, CurrentFlowLetter()))
        if (days.empty() || days.back().day != r.dzien) days.push_back({r.dzien, true, true});
    return MarkDemandDays(days, flow_ == 0);
}

// ---- Transfers ----

void TdtmZapotrzPrzel::fillTransfers()
{
    const int keep = CurrentTransfer();
    auto scroll = std::move(qryPrzelewy.AfterScroll);
    qryPrzelewy.AfterScroll = nullptr;
    // The remarks' row follows the transfer once the list is filled, not at every row added.
    qryPrzelewy.DisableControls();
    qryPrzelewy.EmptyTable();
    const QString flow = CurrentFlowLetter();
    // This figure belongs to the current demand and not to a transfer, so each row below gets the
    // same amount.
    const Decimal przelano = TZapFigures::get(figures_.demandPaid, QString::number(CurrentDemand()) + QLatin1Char('|') + flow);
    if (unit_) {
        // DISTINCT folds a transfer's lines into one row per flow: three lines of one flow give
        // one row. The left joins keep a transfer that has no lines yet, with an empty flow.
        db::Statement st(slwB_.DB(), s("SELECT DISTINCT P.ID_PRZELEW, P.ID_OD, P.ID_DO, P.STATUS, P.DATA, P.WYSLANE, ZP.PRZEPLYW"
                                       " FROM PB_PRZELEWY P"
                                       " LEFT JOIN PB_PRZELEWY_ZAPOTRZEB PZ ON PZ.ID_PRZELEW = P.ID_PRZELEW"
                                       " LEFT JOIN PB_ZAPOTRZEB_POZ ZP ON ZP.ID_ZAPOTRZEB_POZ = PZ.ID_ZAPOTRZEB_POZ"
                                       " WHERE (P.ID_OD = :J OR P.ID_DO = :J) AND P.ROK = :R ORDER BY P.DATA, P.ID_PRZELEW"));
        st.bind(s("J"), unit_);
        st.bind(s("R"), work_->Rok());
        st.execute();
        while (st.next()) {
            const QString f = st.value(6).toString().trimmed();
            // A transfer without lines has no flow and is listed under both; otherwise a new one
            // could not be found and filled.
            if (!f.isEmpty() && f != flow) continue;
            const int id = st.value(0).toInt();
            const int status = st.value(3).toInt();
            qryPrzelewy.Append();
            qryPrzelewy.FieldByName("ID_PRZELEW").SetValue(id);
            qryPrzelewy.FieldByName("ID_OD").SetValue(st.value(1));
            qryPrzelewy.FieldByName("ID_DO").SetValue(st.value(2));
            qryPrzelewy.FieldByName("STATUS").SetValue(status);
            qryPrzelewy.FieldByName("DATA").SetValue(st.value(4));
            qryPrzelewy.FieldByName("WYSLANE").SetValue(st.value(5));
            qryPrzelewy.FieldByName("PRZEPLYW").SetValue(f);
            qryPrzelewy.FieldByName("c_Zapotrz").SetAsDecimal(figures_.transferDemanded.value(id, Decimal(0, 4)));
            qryPrzelewy.FieldByName("c_Przelano").SetAsDecimal(przelano);
            qryPrzelewy.FieldByName("c_Wartosc").SetAsDecimal(
                TZapFigures::get(figures_.transferTotal, QString::number(id) + QLatin1Char('|') + flow));
            qryPrzelewy.FieldByName("c_STATUS").SetValue(TransferStatusText(status));
            qryPrzelewy.Post();
        }
        st.close();
    }
    // The cursor is placed while the controls are still off, so the remarks are read for the final
    // transfer only.
    if (!keep || !qryPrzelewy.Locate(s("ID_PRZELEW"), keep)) qryPrzelewy.First();
    qryPrzelewy.EnableControls();
    qryPrzelewy.AfterScroll = std::move(scroll);
    RebuildTransferEditor();
}

int TdtmZapotrzPrzel::CurrentTransfer() const
{
    return qryPrzelewy.Active() && !qryPrzelewy.IsEmpty() ? qryPrzelewy.FieldByName("ID_PRZELEW").AsInteger() : 0;
}

int TdtmZapotrzPrzel::TransferDemand() const { return CurrentDemand(); }

// The general right to transfers is not enough; the unit, which pays in a new transfer, must be
// writable too.
bool TdtmZapotrzPrzel::MayMakeTransfer() { return unit_ && right(s("R_Prz")) == core::rlReadWrite && UnitWritable(unit_); }

// Remarks typed for the current transfer are stored first; if that fails, no transfer is made.
int TdtmZapotrzPrzel::NewTransfer()
{
    if (transferEdit_ || !MayMakeTransfer() || !PostTransferRemarks()) return 0;
    const int id = work_->NewTransfer(unit_);
    if (id) {
        Reload();
        qryPrzelewy.Locate(s("ID_PRZELEW"), id);
    }
    return id;
}

bool TdtmZapotrzPrzel::DeleteTransfer()
{
    const int id = CurrentTransfer();
    if (!id || transferEdit_ || !TransferButtons().remove || !PostTransferRemarks()) return false;
    if (!ui::dialogs().confirmIrreversible(kDeleteQuestion)) return false;
    const bool ok = work_->DeleteTransfer(id);
    Reload();
    return ok;
}

bool TdtmZapotrzPrzel::SetTransferUnits(int idOd, int idDo)
{
    const int id = CurrentTransfer();
    // The sender stays a unit the user writes.
    if (!id || transferEdit_ || !TransferButtons().units || !UnitWritable(idOd) || !PostTransferRemarks()) return false;
    // The units as the list read them, not as they are in the database now. The difference between
    // the two is how a change from another workstation is noticed.
    const TTransferUnits loaded{qryPrzelewy.FieldByName("ID_OD").AsInteger(), qryPrzelewy.FieldByName("ID_DO").AsInteger()};
    if (!work_->SetTransferUnits(id, loaded, {idOd, idDo})) return false;
    Reload();
    qryPrzelewy.Locate(s("ID_PRZELEW"), id);
    return true;
}

void TdtmZapotrzPrzel::RebuildTransferEditor()
{
    memPrzelewyPoz.SetFiltered(false);
    memPrzelewyPoz.EmptyTable();
    loadedTransfer_.clear();
    const int id = CurrentTransfer();
    if (id) {
        // Kept as loaded for two uses: SaveTransfer compares with it, and EditedTransferTotal
        // takes its amounts out of the stored total.
        loadedTransfer_ = work_->TransferRows(unit_, id, month_, CurrentFlowLetter(), figures_);
        for (const TTransferRow& r : loadedTransfer_) {
            memPrzelewyPoz.Append();
            // A key of 0 means that the demand line is not part of this transfer yet, so the field
            // stays empty.
            memPrzelewyPoz.FieldByName("ID_PRZELEW_POZ").SetValue(r.idPrzelewPoz ? QVariant(r.idPrzelewPoz) : QVariant());
            memPrzelewyPoz.FieldByName("ID_PRZELEW").SetValue(id);
            memPrzelewyPoz.FieldByName("ID_ZAPOTRZEB").SetValue(r.idZapotrzeb);
            memPrzelewyPoz.FieldByName("ID_ZAPOTRZEB_POZ").SetValue(r.idZapotrzebPoz);
            memPrzelewyPoz.FieldByName("USED").SetValue(r.used);
            memPrzelewyPoz.FieldByName("NUMER_ZAP").SetValue(r.numerZap);
            memPrzelewyPoz.FieldByName("OKRES").SetValue(r.okres);
            memPrzelewyPoz.FieldByName("DZIAL").SetValue(r.dzial);
            memPrzelewyPoz.FieldByName("ROZDZIAL").SetValue(r.rozdzial);
            memPrzelewyPoz.FieldByName("PRZEPLYW").SetValue(r.przeplyw);
            memPrzelewyPoz.FieldByName("DZIEN").SetValue(r.dzien);
            memPrzelewyPoz.FieldByName("HARM").SetAsDecimal(r.harm);
            memPrzelewyPoz.FieldByName("BUDZET").SetAsDecimal(r.budzet);
            memPrzelewyPoz.FieldByName("ZAPOTRZEB").SetAsDecimal(r.zapotrzeb);
            memPrzelewyPoz.FieldByName("ZREALIZOWANE").SetAsDecimal(r.zrealizowane);
            memPrzelewyPoz.FieldByName("WARTOSC").SetAsDecimal(r.wartosc);
            memPrzelewyPoz.FieldByName("PRZELEWY").SetAsDecimal(r.przelewy);
            memPrzelewyPoz.FieldByName("C_PRZELANO_PLAN").SetAsDecimal(r.cPrzelanoPlan);
            memPrzelewyPoz.Post();
        }
    }
    memPrzelewyPoz.SetFiltered(true);
    memPrzelewyPoz.Refilter();
    memPrzelewyPoz.First();
}

// The right is checked on the paying unit of the transfer, not on the unit chosen in the window. A
// transfer that the chosen unit only receives can therefore be listed and still be closed to
// editing.
TTransferButtons TdtmZapotrzPrzel::TransferButtons()
{
    TTransferButtons b;
    const int id = CurrentTransfer();
    if (!id) return b;
    const bool editable = qryPrzelewy.FieldByName("STATUS").AsInteger() != zsApproved && right(s("R_Prz")) == core::rlReadWrite &&
                          UnitWritable(qryPrzelewy.FieldByName("ID_OD").AsInteger());
    b.edit = b.approve = b.remove = b.units = editable;
    if (right(s("R_Prz1")) == core::rlNone) b.approve = false;
    return b;
}

// Includes lines that are not used, even when the filter hides them. The demand number, the day,
// ZAPOTRZEB and PRZELEWY are not copied and keep their defaults, so code taking these rows cannot
// count on them.
std::vector<TTransferRow> TdtmZapotrzPrzel::editorTransferRows() const
{
    std::vector<TTransferRow> out;
    // The rows in view: the editor holds only the chosen month and flow.
    forEachRow(const_cast<data::MemTable&>(memPrzelewyPoz), [&](data::DataSet& r) {
        TTransferRow t;
        t.idPrzelewPoz = r.FieldByName("ID_PRZELEW_POZ").AsInteger();
        t.idZapotrzeb = r.FieldByName("ID_ZAPOTRZEB").AsInteger();
        t.idZapotrzebPoz = r.FieldByName("ID_ZAPOTRZEB_POZ").AsInteger();
        t.used = r.FieldByName("USED").AsBoolean();
        t.okres = r.FieldByName("OKRES").AsInteger();
        t.dzial = r.FieldByName("DZIAL").AsString();
        t.rozdzial = r.FieldByName("ROZDZIAL").AsString();
        t.przeplyw = r.FieldByName("PRZEPLYW").AsString();
        t.harm = dec(r, "HARM");
        t.budzet = dec(r, "BUDZET");
        t.zrealizowane = dec(r, "ZREALIZOWANE");
        t.wartosc = dec(r, "WARTOSC");
        t.cPrzelanoPlan = dec(r, "C_PRZELANO_PLAN");
        out.push_back(t);
    });
    return out;
}

TTransferInfo TdtmZapotrzPrzel::TransferInfoRow() const { return TransferInfo(editorTransferRows()); }

// Remarks are posted before the flag is set, as their own editing is blocked while the lines are
// edited. The flag must be set before Refilter, because the filter reads it.
bool TdtmZapotrzPrzel::EnterTransferEditMode()
{
    if (transferEdit_ || !TransferButtons().edit || !PostTransferRemarks()) return false;
    transferEdit_ = true;
    memPrzelewyPoz.Refilter();  // rows not in use show too
    memPrzelewyPoz.First();
    return true;
}

// USED follows the amount through UsedAfterEdit, so the user does not mark a line separately.
void TdtmZapotrzPrzel::SetTransferAmount(const Decimal& amount)
{
    if (!transferEdit_ || memPrzelewyPoz.IsEmpty()) return;
    memPrzelewyPoz.Edit();
    memPrzelewyPoz.FieldByName("WARTOSC").SetAsDecimal(amount);
    memPrzelewyPoz.FieldByName("USED").SetValue(UsedAfterEdit(amount));
    memPrzelewyPoz.Post();
}

// With a stored total of 1000, used rows in view loaded with 300 and now holding 450, the result
// is 1000 - 300 + 450 = 1150. Lines of other months stay counted through the stored total. Rows
// not in use are left out on both sides.
Decimal TdtmZapotrzPrzel::EditedTransferTotal() const
{
    if (CurrentTransfer() == 0) return Decimal(0, 4);
    // The rows in view (the chosen month and flow) as loaded leave the stored total; as they stand
    // now, they come back into it.
    Decimal total = dec(qryPrzelewy, "c_Wartosc");
    for (const TTransferRow& r : loadedTransfer_)
        if (r.used) total -= r.wartosc;
    for (const TTransferRow& r : editorTransferRows())
        if (r.used) total += r.wartosc;
    return total;
}

// Passes the current demand along as well, since the rows are checked against its figures.
bool TdtmZapotrzPrzel::SaveTransfer()
{
    return saveEditor(transferEdit_, memPrzelewyPoz, [this] {
        return work_->SaveTransfer(unit_, CurrentTransfer(), TransferDemand(), month_, CurrentFlowLetter(), editorTransferRows(),
                                   loadedTransfer_, ConfirmByDialog());
    });
}

void TdtmZapotrzPrzel::DiscardTransfer() { discardEditor(transferEdit_, memPrzelewyPoz, &TdtmZapotrzPrzel::RebuildTransferEditor); }

// The remarks are posted while the condition is evaluated, before the question is asked, so they
// stay stored even if the user answers No.
bool TdtmZapotrzPrzel::ApproveTransfer()
{
    const int id = CurrentTransfer();
    return approveAsked(id && !transferEdit_ && TransferButtons().approve && PostTransferRemarks(), kAskApproveTransfer,
                        [&] { return work_->ApproveTransfer(unit_, id, TransferDemand(), month_, CurrentFlowLetter(), ConfirmByDialog()); });
}

// ---- Acquiring ----

bool AcquireDtmZapotrzPrzel(TZapWindow window)
{
    ReleaseDtmZapotrzPrzel();  // the two windows never share it: a left-over module goes first
    // From here the dictionary module is held, and each failing way out below gives it back. After
    // success it stays held until ReleaseDtmZapotrzPrzel.
    if (!dictionaries::AcquireDtmSlwB()) return false;
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    try {
        if (!UnitsAndResolutionsReady(slw)) {
            dictionaries::ReleaseDtmSlwB();
            return false;
        }
        auto module = std::make_unique<TdtmZapotrzPrzel>(slw, window);
        if (!module->Create()) {
            dictionaries::ReleaseDtmSlwB();
            return false;
        }
        g_module = std::move(module);
        return true;
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
        dictionaries::ReleaseDtmSlwB();
        return false;
    }
}

// Without a module nothing is released, so a repeated call does not give back the dictionary
// module twice.
void ReleaseDtmZapotrzPrzel()
{
    if (!g_module) return;
    // The module goes first, because its queries and references use the dictionary module and its
    // database.
    g_module.reset();
    dictionaries::ReleaseDtmSlwB();
}

}  // namespace tarvo::execution
