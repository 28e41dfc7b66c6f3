/*
 * Turns input on the position pages into changes of the current row or into plain answers for the
 * window. Some functions write to or move the DataSet they are given, the others only compute a
 * result. Nothing is remembered between calls: the chapter filter value and the scroll bar
 * position belong to the caller, who passes them in and takes back the new ones.
 */
#include "unit_budget/positions/PositionEntryAids.h"

#include "platform/data/DataSet.h"
#include "unit_budget/positions/PlanPositionRules.h"

#include <algorithm>
#include <cmath>

namespace tarvo::unit_budget {

bool ApplySectionRule(data::DataSet& positions, data::DataSet& chapters, QString& chapterSection, const QString& section)
{
    if (!positions.IsEditing()) return false;
    // DZIAL is written even when the function then returns false; the result speaks only of the
    // chapter.
    positions.FieldByName("DZIAL").SetValue(section);
    // Section "801" keeps chapter "80101". The emptiness test is needed because every text starts
    // with an empty one.
    if (positions.FieldByName("ROZDZIAL").AsString().trimmed().startsWith(section.trimmed()) && !section.trimmed().isEmpty())
        return false;
    // Must be set before Refilter, since the filter of the chapter list reads it.
    chapterSection = section.trimmed();
    if (!chapters.Active()) return false;
    chapters.Refilter();
    chapters.First();
    // With no chapter to offer, the row keeps its old ROZDZIAL.
    if (chapters.IsEmpty()) return false;
    positions.FieldByName("ROZDZIAL").SetValue(chapters.FieldByName("ROZDZIAL").AsString());
    return true;
}

void FourthDigitEntered(data::DataSet& positions)
{
    if (positions.IsEditing() && positions.FieldByName("PAR4").AsString().trimmed().isEmpty())
        positions.FieldByName("PAR4").SetValue(QStringLiteral("0"));
}

std::optional<double> PercentBoxValue(const data::DataSet& positions, bool changeLayout)
{
    if (changeLayout || !positions.Active() || positions.IsEmpty()) return std::nullopt;
    if (ToCurrency(positions.FieldByName("PlanUb").Value()).units() == 0) return std::nullopt;
    return positions.FieldByName("8_10").AsFloat();
}

void PercentChanged(data::DataSet& positions, double percent)
{
    if (!positions.Active() || positions.IsEmpty()) return;
    const Decimal planUb = ToCurrency(positions.FieldByName("PlanUb").Value());
    if (planUb.units() == 0) return;
    // Comes after the PlanUb test, so a row with nothing to calculate is not put into edit.
    if (!positions.IsEditing()) positions.Edit();
    // The box holds tenths of a percent: PLAN = tenths × PlanUb / 1000, rounded to currency.
    const auto tenths = static_cast<std::int64_t>(std::llround(percent * 10));
    // 64 bits could overflow: a PlanUb of 10^12 is 10^16 units, and 100 percent is 1000 tenths,
    // making 10^19.
    const __int128 product = static_cast<__int128>(tenths) * planUb.units();
    __int128 units = product / 1000;
    const __int128 rest = product % 1000;
    // Rounds halves away from zero; the remainder carries the sign of the product. 12.5 percent of
    // 0.0100 is 125 * 100 = 12500, so 12 with remainder 500, which becomes 13 units or 0.0013.
    if (rest * 2 >= 1000) ++units;
    else if (rest * 2 <= -1000) --units;
    positions.FieldByName("PLAN").SetValue(Decimal(static_cast<std::int64_t>(units), kCurrencyScale).toDouble());
}

int ScrollBarPressed(data::DataSet& positions, int position, int direction)
{
    const int next = std::clamp(position + direction, -1, 1);
    if (next == position) return position;  // already at that end: the bar does not move
    if (next == 0) return 0;                // back to the middle, no move
    if (!positions.Active()) return 0;
    if (next > 0) {
        positions.Next();
        // The bar springs back to 0 after an ordinary move and stays at 1 only when the step ran
        // past the last row.
        return positions.Eof() ? 1 : 0;
    }
    positions.Prior();
    return positions.Bof() ? -1 : 0;
}

TFlowWidgets FlowWidgets(const QString& flow, bool extraBudgetary)
{
    TFlowWidgets w;
    const bool funds = flow == QLatin1String("S");
    w.taskPicker = !funds || extraBudgetary;
    w.fourthDigit = !funds;
    w.sourcesBox = flow == QLatin1String("W") || flow == QLatin1String("D");
    return w;
}

TKeyOutcome PositionPageKey(const TKeyFacts& f)
{
    // The keypad flag is masked out, so Enter on the keypad and Ctrl with a keypad key still
    // match; it is tested separately where it matters.
    const Qt::KeyboardModifiers mods = f.modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    const bool keypad = f.modifiers.testFlag(Qt::KeypadModifier);
    // This key and Ctrl+N have page conditions of their own, so they are tested before the
    // positionsPage exit.
    if (f.key == Qt::Key_F5 && mods == Qt::NoModifier && f.plansPage) return {TKeyAction::UnitSearch, false};
    if (ctrl && f.key == Qt::Key_N && f.incomePage) return {TKeyAction::ToggleMismatch, false};
    if (!f.positionsPage) return {};
    if ((f.key == Qt::Key_Return || f.key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter is left to the open list, which needs it to take the choice.
        if (f.popupOpen) return {};
        return {TKeyAction::NextControl, true};
    }
    if (!ctrl) return {};
    switch (f.key) {
    case Qt::Key_Left: return {TKeyAction::PriorControl, true};
    case Qt::Key_Right: return {TKeyAction::NextControl, true};
    case Qt::Key_Plus:
        if (!keypad) return {};
        // Consumed even when the version is not a working one, so the key does not reach the
        // focused control.
        return {f.versionWorking ? TKeyAction::InsertRow : TKeyAction::None, true};
    case Qt::Key_Asterisk:
        if (!keypad) return {};
        return {TKeyAction::FocusGrid, true};
    case Qt::Key_Z: return {TKeyAction::CancelEdit, true};
    default: return {};
    }
}

bool SwallowedKey(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Ctrl must be the only modifier: Ctrl+Shift+Del passes through.
    return mods == Qt::ControlModifier && (key == Qt::Key_Delete || key == Qt::Key_Insert);
}

TExpectedExecutionChoice ExpectedExecutionChoice(const QString& currentFlow, const QString& budgetYear, const QString& typspr, bool planMode)
{
    TExpectedExecutionChoice c;
    c.flow = currentFlow == QLatin1String("D") || currentFlow == QLatin1String("W") ? currentFlow : QStringLiteral("D");
    // Budget year "2025" becomes "2024" for PB in plan mode; otherwise the text is passed on
    // unchanged.
    c.year = typspr.trimmed() == QLatin1String("PB") && planMode ? QString::number(budgetYear.toInt() - 1) : budgetYear;
    return c;
}

QString ZrFinSortField(const QString& stored)
{
    // Case and surrounding blanks are ignored, and an empty entry sorts by code.
    return stored.trimmed().compare(QLatin1String("NAZWA"), Qt::CaseInsensitive) == 0 ? QStringLiteral("NAZWA")
                                                                                       : QStringLiteral("KOD_ZRFIN");
}

}  // namespace tarvo::unit_budget
