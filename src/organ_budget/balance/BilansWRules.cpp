/*
 * Turns the choices made for a balance of requests into SQL text with parameters, amounts,
 * clipboard text and a print layout. ComposeBilans walks kLevels once, collecting select columns,
 * joins and grouping keys, and puts the same pieces into both statements, so a plan row and a
 * request row have the same columns. The order of TPoziom runs through kLevels, kPrintColumns and
 * kGroupConditions, and the eight-column order of ActiveColumns through the clipboard titles and
 * the column numbers in BilansWVariable; they have to change together. The functions keep no state
 * between calls beyond constant tables.
 */
#include "organ_budget/balance/BilansWRules.h"

#include <QHash>

namespace tarvo::organ_budget {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// ---- chosen-id lists ----------------------------------------------------------------------

void AddToIdList(QString& list, const QString& id)
{
    // The opening comma is written once, for an empty list; after that each id brings just its
    // closing comma: "" becomes ",3," and then ",3,11,". Nothing here looks for the id first, so
    // adding it twice stores it twice.
    if (list.isEmpty()) list = QStringLiteral(",");
    list += id + QLatin1Char(',');
}

void RemoveFromIdList(QString& list, const QString& id)
{
    // The commas on both sides keep id 1 from matching inside 11. The match is replaced by one
    // comma, since the neighbours still need a separator: removing 3 from ",3,11," leaves ",11,".
    const QString needle = QLatin1Char(',') + id + QLatin1Char(',');
    const qsizetype at = list.indexOf(needle);
    if (at >= 0) list.replace(at, needle.size(), QStringLiteral(","));
    if (list == QLatin1String(",")) list.clear();
}

bool IsOnIdList(const QString& list, const QString& id) { return list.contains(QLatin1Char(',') + id + QLatin1Char(',')); }

QString IdListToSql(const QString& list, bool quoted)
{
    if (list.isEmpty()) return QString();
    QString inner = list.mid(1, list.size() - 2);
    if (!quoted) return inner;
    inner.replace(QStringLiteral(","), QStringLiteral("','"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QStringList IdListValues(const QString& list) { return list.split(QLatin1Char(','), Qt::SkipEmptyParts); }

std::vector<int> IdListInts(const QString& list)
{
    std::vector<int> ids;
    for (const QString& v : IdListValues(list)) {
        bool ok = false;
        const int id = v.toInt(&ok);
        // An entry that is not a whole number in int range is left out, so the result can be
        // shorter than the list.
        if (ok) ids.push_back(id);
    }
    return ids;
}

void ToggleOnIdList(QString& list, const QString& id)
{
    if (IsOnIdList(list, id)) RemoveFromIdList(list, id);
    else AddToIdList(list, id);
}

// ---- request states -----------------------------------------------------------------------

const TStanInfo& StanInfo(int stan)
{
    // Indexed by TStanWniosku without a range check, so stan must lie between 0 and swCount - 1.
    // The four states with status 1 are told apart by their dates alone, and each condition ends
    // with the parenthesis that closes the one StatusCondition opens before w.STATUS.
    static const TStanInfo infos[swCount] = {
        {"Roboczy", 1, " and w.DATAZATW is null and w.DATAWERYF is null and w.DATAWYS is null) "},
        {"Zatwierdzony", 1, " and w.DATAZATW is not null and w.DATAWERYF is null and w.DATAWYS is null) "},
        {"Wysłany do rozpatrzenia", 1, " and w.DATAZATW is not null and w.DATAWERYF is null and w.DATAWYS is not null) "},
        {"Zatwierdzony-zweryfikowany", 1, " and w.DATAZATW is not null and w.DATAWERYF is not null) "},
        {"Przyjęty", 9, ") "},
        {"Archiwalny", 10, ") "},
        {"Odrzucony", 11, ") "},
    };
    return infos[stan];
}

QString StatusCondition(const std::array<bool, swCount>& ticked)
{
    QString alternatives;
    for (int i = 0; i < swCount; ++i) {
        if (!ticked[size_t(i)]) continue;
        const TStanInfo& info = StanInfo(i);
        alternatives += QStringLiteral("or (w.STATUS=%1").arg(info.status) + QLatin1String(info.condition);
    }
    // With no box ticked no request may match; leaving the condition out would let requests of
    // every state through.
    if (alternatives.isEmpty()) return QStringLiteral("and 0=1 ");
    // Every alternative starts with "or ", and mid(3) cuts the first one off. With swPrzyjety
    // alone, "or (w.STATUS=9) " becomes "and ((w.STATUS=9) ) ". The outer parentheses keep the ORs
    // apart from the conditions around them.
    return QStringLiteral("and (") + alternatives.mid(3) + QStringLiteral(") ");
}

QString RequestStateText(const QVariant& status, const QVariant& dataZatw, const QVariant& dataWeryf, const QVariant& dataWys)
{
    if (status.isNull()) return QString();
    switch (status.toInt()) {
    case 1:
        // The order of the tests decides: without DATAZATW the other two dates are not looked at,
        // and DATAWERYF wins over DATAWYS, just as the condition of swZweryfikowany leaves DATAWYS
        // out.
        if (dataZatw.isNull()) return QStringLiteral("roboczy");
        if (!dataWeryf.isNull()) return QStringLiteral("zweryfikowany");
        return dataWys.isNull() ? QStringLiteral("zatwierdzony") : QStringLiteral("wysłany");
    case 9: return s("przyjęty");
    case 10: return QStringLiteral("archiwalny");
    case 11: return QStringLiteral("odrzucony");
    default: return QString();
    }
}

// ---- levels of detail ---------------------------------------------------------------------

namespace {

// One level's pieces of SQL. selectOn and selectOff must give the same number of columns in the
// same order, because kGroupBy and kOrderBy name them by position. The texts bring their own
// leading blanks and trailing commas, as ComposeBilans only strings them together.
struct LevelSql {
    const char* caption;
    const char* selectOn;  // over the summed rows, named poz
    const char* join;      // :DATA_U the resolution's date, :PRZ the flow, %1 the paragraph dictionary
    const char* selectOff;
    const char* key;  // what the sums are grouped by for the level's names to be joined to
};

// Every level's columns cast to the width the dataset shows, so that a level that is off gives
// typed NULL columns of the same shape. The positions are summed by their keys first and the
// names joined to the few sums after: joined to every position row, the dictionaries' date
// ranges would be looked up hundreds of thousands of times.
const LevelSql kLevels[pzCount] = {
    {"Dział", " poz.DZIAL, sdz.NAZWA as NAZWA_DZ,",
     " join S_DZIAL sdz on (poz.DZIAL=sdz.DZIAL and :DATA_U between sdz.DPOCZ and sdz.DKON)",
     " CAST(NULL AS CHAR(3)) as DZIAL, CAST(NULL AS VARCHAR(252)) as NAZWA_DZ,", "poz.DZIAL"},
    {"Rozdział", " poz.ROZDZIAL, sroz.NAZWA as NAZWA_ROZ,",
     " join S_ROZDZ sroz on (poz.ROZDZIAL=sroz.ROZDZIAL and :DATA_U between sroz.DPOCZ and sroz.DKON)",
     " CAST(NULL AS CHAR(5)) as ROZDZIAL, CAST(NULL AS VARCHAR(252)) as NAZWA_ROZ,", "poz.ROZDZIAL"},
    {"Grupa paragrafów", " parx.KOD_GRPAR, parx.NAZWA as NAZWA_GRPAR,",
     " left join (PB_GRUPY_PAR par join PB_S_GRUPY_PAR_X parx on (par.ID_GRPAR=parx.ID_GRPAR"
     " and (:DATA_U between par.DATA_OD and par.DATA_DO) and (:DATA_U between parx.DATA_OD and parx.DATA_DO)"
     " and parx.PRZEPLYW=:PRZ)) on (poz.PAR=par.PAR and parx.PAR4GSET like '%' || poz.PAR4 || '%')",
     " CAST(NULL AS VARCHAR(6)) as KOD_GRPAR, CAST(NULL AS VARCHAR(250)) as NAZWA_GRPAR,", "poz.PAR, poz.PAR4"},
    {"Paragraf", " poz.PAR, poz.PAR4, spar.NAZWA as NAZWA_PAR,",
     " join %1 spar on (poz.PAR=spar.PAR and spar.PRZEPLYW=:PRZ and :DATA_U between spar.DPOCZ and spar.DKON)",
     " CAST(NULL AS CHAR(3)) as PAR, CAST(NULL AS CHAR(1)) as PAR4, CAST(NULL AS VARCHAR(252)) as NAZWA_PAR,", "poz.PAR, poz.PAR4"},
    {"Zadanie", " zad.KOD_Z, zad.NAZWA as NAZWA_Z,",
     " left join PB_ZADANIA zad on (poz.ID_ZADANIA=zad.ID_ZADANIA and zad.ID_UCHWALY>-1"
     " and (:DATA_U between zad.DATAH_OD and zad.DATAH_DO))",
     " CAST(NULL AS VARCHAR(15)) as KOD_Z, CAST(NULL AS VARCHAR(250)) as NAZWA_Z,", "poz.ID_ZADANIA"},
    {"Jednostka budżetowa", " sjb.KOD_JB, sjb.NAZWA as NAZWA_JB,", " left join PB_S_JB sjb ON sjb.ID_JB=poz.ID_JB",
     " CAST(NULL AS VARCHAR(15)) as KOD_JB, CAST(NULL AS VARCHAR(200)) as NAZWA_JB,", "wj.ID_JB"},
    // The sources split a position by its task's financing rows: they are joined to the positions
    // and summed with them.
    {"Źródło finansowania", " poz.KOD_ZRFIN, poz.NAZWA_ZF, SUM(poz.WARTOSC) AS WARTOSC ", "",
     " CAST(NULL AS VARCHAR(5)) as KOD_ZRFIN, CAST(NULL AS VARCHAR(120)) as NAZWA_ZF, SUM(poz.WARTOSC) AS WARTOSC ",
     "zf.KOD_ZRFIN, zf.NAZWA as NAZWA_ZF"},
};

// Goes inside the inner select, where poz is still the positions table. A position with several
// financing rows appears once for each of them, which is why ComposeBilans then sums zk.KWOTA:
// summing poz.WARTOSC would count the position's amount repeatedly.
const QString kSourceJoin = QStringLiteral(
    " left join ( PB_ZADANIA_K zk JOIN PB_S_ZRFIN zf ON zk.ID_ZF=zf.ID_ZRFIN) ON (poz.IDD=zk.IDD AND poz.ID_ZADANIA=zk.ID_ZADANIA)");

// The fifteen level columns, then WARTOSC as column 16, which is left out because it is the sum,
// then ID_ZADANIA as 17. A column added in kLevels shifts the numbers after it, here and in
// kOrderBy.
const QString kGroupBy = QStringLiteral(" group by 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,17");
// Rows in the order of the print's groups (a task by its code, then by itself).
const QString kOrderBy = QStringLiteral(" order by 1,3,5,7,8,10,17,12,14");

}  // namespace

QString PoziomCaption(int poziom) { return s(kLevels[poziom].caption); }

TPoziomy DefaultPoziomy() { return {true, true, false, true, false, false, false}; }

std::array<bool, 8> ActiveColumns(const TPoziomy& p)
{
    // Eight columns from seven levels: pzParagraf fills both 3 (PAR) and 4 (PAR4), so the columns
    // after it sit one higher than their level, pzZadanie (4) at 5.
    return {p[pzDzial], p[pzRozdzial], p[pzGrupaPar], p[pzParagraf], p[pzParagraf], p[pzZadanie], p[pzJednostka], p[pzZrodlo]};
}

int PrzeplywCount() { return 5; }

const TPrzeplyw& Przeplyw(int index)
{
    static const TPrzeplyw flows[] = {{"dochody", "D", "S_PARD"},
                                      {"wydatki", "W", "S_PARW"},
                                      {"stan środków", "S", "S_PARD"},
                                      {"przychody", "P", "S_PARD"},
                                      {"rozchody", "R", "S_PARW"}};
    // An index outside 0 to 4 falls back to the first flow, D. The 5 here and in PrzeplywCount has
    // to follow the number of rows in the table.
    return flows[index < 0 || index >= 5 ? 0 : index];
}

const QStringList& BilansColumns()
{
    // Columns 1 to 15 of both selects, in the order the kLevels texts produce them; a level that
    // is off still gives its columns, as NULLs.
    static const QStringList columns = {
        QStringLiteral("DZIAL"),     QStringLiteral("NAZWA_DZ"),   QStringLiteral("ROZDZIAL"), QStringLiteral("NAZWA_ROZ"),
        QStringLiteral("KOD_GRPAR"), QStringLiteral("NAZWA_GRPAR"), QStringLiteral("PAR"),     QStringLiteral("PAR4"),
        QStringLiteral("NAZWA_PAR"), QStringLiteral("KOD_Z"),      QStringLiteral("NAZWA_Z"),  QStringLiteral("KOD_JB"),
        QStringLiteral("NAZWA_JB"),  QStringLiteral("KOD_ZRFIN"),  QStringLiteral("NAZWA_ZF")};
    return columns;
}

const QStringList& BilansKeyColumns()
{
    static const QStringList keys = {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("KOD_GRPAR"),
                                     QStringLiteral("PAR"),   QStringLiteral("PAR4"),     QStringLiteral("KOD_Z"),
                                     QStringLiteral("KOD_JB"), QStringLiteral("KOD_ZRFIN"), QStringLiteral("ID_ZADANIA")};
    return keys;
}

// Both statements have two stages: an inner select sums the positions by the keys of the levels
// that are on, and an outer one joins the names and sums again by the shown columns. The second
// sum is needed where the keys are finer than what is shown: with pzGrupaPar on and pzParagraf
// off, two paragraphs of one group arrive as two rows and leave as one. The inner result is named
// poz like the positions table, so poz.PAR means the table's column inside and the summed row's
// column outside.
TBilansSql ComposeBilans(const TBilansInput& in)
{
    const TPrzeplyw& flow = Przeplyw(in.przeplyw);
    QString select, joins;
    // The flow is one value under the condition: grouped by, it keeps the sums grouped (no row
    // for no positions) when every level is off.
    QStringList keys{QStringLiteral("poz.PRZEPLYW")};
    for (int i = 0; i < pzCount; ++i) {
        const LevelSql& l = kLevels[i];
        if (in.poziomy[size_t(i)]) {
            select += QLatin1String(l.selectOn);
            const QString join = QString::fromLatin1(l.join);
            // Only the paragraph join holds %1, for S_PARD or S_PARW; calling arg on a text
            // without a marker makes Qt print a warning.
            joins += i == pzParagraf ? join.arg(QLatin1String(flow.dictionary)) : join;
            // pzGrupaPar and pzParagraf share the key text "poz.PAR, poz.PAR4"; adding it twice
            // would give the inner select two columns of the same name.
            if (!keys.contains(QLatin1String(l.key))) keys << QLatin1String(l.key);
        } else {
            select += QLatin1String(l.selectOff);
        }
    }
    // The task's own id after the amount: a request line meets its plan line by the task itself,
    // never by a code two tasks of the year may share.
    select += in.poziomy[pzZadanie] ? QStringLiteral(", poz.ID_ZADANIA") : QStringLiteral(", CAST(NULL AS INTEGER) AS ID_ZADANIA");
    const bool sources = in.poziomy[pzZrodlo];
    // An entry of keys can hold two columns, so the columns are counted by the commas of the
    // joined text and not by keys.size(). The default levels give four entries with four commas,
    // hence five columns and a grouping by 1,2,3,4,5. A key with a comma inside a function call
    // would break the count.
    const int keyColumns = int(keys.join(QLatin1Char(',')).count(QLatin1Char(',')) + 1);
    QStringList groupBy;
    for (int i = 1; i <= keyColumns; ++i) groupBy << QString::number(i);
    const QString sums = QStringLiteral("select ") + keys.join(QStringLiteral(", ")) +
                         (sources ? QStringLiteral(", SUM(zk.KWOTA) AS WARTOSC") : QStringLiteral(", SUM(poz.WARTOSC) AS WARTOSC"));
    const QString sourceJoin = sources ? kSourceJoin : QString();
    // Closes the parenthesis opened by " from (" in both statements and names the result poz for
    // the joins that follow.
    const QString summed = QStringLiteral(" group by ") + groupBy.join(QLatin1Char(',')) + QStringLiteral(") poz ");
    QVariantMap common{{QStringLiteral("DATA_U"), in.dataU.isValid() ? QVariant(in.dataU) : QVariant(QMetaType(QMetaType::QDate))},
                       {QStringLiteral("PRZ"), QLatin1String(flow.flow)}};

    TBilansSql out;
    // The adopted plans of the other resolutions of the year passed before the resolution's date, or
    // on that date with KOLEJ_U below 100: joined from the resolutions, so that the server starts
    // from the few plans that count rather than testing every position of the year. Left joined,
    // the positions are read after their plans through the plan's index (an inner join lets the
    // server scan every position of every year first); the condition on the flow keeps only the
    // plans' own positions.
    out.plan = TSqlLines{QStringLiteral("select") + select,
                         QStringLiteral(" from (") + sums,
                         QStringLiteral(" from PB_UCHWALY u join PB_BUDZET_J wj ON wj.ID_UCHWALY = u.ID_UCHWALY"
                                        " left join PB_BUDZET_J_POZ poz ON poz.IDSPRAW = wj.IDSPRAW ") + sourceJoin,
                         QStringLiteral(" WHERE u.ROKB = :ROKB AND wj.STATUS = 9 AND u.ID_UCHWALY <> :ID_UCHWALY"
                                        " AND (u.DATA_U < :DATA_U OR (u.DATA_U = :DATA_U  AND u.KOLEJ_U < 100)) "),
                         QStringLiteral(" AND poz.PRZEPLYW=:PRZ"),
                         summed,
                         joins,
                         kGroupBy};
    out.planParams = common;
    out.planParams.insert(QStringLiteral("ROKB"), in.rokb);
    out.planParams.insert(QStringLiteral("ID_UCHWALY"), in.idUchwaly);

    const TBoundList versions = BindIds(QStringLiteral("poz.IDSPRAW"), in.wersje, QStringLiteral("WJ"));
    // The same select, sums and joins as the plan, over the request tables. Versions 12 and 40
    // give the line " where (poz.IDSPRAW IN (:WJ_0, :WJ_1)) and poz.PRZEPLYW=:PRZ"; with none
    // chosen the condition is (1=0) and the statement gives no rows. Of the two statements only
    // this one is ordered.
    out.pozycje = TSqlLines{QStringLiteral("select") + select,
                            QStringLiteral(" from (") + sums,
                            QStringLiteral(" from PB_WNIOSKI w join PB_WNIOSEK_J wj on w.ID_WNIOSKU=wj.ID_UCHWALY"
                                           " join PB_WNIOSEK_J_POZ poz on wj.IDSPRAW=poz.IDSPRAW") + sourceJoin,
                            QStringLiteral(" where ") + versions.condition + QStringLiteral(" and poz.PRZEPLYW=:PRZ"),
                            summed,
                            joins,
                            kGroupBy,
                            kOrderBy};
    out.pozycjeParams = common;
    for (auto it = versions.params.cbegin(); it != versions.params.cend(); ++it) out.pozycjeParams.insert(it.key(), it.value());
    return out;
}

// ---- balance arithmetic -------------------------------------------------------------------

TBilansFigures BilansFigures(const std::optional<tarvo::Decimal>& plan, const tarvo::Decimal& wartosc)
{
    const tarvo::Decimal zero = tarvo::Decimal::fromInt(0, 4);
    TBilansFigures f;
    f.plan = plan.value_or(zero);
    // At most one of the two is not zero, and both are kept without a sign. Plan 100 with a change
    // of -30 gives an increase of 0, a decrease of 30 and a planPo of 70.
    f.zwiekszenie = wartosc > zero ? wartosc : zero;
    f.zmniejszenie = wartosc < zero ? -wartosc : zero;
    f.planPo = f.plan + wartosc;
    return f;
}

QString PlainAmount(const tarvo::Decimal& d)
{
    QString t = d.toString();
    // Zeros are cut only behind a decimal point, else 100 would become 1. The point itself goes
    // when nothing is left after it: 1500.5000 gives 1500.5 and 100.0000 gives 100.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    // A zero that kept a minus sign through the cutting above is shown as plain 0.
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// ---- clipboard ----------------------------------------------------------------------------

namespace {

// The index is the column number of ActiveColumns, not the level: "4-ta cyfra" is PAR4, which has
// no level of its own.
const char* const kClipboardTitles[8] = {"Dział", "Rozdział", "Kod grupy paragrafów", "Paragraf", "4-ta cyfra",
                                         "Kod zadania", "Kod jednostki budżetowej", "Kod źródła finansowania"};

}  // namespace

QString ClipboardHeader(const std::array<bool, 8>& active)
{
    QString line;
    for (int i = 0; i < 8; ++i)
        if (active[size_t(i)]) line += s(kClipboardTitles[i]) + QLatin1Char('\t');
    return line + s("Plan\tZwiększenie\tZmniejszenie\tPlan po zmianie\r\n");
}

QString ClipboardLine(const std::array<bool, 8>& active, const QStringList& keyValues, const TBilansFigures& f)
{
    QString line;
    // keyValues holds all eight columns, the inactive ones too, as it is read by column number. A
    // missing entry gives an empty cell through value(), which keeps the tabs in line with the
    // header.
    for (int i = 0; i < 8; ++i)
        if (active[size_t(i)]) line += keyValues.value(i) + QLatin1Char('\t');
    line += PlainAmount(f.plan) + QLatin1Char('\t') + PlainAmount(f.zwiekszenie) + QLatin1Char('\t') +
            PlainAmount(f.zmniejszenie) + QLatin1Char('\t') + PlainAmount(f.planPo) + QStringLiteral("\r\n");
    return line;
}

// ---- print --------------------------------------------------------------------------------

bool BilansWVariable(const QString& name, const std::array<bool, 8>& active, const QString& przeplyw,
                     const TBilansWPrintOptions& o, const QString& rokb, QVariant& value)
{
    // Column 4 has no entry, since paragraf stands for both PAR and PAR4. The keys must be lower
    // case because name is lowered before the lookup.
    static const QHash<QString, int> columns = {{QStringLiteral("dzial"), 0},   {QStringLiteral("rozdzial"), 1},
                                                {QStringLiteral("grpar"), 2},   {QStringLiteral("paragraf"), 3},
                                                {QStringLiteral("zadanie"), 5}, {QStringLiteral("jb"), 6},
                                                {QStringLiteral("zf"), 7}};
    // An unknown name leaves value untouched. dataWydruku, Page and TotalPages, which the built-in
    // layout also names, are not answered here.
    const QString n = name.toLower();
    if (auto it = columns.constFind(n); it != columns.cend()) value = active[size_t(*it)];
    else if (n == QLatin1String("przeplyw")) value = przeplyw;
    else if (n == QLatin1String("dataw")) value = o.dataW;
    else if (n == QLatin1String("nrs")) value = o.nrS;
    else if (n == QLatin1String("kwotagr")) value = o.kwotaGr;
    else if (n == QLatin1String("rozmiarcz")) value = o.rozmiarCz;
    else if (n == QLatin1String("titletext")) value = o.titleText;
    else if (n == QLatin1String("nazwy")) value = o.nazwy;
    else if (n == QLatin1String("rokb")) value = rokb;
    else return false;
    return true;
}

namespace {

// Left edges (mm) of the seven levels' columns and their titles on an A4 landscape page.
struct PrintColumn {
    // Used as the visible condition in the layout, so it has to be a name BilansWVariable knows.
    const char* variable;
    double left;
    const char* title;
    const char* line;  // the group line's text
};
// In TPoziom order. The last three lines print the code alone unless nazwy is on; the first four
// show the name either way.
const PrintColumn kPrintColumns[pzCount] = {
    {"dzial", 0, "Dział", "[frxDBBilansW.\"DZIAL\"] - [frxDBBilansW.\"NAZWA_DZ\"]"},
    {"rozdzial", 12, "Rozdział", "[frxDBBilansW.\"ROZDZIAL\"] - [frxDBBilansW.\"NAZWA_ROZ\"]"},
    {"grpar", 26, "Grupa\nparagrafów", "[frxDBBilansW.\"KOD_GRPAR\"] - [frxDBBilansW.\"NAZWA_GRPAR\"]"},
    {"paragraf", 44, "Paragraf", "[frxDBBilansW.\"PAR\"] [frxDBBilansW.\"PAR4\"] - [frxDBBilansW.\"NAZWA_PAR\"]"},
    {"zadanie", 60, "Zadanie",
     "[IIF(nazwy, frxDBBilansW.\"KOD_Z\" + ' - ' + frxDBBilansW.\"NAZWA_Z\", frxDBBilansW.\"KOD_Z\")]"},
    {"jb", 76, "Jednostka\nbudżetowa",
     "[IIF(nazwy, frxDBBilansW.\"KOD_JB\" + ' - ' + frxDBBilansW.\"NAZWA_JB\", frxDBBilansW.\"KOD_JB\")]"},
    {"zf", 96, "Źródło\nfinansowania",
     "[IIF(nazwy, frxDBBilansW.\"KOD_ZRFIN\" + ' - ' + frxDBBilansW.\"NAZWA_ZF\", frxDBBilansW.\"KOD_ZRFIN\")]"},
};
// These go into the XML attribute as they stand, so their quotes are already escaped, unlike the
// texts of kPrintColumns. Tasks are grouped by ID_ZADANIA and not by KOD_Z, so two neighbouring
// tasks with one code still get a group each.
const char* const kGroupConditions[pzCount] = {
    "frxDBBilansW.&quot;DZIAL&quot;",     "frxDBBilansW.&quot;ROZDZIAL&quot;", "frxDBBilansW.&quot;KOD_GRPAR&quot;",
    "frxDBBilansW.&quot;PAR&quot; + frxDBBilansW.&quot;PAR4&quot;", "frxDBBilansW.&quot;ID_ZADANIA&quot;",
    "frxDBBilansW.&quot;KOD_JB&quot;",    "frxDBBilansW.&quot;KOD_ZRFIN&quot;"};

// Four cells of 30 mm from 157 end at 277, the width that two margins of 10 leave on a 297 mm
// page.
constexpr double kAmountsLeft = 157;
constexpr double kAmountWidth = 30;

QString amount(const QString& value)
{
    // One arg call fills both %1, as Qt replaces every occurrence of the lowest marker. kwotaGr is
    // evaluated when the report runs and picks two decimals or none.
    return QStringLiteral("[IIF(kwotaGr, FormatFloat('### ### ### ### ##0.00', %1), FormatFloat('### ### ### ### ##0', %1))]")
        .arg(value);
}

// The four amount cells of a line: over the rows its aggregates see, or, for the section (level 0),
// the chapter (1) and the whole (2), the balance's own totals (SumaBilansu), which count a position
// once where the overlapping paragraph groups below list it several times.
QString amountCells(double top, double height, bool bold, int level = -1)
{
    const auto total = [level](const char* column) {
        return QStringLiteral("SumaBilansu(%1, '%2', frxDBBilansW.\"DZIAL\", frxDBBilansW.\"ROZDZIAL\")").arg(level).arg(QLatin1String(column));
    };
    const QString plan = level < 0 ? QStringLiteral("SUM(frxDBBilansW.\"C_PLAN\")") : total("C_PLAN");
    const QString plus = level < 0 ? QStringLiteral("SUM(frxDBBilansW.\"C_ZWIEKSZENIE\")") : total("C_ZWIEKSZENIE");
    const QString minus = level < 0 ? QStringLiteral("SUM(frxDBBilansW.\"C_ZMNIEJSZENIE\")") : total("C_ZMNIEJSZENIE");
    // Group rows work out the amount after changes from the three sums, the same arithmetic as
    // planPo in BilansFigures; the balance's own totals ask for C_PLAN_PO directly.
    const QString after = level < 0 ? plan + QLatin1String(" + ") + plus + QLatin1String(" - ") + minus : total("C_PLAN_PO");
    const QString values[4] = {plan, plus, minus, after};
    QString out;
    // The left edges come out at 157, 187, 217 and 247. The expression is escaped because its
    // double quotes and apostrophes end up in XML.
    for (int i = 0; i < 4; ++i)
        out += QStringLiteral("      <text left=\"%1\" top=\"%2\" width=\"%3\" height=\"%4\" align=\"right\"%5>%6</text>\n")
                   .arg(kAmountsLeft + i * kAmountWidth)
                   .arg(top)
                   .arg(kAmountWidth)
                   .arg(height)
                   .arg(bold ? QStringLiteral(" bold=\"true\"") : QString())
                   .arg(amount(values[i]).toHtmlEscaped());
    return out;
}

}  // namespace

QString BuiltInBilansWLayout()
{
    // The text does not depend on the chosen levels or options: all seven columns and groups are
    // in it, and the names in the visible attributes decide what shows when the report runs.
    QString x;
    x += QStringLiteral("<report title=\"Bilans wniosków\">\n"
                        "  <page size=\"A4\" orientation=\"landscape\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\""
                        " font=\"DejaVu Sans\" fontsize=\"8\"/>\n"
                        "  <title height=\"16\">\n"
                        "    <text left=\"0\" top=\"0\" width=\"277\" height=\"9\" size=\"14\" bold=\"true\" align=\"center\">[titleText]</text>\n"
                        "    <text left=\"0\" top=\"10\" width=\"277\" height=\"5\" align=\"center\">Rok budżetowy: [rokB]        Przepływ: [przeplyw]</text>\n"
                        "  </title>\n"
                        "  <pageheader height=\"17\">\n"
                        "    <text left=\"0\" top=\"0\" width=\"100\" height=\"5\" visible=\"dataW\">Data wydruku: [dataWydruku]</text>\n"
                        "    <text left=\"177\" top=\"0\" width=\"100\" height=\"5\" align=\"right\" visible=\"nrS\">Strona [Page] z [TotalPages]</text>\n"
                        "    <line x1=\"0\" y1=\"6\" x2=\"277\" y2=\"6\" linewidth=\"0.2\"/>\n");
    for (const PrintColumn& c : kPrintColumns)
        x += QStringLiteral("    <text left=\"%1\" top=\"7\" width=\"%2\" height=\"9\" bold=\"true\" wrap=\"true\" visible=\"%3\">%4</text>\n")
                 .arg(c.left)
                 .arg(20)
                 .arg(QLatin1String(c.variable))
                 .arg(s(c.title).toHtmlEscaped());
    const char* const amountTitles[4] = {"Plan", "Zwiększenie", "Zmniejszenie", "Plan po zmianach"};
    for (int i = 0; i < 4; ++i)
        x += QStringLiteral("    <text left=\"%1\" top=\"7\" width=\"%2\" height=\"9\" bold=\"true\" align=\"right\">%3</text>\n")
                 .arg(kAmountsLeft + i * kAmountWidth)
                 .arg(kAmountWidth)
                 .arg(s(amountTitles[i]));
    x += QStringLiteral("    <line x1=\"0\" y1=\"16.5\" x2=\"277\" y2=\"16.5\" linewidth=\"0.2\"/>\n"
                        "  </pageheader>\n"
                        "  <data name=\"Bilans\" dataset=\"frxDBBilansW\">\n");
    // Groups are nested from section down to source, the same sequence as the columns of kOrderBy,
    // so that rows with equal keys arrive next to each other. Reordering one without the other
    // would split groups.
    for (int i = 0; i < pzCount; ++i) {
        const PrintColumn& c = kPrintColumns[i];
        // The text box ends 1 mm before the amounts: it is 156 wide for dzial at 0 and 60 for zf
        // at 96.
        x += QStringLiteral("    <group condition=\"%1\">\n"
                            "      <header height=\"5\" visible=\"%2\">\n"
                            "      <text left=\"%3\" top=\"0\" width=\"%4\" height=\"5\"%5>%6</text>\n")
                 .arg(QLatin1String(kGroupConditions[i]), QLatin1String(c.variable))
                 .arg(c.left)
                 .arg(kAmountsLeft - 1 - c.left)
                 .arg(i == 0 ? QStringLiteral(" bold=\"true\"") : QString())
                 .arg(s(c.line).toHtmlEscaped());
        // pzDzial and pzRozdzial pass their own index, which matches levels 0 and 1 of
        // amountCells; the deeper groups pass -1 and sum their rows.
        x += amountCells(0, 5, i == 0, i <= pzRozdzial ? i : -1);
        x += QStringLiteral("      </header>\n    </group>\n");
    }
    x += QStringLiteral("  </data>\n"
                        "  <summary height=\"7\">\n"
                        "    <line x1=\"0\" y1=\"0.5\" x2=\"277\" y2=\"0.5\" linewidth=\"0.3\"/>\n"
                        "    <text left=\"0\" top=\"1\" width=\"100\" height=\"5\" bold=\"true\">Razem:</text>\n");
    x += amountCells(1, 5, true, 2);
    x += QStringLiteral("  </summary>\n</report>\n");
    return x;
}

// ---- service panel ------------------------------------------------------------------------

QString ServiceSqlText(const QString& sql)
{
    QString text = sql;
    // Each word is searched afresh, because the breaks already inserted shift the positions. The
    // search takes the first lower-case occurrence, and a match at position 0 gets no break, so
    // the text does not begin with an empty line. "select a from t where b=1" is split before from
    // and before where.
    for (const char* word : {"from", "where", "group", "having", "order"}) {
        const qsizetype at = text.indexOf(QLatin1String(word));
        if (at > 0) text.insert(at, QLatin1Char('\n'));
    }
    return text;
}

}  // namespace tarvo::organ_budget
