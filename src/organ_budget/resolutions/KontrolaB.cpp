/*
 * Checks whether planned current expenditure is covered by planned current revenue plus the funds,
 * from sums made by the database. OpenResolution must succeed first, since the date, year and
 * order number it reads feed the parameters of the later queries. Verify then asks MissingGroups,
 * runs CurrentStatement and FundsStatement over the same set of plans, built by countedPlans, and
 * hands the three sums to KontrolaVerdict, which needs no database. The last statement run is kept
 * for LastStatementDump.
 */
#include "organ_budget/resolutions/KontrolaB.h"

#include "core/SqlRoutines.h"
#include "core/Utils.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"

namespace tarvo::organ_budget {

namespace {

// The chain of adopted plans before the resolution, in its parameter form.
QString chain()
{
    return core::BuildUchwalyBeforeCondition(QString(), std::nullopt, QStringLiteral("u"), true, QStringLiteral("bj"));
}

// The unit plans counted, as a table `p` of their IDSPRAW: those the organ version links and the
// adopted ones before the resolution, of units whose type is not of the budget kind; `indent` goes
// before every line. The few plans are found first (each once, however many ways it counts) and
// kept apart by DISTINCT, so that the server reads only their positions, through their index: a
// test of every plan against the two lists, left to the optimizer, lets it scan every position of
// every year on a large county and test each against them.
QStringList countedPlans(const QString& indent)
{
    // The fragment ends in a JOIN and has no outer WHERE, because its two callers go on
    // differently: CurrentStatement adds more joins before its WHERE, FundsStatement adds the
    // WHERE at once. Both rely on the aliases p and poz.
    const QStringList lines = {QStringLiteral(" FROM (SELECT DISTINCT bj.IDSPRAW FROM "),
                               QStringLiteral("        (SELECT OJ.ID_BUD_J AS IDSPRAW FROM PB_BUDZET_O_J OJ "),
                               QStringLiteral("         WHERE OJ.IDSPRAW=:IDSPRAW "),
                               QStringLiteral("         UNION "),
                               QStringLiteral("         SELECT bj.IDSPRAW FROM PB_BUDZET_J bj "),
                               QStringLiteral("         JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY "),
                               QStringLiteral("         WHERE ") + chain() + QStringLiteral(") c "),
                               QStringLiteral("       JOIN PB_BUDZET_J bj ON bj.IDSPRAW = c.IDSPRAW "),
                               QStringLiteral("       JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY "),
                               QStringLiteral("       JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "),
                               QStringLiteral("       JOIN PB_S_JB_TYPY jbt ON jbt.TYP_JB = jb.TYP_JB AND jbt.BUDZET=0) p "),
                               QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = p.IDSPRAW ")};
    QStringList out;
    for (const QString& l : lines) out << indent + l;
    return out;
}

// The parameters the service panel lists, in its order.
const char* const kDumpOrder[] = {"ROKu", "ROK",    "ROKB",   "ID_UCHWALY", "IDSPRAW", "DATA_U",   "DATAH",
                                  "KOLEJ_U", "StatusU", "DataUod", "DataUdo", "IdUchw", "PRZEPLYW", "ID_PWYK"};

tarvo::Decimal sumOf(const QVariant& v)
{
    // A SUM over no rows gives one row holding NULL, which must count as zero.
    if (v.isNull()) return tarvo::Decimal::fromInt(0, 4);
    // A decimal is taken over as it is; only other types go through double. All three returns have
    // scale 4, the scale KontrolaVerdict compares at.
    if (v.canConvert<tarvo::Decimal>() && v.userType() == qMetaTypeId<tarvo::Decimal>()) return v.value<tarvo::Decimal>().rescaled(4);
    return tarvo::Decimal::fromDouble(v.toDouble(), 4);
}

QString paramText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

}  // namespace

// Padding only widens: 12.5 becomes "12,50" with three blanks before it, while a text longer than
// eight characters is kept whole.
QString NumberText(const tarvo::Decimal& v) { return data::formatNumber(v, data::kMoneyFormat).rightJustified(8); }

// The currency is added before the padding, so it counts towards the width: "12,50 zł" already has
// eight characters and gets no blanks.
QString MoneyText(const tarvo::Decimal& v) { return (data::formatNumber(v, data::kMoneyFormat) + QStringLiteral(" zł")).rightJustified(8); }

// Brings the three sums to one scale and decides by the sign of pDb + NWs - pWb. With pWb 1000,
// pDb 900 and NWs 150 the difference is 50, the sign "<" and the limit is met; with NWs 50 it is
// -50, the sign ">" and the limit is not met. Equality counts as met.
TKontrolaVerdict KontrolaVerdict(const tarvo::Decimal& pWb, const tarvo::Decimal& pDb, const tarvo::Decimal& NWs)
{
    TKontrolaVerdict r;
    r.pWb = pWb.rescaled(4);
    r.pDb = pDb.rescaled(4);
    r.NWs = NWs.rescaled(4);
    r.difference = r.pDb + r.NWs - r.pWb;
    const tarvo::Decimal zero = tarvo::Decimal::fromInt(0, 4);
    r.met = true;
    // The sign describes pWb against the other side of the formula, so a negative difference gives
    // ">".
    if (r.difference < zero) {
        r.sign = QStringLiteral(">");
        r.met = false;
    } else if (r.difference > zero) {
        r.sign = QStringLiteral("<");
    } else {
        r.sign = QStringLiteral("=");
    }
    r.verdict = r.met ? kLimitMet : kLimitNotMet;
    r.formula = QStringLiteral("%1 %2 %3 + %4").arg(NumberText(r.pWb), r.sign, NumberText(r.pDb), NumberText(r.NWs));
    return r;
}

int VersionToVerify(db::Connection& conn, int idUchwaly)
{
    // The order of the statuses is the preference: the adopted version is looked for before the
    // final one. A query that fails is treated like one that finds nothing, and the search goes
    // on.
    for (int status : {9, 0}) {
        const db::SqlResult r = core::QueryValue(
            conn, QStringLiteral("SELECT IDSPRAW AS wartosc FROM PB_BUDZET_O WHERE ID_UCHWALY = :ID_UCHWALY AND STATUS = :STATUS"),
            {{QStringLiteral("ID_UCHWALY"), idUchwaly}, {QStringLiteral("STATUS"), status}});
        if (r.ok() && !r.value.isNull()) return r.value.toInt();
    }
    return 0;
}

QString KontrolaRefusal(int idSpraw, int idUchwaly)
{
    // The missing version is reported before the missing resolution when both are 0.
    if (idSpraw == 0) return kNoFinalVersion;
    if (idUchwaly == 0) return kNoResolution;
    return {};
}

TKontrolaB::TKontrolaB(db::Connection& conn, int idSpraw, int idUchwaly) : conn_(conn), idSpraw_(idSpraw), idUchwaly_(idUchwaly) {}

bool TKontrolaB::OpenResolution()
{
    db::Statement qryU(conn_, QStringLiteral(" SELECT * FROM PB_UCHWALY WHERE ID_UCHWALY = :ID_UCHWALY"));
    qryU.bind(QStringLiteral("ID_UCHWALY"), idUchwaly_);
    qryU.execute();
    // On false the members keep their initial values, so Verify has no date to work with.
    if (!qryU.next()) return false;
    rokb_ = qryU.value(QStringLiteral("ROKB")).toString().trimmed();
    dataUod_ = qryU.value(QStringLiteral("DATA_UOD")).toDate();
    kolejU_ = qryU.value(QStringLiteral("KOLEJ_U")).toInt();
    return true;
}

TSqlLines TKontrolaB::CurrentStatement() const
{
    // Every table joined explicitly: a join that refers back to a comma-joined table is refused.
    TSqlLines sql{
        QStringLiteral(" SELECT "),
        QStringLiteral(" SUM(CASE WHEN sgrp.KOD_0 = 'B000' AND (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')"),
        QStringLiteral("          THEN CAST(poz.WARTOSC AS NUMERIC(18,4)) ELSE 0 END) AS pWb, "),
        QStringLiteral(" SUM(CASE WHEN sgrp.KOD_0 = 'DB00' AND (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')"),
        QStringLiteral("          THEN CAST(poz.WARTOSC AS NUMERIC(18,4)) ELSE 0 END) AS pDb "),
    };
    // The groups are joined after the plans have been narrowed down. A position counts towards pWb
    // or pDb when its PAR belongs to a group valid on DATA_U, its PRZEPLYW equals the group's and
    // its PAR4 occurs in the text of PAR4Gset; KOLEJ_U, StatusU and the like come in through
    // chain().
    sql.Add(countedPlans(QString()));
    sql.Add(QStringList{
        QStringLiteral(" JOIN PB_GRUPY_PAR grp ON grp.PAR=poz.PAR "),
        QStringLiteral(" JOIN PB_S_GRUPY_PAR_X sgrp ON (sgrp.ID_GRPAR=grp.ID_GRPAR AND sgrp.RODZAJ=0 "),
        QStringLiteral("   AND (:DATA_U BETWEEN sgrp.DATA_OD and sgrp.DATA_DO) ) "),
        QStringLiteral(" WHERE :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO "),
        QStringLiteral(" AND (sgrp.KOD_0 IN ('B000','DB00')) "),
        QStringLiteral(" AND sgrp.PRZEPLYW=poz.PRZEPLYW "),
    });
    return sql;
}

TSqlLines TKontrolaB::FundsStatement() const
{
    // The funds need no groups, only the positions with PAR 955, so this sum does not depend on
    // what MissingGroups looks for.
    TSqlLines sql{
        QStringLiteral("  SELECT "),
        QStringLiteral("   SUM(CASE WHEN poz.PAR='955' "),
        QStringLiteral("            THEN CAST(poz.WARTOSC AS NUMERIC(18,4)) ELSE 0 END) AS NWs "),
    };
    sql.Add(countedPlans(QStringLiteral(" ")));
    sql.Add(QStringLiteral("   WHERE poz.PAR='955' "));
    return sql;
}

QVariantMap TKontrolaB::ParamsOf(const TSqlLines& sql) const
{
    // The resolution's DATA_UOD stands for both dates: the groups valid on that day, and the
    // resolutions passed before it.
    const QVariantMap all{{QStringLiteral("KOLEJ_U"), kolejU_},   {QStringLiteral("ROK"), rokb_},
                          {QStringLiteral("StatusU"), 9},         {QStringLiteral("ID_UCHWALY"), idUchwaly_},
                          {QStringLiteral("IDSPRAW"), idSpraw_},  {QStringLiteral("DATA_U"), dataUod_},
                          {QStringLiteral("DATAH"), dataUod_}};
    // The two statements do not name the same parameters, and part of the names comes from
    // chain(), so the text itself decides which values are handed over.
    QVariantMap present;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (sql.Contains(QLatin1Char(':') + it.key())) present.insert(it.key(), it.value());
    return present;
}

// Asks for each needed group with the same date, RODZAJ and code conditions as CurrentStatement,
// so the two must be changed together. If only B000 has a valid group, the result is DB00 alone.
QStringList TKontrolaB::MissingGroups() const
{
    QStringList missing;
    const struct { const char* kod; const char* przeplyw; } needed[] = {{"B000", "W"}, {"DB00", "D"}};
    db::Statement st(conn_, QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPY_PAR_X sgrp"
                                           " JOIN PB_GRUPY_PAR grp ON grp.ID_GRPAR = sgrp.ID_GRPAR"
                                           "  AND :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO"
                                           " WHERE sgrp.KOD_0 = :KOD AND sgrp.PRZEPLYW = :PRZEPLYW AND sgrp.RODZAJ = 0"
                                           " AND :DATA_U BETWEEN sgrp.DATA_OD AND sgrp.DATA_DO"));
    for (const auto& n : needed) {
        st.bindAll({{QStringLiteral("DATA_U"), dataUod_}, {QStringLiteral("KOD"), QLatin1String(n.kod)},
                    {QStringLiteral("PRZEPLYW"), QLatin1String(n.przeplyw)}});
        st.execute();
        if (!st.next() || st.value(0).toInt() == 0) missing << QLatin1String(n.kod);
        // The one statement serves both rounds of the loop, so its cursor is closed before the
        // next binding.
        st.close();
    }
    return missing;
}

// Runs the check in three steps: the groups, the current sums, the funds. When a group is missing
// it returns before any sum is made and leaves last_ as it was.
TKontrolaVerdict TKontrolaB::Verify()
{
    const QStringList missing = MissingGroups();
    if (!missing.isEmpty()) {
        // The zero sums would give "=" and a limit that is met, so every field that says so is
        // overwritten: met, sign, formula and verdict.
        TKontrolaVerdict none = KontrolaVerdict(tarvo::Decimal::fromInt(0, 4), tarvo::Decimal::fromInt(0, 4),
                                                tarvo::Decimal::fromInt(0, 4));
        none.met = false;
        none.sign.clear();
        none.formula.clear();
        none.notRun = kNoCurrentGroups.arg(missing.join(QStringLiteral(", ")), dataUod_.toString(data::kDateFormat));
        none.verdict = none.notRun;
        return none;
    }
    const TSqlLines current = CurrentStatement();
    // Stored before the statement runs, so that the dump shows it even if it fails.
    last_ = current;
    db::Statement first(conn_, current.Text());
    first.bindAll(ParamsOf(current));
    first.execute();
    tarvo::Decimal pWb = tarvo::Decimal::fromInt(0, 4), pDb = pWb, nws = pWb;
    if (first.next()) {
        pWb = sumOf(first.value(0));
        pDb = sumOf(first.value(1));
    }
    first.close();
    const TSqlLines funds = FundsStatement();
    // Replaces the first statement, so after a complete run the dump shows the funds query.
    last_ = funds;
    db::Statement second(conn_, funds.Text());
    second.bindAll(ParamsOf(funds));
    second.execute();
    if (second.next()) nws = sumOf(second.value(0));
    second.close();
    return KontrolaVerdict(pWb, pDb, nws);
}

QString TKontrolaB::LastStatementDump() const
{
    // Empty until Verify has got as far as its first statement.
    if (!last_) return {};
    QStringList out{last_->Text(), QString(), QStringLiteral("/*--------------------"), QString()};
    // The parameters are worked out again from the members, not remembered from the run; a later
    // OpenResolution would change what is shown.
    const QVariantMap params = ParamsOf(*last_);
    for (const char* name : kDumpOrder) {
        // The parameters go out as name:=value lines inside an SQL comment, so the whole text can
        // be pasted and still parses as the statement alone.
        const auto it = params.constFind(QLatin1String(name));
        if (it != params.cend()) out << QLatin1String(name) + QStringLiteral(":=") + paramText(*it);
    }
    out << QStringLiteral("--------------------*/");
    return out.join(QLatin1Char('\n'));
}

}  // namespace tarvo::organ_budget
