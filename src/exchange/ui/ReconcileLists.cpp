/*
 * Matches the entries of an imported file with our own database rows in four areas: dictionaries,
 * tasks, units and resolutions. Each class copies our rows into an in-memory table when
 * constructed, and reads them again after it has added some. A user step checks the write right
 * first, then its arguments, then writes to the database, and only after a successful pair insert
 * records the pairing in memory. Dictionaries and tasks record it in a marker column of the
 * caller's file table; units and resolutions record it in members of their own object. The
 * automatic steps pair by code (tasks by code and version) and ask nothing.
 */
#include "exchange/ui/ReconcileLists.h"

#include "core/Utils.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QHash>

namespace tarvo::exchange {
namespace {

// Several column types fold into one field type: the three integer widths become Integer, and
// Numeric becomes Float like the binary types. A type not listed falls to String, so a column
// always gets a field.
TFieldType fieldTypeOf(db::ColumnType t)
{
    switch (t) {
    case db::ColumnType::SmallInt:
    case db::ColumnType::Integer:
    case db::ColumnType::BigInt: return TFieldType::Integer;
    case db::ColumnType::Float:
    case db::ColumnType::Double:
    case db::ColumnType::Numeric: return TFieldType::Float;
    case db::ColumnType::Date: return TFieldType::Date;
    case db::ColumnType::Timestamp: return TFieldType::DateTime;
    case db::ColumnType::Blob: return TFieldType::Memo;
    default: return TFieldType::String;
    }
}

// Blanks around a code do not count, so "A12 " and "A12" match and a code of blanks alone is
// empty. Letter case still counts.
QString codeOf(const TExchangeTable& t, int row, const char* field) { return FileValue(t, row, field).toString().trimmed(); }

}  // namespace

// Copies the whole result into memory, so the returned table no longer depends on the statement or
// on later changes in the database.
TExchangeTable ReadRows(db::Connection& conn, const QString& sql, const QVariantMap& params)
{
    db::Statement q(conn, sql);
    q.bindAll(params);
    q.execute();
    TExchangeTable t;
    // Fields are added in column order, which is why the loop below can use the column number as
    // the field number. They come from the statement and not from the rows, so an empty result
    // still has its fields and lookups by name work.
    for (int i = 0; i < q.columnCount(); ++i) t.AddField(q.column(i).name, fieldTypeOf(q.column(i).type), q.column(i).length);
    while (q.next()) {
        const int r = t.AppendRow();
        for (int i = 0; i < q.columnCount(); ++i) t.SetValue(r, i, q.value(i));
    }
    return t;
}

// ---- Financing sources and their types ----

TDictionaryDef SourceDictionary()
{
    // Filled by position, so the order must follow TDictionaryDef. The id and code names appear
    // twice because the file and our list are looked up separately. Ordering by id decides which
    // row Automatic takes when two of ours share a code: the one with the lowest id.
    return {"PB_MAPOWANIE_ZF", "ID_ZRFIN", "KOD_ZRFIN", "SELECT * FROM PB_S_ZRFIN ORDER BY ID_ZRFIN", "ID_ZRFIN", "KOD_ZRFIN",
            QStringLiteral("W programie nie ma żadnego źródła finansowania: nie ma z czym przypisać źródła z pliku.")};
}

TDictionaryDef SourceTypeDictionary()
{
    // The code column is KOD here, on both sides. The mapping table's name also selects the
    // dictionary: dictionary(), pairWith() and addRow() take any name other than PB_MAPOWANIE_ZF
    // as the source types.
    return {"PB_MAPOWANIE_TYP_ZF", "ID_TYP", "KOD", "SELECT * FROM PB_S_TYPY_ZRFIN ORDER BY ID_TYP", "ID_TYP", "KOD",
            QStringLiteral("W programie nie ma żadnego typu źródeł finansowania: nie ma z czym przypisać typu z pliku.")};
}

// The connection, the mapping and the file table are kept by reference and must outlive this
// object. The marker's field index is looked up once, so the fields of the file table must keep
// their places afterwards. Pairings live in that table and remain there when this object is gone.
TDictionaryReconcile::TDictionaryReconcile(db::Connection& conn, TMapping& mapping, TExchangeTable& file, TDictionaryDef def)
    : conn_(conn), mapping_(mapping), file_(file), def_(std::move(def)), marker_(MarkerField(file, "ID_FILTR"))
{
    Reload();
}

// Replaces our list only; the markers of the file rows stay as they are. An index into Own() taken
// before the call may mean another row after it.
void TDictionaryReconcile::Reload() { own_ = ReadRows(conn_, QString::fromLatin1(def_.ownSql)); }

// The result is a separate list of row indexes, so a caller can set markers while walking through
// it, as Automatic does.
std::vector<int> TDictionaryReconcile::Unpaired() const
{
    std::vector<int> rows;
    for (int r = 0; r < file_.RowCount(); ++r)
        if (IntOf(file_.Value(r, marker_)) == 0) rows.push_back(r);
    return rows;
}

// Turns an id into an index of the list as last loaded, or -1 when the id is not there. Add needs
// it because the insert returns an id while its caller expects a row.
int TDictionaryReconcile::ownIndex(int id) const
{
    const int f = own_.FieldIndex(QString::fromLatin1(def_.ownId));
    for (int r = 0; r < own_.RowCount(); ++r)
        if (IntOf(own_.Value(r, f)) == id) return r;
    return -1;
}

// The rights are asked per dictionary, and the mapping table's name tells which one this object
// serves. The wrapping in QLatin1String makes this a comparison of the texts; on bare char
// pointers it would compare addresses.
TDictionary TDictionaryReconcile::dictionary() const
{
    return QLatin1String(def_.mappingTable) == QLatin1String("PB_MAPOWANIE_ZF") ? TDictionary::Sources : TDictionary::SourceTypes;
}

bool TDictionaryReconcile::Writable() const { return mapping_.Rights().MayWrite(dictionary()); }

// Takes our id and not a row, so it does not matter whether own_ has been reloaded yet.
void TDictionaryReconcile::pairWith(int fileRow, int ownId)
{
    const bool sources = QLatin1String(def_.mappingTable) == QLatin1String("PB_MAPOWANIE_ZF");
    if (sources) mapping_.InsertMapowanieZrFin(file_, fileRow, ownId);
    else mapping_.InsertMapowanieTypZrFin(file_, fileRow, ownId);
    // Marked last: if the insert throws, the row stays in the unpaired list.
    file_.SetValue(fileRow, marker_, 1);
}

// Only inserts and returns the new id. Pairing and reloading are left to the callers, so Automatic
// can add many rows and reload once.
int TDictionaryReconcile::addRow(int fileRow)
{
    const bool sources = QLatin1String(def_.mappingTable) == QLatin1String("PB_MAPOWANIE_ZF");
    return sources ? mapping_.InsertZrFinFromFile(file_, fileRow) : mapping_.InsertTypZrFinFromFile(file_, fileRow);
}

bool TDictionaryReconcile::Pair(int fileRow, int ownRow)
{
    mapping_.Rights().RequireDictionary(dictionary());
    // A file row without a code is refused without a message; the warning below concerns our side
    // only.
    if (fileRow < 0 || codeOf(file_, fileRow, def_.fileCode).isEmpty()) return false;
    if (own_.RowCount() == 0 || ownRow < 0) {
        ui::dialogs().warning(def_.emptyOwnText);
        return false;
    }
    // The pair holds ids, so the row index is translated here, against the list as it is loaded
    // now.
    pairWith(fileRow, IntOf(own_.Value(ownRow, QString::fromLatin1(def_.ownId))));
    return true;
}

int TDictionaryReconcile::Add(int fileRow)
{
    mapping_.Rights().RequireDictionary(dictionary());
    if (fileRow < 0 || codeOf(file_, fileRow, def_.fileCode).isEmpty()) return -1;
    const int id = addRow(fileRow);
    // The reload must come before ownIndex(), since the list in memory does not hold the new row
    // until then.
    Reload();
    pairWith(fileRow, id);
    return ownIndex(id);
}

// Example: the file has the codes A, B, B and ours has only A with id 5. The first row pairs with
// 5. With addMissing the first B is added, say as id 9, and the second B pairs with 9 instead of
// being added again. Without addMissing both B rows stay unpaired.
void TDictionaryReconcile::Automatic(bool addMissing)
{
    mapping_.Rights().RequireDictionary(dictionary());
    // One walk in file order gives what walking again from the first row after every change
    // gives: a paired row leaves the list, and an added row can only pair later rows.
    QHash<QString, int> own;
    const int code = own_.FieldIndex(QString::fromLatin1(def_.ownCode)), id = own_.FieldIndex(QString::fromLatin1(def_.ownId));
    for (int r = 0; r < own_.RowCount(); ++r) {
        const QString k = own_.Value(r, code).toString().trimmed();
        // The first row with a code wins, and later duplicates in our list are ignored.
        if (!own.contains(k)) own.insert(k, IntOf(own_.Value(r, id)));
    }
    bool added = false;
    for (const int r : Unpaired()) {
        const QString k = codeOf(file_, r, def_.fileCode);
        if (const auto it = own.constFind(k); it != own.cend()) {
            pairWith(r, *it);
        } else if (addMissing && !k.isEmpty()) {
            const int newId = addRow(r);
            // Without this entry, a later file row with the same code would be added a second
            // time.
            own.insert(k, newId);
            pairWith(r, newId);
            added = true;
        }
    }
    // One reload is enough for the whole walk: the map holds ids, which do not depend on the rows
    // of own_.
    if (added) Reload();
}

// Removes the pairs and clears the markers. Dictionary rows that were added stay in our list, so a
// later Automatic can find them by code.
void TDictionaryReconcile::UndoAll()
{
    mapping_.Rights().RequireDictionary(dictionary());
    mapping_.DeleteAllPairs(def_.mappingTable);
    for (int r = 0; r < file_.RowCount(); ++r) file_.SetValue(r, marker_, 0);
}

// ---- Tasks ----

const std::vector<const char*>& TaskCompareColumns()
{
    // Built on the first call and kept, so the returned reference stays valid. These are the names
    // in our table, and Differences reports them in this order. A new text, date or float column
    // must also be entered in kindOf, or it is compared as an integer.
    static const std::vector<const char*> columns{"ID_ZADANIA", "ID_JB",     "ZAD_PARENT", "TYP_PG",     "KOD_Z",       "KOD_SUBZ",
                                                  "NAZWA",      "OPIS",      "DATA_OD",    "DATA_DO",    "RODZAJ",      "PRZEPLYW",
                                                  "WARTOSC_K",  "TYP_RF",    "STATUS_WPI", "GRUPA_WZP",  "ID_INWESTOR", "ID_PROG",
                                                  "ID_UE",      "ID_ZHIST",  "DATAH_OD",   "DATAH_DO",   "ID_UCHWALY"};
    return columns;
}

namespace {

enum class Kind { Integer, Text, Date, Float };

// Only text, date and float columns are listed. The rest, such as ID_PROG or STATUS_WPI, fall to
// Integer.
Kind kindOf(const char* column)
{
    static const QHash<QString, Kind> kinds{{QStringLiteral("TYP_PG"), Kind::Text},   {QStringLiteral("KOD_Z"), Kind::Text},
                                            {QStringLiteral("KOD_SUBZ"), Kind::Text}, {QStringLiteral("NAZWA"), Kind::Text},
                                            {QStringLiteral("OPIS"), Kind::Text},     {QStringLiteral("RODZAJ"), Kind::Text},
                                            {QStringLiteral("PRZEPLYW"), Kind::Text}, {QStringLiteral("TYP_RF"), Kind::Text},
                                            {QStringLiteral("DATA_OD"), Kind::Date},  {QStringLiteral("DATA_DO"), Kind::Date},
                                            {QStringLiteral("DATAH_OD"), Kind::Date}, {QStringLiteral("DATAH_DO"), Kind::Date},
                                            {QStringLiteral("WARTOSC_K"), Kind::Float}};
    return kinds.value(QLatin1String(column), Kind::Integer);
}

// Equal as the column's type reads them: a NULL reads 0, an empty text or no date.
bool sameValue(Kind k, const QVariant& a, const QVariant& b)
{
    switch (k) {
    case Kind::Integer: return IntOf(a) == IntOf(b);
    // Not trimmed, unlike the dictionary codes: "A " and "A" are reported as different.
    case Kind::Text: return a.toString() == b.toString();
    // Only the day is compared; a time of day in either value is dropped.
    case Kind::Date: return (a.isNull() ? QDate() : a.toDate()) == (b.isNull() ? QDate() : b.toDate());
    // Exact comparison with no tolerance, so 100.00 and 100.01 differ.
    case Kind::Float: return (a.isNull() ? 0.0 : a.toDouble()) == (b.isNull() ? 0.0 : b.toDouble());
    }
    return true;
}

}  // namespace

// The tasks table is held by reference and carries the pairing state in ID_JO. A table already
// marked by an earlier object therefore continues where that one stopped.
TTaskReconcile::TTaskReconcile(db::Connection& conn, TMapping& mapping, TExchangeTable& tasks, TTaskReconcileOptions options)
    : conn_(conn), mapping_(mapping), tasks_(tasks), options_(std::move(options)), marker_(MarkerField(tasks, "ID_JO"))
{
    Reload();
}

// Lists the tasks of our unit and those of no unit (0 or NULL); the latter must be included
// because AddTask stores level 0 tasks under unit 0. The order keeps the versions of one task
// together, lowest first.
void TTaskReconcile::Reload()
{
    own_ = ReadRows(conn_, QStringLiteral("SELECT * FROM PB_ZADANIA WHERE ID_JB = :ID_JB OR ID_JB = 0 OR ID_JB IS NULL"
                                          " ORDER BY ID_ZADANIA, ID_ZHIST"),
                    {{QStringLiteral("ID_JB"), options_.ownUnit}});
}

// Both lists pass through this filter. Automatic takes its rows from them, so in TopLevel mode it
// pairs and adds tasks of level 0 only.
bool TTaskReconcile::shown(const TExchangeTable& t, int row) const
{
    return mode_ == Mode::All || IntOf(FileValue(t, row, "ZAD_LEVEL")) == 0;
}

// An empty result means that everything is paired only in Mode::All; in TopLevel mode, unpaired
// tasks of lower levels are left out.
std::vector<int> TTaskReconcile::FileRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < tasks_.RowCount(); ++r)
        if (IntOf(tasks_.Value(r, marker_)) == 0 && shown(tasks_, r)) rows.push_back(r);
    return rows;
}

// Our tasks stay listed after being paired, so several file tasks can be paired with the same one.
std::vector<int> TTaskReconcile::OwnRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < own_.RowCount(); ++r)
        if (shown(own_, r)) rows.push_back(r);
    return rows;
}

// The version is passed in because the callers differ: Pair gives the version of our row, while
// AddTask gives the one in the file. ownRow must be a row of own_ as loaded now, since the task's
// id is read from it.
void TTaskReconcile::pairWith(int fileRow, int ownRow, int ownZhist)
{
    mapping_.InsertMapowanieZadanie(tasks_, fileRow, IntOf(own_.Value(ownRow, u"ID_ZADANIA")), ownZhist);
    tasks_.SetValue(fileRow, marker_, 1);
}

bool TTaskReconcile::Pair(int fileRow, int ownRow)
{
    mapping_.Rights().RequireDictionary(TDictionary::Tasks);
    if (fileRow < 0 || ownRow < 0) return false;
    const int fileZhist = IntOf(FileValue(tasks_, fileRow, "ID_ZHIST")), ownZhist = IntOf(own_.Value(ownRow, u"ID_ZHIST"));
    // Only the file task's code is tested: without one, the pair is made with no question about
    // versions. With a code, file version 3 against our version 2 asks first, and any answer but
    // Yes leaves both unpaired. After a Yes the pair is written with our version, here 2.
    if (!FileValue(tasks_, fileRow, "KOD_Z").toString().isEmpty() && fileZhist != ownZhist
        && ui::dialogs().ask(ui::DialogKind::Warning,
                             QStringLiteral("Numery wersji zadań które chcesz przypisać  różnią się. Czy mimo  to chcesz kontyuować?"),
                             {ui::Button::Yes, ui::Button::No})
               != ui::Button::Yes)
        return false;
    pairWith(fileRow, ownRow, ownZhist);
    return true;
}

int TTaskReconcile::AddTask(int fileRow)
{
    mapping_.Rights().RequireDictionary(TDictionary::Tasks);
    if (fileRow < 0 || FileValue(tasks_, fileRow, "KOD_Z").toString().isEmpty()) return -1;
    // With ownUnit 7, a task of level 0 goes in under unit 0 and a task of level 2 under unit 7.
    const int unit = IntOf(FileValue(tasks_, fileRow, "ZAD_LEVEL")) == 0 ? 0 : options_.ownUnit;
    const int id = mapping_.InsertZadanieFromFile(tasks_, fileRow, nullptr, unit, nullptr);
    // Must come before pairWith, which reads the task's id from own_ and so needs the new row to
    // be loaded.
    Reload();
    int row = -1;
    // Stops at the first row with the new id.
    for (int r = 0; r < own_.RowCount() && row < 0; ++r)
        if (IntOf(own_.Value(r, u"ID_ZADANIA")) == id) row = r;
    pairWith(fileRow, row, IntOf(FileValue(tasks_, fileRow, "ID_ZHIST")));
    return row;
}

bool TTaskReconcile::AddVersion(int fileRow, int ownRow)
{
    mapping_.Rights().RequireDictionary(TDictionary::Tasks);
    if (fileRow < 0 || ownRow < 0) return false;
    const int fileZhist = IntOf(FileValue(tasks_, fileRow, "ID_ZHIST"));
    // For a file task with a code, version 2 may be added to our row of version 1 but not to one
    // of version 2. A file task without a code skips this check.
    if (!FileValue(tasks_, fileRow, "KOD_Z").toString().isEmpty() && fileZhist == IntOf(own_.Value(ownRow, u"ID_ZHIST"))) {
        ui::dialogs().warning(QStringLiteral("Numer starej i nowej wersji zadania które chcesz przypisać jest taki sam"));
        return false;
    }
    // Read before the reload below. The list is sorted by id and version, so a new version of task
    // 10 can move the rows of task 11 down and ownRow may then mean another row.
    const int id = IntOf(own_.Value(ownRow, u"ID_ZADANIA"));
    mapping_.InsertZadanieVersionFromFile(tasks_, fileRow, id, nullptr, nullptr, options_.ownUnit);
    // The pair names our existing task but carries the file's version, the one just inserted.
    mapping_.InsertMapowanieZadanie(tasks_, fileRow, id, fileZhist);
    tasks_.SetValue(fileRow, marker_, 1);
    Reload();
    return true;
}

void TTaskReconcile::Automatic(bool addMissing)
{
    mapping_.Rights().RequireDictionary(TDictionary::Tasks);
    QHash<QString, int> own;  // code and version -> our row
    // The separator keeps code and version apart: without it, code Z1 with version 12 and code Z11
    // with version 2 would give the same key. The code is used as it stands, without trimming.
    auto key = [](const QString& kod, int zhist) { return kod + QLatin1Char('\x1f') + QString::number(zhist); };
    for (const int r : OwnRows()) {
        const QString k = key(own_.Value(r, u"KOD_Z").toString(), IntOf(own_.Value(r, u"ID_ZHIST")));
        // Of our rows with equal code and version, the first in list order is kept, which is the
        // one with the lowest id.
        if (!own.contains(k)) own.insert(k, r);
    }
    // The list is taken once, before the loop, so setting markers inside it does not disturb the
    // walk.
    for (const int r : FileRows()) {
        const QString kod = FileValue(tasks_, r, "KOD_Z").toString();
        const int zhist = IntOf(FileValue(tasks_, r, "ID_ZHIST"));
        if (const auto it = own.constFind(key(kod, zhist)); it != own.cend()) {
            // The key matched, so the file's version and ours are equal here and Pair's question
            // about versions is not needed.
            pairWith(r, *it, zhist);
        } else if (addMissing && !kod.isEmpty()) {
            // AddTask pairs the row itself; only the map needs the new entry, so that a later file
            // row with the same code and version pairs with it.
            const int added = AddTask(r);
            if (added >= 0) own.insert(key(kod, zhist), added);
        }
    }
}

// The right is checked before the question, so an operator without it is never asked. Tasks and
// versions already added to our list are not removed here.
bool TTaskReconcile::UndoAll()
{
    mapping_.Rights().RequireDictionary(TDictionary::Tasks);
    if (ui::dialogs().ask(ui::DialogKind::Warning,
                          QStringLiteral("Czy na pewno chcesz usunąć wszystkie uzgodnienia zadań dla tej jednostki?"),
                          {ui::Button::Yes, ui::Button::No}, ui::Button::No)
        != ui::Button::Yes)
        return false;
    mapping_.DeleteAllPairs("PB_MAPOWANIE");
    // Every row is cleared, including those the current mode does not show.
    for (int r = 0; r < tasks_.RowCount(); ++r) tasks_.SetValue(r, marker_, 0);
    return true;
}

bool TTaskReconcile::Close()
{
    // Must come first: in TopLevel mode FileRows() leaves out lower levels, and an unpaired task
    // of level 1 would go unnoticed. The mode stays All even when the close is refused.
    mode_ = Mode::All;
    if (!FileRows().empty()) return false;
    // The corrections run only when no file task is left unpaired, each under its own option. They
    // run again on each further successful call.
    if (options_.fixParents) mapping_.FixZadaniaParents(tasks_);
    if (options_.relinkEu) mapping_.RelinkZadaniaUE(tasks_);
    if (options_.relinkProgrammes) mapping_.RelinkZadaniaProgramWPI(tasks_);
    return true;
}

QStringList TTaskReconcile::Differences(int fileRow, int ownRow) const
{
    QStringList differ;
    if (fileRow < 0 || ownRow < 0) return differ;
    for (const char* c : TaskCompareColumns()) {
        const QString name = QLatin1String(c);
        // Only the investor column may have another name in the file; the result still reports our
        // name for it.
        const QString fileName = name == QLatin1String("ID_INWESTOR") ? options_.investorField : name;
        const int f = tasks_.FieldIndex(fileName), o = own_.FieldIndex(name);
        // A column missing on one side is read as NULL. It therefore counts as different only if
        // the other side holds something other than 0, an empty text or no date.
        const QVariant fv = f < 0 ? QVariant() : tasks_.Value(fileRow, f);
        const QVariant ov = o < 0 ? QVariant() : own_.Value(ownRow, o);
        if (!sameValue(kindOf(c), fv, ov)) differ << name;
    }
    return differ;
}

// ---- The sender's unit ----

TUnitReconcile::TUnitReconcile(db::Connection& conn, TMappingContext context, const TExchangeTable& units)
    : conn_(conn), context_(std::move(context)), units_(units)
{
    // The file's units are kept by reference and never changed, so this class has no marker
    // column. Its state is in pairedRow_, ownUnit_ and added_, and is lost with the object.
    Reload();
}

void TUnitReconcile::Reload() { own_ = ReadRows(conn_, QStringLiteral("SELECT * FROM PB_S_JB ORDER BY KOD_JB")); }

// Only one paired row is remembered, and -1 hides none. A file with a single unit is therefore
// finished after one pair.
std::vector<int> TUnitReconcile::FileRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < units_.RowCount(); ++r)
        if (r != pairedRow_) rows.push_back(r);
    return rows;
}

int TUnitReconcile::senderOf(int fileRow) const { return IntOf(FileValue(units_, fileRow, "ID_SRC")); }

// Written straight through the connection, under the sender named in the file row: the sender's
// unit id goes to ID_ZEWN and ours to ID_WLASNY. KOD_0 takes the first four characters of the
// login, so "operator" is stored as "oper" and a shorter login whole.
void TUnitReconcile::pairWith(int fileRow, int ownId)
{
    db::Statement q(conn_, QStringLiteral("INSERT INTO PB_MAPOWANIE_JED (ID_MAPJED, ID_ZRODLA, ID_ZEWN, ID_WLASNY, KOD_0, DATA_ZMIANY, UWAGI)"
                                          " VALUES (0, :SRC, :ZEWN, :WLASNY, :KOD_0, :DZIEN, NULL)"));
    q.bindAll({{QStringLiteral("SRC"), senderOf(fileRow)},
               {QStringLiteral("ZEWN"), FileValue(units_, fileRow, "ID_JB")},
               {QStringLiteral("WLASNY"), ownId},
               {QStringLiteral("KOD_0"), context_.login.left(4)},
               {QStringLiteral("DZIEN"), context_.today}});
    q.execute();
    // Set only after the insert, so a failed one leaves the unit listed.
    pairedRow_ = fileRow;
    ownUnit_ = ownId;
}

bool TUnitReconcile::Pair(int fileRow, int ownRow)
{
    context_.rights.RequireDictionary(TDictionary::Units);
    // CanPair() also refuses once a unit has been added; UndoAll lifts that.
    if (fileRow < 0 || ownRow < 0 || !CanPair()) return false;
    pairWith(fileRow, IntOf(own_.Value(ownRow, u"ID_JB")));
    return true;
}

int TUnitReconcile::Add(int fileRow, int ownRow)
{
    context_.rights.RequireDictionary(TDictionary::Units);
    if (fileRow < 0 || added_) return -1;
    // The name is compared only with the selected unit, character for character. With nothing
    // selected (-1) there is no question.
    if (ownRow >= 0 && FileValue(units_, fileRow, "NAZWA").toString() == own_.Value(ownRow, u"NAZWA").toString()) {
        ui::DialogRequest ask;
        ask.kind = ui::DialogKind::Warning;
        ask.caption = QStringLiteral("Potwierdzenie");
        ask.text = QStringLiteral("Uwaga jednostka o wybranej nazwie już istnieje \nCzy chcesz  dodać  jednostkę o identycznej nazwie ?");
        ask.buttons = {ui::Button::Yes, ui::Button::No};
        if (ui::dialogs().show(ask) != ui::Button::Yes) return -1;
    }
    static const char* const columns[] = {"KOD_JB", "TYP_JB",    "SKROT",    "NAZWA", "MIASTO", "ULICA", "PNA",  "POCZTA", "TEL1", "TEL2",
                                          "TEL3",   "KONTAKT",   "EMAIL",    "UWAGI", "REGON",  "REGON2", "WK",  "PK",     "GK",   "GT",
                                          "PT",     "KIEROWNIK", "KSIEGOWY", "DPOCZ", "DKON",   "NIP",   "BANK", "KONTO"};
    // Both lists grow together from the same columns, so each name meets its own placeholder:
    // "KOD_JB, TYP_JB" against ":KOD_JB, :TYP_JB". The values themselves are bound and are not
    // part of the statement text.
    QStringList names, params;
    QVariantMap values;
    for (const char* c : columns) {
        const QString name = QLatin1String(c);
        names << name;
        params << QLatin1Char(':') + name;
        values.insert(name, FileValue(units_, fileRow, c));
    }
    // Dates the file leaves empty take the table's defaults.
    for (const char* c : {"DPOCZ", "DKON"})
        if (values.value(QLatin1String(c)).isNull()) values.insert(QLatin1String(c), QLatin1String(c) == QLatin1String("DPOCZ") ? QDate(2001, 1, 1) : QDate(2080, 12, 31));
    // A unit without a parent is its own parent, as every unit of ours is; the sender's id of it
    // means nothing here.
    const int id = conn_.scalar(QStringLiteral("INSERT INTO PB_S_JB (ID_JB, %1, ID_PARENT) VALUES (0, %2, 0) RETURNING ID_JB")
                                    .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                                values)
                       .toInt();
    // The id is known only once the row exists, so ID_PARENT goes in as 0 and is set afterwards: a
    // unit that received id 42 becomes its own parent 42.
    conn_.execute(QStringLiteral("UPDATE PB_S_JB SET ID_PARENT = ID_JB WHERE ID_JB = :ID"), {{QStringLiteral("ID"), id}});
    Reload();
    pairWith(fileRow, id);
    added_ = true;
    // The list is sorted by code, so the new unit can stand anywhere in it and is looked up by id.
    for (int r = 0; r < own_.RowCount(); ++r)
        if (IntOf(own_.Value(r, u"ID_JB")) == id) return r;
    return -1;
}

void TUnitReconcile::UndoAll()
{
    context_.rights.RequireDictionary(TDictionary::Units);
    // All rows to delete are found by the sender's number. It comes from the first file unit, or
    // from the context when the file has no units.
    const int sender = units_.RowCount() > 0 ? senderOf(0) : context_.sender;
    for (const char* table : {"PB_MAPOWANIE_JED", "PB_MAPOWANIE"})
        conn_.execute(QStringLiteral("DELETE FROM %1 WHERE ID_ZRODLA = :ID_ZRODLA").arg(QLatin1String(table)),
                      {{QStringLiteral("ID_ZRODLA"), sender}});
    pairedRow_ = -1;
    ownUnit_ = 0;
    // Allows Add and Pair again. The unit added before stays in PB_S_JB; only its pairs are gone.
    added_ = false;
}

// ---- The file's resolution ----

QString ResolutionStatusText(int status)
{
    // 9 is also the status that Choose writes for an adopted plan and that NextOrder treats
    // separately. An unknown number gives an empty text.
    switch (status) {
    case 0: return QStringLiteral("zamknnięty");
    case 1: return QStringLiteral("otwarty");
    case 9: return QStringLiteral("uchwalona");
    case 10: return QStringLiteral("archiwalna");
    default: return {};
    }
}

QString ResolutionKindText(const QString& typspr, int podtyp)
{
    const QString kind = typspr.trimmed();
    // A type other than PB and KP is shown by its own code.
    const QString word = kind == QLatin1String("PB") ? QStringLiteral("Plan") : kind == QLatin1String("KP") ? QStringLiteral("Korekta") : kind;
    int i = core::IndexOfPodtyp(podtyp);
    // An unknown subtype falls back to the first entry for PB and to the second for any other
    // type: KP with an unknown subtype reads "Korekta - " and the name of entry 1. If the list is
    // too short for the index, the name stays empty.
    if (i < 0) i = kind == QLatin1String("PB") ? 0 : 1;
    const auto& types = core::PodtypyUchwal();
    return word + QStringLiteral(" - ") + (i < types.size() ? types[i].name : QString());
}

namespace {

// Adds two display columns to a freshly read table, so it has to run again after every reload.
// Without a STATUS column the status text is empty; without TYPSPR or PODTYP the kind is built
// from an empty type or subtype 0.
void addResolutionTexts(TExchangeTable& t)
{
    const int status = t.FieldIndex(u"STATUS"), typspr = t.FieldIndex(u"TYPSPR"), podtyp = t.FieldIndex(u"PODTYP");
    const int sStatus = t.AddField(QStringLiteral("s_STATUS"), TFieldType::String, 20);
    const int sTypspr = t.AddField(QStringLiteral("s_TYPSPR"), TFieldType::String, 60);
    for (int r = 0; r < t.RowCount(); ++r) {
        t.SetValue(r, sStatus, status < 0 ? QString() : ResolutionStatusText(IntOf(t.Value(r, status))));
        t.SetValue(r, sTypspr, ResolutionKindText(typspr < 0 ? QString() : t.Value(r, typspr).toString(), podtyp < 0 ? 0 : IntOf(t.Value(r, podtyp))));
    }
}

}  // namespace

TResolutionReconcile::TResolutionReconcile(db::Connection& conn, TMapping& mapping, const TExchangeTable& resolutions,
                                           TResolutionReconcileOptions options)
    : conn_(conn), mapping_(mapping), file_(resolutions), options_(std::move(options))
{
    // file_ is a copy, unlike in the other classes, so these columns do not appear in the caller's
    // table.
    addResolutionTexts(file_);
    Reload();
}

// Only one budget year is listed, latest DATA_U first. The order depends on dates and status, so a
// change to either can move a row.
void TResolutionReconcile::Reload()
{
    own_ = ReadRows(conn_, QStringLiteral("SELECT * FROM PB_UCHWALY WHERE ROKB = :ROKB ORDER BY DATA_U DESC, DATAROZP DESC, STATUS, ID_UCHWALY"),
                    {{QStringLiteral("ROKB"), options_.rokb}});
    addResolutionTexts(own_);
}

void TResolutionReconcile::pairWith(int fileRow, int ownId)
{
    // Old pairs of this file resolution go first, so that one remains at most. In the opposite
    // order the delete would take the new pair too.
    mapping_.DeletePairs("PB_MAPOWANIE_UCHWALY", IntOf(FileValue(file_, fileRow, "ID_UCHWALY")));
    mapping_.InsertMapowanieUchwaly(file_, fileRow, ownId);
    chosen_ = true;
    ownId_ = ownId;
}

bool TResolutionReconcile::Choose(int fileRow, int ownRow)
{
    mapping_.Rights().RequireDictionary(TDictionary::Resolutions);
    if (fileRow < 0 || ownRow < 0 || !CanChoose()) return false;
    // The types are compared without surrounding blanks, and the check comes before any write, so
    // a refusal changes nothing.
    if (own_.Value(ownRow, u"TYPSPR").toString().trimmed() != FileValue(file_, fileRow, "TYPSPR").toString().trimmed()) {
        ui::dialogs().warning(QStringLiteral("Nie można przypisać uchwał o niezgodnym typie !"));
        return false;
    }
    // The id is read now because the reload at the end may put another resolution at ownRow.
    const int own = IntOf(own_.Value(ownRow, u"ID_UCHWALY"));
    if (options_.filePlanAdopted)
        conn_.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9, DATAZATW = :DATAZATW WHERE ID_UCHWALY = :ID_UCHWALY"),
                      {{QStringLiteral("DATAZATW"), FileValue(file_, fileRow, "DATAZATW")}, {QStringLiteral("ID_UCHWALY"), own}});
    pairWith(fileRow, own);
    // Brings the status and adoption date just written into the list.
    Reload();
    return true;
}

int TResolutionReconcile::NextOrder(db::Connection& conn, int status, const QDate& dataU)
{
    const QVariantMap p{{QStringLiteral("STATUS"), status}, {QStringLiteral("DATA_U"), dataU}};
    // COUNT of a column skips NULLs, so a count above zero means that MAX below has a real number
    // to return.
    const int n = conn.scalar(QStringLiteral("SELECT COUNT(KOLEJ_U) FROM PB_UCHWALY WHERE STATUS = :STATUS AND DATA_U = :DATA_U"), p).toInt();
    if (n > 0) return conn.scalar(QStringLiteral("SELECT MAX(KOLEJ_U) FROM PB_UCHWALY WHERE STATUS = :STATUS AND DATA_U = :DATA_U"), p).toInt() + 1;
    // Example: if the orders 1 and 2 exist for status 9 on a date, the next is 3. With none on
    // that date, status 9 starts at 1 and status 1 at 100.
    return status == 9 ? 1 : 100;
}

// Checks no right, asks nothing and writes no pair; Add does these around it, and any other caller
// must see to them itself.
int TResolutionReconcile::InsertFromFile(db::Connection& conn, const TExchangeTable& resolutions, int fileRow)
{
    QVariantMap v;
    for (const char* f : {"ROKB", "STATUS", "TYPSPR", "DATAROZP", "DATAZATW", "UWAGI", "PODSTAWAP", "DATA_U", "NR_U", "TRESC_U", "ID_DECYD",
                          "DATA_UOD", "PODTYP", "STATUS_H"})
        v.insert(QLatin1String(f), FileValue(resolutions, fileRow, f));
    v.insert(QStringLiteral("LASTMODIFY"), QDate(1899, 12, 30));
    // Must follow the loop above, because the order number is worked out from the STATUS and
    // DATA_U just taken from the file.
    v.insert(QStringLiteral("KOLEJ_U"), NextOrder(conn, IntOf(v.value(QStringLiteral("STATUS"))), v.value(QStringLiteral("DATA_U")).toDate()));
    // Into the base table: the view of the same name is for reading.
    return conn.scalar(QStringLiteral("INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATAZATW, LASTMODIFY, UWAGI,"
                                      " PODSTAWAP, DATA_U, NR_U, TRESC_U, ID_DECYD, DATA_UOD, PODTYP, STATUS_H, KOLEJ_U) VALUES (0, :ROKB,"
                                      " :STATUS, :TYPSPR, :DATAROZP, :DATAZATW, :LASTMODIFY, :UWAGI, :PODSTAWAP, :DATA_U, :NR_U, :TRESC_U,"
                                      " :ID_DECYD, :DATA_UOD, :PODTYP, :STATUS_H, :KOLEJ_U) RETURNING ID_UCHWALY"),
                       v)
        .toInt();
}

int TResolutionReconcile::Add(int fileRow)
{
    mapping_.Rights().RequireDictionary(TDictionary::Resolutions);
    // After a resolution has been chosen or added, another can be added only after Undo.
    if (fileRow < 0 || !CanAdd()) return -1;
    ui::DialogRequest ask;
    ask.kind = ui::DialogKind::Confirmation;
    ask.caption = QStringLiteral("Potwierdzenie");
    ask.text = QStringLiteral("Czy chcesz dodać uchwałę z importowanego pliku do programu ?");
    ask.buttons = {ui::Button::Yes, ui::Button::No};
    if (ui::dialogs().show(ask) != ui::Button::Yes) return -1;
    const int id = InsertFromFile(conn_, file_, fileRow);
    pairWith(fileRow, id);
    // Loads the new resolution so that the search by id below can find its place in the sorted
    // list.
    Reload();
    for (int r = 0; r < own_.RowCount(); ++r)
        if (IntOf(own_.Value(r, u"ID_UCHWALY")) == id) return r;
    return -1;
}

void TResolutionReconcile::Undo()
{
    mapping_.Rights().RequireDictionary(TDictionary::Resolutions);
    // The object remembers our id but not which file row was paired, so the pairs of every file
    // row are removed. This also works for pairs written before this object existed.
    for (int r = 0; r < file_.RowCount(); ++r) mapping_.DeletePairs("PB_MAPOWANIE_UCHWALY", IntOf(FileValue(file_, r, "ID_UCHWALY")));
    chosen_ = false;
    ownId_ = 0;
}

}  // namespace tarvo::exchange
