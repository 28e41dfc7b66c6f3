// The forecast item dictionary as the upgrade seeds it, and the formulas of its items.

#include "core/upgrade/UpgradeProcedures.h"

namespace tarvo::core {
namespace {

// Seeds the rows of PB_S_WPF and composes the SQL texts kept in them as formulas. A plan formula
// is a wrapper text, which selects plan versions, joined to a condition on positions; the formula
// lists take the wrapper as a parameter, so one list can be rendered in several forms. Rendering
// it twice gives pairs of older and newer texts, and a stored formula is replaced when it equals
// the older one. Items must be inserted before formulas are stored, as the updates find them by
// ID. RewriteWpfPlanFormulas must precede DropTaskJoinFromWpfPlanFormulas, which looks for the
// texts the former leaves.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Units of budgetary types only; a plan version counts when it is final or adopted in an earlier
// resolution of the year, or belongs to the latest final organ plan of the resolution itself.
const char* const kPlanAsOfResolution =
    "Select COALESCE((SUM(CASE WHEN bj.ID_UCHWALY=#idUchwaly# THEN  poz.WARTOSC  ELSE 0 END))"
    " + (SUM(CASE WHEN bj.ID_UCHWALY<>#idUchwaly# THEN  poz.WARTOSC  ELSE 0 END)),0) as Wartosc\n"
    "from PB_BUDZET_J_POZ poz\n"
    "join PB_BUDZET_J bj on bj.IDSPRAW = poz.IDSPRAW\n"
    "left join PB_UCHWALY u on u.ID_UCHWALY = bj.ID_UCHWALY\n"
    "left join PB_ZADANIA zad on zad.ID_ZADANIA = poz.ID_ZADANIA and #dataU# between zad.DATAH_OD and zad.DATAH_DO\n"
    "left join PB_S_JB jb on jb.ID_JB = bj.ID_JB\n"
    "where bj.ID_JB in (Select ID_JB from PB_S_JB where TYP_JB in (Select TYP_JB from PB_S_JB_TYPY where BUDZET=0))\n"
    "and ((bj.STATUS in (9, 0) and u.ROKB = #rok# and u.ID_UCHWALY <> #idUchwaly#"
    " and (u.DATA_U <#dataU# OR (u.DATA_U =#dataU#  AND u.KOLEJ_U < 1)))\n"
    "  or bj.IDSPRAW in (Select oj.ID_BUD_J from PB_BUDZET_O_J oj where oj.IDSPRAW ="
    " (Select max(o.IDSPRAW) from PB_BUDZET_O o where o.ID_UCHWALY = #idUchwaly# and o.STATUS in (0, 9))))\n";

// Unlike the text above, this one joins the resolution inner, so a plan without one drops out, and
// it takes the year from the plan (bj.ROK) instead of the resolution. The date limit is inclusive.
// The text ends inside its where clause, so a condition has to be attached with "and".
const char* const kPlanAsOfDate =
    "Select COALESCE(SUM(poz.WARTOSC),0) as Wartosc\n"
    "from PB_BUDZET_J_POZ poz\n"
    "join PB_BUDZET_J bj on bj.IDSPRAW = poz.IDSPRAW\n"
    "join PB_UCHWALY u on u.ID_UCHWALY = bj.ID_UCHWALY\n"
    "where bj.ID_JB in (Select ID_JB from PB_S_JB where TYP_JB in (Select TYP_JB from PB_S_JB_TYPY where BUDZET=0))\n"
    "and bj.STATUS in (9, 0) and (u.DATA_U <= #data#) and bj.ROK = #rok#\n";

// The plan versions the sums read (alias bj): those of budgetary units, final or adopted in an
// earlier resolution of the year, or in the latest final organ plan of the resolution itself.
const char* const kPlanVersions =
    "Select bj.IDSPRAW, bj.ID_UCHWALY from PB_BUDZET_J bj\n"
    "  left join PB_UCHWALY u on u.ID_UCHWALY = bj.ID_UCHWALY\n"
    "  where bj.ID_JB in (Select ID_JB from PB_S_JB where TYP_JB in (Select TYP_JB from PB_S_JB_TYPY where BUDZET=0))\n"
    "  and ((bj.STATUS in (9, 0) and u.ROKB = #rok# and u.ID_UCHWALY <> #idUchwaly#"
    " and (u.DATA_U <#dataU# OR (u.DATA_U =#dataU#  AND u.KOLEJ_U < 1)))\n"
    "    or bj.IDSPRAW in (Select oj.ID_BUD_J from PB_BUDZET_O_J oj where oj.IDSPRAW ="
    " (Select max(o.IDSPRAW) from PB_BUDZET_O o where o.ID_UCHWALY = #idUchwaly# and o.STATUS in (0, 9))))";

// The same sum with the plan versions chosen first: only their positions are read, not every
// position of every plan. The positions are joined outer so that the versions lead the join; the
// conditions after "where" all test a position column, so a version without positions adds nothing.
QString versionsFirst(bool taskJoin)
{
    // Without rows both sums are NULL and COALESCE turns the result into 0. A plan whose
    // ID_UCHWALY is NULL matches neither CASE and adds 0. The text ends in "where ", so the
    // condition follows directly, without the "and" that the older text needs.
    return QStringLiteral("Select COALESCE((SUM(CASE WHEN bj.ID_UCHWALY=#idUchwaly# THEN  poz.WARTOSC  ELSE 0 END))"
                          " + (SUM(CASE WHEN bj.ID_UCHWALY<>#idUchwaly# THEN  poz.WARTOSC  ELSE 0 END)),0) as Wartosc\n"
                          "from (")
           + QLatin1String(kPlanVersions)
           + QStringLiteral(") bj\n"
                            "left join PB_BUDZET_J_POZ poz on poz.IDSPRAW = bj.IDSPRAW\n")
           + (taskJoin ? QStringLiteral("left join PB_ZADANIA zad on zad.ID_ZADANIA = poz.ID_ZADANIA and #dataU# between zad.DATAH_OD"
                                        " and zad.DATAH_DO\n")
                       : QString())
           + QStringLiteral("where ");
}

using PlanText = QString (*)(const QString& condition);

// Databases hold this text as a stored formula and it is compared with them character by
// character, so even the double blanks in the constant must stay; a changed blank would make the
// rewrite pass those formulas by.
QString asOfResolution(const QString& condition) { return QLatin1String(kPlanAsOfResolution) + QStringLiteral("and ") + condition; }
QString versionsAsOfResolution(const QString& condition) { return versionsFirst(true) + condition; }
// Without the join of the task valid at the resolution date: no condition but the first 2011 one of
// B120 reads it, and it counted a position twice where two versions of its task were valid then.
QString versionsWithoutTasks(const QString& condition) { return versionsFirst(false) + condition; }
// The condition alone, to tell it from the rest of a plan formula.
QString conditionOnly(const QString& condition) { return condition; }
// This wrapper is not a parameter of the formula lists, so the SQLTARVO texts come out the same in
// each rendering.
QString asOfDate(const QString& condition) { return QLatin1String(kPlanAsOfDate) + QStringLiteral("and ") + condition; }

// flow('D') gives poz.PRZEPLYW = 'D'. The conditions rely on the alias poz, which each plan text
// gives to PB_BUDZET_J_POZ.
QString flow(char f) { return QStringLiteral("poz.PRZEPLYW = '%1'").arg(QString(QLatin1Char(f))); }

// The paragraph belongs to a group of the given flow and code; `validity` narrows the group.
QString inGroup(char f, const char* code, const QString& validity)
{
    // An empty `validity` leaves just the closing bracket after the code, so versions of the group
    // from any period count. A non-empty one must begin with " and " and use the alias g.
    return QStringLiteral("poz.PAR in (Select gp.PAR from PB_GRUPY_PAR gp join PB_S_GRUPY_PAR_X g on g.ID_GRPAR = gp.ID_GRPAR"
                          " where g.PRZEPLYW = '%1' and g.KOD_GRPAR = '%2'%3)")
        .arg(QString(QLatin1Char(f)), QLatin1String(code), validity);
}
// Both ends are inclusive. This and the next constant are built during static initialisation, so
// the functions that use them must not be called from another file's static initialiser.
const QString kValidAtDate = QStringLiteral(" and g.DATA_OD <= #dataU# and g.DATA_DO >= #dataU# and g.RODZAJ = 0");
// Only the end is tested, so a group that starts after the resolution date still counts: one
// running from 2012 to 2080 passes here for a date in 2011, but fails kValidAtDate.
const QString kNotEnded = QStringLiteral(" and g.DATA_DO >= #dataU#");

// The paragraph is one of `pars` and valid at the resolution date. Income and revenue paragraphs
// are kept in S_PARD, expenditure and outgoings ones in S_PARW.
QString paragraphs(const char* pars, bool expenditure)
{
    // `pars` goes into the SQL as it stands, so it must already be a quoted list such as "'955',
    // '957'".
    return QStringLiteral("poz.PAR in (Select p.PAR from %1 p where p.PAR in (%2) and p.DPOCZ <= #dataU# and p.DKON >= #dataU#)")
        .arg(expenditure ? QStringLiteral("S_PARW") : QStringLiteral("S_PARD"), QLatin1String(pars));
}

QString limitsOfGroup(const char* code)
{
    // The group is found by its code without a test of dates, so limits stored under any version
    // of the group are added up; with no rows the sum is 0. The blank at the end is part of the
    // stored text and has to stay, because WpfSeededLimitSums hands out the same text for
    // recognising the formula.
    return QStringLiteral("Select COALESCE(SUM(Wartosc),0) as Wartosc from PB_GRPAR_WPF where ROK = #rok# and ID_GRPAR in"
                          " (Select ID_GRPAR from PB_S_GRUPY_PAR_X where KOD_GRPAR='%1') ")
        .arg(QLatin1String(code));
}

// The sister product's report rows of the fourth quarter of the year.
QString reported(const char* table, const char* kind, const QString& condition)
{
    // `condition` lands directly after the STATUS test and must bring its own line break and
    // "and"; an empty one sums the rows of each paragraph, as the A100 formula does. The three
    // values are put in by a single arg call, so a percent sign inside one of them is not taken
    // for a placeholder.
    return QStringLiteral("Select COALESCE(SUM(r.R4),0) as Wartosc from %1 r\n"
                          "where r.ROK = #rok# and r.KWARTAL = '4' and r.STATUS = '0'%3\n"
                          "and r.IDSPRAW in (Select s.IDSPRAW from SPRAWAKT s where s.ROK = #rok# and s.OKRES = '4'"
                          " and s.CZAST = 0 and s.TYPSPR = '%2')")
        .arg(QLatin1String(table), QLatin1String(kind), condition);
}
QString reportedGroup(const char* code)
{
    // The leading line break and "and" fit the place that reported() leaves for its condition. The
    // groups come from GRUPYPAR and S_GRPAR here, not from the PB_ tables that inGroup reads.
    return QStringLiteral("\nand r.PAR in (Select gp.PAR from GRUPYPAR gp join S_GRPAR sg on sg.ID_GRPAR = gp.ID_GRPAR"
                          " where sg.KOD = '%1')")
        .arg(QLatin1String(code));
}

}  // namespace

const std::vector<WpfItemSeed>& WpfFirstItems()
{
    // PARENT holds the KOLEJ of the parent, not its ID: A110 has 1100, which is the KOLEJ of A100,
    // and top rows have 0. A changed KOLEJ therefore has to be changed in the children too. The
    // formulas of 2011 also address A130 and B150, which are not among these rows, so that list
    // belongs to the later layout.
    static const std::vector<WpfItemSeed> items = {
        {"A100", 1100, "1.", 0, 0, 2, 0, "Dochody ogółem, z tego:"},
        {"A110", 1110, "a)", 1, 1100, 1, 1, "dochody bieżące"},
        {"A120", 1120, "b)", 1, 1100, 1, 1, "dochody majątkowe, w tym:"},
        {"A121", 1130, "c)", 1, 1100, 1, 1, "ze sprzedaży majątku"},
        {"B100", 2100, "2.", 0, 0, 1, 1,
         "Wydatki bieżące  (bez odsetek i prowizji od: kredytów i pożyczek oraz wyemitowanych papierów wartościowych ), w tym:"},
        {"B110", 2110, "a)", 1, 2100, 1, 1, "na wynagrodzenia i składki od nich naliczane"},
        {"B120", 2120, "b)", 1, 2100, 1, 1, "związane z funkcjonowaniem organów JST"},
        {"B130", 2130, "c)", 1, 2100, 1, 1, "z tytułu gwarancji i poręczeń, w tym:"},
        {"B131", 2140, "d)", 1, 2100, 1, 1,
         "gwarancje i poręczenia podlegające wyłączeniu z limitów spłaty zobowiązań z art. 243 ufp/169sufp"},
        {"B140", 2150, "e)", 1, 2100, 1, 1, "wydatki bieżące objęte limitem art. 226 ust. 4 ufp11"},
        {"C100", 3100, "3.", 0, 0, 3, 0, "Wynik budżetu po wykonaniu wydatków bieżących (bez obsługi długu) (1-2)"},
        {"D100", 4100, "4.", 0, 0, 1, 1, "Nadwyżka budżetowa z lat ubiegłych plus wolne środki, zgodnie z art. 217 ufp, w tym"},
        {"D110", 4110, "a)", 1, 4100, 1, 1,
         "nadwyżka budżetowa z lat ubiegłych plus wolne środki, zgodnie z art. 217 ufp, angażowane na pokrycie deficytu budżetu"
         " roku bieżącego "},
        {"E100", 5100, "5.", 0, 0, 1, 1, "Inne przychody niezwiązane z zaciągnięciem długu12"},
        {"F200", 6100, "6.", 0, 0, 3, 0, "Środki do dyspozycji (3+4+5)"},
        {"G100", 7100, "7.", 0, 0, 2, 1, "Spłata i obsługa długu, z tego:"},
        {"G110", 7110, "a)", 1, 7100, 1, 1, "rozchody z tytułu spłaty rat kapitałowych oraz wykupu papierów wartościowych"},
        {"G120", 7120, "b)", 1, 7100, 1, 1, "wydatki bieżące na obsługę długu"},
        {"H100", 8100, "8.", 0, 0, 1, 1, "Inne rozchody (bez spłaty długu np. udzielane pożyczki)"},
        {"I100", 9100, "9.", 0, 0, 3, 0, "Środki do dyspozycji na wydatki majątkowe (6-7-8)"},
        {"J100", 10100, "10.", 0, 0, 1, 1, "Wydatki majątkowe, w tym:"},
        {"J110", 10110, "a)", 1, 10100, 1, 1, "wydatki majątkowe objęte limitem art. 226 ust. 4 ufp"},
        {"K100", 11100, "11.", 0, 0, 1, 1, "Przychody (kredyty, pożyczki, emisje obligacji)"},
        {"L100", 12100, "12.", 0, 0, 3, 0, "Wynik finansowy budżetu (9-10+11)"},
        {"M100", 13100, "13.", 0, 0, 1, 1, "Kwota długu, w tym:"},
        {"M110", 13110, "a)", 1, 13100, 1, 1, "łączna kwota wyłączeń z art. 243 ust. 3 pkt 1 ufp oraz z art. 170 ust. 3 sufp17"},
        {"M120", 13120, "b)", 1, 13100, 1, 1,
         "kwota wyłączeń z art. 243 ust. 3 pkt 1 ufp oraz z art. 170 ust. 3 sufp przypadająca na dany rok budżetowy"},
        {"N100", 14100, "14.", 0, 0, 1, 1,
         "Kwota zobowiązań związku współtworzonego przez jst przypadających do spłaty w danym roku budżetowym podlegające"
         " doliczeniu zgodnie z art. 244 ufp18"},
        {"O100", 15100, "15.", 0, 0, 3, 1, "Planowana łączna kwota spłaty zobowiązań (lewa strona wzoru art. 243)"},
        {"O110", 15110, "a)", 1, 15100, 3, 1, "Maksymalny dopuszczalny wskaźnik spłaty z art. 243 (prawa strona wzoru art. 243)"},
        {"P100", 16100, "16.", 0, 0, 3, 1, "Spełnienie wskaźnika spłaty z art. 243 ufp po uwzględnieniu art. 244 ufp 21"},
        {"Q100", 17100, "17.", 0, 0, 3, 1, "Planowana łączna kwota spłaty zobowiązań /dochody ogółem -max 15% z art. 169 sufp22"},
        {"R100", 18100, "18.", 0, 0, 3, 0, "Zadłużenie/dochody ogółem (13 –13a):1) - max 60% z art. 170 sufp23"},
        {"S100", 19100, "19.", 0, 0, 3, 0, "Wydatki bieżące razem (2 + 7b)"},
        {"T100", 20100, "20.", 0, 0, 3, 0, "Wydatki ogółem (10+19)"},
        {"U100", 21100, "21.", 0, 0, 3, 0, "Wynik budżetu (1 - 20)"},
        {"V100", 22100, "22.", 0, 0, 1, 1, "Przychody budżetu"},
        {"W100", 23100, "23.", 0, 0, 3, 0, "Rozchody budżetu (7a + 8)"},
    };
    return items;
}

const std::vector<WpfItemSeed>& WpfDebtItems()
{
    // The numbering goes on after W100 with its 23100, and the five sub-items point to 24100, the
    // KOLEJ of Z100.
    static const std::vector<WpfItemSeed> items = {
        {"Z100", 24100, "24.", 0, 0, 2, 0,
         "Sposób sfinansowania spłaty długu (kwota powinna być zgodna z kwotą wykazaną w poz. 7a)"},
        {"Z110", 24110, "a)", 1, 24100, 1, 0, "nadwyżka z lat ubiegłych"},
        {"Z120", 24120, "b)", 1, 24100, 1, 0, "wolne środki"},
        {"Z130", 24130, "c)", 1, 24100, 1, 0, "przychody z tytułu kredytów, pożyczek, obligacji"},
        {"Z140", 24140, "d)", 1, 24100, 1, 0, "przychody z prywatyzacji"},
        {"Z150", 24150, "e)", 1, 24100, 1, 0, "przychody ze spłaty udzielonych pożyczek"},
    };
    return items;
}

void InsertWpfItems(UpgradeContext& c, const std::vector<WpfItemSeed>& items)
{
    // Each item is an insert of its own. USUWANIE and the validity from 2011-01-01 to 2080-12-31
    // are fixed in the statement, so they are the same for both item lists.
    for (const WpfItemSeed& item : items) {
        c.tolerant(QStringLiteral("INSERT INTO PB_S_WPF (ID, KOLEJ, KOD, NAZWA, POZIOM, PARENT, SUMA, EDYCJA, USUWANIE, DATA_OD, DATA_DO)"
                                  " VALUES (:ID, :KOLEJ, :KOD, :NAZWA, :POZIOM, :PARENT, :SUMA, :EDYCJA, 0, DATE '2011-01-01',"
                                  " DATE '2080-12-31')"),
                   {{QStringLiteral("ID"), u8(item.id)},
                    {QStringLiteral("KOLEJ"), item.kolej},
                    {QStringLiteral("KOD"), u8(item.kod)},
                    {QStringLiteral("NAZWA"), u8(item.nazwa)},
                    {QStringLiteral("POZIOM"), item.poziom},
                    {QStringLiteral("PARENT"), item.parent},
                    {QStringLiteral("SUMA"), item.suma},
                    {QStringLiteral("EDYCJA"), item.edycja}});
    }
}

namespace {

// The parameter hides the function of the same name: within this body asOfResolution is whatever
// wrapper the caller passes. Only the texts built with it vary between renderings; those from
// asOfDate, reported and limitsOfGroup do not.
std::vector<WpfFormula> formulas2011(PlanText asOfResolution)
{
    const QString d = flow('D');
    const QString w = flow('W');
    // The order and number of entries must not depend on the wrapper, because planFormulaPairs
    // matches two renderings by index. Paragraphs are compared as text in B100: '802' stays in,
    // while '801' and '810' fall out.
    return {
        {"A110", "SQL", asOfResolution(d + QStringLiteral(" and ") + inGroup('D', "DB00", kValidAtDate))},
        {"A110", "SQLTARVO", asOfDate(d + QStringLiteral(" and ") + inGroup('D', "DB00", {}))},
        {"A110", "SQLJST", reported("D2", "D", reportedGroup("DB00"))},
        {"A120", "SQL", asOfResolution(d + QStringLiteral(" and ") + inGroup('D', "DM00", kValidAtDate))},
        {"A130", "SQL", asOfResolution(d + QStringLiteral(" and ") + paragraphs("'087'", false))},
        {"A130", "SQLTARVO", asOfDate(d + QStringLiteral(" and poz.PAR = '087'"))},
        // No year or quarter test on the report rows themselves.
        {"A130", "SQLJST",
         QStringLiteral("Select COALESCE(SUM(r.R4),0) as Wartosc from D2 r\n"
                        "where r.STATUS = '0' and r.PAR = '087'\n"
                        "and r.IDSPRAW in (Select s.IDSPRAW from SPRAWAKT s where s.ROK = #rok# and s.OKRES = '4'"
                        " and s.CZAST = 0 and s.TYPSPR = 'D')")},
        {"B100", "SQL",
         asOfResolution(w + QStringLiteral(" and ") + inGroup('W', "B000", kNotEnded)
                        + QStringLiteral(" and poz.PAR <= '802' and poz.PAR <> '801'"))},
        {"B110", "SQL", asOfResolution(w + QStringLiteral(" and ") + inGroup('W', "B110", kNotEnded))},
        // The task version valid at the resolution date is the one joined above.
        {"B120", "SQL", asOfResolution(w + QStringLiteral(" and zad.KOD_Z = 'SB_100'"))},
        {"B130", "SQL", asOfResolution(w + QStringLiteral(" and ") + paragraphs("'802'", true))},
        {"B140", "SQL",
         asOfResolution(w + QStringLiteral(" and ") + paragraphs("'802'", true) + QStringLiteral(" and poz.PAR4 in ('7', '8', '9')"))},
        {"B150", "SQL", limitsOfGroup("B000")},
        {"J100", "SQL", asOfResolution(w + QStringLiteral(" and ") + inGroup('W', "M000", kNotEnded))},
        {"J110", "SQL", limitsOfGroup("M000")},
        {"S100", "SQLTARVO", asOfDate(w + QStringLiteral(" and ") + inGroup('W', "B000", {}))},
        {"S100", "SQLJST", reported("W2", "W", reportedGroup("WB00"))},
        {"A100", "SQLTARVO", asOfDate(d)},
        {"A100", "SQLJST", reported("D2", "D", {})},
    };
}

// B120 appears here again, with a list of chapters in place of the task's code. Both of its forms
// thus get a rewrite pair, and the one that fits the stored text is applied. The condition of D100
// tests paragraphs alone, without a flow.
std::vector<WpfFormula> formulasLater(PlanText asOfResolution)
{
    return {
        {"B120", "SQL",
         asOfResolution(flow('W') + QStringLiteral(" and poz.ROZDZIAL in ('75017', '75018', '75019', '75020', '75022', '75023')"))},
        {"D100", "SQL", asOfResolution(paragraphs("'955', '957'", false))},
        {"G110", "SQL", asOfResolution(flow('R') + QStringLiteral(" and ") + paragraphs("'982', '992', '993'", true))},
        {"G120", "SQL",
         asOfResolution(flow('W') + QStringLiteral(" and ") + paragraphs("'801', '806', '807', '808', '811', '812', '813'", true))},
        {"K100", "SQL",
         asOfResolution(flow('P') + QStringLiteral(" and ") + paragraphs("'931', '941', '942', '951', '952', '953'", false))},
    };
}

}  // namespace

// Outside the list functions asOfResolution is the real function again, so the formulas are stored
// in the older form, and RewriteWpfPlanFormulas finds them by exactly that form.
std::vector<WpfFormula> WpfFormulas2011() { return formulas2011(asOfResolution); }
std::vector<WpfFormula> WpfFormulasLater() { return formulasLater(asOfResolution); }

namespace {

// The plan formulas (column SQL, summing positions) of both lists in the forms the two texts give.
std::vector<WpfFormulaRewrite> planFormulaPairs(PlanText was, PlanText now)
{
    std::vector<WpfFormulaRewrite> rewrites;
    // Both vectors come from the same list function, so equal indexes mean the same formula. The
    // ids and columns are pointers to string literals and stay valid after the temporary vectors
    // are gone.
    const auto pair = [&rewrites](const std::vector<WpfFormula>& before, const std::vector<WpfFormula>& after) {
        // Formulas that do not use the wrapper are equal in both renderings and drop out here.
        // What remains are nine pairs of the 2011 list and five of the later one, fourteen in all.
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i].text != after[i].text) rewrites.push_back({before[i].id, before[i].column, before[i].text, after[i].text});
    };
    pair(formulas2011(was), formulas2011(now));
    pair(formulasLater(was), formulasLater(now));
    return rewrites;
}

// Expects the bare condition: the text with the task join contains "zad." in the join itself and
// would match whatever the condition says.
bool readsTheTask(const QString& condition) { return condition.contains(QLatin1String("zad."), Qt::CaseInsensitive); }

// Can be repeated: once a formula is replaced, it no longer equals `was`, and the next run passes
// over it. An empty formula differs from `was` as well and stays empty.
void rewriteFormulas(UpgradeContext& c, const std::vector<WpfFormulaRewrite>& rewrites)
{
    for (const WpfFormulaRewrite& r : rewrites) {
        const QString column = QLatin1String(r.column);
        // A column name cannot be a bound parameter, so it is written into the SQL; it comes from
        // the constant lists above.
        const QVariant stored =
            c.value(QStringLiteral("SELECT %1 FROM PB_S_WPF WHERE ID = :ID").arg(column), {{QStringLiteral("ID"), QString::fromUtf8(r.id)}});
        // A formula the user has changed is his own: it stays as it is.
        if (stored.toString() != r.was) continue;
        c.strict(QStringLiteral("UPDATE PB_S_WPF SET %1 = :T WHERE ID = :ID").arg(column),
                 {{QStringLiteral("T"), r.now}, {QStringLiteral("ID"), QString::fromUtf8(r.id)}});
    }
}

}  // namespace

std::vector<WpfFormulaRewrite> WpfPlanFormulaRewrites() { return planFormulaPairs(asOfResolution, versionsAsOfResolution); }

void RewriteWpfPlanFormulas(UpgradeContext& c) { rewriteFormulas(c, WpfPlanFormulaRewrites()); }

std::vector<WpfFormulaRewrite> WpfPlanFormulaTaskJoinRewrites()
{
    std::vector<WpfFormulaRewrite> rewrites;
    // `now` is the wrapper's text followed by the condition, so cutting off the wrapper's length
    // leaves the condition. The first B120 form reads zad.KOD_Z and needs the join, so it is left
    // out and thirteen of the fourteen pairs remain.
    for (const WpfFormulaRewrite& r : planFormulaPairs(versionsAsOfResolution, versionsWithoutTasks))
        if (!readsTheTask(r.now.mid(versionsFirst(false).size()))) rewrites.push_back(r);
    return rewrites;
}

void DropTaskJoinFromWpfPlanFormulas(UpgradeContext& c) { rewriteFormulas(c, WpfPlanFormulaTaskJoinRewrites()); }

// Rendering the list with conditionOnly as the second wrapper puts the whole formula in `was` and
// its bare condition in `now`. The 2011 form of B120 is left out again, because its condition
// needs the joined task, which the positions alone do not give.
std::vector<WpfPlanSum> WpfSeededPlanSums()
{
    std::vector<WpfPlanSum> sums;
    for (const WpfFormulaRewrite& r : planFormulaPairs(versionsWithoutTasks, conditionOnly))
        if (!readsTheTask(r.now)) sums.push_back({r.was, r.now});
    return sums;
}

// The same constant is embedded in the stored formulas, so a caller reading the versions through
// it selects the ones the formulas would sum.
QString WpfPlanVersions() { return QLatin1String(kPlanVersions); }

std::vector<WpfPlanSum> WpfSeededLimitSums()
{
    // The texts come from the function that also builds the B150 and J110 formulas, so they cannot
    // drift apart from what is seeded.
    return {{limitsOfGroup("B000"), QStringLiteral("B000")}, {limitsOfGroup("M000"), QStringLiteral("M000")}};
}

// Overwrites whatever the column holds, a user's own formula included, unlike the rewrites, which
// compare first. An ID that is not in the table updates no row.
void StoreWpfFormulas(UpgradeContext& c, const std::vector<WpfFormula>& formulas)
{
    for (const WpfFormula& f : formulas) {
        c.strict(QStringLiteral("UPDATE PB_S_WPF SET %1 = :T WHERE ID = :ID").arg(QLatin1String(f.column)),
                 {{QStringLiteral("T"), f.text}, {QStringLiteral("ID"), u8(f.id)}});
    }
}

}  // namespace tarvo::core
