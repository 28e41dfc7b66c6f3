/*
 * Prepares the printout of a schedule, for one unit or for the organ: an ini file lists the
 * templates with their SQL fragments, and the chosen entry yields a query that sums the twelve
 * months. One source must be attached first, and attaching it drops the other. Prepare then fills
 * the header tables and loads the template, opens the positions, and only after both steps succeed
 * hands the data sets and variables to the report. The choice of entry, flow and footer is read
 * from the object's fields at that moment.
 */
#include "execution/schedules2/HarmonogramyDruk.h"

#include "execution/schedules2/dtmHarmonogramyO.h"
#include "organ_budget/SqlLines.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlLexer.h"
#include "platform/ini/ProfileFile.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <algorithm>

namespace tarvo::execution {

namespace {

using data::FieldDef;
using data::FieldType;

// Bounds the numbered entries, so that keys beyond Frf999 are not read.
constexpr int kMaxEntries = 1000;

// A null, closed or empty data set gives an empty text, so a heading can still be composed when a
// source has no row.
QString current(data::DataSet* ds, const char* field)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    return ds->FieldByName(QLatin1String(field)).AsString().trimmed();
}

// Takes the text as the field displays it, which PrepareHead needs for dates inside a heading.
QString displayed(data::DataSet* ds, const char* field)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    return ds->FieldByName(QLatin1String(field)).DisplayText().trimmed();
}

}  // namespace

THarmReportList ReadHarmReportList(const QString& iniPath)
{
    THarmReportList list;
    const ini::ProfileFile ini = ini::ProfileFile::load(iniPath);
    switch (ini.status()) {
    case ini::LoadStatus::Ok:
    // A missing file is no error: the lookup of Frf0 then gives its empty default and the list
    // ends up empty.
    case ini::LoadStatus::Missing: break;
    case ini::LoadStatus::TooLarge:
        list.error = QStringLiteral("Plik %1 jest za duży (ponad %2 bajtów); lista wydruków jest pusta.")
                         .arg(QDir::toNativeSeparators(iniPath))
                         .arg(ini::MaxFileSize);
        return list;
    case ini::LoadStatus::Unreadable:
    case ini::LoadStatus::NotText:
        list.error = QStringLiteral("Nie można odczytać pliku %1; lista wydruków jest pusta.").arg(QDir::toNativeSeparators(iniPath));
        return list;
    }
    const QString s = QStringLiteral("FJ");
    for (int n = 0; n < kMaxEntries; ++n) {
        const QString key = QString::number(n);
        const QString fmt = ini.value(s, QStringLiteral("Frf") + key, QString());
        // The numbering must have no gaps: with Frf0, Frf1 and Frf3 in the file, only the first
        // two are listed.
        if (fmt.isEmpty()) break;
        THarmReportEntry e;
        e.idPos = n;
        e.lp = n;
        // The template name is cut to 50 characters and the description to 120, while the SQL
        // fragments are kept whole.
        e.fmt = fmt.left(50);
        e.opis = ini.value(s, QStringLiteral("Frf_o") + key, QString()).left(120);
        e.klasB = ini.value(s, QStringLiteral("Frf_f") + key, QString());
        e.sqlColumns = ini.value(s, QStringLiteral("Frf_sql_col") + key, QString());
        e.sqlTables = ini.value(s, QStringLiteral("Frf_sql_tbl") + key, QString());
        e.sqlGroup = ini.value(s, QStringLiteral("Frf_sql_grp") + key, QString());
        e.sqlOrder = ini.value(s, QStringLiteral("Frf_sql_ord") + key, QString());
        list.entries.push_back(e);
    }
    return list;
}

const QStringList& HarmFooterFormats()
{
    // The positions serve as `postac` in HarmFooterText, so both lists must keep the same order.
    static const QStringList items{QStringLiteral("brak numeracji"), QStringLiteral("<nr strony>"), QStringLiteral("<nr strony> / <stron>")};
    return items;
}

const QStringList& HarmFooterTexts()
{
    // The positions correspond to `tekst` in HarmFooterText.
    static const QStringList items{QStringLiteral("brak tekstu"), QStringLiteral("- ... -"), QStringLiteral("Strona: ...")};
    return items;
}

const QStringList& HarmFooterAligns()
{
    static const QStringList items{QStringLiteral("do lewej"), QStringLiteral("       środek"), QStringLiteral("               do prawej")};
    return items;
}

QString HarmFooterText(int postac, int tekst)
{
    static const char* const numbers[3] = {"", "[Page]", "[Page]/[TotalPages]"};
    static const char* const prefixes[3] = {"", "- ", "Strona: "};
    static const char* const suffixes[3] = {"", " -", ""};
    // Without a page number there is no footer at all, whatever the surrounding text. Otherwise
    // postac 2 with tekst 1 gives "- [Page]/[TotalPages] -", whose marks PageNumberText later
    // replaces; a `tekst` out of range means no surrounding text.
    if (postac <= 0 || postac > 2) return {};
    const int t = tekst >= 0 && tekst <= 2 ? tekst : 0;
    return QLatin1String(prefixes[t]) + QLatin1String(numbers[postac]) + QLatin1String(suffixes[t]);
}

QString HarmFlowTitle(int flowIndex)
{
    // Same order as THarmFlows. An index out of range gives an empty title here, while
    // PreparePositions moves it to the nearest flow.
    static const char* const titles[4] = {"DOCHODY", "WYDATKI", "PRZYCHODY", "ROZCHODY"};
    return flowIndex >= 0 && flowIndex < 4 ? QLatin1String(titles[flowIndex]) : QString();
}

QString BuildHarmReportSql(const THarmReportEntry& e, const QString& versionCondition, QString* error)
{
    // Values reach the statement only as the program's own parameters.
    for (const QString* f : {&e.sqlColumns, &e.sqlTables, &e.sqlGroup, &e.sqlOrder}) {
        // Only the version condition and the flow are bound later, so a parameter inside a
        // fragment would have no value. The empty result is the sign of refusal; `error` may be
        // null.
        if (!db::sql::parseNamedParameters(*f).placeholders.isEmpty()) {
            if (error) *error = QStringLiteral("fragment SQL nie może zawierać parametrów: %1").arg(*f);
            return {};
        }
    }
    QStringList months;
    // The tables fragment must name the alias pl and give it the columns M1 to M12 and PRZEPLYW.
    for (int m = 1; m <= 12; ++m) months << QStringLiteral("sum(pl.M%1) as M%1").arg(m);
    // No comma is put between the entry's columns and the sums, so a non-empty columns fragment
    // has to end with its own.
    QStringList lines{QStringLiteral("select"), e.sqlColumns, months.join(QStringLiteral(", ")) + QLatin1Char(' '), QStringLiteral("from"),
                      e.sqlTables, QStringLiteral("where ") + versionCondition, QStringLiteral("and pl.PRZEPLYW = :PRZEPLYW")};
    // An empty grouping or order leaves its clause out rather than end the statement on it.
    if (!e.sqlGroup.trimmed().isEmpty()) lines << QStringLiteral("group by") << e.sqlGroup;
    if (!e.sqlOrder.trimmed().isEmpty()) lines << QStringLiteral("order by") << e.sqlOrder;
    return lines.join(QLatin1Char('\n'));
}

// Fills TEMP_PAR_IN_GRP with one row for each group that TEMP_GRP_PATH returns for a starting
// group: the returned group in ID_GRP, the starting one in ID_SUB. Starting groups are those of
// RODZAJ 1 that hold at least one paragraph. A database error is shown to the user and returned as
// false.
bool CreateParGroupPathTable(db::Connection& conn)
{
    try {
        // Rows of an earlier run would otherwise stand beside the new ones.
        conn.execute(QStringLiteral("DELETE FROM TEMP_PAR_IN_GRP"));
        std::vector<int> groups;
        {
            // The ids are collected first, and the block ends this statement before the inserts
            // begin.
            db::Statement st(conn, QStringLiteral("SELECT DISTINCT ID_GRPAR FROM PB_GRUPY_PAR WHERE ID_GRPAR IN"
                                                  " (SELECT ID_GRPAR FROM PB_S_GRUPY_PAR_X WHERE RODZAJ = 1)"));
            st.execute();
            while (st.next()) groups.push_back(st.value(0).toInt());
        }
        // In the select list nothing else tells the type of the parameter, hence the cast. One
        // prepared statement is run again for each group with a new G.
        db::Statement insert(conn, QStringLiteral("INSERT INTO TEMP_PAR_IN_GRP (ID_GRP, ID_SUB)"
                                                  " SELECT ID_GRPAR, CAST(:G AS INTEGER) FROM TEMP_GRP_PATH(:G)"));
        for (int g : groups) {
            insert.bind(QStringLiteral("G"), g);
            insert.execute();
        }
        conn.commit();
        return true;
    } catch (const db::DbError& e) {
        // The rollback undoes a partial fill and the delete then empties the table. A second error
        // is swallowed here so that the message below still tells the first one.
        try {
            conn.rollback();
            DropParGroupPathTable(conn);
        } catch (const db::DbError&) {
            // the rows go with the connection in any case
        }
        ui::dialogs().error(kGroupPathFailed + e.text());
        return false;
    }
}

// Errors are left to the caller; CreateParGroupPathTable catches them itself during its cleanup.
void DropParGroupPathTable(db::Connection& conn)
{
    conn.execute(QStringLiteral("DELETE FROM TEMP_PAR_IN_GRP"));
    conn.commit();
}

// The connection is dereferenced at once, so env.DB must be set.
THarmonogramyDruk::THarmonogramyDruk(THarmDrukEnv env) : FrxDBHarmPos(*env.DB), env_(std::move(env))
{
    FrxDBHarmPos.Name = QStringLiteral("FrxDBHarmPos");
    FrxDBHarmPos.SetOutsideSql(true);
    for (const char* f : {"NR", "HEAD", "HARM_J_O", "FOOTER", "HEADER"})
        FrxDBHead.AddField(FieldDef::data(QLatin1String(f), FieldType::String, 255));
    FrxDBHead.AddField(FieldDef::data(QStringLiteral("PRZEPLYW"), FieldType::String, 30));
    FrxDBHead.AddField(FieldDef::data(QStringLiteral("OPIS"), FieldType::Memo));
    FrxDBHead.AddField(FieldDef::data(QStringLiteral("OPIS_VER"), FieldType::Memo));
    FrxDBHead.AddField(FieldDef::data(QStringLiteral("DATA_H"), FieldType::Date));
    FrxDBHeader.AddField(FieldDef::data(QStringLiteral("KodW"), FieldType::Integer));
    for (const char* n : {"Nag0", "Nag1", "Nag2"}) FrxDBHeader.AddField(FieldDef::data(QLatin1String(n), FieldType::Memo));
    // The header rows stand empty from the start.
    for (data::MemTable* t : {&FrxDBHead, &FrxDBHeader}) {
        // PrepareHead relies on this single row in each table: it goes to the first row and edits
        // it, and never appends.
        t->Open();
        t->Append();
        t->Post();
    }
}

THarmonogramyDruk::~THarmonogramyDruk()
{
    // An exception leaving a destructor ends the program, so a failing close must stop here.
    try {
        FrxDBHarmPos.Close();
    } catch (...) {
        // freed anyway
    }
}

// Only the address is kept, so the data must stay alive until the printing is over. Clearing the
// other pointer matters because the prepare steps take any set unit_ as the unit case.
void THarmonogramyDruk::AttachData(IHarmonogramyData& data)
{
    unit_ = &data;
    organ_ = nullptr;
}

void THarmonogramyDruk::AttachOrganData(IHarmonogramyOData& data)
{
    organ_ = &data;
    unit_ = nullptr;
}

void THarmonogramyDruk::LoadReportList()
{
    // The file name is searched for without regard to case. When nothing is found the plain path
    // is used, which reads as a missing file and gives an empty list.
    const QString path = report::findFileNoCase(env_.FrmPath, kHarmReportIni);
    THarmReportList list = ReadHarmReportList(path.isEmpty() ? QDir(env_.FrmPath).filePath(kHarmReportIni) : path);
    if (!list.error.isEmpty()) ui::dialogs().error(list.error);
    entries_ = std::move(list.entries);
    // The old index could point at another entry, or past the end, of the new list.
    Current = 0;
}

// The pointer leads into entries_ and is void once LoadReportList replaces the list. An empty list
// or an index out of range gives null.
const THarmReportEntry* THarmonogramyDruk::CurrentEntry() const
{
    return Current >= 0 && Current < int(entries_.size()) ? &entries_[size_t(Current)] : nullptr;
}

bool THarmonogramyDruk::PrepareHead(report::Report& r)
{
    if (!unit_ && !organ_) {
        ui::dialogs().error(kBrakDanychHarm);
        return false;
    }
    data::MemTable& h = FrxDBHead;
    h.First();
    h.Edit();
    // The row is reused between printouts and the branches below do not set every field: the
    // organ's leaves OPIS, OPIS_VER and DATA_H alone, so a unit's remarks would otherwise show on
    // it.
    for (const char* f : {"HARM_J_O", "HEADER", "FOOTER", "PRZEPLYW"}) h.FieldByName(QLatin1String(f)).SetAsString(QString());
    h.FieldByName("OPIS").SetValue({});
    h.FieldByName("OPIS_VER").SetValue({});
    h.FieldByName("DATA_H").SetValue({});
    if (unit_) {
        data::DataSet* harm = unit_->GetHarmSource();
        h.FieldByName("HARM_J_O").SetAsString(QStringLiteral("Harmonogram jednostki ") + current(unit_->GetJBSource(), "NAZWA"));
        if (harm && harm->Active() && !harm->IsEmpty() && !harm->FieldByName("DATA_H").IsNull())
            h.FieldByName("DATA_H").SetAsDate(harm->FieldByName("DATA_H").AsDate());
        // A filled ID_UCHWALY makes it a schedule for a resolution; otherwise the heading gives
        // the date, as "na dzień" and the displayed DATA_H.
        const bool forResolution = harm && harm->Active() && !harm->IsEmpty() && !harm->FieldByName("ID_UCHWALY").IsNull();
        // A resolution's schedule names its own resolution, whichever the resolutions list shows.
        QString nr = forResolution ? current(harm, "LU_UCHWALY") : QString();
        // The number from the resolutions list is only a substitute for when the schedule's row
        // has none.
        if (forResolution && nr.isEmpty()) nr = current(unit_->GetUchwalySource(), "NR_U");
        h.FieldByName("HEADER").SetAsString(forResolution ? QStringLiteral("do uchwały ") + nr
                                                          : QStringLiteral("na dzień ") + displayed(harm, "DATA_H"));
        h.FieldByName("OPIS").SetAsString(current(harm, "UWAGI"));
        h.FieldByName("OPIS_VER").SetAsString(current(unit_->GetVersionSource(), "UWAGI"));
    } else {
        data::DataSet* list = organ_->GetHarmSource();
        h.FieldByName("HARM_J_O").SetAsString(QStringLiteral("Harmonogram organu"));
        // For the organ the number itself decides: an empty NR_U gives the heading with the date.
        const QString nr = current(list, "NR_U");
        h.FieldByName("HEADER").SetAsString(nr.isEmpty() ? QStringLiteral("na dzień ") + displayed(list, "DATA_H")
                                                         : QStringLiteral("do uchwały ") + nr);
    }
    // Clearing comes first so that the template of an earlier choice does not stay when there is
    // no entry or its file is not found.
    r.Clear();
    if (const THarmReportEntry* e = CurrentEntry()) {
        const QString file = report::findFileNoCase(env_.FrmPath, e->fmt);
        // A template the folder lacks loads nothing: the preview stays empty.
        if (!file.isEmpty()) r.LoadFromFile(file);
    }
    h.FieldByName("PRZEPLYW").SetAsString(HarmFlowTitle(FlowIndex));
    h.FieldByName("FOOTER").SetAsString(HarmFooterText(FooterPostac, FooterTekst));
    h.Post();
    data::MemTable& n = FrxDBHeader;
    n.First();
    n.Edit();
    for (int i = 0; i < 3; ++i) n.FieldByName(QStringLiteral("Nag%1").arg(i)).SetAsString(Nag[i]);
    n.Post();
    return true;
}

bool THarmonogramyDruk::PreparePositions()
{
    // Closing first keeps the positions of an earlier choice from being printed when one of the
    // checks below returns.
    FrxDBHarmPos.Close();
    if (!unit_ && !organ_) {
        ui::dialogs().error(kBrakDanychHarm);
        return false;
    }
    const THarmReportEntry* e = CurrentEntry();
    // With no entry chosen this ends without a message, unlike the other failures here.
    if (!e) return false;
    QString condition;
    QVariantMap params;
    if (unit_) {
        data::DataSet* ver = unit_->GetVersionSource();
        if (!ver || !ver->Active() || ver->IsEmpty()) {
            ui::dialogs().error(kBrakDanychHarm);
            return false;
        }
        condition = QStringLiteral("pl.ID_HARM_WERSJE = :ID_HARM_WERSJE");
        params.insert(QStringLiteral("ID_HARM_WERSJE"), ver->FieldByName("ID_HARM_WERSJE").AsInteger());
    } else {
        QString list;
        organ_->GetVersionIdList(list);
        std::vector<int> ids;
        // Empty items are skipped, so "12, 15," gives 12 and 15.
        for (const QString& id : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) ids.push_back(id.trimmed().toInt());
        // No listed unit has an approved version: nothing to ask the database.
        if (ids.empty()) {
            ui::dialogs().error(kBrakDanychHarm);
            return false;
        }
        // The ids travel as bound values. The condition and the parameters must come from the same
        // result, since the names in one are the keys of the other.
        const organ_budget::TBoundList bound = organ_budget::BindIds(QStringLiteral("pl.ID_HARM_WERSJE"), ids, QStringLiteral("V"), kHarmIdsPerInList);
        condition = bound.condition;
        params = bound.params;
    }
    // The clamp keeps the index inside the array: -1 prints "D" and 9 prints "R".
    params.insert(QStringLiteral("PRZEPLYW"), THarmFlows[size_t(std::clamp(FlowIndex, 0, 3))]);
    const QString entryName = QStringLiteral("Frf%1 (\"%2\")").arg(e->idPos).arg(e->opis);
    QString why;
    const QString sql = BuildHarmReportSql(*e, condition, &why);
    // An accepted statement holds at least the word "select", so an empty one can only mean a
    // refused fragment.
    if (sql.isEmpty()) {
        ui::dialogs().error(QStringLiteral("Błędna pozycja %1 w pliku %2: %3").arg(entryName, kHarmReportIni, why));
        return false;
    }
    // The text is set before the parameters, whose names have to match its placeholders.
    FrxDBHarmPos.SetSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) FrxDBHarmPos.SetParam(it.key(), it.value());
    QString failure;
    // The fragments come from a file that can be edited, so a mistake in them may show only when
    // the query opens. Both kinds of exception are reduced to a text, and the message names the
    // entry to correct.
    try {
        FrxDBHarmPos.Open();
    } catch (const db::DbError& ex) {
        failure = ex.text();
    } catch (const std::exception& ex) {
        failure = QString::fromUtf8(ex.what());
    }
    if (!failure.isEmpty()) {
        ui::dialogs().error(QStringLiteral("Błędna pozycja %1 w pliku %2: %3").arg(entryName, kHarmReportIni, failure));
        FrxDBHarmPos.Close();
        return false;
    }
    return true;
}

bool THarmonogramyDruk::Prepare(report::Report& r)
{
    // The head goes first because it clears the report and loads the template; after a failure no
    // positions are attached.
    if (!PrepareHead(r) || !PreparePositions()) return false;
    // The three data sets are members passed by address, so this object must live as long as the
    // report uses them.
    r.SetDataSet(QStringLiteral("FrxDBHarmPos"), &FrxDBHarmPos);
    r.SetDataSet(QStringLiteral("FrxDBHead"), &FrxDBHead);
    r.SetDataSet(QStringLiteral("FrxDBHeader"), &FrxDBHeader);
    r.SetVariable(QStringLiteral("FooterHLine"), FooterHLine);
    r.SetVariable(QStringLiteral("FooterAlign"), FooterAlign);
    AddPageNumberTextFunction(r);
    return true;
}

void AddPageNumberTextFunction(report::Report& r)
{
    // The arguments are the text, the page and the number of pages: "[Page]/[TotalPages]" with 3
    // and 12 gives "3/12". An argument left out counts as empty, so its mark just disappears.
    r.AddFunction(QStringLiteral("PageNumberText"), [](const QString&, const QVariantList& args) -> QVariant {
        QString text = args.value(0).toString();
        text.replace(QStringLiteral("[Page]"), args.value(1).toString());
        text.replace(QStringLiteral("[TotalPages]"), args.value(2).toString());
        return text;
    });
}

}  // namespace tarvo::execution
