// From a request to the EU projects window and back, through the main menu's commands and the
// windows' own widgets: an EU project typed into "Projekty UE" with task T (2010-2012) in it, an
// open change resolution R; in "Wnioski" a request of T's unit with a financing-only item, 2010
// +100 and 2011 +50 of source S, approved, verified and included into R; the EU projects window
// under R shows T's rows of R and the planned limits by year, and its expenditure print ("Drukuj"
// there, "Wydatki") the 100 of the EU source (origin 2) in the budget year and the 50 of 2011; the
// exclusion takes them away again. The database stays in the build folder as e2e_wpf_req.fdb, the
// prints as e2e_ue_wydatki.pdf and e2e_ue_wydatki_po.pdf.

#include "multiyear/requests/WnioskiFixture.h"
#include "multiyear/requests/frmWnioskiWPI.h"
#include "support/EuFunds.h"
#include "support/OpenDispatchHost.h"
#include "support/Picture.h"
#include "support/TestDatabase.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "multiyear/eufunds/dtmUE.h"
#include "multiyear/eufunds/frmUE.h"
#include "multiyear/euprint/frmUEDruk.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "support/PdfText.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace tarvo::multiyear {
namespace {

using namespace tarvo::test;

class WnioskiEndToEnd : public test_support::WnioskiFixture {
protected:
    WnioskiEndToEnd()
    {
        db::Connection& c = seed();
        r = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("KP"), 0, QDate(2010, 3, 10), 2});
        zf = AddFinancingSource(c, QStringLiteral("S"));
        c.execute(QStringLiteral("UPDATE PB_S_ZRFIN SET POCHODZENIE = 2 WHERE ID_ZRFIN = :Z"), {{QStringLiteral("Z"), zf}});
        klas = c.scalar(QStringLiteral("SELECT FIRST 1 ID_KLAS_UE FROM PB_S_KLAS_UE WHERE POZIOM = 2 ORDER BY ID_KLAS_UE")).toInt();
        taskT = task(QStringLiteral("T"));
        c.execute(QStringLiteral("UPDATE PB_ZADANIA SET NAZWA = 'Termomodernizacja szkoły', DATA_OD = DATE '2010-01-01',"
                                 " DATA_DO = DATE '2012-12-31' WHERE ID_ZADANIA = :Z"),
                  {{QStringLiteral("Z"), taskT}});
        c.commit();
    }

    // The EU project made in "Projekty UE": its band opened, a new project typed and posted.
    void newProjectThroughTheWindow()
    {
        WhenModalShown<TfrmUE>([&](TfrmUE& f) {
            hands::Activate(f);
            f.bandProjekt->setFocus();  // the band's check box, by the keyboard
            QTest::keyClick(f.bandProjekt, Qt::Key_Space);
            ASSERT_TRUE(f.bandProjekt->isChecked());
            hands::Click(f.NavGrp2, ui::NavButton::Insert);
            hands::TypeInto(f.Ed_KodGrp, QStringLiteral("UE-1"));
            hands::Click(f.Ed_NazwaGrp);
            hands::KeyClicks(f.Ed_NazwaGrp, QStringLiteral("Efektywność energetyczna"));
            f.Ed_KlasUEGrp->setFocus();  // the closed list stepped down to the position
            for (int i = 0; i <= f.Ed_KlasUEGrp->count() && f.Ed_KlasUEGrp->keyValue() != klas; ++i) QTest::keyClick(f.Ed_KlasUEGrp, Qt::Key_Down);
            ASSERT_EQ(f.Ed_KlasUEGrp->keyValue(), klas);
            for (auto [editor, date] : {std::pair{f.Ed_DataOdGrp, "01.01.2010"}, std::pair{f.Ed_DataDoGrp, "31.12.2012"}}) {
                hands::Click(editor);
                editor->selectAll();
                QTest::keyClicks(editor, QLatin1String(date));
                QTest::keyClick(editor, Qt::Key_Tab);
            }
            hands::Click(f.NavGrp2, ui::NavButton::Post);
            SavePicture(f, "e2e_wpf_req_projekt.png");
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command("MMb_ZadUE"), core::TDispatcher::Result::Done);
        project = count(QStringLiteral("SELECT ID_UE FROM PB_ZADANIA_UE WHERE KOD = 'UE-1' AND ID_KLAS_UE = :K AND DATA_OD = DATE '2010-01-01'"
                                       " AND DATA_DO = DATE '2012-12-31'"),
                        {{"K", klas}});
        ASSERT_GT(project, 0) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        // T goes into the project as the tasks window puts it there.
        seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET ID_UE = :P WHERE ID_ZADANIA = :Z"), {{QStringLiteral("P"), project}, {QStringLiteral("Z"), taskT}});
        seed().commit();
    }

    // Runs a main-menu command with R as the current resolution.
    core::TDispatcher::Result command(const char* item)
    {
        EXPECT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), r));
        dm->UserId = rights->SignedInUserId();
        core::TCommandRegistry registry;
        RegisterWnioskiWPI(registry, {[this] { return dm.get(); }, [this] { return canWrite; }, [this] { return today; }, {}});
        RegisterUE(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }, nullptr});
        RegisterUEDruk(registry, {[this] { return dm.get(); }, [] { return sourceDir() + QStringLiteral("/reports"); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QLatin1String(item));
    }
    static int rowOf(ui::DataGrid* grid, const QString& field, const QVariant& v)
    {
        data::DataSet* ds = grid->tableModel()->dataSet();
        for (int i = 0; i < ds->RecordCount(); ++i)
            if (ds->ValueAt(i, ds->FieldByName(field).Index()).toString().trimmed() == v.toString()) return i;
        return -1;
    }
    // Chooses the request on the requests page.
    void chooseRequest(TfrmWnioskiWPI& f)
    {
        hands::ClickRow(f.gridJB, rowOf(f.gridJB, QStringLiteral("ID_JB"), seeded.unitAll));
        const int row = rowOf(f.gridWnioski, QStringLiteral("NR_W"), QStringLiteral("E/1"));
        ASSERT_GE(row, 0);
        hands::ClickRow(f.gridWnioski, row);
    }
    // A source of the item added on the items page.
    void addSource(TfrmWnioskiWPI& f, const QString& rok, const QString& kwota)
    {
        hands::Click(f.btnDodajZrodlo);
        hands::TypeIntoList(f.cbRok, rok);
        hands::StepListTo(f.lcZrodlo, zf);
        hands::TypeInto(f.edKwota, kwota);
        hands::Click(f.btnFinOk);
    }
    // What the EU projects window shows of T under R: its rows of R ("rok kwota") and the planned
    // limits by year, read from the grids' cells.
    struct UeView {
        QStringList rows, limits;
        QString total;  // "RAZEM:"
        QStringList expenditure;  // the print's rows of T's project: "KOLEJ NAZWA_P UE_INNE UE_RAZEM RAZEM"
        QString pdfText;
    };
    UeView ueWindow(const char* picture, const char* pdf)
    {
        UeView v;
        WhenModalShown<TfrmUE>([&](TfrmUE& f) {
            hands::Activate(f);
            EXPECT_TRUE(f.Module().qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
            hands::ChooseTab(f.PageControl, f.tsPlan);
            EXPECT_EQ(f.PageControl->currentWidget(), f.tsPlan);
            const auto cells = [](ui::DataGrid* g, int a, int b) {
                QStringList out;
                for (int i = 0; i < g->model()->rowCount(); ++i)
                    out << g->model()->index(i, a).data().toString().trimmed() + QLatin1Char(' ') + g->model()->index(i, b).data().toString().trimmed();
                return out;
            };
            data::DataSet& k = f.Module().qryZadaniaKUE;
            for (k.First(); !k.Eof(); k.Next())
                v.rows << k.FieldByName("ROK").AsString().trimmed() + QLatin1Char(' ') + QString::number(k.FieldByName("KWOTA").AsFloat());
            v.limits = cells(f.ExRxDBGrid1, 0, 1);
            v.total = f.edSumaZad->text();
            SavePicture(f, picture);
            hands::ChooseTab(f.PageControl, f.tsLista);
            // The expenditure print of the budget year, through "Drukuj" and its own window.
            WhenModalShown<TfrmUEDruk>([&](TfrmUEDruk& p) {
                hands::Activate(p);
                hands::Click(p.rgWydruki->button(1));
                WhenModalShown<report::ReportPreview>([](report::ReportPreview& preview) { preview.close(); });
                hands::Click(p.btnDrukuj);
                data::DataSet& rows = p.Module().memRaport_1;
                for (rows.First(); !rows.Eof(); rows.Next())
                    if (rows.FieldByName("ID_UE").AsInteger() == project)
                        v.expenditure << QStringList{rows.FieldByName("KOLEJ").AsString(), rows.FieldByName("NAZWA_P").AsString(),
                                                     QString::number(rows.FieldByName("UE_INNE").AsFloat()),
                                                     QString::number(rows.FieldByName("UE_RAZEM").AsFloat()),
                                                     QString::number(rows.FieldByName("RAZEM").AsFloat())}
                                             .join(QLatin1Char(' '));
                const QString file = buildDir() + QLatin1Char('/') + QLatin1String(pdf);
                p.LastReport().ExportPdf(file);
                v.pdfText = PdfText(file);
                hands::Click(p.btnZamknij);
            });
            hands::Click(f.BitBtnPrint);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command("MMb_ZadUE"), core::TDispatcher::Result::Done);
        return v;
    }

    OpenDispatchHost host;
    int r = 0, zf = 0, klas = 0, project = 0, taskT = 0;
};

TEST_F(WnioskiEndToEnd, ARequestIncludedIntoAResolutionShowsInTheEuProjectsWindowAndGoesAgain)
{
    start(QStringLiteral("2010"));
    newProjectThroughTheWindow();

    // The request with its financing-only item on T and the two changes.
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        hands::ClickRow(f.gridJB, rowOf(f.gridJB, QStringLiteral("ID_JB"), seeded.unitAll));
        hands::Click(f.btnNowyWniosek);
        hands::TypeInto(f.edNumer, QStringLiteral("E/1"));
        hands::Click(f.btnNowyOK);
        chooseRequest(f);
        hands::ClickRow(f.gridWnioski, f.gridWnioski->currentIndex().row());  // opens its items
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
        QTimer::singleShot(0, [&f] {
            for (int i = 0; i < 200 && !qobject_cast<QMenu*>(QApplication::activePopupWidget()); ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f.actWybierzZadanie).center());
        });
        hands::Click(f.btnNoweZadanie);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabWersje);
        const int row = rowOf(f.gridWersje, QStringLiteral("ID_ZADANIA"), taskT);
        ASSERT_GE(row, 0);
        hands::ClickRow(f.gridWersje, row);
        hands::Click(f.btnNowaWersjaZrFin);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
        addSource(f, QStringLiteral("2010"), QStringLiteral("100"));
        addSource(f, QStringLiteral("2011"), QStringLiteral("50"));
        ASSERT_EQ(f.gridZrFin->rowCount(), 2);
        EXPECT_EQ(f.lblLimity->text(), QStringLiteral("150,00"));
        SavePicture(f, "e2e_wpf_req_pozycje.png");

        // Approved, verified and included, each through its button.
        hands::ChooseTab(f.pgWnioski, f.tabWnioski);
        chooseRequest(f);
        for (QPushButton* b : {f.btnZatwierdz, f.btnWeryfikuj, f.btnWlacz}) {
            SCOPED_TRACE(b->objectName().toStdString());
            ASSERT_TRUE(b->isEnabled());
            hands::Click(b);
        }
        EXPECT_FALSE(f.btnWlacz->isEnabled());
        EXPECT_TRUE(f.btnUsunZUchwaly->isEnabled());
        SavePicture(f, "e2e_wpf_req_wlaczony.png");
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command("MMb_WPIwski"), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Czy jesteś pewien, że chcesz zatwierdzić wybrany wniosek?"),
                                            QStringLiteral("Czy jesteś pewien, że chcesz wstępnie przyjąć wybrany wniosek?"),
                                            QStringLiteral("Czy jesteś pewien, że chcesz włączyć wybrany wniosek do uchwały?")}))
        << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT STATUS FROM PB_WNIOSKI_WPI WHERE NR_W = 'E/1' AND ID_UCHWALY = :U"), {{"U", r}}), wsIncluded);

    const UeView included = ueWindow("e2e_wpf_req_ue.png", "e2e_ue_wydatki.pdf");
    EXPECT_EQ(included.rows, (QStringList{QStringLiteral("2010 100"), QStringLiteral("2011 50")}));
    EXPECT_EQ(included.limits, (QStringList{QStringLiteral("2010 100,00"), QStringLiteral("2011 50,00")}));
    EXPECT_EQ(included.total, QStringLiteral("150,00"));
    // The print: the 100 of 2010 in the EU's "other" column (no list ticked) and its total, the 50 as
    // the project's year 2011.
    EXPECT_EQ(included.expenditure, (QStringList{QStringLiteral("0 Efektywność energetyczna 100 100 100"), QStringLiteral("1 2011 0 50 50")}));
    QStringList printed;
    for (const QString& line : included.pdfText.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("Efektywność energetyczna")) || line.contains(QStringLiteral("w roku 2011"))) printed << line.simplified();
    EXPECT_EQ(printed.size(), 2) << included.pdfText.toStdString();
    // Razem; national budget: total, loans, bonds, other; EU: total, pre-financing, loans, bonds,
    // other; other funds.
    EXPECT_TRUE(printed.value(0).endsWith(QStringLiteral("Efektywność energetyczna 100,00 0,00 0,00 0,00 0,00 100,00 0,00 0,00 0,00 100,00 0,00")))
        << printed.value(0).toStdString();
    EXPECT_EQ(printed.value(1), QStringLiteral("w roku 2011 50,00 0,00 0,00 0,00 0,00 50,00 0,00 0,00 0,00 0,00 0,00"))
        << printed.value(1).toStdString();

    // The exclusion takes R's rows away.
    dialogs.clear();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        hands::ClickRow(f.gridJB, rowOf(f.gridJB, QStringLiteral("ID_JB"), seeded.unitAll));
        hands::Click(f.cbWszystkie);
        chooseRequest(f);
        ASSERT_TRUE(f.btnUsunZUchwaly->isEnabled());
        hands::Click(f.btnUsunZUchwaly);
        EXPECT_TRUE(f.btnWlacz->isEnabled());
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command("MMb_WPIwski"), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Czy jesteś pewien, że chcesz usunąć wybrany wniosek z uchwały?")});
    const UeView excluded = ueWindow("e2e_wpf_req_ue_po.png", "e2e_ue_wydatki_po.pdf");
    EXPECT_TRUE(excluded.rows.isEmpty()) << excluded.rows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(excluded.limits.isEmpty()) << excluded.limits.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(excluded.expenditure.isEmpty()) << excluded.expenditure.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(excluded.pdfText.contains(QStringLiteral("Efektywność"))) << excluded.pdfText.toStdString();
    EXPECT_TRUE(excluded.pdfText.contains(QStringLiteral("Wydatki"))) << excluded.pdfText.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE ID_UCHWALY = :U"), {{"U", r}}), 0);

    while (dtmWnioskiWPI()) TdtmWnioskiWPI::ReleaseInstance();
    dm.reset();
    const QString kept = buildDir() + QStringLiteral("/e2e_wpf_req.fdb");
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(db.dir() + QStringLiteral("/test.fdb"), kept));
}

}  // namespace
}  // namespace tarvo::multiyear
