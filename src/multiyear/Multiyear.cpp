#include "multiyear/Multiyear.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "multiyear/eufunds/frmFundStrukt.h"
#include "multiyear/dictionary/frmSlownikWPF.h"
#include "multiyear/forecast/dtmWPF.h"
#include "multiyear/investments/dtmWPI.h"
#include "multiyear/investments/frmProgWPI.h"

#include <QApplication>

namespace tarvo::multiyear {

void RegisterMultiyear(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    SetWpfContext({[&mainForm] { return mainForm.dtmMain.get(); }});
    SetWpiContext({[&mainForm] { return mainForm.dtmMain.get(); }, {}});
    RegisterProgWPI(registry, &mainForm);
    RegisterFundStrukt(registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Rights.get(); }});
    RegisterMultiyearOpeners(registry, [&mainForm] { return mainForm.dtmMain.get(); });
}

void RegisterMultiyearOpeners(core::TCommandRegistry& registry, std::function<core::TdtmMain*()> main)
{
    registry.Register(QStringLiteral("ShowSlownikWPF"), [main](const QVariantList&) {
        if (core::TdtmMain* dm = main ? main() : nullptr) ShowSlownikWPF(*dm, QApplication::activeWindow());
    });
}

}  // namespace tarvo::multiyear
