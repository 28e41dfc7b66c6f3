// Second-generation schedules between two installations: A's version written as a file (names,
// folders, the sent mark, the one run of the transfer program), read at B into a new version of
// the unit's schedule of its date and resolution, the others archived; refusals and failures leave
// both installations as they were.
#include "../HrmFixture.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/schedules2/HrmExport.h"
#include "exchange/schedules2/HrmImport.h"
#include "exchange/transfer/JobList.h"
#include "support/ChildProcess.h"
#include "support/ScriptedReconcileUi.h"

#include <QProcess>

using namespace tarvo;
using namespace tarvo::exchange;
using tarvo::test::ExchangeDesk;

namespace {

// Given to the import wizard as its TransferWait. The wait has no time limit (-1), so the program
// has ended before the test looks at the fetched file and at what was recorded.
bool noWait(QProcess& p)
{
    p.waitForFinished(-1);
    return false;
}

// Expected texts and file names hold Polish letters, so the literals are decoded as UTF-8; read as
// Latin-1 they would match neither the dialogs nor the paths.
QString q(const char* t) { return QString::fromUtf8(t); }

// A file's datasets as the import reads them.
std::array<TExchangeTable, kHrmSlots> readFile(const QString& path)
{
    std::array<TExchangeTable, kHrmSlots> t;
    TXMLDataset xml;
    // Every slot is bound to its table before ReadPackets, which fills the bound tables. The
    // header's name comes from kHrmHeaderName, the other slots take theirs from HrmDataset.
    for (int slot = 0; slot < kHrmSlots; ++slot)
        xml.SetDataSet(slot, &t[size_t(slot)], slot == kHrmHeader ? kHrmHeaderName : QLatin1String(HrmDataset(slot).name));
    xml.ReadPackets(LoadExchangeBytes(path));
    return t;
}

}  // namespace

// Each test writes a file at A through the inherited helpers and hands it to import(), which
// drives THrmImportController at B. What the run leaves behind is read afterwards from the members
// below, from B's dialogs and from B's database.
class HrmExchangeDb : public test::HrmExchange {
protected:
    // B imports a file through the wizard's pages; the last page's text, or where it stayed.
    QString import(const QString& file, std::function<void(THrmImportController&)> onResolutionPage = {},
                   std::function<void(THrmImportController&)> beforeRun = {})
    {
        // B's module must be up before the wizard is built on *B.dm. Each call starts and stops
        // it, so a test can import several times and change B's database in between.
        B.start();
        QString result;
        {
        THrmImportController w(*B.dm, *B.params, ui, q("JAN"));
        w.dateFormat = q("yyyy-MM-dd");
        w.Open();
        w.Next();
        w.fileName = file;
        resolutionPageShown = false;
        // Each page that refuses has its own result text: "refused" is the file page, "stayed on
        // the schedule" the next, "stayed on the resolution" the last that can hold. Otherwise the
        // result is the text Run returns.
        if (!w.Next()) result = q("refused");
        else if (!w.Next()) result = q("stayed on the schedule");
        else {
            // The wizard passes over this page when the resolution is already settled, so
            // onResolutionPage runs only when the wizard really stops here, and the flag tells the
            // test which way it went.
            if (w.Page() == kHrmImportResolution) {
                resolutionPageShown = true;
                if (onResolutionPage) onResolutionPage(w);
                if (!w.Next()) result = q("stayed on the resolution");
            }
            // An empty result means that no page refused. Only then is the summary read and the
            // import run; after a refusal the wizard just ends.
            if (result.isEmpty()) {
                EXPECT_EQ(w.Page(), kHrmImportSummary);
                summary = w.SummaryLines();
                // The last moment before Run: tests hang afterPosition on the wizard here to break
                // the import at a chosen row.
                if (beforeRun) beforeRun(w);
                EXPECT_TRUE(w.Next());
                result = w.Run();
            }
        }
        }  // the wizard ends (rolling back what it left open) before the module goes
        B.stop();
        return result;
    }
    // The lines of schedules() that begin with the given date. A holds schedules of two dates
    // while B receives only the imported one, so comparing A with B needs this filter.
    QStringList lines(ExchangeDesk& d, const char* date, bool withVersion = true)
    {
        QStringList out;
        for (const QString& l : schedules(d, withVersion))
            if (l.startsWith(QLatin1String(date))) out << l;
        return out;
    }
    QString dialogs(ExchangeDesk& d) { return d.dialogs.texts().join(QLatin1Char('|')); }

    // Shared by all imports of one test, so whatever it gathers adds up over them. Tests that
    // check exact dialogs make a ScriptedReconcileUi of their own.
    test::ScriptedReconcileUi ui;
    bool resolutionPageShown = false;
    // Set only when an import reaches the summary page; after a refused import it still holds the
    // lines of the one before.
    QStringList summary;
};

// The full round trip: A's file is checked for its place and content, then imported at B twice.
// The first import fills B's empty dictionaries, the second must find everything already there and
// add only a version.
TEST_F(HrmExchangeDb, AResolutionScheduleTravelsWithItsDictionariesAndIsStoredUnderTheOwnResolution)
{
    const QString f = exportFile(schedule, version);
    // The date 2009-01-20 becomes 2009_01_20 in the path, and the folder's name is repeated in the
    // file's name behind the unit's code.
    EXPECT_EQ(f.toStdString(), (A.exportDir() + q("/SP_12/2009/Harmonogram/Harmonogram_do_XX_1_2009_z_2009_01_20/"
                                                  "SP_12_Harmonogram_do_XX_1_2009_z_2009_01_20.xml"))
                                   .toStdString());
    // What the transfer program recorded of its run. The first entry is 1 after an export; the
    // fetch tested further down leaves 2 there.
    const QStringList rec = A.recorded();
    ASSERT_GE(rec.size(), 1);
    EXPECT_EQ(rec[0], q("1"));
    const QStringList jobs = ReadJobListLines(A.main + kJobListName);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(ParseJobLine(jobs[0])->local, f);
    // The sent mark. Both of A's schedules have a version 1, so the schedule is picked by its
    // date.
    EXPECT_FALSE(scalar(A, "SELECT WYS_DATE FROM PB_HARM_WERSJE WHERE WERSJA = 1 AND ID_HARMONOGRAMY ="
                           " (SELECT ID_HARMONOGRAMY FROM PB_HARMONOGRAMY WHERE DATA_H = DATE '2009-01-20')")
                     .isNull());

    // The file: the version's status in the header, each group, membership and source once, the
    // task with its parent and no pairing markers, the task types as fields alone.
    auto t = readFile(f);
    EXPECT_EQ(t[kHrmHeader].Value(0, u"Typ_Eksport").toString(), kKindSchedule);
    EXPECT_EQ(t[kHrmHeader].Value(0, u"Wersja_Eksport").toString(), q("2"));
    EXPECT_EQ(t[kHrmHeader].Value(0, u"status").toInt(), 1);
    // The header carries A's own id of the unit, not B's.
    EXPECT_EQ(t[kHrmHeader].Value(0, u"JB").toInt(), sp12[&A]);
    EXPECT_EQ(t[kHrmUnit].Value(0, u"ID_SRC").toInt(), 1001);
    EXPECT_EQ(t[kHrmPositions].RowCount(), 3);
    EXPECT_EQ(t[kHrmGroups].RowCount(), 2);
    EXPECT_EQ(t[kHrmParagraphs].RowCount(), 3);
    EXPECT_EQ(t[kHrmSources].RowCount(), 2);
    EXPECT_EQ(t[kHrmResolutions].RowCount(), 1);
    EXPECT_EQ(t[kHrmDetailLevels].RowCount(), 2);
    ASSERT_EQ(t[kHrmTasks].RowCount(), 2);
    // ID_JO is the field that the mapping dialog uses as its marker, setting it to 1 on a paired
    // row. The file must bring it empty, or B would take tasks as paired before anyone paired
    // them.
    for (int r = 0; r < 2; ++r) EXPECT_TRUE(t[kHrmTasks].IsNull(r, t[kHrmTasks].FieldIndex(u"ID_JO")));
    EXPECT_FALSE(t[kHrmTasks].HasField(u"TYP_WPF"));
    EXPECT_FALSE(t[kHrmTasks].HasField(u"CEL"));
    EXPECT_EQ(t[kHrmTaskTypes].FieldCount(), 5);
    EXPECT_EQ(t[kHrmTaskTypes].RowCount(), 0);
    // The mark is set before the file is written, so the version inside the file already carries
    // its sending date.
    EXPECT_FALSE(t[kHrmVersion].IsNull(0, t[kHrmVersion].FieldIndex(u"WYS_DATE")));

    // B has no detail levels: the question, "Tak", the file's levels stored and no difference shown.
    EXPECT_EQ(import(f), kHrmImported) << dialogs(B).toStdString();
    EXPECT_FALSE(resolutionPageShown);
    EXPECT_TRUE(dialogs(B).contains(kHrmNoLevelsQuestion));
    EXPECT_FALSE(dialogs(B).contains(kHrmLevelsDiffer));
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARM_KLAS_B WHERE ROKB = '2009'").toInt(), 2);
    // The lists are joined into one std::string so that a failure prints both texts in full.
    EXPECT_EQ(lines(B, "2009-01-20").join(QLatin1Char('\n')).toStdString(), lines(A, "2009-01-20").join(QLatin1Char('\n')).toStdString());
    // This is B's only schedule so far, so no WHERE is needed. It must point at B's resolution id,
    // since ids differ between the installations.
    EXPECT_EQ(scalar(B, "SELECT h.ID_UCHWALY FROM PB_HARMONOGRAMY h").toInt(), resolution[&B]);
    // The version belongs to the user who imports at B, not to the one who wrote it at A.
    EXPECT_EQ(scalar(B, "SELECT START_USER FROM PB_HARM_WERSJE").toInt(), B.user);
    // Parent and child are joined at B and checked by code: ZAD_PARENT must hold the parent's new
    // id at B, not the id that stood in the file.
    EXPECT_EQ(scalar(B, "SELECT p.KOD_Z FROM PB_ZADANIA z JOIN PB_ZADANIA p ON p.ID_ZADANIA = z.ZAD_PARENT WHERE z.KOD_Z = 'ZAD-1'").toString(),
              q("PRG"));
    // The file has no TYP_WPF field, as checked above, so the task is stored without a value
    // there.
    EXPECT_TRUE(scalar(B, "SELECT TYP_WPF FROM PB_ZADANIA WHERE KOD_Z = 'ZAD-1'").isNull());
    // GR01 paired by its code and given the paragraph it lacked; GR02 added with its own.
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR IN ('GR01', 'GR02')").toInt(), 2);
    // The inner query sorts before LIST joins the rows: by group code, then by paragraph. So 421
    // and 426 are GR01's and 430 is GR02's.
    EXPECT_EQ(scalar(B, "SELECT LIST(p.PAR, ',') FROM (SELECT p.PAR FROM PB_GRUPY_PAR p JOIN PB_S_GRUPY_PAR_X g ON g.ID_GRPAR = p.ID_GRPAR"
                        " WHERE g.KOD_GRPAR IN ('GR01', 'GR02') ORDER BY g.KOD_GRPAR, p.PAR) p")
                  .toString(),
              q("421,426,430"));
    EXPECT_TRUE(summary.contains(q("Nazwa jednostki, do której są importowane dane: Szkoła Podstawowa nr 12")));
    EXPECT_TRUE(summary.contains(q("Status harmonogramu : roboczy")));

    // The same version again: a second version of the same schedule, the first archived; the
    // levels now stored are compared without a warning.
    B.dialogs.clear();
    EXPECT_EQ(import(f), kHrmImported);
    EXPECT_FALSE(dialogs(B).contains(kHrmNoLevelsQuestion));
    EXPECT_FALSE(dialogs(B).contains(kHrmLevelsDiffer));
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARMONOGRAMY").toInt(), 1);
    // Each pair is version:status. Version 1 went to 10, archived, and version 2 carries the 1
    // that stands in the file's header.
    EXPECT_EQ(scalar(B, "SELECT LIST(w.WERSJA || ':' || w.STATUS, ',') FROM (SELECT WERSJA, STATUS FROM PB_HARM_WERSJE ORDER BY WERSJA) w")
                  .toString(),
              q("1:10,2:1"));
    // Still two paragraphs after the second import: those the group already has are not added
    // again.
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_GRUPY_PAR p JOIN PB_S_GRUPY_PAR_X g ON g.ID_GRPAR = p.ID_GRPAR WHERE g.KOD_GRPAR = 'GR01'")
                  .toInt(),
              2);
}

TEST_F(HrmExchangeDb, WithoutRecognitionByNameTheResolutionIsChosenByHandAndMustBeChosen)
{
    const QString f = exportFile(schedule, version);
    // With this switch off the file's resolution is not paired by its name, so the wizard has to
    // stop on the resolution page.
    B.params->Roz_uchw_nazw = false;
    B.params->Save();
    // Next without a pair stays with its message; "Cofnij " undoes a pair.
    EXPECT_EQ(import(f,
                     [&](THrmImportController& w) {
                         ASSERT_EQ(w.FileResolutions().size(), 1u);
                         ASSERT_EQ(w.OwnResolutions().size(), 1u);
                         // Both arguments are positions in the lists just counted: the first file
                         // resolution is paired with the first of B's own.
                         w.AssignResolution(0, 0);
                         EXPECT_TRUE(w.UnpairedFileResolutions().empty());
                         EXPECT_EQ(w.OwnResolution(), resolution[&B]);
                         w.UndoResolutions();
                         // Zero means that no resolution is chosen. The callback leaves the wizard
                         // in that state, so the Next that follows must refuse.
                         EXPECT_EQ(w.OwnResolution(), 0);
                     }),
              q("stayed on the resolution"));
    EXPECT_TRUE(resolutionPageShown);
    EXPECT_TRUE(dialogs(B).contains(kHrmResolutionsUnfinished));
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARMONOGRAMY").toInt(), 0);

    // The same pairing, this time not undone, lets the import through.
    EXPECT_EQ(import(f, [](THrmImportController& w) { w.AssignResolution(0, 0); }), kHrmImported);
    EXPECT_EQ(scalar(B, "SELECT h.ID_UCHWALY FROM PB_HARMONOGRAMY h").toInt(), resolution[&B]);

    // Without an adopted resolution of the year the page cannot be left, and says nothing.
    auto b = B.db.connect();
    // Status 1 on every resolution leaves none adopted, so the list offered on the page is empty
    // and there is nothing to pair with.
    b->execute(q("UPDATE PB_UCHWALY SET STATUS = 1"));
    b->commit();
    b->close();
    B.dialogs.clear();
    EXPECT_EQ(import(f, [](THrmImportController& w) { EXPECT_TRUE(w.OwnResolutions().empty()); }), q("stayed on the resolution"));
    // The dialogs were cleared just before this import, so the message of the first attempt cannot
    // be mistaken for a new one.
    EXPECT_FALSE(dialogs(B).contains(kHrmResolutionsUnfinished));
}

// With the transfer off the export asks where to save instead of starting the program. The version
// as of a date has no resolution, and the test follows that through the proposed name, the file,
// B's tables and the choice of schedule at B.
TEST_F(HrmExchangeDb, AScheduleAsOfADateTravelsWithoutResolutionAndJoinsTheScheduleOfItsDate)
{
    A.params->WysFTP = false;
    A.params->Save();
    // The save dialog proposes the whole name in the exchange folder; cancelled: no mark, no file.
    TSaveRequest asked;
    THrmExportOutcome out = exportVersion(byDate, byDateVersion, [&](THrmExportController& w) {
        // An empty name from the dialog means cancelled. The request is kept so that the proposed
        // name and folder can be checked after the export has returned.
        w.ChooseSaveFile = [&](const TSaveRequest& r) {
            asked = r;
            return QString();
        };
    });
    // The name ends in "do_" with nothing after it, because this schedule has no resolution to
    // name.
    EXPECT_EQ(asked.name, q("Harmonogram_SP_12_2009_06_30_do_.xml"));
    EXPECT_EQ(asked.folder, A.exportDir());
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.written);
    // Version 1 with status 9 is the one as of a date; version 1 of the resolution's schedule has
    // status 1, so the two conditions together pick a single row.
    EXPECT_TRUE(scalar(A, "SELECT WYS_DATE FROM PB_HARM_WERSJE WHERE WERSJA = 1 AND STATUS = 9").isNull());
    EXPECT_TRUE(A.filesUnder(A.exportDir()).isEmpty());

    const QString chosen = A.place.filePath(q("harmonogram.xml"));
    out = exportVersion(byDate, byDateVersion, [&](THrmExportController& w) { w.ChooseSaveFile = [&](const TSaveRequest&) { return chosen; }; });
    ASSERT_TRUE(out.written) << out.error.toStdString();
    // With the transfer off nothing is recorded: the program was not started.
    EXPECT_TRUE(A.recorded().isEmpty());
    EXPECT_FALSE(scalar(A, "SELECT WYS_DATE FROM PB_HARM_WERSJE WHERE WERSJA = 1 AND STATUS = 9").isNull());
    auto t = readFile(chosen);
    EXPECT_EQ(t[kHrmResolutions].RowCount(), 0);
    EXPECT_EQ(t[kHrmHeader].Value(0, u"status").toInt(), 9);

    // Page 4 passed over, no resolution; the approval of 1 January 2000 stands for none.
    EXPECT_EQ(import(chosen), kHrmImported) << dialogs(B).toStdString();
    EXPECT_FALSE(resolutionPageShown);
    EXPECT_TRUE(scalar(B, "SELECT ID_UCHWALY FROM PB_HARMONOGRAMY WHERE DATA_H = DATE '2009-06-30'").isNull());
    EXPECT_TRUE(scalar(B, "SELECT ZATW_DATE FROM PB_HARM_WERSJE").isNull());
    EXPECT_EQ(scalar(B, "SELECT STATUS FROM PB_HARM_WERSJE").toInt(), 9);
    EXPECT_TRUE(summary.contains(q("Status harmonogramu : zatwierdzony")));

    // A file as of the date of B's resolution schedule joins that schedule (by its date alone).
    A.params->WysFTP = true;
    A.params->Save();
    ASSERT_EQ(import(exportFile(schedule, version)), kHrmImported);
    auto a = A.db.connect();
    // Moves A's schedule without a resolution onto the date of the one that has a resolution; the
    // empty ID_UCHWALY picks it out.
    a->execute(q("UPDATE PB_HARMONOGRAMY SET DATA_H = DATE '2009-01-20' WHERE ID_UCHWALY IS NULL"));
    a->commit();
    a->close();
    EXPECT_EQ(import(exportFile(byDate, byDateVersion)), kHrmImported);
    // Two versions under the schedule that has a resolution: its own from the earlier import and
    // the one just joined to it by date. Had the import made a schedule without a resolution, the
    // count would be 1.
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARM_WERSJE w JOIN PB_HARMONOGRAMY h ON h.ID_HARMONOGRAMY = w.ID_HARMONOGRAMY"
                        " WHERE h.DATA_H = DATE '2009-01-20' AND h.ID_UCHWALY IS NOT NULL")
                  .toInt(),
              2);
}

TEST_F(HrmExchangeDb, UnpairedTasksSourcesAndGroupsAreStoredAsZero)
{
    // Positions naming a task outside its dates, a source and a group that the file does not bring.
    auto a = A.db.connect();
    // Ids that match no source and no group, so the file holds the references but no rows for B to
    // pair them with.
    a->execute(q("UPDATE PB_HARM_POS SET ID_ZF = 999999, ID_GR_PAR = 888888 WHERE PAR = '430'"));
    // The task now begins in 2010, after the schedule's date of 2009-01-20, so it stays out of the
    // file. Its parent goes with it, which is why the file has no tasks at all.
    a->execute(q("UPDATE PB_ZADANIA SET DATAH_OD = DATE '2010-01-01' WHERE KOD_Z = 'ZAD-1'"));
    a->commit();
    a->close();
    const QString f = exportFile(schedule, version);
    EXPECT_EQ(readFile(f)[kHrmTasks].RowCount(), 0);
    ASSERT_EQ(import(f), kHrmImported) << dialogs(B).toStdString();
    // Joining with || gives NULL as soon as one part is NULL, so "0:0:0" proves that all three
    // were stored as zeros and not left empty.
    EXPECT_EQ(scalar(B, "SELECT ID_ZADANIA || ':' || ID_ZF || ':' || ID_GR_PAR FROM PB_HARM_POS WHERE PAR = '430'").toString(), q("0:0:0"));
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARM_POS WHERE ID_ZADANIA <> 0").toInt(), 0);
    // Losing its references does not drop a position: all three are stored.
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARM_POS").toInt(), 3);
}

TEST_F(HrmExchangeDb, FilesOfOtherKindsYearsAndTheFirstGenerationAreRefusedWithNothingStored)
{
    // Writes a file that has a header and no other dataset, of the given kind and year. Both are
    // part of the file's name, so the cases do not overwrite each other. The kind alone must be
    // enough for a refusal.
    auto headerOnly = [&](const QString& kind, const QString& year) {
        THeaderValues v;
        v.rokBudzetowy = year;
        v.dataEksportu = QDateTime(QDate(2009, 3, 17), QTime(14, 5, 9));
        v.typEksport = kind;
        v.wersjaEksport = q("2");
        TExchangeTable header = TExchangeHeader::Make(THeaderLayout::Standard, v);
        const QString path = B.place.filePath(kind + year + q(".xml"));
        TXMLDataset xml;
        xml.SetDataSet(0, &header, kHrmHeaderName);
        xml.SaveToFile(path);
        return path;
    };
    const QString firstGeneration = B.place.filePath(q("hrm1.xml"));
    QFile::copy(test::sourceDir() + q("/tests/exchange/data/hrm_first_generation.xml"), firstGeneration);
    const QString f = exportFile(schedule, version);
    QString otherYear = B.place.filePath(q("2010.xml"));
    {
        QByteArray bytes = test::readFileBytes(f);
        // Changes the year in the raw bytes wherever a whole value is exactly 2009; dates and
        // names that merely contain 2009 keep it. The rest stays a complete file, so only the year
        // can be the reason for the refusal.
        bytes.replace("<![CDATA[\r\n2009\r\n]]>", "<![CDATA[\r\n2010\r\n]]>");
        // The file is closed at the end of this block, which puts the bytes on disk before any
        // import reads them.
        QFile out(otherYear);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const struct {
        QString file;
        QString text;
    } cases[] = {
        {headerOnly(q("Jedn"), q("2009")), q("Importowany plik zawiera \"Przewidywane Wykonanie\". Wybierz plik zawierający \"Harmonogram\"!")},
        {headerOnly(q("Nagl"), q("2009")), q("Importowany plik zawiera \"Przewidywane Wykonanie\". Wybierz plik zawierający \"Harmonogram\"!")},
        {headerOnly(q("Zatw"), q("2009")), q("Importowany plik zawiera \"Przewidywane Wykonanie\". Wybierz plik zawierający \"Harmonogram\"!")},
        {headerOnly(q("Slw"), q("2009")), q("Importowany plik zawiera \"Słownik\". Wybierz plik zawierający \"Harmonogram\"!")},
        {headerOnly(q("bud"), q("2009")), q("Importowany plik zawiera \"Plan Budżetowy\". Wybierz plik zawierający \"Harmonogram\"!")},
        {headerOnly(q("WnJB"), q("2009")), q("Importowany plik zawiera \"Wniosek\". Wybierz plik zawierający \"Harmonogram\"!")},
        {firstGeneration, kHrmFirstGeneration},
        {otherYear, HrmOtherYearText(q("2010"))},
        // Kind "Hrm" whose datasets are missing: the format message, before any value is read.
        {headerOnly(q("Hrm"), q("2009")), kHrmBadFormat},
    };
    // The dialogs are cleared for each case so that first() is the message of this file. Only its
    // beginning is compared.
    for (const auto& c : cases) {
        B.dialogs.clear();
        EXPECT_EQ(import(c.file), q("refused")) << c.file.toStdString();
        ASSERT_FALSE(B.dialogs.texts().isEmpty()) << c.file.toStdString();
        EXPECT_TRUE(B.dialogs.texts().first().startsWith(c.text)) << B.dialogs.texts().first().toStdString();
    }
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARMONOGRAMY").toInt(), 0);
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARM_KLAS_B").toInt(), 0);

    // No detail levels and "Nie": refused without a further message, nothing stored.
    B.dialogs.clear();
    // Answers "Nie" to the question about the detail levels that B does not have yet.
    B.dialogs.answer(ui::Button::No);
    EXPECT_EQ(import(f), q("refused"));
    EXPECT_EQ(B.dialogs.texts(), QStringList{kHrmNoLevelsQuestion});
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARM_KLAS_B").toInt(), 0);
}

TEST_F(HrmExchangeDb, TheFirstGenerationIsToldApartByItsHeader)
{
    std::array<TExchangeTable, kHrmSlots> t;
    TXMLDataset xml;
    for (int slot = 0; slot < kHrmSlots; ++slot) xml.SetDataSet(slot, &t[size_t(slot)], QString());
    xml.ReadPackets(LoadExchangeBytes(test::sourceDir() + q("/tests/exchange/data/hrm_first_generation.xml")));
    // The real first-generation file is recognised from its header table alone; no other dataset
    // is passed in.
    EXPECT_TRUE(IsFirstGenerationSchedule(t[kHrmHeader]));
    EXPECT_FALSE(IsFirstGenerationSchedule(TExchangeHeader::Make(THeaderLayout::Standard)));
    // Either field alone marks it.
    for (const char* field : {"id_Uchwaly", "HKlB"}) {
        // A new header for each field, so that neither can pass thanks to the other.
        TExchangeTable h = TExchangeHeader::Make(THeaderLayout::Standard);
        h.AddField(QLatin1String(field), TFieldType::Integer);
        EXPECT_TRUE(IsFirstGenerationSchedule(h)) << field;
    }
}

TEST_F(HrmExchangeDb, ALaterFileWithADetailLevelWeLackWarnsOnceAndIsImported)
{
    const QString f = exportFile(schedule, version);
    ASSERT_EQ(import(f), kHrmImported);
    auto a = A.db.connect();
    // A's levels change after B has stored the first ones. B still has DZIAL;ROZDZIAL;PAR for W
    // while the next file brings DZIAL;ROZDZIAL.
    a->execute(q("UPDATE PB_HARM_KLAS_B SET KLAS_B = 'DZIAL;ROZDZIAL' WHERE PRZEPLYW = 'W'"));
    a->execute(q("UPDATE PB_HARM_KLAS_B SET KLAS_B = 'ROZDZIAL' WHERE PRZEPLYW = 'D'"));
    a->commit();
    a->close();
    B.dialogs.clear();
    EXPECT_EQ(import(exportFile(schedule, version)), kHrmImported);
    // Both levels were changed at A, yet the warning is shown once for the file, not once for each
    // level.
    EXPECT_EQ(B.dialogs.texts().count(kHrmLevelsDiffer), 1) << dialogs(B).toStdString();
    // Compared, never replaced.
    EXPECT_EQ(scalar(B, "SELECT KLAS_B FROM PB_HARM_KLAS_B WHERE PRZEPLYW = 'W'").toString(), q("DZIAL;ROZDZIAL;PAR"));
}

TEST_F(HrmExchangeDb, ExportFailuresAndLocksLeaveNoMarkAndNoFile)
{
    // The unit's folder cannot be made (a file stands in its place): the failure, no mark, no run.
    QDir().mkpath(A.exportDir());
    {
        // An empty file named like the unit's folder makes creating that folder fail. The block
        // closes it before the export tries.
        QFile block(A.exportDir() + q("/SP_12"));
        ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    }
    THrmExportOutcome out = exportVersion(schedule, version);
    EXPECT_FALSE(out.written);
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_TRUE(A.recorded().isEmpty());
    EXPECT_TRUE(scalar(A, "SELECT WYS_DATE FROM PB_HARM_WERSJE WHERE ID_HARMONOGRAMY = (SELECT ID_HARMONOGRAMY FROM PB_HARMONOGRAMY"
                          " WHERE DATA_H = DATE '2009-01-20')")
                    .isNull());
    // Out of the way again, so that the next two exports fail for their own reasons and not for
    // this one.
    QFile::remove(A.exportDir() + q("/SP_12"));

    // The writing fails after the mark: the mark rolled back.
    out = exportVersion(schedule, version, [](THrmExportController& w) {
        // Thrown once the mark is set but before the file exists. The text must reach the
        // outcome's error unchanged.
        w.BeforeWrite = [](const QString&) { throw std::runtime_error("dysk pełny"); };
    });
    EXPECT_FALSE(out.written);
    EXPECT_EQ(out.error, q("dysk pełny"));
    EXPECT_TRUE(A.recorded().isEmpty());
    EXPECT_TRUE(scalar(A, "SELECT WYS_DATE FROM PB_HARM_WERSJE WHERE ID_HARMONOGRAMY = (SELECT ID_HARMONOGRAMY FROM PB_HARMONOGRAMY"
                          " WHERE DATA_H = DATE '2009-01-20')")
                    .isNull());

    // Another desk holds the version: the shared message, no file.
    auto other = A.desk();
    // The update is left uncommitted, so its lock on the version lasts through the export. The
    // export cannot set its mark and gives up before writing anything.
    other->execute(q("UPDATE PB_HARM_WERSJE SET UWAGI = 'w edycji' WHERE ID_HARM_WERSJE = :V"), {{q("V"), version}});
    out = exportVersion(schedule, version);
    other->rollback();
    other->close();
    EXPECT_FALSE(out.written);
    EXPECT_EQ(out.error, db::kLockConflictMessage);
    EXPECT_TRUE(A.filesUnder(A.exportDir()).isEmpty());

    // A schedule whose versions are all archived keeps the choice page.
    auto a = A.db.connect();
    // Status 10 is archived. It was the schedule's only version left to offer, so the list on the
    // choice page becomes empty.
    a->execute(q("UPDATE PB_HARM_WERSJE SET STATUS = 10 WHERE ID_HARM_WERSJE = :V"), {{q("V"), version}});
    a->commit();
    a->close();
    auto w = exporter();
    w->Next();
    choose(*w, schedule, version);
    EXPECT_TRUE(w->Versions().empty());
    // Next returns the text that explains why the page stays.
    EXPECT_EQ(w->Next(), std::optional<QString>(kHrmChooseSchedule));
    EXPECT_EQ(w->Page(), kHrmPageChoice);
    // The wizard must go before A's module that it works on is stopped.
    w.reset();
    A.stop();
}

TEST_F(HrmExchangeDb, AFailedPositionOrALockedLiveVersionLeavesTheOrganAsItWas)
{
    const QString f = exportFile(schedule, version);

    // The second position fails: nothing of the schedule, its levels or its pairs is kept.
    EXPECT_EQ(import(f, {},
                     [](THrmImportController& w) {
                         // Rows count from zero, so r == 1 is the second position: the first is
                         // already written when the error comes, and the rollback has something to
                         // undo.
                         w.afterPosition = [](int r) {
                             if (r == 1) throw db::DbError(QStringLiteral("zapis pozycji przerwany"));
                         };
                     }),
              kHrmImportFailed);
    // PB_HARM_KLAS_B belongs in this list: the levels were accepted back on the file page, yet
    // they must vanish with the failed run.
    for (const char* table : {"PB_HARMONOGRAMY", "PB_HARM_WERSJE", "PB_HARM_POS", "PB_HARM_KLAS_B", "PB_MAPOWANIE", "PB_MAPOWANIE_GPAR"})
        EXPECT_EQ(scalar(B, (std::string("SELECT COUNT(*) FROM ") + table).c_str()).toInt(), 0) << table;

    ASSERT_EQ(import(f), kHrmImported);
    const QStringList before = schedules(B);
    // Another desk holds the live version the import archives: the shared message, rolled back.
    auto other = B.desk();
    // B holds a single version here, so the update without a WHERE locks exactly the one that the
    // import has to archive. It stays uncommitted until the import has failed.
    other->execute(q("UPDATE PB_HARM_WERSJE SET UWAGI = 'w edycji'"));
    B.dialogs.clear();
    EXPECT_EQ(import(f), kHrmImportFailed);
    other->rollback();
    other->close();
    EXPECT_TRUE(dialogs(B).contains(db::kLockConflictMessage)) << dialogs(B).toStdString();
    EXPECT_EQ(schedules(B).join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
}

// Run only as the child of the test below: B's import of the file, stopped after its second
// position until it is killed.
TEST(HrmImportKill, ChildImportsUntilKilled)
{
    // In an ordinary run of the whole program this test has no parent and is skipped; without the
    // check it would look for a database that the environment does not name.
    if (!test::IsChild("ChildImportsUntilKilled")) GTEST_SKIP() << "the child of AnImportKilledAmidItsPositionsLeavesTheOrganAsItWas";
    test::MainDesk d;
    const QFileInfo file(qEnvironmentVariable("TARVO_CHILD_DB"));
    // The one path from the environment is split as the configuration wants it: the folder with a
    // closing slash, and the file name.
    d.cfg.DBPath = file.absolutePath() + QLatin1Char('/');
    d.cfg.DBBase = file.fileName();
    auto dm = d.connect();
    ASSERT_TRUE(dm);
    ASSERT_TRUE(dm->SetYear(q("2009")));
    core::TParamsPB params(qEnvironmentVariable("TARVO_CHILD_INI"), nullptr, qEnvironmentVariable("TARVO_CHILD_MAIN"));
    params.Load();
    test::ScriptedReconcileUi ui;
    {
        THrmImportController w(*dm, params, ui, q("JAN"));
        w.Open();
        w.Next();
        w.fileName = qEnvironmentVariable("TARVO_CHILD_FILE");
        // The three steps leave the file, schedule and summary pages; the resolution page is
        // passed over because the resolution pairs by name.
        ASSERT_TRUE(w.Next());
        ASSERT_TRUE(w.Next());
        ASSERT_TRUE(w.Next());
        w.afterPosition = [](int r) {
            if (r < 1) return;
            // The parent is told only after the second position is written, and then the child
            // waits inside the import. The transaction is therefore still open when the kill
            // comes.
            test::TellParent(q("pozycje"));
            test::WaitToBeKilled();
        };
        w.Run();
    }
    // Reached only if Run came back, which means that the import never got to the waiting point.
    ADD_FAILURE() << "the import ended before its second position";
}

TEST_F(HrmExchangeDb, AnImportKilledAmidItsPositionsLeavesTheOrganAsItWas)
{
    const QString f = exportFile(schedule, version);
    // The seeding attachment ends before the child attaches.
    B.start();
    B.stop();
    // One "table=count" line for each table that an import may write. Some dictionaries at B have
    // rows from the start, so the counts are compared with earlier ones and not with zero.
    auto counts = [&] {
        QStringList out;
        for (const char* table : {"PB_HARMONOGRAMY", "PB_HARM_WERSJE", "PB_HARM_POS", "PB_HARM_KLAS_B", "PB_MAPOWANIE", "PB_MAPOWANIE_ZF",
                                  "PB_MAPOWANIE_GPAR", "PB_S_GRUPY_PAR_X", "PB_GRUPY_PAR", "PB_ZADANIA", "PB_S_ZRFIN"})
            out << QLatin1String(table) + QLatin1Char('=') + scalar(B, (std::string("SELECT COUNT(*) FROM ") + table).c_str()).toString();
        return out;
    };
    const QStringList before = counts();
    QTemporaryDir locks;
    test::ChildProcess child;
    QProcessEnvironment env;
    env.insert(q("TARVO_CHILD_DB"), B.db.path());
    env.insert(q("TARVO_CHILD_INI"), B.params->IniFileName);
    env.insert(q("TARVO_CHILD_MAIN"), B.main);
    env.insert(q("TARVO_CHILD_FILE"), f);
    child.Start(q("HrmImportKill.ChildImportsUntilKilled"), locks.filePath(q("engine")), env);
    // The kill proves something only if rows were already written, so the parent first waits for
    // the child's word.
    ASSERT_TRUE(child.WaitFor(q("pozycje"), 180000)) << child.Output().join(QLatin1Char('\n')).toStdString() << child.Errors().toStdString();
    child.Kill();
    // Confirms that the child was cut off and did not finish by itself.
    EXPECT_TRUE(child.Crashed());
    EXPECT_EQ(counts(), before);
    // The same file again goes through.
    EXPECT_EQ(import(f), kHrmImported) << dialogs(B).toStdString();
    EXPECT_EQ(lines(B, "2009-01-20").join(QLatin1Char('\n')).toStdString(), lines(A, "2009-01-20").join(QLatin1Char('\n')).toStdString());
}

TEST_F(HrmExchangeDb, AnApprovalDateOnOrBeforeTheFirstOfJanuary2000OrNoneIsStoredAsNone)
{
    // The limit is midnight of 1 January 2000, that moment included: 2000-01-01 00:00 is stored as
    // none, while 08:30 on the same day is later and kept.
    const struct {
        const char* sent;  // A's ZATW_DATE
        QDate stored;      // B's
    } cases[] = {
        {"NULL", QDate()},
        {"TIMESTAMP '2000-01-01 00:00:00'", QDate()},
        {"TIMESTAMP '1999-12-31 00:00:00'", QDate()},
        {"TIMESTAMP '2000-01-01 08:30:00'", QDate(2000, 1, 1)},
        {"TIMESTAMP '2009-07-01 00:00:00'", QDate(2009, 7, 1)},
    };
    for (const auto& c : cases) {
        auto a = A.db.connect();
        // The date goes in as SQL text because one case is the word NULL and the others are
        // TIMESTAMP literals; only the version's id is bound.
        a->execute(q("UPDATE PB_HARM_WERSJE SET ZATW_DATE = %1 WHERE ID_HARM_WERSJE = :V").arg(QLatin1String(c.sent)), {{q("V"), byDateVersion}});
        a->commit();
        a->close();
        ASSERT_EQ(import(exportFile(byDate, byDateVersion)), kHrmImported) << c.sent;
        // The highest id is the version just imported. The cast drops the time, so 08:30 compares
        // equal to the plain date, and an empty value turns into an invalid QDate like the
        // expected one.
        EXPECT_EQ(scalar(B, "SELECT CAST(ZATW_DATE AS DATE) FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = (SELECT MAX(ID_HARM_WERSJE) FROM PB_HARM_WERSJE)")
                      .toDate(),
                  c.stored)
            << c.sent;
    }
    // Each file a new version of the one schedule, the earlier ones archived.
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARM_WERSJE WHERE STATUS = 10").toInt(), 4);
}

TEST_F(HrmExchangeDb, WithTransferOnTheImportFetchesTheUnitsFileFromTheScheduleFolder)
{
    const QString sent = exportFile(schedule, version);
    B.params->WysFTP = true;
    B.params->FTPFolderRoot = q("/wymiana");
    // The folder is built from the named parts: the unit's code, the year and the type give
    // /SP_12/2009/Harmonogram under the root /wymiana, and "Brak" adds nothing.
    B.params->FTPFolder = q("/Kod jednostki/Rok budżetowy/Typ uchwaly/Brak");
    B.params->Save();
    // The program leaves the fetched file in B's exchange folder and names it.
    QDir().mkpath(B.exportDir());
    const QString fetched = B.exportDir() + q("/SP_12_Harmonogram.xml");
    ASSERT_TRUE(QFile::copy(sent, fetched));
    // Tells the transfer program used in the tests which file to report as fetched; it holds for
    // this test only.
    test::ScopedEnv leave("FAKE_TRANSFER_FETCHED", fetched);
    B.start();
    {
        THrmImportController w(*B.dm, *B.params, ui, q("JAN"));
        w.TransferWait = noWait;
        w.Open();
        ASSERT_TRUE(w.TransferOn());
        ASSERT_TRUE(w.FetchForUnit(q("SP 12")));
        // Canonical paths are compared because the same file may be spelled differently, for
        // instance through a symbolic link.
        EXPECT_EQ(QFileInfo(w.fileName).canonicalFilePath(), QFileInfo(fetched).canonicalFilePath());
        const QStringList rec = A.recorded();
        ASSERT_GE(rec.size(), 3);
        EXPECT_EQ(rec[0], q("2"));
        // The job line: the unit's remote folder of schedules, then the local exchange folder.
        EXPECT_TRUE(rec.last().startsWith(q("/wymiana/SP_12/2009/Harmonogram|"))) << rec.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(rec.last().trimmed().endsWith(QLatin1Char('|') + B.exportDir())) << rec.last().toStdString();
        w.Next();
        EXPECT_TRUE(w.Next());
        EXPECT_TRUE(w.Next());
        EXPECT_TRUE(w.Next());
        EXPECT_EQ(w.Run(), kHrmImported);
    }
    B.stop();
    EXPECT_EQ(lines(B, "2009-01-20").join(QLatin1Char('\n')).toStdString(), lines(A, "2009-01-20").join(QLatin1Char('\n')).toStdString());
}

TEST_F(HrmExchangeDb, TheMappingDialogsTickedOnTheSchedulePageOpenAndAnUnfinishedOneKeepsThePageWithNothingKept)
{
    const QString f = exportFile(schedule, version);
    // Each dialog given up: the page stays with the step's text, nothing of the run is kept (the
    // detail levels taken on the file page neither).
    const struct {
        bool tasks, sources;
        QString before, failure;
    } cases[] = {
        {true, false, q("W importowanym zbiorze występują zadania nieuzgodnione z zadaniami w bazie danych. Zostanie otwarta formatka uzgodnień"),
         q("Procedura uzgadniania zadań nie została w pełni ukończona! Nie można dalej kontynuować importu.")},
        {false, true,
         q("W importowanym zbiorze występują źródła finansowania nieuzgodnione z źródłami w bazie danych. Zostanie otwarta formatka uzgodnień"),
         q("Procedura uzgadniania źródel finansowania nie została w pełni ukończona! Nie można dalej kontynuować importu.")},
    };
    for (const auto& c : cases) {
        // A new object for each case, with no handler set, so the dialog that opens is given up,
        // and the lists hold the messages of this case alone.
        test::ScriptedReconcileUi scripted;
        B.start();
        {
            THrmImportController w(*B.dm, *B.params, scripted, q("JAN"));
            w.Open();
            w.Next();
            w.fileName = f;
            ASSERT_TRUE(w.Next());
            // The ticks belong to the schedule page, so they are set after the file page is left
            // and before the Next that acts on them.
            w.showTaskMapping = c.tasks;
            w.showSourceMapping = c.sources;
            EXPECT_FALSE(w.Next());
            EXPECT_EQ(w.Page(), kHrmImportSchedule);
        }
        B.stop();
        EXPECT_TRUE(scripted.informations.contains(c.before)) << scripted.informations.join(QLatin1Char('|')).toStdString();
        // Exactly one error is allowed, while the notice above may stand among other messages.
        EXPECT_EQ(scripted.errors, QStringList{c.failure});
        EXPECT_EQ(scripted.dialogs.last(), (c.tasks ? q("zadania ") : q("zrodla ")) + kKindSchedule);
        for (const char* table : {"PB_HARM_KLAS_B", "PB_MAPOWANIE", "PB_MAPOWANIE_ZF", "PB_MAPOWANIE_GPAR", "PB_HARMONOGRAMY"})
            EXPECT_EQ(scalar(B, (std::string("SELECT COUNT(*) FROM ") + table).c_str()).toInt(), 0) << table;
    }

    // The task dialog pairing every task by hand: imported, the positions on the tasks it chose.
    B.start();
    {
        test::ScriptedReconcileUi scripted;
        scripted.tasks = [](TExchangeTable& t, int ownUnit, TMapping& m) {
            const int marker = MarkerField(t, "ID_JO");
            for (int r = 0; r < t.RowCount(); ++r) {
                // The inner call runs first: it stores the file's task as one of B's own and gives
                // its id, which the outer call then records as the pair of this row.
                m.InsertMapowanieZadanie(t, r, m.InsertZadanieFromFile(t, r, nullptr, ownUnit, nullptr), IntOf(FileValue(t, r, "ID_ZHIST")));
                // The marker shows the row as paired. With every row marked and true returned, the
                // step counts as finished and the page can be left.
                t.SetValue(r, marker, 1);
            }
            return true;
        };
        THrmImportController w(*B.dm, *B.params, scripted, q("JAN"));
        w.Open();
        w.Next();
        w.fileName = f;
        ASSERT_TRUE(w.Next());
        w.showTaskMapping = true;
        ASSERT_TRUE(w.Next());
        ASSERT_TRUE(w.Next());
        EXPECT_EQ(w.Run(), kHrmImported);
        // The dialog opened once, for the tasks; the sources were not ticked and theirs stayed
        // closed.
        EXPECT_EQ(scripted.dialogs, (QStringList{q("zadania ") + kKindSchedule}));
    }
    B.stop();
    EXPECT_EQ(lines(B, "2009-01-20").join(QLatin1Char('\n')).toStdString(), lines(A, "2009-01-20").join(QLatin1Char('\n')).toStdString());
}
