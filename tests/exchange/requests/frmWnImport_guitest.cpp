// "Import Wniosku" opened by "Pobierz wniosek" and used through its widgets: at the organ a unit's
// request file typed into the file field, its request shown, the pairing run, the summary and the
// store; a year without resolutions opens nothing; a missing file keeps the file page.
#include "../plan/PlanExportPlace.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/Exchange.h"
#include "exchange/requests/RequestExport.h"
#include "exchange/requests/frmWnImport.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/ScriptedReconcileUi.h"
#include "support/UnitPlanFixture.h"
#include "support/WindowHands.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

}  // namespace

class WnImportWindow : public test::UnitPlanDbFixture {
protected:
    WnImportWindow()
    {
        db::Connection& c = seed();
        test::RequestSpec r;
        r.idJb = plan.unitPlan;
        r.rokb = s("2011");
        r.nr = s("5/2009");
        r.dataW = QDate(2011, 3, 15);
        r.dataZatw = QDate(2011, 3, 16);
        request = test::AddRequest(c, r);
        const int v = test::AddRequestVersion(c, request, plan.unitPlan, s("2011"), 1);
        test::AddPosition(c, {v, plan.taskW, s("600"), s("60016"), s("430"), s("0"), 250, s("W")}, s("PB_WNIOSEK_J_POZ"));
        c.commit();
    }
    core::TDispatcher::Result command(test::ExportPlace& place)
    {
        RegisterExchangeOpeners(registry, {[this] { return dm.get(); }, [&place] { return &place.params; }, [] { return s("JAN"); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(s("MMb_Wn_import"));
    }
    // The unit's file of its request; the request then taken out of the database, which stands
    // for the organ's from here on.
    QString unitsFile(test::ExportPlace& unit)
    {
        const QString path = unit.dir.filePath(s("wniosek.xml"));
        dm->TypInst = s("JB");
        TRequestExport e(*dm, unit.params);
        e.Open();
        e.SetUnit(plan.unitPlan);
        for (size_t i = 0; i < e.List().size(); ++i)
            if (e.List()[i].id == request) e.current = int(i);
        EXPECT_EQ(e.Choose(), TRequestChoice::Ok);
        e.ChooseSaveFile = [&](const TRequestSaveRequest&) { return path; };
        EXPECT_TRUE(e.WriteExportFile().written);
        auto d = desk();
        d->execute(s("DELETE FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W)"), {{s("W"), request}});
        d->execute(s("DELETE FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W"), {{s("W"), request}});
        d->execute(s("DELETE FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}});
        d->commit();
        dm->TypInst = s("JST");
        return path;
    }
    core::TCommandRegistry registry;
    test::OpenDispatchHost host;
    test::ScriptedReconcileUi reconcile;
    int request = 0;
};

TEST_F(WnImportWindow, TheOrganStoresAUnitsRequestTypedIntoTheFileField)
{
    test::ExportPlace unit(false), organ(false);
    organ.params.Roz_Zad_Kod = organ.params.Roz_ZF_Kod = organ.params.Roz_TZF_Kod = true;
    start(plan.project);
    const QString file = unitsFile(unit);
    reconcile.unitAnswer = plan.unitPlan;
    bool reached = false;
    test::WhenModalShown<TfrmWnImport>([&](TfrmWnImport& f) {
        f.SetReconcileUi(&reconcile);
        EXPECT_EQ(f.windowTitle(), s("Import Wniosku"));
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblCaption->text(), s("Wybór pliku"));
        // Nothing typed: the page stays.
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.pages->currentIndex(), 1);
        hands::TypeInto(f.edtPlik, file + s(".brak"));
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.pages->currentIndex(), 1);
        hands::TypeInto(f.edtPlik, file);
        // Enter in the field neither moves on nor closes.
        QTest::keyClick(f.edtPlik, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.pages->currentIndex(), 1);
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblCaption->text(), s("Wniosek"));
        EXPECT_EQ(f.grdWniosek->rowCount(), 1);
        if (f.grdWniosek->rowCount() == 1) {
            EXPECT_EQ(f.grdWniosek->item(0, 0)->text(), s("5/2009"));
            EXPECT_EQ(f.grdWniosek->item(0, 2)->text(), s("otwarty"));
        }
        hands::Click(f.btnDalej);
        // The organ passes over the options.
        EXPECT_EQ(f.lblCaption->text(), s("Podsumowanie i Informacje"));
        EXPECT_TRUE(f.memPodsumowanie->toPlainText().contains(s("Status wniosku : otwarty")));
        EXPECT_FALSE(f.memPodsumowanie->toPlainText().contains(s("OSTRZEŻENIE")));
        hands::Screenshot(f, "frmWnImport.png");
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblImport->text(), s("Zakończono")) << f.outcome.message.toStdString();
        reached = true;
        hands::Click(f.btnZakoncz);
    });
    EXPECT_EQ(command(organ), core::TDispatcher::Result::Done);
    EXPECT_TRUE(reached);
    EXPECT_EQ(dialogs.texts(), (QStringList{s("Wybierz plik do importu!"), s("Plik o podanej lokalizacji nie istnieje!")}));
    EXPECT_EQ(committed(s("SELECT COUNT(*) FROM PB_WNIOSKI WHERE NR_W = '5/2009' AND ID_JB = :J AND STATUS = 1"), {{s("J"), plan.unitPlan}}).toInt(), 1);
    EXPECT_EQ(committed(s("SELECT COUNT(*) FROM PB_WNIOSEK_J_POZ p JOIN PB_WNIOSEK_J v ON v.IDSPRAW = p.IDSPRAW JOIN PB_WNIOSKI w"
                          " ON w.ID_WNIOSKU = v.ID_UCHWALY WHERE w.NR_W = '5/2009' AND p.WARTOSC = 250")).toInt(),
              1);
}

TEST_F(WnImportWindow, AYearWithoutResolutionsOpensNothing)
{
    test::ExportPlace organ(false);
    year(s("2012"));
    start(plan.project);
    dm->TypInst = s("JST");
    ASSERT_TRUE(dm->SetYear(s("2012")));
    bool opened = false;
    // A watch that ends with the test: a window that opened is closed and counted; none leaves no
    // timer behind to fire into a later test's window.
    QTimer watch;
    watch.setSingleShot(true);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* f = qobject_cast<TfrmWnImport*>(QApplication::activeModalWidget())) {
            opened = true;
            hands::Click(f->btnAnuluj);
        }
    });
    watch.start(0);
    EXPECT_EQ(command(organ), core::TDispatcher::Result::Done);
    EXPECT_FALSE(opened);
    EXPECT_EQ(dialogs.texts(), QStringList{s("Brak zainicjowanych uchwał dla aktywnego okresu w systemie!")});
}
