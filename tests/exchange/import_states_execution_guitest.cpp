// "Pobierz wykonanie" and "Pobierz harmonogram" of both generations, each over a table of
// receiving states (nothing yet; a working, final or approved document, part or version; a month
// already paid; the resolution's schedules adopted; the unit liquidated before or created after the
// data's dates; the same file again) and of operators (every right; without the kind's approval
// rights; of the one unit, without them): the wizard taken by hand to its end, and the organ's
// database read back by the test's own SQL. A case ends stored as the file says, stored with the
// receiving side's own status, asked (Enter keeps everything as it was, "Tak" stores) or refused
// with the message naming what stops it; a case that stores nothing leaves every table as it was.
#include "HrmFixture.h"
#include "ImportStatesExecution.h"
#include "wizard/RunnerKinds.h"
#include "exchange/expected/frmPWykImport.h"
#include "exchange/schedules1/frmHrm0Import.h"
#include "exchange/schedules2/frmHrmImport.h"
#include "execution/expected/PrzewidWykonLogic.h"
#include "execution/schedules1/HarmJRules.h"
#include "execution/schedules2/HarmVersionRules.h"
#include "execution/schedules2/dtmHarmonogramy.h"
#include "schedules1/Hrm0Fixture.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyWalk.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace tarvo;
using namespace tarvo::exchange;
using namespace tarvo::test::import_states;
namespace hands = tarvo::test::hands;

namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

// The rows of `sql` at a desk, their cells joined by "|", the rows by a blank.
QString readBack(test::ExchangeDesk& d, const QString& sql, const QVariantMap& params = {})
{
    return test::runner_kinds::rows(d, sql, params).join(QLatin1Char(' '));
}

// The checks every case makes once its run ended: stored or not, said or not.
// `asked`: a question the wizard's own pages ask on the way (not the store's).
void ExpectEnd(TEnd end, const char* says, const TRun& run, const ui::ScriptedDialogService& dialogs, const QString& done,
               const QStringList& changed, const QString& asked = {})
{
    const QString all = dialogs.texts().join(QLatin1Char('|'));
    if (Stored(end)) {
        EXPECT_EQ(run.result.toStdString(), done.toStdString()) << all.toStdString();
        EXPECT_FALSE(changed.isEmpty());
    } else {
        EXPECT_NE(run.result, done) << all.toStdString();
        EXPECT_EQ(changed.join(QLatin1Char(' ')).toStdString(), "") << all.toStdString();
    }
    if (end == TEnd::Refused || Asked(end)) {
        EXPECT_FALSE(Said(dialogs, QString::fromUtf8(says)).isEmpty()) << says << " | " << all.toStdString();
    }
    // A right named: in the form of every import's refusal of rights.
    if (end == TEnd::Refused && QString::fromUtf8(says).startsWith(QLatin1Char('"'))) {
        EXPECT_TRUE(Said(dialogs, QString::fromUtf8(says)).startsWith(q("Nie można wykonać importu. Operator nie ma uprawnienia")));
    }
    QStringList questions = dialogs.texts().filter(q("Czy"));
    questions.removeAll(asked);
    if (!Asked(end) && end != TEnd::Refused) {
        EXPECT_TRUE(questions.isEmpty()) << all.toStdString();
    }
}

// The road of every case at the organ B (seeded, not started): the operators made, B started, a
// file imported twice taken once first by the operator of every right, the tables read, the case's
// run by its operator, B stopped and the end checked; for a unit outside its days the summary
// named them (`says`).
template <typename Case>
TRun RunCase(test::ExchangeDesk& B, const Case& c, bool twice, bool outside, const QString& done, const std::function<int(TWho)>& operatorFor,
             const std::function<TRun(int op, TEnd end)>& run, const QString& asked = {})
{
    const int first = operatorFor(TWho::AllRights), op = operatorFor(c.who);
    B.seed().close();
    B.seedConn.reset();
    B.start();
    if (twice) {
        EXPECT_EQ(run(first, TEnd::AsFile).result, done);
    }
    B.dialogs.clear();
    auto committed = B.db.connect();
    const auto before = test::TableChecksums(*committed);
    const TRun r = run(op, c.end);
    B.stop();
    ExpectEnd(c.end, c.says, r, B.dialogs, done, test::ChangedTables(before, test::TableChecksums(*committed)), asked);
    committed->close();
    if (outside) {
        EXPECT_TRUE(r.summaryText.contains(q("UWAGA! Jednostka SP 12 - Szkoła Podstawowa nr 12 istnieje ") + QString::fromUtf8(c.says)))
            << r.summaryText.toStdString();
    }
    return r;
}

// ---- Expected execution ----

enum class PWykState { None, Working, Final, Approved, ApprovedDocument, Liquidated, CreatedAfter, Twice };
// SP 12's part of 31 March 2009 as A sends it: working; approved, taken with the file's status;
// approved, in a file of the approval kind ("Zatw").
// ApprovalUndated: the approval kind without approval dates.
enum class PWykFile { Working, Approved, Approval, ApprovalUndated };
using PWykCase = TCase<PWykState, PWykFile>;

const char* const kPWykStatuses = "doc|SP 12|SP 14";

class PWykImportStates : public test::PWykExchange, public ::testing::WithParamInterface<PWykCase> {
protected:
    // B's document of the day with SP 12's and SP 14's parts, the first holding one of the file's
    // positions.
    void receivingDocument(int status12, int documentStatus = 1)
    {
        db::Connection& b = B.seed();
        const int doc = test::AddExpectedExecution(b, q("2009"), QDate(2009, 3, 31), documentStatus);
        const int part = test::AddExpectedExecutionUnit(b, doc, sp12[&B], q("2009"));
        test::AddExpectedExecutionPosition(b, {part, q("W"), q("801"), q("80101"), q("421"), q("0"), 0, 7.5});
        const int other = test::AddExpectedExecutionUnit(b, doc, sp14[&B], q("2009"));
        test::AddExpectedExecutionPosition(b, {other, q("W"), q("801"), q("80101"), q("421"), q("0"), 0, 990});
        b.execute(q("UPDATE PB_PWYK_J SET STATUS = :S WHERE ID_PWYK_J = :J"), {{q("S"), status12}, {q("J"), part}});
        if (documentStatus == 9) b.execute(q("UPDATE PB_PWYK_J SET STATUS = 9 WHERE ID_PWYK = :P"), {{q("P"), doc}});
        b.commit();
    }
    void arrange(PWykState s)
    {
        switch (s) {
        case PWykState::Working: receivingDocument(1); break;
        case PWykState::Final: receivingDocument(0); break;
        case PWykState::Approved: receivingDocument(9); break;
        case PWykState::ApprovedDocument: receivingDocument(9, 9); break;
        case PWykState::Liquidated: B.seed().execute(q("UPDATE PB_S_JB SET DKON = DATE '2009-02-28' WHERE ID_JB = :J"), {{q("J"), sp12[&B]}}); break;
        case PWykState::CreatedAfter: B.seed().execute(q("UPDATE PB_S_JB SET DPOCZ = DATE '2009-06-01' WHERE ID_JB = :J"), {{q("J"), sp12[&B]}}); break;
        default: break;
        }
        B.seed().commit();
    }
    QString file(PWykFile f)
    {
        if (f == PWykFile::ApprovalUndated) {
            A.seed().execute(q("UPDATE PB_PWYK_J SET STATUS = 9, DATAZATW = NULL WHERE ID_PWYK_J = :J"), {{q("J"), part12}});
            A.seed().execute(q("UPDATE PB_PWYK SET DATAZATW = NULL WHERE ID_PWYK = :P"), {{q("P"), document}});
            A.seed().commit();
        } else if (f != PWykFile::Working) {
            A.seed().execute(q("UPDATE PB_PWYK_J SET STATUS = 9, DATAZATW = DATE '2009-04-03' WHERE ID_PWYK_J = :J"), {{q("J"), part12}});
            A.seed().execute(q("UPDATE PB_PWYK SET DATAZATW = DATE '2009-04-04' WHERE ID_PWYK = :P"), {{q("P"), document}});
            A.seed().commit();
        }
        const QString written = exportUnit(sp12[&A]);
        if (f == PWykFile::Approval || f == PWykFile::ApprovalUndated) {
            QByteArray bytes = test::readFileBytes(written);
            bytes.replace("<![CDATA[\r\nJedn\r\n]]>", "<![CDATA[\r\nZatw\r\n]]>");
            QFile out(written);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        }
        return written;
    }
    int operatorFor(TWho who)
    {
        return AddOperatorWho(B.seed(), who, {execution::kPWykApproveRight, execution::kPWykApprovePartRight}, sp12[&B]);
    }
    // B's import by hand (B started) by operator `op`.
    TRun run(const QString& path, PWykFile f, int op, TEnd end, bool unitByHand)
    {
        core::TRights rights(B.dm->DB);
        rights.OpenUserRights(op);
        B.dm->UserId = op;
        importer = op;
        TfrmPWykImport w(*B.dm, *B.params, q("JAN"));
        w.Controller().SetRights(&rights);
        const TRun r = RunByHand<TfrmPWykImport>(
            w, path, kPWykImportSummary, B.dialogs, end,
            [&](int page) {
                if (page == kPWykImportHeader && f != PWykFile::Working) {
                    // The question of the approved status: "Tak".
                    B.dialogs.answer(ui::Button::Yes);
                    hands::Click(w.rbJakWPliku);
                    EXPECT_TRUE(w.rbJakWPliku->isChecked());
                }
                if (page == kPWykImportUnitPart && unitByHand) test::import_states::PairUnitByHand(q("SP 12"));
            },
            [](TfrmPWykImport& w) { return w.lblPodsumowanie->text(); });
        w.reject();
        return r;
    }
    QString statuses()
    {
        return readBack(B, q("SELECT (SELECT STATUS FROM PB_PWYK WHERE DATA_PWYK = DATE '2009-03-31'),"
                             " (SELECT LIST(STATUS) FROM PB_PWYK_J WHERE ID_JB = :J12), (SELECT LIST(STATUS) FROM PB_PWYK_J WHERE ID_JB = :J14)"
                             " FROM RDB$DATABASE"),
                        {{q("J12"), sp12[&B]}, {q("J14"), sp14[&B]}});
    }
    QStringList unitLines(test::ExchangeDesk& d, const QString& regon) { return d.contents().filter(QLatin1Char('|') + regon + QLatin1Char('|')); }
    // The approvals of the document and of SP 12's part: "day|operator" each, "today" for the day
    // of the import, "op" for the importing operator.
    QString approvals()
    {
        const QString one = q("IIF(DATAZATW IS NULL, '-', IIF(CAST(DATAZATW AS DATE) = CURRENT_DATE, 'today', CAST(CAST(DATAZATW AS DATE) AS"
                              " VARCHAR(10)))) || '|' || IIF(ZATWOPER = :OP, 'op', COALESCE(CAST(ZATWOPER AS VARCHAR(10)), '-'))");
        return readBack(B, q("SELECT (SELECT ") + one + q(" FROM PB_PWYK WHERE DATA_PWYK = DATE '2009-03-31'), (SELECT ") + one +
                               q(" FROM PB_PWYK_J WHERE ID_JB = :J12) FROM RDB$DATABASE"),
                        {{q("J12"), sp12[&B]}, {q("OP"), importer}});
    }
    int importer = 0;
};

TEST_P(PWykImportStates, TheFileIsStoredAskedOrRefusedAsTheWindowWouldForTheSameChange)
{
    const PWykCase& c = GetParam();
    arrange(c.state);
    const QString path = file(c.file);
    ASSERT_FALSE(path.isEmpty());
    const QStringList fourteen = unitLines(B, q("987654321"));
    RunCase(B, c, c.state == PWykState::Twice, c.state == PWykState::Liquidated || c.state == PWykState::CreatedAfter, kPWykImported,
            [this](TWho who) { return operatorFor(who); },
            [&](int op, TEnd end) { return run(path, c.file, op, end, c.state == PWykState::Liquidated); }, kPWykApproveQuestion);
    if (!Stored(c.end)) return;
    EXPECT_EQ(statuses().toStdString(), c.stored) << kPWykStatuses;
    // An approval stored is stamped as the window's: the file's day (the import's without one) and
    // the operator who imported it.
    if (c.end == TEnd::AsFile && c.file != PWykFile::Working)
        EXPECT_EQ(approvals().toStdString(), c.file == PWykFile::ApprovalUndated ? "today|op|today|op" : "2009-04-04|op|2009-04-03|op");
    // SP 12's part as A sends it, once; SP 14's as it was.
    EXPECT_EQ(unitLines(B, q("123456785")), unitLines(A, q("123456785")));
    EXPECT_EQ(unitLines(B, q("987654321")), fourteen);
}

const PWykCase kPWykCases[] = {
    {"nothing yet, a working file", PWykState::None, PWykFile::Working, TWho::AllRights, TEnd::AsFile, "", "1|1|-"},
    {"nothing yet, an approved part taken with its status", PWykState::None, PWykFile::Approved, TWho::AllRights, TEnd::AsFile, "", "9|9|-"},
    {"nothing yet, an approved part without the approval right", PWykState::None, PWykFile::Approved, TWho::NoApproval, TEnd::Refused,
     "\"Zatwierdzanie wykonania\" (R_PWz)"},
    {"nothing yet, an approved part by an operator of the unit", PWykState::None, PWykFile::Approved, TWho::OneUnit, TEnd::Refused,
     "\"Zatwierdzanie wykonania\" (R_PWz)"},
    {"a working document, a working file of one unit: the other unit's part untouched", PWykState::Working, PWykFile::Working,
     TWho::OneUnit, TEnd::AsFile, "", "1|1|1"},
    {"a working part, an approved file: the part keeps its status", PWykState::Working, PWykFile::Approved, TWho::NoApproval,
     TEnd::AsWorking, "", "1|1|1"},
    {"a working document approved by the file: the unit's part only", PWykState::Working, PWykFile::Approval, TWho::AllRights,
     TEnd::AsFile, "", "9|9|1"},
    {"a working document approved by a file without approval dates: the import's day", PWykState::Working, PWykFile::ApprovalUndated,
     TWho::AllRights, TEnd::AsFile, "", "9|9|1"},
    {"nothing yet, an approved part without approval dates taken with its status", PWykState::None, PWykFile::ApprovalUndated,
     TWho::AllRights, TEnd::AsFile, "", "9|9|-"},
    {"a working document approved by the file, an operator of one unit", PWykState::Working, PWykFile::Approval, TWho::OneUnit,
     TEnd::Refused, "danych jednostki SP 14 - Szkoła Podstawowa nr 14"},
    {"a working document approved by the file, without the approval right", PWykState::Working, PWykFile::Approval, TWho::NoApproval,
     TEnd::Refused, "\"Zatwierdzanie wykonania\" (R_PWz)"},
    {"a final part, Enter", PWykState::Final, PWykFile::Working, TWho::AllRights, TEnd::AskedNo, "ma status \"ostateczne\""},
    {"a final part, Tak: the values replaced, the part final", PWykState::Final, PWykFile::Working, TWho::AllRights, TEnd::AskedYes,
     "ma status \"ostateczne\"", "1|0|1"},
    {"an approved part", PWykState::Approved, PWykFile::Working, TWho::AllRights, TEnd::Refused,
     "Wykonanie jednostki SP 12 - Szkoła Podstawowa nr 12 na dzień 31.03.2009 ma status \"zatwierdzone\""},
    {"an approved document", PWykState::ApprovedDocument, PWykFile::Working, TWho::AllRights, TEnd::Refused,
     "Nie mozna dokonać imporu do zatwierdzonego planu wykonania"},
    {"the unit liquidated before the date, Enter", PWykState::Liquidated, PWykFile::Working, TWho::AllRights, TEnd::AskedNo,
     "od 01.01.2001 do 28.02.2009"},
    {"the unit created after the date, Tak", PWykState::CreatedAfter, PWykFile::Working, TWho::AllRights, TEnd::AskedYes, "od 01.06.2009",
     "1|1|-"},
    {"the same file again: one part, the file's values", PWykState::Twice, PWykFile::Working, TWho::AllRights, TEnd::AsFile, "", "1|1|-"},
};
INSTANTIATE_TEST_SUITE_P(Cases, PWykImportStates, ::testing::ValuesIn(kPWykCases));

// ---- Schedules, second generation ----

// JanuaryPaid: an approved version holds 1 000 in January on 801 80101, of which approved transfers
// paid 900 (500: JanuaryPaidLess); the file's approved version holds 600,50 there.
enum class HrmState { None, Working, Approved, Liquidated, CreatedAfter, Twice, JanuaryPaid, JanuaryPaidLess };
// SP 12's schedule to XX/1/2009 as A sends it: its working version, or the version approved.
enum class HrmFile { Working, Approved };
using HrmCase = TCase<HrmState, HrmFile>;

class HrmImportStates : public test::HrmExchange, public ::testing::WithParamInterface<HrmCase> {
protected:
    void arrange(HrmState s)
    {
        db::Connection& b = B.seed();
        // B's detail levels as A's: the file's are compared, never asked for.
        test::AddHarmKlasB(b, q("2009"), q("W"), q("DZIAL;ROZDZIAL;PAR"), 1);
        test::AddHarmKlasB(b, q("2009"), q("D"), q("DZIAL"), 1);
        if (s == HrmState::Working || s == HrmState::Approved) {
            const int own = test::AddHarmonogram(b, {q("2009"), sp12[&B], QDate(2009, 1, 20), resolution[&B]});
            test::AddHarmWersja(b, {own, 1, s == HrmState::Working ? 1 : 20, s == HrmState::Working ? QDate() : QDate(2009, 1, 22)});
        }
        if (s == HrmState::JanuaryPaid || s == HrmState::JanuaryPaidLess) {
            const int own = test::AddHarmonogram(b, {q("2009"), sp12[&B], QDate(2009, 1, 20), resolution[&B]});
            const int v = test::AddHarmWersja(b, {own, 1, 20, QDate(2009, 1, 22)});
            test::AddHarmPos(b, {v, q("W"), q("801"), q("80101"), q("421"), q("0"), 0, 0, 1000, 0, 0});
            const double paid = s == HrmState::JanuaryPaid ? 900 : 500;
            const int demand = test::AddDemand(b, {sp12[&B], q("2009"), 1, 20, q("1")});
            const int line = test::AddDemandLine(b, demand, q("801"), q("80101"), QDate(2009, 1, 10), paid);
            test::AddTransferLine(b, test::AddTransfer(b, sp12[&B], sp12[&B], q("2009"), 20, QDate(2009, 1, 12)), line, paid);
        }
        if (s == HrmState::Liquidated) b.execute(q("UPDATE PB_S_JB SET DKON = DATE '2009-01-10' WHERE ID_JB = :J"), {{q("J"), sp12[&B]}});
        if (s == HrmState::CreatedAfter) b.execute(q("UPDATE PB_S_JB SET DPOCZ = DATE '2009-02-01' WHERE ID_JB = :J"), {{q("J"), sp12[&B]}});
        b.commit();
    }
    QString file(HrmFile f)
    {
        if (f == HrmFile::Approved) {
            A.seed().execute(q("UPDATE PB_HARM_WERSJE SET STATUS = 20, ZATW_DATE = DATE '2009-01-26' WHERE ID_HARM_WERSJE = :V"), {{q("V"), version}});
            A.seed().commit();
        }
        return exportFile(schedule, version);
    }
    int operatorFor(TWho who)
    {
        return AddOperatorWho(B.seed(), who, {execution::kHarmApproveRight, execution::kHarmArchiveRight}, sp12[&B], execution::kHarmNewRight);
    }
    // B's import by hand (B started) by operator `op`.
    // `end`: how the store's question is answered (a refusal after the question: "Tak" first).
    TRun run(const QString& path, int op, TEnd end, bool unitByHand)
    {
        core::TRights rights(B.dm->DB);
        rights.OpenUserRights(op);
        B.dm->UserId = op;
        TfrmHrmImport w(*B.dm, *B.params, q("JAN"));
        w.Controller().SetRights(&rights);
        const TRun r = RunByHand<TfrmHrmImport>(
            w, path, kHrmImportSummary, B.dialogs, end,
            [&](int page) {
                if (page == kHrmImportSchedule && unitByHand) test::import_states::PairUnitByHand(q("SP 12"));
            },
            [](TfrmHrmImport& w) { return w.mPodsuowanie->toPlainText(); });
        w.reject();
        return r;
    }
    // The versions of B's schedule of the day: "WERSJA:STATUS".
    QString versions()
    {
        return readBack(B, q("SELECT w.WERSJA || ':' || w.STATUS FROM PB_HARM_WERSJE w JOIN PB_HARMONOGRAMY h ON h.ID_HARMONOGRAMY ="
                             " w.ID_HARMONOGRAMY WHERE h.ID_JB = :J AND h.DATA_H = DATE '2009-01-20' ORDER BY w.WERSJA"),
                        {{q("J"), sp12[&B]}});
    }
    // The newest version's positions by natural keys.
    QStringList newest(test::ExchangeDesk& d, int unit)
    {
        QStringList out = readBack(d, q("SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.M1, p.M12 FROM PB_HARM_POS p WHERE p.ID_HARM_WERSJE ="
                                        " (SELECT FIRST 1 w.ID_HARM_WERSJE FROM PB_HARM_WERSJE w JOIN PB_HARMONOGRAMY h ON"
                                        " h.ID_HARMONOGRAMY = w.ID_HARMONOGRAMY WHERE h.ID_JB = :J AND h.DATA_H = DATE '2009-01-20'"
                                        " ORDER BY w.WERSJA DESC)"),
                                   {{q("J"), unit}})
                              .split(QLatin1Char(' '));
        out.sort();
        return out;
    }
};

TEST_P(HrmImportStates, TheVersionIsStoredAskedOrRefusedAsTheWindowWouldForTheSameChange)
{
    const HrmCase& c = GetParam();
    arrange(c.state);
    const QString path = file(c.file);
    ASSERT_FALSE(path.isEmpty());
    RunCase(B, c, c.state == HrmState::Twice, c.state == HrmState::Liquidated || c.state == HrmState::CreatedAfter, kHrmImported,
            [this](TWho who) { return operatorFor(who); },
            [&](int op, TEnd end) {
                return run(path, op, end == TEnd::Refused && c.state == HrmState::JanuaryPaid ? TEnd::AskedYes : end,
                           c.state == HrmState::Liquidated);
            });
    if (!Stored(c.end)) return;
    EXPECT_EQ(versions().toStdString(), c.stored);
    EXPECT_EQ(newest(B, sp12[&B]), newest(A, sp12[&A]));
}

const HrmCase kHrmCases[] = {
    {"nothing yet, a working version", HrmState::None, HrmFile::Working, TWho::AllRights, TEnd::AsFile, "", "1:1"},
    {"nothing yet, an approved version", HrmState::None, HrmFile::Approved, TWho::AllRights, TEnd::AsFile, "", "1:20"},
    {"nothing yet, an approved version without the approval right", HrmState::None, HrmFile::Approved, TWho::NoApproval, TEnd::Refused,
     "\"zatwierdzanie wersji harmonogramu\" (P_HJz)"},
    {"a working version archived by the file's", HrmState::Working, HrmFile::Working, TWho::AllRights, TEnd::AsFile, "", "1:10 2:1"},
    {"a working version, without the archive right", HrmState::Working, HrmFile::Working, TWho::NoApproval, TEnd::Refused,
     "\"wersje archiwalne\" (P_HJa)"},
    {"an approved version stays beside a working file's", HrmState::Approved, HrmFile::Working, TWho::NoApproval, TEnd::AsWorking, "",
     "1:20 2:1"},
    {"an approved version replaced by the file's, Enter", HrmState::Approved, HrmFile::Approved, TWho::AllRights, TEnd::AskedNo,
     "Inna wersa jest już zatwierdzona."},
    {"an approved version replaced by the file's, Tak", HrmState::Approved, HrmFile::Approved, TWho::AllRights, TEnd::AskedYes,
     "Inna wersa jest już zatwierdzona.", "1:10 2:20"},
    {"an approved version, an approved file without the approval right", HrmState::Approved, HrmFile::Approved, TWho::NoApproval,
     TEnd::Refused, "\"zatwierdzanie wersji harmonogramu\" (P_HJz)"},
    {"an approved version, an approved file by an operator of the unit", HrmState::Approved, HrmFile::Approved, TWho::OneUnit,
     TEnd::Refused, "\"zatwierdzanie wersji harmonogramu\" (P_HJz)"},
    {"the unit liquidated before the schedule's day, Enter", HrmState::Liquidated, HrmFile::Working, TWho::AllRights, TEnd::AskedNo,
     "od 01.01.2001 do 10.01.2009"},
    {"the unit created after the schedule's day, Tak", HrmState::CreatedAfter, HrmFile::Working, TWho::AllRights, TEnd::AskedYes,
     "od 01.02.2009", "1:1"},
    {"the same file again: the first import archived", HrmState::Twice, HrmFile::Working, TWho::AllRights, TEnd::AsFile, "", "1:10 2:1"},
    {"nothing yet, without the new version's right", HrmState::None, HrmFile::Working, TWho::NoNewVersion, TEnd::Refused,
     "\"tworzenie nowej wersji harmonogramu\" (P_HJn)"},
    {"a working version, without the new version's right", HrmState::Working, HrmFile::Working, TWho::NoNewVersion, TEnd::Refused,
     "\"tworzenie nowej wersji harmonogramu\" (P_HJn)"},
    {"January lowered below what was paid in it, Tak", HrmState::JanuaryPaid, HrmFile::Approved, TWho::AllRights, TEnd::Refused,
     "styczeń, Wydatki 801 80101: w harmonogramie 600,50, przekazano 900,00"},
    {"January kept above what was paid in it, Tak", HrmState::JanuaryPaidLess, HrmFile::Approved, TWho::AllRights, TEnd::AskedYes,
     "Inna wersa jest już zatwierdzona.", "1:10 2:20"},
};
INSTANTIATE_TEST_SUITE_P(Cases, HrmImportStates, ::testing::ValuesIn(kHrmCases));

// ---- Schedules, first generation ----

enum class Hrm0State { Adopted, NoVersion, SchedulesAdopted, MonthPaid, CreatedAfter, Twice };
// SP 12's version under XX/5/2009 as A sends it: the adopted one (with its approval date) or the
// working one.
enum class Hrm0File { Adopted, Working };
using Hrm0Case = TCase<Hrm0State, Hrm0File>;

class Hrm0ImportStates : public test::Hrm0Exchange, public ::testing::WithParamInterface<Hrm0Case> {
protected:
    void arrange(Hrm0State s)
    {
        db::Connection& b = B.seed();
        switch (s) {
        case Hrm0State::NoVersion: b.execute(q("DELETE FROM PB_HARM_J WHERE ID_HARM = :H"), {{q("H"), earlierB}}); break;
        case Hrm0State::SchedulesAdopted:
            b.execute(q("UPDATE PB_UCHWALY_N SET STATUS_H = 9 WHERE ID_UCHWALY = :U"), {{q("U"), versionRes[&B]}});
            break;
        case Hrm0State::MonthPaid: {
            // B's adopted version holds 100 on each position in May, 300 in the chapter, of which
            // approved transfers paid 262 on May's demand.
            for (int p = 0; p < 3; ++p) {
                test::ScheduleLineSpec l;
                l.idHarm = earlierB;
                l.idd = positions[changePlanB][size_t(p)];
                l.months[4] = 100;
                test::AddScheduleLine(b, l);
            }
            const int demand = test::AddDemand(b, {sp12[&B], q("2009"), 5, 20, q("1")});
            const int line = test::AddDemandLine(b, demand, q("801"), q("80101"), QDate(2009, 5, 10), 262);
            test::AddTransferLine(b, test::AddTransfer(b, sp12[&B], sp12[&B], q("2009"), 20, QDate(2009, 5, 12)), line, 262);
            break;
        }
        case Hrm0State::CreatedAfter:
            b.execute(q("UPDATE PB_S_JB SET DPOCZ = DATE '2009-07-01' WHERE ID_JB = :J"), {{q("J"), sp12[&B]}});
            break;
        default: break;
        }
        b.commit();
        B.params->Roz_uchw_nazw = true;
        B.params->Save();
    }
    int operatorFor(TWho who)
    {
        return AddOperatorWho(B.seed(), who,
                              {execution::kHarmJApproveRight, execution::kHarmJArchiveRight, execution::kHarmOAdoptShownRight,
                               execution::kHarmOAdoptRight},
                              sp12[&B], execution::kHarmJNewRight);
    }
    // B's import by hand (B started) by operator `op`.
    TRun run(const QString& path, int op, TEnd end)
    {
        core::TRights rights(B.dm->DB);
        rights.OpenUserRights(op);
        B.dm->UserId = op;
        TfrmHrm0Import w(*B.dm, *B.params, q("JAN"));
        w.Controller().SetRights(&rights);
        const TRun r = RunByHand<TfrmHrm0Import>(w, path, kHrm0ImportSummary, B.dialogs, end, {},
                                                 [](TfrmHrm0Import& w) { return w.mPodsuowanie->toPlainText(); });
        w.reject();
        return r;
    }
};

TEST_P(Hrm0ImportStates, TheVersionIsStoredAskedOrRefusedAsTheWindowsWouldForTheSameChange)
{
    const Hrm0Case& c = GetParam();
    arrange(c.state);
    const QString path = exportVersion(c.file == Hrm0File::Adopted ? adopted : working);
    ASSERT_FALSE(path.isEmpty());
    RunCase(B, c, c.state == Hrm0State::Twice, c.state == Hrm0State::CreatedAfter, kHrm0Imported, [this](TWho who) { return operatorFor(who); },
            [&](int op, TEnd end) { return run(path, op, end); });
    if (!Stored(c.end)) return;
    EXPECT_EQ(versionsOf(B, changePlanB).join(QLatin1Char(' ')).toStdString(), c.stored);
    // The file's version with A's lines.
    const QString lines = q("XX/5/2009|") + (c.file == Hrm0File::Adopted ? q("9|") : q("1|"));
    QStringList atA = schedules(A).filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(lines)));
    EXPECT_EQ(schedules(B).filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(lines))), atA);
}

const Hrm0Case kHrm0Cases[] = {
    {"an adopted version archived by the file's adopted one", Hrm0State::Adopted, Hrm0File::Adopted, TWho::AllRights, TEnd::AsFile, "",
     "1:10 2:9"},
    {"an adopted version, an adopted file without the adoption right", Hrm0State::Adopted, Hrm0File::Adopted, TWho::NoApproval,
     TEnd::Refused, "\"zatwierdzanie\" (P_HOz)"},
    {"an adopted version beside a working file's", Hrm0State::Adopted, Hrm0File::Working, TWho::AllRights, TEnd::AsFile, "", "1:9 2:1"},
    {"a working file by an operator of the unit", Hrm0State::Adopted, Hrm0File::Working, TWho::OneUnit, TEnd::AsFile, "", "1:9 2:1"},
    {"no version yet, an adopted file", Hrm0State::NoVersion, Hrm0File::Adopted, TWho::AllRights, TEnd::AsFile, "", "1:9"},
    {"the resolution's schedules adopted by the organ", Hrm0State::SchedulesAdopted, Hrm0File::Adopted, TWho::AllRights, TEnd::Refused,
     "Harmonogramy do uchwały XX/5/2009 zostały uchwalone"},
    {"May lowered below what was paid in it", Hrm0State::MonthPaid, Hrm0File::Adopted, TWho::AllRights, TEnd::Refused,
     "maj, Wydatki 801 80101: w harmonogramie 102,75, przekazano 262,00"},
    {"the unit created after the months of the file, Enter", Hrm0State::CreatedAfter, Hrm0File::Adopted, TWho::AllRights, TEnd::AskedNo,
     "od 01.07.2009"},
    {"the same file again: the first import archived", Hrm0State::Twice, Hrm0File::Adopted, TWho::AllRights, TEnd::AsFile, "",
     "1:10 2:10 3:9"},
    {"an adopted version, without the new version's right", Hrm0State::Adopted, Hrm0File::Working, TWho::NoNewVersion, TEnd::Refused,
     "\"tworzenie nowej wersji harmonogramu\" (P_HJn)"},
};
INSTANTIATE_TEST_SUITE_P(Cases, Hrm0ImportStates, ::testing::ValuesIn(kHrm0Cases));

}  // namespace
