/*
 * Sets up the two memory tables of the position editor and keeps the values derived from them: the
 * sum of sources per position, its comparison with the position's amount, the row colours and the
 * column totals. The source table is linked to the position table by idd, so the source functions
 * work on the current position. A changed source sum is written back into the position's sZrFin,
 * which RowColour later reads for every row. The window learns of new results through callbacks,
 * each tested before the call because it may be unset.
 */
#include "unit_budget/positions/PlanPositionEditor.h"
#include "unit_budget/positions/PlanPositionEditorInternal.h"

#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <optional>

namespace tarvo::unit_budget {

using data::FieldDef;
using data::FieldKind;
using data::FieldType;

namespace {

// The stored fields of a position, in the table's order.
const std::vector<FieldDef>& positionFields()
{
    static const std::vector<FieldDef> defs = {
        FieldDef::data(s("JEDNOSTKA"), FieldType::String, 50), FieldDef::data(s("DZIAL"), FieldType::String, 3),
        FieldDef::data(s("ROZDZIAL"), FieldType::String, 5),  FieldDef::data(s("PAR"), FieldType::String, 3),
        FieldDef::data(s("PAR4"), FieldType::String, 1),      FieldDef::data(s("PLAN"), FieldType::Float),
        FieldDef::data(s("ID_ZADANIA"), FieldType::Integer),  FieldDef::data(s("ZMIANA"), FieldType::Float),
        FieldDef::data(s("ZMIANA_P"), FieldType::Float),      FieldDef::data(s("ZMIANA_M"), FieldType::Float),
        FieldDef::data(s("ai"), FieldType::AutoInc),          FieldDef::data(s("ID_ZRFIN"), FieldType::Integer),
        FieldDef::data(s("ID_KONTR"), FieldType::Integer),    FieldDef::data(s("STAT_KONTR"), FieldType::String, 1),
        FieldDef::data(s("PRZEPLYW"), FieldType::String, 1),  FieldDef::data(s("idd"), FieldType::Integer),
        FieldDef::data(s("sZrFin"), FieldType::Float),        FieldDef::data(s("ID_ZHIST"), FieldType::Integer),
        FieldDef::data(s("IDD_SRC"), FieldType::Integer),     FieldDef::data(s("POSTED"), FieldType::Integer),
        FieldDef::data(s("UWAGI"), FieldType::Memo),
    };
    return defs;
}

// How every amount of the position and source grids shows.
const char* const kAmountFormat = "### ### ### ##0.00";

FieldDef amountField(const char* name)
{
    FieldDef d = FieldDef::data(s(name), FieldType::Float);
    d.displayFormat = s(kAmountFormat);
    return d;
}


// The editor's amount fields accept what FloatFieldSetText accepts.
void FloatFieldSetText(data::Field& f, const QString& value)
{
    // Each refusal shows its message and throws before SetValue is reached, so the field keeps its
    // former value.
    const TAmountText t = ParseAmountText(value);
    if (t.status == TAmountText::Status::NotANumber) {
        ui::dialogs().error(kNotANumber);
        throw data::Abort();
    }
    if (t.status == TAmountText::Status::OutOfRange) {
        ui::dialogs().warning(kOutOfRange);
        throw data::Abort();
    }
    // PLAN may be negative, but the two change fields may not, as their direction is already given
    // by the field: -5 is accepted in PLAN and refused in ZMIANA_P.
    if (t.value.units() < 0) {
        if (f.FieldName() == QLatin1String("ZMIANA_P")) {
            ui::dialogs().warning(kNegativeIncrease);
            throw data::Abort();
        }
        if (f.FieldName() == QLatin1String("ZMIANA_M")) {
            ui::dialogs().warning(kNegativeDecrease);
            throw data::Abort();
        }
    }
    f.SetValue(t.value.toDouble());
}

}  // namespace

// The connection is kept by reference and the lookups as pointers, so both must outlive the
// editor. The tables are defined before hookEvents runs.
TPlanPositionEditor::TPlanPositionEditor(db::Connection& conn, TPositionLookups lookups)
    : conn_(conn), lookups_(lookups)
{
    defineTables();
    hookEvents();
}

// Defined here because the header only declares SaveRow, and destroying the vector of them needs
// the complete type.
TPlanPositionEditor::~TPlanPositionEditor() = default;

// A choice that does not belong to the page falls back to a default: "P" on the first page gives
// "W", and "D" on the second gives "R".
QString TPlanPositionEditor::FlowOf(TPositionPage page, const QString& radioChoice)
{
    switch (page) {
    case TPositionPage::DochodyWydatki:
        if (radioChoice == QLatin1String("D") || radioChoice == QLatin1String("S")) return radioChoice;
        return s("W");
    case TPositionPage::PrzychodyRozchody:
        return radioChoice == QLatin1String("P") ? s("P") : s("R");
    case TPositionPage::Zadania:
        break;
    }
    return s("Z");
}

// Fields come first, then the indexes and text handlers that name them, then the opening, and last
// the master link between the two open tables.
void TPlanPositionEditor::defineTables()
{
    auto& m = memBudzet_J_POZ;
    // Each definition is taken by value, so replacing the amounts below leaves the shared static
    // list as it is.
    for (FieldDef d : positionFields()) {
        if (d.name == QLatin1String("PLAN") || d.name == QLatin1String("ZMIANA_P") || d.name == QLatin1String("ZMIANA_M"))
            d = amountField(d.name.toLatin1().constData());
        m.AddField(d);
    }
    const auto& L = lookups_;
    data::DataSet* tasks = L.tblZadaniaPoz ? L.tblZadaniaPoz : L.tblZadania;
    m.AddField(FieldDef::lookup(s("NazwaZadania"), FieldType::String, 260, tasks, s("ID_ZADANIA"), s("ID_ZADANIA"), s("NAZWA")));
    m.AddField(FieldDef::lookup(s("KodZadania"), FieldType::String, 15, tasks, s("ID_ZADANIA"), s("ID_ZADANIA"), s("KOD_Z")));
    m.AddField(FieldDef::lookup(s("Podmiot"), FieldType::String, 200, L.tblKontr, s("ID_KONTR"), s("ID_KONTR"), s("NAZWA")));
    m.AddField(FieldDef::lookup(s("ZrFin"), FieldType::String, 240, L.tblZrFin, s("ID_ZRFIN"), s("ID_ZRFIN"), s("NAZWA")));
    // The looked-up amounts show as every other amount of the grid.
    const auto amount = [](FieldDef d) {
        d.displayFormat = s(kAmountFormat);
        return d;
    };
    // The earlier plan is matched on seven columns, the two lookups after it on four. Positions
    // that differ only in source or contractor therefore show the same PlanUb and WykPrzew.
    const QString seven = s("DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;ID_ZRFIN;ID_KONTR");
    m.AddField(amount(FieldDef::lookup(s("PlanPoZm"), FieldType::Float, 0, L.qryPlanPoZ, seven, seven, s("PLANPOZ"))));
    const QString four = s("ROZDZIAL;PAR;PAR4;ID_ZADANIA");
    m.AddField(amount(FieldDef::lookup(s("PlanUb"), FieldType::Float, 0, L.qryPlanStary, four, four, s("PLANWARTOSC"))));
    m.AddField(amount(FieldDef::lookup(s("WykPrzew"), FieldType::Float, 0, L.qryPlanPrzew, four, four, s("PLANWARTOSC"))));
    FieldDef planNowy = FieldDef::calculated(s("PlanNowy"), FieldType::Decimal);
    planNowy.displayFormat = s(kAmountFormat);
    m.AddField(planNowy);
    for (const char* name : {"5_6", "8_10", "8_14"}) {
        FieldDef d = FieldDef::calculated(s(name), FieldType::Float);
        d.displayFormat = s("##0.00");
        m.AddField(d);
    }
    m.AddField(FieldDef::calculated(s("KodZadFR"), FieldType::String, 15));
    m.AddField(FieldDef::calculated(s("Wyk1"), FieldType::Float));
    m.AddField(FieldDef::calculated(s("8_12"), FieldType::Float));
    // Two positions may agree in all the other columns of this index as long as their ID_ZHIST
    // differs.
    m.AddUniqueIndex(s("IX_POZ"), s("DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;ID_ZHIST;ID_ZRFIN;ID_KONTR"));

    auto& k = kbmZadaniaK;
    k.AddField(FieldDef::data(s("ID_ZADANIA"), FieldType::Integer));
    k.AddField(FieldDef::data(s("ROK"), FieldType::String, 4));
    k.AddField(FieldDef::data(s("ID_ZF"), FieldType::Integer));
    k.AddField(FieldDef::data(s("KWOTA"), FieldType::Float));
    k.AddField(FieldDef::data(s("RODZAJ"), FieldType::String, 1));
    k.AddField(FieldDef::data(s("DATA"), FieldType::DateTime));
    k.AddField(FieldDef::data(s("LASTMODIFY"), FieldType::DateTime));
    k.AddField(FieldDef::data(s("LASTOPERMOD"), FieldType::Integer));
    k.AddField(FieldDef::data(s("ROKB"), FieldType::String, 4));
    k.AddField(FieldDef::data(s("IDD"), FieldType::Integer));
    k.AddField(amountField("PLAN"));
    k.AddField(amountField("ZMIANA_P"));
    k.AddField(amountField("ZMIANA_M"));
    k.AddField(FieldDef::data(s("UWAGI"), FieldType::Memo));
    k.AddField(FieldDef::lookup(s("ZrFin"), FieldType::String, 255, L.tblZrFin, s("ID_ZF"), s("ID_ZRFIN"), s("NAZWA")));
    FieldDef srcNowy = FieldDef::calculated(s("PlanNowy"), FieldType::Decimal);
    srcNowy.displayFormat = s(kAmountFormat);
    k.AddField(srcNowy);
    // A financing source may appear once per position, while different positions may share it.
    k.AddUniqueIndex(s("IX_ZRF"), s("IDD;ID_ZF"));

    for (DataSet* ds : {static_cast<DataSet*>(&m), static_cast<DataSet*>(&k)})
        for (const char* name : {"PLAN", "ZMIANA_P", "ZMIANA_M"}) ds->FieldByName(name).OnSetText = FloatFieldSetText;

    m.Open();
    k.Open();
    // From here on the source table follows the current position, which lets SumZrFin walk its
    // records without comparing keys.
    k.SetMasterSource(&m, s("idd"), s("IDD"));
    const auto K = [&k](const char* name) { return &k.FieldByName(name); };
    // The order must match the members of SourceFields exactly: all are Field pointers, so two
    // swapped entries would compile and fill the wrong columns.
    sourceFields_ = {K("IDD"),  K("ID_ZF"),    K("ID_ZADANIA"), K("ROKB"),       K("ROK"),       K("KWOTA"), K("UWAGI"),
                     K("PLAN"), K("ZMIANA_P"), K("ZMIANA_M"),   K("RODZAJ"), K("LASTMODIFY"), K("LASTOPERMOD")};
}

// ---- sources of the current position ----------------------------------------------------------

int TPlanPositionEditor::currentIdd() const
{
    // 0 means that there is no current position.
    return memBudzet_J_POZ.IsEmpty() ? 0 : memBudzet_J_POZ.FieldByName("idd").AsInteger();
}

int TPlanPositionEditor::currentIddSrc() const
{
    return memBudzet_J_POZ.IsEmpty() ? 0 : memBudzet_J_POZ.FieldByName("IDD_SRC").AsInteger();
}

bool TPlanPositionEditor::SourcesEditable() const
{
    if (!Facts.hasOwnVersions || memBudzet_J_POZ.IsEmpty()) return false;
    // A position without an entry counts as fully loaded. The const search adds no entry, unlike
    // shadow().
    const auto it = shadows_.constFind(currentIdd());
    return it == shadows_.cend() || !it->sourcesBroken;
}

// Adds KWOTA as Decimal, so no binary rounding builds up over the rows, and reads by row index,
// which leaves the current source where it is. An inactive or empty table gives zero.
Decimal TPlanPositionEditor::SumZrFin() const
{
    Decimal sum(0, kCurrencyScale);
    const auto& k = kbmZadaniaK;
    if (!k.Active()) return sum;
    const int kwota = k.FieldByName("KWOTA").Index();
    for (int i = 0; i < k.RecordCount(); ++i) sum += ToCurrency(k.ValueAt(i, kwota));
    return sum;
}

// The counterpart of positionAmount for any row of the table, without making that row current.
Decimal TPlanPositionEditor::rowAmount(int row) const
{
    const auto& m = memBudzet_J_POZ;
    const auto v = [&](const char* f) { return ToCurrency(m.ValueAt(row, m.FieldByName(f).Index())); };
    return PositionAmount(Facts.changeLayout, v("PLAN"), v("ZMIANA_P"), v("ZMIANA_M"));
}

Decimal TPlanPositionEditor::positionAmount() const
{
    const auto& m = memBudzet_J_POZ;
    return PositionAmount(Facts.changeLayout, ToCurrency(m.FieldByName("PLAN").Value()),
                          ToCurrency(m.FieldByName("ZMIANA_P").Value()), ToCurrency(m.FieldByName("ZMIANA_M").Value()));
}

// Writes the source sum into the current position. If the row is already being edited, the edit
// stays open and the value joins it; otherwise the row is opened and posted here. With mark set,
// POSTED becomes 1 as well, except in the summary.
void TPlanPositionEditor::setCurrentSZrFin(const Decimal& sum, bool mark)
{
    auto& m = memBudzet_J_POZ;
    if (m.IsEmpty()) return;
    const bool wasEditing = m.IsEditing();
    // The former value is restored rather than false, so a caller that had already raised Busy
    // keeps it raised.
    const bool wasBusy = Busy;
    Busy = true;
    try {
        if (!wasEditing) m.Edit();
        m.FieldByName("sZrFin").SetValue(sum.toDouble());
        if (mark && Facts.hasOwnVersions) m.FieldByName("POSTED").SetValue(1);
        if (!wasEditing) m.Post();
    } catch (...) {
        // Without this reset a failed post would leave Busy set, and ComputeColumnTotals would
        // return at once from then on.
        Busy = wasBusy;
        throw;
    }
    Busy = wasBusy;
}

// Brings the summary and sZrFin in line with the sources of the current position without flagging
// it as changed, since merely showing a position must not make it part of a save.
void TPlanPositionEditor::RefreshZrFinSummary()
{
    auto& m = memBudzet_J_POZ;
    if (m.IsEmpty()) {
        summary_ = EmptyZrFinSummary();
        if (SummaryChanged) SummaryChanged();
        return;
    }
    // In the summary the sources are fetched per position at this point. RecNo counts from 1 and
    // rows from 0, so record 1 is row 0.
    if (!Facts.hasOwnVersions) loadSummarySources(m.RecNo() - 1);
    const Decimal sum = SumZrFin();
    summary_ = ZrFinSummaryOf(sum, positionAmount());
    // Skipping an equal sum avoids an edit and a post that would change nothing.
    if (ToCurrency(m.FieldByName("sZrFin").Value()) != sum) setCurrentSZrFin(sum, false);
    if (SummaryChanged) SummaryChanged();
}

void TPlanPositionEditor::markCurrentPosition()
{
    const Decimal sum = SumZrFin();
    summary_ = ZrFinSummaryOf(sum, positionAmount());
    // Written even when the sum is unchanged, because the flag is needed as well: sources can
    // change while their total stays the same.
    setCurrentSZrFin(sum, true);
    if (SummaryChanged) SummaryChanged();
}

// Puts the source sum in place of the position's amount and leaves the row in edit;
// PrzepiszSumeClick goes on to the save.
void TPlanPositionEditor::CopyZrFinSumToPosition()
{
    auto& m = memBudzet_J_POZ;
    if (m.IsEmpty()) return;
    const Decimal sum = SumZrFin();
    m.Edit();
    if (Facts.changeLayout) {
        // Both changes are cleared first, so an amount on the opposite side cannot survive. A
        // positive sum then fills ZMIANA_P alone; zero or a negative sum goes to ZMIANA_M as
        // SplitAmount gives it.
        m.FieldByName("ZMIANA_P").SetValue(0.0);
        m.FieldByName("ZMIANA_M").SetValue(0.0);
        const TSplitAmount a = SplitAmount(true, sum);
        if (sum.units() > 0) m.FieldByName("ZMIANA_P").SetValue(a.zmianaP.toDouble());
        else m.FieldByName("ZMIANA_M").SetValue(a.zmianaM.toDouble());
    } else {
        m.FieldByName("PLAN").SetValue(sum.toDouble());
    }
    // The position now equals its sources, so the sum stands for both sides of the comparison.
    summary_ = ZrFinSummaryOf(sum, sum);
    if (SummaryChanged) SummaryChanged();
}

void TPlanPositionEditor::PrzepiszSumeClick()
{
    if (memBudzet_J_POZ.IsEmpty() || !Facts.hasOwnVersions) return;
    // Without sources the copy would write zero over the position's amount, hence the question; a
    // refusal leaves everything unchanged.
    if (kbmZadaniaK.IsEmpty() && !ui::dialogs().confirm(kZeroPositionQuestion)) return;
    CopyZrFinSumToPosition();
    SavePositions();
}

namespace {

// Leaving one of the increase and decrease fields with a value other than 0 clears the other.
void exclusiveChange(DataSet& ds, const char* left, const char* other)
{
    // With 50 in ZMIANA_P, leaving that field sets ZMIANA_M to 0; leaving it at 0 does not touch
    // ZMIANA_M, so passing through an empty field loses nothing. Outside an edit nothing happens.
    if (ds.IsEditing() && ToCurrency(ds.FieldByName(left).Value()).units() != 0) ds.FieldByName(other).SetValue(0.0);
}

}  // namespace

void TPlanPositionEditor::SourceChosen()
{
    auto& k = kbmZadaniaK;
    if (!k.IsEditing()) return;
    SetZrFinEditing(true);
    // Null means that no earlier plan was found, and PLAN then keeps its value; an earlier plan of
    // 0 is a real result and is written.
    const QVariant before = previousSourcePlan(k.FieldByName("ID_ZADANIA").AsInteger(), k.FieldByName("ID_ZF").AsInteger());
    if (!before.isNull()) k.FieldByName("PLAN").SetValue(ToCurrency(before).toDouble());
}

void TPlanPositionEditor::PositionIncreaseExit() { exclusiveChange(memBudzet_J_POZ, "ZMIANA_P", "ZMIANA_M"); }
void TPlanPositionEditor::PositionDecreaseExit() { exclusiveChange(memBudzet_J_POZ, "ZMIANA_M", "ZMIANA_P"); }
void TPlanPositionEditor::SourceIncreaseExit() { exclusiveChange(kbmZadaniaK, "ZMIANA_P", "ZMIANA_M"); }
void TPlanPositionEditor::SourceDecreaseExit() { exclusiveChange(kbmZadaniaK, "ZMIANA_M", "ZMIANA_P"); }

// Without a value the row has no mismatch colour. The comparison uses the stored sZrFin rather
// than the sources themselves, so it depends on that field being kept up to date.
std::optional<TRgb> TPlanPositionEditor::RowColour(int row, bool selected) const
{
    if (!ShowMismatches || !(CurrentFlow == QLatin1String("W") || CurrentFlow == QLatin1String("D"))) return std::nullopt;
    const auto& m = memBudzet_J_POZ;
    if (row < 0 || row >= m.RecordCount()) return std::nullopt;
    return MismatchColour(ToCurrency(m.ValueAt(row, m.FieldByName("sZrFin").Index())), rowAmount(row), selected);
}

// ---- editing states ----------------------------------------------------------------------------

bool TPlanPositionEditor::NoEditInProgress() const
{
    // The summary counts as never being edited, whatever the flags and tables say.
    if (!Facts.hasOwnVersions) return true;
    return EditIdle && !memBudzet_J_POZ.IsEditing() && !kbmZadaniaK.IsEditing();
}

bool TPlanPositionEditor::CheckNoEditInProgress() const
{
    if (NoEditInProgress()) return true;
    ui::dialogs().warning(kEditInProgress);
    return false;
}

// Shares the one EditIdle flag with SetZrFinEditing, so ending either kind of editing marks both
// as idle. The tables' own edit states are not changed, which is why NoEditInProgress asks them
// too.
void TPlanPositionEditor::SetPositionEditing(bool on)
{
    EditIdle = !on;
    if (EditingChanged) EditingChanged();
}

void TPlanPositionEditor::SetZrFinEditing(bool on)
{
    EditIdle = !on;
    if (EditingChanged) EditingChanged();
}

// ---- totals ----------------------------------------------------------------------------------

const QStringList& TPlanPositionEditor::TotalFields()
{
    // The list is built at the first call and shared afterwards; the three percentage columns
    // follow the summed fields.
    static const QStringList fields = [] {
        QStringList f = SummedPositionFields();
        f << s("5_6") << s("8_10") << s("8_14");
        return f;
    }();
    return fields;
}

// While Busy is set the previous totals stay in place and TotalsChanged is not called.
void TPlanPositionEditor::ComputeColumnTotals()
{
    if (Busy) return;
    columnSums_.Reset(memBudzet_J_POZ, TotalFields(), QStringLiteral("idd"));
    setTotals(columnSums_.Totals(Facts.changeLayout));
}

void TPlanPositionEditor::setTotals(TColumnTotals totals)
{
    // Stored before the callback, so a listener that reads ColumnTotals finds the new values.
    ColumnTotals = std::move(totals);
    if (TotalsChanged) TotalsChanged();
}

}  // namespace tarvo::unit_budget
