/*
 * Pairs entries of a sender's file with rows of our own database and copies file rows into it. A
 * caller looks a pair up by the sender's id, adds an own row where there is none, and then writes
 * the pair as a separate step, since the inserts do not write it themselves. Ids in a file belong
 * to the sender, so a task's parent, EU project and programme are translated through pairs or
 * codes before they are stored. The passes that re-point tasks therefore come last, when both ends
 * of a reference are paired. All of this runs on one connection and shares one cache of prepared
 * statements.
 */
#include "exchange/mapping/Mapping.h"

#include "platform/db/Connection.h"

namespace tarvo::exchange {
namespace {

// Gives the id column of a mapping table, which insertPair needs because the name differs between
// tables. A table missing from the list makes at() throw std::out_of_range, so a new mapping table
// has to be listed here before pairs can be inserted into it.
const char* keyColumn(const char* table)
{
    static const std::unordered_map<std::string, const char*> keys{
        {"PB_MAPOWANIE", "ID_MAP"},          {"PB_MAPOWANIE_ZF", "ID_MAPF"},      {"PB_MAPOWANIE_UCHWALY", "ID_MAPUCH"},
        {"PB_MAPOWANIE_JED", "ID_MAPJED"},   {"PB_MAPOWANIE_TYP_ZF", "ID_MAPTZF"}, {"PB_MAPOWANIE_UE", "ID_MAPUE"},
        {"PB_MAPOWANIE_WPI", "ID_MAPWPI"},   {"PB_MAPOWANIE_GPAR", "ID_MAP"},
    };
    return keys.at(table);
}

// A version date of a file: NULL and the zero date (30 December 1899) stand for "not given".
bool givenDate(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return false;
    // The value may arrive as a date or as a date with a time. Both are reduced to the calendar
    // day, so 30 December 1899 at midnight is recognised as the zero date too.
    const QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return d.isValid() && d != QDate(1899, 12, 30);
}

// Filters neither NULL nor the zero date, so it is used only on values that givenDate has
// accepted.
QDate dateOf(const QVariant& v) { return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate(); }


}  // namespace

// Text that is not a number gives 0 as well, because toLongLong returns 0 when it fails.
int IntOf(const QVariant& v) { return v.isNull() ? 0 : int(v.toLongLong()); }

// Repeated calls return the same index, as the field is added only when the lookup fails. An
// existing field keeps its values, so a caller that needs a fresh start sets the marker row by
// row.
int MarkerField(TExchangeTable& t, const char* name)
{
    const int i = t.FieldIndex(QString::fromLatin1(name));
    return i >= 0 ? i : t.AddField(QString::fromLatin1(name), TFieldType::Integer);
}

// A missing field gives an invalid QVariant, whose isNull() is true, so callers handle an absent
// column and a NULL value alike.
QVariant FileValue(const TExchangeTable& t, int row, const char* field)
{
    const int i = t.FieldIndex(QString::fromLatin1(field));
    if (i < 0) return {};
    return t.Value(row, i);
}

TMapping::TMapping(db::Connection& conn, TMappingContext context) : conn_(conn), context_(std::move(context)) {}

TMapping::~TMapping() = default;

// The SQL text is the key: equal text shares one statement, and text with another table or column
// name filled in gets its own. Entries are never erased and sit behind unique_ptr, so the returned
// reference holds for as long as this object. A caller must finish with a result before anything
// it calls asks for the same text.
db::Statement& TMapping::Prepared(const QString& sql)
{
    const std::string key = sql.toStdString();
    auto it = statements_.find(key);
    if (it == statements_.end()) it = statements_.emplace(key, std::make_unique<db::Statement>(conn_, sql)).first;
    return *it->second;
}

// Serves the dictionaries without versions; tasks go through InsertMapowanieZadanie, which also
// stores two version numbers. It does not look for an earlier pair of the same id, so code that
// pairs again deletes the old one first.
void TMapping::insertPair(const char* table, int idZewn, int ownId)
{
    // Table and column names cannot be bound as parameters, so they are put into the text. Here
    // they come from literals in this class, while everything from the file is bound.
    db::Statement& q = Prepared(QStringLiteral("INSERT INTO %1 (%2, ID_ZRODLA, ID_ZEWN, ID_WLASNY, KOD_0, DATA_ZMIANY)"
                                               " VALUES (0, :SRC, :ZEWN, :WLASNY, :KOD_0, :DZIEN)")
                                    .arg(QLatin1String(table), QLatin1String(keyColumn(table))));
    q.bindAll({{QStringLiteral("SRC"), context_.sender},
               {QStringLiteral("ZEWN"), idZewn},
               {QStringLiteral("WLASNY"), ownId},
               {QStringLiteral("KOD_0"), context_.login.left(4)},
               {QStringLiteral("DZIEN"), context_.today}});
    q.execute();
    paired();
}

// Runs after the insert has succeeded, so the count holds only pairs that were written. It runs
// across all mapping tables and does not go down when pairs are deleted. An empty callback is
// skipped, since calling it would throw.
void TMapping::paired()
{
    ++pairs_;
    if (context_.afterPair) context_.afterPair(pairs_);
}

// The condition has no version, so a task is found through any of its paired versions. That is
// enough for our task id; PairedTask is the one to use when the version matters. A NULL own id
// counts as no pair.
int TMapping::PairedId(const char* table, int idZewn)
{
    db::Statement& q = Prepared(QStringLiteral("SELECT FIRST 1 ID_WLASNY FROM %1 WHERE ID_ZRODLA = :SRC AND ID_ZEWN = :ZEWN")
                                    .arg(QLatin1String(table)));
    q.bindAll({{QStringLiteral("SRC"), context_.sender}, {QStringLiteral("ZEWN"), idZewn}});
    q.execute();
    const int id = q.next() && !q.isNull(0) ? int(q.intValue(0)) : 0;
    // The statement is cached and runs again for the next row, so its result is closed before
    // returning.
    q.close();
    return id;
}

// Both out parameters are written only when a pair is found. Callers set them to 0 beforehand and
// must not rely on them after false.
bool TMapping::PairedTask(int idZewn, int zhistZ, int& ownId, int& ownZhist)
{
    db::Statement& q = Prepared(QStringLiteral("SELECT FIRST 1 ID_WLASNY, ID_ZHIST_W FROM PB_MAPOWANIE"
                                               " WHERE ID_ZRODLA = :SRC AND ID_ZEWN = :ZEWN AND ID_ZHIST_Z = :ZHIST"));
    q.bindAll({{QStringLiteral("SRC"), context_.sender}, {QStringLiteral("ZEWN"), idZewn}, {QStringLiteral("ZHIST"), zhistZ}});
    q.execute();
    const bool found = q.next();
    if (found) {
        ownId = int(q.intValue(0));
        ownZhist = int(q.intValue(1));
    }
    q.close();
    return found;
}

// The SQL must return the new key as its first column. That row has to be fetched before the value
// can be read, and the result closed so that the cached statement can run again.
int TMapping::insertReturningId(const QString& sql, const QVariantMap& values)
{
    db::Statement& q = Prepared(sql);
    q.bindAll(values);
    q.execute();
    q.next();
    const int id = int(q.intValue(0));
    q.close();
    return id;
}

// A field name becomes the key in the map and thereby the name of the bound parameter, so the SQL
// has to use the same spelling after the colon. A field the file lacks is bound as NULL.
QVariantMap TMapping::fileValues(const TExchangeTable& table, int row, std::initializer_list<const char*> fields)
{
    QVariantMap v;
    for (const char* f : fields) v.insert(QLatin1String(f), FileValue(table, row, f));
    return v;
}

// Points our versions of the file's tasks at our own row of what the file's `column` names (paired in
// `mapTable`), for the tasks `applies` picks.
void TMapping::relinkTasks(const TExchangeTable& tasks, const char* column, const char* mapTable,
                           const std::function<bool(const TExchangeTable&, int)>& applies)
{
    for (int r = 0; r < tasks.RowCount(); ++r) {
        const QVariant theirs = FileValue(tasks, r, column);
        // An empty reference in the file leaves our column as it is; it does not clear it.
        if (theirs.isNull() || !applies(tasks, r)) continue;
        const int own = PairedId(mapTable, IntOf(theirs));
        int ownId = 0, ownZhist = 0;
        // Both ends must be paired: the thing referred to and the task version itself. If the
        // file's ID_UE is 12 and 12 is paired with our 40, our version gets 40; if 12 has no pair,
        // `own` is 0, the second lookup is not run and the row is skipped.
        if (!own || !PairedTask(IntOf(FileValue(tasks, r, "ID_ZADANIA")), IntOf(FileValue(tasks, r, "ID_ZHIST")), ownId, ownZhist)) continue;
        setTaskColumn(column, own, ownId, ownZhist);
    }
}

void TMapping::setTaskColumn(const char* column, int value, int ownId, int ownZhist)
{
    const QVariantMap keys{{QStringLiteral("V"), value}, {QStringLiteral("ID_ZADANIA"), ownId}, {QStringLiteral("ID_ZHIST"), ownZhist}};
    // A version that already holds the value is left alone: an operator who may not write the
    // tasks is refused only where the import would change one.
    if (!context_.rights.MayWrite(TDictionary::Tasks)) {
        // IS DISTINCT FROM compares NULL like an ordinary value, so a column still NULL counts as
        // different; with <> it would not, and the needed refusal would not come. No row, because
        // the value already matches or the version does not exist, gives NULL and ends the call.
        const QVariant differs = conn_.scalar(QStringLiteral("SELECT FIRST 1 1 FROM PB_ZADANIA WHERE ID_ZADANIA = :ID_ZADANIA AND ID_ZHIST = :ID_ZHIST"
                                                             " AND %1 IS DISTINCT FROM :V")
                                                  .arg(QLatin1String(column)),
                                              keys);
        if (differs.isNull()) return;
        // Reached only without the write right, so this throws and the update below does not run.
        context_.rights.RequireDictionary(TDictionary::Tasks);
    }
    db::Statement& q = Prepared(QStringLiteral("UPDATE PB_ZADANIA SET %1 = :V WHERE ID_ZADANIA = :ID_ZADANIA AND ID_ZHIST = :ID_ZHIST")
                                    .arg(QLatin1String(column)));
    q.bindAll(keys);
    q.execute();
}

// Has to run for all rows of a file before the first new pair is written. A later call for the
// same sender id would also remove a pair just made. Pairs of other senders stay.
void TMapping::DeletePairs(const char* table, int idZewn)
{
    db::Statement& q = Prepared(QStringLiteral("DELETE FROM %1 WHERE ID_ZEWN = :ZEWN AND ID_ZRODLA = :SRC").arg(QLatin1String(table)));
    q.bindAll({{QStringLiteral("SRC"), context_.sender}, {QStringLiteral("ZEWN"), idZewn}});
    q.execute();
}

void TMapping::DeleteAllPairs(const char* table)
{
    db::Statement& q = Prepared(QStringLiteral("DELETE FROM %1 WHERE ID_ZRODLA = :SRC").arg(QLatin1String(table)));
    q.bindAll({{QStringLiteral("SRC"), context_.sender}});
    q.execute();
}

// ---- Tasks ----

void TMapping::InsertMapowanieZadanie(const TExchangeTable& tasks, int row, int ownId, int ownZhist)
{
    // Ties a version to a version: ID_ZHIST_Z is the sender's number, ID_ZHIST_W is ours, and
    // PairedTask reads them back. A task with three versions in the file has three rows here with
    // the same ID_ZEWN.
    db::Statement& q = Prepared(QStringLiteral("INSERT INTO PB_MAPOWANIE (ID_MAP, ID_ZRODLA, ID_ZEWN, ID_WLASNY, KOD_0, DATA_ZMIANY,"
                                               " ID_ZHIST_Z, ID_ZHIST_W) VALUES (0, :SRC, :ZEWN, :WLASNY, :KOD_0, :DZIEN, :ZHIST_Z, :ZHIST_W)"));
    q.bindAll({{QStringLiteral("SRC"), context_.sender},
               {QStringLiteral("ZEWN"), FileValue(tasks, row, "ID_ZADANIA")},
               {QStringLiteral("WLASNY"), ownId},
               {QStringLiteral("KOD_0"), context_.login.left(4)},
               {QStringLiteral("DZIEN"), context_.today},
               {QStringLiteral("ZHIST_Z"), FileValue(tasks, row, "ID_ZHIST")},
               {QStringLiteral("ZHIST_W"), ownZhist}});
    q.execute();
    paired();
}

// Translates the sender's type id into ours by way of the code, as ids differ between databases.
// If the file has TYP_WPF 3, its type list gives 3 the code "A" and our "A" has id 7, the result
// is 7. Without the list or the id the result is NULL.
QVariant TMapping::wpfType(const TExchangeTable* wpfTypes, const QVariant& fileTypWpf)
{
    if (!wpfTypes || fileTypWpf.isNull()) return {};
    // The flag, not an empty map, records that the table was read, so an empty table is queried
    // only once. When a code occurs twice, emplace keeps the first one read.
    if (!ownWpfRead_) {
        db::Statement q(conn_, QStringLiteral("SELECT ID, KOD FROM PB_S_TYPY_WPF"));
        q.execute();
        while (q.next()) ownWpfByKod_.emplace(q.value(1).toString().toStdString(), int(q.intValue(0)));
        ownWpfRead_ = true;
    }
    const int id = wpfTypes->FieldIndex(u"ID"), kod = wpfTypes->FieldIndex(u"KOD");
    if (id < 0 || kod < 0) return {};
    for (int r = 0; r < wpfTypes->RowCount(); ++r)
        if (!wpfTypes->IsNull(r, id) && wpfTypes->Value(r, id).toLongLong() == fileTypWpf.toLongLong()) {
            // The first file row with the id settles the result. A code we do not have gives NULL
            // and not the sender's id, which could belong to another type here.
            const auto it = ownWpfByKod_.find(wpfTypes->Value(r, kod).toString().toStdString());
            return it == ownWpfByKod_.end() ? QVariant() : QVariant(it->second);
        }
    return {};
}

// Follows the same path as wpfType, from the file's id to its code to our id. The list of our
// codes can grow during the import, because InsertProgramWPIFromFile adds the programmes it
// creates.
QVariant TMapping::programme(const TExchangeTable* programmes, const QVariant& fileProg)
{
    if (!programmes || fileProg.isNull()) return {};
    if (!ownProgRead_) {
        db::Statement q(conn_, QStringLiteral("SELECT ID_PROG, KOD FROM PB_S_PROGRAMY_WPI"));
        q.execute();
        while (q.next()) ownProgByKod_.emplace(q.value(1).toString().toStdString(), int(q.intValue(0)));
        ownProgRead_ = true;
    }
    // A list that lacks either column cannot be translated, so the task gets NULL. The ids below
    // are compared through double and cut to whole numbers, so 12 also matches a value held as
    // 12.0.
    const int id = programmes->FieldIndex(u"ID_PROG"), kod = programmes->FieldIndex(u"KOD");
    if (id < 0 || kod < 0) return {};
    for (int r = 0; r < programmes->RowCount(); ++r)
        if (!programmes->IsNull(r, id) && qint64(programmes->Value(r, id).toDouble()) == qint64(fileProg.toDouble())) {
            const auto it = ownProgByKod_.find(programmes->Value(r, kod).toString().toStdString());
            return it == ownProgByKod_.end() ? QVariant() : QVariant(it->second);
        }
    return {};
}

// Builds the parameters of kTaskInsert that a new task and a new version have in common. The
// caller still has to add ID_ZADANIA and ID_JB. ID_ZHIST is taken from the file, so our version
// numbers follow the sender's.
QVariantMap TMapping::taskValues(const TExchangeTable& tasks, int row, const TExchangeTable* wpfTypes, const TExchangeTable* programmes)
{
    QVariantMap v = fileValues(tasks, row, {"TYP_PG", "KOD_Z", "KOD_SUBZ", "NAZWA", "OPIS", "DATA_OD", "DATA_DO", "RODZAJ", "PRZEPLYW", "WARTOSC_K", "TYP_RF",
                          "GRUPA_WZP", "ID_ZHIST", "ZAD_LEVEL", "KOD_R", "CEL"});
    const QVariant status = FileValue(tasks, row, "STATUS_WPI");
    v.insert(QStringLiteral("STATUS_WPI"), status.isNull() ? QVariant(0) : status);
    const QVariant od = FileValue(tasks, row, "DATAH_OD"), to = FileValue(tasks, row, "DATAH_DO");
    // With today at 14 May 2024 and no start in the file, the version begins on 1 January 2024; a
    // missing end becomes 31 December 2080. DATAH_OD is thus never empty, which
    // InsertZadanieVersionFromFile relies on when it takes the day before it.
    v.insert(QStringLiteral("DATAH_OD"), givenDate(od) ? QVariant(dateOf(od)) : QVariant(QDate(context_.today.year(), 1, 1)));
    v.insert(QStringLiteral("DATAH_DO"), givenDate(to) ? QVariant(dateOf(to)) : QVariant(QDate(2080, 12, 31)));
    v.insert(QStringLiteral("TYP_WPF"), wpfType(wpfTypes, FileValue(tasks, row, "TYP_WPF")));
    v.insert(QStringLiteral("ID_PROG"), programme(programmes, FileValue(tasks, row, "ID_PROG")));
    return v;
}

namespace {
// ZAD_PARENT goes in as NULL because the file holds the sender's id and the parent may not be
// paired yet; FixZadaniaParents fills it later. The same text serves both inserts: ID_ZADANIA is
// bound as 0 for a new task and as the existing id for a new version.
const QString kTaskInsert = QStringLiteral(
    "INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, ZAD_PARENT, TYP_PG, KOD_Z, KOD_SUBZ, NAZWA, OPIS, DATA_OD, DATA_DO, RODZAJ, PRZEPLYW,"
    " WARTOSC_K, TYP_RF, STATUS_WPI, GRUPA_WZP, ID_PROG, DATAH_OD, DATAH_DO, ID_ZHIST, ID_UCHWALY, ZAD_LEVEL, KOD_R, TYP_WPF, CEL)"
    " VALUES (:ID_ZADANIA, :ID_JB, NULL, :TYP_PG, :KOD_Z, :KOD_SUBZ, :NAZWA, :OPIS, :DATA_OD, :DATA_DO, :RODZAJ, :PRZEPLYW,"
    " :WARTOSC_K, :TYP_RF, :STATUS_WPI, :GRUPA_WZP, :ID_PROG, :DATAH_OD, :DATAH_DO, :ID_ZHIST, 0, :ZAD_LEVEL, :KOD_R, :TYP_WPF, :CEL)"
    " RETURNING ID_ZADANIA");
}

int TMapping::InsertZadanieFromFile(const TExchangeTable& tasks, int row, const TExchangeTable* wpfTypes, int ownUnit,
                                    const TExchangeTable* programmes)
{
    // The right is checked before the insert, so a refusal leaves no row behind. After success the
    // caller writes the pair with the returned id.
    context_.rights.RequireDictionary(TDictionary::Tasks);
    QVariantMap v = taskValues(tasks, row, wpfTypes, programmes);
    v.insert(QStringLiteral("ID_ZADANIA"), 0);
    v.insert(QStringLiteral("ID_JB"), ownUnit);
    const int id = insertReturningId(kTaskInsert, v);
    return id;
}

int TMapping::InsertZadanieVersionFromFile(const TExchangeTable& tasks, int row, int ownId, const TExchangeTable* wpfTypes,
                                           const TExchangeTable* programmes, int ownUnit)
{
    context_.rights.RequireDictionary(TDictionary::Tasks);
    QVariantMap v = taskValues(tasks, row, wpfTypes, programmes);
    v.insert(QStringLiteral("ID_ZADANIA"), ownId);
    v.insert(QStringLiteral("ID_JB"), ownUnit);
    insertReturningId(kTaskInsert, v);
    // A missing ID_UCHWALY reads as 0 and takes the normal path, where the earlier versions are
    // closed.
    if (IntOf(FileValue(tasks, row, "ID_UCHWALY")) < 0) return ownId;
    // The lower versions end the day before this one starts.
    const QDate dayBefore = v.value(QStringLiteral("DATAH_OD")).toDate().addDays(-1);
    // The version numbered one below gets this end whatever it held before. If the new version is
    // 3 and starts on 1 July 2024, version 2 ends on 30 June 2024. When there is no version with
    // that number, no row changes.
    const QVariantMap keys{{QStringLiteral("ID_ZADANIA"), ownId},
                           {QStringLiteral("ID_ZHIST"), IntOf(v.value(QStringLiteral("ID_ZHIST"))) - 1},
                           {QStringLiteral("DATAH_DO"), dayBefore}};
    db::Statement& previous = Prepared(QStringLiteral("UPDATE PB_ZADANIA SET DATAH_DO = :DATAH_DO WHERE ID_ZADANIA = :ID_ZADANIA AND ID_ZHIST = :ID_ZHIST"));
    previous.bindAll(keys);
    previous.execute();
    // Versions further back are only shortened. In the same example, version 1 open until 31
    // December 2080 is cut to 30 June 2024, while one that ended on 31 December 2023 keeps its
    // date.
    db::Statement& open = Prepared(QStringLiteral("UPDATE PB_ZADANIA SET DATAH_DO = :DATAH_DO WHERE ID_ZADANIA = :ID_ZADANIA"
                                                  " AND ID_ZHIST < :ID_ZHIST AND DATAH_DO > :DATAH_DO"));
    open.bindAll({{QStringLiteral("ID_ZADANIA"), ownId},
                  {QStringLiteral("ID_ZHIST"), v.value(QStringLiteral("ID_ZHIST"))},
                  {QStringLiteral("DATAH_DO"), dayBefore}});
    open.execute();
    return ownId;
}

void TMapping::UpdateZadaniaFromFile(const TExchangeTable& tasks, int row, const TExchangeTable* wpfTypes)
{
    int ownId = 0, ownZhist = 0;
    // The pair is looked up before the right is checked, so a task without a pair is passed over
    // even for an operator who may not write tasks.
    if (!PairedTask(IntOf(FileValue(tasks, row, "ID_ZADANIA")), IntOf(FileValue(tasks, row, "ID_ZHIST")), ownId, ownZhist)) return;
    context_.rights.RequireDictionary(TDictionary::Tasks);
    // The code, unit and version number are left out, as they identify the version. Parent, EU
    // project and programme are left to the re-pointing passes.
    QVariantMap v = fileValues(tasks, row, {"TYP_PG", "NAZWA", "OPIS", "RODZAJ", "GRUPA_WZP", "WARTOSC_K", "DATA_OD", "DATA_DO", "DATAH_OD", "DATAH_DO", "CEL"});
    v.insert(QStringLiteral("TYP_WPF"), wpfType(wpfTypes, FileValue(tasks, row, "TYP_WPF")));
    v.insert(QStringLiteral("ID_ZADANIA"), ownId);
    v.insert(QStringLiteral("ID_ZHIST"), ownZhist);
    db::Statement& q = Prepared(QStringLiteral(
        "UPDATE PB_ZADANIA SET TYP_PG = :TYP_PG, NAZWA = :NAZWA, OPIS = :OPIS, RODZAJ = :RODZAJ, GRUPA_WZP = :GRUPA_WZP,"
        " WARTOSC_K = :WARTOSC_K, DATA_OD = :DATA_OD, DATA_DO = :DATA_DO, DATAH_OD = :DATAH_OD, DATAH_DO = :DATAH_DO,"
        " TYP_WPF = :TYP_WPF, CEL = :CEL WHERE ID_ZADANIA = :ID_ZADANIA AND ID_ZHIST = :ID_ZHIST"));
    q.bindAll(v);
    q.execute();
}

void TMapping::FixZadaniaParents(const TExchangeTable& tasks)
{
    for (int r = 0; r < tasks.RowCount(); ++r) {
        const QVariant parent = FileValue(tasks, r, "ZAD_PARENT");
        if (parent.isNull()) continue;
        // The parent is found by id alone, through any paired version. This needs the pairs of the
        // whole file, because a parent may stand after its child; a parent without a pair leaves
        // ours unchanged.
        const int ownParent = PairedId("PB_MAPOWANIE", IntOf(parent));
        int ownId = 0, ownZhist = 0;
        if (!ownParent || !PairedTask(IntOf(FileValue(tasks, r, "ID_ZADANIA")), IntOf(FileValue(tasks, r, "ID_ZHIST")), ownId, ownZhist)) continue;
        setTaskColumn("ZAD_PARENT", ownParent, ownId, ownZhist);
    }
}

// ---- EU projects and programmes ----

void TMapping::InsertMapowanieUE(const TExchangeTable& eu, int row, int ownId) { insertPair("PB_MAPOWANIE_UE", IntOf(FileValue(eu, row, "ID_UE")), ownId); }

int TMapping::InsertZadanieUEFromFile(const TExchangeTable& eu, int row)
{
    context_.rights.RequireDictionary(TDictionary::EuProjects);
    QVariantMap v = fileValues(eu, row, {"KOD", "NAZWA", "ID_KLAS_UE", "ID_KAT", "OPIS", "DATA_OD", "DATA_DO"});
    const int id = insertReturningId(QStringLiteral("INSERT INTO PB_ZADANIA_UE (ID_UE, KOD, NAZWA, ID_KLAS_UE, ID_KAT, OPIS, DATA_OD, DATA_DO)"
                                               " VALUES (0, :KOD, :NAZWA, :ID_KLAS_UE, :ID_KAT, :OPIS, :DATA_OD, :DATA_DO) RETURNING ID_UE"), v);
    return id;
}

void TMapping::RelinkZadaniaUE(const TExchangeTable& tasks)
{
    // The predicate accepts every row, so an empty ID_UE or a missing pair is all that makes
    // relinkTasks skip one.
    relinkTasks(tasks, "ID_UE", "PB_MAPOWANIE_UE", [](const TExchangeTable&, int) { return true; });
}

void TMapping::InsertMapowanieWPI(const TExchangeTable& programmes, int row, int ownId)
{
    insertPair("PB_MAPOWANIE_WPI", IntOf(FileValue(programmes, row, "ID_PROG")), ownId);
}

int TMapping::InsertProgramWPIFromFile(const TExchangeTable& programmes, int row)
{
    context_.rights.RequireDictionary(TDictionary::Programmes);
    QVariantMap v = fileValues(programmes, row, {"KOD", "NAZWA", "DATA_OD", "DATA_DO", "OPIS", "UWAGI"});
    const int id = insertReturningId(QStringLiteral("INSERT INTO PB_S_PROGRAMY_WPI (ID_PROG, KOD, NAZWA, DATA_OD, DATA_DO, OPIS, UWAGI)"
                                               " VALUES (0, :KOD, :NAZWA, :DATA_OD, :DATA_DO, :OPIS, :UWAGI) RETURNING ID_PROG"), v);
    // Lets programme() find the new entry when the codes were read earlier. If they are read only
    // later, emplace keeps this entry and ignores the same code from the table.
    ownProgByKod_.emplace(v.value(QStringLiteral("KOD")).toString().toStdString(), id);
    return id;
}

void TMapping::RelinkZadaniaProgramWPI(const TExchangeTable& tasks)
{
    // Only file tasks with STATUS_WPI 1 are re-pointed; a NULL status counts as 0 and is skipped.
    relinkTasks(tasks, "ID_PROG", "PB_MAPOWANIE_WPI", [](const TExchangeTable& t, int r) { return IntOf(FileValue(t, r, "STATUS_WPI")) == 1; });
}

// ---- Financing sources, their types, paragraph groups ----

void TMapping::InsertMapowanieZrFin(const TExchangeTable& sources, int row, int ownId)
{
    insertPair("PB_MAPOWANIE_ZF", IntOf(FileValue(sources, row, "ID_ZRFIN")), ownId);
}

int TMapping::InsertZrFinFromFile(const TExchangeTable& sources, int row)
{
    context_.rights.RequireDictionary(TDictionary::Sources);
    QVariantMap v = fileValues(sources, row, {"PRZEPLYW", "KOD_ZRFIN", "SKROT", "NAZWA", "OPIS"});
    // The type id is the sender's, so it goes through the type pairs. Types must be paired before
    // the first source is added, or the source is stored with type 0.
    v.insert(QStringLiteral("ID_TYP"), PairedId("PB_MAPOWANIE_TYP_ZF", IntOf(FileValue(sources, row, "ID_TYP"))));
    const int id = insertReturningId(QStringLiteral("INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, SKROT, NAZWA, ID_TYP, OPIS)"
                                               " VALUES (0, :PRZEPLYW, :KOD_ZRFIN, :SKROT, :NAZWA, :ID_TYP, :OPIS) RETURNING ID_ZRFIN"), v);
    return id;
}

void TMapping::InsertMapowanieTypZrFin(const TExchangeTable& types, int row, int ownId)
{
    insertPair("PB_MAPOWANIE_TYP_ZF", IntOf(FileValue(types, row, "ID_TYP")), ownId);
}

int TMapping::InsertTypZrFinFromFile(const TExchangeTable& types, int row)
{
    context_.rights.RequireDictionary(TDictionary::SourceTypes);
    QVariantMap v = fileValues(types, row, {"KOD", "NAZWA", "RODZAJ"});
    const int id = insertReturningId(QStringLiteral("INSERT INTO PB_S_TYPY_ZRFIN (ID_TYP, KOD, NAZWA, RODZAJ) VALUES (0, :KOD, :NAZWA, :RODZAJ)"
                                               " RETURNING ID_TYP"), v);
    return id;
}

void TMapping::InsertMapowanieGrupaPar(const TExchangeTable& groups, int row, int ownId)
{
    insertPair("PB_MAPOWANIE_GPAR", IntOf(FileValue(groups, row, "ID_GRPAR")), ownId);
}

int TMapping::InsertGrupaParFromFile(const TExchangeTable& groups, int row)
{
    context_.rights.RequireDictionary(TDictionary::ParagraphGroups);
    QVariantMap v = fileValues(groups, row, {"PRZEPLYW", "KOD_GRPAR", "NAZWA", "DATA_OD", "DATA_DO", "KOD_R", "LEVEL_GRP", "UWAGI", "ROK_OD", "ROK_DO", "RODZAJ"});
    // A group added here is signed like a pair, with the first four characters of the login:
    // "operator" gives "oper". PARENT is written as 0, so the sender's parent id is not carried
    // over.
    v.insert(QStringLiteral("KOD_0"), context_.login.left(4));
    const int id = insertReturningId(QStringLiteral(
        "INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA, DATA_OD, DATA_DO, PARENT, KOD_R, LEVEL_GRP, KOD_0, UWAGI,"
        " ROK_OD, ROK_DO, RODZAJ) VALUES (0, :PRZEPLYW, :KOD_GRPAR, :NAZWA, :DATA_OD, :DATA_DO, 0, :KOD_R, :LEVEL_GRP, :KOD_0, :UWAGI,"
        " :ROK_OD, :ROK_DO, :RODZAJ) RETURNING ID_GRPAR"), v);
    return id;
}

// ---- Resolutions ----

void TMapping::InsertMapowanieUchwaly(const TExchangeTable& resolutions, int row, int ownId)
{
    // This class writes only the pair for a resolution, so `ownId` must be that of a row the
    // caller already has.
    insertPair("PB_MAPOWANIE_UCHWALY", IntOf(FileValue(resolutions, row, "ID_UCHWALY")), ownId);
}

}  // namespace tarvo::exchange
