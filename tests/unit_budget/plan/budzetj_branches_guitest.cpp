// The unit plan window on the branches that found faults before, through its real widgets: an
// operator of one unit entering a position, a version made after a request was included and the
// request taken back, the archived versions and their box, a page refused for a unit without a
// plan, a task whose register version moved to another unit or was renamed by an approval, last
// year's plan copied with a paragraph the year no longer has. Every figure is read back by the
// test's own statements.
#include "unit_budget/BudzetJWindowFixture.h"

#include "support/Accounts.h"
#include "support/WindowCheck.h"

#include "core/signin/Rights.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/GroupedHeader.h"
#include "platform/ui/NavigatorBar.h"
#include "unit_budget/UnitBudget.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <cmath>
#include <QHeaderView>
#include <QScrollBar>
#include <map>

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QDate kProjectDay(2011, 1, 1);  // the project's working date (its DATA_U raised to the year)

PositionSpec Pos(const char* flow, const char* rozdzial, const char* par, double value, int task = 0, const char* par4 = "0")
{
    PositionSpec p;
    p.przeplyw = QLatin1String(flow);
    p.rozdzial = QLatin1String(rozdzial);
    p.dzial = p.rozdzial.left(3);
    p.par = QLatin1String(par);
    p.par4 = QLatin1String(par4);
    p.wartosc = value;
    p.idZadania = task;
    return p;
}

// Function rights of every entry but the `cleared` ones, for reading and writing alike.
QByteArray AllBut(std::initializer_list<int> cleared)
{
    QByteArray s(20, char(0xFF));
    for (int bit : cleared) core::SetRightsBit(s, bit, false);
    return s;
}

// The amount a grid's footer shows under `field`, as a number.
double FooterAmount(ui::DataGrid* grid, const QString& field)
{
    QString t = grid->footerLabel(field)->text();
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

// The row of the positions' memory table holding task `task` (the first), -1 when none.
int RowOfTask(data::DataSet& m, int task) { return RowOf(m, "ID_ZADANIA", task); }

// What the closed task picker shows: its item, or the stored task it does not list.
QString PickerShows(QComboBox* c) { return c->currentIndex() >= 0 ? c->currentText().trimmed() : c->placeholderText(); }

// The estimation of last year's copy, answered with the amounts as they come.
class KeepAmounts : public unit_budget::ISzacowanie {
public:
    bool ShowSzacowanie(const QString&, data::MemTable&, bool) override { return true; }
};

}  // namespace

// ---- An operator limited to units ----

// An operator without the all-units right, or one who sees only the units he may write, opens
// "Dochody/Wydatki" of his unit and types a position in: the unit list holds exactly his units,
// the flow radios change the flow without a word, the paragraph list, the fourth digit, the
// task and the sources box are those of the flow, and the position is stored.
TEST_F(BudzetJWindow, AnOperatorLimitedToUnitsEntersAPositionOfHisUnit)
{
    struct Case {
        const char* name;
        QByteArray read, write;
        const char* unitColumn;  // the unit right his list asks for
        const char* par4;        // each case its own position
    };
    const int allUnits = bitOf("I_JB"), writableOnly = bitOf("I_JB_RW");
    QByteArray readsAllUnits = AllBut({writableOnly});
    const std::vector<Case> cases = {
        {"without the all-units right", AllBut({allUnits, writableOnly}), AllBut({allUnits, writableOnly}), "RIGHTS_R", "1"},
        {"only the units he writes", readsAllUnits, AllBut({allUnits}), "RIGHTS_W", "0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int user = AddOperator(seed(), QStringLiteral("OP%1").arg(++n), c.read, c.write);
        SetUnitRight(seed(), user, plan.unitPlan, true, true);
        SetUnitRight(seed(), user, plan.unitOther, true, false);
        seed().commit();
        begin(plan.project, user);
        ASSERT_FALSE(HasFatalFailure());
        // His units: a unit row of his whose right string in the column differs from "no right".
        const QString ownUnits = QStringLiteral("select list(ID_POZ, ',') from (select ID_POZ from S_SEC_R where ID_SYS = 1 and USERID = :U"
                                                " and HIST = 0 and TYP = 1 and %1 <> :NONE order by ID_POZ)")
                                     .arg(QLatin1String(c.unitColumn));
        const QStringList expected = committed(ownUnits, {{QStringLiteral("U"), user}, {QStringLiteral("NONE"), core::RightsTemplateEmpty()}})
                                         .toString()
                                         .split(QLatin1Char(','), Qt::SkipEmptyParts);
        ASSERT_TRUE(expected.contains(QString::number(plan.unitPlan)));
        const QString stored = QStringLiteral(
            "select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = 'W' and DZIAL = '801' and ROZDZIAL = '80101'"
            " and PAR = '421' and PAR4 = :P4 and ID_ZADANIA = :T and WARTOSC = 1234");
        const QVariantMap key{{QStringLiteral("S"), plan.projectV2}, {QStringLiteral("T"), plan.taskW}, {QStringLiteral("P4"), QLatin1String(c.par4)}};
        const int before = count(stored, key);
        dialogs.clear();
        show(0, 0, [&](TfrmBudzetJ& f) {
            QStringList listed;
            for (int row = 0; row < m().qryJB.RecordCount(); ++row)
                listed << m().qryJB.ValueAt(row, m().qryJB.FieldByName("ID_JB").Index()).toString();
            listed.sort();
            QStringList want = expected;
            want.sort();
            EXPECT_EQ(listed, want);
            Focused(f);
            ClickRow(f.dbgrJB, RowOf(m().qryJB, "ID_JB", plan.unitPlan));
            ASSERT_EQ(m().CurrentJb(), plan.unitPlan);
            ToPositions(f, m().qryBudzetJ, plan.projectV2);
            ClickBox(f.rbDochody);
            ClickBox(f.rbWydatki);
            ASSERT_EQ(f.CurrentFlow, "W");
            EXPECT_EQ(dialogs.texts(), QStringList()) << "entering the page and switching the flows say nothing";
            // The expenditure paragraphs valid at the working date, as the database holds them.
            QStringList paragraphs = committed(QStringLiteral("select list(trim(PAR), ',') from S_PARW where PRZEPLYW = 'W'"
                                                              " and DPOCZ <= :D and DKON >= :D"),
                                               {{QStringLiteral("D"), kProjectDay}})
                                         .toString()
                                         .split(QLatin1Char(','), Qt::SkipEmptyParts);
            paragraphs.sort();
            EXPECT_EQ(Offered(f.lcPar), paragraphs);
            EXPECT_TRUE(f.lcPar4->isVisibleTo(&f));
            EXPECT_TRUE(f.lcZadanie->isVisibleTo(&f));
            EXPECT_TRUE(f.chkEdZadK->isVisibleTo(&f));
            hands::Click(f.navPoz, ui::NavButton::Insert);
            ASSERT_EQ(f.Editor().memBudzet_J_POZ.State(), data::DataSetState::Insert);
            TypeInto(f.RxlcDzial, QStringLiteral("801"));
            TypeInto(f.rxlcRozdzial, QStringLiteral("80101"));
            TypeInto(f.lcPar, QStringLiteral("421"));
            TypeInto(f.lcPar4, QLatin1String(c.par4));
            TypeInto(f.lcZadanie, QStringLiteral("Z01"));
            TypeAmount(f.edPlan, QStringLiteral("1234"));
            hands::Click(f.navPoz, ui::NavButton::Post);
            ASSERT_EQ(f.Editor().memBudzet_J_POZ.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
            hands::Click(f.btnZapisz);
        });
        // No message of any kind, also none shown once a handler had ended.
        EXPECT_EQ(dialogs.texts(), QStringList());
        EXPECT_EQ(count(stored, key), before + 1);
    }
}

// ---- A version made after a request was included; the request taken back ----

// A request included into the unit's version 1; then "Nowa wersja" makes an empty version and the
// drop-down's "Nowa wersja" one that receives the included request, whose totals per flow are the
// request's own; a copy of that version carries it too. Taken back, the request leaves version 1
// as it was and the versions that carried it empty, and writes nothing into the version that
// never held it.
TEST_F(BudzetJWindow, AVersionMadeAfterAnInclusionCarriesTheRequestAndTakingItBackTouchesOnlyCarriers)
{
    const int unit = plan.unitEmpty;
    const int v1 = AddWorkingPlanVersion(seed(), unit, plan.project, 1, {Pos("W", "80101", "421", 100)});
    const RequestRows r = AddApprovedRequest(seed(), unit, QStringLiteral("W/9/2011"),
                                             {Pos("W", "80101", "421", 35000), Pos("W", "60016", "430", 12000), Pos("D", "80101", "097", 500)});
    begin(plan.project);
    const QVariantMap req{{QStringLiteral("R"), r.request}};
    // The amounts of a version by flow, classification and task, as stored.
    const auto planOf = [&](int idSpraw) {
        std::map<QString, double> rows;
        auto c = desk();
        db::Statement s(*c, QStringLiteral("select PRZEPLYW || ' ' || trim(DZIAL) || ' ' || trim(ROZDZIAL) || ' ' || trim(PAR) || trim(PAR4)"
                                           " || ' ' || ID_ZADANIA, sum(WARTOSC) from PB_BUDZET_J_POZ where IDSPRAW = :S group by 1"));
        s.bind(QStringLiteral("S"), idSpraw);
        s.execute();
        while (s.next()) rows[s.value(0).toString()] = s.value(1).toDouble();
        s.close();
        c->close();
        return rows;
    };
    // The request's included version by the same key: what a version made after it must hold.
    const auto included = [&] {
        std::map<QString, double> rows;
        auto c = desk();
        db::Statement s(*c, QStringLiteral("select p.PRZEPLYW || ' ' || trim(p.DZIAL) || ' ' || trim(p.ROZDZIAL) || ' ' || trim(p.PAR)"
                                           " || trim(p.PAR4) || ' ' || p.ID_ZADANIA, sum(p.WARTOSC) from PB_WNIOSEK_J_POZ p"
                                           " join PB_WNIOSEK_J w on w.IDSPRAW = p.IDSPRAW where w.ID_UCHWALY = :R and w.STATUS = 9"
                                           " and p.PRZEPLYW <> 'Z' group by 1"));
        s.bind(QStringLiteral("R"), r.request);
        s.execute();
        while (s.next()) rows[s.value(0).toString()] = s.value(1).toDouble();
        s.close();
        c->close();
        return rows;
    };
    const auto flowTotal = [&](int idSpraw, const char* flow) {
        return committed(QStringLiteral("select coalesce(sum(WARTOSC), 0) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = :F"),
                         {{QStringLiteral("S"), idSpraw}, {QStringLiteral("F"), QLatin1String(flow)}})
            .toDouble();
    };
    const std::map<QString, double> v1Before = planOf(v1);

    // Included from the requests window.
    show(1, unit, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrWnioski, RowOf(m().qryWnioski, "ID_WNIOSKU", r.request));
        ASSERT_EQ(m().CurrentWniosek(), r.request);
        ASSERT_TRUE(f.btnWlacz->isEnabled());
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnWlacz);
    });
    ASSERT_EQ(count(QStringLiteral("select STATUS from PB_WNIOSKI where ID_WNIOSKU = :R"), req), 9) << dialogs.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(flowTotal(v1, "W"), 100 + 35000 + 12000);

    int empty = 0, carrier = 0, copy = 0;
    show(0, unit, [&](TfrmBudzetJ& f) {
        Focused(f);
        // The version's "Informacje dodatkowe" lists the unit's requests included in the resolution.
        ClickTab(f, f.tabWersionInfo);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabWersionInfo);
        const QString includedNumbers = committed(QStringLiteral("select list(trim(NR_W), ',') from PB_WNIOSKI where ID_JB = :J and ID_UCHWALY = :U"),
                                                  {{QStringLiteral("J"), unit}, {QStringLiteral("U"), plan.project}})
                                            .toString();
        EXPECT_EQ(ColumnTexts(f.dbgrWnioskiWersji, 0).join(QLatin1Char(',')), includedNumbers);
        ClickTab(f, f.tabPlany);
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnNowaWersja);
        empty = m().CurrentVersion();
        ASSERT_TRUE(f.btnNowaWersjaMenu->isEnabled());
        dialogs.answer(ui::Button::Yes);
        ChooseFromMenu(f.btnNowaWersjaMenu, f.mnuNowaWersja);
        carrier = m().CurrentVersion();
        ASSERT_NE(carrier, empty);
        // Its positions page: the totals of each flow are the version's, by the test's own sums.
        ToPositions(f, m().qryBudzetJ, carrier);
        for (QRadioButton* radio : {f.rbWydatki, f.rbDochody}) {
            ClickBox(radio);
            EXPECT_NEAR(FooterAmount(f.dbgrBJPoz, QStringLiteral("PLAN")), flowTotal(carrier, f.CurrentFlow.toLatin1().constData()), 0.005)
                << f.CurrentFlow.toStdString();
        }
        ClickTab(f, f.tabPlany);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", carrier));
        dialogs.answer(ui::Button::Yes);
        ChooseFromMenu(f.btnNowaWersjaMenu, f.mnuKopiujDane);
        copy = m().CurrentVersion();
    });
    ASSERT_NE(empty, 0);
    ASSERT_NE(copy, carrier);
    EXPECT_TRUE(planOf(empty).empty());
    EXPECT_EQ(planOf(carrier), included());
    EXPECT_EQ(planOf(copy), included());
    EXPECT_DOUBLE_EQ(flowTotal(carrier, "W"), 47000);
    EXPECT_DOUBLE_EQ(flowTotal(carrier, "D"), 500);

    // Taken back from the requests window.
    show(1, unit, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrWnioski, RowOf(m().qryWnioski, "ID_WNIOSKU", r.request));
        ASSERT_TRUE(f.btnUsun->isEnabled());
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnUsun);
    });
    EXPECT_EQ(count(QStringLiteral("select STATUS from PB_WNIOSKI where ID_WNIOSKU = :R"), req), 1);
    EXPECT_EQ(planOf(v1), v1Before);
    EXPECT_TRUE(planOf(empty).empty()) << "no -35 000 and -12 000 in a version that never held the request";
    EXPECT_TRUE(planOf(carrier).empty());
    EXPECT_TRUE(planOf(copy).empty());
}

// ---- The archived versions and their box ----

// With the archived-versions right the box shows: the archived version is hidden until
// "wszystkie" (or the box) shows it, and the box hides it again. Without the right the box is
// not there and "wszystkie" never shows an archived version.
TEST_F(BudzetJWindow, TheArchiveBoxShowsWithItsRightAndHidesTheArchivedVersionsAgain)
{
    const QString versions = QStringLiteral("select count(*) from PB_BUDZET_J where ID_JB = :J and ID_UCHWALY = :U%1");
    const QVariantMap key{{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.project}};
    const int all = count(versions.arg(QString()), key);
    const int notArchived = count(versions.arg(QStringLiteral(" and STATUS <> 10")), key);
    ASSERT_GT(all, notArchived);
    const auto shownRows = [&](TfrmBudzetJ& f) { return f.dbgrBudzetJ->tableModel()->rowCount() - (f.dbgrBudzetJ->tableModel()->footerRow() >= 0); };
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "with the archived-versions right" : "without it");
        const QByteArray rights = right ? AllBut({}) : AllBut({bitOf("P_BJa")});
        const int user = AddOperator(seed(), right ? QStringLiteral("ARCH") : QStringLiteral("NOARCH"), rights, rights);
        seed().commit();
        begin(plan.project, user);
        ASSERT_FALSE(HasFatalFailure());
        show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
            Focused(f);
            EXPECT_EQ(f.cbArchiwalna->isVisibleTo(&f), right);
            EXPECT_FALSE(f.cbArchiwalna->isChecked());
            EXPECT_EQ(shownRows(f), notArchived);
            ClickBox(f.rbWszystkie);
            EXPECT_EQ(f.cbArchiwalna->isChecked(), right);
            EXPECT_EQ(shownRows(f), right ? all : notArchived);
            if (right) {
                ClickBox(f.cbArchiwalna);
                EXPECT_EQ(shownRows(f), notArchived);
                ClickBox(f.cbArchiwalna);
                EXPECT_EQ(shownRows(f), all);
            }
        });
    }
}

// ---- A unit without a plan ----

// Under the project a unit without a version may not leave "Plany": behind the message the window
// still shows "Plany", never a positions page. Under the budget resolution its positions page
// opens with its headings and no justification buttons. Either way the grid is headed by its
// captions from the opening on, never by the memory table's field names.
TEST_F(BudzetJWindow, AUnitWithoutAPlanNeverShowsRawHeadingsOrJustificationButtons)
{
    const QStringList raw = {"JEDNOSTKA", "DZIAL", "ROZDZIAL", "PAR", "PAR4", "PLAN", "ID_ZADANIA", "ZMIANA", "ZMIANA_P", "ZMIANA_M", "ai", "ID_ZRFIN"};
    for (const int uchwala : {plan.project, plan.budget}) {
        SCOPED_TRACE(uchwala == plan.project ? "project" : "budget resolution");
        begin(uchwala);
        ASSERT_FALSE(HasFatalFailure());
        show(0, plan.unitEmpty, [&](TfrmBudzetJ& f) {
            Focused(f);
            // The headings the grid shows: its captions over the columns (the grouped heading's).
            const auto* header = qobject_cast<const ui::GroupedHeader*>(f.dbgrBJPoz->horizontalHeader());
            ASSERT_NE(header, nullptr);
            QStringList headings;
            for (int c = 0; c < f.dbgrBJPoz->model()->columnCount(); ++c)
                if (!header->isSectionHidden(c)) headings << header->sectionText(c);
            for (const QString& name : raw) EXPECT_FALSE(headings.contains(name)) << name.toStdString();
            EXPECT_EQ(headings.value(0), "[1]");
            QWidget* behind = nullptr;
            dialogs.clear();
            dialogs.onShow = [&](const ui::DialogRequest&) { behind = f.pgBudzetJ->currentWidget(); };
            ClickTab(f, f.tabBJPoz);
            dialogs.onShow = nullptr;
            if (uchwala == plan.project) {
                EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kNoPlan});
                EXPECT_EQ(behind, f.tabPlany);
                EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabPlany);
            } else {
                EXPECT_EQ(dialogs.texts(), QStringList());
                EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
                EXPECT_EQ(header->sectionText(0), "[1]");
            }
            for (QToolButton* b : {f.spbUwagiPrzep11, f.spbUwagiPrzep12, f.spbUwagiPrzep21, f.spbUwagiPrzep22})
                EXPECT_FALSE(b->isVisibleTo(&f)) << b->objectName().toStdString();
        });
    }
}

// ---- A position's task as the register names it ----

// A task whose register version valid at the working date belongs to another unit: its stored
// position shows the task's code in "Zadanie [4]" and in the closed picker and the version's
// name beside "Nazwa zadania:", with "Zadania tylko dla wybranej jednoski" ticked or not; under
// the budget resolution (where that box is hidden) the summed position shows it too.
TEST_F(BudzetJWindow, APositionShowsItsTaskWhoseVersionMovedToAnotherUnit)
{
    TaskSpec first{plan.unitPlan, QStringLiteral("Z10"), QStringLiteral("Boisko szkolne")};
    first.datahDo = QDate(2010, 12, 31);
    const int task = AddTask(seed(), first);
    TaskSpec moved{plan.unitOther, QStringLiteral("Z10"), QStringLiteral("Boisko przedszkola"), 2, task};
    moved.datahOd = QDate(2011, 1, 1);
    AddTask(seed(), moved);
    PositionSpec p = Pos("W", "80101", "430", 500, task);
    p.idSpraw = plan.projectV2;
    AddPosition(seed(), p);
    seed().commit();
    // The version of the task valid on a day, approved: what a row of that day shows.
    const auto validAt = [&](const QDate& day, const char* column) {
        return committed(QStringLiteral("select trim(%1) from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY >= 0"
                                        " and DATAH_OD <= :D and DATAH_DO >= :D")
                             .arg(QLatin1String(column)),
                         {{QStringLiteral("T"), task}, {QStringLiteral("D"), day}})
            .toString();
    };
    ASSERT_EQ(validAt(kProjectDay, "NAZWA"), "Boisko przedszkola");
    const auto codeShown = [&](TfrmBudzetJ& f, int row) {
        const int col = f.dbgrBJPoz->tableModel()->columns().indexOf(QStringLiteral("KodZadania"));
        return f.dbgrBJPoz->tableModel()->data(f.dbgrBJPoz->tableModel()->index(row, col)).toString().trimmed();
    };

    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ToPositions(f, m().qryBudzetJ, plan.projectV2);
        for (const bool unitsOwnOnly : {true, false}) {
            SCOPED_TRACE(unitsOwnOnly ? "the unit's own tasks" : "every unit's tasks");
            if (f.chkZadaniaJednostek->isChecked() != unitsOwnOnly) ClickBox(f.chkZadaniaJednostek);
            const int row = RowOfTask(f.Editor().memBudzet_J_POZ, task);
            ASSERT_GE(row, 0);
            ClickRow(f.dbgrBJPoz, row);
            EXPECT_EQ(codeShown(f, row), validAt(kProjectDay, "KOD_Z"));
            EXPECT_EQ(f.edNazwaZadania->text(), validAt(kProjectDay, "NAZWA"));
            EXPECT_EQ(PickerShows(f.lcZadanie), validAt(kProjectDay, "KOD_Z"));
        }
    });
    begin(plan.budget);
    const QDate budgetDay = committed(QStringLiteral("select DATA_U from PB_UCHWALY_N where ID_UCHWALY = :U"), {{QStringLiteral("U"), plan.budget}}).toDate();
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        EXPECT_FALSE(f.chkZadaniaJednostek->isVisibleTo(&f));
        Focused(f);
        ClickTab(f, f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        const int row = RowOfTask(f.Editor().memBudzet_J_POZ, task);
        ASSERT_GE(row, 0);
        EXPECT_EQ(codeShown(f, row), validAt(budgetDay, "KOD_Z"));
        ClickRow(f.dbgrBJPoz, row);
        EXPECT_EQ(f.edNazwaZadania->text(), validAt(budgetDay, "NAZWA"));
    });
}

// "Zatwierdź zadanie" of a change that renames a task from the working date: back on
// "Dochody/Wydatki" the position's task name and the picker's list give the new name.
TEST_F(BudzetJWindow, AnApprovedRenamingShowsOnThePositionsPage)
{
    seed().execute(QStringLiteral("UPDATE CONF SET PARNUM = 1 WHERE KOD = 'WnZad'"));
    TaskSpec change{plan.unitPlan, QStringLiteral("Z02"), QStringLiteral("Dochody szkoły i świetlicy")};
    change.idZadania = plan.taskD;
    change.idZhist = 2;
    change.przeplyw = QStringLiteral("D");
    change.datahOd = kProjectDay;
    change.idUchwaly = -plan.projectV2;
    AddTask(seed(), change);
    PositionSpec p = Pos("D", "80101", "097", 250, plan.taskD);
    p.idSpraw = plan.projectV2;
    AddPosition(seed(), p);
    seed().commit();
    const auto nameAt = [&] {
        return committed(QStringLiteral("select NAZWA from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY >= 0"
                                        " and DATAH_OD <= :D and DATAH_DO >= :D"),
                         {{QStringLiteral("T"), plan.taskD}, {QStringLiteral("D"), kProjectDay}})
            .toString();
    };
    const QString before = nameAt();
    // The name the task picker's list gives the task it stands on.
    const auto pickerName = [](TfrmBudzetJ& f) {
        QAbstractItemModel* list = f.lcZadanie->model();
        return f.lcZadanie->currentIndex() < 0 ? QString() : list->index(f.lcZadanie->currentIndex(), 1).data().toString();
    };
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ToPositions(f, m().qryBudzetJ, plan.projectV2);
        ClickBox(f.rbDochody);
        int row = RowOfTask(f.Editor().memBudzet_J_POZ, plan.taskD);
        ASSERT_GE(row, 0);
        ClickRow(f.dbgrBJPoz, row);
        EXPECT_EQ(f.edNazwaZadania->text(), before);
        EXPECT_EQ(pickerName(f), before);
        ClickTab(f, f.tabZadania);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabZadania);
        ClickRow(f.dbgrZadaniaWn, RowOf(m().qryZadaniaWn, "ID_ZADANIA", plan.taskD));
        hands::Click(f.btnZatwierdzZad);
        const QString after = nameAt();
        ASSERT_EQ(after, QStringLiteral("Dochody szkoły i świetlicy")) << dialogs.texts().join('|').toStdString();
        ClickTab(f, f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        ASSERT_EQ(f.CurrentFlow, "D");
        row = RowOfTask(f.Editor().memBudzet_J_POZ, plan.taskD);
        ASSERT_GE(row, 0);
        ClickRow(f.dbgrBJPoz, row);
        EXPECT_EQ(f.edNazwaZadania->text(), after);
        EXPECT_EQ(pickerName(f), after);
    });
}

// ---- Last year's plan copied into the new year ----

// Last year's adopted plan holds positions whose paragraph (or section and chapter) ended with
// that year: "Przepisz dane z poprzedniego roku" copies every position and names those, each
// with what of its classification the new year does not hold.
TEST_F(BudzetJWindow, LastYearsCopyNamesThePositionsWhoseClassificationTheYearDoesNotHold)
{
    for (PositionSpec p : {Pos("W", "80101", "422", 700), Pos("D", "75023", "069", 50)}) {
        p.idSpraw = plan.lastYearAdopted;
        AddPosition(seed(), p);
    }
    seed().commit();
    KeepAmounts keep;
    unit_budget::SetSzacowanie(&keep);
    begin(plan.project);
    int copied = 0;
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnPrzepisz);
        copied = m().CurrentVersion();
    });
    ASSERT_NE(copied, 0);
    ASSERT_NE(copied, plan.projectV2);
    // The copied positions whose section, chapter or paragraph has no row valid at the working
    // date, by the test's own reading of the classification.
    const QString notValid = QStringLiteral(
        "select count(*) from PB_BUDZET_J_POZ p where p.IDSPRAW = :S and ("
        " not exists (select 1 from S_DZIAL d where d.DZIAL = p.DZIAL and :D between d.DPOCZ and d.DKON)"
        " or not exists (select 1 from S_ROZDZ r where r.ROZDZIAL = p.ROZDZIAL and :D between r.DPOCZ and r.DKON)"
        " or not exists (select 1 from S_PARD x where x.PAR = p.PAR and x.PRZEPLYW = p.PRZEPLYW and :D between x.DPOCZ and x.DKON"
        "   union all select 1 from S_PARW x where x.PAR = p.PAR and x.PRZEPLYW = p.PRZEPLYW and :D between x.DPOCZ and x.DKON))");
    EXPECT_EQ(count(notValid, {{QStringLiteral("S"), copied}, {QStringLiteral("D"), kProjectDay}}), 2);
    const QString wersja = committed(QStringLiteral("select WERSJA from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), copied}}).toString();
    const QString message = unit_budget::kCopiedClassificationNotValid.arg(QStringLiteral("2011"), wersja) + QStringLiteral("\r\n") +
                            QStringLiteral("Dochody 750 75023 0690: nieważny dział, rozdział, paragraf") + QStringLiteral("\r\n") +
                            QStringLiteral("Wydatki 801 80101 4220: nieważny paragraf");
    EXPECT_TRUE(dialogs.texts().contains(message)) << dialogs.texts().join('|').toStdString();
    // Last year's row whose task the year no longer has is left out, and named with its amount.
    EXPECT_TRUE(dialogs.texts().contains(unit_budget::kCopiedWithoutTasksNotValid.arg(QStringLiteral("2010"), QStringLiteral("2011")) +
                                         QStringLiteral("\r\nWydatki 600 60016 4210, zadanie Z05: 1 000,00")))
        << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and ID_ZADANIA = :T"),
                    {{QStringLiteral("S"), copied}, {QStringLiteral("T"), plan.taskExpired}}),
              0);
    // Copied, not left out: the amounts are the new version's to classify anew.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and PAR = '422' and WARTOSC = 700"),
                    {{QStringLiteral("S"), copied}}),
              1);
    unit_budget::SetSzacowanie(nullptr);
}

// ---- The financing sources' picker on the smallest screen ----

// The "Źr. fin." list of the source panel (at the window's right edge) opens within the screen,
// every name and code whole, also for a source with a long name.
TEST_F(BudzetJWindow, TheSourcePickersListOpensWithinTheScreenWithEveryColumnWhole)
{
    const int longSource = AddFinancingSource(seed(), QStringLiteral("WFOS"));
    seed().execute(QStringLiteral("update PB_S_ZRFIN set NAZWA = :N where ID_ZRFIN = :Z"),
                   {{QStringLiteral("N"), QStringLiteral("Dotacja Wojewódzkiego Funduszu Ochrony Środowiska i Gospodarki Wodnej")},
                    {QStringLiteral("Z"), longSource}});
    seed().commit();
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ToPositions(f, m().qryBudzetJ, plan.projectV2);
        ASSERT_EQ(f.CurrentFlow, "W");
        ClickBox(f.chkEdZadK);
        ASSERT_TRUE(f.pnlEdZadK->isVisible());
        // A new source of the position: "+" of the sources' navigator, then the picker's list.
        Focused(f);
        hands::Click(f.navZadK, ui::NavButton::Insert);
        ASSERT_TRUE(f.DBZrFin->isEnabled());
        hands::Click(f.DBZrFin);
        QWidget* popup = nullptr;
        for (int i = 0; i < 100 && !(popup = QApplication::activePopupWidget()); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_NE(popup, nullptr) << f.DBZrFin->view()->isVisible();
        const QRect shown = popup->frameGeometry();
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.right(), 1279) << "the list runs past the screen's edge";
        auto* list = qobject_cast<QTableView*>(f.DBZrFin->view());
        ASSERT_NE(list, nullptr);
        // Every column begins within the list's width and its last one ends there: nothing to scroll to.
        QHeaderView* header = list->horizontalHeader();
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (!list->isColumnHidden(c))
                EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), list->viewport()->width() + 2) << "column " << c;
        const QFontMetrics fm(list->font());
        for (int row = 0; row < list->model()->rowCount(); ++row)
            for (int c = 0; c < list->model()->columnCount(); ++c)
                if (!list->isColumnHidden(c))
                    EXPECT_GE(list->columnWidth(c), fm.horizontalAdvance(list->model()->index(row, c).data().toString()));
        popup->close();
        hands::Click(f.navZadK, ui::NavButton::Cancel);
    });
}

// ---- Codes typed into the closed pickers ----

// A code typed into a closed picker is searched whole: "430" reaches paragraph 430 (not 421 at
// its first digit, with the rest typed into the fourth digit); the focus stays until Enter moves
// it on, and the position is stored with what was typed.
TEST_F(BudzetJWindow, ACodeTypedIntoAPickerIsSearchedWhole)
{
    begin(plan.project);
    const QString stored = QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = 'W' and DZIAL = '600'"
                                          " and ROZDZIAL = '60016' and PAR = '430' and PAR4 = '1' and WARTOSC = 77");
    const QVariantMap key{{QStringLiteral("S"), plan.projectV2}};
    const int before = count(stored, key);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ToPositions(f, m().qryBudzetJ, plan.projectV2);
        ASSERT_EQ(f.CurrentFlow, "W");
        Focused(f);
        hands::Click(f.navPoz, ui::NavButton::Insert);
        data::MemTable& mem = f.Editor().memBudzet_J_POZ;
        ASSERT_EQ(mem.State(), data::DataSetState::Insert);
        TypeInto(f.RxlcDzial, QStringLiteral("600"));
        EXPECT_EQ(mem.FieldByName("DZIAL").AsString().trimmed(), "600");
        TypeInto(f.rxlcRozdzial, QStringLiteral("60016"));
        EXPECT_EQ(mem.FieldByName("ROZDZIAL").AsString().trimmed(), "60016");
        // Key by key where the focus is, as the keyboard types.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        f.lcPar->setFocus();
        hands::TypeAtFocus(QStringLiteral("430"));
        EXPECT_EQ(mem.FieldByName("PAR").AsString().trimmed(), "430");
        EXPECT_EQ(QApplication::focusWidget(), f.lcPar);
        QTest::keyClick(f.lcPar, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), f.lcPar4);
        TypeInto(f.lcPar4, QStringLiteral("1"));
        TypeAmount(f.edPlan, QStringLiteral("77"));
        hands::Click(f.navPoz, ui::NavButton::Post);
        ASSERT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        hands::Click(f.btnZapisz);
    });
    EXPECT_EQ(count(stored, key), before + 1);
}

// ---- A task proposed as new in the version ----

// A task the version proposes as new (its only register row the version's proposal) names the
// version's position that uses it and is offered by the version's task picker; another version
// neither shows nor offers it.
TEST_F(BudzetJWindow, ATaskProposedAsNewInTheVersionIsShownAndOfferedThere)
{
    PositionSpec p = Pos("W", "80101", "430", 90, plan.taskProposed);
    p.idSpraw = plan.projectV1;
    AddPosition(seed(), p);
    seed().commit();
    const QString code = committed(QStringLiteral("select trim(KOD_Z) from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY = :U"),
                                   {{QStringLiteral("T"), plan.taskProposed}, {QStringLiteral("U"), -plan.projectV1}})
                             .toString();
    ASSERT_FALSE(code.isEmpty());
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ToPositions(f, m().qryBudzetJ, plan.projectV1);
        const int row = RowOfTask(f.Editor().memBudzet_J_POZ, plan.taskProposed);
        ASSERT_GE(row, 0);
        ClickRow(f.dbgrBJPoz, row);
        EXPECT_EQ(PickerShows(f.lcZadanie), code);
        EXPECT_TRUE(Offered(f.lcZadanie).contains(code));
        ClickTab(f, f.tabPlany);
        ToPositions(f, m().qryBudzetJ, plan.projectV2);
        EXPECT_FALSE(Offered(f.lcZadanie).contains(code));
    });
}

// ---- A request's archived versions ----

// A request whose first version is archived (a file took its place with a second one): the
// requests window works on the version in force, and shows the archived one only with
// "archiwalne" ticked.
TEST_F(BudzetJWindow, ARequestsArchivedVersionStaysOutOfSightUntilItsBoxIsTicked)
{
    const RequestRows r = AddApprovedRequest(seed(), plan.unitEmpty, QStringLiteral("W/11/2011"), {Pos("W", "80101", "421", 11)});
    seed().execute(QStringLiteral("update PB_WNIOSEK_J set STATUS = 10 where IDSPRAW = :S"), {{QStringLiteral("S"), r.version}});
    PlanVersionSpec v;
    v.idJb = plan.unitEmpty;
    v.rok = QStringLiteral("2011");
    v.status = 0;
    v.wersja = 2;
    v.idUchwaly = r.request;
    const int current = AddPlanVersion(seed(), v, QStringLiteral("PB_WNIOSEK_J"));
    PositionSpec p = Pos("W", "60016", "430", 22);
    p.idSpraw = current;
    AddPosition(seed(), p, QStringLiteral("PB_WNIOSEK_J_POZ"));
    seed().commit();
    begin(plan.project);
    show(1, plan.unitEmpty, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrWnioski, RowOf(m().qryWnioski, "ID_WNIOSKU", r.request));
        ASSERT_EQ(m().CurrentWniosek(), r.request);
        EXPECT_EQ(m().CurrentVersion(), current);
        EXPECT_EQ(m().qryBudzetJ.RecordCount(), 1);
        ClickTab(f, f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        // The positions of the version in force (a project's request holds plan values), by the
        // test's own reading.
        EXPECT_NEAR(FooterAmount(f.dbgrBJPoz, QStringLiteral("PLAN")),
                    committed(QStringLiteral("select sum(WARTOSC) from PB_WNIOSEK_J_POZ where IDSPRAW = :S and PRZEPLYW = 'W'"),
                              {{QStringLiteral("S"), current}})
                        .toDouble(),
                    0.005);
        ClickTab(f, f.tabWnioski);
        if (f.cbWnioski[unit_budget::wbArchiwalne]->isVisibleTo(&f)) {
            ClickBox(f.cbWnioski[unit_budget::wbArchiwalne]);
            EXPECT_EQ(m().qryBudzetJ.RecordCount(), 2);
        }
    });
}
