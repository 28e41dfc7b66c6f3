// A unit created in the middle of the year (ZOS, "Utworzona" 1 July 2026, its plan adopted by the
// change of 9 July; tests/support/BudgetBranches.h) and its own operator, who may use every
// function that does not group units, on ZOS alone. Every window of 2026 opened by the main
// window's commands and by the windows that open others, with ZOS's change current: each list of
// units a page shows (a grid over the units table, a choice of units) offers ZOS, a list that
// comes out empty is explained by a message, and looking stores nothing. Then the unit's documents
// of the year are reached and made through the windows: its plan in the unit plan window, a
// first-generation schedule of that plan, a demand for August, a transfer's unit choice, its part
// of the expected execution; each read back from the database by the test's own SQL.

#include "app/BranchesCommune.h"

#include "support/ActInWindow.h"
#include "support/ModalShown.h"
#include "support/ReadOnlyWalk.h"
#include "support/ScreenWalk.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "execution/demands/dtmZapotrzPrzel.h"
#include "execution/demands/frmZapotrzebowania.h"
#include "execution/expected/PrzewidWykonLogic.h"
#include "execution/expected/frmPrzewidWykon.h"
#include "execution/schedules1/HarmSchema.h"
#include "execution/schedules1/frmHarmJ.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "unit_budget/plan/dtmBudzetJ.h"
#include "unit_budget/plan/frmBudzetJ.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <iostream>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The units a list of a page offers, by ID_JB; what the list is, for the report.
struct UnitList {
    QString what;
    QList<int> units;
};

class MidYearUnit : public BranchesCommune {
protected:
    // Signs `login` in (ZOS's operator unless told) and makes ZOS's change current.
    void signIn(const QString& login = QStringLiteral("OPZOS"))
    {
        signInLogin = login;
        auto conn = db.connect();
        // The organ budget's list of reports as it stands once the window has been opened before.
        if (conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CONF WHERE KOD = 'DrO12d'")).toInt() == 0)
            conn->execute(QStringLiteral("INSERT INTO CONF (KOD, IDPAR) VALUES ('DrO12d', 0)"));
        db::Statement q(*conn, QStringLiteral("SELECT ID_JB, TRIM(KOD_JB) FROM PB_S_JB"));
        q.execute();
        while (q.next()) codes_.insert(q.value(0).toInt(), q.value(1).toString());
        q.close();
        conn->commit();
        conn->close();
        start();
        form->show();
        form->ChooseYear(QStringLiteral("2026"));
        current(QStringLiteral("2026"), QStringLiteral("XXIX/204/2026"));
    }

    // The lists of units the page shows: grids over the units table (the statement reads FROM
    // PB_S_JB), and choices whose entries are units ("KOD - name" with the unit's id).
    QList<UnitList> unitLists(QWidget* w) const
    {
        static const QRegularExpression fromUnits(QStringLiteral("\\bFROM\\s+PB_S_JB\\b"), QRegularExpression::CaseInsensitiveOption);
        QList<UnitList> lists;
        for (ui::DataGrid* g : w->findChildren<ui::DataGrid*>()) {
            if (g->window() != w || !g->isVisible()) continue;
            auto* q = dynamic_cast<data::QueryDataSet*>(g->tableModel()->dataSet());
            if (!q || !q->Active() || !fromUnits.match(q->Sql()).hasMatch()) continue;
            UnitList l{QStringLiteral("grid %1").arg(q->Name), {}};
            // By the unit's id, or its code where the list shows no id.
            if (const data::Field* id = q->FindField("ID_JB")) {
                for (int r = 0; r < q->RecordCount(); ++r) l.units << q->ValueAt(r, id->Index()).toInt();
            } else if (const data::Field* code = q->FindField("KOD_JB")) {
                for (int r = 0; r < q->RecordCount(); ++r) l.units << codes_.key(q->ValueAt(r, code->Index()).toString().trimmed());
            } else {
                continue;
            }
            lists << l;
        }
        for (QComboBox* c : w->findChildren<QComboBox*>()) {
            if (c->window() != w || !c->isVisible()) continue;
            UnitList l{QStringLiteral("choice %1").arg(c->objectName()), {}};
            for (int i = 0; i < c->count(); ++i) {
                bool isInt = false;
                const int id = c->itemData(i).toInt(&isInt);
                if (isInt && c->itemData(i).typeId() != QMetaType::QString && codes_.contains(id) &&
                    c->itemText(i).trimmed().startsWith(codes_.value(id)))
                    l.units << id;
            }
            if (!l.units.isEmpty()) lists << l;
        }
        return lists;
    }

    int unit(const char* code) const { return codes_.key(QLatin1String(code)); }

    QHash<int, QString> codes_;
};

}  // namespace

TEST_F(MidYearUnit, EveryUnitListOfEveryWindowOffersTheNewUnitAndNothingIsStored)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    const int zos = branches().zos;
    ASSERT_NE(zos, 0);
    ScreenWalk walk;
    walk.checkScreen = false;
    QStringList faults, lists, stored;
    // As a window opens, before anything is chosen in it, each list of units offers ZOS, or is
    // empty with a message of that window saying why.
    walk.onOpened = [&](QWidget* w, const QString& where) {
        for (const UnitList& l : unitLists(w)) {
            const QString line = where + QStringLiteral(": ") + l.what;
            lists << line;
            if (l.units.isEmpty()) {
                const bool told = std::any_of(walk.messages.cbegin(), walk.messages.cend(),
                                              [&](const QString& m) { return m.startsWith(where); });
                if (!told) faults << line + QStringLiteral(": empty, and nothing said why");
            } else if (!l.units.contains(zos)) {
                faults << line + QStringLiteral(": ZOS is not offered");
            }
        }
    };
    // On each page it comes to, a list of units that lists some offers ZOS too, unless it lists the
    // units of a document chosen there; no list but the dictionaries of every unit offers a unit
    // that does not exist in 2026.
    walk.onPage = [&](QWidget* w, const QString& where) {
        for (const UnitList& l : unitLists(w)) {
            const QString line = where + QStringLiteral(": ") + l.what;
            if (!lists.contains(line)) lists << line;
            const bool ofDocument = where.contains(QStringLiteral("\"Eksport Wykonania\""));
            if (!l.units.isEmpty() && !l.units.contains(zos) && !ofDocument) faults << line + QStringLiteral(": ZOS is not offered");
            const bool everyUnit = where.contains(QStringLiteral("\"Słownik jednostek\"")) || l.what.contains(QLatin1String("qryJBF")) ||
                                   l.what.contains(QLatin1String("qryJedn"));
            for (int u : {branches().ceasedBefore, branches().createdAfter})
                if (l.units.contains(u) && !everyUnit)
                    faults << line + QStringLiteral(": offers %1, which does not exist in 2026").arg(codes_.value(u));
        }
    };
    const auto through = [&](const QString& way, const std::function<void()>& open) {
        SCOPED_TRACE(way.toStdString());
        const auto before = TableChecksums(form->dtmMain->DB);
        walk.through(way, open);
        QStringList changed = ChangedTables(before, TableChecksums(form->dtmMain->DB));
        if (way.endsWith(QLatin1String("MMb_plan_pr"))) changed.removeAll(QStringLiteral("PB_UCHWALY_N"));
        if (!changed.isEmpty()) stored << way + QStringLiteral(": stored in ") + changed.join(QStringLiteral(", "));
    };
    for (const core::TCommandDef& c : core::CommandTable()) {
        const QString opener = QLatin1String(c.opener);
        const bool schedule = c.command() == QLatin1String("MMb_harm_jed") || c.command() == QLatin1String("MMb_harm_org");
        if (!schedule && (opener.isEmpty() || !registry.IsRegistered(opener) || opener == QLatin1String("ChangePasswordDlg"))) continue;
        through(c.command(), [&] { form->ItemClick(c.command()); });
        current(QStringLiteral("2026"), QStringLiteral("XXIX/204/2026"));
    }
    // The windows other windows open, for ZOS and its plan.
    const std::vector<std::pair<const char*, QVariantList>> inner = {
        {"ShowHarmJ", {}},
        {"ShowHarmDruk", {}},
        {"ShowBudzetJdruk", {branches().zosPlan, zos}},
        {"ShowPrzewidWykonForUnit", {zos, QStringLiteral("W"), QStringLiteral("2026")}},
    };
    for (const auto& [opener, args] : inner) through(QLatin1String(opener), [&, o = opener, a = args] { registry.Open(QLatin1String(o), a); });

    std::cout << "unit lists seen:\n" << lists.join(QLatin1Char('\n')).toStdString() << "\nmessages:\n"
              << walk.messages.join(QLatin1Char('\n')).toStdString() << std::endl;
    // The first-generation schedule, the demands, the second-generation schedules and the unit
    // plan each list units.
    for (const char* window : {"\"Harmonogram Jednostki\"", "\"Zapotrzebowania\"", "\"Harmonogramy\"", "\"Budżet jednostki\""})
        EXPECT_TRUE(std::any_of(lists.cbegin(), lists.cend(), [&](const QString& l) { return l.contains(QString::fromUtf8(window)); }))
            << window << " showed no unit list";
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(stored.isEmpty()) << stored.join(QLatin1Char('\n')).toStdString();
    // Nothing the operator of a unit of the year is told says there is no unit, or a query failed.
    for (const QString& m : walk.messages) {
        EXPECT_FALSE(m.contains(QStringLiteral("Brak jednostek")) || m.contains(QStringLiteral("Brak uprawnień do")) ||
                     m.contains(QStringLiteral("Brak zainicjowanych jednostek")) || IsQueryFailure(m))
            << m.toStdString();
    }
}

// The unit plan window lists ZOS and, under its change, its adopted plan.
TEST_F(MidYearUnit, TheUnitPlanWindowShowsTheNewUnitsAdoptedPlan)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    inWindow<unit_budget::TfrmBudzetJ>("MMb_jed", [&](unit_budget::TfrmBudzetJ& f) {
        unit_budget::TdtmBudzetJ& dm = *unit_budget::dtmBudzetJ();
        ASSERT_EQ(dm.qryJB.RecordCount(), 1);
        EXPECT_EQ(dm.CurrentJb(), branches().zos);
        ASSERT_TRUE(dm.qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), branches().zosPlan));
        EXPECT_EQ(dm.qryBudzetJ.FieldByName(QStringLiteral("STATUS")).AsInteger(), 9);
        f.close();
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Nowa wersja" in "Harmonogram Jednostki" on ZOS's plan: a working schedule version stored for
// that plan by the operator, with one line per position of the plan.
TEST_F(MidYearUnit, AFirstGenerationScheduleOfTheNewUnitIsMadeAndStored)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    bool seen = false;
    WhenModalShown<execution::TfrmHarmJ>([&](execution::TfrmHarmJ& f) {
        seen = true;
        hands::Activate(f);
        ASSERT_EQ(f.gridJB->model()->rowCount(), 1);
        EXPECT_EQ(f.gridJB->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("ZOS"));
        ASSERT_EQ(f.gridBudzetJ->model()->rowCount(), 1);
        ASSERT_TRUE(f.BtNew->isVisible() && f.BtNew->isEnabled());
        hands::Click(f.BtNew);
        hands::Settle();
        // Every expenditure line split into equal months ("jednakowe kwoty co miesiąc", the first
        // scheme, chosen by keys), saved by the way back to "Plan".
        hands::ChooseTab(f.HarmPageControl, execution::TfrmHarmJ::pgHarm);
        hands::Click(f.rgFlow->button(1));  // "wydatki"
        hands::Click(f.BtAll);
        f.SchemaCombo->setCurrentIndex(execution::kManualSchema);
        f.SchemaCombo->setFocus();
        for (int i = execution::kManualSchema; i > 0; --i) QTest::keyClick(f.SchemaCombo, Qt::Key_Up);
        ASSERT_EQ(f.SchemaCombo->currentIndex(), 0);
        hands::Settle();
        hands::ChooseTab(f.HarmPageControl, execution::TfrmHarmJ::pgPlan);
        f.close();
    });
    registry.Open(QStringLiteral("ShowHarmJ"));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    auto conn = db.connect();
    db::Statement q(*conn, QStringLiteral("SELECT h.ID_HARM, h.STATUS, h.WERSJA, u.USERID FROM PB_HARM_J h JOIN USER_ u ON u.ID = h.STARTOPER"
                                          " WHERE h.ID_BUDZET_J = :P"));
    q.bind(QStringLiteral("P"), branches().zosPlan);
    q.execute();
    ASSERT_TRUE(q.next()) << "no schedule version stored for ZOS's plan";
    const int harm = q.value(0).toInt();
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toString().trimmed(), QStringLiteral("OPZOS"));
    EXPECT_FALSE(q.next());
    q.close();
    // Each expenditure position's twelve months add up to it, each about a twelfth (whole units,
    // the remainder in one month).
    db::Statement lines(*conn, QStringLiteral("SELECT p.WARTOSC, l.M1, l.M2, l.M3, l.M4, l.M5, l.M6, l.M7, l.M8, l.M9, l.M10, l.M11, l.M12"
                                              " FROM PB_HARM_J_POZ l JOIN PB_BUDZET_J_POZ p ON p.IDD = l.ID_BUDZET_J_POZ"
                                              " WHERE l.ID_HARM = :H AND p.PRZEPLYW = 'W' ORDER BY p.PAR"));
    lines.bind(QStringLiteral("H"), harm);
    lines.execute();
    QList<double> planned;
    while (lines.next()) {
        planned << lines.value(0).toDouble();
        double sum = 0;
        for (int m = 1; m <= 12; ++m) {
            sum += lines.value(m).toDouble();
            EXPECT_NEAR(lines.value(m).toDouble(), lines.value(0).toDouble() / 12, 12) << "M" << m;
        }
        EXPECT_DOUBLE_EQ(sum, lines.value(0).toDouble());
    }
    EXPECT_EQ(planned, (QList<double>{60000, 20000}));
}

// A demand of ZOS for August, typed through "Zapotrzebowania": 20 000 on 80114 on 10 August,
// stored under ZOS with the operator's id.
TEST_F(MidYearUnit, TheNewUnitAsksForMoneyWithADemandThatIsStored)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    bool seen = false;
    WhenModalShown<execution::TfrmZapotrzebowania>([&](execution::TfrmZapotrzebowania& f) {
        seen = true;
        hands::Activate(f);
        ASSERT_EQ(f.TopBar->Lookup_JB->count(), 1);
        EXPECT_EQ(f.TopBar->Lookup_JB->currentData().toInt(), branches().zos);
        hands::StepListToText(f.TopBar->ComboMonth, QStringLiteral("sierpień"));
        hands::TypeInto(f.edNumer, QStringLiteral("8"));
        hands::StepListTo(f.cbOkres, 8);
        hands::Click(f.btnNew);
        hands::ChooseTab(f.Pages, 1);  // "Pozycje zapotrzebowania"
        ASSERT_TRUE(f.BitBtnEdit->isEnabled());
        hands::Click(f.BitBtnEdit);
        ASSERT_EQ(f.gridPoz->model()->rowCount(), 1);
        hands::ClickRow(f.gridPoz, 0, 1);
        f.edDzien->setDate(QDate(2026, 8, 10));
        hands::TypeInto(f.edKwota, QStringLiteral("20000"));
        hands::Click(f.btnSetDay);
        // No schedule yet: each question of the schedule is answered "Tak".
        for (int i = 0; i < 3; ++i) dialogs.answer(ui::Button::Yes);
        hands::Click(f.BitBtnSave);
        EXPECT_FALSE(f.Module().DemandEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        f.close();
    });
    form->ItemClick(QStringLiteral("MMb_zapotrz"));
    ASSERT_TRUE(seen);
    auto conn = db.connect();
    db::Statement q(*conn, QStringLiteral("SELECT z.OKRES, z.STATUS, u.USERID, p.DZIAL, p.ROZDZIAL, p.PRZEPLYW, p.DZIEN, p.WARTOSC"
                                          " FROM PB_ZAPOTRZEB z JOIN USER_ u ON u.ID = z.OPER"
                                          " JOIN PB_ZAPOTRZEB_POZ p ON p.ID_ZAPOTRZEB = z.ID_ZAPOTRZEB"
                                          " WHERE z.ID_JB = :J AND z.ROK = '2026'"));
    q.bind(QStringLiteral("J"), branches().zos);
    q.execute();
    ASSERT_TRUE(q.next()) << "no demand of ZOS stored";
    EXPECT_EQ(q.value(0).toInt(), 8);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toString().trimmed(), QStringLiteral("OPZOS"));
    EXPECT_EQ(q.value(3).toString().trimmed(), QStringLiteral("801"));
    EXPECT_EQ(q.value(4).toString().trimmed(), QStringLiteral("80114"));
    EXPECT_EQ(q.value(5).toString().trimmed(), QStringLiteral("W"));
    EXPECT_EQ(q.value(6).toDate(), QDate(2026, 8, 10));
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 20000);
    EXPECT_FALSE(q.next());
}

// The expected execution of 31 October offers ZOS to "Nowe" and stores its part when it is added.
TEST_F(MidYearUnit, TheNewUnitsPartOfTheExpectedExecutionIsAddedAndStored)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    bool seen = false;
    WhenModalShown<execution::TfrmPrzewidWykon>([&](execution::TfrmPrzewidWykon& f) {
        seen = true;
        hands::Activate(f);
        hands::ChooseTab(f.pgMain, execution::ppJednostkowe);
        ASSERT_TRUE(f.btnNowe->isEnabled());
        hands::Click(f.btnNowe);
        ASSERT_EQ(f.cbJednostka->count(), 1);
        EXPECT_EQ(f.cbJednostka->itemData(0).toInt(), branches().zos);
        hands::StepListTo(f.cbJednostka, branches().zos);
        hands::Click(f.btnDodajJ);
        hands::Settle();
        f.close();
    });
    form->ItemClick(QStringLiteral("MMb_pWyk"));
    ASSERT_TRUE(seen);
    auto conn = db.connect();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_PWYK_J WHERE ID_PWYK = :P AND ID_JB = :J"),
                           {{QStringLiteral("P"), branches().pwyk}, {QStringLiteral("J"), branches().zos}})
                  .toInt(),
              1);
}

// The transfers, a function over every unit, offer ZOS to the operator of every unit: as the unit
// of the window and as the receiver of a new transfer; the units that miss the year are not offered.
TEST_F(MidYearUnit, TheTransfersOfferTheNewUnit)
{
    signIn(QStringLiteral("ADM"));
    ASSERT_FALSE(HasFatalFailure());
    bool seen = false;
    WhenModalShown<execution::TfrmPrzelewy>([&](execution::TfrmPrzelewy& f) {
        seen = true;
        for (QComboBox* units : {f.TopBar->Lookup_JB, f.cbDo}) {
            EXPECT_GE(units->findData(branches().zos), 0);
            EXPECT_GE(units->findData(branches().zgk), 0);  // liquidated in June: a unit of 2026 still
            for (int other : {branches().ceasedBefore, branches().createdAfter}) EXPECT_LT(units->findData(other), 0);
        }
        f.close();
    });
    form->ItemClick(QStringLiteral("MMb_przelewy"));
    ASSERT_TRUE(seen);
}
