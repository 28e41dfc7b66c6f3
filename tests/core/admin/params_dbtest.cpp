// Program parameters against a real INI file and the template database: defaults written at the
// first load, exact flag texts, the sister product's Bestia folder, the remote-folder levels, the
// classification scale seen by every reader at once, and the unit identity page.
#include "support/MainModule.h"

#include "core/admin/ParamsPB.h"
#include "core/Profile.h"

#include <QFile>

using namespace tarvo;
using namespace tarvo::core;
using namespace tarvo::test;

namespace {

// Checks how program parameters travel between the INI file, the CONF and PARAMS tables and the
// editing form. A test first seeds INI entries or rows, then builds a TParamsPB on the fixture's
// iniPath and calls Load, or opens TdtmParams, where Show fills a form, Save stores it and Close
// ends the work. Results are compared in the loaded object, in the INI text and in the database.
// Seeding has to come before the reading calls. Most tests read CONF through the shared conf(),
// while the main-module test passes its own TMainConf.
class ParamsTest : public MainDbFixture {
protected:
    // Built on first use and then reused, so a test that brings its own TConfAccess never creates
    // this one.
    TDirectConf& conf()
    {
        if (!direct) direct = std::make_unique<TDirectConf>(seed());
        return *direct;
    }
    // The access object is handed over by address, so c must outlive the returned object.
    std::unique_ptr<TParamsPB> params(TConfAccess& c)
    {
        return std::make_unique<TParamsPB>(iniPath, &c, cfg.MainPath, &ini);
    }
    // Returns the raw file text, which lets a test show that a key name occurs nowhere in it. A
    // file that cannot be opened gives a null string.
    QString iniFile() const
    {
        QFile file(iniPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QVariant confValue(const QString& column, const QString& code)
    {
        return seed().scalar(QStringLiteral("SELECT %1 FROM CONF WHERE KOD = :K").arg(column), {{QStringLiteral("K"), code}});
    }

    // Null until conf() is first called. Being a member of the derived class, it is destroyed
    // before the members of the base fixture that supplies seed().
    std::unique_ptr<TDirectConf> direct;
};

TEST_F(ParamsTest, FreshIniGetsEveryDefaultButTheOwnFolderNames)
{
    auto p = params(conf());
    p->Load();
    const std::pair<const char*, const char*> expected[] = {
        {"Roz_jed_Regon", "True"}, {"Roz_uchw_nazw", "True"}, {"Pon_Imp_Uchw", "False"}, {"WymDzial", "True"},
        {"WymRozdzial", "True"},   {"WymPar", "True"},        {"WymPar4", "True"},       {"PrzepDR", "True"},
        {"EnterNew", "True"},      {"WysFTP", "False"},       {"NadpisZad", "True"},     {"PobUmZZaa", "True"},
        {"Roz_Zad_Kod", "True"},   {"Roz_ZF_Kod", "True"},    {"Roz_TZF_Kod", "True"},   {"Wym_zatw_wn", "False"},
        {"Eksp_zatw_wn", "False"}, {"Eksp_zad_bestia", "False"}, {"LiveUpdate", "OFF"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(iniText(QStringLiteral("Settings"), QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
    // The folder name is appended to MainPath with no separator between them, so MainPath has to
    // end with one.
    EXPECT_EQ(iniText(QStringLiteral("Eksport wewn"), QStringLiteral("ExportDir")), cfg.MainPath + QStringLiteral("Eksport"));
    EXPECT_EQ(iniText(QStringLiteral("Eksport obcy"), QStringLiteral("BestiaDir")), cfg.MainPath + QStringLiteral("Bestia"));
    // This default lives only in memory: the member reads Brak, but the key is not written, hence
    // the search through the whole file.
    EXPECT_FALSE(iniFile().contains(QStringLiteral("FTPFolderW")));
    EXPECT_EQ(p->FTPFolderW, QStringLiteral("Brak"));
    EXPECT_TRUE(p->Roz_jed_Regon);
    EXPECT_FALSE(p->WysFTP);
    EXPECT_TRUE(p->UsrCap);  // the template's CONF row
    EXPECT_FALSE(p->LiveUpdateAvailable);
}

TEST_F(ParamsTest, FlagsAreOnOnlyForTheExactText)
{
    const struct {
        const char* key;
        const char* text;
        bool on;
    } cases[] = {
        {"WysFTP", "True", true},   {"WysFTP", "true", false},     {"WysFTP", "TRUE", false},
        {"WysFTP", "1", false},     {"WysFTP", "Tak", false},      {"LiveUpdate", "ON", true},
        {"LiveUpdate", "on", false}, {"LiveUpdate", "True", false},
    };
    // The INI is shared by all the cases, so each pass overwrites its key and loads a new object,
    // leaving no flag over from the case before.
    for (const auto& c : cases) {
        setIni(QStringLiteral("Settings"), QString::fromLatin1(c.key), QString::fromLatin1(c.text));
        auto p = params(conf());
        p->Load();
        // Any key other than WysFTP is read as LiveUpdate, so a case for a third key needs its own
        // branch here.
        const bool value = QLatin1String(c.key) == QLatin1String("WysFTP") ? p->WysFTP : p->LiveUpdate;
        EXPECT_EQ(value, c.on) << c.key << "=" << c.text;
    }
}

TEST_F(ParamsTest, BestiaFolderComesFromTheSisterProductWhenItHasOne)
{
    const QString sister = QDir(config.dir()).filePath(QStringLiteral("sister.ini"));
    // The folder is found in two steps: an entry in win gives the path of sister.ini, and
    // sister.ini gives BestiaDir. SetText takes only the value, so section and entry must be
    // selected first.
    TProfile other;
    other.SetFileName(sister);
    other.SetSection(QStringLiteral("Eksport obcy"));
    other.SetEntry(QStringLiteral("BestiaDir"));
    ASSERT_TRUE(other.SetText(QStringLiteral("/srv/bestia")));
    TProfile win;  // WIN.INI stand-in of this test
    win.SetSection(QStringLiteral("KWENDOR"));
    win.SetEntry(QStringLiteral("Morvale"));
    ASSERT_TRUE(win.SetText(sister));

    // Loaded only after both files are filled. The found folder replaces the MainPath default and
    // is also written to the program's own INI.
    auto p = params(conf());
    p->Load();
    EXPECT_EQ(p->BestiaDir, QStringLiteral("/srv/bestia"));
    EXPECT_EQ(iniText(QStringLiteral("Eksport obcy"), QStringLiteral("BestiaDir")), QStringLiteral("/srv/bestia"));
}

TEST_F(ParamsTest, RemoteFolderLevelsParseAndComposeBack)
{
    // Codes seen here are 0 Brak, 1 Rok budżetowy, 2 Typ uchwaly, 3 Kod jednostki and 4 an own
    // name. In the second case "lead" before the first slash is dropped, Własny gives 4, the empty
    // part 0, the next two 2 and 1, and the fifth part "extra" is ignored. Missing parts count as
    // 0, and saving always writes four.
    const struct {
        const char* stored;
        std::array<int, 4> levels;
        const char* saved;
    } cases[] = {
        {"/Rok budżetowy/Kod jednostki/Brak/Brak", {1, 3, 0, 0}, "/Rok budżetowy/Kod jednostki/Brak/Brak"},
        {"lead/Własny//Typ uchwaly/Rok budżetowy/extra", {4, 0, 2, 1}, "/Własny/Brak/Typ uchwaly/Rok budżetowy"},
        {"", {0, 0, 0, 0}, "/Brak/Brak/Brak/Brak"},
        {"/Kod jednostki", {3, 0, 0, 0}, "/Kod jednostki/Brak/Brak/Brak"},
    };
    for (const auto& c : cases) {
        // The folder texts contain Polish letters outside Latin-1, so they are decoded as UTF-8,
        // unlike the plain keys elsewhere.
        setIni(QStringLiteral("Eksport obcy"), QStringLiteral("FTPFolder"), QString::fromUtf8(c.stored));
        // Set again on every pass because Save rewrites it: the empty second part becomes Brak and
        // the list is padded to four.
        setIni(QStringLiteral("Eksport obcy"), QStringLiteral("FTPFolderW"), QStringLiteral("/archiwum//Brak"));
        auto p = params(conf());
        TdtmParams dm(conf(), *p);
        const TParamsForm form = dm.Show();
        EXPECT_EQ(form.FtpLevel, c.levels) << c.stored;
        EXPECT_EQ(form.FtpOwn[0], QStringLiteral("archiwum"));
        EXPECT_EQ(form.FtpOwn[1], QStringLiteral("Brak"));
        // The form goes back unedited, so any difference between stored and saved text comes from
        // parsing and composing alone.
        dm.Save(form);
        dm.Close();
        EXPECT_EQ(iniText(QStringLiteral("Eksport obcy"), QStringLiteral("FTPFolder")), QString::fromUtf8(c.saved)) << c.stored;
        EXPECT_EQ(iniText(QStringLiteral("Eksport obcy"), QStringLiteral("FTPFolderW")), QStringLiteral("/archiwum/Brak/Brak/Brak"));
    }
}

TEST_F(ParamsTest, SavedScaleAndSwitchesReachTheMainModuleAtOnce)
{
    auto dtm = connect();
    ASSERT_TRUE(dtm);
    // The start-up's repairs create the switch; this workstation's database lacks it.
    dtm->DB.execute(QStringLiteral("DELETE FROM CONF WHERE KOD = 'UchTmp'"));
    dtm->DB.commit();
    // The row was removed by direct SQL, so the module is told that CONF changed before anything
    // reads through it.
    dtm->ConfChanged();
    TMainConf mainConf(*dtm);
    auto p = params(mainConf);
    TdtmParams dm(mainConf, *p);

    TParamsForm form = dm.Show();
    EXPECT_EQ(form.HKlB, 0);  // no row yet
    EXPECT_EQ(GetHKlB(mainConf), 0);
    EXPECT_TRUE(form.UsrCap);

    form.HKlB = 3;
    form.UsrCap = false;
    form.UchTmp = true;
    EXPECT_TRUE(dm.Save(form));
    // Read through the module's shared CONF rows, without reconnecting.
    EXPECT_EQ(GetHKlB(mainConf), 3);
    EXPECT_EQ(dtm->GetConfStr(QStringLiteral("HKlB")), QStringLiteral(";DZIAL"));
    // The level's list starts with its own semicolon, so PRZEPLYW followed by ";DZIAL" needs no
    // extra separator.
    EXPECT_EQ(HKlBKeyFields(mainConf), QStringLiteral("PRZEPLYW;DZIAL"));
    EXPECT_EQ(dtm->GetConfNum(QStringLiteral("UsrCap")), 0);
    EXPECT_EQ(dtm->GetConfNum(QStringLiteral("UchTmp")), -1);  // a missing switch is not created
    EXPECT_FALSE(p->UsrCap);

    // Level 5 leaves out DZIAL and the chapter column but keeps PAR and PAR4, so a higher number
    // does not simply mean a shorter prefix of the full list.
    form.HKlB = 5;
    EXPECT_TRUE(dm.Save(form));
    EXPECT_EQ(HKlBKeyFieldsRozdz(mainConf), QStringLiteral("PRZEPLYW;PAR;PAR4"));
    // GetHKlB gives 0 both for a missing row and for a stored 0. The GetConfNum check tells them
    // apart, since a missing code gives -1.
    form.HKlB = 0;
    EXPECT_TRUE(dm.Save(form));
    EXPECT_EQ(GetHKlB(mainConf), 0);
    EXPECT_EQ(dtm->GetConfNum(QStringLiteral("HKlB")), 0);  // the row is there, at level 0
    dm.Close();

    // Committed: another attachment sees the same.
    auto other = db.connect();
    TDirectConf otherConf(*other);
    EXPECT_EQ(GetHKlB(otherConf), 0);
    EXPECT_EQ(otherConf.GetConfNum(QStringLiteral("UsrCap")), 0);
}

TEST_F(ParamsTest, StoredScaleOutsideTheLevelsReadsAsTheFinest)
{
    // The table of levels runs from 0 to 6, so 9 falls outside it and must read as 0, which keeps
    // all the key columns.
    seed().execute(QStringLiteral("INSERT INTO CONF (KOD, IDPAR, PARNUM, PARSTR) VALUES ('HKlB', 0, 9, '')"));
    seed().commit();
    EXPECT_EQ(GetHKlB(conf()), 0);
    EXPECT_EQ(HKlBKeyFields(conf()), QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA"));
}

TEST_F(ParamsTest, ChoosingAnotherUnitRewritesTheIdentityRow)
{
    // The two units share WK, PK and PT but differ in GK, GT, REGON and NAZWA, so the later checks
    // can tell whose data the row holds.
    seed().execute(QStringLiteral("INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA) VALUES"
                                  " (11, '14', '65', '01', '1', '1', '000000001', 'Gmina Alfa')"));
    seed().execute(QStringLiteral("INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA) VALUES"
                                  " (12, '14', '65', '02', '2', '1', '000000002', 'Gmina Beta')"));
    // With PARAMS empty, Show has to add the row itself.
    seed().execute(QStringLiteral("DELETE FROM PARAMS"));
    seed().commit();

    auto p = params(conf());
    TdtmParams dm(conf(), *p);
    dm.Show();
    EXPECT_EQ(dm.qryParams.RecordCount(), 1);  // added and initialised
    EXPECT_EQ(dm.qryParams.FieldByName(QStringLiteral("POP3PORT")).AsInteger(), 110);
    EXPECT_EQ(dm.qryParams.FindField(QStringLiteral("POSTPASS")), nullptr);  // the mail password is never read

    dm.SelectJst(11);
    // These values act as markers. Selecting unit 11 again must leave them alone, whereas a real
    // change of unit clears the three names and puts the port back to 110.
    seed().execute(QStringLiteral("UPDATE PARAMS SET WOJEWODZTWO = 'mazowieckie', POWIAT = 'p', GMINA = 'g', POP3PORT = 995"));
    seed().commit();
    dm.Close();
    // A second object has to learn the remembered unit from the database, not from the first
    // object's state.
    TdtmParams again(conf(), *p);
    again.Show();
    EXPECT_EQ(again.RememberedIdJst(), 11);

    again.SelectJst(11);  // the same unit: nothing changes
    // The query has no WHERE clause and relies on PARAMS holding a single row.
    auto row = [this](const char* column) {
        return seed().scalar(QStringLiteral("SELECT %1 FROM PARAMS").arg(QLatin1String(column)));
    };
    EXPECT_EQ(row("WOJEWODZTWO").toString(), QStringLiteral("mazowieckie"));
    EXPECT_EQ(row("POP3PORT").toInt(), 995);

    again.SelectJst(12);
    EXPECT_EQ(row("IDJST").toInt(), 12);
    EXPECT_EQ(row("NAZWA").toString(), QStringLiteral("Gmina Beta"));
    EXPECT_EQ(row("GK").toString(), QStringLiteral("02"));
    EXPECT_EQ(row("REGON").toString(), QStringLiteral("000000002"));
    for (const char* c : {"WOJEWODZTWO", "POWIAT", "GMINA"}) EXPECT_TRUE(row(c).toString().isEmpty()) << c;
    EXPECT_EQ(row("POP3PORT").toInt(), 110);
    again.Close();
}

TEST(HKlBTest, KeyFieldsOfEveryLevel)
{
    // Every non-empty list begins with a semicolon so it can follow another field. The second
    // variant differs only in writing ROZDZ for ROZDZIAL, so levels without that column give equal
    // texts.
    const struct {
        int level;
        const char* fields;
        const char* rozdz;
    } cases[] = {
        {0, ";DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA", ";DZIAL;ROZDZ;PAR;PAR4;ID_ZADANIA"},
        {1, ";DZIAL;ROZDZIAL;PAR;PAR4", ";DZIAL;ROZDZ;PAR;PAR4"},
        {2, ";DZIAL;ROZDZIAL", ";DZIAL;ROZDZ"},
        {3, ";DZIAL", ";DZIAL"},
        {4, ";ID_ZADANIA", ";ID_ZADANIA"},
        {5, ";PAR;PAR4", ";PAR;PAR4"},
        {6, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HKlBKeyFieldList(c.level), QLatin1String(c.fields)) << c.level;
        EXPECT_EQ(HKlBKeyFieldList(c.level, true), QLatin1String(c.rozdz)) << c.level;
    }
    // PRZEPLYW counts as a key field although no level's list contains it.
    for (const char* name : {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "ID_ZADANIA", "PRZEPLYW"}) EXPECT_TRUE(IsHKlBKeyField(QLatin1String(name)));
    // ROZDZ is refused even though the second variant produces it, and the match is
    // case-sensitive.
    for (const char* name : {"ROZDZ", "dzial", "KWOTA", ""}) EXPECT_FALSE(IsHKlBKeyField(QLatin1String(name))) << name;
}

}  // namespace
