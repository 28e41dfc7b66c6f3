/*
 * Turns print choices into the name and value pairs a report template asks for, and reads the list
 * of templates from an INI file. The kind number ties the parts together: it is the position in
 * BudzetJdrukKinds, the row in KindView and the suffix of the INI section. Options pass through
 * PrintVariables or RequestPrintVariables, which share addCommon, and AnswerVariable then looks
 * names up in the resulting map. Apart from ReadReportList, which can also write to its file, the
 * functions work only on their arguments and fixed lists.
 */
#include "unit_budget/print/PrintOptions.h"
#include "platform/data/NumberFormat.h"

#include "unit_budget/print/BudzetJdrukSql.h"

#include "platform/ini/ProfileFile.h"

#include <QDir>
#include <QRegularExpression>

namespace tarvo::unit_budget {

// ---- Page numbering ----
void AddPageNumberVariables(const TPageNumberOptions& p, QVariantMap& vars)
{
    // Format 0 means no numbering, so IsNum is false for 0 and true for 1 and 2. The separator,
    // text and alignment are passed on even when numbering is off.
    vars[QStringLiteral("PgFtNum_IsNum")] = p.format != 0;
    vars[QStringLiteral("PgFtNum_IsSep")] = p.separator;
    vars[QStringLiteral("PgFtNum_Format")] = p.format;
    vars[QStringLiteral("PgFtNum_Text")] = p.text;
    vars[QStringLiteral("PgFtNum_Align")] = p.align;
}

const QStringList& PageNumberFormats()
{
    // The position of an item is the value stored in TPageNumberOptions::format, so reordering the
    // list changes what a stored number means. The same holds for the text and alignment lists
    // below.
    static const QStringList items{QStringLiteral("brak numeracji"), QStringLiteral("<nr strony>"),
                                   QStringLiteral("<nr strony> / <stron>")};
    return items;
}

const QStringList& PageNumberTexts()
{
    static const QStringList items{QStringLiteral("brak tekstu"), QStringLiteral("- ... -"), QStringLiteral("Strona: ...")};
    return items;
}

const QStringList& PageNumberAligns()
{
    static const QStringList items{QStringLiteral("  do lewej"), QStringLiteral("  środek"), QStringLiteral("  do prawej")};
    return items;
}

// ---- Kinds ----
const QStringList& BudzetJdrukKinds()
{
    // An entry's position is its kind number. Moving or inserting one also requires the same
    // change to the rows in KindView, its upper limit of 7 and the numbered INI sections.
    static const QStringList items{
        QStringLiteral("Dochody w układzie klasyfikacji budżetowej"),
        QStringLiteral("Wydatki w układzie klasyfikacji budżetowej"),
        QStringLiteral("Przychody i rozchody"),
        QStringLiteral("Dochody i wydatki w układzie klasyf.budż."),
        QStringLiteral("Zestawienie zadań"),
        QStringLiteral("WPI"),
        QStringLiteral("Zadania inwestycyjne (jednoroczne)"),
        QStringLiteral("Przychody i wydatki w układzie klasyf.budż."),
    };
    return items;
}

TKindView KindView(int kind, const QString& typSpr)
{
    struct Row {
        const char* flows;
        bool tab, band, stan, wpi;
    };
    // One row per kind, in the order of BudzetJdrukKinds. Kind 0, for example, takes "D" with the
    // paragraph tab, the level band and the cash balance, while kind 4 takes "W" with only the WPI
    // option.
    static const Row rows[] = {
        {"D", true, true, true, false},     {"W", true, true, false, false},
        {"PR", false, false, false, false}, {"DWS", false, true, false, false},
        {"W", false, false, false, true},   {"W", false, false, false, false},
        {"W", false, false, false, true},   {"DWS", true, true, false, false},
    };
    TKindView v;
    // An unknown kind, such as -1 when no radio button is chosen, returns the defaults: an empty
    // flow, everything hidden, and the position choice left enabled.
    if (kind < 0 || kind > 7) return v;
    const Row& r = rows[kind];
    v.przeplyw = QString::fromLatin1(r.flows);
    v.paragrafyTab = r.tab;
    v.levelBand = r.band;
    v.zeStanemSrodkow = r.stan;
    v.wpi = r.wpi;
    // For "PB" the position choice is fixed at 1 and locked; for other values it starts at 0 and
    // can be changed.
    const bool project = typSpr.trimmed() == QLatin1String("PB");
    v.pokazPozycje = project ? 1 : 0;
    v.pokazPozycjeEnabled = !project;
    return v;
}

QString TypPGFilter(const QString& typJst, bool gminna, bool powiatowa)
{
    if (typJst.trimmed() != QLatin1String("M")) return {};
    if (gminna && !powiatowa) return QStringLiteral("G");
    if (powiatowa && !gminna) return QStringLiteral("P");
    return {};
}

void KeepOnePart(bool& gminna, bool& powiatowa, bool changedIsGminna)
{
    // changedIsGminna names the box just changed, so the other one is ticked and the user's click
    // stands: false, false, true sets powiatowa.
    if (!gminna && !powiatowa) (changedIsGminna ? powiatowa : gminna) = true;
}

// ---- Variables ----
namespace {
// Adds the variables both prints share. TypPG has three outcomes: an empty string when typJst is
// not "M", "G" or "P" when one part of an "M" unit is ticked, and no key at all when both are, so
// AnswerVariable returns false for it.
void addCommon(QVariantMap& v, bool grosze, bool drukujKodZ, int footVer, const TPageNumberOptions& pages,
               const QString& pzM, const QString& pzB, const QString& typJst, bool gminna, bool powiatowa)
{
    v[QStringLiteral("Grosze")] = grosze;
    v[QStringLiteral("DrukujKodZ")] = drukujKodZ;
    v[QStringLiteral("FootVer")] = footVer;
    AddPageNumberVariables(pages, v);
    v[QStringLiteral("PrefixStdM")] = pzM;
    v[QStringLiteral("PrefixStdB")] = pzB;
    // Both parts of a county city: the variable stays unanswered.
    if (typJst.trimmed() != QLatin1String("M"))
        v[QStringLiteral("TypPG")] = QString();
    else if (!(gminna && powiatowa))
        v[QStringLiteral("TypPG")] = TypPGFilter(typJst, gminna, powiatowa);
}

QString levelText(int level)
{
    const QStringList& items = PoziomyKlasyfikacji();
    // A level outside the list gives an empty text instead of an index past its end.
    return level >= 0 && level < items.size() ? items[level] : QString();
}
}  // namespace

QVariantMap PrintVariables(const TPrintOptions& o)
{
    QVariantMap v;
    v[QStringLiteral("ParFRF")] = o.parFrf;
    v[QStringLiteral("Przeplyw")] = o.przeplyw;
    // The tick counts only while the option is shown. With the defaults, ticked but not shown, the
    // variable is false.
    v[QStringLiteral("UkryjPozZerowe")] = o.ukryjPozZerowe && o.ukryjPozZeroweShown;
    v[QStringLiteral("DrukZadPuste")] = o.drukZadPuste;
    v[QStringLiteral("ZeStanemSrodkow")] = o.zeStanemSrodkow;
    v[QStringLiteral("TylkoZmiany")] = o.pokazPozycje == 1;
    v[QStringLiteral("PoziomK")] = o.poziomK;
    v[QStringLiteral("PoziomKt")] = levelText(o.poziomK);
    v[QStringLiteral("DrukZadStd")] = o.drukZadStd || o.pokazZadStd;
    v[QStringLiteral("grupa_zadanie")] = o.poziomK == 9;
    v[QStringLiteral("IsSumZad")] = o.isSumZad;
    v[QStringLiteral("IsSumGrP")] = o.isSumGrP;
    v[QStringLiteral("IsGrupaZ")] = o.isGrupaZ;
    addCommon(v, o.grosze, o.drukujKodZ, o.footVer, o.pages, o.pzM, o.pzB, o.typJst, o.czescGminna, o.czescPowiatowa);
    return v;
}

QVariantMap RequestPrintVariables(const TRequestPrintOptions& o)
{
    // Variables set only by PrintVariables, such as ParFRF, Przeplyw and IsGrupaZ, are absent
    // here, so a template asking for them gets no answer from this map.
    QVariantMap v;
    v[QStringLiteral("TypJB")] = o.typJB;
    v[QStringLiteral("TypJB_N")] = o.typJBName;
    // The controls this window never shows keep their defaults.
    v[QStringLiteral("UkryjPozZerowe")] = false;
    v[QStringLiteral("DrukujPar")] = true;
    v[QStringLiteral("TylkoZmiany")] = false;
    v[QStringLiteral("PoziomK")] = 0;
    v[QStringLiteral("PoziomKt")] = levelText(0);
    v[QStringLiteral("DrukZadStd")] = false;
    v[QStringLiteral("IsSumZad")] = false;
    v[QStringLiteral("IsSumGrP")] = true;
    addCommon(v, o.grosze, o.drukujKodZ, o.footVer, o.pages, o.pzM, o.pzB, o.typJst, o.czescGminna, o.czescPowiatowa);
    return v;
}

bool AnswerVariable(const QVariantMap& vars, const QString& name, QVariant& value)
{
    // QVariantMap looks keys up with regard to case, so the map is scanned instead. When nothing
    // matches, value keeps what the caller put in it.
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            value = it.value();
            return true;
        }
    return false;
}

// ---- Report list ----
std::vector<TReportListRow> TReportList::Kind(int idPos) const
{
    std::vector<TReportListRow> out;
    for (const auto& r : rows)
        if (r.idPos == idPos) out.push_back(r);
    return out;
}

TReportList ReadReportList(const QString& iniPath, const QString& sectionPrefix, int kinds)
{
    TReportList list;
    auto ini = ini::ProfileFile::load(iniPath);
    const QString sec = QStringLiteral("FootVer");
    const auto no = ini.value(sec, QStringLiteral("FootVerNo"));
    int count = 0;
    if (!no) {
        // The file is saved only if the new key was accepted; either way the footer count stays 0
        // and reading goes on.
        if (ini.setValue(sec, QStringLiteral("FootVerNo"), QStringLiteral("0"))) ini.save();
    } else {
        bool ok = false;
        count = no->toInt(&ok);
        if (!ok || count < 0) {
            // A bad number is reported but does not stop the reading: there are no footer
            // variants, yet the report sections below are still read. Both texts go into one arg
            // call, so a "%2" inside the path is not taken for a placeholder.
            list.error = QStringLiteral("Plik %1: wartość FootVerNo \"%2\" nie jest liczbą całkowitą.")
                             .arg(QDir::toNativeSeparators(iniPath), *no);
            count = 0;
        }
    }
    for (int i = 0; i < count; ++i)
        list.footVariants << ini.value(sec, QStringLiteral("FootVer%1").arg(i), QString());
    if (sectionPrefix.isEmpty()) return list;
    for (int kind = 0; kind < kinds; ++kind) {
        const QString s = sectionPrefix + QString::number(kind);
        // Numbering must run without gaps from Frf0, as the first missing or empty entry ends the
        // section: with Frf0, Frf1 and Frf3, only the first two are read.
        for (int i = 0;; ++i) {
            const QString fmt = ini.value(s, QStringLiteral("Frf%1").arg(i), QString());
            if (fmt.isEmpty()) break;
            TReportListRow r;
            r.idPos = kind;
            r.lp = i;
            r.fmt = fmt.left(50);
            r.opis = ini.value(s, QStringLiteral("Frf_o%1").arg(i), QString()).left(120);
            r.param = ini.value(s, QStringLiteral("Frf_p%1").arg(i), QString()).left(15);
            list.rows.push_back(r);
        }
    }
    return list;
}

QString BudzetJdrukSectionPrefix(const QString& typSpr)
{
    const QString t = typSpr.trimmed();
    if (t == QLatin1String("PB")) return QStringLiteral("F");
    if (t == QLatin1String("KP")) return QStringLiteral("zF");
    return {};
}

QString TemplatePath(const QString& folder, const QString& fmt)
{
    if (fmt.trimmed().isEmpty()) return {};
    QString f = folder;
    // Either slash counts as an ending, so "C:\x" and "C:/x/" both get exactly one separator. An
    // empty folder yields a relative name such as "a.fr3".
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\'))) f += QLatin1Char('/');
    return f + fmt + QStringLiteral(".fr3");
}

// ---- Paragraph groups ----
bool IsParGroupMarked(const QString& selection, int idGrpar)
{
    // The leading space and the comma delimit the id, so looking for 3 does not match the entry "
    // 13,".
    return selection.contains(QStringLiteral(" %1,").arg(idGrpar));
}

void ToggleParGroup(QString& selection, int idGrpar)
{
    const QString key = QStringLiteral(" %1,").arg(idGrpar);
    const qsizetype at = selection.indexOf(key);
    if (at < 0) {
        selection += QStringLiteral(" %1, ").arg(idGrpar);
        return;
    }
    qsizetype len = key.size();
    // Entries are added with a trailing space, which has to go with them. Removing 3 from " 3,  7,
    // " leaves " 7, ", whose leading space IsParGroupMarked still needs.
    if (at + len < selection.size() && selection[at + len] == QLatin1Char(' ')) ++len;
    selection.remove(at, len);
}

QString GetListParam(bool selectedGroups, const QString& selection, std::optional<int> currentId)
{
    if (!selectedGroups) return {};
    // The selection " 3,  7, " splits into " 3", "  7" and " "; trimming drops the blank tail and
    // gives "3, 7".
    QStringList ids;
    for (const QString& part : selection.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) ids << part.trimmed();
    if (ids.isEmpty()) return currentId ? QString::number(*currentId) : QString();
    return ids.join(QStringLiteral(", "));
}

// ---- Header placeholders ----
QString ReplaceHeaderPlaceholders(const QString& text, const THeaderValues& v)
{
    QString out = text;
    const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("<NR_U>"), v.nrU},
        {QStringLiteral("<DATA_U>"), v.dataU},
        {QStringLiteral("<NR_W>"), v.nrW},
        {QStringLiteral("<DATA_W>"), v.dataW},
    };
    for (const auto& [key, value] : pairs) out.replace(key, value, Qt::CaseInsensitive);
    return out;
}

const QStringList& UnitSqlBandParams()
{
    static const QStringList names = {"ROKu",    "ROK",   "ID_UCHWALY", "IDSPRAW", "DATA_U",   "KOLEJ_U", "StatusU",
                                      "DataUod", "DataH", "DataUdo",    "IdUchw",  "PRZEPLYW", "ID_JB",   "ID_PWYK"};
    return names;
}

const QStringList& RequestSqlBandParams()
{
    static const QStringList names = {"ROKu",    "ROK",     "ID_UCHWALY", "IDSPRAW",  "DATA_U", "KOLEJ_U", "StatusU",
                                      "DataUod", "DataUdo", "IdUchw",     "PRZEPLYW", "ID_JB",  "ID_PWYK", "ID_W_UCHWALY"};
    return names;
}

QString ServiceSqlText(const QString& sql, const QVariantMap& params, const QStringList& names, bool rule)
{
    QStringList lines{sql, QStringLiteral("/*")};
    if (rule) lines << QStringLiteral("--------------------");
    lines << QString();
    for (const QString& name : names) {
        // The lookahead demands that the name ends there, so ROK is not found in a statement that
        // contains only :ROKu.
        const QRegularExpression named(QStringLiteral(":") + name + QStringLiteral("(?![A-Za-z0-9_$])"),
                                       QRegularExpression::CaseInsensitiveOption);
        if (!sql.contains(named)) continue;
        QVariant v;
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) v = it.value();
        // A name used by the statement but absent from params is still listed, with nothing after
        // ":=".
        const QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(data::kDateFormat) : v.toString();
        lines << name + QStringLiteral(":=") + text;
    }
    lines << QStringLiteral("*/");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tarvo::unit_budget
