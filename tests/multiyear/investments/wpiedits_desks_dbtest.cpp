// Two desks on one task of the investment plan window: this desk (the module) has read the task's
// pages, the other desk commits a change of the task's rows, then this desk saves a line. The
// other desk's rows stay and this desk's line is written, or this desk is refused with the
// changed-rows message and nothing is written. On the embedded engine and through the test run's
// server.

#include "WpiFixture.h"

#include "core/SqlRoutines.h"
#include "multiyear/ResolutionState.h"
#include "multiyear/investments/WpiEdits.h"
#include "platform/data/LoadedRows.h"
#include "support/Desks.h"

#include <functional>

namespace tarvo::multiyear {
namespace {

using test_support::money;

// Plays two connections against each other over the same task. The module reads the task's pages,
// the other connection changes a row or the resolution's status, and then the module saves or
// deletes a line. The case tables hold the module's action as a function built by limit, group,
// cost or dropLimit, which gets the ids only when it is run, because the tables are written before
// the tasks exist. Both tests run once for each kind of link.
class WpiDesks : public test_support::WpiFixture, public ::testing::WithParamInterface<test::DeskLink> {
protected:
    void SetUp() override
    {
        // Without a server the Server runs are skipped, not failed; the embedded runs go ahead.
        if (GetParam() == test::DeskLink::Server && !throughServer()) GTEST_SKIP() << test::kNoServer;
    }
};

// The link's name goes into the test name, so a failure shows at once on which link it happened.
INSTANTIATE_TEST_SUITE_P(Desks, WpiDesks, ::testing::Values(test::DeskLink::Embedded, test::DeskLink::Server),
                         [](const auto& info) { return test::DeskLinkName(info.param); });

// What each side does: the other desk's statement (:Z the task, :U R, :ZF the source, :G the
// group) and this desk's save.
struct Ids {
    // One set of ids per run of a case; the save functions take from it what they need and ignore
    // the rest.
    int task = 0, r = 0, zf = 0, group = 0;
};
using Save = std::function<TWpiSave(TdtmWPI&, const Ids&)>;

// The old and the new line have the same key, so this is an edit in place and not a move. The cut
// is 0, so R's row becomes zw itself. The function keeps the pointer to rok and not a copy, which
// works because the callers pass string literals.
Save limit(const char* rok, double zw)
{
    return [=](TdtmWPI& m, const Ids& i) {
        return SaveLimit(m, i.task, TLimitLine{QLatin1String(rok), i.zf}, {QLatin1String(rok), i.zf, money(zw), money(0)});
    };
}
Save group(const char* rok, double zw)
{
    return [=](TdtmWPI& m, const Ids& i) { return SaveGroup(m, i.task, {QLatin1String(rok), i.group, money(zw), money(0)}); };
}
// The old row carries the key and budget year but no amount. A change made at the other desk
// therefore has to be found from what the module read, not from what the caller passes.
Save cost(const char* rok, double kwota)
{
    return [=](TdtmWPI& m, const Ids& i) {
        return SaveCost(m, i.task, TCostRow{QLatin1String(rok), i.zf, {}, {}, QStringLiteral("2011")}, {QLatin1String(rok), i.zf, money(kwota)});
    };
}
// The delete asks for confirmation, so the caller must have queued a Yes first.
Save dropLimit(const char* rok)
{
    return [=](TdtmWPI& m, const Ids& i) { return DeleteLimit(m, i.task, QLatin1String(rok), i.zf); };
}

// No source is named, which is enough because the test's rows all use one source. IDD = 0 keeps to
// the limit lines, and :U keeps to R's row.
const char* kSetLimit = "UPDATE PB_ZADANIA_K SET KWOTA = :K WHERE ID_ZADANIA = :Z AND ROK = :R AND ID_UCHWALY = :U AND IDD = 0";
const char* kSetGroup = "UPDATE PB_GRPAR_WPF SET WARTOSC = :K WHERE ID_ZADANIA = :Z AND ROK = :R AND ID_UCHWALY = :U";
const char* kSetCost = "UPDATE PB_ZADANIA_K SET KWOTA = :K WHERE ID_ZADANIA = :Z AND ROK = :R AND RODZAJ = 'U'";
// Adds a row of R for a year where this desk saw none, so the clash is over a missing row and not
// over a changed one.
const char* kAddLimit =
    "INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, IDD, ID_UCHWALY, RODZAJ, KWOTA) VALUES (:Z, :R, '2011', :ZF, 0, :U, 'P', :K)";

}  // namespace

// Each case on a task of its own: limits 2012 1 000 (+100 by R), 2013 500 (-50 by R), 2014 400
// with no row of R; the group split 2012 500 (+20 by R), 2013 (+10 by R); costs 2009 120, 2010 80.
TEST_P(WpiDesks, ALineSavedKeepsTheOtherDesksRowsOrIsRefused)
{
    // The first case traced: the other desk turns R's 2013 from -50 to -70, this desk sets R's
    // 2012 from 100 to 150, and both must stand. In the second both touch 2012, so the other
    // desk's 300 stays and 150 is not written.
    struct Case {
        const char* name;
        const char* otherSql;
        const char* otherRok;
        double otherValue;
        Save save;
        bool refused;
        // Cells read back: "L" R's limit, "G" R's group row, "U" a cost; year; expected amount.
        std::vector<std::tuple<const char*, const char*, double>> after;
    } cases[] = {
        {"a limit line, the other desk's other line", kSetLimit, "2013", -70, limit("2012", 150), false, {{"L", "2012", 150}, {"L", "2013", -70}}},
        {"a limit line, the same line", kSetLimit, "2012", 300, limit("2012", 150), true, {{"L", "2012", 300}, {"L", "2013", -50}}},
        {"a limit line R had no row of, one added there", kAddLimit, "2014", 25, limit("2014", 10), true, {{"L", "2014", 25}}},
        {"a limit line deleted, the same line changed there", kSetLimit, "2012", 300, dropLimit("2012"), true, {{"L", "2012", 300}}},
        {"a group line, the other desk's other line", kSetGroup, "2013", 15, group("2012", 60), false, {{"G", "2012", 60}, {"G", "2013", 15}}},
        {"a group line, the same line", kSetGroup, "2012", 40, group("2012", 60), true, {{"G", "2012", 40}, {"G", "2013", 10}}},
        {"a cost, the other desk's other cost", kSetCost, "2010", 90, cost("2009", 140), false, {{"U", "2009", 140}, {"U", "2010", 90}}},
        {"a cost, the same cost", kSetCost, "2009", 130, cost("2009", 140), true, {{"U", "2009", 130}, {"U", "2010", 80}}},
    };
    const int adopted = resolution(QStringLiteral("2011"), QStringLiteral("PW"), QDate(2011, 1, 10), 9);
    const int r = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 3, 10));
    const int zf = test::AddFinancingSource(seed(), QStringLiteral("Z1"));
    test::ParagraphGroupSpec g;
    g.kod = QStringLiteral("WM");
    g.nazwa = QStringLiteral("Wydatki majątkowe");
    const int grp = test::AddParagraphGroup(seed(), g);
    seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T'"));
    seed().commit();
    std::vector<int> tasks;
    // A task for each case keeps the rows changed in one case out of the next, so the cases do not
    // depend on their order.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int t = task(QStringLiteral("T%1").arg(i));
        row(t, QStringLiteral("P"), QStringLiteral("2012"), zf, 1000, adopted);
        row(t, QStringLiteral("P"), QStringLiteral("2012"), zf, 100, r);
        row(t, QStringLiteral("P"), QStringLiteral("2013"), zf, 500, adopted);
        row(t, QStringLiteral("P"), QStringLiteral("2013"), zf, -50, r);
        row(t, QStringLiteral("P"), QStringLiteral("2014"), zf, 400, adopted);
        row(t, QStringLiteral("U"), QStringLiteral("2009"), zf, 120);
        row(t, QStringLiteral("U"), QStringLiteral("2010"), zf, 80);
        for (const auto& [u, rok, w] : {std::tuple{adopted, "2012", 500}, std::tuple{r, "2012", 20}, std::tuple{r, "2013", 10}})
            seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, :R, :W)"),
                           {{"Z", t}, {"G", grp}, {"U", u}, {"R", QLatin1String(rok)}, {"W", w}});
        seed().commit();
        tasks.push_back(t);
    }
    // Opened once, after all tasks are seeded, and used for the whole table; the cases only move
    // the cursor.
    TdtmWPI& m = open(QStringLiteral("2011"), r);
    auto other = desk();
    // A missing row gives -1, an amount no case expects, so a lost row cannot pass for a zero.
    const auto cell = [&](const char* kind, const char* rok, int t) {
        const QString k = QLatin1String(kind);
        const QString sql = k == QLatin1String("G")
                                ? QStringLiteral("SELECT WARTOSC FROM PB_GRPAR_WPF WHERE ID_ZADANIA = :Z AND ROK = :R AND ID_UCHWALY = :U")
                            : k == QLatin1String("L")
                                ? QStringLiteral("SELECT KWOTA FROM PB_ZADANIA_K WHERE ID_ZADANIA = :Z AND ROK = :R AND ID_UCHWALY = :U AND IDD = 0"
                                                 " AND RODZAJ IN ('P', 'Z')")
                                : QStringLiteral("SELECT KWOTA FROM PB_ZADANIA_K WHERE ID_ZADANIA = :Z AND ROK = :R AND RODZAJ = 'U'");
        const QVariant v = other->scalar(sql, {{"Z", t}, {"R", QLatin1String(rok)}, {"U", r}});
        // Ends the read's transaction, so the other desk holds nothing open when the module saves
        // in the next case.
        other->commit();
        return v.isNull() ? -1.0 : v.toDouble();
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Ids ids{tasks[i], r, zf, grp};
        // Has to come before the other desk's statement. Moving to the task after that commit
        // could read the new amounts, and there would be no conflict left to find.
        ASSERT_TRUE(m.qryListZadWPI.Locate(QStringLiteral("ID_ZADANIA"), ids.task));
        // One parameter list serves the four statements, though not each of them names all the
        // values: kSetCost has no :U and no :ZF.
        other->execute(QLatin1String(c.otherSql), {{"K", c.otherValue}, {"Z", ids.task}, {"R", QLatin1String(c.otherRok)}, {"U", r}, {"ZF", zf}});
        other->commit();
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        const TWpiSave saved = c.save(m, ids);
        // A change found at the other desk counts as Failed, not as Refused, which the window uses
        // for input it turns down.
        EXPECT_EQ(saved, c.refused ? TWpiSave::Failed : TWpiSave::Saved);
        QStringList texts = dialogs.texts();
        // Only the delete case asks this question. Taking it out leaves the refusal text alone to
        // be compared, with one rule for saves and deletes.
        texts.removeAll(kWpiDeleteQuestion);
        EXPECT_EQ(texts, c.refused ? QStringList{data::kRowsChangedMessage} : QStringList{});
        for (const auto& [kind, rok, value] : c.after) EXPECT_EQ(cell(kind, rok, ids.task), value) << kind << ' ' << rok;
    }
    other->close();
}

// The other desk adopts the resolution after this desk read the task's pages: each line's save or
// delete reads the resolution again under lock in its own transaction and is refused with the
// message, nothing written; an adoption not committed yet holds the resolution (the lock message).
TEST_P(WpiDesks, ALineSavedUnderAResolutionTheOtherDeskAdoptedIsRefused)
{
    // The actions are ones that would go through if the resolution were still open, so a refusal
    // can only come from its status or from the lock on it.
    const struct {
        const char* name;
        Save save;
        bool commits;
        QString refusal;
    } cases[] = {
        {"a limit line", limit("2012", 150), true, kResolutionClosedForSave},
        {"a limit line deleted", dropLimit("2012"), true, kResolutionClosedForSave},
        {"a group line", group("2012", 60), true, kResolutionClosedForSave},
        {"a cost", cost("2009", 140), true, kResolutionClosedForSave},
        {"a limit line while the adoption is not committed", limit("2012", 150), false, core::kLockMessage},
    };
    const int r = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 3, 10));
    const int zf = test::AddFinancingSource(seed(), QStringLiteral("Z1"));
    test::ParagraphGroupSpec g;
    g.kod = QStringLiteral("WM");
    g.nazwa = QStringLiteral("Wydatki majątkowe");
    const int grp = test::AddParagraphGroup(seed(), g);
    seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T'"));
    const int t = task(QStringLiteral("T1"));
    row(t, QStringLiteral("P"), QStringLiteral("2012"), zf, 100, r);
    row(t, QStringLiteral("U"), QStringLiteral("2009"), zf, 120);
    seed().execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, '2012', 20)"),
                   {{"Z", t}, {"G", grp}, {"U", r}});
    seed().commit();
    TdtmWPI& m = open(QStringLiteral("2011"), r);
    auto other = desk();
    // The task's rows as another desk reads them.
    const auto stored = [&] {
        // Puts the task's limits, costs and group rows into one text, such as P2012=100
        // U2009=120|2012=20. If all rows of one table were gone, the joined text would be null and
        // would still differ from the one taken before.
        const QString v = other->scalar(QStringLiteral("SELECT (SELECT LIST(RODZAJ || ROK || '=' || CAST(KWOTA AS INTEGER), ' ') FROM PB_ZADANIA_K"
                                                       " WHERE ID_ZADANIA = :Z) || '|' || (SELECT LIST(ROK || '=' || CAST(WARTOSC AS INTEGER))"
                                                       " FROM PB_GRPAR_WPF WHERE ID_ZADANIA = :Z) FROM RDB$DATABASE"),
                                        {{"Z", t}})
                                .toString();
        other->commit();
        return v;
    };
    // Taken once for all cases: none of them may write, so the same text must come back each time.
    const QString before = stored();
    ASSERT_TRUE(m.qryListZadWPI.Locate(QStringLiteral("ID_ZADANIA"), t));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Status 9 is the adopted state. In the last case the update stays uncommitted and keeps
        // the resolution's row locked during the save.
        other->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{"U", r}});
        if (c.commits) other->commit();
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        EXPECT_EQ(c.save(m, {t, r, zf, grp}), TWpiSave::Failed);
        // Releases the lock of the uncommitted adoption. After a committed one there is nothing to
        // undo, and the status is set back further down.
        other->rollback();
        QStringList texts = dialogs.texts();
        texts.removeAll(kWpiDeleteQuestion);
        EXPECT_EQ(texts, QStringList{c.refusal});
        EXPECT_EQ(stored(), before);
        // Opens the resolution again for the next case. Without it the last case would meet an
        // adopted resolution and not one that is merely locked.
        other->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 1 WHERE ID_UCHWALY = :U"), {{"U", r}});
        other->commit();
    }
    other->close();
}

}  // namespace tarvo::multiyear
