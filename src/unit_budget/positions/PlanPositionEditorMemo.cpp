/*
 * Loads and saves long text fields: the justification row in PB_UWAGI, the remarks of a version,
 * and three text columns of a request. Each save hands saveMemo a set of loaded rows holding the
 * old text and a lambda that writes the new text over it in one transaction. The justification
 * keeps its loaded row between calls, so the text read by Justification() is the one
 * SaveJustification() later writes over; the other two savers get the old text from their caller.
 */
#include "unit_budget/positions/PlanPositionEditor.h"
#include "unit_budget/positions/PlanPositionEditorInternal.h"

#include "unit_budget/plan/dtmBudzetJ.h"

#include "platform/db/Connection.h"
#include "platform/text/Rtf.h"
#include "platform/ui/DialogService.h"

namespace tarvo::unit_budget {

// ---- justification and memo columns -------------------------------------------------------------

bool TPlanPositionEditor::saveMemo(data::LoadedRows& rows, const std::function<void()>& work)
{
    try {
        data::SaveInTransaction(conn_, {&rows}, work);
        return true;
    } catch (const std::exception& e) {
        // With an empty fallback, an empty result means the failure was no conflict and gets the
        // general error; a conflict brings its own text, shown as a warning.
        const QString conflict = data::SaveFailureText(e, QString());
        if (conflict.isEmpty()) ui::dialogs().error(kSaveError);
        else ui::dialogs().warning(conflict);
        return false;
    }
}

// Values stand in the order of the key columns given in loadJustification(). The three nulls (IDD,
// ID_ZF, ID_UCHWALY) tell this row from the remarks of positions and sources in the same table.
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
    // Recorded even when the query finds no row, so SaveJustification() can tell "loaded, none
    // there" from "another version or flow".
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
    // Counts in the database and leaves justification_ alone: a reload here would replace the text
    // a later save is compared with.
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
    // Judged on the plain text, so a memo with formatting but only blanks to read deletes the row.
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
    // The caller's column name goes into the row's column list, so any other name returns false,
    // with no dialog.
    static const QStringList columns = {s("TRESC_W"), s("UWAGI"), s("UWAGIJST")};
    if (Facts.requestId == 0 || !columns.contains(column)) return false;
    data::LoadedRows rows(conn_, s("PB_WNIOSKI"), {s("ID_WNIOSKU")}, {column});
    rows.Add({Facts.requestId}, {shown});
    return saveMemo(rows, [&] { rows.Update({Facts.requestId}, {value}); });
}

}  // namespace tarvo::unit_budget
