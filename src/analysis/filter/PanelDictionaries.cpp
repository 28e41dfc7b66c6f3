/*
 * Copies open data sets into the check lists of a TFilterPanel. Each data set becomes a vector of
 * items, the paragraph groups are completed with their fourth-digit set and member paragraphs, and
 * the result replaces the panel's list only if it differs from it or is empty.
 */
#include "analysis/filter/PanelDictionaries.h"

#include "platform/data/DataSet.h"

namespace tarvo::analysis {

// The entry for ckGrPar must not be null, as it is dereferenced directly; for the others null or
// closed simply gives an empty list.
void LoadPanelCheckLists(TFilterPanel& panel, const std::array<data::DataSet*, ckCount>& lists, data::DataSet& members)
{
    auto rows = [](data::DataSet* p) {
        std::vector<TCheckItem> out;
        if (!p) return out;
        data::DataSet& q = *p;
        if (!q.Active()) return out;
        for (int i = 0; i < q.RecordCount(); ++i) {
            TCheckItem item;
            item.id = q.ValueAt(i, q.FieldByName("ID").Index()).toString().trimmed();
            item.nazwa = q.ValueAt(i, q.FieldByName("NAZWA").Index()).toString().trimmed();
            out.push_back(item);
        }
        return out;
    };
    auto keep = [&panel](TCheckList list, std::vector<TCheckItem> items) {
        // A list read again comes back with every item ticked; one that did not change keeps its ticks.
        const TCheckPair& now = panel.Pair(list);
        bool same = now.dictionary.size() == items.size();
        for (size_t i = 0; same && i < items.size(); ++i)
            same = now.dictionary[i].id == items[i].id && now.dictionary[i].nazwa == items[i].nazwa && now.dictionary[i].pars == items[i].pars;
        if (same && !items.empty()) return;
        const bool wybrane = now.wybrane;
        panel.SetDictionary(list, std::move(items));
        // New items make the old selection meaningless, so a list that stood on "Wybrane" goes
        // back to "Wszystkie".
        if (wybrane && !panel.Pair(list).dictionary.empty()) panel.SetWybrane(list, false);
    };
    keep(ckZadNad, rows(lists[ckZadNad]));
    keep(ckTypJB, rows(lists[ckTypJB]));
    data::DataSet& qryGrParF = *lists[ckGrPar];
    std::vector<TCheckItem> groups = rows(&qryGrParF);
    if (qryGrParF.Active()) {
        const int setField = qryGrParF.FieldByName("PAR4GSET").Index();
        // Item i comes from record i, because `rows` keeps every record in order.
        for (int i = 0; i < int(groups.size()); ++i) groups[size_t(i)].par4Set = qryGrParF.ValueAt(i, setField).toString().trimmed();
    }
    if (members.Active()) {
        const int parField = members.FieldByName("PAR").Index();
        const int idField = members.FieldByName("ID_GRPAR").Index();
        // Members join their group in record order. The comparison in `keep` depends on that
        // order, so the groups must be complete before they are passed to it.
        for (int r = 0; r < members.RecordCount(); ++r) {
            const QString id = members.ValueAt(r, idField).toString();
            for (TCheckItem& g : groups)
                if (g.id == id) g.pars << members.ValueAt(r, parField).toString().trimmed();
        }
    }
    keep(ckGrPar, std::move(groups));
    keep(ckGrZad, rows(lists[ckGrZad]));
    keep(ckRodzZad, rows(lists[ckRodzZad]));
}

}  // namespace tarvo::analysis
