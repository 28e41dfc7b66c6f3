#include "multiyear/Multiyear.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "multiyear/eufunds/frmFundStrukt.h"
#include "multiyear/forecast/dtmWPF.h"
#include "multiyear/investments/dtmWPI.h"
#include "multiyear/investments/frmProgWPI.h"

namespace tarvo::multiyear {

void RegisterMultiyear(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    SetWpfContext({[&mainForm] { return mainForm.dtmMain.get(); }});
    SetWpiContext({[&mainForm] { return mainForm.dtmMain.get(); }, {}});
    RegisterProgWPI(registry, &mainForm);
    RegisterFundStrukt(registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Rights.get(); }});
}

}  // namespace tarvo::multiyear
