#pragma once
// The logic of the operators window: accounts and their state history, rights profiles, the
// function and unit rights of users and profiles with their history, and passwords set by an
// administrator. Each operation (a rights save, a profile choice, a state change, a password, a
// posted account or profile row) is one transaction of its own: committed when it succeeds, so that
// other desks and the next sign-in see it at once and a crash loses nothing shown as saved; rolled
// back whole when it fails, so that nothing is left half written.

#include "core/ErrorLog.h"
#include "core/signin/PassDlg.h"
#include "core/signin/Rights.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"

#include <QDate>
#include <QUrl>
#include <array>
#include <functional>

class QWidget;

namespace tarvo::report {
class Report;
}

namespace tarvo::core {

// Account states (USER_.ISACTIVE) as the window shows them; -10 marks a profile.
QString AccountStateText(int isActive);
inline constexpr int kProfileState = -10;
// USER_HIST.OPER_TYPE 1, the only kind.
inline constexpr int kOperStateChange = 1;
QString OperTypeName(int operType);

inline const QString kOwnOperRightMessage = QStringLiteral(
    "Należy nadać aktualnie zalogowanemu użytkownikowi\nuprawnienia do odczytu i zapisu dla funkcji: Operatorzy.");
inline const QString kOwnGroupOperRightMessage = QStringLiteral(
    "Aktualnie zalogowany użytkownik należy do tej grupy.\nTrzeba przypisać jej uprawnienia do odczytu i zapisu dla "
    "funkcji: Operatorzy.");
inline const QString kUnitGroupingMessage = QStringLiteral(
    "Jeżeli brak uprawnień do odczytu dla funkcji: Wszystkie Jednostki,\nnależy odebrać uprawnienia do funkcji grupujących "
    "jednostki (szare tło).");
inline const QString kDuplicateLoginMessage = QStringLiteral("Wybrany identyfikator użytkownika już istnieje w bazie.");
inline const QString kDeleteProfileQuestion = QStringLiteral("Usunąć bieżący rekord?");
inline const QString kProfileHasMembersMessage =
    QStringLiteral("Nie można usunąć grupy, do której należą użytkownicy.\nNajpierw zmień grupę tych użytkowników.");
// The signed-in account stays active: without it nobody may sign in to open "Operatorzy" again.
inline const QString kOwnAccountDeleteRefused =
    QStringLiteral("Nie można usunąć konta aktualnie zalogowanego użytkownika.");
inline const QString kOwnAccountBlockRefused =
    QStringLiteral("Nie można zablokować konta aktualnie zalogowanego użytkownika.");
inline const QString kOwnAccountStateRefused =
    QStringLiteral("Konto aktualnie zalogowanego użytkownika musi pozostać aktywne.");
// Asked before another account is deactivated or blocked ("Nie" is the default); %1 is its login.
inline const QString kDeleteAccountQuestion = QStringLiteral("Czy na pewno usunąć konto użytkownika %1?");
inline const QString kBlockAccountQuestion = QStringLiteral("Czy na pewno czasowo zablokować konto użytkownika %1?");

struct TUzytkownicyContext {
    db::Connection* DB = nullptr;
    TRights* Rights = nullptr;
    TSignedInUser* User = nullptr;
    QString FrmPath;       // report folder, ending with '/'
    QString ProgramTitle;  // the mail's subject
    QString NazwaJst;      // printed on the password sheet
    std::function<QDate()> Today;
    // The desktop's mail program; QDesktopServices::openUrl when unset.
    std::function<bool(const QUrl&)> OpenUrl;
    // Shows one run of the password window; the real window when unset.
    std::function<bool(TPassDlg&)> ShowPassDialog;
    // The main window applies the command rights again after the signed-in user's were re-read.
    std::function<void()> ApplyMenuRights;
};

// Whether a cell of the function-rights grids is used by its entry's kind (TYP_U): 1 uses
// "READ" and "WRITE", 2 and 3 the yes/no "RIGHTS", 0 none. An unused cell stays NULL and
// read-only.
bool RightsCellUsed(int typU, const QString& field);

// How the unit-rights page shows, from the user's all-units right.
enum class TUnitTab { WithRead, WithoutRead, Hidden };

// State-dependent texts and switches of the account page.
struct TAccountButtons {
    bool printPassword = false, sendPassword = false, deleteUser = false, blockUser = false;
    QString band, blockCaption, stateText;
};

class TdtmUzytkownicy {
    // Named in the error log's reports while the module exists.
    TDataModuleEntry moduleEntry_{QStringLiteral("dtmUzytkownicy")};
public:
    explicit TdtmUzytkownicy(TUzytkownicyContext ctx);
    ~TdtmUzytkownicy();
    TdtmUzytkownicy(const TdtmUzytkownicy&) = delete;
    TdtmUzytkownicy& operator=(const TdtmUzytkownicy&) = delete;

    data::QueryDataSet qryUsers;       // accounts (no password column)
    data::QueryDataSet qryUserGrp;     // profiles, editable
    data::QueryDataSet qryUserGroups;  // profiles, the list a user's profile is chosen from
    data::QueryDataSet qryJedn;
    data::QueryDataSet qrySSecMenu;
    data::QueryDataSet qryTypJB;
    data::QueryDataSet qryUsersHist;
    data::MemTable memSSecMenuUser, memSSecMenuGrp, memSSecJB, memSSecJBTyp;
    data::MemTable setUsers;  // the password sheet's one account

    // P_Oper read and write for the signed-in user when the module was created.
    bool CanEdit() const { return canEdit_; }
    const TUzytkownicyContext& Context() const { return ctx_; }

    // ---- accounts ----
    // Hide boxes: accounts in state -1, 0, 1, 2, 3.
    void SetStateHidden(int state, bool hide);
    bool StateHidden(int state) const;
    // Search on the login (prefix, any case).
    bool FindLogin(const QString& text);
    // Call after the account list moved: re-reads the history, forgets a password set for another account.
    void AccountScrolled();
    // Re-reads the account list and returns to the current account; a password just set for it
    // stays in memory (the list passes other rows on its way back, which are not a move).
    void RefreshUsers();
    TAccountButtons AccountButtons() const;
    int CurrentAccountId() const;
    // "Usuń": deletes an account that never signed in, deactivates any other (history row), after
    // a question whose default is "Nie". The signed-in account is refused with its message.
    bool DeleteUser(const QString& note);
    // "Czasowo zablokuj" (after the same question) / "Odblokuj"; the signed-in account is refused.
    bool BlockUser(const QString& note);
    void AddUserHist(int accountId, int operType, const QString& lastValue, const QString& note);
    // The state chosen on "Dane konta": written without a history row. The signed-in account
    // keeps a state it can sign in with (active, or before its first sign-in).
    bool SetAccountState(int isActive);

    // ---- passwords ----
    // "Zmień hasło ...": the administrator's own password, then the selected account's new one.
    bool ChangePassword();
    // The password just set for the current account is held in memory for printing and mailing.
    bool HasFreshPassword() const;
    // The password sheet over the current account with the fresh password. Throws report::ReportError.
    void PreparePasswordReport(report::Report& report);
    bool PrintPassword(QWidget* parent = nullptr);
    QUrl PasswordMailUrl() const;
    bool SendPassword();

    // ---- the rights grids ----
    // The four rights tables take changes only while a rights edit is on ("Edytuj uprawnienia" to
    // "Zapisz zmiany" or "Porzuć zmiany"); outside it they show the database and nothing saves them.
    void SetRightsEditing(bool on);
    bool RightsEditing() const { return rightsEditing_; }

    // ---- function and unit rights of the current account ----
    void LoadUserRights();
    TUnitTab UnitTab() const;
    // "Zapisz zmiany" on "Funkcje"; false (with the message) when refused or failed.
    bool SaveUserGridRights();
    // "Zapisz zmiany" on "Jednostki".
    bool SaveUnitGridRights();
    void SetAllUnits(bool read, bool write);
    // "Ustaw uprawnienia": unit types whose CHANGE is ticked pass READ and WRITE to their units.
    void ApplyUnitTypes();

    // ---- the account's profile ----
    // "Zatwierdź zmiany": the account takes exactly the rights of the profile (null: none).
    bool AcceptGroup(const QVariant& profileId);
    // "Usuń wybór".
    bool ClearGroup();

    // ---- profiles ----
    // After the profile list moved: its grid from the profile's own strings.
    void LoadProfileRights();
    bool SaveProfileGridRights();
    // Deletes the current profile unless accounts still belong to it.
    bool DeleteProfile();

    // ---- storage ----
    // Moves the account's current function row to history (holding the effective rights through
    // the old profile strings) and writes the new stored strings.
    void SaveUserRights(int accountId, const QByteArray& r, const QByteArray& w, const QByteArray& rp, const QByteArray& wp);
    void SaveProfileRights(int profileId, const QByteArray& r, const QByteArray& w);
    void SaveUnitRights(int accountId, int unitId, const QByteArray& r, const QByteArray& w);
    // The current TYP 0 strings of a user or profile; null when there is no row.
    std::pair<QByteArray, QByteArray> CurrentStrings(int holder);

    // Closing: the signed-in user's rights are read again; false (with the message) when that user
    // lost the operators right. A row still in edit is posted (committed) in both cases.
    bool Close();

private:
    bool guarded(const std::function<void()>& op);
    void setupDataSets();
    void fillMenuGrid(data::MemTable& mem, const std::function<void(data::MemTable&, const QVariantMap&)>& fill);
    std::pair<QByteArray, QByteArray> gridStrings(data::MemTable& mem, const QByteArray& start);
    bool unitGroupingRefused(const QByteArray& r, const QByteArray& w);
    bool gridGrantsOperators(data::MemTable& mem);
    int signedInId() const;
    QDate today() const;
    void wipeFresh();
    QVariantMap currentAccountRow() const;
    QString currentLogin() const;

    TUzytkownicyContext ctx_;
    bool canEdit_ = false;
    std::array<bool, 5> hidden_{};
    int loadedAccount_ = 0;
    int freshAccount_ = 0;
    QString freshPassword_;
    QString pendingDigest_;  // a new account's first password, until it is posted
    QString pendingPassword_;
    int operatorsBit_ = 0, allUnitsBit_ = 0;
    bool syncing_ = false;
    bool rightsEditing_ = false;
    bool refreshing_ = false;
};

}  // namespace tarvo::core
