#pragma once
// What the organ budget window does, without widgets: the version buttons by status and rights,
// the version operations, the choice of unit plans, the initial balances and the revocation of an
// adoption. Every change is one transaction that first takes the resolution's row, so that two
// workstations never change the versions of one resolution at the same time.

#include "core/signin/Rights.h"
#include "organ_budget/plan/dtmBudzetO.h"
#include "platform/data/MemTable.h"

namespace tarvo::data {
class LoadedRows;
}

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace tarvo::organ_budget {

inline const QString kAskDeleteVersion = QStringLiteral("Czy na pewno chcesz usunąć tę wersję ?");
inline const QString kReadOnlyBudget = QStringLiteral("Uchwała budżetowa - tylko do odczytu!!!");
inline const QString kReadOnlyApproved = QStringLiteral("Wersja zatwierdzona - tylko do odczytu!!!");
inline const QString kReadOnlyArchived = QStringLiteral("Wersja archiwalna - tylko do odczytu!!!");
inline const QString kNoUnitPlanChosen = QStringLiteral("Nie wskazano żadnego planu jednostkowego !!!");
// Chosen versions the list's filter hides take no part in the computed plan.
inline const QString kHiddenChosen = QStringLiteral(
    "Wersje planów jednostek wybrane do planu organu, a ukryte przez filtr listy, nie zostaną policzone:\n%1");
// The balances of the units whose plans the operator only reads stay as they are.
inline const QString kBalancesNotWritable = QStringLiteral(
    "Brak uprawnień do zapisu planu jednostki: %1.\nJej stanów początkowych nie zapisano.");
inline const QString kBalanceReadOnly = QStringLiteral("Plan jednostki %1 - tylko do odczytu!!!");
// An initial balance whose amounts do not add up to it is not saved.
inline const QString kBalanceMismatch = QStringLiteral(
    "Kwoty wpisane dla jednostki %1 (%2) różnią się od jej stanu na początek roku (%3).\n"
    "Zapis niemożliwy.");
QString RevokeQuestion();
// Closing the window with a choice of unit plans not saved.
inline const QString kAskSaveChoice = QStringLiteral(
    "Wybór planów jednostkowych nie został zapisany.\nCzy zapisać go w wybranej wersji planu organu?");

// The rights the window reads at its creation.
struct TBudzetORights {
    core::TRightLevel bo = core::rlNone;   // P_BO
    core::TRightLevel bo1 = core::rlNone;  // P_BO1
    core::TRightLevel bo2 = core::rlNone;  // P_BO2
    // The signed-in operator's level for a unit (all units and the unit's own row); unset, every
    // unit is written.
    std::function<core::TRightLevel(int idJb)> unitLevel;
    // Whether the operator may write a unit's plan: the unit right at read and write.
    bool UnitWritable(int idJb) const { return !unitLevel || unitLevel(idJb) == core::rlReadWrite; }
};
// The rights of the signed-in operator as the window reads them at its creation.
TBudzetORights ReadBudzetORights(core::TRights& rights);

struct TVersionButtons {
    bool approve = false, remove = false, newChange = false, makeFinal = false, archive = false;
    bool operator==(const TVersionButtons&) const = default;
};
TVersionButtons ButtonsByStatus(const TBudzetORights& rights, bool empty, bool adopted, bool final = false);

// "Wybrano: n" and " z m" for a resolution of a subtype other than 0.
QString ChosenCountText(int chosen, int units, int podtyp);

class TBudzetOWork {
public:
    explicit TBudzetOWork(TdtmBudzetO& dm);
    ~TBudzetOWork();
    TdtmBudzetO& dm;
    TBudzetORights Rights;

    // ---- versions ----
    TVersionButtons SetButtonsByStatus() const;
    bool SelectedAdopted() const;
    // "Zapisz" (asNew false), "Zapisz jako nową wersję" (asNew, links), "Nowa zmiana" (asNew, no
    // links). The version row and its links are written in one transaction. False when nothing
    // was saved (the message was shown).
    bool SaveVersion(bool asNew, bool withLinks);
    bool NewChange() { return SaveVersion(true, false); }
    bool MakeFinal();  // "Wersja ostateczna"
    bool Archive();    // "Przenieś do archiwum"
    bool Approve();    // "Zatwierdź"
    bool DeleteVersion();  // "Usuń wersję", asks first
    // Whether the selected version links unit plans with an initial balance.
    bool HasInitialBalances();

    // ---- unit plans ----
    // Inverts the choice of the row under the cursor; false with the warning when refused.
    bool ToggleChoice();
    void ChooseAll();    // "Zaznacz wszystkie"
    void ChooseNone();   // "Usuń zaznaczenie"
    void ChooseFinal();  // "OSTAT"
    QString ChosenCountLabel() const;
    bool ChosenCountEqual() const { return dm.UnitCount == ShownChosenCount(); }
    // The chosen rows the list shows (those computed and linked).
    int ShownChosenCount() const;
    // Whether the list holds a choice not saved into the selected version that the operator could
    // save ("Zapisz": P_BO read and write, a version neither adopted, approved nor archived).
    bool UnsavedChoice() const;
    // The chosen versions the list's filter hides, as "unit - wersja n (status)": they are neither
    // computed nor linked.
    QStringList HiddenChosen();

    // ---- initial balances ----
    data::MemTable memStP{QStringLiteral("memStP")};
    // "Wczytaj": one row per unit plan and chapter, each with the whole balance; only the amount
    // `VAL_R1` is edited.
    void LoadInitialBalances();
    // Delete on a row: its amount becomes 0, the row stays (with P_BO read and write only).
    void ClearInitialBalance();
    // "Zapisz": the amounts shown become 'S' positions, once; refused when a unit's amounts do not
    // add up to its balance, rolled back when another desk changed a balance since "Wczytaj";
    // nothing without P_BO read and write. Only the plans of units the operator writes are
    // written (their rows leave the list); the others' rows stay, and the operator is told.
    bool SaveInitialBalances();
    // Whether the row `row` of the list belongs to a unit whose plan the operator writes.
    bool BalanceRowWritable(int row) const;

    // ---- revocation of an adoption (service mode) ----
    bool RevokeVisible() const;
    bool Revoke();

private:
    template <class Body> bool operation(int idUchwaly, Body&& body);
    void lockResolution(int idUchwaly);
    void requireVersionState(int idSpraw, int status, const QVariant& dataZatw);
    void reselect(int idSpraw);
    // A change of the selected version (not adopted; only a working one when asked), re-checked
    // inside the transaction.
    bool versionOperation(bool workingOnly, const std::function<void(int selected)>& body);
    void setVersionColumns(int selected, const QString& assignments, QVariantMap params = {});
    void setChoice(const std::function<bool(data::DataSet&)>& choose);
    QString lockTable_;
    std::unique_ptr<data::LoadedRows> balances_;  // the unit plans' balances as "Wczytaj" read them
};

}  // namespace tarvo::organ_budget
