/*
 * Checks the small shared helpers for names, dates, strings, constant tables, SQL conditions and
 * grid text, mostly by running tables of inputs against exact expected results. The string and
 * condition tables call the helpers while the table is being built, and the loop after them merely
 * compares. Expected texts are exact down to blanks, so a change in spacing fails here. Apart from
 * the list of resolution types, which is filled first, the tests need no preparation.
 */
#include "core/Utils.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace tarvo::core;

TEST(Utils, ResolutionTypes)
{
    // A code is not a position in the list: code 7 stands at index 4 and code 9 at index 6.
    // Unknown codes such as 4 and -1 give -1.
    const struct { int code; int index; const char* name; } cases[] = {
        {0, 0, "uchwała budżetowa"}, {1, 1, "autopoprawka"}, {3, 3, "zarządzenie"},
        {7, 4, "układ wykonawczy"},  {9, 6, "wniosek"},      {4, -1, nullptr},
        {-1, -1, nullptr},
    };
    // The list has to be filled before the loop reads names from it by position.
    FillPodtypyUchwal();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(IndexOfPodtyp(c.code), c.index);
        // Rows without a name have index -1, which must not reach at().
        if (c.name) {
            EXPECT_EQ(PodtypyUchwal().at(c.index).name, QString::fromUtf8(c.name));
        }
    }
}

TEST(Utils, MonthNamesAndDatesInWords)
{
    // Month 13 gives the name of January, while 0 and 14 are out of range and give a single space,
    // not an empty text.
    const struct { int month, form, letterCase; const char* expected; } months[] = {
        {1, Nominative, AsStored, "Styczeń"},
        {13, Genitive, AsStored, "Stycznia"},
        {0, Nominative, AsStored, " "},
        {14, Genitive, Upper, " "},
        {9, Genitive, Lower, "września"},
        {10, Nominative, Upper, "PAŹDZIERNIK"},
        {12, Genitive, AsStored, "Grudnia"},
    };
    for (const auto& m : months) {
        SCOPED_TRACE(m.month);
        EXPECT_EQ(MonthName(m.month, m.form, m.letterCase), QString::fromUtf8(m.expected));
    }
    // The day has no leading zero and the month is in the genitive, in lower case.
    EXPECT_EQ(DateToLongText(QDate(2010, 12, 1)), QStringLiteral("1 grudnia 2010 r."));
    EXPECT_EQ(DateToLongText(QDate(2011, 3, 5)), QStringLiteral("5 marca 2011 r."));
    EXPECT_EQ(DateToLongText(QDate(2011, 6, 25)), QStringLiteral("25 czerwca 2011 r."));
    EXPECT_EQ(YearOfDate(QDate(2011, 6, 25)), 2011);
    EXPECT_EQ(FirstDayOfRokB(QStringLiteral("2011")), QDate(2011, 1, 1));
    EXPECT_EQ(LastDayOfRokB(QStringLiteral("2011")), QDate(2011, 12, 31));
    EXPECT_THROW(FirstDayOfRokB(QString()), DateConversionError);  // no current year
}

TEST(Utils, StringHelpers)
{
    // MidPart counts from 1, so start 3 with length 2 takes "cd" from "abcdef"; start 0 acts as 1,
    // and a length past the end is cut. StringReplaceAll works from the left and doesn't search
    // its own output: "aaa" becomes "ba", and replacing "." by ".." ends. ReplaceAllInPlace
    // differs from it: a text of one character comes back unchanged, and "abab" with "b" replaced
    // by "xyz" gives "axyz".
    const struct { QString got; const char* expected; } cases[] = {
        {TrimLeftBlanks(QStringLiteral("  a b  ")), "a b  "},
        {TrimRightBlanks(QStringLiteral("  a b  ")), "  a b"},
        {TrimBlanks(QStringLiteral("\t a \t")), "\t a \t"},  // only the space is a blank
        {TrimBlanks(QStringLiteral("    ")), ""},
        {LeftPart(QStringLiteral("abc"), 5), "abc"},
        {LeftPart(QStringLiteral("abc"), 0), ""},
        {RightPart(QStringLiteral("abc"), 2), "bc"},
        {RightPart(QString(), 2), ""},
        {MidPart(QStringLiteral("abcdef"), 3, 2), "cd"},
        {MidPart(QStringLiteral("abcdef"), 7, 2), ""},
        {MidPart(QStringLiteral("abcdef"), 0, 2), "ab"},
        {MidPart(QStringLiteral("abcdef"), 5, 9), "ef"},
        {RepeatChar(3, QLatin1Char('-')), "---"},
        {RepeatChar(3, QChar(0)), ""},
        {StringReplaceAll(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")), "ba"},
        {StringReplaceAll(QStringLiteral("a.b.c"), QStringLiteral("."), QStringLiteral("..")), "a..b..c"},
        {StringReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), "abc"},
        {ReplaceAllInPlace(QStringLiteral("SELECT A, B, C FROM T"), QStringLiteral(", B"), QString()),
         "SELECT A, C FROM T"},
        {ReplaceAllInPlace(QStringLiteral("x, B, B"), QStringLiteral(", B"), QString()), "x"},
        {ReplaceAllInPlace(QStringLiteral("a"), QStringLiteral("a"), QString()), "a"},  // shorter than 2
        {ReplaceAllInPlace(QStringLiteral("abab"), QStringLiteral("b"), QStringLiteral("xyz")), "axyz"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, QString::fromUtf8(cases[i].expected));
    }
}

TEST(Utils, ConstantTables)
{
    ASSERT_EQ(Par4Conditions().size(), 9);
    EXPECT_EQ(Par4Conditions().at(3).text, QStringLiteral("= 8 lub 9"));
    EXPECT_EQ(Par4Conditions().at(8).digits, QStringLiteral("1256789"));
    // The two templates are equally long but not interchangeable: one has the top bit of every
    // byte set, the other has no bit set.
    EXPECT_EQ(RightsTemplateEmpty(), QByteArray(20, char(0x80)));
    EXPECT_EQ(RightsTemplateZeros(), QByteArray(20, '\0'));
    EXPECT_EQ(RodzajeWykonania().join(QLatin1Char(',')), QStringLiteral("Przewidywane,Rzeczywiste,Roczne"));
    EXPECT_EQ(OperTypeNames().value(0), QStringLiteral("Zmiana stanu konta"));
}

TEST(Utils, ResolutionChainConditions)
{
    const UchwalaKey key{123, QDate(2011, 3, 5), 2};
    const QString u = QStringLiteral("u"), bj = QStringLiteral("bj");
    // Without a key the conditions hold named parameters for the id and date; with one they hold
    // its values, 123 and '2011-03-05'. The year stays the :ROK parameter in both forms, so it
    // still has to be bound. The "before" form splits a day by KOLEJ_U, while the "up to" form
    // takes the whole day and excludes just the resolution itself.
    const struct { QString got; const char* expected; } cases[] = {
        {BuildUchwalyBeforeCondition(QStringLiteral("AND "), std::nullopt, u, true, bj),
         "AND u.ROKB = :ROK AND bj.STATUS = :StatusU AND u.ID_UCHWALY <> :ID_UCHWALY"
         " AND (u.DATA_U < :DATA_U OR (u.DATA_U = :DATA_U  AND u.KOLEJ_U < :KOLEJ_U)) "},
        {BuildUchwalyBeforeCondition(QStringLiteral(" WHERE "), key, u, false, bj),
         " WHERE u.ROKB = :ROK AND bj.STATUS = 9 AND u.ID_UCHWALY <> 123"
         " AND (u.DATA_U < '2011-03-05'  OR (u.DATA_U = '2011-03-05'  AND u.KOLEJ_U < 2 )) "},
        {BuildUchwalyUpToCondition(QStringLiteral("AND "), std::nullopt, u, true, bj),
         "AND u.ROKB = :ROK AND bj.STATUS = :StatusU AND u.ID_UCHWALY <> :ID_W_UCHWALY AND u.DATA_U <= :DATA_U "},
        {BuildUchwalyUpToCondition(QStringLiteral(" WHERE "), key, u, false, bj),
         " WHERE u.ROKB = :ROK AND bj.STATUS = 9 AND u.ID_UCHWALY <> 123 AND u.DATA_U <= '2011-03-05' "},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, QString::fromLatin1(cases[i].expected));
    }
}

TEST(Utils, GridTextHasHeaderAndTrimmedCells)
{
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("DZIAL"), QStringLiteral("NAZWA")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("010")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("  Rolnictwo i łowiectwo ")));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("600")));
    int steps = 0;
    // Each cell is followed by a tab, the last one too. Cell (1, 1) has no item and comes out
    // empty, so its row ends in two tabs.
    EXPECT_EQ(GridText(model, [&] { ++steps; }),
              QStringLiteral("DZIAL\tNAZWA\t\r\n010\tRolnictwo i łowiectwo\t\r\n600\t\t\r\n"));
    // Three calls match the three lines of text, the header and two rows.
    EXPECT_EQ(steps, 3);
}
