#pragma once
// The data module of expected execution: documents of a budget year (PB_PWYK), one unit document
// per budget unit (PB_PWYK_J) and its amounts per classification position (PB_PWYK_J_POZ). A unit
// document starts from the unit's adopted plan as of the document's date, scaled by a coefficient,
// and is then edited in the working copy `kbmPB_PWYK_J_POZ`, which `Zapis_PozWyk` writes back.
// Every operation that changes the database is one committed transaction.

#include "core/ErrorLog.h"
#include "core/signin/Rights.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tarvo::core {
class TdtmMain;
class TRights;
}

namespace tarvo::db {
class Connection;
}

namespace tarvo::dictionaries {
class TdtmSlwB;
}

namespace tarvo::execution {

enum TPWykStatus : int { pwFinal = 0, pwWorking = 1, pwApproved = 9 };
enum TPWykTyp : int { ptExpected = 1, ptActual = 2, ptAnnual = 3, ptCommitment = 4 };

QString PWykStatusText(int status);
QString PWykTypText(int typ);

inline const QString kNoResolutions = QStringLiteral("Brak zainicjowanych uchwał dla aktywnego okresu w systemie!");
inline const QString kPozSaveError = QStringLiteral("Błąd podczas zapisu do bazy danych. Zmiany nie zostały zapisne!");
// A save into a document (or a unit's document) another desk approved or made final meanwhile.
// Approving or taking back an approval of a document another desk changed meanwhile.
inline const QString kPWykChangedForCommand = QStringLiteral(
    "Dokument przewidywanego wykonania zmienił się w międzyczasie (inny użytkownik go zatwierdził, zmienił jego status lub usunął).\n"
    "Nic nie zmieniono.");
inline const QString kPWykClosedForSave = QStringLiteral(
    "Dokument przewidywanego wykonania nie może być już zmieniany: inny użytkownik w międzyczasie go zatwierdził.\n"
    "Zmian nie zapisano; pozostają na ekranie.");

// The budget year of expected execution, shared by the module and the window's openers.
extern QString PWykWorkingYear;
// Set whenever a row of the working copy is put into edit; cleared by saving and approving.
extern bool PWykPositionsChanged;

// The working year after acquiring: kept when it is the budget year or the one before, else the
// budget year.
QString WorkingYearFor(const QString& budgetYear, const QString& working);
// The TYP_WYK values listed by a window kind (0 expected, 1 actual and annual, 2 commitment).
QList<int> KindTypes(int windowKind);
QString KindList(int windowKind);

// The whole elements of a comma-separated list: ids as integers (anything else is dropped), and
// paragraphs as trimmed texts.
QSet<int> IdSet(const QString& list);
QSet<QString> TextSet(const QString& list);
// A list as the lists are written: each value followed by ",", the last one turned into a blank.
QString JoinList(const QStringList& values);

// Scales the WARTOSC of the rows of `t` by c/100 (unrounded): every row when neither mode is on,
// else the rows whose PAR is listed and whose PRZEPLYW is `parFlow` (by paragraphs) or whose
// ID_ZADANIA is listed and not 0 (by tasks). The filter of `t` is on afterwards.
void ApplyCoefficient(data::DataSet& t, int c, const QString& tasks, const QString& pars, bool byTask, bool byPar,
                      const QString& parFlow = QStringLiteral("D"));

class TdtmPrzewidWykon {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmPrzewidWykon")};
public:
    explicit TdtmPrzewidWykon(dictionaries::TdtmSlwB& slwB);
    ~TdtmPrzewidWykon();
    TdtmPrzewidWykon(const TdtmPrzewidWykon&) = delete;
    TdtmPrzewidWykon& operator=(const TdtmPrzewidWykon&) = delete;

    dictionaries::TdtmSlwB& SlwB() const { return slwB_; }
    db::Connection& DB() const;

    data::QueryDataSet qryPB_PWYK;
    data::QueryDataSet qryPB_PWYK_J;
    data::QueryDataSet qryPB_PWYK_J_POZ;
    data::QueryDataSet qryZadLookup;
    data::QueryDataSet qryPB_ZADANIA;
    data::QueryDataSet qryBudzet_Poz;
    data::MemTable kbmPB_PWYK_J_POZ;
    data::QueryDataSet qryJB;
    data::QueryDataSet qryJBNames;  // every unit's code and name, whatever its validity
    data::MemTable kbmJBLookup;
    data::QueryDataSet qryPB_S_JB_TYPY;
    data::QueryDataSet qryJBRight;
    data::QueryDataSet ROQryDzial, ROQryRozdzial, ROQryPar, ROQryPar4, ROQryZadanie, ROQryUchwaly, ROQryBudzetJ;

    bool RightsFilterOn = false;
    // Asked, while the working copy holds changes the user may save, before another document or
    // unit document becomes current and the working copy is read for it: true lets it go (saved
    // or dropped), false keeps the current one (the move does not happen). The window sets it.
    std::function<bool()> BeforeWorkingCopyGoes;
    // Whether the working copy holds changes that would go unsaved and the user may save them.
    bool WorkingCopyChanged();
    bool UnitAllowed(int idJb) const { return rightUnits_.contains(idJb); }
    // While the window shows (RightsFilterOn): whether the signed-in user may change the unit's
    // documents, its unit level being 5; a unit only read is looked at. Outside the window (the
    // exchange wizards) every unit.
    bool UnitWritable(int idJb) const;
    // Every unit document of the current document is of a unit the user may change.
    bool AllUnitDocumentsWritable();
    // Whether the positions of the current unit document may be changed: a working unit document of
    // a working document, of a unit the user may change (while the window shows), with the right to
    // edit expected execution. Otherwise the working copy is read-only and nothing saves it.
    bool PositionsWritable();
    // The flow filter of the working copy ("" shows nothing; letters shown, e.g. "DWS" or "PR").
    void SetWorkingFlows(const QString& flows);

    // ---- Documents ----
    void SelectKind(int windowKind);
    // A new working document of the kind dated `date`, with a unit document for each of `units`
    // initialised from its plan scaled by `coefficient` %; all in one transaction. Its ID_PWYK
    // (current in the list), or 0 when the database refused (the error shown, nothing kept).
    int DodajWykonNagl(int kind, const QDate& date, const QList<int>& units = {}, int coefficient = 100);
    // Adds the unit chosen in `kbmJBLookup` to the current working document, initialised from its
    // plan scaled by `coefficient` %; its ID_PWYK_J, or 0 (document not working, or refused).
    // The chosen unit is cleared in every case.
    int DodajWykonJednost(int coefficient = 100);
    // Inside the caller's transaction: a unit document and its key.
    int InsertUnitDocument(int idPwyk, int idJb);
    // Inside the caller's transaction: the positions of the unit's plan as of the current
    // document's date, scaled by c/100.
    int InitUnitFromPlan(int idPwykJ, int idJb, int c);
    int InitUnitFromPlan(int idPwykJ, int idJb, int c, const QString& rok, const QDate& naDzien);
    // Deletes the current unit document (its positions stay). False when refused.
    bool DeleteUnitDocument();
    bool ZatwierdzWykonNagl();
    bool ZatwierdzWykonJednost(int status);
    bool CofnijZatwierdzJedn();

    // ---- Positions ----
    void Odczyt_PozWyk();
    // By paragraphs (`byPar`) the plan rows of `pars` in the flow `parFlow` (any flow when empty).
    void LoadPlanPositions(bool byPar, bool byTask, const QString& tasks, const QString& pars, bool refreshOnly,
                           const QString& parFlow = {});
    // Writes the working copy of unit document `idPwykJ`; false when refused (rolled back, the
    // message shown, the working copy as it was).
    bool Zapis_PozWyk(int idPwykJ);

    // The income position chosen in the add page: added to the working copy with a zero amount,
    // and noted for every plan version of the current unit under the budget project `idUchwaly` or
    // under a budget project of the year after `rokb`. Nothing is written here: the next save of
    // the positions (Zapis_PozWyk) stores the row and, in the same transaction, the zero position
    // in those versions that do not hold it yet; a working copy read again without a save drops
    // both. False when the working copy has it already.
    struct TNewPosition {
        QString dzial, rozdzial, par, par4;
        int idZadania = 0;
        QString kodZ, nazwaZad;
    };
    bool AddIncomePosition(const TNewPosition& p, int idUchwaly, const QString& rokb);
    // The lists of the add page, limited to what is valid at some time in `rokb`, and the budget
    // projects of that year; the rows current in them are the chosen position.
    void OpenAddLists(const QString& rokb);
    void CloseAddLists();
    // The position chosen in the lists added as above; false when none is chosen or it was not added.
    bool AddChosenPosition(const QString& rokb);

    // The units a new document dated `date` initialises: valid on the date, let through by the
    // rights filter, and of one of the `types` (",A,B," as normalised; empty: every type).
    QList<int> UnitsFor(const QDate& date, const QString& types = {});
    // Whether a listed document is dated `date`.
    bool DocumentDated(const QDate& date) const;
    // The service reset: the current document and every one of its unit documents back to
    // working, in one transaction. False when refused (the message shown).
    bool ServiceReset();
    // Positions the lists on the newest document and on its unit document of `idJb`; whether
    // there is a document, and whether the unit has a unit document in it.
    std::pair<bool, bool> GoToUnit(int idJb);

    int CurrentDocument() const;
    int CurrentUnitDocument() const;

private:
    // The stored positions of the unit document in the working copy as Odczyt_PozWyk read them
    // (by key, and their keys by classification): Zapis_PozWyk writes only amounts changed since.
    std::unique_ptr<data::LoadedRows> loadedPoz_;
    QHash<QString, int> loadedPozByKey_;
    // Positions added to the working copy of unit document `idPwykJ` that the plans get with the
    // next save of that working copy.
    struct TPlanAddition {
        TNewPosition p;
        int idUchwaly = 0;
        QString rokb;
        int idPwykJ = 0;
        int idJb = 0;
    };
    std::vector<TPlanAddition> planAdditions_;
    // Inside the save's transaction: the zero position of `a` in the unit's plan versions.
    void addToPlans(const TPlanAddition& a);

    void setupDataSets();
    // A move of the documents or of the unit documents about to replace the working copy.
    void guardWorkingCopy();
    bool guarding_ = false;
    void buildRightUnits();
    bool unitRowShown(data::DataSet& d);
    void openPlan(int idJb, const QString& rok, const QDate& naDzien);
    void mergePlanRow(bool keepValue);
    bool command(const std::function<void()>& work);
    // The document locked and read again in the operation's transaction: refused
    // (data::StateChanged) unless it is working (`working`) or at least not approved.
    void requireHeader(int idPwyk, bool working);
    // The unit's document locked and read again in the save's transaction: refused unless it and
    // its document are still working.
    void requireUnitDocumentWorking(int idPwykJ);
    // Locks the document and the unit's document; refused unless the document is not approved and
    // `admits` takes the unit document's status.
    void requireUnitDocumentState(int idPwyk, int idPwykJ, const std::function<bool(int)>& admits);
    void refreshKeep(data::QueryDataSet& q, const QString& keyField, int id);

    dictionaries::TdtmSlwB& slwB_;
    core::TdtmMain& main_;
    core::TRights* rights_;
    QSet<int> rightUnits_;
    core::TUnitRights unitLevels_;  // the signed-in user's level of every unit, read at creation
    bool currentUnitWritable() const;
    QString flows_;
};

TdtmPrzewidWykon* dtmPrzewidWykon();
// Prepares the module (see WorkingYearFor); false with the message shown when the system has no
// units or the working year no resolutions.
bool AcquireDtmPrzewidWykon();
// Frees the module for every user.
void ReleaseDtmPrzewidWykon();

}  // namespace tarvo::execution
