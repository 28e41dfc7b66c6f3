// The change history on a real database: which plan versions count up to the current resolution,
// the levels, the folded budget resolution, the financing-source level, the paragraph groups and
// every condition the filter panel writes.

#include "analysis/HistFixture.h"

#include "core/mainwindow/dmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::analysis;

namespace {

THistLevels only(std::initializer_list<THistLevel> on)
{
    THistLevels l{};
    for (THistLevel x : on) l[size_t(x)] = true;
    return l;
}

// The rows as "field|field|...=amount" lines.
QStringList rows(TdtmHistP& m, const QStringList& fields)
{
    QStringList out;
    data::DataSet& h = m.qryHistP;
    for (h.First(); !h.Eof(); h.Next()) {
        QStringList values;
        for (const QString& f : fields) values << h.FieldByName(f).AsString().trimmed();
        out << values.join(QLatin1Char('|')) + QLatin1Char('=') + QString::number(h.FieldByName("WARTOSC").AsFloat(), 'f', 2);
    }
    return out;
}

// Per level choice the rows (fields and amounts) and the total the history shows.
struct TLevelCase {
    THistLevels levels;
    QStringList fields;
    QStringList expected;
    double total;
};
void expectLevelCases(TdtmHistP& m, const std::vector<TLevelCase>& cases)
{
    for (const TLevelCase& c : cases) {
        THistOptions o;
        o.levels = c.levels;
        o.flow = QStringLiteral("W");
        m.RefreshHistory(o);
        EXPECT_EQ(rows(m, c.fields), c.expected) << c.fields.join(QLatin1Char(',')).toStdString();
        EXPECT_DOUBLE_EQ(m.SumaKwota, c.total) << c.fields.join(QLatin1Char(',')).toStdString();
    }
}

}  // namespace

// Earlier resolutions by date and, on one date, by KOLEJ_U; the current resolution only through
// its organ version; later ones never.
TEST_F(HistFixture, TheHistoryRunsUpToTheCurrentResolutionThroughItsOrganVersion)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int before = resolution(QStringLiteral("KP"), 9, QDate(2011, 3, 1), 1, 2, QStringLiteral("U2"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 2, 2, QStringLiteral("U3"));
    const int sameDayLater = resolution(QStringLiteral("KP"), 9, QDate(2011, 3, 1), 3, 2, QStringLiteral("U4"));
    const int later = resolution(QStringLiteral("KP"), 9, QDate(2011, 5, 1), 1, 2, QStringLiteral("U5"));
    position(plan(budget), 100);
    position(plan(before), 20);
    position(plan(now), 5);  // adopted under the current resolution, but not in its organ version
    const int linked = plan(now, 1);
    position(linked, 7);
    organ(now, {linked});
    position(plan(sameDayLater), 300);
    position(plan(later), 1000);
    seed().commit();
    start();
    current(now);
    TdtmHistP& m = module();
    THistOptions o;
    o.levels = only({hlUchwala});
    o.flow = QStringLiteral("W");
    m.RefreshHistory(o);
    EXPECT_EQ(rows(m, {QStringLiteral("NR_U"), QStringLiteral("TypU")}),
              (QStringList{QStringLiteral("U1|Plan - uchwała budżetowa=100.00"), QStringLiteral("U2|Korekta - uchwała=20.00"),
                           QStringLiteral("U3|Korekta - uchwała=7.00")}));
    EXPECT_DOUBLE_EQ(m.SumaKwota, 127);

    // No level ticked: one row with the total.
    o.levels = only({});
    m.RefreshHistory(o);
    EXPECT_EQ(rows(m, {QStringLiteral("NR_U")}), QStringList{QStringLiteral("=127.00")});

    // Without the organ version only the earlier resolutions count.
    m.qryBudzetO.Close();
    m.RefreshHistory(o);
    EXPECT_EQ(rows(m, {QStringLiteral("NR_U")}), QStringList{QStringLiteral("=120.00")});
}

// A unit plan adopted earlier that the current resolution's organ version also links (a unit
// without a change of its own) is read once: the plan versions are one set, with the positions and
// their financing rows counted once each, in the history and in its total.
TEST_F(HistFixture, APlanBothAdoptedEarlierAndLinkedCountsOnce)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2, QStringLiteral("U2"));
    const int z01 = task(QStringLiteral("Z01"));
    const int bg = AddFinancingSource(seed(), QStringLiteral("BG"));
    const int adopted = plan(budget);
    const int withSource = position(adopted, 100, QStringLiteral("401"), z01);
    AddPositionSource(seed(), {withSource, z01, bg, 100, QStringLiteral("2011")});
    const int linked = plan(now, 1);
    position(linked, 7);
    organ(now, {linked, adopted});
    seed().commit();
    start();
    current(now);
    expectLevelCases(module(), {
                                   {only({}), {QStringLiteral("NR_U")}, {QStringLiteral("=107.00")}, 107},
                                   {only({hlUchwala}), {QStringLiteral("NR_U")}, {QStringLiteral("U1=100.00"), QStringLiteral("U2=7.00")}, 107},
                                   {only({hlZF}), {QStringLiteral("KOD_ZRFIN")}, {QStringLiteral("brak źródła=0.00"), QStringLiteral("BG=100.00")}, 100},
                               });
}

// "Uchwała budżetowa": the project and its amendment carry the budget resolution's number and
// add up with its rows; apart they stay apart.
TEST_F(HistFixture, TheProjectAndItsAmendmentFoldIntoTheBudgetResolution)
{
    const int project = resolution(QStringLiteral("PB"), 9, QDate(2010, 11, 15), 1, 8, QStringLiteral("P1"));
    const int amendment = resolution(QStringLiteral("PB"), 9, QDate(2010, 12, 1), 1, 1, QStringLiteral("A1"));
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U2"));
    position(plan(project), 50);
    position(plan(amendment), 10);
    position(plan(budget), 5);
    seed().commit();
    start();
    current(now);
    TdtmHistP& m = module();
    ASSERT_TRUE(m.BudgetResolution().has_value());
    THistOptions o;
    o.levels = only({hlParagraf, hlUchwala});
    o.flow = QStringLiteral("W");
    m.RefreshHistory(o);
    EXPECT_EQ(rows(m, {QStringLiteral("PAR"), QStringLiteral("NR_U")}),
              (QStringList{QStringLiteral("401|P1=50.00"), QStringLiteral("401|A1=10.00"), QStringLiteral("401|U1=5.00")}));
    o.folded = m.BudgetResolution();
    m.RefreshHistory(o);
    EXPECT_EQ(rows(m, {QStringLiteral("PAR"), QStringLiteral("NR_U"), QStringLiteral("TypU")}),
              QStringList{QStringLiteral("401|U1|Plan - uchwała budżetowa=65.00")});
    EXPECT_TRUE(m.HistStatement().text.contains(QStringLiteral("RDB$DATABASE")));
}

// Why the folded values come from a derived row: one parameter in both the select list and GROUP
// BY is refused by the server.
TEST_F(HistFixture, TheServerRefusesOneParameterInTheSelectListAndGroupBy)
{
    db::Connection& c = seed();
    EXPECT_THROW(c.execute(QStringLiteral("SELECT CASE WHEN u.PODTYP=1 THEN :NR ELSE u.NR_U END, COUNT(*) FROM PB_UCHWALY u"
                                          " GROUP BY CASE WHEN u.PODTYP=1 THEN :NR ELSE u.NR_U END"),
                           {{QStringLiteral("NR"), QStringLiteral("X")}}),
                 db::DbError);
}

// The financing-source level: amounts from the cost rows; a task without a cost row for the
// position, and a position without a task, show "brak źródła" and 0. The total is the sum.
TEST_F(HistFixture, TheSourceLevelSplitsByFinancingSource)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U2"));
    TaskSpec t;
    t.idJb = seeded.unitAll;
    t.kod = QStringLiteral("Z01");
    t.nazwa = QStringLiteral("Szkoła");
    const int task = AddTask(seed(), t);
    t.kod = QStringLiteral("Z02");
    const int bare = AddTask(seed(), t);
    const int bg = AddFinancingSource(seed(), QStringLiteral("BG"));
    const int ue = AddFinancingSource(seed(), QStringLiteral("UE1"));
    const int p = plan(budget);
    const int withSources = position(p, 100, QStringLiteral("401"), task);
    AddPositionSource(seed(), {withSources, task, bg, 60, QStringLiteral("2011")});
    AddPositionSource(seed(), {withSources, task, ue, 40, QStringLiteral("2011")});
    position(p, 30, QStringLiteral("401"), bare);
    position(p, 9, QStringLiteral("430"));
    seed().commit();
    start();
    current(now);
    TdtmHistP& m = module();
    THistOptions o;
    o.levels = only({hlZadanie, hlZF});
    o.flow = QStringLiteral("W");
    m.RefreshHistory(o);
    EXPECT_EQ(rows(m, {QStringLiteral("KOD_Z"), QStringLiteral("KOD_ZRFIN")}),
              (QStringList{QStringLiteral("|brak źródła=0.00"), QStringLiteral("Z01|BG=60.00"), QStringLiteral("Z01|UE1=40.00"),
                           QStringLiteral("Z02|brak źródła=0.00")}));
    EXPECT_DOUBLE_EQ(m.SumaKwota, 100);
}

// The fourth digit joins the groups of its kind; a kind-3 group ("8 or 9") shows its positions, and
// a blank fourth digit does not stop the statement.
TEST_F(HistFixture, ParagraphGroupsJoinByTheirFourthDigitKind)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U2"));
    ParagraphGroupSpec g;
    g.kod = QStringLiteral("G89");
    g.par4G = 3;
    g.par4Gset = QStringLiteral("89");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    g.kod = QStringLiteral("G0");
    g.par4G = 1;
    g.par4Gset = QStringLiteral("0");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    const int p = plan(budget);
    position(p, 1, QStringLiteral("401"), 0, QStringLiteral("0"));
    position(p, 8, QStringLiteral("401"), 0, QStringLiteral("8"));
    position(p, 9, QStringLiteral("401"), 0, QStringLiteral("9"));
    position(p, 5, QStringLiteral("401"), 0, QStringLiteral("5"));
    position(p, 70, QStringLiteral("401"), 0, QStringLiteral(" "));
    seed().commit();
    start();
    current(now);
    TdtmHistP& m = module();
    THistOptions o;
    o.levels = only({hlGrPar, hlParagraf});
    o.flow = QStringLiteral("W");
    m.RefreshHistory(o);
    EXPECT_EQ(rows(m, {QStringLiteral("KOD_GRPAR"), QStringLiteral("PAR4")}),
              (QStringList{QStringLiteral("|=70.00"), QStringLiteral("|5=5.00"), QStringLiteral("G0|0=1.00"), QStringLiteral("G89|8=8.00"),
                           QStringLiteral("G89|9=9.00")}));
}

// Each position sits under one paragraph group, the one valid at the resolution date that is
// deepest in its tree, then first by code; a paragraph in no group shows without one. The panel's
// chosen groups narrow both the positions and the groups they may sit under. At every level the
// total is the sum of the rows.
TEST_F(HistFixture, APositionSitsUnderItsNarrowestGroupValidAtTheDateAndTheTotalIsTheRowsSum)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U2"));
    auto group = [&](const QString& kod, int level, const QStringList& pars, const QDate& from, const QDate& to) {
        ParagraphGroupSpec g;
        g.kod = kod;
        g.level = level;
        g.dataOd = from;
        g.dataDo = to;
        const int id = AddParagraphGroup(seed(), g);
        for (const QString& par : pars) AddGroupParagraph(seed(), id, par);
        return id;
    };
    const QDate always(2010, 1, 1), never(2080, 12, 31);
    const int wide = group(QStringLiteral("GA"), 1, {QStringLiteral("401"), QStringLiteral("411"), QStringLiteral("421")}, always, never);
    group(QStringLiteral("GB"), 2, {QStringLiteral("401")}, QDate(2011, 6, 1), never);  // not yet valid
    group(QStringLiteral("GC"), 2, {QStringLiteral("411")}, always, QDate(2011, 2, 1));  // no longer valid
    group(QStringLiteral("GE"), 2, {QStringLiteral("421")}, always, never);
    group(QStringLiteral("GD"), 2, {QStringLiteral("421")}, always, never);
    const int z01 = task(QStringLiteral("Z01"));
    const int bg = AddFinancingSource(seed(), QStringLiteral("BG"));
    const int ue = AddFinancingSource(seed(), QStringLiteral("UE1"));
    const int p = plan(budget);
    const int p401 = position(p, 10, QStringLiteral("401"), z01);
    AddPositionSource(seed(), {p401, z01, bg, 6, QStringLiteral("2011")});
    AddPositionSource(seed(), {p401, z01, ue, 4, QStringLiteral("2011")});
    const int p411 = position(p, 20, QStringLiteral("411"), z01);
    AddPositionSource(seed(), {p411, z01, bg, 20, QStringLiteral("2011")});
    position(p, 40, QStringLiteral("421"), z01);  // without a financing row
    position(p, 80, QStringLiteral("430"));       // in no group
    position(p, 0, QStringLiteral("430"));
    seed().commit();
    start();
    current(now);
    TdtmHistP& m = module();
    const struct {
        const char* what;
        THistLevels levels;
        QStringList chosen;  // the panel's groups by code; empty: all
        QStringList expected;
        double total;
    } cases[] = {
        {"group and paragraph", only({hlGrPar, hlParagraf}), {},
         {QStringLiteral("||430|=80.00"), QStringLiteral("GA|Grupa|401|=10.00"), QStringLiteral("GA|Grupa|411|=20.00"),
          QStringLiteral("GD|Grupa|421|=40.00")},
         150},
        {"group alone", only({hlGrPar}), {},
         {QStringLiteral("|||=80.00"), QStringLiteral("GA|Grupa||=30.00"), QStringLiteral("GD|Grupa||=40.00")}, 150},
        {"group and source", only({hlGrPar, hlZF}), {},
         {QStringLiteral("|||brak źródła=0.00"), QStringLiteral("GA|Grupa||BG=26.00"), QStringLiteral("GA|Grupa||UE1=4.00"),
          QStringLiteral("GD|Grupa||brak źródła=0.00")},
         30},
        {"the wide group chosen", only({hlGrPar, hlParagraf}), {QStringLiteral("GA")},
         {QStringLiteral("GA|Grupa|401|=10.00"), QStringLiteral("GA|Grupa|411|=20.00"), QStringLiteral("GA|Grupa|421|=40.00")}, 70},
    };
    for (const auto& c : cases) {
        std::vector<TCheckItem> groups;
        if (!c.chosen.isEmpty())
            groups.push_back({QString::number(wide), QStringLiteral("Grupa"), {QStringLiteral("401"), QStringLiteral("411"), QStringLiteral("421")},
                              QStringLiteral("0123456789")});
        m.Panel.SetDictionary(ckGrPar, groups);
        m.Panel.SetWybrane(ckGrPar, !groups.empty());
        if (!groups.empty()) m.Panel.SetChecked(ckGrPar, 0, true);
        THistOptions o;
        o.levels = c.levels;
        o.flow = QStringLiteral("W");
        m.RefreshHistory(o);
        EXPECT_EQ(rows(m, {QStringLiteral("KOD_GRPAR"), QStringLiteral("NAZWA_GRPAR"), QStringLiteral("PAR"), QStringLiteral("KOD_ZRFIN")}),
                  c.expected)
            << c.what;
        EXPECT_DOUBLE_EQ(m.SumaKwota, c.total) << c.what;
    }
}

// Every condition the panel writes runs, with the source level and every level on.
TEST_F(HistFixture, EveryFilterConditionRuns)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U2"));
    position(plan(budget), 10);
    seed().commit();
    start();
    current(now);
    TdtmHistP& m = module();
    TFilterPanel& p = m.Panel;
    p.Add(clDzial, QStringLiteral("801"), QStringLiteral("x"));
    p.Add(clRozdzial, QStringLiteral("80101"), QStringLiteral("x"));
    p.Add(clPar, QStringLiteral("401"), QStringLiteral("x"));
    p.Add(clPar4, QStringLiteral("0"), QStringLiteral("x"));
    p.Add(clZadanie, QStringLiteral("Z'1"), QStringLiteral("x"));
    p.Add(clJB, QStringLiteral("JB01"), QStringLiteral("x"));
    p.Add(clZF, QStringLiteral("BG"), QStringLiteral("x"));
    p.BudgetPart = TBudgetPart::Gmina;
    p.Biezace = p.Majatkowe = false;
    p.Wpi = p.Ue = true;
    p.SetDictionary(ckZadNad, {{QStringLiteral("N1"), QStringLiteral("n")}});
    p.SetDictionary(ckTypJB, {{QStringLiteral("JB"), QStringLiteral("t")}});
    p.SetDictionary(ckGrZad, {{QStringLiteral("1"), QStringLiteral("g")}});
    p.SetDictionary(ckRodzZad, {{QStringLiteral("2"), QStringLiteral("r")}});
    p.SetDictionary(ckGrPar, {{QStringLiteral("3"), QStringLiteral("p"), {QStringLiteral("401")}, QStringLiteral("0123")}});
    for (TCheckList l : {ckZadNad, ckTypJB, ckGrZad, ckRodzZad, ckGrPar}) {
        p.SetWybrane(l, true);
        p.SetChecked(l, 0, true);
    }
    THistOptions o;
    o.levels.fill(true);
    o.flow = QStringLiteral("W");
    for (bool parFirst : {true, false}) {
        o.parFirst = parFirst;
        o.folded = TBudgetResolution{QStringLiteral("U1"), QDate(2011, 1, 10), 1, QStringLiteral("PB"), 0};
        EXPECT_NO_THROW(m.RefreshHistory(o)) << m.HistStatement().text.toStdString();
        EXPECT_TRUE(m.qryHistP.IsEmpty());
    }
    for (const QString& name : m.HistStatement().params.keys()) EXPECT_TRUE(m.ServiceText(QStringLiteral("qryHistP")).contains(name + QStringLiteral(":=")));
}

// A failed statement leaves the history as it was.
TEST_F(HistFixture, AFailedStatementKeepsTheRowsShown)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U2"));
    position(plan(budget), 10);
    seed().commit();
    start();
    current(now);
    TdtmHistP& m = module();
    THistOptions o;
    o.flow = QStringLiteral("W");
    m.RefreshHistory(o);
    ASSERT_EQ(m.qryHistP.RecordCount(), 1);
    m.Panel.Add(clPar4, QStringLiteral("za długi"), QStringLiteral("x"));  // does not fit CHAR(1)
    EXPECT_ANY_THROW(m.RefreshHistory(o));
    EXPECT_EQ(m.qryHistP.RecordCount(), 1);
}

// The grid sums the narrow positions in code: at each set of levels, in both orders, with and
// without the folded budget resolution, its rows are those of the grouped statement (run here by
// the test's own SQL), every column and in the same order. The fixture holds a paragraph in three
// groups (one for its fourth digit 0 only) and one in none, positions without a task and a task without a financing row, a task of
// two sources, plans of four resolutions (one through the organ version) and two units.
TEST_F(HistFixture, TheSummedRowsAreTheGroupedStatementsRows)
{
    const int project = resolution(QStringLiteral("PB"), 9, QDate(2010, 11, 15), 1, 8, QStringLiteral("P1"));
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int amendment = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1), 1, 2, QStringLiteral("U2"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U3"));
    auto group = [&](const QString& kod, int level, const QStringList& pars, int par4G = 0, const QString& par4Gset = {}) {
        ParagraphGroupSpec g;
        g.kod = kod;
        g.level = level;
        g.par4G = par4G;
        if (!par4Gset.isEmpty()) g.par4Gset = par4Gset;
        const int id = AddParagraphGroup(seed(), g);
        for (const QString& par : pars) AddGroupParagraph(seed(), id, par);
        return id;
    };
    group(QStringLiteral("GA"), 1, {QStringLiteral("401"), QStringLiteral("411")});
    group(QStringLiteral("GL"), 2, {QStringLiteral("401")});
    // The narrowest of 401's groups, for its fourth digit 0 only.
    group(QStringLiteral("GZ"), 3, {QStringLiteral("401")}, 1, QStringLiteral("0"));
    const int z01 = task(QStringLiteral("Z01"), QStringLiteral("Szkoła"));
    const int z02 = task(QStringLiteral("Z02"), QStringLiteral("Droga"));
    const int bg = AddFinancingSource(seed(), QStringLiteral("BG"));
    const int ue = AddFinancingSource(seed(), QStringLiteral("UE1"));
    const int pProject = plan(project);
    const int pBudget = plan(budget);
    const int pOther = plan(budget, 9, seeded.unitNoDates);
    const int pAmendment = plan(amendment);
    const int pNow = plan(now, 1, seeded.unitNoDates);
    organ(now, {pNow});
    position(pProject, 50, QStringLiteral("401"), z01);
    const int a = position(pBudget, 100, QStringLiteral("401"), z01, QStringLiteral("0"));
    AddPositionSource(seed(), {a, z01, bg, 60, QStringLiteral("2011")});
    AddPositionSource(seed(), {a, z01, ue, 40, QStringLiteral("2011")});
    const int b = position(pBudget, 30, QStringLiteral("411"), z02, QStringLiteral("1"), QStringLiteral("600"), QStringLiteral("60014"));
    AddPositionSource(seed(), {b, z02, bg, 30, QStringLiteral("2011")});
    position(pBudget, 9, QStringLiteral("430"));
    position(pOther, 7, QStringLiteral("401"), z01, QStringLiteral("5"));
    position(pOther, 3, QStringLiteral("401"));
    const int c = position(pAmendment, -20, QStringLiteral("401"), z01, QStringLiteral("0"));
    AddPositionSource(seed(), {c, z01, ue, -20, QStringLiteral("2011")});
    position(pAmendment, 12.5, QStringLiteral("411"), z02, QStringLiteral("1"), QStringLiteral("600"), QStringLiteral("60014"));
    position(pNow, 4.25, QStringLiteral("401"), z01, QStringLiteral("0"));
    position(pNow, 1, QStringLiteral("430"), 0, QStringLiteral("0"), QStringLiteral("750"), QStringLiteral("75023"));
    seed().commit();
    start();
    current(now);
    TdtmHistP& m = module();
    ASSERT_TRUE(m.BudgetResolution().has_value());

    THistLevels all;
    all.fill(true);
    const struct {
        const char* what;
        THistLevels levels;
    } cases[] = {
        {"every level", all},
        {"the window's levels", DefaultHistLevels()},
        {"group alone", only({hlGrPar})},
        {"paragraph alone", only({hlParagraf})},
        {"resolution alone", only({hlUchwala})},
        {"section alone", only({hlDzial})},
        {"chapter alone", only({hlRozdzial})},
        {"task alone", only({hlZadanie})},
        {"unit alone", only({hlJB})},
        {"source alone", only({hlZF})},
        {"group, resolution and source", only({hlGrPar, hlUchwala, hlZF})},
        {"task, unit and source", only({hlZadanie, hlJB, hlZF})},
        {"no level", THistLevels{}},
    };
    db::Connection& conn = seed();
    for (const auto& k : cases)
        for (bool parFirst : {true, false})
            for (bool folded : {false, true}) {
                const std::string what = std::string(k.what) + (parFirst ? ", paragraph first" : ", section first") + (folded ? ", folded" : "");
                THistOptions o;
                o.levels = k.levels;
                o.parFirst = parFirst;
                o.flow = QStringLiteral("W");
                if (folded) o.folded = m.BudgetResolution();
                ASSERT_NO_THROW(m.RefreshHistory(o)) << what;
                const THistStatement& s = m.HistStatement();
                db::Statement st(conn, s.text);
                st.bindAll(s.params);
                st.execute();
                data::DataSet& h = m.qryHistP;
                int r = 0;
                double total = 0;
                while (st.next()) {
                    ASSERT_LT(r, h.RecordCount()) << what;
                    for (int f = 0; f < h.FieldCount(); ++f) {
                        const data::Field& field = h.FieldAt(f);
                        if (field.Kind() != data::FieldKind::Data) continue;
                        const QVariant expected = st.value(st.columnIndex(field.FieldName()));
                        const QVariant got = h.ValueAt(r, f);
                        if (field.FieldName() == QLatin1String("WARTOSC")) {
                            EXPECT_NEAR(got.toDouble(), expected.toDouble(), 0.001) << what << " row " << r;
                            total += expected.toDouble();
                            continue;
                        }
                        // Texts that differ only in blanks at the end are one value to the
                        // engine: a sum over both may show either.
                        auto shown = [](const QVariant& v) {
                            QString t = v.toString();
                            while (t.endsWith(QLatin1Char(' '))) t.chop(1);
                            return t;
                        };
                        EXPECT_EQ(got.isNull(), expected.isNull()) << what << " row " << r << ' ' << field.FieldName().toStdString();
                        EXPECT_EQ(got.typeId(), expected.typeId()) << what << " row " << r << ' ' << field.FieldName().toStdString();
                        EXPECT_EQ(shown(got), shown(expected)) << what << " row " << r << ' ' << field.FieldName().toStdString();
                    }
                    ++r;
                }
                EXPECT_EQ(r, h.RecordCount()) << what;
                EXPECT_NEAR(m.SumaKwota, total, 0.001) << what;
            }
}

// Two versions of one task valid on the day after the resolution (written by another program or
// an exchange file; the register refuses them): the task's positions and financing rows count once,
// under the task's latest version, in every level and in the total. The figures by the test's own
// statements over the positions, without the tasks.
TEST_F(HistFixture, ATaskWithTwoVersionsValidOnTheDayCountsItsPositionsOnce)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2, QStringLiteral("U2"));
    const int school = task(QStringLiteral("SZ"), QStringLiteral("Szkoła"));
    TaskSpec renamed;
    renamed.idJb = seeded.unitAll;
    renamed.kod = QStringLiteral("SZ");
    renamed.nazwa = QStringLiteral("Szkoła Podstawowa");
    renamed.idZadania = school;
    renamed.idZhist = 2;
    renamed.datahOd = QDate(2011, 1, 1);
    AddTask(seed(), renamed);
    const int bg = AddFinancingSource(seed(), QStringLiteral("BG"));
    const int adopted = plan(budget);
    AddPositionSource(seed(), {position(adopted, 100, QStringLiteral("401"), school), school, bg, 100, QStringLiteral("2011")});
    position(adopted, 30, QStringLiteral("430"));
    const int linked = plan(now, 1);
    AddPositionSource(seed(), {position(linked, 7, QStringLiteral("401"), school), school, bg, 7, QStringLiteral("2011")});
    organ(now, {linked});
    seed().commit();
    start();
    current(now);
    const QVariantMap plans{{QStringLiteral("A"), adopted}, {QStringLiteral("L"), linked}};
    const double total = dm->DB.scalar(QStringLiteral("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE IDSPRAW IN (:A, :L)"), plans).toDouble();
    const double ofSchool =
        dm->DB.scalar(QStringLiteral("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE IDSPRAW IN (:A, :L) AND ID_ZADANIA = :Z"),
                      {{QStringLiteral("A"), adopted}, {QStringLiteral("L"), linked}, {QStringLiteral("Z"), school}})
            .toDouble();
    const double financed = dm->DB.scalar(QStringLiteral("SELECT SUM(k.KWOTA) FROM PB_ZADANIA_K k JOIN PB_BUDZET_J_POZ p ON p.IDD = k.IDD"
                                                         " WHERE p.IDSPRAW IN (:A, :L)"),
                                          plans)
                                .toDouble();
    const QString latest = dm->DB.scalar(QStringLiteral("SELECT FIRST 1 NAZWA FROM PB_ZADANIA WHERE ID_ZADANIA = :Z ORDER BY ID_ZHIST DESC"),
                                         {{QStringLiteral("Z"), school}})
                               .toString();
    auto money = [](double v) { return QString::number(v, 'f', 2); };
    expectLevelCases(module(), {
                                   {only({}), {QStringLiteral("NR_U")}, {QLatin1Char('=') + money(total)}, total},
                                   {only({hlZadanie}),
                                    {QStringLiteral("KOD_Z"), QStringLiteral("NAZWA_Z")},
                                    {QLatin1String("|=") + money(total - ofSchool), QStringLiteral("SZ|%1=%2").arg(latest, money(ofSchool))},
                                    total},
                                   {only({hlZF}),
                                    {QStringLiteral("KOD_ZRFIN")},
                                    {QStringLiteral("brak źródła=0.00"), QStringLiteral("BG=") + money(financed)},
                                    financed},
                               });
}
