// The classification data module on a copy of the template database: new chapter versions,
// overlapping periods, the checks before a post, the row lock taken by key, two workstations on
// one row, and the flags of paragraphs.
#include "support/Builders.h"
#include "support/TestDatabase.h"

#include "core/SqlRoutines.h"
#include "dictionaries/classification/dtmKlasyFb.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::dictionaries;
using namespace tarvo::test;
using TList = TdtmKlasyFb::TList;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Gives each test its own database with two sections, a chapter in two versions, a chapter in one
// version and one paragraph in each paragraph table, plus a fixed date and a dialog service that
// records messages instead of waiting for a user. The database is declared before the connection
// because the connection is made from it, and so the connection is also destroyed first.
class KlasyfikacjaDb : public ::testing::Test {
protected:
    KlasyfikacjaDb() : conn(db.connect())
    {
        AddSection(*conn, {.dzial = QStringLiteral("600"), .nazwa = QStringLiteral("Transport i łączność"),
                           .dpocz = d(2001, 1, 1), .dkon = kOpenEnd});
        AddSection(*conn, {.dzial = QStringLiteral("750"), .nazwa = QStringLiteral("Administracja publiczna"),
                           .dpocz = d(2001, 1, 1), .dkon = kOpenEnd});
        AddChapter(*conn, {.dzial = QStringLiteral("600"), .rozdzial = QStringLiteral("60016"), .hist = 0,
                           .nazwa = QStringLiteral("Drogi publiczne gminne"), .dpocz = d(2001, 1, 1), .dkon = d(2005, 12, 31)});
        // The two versions of 60016 adjoin without a gap: version 0 ends on 2005-12-31 and this
        // one starts the next day. It ends on 2010-12-31, so a further version fits from
        // 2011-01-01 and would take number 2.
        AddChapter(*conn, {.dzial = QStringLiteral("600"), .rozdzial = QStringLiteral("60016"), .hist = 1,
                           .nazwa = QStringLiteral("Drogi gminne"), .dpocz = d(2006, 1, 1), .dkon = d(2010, 12, 31)});
        AddChapter(*conn, {.dzial = QStringLiteral("750"), .rozdzial = QStringLiteral("75023"), .hist = 0,
                           .nazwa = QStringLiteral("Urzędy gmin"), .dpocz = d(2001, 1, 1), .dkon = kOpenEnd});
        // The letters are stored as GMPWZ, not in the order in which the module writes them; the
        // flags test relies on that. The last argument picks the table: false for S_PARD, true for
        // S_PARW.
        AddParagraph(*conn, {.par = QStringLiteral("069"), .nazwa = QStringLiteral("Wpływy z różnych opłat"),
                             .gpw = QStringLiteral("GMPWZ"), .przeplyw = QStringLiteral("D"), .dpocz = d(2001, 1, 1),
                             .dkon = kOpenEnd, .zawszeGpw = QStringLiteral("GP"), .idGrppar = 7},
                     false);
        AddParagraph(*conn, {.par = QStringLiteral("401"), .nazwa = QStringLiteral("Wynagrodzenia osobowe"),
                             .gpw = QStringLiteral("SG"), .przeplyw = QStringLiteral("W"), .dpocz = d(2001, 1, 1),
                             .dkon = kOpenEnd, .idGrppar = 3, .grupa = QStringLiteral("1")},
                     true);
    }

    std::unique_ptr<TdtmKlasyFb> module(db::Connection& c)
    {
        // The clock reads the fixture's date at the time of the call and captures the fixture by
        // pointer, so a module must not outlive the test object.
        return std::make_unique<TdtmKlasyFb>(c, [this] { return today; });
    }
    std::unique_ptr<TdtmKlasyFb> module() { return module(*conn); }

    // Reads through the connection that the default module uses, so it also sees changes not yet
    // committed. Tests that have to prove a commit read through a fresh db.connect() instead.
    QVariant value(const QString& sql, const QVariantMap& params = {}) { return conn->scalar(sql, params); }
    QVariant chapterColumn(const char* column, int hist, const QString& rozdzial = QStringLiteral("60016"))
    {
        // A column name can't be a bound parameter, so it is put into the text; the code and
        // version are bound.
        return value(QStringLiteral("SELECT %1 FROM S_ROZDZ WHERE ROZDZIAL = :R AND HIST = :H").arg(QLatin1String(column)),
                     {{QStringLiteral("R"), rozdzial}, {QStringLiteral("H"), hist}});
    }

    // Moves a list to a row by its code and version.
    static void go(data::DataSet& ds, const QString& codeField, const QString& code, int hist)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so later failures in
        // the same test may merely follow from this one.
        ASSERT_TRUE(ds.Locate(codeField + QStringLiteral(";HIST"), {code, hist})) << code.toStdString();
    }
    static void goChapter(TdtmKlasyFb& dm, const QString& dzial, const QString& rozdzial, int hist)
    {
        // The chapter list holds the chapters of the current section, so the section has to be
        // found first.
        ASSERT_TRUE(dm.TblDzialy.Locate(QStringLiteral("DZIAL"), dzial));
        go(dm.TblRozdz, QStringLiteral("ROZDZIAL"), rozdzial, hist);
    }
    static void set(data::DataSet& ds, const char* field, const QVariant& v) { ds.FieldByName(QLatin1String(field)).SetValue(v); }
    static void flag(data::MemTable& flags, const char* name, bool on)
    {
        // The flags are a table of their own, which must be in edit state before a field is set.
        flags.Edit();
        flags.FieldByName(QLatin1String(name)).SetAsBoolean(on);
    }
    static bool flagOn(data::MemTable& flags, const char* name) { return flags.FieldByName(QLatin1String(name)).AsBoolean(); }

    TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    // A fixed date makes the default start of new rows predictable: 2011-10-01 throughout these
    // tests.
    QDate today = d(2011, 11, 17);
    ui::ScriptedDialogService dialogs;
    // Declared after the dialogs it points to, so it is destroyed before them.
    ui::ScopedDialogService scoped{&dialogs};
};

}  // namespace

TEST_F(KlasyfikacjaDb, NewRowsTakeTheirDefaults)
{
    auto dm = module();
    goChapter(*dm, QStringLiteral("750"), QStringLiteral("75023"), 0);
    dm->Append(TList::Rozdz);
    const data::QueryDataSet& r = dm->TblRozdz;
    EXPECT_EQ(r.FieldByName(QStringLiteral("DZIAL")).AsString(), QStringLiteral("750"));
    // The chapter code is prefilled with the section's code. These three characters are a start
    // for typing and not yet a code that a post accepts.
    EXPECT_EQ(r.FieldByName(QStringLiteral("ROZDZIAL")).AsString(), QStringLiteral("750"));
    EXPECT_EQ(r.FieldByName(QStringLiteral("HIST")).AsInteger(), 0);
    EXPECT_EQ(r.FieldByName(QStringLiteral("DPOCZ")).AsDate(), d(2011, 10, 1));
    EXPECT_EQ(r.FieldByName(QStringLiteral("DKON")).AsDate(), kOpenEnd);
    // The key fields are open while a row is being inserted; a stored paragraph's code, by
    // contrast, is read-only in an edit.
    EXPECT_FALSE(r.FieldByName(QStringLiteral("DZIAL")).Def().readOnly);
    dm->Cancel(TList::Rozdz);

    // The two paragraph lists share their defaults and differ in the flow letter, D or W.
    for (const auto& [list, flow] : {std::pair{TList::ParD, "D"}, std::pair{TList::ParW, "W"}}) {
        dm->Append(list);
        const data::QueryDataSet& p = dm->DataSetOf(list);
        EXPECT_EQ(p.FieldByName(QStringLiteral("PRZEPLYW")).AsString(), QLatin1String(flow));
        EXPECT_EQ(p.FieldByName(QStringLiteral("HIST")).AsInteger(), 0);
        EXPECT_EQ(p.FieldByName(QStringLiteral("DPOCZ")).AsDate(), d(2011, 10, 1));
        EXPECT_EQ(p.FieldByName(QStringLiteral("DKON")).AsDate(), kOpenEnd);
        // A new paragraph must not inherit the flags of the row the list stood on before.
        for (const char* f : {"IsG", "IsP", "IsW", "IsZ", "IsM", "IsS"}) EXPECT_FALSE(flagOn(*dm->FlagsOf(list), f)) << f;
        dm->Cancel(list);
    }
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(KlasyfikacjaDb, NewVersionOfAChapterTakesTheNextFreeNumber)
{
    auto dm = module();
    goChapter(*dm, QStringLiteral("600"), QStringLiteral("60016"), 0);
    dm->Append(TList::Rozdz);
    set(dm->TblRozdz, "ROZDZIAL", QStringLiteral("60016"));
    set(dm->TblRozdz, "NAZWA", QStringLiteral("Drogi publiczne gminne i powiatowe"));
    set(dm->TblRozdz, "DPOCZ", d(2011, 1, 1));
    ASSERT_TRUE(dm->Post(TList::Rozdz)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // The insert tries version 0, then 1, and is refused by the unique key both times, with a
    // message for each. Version 2 is free and goes in.
    EXPECT_EQ(dialogs.texts(), (QStringList{core::kUniqueMessage, core::kUniqueMessage}));
    // Committed: another workstation sees it; and the list stands on the new row.
    EXPECT_EQ(db.connect()->scalar(QStringLiteral("SELECT NAZWA FROM S_ROZDZ WHERE ROZDZIAL = '60016' AND HIST = 2")).toString(),
              QStringLiteral("Drogi publiczne gminne i powiatowe"));
    // The number in the list is the one that was finally stored, not the 0 the new row began with.
    EXPECT_EQ(dm->TblRozdz.FieldByName(QStringLiteral("HIST")).AsInteger(), 2);
    EXPECT_EQ(dm->TblRozdz.RecordCount(), 3);
}

TEST_F(KlasyfikacjaDb, OverlappingPeriodsAreRefusedAndAnEditMeetsOnlyTheOtherVersions)
{
    auto dm = module();
    goChapter(*dm, QStringLiteral("600"), QStringLiteral("60016"), 0);

    // A new version starting on the last day of version 1 overlaps; the next day does not.
    dm->Append(TList::Rozdz);
    set(dm->TblRozdz, "ROZDZIAL", QStringLiteral("60016"));
    set(dm->TblRozdz, "DPOCZ", d(2010, 12, 31));
    EXPECT_FALSE(dm->Post(TList::Rozdz));
    EXPECT_EQ(dialogs.texts(), QStringList{kRozdzOverlapMessage});
    // A refused post keeps the row in insert state with its values, so correcting the date and
    // posting again is enough.
    EXPECT_EQ(dm->TblRozdz.State(), data::DataSetState::Insert);
    dialogs.clear();
    set(dm->TblRozdz, "DPOCZ", d(2011, 1, 1));
    // This post succeeds as version 2 after versions 0 and 1 are found taken, which leaves two
    // unique-key messages in the log for the check further down.
    EXPECT_TRUE(dm->Post(TList::Rozdz));

    // Version 1 may move its own end, up to the day before version 2 begins.
    go(dm->TblRozdz, QStringLiteral("ROZDZIAL"), QStringLiteral("60016"), 1);
    ASSERT_TRUE(dm->Edit(TList::Rozdz));
    set(dm->TblRozdz, "DKON", d(2011, 1, 1));
    // Version 2 begins on 2011-01-01, so ending on that same day overlaps by one day. Both ends of
    // a period belong to it.
    EXPECT_FALSE(dm->Post(TList::Rozdz));
    set(dm->TblRozdz, "DKON", d(2010, 6, 30));
    set(dm->TblRozdz, "DPOCZ", d(2006, 1, 1));
    // The period now lies inside the one stored for this very row, and the post passes: the row
    // being edited isn't compared with itself.
    EXPECT_TRUE(dm->Post(TList::Rozdz));
    EXPECT_EQ(chapterColumn("DKON", 1).toDate(), d(2010, 6, 30));
    // Two messages come from posting version 2 and one from the refused end date. The last post
    // adds none.
    EXPECT_EQ(dialogs.texts(), (QStringList{core::kUniqueMessage, core::kUniqueMessage, kRozdzOverlapMessage}));

    // The same rule for one paragraph code, with its own message.
    dialogs.clear();
    dm->Append(TList::ParD);
    set(dm->TblParD, "PAR", QStringLiteral("069"));
    set(dm->TblParD, "DPOCZ", d(2080, 12, 31));
    // The stored 069 runs to kOpenEnd, so even a start as late as 2080-12-31 falls within its
    // period.
    EXPECT_FALSE(dm->Post(TList::ParD));
    EXPECT_EQ(dialogs.texts(), QStringList{kParOverlapMessage});
    dm->Cancel(TList::ParD);
}

TEST_F(KlasyfikacjaDb, ChecksBeforeAPostInTheirOrder)
{
    auto dm = module();
    std::vector<TList> focused;
    // Records which list the callback was given, so the end of the test can tell period errors
    // from other refusals.
    dm->OnPeriodError = [&](TList list) { focused.push_back(list); };
    struct Case {
        const char* what;
        TList list;
        const char* code;
        QDate dpocz, dkon;
        QString message;  // empty: posted
    };
    // Several rows break two rules at once, and the single message expected shows which check
    // comes first: the code's length, then the period, then the overlap. "6001" also ends before
    // it starts, yet only its code is reported; the second 069 lies within the stored one, yet
    // only its period is. A missing start or end is no period error, and a code may contain
    // letters.
    const Case cases[] = {
        {"chapter code of four", TList::Rozdz, "6001", d(2001, 1, 1), d(2000, 1, 1), kRozdzCodeMessage},
        {"paragraph code of two", TList::ParW, "42", d(2001, 1, 1), d(2000, 1, 1), kParCodeMessage},
        {"end before start", TList::Rozdz, "60017", d(2011, 1, 1), d(2010, 12, 31), kPeriodMessage},
        {"end before start and overlapping", TList::ParD, "069", d(2011, 1, 1), d(2010, 12, 31), kPeriodMessage},
        {"end before start, paragraph", TList::ParW, "421", d(2011, 1, 1), d(2010, 12, 31), kPeriodMessage},
        {"empty end", TList::Rozdz, "60095", d(2011, 1, 1), QDate(), QString()},
        {"empty start", TList::ParW, "430", QDate(), d(2011, 1, 1), QString()},
        {"letters in the code", TList::ParD, "G11", d(2011, 1, 1), kOpenEnd, QString()},
    };
    // The chapters in the table are added to section 600, so their codes begin with it.
    goChapter(*dm, QStringLiteral("600"), QStringLiteral("60016"), 0);
    for (const Case& c : cases) {
        dialogs.clear();
        dm->Append(c.list);
        data::QueryDataSet& ds = dm->DataSetOf(c.list);
        set(ds, c.list == TList::Rozdz ? "ROZDZIAL" : "PAR", QLatin1String(c.code));
        set(ds, "DPOCZ", c.dpocz.isValid() ? QVariant(c.dpocz) : QVariant());
        set(ds, "DKON", c.dkon.isValid() ? QVariant(c.dkon) : QVariant());
        const bool posted = dm->Post(c.list);
        EXPECT_EQ(posted, c.message.isEmpty()) << c.what;
        // Exactly one message is expected for a refusal: the first failed check stops the post and
        // the later ones stay silent.
        EXPECT_EQ(dialogs.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.what;
        if (c.message == kPeriodMessage) {
            EXPECT_EQ(dialogs.shown().back().caption, kPeriodCaption);
            EXPECT_EQ(dialogs.shown().back().kind, ui::DialogKind::Error);
        }
        if (!posted) {
            EXPECT_EQ(ds.State(), data::DataSetState::Insert) << c.what;
            // The refused row is still being inserted and has to be dropped before the next case
            // appends its own.
            dm->Cancel(c.list);
        }
    }
    // Three entries, in the order of the table: code errors and successful posts don't call the
    // callback.
    EXPECT_EQ(focused, (std::vector<TList>{TList::Rozdz, TList::ParD, TList::ParW}));
    // The row without an end is stored as such.
    EXPECT_TRUE(value(QStringLiteral("SELECT DKON FROM S_ROZDZ WHERE ROZDZIAL = '60095'")).isNull());
}

// Dates left empty in their boxes (an invalid date, an empty text) are stored as no date, never
// refused with the statement's "Niepoprawna wartość parametru DPOCZ (data)".
TEST_F(KlasyfikacjaDb, EmptyDatesOfAChapterAreStoredAsNoDate)
{
    auto dm = module();
    goChapter(*dm, QStringLiteral("600"), QStringLiteral("60016"), 0);
    // Three ways a date box can be empty: an invalid date, an empty text and a text of blanks.
    // Each case has its own code, so the undated rows are versions of different chapters and don't
    // meet in the overlap check.
    const struct { const char* code; QVariant empty; } cases[] = {
        {"60097", QVariant(QDate())},
        {"60098", QVariant(QString())},
        {"60099", QVariant(QStringLiteral("  "))},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        dm->Append(TList::Rozdz);
        data::QueryDataSet& ds = dm->DataSetOf(TList::Rozdz);
        set(ds, "ROZDZIAL", QLatin1String(c.code));
        set(ds, "NAZWA", QStringLiteral("Rozdział %1").arg(QLatin1String(c.code)));
        set(ds, "DPOCZ", c.empty);
        set(ds, "DKON", c.empty);
        EXPECT_TRUE(dm->Post(TList::Rozdz)) << c.code << ": " << dialogs.texts().join('|').toStdString();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << c.code << ": " << dialogs.texts().join('|').toStdString();
        // The count has to be 1: the row exists, and both dates are NULL rather than the defaults
        // which the new row had at first.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM S_ROZDZ WHERE ROZDZIAL = :R AND DPOCZ IS NULL AND DKON IS NULL"),
                        {{QStringLiteral("R"), QLatin1String(c.code)}})
                      .toInt(),
                  1)
            << c.code;
    }
}

TEST_F(KlasyfikacjaDb, ParagraphFlagsComposeGpwAndOtherColumnsTravelBack)
{
    auto dm = module();
    go(dm->TblParD, QStringLiteral("PAR"), QStringLiteral("069"), 0);
    // Each flag shows whether its letter occurs in GPW, wherever it stands: GMPWZ contains these
    // five and no S.
    for (const char* f : {"IsG", "IsP", "IsW", "IsZ", "IsM"}) EXPECT_TRUE(flagOn(dm->TblParDR, f)) << f;
    EXPECT_FALSE(flagOn(dm->TblParDR, "IsS"));
    ASSERT_TRUE(dm->Edit(TList::ParD));
    EXPECT_TRUE(dm->TblParD.FieldByName(QStringLiteral("PAR")).Def().readOnly);  // a stored row keeps its code
    ASSERT_TRUE(dm->Post(TList::ParD));
    const QString row = QStringLiteral("SELECT GPW || '/' || ZAWSZEGPW || '/' || ID_GRPPAR FROM S_PARD WHERE PAR = '069'");
    // A post without any change still writes the letters in the module's own order, so GMPWZ
    // becomes GPWZM. The other two columns have no flags and must come back as they were.
    EXPECT_EQ(value(row).toString(), QStringLiteral("GPWZM/GP/7"));

    // The flags show the row as the edit re-read it; S is not offered, and stays; flags ticked in
    // an edit survive typing in other fields.
    go(dm->TblParW, QStringLiteral("PAR"), QStringLiteral("401"), 0);
    EXPECT_TRUE(flagOn(dm->TblParWR, "IsS"));
    EXPECT_FALSE(flagOn(dm->TblParWR, "IsZ"));
    auto other = db.connect();
    // Changes the row after the list has read it, so the list still holds SG when the edit begins.
    other->execute(QStringLiteral("UPDATE S_PARW SET GPW = 'SGZ' WHERE PAR = '401'"));
    other->commit();
    ASSERT_TRUE(dm->Edit(TList::ParW));
    // Z can only have come from the other connection's commit, which proves that the edit read the
    // row again and rebuilt the flags.
    EXPECT_TRUE(flagOn(dm->TblParWR, "IsZ"));
    flag(dm->TblParWR, "IsW", true);
    flag(dm->TblParWR, "IsG", false);
    set(dm->TblParW, "NAZWA", QStringLiteral("Wynagrodzenia osobowe pracowników"));
    EXPECT_TRUE(flagOn(dm->TblParWR, "IsW"));
    ASSERT_TRUE(dm->Post(TList::ParW));
    // Trace of the letters: the edit read SGZ, W was ticked and G cleared, which leaves W and Z,
    // with the S that was never touched put last. GRUPA and ID_GRPPAR keep their values.
    EXPECT_EQ(value(QStringLiteral("SELECT GPW || '/' || GRUPA || '/' || ID_GRPPAR FROM S_PARW WHERE PAR = '401'")).toString(),
              QStringLiteral("WZS/1/3"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(KlasyfikacjaDb, FlagsTickedDuringAnInsertSurviveTyping)
{
    auto dm = module();
    for (TList list : {TList::ParD, TList::ParW}) {
        data::QueryDataSet& ds = dm->DataSetOf(list);
        data::MemTable& flags = *dm->FlagsOf(list);
        dm->Append(list);
        // The flags are ticked before the fields are typed. If a change of a field reloaded the
        // flags from the row, whose GPW is not yet filled, both ticks would be lost.
        flag(flags, "IsG", true);
        flag(flags, "IsM", true);
        set(ds, "PAR", QStringLiteral("097"));
        set(ds, "NAZWA", QStringLiteral("Wpływy z różnych dochodów"));
        set(ds, "DPOCZ", d(2011, 1, 1));
        set(ds, "UWAGI", QStringLiteral("nowy"));
        EXPECT_TRUE(flagOn(flags, "IsG") && flagOn(flags, "IsM"));
        ASSERT_TRUE(dm->Post(list));
        const QString table = list == TList::ParD ? QStringLiteral("S_PARD") : QStringLiteral("S_PARW");
        // Reading the table that belongs to the list also shows that each list writes to its own:
        // S_PARD or S_PARW.
        EXPECT_EQ(value(QStringLiteral("SELECT GPW FROM %1 WHERE PAR = '097'").arg(table)).toString(), QStringLiteral("GM"));
        // After the post the flags show the stored row again.
        EXPECT_TRUE(flagOn(flags, "IsG") && flagOn(flags, "IsM") && !flagOn(flags, "IsP"));
    }
}

TEST_F(KlasyfikacjaDb, ANameWithAnApostropheIsLockedAndEdited)
{
    // Quotes in the name would end a string literal early if the lock statement carried the name
    // in its text.
    AddChapter(*conn, {.dzial = QStringLiteral("750"), .rozdzial = QStringLiteral("75011"), .hist = 0,
                       .nazwa = QStringLiteral("Dział 'A'"), .dpocz = d(2001, 1, 1), .dkon = kOpenEnd});
    auto dm = module();
    goChapter(*dm, QStringLiteral("750"), QStringLiteral("75011"), 0);
    ASSERT_TRUE(dm->Edit(TList::Rozdz)) << dialogs.texts().join(QLatin1Char('|')).toStdString();

    // The row is held: another workstation cannot write it meanwhile.
    auto other = db.connect();
    // The edit above has not been posted, so its transaction still holds the row, and a write from
    // another connection must fail with a conflict.
    const db::SqlResult r = core::ExecSql(*other, QStringLiteral("UPDATE S_ROZDZ SET NAZWA = 'x' WHERE ROZDZIAL = '75011'"));
    EXPECT_EQ(r.status, db::SqlResult::Status::LockConflict);
    // Ends the refused transaction, so that it can't stand in the way of the post below.
    other->rollback();
    dialogs.clear();

    set(dm->TblRozdz, "NAZWA", QStringLiteral("Dział 'B'"));
    ASSERT_TRUE(dm->Post(TList::Rozdz));
    EXPECT_EQ(chapterColumn("NAZWA", 0, QStringLiteral("75011")).toString(), QStringLiteral("Dział 'B'"));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(KlasyfikacjaDb, TheSecondWorkstationWaitsForTheFirstToCommit)
{
    auto otherConn = db.connect();
    auto first = module();
    // The second module works on its own connection and therefore in its own transactions; on a
    // shared connection the two would not conflict.
    auto second = module(*otherConn);
    struct Row {
        TList list;
        const char* code;
    };
    for (const Row& row : {Row{TList::Rozdz, "75023"}, Row{TList::ParW, "401"}}) {
        // Both modules read the row before either edits it, so the second one's copy is out of
        // date once the first has posted.
        for (TdtmKlasyFb* dm : {first.get(), second.get()}) {
            if (row.list == TList::Rozdz) goChapter(*dm, QStringLiteral("750"), QLatin1String(row.code), 0);
            else go(dm->TblParW, QStringLiteral("PAR"), QLatin1String(row.code), 0);
        }
        dialogs.clear();
        ASSERT_TRUE(first->Edit(row.list));
        EXPECT_FALSE(second->Edit(row.list));
        EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
        // A refused edit must leave the list in browse state, or the user could type into a row
        // that isn't locked.
        EXPECT_EQ(second->DataSetOf(row.list).State(), data::DataSetState::Browse);

        set(first->DataSetOf(row.list), "UWAGI", QStringLiteral("pierwszy"));
        ASSERT_TRUE(first->Post(row.list));
        // The first module's post has committed and released the row. This edit locks it and reads
        // it again, so it starts with the new UWAGI.
        ASSERT_TRUE(second->Edit(row.list)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        set(second->DataSetOf(row.list), "NAZWA", QStringLiteral("drugi"));
        ASSERT_TRUE(second->Post(row.list));
        // Still the one message from the refused edit: the second attempt raised none.
        EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    }
    // The second edit started from the row as the first one left it, so both changes stand.
    EXPECT_EQ(chapterColumn("NAZWA", 0, QStringLiteral("75023")).toString(), QStringLiteral("drugi"));
    // Had the second module written back its old copy, UWAGI would have lost the first one's text.
    EXPECT_EQ(chapterColumn("UWAGI", 0, QStringLiteral("75023")).toString(), QStringLiteral("pierwszy"));
    EXPECT_EQ(value(QStringLiteral("SELECT NAZWA || '/' || UWAGI FROM S_PARW WHERE PAR = '401'")).toString(),
              QStringLiteral("drugi/pierwszy"));
}

TEST_F(KlasyfikacjaDb, AnEditThatCannotLockForAnotherReasonIsRefusedWithTheDatabasesText)
{
    auto dm = module();
    goChapter(*dm, QStringLiteral("750"), QStringLiteral("75023"), 0);
    // The column the list read is gone by the time the edit starts.
    auto other = db.connect();
    // Renaming and committing the column makes the edit's statement fail for a reason that isn't a
    // lock, while the list is still open with the old name.
    other->execute(QStringLiteral("ALTER TABLE S_ROZDZ ALTER COLUMN UWAGI TO UWAGI_STARE"));
    other->commit();
    EXPECT_FALSE(dm->Edit(TList::Rozdz));
    // The error must come through as the database words it, naming the column, and not as the
    // usual message about a locked row.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QStringLiteral("UWAGI"))) << dialogs.shown()[0].text.toStdString();
    EXPECT_EQ(dm->TblRozdz.State(), data::DataSetState::Browse);
}

// A lock conflict while a new chapter is posted stands at once: no other version number is tried.
// The conflict comes from a row another workstation holds that the insert must also write.
TEST_F(KlasyfikacjaDb, ALockConflictAtPostIsNotRetried)
{
    conn->execute(QStringLiteral("CREATE TABLE T_ROZDZ_LOG (N INTEGER)"));
    // The new table has to be committed before a statement can use it, hence a commit here and
    // another after the trigger.
    conn->commit();
    conn->execute(QStringLiteral("INSERT INTO T_ROZDZ_LOG VALUES (0)"));
    // Makes every insert into S_ROZDZ update the single row of the log table, so whoever holds
    // that row blocks the insert.
    conn->execute(QStringLiteral("CREATE TRIGGER T_ROZDZ_AI FOR S_ROZDZ AFTER INSERT AS BEGIN UPDATE T_ROZDZ_LOG SET N = N + 1; END"));
    conn->commit();
    auto holder = db.connect();
    // The update changes no value, but it holds the row until its transaction ends. It is left
    // uncommitted on purpose for the post below.
    holder->execute(QStringLiteral("UPDATE T_ROZDZ_LOG SET N = N"));

    auto dm = module();
    goChapter(*dm, QStringLiteral("750"), QStringLiteral("75023"), 0);
    dm->Append(TList::Rozdz);
    set(dm->TblRozdz, "ROZDZIAL", QStringLiteral("75075"));
    EXPECT_FALSE(dm->Post(TList::Rozdz));
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    EXPECT_EQ(dm->TblRozdz.State(), data::DataSetState::Insert);
    // The number is still 0 and there was one message, so the conflict was not taken for a version
    // number already in use.
    EXPECT_EQ(dm->TblRozdz.FieldByName(QStringLiteral("HIST")).AsInteger(), 0);

    // Frees the log row. The insert is still pending in the list, so the same post can simply be
    // repeated.
    holder->commit();
    ASSERT_TRUE(dm->Post(TList::Rozdz));
    EXPECT_EQ(chapterColumn("DPOCZ", 0, QStringLiteral("75075")).toDate(), d(2011, 10, 1));
}

TEST_F(KlasyfikacjaDb, StatementFailuresOtherThanConflictsAreShownAndRefused)
{
    auto dm = module();
    EXPECT_TRUE(dm->ExecLockSql(QStringLiteral("UPDATE S_ROZDZ SET NAZWA = NAZWA WHERE ROZDZIAL = :R"),
                                {{QStringLiteral("R"), QStringLiteral("60016")}}));
    // Version 1 of 60016 already exists, so renumbering version 0 breaks the unique key.
    EXPECT_FALSE(dm->ExecLockSql(QStringLiteral("UPDATE S_ROZDZ SET HIST = 1 WHERE ROZDZIAL = '60016' AND HIST = 0")));
    // The text can't be converted to a date, which is neither a conflict nor a duplicate, so the
    // engine's own text is shown.
    EXPECT_FALSE(dm->ExecLockSql(QStringLiteral("UPDATE S_ROZDZ SET DPOCZ = 'nie data'")));
    // Two messages for three statements: the first one succeeded and shows nothing.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.texts().first(), core::kUniqueMessage);
    EXPECT_EQ(dialogs.shown()[1].kind, ui::DialogKind::Error);
    EXPECT_TRUE(dialogs.shown()[1].text.contains(QStringLiteral("conversion")));
    conn->rollback();
}

TEST_F(KlasyfikacjaDb, DeleteRemovesTheRowOutright)
{
    auto dm = module();
    goChapter(*dm, QStringLiteral("600"), QStringLiteral("60016"), 1);
    ASSERT_TRUE(dm->Delete(TList::Rozdz));
    // A fresh connection sees the deletion, so it was committed. One of the two versions is left.
    EXPECT_EQ(db.connect()->scalar(QStringLiteral("SELECT COUNT(*) FROM S_ROZDZ WHERE ROZDZIAL = '60016'")).toInt(), 1);
    EXPECT_EQ(dm->TblRozdz.RecordCount(), 1);
    // After the deletion the list stands on the remaining version, number 0.
    EXPECT_EQ(dm->TblRozdz.FieldByName(QStringLiteral("HIST")).AsInteger(), 0);
}

TEST_F(KlasyfikacjaDb, TheViewFilterRereadsTheFourLists)
{
    auto dm = module();
    goChapter(*dm, QStringLiteral("600"), QStringLiteral("60016"), 0);
    // Taken before any filter is set and before 098 is added, for the comparison at the end.
    const int paragraphs = dm->TblParD.RecordCount();
    dm->SetFiltering(true);
    // Turning filtering on without a view filter hides nothing: both versions of 60016 stay.
    EXPECT_EQ(dm->TblRozdz.RecordCount(), 2);

    dm->SetViewFilter({TViewFilterKind::Year, QStringLiteral("2005"), {}});
    // Version 0 runs from 2001 to the end of 2005 and version 1 starts in 2006, so the year 2005
    // leaves just version 0.
    EXPECT_EQ(dm->TblRozdz.RecordCount(), 1);
    EXPECT_EQ(dm->TblRozdz.FieldByName(QStringLiteral("HIST")).AsInteger(), 0);
    dm->SetViewFilter({TViewFilterKind::Date, {}, d(2006, 1, 1)});
    // The date is the first day of version 1 and the day after version 0 ended, so the row shown
    // changes from 0 to 1.
    EXPECT_EQ(dm->TblRozdz.FieldByName(QStringLiteral("HIST")).AsInteger(), 1);
    dm->SetViewFilter({TViewFilterKind::Year, QStringLiteral("rok"), {}});
    // A year that isn't a number filters nothing and isn't an error.
    EXPECT_EQ(dm->TblRozdz.RecordCount(), 2);

    // A row added elsewhere shows after the filter changes: the lists are read again.
    AddParagraph(*conn, {.par = QStringLiteral("098"), .dpocz = d(2011, 1, 1), .dkon = kOpenEnd}, false);
    // One day before 098 begins, so 098 is hidden while 069, valid since 2001, stays.
    dm->SetViewFilter({TViewFilterKind::Date, {}, d(2010, 12, 31)});
    EXPECT_FALSE(dm->TblParD.Locate(QStringLiteral("PAR"), QStringLiteral("098")));  // it starts later
    EXPECT_TRUE(dm->TblParD.Locate(QStringLiteral("PAR"), QStringLiteral("069")));
    dm->SetViewFilter({});
    // An empty filter shows everything again, and the count is one higher because the lists were
    // read anew and now include 098.
    EXPECT_EQ(dm->TblParD.RecordCount(), paragraphs + 1);
}
