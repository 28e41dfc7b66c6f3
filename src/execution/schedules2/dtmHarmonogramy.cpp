/*
 * Serves the unit schedules window from a chain of datasets: the unit selects its schedules, the
 * schedule its versions, and the version with the chosen flow its positions. Handlers on these
 * datasets check rights and version status before a write and fill in missing keys. Choosing a
 * flow builds the plan query from that flow's approved detail level, matches plan rows to
 * positions by a composed key and adds the missing positions. Commands that write several rows run
 * inside an Operation, which nests and lets the outermost scope commit or roll back. Create must
 * run before the window uses the module.
 */
#include "execution/schedules2/dtmHarmonogramy.h"
#include "platform/data/NumberFormat.h"

#include "core/SqlRoutines.h"
#include "core/signin/Rights.h"
#include "core/Utils.h"
#include "execution/schedules2/HarmVersionRules.h"
#include "dictionaries/units/UnitPeriod.h"
#include "platform/data/RowState.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <charconv>
#include <optional>

namespace tarvo::execution {

namespace {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

const char* const kMoneyFormat = "### ### ### ### ##0.00";
const char* const kMonthFields[] = {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "M11", "M12"};
// The key columns by type. A column the detail level does not use holds an empty text or 0 rather
// than NULL, and both positionDefaults and AddPositionsFromPlan write it that way.
const QStringList kTextKeys = {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("PAR"), QStringLiteral("PAR4")};
const QStringList kIntKeys = {QStringLiteral("ID_GR_PAR"), QStringLiteral("ID_GR_ZAD"), QStringLiteral("ID_ZADANIA"),
                              QStringLiteral("ID_GR_ZF"), QStringLiteral("ID_ZF")};
// Both INSERT statements for positions take this list and follow it with ten named values and
// twelve zeros for the months. A change of the order or number of columns has to be made in those
// VALUES lists too.
const char* const kPosColumns =
    "PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, PAR, PAR4, ID_GR_ZAD, ID_ZADANIA, ID_GR_ZF, ID_ZF, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12";

QString str(const DataSet& ds, const char* f) { return ds.FieldByName(f).AsString().trimmed(); }
int num(const DataSet& ds, const char* f) { return ds.FieldByName(f).AsInteger(); }

// Midnight of the day, so the version's date stamps carry no time of day.
QDateTime dayStamp(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

bool yes(const QString& text) { return ui::dialogs().confirm(text); }
bool yesIrreversible(const QString& text) { return ui::dialogs().confirmIrreversible(text); }

// A lock by another workstation with the shared message, anything else with its text.
void reportFailure(const db::DbError& e)
{
    if (e.is(db::ErrorKind::LockConflict)) ui::dialogs().warning(core::kLockMessage);
    else ui::dialogs().error(kOperationFailed + e.text());
}

// A key value as plan rows and positions both give it: integers as numbers, texts trimmed;
// then the separator.
void appendKeyPart(QString& key, const QVariant& v, bool integer)
{
    if (integer) {
        // The longest 64-bit value takes 20 characters with its sign, so the buffer cannot be too
        // short and the result needs no error check. NULL counts as 0, which makes a missing plan
        // key equal to the 0 stored in a position.
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, v.isNull() ? qint64(0) : v.toLongLong()).ptr;
        key += QLatin1StringView(digits, end);
    } else if (v.typeId() == QMetaType::QString) {
        // Reads the text inside the variant without copying it, as this runs for each key field of
        // each row.
        key += QStringView(*static_cast<const QString*>(v.constData())).trimmed();
    } else {
        key += v.toString().trimmed();
    }
    // Without a separator the parts "1", "23" and "12", "3" would give the same key.
    key += QChar(0x1f);
}

// The key fields of a dataset: index and whether the field holds integers.
std::vector<std::pair<int, bool>> keyFieldsOf(const QStringList& fields, const data::DataSet& ds)
{
    // The names are resolved once here, so that a loop over many rows works with indexes. The
    // integer test has to stay the same as in HarmKey, or plan and position keys would stop
    // matching.
    std::vector<std::pair<int, bool>> out;
    out.reserve(size_t(fields.size()));
    for (const QString& f : fields) {
        const data::Field& field = ds.FieldByName(f);
        out.emplace_back(field.Index(), field.DataType() == FieldType::Integer || field.DataType() == FieldType::LargeInt);
    }
    return out;
}

}  // namespace

QString AskApproveKlasB(const QString& klasBLabel, const QString& flowLabel)
{
    return QStringLiteral("Czy na pewno chcesz zatwierdzić szczegółowość: ") + klasBLabel + QStringLiteral(" w harmonogramach dla: ")
           + flowLabel + QStringLiteral("?") + kNieodwracalna;
}

QString AskKlasBNone(const QString& flowLabel)
{
    return QStringLiteral("Czy na pewno chcesz ustawić brak harmonogramów dla: ") + flowLabel + QStringLiteral("?") + kNieodwracalna;
}

// Carries its own warning about existing schedules in place of the shared ending the two questions
// above use.
QString AskUnapproveKlasB(const QString& flowLabel)
{
    return QStringLiteral("Czy na pewno chcesz odtwierdzić szczegółowość w harmonogramach dla: ") + flowLabel
           + QStringLiteral("?\r\n\r\nTa operacja powinna być wykonywana tylko w sytuacjach awaryjnych "
                            "i może spowodować błędy w istniejących harmonogramach!");
}

void SetupHarmUchwaly(data::QueryDataSet& q)
{
    q.Name = QStringLiteral("qryUchwaly");
    // The newest resolution comes first and so is the current row after opening; the closing
    // ID_UCHWALY keeps the order stable when the other columns are equal.
    q.SetSql(QStringLiteral("SELECT ID_UCHWALY, DATA_U, NR_U, DATA_UOD, KOLEJ_U, TYPSPR, PODTYP, STATUS, DATAROZP\n"
                                     "FROM PB_UCHWALY WHERE ROKB = :ROKB AND STATUS = 9\n"
                                     "ORDER BY DATA_U DESC, KOLEJ_U DESC, DATAROZP DESC, STATUS, ID_UCHWALY"));
    q.SetReadOnly(true);
    q.AddField(FieldDef::calculated(QStringLiteral("C_TYP"), FieldType::String, 128));
    q.OnCalcFields = [](DataSet& d) {
        const QString typ = str(d, "TYPSPR");
        // A subtype that is not in the list gives a negative index; the name then falls back to
        // the first entry for "PB" and to the second for other types.
        const int i = core::IndexOfPodtyp(num(d, "PODTYP"));
        const auto& types = core::PodtypyUchwal();
        const QString name = i >= 0 ? types[i].name : types[typ == QLatin1String("PB") ? 0 : 1].name;
        QString head = typ == QLatin1String("PB") ? QStringLiteral("Plan") : typ == QLatin1String("KP") ? QStringLiteral("Korekta") : QString();
        d.FieldByName("C_TYP").SetAsString(head + QStringLiteral(" - ") + name);
    };
}

void SetupHarmKlasBLabels(data::QueryDataSet& q)
{
    q.AddField(FieldDef::calculated(QStringLiteral("C_PRZEPLYW"), FieldType::String, 15));
    q.AddField(FieldDef::calculated(QStringLiteral("C_STATUS"), FieldType::String, 31));
    q.AddField(FieldDef::calculated(QStringLiteral("C_KLAS_B"), FieldType::String, 255));
    q.OnCalcFields = [](DataSet& d) {
        const QString klasB = str(d, "KLAS_B");
        d.FieldByName("C_PRZEPLYW").SetAsString(HarmPrzeplywLabel(str(d, "PRZEPLYW")));
        // The label follows the effective status, the same one the commands test, so a level that
        // does not parse is shown as not approved even if the row stores something else.
        d.FieldByName("C_STATUS").SetAsString(HarmKlasBStatusLabel(EffectiveKlasBStatus(num(d, "STATUS"), klasB)));
        d.FieldByName("C_KLAS_B").SetAsString(KlasBListText(klasB));
    };
    // Labels are set after opening, when the fields can be found by name.
    q.AfterOpen = [](DataSet& d) {
        d.FieldByName("C_PRZEPLYW").Def().displayLabel = QStringLiteral("Przepływ");
        d.FieldByName("C_STATUS").Def().displayLabel = QStringLiteral("Status");
        d.FieldByName("C_KLAS_B").Def().displayLabel = QStringLiteral("Szczegółowość");
    };
}

void SetupHarmPositionFields(data::QueryDataSet& q, std::function<std::optional<Decimal>(const data::DataSet&)> plan)
{
    // The three amounts are calculated and read-only: the plan looked up by key, the sum of the
    // months and their difference.
    for (const char* name : {"LU_PLAN", "C_SUM", "C_DIF"}) {
        FieldDef d = FieldDef::calculated(QLatin1String(name), FieldType::Decimal);
        d.displayFormat = QLatin1String(kMoneyFormat);
        d.readOnly = true;
        q.AddField(d);
    }
    q.AfterOpen = [](DataSet& d) {
        d.FieldByName("LU_PLAN").Def().displayLabel = QStringLiteral("Plan");
        d.FieldByName("C_SUM").Def().displayLabel = QStringLiteral("Suma miesięcy");
        d.FieldByName("C_DIF").Def().displayLabel = QStringLiteral("Różnica");
        for (int m = 1; m <= 12; ++m) {
            FieldDef& def = d.FieldByName(QStringLiteral("M%1").arg(m)).Def();
            def.displayFormat = QLatin1String(kMoneyFormat);
            def.displayLabel = core::MonthName(m);
        }
    };
    q.OnCalcFields = [plan = std::move(plan)](DataSet& d) {
        // The months are added as decimals with four places, so that twelve binary fractions do
        // not leave a stray remainder in the difference.
        Decimal sum(0, 4);
        for (const char* month : kMonthFields) sum += Decimal::fromDouble(d.FieldByName(month).AsFloat(), 4);
        const std::optional<Decimal> value = plan(d);
        // Without a plan amount LU_PLAN stays empty instead of showing 0, which tells a missing
        // plan row from a plan of zero.
        if (value) d.FieldByName("LU_PLAN").SetAsDecimal(*value);
        d.FieldByName("C_SUM").SetAsDecimal(sum);
        // Sum minus plan: twelve months of 100.00 against a plan of 1,000.00 give 200.00, and
        // months below the plan give a negative value. Without a plan the difference equals the
        // sum.
        d.FieldByName("C_DIF").SetAsDecimal(sum - value.value_or(Decimal(0, 4)));
    };
}

// Composes the text by which plan rows and positions are compared. Both sides must pass the same
// fields in the same order. For PRZEPLYW "D", DZIAL "801 " and an empty integer ID_ZADANIA the
// parts are "D", "801" and "0", each followed by the separator.
QString HarmKey(const QStringList& fields, const data::DataSet& ds, int row)
{
    QString k;
    k.reserve(64);
    for (const QString& f : fields) {
        const data::Field& field = ds.FieldByName(f);
        const bool integer = field.DataType() == FieldType::Integer || field.DataType() == FieldType::LargeInt;
        // A negative row means the current record, which is what calculated fields need; otherwise
        // the given row is read by index and the cursor stays where it is.
        appendKeyPart(k, row < 0 ? field.Value() : ds.ValueAt(row, field.Index()), integer);
    }
    return k;
}

QHash<QString, Decimal> HarmPlanByKey(const QStringList& fields, const data::DataSet& plan)
{
    // Maps the composed key to the plan amount, so that PlanValue finds it without a scan for each
    // position shown. If two plan rows had the same key, the later one would replace the earlier.
    QHash<QString, Decimal> byKey;
    const int value = plan.FieldByName("WARTOSC").Index();
    const std::vector<std::pair<int, bool>> keys = keyFieldsOf(fields, plan);
    const int rows = plan.RecordCount();
    byKey.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        QString k;
        k.reserve(64);
        for (const auto& [field, integer] : keys) appendKeyPart(k, plan.ValueAt(i, field), integer);
        byKey.insert(k, Decimal::fromDouble(plan.ValueAt(i, value).toDouble(), 4));
    }
    return byKey;
}

// Finds the level by scanning rows by index, not with Locate, since moving the current row would
// fire AfterScroll and change the boxes the window shows. A closed dataset or an absent flow
// returns found = false.
THarmLevel HarmLevelOf(const data::DataSet& levels, const QString& flow)
{
    THarmLevel l;
    if (!levels.Active()) return l;
    const int fp = levels.FieldByName("PRZEPLYW").Index();
    const int st = levels.FieldByName("STATUS").Index();
    const int kb = levels.FieldByName("KLAS_B").Index();
    for (int i = 0; i < levels.RecordCount(); ++i) {
        if (levels.ValueAt(i, fp).toString().trimmed() != flow) continue;
        l.found = true;
        l.klasB = levels.ValueAt(i, kb).toString().trimmed();
        // The effective status is what callers compare, so an unreadable level cannot pass as
        // approved here.
        l.status = EffectiveKlasBStatus(levels.ValueAt(i, st).toInt(), l.klasB);
        l.parts = ParseKlasB(l.klasB).parts;
        break;
    }
    return l;
}

bool HasUnapprovedLevel(const data::DataSet& levels)
{
    // No rows at all counts as unapproved: a year whose levels were not yet set up must not look
    // finished.
    if (!levels.Active() || levels.IsEmpty()) return true;
    const int st = levels.FieldByName("STATUS").Index();
    const int kb = levels.FieldByName("KLAS_B").Index();
    for (int i = 0; i < levels.RecordCount(); ++i)
        if (EffectiveKlasBStatus(levels.ValueAt(i, st).toInt(), levels.ValueAt(i, kb).toString()) == hkNiezatwierdzona) return true;
    return false;
}

// Works from the passed facts alone, without touching datasets or rights, so the same facts give
// the same state. EditState gathers them.
THarmEditState HarmEditRules(const THarmEditFacts& f)
{
    THarmEditState s;
    s.levelsEnabled = f.levelsRight;
    s.unapproveShown = f.serviceFunctions;
    // Every command that writes a schedule or a version of the unit needs the unit's write level
    // and the write level of the unit schedules themselves (a reader of them only looks).
    const bool unitWritable = f.unitLevel == core::rlReadWrite && f.writeRight;
    s.harmRemarksEditable = f.hasSchedule && unitWritable;
    s.unitWritable = unitWritable;
    // A schedule cannot be deleted from the resolution page, even with write rights.
    s.harmDelete = f.hasSchedule && unitWritable && !f.resolutionPage;
    // The ordinary page is usable in any case; the resolution page needs a current resolution to
    // attach a schedule to.
    const bool pageUsable = !f.resolutionPage || f.resolutionExists;
    s.naTenDzienEnabled = f.newRight && pageUsable && unitWritable;
    s.hasVersions = f.hasVersions;
    // Does not depend on pageUsable: a version already there stays editable while it is open,
    // whether or not a resolution is current.
    s.versionEditable = f.hasVersions && unitWritable && HarmVersionOpen(f.versionStatus);
    s.nowaWersja = f.newRight && pageUsable && unitWritable;
    s.kopiaWersji = s.nowaWersja && f.hasVersions;
    // Approving and archiving start from an editable version, so an approved or archived one
    // offers neither, whatever the rights.
    s.zatwierdz = s.versionEditable && f.approveRight;
    s.archiwum = s.versionEditable && f.archiveRight;
    return s;
}

// One operation: the outermost scope commits what the operations inside it wrote, or rolls all
// of it back when it ends without finishing.
class TdtmHarmonogramy::Operation {
public:
    // Must live in a scope that ends before a dependent refresh, because the depth drops in the
    // destructor and not in commit.
    explicit Operation(TdtmHarmonogramy& m) : m_(m) { ++m_.operationDepth_; }
    ~Operation()
    {
        // An inner scope that ends unfinished does not roll back by itself. The outer one has to
        // learn of the failure, which is why nested copying throws its error on.
        if (--m_.operationDepth_ == 0 && !done_) {
            // An exception leaving a destructor would end the program, so a failed rollback is
            // swallowed.
            try {
                m_.ctx_.DB->rollback();
            } catch (const db::DbError&) {
                // the transaction is gone either way
            }
        }
    }
    void commit()
    {
        done_ = true;
        // The depth still counts this scope. With two nested operations the inner commit sees 2
        // and merely marks itself done; the outer one sees 1 and commits the work of both.
        if (m_.operationDepth_ == 1) m_.ctx_.DB->commit();
    }

private:
    TdtmHarmonogramy& m_;
    bool done_ = false;
};

// The connection is dereferenced for each dataset before anything is checked, so ctx.DB must not
// be null and must outlive the module.
TdtmHarmonogramy::TdtmHarmonogramy(THarmonogramyContext ctx)
    : qryJB(*ctx.DB), qryUchwaly(*ctx.DB), qryHarm(*ctx.DB), qryHarmVer(*ctx.DB), qryHarmPos(*ctx.DB), qryHarmKlasB(*ctx.DB),
      qryPlan(*ctx.DB), ctx_(std::move(ctx))
{
    // The date source can be supplied by the caller; without one the workstation's date is used
    // for defaults and stamps.
    if (!ctx_.Today) ctx_.Today = [] { return QDate::currentDate(); };
    setupDatasets();
}

TdtmHarmonogramy::~TdtmHarmonogramy()
{
    // Details first, so that no master tells a closed detail to follow it.
    for (data::QueryDataSet* ds : {&qryPlan, &qryHarmPos, &qryHarmVer, &qryHarm, &qryHarmKlasB, &qryUchwaly, &qryJB}) {
        try {
            // A row still being edited is dropped, not posted: closing the module is not a request
            // to save.
            if (ds->IsEditing()) ds->Cancel();
            ds->Close();
        } catch (...) {
            // freed anyway
        }
    }
    // The links are cut before the members are destroyed, so no detail is left pointing at a
    // master that is already gone.
    qryHarmPos.SetMasterSource(nullptr, {}, {});
    qryHarmVer.SetMasterSource(nullptr, {}, {});
    qryHarm.SetMasterSource(nullptr, {}, {});
}

// Sets up statements, links and handlers without opening anything. Parameters and the opening
// order belong to Create, and the plan's statement to BuildPlanQuery.
void TdtmHarmonogramy::setupDatasets()
{
    qryJB.Name = QStringLiteral("qryJB");
    // The parameters of the unit condition are set in Create by SetUnitMeetsParams, which has to
    // happen before the query is opened.
    qryJB.SetSql(QStringLiteral("SELECT ID_JB, KOD_JB, TYP_JB, SKROT, NAZWA FROM PB_S_JB\nWHERE ") + dictionaries::UnitMeetsSql()
                 + QStringLiteral("\nORDER BY KOD_JB"));
    qryJB.SetReadOnly(true);
    qryJB.AfterOpen = [](DataSet& d) {
        d.FieldByName("KOD_JB").Def().displayLabel = QStringLiteral("Identyfikator");
        d.FieldByName("TYP_JB").Def().displayLabel = QStringLiteral("Typ");
        d.FieldByName("SKROT").Def().displayLabel = QStringLiteral("Skrót");
        d.FieldByName("NAZWA").Def().displayLabel = QStringLiteral("Nazwa jednostki");
    };

    SetupHarmUchwaly(qryUchwaly);
    // The schedule filter compares with the current resolution, so a move to another resolution
    // has to run the filter again.
    qryUchwaly.AfterScroll = [this](DataSet&) { refilterSchedules(); };

    qryHarm.Name = QStringLiteral("qryHarm");
    // The left join keeps schedules made for a day, which have no resolution. The newest schedule
    // comes first, with the higher id first on the same day.
    qryHarm.SetSql(QStringLiteral("SELECT h.ID_HARMONOGRAMY, h.DATA_H, h.ROKB, h.ID_JB, h.ID_UCHWALY, h.UWAGI,\n"
                                  "  CAST(u.NR_U AS VARCHAR(25)) AS LU_UCHWALY\n"
                                  "FROM PB_HARMONOGRAMY h\n"
                                  "LEFT JOIN PB_UCHWALY u ON u.ID_UCHWALY = h.ID_UCHWALY AND u.ROKB = h.ROKB\n"
                                  "WHERE h.ROKB = :ROKB AND h.ID_JB = :ID_JB\n"
                                  "ORDER BY h.DATA_H DESC, h.ID_HARMONOGRAMY DESC"));
    qryHarm.SetUpdateTable(QStringLiteral("PB_HARMONOGRAMY"), QStringLiteral("ID_HARMONOGRAMY"));
    // The id goes in as 0 and the stored one comes back through RETURNING; NewHarmonogram relies
    // on it to find the row again after a refresh.
    qryHarm.SetInsertSql(QStringLiteral("INSERT INTO PB_HARMONOGRAMY (ID_HARMONOGRAMY, DATA_H, ROKB, ID_JB, ID_UCHWALY)\n"
                                        "VALUES (0, :DATA_H, :ROKB, :ID_JB, :ID_UCHWALY) RETURNING ID_HARMONOGRAMY"));
    qryHarm.SetMasterSource(&qryJB, QStringLiteral("ID_JB"), QStringLiteral("ID_JB"));
    qryHarm.AfterOpen = [](DataSet& d) { d.FieldByName("DATA_H").Def().displayLabel = QStringLiteral("Data"); };
    // Takes effect while filtering is switched on by SetHarmKindFilter. Without a current
    // resolution no schedule passes, so day schedules with an empty ID_UCHWALY, which reads as 0,
    // do not slip in.
    qryHarm.OnFilterRecord = [this](DataSet& d) {
        const int u = currentResolution();
        return u != 0 && d.FieldByName("ID_UCHWALY").AsInteger() == u;
    };
    qryHarm.AfterInsert = [](DataSet& d) { d.FieldByName("ID_HARMONOGRAMY").SetAsInteger(0); };
    qryHarm.BeforePost = [this](DataSet& d) { scheduleDefaults(d); };
    qryHarm.BeforeEdit = [this](DataSet&) {
        if (!unitWritable()) throw data::Abort();
    };
    // A schedule with versions stays; one without goes after the navigator's confirmation.
    qryHarm.BeforeDelete = [this](DataSet&) {
        if (!unitWritable()) throw data::Abort();
        // The quick test on the loaded list comes first, but that list may be filtered by status.
        if (qryHarmVer.Active() && !qryHarmVer.IsEmpty()) throw data::Abort();
        // Counts in the database as well, because a schedule may hold versions the status filter
        // hides, such as archived ones. If the count itself fails, the deletion is refused too.
        const db::SqlResult n = core::QueryValue(*ctx_.DB,
                                                 QStringLiteral("SELECT COUNT(*) AS WARTOSC FROM PB_HARM_WERSJE WHERE ID_HARMONOGRAMY = :H"),
                                                 {{QStringLiteral("H"), currentSchedule()}});
        if (!n.ok() || n.value.toInt() > 0) throw data::Abort();
    };

    QString users;
    QString joins;
    // Adds a login, a name and a join for each of the four user columns. "ZATW" gives the alias
    // u_zatw, joined on w.ZATW_USER, with the fields LU_ZATW_LOGIN and LU_ZATW_NAME.
    for (const char* who : {"START", "LAST", "ZATW", "WYS"}) {
        const QString w = QLatin1String(who);
        const QString a = QStringLiteral("u_") + w.toLower();
        // First name and surname are cut to 36 characters before the cast, as a longer text would
        // make the cast fail instead of being shortened.
        users += QStringLiteral(",\n  %1.USERID AS LU_%2_LOGIN,"
                                " CAST(SUBSTRING(TRIM(COALESCE(%1.IMIE, '')) || ' ' || TRIM(COALESCE(%1.NAZWISKO, '')) FROM 1 FOR 36)"
                                " AS VARCHAR(36)) AS LU_%2_NAME")
                     .arg(a, w);
        // Left joins keep a version whose approver or other user is empty.
        joins += QStringLiteral("LEFT JOIN USER_ %1 ON %1.ID = w.%2_USER\n").arg(a, w);
    }
    qryHarmVer.Name = QStringLiteral("qryHarmVer");
    qryHarmVer.SetSql(QStringLiteral("SELECT w.ID_HARM_WERSJE, w.ID_HARMONOGRAMY, w.WERSJA, w.STATUS, w.START_DATE, w.START_USER,"
                                     " w.LAST_DATE, w.LAST_USER, w.ZATW_DATE, w.ZATW_USER, w.WYS_DATE, w.WYS_USER, w.UWAGI")
                      + users + QStringLiteral("\nFROM PB_HARM_WERSJE w\n") + joins
                      + QStringLiteral("WHERE w.ID_HARMONOGRAMY = :ID_HARMONOGRAMY\n"
                                       "ORDER BY w.ID_HARMONOGRAMY, w.WERSJA DESC"));
    qryHarmVer.SetUpdateTable(QStringLiteral("PB_HARM_WERSJE"), QStringLiteral("ID_HARM_WERSJE"));
    // STATUS is returned along with the id because the statement sets it to 1 itself; the posted
    // row then shows the stored status without another read.
    qryHarmVer.SetInsertSql(QStringLiteral(
        "INSERT INTO PB_HARM_WERSJE (ID_HARM_WERSJE, ID_HARMONOGRAMY, WERSJA, STATUS, START_DATE, START_USER, LAST_DATE, LAST_USER)\n"
        "VALUES (0, :ID_HARMONOGRAMY, :WERSJA, 1, :START_DATE, :START_USER, :LAST_DATE, :LAST_USER) RETURNING ID_HARM_WERSJE, STATUS"));
    // A version is never removed: its deletion archives it.
    qryHarmVer.SetDeleteSql(QStringLiteral("UPDATE PB_HARM_WERSJE SET STATUS = 10 WHERE ID_HARM_WERSJE = :OLD_ID_HARM_WERSJE"));
    qryHarmVer.SetMasterSource(&qryHarm, QStringLiteral("ID_HARMONOGRAMY"), QStringLiteral("ID_HARMONOGRAMY"));
    qryHarmVer.AddField(FieldDef::calculated(QStringLiteral("C_STATUS"), FieldType::String, 15));
    qryHarmVer.OnCalcFields = [](DataSet& d) {
        d.FieldByName("C_STATUS").SetAsString(HarmWersjaStatusLabel(num(d, "STATUS"), !d.FieldByName("WYS_DATE").IsNull(),
                                                                    !d.FieldByName("ZATW_DATE").IsNull()));
    };
    // An empty set with filtering on lets no version through, so the status list has to be set
    // before versions are expected to appear.
    qryHarmVer.OnFilterRecord = [this](DataSet& d) { return statusFilter_.contains(d.FieldByName("STATUS").AsInteger()); };
    qryHarmVer.AfterInsert = [](DataSet& d) { d.FieldByName("ID_HARM_WERSJE").SetAsInteger(0); };
    qryHarmVer.BeforePost = [this](DataSet& d) {
        // The edit locked the version and read it again: one another desk approved or archived
        // before that is not written.
        if (d.State() == data::DataSetState::Edit && num(d, "STATUS") != hwRobocza) {
            // The status was read again under the row lock, so a change made elsewhere is noticed
            // here even though BeforeEdit saw a working version.
            ui::dialogs().warning(kVersionClosedForSave);
            throw data::Abort();
        }
        versionDefaults(d);
    };
    qryHarmVer.BeforeEdit = [this](DataSet&) {
        // Stops the edit on the loaded status and rights before the user types anything; the later
        // check in BeforePost covers changes made meanwhile.
        if (!versionEditable()) throw data::Abort();
    };

    qryHarmPos.Name = QStringLiteral("qryHarmPos");
    // Needs two parameters: the version comes from the master link, the flow from SetPrzeplyw or
    // BuildPlanQuery. The joins that supply display codes are left joins, since a position may
    // carry 0 for a key its level does not use.
    qryHarmPos.SetSql(QStringLiteral("SELECT p.ID_HARM_POS, p.ID_HARM_WERSJE, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.ID_GR_PAR, p.PAR, p.PAR4,"
                                     " p.ID_GR_ZAD, p.ID_ZADANIA, p.ID_GR_ZF, p.ID_ZF,\n"
                                     "  p.M1, p.M2, p.M3, p.M4, p.M5, p.M6, p.M7, p.M8, p.M9, p.M10, p.M11, p.M12,\n"
                                     "  CAST(g.KOD_GRPAR AS VARCHAR(128)) AS LU_GR_PAR,\n"
                                     // One code per position: a task has a row per history version.
                                     "  CAST((SELECT FIRST 1 z.KOD_Z FROM PB_ZADANIA z WHERE z.ID_ZADANIA = p.ID_ZADANIA AND z.ID_UCHWALY >= 0"
                                     " ORDER BY z.DATAH_DO DESC, z.ID_ZHIST DESC) AS VARCHAR(128)) AS LU_ZADANIA,"
                                     " CAST(f.SKROT AS VARCHAR(128)) AS LU_ZF\n"
                                     "FROM PB_HARM_POS p\n"
                                     "LEFT JOIN PB_S_GRUPY_PAR_X g ON g.ID_GRPAR = p.ID_GR_PAR\n"
                                     "LEFT JOIN PB_S_ZRFIN f ON f.ID_ZRFIN = p.ID_ZF\n"
                                     "WHERE p.ID_HARM_WERSJE = :ID_HARM_WERSJE AND p.PRZEPLYW = :PRZEPLYW\n"
                                     "ORDER BY p.ID_HARM_WERSJE, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.ID_GR_PAR, p.PAR, p.PAR4,"
                                     " p.ID_GR_ZAD, p.ID_ZADANIA, p.ID_GR_ZF, p.ID_ZF"));
    qryHarmPos.SetUpdateTable(QStringLiteral("PB_HARM_POS"), QStringLiteral("ID_HARM_POS"));
    qryHarmPos.SetInsertSql(QStringLiteral("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, %1)\n"
                                           "VALUES (0, :ID_HARM_WERSJE, :PRZEPLYW, :DZIAL, :ROZDZIAL, :ID_GR_PAR, :PAR, :PAR4, :ID_GR_ZAD,"
                                           " :ID_ZADANIA, :ID_GR_ZF, :ID_ZF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) RETURNING ID_HARM_POS")
                                .arg(QLatin1String(kPosColumns)));
    qryHarmPos.SetMasterSource(&qryHarmVer, QStringLiteral("ID_HARM_WERSJE"), QStringLiteral("ID_HARM_WERSJE"));
    // The plan amount is looked up through this object's plan_ and matchFields_, so both must be
    // filled before the positions are opened.
    SetupHarmPositionFields(qryHarmPos, [this](const DataSet& d) { return PlanValue(d); });
    qryHarmPos.AfterInsert = [](DataSet& d) { d.FieldByName("ID_HARM_POS").SetAsInteger(0); };
    qryHarmPos.BeforePost = [this](DataSet& d) {
        // The defaults come first, because they may fill in the version id that the next call
        // locks.
        positionDefaults(d);
        requireVersionWorking(d.FieldByName("ID_HARM_WERSJE").AsInteger());
    };
    // Editing and inserting get the same guard: a working version in a unit the user may write.
    for (DataSet::Event* e : {&qryHarmPos.BeforeEdit, &qryHarmPos.BeforeInsert})
        *e = [this](DataSet&) {
            if (!versionEditable()) throw data::Abort();
        };
    qryHarmPos.BeforeDelete = [this](DataSet&) {
        if (!versionEditable()) throw data::Abort();
        // The lock is taken after the cheap local test and is held until the deletion commits, so
        // the version cannot be approved in between.
        requireVersionWorking(currentVersion());
    };

    qryHarmKlasB.Name = QStringLiteral("qryHarmKlasB");
    // POSITION turns the flows into 1 for "D", 2 for "W", 3 for "P" and 4 for "R", which gives
    // this order instead of the alphabetical one.
    qryHarmKlasB.SetSql(QStringLiteral("SELECT ROKB, PRZEPLYW, KLAS_B, STATUS FROM PB_HARM_KLAS_B WHERE ROKB = :ROKB\n"
                                       "ORDER BY POSITION(PRZEPLYW IN 'DWPR'), PRZEPLYW"));
    qryHarmKlasB.SetUpdateTable(QStringLiteral("PB_HARM_KLAS_B"), QStringLiteral("ROKB;PRZEPLYW"));
    SetupHarmKlasBLabels(qryHarmKlasB);
    // The rows for the flows are a fixed set: the dataset refuses both deletion and insertion, and
    // EnsureKlasBRows adds them by a statement of its own.
    qryHarmKlasB.BeforeDelete = [](DataSet&) { throw data::Abort(); };
    qryHarmKlasB.BeforeInsert = [](DataSet&) { throw data::Abort(); };
    // The boxes show the level of the current flow row, so they follow each move in this dataset.
    qryHarmKlasB.AfterScroll = [this](DataSet&) { ShowKlasBInBoxes(); };

    qryPlan.Name = QStringLiteral("qryPlan");
    qryPlan.SetReadOnly(true);
}

// Opens masters before details and sets parameters before each opening. The resolutions come
// before the schedules, whose filter asks for the current one. Positions and plan stay closed
// until a flow is chosen.
void TdtmHarmonogramy::Create()
{
    const QString& rokb = ctx_.Rokb;
    qryUchwaly.SetParam(QStringLiteral("ROKB"), rokb);
    qryUchwaly.Open();
    dictionaries::SetUnitMeetsParams(qryJB, dictionaries::TUnitPeriod::Year(rokb.toInt()));
    // The units the operator may read, as every unit list offers them: all of them with the
    // all-units right, else those of his unit rights (with "I_JB_RW", those he may write).
    if (ctx_.RightLevel && ctx_.UnitRightLevel && ctx_.RightLevel(core::kAllUnitsRight) != core::rlReadWrite) {
        // The filter is installed when both right functions are supplied and the all-units right
        // is below read-write; otherwise the list stays whole.
        const bool writableOnly = ctx_.RightLevel(QStringLiteral("I_JB_RW")) != core::rlNone;
        qryJB.OnFilterRecord = [this, writableOnly](DataSet& d) {
            const core::TRightLevel level = ctx_.UnitRightLevel(d.FieldByName("ID_JB").AsInteger());
            return writableOnly ? level == core::rlReadWrite : level > core::rlNone;
        };
        // Switched on before the query opens, so that the first current unit, which selects the
        // schedules, is already one the user may see.
        qryJB.SetFiltered(true);
        unitNeed_ = writableOnly ? dictionaries::TUnitNeed::Write : dictionaries::TUnitNeed::Read;
    }
    qryJB.Open();
    qryHarm.SetParam(QStringLiteral("ROKB"), rokb);
    qryHarm.Open();
    qryHarmVer.Open();
    qryHarmKlasB.SetParam(QStringLiteral("ROKB"), rokb);
    qryHarmKlasB.Open();
    // Comes after the opening, as it decides by whether the year returned any rows.
    EnsureKlasBRows();
    // Reading is no one's work: nothing is left open across the window's life.
    ctx_.DB->commit();
}

void TdtmHarmonogramy::EnsureKlasBRows()
{
    if (!qryHarmKlasB.IsEmpty()) return;
    // One operation covers all flows: if one insert fails, none of the rows is kept. A year that
    // already has at least one row is left alone.
    Operation op(*this);
    try {
        // Prepared once and bound again for each flow. A new row starts with an empty level and
        // status 1.
        db::Statement st(*ctx_.DB, QStringLiteral("INSERT INTO PB_HARM_KLAS_B (ROKB, PRZEPLYW, KLAS_B, STATUS) VALUES (:ROKB, :P, '', 1)"));
        for (const QString& flow : THarmFlows) {
            st.bind(QStringLiteral("ROKB"), ctx_.Rokb);
            st.bind(QStringLiteral("P"), flow);
            st.execute();
        }
        op.commit();
    } catch (const db::DbError& e) {
        // Another workstation made them at the same moment: theirs stand.
        if (!e.is(db::ErrorKind::UniqueViolation)) ui::dialogs().error(kOperationFailed + e.text());
    }
    data::RefreshDataSet(qryHarmKlasB);
}

// ---- current rows ------------------------------------------------------------------------------

int TdtmHarmonogramy::currentUnit() const
{
    // Here and in the three functions below, 0 stands for "no current row". A row just appended
    // also carries the id 0 until it is posted, so it does not count as a schedule or version yet.
    return qryJB.Active() && !qryJB.IsEmpty() ? qryJB.FieldByName("ID_JB").AsInteger() : 0;
}

int TdtmHarmonogramy::currentSchedule() const
{
    return qryHarm.Active() && !qryHarm.IsEmpty() ? qryHarm.FieldByName("ID_HARMONOGRAMY").AsInteger() : 0;
}

int TdtmHarmonogramy::currentVersion() const
{
    return qryHarmVer.Active() && !qryHarmVer.IsEmpty() ? qryHarmVer.FieldByName("ID_HARM_WERSJE").AsInteger() : 0;
}

int TdtmHarmonogramy::currentResolution() const
{
    return qryUchwaly.Active() && !qryUchwaly.IsEmpty() ? qryUchwaly.FieldByName("ID_UCHWALY").AsInteger() : 0;
}

// Without a right function the right counts as granted; with one, anything but rlNone will do,
// whereas writing schedules needs the full read-write level.
bool TdtmHarmonogramy::levelRight() { return !ctx_.RightLevel || ctx_.RightLevel(QStringLiteral("P_HJkb")) != core::rlNone; }

bool TdtmHarmonogramy::scheduleWriteRight() const
{
    return !ctx_.RightLevel || ctx_.RightLevel(QStringLiteral("P_HJ")) == core::rlReadWrite;
}

bool TdtmHarmonogramy::unitWritable()
{
    // Two rights have to meet: the one for unit schedules in general and the one for the current
    // unit. It follows the unit list, so the answer can change with each move there.
    return scheduleWriteRight() && (!ctx_.UnitRightLevel || ctx_.UnitRightLevel(currentUnit()) == core::rlReadWrite);
}

bool TdtmHarmonogramy::versionEditable()
{
    // Judges by the status as loaded. Writes of positions therefore check again with
    // requireVersionWorking, which reads and locks the row.
    if (currentVersion() == 0 || qryHarmVer.FieldByName("STATUS").AsInteger() != hwRobocza) return false;
    return unitWritable();
}

// ---- defaults of posted rows -------------------------------------------------------------------

void TdtmHarmonogramy::scheduleDefaults(DataSet& d)
{
    // Fills what the caller left empty and keeps what was set, so NewHarmonogram can give its own
    // date and resolution.
    if (d.FieldByName("DATA_H").IsNull()) d.FieldByName("DATA_H").SetAsDate(ctx_.Today());
    if (str(d, "ROKB").isEmpty()) d.FieldByName("ROKB").SetAsString(ctx_.Rokb);
    if (d.FieldByName("ID_JB").IsNull() || d.FieldByName("ID_JB").AsInteger() == 0) {
        // A schedule without a unit would belong to no list, so the post is stopped.
        if (currentUnit() == 0) throw data::Abort();
        d.FieldByName("ID_JB").SetAsInteger(currentUnit());
    }
}

void TdtmHarmonogramy::versionDefaults(DataSet& d)
{
    if (d.FieldByName("ID_HARMONOGRAMY").IsNull()) {
        if (currentSchedule() == 0) throw data::Abort();
        d.FieldByName("ID_HARMONOGRAMY").SetAsInteger(currentSchedule());
    }
    // The number is one above the highest in the schedule, counted in the database because the
    // status filter may hide versions: with 1 to 3 stored the next is 4, and the first is 1. An
    // edited row keeps its number.
    if (d.FieldByName("WERSJA").IsNull()) {
        const db::SqlResult r = core::QueryValue(*ctx_.DB,
                                                 QStringLiteral("SELECT MAX(WERSJA) AS WARTOSC FROM PB_HARM_WERSJE WHERE ID_HARMONOGRAMY = :H"),
                                                 {{QStringLiteral("H"), d.FieldByName("ID_HARMONOGRAMY").AsInteger()}});
        // If the highest number cannot be read, the post stops rather than guessing 1 and risking
        // a number already in use.
        if (!r.ok()) {
            ui::dialogs().error(kVersionNumberFailed + r.errorText);
            throw data::Abort();
        }
        d.FieldByName("WERSJA").SetAsInteger(r.value.isNull() ? 1 : r.value.toInt() + 1);
    }
    const QDateTime today = dayStamp(ctx_.Today());
    // The start stamp is written once, while the last-change stamp below is renewed with each
    // post.
    if (d.FieldByName("START_DATE").IsNull()) {
        d.FieldByName("START_DATE").SetAsDateTime(today);
        d.FieldByName("START_USER").SetAsInteger(ctx_.UserId);
    }
    d.FieldByName("LAST_DATE").SetAsDateTime(today);
    d.FieldByName("LAST_USER").SetAsInteger(ctx_.UserId);
}

void TdtmHarmonogramy::requireVersionWorking(int version)
{
    // The version as it stands now, locked until the position's write commits: another desk may
    // have approved or archived it since the window read it.
    db::Connection& conn = *ctx_.DB;
    // Returning normally is the one sign that the write may go on; the other paths leave by Abort
    // or by the original error.
    try {
        const std::optional<QVariantMap> row =
            data::LockRowState(conn, QStringLiteral("PB_HARM_WERSJE"), {QStringLiteral("ID_HARM_WERSJE")}, {version}, {QStringLiteral("STATUS")});
        // This path keeps the lock on purpose, so the status cannot change before the position is
        // stored.
        if (row && row->value(QStringLiteral("STATUS")).toInt() == hwRobocza) return;
        // Nothing is written: the version's lock goes at once, the row stays as the user left it.
        if (row) conn.rollback();
        ui::dialogs().warning(kVersionClosedForSave);
    } catch (const db::DbError& e) {
        // A lock held elsewhere is an ordinary event and gets the shared message; other database
        // errors go on to the caller.
        if (!e.is(db::ErrorKind::LockConflict)) throw;
        ui::dialogs().warning(core::kLockMessage);
    }
    throw data::Abort();
}

void TdtmHarmonogramy::positionDefaults(DataSet& d)
{
    if (d.FieldByName("ID_HARM_WERSJE").IsNull()) {
        // A position needs a version to belong to; with none current the post is stopped.
        if (currentVersion() == 0) throw data::Abort();
        d.FieldByName("ID_HARM_WERSJE").SetAsInteger(currentVersion());
    }
    if (str(d, "PRZEPLYW").isEmpty()) d.FieldByName("PRZEPLYW").SetAsString(flow_);
    // Empty keys become an empty text or 0, the same values AddPositionsFromPlan writes, so rows
    // from either path compare alike.
    for (const QString& f : kTextKeys)
        if (d.FieldByName(f).IsNull()) d.FieldByName(f).SetAsString(QString());
    for (const QString& f : kIntKeys)
        if (d.FieldByName(f).IsNull()) d.FieldByName(f).SetAsInteger(0);
}

// ---- lists and filters -------------------------------------------------------------------------

bool TdtmHarmonogramy::HasUnapprovedKlasB() { return HasUnapprovedLevel(qryHarmKlasB); }

THarmLevel TdtmHarmonogramy::Level(const QString& flow) { return HarmLevelOf(qryHarmKlasB, flow); }

void TdtmHarmonogramy::SetVersionStatusFilter(const QString& statusList)
{
    // Rebuilds the set before the filter runs again. The list "1, 20" gives 1 and 20; spaces are
    // trimmed and empty parts skipped, and an empty list hides all versions.
    statusFilter_.clear();
    for (const QString& s : statusList.split(QLatin1Char(','), Qt::SkipEmptyParts)) statusFilter_.insert(s.trimmed().toInt());
    qryHarmVer.SetFiltered(true);
    qryHarmVer.Refilter();
}

void TdtmHarmonogramy::RegisterKlasBBoxes(std::function<void(const TKlasBParts&)> showBoxes)
{
    // The boxes are shown at once, as the scroll events fired in Create came before any window was
    // registered.
    showBoxes_ = std::move(showBoxes);
    ShowKlasBInBoxes();
}

void TdtmHarmonogramy::ShowKlasBInBoxes()
{
    // boxes_ remembers what was shown last, and KlasBBoxClicked starts from it. It is cleared
    // first, so without a level row all boxes end up unticked.
    boxes_ = {};
    if (qryHarmKlasB.Active() && !qryHarmKlasB.IsEmpty()) boxes_ = ParseKlasB(str(qryHarmKlasB, "KLAS_B")).parts;
    if (showBoxes_) showBoxes_(boxes_);
}

void TdtmHarmonogramy::refilterSchedules()
{
    // The resolutions are opened before the schedules, so their first scroll arrives while qryHarm
    // is still closed and is ignored.
    if (!qryHarm.Active() || !qryHarm.Filtered()) return;
    qryHarm.Refilter();
    // The row that was current may have been filtered out; going to the first one gives the
    // versions a valid master.
    qryHarm.First();
}

void TdtmHarmonogramy::SetHarmKindFilter(int kind)
{
    kindFilter_ = kind;
    // Kind 1 shows the schedules of the current resolution; any other kind shows all of the unit's
    // schedules, including those made for resolutions.
    qryHarm.SetFiltered(kind == 1);
    if (qryHarm.Active()) qryHarm.First();
}

void TdtmHarmonogramy::refreshVersions(int locateId)
{
    // The number is taken before the refresh, which may lose the current row.
    const int wersja = currentVersion() ? qryHarmVer.FieldByName("WERSJA").AsInteger() : 0;
    data::RefreshDataSet(qryHarmVer);
    // The wanted id comes first, then the version number that was current, then the first row. The
    // id may be missing because the status filter hides a version whose status has just changed.
    if (locateId && qryHarmVer.Locate(QStringLiteral("ID_HARM_WERSJE"), locateId)) return;
    if (!wersja || !qryHarmVer.Locate(QStringLiteral("WERSJA"), wersja)) qryHarmVer.First();
}

// ---- plan and positions ------------------------------------------------------------------------

QString TdtmHarmonogramy::key(const DataSet& ds, int row) const { return HarmKey(matchFields_, ds, row); }

std::optional<Decimal> TdtmHarmonogramy::PlanValue(const DataSet& positions) const
{
    // No match fields means no plan is loaded, and an empty key would compare nothing.
    if (matchFields_.isEmpty()) return std::nullopt;
    // The row argument -1 asks for the current record, the one whose calculated fields are being
    // filled.
    const auto it = plan_.constFind(key(positions, -1));
    if (it == plan_.constEnd()) return std::nullopt;
    return *it;
}

void TdtmHarmonogramy::SetPrzeplyw(const QString& flow)
{
    // A month typed into the flow shown is stored before another flow is read; a refusal keeps
    // the flow and the row as typed.
    qryHarmPos.PostPending();
    flow_ = flow;
    // The parameter is set even when no plan is built, so an open list can be read again for the
    // new flow.
    qryHarmPos.SetParam(QStringLiteral("PRZEPLYW"), flow);
    // The plan's rebuild reads the positions again itself.
    if (qryHarmKlasB.Locate(QStringLiteral("PRZEPLYW"), flow) && currentVersion() != 0) BuildPlanQuery();
    else if (qryHarmPos.Active()) data::RefreshDataSet(qryHarmPos);
}

void TdtmHarmonogramy::BuildPlanQuery()
{
    if (currentVersion() == 0) return;
    // Everything of the previous flow or version is closed and cleared first. If the level then
    // turns out not to be approved, the positions stay closed and no old plan amounts remain.
    qryHarmPos.Close();
    qryPlan.Close();
    plan_.clear();
    matchFields_.clear();
    const THarmLevel level = Level(flow_);
    // Only an approved level defines which keys a position has, so a missing, open or "none" level
    // ends here without a plan.
    if (!level.found || level.status != hkZatwierdzona) return;
    // A schedule tied to a resolution takes the plan of that resolution; one made for a day takes
    // the year's plan as of its date. The two statements need different parameters, set just
    // below.
    const bool forResolution = !qryHarm.FieldByName("ID_UCHWALY").IsNull();
    const TPlanStatement st = BuildPlanStatement(level.parts, forResolution);
    qryPlan.SetSql(st.sql);
    if (forResolution) {
        qryPlan.SetParam(QStringLiteral("ID_UCHWALY"), qryHarm.FieldByName("ID_UCHWALY").AsInteger());
    } else {
        qryPlan.SetParam(QStringLiteral("ROKB"), ctx_.Rokb);
        qryPlan.SetParam(QStringLiteral("NA_DZIEN"), qryHarm.FieldByName("DATA_H").AsDate());
    }
    qryPlan.SetParam(QStringLiteral("PRZEPLYW"), flow_);
    qryPlan.SetParam(QStringLiteral("ID_JB"), currentUnit());
    qryPlan.Open();
    // Fields and amounts are in place before the positions open, because their calculated fields
    // call PlanValue as soon as rows are read.
    matchFields_ = KlasBMatchFields(level.parts);
    plan_ = HarmPlanByKey(matchFields_, qryPlan);
    qryHarmPos.SetParam(QStringLiteral("PRZEPLYW"), flow_);
    qryHarmPos.Open();
    // Comes last, since it compares the plan with the positions already open.
    AddPositionsFromPlan();
}

void TdtmHarmonogramy::AddPositionsFromPlan()
{
    // Only a version the user may edit takes the plan in; looking at another changes nothing.
    if (!qryPlan.Active() || !qryHarmPos.Active() || !versionEditable()) return;
    // The keys of the positions already stored. With this set, running the method again adds
    // nothing twice.
    QSet<QString> present;
    for (int i = 0; i < qryHarmPos.RecordCount(); ++i) present.insert(key(qryHarmPos, i));
    const int version = currentVersion();
    const int value = qryPlan.FieldByName("WARTOSC").Index();
    QStringList planFields;
    // The flow is left out because it is bound from flow_ for each row.
    for (const QString& f : matchFields_)
        if (f != QLatin1String("PRZEPLYW")) planFields << f;
    int added = 0;
    Operation op(*this);
    try {
        std::optional<db::Statement> insert;
        for (int i = 0; i < qryPlan.RecordCount(); ++i) {
            // Zero and negative plan amounts create no position. Of three plan rows with 500 for a
            // new key, 0, and 300 for a key already present, just the first is added.
            if (qryPlan.ValueAt(i, value).toDouble() <= 0) continue;
            const QString k = key(qryPlan, i);
            if (present.contains(k)) continue;
            // Recording the key at once keeps a second plan row with the same key from adding a
            // duplicate.
            present.insert(k);
            // Lock and statement are prepared at the first row that is really missing, so a list
            // already complete takes no lock on the version.
            if (!insert) {
                // Only while the version is still a working one, as it stands now.
                const std::optional<QVariantMap> v = data::LockRowState(*ctx_.DB, QStringLiteral("PB_HARM_WERSJE"),
                                                                        {QStringLiteral("ID_HARM_WERSJE")}, {version}, {QStringLiteral("STATUS")});
                // Leaving without commit lets the operation roll back, which also releases the
                // lock.
                if (!v || v->value(QStringLiteral("STATUS")).toInt() != hwRobocza) return;
                insert.emplace(*ctx_.DB, QStringLiteral("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, %1)\n"
                                                        "VALUES (0, :V, :PRZEPLYW, :DZIAL, :ROZDZIAL, :ID_GR_PAR, :PAR, :PAR4, :ID_GR_ZAD,"
                                                        " :ID_ZADANIA, :ID_GR_ZF, :ID_ZF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)")
                                             .arg(QLatin1String(kPosColumns)));
            }
            insert->bind(QStringLiteral("V"), version);
            insert->bind(QStringLiteral("PRZEPLYW"), flow_);
            // The neutral values are bound first and the plan's own fields over them; the reverse
            // order would wipe the keys. With a level of DZIAL and PAR, the two carry plan values
            // while the rest stay empty or 0.
            for (const QString& f : kTextKeys) insert->bind(f, QString());
            for (const QString& f : kIntKeys) insert->bind(f, 0);
            for (const QString& f : planFields) insert->bind(f, qryPlan.ValueAt(i, qryPlan.FieldByName(f).Index()));
            insert->execute();
            ++added;
        }
        op.commit();
    } catch (const db::DbError& e) {
        ui::dialogs().error(kPlanPositionsFailed + e.text());
        return;
    }
    // Read again after the commit, and only when rows were added, which avoids a needless reload
    // and keeps the cursor in place.
    if (added) data::RefreshDataSet(qryHarmPos);
}

// ---- schedules and versions --------------------------------------------------------------------

bool TdtmHarmonogramy::locateResolutionSchedule()
{
    // Finding the schedule also makes it current, and callers rely on that side effect.
    const int u = currentResolution();
    return u != 0 && qryHarm.Locate(QStringLiteral("ID_UCHWALY"), u);
}

void TdtmHarmonogramy::NewHarmonogram(int kind, const QVariant& date)
{
    if (currentUnit() == 0) return;
    QVariant idUchwaly;
    QDate day;
    QString question;
    if (kind == 0) {
        day = date.toDate();
        if (!day.isValid()) return;
        // A schedule for that day already exists: it has just become the current row, and no
        // second one is made.
        if (qryHarm.Locate(QStringLiteral("DATA_H"), day)) return;
        question = kAskNaDzien + day.toString(data::kDateFormat) + QStringLiteral("?");
    } else {
        // A year without an adopted resolution has nothing to schedule for.
        if (currentResolution() == 0) return;
        // A resolution likewise has one schedule per unit here; an existing one is selected
        // instead.
        if (locateResolutionSchedule()) return;
        idUchwaly = currentResolution();
        day = qryUchwaly.FieldByName("DATA_U").AsDate();
        question = kAskDoUchwaly + str(qryUchwaly, "NR_U") + QStringLiteral(" z dnia ") + day.toString(data::kDateFormat)
                   + QStringLiteral("?");
    }
    if (!yes(question)) return;
    const bool done = ui::runDataAction([&] {
        qryHarm.Append();
        qryHarm.FieldByName("DATA_H").SetAsDate(day);
        // For a day schedule the variant is still empty, so the column stays NULL, the mark by
        // which BuildPlanQuery later picks the plan as of a day. The unit and the year are filled
        // in by scheduleDefaults during the post.
        qryHarm.FieldByName("ID_UCHWALY").SetValue(idUchwaly);
        qryHarm.Post();
    });
    if (!done) {
        // A failed post leaves the appended row in edit mode; cancelling removes it so the list is
        // usable again.
        if (qryHarm.IsEditing()) qryHarm.Cancel();
        return;
    }
    // The id is read before the refresh, as the reload does not promise to keep the current row.
    const int id = qryHarm.FieldByName("ID_HARMONOGRAMY").AsInteger();
    data::RefreshDataSet(qryHarm);
    qryHarm.Locate(QStringLiteral("ID_HARMONOGRAMY"), id);
}

// Writes the row without committing and is meant to run inside the caller's Operation. The number
// follows the same rule as in versionDefaults, one above the highest stored.
int TdtmHarmonogramy::insertVersion(int schedule)
{
    const db::SqlResult r = core::QueryValue(*ctx_.DB,
                                             QStringLiteral("SELECT MAX(WERSJA) AS WARTOSC FROM PB_HARM_WERSJE WHERE ID_HARMONOGRAMY = :H"),
                                             {{QStringLiteral("H"), schedule}});
    // Turned into a database error so that createVersion handles it like a failed insert.
    if (!r.ok()) throw db::DbError::plain(kVersionNumberFailed + r.errorText);
    const int wersja = r.value.isNull() ? 1 : r.value.toInt() + 1;
    const QDateTime today = dayStamp(ctx_.Today());
    // The same date and user are bound to both the start and the last-change columns; a user id of
    // 0 is stored as NULL.
    return ctx_.DB
        ->scalar(QStringLiteral("INSERT INTO PB_HARM_WERSJE (ID_HARM_WERSJE, ID_HARMONOGRAMY, WERSJA, STATUS, START_DATE, START_USER,"
                                " LAST_DATE, LAST_USER)\n"
                                "VALUES (0, :H, :W, 1, :D, :U, :D, :U) RETURNING ID_HARM_WERSJE"),
                 {{QStringLiteral("H"), schedule},
                  {QStringLiteral("W"), wersja},
                  {QStringLiteral("D"), today},
                  {QStringLiteral("U"), ctx_.UserId ? QVariant(ctx_.UserId) : QVariant()}})
        .toInt();
}

int TdtmHarmonogramy::createVersion(int kind, const std::function<void(int)>& fill)
{
    // On the resolution page the schedule may not exist yet. It is looked up, or offered for
    // creation, before a version is attached; if the user declines and none is current, the
    // warning below follows.
    if (kind == 1 && !locateResolutionSchedule()) NewHarmonogram(1, {});
    if (currentSchedule() == 0) {
        ui::dialogs().warning(kBrakHarmDlaWersji);
        return 0;
    }
    int id = 0;
    {
        // The version and what fills it stand or fall together.
        Operation op(*this);
        try {
            id = insertVersion(currentSchedule());
            // The filling gets the new id and must throw a database error on failure, so that the
            // empty version is rolled back with it.
            if (fill) fill(id);
            op.commit();
        } catch (const db::DbError& e) {
            ui::dialogs().error(kNewVersionFailed + e.text());
            return 0;
        }
    }
    // The inner block has ended, so depth 0 means this was the outermost operation and its rows
    // are committed. Within a larger operation the refresh is left to the caller.
    if (operationDepth_ == 0) refreshVersions(id);
    return id;
}

int TdtmHarmonogramy::NewVersion(int kind) { return createVersion(kind, {}); }

int TdtmHarmonogramy::newestApprovedVersion()
{
    // Searches all schedules of the current unit, not just the current one: the latest schedule
    // date decides, then the highest version number. The result is 0 when nothing is approved.
    return ctx_.DB
        ->scalar(QStringLiteral("SELECT FIRST 1 w.ID_HARM_WERSJE FROM PB_HARM_WERSJE w\n"
                                "JOIN PB_HARMONOGRAMY h ON h.ID_HARMONOGRAMY = w.ID_HARMONOGRAMY\n"
                                "WHERE w.STATUS = 20 AND h.ID_JB = :JB\n"
                                "ORDER BY h.DATA_H DESC, w.WERSJA DESC"),
                 {{QStringLiteral("JB"), currentUnit()}})
        .toInt();
}

void TdtmHarmonogramy::copyPositions(int source, int target)
{
    // One bound statement: the rows never travel through the workstation.
    const QString cols = QLatin1String(kPosColumns);
    // The same column list serves the INSERT and the SELECT, so the values stay aligned, months
    // included. Rows the target already holds are not removed, so the new-version commands pass a
    // version just created.
    ctx_.DB->execute(QStringLiteral("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, %1)\n"
                                    "SELECT 0, :T, %1 FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :S")
                         .arg(cols),
                     {{QStringLiteral("T"), target}, {QStringLiteral("S"), source}});
}

void TdtmHarmonogramy::CopyFromApprovedVersion(int targetVersion)
{
    Operation op(*this);
    try {
        const int source = newestApprovedVersion();
        // Copying a version onto itself would double its positions.
        if (source != 0 && source != targetVersion) copyPositions(source, targetVersion);
        op.commit();
    } catch (const db::DbError& e) {
        ui::dialogs().error(kCopyFailed + e.text());
        // The depth includes this operation, so more than 1 means a surrounding one, which must
        // see the error to avoid committing a half-filled version. On its own the message is
        // enough.
        if (operationDepth_ > 1) throw;
    }
}

void TdtmHarmonogramy::CopyVersion(int sourceVersion, int targetVersion)
{
    Operation op(*this);
    try {
        copyPositions(sourceVersion, targetVersion);
        op.commit();
    } catch (const db::DbError& e) {
        ui::dialogs().error(kCopyFailed + e.text());
        if (operationDepth_ > 1) throw;
        return;
    }
    // Only the shown version's list changes.
    if (operationDepth_ == 0 && qryHarmPos.Active() && targetVersion == currentVersion()) data::RefreshDataSet(qryHarmPos);
}

// Copying and approving work on stored rows, so a month still being typed has to be saved first.
// False means the save was refused, and the commands then stop before their question.
bool TdtmHarmonogramy::postPositions() { return ui::runDataAction([this] { qryHarmPos.PostPending(); }); }

void TdtmHarmonogramy::NowaWersja(int kind)
{
    if (!unitWritable() || !postPositions() || !yes(kAskNowaWersja)) return;
    // No approved version: an empty one, filled from the plan when its positions are shown.
    createVersion(kind, [this](int id) {
        // The new version has status 1 and cannot be its own source, as the search takes status
        // 20.
        const int source = newestApprovedVersion();
        if (source != 0) copyPositions(source, id);
    });
}

void TdtmHarmonogramy::KopiaWersji(int kind)
{
    if (!unitWritable() || !postPositions() || !yes(kAskKopiaWersji)) return;
    // Remembered before createVersion, which may move to the resolution's schedule and with it
    // change the current version.
    const int source = currentVersion();
    if (source == 0) return;
    createVersion(kind, [this, source](int id) { copyPositions(source, id); });
}

void TdtmHarmonogramy::ZatwierdzWersje()
{
    // The id is held from the start, so questions and updates refer to the same version.
    const int chosen = currentVersion();
    if (chosen == 0 || !versionEditable() || !postPositions()) return;
    if (!yesIrreversible(kAskZatwierdzWersje)) return;
    const int schedule = currentSchedule();
    const QVariantMap ids{{QStringLiteral("H"), schedule}, {QStringLiteral("V"), chosen}};
    // A schedule keeps one approved version. If another one holds that status, a second
    // confirmation is asked before it is replaced.
    const db::SqlResult other = core::QueryValue(
        *ctx_.DB,
        QStringLiteral("SELECT COUNT(*) AS WARTOSC FROM PB_HARM_WERSJE WHERE ID_HARMONOGRAMY = :H AND STATUS = 20 AND ID_HARM_WERSJE <> :V"),
        ids);
    if (!other.ok()) {
        if (other.status == db::SqlResult::Status::Error) ui::dialogs().error(kOperationFailed + other.errorText);
        return;
    }
    if (other.value.toInt() > 0 && !yesIrreversible(kAskZmienZatwierdzona)) return;
    {
        // Both versions change in one transaction: a lock on either leaves both as they were.
        Operation op(*this);
        try {
            QVariantMap p = ids;
            p.insert(QStringLiteral("D"), dayStamp(ctx_.Today()));
            p.insert(QStringLiteral("U"), ctx_.UserId ? QVariant(ctx_.UserId) : QVariant());
            // The former approved version goes back to working status and loses its approval
            // stamp. If version 3 had status 20 and version 4 is chosen, 3 becomes 1 and 4 becomes
            // 20.
            ctx_.DB->execute(QStringLiteral("UPDATE PB_HARM_WERSJE SET STATUS = 1, ZATW_DATE = NULL, ZATW_USER = NULL, LAST_DATE = :D,"
                                            " LAST_USER = :U\n"
                                            "WHERE ID_HARMONOGRAMY = :H AND STATUS = 20 AND ID_HARM_WERSJE <> :V"),
                             p);
            ctx_.DB->execute(QStringLiteral("UPDATE PB_HARM_WERSJE SET STATUS = 20, ZATW_DATE = :D, ZATW_USER = :U, LAST_DATE = :D,"
                                            " LAST_USER = :U\n"
                                            "WHERE ID_HARM_WERSJE = :V AND ID_HARMONOGRAMY = :H"),
                             p);
            op.commit();
        } catch (const db::DbError& e) {
            reportFailure(e);
            // Leaving here ends the operation without commit, so the first update is undone along
            // with the second.
            return;
        }
    }
    // Runs after the operation has closed, and asks for the approved version by id, as the list
    // may have changed around it.
    refreshVersions(chosen);
}

void TdtmHarmonogramy::PrzeniesDoArchiwum()
{
    const int chosen = currentVersion();
    // An approved version is not editable, so it cannot be archived directly.
    if (chosen == 0 || !versionEditable() || !postPositions()) return;
    if (!yesIrreversible(kAskArchiwum)) return;
    {
        Operation op(*this);
        try {
            ctx_.DB->execute(QStringLiteral("UPDATE PB_HARM_WERSJE SET STATUS = 10, LAST_DATE = :D, LAST_USER = :U WHERE ID_HARM_WERSJE = :V"),
                             {{QStringLiteral("V"), chosen},
                              {QStringLiteral("D"), dayStamp(ctx_.Today())},
                              {QStringLiteral("U"), ctx_.UserId ? QVariant(ctx_.UserId) : QVariant()}});
            op.commit();
        } catch (const db::DbError& e) {
            reportFailure(e);
            return;
        }
    }
    // No id is asked for, because the status filter may now hide the archived version; the
    // selection then falls to the first row.
    refreshVersions();
}

void TdtmHarmonogramy::HarmonogramNaTenDzien(int kind, const QDate& day)
{
    // The rule is tested again at the moment of the command, since rights or the current unit may
    // differ from when the button was enabled.
    if (!EditState(kind).naTenDzienEnabled) return;
    // The day matters for kind 0; for a resolution the date comes from the resolution itself.
    NewHarmonogram(kind, kind == 0 ? QVariant(day) : QVariant());
}

// ---- detail levels -----------------------------------------------------------------------------

bool TdtmHarmonogramy::editLevel(const std::function<void(DataSet&)>& change)
{
    const bool done = ui::runDataAction([&] {
        qryHarmKlasB.Edit();
        change(qryHarmKlasB);
        qryHarmKlasB.Post();
    });
    // After a failed post the change is dropped, so the dataset does not stay in edit mode with a
    // value that was refused.
    if (!done && qryHarmKlasB.IsEditing()) qryHarmKlasB.Cancel();
    // Runs on success and on failure, so the boxes show what the row holds and not what was
    // clicked.
    ShowKlasBInBoxes();
    return done;
}

void TdtmHarmonogramy::KlasBBoxClicked(int part, bool checked)
{
    // Here the part is an index from 0 to kKlasBPartCount - 1. A level already approved or set to
    // none takes no clicks.
    if (part < 0 || part >= kKlasBPartCount || qryHarmKlasB.IsEmpty() || !levelRight()
        || EffectiveKlasBStatus(num(qryHarmKlasB, "STATUS"), str(qryHarmKlasB, "KLAS_B")) != hkNiezatwierdzona) {
        // The click has already changed the box on screen; showing the level again puts it back.
        ShowKlasBInBoxes();
        return;
    }
    TKlasBParts parts = boxes_;
    parts[size_t(part)] = checked;
    // The rules see which box was clicked, so they can adjust the others to it before the level
    // text is composed.
    parts = ApplyKlasBBoxRules(parts, part);
    const QString klasB = ComposeKlasB(parts);
    editLevel([&](DataSet& d) { d.FieldByName("KLAS_B").SetAsString(klasB); });
}

void TdtmHarmonogramy::ApproveKlasB()
{
    if (qryHarmKlasB.IsEmpty() || !levelRight()) return;
    const QString klasB = str(qryHarmKlasB, "KLAS_B");
    if (EffectiveKlasBStatus(num(qryHarmKlasB, "STATUS"), klasB) != hkNiezatwierdzona) return;
    // A level with an unknown token still counts as not approved, so it gets this far; naming the
    // token here keeps it from being stored as approved.
    const TKlasBParse parsed = ParseKlasB(klasB);
    if (!parsed.ok()) {
        ui::dialogs().warning(kKlasBUnknownToken + parsed.unknownToken);
        return;
    }
    if (!yesIrreversible(AskApproveKlasB(KlasBLabel(parsed.parts), HarmPrzeplywLabel(str(qryHarmKlasB, "PRZEPLYW"))))) return;
    editLevel([](DataSet& d) { d.FieldByName("STATUS").SetAsInteger(hkZatwierdzona); });
}

void TdtmHarmonogramy::SetKlasBNone()
{
    if (qryHarmKlasB.IsEmpty() || !levelRight()) return;
    if (EffectiveKlasBStatus(num(qryHarmKlasB, "STATUS"), str(qryHarmKlasB, "KLAS_B")) != hkNiezatwierdzona) return;
    if (!yesIrreversible(AskKlasBNone(HarmPrzeplywLabel(str(qryHarmKlasB, "PRZEPLYW"))))) return;
    editLevel([](DataSet& d) {
        // Status and level change in one post, so the row is not stored as "none" with parts still
        // listed.
        d.FieldByName("STATUS").SetAsInteger(hkBrak);
        d.FieldByName("KLAS_B").SetAsString(QString());
    });
}

void TdtmHarmonogramy::UnapproveKlasB()
{
    // Unlike the other rights, a missing service function means refusal, not consent.
    if (qryHarmKlasB.IsEmpty() || !ctx_.ServiceFunctions || !ctx_.ServiceFunctions()) return;
    // Tests the stored status, not the effective one: a row stored as approved with an unreadable
    // level would otherwise count as open already and could not be reset.
    if (num(qryHarmKlasB, "STATUS") == hkNiezatwierdzona) return;
    if (!yes(AskUnapproveKlasB(HarmPrzeplywLabel(str(qryHarmKlasB, "PRZEPLYW"))))) return;
    // The level text is kept, so the boxes show the former choice and can be changed from there.
    editLevel([](DataSet& d) { d.FieldByName("STATUS").SetAsInteger(hkNiezatwierdzona); });
}

// ---- what the window may do --------------------------------------------------------------------

THarmEditState TdtmHarmonogramy::EditState(int kind)
{
    THarmEditFacts f;
    auto granted = [this](const QString& code) { return !ctx_.RightLevel || ctx_.RightLevel(code) != core::rlNone; };
    f.levelsRight = granted(QStringLiteral("P_HJkb"));
    f.newRight = granted(kHarmNewRight);
    f.approveRight = granted(kHarmApproveRight);
    f.archiveRight = granted(kHarmArchiveRight);
    f.writeRight = scheduleWriteRight();
    f.serviceFunctions = ctx_.ServiceFunctions && ctx_.ServiceFunctions();
    // Without a unit nothing may be written, even when no right function is supplied; with a unit
    // and no function the full level applies.
    f.unitLevel = currentUnit() == 0 ? core::rlNone : ctx_.UnitRightLevel ? ctx_.UnitRightLevel(currentUnit()) : core::rlReadWrite;
    f.resolutionPage = kind == 1;
    f.resolutionExists = currentResolution() != 0;
    f.hasSchedule = currentSchedule() != 0;
    // Judged by the list as filtered: a schedule whose versions are all hidden counts as having
    // none.
    f.hasVersions = currentVersion() != 0;
    f.versionStatus = f.hasVersions ? qryHarmVer.FieldByName("STATUS").AsInteger() : 0;
    return HarmEditRules(f);
}

}  // namespace tarvo::execution
