#pragma once
// What the print module's source files share (StanDdruk.cpp and the StanDdruk*.cpp beside it):
// the key fields of a level's kind. Only those files include it.

#include <QString>
#include <QStringList>

namespace tarvo::analysis::detail {

// The key fields of a kind.
inline QStringList keyFieldsOf(const QString& kind)
{
    if (kind == QLatin1String("DZIAL")) return {QStringLiteral("DZIAL")};
    if (kind == QLatin1String("ROZDZIAL")) return {QStringLiteral("ROZDZIAL")};
    if (kind == QLatin1String("GRPAR")) return {QStringLiteral("ID_GRPAR")};
    if (kind == QLatin1String("PAR")) return {QStringLiteral("PAR"), QStringLiteral("PAR4")};
    if (kind == QLatin1String("ZADANIE") || kind == QLatin1String("ZZADANIE")) return {QStringLiteral("KOD_Z"), QStringLiteral("NAZWA_Z")};
    if (kind == QLatin1String("JB")) return {QStringLiteral("ID_JB")};
    if (kind == QLatin1String("ZRFIN")) return {QStringLiteral("ID_ZRFIN")};
    return {};
}

}  // namespace tarvo::analysis::detail
