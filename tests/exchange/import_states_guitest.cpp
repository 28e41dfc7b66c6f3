// The imports against the state of the receiving database, through their real wizards: each row of
// the table takes a kind of file (a unit's plan, a whole year's plans, a request at the organ and
// the organ's decision at the unit, a multi-year request, a forecast) into a database that holds
// its document in a given state (nothing, working, final, approved, adopted or decided, counted by
// the organ's plan, a paragraph the year no longer holds, the same file imported before), by an
// operator of every right, without the approval right, or of one unit, by the hands on the
// wizard's pages; then the outcome (stored as the file says, stored as working, asked, refused
// naming what) and the database read back by the test's own SQL. A refusal changes no table.
#include "ImportTable.h"
#include "PlanExportPlace.h"
#include "PlanImportPlace.h"
#include "WPFFixture.h"
#include "WPFWnFixture.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "exchange/Exchange.h"
#include "exchange/forecast/frmWPFImport.h"
#include "exchange/plan/frmImport.h"
#include "exchange/requests/RequestExport.h"
#include "exchange/requests/frmWnImport.h"
#include "exchange/wpf_requests/frmWPFWnioskiImport.h"
#include "organ_budget/plan/OrganPlanLinks.h"
#include "support/Accounts.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/ReadOnlyWalk.h"
#include "support/RequestDecision.h"
#include "support/ScriptedReconcileUi.h"
#include "support/UnitPlanFixture.h"
#include "support/WindowHands.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::exchange;
using namespace tarvo::test::import_table;
namespace hands = tarvo::test::hands;

namespace {

// Keeps the Polish literals readable in place: the source text is UTF-8, so it has to be decoded
// as such for a comparison with a window's text to match letters like "ą" or "ś".
QString s(const char* t) { return QString::fromUtf8(t); }

// Shared by the decided rows of both request kinds. Those rows tie the request to the seed's
// correction, and the number and date here are that correction's, so a change to the seed's
// resolution has to be followed here.
const QString kDecidedRefusal =
    kRequestIncludedRefused + s(" nr IV/5/2011 z dnia 10.03.2011.");

// The table. A plan file is the unit's final version under the change "IV/9/2011" of both
// installations, approved on 02.04.2011, with two expenditure positions (801 80101 4210 among them);
// the row's state says what the receiving unit already holds under it.
const std::vector<Case>& Table()
{
    // The last column is the text the run must show. It goes through Expand against the receiving
    // database before it is compared. A refused row needs a message equal to the whole text, while
    // a stored row looks for it as a part of what was shown. An empty text means that a stored row
    // checks no wording at all. A new row also needs its state prepared in the function of its
    // kind, because an unprepared state falls through as if nothing were held.
    static const std::vector<Case> t = {
        {Kind::Plan, State::None, Operator::EveryRight, Outcome::StoredAsFile, {}},
        {Kind::Plan, State::None, Operator::NoApprovalRight, Outcome::Refused, RightRefusal("P_BJz")},
        {Kind::Plan, State::None, Operator::OneUnit, Outcome::StoredAsFile, {}},
        {Kind::Plan, State::None, Operator::AnotherUnit, Outcome::Refused, UnitRefusal()},
        {Kind::Plan, State::None, Operator::NoNewVersionRight, Outcome::Refused, RightRefusal("P_BJn")},
        {Kind::Plan, State::Working, Operator::NoNewVersionRight, Outcome::Refused, RightRefusal("P_BJn")},
        {Kind::Plan, State::Working, Operator::EveryRight, Outcome::StoredAsFile, {}},
        {Kind::Plan, State::Final, Operator::EveryRight, Outcome::StoredAsFile,
         s("Importowany plan jest wersją ostateczną. Jednostka ma już wersję ostateczną planu dla tej uchwały (wersja 1): po imporcie"
           " będzie ona wersją roboczą, a ostateczną zostanie wersja zaimportowana.")},
        {Kind::Plan, State::Final, Operator::NoApprovalRight, Outcome::Refused, RightRefusal("P_BJz")},
        {Kind::Plan, State::Final, Operator::OneUnit, Outcome::StoredAsFile, {}},
        {Kind::Plan, State::FinalTheOrganCounts, Operator::EveryRight, Outcome::StoredAsFile, kImportOrganMustRecompute.arg(1).arg(1)},
        // A working version with its approval date.
        {Kind::Plan, State::Approved, Operator::EveryRight, Outcome::StoredAsFile, {}},
        {Kind::Plan, State::Approved, Operator::NoApprovalRight, Outcome::Refused, RightRefusal("P_BJz")},
        {Kind::Plan, State::Adopted, Operator::EveryRight, Outcome::Refused,
         s("Nie można wykonać importu! Dla wybranej jednostki istnieje już zatwierdzony plan.")},
        {Kind::Plan, State::AdoptedWithoutPlan, Operator::EveryRight, Outcome::StoredAsWorking, kImportFinalAsWorking},
        {Kind::Plan, State::ClassificationNotHeld, Operator::EveryRight, Outcome::StoredAsFile, s("Wydatki 801 80101 4210: nieważny paragraf")},
        {Kind::Plan, State::AlreadyImported, Operator::EveryRight, Outcome::StoredAsFile, {}},

        // The whole year: A's budget and correction adopted, each with the unit's adopted plan; the
        // file carries the year's three resolutions.
        {Kind::WholeYearPlan, State::None, Operator::EveryRight, Outcome::StoredAsFile, {}},
        {Kind::WholeYearPlan, State::None, Operator::NoApprovalRight, Outcome::Refused, RightRefusal("P_U1")},
        {Kind::WholeYearPlan, State::None, Operator::OneUnit, Outcome::StoredAsFile, {}},
        {Kind::WholeYearPlan, State::LinkedByAdoptedOrgan, Operator::EveryRight, Outcome::StoredAsFile, {}},
        {Kind::WholeYearPlan, State::FileReplacesLinked, Operator::EveryRight, Outcome::Refused,
         s("Nie można wykonać importu! Plan jednostki z pliku jest uchwalony, a wersji planu jednostki, które liczy uchwalony lub ostateczny"
           " plan organu, nie można przenieść do archiwum:\nUchwała nr IV/5/2011: wersja 1 (uchwalona wersja planu organu nr 1)")},

        // A unit's request "5/2009" at the organ.
        {Kind::RequestAtOrgan, State::None, Operator::EveryRight, Outcome::StoredAsFile, {}},
        {Kind::RequestAtOrgan, State::None, Operator::NoApprovalRight, Outcome::StoredAsFile, {}},
        {Kind::RequestAtOrgan, State::None, Operator::OneUnit, Outcome::StoredAsFile, {}},
        {Kind::RequestAtOrgan, State::None, Operator::AnotherUnit, Outcome::Refused, UnitRefusal()},
        {Kind::RequestAtOrgan, State::Working, Operator::EveryRight, Outcome::Asked, RequestReplaceQuestion()},
        {Kind::RequestAtOrgan, State::Decided, Operator::EveryRight, Outcome::Refused, kDecidedRefusal},
        // The organ's acceptance of the unit's request, included into the correction.
        {Kind::RequestAtUnit, State::Working, Operator::EveryRight, Outcome::StoredAsFile, {}},
        {Kind::RequestAtUnit, State::Working, Operator::OneUnit, Outcome::StoredAsFile, {}},
        {Kind::RequestAtUnit, State::Working, Operator::AnotherUnit, Outcome::Refused, UnitRefusal()},
        {Kind::RequestAtUnit, State::Decided, Operator::EveryRight, Outcome::Refused, kDecidedRefusal},

        // A unit's multi-year request "5/2009" at the organ.
        {Kind::MultiYearRequest, State::None, Operator::EveryRight, Outcome::StoredAsFile, {}},
        {Kind::MultiYearRequest, State::None, Operator::OneUnit, Outcome::StoredAsFile, {}},
        {Kind::MultiYearRequest, State::None, Operator::AnotherUnit, Outcome::Refused, UnitRefusal()},
        {Kind::MultiYearRequest, State::DecidedInFile, Operator::EveryRight, Outcome::StoredAsWorking, kWPFWnStoredAsOpen},
        {Kind::MultiYearRequest, State::AlreadyImported, Operator::EveryRight, Outcome::Refused, WPFWnNumberExistsText(s("5/2009"))},

        // The forecast "P/1" of "WPF/1/2009".
        {Kind::Forecast, State::None, Operator::EveryRight, Outcome::StoredAsFile, {}},
        {Kind::Forecast, State::None, Operator::OneUnit, Outcome::StoredAsFile, {}},
        {Kind::Forecast, State::None, Operator::NoApprovalRight, Outcome::Refused, RightRefusal("P_ProzyWPF")},
        {Kind::Forecast, State::AlreadyImported, Operator::EveryRight, Outcome::Refused, WPFForecastHoldsItemsText(s("P/1"))},
    };
    return t;
}

// What a run of a wizard showed: every message, the warnings page, the summary, and whether the
// store went through.
struct WizardRun {
    // Texts of the dialogs shown since the list was cleared after sign-in, in the order they came
    // up. The last one decides `stored`.
    QStringList messages;
    QStringList warnings;
    // Stays empty when the wizard stops before its summary page, so a check on it also shows how
    // far the run got.
    QString summary;
    bool stored = false;
    // Joins the three sources, so a row can look for its wording without knowing which page or
    // dialog spoke, and a failed check can print everything the operator saw.
    QString all() const { return (messages + warnings + QStringList{summary}).join(QLatin1Char('\n')); }
};

// A row of the receiving unit's plan versions: "WERSJA:STATUS:approval".
QStringList VersionsOf(db::Connection& c, int unit, int resolution)
{
    // Ordered by version number so that the lists from before and after an import can be compared
    // index by index. A final version 1 without an approval date reads "1:0:", and one approved on
    // 02.04.2011 reads "1:0:2011-04-02".
    QStringList out;
    db::Statement q(c, s("SELECT WERSJA, STATUS, DATAZATW FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U ORDER BY WERSJA"));
    q.bindAll({{s("J"), unit}, {s("U"), resolution}});
    q.execute();
    while (q.next()) out << s("%1:%2:%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toDate().toString(Qt::ISODate));
    return out;
}

// The request import's last steps: from the summary page "Dalej" imports, then "Zakończ"; what the
// wizard said taken into `label` and `outcome`. A wizard stopped before it is closed.
void finishOnSummary(TfrmWnImport& f, QString& label, QString& outcome)
{
    // The page is recognised by its caption. On any other page `label` and `outcome` keep the
    // caller's empty strings, and that is what lets a refused row check that the label is not the
    // "done" text.
    if (f.lblCaption->text() == QStringLiteral("Podsumowanie i Informacje")) {
        hands::Click(f.btnDalej);
        label = f.lblImport->text();
        outcome = f.outcome.message;
        hands::Click(f.btnZakoncz);
    }
    // The window runs modally under the dispatcher's click, so one left open would keep the test
    // from returning.
    if (f.isVisible()) f.reject();
}

}  // namespace

// ---- Plans and requests: two installations of the unit-plan seed ----

class PlanAndRequestStates : public test::UnitPlanDbFixture, public ::testing::WithParamInterface<Case> {
protected:
    PlanAndRequestStates()
    {
        // The sending installation gets the same seed as the receiving one, and the unit gets its
        // REGON in both through the same helper. Ids are still kept apart (`planA` here, `plan`
        // for the receiver), because a row id from one database means nothing in the other.
        a = other.connect();
        planA = test::SeedUnitPlan(*a);
        test::GiveUnitItsRegon(*a);
        test::GiveUnitItsRegon(seed());
        // Set before any desk starts. The export and the import both work from this one parameter
        // object, so the file is written and read under the same settings.
        place.params.Roz_jed_Regon = place.params.Roz_Zad_Kod = place.params.Roz_ZF_Kod = place.params.Roz_TZF_Kod = true;
        place.params.Roz_uchw_nazw = true;
        place.params.Save();
    }
    core::TDispatcher::Result command(const char* item)
    {
        // The openers get functions instead of pointers, since the desk is dropped and started
        // again between runs and they have to reach the present one. Going through the registry
        // and the dispatcher opens the window by its menu item, so the row covers that path too. A
        // row that imports twice comes through here twice.
        RegisterExchangeOpeners(registry, {[this] { return dm.get(); }, [this] { return &place.params; }, [] { return s("JAN"); },
                                           [this] { return rights.get(); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QLatin1String(item));
    }
    int operatorOf(const Case& c)
    {
        // Gets both unit ids, so that an operator can be held to the unit of the file or to the
        // other one. The commit matters: the desk signs in over its own connection and would not
        // see an uncommitted operator.
        const int id = OperatorFor(seed(), c.kind, c.who, fullRights, plan.unitPlan, plan.unitOther);
        seed().commit();
        return id;
    }
    QString expected(const Case& c)
    {
        // Has to run once the row's state is prepared, as it works on the receiving database. The
        // commit ends the transaction it used before the desk starts.
        const QString out = Expand(seed(), c.names, plan.unitPlan, plan.unitOther);
        seed().commit();
        return out;
    }
    // The other units' plan versions, which no import of this unit's file touches.
    QString otherUnits()
    {
        // One text for all the other units' versions, so a single comparison covers them. The
        // inner ordering by id keeps equal contents giving equal text.
        return committed(s("SELECT LIST(IDSPRAW || ':' || STATUS || ':' || WERSJA) FROM (SELECT IDSPRAW, STATUS, WERSJA FROM PB_BUDZET_J"
                           " WHERE ID_JB <> :J ORDER BY IDSPRAW)"),
                         {{s("J"), plan.unitPlan}})
            .toString();
    }

    // "Pobierz plan" by hand with `file`, signed in as `user` under the resolution `resolution`: on
    // through the pages while they let it, "&Importuj" on the summary. `started` runs once the desk
    // is signed in (its start writes what a start writes), before the window opens.
    WizardRun importPlan(const QString& file, int user, int resolution, const std::function<void()>& started = {})
    {
        // The previous desk goes first, because start() builds a new one for the given user and
        // resolution.
        dm.reset();
        start(resolution, s("2011"), user);
        if (started) started();
        // Cleared after sign-in, so that whatever the start said is not taken for a message of the
        // import.
        dialogs.clear();
        WizardRun r;
        // Installed before the command, since the click below blocks in the modal window and this
        // function is what drives it meanwhile. It fills `r` by reference, so `r` is complete once
        // command() returns.
        test::WhenModalShown<TfrmImport>([&](TfrmImport& f) {
            hands::Click(f.btnDalej);
            hands::TypeInto(f.edtPlik, file);
            hands::Click(f.btnDalej);
            // A refusal on the file page leaves the wizard there. In that case warnings and
            // summary stay empty and the dialogs carry the reason.
            if (f.Page() == kImportWarnings) {
                r.warnings = f.memOstrz->toPlainText().split(QLatin1Char('\n'));
                // A disabled "Dalej" means that the warnings stop the import. The run then ends by
                // cancelling, with the warnings kept for the check.
                if (f.btnDalej->isEnabled()) {
                    // Two steps lead from the warnings to the summary, with one page between them.
                    // The page is checked afterwards because either step may be refused, and a
                    // further click would then act on the wrong page.
                    hands::Click(f.btnDalej);
                    hands::Click(f.btnDalej);
                    if (f.Page() == kImportSummary) {
                        r.summary = f.lblPodsumowanie->text();
                        hands::Click(f.btnDalej);
                    }
                }
            }
            // Whatever page the run ended on, a window still open is cancelled, or the
            // dispatcher's click would not come back.
            if (f.isVisible()) hands::Click(f.btnAnuluj);
        });
        EXPECT_EQ(command("MMb_import"), core::TDispatcher::Result::Done);
        r.messages = dialogs.texts();
        // Judged by the start of the last message, as a stored import may add more after it, like
        // the notice about the organ's plan. An empty list is tested first because last() must not
        // be called on it.
        r.stored = !r.messages.isEmpty() && r.messages.last().startsWith(kImportDone);
        return r;
    }

    // Both installations' change "IV/9/2011"; A's final version of the unit under it, approved.
    void addChange()
    {
        // One specification goes into both databases, so the resolution named by the file has its
        // counterpart at the receiver even where the two ids differ.
        const test::ResolutionSpec r{s("2011"), 1, s("KP"), 2, QDate(2011, 4, 1), 5, s("IV/9/2011")};
        changeA = test::AddResolution(*a, r);
        changeB = test::AddResolution(seed(), r);
        test::PlanVersionSpec v;
        v.idJb = planA.unitPlan;
        v.rok = s("2011");
        v.status = 0;
        v.idUchwaly = changeA;
        v.dataZatw = QDate(2011, 4, 2);
        versionA = test::AddPlanVersion(*a, v);
        // Read back later as one string per position: 600, 60016, 430 and 0 with the amount 1000
        // become "600600164300=1000.00". Changing these two positions means changing the expected
        // list in planRow.
        test::AddPosition(*a, {versionA, planA.taskW, s("600"), s("60016"), s("430"), s("0"), 1000, s("W")});
        test::AddPosition(*a, {versionA, 0, s("801"), s("80101"), s("421"), s("0"), 100, s("W")});
        a->commit();
        seed().commit();
    }
    // A version of the receiving unit under the change.
    int ownVersion(int status, const QDate& approved = {})
    {
        // Statuses as the rows use them: 0 is final, 1 working, 9 adopted, 10 archived. Its single
        // position is worth 55 where the file brings 100 for the same classification, so a version
        // that kept its old contents cannot pass for the imported one.
        test::PlanVersionSpec v;
        v.idJb = plan.unitPlan;
        v.rok = s("2011");
        v.status = status;
        v.idUchwaly = changeB;
        v.dataZatw = approved;
        const int id = test::AddPlanVersion(seed(), v);
        test::AddPosition(seed(), {id, 0, s("801"), s("80101"), s("421"), s("0"), 55, s("W")});
        seed().commit();
        return id;
    }

    void planRow(const Case& c);
    void wholeYearRow(const Case& c);
    int exportUnitRequest(const QString& file);
    void requestAtOrganRow(const Case& c);
    void requestAtUnitRow(const Case& c);

    test::ExportPlace place{false};
    test::TestDatabase other;
    // Declared after `other`, so it is destroyed first and the connection is gone before its test
    // database is.
    std::unique_ptr<db::Connection> a;
    test::UnitPlanSeed planA;
    core::TCommandRegistry registry;
    test::OpenDispatchHost host;
    // Answers the request wizard's matching questions and collects its errors. The request rows
    // add those errors to the dialogs' texts when they look for a refusal.
    test::ScriptedReconcileUi reconcile;
    // Zero until addChange() has run, which planRow does first. The whole-year and request rows
    // work on the seed's own resolutions and leave them at zero.
    int changeA = 0, changeB = 0, versionA = 0;
};

// Writes the file from installation A, brings the receiver into the row's state, lists the unit's
// versions, runs the wizard, then lists them again over a connection of its own. The order is
// fixed: the operator and the state must be committed before the desk starts, and the list of
// versions must be taken after the state is made.
void PlanAndRequestStates::planRow(const Case& c)
{
    addChange();
    const QString file = place.dir.filePath(s("plan.xml"));
    // The file's version: working with its approval date in the "approved" row, final otherwise.
    test::WritePlanFile(*a, planA.unitPlan, changeA, {versionA}, file, [&](TPlanExportBuilder&, TExchangeTable&, TXMLDataset& xml) {
        // Changes the data set on its way into the file. A's own version stays final, so the file
        // alone says "working".
        if (c.state == State::Approved) xml.DataSet(kPlanVersions)->SetValue(0, u"STATUS", 1);
    });
    int own = 0, organ = 0;
    switch (c.state) {
    case State::Working: own = ownVersion(1); break;
    case State::Final: own = ownVersion(0); break;
    case State::FinalTheOrganCounts:
        own = ownVersion(0);
        // An organ version under the same change, final and linked to the unit's version 1. This
        // is the link that goes stale once the import brings a newer final version.
        organ = test::AddOrganVersion(seed(), changeB, s("2011"), 0, 1);
        test::LinkOrganVersion(seed(), organ, own, plan.unitPlan, s("2011"));
        seed().commit();
        break;
    case State::Approved: own = ownVersion(1, QDate(2011, 4, 1)); break;
    case State::Adopted:
        // Both the unit's version and the resolution stand at 9 here, and the import must refuse.
        // The next state puts the resolution alone at 9, and there the same file goes in as a
        // working version.
        own = ownVersion(9);
        seed().execute(s("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{s("U"), changeB}});
        seed().commit();
        break;
    case State::AdoptedWithoutPlan:
        seed().execute(s("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{s("U"), changeB}});
        seed().commit();
        break;
    case State::ClassificationNotHeld:
        // Paragraph 421 of expenditure ended the day before the change is dated (01.04.2011).
        seed().execute(s("UPDATE S_PARW SET DKON = DATE '2011-03-31' WHERE PAR = '421'"));
        seed().commit();
        break;
    case State::AlreadyImported: {
        // The first import runs with every right and without the `started` hook, so the checksums
        // and the other units' list come from the second run alone. The first run leaves
        // "1:0:2011-04-02", which the second must turn into "1:1:2011-04-02" beside a new
        // "2:0:2011-04-02".
        const WizardRun first = importPlan(file, fullRights, changeB);
        // Without a stored first import the row would quietly test an empty database, so it ends
        // here.
        ASSERT_TRUE(first.stored) << first.all().toStdString();
        own = seed().scalar(s("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U"), {{s("J"), plan.unitPlan}, {s("U"), changeB}})
                  .toInt();
        seed().commit();
        break;
    }
    default: break;
    }
    const int user = operatorOf(c);
    const QString names = expected(c);
    const QStringList before = VersionsOf(seed(), plan.unitPlan, changeB);
    seed().commit();
    QString others;
    auto committedDesk = desk();
    QMap<QString, QString> checksums;
    // The hook fills `others` and `checksums` during the call. Neither holds anything useful
    // before importPlan() returns.
    const WizardRun r = importPlan(file, user, changeB, [&] {
        others = otherUnits();
        checksums = test::TableChecksums(*committedDesk);
    });
    const QStringList after = VersionsOf(*committedDesk, plan.unitPlan, changeB);
    committedDesk->commit();
    // Holds because the versions under the change are numbered from 1 without gaps: a state
    // prepares none or one, so the file's version is expected to be 1 or 2.
    const int next = before.size() + 1;
    switch (c.outcome) {
    case Outcome::Refused:
        // Three separate checks: no success message, the exact refusal among the dialogs, and the
        // same checksum for every table. The last one catches a refusal that comes after part of
        // the data was written.
        EXPECT_FALSE(r.stored);
        EXPECT_TRUE(r.messages.contains(names)) << r.all().toStdString();
        EXPECT_EQ(test::ChangedTables(checksums, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        break;
    case Outcome::StoredAsFile:
    case Outcome::StoredAsWorking: {
        ASSERT_TRUE(r.stored) << r.all().toStdString();
        if (!names.isEmpty()) {
            EXPECT_TRUE(r.all().contains(names)) << r.all().toStdString();
        }
        // The file's version the next of the unit: final (or working in the approved row, or where
        // the resolution takes no final version) with the file's approval date.
        const int status = c.outcome == Outcome::StoredAsWorking || c.state == State::Approved ? 1 : 0;
        // Stops the row on a wrong count, because the loop below indexes `after` by the positions
        // of `before`.
        ASSERT_EQ(after.size(), next) << after.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(after.last(), s("%1:%2:2011-04-02").arg(next).arg(status));
        // An earlier final version went back to working; every other version stays as it was.
        for (int i = 0; i < before.size(); ++i) {
            QString was = before[i];
            // Rewrites the middle field of an earlier final version. In the final row "1:0:" must
            // come back as "1:1:", next to the new "2:0:2011-04-02". When the imported version is
            // itself working, nothing is rewritten: in the approved row "1:1:2011-04-01" stays and
            // "2:1:2011-04-02" is added.
            if (status == 0 && was.section(QLatin1Char(':'), 1, 1) == s("0")) was = was.section(QLatin1Char(':'), 0, 0) + s(":1:") + was.section(QLatin1Char(':'), 2);
            EXPECT_EQ(after[i], was);
        }
        // The positions as the file gives them.
        EXPECT_EQ(committedDesk->scalar(s("SELECT LIST(DZIAL || ROZDZIAL || PAR || PAR4 || '=' || CAST(WARTOSC AS NUMERIC(18,2))) FROM"
                                          " (SELECT p.* FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW"
                                          " WHERE j.ID_JB = :J AND j.ID_UCHWALY = :U AND j.WERSJA = :W ORDER BY p.DZIAL, p.PAR)"),
                                        {{s("J"), plan.unitPlan}, {s("U"), changeB}, {s("W"), next}})
                      .toString(),
                  s("600600164300=1000.00,801801014210=100.00"));
        // Compared with the text taken after sign-in, so an import that reached another unit's
        // versions is caught even when the imported unit looks right.
        EXPECT_EQ(otherUnits(), others);
        if (c.state == State::FinalTheOrganCounts) {
            // The summary said it first; the organ's final version now counts a working version,
            // and its adoption stops, naming it.
            EXPECT_TRUE(r.summary.startsWith(names)) << r.summary.toStdString();
            EXPECT_TRUE(r.messages.last().contains(names)) << r.messages.last().toStdString();
            const organ_budget::TStaleLinks stale = organ_budget::StaleUnitLinks(*committedDesk, organ, false);
            // The link still points at the unit's version 1, while the final one is now the
            // imported version 2. Both numbers follow from the change having held a single version
            // before the import.
            EXPECT_EQ(stale.replaced, QStringList{s("JB10 - wersja 1 (wersja ostateczna: 2)")});
            committedDesk->commit();
        }
        break;
    }
    // A row added with this outcome fails loudly instead of passing without a check.
    case Outcome::Asked: ADD_FAILURE() << "no question in a plan row"; break;
    }
    committedDesk->close();
}

// Builds at A a year whose budget and correction are adopted, writes both plans into one file
// together with the year's resolutions, and imports it at the receiver under the budget. The
// linked states differ in where the version counted by the organ stands: under a resolution the
// file has no plan for, or under one it would replace.
void PlanAndRequestStates::wholeYearRow(const Case& c)
{
    // At A the budget and the correction are adopted, each with the unit's adopted version.
    a->execute(s("UPDATE PB_UCHWALY_N SET STATUS = 9, DATAZATW = DATE '2011-03-20' WHERE ID_UCHWALY IN (:B, :K)"),
               {{s("B"), planA.budget}, {s("K"), planA.correction}});
    a->execute(s("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW = :V"), {{s("V"), planA.correctionV1}});
    test::PlanVersionSpec bv;
    bv.idJb = planA.unitPlan;
    bv.rok = s("2011");
    bv.status = 9;
    bv.idUchwaly = planA.budget;
    bv.dataZatw = QDate(2011, 3, 20);
    // The seed's budget gets an adopted version made here, while the correction's existing first
    // version is raised to 9 above. The file carries both.
    const int budgetV = test::AddPlanVersion(*a, bv);
    test::AddPosition(*a, {budgetV, 0, s("801"), s("80101"), s("421"), s("0"), 777, s("W")});
    a->commit();
    const QString file = place.dir.filePath(s("caly_rok.xml"));
    test::WritePlanFile(*a, planA.unitPlan, planA.budget, {budgetV, planA.correctionV1}, file, [&](TPlanExportBuilder& b, TExchangeTable&, TXMLDataset&) {
        // A reference into the builder, so the assignment on the next line replaces the table that
        // goes into the file. With a plain copy the rows would be added to a table nobody writes
        // out.
        TExchangeTable& r = b.FileTable(kPlanResolutions);
        r = MakePlanTable(PlanDataset(kPlanResolutions));
        db::Statement q(*a, s("SELECT ID_UCHWALY, ROKB, STATUS, TYPSPR, DATA_U, NR_U, PODTYP, KOLEJ_U, DATAZATW FROM PB_UCHWALY WHERE ROKB = '2011'"));
        q.execute();
        while (q.next()) {
            const int row = r.AppendRow();
            // The order must be that of the columns in the SELECT above, since column i of the
            // query is stored under name i. A field added to one has to be added to the other, and
            // the loop's 9 raised.
            const char* f[] = {"ID_UCHWALY", "ROKB", "STATUS", "TYPSPR", "DATA_U", "NR_U", "PODTYP", "KOLEJ_U", "DATAZATW"};
            for (int i = 0; i < 9; ++i) r.SetValue(row, QString::fromLatin1(f[i]), q.value(i));
        }
    });
    a->commit();
    // The receiving side: a version that an adopted organ version counts.
    int kept = 0;
    if (c.state == State::LinkedByAdoptedOrgan || c.state == State::FileReplacesLinked) {
        // The project has no plan in the file, so its counted version is left alone and the import
        // passes. The correction does have an adopted plan in the file, which would force the
        // counted version into the archive, and the import must refuse.
        const int resolution = c.state == State::LinkedByAdoptedOrgan ? plan.project : plan.correction;
        // Left at 0 in the rows without a link, which also switches off the link check after the
        // import.
        kept = c.state == State::LinkedByAdoptedOrgan ? plan.projectV1 : plan.correctionV1;
        seed().execute(s("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{s("U"), resolution}});
        // In the seed the project's versions read 1:0, 2:1, 3:10. Raising the first to 9 and
        // archiving the rest gives 1:9, 2:10, 3:10, the list expected after an import that leaves
        // the project untouched.
        seed().execute(s("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW = :V"), {{s("V"), kept}});
        // As the adoption left them: the resolution's other versions archived.
        seed().execute(s("UPDATE PB_BUDZET_J SET STATUS = 10 WHERE ID_UCHWALY = :U AND STATUS <> 9"), {{s("U"), resolution}});
        const int organ = test::AddOrganVersion(seed(), resolution, s("2011"), 9, 1);
        test::LinkOrganVersion(seed(), organ, kept, plan.unitPlan, s("2011"));
        seed().commit();
    }
    const int user = operatorOf(c);
    const QString names = expected(c);
    auto committedDesk = desk();
    QMap<QString, QString> checksums;
    QString others;
    // The desk is signed in under the budget, yet the import is expected to place the correction's
    // plan as well.
    const WizardRun r = importPlan(file, user, plan.budget, [&] {
        others = otherUnits();
        checksums = test::TableChecksums(*committedDesk);
    });
    switch (c.outcome) {
    case Outcome::Refused:
        EXPECT_FALSE(r.stored);
        EXPECT_TRUE(r.messages.contains(names)) << r.all().toStdString();
        EXPECT_EQ(test::ChangedTables(checksums, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        break;
    case Outcome::StoredAsFile: {
        ASSERT_TRUE(r.stored) << r.all().toStdString();
        if (!names.isEmpty()) {
            EXPECT_TRUE(r.summary.contains(names)) << r.summary.toStdString();
        }
        // The file's adopted plans stand in their resolutions.
        for (int resolution : {plan.budget, plan.correction})
            EXPECT_EQ(committedDesk->scalar(s("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_JB = :J AND ID_UCHWALY = :U AND STATUS = 9"),
                                            {{s("J"), plan.unitPlan}, {s("U"), resolution}})
                          .toInt(),
                      1);
        // The project, of which the file brings no plan, keeps the unit's versions as they were.
        EXPECT_EQ(committedDesk->scalar(s("SELECT LIST(WERSJA || ':' || STATUS) FROM (SELECT WERSJA, STATUS FROM PB_BUDZET_J WHERE ID_JB = :J"
                                          " AND ID_UCHWALY = :U ORDER BY WERSJA)"),
                                        {{s("J"), plan.unitPlan}, {s("U"), plan.project}})
                      .toString(),
                  c.state == State::LinkedByAdoptedOrgan ? s("1:9,2:10,3:10") : s("1:0,2:1,3:10"));
        // The import must leave the organ's link in place: the counted version is still joined to
        // exactly one organ version with status 9.
        if (kept) {
            EXPECT_EQ(committedDesk->scalar(s("SELECT COUNT(*) FROM PB_BUDZET_O_J l JOIN PB_BUDZET_O o ON o.IDSPRAW = l.IDSPRAW"
                                              " WHERE l.ID_BUD_J = :V AND o.STATUS = 9"),
                                            {{s("V"), kept}})
                          .toInt(),
                      1);
        }
        EXPECT_EQ(otherUnits(), others);
        break;
    }
    default: ADD_FAILURE() << "no such outcome of a whole year's file"; break;
    }
    committedDesk->close();
}

// The unit's request "5/2009" stored and written by the unit's own export into `file`: its id (0
// when it could not be written); the desk stays started on the project.
int PlanAndRequestStates::exportUnitRequest(const QString& file)
{
    // Stored straight into the receiving database, which here plays the unit as well. Each caller
    // then adjusts that same request into the state its row needs.
    test::RequestSpec rq;
    rq.idJb = plan.unitPlan;
    rq.rokb = s("2011");
    rq.nr = s("5/2009");
    rq.dataW = QDate(2011, 3, 15);
    rq.dataZatw = QDate(2011, 3, 16);
    const int request = test::AddRequest(seed(), rq);
    const int v = test::AddRequestVersion(seed(), request, plan.unitPlan, s("2011"), 1);
    // The last argument sends the position into the requests' table instead of the plan's. Its
    // amount, 250, is what the unit's plan must grow by when the accepted request is included.
    test::AddPosition(seed(), {v, plan.taskW, s("600"), s("60016"), s("430"), s("0"), 250, s("W")}, s("PB_WNIOSEK_J_POZ"));
    seed().commit();
    start(plan.project);
    // Set after start(), which makes the desk anew. The export runs as the unit; requestAtOrganRow
    // later turns its own new desk to "JST" before importing.
    dm->TypInst = s("JB");
    TRequestExport e(*dm, place.params);
    e.Open();
    e.SetUnit(plan.unitPlan);
    // The request is picked by its id, as its place in the list depends on what else the seed
    // holds.
    for (size_t i = 0; i < e.List().size(); ++i)
        if (e.List()[i].id == request) e.current = int(i);
    EXPECT_EQ(e.Choose(), TRequestChoice::Ok);
    // Stands in for the save dialog, so the export writes to the given path without asking.
    e.ChooseSaveFile = [&](const TRequestSaveRequest&) { return file; };
    const bool written = e.WriteExportFile().written;
    EXPECT_TRUE(written);
    // The expectation above records a failure but does not stop the function. The 0 tells the
    // caller to leave, as there is no file to import.
    return written ? request : 0;
}

// One database plays both sides. The request is exported as the unit's, then its rows are deleted
// (nothing held), marked as decided, or left as they are for the working state. The wizard then
// reads the file back as the organ.
void PlanAndRequestStates::requestAtOrganRow(const Case& c)
{
    // The unit's request "5/2009", written by its own export, as the organ receives it.
    const QString file = place.dir.filePath(s("wniosek.xml"));
    const int request = exportUnitRequest(file);
    if (!request) return;
    dm.reset();
    // The organ's side of the same request.
    auto d = desk();
    // Positions go first, then versions, then the request, since the first two are found through
    // the rows deleted after them. In the working state neither branch runs, and the request left
    // by the export is what makes the wizard ask.
    if (c.state == State::None) {
        d->execute(s("DELETE FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W)"), {{s("W"), request}});
        d->execute(s("DELETE FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W"), {{s("W"), request}});
        d->execute(s("DELETE FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}});
    } else if (c.state == State::Decided) {
        // Status 9 alone would not name a resolution. The refusal quotes the number and date of
        // the resolution the request is included in, so it is tied to the correction.
        d->execute(s("UPDATE PB_WNIOSKI SET STATUS = 9, ID_UCHWALY = :U, DECYZJAJST = DATE '2011-03-20' WHERE ID_WNIOSKU = :W"),
                   {{s("U"), plan.correction}, {s("W"), request}});
    }
    d->commit();
    d->close();
    const int user = operatorOf(c);
    const QString names = expected(c);
    start(plan.project, s("2011"), user);
    auto committedDesk = desk();
    // Taken after start(), which itself writes to the database, and before the window opens.
    const auto checksums = test::TableChecksums(*committedDesk);
    // COALESCE is needed because joining text with NULL gives NULL in SQL. A working request
    // outside any resolution reads "1:0", a decided one "9:" and the correction's id.
    const QString requestBefore = committedDesk->scalar(s("SELECT STATUS || ':' || COALESCE(ID_UCHWALY, 0) FROM PB_WNIOSKI WHERE NR_W = '5/2009'")).toString();
    committedDesk->commit();
    dm->TypInst = s("JST");
    dialogs.clear();
    // Prepared before the window opens, as the question comes up while the modal run is under way.
    // It is given in every row, and the asked row alone checks that the question was shown.
    dialogs.answer(ui::Button::Yes);
    reconcile.unitAnswer = plan.unitPlan;
    QString label;
    QString outcome;
    test::WhenModalShown<TfrmWnImport>([&](TfrmWnImport& f) {
        // The opener creates the window, so its matching dialogs can be replaced no earlier than
        // this, and it has to happen before the first page is left.
        f.SetReconcileUi(&reconcile);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        hands::Click(f.btnDalej);
        // This page is passed when the file was accepted. After a refusal the caption is another
        // one and the click is skipped.
        if (f.lblCaption->text() == s("Wniosek")) hands::Click(f.btnDalej);
        finishOnSummary(f, label, outcome);
    });
    EXPECT_EQ(command("MMb_Wn_import"), core::TDispatcher::Result::Done);
    // A refusal may reach the operator as a dialog, as an error of the matching step or as the
    // wizard's outcome text, so all three are searched.
    const QStringList said = dialogs.texts() + reconcile.errors + QStringList{outcome};
    const QString all = said.join(QLatin1Char('\n'));
    switch (c.outcome) {
    case Outcome::Refused:
        EXPECT_NE(label, kRequestImportDone);
        EXPECT_TRUE(said.contains(names)) << all.toStdString();
        EXPECT_EQ(test::ChangedTables(checksums, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        EXPECT_EQ(committedDesk->scalar(s("SELECT STATUS || ':' || COALESCE(ID_UCHWALY, 0) FROM PB_WNIOSKI WHERE NR_W = '5/2009'")).toString(),
                  requestBefore);
        break;
    case Outcome::Asked:
        // Asked, answered "Tak": the request keeps its id; its versions archived, the file's the newest.
        EXPECT_TRUE(dialogs.texts().contains(names)) << all.toStdString();
        // Once the question is confirmed, the result is held to the same checks as a plain import,
        // with the versions differing by state.
        [[fallthrough]];
    case Outcome::StoredAsFile:
        EXPECT_EQ(label, kRequestImportDone) << all.toStdString();
        // Counts working requests of that number for the unit. A second one, stored beside the old
        // instead of replacing it, would make the count 2.
        EXPECT_EQ(committedDesk->scalar(s("SELECT COUNT(*) FROM PB_WNIOSKI WHERE NR_W = '5/2009' AND ID_JB = :J AND STATUS = 1"), {{s("J"), plan.unitPlan}})
                      .toInt(),
                  1);
        // After a replacement the unit's version 1 is archived and the file's becomes version 2,
        // giving "1:10,2:1". Into an empty database the file's version comes as number 1, giving
        // "1:1".
        EXPECT_EQ(committedDesk->scalar(s("SELECT LIST(v.WERSJA || ':' || v.STATUS) FROM PB_WNIOSEK_J v JOIN PB_WNIOSKI w ON w.ID_WNIOSKU = v.ID_UCHWALY"
                                          " WHERE w.NR_W = '5/2009'"))
                      .toString(),
                  c.state == State::Working ? s("1:10,2:1") : s("1:1"));
        break;
    default: ADD_FAILURE() << "no such outcome of a request at the organ"; break;
    }
    committedDesk->close();
}

// Exports the unit's request, has the organ's decision written from that file, and imports the
// decision back at the unit. A stored decision must show in two places: the request is included in
// the correction, and the amount in the plan has grown.
void PlanAndRequestStates::requestAtUnitRow(const Case& c)
{
    // The unit's own request "5/2009" and the organ's acceptance of it.
    const QString own = place.dir.filePath(s("wniosek.xml"));
    const int request = exportUnitRequest(own);
    if (!request) return;
    // Works on the desk that exportUnitRequest() left running, so that desk may be dropped no
    // earlier than after this call. The 9 makes the decision an acceptance.
    const QString accepted = test::WriteDecisionFile(*dm, place.params, reconcile, own, 9, place.dir.filePath(s("zatwierdzony.xml")));
    dm->DB.commit();
    dm.reset();
    // The request is already included here, so importing the acceptance once more would add its
    // amount to the plan a second time. The row expects a refusal instead.
    if (c.state == State::Decided) {
        auto d = desk();
        d->execute(s("UPDATE PB_WNIOSKI SET STATUS = 9, ID_UCHWALY = :U WHERE ID_WNIOSKU = :W"), {{s("U"), plan.correction}, {s("W"), request}});
        d->commit();
        d->close();
    }
    const int user = operatorOf(c);
    const QString names = expected(c);
    // Taken before the import as the base for the sum checked at the end. The position is read by
    // its id, so the same row is compared both times.
    const double planBefore = committed(s("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :P"), {{s("P"), plan.kPlus}}).toDouble();
    start(plan.project, s("2011"), user);
    auto committedDesk = desk();
    const auto checksums = test::TableChecksums(*committedDesk);
    dm->TypInst = s("JB");
    dialogs.clear();
    reconcile.unitAnswer = plan.unitPlan;
    QString label, outcome;
    test::WhenModalReady<TfrmWnImport>([&](TfrmWnImport& f) {
        f.SetReconcileUi(&reconcile);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, accepted);
        hands::Click(f.btnDalej);
        if (f.lblCaption->text() == s("Wniosek")) hands::Click(f.btnDalej);
        // The options page appears when the wizard has let the decision through that far. In a
        // refused row the caption differs and no resolution is chosen.
        if (f.lblCaption->text() == s("Opcje Importu")) {
            // "Włącz wniosek do uchwały", into the correction.
            for (int r = 0; r < f.grdUchwaly->rowCount(); ++r)
                if (f.grdUchwaly->item(r, 0)->text() == s("IV/5/2011")) hands::ClickRow(f.grdUchwaly, r);
            hands::Click(f.btnDalej);
        }
        finishOnSummary(f, label, outcome);
    });
    EXPECT_EQ(command("MMb_Wn_import"), core::TDispatcher::Result::Done);
    const QStringList said = dialogs.texts() + reconcile.errors + QStringList{outcome};
    const QString all = said.join(QLatin1Char('\n'));
    switch (c.outcome) {
    case Outcome::Refused:
        EXPECT_NE(label, kRequestImportDone);
        EXPECT_TRUE(said.contains(names)) << all.toStdString();
        EXPECT_EQ(test::ChangedTables(checksums, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        break;
    case Outcome::StoredAsFile:
        EXPECT_EQ(label, kRequestImportDone) << all.toStdString();
        // Without COALESCE on purpose to the check's benefit: a request with no resolution makes
        // the whole text NULL, which cannot equal the expected "9:" and id.
        EXPECT_EQ(committedDesk->scalar(s("SELECT STATUS || ':' || ID_UCHWALY FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}}).toString(),
                  s("9:%1").arg(plan.correction));
        // The position must hold its earlier amount plus the request's 250. A decision stored
        // without being carried into the plan would leave it at `planBefore`.
        EXPECT_DOUBLE_EQ(committedDesk->scalar(s("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :P"), {{s("P"), plan.kPlus}}).toDouble(),
                         planBefore + 250);
        break;
    default: ADD_FAILURE() << "no such outcome of a decision at the unit"; break;
    }
    committedDesk->close();
}

TEST_P(PlanAndRequestStates, TheImportDoesWhatTheWindowsWouldDoInTheReceivingState)
{
    const Case& c = GetParam();
    // Each kind named here must also be in the list of the instantiation below. The multi-year and
    // forecast rows run in suites of their own, on other desks.
    switch (c.kind) {
    case Kind::Plan: planRow(c); break;
    case Kind::WholeYearPlan: wholeYearRow(c); break;
    case Kind::RequestAtOrgan: requestAtOrganRow(c); break;
    case Kind::RequestAtUnit: requestAtUnitRow(c); break;
    default: ADD_FAILURE() << c; break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlanAndRequestStates,
                         ::testing::ValuesIn(CasesOf(Table(), {Kind::Plan, Kind::WholeYearPlan, Kind::RequestAtOrgan, Kind::RequestAtUnit})),
                         CaseName);

// ---- Multi-year requests: the unit's desk A sends "5/2009" to the organ B ----

class MultiYearRequestStates : public test::WPFWnExchange, public ::testing::WithParamInterface<Case> {};

TEST_P(MultiYearRequestStates, TheImportDoesWhatTheWindowsWouldDoInTheReceivingState)
{
    const Case& c = GetParam();
    // A decided request in the file: included by the organ that sent it back (or by the unit's
    // own database standing for one).
    if (c.state == State::DecidedInFile) {
        // `a` refers to the connection that `seedConn` owns, so it must not be used after the
        // reset. The change is committed and the connection closed before the unit's desk exports
        // the request.
        db::Connection& a = A.seed();
        a.execute(s("UPDATE PB_WNIOSKI_WPI SET STATUS = 9, DATAZATW = DATE '2009-03-16' WHERE ID_WNIOSKU = :W"), {{s("W"), request}});
        a.commit();
        a.close();
        A.seedConn.reset();
    }
    const QString file = exportRequest();
    ASSERT_FALSE(file.isEmpty()) << lastExport.toStdString();
    db::Connection& b = B.seed();
    // Gives the "another unit" operator a unit to be held to, distinct from the one that sent the
    // request.
    const int otherUnit = test::AddUnit(b, {s("SP 99"), s("JB"), s("Szkoła Podstawowa nr 99")});
    b.commit();
    if (c.state == State::AlreadyImported) {
        // The first import must succeed, as the refusal tested afterwards rests on the number
        // "5/2009" being taken already.
        ASSERT_EQ(import(file), kWPFWnImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        B.seed();
    }
    // Asked for again instead of using `b`, because an import may have run on this desk in
    // between.
    db::Connection& seeded = B.seed();
    const int user = OperatorFor(seeded, c.kind, c.who, B.user, sp12[&B], otherUnit);
    const QString names = Expand(seeded, c.names, sp12[&B], otherUnit);
    seeded.commit();
    seeded.close();
    B.seedConn.reset();
    B.start();
    auto committedDesk = B.desk();
    const auto checksums = test::TableChecksums(*committedDesk);
    // The desk starts under its own user, then the row's operator is put in his place by opening
    // his rights and setting his id. The window is handed a pointer to this object, so it has to
    // outlive the window.
    core::TRights rights(B.dm->DB);
    rights.OpenUserRights(user);
    B.dm->UserId = user;
    B.dialogs.clear();
    QString label, summaryShown;
    {
        // The inner block destroys the window before B.stop(), since the window works on the
        // desk's data module.
        TfrmWPFWnioskiImport f(*B.dm, *B.params, s("JAN"));
        f.Controller().SetRights(&rights);
        f.show();
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        hands::Click(f.btnDalej);
        if (f.pages->currentIndex() == int(kWPFWnImportRequest)) hands::Click(f.btnDalej);
        if (f.pages->currentIndex() == int(kWPFWnImportSummary)) {
            summaryShown = f.lblPodsumowanie->text();
            hands::Click(f.btnDalej);
            // Read while the window still exists; the block's end destroys it. A run that stopped
            // earlier leaves the label empty, which the refused rows count as not imported.
            label = f.lblImport->text();
            if (f.btnZakoncz->isVisible()) hands::Click(f.btnZakoncz);
        }
        if (f.isVisible()) f.reject();
    }
    B.stop();
    const QString all = (B.dialogs.texts() + QStringList{summaryShown, label}).join(QLatin1Char('\n'));
    const QStringList stored = requestContents(B);
    switch (c.outcome) {
    case Outcome::Refused:
        EXPECT_NE(label, kWPFWnImported);
        EXPECT_TRUE(B.dialogs.texts().contains(names)) << all.toStdString();
        EXPECT_EQ(test::ChangedTables(checksums, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        break;
    case Outcome::StoredAsFile:
    case Outcome::StoredAsWorking: {
        EXPECT_EQ(label, kWPFWnImported) << all.toStdString();
        if (!names.isEmpty()) {
            EXPECT_TRUE(summaryShown.contains(names)) << all.toStdString();
        }
        // Open, with the approval date the file carries.
        const QStringList head = stored.filter(QRegularExpression(s("^WN\\|")));
        ASSERT_EQ(head.size(), 1) << stored.join(QLatin1Char('\n')).toStdString();
        // Fields are counted from 0, with the "WN" mark as field 0. Field 3 is the status and must
        // be 1 even when the file says 9. Field 7 is the approval date, "-" when there is none.
        EXPECT_EQ(head[0].section(QLatin1Char('|'), 3, 3), s("1"));
        EXPECT_EQ(head[0].section(QLatin1Char('|'), 7, 7), c.state == State::DecidedInFile ? s("2009-03-16") : s("-"));
        // A decision in the file must not tie the request to a resolution at the receiver: the
        // request comes in open.
        EXPECT_EQ(committedDesk->scalar(s("SELECT COUNT(*) FROM PB_WNIOSKI_WPI WHERE NR_W = '5/2009' AND ID_UCHWALY IS NOT NULL")).toInt(), 0);
        // Its items and financing as the unit sent them.
        auto a = A.db.connect();
        // The sender's own database is the measure here. It is read over a new connection, because
        // in the decided row A's seed connection was released before the export.
        const QStringList sent = test::RequestLines(*a, s("5/2009"));
        a->close();
        EXPECT_EQ(stored.filter(QRegularExpression(s("^ZF\\|"))), sent.filter(QRegularExpression(s("^ZF\\|"))));
        break;
    }
    default: ADD_FAILURE() << c; break;
    }
    committedDesk->close();
}

INSTANTIATE_TEST_SUITE_P(Table, MultiYearRequestStates, ::testing::ValuesIn(CasesOf(Table(), {Kind::MultiYearRequest})), CaseName);

// ---- Forecasts: B sends "P/1" of "WPF/1/2009" to A ----

class ForecastStates : public test::WPFExchange, public ::testing::WithParamInterface<Case> {};

TEST_P(ForecastStates, TheImportDoesWhatTheWindowsWouldDoInTheReceivingState)
{
    // The direction is the reverse of the multi-year suite: B writes the file and A receives it.
    // The export is driven through its controller without a window, while the import goes through
    // the real one.
    const Case& c = GetParam();
    const QString written = B.place.filePath(s("prognoza.xml"));
    B.start();
    {
        TWPFExportController w(*B.dm, *B.params);
        w.dateFormat = s("yyyy-MM-dd");
        w.ChooseSaveFile = [&](const TSaveRequest&) { return written; };
        w.Open();
        w.Next();
        // Each row is chosen before the Next() that leaves its page, because that step carries the
        // choice on.
        w.resolutionRow = 0;
        w.Next();
        w.forecastRow = 0;
        w.Next();
        w.Next();
        ASSERT_EQ(w.WriteExportFile().label, kWPFExported);
    }
    B.stop();
    db::Connection& a = A.seed();
    // Serves twice: it runs the first import of the "already imported" row, and it is the
    // full-rights operator from which the row's own is chosen.
    const int everyRight = test::AddProfiledOperator(a, s("PISZE"), {true, true, {}});
    a.commit();
    // One run of "Pobierz prognozę WPF" by hand; the last page's text.
    std::function<void()> started;
    // `started` is captured by reference and is still empty during the first import. Once it is
    // set further down, the run under test takes its checksums through it, after the desk has
    // started and before the window opens.
    const auto import = [&](int user) {
        A.start();
        if (started) started();
        core::TRights rights(A.dm->DB);
        rights.OpenUserRights(user);
        A.dm->UserId = user;
        QString label;
        {
            TfrmWPFImport f(*A.dm, *A.params);
            f.Controller().SetRights(&rights);
            f.show();
            hands::Activate(f);
            hands::Click(f.wiz.next);
            hands::TypeInto(f.edtPlik, written);
            hands::Click(f.wiz.next);
            // The label is read on the page after the list. A refused row expects the "failed"
            // label, so its refusal must come at the storing step; a run stopped on the file page
            // would return an empty label and fail the row.
            if (f.wiz.pages->currentIndex() == int(kWPFImportList)) {
                hands::Click(f.wiz.next);
                label = f.lblImport->text();
                hands::Click(f.wiz.finish);
            }
            if (f.isVisible()) f.reject();
        }
        A.stop();
        return label;
    };
    if (c.state == State::AlreadyImported) {
        ASSERT_EQ(import(everyRight), kWPFImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    db::Connection& seeded = A.seed();
    const int user = OperatorFor(seeded, c.kind, c.who, everyRight, 0, 0);
    const QString names = Expand(seeded, c.names, 0, 0);
    seeded.commit();
    seeded.close();
    A.seedConn.reset();
    auto committedDesk = A.desk();
    QMap<QString, QString> checksums;
    // Set after any first import, so the checksums describe the database that already holds the
    // earlier forecast.
    started = [&] { checksums = test::TableChecksums(*committedDesk); };
    // Both desks' windows speak through the dialog service installed last (B's).
    B.dialogs.clear();
    const QString label = import(user);
    switch (c.outcome) {
    case Outcome::Refused:
        EXPECT_EQ(label, kWPFImportFailed);
        // Stricter than in the other suites: the refusal must be the one and only message, not
        // just one among several.
        EXPECT_EQ(B.dialogs.texts(), QStringList{names});
        EXPECT_EQ(test::ChangedTables(checksums, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        break;
    case Outcome::StoredAsFile:
        EXPECT_EQ(label, kWPFImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        // The forecast as sent, under its number.
        EXPECT_EQ(Forecasts(A).join(QLatin1Char('\n')).toStdString(), Forecasts(B).join(QLatin1Char('\n')).toStdString());
        break;
    default: ADD_FAILURE() << c; break;
    }
    committedDesk->close();
}

INSTANTIATE_TEST_SUITE_P(Table, ForecastStates, ::testing::ValuesIn(CasesOf(Table(), {Kind::Forecast})), CaseName);
