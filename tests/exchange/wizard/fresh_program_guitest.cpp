// The exchange windows as a program just started opens them: the exchange settings stand in the
// program INI, no window has read them yet, and the shared settings are made by the first command
// that asks for them (as the main window makes them). The first window of every kind acts on the
// settings: an import shows the transfer panel, an export sends through the transfer program, the
// unit, tasks and sources are paired by REGON and code and the resolution by its number without a
// dialog. A setting written while the program runs is read by the next window that opens.
#include "../HrmFixture.h"
#include "core/Profile.h"
#include "core/admin/ParamsPB.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "dictionaries/dtmSlwB.h"
#include "exchange/Exchange.h"
#include "exchange/expected/frmPWykExport.h"
#include "exchange/plan/frmEksport.h"
#include "exchange/requests/frmWnEksport.h"
#include "exchange/schedules1/frmHrm0Eksport.h"
#include "exchange/schedules2/frmHrmEksport.h"
#include "exchange/schedules2/frmHrmImport.h"
#include "exchange/wpf_requests/frmWPFWnioskiEksport.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

// Every modal window other than the exchange window itself that opens while the guard lives is
// named and closed: the reconciliation dialogs and save dialogs a run must not need.
class UnaskedWindows {
public:
    explicit UnaskedWindows(QWidget*& own) : own_(own)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!own_ || !w || w == own_) return;
            names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
            w->close();
        });
        poll_.start(20);
    }
    QStringList names;

private:
    QWidget*& own_;
    QTimer poll_;
};

// Runs `act` in the window of type Form once it shows; a window the act left open is closed.
template <typename Form>
void InWindow(std::function<void(Form&)> act)
{
    test::WhenModalReady<Form>([act = std::move(act)](Form& f) {
        act(f);
        if (f.isVisible()) f.reject();
    });
}

// Whether the window is a Form whose own transfer switch is on.
template <typename Form, typename Of>
std::function<bool(QWidget&)> TransferOf(Of of)
{
    return [of](QWidget& w) {
        auto* f = qobject_cast<Form*>(&w);
        return f && of(*f).TransferOn();
    };
}

}  // namespace

class FreshProgram : public test::HrmExchange {
protected:
    FreshProgram() { core::FreeParamsPB(); }
    ~FreshProgram() override { core::FreeParamsPB(); }

    // A key of the desk's program INI written as the parameters window or an administrator writes it.
    static void setting(test::ExchangeDesk& d, const char* key, const QString& value)
    {
        core::TProfile ini;
        ini.SetFileName(d.params->IniFileName);
        ini.SetSection(q("Settings"));
        ini.SetEntry(QString::fromLatin1(key));
        ini.SetText(value);
    }
    static void everyOption(test::ExchangeDesk& d)
    {
        for (const char* key : {"WysFTP", "Roz_jed_Regon", "Roz_uchw_nazw", "Pon_Imp_Uchw", "Roz_Zad_Kod", "Roz_ZF_Kod", "Roz_TZF_Kod",
                                "Eksp_zad_bestia"})
            setting(d, key, q("True"));
    }
    // Runs a main-menu command on the desk as the program does: the settings are the program's
    // shared ones, made when a window first asks for them.
    core::TDispatcher::Result command(test::ExchangeDesk& d, const char* item, const char* verHarm = "1")
    {
        core::TCommandRegistry registry;
        RegisterExchangeOpeners(registry, {[&d] { return d.dm.get(); },
                                           [&d] { return &core::CreateParamsPB(d.params->IniFileName, nullptr, d.main); },
                                           [] { return q("JAN"); }});
        test::OpenDispatchHost host;
        host.verHarm = QLatin1String(verHarm);
        core::TDispatcher dispatcher(registry, host);
        dictionaries::SetDtmSlwBContext({[&d] { return d.dm.get(); }, [] { return nullptr; }});
        const core::TDispatcher::Result r = dispatcher.ItemClick(QString::fromLatin1(item));
        dictionaries::SetDtmSlwBContext({});
        return r;
    }
    // A's SP 12 schedule to "XX/1/2009" written into A's exchange tree; its path.
    QString scheduleFile()
    {
        A.start();
        THrmExportController c(*A.dm, *A.params);
        c.TransferWait = [](QProcess& p) {
            p.waitForFinished(-1);
            return false;
        };
        c.Open();
        c.ChooseUnit(sp12[&A]);
        const THrmExportOutcome out = c.WriteExportFile();
        A.stop();
        EXPECT_TRUE(out.written) << out.error.toStdString();
        return out.path;
    }
};

TEST_F(FreshProgram, TheFirstImportWindowOfEveryKindShowsTheTransfer)
{
    everyOption(B);
    const struct {
        const char* item;
        const char* verHarm;
    } kinds[] = {{"MMb_import", "1"},     {"MMb_Wn_import", "1"},  {"MMb_PWyk_import", "1"},
                 {"MMb_Hrm_import", "1"}, {"MMb_Hrm_import", "0"}, {"MMb_Wn_WPF_import", "1"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(std::string(kind.item) + " " + kind.verHarm);
        core::FreeParamsPB();
        B.start();
        bool shown = false;
        InWindow<ui::GuardedDialog>([&](ui::GuardedDialog& f) {
            shown = true;
            hands::Activate(f);
            auto* panel = f.findChild<QGroupBox*>(q("pnlJednostka"));
            auto* fetchAll = f.findChild<QPushButton*>(q("btnListaFTP"));
            ASSERT_NE(panel, nullptr);
            ASSERT_NE(fetchAll, nullptr);
            EXPECT_TRUE(panel->isVisible()) << f.objectName().toStdString();
            EXPECT_TRUE(fetchAll->isVisible()) << f.objectName().toStdString();
            auto* units = panel->findChild<QComboBox*>(q("lcJBList"));
            ASSERT_NE(units, nullptr);
            EXPECT_GE(units->findData(q("SP 12")), 0);
        });
        EXPECT_EQ(command(B, kind.item, kind.verHarm), core::TDispatcher::Result::Done);
        EXPECT_TRUE(shown);
        EXPECT_EQ(B.dialogs.texts(), QStringList{});
        B.stop();
    }
}

TEST_F(FreshProgram, TheFirstExportWindowOfEveryKindSendsThroughTheTransfer)
{
    everyOption(A);
    // Each window's own answer, asked right after it opened.
    const struct {
        const char* item;
        const char* verHarm;
        std::function<bool(QWidget&)> transferOn;
    } kinds[] = {
        {"MMb_export", "1", TransferOf<TfrmEksport>([](TfrmEksport& f) -> auto& { return f.Controller(); })},
        {"MMb_Wn_eksport", "1", TransferOf<TfrmWnEksport>([](TfrmWnEksport& f) -> auto& { return f.Export(); })},
        {"MMb_PWyk_eksport", "1", TransferOf<TfrmPWykExport>([](TfrmPWykExport& f) -> auto& { return f.Controller(); })},
        {"MMb_Hrm_eksport", "0", TransferOf<TfrmHrm0Eksport>([](TfrmHrm0Eksport& f) -> auto& { return f.Controller(); })},
        {"MMb_Wn_WPF_eksport", "1", TransferOf<TfrmWPFWnioskiEksport>([](TfrmWPFWnioskiEksport& f) -> auto& { return f.Controller(); })},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(std::string(kind.item) + " " + kind.verHarm);
        core::FreeParamsPB();
        A.start();
        bool shown = false;
        InWindow<ui::GuardedDialog>([&](ui::GuardedDialog& f) {
            shown = true;
            EXPECT_TRUE(kind.transferOn(f)) << f.objectName().toStdString();
        });
        EXPECT_EQ(command(A, kind.item, kind.verHarm), core::TDispatcher::Result::Done);
        EXPECT_TRUE(shown);
        A.stop();
    }

    // The second-generation schedule sent by hand as the session's first export: the transfer
    // program runs, no save dialog is asked, the window closes.
    core::FreeParamsPB();
    QFile::remove(A.record);
    A.start();
    bool shown = false, saveAsked = false;
    InWindow<TfrmHrmEksport>([&](TfrmHrmEksport& f) {
        shown = true;
        f.Controller().TransferWait = [](QProcess& p) {
            p.waitForFinished(-1);
            return false;
        };
        f.Controller().ChooseSaveFile = [&](const TSaveRequest&) {
            saveAsked = true;
            return QString();
        };
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::StepListTo(f.lcJednostka, sp12[&A]);
        hands::ClickRow(f.GridHarm, 0);
        hands::ClickRow(f.GridWersje, 0);
        hands::Click(f.btnDalej);
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblEksport->text(), kHrmExported);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(command(A, "MMb_Hrm_eksport"), core::TDispatcher::Result::Done);
    A.stop();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(saveAsked);
    EXPECT_EQ(A.recorded().value(0), q("1"));
    EXPECT_EQ(A.filesUnder(A.exportDir()).size(), 1);
}

TEST_F(FreshProgram, TheFirstImportPairsByRegonAndCodesAndTheResolutionByNumberWithoutAsking)
{
    const QString file = scheduleFile();
    ASSERT_FALSE(file.isEmpty());
    everyOption(B);
    setting(B, "WysFTP", q("False"));
    B.start();
    QWidget* own = nullptr;
    UnaskedWindows unasked(own);
    bool stored = false;
    InWindow<TfrmHrmImport>([&](TfrmHrmImport& f) {
        own = &f;
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::TypeInto(f.edtPlik, file);
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrmImportSchedule)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        // The resolution paired by its number: no page to choose it on.
        hands::Click(f.btnDalej);
        ASSERT_EQ(f.pages->currentIndex(), int(kHrmImportSummary)) << B.dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblImport->text(), kHrmImported);
        stored = true;
        hands::Click(f.btnZakoncz);
    });
    EXPECT_EQ(command(B, "MMb_Hrm_import"), core::TDispatcher::Result::Done);
    B.stop();
    EXPECT_TRUE(stored);
    EXPECT_EQ(unasked.names, QStringList{});
    EXPECT_EQ(scalar(B, "SELECT ID_UCHWALY FROM PB_HARMONOGRAMY").toInt(), resolution[&B]);
    EXPECT_EQ(scalar(B, "SELECT COUNT(*) FROM PB_HARM_POS").toInt(), 3);
}

TEST_F(FreshProgram, ASettingWrittenWhileTheProgramRunsIsReadByTheNextWindow)
{
    B.start();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "transfer on" : "transfer off");
        // The shared settings stay those the first window made; only the INI changes between.
        setting(B, "WysFTP", on ? q("True") : q("False"));
        bool shown = false;
        InWindow<TfrmHrmImport>([&](TfrmHrmImport& f) {
            shown = true;
            hands::Activate(f);
            EXPECT_EQ(f.btnListaFTP->isVisible(), on);
        });
        EXPECT_EQ(command(B, "MMb_Hrm_import"), core::TDispatcher::Result::Done);
        EXPECT_TRUE(shown);
    }
    B.stop();
}
