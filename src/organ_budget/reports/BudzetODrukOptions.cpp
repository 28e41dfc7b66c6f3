/*
 * Holds the rules behind the print's options without touching a window or the database: which
 * controls a report kind shows, which templates it lists, which texts and variables the report
 * receives, and how statement lines are adapted. Most functions compute their result from the
 * arguments alone; ReadFrmO reads an ini file and TGrPLists keeps the chosen paragraph groups.
 * Kinds and detail levels are passed around as positions in the tables here, so the order of those
 * tables is part of the contract.
 */
#include "organ_budget/reports/BudzetODrukOptions.h"
#include "platform/data/NumberFormat.h"

#include "platform/ini/ProfileFile.h"

#include <QRegularExpression>
#include <array>

namespace tarvo::organ_budget {

namespace {

// Trimmed, so a code padded with blanks still counts as a plan.
bool isPlan(const QString& typSpr) { return typSpr.trimmed() == QLatin1String("PB"); }
bool oneOf(int kind, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (k == kind) return true;
    return false;
}

}  // namespace

// ---- Report kinds ----

const TReportKindInfo& ReportKindInfo(int kind)
{
    using P = TOptionPage;
    static const std::array<TReportKindInfo, kReportKindCount> kinds = {{
        {QStringLiteral("Dochody w układzie klasyfikacji budżetowej"), QStringLiteral("D"), P::Dochody},
        {QStringLiteral("Dochody wg. paragrafów / żródeł"), QStringLiteral("D"), P::None},
        {QStringLiteral("Wydatki w układzie klasyfikacji budżetowej"), QStringLiteral("W"), P::Wydatki},
        {QStringLiteral("Wydatki wg. paragrafów / żródeł"), QStringLiteral("W"), P::None},
        {QStringLiteral("Przychody i rozchody"), QStringLiteral("PR"), P::None},
        {QStringLiteral("Zestawienie zadań"), QStringLiteral("W"), P::Zadania},
        {QStringLiteral("Przychody i wydatki jednostek"), QStringLiteral("DWS"), P::Parametry},
        {QStringLiteral("WPI"), QStringLiteral("W"), P::None},
        {QStringLiteral("Dochody jednostek w układzie klasyf.budż."), QStringLiteral("DS"), P::Dochody},
        {QStringLiteral("Wydatki jednostek w układzie klasyf.budż."), QStringLiteral("W"), P::Wydatki},
        {QStringLiteral("Dochody i wydatki jedn. w układzie klasyf.budż."), QStringLiteral("DWS"), P::None},
        {QStringLiteral("Dochody i wydatki jedn. wg. paragrafów"), QStringLiteral("DWS"), P::None},
        {QStringLiteral("Dochody i wydatki w układzie klasyfikacji budżetowej"), QStringLiteral("DWS"), P::None},
        {QStringLiteral("Zadania inwestycyjne (jednoroczne)"), QStringLiteral("W"), P::Zadania},
    }};
    // The kind is the position in the table; a number outside it gets the first entry instead of
    // an exception from at().
    return kinds.at(kind >= 0 && kind < kReportKindCount ? kind : 0);
}

QStringList ReportKindCaptions()
{
    QStringList out;
    // The position in the list equals the kind, so a selected index can be used as the kind
    // directly.
    for (int k = 0; k < kReportKindCount; ++k) out << ReportKindInfo(k).caption;
    return out;
}

// Differs from the table for one kind, whose flows are given with a blank between them.
QString PrintFlows(int kind) { return kind == rkDochodyJedKlas ? QStringLiteral("D S") : ReportKindInfo(kind).flows; }

// ---- Option controls ----

// The classification and paragraph kinds, and the classification kinds by unit, whose positions
// print under the parent unit on request.
bool ParentUnitOffered(int kind) { return oneOf(kind, {0, 1, 2, 3, 8, 9}); }

// Works out from the facts alone which controls are shown, so other code can ask the same
// question; SetZrFin uses levelBand to decide whether the chosen level applies.
TOptionVisibility OptionVisibility(const TKindFacts& f)
{
    TOptionVisibility v;
    const int k = f.kind;
    const bool classification = oneOf(k, {0, 2, 8, 9});
    v.ubRok = v.ukryjZerowe = v.levelBand = classification;
    v.drukujPar = k == rkJednostki;
    // The execution layout takes three things together: one of the two plain classification kinds,
    // a podtyp of 3 or more, and a document that is not a plan.
    v.uklWyk = oneOf(k, {0, 2}) && f.podtyp >= 3 && !isPlan(f.typSpr);
    v.wgNadrz = ParentUnitOffered(k);
    v.zeStanem = k == rkDWKlas;
    v.pageWybor = classification || k == rkDWKlas;
    v.pokazPozycje = !isPlan(f.typSpr);
    v.jednostki = k >= 8 && k <= 12 && !isPlan(f.typSpr);
    v.rodzajeZadan = k == rkDWKlas;
    v.wpi = k == rkZadania;
    v.czesciBudzetu = f.typJst == QLatin1String("M");
    // The D rule for rkDWKlas is also written in FmtEffects; change both together.
    v.pageParametry = k == rkJednostki || (k == rkDWKlas && f.param.contains(QLatin1Char('D')));
    v.wydatkiLists = k != rkDWKlas;
    v.page = ReportKindInfo(k).page;
    return v;
}

// ---- Detail levels ----

std::vector<TDetailLevel> DetailLevels(bool shown, bool serviceMode)
{
    // text, chapter, paragraph, task, group
    static const std::vector<TDetailLevel> all = {
        {QStringLiteral("dział, rozdział, paragraf, grupa"), true, true, false, true},
        {QStringLiteral("dział, rozdział, paragraf"), true, true, false, false},
        {QStringLiteral("dział, rozdział, grupa"), true, false, false, true},
        {QStringLiteral("dział, paragraf"), false, true, false, false},
        {QStringLiteral("dział, rozdział, paragraf, zadanie, grupa  "), true, true, true, true},
        {QStringLiteral("dział, rozdział, paragraf, zadanie "), true, true, true, false},
        {QStringLiteral("dział, paragraf, grupa"), false, true, false, true},
        {QStringLiteral("dział, rozdział"), true, false, false, false},
        {QStringLiteral("dział, paragraf, zadanie, grupa"), false, true, true, true},
        {QStringLiteral("dział, grupa"), false, false, false, true},
        {QStringLiteral("dział, rozdział, zadanie "), true, false, true, false},
        {QStringLiteral("dział, rozdział, zadanie, grupa"), true, false, true, true},
        {QStringLiteral("dział, rozdział, grupa, zadanie"), true, false, true, true},
    };
    // Shorter lists are cut from the end, so an index means the same level in all of them. Without
    // the extra levels the last index is 10, normally it is 11, and service mode adds 12.
    const size_t count = !shown ? 11 : serviceMode ? 13 : 12;
    return {all.begin(), all.begin() + count};
}

TDetailLevel DetailLevel(int index)
{
    const std::vector<TDetailLevel> all = DetailLevels(true, true);
    // Searches the full list, so a level chosen in service mode is still understood. An index out
    // of range, such as -1 for no selection, gives chapter and paragraph without task or group.
    return index >= 0 && index < int(all.size()) ? all[index] : all[1];
}

// ---- Template list ----

TFrmO ReadFrmO(const QString& iniPath, const QString& typSpr)
{
    TFrmO out;
    const ini::ProfileFile ini = ini::ProfileFile::load(iniPath);
    // Read before the type is checked, so it is filled in even for types that have no template
    // sections.
    out.roboczy = ini.value(QStringLiteral("Roboczy"), QStringLiteral("Frf0"), QString());
    const QString t = typSpr.trimmed();
    const QString prefix = t == QLatin1String("PB") ? QStringLiteral("F") : t == QLatin1String("KP") ? QStringLiteral("zF") : QString();
    if (prefix.isEmpty()) return out;
    for (int n = 0; n < kReportKindCount; ++n) {
        // The section name is prefix and kind: "F2" for kind 2 of a PB document, "zF2" for KP.
        const QString s = prefix + QString::number(n);
        for (int i = 0;; ++i) {
            const QString fmt = ini.value(s, QStringLiteral("Frf%1").arg(i), QString());
            // Numbering must have no gaps: with Frf0 and Frf2 present but no Frf1, just Frf0 is
            // read.
            if (fmt.isEmpty()) break;
            out.rows.push_back({n, i, fmt.left(50), ini.value(s, QStringLiteral("Frf_o%1").arg(i), QString()).left(120),
                                ini.value(s, QStringLiteral("Frf_p%1").arg(i), QString()).left(15)});
            // Read inside the row loop, so a kind without a single template gets no header text
            // from the file.
            const QString nag = ini.value(s, QStringLiteral("Nag0_%1").arg(n), QString());
            if (!nag.isEmpty()) out.nag0[n] = nag;
        }
    }
    return out;
}

bool FmtListed(const TFmtRow& row, int kind, bool uklWyk, const QString& typJst)
{
    const QString& p = row.param;
    if (row.idPos != kind) return false;
    // The letter U and the execution layout must agree both ways: a template with U is hidden in
    // the normal layout, and one without it is hidden in the execution layout.
    if (p.contains(QLatin1Char('U')) != uklWyk) return false;
    if (typJst != QLatin1String("M") && p.contains(QLatin1Char('M'))) return false;
    // A minus anywhere in the parameters takes the template off the list.
    return !p.contains(QLatin1Char('-'));
}

std::vector<TFmtRow> ListedFmts(const TFrmO& list, int kind, bool uklWyk, const QString& typJst)
{
    std::vector<TFmtRow> out;
    for (const TFmtRow& r : list.rows)
        if (FmtListed(r, kind, uklWyk, typJst)) out.push_back(r);
    return out;
}

TFmtEffects FmtEffects(const QString& param, int kind)
{
    TFmtEffects e;
    // The letters are case-sensitive: "g" switches on grosze, "G" does not.
    e.parametryFormatki = param.contains(QLatin1Char('1'));
    e.grosze = param.contains(QLatin1Char('g'));
    e.pageParametry = kind == rkDWKlas && param.contains(QLatin1Char('D'));
    return e;
}

// ---- Header texts ----

QString DefaultNag0(int podtyp, const QString& nrU, const QString& dataUText)
{
    // Subtypes other than 3 and 6 are worded as a resolution.
    const QString w = podtyp == 3 ? QStringLiteral("zarządzenia") : podtyp == 6 ? QStringLiteral("wniosku") : QStringLiteral("uchwały");
    return QStringLiteral("Załącznik nr _ \ndo ") + w + QStringLiteral(" nr ") + nrU + QStringLiteral("\nz dnia ") + dataUText;
}

QString ReplaceFirstLine(const QString& text, const QString& line)
{
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    // The rest is taken from the line break on, so the break survives: "A\nB" with the line "X"
    // becomes "X\nB". Text without a break, empty text included, is replaced whole.
    return nl < 0 ? line : line + text.mid(nl);
}

QString StdTextCode(const QString& field, int version) { return field + QLatin1Char('_') + QString::number(version); }

QString StdTextName(const QString& field, int version)
{
    if (field == QLatin1String("Nag0f")) return QStringLiteral("standardowa treść stopki wersja ") + QString::number(version);
    // The part number is the fourth character of the field name, so "Nag1" gives part 1.
    return QStringLiteral("standardowa treść nagłówka część ") + field.mid(3, 1) + QStringLiteral(". wersja ") + QString::number(version);
}

QString ShortDate(const QDate& d) { return d.isValid() ? d.toString(data::kDateFormat) : QString(); }

QString ReplaceNagPlaceholders(const QString& text, const QString& nrU, const QDate& dataUod)
{
    return unit_budget::ReplaceHeaderPlaceholders(text, {nrU, ShortDate(dataUod), QStringLiteral("<NR_W>"), QStringLiteral("<DATA_W>")});
}

// ---- Paragraph-group lists ----

const QStringList& GrPListNames()
{
    static const QStringList names = {QStringLiteral("GrPD"), QStringLiteral("GrPDa"), QStringLiteral("GrPDb"),
                                      QStringLiteral("GrPW"), QStringLiteral("GrPWa"), QStringLiteral("GrPWb")};
    return names;
}

// The comma is cut only while the list begins with it, which is so after the first item; later
// calls leave the start alone.
void AppendListItem(QString& list, const QString& value)
{
    // The first item's separator becomes one blank: " 12, 34".
    list += QStringLiteral(", ") + value;
    if (list.startsWith(QLatin1String(", "))) list.remove(0, 1);
}

// Replaces codes and ids together, so the two texts keep describing the same groups. An unknown
// name changes nothing and returns false.
bool TGrPLists::SetGrPDLists(const QString& name, const QString& codes, const QString& ids)
{
    if (!GrPListNames().contains(name)) return false;
    lists_[name] = {codes, ids};
    return true;
}

// A name without a list gives a shared empty entry, so the returned reference is valid either way.
const TGrPList& TGrPLists::List(const QString& name) const
{
    static const TGrPList empty;
    const auto it = lists_.find(name);
    return it == lists_.end() ? empty : it->second;
}

bool TGrPLists::Assign(const QString& buttonName, const QStringList& markedCodes, const QStringList& markedIds,
                       const QString& currentCode, const QString& currentId)
{
    QString codes, ids;
    // Marked rows take precedence, and the current row is used when nothing is marked. With no
    // current id either, the list keeps its old content and the result is false.
    if (markedIds.isEmpty()) {
        if (currentId.isEmpty()) return false;
        AppendListItem(codes, currentCode.trimmed());
        AppendListItem(ids, currentId.trimmed());
    } else {
        for (int i = 0; i < markedIds.size(); ++i) {
            // A code missing for a marked id becomes empty text, which keeps codes and ids at the
            // same positions.
            AppendListItem(codes, markedCodes.value(i).trimmed());
            AppendListItem(ids, markedIds[i].trimmed());
        }
    }
    // The list name is what follows the first three characters of the button's name; ClearByEdit
    // cuts two from the edit's name.
    return SetGrPDLists(buttonName.mid(3), codes, ids);
}

bool TGrPLists::ClearByEdit(const QString& editName) { return SetGrPDLists(editName.mid(2), QString(), QString()); }

std::vector<int> ParseIdList(const QString& text)
{
    std::vector<int> ids;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& token : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = token.toInt(&ok);
        // Tokens that are not whole numbers or do not fit an int are dropped without notice: "12,
        // x; 34" gives 12 and 34. Order and duplicates are kept.
        if (ok) ids.push_back(id);
    }
    return ids;
}

bool ParGroupShownForUnits(const QString& przeplyw, const QString& rokOd, const QString& rokDo, bool incomePage,
                           const QString& rokb)
{
    if (przeplyw.trimmed() != (incomePage ? QLatin1String("D") : QLatin1String("W"))) return false;
    const QString y = rokb.trimmed().left(4);
    // Compares the first four characters as text, which orders four-digit years correctly, both
    // ends included. For 2024 a span from 2020 to 2024 fits; a blank end year excludes the group,
    // a blank start year does not.
    return rokOd.trimmed().left(4) <= y && y <= rokDo.trimmed().left(4);
}

// ---- Report variables ----

QVariantMap BudzetOPrintVariables(const TBudzetOPrintControls& c)
{
    QVariantMap v;
    v[QStringLiteral("ParFRF")] = c.parFrf;
    v[QStringLiteral("Przeplyw")] = c.przeplyw;
    v[QStringLiteral("Grosze")] = c.grosze;
    v[QStringLiteral("UkryjPozZerowe")] = c.ukryjPozZerowe;
    v[QStringLiteral("DrukujKodZ")] = c.drukujKodZ;
    v[QStringLiteral("DrukujPar")] = c.drukujPar;
    v[QStringLiteral("UkladWyk")] = c.uklWyk;
    v[QStringLiteral("DrukZadPuste")] = c.drukZadPuste;
    v[QStringLiteral("PgFtIsText")] = c.pgFtIsText;
    unit_budget::AddPageNumberVariables(c.pages, v);
    for (const QString& name : GrPListNames()) {
        const auto it = c.grPLists.find(name);
        // The first three letters of the name are dropped, so "GrPDa" fills GrPListDa. A list that
        // was not passed still gets its variable, with empty text.
        v[QStringLiteral("GrPList") + name.mid(3)] = it == c.grPLists.end() ? QString() : it->second;
    }
    v[QStringLiteral("TylkoZmiany")] = c.pokazPozycje == 1;
    v[QStringLiteral("PoziomK")] = c.poziomK;
    v[QStringLiteral("PoziomKt")] = DetailLevel(c.poziomK).text;
    // Number 11 is the position in DetailLevels of chapter, task and group.
    v[QStringLiteral("grupa_zadanie")] = c.poziomK == 11;
    v[QStringLiteral("DrukZadStd")] = c.drukZadStd || c.pokazZadStd;
    v[QStringLiteral("PrefixStdM")] = c.prefixStdM;
    v[QStringLiteral("PrefixStdB")] = c.prefixStdB;
    v[QStringLiteral("TypJed")] = c.typJed;
    v[QStringLiteral("Poziom")] = c.poziom;
    v[QStringLiteral("TypPG_JST")] = c.typJst == QLatin1String("M");
    // Units other than M get an empty TypPG. For M, one ticked part gives G or P; with both or
    // neither, TypPG is not put into the map.
    if (c.typJst != QLatin1String("M")) v[QStringLiteral("TypPG")] = QString();
    else if (c.czescGminna && !c.czescPowiatowa) v[QStringLiteral("TypPG")] = QStringLiteral("G");
    else if (c.czescPowiatowa && !c.czescGminna) v[QStringLiteral("TypPG")] = QStringLiteral("P");
    v[QStringLiteral("IsSumZad")] = c.isSumZad;
    v[QStringLiteral("IsSumGrP")] = c.isSumGrP;
    // Each kind takes the setting of its own page; kinds not named here get no IsGrupaZ.
    if (c.kind == 0 || c.kind == 8) v[QStringLiteral("IsGrupaZ")] = c.grupaZDochody;
    else if (c.kind == 2 || c.kind == 9) v[QStringLiteral("IsGrupaZ")] = c.grupaZWydatki;
    else if (c.kind == 12) v[QStringLiteral("IsGrupaZ")] = c.rodzajeZadan;
    return v;
}

// ---- Statement helpers ----

QString ComparisonYear(const QString& rokb, const QString& param)
{
    // With "2" in the parameters the comparison stays in the same year: "2024" gives "2024",
    // otherwise "2023".
    return param.contains(QLatin1Char('2')) ? rokb.trimmed() : QString::number(rokb.trimmed().toInt() - 1);
}

// Levels 10 and 11 are positions in DetailLevels that have chapter and task but no paragraph;
// reordering that table would change which statements are built by task.
bool IsTaskLevel(const QString& param, int level) { return param.contains(QLatin1Char('Z')) || level == 10 || level == 11; }

void InsertPoZColumns(const std::vector<TSqlLines*>& statements, const QString& text)
{
    // Places the columns right behind the first line, which should hold the start of the select
    // list; the text therefore needs its own trailing comma. An empty statement gets them at
    // position 0.
    for (TSqlLines* s : statements) s->Insert(qMin(1, s->Count()), {text});
}

void DropChapterLevel(bool noChapter, TSqlLines& sql, QString& masterFields, QString& linkFields)
{
    if (!noChapter) return;
    QStringList lines = sql.Lines();
    bool beforeFrom = true;
    for (QString& line : lines) {
        // The first line with FROM ends the select list, and after it just the GROUP lines are
        // edited, so joins and conditions on the chapter stay. ORDER BY is left to TrimOrderBy.
        if (beforeFrom && line.contains(QLatin1String("FROM"), Qt::CaseInsensitive)) beforeFrom = false;
        if (beforeFrom || line.contains(QLatin1String("GROUP"), Qt::CaseInsensitive)) line.remove(QStringLiteral("poz.ROZDZIAL,"));
    }
    sql = TSqlLines(lines);
    // "PRZEPLYW;DZIAL;ROZDZIAL;PAR" becomes "PRZEPLYW;DZIAL;PAR". The match includes the semicolon
    // without a blank, so ROZDZIAL must not come first or follow "; ".
    masterFields.remove(QStringLiteral(";ROZDZIAL"));
    linkFields.remove(QStringLiteral(";ROZDZIAL"));
}

TBoundList ParGroupCondition(const std::vector<int>& ids, const QString& prefix)
{
    // No groups means no restriction, so the condition is empty. Otherwise matches are counted in
    // a sub-select and not joined, which keeps a position that belongs to two groups from being
    // summed twice. The outer statement must call its positions poz.
    if (ids.empty()) return {};
    const TBoundList in = BindIds(QStringLiteral("grp.ID_GRPAR"), ids, prefix);
    return {QStringLiteral(" AND (SELECT COUNT(*) FROM PB_GRUPY_PAR grp "
                           "JOIN PB_S_GRUPY_PAR_X grps ON grp.ID_GRPAR = grps.ID_GRPAR "
                           "WHERE %1 "
                           "AND grp.PAR=poz.PAR AND grps.PAR4Gset LIKE '%'||poz.PAR4||'%')>0 ")
                .arg(in.condition),
            in.params};
}

void TrimOrderBy(TSqlLines& sql, bool dropChapter, bool dropTask)
{
    if (!dropChapter && !dropTask) return;
    QStringList lines = sql.Lines();
    for (QString& line : lines) {
        if (!line.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive)) continue;
        // Upper case lets the removal match however the line was written. "ORDER BY poz.DZIAL,
        // poz.ROZDZIAL, poz.PAR" without the chapter becomes "ORDER BY POZ.DZIAL, POZ.PAR"; a key
        // at the end of the line has no comma and stays.
        line = line.toUpper();
        if (dropChapter) line.remove(QStringLiteral("POZ.ROZDZIAL, "));
        if (dropTask) line.remove(QStringLiteral("ZAD.KOD_Z, "));
    }
    sql = TSqlLines(lines);
}

TSqlLines WithoutGroupLines(const TSqlLines& sql)
{
    TSqlLines out;
    // Works by whole lines, so the GROUP BY needs a line of its own; other text on that line goes
    // with it.
    for (const QString& line : sql.Lines())
        if (!line.contains(QLatin1String("GROUP"), Qt::CaseInsensitive)) out.Add(line);
    return out;
}

// ---- Print dates ----

QStringList PrintDateLines(const TParDr& p)
{
    // The year test also treats the statements' empty date of 1899 as not set.
    const auto date = [](const QDate& d, const QString& none) { return d.isValid() && d.year() > 1900 ? ShortDate(d) : none; };
    // The document's number decides first: without one the line says "brak" even if a date is
    // present.
    const auto doc = [&](int id, const QDate& d) { return id > 0 ? date(d, QStringLiteral("brak")) : QStringLiteral("brak"); };
    return {QStringLiteral("Stan na dzień:            ") + date(p.dataStan, QStringLiteral("BRAK")),
            QStringLiteral("Uchwała budżetowa z dnia: ") + date(p.dataUchwB, QStringLiteral("BRAK")),
            QStringLiteral("Projekt z dnia:           ") + date(p.dataProj, QStringLiteral("BRAK")),
            QStringLiteral("Wykonanie za ub. rok: z dnia     ") + doc(p.idWykUbR, p.dataWykUbR),
            QStringLiteral("Wykonanie na dzień:              ") + doc(p.idWykNaDz, p.dataWykNaDz),
            QStringLiteral("Przewidywane wykonanie na dzień: ") + doc(p.idPWyk, p.dataPWyk)};
}

}  // namespace tarvo::organ_budget
