/*
 * Shapes the organ budget print for report kinds 6, 10 and 11, where units are combined with
 * sections, chapters and paragraphs for income, expenditure and the third flow together. Build
 * takes a driver whose plan-before statements already hold their SELECT, FROM and filters, writes
 * a new position statement, swaps the SELECT lines, then appends filters, ordering and grouping.
 * The lookup keys and master links follow last, because they must name exactly the columns those
 * groupings leave. All state lives in the driver; the helpers only edit its statements, its
 * datasets and its parameter map. GROUP BY lines are appended, so a second Build needs freshly
 * prepared statements.
 */
#include "organ_budget/reports/BudzetOJednostki.h"

namespace tarvo::organ_budget {

namespace {

// The flows of kinds 6, 10 and 11 side by side in one row of the section, chapter and unit sums.
const QString kFlowSplit = QStringLiteral(
    ", SUM(CASE WHEN (poz.PRZEPLYW = 'D') THEN poz.WARTOSC  ELSE 0 END) as PlanPoZ_D "
    ", SUM(CASE WHEN (poz.PRZEPLYW = 'W') THEN poz.WARTOSC  ELSE 0 END) as PlanPoZ_W "
    ", SUM(CASE WHEN (poz.PRZEPLYW = 'S') THEN poz.WARTOSC  ELSE 0 END) as PlanPoZ_S ");

// The positions of the linked plans (and, with "Wszystkie ", of the adopted earlier plans) with
// every flow; the row filter of qryBO keeps D, W and S.
TSqlLines unitPositions(TBudzetODruk& d)
{
    // The column names matter beyond the SQL: ID_JB, DZIAL, ROZDZIAL, PAR, PAR4, KOD_Z and
    // PRZEPLYW are the fields that the lookup keys and master links name later, and KOD_JB is read
    // by SameChapterAndUnit.
    TSqlLines s{QStringLiteral(" SELECT bj.ID_UCHWALY, poz.WARTOSC, poz.PRZEPLYW, "),
                QStringLiteral(" poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, "),
                QStringLiteral(" poz.IDD as IDD, "),
                QStringLiteral(" zad.RODZAJ, "),
                QStringLiteral(" zad.KOD_Z, zad.GRUPA_WZP, jb.KOD_JB, poz.ID_ZADANIA, bj.ID_JB, zad.NAZWA "),
                QStringLiteral(" FROM PB_BUDZET_J_POZ poz "),
                QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                QStringLiteral(" JOIN PB_S_PRZEPLYWY prze ON prze.PRZEPLYW=poz.PRZEPLYW "),
                QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ")};
    s.Add(d.TaskJoin());
    QStringList linked = d.LinkedPlans();
    // The parenthesis opened here closes only after the optional earlier plans, so the unit type
    // and budget part filters that Build appends afterwards restrict both groups of plans.
    // LinkedPlans has to return at least one line, since its first line is rewritten in place.
    linked[0] = QStringLiteral(" WHERE (") + linked[0];
    s.Add(linked);
    if (d.Choices.pokazPozycje == 1) s.Add(d.EarlierPlans(true));
    s.Add(QStringLiteral(" ) "));
    return s;
}

// unitFirst changes the order of kind 6 only. Kind 11 sorts by the flow letter itself, which gives
// D, S, W, while the other layouts take the flow order from KOLEJ1 of the joined flow table. Kind
// 11 also leaves section and chapter out of the sort, so equal paragraphs of different chapters
// come together under one unit and flow.
QString orderLine(int kind, bool unitFirst)
{
    if (kind == rkDWJedKlas) return QStringLiteral(" ORDER BY jb.KOD_JB, prze.KOLEJ1, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z ");
    if (kind == rkDWJedPar) return QStringLiteral(" ORDER BY jb.KOD_JB, poz.PRZEPLYW, poz.PAR, poz.PAR4, zad.KOD_Z ");
    return unitFirst ? QStringLiteral(" ORDER BY jb.KOD_JB, poz.DZIAL, poz.ROZDZIAL, prze.KOLEJ1, poz.PAR, poz.PAR4, poz.PRZEPLYW, zad.KOD_Z ")
                     : QStringLiteral(" ORDER BY poz.DZIAL, poz.ROZDZIAL, jb.KOD_JB, prze.KOLEJ1, poz.PAR, poz.PAR4, poz.PRZEPLYW, zad.KOD_Z ");
}

// The chapters chosen on "Wybór" do not restrict these kinds: their lines leave the plan-before
// statements the driver prepared.
void dropChapterChoice(TSqlLines& sql)
{
    // A matching line is dropped whole, so the chapter condition must stand on a line of its own;
    // anything else on that line, such as a closing parenthesis, would go with it. A statement
    // without such a line comes back unchanged.
    QStringList kept;
    for (const QString& line : sql.Lines())
        if (!line.contains(QLatin1String("poz.ROZDZIAL IN"), Qt::CaseInsensitive)) kept << line;
    sql = TSqlLines(kept);
}

// One key list serves both sides of the lookup, so the statement behind the field must return each
// listed column under the same name as the position statement. Build changes the definitions while
// qryBO is closed.
void setKey(TBudzetODruk& d, const char* field, const QString& key)
{
    data::FieldDef& def = d.qryBO.ds.FieldByName(field).Def();
    def.keyFields = key;
    def.lookupKeyFields = key;
}

// Makes a plan-before query a detail of the positions; as with the lookups, the linked columns
// need the same names on both sides.
void declareLink(TReportQuery& q, TBudzetODruk& d, const QString& fields)
{
    q.master = &d.qryBO.ds;
    q.masterFields = fields;
    q.linkFields = fields;
}

// PB_GRUPY_PAR valid at the resolution, following the current position's paragraph.
void openGrPar(TBudzetODruk& d)
{
    // The table is reused between prints, so the link and the filter of the previous run are taken
    // off before loading and set again only when all rows are in.
    data::MemTable& t = d.tblGrPar;
    t.Close();
    t.SetMasterSource(nullptr, {}, {});
    t.SetFiltered(false);
    // This list both defines the table and drives the copy loop, so a column added here must also
    // be in the SELECT below.
    const std::pair<const char*, data::FieldType> fields[] = {{"PAR", data::FieldType::String},
                                                             {"ID_GRPAR", data::FieldType::Integer},
                                                             {"DATA_OD", data::FieldType::Date},
                                                             {"DATA_DO", data::FieldType::Date},
                                                             {"HIST", data::FieldType::Integer}};
    // The fields are defined on the first run only; later runs keep the existing definitions.
    if (t.FieldCount() == 0)
        for (const auto& [name, type] : fields) t.AddField(data::FieldDef::data(QLatin1String(name), type, type == data::FieldType::String ? 3 : 0));
    t.Open();
    data::QueryDataSet q(d.DB(), QStringLiteral(" SELECT PAR, ID_GRPAR, DATA_OD, DATA_DO, HIST FROM PB_GRUPY_PAR ORDER BY PAR, ID_GRPAR "));
    q.SetReadOnly(true);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        t.Append();
        for (const auto& [name, type] : fields) t.FieldByName(QLatin1String(name)).SetValue(q.FieldByName(QLatin1String(name)).Value());
        t.Post();
    }
    q.Close();
    TdtmBudzetO& m = d.Module();
    // The filter holds a reference to the module, which therefore has to outlive the filter on
    // this table.
    t.OnFilterRecord = [&m](data::DataSet& ds) { return m.IsValidAtResolution(ds); };
    t.SetFiltered(true);
    t.SetMasterSource(&d.qryBO.ds, QStringLiteral("PAR"), QStringLiteral("PAR"));
    t.First();
}

// Finishes the plan-before statements of kind 6. It must run after Build has set the SELECT lines,
// because it edits the first line and inserts directly behind it: every inserted text starts with
// a comma and continues the select list, so FROM may not stand on the first line.
void buildUnits(TBudzetODruk& d, bool unitFirst)
{
    TReportQuery* const sum = &d.qryBOPoZSum;
    TReportQuery* const jb = &d.qryBOPoZJB;
    // The paragraph-group sums, each list once for all six statements.
    for (const TUnitGroupColumn& c : UnitGroupColumns()) {
        // The parameter prefix is the column name without its first eight characters: "PlanPoZGDa"
        // gives "GRPDa" and "PlanPoZGD" gives "GRPD". Each list thus has its own parameter names,
        // although all six lists meet in one statement.
        const TBoundList col = UnitGroupColumn(c, ParseIdList(d.GrPLists.List(QLatin1String(c.list)).ids),
                                               QStringLiteral("GRP%1").arg(QString::fromLatin1(c.column).mid(8)));
        // The parameters are registered once per list, as the six statements use the same names
        // and values.
        d.ListParams.insert(col.params);
        InsertPoZColumns({&d.qryBOPoZD.sql, &d.qryBOPoZR.sql, &d.qryBOPoZP.sql, &d.qryBOPoZKodZ.sql, &jb->sql, &sum->sql}, col.condition);
    }
    // The three flows side by side in the section, chapter and unit sums.
    for (TReportQuery* q : {&d.qryBOPoZD, &d.qryBOPoZR, jb}) {
        // The flow column has to leave the SELECT because these three statements are not grouped
        // by flow. A section with 100 of D and 80 of W then gives one row instead of two: PlanPoZ
        // 180, PlanPoZ_D 100, PlanPoZ_W 80.
        QString select = q->sql.Line(0);
        select.remove(QStringLiteral(", poz.PRZEPLYW"));
        QStringList lines = q->sql.Lines();
        lines[0] = select;
        lines.insert(1, kFlowSplit);
        q->sql = TSqlLines(lines);
    }
    // The total, paragraph and task sums stay one row per flow, which is why PRZEPLYW remains in
    // the keys of PlanP and PlanKodZ.
    sum->sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW "));
    d.qryBOPoZP.sql.Add(QStringLiteral(" GROUP BY bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW "));
    d.qryBOPoZKodZ.sql.Add(QStringLiteral(" GROUP BY bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, poz.PRZEPLYW "));
    if (unitFirst) {
        d.qryBOPoZD.sql.Add(QStringLiteral(" GROUP BY bj.ID_JB, poz.DZIAL "));
        d.qryBOPoZR.sql.Add(QStringLiteral(" GROUP BY bj.ID_JB, poz.DZIAL, poz.ROZDZIAL "));
        jb->sql.Add(QStringLiteral(" GROUP BY bj.ID_JB "));
    } else {
        // The unit column is the constant 0 in this layout, so it needs no place in the grouping
        // and a section adds up over its units.
        d.qryBOPoZD.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL "));
        d.qryBOPoZR.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL "));
        // The unit sums are needed per chapter here, and the PlanJB lookup reads DZIAL and
        // ROZDZIAL from them, so both columns join the SELECT as well as the GROUP BY.
        jb->sql.Insert(1, {QStringLiteral(", poz.DZIAL, poz.ROZDZIAL")});
        jb->sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, bj.ID_JB "));
    }
}

}  // namespace

// Each entry ties a paragraph-group list to the flow it counts and to its result column. The
// column names must keep the eight-character start "PlanPoZG", because buildUnits cuts it off to
// form the parameter prefix.
const std::array<TUnitGroupColumn, 6>& UnitGroupColumns()
{
    static const std::array<TUnitGroupColumn, 6> columns = {{{"GrPD", "D", "PlanPoZGD"},
                                                             {"GrPDa", "D", "PlanPoZGDa"},
                                                             {"GrPDb", "D", "PlanPoZGDb"},
                                                             {"GrPW", "W", "PlanPoZGW"},
                                                             {"GrPWa", "W", "PlanPoZGWa"},
                                                             {"GrPWb", "W", "PlanPoZGWb"}}};
    return columns;
}

// An empty id list still yields a column, ", 0 AS PlanPoZGD", so the field exists whatever lists
// are filled. Otherwise only rows of the list's flow that meet the group condition count: for a D
// list, a W row in the same paragraph adds 0. The condition follows the flow test directly and so
// has to bring its own AND.
TBoundList UnitGroupColumn(const TUnitGroupColumn& c, const std::vector<int>& ids, const QString& prefix)
{
    const QString column = QLatin1String(c.column);
    const TBoundList in = ParGroupCondition(ids, prefix);
    if (in.condition.isEmpty()) return {QStringLiteral(", 0 AS ") + column, {}};
    return {QStringLiteral(", SUM(CASE WHEN (poz.PRZEPLYW = '%1') ").arg(QLatin1String(c.flow)) + in.condition +
                QStringLiteral(" THEN poz.WARTOSC  ELSE 0 END) as ") + column,
            in.params};
}

// Compares trimmed text, so trailing blanks of padded columns do not break the match. With the
// positions closed or empty no row matches, which leaves a filtered dataset empty rather than
// unfiltered.
bool SameChapterAndUnit(data::DataSet& row, data::DataSet& position)
{
    if (!position.Active() || position.IsEmpty()) return false;
    const auto same = [&](const char* field) {
        return row.FieldByName(field).AsString().trimmed() == position.FieldByName(field).AsString().trimmed();
    };
    return same("ROZDZIAL") && same("KOD_JB");
}

bool TBudzetOJednostki::Handles(int kind) const { return kind == rkJednostki || kind == rkDWJedKlas || kind == rkDWJedPar; }

TKindBuild TBudzetOJednostki::Build(TBudzetODruk& d, int kind)
{
    // The letter J in the template puts the unit above section and chapter. It affects kind 6
    // only; kinds 10 and 11 have the unit first in any case.
    const bool unitFirst = d.Param().contains(QLatin1Char('J'));
    const bool kind6 = kind == rkJednostki;
    d.ReportFlows = QStringLiteral("DWS");

    // The positions.
    d.qryBO.ds.Close();
    d.qryBO.sql = unitPositions(d);

    // The plan before: per unit everywhere but in the section and chapter sums of kind 6 by
    // section first.
    const bool sectionsPerUnit = !kind6 || unitFirst;
    // The constant keeps an ID_JB column in the result when sums run over units: two units with
    // 100 and 50 in one section give a single row of 150 with ID_JB 0. The keys of that layout
    // leave ID_JB out, as 0 would match no real unit.
    const QString unitColumn = sectionsPerUnit ? QStringLiteral("bj.ID_JB") : QStringLiteral("0 as ID_JB");
    d.qryBOPoZP.sql.Replace(QStringLiteral("SELECT"),
                            QStringLiteral(" SELECT bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "));
    d.qryBOPoZR.sql.Replace(QStringLiteral("SELECT"),
                            QStringLiteral(" SELECT %1, poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ ").arg(unitColumn));
    d.qryBOPoZD.sql.Replace(QStringLiteral("SELECT"), QStringLiteral(" SELECT %1, poz.DZIAL, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ ").arg(unitColumn));
    d.qryBOPoZKodZ.sql.Replace(
        QStringLiteral("SELECT"),
        QStringLiteral(" SELECT bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "));
    for (TReportQuery* q : {&d.qryBOPoZP, &d.qryBOPoZR, &d.qryBOPoZD, &d.qryBOPoZJB, &d.qryBOPoZSum, &d.qryBOPoZKodZ}) dropChapterChoice(q->sql);
    // Used by the task report only.
    d.qryBOPoZZad.Reset();

    // Unit types restrict the positions, and with "Uwzględnij w kwotach planu" also the plan
    // before and the comparison year (the driver put them into the plan before); the budget part
    // restricts all of them.
    d.qryBO.sql.Add(d.UnitTypeFilter());
    d.qryBO.sql.Add(d.PartFilter());
    d.ExecutionList.clear();
    // Without the option, the comparison year covers units of every type while the positions show
    // the chosen types only.
    d.ComparisonList = (d.Choices.unitTypesInPlan ? d.UnitTypeFilter() : QStringList()) + d.PartFilter();

    // Must follow the filters above, since no condition may come after ORDER BY.
    d.qryBO.sql.Add(orderLine(kind, unitFirst));
    if (kind == rkDWJedPar) {
        // Sections and chapters summed away: the paragraph level carries "000" and "00000".
        d.qryBOPoZP.sql.Replace(QStringLiteral("SELECT"),
                                QStringLiteral(" SELECT bj.ID_JB, '000' DZIAL, '00000' ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "));
        d.qryBOPoZKodZ.sql.Replace(
            QStringLiteral("SELECT"),
            QStringLiteral(" SELECT bj.ID_JB, poz.PAR, poz.PAR4, zad.KOD_Z, poz.PRZEPLYW, '000' DZIAL, '00000' ROZDZIAL, SUM(poz.WARTOSC) as PlanPoZ "));
    }
    if (kind == rkDWJedKlas || kind == rkDWJedPar) {
        // The grouping of the two unit layouts: by classification, by paragraph.
        const std::pair<TReportQuery*, std::array<const char*, 2>> grouping[] = {
            {&d.qryBOPoZSum, {" GROUP BY poz.PRZEPLYW ", " GROUP BY poz.PRZEPLYW "}},
            {&d.qryBOPoZJB, {" GROUP BY bj.ID_JB, poz.PRZEPLYW ", " GROUP BY bj.ID_JB, poz.PRZEPLYW "}},
            {&d.qryBOPoZD, {" GROUP BY bj.ID_JB, poz.DZIAL, poz.PRZEPLYW ", " GROUP BY bj.ID_JB, poz.PRZEPLYW, poz.DZIAL "}},
            {&d.qryBOPoZR,
             {" GROUP BY bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW ", " GROUP BY bj.ID_JB, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL "}},
            {&d.qryBOPoZP,
             {" GROUP BY bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW ", " GROUP BY bj.ID_JB, poz.PRZEPLYW, poz.PAR, poz.PAR4 "}},
            {&d.qryBOPoZKodZ,
             {" GROUP BY bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, poz.PRZEPLYW ",
              " GROUP BY bj.ID_JB, poz.PRZEPLYW, poz.PAR, poz.PAR4, zad.KOD_Z "}},
        };
        // For the total, unit, section and chapter sums both layouts group by the same columns in
        // another order. Only the paragraph and task sums of kind 11 really drop section and
        // chapter: a paragraph with 30 in one chapter and 20 in another becomes one row of 50.
        for (const auto& [q, lines] : grouping) q->sql.Add(QLatin1String(lines[kind == rkDWJedPar ? 1 : 0]));
    } else {
        buildUnits(d, unitFirst);
    }

    // Lookup keys.
    setKey(d, "PlanD", QStringLiteral("ID_JB;PRZEPLYW;DZIAL"));
    setKey(d, "PlanR", QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL"));
    setKey(d, "PlanP", QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4"));
    setKey(d, "PlanKodZ", QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;KOD_Z"));
    // The paragraph and task sums now carry placeholder sections and chapters that equal no
    // position's, so these columns must leave the keys or the lookups would find nothing.
    if (kind == rkDWJedPar) {
        setKey(d, "PlanKodZ", QStringLiteral("ID_JB;PRZEPLYW;PAR;PAR4;KOD_Z"));
        setKey(d, "PlanP", QStringLiteral("ID_JB;PRZEPLYW;PAR;PAR4"));
    }
    // The section, chapter and unit keys omit the flow, because buildUnits folded the flows into
    // one row. Each key names the same columns as the GROUP BY of its statement, so a position
    // finds at most one row; a change to one needs the same change to the other.
    if (kind6) {
        // The unit sums by section first are per section and chapter: the lookup keys on what its
        // master link narrows it to, because lookups are read when the positions load, not as the
        // current position moves.
        setKey(d, "PlanJB", unitFirst ? QStringLiteral("ID_JB") : QStringLiteral("DZIAL;ROZDZIAL;ID_JB"));
        setKey(d, "PlanD", unitFirst ? QStringLiteral("ID_JB;DZIAL") : QStringLiteral("DZIAL"));
        setKey(d, "PlanR", unitFirst ? QStringLiteral("ID_JB;DZIAL;ROZDZIAL") : QStringLiteral("DZIAL;ROZDZIAL"));
        declareLink(d.qryBOPoZJB, d, unitFirst ? QStringLiteral("ID_JB") : QStringLiteral("DZIAL;ROZDZIAL;ID_JB"));
        declareLink(d.qryBOPoZD, d, unitFirst ? QStringLiteral("ID_JB;DZIAL") : QStringLiteral("DZIAL"));
        declareLink(d.qryBOPoZR, d, unitFirst ? QStringLiteral("ID_JB;DZIAL;ROZDZIAL") : QStringLiteral("DZIAL;ROZDZIAL"));
        declareLink(d.qryBOPoZP, d, QStringLiteral("ID_JB;PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4"));
    }

    // The paragraph-group datasets follow the current position's chapter and unit.
    if (kind != rkJednostki)
        for (TReportQuery* q : {&d.qryBOx, &d.qryBOx1}) {
            // The filter keeps a pointer to the position query and reads its current row whenever
            // it is evaluated, not the row current at this moment.
            TReportQuery* const position = &d.qryBO;
            q->ds.OnFilterRecord = [position](data::DataSet& row) { return SameChapterAndUnit(row, position->ds); };
            q->ds.SetFiltered(true);
        }

    openGrPar(d);
    d.Links[QStringLiteral("frDBDataSet4")] = &d.tblGrPar;
    return {true, false};
}

}  // namespace tarvo::organ_budget
