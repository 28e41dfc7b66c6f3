/*
 * Turns the state of the window into texts, pages, rights and button flags, with no access to
 * widgets or the database. PWykButtons is the main consumer: it takes the status rule from
 * PWykPartState and the approval rule from PWykMayApproveDocument. The unit type functions work on
 * one comma-delimited string: ToggleUnitType edits the raw form, NormaliseUnitTypes compacts it,
 * and UnitTypePicked searches the compact form. No state is kept between calls.
 */
#include "execution/expected/PrzewidWykonLogic.h"

namespace tarvo::execution {

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
}  // namespace

TPWykKindTexts PWykKindTexts(int windowKind)
{
    switch (windowKind) {
    case 1:
        return {s("Wykonanie"), s("Nowe wykonanie"), s("Zatwierdź wykonanie"), s("Wykonanie"), s("Wykonania jednstkowe"),
                s("Wykonanie")};
    case 2:
        return {s("Zaangażowanie"), s("Nowe zaangażowanie"), s("Zatwierdź zaangazowanie"), s("Zaangażowanie"),
                s("Zaangażowanie jednstkowe"), s("Zaangażowanie")};
    default:
        return {s("Przewidywane Wykonanie"), s("Nowe wykonanie"), s("Zatwierdź wykonanie"), s("Wykonanie"),
                s("Wykonania jednstkowe"), s("Wykonanie")};
    }
}

QStringList PWykTypItems(int windowKind)
{
    if (windowKind != 1) return {};
    return {s("Wykonanie ") + s("Rzeczywiste"), s("Wykonanie ") + s("Roczne")};
}

int PWykTypFor(int windowKind, int typItem)
{
    switch (windowKind) {
    // Any item other than 1, an index of -1 for no selection included, counts as the first one and
    // gives 2.
    case 1: return typItem == 1 ? 3 : 2;
    case 2: return 4;
    default: return 1;
    }
}

QString NormaliseUnitTypes(const QString& chosen)
{
    // The added comma gives the first type a delimiter on both sides. The last type needs its own
    // trailing comma, which the pieces written by ToggleUnitType carry: "A, B" would become ",A,B"
    // and B would not be found.
    QString t = QLatin1Char(',') + chosen.trimmed();
    t.remove(QLatin1Char(' '));
    return t;
}

bool UnitTypePicked(const QString& normalised, const QString& typJb)
{
    const QString typ = typJb.trimmed();
    // An empty type is refused first, since it would otherwise be searched for as ",,".
    return !typ.isEmpty() && normalised.contains(QLatin1Char(',') + typ + QLatin1Char(','));
}

void ToggleUnitType(QString& chosen, const QString& typJb)
{
    const QString typ = typJb.trimmed();
    // The leading space and the trailing comma make the search match whole types. Adding A and
    // then B gives " A,  B, "; toggling A again cuts " A," and leaves "  B, ", which normalises to
    // ",B,". Leftover spaces do no harm for that reason.
    const QString piece = QLatin1Char(' ') + typ + QLatin1Char(',');
    const qsizetype at = chosen.indexOf(piece);
    if (at < 0) chosen += piece + QLatin1Char(' ');
    else chosen.remove(at, piece.size());
}

TPWykLanding PWykLandingFor(bool hasDocument, bool unitFound, const QString& flow)
{
    if (!hasDocument) return {ppWykonanie, 0, kNoExecutions};
    if (!unitFound) return {ppJednostkowe, 0, kNoUnitInExecution};
    const QString f = flow.trimmed().toUpper();
    if (f == QLatin1String("D")) return {ppDochodyWydatki, 0, {}};
    if (f == QLatin1String("W")) return {ppDochodyWydatki, 1, {}};
    if (f == QLatin1String("S")) return {ppDochodyWydatki, 2, {}};
    // Every flow not handled above ends here, an empty one included; P chooses item 0 and the rest
    // item 1.
    return {ppPrzychodyRozchody, f == QLatin1String("P") ? 0 : 1, {}};
}

TPWykPartState PWykPartState(int documentStatus, int partStatus)
{
    // Tested before the part's own status, so a part with status 1 in an approved document is
    // still Closed. Below, any part status other than 1 counts as Final, not just 0.
    if (documentStatus == 9 || partStatus == 9) return TPWykPartState::Closed;
    return partStatus == 1 ? TPWykPartState::Writable : TPWykPartState::Final;
}

QString PWykStatusRight(int status, bool document)
{
    if (status == 9) return document ? kPWykApproveRight : kPWykApprovePartRight;
    // Status 0 asks for a right on a unit part only; a document with status 0 gets the empty
    // string, as status 1 does.
    if (status == 0 && !document) return kPWykFinalRight;
    return {};
}

bool PWykMayApproveDocument(bool approveRight, bool allUnitsWritable) { return approveRight && allUnitsWritable; }

TPWykButtons PWykButtons(const TPWykFacts& f)
{
    TPWykButtons b;
    const bool approved = f.docStatus == 9;
    // unitStatus is 1 by default in TPWykFacts, so without the hasUnitDocuments test a window with
    // no unit document would count as working.
    const bool working = f.hasUnitDocuments && PWykPartState(f.docStatus, f.unitStatus) == TPWykPartState::Writable;
    b.dodajDoc = f.rights.R_PWn;
    b.szacowanieBand = f.windowKind == 0 && !f.noInit;
    b.approve = f.hasDocuments && PWykMayApproveDocument(f.rights.R_PWz, f.allUnitsWritable);
    b.uwagiReadOnly = !f.hasDocuments || !f.rights.R_PWwrite;
    b.drukujVisible = f.page != ppWykonanie;
    b.drukujEnabled = b.drukujVisible && f.hasUnitDocuments;
    // The buttons of a page that is not open keep the false they start with in TPWykButtons.
    if (f.page == ppJednostkowe) {
        b.nowe = f.hasDocuments && !approved && f.rights.R_PWnj;
        // A unit document of a unit the user only reads is looked at, never changed.
        const bool withUnits = f.hasDocuments && !approved && f.hasUnitDocuments && f.unitWritable;
        b.ostateczna = withUnits && f.rights.R_PWoj;
        b.cofnij = withUnits && f.rights.R_PWoj;
        b.usun = withUnits && f.rights.R_PWuj;
        b.szacowanieUnit = f.docTyp == 1;
    }
    b.positionsEditable = working && f.unitWritable && f.rights.R_PWe;
    // Neither status is looked at here, so the remarks stay open on a final or approved part while
    // its amounts are locked.
    b.uwagiJReadOnly = !(f.hasUnitDocuments && f.unitWritable && f.rights.R_PWwrite);
    const bool editable = working && f.pageHasRows && f.rights.R_PWe && f.unitWritable;
    if (f.page == ppDochodyWydatki) {
        b.przeliczDWVisible = f.docTyp == 1;
        b.przeliczDW = editable;
        b.zapiszDW = editable;
        b.dodajPozVisible = f.incomeChosen;
        // Unlike `editable`, this does not ask for pageHasRows, so an empty page can receive its
        // first position.
        b.dodajPoz = f.incomeChosen && working && f.rights.R_PWe && f.unitWritable;
    }
    if (f.page == ppPrzychodyRozchody) {
        b.przeliczPRVisible = f.docTyp == 1;
        b.przeliczPR = editable;
        b.zapiszPR = editable;
    }
    return b;
}

}  // namespace tarvo::execution
