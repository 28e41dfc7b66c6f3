// A multi-year request between two installations: A's request written as a file (names, folders,
// job list, the one run of the transfer program; only this request's proposals valid on the day of
// the export), read at B into a request of the own unit with its items, financing rows and
// proposals; a number B already has, a file of another year or a broken file store nothing.
#include "../WPFWnFixture.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/transfer/JobList.h"
#include "platform/db/DbError.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

QStringList withoutItemOf(QStringList lines, const QString& kod)
{
    lines.removeIf([&](const QString& l) { return l.startsWith(QStringLiteral("ZAD|") + kod + QLatin1Char('|')); });
    return lines;
}

// A file's dataset read back.
TExchangeTable readSlot(const QString& file, int slot)
{
    std::array<TExchangeTable, kWPFWnSlots> t;
    TXMLDataset xml;
    for (int i = 0; i < kWPFWnSlots; ++i) xml.SetDataSet(i, &t[size_t(i)], i == kWPFWnHeader ? WPFWnHeaderName() : QLatin1String(WPFWnDataset(i).name));
    xml.LoadFromFile(file);
    return t[size_t(slot)];
}

// The text of a file's dataset packet: from its start to the next packet.
std::pair<qsizetype, qsizetype> packet(const QByteArray& bytes, const char* name)
{
    const qsizetype at = bytes.lastIndexOf("<datapacket", bytes.indexOf(QByteArray("destination=\"") + name + '"'));
    const qsizetype end = bytes.indexOf("<datapacket", at + 1);
    return {at, end < 0 ? bytes.size() : end};
}

}  // namespace

class WPFWnExchangeDb : public test::WPFWnExchange {};

TEST_F(WPFWnExchangeDb, ARequestTravelsWithItsItemsFinancingAndProposals)
{
    const QString file = exportRequest();
    EXPECT_EQ(lastExport, kWPFWnExported);
    EXPECT_EQ(file.toStdString(),
              (A.exportDir() + QStringLiteral("/SP_12/2009/WniosekWPF/WniosekWPF_5_2009_z_2009_03_15/SP_12_WniosekWPF_5_2009_z_2009_03_15.xml"))
                  .toStdString());
    const QStringList jobs = ReadJobListLines(A.main + kJobListName);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(ParseJobLine(jobs[0])->local, file);
    EXPECT_EQ(A.recorded().value(0), QStringLiteral("1"));

    // The header: the kind, the unit, the sender id; version, operators and status empty.
    const TExchangeTable h = readSlot(file, kWPFWnHeader);
    ASSERT_EQ(h.RowCount(), 1);
    EXPECT_EQ(h.Value(0, u"Typ_Eksport").toString(), QStringLiteral("WPFWn"));
    EXPECT_EQ(h.Value(0, u"JB").toInt(), sp12[&A]);
    EXPECT_EQ(h.Value(0, u"id_src").toInt(), 1001);
    for (const char16_t* f : {u"Wersja_Eksport", u"STARTOPER", u"LASTOPERMOD", u"status"}) EXPECT_TRUE(h.IsNull(0, h.FieldIndex(f)));
    // The tasks: the versions valid on the day of the export, this request's proposals among them;
    // the proposal starting after that day and the other request's proposal stay home.
    const TExchangeTable t = readSlot(file, kWPFWnTasks);
    QStringList versions;
    for (int r = 0; r < t.RowCount(); ++r) {
        versions << t.Value(r, u"KOD_Z").toString() + QLatin1Char(':') + t.Value(r, u"ID_ZHIST").toString() + QLatin1Char(':') +
                        QString::number(t.Value(r, u"ID_UCHWALY").toInt() < 0 ? -1 : 0);
        EXPECT_TRUE(t.IsNull(r, t.FieldIndex(u"ID_JO")));
    }
    versions.sort();
    EXPECT_EQ(versions, (QStringList{QStringLiteral("ZAD-C:1:0"), QStringLiteral("ZAD-C:2:-1"), QStringLiteral("ZAD-F:1:0"),
                                     QStringLiteral("ZAD-N:0:-1")}));
    EXPECT_EQ(readSlot(file, kWPFWnSources).RowCount(), 2);
    EXPECT_EQ(readSlot(file, kWPFWnFinancing).RowCount(), 12);

    ASSERT_EQ(import(file), kWPFWnImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(B.dialogs.texts().isEmpty()) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    // Equal by natural keys but for the item whose proposal did not travel (its financing rows
    // did) and the approval before 2000, which is not kept.
    QStringList expected = withoutItemOf(requestContents(A), QStringLiteral("ZAD-F"));
    expected.replaceInStrings(QStringLiteral("|2009-03-15|1999-12-30|"), QStringLiteral("|2009-03-15|-|"));
    expected.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("PROP|ZAD-F|")); });
    EXPECT_EQ(requestContents(B).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(requestContents(B).filter(QStringLiteral("ZF|ZAD-F|")).size(), 4);

    auto b = B.db.connect();
    // The changed task's proposal is a new version of B's task, marked; B's version 1 untouched.
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), bZadC}}).toInt(), 2);
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT ID_UCHWALY FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_ZHIST = 1"), {{QStringLiteral("Z"), bZadC}}).toInt(), 0);
    EXPECT_LT(b->scalar(QStringLiteral("SELECT ID_UCHWALY FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_ZHIST = 2"), {{QStringLiteral("Z"), bZadC}}).toInt(), 0);
    // The request's status and number as at the unit; nothing of the decision or the sending.
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI WHERE ID_DECYD IS NULL AND ID_UCHWALY IS NULL AND DATAWYS IS NULL"
                                       " AND ZATWOPER IS NULL")).toInt(), 1);
    // "ZF2" paired with B's source of another flow; "ZF1" added.
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_S_ZRFIN WHERE KOD_ZRFIN = 'ZF2'")).toInt(), 1);
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT PRZEPLYW FROM PB_S_ZRFIN WHERE KOD_ZRFIN = 'ZF2'")).toString(), QStringLiteral("W"));
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_S_ZRFIN WHERE KOD_ZRFIN = 'ZF1'")).toInt(), 1);
    b->close();
    // A is as it was: the export writes no table.
    EXPECT_EQ(requestContents(A).filter(QStringLiteral("ZAD|")).size(), 3);
}

TEST_F(WPFWnExchangeDb, ANumberTheUnitHasStoresNothingAgain)
{
    const QString file = exportRequest();
    ASSERT_EQ(import(file), kWPFWnImported);
    const QStringList once = everything(B);

    // The same file again: the summary and the message say so, no row is added.
    B.dialogs.clear();
    EXPECT_EQ(import(file), kWPFWnImportFailed);
    const QString text = WPFWnNumberExistsText(QStringLiteral("5/2009"));
    EXPECT_EQ(text, QStringLiteral("Wniosek o numerze 5/2009 już istnieje w jednostce. Import nie został wykonany."));
    EXPECT_TRUE(summary.contains(text));
    EXPECT_EQ(B.dialogs.texts(), QStringList{text});
    EXPECT_EQ(test::CompareContents(once, everything(B)), QStringList{});

    // The request included in a resolution: its resolution id is not taken for a request id. The
    // unit renamed at B meanwhile: the summary warns that the names differ.
    auto b = B.db.connect();
    b->execute(QStringLiteral("UPDATE PB_S_JB SET NAZWA = 'Szkoła Podstawowa nr 12 im. J. Kochanowskiego'"));
    const int resolution = b->scalar(QStringLiteral("SELECT MIN(ID_UCHWALY) FROM PB_UCHWALY")).toInt();
    b->execute(QStringLiteral("UPDATE PB_WNIOSKI_WPI SET ID_UCHWALY = :U"), {{QStringLiteral("U"), resolution}});
    b->commit();
    b->close();
    const QStringList included = everything(B);
    EXPECT_EQ(import(file), kWPFWnImportFailed);
    EXPECT_EQ(summary.mid(5, 3), (QStringList{QStringLiteral("==================== OSTRZEŻENIE! ======================"),
                                              QStringLiteral("UWAGA! Nazwy jednostek nie są zgodne!!"),
                                              QStringLiteral("==================== OSTRZEŻENIE! ======================")}));
    EXPECT_EQ(test::CompareContents(included, everything(B)), QStringList{});
    auto c = B.db.connect();
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU = :U"), {{QStringLiteral("U"), resolution}}).toInt(), 0);
    c->close();
}

TEST_F(WPFWnExchangeDb, AnOwnVersionThatWasThereStaysAVersionAndTheProposalIsAddedBeside)
{
    // B already has version 2 of "ZAD-C" as a real version (of a resolution).
    db::Connection& b = B.seed();
    test::TaskSpec v2 = task(QStringLiteral("ZAD-C"), QStringLiteral("Remont sali po uchwale"), 2, 0, QDate(2009, 1, 20), sp12[&B]);
    v2.idZadania = bZadC;
    test::AddTask(b, v2);
    b.commit();
    ASSERT_EQ(import(exportRequest()), kWPFWnImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    auto c = B.db.connect();
    db::Statement q(*c, QStringLiteral("SELECT ID_ZHIST, ID_UCHWALY, NAZWA FROM PB_ZADANIA WHERE ID_ZADANIA = :Z ORDER BY ID_ZHIST"));
    q.bind(QStringLiteral("Z"), bZadC);
    q.execute();
    QStringList rows;
    const int r = c->scalar(QStringLiteral("SELECT ID_WNIOSKU FROM PB_WNIOSKI_WPI")).toInt();
    while (q.next())
        rows << QStringLiteral("%1|%2|%3").arg(q.intValue(0)).arg(q.intValue(1) == -r ? QStringLiteral("-R") : q.value(1).toString(), q.value(2).toString());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1|0|Remont sali"), QStringLiteral("2|0|Remont sali po uchwale"),
                                 QStringLiteral("3|-R|Remont sali gimnastycznej")}));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU = :W AND ID_ZADANIA = :Z"),
                        {{QStringLiteral("W"), r}, {QStringLiteral("Z"), bZadC}})
                  .toInt(),
              1);
    c->close();
}

TEST_F(WPFWnExchangeDb, RefusedFilesAndACancelledSaveWriteNothing)
{
    const QString file = exportRequest();
    const QStringList before = everything(B);
    struct Case {
        const char* name;
        std::function<QString()> make;  // the file to offer
        QString expected;               // the start of the message shown
    };
    QTemporaryDir dir;
    auto edited = [&](const char* name, const std::function<void(QByteArray&)>& edit) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        QByteArray bytes = in.readAll();
        edit(bytes);
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    };
    const std::vector<Case> cases{
        {"no file", [] { return QString(); }, kWPFWnChooseFile},
        {"missing file", [&] { return dir.filePath(QStringLiteral("brak.xml")); }, kWPFWnNoSuchFile},
        // Every year a year on, so that the financing rows of 2009 and 2010 stay apart.
        {"other year",
         [&] {
             return edited("rok.xml", [](QByteArray& b) {
                 for (int y = 2030; y >= 2009; --y) b.replace(QByteArray::number(y), QByteArray::number(y + 1));
             });
         },
         WPFWnOtherYearText(QStringLiteral("2010"))},
        {"sources and task types cut off",
         [&] { return edited("zf.xml", [](QByteArray& b) { b.truncate(packet(b, "PB_S_ZRFIN").first); }); },
         kWPFWnBadFormat + QStringLiteral("\nBłąd: W pliku brak zbioru PB_S_ZRFIN!")},
        {"plan file", [&] { return test::sourceDir() + QStringLiteral("/tests/exchange/data/plan_small.xml"); },
         QStringLiteral("Importowany plik zawiera \"Plan Budżetowy\". Wybierz plik zawierający \"Wniosek WPF\"!")},
        {"financing row of a task not in the file",
         [&] {
             return edited("zad.xml", [&](QByteArray& b) {
                 const auto [at, end] = packet(b, "PB_WNIOSKI_WPI_ZF");
                 QByteArray rows = b.mid(at, end - at);
                 rows.replace("<field name=\"ID_ZADANIA\" value=\"" + QByteArray::number(zadF) + "\"/>", "<field name=\"ID_ZADANIA\" value=\"99999\"/>");
                 b.replace(at, end - at, rows);
             });
         },
         kWPFWnBadFormat + QStringLiteral("\nWiersz finansowania zadania 99999")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B.dialogs.clear();
        EXPECT_EQ(import(c.make()), QStringLiteral("refused:file"));
        ASSERT_EQ(B.dialogs.texts().size(), 1);
        EXPECT_TRUE(B.dialogs.texts()[0].startsWith(c.expected)) << B.dialogs.texts()[0].toStdString();
    }
    EXPECT_EQ(test::CompareContents(before, everything(B)), QStringList{});

    // A file where the unit's folder goes: the write fails, no file, the transfer program not run.
    QFile::remove(A.record);
    QFile::remove(A.main + kJobListName);
    {
        QDir(A.exportDir() + QStringLiteral("/SP_12")).removeRecursively();
        QFile blocker(A.exportDir() + QStringLiteral("/SP_12"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(exportRequest().isEmpty());
    EXPECT_TRUE(lastExport.startsWith(kWPFWnWriteError + QLatin1Char('\n'))) << lastExport.toStdString();
    EXPECT_TRUE(A.recorded().isEmpty());
    EXPECT_TRUE(ReadJobListLines(A.main + kJobListName).isEmpty());

    // Transfer off: the save dialog offers the name in the exchange folder; cancelled, nothing is
    // written and the transfer program does not run.
    QFile::remove(A.record);
    A.params->WysFTP = false;
    A.params->Save();
    EXPECT_TRUE(exportRequest().isEmpty());
    EXPECT_EQ(lastExport, kWPFWnExportCancelled);
    EXPECT_EQ(asked.name, QStringLiteral("WniosekWPF_5_2009_2009_03_15.xml"));
    EXPECT_EQ(asked.folder, A.exportDir());
    EXPECT_TRUE(A.recorded().isEmpty());
    saveAnswer = dir.filePath(QStringLiteral("wybrany.xml"));
    EXPECT_EQ(exportRequest(), saveAnswer);
    EXPECT_EQ(lastExport, kWPFWnExported);
    EXPECT_TRUE(A.recorded().isEmpty());
}

TEST_F(WPFWnExchangeDb, AFailedItemOrALockedVersionLeavesBAsItWas)
{
    const QString file = exportRequest();
    // An item B refuses: the message, nothing kept (request, pairs, added tasks and sources).
    {
        auto b = B.db.connect();
        b->execute(QStringLiteral("ALTER TABLE PB_WNIOSKI_WPI_ZAD ADD CONSTRAINT T_BEZ_ZMIAN CHECK (STAT_KONTR <> '+Z')"));
        b->commit();
        b->close();
    }
    const QStringList before = everything(B);
    B.dialogs.clear();
    EXPECT_EQ(import(file), kWPFWnImportFailed);
    ASSERT_EQ(B.dialogs.texts().size(), 1);
    EXPECT_TRUE(B.dialogs.texts()[0].startsWith(kWPFWnInsertError + QLatin1Char('\n'))) << B.dialogs.texts()[0].toStdString();
    EXPECT_EQ(test::CompareContents(before, everything(B)), QStringList{});
    {
        auto b = B.db.connect();
        b->execute(QStringLiteral("ALTER TABLE PB_WNIOSKI_WPI_ZAD DROP CONSTRAINT T_BEZ_ZMIAN"));
        b->commit();
        b->close();
    }

    // Another desk holds B's version the proposal is added beside: the lock message, rolled back.
    {
        test::TaskSpec v2 = task(QStringLiteral("ZAD-C"), QStringLiteral("Remont sali po uchwale"), 2, 0, QDate(2009, 1, 20), sp12[&B]);
        v2.idZadania = bZadC;
        test::AddTask(B.seed(), v2);
        B.seed().commit();
        B.seed().close();
        B.seedConn.reset();
    }
    const QStringList held = everything(B);
    auto other = B.desk();
    other->scalar(QStringLiteral("SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_ZHIST = 2 WITH LOCK"), {{QStringLiteral("Z"), bZadC}});
    B.dialogs.clear();
    EXPECT_EQ(import(file), kWPFWnImportFailed);
    other->rollback();
    other->close();
    EXPECT_EQ(B.dialogs.texts(), QStringList{kWPFWnInsertError + QLatin1Char('\n') + db::kLockConflictMessage});
    EXPECT_EQ(test::CompareContents(held, everything(B)), QStringList{});
    // Free again: it goes through.
    EXPECT_EQ(import(file), kWPFWnImported);
}

// Run only as the child of the test below: B's import of the file, stopped for good after its
// second item.
TEST(WPFWnKill, ChildImportsUntilKilled)
{
    if (!test::IsChild("ChildImportsUntilKilled")) GTEST_SKIP() << "the child of WPFWnExchangeDb.AnImportKilledAmongItsItemsLeavesBAsItWas";
    test::ExchangeDesk B;
    B.configure(2002, false);
    B.params->Roz_ZF_Kod = true;
    B.params->Save();
    const QFileInfo db(qEnvironmentVariable("TARVO_CHILD_DB"));
    B.cfg.DBPath = db.absolutePath() + QLatin1Char('/');
    B.cfg.DBBase = db.fileName();
    B.start();
    test::ScriptedReconcileUi ui;
    TWPFWnImportController w(*B.dm, *B.params, ui, QStringLiteral("JAN"));
    w.Open();
    w.Next();
    w.fileName = qEnvironmentVariable("TARVO_CHILD_FILE");
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.Next()) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(w.Next());
    w.afterItem = [](int item) {
        if (item < 1) return;
        test::TellParent(QStringLiteral("items"));
        test::WaitToBeKilled();
    };
    w.Run();
    ADD_FAILURE() << "the import ended before its second item";
}

TEST_F(WPFWnExchangeDb, AnImportKilledAmongItsItemsLeavesBAsItWas)
{
    const QString file = exportRequest();
    B.seedConn->close();
    B.seedConn.reset();
    const QStringList before = everything(B);
    QTemporaryDir locks;
    test::ChildProcess child;
    QProcessEnvironment env;
    env.insert(QStringLiteral("TARVO_CHILD_DB"), B.db.path());
    env.insert(QStringLiteral("TARVO_CHILD_FILE"), file);
    child.Start(QStringLiteral("WPFWnKill.ChildImportsUntilKilled"), locks.filePath(QStringLiteral("engine")), env);
    ASSERT_TRUE(child.WaitFor(QStringLiteral("items"), 180000)) << child.Output().join(QLatin1Char('\n')).toStdString()
                                                                << child.Errors().toStdString();
    child.Kill();
    EXPECT_TRUE(child.Crashed());
    EXPECT_EQ(test::CompareContents(before, everything(B)), QStringList{});
    // The same file again goes through.
    EXPECT_EQ(import(file), kWPFWnImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(requestContents(B).filter(QStringLiteral("ZAD|")).size(), 2);
}

TEST_F(WPFWnExchangeDb, PairingByHandTakesTheSendersPairsAsTheyStand)
{
    const QString file = exportRequest();
    ASSERT_EQ(import(file), kWPFWnImported);
    B.params->Roz_Zad_Kod = false;
    B.params->Save();

    // Every version of the file has a pair of the sender: no dialog; a second number stores a second
    // request whose proposals are new versions beside the first request's.
    QTemporaryDir dir;
    const QString seven = dir.filePath(QStringLiteral("7.xml"));
    {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        bytes.replace("5/2009", "7/2009");
        QFile out(seven);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    ui.dialogs.clear();
    ASSERT_EQ(import(seven), kWPFWnImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ui.dialogs, QStringList{});
    EXPECT_EQ(requestContents(B, QStringLiteral("7/2009")).filter(QStringLiteral("PROP|")), requestContents(B).filter(QStringLiteral("PROP|")));
    auto b = B.db.connect();
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), bZadC}}).toInt(), 3);
    b->close();

    // The other request proposes a version the sender never paired: the dialog, left unfinished,
    // stops the import with its text and nothing is written.
    const QStringList before = everything(B);
    ui.dialogs.clear();
    EXPECT_EQ(import(exportRequest(QStringLiteral("6/2009"))), QStringLiteral("refused:request"));
    EXPECT_EQ(ui.dialogs, QStringList{QStringLiteral("zadania WPF")});
    EXPECT_EQ(ui.errors.value(0), QStringLiteral("Procedura uzgadniania zadań nie została w pełni ukończona! Nie można dalej kontynuować importu."));
    EXPECT_EQ(test::CompareContents(before, everything(B)), QStringList{});
}
