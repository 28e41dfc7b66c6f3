// "Import Wniosku" opened by "Pobierz wniosek" and used through its widgets: at the organ a unit's
// request file typed into the file field, its request shown, the pairing run, the summary and the
// store; a year without resolutions opens nothing; a missing file keeps the file page.
#include "../TransferStore.h"
#include "../PlanExportPlace.h"
#include "../PlanImportPlace.h"
#include "support/RequestDecision.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/Exchange.h"
#include "exchange/requests/RequestExport.h"
#include "exchange/requests/frmWnImport.h"
#include "support/Accounts.h"
#include "support/FileBytes.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/ReadOnlyWalk.h"
#include "support/ScriptedReconcileUi.h"
#include "support/UnitPlanFixture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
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

// A click on a radio button's circle (a click beside its text misses it).
void pick(QRadioButton* b)
{
    ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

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
        RegisterExchangeOpeners(registry,
                                {[this] { return dm.get(); }, [&place] { return &place.params; }, [] { return s("JAN"); }, [this] { return rights.get(); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(s("MMb_Wn_import"));
    }
    // The unit's own file of its request (the request stays).
    QString ownFile(test::ExportPlace& unit)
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
        return path;
    }
    // The unit's file of its request; the request then taken out of the database, which stands
    // for the organ's from here on.
    QString unitsFile(test::ExportPlace& unit)
    {
        const QString path = ownFile(unit);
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

// A file that came cut off (here after the request's positions) is named a file of a wrong format
// first, then what it lacks; the file page stays and nothing is stored.
TEST_F(WnImportWindow, ACutOffFileIsRefusedAsAWrongFormatFirst)
{
    test::ExportPlace unit(false), organ(false);
    start(plan.project);
    QByteArray bytes = test::readFileBytes(unitsFile(unit));
    const qsizetype cut = bytes.indexOf("destination=\"Jednostka Budzetowa\"");
    ASSERT_GT(cut, 0);
    bytes.truncate(bytes.lastIndexOf("<datapacket", cut));
    const QString file = unit.dir.filePath(s("uciety.xml"));
    test::writeFileBytes(file, bytes);
    test::WhenModalShown<TfrmWnImport>([&](TfrmWnImport& f) {
        f.SetReconcileUi(&reconcile);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblCaption->text(), s("Wybór pliku"));
        hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(organ), core::TDispatcher::Result::Done);
    ASSERT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.texts()[0].section(QLatin1Char('\n'), 0, 0), kBadFormat);
    EXPECT_TRUE(dialogs.texts()[0].contains(s("Jednostka Budzetowa"))) << dialogs.texts()[0].toStdString();
    EXPECT_EQ(committed(s("SELECT COUNT(*) FROM PB_WNIOSKI WHERE NR_W = '5/2009'")).toInt(), 0);
}

// A plan file typed in (the plan export's own file of this unit) is named for what it is: a plan,
// not a request without its fields; the file page stays and nothing is stored.
TEST_F(WnImportWindow, APlanFileIsNamedAsAPlan)
{
    test::ExportPlace organ(false);
    start(plan.project);
    const QString file = organ.dir.filePath(s("plan.xml"));
    test::WritePlanFile(seed(), plan.unitPlan, plan.project, {plan.projectV1}, file);
    const QString before = committed(s("SELECT COUNT(*) || '/' || COALESCE(MAX(ID_WNIOSKU), 0) FROM PB_WNIOSKI")).toString();
    test::WhenModalShown<TfrmWnImport>([&](TfrmWnImport& f) {
        f.SetReconcileUi(&reconcile);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblCaption->text(), s("Wybór pliku"));
        hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(organ), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{s("Importowany plik zawiera \"Plan Budżetowy\". Wybierz plik zwaierający \"Wniosek\"!")});
    EXPECT_EQ(committed(s("SELECT COUNT(*) || '/' || COALESCE(MAX(ID_WNIOSKU), 0) FROM PB_WNIOSKI")).toString(), before);
}

TEST_F(WnImportWindow, AYearWithoutResolutionsOpensNothing)
{
    test::ExportPlace organ(false);
    year(s("2012"));
    start(plan.project);
    dm->TypInst = s("JST");
    ASSERT_TRUE(dm->SetYear(s("2012")));
    bool opened = false;
    test::IfModalShown<TfrmWnImport> guard([&](TfrmWnImport& f) {
        opened = true;
        hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(organ), core::TDispatcher::Result::Done);
    EXPECT_FALSE(opened);
    EXPECT_EQ(dialogs.texts(), QStringList{s("Brak zainicjowanych uchwał dla aktywnego okresu w systemie!")});
}

TEST_F(WnImportWindow, TheUnitTakesTheOrgansDecisionAsChosenOnTheOptionsPage)
{
    test::ExportPlace unit(false);
    unit.params.Roz_Zad_Kod = unit.params.Roz_ZF_Kod = unit.params.Roz_TZF_Kod = true;
    start(plan.project);
    const QString own = ownFile(unit);
    const QString rejected = test::WriteDecisionFile(*dm, unit.params, reconcile, own, 11, unit.dir.filePath(s("odrzucony.xml")));
    const QString accepted = test::WriteDecisionFile(*dm, unit.params, reconcile, own, 9, unit.dir.filePath(s("zatwierdzony.xml")));
    dm->DB.commit();
    const QString correctionNr = committed(s("SELECT NR_U FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{s("U"), plan.correction}}).toString();
    const double planBefore = committed(s("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :P"), {{s("P"), plan.kPlus}}).toDouble();
    reconcile.unitAnswer = plan.unitPlan;
    // Rejected and stored as rejected first: a request included in a resolution takes no
    // decision after that.
    const struct {
        const char* name;
        QString file;
        int tab;            // the only tab shown
        bool include;       // "Włącz wniosek do uchwały", into the correction
        int requestStatus;  // after
        double planAdded;   // on the correction's W row of taskW
    } cases[] = {
        {"rejected, stored as rejected", rejected, 1, false, 11, 0},
        {"accepted, included into the correction", accepted, 0, true, 9, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool reached = false;
        test::WhenModalReady<TfrmWnImport>([&](TfrmWnImport& f) {
            f.SetReconcileUi(&reconcile);
            hands::Click(f.btnDalej);
            hands::TypeInto(f.edtPlik, c.file);
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), s("Wniosek"));
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), s("Opcje Importu"));
            EXPECT_EQ(f.tabsOpcje->isTabVisible(0), c.tab == 0);
            EXPECT_EQ(f.tabsOpcje->isTabVisible(1), c.tab == 1);
            EXPECT_EQ(f.tabsOpcje->currentIndex(), c.tab);
            if (c.include) {
                // The resolutions show only while the request goes into one.
                EXPECT_TRUE(f.rbWlacz->isChecked());
                EXPECT_TRUE(f.pnlUchwaly->isVisible());
                pick(f.rbZatwNiewyslany);
                EXPECT_TRUE(f.rbZatwNiewyslany->isChecked());
                EXPECT_FALSE(f.pnlUchwaly->isVisible());
                pick(f.rbWlacz);
                ASSERT_TRUE(f.pnlUchwaly->isVisible());
                int row = -1;
                for (int r = 0; r < f.grdUchwaly->rowCount(); ++r)
                    if (f.grdUchwaly->item(r, 0)->text() == correctionNr && f.grdUchwaly->item(r, 2)->text() == s("10.03.2011")) row = r;
                ASSERT_GE(row, 0);
                hands::ClickRow(f.grdUchwaly, row);
                // Enter on the chosen resolution neither closes nor moves on.
                QTest::keyClick(f.grdUchwaly, Qt::Key_Return);
                EXPECT_TRUE(f.isVisible());
                EXPECT_EQ(f.lblCaption->text(), s("Opcje Importu"));
                hands::Screenshot(f, "frmWnImport_opcje.png");
                // The resolutions' captions and values show whole.
                EXPECT_EQ(test::WindowFaults(&f).join(QLatin1Char('\n')).toStdString(), "");
            } else {
                EXPECT_TRUE(f.rbOdNiewyslany->isChecked());
                pick(f.rbOdrzucony);
            }
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), s("Podsumowanie i Informacje"));
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblImport->text(), s("Zakończono")) << f.outcome.message.toStdString();
            reached = true;
            hands::Click(f.btnZakoncz);
        });
        EXPECT_EQ(command(unit), core::TDispatcher::Result::Done);
        EXPECT_TRUE(reached);
        EXPECT_EQ(dialogs.texts(), QStringList{}) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(committed(s("SELECT STATUS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}}).toInt(), c.requestStatus);
        EXPECT_DOUBLE_EQ(committed(s("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :P"), {{s("P"), plan.kPlus}}).toDouble(), planBefore + c.planAdded);
        if (c.include) {
            EXPECT_EQ(committed(s("SELECT ID_UCHWALY FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}}).toInt(), plan.correction);
        }
    }
}

TEST_F(WnImportWindow, DalejFetchesTheChosenUnitsFileAndTheButtonEveryUnitsNewFiles)
{
    test::TransferStore transfer;
    test::ExportPlace unit(false), organ(false);
    organ.params.Roz_Zad_Kod = organ.params.Roz_ZF_Kod = organ.params.Roz_TZF_Kod = true;
    // Each unit's files in a folder of its own.
    organ.params.FTPFolder = s("/Kod jednostki/Brak/Brak/Brak");
    organ.params.Save();
    test::TransferStore::Use(organ);
    start(plan.project);
    const QString file = unitsFile(unit);
    const auto remote = [&](const char* code) {
        return BuildRemoteFolder(TRemoteFolderSettings::Of(organ.params), s(code), s("2011"), TExchangeFamily::Request);
    };
    transfer.Send(remote("JB10"), file);
    // Another unit's file waits in its own folder.
    const QString other = unit.dir.filePath(s("wniosek_jb11.xml"));
    ASSERT_TRUE(QFile::copy(file, other));
    transfer.Send(remote("JB11"), other);
    reconcile.unitAnswer = plan.unitPlan;
    bool reached = false;
    test::WhenModalShown<TfrmWnImport>([&](TfrmWnImport& f) {
        f.SetReconcileUi(&reconcile);
        f.TransferWait = test::TransferStore::Wait;
        ASSERT_TRUE(f.pnlFtp->isVisible());
        ASSERT_TRUE(f.btnSprawdz->isVisible());
        hands::StepListTo(f.lcJBList, s("JB10"));
        // Enter in the unit list neither fetches nor closes.
        QTest::keyClick(f.lcJBList, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.lblCaption->text(), s("Import Wniosku"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.lblCaption->text(), s("Wybór pliku"));
        EXPECT_EQ(f.edtPlik->text(), organ.exportDir() + s("/wniosek.xml"));
        EXPECT_FALSE(QFile::exists(organ.exportDir() + s("/wniosek_jb11.xml")));
        // Back on the first page the button fetches what is new for every unit.
        hands::Click(f.btnWstecz);
        hands::Click(f.btnSprawdz);
        EXPECT_TRUE(QFile::exists(organ.exportDir() + s("/wniosek_jb11.xml")));
        // Nothing new for JB10 now: the file field keeps its file.
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.edtPlik->text(), organ.exportDir() + s("/wniosek.xml"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.lblCaption->text(), s("Wniosek"));
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.lblCaption->text(), s("Podsumowanie i Informacje"));
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblImport->text(), s("Zakończono")) << f.outcome.message.toStdString();
        reached = true;
        hands::Click(f.btnZakoncz);
    });
    EXPECT_EQ(command(organ), core::TDispatcher::Result::Done);
    EXPECT_TRUE(reached);
    EXPECT_EQ(dialogs.texts(), QStringList{});
    EXPECT_EQ(committed(s("SELECT COUNT(*) FROM PB_WNIOSKI WHERE NR_W = '5/2009' AND ID_JB = :J"), {{s("J"), plan.unitPlan}}).toInt(), 1);
}

// At a unit a file whose request has a status no decision has (a request as sent, an archived one)
// is refused on the file page, before any pairing and without the options of an accepted request.
TEST_F(WnImportWindow, TheUnitRefusesAFileOfAStatusNoDecisionHasOnTheFilePage)
{
    test::ExportPlace unit(false);
    start(plan.project);
    const QString own = ownFile(unit);
    const struct {
        int status;
        const char* word;
    } statuses[] = {{21, "wysłany"}, {10, "archiwalny"}};
    for (const auto& st : statuses) {
        SCOPED_TRACE(st.status);
        const QString file = test::WriteDecisionFile(*dm, unit.params, reconcile, own, st.status, unit.dir.filePath(s("status.xml")));
        dm->DB.commit();
        dialogs.clear();
        reconcile.dialogs.clear();
        test::WhenModalReady<TfrmWnImport>([&](TfrmWnImport& f) {
            f.SetReconcileUi(&reconcile);
            hands::Click(f.btnDalej);
            hands::TypeInto(f.edtPlik, file);
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblCaption->text(), s("Wybór pliku"));
            EXPECT_FALSE(f.tabsOpcje->isVisible());
            hands::Click(f.btnAnuluj);
        });
        EXPECT_EQ(command(unit), core::TDispatcher::Result::Done);
        EXPECT_EQ(dialogs.texts(), QStringList{s("Plik zawiera wniosek o statusie, którego nie można zaimportować (%1, %2). W jednostce importuje się"
                                                 " wniosek otwarty albo decyzję organu: wniosek przyjęty lub odrzucony.")
                                                   .arg(QString::fromUtf8(st.word))
                                                   .arg(st.status)});
        // No pairing was asked for.
        EXPECT_TRUE(reconcile.dialogs.isEmpty()) << reconcile.dialogs.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(committed(s("SELECT STATUS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), request}}).toInt(), 1);
    }
}

// "Pobierz wniosek" at the organ by operators below what the request writes: one who reads
// everything, one who writes everything but only reads the sending unit, one who writes everything
// but the requests. Each is stopped where the sending unit becomes known, with the message naming
// the unit or the right, and nothing of the file is stored.
TEST_F(WnImportWindow, AnOperatorBelowTheUnitsOrTheRequestsRightStoresNothing)
{
    test::ExportPlace unit(false), organ(false);
    organ.params.Roz_Zad_Kod = organ.params.Roz_ZF_Kod = organ.params.Roz_TZF_Kod = true;
    start(plan.project);
    const QString file = unitsFile(unit);
    dm.reset();
    const int reader = test::AddProfiledOperator(seed(), s("CZYTA"), {false, true, {}});
    const int otherUnit = test::AddProfiledOperator(seed(), s("INNA"), {true, false, {}}, {{plan.unitPlan, false}, {plan.unitOther, true}});
    const int withoutRequests = test::AddProfiledOperator(seed(), s("BEZWN"), {true, true, {s("P_W")}});
    const QString unitText = test::UnitLabel(seed(), plan.unitPlan);
    const QString requestsRight = test::RightLabel(seed(), s("P_W"));
    seed().close();
    seedConn.reset();
    const QString prefix = s("Nie można wykonać importu. Operator nie ma uprawnienia do zapisu");
    const QString suffix = s(". Nic nie zostało zapisane.");
    const struct {
        const char* who;
        int id;
        QString refusal;
    } operators[] = {
        {"a reader", reader, prefix + s(" danych jednostki ") + unitText + suffix},
        {"an operator who only reads the sending unit", otherUnit, prefix + s(" danych jednostki ") + unitText + suffix},
        {"an operator without the requests' right", withoutRequests, prefix + s(": ") + requestsRight + suffix},
    };
    reconcile.unitAnswer = plan.unitPlan;
    for (const auto& o : operators) {
        SCOPED_TRACE(o.who);
        dm.reset();
        start(plan.project, s("2011"), o.id);
        dm->TypInst = s("JST");
        auto committedDesk = desk();
        const auto before = test::TableChecksums(*committedDesk);
        dialogs.clear();
        reconcile.errors.clear();
        test::WhenModalShown<TfrmWnImport>([&](TfrmWnImport& f) {
            f.SetReconcileUi(&reconcile);
            hands::Click(f.btnDalej);
            hands::TypeInto(f.edtPlik, file);
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), s("Wniosek"));
            hands::Click(f.btnDalej);
            // Stopped on the request's page.
            EXPECT_EQ(f.lblCaption->text(), s("Wniosek"));
            hands::Click(f.btnAnuluj);
        });
        EXPECT_EQ(command(organ), core::TDispatcher::Result::Done);
        EXPECT_EQ(reconcile.errors.join(QLatin1Char('|')).toStdString(), o.refusal.toStdString());
        EXPECT_EQ(test::ChangedTables(before, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        committedDesk->close();
    }
}
