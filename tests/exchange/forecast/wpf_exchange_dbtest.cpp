// The forecast between two installations: B's forecast written through the export's pages, read at
// A into the resolution of the same number (or a new one) with its items and values; refusals and
// insert failures leave A as it was.
#include "../WPFFixture.h"
#include "exchange/codec/XMLDataset.h"

#include <QFile>

using namespace tarvo;
using namespace tarvo::exchange;
using tarvo::test::ExchangeDesk;

// Drives the export and import wizards without their windows. Each helper starts the desk, walks
// the pages in order and stops the desk again, on the refusal path too, so one test can move from
// B to A and back. The last export's proposed name and save request stay in members for the test
// to check.
class WPFExchangeDb : public test::WPFExchange {
protected:
    // B's file of the chosen resolution and forecast row; `edit` may change the file's tables.
    QString exportFrom(ExchangeDesk& d, int resolutionRow = 0, int forecastRow = 0,
                       const std::function<void(TWPFExportController&)>& edit = {})
    {
        d.start();
        TWPFExportController w(*d.dm, *d.params);
        // The date format and the clock are fixed so that the file does not vary with the machine
        // or the day.
        w.dateFormat = QStringLiteral("yyyy-MM-dd");
        w.Clock = [] { return QDateTime(QDate(2009, 4, 1), QTime(10, 0)); };
        w.Open();
        w.Next();
        // A row is chosen after the Next that opens its page and before the Next that leaves it.
        // Setting the rows earlier or later would break this link between choice and page.
        w.resolutionRow = resolutionRow;
        w.Next();
        w.forecastRow = forecastRow;
        w.Next();
        // The hook runs once both choices are made, while the file's tables can still be read or
        // changed, and before the step that leads to saving.
        if (edit) edit(w);
        w.Next();
        proposed = w.ProposedName();
        const QString path = d.place.filePath(proposed);
        // Takes the place of the save dialog: it records what the wizard asked for and answers
        // with the proposed name in the desk's own folder.
        w.ChooseSaveFile = [&](const TSaveRequest& r) {
            saveRequest = r;
            return path;
        };
        const TWPFExportOutcome out = w.WriteExportFile();
        // A non-fatal check, since a fatal one cannot be used in a function that returns a value;
        // the desk is therefore stopped even when the export fails.
        EXPECT_EQ(out.label, kWPFExported) << out.error.toStdString();
        d.stop();
        return out.written;
    }
    // A imports a file through the wizard's pages; the last page's text, or "refused".
    QString importInto(ExchangeDesk& d, const QString& file)
    {
        d.start();
        TWPFImportController w(*d.dm, *d.params);
        w.Open();
        w.Next();
        w.fileName = file;
        // A false result means that the file page did not accept the file. The import itself is
        // then never called.
        if (!w.Next()) {
            d.stop();
            return QStringLiteral("refused");
        }
        EXPECT_TRUE(w.Next());
        const QString result = w.ImportForecast();
        d.stop();
        return result;
    }
    // The tests also read the messages of A's imports here, although the service is a member of B.
    ui::ScriptedDialogService& dialogs() { return B.dialogs; }
    QString proposed;
    TSaveRequest saveRequest;
};

TEST_F(WPFExchangeDb, AForecastTravelsWithItsResolutionItemsAndValuesButNotItsNumber)
{
    // B's dictionary row of A100 carries a formula that would empty a table: it travels, and is
    // neither stored nor run at A.
    B.seed().execute(QStringLiteral("UPDATE PB_S_WPF SET SQL = 'DELETE FROM PB_WPF_PROG_WART', NAZWA = 'Dochody B' WHERE ID = 'A100'"));
    // Without the commit the module's own connection would not see the changed dictionary row.
    B.seed().commit();
    const QString file = exportFrom(B);
    EXPECT_TRUE(test::readFileBytes(file).contains("DELETE FROM PB_WPF_PROG_WART"));
    // The name is built from the forecast's number and a date, with the slash and the hyphens
    // turned into underscores: P/1 and 2009-03-01 give P_1_2009_03_01. The date is not that of the
    // fixed clock, which stands at 1 April.
    EXPECT_EQ(proposed, QStringLiteral("ProgWPF_P_1_2009_03_01.xml"));
    EXPECT_EQ(saveRequest.folder, B.exportDir());
    EXPECT_TRUE(saveRequest.filter.isEmpty());
    {
        // The header names the kind, the year and this installation's sender id.
        TExchangeTable header;
        // The header is read straight from the file, so it is checked without relying on the
        // import wizard.
        TXMLDataset xml;
        xml.SetDataSet(kWPFPgHeader, &header, kWPFPgHeaderName);
        xml.LoadFromFile(file);
        ASSERT_EQ(header.RowCount(), 1);
        EXPECT_EQ(header.Value(0, u"Typ_Eksport").toString(), QStringLiteral("WPFPg"));
        EXPECT_EQ(header.Value(0, u"Rok_budzetowy").toString(), QStringLiteral("2009"));
        EXPECT_EQ(header.Value(0, u"id_src").toInt(), 2002);
        // JB must have no value at all; an empty text would be valid and fail here.
        EXPECT_FALSE(header.Value(0, u"JB").isValid());
    }
    ASSERT_EQ(importInto(A, file), kWPFImported) << dialogs().texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().texts().join(QLatin1Char('|')).toStdString();
    // Everything arrives, its number too (so that the same file met again finds it); the code the
    // dictionary lacks too.
    EXPECT_EQ(Forecasts(A).join(QLatin1Char('\n')).toStdString(), Forecasts(B).join(QLatin1Char('\n')).toStdString());
    // The fixed size keeps the comparison above from passing on two empty lists.
    EXPECT_EQ(Forecasts(A).size(), 12);
    EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG WHERE NR = 'P/1'")), 1);
    EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG_POZ WHERE ID_S_POZ = 'X999'")), 1);
    // Neither B's name for the row nor its formula may reach A's dictionary, so both are looked
    // for.
    EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_S_WPF WHERE NAZWA = 'Dochody B' OR SQL LIKE 'DELETE%'")), 0);
    // The new resolution takes its table's defaults.
    EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE NR_U = 'WPF/1/2009' AND TYPSPR = 'PW' AND KOLEJ_U = 1"
                                      " AND STATUS_H = 1 AND DATA_U = DATE '2009-02-20'")),
              1);
}

// The cases share one database and run in order, each starting from what the one before left.
// After the first import A holds one resolution, one forecast and three items; the second case
// relies on them, the third empties that forecast and the fourth meets it filled again. Reordering
// or removing a case changes the expected counts.
TEST_F(WPFExchangeDb, ResolutionAndForecastAreFoundOrMadeAsTheTableSays)
{
    const QString file = exportFrom(B);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString result;
        int resolutions;  // forecast resolutions numbered "WPF/1/2009" at A afterwards
        int forecasts;    // forecasts at A afterwards
        int items;        // items at A afterwards
        QString message;  // a message shown, empty: none
    };
    // The seeding attachment closes whenever A's module connects: taken afresh each time.
    int kp = 0, own = 0, numbered = 0;
    const Case cases[] = {
        {"a plan resolution of the number does not count: a new forecast resolution", [&] {
             // Same number and year but kind KP, which the import must pass over. It is also left
             // out of the count below, which takes only PW and KW.
             kp = test::AddResolution(A.seed(), {QStringLiteral("2009"), 1, QStringLiteral("KP"), 0, QDate(2009, 2, 1), 1, QStringLiteral("WPF/1/2009")},
                                      QStringLiteral("PB_UCHWALY_N"));
         }, kWPFImported, 1, 1, 3, {}},
        // The forecast keeps the file's number: the same file meets it.
        {"the same file again: the resolution and the forecast found, refused, nothing written", [] {}, kWPFImportFailed, 1, 1, 3,
         WPFForecastHoldsItemsText(QStringLiteral("P/1"))},
        {"a forecast of the file's number without items takes them", [&] {
             own = A.seed().scalar(QStringLiteral("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY_N WHERE TYPSPR = 'PW'")).toInt();
             numbered = A.seed().scalar(QStringLiteral("SELECT FIRST 1 ID_WPF_PROG FROM PB_WPF_PROG WHERE NR = 'P/1'")).toInt();
             // The values go first, because they are found through their items; once the items are
             // deleted, this subquery would find nothing and the values would stay behind.
             A.seed().execute(QStringLiteral("DELETE FROM PB_WPF_PROG_WART WHERE IDD IN (SELECT IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :F)"),
                              {{QStringLiteral("F"), numbered}});
             A.seed().execute(QStringLiteral("DELETE FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :F"), {{QStringLiteral("F"), numbered}});
         }, kWPFImported, 1, 1, 3, {}},
        {"a forecast of the file's number holding items is refused, nothing written", [] {}, kWPFImportFailed, 1, 1, 3,
         WPFForecastHoldsItemsText(QStringLiteral("P/1"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Ends the seeding transaction, so that the import sees the prepared rows and is not held
        // up by it.
        A.seed().commit();
        // Messages of the export or of an earlier case would otherwise be joined to this case's
        // text.
        dialogs().clear();
        EXPECT_EQ(importInto(A, file), c.result);
        EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE NR_U = 'WPF/1/2009' AND TYPSPR IN ('PW', 'KW')")), c.resolutions);
        EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG")), c.forecasts);
        EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG_POZ")), c.items);
        EXPECT_EQ(dialogs().texts().join(QLatin1Char('|')), c.message);
    }
    // The three items must hang on the forecast that was emptied in the third case, which shows
    // that it was filled again and not replaced by a new one.
    EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = %1").arg(numbered)), 3);
    // These ids prove that the preparations really added or found their rows; with a zero the
    // cases would have tested nothing.
    EXPECT_GT(kp, 0);
    EXPECT_GT(own, 0);
}

TEST_F(WPFExchangeDb, AResolutionWithoutForecastsTravelsWithZerosEmptyTextsAndZeroDates)
{
    db::Connection& b = B.seed();
    // The added resolution has no forecast. It is the second one in the wizard's list, hence row 1
    // in the export below.
    test::AddResolution(b, {QStringLiteral("2009"), 1, QStringLiteral("KW"), 0, QDate(2009, 5, 5), 1, QStringLiteral("WPF/2/2009")},
                        QStringLiteral("PB_UCHWALY_N"));
    b.commit();
    TExchangeTable prog;
    // The hook changes nothing here; it copies the forecast table out so that its single row can
    // be examined.
    const QString file = exportFrom(B, 1, 0, [&](TWPFExportController& w) { prog = w.FileTable(kWPFPgForecast); });
    // The missing number leaves two underscores side by side, and the missing date appears as the
    // zero date 1899-12-30.
    EXPECT_EQ(proposed, QStringLiteral("ProgWPF__1899_12_30.xml"));
    ASSERT_EQ(prog.RowCount(), 1);
    for (const char16_t* f : {u"ID_WPF_PROG", u"STATUS", u"WERSJA", u"ZATWOPER", u"ID_UCHWALY", u"STARTOPER", u"LASTOPERMOD"})
        EXPECT_EQ(prog.Value(0, QStringView(f)), QVariant(qint64(0))) << QStringView(f).toString().toStdString();
    for (const char16_t* f : {u"NR", u"ROK", u"ROK_OD", u"ROK_DO"}) EXPECT_EQ(prog.Value(0, QStringView(f)).toString(), QString());
    EXPECT_EQ(prog.Value(0, u"DATAZATW").toDate(), QDate(1899, 12, 30));
    EXPECT_EQ(prog.Value(0, u"DATAROZP").toDate(), QDate(1899, 12, 30));
    // These two fields differ from the rest: they carry no value, neither a zero nor a zero date.
    EXPECT_FALSE(prog.Value(0, u"DATAWERYF").isValid());
    EXPECT_FALSE(prog.Value(0, u"WERYFOPER").isValid());

    // Read back: no items, values or dictionary rows; stored as a forecast without approval date.
    ASSERT_EQ(importInto(A, file), kWPFImported);
    // With no items there is just one line. The zero approval date is not stored, while the other
    // zero date arrives as 1899-12-30.
    EXPECT_EQ(Forecasts(A).join(QLatin1Char('\n')).toStdString(), "WPF/2/2009|KW|-||||0|0|-|1899-12-30|-|-|-|-|-");
}

TEST_F(WPFExchangeDb, FilesItCannotTakeAreRefusedOnTheFilePageWithNothingWritten)
{
    const QString file = exportFrom(B);
    // Another budget year.
    QByteArray other = test::readFileBytes(file);
    // Replaces the year throughout the file, in the header as well as in dates and numbers, so the
    // file stays well formed and is refused for its year alone.
    other.replace("2009", "2010");
    const QString otherYear = A.place.filePath(QStringLiteral("other.xml"));
    test::writeFileBytes(otherYear, other);
    const QString plan = A.place.filePath(QStringLiteral("plan.xml"));
    // A readable exchange file of another kind, which must be told apart by its contents, since
    // the import is given only a path.
    QFile::copy(test::sourceDir() + QStringLiteral("/tests/exchange/data/plan_small.xml"), plan);
    const QString cut = A.place.filePath(QStringLiteral("cut.xml"));
    // The first 400 bytes leave the XML broken off in the middle, so it cannot be parsed to the
    // end.
    test::writeFileBytes(cut, test::readFileBytes(file).left(400));
    const struct {
        QString file;
        QString message;  // the start of the message shown
    } cases[] = {
        {otherYear, WPFOtherYearText(QStringLiteral("2010"))},
        {plan, QStringLiteral("Importowany plik zawiera \"Plan Budżetowy\". Wybierz plik zawierający \"Prognoza WPF\"!")},
        {cut, kWPFBadFormat},
        {QString(), kWPFChooseFile},
        {A.place.filePath(QStringLiteral("none.xml")), kWPFNoSuchFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        dialogs().clear();
        EXPECT_EQ(importInto(A, c.file), QStringLiteral("refused"));
        // Exactly one message per refusal. The check is fatal because the next line reads the
        // first text and must not do so on an empty list.
        ASSERT_EQ(dialogs().texts().size(), 1);
        EXPECT_TRUE(dialogs().texts()[0].startsWith(c.message)) << dialogs().texts()[0].toStdString();
        // No resolution of either forecast kind may exist after a refusal, so the counts also show
        // that no earlier case left one behind.
        EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE TYPSPR IN ('PW', 'KW')")), 0);
    }
}

TEST_F(WPFExchangeDb, AValueNamingNoItemIsNotStoredAndEachValueFollowsItsItem)
{
    // The extra row is added to the table before the file is written, so it reaches A as part of
    // an ordinary file. Its item id 888888 belongs to no item in the file.
    const QString file = exportFrom(B, 0, 0, [](TWPFExportController& w) {
        TExchangeTable& v = w.FileTable(kWPFPgValues);
        const int r = v.AppendRow();
        v.SetValue(r, u"IDD_W", qint64(999999));
        v.SetValue(r, u"IDD", qint64(888888));
        v.SetValue(r, u"ROK", QStringLiteral("2009"));
        v.SetValue(r, u"WARTOSC", 77.0);
    });
    ASSERT_EQ(importInto(A, file), kWPFImported);
    // Twelve values of real items remain of the thirteen in the file.
    EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG_WART")), 12);
    EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM PB_WPF_PROG_WART WHERE WARTOSC = 77")), 0);
    // Equal listings show that the values still sit with their own items after the import.
    EXPECT_EQ(Forecasts(A).join(QLatin1Char('\n')).toStdString(), Forecasts(B).join(QLatin1Char('\n')).toStdString());
}

TEST_F(WPFExchangeDb, AnInsertErrorShowsItsRoutinesTextAndLeavesTheDatabaseAsItWas)
{
    const QString file = exportFrom(B);
    db::Connection& a = A.seed();
    // The exception is committed before the trigger is created, because the trigger refers to it
    // by name.
    a.execute(QStringLiteral("CREATE EXCEPTION E_TEST_WART 'wartość odrzucona'"));
    a.commit();
    // Only the value 1100000 is rejected, so the import gets as far as storing values before it
    // fails and has earlier rows to take back.
    a.execute(QStringLiteral("CREATE TRIGGER T_TEST_WART FOR PB_WPF_PROG_WART BEFORE INSERT AS BEGIN"
                             " IF (NEW.WARTOSC = 1100000) THEN EXCEPTION E_TEST_WART; END"));
    a.commit();
    EXPECT_EQ(importInto(A, file), kWPFImportFailed);
    ASSERT_EQ(dialogs().texts().size(), 1);
    EXPECT_TRUE(dialogs().texts()[0].startsWith(kWPFValueInsertError)) << dialogs().texts()[0].toStdString();
    // The resolution, forecast, items and values must all be gone, which holds only if the import
    // undoes its work as a whole. The first entry brings its own WHERE, as the text is appended to
    // the query unchanged.
    for (const char* table : {"PB_UCHWALY_N WHERE TYPSPR = 'PW'", "PB_WPF_PROG", "PB_WPF_PROG_POZ", "PB_WPF_PROG_WART"})
        EXPECT_EQ(Count(A, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), 0) << table;
}
