// Expected execution between two installations: A's unit parts written as files (names, folders,
// job list and the one run of the transfer program), read at B into one document of their date,
// positions merged by classification and task; refusals and failures leave B as it was.
#include "../PWykFixture.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/expected/PWykExport.h"
#include "exchange/expected/PWykImport.h"
#include "exchange/transfer/JobList.h"
#include "support/ScriptedReconcileUi.h"

#include <QProcess>

using namespace tarvo;
using namespace tarvo::exchange;
using tarvo::test::ExchangeDesk;

class PWykExchangeDb : public test::PWykExchange {
protected:
    // B imports a file through the wizard's pages; the last page's text.
    QString import(const QString& file, bool fileStatus = false)
    {
        B.start();
        // The wizard ends (rolling back what it left open) before the module goes.
        auto wizard = std::make_unique<TPWykImportController>(*B.dm, *B.params, ui, QStringLiteral("JAN"));
        TPWykImportController& w = *wizard;
        w.Open();
        w.Next();
        w.fileName = file;
        if (!w.Next()) {
            wizard.reset();
            B.stop();
            return QStringLiteral("refused");
        }
        w.ChooseFileStatus(fileStatus);
        EXPECT_TRUE(w.Next());
        if (w.Page() == kPWykImportUnitPart) {
            EXPECT_TRUE(w.Next());
        }
        EXPECT_TRUE(w.Next());
        const QString result = w.Run();
        wizard.reset();
        B.stop();
        return result;
    }
    test::ScriptedReconcileUi ui;
};

TEST_F(PWykExchangeDb, TwoUnitsFilesOfOneDateEndInOneDocumentWithTwoParts)
{
    const QString f12 = exportUnit(sp12[&A]);
    EXPECT_EQ(f12.toStdString(), (A.exportDir() + QStringLiteral("/SP_12/2009/Wykonanie/Wykonanie_z_2009_03_31/SP_12_Wykonanie_z_2009_03_31.xml")).toStdString());
    const QStringList rec = A.recorded();
    ASSERT_GE(rec.size(), 4);
    EXPECT_EQ(rec[0], QStringLiteral("1"));
    const QStringList jobs = ReadJobListLines(A.main + kJobListName);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(ParseJobLine(jobs[0])->local, f12);
    const QString f14 = exportUnit(sp14[&A]);
    ASSERT_FALSE(f14.isEmpty());

    EXPECT_EQ(import(f12), kPWykImported);
    EXPECT_EQ(import(f14), kPWykImported);
    EXPECT_EQ(B.contents().join(QLatin1Char('\n')).toStdString(), A.contents().join(QLatin1Char('\n')).toStdString());
    auto b = B.db.connect();
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_PWYK")).toInt(), 1);
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT TYP_WYK FROM PB_PWYK")).toInt(), 1);
    // The unit's task came with its parent, paired with the sender.
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE KOD_Z IN ('PRG', 'ZAD-1')")).toInt(), 2);
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT p.KOD_Z FROM PB_ZADANIA z JOIN PB_ZADANIA p ON p.ID_ZADANIA = z.ZAD_PARENT"
                                       " WHERE z.KOD_Z = 'ZAD-1'"))
                  .toString(),
              QStringLiteral("PRG"));
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = 1001")).toInt(), 2);
    b->close();
}

TEST_F(PWykExchangeDb, ImportsMergeRefuseAndApproveAsTheirFileAndDocumentSay)
{
    const QString f12 = exportUnit(sp12[&A]);
    ASSERT_EQ(import(f12), kPWykImported);

    // The same unit's file again, with one value changed and one position gone at A: one part,
    // the new value, the position the file lacks kept, no duplicates.
    A.seed().execute(QStringLiteral("UPDATE PB_PWYK_J_POZ SET WARTOSC = 2000 WHERE ID_PWYK_J = :J AND PAR = '421'"), {{QStringLiteral("J"), part12}});
    A.seed().execute(QStringLiteral("DELETE FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J AND PAR = '426'"), {{QStringLiteral("J"), part12}});
    A.seed().commit();
    ASSERT_EQ(import(exportUnit(sp12[&A])), kPWykImported);
    QStringList lines = B.contents();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("|421|0|-|2000"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("|426|0|ZAD-1|320"))) << lines[1].toStdString();

    // A plan file is refused on the file page.
    const QString plan = B.place.filePath(QStringLiteral("plan.xml"));
    QFile::copy(test::sourceDir() + QStringLiteral("/tests/exchange/data/plan_small.xml"), plan);
    EXPECT_EQ(import(plan), QStringLiteral("refused"));
    EXPECT_TRUE(B.dialogs.texts().join(QLatin1Char('|')).contains(QStringLiteral("Importowany plik zawiera \"Plan Budżetowy\"")))
        << B.dialogs.texts().join(QLatin1Char('|')).toStdString();

    // An approved document of the date refuses every file of it, nothing changed.
    auto b = B.db.connect();
    b->execute(QStringLiteral("UPDATE PB_PWYK SET STATUS = 9"));
    b->commit();
    b->close();
    const QStringList before = B.contents();
    B.dialogs.clear();
    EXPECT_EQ(import(exportUnit(sp14[&A])), kPWykImportFailed);
    EXPECT_EQ(B.contents().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(B.dialogs.texts().join(QLatin1Char('|')).contains(QStringLiteral("Nie mozna dokonać imporu do zatwierdzonego planu wykonania")));
}

// An income and an expenditure position of one paragraph number in one chapter (231: a grant
// received, a grant given) arrive as two positions, and a file sent again puts each value back on
// its own position.
TEST_F(PWykExchangeDb, PositionsSharingAParagraphNumberAcrossFlowsMergeEachIntoItsOwn)
{
    for (const auto& [flow, value] : {std::pair{"D", 500.0}, std::pair{"W", 300.0}})
        test::AddExpectedExecutionPosition(A.seed(), {part12, QLatin1String(flow), QStringLiteral("801"), QStringLiteral("80101"),
                                                      QStringLiteral("231"), QStringLiteral("0"), 0, value});
    A.seed().commit();
    ASSERT_EQ(import(exportUnit(sp12[&A])), kPWykImported);
    A.seed().execute(QStringLiteral("UPDATE PB_PWYK_J_POZ SET WARTOSC = 350 WHERE ID_PWYK_J = :J AND PAR = '231' AND PRZEPLYW = 'W'"),
                     {{QStringLiteral("J"), part12}});
    A.seed().commit();
    ASSERT_EQ(import(exportUnit(sp12[&A])), kPWykImported);
    // The unit's part as A holds it (A's other unit sent nothing).
    const QString regon = A.seed().scalar(QStringLiteral("SELECT REGON FROM PB_S_JB WHERE ID_JB = :J"), {{QStringLiteral("J"), sp12[&A]}})
                              .toString()
                              .trimmed();
    QStringList a = A.contents().filter(QLatin1Char('|') + regon + QLatin1Char('|')), b = B.contents();
    a.sort();
    b.sort();
    EXPECT_EQ(b.join(QLatin1Char('\n')).toStdString(), a.join(QLatin1Char('\n')).toStdString());
    auto c = B.db.connect();
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_PWYK_J_POZ WHERE PAR = '231'")).toInt(), 2);
    c->close();
}

TEST_F(PWykExchangeDb, AHeaderAloneMakesTheDocumentOnceAndAnApprovalClosesIt)
{
    // A document of another date without unit parts travels as "Nagl".
    test::AddExpectedExecution(A.seed(), QStringLiteral("2009"), QDate(2009, 6, 30), 1);
    A.seed().commit();
    auto w = exporter();
    ASSERT_EQ(w->Documents().size(), 2u);
    EXPECT_EQ(w->Documents()[0].dataPwyk, QDate(2009, 6, 30));
    w->Next();
    EXPECT_FALSE(w->Next());
    EXPECT_EQ(w->Kind(), kKindExecutionOrgan);
    w->Next();
    w->Next();
    const TPWykExportOutcome out = w->WriteExportFile();
    w.reset();
    A.stop();
    ASSERT_EQ(out.written.size(), 1) << out.failures.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(import(out.written[0]), kPWykImported);
    auto b = B.db.connect();
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_PWYK WHERE DATA_PWYK = DATE '2009-06-30' AND STATUS = 1")).toInt(), 1);
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_PWYK_J")).toInt(), 0);
    b->close();
    B.dialogs.clear();
    EXPECT_EQ(import(out.written[0]), kPWykImportFailed);
    EXPECT_TRUE(B.dialogs.texts().join(QLatin1Char('|')).contains(QStringLiteral("Nagłowek wykonania na dzień 30.06.2009już istnieje")))
        << B.dialogs.texts().join(QLatin1Char('|')).toStdString();

    // SP 14's approved part with the file's status, confirmed: document and parts approved.
    const QString f14 = exportUnit(sp14[&A]);
    B.dialogs.answer(ui::Button::Yes);
    EXPECT_EQ(import(f14, true), kPWykImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    b = B.db.connect();
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT STATUS FROM PB_PWYK_J")).toInt(), 9);
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT DATAZATW FROM PB_PWYK_J")).toDate(), QDate(2009, 4, 2));
    b->close();
}

TEST_F(PWykExchangeDb, AllApprovedWithoutTransferWritesPerUnitFoldersAndAFailingUnitIsNamed)
{
    A.params->WysFTP = false;
    A.params->Save();
    A.seed().execute(QStringLiteral("UPDATE PB_PWYK_J SET STATUS = 9"));
    A.seed().execute(QStringLiteral("UPDATE PB_S_JB SET KOD_JB = '../x' WHERE ID_JB = :J"), {{QStringLiteral("J"), sp12[&A]}});
    A.seed().commit();
    auto w = exporter();
    w->Next();
    w->Next();
    w->tab = TPWykExportTab::AllApproved;
    ASSERT_EQ(w->ApprovedParts().size(), 2u);
    EXPECT_FALSE(w->Next());
    w->Next();
    TPWykExportOutcome out = w->WriteExportFile();
    EXPECT_TRUE(out.Ok()) << out.failures.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(out.written.size(), 2);
    const QString base = A.exportDir() + QStringLiteral("/2009/Przewidywane_Wykonanie_2009_03_31/");
    EXPECT_EQ(A.filesUnder(A.exportDir()).join(QLatin1Char('\n')).toStdString(),
              (QStringList{base + QStringLiteral(".._x/.._x_Przewidywane_Wykonanie_2009_03_31.xml"),
                           base + QStringLiteral("SP_14/SP_14_Przewidywane_Wykonanie_2009_03_31.xml")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    EXPECT_TRUE(A.recorded().isEmpty());

    // One unit failing: the other written, the failing one named.
    w->BeforeUnit = [](const TPWykUnitRow& u) {
        if (u.kodJb == QStringLiteral("SP 14")) throw std::runtime_error("dysk pełny");
    };
    out = w->WriteExportFile();
    EXPECT_EQ(out.written.size(), 1);
    EXPECT_EQ(out.failures, QStringList{QStringLiteral("SP 14: dysk pełny")});

    // "Wybrana jednostka" without transfer proposes the whole name, extension and all, in the
    // exchange folder; a cancelled dialog writes nothing and is no failure.
    w->BeforeUnit = {};
    w->tab = TPWykExportTab::ChosenUnit;
    w->chosenUnit = sp14[&A];
    TSaveRequest asked;
    w->ChooseSaveFile = [&](const TSaveRequest& r) {
        asked = r;
        return QString();
    };
    out = w->WriteExportFile();
    EXPECT_EQ(asked.name, QStringLiteral("SP_14_Przewidywane_Wykonanie_2009_03_31.xml"));
    EXPECT_EQ(asked.folder, A.exportDir());
    EXPECT_TRUE(out.cancelled);
    EXPECT_TRUE(out.Ok());
    EXPECT_TRUE(out.written.isEmpty());
}

TEST_F(PWykExchangeDb, AFailedPositionOrALockedPositionLeavesTheOrganAsItWas)
{
    const QString f12 = exportUnit(sp12[&A]);
    ASSERT_EQ(import(f12), kPWykImported);
    const QStringList before = B.contents();

    // Another desk holds a position the file replaces: the lock message, everything rolled back.
    auto other = B.desk();
    other->execute(QStringLiteral("UPDATE PB_PWYK_J_POZ SET WARTOSC = WARTOSC WHERE PAR = '421'"));
    B.dialogs.clear();
    EXPECT_EQ(import(f12), kPWykImportFailed);
    other->rollback();
    other->close();
    EXPECT_EQ(B.contents().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(B.dialogs.texts().join(QLatin1Char('|')).contains(db::kLockConflictMessage)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();

    // A new document whose second position fails: no document, part or position is left.
    A.seed().execute(QStringLiteral("UPDATE PB_PWYK SET DATA_PWYK = DATE '2009-09-30'"));
    A.seed().commit();
    const QString sept = exportUnit(sp12[&A]);
    B.start();
    auto wizard = std::make_unique<TPWykImportController>(*B.dm, *B.params, ui, QStringLiteral("JAN"));
    TPWykImportController& w = *wizard;
    w.Open();
    w.Next();
    w.fileName = sept;
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.Next());
    w.afterPosition = [](int r) {
        if (r == 0) throw db::DbError(QStringLiteral("zapis pozycji przerwany"));
    };
    EXPECT_EQ(w.Run(), kPWykImportFailed);
    wizard.reset();
    B.stop();
    EXPECT_EQ(B.contents().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
}
