// The balance of requests on the database: which requests the list offers, the balance of the
// chosen ones against the plan before the resolution, their verification and the clipboard text.

#include "organ_budget/balance/BilansFixture.h"

#include "core/mainwindow/dmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QStringList>
#include <tuple>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

// Drives the balance-of-requests module on a test database and checks the request list, the
// balance lines and totals, verification and the clipboard text. Tests seed plans and requests,
// call open() to start the module, set its public fields (Filter, Wnioski, Poziomy, PrzeplywIndex)
// and then call OpenWnioski or BuildBilans, which work from those fields. A choice of requests is
// a text of version ids with a comma before, between and after them. Small helpers turn data sets
// into string lists for comparison, while directForm and rowsOf check the SQL of ComposeBilans
// against a plainer statement that must return the same rows.
QStringList numbersOf(data::DataSet& ds)
{
    QStringList nr;
    if (!ds.Active()) return nr;
    const int f = ds.FieldByName("NR_W").Index();
    for (int i = 0; i < ds.RecordCount(); ++i) nr << ds.ValueAt(i, f).toString().trimmed();
    return nr;
}

// The balance lines as "key columns | plan, increase, decrease, after".
QStringList linesOf(data::DataSet& ds)
{
    QStringList out;
    // Steps the data set's own cursor and leaves it at the end, so a test that reads fields
    // afterwards has to position it again.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList keys;
        // The task id is left out because the database seed assigns it and the expected texts
        // could not name it. The other keys run section, chapter, group, paragraph, fourth digit,
        // task, unit, source, with "-" for null: "801/80101/-/401/0/-/-/-".
        for (const QString& k : BilansKeyColumns())
            if (k != QLatin1String("ID_ZADANIA")) keys << (ds.FieldByName(k).IsNull() ? QStringLiteral("-") : ds.FieldByName(k).AsString().trimmed());
        out << keys.join(QLatin1Char('/')) + QStringLiteral(" | ") +
                   QStringList{PlainAmount(ds.FieldByName("C_PLAN").AsDecimal()), PlainAmount(ds.FieldByName("C_ZWIEKSZENIE").AsDecimal()),
                               PlainAmount(ds.FieldByName("C_ZMNIEJSZENIE").AsDecimal()), PlainAmount(ds.FieldByName("C_PLAN_PO").AsDecimal())}
                       .join(QLatin1Char(' '));
    }
    return out;
}


// The balance's two statements in their direct form: every position row joined to its names
// and summed after. The module sums first and joins the names to the sums; both must give the
// same rows, however many names a key finds.
TBilansSql directForm(const TBilansInput& in)
{
    // One grouping level in its two forms. "on" selects the key and its names, with "join"
    // supplying the tables; "off" selects typed nulls under the same column names, so the result
    // keeps its column count and positions whichever levels are chosen.
    struct Level {
        const char* on;
        const char* join;
        const char* off;
    };
    // Entries stand in the order of the pz constants, because the loop below pairs levels[i] with
    // in.poziomy[i]. Section, chapter and paragraph use inner joins, so a position without a valid
    // name drops out; group, task, unit and source use left joins and keep it. The last entry also
    // supplies WARTOSC: with sources on, it sums the financing rows' KWOTA instead of the
    // position's amount.
    static const Level levels[pzCount] = {
        {" poz.DZIAL, sdz.NAZWA as NAZWA_DZ,", " join S_DZIAL sdz on (poz.DZIAL=sdz.DZIAL and :DATA_U between sdz.DPOCZ and sdz.DKON)",
         " CAST(NULL AS CHAR(3)) as DZIAL, CAST(NULL AS VARCHAR(252)) as NAZWA_DZ,"},
        {" poz.ROZDZIAL, sroz.NAZWA as NAZWA_ROZ,",
         " join S_ROZDZ sroz on (poz.ROZDZIAL=sroz.ROZDZIAL and :DATA_U between sroz.DPOCZ and sroz.DKON)",
         " CAST(NULL AS CHAR(5)) as ROZDZIAL, CAST(NULL AS VARCHAR(252)) as NAZWA_ROZ,"},
        {" parx.KOD_GRPAR, parx.NAZWA as NAZWA_GRPAR,",
         " left join (PB_GRUPY_PAR par join PB_S_GRUPY_PAR_X parx on (par.ID_GRPAR=parx.ID_GRPAR"
         " and (:DATA_U between par.DATA_OD and par.DATA_DO) and (:DATA_U between parx.DATA_OD and parx.DATA_DO)"
         " and parx.PRZEPLYW=:PRZ)) on (poz.PAR=par.PAR and parx.PAR4GSET like '%' || poz.PAR4 || '%')",
         " CAST(NULL AS VARCHAR(6)) as KOD_GRPAR, CAST(NULL AS VARCHAR(250)) as NAZWA_GRPAR,"},
        {" poz.PAR, poz.PAR4, spar.NAZWA as NAZWA_PAR,",
         " join %1 spar on (poz.PAR=spar.PAR and spar.PRZEPLYW=:PRZ and :DATA_U between spar.DPOCZ and spar.DKON)",
         " CAST(NULL AS CHAR(3)) as PAR, CAST(NULL AS CHAR(1)) as PAR4, CAST(NULL AS VARCHAR(252)) as NAZWA_PAR,"},
        {" zad.KOD_Z, zad.NAZWA as NAZWA_Z,",
         " left join PB_ZADANIA zad on (poz.ID_ZADANIA=zad.ID_ZADANIA and zad.ID_UCHWALY>-1 and (:DATA_U between zad.DATAH_OD and zad.DATAH_DO))",
         " CAST(NULL AS VARCHAR(15)) as KOD_Z, CAST(NULL AS VARCHAR(250)) as NAZWA_Z,"},
        {" sjb.KOD_JB, sjb.NAZWA as NAZWA_JB,", " left join PB_S_JB sjb ON sjb.ID_JB=wj.ID_JB",
         " CAST(NULL AS VARCHAR(15)) as KOD_JB, CAST(NULL AS VARCHAR(200)) as NAZWA_JB,"},
        {" zf.KOD_ZRFIN, zf.NAZWA as NAZWA_ZF, SUM(zk.KWOTA) AS WARTOSC ",
         " left join ( PB_ZADANIA_K zk JOIN PB_S_ZRFIN zf ON zk.ID_ZF=zf.ID_ZRFIN) ON (poz.IDD=zk.IDD AND poz.ID_ZADANIA=zk.ID_ZADANIA)",
         " CAST(NULL AS VARCHAR(5)) as KOD_ZRFIN, CAST(NULL AS VARCHAR(120)) as NAZWA_ZF, SUM(poz.WARTOSC) AS WARTOSC "},
    };
    QString select, joins;
    for (int i = 0; i < pzCount; ++i) {
        // Runs for switched-off levels too, since their null columns hold the places that the
        // group by refers to by number.
        select += QLatin1String(in.poziomy[size_t(i)] ? levels[i].on : levels[i].off);
        if (!in.poziomy[size_t(i)]) continue;
        const QString join = QString::fromLatin1(levels[i].join);
        // The paragraph join alone has a %1 marker, the name of the flow's paragraph dictionary.
        // Calling arg() on a text without a marker would make Qt print a warning.
        joins += i == pzParagraf ? join.arg(QLatin1String(Przeplyw(in.przeplyw).dictionary)) : join;
    }
    // Comes after WARTOSC, as column 17. Tasks are kept apart by this id, because two of them may
    // share a code and even a name.
    select += in.poziomy[pzZadanie] ? QStringLiteral(", poz.ID_ZADANIA") : QStringLiteral(", CAST(NULL AS INTEGER) AS ID_ZADANIA");
    const TBilansSql ours = ComposeBilans(in);
    // Column 16 is missing from the list because it is the SUM; 15 key and name columns come
    // before it and ID_ZADANIA follows it.
    const QString groupBy = QStringLiteral(" group by 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,17");
    // Starts as a copy of the module's result and replaces just the two statement texts. The
    // parameter names in them must therefore stay the same as the module's.
    TBilansSql direct = ours;
    // The plan before the resolution: adopted unit plans of the year under other resolutions that
    // are earlier by date, or of the same date with a lower order number. The literal 100 is the
    // KOLEJ_U that the fixture gives to kp, so this statement fits that resolution alone.
    direct.plan = TSqlLines{QStringLiteral("select") + select +
                            QStringLiteral(" from PB_UCHWALY u join PB_BUDZET_J wj ON wj.ID_UCHWALY = u.ID_UCHWALY"
                                           " join PB_BUDZET_J_POZ poz ON poz.IDSPRAW = wj.IDSPRAW ") +
                            joins +
                            QStringLiteral(" WHERE u.ROKB = :ROKB AND wj.STATUS = 9 AND u.ID_UCHWALY <> :ID_UCHWALY"
                                           " AND (u.DATA_U < :DATA_U OR (u.DATA_U = :DATA_U AND u.KOLEJ_U < 100)) AND poz.PRZEPLYW=:PRZ") +
                            groupBy};
    QStringList versions;
    // The ids are written into the statement as numbers. The list must not be empty, since IN ()
    // is not valid SQL.
    for (int v : in.wersje) versions << QString::number(v);
    // A request version points to its request through a column called ID_UCHWALY, hence the unlike
    // names in the join. The arg() call applies to the last literal alone, so the % signs inside
    // the group join are left untouched.
    direct.pozycje = TSqlLines{QStringLiteral("select") + select +
                               QStringLiteral(" from PB_WNIOSKI w join PB_WNIOSEK_J wj on w.ID_WNIOSKU=wj.ID_UCHWALY"
                                              " join PB_WNIOSEK_J_POZ poz on wj.IDSPRAW=poz.IDSPRAW") +
                               joins + QStringLiteral(" where poz.IDSPRAW IN (%1) and poz.PRZEPLYW=:PRZ").arg(versions.join(QLatin1Char(','))) +
                               groupBy};
    return direct;
}

// Every row of a statement as its values (amounts to the cent), sorted.
QStringList rowsOf(db::Connection& conn, const TSqlLines& sql, const QVariantMap& params)
{
    data::QueryDataSet q(conn, sql.Text());
    // Sets a parameter only when the statement names it. With the levels off, for instance, the
    // direct request statement uses :PRZ but has no :DATA_U.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (sql.Text().contains(QLatin1Char(':') + it.key())) q.SetParam(it.key(), it.value());
    q.Open();
    QStringList rows;
    for (int i = 0; i < q.RecordCount(); ++i) {
        QStringList values;
        for (int f = 0; f < q.FieldCount(); ++f) {
            const QVariant v = q.ValueAt(i, f);
            // Null becomes "-", which keeps it distinct from an empty text in the comparison.
            if (v.isNull()) values << QStringLiteral("-");
            else if (q.FieldAt(f).FieldName() == QLatin1String("WARTOSC")) values << QString::number(v.toDouble(), 'f', 2);
            else values << v.toString().trimmed();
        }
        rows << values.join(QLatin1Char('/'));
    }
    q.Close();
    // The statements promise no common row order, so both sides are sorted. Duplicates stay in the
    // list, which means a row returned twice by one side still shows as a difference.
    rows.sort();
    return rows;
}

}  // namespace

class BilansW : public BilansFixture {};

// The state of a request is derived from STATUS together with its dates. Under status 1, no date
// means working, and the approval, sending and verification dates move it on; 9, 10 and 11 are
// accepted, archived and rejected. The seven requests cover one state each.
TEST_F(BilansW, StateBoxesChooseTheListedRequests)
{
    const QDate day(2011, 3, 2);
    const int u = seeded.unitAll;
    request(u, QStringLiteral("A-rob"));
    request(u, QStringLiteral("B-zatw"), 1, day);
    request(u, QStringLiteral("C-wys"), 1, day, day);
    // Verified without having been sent: the verification date alone is enough to take it out of
    // the approved state.
    request(u, QStringLiteral("D-zwer"), 1, day, {}, QDateTime(day, QTime(10, 0)));
    request(u, QStringLiteral("E-przyj"), 9);
    request(u, QStringLiteral("F-arch"), 10);
    request(u, QStringLiteral("G-odrz"), 11);
    TdtmBilansW& m = open();
    EXPECT_EQ(numbersOf(m.qryWnioski), QStringList{QStringLiteral("A-rob")});  // the default: working only

    // Boxes to tick and the numbers expected in list order. No box ticked has to give an empty
    // list, not an unfiltered one.
    struct Case {
        std::vector<int> ticked;
        QStringList rows;
    } const cases[] = {
        {{}, {}},
        {{swZatwierdzony}, {QStringLiteral("B-zatw")}},
        {{swWyslany}, {QStringLiteral("C-wys")}},
        {{swZweryfikowany}, {QStringLiteral("D-zwer")}},
        {{swPrzyjety}, {QStringLiteral("E-przyj")}},
        {{swArchiwalny}, {QStringLiteral("F-arch")}},
        {{swOdrzucony}, {QStringLiteral("G-odrz")}},
        {{swRoboczy, swPrzyjety, swOdrzucony}, {QStringLiteral("A-rob"), QStringLiteral("E-przyj"), QStringLiteral("G-odrz")}},
    };
    for (const Case& c : cases) {
        // Clears the boxes of the previous case, and in the first pass the working box that is
        // ticked by default.
        m.Filter.stany = {};
        for (int t : c.ticked) m.Filter.stany[size_t(t)] = true;
        m.OpenWnioski();
        EXPECT_EQ(numbersOf(m.qryWnioski), c.rows) << c.rows.join(QLatin1Char(',')).toStdString();
    }
    // States and kinds text of the list.
    m.Filter.stany.fill(true);
    // The requests here are of kind 2, the fixture's default, so switching off this kind box must
    // not remove them.
    m.Filter.zarzadzenie = false;
    m.OpenWnioski();
    ASSERT_TRUE(m.qryWnioski.Locate(QStringLiteral("NR_W"), QStringLiteral("C-wys")));
    EXPECT_EQ(m.qryWnioski.FieldByName("C_STATUS").AsString(), QStringLiteral("wysłany"));
}

TEST_F(BilansW, NumberExpressionMatchesLiterallyAndKindsFilter)
{
    request(seeded.unitAll, QStringLiteral("O'Brien/1"));
    request(seeded.unitAll, QStringLiteral("OBrien/2"));
    // Kind 3, the one that the zarzadzenie box lets in or leaves out; the other two requests are
    // of kind 2.
    request(seeded.unitAll, QStringLiteral("O'Brien/3"), 1, {}, {}, {}, 3);
    TdtmBilansW& m = open();
    // The apostrophe is part of the searched text. It finds both O'Brien numbers and not OBrien/2,
    // which differs by just that character.
    m.Filter.nrW = QStringLiteral("O'B");
    m.OpenWnioski();
    EXPECT_EQ(numbersOf(m.qryWnioski), (QStringList{QStringLiteral("O'Brien/1"), QStringLiteral("O'Brien/3")}));
    m.Filter.zarzadzenie = false;
    m.OpenWnioski();
    EXPECT_EQ(numbersOf(m.qryWnioski), QStringList{QStringLiteral("O'Brien/1")});
    // This too is looked for as plain text. No request number contains it, so the list is empty,
    // whereas SQL taken from it would have listed requests.
    m.Filter.nrW = QStringLiteral("' or 1=1 --");
    m.OpenWnioski();
    EXPECT_TRUE(numbersOf(m.qryWnioski).isEmpty());
}

TEST_F(BilansW, OnlyPermittedUnitsWithOrWithoutAChoice)
{
    const int a = seeded.unitAll, b = seeded.unitMarch05;
    request(a, QStringLiteral("A/1"));
    request(b, QStringLiteral("B/1"));
    // A user with no all-units right and a right to unit A only.
    QHash<int, core::TUnitRights::Strings> rows;
    // A rights string with a single bit set, used for both strings of unit A. Unit B gets no
    // entry, and rlNone below means that no general right makes up for it.
    QByteArray r = core::RightsTemplateEmpty();
    core::SetRightsBit(r, 1, true);
    rows.insert(a, {r, r});
    // Has to be set before open(), because the module's Start() takes the permitted units from the
    // context.
    unitRights = core::TUnitRights(core::rlNone, rows);
    TdtmBilansW& m = open();
    EXPECT_EQ(m.Permitted, QString::number(a));
    EXPECT_EQ(idsOf(m.qryJB, QStringLiteral("ID_JB")), QList<int>{a});
    EXPECT_EQ(numbersOf(m.qryWnioski), QStringList{QStringLiteral("A/1")});
    // A unit outside the rights smuggled into the choice adds nothing.
    m.Jednostki = QStringLiteral(",%1,").arg(b);
    // The choice holds unit B alone, which is not permitted. The result is empty and does not fall
    // back to showing the permitted units.
    m.OpenWnioski();
    EXPECT_TRUE(numbersOf(m.qryWnioski).isEmpty());
    ASSERT_TRUE(m.qryJB.Locate(QStringLiteral("ID_JB"), a));
    // Adds unit A to the choice by clicking its row. The request of A returns, while B stays
    // hidden even though its id was put into the choice.
    m.ClickJednostka();
    EXPECT_EQ(numbersOf(m.qryWnioski), QStringList{QStringLiteral("A/1")});

    // No unit at all: empty lists, no error.
    unitRights = core::TUnitRights(core::rlNone, {});
    // The fixture's context hands out unitRights by a callback, so running Start() again picks up
    // the new rights without a new module.
    m.Start();
    EXPECT_TRUE(m.Permitted.isEmpty());
    // Both data sets are expected open with zero rows rather than closed, so code that reads them
    // needs no special case for a user without units.
    EXPECT_TRUE(m.qryJB.Active());
    EXPECT_EQ(m.qryJB.RecordCount(), 0);
    EXPECT_TRUE(m.qryWnioski.Active());
    EXPECT_EQ(m.qryWnioski.RecordCount(), 0);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BilansW, TypeClickNarrowsUnitsAndEmptiesTheChoices)
{
    // A unit of a second type, so that choosing a type has something to leave out.
    const int zb = AddUnit(seed(), {QStringLiteral("ZB01"), QStringLiteral("ZB"), QStringLiteral("Zakład")});
    request(seeded.unitAll, QStringLiteral("JB/1"));
    const Request z = request(zb, QStringLiteral("ZB/1"));
    TdtmBilansW& m = open();
    EXPECT_EQ(numbersOf(m.qryWnioski), (QStringList{QStringLiteral("JB/1"), QStringLiteral("ZB/1")}));
    // Chosen directly, before the click. The request belongs to the type about to be chosen and
    // stays listed, yet the click must still empty the choice.
    m.Wnioski = QStringLiteral(",%1,").arg(z.version);
    ASSERT_TRUE(m.qryTypyJB.Locate(QStringLiteral("TYP_JB"), QStringLiteral("ZB")));
    m.ClickTyp();
    EXPECT_EQ(m.TypyJB, QStringLiteral(",ZB,"));
    EXPECT_TRUE(m.qryTypyJB.FieldByName("WYBRANY").AsBoolean());
    const QList<int> units = idsOf(m.qryJB, QStringLiteral("ID_JB"));
    EXPECT_TRUE(units.contains(zb));
    EXPECT_FALSE(units.contains(seeded.unitAll));
    EXPECT_EQ(numbersOf(m.qryWnioski), QStringList{QStringLiteral("ZB/1")});
    EXPECT_TRUE(m.Wnioski.isEmpty());
    // Verification is offered only while some request is chosen.
    EXPECT_FALSE(m.WeryfikujEnabled());
    // "X" over the requests chooses all of them, and again none.
    m.ClickWnioskiTitle();
    EXPECT_EQ(m.Wnioski, QStringLiteral(",%1,").arg(z.version));
    EXPECT_TRUE(m.WeryfikujEnabled());
    // With the listed requests already chosen, the same click clears the choice instead of adding
    // to it.
    m.ClickWnioskiTitle();
    EXPECT_TRUE(m.Wnioski.isEmpty());
}

// The list and the choice work on request versions, not on requests. Both versions share one
// request id and appear as separate rows, and clicking one must not choose the other.
TEST_F(BilansW, TwoVersionsOfARequestAreTwoRows)
{
    const Request r = request(seeded.unitAll, QStringLiteral("W/1"));
    const int second = AddRequestVersion(seed(), r.id, seeded.unitAll, QStringLiteral("2011"), 2);
    TdtmBilansW& m = open();
    EXPECT_EQ(idsOf(m.qryWnioski, QStringLiteral("IDSPRAW")), (QList<int>{r.version, second}));
    ASSERT_TRUE(m.qryWnioski.Locate(QStringLiteral("IDSPRAW"), second));
    m.ClickWniosek();
    EXPECT_EQ(m.Wnioski, QStringLiteral(",%1,").arg(second));
}

// With no key to separate them, the positions of both requests fall into one line and are netted
// before the split into increase and decrease: 200 − 50 + 25.5 = 175.5 is an increase, the
// decrease is 0, and 1000 + 175.5 = 1175.5. The 999 of the other flow stays out.
TEST_F(BilansW, AllLevelsOffGiveOneLine)
{
    adoptedPlan(QDate(2011, 2, 1), 1, 1000);
    const Request a = request(seeded.unitAll, QStringLiteral("A"));
    const Request b = request(seeded.unitMarch05, QStringLiteral("B"));
    requestPosition(a.version, 200);
    requestPosition(a.version, -50, QStringLiteral("430"));
    requestPosition(b.version, 25.5);
    requestPosition(b.version, 999, QStringLiteral("001"), 0, QStringLiteral("D"));  // another flow
    TdtmBilansW& m = open();
    m.Wnioski = QStringLiteral(",%1,%2,").arg(a.version).arg(b.version);
    // Switches off the levels that are on by default, which the next test shows to be section,
    // chapter and paragraph.
    m.Poziomy = {};
    m.PrzeplywIndex = 1;  // wydatki
    ASSERT_TRUE(m.BuildBilans());
    EXPECT_EQ(linesOf(m.qryPozycje), QStringList{QStringLiteral("-/-/-/-/-/-/-/- | 1000 175,5 0 1175,5")});
}

TEST_F(BilansW, PlanLinesDecreasesAndTheSameDateOrder)
{
    adoptedPlan(QDate(2011, 2, 1), 1, 1000);              // earlier: counts
    adoptedPlan(QDate(2011, 6, 1), 1, 100);               // same date, KOLEJ_U 1: counts
    adoptedPlan(QDate(2011, 6, 1), 100, 7);               // same date, KOLEJ_U 100: does not
    adoptedPlan(QDate(2011, 7, 1), 1, 3);                 // later: does not
    // Earlier than kp, but the plan has status 0 and the balance takes in plans of status 9, so
    // its 5 must not appear.
    const int unadopted = plan(seeded.unitAll, resolution(QStringLiteral("KP"), 1, QDate(2011, 2, 2), 2), 0);
    position(unadopted, 5);
    const Request a = request(seeded.unitAll, QStringLiteral("A"));
    requestPosition(a.version, -50);
    requestPosition(a.version, 30, QStringLiteral("430"));
    TdtmBilansW& m = open();
    m.Wnioski = QStringLiteral(",%1,").arg(a.version);
    m.PrzeplywIndex = 1;
    ASSERT_TRUE(m.BuildBilans());
    // The plan of 401 is 1000 + 100 = 1100; the request takes off 50, shown as a positive
    // decrease, leaving 1050. Paragraph 430 has no plan, so its line starts from 0 and ends at 30.
    EXPECT_EQ(linesOf(m.qryPozycje), (QStringList{QStringLiteral("801/80101/-/401/0/-/-/- | 1100 0 50 1050"),
                                                  QStringLiteral("801/80101/-/430/0/-/-/- | 0 30 0 30")}));
    // "Filtruj" again without a change reopens nothing; a level changed does.
    EXPECT_FALSE(m.BuildBilans());
    // BuildBilans reports whether it reopened the positions. Changing a level alters the
    // statement, so it must do so although the chosen request is the same.
    m.Poziomy[pzJednostka] = true;
    EXPECT_TRUE(m.BuildBilans());
    // Still two lines, because the plans and the request belong to the same unit and the extra key
    // splits nothing.
    EXPECT_EQ(m.qryPozycje.RecordCount(), 2);
    // Active follows the key columns: index 6 is the unit just switched on, index 2 the paragraph
    // group that is still off.
    EXPECT_TRUE(m.Active[6]);
    EXPECT_FALSE(m.Active[2]);
    // No request chosen: the positions close.
    m.Wnioski.clear();
    m.BuildBilans();
    EXPECT_FALSE(m.qryPozycje.Active());
}

// Two units' tasks of one code in the same chapter and paragraph, one of them asked to change:
// the request's line meets the plan of its own task, as the database sums it, never the other
// task's of the same code; each prints under its own name.
TEST_F(BilansW, ATaskSharingItsCodeMeetsItsOwnPlan)
{
    // Same code, different units and ids. Matching plan to request by code would mix the 1000 of
    // one with the 300 of the other.
    const int schoolA = AddTask(seed(), {seeded.unitAll, QStringLiteral("SZK"), QStringLiteral("Szkoła w Lesie")});
    const int schoolB = AddTask(seed(), {seeded.unitMarch05, QStringLiteral("SZK"), QStringLiteral("Szkoła na Łące")});
    const int budget = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1), 1);
    position(plan(seeded.unitAll, budget, 9), 1000, QStringLiteral("401"), schoolA);
    position(plan(seeded.unitMarch05, budget, 9), 300, QStringLiteral("401"), schoolB);
    const Request b = request(seeded.unitMarch05, QStringLiteral("B"));
    requestPosition(b.version, 50, QStringLiteral("401"), schoolB);
    const Request a = request(seeded.unitAll, QStringLiteral("A"));
    requestPosition(a.version, -70, QStringLiteral("401"), schoolA);
    TdtmBilansW& m = open();
    // Lets the database sum the adopted plan of one task by its id, so the expected figure does
    // not depend on the module's own matching.
    const auto planOf = [&](int task) {
        return dm->DB.scalar(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                            " WHERE bj.STATUS = 9 AND bj.ROK = '2011' AND p.ID_ZADANIA = :Z AND p.PAR = '401'"),
                             {{QStringLiteral("Z"), task}})
            .toDouble();
    };
    // Expected results: task B goes from 300 to 350, task A from 1000 to 930.
    for (const auto& [chosen, task, name, change] :
         {std::tuple{b.version, schoolB, "Szkoła na Łące", 50.0}, std::tuple{a.version, schoolA, "Szkoła w Lesie", -70.0}}) {
        SCOPED_TRACE(name);
        m.Wnioski = QStringLiteral(",%1,").arg(chosen);
        m.PrzeplywIndex = 1;
        // The other levels keep their defaults, so section, chapter and paragraph are equal for
        // both tasks and the task alone tells them apart.
        m.Poziomy[pzZadanie] = true;
        m.BuildBilans();
        // The other task has a plan in the same chapter and paragraph but no chosen request. A
        // plan without a request position makes no line of its own.
        ASSERT_EQ(m.qryPozycje.RecordCount(), 1);
        m.qryPozycje.First();
        EXPECT_EQ(m.qryPozycje.FieldByName("NAZWA_Z").AsString().trimmed(), QString::fromUtf8(name));
        EXPECT_EQ(m.qryPozycje.FieldByName("ID_ZADANIA").AsInteger(), task);
        const double before = planOf(task);
        // The database sum arrives as a double, so it is brought to a Decimal of four places
        // before both are compared as text.
        EXPECT_EQ(PlainAmount(m.qryPozycje.FieldByName("C_PLAN").AsDecimal()), PlainAmount(tarvo::Decimal::fromDouble(before, 4)));
        EXPECT_EQ(PlainAmount(m.qryPozycje.FieldByName("C_PLAN_PO").AsDecimal()), PlainAmount(tarvo::Decimal::fromDouble(before + change, 4)));
    }
}

TEST_F(BilansW, FinancingSourcesComeFromTheTaskFinancingRows)
{
    const int task = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1"), QStringLiteral("Zadanie 1")});
    const int zfA = AddFinancingSource(seed(), QStringLiteral("ZA"));
    const int zfB = AddFinancingSource(seed(), QStringLiteral("ZB"));
    const Request a = request(seeded.unitAll, QStringLiteral("A"));
    // The 100 is split 60 and 40 over two sources below. With the source level on, the line
    // amounts come from those rows, not from the position.
    const int financed = requestPosition(a.version, 100, QStringLiteral("401"), task);
    AddPositionSource(seed(), {financed, task, zfA, 60, QStringLiteral("2011")});
    AddPositionSource(seed(), {financed, task, zfB, 40, QStringLiteral("2011")});
    // Without financing rows this position finds no source and has no amount to sum. Its 500
    // therefore appears as a line of zeros under an empty key.
    requestPosition(a.version, 500, QStringLiteral("430"), task);  // no financing rows
    TdtmBilansW& m = open();
    m.Wnioski = QStringLiteral(",%1,").arg(a.version);
    m.PrzeplywIndex = 1;
    m.Poziomy = {};
    m.Poziomy[pzZrodlo] = true;
    ASSERT_TRUE(m.BuildBilans());
    EXPECT_EQ(linesOf(m.qryPozycje), (QStringList{QStringLiteral("-/-/-/-/-/-/-/- | 0 0 0 0"),
                                                  QStringLiteral("-/-/-/-/-/-/-/ZA | 0 60 0 60"),
                                                  QStringLiteral("-/-/-/-/-/-/-/ZB | 0 40 0 40")}));
}

TEST_F(BilansW, ParagraphGroupsByTheirFourthDigitSet)
{
    ParagraphGroupSpec g;
    g.kod = QStringLiteral("G0");
    g.nazwa = QStringLiteral("Tylko zero");
    // The set of fourth digits that the group accepts: a position belongs to it when its PAR4
    // occurs in this text.
    g.par4Gset = QStringLiteral("0");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    ParagraphGroupSpec s = g;
    // A second group with the same digit set but for the flow S, so that the groups of one flow
    // can be seen not to leak into the other.
    s.kod = QStringLiteral("S");
    s.przeplyw = QStringLiteral("S");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), s), QStringLiteral("950"));
    const Request a = request(seeded.unitAll, QStringLiteral("A"));
    requestPosition(a.version, 10, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("0"));
    requestPosition(a.version, 20, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("1"));
    // A blank fourth digit is not in the set "0", so this position stays ungrouped just like the
    // one with "1".
    requestPosition(a.version, 40, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral(" "));
    requestPosition(a.version, 5, QStringLiteral("950"), 0, QStringLiteral("S"));
    TdtmBilansW& m = open();
    m.Wnioski = QStringLiteral(",%1,").arg(a.version);
    m.Poziomy = {};
    m.Poziomy[pzGrupaPar] = true;
    m.PrzeplywIndex = 1;
    ASSERT_TRUE(m.BuildBilans());
    // The digits "1" and blank share the ungrouped line, 20 + 40 = 60, and only the digit "0"
    // reaches G0 with 10. The 5 of paragraph 950 belongs to the other flow.
    EXPECT_EQ(linesOf(m.qryPozycje), (QStringList{QStringLiteral("-/-/-/-/-/-/-/- | 0 60 0 60"),
                                                  QStringLiteral("-/-/G0/-/-/-/-/- | 0 10 0 10")}));
    // The funds at the start of the year with the groups on.
    m.PrzeplywIndex = 2;
    // With the paragraph level on as well, the line shows the group S and the paragraph 950 with
    // its fourth digit.
    m.Poziomy[pzParagraf] = true;
    ASSERT_TRUE(m.BuildBilans());
    EXPECT_EQ(linesOf(m.qryPozycje), QStringList{QStringLiteral("-/-/S/950/0/-/-/- | 0 5 0 5")});
}

// Paragraph groups that overlap (a group of all current spending and its group of salaries, both
// holding 401): the lines list a position under each of its groups, the totals of the section,
// the chapter and the whole count it once, as the database sums the plan before and the request.
TEST_F(BilansW, TotalsAboveOverlappingGroupsCountEachPositionOnce)
{
    ParagraphGroupSpec all;
    all.kod = QStringLiteral("B000");
    all.nazwa = QStringLiteral("Wydatki bieżące");
    // Holds 401 and 430, while the salaries group below holds 401 again, so a position in 401 has
    // two groups.
    const int current = AddParagraphGroup(seed(), all);
    AddGroupParagraph(seed(), current, QStringLiteral("401"));
    AddGroupParagraph(seed(), current, QStringLiteral("430"));
    ParagraphGroupSpec salaries = all;
    salaries.kod = QStringLiteral("B110");
    salaries.nazwa = QStringLiteral("Wynagrodzenia");
    AddGroupParagraph(seed(), AddParagraphGroup(seed(), salaries), QStringLiteral("401"));
    adoptedPlan(QDate(2011, 2, 1), 1, 1000);
    adoptedPlan(QDate(2011, 2, 1), 2, 300, QStringLiteral("430"));
    const Request a = request(seeded.unitAll, QStringLiteral("A"));
    requestPosition(a.version, 50);
    requestPosition(a.version, -20, QStringLiteral("430"));
    TdtmBilansW& m = open();
    m.Wnioski = QStringLiteral(",%1,").arg(a.version);
    m.PrzeplywIndex = 1;
    m.Poziomy[pzGrupaPar] = true;
    ASSERT_TRUE(m.BuildBilans());
    // Paragraph 401 is listed twice, once under B000 and once under B110. Adding up the lines
    // would give a plan of 2300, although the plans hold 1300.
    EXPECT_EQ(linesOf(m.qryPozycje), (QStringList{QStringLiteral("801/80101/B000/401/0/-/-/- | 1000 50 0 1050"),
                                                  QStringLiteral("801/80101/B000/430/0/-/-/- | 300 0 20 280"),
                                                  QStringLiteral("801/80101/B110/401/0/-/-/- | 1000 50 0 1050")}));
    // The expected totals come straight from the tables, with no group joined, so a position
    // cannot be counted twice in them.
    const auto scalar = [&](const char* sql) { return PlainAmount(Decimal::fromDouble(dm->DB.scalar(QLatin1String(sql)).toDouble(), 4)); };
    // 1000 + 300 = 1300 before. The request then adds 50 and takes 20, so the plan after is 1330.
    const QString before = scalar("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                  " WHERE bj.STATUS = 9 AND bj.ROK = '2011' AND p.PRZEPLYW = 'W'");
    const QString up = scalar("SELECT SUM(WARTOSC) FROM PB_WNIOSEK_J_POZ WHERE WARTOSC > 0 AND PRZEPLYW = 'W'");
    const QString down = scalar("SELECT -SUM(WARTOSC) FROM PB_WNIOSEK_J_POZ WHERE WARTOSC < 0 AND PRZEPLYW = 'W'");
    // RDB$DATABASE has exactly one row in Firebird, which makes it the usual FROM for a select
    // built from subqueries.
    const QString after = scalar("SELECT (SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                 " WHERE bj.STATUS = 9 AND bj.ROK = '2011' AND p.PRZEPLYW = 'W')"
                                 " + (SELECT SUM(WARTOSC) FROM PB_WNIOSEK_J_POZ WHERE PRZEPLYW = 'W') FROM RDB$DATABASE");
    // The seeded data lies in one section and one chapter, so the three total levels must give the
    // same four figures.
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        const auto total = [&](const char* column) {
            return PlainAmount(m.Total(level, QLatin1String(column), QStringLiteral("801"), QStringLiteral("80101")));
        };
        // Increase and decrease are compared as separate totals, 50 and 20; a total that netted
        // them to 30 would fail here.
        EXPECT_EQ((QStringList{total("C_PLAN"), total("C_ZWIEKSZENIE"), total("C_ZMNIEJSZENIE"), total("C_PLAN_PO")}),
                  (QStringList{before, up, down, after}));
    }
}

TEST_F(BilansW, SumsJoinedToTheirNamesGiveTheRowsOfEveryPositionJoined)
{
    // Keys that find two names or none: a task with two versions at the date and one with its only
    // version later, a position of no task; a fourth digit in two groups' sets; a section with no
    // name (its rows drop out); two sources of one position; two units; an adopted plan with no
    // positions.
    const int twice = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1"), QStringLiteral("Zadanie 1")});
    TaskSpec again{seeded.unitAll, QStringLiteral("Z1"), QStringLiteral("Zadanie 1 (2)")};
    // Reuses the first task's id with another history number. The name join then finds two rows at
    // the date, and the sum has to appear once under each name.
    again.idZadania = twice;
    again.idZhist = 2;
    AddTask(seed(), again);
    TaskSpec late{seeded.unitMarch05, QStringLiteral("Z2"), QStringLiteral("Zadanie 2")};
    // Starts after the balance date of 2011-06-01, so the join finds no name. The code and name
    // are null while ID_ZADANIA still carries the id.
    late.datahOd = QDate(2012, 1, 1);
    const int later = AddTask(seed(), late);
    for (const char* kod : {"G0", "G01"}) {
        ParagraphGroupSpec g;
        g.kod = QLatin1String(kod);
        // Takes the digits after the G: "0" for G0 and "01" for G01. A position with the digit 0
        // falls into both groups, one with 1 into G01 alone, and one with a blank into neither.
        g.par4Gset = QLatin1String(kod).mid(1);
        AddGroupParagraph(seed(), AddParagraphGroup(seed(), g), QStringLiteral("401"));
    }
    const int zfA = AddFinancingSource(seed(), QStringLiteral("ZA"));
    const int zfB = AddFinancingSource(seed(), QStringLiteral("ZB"));

    const int planAll = adoptedPlan(QDate(2011, 2, 1), 1, 1000);
    position(planAll, 70, QStringLiteral("430"), twice);
    position(planAll, 15, QStringLiteral("401"), later);
    const int planMarch = adoptedPlan(QDate(2011, 3, 1), 1, 400, QStringLiteral("401"), QStringLiteral("W"), seeded.unitMarch05);
    const int planIdd = position(planMarch, 33.33, QStringLiteral("401"), twice);
    // Gives the plan side a financed position as well, so the source level is compared with real
    // amounts in both statements.
    AddPositionSource(seed(), {planIdd, twice, zfA, 33.33, QStringLiteral("2011")});
    position(planMarch, 8, QStringLiteral("001"), 0, QStringLiteral("D"));
    plan(seeded.unitAll, resolution(QStringLiteral("KP"), 9, QDate(2011, 4, 1), 1), 9);  // adopted, no positions

    const Request a = request(seeded.unitAll, QStringLiteral("A"));
    const Request b = request(seeded.unitMarch05, QStringLiteral("B"));
    const int financed = requestPosition(a.version, 100, QStringLiteral("401"), twice);
    AddPositionSource(seed(), {financed, twice, zfA, 60, QStringLiteral("2011")});
    AddPositionSource(seed(), {financed, twice, zfB, 40, QStringLiteral("2011")});
    requestPosition(a.version, -20.5, QStringLiteral("430"), twice);
    requestPosition(a.version, 7, QStringLiteral("401"), later, QStringLiteral("W"), QStringLiteral("1"));
    requestPosition(b.version, 12.25, QStringLiteral("401"));
    requestPosition(b.version, -3, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral(" "));
    requestPosition(b.version, 9, QStringLiteral("001"), 0, QStringLiteral("D"));
    // No name is seeded for section 600 and chapter 60016. The 500 counts while those levels are
    // off and disappears when either is on.
    AddPosition(seed(), {b.version, 0, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("401"), QStringLiteral("0"), 500,
                         QStringLiteral("W")},
                QStringLiteral("PB_WNIOSEK_J_POZ"));
    seed().commit();

    // The same resolution, date and year for the whole comparison; the loops change just the flow
    // and the levels.
    TBilansInput in;
    in.dataU = QDate(2011, 6, 1);
    in.rokb = QStringLiteral("2011");
    in.idUchwaly = kp;
    in.wersje = {a.version, b.version};
    int rowsSeen = 0;
    for (int przeplyw : {0, 1}) {
        in.przeplyw = przeplyw;
        // Counts through the combinations of levels as bit masks, 128 for the seven levels, and
        // does so for each of the two flows.
        for (int levels = 0; levels < (1 << pzCount); ++levels) {
            // Bit i of the mask switches level i: mask 5, binary 101, turns on levels 0 and 2. The
            // shift binds tighter than the &, so no further brackets are needed.
            for (int i = 0; i < pzCount; ++i) in.poziomy[size_t(i)] = (levels >> i & 1) != 0;
            const TBilansSql ours = ComposeBilans(in);
            const TBilansSql direct = directForm(in);
            const QStringList plan = rowsOf(seed(), ours.plan, ours.planParams);
            const QStringList lines = rowsOf(seed(), ours.pozycje, ours.pozycjeParams);
            // Both statements run with the module's parameters, which works because directForm
            // uses the same parameter names.
            EXPECT_EQ(plan, rowsOf(seed(), direct.plan, ours.planParams)) << "flow " << przeplyw << " levels " << levels;
            EXPECT_EQ(lines, rowsOf(seed(), direct.pozycje, ours.pozycjeParams)) << "flow " << przeplyw << " levels " << levels;
            rowsSeen += int(plan.size() + lines.size());
        }
    }
    // Two empty results compare as equal, so without this check the test would pass even if no
    // statement returned a row.
    EXPECT_GT(rowsSeen, 0);
}

TEST_F(BilansW, VerificationByState)
{
    const QDate day(2011, 3, 2);
    const QDateTime earlier(QDate(2011, 4, 1), QTime(9, 0));
    const int u = seeded.unitAll;
    const Request rob = request(u, QStringLiteral("1-rob"));
    const Request zatw = request(u, QStringLiteral("2-zatw"), 1, day);
    const Request wys = request(u, QStringLiteral("3-wys"), 1, day, day);
    // Carries an earlier verification time and no operator, so a second verification would be
    // visible in the row.
    const Request zwer = request(u, QStringLiteral("4-zwer"), 1, day, {}, earlier);
    const Request przyj = request(u, QStringLiteral("5-przyj"), 9);
    TdtmBilansW& m = open();
    // Set so that the operator columns written by the verification can be recognised.
    dm->UserId = 42;
    m.Filter.stany.fill(true);
    m.OpenWnioski();
    EXPECT_TRUE(m.WeryfikujVisible());
    // Chooses the five listed requests at once, including the three that the verification has to
    // leave alone.
    m.ClickWnioskiTitle();
    // The answer is given in advance, since Weryfikuj() shows its question and waits for the reply
    // within the call.
    dialogs.answer(ui::Button::Yes);
    const TWeryfikacjaResult result = m.Weryfikuj();
    EXPECT_TRUE(result.done);
    // The working and the approved request count; the sent, the verified and the accepted one are
    // passed over without an error.
    EXPECT_EQ(result.verified, 2);
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown().front().text,
              QStringLiteral("Zaznaczone wnioski robocze i zatwierdzone zostaną zweryfikowane.\nCzy chcesz kontynuować ?"));
    // Five ids written as ",1,2,3,4,5," contain six commas.
    EXPECT_EQ(m.Wnioski.count(QLatin1Char(',')), 6);  // the choice stays

    // Reads through a connection of its own, which sees the changes only if the verification has
    // committed them.
    auto c = db.connect();
    auto row = [&](int id) {
        db::Statement st(*c, QStringLiteral("SELECT DATAZATW, ZATWOPER, DATAWERYF, WERYFOPER, LASTMODIFY, LASTOPERMOD FROM PB_WNIOSKI"
                                           " WHERE ID_WNIOSKU = :ID"));
        st.bind(QStringLiteral("ID"), id);
        st.execute();
        EXPECT_TRUE(st.next());
        QStringList v;
        for (int i = 0; i < 6; ++i) v << st.value(i).toString();
        return v.join(QLatin1Char('|'));
    };
    // The day comes from the fixture's context and not from the system clock. It is a plain date,
    // so the time stamps read midnight.
    const QString today = QStringLiteral("2011-06-15"), stamp = QStringLiteral("2011-06-15T00:00:00.000");
    // A working request is approved and verified in one go, with the same day and the same
    // operator in both pairs of columns.
    EXPECT_EQ(row(rob.id), QStringList({today, QStringLiteral("42"), stamp, QStringLiteral("42"), stamp, QStringLiteral("42")}).join(QLatin1Char('|')));
    // The earlier approval date stays, and its operator stays empty; the verification fills in
    // only its own columns and the last change.
    EXPECT_EQ(row(zatw.id), QStringList({QStringLiteral("2011-03-02"), QString(), stamp, QStringLiteral("42"), stamp, QStringLiteral("42")})
                                .join(QLatin1Char('|')));
    // From here on the rows must be as they were seeded, including the empty last-change columns,
    // so a skipped request is not touched at all.
    EXPECT_EQ(row(wys.id), QStringLiteral("2011-03-02|||||"));
    EXPECT_EQ(row(zwer.id), QStringLiteral("2011-03-02||2011-04-01T09:00:00.000|||"));
    EXPECT_EQ(row(przyj.id), QStringLiteral("|||||"));
}

TEST_F(BilansW, VerificationNeedsTheRightAndTheAnswerYes)
{
    request(seeded.unitAll, QStringLiteral("1-rob"));
    TdtmBilansW& m = open();
    m.ClickWnioskiTitle();
    dialogs.answer(ui::Button::No);
    EXPECT_FALSE(m.Weryfikuj().done);
    // The context reads wz through a callback, so the change takes effect at once. The right
    // therefore has to be asked for again in Weryfikuj(), not just when the window starts.
    wz = core::rlNone;  // taken away while the window is open
    dialogs.answer(ui::Button::Yes);
    EXPECT_FALSE(m.Weryfikuj().done);
    // Covers both attempts: neither the answer No nor the missing right may leave a verification
    // date.
    EXPECT_TRUE(dm->DB.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI WHERE DATAWERYF IS NOT NULL")).toInt() == 0);
}

// Verification is all or nothing. One locked request makes the whole call fail, and the free one
// chosen with it must not stay approved or verified.
TEST_F(BilansW, LockedRequestVerifiesNone)
{
    const Request a = request(seeded.unitAll, QStringLiteral("1-rob"));
    const Request b = request(seeded.unitAll, QStringLiteral("2-rob"));
    TdtmBilansW& m = open();
    m.ClickWnioskiTitle();
    // Another workstation edits the second request and has not committed.
    auto other = db.connect();
    // Changes a column that has nothing to do with verification. The uncommitted update still
    // locks the row, and that is enough to cause the conflict.
    other->execute(QStringLiteral("UPDATE PB_WNIOSKI SET UWAGI = 'x' WHERE ID_WNIOSKU = :ID"), {{QStringLiteral("ID"), b.id}});
    dialogs.answer(ui::Button::Yes);
    const TWeryfikacjaResult result = m.Weryfikuj();
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.verified, 0);
    // The user is told about the conflict through a dialog, while the result merely says that
    // nothing was done.
    EXPECT_TRUE(dialogs.texts().contains(db::kLockConflictMessage)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    other->rollback();
    // Looks at the approval date, which verifying a working request would fill in first-hand, and
    // expects it empty for both the free and the locked request.
    EXPECT_EQ(dm->DB.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI WHERE DATAZATW IS NOT NULL AND ID_WNIOSKU IN (:A, :B)"),
                            {{QStringLiteral("A"), a.id}, {QStringLiteral("B"), b.id}})
                  .toInt(),
              0);
}

TEST_F(BilansW, ClipboardTextOfTwoRows)
{
    adoptedPlan(QDate(2011, 2, 1), 1, 1000.25);
    const Request a = request(seeded.unitAll, QStringLiteral("A"));
    requestPosition(a.version, -50);
    requestPosition(a.version, 1234567.5, QStringLiteral("430"));
    TdtmBilansW& m = open();
    m.Wnioski = QStringLiteral(",%1,").arg(a.version);
    m.PrzeplywIndex = 1;
    EXPECT_TRUE(m.ClipboardText().isEmpty());  // nothing built yet
    m.BuildBilans();
    // Columns are parted by tabs and rows end in CR LF. Amounts use a decimal comma without
    // thousands separators, and the headings cover just the levels that are switched on, so group,
    // task, unit and source are missing.
    EXPECT_EQ(m.ClipboardText(), QStringLiteral("Dział\tRozdział\tParagraf\t4-ta cyfra\tPlan\tZwiększenie\tZmniejszenie\tPlan po zmianie\r\n"
                                                "801\t80101\t401\t0\t1000,25\t0\t50\t950,25\r\n"
                                                "801\t80101\t430\t0\t0\t1234567,5\t0\t1234567,5\r\n"));
    // Building the text must leave the data set on its first row, not at the end where reading the
    // rows would stop.
    EXPECT_EQ(m.qryPozycje.RecNo(), 1);
}

TEST_F(BilansW, AcquireAndReleaseCountUses)
{
    TdtmBilansW& m = open();
    EXPECT_TRUE(m.qryTypyJB.Active());
    // open() already took one use, so this is the second. It must return the same module and not
    // create another.
    ASSERT_TRUE(AcquireDtmBilansW());
    EXPECT_EQ(dtmBilansW(), &m);
    // Two uses need two releases: the module outlives the first and is gone after the second, so m
    // must not be touched from then on.
    EXPECT_TRUE(ReleaseDtmBilansW());
    EXPECT_NE(dtmBilansW(), nullptr);
    EXPECT_TRUE(ReleaseDtmBilansW());
    EXPECT_EQ(dtmBilansW(), nullptr);
    // Without a context the module cannot open its tables. Acquiring then returns false and
    // reports it in a dialog instead of leaving a half-started module behind.
    SetBilansWContext({});
    EXPECT_FALSE(AcquireDtmBilansW());
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmBilansW]")));
}
