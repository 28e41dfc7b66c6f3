// The request export on a real database: the list each installation offers, the approval on the
// spot, the twelve datasets of the file, its name and folder, and what is stored when the writing
// succeeds, fails or meets a lock.
#include "../ExchangeTestFiles.h"
#include "../PlanExportPlace.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/requests/RequestExport.h"
#include "exchange/folders/SenderId.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/UnitPlanFixture.h"

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Decodes UTF-8 because expected texts such as "wysłany" hold letters outside ASCII; a Latin-1
// conversion would turn each of their bytes into a character of its own.
QString s(const char* t) { return QString::fromUtf8(t); }

// Sorts the numbers so a comparison does not depend on the order of the list, which these tests
// therefore leave unchecked. Duplicates stay in, so a request listed twice still fails.
QStringList numbersOf(const std::vector<TRequestListRow>& rows)
{
    QStringList out;
    for (const TRequestListRow& r : rows) out << r.nr;
    out.sort();
    return out;
}

// A set drops both order and repeats, so a test that cares about repeated rows has to check
// RowCount() as well. A value that is no number goes in as 0.
QSet<qint64> idsOf(const TExchangeTable& t, const char* field)
{
    QSet<qint64> out;
    for (int r = 0; r < t.RowCount(); ++r) out.insert(t.Value(r, QString::fromLatin1(field)).toLongLong());
    return out;
}

// A written request file read back and checked against its kind.
TRequestTables readRequestFile(const QString& file, const QString& kind)
{
    TRequestTables back;
    TXMLDataset reader;
    // Value-initialised, so a slot that no dataset claims stays null. The pointers lead into
    // `back`, which must stay in place until ValidateKind has used them.
    TSlotTables slotTables{};
    // The header is bound to slot 0 by name, then each listed dataset at the slot its definition
    // gives, so reader, table array and validation share one index. Binding has to precede
    // ReadPackets, which would otherwise have nowhere to put the rows.
    reader.SetDataSet(0, &back[0], RequestHeaderName());
    slotTables[0] = &back[0];
    for (const TPlanDatasetDef& d : RequestFileDatasets()) {
        reader.SetDataSet(d.slot, &back[size_t(d.slot)], QLatin1String(d.name));
        slotTables[size_t(d.slot)] = &back[size_t(d.slot)];
    }
    reader.ReadPackets(LoadExchangeBytes(file));
    ValidateKind(*FindKindSchema(kind), slotTables);
    return back;
}

}  // namespace

// The constructor seeds requests in the states that the lists tell apart and commits them before a
// test starts the module; the tests then find their request by its stored id. open() and choose()
// work on the started module, so a test calls start() first.
class RequestExportDb : public test::UnitPlanDbFixture {
protected:
    RequestExportDb()
    {
        db::Connection& c = seed();
        // All rows share the request date 15 March 2011; what differs is number, status, unit,
        // year and three dates: approved, sent and decision sent. An empty QDate leaves that date
        // unset.
        const auto add = [&](const char* nr, int status, int jb, const char* rok, QDate zatw, QDate wys, QDate wysJst) {
            test::RequestSpec r;
            r.idJb = jb;
            r.rokb = QLatin1String(rok);
            r.nr = QLatin1String(nr);
            r.status = status;
            r.dataW = QDate(2011, 3, 15);
            r.dataZatw = zatw;
            r.dataWys = wys;
            r.dataWysJst = wysJst;
            return test::AddRequest(c, r);
        };
        const QDate d(2011, 3, 20);
        const int u = plan.unitPlan;
        sent21 = add("S/21", 21, u, "2011", d, d, {});
        openSent = add("S/1", 1, u, "2011", d, d, {});
        unapproved = add("N/1", 1, u, "2011", {}, {}, {});
        // R/11 and R/11w differ in the decision date alone: without it the organ lists the request
        // as not sent, with it as sent. The three rows after them, with status 10, year 2010 and
        // the other unit, appear in no expected list.
        add("R/11", 11, u, "2011", d, d, {});
        add("R/11w", 11, u, "2011", d, d, d);
        add("A/10", 10, u, "2011", d, d, {});
        add("L/1", 1, u, "2010", d, {}, {});
        add("O/1", 1, plan.unitOther, "2011", d, {}, {});
        // The request that travels: approved, two versions; the latest has a position of taskW with a
        // cost row and a remark, the first a position of taskP with its cost row.
        request = add("5/2009", 1, u, "2011", d, {}, {});
        const int v1 = test::AddRequestVersion(c, request, u, s("2011"), 1);
        latest = test::AddRequestVersion(c, request, u, s("2011"), 2);
        test::PositionSpec old{v1, plan.taskP, s("952"), s("95200"), s("952"), s("0"), 70, s("P")};
        oldPosition = test::AddPosition(c, old, s("PB_WNIOSEK_J_POZ"));
        test::AddPositionSource(c, {oldPosition, plan.taskP, plan.sourceUe, 70, s("2011")});
        test::PositionSpec now{latest, plan.taskW, s("600"), s("60016"), s("430"), s("0"), -150.25, s("W")};
        now.idZrfin = plan.sourceBudget;
        position = test::AddPosition(c, now, s("PB_WNIOSEK_J_POZ"));
        test::AddPositionSource(c, {position, plan.taskW, plan.sourceBudget, -150.25, s("2011")});
        test::AddRemark(c, {latest, s("W"), s("W"), position, 0, s("Uzasadnienie")});
        // The space in the code matters: the file and folder names checked below show it as an
        // underscore, SP_12.
        c.execute(s("UPDATE PB_S_JB SET KOD_JB = 'SP 12' WHERE ID_JB = :J"), {{s("J"), u}});
        c.commit();
    }

    // `e` made on the started module.
    void open(TRequestExport& e, const char* typInst)
    {
        // The exporter is already constructed here, so the installation type can take effect from
        // Open() on but not earlier. It is set before Open() and SetUnit() because the list and
        // the kind of file depend on it.
        dm->TypInst = QLatin1String(typInst);
        // The fixed clock is what makes 2011-04-02 and 9:30 the expected values for approval,
        // marks and packet stamps.
        e.Clock = [] { return QDateTime(QDate(2011, 4, 2), QTime(9, 30)); };
        e.Open();
        e.SetUnit(plan.unitPlan);
    }

    // Searches the list as currently filtered and sets the exporter's index. When the id is not
    // listed it returns false and leaves the former selection, which is why callers assert the
    // result before going on.
    bool choose(TRequestExport& e, int id)
    {
        for (size_t i = 0; i < e.List().size(); ++i)
            if (e.List()[i].id == id) {
                e.current = int(i);
                return true;
            }
        return false;
    }

    // `latest` is version 2 of `request` and owns `position`; `oldPosition` belongs to version 1.
    // All hold database ids, 0 until the constructor fills them.
    int sent21 = 0, openSent = 0, unapproved = 0, request = 0, latest = 0, oldPosition = 0, position = 0;
};

TEST_F(RequestExportDb, EachInstallationListsItsOwnRequests)
{
    const struct {
        const char* name;
        const char* typInst;
        bool sent;
        bool approvedOnly;
        QStringList numbers;
    } cases[] = {
        {"unit, not sent", "JB", false, false, {s("5/2009"), s("N/1"), s("W/1/2011")}},
        {"unit, sent", "JB", true, false, {s("S/1"), s("S/21")}},
        {"unit, not sent, approved only", "JB", false, true, {s("5/2009")}},
        {"organ, not sent", "JST", false, false, {s("R/11"), s("W/2/2011")}},
        {"organ, sent", "JST", true, false, {s("R/11w")}},
        {"organ, sent, approved only", "JST", true, true, {s("R/11w")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ExportPlace place(false);
        place.params.Eksp_zatw_wn = c.approvedOnly;
        // The comma operator runs start() first and only then reads dm, so the reference is to the
        // started module.
        TRequestExport e(*(start(), dm), place.params);
        dm->TypInst = QLatin1String(c.typInst);
        e.Open();
        e.SetUnit(plan.unitPlan);
        e.SetShowSent(c.sent);
        EXPECT_EQ(numbersOf(e.List()), c.numbers);
        EXPECT_EQ(e.KindId(), QLatin1String(c.typInst) == QLatin1String("JST") ? s("WnJST") : s("WnJB"));
    }
}

// RequestStatusText works from the row alone, so the rows are filled by hand and the module is not
// started. The table fixes the priorities: with status 1 a sent date replaces approval and
// verification, with status 10 verification replaces approval, and a status without a text, such
// as 7, gives an empty string even with every date set.
TEST_F(RequestExportDb, StatusAndSubtypeTexts)
{
    const QDateTime d(QDate(2011, 3, 1), QTime(8, 0));
    const QDate day(2011, 3, 2);
    const struct {
        int status;
        bool zatw, weryf, wys, wysJst;
        const char* text;
    } cases[] = {
        {1, false, false, false, false, "otwarty"},
        {1, true, false, false, false, "zatwierdzony"},
        {1, true, true, false, false, "zatwierdzony - zweryfikowany"},
        {1, false, true, false, false, "otwarty - zweryfikowany"},
        {1, true, true, true, false, "wysłany do rozpatrzenia"},
        {21, true, false, true, false, "wysłany"},
        {21, false, false, true, false, "wysłany (niezatwierdzony!)"},
        {9, true, false, false, false, "przyjęty"},
        {9, true, false, false, true, "przyjęty - decyzja wysłana"},
        {11, true, false, false, false, "odrzucony"},
        {11, true, false, false, true, "odrzucony - decyzja wysłana"},
        {10, false, false, false, false, "archiwalny"},
        {10, true, false, false, false, "zatwierdzony - archiwalny"},
        {10, true, true, false, false, "zweryfikowany - archiwalny"},
        {7, true, true, true, true, ""},
    };
    for (const auto& c : cases) {
        TRequestListRow r;
        r.status = c.status;
        if (c.zatw) r.dataZatw = d;
        if (c.weryf) r.dataWeryf = d;
        if (c.wys) r.dataWys = day;
        if (c.wysJst) r.dataWysJst = day;
        EXPECT_EQ(RequestStatusText(r), s(c.text)) << c.status << c.zatw << c.weryf << c.wys << c.wysJst;
    }
    EXPECT_EQ(RequestSubtypeText(2), s("uchwała"));
    EXPECT_EQ(RequestSubtypeText(3), s("zarządzenie"));
    EXPECT_EQ(RequestSubtypeText(0), QString());
}

TEST_F(RequestExportDb, AnUnapprovedRequestIsRefusedOrApprovedOnTheSpot)
{
    test::ExportPlace place(false);
    {
        place.params.Wym_zatw_wn = true;
        TRequestExport e(*(start(), dm), place.params);
        open(e, "JB");
        ASSERT_TRUE(choose(e, unapproved));
        EXPECT_EQ(e.Choose(), TRequestChoice::NotApproved);
        ASSERT_TRUE(choose(e, request));
        EXPECT_EQ(e.Choose(), TRequestChoice::Ok);
        e.SetShowSent(true);
        e.SetUnit(plan.unitEmpty);
        EXPECT_EQ(e.Choose(), TRequestChoice::NoRequest);
    }
    place.params.Wym_zatw_wn = false;
    TRequestExport e(*dm, place.params);
    open(e, "JB");
    ASSERT_TRUE(choose(e, unapproved));
    // The versions are added after the list was loaded and the request selected, so the newest one
    // can be found only by a later query. The second version lets the checks tell approval of the
    // latest from approval of all.
    const int version = test::AddRequestVersion(seed(), unapproved, plan.unitPlan, s("2011"), 1);
    const int older = version;
    const int newest = test::AddRequestVersion(seed(), unapproved, plan.unitPlan, s("2011"), 2);
    seed().commit();
    EXPECT_EQ(e.Choose(), TRequestChoice::AskApproval);
    EXPECT_EQ(e.LatestVersion(), newest);
    ASSERT_TRUE(e.Approve());
    // Committed at once, on the request and its latest version only.
    const QVariantMap w{{s("W"), unapproved}};
    EXPECT_EQ(committed(s("SELECT DATAZATW FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), w).toDate(), QDate(2011, 4, 2));
    EXPECT_EQ(committed(s("SELECT ZATWOPER FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), w).toInt(), dm->UserId);
    EXPECT_EQ(committed(s("SELECT ZATWOPER FROM PB_WNIOSEK_J WHERE IDSPRAW = :V"), {{s("V"), newest}}).toInt(), dm->UserId);
    EXPECT_TRUE(committed(s("SELECT DATAZATW FROM PB_WNIOSEK_J WHERE IDSPRAW = :V"), {{s("V"), older}}).isNull());
    // The approval must keep the selection and put the new date into the selected row: its status
    // text turns from "otwarty" into "zatwierdzony" and the same Choose() now answers Ok.
    EXPECT_EQ(e.Chosen()->id, unapproved);
    EXPECT_EQ(RequestStatusText(*e.Chosen()), s("zatwierdzony"));
    EXPECT_EQ(e.Choose(), TRequestChoice::Ok);
    EXPECT_EQ(e.SummaryLines(), (QStringList{s("Do eksportu wybrano:Wniosek"), s("Rok Budżetowy:2011"), s("Status:zatwierdzony"), s(" ")}));
}

TEST_F(RequestExportDb, TheFileCarriesTheLatestVersionAndEveryVersionsCostRows)
{
    test::ExportPlace place(false);
    TRequestExport e(*(start(), dm), place.params);
    open(e, "JB");
    ASSERT_TRUE(choose(e, request));
    ASSERT_EQ(e.Choose(), TRequestChoice::Ok);
    // A day later than the fixed clock, so values equal to `now` show that FillExportTables stamps
    // the moment it is given and not the clock.
    const QDateTime now(QDate(2011, 4, 3), QTime(12, 0));
    const TRequestTables t = e.FillExportTables(now);
    EXPECT_EQ(t[kRequestHeader].Value(0, u"Typ_Eksport").toString(), s("WnJB"));
    EXPECT_EQ(t[kRequestHeader].Value(0, u"Wersja_Eksport").toString(), s("2"));
    EXPECT_EQ(t[kRequestHeader].Value(0, u"status").toInt(), 1);
    EXPECT_EQ(t[kRequestHeader].Value(0, u"JB").toInt(), plan.unitPlan);
    ASSERT_EQ(t[kRequestRequest].RowCount(), 1);
    EXPECT_EQ(t[kRequestRequest].Value(0, u"NR_W").toString(), s("5/2009"));
    // The export moment, whatever the database holds.
    EXPECT_EQ(t[kRequestRequest].Value(0, u"DATAWYS").toDate(), now.date());
    EXPECT_FALSE(t[kRequestRequest].Value(0, u"DATAWYSJST").isValid());
    ASSERT_EQ(t[kRequestVersion].RowCount(), 1);
    EXPECT_EQ(t[kRequestVersion].Value(0, u"IDSPRAW").toInt(), latest);
    EXPECT_EQ(t[kRequestVersion].Value(0, u"DATAWYS").toDateTime(), now);
    EXPECT_EQ(idsOf(t[kRequestPositions], "IDD"), (QSet<qint64>{position}));
    EXPECT_DOUBLE_EQ(t[kRequestPositions].Value(0, u"WARTOSC").toDouble(), -150.25);
    // Two ids against the one position above: the cost rows come from both versions, so the
    // sources below are both sourceBudget (-150.25) and sourceUe (70).
    EXPECT_EQ(idsOf(t[kRequestTaskAmounts], "IDD"), (QSet<qint64>{position, oldPosition}));
    EXPECT_EQ(idsOf(t[kRequestSources], "ID_ZRFIN"), (QSet<qint64>{plan.sourceBudget, plan.sourceUe}));
    EXPECT_EQ(t[kRequestSourceTypes].RowCount(), 2);
    EXPECT_EQ(idsOf(t[kRequestRemarks], "IDD"), (QSet<qint64>{position}));
    EXPECT_EQ(t[kRequestUnit].Value(0, u"KOD_JB").toString(), s("SP 12"));
    EXPECT_EQ(t[kRequestUnit].Value(0, u"ID_SRC").toLongLong(), qint64(SenderId(place.params)));
    // Both versions' ordinary positions name their tasks (taskW in its version valid at the
    // resolution's date), each version once; no working marker carries data but ID_JO 0.
    EXPECT_EQ(idsOf(t[kRequestTasks], "ID_ZADANIA"), (QSet<qint64>{plan.taskW, plan.taskP}));
    // The set above would hide a task version written twice, so the rows are counted too.
    EXPECT_EQ(t[kRequestTasks].RowCount(), 2);
    for (int r = 0; r < t[kRequestTasks].RowCount(); ++r) EXPECT_EQ(t[kRequestTasks].Value(r, u"ID_JO").toInt(), 0);
    for (int r = 0; r < t[kRequestSources].RowCount(); ++r) EXPECT_FALSE(t[kRequestSources].Value(r, u"ID_FILTR").isValid());
    EXPECT_EQ(t[kRequestTaskTypes].RowCount(), committed(s("SELECT COUNT(*) FROM PB_S_TYPY_WPF")).toInt());
    EXPECT_EQ(t[kRequestProgrammes].RowCount(), committed(s("SELECT COUNT(*) FROM PB_S_PROGRAMY_WPI")).toInt());
    // Filling marks nothing.
    EXPECT_TRUE(committed(s("SELECT DATAWYS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}}).isNull());
}

TEST_F(RequestExportDb, WrittenIntoTheTreeMarkedSentAndTransferred)
{
    test::ExportPlace place(true);
    // Tells the fake transfer program where to write its record; it must be set before
    // WriteExportFile, as a child process takes its environment at its start.
    test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
    TRequestExport e(*(start(), dm), place.params);
    open(e, "JB");
    ASSERT_TRUE(choose(e, request));
    ASSERT_EQ(e.Choose(), TRequestChoice::Ok);
    // Blocks for up to 30 seconds so that the transfer program has ended and its record is
    // complete when the checks read it.
    e.TransferWait = [](QProcess& p) {
        p.waitForFinished(30000);
        return false;
    };
    const TRequestExportResult r = e.WriteExportFile();
    ASSERT_TRUE(r.written) << r.error.toStdString();
    EXPECT_EQ(r.Label(), s("Zakończono eksport"));
    // The path is built from "SP 12", 2011, "5/2009" and the request date: blanks, slashes and
    // date separators become underscores, giving SP_12, 5_2009 and 2011_03_15.
    EXPECT_EQ(r.path, place.exportDir() + s("/SP_12/2011/Wniosek/Wniosek_nr_5_2009_z_2011_03_15/SP_12_Wniosek_nr_5_2009_z_2011_03_15.xml"));
    EXPECT_EQ(place.filesUnder(place.exportDir()), QStringList{r.path});
    const TRequestTables back = readRequestFile(r.path, s("WnJB"));
    EXPECT_EQ(back[kRequestRequest].Value(0, u"NR_W").toString(), s("5/2009"));
    EXPECT_EQ(idsOf(back[kRequestPositions], "IDD"), (QSet<qint64>{position}));
    // Every packet carries the export's moment, as the names and the marks do.
    EXPECT_EQ(test::readFileBytes(r.path).count(R"(day="2" month="4" year="2011" hour="9" min="30" sec="0" msec="0">)"), kRequestSlotCount);
    // The marks are committed on the request and all its versions.
    const QVariantMap w{{s("W"), request}};
    EXPECT_EQ(committed(s("SELECT DATAWYS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), w).toDate(), QDate(2011, 4, 2));
    EXPECT_EQ(committed(s("SELECT COUNT(*) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND DATAWYS = '2011-04-02'"), w).toInt(), 2);
    // One run of the transfer program in mode 1 with the one job.
    EXPECT_TRUE(r.transfer.ran);
    const QStringList rec1 = place.recorded();
    ASSERT_GE(rec1.size(), 3);
    EXPECT_EQ(rec1[0], s("1"));
    EXPECT_TRUE(rec1.last().contains(s("|") + r.path)) << rec1.last().toStdString();
    // Now listed under "Wysłane".
    EXPECT_EQ(numbersOf(e.List()), (QStringList{s("N/1"), s("W/1/2011")}));
}

TEST_F(RequestExportDb, TheOrganMarksItsDecisionSentOnTheRequestOnly)
{
    test::ExportPlace place(false);
    TRequestExport e(*(start(), dm), place.params);
    open(e, "JST");
    ASSERT_TRUE(choose(e, plan.requestIncluded));
    ASSERT_EQ(e.Choose(), TRequestChoice::Ok);
    QString asked;
    // Records the proposed name and answers with another path, so the name check and the written
    // file are independent. "W/2/2011" becomes W_2_2011 in the proposal.
    e.ChooseSaveFile = [&](const TRequestSaveRequest& q) {
        asked = q.name;
        return place.dir.filePath(s("decyzja.xml"));
    };
    const TRequestExportResult r = e.WriteExportFile();
    ASSERT_TRUE(r.written) << r.error.toStdString();
    EXPECT_EQ(asked, s("WNIOSEK_SP_12_W_2_2011.xml"));
    EXPECT_FALSE(r.transfer.ran);
    const TRequestTables back = readRequestFile(r.path, s("WnJST"));
    EXPECT_EQ(back[kRequestHeader].Value(0, u"Typ_Eksport").toString(), s("WnJST"));
    EXPECT_EQ(back[kRequestRequest].Value(0, u"DATAWYSJST").toDate(), QDate(2011, 4, 2));
    const QVariantMap w{{s("W"), plan.requestIncluded}};
    EXPECT_EQ(committed(s("SELECT DATAWYSJST FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), w).toDate(), QDate(2011, 4, 2));
    EXPECT_TRUE(committed(s("SELECT DATAWYS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), w).isNull());
    EXPECT_EQ(committed(s("SELECT COUNT(*) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND DATAWYS IS NOT NULL"), w).toInt(), 0);
}

TEST_F(RequestExportDb, AFailedWriteOrALockLeavesNoFileNoMarkAndNoTransfer)
{
    enum class Fault { Cancelled, FileInTheWay, Lock };
    const struct {
        const char* name;
        Fault fault;
        bool transfer;
    } cases[] = {
        {"save dialog cancelled", Fault::Cancelled, false},
        {"a folder where the file goes", Fault::FileInTheWay, true},
        {"request row held by another desk", Fault::Lock, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ExportPlace place(c.transfer);
        test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
        TRequestExport e(*(start(), dm), place.params);
        open(e, "JB");
        ASSERT_TRUE(choose(e, request));
        ASSERT_EQ(e.Choose(), TRequestChoice::Ok);
        // An empty path means the dialog was cancelled. It is set in every case, so a tree export
        // that asked for a file after all would show as cancelled and fail the check below.
        e.ChooseSaveFile = [](const TRequestSaveRequest&) { return QString(); };
        std::unique_ptr<db::Connection> other;
        // A folder created under the file's exact path makes the write itself fail, after the
        // target has been chosen.
        if (c.fault == Fault::FileInTheWay)
            e.BeforeWrite = [](const QString& path) { QDir().mkpath(path); };
        if (c.fault == Fault::Lock) {
            // The update stays uncommitted, so the second connection holds the request row and the
            // export's own mark on it runs into a lock conflict.
            other = db.connect();
            other->execute(s("UPDATE PB_WNIOSKI SET UWAGI = 'inna' WHERE ID_WNIOSKU = :W"), {{s("W"), request}});
        }
        const TRequestExportResult r = e.WriteExportFile();
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.cancelled, c.fault == Fault::Cancelled);
        EXPECT_EQ(r.Label(), c.fault == Fault::Cancelled ? s("Błąd eksportu") : s("Zakończono eksport"));
        if (c.fault == Fault::Lock) {
            EXPECT_EQ(r.error, db::kLockConflictMessage);
        }
        if (c.fault == Fault::FileInTheWay) {
            EXPECT_FALSE(r.error.isEmpty());
        }
        if (other) other->rollback();
        EXPECT_TRUE(place.filesUnder(place.exportDir()).isEmpty());
        EXPECT_FALSE(r.transfer.ran);
        EXPECT_FALSE(QFile::exists(place.record));
        EXPECT_TRUE(committed(s("SELECT DATAWYS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}}).isNull());
        EXPECT_EQ(committed(s("SELECT COUNT(*) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND DATAWYS IS NOT NULL"), {{s("W"), request}}).toInt(), 0);
        // A failed write rolled its marks back (a cancelled one wrote none).
        if (c.fault != Fault::Cancelled) {
            EXPECT_FALSE(dm->DB.inTransaction());
        }
    }
}

TEST_F(RequestExportDb, EveryPacketOfTheFileCarriesTheExportsMoment)
{
    test::ExportPlace place(false);
    TRequestExport e(*(start(), dm), place.params);
    open(e, "JB");
    ASSERT_TRUE(choose(e, request));
    ASSERT_EQ(e.Choose(), TRequestChoice::Ok);
    // Seconds and milliseconds are not zero here, unlike the 9:30 of open(), so a stamp that loses
    // them is caught. The clock is replaced after open(), and the export must read it when
    // writing.
    const QDateTime moment(QDate(2011, 4, 2), QTime(9, 30, 7, 250));
    e.Clock = [&] { return moment; };
    const QString chosen = place.dir.filePath(s("wniosek.xml"));
    e.ChooseSaveFile = [&](const TRequestSaveRequest&) { return chosen; };
    const TRequestExportResult r = e.WriteExportFile();
    ASSERT_TRUE(r.written) << r.error.toStdString();
    const QStringList stamps = test::PacketStamps(test::readFileBytes(chosen));
    // Stops here on a wrong count, because with no stamps at all the comparison below would hold
    // between two empty lists.
    ASSERT_EQ(stamps.size(), kRequestSlotCount);
    EXPECT_EQ(stamps, QStringList(stamps.size(), moment.toString(Qt::ISODateWithMs)));
}
