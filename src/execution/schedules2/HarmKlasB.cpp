/*
 * Turns the stored text of a detail level into eight flags and derives the rest from those flags:
 * labels, match keys, grid columns, check box rules and the SQL that sums a plan. The flags index
 * one constant table, so parsing, composing and SQL building share the same texts and the same
 * order. An unknown token comes back beside the parts found before it, so ok() has to be checked
 * before the parts are used. Apart from constant tables the functions keep no state.
 */
#include "execution/schedules2/HarmKlasB.h"

namespace tarvo::execution {

namespace {

const std::array<TKlasBPartInfo, kKlasBPartCount>& partTable()
{
    // The rows stand in the order of TKlasBPart, because the part number is the index. The leading
    // ";" lets ComposeKlasB simply join the texts, and ParseKlasB steps over it when it compares.
    static const std::array<TKlasBPartInfo, kKlasBPartCount> table = {{
        {"Dział", ";DZIAL", {QStringLiteral("DZIAL")}, {QStringLiteral("DZIAL")}},
        {"Rozdział", ";ROZDZIAL", {QStringLiteral("ROZDZIAL")}, {QStringLiteral("ROZDZIAL")}},
        {"Grupa paragrafów", ";ID_GR_PAR", {QStringLiteral("ID_GR_PAR")}, {QStringLiteral("ID_GR_PAR")}},
        {"Paragraf", ";PAR;PAR4", {QStringLiteral("PAR"), QStringLiteral("PAR4")}, {QStringLiteral("PAR"), QStringLiteral("PAR4")}},
        {"Grupa zadań", ";ID_GR_ZAD", {QStringLiteral("ID_GR_ZAD")}, {}},
        {"Zadanie", ";ID_ZADANIA", {QStringLiteral("ID_ZADANIA")}, {QStringLiteral("ID_ZADANIA")}},
        {"Grupa źródeł finansowania", ";ID_GR_ZF", {QStringLiteral("ID_GR_ZF")}, {}},
        {"Źródło finansowania", ";ID_ZF", {QStringLiteral("ID_ZF")}, {QStringLiteral("ID_ZF")}},
    }};
    return table;
}

// The plan's expression of each column it may select, all non-null as positions store them.
QString planExpression(const QString& column)
{
    // This test must precede the "ID_" one, which would otherwise read a column p.ID_GR_PAR. The
    // lowest ID_GRPAR wins, so a paragraph in groups 7 and 12 counts under 7; one in no group
    // gives 0.
    if (column == QLatin1String("ID_GR_PAR"))
        return QStringLiteral(
            "COALESCE((SELECT FIRST 1 g.ID_GRPAR FROM PB_GRUPY_PAR g JOIN PB_S_GRUPY_PAR_X x ON x.ID_GRPAR = g.ID_GRPAR"
            " WHERE g.PAR = p.PAR AND x.RODZAJ = 1 AND x.PRZEPLYW = p.PRZEPLYW ORDER BY g.ID_GRPAR), 0)");
    // The prefix decides the substitute for null: 0 for identifiers, an empty text for codes such
    // as DZIAL.
    if (column.startsWith(QLatin1String("ID_"))) return QStringLiteral("COALESCE(p.%1, 0)").arg(column);
    return QStringLiteral("COALESCE(p.%1, '')").arg(column);
}

}  // namespace

QString HarmWersjaStatusLabel(int status, bool wysDateSet, bool zatwDateSet)
{
    switch (status) {
    case hwRobocza: return QStringLiteral("robocza");
    case hwArchiwalna: return QStringLiteral("archiwalna");
    case hwZatwierdzona: return wysDateSet ? QStringLiteral("uchwalona w JB") : QStringLiteral("zatwierdzona");
    case hwWyslana: return zatwDateSet ? QStringLiteral("uchwalona w JST") : QStringLiteral("wysłana");
    default: return {};
    }
}

QString HarmKlasBStatusLabel(int status)
{
    switch (status) {
    case hkNiezatwierdzona: return QStringLiteral("niezatwierdzona");
    case hkZatwierdzona: return QStringLiteral("zatwierdzona");
    case hkBrak: return QStringLiteral("brak");
    default: return {};
    }
}

QString HarmPrzeplywLabel(const QString& flow)
{
    static const std::array<const char*, 4> labels = {"dochody", "wydatki", "przychody", "rozchody"};
    const int i = HarmFlowIndex(flow);
    // The labels follow the order of THarmFlows, so "W" has index 1 and gives "wydatki". The
    // negative index has to be caught before the cast to size_t.
    return i < 0 ? QString() : QString::fromUtf8(labels[size_t(i)]);
}

int HarmFlowIndex(const QString& flow)
{
    // Only the argument is trimmed and letter case counts: " W " gives 1, "w" gives -1.
    for (size_t i = 0; i < THarmFlows.size(); ++i)
        if (THarmFlows[i] == flow.trimmed()) return int(i);
    return -1;
}

// There is no range check: `part` must lie between 0 and kKlasBPartCount - 1.
const TKlasBPartInfo& KlasBPartInfo(int part) { return partTable()[size_t(part)]; }

TKlasBParse ParseKlasB(const QString& klasB)
{
    TKlasBParse r;
    const QStringList tokens = klasB.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < tokens.size(); ++i) {
        const QString t = tokens[i].trimmed();
        if (t.isEmpty()) continue;
        // The paragraph is the one part made of two tokens. "PAR" without "PAR4" right after it
        // stops the parse as unknown, and so does a lone "PAR4", which matches no row below.
        if (t == QLatin1String("PAR")) {
            if (i + 1 < tokens.size() && tokens[i + 1].trimmed() == QLatin1String("PAR4")) {
                r.parts[kbParagraf] = true;
                // Steps over "PAR4" as well; the next round would otherwise report it as unknown.
                ++i;
                continue;
            }
            r.unknownToken = t;
            return r;
        }
        bool known = false;
        for (int p = 0; p < kKlasBPartCount; ++p) {
            const TKlasBPartInfo& info = KlasBPartInfo(p);
            // The paragraph's own text holds a ";" and can never equal a single token, so it is
            // left to the branch above.
            if (p != kbParagraf && QLatin1String(info.text + 1) == t) {
                r.parts[size_t(p)] = true;
                known = true;
                break;
            }
        }
        if (!known) {
            r.unknownToken = t;
            return r;
        }
    }
    return r;
}

QString ComposeKlasB(const TKlasBParts& parts)
{
    QString s;
    // The result is in part order whatever the order of the source: ";ROZDZIAL;DZIAL" parsed and
    // composed again gives ";DZIAL;ROZDZIAL".
    for (int p = 0; p < kKlasBPartCount; ++p)
        if (parts[size_t(p)]) s += QString::fromUtf8(KlasBPartInfo(p).text);
    return s;
}

QString KlasBKey(const TKlasBParts& parts) { return QStringLiteral("PRZEPLYW") + ComposeKlasB(parts); }

// This can be shorter than KlasBKey: with only the group of tasks chosen the key is
// "PRZEPLYW;ID_GR_ZAD", but the match is on PRZEPLYW alone.
QStringList KlasBMatchFields(const TKlasBParts& parts) { return QStringList{QStringLiteral("PRZEPLYW")} + KlasBPlanColumns(parts); }

QString KlasBLabel(const TKlasBParts& parts)
{
    QStringList labels;
    for (int p = 0; p < kKlasBPartCount; ++p)
        if (parts[size_t(p)]) labels << QString::fromUtf8(KlasBPartInfo(p).label);
    return labels.join(QStringLiteral(", "));
}

QString KlasBListText(const QString& klasB)
{
    const TKlasBParse parsed = ParseKlasB(klasB);
    return parsed.ok() ? KlasBLabel(parsed.parts) : kKlasBUnknownToken + parsed.unknownToken;
}

int EffectiveKlasBStatus(int status, const QString& klasB)
{
    // A stored 9 with an unknown token counts as 1. An empty text parses to no parts and keeps its
    // status.
    return ParseKlasB(klasB).ok() ? status : int(hkNiezatwierdzona);
}

bool KlasBPerSource(const TKlasBParts& parts) { return parts[kbGrupaZf] || parts[kbZrodloZf]; }

QStringList KlasBPlanColumns(const TKlasBParts& parts)
{
    QStringList cols;
    for (int p = 0; p < kKlasBPartCount; ++p)
        if (parts[size_t(p)]) cols += KlasBPartInfo(p).planColumns;
    return cols;
}

std::array<bool, 9> KlasBGridColumns(const TKlasBParts& parts)
{
    // kbParagraf stands twice because PAR and PAR4 are separate grid columns.
    return {parts[kbDzial],   parts[kbRozdzial], parts[kbGrupaPar], parts[kbParagraf], parts[kbParagraf],
            parts[kbGrupaZad], parts[kbZadanie], parts[kbGrupaZf],  parts[kbZrodloZf]};
}

TKlasBParts ApplyKlasBBoxRules(TKlasBParts parts, int clicked)
{
    const bool on = parts[size_t(clicked)];
    // The box just checked wins: checking kbParagraf clears kbGrupaPar. Unchecking either one
    // leaves the other as it was.
    auto exclusive = [&](int a, int b) {
        if (clicked == a && on) parts[size_t(b)] = false;
        if (clicked == b && on) parts[size_t(a)] = false;
    };
    if (clicked == kbDzial && !on) parts[kbRozdzial] = false;
    if (clicked == kbRozdzial && on) parts[kbDzial] = true;
    exclusive(kbGrupaPar, kbParagraf);
    exclusive(kbGrupaZad, kbZadanie);
    exclusive(kbGrupaZf, kbZrodloZf);
    return parts;
}

// Choosing no part at all is allowed too.
bool KlasBAllowed(const TKlasBParts& parts)
{
    if (parts[kbRozdzial] && !parts[kbDzial]) return false;
    return !(parts[kbGrupaPar] && parts[kbParagraf]) && !(parts[kbGrupaZad] && parts[kbZadanie])
           && !(parts[kbGrupaZf] && parts[kbZrodloZf]);
}

TPlanStatement BuildPlanStatement(const TKlasBParts& parts, bool forResolution)
{
    return BuildPlanStatement(parts, forResolution, TPlanUnits{});
}

TPlanStatement BuildPlanStatement(const TKlasBParts& parts, bool forResolution, const TPlanUnits& units)
{
    TPlanStatement st;
    // With a financing source chosen and a schedule as of a date this gives GET_PLAN_ZF_NA_DZIEN,
    // whose arguments are :ROKB and :NA_DZIEN.
    st.procedure = QStringLiteral("GET_PLAN_") + (KlasBPerSource(parts) ? QStringLiteral("ZF_") : QString())
                   + (forResolution ? QStringLiteral("DO_U") : QStringLiteral("NA_DZIEN"));
    const QString args = forResolution ? QStringLiteral("(:ID_UCHWALY)") : QStringLiteral("(:ROKB, :NA_DZIEN)");
    const QStringList cols = KlasBPlanColumns(parts);
    // The paragraph's group is looked up row by row inside, so that a paragraph listed in
    // several groups cannot count twice; the outer query groups what the level names.
    QStringList inner{QStringLiteral("p.PRZEPLYW")};
    QStringList outer{QStringLiteral("q.PRZEPLYW")};
    for (const QString& c : cols) {
        inner << planExpression(c) + QStringLiteral(" AS ") + c;
        outer << QStringLiteral("q.") + c;
    }
    inner << QStringLiteral("p.WARTOSC");
    QString where = QStringLiteral("p.PRZEPLYW = :PRZEPLYW");
    // The kind All adds nothing here, so the sum covers the units of the whole plan.
    if (units.kind == TPlanUnits::One) where += QStringLiteral(" AND p.ID_JB = :ID_JB");
    else if (units.kind == TPlanUnits::Where)
        where += QStringLiteral(" AND p.ID_JB IN (SELECT j.ID_JB FROM PB_S_JB j WHERE %1)").arg(units.condition);
    // All six texts go into one arg call, which replaces the marks in a single pass, so a percent
    // sign inside the condition is not taken for a mark. The outer list serves both SELECT and
    // GROUP BY; with no parts it is the flow alone.
    st.sql = QStringLiteral("SELECT %1, SUM(q.WARTOSC) AS WARTOSC\n"
                            "FROM (SELECT %2\n"
                            "  FROM %3%4 p\n"
                            "  WHERE %6) q\n"
                            "GROUP BY %5")
                 .arg(outer.join(QStringLiteral(", ")), inner.join(QStringLiteral(", ")), st.procedure, args,
                      outer.join(QStringLiteral(", ")), where);
    return st;
}

}  // namespace tarvo::execution
