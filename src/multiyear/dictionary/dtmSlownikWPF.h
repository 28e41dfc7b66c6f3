#pragma once
// The forecast item dictionary's data: the items in their order, the items that can be parents
// (with the top, 0) and the last number used under each parent. Every post and delete commits
// its own work through the dictionaries' edit protocol; the checks run before the post with bound
// statements, so their messages come also where the database lacks the unique index on KOLEJ.
// Standard items (EDYCJA 0) keep their identity, items USUWANIE 0 stay, and an item with children
// keeps its number, its parent and its place.

#include "core/ErrorLog.h"
#include "multiyear/dictionary/WpfNumbering.h"
#include "platform/data/QueryDataSet.h"

#include <functional>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::multiyear {

class TdtmSlownikWPF {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmSlownikWPF")};
public:
    explicit TdtmSlownikWPF(core::TdtmMain& main);
    TdtmSlownikWPF(const TdtmSlownikWPF&) = delete;
    TdtmSlownikWPF& operator=(const TdtmSlownikWPF&) = delete;

    void Open();   // throws db::DbError
    void Close();

    data::QueryDataSet tblPB_S_WPF;
    data::QueryDataSet qryParents;
    data::QueryDataSet qryKolejOst;

    // Starts a new child of the current item on the row below its last descendant, numbered and
    // with its defaults; false (nothing started) when the current item cannot have children. A
    // cancel of the new item returns to the item it was started from.
    bool InsertChild();
    // The row being edited takes the parent numbered `parent` (0: the top) and its number.
    void SetParent(int parent);

    // The items as the numbering sees them, in their order.
    std::vector<TWpfTreeItem> Tree() const;

    static QString IdNotUniqueText();    // "Pole Id musi być unikalne!"
    static QString KolejNotUniqueText(); // "Pole Kolej musi być unikalne!"
    static QString EmptyKeyText();       // "Pola Id, Kolej nie mogą być puste!"
    static QString HasChildrenText();    // "Pozycja ma pozycje podrzędne."
    static QString StandardItemText();   // a standard item's identity changed
    static QString NotDeletableText();   // an item USUWANIE 0
    static QString OwnParentText();      // an item chosen as its own parent
    static QString ParentGoneText();     // a parent another desk deleted or renumbered meanwhile

private:
    void beforePost(data::DataSet& d);
    void beforeDelete(data::DataSet& d);
    void afterInsert(data::DataSet& d);
    int count(const QString& sql, const QVariantMap& params);

    core::TdtmMain& main_;
    QString insertOrigin_;  // the ID of the item the pending insert was started from
};

}  // namespace tarvo::multiyear
