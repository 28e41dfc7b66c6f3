/*
 * Writes the SQL of the detail datasets that hang below the print's main dataset qryBO, opens
 * them, and adds up the plan before. SetQryBOUbR and SetQryBOPWyk each compose one statement tail,
 * which buildDetails puts behind seven different column lists and links to qryBO. SetZrFin builds
 * a two-step chain for the financing sources and copies conditions out of qryBO and qryBOPoZKodZ,
 * so both statements must be written before it runs. The methods at the end read datasets that are
 * already open and answer false or zero when they are not.
 */
#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/reports/BudzetODrukInternal.h"
#include "organ_budget/reports/BudzetOKinds.h"

#include "dictionaries/tasks/TaskVersionAt.h"
#include "platform/db/Connection.h"

#include <algorithm>

// The organ print's details: the comparison year's, the execution's and the financing sources'
// datasets, and the plan before looked up for the print's totals.

namespace tarvo::organ_budget {

using data::FieldDef;
using data::FieldType;

// ---- comparison year, execution, financing sources ----------------------------------------------

namespace {

// The seven detail datasets of the comparison year and of the execution share their columns,
// grouping and link fields; the unit kinds put the unit in front of the section and chapter ones.
struct DetailShape {
    // Points at a query of the print; the shape does not own it.
    TReportQuery* q;
    QString columns;  // without the unit prefix
    // Column names without aliases, used on both sides of the link, so a changed column list needs
    // the same change here.
    QString link;
    bool unitPrefix;
    bool ordered;
};

// In the order main, by unit, section, chapter, paragraph, task code, sum.
std::vector<DetailShape> detailShapes(const std::array<TReportQuery*, 7>& q, bool taskLevel)
{
    // At task level the fifth statement gains zad.KOD_Z as a key and the sixth gives up the
    // paragraph columns, so the sixth then has one row per flow, section, chapter and task code.
    // The link fields change with the columns; a link field that is not selected would have
    // nothing to match.
    return {
        {q[0], QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW"),
         QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;ID_JB"), false, false},
        {q[1], QStringLiteral("bj.ID_JB, poz.PRZEPLYW"), QStringLiteral("ID_JB;PRZEPLYW"), false, false},
        {q[2], QStringLiteral("poz.DZIAL, poz.PRZEPLYW"), QStringLiteral("PRZEPLYW;DZIAL"), true, false},
        {q[3], QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW"), QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL"), true, false},
        {q[4],
         taskLevel ? QStringLiteral("poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PAR, poz.PAR4, poz.PRZEPLYW")
                   : QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW"),
         taskLevel ? QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;KOD_Z;PAR;PAR4") : QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4"), true, false},
        {q[5],
         taskLevel ? QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z")
                   : QStringLiteral("poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z"),
         taskLevel ? QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;KOD_Z") : QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;KOD_Z"), true, true},
        {q[6], QStringLiteral("poz.PRZEPLYW"), QStringLiteral("PRZEPLYW"), false, false},
    };
}

// Three sums of one amount by a bound value each, and with "M" their twins for the county part.
QStringList stateColumns(const QString& param, const QString& test, const std::array<std::pair<const char*, const char*>, 3>& cols)
{
    // Each piece begins with a comma, so the result must follow a finished select column. The test
    // "U.DATA_U <=" with the pair dataStan, Plan_UPoZ gives ", SUM(case when U.DATA_U <= :dataStan
    // then poz.WARTOSC else 0 end) as Plan_UPoZ".
    QStringList out;
    for (const auto& [p, col] : cols)
        out << QStringLiteral(", SUM(case when %1 :%2 then poz.WARTOSC else 0 end) as %3 ").arg(test, QLatin1String(p), QLatin1String(col));
    // The twins read zad.TYP_PG, so the statement must join the tasks under the alias zad; both
    // callers do so through TaskJoin().
    if (param.contains(QLatin1Char('M')))
        for (const auto& [p, col] : cols)
            out << QStringLiteral(", SUM(case when zad.TYP_PG = 'P' AND %1 :%2 then poz.WARTOSC else 0 end) as %3_P ")
                       .arg(test, QLatin1String(p), QLatin1String(col));
    return out;
}

}  // namespace

// Writes the seven statements as select list, tail and GROUP BY, but leaves opening them to the
// caller. The tail holds everything from the columns after the amount to the last condition, so it
// has to start with a comma or FROM. For a unit kind the section query groups by "bj.ID_JB,
// poz.DZIAL, poz.PRZEPLYW" and links by "ID_JB;PRZEPLYW;DZIAL".
void TBudzetODruk::buildDetails(const std::array<TReportQuery*, 7>& queries, int kind, const QStringList& tail, const QString& amount,
                                const QVariantMap& params)
{
    const bool units = kind == rkDochodyJedKlas || kind == rkWydatkiJedKlas;
    const QString prefix = units ? QStringLiteral("bj.ID_JB, ") : QString();
    const QString linkPrefix = units ? QStringLiteral("ID_JB;") : QString();
    // By parent unit the details stand under the parent, as the positions they follow.
    const QString unit = PlanUnitColumn();
    for (const DetailShape& s : detailShapes(queries, IsTaskLevel(Param(), Choices.level))) {
        QString cols = (s.unitPrefix ? prefix : QString()) + s.columns;
        // The two texts part when another unit column is used: the select list needs the alias
        // ID_JB, because the link fields look for that name, while GROUP BY and ORDER BY take the
        // bare column without an alias.
        QString selected = cols;
        if (unit != QLatin1String("bj.ID_JB")) {
            selected.replace(QStringLiteral("bj.ID_JB"), unit + QStringLiteral(" ID_JB"));
            cols.replace(QStringLiteral("bj.ID_JB"), unit);
        }
        s.q->Reset({QStringLiteral(" SELECT ") + selected + QStringLiteral(", SUM(poz.WARTOSC) as ") + amount + QLatin1Char(' ')});
        s.q->sql.Add(tail);
        s.q->sql.Add(QStringLiteral(" GROUP BY ") + cols + QLatin1Char(' '));
        if (s.ordered) s.q->sql.Add(QStringLiteral(" ORDER BY ") + cols + QLatin1Char(' '));
        // Detail and master use the same field names, so qryBO must supply each of them.
        s.q->linkFields = (s.unitPrefix ? linkPrefix : QString()) + s.link;
        s.q->masterFields = s.q->linkFields;
        s.q->master = &qryBO.ds;
        SetParamsSQL(*s.q);
        // Added after SetParamsSQL so that the caller's values win over general ones of the same
        // name.
        s.q->params.insert(params);
        Apply(*s.q);
    }
}

// Sums the comparison year's plan from resolutions dated no later than the current one. The filter
// lines follow a finished WHERE, so each condition in them must begin with AND.
void TBudzetODruk::SetQryBOUbR(int kind, const QStringList& filterLines)
{
    const QString param = Param();
    QStringList tail;
    QVariantMap params{{QStringLiteral("CMP_DATA_U"), Ctx.current.dataU},
                       {QStringLiteral("ROK"), ComparisonYear(Ctx.current.rokb, param)},
                       {QStringLiteral("StatusU"), 9},
                       {QStringLiteral("DATAH"), Ctx.current.dataUod}};
    // The three extra columns show the same year's plan as it stood on three dates. A date that is
    // not set is bound as 30.12.1899; resolutions dated later fail the test "U.DATA_U <=" and the
    // column stays at zero.
    if (param.contains(QLatin1Char('1'))) {
        tail << stateColumns(param, QStringLiteral("U.DATA_U <="),
                             {{{"dataStan", "Plan_UPoZ"}, {"dataUchwB", "Plan_UUchw"}, {"dataProj", "Plan_UProj"}}});
        params.insert(QStringLiteral("dataStan"), detail::orZero(ParDr.dataStan));
        params.insert(QStringLiteral("dataUchwB"), detail::orZero(ParDr.dataUchwB));
        params.insert(QStringLiteral("dataProj"), detail::orZero(ParDr.dataProj));
    }
    tail << QStringLiteral(" FROM PB_BUDZET_J_POZ poz ") << QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")
         << QStringLiteral(" JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY ") << QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ")
         << TaskJoin() << QStringLiteral(" WHERE ") << QStringLiteral(" bj.STATUS = :StatusU ") << QStringLiteral(" AND bj.ROK = :ROK ")
         << QStringLiteral(" AND U.DATA_U <= :CMP_DATA_U ") << filterLines;
    // The order has to be that of detailShapes, which assigns the columns by position; two queries
    // swapped here would get each other's grouping and links.
    const std::array<TReportQuery*, 7> q = {&qryBOUbR, &qryBOUbRJB, &qryBOUbRD, &qryBOUbRR, &qryBOUbRP, &qryBOUbRKodZ, &qryBOUbRSum};
    buildDetails(q, kind, tail, QStringLiteral("PlanPoZ"), params);
    for (TReportQuery* d : q) d->ds.Open();
}

// Sums the execution from either three chosen documents or the first one of the main list. The
// joined names u, bj, jb and zad are the same as in SetQryBOUbR, which lets the filter lines use
// the same aliases.
void TBudzetODruk::SetQryBOPWyk(int kind, const QStringList& filterLines)
{
    const QString param = Param();
    std::vector<int> documents;
    QVariantMap params{{QStringLiteral("DATAH"), Ctx.current.dataUod}};
    QStringList tail;
    if (param.contains(QLatin1Char('1'))) {
        // PlanWyk adds up the rows of all three documents, and the extra columns split them by
        // document. A document chosen for two purposes counts in both columns but once in PlanWyk,
        // since the WHERE only filters rows.
        documents = {ParDr.idWykUbR, ParDr.idWykNaDz, ParDr.idPWyk};
        tail << stateColumns(param, QStringLiteral("bj.ID_PWYK ="), {{{"idWykUbR", "Wyk_UbR"}, {"idWykNaDz", "Wyk_NaDz"}, {"idPWyk", "Wyk_PWyk"}}});
        params.insert(QStringLiteral("idWykUbR"), ParDr.idWykUbR);
        params.insert(QStringLiteral("idWykNaDz"), ParDr.idWykNaDz);
        params.insert(QStringLiteral("idPWyk"), ParDr.idPWyk);
    } else {
        // The list is opened on demand and its cursor is moved to the first row, which other users
        // of the dataset will notice. An empty list gives the document number 0.
        data::QueryDataSet& main = dm_.qryPWykMain;
        if (!main.Active()) dm_.OpenPWykMain();
        main.First();
        documents = {main.IsEmpty() ? 0 : main.FieldByName("ID_PWYK").AsInteger()};
    }
    const TBoundList docs = BindIds(QStringLiteral("bj.ID_PWYK"), documents, QStringLiteral("DOC"));
    params.insert(docs.params);
    tail << QStringLiteral(" FROM PB_PWYK_J_POZ poz ") << QStringLiteral(" JOIN PB_PWYK_J bj on poz.ID_PWYK_J = bj.ID_PWYK_J ")
         << QStringLiteral(" JOIN PB_PWYK u ON bj.ID_PWYK=u.ID_PWYK ") << QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ") << TaskJoin()
         << QStringLiteral(" WHERE ") + docs.condition + QLatin1Char(' ') << filterLines;
    // The queries stand in the order of detailShapes here; the loop below, which opens them, lists
    // them in another order.
    buildDetails({&qryBOPWyk, &qryBOPWykJB, &qryBOPWykD, &qryBOPWykR, &qryBOPWykP, &qryBOPWykKodZ, &qryBOPWykSum}, kind, tail,
                 QStringLiteral("PlanWyk"), params);
    for (TReportQuery* d : {&qryBOPWyk, &qryBOPWykSum, &qryBOPWykJB, &qryBOPWykD, &qryBOPWykR, &qryBOPWykP, &qryBOPWykKodZ}) d->ds.Open();
}

// Builds the chain qryBO, qryBOZrFSum, qryBOPoZZrF: the sources below a printed position, then the
// plan before of each source. It reads the text of qryBO and qryBOPoZKodZ, so it must run after
// they are complete.
void TBudzetODruk::SetZrFin()
{
    // Kinds without a choice of level keep all three keys. Otherwise the chosen level decides:
    // level 1 has chapter and paragraph but no task, and the link becomes "PRZEPLYW; DZIAL;
    // ROZDZIAL; PAR; PAR4".
    bool chapter = true, paragraph = true, task = true;
    if (OptionVisibility({ReportKind, Ctx.current.typspr, Ctx.current.podtyp, env_.typJst, Param()}).levelBand) {
        const TDetailLevel l = DetailLevel(Choices.level);
        chapter = l.chapter;
        paragraph = l.paragraph;
        task = l.task;
    }
    // Select lines, grouping keys and link fields grow side by side and must name the same
    // columns, or the statement or its link to the master breaks.
    QStringList keyLines;
    QString keys = QStringLiteral("poz.PRZEPLYW, poz.DZIAL");
    QString link = QStringLiteral("PRZEPLYW; DZIAL");
    if (chapter) {
        keyLines << QStringLiteral("        poz.ROZDZIAL, ");
        keys += QStringLiteral(", poz.ROZDZIAL");
        link += QStringLiteral("; ROZDZIAL");
    }
    if (paragraph) {
        keyLines << QStringLiteral("        poz.PAR, poz.PAR4, ");
        keys += QStringLiteral(", poz.PAR, poz.PAR4");
        link += QStringLiteral("; PAR; PAR4");
    }
    if (task) {
        keyLines << QStringLiteral("        zad.KOD_Z, ");
        keys += QStringLiteral(", zad.KOD_Z");
        link += QStringLiteral("; KOD_Z");
    }
    // The source is a grouping key but not part of the link to qryBO, so one printed position can
    // have several source rows.
    keys += QStringLiteral(", zk.ID_ZF ");
    const bool change = !Ctx.current.isPlan();

    qryBOZrFSum.Reset({QStringLiteral(" SELECT poz.PRZEPLYW, poz.DZIAL, ")});
    qryBOZrFSum.sql.Add(keyLines);
    qryBOZrFSum.sql.Add(QStringLiteral("        zk.ID_ZF ID_ZRFIN, "));
    // Both columns count just the current resolution and show positive amounts: a KWOTA of -200
    // gives 0 in Zwiekszenie and 200 in Zmniejszenie. The plain KWOTA sum below adds it as -200,
    // together with the rows of the other resolutions selected.
    if (change)
        qryBOZrFSum.sql.Add({QStringLiteral("        SUM(CASE WHEN (zk.KWOTA >= 0) AND (bj.ID_UCHWALY=:ID_UCHWALY) "),
                             QStringLiteral("            THEN zk.KWOTA ELSE 0 END) AS Zwiekszenie, "),
                             QStringLiteral("        SUM(CASE WHEN (zk.KWOTA < 0) AND (bj.ID_UCHWALY=:ID_UCHWALY) "),
                             QStringLiteral("            THEN -zk.KWOTA ELSE 0 END) AS Zmniejszenie, ")});
    qryBOZrFSum.sql.Add({QStringLiteral("        SUM(zk.KWOTA) KWOTA "), QStringLiteral(" FROM PB_ZADANIA_K zk "),
                         QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON poz.IDD = zk.IDD "),
                         QStringLiteral(" JOIN PB_S_ZRFIN szrf ON szrf.ID_ZRFIN = zk.ID_ZF ")});
    // The main FROM line: a sub-select in the select list (the kind column "R") holds the word too.
    int from = -1;
    for (int i = 0; i < qryBO.sql.Count() && from < 0; ++i)
        if (qryBO.sql.Line(i).trimmed().startsWith(QLatin1String("FROM "), Qt::CaseInsensitive)) from = i;
    // Takes over the joins and conditions of the main statement, so the sources cover the same
    // positions. The FROM line itself is left out because poz is already joined above. The copied
    // text has to end inside the WHERE, as a further AND is appended to it.
    for (int i = from + 1; from >= 0 && i < qryBO.sql.Count(); ++i)
        if (!qryBO.sql.Line(i).contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive)) qryBOZrFSum.sql.Add(qryBO.sql.Line(i));
    qryBOZrFSum.sql.Add({QStringLiteral(" AND zk.RODZAJ='P' AND zk.ROK=:ROK "), QStringLiteral(" GROUP BY ") + keys,
                         QStringLiteral(" ORDER BY ") + keys});
    qryBOZrFSum.linkFields = link;
    qryBOZrFSum.masterFields = link;
    qryBOZrFSum.master = &qryBO.ds;
    SetParamsSQL(qryBOZrFSum);
    // The execution layout needs both ends of a span: date and order number of the base resolution
    // and of the current one.
    if (Choices.uklWyk)
        for (const auto& [n, v] : std::initializer_list<std::pair<const char*, QVariant>>{{"IdUchw", Ctx.base.idUchwaly},
                                                                                         {"DataUod", Ctx.base.dataU},
                                                                                         {"KolejU0", Ctx.base.kolejU},
                                                                                         {"DataUdo", Ctx.current.dataU},
                                                                                         {"KolejU", Ctx.current.kolejU}})
            qryBOZrFSum.params.insert(QLatin1String(n), v);
    // The year before, bound just when the copied text asks for it; a rokb of "2024" gives "2023".
    if (qryBOZrFSum.sql.Text().contains(QLatin1String(":RokU"), Qt::CaseInsensitive))
        qryBOZrFSum.params.insert(QStringLiteral("RokU"), QString::number(Ctx.current.rokb.toInt() - 1));
    Apply(qryBOZrFSum);

    qryBOPoZZrF.Reset({QStringLiteral(" SELECT poz.PRZEPLYW, poz.DZIAL, ")});
    qryBOPoZZrF.sql.Add(keyLines);
    qryBOPoZZrF.sql.Add({QStringLiteral("        zk.ID_ZF ID_ZRFIN, "), QStringLiteral("        SUM(zk.KWOTA) PlanPoZ "),
                         QStringLiteral(" FROM PB_ZADANIA_K zk "), QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON poz.IDD = zk.IDD "),
                         QStringLiteral(" JOIN PB_S_ZRFIN szrf ON szrf.ID_ZRFIN = zk.ID_ZF "),
                         QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                         QStringLiteral(" JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY "), QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "),
                         QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA "),
                         QStringLiteral(" AND (:DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO) AND (zad.ID_UCHWALY>=0)")
                             + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATA_U")) + QStringLiteral(") "),
                         QStringLiteral(" WHERE ")});
    // The WHERE line of its own: sum columns put before it may hold sub-selects with their WHERE.
    int where = -1;
    for (int i = 0; where < 0 && i < qryBOPoZKodZ.sql.Count(); ++i)
        if (qryBOPoZKodZ.sql.Line(i).trimmed().compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0) where = i;
    // The new statement ends in a bare WHERE and gets its first condition from these lines.
    // Copying stops at the first GROUP or ORDER BY line, because the grouping here is by source
    // and is written below.
    for (int i = where + 1; where >= 0 && i < qryBOPoZKodZ.sql.Count(); ++i) {
        const QString& line = qryBOPoZKodZ.sql.Line(i);
        if (line.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive) || line.contains(QLatin1String("GROUP"), Qt::CaseInsensitive)) break;
        qryBOPoZZrF.sql.Add(line);
    }
    qryBOPoZZrF.sql.Add({QStringLiteral(" AND zk.RODZAJ='P' AND zk.ROK=:ROK "), QStringLiteral(" GROUP BY ") + keys,
                         QStringLiteral(" ORDER BY ") + keys});
    // The master is now qryBOZrFSum, so the source joins the link; without it the plan before of
    // other sources would match as well.
    qryBOPoZZrF.linkFields = link + QStringLiteral("; ID_ZRFIN ");
    qryBOPoZZrF.masterFields = qryBOPoZZrF.linkFields;
    qryBOPoZZrF.master = &qryBOZrFSum.ds;
    SetParamsSQL(qryBOPoZZrF);
    Apply(qryBOPoZZrF);
    // The plan before by source is opened for changes and stays closed for a plan.
    if (change) qryBOPoZZrF.ds.Open();
    qryBOZrFSum.ds.Open();
}

// ---- report -------------------------------------------------------------------------------------

bool TBudzetODruk::IsUOnList(int idUchwaly)
{
    if (!qryUWdet.ds.Active()) return false;
    // Looks the number up and asks for the same column back, so a valid result means that the row
    // exists.
    return qryUWdet.ds.Lookup(QStringLiteral("ID_UCHWALY"), {idUchwaly}, QStringLiteral("ID_UCHWALY")).isValid();
}

// Adds PLANPOZ over the loaded rows, reading them by index so that the cursor need not move. An
// idJb of 0 takes all units. A closed dataset or a missing column gives zero with four decimal
// places.
tarvo::Decimal TBudzetODruk::PlanBeforeTotal(const data::DataSet& ds, int idJb, const QString& onlyFlow) const
{
    tarvo::Decimal total = tarvo::Decimal::fromInt(0, 4);
    if (!ds.Active()) return total;
    const data::Field* flow = ds.FindField("PRZEPLYW");
    const data::Field* unit = idJb ? ds.FindField("ID_JB") : nullptr;
    const data::Field* amount = ds.FindField("PLANPOZ");
    if (!flow || !amount || (idJb && !unit)) return total;
    for (int row = 0; row < ds.RecordCount(); ++row) {
        const QString f = ds.ValueAt(row, flow->Index()).toString().trimmed();
        // Rows with a blank flow are left out; an empty ReportFlows lets every other flow through.
        // With ReportFlows holding D and S, a W row is skipped before onlyFlow is looked at.
        if (f.isEmpty() || (!ReportFlows.isEmpty() && !ReportFlows.contains(f))) continue;
        if (!onlyFlow.isEmpty() && f != onlyFlow) continue;
        if (unit && ds.ValueAt(row, unit->Index()).toInt() != idJb) continue;
        const QVariant v = ds.ValueAt(row, amount->Index());
        if (!v.isNull()) total = total + data::toFieldValue(data::FieldType::Decimal, v, 4).value<tarvo::Decimal>();
    }
    return total;
}

// Repeats the search of a lookup field of qryBO for its current row, but for a flow of the
// caller's choice. The field's own definition supplies the dataset and the keys, so the search
// follows the links set for that field.
tarvo::Decimal TBudzetODruk::PlanBeforeOfFlow(const QString& lookup, const QString& flow)
{
    const tarvo::Decimal zero = tarvo::Decimal::fromInt(0, 4);
    data::DataSet& bo = qryBO.ds;
    const data::Field* field = bo.FindField(lookup);
    const QString letter = flow.trimmed().toUpper();
    if (!field || field->Kind() != data::FieldKind::Lookup || letter.isEmpty() || !bo.Active() || bo.IsEmpty()) return zero;
    const FieldDef& def = field->Def();
    data::DataSet* before = def.lookupDataSet;
    if (!before || !before->Active()) return zero;
    const QStringList keys = def.keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList beforeKeys = def.lookupKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList values;
    for (const QString& k : keys) values << bo.FieldByName(k.trimmed()).Value();
    // Two layouts are served. If the dataset has a column for each flow, such as PLANPOZ_D, the
    // row's key is used unchanged; otherwise the flow inside the key is exchanged and PLANPOZ is
    // read.
    QString result = QStringLiteral("PLANPOZ_") + letter;
    if (!before->FindField(result)) {
        // One row per flow: the same key with the flow asked for.
        const auto at = std::find_if(beforeKeys.begin(), beforeKeys.end(),
                                     [](const QString& k) { return k.trimmed().compare(QLatin1String("PRZEPLYW"), Qt::CaseInsensitive) == 0; });
        // The exchange works by position, so it needs PRZEPLYW among the keys and as many values
        // as keys.
        if (at == beforeKeys.end() || values.size() != beforeKeys.size()) return zero;  // the flows summed together
        values[int(at - beforeKeys.begin())] = letter;
        result = QStringLiteral("PLANPOZ");
    }
    const QVariant v = before->Lookup(def.lookupKeyFields, values, result);
    if (v.isNull()) return zero;
    return data::toFieldValue(data::FieldType::Decimal, v, 4).value<tarvo::Decimal>();
}

}  // namespace tarvo::organ_budget
