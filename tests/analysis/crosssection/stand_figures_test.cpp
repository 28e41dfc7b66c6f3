// A document's figures kept per master row for the cross-section print: runs of rows that print
// the same figure, amounts of one scale packed, anything else kept as it came; whatever the order
// the rows are asked in, each answers the figure it was given (0 for none), as a value and as a real.

#include "analysis/crosssection/StanDdruk.h"
#include "platform/db/Decimal.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::analysis;

namespace {

QVariant amount(qint64 units, int scale = 2) { return QVariant::fromValue(Decimal(units, scale)); }

// What a figure prints, with its kind: "D:12.50", "F:3.5".
std::string shown(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>()) return "D:" + v.value<Decimal>().toString().toStdString();
    if (v.typeId() == QMetaType::Double) return "F:" + QString::number(v.toDouble()).toStdString();
    return "?:" + v.toString().toStdString();
}

}  // namespace

TEST(StanDFigures, EveryRowAnswersTheFigureItWasGivenInAnyOrder)
{
    struct Case {
        const char* name;
        std::vector<QVariant> rows;
    };
    const QVariant none;
    for (const Case& c : std::vector<Case>{
             {"runs of one amount, none between", {amount(1250), amount(1250), none, none, amount(1250), amount(-300), amount(0)}},
             {"no figure at all", {none, none, none}},
             {"an amount of another scale after runs", {amount(500), amount(500), amount(500, 3), amount(500, 3), none, amount(500)}},
             {"a real among amounts", {amount(700), amount(700), QVariant(3.5), none, amount(700)}},
             {"a real first", {QVariant(2.25), QVariant(2.25), none, amount(100)}},
             {"runs of reals after none, a negative zero apart from none", {none, none, QVariant(7.5), QVariant(7.5), QVariant(-0.0), none, QVariant(0.0), QVariant(-12.25)}},
             {"an amount among reals", {QVariant(1.5), none, amount(150), QVariant(1.5)}},
         }) {
        SCOPED_TRACE(c.name);
        TStanDFigures f;
        for (size_t r = 0; r < c.rows.size(); ++r) f.Append(int(r), c.rows[r]);
        const int n = int(c.rows.size());
        auto expected = [&](int r) { return c.rows[size_t(r)].isNull() ? std::string("F:0") : shown(c.rows[size_t(r)]); };
        std::vector<int> order;
        for (int r = 0; r < n; ++r) order.push_back(r);        // down the master
        for (int r = n - 1; r >= 0; --r) order.push_back(r);   // back up
        for (int r = 0; r < n; r += 2) order.push_back(r);     // by jumps
        order.push_back(n - 1);
        order.push_back(0);
        // The figure as a real, as the columns' widths are measured: an amount by its value.
        auto real = [&](int r) {
            const QVariant& v = c.rows[size_t(r)];
            return v.isNull() ? 0.0 : v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble();
        };
        for (int r : order) {
            EXPECT_EQ(shown(f.At(r)), expected(r)) << "row " << r;
            EXPECT_EQ(f.RealAt(r), real(r)) << "row " << r;
            // Told as a double exactly where the value is one.
            double d = -1;
            const QVariant v = f.At(r);
            EXPECT_EQ(f.DoubleAt(r, d), v.typeId() == QMetaType::Double) << "row " << r;
            if (v.typeId() == QMetaType::Double) EXPECT_EQ(QString::number(d, 'g', 17), QString::number(v.toDouble(), 'g', 17)) << "row " << r;
        }
        f.Clear();
        EXPECT_EQ(f.RealAt(0), 0.0);
        EXPECT_EQ(shown(f.At(0)), "F:0");
    }
}

// A county's master holds millions of rows: a document whose sums come as reals keeps one run per
// change of figure, as one of amounts does, not a value per row.
TEST(StanDFigures, RunsOfRealsOrAmountsTakeEightBytesARunNotAValueARow)
{
    for (const bool reals : {true, false}) {
        SCOPED_TRACE(reals ? "reals" : "amounts");
        TStanDFigures f;
        const int rows = 100000;
        for (int r = 0; r < rows; ++r)
            f.Append(r, r % 7 == 0 ? QVariant() : reals ? QVariant(double(r / 100) * 0.5) : amount(r / 100 * 50));
        EXPECT_LT(f.HeldBytes(), size_t(rows) * 3 * sizeof(qint64));
        for (int r : {0, 1, 699, 700, 701, 99999}) {
            const std::string expected = r % 7 == 0 ? "F:0" : reals ? shown(QVariant(double(r / 100) * 0.5)) : shown(amount(r / 100 * 50));
            EXPECT_EQ(shown(f.At(r)), expected) << "row " << r;
        }
    }
}

// A group's sum handed over as its packed cell gives every row the figure that handing over its
// value gives: sums of reals, of amounts of the figures' scale or of another, none, and sums that
// fall back to values; the figures' kind set by an earlier value or by the first sum.
TEST(StanDFigures, ASumHandedOverAsItsCellAnswersAsItsValue)
{
    struct Case {
        const char* name;
        std::vector<QVariant> added;  // group i gets added[i] (null: nothing), twice where given
        std::vector<QVariant> before; // figures appended first, as values
    };
    const QVariant none;
    for (const Case& c : std::vector<Case>{
             {"reals", {QVariant(1.5), none, QVariant(-2.25), QVariant(0.0)}, {}},
             {"reals after a real", {QVariant(1.5), QVariant(1.5), none}, {QVariant(1.5)}},
             {"amounts", {amount(1250), none, amount(-300), amount(1250)}, {}},
             {"amounts after an amount of another scale", {amount(1250), amount(7)}, {amount(5, 3)}},
             {"amounts after a real", {amount(1250), none}, {QVariant(2.5)}},
             {"reals after an amount", {QVariant(2.5), none}, {amount(100)}},
             {"nothing summed", {none, none}, {}},
             {"sums kept as values", {QVariant(QStringLiteral("x")), amount(5)}, {}},
         }) {
        SCOPED_TRACE(c.name);
        TStanDGroupSums sums;
        sums.Reset(c.added.size());
        for (size_t g = 0; g < c.added.size(); ++g)
            if (!c.added[g].isNull()) {
                sums.Add(g, c.added[g]);
                sums.Add(g, c.added[g]);
            }
        TStanDFigures byValue, byCell;
        int row = 0;
        for (const QVariant& v : c.before) {
            byValue.Append(row, v);
            byCell.Append(row, v);
            ++row;
        }
        // The groups in a master's order: runs of one group, groups again later.
        std::vector<size_t> groups;
        for (size_t g = 0; g < c.added.size(); ++g) groups.insert(groups.end(), {g, g});
        for (size_t g = c.added.size(); g-- > 0;) groups.push_back(g);
        for (size_t g : groups) {
            byValue.Append(row, sums.Get(g));
            byCell.AppendSum(row, sums, g);
            ++row;
        }
        for (int r = 0; r < row; ++r) {
            EXPECT_EQ(shown(byCell.At(r)), shown(byValue.At(r))) << "row " << r;
            EXPECT_EQ(byCell.RealAt(r), byValue.RealAt(r)) << "row " << r;
        }
    }
}

// A level whose groups are the master's rows takes the sums over whole: each row answers what
// handing its group's sum over row by row answers, for every kind of sums, and rows appended
// afterwards still answer as appended.
TEST(StanDFigures, SumsTakenOverAsRowsAnswerAsHandedOverOneByOne)
{
    struct Case {
        const char* name;
        std::vector<QVariant> added;  // group i gets added[i] (null: nothing)
    };
    const QVariant none;
    for (const Case& c : std::vector<Case>{
             {"reals", {QVariant(1.5), none, QVariant(-2.25), QVariant(0.0), QVariant(-0.0)}},
             {"amounts", {amount(1250), none, amount(-300), amount(1250)}},
             {"amounts of two scales", {amount(1250), amount(7, 3)}},
             {"nothing summed", {none, none}},
             {"sums kept as values", {QVariant(QStringLiteral("x")), amount(5), none}},
             {"no groups", {}},
         }) {
        SCOPED_TRACE(c.name);
        TStanDGroupSums sums;
        sums.Reset(c.added.size());
        for (size_t g = 0; g < c.added.size(); ++g)
            if (!c.added[g].isNull()) sums.Add(g, c.added[g]);
        TStanDFigures byValue, taken;
        taken.Append(0, amount(99));  // what was there before goes
        for (size_t g = 0; g < c.added.size(); ++g) byValue.Append(int(g), sums.Get(g));
        taken.TakeRowSums(std::move(sums));
        const int rows = int(c.added.size());
        for (int r : {rows - 1, 0, rows - 1, rows / 2, rows}) {
            if (r < 0) continue;
            EXPECT_EQ(shown(taken.At(r)), r < rows ? shown(byValue.At(r)) : std::string("F:0")) << "row " << r;
            EXPECT_EQ(taken.RealAt(r), r < rows ? byValue.RealAt(r) : 0.0) << "row " << r;
        }
        taken.Append(rows, amount(42));
        byValue.Append(rows, amount(42));
        for (int r = 0; r <= rows; ++r) EXPECT_EQ(shown(taken.At(r)), shown(byValue.At(r))) << "row " << r << " after an append";
    }
}
