/*
 * Runs a main-window command between two fixed steps: the dictionaries module is acquired before
 * the opener, and the user's rights are set again after it. ItemClick looks the command up,
 * refuses a disabled one and calls run, which picks the opener by suffix and, for the schedule
 * commands, by the host's VerHarm value. The release comes last, after a failure as well as after
 * a success.
 */
#include "core/mainwindow/Dispatcher.h"

#include "platform/ui/DialogService.h"

namespace tarvo::core {

TDispatcher::Result TDispatcher::ItemClick(const QString& command)
{
    const TCommandDef* def = FindCommand(command);
    // An unknown command passes this test: nothing is run for it, but the rights are still set
    // again.
    if (def && !host_.CommandEnabled(def->command())) return Result::Refused;

    static const QStringList withoutDictionaries = {QStringLiteral("MMb_about"), QStringLiteral("MMb_export"),
                                                    QStringLiteral("MMb_import"), QStringLiteral("MMb_LataB")};
    // Case is ignored, so MMB_ABOUT skips the module just as MMb_about does.
    const bool acquired = !withoutDictionaries.contains(command, Qt::CaseInsensitive);
    if (acquired) registry_.AcquireDictionaries();

    // Whatever the window did to units, years or resolutions, the rights follow it; the module
    // is released also when that fails.
    auto finish = [&] {
        try {
            host_.SetCurrentUser();
        } catch (...) {
            if (acquired) registry_.ReleaseDictionaries();
            throw;
        }
        if (acquired) registry_.ReleaseDictionaries();
    };
    try {
        if (def) run(*def);
    } catch (...) {
        try {
            finish();
        } catch (...) {
            // the opener's own error is the one to report
        }
        throw;
    }
    finish();
    return def ? Result::Done : Result::Unknown;
}

void TDispatcher::run(const TCommandDef& def)
{
    const QString suffix = QLatin1String(def.suffix);
    const QString verHarm = host_.VerHarm();
    if (suffix == QLatin1String("harm_jed") || suffix == QLatin1String("harm_org")) {
        // "9" opens nothing. With harm_jed, "0" opens ShowHarmJ and any other value, such as "1",
        // opens ShowHarmonogramy.
        if (verHarm == QLatin1String("9")) {
            ui::dialogs().error(kVerHarmUndecided);
            return;
        }
        const bool unit = suffix == QLatin1String("harm_jed");
        if (verHarm == QLatin1String("0")) registry_.Open(unit ? QStringLiteral("ShowHarmJ") : QStringLiteral("ShowHarmO"));
        else registry_.Open(unit ? QStringLiteral("ShowHarmonogramy") : QStringLiteral("ShowHarmonogramyO"));
        return;
    }
    // The schedule exchange treats an undecided generation like the second one.
    if (suffix == QLatin1String("Hrm_eksport")) {
        registry_.Open(verHarm == QLatin1String("0") ? QStringLiteral("ShowHrm0Eksport") : QStringLiteral("ShowHrmEksport"));
        return;
    }
    if (suffix == QLatin1String("Hrm_import")) {
        registry_.Open(verHarm == QLatin1String("0") ? QStringLiteral("ShowHrm0Import") : QStringLiteral("ShowHrmImport"));
        return;
    }
    // Comes before Open, so that the resolution is dealt with by the time the window appears.
    if (suffix == QLatin1String("plan_pr")) host_.EnsurePlanProjectResolution();
    registry_.Open(QLatin1String(def.opener), def.args);
    if (suffix == QLatin1String("LataB")) host_.YearChanged();
}

}  // namespace tarvo::core
