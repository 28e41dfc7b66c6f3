/*
 * Reads and stores sets of group indicators, the indicators in each set, and the assignments of
 * those indicators to an item and year. Sets and indicators are two linked datasets edited row by
 * row through the shared edit protocol, with hooks that fill new rows and clear dependent rows
 * before a delete. Assignments take another path: they are read in one go, remembered as read, and
 * later compared with the grid's cells to decide what to insert, update or delete. The remembered
 * rows belong to one set at a time, so Assignments should be called for a set before
 * SaveAssignments is.
 */
#include "multiyear/groupindicators/dtmWskGrupowe.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/EditProtocol.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

namespace tarvo::multiyear {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Closed or empty data, a missing field and a null all give 0, which the callers use as "no row".
int intOf(const data::DataSet& d, const char* field)
{
    if (!d.Active() || d.IsEmpty()) return 0;
    const data::Field* f = d.FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// Rows deleted ahead of the row the protocol deletes, in its transaction: a refusal takes back
// what went before it, and a lock conflict shows the shared message.
void deleteAhead(db::Connection& c, const QString& sql, const QVariantMap& key)
{
    try {
        c.execute(sql, key);
    } catch (const db::DbError& e) {
        // The rollback comes before the message, so no transaction stays open while the user reads
        // it. Abort then stops the delete without a second message; other errors go on to the
        // caller.
        c.rollback();
        if (!e.is(db::ErrorKind::LockConflict)) throw;
        ui::dialogs().warning(core::kLockMessage);
        throw data::Abort();
    }
}

}  // namespace

// Names and values that each new set starts with; the insert statement of the sets has room for
// exactly these two.
const TdtmWskGrupowe::TStartingIndicator TdtmWskGrupowe::kNewSetIndicators[2] = {
    {"Wskaźnik PKB 2012", 104.8},
    {"Wskaźnik CPI 2012", 102.5},
};

TdtmWskGrupowe::TdtmWskGrupowe(core::TdtmMain& main, int firstYear)
    : qryPB_WPF_ZESTAWY_WSK(main.DB), qryPB_WPF_WSKAZNIK_GRUPOWY(main.DB), main_(main), firstYear_(firstYear)
{
    data::QueryDataSet& sets = qryPB_WPF_ZESTAWY_WSK;
    sets.Name = s("qryPB_WPF_ZESTAWY_WSK");
    sets.SetSql(s("SELECT ID_ZW, NAZWA_ZESTAWU, ROK FROM PB_WPF_ZESTAWY_WSK ORDER BY NAZWA_ZESTAWU, ID_ZW"));
    dictionaries::TEditHooks setHooks;
    setHooks.afterInsert = [this](data::DataSet& d) {
        // The 0 only fills the key until the row is stored; the insert statement returns the
        // number really drawn. ROK is a text column, hence the conversion.
        d.FieldByName(s("ID_ZW")).SetValue(0);
        d.FieldByName(s("ROK")).SetValue(QString::number(firstYear_));
    };
    // The set's assignments and indicators go with it, in the delete's transaction.
    setHooks.beforeDelete = [this](data::DataSet& d) {
        const QVariantMap key{{s("Z"), d.FieldByName(s("ID_ZW")).Value()}};
        // Assignments refer to indicators by ID_WG, so they go first, then the indicators, and the
        // protocol deletes the set's own row last.
        deleteAhead(main_.DB, s("DELETE FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_ZW = :Z"), key);
        deleteAhead(main_.DB, s("DELETE FROM PB_WPF_WSKAZNIK_GRUPOWY WHERE ID_ZW = :Z"), key);
    };
    // A new set and its two starting indicators are one statement: all stored or none, the set's
    // key the one its insert drew.
    sets.SetInsertSql(s("EXECUTE BLOCK (NAZWA VARCHAR(252) CHARACTER SET WIN1250 = :NAZWA_ZESTAWU,"
                        " ROK CHAR(4) CHARACTER SET WIN1250 = :ROK,"
                        " N1 VARCHAR(252) CHARACTER SET WIN1250 = :N1, W1 DOUBLE PRECISION = :W1,"
                        " N2 VARCHAR(252) CHARACTER SET WIN1250 = :N2, W2 DOUBLE PRECISION = :W2)"
                        " RETURNS (ID_ZW INTEGER) AS BEGIN"
                        " INSERT INTO PB_WPF_ZESTAWY_WSK (ID_ZW, NAZWA_ZESTAWU, ROK) VALUES (0, :NAZWA, :ROK) RETURNING ID_ZW INTO :ID_ZW;"
                        " INSERT INTO PB_WPF_WSKAZNIK_GRUPOWY (ID_WG, ID_ZW, NAZWA_WSKAZNIKA, WARTOSC_WSKAZNIKA) VALUES (0, :ID_ZW, :N1, :W1);"
                        " INSERT INTO PB_WPF_WSKAZNIK_GRUPOWY (ID_WG, ID_ZW, NAZWA_WSKAZNIKA, WARTOSC_WSKAZNIKA) VALUES (0, :ID_ZW, :N2, :W2);"
                        " SUSPEND; END"));
    // These four parameters are not columns of the set's query, so no field of the edited row can
    // supply them.
    sets.SetParam(s("N1"), s(kNewSetIndicators[0].name));
    sets.SetParam(s("W1"), kNewSetIndicators[0].value);
    sets.SetParam(s("N2"), s(kNewSetIndicators[1].name));
    sets.SetParam(s("W2"), kNewSetIndicators[1].value);
    dictionaries::BindEditProtocol(sets, {s("PB_WPF_ZESTAWY_WSK"), s("ID_ZW"), {}, true, {}, true, true}, setHooks);

    data::QueryDataSet& groups = qryPB_WPF_WSKAZNIK_GRUPOWY;
    groups.Name = s("qryPB_WPF_WSKAZNIK_GRUPOWY");
    groups.SetSql(s("SELECT ID_WG, ID_ZW, NAZWA_WSKAZNIKA, WARTOSC_WSKAZNIKA FROM PB_WPF_WSKAZNIK_GRUPOWY"
                    " WHERE ID_ZW = :ID_ZW ORDER BY ID_ZW, ID_WG"));
    // The indicators shown are those of the current set: its ID_ZW feeds the :ID_ZW of the query
    // above.
    groups.SetMasterSource(&sets, s("ID_ZW"), s("ID_ZW"));
    dictionaries::TEditHooks groupHooks;
    groupHooks.afterInsert = [this](data::DataSet& d) {
        d.FieldByName(s("ID_ZW")).SetValue(CurrentSet());
        d.FieldByName(s("WARTOSC_WSKAZNIKA")).SetValue(100.0);
    };
    // The indicator's assignments go with it; the forecast's indicators that carry its id stay.
    groupHooks.beforeDelete = [this](data::DataSet& d) {
        deleteAhead(main_.DB, s("DELETE FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_WG = :G"), {{s("G"), d.FieldByName(s("ID_WG")).Value()}});
    };
    dictionaries::BindEditProtocol(groups, {s("PB_WPF_WSKAZNIK_GRUPOWY"), s("ID_WG"), s("ID_WG"), true, {}, true, true}, groupHooks);
    // The handler already in place is copied into the lambda before the assignment replaces it,
    // and runs first; without that its work on opening would be lost.
    groups.AfterOpen = [prepare = groups.AfterOpen](data::DataSet& d) {
        if (prepare) prepare(d);
        d.FieldByName(s("WARTOSC_WSKAZNIKA")).Def().displayFormat = s("0.00%");
    };
}

void TdtmWskGrupowe::Open()
{
    // The set list opens first because the indicators take their key from its current row; Close
    // goes the other way round.
    qryPB_WPF_ZESTAWY_WSK.Open();
    qryPB_WPF_WSKAZNIK_GRUPOWY.Open();
}

void TdtmWskGrupowe::Close()
{
    qryPB_WPF_WSKAZNIK_GRUPOWY.Close();
    qryPB_WPF_ZESTAWY_WSK.Close();
}

int TdtmWskGrupowe::CurrentSet() const
{
    const data::DataSet& d = qryPB_WPF_ZESTAWY_WSK;
    // A set still being inserted has no key of its own yet, so it counts as none.
    return d.State() == data::DataSetState::Insert ? 0 : intOf(d, "ID_ZW");
}

int TdtmWskGrupowe::CurrentGroup() const
{
    const data::DataSet& d = qryPB_WPF_WSKAZNIK_GRUPOWY;
    return d.State() == data::DataSetState::Insert ? 0 : intOf(d, "ID_WG");
}

double TdtmWskGrupowe::CurrentGroupValue() const
{
    const data::DataSet& d = qryPB_WPF_WSKAZNIK_GRUPOWY;
    // An indicator being inserted gives 0 here too, even though its field already holds the
    // starting 100.
    if (!CurrentGroup()) return 0;
    const data::Field* f = d.FindField(QStringLiteral("WARTOSC_WSKAZNIKA"));
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

std::vector<TdtmWskGrupowe::TListEntry> TdtmWskGrupowe::SetList()
{
    // A statement of its own leaves the current row of the edited dataset where it is; the value
    // of an entry is unused for sets and stays 0.
    std::vector<TListEntry> out;
    db::Statement st(main_.DB, s("SELECT ID_ZW, NAZWA_ZESTAWU FROM PB_WPF_ZESTAWY_WSK ORDER BY NAZWA_ZESTAWU, ID_ZW"));
    st.execute();
    while (st.next()) out.push_back({st.value(0).toInt(), st.value(1).toString(), 0});
    return out;
}

std::vector<TdtmWskGrupowe::TListEntry> TdtmWskGrupowe::GroupList(int idZw)
{
    std::vector<TListEntry> out;
    db::Statement st(main_.DB, s("SELECT ID_WG, NAZWA_WSKAZNIKA, WARTOSC_WSKAZNIKA FROM PB_WPF_WSKAZNIK_GRUPOWY WHERE ID_ZW = :Z ORDER BY ID_ZW, ID_WG"));
    st.bind(s("Z"), idZw);
    st.execute();
    while (st.next()) out.push_back({st.value(0).toInt(), st.value(1).toString(), st.isNull(2) ? 0.0 : st.value(2).toDouble()});
    return out;
}

TdtmWskGrupowe::~TdtmWskGrupowe() = default;

// Reads the assignments of a set and makes them the "as read" state that SaveAssignments compares
// with, replacing that of the set read before.
std::vector<TGroupAssignment> TdtmWskGrupowe::Assignments(int idZw)
{
    std::vector<TGroupAssignment> out;
    data::LoadedRows::Renew(loaded_, main_.DB, s("PB_WPF_WSKAZNIKI_W_GRUPIE"), {s("ID_WWG")}, {s("ID_WG"), s("ID_POZ_WPF"), s("ROK")});
    loadedSet_ = idZw;
    db::Statement st(main_.DB, s("SELECT a.ID_POZ_WPF, a.ROK, a.ID_WG, g.WARTOSC_WSKAZNIKA, a.ID_WWG FROM PB_WPF_WSKAZNIKI_W_GRUPIE a"
                                 " JOIN PB_WPF_WSKAZNIK_GRUPOWY g ON g.ID_WG = a.ID_WG"
                                 " WHERE a.ID_ZW = :Z ORDER BY a.ID_ZW, a.ID_POZ_WPF, a.ROK"));
    st.bind(s("Z"), idZw);
    st.execute();
    while (st.next()) {
        // The values follow the column order given to Renew: ID_WG, ID_POZ_WPF, ROK. The row is
        // remembered before its year is checked, so one with an unreadable year is known but
        // yields no assignment.
        loaded_->Add({st.value(4)}, {st.value(2), st.value(0), st.value(1)});
        bool numeric = false;
        const int year = st.value(1).toString().trimmed().toInt(&numeric);
        if (!numeric) continue;  // a year nobody can have typed has no cell
        out.push_back({st.value(0).toString().trimmed(), year, st.value(2).toInt(), st.isNull(3) ? 0.0 : st.value(3).toDouble()});
    }
    return out;
}

// Makes the stored assignments of the set within the given years equal to the cells. Each cell's
// year must lie within fromYear to toYear: an outside one would not be matched with its stored row
// and would be inserted as new. False means nothing more than that a message was shown.
bool TdtmWskGrupowe::SaveAssignments(int idZw, int fromYear, int toYear, const std::vector<TGroupCell>& cells)
{
    db::Connection& c = main_.DB;
    // A set not read here has nothing as read: each of its cells is new.
    if (loadedSet_ != idZw || !loaded_) {
        data::LoadedRows::Renew(loaded_, c, s("PB_WPF_WSKAZNIKI_W_GRUPIE"), {s("ID_WWG")}, {s("ID_WG"), s("ID_POZ_WPF"), s("ROK")});
        loadedSet_ = idZw;
    }
    data::LoadedRows& rows = *loaded_;
    try {
        c.commit();  // earlier work is not this one's to take back
        // The lock holds the set's row until the transaction ends, so another user cannot delete
        // the set or save it under the same lock meanwhile. No row means that the set is already
        // gone.
        db::Statement lock(c, s("SELECT ID_ZW FROM PB_WPF_ZESTAWY_WSK WHERE ID_ZW = :Z WITH LOCK"));
        lock.bind(s("Z"), idZw);
        lock.execute();
        if (!lock.next()) {
            c.rollback();
            ui::dialogs().warning(data::kRowDeletedMessage);
            return false;
        }
        lock.close();
        data::SaveInTransaction(c, {&rows}, [&] {
            // The rows as read of the years, by item and year.
            QHash<QPair<QString, int>, std::vector<QVariantList>> read;
            for (const QVariantList& key : rows.Keys()) {
                const std::optional<QVariantList> v = rows.Values(key);
                bool numeric = false;
                const int year = v->value(2).toString().trimmed().toInt(&numeric);
                // Rows outside the years, or with an unreadable year, stay out of the map and so
                // are neither updated nor deleted.
                if (numeric && year >= fromYear && year <= toYear) read[{v->value(1).toString().trimmed(), year}].push_back(key);
            }
            for (const TGroupCell& cell : cells) {
                const QVariantList now{cell.idWg, cell.item, QString::number(cell.year)};
                // Taking the keys out of the map leaves in it only rows that no cell claims. Say
                // rows 11 and 12 are both item A in 2026 and row 13 is A in 2027: a single cell
                // for A in 2026 updates 11, deletes 12 as a duplicate, and 13 is deleted by the
                // closing loop.
                std::vector<QVariantList> keys = read.take({cell.item.trimmed(), cell.year});
                if (keys.empty()) {
                    // The new row's key is passed as 0 and the set's id is added, as neither is
                    // among the remembered values.
                    rows.Insert(now, {{s("ID_WWG"), 0}, {s("ID_ZW"), idZw}}, {s("ID_ZW"), s("ID_POZ_WPF"), s("ROK")});
                    continue;
                }
                rows.Update(keys.front(), now);
                for (size_t i = 1; i < keys.size(); ++i) rows.Delete(keys[i]);
            }
            // Cells that lost their group indicator here.
            for (const std::vector<QVariantList>& keys : std::as_const(read))
                for (const QVariantList& key : keys) rows.Delete(key);
        });
        return true;
    } catch (const db::DbError& e) {
        c.rollback();
        ui::dialogs().warning(e.is(db::ErrorKind::LockConflict) ? core::kLockMessage : e.text());
        return false;
    } catch (const data::DataError& e) {
        ui::dialogs().warning(data::SaveFailureText(e, e.text()));
        return false;
    }
}

}  // namespace tarvo::multiyear
