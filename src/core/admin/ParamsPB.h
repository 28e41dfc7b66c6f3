#pragma once
// Program parameters: workstation settings in the program INI file, database-wide switches in
// CONF and the identity of the local government unit in PARAMS. TParamsPB loads the settings
// other windows read; TdtmParams is the logic of the parameters window; the HKlB helpers give the
// classification scale of the schedules with the key fields of each level.

#include "core/ErrorLog.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace tarvo::core {

class TProfile;
class TdtmMain;

// Where CONF is read and written. In the program the main data module, whose tblConf every reader
// shares and which must be re-read after a write; in tests a plain connection will do.
class TConfAccess {
public:
    virtual ~TConfAccess() = default;
    virtual db::Connection& DB() = 0;
    // PARNUM of a key: -1 when the key is missing, 0 when null.
    virtual int GetConfNum(const QString& code) = 0;
    // Through the shared statement routine: conflicts show their messages.
    virtual db::SqlResult ExecSql(const QString& sql, const QVariantMap& params = {}) = 0;
    // CONF was written: cached readers must read it again.
    virtual void ConfChanged() {}
};

// CONF read straight from the database on every call.
class TDirectConf : public TConfAccess {
public:
    explicit TDirectConf(db::Connection& db) : db_(db) {}
    db::Connection& DB() override { return db_; }
    int GetConfNum(const QString& code) override;
    db::SqlResult ExecSql(const QString& sql, const QVariantMap& params = {}) override;

private:
    db::Connection& db_;
};

// CONF through the main data module's tblConf.
class TMainConf : public TConfAccess {
public:
    explicit TMainConf(TdtmMain& main) : main_(main) {}
    db::Connection& DB() override;
    int GetConfNum(const QString& code) override;
    db::SqlResult ExecSql(const QString& sql, const QVariantMap& params = {}) override;
    void ConfChanged() override;

private:
    TdtmMain& main_;
};

// Texts of the remote-folder levels; their positions are the choices of the level boxes.
const QStringList& FtpLevelNames();  // "Brak", "Rok budżetowy", "Typ uchwaly", "Kod jednostki", "Własny"
inline constexpr int kFtpLevels = 4;
using TFtpLevels = std::array<QString, kFtpLevels>;
// "/a/b/c/d" into its four levels: text before the first "/" and after the fourth level is
// ignored, an empty or missing level reads "Brak".
TFtpLevels SplitFtpFolder(const QString& text);
QString JoinFtpFolder(const TFtpLevels& levels);
// Index of a level text in FtpLevelNames(); 0 ("Brak") for an unknown text.
int FtpLevelIndex(const QString& text);

class TParamsPB {
public:
    // The profile given is used for every read and write (not owned); without one the object
    // keeps its own. `conf` gives the four CONF switches; `mainPath` (ending with '/') the
    // default folders.
    TParamsPB(const QString& iniFileName, TConfAccess* conf, const QString& mainPath, TProfile* profile = nullptr);
    ~TParamsPB();

    bool WymDzial = false, WymRozdzial = false, WymPar = false, WymPar4 = false;
    QString IniFileName;
    TProfile* Profile = nullptr;
    bool Roz_jed_Regon = false, Roz_uchw_nazw = false, Pon_Imp_Uchw = false, Roz_Zad_Kod = false,
         Roz_ZF_Kod = false, Roz_TZF_Kod = false, NadpisZad = false, Wym_zatw_wn = false, Eksp_zatw_wn = false,
         PobUmZZaa = false, Eksp_zad_bestia = false;
    bool LiveUpdate = false;
    bool LiveUpdateAvailable = false;
    bool WysFTP = false;
    QString ProgFTP;
    bool ProgFTPExists = false;
    QString ExportDir, BestiaDir;
    bool PrzepDR = false, EnterNew = false;
    QString FTPFolder, FTPFolderW, FTPFolderRoot;
    // This installation's sender id in exchange files, `[Settings] ID_SRC`; empty until an export
    // first needs it (the exchange subsystem draws it then).
    QString ID_SRC;
    bool BlkMin = false, WnZad = false, UsrCap = false, ZapHVO = false;

    QString MainPath;
    TConfAccess* Conf = nullptr;

    void Load();
    void Save();

private:
    QString read(const QString& section, const QString& key);
    void write(const QString& section, const QString& key, const QString& value);
    bool flag(const QString& key, const QString& defaultText);
    QString sisterBestiaDir();

    std::unique_ptr<TProfile> ownProfile_;
};

// The shared instance: null until created. Create makes it once, loaded (later calls return the
// first).
TParamsPB* ParamsPB();
TParamsPB& CreateParamsPB(const QString& iniFileName, TConfAccess* conf, const QString& mainPath);
void FreeParamsPB();
// Hands `take` the program settings as they stand: the shared object where the program made it,
// else the program INI of `main` read afresh (with its CONF switches). Nothing without either.
void ReadSettings(TdtmMain* main, const std::function<void(const TParamsPB&)>& take);

// Writes every missing program INI setting with its default: the settings object's load and save,
// as the schema upgrade asks once.
void WriteSettingsDefaults(const QString& iniFileName, const QString& mainPath);

// ---- classification scale of the schedules (CONF key HKlB) ----
inline constexpr int kHKlBLevels = 7;
QString HKlBCaption(int level);
// Key-field list of a level (";DZIAL;ROZDZIAL;..."), or with ROZDZ for ROZDZIAL.
QString HKlBKeyFieldList(int level, bool rozdz = false);
// The stored level; 0 when the row is missing and for a level outside 0..6 (it has no key fields).
int GetHKlB(TConfAccess& conf);
// "PRZEPLYW" followed by the key fields of the current level.
QString HKlBKeyFields(TConfAccess& conf);
QString HKlBKeyFieldsRozdz(TConfAccess& conf);
bool IsHKlBKeyField(const QString& fieldName);

// ---- the parameters window's logic ----

// What the window's controls hold.
struct TParamsForm {
    bool Roz_jed_Regon = false, Roz_uchw_nazw = false, Pon_Imp_Uchw = false, WymDzial = false, WymRozdzial = false,
         WymPar = false, WymPar4 = false, PrzepDR = false, EnterNew = false, WysFTP = false, Roz_Zad_Kod = false,
         Roz_ZF_Kod = false, Roz_TZF_Kod = false, NadpisZad = false, Wym_zatw_wn = false, Eksp_zatw_wn = false,
         Eksp_zad_bestia = false, PobUmZZaa = false, LiveUpdate = false;
    bool UsrCap = false, ZapHVO = false, WnZad = false, BlkMin = false, UchTmp = false;
    int HKlB = 0;
    std::array<int, kFtpLevels> FtpLevel{};  // index into FtpLevelNames()
    TFtpLevels FtpOwn;                        // own names ("Brak" when none)
    QString FtpRoot;
    QString ExportDir, BestiaDir;
};

class TdtmParams {
    // Named in the error log's reports while the module exists.
    TDataModuleEntry moduleEntry_{QStringLiteral("dtmParams")};
public:
    // `writable`: the operator writes the parameters (the right to them at read and write). Without
    // it the window only shows: nothing initialises, selects, keeps or saves anything.
    TdtmParams(TConfAccess& conf, TParamsPB& params, bool writable = true);
    ~TdtmParams();
    bool Writable() const { return writable_; }

    // PARAMS (the columns this window edits; the mail password is never read) and the register.
    data::QueryDataSet qryParams;
    data::QueryDataSet qryJstWyk;

    // Opens both datasets, initialises an empty PARAMS row (adding it when the table has none),
    // loads the settings and gives the controls' starting state. Folders that do not exist are created.
    TParamsForm Show();
    // "Dane o JST": another register entry rewrites the PARAMS row; the same one changes nothing.
    void SelectJst(int idJst);
    int RememberedIdJst() const { return idJst_; }
    // "Zapisz parametry": a REGON being typed is checked and stored first; a malformed one, or a
    // folder that cannot be made, is refused with its message and nothing is saved. False when refused or a statement failed (its message
    // was shown; the rest still ran).
    bool Save(const TParamsForm& form);
    // Whether the REGON of a pending edit of PARAMS may be stored: empty, or 9 or 14 digits. When
    // not, the message is shown.
    bool RegonAccepted();
    // Folder fields: a non-empty text is stored at once; an empty one gives back the stored folder.
    QString ExportDirEdited(const QString& text);
    QString BestiaDirEdited(const QString& text);
    // The two folders as the fields hold them are made where missing; the first that cannot be made
    // (a file in its way, no right to write its parent) is refused with its message naming the field
    // and the folder. Which one: 0 none, 1 the export folder, 2 the Bestia folder.
    int FolderRefused(const QString& exportDir, const QString& bestiaDir);
    // The same without a word: which one and its message.
    std::pair<int, QString> FolderRefusal(const QString& exportDir, const QString& bestiaDir);
    // Closing: posts a pending edit and closes the datasets.
    void Close();

private:
    bool run(const QString& sql, const QVariantMap& params = {});
    void commit();

    TConfAccess& conf_;
    TParamsPB& params_;
    bool writable_;
    int idJst_ = 0;
};

}  // namespace tarvo::core
