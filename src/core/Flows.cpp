/*
 * Turns one-letter flow codes into Polish display names from a single table, which grids take as a
 * copy, FlowName searches through a cached copy, and report expressions reach through a registered
 * function that calls FlowName.
 */
#include "core/Flows.h"

#include "platform/report/Report.h"

namespace tarvo::core {

QHash<QString, QString> FlowNames()
{
    return {{QStringLiteral("D"), QStringLiteral("Dochody")},
            {QStringLiteral("W"), QStringLiteral("Wydatki")},
            {QStringLiteral("S"), QStringLiteral("Stan środków")},
            {QStringLiteral("P"), QStringLiteral("Przychody")},
            {QStringLiteral("R"), QStringLiteral("Rozchody")}};
}

QString FlowName(const QString& letter)
{
    static const QHash<QString, QString> names = FlowNames();
    const QString key = letter.trimmed().toUpper();
    // The fallback is the text as passed, not the cleaned key: " w " gives "Wydatki", while " x "
    // stays " x ".
    return names.value(key, letter);
}

void AddFlowNameFunction(report::Report& r)
{
    r.AddFunction(QStringLiteral("NazwaPrzeplywu"), [](const QString&, const QVariantList& args) -> QVariant {
        return args.isEmpty() ? QString() : FlowName(args[0].toString());
    });
}

}  // namespace tarvo::core
