#include "exchange/folders/ExchangeFolders.h"

#include <QDir>
#include <QFileInfo>

namespace tarvo::exchange {
namespace {

QChar mapped(QChar c)
{
    switch (c.unicode()) {
    case u' ': case u'!': case u'"': case u'\'': case u'*': case u'-': case u'/': case u':':
    case u'<': case u'>': case u'?': case u'@': case u'\\': case u'|': return u'_';
    case u'Ś': return u'S';
    case u'Ź': case u'Ż': return u'Z';
    case u'ś': return u's';
    case u'ź': case u'ż': return u'z';
    case u'Ł': return u'L';
    case u'Ą': return u'A';
    case u'ł': return u'l';
    case u'ą': return u'a';
    case u'Ć': return u'C';
    case u'Ę': return u'E';
    case u'Ń': return u'N';
    case u'Ó': return u'O';
    case u'ć': return u'c';
    case u'ę': return u'e';
    case u'ń': return u'n';
    case u'ó': return u'o';
    default: break;
    }
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0)) return u'_';
    return c;
}

QString canonical(const QString& path)
{
    // The longest existing ancestor resolved (links), the rest appended as written.
    QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    QString probe = abs;
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const int slash = int(probe.lastIndexOf(QLatin1Char('/')));
        if (slash < 0) break;
        rest = probe.mid(slash) + rest;
        probe = probe.left(slash);
    }
    const QString real = QFileInfo(probe.isEmpty() ? QStringLiteral("/") : probe).canonicalFilePath();
    return QDir::cleanPath((real.isEmpty() ? probe : real) + rest);
}

}  // namespace

QString FamilyWord(TExchangeFamily family)
{
    switch (family) {
    case TExchangeFamily::Plan: return QStringLiteral("Uchwala");
    case TExchangeFamily::Request: return QStringLiteral("Wniosek");
    case TExchangeFamily::Schedule: return QStringLiteral("Harmonogram");
    case TExchangeFamily::Execution: return QStringLiteral("Wykonanie");
    case TExchangeFamily::MultiYearRequest: return QStringLiteral("WniosekWPF");
    }
    return {};
}

QString SanitizeFileNamePart(const QString& text, int n)
{
    QString out = text.left(std::max(0, n));
    for (QChar& c : out) c = mapped(c);
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) return QStringLiteral("_");
    return out;
}

core::TFtpLevels SplitFolderPattern(const QString& pattern) { return core::SplitFtpFolder(pattern); }

TSegmentKinds ParseFolderSegmentKinds(const core::TFtpLevels& names)
{
    static const std::pair<const char16_t*, TSegmentKind> kinds[] = {
        {u"Kod jednostki", TSegmentKind::KodJednostki}, {u"Typ uchwaly", TSegmentKind::TypUchwaly},
        {u"Rok budżetowy", TSegmentKind::RokBudzetowy}, {u"Brak", TSegmentKind::Brak},
        {u"Własny", TSegmentKind::Wlasny},
    };
    TSegmentKinds out;
    for (size_t i = 0; i < names.size(); ++i) {
        out[i] = TSegmentKind::Brak;
        for (const auto& [name, kind] : kinds)
            if (names[i] == QStringView(name)) out[i] = kind;
    }
    return out;
}

QString RenderFolderSegment(TSegmentKind kind, const QString& ownText, const QString& unitCode, const QString& year,
                            TExchangeFamily family)
{
    switch (kind) {
    case TSegmentKind::KodJednostki: return QLatin1Char('/') + SanitizeFileNamePart(unitCode, 256);
    case TSegmentKind::TypUchwaly: return QLatin1Char('/') + FamilyWord(family);
    case TSegmentKind::RokBudzetowy: return QLatin1Char('/') + SanitizeFileNamePart(year, 256);
    case TSegmentKind::Wlasny:
        if (ownText.isEmpty() || ownText == QLatin1String("Brak")) return {};
        return QLatin1Char('/') + ownText;
    case TSegmentKind::Brak: return {};
    }
    return {};
}

QString BuildRemoteFolder(const TRemoteFolderSettings& s, const QString& unitCode, const QString& year, TExchangeFamily family)
{
    const std::pair<const char*, const QString*> keys[] = {{"FTPFolderRoot", &s.FTPFolderRoot}, {"FTPFolderW", &s.FTPFolderW}};
    for (const auto& [key, value] : keys)
        if (value->contains(QLatin1Char('|')) || value->contains(QLatin1Char('\r')) || value->contains(QLatin1Char('\n')))
            throw TExchangeFolderError(
                QStringLiteral("Ustawienie %1 zawiera niedozwolony znak (\"|\" lub koniec wiersza): %2").arg(QLatin1String(key), *value));
    const core::TFtpLevels names = SplitFolderPattern(s.FTPFolder.isEmpty() ? QStringLiteral("/Brak/Brak/Brak/Brak") : s.FTPFolder);
    const core::TFtpLevels own = SplitFolderPattern(s.FTPFolderW.isEmpty() ? QStringLiteral("/Brak/Brak/Brak/Brak") : s.FTPFolderW);
    const TSegmentKinds kinds = ParseFolderSegmentKinds(names);
    QString out = s.FTPFolderRoot;
    for (size_t i = 0; i < kinds.size(); ++i) out += RenderFolderSegment(kinds[i], own[i], unitCode, year, family);
    return out;
}

QString MakeFolder(const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw TExchangeFolderError(QStringLiteral("Nie można utworzyć folderu: %1").arg(path));
    return path;
}

QString GetExportDir(core::TParamsPB& params)
{
    params.Load();
    return MakeFolder(params.ExportDir);
}

QString GetBestiaDir(core::TParamsPB& params)
{
    params.Load();
    return MakeFolder(params.BestiaDir);
}

bool LiesInside(const QString& folder, const QString& path)
{
    const QString f = canonical(folder);
    const QString p = canonical(path);
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

QString LocalDocumentFolder(const QString& exportDir, const QString& unitCode, const QString& year, TExchangeFamily family,
                            const QString& documentName)
{
    const QString path = QDir(exportDir).filePath(SanitizeFileNamePart(unitCode) + QLatin1Char('/') + SanitizeFileNamePart(year) +
                                                  QLatin1Char('/') + FamilyWord(family) + QLatin1Char('/') +
                                                  SanitizeFileNamePart(documentName));
    if (!LiesInside(exportDir, path) || canonical(path) == canonical(exportDir))
        throw TExchangeFolderError(QStringLiteral("Nie można utworzyć folderu: %1").arg(path));
    return MakeFolder(path);
}

}  // namespace tarvo::exchange
