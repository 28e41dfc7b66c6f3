// The README as a reader looks things up in it: the benchmarks stand in a table of one row per
// program of bench/, each with what it times, its yardstick and the figures it prints.

#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The lines of the README's section under `heading` (without the heading itself).
QStringList sectionLines(const QString& heading)
{
    QFile f(tarvo::test::sourceDir() + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    bool in = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("## "))) {
            in = line == heading;
            continue;
        }
        if (in) out << line;
    }
    return out;
}

}  // namespace

TEST(Readme, TheBenchmarksAreATableOfOneRowPerProgram)
{
    const QStringList lines = sectionLines(QStringLiteral("## Benchmarks"));
    ASSERT_FALSE(lines.isEmpty()) << "no section \"## Benchmarks\" in the README";
    EXPECT_TRUE(lines.contains(QStringLiteral("| program | what it times | its yardstick | figures printed |")));

    // The programs the build makes: one per bench/bench_*.cpp.
    QSet<QString> programs;
    for (const QString& file : QDir(tarvo::test::sourceDir() + QStringLiteral("/bench")).entryList({QStringLiteral("bench_*.cpp")}, QDir::Files))
        programs.insert(file.chopped(4));
    ASSERT_GE(programs.size(), 10);

    static const QRegularExpression row(QStringLiteral("^\\| `(bench_\\w+)` \\|"));
    QSet<QString> listed;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch()) continue;
        const QString program = m.captured(1);
        SCOPED_TRACE(program.toStdString());
        EXPECT_FALSE(listed.contains(program)) << "listed twice";
        listed.insert(program);
        EXPECT_TRUE(programs.contains(program)) << "no such program in bench/";
        // Four cells, none empty: program, what it times, its yardstick, figures printed.
        QStringList cells = line.split(QLatin1Char('|'));
        ASSERT_GE(cells.size(), 2);
        cells = cells.mid(1, cells.size() - 2);
        ASSERT_EQ(cells.size(), 4) << line.toStdString();
        for (const QString& cell : cells) EXPECT_FALSE(cell.trimmed().isEmpty()) << line.toStdString();
    }
    for (const QString& program : programs) EXPECT_TRUE(listed.contains(program)) << program.toStdString() << " has no row";

    // The prose around the table stays short enough to read: no paragraph of more than 10 lines.
    int paragraph = 0;
    for (const QString& line : lines) {
        paragraph = line.trimmed().isEmpty() || line.startsWith(QLatin1Char('|')) ? 0 : paragraph + 1;
        EXPECT_LE(paragraph, 10) << "a paragraph of the benchmarks section runs on: " << line.toStdString();
    }
}
