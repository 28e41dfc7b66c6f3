// The print module of the cross-section on a real database: the statements per level, the level
// datasets and their groups located from the master row, the execution columns by level, the
// value columns of the budget print, and the report functions and variables the templates read.

#include "analysis/crosssection/StanDFixture.h"

#include "analysis/crosssection/StanDPrint.h"
#include "core/mainwindow/dmMain.h"
#include "platform/report/Report.h"
#include "support/PdfText.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <set>
#include <tuple>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::analysis;

namespace {

TStanDLevels levels(std::initializer_list<std::pair<TStanDKind, int>> on)
{
    TStanDLevels l{};
    for (auto [k, n] : on) l[size_t(k)] = n;
    return l;
}

TStanDRequest request(TStanDLevels l)
{
    TStanDRequest r;
    r.options.levels = l;
    r.options.flow = QStringLiteral("W");
    return r;
}

QVariant call(TStanDdruk& d, const char* name, const QVariant& arg)
{
    QVariant result;
    d.CallFunction(QString::fromLatin1(name).toUpper(), {arg}, result);
    return result;
}

QVariant variable(TStanDdruk& d, const char* name)
{
    QVariant v;
    EXPECT_TRUE(d.GetVariable(QString::fromLatin1(name), v)) << name;
    return v;
}

// The point sizes of the texts the report prints (prepared now).
std::set<double> printedSizes(report::Report& r)
{
    r.PrepareReport();
    std::set<double> sizes;
    for (int p = 0; p < r.PageCount(); ++p)
        for (const report::PreparedItem& it : r.Prepared().pages[size_t(p)].items)
            if (it.kind == report::PreparedItem::Text) sizes.insert(r.Prepared().fonts.at(size_t(it.font)).pointSizeF());
    return sizes;
}

// Every parameter the text names has a value.
void expectBound(const TStanDStatement& s)
{
    static const QRegularExpression param(QStringLiteral(":([A-Z_0-9]+)"));
    for (auto it = param.globalMatch(s.text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (name == QLatin1String("DRUK_ID_PWYK")) continue;  // set per document
        EXPECT_TRUE(s.params.contains(name)) << name.toStdString() << "\n" << s.text.toStdString();
    }
}

// The rows a dataset holds, every data field, texts without trailing blanks, amounts to the grosz;
// one line per row.
// One row of `ds`, the data fields of `fields` (the dataset itself where not given) by name.
QString rowOf(const data::DataSet& ds, int r, const data::DataSet* fields = nullptr)
{
    const data::DataSet& names = fields ? *fields : ds;
    QStringList cells;
    for (int f = 0; f < names.FieldCount(); ++f) {
        if (names.FieldAt(f).Kind() != data::FieldKind::Data) continue;
        const QString name = names.FieldAt(f).FieldName();
        const QVariant v = ds.ValueAt(r, ds.FieldByName(name).Index());
        cells << name + QLatin1Char('=')
                     + (v.isNull() ? QStringLiteral("null")
                        : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2)
                                                          : v.toString().trimmed());
    }
    return cells.join(QLatin1Char(' '));
}

std::string rowsOf(const data::DataSet& ds, const data::DataSet* fields = nullptr)
{
    QStringList rows;
    for (int r = 0; r < ds.RecordCount(); ++r) rows << rowOf(ds, r, fields);
    return rows.join(QLatin1Char('\n')).toStdString();
}

// The rows a level's own statement gives.
std::string statementRows(db::Connection& db, const data::QueryDataSet& level)
{
    data::QueryDataSet q(db, level.Sql());
    for (auto it = level.Params().cbegin(); it != level.Params().cend(); ++it) q.SetParam(it.key(), it.value());
    q.Open();
    return rowsOf(q);
}

class StanDDrukFixture : public StanDFixture {
protected:
    // Plans of 1 000 (801/80101/401), 500 (801/80101/430) and 70 (600/60016/401), a change of -40
    // on 430 at the current change resolution.
    int changeResolution()
    {
        AddParagraph(seed(), {QStringLiteral("401"), 0, QStringLiteral("Wynagrodzenia osobowe pracowników"), {}, QStringLiteral("W"),
                              QDate(2000, 1, 1), QDate(2080, 12, 31)},
                     true);
        const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
        const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U3"));
        const int p = plan(budget);
        position(p, 1000, QStringLiteral("401"));
        position(p, 500, QStringLiteral("430"));
        position(p, 70, QStringLiteral("401"), 0, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60016"));
        const int change = plan(now, 1);
        position(change, -40, QStringLiteral("430"));
        organ(now, {change});
        return now;
    }

    // The print prepared from the grids "Filtruj" read or by its statements; a refusal fails the
    // test with what the dialogs showed.
    bool prepared(TStanDPrint& print, bool fromGrid)
    {
        print.Druk.ReadFromGrid = fromGrid;
        if (print.Prepare(sourceDir() + QStringLiteral("/reports/"))) return true;
        ADD_FAILURE() << dialogs.texts().join(QLatin1Char('|')).toStdString();
        return false;
    }

    // The seeded rows committed, the module open at resolution `at`.
    TdtmStanD& openAt(int at)
    {
        seed().commit();
        open();
        current(at);
        return stanD();
    }

    struct TwoUnits {
        int now, firstPlan;
    };
    // A budget resolution of 2010 (`before` run once it exists) with the first unit's 900 on
    // 801/80101/401 and the second unit's 50 on 430, and an expected execution of 2010 of 700 and
    // 40 on those positions.
    TwoUnits twoUnitsWithExpectedExecution(const std::function<void()>& before = {})
    {
        const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8);
        if (before) before();
        const int proposal = plan(now, 1);
        position(proposal, 900);
        const int second = plan(now, 1, seeded.unitMarch05);
        position(second, 50, QStringLiteral("430"));
        organ(now, {proposal, second});
        const int doc = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
        const int docUnit = AddExpectedExecutionUnit(seed(), doc, seeded.unitAll, QStringLiteral("2010"));
        const int docUnit2 = AddExpectedExecutionUnit(seed(), doc, seeded.unitMarch05, QStringLiteral("2010"));
        AddExpectedExecutionPosition(seed(), {docUnit, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"),
                                              QStringLiteral("401"), QStringLiteral("0"), 0, 700});
        AddExpectedExecutionPosition(seed(), {docUnit2, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"),
                                              QStringLiteral("430"), QStringLiteral("0"), 0, 40});
        return {now, proposal};
    }
};

}  // namespace

// Dział, Rozdział, Paragraf: G3 (the master) by all three, G2 the sums of its rows by section and
// chapter, G1 by section, G0 the grand total; the group conditions and titles name the master;
// LocateGrupa puts G1 and G2 on the master row's groups.
TEST_F(StanDDrukFixture, ThreeLevelsStatementsDatasetsAndLocatedGroups)
{
    const int now = changeResolution();
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    TStanDPrint print(m);
    TStanDdruk& d = print.Druk;
    ASSERT_TRUE(m.Refresh(request(levels({{skDzial, 1}, {skRozdzial, 2}, {skPar, 3}}))));
    d.TakeOver();

    const QString change = QStringLiteral("SUM(CASE WHEN bj.ID_UCHWALY=:S_ID THEN poz.WARTOSC ELSE 0 END)");
    // A row without an amount (positions without a financing row) prints 0.
    const QString select = QStringLiteral("COALESCE(%1, 0) AS WARTOSC, COALESCE(SUM(CASE WHEN "
                                          "bj.ID_UCHWALY<>:S_ID THEN poz.WARTOSC ELSE 0 END), 0) AS WPLAN, CASE WHEN %1 > 0 THEN %1 ELSE 0 END AS "
                                          "ZWIEKSZENIE, CASE WHEN %1 < 0 THEN 0 - %1 ELSE 0 END AS ZMNIEJSZENIE\n")
                               .arg(change);
    // The grid's source: the chosen unit plans first, their positions through the keys.
    const QString source = d.Sql.fromBase;
    EXPECT_TRUE(source.startsWith(QStringLiteral("(SELECT DISTINCT bj2.IDSPRAW FROM PB_BUDZET_J bj2"))) << source.toStdString();
    EXPECT_TRUE(source.endsWith(QStringLiteral(
        ") wyb JOIN PB_BUDZET_J bj ON bj.IDSPRAW=wyb.IDSPRAW JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW"
        " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY")))
        << source.toStdString();
    const QString from = QStringLiteral("from\n") + source + QStringLiteral("\nwhere\n");
    const QString where = d.Sql.where;
    EXPECT_EQ(where.toStdString(), "poz.PRZEPLYW=:F_PRZEPLYW");
    // The master's rows; each group above them sums the rows it holds.
    const QString rows = QStringLiteral("select \npoz.DZIAL,\npoz.ROZDZIAL,\npoz.PAR,poz.PAR4,\n") + select + from + where +
                         QStringLiteral("\ngroup by\npoz.DZIAL,poz.ROZDZIAL,poz.PAR,poz.PAR4\n");
    const QString sums = QStringLiteral("COALESCE(SUM(r.WARTOSC), 0) AS WARTOSC, COALESCE(SUM(r.WPLAN), 0) AS WPLAN, "
                                        "COALESCE(SUM(r.ZWIEKSZENIE), 0) AS ZWIEKSZENIE, COALESCE(SUM(r.ZMNIEJSZENIE), 0) AS ZMNIEJSZENIE\nfrom\n(") +
                         rows + QStringLiteral(") r\n");
    const QStringList expected = {
        QStringLiteral("select \n") + sums,
        QStringLiteral("select \nr.DZIAL,\n") + sums + QStringLiteral("group by\nr.DZIAL\norder by\nr.DZIAL\n"),
        QStringLiteral("select \nr.DZIAL,\nr.ROZDZIAL,\n") + sums + QStringLiteral("group by\nr.DZIAL,r.ROZDZIAL\norder by\nr.DZIAL,r.ROZDZIAL\n"),
        rows + QStringLiteral("order by\npoz.DZIAL,poz.ROZDZIAL,poz.PAR,poz.PAR4\n"),
    };
    for (int n = 0; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(d.Sql.GetSQL(n).text.toStdString(), expected[size_t(n)].toStdString());
        expectBound(d.Sql.GetSQL(n));
    }
    EXPECT_TRUE(d.Sql.GetSQL(4).text.isEmpty());  // more levels than chosen

    d.TitleNames.fill(true);
    ASSERT_TRUE(d.PrepareData());
    EXPECT_EQ(d.MasterSource, &d.G(3));
    EXPECT_EQ(variable(d, "ILOSCGRUP").toInt(), 3);
    EXPECT_EQ(d.G(0).RecordCount(), 1);
    EXPECT_EQ(d.G(1).RecordCount(), 2);
    EXPECT_EQ(d.G(2).RecordCount(), 2);
    EXPECT_EQ(d.G(3).RecordCount(), 3);
    EXPECT_FALSE(d.G(4).Active());
    EXPECT_DOUBLE_EQ(d.G(0).FieldByName("WPLAN").AsFloat(), 1570);
    EXPECT_DOUBLE_EQ(d.G(0).FieldByName("WARTOSC").AsFloat(), -40);
    EXPECT_EQ(call(d, "GrupaCondition", 1).toString(), QStringLiteral("G3.\"DZIAL\""));
    EXPECT_EQ(call(d, "GrupaCondition", 3).toString(), QStringLiteral("G3.\"PAR\" + G3.\"PAR4\""));
    // The dash stands only before a name: a group without one ends with its code.
    EXPECT_EQ(call(d, "GrupaNazwa", 2).toString(),
              QStringLiteral("[G3.\"ROZDZIAL\"][IIF(Trim(ROZDZIAL_NAZWA) = '', '', ' - ' + Trim(ROZDZIAL_NAZWA))]"));
    EXPECT_EQ(call(d, "GrupaKod", 3).toString(), QStringLiteral("PAR"));
    EXPECT_EQ(call(d, "GrupaHeader", 1).toString(), QStringLiteral("Dział"));
    EXPECT_EQ(call(d, "GrupaHeaderWidth", 2).toInt(), 55);
    for (const char* f : {"GrupaKod", "GrupaCondition", "GrupaNazwa", "GrupaHeader", "GrupaHeaderWidth"})
        for (int k : {0, 4}) EXPECT_FALSE(call(d, f, k).isValid()) << f << k;  // left unset

    // The master on 801/80101/430: G1 on 801 (1 500 before, -40), G2 on 80101.
    ASSERT_TRUE(d.G(3).Locate(QStringLiteral("PAR"), QStringLiteral("430")));
    struct Case {
        int k;
        QVariant located;
    };
    for (const Case& c : std::vector<Case>{{0, QVariant()}, {1, true}, {2, true}, {3, true}, {4, false}}) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(call(d, "LocateGrupa", c.k), c.located);
    }
    EXPECT_EQ(d.G(1).FieldByName("DZIAL").AsString().trimmed(), QStringLiteral("801"));
    EXPECT_DOUBLE_EQ(d.G(1).FieldByName("WPLAN").AsFloat(), 1500);
    EXPECT_DOUBLE_EQ(d.G(1).FieldByName("WARTOSC").AsFloat(), -40);
    ASSERT_TRUE(d.G(3).Locate(QStringLiteral("DZIAL"), QStringLiteral("600")));
    EXPECT_EQ(call(d, "LocateGrupa", 1), QVariant(true));
    EXPECT_DOUBLE_EQ(d.G(1).FieldByName("WPLAN").AsFloat(), 70);
    EXPECT_EQ(call(d, "LocateGrupa", 2), QVariant(true));
    EXPECT_EQ(d.G(2).FieldByName("ROZDZIAL").AsString().trimmed(), QStringLiteral("60016"));
    EXPECT_EQ(variable(d, "PAR_NAZWA").toString(), QStringLiteral("Wynagrodzenia osobowe pracowników"));

    // A change resolution has no value columns.
    EXPECT_EQ(variable(d, "ILOSCKOLUMN").toInt(), 0);
    for (const char* c : {"TARVOR", "PWYK", "nieznana"}) {
        EXPECT_EQ(call(d, "KolumnaVisible", QString::fromLatin1(c)), QVariant(false));
        EXPECT_EQ(call(d, "KolumnaHeader", QString::fromLatin1(c)).toString(), QString());
        EXPECT_EQ(call(d, "KolumnaWidth", QString::fromLatin1(c)).toDouble(), 0.0);
    }
    // No execution columns in change mode.
    EXPECT_FALSE(call(d, "PWyk", 1).isValid());
    EXPECT_FALSE(call(d, "Wyk", 0).isValid());
    d.CloseData();
    EXPECT_FALSE(d.G(0).Active());
}

// No level: G0 alone is opened and is the master; no group shows.
TEST_F(StanDDrukFixture, NoLevelOnlyTheGrandTotal)
{
    const int now = changeResolution();
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    TStanDPrint print(m);
    TStanDdruk& d = print.Druk;
    // The window's level variables follow the kinds chosen, wherever the user numbered them.
    struct Case {
        TStanDLevels levels;
        std::array<bool, 5> expected;  // dzial, rozdzial, paragraf, jb, zf
    };
    for (const Case& c : std::vector<Case>{{levels({}), {false, false, false, false, false}},
                                           {levels({{skPar, 1}, {skDzial, 2}}), {true, false, true, false, false}},
                                           {levels({{skZF, 1}, {skJB, 2}, {skRozdzial, 3}}), {false, true, false, true, true}}}) {
        ASSERT_TRUE(m.Refresh(request(c.levels)));
        int i = 0;
        for (const char* name : {"dzial", "rozdzial", "paragraf", "jb", "zf"}) {
            QVariant v;
            ASSERT_TRUE(print.WindowVariable(QLatin1String(name), v));
            EXPECT_EQ(v.toBool(), c.expected[size_t(i++)]) << name;
        }
    }
    ASSERT_TRUE(m.Refresh(request(levels({}))));
    d.TakeOver();
    ASSERT_TRUE(d.PrepareData());
    EXPECT_EQ(d.MasterSource, &d.G(0));
    EXPECT_EQ(variable(d, "ILOSCGRUP").toInt(), 0);
    EXPECT_EQ(call(d, "GrupaVisible", 1), QVariant(false));
    EXPECT_EQ(call(d, "LocateGrupa", 1), QVariant(false));
    for (int k = 1; k < 8; ++k) EXPECT_FALSE(d.G(k).Active()) << k;
    EXPECT_DOUBLE_EQ(d.G(0).FieldByName("WPLAN").AsFloat(), 1570);
}

// The paragraph-group level at 2 under "Wybrane" groups: G1 has no group join and reads the
// chosen groups from the positions' paragraphs, G2 and deeper join the groups and keep the direct
// condition; a paragraph in two groups counts once in G1 and G0.
TEST_F(StanDDrukFixture, GroupLevelAtTwoReplacesTheDirectConditionAboveIt)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    ParagraphGroupSpec g;
    g.kod = g.nazwa = QStringLiteral("GA");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    g.kod = g.nazwa = QStringLiteral("GB");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    g.kod = g.nazwa = QStringLiteral("GC");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("430"));
    const int p = plan(budget);
    position(p, 100, QStringLiteral("401"));
    position(p, 8, QStringLiteral("430"));
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    m.Panel.SetWybrane(ckGrPar, true);
    const auto& dict = m.Panel.Pair(ckGrPar).dictionary;
    for (int i = 0; i < int(dict.size()); ++i) m.Panel.SetChecked(ckGrPar, i, true);
    TStanDPrint print(m);
    TStanDdruk& d = print.Druk;
    ASSERT_TRUE(m.Refresh(request(levels({{skDzial, 1}, {skGrPar, 2}, {skPar, 3}}))));
    d.TakeOver();
    ASSERT_FALSE(d.Sql.grParDirect.isEmpty());
    const QString direct = d.Sql.grParDirect.trimmed(), subquery = d.Sql.grParSubquery.trimmed();
    struct Case {
        int n;
        bool join, direct;
    };
    for (const Case& c : std::vector<Case>{{0, false, false}, {1, false, false}, {2, true, true}, {3, true, true}}) {
        SCOPED_TRACE(c.n);
        const TStanDStatement st = d.Sql.GetSQL(c.n);
        EXPECT_EQ(st.text.contains(QLatin1String("PB_GRUPY_PAR par")), c.join);
        EXPECT_EQ(st.text.contains(direct), c.direct);
        EXPECT_EQ(st.text.contains(subquery), !c.direct);
        expectBound(st);
    }
    d.dictGrPar = true;  // the window's step: the group level is printed
    ASSERT_TRUE(d.PrepareData());
    EXPECT_EQ(variable(d, "LPGRUPYPARAGRAFOW").toInt(), 2);
    EXPECT_DOUBLE_EQ(d.G(0).FieldByName("WPLAN").AsFloat(), 108);
    EXPECT_DOUBLE_EQ(d.G(1).FieldByName("WPLAN").AsFloat(), 108);
    EXPECT_EQ(d.LevelRows(2).RecordCount(), 3);  // GA, GB, GC under 801
    // The group's code from the dictionary, the master's group located in G2.
    ASSERT_TRUE(d.G(3).Locate(QStringLiteral("PAR"), QStringLiteral("430")));
    EXPECT_EQ(variable(d, "GRPAR_KOD").toString(), QStringLiteral("GC"));
    EXPECT_EQ(call(d, "LocateGrupa", 2), QVariant(true));
    EXPECT_DOUBLE_EQ(d.LevelRows(2).FieldByName("WPLAN").AsFloat(), 8);
}

// Budget mode with the unit level and both documents: the execution statements read the
// document's unit, PWyk/Wyk give the unit's figure, the total from PWykG0; value columns and their
// widths by font size; the source level switches the execution off.
TEST_F(StanDDrukFixture, BudgetUnitLevelExecutionAndValueColumns)
{
    const int proposal10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2009, 11, 15), 8);
    const int now = twoUnitsWithExpectedExecution([&] { position(planOf(QStringLiteral("2010"), proposal10), 800); }).now;
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    TStanDPrint print(m);
    TStanDdruk& d = print.Druk;
    TStanDRequest r = request(levels({{skJB, 1}, {skPar, 2}}));
    r.options.plan1 = r.options.planPoZ = true;
    r.options.planPoZDate = QDate(2010, 6, 30);
    r.przWyk = r.wyk = true;
    ASSERT_TRUE(m.Refresh(r));
    ASSERT_TRUE(m.PWykOn());
    print.TakeOver();
    for (int n = 0; n <= 2; ++n) expectBound(d.Sql.GetPWykSQL(n));
    EXPECT_TRUE(d.Sql.GetPWykSQL(1).text.contains(QStringLiteral("select \npwj.ID_JB,\n")));
    EXPECT_TRUE(d.Sql.GetPWykSQL(1).text.contains(QStringLiteral("group by\npwj.ID_JB\n")));
    EXPECT_TRUE(d.Sql.GetSQL(1).text.contains(QStringLiteral("select \nbj.ID_JB,\n")));
    EXPECT_FALSE(d.Sql.GetPWykSQL(1).text.contains(QStringLiteral("having")));
    print.Options.rozmiarCz = QStringLiteral("9");
    ASSERT_TRUE(print.Prepare(sourceDir() + QStringLiteral("/reports/")));

    // The master on the second unit's 430: its unit's figure 40, the total 740.
    ASSERT_TRUE(d.G(2).Locate(QStringLiteral("PAR"), QStringLiteral("430")));
    EXPECT_DOUBLE_EQ(call(d, "PWyk", 1).toDouble(), 40);
    EXPECT_DOUBLE_EQ(call(d, "PWyk", 2).toDouble(), 40);
    EXPECT_DOUBLE_EQ(call(d, "Wyk", 1).toDouble(), 40);
    EXPECT_DOUBLE_EQ(call(d, "PWyk", 0).toDouble(), 740);
    EXPECT_DOUBLE_EQ(call(d, "PWyk", 3).toDouble(), 0);  // past the levels
    EXPECT_EQ(variable(d, "JB_KOD").toString(), QStringLiteral("JB02"));
    ASSERT_TRUE(d.G(2).Locate(QStringLiteral("PAR"), QStringLiteral("401")));
    EXPECT_DOUBLE_EQ(call(d, "PWyk", 1).toDouble(), 700);
    EXPECT_EQ(variable(d, "JB_KOD").toString(), QStringLiteral("JB01"));

    // Value columns in their order with the size-9 widths.
    QStringList columns;
    for (d.Kolumny.First(); !d.Kolumny.Eof(); d.Kolumny.Next())
        columns << d.Kolumny.FieldByName("POLE").AsString() + QLatin1Char('=') + QString::number(d.Kolumny.FieldByName("WIDTH").AsFloat());
    // "112,50" (900 over 800) does not fit the 44 pixels of a percentage: its column takes what it needs.
    EXPECT_EQ(columns, (QStringList{QStringLiteral("TARVOR=110"), QStringLiteral("PLANUBR=110"), QStringLiteral("PLANUBRND=110"),
                                    QStringLiteral("PROCENT=52"), QStringLiteral("PWYK=110"), QStringLiteral("PROCPWYK=44"),
                                    QStringLiteral("WYK=110")}));
    EXPECT_EQ(variable(d, "ILOSCKOLUMN").toInt(), 7);
    EXPECT_EQ(call(d, "KolumnaHeader", QStringLiteral("PWYK")).toString(), QStringLiteral("Przewidywane\nwykonanie w 2010"));
    EXPECT_EQ(call(d, "KolumnaVisible", QStringLiteral("PLANR_2")), QVariant(false));
    // Everything in the chosen size but the title (14) and the column captions (8, the value
    // columns' 6.5).
    EXPECT_EQ(printedSizes(d.frxReport), (std::set<double>{6.5, 8, 9, 14}));
    print.Finish();

    // Font sizes: any text but "9" and "10" counts as 8.
    struct Size {
        const char* text;
        double plain, percent;
    };
    for (const Size& s : std::vector<Size>{{"8", 98, 38}, {"9", 110, 44}, {"10", 119, 48}, {"12", 98, 38}, {"x", 98, 38}}) {
        SCOPED_TRACE(s.text);
        d.ClearKolumny(QString::fromLatin1(s.text));
        d.AddKolumna(1, QStringLiteral("TARVOR"), QStringLiteral("Plan"));
        d.AddKolumna(2, QStringLiteral("PROCENT"), QStringLiteral("%"));
        EXPECT_EQ(call(d, "KolumnaWidth", QStringLiteral("TARVOR")).toDouble(), s.plain);
        EXPECT_EQ(call(d, "KolumnaWidth", QStringLiteral("PROCENT")).toDouble(), s.percent);
    }

    // The source level: no execution statements, PWyk and Wyk null.
    TStanDRequest source = r;
    source.options.levels = levels({{skZF, 1}});
    ASSERT_TRUE(m.Refresh(source));
    print.TakeOver();
    ASSERT_TRUE(print.Prepare(sourceDir() + QStringLiteral("/reports/")));
    EXPECT_FALSE(d.PWykG(0).Active());
    EXPECT_FALSE(call(d, "PWyk", 1).isValid());
    EXPECT_FALSE(call(d, "Wyk", 0).isValid());
    EXPECT_EQ(call(d, "KolumnaVisible", QStringLiteral("PWYK")), QVariant(false));
    print.Finish();
}

// The budget print's plan columns sum each plan's positions by marks worked out once a plan (its
// year, the year before by its resolution's kind and by the chosen date, two years before): every
// level holds the rows that the statements telling the columns apart per position give, for plans
// of each kind, with zero rows hidden or not.
TEST_F(StanDDrukFixture, TheBudgetLevelsSumThePlansAsTheirPositionsYearsAndResolutionsGive)
{
    const int adopted10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2009, 12, 20), 8);
    const int change10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("KP"), 9, QDate(2010, 3, 1), 1);
    const int late10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("KP"), 9, QDate(2010, 9, 1), 1, 2);
    const int proposed10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2009, 11, 15), 0);
    const int adopted09 = resolutionOf(QStringLiteral("2009"), QStringLiteral("PB"), 9, QDate(2008, 12, 20), 8);
    const int now = twoUnitsWithExpectedExecution([&] {
                        position(planOf(QStringLiteral("2010"), adopted10), 800);
                        position(planOf(QStringLiteral("2010"), adopted10), 60, QStringLiteral("430"));
                        position(planOf(QStringLiteral("2010"), change10), 30);
                        position(planOf(QStringLiteral("2010"), late10), -20);
                        position(planOf(QStringLiteral("2010"), late10), 5, QStringLiteral("401"), 0, QStringLiteral("0"),
                                 QStringLiteral("600"), QStringLiteral("60016"));
                        position(planOf(QStringLiteral("2010"), proposed10), 7);
                        position(planOf(QStringLiteral("2010"), proposed10, 1), 11);  // not adopted: no column
                        position(planOf(QStringLiteral("2009"), adopted09), 400);
                        position(planOf(QStringLiteral("2009"), adopted09), 0, QStringLiteral("430"));
                        // Nothing in the year nor the year before: hidden with the zero rows.
                        position(planOf(QStringLiteral("2009"), adopted09), 9, QStringLiteral("401"), 0, QStringLiteral("0"),
                                 QStringLiteral("600"), QStringLiteral("60095"));
                    }).now;
    TdtmStanD& m = openAt(now);
    TStanDPrint print(m);
    TStanDdruk& d = print.Druk;
    struct Case {
        const char* name;
        TStanDLevels levels;
        bool plan1, planPoZ, plan2, hideZero;
    };
    for (const Case& c : std::vector<Case>{
             {"every column", levels({{skDzial, 1}, {skPar, 2}}), true, true, true, false},
             {"no column of the years before", levels({{skJB, 1}, {skPar, 2}}), false, false, false, false},
             {"the date column only, zero rows hidden", levels({{skPar, 1}, {skRozdzial, 2}}), false, true, false, true},
             {"every column, zero rows hidden", levels({{skDzial, 1}, {skRozdzial, 2}, {skPar, 3}}), true, true, true, true},
         }) {
        SCOPED_TRACE(c.name);
        TStanDRequest r = request(c.levels);
        r.options.plan1 = c.plan1;
        r.options.planPoZ = c.planPoZ;
        r.options.plan2 = c.plan2;
        r.options.planPoZDate = QDate(2010, 6, 30);
        r.options.hideZero = c.hideZero;
        ASSERT_TRUE(m.Refresh(r));
        d.TakeOver();
        // The same statements with the columns told apart per position.
        TStanD_budowaSQL perPosition = d.Sql;
        const THistContext ctx = m.Context();
        const TStanDStatement source = StanDPlanSource(ctx, r.options, TStanDPlans::Budget);
        const TStanDStatement columns = StanDValueColumns(ctx, r.options, true);
        const TStanDStatement having = StanDHaving(ctx, r.options, true);
        perPosition.fromBase = source.text;
        perPosition.columns = columns.text.trimmed();
        perPosition.having = having.text.trimmed().mid(having.text.isEmpty() ? 0 : 6).trimmed();
        for (const TStanDStatement* st : {&source, &columns, &having}) perPosition.params.insert(st->params);
        EXPECT_FALSE(d.Sql.fromBase.contains(QStringLiteral("PB_UCHWALY u "))) << d.Sql.fromBase.toStdString();
        for (int n = 0; n <= d.LevelCount(); ++n) {
            SCOPED_TRACE(n);
            expectBound(d.Sql.GetSQL(n));
            const TStanDStatement ours = d.Sql.GetSQL(n), theirs = perPosition.GetSQL(n);
            data::QueryDataSet marked(dm->DB, ours.text), expected(dm->DB, theirs.text);
            for (auto [q, st] : {std::pair{&marked, &ours}, std::pair{&expected, &theirs}}) {
                for (auto it = st->params.cbegin(); it != st->params.cend(); ++it) q->SetParam(it.key(), it.value());
                q->Open();
            }
            EXPECT_EQ(rowsOf(marked), rowsOf(expected));
            EXPECT_GT(marked.RecordCount(), 0);
        }
    }
}

// The templates ask for a master row's groups as the pages go down the master, but the master
// may stand anywhere (a repeated header, a test, a window): forward, backward and by jumps, every
// row finds its own unit group and its execution figures, also a row whose group no execution
// document holds (its figure 0, not the neighbour's).
TEST_F(StanDDrukFixture, EveryMasterRowFindsItsGroupsWhereverTheMasterWalks)
{
    const TwoUnits units = twoUnitsWithExpectedExecution();
    const int now = units.now;
    position(units.firstPlan, 300, QStringLiteral("430"));  // no execution document holds it
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    TStanDPrint print(m);
    TStanDdruk& d = print.Druk;
    TStanDRequest r = request(levels({{skJB, 1}, {skPar, 2}}));
    r.przWyk = true;
    ASSERT_TRUE(m.Refresh(r));
    ASSERT_TRUE(m.PWykOn());
    print.TakeOver();
    ASSERT_TRUE(print.Prepare(sourceDir() + QStringLiteral("/reports/")));
    data::DataSet& master = *d.MasterSource;
    ASSERT_EQ(master.RecordCount(), 3);

    // Per master row (units, then paragraphs): its unit's plan and the expected execution of the
    // unit and of the row.
    struct Row {
        double unitPlan, unitExecution, execution;
    };
    std::vector<Row> expected(3);
    for (int i = 0; i < 3; ++i) {
        master.MoveToIndex(i);
        const bool first = master.FieldByName("ID_JB").AsInteger() == seeded.unitAll;
        const bool p401 = master.FieldByName("PAR").AsString().trimmed() == QLatin1String("401");
        expected[size_t(i)] = first ? Row{1200, 700, p401 ? 700.0 : 0.0} : Row{50, 40, 40};
    }
    for (const std::vector<int>& walk : std::vector<std::vector<int>>{{0, 1, 2}, {2, 1, 0}, {0, 2, 1, 1, 0, 2}}) {
        for (int i : walk) {
            SCOPED_TRACE(testing::Message() << "row " << i);
            master.MoveToIndex(i);
            // Asked twice for one row, as a line's cells ask.
            for (int again = 0; again < 2; ++again) {
                ASSERT_EQ(call(d, "LocateGrupa", 1), QVariant(true));
                EXPECT_EQ(d.G(1).FieldByName("ID_JB").AsInteger(), master.FieldByName("ID_JB").AsInteger());
                EXPECT_DOUBLE_EQ(d.G(1).FieldByName("TARVOR").AsFloat(), expected[size_t(i)].unitPlan);
                EXPECT_DOUBLE_EQ(call(d, "PWyk", 1).toDouble(), expected[size_t(i)].unitExecution);
                EXPECT_DOUBLE_EQ(call(d, "PWyk", 2).toDouble(), expected[size_t(i)].execution);
            }
        }
    }
    print.Finish();
}

// The change print and its parent-task variant print every text in the font size of the print
// options but the title (14) and the column captions (8, so that they fit their columns); a size
// that is no number leaves the page's 8.
TEST_F(StanDDrukFixture, TheChangePrintsTakeTheChosenFontSize)
{
    const int now = changeResolution();
    const int parent = AddTask(seed(), {seeded.unitAll, QStringLiteral("ZN1"), QStringLiteral("Drogi gminne"), 1, 0, {2001, 1, 1},
                                        {2080, 12, 31}, 0, 0, 0});
    TaskSpec child{seeded.unitAll, QStringLiteral("Z1"), QStringLiteral("Remont drogi A")};
    child.zadParent = parent;
    position(plan(resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 9), 1, 0)), 300, QStringLiteral("427"), AddTask(seed(), child));
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    struct Case {
        const char* size;
        double expected;
    };
    for (const bool parents : {false, true})
        for (const Case& c : std::vector<Case>{{"8", 8}, {"9", 9}, {"10", 10}, {"x", 8}, {"", 8}}) {
            SCOPED_TRACE(std::string(c.size) + (parents ? " parent tasks" : ""));
            TStanDPrint print(m);
            print.Options.rozmiarCz = QString::fromLatin1(c.size);
            TStanDRequest r = request(parents ? levels({{skZadanie, 1}, {skPar, 2}}) : levels({{skDzial, 1}, {skRozdzial, 2}, {skPar, 3}}));
            r.options.parentTasks = parents;
            ASSERT_TRUE(m.Refresh(r));
            print.TakeOver();
            ASSERT_TRUE(print.Prepare(sourceDir() + QStringLiteral("/reports/"))) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(print.ParentVariant(), parents);
            EXPECT_EQ(printedSizes(print.Chosen()), (std::set<double>{8, c.expected, 14}));
            print.Finish();
        }
}

// A statement the server refuses: the grouping error with its text, the datasets closed. Read by
// its statements every level fails; taken from the grid the level above the paragraph groups is
// still read by its own statement, and fails there.
TEST_F(StanDDrukFixture, AFailedPreparationShowsItsErrorAndClosesTheDatasets)
{
    const int now = changeResolution();
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    for (const bool fromGrid : {false, true}) {
        SCOPED_TRACE(fromGrid ? "from the grid" : "by its statements");
        TStanDPrint print(m);
        print.Druk.ReadFromGrid = fromGrid;
        ASSERT_TRUE(m.Refresh(request(fromGrid ? levels({{skDzial, 1}, {skGrPar, 2}}) : levels({{skDzial, 1}}))));
        print.TakeOver();
        print.Druk.Sql.where += QStringLiteral(" AND NO_SUCH_COLUMN = 1");
        const qsizetype shown = dialogs.texts().size();
        EXPECT_FALSE(print.Prepare(sourceDir() + QStringLiteral("/reports/")));
        ASSERT_GT(dialogs.texts().size(), shown);
        EXPECT_TRUE(dialogs.texts().last().startsWith(QStringLiteral("Błąd w trakcie grupowania danych na potrzeby wydruku.\n\n")))
            << dialogs.texts().last().toStdString();
        for (int k = 0; k < 8; ++k) EXPECT_FALSE(print.Druk.G(k).Active()) << k;
    }
}

// The printed text of small prints, compared with golden files (TARVO_UPDATE_GOLDEN=1 rewrites
// them after a deliberate change): the change mode at three levels, the budget mode with both
// execution columns and the unit names off, the parent-task variant of the change mode.
TEST_F(StanDDrukFixture, PrintedTextOfTheThreeKindsOfPrint)
{
    // Change: the change resolution's plans, a parent task with two tasks at 80101/401.
    const int now = changeResolution();
    const int parent = AddTask(seed(), {seeded.unitAll, QStringLiteral("ZN1"), QStringLiteral("Drogi gminne"), 1, 0, {2001, 1, 1},
                                        {2080, 12, 31}, 0, 0, 0});
    TaskSpec child{seeded.unitAll, QStringLiteral("Z1"), QStringLiteral("Remont drogi A")};
    child.zadParent = parent;
    const int taskA = AddTask(seed(), child);
    child.kod = QStringLiteral("Z2");
    child.nazwa = QStringLiteral("Remont drogi B");
    const int taskB = AddTask(seed(), child);
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 9), 1, 0);
    const int p = plan(budget);
    position(p, 300, QStringLiteral("427"), taskA);
    position(p, 200, QStringLiteral("427"), taskB);
    // Budget: the proposal of the year with both documents of the year before.
    const int proposal = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8, QStringLiteral("P11"));
    const int unitPlan = plan(proposal, 1);
    position(unitPlan, 1100, QStringLiteral("401"));
    const int unitPlan2 = plan(proposal, 1, seeded.unitMarch05);
    position(unitPlan2, 60, QStringLiteral("430"));
    organ(proposal, {unitPlan, unitPlan2});
    const int doc = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    AddExpectedExecutionPosition(seed(), {AddExpectedExecutionUnit(seed(), doc, seeded.unitAll, QStringLiteral("2010")), QStringLiteral("W"),
                                          QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0"), 0, 990});
    AddExpectedExecutionPosition(seed(), {AddExpectedExecutionUnit(seed(), doc, seeded.unitMarch05, QStringLiteral("2010")),
                                          QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("430"),
                                          QStringLiteral("0"), 0, 45});
    seed().commit();
    open();

    const QString folder = sourceDir() + QStringLiteral("/reports/");
    const QString golden = sourceDir() + QStringLiteral("/tests/analysis/crosssection/golden/");
    QTemporaryDir dir;
    auto printed = [&](TStanDPrint& print, const char* name) {
        EXPECT_TRUE(print.Prepare(folder)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QString pdf = QDir(dir.path()).filePath(QLatin1String(name) + QStringLiteral(".pdf"));
        print.Chosen().ExportPdf(pdf);
        print.Finish();
        ExpectGoldenText(golden + QLatin1String(name) + QStringLiteral(".txt"), PdfText(pdf));
    };
    {
        current(now);
        TdtmStanD& m = stanD();
        TStanDPrint print(m);
        print.today = [] { return QDate(2011, 4, 20); };
        ASSERT_TRUE(m.Refresh(request(levels({{skDzial, 1}, {skRozdzial, 2}, {skPar, 3}}))));
        print.TakeOver();
        printed(print, "stand_change_three_levels");
        TStanDRequest parents = request(levels({{skZadanie, 1}, {skPar, 2}}));
        parents.options.parentTasks = true;
        ASSERT_TRUE(m.Refresh(parents));
        print.TakeOver();
        printed(print, "stand_parent_tasks_change");
        EXPECT_TRUE(print.ParentVariant());
        ReleaseDtmStanD();
    }
    {
        current(proposal);
        TdtmStanD& m = stanD();
        ASSERT_TRUE(m.BudgetMode());
        TStanDPrint print(m);
        print.today = [] { return QDate(2010, 11, 20); };
        print.Options.njb = false;
        print.Options.rozmiarCz = QStringLiteral("8");
        TStanDRequest r = request(levels({{skDzial, 1}, {skJB, 2}, {skPar, 3}}));
        r.przWyk = r.wyk = true;
        ASSERT_TRUE(m.Refresh(r));
        ASSERT_TRUE(m.PWykOn());
        print.TakeOver();
        printed(print, "stand_budget_execution");
    }
}

// The levels above the master are summed from its rows rather than read again: each level's rows
// (and each execution level's) are those its own statement gives, in its order, for choices that
// leave rows out of the master ("Zmienione", "Ukryj pozycje zerowe"), put zero rows and
// nulls in it, or place the paragraph-group level between the others.
TEST_F(StanDDrukFixture, EachLevelHoldsTheRowsOfItsOwnStatement)
{
    const int now = changeResolution();
    const int p = plan(resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1), 1, 1));
    position(p, 25, QStringLiteral("401"), 0, QStringLiteral("1"), QStringLiteral("600"), QStringLiteral("60016"));
    position(p, -25, QStringLiteral("401"), 0, QStringLiteral("1"), QStringLiteral("600"), QStringLiteral("60016"));
    position(p, 3, QStringLiteral("430"), 0, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60095"));
    ParagraphGroupSpec g;
    g.kod = g.nazwa = QStringLiteral("GA");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    g.kod = g.nazwa = QStringLiteral("GB");
    const int gb = AddParagraphGroup(seed(), g);
    AddGroupParagraph(seed(), gb, QStringLiteral("401"));
    AddGroupParagraph(seed(), gb, QStringLiteral("430"));
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    TStanDPrint print(m);
    TStanDdruk& d = print.Druk;

    struct Case {
        const char* name;
        TStanDLevels levels;
        bool zmienione, hideZero;
        int oneRowGroups;  // the level whose every group is one master row (0: none)
    };
    for (const Case& c : std::vector<Case>{
             {"section, chapter, paragraph", levels({{skDzial, 1}, {skRozdzial, 2}, {skPar, 3}}), false, false, 0},
             {"hide zero rows", levels({{skDzial, 1}, {skPar, 2}, {skRozdzial, 3}}), false, true, 2},
             {"changed rows only", levels({{skRozdzial, 1}, {skPar, 2}}), true, false, 1},
             {"task and unit", levels({{skJB, 1}, {skDzial, 2}, {skZadanie, 3}}), false, false, 2},
             {"paragraph group between", levels({{skDzial, 1}, {skGrPar, 2}, {skPar, 3}}), false, false, 0},
             {"paragraph group first", levels({{skGrPar, 1}, {skDzial, 2}, {skPar, 3}}), false, false, 0},
             {"each chapter's paragraph in one section", levels({{skRozdzial, 1}, {skPar, 2}, {skDzial, 3}}), false, false, 2},
         }) {
        SCOPED_TRACE(c.name);
        TStanDRequest r = request(c.levels);
        r.options.zmienione = c.zmienione;
        r.options.hideZero = c.hideZero;
        ASSERT_TRUE(m.Refresh(r));
        d.TakeOver();
        ASSERT_TRUE(d.PrepareData());
        data::DataSet& master = *d.MasterSource;
        for (int k = 0; k <= d.LevelCount(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(d.G(k).Active());
            // A level of one master row a group keeps no rows: the master's answer for it.
            const bool fromMaster = c.oneRowGroups > 0 && k == c.oneRowGroups;
            EXPECT_EQ(&d.LevelRows(k), fromMaster ? &master : static_cast<data::DataSet*>(&d.G(k)));
            if (fromMaster) EXPECT_EQ(d.G(k).RecordCount(), 0);
            const std::string own = statementRows(dm->DB, d.G(k));
            EXPECT_EQ(rowsOf(d.LevelRows(k), &d.G(k)), own);
            if (k == 0 || k == d.LevelCount()) continue;
            // What each master row prints of the level: the group the templates locate.
            const QStringList ownRows = QString::fromStdString(own).split(QLatin1Char('\n'));
            for (int row = 0; row < master.RecordCount(); ++row) {
                master.MoveToIndex(row);
                QVariant located;
                d.CallFunction(QStringLiteral("LOCATEGRUPA"), {k}, located);
                ASSERT_TRUE(located.toBool()) << row;
                data::DataSet& level = d.LevelRows(k);
                EXPECT_TRUE(ownRows.contains(rowOf(level, level.CurrentIndex(), &d.G(k)))) << row;
                const TStanD_GrupaLocate locate(d, k, &level);
                for (const QString& key : locate.KeyFields())
                    EXPECT_EQ(level.FieldByName(key).AsString(), master.FieldByName(key).AsString()) << row;
            }
            master.First();
        }
        d.CloseData();
    }
}

// Each master row prints of every execution level the sum of the document's positions under the
// row's group, each position once (above the paragraph groups a paragraph of two groups counts
// once): a unit of the document without a plan and a paragraph the plan has not under a section
// stand in master rows of their own and count in their groups and the total; a row the document
// does not hold prints 0. The figures by hand from the document's positions read by the test.
TEST_F(StanDDrukFixture, EachMasterRowPrintsTheDocumentsPositionsItsGroupsShow)
{
    const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8);
    const int proposal = plan(now, 1);
    position(proposal, 900);
    position(proposal, 30, QStringLiteral("430"), 0, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60016"));
    position(proposal, 5, QStringLiteral("401"), 0, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60016"));  // no document holds it
    organ(now, {proposal});
    // Paragraph 401 in two groups, 430 in one.
    ParagraphGroupSpec g;
    for (const auto& [kod, par] : std::vector<std::pair<const char*, const char*>>{{"GA", "401"}, {"GB", "401"}, {"GC", "430"}}) {
        g.kod = QLatin1String(kod);
        AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QLatin1String(par));
    }
    const int doc = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    const int docUnit = AddExpectedExecutionUnit(seed(), doc, seeded.unitAll, QStringLiteral("2010"));
    const int docUnit2 = AddExpectedExecutionUnit(seed(), doc, seeded.unitMarch05, QStringLiteral("2010"));
    for (const auto& [unit, dzial, rozdzial, par, amount] :
         std::vector<std::tuple<int, const char*, const char*, const char*, double>>{{docUnit, "801", "80101", "401", 700},
                                                                                    {docUnit, "801", "80101", "430", 15},
                                                                                    {docUnit, "600", "60016", "430", 12},
                                                                                    {docUnit2, "801", "80101", "401", 40}})
        AddExpectedExecutionPosition(seed(), {unit, QStringLiteral("W"), QLatin1String(dzial), QLatin1String(rozdzial), QLatin1String(par),
                                              QStringLiteral("0"), 0, amount});
    seed().commit();
    open();
    current(now);
    TdtmStanD& m = stanD();
    TStanDPrint print(m);
    TStanDdruk& d = print.Druk;
    // The document's positions with their keys and the paragraph groups of their paragraphs.
    struct TDocPosition {
        QHash<QString, QString> key;
        QSet<QString> groups;
        double amount;
    };
    std::vector<TDocPosition> positions;
    {
        QHash<QString, QSet<QString>> groupsOf;
        db::Statement g(dm->DB, QStringLiteral("SELECT gp.PAR, gp.ID_GRPAR FROM PB_GRUPY_PAR gp"));
        g.execute();
        while (g.next()) groupsOf[g.value(0).toString().trimmed()].insert(g.value(1).toString());
        db::Statement p(dm->DB, QStringLiteral("SELECT pwj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.WARTOSC FROM PB_PWYK_J_POZ poz"
                                               " JOIN PB_PWYK_J pwj ON pwj.ID_PWYK_J = poz.ID_PWYK_J WHERE pwj.ID_PWYK = :D"));
        p.bind(QStringLiteral("D"), doc);
        p.execute();
        while (p.next()) {
            TDocPosition d;
            const char* names[] = {"ID_JB", "DZIAL", "ROZDZIAL", "PAR", "PAR4"};
            for (int c = 0; c < 5; ++c) d.key.insert(QLatin1String(names[c]), p.value(c).toString().trimmed());
            d.groups = groupsOf.value(d.key.value(QStringLiteral("PAR")));
            d.amount = p.value(5).toDouble();
            positions.push_back(d);
        }
    }
    // The third: the levels above the paragraph groups read from their own statements, the group
    // level summed from the deepest rows, a paragraph of two groups counted under each.
    for (const TStanDLevels& l : {levels({{skDzial, 1}, {skJB, 2}, {skPar, 3}}), levels({{skJB, 1}, {skRozdzial, 2}}),
                                  levels({{skDzial, 1}, {skGrPar, 2}, {skPar, 3}})}) {
        TStanDRequest r = request(l);
        r.przWyk = r.wyk = true;
        ASSERT_TRUE(m.Refresh(r));
        ASSERT_TRUE(m.PWykOn() && m.WykOn());
        d.TakeOver();
        ASSERT_TRUE(d.PrepareData());
        data::DataSet& master = *d.MasterSource;
        ASSERT_GE(master.RecordCount(), 2);
        // The key fields of the levels in their order.
        QStringList fields;
        for (int k = 1; k <= d.LevelCount(); ++k) {
            d.GoToGrupa(k);
            const QString kind = d.Grupy.FieldByName("NAZWA").AsString();
            if (kind == QLatin1String("PAR")) fields << QStringLiteral("PAR;PAR4");
            else if (kind == QLatin1String("JB")) fields << QStringLiteral("ID_JB");
            else if (kind == QLatin1String("GRPAR")) fields << QStringLiteral("ID_GRPAR");
            else fields << kind;
        }
        // Whether a position stands under master row `row`'s group of the first `depth` levels.
        auto under = [&](const TDocPosition& p, int row, int depth) {
            for (int i = 0; i < depth; ++i)
                for (const QString& f : fields[i].split(QLatin1Char(';'))) {
                    const QString value = master.ValueAt(row, master.FieldByName(f).Index()).toString().trimmed();
                    if (f == QLatin1String("ID_GRPAR") ? !p.groups.contains(value) : p.key.value(f) != value) return false;
                }
            return true;
        };
        auto shown = [&](const TDocPosition& p) {
            for (int row = 0; row < master.RecordCount(); ++row)
                if (under(p, row, d.LevelCount())) return true;
            return false;
        };
        for (int k = 0; k <= d.LevelCount(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(rowsOf(d.LevelRows(k), &d.G(k)), statementRows(dm->DB, d.G(k)));
            for (const bool expected : {true, false}) {
                SCOPED_TRACE(expected ? "expected execution" : "execution");
                EXPECT_FALSE((expected ? d.PWykG(k) : d.WykG(k)).Active());  // folded and closed
                for (int row = 0; row < master.RecordCount(); ++row) {
                    double byHand = 0;
                    for (const TDocPosition& p : positions)
                        if (shown(p) && under(p, row, k)) byHand += p.amount;
                    master.MoveToIndex(row);
                    EXPECT_DOUBLE_EQ(call(d, expected ? "PWyk" : "Wyk", k).toDouble(), byHand) << row;
                }
            }
        }
        // The total is the document's, whatever the levels: 700 + 15 + 12 + 40; the paragraph no
        // document holds prints 0.
        EXPECT_DOUBLE_EQ(call(d, "PWyk", 0).toDouble(), 767);
        if (d.LevelCount() == 3 && d.GrParPosition() == 0) {
            ASSERT_TRUE(master.Locate(QStringLiteral("DZIAL;PAR"), QVariantList{QStringLiteral("600"), QStringLiteral("401")}));
            EXPECT_DOUBLE_EQ(call(d, "PWyk", 3).toDouble(), 0);
            EXPECT_DOUBLE_EQ(call(d, "PWyk", 2).toDouble(), 12);
        }
        d.CloseData();
    }
}

// The print takes its rows from the grids "Filtruj" read and reads by statement only what they do
// not hold; its pages, every level's rows and every master row's execution figures are those of
// the print that reads every level by its statement: units whose ids go against the order of
// their codes, two tasks of one code and name, a task without a valid version, both execution
// columns naming one document or two, a document's unit without a plan, the paragraph-group level
// above others (a paragraph in two groups), the source level, "Zmienione" and "Ukryj pozycje
// zerowe", the columns of the years before on and off (rows only those years' plans hold).
// Units whose code and name name two units leave the grid unused.
TEST_F(StanDDrukFixture, ThePrintFromTheGridsIsThePrintReadByItsStatements)
{
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    const int now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2);
    const int proposal = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 2, 8);
    // Made in the order against their codes: the print orders units by id.
    const int unitB = AddUnit(seed(), {QStringLiteral("JB9"), QStringLiteral("JB"), QStringLiteral("Żłobek miejski")});
    const int unitA = AddUnit(seed(), {QStringLiteral("JA1"), QStringLiteral("JB"), QStringLiteral("Zarząd dróg")});
    TaskSpec t;
    t.idJb = seeded.unitAll;
    t.kod = QStringLiteral("Z1");
    t.nazwa = QStringLiteral("Łąki");
    const int same1 = AddTask(seed(), t);
    const int same2 = AddTask(seed(), t);
    t.kod = QStringLiteral("Z0");
    t.nazwa = QStringLiteral("Lasy");
    const int other = AddTask(seed(), t);
    t.kod = QStringLiteral("ZX");
    t.datahDo = QDate(2005, 12, 31);
    const int ended = AddTask(seed(), t);
    ParagraphGroupSpec g;
    g.kod = QStringLiteral("GA");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    g.kod = QStringLiteral("GB");
    const int gb = AddParagraphGroup(seed(), g);
    AddGroupParagraph(seed(), gb, QStringLiteral("401"));
    AddGroupParagraph(seed(), gb, QStringLiteral("430"));
    const int source = AddFinancingSource(seed(), QStringLiteral("S1"));

    auto fill = [&](int p, double base) {
        position(p, base + 1, QStringLiteral("401"), same1);
        const int financed = position(p, base + 2, QStringLiteral("401"), same2);
        seed().execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROKB, ROK, ID_ZF, IDD, ID_UCHWALY, KWOTA, RODZAJ)"
                                      " VALUES (:Z, '2011', '2011', :F, :I, 0, :K, 'U')"),
                       {{QStringLiteral("Z"), same2}, {QStringLiteral("F"), source}, {QStringLiteral("I"), financed}, {QStringLiteral("K"), base}});
        position(p, base + 3, QStringLiteral("401"), other, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60016"));
        position(p, base + 4, QStringLiteral("430"), ended);
        position(p, 0, QStringLiteral("430"), 0, QStringLiteral("1"));
        position(p, base + 5, QStringLiteral("430"), same1, QStringLiteral("2"), QStringLiteral("600"), QStringLiteral("60095"));
    };
    fill(plan(budget), 100);
    fill(plan(budget, 9, unitB), 200);
    fill(plan(budget, 9, unitA), 300);
    const int change = plan(now, 1, unitB);
    position(change, 10, QStringLiteral("401"), same1);
    position(change, -10, QStringLiteral("401"), same2);  // cancels out in the merged row
    position(change, 7, QStringLiteral("430"), 0, QStringLiteral("1"));
    organ(now, {change});
    const int proposed = plan(proposal, 1);
    fill(proposed, 400);
    const int proposedB = plan(proposal, 1, unitB);
    fill(proposedB, 500);
    const int proposedA = plan(proposal, 1, unitA);
    fill(proposedA, 600);
    organ(proposal, {proposed, proposedB, proposedA});
    // The plans of the years before the columns of "Ustawienia kolumn" sum: the adopted budget of
    // the year before and its late change (before and after the chosen day), two years before; a
    // chapter and a task of them the year's plan does not have.
    const int adopted10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2009, 12, 20), 8);
    const int late10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("KP"), 9, QDate(2010, 9, 1), 1, 2);
    const int adopted09 = resolutionOf(QStringLiteral("2009"), QStringLiteral("PB"), 9, QDate(2008, 12, 20), 8);
    auto planBefore = [&](const char* rok, int res, int unit) {
        return AddPlanVersion(seed(), {unit, QLatin1String(rok), 9, 1, QStringLiteral("W"), res});
    };
    for (const auto& [unit, base] : std::vector<std::pair<int, double>>{{seeded.unitAll, 700}, {unitB, 800}, {unitA, 900}}) {
        const int p10 = planBefore("2010", adopted10, unit);
        position(p10, base + 1, QStringLiteral("401"), same1);
        position(p10, base + 2, QStringLiteral("430"), 0, QStringLiteral("1"));
        position(p10, base + 3, QStringLiteral("401"), other, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60095"));
        const int late = planBefore("2010", late10, unit);
        position(late, 11, QStringLiteral("401"), same2);
        position(late, -4, QStringLiteral("430"), ended);
        const int p09 = planBefore("2009", adopted09, unit);
        position(p09, base + 7, QStringLiteral("401"), same1);
        position(p09, 0, QStringLiteral("430"), other, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60016"));
    }
    // Two documents of the year before: the newer one first in both lists.
    const int older = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 9, 30), 1);
    const int newer = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    for (const auto& [doc, unit, scale] : std::vector<std::tuple<int, int, double>>{
             {newer, seeded.unitAll, 1}, {newer, unitB, 2}, {newer, seeded.unitMarch05, 3}, {older, unitA, 4}, {older, seeded.unitAll, 5}}) {
        const int part = AddExpectedExecutionUnit(seed(), doc, unit, QStringLiteral("2010"));
        for (const auto& [dzial, rozdzial, par, task] : std::vector<std::tuple<const char*, const char*, const char*, int>>{
                 {"801", "80101", "401", same1}, {"801", "80101", "401", same2}, {"801", "80101", "430", ended},
                 {"600", "60016", "401", other}, {"600", "60016", "430", 0}})
            AddExpectedExecutionPosition(seed(), {part, QStringLiteral("W"), QLatin1String(dzial), QLatin1String(rozdzial),
                                                  QLatin1String(par), QStringLiteral("0"), task, 10 * scale + task % 7});
    }
    seed().commit();
    open();

    // What a print shows: its pages' lines, every level's rows and each master row's figures.
    auto printed = [&](TStanDPrint& print, bool fromGrid) {
        QStringList out;
        if (!prepared(print, fromGrid)) return out;
        TStanDdruk& d = print.Druk;
        for (int k = 0; k <= d.LevelCount(); ++k) out << QStringLiteral("level %1:").arg(k) << QString::fromStdString(rowsOf(d.LevelRows(k), &d.G(k)));
        for (const bool expected : {true, false})
            for (int k = 0; k <= d.LevelCount(); ++k)
                for (int r = 0; r < d.MasterSource->RecordCount(); ++r)
                    out << QStringLiteral("%1 %2 %3: %4").arg(expected).arg(k).arg(r).arg(d.ExecutionFigure(expected, k, r).toDouble(), 0, 'f', 2);
        report::Report& rep = print.Chosen();
        rep.PrepareReport();
        for (int p = 0; p < rep.PageCount(); ++p)
            for (const QStringList& line : rep.Prepared().pageLines(p)) out << line.join(QLatin1Char('\t'));
        print.Finish();
        return out;
    };
    struct Case {
        const char* name;
        bool budgetMode;
        TStanDLevels levels;
        bool zmienione = false, hideZero = false, twoDocuments = false;
        bool yearsBefore = false;  // every column of the years before
    };
    const std::vector<Case> cases = {
        {"the default levels", true, DefaultStanDLevels()},
        {"unit first, two documents", true, levels({{skJB, 1}, {skDzial, 2}, {skPar, 3}}), false, false, true},
        {"paragraph groups under sections, zero rows hidden", true, levels({{skDzial, 1}, {skGrPar, 2}, {skPar, 3}, {skJB, 4}}), false, true},
        {"paragraph groups first", true, levels({{skGrPar, 1}, {skZadanie, 2}})},
        {"the default levels, the years before", true, DefaultStanDLevels(), false, false, false, true},
        {"unit first, two documents, the years before", true, levels({{skJB, 1}, {skDzial, 2}, {skPar, 3}}), false, false, true, true},
        {"groups under sections, the years before, zero rows hidden", true, levels({{skDzial, 1}, {skGrPar, 2}, {skZadanie, 3}}), false,
         true, false, true},
        {"tasks and units, two documents, the years before", true, levels({{skZadanie, 1}, {skJB, 2}, {skRozdzial, 3}}), false, false,
         true, true},
        {"change: the default levels", false, DefaultStanDLevels()},
        {"change: sources and units, changed rows only", false, levels({{skZF, 1}, {skJB, 2}, {skRozdzial, 3}}), true},
        {"change: units and groups, zero rows hidden", false, levels({{skJB, 1}, {skGrPar, 2}}), false, true},
    };
    for (const bool twins : {false, true}) {
        if (twins) {
            // A second unit of the first one's code and name: the grid cannot tell their rows apart.
            AddUnit(seed(), {QStringLiteral("JB9"), QStringLiteral("JB"), QStringLiteral("Żłobek miejski")});
            seed().commit();
            dm->DB.commit();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (twins ? ", units of one code and name" : ""));
            current(c.budgetMode ? proposal : now);
            TdtmStanD& m = stanD();
            ASSERT_EQ(m.BudgetMode(), c.budgetMode);
            TStanDPrint print(m);
            print.today = [] { return QDate(2011, 4, 20); };
            TStanDRequest r = request(c.levels);
            r.options.zmienione = c.zmienione;
            r.options.hideZero = c.hideZero;
            r.options.plan1 = r.options.planPoZ = r.options.plan2 = c.yearsBefore;
            r.options.planPoZDate = QDate(2010, 6, 30);
            r.przWyk = r.wyk = c.budgetMode;
            m.qryWykonanie.First();
            QStringList oneDocument;
            if (c.twoDocuments) {
                // The same print made first with one document in both columns, which print the
                // same figures; then with two.
                ASSERT_TRUE(m.Refresh(r));
                print.TakeOver();
                ASSERT_EQ(print.Druk.Sql.idPwyk, print.Druk.Sql.idWyk);
                oneDocument = printed(print, true);
                // The figures' lines: the expected execution's first, then the execution's.
                static const QRegularExpression figure(QStringLiteral("^(true|false|1|0) (\\d+ \\d+: .*)$"));
                QStringList expected, execution;
                QString first;
                for (const QString& line : oneDocument) {
                    const QRegularExpressionMatch f = figure.match(line);
                    if (!f.hasMatch()) continue;
                    if (first.isEmpty()) first = f.captured(1);
                    (f.captured(1) == first ? expected : execution) << f.captured(2);
                }
                EXPECT_FALSE(expected.isEmpty());
                EXPECT_EQ(expected, execution);
                m.qryWykonanie.Next();
            }
            ASSERT_TRUE(m.Refresh(r));
            ASSERT_EQ(m.PWykOn() && m.WykOn(), c.budgetMode);
            print.TakeOver();
            EXPECT_EQ(print.Druk.Sql.idPwyk != print.Druk.Sql.idWyk, c.twoDocuments);
            const QStringList fromGrid = printed(print, true);
            if (c.twoDocuments) {
                EXPECT_TRUE(fromGrid != oneDocument) << "the second document prints as the first";
                // As a print made with the two documents from the start.
                TStanDPrint fresh(m);
                fresh.today = print.today;
                fresh.TakeOver();
                EXPECT_EQ(printed(fresh, true).join(QLatin1Char('\n')).toStdString(), fromGrid.join(QLatin1Char('\n')).toStdString());
            }
            EXPECT_EQ(print.Druk.MasterFromGrid(), !(twins && c.levels[skJB] > 0));
            const QStringList readAgain = printed(print, false);
            EXPECT_FALSE(print.Druk.MasterFromGrid());
            EXPECT_GT(fromGrid.size(), 10);
            // The columns of the years before print the plans of those years.
            static const QRegularExpression yearsBefore(QStringLiteral("PLANUBR=[1-9].* PLANR_2=[1-9]"));
            EXPECT_EQ(fromGrid.join(QLatin1Char('\n')).contains(yearsBefore), c.yearsBefore);
            EXPECT_EQ(fromGrid.join(QLatin1Char('\n')).toStdString(), readAgain.join(QLatin1Char('\n')).toStdString());
            ReleaseDtmStanD();
        }
    }
}

// Where every task has one unit in the plan the task's level is the unit's row for row: a
// document whose amounts all go to planned units prints the units' figures at the task's level,
// and an amount of a unit the task has no plan of (between two planned ones) stands in a master
// row of its own (no plan, its amount) and counts in the task's level and the total: each figure
// is the document's under the row's group. Both as the print that reads every level by its
// statement.
TEST_F(StanDDrukFixture, ADocumentsAmountOfAUnitTheTaskHasNoPlanOfStandsInARowOfItsOwn)
{
    const int proposal = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8);
    TaskSpec t;
    t.idJb = seeded.unitAll;
    t.kod = QStringLiteral("T1");
    t.nazwa = QStringLiteral("Drogi");
    const int t1 = AddTask(seed(), t);
    t.kod = QStringLiteral("T2");
    t.nazwa = QStringLiteral("Szkoły");
    const int t2 = AddTask(seed(), t);
    const int mine = plan(proposal, 1);
    position(mine, 900, QStringLiteral("401"), t1);
    position(mine, 50, QStringLiteral("430"));
    const int theirs = plan(proposal, 1, seeded.unitMarch05);
    position(theirs, 30, QStringLiteral("401"), t2);
    organ(proposal, {mine, theirs});
    const int older = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 9, 30), 1);
    const int newer = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    auto amount = [&](int doc, int unit, int task, const char* par, double value) {
        const int part = AddExpectedExecutionUnit(seed(), doc, unit, QStringLiteral("2010"));
        AddExpectedExecutionPosition(seed(), {part, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"),
                                              QLatin1String(par), QStringLiteral("0"), task, value});
    };
    // The newer document only where the plan is; the older one also under T1 for the second unit.
    amount(newer, seeded.unitAll, 0, "430", 40);
    amount(newer, seeded.unitAll, t1, "401", 700);
    amount(newer, seeded.unitMarch05, t2, "401", 20);
    amount(older, seeded.unitAll, 0, "430", 41);
    amount(older, seeded.unitAll, t1, "401", 701);
    amount(older, seeded.unitMarch05, t1, "401", 15);
    amount(older, seeded.unitMarch05, t2, "401", 21);
    seed().commit();
    open();
    current(proposal);
    TdtmStanD& m = stanD();
    TStanDPrint print(m);
    print.today = [] { return QDate(2011, 4, 20); };
    TStanDRequest r = request(levels({{skZadanie, 1}, {skJB, 2}}));
    r.przWyk = r.wyk = true;
    m.qryWykonanie.First();
    m.qryWykonanie.Next();
    ASSERT_TRUE(m.Refresh(r));
    print.TakeOver();
    ASSERT_NE(print.Druk.Sql.idPwyk, print.Druk.Sql.idWyk);
    // Each master row's task, unit and figures at both levels, for both documents.
    auto figures = [&](bool fromGrid) {
        QStringList out;
        if (!prepared(print, fromGrid)) return out;
        TStanDdruk& d = print.Druk;
        EXPECT_EQ(d.MasterFromGrid(), fromGrid);
        for (int row = 0; row < d.MasterSource->RecordCount(); ++row) {
            QString line = d.MasterSource->ValueAt(row, d.MasterSource->FieldByName("KOD_Z").Index()).toString().trimmed();
            for (const bool expected : {true, false})
                for (int k = 0; k <= 2; ++k) line += QStringLiteral(" %1").arg(d.ExecutionFigure(expected, k, row).toDouble(), 0, 'f', 2);
            out << line;
        }
        print.Finish();
        return out;
    };
    const QStringList fromGrid = figures(true);
    // The rows: no task, T1 of the first unit, T1 of the second (the older document's alone), T2;
    // the newer document's figures, then the older's (760 = 40 + 700 + 20, 778 = 41 + 701 + 15 + 21).
    const QStringList byHand = {
        QStringLiteral(" 760.00 40.00 40.00 778.00 41.00 41.00"),
        QStringLiteral("T1 760.00 700.00 700.00 778.00 716.00 701.00"),
        QStringLiteral("T1 760.00 700.00 0.00 778.00 716.00 15.00"),
        QStringLiteral("T2 760.00 20.00 20.00 778.00 21.00 21.00"),
    };
    EXPECT_EQ(fromGrid.join(QLatin1Char('\n')).toStdString(), byHand.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(figures(false).join(QLatin1Char('\n')).toStdString(), fromGrid.join(QLatin1Char('\n')).toStdString());
    ReleaseDtmStanD();
}
