// The seeded forecast formulas run with their placeholders filled in on a small plan of 2012.
#include "UpgradeFixture.h"

#include "core/upgrade/UpgradeProcedures.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <tuple>

using namespace tarvo;
using namespace tarvo::core;

namespace {

// A position: flow, chapter, paragraph and fourth digit.
struct Pos {
    const char* name;
    const char* flow;
    const char* rozdzial;
    const char* par;
    const char* par4;
};

const Pos kPositions[] = {
    {"d_db", "D", "75615", "001", "0"},    // income paragraph of the current-income group
    {"d_dm", "D", "75615", "002", "0"},    // of the property-income group
    {"d_087", "D", "70005", "087", "0"},   // sale of property
    {"w_b", "W", "60016", "300", "0"},     // current expenditure
    {"w_802_7", "W", "75702", "802", "7"}, // guarantees, excluded from the limits
    {"w_802_1", "W", "75702", "802", "1"}, // guarantees
    {"w_801", "W", "75702", "801", "0"},   // current group, but debt service
    {"w_811", "W", "75702", "811", "0"},   // current group, above 802
    {"w_b110", "W", "75018", "401", "0"},  // salaries, in a council's chapter
    {"w_m", "W", "60016", "605", "0"},     // investment
    {"r_982", "R", "75702", "982", "0"},   // loan repayment
    {"p_931", "P", "75702", "931", "0"},   // bonds
    {"p_955", "P", "75702", "955", "0"},   // other settlements
    {"p_957", "P", "75702", "957", "0"},   // surplus of past years
};

// Versions of unit plans; each holds every position at (its number) times `factor`.
struct Version {
    const char* resolution;
    bool budgetUnit;
    int status;
    double factor;
    int organ;  // 0 none, 1 the older organ plan, 2 the latest
};

class Formulas : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.upgrade();
        db.exec("INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ, BUDZET) VALUES ('JB', 'budżetowa', 0, 0)");
        db.exec("INSERT INTO PB_S_JB_TYPY (TYP_JB, NAZWA, RODZAJ, BUDZET) VALUES ('ZB', 'pozabudżetowa', 0, 1)");
        unit = db.insert("INSERT INTO PB_S_JB (ID_JB, KOD_JB, TYP_JB, NAZWA, ID_PARENT) VALUES (0, 'U1', 'JB', 'Urząd', 0) RETURNING ID_JB");
        other = db.insert("INSERT INTO PB_S_JB (ID_JB, KOD_JB, TYP_JB, NAZWA, ID_PARENT) VALUES (0, 'Z1', 'ZB', 'Zakład', 0) RETURNING ID_JB");

        const auto res = [this](const char* nr, const char* typ, QDate d) {
            db.exec("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATA_U, DATA_UOD, KOLEJ_U, NR_U) VALUES (0, '2012', 9, :T, :D, :D, 1, :N)",
                    {{"T", typ}, {"D", d}, {"N", nr}});
            resolutions.insert(QLatin1String(nr), db.scalar("SELECT ID_UCHWALY FROM PB_UCHWALY WHERE NR_U = :N", {{"N", nr}}));
        };
        res("prev", "PB", QDate(2012, 1, 10));
        res("cur", "KP", QDate(2012, 6, 1));
        res("same", "KP", QDate(2012, 6, 1));  // same date as the current one: never before it
        res("late", "KP", QDate(2012, 10, 15));
        QVariant organs[3];
        organs[1] = db.insert("INSERT INTO PB_BUDZET_O (IDSPRAW, ROK, STATUS, ID_UCHWALY) VALUES (0, '2012', 9, :U) RETURNING IDSPRAW",
                              {{"U", resolutions["cur"]}});
        organs[2] = db.insert("INSERT INTO PB_BUDZET_O (IDSPRAW, ROK, STATUS, ID_UCHWALY) VALUES (0, '2012', 0, :U) RETURNING IDSPRAW",
                              {{"U", resolutions["cur"]}});

        const Version versions[] = {
            {"prev", true, 9, 1, 0},        // adopted before the resolution: in the plan and in the execution
            {"cur", true, 1, 100, 2},       // in the latest organ plan of the resolution: in the plan only
            {"cur", true, 9, 10000, 1},     // in an older organ plan: in the execution only
            {"same", true, 9, 10000, 0},    // the same date: in the execution only
            {"prev", true, 1, 1e6, 0},      // working version: never
            {"prev", false, 9, 1e6, 0},     // a unit outside the budget: never
            {"late", true, 0, 1e6, 0},      // after the date: never
        };
        for (const Version& v : versions) {
            const QVariant plan = db.insert("INSERT INTO PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, ID_UCHWALY) VALUES (0, :J, '2012', :S, :U)"
                                            " RETURNING IDSPRAW",
                                            {{"J", v.budgetUnit ? unit : other}, {"S", v.status}, {"U", resolutions[QLatin1String(v.resolution)]}});
            if (v.organ) db.exec("INSERT INTO PB_BUDZET_O_J (IDSPRAW, ROK, ID_BUD_J, ID_JB) VALUES (:O, '2012', :P, :J)", {{"O", organs[v.organ]}, {"P", plan}, {"J", unit}});
            int n = 0;
            for (const Pos& p : kPositions) {
                ++n;
                db.exec("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN,"
                        " ID_KONTR, STAT_KONTR) VALUES (0, :S, 0, '000', :R, :P, :P4, :W, :F, 0, 0, ' ')",
                        {{"S", plan}, {"R", p.rozdzial}, {"P", p.par}, {"P4", p.par4}, {"W", n * v.factor}, {"F", p.flow}});
            }
        }

        // Paragraph groups; an ended one holds the investment paragraph and must not count.
        const struct { const char* flow; const char* kod; QDate to; QStringList pars; } groups[] = {
            {"D", "DB00", QDate(2080, 12, 31), {"001"}},
            {"D", "DM00", QDate(2080, 12, 31), {"002"}},
            {"W", "B000", QDate(2080, 12, 31), {"300", "802", "801", "811", "401"}},
            {"W", "B110", QDate(2080, 12, 31), {"401"}},
            {"W", "M000", QDate(2080, 12, 31), {"605"}},
            {"W", "B000", QDate(2011, 12, 31), {"605"}},
        };
        for (const auto& g : groups) {
            const QVariant id = db.insert("INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, PRZEPLYW, KOD_GRPAR, DATA_OD, DATA_DO, RODZAJ, WPF)"
                                          " VALUES (0, :F, :K, DATE '2010-01-01', :DO, 0, 'N') RETURNING ID_GRPAR",
                                          {{"F", g.flow}, {"K", g.kod}, {"DO", g.to}});
            for (const QString& par : g.pars) db.exec("INSERT INTO PB_GRUPY_PAR (PAR, ID_GRPAR, HIST) VALUES (:P, :G, 0)", {{"P", par}, {"G", id}});
            if (g.to.year() == 2080 && (QLatin1String(g.kod) == QLatin1String("B000") || QLatin1String(g.kod) == QLatin1String("M000")))
                groupIds.insert(QLatin1String(g.kod), id);
        }
        for (const char* par : {"087", "931", "955", "957"})
            db.exec("INSERT INTO S_PARD (PAR, HIST, NAZWA, DPOCZ, DKON, PRZEPLYW) VALUES (:P, 0, 'x', DATE '2000-01-01', DATE '2080-12-31', 'D')", {{"P", par}});
        for (const char* par : {"802", "801", "811", "982"})
            db.exec("INSERT INTO S_PARW (PAR, HIST, NAZWA, DPOCZ, DKON, PRZEPLYW) VALUES (:P, 0, 'x', DATE '2000-01-01', DATE '2080-12-31', 'W')", {{"P", par}});

        // Limits of multi-year tasks by paragraph group.
        const struct { const char* kod; const char* rok; double value; } limits[] = {{"B000", "2012", 5}, {"B000", "2013", 7}, {"M000", "2012", 11}};
        int task = 1;
        for (const auto& l : limits)
            db.exec("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, 0, :R, :W)",
                    {{"Z", task++}, {"G", groupIds[QLatin1String(l.kod)]}, {"R", l.rok}, {"W", l.value}});
    }

    // The formula with its placeholders replaced as the forecast does it, run as one SELECT.
    double run(const char* item, const char* column)
    {
        const QString text = db.scalar(QStringLiteral("SELECT %1 FROM PB_S_WPF WHERE ID = :I").arg(QLatin1String(column)), {{"I", item}}).toString();
        EXPECT_FALSE(text.isEmpty()) << item << " " << column;
        return runText(text, "cur", QStringLiteral("'2012-06-01'"), QStringLiteral("'2012'"));
    }
    double runText(QString text, const char* resolution, const QString& dataU, const QString& rok)
    {
        const auto put = [&text](const char* placeholder, const QString& value) {
            text.replace(QRegularExpression(QRegularExpression::escape(QLatin1String(placeholder)), QRegularExpression::CaseInsensitiveOption), value);
        };
        put("#idUchwaly#", resolutions[QLatin1String(resolution)].toString());
        put("#dataU#", dataU);
        put("#rok#", rok);
        put("#data#", rok.chopped(1) + QStringLiteral("-09-30'"));
        db::Statement s(db.conn(), text, db::Statement::ParamMode::None);
        s.execute();
        EXPECT_TRUE(s.next());
        EXPECT_EQ(s.column(0).name.toUpper(), QStringLiteral("WARTOSC"));
        const double v = s.value(0).toDouble();
        s.close();
        db.conn().commit();
        return v;
    }
    // Positions `names` of the versions that weigh `factor` together.
    static double sum(const QStringList& names, double factor)
    {
        double total = 0;
        int n = 0;
        for (const Pos& p : kPositions) {
            ++n;
            if (names.contains(QLatin1String(p.name))) total += n * factor;
        }
        return total;
    }

    test::BaseSchemaDatabase db;
    QVariant unit, other;
    QHash<QString, QVariant> resolutions, groupIds;
};

}  // namespace

TEST_F(Formulas, EachSeededFormulaGivesTheSumOfItsPositions)
{
    const double plan = 1 + 100;         // before the resolution, and its latest organ plan
    const double executed = 1 + 2 * 10000;  // final and adopted versions dated up to the date
    const struct { const char* item; const char* column; double expected; } cases[] = {
        {"A110", "SQL", sum({"d_db"}, plan)},
        {"A120", "SQL", sum({"d_dm"}, plan)},
        {"A130", "SQL", sum({"d_087"}, plan)},
        {"B100", "SQL", sum({"w_b", "w_802_7", "w_802_1", "w_b110"}, plan)},
        {"B110", "SQL", sum({"w_b110"}, plan)},
        {"B120", "SQL", sum({"w_b110"}, plan)},
        {"B130", "SQL", sum({"w_802_7", "w_802_1"}, plan)},
        {"B140", "SQL", sum({"w_802_7"}, plan)},
        {"B150", "SQL", 5},
        {"D100", "SQL", sum({"p_955", "p_957"}, plan)},
        {"G110", "SQL", sum({"r_982"}, plan)},
        {"G120", "SQL", sum({"w_801", "w_811"}, plan)},
        {"J100", "SQL", sum({"w_m"}, plan)},
        {"J110", "SQL", 11},
        {"K100", "SQL", sum({"p_931"}, plan)},
        {"A100", "SQLTARVO", sum({"d_db", "d_dm", "d_087"}, executed)},
        {"A110", "SQLTARVO", sum({"d_db"}, executed)},
        {"A130", "SQLTARVO", sum({"d_087"}, executed)},
        {"S100", "SQLTARVO", sum({"w_b", "w_802_7", "w_802_1", "w_801", "w_811", "w_b110", "w_m"}, executed)},  // ended groups too
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(run(c.item, c.column), c.expected) << c.item << " " << c.column;
    // An item without a plan formula has none stored.
    EXPECT_TRUE(db.scalar("SELECT SQL FROM PB_S_WPF WHERE ID = 'C100'").isNull());
}

// The plan formulas as first seeded and as the upgrade rewrites them give the same sums for
// resolutions before, at and after the organ plans, the same date, and a year without plans.
TEST_F(Formulas, RewrittenPlanFormulasGiveTheSumsOfTheSeededOnes)
{
    const struct { const char* resolution; const char* dataU; const char* rok; } cases[] = {
        {"cur", "'2012-06-01'", "'2012'"},   // its latest organ plan and the plans before it
        {"same", "'2012-06-01'", "'2012'"},  // same date, no organ plan of its own
        {"prev", "'2012-01-10'", "'2012'"},  // nothing before it
        {"late", "'2012-10-15'", "'2012'"},  // every adopted plan before it
        {"cur", "'2012-06-01'", "'2013'"},   // a year without plans
    };
    const std::vector<WpfFormulaRewrite> rewrites = WpfPlanFormulaRewrites();
    ASSERT_EQ(rewrites.size(), 14u);  // nine first seeded (all but the two limits), five replaced later
    int nonZero = 0;
    for (const WpfFormulaRewrite& r : rewrites) {
        for (const auto& c : cases) {
            const double was = runText(r.was, c.resolution, QString::fromLatin1(c.dataU), QString::fromLatin1(c.rok));
            EXPECT_DOUBLE_EQ(runText(r.now, c.resolution, QString::fromLatin1(c.dataU), QString::fromLatin1(c.rok)), was)
                << r.id << " " << c.resolution << " " << c.rok;
            nonZero += was != 0;
        }
    }
    EXPECT_GT(nonZero, 30);
}

// Run again from the step before, the rewrite replaces a formula still as first seeded and leaves
// one the user has changed.
TEST_F(Formulas, TheRewriteKeepsAFormulaTheUserChanged)
{
    const std::vector<WpfFormulaRewrite> rewrites = WpfPlanFormulaRewrites();
    const auto find = [&rewrites](const char* id) {
        return *std::find_if(rewrites.begin(), rewrites.end(), [id](const WpfFormulaRewrite& r) { return qstrcmp(r.id, id) == 0; });
    };
    // The form the later step leaves a formula in, when it changes it.
    const auto last = [](const QString& text) {
        for (const WpfFormulaRewrite& r : WpfPlanFormulaTaskJoinRewrites())
            if (r.was == text) return r.now;
        return text;
    };
    for (const WpfFormulaRewrite& r : rewrites)
        db.exec(QStringLiteral("UPDATE PB_S_WPF SET %1 = :T WHERE ID = :I").arg(QLatin1String(r.column)), {{"T", r.was}, {"I", r.id}});
    const QString own = find("A110").was + QStringLiteral(" and poz.PAR <> '999'");
    db.exec("UPDATE PB_S_WPF SET SQL = :T WHERE ID = 'A110'", {{"T", own}});
    // Back before the rewrite: the later steps' work (the mapping indexes, the type limits' key, the
    // unit and request line indexes, the financing rows' indexes, the requests plan versions
    // carry, the exchange commands' rights) goes too.
    for (const char* ix : {"IDD", "RODZAJ"}) {
        db.exec(QStringLiteral("DROP INDEX PB_ZADANIA_K_%1").arg(QLatin1String(ix)));
        db.exec(QStringLiteral("CREATE INDEX PB_ZADANIA_K_%1 ON PB_ZADANIA_K (%1)").arg(QLatin1String(ix)));
    }
    db.exec("DROP INDEX PB_BUDZET_J_ID_JB");
    db.exec("DROP INDEX PB_WNIOSEK_J_POZ_IDSPRAW");
    db.exec("DROP TABLE PB_BUDZET_J_WN_POZ");
    for (const char* table : {"", "_ZF", "_UCHWALY", "_JED", "_TYP_ZF", "_UE", "_WPI", "_GPAR"})
        db.exec(QStringLiteral("DROP INDEX PB_MAPOWANIE%1_SRC_ZEWN").arg(QLatin1String(table)));
    db.exec("ALTER TABLE PB_LIMITY_WPF_TYP DROP CONSTRAINT PB_LIMITY_WPF_TYP_PRIMARY");
    db.exec("ALTER TABLE PB_LIMITY_WPF_TYP ADD CONSTRAINT PB_LIMITY_WPF_TYP_PRIMARY PRIMARY KEY (ID_TYP, ID_UCHWALY, ROK)");
    db.exec("DELETE FROM S_SEC_MENU WHERE ID_MENU IN (13500, 13600, 13700, 13800, 13900, 13950)");
    db.exec("UPDATE CONF SET PARSTR = '0.98' WHERE KOD = 'VerDB'");
    EXPECT_EQ(db.upgrade().ran, (QStringList{QStringLiteral("0.983"), QStringLiteral("0.987"), QStringLiteral("0.993"), QStringLiteral("0.994"),
                                             QStringLiteral("0.995"), QStringLiteral("0.996"), QStringLiteral("0.997"), QStringLiteral("0.998")}));
    EXPECT_EQ(db.scalar("SELECT SQL FROM PB_S_WPF WHERE ID = 'A110'").toString(), own);
    EXPECT_EQ(db.scalar("SELECT SQL FROM PB_S_WPF WHERE ID = 'A120'").toString(), last(find("A120").now));
    EXPECT_EQ(db.scalar("SELECT SQL FROM PB_S_WPF WHERE ID = 'B100'").toString(), last(find("B100").now));
    EXPECT_NE(last(find("B100").now), find("B100").now);
}

// The plan formulas without the join of the task valid at the resolution date: none of their
// conditions reads the task, and they give the same sums, except where two versions of a position's
// task were valid at that date, which the join counted twice.
TEST_F(Formulas, WithoutTheTaskJoinEachPositionCountsOnce)
{
    const std::vector<WpfFormulaRewrite> rewrites = WpfPlanFormulaTaskJoinRewrites();
    ASSERT_GE(rewrites.size(), 12u);
    for (const WpfFormulaRewrite& r : rewrites) {
        EXPECT_TRUE(r.was.contains(QLatin1String("PB_ZADANIA"))) << r.id;
        EXPECT_FALSE(r.now.contains(QLatin1String("zad."), Qt::CaseInsensitive)) << r.id;
    }
    const struct { const char* resolution; const char* dataU; } cases[] = {
        {"cur", "'2012-06-01'"}, {"prev", "'2012-01-10'"}, {"late", "'2012-10-15'"},
    };
    const auto sums = [&](bool joined) {
        std::vector<double> out;
        for (const WpfFormulaRewrite& r : rewrites)
            for (const auto& c : cases) out.push_back(runText(joined ? r.was : r.now, c.resolution, QString::fromLatin1(c.dataU), QStringLiteral("'2012'")));
        return out;
    };
    const std::vector<double> once = sums(false);
    EXPECT_EQ(sums(true), once);
    EXPECT_GT(std::count_if(once.begin(), once.end(), [](double v) { return v != 0; }), 20);

    // Every position's task in two versions, the second from the day the first ends.
    for (const auto& [hist, from, to] : {std::tuple{1, "2001-01-01", "2012-06-01"}, std::tuple{2, "2012-06-01", "2080-12-31"}})
        db.exec("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_JB, KOD_Z, NAZWA, STATUS_WPI, DATA_OD, DATA_DO, DATAH_OD, DATAH_DO,"
                " ID_UCHWALY, PRZEPLYW, TYP_RF, ZAD_PARENT, ZAD_LEVEL)"
                " VALUES (7, :H, :J, 'Z7', 'Zadanie', 0, DATE '2001-01-01', DATE '2080-12-31', :F, :T, 0, 'W', 'R', 0, 1)",
                {{"H", hist}, {"J", unit}, {"F", QDate::fromString(QLatin1String(from), Qt::ISODate)}, {"T", QDate::fromString(QLatin1String(to), Qt::ISODate)}});
    db.exec("UPDATE PB_BUDZET_J_POZ SET ID_ZADANIA = 7");
    EXPECT_EQ(sums(false), once);
    const std::vector<double> joined = sums(true);
    for (size_t i = 0; i < once.size(); ++i) {
        const bool atTheBoundary = i % std::size(cases) == 0;  // 2012-06-01, both versions valid
        EXPECT_DOUBLE_EQ(joined[i], atTheBoundary ? 2 * once[i] : once[i]) << rewrites[i / std::size(cases)].id;
    }
}
