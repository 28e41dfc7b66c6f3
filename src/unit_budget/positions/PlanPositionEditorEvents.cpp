/*
 * Connects the in-memory positions table and its linked source table to the editor's rules.
 * Before-handlers veto a step by throwing data::Abort; after-handlers bring the editing flags,
 * column totals, pending deletions and Modified in line with the change. Two shared switches mute
 * most of this: loading_ while rows come from the database, and Busy while the editor itself
 * writes. A position's new task is carried down to its sources, and a source's change is recorded
 * up on its position. The two longer pre-post checks are methods of their own, called from the
 * handlers.
 */
#include "unit_budget/positions/PlanPositionEditor.h"
#include "unit_budget/positions/PlanPositionEditorInternal.h"

#include "platform/data/DataError.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <algorithm>
#include <optional>

namespace tarvo::unit_budget {

namespace {

// Fields whose change means the row must be written again.
const QStringList& storedChangeFields()
{
    // UWAGI is no column of the stored position row, yet it is listed here so that a changed
    // remark alone also marks the position for writing.
    static const QStringList f = {s("DZIAL"),    s("ROZDZIAL"), s("PAR"),        s("PAR4"),     s("PLAN"),
                                  s("ID_ZADANIA"), s("ZMIANA_P"), s("ZMIANA_M"), s("ID_ZRFIN"), s("ID_KONTR"),
                                  s("STAT_KONTR"), s("UWAGI")};
    return f;
}


// An absent result becomes a null cell rather than a 0, so "cannot be calculated" stays distinct
// from a true zero.
QVariant nullableDouble(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

// ---- events of the position table ------------------------------------------------------------

void TPlanPositionEditor::hookEvents()
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;

    // The fields of every row's calculation, found once: a load calculates each row it adds.
    const auto M = [&m](const char* name) { return &m.FieldByName(name); };
    // The field pointers are captured by value and used on every calculation, so the table's
    // fields must exist before this runs and must not be recreated while the handler is set.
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
        // This result exists for every row; the three after it are optional and may leave their
        // cells null.
        planNowy->SetAsDecimal(c.planNowy);
        p5_6->SetValue(nullableDouble(c.p5_6));
        p8_10->SetValue(nullableDouble(c.p8_10));
        p8_14->SetValue(nullableDouble(c.p8_14));
        kodZadFR->SetValue(KodZadFR(kodZadania->AsString()));
    };

    m.BeforeInsert = [this](DataSet& d) {
        if (loading_) return;
        // data::Abort stops the insert before a row opens. The same pair of conditions guards
        // edits and deletions below.
        if (!Facts.hasOwnVersions || !Facts.editable) throw data::Abort();
        if (Loaded && !Busy && !CheckNoEditInProgress()) throw data::Abort();
        // Read now, while the table still stands on the old row; in AfterInsert the current row is
        // already the new one. An empty table leaves the values remembered earlier.
        if (!d.IsEmpty()) {
            lastDzial_ = d.FieldByName("DZIAL").AsString();
            lastRozdzial_ = d.FieldByName("ROZDZIAL").AsString();
            haveLast_ = true;
        }
        if (Loaded && !Busy) SetPositionEditing(true);
    };
    m.AfterInsert = [this](DataSet& d) {
        if (d.State() != data::DataSetState::Insert) return;
        // These defaults come before the loading_ test because rows appended by loadSummary need
        // them too: that method sets neither idd nor POSTED itself.
        d.FieldByName("PAR4").SetValue(QString());
        d.FieldByName("ID_ZADANIA").SetValue(0);
        d.FieldByName("ID_ZRFIN").SetValue(0);
        d.FieldByName("ID_KONTR").SetValue(0);
        // idd is the key within memory and comes from a running counter. IDD_SRC is the key of the
        // stored row, and 0 means there is none yet, so deleting such a row queues nothing for the
        // database.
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
        // An active task filter wins over the default task, so that the new row stays among the
        // rows being shown. With filter task 12 and default task 5, the row gets 12.
        if (TaskFilterOn) d.FieldByName("ID_ZADANIA").SetValue(TaskFilterId);
        else if (incomePage && CurrentFlow == QLatin1String("W") && Facts.defaultStdTaskId > 0)
            d.FieldByName("ID_ZADANIA").SetValue(Facts.defaultStdTaskId);
        if (Loaded) SetPositionEditing(true);
    };
    m.BeforeEdit = [this](DataSet&) {
        if (loading_ || Busy) return;
        if (!Facts.hasOwnVersions || !Facts.editable) throw data::Abort();
        // Tested before the position is flagged as being edited in the next step; a refusal leaves
        // the flags as they were.
        if (Loaded && !CheckNoEditInProgress()) throw data::Abort();
        if (Loaded) SetPositionEditing(true);
    };
    m.BeforePost = [this](DataSet&) { positionsBeforePost(); };
    m.OnPostError = [this](DataSet&, const data::DataError& e) {
        // Only a duplicate key entered by the user gets its own message. Other errors, and
        // duplicates met while loading, go on as failures to whoever posted.
        if (loading_ || e.kind() != data::ErrorKind::UniqueViolation) return data::ErrorAction::Fail;
        ui::dialogs().error(kDuplicatePosition);
        return data::ErrorAction::Abort;
    };
    m.AfterPost = [this, &k](DataSet& d) {
        // Every post of a loaded row moves its share of the totals, the editor's own too.
        if (!loading_ && Loaded) columnSums_.UpdateCurrent(d);
        if (loading_ || Busy) return;
        // positionsBeforePost has set the mark during this same post if something differed. A mark
        // left by an earlier post counts as well, while a post that changed nothing on an unmarked
        // row leaves Modified alone.
        const bool marked = d.FieldByName("POSTED").AsInteger() == 1;
        // The row's sources follow its task.
        const QVariant task = d.FieldByName("ID_ZADANIA").Value();
        const bool wasBusy = Busy;
        // With Busy set, the source table's own handlers let these posts through without checks,
        // messages or editing flags, and without marking the position again.
        Busy = true;
        for (int i = 0; i < k.RecordCount(); ++i) {
            // Sources that already carry the task are not touched. If the task goes from 4 to 7,
            // rows holding 4 are rewritten and a row holding 7 is skipped.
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
        // Kept for AfterDelete, which must take this row out of the column totals once the row
        // itself is gone.
        deletedIdd_ = d.FieldByName("idd").Value();
        if (loading_ || Busy) return;
        if (!Facts.hasOwnVersions || !Facts.editable) throw data::Abort();
        const int iddSrc = d.FieldByName("IDD_SRC").AsInteger();
        // The row's sources leave the memory with it; their rows and remarks in the database go
        // with the position's pending deletion.
        Busy = true;
        // Busy keeps each source deletion from queueing an entry of its own. It is cleared on
        // failure too, since otherwise the handlers would stay muted for good.
        try {
            while (!kbmZadaniaK.IsEmpty()) kbmZadaniaK.Delete();
        } catch (...) {
            Busy = false;
            throw;
        }
        Busy = false;
        if (iddSrc != 0) {
            // A pending entry with source 0 stands for the whole position and replaces the entries
            // for its single sources. If {50, 3} was waiting and position 50 is deleted, only {50,
            // 0} remains.
            pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                          [&](const TPendingDelete& p) { return p.idd == iddSrc; }),
                           pending_.end());
            pending_.push_back({iddSrc, 0});
        }
        // shadows_ is keyed by the key in memory, not by the stored one used for pending_.
        shadows_.remove(d.FieldByName("idd").AsInteger());
    };
    m.AfterDelete = [this](DataSet& d) {
        if (!loading_ && Loaded) columnSums_.Remove(deletedIdd_);
        if (loading_ || Busy) return;
        // Something is left to write only when a deletion waits or a row is still marked.
        bool marked = !pending_.empty();
        const int posted = d.FieldByName("POSTED").Index();
        for (int row = 0; !marked && row < d.RecordCount(); ++row) marked = d.ValueAt(row, posted).toInt() == 1;
        // Recomputed rather than just set: adding a row and deleting it again before a save brings
        // Modified back to false when nothing else waits.
        Modified = marked;
        SetZrFinEditing(false);
        SetPositionEditing(false);
        if (Loaded) setTotals(columnSums_.Totals(Facts.changeLayout));
    };
    m.AfterScroll = [this](DataSet& d) {
        // Moves made by the editor itself and moves during an open edit are ignored, so the
        // summary and the editing flags follow only a settled change of row.
        if (loading_ || !Loaded || Busy || d.IsEditing()) return;
        RefreshZrFinSummary();
        SetPositionEditing(false);
    };

    // ---- events of the source table ----
    k.OnCalcFields = [](DataSet& d) {
        // For example, PLAN 100 with ZMIANA_P 20 and ZMIANA_M 5 gives 115.
        d.FieldByName("PlanNowy").SetAsDecimal(ToCurrency(d.FieldByName("PLAN").Value()) +
                                               ToCurrency(d.FieldByName("ZMIANA_P").Value()) -
                                               ToCurrency(d.FieldByName("ZMIANA_M").Value()));
    };
    // The common gate for inserting, editing and deleting a source. Only the first two open an
    // edit, so only they pass true and are refused while another edit is in progress.
    const auto guardSourceChange = [this](bool starting) {
        if (loading_ || Busy) return;
        if (!Facts.hasOwnVersions || !Facts.editable) throw data::Abort();
        // A source takes its task from the current position, so that position must exist and must
        // have been posted.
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
        // Taken from the position at once, so that the source starts under the same task; a later
        // change of the position's task is carried over in its AfterPost.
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
        // Unlike a position's post, a source's post counts as a change without comparing values.
        // The source has no flag of its own, so the position is marked instead.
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
        // A nonzero second value limits the deletion to this one source. Under a position that was
        // never stored there is nothing to delete in the database.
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
    // In the change layout, PlanPoZm 100 with ZMIANA_P 0 and ZMIANA_M 130 gives -30, and that
    // result is what the check judges.
    const Decimal after = base + ToCurrency(m.FieldByName("ZMIANA_P").Value()) - ToCurrency(m.FieldByName("ZMIANA_M").Value());
    const TCheckOutcome negative = CheckNegativePlan(Facts.page, CurrentFlow, st, after);
    // Warnings are shown whether or not the post goes on; only the refusal stops it.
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
        // The comparison treats null and empty text as equal, so a PAR4 normalised from null to
        // empty text is no change. The loop ends at the first difference.
        changed = !sameValue(field.Value(), field.OldValue());
    }
    // Without a change POSTED keeps its value, so a mark from an earlier post survives.
    if (changed) m.FieldByName("POSTED").SetValue(1);
}

void TPlanPositionEditor::sourcesBeforePost()
{
    // Source rows written by a load or by the editor itself pass through unchecked and keep the
    // amounts they were given.
    if (loading_ || Busy || !Facts.hasOwnVersions || !Loaded) return;
    auto& k = kbmZadaniaK;
    const Decimal plan = ToCurrency(k.FieldByName("PLAN").Value());
    const Decimal zp = ToCurrency(k.FieldByName("ZMIANA_P").Value());
    const Decimal zm = ToCurrency(k.FieldByName("ZMIANA_M").Value());
    const TCheckOutcome negative = CheckNegativeSourcePlan(Facts.settings, plan + zp - zm);
    for (const QString& w : negative.warnings) ui::dialogs().warning(w);
    if (negative.refused) throw data::Abort();
    if (Facts.changeLayout) {
        // One of the two changes is enough for an amount: 50 up and 20 down give KWOTA 30. With
        // both null KWOTA stays null, and the last check refuses the row.
        const bool none = k.FieldByName("ZMIANA_P").IsNull() && k.FieldByName("ZMIANA_M").IsNull();
        k.FieldByName("KWOTA").SetValue(none ? QVariant() : QVariant((zp - zm).toDouble()));
        const QVariant before = previousSourcePlan(k.FieldByName("ID_ZADANIA").AsInteger(), k.FieldByName("ID_ZF").AsInteger());
        // PLAN is overwritten with the earlier plan's figure where one is found; otherwise it
        // keeps what the row held.
        if (!before.isNull()) k.FieldByName("PLAN").SetValue(ToCurrency(before).toDouble());
    } else {
        k.FieldByName("KWOTA").SetValue(k.FieldByName("PLAN").IsNull() ? QVariant() : QVariant(plan.toDouble()));
    }
    k.FieldByName("LASTMODIFY").SetValue(QDateTime::currentDateTime());
    k.FieldByName("LASTOPERMOD").SetValue(Facts.userId);
    // This check comes last because KWOTA is only derived above. An entered amount of 0 passes; a
    // null amount or a source key of 0 does not.
    if (k.FieldByName("ID_ZF").IsNull() || k.FieldByName("ID_ZF").AsInteger() == 0 || k.FieldByName("KWOTA").IsNull()) {
        ui::dialogs().error(kSourceFieldsMissing);
        throw data::Abort();
    }
}

QVariant TPlanPositionEditor::previousSourcePlan(int idZadania, int idZf) const
{
    // Takes the classification from the current position. The load uses the other overload, since
    // its position is not yet in the table.
    const auto& m = memBudzet_J_POZ;
    if (m.IsEmpty()) return {};
    const QString classification[4] = {m.FieldByName("DZIAL").AsString(), m.FieldByName("ROZDZIAL").AsString(),
                                       m.FieldByName("PAR").AsString(), m.FieldByName("PAR4").AsString()};
    return previousSourcePlan(classification, idZadania, idZf);
}

QVariant TPlanPositionEditor::previousSourcePlan(const QString (&classification)[4], int idZadania, int idZf) const
{
    DataSet* q = lookups_.qryZadaniaKStare;
    // Without an open table of earlier plans the answer is null, which the callers take as "no
    // earlier figure" and leave PLAN alone.
    if (!q || !q->Active()) return {};
    // The values must follow the order of the field names in the key text.
    return q->Lookup(s("DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;ID_JB;PRZEPLYW;ID_ZF"),
                     {classification[0], classification[1], classification[2], classification[3], idZadania, Facts.unitId,
                      CurrentFlow, idZf},
                     s("PLANZADK"));
}

}  // namespace tarvo::unit_budget
