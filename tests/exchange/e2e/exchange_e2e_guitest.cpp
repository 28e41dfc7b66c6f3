// Documents between two installations, driven through their windows: A (a budget unit) sends its
// expected execution through the transfer program and B (the local government) takes the file;
// B sends its forecast with "Wyślij prognozę WPF", A takes it with "Pobierz prognozę WPF", and
// both write the forecast's Bestia document from what they hold. After each step the receiving
// database holds the sender's figures by natural keys; the two Bestia documents differ only in the
// number (the import stores none); the whole run repeated under a Polish locale writes the same
// files byte for byte (fixed clock and sender ids).
#include "../ExchangeTestFiles.h"
#include "../forecast/WPFFixture.h"
#include "exchange/expected/frmPWykExport.h"
#include "exchange/expected/frmPWykImport.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "exchange/Exchange.h"
#include "exchange/bestia/BestiaWPF.h"
#include "exchange/bestia/frmWPFBestia.h"
#include "exchange/forecast/frmWPFEksport.h"
#include "exchange/forecast/frmWPFImport.h"
#include "multiyear/forecast/ForecastLoad.h"
#include "support/ForecastItems.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

const QDateTime kNow(QDate(2009, 4, 1), QTime(10, 30));

}  // namespace

class ExchangeEndToEnd : public test::PWykExchange {
protected:
    ExchangeEndToEnd() { test::SeedForecast(B.seed()); }
    static QStringList Forecasts(test::ExchangeDesk& d, bool withNumber = true) { return test::ForecastLines(d, withNumber); }

    // A's expected execution of SP 12 through the transfer program into its exchange tree; B takes
    // the file typed into "Plik XML z danymi".
    QString expectedExecution()
    {
        QString written;
        A.start();
        {
            TfrmPWykExport f(*A.dm, *A.params);
            f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
            f.Controller().Clock = [] { return kNow; };
            f.Controller().TransferWait = [](QProcess& p) {
                p.waitForFinished(-1);
                return false;
            };
            f.show();
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::ClickRow(f.grdDokumenty, 0);
            hands::Click(f.btnDalej);
            hands::Click(f.btnDalej);
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblEksport->text(), kPWykExported);
            const QStringList files = A.filesUnder(A.exportDir());
            EXPECT_EQ(files.size(), 1);
            written = files.value(0);
            hands::Click(f.btnZakoncz);
        }
        A.stop();
        B.start();
        {
            TfrmPWykImport f(*B.dm, *B.params, QStringLiteral("JAN"));
            f.Controller().dateFormat = QStringLiteral("yyyy-MM-dd");
            f.show();
            hands::Activate(f);
            hands::Click(f.btnDalej);
            hands::TypeInto(f.edPlik, written);
            hands::Press(f, Qt::Key_Return);
            hands::Click(f.btnDalej);
            hands::Click(f.btnDalej);
            hands::Click(f.btnDalej);
            EXPECT_EQ(f.lblImport->text(), kPWykImported);
            hands::Click(f.btnZakoncz);
        }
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
        RegisterExchangeOpeners(registry, {[&d] { return d.dm.get(); }, [&d] { return d.params.get(); }, [] { return QString(); }});
        test::OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        bool acted = false;
        test::WhenModalShown<Form>([&](Form& f) {
            acted = true;
            act(f);
            if (f.isVisible()) f.reject();
        });
        EXPECT_EQ(dispatcher.ItemClick(QLatin1String(item)), core::TDispatcher::Result::Done);
        EXPECT_TRUE(acted);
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
    // One whole run; the files it wrote by name.
    std::map<QString, QByteArray> run()
    {
        std::map<QString, QByteArray> out;
        const QString execution = expectedExecution();
        out[QStringLiteral("A ") + QFileInfo(execution).fileName()] = test::readFileBytes(execution);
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
        EXPECT_EQ(Forecasts(A, false).join(QLatin1Char('\n')).toStdString(), Forecasts(B, false).join(QLatin1Char('\n')).toStdString());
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
    }
};

TEST_F(ExchangeEndToEnd, ExecutionAndForecastTravelAndBothBestiaDocumentsAgreeAlsoUnderAPolishLocale)
{
    const std::map<QString, QByteArray> first = run();
    ASSERT_EQ(first.size(), 4u);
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
