// First-generation schedules between two installations: A's versions written as files (one chosen
// version, or every adopted version under a budget resolution; one file per unit), read at B onto
// its own adopted plans line by line; refusals and failures leave B as it was.
#include "Hrm0Fixture.h"
#include "core/mainwindow/Resolutions.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/schedules1/Hrm0Export.h"
#include "exchange/schedules1/Hrm0Import.h"
#include "exchange/schedules2/HrmImport.h"
#include "exchange/transfer/JobList.h"
#include "support/ChildProcess.h"
#include "support/ScriptedReconcileUi.h"

#include <QProcess>

using namespace tarvo;
using namespace tarvo::exchange;
using tarvo::test::ExchangeDesk;

namespace {

QStringList only(const QStringList& lines, const QString& prefix)
{
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(prefix)) out << l;
    return out;
}

// A file's datasets read back, changed and written again.
struct FileCopy {
    std::array<TExchangeTable, kHrm0Slots> t;
    explicit FileCopy(const QString& path)
    {
        TXMLDataset xml;
        for (int slot = 0; slot < kHrm0Slots; ++slot)
            xml.SetDataSet(slot, &t[size_t(slot)], slot == 0 ? kHrm0HeaderName : QLatin1String(Hrm0Dataset(slot).name));
        xml.LoadFromFile(path);
    }
    void save(const QString& path)
    {
        TXMLDataset xml;
        for (int slot = 0; slot < kHrm0Slots; ++slot)
            xml.SetDataSet(slot, &t[size_t(slot)], slot == 0 ? kHrm0HeaderName : QLatin1String(Hrm0Dataset(slot).name));
        xml.SaveToFile(path);
    }
};

}  // namespace

class Hrm0ExchangeDb : public test::Hrm0Exchange {
protected:
    Hrm0ExchangeDb()
    {
        B.params->Roz_uchw_nazw = true;
        B.params->Save();
    }
    // A's file of SP 12's adopted versions under the budget XX/1 (`versions` of them).
    QString exportBudget(size_t versions = 3)
    {
        auto w = exporter(QDate(2009, 1, 15));
        EXPECT_TRUE(w->BudgetMode());
        w->Next();
        w->ChooseUnit(sp12[&A]);
        EXPECT_EQ(w->Versions().size(), versions);
        EXPECT_FALSE(w->Next());
        w->Next();
        const THrm0ExportOutcome out = w->WriteExportFile();
        EXPECT_TRUE(out.Ok()) << out.failures.join(QLatin1Char('|')).toStdString();
        w.reset();
        A.stop();
        return out.written.value(0);
    }
    // B imports a file through the wizard's pages: "refused" on the file page, "stayed" where a
    // later page keeps it, else the last page's text. `page4` acts on the resolutions page.
    QString import(const QString& file, const std::function<void(THrm0ImportController&)>& page4 = {},
                   const std::function<void(THrm0ImportController&)>& beforeRun = {})
    {
        B.start();
        QString result;
        {  // the wizard ends (rolling back what it left open) before the module goes
            THrm0ImportController w(*B.dm, *B.params, ui, QStringLiteral("JAN"));
            w.Open();
            w.Next();
            w.fileName = file;
            if (!w.Next()) result = QStringLiteral("refused");
            else if (!w.Next()) result = QStringLiteral("stayed");
            else if (w.Page() == kHrm0ImportResolutions && (page4 ? page4(w) : void(), !w.Next())) result = QStringLiteral("stayed");
            else {
                EXPECT_EQ(w.Page(), int(kHrm0ImportSummary));
                EXPECT_TRUE(w.Next());
                if (beforeRun) beforeRun(w);
                result = w.Run();
            }
        }
        B.stop();
        return result;
    }
    QString dialogs() const { return B.dialogs.texts().join(QLatin1Char('|')); }
    test::ScriptedReconcileUi ui;
};

TEST_F(Hrm0ExchangeDb, AnAdoptedVersionArchivesTheUnitsOtherVersionsAndAWorkingOneSitsBesideThem)
{
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"));  // the versions' start
    const QString f = exportVersion(adopted);
    EXPECT_EQ(f.toStdString(), (A.exportDir() + QStringLiteral("/SP_12/2009/Harmonogram/Harmonogram_do_XX_5_2009_z_%1/SP_12_Harmonogram_do_XX_5_2009_z_%1.xml")
                                                   .arg(date))
                                   .toStdString());
    const QStringList jobs = ReadJobListLines(A.main + kJobListName);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(ParseJobLine(jobs[0])->local, f);
    FileCopy file(f);
    const THeaderValues h = TExchangeHeader::Read(file.t[kHrm0Header]);
    EXPECT_EQ(h.typEksport, QStringLiteral("Hrm"));
    EXPECT_EQ(h.idUchwaly.value_or(-1), versionRes[&A]);
    EXPECT_EQ(h.podtyp.value_or(-1), 2);
    EXPECT_EQ(h.typSpr.value_or(QString()), QStringLiteral("KP"));
    EXPECT_EQ(h.hklb.value_or(-1), 0);
    EXPECT_EQ(h.status.value_or(-1), 9);
    EXPECT_EQ(file.t[kHrm0Versions].RowCount(), 1);
    EXPECT_EQ(file.t[kHrm0Lines].RowCount(), 3);
    EXPECT_EQ(file.t[kHrm0Positions].RowCount(), 3);
    EXPECT_EQ(file.t[kHrm0Resolutions].RowCount(), 1);
    EXPECT_EQ(file.t[kHrm0Tasks].RowCount(), 1);
    // Nothing at the sender changed.
    EXPECT_TRUE(A.seed().scalar(QStringLiteral("SELECT DATAWYS FROM PB_HARM_J WHERE ID_HARM = :H"), {{QStringLiteral("H"), adopted}}).isNull());
    A.seed().close();

    EXPECT_EQ(import(f), kHrm0Imported) << dialogs().toStdString();
    EXPECT_EQ(versionsOf(B, changePlanB), (QStringList{QStringLiteral("1:10"), QStringLiteral("2:9")}));
    const QString adoptedPrefix = QStringLiteral("XX/5/2009|9|");
    EXPECT_EQ(only(schedules(B), adoptedPrefix).join(QLatin1Char('\n')).toStdString(),
              only(schedules(A), adoptedPrefix).join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(only(schedules(B), adoptedPrefix).size(), 3);

    // A working version leaves the versions as they are and joins them, numbered after them.
    EXPECT_EQ(import(exportVersion(working)), kHrm0Imported) << dialogs().toStdString();
    EXPECT_EQ(versionsOf(B, changePlanB), (QStringList{QStringLiteral("1:10"), QStringLiteral("2:9"), QStringLiteral("3:1")}));
    const QString workingPrefix = QStringLiteral("XX/5/2009|1|");
    EXPECT_EQ(only(schedules(B), workingPrefix).join(QLatin1Char('\n')).toStdString(),
              only(schedules(A), workingPrefix).join(QLatin1Char('\n')).toStdString());
}

TEST_F(Hrm0ExchangeDb, ABudgetFileOfThreeAdoptedVersionsLandsOnTheChangesPlansWhateverTheNameOption)
{
    B.params->Roz_uchw_nazw = false;
    B.params->Save();
    const QString f = exportBudget();
    FileCopy file(f);
    EXPECT_EQ(file.t[kHrm0Versions].RowCount(), 3);
    EXPECT_EQ(file.t[kHrm0Lines].RowCount(), 9);
    EXPECT_EQ(file.t[kHrm0Resolutions].RowCount(), 4);
    EXPECT_EQ(TExchangeHeader::Read(file.t[kHrm0Header]).podtyp.value_or(-1), 0);

    EXPECT_EQ(import(f), kHrm0Imported) << dialogs().toStdString();
    const QString adoptedPrefix = QStringLiteral("XX/5/2009");
    QStringList a = schedules(A), b = schedules(B);
    a.removeIf([&](const QString& l) { return l.startsWith(adoptedPrefix); });
    EXPECT_EQ(b.join(QLatin1Char('\n')).toStdString(), a.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(b.size(), 9);
    // Nothing archived: B's XX/5 version stays adopted.
    EXPECT_EQ(versionsOf(B, changePlanB), QStringList{QStringLiteral("1:9")});
}

TEST_F(Hrm0ExchangeDb, FilesOfAnotherKindYearScaleOrGenerationAreRefusedOnTheFilePage)
{
    const QString f = exportVersion(adopted);
    struct Case {
        const char* name;
        std::function<void(FileCopy&)> change;
        QString message;
    };
    auto header = [](FileCopy& c, const char16_t* field, const QVariant& v) { c.t[kHrm0Header].SetValue(0, c.t[kHrm0Header].FieldIndex(field), v); };
    const std::vector<Case> cases{
        {"scale 1 where 0 is set", [&](FileCopy& c) { header(c, u"HKlB", 1); },
         QStringLiteral("Uwaga! Podziałka kalsyfikacyjna harmonogramu w programie: Dział,Rozdział,Paragraf,Paragraf4,Zadanie\r\n"
                        " niezgodna z podziałką w importowanym pliku: Dział,Rozdział,Paragraf,Paragraf4 !")},
        {"scale without a name", [&](FileCopy& c) { header(c, u"HKlB", 9); },
         QStringLiteral("Uwaga! Podziałka kalsyfikacyjna harmonogramu w programie: Dział,Rozdział,Paragraf,Paragraf4,Zadanie\r\n"
                        " niezgodna z podziałką w importowanym pliku: nieznana (9) !")},
        {"another year", [&](FileCopy& c) { header(c, u"Rok_budzetowy", QStringLiteral("2010")); },
         QStringLiteral("Uwaga! Wybrany plik zawiera harmonogram  planu na rok 2010\rZmień rok budżetowy na zgodny z importowanym harmogramem!")},
        {"expected execution", [&](FileCopy& c) { header(c, u"Typ_Eksport", QStringLiteral("Jedn")); },
         QStringLiteral("Importowany plik zawiera \"Przewidywane Wykonanie\". Wybierz plik zawierający \"Harmonogram\"!")},
        {"second generation",
         [&](FileCopy& c) {
             // The ten-field header of the second generation.
             THeaderValues v = TExchangeHeader::Read(c.t[kHrm0Header]);
             c.t[kHrm0Header] = TExchangeHeader::Make(THeaderLayout::Standard, v);
         },
         kHrm0SecondGeneration},
        {"a line field missing",
         [&](FileCopy& c) {
             TExchangeTable t;
             for (const TExchangeFieldDef& fd : c.t[kHrm0Lines].Fields())
                 if (fd.name != QStringLiteral("SCHEMA_ID")) t.AddField(fd);
             c.t[kHrm0Lines] = t;
         },
         kHrm0BadFormat + QStringLiteral("\nBłąd: W zbiorze HARMONOGRAM POZ brak pola SCHEMA_ID!")},
    };
    const QStringList before = schedules(B);
    for (const Case& c : cases) {
        FileCopy copy(f);
        c.change(copy);
        const QString path = B.place.filePath(QStringLiteral("zmieniony.xml"));
        copy.save(path);
        B.dialogs.clear();
        EXPECT_EQ(import(path), QStringLiteral("refused")) << c.name;
        EXPECT_EQ(dialogs().toStdString(), c.message.toStdString()) << c.name;
    }
    // A plan file is refused by its kind.
    const QString plan = B.place.filePath(QStringLiteral("plan.xml"));
    QFile::copy(test::sourceDir() + QStringLiteral("/tests/exchange/data/plan_small.xml"), plan);
    B.dialogs.clear();
    EXPECT_EQ(import(plan), QStringLiteral("refused"));
    EXPECT_EQ(dialogs(), QStringLiteral("Importowany plik zawiera \"Plan Budżetowy\". Wybierz plik zawierający \"Harmonogram\"!"));
    EXPECT_EQ(schedules(B), before);
}

TEST_F(Hrm0ExchangeDb, ALineLandsOnlyOnAnOwnPositionOfItsClassificationAndPairedTask)
{
    // At A: a line whose position's task is not valid in the year (the file has no pair for it)
    // and one on a position B lacks. At B: the first's classification without a task, and with a
    // task of its own.
    db::Connection& a = A.seed();
    test::TaskSpec old;
    old.idJb = sp12[&A];
    old.kod = QStringLiteral("OLD");
    old.nazwa = QStringLiteral("Zadanie zakończone");
    old.datahDo = QDate(2008, 12, 31);
    const int oldTask = test::AddTask(a, old);
    const int withOld = test::AddPosition(a, {changePlanA, oldTask, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("427"), QStringLiteral("0"), 50});
    const int missing = test::AddPosition(a, {changePlanA, 0, QStringLiteral("801"), QStringLiteral("80104"), QStringLiteral("421"), QStringLiteral("0"), 70});
    for (int idd : {withOld, missing}) {
        test::ScheduleLineSpec l;
        l.idHarm = adopted;
        l.idd = idd;
        l.months[0] = idd == withOld ? 50 : 70;
        test::AddScheduleLine(a, l);
    }
    a.commit();
    db::Connection& b = B.seed();
    test::AddPosition(b, {changePlanB, task[&B], QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("427"), QStringLiteral("0"), 10});
    test::AddPosition(b, {changePlanB, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("427"), QStringLiteral("0"), 50});
    b.commit();
    b.close();

    EXPECT_EQ(import(exportVersion(adopted)), kHrm0Imported) << dialogs().toStdString();
    const QStringList lines = only(schedules(B), QStringLiteral("XX/5/2009|9|"));
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("XX/5/2009|9|W|801|80101|427|0|-|50|"))) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("80104")));
    EXPECT_FALSE(dialogs().contains(QStringLiteral("Błąd")));
}

TEST_F(Hrm0ExchangeDb, WithoutOneAdoptedOwnPlanTheImportStaysAndKeepsNothing)
{
    const QString f = exportVersion(adopted);
    const QStringList before = schedules(B);
    auto adoptedPlan = [&](db::Connection& c) {
        test::PlanVersionSpec v;
        v.idJb = sp12[&B];
        v.rok = QStringLiteral("2009");
        v.status = 9;
        v.wersja = 2;
        v.idUchwaly = versionRes[&B];
        test::AddPlanVersion(c, v);
    };
    const std::vector<std::pair<const char*, std::function<void(db::Connection&)>>> cases{
        {"no adopted plan",
         [&](db::Connection& c) { c.execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 1 WHERE IDSPRAW = :P"), {{QStringLiteral("P"), changePlanB}}); }},
        {"two adopted plans", adoptedPlan},
    };
    for (const auto& [name, change] : cases) {
        auto b = B.db.connect();
        b->execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW = :P"), {{QStringLiteral("P"), changePlanB}});
        change(*b);
        b->commit();
        b->close();
        B.dialogs.clear();
        EXPECT_EQ(import(f), QStringLiteral("stayed")) << name;
        EXPECT_EQ(dialogs(), kHrm0NoAdoptedPlan) << name;
        EXPECT_EQ(schedules(B), before) << name;
        EXPECT_EQ(versionsOf(B, changePlanB), QStringList{QStringLiteral("1:9")}) << name;
    }
}

TEST_F(Hrm0ExchangeDb, ResolutionsArePairedByHandOnlyWithTwoOwnAdoptedOnesAndEveryOnePaired)
{
    const QString f = exportBudget();
    // B's XX/3 numbered otherwise: page 4 lists the file's four resolutions.
    auto b = B.db.connect();
    b->execute(QStringLiteral("UPDATE PB_UCHWALY SET NR_U = 'XX/3a/2009' WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), change[&B][1]}});
    b->commit();
    b->close();

    // Only one own adopted resolution: "Przypisz Uchwałę -->" does nothing, Next keeps the page.
    auto oneAdopted = [&](bool on) {
        auto c = B.db.connect();
        c->execute(on ? QStringLiteral("UPDATE PB_UCHWALY SET STATUS = 1 WHERE ID_UCHWALY <> :U") : QStringLiteral("UPDATE PB_UCHWALY SET STATUS = 9"),
                   {{QStringLiteral("U"), budget[&B]}});
        c->commit();
        c->close();
    };
    oneAdopted(true);
    size_t open = 0;
    B.dialogs.clear();
    EXPECT_EQ(import(f,
                     [&](THrm0ImportController& w) {
                         ASSERT_EQ(w.OwnResolutions().size(), 1u);
                         const std::vector<THrm0ResolutionRow> files = w.OpenFileResolutions();
                         ASSERT_EQ(files.size(), 4u);
                         w.Assign(files[0].id, w.OwnResolutions()[0].id);
                         open = w.OpenFileResolutions().size();
                     }),
              QStringLiteral("stayed"));
    EXPECT_EQ(open, 4u);
    EXPECT_EQ(dialogs(), kHrm0PairingUnfinished);
    oneAdopted(false);

    // Every file resolution paired by hand (the renumbered one with XX/3a): the file lands.
    B.dialogs.clear();
    EXPECT_EQ(import(f,
                     [&](THrm0ImportController& w) {
                         for (const THrm0ResolutionRow& fr : w.OpenFileResolutions())
                             for (const THrm0ResolutionRow& own : w.OwnResolutions())
                                 if (own.nrU == fr.nrU || (fr.nrU == QStringLiteral("XX/3/2009") && own.nrU == QStringLiteral("XX/3a/2009")))
                                     w.Assign(fr.id, own.id);
                         EXPECT_TRUE(w.OpenFileResolutions().empty());
                         // Nothing left to pair: the button does nothing.
                         w.Assign(0, w.OwnResolutions()[0].id);
                     }),
              kHrm0Imported)
        << dialogs().toStdString();
    EXPECT_EQ(only(schedules(B), QStringLiteral("XX/3a/2009|9|")).size(), 3);
}

TEST_F(Hrm0ExchangeDb, AllAdoptedWritesOneFilePerUnitAndTheSaveDialogProposesItsName)
{
    // SP 14 under the budget with a working version only: its file carries no version.
    db::Connection& a = A.seed();
    test::PlanVersionSpec v;
    v.idJb = sp14[&A];
    v.rok = QStringLiteral("2009");
    v.status = 9;
    v.idUchwaly = change[&A][0];
    const int plan14 = test::AddPlanVersion(a, v);
    const int organ = a.scalar(QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_O WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), budget[&A]}}).toInt();
    test::LinkOrganVersion(a, organ, plan14);
    test::AddScheduleVersion(a, {plan14, 1, 1});
    // SP 14 no longer valid on the export day: still written, its row read by its id.
    a.execute(QStringLiteral("UPDATE PB_S_JB SET DKON = DATE '2008-12-31' WHERE ID_JB = :J"), {{QStringLiteral("J"), sp14[&A]}});
    a.commit();

    auto w = exporter(QDate(2009, 1, 15));
    w->Next();
    w->ChooseScope(THrm0ExportScope::AllAdopted);
    ASSERT_EQ(w->AdoptedUnits().size(), 2u);
    EXPECT_FALSE(w->Next());
    w->Next();
    THrm0ExportOutcome out = w->WriteExportFile();
    ASSERT_TRUE(out.Ok()) << out.failures.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(out.written.size(), 2);
    EXPECT_TRUE(out.written[0].endsWith(QStringLiteral("/SP_12_Harmonogram_do_XX_1_2009_z_") + QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd")) +
                                        QStringLiteral(".xml")))
        << out.written[0].toStdString();
    EXPECT_TRUE(out.written[1].endsWith(QStringLiteral("/SP_14_Harmonogram_do_XX_1_2009_z_.xml"))) << out.written[1].toStdString();
    EXPECT_EQ(FileCopy(out.written[0]).t[kHrm0Versions].RowCount(), 3);
    EXPECT_EQ(FileCopy(out.written[1]).t[kHrm0Versions].RowCount(), 0);
    EXPECT_EQ(FileCopy(out.written[1]).t[kHrm0Unit].Value(0, u"REGON").toString(), QStringLiteral("987654321"));
    EXPECT_EQ(w->Units().size(), 1u);  // the list shows the units valid today
    EXPECT_EQ(ReadJobListLines(A.main + kJobListName).size(), 2);

    // A failing unit is named and the next one is written.
    w->BeforeUnit = [](const THrm0Unit& u) {
        if (u.kod == QStringLiteral("SP 12")) throw std::runtime_error("dysk pełny");
    };
    out = w->WriteExportFile();
    EXPECT_EQ(out.failures, QStringList{QStringLiteral("SP 12: dysk pełny")});
    EXPECT_EQ(out.written.size(), 1);
    w.reset();
    A.stop();

    // Without transfer the save dialog proposes today's date under the budget and the version's
    // start date otherwise; a cancelled dialog writes nothing.
    A.params->WysFTP = false;
    A.params->Save();
    for (const bool budgetMode : {true, false}) {
        auto e = exporter(budgetMode ? QDate(2009, 1, 15) : QDate(2009, 3, 10));
        e->Next();
        e->ChooseUnit(sp12[&A]);
        e->Next();
        e->Next();
        TSaveRequest asked;
        e->ChooseSaveFile = [&](const TSaveRequest& r) {
            asked = r;
            return QString();
        };
        out = e->WriteExportFile();
        EXPECT_TRUE(out.cancelled);
        EXPECT_TRUE(out.written.isEmpty());
        const QString type = budgetMode ? core::UchwalaTypText(QStringLiteral("PB"), 0, false) : core::UchwalaTypText(QStringLiteral("KP"), 2, false);
        const QString date = budgetMode ? QStringLiteral("2009-06-01") : QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString expected = budgetMode ? QStringLiteral("Harmonogram_SP 12_%1_do_%2_XX/1/2009_2009-01-15.xml").arg(date, type)
                                            : QStringLiteral("Harmonogram_SP 12_%1_do_%2_XX/5/2009_2009-03-10.xml").arg(date, type);
        EXPECT_EQ(asked.name.toStdString(), SanitizeFileNamePart(expected).toStdString());
        EXPECT_EQ(asked.folder, A.exportDir());
        e.reset();
        A.stop();
    }
}

TEST_F(Hrm0ExchangeDb, AFailedLineOrALockedVersionLeavesNoVersionOfTheFile)
{
    const QString f = exportVersion(adopted);
    const QStringList before = schedules(B);

    // The second line refused by the database: no version of the file is kept.
    auto b = B.db.connect();
    b->execute(QStringLiteral("CREATE EXCEPTION HRM0_TEST_REFUSED 'linia odrzucona'"));
    b->commit();
    b->execute(QStringLiteral("CREATE TRIGGER HRM0_TEST_LINE FOR PB_HARM_J_POZ BEFORE INSERT AS BEGIN"
                              " IF (NEW.M1 = 30.25) THEN EXCEPTION HRM0_TEST_REFUSED; END"));
    b->commit();
    b->close();
    B.dialogs.clear();
    EXPECT_EQ(import(f), kHrm0ImportFailed);
    EXPECT_TRUE(dialogs().startsWith(kHrm0LineInsertError)) << dialogs().toStdString();
    EXPECT_EQ(schedules(B), before);
    EXPECT_EQ(versionsOf(B, changePlanB), QStringList{QStringLiteral("1:9")});
    b = B.db.connect();
    b->execute(QStringLiteral("DROP TRIGGER HRM0_TEST_LINE"));
    b->commit();
    b->close();

    // Another desk holds the version the import archives: the lock message, everything rolled back.
    auto other = B.desk();
    other->execute(QStringLiteral("UPDATE PB_HARM_J SET UWAGI = 'w edycji' WHERE ID_HARM = :H"), {{QStringLiteral("H"), earlierB}});
    B.dialogs.clear();
    EXPECT_EQ(import(f), kHrm0ImportFailed);
    other->rollback();
    other->close();
    EXPECT_TRUE(dialogs().contains(db::kLockConflictMessage)) << dialogs().toStdString();
    EXPECT_EQ(versionsOf(B, changePlanB), QStringList{QStringLiteral("1:9")});
    EXPECT_EQ(schedules(B), before);

    // Free again: the same file goes through.
    EXPECT_EQ(import(f), kHrm0Imported) << dialogs().toStdString();
    EXPECT_EQ(versionsOf(B, changePlanB), (QStringList{QStringLiteral("1:10"), QStringLiteral("2:9")}));
}

TEST_F(Hrm0ExchangeDb, AOneVersionFileWithoutTheNameOptionTakesTheResolutionChosenOnPage4)
{
    B.params->Roz_uchw_nazw = false;
    B.params->Save();
    const QString f = exportVersion(adopted);
    // Nothing chosen: the page stays without a word.
    B.dialogs.clear();
    EXPECT_EQ(import(f, [](THrm0ImportController& w) { w.ownChoice = 0; }), QStringLiteral("stayed"));
    EXPECT_TRUE(B.dialogs.texts().isEmpty()) << dialogs().toStdString();
    EXPECT_EQ(versionsOf(B, changePlanB), QStringList{QStringLiteral("1:9")});
    EXPECT_EQ(import(f,
                     [&](THrm0ImportController& w) {
                         EXPECT_FALSE(w.SeveralVersions());
                         EXPECT_EQ(w.OwnResolutions().size(), 5u);
                         w.ownChoice = versionRes[&B];
                     }),
              kHrm0Imported)
        << dialogs().toStdString();
    EXPECT_EQ(versionsOf(B, changePlanB), (QStringList{QStringLiteral("1:10"), QStringLiteral("2:9")}));
}

// Run only as the child of the test below: B's import of the file, stopped for good after its
// second line.
TEST_F(Hrm0ExchangeDb, ChildImportsUntilKilled)
{
    if (!test::IsChild("ChildImportsUntilKilled")) GTEST_SKIP() << "the child of AnImportKilledMidLinesLeavesTheOrganAsItWas";
    B.cfg.DBPath = qEnvironmentVariable("TARVO_CHILD_DB_DIR") + QLatin1Char('/');
    B.start();
    THrm0ImportController w(*B.dm, *B.params, ui, QStringLiteral("JAN"));
    w.Open();
    w.Next();
    w.fileName = qEnvironmentVariable("TARVO_CHILD_FILE");
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.Next());
    w.afterLine = [](int line) {
        if (line < 1) return;
        test::TellParent(QStringLiteral("linia"));
        test::WaitToBeKilled();
    };
    w.Run();
    ADD_FAILURE() << "the import ended before its second line";
}

TEST_F(Hrm0ExchangeDb, AnImportKilledMidLinesLeavesTheOrganAsItWas)
{
    const QString f = exportVersion(adopted);
    B.seed().close();
    B.seedConn.reset();
    const QStringList before = schedules(B);
    QTemporaryDir locks;
    test::ChildProcess child;
    QProcessEnvironment env;
    env.insert(QStringLiteral("TARVO_CHILD_DB_DIR"), B.db.dir());
    env.insert(QStringLiteral("TARVO_CHILD_FILE"), f);
    child.Start(QStringLiteral("Hrm0ExchangeDb.ChildImportsUntilKilled"), locks.filePath(QStringLiteral("engine")), env);
    ASSERT_TRUE(child.WaitFor(QStringLiteral("linia"), 180000)) << child.Output().join(QLatin1Char('\n')).toStdString() << child.Errors().toStdString();
    child.Kill();
    EXPECT_TRUE(child.Crashed());
    EXPECT_EQ(schedules(B), before);
    EXPECT_EQ(versionsOf(B, changePlanB), QStringList{QStringLiteral("1:9")});
    // The same file again goes through.
    EXPECT_EQ(import(f), kHrm0Imported) << dialogs().toStdString();
    EXPECT_EQ(versionsOf(B, changePlanB), (QStringList{QStringLiteral("1:10"), QStringLiteral("2:9")}));
}

TEST_F(Hrm0ExchangeDb, ABudgetFileLandsEachVersionsOwnLinesAndRefusesAVersionWithoutAPlan)
{
    // A second adopted version of the XX/2 plan: at B that plan gets two versions, each with its
    // own three lines, the later one adopted, the earlier archived (one adopted version a plan).
    db::Connection& a = A.seed();
    const int plan2 = a.scalar(QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), change[&A][0]}}).toInt();
    const int second = test::AddScheduleVersion(a, {plan2, 9, 2, QDate(2009, 2, 1)});
    addLines(a, second, plan2, 500);
    a.commit();
    EXPECT_EQ(import(exportBudget(4)), kHrm0Imported) << dialogs().toStdString();
    const int planB = B.seed().scalar(QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), change[&B][0]}}).toInt();
    B.seed().close();
    EXPECT_EQ(versionsOf(B, planB), (QStringList{QStringLiteral("1:10"), QStringLiteral("2:9")}));
    auto b = B.db.connect();
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J_POZ l JOIN PB_HARM_J h ON h.ID_HARM = l.ID_HARM WHERE h.ID_BUDZET_J = :P"),
                        {{QStringLiteral("P"), planB}})
                  .toInt(),
              6);
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J_POZ l JOIN PB_HARM_J h ON h.ID_HARM = l.ID_HARM"
                                       " WHERE h.ID_BUDZET_J = :P AND h.WERSJA = 2 AND l.M1 >= 500"),
                        {{QStringLiteral("P"), planB}})
                  .toInt(),
              3);
    b->close();

    // A plan of the budget resolution itself under its organ plan: its version has no own plan
    // to land on, and the whole file is refused.
    const QStringList before = schedules(B);
    db::Connection& again = A.seed();  // the export closed the first attachment
    const int ownPlan = plan12(again, &A, budget[&A]);
    test::LinkOrganVersion(again,
                           again.scalar(QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_O WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), budget[&A]}}).toInt(),
                           ownPlan);
    addLines(again, test::AddScheduleVersion(again, {ownPlan, 9, 1}), ownPlan, 900);
    again.commit();
    B.dialogs.clear();
    EXPECT_EQ(import(exportBudget(5)), QStringLiteral("stayed"));
    EXPECT_EQ(dialogs(), kHrm0NoAdoptedPlan);
    EXPECT_EQ(schedules(B), before);
}

// The usual budget: the unit's plan adopted under the budget resolution itself. Its adopted schedule
// travels with the changes' and lands on the organ's adopted plan of the unit under its own budget
// resolution, beside the changes' schedules.
TEST_F(Hrm0ExchangeDb, TheBudgetResolutionsOwnScheduleLandsOnTheAdoptedPlanOfThatResolution)
{
    const int planB = budgetsOwnPlan();

    EXPECT_EQ(import(exportBudget(4)), kHrm0Imported) << dialogs().toStdString();
    EXPECT_EQ(versionsOf(B, planB), QStringList{QStringLiteral("1:9")});
    const QString budgetPrefix = QStringLiteral("XX/1/2009|");
    EXPECT_EQ(only(schedules(B), budgetPrefix).size(), 3);
    EXPECT_EQ(only(schedules(B), budgetPrefix).join(QLatin1Char('\n')).toStdString(), only(schedules(A), budgetPrefix).join(QLatin1Char('\n')).toStdString());
    // The changes' versions came with it.
    QStringList a2 = schedules(A), b2 = schedules(B);
    a2.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("XX/5/2009")); });
    EXPECT_EQ(b2.join(QLatin1Char('\n')).toStdString(), a2.join(QLatin1Char('\n')).toStdString());
}

// The second generation's import takes no file of this exporter, in either mode: it names the
// generation and stores nothing.
TEST_F(Hrm0ExchangeDb, TheSecondGenerationImportRefusesTheseFiles)
{
    const QStringList before = schedules(B);
    for (const QString& f : {exportVersion(adopted), exportBudget()}) {
        B.dialogs.clear();
        B.start();
        THrmImportController w(*B.dm, *B.params, ui, QStringLiteral("JAN"));
        w.Open();
        EXPECT_FALSE(w.LoadImportFile(f)) << f.toStdString();
        B.stop();
        EXPECT_EQ(dialogs(), kHrmFirstGeneration) << f.toStdString();
    }
    EXPECT_EQ(schedules(B), before);
}
