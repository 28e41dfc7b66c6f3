// Documents between two installations, driven through their windows: A (a budget unit) sends its
// expected execution, a schedule version and a multi-year request through the transfer program and
// B (the local government) takes each file;
// B sends its forecast with "Wyślij prognozę WPF", A takes it with "Pobierz prognozę WPF", and
// both write the forecast's Bestia document from what they hold; A sends three versions of its
// plan with "Wyślij plan" through the transfer program, B fetches and imports them with "Pobierz
// plan" and writes the plan's Bestia document; A sends its request with "Wyślij wniosek", B takes
// it with "Pobierz wniosek", accepts it and sends the decision back, and A includes it into its
// correction. After each step the receiving database holds the sender's figures by natural keys;
// the two forecast Bestia documents differ only in the number (the import stores none); the whole
// run repeated under a Polish locale writes the same files byte for byte (fixed clock and sender
// ids).
#include "../ExchangeTestFiles.h"
#include "../TransferStore.h"
#include "../WPFFixture.h"
#include "../HrmFixture.h"
#include "../WPFWnFixture.h"
#include "UnitPlanTravel.h"
#include "exchange/plan/frmEksport.h"
#include "exchange/plan/frmImport.h"
#include "exchange/requests/frmWnEksport.h"
#include "exchange/requests/frmWnImport.h"
#include "exchange/transfer/JobList.h"
#include "support/RequestDecision.h"
#include "support/ScriptedReconcileUi.h"
#include "exchange/expected/frmPWykExport.h"
#include "exchange/expected/frmPWykImport.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "exchange/Exchange.h"
#include "exchange/bestia/BestiaWPF.h"
#include "exchange/bestia/frmWPFBestia.h"
#include "exchange/forecast/frmWPFEksport.h"
#include "exchange/forecast/frmWPFImport.h"
#include "exchange/schedules2/frmHrmEksport.h"
#include "exchange/schedules2/frmHrmImport.h"
#include "exchange/wpf_requests/frmWPFWnioskiEksport.h"
#include "exchange/wpf_requests/frmWPFWnioskiImport.h"
#include "dictionaries/dtmSlwB.h"
#include "multiyear/forecast/ForecastLoad.h"
#include "support/ForecastItems.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

const QDateTime kNow(QDate(2009, 4, 1), QTime(10, 30));

// A unit list stepped with the keys from its top to the unit of `code`.
void chooseUnit(QComboBox* list, const QString& code)
{
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i <= list->count() && !list->currentText().startsWith(code + QLatin1Char(' ')); ++i) QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(list->currentText().startsWith(code + QLatin1Char(' '))) << list->currentText().toStdString();
}

}  // namespace

class ExchangeEndToEnd : public test::PWykExchange {
protected:
    ExchangeEndToEnd()
    {
        test::SeedForecast(B.seed());
        seedSchedulesAndRequests();
    }
    static QStringList Forecasts(test::ExchangeDesk& d, bool withNumber = true) { return test::ForecastLines(d, withNumber); }

    // The new files under a folder since `before`, sorted.
    static QStringList newFiles(test::ExchangeDesk& d, const QString& folder, const QStringList& before)
    {
        QStringList out = d.filesUnder(folder);
        out.removeIf([&](const QString& f) { return before.contains(f); });
        return out;
    }
    static bool noWait(QProcess& p)
    {
        p.waitForFinished(-1);
        return false;
    }

    // A's expected execution of SP 12 through the transfer program into its exchange tree with
    // "Wyślij wykonanie"; B takes the file typed into "Plik XML z danymi" with "Pobierz wykonanie".
    QString expectedExecution()
    {
        QString written;
        const QStringList before = A.filesUnder(A.exportDir());
        A.start();
        command<TfrmPWykExport>(A, "MMb_PWyk_eksport", [&](TfrmPWykExport& f) {
            f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
            f.Controller().Clock = [] { return kNow; };
            f.Controller().TransferWait = noWait;
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::ClickRow(f.grdDokumenty, 0);
            hands::Click(f.btnDalej);
            hands::Click(f.btnDalej);
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblEksport->text(), kPWykExported);
            const QStringList files = newFiles(A, A.exportDir(), before);
            EXPECT_EQ(files.size(), 1);
            written = files.value(0);
            hands::Click(f.btnZakoncz);
        });
        A.stop();
        B.start();
        command<TfrmPWykImport>(B, "MMb_PWyk_import", [&](TfrmPWykImport& f) {
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::TypeInto(f.edPlik, written);
            hands::Press(f, Qt::Key_Return);
            hands::Click(f.btnDalej);
            hands::Click(f.btnDalej);
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblImport->text(), kPWykImported);
            hands::Click(f.btnZakoncz);
        });
        B.stop();
        // SP 12's part by natural keys, as A holds it.
        QStringList fromA;
        for (const QString& line : A.contents())
            if (line.contains(QStringLiteral("|123456785|"))) fromA << line;
        EXPECT_EQ(B.contents().join(QLatin1Char('\n')).toStdString(), fromA.join(QLatin1Char('\n')).toStdString());
        return written;
    }

    template <typename Form>
    void command(test::ExchangeDesk& d, const char* item, std::function<void(Form&)> act)
    {
        core::TCommandRegistry registry;
        RegisterExchangeOpeners(registry, {[&d] { return d.dm.get(); }, [&d] { return d.params.get(); }, [] { return QStringLiteral("JAN"); }});
        test::OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        // The dictionaries module over the desk's main module, as the main window gives it.
        dictionaries::SetDtmSlwBContext({[&d] { return d.dm.get(); }, [] { return nullptr; }});
        bool acted = false;
        test::WhenModalReady<Form>([&](Form& f) {
            acted = true;
            act(f);
            if (f.isVisible()) f.reject();
        });
        EXPECT_EQ(dispatcher.ItemClick(QLatin1String(item)), core::TDispatcher::Result::Done);
        EXPECT_TRUE(acted);
        dictionaries::SetDtmSlwBContext({});
    }
    // The desk's newest forecast as the forecast window loads it, written by "Eksport do Bestii".
    QString bestia(test::ExchangeDesk& d)
    {
        d.start();
        int id = 0;
        multiyear::TWpfVersion v;
        {
            db::Statement q(d.dm->DB, QStringLiteral("SELECT FIRST 1 ID_WPF_PROG, NR, ROK_OD, ROK_DO, STATUS FROM PB_WPF_PROG ORDER BY ID_WPF_PROG DESC"));
            q.execute();
            EXPECT_TRUE(q.next());
            id = int(q.intValue(0));
            v = {id, q.isNull(1) ? QString() : q.value(1).toString().trimmed(), q.value(2).toString().toInt(), q.value(3).toString().toInt(),
                 int(q.intValue(4)), {}};
        }
        const auto model = multiyear::LoadForecast(d.dm->DB, test::ForecastItemsAs<multiyear::TWpfItem>(), v);
        {
            TfrmWPFBestia w(*d.dm, *d.params, model.get());
            w.Clock = [] { return kNow; };
            w.show();
            hands::Activate(w);
            hands::Click(w.btnWykonaj);
        }
        d.stop();
        const QStringList files = QDir(d.params->BestiaDir).entryList({QStringLiteral("*.xml")}, QDir::Files);
        EXPECT_EQ(files.size(), 1);
        return QDir(d.params->BestiaDir).filePath(files.value(0));
    }
    // A's schedules and requests of SP 12 and what B knows of them.
    void seedSchedulesAndRequests()
    {
        db::Connection& a = A.seed();
        const int resolution = a.scalar(QStringLiteral("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE NR_U = 'XX/1/2009' AND TYPSPR = 'PB'")).toInt();
        scheduleSeed = test::SeedUnitSchedules(a, sp12[&A], resolution, task);
        requestSeed = test::SeedUnitRequests(a, sp12[&A]);
        a.commit();
        db::Connection& b = B.seed();
        test::SeedOrganScheduleGroup(b);
        test::SeedOrganRequestSide(b, sp12[&B]);
        b.commit();
    }
    // Runs `step` with B recognising sources by code and resolutions by number, as an organ that
    // takes schedules and requests sets it; B's settings as they were afterwards.
    void withOrganRecognising(const std::function<void()>& step)
    {
        const bool byCode = B.params->Roz_ZF_Kod, byNumber = B.params->Roz_uchw_nazw;
        B.params->Roz_ZF_Kod = true;
        B.params->Roz_uchw_nazw = true;
        B.params->Save();
        step();
        B.params->Roz_ZF_Kod = byCode;
        B.params->Roz_uchw_nazw = byNumber;
        B.params->Save();
    }
    // A sends the working version of SP 12's schedule to "XX/1/2009" with "Wyślij harmonogram"
    // through the transfer program; B takes the file with "Pobierz harmonogram" and holds the same
    // schedule by natural keys.
    QString schedule()
    {
        QString written;
        const QStringList before = A.filesUnder(A.exportDir());
        A.start();
        command<TfrmHrmEksport>(A, "MMb_Hrm_eksport", [&](TfrmHrmEksport& f) {
            f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
            f.Controller().Clock = [] { return kNow; };
            f.Controller().TransferWait = noWait;
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::StepListTo(f.lcJednostka, sp12[&A]);
            ASSERT_EQ(f.GridHarm->rowCount(), 2);
            ASSERT_EQ(f.GridHarm->item(0, 1)->text(), QStringLiteral("20.01.2009"));
            hands::ClickRow(f.GridHarm, 0);
            ASSERT_EQ(f.GridWersje->rowCount(), 1);
            hands::ClickRow(f.GridWersje, 0);
            hands::Click(f.btnDalej);
            hands::Click(f.btnDalej);
            // Sent through the transfer program: the window closes.
            EXPECT_EQ(f.lblEksport->text(), kHrmExported);
            EXPECT_FALSE(f.isVisible());
        });
        A.stop();
        const QStringList files = newFiles(A, A.exportDir(), before);
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        written = files.value(0);
        withOrganRecognising([&] {
            B.start();
            command<TfrmHrmImport>(B, "MMb_Hrm_import", [&](TfrmHrmImport& f) {
                f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
                hands::Activate(f);
                hands::Click(f.btnDalej);
                hands::TypeInto(f.edtPlik, written);
                hands::Press(f, Qt::Key_Return);
                ASSERT_EQ(f.grdHarmonogram->rowCount(), 1) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(f.grdHarmonogram->item(0, 2)->text(), QStringLiteral("XX/1/2009"));
                // The resolution is recognised by its number: the pairing page is passed over.
                hands::Click(f.btnDalej);
                EXPECT_TRUE(f.mPodsuowanie->toPlainText().contains(QStringLiteral("Szkoła Podstawowa nr 12")));
                hands::Click(f.btnDalej);
                EXPECT_EQ(f.lblImport->text(), kHrmImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
                hands::Click(f.btnZakoncz);
            });
            B.stop();
        });
        QStringList fromA;
        for (const QString& line : test::ScheduleLines(A))
            if (line.startsWith(QLatin1String("2009-01-20|"))) fromA << line;
        EXPECT_EQ(test::ScheduleLines(B).join(QLatin1Char('\n')).toStdString(), fromA.join(QLatin1Char('\n')).toStdString());
        return written;
    }
    // A sends its multi-year request 5/2009 with "Wyślij wniosek WPF" through the transfer program;
    // B takes it with "Pobierz wniosek WPF" and holds the request by natural keys as A sent it: the
    // proposal that starts after the day of the export stays home (its financing rows travel), an
    // approval before 2000 is not kept.
    QString multiYearRequest()
    {
        QString written;
        const QStringList before = A.filesUnder(A.exportDir());
        A.start();
        command<TfrmWPFWnioskiEksport>(A, "MMb_Wn_WPF_eksport", [&](TfrmWPFWnioskiEksport& f) {
            f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
            f.Controller().TransferWait = noWait;
            // The file's moment is the window's opening: opened again under the fixed clock.
            f.Controller().Clock = [] { return kNow; };
            f.Controller().Open();
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::StepListTo(f.cbJednostka, sp12[&A]);
            ASSERT_EQ(f.grdWnioski->rowCount(), 2);
            ASSERT_EQ(f.grdWnioski->item(0, 0)->text(), QStringLiteral("5/2009"));
            hands::ClickRow(f.grdWnioski, 0);
            hands::Press(f, Qt::Key_Return);
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblEksport->text(), kWPFWnExported);
            EXPECT_TRUE(A.dialogs.texts().isEmpty()) << A.dialogs.texts().join(QLatin1Char('|')).toStdString();
            hands::Click(f.btnZakoncz);
        });
        A.stop();
        const QStringList files = newFiles(A, A.exportDir(), before);
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        written = files.value(0);
        withOrganRecognising([&] {
            B.start();
            command<TfrmWPFWnioskiImport>(B, "MMb_Wn_WPF_import", [&](TfrmWPFWnioskiImport& f) {
                hands::Activate(f);
                hands::Click(f.btnDalej);
                hands::TypeInto(f.edtPlik, written);
                hands::Press(f, Qt::Key_Return);
                ASSERT_EQ(f.grdWniosek->rowCount(), 1) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(f.grdWniosek->item(0, 0)->text(), QStringLiteral("5/2009"));
                hands::Click(f.btnDalej);
                hands::Click(f.btnDalej);
                EXPECT_EQ(f.lblImport->text(), kWPFWnImported) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
                hands::Click(f.btnZakoncz);
            });
            B.stop();
        });
        const auto lines = [](test::ExchangeDesk& d) {
            auto c = d.db.connect();
            QStringList out = test::RequestLines(*c, QStringLiteral("5/2009"));
            c->close();
            return out;
        };
        QStringList expected = lines(A);
        expected.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("ZAD|ZAD-F|")) || l.startsWith(QStringLiteral("PROP|ZAD-F|")); });
        expected.replaceInStrings(QStringLiteral("|2009-03-15|1999-12-30|"), QStringLiteral("|2009-03-15|-|"));
        EXPECT_EQ(lines(B).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
        return written;
    }
    // Back to the start for the schedule and the request: what B imported.
    void resetSchedulesAndRequests()
    {
        db::Connection& b = B.seed();
        for (const char* sql : {"DELETE FROM PB_HARM_POS", "DELETE FROM PB_HARM_WERSJE", "DELETE FROM PB_HARMONOGRAMY", "DELETE FROM PB_HARM_KLAS_B",
                                "DELETE FROM PB_WNIOSKI_WPI_ZF", "DELETE FROM PB_WNIOSKI_WPI_ZAD", "DELETE FROM PB_WNIOSKI_WPI",
                                "DELETE FROM PB_ZADANIA WHERE ID_UCHWALY < 0"})
            b.execute(QString::fromLatin1(sql));
        b.commit();
    }
    // The text of the last box either desk's windows showed: both speak through one dialog
    // service, the one installed last (B's).
    QString lastDialog() { return B.dialogs.texts().isEmpty() ? QString() : B.dialogs.texts().last(); }
    // A's three versions of SP 12's project plan, sent with "Wyślij plan" through the transfer
    // program into the shared store; B fetches the unit's newest file (mode 2) on "Pobierz plan"'s
    // "Dalej" and imports it. B's versions of the plan then equal A's by natural keys and B's
    // record of fetched files names the file.
    void plan(std::map<QString, QByteArray>& out)
    {
        test::TransferStore transfer;
        test::TransferStore::Use(*A.params);
        test::TransferStore::Use(*B.params);
        A.start();
        ASSERT_TRUE(A.dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), QVariant(travelA.project)));
        const QStringList before = A.filesUnder(A.exportDir());
        const qsizetype said = B.dialogs.texts().size();
        command<TfrmEksport>(A, "MMb_export", [&](TfrmEksport& f) {
            // The plan header's moment is the opening's: the window opened again under the fixed clock.
            f.Controller().Clock = [] { return kNow; };
            f.Controller().Open();
            f.Controller().TransferWait = test::TransferStore::Wait;
            hands::Activate(f);
            hands::Click(f.btnDalej);
            chooseUnit(f.cbJednostka, QStringLiteral("SP 12"));
            EXPECT_TRUE(f.cbJednostka->currentText().startsWith(QStringLiteral("SP 12"))) << f.cbJednostka->currentText().toStdString();
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.grdPlany->rowCount(), 3);
            // Every version ticked with the space key.
            for (int r = 0; r < 3; ++r) {
                hands::ClickRow(f.grdPlany, r);
                QTest::keyClick(f.grdPlany->viewport(), Qt::Key_Space);
                if (f.grdPlany->item(r, 0)->checkState() != Qt::Checked) QTest::keyClick(f.grdPlany, Qt::Key_Space);
                EXPECT_EQ(f.grdPlany->item(r, 0)->checkState(), Qt::Checked) << r;
            }
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.btnDalej->text(), QStringLiteral("&Eksportuj"));
            hands::Click(f.btnDalej);
        });
        A.stop();
        // One plan sent: its summary says so; "Wyeksportowano!" belongs to all plans without the transfer.
        EXPECT_FALSE(B.dialogs.texts().mid(said).contains(kExported)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        QStringList written = A.filesUnder(A.exportDir());
        for (const QString& f : before) written.removeAll(f);
        ASSERT_EQ(written.size(), 1) << written.join(QLatin1Char('|')).toStdString();
        const QString name = QFileInfo(written.front()).fileName();
        out[QStringLiteral("A ") + name] = test::readFileBytes(written.front());

        B.start();
        command<TfrmImport>(B, "MMb_import", [&](TfrmImport& f) {
            f.TransferWait = test::TransferStore::Wait;
            hands::Activate(f);
            EXPECT_TRUE(f.pnlFtp->isVisible());
            hands::StepListTo(f.lcJBList, QStringLiteral("SP 12"));
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.Page(), kImportFile);
            EXPECT_EQ(f.edtPlik->text(), B.exportDir() + QLatin1Char('/') + name);
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.Page(), kImportWarnings) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
            ASSERT_TRUE(f.btnDalej->isEnabled()) << f.memOstrz->toPlainText().toStdString();
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.grdNaglowek->rowCount(), 3);
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.Page(), kImportSummary);
            hands::Screenshot(f, "e2e_frmImport.png");
            hands::Click(f.btnDalej);
        });
        B.stop();
        EXPECT_EQ(lastDialog(), kImportDone) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(test::readFileBytes(B.main + QStringLiteral("Import.log")), name.toUtf8() + "\r\n");
        // What B fetched is what A sent, byte for byte.
        EXPECT_EQ(test::readFileBytes(B.exportDir() + QLatin1Char('/') + name), out[QStringLiteral("A ") + name]);
        const QStringList sent = test::PlanVersionLines(A, QStringLiteral("P/2009"));
        EXPECT_EQ(sent.size(), 10) << sent.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(test::PlanVersionLines(B, QStringLiteral("P/2009")).join(QLatin1Char('\n')).toStdString(), sent.join(QLatin1Char('\n')).toStdString());
        A.configure(1001, true);
        B.configure(2002, false);
    }
    // B's Bestia document of the plan it now holds: "Wyślij plan"'s organ tab on the project's
    // organ version (the adopted version the import linked into it), written where the save
    // dialog says.
    void bestiaPlan(std::map<QString, QByteArray>& out)
    {
        const QString target = B.place.filePath(QStringLiteral("budzet_bestia.xml"));
        B.start();
        ASSERT_TRUE(B.dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), QVariant(travelB.project)));
        const qsizetype said = B.dialogs.texts().size();
        command<TfrmEksport>(B, "MMb_export", [&](TfrmEksport& f) {
            f.Controller().ChooseSaveFile = [&](const TSaveRequest&) { return target; };
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::ChooseTab(f.tabs, 1);
            EXPECT_TRUE(f.rbBestia->isChecked());
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Dostępne plany JST"));
            ASSERT_EQ(f.grdBudzetO->rowCount(), 1);
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Dane do eksportu do Bestii"));
            EXPECT_EQ(f.edNumer->text(), QStringLiteral("P/2009"));
            hands::Screenshot(f, "e2e_frmEksport_bestia.png");
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Podsumowanie"));
            hands::Click(f.btnDalej);
        });
        B.stop();
        EXPECT_FALSE(B.dialogs.texts().mid(said).contains(kExported)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QByteArray doc = test::readFileBytes(target);
        // The adopted version's sums, with a point whatever the locale.
        EXPECT_TRUE(doc.contains("1200.25")) << doc.toStdString();
        EXPECT_TRUE(doc.contains("<Rozdzial>80101</Rozdzial>")) << doc.toStdString();
        out[QStringLiteral("B budzet_bestia.xml")] = doc;
    }
    // A's request 5/2009 sent with "Wyślij wniosek" into its exchange tree; B takes the file with
    // "Pobierz wniosek", accepts the request (9) and sends the decision back with "Wyślij
    // wniosek"; A takes it with "Pobierz wniosek" and includes it into its correction "K/1/2009".
    // B's request then equals A's, and A's correction holds the positions B accepted.
    void request(std::map<QString, QByteArray>& out)
    {
        const QString fromA = sendRequest(A, QStringLiteral("JB"), {});
        ASSERT_FALSE(fromA.isEmpty());
        out[QStringLiteral("A ") + QFileInfo(fromA).fileName()] = test::readFileBytes(fromA);
        // B's decision file carries the keys B gave the request: the repeat draws them again from
        // where the first run began (everything the step stores at B is gone after the reset).
        {
            db::Connection& b = B.seed();
            if (!requestKeysB) requestKeysB = b.scalar(QStringLiteral("SELECT GEN_ID(GEN_PB, 0) FROM RDB$DATABASE")).toLongLong();
            else b.execute(QStringLiteral("ALTER SEQUENCE GEN_PB RESTART WITH %1").arg(*requestKeysB));
            b.commit();
        }
        B.start();
        B.dm->TypInst = QStringLiteral("JST");
        test::ScriptedReconcileUi reconcile;
        reconcile.unitAnswer = sp12[&B];
        command<TfrmWnImport>(B, "MMb_Wn_import", [&](TfrmWnImport& f) {
            f.SetReconcileUi(&reconcile);
            f.Importer().Clock = [] { return kNow; };
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::TypeInto(f.edtPlik, fromA);
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Wniosek"));
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Podsumowanie i Informacje"));
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblImport->text(), QStringLiteral("Zakończono")) << f.outcome.message.toStdString();
            hands::Click(f.btnZakoncz);
        });
        B.stop();
        const QStringList sent = test::RequestLines(A, QStringLiteral("5/2009"));
        EXPECT_EQ(sent.size(), 2);
        EXPECT_EQ(test::RequestLines(B, QStringLiteral("5/2009")).join(QLatin1Char('\n')).toStdString(), sent.join(QLatin1Char('\n')).toStdString());

        test::DecideRequest(B.seed(), QStringLiteral("123456785"), QStringLiteral("5/2009"), 9);
        const QString decision = sendRequest(B, QStringLiteral("JST"), B.place.filePath(QStringLiteral("decyzja.xml")));
        ASSERT_FALSE(decision.isEmpty());
        out[QStringLiteral("B decyzja.xml")] = test::readFileBytes(decision);

        A.start();
        A.dm->TypInst = QStringLiteral("JB");
        reconcile.unitAnswer = sp12[&A];
        command<TfrmWnImport>(A, "MMb_Wn_import", [&](TfrmWnImport& f) {
            f.SetReconcileUi(&reconcile);
            f.Importer().Clock = [] { return kNow; };
            f.TransferWait = test::TransferStore::Wait;
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::TypeInto(f.edtPlik, decision);
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Wniosek"));
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Opcje Importu"));
            EXPECT_TRUE(f.rbWlacz->isChecked());
            int row = -1;
            for (int r = 0; r < f.grdUchwaly->rowCount(); ++r)
                if (f.grdUchwaly->item(r, 0)->text() == QStringLiteral("K/1/2009")) row = r;
            ASSERT_GE(row, 0);
            hands::ClickRow(f.grdUchwaly, row);
            hands::Screenshot(f, "e2e_frmWnImport_opcje.png");
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Podsumowanie i Informacje"));
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblImport->text(), QStringLiteral("Zakończono")) << f.outcome.message.toStdString();
            hands::Click(f.btnZakoncz);
        });
        A.stop();
        const QStringList decided = test::RequestLines(B, QStringLiteral("5/2009"));
        EXPECT_EQ(test::RequestLines(A, QStringLiteral("5/2009")).join(QLatin1Char('\n')).toStdString(), decided.join(QLatin1Char('\n')).toStdString());
        // The correction's new working version holds what B accepted.
        QStringList expected{QStringLiteral("wersja 1|1")};
        for (const QString& line : decided) expected << QStringLiteral("  poz ") + line.section(QLatin1Char('|'), 1) + QStringLiteral("|-|-");
        EXPECT_EQ(test::PlanVersionLines(A, QStringLiteral("K/1/2009")).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(reconcile.errors.isEmpty()) << reconcile.errors.join(QLatin1Char('|')).toStdString();
    }
    // "Wyślij wniosek" at the desk as the installation `typInst`: SP 12's request 5/2009, into the
    // exchange tree with the transfer on, else into `saveAs`; the file written.
    QString sendRequest(test::ExchangeDesk& d, const QString& typInst, const QString& saveAs)
    {
        QString written;
        d.start();
        d.dm->TypInst = typInst;
        command<TfrmWnEksport>(d, "MMb_Wn_eksport", [&](TfrmWnEksport& f) {
            // The header's moment is the opening's: the window opened again under the fixed clock.
            f.Export().Clock = [] { return kNow; };
            f.Export().Open();
            f.Export().TransferWait = test::TransferStore::Wait;
            f.Export().ChooseSaveFile = [&](const TRequestSaveRequest&) { return saveAs; };
            hands::Activate(f);
            hands::Click(f.btnDalej);
            chooseUnit(f.cbJednostka, QStringLiteral("SP 12"));
            int row = -1;
            for (int r = 0; r < f.grdWnioski->rowCount(); ++r)
                if (f.grdWnioski->item(r, 0) && f.grdWnioski->item(r, 0)->text() == QStringLiteral("5/2009")) row = r;
            ASSERT_GE(row, 0) << f.cbJednostka->currentText().toStdString();
            hands::ClickRow(f.grdWnioski, row);
            hands::Click(f.btnDalej);
            ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Podsumowanie")) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblEksport->text(), QStringLiteral("Zakończono eksport")) << f.result.error.toStdString();
            written = f.result.path;
            hands::Click(f.btnZakoncz);
        });
        d.stop();
        return written;
    }
    // Back to the start of the plan's and the request's steps: B's imported plan, its organ
    // version and request; A's request unsent and open, its correction without the request;
    // the files written.
    void resetPlanAndRequest()
    {
        db::Connection& b = B.seed();
        const QVariantMap bp{{QStringLiteral("U"), travelB.project}};
        b.execute(QStringLiteral("DELETE FROM PB_BUDZET_O_J WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_BUDZET_O WHERE ID_UCHWALY = :U)"), bp);
        b.execute(QStringLiteral("DELETE FROM PB_BUDZET_O WHERE ID_UCHWALY = :U"), bp);
        b.execute(QStringLiteral("DELETE FROM PB_UWAGI WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :U)"), bp);
        b.execute(QStringLiteral("DELETE FROM PB_BUDZET_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :U)"), bp);
        b.execute(QStringLiteral("DELETE FROM PB_BUDZET_J WHERE ID_UCHWALY = :U"), bp);
        b.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET NR_U = 'P/2009', STATUS = 1, DATAZATW = NULL WHERE ID_UCHWALY = :U"), bp);
        b.execute(QStringLiteral("DELETE FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW IN (SELECT v.IDSPRAW FROM PB_WNIOSEK_J v JOIN PB_WNIOSKI w"
                                 " ON w.ID_WNIOSKU = v.ID_UCHWALY WHERE w.NR_W = '5/2009')"));
        b.execute(QStringLiteral("DELETE FROM PB_WNIOSEK_J WHERE ID_UCHWALY IN (SELECT ID_WNIOSKU FROM PB_WNIOSKI WHERE NR_W = '5/2009')"));
        b.execute(QStringLiteral("DELETE FROM PB_WNIOSKI WHERE NR_W = '5/2009'"));
        b.commit();
        for (const QString& f : {QStringLiteral("Import.log"), kJobListName}) QFile::remove(B.main + f);
        for (const QString& f : {QStringLiteral("budzet_bestia.xml"), QStringLiteral("decyzja.xml")}) QFile::remove(B.place.filePath(f));
        QDir(B.exportDir()).removeRecursively();
        db::Connection& a = A.seed();
        const QVariantMap ap{{QStringLiteral("K"), travelA.correction}, {QStringLiteral("W"), travelA.request}, {QStringLiteral("V"), travelA.requestVersion}};
        a.execute(QStringLiteral("DELETE FROM PB_BUDZET_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :K)"), ap);
        a.execute(QStringLiteral("DELETE FROM PB_BUDZET_J WHERE ID_UCHWALY = :K"), ap);
        a.execute(QStringLiteral("DELETE FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND IDSPRAW <> :V)"), ap);
        a.execute(QStringLiteral("DELETE FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND IDSPRAW <> :V"), ap);
        a.execute(QStringLiteral("UPDATE PB_WNIOSEK_J SET STATUS = 1, DATAWYS = NULL WHERE IDSPRAW = :V"), ap);
        a.execute(QStringLiteral("UPDATE PB_WNIOSKI SET STATUS = 1, ID_UCHWALY = NULL, DATAWYS = NULL, DATAWYSJST = NULL WHERE ID_WNIOSKU = :W"), ap);
        a.commit();
    }

    std::optional<qint64> requestKeysB;  // B's next key where the first run's request step began
    test::UnitPlanTravel travelA = test::SeedUnitPlanTravel(A.seed(), sp12[&A], true);
    test::UnitPlanTravel travelB = test::SeedUnitPlanTravel(B.seed(), sp12[&B], false);

    // One whole run; the files it wrote by name.
    std::map<QString, QByteArray> run()
    {
        std::map<QString, QByteArray> out;
        const QString execution = expectedExecution();
        out[QStringLiteral("A ") + QFileInfo(execution).fileName()] = test::readFileBytes(execution);
        for (const QString& f : {schedule(), multiYearRequest()}) out[QStringLiteral("A ") + QFileInfo(f).fileName()] = test::readFileBytes(f);
        const QString sent = B.place.filePath(QStringLiteral("prognoza.xml"));
        B.start();
        command<TfrmWPFEksport>(B, "MMb_ProgWPF_eksport", [&](TfrmWPFEksport& f) {
            f.Controller().FillHeader(kNow);
            f.Controller().Clock = [] { return kNow; };
            f.Controller().ChooseSaveFile = [&](const TSaveRequest&) { return sent; };
            for (int i = 0; i < 4; ++i) hands::Click(f.wiz.next);
            EXPECT_EQ(f.lblEksport->text(), kWPFExported);
            hands::Click(f.wiz.finish);
        });
        B.stop();
        A.start();
        command<TfrmWPFImport>(A, "MMb_ProgWPF_import", [&](TfrmWPFImport& f) {
            hands::Click(f.wiz.next);
            hands::TypeInto(f.edtPlik, sent);
            hands::Press(f, Qt::Key_Return);
            hands::Click(f.wiz.next);
            EXPECT_EQ(f.lblImport->text(), kWPFImported);
            hands::Click(f.wiz.finish);
        });
        A.stop();
        EXPECT_EQ(Forecasts(A).join(QLatin1Char('\n')).toStdString(), Forecasts(B).join(QLatin1Char('\n')).toStdString());
        out[QStringLiteral("prognoza.xml")] = test::readFileBytes(sent);
        const QString fromB = bestia(B), fromA = bestia(A);
        EXPECT_TRUE(fromB.endsWith(QStringLiteral("/WPF_nr_P_1.xml"))) << fromB.toStdString();
        out[QStringLiteral("B ") + QFileInfo(fromB).fileName()] = test::readFileBytes(fromB);
        out[QStringLiteral("A ") + QFileInfo(fromA).fileName()] = test::readFileBytes(fromA);
        // The same document but for the number, which the import does not store.
        QByteArray a = test::readFileBytes(fromA), b = test::readFileBytes(fromB);
        a.replace("<Numer></Numer>", "<Numer>P/1</Numer>");
        EXPECT_EQ(a.toStdString(), b.toStdString());
        EXPECT_TRUE(b.contains("<Prognoza Rok=\"2012\">1150000.00</Prognoza>")) << b.toStdString();
        EXPECT_TRUE(B.dialogs.texts().filter(QStringLiteral("Błąd")).isEmpty()) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        plan(out);
        bestiaPlan(out);
        request(out);
        return out;
    }
    // Back to the start: B's imported execution, A's imported forecast and resolution, the
    // files written.
    void reset()
    {
        db::Connection& b = B.seed();
        b.execute(QStringLiteral("DELETE FROM PB_PWYK_J_POZ"));
        b.execute(QStringLiteral("DELETE FROM PB_PWYK_J"));
        b.execute(QStringLiteral("DELETE FROM PB_PWYK"));
        b.commit();
        QDir(A.exportDir()).removeRecursively();
        db::Connection& a = A.seed();
        a.execute(QStringLiteral("DELETE FROM PB_WPF_PROG_WART"));
        a.execute(QStringLiteral("DELETE FROM PB_WPF_PROG_POZ"));
        a.execute(QStringLiteral("DELETE FROM PB_WPF_PROG"));
        a.execute(QStringLiteral("DELETE FROM PB_UCHWALY_N WHERE TYPSPR = 'PW'"));
        a.commit();
        for (test::ExchangeDesk* d : {&A, &B}) QDir(d->params->BestiaDir).removeRecursively();
        resetSchedulesAndRequests();
        resetPlanAndRequest();
    }

    test::HrmUnitSeed scheduleSeed;
    test::WPFWnUnitSeed requestSeed;
};

TEST_F(ExchangeEndToEnd, EveryDocumentTravelsBetweenTheInstallationsAndARepeatUnderAPolishLocaleWritesTheSameFiles)
{
    const std::map<QString, QByteArray> first = run();
    ASSERT_EQ(first.size(), 10u);
    reset();
    QTemporaryDir locale;
    std::map<QString, QByteArray> second;
    {
        test::PolishLocale pl(locale.filePath(QStringLiteral("locale")));
        second = run();
    }
    for (const auto& [name, bytes] : first) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(second.count(name));
        EXPECT_EQ(second.at(name), bytes);
    }
}
