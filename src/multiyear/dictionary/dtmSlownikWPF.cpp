/*
 * Guards and numbers the rows of PB_S_WPF through hooks around insert, post and delete.
 * InsertChild opens a row, afterInsert gives it defaults and SetParent its level and number;
 * beforePost then checks the row against what the database holds. The numbering relies on
 * qryKolejOst, which is reopened with qryParents after a commit or a delete so that the next
 * number starts from current figures. insertOrigin_ lives from InsertChild until the row is posted
 * or cancelled.
 */
#include "multiyear/dictionary/dtmSlownikWPF.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/EditProtocol.h"
#include "multiyear/forecast/WpfCodes.h"
#include "platform/ui/DialogService.h"

#include <utility>

namespace tarvo::multiyear {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The fields of a standard item that stay as seeded.
const char* const kIdentity[] = {"ID", "KOLEJ", "KOD", "PARENT", "SUMA", "DATA_OD", "DATA_DO", "SKROT", "NAZWA"};

// The exception leaves the calling hook at once, so the first refusal in beforePost ends its
// checks and the user gets one message. The row's edits are not cancelled here.
[[noreturn]] void refuse(const QString& message)
{
    ui::dialogs().warning(message);
    throw data::Abort();
}

QVariant field(data::DataSet& d, const char* name) { return d.FieldByName(QLatin1String(name)).Value(); }
QVariant old(data::DataSet& d, const char* name) { return d.FieldByName(QLatin1String(name)).OldValue(); }
// Compares as trimmed text, so padding around a stored value is no change. Null against a value is
// a change, also against an empty text; null against null is not.
bool changed(data::DataSet& d, const char* name)
{
    const QVariant now = field(d, name), was = old(d, name);
    if (now.isNull() || was.isNull()) return now.isNull() != was.isNull();
    return now.toString().trimmed() != was.toString().trimmed();
}

}  // namespace

QString TdtmSlownikWPF::IdNotUniqueText() { return s("Pole Id musi być unikalne!"); }
QString TdtmSlownikWPF::KolejNotUniqueText() { return s("Pole Kolej musi być unikalne!"); }
QString TdtmSlownikWPF::EmptyKeyText() { return s("Pola Id, Kolej nie mogą być puste!"); }
QString TdtmSlownikWPF::HasChildrenText() { return s("Pozycja ma pozycje podrzędne."); }
QString TdtmSlownikWPF::StandardItemText()
{
    return s("Pozycja standardowa: pól Id, Kolej, Kod, Rodzic, Suma, Data od, Data do, Skrót i Nazwa nie można zmieniać.");
}
QString TdtmSlownikWPF::NotDeletableText() { return s("Tej pozycji nie można usunąć."); }
QString TdtmSlownikWPF::OwnParentText() { return s("Pozycja nie może być swoją pozycją nadrzędną."); }
QString TdtmSlownikWPF::ParentGoneText() { return s("Wybrana pozycja nadrzędna już nie istnieje (usunął ją lub przenumerował inny użytkownik)."); }

TdtmSlownikWPF::TdtmSlownikWPF(core::TdtmMain& main) : tblPB_S_WPF(main.DB), qryParents(main.DB), qryKolejOst(main.DB), main_(main)
{
    tblPB_S_WPF.Name = QStringLiteral("tblPB_S_WPF");
    tblPB_S_WPF.SetSql(QStringLiteral("select * from PB_S_WPF order by KOLEJ"));
    qryParents.Name = QStringLiteral("qryParents");
    // The second select adds the top as a choice; union folds its repeated 0,0 rows into one. An
    // empty table yields no such row.
    qryParents.SetSql(QStringLiteral("select KOLEJ,POZIOM from PB_S_WPF union select 0,0 from PB_S_WPF"));
    qryParents.SetReadOnly(true);
    // 0, 1100 and 1110 pass, 1111 does not: the same rule as WpfCanHaveChildren.
    qryParents.OnFilterRecord = [](data::DataSet& d) { return d.FieldByName(QStringLiteral("KOLEJ")).AsInteger() % 10 == 0; };
    qryParents.SetFiltered(true);
    qryKolejOst.Name = QStringLiteral("qryKolejOst");
    qryKolejOst.SetSql(QStringLiteral("select POZIOM,PARENT, max(KOLEJ) as LAST from PB_S_WPF group by POZIOM,PARENT"));
    qryKolejOst.SetReadOnly(true);

    dictionaries::TEditHooks hooks;
    hooks.afterInsert = [this](data::DataSet& d) { afterInsert(d); };
    hooks.beforePost = [this](data::DataSet& d) { beforePost(d); };
    hooks.beforeDelete = [this](data::DataSet& d) { beforeDelete(d); };
    hooks.afterCommit = [this](data::DataSet&) {
        qryKolejOst.Close();
        qryKolejOst.Open();
        qryParents.Close();
        qryParents.Open();
    };
    dictionaries::BindEditProtocol(tblPB_S_WPF, {QStringLiteral("PB_S_WPF"), QStringLiteral("ID"), {}, true, {}, true, true}, hooks);
    // A duplicate caught by the database itself (another desk's item posted meanwhile) names
    // its constraint; the row stays in edit.
    tblPB_S_WPF.OnPostError = [](data::DataSet& d, const data::DataError& e) {
        if (e.text().contains(QLatin1String("PB_S_WPF_PRIMARY"))) {
            ui::dialogs().warning(IdNotUniqueText());
            return data::ErrorAction::Abort;
        }
        if (e.text().contains(QLatin1String("PB_S_WPF_KOLEJ_UNIQUE"))) {
            ui::dialogs().warning(KolejNotUniqueText());
            return data::ErrorAction::Abort;
        }
        return dictionaries::MapWriteError(d, e);
    };
    // A cancelled new item gives the cursor back to the item it was started from.
    tblPB_S_WPF.AfterCancel = [this, after = tblPB_S_WPF.AfterCancel](data::DataSet& d) {
        if (after) after(d);
        // Emptied as it is read, so a later cancel of an ordinary edit leaves the cursor where it
        // is.
        const QString origin = std::exchange(insertOrigin_, QString());
        if (!origin.isEmpty()) d.Locate(QStringLiteral("ID"), origin);
    };
    tblPB_S_WPF.AfterPost = [this, after = tblPB_S_WPF.AfterPost](data::DataSet& d) {
        if (after) after(d);
        // Once posted, the new item keeps the cursor and its origin no longer matters.
        insertOrigin_.clear();
    };
    tblPB_S_WPF.AfterDelete = [this, after = tblPB_S_WPF.AfterDelete](data::DataSet& d) {
        if (after) after(d);
        // A delete can free the last number: with 1110 and 1120 under 1100, removing 1120 brings
        // LAST back to 1110, and the next child is 1120 again.
        qryKolejOst.Close();
        qryKolejOst.Open();
        qryParents.Close();
        qryParents.Open();
    };
}

void TdtmSlownikWPF::Open()
{
    qryKolejOst.Open();
    tblPB_S_WPF.Open();
    qryParents.Open();
}

void TdtmSlownikWPF::Close()
{
    tblPB_S_WPF.Close();
    qryParents.Close();
    qryKolejOst.Close();
}

int TdtmSlownikWPF::count(const QString& sql, const QVariantMap& params)
{
    return main_.DB.scalar(sql, params).toInt();
}

// Reads through its own statement, so the cursor of tblPB_S_WPF stays put and a row still in edit
// appears as it is stored, or not at all if it is new.
std::vector<TWpfTreeItem> TdtmSlownikWPF::Tree() const
{
    std::vector<TWpfTreeItem> items;
    db::Statement st(main_.DB, QStringLiteral("SELECT KOLEJ, POZIOM, PARENT FROM PB_S_WPF ORDER BY KOLEJ"));
    st.execute();
    while (st.next()) items.push_back({st.value(0).toInt(), st.value(1).toInt(), st.value(2).toInt()});
    return items;
}

bool TdtmSlownikWPF::InsertChild()
{
    if (tblPB_S_WPF.State() != data::DataSetState::Browse || tblPB_S_WPF.RecordCount() == 0) return false;
    const int parent = tblPB_S_WPF.FieldByName(QStringLiteral("KOLEJ")).AsInteger();
    if (!WpfCanHaveChildren(parent)) return false;
    const std::vector<TWpfTreeItem> items = Tree();
    // Stays -1 when the item is no longer in the table; WpfInsertionRow then answers with the end
    // of the list.
    int current = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].kolej == parent) current = int(i);
    const int row = WpfInsertionRow(items, current);
    // Taken before the insert, while the cursor is still on the parent.
    insertOrigin_ = tblPB_S_WPF.FieldByName(QStringLiteral("ID")).AsString().trimmed();
    if (row >= tblPB_S_WPF.RecordCount()) {
        tblPB_S_WPF.Append();
    } else {
        // Rows count from 0 and record numbers from 1, and Insert opens the new row before the
        // current one. For 1100, 1110, 1120, 2100 with 1100 current, row is 3, the cursor goes to
        // record 4 (2100) and the child opens above it.
        tblPB_S_WPF.SetRecNo(row + 1);
        tblPB_S_WPF.Insert();
    }
    SetParent(parent);
    return true;
}

// Writes PARENT, POZIOM and KOLEJ together, replacing a number typed by hand, so the row must
// already be in edit or insert. For parent 1110 on level 1 without children it sets level 2 and
// number 1111. The number is a proposal from the last reading of qryKolejOst; one taken by another
// desk since is caught in beforePost.
void TdtmSlownikWPF::SetParent(int parent)
{
    data::DataSet& d = tblPB_S_WPF;
    // Stays 0 for the top, which has no row in the tree; WpfNumberUnder does not use the level in
    // that case.
    int parentLevel = 0;
    for (const TWpfTreeItem& i : Tree())
        if (i.kolej == parent) parentLevel = i.poziom;
    std::vector<TWpfLastUsed> last;
    for (qryKolejOst.First(); !qryKolejOst.Eof(); qryKolejOst.Next())
        last.push_back({qryKolejOst.FieldByName(QStringLiteral("POZIOM")).AsInteger(),
                        qryKolejOst.FieldByName(QStringLiteral("PARENT")).AsInteger(),
                        qryKolejOst.FieldByName(QStringLiteral("LAST")).AsInteger()});
    const TWpfNumber n = WpfNumberUnder(parent, parentLevel, last);
    d.FieldByName(QStringLiteral("PARENT")).SetValue(parent);
    d.FieldByName(QStringLiteral("POZIOM")).SetValue(n.poziom);
    d.FieldByName(QStringLiteral("KOLEJ")).SetValue(n.kolej);
}

// The defaults of a new row; level and number are left to SetParent. The item is valid from 1
// January of the current year, is entered by hand, and may be edited and deleted.
void TdtmSlownikWPF::afterInsert(data::DataSet& d)
{
    const QString rokb = main_.CurrentYear();
    d.FieldByName(QStringLiteral("DATA_OD")).SetValue(QDate(rokb.toInt(), 1, 1));
    d.FieldByName(QStringLiteral("DATA_DO")).SetValue(QDate(2080, 12, 31));
    d.FieldByName(QStringLiteral("DRUKOWANIE")).SetValue(1);
    d.FieldByName(QStringLiteral("POKAZYWANIE")).SetValue(1);
    d.FieldByName(QStringLiteral("VERALG")).SetValue(0);
    d.FieldByName(QStringLiteral("SUMA")).SetValue(int(wkManual));
    d.FieldByName(QStringLiteral("USUWANIE")).SetValue(1);
    d.FieldByName(QStringLiteral("EDYCJA")).SetValue(1);
}

void TdtmSlownikWPF::beforePost(data::DataSet& d)
{
    const bool inserting = d.State() == data::DataSetState::Insert;
    const QString id = field(d, "ID").toString().trimmed();
    if (id.isEmpty() || field(d, "KOLEJ").isNull()) refuse(EmptyKeyText());
    const int kolej = field(d, "KOLEJ").toInt();
    const int parent = field(d, "PARENT").toInt();
    if (!inserting) {
        // The flag is read as stored, so changing EDYCJA in the same edit does not unlock the
        // identity.
        if (old(d, "EDYCJA").toInt() == 0)
            for (const char* f : kIdentity)
                if (changed(d, f)) refuse(StandardItemText());
        // Children point to the stored number, hence the old KOLEJ in the query. The test against
        // 0 keeps top-level items, whose PARENT is 0, from counting as children of an item
        // numbered 0.
        if ((changed(d, "KOLEJ") || changed(d, "PARENT") || changed(d, "POZIOM"))
            && count(QStringLiteral("SELECT COUNT(*) FROM PB_S_WPF WHERE PARENT = :K AND :K <> 0"), {{QStringLiteral("K"), old(d, "KOLEJ")}}) > 0)
            refuse(HasChildrenText());
        // Under its own old number the item would hang from a number nobody carries any more.
        if (parent != 0 && parent == old(d, "KOLEJ").toInt()) refuse(OwnParentText());
    }
    // The database still knows an edited row by its old ID. The KOLEJ query excludes that ID, or
    // an edit that keeps its number would find itself as the duplicate.
    const QVariant oldId = inserting ? QVariant(QString()) : QVariant(old(d, "ID").toString().trimmed());
    // An unchanged ID is not counted, since the row's own stored copy would match it.
    if ((inserting || changed(d, "ID"))
        && count(QStringLiteral("SELECT COUNT(*) FROM PB_S_WPF WHERE ID = :ID"), {{QStringLiteral("ID"), id}}) > 0)
        refuse(IdNotUniqueText());
    if (count(QStringLiteral("SELECT COUNT(*) FROM PB_S_WPF WHERE KOLEJ = :K AND ID <> :OLD"),
              {{QStringLiteral("K"), kolej}, {QStringLiteral("OLD"), oldId}})
        > 0)
        refuse(KolejNotUniqueText());
    // Level 1 under 1100 accepts 1110 to 1990 in tens, so 1125 ends here. Unlike refuse, this
    // gives up the whole edit, and the cancel takes a new item's cursor back to its origin.
    if (!WpfKolejFitsLevel(field(d, "POZIOM").toInt(), kolej, parent)) {
        // The row's changes go; nothing is stored.
        ui::dialogs().warning(WpfKolejRefusedText());
        d.Cancel();
        throw data::Abort();
    }
    if (inserting) {
        d.FieldByName(QStringLiteral("USUWANIE")).SetValue(1);
        d.FieldByName(QStringLiteral("EDYCJA")).SetValue(1);
    }
    // Last, a parent set or changed here, as it stands now and locked until the post commits: one
    // another desk deleted or renumbered since the tree was read is refused, and that desk's
    // change cannot pass meanwhile.
    if (parent != 0 && (inserting || changed(d, "PARENT")) &&
        !dictionaries::LockReferencedRow(main_.DB, QStringLiteral("PB_S_WPF"), QStringLiteral("KOLEJ"), parent, {QStringLiteral("KOLEJ")}))
        refuse(ParentGoneText());
}

// Children have to go first: 1100 cannot be deleted while 1110 names it as parent.
void TdtmSlownikWPF::beforeDelete(data::DataSet& d)
{
    if (field(d, "USUWANIE").toInt() == 0) refuse(NotDeletableText());
    if (count(QStringLiteral("SELECT COUNT(*) FROM PB_S_WPF WHERE PARENT = :K AND :K <> 0"), {{QStringLiteral("K"), field(d, "KOLEJ")}}) > 0)
        refuse(HasChildrenText());
}

}  // namespace tarvo::multiyear
