// The request import on real databases: a unit's request written by its export, stored at the
// organ (a copy of the unit's database standing for the organ's), decided there and sent back, and
// the decision applied at the unit by the decision table; the file checks; a position whose source
// has no pair; a failure while storing, or a row the inclusion changes held by another desk, rolls
// everything back.
#include "../PlanExportPlace.h"
#include "support/RequestDecision.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/requests/RequestExport.h"
#include "exchange/requests/RequestImport.h"
#include "platform/db/DbError.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/TwoInstallations.h"
#include "support/ScriptedReconcileUi.h"
#include "support/UnitPlanFixture.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Commits after every read, so the next call starts a new transaction and sees what others have
// committed meanwhile. It also commits whatever else is pending on `c`, so call it only when
// nothing there may still be rolled back.
QVariant scalarOf(db::Connection& c, const char* sql, const QVariantMap& p = {})
{
    const QVariant v = c.scalar(QString::fromUtf8(sql), p);
    c.commit();
    return v;
}

}  // namespace

// Two installations in one process: the unit's database made by the base fixture and the organ's,
// a copy of it. Dictionary ids are therefore equal on both sides, while the request exists at the
// unit alone until a test imports it. connectOrgan() gives a module on the copy, exportRequest()
// and importInto() run on whichever module they are handed, and `dm` is the unit's once start()
// has run.
class RequestImportDb : public test::UnitPlanDbFixture {
protected:
    RequestImportDb()
    {
        db::Connection& c = seed();
        test::RequestSpec r;
        r.idJb = plan.unitPlan;
        r.rokb = s("2011");
        r.nr = s("5/2009");
        r.dataW = QDate(2011, 3, 15);
        r.dataZatw = QDate(2011, 3, 16);
        request = test::AddRequest(c, r);
        const int v1 = test::AddRequestVersion(c, request, plan.unitPlan, s("2011"), 1);
        latest = test::AddRequestVersion(c, request, plan.unitPlan, s("2011"), 2);
        test::AddPosition(c, {v1, plan.taskP, s("952"), s("95200"), s("952"), s("0"), 70, s("P")}, s("PB_WNIOSEK_J_POZ"));
        // The latest version: -150.25 on the plan's W row of taskW with its cost row and remark.
        test::PositionSpec w{latest, plan.taskW, s("600"), s("60016"), s("430"), s("0"), -150.25, s("W")};
        w.idZrfin = plan.sourceBudget;
        position = test::AddPosition(c, w, s("PB_WNIOSEK_J_POZ"));
        test::AddPositionSource(c, {position, plan.taskW, plan.sourceBudget, -150.25, s("2011")});
        test::AddRemark(c, {0, s("POZW"), s("W"), position, 0, s("Uzasadnienie pozycji")});
        c.commit();
        // The organ's database is copied from the file on disk, so the rows are committed and the
        // seeding connection closed before the copy is made.
        seedConn.reset();
        // The organ's installation: the same dictionaries, without the unit's request.
        organDb = std::make_unique<test::TestDatabase>(db.path());
        auto o = organDb->connect();
        // In PB_WNIOSEK_J the column ID_UCHWALY holds the id of the request; in PB_WNIOSKI it
        // holds that of the resolution the request went into. The positions are found through the
        // versions, so they are deleted before them, and the request row goes last.
        o->execute(s("DELETE FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W)"), {{s("W"), request}});
        o->execute(s("DELETE FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W"), {{s("W"), request}});
        o->execute(s("DELETE FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}});
        o->execute(s("DELETE FROM PB_ZADANIA_K WHERE IDD = :P"), {{s("P"), position}});
        o->commit();
        unitPlace.params.Roz_Zad_Kod = organPlace.params.Roz_Zad_Kod = true;
        unitPlace.params.Roz_ZF_Kod = organPlace.params.Roz_ZF_Kod = true;
        unitPlace.params.Roz_TZF_Kod = organPlace.params.Roz_TZF_Kod = true;
    }

    // The organ's module on its database.
    std::unique_ptr<core::TdtmMain> connectOrgan()
    {
        // `cfg` is shared, and connect() takes the database from it. It points at the organ only
        // for that one call and is restored before the result is looked at, so a failed connection
        // cannot leave later connects on the wrong database.
        const core::TConfig saved = cfg;
        cfg.DBPath = organDb->dir() + QLatin1Char('/');
        cfg.DBBase = QFileInfo(organDb->path()).fileName();
        auto m = connect();
        cfg = saved;
        if (m) {
            EXPECT_TRUE(m->SetYear(s("2011")));
            m->TypInst = s("JST");
            m->UserId = fullRights;
        }
        return m;
    }

    // The chosen request of `m` exported into `path`.
    void exportRequest(core::TdtmMain& m, test::ExportPlace& place, int unit, const QString& nr, const QString& path)
    {
        // A failed ASSERT leaves only this helper and not the calling test, which then goes on
        // with a missing file; the first failure reported is the one to read.
        TRequestExport e(m, place.params);
        e.Open();
        e.SetUnit(unit);
        for (size_t i = 0; i < e.List().size(); ++i)
            if (e.List()[i].nr == nr) e.current = int(i);
        // When no row matches, `current` keeps its earlier value, so the number is checked before
        // anything is written. No selection gives an empty number, which fails too.
        ASSERT_EQ(e.Chosen() ? e.Chosen()->nr : QString(), nr);
        ASSERT_EQ(e.Choose(), TRequestChoice::Ok);
        e.ChooseSaveFile = [&](const TRequestSaveRequest&) { return path; };
        const TRequestExportResult r = e.WriteExportFile();
        ASSERT_TRUE(r.written) << r.error.toStdString();
    }

    TRequestImportOutcome importInto(core::TdtmMain& m, test::ExportPlace& place, const QString& path, TDecisionChoice choice,
                                     int resolution, QStringList* messages = nullptr)
    {
        // The steps build on each other: load, reconcile, then decide and store. `choice` and
        // `resolution` are set after Reconcile(), in time for ImportRequest(). A file refused on
        // loading yields a default outcome, with the reasons in `messages` if the caller passed a
        // list.
        TRequestImporter imp(m, place.params, ui);
        QStringList said;
        if (!imp.LoadImportFile(path, &said)) {
            if (messages) *messages = said;
            return {};
        }
        // EXPECT rather than ASSERT, because this function returns a value and ASSERT needs one
        // that returns void.
        EXPECT_TRUE(imp.Reconcile()) << ui.errors.join(s("|")).toStdString();
        imp.choice = choice;
        imp.resolution = resolution;
        return imp.ImportRequest();
    }

    std::unique_ptr<test::TestDatabase> organDb;
    test::ExportPlace unitPlace{false}, organPlace{false};
    // Shared by all imports of a test, so an answer stays in force until it is replaced.
    // `unitAnswer` has to be a unit id of the database that the import runs on; both databases use
    // the same one.
    test::ScriptedReconcileUi ui;
    int request = 0, latest = 0, position = 0;
};

TEST_F(RequestImportDb, ARequestGoesToTheOrganAndItsAcceptanceComesBackIntoThePlan)
{
    const QString toOrgan = unitPlace.dir.filePath(s("wniosek.xml"));
    const QString toUnit = organPlace.dir.filePath(s("decyzja.xml"));
    start();
    dm->TypInst = s("JB");
    exportRequest(*dm, unitPlace, plan.unitPlan, s("5/2009"), toOrgan);

    // At the organ: a new request of the unit, its version, position, cost row and remark.
    auto organ = connectOrgan();
    ASSERT_TRUE(organ);
    ui.unitAnswer = plan.unitPlan;
    const TRequestImportOutcome in = importInto(*organ, organPlace, toOrgan, TDecisionChoice::AsUnsent, 0);
    ASSERT_TRUE(in.stored) << in.message.toStdString();
    EXPECT_EQ(in.Label(), s("Zakończono"));
    auto o = organDb->connect();
    const QVariantMap w{{s("W"), in.request}};
    EXPECT_EQ(scalarOf(*o, "SELECT NR_W FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W", w).toString(), s("5/2009"));
    EXPECT_EQ(scalarOf(*o, "SELECT ID_JB FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W", w).toInt(), plan.unitPlan);
    EXPECT_EQ(scalarOf(*o, "SELECT STATUS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W", w).toInt(), 1);
    // One version, although the unit has two: the file carries the latest and leaves version 1
    // behind.
    EXPECT_EQ(scalarOf(*o, "SELECT COUNT(*) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W", w).toInt(), 1);
    const QVariantMap v{{s("V"), in.version}};
    EXPECT_EQ(scalarOf(*o, "SELECT COUNT(*) FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW = :V", v).toInt(), 1);
    EXPECT_DOUBLE_EQ(scalarOf(*o, "SELECT WARTOSC FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW = :V", v).toDouble(), -150.25);
    EXPECT_EQ(scalarOf(*o, "SELECT ID_ZRFIN FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW = :V", v).toInt(), plan.sourceBudget);
    // Joins the cost row to its position by both position id and task, so a row stored under the
    // right position but with a different task id would not count.
    EXPECT_EQ(scalarOf(*o, "SELECT COUNT(*) FROM PB_ZADANIA_K k JOIN PB_WNIOSEK_J_POZ p ON p.IDD = k.IDD WHERE p.IDSPRAW = :V"
                           " AND k.ID_ZADANIA = p.ID_ZADANIA AND k.KWOTA = -150.25", v).toInt(), 1);
    EXPECT_EQ(scalarOf(*o, "SELECT COUNT(*) FROM PB_UWAGI u JOIN PB_WNIOSEK_J_POZ p ON p.IDD = u.IDD WHERE p.IDSPRAW = :V", v).toInt(), 1);

    // The organ accepts and sends its decision back.
    o->execute(s("UPDATE PB_WNIOSKI SET STATUS = 9, DECYZJAJST = '2011-04-05' WHERE ID_WNIOSKU = :W"), w);
    o->commit();
    exportRequest(*organ, organPlace, plan.unitPlan, s("5/2009"), toUnit);

    // An archived version of the unit's plan under the correction, with the same W row of taskW.
    int archived = 0, archivedRow = 0;
    {
        auto d = desk();
        // The same resolution and the same task and classification as the row the inclusion must
        // change, but in a version with status 10. An inclusion that looks for its row without
        // regard to the version's status could hit this one.
        archived = test::AddPlanVersion(*d, {plan.unitPlan, s("2011"), 10, 2, s("W"), plan.correction});
        archivedRow = test::AddPosition(*d, {archived, plan.taskW, s("600"), s("60016"), s("430"), s("0"), 200, s("W")});
        d->commit();
    }

    // At the unit: included into the correction; the earlier versions archived; the plan's
    // W row of taskW 200 - 150.25; the archived plan version untouched.
    ui.unitAnswer = plan.unitPlan;
    const TRequestImportOutcome back = importInto(*dm, unitPlace, toUnit, TDecisionChoice::Include, plan.correction);
    ASSERT_TRUE(back.stored) << back.message.toStdString();
    EXPECT_DOUBLE_EQ(committed(s("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :P"), {{s("P"), archivedRow}}).toDouble(), 200);
    EXPECT_EQ(committed(s("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V"), {{s("V"), archived}}).toInt(), 1);
    EXPECT_EQ(committed(s("SELECT STATUS FROM PB_BUDZET_J WHERE IDSPRAW = :V"), {{s("V"), archived}}).toInt(), 10);
    EXPECT_EQ(back.request, request);
    const QVariantMap a{{s("W"), request}};
    EXPECT_EQ(committed(s("SELECT STATUS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), a).toInt(), 9);
    EXPECT_EQ(committed(s("SELECT ID_UCHWALY FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), a).toInt(), plan.correction);
    // Builds "version:status" pairs in version order. Versions 1 and 2 turn to 10, and the
    // returned version is stored as 3 with status 1, the organ's decision having changed the
    // request row alone.
    EXPECT_EQ(committed(s("SELECT LIST(WERSJA || ':' || STATUS) FROM (SELECT WERSJA, STATUS FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W ORDER BY WERSJA)"), a)
                  .toString(),
              s("1:10,2:10,3:1"));
    EXPECT_DOUBLE_EQ(committed(s("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :P"), {{s("P"), plan.kPlus}}).toDouble(), 49.75);

    // The same decision again is refused and stores nothing.
    const int versions = committed(s("SELECT COUNT(*) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W"), a).toInt();
    const TRequestImportOutcome again = importInto(*dm, unitPlace, toUnit, TDecisionChoice::Include, plan.correction);
    EXPECT_FALSE(again.stored);
    // The refusal names the resolution the request went into, read by the test's own SQL.
    const QString nrU = committed(s("SELECT TRIM(NR_U) FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{s("U"), plan.correction}}).toString();
    const QDate dataU = committed(s("SELECT DATA_U FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{s("U"), plan.correction}}).toDate();
    // The two-argument arg() fills both places in one pass, so a percent sign in the number cannot
    // be taken for a place marker.
    EXPECT_EQ(again.message, kRequestIncludedRefused + s(" nr %1 z dnia %2.").arg(nrU, dataU.toString(s("dd.MM.yyyy"))));
    EXPECT_EQ(again.Label(), s("Bład Importu"));
    EXPECT_EQ(committed(s("SELECT COUNT(*) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W"), a).toInt(), versions);
    // Had the decision been applied twice, the row would stand at 49.75 - 150.25 = -100.5.
    EXPECT_DOUBLE_EQ(committed(s("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :P"), {{s("P"), plan.kPlus}}).toDouble(), 49.75);
}

// One database serves all rows of the table, so each round first puts the request back to two
// versions with status 1 and then imports a file of the wanted header status. The header status,
// the chosen treatment and the state of the unit's request decide together what is stored; a
// refused row must change neither the number of versions nor the request's status.
TEST_F(RequestImportDb, TheUnitsDecisionTable)
{
    // The organ's decision file made from the unit's own export with the header status and the
    // request's status set as the organ would send them.
    const QString file = unitPlace.dir.filePath(s("wniosek.xml"));
    start();
    dm->TypInst = s("JB");
    exportRequest(*dm, unitPlace, plan.unitPlan, s("5/2009"), file);
    const auto decided = [&](int status) {
        return test::WriteDecisionFile(*dm, unitPlace.params, ui, file, status, unitPlace.dir.filePath(QStringLiteral("decyzja_%1.xml").arg(status)));
    };
    // Taken back as not sent, an accepted request returns to status 1 and a rejected one keeps 21;
    // both archive versions 1 and 2 and add version 3. Stored as rejected, the request and its new
    // version get 11 and the earlier versions stay as they are. A request already at 9 and the
    // header statuses 21 and 10 are refused.
    const struct {
        const char* name;
        int header;
        TDecisionChoice choice;
        int existingStatus;  // 0: the unit's request deleted first
        bool stored;
        int requestStatus;   // after
        bool archived;       // the earlier versions archived
        int newVersionStatus;
    } cases[] = {
        {"accepted, taken back as not sent", 9, TDecisionChoice::AsUnsent, 21, true, 1, true, 1},
        {"rejected, taken back as not sent", 11, TDecisionChoice::AsUnsent, 21, true, 21, true, 1},
        {"rejected, stored as rejected", 11, TDecisionChoice::AsRejected, 21, true, 11, false, 11},
        {"accepted, no request here yet", 9, TDecisionChoice::AsUnsent, 0, true, 1, false, 1},
        {"rejected, no request here yet", 11, TDecisionChoice::AsRejected, 0, true, 11, false, 11},
        {"already included", 11, TDecisionChoice::AsUnsent, 9, false, 9, false, 0},
        {"header status 21", 21, TDecisionChoice::AsUnsent, 21, false, 21, false, 0},
        {"header status 10", 10, TDecisionChoice::AsUnsent, 21, false, 21, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = decided(c.header);
        // The unit's request as the case finds it.
        auto d = db.connect();
        // Undoes the archiving of an earlier round. Then the later versions go, positions before
        // the versions they are found through.
        d->execute(s("UPDATE PB_WNIOSEK_J SET STATUS = 1 WHERE ID_UCHWALY = :W"), {{s("W"), request}});
        d->execute(s("DELETE FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND WERSJA > 2)"),
                   {{s("W"), request}});
        d->execute(s("DELETE FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND WERSJA > 2"), {{s("W"), request}});
        // A round without an existing request leaves a second one numbered 5/2009. It has to go
        // before the next update gives that number back to the unit's request, or two would share
        // it.
        d->execute(s("DELETE FROM PB_WNIOSKI WHERE NR_W = '5/2009' AND ID_WNIOSKU <> :W"), {{s("W"), request}});
        // For existingStatus 0 the request row stays and is renamed to 5/2009-x, so the number in
        // the file matches nothing. Its id remains valid for the rounds that follow, where the row
        // gets its number back.
        d->execute(s("UPDATE PB_WNIOSKI SET STATUS = :S, NR_W = :NR WHERE ID_WNIOSKU = :W"),
                   {{s("S"), c.existingStatus ? c.existingStatus : 1}, {s("NR"), c.existingStatus ? s("5/2009") : s("5/2009-x")}, {s("W"), request}});
        d->commit();
        const int before = d->scalar(s("SELECT COUNT(*) FROM PB_WNIOSEK_J")).toInt();
        // Ends the transaction of the count, so later reads on `d` see what the import has
        // committed.
        d->commit();
        start();
        dm->TypInst = s("JB");
        ui.unitAnswer = plan.unitPlan;
        const TRequestImportOutcome out = importInto(*dm, unitPlace, path, c.choice, plan.correction);
        EXPECT_EQ(out.stored, c.stored) << out.message.toStdString();
        const int id = c.existingStatus ? request : out.request;
        if (!c.stored) {
            EXPECT_EQ(d->scalar(s("SELECT COUNT(*) FROM PB_WNIOSEK_J")).toInt(), before);
            EXPECT_EQ(d->scalar(s("SELECT STATUS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}}).toInt(), c.requestStatus);
            d->commit();
            continue;
        }
        EXPECT_EQ(d->scalar(s("SELECT STATUS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), id}}).toInt(), c.requestStatus);
        EXPECT_EQ(d->scalar(s("SELECT COUNT(*) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND STATUS = 10"), {{s("W"), id}}).toInt(),
                  c.archived ? 2 : 0);
        EXPECT_EQ(d->scalar(s("SELECT STATUS FROM PB_WNIOSEK_J WHERE IDSPRAW = :V"), {{s("V"), out.version}}).toInt(), c.newVersionStatus);
        // Version numbers continue the request's own: 3 after 1 and 2, and 1 for a request made by
        // the import.
        EXPECT_EQ(d->scalar(s("SELECT WERSJA FROM PB_WNIOSEK_J WHERE IDSPRAW = :V"), {{s("V"), out.version}}).toInt(), c.existingStatus ? 3 : 1);
        d->commit();
    }
}

TEST_F(RequestImportDb, FilesThatAreNotThisYearsRequestAreRefused)
{
    const QString file = unitPlace.dir.filePath(s("wniosek.xml"));
    start();
    dm->TypInst = s("JB");
    exportRequest(*dm, unitPlace, plan.unitPlan, s("5/2009"), file);
    TRequestImporter reader(*dm, unitPlace.params, ui);
    ASSERT_TRUE(reader.LoadImportFile(file, nullptr));
    // Works on a copy of the tables, so each variant differs from the good file in its own change
    // alone, and saves it under the dataset names an export uses.
    const auto rewritten = [&](const char* name, const std::function<void(TRequestTables&)>& change) {
        TRequestTables t = reader.File();
        change(t);
        const QString path = unitPlace.dir.filePath(QLatin1String(name));
        TXMLDataset xml;
        xml.SetDataSet(0, &t[0], RequestHeaderName());
        for (const TPlanDatasetDef& d : RequestFileDatasets()) xml.SetDataSet(d.slot, &t[size_t(d.slot)], QLatin1String(d.name));
        xml.SaveToFile(path);
        return path;
    };
    QFile junk(unitPlace.dir.filePath(s("smieci.xml")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("to nie jest plik wymiany");
    junk.close();
    // Each row gives the exact message expected. Replacing the positions table by a default-made
    // one counts as leaving the dataset out, so the message names Wnioski Pozycje.
    const struct {
        const char* name;
        QString path;
        QString message;
    } cases[] = {
        {"a plan file", rewritten("bud.xml", [](TRequestTables& t) { t[0].SetValue(0, u"Typ_Eksport", s("bud")); }), kPlanFileChosen},
        {"another year", rewritten("rok.xml", [](TRequestTables& t) { t[kRequestRequest].SetValue(0, u"ROKB", s("2012")); }),
         RequestYearMessage(s("2012"))},
        {"not an exchange file", junk.fileName(), kBadFormat + s("\nBłąd: W pliku brak zbioru ") + RequestHeaderName() + s("!")},
        {"no positions dataset", rewritten("bez.xml", [](TRequestTables& t) { t[kRequestPositions] = TExchangeTable(); }),
         kBadFormat + s("\nBłąd: W pliku brak zbioru Wnioski Pozycje!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRequestImporter imp(*dm, unitPlace.params, ui);
        QStringList said;
        EXPECT_FALSE(imp.LoadImportFile(c.path, &said));
        EXPECT_EQ(said, QStringList{c.message});
    }
    // The table above compares with RequestYearMessage() itself and would pass with any wording;
    // here the text is fixed, including the carriage return between its sentences.
    EXPECT_EQ(RequestYearMessage(s("2012")),
              s("Uwaga! Wybrany plik zawiera Wniosek o zmianę planu na rok 2012\rZmień rok budżetowy na zgodny z importowanym planem!"));
}

TEST_F(RequestImportDb, NulBytesAndBareLineFeedsOfAReceivedFileAreRepairedAsItIsRead)
{
    const QString file = unitPlace.dir.filePath(s("wniosek.xml"));
    start();
    dm->TypInst = s("JB");
    exportRequest(*dm, unitPlace, plan.unitPlan, s("5/2009"), file);
    TRequestImporter clean(*dm, unitPlace.params, ui);
    ASSERT_TRUE(clean.LoadImportFile(file, nullptr));
    // As a transfer may deliver it: lines ended by LF alone, blanks between attributes as NULs.
    QByteArray bytes = test::readFileBytes(file);
    bytes.replace("\r\n", "\n");
    int nuls = 0;
    // The first round finds the XML declaration, where i + 5 is the blank behind "<?xml"; the next
    // rounds find a closing quote followed by a blank, which lies at i + 1. Three blanks become
    // NUL this way. Each search starts at i + 1, so no place is found twice.
    for (qsizetype i = bytes.indexOf("<?xml "); i >= 0 && nuls < 3; i = bytes.indexOf("\" ", i + 1), ++nuls)
        bytes[bytes[i] == '<' ? i + 5 : i + 1] = '\0';
    ASSERT_EQ(nuls, 3);
    const QString damaged = unitPlace.dir.filePath(s("uszkodzony.xml"));
    test::writeFileBytes(damaged, bytes);
    TRequestImporter imp(*dm, unitPlace.params, ui);
    QStringList said;
    ASSERT_TRUE(imp.LoadImportFile(damaged, &said)) << said.join(QLatin1Char('|')).toStdString();
    for (size_t slot = 0; slot < imp.File().size(); ++slot) EXPECT_TRUE(imp.File()[slot] == clean.File()[slot]) << "slot " << slot;
    // The repair is the reader's: the received file stays as it came.
    EXPECT_EQ(test::readFileBytes(damaged), bytes);
}

TEST_F(RequestImportDb, AnUnpairedSourceOrAFailedPositionStoresNothing)
{
    const QString file = unitPlace.dir.filePath(s("wniosek.xml"));
    start();
    dm->TypInst = s("JB");
    exportRequest(*dm, unitPlace, plan.unitPlan, s("5/2009"), file);
    auto organ = connectOrgan();
    ASSERT_TRUE(organ);
    auto o = organDb->connect();
    const int requestsBefore = scalarOf(*o, "SELECT COUNT(*) FROM PB_WNIOSKI").toInt();
    const int mapsBefore = scalarOf(*o, "SELECT COUNT(*) FROM PB_MAPOWANIE_ZF").toInt();
    ui.unitAnswer = plan.unitPlan;
    {
        // A failing position: the request, its version and every pair of the run rolled back.
        TRequestImporter imp(*organ, organPlace.params, ui);
        ASSERT_TRUE(imp.LoadImportFile(file, nullptr));
        ASSERT_TRUE(imp.Reconcile());
        imp.BeforePosition = [](int) { throw db::DbError(s("violation of FOREIGN KEY constraint")); };
        const TRequestImportOutcome out = imp.ImportRequest();
        EXPECT_FALSE(out.stored);
        EXPECT_TRUE(out.message.startsWith(s("Błąd podczas dodawnia  pozycji wniosku jednostkowego"))) << out.message.toStdString();
        EXPECT_EQ(scalarOf(*o, "SELECT COUNT(*) FROM PB_WNIOSKI").toInt(), requestsBefore);
        // Pairs made by Reconcile() disappear with the failed import, so both steps must stay in
        // one transaction.
        EXPECT_EQ(scalarOf(*o, "SELECT COUNT(*) FROM PB_MAPOWANIE_ZF").toInt(), mapsBefore);
    }
    {
        // The source's pair taken away after the reconciliation: named, nothing stored.
        TRequestImporter imp(*organ, organPlace.params, ui);
        ASSERT_TRUE(imp.LoadImportFile(file, nullptr));
        ASSERT_TRUE(imp.Reconcile());
        // Deleted through the module's own connection, because the pair was written there and is
        // not yet committed; another connection would not see it. ID_ZEWN is the id used in the
        // sender's file.
        organ->DB.execute(s("DELETE FROM PB_MAPOWANIE_ZF WHERE ID_ZEWN = :Z"), {{s("Z"), plan.sourceBudget}});
        const TRequestImportOutcome out = imp.ImportRequest();
        EXPECT_FALSE(out.stored);
        EXPECT_TRUE(out.message.contains(s("źródło finansowania o identyfikatorze ") + QString::number(plan.sourceBudget))) << out.message.toStdString();
        EXPECT_EQ(scalarOf(*o, "SELECT COUNT(*) FROM PB_WNIOSKI").toInt(), requestsBefore);
    }
}

TEST_F(RequestImportDb, ALockOnThePlanPositionTheInclusionChangesRollsTheDecisionBack)
{
    // The accepted decision on the request whose latest version takes 150.25 from the correction's
    // W row of taskW (kPlus, 200) and from that row's financing by the budget source.
    const QString file = unitPlace.dir.filePath(s("wniosek.xml"));
    start();
    dm->TypInst = s("JB");
    exportRequest(*dm, unitPlace, plan.unitPlan, s("5/2009"), file);
    const QString decision = test::WriteDecisionFile(*dm, unitPlace.params, ui, file, 9, unitPlace.dir.filePath(s("decyzja.xml")));
    dm->DB.commit();
    const QVariantMap w{{s("W"), request}};
    const QVariantMap k{{s("P"), plan.kPlus}};
    // The request's state, its versions with their positions, the plan and the financing rows.
    const auto state = [&] {
        auto d = desk();
        QStringList l = test::NaturalContents(*d);
        // The left join keeps a version without positions as a count of 0, so a version stored
        // without its positions would be noticed.
        for (const char* sql : {"SELECT 'wniosek', STATUS, COALESCE(ID_UCHWALY, 0) FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W",
                                "SELECT 'wersja', v.WERSJA, v.STATUS, COUNT(p.IDD) FROM PB_WNIOSEK_J v LEFT JOIN PB_WNIOSEK_J_POZ p"
                                " ON p.IDSPRAW = v.IDSPRAW WHERE v.ID_UCHWALY = :W GROUP BY v.WERSJA, v.STATUS",
                                "SELECT 'plan', IDD, WARTOSC FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V",
                                "SELECT 'finansowanie', z.IDD, z.ID_ZF, z.KWOTA FROM PB_ZADANIA_K z JOIN PB_BUDZET_J_POZ p ON p.IDD = z.IDD"
                                " WHERE p.IDSPRAW = :V"}) {
            db::Statement q(*d, QString::fromUtf8(sql));
            q.bindAll({{s("W"), request}, {s("V"), plan.correctionV1}});
            q.execute();
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.columnCount(); ++i) row << q.value(i).toString();
                l << row.join(QLatin1Char('|'));
            }
        }
        d->commit();
        return l;
    };
    // Each row locks another table that the inclusion writes. Without a financing row the
    // inclusion must create one of -150.25; with 400 it must come to 400 - 150.25 = 249.75.
    const struct {
        const char* name;
        const char* lock;  // run by another desk and held uncommitted
        double sourceBefore;  // kPlus's financing by the budget source (0: none)
        double sourceAfter;
    } cases[] = {
        {"the plan position", "UPDATE PB_BUDZET_J_POZ SET WARTOSC = WARTOSC WHERE IDD = :P", 0, -150.25},
        {"its financing row", "UPDATE PB_ZADANIA_K SET KWOTA = KWOTA WHERE IDD = :P", 400, 249.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The unit's request as sent and the plan as the fixture made it (a case before
            // included it).
            auto d = desk();
            // The order follows the lookups: cost rows are found through positions and versions,
            // positions through versions, so the versions are deleted last.
            d->execute(s("DELETE FROM PB_ZADANIA_K WHERE IDD IN (SELECT p.IDD FROM PB_WNIOSEK_J_POZ p JOIN PB_WNIOSEK_J v"
                         " ON v.IDSPRAW = p.IDSPRAW WHERE v.ID_UCHWALY = :W AND v.WERSJA > 2)"),
                       w);
            d->execute(s("DELETE FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND WERSJA > 2)"), w);
            d->execute(s("DELETE FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND WERSJA > 2"), w);
            d->execute(s("UPDATE PB_WNIOSEK_J SET STATUS = 1 WHERE ID_UCHWALY = :W"), w);
            d->execute(s("UPDATE PB_WNIOSKI SET STATUS = 21, ID_UCHWALY = NULL WHERE ID_WNIOSKU = :W"), w);
            // The starting amount has to be restored, or the second round would begin at 49.75.
            d->execute(s("UPDATE PB_BUDZET_J_POZ SET WARTOSC = 200 WHERE IDD = :P"), k);
            d->execute(s("DELETE FROM PB_ZADANIA_K WHERE IDD = :P"), k);
            if (c.sourceBefore) test::AddPositionSource(*d, {plan.kPlus, plan.taskW, plan.sourceBudget, c.sourceBefore, s("2011"), plan.correction});
            d->commit();
        }
        const QStringList before = state();
        auto other = desk();
        // Setting a column to its own value changes nothing but still locks the row until the
        // transaction ends, which is at the rollback below.
        other->execute(QString::fromUtf8(c.lock), k);
        start();
        dm->TypInst = s("JB");
        ui.unitAnswer = plan.unitPlan;
        const TRequestImportOutcome held = importInto(*dm, unitPlace, decision, TDecisionChoice::Include, plan.correction);
        EXPECT_FALSE(held.stored);
        EXPECT_EQ(held.message, db::kLockConflictMessage);
        EXPECT_EQ(held.Label(), s("Bład Importu"));
        other->rollback();
        other.reset();
        EXPECT_EQ(test::CompareContents(before, state()), QStringList{});

        // Released: the same file goes through.
        start();
        dm->TypInst = s("JB");
        const TRequestImportOutcome free = importInto(*dm, unitPlace, decision, TDecisionChoice::Include, plan.correction);
        ASSERT_TRUE(free.stored) << free.message.toStdString();
        EXPECT_EQ(committed(s("SELECT STATUS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), w).toInt(), 9);
        // Version 3 carries 9 here, not the 1 of the round trip above, where the file came from
        // the organ's own export instead of WriteDecisionFile.
        EXPECT_EQ(committed(s("SELECT LIST(WERSJA || ':' || STATUS) FROM (SELECT WERSJA, STATUS FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W"
                              " ORDER BY WERSJA)"),
                            w)
                      .toString(),
                  s("1:10,2:10,3:9"));
        EXPECT_DOUBLE_EQ(committed(s("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :P"), k).toDouble(), 49.75);
        EXPECT_DOUBLE_EQ(committed(s("SELECT SUM(KWOTA) FROM PB_ZADANIA_K WHERE IDD = :P AND ID_ZF = :Z"), {{s("P"), plan.kPlus}, {s("Z"), plan.sourceBudget}})
                             .toDouble(),
                         c.sourceAfter);
    }
}

// Run only as the child of the test below: the organ's import of the unit's request, on the
// organ's database the parent names, stopped before its first position until it is killed.
TEST_F(RequestImportDb, ChildStoresRequestUntilKilled)
{
    // In an ordinary run the test ends here; the rest works on the database and the file named by
    // the parent's environment variables.
    if (!test::IsChild("ChildStoresRequestUntilKilled")) GTEST_SKIP() << "the child of AFailingTriggerOrAKilledImportLeavesTheOrganAsItWas";
    const QFileInfo organ(qEnvironmentVariable("TARVO_CHILD_DB"));
    cfg.DBPath = organ.absolutePath() + QLatin1Char('/');
    cfg.DBBase = organ.fileName();
    auto m = connect();
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->SetYear(s("2011")));
    m->TypInst = s("JST");
    m->UserId = fullRights;
    // This process has seeded a database of its own with the same constructor, so its unit id is
    // also valid in the parent's organ database.
    ui.unitAnswer = plan.unitPlan;
    TRequestImporter imp(*m, organPlace.params, ui);
    ASSERT_TRUE(imp.LoadImportFile(qEnvironmentVariable("TARVO_CHILD_FILE"), nullptr));
    ASSERT_TRUE(imp.Reconcile());
    // When the hook runs, the request and its version are written but uncommitted. The message
    // tells the parent it may kill now; the wait keeps the transaction open until it does.
    imp.BeforePosition = [](int) {
        test::TellParent(s("pozycja"));
        test::WaitToBeKilled();
    };
    imp.ImportRequest();
    ADD_FAILURE() << "the import stored no position";
}

TEST_F(RequestImportDb, AFailingTriggerOrAKilledImportLeavesTheOrganAsItWas)
{
    const QString file = unitPlace.dir.filePath(s("wniosek.xml"));
    start();
    dm->TypInst = s("JB");
    exportRequest(*dm, unitPlace, plan.unitPlan, s("5/2009"), file);
    const auto contents = [&] {
        auto o = organDb->connect();
        QStringList l = test::NaturalContents(*o);
        for (const char* t : {"PB_WNIOSKI", "PB_WNIOSEK_J", "PB_WNIOSEK_J_POZ", "PB_ZADANIA_K", "PB_UWAGI", "PB_ZADANIA"})
            l << QStringLiteral("%1 %2").arg(QLatin1String(t)).arg(o->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt());
        o->commit();
        return l;
    };
    const QStringList before = contents();
    {
        SCOPED_TRACE("a trigger refusing the position");
        {
            auto o = organDb->connect();
            // Committed before the trigger is created, because the trigger's body refers to it by
            // name.
            o->execute(s("CREATE EXCEPTION E_POZYCJA 'pozycja odrzucona'"));
            o->commit();
            o->execute(s("CREATE TRIGGER T_POZYCJA FOR PB_WNIOSEK_J_POZ BEFORE INSERT AS BEGIN EXCEPTION E_POZYCJA; END"));
            o->commit();
        }
        auto organ = connectOrgan();
        ASSERT_TRUE(organ);
        ui.unitAnswer = plan.unitPlan;
        const TRequestImportOutcome out = importInto(*organ, organPlace, file, TDecisionChoice::AsUnsent, 0);
        EXPECT_FALSE(out.stored);
        EXPECT_EQ(out.Label(), s("Bład Importu"));
        EXPECT_TRUE(out.message.contains(s("pozycja odrzucona"))) << out.message.toStdString();
        // The module is closed first, so that its connection no longer uses the table when the
        // trigger is dropped.
        organ.reset();
        EXPECT_EQ(test::CompareContents(before, contents()), QStringList{});
        auto o = organDb->connect();
        o->execute(s("DROP TRIGGER T_POZYCJA"));
        o->commit();
    }
    {
        SCOPED_TRACE("a child killed with the request and its version written");
        // Declared before the child, so it is destroyed after it and the folder outlives the
        // process that uses it.
        QTemporaryDir locks;
        test::ChildProcess child;
        QProcessEnvironment env;
        env.insert(s("TARVO_CHILD_DB"), organDb->path());
        env.insert(s("TARVO_CHILD_FILE"), file);
        child.Start(s("RequestImportDb.ChildStoresRequestUntilKilled"), locks.filePath(s("engine")), env);
        // Waits up to 300000 ms, five minutes, for the word sent from the hook; on failure the
        // child's output is shown, since its own checks are not visible here.
        ASSERT_TRUE(child.WaitFor(s("pozycja"), 300000)) << child.Output().join(QLatin1Char('\n')).toStdString() << child.Errors().toStdString();
        // A kill gives the child no chance to roll back, so the database alone must discard the
        // open transaction.
        child.Kill();
        EXPECT_TRUE(child.Crashed());
        EXPECT_EQ(test::CompareContents(before, contents()), QStringList{});
    }
    // The same file again goes through.
    auto organ = connectOrgan();
    ASSERT_TRUE(organ);
    // A success on the same database shows that neither failure left a row or lock in the way.
    const TRequestImportOutcome out = importInto(*organ, organPlace, file, TDecisionChoice::AsUnsent, 0);
    EXPECT_TRUE(out.stored) << out.message.toStdString();
}
