// "Wskaźniki grupowe WPF" reached from the forecast window's button and used by the hands: a new
// set made in its tab, blocks of cells selected and assigned to its indicators, a hand-set
// indicator spared while the box is ticked, the set stored and the forecast updated; Escape
// leaves the forecast and the stored set as they were.

#include "multiyear/forecast/WpfFixture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "multiyear/forecast/frmWPF.h"
#include "multiyear/groupindicators/frmWskGrupowe.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include <QCheckBox>
#include <QColor>
#include <QSet>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace tarvo::test {
namespace {

using namespace multiyear;

QString q(const char* t) { return QString::fromUtf8(t); }

class WskGrupoweGui : public WpfDb {
protected:
    WskGrupoweGui()
    {
        TWpfEnv env;
        env.serviceMode = [] { return false; };
        env.operatorsRight = [] { return true; };
        env.frmPath = [this] { return cfg.FrmPath; };
        env.programIni = [this] { return iniPath; };
        RegisterWpfWindow(registry, env);
        RegisterWskGrupoweWPF(registry);
    }
    ~WskGrupoweGui() override { SetWpfEnv({}); }

    // The forecast window from the main window's command, on its indicators tab, and the group
    // indicators from its button with `act` on them.
    void openGroups(std::function<void(TfrmWPF&)> before, std::function<void(TfrmWskGrupowe&)> act,
                    std::function<void(TfrmWPF&)> after)
    {
        WhenModalReady<TfrmWPF>([&](TfrmWPF& f) {
            hands::Activate(f);
            hands::ChooseTab(f.pgMain, wpIndicators);
            before(f);
            bool shown = false;
            WhenModalReady<TfrmWskGrupowe>([&](TfrmWskGrupowe& w) {
                shown = true;
                hands::Activate(w);
                act(w);
                if (w.isVisible()) w.close();
            });
            hands::Click(f.btnGrupowe);
            EXPECT_TRUE(shown);
            after(f);
            dialogs.answer(ui::Button::No);  // not saved on closing
            if (f.isVisible()) f.close();
        });
        core::TDispatcher dispatcher(registry, host);
        EXPECT_EQ(dispatcher.ItemClick(q("MMb_ProgWPF")), core::TDispatcher::Result::Done);
    }

    // A block of the cell grid: a click on its first cell and a click with Shift on its last.
    static void selectBlock(TfrmWskGrupowe& w, const char* fromItem, int fromYear, const char* toItem, int toYear)
    {
        QTableView* g = w.grdWskGrupowe;
        const TWskGrupoweModel* m = w.CellModel();
        const QModelIndex a = m->index(w.Grid().RowOf(q(fromItem)), m->ColumnOf(fromYear));
        const QModelIndex b = m->index(w.Grid().RowOf(q(toItem)), m->ColumnOf(toYear));
        g->scrollTo(a);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(a).center());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, g->visualRect(b).center());
    }

    static int code(TfrmWskGrupowe& w, const char* item, int year) { return w.Grid().Code(w.Grid().RowOf(q(item)), year); }

    core::TCommandRegistry registry;
    OpenDispatchHost host;
};

TEST_F(WskGrupoweGui, ANewSetIsAssignedByBlocksStoredAndWrittenIntoTheForecast)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2014")});
    const int b110 = AddForecastPosition(seed(), v, q("B110"));
    AddForecastIndicator(seed(), b110, q("2013"), 111, waByHand);
    const int old = AddIndicatorSet(seed(), q("Zestaw 2010"), q("2010"));
    const int oldGroup = AddGroupIndicator(seed(), old, q("Stary"), 99);
    AddGroupAssignment(seed(), old, oldGroup, q("A110"), q("2012"));
    seed().commit();
    start(u);
    int set = 0, pkb = 0, cpi = 0;
    openGroups(
        [](TfrmWPF&) {},
        [&](TfrmWskGrupowe& w) {
            EXPECT_EQ(w.windowTitle(), q("Wskaźniki grupowe WPF"));
            // A new set: its name typed, posted; it comes with its two indicators.
            hands::Click(w.navZestawy, ui::NavButton::Insert);
            EXPECT_FALSE(w.grdGrupy->isEnabled());  // the indicators wait for the set
            hands::TypeInto(w.edNazwaZestawu, q("Zestaw 2011"));
            hands::Click(w.navZestawy, ui::NavButton::Post);
            EXPECT_TRUE(w.grdGrupy->isEnabled());
            ASSERT_EQ(w.grdGrupy->model()->rowCount(), 2) << dialogs.texts().join(q("|")).toStdString();
            set = w.Module().CurrentSet();
            const auto groups = w.Module().GroupList(set);
            ASSERT_EQ(groups.size(), 2u);
            pkb = groups[0].id;
            cpi = groups[1].id;
            // The second indicator's value typed over; a third one added and deleted again. The
            // values show as percentages with a comma, and the editor takes the plain number.
            hands::ClickRow(w.grdGrupy, 1);
            EXPECT_EQ(w.grdGrupy->model()->index(1, 1).data().toString(), q("102,50%"));
            EXPECT_EQ(w.edWartoscWskaznika->text(), q("102,50%"));
            hands::Click(w.edWartoscWskaznika);
            EXPECT_EQ(w.edWartoscWskaznika->text(), q("102,50"));
            // Letters in the value: the message every amount gives, nothing stored.
            dialogs.clear();
            hands::TypeInto(w.edWartoscWskaznika, q("abc"));
            hands::Click(w.navGrupy, ui::NavButton::Post);
            EXPECT_EQ(dialogs.texts(), QStringList{q("Wpisana wartość nie jest liczbą.")});
            EXPECT_DOUBLE_EQ(committed(q("SELECT WARTOSC_WSKAZNIKA FROM PB_WPF_WSKAZNIK_GRUPOWY WHERE ID_WG = :G"), {{q("G"), cpi}}).toDouble(),
                             102.5);
            dialogs.clear();
            hands::TypeInto(w.edWartoscWskaznika, q("103,5"));
            hands::Click(w.navGrupy, ui::NavButton::Post);
            EXPECT_EQ(w.grdGrupy->model()->index(1, 1).data().toString(), q("103,50%"));
            hands::Click(w.navGrupy, ui::NavButton::Insert);
            hands::TypeInto(w.edNazwaWskaznika, q("Indeks gminy"));
            hands::TypeInto(w.edWartoscWskaznika, q("99,25"));
            hands::Click(w.navGrupy, ui::NavButton::Post);
            EXPECT_EQ(w.grdGrupy->model()->rowCount(), 3);
            EXPECT_EQ(committed(q("SELECT WARTOSC_WSKAZNIKA FROM PB_WPF_WSKAZNIK_GRUPOWY WHERE NAZWA_WSKAZNIKA = :N"),
                                {{q("N"), q("Indeks gminy")}})
                          .toDouble(),
                      99.25);
            dialogs.answer(ui::Button::Yes);
            hands::Click(w.navGrupy, ui::NavButton::Delete);
            EXPECT_EQ(w.grdGrupy->model()->rowCount(), 2);
            EXPECT_DOUBLE_EQ(committed(q("SELECT WARTOSC_WSKAZNIKA FROM PB_WPF_WSKAZNIK_GRUPOWY WHERE ID_WG = :G"), {{q("G"), cpi}}).toDouble(),
                             103.5);
            hands::ClickRow(w.grdGrupy, 0);  // the current indicator is the one chosen on the next tab

            hands::ChooseTab(w.pgMain, 1);
            EXPECT_EQ(w.cbZestaw->currentText(), q("Zestaw 2011"));
            EXPECT_EQ(w.cbGrupa->currentText(), q("Wskaźnik PKB 2012"));
            EXPECT_EQ(w.lblWartosc->text(), q("104,80%"));
            EXPECT_EQ(w.lblDomyslna->text(), q("100,00%"));
            EXPECT_EQ(code(w, "A110", 2012), waDefault);  // the old set's assignment is not this set's
            EXPECT_EQ(code(w, "B110", 2013), waByHand);

            selectBlock(w, "A110", 2011, "A130", 2013);  // the first year is taken along, and stays
            hands::Click(w.btnPrzypisz);
            EXPECT_EQ(code(w, "A120", 2012), pkb);
            EXPECT_EQ(code(w, "A130", 2013), pkb);
            EXPECT_EQ(w.Grid().Text(w.Grid().RowOf(q("A110")), 2011), q("100,00%"));
            // The second indicator chosen by the keys; the hand-set cell is spared while ticked.
            w.cbGrupa->setFocus();
            QTest::keyClick(w.cbGrupa, Qt::Key_Down);
            EXPECT_EQ(w.SelectedGroup(), cpi);
            EXPECT_EQ(w.lblWartosc->text(), q("103,50%"));
            selectBlock(w, "B110", 2013, "B120", 2014);
            hands::Click(w.btnPrzypisz);
            EXPECT_EQ(code(w, "B110", 2013), waByHand);
            EXPECT_EQ(code(w, "B120", 2013), cpi);
            EXPECT_EQ(code(w, "B110", 2014), cpi);
            // All five colours on the picture.
            const TWskGrupoweModel* m = w.CellModel();
            QSet<QRgb> colours;
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 2; c < m->columnCount(); ++c) colours << m->data(m->index(r, c), Qt::BackgroundRole).value<QColor>().rgb();
            EXPECT_EQ(colours.size(), 5);
            SavePicture(w, "frmWskGrupowe.png");

            // Unticked, the hand-set cell joins; "Wartość globalna" takes a cell back.
            hands::Click(w.chkNieNadpisuj);
            EXPECT_FALSE(w.chkNieNadpisuj->isChecked());
            selectBlock(w, "B110", 2013, "B110", 2013);
            hands::Click(w.btnPrzypisz);
            EXPECT_EQ(code(w, "B110", 2013), cpi);
            selectBlock(w, "A130", 2013, "A130", 2013);
            hands::Click(w.btnGlobalna);
            EXPECT_EQ(code(w, "A130", 2013), waDefault);
            hands::Click(w.btnAktualizuj);
            EXPECT_FALSE(w.isVisible());
        },
        [&](TfrmWPF& f) {
            TForecastModel& m = *f.Module().Prognoza;
            EXPECT_TRUE(m.Changed);
            const struct {
                const char* item;
                int year;
                double value;
                int attr;
            } cases[] = {
                {"A110", 2012, 104.8, pkb}, {"A130", 2012, 104.8, pkb}, {"B110", 2013, 103.5, cpi},
                {"B120", 2014, 103.5, cpi}, {"A130", 2013, 100, waDefault}, {"A110", 2014, 100, waDefault},
            };
            for (const auto& c : cases) {
                EXPECT_DOUBLE_EQ(double(m.Indicator(q(c.item), c.year)), c.value) << c.item << ' ' << c.year;
                EXPECT_EQ(m.IndicatorAttr(q(c.item), c.year), c.attr) << c.item << ' ' << c.year;
            }
        });
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_ZW = :Z AND ID_WG = :G"), {{q("Z"), set}, {q("G"), pkb}}).toInt(), 5);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_ZW = :Z AND ID_WG = :G"), {{q("Z"), set}, {q("G"), cpi}}).toInt(), 4);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_ZW = :Z"), {{q("Z"), old}}).toInt(), 1);
}

TEST_F(WskGrupoweGui, EscapeLeavesTheForecastAndTheStoredSetAsTheyWere)
{
    year(q("2011"));
    const int u = forecastResolution();
    AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    const int z = AddIndicatorSet(seed(), q("Zestaw"), q("2011"));
    const int g = AddGroupIndicator(seed(), z, q("PKB"), 104.8);
    AddGroupAssignment(seed(), z, g, q("B110"), q("2012"));
    seed().commit();
    start(u);
    bool changedBefore = true;
    openGroups(
        [&](TfrmWPF& f) { changedBefore = f.Module().Prognoza->Changed; },
        [&](TfrmWskGrupowe& w) {
            hands::ChooseTab(w.pgMain, 1);
            EXPECT_EQ(code(w, "B110", 2012), g);
            selectBlock(w, "A110", 2012, "A120", 2013);
            hands::Click(w.btnPrzypisz);
            EXPECT_EQ(code(w, "A120", 2013), g);
            hands::PressEscape(w);
            EXPECT_FALSE(w.isVisible());
        },
        [&](TfrmWPF& f) {
            TForecastModel& m = *f.Module().Prognoza;
            EXPECT_EQ(m.Changed, changedBefore);
            EXPECT_EQ(m.IndicatorAttr(q("A110"), 2012), waDefault);
            EXPECT_EQ(m.IndicatorAttr(q("A120"), 2013), waDefault);
        });
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_WPF_WSKAZNIKI_W_GRUPIE")).toInt(), 1);
    EXPECT_TRUE(dialogs.texts().filter(q("błąd")).isEmpty()) << dialogs.texts().join(q("|")).toStdString();
}

}  // namespace
}  // namespace tarvo::test
