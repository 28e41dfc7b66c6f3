/*
 * Works out which commands the main window may offer. ReadMenuFacts asks the data module for a few
 * plain facts, and ApplyMenuRights combines them with the sign-in mode and the user's rights into
 * a TMenuState. MenuRightsTable ties command names to rights codes. Commands from CommandTable are
 * entered first with the sign-in alone as their state, and the table's rules then overwrite the
 * ones they govern, so that order has to stay.
 */
#include "core/mainwindow/MenuRights.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"

namespace tarvo::core {

const QVector<QPair<QString, QString>>& MenuRightsTable()
{
    static const QVector<QPair<QString, QString>> table = [] {
        const char* const pairs[][2] = {
            {"jed", "P_BJ"}, {"harm_jed", "P_HJ"}, {"WPI", "P_WPI"}, {"uchw", "P_Uchw"}, {"org", "P_BO"},
            {"harm_org", "P_HO"}, {"zapotrz", "R_Zap"}, {"przelewy", "R_Prz"}, {"export", "K_Exp"},
            {"import", "K_Imp"}, {"LataB", "S_Lata"}, {"JB", "S_JB"}, {"dec", "S_Dec"}, {"klasb", "S_KlB"},
            {"grp", "S_GrP"}, {"zad", "S_Zad"}, {"grz", "S_GrZ"}, {"zrfin", "S_ZrF"}, {"kontr", "S_Kon"},
            {"pass", "-x"}, {"oper", "P_Oper"}, {"options", "P_Par"}, {"about", "-1"}, {"WPIprg", "P_PrWPI"},
            {"KlasUE", "S_KlUE"}, {"ZadUE", "P_UE"}, {"pWyk", "R_PWk"}, {"wnios", "P_W"},
            {"PWyk_eksport", "K_ExpPW"}, {"PWyk_import", "K_ImpPW"}, {"Wn_eksport", "K_ExpWn"},
            {"Wn_import", "K_ImpWn"}, {"StanD", "A_StanD"}, {"HistP", "A_HistP"}, {"plan_pr", "P_W"},
            {"bil_wnios", "P_BW"}, {"WPIwski", "P_WnWPI"}, {"limityWPF", "P_LimWPF"}, {"UchwWPF", "P_UchWPF"},
            {"ProgWPF", "P_ProzyWPF"}, {"SlwWPF", "P_SlwWPF"},
            // The exchange commands that had no right of their own.
            {"Hrm_eksport", "K_ExpH"}, {"Hrm_import", "K_ImpH"}, {"ProgWPF_eksport", "K_ExpWPF"}, {"ProgWPF_import", "K_ImpWPF"},
            {"Wn_WPF_eksport", "K_ExpWnWPF"}, {"Wn_WPF_import", "K_ImpWnWPF"},
        };
        // Built once, on the first call; later calls return the same vector.
        QVector<QPair<QString, QString>> t;
        for (const auto& p : pairs) t.append({QString::fromLatin1(p[0]), QString::fromLatin1(p[1])});
        return t;
    }();
    return table;
}

// Any mode other than "1" counts as signed out. Keys are stored in lower case because
// TMenuState::Enabled lowers the name it looks up.
TMenuState ApplyMenuRights(const QString& mode, const TMenuFacts& facts, const TRightLookup& rightLevel)
{
    TMenuState state;
    const bool signedIn = mode == QLatin1String("1");
    // Commands outside the rights table follow the sign-in alone.
    for (const TCommandDef& c : CommandTable()) state.enabled.insert(c.command().toLower(), signedIn);

    const bool withData = facts.uchwalyRows && facts.unitsExist;
    for (const auto& [name, code] : MenuRightsTable()) {
        const QString n = name.toLower();
        bool enabled;
        if (!signedIn) {
            // Signed out, the code's second character decides: "-1" (about) passes, while "-x"
            // (pass) and codes such as "P_BJ" do not.
            enabled = code.size() > 1 && code.at(1) == QLatin1Char('1');
        } else {
            bool allowed = true;
            static const QStringList needData = {QStringLiteral("jed"), QStringLiteral("harm_jed"), QStringLiteral("wpi"),
                                                 QStringLiteral("org"), QStringLiteral("harm_org"), QStringLiteral("zapotrz"),
                                                 QStringLiteral("przelewy"), QStringLiteral("pwyk")};
            // The tests below run from general to specific, and a later one replaces the earlier
            // answer.
            if (needData.contains(n)) allowed = withData;
            if (n == QLatin1String("zad") || n == QLatin1String("grz")) allowed = facts.unitsExist;
            // From 2011 the forecast list replaces the resolution list as the condition: in 2012
            // with resolutions but no forecast rows, "org" stays allowed and "wpi" does not.
            if (facts.year >= 2011 && (n == QLatin1String("wpi") || n == QLatin1String("limitywpf")))
                allowed = facts.wpfRows && facts.unitsExist;
            // Without a single year this overrides everything above, so of the table's commands
            // just the year list can be enabled.
            if (!facts.yearsExist) allowed = n == QLatin1String("latab");
            // Rights can only take away: level 1 disables, and an empty rightLevel leaves the data
            // rules alone to decide.
            enabled = allowed && (!rightLevel || rightLevel(code) != 1);
        }
        state.enabled.insert(QStringLiteral("mmb_") + n, enabled);
    }
    state.planPrVisible = facts.uchTmp == 1 && !facts.uchwalyRows;
    return state;
}

TMenuFacts ReadMenuFacts(TdtmMain& dm)
{
    TMenuFacts f;
    // Also reads the UchTmp value below, which is a setting and not a count; a failed query gives
    // 0 there too.
    auto count = [&dm](const QString& sql) {
        const db::SqlResult r = dm.QueryValue(sql);
        return r.ok() ? r.value.toInt() : 0;
    };
    f.unitsExist = count(QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_S_JB")) > 0;
    f.yearsExist = count(QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_LATA")) > 0;
    if (dm.qryLata.Active() && !dm.qryLata.IsEmpty())
        f.year = dm.qryLata.FieldByName(QStringLiteral("ROKB")).AsString().trimmed().toInt();
    f.uchwalyRows = dm.qryUchwaly.Active() && !dm.qryUchwaly.IsEmpty();
    f.wpfRows = dm.qryUchwalyWPF.Active() && !dm.qryUchwalyWPF.IsEmpty();
    f.uchTmp = count(QStringLiteral("SELECT PARNUM as wartosc from CONF where KOD='UchTmp'"));
    return f;
}

}  // namespace tarvo::core
