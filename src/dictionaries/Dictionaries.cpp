/*
 * Connects the dictionary windows to the command registry. One call stores the module's context,
 * hands the registry the functions that take and release the module, and registers a lambda for
 * each window by name. A lambda unpacks its positional arguments and passes on whichever window is
 * active when the command runs, not when it was registered, as the parent.
 */
#include "dictionaries/Dictionaries.h"

#include "core/mainwindow/CommandRegistry.h"
#include "dictionaries/small/frmDecydenci.h"
#include "dictionaries/groups/frmGrupyZ.h"
#include "dictionaries/small/frmKontr.h"
#include "dictionaries/small/frmLataB.h"
#include "dictionaries/units/frmWybJed.h"
#include "dictionaries/small/frmZrFin.h"
#include "dictionaries/tasks/frmZadania.h"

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
    registry.Register(QStringLiteral("ShowGrupyZ"), [](const QVariantList&) { ShowGrupyZ(QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowZrFin"), [](const QVariantList&) { ShowZrFin(QApplication::activeWindow()); });
    // Called without arguments, this opens with 1, while the missing numbers of the other commands
    // become 0.
    registry.Register(QStringLiteral("ShowKontr"),
                      [](const QVariantList& args) { ShowKontr(args.value(0, 1).toInt(), QApplication::activeWindow()); });
    // Arguments are positional: three numbers, two texts, two numbers. A missing one arrives as 0
    // or an empty string and raises no error.
    registry.Register(QStringLiteral("ShowZadania"), [](const QVariantList& a) {
        ShowZadania(a.value(0).toInt(), a.value(1).toInt(), a.value(2).toInt(), a.value(3).toString(), a.value(4).toString(),
                    a.value(5).toInt(), a.value(6).toInt(), QApplication::activeWindow());
    });
}

}  // namespace tarvo::dictionaries
