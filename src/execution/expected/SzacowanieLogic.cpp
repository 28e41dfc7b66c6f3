/*
 * Turns the choices of the dialog into a list of tasks or paragraphs and runs the recalculation
 * with it. FillParGroups and FillTaskGroups load the pick lists, CollectTicked copies their ticks
 * into id lists, and Recalculate builds the list for the chosen scope from those ids or from the
 * task kind. Recalculate does not collect the ticks itself, so CollectTicked has to run before it.
 * The public fields are the shared state: Controls derives what is shown from the same values that
 * Recalculate reads. A change of parFlow or statutoryGroups reaches the pick lists only when they
 * are filled again.
 */
#include "execution/expected/SzacowanieLogic.h"

#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/db/Connection.h"

namespace tarvo::execution {

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }

// The comparison is exact, so callers trim the code first; codes other than D and W are returned
// as they are.
QString flowText(const QString& flow)
{
    if (flow == QLatin1String("D")) return s("dochody");
    if (flow == QLatin1String("W")) return s("wydatki");
    return flow;
}

// The order of the fields matters: CollectTicked reads the tick from column 0 and the id from
// column 1 by position.
void definePickList(data::MemTable& t, const char* idField, const char* codeField, int codeSize, int nameSize)
{
    using data::FieldDef;
    using data::FieldType;
    t.AddField(FieldDef::data(s("wybrane"), FieldType::Boolean)).Def().displayLabel = s(" ");
    t.AddField(FieldDef::data(s(idField), FieldType::Integer));
    t.AddField(FieldDef::data(s(codeField), FieldType::String, codeSize)).Def().displayLabel = s("Kod");
    t.AddField(FieldDef::data(s("NAZWA"), FieldType::String, nameSize)).Def().displayLabel = s("Nazwa");
    t.AddField(FieldDef::data(s("PRZEPLYW"), FieldType::String, 10)).Def().displayLabel = s("Przepływ");
    t.Open();
}

}  // namespace

TSzacowanieLogic::TSzacowanieLogic(db::Connection& conn, QString flowKind, data::DataSet& target)
    : conn_(conn), flowKind_(std::move(flowKind)), target_(target)
{
    // With "F" the kind choice is not offered, so the flag has to be set here for the flows and
    // their letters to be the financial ones.
    if (flowKind_ == s("F")) financial = true;
    definePickList(parGroups, "ID_GRPAR", "KOD_GRPAR", 6, 250);
    definePickList(taskGroups, "ID_GRZ", "KOD", 6, 150);
}

TSzacowanieControls TSzacowanieLogic::Controls() const
{
    TSzacowanieControls c;
    c.scopeItems = ScopeItems();
    c.scopeVisible = !refreshOnly;
    c.pagesVisible = !refreshOnly && scope != ssWholePlan;
    c.parPageVisible = ParagraphGroupsOffered();
    c.kindChoiceVisible = KindChoiceVisible();
    c.taskFlows = TaskFlows();
    c.typVisible = taskFlow == 1;
    c.typEnabled = !byTaskGroups;
    // The box stays visible but disabled while task groups are used, whereas WpiVisible() turns
    // false then, so a tick left in it has no effect on the recalculation.
    c.wpiVisible = !financial && taskFlow == 1 && investment;
    c.wpiEnabled = !byTaskGroups;
    // "Finansowe" chosen disables "Grupy zadań"; revenue and outgoings given by the opener do not.
    c.taskGroupsBoxEnabled = !(financial && KindChoiceVisible());
    c.taskGroupListVisible = byTaskGroups;
    return c;
}

void TSzacowanieLogic::SetFinancial(bool on)
{
    financial = on;
    // The list of flows changes with the kind, so the index goes back to the first flow. The task
    // group choice is dropped for financial flows because Controls may disable its box, and a tick
    // left there would still steer Recalculate.
    taskFlow = 0;
    if (on) byTaskGroups = false;
}

void TSzacowanieLogic::FillParGroups()
{
    // Refilling discards the earlier ticks, as every row is added ticked. The ids in
    // tickedParGroups stay as they were until CollectTicked runs.
    parGroups.EmptyTable();
    db::Statement st(conn_, s("select ID_GRPAR, KOD_GRPAR, NAZWA, PRZEPLYW from PB_S_GRUPY_PAR WHERE PRZEPLYW = :F"));
    st.bind(s("F"), parFlow);
    st.execute();
    while (st.next()) {
        parGroups.Append();
        parGroups.FieldByName("wybrane").SetValue(true);
        parGroups.FieldByName("ID_GRPAR").SetValue(st.value(0).toInt());
        parGroups.FieldByName("KOD_GRPAR").SetValue(st.value(1).toString().trimmed());
        parGroups.FieldByName("NAZWA").SetValue(st.value(2).toString());
        parGroups.FieldByName("PRZEPLYW").SetValue(flowText(st.value(3).toString().trimmed()));
        parGroups.Post();
    }
    st.close();
    parGroups.First();
}

void TSzacowanieLogic::FillTaskGroups()
{
    taskGroups.EmptyTable();
    // By the SQL rules for null, a group whose TYP_GR is null meets neither condition and appears
    // in neither list.
    db::Statement st(conn_, s("select ID_GRZ, KOD, NAZWA, PRZEPLYW from PB_S_GRUPYZ WHERE ") +
                                (statutoryGroups ? s("TYP_GR = 1") : s("TYP_GR <> 1")) + s(" ORDER BY PRZEPLYW, KOD"));
    st.execute();
    while (st.next()) {
        taskGroups.Append();
        taskGroups.FieldByName("wybrane").SetValue(true);
        taskGroups.FieldByName("ID_GRZ").SetValue(st.value(0).toInt());
        taskGroups.FieldByName("KOD").SetValue(st.value(1).toString().trimmed());
        taskGroups.FieldByName("NAZWA").SetValue(st.value(2).toString());
        taskGroups.FieldByName("PRZEPLYW").SetValue(flowText(st.value(3).toString().trimmed()));
        taskGroups.Post();
    }
    st.close();
    taskGroups.First();
}

void TSzacowanieLogic::CollectTicked()
{
    auto ticked = [](data::MemTable& t) {
        QList<int> out;
        // A row still being edited is posted first, so that a tick just changed is counted.
        if (t.IsEditing()) t.Post();
        for (int row = 0; row < t.RecordCount(); ++row)
            if (t.ValueAt(row, 0).toBool()) out << t.ValueAt(row, 1).toInt();
        return out;
    };
    tickedParGroups = ticked(parGroups);
    tickedTaskGroups = ticked(taskGroups);
}

QStringList TSzacowanieLogic::ScopeItems() const
{
    QStringList items{s("Całego Planu"), s("Grupy Zadań")};
    // The positions match TSzacowanieScope: 0 the whole plan, 1 task groups, 2 paragraph groups.
    // The optional item comes last, so leaving it out shifts no other.
    if (ParagraphGroupsOffered()) items << s("Grupy Paragrafów");
    return items;
}

QStringList TSzacowanieLogic::TaskFlows() const
{
    return financial ? QStringList{s("Przychody"), s("Rozchody")} : QStringList{s("Dochody"), s("Wydatki")};
}

QString TSzacowanieLogic::flowLetter() const
{
    // The letters follow the order of TaskFlows, so both must change together: index 1 is
    // "Rozchody" and R, or "Wydatki" and W.
    return financial ? (taskFlow == 0 ? s("P") : s("R")) : (taskFlow == 0 ? s("D") : s("W"));
}

QString TSzacowanieLogic::listOf(const QString& sql, const QVariantMap& params, bool integers) const
{
    db::Statement st(conn_, sql);
    st.bindAll(params);
    st.execute();
    QStringList out;
    while (st.next()) out << (integers ? QString::number(st.value(0).toInt()) : st.value(0).toString().trimmed());
    st.close();
    return JoinList(out);
}

QString TSzacowanieLogic::BuildParList() const
{
    // With nothing ticked the statement would end in `in ()`, which is not valid SQL, so the empty
    // list is returned without a query.
    if (tickedParGroups.isEmpty()) return {};
    QStringList ids;
    for (int id : tickedParGroups) ids << QString::number(id);
    // Whole integers only: the ids come from the pick list, never from typed text.
    return listOf(s("select PAR from PB_GRUPY_PAR where ID_GRPAR in (") + ids.join(QLatin1Char(',')) + s(")"), {}, false);
}

QString TSzacowanieLogic::BuildTaskListByGroups() const
{
    if (tickedTaskGroups.isEmpty()) return {};
    QStringList ids;
    for (int id : tickedTaskGroups) ids << QString::number(id);
    return listOf(s("select ID_ZADANIA from PB_GRUPY_Z grz where ID_GRZ in (") + ids.join(QLatin1Char(',')) + s(")"), {}, true);
}

QString TSzacowanieLogic::BuildTaskListByKind(bool withWpi) const
{
    QString sql = s("select ID_ZADANIA from PB_ZADANIA where PRZEPLYW=:PRZEPLYW ");
    QVariantMap params{{s("PRZEPLYW"), flowLetter()}};
    // The second flow is also narrowed by RODZAJ, for financial flows too. Example: "Wydatki",
    // investment and WPI give PRZEPLYW = W, RODZAJ = M and STATUS_WPI = 1; "Dochody" gives
    // PRZEPLYW = D alone.
    if (taskFlow == 1) {
        sql += s("and RODZAJ=:RODZAJ ");
        params.insert(s("RODZAJ"), investment ? s("M") : s("B"));
    }
    if (withWpi) sql += s("and STATUS_WPI=1 ");
    return listOf(sql, params, true);
}

void TSzacowanieLogic::Recalculate(TdtmPrzewidWykon* module)
{
    QString tasks, pars;
    bool byTask = false, byPar = false;
    if (!refreshOnly) {
        if (scope == ssTaskGroups) {
            tasks = byTaskGroups ? BuildTaskListByGroups() : BuildTaskListByKind(WpiVisible() && wpi);
            // Set even when the list comes out empty, which keeps a choice without tasks distinct
            // from the whole plan.
            byTask = true;
        } else if (scope == ssParagraphGroups && ParagraphGroupsOffered()) {
            // Reached only while paragraph groups are offered; with flow kind "F" both flags stay
            // false, just as for the whole plan.
            pars = BuildParList();
            byPar = true;
        }
    }
    // The addresses are compared, so the plan is loaded only when the target is this module's own
    // positions table. With refreshOnly set this is the sole step, and for another target or a
    // null module nothing happens at all.
    if (module && &target_ == &module->kbmPB_PWYK_J_POZ) module->LoadPlanPositions(byPar, byTask, tasks, pars, refreshOnly, parFlow);
    if (!refreshOnly) ApplyCoefficient(target_, coefficient, tasks, pars, byTask, byPar, parFlow);
}

}  // namespace tarvo::execution
