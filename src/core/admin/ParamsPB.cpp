/*
 * Reads, keeps and writes the program's parameters, which live in three places: the INI file, CONF
 * and PARAMS. One table of flags ties each INI key to its settings member and its window control,
 * so loading, showing and saving run over the same list. Loading also writes defaults for flags
 * and folders the INI lacks, and takes four switches from CONF when access to it is given. The
 * window logic expects Show first, then edits, then Save, which checks the input before it posts
 * PARAMS, updates CONF in two transactions and rewrites the INI.
 */
#include "core/admin/ParamsPB.h"

#include "core/Profile.h"
#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QTemporaryFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarvo::core {

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kEksportWewn = QStringLiteral("Eksport wewn");
const QString kEksportObcy = QStringLiteral("Eksport obcy");
const QString kBrak = QStringLiteral("Brak");
const QString kRegonMalformed = QStringLiteral("Kod REGON musi składać się z 9 lub 14 cyfr!");
const QString kFolderNotMade = QStringLiteral("%1: nie można utworzyć katalogu \"%2\".");
const QString kFolderNotWritable = QStringLiteral("%1: program nie może zapisywać plików w katalogu \"%2\".");

// Whether a file can be made in the folder: tried, since the permission bits do not tell (an
// administrator's account, a folder shared read-only, a system folder).
bool folderTakesFiles(const QString& dir)
{
    // The XXXXXX part is replaced by a unique name, so no existing file is touched. The probe file
    // is removed when the object goes out of scope, leaving the folder as it was.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".tarvo-XXXXXX")));
    return probe.open();
}

// The spelling must stay exactly as flag() compares it, or a saved yes would load as a no.
QString boolText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// One step of the scale; its index in the table is the level number kept in CONF. The lists start
// with a semicolon so that they can be joined straight after "PRZEPLYW", and an empty list leaves
// that name alone. The two lists differ only in ROZDZIAL against ROZDZ.
struct HKlBLevel {
    const char* caption;
    const char* fields;
    const char* fieldsRozdz;
};
// Captions are UTF-8 literals.
const HKlBLevel kHKlB[kHKlBLevels] = {
    {"dział, rozdział, paragraf, zadanie", ";DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA", ";DZIAL;ROZDZ;PAR;PAR4;ID_ZADANIA"},
    {"dział, rozdział, paragraf", ";DZIAL;ROZDZIAL;PAR;PAR4", ";DZIAL;ROZDZ;PAR;PAR4"},
    {"dział, rozdział", ";DZIAL;ROZDZIAL", ";DZIAL;ROZDZ"},
    {"dział", ";DZIAL", ";DZIAL"},
    {"zadanie", ";ID_ZADANIA", ";ID_ZADANIA"},
    {"paragraf", ";PAR;PAR4", ";PAR;PAR4"},
    {"jedna kwota dla jednostki", "", ""},
};

// The Settings flags in the order they are read, with their defaults and their window controls.
struct FlagSpec {
    const char* key;
    const char* defaultText;
    // Pointers to members pair the same switch in the settings and in the form, so one loop can
    // copy in either direction.
    bool TParamsPB::*field;
    bool TParamsForm::*control;
};
// A new INI flag needs one row here and a member in both classes. LiveUpdate is kept apart because
// it is stored as ON or OFF, and the CONF switches because they are not in the INI.
const FlagSpec kFlags[] = {
    {"Roz_jed_Regon", "True", &TParamsPB::Roz_jed_Regon, &TParamsForm::Roz_jed_Regon},
    {"Roz_uchw_nazw", "True", &TParamsPB::Roz_uchw_nazw, &TParamsForm::Roz_uchw_nazw},
    {"Pon_Imp_Uchw", "False", &TParamsPB::Pon_Imp_Uchw, &TParamsForm::Pon_Imp_Uchw},
    {"WymDzial", "True", &TParamsPB::WymDzial, &TParamsForm::WymDzial},
    {"WymRozdzial", "True", &TParamsPB::WymRozdzial, &TParamsForm::WymRozdzial},
    {"WymPar", "True", &TParamsPB::WymPar, &TParamsForm::WymPar},
    {"WymPar4", "True", &TParamsPB::WymPar4, &TParamsForm::WymPar4},
    {"PrzepDR", "True", &TParamsPB::PrzepDR, &TParamsForm::PrzepDR},
    {"EnterNew", "True", &TParamsPB::EnterNew, &TParamsForm::EnterNew},
    {"WysFTP", "False", &TParamsPB::WysFTP, &TParamsForm::WysFTP},
    {"NadpisZad", "True", &TParamsPB::NadpisZad, &TParamsForm::NadpisZad},
    {"PobUmZZaa", "True", &TParamsPB::PobUmZZaa, &TParamsForm::PobUmZZaa},
    {"Roz_Zad_Kod", "True", &TParamsPB::Roz_Zad_Kod, &TParamsForm::Roz_Zad_Kod},
    {"Roz_ZF_Kod", "True", &TParamsPB::Roz_ZF_Kod, &TParamsForm::Roz_ZF_Kod},
    {"Roz_TZF_Kod", "True", &TParamsPB::Roz_TZF_Kod, &TParamsForm::Roz_TZF_Kod},
    {"Wym_zatw_wn", "False", &TParamsPB::Wym_zatw_wn, &TParamsForm::Wym_zatw_wn},
    {"Eksp_zatw_wn", "False", &TParamsPB::Eksp_zatw_wn, &TParamsForm::Eksp_zatw_wn},
    {"Eksp_zad_bestia", "False", &TParamsPB::Eksp_zad_bestia, &TParamsForm::Eksp_zad_bestia},
};

// Returned by reference so that creating and freeing can replace the pointer itself. The local
// static is made on the first call, so it does not depend on the initialisation order of other
// globals.
std::unique_ptr<TParamsPB>& shared()
{
    static std::unique_ptr<TParamsPB> instance;
    return instance;
}

}  // namespace

// ---- CONF access ----

int TDirectConf::GetConfNum(const QString& code) { return core::GetConfNum(db_, code); }

// The qualifier is needed: inside the class the member of the same name hides the free function.
db::SqlResult TDirectConf::ExecSql(const QString& sql, const QVariantMap& params) { return core::ExecSql(db_, sql, params); }

db::Connection& TMainConf::DB() { return main_.DB; }
int TMainConf::GetConfNum(const QString& code) { return main_.GetConfNum(code); }
db::SqlResult TMainConf::ExecSql(const QString& sql, const QVariantMap& params) { return main_.ExecSql(sql, params); }
// The direct variant keeps the empty base version, since it asks the database on every call and
// has nothing to refresh.
void TMainConf::ConfChanged() { main_.ConfChanged(); }

// ---- remote folder ----

const QStringList& FtpLevelNames()
{
    // The INI stores these texts while the window holds their positions. A changed text makes
    // folders saved earlier read as an unknown level, and "Brak" must stay first because index 0
    // is the fallback.
    static const QStringList names{kBrak, QStringLiteral("Rok budżetowy"), QStringLiteral("Typ uchwaly"),
                                   QStringLiteral("Kod jednostki"), QStringLiteral("Własny")};
    return names;
}

TFtpLevels SplitFtpFolder(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    TFtpLevels levels;
    for (int i = 0; i < kFtpLevels; ++i) {
        // Piece 0 is what stands before the first slash, hence i + 1. For example "/Typ
        // uchwaly//x" splits into "", "Typ uchwaly", "" and "x", giving Typ uchwaly, Brak, x,
        // Brak. A text without a slash, such as a plain "Brak", gives four times Brak.
        const QString part = i + 1 < parts.size() ? parts[i + 1] : QString();
        levels[i] = part.isEmpty() ? kBrak : part;
    }
    return levels;
}

QString JoinFtpFolder(const TFtpLevels& levels)
{
    QString text;
    // Every level gets its slash in front, the first one too, which is the form SplitFtpFolder
    // expects when it skips piece 0.
    for (const QString& level : levels) text += QLatin1Char('/') + level;
    return text;
}

// indexOf gives -1 for an unknown text, and max lifts that to 0.
int FtpLevelIndex(const QString& text) { return std::max(0, int(FtpLevelNames().indexOf(text))); }

// ---- TParamsPB ----

TParamsPB::TParamsPB(const QString& iniFileName, TConfAccess* conf, const QString& mainPath, TProfile* profile)
    : IniFileName(iniFileName), Profile(profile), MainPath(mainPath), Conf(conf)
{
    // Profile is the pointer used everywhere; ownProfile_ only holds the object's lifetime when
    // the caller passed none.
    if (!Profile) {
        ownProfile_ = std::make_unique<TProfile>();
        Profile = ownProfile_.get();
    }
    Profile->SetFileName(IniFileName);
}

// Defined here because the header only forward-declares TProfile, and unique_ptr needs the
// complete type to delete it.
TParamsPB::~TParamsPB() = default;

QString TParamsPB::read(const QString& section, const QString& key)
{
    // The profile may be shared with other users who leave it on another file or section, so the
    // whole position is set on each call.
    Profile->SetFileName(IniFileName);
    Profile->SetSection(section);
    Profile->SetEntry(key);
    // With an empty default a missing entry reads as empty, which is how the callers tell that
    // nothing is stored.
    Profile->SetDefaultText(QString());
    return Profile->GetText();
}

void TParamsPB::write(const QString& section, const QString& key, const QString& value)
{
    Profile->SetFileName(IniFileName);
    Profile->SetSection(section);
    Profile->SetEntry(key);
    Profile->SetText(value);
}

bool TParamsPB::flag(const QString& key, const QString& defaultText)
{
    QString text = read(kSettings, key);
    // The first read of a missing flag also stores its default, so the INI fills up as it is
    // loaded. Other texts are left in the file and count as no until Save rewrites them as
    // "False".
    if (text.isEmpty()) {
        write(kSettings, key, defaultText);
        text = defaultText;
    }
    return text == QLatin1String("True");  // exactly: "true" is not a yes
}

// Finds the folder in two steps: one of two entries names another product's INI file, and that
// file names the folder. It works on local profiles, so Profile stays untouched. An empty result
// tells Load to use the default folder under MainPath.
QString TParamsPB::sisterBestiaDir()
{
    TProfile win;  // the WIN.INI stand-in
    win.SetSection(QStringLiteral("KWENDOR"));
    win.SetEntry(QStringLiteral("Selvane"));
    QString sister = win.GetText();
    if (sister.isEmpty()) {
        win.SetEntry(QStringLiteral("Morvale"));
        sister = win.GetText();
    }
    if (sister.isEmpty()) return {};
    // Only the one key is read from the sister product's file.
    TProfile other;
    other.SetFileName(sister);
    other.SetSection(kEksportObcy);
    other.SetEntry(QStringLiteral("BestiaDir"));
    return other.GetText();
}

// Not a pure read: missing flags, LiveUpdate and the two folders are written to the INI with their
// defaults. It can be called again to drop changes held only in memory, as Show does.
void TParamsPB::Load()
{
    // ProgFTP has no default: it is only read; ID_SRC is drawn when an export first needs it.
    ProgFTP = read(kSettings, QStringLiteral("ProgFTP"));
    ID_SRC = read(kSettings, QStringLiteral("ID_SRC"));
    for (const FlagSpec& spec : kFlags)
        this->*spec.field = flag(QString::fromLatin1(spec.key), QString::fromLatin1(spec.defaultText));
    QString lu = read(kSettings, QStringLiteral("LiveUpdate"));
    if (lu.isEmpty()) {
        lu = QStringLiteral("OFF");
        write(kSettings, QStringLiteral("LiveUpdate"), lu);
    }
    // Just the exact text "ON" switches it on; anything else stored there counts as off.
    LiveUpdate = lu == QLatin1String("ON");

    LiveUpdateAvailable = !read(QStringLiteral("LiveUpdate"), QStringLiteral("LUpd path")).isEmpty();
    // isFile makes a path to a folder count as no program.
    ProgFTPExists = !ProgFTP.isEmpty() && QFileInfo(ProgFTP).isFile();

    if (read(kEksportWewn, QStringLiteral("ExportDir")).isEmpty())
        write(kEksportWewn, QStringLiteral("ExportDir"), MainPath + QStringLiteral("Eksport"));
    // Read again after the possible write, so the field holds what the file gives back. The
    // default is plain joining: with MainPath "/opt/app/" it is "/opt/app/Eksport".
    ExportDir = read(kEksportWewn, QStringLiteral("ExportDir"));

    FTPFolder = read(kEksportObcy, QStringLiteral("FTPFolder"));
    FTPFolderW = read(kEksportObcy, QStringLiteral("FTPFolderW"));
    // This default is set in memory only; it reaches the INI with the next Save.
    if (FTPFolderW.isEmpty()) FTPFolderW = kBrak;
    FTPFolderRoot = read(kEksportObcy, QStringLiteral("FTPFolderRoot"));

    // The other product is consulted only while the entry is empty. Once a folder has been written
    // here, later changes over there have no effect.
    if (read(kEksportObcy, QStringLiteral("BestiaDir")).isEmpty()) {
        const QString sister = sisterBestiaDir();
        write(kEksportObcy, QStringLiteral("BestiaDir"), sister.isEmpty() ? MainPath + QStringLiteral("Bestia") : sister);
    }
    BestiaDir = read(kEksportObcy, QStringLiteral("BestiaDir"));

    // Without CONF access the four switches keep their present values, false on a new object.
    // Comparing with 1 makes a missing row (-1) and a null (0) both read as off.
    if (Conf) {
        BlkMin = Conf->GetConfNum(QStringLiteral("BlkMin")) == 1;
        WnZad = Conf->GetConfNum(QStringLiteral("WnZad")) == 1;
        UsrCap = Conf->GetConfNum(QStringLiteral("UsrCap")) == 1;
        ZapHVO = Conf->GetConfNum(QStringLiteral("ZapHVO")) == 1;
    }
}

// Writes the INI side only. The four CONF switches are left to TdtmParams::Save, and ProgFTP is
// not written because it is only read here.
void TParamsPB::Save()
{
    for (const FlagSpec& spec : kFlags) write(kSettings, QString::fromLatin1(spec.key), boolText(this->*spec.field));
    write(kSettings, QStringLiteral("LiveUpdate"), LiveUpdate ? QStringLiteral("ON") : QStringLiteral("OFF"));
    write(kEksportObcy, QStringLiteral("BestiaDir"), BestiaDir);
    write(kEksportObcy, QStringLiteral("FTPFolder"), FTPFolder);
    write(kEksportObcy, QStringLiteral("FTPFolderW"), FTPFolderW.isEmpty() ? kBrak : FTPFolderW);
    write(kEksportObcy, QStringLiteral("FTPFolderRoot"), FTPFolderRoot);
    write(kEksportWewn, QStringLiteral("ExportDir"), ExportDir);
    // An empty id means this object has not seen one; writing it could blank an id stored in the
    // file after Load.
    if (!ID_SRC.isEmpty()) write(kSettings, QStringLiteral("ID_SRC"), ID_SRC);
}

TParamsPB* ParamsPB() { return shared().get(); }

TParamsPB& CreateParamsPB(const QString& iniFileName, TConfAccess* conf, const QString& mainPath)
{
    // Only the first call uses its arguments. The object keeps conf as a bare pointer, so conf
    // must outlive it or at least its last Load.
    if (!shared()) {
        shared() = std::make_unique<TParamsPB>(iniFileName, conf, mainPath);
        // Windows read the settings' fields directly: they hold the INI's values from the start.
        shared()->Load();
    }
    return *shared();
}

// Pointers and references obtained earlier are invalid after this; ParamsPB() gives null until the
// next creation.
void FreeParamsPB() { shared().reset(); }

void ReadSettings(TdtmMain* main, const std::function<void(const TParamsPB&)>& take)
{
    if (const TParamsPB* p = ParamsPB()) {
        take(*p);
    } else if (main) {
        // Both objects live only for the call, so take must copy what it wants to keep. Load may
        // write missing defaults to the INI on this path too.
        TMainConf conf(*main);
        TParamsPB settings(main->IniPath(), &conf, main->MainPath());
        settings.Load();
        take(settings);
    }
}

void WriteSettingsDefaults(const QString& iniFileName, const QString& mainPath)
{
    // No CONF access is needed, because Save writes none of the switches that would come from it.
    TParamsPB settingsObject(iniFileName, nullptr, mainPath);
    settingsObject.Load();
    settingsObject.Save();
}

// ---- HKlB ----

QString HKlBCaption(int level)
{
    return level >= 0 && level < kHKlBLevels ? QString::fromUtf8(kHKlB[level].caption) : QString();
}

QString HKlBKeyFieldList(int level, bool rozdz)
{
    // A level outside the table falls back to 0, the most detailed one, whereas the caption of
    // such a level is empty.
    if (level < 0 || level >= kHKlBLevels) level = 0;
    return QString::fromLatin1(rozdz ? kHKlB[level].fieldsRozdz : kHKlB[level].fields);
}

int GetHKlB(TConfAccess& conf)
{
    const int level = conf.GetConfNum(QStringLiteral("HKlB"));
    // With seven levels the valid range is 0 to 6, so a stored 7 and the -1 of a missing row both
    // give 0.
    return level >= 0 && level < kHKlBLevels ? level : 0;
}

// At level 2, for example, this gives "PRZEPLYW;DZIAL;ROZDZIAL".
QString HKlBKeyFields(TConfAccess& conf) { return QStringLiteral("PRZEPLYW") + HKlBKeyFieldList(GetHKlB(conf)); }

QString HKlBKeyFieldsRozdz(TConfAccess& conf) { return QStringLiteral("PRZEPLYW") + HKlBKeyFieldList(GetHKlB(conf), true); }

bool IsHKlBKeyField(const QString& fieldName)
{
    static const QStringList keys{QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("PAR"),
                                  QStringLiteral("PAR4"), QStringLiteral("ID_ZADANIA"), QStringLiteral("PRZEPLYW")};
    // The match is exact and case-sensitive. ROZDZ, the spelling used by the second set of lists,
    // is not among the names.
    return keys.contains(fieldName);
}

// ---- TdtmParams ----

TdtmParams::TdtmParams(TConfAccess& conf, TParamsPB& params, bool writable)
    : qryParams(conf.DB()), qryJstWyk(conf.DB()), conf_(conf), params_(params), writable_(writable)
{
    qryParams.Name = QStringLiteral("qryParams");
    // POSTPASS (the mail password) is left out: nothing here shows or writes it.
    qryParams.SetSql(QStringLiteral("SELECT IDJST, TYPJST, NAZWA, REGON, WK, PK, GK, GT, PT, WOJEWODZTWO, POWIAT, GMINA,"
                                    " TYPGMINY, RIOW, KODRIO, POP3PORT FROM PARAMS"));
    qryParams.SetUpdateTable(QStringLiteral("PARAMS"), QStringLiteral("IDJST;TYPJST"));
    qryParams.SetReadOnly(!writable_);
    qryJstWyk.Name = QStringLiteral("qryJstWyk");
    qryJstWyk.SetSql(QStringLiteral("SELECT ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA FROM S_JSTWYK ORDER BY WK, PK, GK, GT, PT"));
    qryJstWyk.SetReadOnly(true);
}

TdtmParams::~TdtmParams() = default;

void TdtmParams::commit()
{
    try {
        conf_.DB().commit();
    } catch (const db::DbError& e) {
        // The rollback ends the failed transaction before the message is shown. The error stops
        // here, so callers carry on after it.
        conf_.DB().rollback();
        ui::dialogs().error(e.text());
    }
}

TParamsForm TdtmParams::Show()
{
    qryParams.Open();
    qryJstWyk.Open();
    // A null POP3PORT marks a row that was never initialised. The branch fills the port, so it
    // does not run again for the same row.
    if (writable_ && (qryParams.IsEmpty() || qryParams.FieldByName(QStringLiteral("POP3PORT")).IsNull())) {
        if (qryParams.IsEmpty())
            qryParams.Append();
        else
            qryParams.Edit();
        qryParams.FieldByName(QStringLiteral("IDJST")).SetAsInteger(0);
        qryParams.FieldByName(QStringLiteral("TYPJST")).SetAsString(QStringLiteral(" "));
        for (const char* f : {"NAZWA", "REGON", "WK", "PK", "GK", "GT", "PT", "WOJEWODZTWO", "POWIAT", "GMINA", "TYPGMINY",
                              "RIOW", "KODRIO"})
            qryParams.FieldByName(QString::fromLatin1(f)).Clear();
        qryParams.FieldByName(QStringLiteral("POP3PORT")).SetAsInteger(110);
        qryParams.Post();  // commits: each edit of PARAMS is a transaction of its own
    }
    // Remembered so that SelectJst can tell a new choice from the present one.
    idJst_ = qryParams.IsEmpty() ? 0 : qryParams.FieldByName(QStringLiteral("IDJST")).AsInteger();

    // Loaded afresh, so folder edits from an earlier showing that were not saved are dropped.
    params_.Load();

    // A folder that cannot be made passes without a message here; Save reports it through
    // FolderRefused.
    for (const QString& dir : {params_.ExportDir, params_.BestiaDir})
        if (!dir.isEmpty()) QDir().mkpath(dir);

    TParamsForm f;
    for (const FlagSpec& spec : kFlags) f.*spec.control = params_.*spec.field;
    f.LiveUpdate = params_.LiveUpdate;
    f.ExportDir = params_.ExportDir;
    f.BestiaDir = params_.BestiaDir;
    f.HKlB = GetHKlB(conf_);
    // Asked from CONF directly, as the settings object may have been built without access to it
    // and has no member for UchTmp.
    f.UsrCap = conf_.GetConfNum(QStringLiteral("UsrCap")) == 1;
    f.ZapHVO = conf_.GetConfNum(QStringLiteral("ZapHVO")) == 1;
    f.WnZad = conf_.GetConfNum(QStringLiteral("WnZad")) == 1;
    f.BlkMin = conf_.GetConfNum(QStringLiteral("BlkMin")) == 1;
    f.UchTmp = conf_.GetConfNum(QStringLiteral("UchTmp")) == 1;
    const TFtpLevels levels = SplitFtpFolder(params_.FTPFolder);
    // FTPFolder holds the choice made for each level and FTPFolderW the own names, matched by
    // position.
    for (int i = 0; i < kFtpLevels; ++i) f.FtpLevel[i] = FtpLevelIndex(levels[i]);
    f.FtpOwn = SplitFtpFolder(params_.FTPFolderW);
    f.FtpRoot = params_.FTPFolderRoot;
    return f;
}

void TdtmParams::SelectJst(int idJst)
{
    if (!writable_ || idJst == idJst_) return;
    // Called as the register moves onto the entry: a Locate there would move it again.
    if (qryJstWyk.FieldByName(QStringLiteral("ID_JST")).AsInteger() != idJst && !qryJstWyk.Locate(QStringLiteral("ID_JST"), idJst)) return;
    try {
        qryParams.Edit();
        qryParams.FieldByName(QStringLiteral("IDJST")).SetAsInteger(idJst);
        // These columns have the same names in the register and in PARAMS, so one list serves both
        // sides.
        for (const char* f : {"NAZWA", "REGON", "WK", "PK", "GK", "GT", "PT"})
            qryParams.FieldByName(QString::fromLatin1(f)).SetValue(qryJstWyk.FieldByName(QString::fromLatin1(f)).Value());
        // The register has no unit kind; the one kept stays until the user types another.
        for (const char* f : {"WOJEWODZTWO", "POWIAT", "GMINA", "TYPGMINY", "RIOW", "KODRIO"})
            qryParams.FieldByName(QString::fromLatin1(f)).SetAsString(QString());
        // The port must not be left null, or the next Show would take the row for an uninitialised
        // one and clear it.
        qryParams.FieldByName(QStringLiteral("POP3PORT")).SetAsInteger(110);
        qryParams.Post();
        // Set only after a successful Post, so after a failure the same entry can be chosen again.
        idJst_ = idJst;
    } catch (const std::exception& e) {
        if (qryParams.IsEditing()) qryParams.Cancel();
        conf_.DB().rollback();
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
}

// Neither commits nor rolls back; the caller decides once its group of statements is done. Only
// the Error status is reported here, though any status that is not ok gives false.
bool TdtmParams::run(const QString& sql, const QVariantMap& params)
{
    const db::SqlResult r = conf_.ExecSql(sql, params);
    if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
    return r.ok();
}

bool TdtmParams::RegonAccepted()
{
    // Without a pending edit there is nothing to store, so nothing is checked.
    if (!qryParams.Active() || !qryParams.IsEditing()) return true;
    const QString regon = qryParams.FieldByName(QStringLiteral("REGON")).AsString().trimmed();
    // The anchors make the length count: 9 or 14 digits pass, while 10 digits or a dash among them
    // do not.
    static const QRegularExpression digits(QStringLiteral("^([0-9]{9}|[0-9]{14})$"));
    if (regon.isEmpty() || digits.match(regon).hasMatch()) return true;
    ui::dialogs().error(kRegonMalformed);
    return false;
}

// Checks in field order and stops at the first refusal, numbering from 1 so that 0 can mean none.
// Folders made on the way stay, even if the second one is then refused.
std::pair<int, QString> TdtmParams::FolderRefusal(const QString& exportDir, const QString& bestiaDir)
{
    const std::pair<const char*, QString> folders[] = {{"Katalog eksportu", exportDir}, {"Katalog dokumentów Bestia", bestiaDir}};
    for (int i = 0; i < 2; ++i) {
        const QString& dir = folders[i].second;
        if (dir.trimmed().isEmpty()) continue;  // an empty field keeps the stored folder
        const QString field = QString::fromUtf8(folders[i].first);
        // mkpath also succeeds for a folder that already exists. Both texts go into one arg call,
        // so a "%2" inside a folder's name is not taken for a placeholder.
        if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) return {i + 1, kFolderNotMade.arg(field, dir)};
        // The exports write here: a folder that takes no file is refused now, not at the export.
        if (!folderTakesFiles(dir)) return {i + 1, kFolderNotWritable.arg(field, dir)};
    }
    return {0, QString()};
}

int TdtmParams::FolderRefused(const QString& exportDir, const QString& bestiaDir)
{
    const auto [which, text] = FolderRefusal(exportDir, bestiaDir);
    if (which != 0) ui::dialogs().error(text);
    return which;
}

bool TdtmParams::Save(const TParamsForm& f)
{
    // Everything that can refuse comes before the first write. A read-only window gives false
    // without a message, and a bad REGON is reported before the folders are tried.
    if (!writable_ || !RegonAccepted() || FolderRefused(f.ExportDir, f.BestiaDir)) return false;
    // Posted ahead of the CONF statements: Post commits by itself, so the rollbacks below cannot
    // undo it.
    if (qryParams.Active() && qryParams.IsEditing()) qryParams.Post();
    bool ok = true;
    const int level = std::clamp(f.HKlB, 0, kHKlBLevels - 1);
    // List and number are stored together and must agree: level 3 writes ";DZIAL" and 3, level 6
    // an empty list and 6.
    const QVariantMap hk{{QStringLiteral("LIST"), HKlBKeyFieldList(level)}, {QStringLiteral("LEVEL"), level}};
    // Only -1 means there is no row; a row with a null number gives 0 and is updated.
    if (conf_.GetConfNum(QStringLiteral("HKlB")) != -1)
        ok &= run(QStringLiteral("update CONF set PARSTR=:LIST, PARNUM=:LEVEL where KOD='HKlB' "), hk);
    else
        ok &= run(QStringLiteral("insert into CONF (IDPAR, KOD, PARSTR, PARNUM, OPIS) values (0, 'HKlB', :LIST, :LEVEL,"
                                 " 'Podziałka klasyfikacyjna harmonogramów.') "),
                  hk);
    if (ok)
        commit();
    else
        conf_.DB().rollback();

    // The five switches form a second transaction: if one fails all five are rolled back, but the
    // scale committed above stays.
    bool switchesOk = true;
    const std::pair<const char*, bool> switches[] = {
        {"UsrCap", f.UsrCap}, {"ZapHVO", f.ZapHVO}, {"WnZad", f.WnZad}, {"BlkMin", f.BlkMin}, {"UchTmp", f.UchTmp}};
    for (const auto& [key, on] : switches)  // a missing row is not created
        switchesOk &= run(QStringLiteral(" UPDATE CONF SET PARNUM = :V WHERE KOD=:K "),
                          {{QStringLiteral("V"), on ? 1 : 0}, {QStringLiteral("K"), QString::fromLatin1(key)}});
    if (switchesOk)
        commit();
    else
        conf_.DB().rollback();
    ok &= switchesOk;
    // Every reader of the shared CONF rows sees the new values at once.
    conf_.ConfChanged();

    for (const FlagSpec& spec : kFlags) params_.*spec.field = f.*spec.control;
    params_.LiveUpdate = f.LiveUpdate;
    // These four are copied so that other holders of the settings object see them without another
    // Load; TParamsPB::Save does not write them.
    params_.UsrCap = f.UsrCap;
    params_.ZapHVO = f.ZapHVO;
    params_.WnZad = f.WnZad;
    params_.BlkMin = f.BlkMin;

    TFtpLevels levels, own;
    for (int i = 0; i < kFtpLevels; ++i) {
        // An index outside the list becomes "Brak". Choices 1, 3, 0, 0 are stored as "/Rok
        // budżetowy/Kod jednostki/Brak/Brak".
        levels[i] = FtpLevelNames().value(f.FtpLevel[i], kBrak);
        own[i] = f.FtpOwn[i].isEmpty() ? kBrak : f.FtpOwn[i];
    }
    params_.FTPFolder = JoinFtpFolder(levels);
    params_.FTPFolderW = JoinFtpFolder(own);
    params_.FTPFolderRoot = f.FtpRoot;
    if (!f.ExportDir.isEmpty()) params_.ExportDir = f.ExportDir;
    if (!f.BestiaDir.isEmpty()) params_.BestiaDir = f.BestiaDir;
    // Reached even when a CONF statement failed, so the workstation's settings are kept while the
    // result still tells of the failure.
    params_.Save();
    return ok;
}

QString TdtmParams::ExportDirEdited(const QString& text)
{
    if (text.isEmpty() || !writable_) return params_.ExportDir;
    // Changes the settings object only; the INI gets the folder with the next Save. The returned
    // text is what the field should show.
    params_.ExportDir = text;
    return text;
}

QString TdtmParams::BestiaDirEdited(const QString& text)
{
    if (text.isEmpty() || !writable_) return params_.BestiaDir;
    params_.BestiaDir = text;
    return text;
}

void TdtmParams::Close()
{
    // An edit still open is stored, not dropped, and this has to happen before the dataset is
    // closed.
    if (qryParams.IsEditing()) qryParams.Post();
    qryParams.Close();
    qryJstWyk.Close();
}

}  // namespace tarvo::core
