/*
 * Holds the data side of a user administration window: accounts, rights profiles and the rights of
 * both, as datasets wired with handlers over one database connection. Accounts and profiles share
 * the table USER_, where ISACTIVE = -10 marks a profile and greater values an account. Rights are
 * bit strings in S_SEC_R; an account stores its XOR difference from its profile, a profile stores
 * its rights outright, and HIST = 0 marks the row in force. The load methods unpack the strings
 * into in-memory grids, and the save methods pack the ticks, number the old row as history and
 * insert a new one. Grid saves need SetRightsEditing(true) first, and an account's grids are saved
 * to the account LoadUserRights remembered, wherever the cursor is by then. Button actions run
 * through guarded(), which commits them whole or rolls them back.
 */
#include "core/admin/Uzytkownicy.h"
#include "platform/data/NumberFormat.h"

#include "core/signin/Passwords.h"
#include "core/signin/SecMenuCatalog.h"
#include "core/Utils.h"
#include "platform/db/DbError.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DialogService.h"

#include <QDesktopServices>
#include <QHash>
#include <QScopedValueRollback>

namespace tarvo::core {

using data::FieldDef;
using data::FieldType;

namespace {


// For column names, which are plain ASCII. Captions with Polish letters must go through fromUtf8
// instead, or their multi-byte letters would come out garbled.
QString f(const char* name) { return QString::fromLatin1(name); }

// The account columns every list shows; the password columns are never read into a dataset.
const char* kUserColumns =
    "ID, USERID, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH, FAIL_CNT, FAIL_MAX, FAIL_LAST, ISACTIVE, CREATOR, CR_DATE,"
    " OPERATOR_, OP_DATE, IMIE, NAZWISKO, TEL1, TEL2, CONTACT, POSITION_, ID_JEDN, NOTE, GRUPA";

struct Label {
    const char* field;
    const char* label;
};
// ID and GRUPA have no caption here because labelUsers hides them. A column added to kUserColumns
// needs an entry here, or it keeps its default caption.
const Label kUserLabels[] = {
    {"USERID", "Login"},
    {"PASS_HASH", "Szyfrowanie hasła"},
    {"PTYPE", "Typ hasła"},
    {"LAST_PASS_CH", "Ostatnia zmiana hasła"},
    {"NEXT_PASS_CH", "Kolejna zmiana hasła"},
    {"FAIL_CNT", "Próby logowania"},
    {"FAIL_MAX", "Maksymalna ilość prób logowania"},
    {"FAIL_LAST", "Ostatnie nieudane logowanie"},
    {"ISACTIVE", "Stan konta"},
    {"CREATOR", "Stworzone przez"},
    {"CR_DATE", "Stworzone w dniu"},
    {"OPERATOR_", "Ostatnio zmienione przez"},
    {"OP_DATE", "Ostatnio zmienione w dniu"},
    {"IMIE", "Imię"},
    {"NAZWISKO", "Nazwisko"},
    {"TEL1", "Telefon1"},
    {"TEL2", "Telefon2"},
    {"CONTACT", "E-mail"},
    {"POSITION_", "Stanowisko"},
    {"ID_JEDN", "Jednostka"},
    {"NOTE", "Uwagi"},
};

// Works on an opened dataset and skips columns the dataset lacks. The captions are worded for
// accounts, so setupDataSets replaces two of them for profiles after this call.
void labelUsers(data::DataSet& ds)
{
    for (const Label& l : kUserLabels)
        if (data::Field* fld = ds.FindField(f(l.field))) fld->Def().displayLabel = QString::fromUtf8(l.label);
    if (data::Field* fld = ds.FindField(QStringLiteral("GRUPA"))) fld->Def().visible = false;
    if (data::Field* fld = ds.FindField(QStringLiteral("ID"))) fld->Def().visible = false;
    // What the program keeps itself: the password change and the sign-in write these, a post the
    // dates of the account; nobody types them.
    for (const char* kept : {"LAST_PASS_CH", "FAIL_CNT", "CR_DATE", "OP_DATE"})
        if (data::Field* fld = ds.FindField(f(kept))) fld->Def().readOnly = true;
}

// Builds the insert from kUserColumns, so the select and the insert cannot drift apart. Each
// parameter is named after its column, which lets a row's fields supply the values; the password
// column is the exception, because PAS is not a field of the dataset and its value comes from the
// separate parameter NEW_PAS.
QString insertSql(bool withPassword)
{
    QStringList cols, params;
    // Splitting at the commas leaves blanks in front of most names: " USERID" must become "USERID"
    // and ":USERID".
    for (const QString& c : QString::fromLatin1(kUserColumns).split(QLatin1Char(','))) {
        cols << c.trimmed();
        params << QLatin1Char(':') + c.trimmed();
    }
    if (withPassword) {
        cols << QStringLiteral("PAS");
        params << QStringLiteral(":NEW_PAS");
    }
    // Both lists go through a single arg() call, which replaces %1 and %2 in one pass. RETURNING
    // ID delivers the key, as the BeforePost handlers send 0 for it.
    return QStringLiteral("INSERT INTO USER_ (%1) VALUES (%2) RETURNING ID").arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

// CurrentStrings gives null arrays for a holder without a row in force. Swapping in the empty
// template gives RightsXor a real string on both sides.
QByteArray orEmpty(const QByteArray& s) { return s.isNull() || s.isEmpty() ? RightsTemplateEmpty() : s; }
// Every rights string this code writes to S_SEC_R passes through here, so rows written by
// different methods are fitted alike.
QByteArray fit(const QByteArray& s) { return FitRights(s, 20); }

// Gives the account grid and the profile grid the same columns, which is what lets fillMenuGrid,
// gridStrings and the tick rule serve both. TYP_U and BIT_POZ are hidden but needed: gridStrings
// reads them to know which bit of which string a tick stands for.
void addMenuFields(data::MemTable& mem)
{
    mem.AddField(FieldDef::data(f("ID_MENU"), FieldType::Integer));
    mem.AddField(FieldDef::data(f("KOD_POZ"), FieldType::String, 15));
    FieldDef name = FieldDef::data(f("NAZWA"), FieldType::String, 120);
    name.displayLabel = QStringLiteral("Funkcja programu");
    name.readOnly = true;  // the grid edits the ticks only
    mem.AddField(name);
    for (const char* n : {"TYP_U", "TYP", "BIT_POZ"}) {
        FieldDef d = FieldDef::data(f(n), FieldType::Integer);
        d.visible = false;
        mem.AddField(d);
    }
    FieldDef uw = FieldDef::data(f("UWAGI_D"), FieldType::Memo);
    uw.visible = false;
    mem.AddField(uw);
    const std::pair<const char*, const char*> flags[] = {{"RIGHTS", "Uprawnienia"}, {"READ", "Odczyt"}, {"WRITE", "Zapis"}};
    for (const auto& [n, label] : flags) {
        FieldDef d = FieldDef::data(f(n), FieldType::Boolean);
        d.displayLabel = QString::fromUtf8(label);
        mem.AddField(d);
    }
    // fillMenuGrid finds these by putting OLD_ before the tick's name, so the names have to stay
    // paired with RIGHTS, READ and WRITE.
    for (const char* n : {"OLD_RIGHTS", "OLD_READ", "OLD_WRITE"}) {
        FieldDef d = FieldDef::data(f(n), FieldType::Boolean);
        d.visible = false;
        mem.AddField(d);
    }
}

}  // namespace

// A value outside -1 to 3, the profiles' -10 included, gives an empty text. DeleteUser and
// BlockUser also store this text in USER_HIST as the former state, so a change of wording makes
// new history rows differ from the old ones.
QString AccountStateText(int isActive)
{
    switch (isActive) {
    case -1: return QStringLiteral("przed pierwszym logowaniem");
    case 0: return QStringLiteral("nieaktywne");
    case 1: return QStringLiteral("aktywne");
    case 2: return QStringLiteral("przekroczono limit nieudanych logowań");
    case 3: return QStringLiteral("czasowo zablokowane");
    default: return {};
    }
}

// Kind 1 is a read/write pair, kinds 2 and 3 a single yes/no tick, and kind 0 a heading without
// ticks. So (3, "write") gives false and (3, "rights") true. Columns other than the three ticks
// count as used. The tick rule in setupDataSets tests the same kinds and has to agree with this.
bool RightsCellUsed(int typU, const QString& field)
{
    const QString name = field.toUpper();
    if (name == QLatin1String("READ") || name == QLatin1String("WRITE")) return typU == 1;
    if (name == QLatin1String("RIGHTS")) return typU == 2 || typU == 3;
    return true;
}

// An operation type other than the state change gives an empty text, so the history shows a blank
// cell for it.
QString OperTypeName(int operType) { return operType == kOperStateChange ? QStringLiteral("Zmiana stanu konta") : QString(); }

// ctx.DB is dereferenced for the queries before the body runs, so it must not be null; the later
// methods use ctx_.DB without a test as well.
TdtmUzytkownicy::TdtmUzytkownicy(TUzytkownicyContext ctx)
    : qryUsers(*ctx.DB), qryUserGrp(*ctx.DB), qryUserGroups(*ctx.DB), qryJedn(*ctx.DB), qrySSecMenu(*ctx.DB),
      qryTypJB(*ctx.DB), qryUsersHist(*ctx.DB), ctx_(std::move(ctx))
{
    // Decided once and before setupDataSets, which turns it into the read-only flags of the
    // queries. Without a Rights object the window can only be read. A right gained or lost while
    // the window is open does not change this flag.
    canEdit_ = ctx_.Rights && WriteGranted(ctx_.Rights->GetRightLevel(kOperatorsRight));
    setupDataSets();
}

// Needed even after Close: posting an unfinished new account there creates a fresh password after
// Close has done its own wipe.
TdtmUzytkownicy::~TdtmUzytkownicy() { wipeFresh(); }

// 0 means nobody is signed in. CurrentAccountId also uses 0 for "no account", so methods test for
// that before they compare the two.
int TdtmUzytkownicy::signedInId() const { return ctx_.User ? ctx_.User->UserId : 0; }

// The caller can supply the date through the context. The dates this code stamps come from here,
// except LASTMODIFY in S_SEC_R, which takes the server's CURRENT_TIMESTAMP.
QDate TdtmUzytkownicy::today() const { return ctx_.Today ? ctx_.Today() : QDate::currentDate(); }

// The order matters: SQL, calculated columns and handlers are set first, then the queries open,
// then captions and the unit type rows are filled in. The grids become read-only only after that,
// and the two special bit positions are read last from the opened catalogue.
void TdtmUzytkownicy::setupDataSets()
{
    // A row's edit is a transaction of its own: its post is committed at once.
    for (data::QueryDataSet* q : {&qryUsers, &qryUserGrp, &qrySSecMenu}) q->SetEditLocking(data::EditLocking::PerEdit);
    qryUsers.Name = QStringLiteral("qryUsers");
    qryUsers.SetSql(QStringLiteral("SELECT %1 FROM USER_ where ISACTIVE>-10 ORDER BY ID").arg(QLatin1String(kUserColumns)));
    qryUsers.SetUpdateTable(QStringLiteral("USER_"), QStringLiteral("ID"));
    qryUsers.SetInsertSql(insertSql(true));
    qryUsers.SetReadOnly(!canEdit_);
    // States -1 to 3 map to slots 0 to 4, so state 2 looks at hidden_[3]. A state outside that
    // range has no slot and stays visible.
    qryUsers.OnFilterRecord = [this](data::DataSet& ds) {
        const int state = ds.FieldByName(QStringLiteral("ISACTIVE")).AsInteger();
        return !(state >= -1 && state <= 3 && hidden_[state + 1]);
    };
    // Runs for new and changed rows alike. Missing values get defaults, while the operator and the
    // date of the change are overwritten on each post.
    qryUsers.BeforePost = [this](data::DataSet& ds) {
        // Writes only into an empty field, so a value that was typed or stored earlier survives.
        auto fill = [&ds](const char* name, const QVariant& v) {
            data::Field& fld = ds.FieldByName(f(name));
            if (fld.IsNull()) fld.SetValue(v);
        };
        const QDate day = today();
        if (ds.State() == data::DataSetState::Insert) {
            // A new account gets a random first password, kept only as its digest (and in memory
            // for printing); the user must change it at the first sign-in.
            WipeSecret(pendingPassword_);
            // The key is not known until the insert returns, so the password waits here and
            // AfterPost ties it to the account. If the post fails it stays pending, and the next
            // attempt wipes it and draws another.
            pendingPassword_ = RandomPassword();
            pendingDigest_ = PasswordHash(pendingPassword_);
            // kUserColumns leaves the password column out, so the digest cannot travel as a field
            // and goes in as the parameter that insertSql(true) added.
            qryUsers.SetParam(QStringLiteral("NEW_PAS"), pendingDigest_);
            // Set outright and not through fill: the code must describe the digest made just
            // above, whatever the row already holds.
            ds.FieldByName(QStringLiteral("PASS_HASH")).SetAsInteger(phArgon2idMustChange);
            fill("ID", 0);  // the key comes back from the insert
        }
        fill("PASS_HASH", phArgon2idMustChange);
        for (const char* d : {"LAST_PASS_CH", "NEXT_PASS_CH", "FAIL_LAST", "CR_DATE"}) fill(d, day);
        fill("FAIL_CNT", 0);
        fill("PTYPE", 0);
        fill("USERID", QStringLiteral("NOWY"));
        fill("FAIL_MAX", 0);
        // -1 means "before the first sign-in", the one state in which DeleteUser removes the row
        // itself.
        fill("ISACTIVE", -1);
        fill("CREATOR", signedInId());
        ds.FieldByName(QStringLiteral("OPERATOR_")).SetAsInteger(signedInId());
        ds.FieldByName(QStringLiteral("OP_DATE")).SetAsDate(day);
    };
    // An empty pending password means the post changed an existing account, and there is nothing
    // to hand over. After an insert the ID field holds the returned key, so the password can now
    // be tied to its account.
    qryUsers.AfterPost = [this](data::DataSet& ds) {
        if (pendingPassword_.isEmpty()) return;
        // At most one account has a printable password at a time; the former one is overwritten
        // first.
        wipeFresh();
        freshAccount_ = ds.FieldByName(QStringLiteral("ID")).AsInteger();
        freshPassword_ = pendingPassword_;
        WipeSecret(pendingPassword_);
        pendingPassword_.clear();
        pendingDigest_.clear();
        // Emptied so that the digest does not linger in the query after its one use.
        qryUsers.SetParam(QStringLiteral("NEW_PAS"), QVariant());
    };
    // Each unique violation is reported as a duplicate login, so a further unique key on USER_
    // would need its own message. Other errors are passed on as failures for the caller to report.
    qryUsers.OnPostError = [](data::DataSet&, const data::DataError& e) {
        if (e.kind() != data::ErrorKind::UniqueViolation) return data::ErrorAction::Fail;
        ui::dialogs().information(kDuplicateLoginMessage);
        return data::ErrorAction::Abort;
    };

    // The same profile rows are opened twice: qryUserGrp is the editable list, qryUserGroups a
    // read-only one with a cursor of its own. The -10 here has to match kProfileState, which new
    // profiles receive below.
    for (data::QueryDataSet* q : {&qryUserGrp, &qryUserGroups}) {
        q->SetSql(QStringLiteral("SELECT %1 FROM USER_ where ISACTIVE=-10 ORDER BY ID").arg(QLatin1String(kUserColumns)));
    }
    qryUserGrp.Name = QStringLiteral("qryUserGrp");
    qryUserGroups.Name = QStringLiteral("qryUserGroups");
    qryUserGroups.SetReadOnly(true);
    qryUserGrp.SetUpdateTable(QStringLiteral("USER_"), QStringLiteral("ID"));
    qryUserGrp.SetInsertSql(insertSql(false));
    qryUserGrp.SetReadOnly(!canEdit_);
    // Profiles live in the account table, so they need its columns filled too. No password is
    // made, and insertSql(false) leaves the password column out.
    qryUserGrp.BeforePost = [this](data::DataSet& ds) {
        auto fill = [&ds](const char* name, const QVariant& v) {
            data::Field& fld = ds.FieldByName(f(name));
            if (fld.IsNull()) fld.SetValue(v);
        };
        const QDate day = today();
        if (ds.State() == data::DataSetState::Insert) fill("ID", 0);  // the key comes back from the insert
        fill("PASS_HASH", 1);
        for (const char* d : {"LAST_PASS_CH", "NEXT_PASS_CH", "FAIL_LAST", "CR_DATE"}) fill(d, day);
        fill("FAIL_CNT", 0);
        fill("PTYPE", 0);
        fill("USERID", QStringLiteral("Nowa grupa"));
        fill("FAIL_MAX", 0);
        fill("ISACTIVE", kProfileState);
        fill("CREATOR", signedInId());
        ds.FieldByName(QStringLiteral("OPERATOR_")).SetAsInteger(signedInId());
        ds.FieldByName(QStringLiteral("OP_DATE")).SetAsDate(day);
    };
    // The read-only list has its own copy of the rows and would otherwise miss a new or renamed
    // profile.
    qryUserGrp.AfterPost = [this](data::DataSet&) { data::RefreshDataSet(qryUserGroups, QStringLiteral("ID")); };

    qryJedn.Name = QStringLiteral("qryJedn");
    qryJedn.SetSql(QStringLiteral("SELECT ID_JB, KOD_JB, NAZWA, TYP_JB FROM PB_S_JB order by KOD_JB"));
    qryJedn.SetReadOnly(true);

    qrySSecMenu.Name = QStringLiteral("qrySSecMenu");
    qrySSecMenu.SetSql(QStringLiteral("select * from S_SEC_MENU order by ID_MENU"));
    qrySSecMenu.SetUpdateTable(QStringLiteral("S_SEC_MENU"), QStringLiteral("ID_MENU"));
    qrySSecMenu.SetReadOnly(!canEdit_);
    qrySSecMenu.AddField(FieldDef::calculated(f("c_SYSTEM"), FieldType::String, 10));
    qrySSecMenu.AddField(FieldDef::calculated(f("c_TYP_U"), FieldType::String, 20));
    qrySSecMenu.AddField(FieldDef::calculated(f("c_TYP"), FieldType::String, 20));
    // TYP_U serves as the index into kinds, so the order of that list is fixed by the stored
    // codes: 2 gives "Tak/Nie (Odczyt)". value() returns an empty text for a code outside 0 to 3,
    // where operator[] would fail.
    qrySSecMenu.OnCalcFields = [](data::DataSet& ds) {
        static const QStringList kinds{QStringLiteral("Grupa uprawnień"), QStringLiteral("Odczyt/Zapis"),
                                       QStringLiteral("Tak/Nie (Odczyt)"), QStringLiteral("Tak/Nie (Zapis)")};
        ds.FieldByName(QStringLiteral("c_SYSTEM"))
            .SetAsString(ds.FieldByName(QStringLiteral("ID_SYS")).AsInteger() == 1 ? QStringLiteral("Tarvo") : QStringLiteral("Inny"));
        ds.FieldByName(QStringLiteral("c_TYP_U")).SetAsString(kinds.value(ds.FieldByName(QStringLiteral("TYP_U")).AsInteger()));
        ds.FieldByName(QStringLiteral("c_TYP"))
            .SetAsString(ds.FieldByName(QStringLiteral("TYP")).AsInteger() == 1 ? QStringLiteral("Grupująca jednostki")
                                                                                : QStringLiteral("Standardowa"));
    };

    qryTypJB.Name = QStringLiteral("qryTypJB");
    qryTypJB.SetSql(QStringLiteral("select * from PB_S_JB_TYPY order by TYP_JB"));
    qryTypJB.SetReadOnly(true);

    qryUsersHist.Name = QStringLiteral("qryUsersHist");
    qryUsersHist.SetSql(QStringLiteral("select * from USER_HIST where USER_ID=:USER_ID order by ID desc"));
    qryUsersHist.SetReadOnly(true);
    qryUsersHist.AddField(FieldDef::calculated(f("C_OPER_TYPE"), FieldType::String, 40));
    qryUsersHist.AddField(FieldDef::calculated(f("C_OPERATOR"), FieldType::String, 15));
    // The operator's login is looked up with one query per row. A failed lookup leaves the cell
    // blank, so the history can still be listed.
    qryUsersHist.OnCalcFields = [this](data::DataSet& ds) {
        ds.FieldByName(QStringLiteral("C_OPER_TYPE")).SetAsString(OperTypeName(ds.FieldByName(QStringLiteral("OPER_TYPE")).AsInteger()));
        QString login;
        try {
            login = ctx_.DB->scalar(QStringLiteral("SELECT USERID FROM USER_ WHERE ID = :ID"),
                                    {{QStringLiteral("ID"), ds.FieldByName(QStringLiteral("OPERATOR")).Value()}})
                        .toString();
        } catch (const db::DbError&) {
        }
        ds.FieldByName(QStringLiteral("C_OPERATOR")).SetAsString(login);
    };

    addMenuFields(memSSecMenuUser);
    addMenuFields(memSSecMenuGrp);
    memSSecMenuUser.Name = QStringLiteral("memSSecMenuUser");
    memSSecMenuGrp.Name = QStringLiteral("memSSecMenuGrp");

    memSSecJB.Name = QStringLiteral("memSSecJB");
    memSSecJB.AddField(FieldDef::data(f("ID_JB"), FieldType::Integer)).Def().visible = false;
    memSSecJB.AddField(FieldDef::data(f("KOD_JB"), FieldType::String, 10)).Def().displayLabel = QStringLiteral("Kod");
    memSSecJB.AddField(FieldDef::data(f("NAZWA"), FieldType::String, 200)).Def().displayLabel = QStringLiteral("Jednostka");
    for (const char* n : {"KOD_JB", "NAZWA"}) memSSecJB.FieldByName(f(n)).Def().readOnly = true;
    memSSecJB.AddField(FieldDef::data(f("TYP_JB"), FieldType::String, 2)).Def().visible = false;
    memSSecJB.AddField(FieldDef::data(f("READ"), FieldType::Boolean)).Def().displayLabel = QStringLiteral("Odczyt");
    memSSecJB.AddField(FieldDef::data(f("WRITE"), FieldType::Boolean)).Def().displayLabel = QStringLiteral("Zapis");
    // SaveUnitGridRights compares the ticks with these two to find the rows that need writing.
    memSSecJB.AddField(FieldDef::data(f("OLD_READ"), FieldType::Boolean)).Def().visible = false;
    memSSecJB.AddField(FieldDef::data(f("OLD_WRITE"), FieldType::Boolean)).Def().visible = false;

    memSSecJBTyp.Name = QStringLiteral("memSSecJBTyp");
    memSSecJBTyp.AddField(FieldDef::data(f("TYP_JB"), FieldType::String, 2)).Def().displayLabel = QStringLiteral("Kod");
    memSSecJBTyp.AddField(FieldDef::data(f("NAZWA"), FieldType::String, 40)).Def().displayLabel = QStringLiteral("Typ jednostek");
    for (const char* n : {"TYP_JB", "NAZWA"}) memSSecJBTyp.FieldByName(f(n)).Def().readOnly = true;
    memSSecJBTyp.AddField(FieldDef::data(f("READ"), FieldType::Boolean)).Def().displayLabel = QStringLiteral("Odczyt");
    memSSecJBTyp.AddField(FieldDef::data(f("WRITE"), FieldType::Boolean)).Def().displayLabel = QStringLiteral("Zapis");
    // Marks the types ApplyUnitTypes will use. It tells "set to no access" (ticked, both flags
    // false) from "leave these units alone" (not ticked, both flags empty).
    memSSecJBTyp.AddField(FieldDef::data(f("CHANGE"), FieldType::Boolean)).Def().displayLabel = QStringLiteral("Zmiana");

    // In every rights grid: clearing READ clears WRITE, ticking WRITE ticks READ; a cell the
    // entry's kind does not use stays empty.
    auto rwRule = [this](data::DataSet& ds, data::Field* fld) {
        // Setting a cell below changes the data again, so syncing_ stops the rule from answering
        // its own writes. The load methods hold the same flag to keep the rule quiet.
        if (!fld || syncing_) return;
        const QString n = fld->FieldName();
        if (n != QLatin1String("READ") && n != QLatin1String("WRITE") && n != QLatin1String("RIGHTS")) return;
        // Restores the flag on each way out, the early return below included.
        QScopedValueRollback guard(syncing_, true);
        // The unit grid has no TYP_U column, so for it this test is skipped and each row takes
        // READ and WRITE. In the menu grids a READ tick on a kind 2 entry is emptied again at
        // once.
        if (data::Field* typU = ds.FindField(QStringLiteral("TYP_U"))) {
            const int k = typU->AsInteger();
            const bool used = n == QLatin1String("RIGHTS") ? (k == 2 || k == 3) : k == 1;
            if (!used) {
                fld->Clear();
                return;
            }
        }
        if (n == QLatin1String("READ") && !fld->AsBoolean()) ds.FieldByName(QStringLiteral("WRITE")).SetAsBoolean(false);
        if (n == QLatin1String("WRITE") && fld->AsBoolean()) ds.FieldByName(QStringLiteral("READ")).SetAsBoolean(true);
    };
    memSSecMenuUser.OnDataChange = rwRule;
    memSSecMenuGrp.OnDataChange = rwRule;
    memSSecJB.OnDataChange = rwRule;
    // Keeps three columns in step. From a row with CHANGE off and both flags empty, ticking WRITE
    // also ticks READ and CHANGE. Ticking CHANGE alone turns the empty flags into false, meaning
    // "take the rights away", and clearing it empties both, so the type drops out of
    // ApplyUnitTypes.
    memSSecJBTyp.OnDataChange = [this](data::DataSet& ds, data::Field* fld) {
        if (!fld || syncing_) return;
        QScopedValueRollback guard(syncing_, true);
        data::Field& read = ds.FieldByName(QStringLiteral("READ"));
        data::Field& write = ds.FieldByName(QStringLiteral("WRITE"));
        if (fld->FieldName() == QLatin1String("CHANGE")) {
            if (fld->AsBoolean()) {
                if (read.IsNull()) read.SetAsBoolean(false);
                if (write.IsNull()) write.SetAsBoolean(false);
            } else {
                read.Clear();
                write.Clear();
            }
            return;
        }
        // read and write refer to the dataset's own field objects, so comparing addresses tells
        // which of the two was changed.
        if (fld == &read && !read.AsBoolean()) write.SetAsBoolean(false);
        if (fld == &write && write.AsBoolean()) read.SetAsBoolean(true);
        ds.FieldByName(QStringLiteral("CHANGE")).SetAsBoolean(true);
        if (read.IsNull()) read.SetAsBoolean(false);
        if (write.IsNull()) write.SetAsBoolean(false);
    };

    setUsers.Name = QStringLiteral("setUsers");
    setUsers.AddField(FieldDef::data(f("USERID"), FieldType::String, 15));
    setUsers.AddField(FieldDef::data(f("IMIE"), FieldType::String, 15));
    setUsers.AddField(FieldDef::data(f("NAZWISKO"), FieldType::String, 20));
    setUsers.AddField(FieldDef::data(f("CONTACT"), FieldType::String, 128));

    qryUsers.Open();
    labelUsers(qryUsers);
    qryUserGrp.Open();
    labelUsers(qryUserGrp);
    // Must follow labelUsers, which has just given these columns their account captions; for a
    // profile they hold other things.
    if (data::Field* fld = qryUserGrp.FindField(QStringLiteral("USERID"))) fld->Def().displayLabel = QStringLiteral("Grupa");
    if (data::Field* fld = qryUserGrp.FindField(QStringLiteral("POSITION_"))) fld->Def().displayLabel = QStringLiteral("Nazwa");
    qryUserGroups.Open();
    qryJedn.Open();
    qrySSecMenu.Open();
    qryTypJB.Open();

    memSSecMenuUser.Open();
    memSSecMenuGrp.Open();
    memSSecJB.Open();
    memSSecJBTyp.Open();
    // Filled once, while the grid can still be written; SetRightsEditing(false) below locks it.
    // CHANGE is set last because the handler ticks it for a change in another column, and setting
    // it to false empties READ and WRITE again.
    for (qryTypJB.First(); !qryTypJB.Eof(); qryTypJB.Next()) {
        memSSecJBTyp.Append();
        memSSecJBTyp.FieldByName(QStringLiteral("TYP_JB")).SetValue(qryTypJB.FieldByName(QStringLiteral("TYP_JB")).Value());
        memSSecJBTyp.FieldByName(QStringLiteral("NAZWA")).SetValue(qryTypJB.FieldByName(QStringLiteral("NAZWA")).Value());
        memSSecJBTyp.FieldByName(QStringLiteral("CHANGE")).SetAsBoolean(false);
        memSSecJBTyp.Post();
    }
    memSSecJBTyp.First();
    setUsers.Open();
    SetRightsEditing(false);

    // The built-in catalogue gives the starting positions, so both bits are known even if
    // S_SEC_MENU lacks one of the entries.
    for (const SecMenuEntry& e : RightsCatalogue()) {
        if (QLatin1String(e.kodPoz) == kOperatorsRight) operatorsBit_ = e.bitPoz;
        if (QLatin1String(e.kodPoz) == kAllUnitsRight) allUnitsBit_ = e.bitPoz;
    }
    // The database's catalogue decides where it has the entries.
    for (qrySSecMenu.First(); !qrySSecMenu.Eof(); qrySSecMenu.Next()) {
        // Trimmed so that padding blanks in the stored code do not spoil the comparison.
        const QString code = qrySSecMenu.FieldByName(QStringLiteral("KOD_POZ")).AsString().trimmed();
        const int bit = qrySSecMenu.FieldByName(QStringLiteral("BIT_POZ")).AsInteger();
        if (code == kOperatorsRight) operatorsBit_ = bit;
        if (code == kAllUnitsRight) allUnitsBit_ = bit;
    }
    qrySSecMenu.First();

    try {
        qryUsersHist.SetParam(QStringLiteral("USER_ID"), CurrentAccountId());
        qryUsersHist.Open();
    } catch (const std::exception& e) {
        // Without the history table the window still works; its state changes then fail openly.
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    qryUsers.First();
    qryUserGrp.First();
}

// ---- guarded operations ----

bool TdtmUzytkownicy::guarded(const std::function<void()>& op)
{
    // Runs op and the commit as one unit and returns true only if both succeed. data::Abort ends
    // the operation without a message. The std::exception handler has to stay last, so that the
    // typed errors are reported through their own text().
    db::Connection& db = *ctx_.DB;
    try {
        op();
        db.commit();
        return true;
    } catch (const data::Abort&) {
    } catch (const data::DataError& e) {
        ui::dialogs().error(e.text());
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
    } catch (const std::exception& e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    // Nothing else is pending on the connection: every operation of the window commits its own.
    try {
        // A failing rollback is reported as well but does not escape; the caller gets false either
        // way.
        db.rollback();
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
    }
    return false;
}

// ---- accounts ----

void TdtmUzytkownicy::SetStateHidden(int state, bool hide)
{
    // Other values, such as the profiles' -10, would index outside hidden_.
    if (state < -1 || state > 3) return;
    hidden_[state + 1] = hide;
    // The filter is switched off entirely once no state is hidden.
    const bool any = std::any_of(hidden_.begin(), hidden_.end(), [](bool b) { return b; });
    qryUsers.SetFiltered(any);
    qryUsers.Refilter();
    // Filtering can move the cursor to another account, and the history and the fresh password
    // have to follow it.
    AccountScrolled();
}

// The range is tested first, so the array is not read for a state that has no slot.
bool TdtmUzytkownicy::StateHidden(int state) const { return state >= -1 && state <= 3 && hidden_[state + 1]; }

// Ignores case and accepts the beginning of a login, so "now" can find NOWY. When nothing matches,
// the history and the fresh password are left as they are.
bool TdtmUzytkownicy::FindLogin(const QString& text)
{
    const bool found = qryUsers.Locate(QStringLiteral("USERID"), text, data::LocateCaseInsensitive | data::LocatePartialKey);
    if (found) AccountScrolled();
    return found;
}

// 0 stands for "no account", for a closed query as well as an empty list. The editing methods
// refuse on it before they touch the database.
int TdtmUzytkownicy::CurrentAccountId() const
{
    if (!qryUsers.Active() || qryUsers.IsEmpty()) return 0;
    return qryUsers.FieldByName(QStringLiteral("ID")).AsInteger();
}

// Has to be called after each cursor move; it brings the history and the fresh password in line
// with the current account.
void TdtmUzytkownicy::AccountScrolled()
{
    const int id = CurrentAccountId();
    // A refresh moves through other rows on its way. Without this return the fresh password would
    // be wiped although the cursor ends on its account again.
    if (refreshing_) return;
    // A fresh password lasts only while its own account is the current one; moving away and back
    // does not recover it.
    if (id != freshAccount_) wipeFresh();
    // The query is closed and reopened so that it runs with the new account's ID. Errors are
    // dropped here, since setupDataSets already reports a missing history and a message on each
    // scroll would block the work.
    if (qryUsersHist.Active() || qryUsersHist.FieldCount() > 0) {
        try {
            qryUsersHist.Close();
            qryUsersHist.SetParam(QStringLiteral("USER_ID"), id);
            qryUsersHist.Open();
        } catch (const std::exception&) {
        }
    }
}

// Works from the stored state and the editing right. State 2, for example, offers deleting but not
// blocking, and state 0 offers neither. Printing and sending depend on the fresh password alone.
// With no account the struct's defaults are returned.
TAccountButtons TdtmUzytkownicy::AccountButtons() const
{
    TAccountButtons b;
    if (CurrentAccountId() == 0) return b;
    const int state = qryUsers.FieldByName(QStringLiteral("ISACTIVE")).AsInteger();
    b.printPassword = b.sendPassword = HasFreshPassword();
    b.stateText = AccountStateText(state);
    b.deleteUser = canEdit_ && state != 0;
    b.blockUser = canEdit_ && (state == 1 || state == 3);
    if (state == 1) {
        b.band = QStringLiteral("Usuń / zablokuj użytkownika");
        b.blockCaption = QStringLiteral("Czasowo zablokuj");
    } else if (state == 3) {
        b.band = QStringLiteral("Usuń / odblokuj użytkownika");
        b.blockCaption = QStringLiteral("Odblokuj");
    } else {
        b.band = QStringLiteral("Usuń użytkownika");
        b.blockCaption = QStringLiteral("Czasowo zablokuj");
    }
    return b;
}

// Does not commit. Called inside guarded(), the history row and the state change next to it are
// stored together or not at all. lastValue is the state before the change, and an empty note is
// stored as NULL.
void TdtmUzytkownicy::AddUserHist(int accountId, int operType, const QString& lastValue, const QString& note)
{
    ctx_.DB->execute(QStringLiteral("INSERT INTO USER_HIST (ID, USER_ID, OPER_TYPE, LAST_VALUE, OPER_DATE, OPERATOR, NOTE)"
                                    " VALUES (0, :U, :T, :V, :D, :O, :N)"),
                     {{QStringLiteral("U"), accountId},
                      {QStringLiteral("T"), operType},
                      {QStringLiteral("V"), lastValue},
                      {QStringLiteral("D"), today()},
                      {QStringLiteral("O"), signedInId()},
                      {QStringLiteral("N"), note.isEmpty() ? QVariant() : QVariant(note)}});
}

void TdtmUzytkownicy::RefreshUsers()
{
    {
        // The inner block ends the guard before AccountScrolled runs; with refreshing_ still set
        // that call would return early and leave the history on the old account.
        QScopedValueRollback guard(refreshing_, true);
        data::RefreshDataSet(qryUsers, QStringLiteral("ID"));
    }
    AccountScrolled();
}

// Has two outcomes. An account in state -1 is removed from the table; any other stays with
// ISACTIVE = 0 and gains a history row, so an active one is recorded there as "aktywne". The
// signed-in user's own account is refused before the question is asked.
bool TdtmUzytkownicy::DeleteUser(const QString& note)
{
    const int id = CurrentAccountId();
    if (!canEdit_ || id == 0) return false;
    if (id == signedInId()) {
        ui::dialogs().error(kOwnAccountDeleteRefused);
        return false;
    }
    const int state = qryUsers.FieldByName(QStringLiteral("ISACTIVE")).AsInteger();
    if (!ui::dialogs().confirmIrreversible(kDeleteAccountQuestion.arg(currentLogin()))) return false;
    const bool ok = guarded([&] {
        // This branch writes no history row, so the note is not kept.
        if (state == -1) {
            qryUsers.Delete();
            return;
        }
        AddUserHist(id, kOperStateChange, AccountStateText(state), note);
        ctx_.DB->execute(QStringLiteral("UPDATE USER_ SET ISACTIVE = 0, OPERATOR_ = :O, OP_DATE = :D WHERE ID = :ID"),
                         {{QStringLiteral("O"), signedInId()}, {QStringLiteral("D"), today()}, {QStringLiteral("ID"), id}});
    });
    // Done after a failure too, so the list shows what the database really holds.
    RefreshUsers();
    return ok;
}

// Works as a switch: state 3 becomes 1, any other state becomes 3. AccountButtons enables the
// button in states 1 and 3 only; this method does not repeat that test.
bool TdtmUzytkownicy::BlockUser(const QString& note)
{
    const int id = CurrentAccountId();
    if (!canEdit_ || id == 0) return false;
    const int state = qryUsers.FieldByName(QStringLiteral("ISACTIVE")).AsInteger();
    // Blocking the own account is refused, while giving it back from state 3 is allowed.
    if (id == signedInId() && state != 3) {
        ui::dialogs().error(kOwnAccountBlockRefused);
        return false;
    }
    // Unblocking gives an account back; only blocking asks.
    if (state != 3 && !ui::dialogs().confirmIrreversible(kBlockAccountQuestion.arg(currentLogin()))) return false;
    const bool ok = guarded([&] {
        AddUserHist(id, kOperStateChange, AccountStateText(state), note);
        ctx_.DB->execute(QStringLiteral("UPDATE USER_ SET ISACTIVE = :S, OPERATOR_ = :O, OP_DATE = :D WHERE ID = :ID"),
                         {{QStringLiteral("S"), state == 3 ? 1 : 3},
                          {QStringLiteral("O"), signedInId()},
                          {QStringLiteral("D"), today()},
                          {QStringLiteral("ID"), id}});
    });
    RefreshUsers();
    return ok;
}

// Sets a state directly, with neither question nor history row. The range test also keeps -10 out,
// a value that would turn the account into a profile. For the own account only 1 and -1 are
// accepted.
bool TdtmUzytkownicy::SetAccountState(int isActive)
{
    const int id = CurrentAccountId();
    if (!canEdit_ || id == 0 || isActive < -1 || isActive > 3) return false;
    if (id == signedInId() && isActive != 1 && isActive != -1) {
        ui::dialogs().error(kOwnAccountStateRefused);
        RefreshUsers();  // the state list shows the stored state again
        return false;
    }
    const bool ok = guarded([&] {
        ctx_.DB->execute(QStringLiteral("UPDATE USER_ SET ISACTIVE = :S, OPERATOR_ = :O, OP_DATE = :D WHERE ID = :ID"),
                         {{QStringLiteral("S"), isActive},
                          {QStringLiteral("O"), signedInId()},
                          {QStringLiteral("D"), today()},
                          {QStringLiteral("ID"), id}});
    });
    RefreshUsers();
    return ok;
}

// ---- passwords ----

void TdtmUzytkownicy::wipeFresh()
{
    // The text is overwritten before clear(), which merely lets the buffer go. Setting the account
    // to 0 makes HasFreshPassword false for every row.
    WipeSecret(freshPassword_);
    freshPassword_.clear();
    freshAccount_ = 0;
}

// The test against 0 is needed because both "no fresh password" and "no current account" are 0 and
// would otherwise count as a match.
bool TdtmUzytkownicy::HasFreshPassword() const
{
    return !freshPassword_.isEmpty() && freshAccount_ != 0 && freshAccount_ == CurrentAccountId();
}

// Takes two dialogs: the signed-in user first confirms their own password, then the selected
// account gets a new one. Account and login are read before the first dialog, so both steps mean
// the same account.
bool TdtmUzytkownicy::ChangePassword()
{
    const int id = CurrentAccountId();
    if (!canEdit_ || id == 0 || !ctx_.User) return false;
    const QString login = qryUsers.FieldByName(QStringLiteral("USERID")).AsString().trimmed();
    int target = 0;
    TSignInContext pc;
    pc.DB = ctx_.DB;
    pc.OperatorsWindowOpen = true;
    pc.Today = ctx_.Today;
    pc.ShowDialog = ctx_.ShowPassDialog;
    // Only the selected account's new password is kept, and only in memory.
    pc.PasswordSet = [this, &target](const QString& password) {
        // target is still 0 during the first dialog, so a password reported there, which would be
        // the administrator's own, is not kept.
        if (target == 0) return;
        wipeFresh();
        freshAccount_ = target;
        freshPassword_ = password;
    };
    if (!RunPassDlg(pc, ctx_.User->UserLogin, TPassDlgMode::Verify)) return false;
    // From here on the callback may store the password, tied to the selected account.
    target = id;
    const bool ok = RunPassDlg(pc, login, TPassDlgMode::Change);
    // Keeps the new password, because AccountScrolled finds freshAccount_ equal to the current ID.
    RefreshUsers();
    return ok;
}

QString TdtmUzytkownicy::currentLogin() const { return qryUsers.FieldByName(QStringLiteral("USERID")).AsString().trimmed(); }

// The keys are also column names of setUsers, and PreparePasswordReport copies by key; a name
// added here needs a column there. The caller has to make sure there is a current row.
QVariantMap TdtmUzytkownicy::currentAccountRow() const
{
    QVariantMap row;
    for (const char* n : {"USERID", "IMIE", "NAZWISKO", "CONTACT"})
        row.insert(f(n), qryUsers.FieldByName(f(n)).AsString().trimmed());
    return row;
}

// Throws ReportError before any data is filled in if the password is no longer fresh or the
// template cannot be loaded. The password goes into a report variable and not into setUsers, so
// PrintPassword has to clear both afterwards.
void TdtmUzytkownicy::PreparePasswordReport(report::Report& report)
{
    if (!HasFreshPassword())
        throw report::ReportError(QStringLiteral("Hasło można wydrukować tylko zaraz po jego nadaniu."));
    const QString path = report::findFileNoCase(ctx_.FrmPath, QStringLiteral("userpass.fr3"));
    if (path.isEmpty() || !report.LoadFromFile(path))
        throw report::ReportError(QStringLiteral("Brak szablonu wydruku: %1").arg(ctx_.FrmPath + QStringLiteral("userpass.fr3")));
    // Emptied first so that a second print does not show the former account as well.
    setUsers.EmptyTable();
    setUsers.Append();
    const QVariantMap row = currentAccountRow();
    for (auto it = row.begin(); it != row.end(); ++it) setUsers.FieldByName(it.key()).SetValue(it.value());
    setUsers.Post();
    report.SetDataSet(QStringLiteral("setUsers"), &setUsers);
    report.SetVariable(QStringLiteral("Haslo"), freshPassword_);
    QString nazwaJst = ctx_.NazwaJst;
    // The name from the context wins, with PARAMS as the fallback. If that query fails too, the
    // name stays blank and the print goes on.
    if (nazwaJst.isEmpty()) {
        try {
            nazwaJst = ctx_.DB->scalar(QStringLiteral("SELECT FIRST 1 NAZWA FROM PARAMS")).toString();
        } catch (const db::DbError&) {
        }
    }
    report.SetVariable(QStringLiteral("NazwaJst"), nazwaJst);
    report.SetVariable(QStringLiteral("DataWydruku"), today().toString(data::kDateFormat));
    report.PrepareReport();
}

bool TdtmUzytkownicy::PrintPassword(QWidget* parent)
{
    report::Report report;
    try {
        PreparePasswordReport(report);
    } catch (const report::ReportError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
    const bool shown = report.ShowReport(parent);
    // Once the preview is closed, the password and the personal data are taken out again, whether
    // or not the report was shown.
    report.SetVariable(QStringLiteral("Haslo"), QVariant());
    setUsers.EmptyTable();
    return shown;
}

// Returns an empty URL when the current account has no fresh password, which SendPassword takes as
// a refusal. A password a&b#c goes into the body as a%26b%23c; unencoded, the '&' would start a
// new mail field and the '#' would cut the text off. The '@' is exempt so that the address stays
// readable.
QUrl TdtmUzytkownicy::PasswordMailUrl() const
{
    if (!HasFreshPassword()) return {};
    const QVariantMap row = currentAccountRow();
    const QString body = QStringLiteral("Pan/Pani ") + row.value(QStringLiteral("IMIE")).toString() + QLatin1Char(' ') +
                         row.value(QStringLiteral("NAZWISKO")).toString() + QStringLiteral(": Login: ") +
                         row.value(QStringLiteral("USERID")).toString() + QStringLiteral(", Hasło: ") + freshPassword_;
    // Every value is percent-encoded, so a password with '&' or '#' reaches the mail whole.
    QByteArray text = "mailto:" + QUrl::toPercentEncoding(row.value(QStringLiteral("CONTACT")).toString(), "@") +
                      "?subject=" + QUrl::toPercentEncoding(ctx_.ProgramTitle) + "&body=" + QUrl::toPercentEncoding(body);
    // The text is already encoded, so it is parsed as such; encoding it again would turn %26 into
    // %2526.
    QUrl url = QUrl::fromEncoded(text);
    // These bytes contain the password, so they are overwritten before the buffer is released.
    text.fill('\0');
    return url;
}

// true means that a handler accepted the URL; it does not show that a mail was sent.
bool TdtmUzytkownicy::SendPassword()
{
    const QUrl url = PasswordMailUrl();
    if (url.isEmpty()) return false;
    return ctx_.OpenUrl ? ctx_.OpenUrl(url) : QDesktopServices::openUrl(url);
}

// ---- rights ----

std::pair<QByteArray, QByteArray> TdtmUzytkownicy::CurrentStrings(int holder)
{
    // HIST = 0 selects the row in force, and TYP = 0 with ID_POZ = 0 the program rights; unit
    // rights use TYP = 1. The holder may be an account or a profile, as both are keys of USER_.
    // Without a row both arrays stay null, which SaveUserRights takes to mean there is nothing to
    // archive.
    db::Statement s(*ctx_.DB, QStringLiteral("SELECT RIGHTS_R, RIGHTS_W FROM S_SEC_R WHERE ID_SYS = 1 AND USERID = :U"
                                             " AND HIST = 0 AND TYP = 0 AND ID_POZ = 0"));
    s.bind(QStringLiteral("U"), holder);
    s.execute();
    std::pair<QByteArray, QByteArray> r;
    if (s.next()) r = {s.value(0).toByteArray(), s.value(1).toByteArray()};
    s.close();
    return r;
}

// Asking for editing without the right leaves it off. The same flag locks the four grids and is
// tested by the save methods, so the two cannot disagree.
void TdtmUzytkownicy::SetRightsEditing(bool on)
{
    rightsEditing_ = on && canEdit_;
    for (data::MemTable* m : {&memSSecMenuUser, &memSSecMenuGrp, &memSSecJB, &memSSecJBTyp}) m->SetReadOnly(!rightsEditing_);
}

// Rebuilds a grid from the catalogue, one row per entry; the callback supplies the ticks, which is
// the part that differs between accounts and profiles. Unsaved ticks are lost.
void TdtmUzytkownicy::fillMenuGrid(data::MemTable& mem, const std::function<void(data::MemTable&, const QVariantMap&)>& fill)
{
    // Without this the tick rule would react to values being loaded and could alter what is
    // stored.
    QScopedValueRollback guard(syncing_, true);
    // Held for the whole load, because the grids are read-only outside an edit and the name column
    // is read-only even within one.
    data::ProgramWrites load(mem);
    mem.DisableControls();
    mem.EmptyTable();
    for (qrySSecMenu.First(); !qrySSecMenu.Eof(); qrySSecMenu.Next()) {
        mem.Append();
        QVariantMap entry;
        for (const char* n : {"ID_MENU", "KOD_POZ", "NAZWA", "TYP_U", "TYP", "BIT_POZ", "UWAGI_D"}) {
            const QVariant v = qrySSecMenu.FieldByName(f(n)).Value();
            mem.FieldByName(f(n)).SetValue(v);
            entry.insert(f(n), v);
        }
        fill(mem, entry);
        // Copied after the callback and before the post, so the OLD_ columns hold the state as
        // loaded, empty cells included.
        for (const char* n : {"RIGHTS", "READ", "WRITE"})
            mem.FieldByName(QStringLiteral("OLD_") + f(n)).SetValue(mem.FieldByName(f(n)).Value());
        mem.Post();
    }
    qrySSecMenu.First();
    mem.First();
    mem.EnableControls();
}

// Shows the effective rights: the account's own strings combined with those of its profile. The
// account is remembered in loadedAccount_, and both grid saves write to that one even if the
// cursor has moved since.
void TdtmUzytkownicy::LoadUserRights()
{
    loadedAccount_ = CurrentAccountId();
    TRightStrings strings;
    if (loadedAccount_ != 0) {
        std::tie(strings.userRead, strings.userWrite) = CurrentStrings(loadedAccount_);
        const QVariant grupa = qryUsers.FieldByName(QStringLiteral("GRUPA")).Value();
        // Without a profile the profile strings stay empty, and the account's own strings decide
        // alone.
        if (!grupa.isNull()) std::tie(strings.profileRead, strings.profileWrite) = CurrentStrings(grupa.toInt());
    }
    fillMenuGrid(memSSecMenuUser, [&](data::MemTable& mem, const QVariantMap& e) {
        const int typU = e.value(QStringLiteral("TYP_U")).toInt();
        const TRightLevel level = RightLevelOf({e.value(QStringLiteral("BIT_POZ")).toInt(), typU}, strings);
        // Kind 1 fills two ticks and kinds 2 and 3 a single one. For a heading the cells stay
        // empty, which is how unused cells look in the grid.
        if (typU == 1) {
            mem.FieldByName(QStringLiteral("READ")).SetAsBoolean(ReadGranted(level));
            mem.FieldByName(QStringLiteral("WRITE")).SetAsBoolean(level == rlReadWrite);
        } else if (typU == 2 || typU == 3) {
            mem.FieldByName(QStringLiteral("RIGHTS")).SetAsBoolean(level == rlYes);
        }
    });

    // Unit rights have a row per unit and do not involve the profile. Each is a single flag at bit
    // 1 of its string, the position SaveUnitGridRights writes; a unit without a row counts as no
    // access.
    QHash<int, std::pair<bool, bool>> units;
    if (loadedAccount_ != 0) {
        db::Statement s(*ctx_.DB, QStringLiteral("SELECT ID_POZ, RIGHTS_R, RIGHTS_W FROM S_SEC_R WHERE ID_SYS = 1 AND USERID = :U"
                                                 " AND HIST = 0 AND TYP = 1"));
        s.bind(QStringLiteral("U"), loadedAccount_);
        s.execute();
        while (s.next())
            units.insert(s.value(0).toInt(), {TestRightsBit(s.value(1).toByteArray(), 1), TestRightsBit(s.value(2).toByteArray(), 1)});
        s.close();
    }
    // With the rule active, a stored WRITE without READ would tick READ during loading, and the
    // grid would no longer show what is stored.
    QScopedValueRollback guard(syncing_, true);
    data::ProgramWrites load(memSSecJB);
    memSSecJB.DisableControls();
    memSSecJB.EmptyTable();
    for (qryJedn.First(); !qryJedn.Eof(); qryJedn.Next()) {
        const int unit = qryJedn.FieldByName(QStringLiteral("ID_JB")).AsInteger();
        const auto [r, w] = units.value(unit, {false, false});
        memSSecJB.Append();
        memSSecJB.FieldByName(QStringLiteral("ID_JB")).SetAsInteger(unit);
        for (const char* n : {"KOD_JB", "NAZWA", "TYP_JB"}) memSSecJB.FieldByName(f(n)).SetValue(qryJedn.FieldByName(f(n)).Value());
        memSSecJB.FieldByName(QStringLiteral("READ")).SetAsBoolean(r);
        memSSecJB.FieldByName(QStringLiteral("WRITE")).SetAsBoolean(w);
        memSSecJB.FieldByName(QStringLiteral("OLD_READ")).SetAsBoolean(r);
        memSSecJB.FieldByName(QStringLiteral("OLD_WRITE")).SetAsBoolean(w);
        memSSecJB.Post();
    }
    qryJedn.First();
    memSSecJB.First();
    memSSecJB.EnableControls();
}

// Judges by the ticks in the grid, so it follows edits that are not saved yet. With the all-units
// entry unticked for read the unit tab offers READ, with read alone it leaves READ out, and with
// both it is hidden, as single units have nothing left to add.
TUnitTab TdtmUzytkownicy::UnitTab() const
{
    auto& mem = const_cast<data::MemTable&>(memSSecMenuUser);
    const QVariant read = mem.Lookup(QStringLiteral("KOD_POZ"), {kAllUnitsRight}, QStringLiteral("READ"));
    const QVariant write = mem.Lookup(QStringLiteral("KOD_POZ"), {kAllUnitsRight}, QStringLiteral("WRITE"));
    if (!read.toBool()) return TUnitTab::WithRead;
    return write.toBool() ? TUnitTab::Hidden : TUnitTab::WithoutRead;
}

// Turns the ticks into a read and a write string. Bits are only ever set, so an unticked entry
// keeps whatever the start string has in its place.
std::pair<QByteArray, QByteArray> TdtmUzytkownicy::gridStrings(data::MemTable& mem, const QByteArray& start)
{
    // Posts an open edit first; otherwise the last tick would be missing from the rows read below.
    if (mem.IsEditing()) mem.Post();
    QByteArray r = start, w = start;
    const data::Bookmark here = mem.GetBookmark();
    for (int i = 0; i < mem.RecordCount(); ++i) {
        const int bit = mem.ValueAt(i, mem.FieldByName(QStringLiteral("BIT_POZ")).Index()).toInt();
        const int typU = mem.ValueAt(i, mem.FieldByName(QStringLiteral("TYP_U")).Index()).toInt();
        auto ticked = [&](const char* n) { return mem.ValueAt(i, mem.FieldByName(f(n)).Index()).toBool(); };
        // A yes/no entry has one tick but two possible homes: with bit 7, kind 3 sets bit 7 of the
        // write string and kind 2 bit 7 of the read string. LoadProfileRights reads them back the
        // same way.
        if (ticked("RIGHTS")) SetRightsBit(typU == 3 ? w : r, bit, true);
        if (ticked("READ")) SetRightsBit(r, bit, true);
        if (ticked("WRITE")) SetRightsBit(w, bit, true);
    }
    mem.GotoBookmark(here);
    return {r, w};
}

// Entries with TYP = 1 may be granted only together with read on the all-units entry. One such
// entry ticked for WRITE alone, with all-units read off, is enough for the message and a refusal.
bool TdtmUzytkownicy::unitGroupingRefused(const QByteArray& r, const QByteArray& w)
{
    QByteArray mask = RightsTemplateZeros();
    for (qrySSecMenu.First(); !qrySSecMenu.Eof(); qrySSecMenu.Next())
        if (qrySSecMenu.FieldByName(QStringLiteral("TYP")).AsInteger() == 1)
            SetRightsBit(mask, qrySSecMenu.FieldByName(QStringLiteral("BIT_POZ")).AsInteger(), true);
    qrySSecMenu.First();
    const QByteArray granted = RightsAnd(mask, RightsOr(r, w));
    // Any non-zero byte counts as a granted right, so the mask has to start from the zero template
    // and hold nothing but the bits set above.
    const bool any = std::any_of(granted.begin(), granted.end(), [](char c) { return c != 0; });
    if (any && !TestRightsBit(r, allUnitsBit_)) {
        ui::dialogs().error(kUnitGroupingMessage);
        return true;
    }
    return false;
}

// r and w are the differences to store; rp and wp are the profile strings that applied until now
// and serve the history row alone. That row must not depend on a profile that may change later, so
// the XOR is resolved: difference 0110 with profile 0011 is archived as 0101. Does not commit and
// belongs inside guarded().
void TdtmUzytkownicy::SaveUserRights(int accountId, const QByteArray& r, const QByteArray& w, const QByteArray& rp,
                                     const QByteArray& wp)
{
    db::Connection& db = *ctx_.DB;
    const auto [oldR, oldW] = CurrentStrings(accountId);
    // An account saved for the first time has no row in force, so there is nothing to archive.
    if (!oldR.isNull() || !oldW.isNull()) {
        // The highest number is taken over all rows of the account, unit rows included. With just
        // the row in force it is 0, which gives 1; with history up to 4 it gives 5.
        const int hist = db.scalar(QStringLiteral("select max(HIST) from S_SEC_R where USERID = :U"), {{QStringLiteral("U"), accountId}})
                             .toInt() + 1;
        // The history row keeps the effective rights of that time.
        db.execute(QStringLiteral("UPDATE S_SEC_R SET HIST = :H, RIGHTS_R = :R, RIGHTS_W = :W WHERE ID_SYS = 1 AND USERID = :U"
                                  " AND HIST = 0 AND TYP = 0 AND ID_POZ = 0"),
                   {{QStringLiteral("H"), hist},
                    {QStringLiteral("R"), fit(RightsXor(orEmpty(oldR), orEmpty(rp)))},
                    {QStringLiteral("W"), fit(RightsXor(orEmpty(oldW), orEmpty(wp)))},
                    {QStringLiteral("U"), accountId}});
    }
    // Must come after the update: inserted earlier, the new row would also match HIST = 0 and be
    // archived with the old one.
    db.execute(QStringLiteral("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTMODIFY, LASTOPERMOD, TYP, ID_POZ, RIGHTS_R, RIGHTS_W)"
                              " VALUES (1, :U, 0, CURRENT_TIMESTAMP, :OP, 0, 0, :R, :W)"),
               {{QStringLiteral("U"), accountId}, {QStringLiteral("OP"), signedInId()}, {QStringLiteral("R"), fit(r)}, {QStringLiteral("W"), fit(w)}});
}

// r and w are the profile's complete rights, so the old row needs no recalculation and just gets
// its history number. On a first save the update matches nothing and only the insert takes effect.
void TdtmUzytkownicy::SaveProfileRights(int profileId, const QByteArray& r, const QByteArray& w)
{
    db::Connection& db = *ctx_.DB;
    const int hist = db.scalar(QStringLiteral("select max(HIST) from S_SEC_R where USERID = :U"), {{QStringLiteral("U"), profileId}})
                         .toInt() + 1;
    db.execute(QStringLiteral("UPDATE S_SEC_R SET HIST = :H WHERE ID_SYS = 1 AND USERID = :U AND HIST = 0 AND TYP = 0 AND ID_POZ = 0"),
               {{QStringLiteral("H"), hist}, {QStringLiteral("U"), profileId}});
    db.execute(QStringLiteral("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTMODIFY, LASTOPERMOD, TYP, ID_POZ, RIGHTS_R, RIGHTS_W)"
                              " VALUES (1, :U, 0, CURRENT_TIMESTAMP, :OP, 0, 0, :R, :W)"),
               {{QStringLiteral("U"), profileId}, {QStringLiteral("OP"), signedInId()}, {QStringLiteral("R"), fit(r)}, {QStringLiteral("W"), fit(w)}});
}

// Follows the same archive-then-insert order for one unit, with TYP = 1 and the unit in ID_POZ.
// The history number is counted per account and unit, so each unit has its own sequence.
void TdtmUzytkownicy::SaveUnitRights(int accountId, int unitId, const QByteArray& r, const QByteArray& w)
{
    db::Connection& db = *ctx_.DB;
    const QVariantMap key{{QStringLiteral("U"), accountId}, {QStringLiteral("P"), unitId}};
    const int hist = db.scalar(QStringLiteral("select max(HIST) from S_SEC_R where USERID = :U and ID_POZ = :P"), key).toInt() + 1;
    QVariantMap move = key;
    move.insert(QStringLiteral("H"), hist);
    db.execute(QStringLiteral("UPDATE S_SEC_R SET HIST = :H WHERE ID_SYS = 1 AND USERID = :U AND HIST = 0 AND TYP = 1 AND ID_POZ = :P"),
               move);
    QVariantMap ins = key;
    ins.insert(QStringLiteral("OP"), signedInId());
    ins.insert(QStringLiteral("R"), fit(r));
    ins.insert(QStringLiteral("W"), fit(w));
    db.execute(QStringLiteral("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTMODIFY, LASTOPERMOD, TYP, ID_POZ, RIGHTS_R, RIGHTS_W)"
                              " VALUES (1, :U, 0, CURRENT_TIMESTAMP, :OP, 1, :P, :R, :W)"),
               ins);
}

// The ticks show effective rights, so they are turned into differences before saving: a right the
// profile gives (1) but the grid denies (0) is stored as 1, and one that agrees with the profile
// as 0. All refusals come before guarded(), leaving the database and the ticks untouched.
bool TdtmUzytkownicy::SaveUserGridRights()
{
    const int acc = loadedAccount_;
    if (!canEdit_ || !rightsEditing_ || acc == 0) return false;
    // Read from the table and not from qryUsers, whose cursor may stand on another account than
    // the loaded one.
    const QVariant grupa = ctx_.DB->scalar(QStringLiteral("SELECT GRUPA FROM USER_ WHERE ID = :ID"), {{QStringLiteral("ID"), acc}});
    QByteArray rp = RightsTemplateEmpty(), wp = RightsTemplateEmpty();
    if (!grupa.isNull()) {
        const auto [pr, pw] = CurrentStrings(grupa.toInt());
        rp = orEmpty(pr);
        wp = orEmpty(pw);
    }
    const auto [r, w] = gridStrings(memSSecMenuUser, RightsTemplateZeros());
    // Administrators may not take the operators right from themselves; both its read and its write
    // bit must remain.
    if (acc == signedInId() && !(TestRightsBit(r, operatorsBit_) && TestRightsBit(w, operatorsBit_))) {
        ui::dialogs().error(kOwnOperRightMessage);
        return false;
    }
    if (unitGroupingRefused(r, w)) return false;
    if (!guarded([&] { SaveUserRights(acc, RightsXor(r, rp), RightsXor(w, wp), rp, wp); })) return false;
    // Reloading makes the saved ticks the new starting state.
    LoadUserRights();
    return true;
}

// Saves the changed units in a single transaction, so a failure at one unit undoes those before
// it.
bool TdtmUzytkownicy::SaveUnitGridRights()
{
    const int acc = loadedAccount_;
    if (!canEdit_ || !rightsEditing_ || acc == 0) return false;
    if (memSSecJB.IsEditing()) memSSecJB.Post();
    auto at = [this](int row, const char* n) { return memSSecJB.ValueAt(row, memSSecJB.FieldByName(f(n)).Index()); };
    const bool ok = guarded([&] {
        for (int i = 0; i < memSSecJB.RecordCount(); ++i) {
            const bool read = at(i, "READ").toBool(), write = at(i, "WRITE").toBool();
            // Unchanged rows are skipped, so a save does not fill the history with identical
            // entries.
            if (read == at(i, "OLD_READ").toBool() && write == at(i, "OLD_WRITE").toBool()) continue;
            QByteArray r = RightsTemplateEmpty(), w = RightsTemplateEmpty();
            SetRightsBit(r, 1, read);
            SetRightsBit(w, 1, write);
            SaveUnitRights(acc, at(i, "ID_JB").toInt(), r, w);
        }
    });
    // Reloaded after success only; after a failure the ticks stay for another try.
    if (ok) LoadUserRights();
    return ok;
}

// Changes the grid but stores nothing; SaveUnitGridRights does that. syncing_ is not held, so the
// tick rule applies here too, and asking for write without read ends with both ticked.
void TdtmUzytkownicy::SetAllUnits(bool read, bool write)
{
    if (!rightsEditing_) return;  // the shortcuts belong to an edit
    memSSecJB.DisableControls();
    for (memSSecJB.First(); !memSSecJB.Eof(); memSSecJB.Next()) {
        memSSecJB.Edit();
        memSSecJB.FieldByName(QStringLiteral("READ")).SetAsBoolean(read);
        memSSecJB.FieldByName(QStringLiteral("WRITE")).SetAsBoolean(write);
        memSSecJB.Post();
    }
    memSSecJB.First();
    memSSecJB.EnableControls();
}

// Copies the flags of the marked unit types onto the matching units of the grid. If type A is
// marked with READ on and WRITE off, each unit of type A becomes read-only, while units of
// unmarked types keep their ticks. Nothing is stored yet.
void TdtmUzytkownicy::ApplyUnitTypes()
{
    if (!rightsEditing_) return;
    // A mark still being edited would not be seen by the loop below.
    if (memSSecJBTyp.IsEditing()) memSSecJBTyp.Post();
    QHash<QString, std::pair<bool, bool>> chosen;
    for (memSSecJBTyp.First(); !memSSecJBTyp.Eof(); memSSecJBTyp.Next())
        if (memSSecJBTyp.FieldByName(QStringLiteral("CHANGE")).AsBoolean())
            chosen.insert(memSSecJBTyp.FieldByName(QStringLiteral("TYP_JB")).AsString().trimmed(),
                          {memSSecJBTyp.FieldByName(QStringLiteral("READ")).AsBoolean(),
                           memSSecJBTyp.FieldByName(QStringLiteral("WRITE")).AsBoolean()});
    memSSecJBTyp.First();
    memSSecJB.DisableControls();
    for (memSSecJB.First(); !memSSecJB.Eof(); memSSecJB.Next()) {
        // Both sides of the comparison are trimmed, so padding in one table does not hide a match.
        const auto it = chosen.constFind(memSSecJB.FieldByName(QStringLiteral("TYP_JB")).AsString().trimmed());
        if (it == chosen.constEnd()) continue;
        // The pair was already made consistent in the type grid, so the rule has nothing to add.
        QScopedValueRollback guard(syncing_, true);
        memSSecJB.Edit();
        memSSecJB.FieldByName(QStringLiteral("READ")).SetAsBoolean(it->first);
        memSSecJB.FieldByName(QStringLiteral("WRITE")).SetAsBoolean(it->second);
        memSSecJB.Post();
    }
    memSSecJB.First();
    memSSecJB.EnableControls();
}

// ---- the account's profile ----

bool TdtmUzytkownicy::AcceptGroup(const QVariant& profileId)
{
    // Switching the profile drops the account's own differences: with the empty template stored,
    // the account gets what the new profile gives. A null profileId removes the profile.
    const int acc = CurrentAccountId();
    if (!canEdit_ || acc == 0) return false;
    // Needed for the history row, which must show the rights the account had under the old
    // profile.
    const QVariant oldGroup = qryUsers.FieldByName(QStringLiteral("GRUPA")).Value();
    QByteArray rpo = RightsTemplateEmpty(), wpo = RightsTemplateEmpty();
    if (!oldGroup.isNull()) {
        const auto [r, w] = CurrentStrings(oldGroup.toInt());
        rpo = orEmpty(r);
        wpo = orEmpty(w);
    }
    QByteArray r = RightsTemplateEmpty(), w = RightsTemplateEmpty();
    if (acc == signedInId()) {
        // The signed-in administrator keeps the operators right whatever the profile gives.
        QByteArray rn, wn;
        if (!profileId.isNull()) std::tie(rn, wn) = CurrentStrings(profileId.toInt());
        // The bit is a difference, so it is set only where the new profile lacks it: 0 XOR 1
        // grants the right. Where the profile has it, setting the bit would take it away, as 1 XOR
        // 1 is 0.
        if (!TestRightsBit(rn, operatorsBit_)) SetRightsBit(r, operatorsBit_, true);
        if (!TestRightsBit(wn, operatorsBit_)) SetRightsBit(w, operatorsBit_, true);
    }
    const bool ok = guarded([&] {
        // The differences mean something only relative to GRUPA, so both are written in one
        // transaction.
        SaveUserRights(acc, r, w, rpo, wpo);
        ctx_.DB->execute(QStringLiteral("UPDATE USER_ SET GRUPA = :G, OPERATOR_ = :O, OP_DATE = :D WHERE ID = :ID"),
                         {{QStringLiteral("G"), profileId.isNull() ? QVariant() : QVariant(profileId.toInt())},
                          {QStringLiteral("O"), signedInId()},
                          {QStringLiteral("D"), today()},
                          {QStringLiteral("ID"), acc}});
    });
    // Has to come before LoadUserRights, which takes the profile from the refreshed GRUPA field.
    RefreshUsers();
    LoadUserRights();
    return ok;
}

// The own differences go as well, so rights from the former profile do not stay behind; the
// signed-in administrator keeps the operators right.
bool TdtmUzytkownicy::ClearGroup() { return AcceptGroup(QVariant()); }

// ---- profiles ----

void TdtmUzytkownicy::LoadProfileRights()
{
    // With no profile selected both strings stay empty and the grid still lists the catalogue.
    QByteArray r, w;
    if (qryUserGrp.Active() && !qryUserGrp.IsEmpty())
        std::tie(r, w) = CurrentStrings(qryUserGrp.FieldByName(QStringLiteral("ID")).AsInteger());
    fillMenuGrid(memSSecMenuGrp, [&](data::MemTable& mem, const QVariantMap& e) {
        const int typU = e.value(QStringLiteral("TYP_U")).toInt();
        const int bit = e.value(QStringLiteral("BIT_POZ")).toInt();
        // A profile's strings hold its rights outright, so the bits are read directly and no level
        // has to be worked out as for an account.
        if (typU == 1) {
            mem.FieldByName(QStringLiteral("READ")).SetAsBoolean(TestRightsBit(r, bit));
            mem.FieldByName(QStringLiteral("WRITE")).SetAsBoolean(TestRightsBit(w, bit));
        } else if (typU == 2) {
            mem.FieldByName(QStringLiteral("RIGHTS")).SetAsBoolean(TestRightsBit(r, bit));
        } else if (typU == 3) {
            mem.FieldByName(QStringLiteral("RIGHTS")).SetAsBoolean(TestRightsBit(w, bit));
        }
    });
}

// Saves the profile and adjusts each member's differences in the same transaction. The member list
// and the refusals come first, so a refused save has written no rights.
bool TdtmUzytkownicy::SaveProfileGridRights()
{
    if (!canEdit_ || !rightsEditing_ || !qryUserGrp.Active() || qryUserGrp.IsEmpty()) return false;
    // A profile still being entered gets its row and key here; the rights below are stored under
    // that ID.
    if (qryUserGrp.IsEditing()) qryUserGrp.Post();
    const int pid = qryUserGrp.FieldByName(QStringLiteral("ID")).AsInteger();
    const auto [r, w] = gridStrings(memSSecMenuGrp, RightsTemplateEmpty());
    const auto [ro0, wo0] = CurrentStrings(pid);
    const QByteArray ro = orEmpty(ro0), wo = orEmpty(wo0);
    // A 1 marks a bit this save changes: old 0101 and new 0110 give 0011.
    const QByteArray cr = RightsXor(ro, r), cw = RightsXor(wo, w);

    // Every member, not only those the account list shows.
    QList<int> members;
    {
        db::Statement s(*ctx_.DB, QStringLiteral("SELECT ID FROM USER_ WHERE GRUPA = :P AND ISACTIVE > -10 ORDER BY ID"));
        s.bind(QStringLiteral("P"), pid);
        s.execute();
        while (s.next()) members << s.value(0).toInt();
        s.close();
    }
    if (members.contains(signedInId())) {
        // What the signed-in member will have afterwards: its differences on changed bits drop.
        const auto [mr, mw] = CurrentStrings(signedInId());
        // Works out the result before anything is written. With own differences 1001, changed bits
        // 0011 and new profile 0110: 1001 AND 1100 is 1000, and XOR 0110 gives 1110. The own
        // difference on the unchanged first bit stays, and on the changed bits the profile
        // decides.
        const QByteArray er = RightsXor(fit(RightsAnd(mr, RightsNot(cr))), r);
        const QByteArray ew = RightsXor(fit(RightsAnd(mw, RightsNot(cw))), w);
        if (!(TestRightsBit(er, operatorsBit_) && TestRightsBit(ew, operatorsBit_))) {
            ui::dialogs().error(kOwnGroupOperRightMessage);
            return false;
        }
    }
    if (unitGroupingRefused(r, w)) return false;
    const bool ok = guarded([&] {
        // Without dropping the differences on changed bits, a change of the profile would turn
        // them round. If the old profile had 0 and the member 1, the member had the right; with
        // the profile now at 1, a kept difference would give 1 XOR 1 = 0 and take it away. The old
        // strings ro and wo go along for the members' history rows.
        for (int m : members) {
            const auto [mr, mw] = CurrentStrings(m);
            SaveUserRights(m, RightsAnd(mr, RightsNot(cr)), RightsAnd(mw, RightsNot(cw)), ro, wo);
        }
        SaveProfileRights(pid, r, w);
    });
    // Done after a failure too, so the grid returns to the stored rights.
    LoadProfileRights();
    return ok;
}

// Not available while rights are being edited. A profile with members is refused, because their
// GRUPA would point to a missing row and their stored differences would lose their base.
bool TdtmUzytkownicy::DeleteProfile()
{
    if (!canEdit_ || rightsEditing_ || !qryUserGrp.Active() || qryUserGrp.IsEmpty()) return false;
    const int pid = qryUserGrp.FieldByName(QStringLiteral("ID")).AsInteger();
    // Asks the database, so members hidden by the list's filter are counted too.
    const int members = ctx_.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM USER_ WHERE GRUPA = :P AND ISACTIVE > -10"),
                                        {{QStringLiteral("P"), pid}})
                            .toInt();
    if (members > 0) {
        ui::dialogs().error(kProfileHasMembersMessage);
        return false;
    }
    if (!ui::dialogs().confirmIrreversible(kDeleteProfileQuestion)) return false;
    const bool ok = guarded([&] { qryUserGrp.Delete(); });
    // A delete does not run qryUserGrp's AfterPost handler, so the read-only list is refreshed
    // here.
    data::RefreshDataSet(qryUserGroups, QStringLiteral("ID"));
    LoadProfileRights();
    return ok;
}

// ---- closing ----

bool TdtmUzytkownicy::Close()
{
    wipeFresh();
    bool ok = true;
    if (canEdit_ && ctx_.Rights) {
        ctx_.Rights->OpenUserRights(signedInId());
        if (ctx_.ApplyMenuRights) ctx_.ApplyMenuRights();
        ok = WriteGranted(ctx_.Rights->GetRightLevel(kOperatorsRight));
        if (!ok) ui::dialogs().error(kOwnOperRightMessage);
    }
    try {
        for (data::DataSet* ds : std::initializer_list<data::DataSet*>{&qryUsers, &qryUserGrp, &qrySSecMenu})
            if (ds->IsEditing()) ds->Post();
        ctx_.DB->commit();
    } catch (const std::exception& e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    return ok;
}

}  // namespace tarvo::core
