/*
 * Turns the choices of an estimate (scope, flow, ticked groups) into lists of tasks or paragraphs
 * and applies a coefficient to the target dataset. Recalculate() is the entry point: it builds the
 * list its scope needs, reloads the plan positions where they are the target, then applies the
 * coefficient.
 */
#include "execution/SzacowanieLogic.h"

#include "execution/dtmPrzewidWykon.h"
#include "platform/db/Connection.h"

namespace tarvo::execution {

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
}

TSzacowanieLogic::TSzacowanieLogic(db::Connection& conn, QString flowKind, data::DataSet& target)
    : conn_(conn), flowKind_(std::move(flowKind)), target_(target)
{
    // Tests the member because the parameter has already been moved from.
    if (flowKind_ == s("F")) financial = true;
}

QStringList TSzacowanieLogic::ScopeItems() const
{
    QStringList items{s("Całego Planu"), s("Grupy Zadań")};
    // The optional item comes last, so the positions of the first two do not depend on it.
    if (ParagraphGroupsOffered()) items << s("Grupy Paragrafów");
    return items;
}

QStringList TSzacowanieLogic::TaskFlows() const
{
    return financial ? QStringList{s("Przychody"), s("Rozchody")} : QStringList{s("Dochody"), s("Wydatki")};
}

QString TSzacowanieLogic::flowLetter() const
{
    // taskFlow is the position in TaskFlows(): 0 gives P or D, any other value R or W. The two
    // methods must keep the same order.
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
    // With nothing ticked the query is skipped, as an empty "in ()" is not valid SQL.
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
    // The kind narrows the second flow alone; for the first, the investment choice has no effect.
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
            // A WPI tick counts just while its option is visible, so one left from an earlier
            // choice cannot narrow the list.
            tasks = byTaskGroups ? BuildTaskListByGroups() : BuildTaskListByKind(WpiVisible() && wpi);
            // The flag is set even if the list came out empty, so a scope that matches nothing
            // stays distinct from the whole plan.
            byTask = true;
        } else if (scope == ssParagraphGroups && ParagraphGroupsOffered()) {
            pars = BuildParList();
            byPar = true;
        }
    }
    // The reload must come before the coefficient, which would otherwise be applied to rows about
    // to be replaced. A refresh passes no restriction and stops after the reload.
    if (module && &target_ == &module->kbmPB_PWYK_J_POZ) module->LoadPlanPositions(byPar, byTask, tasks, pars, refreshOnly);
    if (!refreshOnly) ApplyCoefficient(target_, coefficient, tasks, pars, byTask, byPar, parFlow);
}

}  // namespace tarvo::execution
