// Standard tasks: the generator through the task register's rules and the band's settings in CONF.

#include "dictionaries/SlwBFixture.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/tasks/ZadaniaStd.h"
#include "platform/data/MemTable.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::dictionaries;

namespace {

struct Task {
    QString kod, nazwa, typPg, rodzaj;
    int grupa = 0;
    bool operator==(const Task&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Task& t)
{
    return os << (t.kod + QLatin1Char('|') + t.nazwa + QLatin1Char('|') + t.typPg + QLatin1Char('|') + t.rodzaj + QLatin1Char('|') +
                  QString::number(t.grupa))
                     .toStdString();
}

}  // namespace

class StdTasksTest : public SlwBFixture {
protected:
    void typJst(const QString& typ)
    {
        seed().execute(QStringLiteral("UPDATE PARAMS SET TYPJST = :T"), {{QStringLiteral("T"), typ}});
        seed().commit();
    }
    // The unit's tasks in the order they were made.
    std::vector<Task> tasks(int unit)
    {
        auto other = db.connect();
        db::Statement st(*other, QStringLiteral("SELECT KOD_Z, NAZWA, TYP_PG, RODZAJ, GRUPA_WZP FROM PB_ZADANIA WHERE ID_JB = :J"
                                                " ORDER BY ID_ZADANIA"));
        st.bind(QStringLiteral("J"), unit);
        st.execute();
        std::vector<Task> out;
        while (st.next())
            out.push_back({st.value(0).toString().trimmed(), st.value(1).toString(), st.value(2).toString().trimmed(),
                           st.value(3).toString().trimmed(), st.value(4).toInt()});
        st.close();
        other->close();
        return out;
    }
    int generate(TdtmSlwB& m, const QString& codes, const QString& kinds, bool expectDone = true)
    {
        int added = -1;
        EXPECT_EQ(m.GenerateStdZadania(seeded.unitAll, codes, kinds, S("(część gminna)"), S("(część powiatowa)"), &added), expectDone)
            << dialogs.texts().join(QLatin1Char('|')).toStdString();
        return added;
    }
    static QString S(const char* t) { return QString::fromUtf8(t); }
};

// A city with county rights: the commune part first, then the county part; current tasks before
// property ones; groups in code order. A second run adds nothing.
TEST_F(StdTasksTest, ACityWithCountyRightsGetsEachTaskForBothParts)
{
    typJst(QStringLiteral("M"));
    start();
    TdtmSlwB& m = module();
    EXPECT_EQ(generate(m, QStringLiteral("200,100,"), QStringLiteral("BM")), 8);
    const int g100 = seeded.group100, g200 = seeded.group200;
    const QString zl = S("Zadania zlecone"), zp = S("Zadania z porozumień"), gm = S(" (część gminna)"), pw = S(" (część powiatowa)");
    const std::vector<Task> expected{
        {"SB_G100", zl + gm, "G", "B", g100}, {"SB_G200", zp + gm, "G", "B", g200}, {"SM_G100", zl + gm, "G", "M", g100},
        {"SM_G200", zp + gm, "G", "M", g200}, {"SB_P100", zl + pw, "P", "B", g100}, {"SB_P200", zp + pw, "P", "B", g200},
        {"SM_P100", zl + pw, "P", "M", g100}, {"SM_P200", zp + pw, "P", "M", g200},
    };
    EXPECT_EQ(tasks(seeded.unitAll), expected);
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_JB = :J AND PRZEPLYW = 'W' AND TYP_RF = 'R'"
                                       " AND ZAD_LEVEL = 1 AND DATA_OD = DATE '2010-01-01' AND ID_ZHIST = 0"),
                        {{QStringLiteral("J"), seeded.unitAll}})
                  .toInt(),
              8);
    EXPECT_EQ(generate(m, QStringLiteral("100, 200"), QStringLiteral("BM")), 0);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Elsewhere: no part letter, no supplement; the prefixes come from CONF; an empty list means
// "100, 200"; a list token is matched whole ("100" does not take group 10).
TEST_F(StdTasksTest, ElsewhereTheCodesCarryNoPartLetter)
{
    seed().execute(QStringLiteral("UPDATE CONF SET PARSTR = 'BZ_' WHERE KOD = 'pzB'"));
    seed().commit();
    start();
    TdtmSlwB& m = module();
    EXPECT_EQ(generate(m, QString(), QStringLiteral("BM")), 4);
    const std::vector<Task> expected{{"BZ_100", S("Zadania zlecone"), "", "B", seeded.group100},
                                     {"BZ_200", S("Zadania z porozumień"), "", "B", seeded.group200},
                                     {"SM_100", S("Zadania zlecone"), "", "M", seeded.group100},
                                     {"SM_200", S("Zadania z porozumień"), "", "M", seeded.group200}};
    EXPECT_EQ(tasks(seeded.unitAll), expected);
    EXPECT_EQ(generate(m, QStringLiteral("10,"), QStringLiteral("B")), 1);
    EXPECT_EQ(tasks(seeded.unitAll).back().kod, QStringLiteral("BZ_10"));
}

// A group whose category code is not a number is compared as text; a code the task register
// cannot hold stops the generation with the database's text, keeping what was made before.
TEST_F(StdTasksTest, CategoryCodesAreTextAndAFailedCountStopsTheRun)
{
    AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("A1"), QStringLiteral("Grupa literowa"), 1, QStringLiteral("W")});
    start();
    TdtmSlwB& m = module();
    EXPECT_EQ(generate(m, QStringLiteral("A1'),(1"), QStringLiteral("B")), 0);  // no such token, nothing run as SQL
    EXPECT_EQ(generate(m, QStringLiteral("A1"), QStringLiteral("B")), 1);
    EXPECT_EQ(tasks(seeded.unitAll).front().kod, QStringLiteral("SB_A1"));

    m.DB().execute(QStringLiteral("UPDATE CONF SET PARSTR = 'PREFIKS_ZBYT_DLUGI_' WHERE KOD = 'pzM'"));
    m.DB().commit();
    dialogs.clear();
    EXPECT_EQ(generate(m, QStringLiteral("100"), QStringLiteral("BM"), false), 1);  // SB_100 made, then the long code
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().front().contains(QStringLiteral("truncation"))) << dialogs.texts().front().toStdString();
    EXPECT_EQ(tasks(seeded.unitAll).size(), 2u);
}

// "Zapisz ustawienia" and the band's load: the same ticks come back (group 10 stays unticked next
// to 100), texts with quotes are kept as typed, and a row missing from CONF is not made.
TEST_F(StdTasksTest, SavedSettingsReloadTheSameTicks)
{
    start();
    TdtmSlwB& m = module();
    m.DB().execute(QStringLiteral("DELETE FROM CONF WHERE KOD = 'ZadS_P'"));  // the start-up makes it again
    m.DB().commit();
    ASSERT_TRUE(SaveStdSettings(m, QStringLiteral("100,"), QStringLiteral("M"), S("(część 'gminna')"), QStringLiteral("x")));
    EXPECT_EQ(committed(QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'ZadS_G'")).toString(), S("(część 'gminna')"));
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM CONF WHERE KOD = 'ZadS_P'")).toInt(), 0);

    TStdSettings settings;
    ASSERT_TRUE(LoadStdSettings(m, settings));
    EXPECT_EQ(settings.codes, QStringList{QStringLiteral("100")});
    EXPECT_FALSE(settings.current);
    EXPECT_TRUE(settings.property);
    EXPECT_FALSE(settings.countyCity);
    data::MemTable memZadS;
    DefineMemZadS(memZadS);
    ASSERT_TRUE(FillStdGroups(m, memZadS, settings.codes));
    QStringList ticks;
    for (memZadS.First(); !memZadS.Eof(); memZadS.Next())
        ticks << memZadS.FieldByName(QStringLiteral("KOD_Z")).AsString() + QLatin1Char('=') +
                     (memZadS.FieldByName(QStringLiteral("IsStd")).AsBoolean() ? QLatin1Char('1') : QLatin1Char('0'));
    EXPECT_EQ(ticks, (QStringList{QStringLiteral("10=0"), QStringLiteral("100=1"), QStringLiteral("200=0")}));
    EXPECT_EQ(ChosenStdCodes(memZadS), QStringLiteral("100,"));
}
