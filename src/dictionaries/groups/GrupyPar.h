#pragma once
// Paragraph groups in the dictionaries module: the rules of qryPB_S_GRUPYP (groups), qryPB_GRUPY_P
// (a group's paragraphs) and the shared filter of tblS_GrupyP, and the standard groups of 2010.
// Several rules read the state of the groups window; the window publishes it through
// TGrupyPWindow while it is open, so that the rules stay testable without widgets.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace tarvo::dictionaries {

class TdtmSlwB;

inline const QString kGrupaNazwaMissing = QStringLiteral("Należy podać nazwę grupy!");
inline const QString kGrupaKodMissing = QStringLiteral("Należy podać kod grupy!");
inline const QString kGrupaDeleteRefused = QStringLiteral("Usuniecie tej grupy nie jest mozliwe!");
inline const QString kGrupaParentCycle =
    QStringLiteral("Grupą nadrzędną nie może być ta sama grupa ani żadna z jej podgrup!");
inline const QString kGrupaParentMissing = QStringLiteral("Wybrana grupa nadrzędna nie istnieje!");
inline const QString kGrPar2010Done = QStringLiteral(
    "Dodano do słownika grupy paragrafów\rwynikające z ustawy z dnia 27 sierpnia 2009 r.\ro finansach publicznych (Dz. U. z dnia "
    "24 września 2009 r.)");
inline const QString kGrPar2010File = QStringLiteral("GrPar2010.dat");

// What the groups window tells the rules while it is open.
struct TGrupyPWindow {
    int Rodzaj = 0;                 // the top tab: 0 print groups, 1 schedule groups
    QString Przeplyw = QStringLiteral("D");  // the flow choice
    int Rokb = 0;                   // the budget year the window was opened in
    bool Generating = false;        // the standard groups are being added
    std::function<QString()> Digits;                  // ticked boxes of the active tab, ascending
    std::function<void(const QString&)> ShowDigits;   // ticks the boxes of the active tab
    std::function<void()> FocusCode;                  // a new group or a taken code
};

// The module's paragraph-group state (held by TdtmSlwB).
struct TGrupyPState {
    int Rodzaj = 0;
    TGrupyPWindow* Window = nullptr;
    QVariant RememberedParent, RememberedPar4G;  // of the row current when an insert began
    QString ReturnKod;                           // the posted group, current again after the reopen
};

// Digit set of an older fourth-digit code (0..8); "" for any other.
QString Par4Set(int par4g);

// Wires the group datasets of the module; called once while the module is built.
void SetupGrupyP(TdtmSlwB& m);

// The filter expression "RODZAJ=n" of qryPB_S_GRUPYP and tblS_GrupyP; both are re-read.
void SetGrupyPRodzaj(TdtmSlwB& m, int rodzaj);
int GrupyPRodzaj(const TdtmSlwB& m);
// The groups window's state while it is open (nullptr when it closes); tblS_GrupyP refilters.
void SetGrupyPWindow(TdtmSlwB& m, TGrupyPWindow* window);
TGrupyPWindow* GrupyPWindow(const TdtmSlwB& m);

// ---- The standard groups of 2010 ----

struct TStdGrupa {
    int Pos;
    const char* Przeplyw;
    const char* Kod;
    const char* KodParent;
    int Level;
    int Par4G;
    const char* Nazwa;
};
const std::vector<TStdGrupa>& StdGrupy2010();

// The paragraph codes of each line of the data file (line n for the group at position n, at most
// sixteen lines): three characters [0-9A-Z] at positions 1, 6, 11, ...; every other fragment is
// left out and named in `Skipped`.
struct TGrPar2010File {
    std::vector<QStringList> Lines;
    QStringList Skipped;
};
TGrPar2010File ParseGrPar2010(const QString& text);
// Reads and parses the file; false with a Polish error text naming it when it is missing,
// unreadable, too large or not text.
bool ReadGrPar2010(const QString& path, TGrPar2010File& out, QString& error);

// Adds one standard group in the open transaction unless a print group of its flow has the code
// already (warned). False when the post's rules refuse it (their message shown).
bool AppendStdGrupaPar(TdtmSlwB& m, const QString& flow, const QString& kod, const QString& kodParent, int pos, int par4g,
                       int level, const QString& nazwa);
// The whole generation from the parsed file in one transaction: groups, then each line's
// paragraphs (a group that holds paragraphs already is warned and left). Committed at the end;
// anything refused rolls all of it back. True when committed.
bool GenerateStdGrupy(TdtmSlwB& m, const TGrPar2010File& file);
// Whether any print group carries one of the standard codes.
bool StdGrupyPresent(TdtmSlwB& m);

}  // namespace tarvo::dictionaries
