/*
 * Prepares the data behind the printed cross-section: a dataset per chosen classification level, a
 * master whose rows the pages walk, and the figures of the execution documents lined up with those
 * rows. TakeOver turns the window's last request and filter into the records of Grupy and the
 * pieces of Sql; PrepareData then sorts the groups, opens the levels and works out the figures;
 * ShowOrDesign starts the report. Levels count from 1 in the order of their positions, and level 0
 * is the grand total. Many methods read or move the current record of Grupy, so a call in between
 * can change which group the next one works on.
 */
#include "analysis/crosssection/StanDdruk.h"

#include "analysis/crosssection/StanDPrintRows.h"
#include "analysis/crosssection/StanDdrukInternal.h"

#include "core/mainwindow/dmMain.h"
#include "platform/data/DataError.h"
#include "platform/ui/DialogService.h"

#include <QSet>
#include <algorithm>

namespace tarvo::analysis {

using data::FieldDef;
using data::FieldType;

using detail::keyFieldsOf;

namespace {

const QString kGroupingError = QStringLiteral("Błąd w trakcie grupowania danych na potrzeby wydruku.");

// Reads the literal as UTF-8, so the Polish letters of the captions don't depend on the local
// 8-bit encoding.
QString s(const char* text) { return QString::fromUtf8(text); }

// Takes one leading keyword off, in either letter case, with the blanks around it: " WHERE a = 1"
// gives "a = 1". A text without the keyword comes back trimmed, and an empty one stays empty.
QString withoutKeyword(QString text, const char* keyword)
{
    text = text.trimmed();
    const QString k = QLatin1String(keyword);
    if (text.startsWith(k, Qt::CaseInsensitive)) text = text.mid(k.size()).trimmed();
    return text;
}

}  // namespace

// The array is indexed by the enum's value, so it must keep the order of TStanDKind, and skCount
// is no valid argument. The names are also the NAZWA values of Grupy: TakeOver writes them and
// gridRows searches them to get back to the kind.
QString StanDKindName(TStanDKind kind)
{
    static const char* const names[skCount] = {"DZIAL", "ROZDZIAL", "GRPAR", "PAR", "ZADANIE", "JB", "ZRFIN"};
    return QLatin1String(names[kind]);
}

// ---------------------------------------------------------------- the module

const std::array<const char*, 8>& TStanDdruk::KindNames()
{
    // One name more than TStanDKind has: ZZADANIE stands after ZADANIE, so from JB on an index
    // here is one higher than the enum's value (JB is 5 there and 6 here).
    static const std::array<const char*, 8> names = {"DZIAL", "ROZDZIAL", "GRPAR", "PAR", "ZADANIE", "ZZADANIE", "JB", "ZRFIN"};
    return names;
}

const std::array<const char*, 8>& TStanDdruk::ColumnNames()
{
    static const std::array<const char*, 8> names = {"TARVOR", "PLANUBR", "PLANUBRND", "PROCENT", "PWYK", "PROCPWYK", "WYK", "PLANR_2"};
    return names;
}

// Does the setup that doesn't depend on a request. The queries get their SQL here but no values
// yet; the memory tables are opened last, once their fields and indexes are defined.
TStanDdruk::TStanDdruk(TdtmStanD& dtm, VariableHandler windowVariables)
    : GrParParent(dtm.Main().DB), PB_S_GRUPY_PAR_X(dtm.Main().DB), PB_S_JB(dtm.Main().DB), PB_S_ZRFIN(dtm.Main().DB),
      window_(std::move(windowVariables)), dtm_(dtm)
{
    // Eight datasets of each sort: index 0 for the total and 1 to 7 for the at most seven levels.
    for (size_t k = 0; k < 8; ++k) {
        g_[k] = std::make_unique<TStanDLevelQuery>(dtm.Main().DB);
        pwykG_[k] = std::make_unique<TStanDLevelQuery>(dtm.Main().DB);
        wykG_[k] = std::make_unique<TStanDLevelQuery>(dtm.Main().DB);
        g_[k]->Name = QStringLiteral("G%1").arg(k);
        pwykG_[k]->Name = QStringLiteral("PWykG%1").arg(k);
        wykG_[k]->Name = QStringLiteral("WykG%1").arg(k);
        for (data::QueryDataSet* q : {g_[k].get(), pwykG_[k].get(), wykG_[k].get()}) q->SetReadOnly(true);
        // The plan levels are known to the report as G0 to G7, the names the expressions built in
        // SetGrupaOpis use. PrepareData registers the same names again once it knows which dataset
        // holds a level's rows.
        frxReport.SetDataSet(g_[k]->Name, g_[k].get());
    }
    // The sub-groups' paragraphs with their fourth-digit rules: the groups of the print's kind
    // valid at the resolution date, as the paragraph-group join takes them.
    GrParParent.SetSql(QStringLiteral("select\n  GP.PAR, SGP.PARENT, SGP.PAR4G\nfrom\n  PB_GRUPY_PAR GP\n"
                                      "  join PB_S_GRUPY_PAR_X SGP on (GP.ID_GRPAR = SGP.ID_GRPAR and SGP.RODZAJ = 0\n"
                                      "    and CAST(:DRUK_DATA_U AS DATE) between SGP.DATA_OD and SGP.DATA_DO)\n"
                                      "where\n  SGP.PARENT > 0\norder by\n  GP.PAR, SGP.PARENT"));
    // A group's code and name as they stand at the resolution's date come first.
    PB_S_GRUPY_PAR_X.SetSql(QStringLiteral("select * from PB_S_GRUPY_PAR_X order by ID_GRPAR, "
                                           "case when CAST(:DRUK_DATA_U AS DATE) between DATA_OD and DATA_DO then 0 else 1 end"));
    PB_S_JB.SetSql(QStringLiteral("select * from PB_S_JB"));
    PB_S_ZRFIN.SetSql(QStringLiteral("select * from PB_S_ZRFIN"));
    for (data::QueryDataSet* q : {&GrParParent, &PB_S_GRUPY_PAR_X, &PB_S_JB, &PB_S_ZRFIN}) q->SetReadOnly(true);

    Grupy.AddField(FieldDef::data(QStringLiteral("KOLEJNOSC"), FieldType::Integer));
    Grupy.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 10));
    Grupy.AddField(FieldDef::data(QStringLiteral("WARUNEK"), FieldType::String, 128));
    Grupy.AddField(FieldDef::data(QStringLiteral("TYTUL"), FieldType::String, 128));
    Grupy.AddField(FieldDef::data(QStringLiteral("NAGLOWEK"), FieldType::String, 64));
    Grupy.AddField(FieldDef::data(QStringLiteral("NAGLOWEKSZER"), FieldType::Integer));
    for (const char* f : {"SqlSELECT", "SqlGROUPBY", "SqlORDERBY", "LocatePOLA"})
        Grupy.AddField(FieldDef::data(QLatin1String(f), FieldType::String, 128));
    // Two groups can't share a position. PostGrupa cancels the record and returns false when
    // posting throws.
    Grupy.AddUniqueIndex(QStringLiteral("PK_GRUPY"), QStringLiteral("KOLEJNOSC"));
    Grupy.AddUniqueIndex(QStringLiteral("UQ_GRUPY_NAZWA"), QStringLiteral("NAZWA"));
    GrupyPola.AddField(FieldDef::data(QStringLiteral("KOLEJNOSC"), FieldType::Integer));
    GrupyPola.AddField(FieldDef::data(QStringLiteral("ID"), FieldType::Integer));
    GrupyPola.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 10));
    GrupyPola.AddUniqueIndex(QStringLiteral("PK_GRUPYPOLA"), QStringLiteral("KOLEJNOSC;ID"));
    // A field may stand under several positions but once under each, so two groups can have key
    // fields of the same name.
    GrupyPola.AddUniqueIndex(QStringLiteral("UQ_GRUPYPOLA_NAZWA"), QStringLiteral("KOLEJNOSC;NAZWA"));
    Kolumny.AddField(FieldDef::data(QStringLiteral("KOLEJNOSC"), FieldType::Integer));
    Kolumny.AddField(FieldDef::data(QStringLiteral("POLE"), FieldType::String, 64));
    Kolumny.AddField(FieldDef::data(QStringLiteral("WIDTH"), FieldType::Float));
    Kolumny.AddField(FieldDef::data(QStringLiteral("NAGLOWEK"), FieldType::String, 255));
    Kolumny.AddUniqueIndex(QStringLiteral("PK_KOLUMNY"), QStringLiteral("KOLEJNOSC"));
    Kolumny.AddUniqueIndex(QStringLiteral("UQ_KOLUMNY_POLE"), QStringLiteral("POLE"));

    RegisterFunctions();
    // The window's handler is asked first and with the name as spelled, so its variables win over
    // the module's of the same name. The handler may be empty. The lambda keeps a pointer to this
    // module, which therefore has to stay where it was built.
    frxReport.OnGetValue = [this](const QString& name, QVariant& value) {
        if (window_ && window_(name, value)) return true;
        // The templates spell these names in capitals already: no upper-case copy on every row.
        return GetVariable(name.isUpper() ? name : name.toUpper(), value);
    };
    Grupy.Open();
    GrupyPola.Open();
    Kolumny.Open();
}

// The locates go first because they were built on this module and its datasets. An exception from
// closing is swallowed, since one leaving a destructor would end the program.
TStanDdruk::~TStanDdruk()
{
    freeLocates();
    try {
        CloseData();
    } catch (...) {
    }
}

// Writes the break condition, title, heading and heading width into the current record of Grupy.
// The expressions name the master, the dataset of the deepest level, so the number of levels must
// be final: with three levels the department is G3."DZIAL", with four G4."DZIAL". That is why
// PrepareData calls this for the finished list of groups. An unknown kind leaves the record as it
// is.
void TStanDdruk::SetGrupaOpis(const QString& kind)
{
    const QString m = QStringLiteral("G%1").arg(LevelCount());
    auto f = [&m](const char* field) { return m + QStringLiteral(".\"%1\"").arg(QLatin1String(field)); };
    // "code - name", the dash only before a name: a row without one (no source) ends with its code.
    const auto named = [](const QString& code, const QString& name) {
        return QStringLiteral("[%1][IIF(Trim(%2) = '', '', ' - ' + Trim(%2))]").arg(code, name);
    };
    QString warunek, tytul, naglowek;
    int szer = 0;
    if (kind == QLatin1String("DZIAL")) {
        warunek = f("DZIAL");
        tytul = TitleNames[0] ? named(f("DZIAL"), QStringLiteral("DZIAL_NAZWA")) : QStringLiteral("[%1]").arg(f("DZIAL"));
        naglowek = s("Dział");
        szer = 33;
    } else if (kind == QLatin1String("ROZDZIAL")) {
        warunek = f("ROZDZIAL");
        tytul = TitleNames[1] ? named(f("ROZDZIAL"), QStringLiteral("ROZDZIAL_NAZWA")) : QStringLiteral("[%1]").arg(f("ROZDZIAL"));
        naglowek = s("Rozdział");
        szer = 55;
    } else if (kind == QLatin1String("GRPAR")) {
        warunek = f("ID_GRPAR");
        tytul = TitleNames[2] ? named(QStringLiteral("GRPAR_KOD"), QStringLiteral("GRPAR_NAZWA")) : QStringLiteral("[GRPAR_KOD]");
        naglowek = s("Grupa parag.");
        szer = 41;
    } else if (kind == QLatin1String("PAR")) {
        // The two parts together make the break: 401 followed by 0 and then 401 followed by 1 give
        // 4010 and 4011, so the fourth digit alone starts a new group.
        warunek = f("PAR") + QStringLiteral(" + ") + f("PAR4");
        tytul = TitleNames[3] ? QStringLiteral("[%1] ").arg(f("PAR")) + named(f("PAR4"), QStringLiteral("PAR_NAZWA"))
                              : QStringLiteral("[%1] [%2]").arg(f("PAR"), f("PAR4"));
        naglowek = s("Paragraf");
        szer = 54;
    } else if (kind == QLatin1String("ZADANIE") || kind == QLatin1String("ZZADANIE")) {
        // The code and the name apart: one task's code running into the other's name is no match.
        warunek = f("KOD_Z") + QStringLiteral(" + '|' + ") + f("NAZWA_Z");
        // Positions without a task say so instead of an empty heading.
        tytul = QStringLiteral("[IIF(Trim(%1) = '', '(brak)', %2)]")
                    .arg(f("KOD_Z"), TitleNames[4] ? QStringLiteral("Trim(%1) + ' - ' + %2").arg(f("KOD_Z"), f("NAZWA_Z")) : f("KOD_Z"));
        naglowek = s("Zadanie");
        szer = 51;
    } else if (kind == QLatin1String("JB")) {
        warunek = f("ID_JB");
        tytul = TitleNames[5] ? named(QStringLiteral("JB_KOD"), QStringLiteral("JB_NAZWA")) : QStringLiteral("[JB_KOD]");
        naglowek = s("Jedn. budżet.");
        szer = 48;
    } else if (kind == QLatin1String("ZRFIN")) {
        warunek = f("ID_ZRFIN");
        tytul = TitleNames[6] ? named(QStringLiteral("ZRFIN_KOD"), QStringLiteral("ZRFIN_NAZWA")) : QStringLiteral("[ZRFIN_KOD]");
        naglowek = s("Źródło finans.");
        szer = 44;
    } else {
        return;
    }
    Grupy.Edit();
    Grupy.FieldByName("WARUNEK").SetValue(warunek);
    Grupy.FieldByName("LocatePOLA").SetValue(keyFieldsOf(kind).join(QLatin1Char(';')));
    Grupy.FieldByName("TYTUL").SetValue(tytul);
    Grupy.FieldByName("NAGLOWEK").SetValue(naglowek);
    Grupy.FieldByName("NAGLOWEKSZER").SetValue(szer);
    Grupy.Post();
}

// Replaces the key fields listed for the current group. It finds them by the group's KOLEJNOSC, so
// the record must already carry its final position.
void TStanDdruk::BuildGrupyPola()
{
    const int kolejnosc = Grupy.FieldByName("KOLEJNOSC").AsInteger();
    GrupyPola.First();
    while (!GrupyPola.Eof()) {
        // Deleting puts the next record under the cursor, so the loop steps on only when it kept
        // the record; stepping after a deletion would skip one.
        if (GrupyPola.FieldByName("KOLEJNOSC").AsInteger() == kolejnosc) GrupyPola.Delete();
        else GrupyPola.Next();
    }
    for (const QString& field : keyFieldsOf(Grupy.FieldByName("NAZWA").AsString())) AddGrupaPole(field);
}

// Numbers the field one above the highest ID its group has, starting at 1: with 1 and 2 present
// the new one gets 3. Sorting by KOLEJNOSC;ID therefore keeps the order in which the fields were
// added.
void TStanDdruk::AddGrupaPole(const QString& field)
{
    const int kolejnosc = Grupy.FieldByName("KOLEJNOSC").AsInteger();
    int id = 0;
    for (int i = 0; i < GrupyPola.RecordCount(); ++i) {
        GrupyPola.MoveToIndex(i);
        if (GrupyPola.FieldByName("KOLEJNOSC").AsInteger() == kolejnosc) id = std::max(id, GrupyPola.FieldByName("ID").AsInteger());
    }
    GrupyPola.Append();
    GrupyPola.FieldByName("KOLEJNOSC").SetValue(kolejnosc);
    GrupyPola.FieldByName("ID").SetValue(id + 1);
    GrupyPola.FieldByName("NAZWA").SetValue(field);
    GrupyPola.Post();
}

// Makes the k-th record current, counted from 1 in the table's present order, which is the level
// order only after PrepareData has sorted by KOLEJNOSC. False past the last group is what ends the
// loops in keysOfLevels and gridRows.
bool TStanDdruk::GoToGrupa(int k)
{
    if (k < 1 || Grupy.RecordCount() < k) return false;
    Grupy.MoveToIndex(k - 1);
    return true;
}

// Back to a state without groups or statements, which TakeOver starts from. A pending edit is
// cancelled before the table is emptied. Kolumny and the switches PodgrupaFiltr and ReadFromGrid
// keep what they hold.
void TStanDdruk::Reset()
{
    freeLocates();
    if (Grupy.IsEditing()) Grupy.Cancel();
    Grupy.EmptyTable();
    GrupyPola.EmptyTable();
    DATA_U = DATA_UOD = QDate();
    CloseData();
    Sql.Clear();
    dictGrPar = dictJB = dictZrFin = false;
    TitleNames.fill(false);
    grParPos_ = 0;
    parPos_ = 0;
}

// Opens the group of this kind for editing, or appends a new one, and loads the work variables
// from it. The caller changes those and then calls PostGrupa; until then nothing is stored, and
// another BeginGrupa cancels the pending record.
bool TStanDdruk::BeginGrupa(const QString& kind)
{
    if (Grupy.IsEditing()) Grupy.Cancel();
    if (Grupy.Locate(QStringLiteral("NAZWA"), kind)) {
        Grupy.Edit();
    } else {
        Grupy.Append();
        Grupy.FieldByName("KOLEJNOSC").SetValue(0);
        Grupy.FieldByName("NAZWA").SetValue(kind);
        for (const char* f : {"WARUNEK", "TYTUL", "NAGLOWEK", "SqlSELECT", "SqlGROUPBY", "SqlORDERBY", "LocatePOLA"})
            Grupy.FieldByName(f).SetValue(QString());
        Grupy.FieldByName("NAGLOWEKSZER").SetValue(0);
    }
    // KOLEJNOSC is ten times the level plus 0 or 1, so the integer division gives the level back:
    // 30 and 31 both give 3. A new group gives 0 and needs its level set before posting.
    workLevel = Grupy.FieldByName("KOLEJNOSC").AsInteger() / 10;
    workSelect = Grupy.FieldByName("SqlSELECT").AsString();
    workGroupBy = Grupy.FieldByName("SqlGROUPBY").AsString();
    workOrderBy = Grupy.FieldByName("SqlORDERBY").AsString();
    return Grupy.IsEditing();
}

// Stores the record BeginGrupa opened and renews its key fields. False means that nothing was open
// or that the post failed and was cancelled.
bool TStanDdruk::PostGrupa()
{
    if (!Grupy.IsEditing()) return false;
    const bool sub = Grupy.FieldByName("NAZWA").AsString() == QLatin1String("ZZADANIE");
    // The last digit puts a parent task directly behind the task of its level: at level 3 ZADANIE
    // gets 30 and ZZADANIE 31, both before the 40 of level 4.
    Grupy.FieldByName("KOLEJNOSC").SetValue(workLevel * 10 + (sub ? 1 : 0));
    // Adds to a list and doesn't replace it: "a" stored and "b" in the work variable give "a,b".
    // Text that is empty or equal to the stored one changes nothing, so a group opened and posted
    // untouched doesn't double its lists.
    auto add = [this](const char* column, const QString& work) {
        const QString text = work.trimmed();
        const QString now = Grupy.FieldByName(column).AsString();
        if (text.isEmpty() || now == text) return;
        Grupy.FieldByName(column).SetValue(now.isEmpty() ? text : now + QLatin1Char(',') + text);
    };
    add("SqlSELECT", workSelect);
    add("SqlGROUPBY", workGroupBy);
    add("SqlORDERBY", workOrderBy);
    try {
        Grupy.Post();
    } catch (const data::DataError&) {
        Grupy.Cancel();
        return false;
    }
    // Comes after the post because the key fields are filed under the position just stored.
    BuildGrupyPola();
    return true;
}

// The key fields of levels 1 to k in level order, empty for k = 0. The loop moves the current
// record of Grupy.
QStringList TStanDdruk::keysOfLevels(int k)
{
    QStringList keys;
    for (int i = 1; i <= k && GoToGrupa(i); ++i) keys << keyFieldsOf(Grupy.FieldByName("NAZWA").AsString());
    return keys;
}

// The dataset that really holds a level's rows: the one answering for the level's query where
// there is one, else the query itself. Callers move its cursor, hence the cast. Row counts and
// positions of a level have to be taken from here and not from g_ directly.
data::DataSet& TStanDdruk::LevelRows(int k)
{
    const data::DataSet* rows = g_[size_t(k)]->AnsweredBy();
    return rows ? *const_cast<data::DataSet*>(rows) : *g_[size_t(k)];
}

void TStanDdruk::freeLocates()
{
    for (auto& l : locG_) l.reset();
}

// Null is no error: it tells PrepareData to read the master by its statement. That happens when
// reading from the grid is switched off, nothing has been filtered, the grid is closed or was read
// for other levels or another parent-task setting, or a group has no TStanDKind, as ZZADANIE has
// none. The groups must already be sorted, because their order becomes the order of the kinds.
std::unique_ptr<TStanDPrintRows> TStanDdruk::gridRows()
{
    if (!ReadFromGrid || !dtm_.Filtered()) return nullptr;
    const bool budget = dtm_.BudgetMode();
    const TStanDGrid& grid = budget ? dtm_.qryPB : dtm_.qryKP;
    const TStanDOptions& o = dtm_.LastRequest().options;
    // The grid read for the request the print was handed.
    if (!grid.Active() || grid.Shape().options.levels != o.levels || grid.Shape().options.parentTasks != o.parentTasks) return nullptr;
    TStanDPrintRows::TSource source;
    source.grid = &grid;
    source.budget = budget;
    source.dataU = DATA_U;
    source.flow = o.flow;
    for (int k = 1; GoToGrupa(k); ++k) {
        const QString name = Grupy.FieldByName("NAZWA").AsString();
        int kind = 0;
        while (kind < skCount && StanDKindName(TStanDKind(kind)) != name) ++kind;
        if (kind == skCount) return nullptr;
        source.kinds.push_back(TStanDKind(kind));
    }
    return TStanDPrintRows::Read(dtm_.Main().DB, source);
}

// Runs after TakeOver and can be repeated, as each query is closed before it gets its statement or
// values again. The order matters: captions and sorting first, then the statements, the plan
// levels, the locates on them and last the documents, which need the plan's groups. When a step
// throws, the message is shown and false returned.
bool TStanDdruk::PrepareData()
{
    try {
        oneDocument_ = false;
        if (Grupy.IsEditing()) Grupy.Cancel();
        for (int i = 0; i < Grupy.RecordCount(); ++i) {
            Grupy.MoveToIndex(i);
            SetGrupaOpis(Grupy.FieldByName("NAZWA").AsString());
        }
        // From here on GoToGrupa(k) means level k. Gaps in the positions don't matter: groups at
        // 10, 20, 40, 50 and 60 are levels 1 to 5.
        Grupy.SortBy(QStringLiteral("KOLEJNOSC"));
        GrupyPola.SortBy(QStringLiteral("KOLEJNOSC;ID"));
        // The paragraph groups' level, counted from 1, or 0 when it isn't chosen. The steps below
        // test for 0 to see whether levels may be summed from the master at all.
        grParPos_ = Grupy.Locate(QStringLiteral("NAZWA"), QStringLiteral("GRPAR")) ? Grupy.RecNo() : 0;
        parPos_ = Grupy.Locate(QStringLiteral("NAZWA"), QStringLiteral("PAR")) ? Grupy.RecNo() : 0;

        freeLocates();
        const int levels = LevelCount();
        // Closes the query before changing its text, then binds the parameters that came with the
        // statement.
        auto setStatement = [](data::QueryDataSet& q, const TStanDStatement& st) {
            q.Close();
            q.SetSql(st.text);
            for (auto it = st.params.cbegin(); it != st.params.cend(); ++it) q.SetParam(it.key(), it.value());
        };
        for (int k = 0; k < 8; ++k) setStatement(G(k), Sql.GetSQL(k));
        // The deepest level has one row per combination of all chosen keys, so its rows are the
        // detail lines of the print.
        MasterSource = &G(levels);
        // The pages walk the master once, down its rows; its groups end where the next row differs.
        frxReport.SetDataSet(QStringLiteral("Master"), MasterSource, report::Report::Access::Forward);

        GrParParent.Close();
        subGroups_.clear();
        if (PodgrupaFiltr) {
            GrParParent.SetParam(QStringLiteral("DRUK_DATA_U"), DATA_U);
            GrParParent.Open();
            const int par = GrParParent.FieldByName("PAR").Index(), parent = GrParParent.FieldByName("PARENT").Index(),
                      rule = GrParParent.FieldByName("PAR4G").Index();
            for (int r = 0; r < GrParParent.RecordCount(); ++r) {
                // A null fourth-digit rule is stored as 0. The paragraph is trimmed so that a
                // padded CHAR value still matches as a key.
                const QVariant digits = GrParParent.ValueAt(r, rule);
                subGroups_[GrParParent.ValueAt(r, par).toString().trimmed()].push_back(
                    {GrParParent.ValueAt(r, parent).toInt(), digits.isNull() ? 0 : digits.toInt()});
            }
        }
        // Closes in either case and opens only a dictionary the print uses, so a repeated run
        // reads it afresh.
        auto dictionary = [](data::QueryDataSet& q, bool on) {
            q.Close();
            if (on) q.Open();
        };
        PB_S_GRUPY_PAR_X.SetParam(QStringLiteral("DRUK_DATA_U"), DATA_U);
        dictionary(PB_S_GRUPY_PAR_X, dictGrPar);
        dictionary(PB_S_JB, dictJB);
        dictionary(PB_S_ZRFIN, dictZrFin);

        // The master's rows: those "Filtruj" read into the grid where it holds them, else the
        // deepest level's statement. A level above it sums the master's groups, except above the
        // paragraph-group level, where a paragraph of two groups counts once: such a level is read
        // by its own statement. Each summed level sums the master's rows (in one order for every
        // level: the same figures whichever level a group is read from).
        auto g = [this](int k) -> TStanDLevelQuery& { return *g_[size_t(k)]; };
        std::unique_ptr<TStanDPrintRows> fromGrid = gridRows();
        masterFromGrid_ = fromGrid != nullptr;
        if (fromGrid) {
            // The grid's rows serve the levels from the paragraph groups down. With these at level
            // 3 the next line opens levels 0, 1 and 2 by their own statements; without them it
            // opens none.
            fromGrid->OpenPlan(g, grParPos_);
            for (int k = 0; k < std::min(grParPos_, levels); ++k) g(k).Open();
        } else {
            g(levels).Open();
            const QStringList all = keysOfLevels(levels);
            // With the paragraph groups at level 2 of 4, level 3 and level 2 are summed from the
            // master, while 1 and 0 run their own statements.
            for (int k = levels - 1; k >= 0; --k) {
                if (grParPos_ == 0 || k >= grParPos_) {
                    const QStringList own = keysOfLevels(k);
                    // The second list holds the key fields below level k, those the summing gives
                    // up: with levels A, B and C and k = 2 the level keeps A and B and drops C.
                    g(k).OpenSummed(g(levels), own, all.mid(own.size()), k > 0);
                } else {
                    g(k).Open();
                }
            }
        }
        // Has to follow the opening: only then is it known whether a level's rows sit in its own
        // query or in another dataset.
        for (int k = 0; k < 8; ++k) frxReport.SetDataSet(G(k).Name, &LevelRows(k));
        for (int k = 1; k <= levels; ++k) locG_[size_t(k)] = std::make_unique<TStanD_LocateG>(*this, k);

        // Each document's amounts are added to the plan's group of their keys at every level from
        // the paragraph groups down (a document's group of such a level sums its rows below it,
        // and the master prints only the groups the plan has): the rows of the document's grid
        // where the master is the grid's, else its deepest rows read once, as they are fetched.
        // The levels above the paragraph groups, where a paragraph of two groups counts once, come
        // from their own statements. Then one pass down the master reads each row's group figure
        // of every level, and the datasets are closed before the next document. A document in
        // both columns is summed once.
        data::DataSet& master = *MasterSource;
        const int summedFrom = grParPos_;  // levels from here down are sums of the deepest rows
        auto plan = [&](int k) -> data::DataSet& { return LevelRows(k); };
        auto execution = [&](bool on, int document, auto& datasets, std::array<TStanDFigures, 8>& figures, const TStanDGrid& grid,
                             bool same) {
            // Clears eight levels even when the column is off or there are fewer levels now, so
            // that no figure of an earlier run is printed.
            for (int k = 0; k < 8; ++k) {
                datasets(k).Close();
                datasets(k).SetSql(QString());
                figures[size_t(k)].Clear();
            }
            if (!on) return;
            for (int k = 0; k <= levels; ++k) {
                setStatement(datasets(k), Sql.GetPWykSQL(k));
                datasets(k).SetParam(QStringLiteral("DRUK_ID_PWYK"), document);
            }
            if (same) {
                // The figures of the first column answer for this one.
                oneDocument_ = true;
                return;
            }
            // The destructor runs on each way out, exceptions included, and takes the
            // fetch-as-walked mode off the document's datasets.
            struct Close {
                decltype(datasets)& d;
                ~Close()
                {
                    for (int k = 0; k < 8; ++k) d(k).SetFetchAsWalked(false);
                }
            } close{datasets};
            // Per level one running sum for each group, indexed by the group's row in plan(k);
            // index 0 is the total.
            std::vector<TStanDGroupSums> sums(size_t(levels) + 1);
            // A level whose groups are the master's rows is summed by SumDocument only where its
            // figures are not the master level's.
            for (int k = std::max(summedFrom, 1); k <= levels; ++k)
                if (!fromGrid || !fromGrid->Answered(k)) sums[size_t(k)].Reset(size_t(plan(k).RecordCount()));
            if (summedFrom == 0) sums[0].Reset(1);
            // The document's grid answers where it holds this document's rows by the print's levels.
            const bool gridHolds = fromGrid && grid.Active() && grid.Shape().document == document
                                   && grid.Shape().options.levels == dtm_.LastRequest().options.levels;
            std::vector<char> follows(size_t(levels) + 1, 0);
            if (!gridHolds || !fromGrid->SumDocument(grid, std::max(summedFrom, 1), sums, summedFrom == 0 ? &sums[0] : nullptr, follows)) {
                // Starts again from zero: whatever SumDocument added or flagged before it declined
                // must not be counted with the rows read next. This also makes room at the levels
                // skipped above because the grid answers them.
                follows.assign(size_t(levels) + 1, 0);
                for (int k = std::max(summedFrom, 1); k <= levels; ++k) sums[size_t(k)].Reset(size_t(plan(k).RecordCount()));
                if (summedFrom == 0) sums[0].Reset(1);
                std::vector<std::unique_ptr<TStanD_GrupaLocate>> groupOf(size_t(levels) + 1);
                TStanDLevelQuery& deepest = datasets(levels);
                // Set before opening, so that the rows are fetched while the loop walks them. One
                // pass is enough, as each row is added to its groups at once.
                deepest.SetFetchAsWalked(true);
                deepest.Open();
                for (int k = std::max(summedFrom, 1); k <= levels; ++k)
                    groupOf[size_t(k)] = std::make_unique<TStanD_GrupaLocate>(*this, k, &plan(k), &deepest);
                const int amount = deepest.FieldByName("WARTOSC").Index();
                QVariant spare;
                for (deepest.First(); !deepest.Eof(); deepest.Next()) {
                    const QVariant& v = deepest.ValueRefAt(deepest.CurrentIndex(), amount, spare);
                    // A row without an amount is passed over, so it is not entered as a zero.
                    if (v.isNull()) continue;
                    // A row of the document counts in the total and in each group the plan
                    // has for its keys, also where no master row shows it.
                    if (summedFrom == 0) sums[0].Add(0, v);
                    for (int k = std::max(summedFrom, 1); k <= levels; ++k)
                        if (groupOf[size_t(k)]->Locate()) sums[size_t(k)].Add(size_t(plan(k).CurrentIndex()), v);
                }
                deepest.SetFetchAsWalked(false);
            }
            // Above the paragraph groups, where a paragraph of two groups counts once: the
            // document's rows by the levels without the groups, those whose keys a master row has,
            // each added once to its group of each level and to the total.
            if (summedFrom > 0) {
                // With the paragraph groups at level 3 this covers levels 0, 1 and 2; the total
                // needs a single sum.
                for (int k = 0; k < std::min(summedFrom, levels + 1); ++k) sums[size_t(k)].Reset(size_t(k == 0 ? 1 : plan(k).RecordCount()));
                QSet<QString> shown;
                const QStringList keys = keysOfLevels(levels);
                QStringList ownKeys;
                for (const QString& f : keys)
                    if (f != QLatin1String("ID_GRPAR")) ownKeys << f;
                // Makes one comparable text of a row's keys. A null is the mark 1 and a value the
                // mark 2, its text and a closing 0, so null differs from an empty text, and
                // "ab","c" differs from "a","bc". Trailing blanks are cut because the same code
                // may come padded from one statement and not from the other.
                auto keyText = [&ownKeys](const data::DataSet& ds, const std::vector<int>& fields, int row) {
                    QString text;
                    QVariant spare;
                    for (int f : fields) {
                        const QVariant& v = ds.ValueRefAt(row, f, spare);
                        if (v.isNull()) {
                            text += QChar(1);
                            continue;
                        }
                        QString t = v.toString();
                        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
                        text += QChar(2) + t + QChar(0);
                    }
                    return text;
                };
                // Looks the columns up by name in each dataset, so both give their keys in the
                // same order even if their statements list the columns differently.
                auto fieldsOf = [&ownKeys](const data::DataSet& ds) {
                    std::vector<int> out;
                    for (const QString& f : ownKeys) out.push_back(ds.FieldByName(f).Index());
                    return out;
                };
                const std::vector<int> masterFields = fieldsOf(master);
                // A paragraph in two groups has two master rows but one text here, since the
                // group's id is left out of the keys.
                for (int r = 0; r < master.RecordCount(); ++r) shown.insert(keyText(master, masterFields, r));
                TStanDLevelQuery under(dtm_.Main().DB);
                under.SetReadOnly(true);
                const TStanDStatement st = Sql.GetPWykUnderSQL();
                under.SetSql(st.text);
                for (auto it = st.params.cbegin(); it != st.params.cend(); ++it) under.SetParam(it.key(), it.value());
                under.SetParam(QStringLiteral("DRUK_ID_PWYK"), document);
                under.SetFetchAsWalked(true);
                under.Open();
                std::vector<std::unique_ptr<TStanD_GrupaLocate>> groupAbove(static_cast<size_t>(summedFrom));
                for (int k = 1; k < std::min(summedFrom, levels + 1); ++k)
                    groupAbove[size_t(k)] = std::make_unique<TStanD_GrupaLocate>(*this, k, &plan(k), &under);
                const std::vector<int> underFields = fieldsOf(under);
                const int amount = under.FieldByName("WARTOSC").Index();
                QVariant spare;
                for (under.First(); !under.Eof(); under.Next()) {
                    const QVariant& v = under.ValueRefAt(under.CurrentIndex(), amount, spare);
                    // Unlike the pass without paragraph groups, a document row whose keys no
                    // master row has is left out of the total too.
                    if (v.isNull() || !shown.contains(keyText(under, underFields, under.CurrentIndex()))) continue;
                    sums[0].Add(0, v);
                    for (int k = 1; k < std::min(summedFrom, levels + 1); ++k)
                        if (groupAbove[size_t(k)]->Locate()) sums[size_t(k)].Add(size_t(plan(k).CurrentIndex()), v);
                }
            }
            // The total has a single entry, at row 0.
            figures[0].Append(0, sums[0].Get(0));
            // A row's figure of a level above the paragraph groups: its group's sum.
            auto own = [&](int r, int k) {
                // The locate reads its keys from the master's current row, so the master is moved
                // first. A row whose group isn't found gets an empty figure.
                master.MoveToIndex(r);
                return locG_[size_t(k)]->Locate() ? sums[size_t(k)].Get(size_t(LevelRows(k).CurrentIndex())) : QVariant();
            };
            const int rows = master.RecordCount();
            if (fromGrid) {
                // The groups of each master row are the grid rows' own; a summed level's figure
                // changes only where its group does.
                for (int k = 1; k <= levels; ++k) {
                    TStanDFigures& f = figures[size_t(k)];
                    if (k < summedFrom) {
                        for (int r = 0; r < rows; ++r) f.Append(r, own(r, k));
                        continue;
                    }
                    if (follows[size_t(k)]) {
                        // The same figures as the master's level.
                        f.AnswerAs(figures[size_t(levels)]);
                        continue;
                    }
                    if (fromGrid->GroupCount(k) == size_t(rows)) {
                        // The master's rows are the groups of the level, one for one.
                        f.TakeRowSums(std::move(sums[size_t(k)]));
                        continue;
                    }
                    f.Reserve(fromGrid->GroupCount(k));
                    // An entry is written only at the row where a group begins: for ten rows in
                    // three groups starting at rows 0, 4 and 7 there are three entries, and the
                    // rows between belong to the entry before them.
                    const TStanDGroupSums& groupSums = sums[size_t(k)];
                    fromGrid->ForEachGroupStart(k, [&f, &groupSums](size_t row, size_t g) { f.AppendSum(int(row), groupSums, g); });
                }
            } else {
                for (int r = 0; r < rows; ++r) {
                    // Moved once per row, before the levels are looked up, because the locates of
                    // the levels above compare against this row.
                    master.MoveToIndex(r);
                    for (int k = 1; k <= levels; ++k) {
                        QVariant figure;
                        if (k < summedFrom) {
                            figure = own(r, k);
                        } else if (k == levels) {
                            // At the deepest level the groups are the master's own rows, so the
                            // sum's index is the row number and no lookup is needed.
                            figure = sums[size_t(k)].Get(size_t(r));
                        } else if (locG_[size_t(k)]->Locate()) {
                            figure = sums[size_t(k)].Get(size_t(LevelRows(k).CurrentIndex()));
                        }
                        figures[size_t(k)].Append(r, figure);
                    }
                }
            }
            // The passes above leave the cursor at the end; the report starts from the first row.
            if (rows > 0) master.First();
        };
        auto pwyk = [this](int k) -> TStanDLevelQuery& { return *pwykG_[size_t(k)]; };
        auto wyk = [this](int k) -> TStanDLevelQuery& { return *wykG_[size_t(k)]; };
        execution(Sql.pwyk, Sql.idPwyk, pwyk, figures_[0], dtm_.qryPrzewWyk, false);
        // The last argument is true when both columns show one document. The first call must have
        // run by then, since its figures serve both; with the first column off they would be
        // empty, hence the test of Sql.pwyk.
        execution(Sql.wyk, Sql.idWyk, wyk, figures_[1], dtm_.qryWyk, Sql.pwyk && Sql.idWyk == Sql.idPwyk);
        return true;
    } catch (const std::exception& e) {
        ui::dialogs().error(kGroupingError + QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Releases the locates before the datasets they work on. The memory tables stay open and keep the
// groups.
void TStanDdruk::CloseData()
{
    freeLocates();
    for (data::QueryDataSet* q : {&GrParParent, &PB_S_GRUPY_PAR_X, &PB_S_JB, &PB_S_ZRFIN}) q->Close();
    for (size_t k = 0; k < 8; ++k) {
        g_[k]->Close();
        pwykG_[k]->Close();
        wykG_[k]->Close();
        for (auto& figures : figures_) figures[k].Clear();
    }
    oneDocument_ = false;
}

QString TStanDdruk::OneLine(const QString& text) const
{
    QString out = text;
    // The pair goes first, so that a Windows line end becomes one blank; replacing the single
    // characters first would leave two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

void TStanDdruk::ShowOrDesign(bool design, QWidget* parent)
{
    if (design) frxReport.DesignReport(parent);
    else frxReport.ShowReport(parent);
}

// Works from the last request and filter, not from what the window's controls show now, so the
// print agrees with the rows last read. It gathers texts and values and opens no query;
// PrepareData does that.
void TStanDdruk::TakeOver()
{
    Reset();
    const THistContext ctx = dtm_.Context();
    const TStanDRequest& request = dtm_.LastRequest();
    const TStanDOptions& o = request.options;
    const TFilterConditions& filter = dtm_.LastFilter();
    const bool budget = dtm_.BudgetMode();
    DATA_UOD = ctx.dataUod;
    DATA_U = ctx.dataU;

    // The conditions and the joins they need.
    Sql.grParDirect = filter.groupDirect;
    Sql.grParSubquery = filter.groupSubquery;
    // The parameters of the pieces collect in one map, where a later insert under the same name
    // replaces the earlier value. Pieces may share a name only if they mean the same value by it.
    Sql.params.insert(filter.params);
    Sql.params.insert(filter.groupSubqueryParams);
    // An alias found in the filter's text switches its join on. "znad." does not contain "zad.",
    // so a condition on the parent task alone doesn't ask for the task's join here.
    if (filter.text.contains(QLatin1String("zad."))) Sql.UseZadJoin();
    if (filter.text.contains(QLatin1String("sjb."))) Sql.UseJbJoin();
    if (filter.text.contains(QLatin1String("znad."))) Sql.UseZadNadJoin();
    if (filter.text.contains(QLatin1String("zf."))) Sql.UseZrFinJoin();
    if (filter.text.contains(QLatin1String("par."))) Sql.UseGrParJoin();

    // The chosen levels in the fixed kind order.
    for (int k = 0; k < skCount; ++k) {
        const TStanDKind kind = TStanDKind(k);
        if (!o.Level(kind)) continue;
        BeginGrupa(StanDKindName(kind));
        // Set after BeginGrupa, which loads the stored level, 0 for a new group. The kinds come in
        // fixed order here and get the user's order by the sort in PrepareData: a unit at position
        // 6 is stored as 60.
        workLevel = o.levels[size_t(k)];
        QString select, group;
        switch (kind) {
        case skDzial: select = group = QStringLiteral("poz.DZIAL"); break;
        case skRozdzial: select = group = QStringLiteral("poz.ROZDZIAL"); break;
        case skGrPar:
            select = group = QStringLiteral("par.ID_GRPAR");
            Sql.UseGrParJoin();
            break;
        case skPar: select = group = QStringLiteral("poz.PAR,poz.PAR4"); break;
        case skZadanie:
            if (o.parentTasks) {
                // Both variants return the columns KOD_Z and NAZWA_Z, so the captions and key
                // fields work the same with parent tasks and without. The alias belongs to the
                // select list alone; the grouping names the column itself.
                select = QStringLiteral("znad.KOD_Z,znad.NAZWA as NAZWA_Z");
                group = QStringLiteral("znad.KOD_Z,znad.NAZWA");
                Sql.UseZadNadJoin();
            } else {
                select = QStringLiteral("zad.KOD_Z,zad.NAZWA as NAZWA_Z");
                group = QStringLiteral("zad.KOD_Z,zad.NAZWA");
                Sql.UseZadJoin();
            }
            break;
        case skJB:
            select = group = QStringLiteral("bj.ID_JB");
            Sql.UseJbJoin();
            break;
        case skZF:
            select = group = QStringLiteral("zf.ID_ZRFIN");
            Sql.UseZrFinJoin();
            // The financing rows are reached through the task, so the source needs the task's join
            // as well.
            Sql.UseZadJoin();
            break;
        default: break;
        }
        workSelect = select;
        // Ordering by the grouping columns keeps the rows of a group together, which the report
        // relies on when it walks the master forward and ends a group where the next row differs.
        workGroupBy = workOrderBy = group;
        PostGrupa();
    }
    // Needed without the task level too: the join is an inner one, so it decides which positions
    // count, and the grid's statement has it as well.
    if (o.parentTasks) Sql.UseZadNadJoin();

    // The FROM pieces.
    const TStanDStatement source = budget ? StanDMarkedBudgetSource(ctx, o, filter.text) : StanDPlanSource(ctx, o, TStanDPlans::Change);
    // In budget mode the source, the value columns and the HAVING are taken from the marked family
    // together, because the columns and the HAVING read the marks this source puts on the chosen
    // plans. Changing one of the three alone would break the statement.
    Sql.params.insert(source.params);
    Sql.fromBase = source.text;
    Sql.zadJoinText = StanDTaskJoin().trimmed();
    Sql.jbJoinText = QStringLiteral("left outer join PB_S_JB sjb on sjb.ID_JB=bj.ID_JB");
    Sql.zadNadJoinText = StanDParentTaskJoin().trimmed();
    const TStanDStatement groupJoin = ParagraphGroupJoin(ctx.dataU, o.flow);
    Sql.grParJoinText = groupJoin.text.trimmed();
    Sql.params.insert(groupJoin.params);
    Sql.zrFinJoinText = SourceJoin(true).trimmed();
    Sql.params.insert(QStringLiteral("H_DATAUOD"), ctx.dataUod);

    // The value columns, WHERE and HAVING of the grid.
    const TStanDStatement columns = budget ? StanDMarkedBudgetColumns(ctx, o) : StanDValueColumns(ctx, o, budget);
    Sql.columns = columns.text.trimmed();
    Sql.groupSums = StanDGroupSums(budget, o);
    Sql.params.insert(columns.params);
    // The conditions are kept without their keyword, as are the HAVING and the documents' FROM
    // below.
    Sql.where = withoutKeyword(StanDWhere(filter.text), "WHERE");
    const TStanDStatement having = budget ? StanDMarkedBudgetHaving(ctx, o) : StanDHaving(ctx, o, budget);
    Sql.having = withoutKeyword(having.text, "HAVING");
    Sql.params.insert(having.params);

    // The execution documents of the year before.
    if (budget && (dtm_.PWykOn() || dtm_.WykOn())) {
        const TStanDStatement execFrom = StanDExecutionFrom(ctx, o);
        Sql.pwykColumns = QStringLiteral("SUM(poz.WARTOSC) AS WARTOSC");
        Sql.pwykFrom = withoutKeyword(execFrom.text, "FROM");
        Sql.params.insert(execFrom.params);
        Sql.pwykGrParJoin = Sql.grParJoinText;
        // The filter's conditions each begin with AND, so they can follow the fixed ones directly;
        // without a filter the text just ends there. The document stays a parameter that
        // PrepareData binds per column, so one statement serves both.
        Sql.pwykWhere = (QStringLiteral("pw.STATUS = 1 and pw.ROKB = :S_ROKB1 and pwj.ID_PWYK = :DRUK_ID_PWYK ") + filter.text.trimmed()).trimmed();
        // The year is bound as text: 2024 gives "2023".
        Sql.params.insert(QStringLiteral("S_ROKB1"), QString::number(ctx.rokb.toInt() - 1));
        if (dtm_.PWykOn()) {
            Sql.pwyk = true;
            // The id is read from the current record now, so moving to another document in the
            // window later doesn't change a print already taken over.
            Sql.idPwyk = dtm_.qryPWYK.FieldByName("ID_PWYK").AsInteger();
        }
        if (dtm_.WykOn()) {
            Sql.wyk = true;
            Sql.idWyk = dtm_.qryWykonanie.FieldByName("ID_PWYK").AsInteger();
        }
    }
}

}  // namespace tarvo::analysis
