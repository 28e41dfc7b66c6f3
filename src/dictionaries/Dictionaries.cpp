#include "dictionaries/Dictionaries.h"

#include "core/mainwindow/CommandRegistry.h"
#include "dictionaries/frmDecydenci.h"
#include "dictionaries/frmKontr.h"
#include "dictionaries/frmLataB.h"
#include "dictionaries/frmWybJed.h"
#include "dictionaries/frmZrFin.h"

#include <QApplication>

namespace tarvo::dictionaries {

void RegisterDictionaries(core::TCommandRegistry& registry, TSlwBContext context)
{
    SetDtmSlwBContext(std::move(context));
    // A hold that failed counts nothing: its release frees nothing either.
    registry.SetDictionariesModule([] { AcquireDtmSlwB(); }, [] { ReleaseDtmSlwB(); });
    registry.Register(QStringLiteral("ShowWybJed"),
                      [](const QVariantList& args) { ShowWybJed(args.value(0).toInt(), QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowLataB"), [](const QVariantList&) { ShowLataB(QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowDecydenci"), [](const QVariantList&) { ShowDecydenci(QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowZrFin"), [](const QVariantList&) { ShowZrFin(QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowKontr"),
                      [](const QVariantList& args) { ShowKontr(args.value(0, 1).toInt(), QApplication::activeWindow()); });
}

}  // namespace tarvo::dictionaries
