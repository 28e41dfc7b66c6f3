// The plan import on two real databases: A's plan written by the export, read at B, checked,
// reconciled and stored as new versions of B's unit; the file checks of page 1, the storing rules
// of adopted and working plans, the whole-year mode's resolutions, hostile numbers, and the one
// transaction that leaves B as it was after any failure.
#include "../PlanImportPlace.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// A plan's versions, positions, their cost rows and remarks as lines of natural keys (task and
// source codes, classification, flow, amounts), sorted.
QStringList planLines(db::Connection& c, const std::vector<int>& versions)
{
    // Each line starts with the head of its version, and cost and remark lines repeat their
    // position too, so a cost stored under the wrong position shows as a difference although its
    // amount is right. Row ids lead from version to position to cost but are not printed, since
    // each database numbers its rows for itself.
    QStringList out;
    for (int v : versions) {
        const QVariantMap p{{QStringLiteral("V"), v}};
        // STATUS is part of the head, WERSJA is not: an imported version keeps the status the file
        // gives it but gets the next free number at B.
        db::Statement h(c, QStringLiteral("SELECT STATUS, ROK, DATAROZP, UWAGI FROM PB_BUDZET_J WHERE IDSPRAW = :V"));
        h.bindAll(p);
        h.execute();
        QString head;
        if (h.next()) head = QStringLiteral("wersja %1 %2 %3 %4").arg(h.value(0).toInt()).arg(h.value(1).toString(), h.value(2).toDate().toString(Qt::ISODate), h.value(3).toString());
        QStringList rows;
        // The left joins keep a position that has no task or no financing source; its code is then
        // empty in the line. An inner join would drop such a position from both sides of a
        // comparison and hide its loss.
        db::Statement q(c, QStringLiteral(
            "SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, z.KOD_Z, f.KOD_ZRFIN, p.STAT_KONTR, p.IDD FROM PB_BUDZET_J_POZ p"
            " LEFT JOIN PB_ZADANIA z ON z.ID_ZADANIA = p.ID_ZADANIA AND z.ID_ZHIST = 1 LEFT JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = p.ID_ZRFIN"
            " WHERE p.IDSPRAW = :V"));
        q.bindAll(p);
        q.execute();
        while (q.next()) {
            // Amounts are compared as text with two decimals, 1200.5 as 1200.50, so the last bits
            // of a double do not matter. Column 9, the position's IDD, stays out and serves as the
            // key of the two queries below.
            const QString pos = QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                            q.value(4).toString(), QString::number(q.value(5).toDouble(), 'f', 2), q.value(6).toString(),
                                            q.value(7).toString(), q.value(8).toString()}
                                    .join(QLatin1Char('|'));
            rows << head + QStringLiteral(" poz ") + pos;
            db::Statement k(c, QStringLiteral("SELECT z.KOD_Z, f.KOD_ZRFIN, k.ROK, k.ROKB, k.KWOTA, k.RODZAJ, k.ID_UCHWALY FROM PB_ZADANIA_K k"
                                              " LEFT JOIN PB_ZADANIA z ON z.ID_ZADANIA = k.ID_ZADANIA AND z.ID_ZHIST = 1"
                                              " LEFT JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = k.ID_ZF WHERE k.IDD = :I"));
            k.bind(QStringLiteral("I"), q.value(9));
            k.execute();
            while (k.next())
                rows << head + QStringLiteral(" koszt ") + pos + QLatin1Char(' ') +
                            QStringList{k.value(0).toString(), k.value(1).toString(), k.value(2).toString(), k.value(3).toString(),
                                        QString::number(k.value(4).toDouble(), 'f', 2), k.value(5).toString()}
                                .join(QLatin1Char('|'));
            db::Statement u(c, QStringLiteral("SELECT KOD, UWAGI FROM PB_UWAGI WHERE IDD = :I"));
            u.bind(QStringLiteral("I"), q.value(9));
            u.execute();
            while (u.next()) rows << head + QStringLiteral(" uwaga ") + pos + QLatin1Char(' ') + u.value(0).toString() + QLatin1Char('|') + u.value(1).toString();
        }
        // A remark on the plan as a whole has NULL or 0 in IDD, and COALESCE takes both. Without
        // this condition the remarks on positions, listed above, would come a second time.
        db::Statement u(c, QStringLiteral("SELECT KOD, PRZEPLYW, UWAGI FROM PB_UWAGI WHERE IDSPRAW = :V AND COALESCE(IDD, 0) = 0"));
        u.bindAll(p);
        u.execute();
        while (u.next()) rows << head + QStringLiteral(" uwaga planu ") + u.value(0).toString() + QLatin1Char('|') + u.value(1).toString() + QLatin1Char('|') + u.value(2).toString();
        out << rows;
    }
    // The row queries have no ORDER BY, so only sorted lists can be compared between two
    // databases.
    out.sort();
    // The statements went out of scope with the loop; the commit ends the transaction they read
    // in.
    c.commit();
    return out;
}

// The lines as one text, so that a difference reads in the failure.
std::string text(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

// Gives the IDSPRAW ids in the order of WERSJA, so two results can be compared as they are. The
// text of extra goes between the conditions and ORDER BY and therefore must start with AND, as
// "AND STATUS = 0" does for the final version. Like planLines, it commits the connection it is
// given.
std::vector<int> versionsOf(db::Connection& c, int unit, int resolution, const QString& extra = {})
{
    std::vector<int> out;
    db::Statement q(c, QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U ") + extra + QStringLiteral(" ORDER BY WERSJA"));
    q.bindAll({{QStringLiteral("J"), unit}, {QStringLiteral("U"), resolution}});
    q.execute();
    while (q.next()) out.push_back(int(q.intValue(0)));
    q.close();
    c.commit();
    return out;
}

}  // namespace

// Common ground of the tests: two seeded databases, a scripted user and a temporary directory,
// made anew for each test. The importers work on B's own connection, the one on which the helpers
// also read. Plan statuses recur in the checks as bare numbers: 0 is final, 1 working, 9 adopted
// and 10 archived.
class PlanImportDb : public ::testing::Test {
protected:
    // Reads a single number, a STATUS or WERSJA as well as a COUNT; a NULL comes out as 0. It does
    // not commit, so the caller ends the transaction where that matters.
    int count(db::Connection& c, const QString& sql, const QVariantMap& p = {}) { return c.scalar(sql, p).toInt(); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // rokb is the budget year in which B works; a year other than the file's makes LoadAndCheck
    // refuse the file. Boxes and questions land in the fixture's ui, where the tests read them
    // after the call.
    TPlanImporter importer(const TPlanImportOptions& o = {}, const QString& rokb = QStringLiteral("2011"))
    {
        return TPlanImporter(*s.b, ui, o, s.contextB(rokb));
    }
    // Every row of B's plans, dictionaries and pairs.
    QStringList contentsB()
    {
        QStringList l = test::NaturalContents(*s.b);
        // The counts show a row left behind or lost in a plan table even where the natural
        // contents would not tell it.
        for (const char* t : {"PB_BUDZET_J", "PB_BUDZET_J_POZ", "PB_ZADANIA_K", "PB_UWAGI", "PB_UCHWALY", "PB_BUDZET_O", "PB_BUDZET_O_J"})
            l << QStringLiteral("%1 %2").arg(QLatin1String(t)).arg(count(*s.b, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))));
        // Ordered by IDSPRAW, so the status of a newly stored version comes last: "statusy 0,1"
        // turns into "statusy 0,1,1" after the import of one working plan. The test of adopted
        // plans builds its expected text on this.
        l << QStringLiteral("statusy %1").arg(s.b->scalar(QStringLiteral("SELECT LIST(STATUS, ',') FROM (SELECT STATUS FROM PB_BUDZET_J ORDER BY IDSPRAW)")).toString());
        // In SQL a NULL makes the whole concatenation NULL, and LIST skips NULLs, so without
        // COALESCE a resolution that has no number would vanish from the snapshot. With it,
        // resolution 12 in status 1 reads 12:1:-.
        l << QStringLiteral("uchwaly %1").arg(s.b->scalar(QStringLiteral("SELECT LIST(ID_UCHWALY || ':' || STATUS || ':' || COALESCE(NR_U, '-'), ',') FROM (SELECT * FROM PB_UCHWALY ORDER BY ID_UCHWALY)")).toString());
        // This would also commit whatever an importer has pending on the same connection, so an
        // importer must be cancelled, finished or gone before a snapshot is taken.
        s.b->commit();
        return l;
    }

    // a and b are the connections to the two databases; planA and planB hold the ids of the
    // corresponding rows in each, so an id of one must not be used in the other.
    test::SeededInstallations s;
    // Records boxes and questions and answers from a queue that the test fills beforehand.
    // Assigning {} between cases clears it, so that lastBox() speaks of the current case only.
    test::ScriptedPlanImportUi ui;
    QTemporaryDir dir;
};

// Follows one file through two imports. The first stores both versions beside B's own; the second
// finds the dictionaries and pairs again but stores the versions anew, since versions are added
// and not matched. A task made within a plan carries minus the version's IDSPRAW in ID_UCHWALY, so
// after the import it has to point to B's new version.
TEST_F(PlanImportDb, APlanTravelsFromAToBAsNewVersionsEqualByNaturalKeys)
{
    const QString file = path(QStringLiteral("plan.xml"));
    s.writeFile(file, s.planA.project, {s.planA.projectV1, s.planA.projectV2});
    const std::vector<int> before = versionsOf(*s.b, s.planB.unitPlan, s.planB.project);
    TPlanImporter imp = importer();
    ASSERT_TRUE(imp.LoadAndCheck(file)) << ui.boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(imp.CanImport()) << imp.Warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(imp.OwnUnit(), s.planB.unitPlan);
    EXPECT_EQ(imp.OwnResolution(), s.planB.project);
    EXPECT_FALSE(imp.WholeYear());
    EXPECT_EQ(imp.Headers().size(), 2u);
    EXPECT_TRUE(imp.HasContents());
    // Same names: no warning lines beyond the two names.
    EXPECT_EQ(imp.Warnings().size(), 2) << imp.Warnings().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(imp.Import()) << ui.boxes.join(QLatin1Char('\n')).toStdString();
    // The file's first version is final: B's own final version 1 went back to working.
    EXPECT_EQ(ui.lastBox(), kImportDone + QStringLiteral("\nDotychczasowa wersja ostateczna planu jednostki dla tej uchwały (wersja 1)"
                                                         " jest teraz wersją roboczą."));
    // These are WERSJA numbers, not ids. The unit keeps one final version under a resolution, so
    // each import of a final version demotes the one before it: first B's own version 1, at the
    // second import version 4, which the first import had stored.
    EXPECT_EQ(imp.DemotedVersions(), std::vector<int>{1});
    ASSERT_EQ(imp.StoredVersions().size(), 2u);
    // New versions beside the old ones, numbered on.
    EXPECT_EQ(versionsOf(*s.b, s.planB.unitPlan, s.planB.project).size(), before.size() + 2);
    // The lower of the two new numbers must follow the highest of the others directly: if those
    // end at 3, the new versions start at 4.
    EXPECT_EQ(count(*s.b, QStringLiteral("SELECT MIN(WERSJA) FROM PB_BUDZET_J WHERE IDSPRAW IN (:A, :B)"),
                    {{QStringLiteral("A"), imp.StoredVersions()[0]}, {QStringLiteral("B"), imp.StoredVersions()[1]}}),
              count(*s.b, QStringLiteral("SELECT MAX(WERSJA) FROM PB_BUDZET_J WHERE IDSPRAW NOT IN (:A, :B) AND ID_JB = :J AND ID_UCHWALY = :U"),
                    {{QStringLiteral("A"), imp.StoredVersions()[0]},
                     {QStringLiteral("B"), imp.StoredVersions()[1]},
                     {QStringLiteral("J"), s.planB.unitPlan},
                     {QStringLiteral("U"), s.planB.project}}) +
                  1);
    // Positions (the export's copies not stored twice, the P position with its source), cost
    // rows and remarks equal A's.
    EXPECT_EQ(text(planLines(*s.b, imp.StoredVersions())), text(planLines(*s.a, {s.planA.projectV1, s.planA.projectV2})));
    // The task made within the plan now belongs to B's new version.
    EXPECT_EQ(count(*s.b, QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = :T AND ID_UCHWALY = :U"),
                    {{QStringLiteral("T"), s.planB.taskProposed}, {QStringLiteral("U"), -imp.StoredVersions()[0]}}),
              1);
    s.b->commit();

    SCOPED_TRACE("a second import adds no dictionary rows and no pairs");
    const QStringList dictionaries = test::NaturalContents(*s.b);
    s.b->commit();
    TPlanImporter again = importer();
    ASSERT_TRUE(again.LoadAndCheck(file));
    ASSERT_TRUE(again.Import());
    // Only the new versions' positions are new; the first import's final version (4) went back to
    // working, its positions now listed with status 1.
    const QStringList added = test::CompareContents(dictionaries, test::NaturalContents(*s.b));
    // CompareContents marks a line that went with "- " and a new one with "+ " and returns both in
    // one list, so a changed row appears twice, once with each sign.
    const QStringList removed = added.filter(QRegularExpression(QStringLiteral("^- ")));
    // The pattern matches what is not a position line, so an empty result means that no dictionary
    // row and no pair changed.
    EXPECT_EQ(text(added.filter(QRegularExpression(QStringLiteral("^(?![+-] POZ\\|)")))), "");
    EXPECT_EQ(again.DemotedVersions(), std::vector<int>{4});
    ASSERT_FALSE(removed.isEmpty());
    for (const QString& line : removed) {
        // Field 3 of a position line is the status and field 4 the version number. A line "- POZ"
        // with 0 and 4 is a position of final version 4 as it was; the same line with "+ POZ" and
        // status 1 has to be among the new ones, which proves that the demotion changed nothing
        // but the status.
        const QStringList parts = line.split(QLatin1Char('|'));
        ASSERT_GT(parts.size(), 4);
        EXPECT_EQ(parts.mid(3, 2), (QStringList{QStringLiteral("0"), QStringLiteral("4")})) << line.toStdString();
        QStringList working = parts;
        working[0] = QStringLiteral("+ POZ");
        working[3] = QStringLiteral("1");
        EXPECT_TRUE(added.contains(working.join(QLatin1Char('|')))) << line.toStdString();
    }
    // A demoted position stands in the list twice, removed and added. With 3 of them, say, the
    // list would have 12 lines, and 12 - 2 * 3 = 6 are the positions of the two new versions.
    EXPECT_EQ(added.size() - 2 * removed.size(), 6);
}

// Each refused case gets one check further than the case before: no name, no file, no header
// dataset, a header field missing, another year. A refusal has to name its cause in the box and
// leave B unchanged. The last case shows that checks which pass and are then cancelled change
// nothing either.
TEST_F(PlanImportDb, TheFilePageRefusesWhatCannotBeRead)
{
    const QString good = path(QStringLiteral("good.xml"));
    s.writeFile(good, s.planA.project, {s.planA.projectV1});
    const QString noYear = path(QStringLiteral("bez_roku.xml"));
    s.writeFile(noYear, s.planA.project, {s.planA.projectV1}, [](TPlanExportBuilder&, TExchangeTable& header, TXMLDataset& xml) {
        // A copy of the header without one field. Dropping it shifts the indexes of the fields
        // behind it, so the values are fetched by name and not by index. The copy then takes the
        // header's place and is set in its slot again.
        TExchangeTable h;
        for (const TExchangeFieldDef& f : header.Fields())
            if (f.name != QLatin1String("Rok_budzetowy")) h.AddField(f);
        const int r = h.AppendRow();
        for (int i = 0; i < h.FieldCount(); ++i) h.SetValue(r, i, header.Value(0, h.Field(i).name));
        header = h;
        xml.SetDataSet(kPlanHeader, &header, QStringLiteral("Naglowek"));
    });
    const QString garbage = path(QStringLiteral("smieci.xml"));
    {
        // The end of the block closes the file, so its bytes are written out before the importer
        // opens it.
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\r\n<nie>plan</nie>\r\n");
    }
    // box is the last message expected, empty where none may appear. warning is compared only
    // where it is given; in the other cases the warning lines are left open.
    struct Case {
        const char* what;
        QString file;
        QString rokb;
        bool passes;
        QString box;
        QString warning;
    };
    const Case cases[] = {
        {"no file named", QString(), QStringLiteral("2011"), false, kImportChooseFile, {}},
        {"a file that is not there", path(QStringLiteral("brak.xml")), QStringLiteral("2011"), false, kImportFileMissing,
         QStringLiteral("Wybrany plik z danymi importu ") + path(QStringLiteral("brak.xml")) + QStringLiteral(" nie istnieje!")},
        {"not a plan file", garbage, QStringLiteral("2011"), false, kImportBadFormat + QStringLiteral("\nBłąd: W pliku brak zbioru Naglowek!"), {}},
        {"a header without Rok_budzetowy", noYear, QStringLiteral("2011"), false,
         kImportBadFormat + QStringLiteral("\nBłąd: W zbiorze Naglowek brak pola Rok_budzetowy!"), {}},
        {"another budget year", good, QStringLiteral("2012"), false,
         QStringLiteral("Uwaga! Wybrany plik zawiera Plan Budżetowy na rok 2011\nZmień rok budżetowy na zgodny z importowanym planem!"), {}},
        {"this year's plan", good, QStringLiteral("2011"), true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui = {};
        const QStringList before = contentsB();
        TPlanImporter imp = importer({}, c.rokb);
        EXPECT_EQ(imp.LoadAndCheck(c.file), c.passes);
        EXPECT_EQ(ui.lastBox(), c.box);
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(imp.Warnings(), QStringList{c.warning});
        }
        imp.Cancel();
        EXPECT_EQ(text(test::CompareContents(before, contentsB())), "");
    }
}

// The same position, section 999 with chapter 60016 and paragraph 430, is tried with three flows.
// With W the section and the chapter fail; with D the paragraph fails as well; with P none of them
// is reported. LoadAndCheck succeeds in all three cases, because an unknown code blocks CanImport
// and not the loading.
TEST_F(PlanImportDb, ClassificationIsCheckedForIncomeAndExpenditureOnly)
{
    struct Case {
        const char* what;
        QString flow;
        bool importable;
        QStringList errors;
    };
    const Case cases[] = {
        {"an unknown section on an expenditure", QStringLiteral("W"), false,
         {QStringLiteral("Błąd: Dział 999 wskazany w pliku importowym nie istnieje!"),
          QStringLiteral("Błąd: Rozdział 60016 dla działu 999 wskazany w pliku importowym nie istnieje!")}},
        {"an unknown section on an income", QStringLiteral("D"), false,
         {QStringLiteral("Błąd: Dział 999 wskazany w pliku importowym nie istnieje!"),
          QStringLiteral("Błąd: Rozdział 60016 dla działu 999 wskazany w pliku importowym nie istnieje!"),
          // 430 is an expenditure paragraph only.
          QStringLiteral("Błąd: Paragraf 430 wskazany w pliku importowym nie istnieje!")}},
        {"the same on a revenue-side financing (P)", QStringLiteral("P"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui = {};
        const QString file = path(QStringLiteral("klas_%1.xml").arg(c.flow));
        s.writeFile(file, s.planA.project, {s.planA.projectV2}, [&](TPlanExportBuilder& b, TExchangeTable&, TXMLDataset&) {
            // The row is appended to the export's table and not to A's database, so the next case
            // starts from the same plan. IDSPRAW ties it to the version being exported.
            TExchangeTable& p = b.FileTable(kPlanPositions);
            const int r = p.AppendRow();
            p.SetValue(r, u"IDD", 999001);
            p.SetValue(r, u"IDSPRAW", s.planA.projectV2);
            p.SetValue(r, u"DZIAL", QStringLiteral("999"));
            p.SetValue(r, u"ROZDZIAL", QStringLiteral("60016"));
            p.SetValue(r, u"PAR", QStringLiteral("430"));
            p.SetValue(r, u"PAR4", QStringLiteral("0"));
            p.SetValue(r, u"WARTOSC", 10.0);
            p.SetValue(r, u"PRZEPLYW", c.flow);
            p.SetValue(r, u"ID_ZRFIN", 0);
            p.SetValue(r, u"ID_KONTR", 0);
            p.SetValue(r, u"STAT_KONTR", QStringLiteral("N"));
        });
        TPlanImporter imp = importer();
        ASSERT_TRUE(imp.LoadAndCheck(file)) << ui.boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(imp.CanImport(), c.importable);
        // Only lines with the error prefix are compared, since the warnings also hold lines that
        // do not block an import, such as those on names.
        QStringList errors;
        for (const QString& l : imp.Warnings())
            if (l.startsWith(QStringLiteral("Błąd:"))) errors << l;
        EXPECT_EQ(errors, c.errors);
        // The short circuit calls Import only where it is not allowed, and there it must return
        // false. The importable case ends without storing anything.
        EXPECT_FALSE(!c.importable && imp.Import());
    }
}

TEST_F(PlanImportDb, AnOlderFileWithoutProgrammesLoadsAtTheSecondTry)
{
    const QString file = path(QStringLiteral("stary.xml"));
    // The older form is made by hand: a lower export version in the header and no datasets for
    // programmes and EU projects. The first reading fails for want of them and the second does
    // without, hence two attempts, no EU data, and resolutions that are still carried.
    s.writeFile(file, s.planA.project, {s.planA.projectV1}, [](TPlanExportBuilder&, TExchangeTable& header, TXMLDataset& xml) {
        header.SetValue(0, u"Wersja_eksport", 6);
        xml.ClearSlot(kPlanProgrammes);
        xml.ClearSlot(kPlanEuProjects);
    });
    TPlanImporter imp = importer();
    ASSERT_TRUE(imp.LoadAndCheck(file)) << ui.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(imp.Attempts(), 2);
    EXPECT_FALSE(imp.CarriesEu());
    EXPECT_TRUE(imp.CarriesResolutions());
    EXPECT_TRUE(imp.CanImport()) << imp.Warnings().join(QLatin1Char('\n')).toStdString();
    // The second try must deliver the remaining datasets in full, neither cut short nor doubled by
    // the first; the three remarks stand for that.
    EXPECT_EQ(imp.Table(kPlanRemarks).RowCount(), 3);
    ASSERT_TRUE(imp.Import());
    EXPECT_EQ(text(planLines(*s.b, imp.StoredVersions())), text(planLines(*s.a, {s.planA.projectV1})));
}

// The cases share the databases, so their order counts: a working plan first, then three tries
// with an adopted one against a unit that already has an adopted plan. Of these three only the
// last stores anything, and it has to stay last, because it archives the versions the other two
// rely on.
TEST_F(PlanImportDb, AdoptedPlansAreRefusedAskedOrStoredAsTheLatestAdoptedVersion)
{
    // A's second version adopted; B already has an adopted plan of the unit under the project.
    s.a->execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW = :V"), {{QStringLiteral("V"), s.planA.projectV2}});
    s.a->commit();
    const QString adopted = path(QStringLiteral("uchwalony.xml"));
    s.writeFile(adopted, s.planA.project, {s.planA.projectV2});
    const QString working = path(QStringLiteral("roboczy.xml"));
    // The status is changed in the file alone, A's row keeps its own. Row 0 is enough because the
    // file carries one version.
    s.writeFile(working, s.planA.project, {s.planA.projectV1}, [](TPlanExportBuilder& b, TExchangeTable&, TXMLDataset&) {
        b.FileTable(kPlanVersions).SetValue(0, u"STATUS", 1);
    });
    {
        SCOPED_TRACE("a working plan goes beside the others, nothing archived");
        ui = {};
        const QStringList statuses = contentsB().filter(QStringLiteral("statusy"));
        TPlanImporter imp = importer();
        ASSERT_TRUE(imp.LoadAndCheck(working));
        ASSERT_TRUE(imp.CanImport()) << imp.Warnings().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(imp.Import());
        ASSERT_EQ(imp.StoredVersions().size(), 1u);
        EXPECT_EQ(count(*s.b, QStringLiteral("SELECT STATUS FROM PB_BUDZET_J WHERE IDSPRAW = :V"), {{QStringLiteral("V"), imp.StoredVersions()[0]}}), 1);
        EXPECT_EQ(contentsB().filter(QStringLiteral("statusy"))[0], statuses[0] + QStringLiteral(",1"));
    }
    // B's version is adopted only now, so that the working import above ran against a unit without
    // this adopted plan.
    s.b->execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW = :V"), {{QStringLiteral("V"), s.planB.projectV1}});
    s.b->commit();
    // Read after the working import and so including its version: accepting the adopted plan has
    // to archive the working versions under the resolution as well as the adopted one.
    const std::vector<int> own = versionsOf(*s.b, s.planB.unitPlan, s.planB.project);
    const QString unitWord = QStringLiteral("Uwaga dla wybranej jednostki istnieją już uchwalone plany !\nCzy chcesz  dodać  kolejny plan jednostkowy ?");
    struct Case {
        const char* what;
        QString file;
        bool repeatAllowed;
        std::deque<bool> answers;
        bool imported;
        QString box;
        QStringList questions;
    };
    const Case cases[] = {
        {"refused while repeats are off", adopted, false, {}, false,
         QStringLiteral("Nie można wykonać importu! Dla wybranej jednostki istnieje już zatwierdzony plan."), {}},
        {"asked and declined", adopted, true, {false}, false, {}, {unitWord}},
        {"asked and accepted", adopted, true, {true}, true, kImportDone, {unitWord}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui = {};
        ui.answers = c.answers;
        TPlanImportOptions o;
        o.repeatAllowed = c.repeatAllowed;
        TPlanImporter imp = importer(o);
        ASSERT_TRUE(imp.LoadAndCheck(c.file));
        EXPECT_EQ(ui.questions, c.questions);
        // A refusal and a declined question both show here and not in the result of LoadAndCheck,
        // which stays true for a file that could be read. After a No there is no box either, so
        // the expected text of that case is empty.
        EXPECT_EQ(imp.CanImport(), c.imported);
        if (!c.imported) {
            EXPECT_EQ(ui.lastBox(), c.box);
            continue;
        }
        ASSERT_TRUE(imp.Import());
        ASSERT_EQ(imp.StoredVersions().size(), 1u);
        const int v = imp.StoredVersions()[0];
        // The old plans archived, the new one adopted as the next version and in the organ plan.
        for (int old : own)
            EXPECT_EQ(count(*s.b, QStringLiteral("SELECT STATUS FROM PB_BUDZET_J WHERE IDSPRAW = :V"), {{QStringLiteral("V"), old}}), 10);
        EXPECT_EQ(count(*s.b, QStringLiteral("SELECT STATUS FROM PB_BUDZET_J WHERE IDSPRAW = :V"), {{QStringLiteral("V"), v}}), 9);
        EXPECT_EQ(count(*s.b, QStringLiteral("SELECT WERSJA FROM PB_BUDZET_J WHERE IDSPRAW = :V"), {{QStringLiteral("V"), v}}),
                  count(*s.b, QStringLiteral("SELECT MAX(WERSJA) FROM PB_BUDZET_J WHERE IDSPRAW <> :V AND ID_JB = :J AND ID_UCHWALY = :U"),
                        {{QStringLiteral("V"), v}, {QStringLiteral("J"), s.planB.unitPlan}, {QStringLiteral("U"), s.planB.project}}) +
                      1);
        // Exactly one link must join the new version to an adopted organ plan of this resolution.
        // The next query checks the other half: no organ plan of the resolution may still count a
        // version that is now archived.
        EXPECT_EQ(count(*s.b, QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_O o ON o.IDSPRAW = oj.IDSPRAW"
                                             " WHERE oj.ID_BUD_J = :V AND o.ID_UCHWALY = :U AND o.STATUS = 9"),
                        {{QStringLiteral("V"), v}, {QStringLiteral("U"), s.planB.project}}),
                  1);
        EXPECT_EQ(count(*s.b, QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_J j ON j.IDSPRAW = oj.ID_BUD_J"
                                             " JOIN PB_BUDZET_O o ON o.IDSPRAW = oj.IDSPRAW WHERE o.ID_UCHWALY = :U AND j.STATUS = 10"),
                        {{QStringLiteral("U"), s.planB.project}}),
                  0);
        // The status of the resolution itself has to agree too, each side read under its own id.
        EXPECT_EQ(count(*s.b, QStringLiteral("SELECT STATUS FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), s.planB.project}}),
                  count(*s.a, QStringLiteral("SELECT STATUS FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), s.planA.project}}));
        s.a->commit();
    }
}

TEST_F(PlanImportDb, WholeYearDeletesOnlyTheListedResolutionsAfterYesAndAHostileNumberIsAValue)
{
    // A file of the budget resolution (subtype 0) carrying A's resolutions, one of them numbered
    // with a quote; B has one resolution the file lacks, one without a number.
    const QString hostile = QStringLiteral("x') or ('1'='1");
    // Both databases get the same number on the corresponding resolution, so the two must be
    // matched by value. Pasted into the text of a statement, the quote would end the literal and
    // the rest would be read as a condition that holds for every row, and the deletion could then
    // reach the wrong resolutions.
    s.a->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET NR_U = :N WHERE ID_UCHWALY = :U"), {{QStringLiteral("N"), hostile}, {QStringLiteral("U"), s.planA.correction}});
    s.a->commit();
    s.b->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET NR_U = :N WHERE ID_UCHWALY = :U"), {{QStringLiteral("N"), hostile}, {QStringLiteral("U"), s.planB.correction}});
    // Numbered but absent from A's file: the one resolution that the question has to list and that
    // a Yes deletes.
    const int stranger = s.b->scalar(QStringLiteral("INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, PODTYP, NR_U, KOLEJ_U, DATA_U)"
                                                    " VALUES (0, '2011', 1, 'KP', 2, 'OBCA/1', 50, '2011-05-01') RETURNING ID_UCHWALY")).toInt();
    // Without a number there is nothing to compare with the file, so this one must be neither
    // listed nor deleted.
    const int unnumbered = s.b->scalar(QStringLiteral("INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, PODTYP, NR_U, KOLEJ_U, DATA_U)"
                                                      " VALUES (0, '2011', 1, 'KP', 2, NULL, 51, '2011-05-02') RETURNING ID_UCHWALY")).toInt();
    s.b->commit();
    const QString file = path(QStringLiteral("rok.xml"));
    s.writeFile(file, s.planA.budget, {s.planA.projectV1, s.planA.projectV2}, [&](TPlanExportBuilder& b, TExchangeTable& header, TXMLDataset&) {
        // Every resolution of A's year travels.
        TExchangeTable& r = b.FileTable(kPlanResolutions);
        // Replaced by an empty table with the same dataset's fields, so that a resolution already
        // exported does not come twice when the whole year is added.
        r = MakePlanTable(PlanDataset(kPlanResolutions));
        db::Statement q(*s.a, QStringLiteral("SELECT ID_UCHWALY, ROKB, STATUS, TYPSPR, DATA_U, NR_U, PODTYP, KOLEJ_U FROM PB_UCHWALY WHERE ROKB = '2011'"));
        q.execute();
        while (q.next()) {
            const int row = r.AppendRow();
            // The names stand in the order of the SELECT's columns, because value i is stored
            // under name i. A column added to one has to be added to the other, and the bound of 8
            // raised with it.
            const char* f[] = {"ID_UCHWALY", "ROKB", "STATUS", "TYPSPR", "DATA_U", "NR_U", "PODTYP", "KOLEJ_U"};
            for (int i = 0; i < 8; ++i) r.SetValue(row, QString::fromLatin1(f[i]), q.value(i));
        }
        q.close();
        s.a->commit();
        EXPECT_EQ(header.Value(0, u"PODTYP").toInt(), 0);
    });
    const QStringList before = contentsB();
    {
        SCOPED_TRACE("No: nothing changes");
        ui = {};
        ui.answers = {false};
        TPlanImporter imp = importer();
        ASSERT_TRUE(imp.LoadAndCheck(file));
        EXPECT_TRUE(imp.WholeYear());
        ASSERT_EQ(ui.questions.size(), 1);
        // The numbers are listed at the end of the question, so the text has to close with OBCA/1.
        EXPECT_TRUE(ui.questions[0].endsWith(QStringLiteral("OBCA/1"))) << ui.questions[0].toStdString();
        EXPECT_FALSE(imp.CanImport());
        imp.Cancel();
        EXPECT_EQ(text(test::CompareContents(before, contentsB())), "");
    }
    {
        SCOPED_TRACE("Yes: the listed one goes, the hostile-numbered one is matched, the unnumbered one stays");
        ui = {};
        // Yes to the deletion, and to archiving the project's versions the budget's working organ
        // version counts (the organ then chooses others, as after the plan window's archiving).
        ui.answers = {true, true};
        TPlanImporter imp = importer();
        ASSERT_TRUE(imp.LoadAndCheck(file));
        // Both questions come during the checks, before Import is called. After the No in the
        // block above the second one was not asked at all.
        ASSERT_EQ(ui.questions.size(), 2);
        EXPECT_EQ(ui.questions[1], QStringLiteral("Wersje planu jednostki włączone do roboczych wersji planu organu zostaną przeniesione do archiwum;"
                                                  " organ musi wskazać w tych wersjach inne wersje planu jednostki:\n"
                                                  "Uchwała nr P/2011: wersja 1 (robocza wersja planu organu nr 1)\n"
                                                  "Uchwała nr P/2011: wersja 2 (robocza wersja planu organu nr 1)\nCzy chcesz kontynuować ?"));
        ASSERT_TRUE(imp.CanImport()) << imp.Warnings().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(imp.Import()) << ui.boxes.join(QLatin1Char('\n')).toStdString();
        const auto exists = [&](int id) {
            return count(*s.b, QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), id}});
        };
        EXPECT_EQ(exists(stranger), 0);
        EXPECT_EQ(exists(unnumbered), 1);
        EXPECT_EQ(exists(s.planB.correction), 1);
        EXPECT_EQ(exists(s.planB.budget), 1);
        EXPECT_EQ(exists(s.planB.project), 1);
        // Each version under its own resolution; the budget resolution's organ plan at status 0.
        EXPECT_FALSE(imp.StoredVersions().empty());
        // The inner query narrows the check to the newest organ version of the budget resolution;
        // what status the earlier ones have is not tested here.
        EXPECT_EQ(count(*s.b, QStringLiteral("SELECT MAX(STATUS) FROM PB_BUDZET_O WHERE ID_UCHWALY = :U AND WERSJA = (SELECT MAX(WERSJA) FROM PB_BUDZET_O WHERE ID_UCHWALY = :U)"),
                        {{QStringLiteral("U"), s.planB.budget}}),
                  0);
    }
}

TEST_F(PlanImportDb, AFailureWhileStoringLeavesBAsItWas)
{
    const QString file = path(QStringLiteral("plan.xml"));
    s.writeFile(file, s.planA.project, {s.planA.projectV1, s.planA.projectV2});
    // The trigger lets two positions in and fails on the third, so there are stored rows to undo.
    // A sequence stands outside transaction control and is not set back by a rollback, so its
    // count passes 3 only once.
    s.b->execute(QStringLiteral("CREATE SEQUENCE G_TRZECIA"));
    s.b->execute(QStringLiteral("CREATE EXCEPTION E_TRZECIA 'trzecia pozycja'"));
    // The sequence and the exception are committed first because the trigger refers to them and
    // Firebird completes such definitions at commit.
    s.b->commit();
    s.b->execute(QStringLiteral("CREATE TRIGGER T_TRZECIA FOR PB_BUDZET_J_POZ BEFORE INSERT AS BEGIN"
                                " IF (GEN_ID(G_TRZECIA, 1) = 3) THEN EXCEPTION E_TRZECIA; END"));
    s.b->commit();
    const QStringList before = contentsB();
    TPlanImporter imp = importer();
    ASSERT_TRUE(imp.LoadAndCheck(file));
    ASSERT_TRUE(imp.CanImport());
    // The database exception does not leave Import: it comes back as false, with the reason in a
    // box.
    EXPECT_FALSE(imp.Import());
    EXPECT_TRUE(ui.lastBox().startsWith(kImportFailed)) << ui.lastBox().toStdString();
    EXPECT_TRUE(imp.StoredVersions().empty());
    // The store alone was undone: the checks stand for another try, and "Anuluj" leaves B as it was.
    EXPECT_TRUE(imp.CanImport());
    imp.Cancel();
    EXPECT_EQ(text(test::CompareContents(before, contentsB())), "");
}

TEST_F(PlanImportDb, AResolutionHeldByAnotherDeskStopsTheImportUntilItIsFree)
{
    // The adopted plan marks B's project adopted; another attachment holds that row.
    s.a->execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW = :V"), {{QStringLiteral("V"), s.planA.projectV2}});
    s.a->commit();
    const QString file = path(QStringLiteral("uchwalony.xml"));
    s.writeFile(file, s.planA.project, {s.planA.projectV2});
    // The second connection changes the resolution's row and keeps its transaction open, which
    // holds the row against other writers. Readers are not held up, so LoadAndCheck still passes
    // and only the storing meets the lock.
    auto other = s.two.B.connect();
    other->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET UWAGI = 'zajęta' WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), s.planB.project}});
    const QStringList before = contentsB();
    {
        TPlanImporter imp = importer();
        ASSERT_TRUE(imp.LoadAndCheck(file));
        ASSERT_TRUE(imp.CanImport()) << imp.Warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(imp.Import());
        EXPECT_EQ(ui.lastBox(), kImportFailed + QLatin1Char('\n') + db::kLockConflictMessage);
    }
    // Nothing was cancelled here; the importer has just gone out of scope, and even so neither its
    // checks nor its store may have left a trace.
    EXPECT_EQ(text(test::CompareContents(before, contentsB())), "");
    // Frees the row. The second try uses a new importer and loads the file again, whereas the last
    // test goes on with the same one.
    other->commit();
    ui = {};
    TPlanImporter imp = importer();
    ASSERT_TRUE(imp.LoadAndCheck(file));
    ASSERT_TRUE(imp.Import()) << ui.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui.lastBox(), kImportDone);
}

TEST_F(PlanImportDb, EuProjectAndProgrammeCostsOfTheResolutionAreStoredUnderOursAndReplacedOnTheNextImport)
{
    // At A: a task of an EU project and an investment task of a programme, each with costs under
    // the project resolution and (the EU one) under the correction; a task that names the
    // programme but is no investment task.
    const int ue = test::AddEuProject(*s.a, QStringLiteral("UE7"));
    const int prog = test::AddInvestmentProgramme(*s.a, QStringLiteral("PR7"), QDate(2001, 1, 1), QDate(2080, 12, 31));
    test::TaskSpec t{s.planA.unitPlan, QStringLiteral("UE7Z"), QStringLiteral("Projekt unijny")};
    t.idUe = ue;
    const int taskEu = test::AddTask(*s.a, t);
    // Assigning a whole new spec also clears what the previous task had set. Otherwise this task
    // would still belong to the EU project, and the third would keep statusWpi = 1, which is what
    // sets PR7Z apart from PR7N: both name the programme, but only the costs of PR7Z travel.
    t = {s.planA.unitPlan, QStringLiteral("PR7Z"), QStringLiteral("Inwestycja programu")};
    t.statusWpi = 1;
    t.idProg = prog;
    const int taskProg = test::AddTask(*s.a, t);
    t = {s.planA.unitPlan, QStringLiteral("PR7N"), QStringLiteral("Zadanie programu spoza WPI")};
    t.idProg = prog;
    const int taskNotWpi = test::AddTask(*s.a, t);
    s.a->commit();
    const auto cost = [&](int task, int zf, double kwota, const char* rok, int resolution) {
        // Position 0 means that the cost belongs to a task under a resolution and not to a
        // position; the queries below find these rows by IDD = 0.
        test::AddPositionSource(*s.a, {0, task, zf, kwota, QLatin1String(rok), resolution, QStringLiteral("P"), QStringLiteral("2011")});
    };
    cost(taskEu, s.planA.sourceUe, 1000, "2011", s.planA.project);
    cost(taskEu, s.planA.sourceUe, 2000, "2012", s.planA.project);
    // Booked under the correction, so it must not travel with a file of the project resolution;
    // the check of B's correction below expects no line.
    cost(taskEu, s.planA.sourceUe, 500, "2011", s.planA.correction);
    cost(taskProg, s.planA.sourceBudget, 300, "2011", s.planA.project);
    cost(taskNotWpi, s.planA.sourceBudget, 70, "2011", s.planA.project);

    // The resolution costs of the tasks above as lines of natural keys.
    const auto costs = [&](db::Connection& c, int resolution) {
        QStringList out;
        db::Statement q(c, QStringLiteral("SELECT z.KOD_Z, f.KOD_ZRFIN, k.ROK, k.ROKB, k.KWOTA FROM PB_ZADANIA_K k"
                                          " JOIN PB_ZADANIA z ON z.ID_ZADANIA = k.ID_ZADANIA AND z.ID_ZHIST = 1"
                                          " LEFT JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = k.ID_ZF"
                                          " WHERE k.IDD = 0 AND k.ID_UCHWALY = :U AND z.KOD_Z IN ('UE7Z', 'PR7Z', 'PR7N')"));
        q.bind(QStringLiteral("U"), resolution);
        q.execute();
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                               QString::number(q.value(4).toDouble(), 'f', 2)}
                       .join(QLatin1Char('|'));
        q.close();
        // For A this commit also covers the cost rows added above, for which the test calls no
        // commit of its own before the file is written.
        c.commit();
        out.sort();
        return out;
    };
    const QString expected = QStringLiteral("PR7Z|ZF1|2011|2011|300.00\nUE7Z|ZF2|2011|2011|1000.00\nUE7Z|ZF2|2012|2011|2000.00");
    // A's own rows: the task that is no investment task has one too, which does not travel.
    ASSERT_EQ(text(costs(*s.a, s.planA.project)), "PR7N|ZF1|2011|2011|70.00\n" + expected.toStdString());

    const QString file = path(QStringLiteral("ue.xml"));
    s.writeFile(file, s.planA.project, {s.planA.projectV1});
    {
        SCOPED_TRACE("the first import stores the rows under B's resolution with B's tasks and sources");
        TPlanImporter imp = importer();
        ASSERT_TRUE(imp.LoadAndCheck(file)) << ui.boxes.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(imp.CarriesEu());
        ASSERT_TRUE(imp.CanImport()) << imp.Warnings().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(imp.Import()) << ui.boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(text(costs(*s.b, s.planB.project)), expected.toStdString());
        EXPECT_EQ(text(costs(*s.b, s.planB.correction)), "");
    }
    {
        SCOPED_TRACE("a changed amount replaces B's, nothing is added");
        // Of the three cost rows of this task only the one for 2011 under the project changes,
        // from 1000 to 1500. The file is then written again under the same name, with the new
        // amount in it.
        s.a->execute(QStringLiteral("UPDATE PB_ZADANIA_K SET KWOTA = 1500 WHERE ID_ZADANIA = :T AND ROK = '2011' AND ID_UCHWALY = :U"),
                     {{QStringLiteral("T"), taskEu}, {QStringLiteral("U"), s.planA.project}});
        s.a->commit();
        s.writeFile(file, s.planA.project, {s.planA.projectV1});
        ui = {};
        // Counts B's costs that have no position. An unchanged count together with the new amount
        // means that the old row was replaced; a row added beside it would raise the count.
        const int rowsBefore = count(*s.b, QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = 0"));
        s.b->commit();
        TPlanImporter imp = importer();
        ASSERT_TRUE(imp.LoadAndCheck(file)) << ui.boxes.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(imp.Import()) << ui.boxes.join(QLatin1Char('\n')).toStdString();
        // 1000.00 occurs once in the expected text, so only the line of UE7Z for 2011 becomes
        // 1500.00 and the other two must stay as they were.
        EXPECT_EQ(text(costs(*s.b, s.planB.project)),
                  QString(expected).replace(QStringLiteral("1000.00"), QStringLiteral("1500.00")).toStdString());
        EXPECT_EQ(count(*s.b, QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = 0")), rowsBefore);
    }
    {
        SCOPED_TRACE("a cost row whose source has no pair stops the import on the warnings page");
        const QString bad = path(QStringLiteral("ue_bez_pary.xml"));
        s.writeFile(bad, s.planA.project, {s.planA.projectV1}, [&](TPlanExportBuilder& b, TExchangeTable&, TXMLDataset&) {
            TExchangeTable& k = b.FileTable(kPlanTaskAmounts);
            // Matches both project rows of the EU task, for 2011 and 2012, and gives them a source
            // id for which there is no pair. The ids here are the file's, that is A's, which is
            // why the warning below names the task by taskEu.
            for (int r = 0; r < k.RowCount(); ++r)
                if (IntOf(FileValue(k, r, "ID_ZADANIA")) == taskEu && IntOf(FileValue(k, r, "ID_UCHWALY")) == s.planA.project)
                    k.SetValue(r, u"ID_ZF", 777777);
        });
        ui = {};
        const QStringList before = contentsB();
        TPlanImporter imp = importer();
        ASSERT_TRUE(imp.LoadAndCheck(bad));
        EXPECT_FALSE(imp.CanImport());
        EXPECT_TRUE(imp.Warnings().contains(QStringLiteral("Błąd: Źródło finansowania 777777 kosztu zadania %1 nie zostało uzgodnione!").arg(taskEu)))
            << imp.Warnings().join(QLatin1Char('\n')).toStdString();
        // Import has to refuse on its own account when it is called in spite of CanImport being
        // false.
        EXPECT_FALSE(imp.Import());
        imp.Cancel();
        EXPECT_EQ(text(test::CompareContents(before, contentsB())), "");
    }
}

// The final version that an import of a final version sends back to working is locked first:
// while another desk edits it, the import stores nothing and says why, its checks standing; once
// that desk is done, the same import, tried again, goes through and the unit keeps one final
// version, the one imported.
TEST_F(PlanImportDb, AnotherDeskEditingTheEarlierFinalVersionStopsTheImportWhole)
{
    const QString file = path(QStringLiteral("plan.xml"));
    s.writeFile(file, s.planA.project, {s.planA.projectV1});
    // The uncommitted change holds B's final version for this connection. It has to stay open over
    // the first try and is committed just before the second.
    auto desk = s.two.B.connect();
    desk->execute(QStringLiteral("UPDATE PB_BUDZET_J SET UWAGI = 'w edycji' WHERE IDSPRAW = :V"), {{QStringLiteral("V"), s.planB.projectV1}});

    const std::vector<int> held = versionsOf(*s.b, s.planB.unitPlan, s.planB.project);
    TPlanImporter imp = importer();
    ASSERT_TRUE(imp.LoadAndCheck(file)) << ui.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(imp.Import());
    EXPECT_EQ(ui.lastBox(), kImportFailed + QLatin1Char('\n') + db::kLockConflictMessage);
    EXPECT_TRUE(imp.StoredVersions().empty());
    // Nothing of the store stands; the checks do, for the same import to be tried again.
    EXPECT_EQ(versionsOf(*s.b, s.planB.unitPlan, s.planB.project), held);
    ASSERT_TRUE(imp.CanImport());

    desk->commit();
    // Called again without a new LoadAndCheck: the importer goes on from the checks that its
    // failed store left standing.
    ASSERT_TRUE(imp.Import()) << ui.boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(imp.StoredVersions().size(), 1u);
    // Only the imported version may have status 0. Both sides are lists of IDSPRAW ids, so they
    // compare directly, and the next check shows B's earlier final version at 1.
    EXPECT_EQ(versionsOf(*s.b, s.planB.unitPlan, s.planB.project, QStringLiteral("AND STATUS = 0")), imp.StoredVersions());
    EXPECT_EQ(count(*s.b, QStringLiteral("SELECT STATUS FROM PB_BUDZET_J WHERE IDSPRAW = :V"), {{QStringLiteral("V"), s.planB.projectV1}}), 1);
    s.b->commit();
}
