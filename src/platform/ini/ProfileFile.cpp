/*
 * Reads and edits INI text files while keeping the bytes it does not need to change. load() checks
 * the file, detects its encoding and splits it into lines that hold raw bytes plus their own
 * ending; lookups decode and parse those lines afresh on each call. setValue() changes the lines
 * in memory only, and save() joins them again through bytes() and replaces the file. The free
 * functions at the end turn a file name into a path and run one whole load, or load, change and
 * save, per call.
 */
#include "platform/ini/ProfileFile.h"

#include "platform/text/Win1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarvo::ini {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Section, entry and file names match without regard to case; the comparison does not depend on
// the user's locale.
bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// Outer blanks go first, then one matching pair of quotes, so blanks inside quotes survive: "  a "
// in quotes keeps its spaces. A lone quote or a mismatched pair stays as text. The length limit
// applies last, to the unquoted text.
QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2) {
        const QChar first = v.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && v.back() == first)
            v = v.mid(1, v.size() - 2);
    }
    return v.left(MaxValueLength);
}

}  // namespace

ProfileFile ProfileFile::load(const QString& path)
{
    ProfileFile f;
    f.path_ = path;
    const QFileInfo info(path);
    if (!info.exists()) {
        // exists() follows links, so a dangling link also ends up here. It must not count as
        // Missing, because save() accepts that status.
        f.status_ = info.isSymLink() ? LoadStatus::Unreadable : LoadStatus::Missing;
        return f;
    }
    // Folders, devices and pipes are never opened: a pipe or /dev/zero would block or never end.
    if (!info.isFile()) {
        f.status_ = LoadStatus::Unreadable;
        return f;
    }
    if (info.size() > MaxFileSize) {
        f.status_ = LoadStatus::TooLarge;
        return f;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        f.status_ = LoadStatus::Unreadable;
        return f;
    }
    // Asking for one byte over the limit catches a file that grew after the size check or reports
    // a size smaller than its content.
    QByteArray data = file.read(MaxFileSize + 1);
    if (data.size() > MaxFileSize) {
        f.status_ = LoadStatus::TooLarge;
        return f;
    }
    // After a failed read the data may be cut short; treating it as Ok would let save() write the
    // shortened text back.
    if (file.error() != QFileDevice::NoError) {
        f.status_ = LoadStatus::Unreadable;
        return f;
    }
    // Control bytes other than tab, line ends, form feed and the old end-of-file mark mean the file
    // is no text (binary or damaged): it is neither read nor written over.
    for (const char ch : data) {
        // Without the cast, a platform with signed char would see bytes from 0x80 up as negative
        // and reject accented letters as control bytes.
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) || c == 0x7F) {
            f.status_ = LoadStatus::NotText;
            return f;
        }
    }
    f.status_ = LoadStatus::Ok;
    // The mark is split off only when the rest is valid UTF-8; bytes() puts it back in front.
    // Otherwise the three bytes stay in the data as ordinary content.
    if (data.startsWith(kUtf8Bom) && text::isValidUtf8(data.mid(kUtf8Bom.size()))) {
        f.bom_ = kUtf8Bom;
        data.remove(0, kUtf8Bom.size());
    }
    // Plain ASCII text counts as UTF-8, so an accented value added to it later is stored as UTF-8.
    f.encoding_ = text::isValidUtf8(data) ? Encoding::Utf8 : Encoding::Win1250;

    // Raw text plus ending gives back the exact input. For example, "a\r\nb" becomes "a" with
    // "\r\n" and "b" with an empty ending; a final line break adds no extra empty line.
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype nl = data.indexOf('\n', start);
        Line line;
        if (nl < 0) {
            line.raw = data.mid(start);
            start = data.size();
        } else {
            // The nl > start test keeps the look-back inside the current line, and inside the
            // array when the data begins with a line break.
            const bool crlf = nl > start && data.at(nl - 1) == '\r';
            line.raw = data.mid(start, nl - start - (crlf ? 1 : 0));
            line.ending = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
            start = nl + 1;
        }
        f.lines_.append(line);
    }
    return f;
}

QString ProfileFile::decode(const QByteArray& raw) const
{
    return encoding_ == Encoding::Utf8 ? QString::fromUtf8(raw) : text::decodeWin1250(raw);
}

// Blank lines, comments and lines without '=' come back as a default Parsed, which the searches
// pass over.
ProfileFile::Parsed ProfileFile::parse(const Line& line) const
{
    Parsed p;
    const QString text = decode(line.raw);
    const QString lead = text.trimmed();
    if (lead.isEmpty() || lead.front() == QLatin1Char(';') || lead.front() == QLatin1Char('#'))
        return p;
    if (lead.front() == QLatin1Char('[')) {
        const qsizetype close = lead.indexOf(QLatin1Char(']'));
        p.kind = Kind::Section;
        // A header without a closing bracket is still accepted: "[Fonts" names the section Fonts.
        // Text after the bracket is ignored.
        p.name = lead.mid(1, close < 0 ? -1 : close - 1).trimmed();
        return p;
    }
    // The search runs on the untrimmed text so that valueStart fits the decoded line. It counts
    // characters, not bytes, so it must not be used to index raw. The first '=' splits: "a=b=c"
    // gives the name a and the value b=c.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0) return p;
    p.kind = Kind::Entry;
    p.name = text.left(eq).trimmed();
    p.valueStart = eq + 1;
    return p;
}

// The first match wins, so entries under a repeated header of the same name are not found.
qsizetype ProfileFile::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i]);
        if (p.kind == Kind::Section && sameName(p.name, wanted)) return i;
    }
    return -1;
}

qsizetype ProfileFile::findEntry(qsizetype header, const QString& entry) const
{
    const QString wanted = entry.trimmed();
    for (qsizetype i = header + 1; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i]);
        if (p.kind == Kind::Section) break;
        if (p.kind == Kind::Entry && sameName(p.name, wanted)) return i;
    }
    return -1;
}

// An entry with nothing after '=' yields an empty string, not nullopt, so the overload with a
// default returns that empty string too.
std::optional<QString> ProfileFile::value(const QString& section, const QString& entry) const
{
    const qsizetype header = findSection(section);
    if (header < 0) return std::nullopt;
    const qsizetype at = findEntry(header, entry);
    if (at < 0) return std::nullopt;
    const QString text = decode(lines_[at].raw);
    return unquote(text.mid(parse(lines_[at]).valueStart));
}

QString ProfileFile::value(const QString& section, const QString& entry,
                           const QString& defaultText) const
{
    return value(section, entry).value_or(defaultText);
}

QByteArray ProfileFile::newLineEnding() const
{
    for (const Line& l : lines_)
        if (!l.ending.isEmpty()) return l.ending;
    return QByteArrayLiteral("\n");
}

bool ProfileFile::setValue(const QString& section, const QString& entry, const QString& value)
{
    // Names or values that the reader would split into other lines, sections or entries.
    const QString s = section.trimmed();
    const QString e = entry.trimmed();
    // Line breaks are looked for in the untrimmed arguments because those are what gets encoded
    // and written below.
    if (s.isEmpty() || e.isEmpty() || hasLineBreak(section) || hasLineBreak(entry) || hasLineBreak(value))
        return false;
    if (s.contains(QLatin1Char(']')) || e.contains(QLatin1Char('=')))
        return false;
    const QChar first = e.front();
    if (first == QLatin1Char('[') || first == QLatin1Char(';') || first == QLatin1Char('#'))
        return false;

    auto encode = [this](const QString& text) -> std::optional<QByteArray> {
        if (encoding_ == Encoding::Utf8) return text.toUtf8();
        return text::encodeWin1250(text);
    };
    // Each encoding step comes before the first change to lines_, so a text that Windows-1250
    // cannot hold makes the call fail with the lines untouched.
    const auto valueBytes = encode(value);
    if (!valueBytes) return false;

    const QByteArray eol = newLineEnding();
    const qsizetype header = findSection(section);
    if (header >= 0) {
        const qsizetype at = findEntry(header, entry);
        if (at >= 0) {
            // Keep the line's own spelling up to the value; '=' and blanks are single bytes in
            // both encodings.
            QByteArray& raw = lines_[at].raw;
            // Setting 20 on "Width = 10" finds '=' at byte 6, skips the blank and keeps the first
            // 8 bytes, giving "Width = 20". All of the old value goes, quotes included.
            qsizetype pos = raw.indexOf('=') + 1;
            while (pos < raw.size() && (raw.at(pos) == ' ' || raw.at(pos) == '\t')) ++pos;
            raw = raw.left(pos) + *valueBytes;
            return true;
        }
        const auto entryBytes = encode(entry);
        if (!entryBytes) return false;
        // The new entry goes after the section's last entry, or right after the header if it has
        // none. Blank lines and comments before the next section thus stay below it: with "[A]",
        // "x=1", "", "[B]" it is inserted at index 2.
        qsizetype after = header;
        for (qsizetype i = header + 1; i < lines_.size(); ++i) {
            const Parsed p = parse(lines_[i]);
            if (p.kind == Kind::Section) break;
            if (p.kind == Kind::Entry) after = i;
        }
        // A last line without an ending would otherwise run together with the new entry.
        if (lines_[after].ending.isEmpty()) lines_[after].ending = eol;
        lines_.insert(after + 1, Line{*entryBytes + '=' + *valueBytes, eol});
        return true;
    }

    const auto sectionBytes = encode(section);
    const auto entryBytes = encode(entry);
    if (!sectionBytes || !entryBytes) return false;
    if (!lines_.isEmpty() && lines_.back().ending.isEmpty()) {
        if (lines_.back().raw.isEmpty()) lines_.removeLast();
        else lines_.back().ending = eol;
    }
    lines_.append(Line{'[' + *sectionBytes + ']', eol});
    lines_.append(Line{*entryBytes + '=' + *valueBytes, eol});
    return true;
}

QByteArray ProfileFile::bytes() const
{
    QByteArray out = bom_;
    for (const Line& l : lines_) out += l.raw + l.ending;
    return out;
}

bool ProfileFile::save() const
{
    // With the other statuses load() returned before storing any lines, so writing would replace
    // the real content with nothing.
    if (status_ != LoadStatus::Ok && status_ != LoadStatus::Missing) return false;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves the old file as it was.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray data = bytes();
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString userConfigDir()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative path.
    const QString base = (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
                             ? xdg
                             : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/tarvo"));
}

QString winIniPath()
{
    // A non-empty override is used exactly as given, and is read again on each call.
    const QString env = qEnvironmentVariable("TARVO_WININI");
    if (!env.isEmpty()) return env;
    return userConfigDir() + QStringLiteral("/win.ini");
}

// A bare name such as app.ini lands in the configuration folder. A name with a slash is returned
// unchanged, so a relative one depends on the current directory.
QString resolveProfilePath(const QString& fileName)
{
    if (sameName(fileName, QStringLiteral("WIN.INI"))) return winIniPath();
    if (!fileName.isEmpty() && !fileName.contains(QLatin1Char('/')))
        return userConfigDir() + QLatin1Char('/') + fileName;
    return fileName;
}

QString readEntry(const QString& fileName, const QString& section, const QString& entry,
                  const QString& defaultText)
{
    // The default is cut to the name limit, while a stored value is cut to MaxValueLength in
    // unquote().
    const QString def = defaultText.left(MaxNameLength);
    const QString file = fileName.left(MaxNameLength);
    const QString sec = section.left(MaxNameLength);
    const QString ent = entry.left(MaxNameLength);
    if (file.isEmpty() || sec.isEmpty() || ent.isEmpty()) return def;
    const ProfileFile f = ProfileFile::load(resolveProfilePath(file));
    if (f.status() != LoadStatus::Ok) return def;
    return f.value(sec, ent, def);
}

bool writeEntry(const QString& fileName, const QString& section, const QString& entry,
                const QString& value)
{
    // Names are cut just as in readEntry(), so an overlong name written here is found again under
    // the same shortened form.
    const QString file = fileName.left(MaxNameLength);
    const QString sec = section.left(MaxNameLength);
    const QString ent = entry.left(MaxNameLength);
    if (file.isEmpty() || sec.isEmpty() || ent.isEmpty()) return false;
    const QString path = resolveProfilePath(file);
    // Our own configuration folder may not exist yet; any other folder is the caller's business.
    if (path != file) QDir().mkpath(QFileInfo(path).absolutePath());
    ProfileFile f = ProfileFile::load(path);
    // Missing is allowed so that the first write can create the file.
    if (f.status() != LoadStatus::Ok && f.status() != LoadStatus::Missing) return false;
    return f.setValue(sec, ent, value) && f.save();
}

}  // namespace tarvo::ini
