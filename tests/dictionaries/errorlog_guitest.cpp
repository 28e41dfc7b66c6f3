// The error log's report names every data module that exists when an error reaches it: with the
// units window open from the main menu, the main data module and the dictionaries module.

#include "dictionaries/SlwBFixture.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include "core/ErrorLog.h"
#include "core/mainwindow/Dispatcher.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/units/frmWybJed.h"
#include "platform/ui/DataGrid.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <stdexcept>

using namespace tarvo;
using namespace tarvo::test;

class ErrorLogModules : public SlwBFixture {};

TEST_F(ErrorLogModules, AReportNamesEveryDataModuleThatExists)
{
    start();
    QTemporaryDir dir;
    core::TAppException log;
    log.setErrorLog(dir.filePath(QStringLiteral("except.log")));
    const auto modulesLine = [&] {
        QFile file(log.ErrorLog());
        if (!file.open(QIODevice::ReadOnly)) return QString();
        QString last;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("Created modules:")) last = QString::fromLatin1(line).trimmed();
        return last;
    };
    WhenModalShown<dictionaries::TfrmWybJed>([&](dictionaries::TfrmWybJed& f) {
        hands::Activate(f);
        hands::ClickRow(f.gridJB, 0);
        // An error no window handles, raised by a button of the window.
        EXPECT_FALSE(core::DeliverGuarded(f.btnClose, &log, []() -> bool { throw std::runtime_error("Awaria testowa"); }));
        f.btnClose->click();
    });
    core::TCommandRegistry registry;
    dictionaries::RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_JB")), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Awaria testowa")});
    EXPECT_EQ(modulesLine(), QStringLiteral("Created modules: dtmMain, dtmSlwB"));

    // Once the window has closed and released it, the dictionaries module is named no more.
    ASSERT_EQ(dictionaries::dtmSlwB(), nullptr);
    EXPECT_FALSE(core::DeliverGuarded(nullptr, &log, []() -> bool { throw std::runtime_error("Druga awaria"); }));
    EXPECT_EQ(modulesLine(), QStringLiteral("Created modules: dtmMain"));
}
