/*
 * The box functions change the TWniosekBoxes passed in, ApplyWniosekBoxes copies it into the
 * window state, and WniosekRowStyle works from a request's facts alone; nothing is kept here
 * between calls.
 */
#include "unit_budget/requests/WnioskiPage.h"

namespace tarvo::unit_budget {

namespace {
constexpr TRgb kRed{255, 0, 0};
constexpr TRgb kMaroon{128, 0, 0};
constexpr TRgb kBlue{0, 0, 255};
constexpr TRgb kAqua{0, 255, 255};
constexpr TRgb kLime{0, 255, 0};
constexpr TRgb kGreen{0, 128, 0};
}  // namespace

TWniosekBoxes InitialWniosekBoxes(bool sentTicked, bool archiveVisible)
{
    TWniosekBoxes b;
    b.archiveVisible = archiveVisible;
    for (TWniosekBox box : {wbRobocze, wbZatwierdzone, wbZweryfikowane, wbPrzyjete}) b.ticked[box] = true;
    b.ticked[wbWyslane] = sentTicked;
    return b;
}

void WszystkieClicked(TWniosekBoxes& b, bool on)
{
    b.wszystkie = on;
    // Unticking leaves the single boxes as they stand.
    if (!on) return;
    for (int i = 0; i < wbCount; ++i)
        if (i != wbArchiwalne || b.archiveVisible) b.ticked[i] = true;
}

void WniosekBoxClicked(TWniosekBoxes& b, TWniosekBox box, bool on)
{
    b.ticked[box] = on;
    // Ticking the last clear box by hand does not set wszystkie again.
    if (!on) b.wszystkie = false;
}

void ApplyWniosekBoxes(const TWniosekBoxes& b, TBudzetJWindowState& w)
{
    w.wRobocze = b.ticked[wbRobocze];
    w.wZatwierdzone = b.ticked[wbZatwierdzone];
    w.wZweryfikowane = b.ticked[wbZweryfikowane];
    w.wPrzyjete = b.ticked[wbPrzyjete];
    // The tick alone is not enough: ticked[wbArchiwalne] can be true while archiveVisible is
    // false.
    w.wArchiwalne = b.ticked[wbArchiwalne] && b.archiveVisible;
    w.wOdrzucone = b.ticked[wbOdrzucone];
    w.wWyslane = b.ticked[wbWyslane];
    // A request's archived versions hide with the archived requests.
    if (w.mode == bmWnioski) w.showArchived = w.wArchiwalne;
}

TWniosekRowStyle WniosekRowStyle(const TWniosekFacts& f, bool selected)
{
    TWniosekRowStyle s;
    s.bold = f.status == wsAdopted;
    // The first match decides the colour: a request both rejected and verified is drawn as
    // rejected, and one approved but not verified gets none. Bold is independent, so an adopted,
    // verified row is bold on lime.
    if (f.status == wsRejected) {
        if (selected)
            s.background = kMaroon;
        else
            s.foreground = kRed;
    } else if (f.verified) {
        s.background = selected ? kGreen : kLime;
    } else if (!f.approved) {
        if (selected)
            s.background = kAqua;
        else
            s.foreground = kBlue;
    }
    return s;
}

}  // namespace tarvo::unit_budget
