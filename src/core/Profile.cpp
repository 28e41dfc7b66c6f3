/*
 * Keeps the address of one INI entry and reads or writes its text, with boolean and integer views
 * layered on top. Section, entry and file name must be set first; reads then go through GetText
 * and writes through SetText, and both views convert that same text. programIni hands out the
 * installed profile or a built-in fallback. IniValue leaves its section and entry selected, so
 * later calls on the shared object start from that address.
 */
#include "core/Profile.h"

#include "platform/ini/ProfileFile.h"

namespace tarvo::core {

TProfile::TProfile() : FFileName(QStringLiteral("WIN.INI")) {}

void TProfile::setField(QString& field, const QString& value)
{
    const QString cut = value.left(ini::MaxNameLength);
    // Compared after the cut, so a longer value with the same leading characters counts as
    // unchanged and keeps the cache.
    if (cut == field) return;
    field = cut;
    // A new address makes the remembered text stale.
    FCache.clear();
}

void TProfile::SetDefaultText(const QString& value) { setField(FDefaultText, value); }
void TProfile::SetEntry(const QString& value) { setField(FEntry, value); }
void TProfile::SetFileName(const QString& value) { setField(FFileName, value); }
void TProfile::SetSection(const QString& value) { setField(FSection, value); }

bool TProfile::addressed() const
{
    return !FSection.isEmpty() && !FEntry.isEmpty() && !FFileName.isEmpty();
}

QString TProfile::GetText()
{
    // An addressed entry is read again on each call; FCache records the outcome and does not spare
    // a read.
    FCache = addressed() ? ini::readEntry(FFileName, FSection, FEntry, FDefaultText) : QString();
    return FCache;
}

bool TProfile::SetText(const QString& value)
{
    if (!addressed() || !ini::writeEntry(FFileName, FSection, FEntry, value)) return false;
    FCache = value;
    return true;
}

bool TProfile::TextToState(const QString& text)
{
    const QString upper = text.toUpper();
    return upper == QLatin1String("TRUE") || upper == QLatin1String("YES") || text == QLatin1String("1");
}

int TProfile::TextToValue(const QString& text)
{
    // Decimal with an optional sign, or hexadecimal written "$1F" / "0x1F".
    const QString t = text.trimmed();
    bool ok = false;
    int result = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    const QString digits = (negative || t.startsWith(QLatin1Char('+'))) ? t.mid(1) : t;
    if (digits.startsWith(QLatin1Char('$')) && digits.size() > 1) {
        const qlonglong v = digits.mid(1).toLongLong(&ok, 16);
        // The limit applies to the magnitude before the sign, so the negation below cannot leave
        // the int range: "$7FFFFFFF" passes, "$80000000" is refused and ends as 0.
        ok = ok && v <= 0x7FFFFFFF;
        result = int(negative ? -v : v);
    } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && digits.size() > 2) {
        const qlonglong v = digits.mid(2).toLongLong(&ok, 16);
        ok = ok && v <= 0x7FFFFFFF;
        result = int(negative ? -v : v);
    } else if (!digits.isEmpty() && digits.front().isDigit()) {
        result = t.toInt(&ok, 10);
    }
    if (ok) return result;
    // Reached by "yes", which gives 1, and by "12abc", which gives 0 because toInt refuses
    // trailing characters.
    return TextToState(text) ? 1 : 0;
}

bool TProfile::GetState() { return TextToState(GetText()); }

bool TProfile::SetState(bool value)
{
    return SetText(value ? QStringLiteral("True") : QStringLiteral("False"));
}

int TProfile::GetValue() { return TextToValue(GetText()); }

bool TProfile::SetValue(int value) { return SetText(QString::number(value)); }

namespace {
TProfile*& installedProfile()
{
    static TProfile* installed = nullptr;
    return installed;
}
}  // namespace

TProfile& programIni()
{
    static TProfile builtIn;
    TProfile* p = installedProfile();
    return p ? *p : builtIn;
}

TProfile* setProgramIni(TProfile* profile)
{
    TProfile* previous = installedProfile();
    installedProfile() = profile;
    return previous;
}

QVariant IniValue(TProfile& ini, const QString& entry, const QString& value, const QString& section)
{
    ini.SetSection(section);
    ini.SetEntry(entry);
    // An empty value means read only, so this call cannot blank an entry. The result is read back
    // rather than echoed.
    if (!value.isEmpty()) ini.SetText(value);
    return QVariant(ini.GetText());
}

QVariant IniValue(const QString& entry, const QString& value, const QString& section)
{
    return IniValue(programIni(), entry, value, section);
}

}  // namespace tarvo::core
