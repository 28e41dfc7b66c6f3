#include "unit_budget/positions/PlanPositionEditor.h"

#include "unit_budget/plan/dtmBudzetJ.h"

#include "platform/data/DataError.h"
#include "platform/data/RowState.h"
#include "platform/db/Connection.h"
#include "platform/text/Rtf.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>

namespace tarvo::unit_budget {

using data::DataSet;
using data::FieldDef;
using data::FieldKind;
using data::FieldType;
using tarvo::Decimal;

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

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

// Fields whose change means the row must be written again.
const QStringList& storedChangeFields()
{
    static const QStringList f = {s("DZIAL"),    s("ROZDZIAL"), s("PAR"),        s("PAR4"),     s("PLAN"),
                                  s("ID_ZADANIA"), s("ZMIANA_P"), s("ZMIANA_M"), s("ID_ZRFIN"), s("ID_KONTR"),
                                  s("STAT_KONTR"), s("UWAGI")};
    return f;
}

// How every amount of the position and source grids shows.
const char* const kAmountFormat = "### ### ### ##0.00";

FieldDef amountField(const char* name)
{
    FieldDef d = FieldDef::data(s(name), FieldType::Float);
    d.displayFormat = s(kAmountFormat);
    return d;
}

QVariant nullableDouble(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// An empty text and a null mean the same to the database row.
bool sameValue(const QVariant& a, const QVariant& b) { return data::SameStoredValue(a, b); }

// The editor's amount fields accept what FloatFieldSetText accepts.
void FloatFieldSetText(data::Field& f, const QString& value)
{
    const TAmountText t = ParseAmountText(value);
    if (t.status == TAmountText::Status::NotANumber) {
        ui::dialogs().error(kNotANumber);
        throw data::Abort();
    }
    if (t.status == TAmountText::Status::OutOfRange) {
        ui::dialogs().warning(kOutOfRange);
        throw data::Abort();
    }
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

namespace {

// The columns of the stored rows the editor holds, as loaded and as written.
const QStringList& positionColumns()
{
    static const QStringList c = {s("ID_ZADANIA"), s("DZIAL"),    s("ROZDZIAL"), s("PAR"),       s("PAR4"),
                                  s("WARTOSC"),    s("ID_ZRFIN"), s("ID_KONTR"), s("STAT_KONTR")};
    return c;
}
const QStringList& sourceColumns()
{
    static const QStringList c = {s("ID_ZADANIA"), s("ROKB"), s("ROK"), s("KWOTA"), s("RODZAJ"), s("LASTMODIFY"), s("LASTOPERMOD"), s("ID_UCHWALY")};
    return c;
}
const QStringList& remarkKeys()
{
    static const QStringList c = {s("IDD"), s("ID_ZF"), s("ID_UCHWALY")};
    return c;
}
const QStringList& remarkColumns()
{
    static const QStringList c = {s("IDSPRAW"), s("KOD"), s("UWAGI")};
    return c;
}

// A value the memory holds for a loaded one: a 0 or empty text where a null was loaded is the null.
QVariant asLoaded(const QVariant& now, const QVariant& loaded)
{
    if (!loaded.isNull() || now.isNull()) return now;
    if (now.typeId() == QMetaType::QString) return now.toString().isEmpty() ? loaded : now;
    return now.toDouble() == 0 ? loaded : now;
}

// A whole-number cell, read in place where it holds an int.
int intOf(const QVariant& v) { return v.typeId() == QMetaType::Int ? *static_cast<const int*>(v.constData()) : v.toInt(); }

// The same over a row in place against the loaded row `entry` of `rows`: only a value that is to
// become the loaded null is touched.
void asLoaded(std::span<QVariant> now, const data::LoadedRows& rows, int entry)
{
    for (size_t c = 0; c < now.size(); ++c)
        if (!now[c].isNull() && rows.NullAt(entry, int(c))) now[c] = asLoaded(now[c], QVariant());
}

}  // namespace

TPlanPositionEditor::TPlanPositionEditor(db::Connection& conn, TPositionLookups lookups)
    : conn_(conn), lookups_(lookups)
{
    defineTables();
    hookEvents();
}

TPlanPositionEditor::~TPlanPositionEditor() = default;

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

void TPlanPositionEditor::defineTables()
{
    auto& m = memBudzet_J_POZ;
    for (FieldDef d : positionFields()) {
        if (d.name == QLatin1String("PLAN") || d.name == QLatin1String("ZMIANA_P") || d.name == QLatin1String("ZMIANA_M"))
            d = amountField(d.name.toLatin1().constData());
        m.AddField(d);
    }
    const auto& L = lookups_;
    m.AddField(FieldDef::lookup(s("NazwaZadania"), FieldType::String, 260, L.tblZadania, s("ID_ZADANIA"), s("ID_ZADANIA"), s("NAZWA")));
    m.AddField(FieldDef::lookup(s("KodZadania"), FieldType::String, 15, L.tblZadania, s("ID_ZADANIA"), s("ID_ZADANIA"), s("KOD_Z")));
    m.AddField(FieldDef::lookup(s("Podmiot"), FieldType::String, 200, L.tblKontr, s("ID_KONTR"), s("ID_KONTR"), s("NAZWA")));
    m.AddField(FieldDef::lookup(s("ZrFin"), FieldType::String, 240, L.tblZrFin, s("ID_ZRFIN"), s("ID_ZRFIN"), s("NAZWA")));
    // The looked-up amounts show as every other amount of the grid.
    const auto amount = [](FieldDef d) {
        d.displayFormat = s(kAmountFormat);
        return d;
    };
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
    k.AddUniqueIndex(s("IX_ZRF"), s("IDD;ID_ZF"));

    for (DataSet* ds : {static_cast<DataSet*>(&m), static_cast<DataSet*>(&k)})
        for (const char* name : {"PLAN", "ZMIANA_P", "ZMIANA_M"}) ds->FieldByName(name).OnSetText = FloatFieldSetText;

    m.Open();
    k.Open();
    k.SetMasterSource(&m, s("idd"), s("IDD"));
    const auto K = [&k](const char* name) { return &k.FieldByName(name); };
    sourceFields_ = {K("IDD"),  K("ID_ZF"),    K("ID_ZADANIA"), K("ROKB"),       K("ROK"),       K("KWOTA"), K("UWAGI"),
                     K("PLAN"), K("ZMIANA_P"), K("ZMIANA_M"),   K("RODZAJ"), K("LASTMODIFY"), K("LASTOPERMOD")};
}

// ---- events of the position table ------------------------------------------------------------

void TPlanPositionEditor::hookEvents()
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;

    // The fields of every row's calculation, found once: a load calculates each row it adds.
    const auto M = [&m](const char* name) { return &m.FieldByName(name); };
    m.OnCalcFields = [this, plan = M("PLAN"), plus = M("ZMIANA_P"), minus = M("ZMIANA_M"), planPoZm = M("PlanPoZm"),
                      planUb = M("PlanUb"), wykPrzew = M("WykPrzew"), planNowy = M("PlanNowy"), p5_6 = M("5_6"), p8_10 = M("8_10"),
                      p8_14 = M("8_14"), kodZadFR = M("KodZadFR"), kodZadania = M("KodZadania")](DataSet&) {
        TPositionCalcInput in;
        in.changeLayout = Facts.changeLayout;
        in.plan = ToCurrency(plan->Value());
        in.zmianaP = ToCurrency(plus->Value());
        in.zmianaM = ToCurrency(minus->Value());
        in.planPoZm = ToCurrency(planPoZm->Value());
        in.planUb = ToCurrency(planUb->Value());
        in.wykPrzew = ToCurrency(wykPrzew->Value());
        const TPositionCalc c = CalcPositionFields(in);
        planNowy->SetAsDecimal(c.planNowy);
        p5_6->SetValue(nullableDouble(c.p5_6));
        p8_10->SetValue(nullableDouble(c.p8_10));
        p8_14->SetValue(nullableDouble(c.p8_14));
        kodZadFR->SetValue(KodZadFR(kodZadania->AsString()));
    };

    m.BeforeInsert = [this](DataSet& d) {
        if (loading_) return;
        if (!Facts.hasOwnVersions || !Facts.editable) throw data::Abort();
        if (Loaded && !Busy && !CheckNoEditInProgress()) throw data::Abort();
        if (!d.IsEmpty()) {
            lastDzial_ = d.FieldByName("DZIAL").AsString();
            lastRozdzial_ = d.FieldByName("ROZDZIAL").AsString();
            haveLast_ = true;
        }
        if (Loaded && !Busy) SetPositionEditing(true);
    };
    m.AfterInsert = [this](DataSet& d) {
        if (d.State() != data::DataSetState::Insert) return;
        d.FieldByName("PAR4").SetValue(QString());
        d.FieldByName("ID_ZADANIA").SetValue(0);
        d.FieldByName("ID_ZRFIN").SetValue(0);
        d.FieldByName("ID_KONTR").SetValue(0);
        ++RowCounter;
        d.FieldByName("idd").SetValue(RowCounter);
        d.FieldByName("IDD_SRC").SetValue(0);
        d.FieldByName("POSTED").SetValue(0);
        if (loading_) return;
        const bool incomePage = Facts.page == TPositionPage::DochodyWydatki;
        if (incomePage && Loaded && haveLast_ && Facts.settings.PrzepDR) {
            d.FieldByName("DZIAL").SetValue(lastDzial_);
            d.FieldByName("ROZDZIAL").SetValue(lastRozdzial_);
        }
        if (TaskFilterOn) d.FieldByName("ID_ZADANIA").SetValue(TaskFilterId);
        else if (incomePage && CurrentFlow == QLatin1String("W") && Facts.defaultStdTaskId > 0)
            d.FieldByName("ID_ZADANIA").SetValue(Facts.defaultStdTaskId);
        if (Loaded) SetPositionEditing(true);
    };
    m.BeforeEdit = [this](DataSet&) {
        if (loading_ || Busy) return;
        if (!Facts.hasOwnVersions || !Facts.editable) throw data::Abort();
        if (Loaded && !CheckNoEditInProgress()) throw data::Abort();
        if (Loaded) SetPositionEditing(true);
    };
    m.BeforePost = [this](DataSet&) { positionsBeforePost(); };
    m.OnPostError = [this](DataSet&, const data::DataError& e) {
        if (loading_ || e.kind() != data::ErrorKind::UniqueViolation) return data::ErrorAction::Fail;
        ui::dialogs().error(kDuplicatePosition);
        return data::ErrorAction::Abort;
    };
    m.AfterPost = [this, &k](DataSet& d) {
        // Every post of a loaded row moves its share of the totals, the editor's own too.
        if (!loading_ && Loaded) columnSums_.UpdateCurrent(d);
        if (loading_ || Busy) return;
        const bool marked = d.FieldByName("POSTED").AsInteger() == 1;
        // The row's sources follow its task.
        const QVariant task = d.FieldByName("ID_ZADANIA").Value();
        const bool wasBusy = Busy;
        Busy = true;
        for (int i = 0; i < k.RecordCount(); ++i) {
            if (k.ValueAt(i, k.FieldByName("ID_ZADANIA").Index()) == task) continue;
            k.MoveToIndex(i);
            k.Edit();
            k.FieldByName("ID_ZADANIA").SetValue(task);
            k.Post();
        }
        Busy = wasBusy;
        if (marked) Modified = true;
        if (Loaded) {
            // The posted row is current again: its amount against its sources.
            RefreshZrFinSummary();
            SetZrFinEditing(false);
            SetPositionEditing(false);
            setTotals(columnSums_.Totals(Facts.changeLayout));
        }
    };
    m.AfterCancel = [this](DataSet&) {
        if (loading_ || Busy) return;
        SetZrFinEditing(false);
        SetPositionEditing(false);
    };
    m.BeforeDelete = [this](DataSet& d) {
        deletedIdd_ = d.FieldByName("idd").Value();
        if (loading_ || Busy) return;
        if (!Facts.hasOwnVersions || !Facts.editable) throw data::Abort();
        const int iddSrc = d.FieldByName("IDD_SRC").AsInteger();
        // The row's sources leave the memory with it; their rows and remarks in the database go
        // with the position's pending deletion.
        Busy = true;
        try {
            while (!kbmZadaniaK.IsEmpty()) kbmZadaniaK.Delete();
        } catch (...) {
            Busy = false;
            throw;
        }
        Busy = false;
        if (iddSrc != 0) {
            pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                          [&](const TPendingDelete& p) { return p.idd == iddSrc; }),
                           pending_.end());
            pending_.push_back({iddSrc, 0});
        }
        shadows_.remove(d.FieldByName("idd").AsInteger());
    };
    m.AfterDelete = [this](DataSet& d) {
        if (!loading_ && Loaded) columnSums_.Remove(deletedIdd_);
        if (loading_ || Busy) return;
        // Something is left to write only when a deletion waits or a row is still marked.
        bool marked = !pending_.empty();
        const int posted = d.FieldByName("POSTED").Index();
        for (int row = 0; !marked && row < d.RecordCount(); ++row) marked = d.ValueAt(row, posted).toInt() == 1;
        Modified = marked;
        SetZrFinEditing(false);
        SetPositionEditing(false);
        if (Loaded) setTotals(columnSums_.Totals(Facts.changeLayout));
    };
    m.AfterScroll = [this](DataSet& d) {
        if (loading_ || !Loaded || Busy || d.IsEditing()) return;
        RefreshZrFinSummary();
        SetPositionEditing(false);
    };

    // ---- events of the source table ----
    k.OnCalcFields = [](DataSet& d) {
        d.FieldByName("PlanNowy").SetAsDecimal(ToCurrency(d.FieldByName("PLAN").Value()) +
                                               ToCurrency(d.FieldByName("ZMIANA_P").Value()) -
                                               ToCurrency(d.FieldByName("ZMIANA_M").Value()));
    };
    const auto guardSourceChange = [this](bool starting) {
        if (loading_ || Busy) return;
        if (!Facts.hasOwnVersions || !Facts.editable) throw data::Abort();
        if (memBudzet_J_POZ.IsEmpty() || memBudzet_J_POZ.State() == data::DataSetState::Insert) throw data::Abort();
        if (!SourcesEditable()) {
            ui::dialogs().warning(kSourcesReadOnly);
            throw data::Abort();
        }
        if (starting && Loaded && !CheckNoEditInProgress()) throw data::Abort();
    };
    k.BeforeInsert = [guardSourceChange](DataSet&) { guardSourceChange(true); };
    k.BeforeEdit = [guardSourceChange](DataSet&) { guardSourceChange(true); };
    k.AfterInsert = [this](DataSet& d) {
        if (loading_ || Busy) return;
        d.FieldByName("ID_ZADANIA").SetValue(memBudzet_J_POZ.FieldByName("ID_ZADANIA").Value());
        d.FieldByName("ROKB").SetValue(Facts.year);
        d.FieldByName("ROK").SetValue(Facts.year);
        d.FieldByName("RODZAJ").SetValue(s("P"));
        if (Loaded) SetZrFinEditing(true);
    };
    k.AfterEdit = [this](DataSet&) {
        if (loading_ || Busy) return;
        if (Loaded) SetZrFinEditing(true);
    };
    k.BeforePost = [this](DataSet&) { sourcesBeforePost(); };
    k.OnPostError = [this](DataSet&, const data::DataError& e) {
        if (loading_ || e.kind() != data::ErrorKind::UniqueViolation) return data::ErrorAction::Fail;
        ui::dialogs().error(kDuplicateSource);
        return data::ErrorAction::Abort;
    };
    k.AfterPost = [this](DataSet&) {
        if (loading_ || Busy) return;
        Modified = true;
        markCurrentPosition();
        SetZrFinEditing(false);
        SetPositionEditing(false);
    };
    k.AfterCancel = [this](DataSet&) {
        if (loading_ || Busy) return;
        SetZrFinEditing(false);
        SetPositionEditing(false);
    };
    k.BeforeDelete = [this, guardSourceChange](DataSet& d) {
        if (loading_ || Busy) return;
        guardSourceChange(false);
        const int iddSrc = currentIddSrc();
        if (iddSrc != 0) pending_.push_back({iddSrc, d.FieldByName("ID_ZF").AsInteger()});
    };
    k.AfterDelete = [this](DataSet&) {
        if (loading_ || Busy) return;
        Modified = true;
        markCurrentPosition();
        SetZrFinEditing(false);
        SetPositionEditing(false);
    };
    k.AfterScroll = [this](DataSet&) {
        if (loading_ || !Loaded || Busy) return;
        SetZrFinEditing(false);
    };
}

void TPlanPositionEditor::positionsBeforePost()
{
    auto& m = memBudzet_J_POZ;
    // Normalisation: empty classification is an empty text, empty keys are 0.
    for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "PAR4"})
        if (m.FieldByName(f).IsNull()) m.FieldByName(f).SetValue(QString());
    for (const char* f : {"ID_ZADANIA", "ID_ZRFIN", "ID_KONTR"})
        if (m.FieldByName(f).IsNull()) m.FieldByName(f).SetValue(0);
    if (loading_ || Busy) return;

    const TPositionSettings& st = Facts.settings;
    // The plan edit shows the plan before the change in the change layout.
    const Decimal base = ToCurrency(m.FieldByName(Facts.changeLayout ? "PlanPoZm" : "PLAN").Value());
    const Decimal after = base + ToCurrency(m.FieldByName("ZMIANA_P").Value()) - ToCurrency(m.FieldByName("ZMIANA_M").Value());
    const TCheckOutcome negative = CheckNegativePlan(Facts.page, CurrentFlow, st, after);
    for (const QString& w : negative.warnings) ui::dialogs().warning(w);
    if (negative.refused) throw data::Abort();
    if (Loaded) {
        const TCheckOutcome required = CheckRequiredClassification(
            Facts.page, CurrentFlow, st,
            {m.FieldByName("DZIAL").AsString(), m.FieldByName("ROZDZIAL").AsString(), m.FieldByName("PAR").AsString(),
             m.FieldByName("PAR4").AsString()});
        for (const QString& e : required.errors) ui::dialogs().error(e);
        if (required.refused) throw data::Abort();
    }
    // The change flag: a new row, or a stored field or the remark changed.
    bool changed = m.State() == data::DataSetState::Insert;
    for (const QString& f : storedChangeFields()) {
        if (changed) break;
        const data::Field& field = m.FieldByName(f);
        changed = !sameValue(field.Value(), field.OldValue());
    }
    if (changed) m.FieldByName("POSTED").SetValue(1);
}

void TPlanPositionEditor::sourcesBeforePost()
{
    if (loading_ || Busy || !Facts.hasOwnVersions || !Loaded) return;
    auto& k = kbmZadaniaK;
    const Decimal plan = ToCurrency(k.FieldByName("PLAN").Value());
    const Decimal zp = ToCurrency(k.FieldByName("ZMIANA_P").Value());
    const Decimal zm = ToCurrency(k.FieldByName("ZMIANA_M").Value());
    const TCheckOutcome negative = CheckNegativeSourcePlan(Facts.settings, plan + zp - zm);
    for (const QString& w : negative.warnings) ui::dialogs().warning(w);
    if (negative.refused) throw data::Abort();
    if (Facts.changeLayout) {
        const bool none = k.FieldByName("ZMIANA_P").IsNull() && k.FieldByName("ZMIANA_M").IsNull();
        k.FieldByName("KWOTA").SetValue(none ? QVariant() : QVariant((zp - zm).toDouble()));
        const QVariant before = previousSourcePlan(k.FieldByName("ID_ZADANIA").AsInteger(), k.FieldByName("ID_ZF").AsInteger());
        if (!before.isNull()) k.FieldByName("PLAN").SetValue(ToCurrency(before).toDouble());
    } else {
        k.FieldByName("KWOTA").SetValue(k.FieldByName("PLAN").IsNull() ? QVariant() : QVariant(plan.toDouble()));
    }
    k.FieldByName("LASTMODIFY").SetValue(QDateTime::currentDateTime());
    k.FieldByName("LASTOPERMOD").SetValue(Facts.userId);
    if (k.FieldByName("ID_ZF").IsNull() || k.FieldByName("ID_ZF").AsInteger() == 0 || k.FieldByName("KWOTA").IsNull()) {
        ui::dialogs().error(kSourceFieldsMissing);
        throw data::Abort();
    }
}

QVariant TPlanPositionEditor::previousSourcePlan(int idZadania, int idZf) const
{
    const auto& m = memBudzet_J_POZ;
    if (m.IsEmpty()) return {};
    const QString classification[4] = {m.FieldByName("DZIAL").AsString(), m.FieldByName("ROZDZIAL").AsString(),
                                       m.FieldByName("PAR").AsString(), m.FieldByName("PAR4").AsString()};
    return previousSourcePlan(classification, idZadania, idZf);
}

QVariant TPlanPositionEditor::previousSourcePlan(const QString (&classification)[4], int idZadania, int idZf) const
{
    DataSet* q = lookups_.qryZadaniaKStare;
    if (!q || !q->Active()) return {};
    return q->Lookup(s("DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;ID_JB;PRZEPLYW;ID_ZF"),
                     {classification[0], classification[1], classification[2], classification[3], idZadania, Facts.unitId,
                      CurrentFlow, idZf},
                     s("PLANZADK"));
}

// ---- loading ---------------------------------------------------------------------------------

void TPlanPositionEditor::wait(const QString& t)
{
    if (ShowWait) ShowWait(t);
}

void TPlanPositionEditor::unwait()
{
    if (HideWait) HideWait();
}

void TPlanPositionEditor::LoadPositions()
{
    Busy = true;
    wait(s("Wczytuję dane ..."));
    Loaded = false;
    LoadedVersionId = Facts.versionId;
    TaskFilterOn = false;
    if (Facts.page == TPositionPage::DochodyWydatki && Facts.taskViewOn) {
        TaskFilterOn = true;
        TaskFilterId = Facts.taskViewId;
    }
    CurrentFlow = FlowOf(Facts.page, Facts.flowChoice);
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    if (m.IsEditing()) m.Cancel();
    if (k.IsEditing()) k.Cancel();
    m.DisableControls();
    k.DisableControls();
    loading_ = true;
    try {
        m.EmptyTable();
        k.SetMasterSource(nullptr, {}, {});
        k.EmptyTable();
        shadows_.clear();
        pending_.clear();
        if (Facts.hasOwnVersions) loadOwn();
        else loadSummary();
    } catch (...) {
        loading_ = false;
        k.SetMasterSource(&m, s("idd"), s("IDD"));
        k.EnableControls();
        m.EnableControls();
        unwait();
        Busy = false;
        throw;
    }
    loading_ = false;
    finishLoad();
}

void TPlanPositionEditor::loadOwn()
{
    auto& m = memBudzet_J_POZ;
    const bool withSources = CurrentFlow == QLatin1String("W") || CurrentFlow == QLatin1String("D");

    // Remarks of the version: the position's by its key, a source's by the key and the source.
    QHash<int, QString> positionRemarks;
    QHash<QPair<int, int>, QString> sourceRemarks;
    data::LoadedRows::Renew(storedPositions_, conn_, Facts.positionTable, {s("IDD")}, positionColumns());
    data::LoadedRows::Renew(storedSources_, conn_, s("PB_ZADANIA_K"), {s("IDD"), s("ID_ZF")}, sourceColumns());
    data::LoadedRows::Renew(storedRemarks_, conn_, s("PB_UWAGI"), remarkKeys(), remarkColumns());
    {
        db::Statement r(conn_, s("SELECT IDD, ID_ZF, UWAGI, IDSPRAW, KOD FROM PB_UWAGI"
                                 " WHERE IDSPRAW = :IDSPRAW AND IDD IS NOT NULL AND ID_UCHWALY IS NULL"));
        r.bind(s("IDSPRAW"), Facts.versionId);
        r.execute();
        while (r.next()) {
            // Each value read once: the memory and the stored rows share it.
            const QVariant idd = r.value(0), idZf = r.value(1), remark = r.value(2);
            if (idZf.isNull()) positionRemarks.insert(idd.toInt(), text(remark));
            else sourceRemarks.insert({idd.toInt(), idZf.toInt()}, text(remark));
            storedRemarks_->Add({idd, idZf, QVariant()}, {r.value(3), r.value(4), remark});
        }
    }

    // Sources of the flow's positions in the order of the positions' keys, read along with the
    // positions (both cursors run in the keys' order): each position's rows are the run of its key,
    // and no more than one run is held at a time.
    std::optional<db::Statement> z;
    if (withSources) {
        z.emplace(conn_, s("SELECT k.IDD, k.ID_ZF, k.ID_ZADANIA, k.ROKB, k.ROK, k.KWOTA, k.RODZAJ, k.LASTMODIFY,"
                           " k.LASTOPERMOD, k.ID_UCHWALY FROM PB_ZADANIA_K k JOIN ") +
                             Facts.positionTable +
                             s(" p ON p.IDD = k.IDD WHERE p.IDSPRAW = :IDSPRAW AND p.PRZEPLYW = :PRZEPLYW"
                               " ORDER BY k.IDD, k.ID_ZF"));
        z->bind(s("IDSPRAW"), Facts.versionId);
        z->bind(s("PRZEPLYW"), CurrentFlow);
        z->execute();
    }
    QVariant sv[10];      // the source row read last and not yet taken
    bool sourceWaits = false;
    const auto nextSourceRow = [&] {
        sourceWaits = z && z->next();
        if (!sourceWaits) return;
        for (int i = 0; i < 10; ++i) sv[i] = z->value(i);
        storedSources_->Add(data::Cells(sv, 2), data::Cells(sv + 2, 8));
    };
    nextSourceRow();
    std::vector<StoredSource> ownSources;

    db::Statement p(conn_, s("SELECT IDD, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, ID_ZRFIN, ID_KONTR, STAT_KONTR FROM ") +
                               Facts.positionTable + s(" WHERE (IDSPRAW = :IDSPRAW) AND (PRZEPLYW = :PRZEPLYW) ORDER BY IDD"));
    p.bind(s("IDSPRAW"), Facts.versionId);
    p.bind(s("PRZEPLYW"), CurrentFlow);
    p.execute();

    DataSet* proposals = lookups_.qryZadaniaWn && lookups_.qryZadaniaWn->Active() ? lookups_.qryZadaniaWn : nullptr;
    const int proposalKey = Facts.mode == 1 && Facts.requestIncluded ? Facts.versionId : -Facts.versionId;
    const auto at = [&m](const char* name) { return size_t(m.FieldByName(name).Index()); };
    const size_t iddAt = at("idd"), iddSrcAt = at("IDD_SRC"), postedAt = at("POSTED"), taskAt = at("ID_ZADANIA"), dzialAt = at("DZIAL"),
                 rozdzialAt = at("ROZDZIAL"), parAt = at("PAR"), par4At = at("PAR4"), zrFinAt = at("ID_ZRFIN"), kontrAt = at("ID_KONTR"),
                 statAt = at("STAT_KONTR"), remarkAt = at("UWAGI"), zhistAt = at("ID_ZHIST"), planAt = at("PLAN"),
                 plusAt = at("ZMIANA_P"), minusAt = at("ZMIANA_M"), sumAt = at("sZrFin");

    // The rows go into the memory tables in one go each, as a new row's Append and Post would
    // leave them while loading (its defaults set over by the stored values).
    data::MemTable::Fill positions(m), sources(kbmZadaniaK);
    std::vector<QVariant> row(size_t(m.FieldCount()));
    // Rows the memory table cannot hold twice (the database does not forbid them) are left out of
    // the load, and so out of the save, with one message.
    QSet<QString> keys;
    bool duplicates = false;
    QVariant v[10];
    while (p.next()) {
        for (int i = 0; i < 10; ++i) v[i] = p.value(i);
        const int idd = v[0].toInt();
        storedPositions_->Add(data::Cells(v, 1), data::Cells(v + 1, 9));
        // This position's sources: those of keys before it belong to no position of the flow.
        ownSources.clear();
        while (sourceWaits && sv[0].toInt() < idd) nextSourceRow();
        while (sourceWaits && sv[0].toInt() == idd) {
            ownSources.push_back({std::move(sv[1]), std::move(sv[2]), std::move(sv[3]), std::move(sv[4]), std::move(sv[5]),
                                  std::move(sv[6]), std::move(sv[7]), std::move(sv[8])});
            nextSourceRow();
        }
        const int task = v[1].isNull() ? 0 : v[1].toInt();
        if (TaskFilterOn && task != TaskFilterId) continue;
        QVariant zhist;
        if (proposals) zhist = proposals->Lookup(s("ID_ZADANIA;ID_UCHWALY"), {task, proposalKey}, s("ID_ZHIST"));
        const QString classification[4] = {text(v[2]), text(v[3]), text(v[4]), text(v[5])};
        QString key;
        key.reserve(64);
        for (const QString& part : {classification[0], classification[1], classification[2], classification[3], QString::number(task),
                                    zhist.toString(), text(v[7]), text(v[8])}) {
            key += part;
            key += QChar(0x1F);
        }
        if (keys.contains(key)) {
            duplicates = true;
            continue;
        }
        keys.insert(key);
        const int memIdd = ++RowCounter;
        row[iddAt] = memIdd;
        row[iddSrcAt] = idd;
        row[postedAt] = 0;
        row[taskAt] = task;
        row[dzialAt] = classification[0];
        row[rozdzialAt] = classification[1];
        row[parAt] = classification[2];
        row[par4At] = classification[3];
        row[zrFinAt] = v[7].isNull() ? 0 : v[7].toInt();
        row[kontrAt] = v[8].isNull() ? 0 : v[8].toInt();
        row[statAt] = text(v[9]);
        if (const auto remark = positionRemarks.constFind(idd); remark != positionRemarks.cend()) row[remarkAt] = *remark;
        if (!zhist.isNull()) row[zhistAt] = zhist;
        const TSplitAmount a = SplitAmount(Facts.changeLayout, ToCurrency(v[6]));
        row[planAt] = a.plan.toDouble();
        row[plusAt] = a.zmianaP.toDouble();
        row[minusAt] = a.zmianaM.toDouble();
        const Decimal sum = ownSources.empty() ? Decimal(0, kCurrencyScale)
                                               : LoadZrFin(sources, memIdd, idd, classification, ownSources, sourceRemarks);
        row[sumAt] = sum.toDouble();
        positions.Add(row);
    }
    // Sources of keys after the last position belong to none, but are stored rows all the same.
    while (sourceWaits) nextSourceRow();
    sources.End();
    positions.End();
    if (duplicates) ui::dialogs().error(kDuplicatePosition);
}

// The sources of the position being loaded (`memIdd` in memory, `idd` stored, not yet added),
// with their remarks; gives the sum of the rows that could be held. A row that cannot is reported
// and leaves the position's sources read-only, so that the save does not rewrite them without it.
Decimal TPlanPositionEditor::LoadZrFin(data::MemTable::Fill& fill, int memIdd, int idd, const QString (&classification)[4],
                                       std::span<const StoredSource> rows, const QHash<QPair<int, int>, QString>& sourceRemarks)
{
    const SourceFields& K = sourceFields_;
    std::vector<QVariant>& row = sourceRow_;
    row.resize(size_t(kbmZadaniaK.FieldCount()));
    const auto cell = [&row](const data::Field* f) -> QVariant& { return row[size_t(f->Index())]; };
    Decimal sum(0, kCurrencyScale);
    for (const StoredSource& src : rows) {
        try {
            cell(K.idd) = memIdd;
            cell(K.idZf) = src.idZf;
            cell(K.task) = src.idZadania;
            cell(K.rokb) = src.rokb;
            cell(K.rok) = src.rok;
            cell(K.kwota) = src.kwota;
            const auto sr = sourceRemarks.constFind({idd, src.idZf.toInt()});
            if (sr != sourceRemarks.cend()) cell(K.remark) = *sr;
            const Decimal kwota = ToCurrency(src.kwota);
            if (Facts.changeLayout) {
                const TSplitAmount c = SplitAmount(true, kwota);
                cell(K.plus) = c.zmianaP.toDouble();
                cell(K.minus) = c.zmianaM.toDouble();
                // The source's plan before the change, where the earlier plans have it.
                const QVariant before = previousSourcePlan(classification, src.idZadania.toInt(), src.idZf.toInt());
                if (!before.isNull()) cell(K.plan) = ToCurrency(before).toDouble();
            } else {
                cell(K.plan) = kwota.toDouble();
            }
            cell(K.rodzaj) = src.rodzaj;
            cell(K.lastModify) = src.lastModify;
            cell(K.lastOper) = src.lastOper;
            fill.Add(row);
            sum += kwota;
        } catch (const std::exception&) {
            for (QVariant& c : row) c = QVariant();
            shadows_[memIdd].sourcesBroken = true;
            ui::dialogs().error(kSourceLoadFailed);
        }
    }
    return sum;
}

void TPlanPositionEditor::loadSummary()
{
    auto& m = memBudzet_J_POZ;
    if (Facts.organVersionId == 0) return;
    db::Statement p(conn_, TdtmBudzetJ::organShareSql());
    p.bind(s("PRZEPLYW"), CurrentFlow);
    p.bind(s("ID_ORGAN"), Facts.organVersionId);
    p.bind(s("ID_JB"), Facts.unitId);
    p.execute();
    const auto F = [&m](const char* name) -> data::Field& { return m.FieldByName(name); };
    while (p.next()) {
        const int task = p.value(2).isNull() ? 0 : p.value(2).toInt();
        if (TaskFilterOn && task != TaskFilterId) continue;
        m.Append();
        F("ID_ZADANIA").SetValue(task);
        F("DZIAL").SetValue(text(p.value(3)));
        F("ROZDZIAL").SetValue(text(p.value(4)));
        F("PAR").SetValue(text(p.value(5)));
        F("PAR4").SetValue(text(p.value(6)));
        const TSplitAmount a = SplitAmount(Facts.changeLayout, ToCurrency(p.value(7)));
        F("PLAN").SetValue(a.plan.toDouble());
        F("ZMIANA_P").SetValue(a.zmianaP.toDouble());
        F("ZMIANA_M").SetValue(a.zmianaM.toDouble());
        F("ID_ZRFIN").SetValue(p.value(9).isNull() ? 0 : p.value(9).toInt());
        F("ID_KONTR").SetValue(p.value(10).isNull() ? 0 : p.value(10).toInt());
        F("STAT_KONTR").SetValue(text(p.value(11)));
        m.Post();
    }
}

// The sources of a summary position: the adopted plans' sums per source, rebuilt each time.
void TPlanPositionEditor::loadSummarySources(int)
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    k.SetMasterSource(nullptr, {}, {});
    k.EmptyTable();
    if (m.IsEmpty() || !(CurrentFlow == QLatin1String("W") || CurrentFlow == QLatin1String("D"))) return;
    db::Statement q(conn_, s("select zadk.ID_ZF, sum(zadk.KWOTA) as KWOTA from PB_UCHWALY u join PB_BUDZET_J bj on"
                             " bj.ID_UCHWALY = u.ID_UCHWALY join PB_BUDZET_J_POZ bjpoz on bjpoz.IDSPRAW = bj.IDSPRAW join"
                             " PB_ZADANIA_K zadk on zadk.IDD = bjpoz.IDD and zadk.ID_ZADANIA = bjpoz.ID_ZADANIA where u.ROKB ="
                             " :ROKB and u.STATUS = :STAT_U and u.DATA_U <= :DATA_U and bj.STATUS = :STAT_U and bj.ID_JB ="
                             " :ID_JB and bjpoz.PRZEPLYW = :PRZEPLYW and bjpoz.DZIAL = :DZIAL and bjpoz.ROZDZIAL = :ROZDZIAL"
                             " and bjpoz.PAR = :PAR and bjpoz.PAR4 = :PAR4 and bjpoz.ID_ZADANIA = :ID_ZADANIA group by"
                             " zadk.ID_ZF"));
    q.bind(s("ROKB"), Facts.year);
    q.bind(s("STAT_U"), 9);
    q.bind(s("DATA_U"), Facts.resolutionDate.isValid() ? QVariant(Facts.resolutionDate) : QVariant());
    q.bind(s("ID_JB"), Facts.unitId);
    q.bind(s("PRZEPLYW"), CurrentFlow);
    for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "ID_ZADANIA"}) q.bind(s(f), m.FieldByName(f).Value());
    q.execute();
    const int idd = m.FieldByName("idd").AsInteger();
    const QVariant task = m.FieldByName("ID_ZADANIA").Value();
    const bool wasLoading = loading_;
    loading_ = true;
    while (q.next()) {
        try {
            k.Append();
            k.FieldByName("IDD").SetValue(idd);
            k.FieldByName("ID_ZF").SetValue(q.value(0));
            k.FieldByName("ID_ZADANIA").SetValue(task);
            k.FieldByName("ROKB").SetValue(Facts.year);
            k.FieldByName("ROK").SetValue(Facts.year);
            k.FieldByName("KWOTA").SetValue(q.value(1));
            k.FieldByName("PLAN").SetValue(q.value(1));
            k.FieldByName("ZMIANA_P").SetValue(0.0);
            k.FieldByName("ZMIANA_M").SetValue(0.0);
            k.FieldByName("RODZAJ").SetValue(s("P"));
            if (Facts.resolutionDataU.isValid()) k.FieldByName("DATA").SetValue(QDateTime(Facts.resolutionDataU, QTime(0, 0)));
            k.Post();
        } catch (const std::exception&) {
            if (k.IsEditing()) k.Cancel();
        }
    }
    loading_ = wasLoading;
}

void TPlanPositionEditor::finishLoad()
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    k.SetMasterSource(&m, s("idd"), s("IDD"));
    k.EnableControls();
    m.EnableControls();
    m.First();
    Modified = false;
    Loaded = true;
    RefreshZrFinSummary();
    unwait();
    Busy = false;
    EditIdle = true;
    ComputeColumnTotals();
    sourcesMark_ = k.WriteMark();
}

// ---- sources of the current position ----------------------------------------------------------

int TPlanPositionEditor::currentIdd() const
{
    return memBudzet_J_POZ.IsEmpty() ? 0 : memBudzet_J_POZ.FieldByName("idd").AsInteger();
}

int TPlanPositionEditor::currentIddSrc() const
{
    return memBudzet_J_POZ.IsEmpty() ? 0 : memBudzet_J_POZ.FieldByName("IDD_SRC").AsInteger();
}

bool TPlanPositionEditor::SourcesEditable() const
{
    if (!Facts.hasOwnVersions || memBudzet_J_POZ.IsEmpty()) return false;
    const auto it = shadows_.constFind(currentIdd());
    return it == shadows_.cend() || !it->sourcesBroken;
}

Decimal TPlanPositionEditor::SumZrFin() const
{
    Decimal sum(0, kCurrencyScale);
    const auto& k = kbmZadaniaK;
    if (!k.Active()) return sum;
    const int kwota = k.FieldByName("KWOTA").Index();
    for (int i = 0; i < k.RecordCount(); ++i) sum += ToCurrency(k.ValueAt(i, kwota));
    return sum;
}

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

void TPlanPositionEditor::setCurrentSZrFin(const Decimal& sum, bool mark)
{
    auto& m = memBudzet_J_POZ;
    if (m.IsEmpty()) return;
    const bool wasEditing = m.IsEditing();
    const bool wasBusy = Busy;
    Busy = true;
    try {
        if (!wasEditing) m.Edit();
        m.FieldByName("sZrFin").SetValue(sum.toDouble());
        if (mark && Facts.hasOwnVersions) m.FieldByName("POSTED").SetValue(1);
        if (!wasEditing) m.Post();
    } catch (...) {
        Busy = wasBusy;
        throw;
    }
    Busy = wasBusy;
}

void TPlanPositionEditor::RefreshZrFinSummary()
{
    auto& m = memBudzet_J_POZ;
    if (m.IsEmpty()) {
        summary_ = EmptyZrFinSummary();
        if (SummaryChanged) SummaryChanged();
        return;
    }
    if (!Facts.hasOwnVersions) loadSummarySources(m.RecNo() - 1);
    const Decimal sum = SumZrFin();
    summary_ = ZrFinSummaryOf(sum, positionAmount());
    if (ToCurrency(m.FieldByName("sZrFin").Value()) != sum) setCurrentSZrFin(sum, false);
    if (SummaryChanged) SummaryChanged();
}

void TPlanPositionEditor::markCurrentPosition()
{
    const Decimal sum = SumZrFin();
    summary_ = ZrFinSummaryOf(sum, positionAmount());
    setCurrentSZrFin(sum, true);
    if (SummaryChanged) SummaryChanged();
}

void TPlanPositionEditor::CopyZrFinSumToPosition()
{
    auto& m = memBudzet_J_POZ;
    if (m.IsEmpty()) return;
    const Decimal sum = SumZrFin();
    m.Edit();
    if (Facts.changeLayout) {
        m.FieldByName("ZMIANA_P").SetValue(0.0);
        m.FieldByName("ZMIANA_M").SetValue(0.0);
        const TSplitAmount a = SplitAmount(true, sum);
        if (sum.units() > 0) m.FieldByName("ZMIANA_P").SetValue(a.zmianaP.toDouble());
        else m.FieldByName("ZMIANA_M").SetValue(a.zmianaM.toDouble());
    } else {
        m.FieldByName("PLAN").SetValue(sum.toDouble());
    }
    summary_ = ZrFinSummaryOf(sum, sum);
    if (SummaryChanged) SummaryChanged();
}

void TPlanPositionEditor::PrzepiszSumeClick()
{
    if (memBudzet_J_POZ.IsEmpty() || !Facts.hasOwnVersions) return;
    if (kbmZadaniaK.IsEmpty() && !ui::dialogs().confirm(kZeroPositionQuestion)) return;
    CopyZrFinSumToPosition();
    SavePositions();
}

namespace {

// Leaving one of the increase and decrease fields with a value other than 0 clears the other.
void exclusiveChange(DataSet& ds, const char* left, const char* other)
{
    if (ds.IsEditing() && ToCurrency(ds.FieldByName(left).Value()).units() != 0) ds.FieldByName(other).SetValue(0.0);
}

}  // namespace

void TPlanPositionEditor::SourceChosen()
{
    auto& k = kbmZadaniaK;
    if (!k.IsEditing()) return;
    SetZrFinEditing(true);
    const QVariant before = previousSourcePlan(k.FieldByName("ID_ZADANIA").AsInteger(), k.FieldByName("ID_ZF").AsInteger());
    if (!before.isNull()) k.FieldByName("PLAN").SetValue(ToCurrency(before).toDouble());
}

void TPlanPositionEditor::PositionIncreaseExit() { exclusiveChange(memBudzet_J_POZ, "ZMIANA_P", "ZMIANA_M"); }
void TPlanPositionEditor::PositionDecreaseExit() { exclusiveChange(memBudzet_J_POZ, "ZMIANA_M", "ZMIANA_P"); }
void TPlanPositionEditor::SourceIncreaseExit() { exclusiveChange(kbmZadaniaK, "ZMIANA_P", "ZMIANA_M"); }
void TPlanPositionEditor::SourceDecreaseExit() { exclusiveChange(kbmZadaniaK, "ZMIANA_M", "ZMIANA_P"); }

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
    if (!Facts.hasOwnVersions) return true;
    return EditIdle && !memBudzet_J_POZ.IsEditing() && !kbmZadaniaK.IsEditing();
}

bool TPlanPositionEditor::CheckNoEditInProgress() const
{
    if (NoEditInProgress()) return true;
    ui::dialogs().warning(kEditInProgress);
    return false;
}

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
    static const QStringList fields = [] {
        QStringList f = SummedPositionFields();
        f << s("5_6") << s("8_10") << s("8_14");
        return f;
    }();
    return fields;
}

void TPlanPositionEditor::ComputeColumnTotals()
{
    if (Busy) return;
    columnSums_.Reset(memBudzet_J_POZ, TotalFields(), QStringLiteral("idd"));
    setTotals(columnSums_.Totals(Facts.changeLayout));
}

void TPlanPositionEditor::setTotals(TColumnTotals totals)
{
    ColumnTotals = std::move(totals);
    if (TotalsChanged) TotalsChanged();
}

// ---- saving ----------------------------------------------------------------------------------

// The sources of a written position against those loaded with it: each changed, new or removed
// row with its remark. A row that fails fails the save.
void TPlanPositionEditor::SaveZrFin(int row, int key, bool isNew, const std::vector<int>& sourceRows)
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    const QString kodZrf = s("ZRF") + Facts.remarkSuffix;
    // The fields by index, found once: a save reads every source row of every written position.
    static const char* const names[] = {"ID_ZF", "ROKB", "ROK", "KWOTA", "RODZAJ", "LASTMODIFY", "LASTOPERMOD", "UWAGI"};
    int at[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) at[i] = k.FieldByName(names[i]).Index();
    const auto kv = [&k, &at](int r, int i) { return k.ValueAt(r, at[i]); };
    const QVariant task = m.ValueAt(row, m.FieldByName("ID_ZADANIA").Index());
    std::vector<QVariantList> kept;
    try {
        for (int srow : sourceRows) {
            const QVariant idZf = kv(srow, 0);
            const QVariantList sourceKey{key, idZf};
            QVariantList now{task, kv(srow, 1), kv(srow, 2), kv(srow, 3), kv(srow, 4), kv(srow, 5), kv(srow, 6), 0};
            const std::optional<QVariantList> loaded = isNew ? std::nullopt : storedSources_->Values(sourceKey);
            if (loaded) {
                for (int c = 0; c < now.size(); ++c) now[c] = asLoaded(now[c], loaded->value(c));
                storedSources_->Update(sourceKey, now);
            } else {
                now.removeLast();  // ID_UCHWALY, fixed below
                storedSources_->Insert(now, {{s("IDD"), key}, {s("ID_ZF"), idZf}, {s("ID_UCHWALY"), 0}}, {s("IDD"), s("ID_ZF"), s("ID_UCHWALY")});
            }
            kept.push_back(sourceKey);
            const QVariant remarkKey[] = {key, idZf, QVariant()};
            saveRemark(remarkKey, isNew ? -1 : storedRemarks_->Find(remarkKey), kodZrf, text(kv(srow, 7)));
        }
        if (isNew) return;
        // Loaded sources of the position that the user removed, with their remarks.
        for (const QVariantList& loaded : storedSources_->KeysWith(key)) {
            if (std::any_of(kept.begin(), kept.end(), [&](const QVariantList& k2) { return sameValue(k2.value(1), loaded.value(1)); }))
                continue;
            storedSources_->Delete(loaded);
            storedRemarks_->Delete({key, loaded.value(1), QVariant()});
        }
    } catch (const data::DataError& e) {
        if (e.kind() != data::ErrorKind::RowChanged) ui::dialogs().error(kSourceSaveFailed);
        throw;
    } catch (...) {
        ui::dialogs().error(kSourceSaveFailed);
        throw;
    }
}

// A remark of a position or a source as the user left it: written where it changed, deleted
// where it was emptied, added where there was none.
void TPlanPositionEditor::saveRemark(data::Cells key, int stored, const QString& kod, const QString& remark)
{
    if (remark.isEmpty()) {
        if (stored >= 0) storedRemarks_->Delete(QVariantList(key.begin(), key.end()));
        return;
    }
    QVariant now[] = {LoadedVersionId, kod, remark};
    if (stored >= 0) {
        asLoaded(now, *storedRemarks_, stored);
        storedRemarks_->Write(key, storedRemarks_->Compare(stored, now), now);
    } else {
        QVariantMap fixed{{s("IDD"), key[0]}};
        if (!key[1].isNull()) fixed.insert(s("ID_ZF"), key[1]);
        storedRemarks_->Insert(QVariantList(std::begin(now), std::end(now)), fixed, remarkKeys());
    }
}

// A written position of a save: read and compared first, written after. Its values wait in
// the save's list of values from `from` on: every column of a new row, the changed columns of a
// stored one (those of `change`, in its order).
struct TPlanPositionEditor::SaveRow {
    int row = 0, idd = 0, key = 0;
    int from = 0;
    data::LoadedRows::Change change;
    int remark = -1;          // the loaded entry of its remark, -1 when none was loaded
    bool remarkWork = true;   // false: no remark now and none loaded
    bool sourcesWork = true;  // false: its sources have nothing to write
};

void TPlanPositionEditor::saveRows(QHash<int, int>& newKeys)
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    const QString kodPoz = s("POZ") + Facts.remarkSuffix;
    const bool withSources = CurrentFlow == QLatin1String("W") || CurrentFlow == QLatin1String("D");

    for (const TPendingDelete& p : pending_) {
        if (p.idZf != 0) {
            storedRemarks_->Delete({p.idd, p.idZf, QVariant()});
            continue;
        }
        // The position as loaded, its sources and remarks as loaded; one another workstation
        // changed, or rows it added to the position since, refuse the save.
        storedPositions_->Delete({p.idd});
        for (const QVariantList& loaded : storedSources_->KeysWith(p.idd)) storedSources_->Delete(loaded);
        for (const QVariantList& loaded : storedRemarks_->KeysWith(p.idd)) storedRemarks_->Delete(loaded);
        const QVariant left = conn_.scalar(s("SELECT (SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = :IDD) +"
                                             " (SELECT COUNT(*) FROM PB_UWAGI WHERE IDD = :IDD AND ID_UCHWALY IS NULL) FROM RDB$DATABASE"),
                                           {{s("IDD"), p.idd}});
        if (left.toInt() != 0) throw data::DataError(data::kRowsChangedMessage, data::ErrorKind::RowChanged);
    }

    // Source rows by the position's memory number, read once over the whole table: pairs of the
    // number and the row, in order.
    std::vector<std::pair<int, int>> sourceRows;
    if (withSources) {
        const int iddField = k.FieldByName("IDD").Index();
        sourceRows.reserve(size_t(k.RecordCount()));
        QVariant spare;
        for (int i = 0; i < k.RecordCount(); ++i) {
            const data::DataSet::RowInPlace in = k.InPlaceAt(i);
            int idd = 0;
            if (!in.packed || !in.packed->wholeAt(in.at, iddField, idd)) idd = intOf(k.ValueRefAt(i, iddField, spare));
            sourceRows.emplace_back(idd, i);
        }
        std::sort(sourceRows.begin(), sourceRows.end());
    }
    // The fields by index, found once: a save of a whole plan reads every row.
    const auto at = [&m](const char* f) { return m.FieldByName(f).Index(); };
    const int iddAt = at("idd"), keyAt = at("IDD_SRC"), taskAt = at("ID_ZADANIA"), zrfinAt = at("ID_ZRFIN"), kontrAt = at("ID_KONTR"),
              statAt = at("STAT_KONTR"), remarkAt = at("UWAGI"), planAt = at("PLAN"), plusAt = at("ZMIANA_P"), minusAt = at("ZMIANA_M");
    const int classAt[] = {at("DZIAL"), at("ROZDZIAL"), at("PAR"), at("PAR4")};
    const int postedField = at("POSTED");
    const int sourceTaskAt = k.FieldByName("ID_ZADANIA").Index();
    using SourceRange = std::pair<std::vector<std::pair<int, int>>::const_iterator, std::vector<std::pair<int, int>>::const_iterator>;
    const auto sourcesOf = [&sourceRows](int idd) -> SourceRange {
        return {std::lower_bound(sourceRows.cbegin(), sourceRows.cend(), std::pair(idd, 0)),
                std::lower_bound(sourceRows.cbegin(), sourceRows.cend(), std::pair(idd + 1, 0))};
    };

    // The cells are read in place: a save of a whole plan reads every row. A packed row's cells
    // are read and compared where they lie; a row held unpacked (or a cell of another kind) is read
    // into a variable of its own, which then keeps the type of its field from row to row.
    QVariant spare[6];
    const auto cell = [&](int row, int field, int slot = 0) -> const QVariant& { return m.ValueRefAt(row, field, spare[slot]); };
    const auto whole = [&](const data::DataSet::RowInPlace& in, int row, int field) {
        int v = 0;
        return in.packed && in.packed->wholeAt(in.at, field, v) ? v : intOf(cell(row, field));
    };
    const auto currency = [&](const data::DataSet::RowInPlace& in, int row, int field, int slot) {
        double v = 0;
        return in.packed && in.packed->realAt(in.at, field, v) ? ToCurrency(v) : ToCurrency(cell(row, field, slot));
    };
    // A cell read straight into the row being compared.
    const auto into = [&](QVariant& out, int row, int field) {
        const QVariant& v = m.ValueRefAt(row, field, out);
        if (&v != &out) out = v;
    };
    const auto textInto = [&](QVariant& out, int row, int field) {
        into(out, row, field);
        if (out.typeId() != QMetaType::QString || out.isNull()) out = text(out);
    };

    // Sources that did not change since they last matched the stored rows, all of them still
    // there and under the position's task, have nothing to write.
    QVariant sourceSpare;
    const auto sourcesUntouched = [&](int key, int row, const data::DataSet::RowInPlace& position, const SourceRange& rows) {
        if (int(rows.second - rows.first) != storedSources_->CountWith(key)) return false;
        return std::all_of(rows.first, rows.second, [&](const std::pair<int, int>& srow) {
            const data::DataSet::RowInPlace source = k.InPlaceAt(srow.second);
            if (source.written > sourcesMark_) return false;
            const int same = source.packed && position.packed
                                 ? source.packed->sameInPlace(source.at, sourceTaskAt, *position.packed, position.at, taskAt)
                                 : -1;
            return same > 0 || (same < 0 && sameValue(k.ValueRefAt(srow.second, sourceTaskAt, sourceSpare), cell(row, taskAt, 5)));
        });
    };

    // First every written row is read and compared with the stored one, then the statements run
    // in the rows' order: the comparisons of a whole plan run together, not each between two
    // statements.
    std::vector<SaveRow>& written = saveRowsRoom_;
    std::vector<QVariant>& values = saveValuesRoom_;
    struct Emptied {
        std::vector<SaveRow>& rows;
        std::vector<QVariant>& values;
        ~Emptied()
        {
            rows.clear();  // the values go, the room stays
            values.clear();
        }
    } emptied{written, values};
    written.clear();
    values.clear();
    written.reserve(size_t(m.RecordCount()));
    QVariant now[9];  // a row in the stored rows' column order
    const data::Cells nowCells(now, 9);
    // The field of each stored column (-1: the amount, made of the plan or its changes).
    constexpr int kAmount = 5;
    const int fieldOf[9] = {taskAt, classAt[0], classAt[1], classAt[2], classAt[3], -1, zrfinAt, kontrAt, statAt};
    const auto isText = [](int c) { return (c >= 1 && c <= 4) || c == 8; };
    const auto read = [&](int c, int row) {
        if (isText(c)) textInto(now[c], row, fieldOf[c]);
        else into(now[c], row, fieldOf[c]);
    };
    // The remark of a row, and whether there is none: read in place where it lies.
    const auto remarkOf = [&](int row, const data::DataSet::RowInPlace& in) {
        const QString* remark = in.packed ? in.packed->textAt(in.at, remarkAt) : nullptr;
        return remark ? *remark : text(cell(row, remarkAt, 4));
    };
    const auto noRemark = [&](int row, const data::DataSet::RowInPlace& in) {
        if (in.packed) {
            if (const QString* remark = in.packed->textAt(in.at, remarkAt)) return remark->isEmpty();
            if (in.packed->isNull(in.at, remarkAt)) return true;
        }
        return text(cell(row, remarkAt, 4)).isEmpty();
    };
    const auto sourcesBroken = [&](int idd) {
        const auto shadow = shadows_.constFind(idd);
        return shadow != shadows_.cend() && shadow->sourcesBroken;
    };
    for (int row = 0; row < m.RecordCount(); ++row) {
        const data::DataSet::RowInPlace in = m.InPlaceAt(row);
        if (whole(in, row, postedField) != 1) continue;
        SaveRow& w = written.emplace_back();
        w.row = row;
        w.idd = whole(in, row, iddAt);
        w.key = whole(in, row, keyAt);
        w.from = int(values.size());
        w.sourcesWork = withSources && !sourcesBroken(w.idd);
        // The amount is the plan, or in the layout of changes the increase less the decrease: only
        // those fields are read.
        const bool changes = Facts.changeLayout;
        const Decimal amount = PositionAmount(changes, changes ? Decimal() : currency(in, row, planAt, 1),
                                              changes ? currency(in, row, plusAt, 2) : Decimal(),
                                              changes ? currency(in, row, minusAt, 3) : Decimal());
        now[kAmount].setValue(amount.toDouble());
        const QVariant positionKey(w.key);
        const int entry = w.key == 0 ? -1 : storedPositions_->Find(data::Cells(&positionKey, 1));
        if (entry < 0) {
            // New: every column inserted below. Not loaded: refused by the comparison.
            for (int c = 0; c < 9; ++c)
                if (c != kAmount) read(c, row);
            if (w.key == 0) {
                values.insert(values.end(), std::begin(now), std::end(now));
                continue;
            }
            w.change = storedPositions_->Compare(entry, nowCells);
        }
        // Only the columns the user changed, over the values as loaded: a change another
        // workstation made to the others stays, one made to these refuses the save. A cell is
        // compared where it lies; one that cannot be told so (a null, another kind of value) is
        // read, a 0 or an empty text where a null was loaded taken for the null.
        w.change.entry = entry;
        for (int c = 0; c < 9; ++c) {
            const int same = c == kAmount || !in.packed ? -1 : storedPositions_->SameInPlace(entry, c, *in.packed, in.at, fieldOf[c]);
            if (same > 0) continue;
            if (c != kAmount) read(c, row);
            if (same < 0) {
                if (!now[c].isNull() && storedPositions_->NullAt(entry, c)) now[c] = asLoaded(now[c], QVariant());
                if (!storedPositions_->Differs(entry, c, now[c])) continue;
            }
            w.change.columns.push_back(c);
            values.push_back(now[c]);
        }
        w.sourcesWork = w.sourcesWork && !sourcesUntouched(w.key, row, in, sourcesOf(w.idd));
        const QVariant remarkKey[] = {w.key, QVariant(), QVariant()};
        w.remark = storedRemarks_->Find(remarkKey);
        w.remarkWork = w.remark >= 0 || !noRemark(row, in);
    }

    for (SaveRow& w : written) {
        const int row = w.row, idd = w.idd;
        int key = w.key;
        const bool isNew = key == 0;
        if (isNew) {
            key = storedPositions_->Insert(QVariantList(values.begin() + w.from, values.begin() + w.from + 9),
                                           {{s("IDD"), 0}, {s("IDSPRAW"), LoadedVersionId}, {s("PRZEPLYW"), CurrentFlow}})
                      .value(0)
                      .toInt();
            newKeys.insert(idd, key);
        } else if (!w.change.columns.empty()) {
            // The writer reads the changed columns of the row only.
            for (qsizetype i = 0; i < w.change.columns.size(); ++i) now[w.change.columns[i]] = std::move(values[size_t(w.from + i)]);
            const QVariant positionKey(key);
            storedPositions_->Write(data::Cells(&positionKey, 1), w.change, nowCells);
        }
        if (w.remarkWork) {
            const QVariant remarkKey[] = {key, QVariant(), QVariant()};
            saveRemark(remarkKey, w.remark, kodPoz, remarkOf(row, m.InPlaceAt(row)));
        }
        if (!w.sourcesWork) continue;
        const SourceRange sources = sourcesOf(idd);
        std::vector<int> rows;
        for (auto it = sources.first; it != sources.second; ++it) rows.push_back(it->second);
        SaveZrFin(row, key, isNew, rows);
    }

    // The owner's last change.
    if (Facts.stampId != 0) {
        const QString sql = s("UPDATE ") + Facts.stampTable + s(" SET LASTMODIFY = :LASTMODIFY, LASTOPERMOD = :LASTOPERMOD WHERE ") +
                            Facts.stampKey + s(" = :ID");
        if (!stamp_ || stamp_->sql() != sql) stamp_ = std::make_unique<db::Statement>(conn_, sql);
        db::Statement& stamp = *stamp_;
        stamp.bind(s("LASTMODIFY"), QDateTime::currentDateTime());
        stamp.bind(s("LASTOPERMOD"), Facts.userId);
        stamp.bind(s("ID"), Facts.stampId);
        stamp.execute();
    }
}

bool TPlanPositionEditor::SavePositions()
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    try {
        if (k.IsEditing()) k.Post();
        if (m.IsEditing()) m.Post();
    } catch (const data::Abort&) {
        return false;
    }
    if (!Facts.hasOwnVersions || !Facts.editable || !Modified) return true;
    if (Facts.mode == 0 && !Facts.versionEditable) return true;

    Busy = true;
    Loaded = false;
    wait(s("Zapisuję dane ..."));
    QHash<int, int> newKeys;
    try {
        if (!storedPositions_) throw data::DataError(kSaveError);  // nothing was loaded to save over
        // Every source row is read below, whichever position is current.
        k.DisableControls();
        k.SetMasterSource(nullptr, {}, {});
        struct Restore {
            TPlanPositionEditor& ed;
            ~Restore()
            {
                ed.kbmZadaniaK.SetMasterSource(&ed.memBudzet_J_POZ, s("idd"), s("IDD"));
                ed.kbmZadaniaK.EnableControls();
            }
        } restore{*this};
        data::SaveInTransaction(conn_, {storedPositions_.get(), storedSources_.get(), storedRemarks_.get()}, [&] {
            requireWritableState();
            saveRows(newKeys);
        });
    } catch (const std::exception& e) {
        unwait();
        // Changed by another workstation since the load: the edits stay, a reload shows theirs.
        const QString conflict = data::SaveFailureText(e, QString());
        if (conflict.isEmpty()) ui::dialogs().error(kSaveError);
        else ui::dialogs().warning(conflict);
        Busy = false;
        Loaded = true;
        return false;
    }

    // Written: the memory takes the new keys and loses its marks, the sources' rows are the stored ones.
    const int postedField = m.FieldByName("POSTED").Index();
    const int iddField = m.FieldByName("idd").Index();
    const int keyField = m.FieldByName("IDD_SRC").Index();
    m.DisableControls();
    QVariant spare;
    for (int row = 0; row < m.RecordCount(); ++row) {
        if (intOf(m.ValueRefAt(row, postedField, spare)) != 1) continue;
        const auto key = newKeys.isEmpty() ? newKeys.cend() : newKeys.constFind(intOf(m.ValueRefAt(row, iddField, spare)));
        if (key != newKeys.cend()) m.SetMarkAt(row, keyField, *key);
        m.SetMarkAt(row, postedField, 0);
    }
    m.EnableControls();
    sourcesMark_ = k.WriteMark();
    pending_.clear();
    unwait();
    Loaded = true;
    Modified = false;
    Busy = false;
    return true;
}

void TPlanPositionEditor::requireWritableState()
{
    // The version (plans) or the request (requests) as it stands now, locked until the save ends:
    // another desk may have approved, adopted, archived or decided it since the window read it.
    const auto approvedWritable = [this](const QVariantMap& row) { return row.value(s("DATAZATW")).isNull() || Facts.editApproved; };
    if (Facts.mode == 0) {
        if (!Facts.versionId) return;
        data::RequireRowState(conn_, Facts.versionTable, {s("IDSPRAW")}, {Facts.versionId}, {s("STATUS"), s("DATAZATW")},
                              [&](const QVariantMap& row) {
                                  const int status = row.value(s("STATUS")).toInt();
                                  return status != bsAdopted && status != bsArchived && approvedWritable(row);
                              },
                              kVersionClosedForSave);
    } else if (Facts.requestId) {
        data::RequireRowState(conn_, ModeParentTable[bmWnioski], {ModeParentKey[bmWnioski]}, {Facts.requestId}, {s("STATUS"), s("DATAZATW")},
                              [&](const QVariantMap& row) { return row.value(s("STATUS")).toInt() < 2 && approvedWritable(row); },
                              kRequestClosedForSave);
    }
}

// ---- justification and memo columns -------------------------------------------------------------

bool TPlanPositionEditor::saveMemo(data::LoadedRows& rows, const std::function<void()>& work)
{
    try {
        data::SaveInTransaction(conn_, {&rows}, work);
        return true;
    } catch (const std::exception& e) {
        const QString conflict = data::SaveFailureText(e, QString());
        if (conflict.isEmpty()) ui::dialogs().error(kSaveError);
        else ui::dialogs().warning(conflict);
        return false;
    }
}

QVariantList TPlanPositionEditor::justificationKey() const
{
    return {Facts.versionId, CurrentFlow, QVariant(), QVariant(), QVariant()};
}

void TPlanPositionEditor::loadJustification() const
{
    if (!justification_)
        justification_ = std::make_unique<data::LoadedRows>(
            conn_, s("PB_UWAGI"), QStringList{s("IDSPRAW"), s("PRZEPLYW"), s("IDD"), s("ID_ZF"), s("ID_UCHWALY")},
            QStringList{s("KOD"), s("UWAGI")});
    justification_->Clear();
    justificationFor_ = justificationKey();
    db::Statement st(conn_, s("SELECT FIRST 1 KOD, UWAGI FROM PB_UWAGI WHERE IDSPRAW = :IDSPRAW AND PRZEPLYW = :PRZEPLYW"
                              " AND IDD IS NULL AND ID_ZF IS NULL AND ID_UCHWALY IS NULL"));
    st.bind(s("IDSPRAW"), Facts.versionId);
    st.bind(s("PRZEPLYW"), CurrentFlow);
    st.execute();
    if (st.next()) justification_->Add(justificationKey(), {st.value(0), st.value(1)});
}

QString TPlanPositionEditor::Justification() const
{
    if (Facts.versionId == 0) return {};
    loadJustification();
    return text(justification_->Value(justificationKey(), 1));
}

bool TPlanPositionEditor::HasJustification() const
{
    if (!Facts.hasOwnVersions || Facts.versionId == 0) return false;
    return conn_.scalar(s("SELECT COUNT(*) FROM PB_UWAGI WHERE IDSPRAW = :IDSPRAW AND PRZEPLYW = :PRZEPLYW"
                          " AND IDD IS NULL AND ID_ZF IS NULL AND ID_UCHWALY IS NULL"),
                        {{s("IDSPRAW"), Facts.versionId}, {s("PRZEPLYW"), CurrentFlow}})
               .toInt() > 0;
}

bool TPlanPositionEditor::SaveJustification(const QString& value)
{
    if (Facts.versionId == 0 || !Facts.hasOwnVersions) return false;
    const QVariantList key = justificationKey();
    // Over the text as shown (Justification()); a caller that showed none writes over the text as it stands.
    if (!justification_ || justificationFor_ != key) loadJustification();
    const bool empty = text::memoPlainText(value).trimmed().isEmpty();
    return saveMemo(*justification_, [&] {
        if (empty) justification_->Delete(key);
        else if (justification_->Contains(key)) justification_->Update(key, {s("PRZ") + Facts.remarkSuffix, value});
        else justification_->Insert({s("PRZ") + Facts.remarkSuffix, value}, {{s("IDSPRAW"), key[0]}, {s("PRZEPLYW"), key[1]}},
                                    {s("IDSPRAW"), s("PRZEPLYW"), s("IDD"), s("ID_ZF"), s("ID_UCHWALY")});
    });
}

bool TPlanPositionEditor::SaveVersionRemarks(const QVariant& shown, const QString& value)
{
    if (Facts.versionId == 0) return false;
    data::LoadedRows rows(conn_, Facts.versionTable, {s("IDSPRAW")}, {s("UWAGI")});
    rows.Add({Facts.versionId}, {shown});
    return saveMemo(rows, [&] { rows.Update({Facts.versionId}, {value}); });
}

bool TPlanPositionEditor::SaveRequestText(const QString& column, const QVariant& shown, const QString& value)
{
    static const QStringList columns = {s("TRESC_W"), s("UWAGI"), s("UWAGIJST")};
    if (Facts.requestId == 0 || !columns.contains(column)) return false;
    data::LoadedRows rows(conn_, s("PB_WNIOSKI"), {s("ID_WNIOSKU")}, {column});
    rows.Add({Facts.requestId}, {shown});
    return saveMemo(rows, [&] { rows.Update({Facts.requestId}, {value}); });
}

}  // namespace tarvo::unit_budget
