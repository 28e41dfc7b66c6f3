/*
 * Wires up the dictionary of paragraph groups: two lists over one group table, where groups form a
 * tree through PARENT, and a list of the paragraphs that belong to the current group. The handlers
 * installed by SetupGrupyP fill defaults, check a record before it is posted or deleted, and
 * re-read the lists after a commit. They share the state held in the module's GrupyP, which
 * carries the open window, the chosen RODZAJ and values passed from one event to a later one. A
 * second path builds the standard groups by direct SQL and fills them with codes parsed from a
 * text file, all in one transaction.
 */
#include "dictionaries/groups/GrupyPar.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/EditProtocol.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/DialogService.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace tarvo::dictionaries {

using data::DataSet;

namespace {

// The open end of a validity range. The same end is written as the text "2080" wherever ROK_DO is
// set, so the two must be changed together.
const QDate kEnd(2080, 12, 31);
const QString kGroupTable = QStringLiteral("PB_S_GRUPY_PAR_X");

// Trims the value, so a name or code made of blanks counts as empty in the checks below.
QString str(DataSet& d, const char* f) { return d.FieldByName(QLatin1String(f)).AsString().trimmed(); }
int num(DataSet& d, const char* f) { return d.FieldByName(QLatin1String(f)).AsInteger(); }
void set(DataSet& d, const char* f, const QVariant& v) { d.FieldByName(QLatin1String(f)).SetValue(v); }

// Dereferences GrupyP without a test, so SetupGrupyP must have run before anything here that goes
// through the state.
TGrupyPState& state(const TdtmSlwB& m) { return *m.GrupyP; }
TGrupyPWindow* window(const TdtmSlwB& m) { return m.GrupyP->Window; }

// A value read by the module's routine; a failed read is shown and gives nothing.
std::optional<QVariant> read(TdtmSlwB& m, const QString& sql, const QVariantMap& params)
{
    // A message appears for the Error status; another result that is not ok gives nothing
    // silently. Callers have to take the empty optional as "not known" and stop, not as a count of
    // zero.
    const db::SqlResult r = m.QueryValue(sql, params);
    if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
    if (!r.ok()) return std::nullopt;
    return r.value;
}

// Whether another group of the same kind has the code (the group `exceptId` itself left out).
std::optional<bool> kodTaken(TdtmSlwB& m, const QString& kod, int rodzaj, int exceptId)
{
    // The flow is not part of the condition, so one code cannot serve both an income and an
    // expense group of the same RODZAJ. A record not yet stored passes 0 as its own id.
    const auto n = read(m,
                        QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = :KOD AND RODZAJ = :RODZAJ"
                                       " AND ID_GRPAR <> :ID"),
                        {{QStringLiteral("KOD"), kod}, {QStringLiteral("RODZAJ"), rodzaj}, {QStringLiteral("ID"), exceptId}});
    if (!n) return std::nullopt;
    return n->toInt() > 0;
}

struct ParentFacts {
    int level = 0;
    QString kodR;
};

// The parent's depth and root code, as two columns.
std::optional<ParentFacts> parentFacts(TdtmSlwB& m, int parent)
{
    try {
        // The parent as it stands now, locked until the post commits: one another desk deleted
        // since the list was read is refused, and its delete cannot pass while this post holds it.
        const std::optional<QVariantMap> row = LockReferencedRow(m.DB(), QStringLiteral("PB_S_GRUPY_PAR_X"), QStringLiteral("ID_GRPAR"),
                                                                 parent, {QStringLiteral("LEVEL_GRP"), QStringLiteral("KOD_R")});
        if (!row) {
            ui::dialogs().error(kGrupaParentMissing);
            return std::nullopt;
        }
        return ParentFacts{row->value(QStringLiteral("LEVEL_GRP")).toInt(), row->value(QStringLiteral("KOD_R")).toString().trimmed()};
    } catch (const data::Abort&) {
        return std::nullopt;  // another desk holds it: the lock message is shown
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
        return std::nullopt;
    }
}

// Whether `parent` is the group `id` or lies below it (walking up from the parent).
std::optional<bool> parentInSubtree(TdtmSlwB& m, int id, int parent)
{
    // The set of visited ids ends the walk when stored rows already form a loop that does not
    // contain the group; without it the loop would spin forever. Example: moving group 5 under 9,
    // whose parent is 5, visits 9, then 5, and answers true.
    QSet<int> seen;
    for (int cur = parent; cur > 0 && !seen.contains(cur);) {
        if (cur == id) return true;
        seen.insert(cur);
        const auto up = read(m, QStringLiteral("SELECT PARENT AS wartosc FROM PB_S_GRUPY_PAR_X WHERE ID_GRPAR = :ID"),
                             {{QStringLiteral("ID"), cur}});
        if (!up) return std::nullopt;
        // A null PARENT converts to 0 and ends the walk just as a root does.
        cur = up->toInt();
    }
    return false;
}

// The depth and root code of every group below `id`, in the open transaction.
void updateDescendants(TdtmSlwB& m, int id, int level, const QString& kodR)
{
    // Walks the tree with a work list instead of recursion. An entry pairs a group with its depth,
    // so a group now at depth 1 gives its children 2 and their children 3, while the root code is
    // the same for the whole branch.
    db::Connection& conn = m.DB();
    // Starting with the group itself in the set keeps a row that points back to it from being
    // rewritten as its own descendant, and stops loops in stored data.
    QSet<int> seen{id};
    std::vector<std::pair<int, int>> todo{{id, level}};
    while (!todo.empty()) {
        const auto [parent, depth] = todo.back();
        todo.pop_back();
        std::vector<int> children;
        db::Statement st(conn, QStringLiteral("SELECT ID_GRPAR FROM PB_S_GRUPY_PAR_X WHERE PARENT = :ID"));
        st.bind(QStringLiteral("ID"), parent);
        st.execute();
        while (st.next()) children.push_back(st.value(0).toInt());
        // The children are collected and the statement closed first, so the updates do not change
        // the table while a select on it is still being read.
        st.close();
        for (int child : children) {
            if (seen.contains(child)) continue;
            seen.insert(child);
            conn.execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET LEVEL_GRP = :L, KOD_R = :R WHERE ID_GRPAR = :ID"),
                         {{QStringLiteral("L"), depth + 1}, {QStringLiteral("R"), kodR}, {QStringLiteral("ID"), child}});
            todo.emplace_back(child, depth + 1);
        }
    }
}

// Leaves by exception after the message, so the checks that call it need no return of their own
// and nothing after the call runs.
void refuse(const QString& text, bool warning = false)
{
    if (warning)
        ui::dialogs().warning(text);
    else
        ui::dialogs().error(text);
    throw data::Abort();
}

void groupDefaults(TdtmSlwB& m, DataSet& d)
{
    // The remembered parent comes from the row that was current before the insert, which makes the
    // new group its sibling: standing on a group with PARENT 12 gives a new one with PARENT 12. An
    // empty list leaves the value null and the new group starts as a root.
    const TGrupyPState& st = state(m);
    set(d, "PARENT", st.RememberedParent.isNull() ? QVariant(0) : st.RememberedParent);
    set(d, "PAR4G", st.RememberedPar4G.isNull() ? QVariant(0) : st.RememberedPar4G);
    set(d, "WPF", QStringLiteral("N"));
    if (const TGrupyPWindow* w = st.Window) {
        set(d, "RODZAJ", w->Rodzaj);
        set(d, "PRZEPLYW", w->Przeplyw);
        set(d, "DATA_OD", QDate(w->Rokb, 1, 1));
        set(d, "ROK_OD", QString::number(w->Rokb));
    } else {
        // With no window there is no budget year to take, so the range starts today and the kind
        // and flow fall back to fixed values.
        const QDate today = QDate::currentDate();
        set(d, "RODZAJ", 0);
        set(d, "PRZEPLYW", QStringLiteral("D"));
        set(d, "DATA_OD", today);
        set(d, "ROK_OD", QString::number(today.year()));
    }
    set(d, "DATA_DO", kEnd);
    set(d, "ROK_DO", QStringLiteral("2080"));
}

// Runs before the record is written and stops the post by throwing Abort. The order matters: the
// cheap field checks come first, then the code, then the parent, whose depth and root code the
// descendants need at the end.
void checkGroupBeforePost(TdtmSlwB& m, DataSet& d)
{
    TGrupyPState& st = state(m);
    const TGrupyPWindow* w = st.Window;
    const bool generating = w && w->Generating;
    // Kept for the refresh after the commit, which finds the row again by its code because the
    // cursor does not survive the re-read.
    st.ReturnKod = str(d, "KOD_GRPAR");
    if (str(d, "NAZWA").isEmpty()) refuse(kGrupaNazwaMissing);
    if (str(d, "KOD_GRPAR").isEmpty()) refuse(kGrupaKodMissing);
    const bool inserting = d.State() == data::DataSetState::Insert;
    const int id = inserting ? 0 : num(d, "ID_GRPAR");
    const auto taken = kodTaken(m, str(d, "KOD_GRPAR"), num(d, "RODZAJ"), id);
    // A failed count is not proof that the code is free, so the post stops here too.
    if (!taken) throw data::Abort();
    if (*taken) {
        ui::dialogs().warning(kKodNotUnique);
        if (w && w->Rodzaj == 0 && w->FocusCode) w->FocusCode();
        throw data::Abort();
    }
    if (d.FieldByName(QStringLiteral("PAR4G")).IsNull()) set(d, "PAR4G", 0);
    // The digits live in the window until now; while groups are being generated the record keeps
    // the set it already has.
    if (w && !generating && w->Digits) set(d, "PAR4GSET", w->Digits());
    if (d.FieldByName(QStringLiteral("LEVEL_GRP")).IsNull()) set(d, "LEVEL_GRP", 0);
    const int parent = num(d, "PARENT");
    // A root has depth 0 and is its own root, so KOD_R follows its code when the code is changed.
    if (parent < 1) {
        set(d, "PARENT", 0);
        set(d, "LEVEL_GRP", 0);
        set(d, "KOD_R", str(d, "KOD_GRPAR"));
    } else {
        // A new group has nothing below it and cannot close a loop, so just an existing one is
        // checked. This must precede the update of the descendants, which assumes a proper tree.
        if (!inserting) {
            const auto cycle = parentInSubtree(m, id, parent);
            if (!cycle) throw data::Abort();
            if (*cycle) refuse(kGrupaParentCycle);
        }
        // Depth and root code are taken from the stored parent, not from what the record held. A
        // parent at depth 1 under root B000 gives depth 2 and KOD_R B000.
        const auto facts = parentFacts(m, parent);
        if (!facts) throw data::Abort();
        set(d, "LEVEL_GRP", facts->level + 1);
        set(d, "KOD_R", facts->kodR);
    }
    if (w && !generating) {
        // For RODZAJ 1 the years are what counts and the dates are derived from them: 2012 and
        // 2015 become 1 January 2012 to 31 December 2015.
        if (w->Rodzaj == 1) {
            set(d, "DATA_OD", QDate(str(d, "ROK_OD").toInt(), 1, 1));
            set(d, "DATA_DO", QDate(str(d, "ROK_DO").toInt(), 12, 31));
        } else if (inserting) {
            // Only a new print group takes the window's years: an older group keeps its range.
            set(d, "ROK_OD", QString::number(w->Rokb));
            set(d, "ROK_DO", QStringLiteral("2080"));
        }
    }
    // Has to come after the dates are derived from the years, so that the final range is what gets
    // tested.
    RefuseReversedPeriod(d);
    // Changing the parent or the code of a group changes depth or root code for the whole branch
    // below it. The rewrite runs on each post of an existing group, whether or not these values
    // changed.
    if (!inserting) {
        try {
            updateDescendants(m, id, num(d, "LEVEL_GRP"), str(d, "KOD_R"));
        } catch (const db::DbError& e) {
            ui::dialogs().error(e.text());
            throw data::Abort();
        }
    }
}

// A group may go when no paragraph is assigned to it and no other group hangs under it. A row that
// names itself as its parent does not count as its own child, and a count that cannot be read
// stops the delete.
void checkGroupBeforeDelete(TdtmSlwB& m, DataSet& d)
{
    const QVariantMap id{{QStringLiteral("ID"), num(d, "ID_GRPAR")}};
    for (const QString& sql : {QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_GRUPY_PAR WHERE ID_GRPAR = :ID"),
                               QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_S_GRUPY_PAR_X WHERE PARENT = :ID AND ID_GRPAR <> :ID")}) {
        const auto n = read(m, sql, id);
        if (!n) throw data::Abort();
        if (n->toInt() > 0) refuse(kGrupaDeleteRefused, true);
    }
}

// Whether a print group passes the flow letters of a print window.
bool passesFlows(TdtmSlwB& m, DataSet& d, const QString& flows)
{
    // The empty test is needed because an empty string is contained in any string and would pass
    // every flow. The years are compared as text, which gives the right order as long as they have
    // four digits.
    const QString przeplyw = str(d, "PRZEPLYW");
    const QString rokb = m.Main().CurrentYear();
    return !przeplyw.isEmpty() && flows.contains(przeplyw) && num(d, "RODZAJ") == 0 && str(d, "ROK_OD") <= rokb &&
           rokb <= str(d, "ROK_DO");
}

void kodX(DataSet& d)
{
    // Indents the code by one space per level to draw the tree in a flat list: B110 at depth 2
    // shows as two spaces and B110, a root with no indent.
    const QString kod = str(d, "KOD_GRPAR");
    set(d, "Kod_X", num(d, "PARENT") > 0 ? QString(num(d, "LEVEL_GRP"), QLatin1Char(' ')) + kod : kod);
}

}  // namespace

// The argument is an index into the list, so the order of the entries is part of the stored data's
// meaning: 3 gives "89". An index outside the list gives an empty string instead of failing.
QString Par4Set(int par4g)
{
    static const QStringList sets = {QStringLiteral("0123456789"), QStringLiteral("0"), QStringLiteral("123456789"),
                                     QStringLiteral("89"), QStringLiteral("78"), QStringLiteral("5"),
                                     QStringLiteral("13"), QStringLiteral("13578"), QStringLiteral("1256789")};
    return sets.value(par4g);
}

// Must run once before the other functions that use the state. It creates the state first because
// the filters and handlers installed below read it when they fire, not when they are set.
void SetupGrupyP(TdtmSlwB& m)
{
    m.GrupyP = std::make_unique<TGrupyPState>();
    data::QueryDataSet& groups = m.qryPB_S_GRUPYP;
    data::QueryDataSet& table = m.tblS_GrupyP;
    groups.SetSql(QStringLiteral("SELECT * FROM PB_S_GRUPY_PAR_X WHERE PRZEPLYW = 'D' ORDER BY KOD_R"));
    table.SetSql(QStringLiteral("SELECT * FROM PB_S_GRUPY_PAR_X ORDER BY KOD_R, LEVEL_GRP, KOD_GRPAR"));
    for (data::QueryDataSet* ds : {&groups, &table}) {
        ds->AddField(data::FieldDef::calculated(QStringLiteral("Kod_X"), data::FieldType::String, 20));
        ds->OnCalcFields = kodX;
    }

    TEditHooks hooks;
    hooks.afterInsert = [&m](DataSet& d) { groupDefaults(m, d); };
    hooks.beforePost = [&m](DataSet& d) { checkGroupBeforePost(m, d); };
    // Group and paragraph edits are saved together: this posts a pending paragraph, and the
    // paragraph hook below posts a pending group. Both test IsEditing first. If the saved code is
    // no longer in the list, for example because the filter hides it, the cursor goes to the first
    // row.
    hooks.afterCommit = [&m](DataSet&) {
        if (m.qryPB_GRUPY_P.IsEditing()) m.qryPB_GRUPY_P.Post();
        const QString kod = state(m).ReturnKod;
        data::RefreshDataSet(m.qryPB_S_GRUPYP);
        if (!m.qryPB_S_GRUPYP.Locate(QStringLiteral("KOD_GRPAR"), kod)) m.qryPB_S_GRUPYP.First();
        if (m.tblS_GrupyP.Active()) data::RefreshDataSet(m.tblS_GrupyP);
    };
    hooks.beforeDelete = [&m](DataSet& d) { checkGroupBeforeDelete(m, d); };
    BindEditProtocol(groups, {kGroupTable, QStringLiteral("ID_GRPAR"), QStringLiteral("ID_GRPAR"), true, {}, false, true}, hooks);
    // The parent and PAR4G have to be read here, while the cursor still stands on the old row; the
    // afterInsert hook then finds the new empty record and can no longer see them.
    groups.BeforeInsert = [&m](DataSet& d) {
        TGrupyPState& st = state(m);
        st.RememberedParent = d.IsEmpty() ? QVariant() : d.FieldByName(QStringLiteral("PARENT")).Value();
        st.RememberedPar4G = d.IsEmpty() ? QVariant() : d.FieldByName(QStringLiteral("PAR4G")).Value();
        if (st.Window && !st.Window->Generating && st.Window->FocusCode) st.Window->FocusCode();
    };
    groups.AfterEdit = [](DataSet& d) {
        // A group that names itself as its parent is a root.
        if (num(d, "PARENT") == num(d, "ID_GRPAR")) {
            set(d, "PARENT", 0);
            set(d, "LEVEL_GRP", 0);
            set(d, "KOD_R", str(d, "KOD_GRPAR"));
        }
    };
    groups.OnDataChange = [&m](DataSet& d, data::Field*) {
        const TGrupyPWindow* w = window(m);
        // During an edit the window holds digits not yet posted, and showing the stored set would
        // overwrite them.
        if (!w || !w->ShowDigits || d.IsEditing()) return;
        w->ShowDigits(d.IsEmpty() ? QString() : str(d, "PAR4GSET"));
    };
    groups.OnFilterRecord = [&m](DataSet& d) { return num(d, "RODZAJ") == state(m).Rodzaj; };
    groups.SetFiltered(true);
    // The conditions override one another instead of adding up: unit print flows replace the
    // result for the report flows, and an open window replaces both with a plain comparison of the
    // flow. With none of them set, the RODZAJ alone decides.
    table.OnFilterRecord = [&m](DataSet& d) {
        if (num(d, "RODZAJ") != state(m).Rodzaj) return false;
        bool show = true;
        if (!m.OrganReportFlows().isEmpty()) show = passesFlows(m, d, m.OrganReportFlows());
        if (!m.UnitPrintFlows().isEmpty()) show = passesFlows(m, d, m.UnitPrintFlows());
        if (const TGrupyPWindow* w = window(m)) show = str(d, "PRZEPLYW") == w->Przeplyw;
        return show;
    };
    table.SetFiltered(true);

    // Column captions of the lists.
    for (data::QueryDataSet* ds : {&groups, &table, &m.qryPB_GRUPY_P, &m.qryPB_SL_PARAGRAFY}) {
        // One handler serves four lists with different columns, so a field that a list lacks is
        // skipped. It is done on open, when the fields can be looked up.
        ds->AfterOpen = [](DataSet& d) {
            for (const auto& [field, label] : std::initializer_list<std::pair<const char*, const char*>>{
                     {"Kod_X", "Kod"}, {"KOD_GRPAR", "Kod"}, {"NAZWA", "Nazwa"}, {"PAR", "Paragraf"}})
                if (data::Field* f = d.FindField(QLatin1String(field))) f->Def().displayLabel = QString::fromUtf8(label);
        };
    }

    // A group's paragraphs.
    data::QueryDataSet& members = m.qryPB_GRUPY_P;
    TEditHooks memberHooks;
    // A new paragraph belongs to the current group. Its range starts with the window's year when a
    // window is open, otherwise it copies the range of the group; without either the dates stay
    // unset here.
    memberHooks.afterInsert = [&m](DataSet& d) {
        DataSet& g = m.qryPB_S_GRUPYP;
        const bool hasGroup = g.Active() && !g.IsEmpty();
        set(d, "ID_GRPAR", hasGroup ? g.FieldByName(QStringLiteral("ID_GRPAR")).Value() : QVariant());
        if (const TGrupyPWindow* w = window(m)) {
            set(d, "DATA_OD", QDate(w->Rokb, 1, 1));
            set(d, "DATA_DO", kEnd);
        } else if (hasGroup) {
            set(d, "DATA_OD", g.FieldByName(QStringLiteral("DATA_OD")).Value());
            set(d, "DATA_DO", g.FieldByName(QStringLiteral("DATA_DO")).Value());
        }
    };
    memberHooks.beforePost = [](DataSet& d) { RefuseReversedPeriod(d); };
    memberHooks.afterCommit = [&m](DataSet& d) {
        if (m.qryPB_S_GRUPYP.IsEditing()) m.qryPB_S_GRUPYP.Post();
        data::RefreshDataSet(d, QStringLiteral("PAR;ID_GRPAR;HIST"));
    };
    BindEditProtocol(members, {QStringLiteral("PB_GRUPY_PAR"), QStringLiteral("PAR;ID_GRPAR;HIST"), {}, true, {}, false, true},
                     memberHooks);
}

void SetGrupyPRodzaj(TdtmSlwB& m, int rodzaj)
{
    // Stored before the refresh, because the filters of both lists compare with this value as the
    // rows are read.
    state(m).Rodzaj = rodzaj;
    for (data::QueryDataSet* ds : {&m.qryPB_S_GRUPYP, &m.tblS_GrupyP})
        if (ds->Active()) data::RefreshDataSet(*ds);
}

int GrupyPRodzaj(const TdtmSlwB& m) { return state(m).Rodzaj; }

// The handlers use this pointer whenever it is not null, so the window has to be taken out with a
// null before it is destroyed. Just the table list is filtered again, since the other filter does
// not look at the window.
void SetGrupyPWindow(TdtmSlwB& m, TGrupyPWindow* w)
{
    state(m).Window = w;
    if (m.tblS_GrupyP.Active()) m.tblS_GrupyP.Refilter();
}

TGrupyPWindow* GrupyPWindow(const TdtmSlwB& m) { return window(m); }

// ---- the standard groups of 2010 --------------------------------------------------------------

const std::vector<TStdGrupa>& StdGrupy2010()
{
    // The order is binding in two ways. A parent stands before its children, because it is looked
    // up by code while the rows are inserted, and line n of the text file belongs to row n. A root
    // names its own code as its parent.
    static const std::vector<TStdGrupa> rows = {
        {1, "W", "B000", "B000", 0, 0, "Wydatki bieżące"},
        {2, "W", "B100", "B000", 1, 0, "wydatki jednostek budżetowych,"},
        {3, "W", "B110", "B100", 2, 0, "wynagrodzenia i składki od nich naliczane,"},
        {4, "W", "B120", "B100", 2, 0, "wydatki związane z realizacją ich statutowych zadań;"},
        {5, "W", "B200", "B000", 1, 0, "dotacje i subwencje"},
        {6, "W", "B300", "B000", 1, 0, "świadczenia na rzecz osób fizycznych;"},
        {7, "W", "B400", "B000", 1, 2,
         "wydatki na programy finansowane z udziałem środków, o których mowa w art. 5 ust. 1 pkt 2 i 3"},
        {8, "W", "B500", "B000", 1, 0, "wypłaty z tytułu poręczeń i gwarancji "},
        {9, "W", "B600", "B000", 1, 0, "obsługa długu "},
        {10, "W", "M000", "M000", 0, 0, "Wydatki majątkowe"},
        {11, "W", "M100", "M000", 1, 0, "inwestycje i zakupy inwestycyjne"},
        {12, "W", "M110", "M100", 2, 2, "na programy finansowane z udziałem środków, o których mowa w art. 5 ust. 1 pkt 2 i 3,"},
        {13, "W", "M120", "M100", 2, 0,
         "zakup i objęcie akcji i udziałów oraz wniesienie wkładów do spółek prawa handlowego."},
        {14, "D", "DB00", "DB00", 0, 0, "Dochody bieżące"},
        {15, "D", "DM00", "DM00", 0, 0, "Dochody majątkowe"},
        {16, "D", "DM10", "DM00", 1, 3,
         "z tytułu dotacji i środków na finansowanie wydatków na realizację zadań finansowanych z udziałem środków, o których "
         "mowa w art. 5 ust. 1 pkt 2 i 3"},
    };
    return rows;
}

// Reads three-character codes from fixed columns, five apart. The line "401  402  4x1" gives 401
// and 402, and the third is reported in Skipped as 1:11 "4x1", with line and column counted from
// 1.
TGrPar2010File ParseGrPar2010(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("^[0-9A-Z]{3}$"));
    TGrPar2010File out;
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline leaves one empty piece after the split, which is not a line of the file.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Lines beyond the number of standard groups have no group to go to and are ignored without a
    // report.
    const int count = std::min<int>(int(lines.size()), int(StdGrupy2010().size()));
    for (int n = 0; n < count; ++n) {
        // Also removes the carriage return of Windows line ends, which could otherwise be reported
        // as a skipped code.
        QString line = lines[n];
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        QStringList codes;
        for (int pos = 0; pos < line.size(); pos += 5) {
            const QString code = line.mid(pos, 3);
            if (token.match(code).hasMatch())
                codes << code;
            else
                out.Skipped << QStringLiteral("%1:%2 \"%3\"").arg(n + 1).arg(pos + 1).arg(code);
        }
        // A blank line still adds an empty list, which keeps the later lines matched to their
        // groups.
        out.Lines.push_back(codes);
    }
    return out;
}

bool ReadGrPar2010(const QString& path, TGrPar2010File& out, QString& error)
{
    constexpr qint64 kLimit = 64 * 1024;
    QFile f(path);
    const QString cannot = QStringLiteral("Nie można odczytać pliku %1").arg(path);
    if (!f.exists()) {
        error = QStringLiteral("Brak pliku %1").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = cannot;
        return false;
    }
    // The size is tested before reading, so a wrongly chosen large file is not loaded into memory.
    if (f.size() > kLimit) {
        error = cannot + QStringLiteral(" (plik jest zbyt duży)");
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.contains('\0')) {
        error = cannot + QStringLiteral(" (to nie jest plik tekstowy)");
        return false;
    }
    // Latin-1 maps one byte to one character, so the fixed columns hold whatever the bytes are.
    // The output is touched on success alone.
    out = ParseGrPar2010(QString::fromLatin1(bytes));
    return true;
}

bool StdGrupyPresent(TdtmSlwB& m)
{
    QVariantMap params;
    QStringList names;
    for (const TStdGrupa& g : StdGrupy2010()) {
        names << QStringLiteral(":K%1").arg(g.Pos);
        params.insert(QStringLiteral("K%1").arg(g.Pos), QLatin1String(g.Kod));
    }
    const auto n = read(m,
                        QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_S_GRUPY_PAR_X WHERE RODZAJ = 0 AND KOD_GRPAR IN (%1)")
                            .arg(names.join(QStringLiteral(", "))),
                        params);
    // A failed read answers true, as if the groups were there, so an unknown state is not taken
    // for an empty dictionary.
    return !n || n->toInt() > 0;
}

namespace {

QVariantMap codeFlow(const QString& kod, const QString& flow)
{
    return {{QStringLiteral("KOD"), kod}, {QStringLiteral("FLOW"), flow}};
}

const QString kIdByCode =
    QStringLiteral("SELECT ID_GRPAR AS wartosc FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = :KOD AND RODZAJ = 0 AND PRZEPLYW = :FLOW");

}  // namespace

// Returns false when the caller has to give up. A group that already exists with this code and
// flow is a success with a warning, so generation can go on and use it.
bool AppendStdGrupaPar(TdtmSlwB& m, const QString& flow, const QString& kod, const QString& kodParent, int pos, int par4g,
                       int level, const QString& nazwa)
{
    Q_UNUSED(pos);
    Q_UNUSED(level);  // the depth follows from the parent, as for any posted group
    const auto count = read(m,
                            QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = :KOD AND RODZAJ = 0"
                                           " AND PRZEPLYW = :FLOW"),
                            codeFlow(kod, flow));
    if (!count) return false;
    if (count->toInt() > 0) {
        ui::dialogs().warning(QStringLiteral("Grupa o kodzie ") + kod + QStringLiteral(" już istnieje!"));
        return true;
    }
    // The same rules as a posted group: a code free among the print groups, depth and root from
    // the parent.
    const auto taken = kodTaken(m, kod, 0, 0);
    if (!taken) return false;
    // Reached when the code is held by a print group of another flow, since the same flow was
    // handled above.
    if (*taken) {
        ui::dialogs().warning(kKodNotUnique);
        return false;
    }
    int parent = 0;
    // Depth -1 is the level above a root, so the common "+ 1" in the insert yields 0. A root keeps
    // these values, with its own code as root code; so does a group whose parent lookup gives no
    // positive id.
    ParentFacts facts{-1, kod};
    if (kodParent != kod) {
        const auto id = read(m, kIdByCode, codeFlow(kodParent, flow));
        if (!id) return false;
        if (id->toInt() > 0) {
            parent = id->toInt();
            const auto f = parentFacts(m, parent);
            if (!f) return false;
            facts = *f;
        }
    }
    try {
        // Goes straight to the table and past the hooks of the dataset, so depth, root code, years
        // and digit set all have to be supplied here. For B110 under B100, which has depth 1, that
        // is level 2 and root B000.
        m.DB().execute(
            QStringLiteral("INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, PRZEPLYW, KOD_GRPAR, KOD_0, NAZWA, DATA_OD, DATA_DO, PARENT,"
                           " KOD_R, LEVEL_GRP, ROK_OD, ROK_DO, RODZAJ, PAR4G, PAR4GSET, WPF) VALUES (0, :FLOW, :KOD, :KOD, :NAZWA,"
                           " :OD, :DO, :PARENT, :KOD_R, :LEVEL, '2010', '2080', 0, :PAR4G, :PAR4GSET, 'N')"),
            {{QStringLiteral("FLOW"), flow},
             {QStringLiteral("KOD"), kod},
             {QStringLiteral("NAZWA"), nazwa},
             {QStringLiteral("OD"), QDate(2010, 1, 1)},
             {QStringLiteral("DO"), kEnd},
             {QStringLiteral("PARENT"), parent},
             {QStringLiteral("KOD_R"), facts.kodR},
             {QStringLiteral("LEVEL"), facts.level + 1},
             {QStringLiteral("PAR4G"), par4g},
             {QStringLiteral("PAR4GSET"), Par4Set(par4g)}});
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
    return true;
}

bool GenerateStdGrupy(TdtmSlwB& m, const TGrPar2010File& file)
{
    db::Connection& conn = m.DB();
    // Closes whatever transaction was open, so that a later rollback takes back this run and
    // nothing done before it.
    conn.commit();
    const auto& rows = StdGrupy2010();
    std::vector<int> ids;
    for (const TStdGrupa& g : rows) {
        if (!AppendStdGrupaPar(m, QLatin1String(g.Przeplyw), QLatin1String(g.Kod), QLatin1String(g.KodParent), g.Pos, g.Par4G,
                               g.Level, QString::fromUtf8(g.Nazwa))) {
            conn.rollback();
            return false;
        }
        // The insert does not hand back the id, so it is read again by code and flow. This also
        // finds a group that existed before the run. The ids stay in the order of the standard
        // rows.
        const auto id = read(m, kIdByCode, codeFlow(QLatin1String(g.Kod), QLatin1String(g.Przeplyw)));
        if (!id) {
            conn.rollback();
            return false;
        }
        ids.push_back(id->toInt());
    }
    try {
        for (size_t n = 0; n < file.Lines.size() && n < ids.size(); ++n) {
            const int id = ids[n];
            if (id <= 0) continue;
            const QVariantMap params{{QStringLiteral("ID"), id}};
            // A group that already has paragraphs is left as it is, so a repeated run does not mix
            // the file's codes into existing entries.
            if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_PAR WHERE ID_GRPAR = :ID"), params).toInt() > 0) {
                ui::dialogs().warning(QStringLiteral("Dla grupy o kodzie ") + QLatin1String(rows[n].Kod) +
                                      QStringLiteral(" już istnieją wpisy!"));
                continue;
            }
            QSet<QString> added;
            for (const QString& par : file.Lines[n]) {
                // HIST is 0 for all rows written here, so a code repeated on a line would give a
                // second row with the same PAR, ID_GRPAR and HIST, the key used for this table.
                if (added.contains(par)) continue;
                added.insert(par);
                conn.execute(QStringLiteral("INSERT INTO PB_GRUPY_PAR (PAR, ID_GRPAR, DATA_OD, DATA_DO, HIST)"
                                            " VALUES (:PAR, :ID, :OD, :DO, 0)"),
                             {{QStringLiteral("PAR"), par}, {QStringLiteral("ID"), id}, {QStringLiteral("OD"), QDate(2010, 1, 1)},
                              {QStringLiteral("DO"), kEnd}});
            }
        }
        // The single commit for groups and paragraphs: a database error before it undoes both.
        conn.commit();
    } catch (const db::DbError& e) {
        conn.rollback();
        ui::dialogs().error(e.text());
        return false;
    }
    return true;
}

}  // namespace tarvo::dictionaries
