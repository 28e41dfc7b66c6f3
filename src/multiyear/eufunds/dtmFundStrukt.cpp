#include "multiyear/eufunds/dtmFundStrukt.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/EditProtocol.h"
#include "platform/db/DbError.h"
#include "platform/text/Win1250.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <utility>
#include <QDateTime>
#include <algorithm>
#include <array>
#include <limits>
#include <QSet>

namespace tarvo::multiyear {

using data::FieldDef;
using data::FieldType;

namespace {

const QString kIdKlas = QStringLiteral("ID_KLAS_UE");
// The tree is shown in the order of the index texts (LU_INDEX); it is sorted by their places in
// that order, counted once per change of the index, instead of comparing the long texts at every
// sort. Both are the item's entry as the module keeps it, read for each row without a lookup in
// memIndex.
const QString kTreeIndex = QStringLiteral("LU_INDEX");
const QString kTreeOrder = QStringLiteral("LU_POS");
// The parents list's text of where an item stands: its parent's code.
const QString kNalezyDo = QStringLiteral("C_NALEZY_DO");
const QString kKodNazwaGdzie = QStringLiteral("C_KOD_NAZWA_GDZIE");

const QString kParentsList = QStringLiteral(
    "SELECT ID_KLAS_UE, POZIOM, KOD, NAZWA, ID_PARENT, DATA_OD, DATA_DO, ID_POZIOM, WOJEWODZTWA FROM PB_S_KLAS_UE");
// The index's rows in one read, handed out depth by depth as the table gives them.
const QString kIndexRows = QStringLiteral("SELECT ID_KLAS_UE, KOD, ID_PARENT, POZIOM FROM PB_S_KLAS_UE");
// Level codes are CHAR and stored padded; the database layer gives them trimmed.
const QString kPoziomy = QStringLiteral("SELECT * FROM PB_S_POZ_KLAS_UE");
const QString kWojewodztwa = QStringLiteral(
    "SELECT WK, NAZWA FROM S_JSTWYK WHERE PK = '00' AND GK = '00'"
    " AND (DATA_ZAK IS NULL OR DATA_ZAK >= :OD) ORDER BY WK");

// Guarded deletes: each refuses (changes no row) while something still names the row.
const QString kDeleteItem = QStringLiteral(
    "DELETE FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"
    " AND NOT EXISTS (SELECT 1 FROM PB_S_KLAS_UE c WHERE c.ID_PARENT = :ID)"
    " AND NOT EXISTS (SELECT 1 FROM PB_ZADANIA_UE u WHERE u.ID_KLAS_UE = :ID)");
const QString kDeletePoziom = QStringLiteral(
    "DELETE FROM PB_S_POZ_KLAS_UE WHERE ID_POZIOM = :ID"
    " AND NOT EXISTS (SELECT 1 FROM PB_S_KLAS_UE k WHERE k.ID_POZIOM = :ID)");
const QString kDeleteKategoria = QStringLiteral(
    "DELETE FROM PB_S_KATEGORIE_UE WHERE ID_KAT = :ID"
    " AND NOT EXISTS (SELECT 1 FROM PB_ZADANIA_UE u WHERE u.ID_KAT = :ID)");

const QString kHasChildren = QStringLiteral("SELECT FIRST 1 1 FROM PB_S_KLAS_UE WHERE ID_PARENT = :ID");
const QString kItemInEu = QStringLiteral("SELECT FIRST 1 1 FROM PB_ZADANIA_UE WHERE ID_KLAS_UE = :ID");
const QString kPoziomInUse = QStringLiteral("SELECT FIRST 1 1 FROM PB_S_KLAS_UE WHERE ID_POZIOM = :ID");
const QString kKategoriaInEu = QStringLiteral("SELECT FIRST 1 1 FROM PB_ZADANIA_UE WHERE ID_KAT = :ID");

data::Field& F(const data::DataSet& d, const char* name) { return d.FieldByName(name); }

// A field of a handler run for every row: found by name once, and again only when the dataset's
// fields have changed. The name is compared as it stands, without measuring or widening it.
data::Field& FieldOnce(const data::DataSet& d, int& at, QStringView name)
{
    if (at < 0 || at >= d.FieldCount() || d.FieldAt(at).FieldName() != name) at = d.FieldByName(name.toString()).Index();
    return d.FieldAt(at);
}

// A refused check: its message as an error, the row left in edit.
[[noreturn]] void refuse(const QString& message)
{
    ui::dialogs().error(message);
    throw data::Abort();
}

bool exists(db::Connection& conn, const QString& sql, const QVariant& id)
{
    db::Statement st(conn, sql);
    st.bind(QStringLiteral("ID"), id);
    st.execute();
    return st.next();
}

// The guarded delete of the current row in the delete's own transaction; refused with `message`
// when it changes nothing, with the shared text on a lock conflict.
std::function<void(data::DataSet&)> guardedDelete(db::Connection& conn, QString sql, const char* key, QString message)
{
    return [&conn, sql = std::move(sql), key, message = std::move(message)](data::DataSet& d) {
        int changed = 0;
        try {
            db::Statement st(conn, sql);
            st.bind(QStringLiteral("ID"), d.FieldByName(key).Value());
            st.execute();
            changed = st.rowsAffected();
        } catch (const db::DbError& e) {
            conn.rollback();
            if (e.is(db::ErrorKind::LockConflict)) ui::dialogs().warning(core::kLockMessage);
            else ui::dialogs().error(e.text());
            throw data::Abort();
        }
        if (changed == 0) {
            conn.rollback();
            refuse(message);
        }
    };
}

const QString kKodNazwa = QStringLiteral("C_KOD_NAZWA");

QString CodeAndName(const data::Field& kod, const data::Field& nazwa)
{
    return kod.AsString().trimmed() + QStringLiteral("  ") + nazwa.AsString().trimmed();
}

QDate dateOf(const data::DataSet& d, const char* field)
{
    const data::Field& f = d.FieldByName(field);
    return f.IsNull() ? QDate() : f.AsDate();
}

}  // namespace

TdtmFundStrukt::TdtmFundStrukt(core::TdtmMain& main)
    : qryKlasUE(main.DB), qryKlasUEParents(main.DB), qryPoziomy(main.DB), qryKategorieUE(main.DB), qryWojewodztwa(main.DB),
      qryWojewodztwo(main.DB), qryUsers(main.DB), main_(main)
{
    year_ = main_.CurrentYear().toInt();
    setupDataSets();
    memIndex.Open();
    BuildTreeIndex();
    qryWojewodztwa.SetParam(QStringLiteral("OD"), QDate(year_ > 0 ? year_ : QDate::currentDate().year(), 1, 1));
    qryWojewodztwo.Open();
    ownWk_ = qryWojewodztwo.IsEmpty() ? QString() : F(qryWojewodztwo, "WK").AsString().trimmed();
    qryWojewodztwa.Open();
    memKlasUEWoj.Open();
    qryUsers.Open();
    // Sorted once their fields stand; the order stays through every re-read.
    qryPoziomy.Open();
    qryPoziomy.SortBy(QStringLiteral("KOD"));
    qryKlasUEParents.Open();
    qryKlasUEParents.SortBy(kTreeOrder);
    qryKlasUE.Open();
    qryKlasUE.SortBy(kTreeOrder);
    qryKategorieUE.Open();
    qryKategorieUE.SortBy(QStringLiteral("KOD;DATA_OD"));
    for (data::DataSet* d : std::initializer_list<data::DataSet*>{&qryPoziomy, &qryKlasUEParents, &qryKlasUE, &qryKategorieUE}) d->First();
    treeScrolled();
}

TdtmFundStrukt::~TdtmFundStrukt()
{
    TreeTabShown = nullptr;
    TreeWritable = nullptr;
    ItemStateChanged = nullptr;
    for (data::DataSet* d : std::initializer_list<data::DataSet*>{&qryKlasUE, &qryKategorieUE, &qryPoziomy})
        if (d->Active() && d->IsEditing()) d->Cancel();
}

void TdtmFundStrukt::setupDataSets()
{
    db::Connection& conn = main_.DB;
    qryKlasUE.Name = QStringLiteral("qryKlasUE");
    qryKlasUEParents.Name = QStringLiteral("qryKlasUEParents");
    qryPoziomy.Name = QStringLiteral("qryPoziomy");
    qryKategorieUE.Name = QStringLiteral("qryKategorieUE");
    qryWojewodztwa.Name = QStringLiteral("qryWojewodztwa");
    qryWojewodztwo.Name = QStringLiteral("qryWojewodztwo");
    qryUsers.Name = QStringLiteral("qryUsers");

    memIndex.Name = QStringLiteral("memIndex");
    // Loaded by field index: the order of these four counts.
    memIndex.AddField(FieldDef::data(kIdKlas, FieldType::Integer));
    memIndex.AddField(FieldDef::data(QStringLiteral("ID_PARENT"), FieldType::Integer));
    memIndex.AddField(FieldDef::data(QStringLiteral("INDEX"), FieldType::String, 240));
    memIndex.AddField(FieldDef::data(QStringLiteral("POS"), FieldType::Integer));
    memKlasUEWoj.AddField(FieldDef::data(QStringLiteral("KW"), FieldType::String, 2));
    memKlasUEWoj.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 252));
    memKlasUEWoj.AddField(FieldDef::data(QStringLiteral("CHECKED"), FieldType::Boolean));

    qryUsers.SetSql(QStringLiteral("SELECT ID, USERID FROM USER_"));
    qryUsers.SetReadOnly(true);
    qryWojewodztwo.SetSql(QStringLiteral("SELECT WK FROM PARAMS"));
    qryWojewodztwo.SetReadOnly(true);
    qryWojewodztwa.SetSql(kWojewodztwa);
    qryWojewodztwa.SetReadOnly(true);

    qryPoziomy.SetSql(kPoziomy);
    qryKategorieUE.SetSql(QStringLiteral("SELECT * FROM PB_S_KATEGORIE_UE"));

    // The parents list holds what a parent gives its items, without the description and the audit
    // columns.
    qryKlasUE.SetSql(QStringLiteral("SELECT * FROM PB_S_KLAS_UE"));
    qryKlasUEParents.SetSql(kParentsList);
    // The tree shows each item's index text; the parents list is only kept in the same order.
    qryKlasUE.AddField(FieldDef::calculated(kTreeIndex, FieldType::String, 240));
    for (data::QueryDataSet* d : {&qryKlasUE, &qryKlasUEParents}) d->AddField(FieldDef::calculated(kTreeOrder, FieldType::Integer));
    qryKlasUEParents.SetReadOnly(true);
    // A lookup shows the code with its name: codes repeat from level to level and programme to programme.
    qryKlasUEParents.AddField(FieldDef::calculated(kKodNazwa, FieldType::String, 240));
    qryKategorieUE.AddField(FieldDef::calculated(kKodNazwa, FieldType::String, 170));
    qryKategorieUE.OnCalcFields = [kod = -1, nazwa = -1, shown = -1](data::DataSet& d) mutable {
        FieldOnce(d, shown, u"C_KOD_NAZWA").SetValue(CodeAndName(FieldOnce(d, kod, u"KOD"), FieldOnce(d, nazwa, u"NAZWA")));
    };
    // Where an item stands: items of one code and name recur under many programmes.
    qryKlasUEParents.AddField(FieldDef::calculated(kNalezyDo, FieldType::String, 40));
    // The closed parent box: the code and the name, and where the item stands when it stands under one.
    qryKlasUEParents.AddField(FieldDef::calculated(kKodNazwaGdzie, FieldType::String, 290));
    qryKlasUEParents.OnCalcFields = [this, id = -1, pos = -1, kod = -1, nazwa = -1, shown = -1, under = -1,
                                     where = -1](data::DataSet& d) mutable {
        const QString kodNazwa = CodeAndName(FieldOnce(d, kod, u"KOD"), FieldOnce(d, nazwa, u"NAZWA"));
        FieldOnce(d, shown, u"C_KOD_NAZWA").SetValue(kodNazwa);
        FieldOnce(d, where, u"C_KOD_NAZWA_GDZIE").SetValue(kodNazwa);
        const data::Field& item = FieldOnce(d, id, u"ID_KLAS_UE");
        if (item.IsNull()) return;
        const TEntry* e = entryOf(item.AsInteger());
        if (!e) return;
        FieldOnce(d, pos, u"LU_POS").SetValue(e->place);
        if (const TEntry* p = entryOf(e->parent)) {
            const TEntry* gp = entryOf(p->parent);
            const QString code = EntryCode(p->index, gp ? &gp->index : nullptr, e->parent);
            if (code.isEmpty()) return;
            const QString nalezy = QStringLiteral("należy do: ") + code;
            FieldOnce(d, under, u"C_NALEZY_DO").SetValue(nalezy);
            FieldOnce(d, where, u"C_KOD_NAZWA_GDZIE").SetValue(kodNazwa + QStringLiteral("  (") + nalezy + QLatin1Char(')'));
        }
    };
    qryKlasUE.AddField(FieldDef::calculated(QStringLiteral("C_NAZWA"), FieldType::String, 240));
    qryKlasUE.AddField(FieldDef::lookup(QStringLiteral("LU_POZ_KOD"), FieldType::String, 15, &qryPoziomy,
                                        QStringLiteral("ID_POZIOM"), QStringLiteral("ID_POZIOM"), QStringLiteral("KOD")));
    qryKlasUE.AddField(FieldDef::lookup(QStringLiteral("LU_USERID"), FieldType::String, 40, &qryUsers,
                                        QStringLiteral("LASTOPERMOD"), QStringLiteral("ID"), QStringLiteral("USERID")));
    qryKlasUE.OnCalcFields = [this, at = std::array<int, 6>{-1, -1, -1, -1, -1, -1}](data::DataSet& d) mutable {
        const QVariant level = FieldOnce(d, at[0], u"POZIOM").Value();
        const qsizetype indent = 2 * std::max(0, level.isNull() ? 0 : level.toInt() - 1);
        QString shown = FieldOnce(d, at[1], u"NAZWA").AsString();
        if (indent > 0) {
            QString nazwa = std::move(shown);
            shown.reserve(indent + nazwa.size());
            shown.fill(QLatin1Char(' '), indent);
            shown += nazwa;
        }
        FieldOnce(d, at[2], u"C_NAZWA").SetValue(std::move(shown));
        const QVariant item = FieldOnce(d, at[3], u"ID_KLAS_UE").Value();
        if (item.isNull()) return;
        const TEntry* e = entryOf(item.toInt());
        if (!e) return;
        FieldOnce(d, at[4], u"LU_INDEX").SetValue(e->index);
        FieldOnce(d, at[5], u"LU_POS").SetValue(e->place);
    };

    dictionaries::TEditHooks item;
    item.beforePost = [this](data::DataSet& d) {
        TKlasUEItem it;
        it.id = F(d, "ID_KLAS_UE").IsNull() ? 0 : F(d, "ID_KLAS_UE").AsInteger();
        if (!F(d, "ID_PARENT").IsNull()) it.parent = F(d, "ID_PARENT").AsInteger();
        it.kod = F(d, "KOD").AsString();
        it.hasLevel = !F(d, "ID_POZIOM").IsNull() && F(d, "ID_POZIOM").AsInteger() != 0;
        it.dataOd = dateOf(d, "DATA_OD");
        it.dataDo = dateOf(d, "DATA_DO");
        std::optional<TKlasUEParent> parent;
        if (it.parent && *it.parent != it.id && !it.kod.trimmed().isEmpty() && it.hasLevel) {
            // The parent as it stands now, locked until the post commits: one another desk
            // deleted since the list was read refuses the post, and the delete's guard cannot
            // pass while this post holds it.
            const std::optional<QVariantMap> row = dictionaries::LockReferencedRow(
                main_.DB, QStringLiteral("PB_S_KLAS_UE"), kIdKlas, *it.parent, {QStringLiteral("POZIOM"), QStringLiteral("DATA_OD"), QStringLiteral("DATA_DO")});
            if (row) {
                parent = TKlasUEParent{row->value(QStringLiteral("POZIOM")).toInt(), row->value(QStringLiteral("DATA_OD")).toDate(),
                                       row->value(QStringLiteral("DATA_DO")).toDate()};
            } else if (*it.parent != 0 && (d.State() == data::DataSetState::Insert || F(d, "ID_PARENT").OldValue().isNull() ||
                                               F(d, "ID_PARENT").OldValue().toInt() != *it.parent)) {
                // A parent the stored item already named without it stays as it was read.
                // The parents offered are read again (the deleted one goes; the row keeps its choice
                // until the user makes another), and the tree once this edit ends.
                data::RefreshDataSet(qryKlasUEParents);
                treeStale_ = true;
                refuse(kKlasUEParentGone);
            }
        }
        F(d, "LASTMODIFY").SetValue(QDateTime::currentDateTime());
        F(d, "LASTOPERMOD").SetValue(main_.UserId);
        const QString refusal = CheckKlasUE(it, parent);
        if (!refusal.isEmpty()) {
            if (parent) main_.DB.rollback();  // nothing is written: the parent's lock goes at once
            refuse(refusal);
        }
        F(d, "DATA_OD").SetValue(it.dataOd);
        F(d, "DATA_DO").SetValue(it.dataDo);
        F(d, "POZIOM").SetValue(it.poziom);
        if (F(d, "WOJEWODZTWA").IsNull()) F(d, "WOJEWODZTWA").SetValue(QString());
    };
    item.afterCommit = [this](data::DataSet& d) {
        treeStale_ = false;
        refreshTree(F(d, "ID_KLAS_UE").AsInteger());
    };
    item.beforeDelete = guardedDelete(conn, kDeleteItem, "ID_KLAS_UE", kKlasUEUsed);
    dictionaries::BindEditProtocol(qryKlasUE, {QStringLiteral("PB_S_KLAS_UE"), kIdKlas, kIdKlas, true, {}, false, true}, item);
    qryKlasUE.AfterScroll = [this](data::DataSet&) { treeScrolled(); };
    qryKlasUE.AfterCancel = [this](data::DataSet& d) {
        if (!std::exchange(treeStale_, false)) return;
        refreshTree(d.IsEmpty() ? 0 : F(d, "ID_KLAS_UE").AsInteger());
    };

    dictionaries::TEditHooks poziom;
    poziom.beforePost = [](data::DataSet& d) {
        const QString refusal = CheckPoziom(F(d, "KOD").AsString());
        if (!refusal.isEmpty()) refuse(refusal);
    };
    poziom.beforeDelete = guardedDelete(conn, kDeletePoziom, "ID_POZIOM", kPoziomUsed);
    dictionaries::BindEditProtocol(qryPoziomy, {QStringLiteral("PB_S_POZ_KLAS_UE"), QStringLiteral("ID_POZIOM"), QStringLiteral("ID_POZIOM"), true, {},
                                                true, true},
                                   poziom);

    dictionaries::TEditHooks kat;
    kat.beforePost = [](data::DataSet& d) {
        TKategoria k{F(d, "KOD").AsString(), dateOf(d, "DATA_OD"), dateOf(d, "DATA_DO")};
        const QString refusal = CheckKategoria(k);
        if (!refusal.isEmpty()) refuse(refusal);
        F(d, "DATA_OD").SetValue(k.dataOd);
        F(d, "DATA_DO").SetValue(k.dataDo);
    };
    kat.beforeDelete = guardedDelete(conn, kDeleteKategoria, "ID_KAT", kKategoriaUsed);
    dictionaries::BindEditProtocol(qryKategorieUE, {QStringLiteral("PB_S_KATEGORIE_UE"), QStringLiteral("ID_KAT"), QStringLiteral("ID_KAT"), true, {},
                                                    true, true},
                                   kat);
}

void TdtmFundStrukt::BuildTreeIndex()
{
    QHash<int, std::vector<TKlasUEIndexRow>> byDepth;
    {
        db::Statement st(main_.DB, kIndexRows);
        st.execute();
        // The code's text straight from the row's bytes, without a value in between.
        while (st.next()) {
            if (st.isNull(3)) continue;  // no depth: never indexed
            const QByteArrayView kod = st.textBytes(1);
            byDepth[int(st.intValue(3))].push_back(
                {int(st.intValue(0)), st.isNull(1) ? QString() : text::decodeWin1250(kod.data(), kod.size()), int(st.intValue(2))});
        }
    }
    const std::vector<TKlasUEIndexEntry> entries =
        multiyear::BuildTreeIndex([&byDepth](int depth) { return byDepth.take(depth); });
    const std::vector<int> positions = TreePositions(entries);
    index_.clear();
    children_.clear();
    childrenKnown_ = false;
    order_.clear();
    orderKnown_ = false;
    index_.reserve(qsizetype(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const TKlasUEIndexEntry& e = entries[i];
        index_.insert(e.id, {e.parent, e.index, positions[i], int(i)});
    }
    tableEntries();
    // The entries' rows in one go, in the order of the entries (TEntry::row), packed as the table
    // keeps them.
    data::PackedRows rows(memIndex.FieldCount());
    rows.reserve(entries.size());
    std::vector<QVariant> row(size_t(memIndex.FieldCount()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const TKlasUEIndexEntry& e = entries[i];
        row[0] = e.id;
        row[1] = e.parent;
        row[2] = e.index;
        row[3] = positions[i];
        rows.add(row);
    }
    memIndex.LoadRows(std::move(rows));
}

void TdtmFundStrukt::tableEntries()
{
    byId_.clear();
    if (index_.isEmpty()) return;
    qint64 low = std::numeric_limits<int>::max(), high = std::numeric_limits<int>::min();
    for (auto e = index_.cbegin(); e != index_.cend(); ++e) {
        low = std::min<qint64>(low, e.key());
        high = std::max<qint64>(high, e.key());
    }
    if (high - low >= 4 * qint64(index_.size()) + 1024) return;  // scattered: the hash serves
    byIdFrom_ = int(low);
    byId_.assign(size_t(high - low + 1), nullptr);
    for (auto e = index_.cbegin(); e != index_.cend(); ++e) byId_[size_t(e.key() - low)] = &*e;
}

const TdtmFundStrukt::TEntry* TdtmFundStrukt::entryOf(int id) const
{
    if (!byId_.empty()) {
        const qint64 at = qint64(id) - byIdFrom_;
        return at >= 0 && at < qint64(byId_.size()) ? byId_[size_t(at)] : nullptr;
    }
    const auto e = index_.constFind(id);
    return e == index_.cend() ? nullptr : &*e;
}

void TdtmFundStrukt::knowChildren()
{
    if (childrenKnown_) return;
    children_.clear();
    children_.reserve(index_.size());
    for (auto e = index_.cbegin(); e != index_.cend(); ++e) children_.insert(e->parent, e.key());
    childrenKnown_ = true;
}

void TdtmFundStrukt::putEntry(int id, int parent, const QString& index)
{
    auto e = index_.find(id);
    const bool known = e != index_.end();
    if (childrenKnown_ && (!known || e->parent != parent)) {
        if (known) children_.remove(e->parent, id);
        children_.insert(parent, id);
    }
    if (!known) {
        byId_.clear();  // the hash may move its entries; placeEntries tables them again
        e = index_.insert(id, {});
    }
    e->parent = parent;
    e->index = index;
    if (e->row >= 0) {
        memIndex.MoveToIndex(e->row);
        memIndex.Edit();
    } else {
        e->row = memIndex.RecordCount();
        memIndex.Append();
        F(memIndex, "ID_KLAS_UE").SetValue(id);
    }
    F(memIndex, "ID_PARENT").SetValue(parent);
    F(memIndex, "INDEX").SetValue(index);
    memIndex.Post();
}

void TdtmFundStrukt::ReindexSubtree(int id)
{
    // The item as stored now; its descendants keep their own part of the entry ("code id") under
    // the item's new one.
    db::Statement st(main_.DB, QStringLiteral("SELECT KOD, ID_PARENT FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"));
    st.bind(QStringLiteral("ID"), id);
    st.execute();
    if (!st.next()) return;
    const QString kod = st.value(0).toString();
    const int parent = int(st.intValue(1));
    st.close();
    knowChildren();

    // The descendants with their entries as they stand, parents before children.
    std::vector<std::pair<int, QString>> below;
    QSet<int> seen{id};
    std::vector<int> queue{id};
    for (size_t at = 0; at < queue.size(); ++at) {
        const int from = queue[at];
        for (auto c = children_.constFind(from); c != children_.cend() && c.key() == from; ++c) {
            if (seen.contains(*c)) continue;  // a cycle in the stored tree ends here
            seen.insert(*c);
            queue.push_back(*c);
            below.emplace_back(*c, index_.value(*c).index);
        }
    }
    QHash<int, QString> oldIndex;
    oldIndex.insert(id, index_.value(id).index);
    for (const auto& [child, index] : below) oldIndex.insert(child, index);

    memIndex.DisableControls();
    const auto p = index_.constFind(parent);
    putEntry(id, parent, IndexEntry(p == index_.cend() ? nullptr : &p->index, kod, id));
    std::vector<int> changed{id};
    for (const auto& [child, index] : below) {
        const int up = index_.value(child).parent;
        const QString& upOld = oldIndex.value(up);
        if (upOld.isEmpty() || !index.startsWith(upOld + QLatin1Char(' '))) continue;  // "!!!" or never indexed
        putEntry(child, up, index_.value(up).index + index.mid(upOld.size()));
        changed.push_back(child);
    }
    placeEntries(changed);
    memIndex.EnableControls();
}

void TdtmFundStrukt::placeEntries(const std::vector<int>& changed)
{
    if (byId_.empty()) tableEntries();
    const auto text = [this](int id) -> const QString& { return entryOf(id)->index; };
    const auto before = [&text](int a, int b) { return QString::compare(text(a), text(b), Qt::CaseSensitive) < 0; };
    const QSet<int> moved(changed.begin(), changed.end());
    // The others in their order, which their places as they stand give (equal texts share one).
    std::vector<int> rest;
    rest.reserve(size_t(index_.size()));
    if (orderKnown_) {
        for (int id : order_)
            if (!moved.contains(id)) rest.push_back(id);
    } else {
        std::vector<int> first(size_t(index_.size()) + 1, 0);
        for (auto e = index_.cbegin(); e != index_.cend(); ++e)
            if (!moved.contains(e.key())) ++first[size_t(e->place) + 1];
        for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
        rest.resize(size_t(first.back()));
        for (auto e = index_.cbegin(); e != index_.cend(); ++e)
            if (!moved.contains(e.key())) rest[size_t(first[size_t(e->place)]++)] = e.key();
    }
    std::vector<int> mine(moved.cbegin(), moved.cend());
    std::sort(mine.begin(), mine.end(), before);
    // Each changed entry after the others it does not sort before.
    order_.clear();
    order_.reserve(rest.size() + mine.size());
    auto from = rest.cbegin();
    for (int id : mine) {
        const auto to = std::upper_bound(from, rest.cend(), id, before);
        order_.insert(order_.end(), from, to);
        order_.push_back(id);
        from = to;
    }
    order_.insert(order_.end(), from, rest.cend());
    orderKnown_ = true;
    // The places in that order: two of the others next to each other keep whether they shared
    // theirs; where a changed entry stands, the texts tell.
    const int pos = F(memIndex, "POS").Index();
    int place = -1;
    int last = 0, lastPlace = 0;
    for (size_t k = 0; k < order_.size(); ++k) {
        const int id = order_[k];
        TEntry& e = const_cast<TEntry&>(*entryOf(id));  // one of index_, found without a hash
        const bool mineNow = moved.contains(id);
        if (k == 0) ++place;
        else if (!mineNow && !moved.contains(last) ? e.place != lastPlace : text(id) != text(last)) ++place;
        last = id;
        lastPlace = e.place;
        if (!mineNow && e.place == place) continue;
        e.place = place;
        if (e.row < 0 || memIndex.ValueAt(e.row, pos) == QVariant(place)) continue;
        memIndex.MoveToIndex(e.row);
        memIndex.Edit();
        F(memIndex, "POS").SetValue(place);
        memIndex.Post();
    }
}

void TdtmFundStrukt::refreshTree(int id)
{
    ReindexSubtree(id);
    data::RefreshDataSet(qryKlasUEParents);
    data::RefreshDataSet(qryKlasUE);
    qryKlasUE.Locate(kIdKlas, id);
    treeScrolled();
}

void TdtmFundStrukt::treeScrolled()
{
    const bool window = bool(TreeTabShown);
    if (window && !TreeTabShown()) return;
    fillWojewodztwa();
    if (!window) return;
    itemState_ = {};
    if (qryKlasUE.Active() && !qryKlasUE.IsEmpty() && qryKlasUE.State() != data::DataSetState::Insert) {
        const QVariant id = F(qryKlasUE, "ID_KLAS_UE").Value();
        itemState_.root = F(qryKlasUE, "POZIOM").AsInteger() == 1;
        itemState_.hasChildren = exists(main_.DB, kHasChildren, id);
        itemState_.usedInEu = exists(main_.DB, kItemInEu, id);
    }
    if (ItemStateChanged) ItemStateChanged();
}

void TdtmFundStrukt::fillWojewodztwa()
{
    const QString stored = qryKlasUE.Active() && !qryKlasUE.IsEmpty() ? F(qryKlasUE, "WOJEWODZTWA").AsString() : QString();
    memKlasUEWoj.DisableControls();
    memKlasUEWoj.EmptyTable();
    for (int row = 0; row < qryWojewodztwa.RecordCount(); ++row) {
        const QString wk = qryWojewodztwa.ValueAt(row, F(qryWojewodztwa, "WK").Index()).toString().trimmed();
        memKlasUEWoj.Append();
        F(memKlasUEWoj, "KW").SetValue(wk);
        F(memKlasUEWoj, "NAZWA").SetValue(qryWojewodztwa.ValueAt(row, F(qryWojewodztwa, "NAZWA").Index()));
        F(memKlasUEWoj, "CHECKED").SetValue(AppliesIn(stored, wk));
        memKlasUEWoj.Post();
    }
    memKlasUEWoj.First();
    memKlasUEWoj.EnableControls();
}

bool TdtmFundStrukt::PoziomUsed()
{
    if (!qryPoziomy.Active() || qryPoziomy.IsEmpty() || qryPoziomy.State() == data::DataSetState::Insert) return false;
    return exists(main_.DB, kPoziomInUse, F(qryPoziomy, "ID_POZIOM").Value());
}

bool TdtmFundStrukt::KategoriaUsed()
{
    if (!qryKategorieUE.Active() || qryKategorieUE.IsEmpty() || qryKategorieUE.State() == data::DataSetState::Insert) return false;
    return exists(main_.DB, kKategoriaInEu, F(qryKategorieUE, "ID_KAT").Value());
}

TdtmFundStrukt::TWojClick TdtmFundStrukt::ClickWojewodztwo(int row)
{
    if (row < 0 || row >= memKlasUEWoj.RecordCount() || qryKlasUE.IsEmpty()) return TWojClick::ReadOnly;
    if (itemState_.root || (TreeWritable && !TreeWritable())) return TWojClick::ReadOnly;
    const int checked = F(memKlasUEWoj, "CHECKED").Index();
    const int kw = F(memKlasUEWoj, "KW").Index();
    std::vector<std::pair<QString, bool>> ticks;
    for (int r = 0; r < memKlasUEWoj.RecordCount(); ++r) {
        const bool on = memKlasUEWoj.ValueAt(r, checked).toBool();
        ticks.emplace_back(memKlasUEWoj.ValueAt(r, kw).toString(), r == row ? !on : on);
    }
    const std::optional<QString> stored = StoredWojewodztwa(ticks);
    if (!stored) {
        ui::dialogs().warning(kWojNoneTicked);
        return TWojClick::Warned;
    }
    if (!ui::runDataAction([&] { qryKlasUE.Edit(); })) return TWojClick::ReadOnly;
    F(qryKlasUE, "WOJEWODZTWA").SetValue(*stored);
    memKlasUEWoj.MoveToIndex(row);
    memKlasUEWoj.Edit();
    F(memKlasUEWoj, "CHECKED").SetValue(ticks[size_t(row)].second);
    memKlasUEWoj.Post();
    return TWojClick::Changed;
}

bool TdtmFundStrukt::ApplyParentWojewodztwa()
{
    if (qryKlasUE.IsEmpty()) return false;
    const QVariant parent = F(qryKlasUE, "ID_PARENT").Value();
    if (parent.isNull() || !qryKlasUEParents.Locate(kIdKlas, parent)) {
        ui::dialogs().information(kNoParentFound);
        return false;
    }
    const QString wojewodztwa = F(qryKlasUEParents, "WOJEWODZTWA").AsString();
    return ui::runDataAction([&] {
        qryKlasUE.Edit();
        F(qryKlasUE, "WOJEWODZTWA").SetValue(wojewodztwa);
        qryKlasUE.Post();
    });
}

QString TdtmFundStrukt::LastModified()
{
    if (!qryKlasUE.Active() || qryKlasUE.IsEmpty()) return QStringLiteral("Ostatnia modyfikacja: ");
    return QStringLiteral("Ostatnia modyfikacja: ") + F(qryKlasUE, "LU_USERID").AsString().trimmed() + QStringLiteral(" w dniu ") +
           LastModifiedText(F(qryKlasUE, "LASTMODIFY").AsDateTime());
}

TKlasUERowStyle TdtmFundStrukt::TreeRowStyle(int row, bool highlighted) const
{
    const data::DataSet& d = qryKlasUE;
    TKlasUERowFacts f;
    f.poziom = d.ValueAt(row, F(d, "POZIOM").Index()).toInt();
    f.dataOd = d.ValueAt(row, F(d, "DATA_OD").Index()).toDate();
    f.dataDo = d.ValueAt(row, F(d, "DATA_DO").Index()).toDate();
    f.wojewodztwa = d.ValueAt(row, F(d, "WOJEWODZTWA").Index()).toString();
    f.ownWk = ownWk_;
    f.year = year_;
    f.highlighted = highlighted;
    return KlasUERowStyle(f);
}

TKlasUERowStyle TdtmFundStrukt::KategoriaRowStyle(int row, bool highlighted) const
{
    const data::DataSet& d = qryKategorieUE;
    TKlasUERowFacts f;
    f.poziom = 0;
    f.dataOd = d.ValueAt(row, F(d, "DATA_OD").Index()).toDate();
    f.dataDo = d.ValueAt(row, F(d, "DATA_DO").Index()).toDate();
    f.year = year_;
    f.highlighted = highlighted;
    return KlasUERowStyle(f);
}

}  // namespace tarvo::multiyear
