// Unit rights in every window that keeps them, on the demo commune: an operator without the
// all-units right who may only read a unit (SP1; UG for the Union projects) signs in, opens each
// window from the main window and finds every command that would change that unit off, and the
// database says nothing changed; in the same window the unit the operator reads and writes
// (GOPS) takes the window's main command, and the database holds what it wrote.

#include "app/DemoCommune.h"

#include "support/Accounts.h"
#include "support/Builders.h"
#include "support/ModalShown.h"
#include "support/WindowHands.h"

#include "execution/demands/dtmZapotrzPrzel.h"
#include "execution/demands/frmZapotrzebowania.h"
#include "execution/expected/frmPrzewidWykon.h"
#include "execution/schedules1/frmHarmJ.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "multiyear/eufunds/frmUE.h"
#include "organ_budget/balance/frmBilansW.h"
#include "platform/data/TableModel.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "unit_budget/plan/frmBudzetJ.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The row of a grid that shows `text` in one of its cells; -1 when none does.
int rowWith(QAbstractItemView* grid, const QString& text)
{
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString().trimmed() == text) return r;
    return -1;
}

// A click on the grid's row that shows `text`.
void clickRowWith(QAbstractItemView* grid, const char* text)
{
    const int row = rowWith(grid, QLatin1String(text));
    ASSERT_GE(row, 0) << text << " is not listed";
    hands::ClickRow(grid, row);
}

// Whether a grid lets the amount column of its first row be typed into.
bool typable(ui::DataGrid* grid, const char* field)
{
    if (grid->model()->rowCount() == 0) return false;
    return grid->model()->flags(grid->model()->index(0, grid->tableModel()->columnOfField(QLatin1String(field)))) & Qt::ItemIsEditable;
}

void expectOff(std::initializer_list<QWidget*> commands)
{
    for (QWidget* w : commands) EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                                               << " " << w->property("text").toString().toStdString();
}

class UnitRights : public DemoCommune {
protected:
    // Every function of the catalogue but the two all-units ones; SP1 and UG read only, GOPS
    // read and write.
    void SetUp() override
    {
        auto conn = db.connect();
        QByteArray read = core::RightsTemplateEmpty(), write = core::RightsTemplateEmpty();
        for (const core::SecMenuEntry& e : core::RightsCatalogue()) {
            const QLatin1String code(e.kodPoz);
            if (code == QLatin1String("I_JB") || code == QLatin1String("I_JB_RW")) continue;
            if (e.typU == 1 || e.typU == 2) core::SetRightsBit(read, e.bitPoz, true);
            if (e.typU == 1 || e.typU == 3) core::SetRightsBit(write, e.bitPoz, true);
        }
        const int oper = AddOperator(*conn, QStringLiteral("JEDNOSTKI"), read, write);
        const auto unit = [&](const char* kod) {
            return conn->scalar(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = :K"), {{QStringLiteral("K"), QLatin1String(kod)}})
                .toInt();
        };
        sp1 = unit("SP1");
        ug = unit("UG");
        gops = unit("GOPS");
        SetUnitRight(*conn, oper, sp1, true, false);
        SetUnitRight(*conn, oper, ug, true, false);
        SetUnitRight(*conn, oper, gops, true, true);
        // A request of SP1 still being written beside the one of GOPS, both dated in the year the
        // balance of requests shows.
        const int request = AddRequest(*conn, {.idJb = sp1, .rokb = QStringLiteral("2027"), .nr = QStringLiteral("2/2027"),
                                              .dataW = QDate(2027, 1, 15)});
        AddRequestVersion(*conn, request, sp1, QStringLiteral("2027"));
        conn->execute(QStringLiteral("UPDATE PB_WNIOSKI SET DATA_W = DATE '2027-01-10' WHERE ID_JB = :J"), {{QStringLiteral("J"), gops}});
        // SP1's demand still being written: only the unit right can keep it unchanged.
        conn->execute(QStringLiteral("UPDATE PB_ZAPOTRZEB SET STATUS = 1 WHERE ID_JB = :J"), {{QStringLiteral("J"), sp1}});
        // A task of GOPS in the Union project beside the office's (UG) thermal upgrade.
        conn->execute(QStringLiteral("UPDATE PB_ZADANIA SET ID_UE = (SELECT ID_UE FROM PB_ZADANIA_UE WHERE KOD = 'POIS.10.03-SP1')"
                                     " WHERE ID_JB = :J AND KOD_Z = 'OPS'"),
                      {{QStringLiteral("J"), gops}});
        conn->commit();
        signInLogin = QStringLiteral("JEDNOSTKI");
    }

    int sp1 = 0, ug = 0, gops = 0;
};

// One window with unit rights: where it is opened, what it stores for a unit (SQL with :JB, read
// back after the window closed), the unit the operator only reads and the one written.
struct WindowCase {
    const char* window;
    const char* year;
    const char* resolution;
    const char* stored;
    double written;  // what the command on the writable unit adds to `stored`
    std::function<void()> run;
};

}  // namespace

TEST_F(UnitRights, AUnitOnlyReadChangesInNoWindowAndTheUnitWrittenWorks)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    using unit_budget::TfrmBudzetJ;
    const std::vector<WindowCase> windows = {
        {"Budżet jednostki", "2027", "projekt/2027", "SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_JB = :JB", 1,
         [&] {
             inWindow<TfrmBudzetJ>("MMb_jed", [&](TfrmBudzetJ& f) {
                 clickRowWith(f.dbgrJB, "SP1");
                 ASSERT_EQ(f.UnitLevel(), core::rlRead);
                 expectOff({f.btnNowaWersja, f.btnKopiujWersje, f.btnZatwierdz, f.btnArchiwum, f.btnOstateczna, f.btnPrzepisz});
                 EXPECT_FALSE(f.States().memosWritable);
                 hands::Click(f.btnNowaWersja);  // a click on it does nothing
                 clickRowWith(f.dbgrJB, "GOPS");
                 ASSERT_TRUE(f.btnNowaWersja->isEnabled());
                 EXPECT_TRUE(f.btnOstateczna->isEnabled() || f.btnArchiwum->isEnabled());
                 dialogs.answer(ui::Button::Yes);
                 hands::Click(f.btnNowaWersja);
             });
         }},
        {"Wnioski", "2027", "projekt/2027", "SELECT COUNT(*) + COUNT(DATAZATW) FROM PB_WNIOSKI WHERE ID_JB = :JB", 1,
         [&] {
             inWindow<TfrmBudzetJ>("MMb_wnios", [&](TfrmBudzetJ& f) {
                 clickRowWith(f.dbgrJBW, "SP1");
                 expectOff({f.btnNowyWniosek, f.btnZatwierdzWn, f.btnWlacz, f.btnOdrzuc, f.btnArchiwumWn});
                 hands::Click(f.btnZatwierdzWn);
                 clickRowWith(f.dbgrJBW, "GOPS");
                 ASSERT_TRUE(f.btnNowyWniosek->isEnabled());
                 hands::Click(f.btnNowyWniosek);
                 hands::TypeInto(f.edNrW, QStringLiteral("3/2027"));
                 hands::Click(f.BtNewWniosek);
             });
         }},
        {"Bilans wniosków", "2027", "projekt/2027", "SELECT COUNT(*) FROM PB_WNIOSKI WHERE ID_JB = :JB AND DATAWERYF IS NOT NULL", 1,
         [&] {
             inWindow<organ_budget::TfrmBilansW>("MMb_bil_wnios", [&](organ_budget::TfrmBilansW& f) {
                 // Both requests chosen; the verification reaches only the unit written.
                 clickRowWith(f.gridWnioski, "2/2027");  // SP1's
                 clickRowWith(f.gridWnioski, "1/2027");  // GOPS's
                 ASSERT_TRUE(f.btnWeryfikuj->isEnabled());
                 dialogs.answer(ui::Button::Yes);
                 hands::Click(f.btnWeryfikuj);
             });
         }},
        {"Harmonogram jednostki", "2026", "XXV/171/2026",
         "SELECT COUNT(*) FROM PB_HARM_WERSJE v JOIN PB_HARMONOGRAMY h ON h.ID_HARMONOGRAMY = v.ID_HARMONOGRAMY WHERE h.ID_JB = :JB", 1,
         [&] {
             inWindow<execution::TfrmHarmonogram>("MMb_harm_jed", [&](execution::TfrmHarmonogram& f) {
                 clickRowWith(f.gridJB, "SP1");
                 expectOff({f.btnVerInsert, f.btnHarmInsert, f.btnVerDelete, f.btnZatwierdzWersje, f.btnHarmDelete});
                 // "-" of the schedules is not offered either: clicked, it asks nothing and deletes nothing.
                 if (f.btnHarmDelete->isVisible()) hands::Click(f.btnHarmDelete);
                 EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
                 EXPECT_FALSE(f.actNowaWersja->isEnabled());
                 EXPECT_FALSE(f.actKopiaWersji->isEnabled());
                 EXPECT_FALSE(f.actNaTenDzien->isEnabled());
                 hands::Click(f.btnVerInsert);
                 clickRowWith(f.gridJB, "GOPS");
                 ASSERT_TRUE(f.btnVerInsert->isEnabled());
                 dialogs.answer(ui::Button::Yes);
                 hands::Click(f.btnVerInsert);
             });
         }},
        {"Harmonogram jednostki (pierwsza generacja)", "2027", "projekt/2027",
         "SELECT COUNT(*) FROM PB_HARM_J h JOIN PB_BUDZET_J b ON b.IDSPRAW = h.ID_BUDZET_J WHERE b.ID_JB = :JB", 1,
         [&] {
             form->Config.VerHarm = QStringLiteral("0");  // as the program INI's VerHarm=0 gives it
             inWindow<execution::TfrmHarmJ>("MMb_harm_jed", [&](execution::TfrmHarmJ& f) {
                 clickRowWith(f.gridJB, "SP1");
                 EXPECT_FALSE(f.pnlVersions->isVisible());
                 clickRowWith(f.gridJB, "GOPS");
                 ASSERT_TRUE(f.pnlVersions->isVisible());
                 ASSERT_TRUE(f.BtNew->isEnabled());
                 hands::Click(f.BtNew);
             });
             form->Config.VerHarm = QStringLiteral("1");
         }},
        {"Przewidywane wykonanie", "2026", "XXV/171/2026", "SELECT COUNT(*) FROM PB_PWYK_J WHERE ID_JB = :JB AND STATUS = 0", 1,
         [&] {
             inWindow<execution::TfrmPrzewidWykon>("MMb_pWyk", [&](execution::TfrmPrzewidWykon& f) {
                 // The document's approval approves every unit's part: not for this operator.
                 EXPECT_FALSE(f.btnZatwierdz->isEnabled());
                 hands::ChooseTab(f.pgMain, 1);
                 clickRowWith(f.gridUnits, "SP1");
                 expectOff({f.btnOstateczna, f.btnCofnij, f.btnUsun});
                 hands::Click(f.btnOstateczna);
                 EXPECT_TRUE(f.memoUwagiJ->isReadOnly());
                 hands::ChooseTab(f.pgMain, 2);
                 expectOff({f.btnZapiszDW, f.btnPrzeliczDW, f.btnDodajPoz});
                 EXPECT_FALSE(typable(f.gridDW, "WARTOSC"));
                 hands::ChooseTab(f.pgMain, 1);
                 clickRowWith(f.gridUnits, "GOPS");
                 EXPECT_FALSE(f.memoUwagiJ->isReadOnly());
                 hands::ChooseTab(f.pgMain, 2);
                 EXPECT_TRUE(typable(f.gridDW, "WARTOSC"));
                 hands::ChooseTab(f.pgMain, 1);
                 ASSERT_TRUE(f.btnOstateczna->isEnabled());
                 hands::Click(f.btnOstateczna);
             });
         }},
        {"Zapotrzebowania", "2026", "XXV/171/2026",
         "SELECT COALESCE(SUM(p.WARTOSC), 0) FROM PB_ZAPOTRZEB_POZ p JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = p.ID_ZAPOTRZEB"
         " WHERE z.ID_JB = :JB",
         1000,
         [&] {
             inWindow<execution::TfrmZapotrzebowania>("MMb_zapotrz", [&](execution::TfrmZapotrzebowania& f) {
                 hands::StepListTo(f.TopBar->Lookup_JB, sp1);
                 ASSERT_EQ(f.Module().Unit(), sp1);
                 ASSERT_NE(f.Module().CurrentDemand(), 0);
                 ASSERT_EQ(f.Module().CurrentDemandStatus(), 1);
                 expectOff({f.BitBtnEdit, f.btnNew, f.btnChange, f.btnDelete});
                 hands::Click(f.btnNew);
                 hands::StepListTo(f.TopBar->Lookup_JB, gops);
                 ASSERT_TRUE(f.BitBtnEdit->isEnabled());
                 hands::ChooseTab(f.Pages, 1);  // "Pozycje zapotrzebowania"
                 hands::Click(f.BitBtnEdit);
                 f.edDzien->setFocus();
                 f.edDzien->setDate(QDate(2026, 5, 12));
                 hands::TypeInto(f.edKwota, QStringLiteral("1000"));
                 hands::Click(f.btnSetDay);
                 hands::Click(f.BitBtnSave);
                 EXPECT_FALSE(f.Module().DemandEditMode());
             });
         }},
        {"Przelewy", "2026", "XXV/171/2026", "SELECT COUNT(*) FROM PB_PRZELEWY WHERE ID_OD = :JB", 1,
         [&] {
             inWindow<execution::TfrmPrzelewy>("MMb_przelewy", [&](execution::TfrmPrzelewy& f) {
                 // The unit read is listed and its transfers looked at; no transfer is made from it.
                 ASSERT_NE(f.TopBar->Lookup_JB->findData(sp1), -1);
                 hands::StepListTo(f.TopBar->Lookup_JB, sp1);
                 expectOff({f.BtNew, f.BitBtnEdit, f.BtZatw, f.BtDelete, f.cbOd, f.cbDo});
                 hands::Click(f.BtNew);
                 hands::StepListTo(f.TopBar->Lookup_JB, gops);
                 ASSERT_TRUE(f.BtNew->isEnabled());
                 hands::Click(f.BtNew);
                 // A transfer is sent only from a unit written.
                 EXPECT_EQ(f.cbOd->findData(sp1), -1);
             });
         }},
    };
    const auto stored = [&](const WindowCase& w, int unit) {
        return scalar(QLatin1String(w.stored), {{QStringLiteral("JB"), unit}});
    };
    for (const WindowCase& w : windows) {
        SCOPED_TRACE(w.window);
        form->ChooseYear(QLatin1String(w.year));
        current(QLatin1String(w.year), QLatin1String(w.resolution));
        const double readOnlyBefore = stored(w, sp1), writableBefore = stored(w, gops);
        dialogs.clear();
        w.run();
        EXPECT_EQ(stored(w, sp1), readOnlyBefore);
        EXPECT_EQ(stored(w, gops), writableBefore + w.written);
    }
}

// The Union projects list the tasks of the units the operator reads: the office's task (UG, read
// only) shows with its limits locked, the task of GOPS takes a limit.
TEST_F(UnitRights, AUnionProjectsTaskOfAUnitOnlyReadTakesNoLimit)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    const QString limits = QStringLiteral("SELECT COALESCE(SUM(KWOTA), 0) FROM PB_ZADANIA_K WHERE ID_ZADANIA IN"
                                          " (SELECT ID_ZADANIA FROM PB_ZADANIA WHERE ID_JB = :JB AND ID_UE IS NOT NULL)");
    const double ugBefore = scalar(limits, {{QStringLiteral("JB"), ug}}), gopsBefore = scalar(limits, {{QStringLiteral("JB"), gops}});
    inWindow<multiyear::TfrmUE>("MMb_ZadUE", [&](multiyear::TfrmUE& f) {
        EXPECT_EQ(f.gridZadania->model()->rowCount(), 2);
        clickRowWith(f.gridZadania, "TERMO-SP1");
        hands::ChooseTab(f.PageControl, f.tsPlan);
        expectOff({f.KwotaCalcEdit, f.btnDodajLimit});
        hands::ChooseTab(f.PageControl, f.tsLista);
        clickRowWith(f.gridZadania, "OPS");
        hands::ChooseTab(f.PageControl, f.tsPlan);
        ASSERT_TRUE(f.KwotaCalcEdit->isEnabled());
        hands::TypeInto(f.KwotaCalcEdit, QStringLiteral("5000"));
        hands::Press(f, Qt::Key_Return);
    });
    EXPECT_EQ(scalar(limits, {{QStringLiteral("JB"), ug}}), ugBefore);
    EXPECT_EQ(scalar(limits, {{QStringLiteral("JB"), gops}}), gopsBefore + 5000);
}
