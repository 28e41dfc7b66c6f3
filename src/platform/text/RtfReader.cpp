/*
 * Reads RTF in one pass from left to right and builds paragraphs of formatted runs, beside the
 * helpers that turn memo values into documents and plain text. A stack holds one state per open
 * group: "{" copies the top state and "}" drops it, which undoes the formatting set inside. The
 * destination in the top state decides whether a character becomes text, part of a font name, a
 * colour entry, part of a field instruction, or nothing. Fonts and colours are looked up when a
 * word names them, so their tables have to come before the text that uses them. Bad syntax is
 * passed over; exceeding a limit stops the pass and leaves the document empty.
 */
#include "platform/text/Rtf.h"

#include "platform/text/Win1250.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>

namespace tarvo::text {
namespace {

// Keeps a break inside a paragraph apart from the paragraph's end; plainText() turns it into '\n'.
constexpr char16_t kLineBreak = 0x2028;

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr std::array<char16_t, 32> kCp1252C1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A code page other than 1252 is read as Windows-1250. The same byte differs between the two: 0xB9
// is "ą" in 1250 and "¹" in 1252.
QChar decodeByte(unsigned char b, int codePage)
{
    if (b < 0x80) return QChar(b);
    if (codePage == 1252) return b < 0xA0 ? QChar(kCp1252C1[b - 0x80]) : QChar(b);
    const char c = static_cast<char>(b);
    return decodeWin1250(&c, 1).at(0);
}

// Destinations whose content is never shown, even without the "\*" mark.
const QSet<QString>& skippedDestinations()
{
    // "pntext" and "listtext" hold the bullet or number already written out as characters. The
    // list is kept in the paragraph's format instead, so letting them through would show the mark
    // twice.
    static const QSet<QString> s = {
        QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"),
        QStringLiteral("object"), QStringLiteral("header"), QStringLiteral("headerl"),
        QStringLiteral("headerr"), QStringLiteral("headerf"), QStringLiteral("footer"),
        QStringLiteral("footerl"), QStringLiteral("footerr"), QStringLiteral("footerf"),
        QStringLiteral("footnote"), QStringLiteral("annotation"), QStringLiteral("template"),
        QStringLiteral("xe"), QStringLiteral("tc"), QStringLiteral("txe"), QStringLiteral("rxe"),
        QStringLiteral("bkmkstart"), QStringLiteral("bkmkend"), QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("listtable"), QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"),
        QStringLiteral("generator"), QStringLiteral("filetbl"), QStringLiteral("revtbl"),
        QStringLiteral("userprops"), QStringLiteral("datastore"), QStringLiteral("nonshppict"),
        QStringLiteral("shp"), QStringLiteral("shpinst"), QStringLiteral("pntext"),
        QStringLiteral("listtext"), QStringLiteral("private"), QStringLiteral("docvar"),
        QStringLiteral("objdata"), QStringLiteral("result"),
    };
    return s;
}

// Where the characters of a group go. ListNumbering drops its characters like Skip, but its
// control words still set the kind of list.
enum class Dest { Text, Skip, FontTable, ColorTable, ListNumbering, FieldInstruction };

struct GroupState {
    Dest dest = Dest::Text;
    RtfCharFormat chr;
    // The number is kept beside the font's name because codePage() finds the charset by it; -1
    // means no font chosen, so the document's code page applies.
    int fontNumber = -1;
    RtfParaFormat para;
    int unicodeSkip = 1;
};

struct FontEntry {
    QString name;
    // 1 is neither 238 nor 0, the two charsets codePage() knows, so such a font leaves the choice
    // to the document's code page.
    int charset = 1;
};

// The target of a HYPERLINK field instruction; empty for other fields.
QString hyperlinkTarget(const QString& instruction)
{
    const QString s = instruction.trimmed();
    if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return {};
    // 9 is the length of "HYPERLINK".
    QStringView rest = QStringView(s).mid(9).trimmed();
    // Switches such as \l "bookmark" are not targets we follow.
    if (rest.startsWith(u'\\')) return {};
    // A quoted target may hold spaces and ends at the next quote, or at the end of the instruction
    // when that quote is missing.
    if (rest.startsWith(u'"')) {
        const qsizetype end = rest.indexOf(u'"', 1);
        return (end < 0 ? rest.mid(1) : rest.mid(1, end - 1)).toString();
    }
    const qsizetype end = rest.indexOf(u' ');
    // With a quote inside written as %22, neither branch returns a target that contains a quote.
    return (end < 0 ? rest : rest.left(end)).toString().replace(u'"', QLatin1String("%22"));
}

// Serves one reading: run() moves the collected paragraphs out. It keeps a view of the source, so
// the caller's text must outlive it.
class Reader {
public:
    Reader(QStringView src, bool rawBytes, const RtfLimits& limits)
        : src_(src), raw_(rawBytes), limits_(limits)
    {
    }

    RtfReadResult run()
    {
        RtfReadResult result;
        if (src_.size() > limits_.maxInputSize) {
            result.status = RtfStatus::TooLarge;
            return result;
        }
        parse();
        if (status_ != RtfStatus::Ok) {
            result.status = status_;
            return result;
        }
        // Text after the last \par still makes a paragraph, while an empty rest makes none:
        // "a\par" gives one paragraph, not two. When the document's group has closed, its state is
        // gone from the stack, and the format comes from what closeGroup() saved.
        if (!current_.runs.empty()) {
            current_.format = stack_.empty() ? finalPara_ : stack_.back().para;
            paragraphs_.push_back(std::move(current_));
        }
        result.document.paragraphs = std::move(paragraphs_);
        if (auto it = fonts_.find(defaultFont_); it != fonts_.end()) result.document.defaultFont = it->second.name;
        return result;
    }

private:
    void parse()
    {
        const qsizetype n = src_.size();
        while (pos_ < n && status_ == RtfStatus::Ok) {
            const QChar c = src_[pos_];
            if (c == u'{') {
                ++pos_;
                skipLeft_ = 0;
                // With the default limit 200 groups may be open at once; the 201st stops the
                // reading.
                if (int(stack_.size()) >= limits_.maxDepth) {
                    status_ = RtfStatus::TooDeep;
                    return;
                }
                // The new group starts with the formatting and the destination of the enclosing
                // one, so groups inside a skipped group are skipped too.
                stack_.push_back(stack_.empty() ? GroupState{} : stack_.back());
                starPending_ = false;
            } else if (c == u'}') {
                ++pos_;
                skipLeft_ = 0;
                starPending_ = false;
                // A closing brace before the first group has nothing to close.
                if (stack_.empty()) continue;
                closeGroup();
                if (stack_.empty()) return;  // the document's own group has ended
            } else if (c == u'\\') {
                controlSequence();
            } else {
                ++pos_;
                // Line ends in the source are layout of the RTF itself, not text, and do not count
                // as fallback characters. Anything before the first group is dropped.
                if (c == u'\r' || c == u'\n' || stack_.empty()) continue;
                // byte() counts the fallback itself, so this test comes before the one for
                // skipLeft_.
                if (raw_ && c.unicode() >= 0x80) {
                    byte(static_cast<unsigned char>(c.unicode()));
                } else if (skipLeft_ > 0) {
                    --skipLeft_;
                } else {
                    character(c);
                }
            }
        }
    }

    void closeGroup()
    {
        GroupState& g = stack_.back();
        // Stores an entry whose ';' is missing. Where the entry has already ended, the call adds
        // nothing.
        if (g.dest == Dest::FontTable) endFontEntry();
        // Kept for run(), which needs the format of the outermost group after the stack is empty.
        finalPara_ = g.para;
        stack_.pop_back();
    }

    // Handles what follows a backslash: a control word with an optional number, or a single
    // symbol. Words are consumed whole even where they have no effect, so their letters do not
    // turn up in the text.
    void controlSequence()
    {
        const qsizetype n = src_.size();
        ++pos_;  // the backslash
        if (pos_ >= n) return;
        const QChar c = src_[pos_];
        if (isAsciiLetter(c)) {
            QString word;
            while (pos_ < n && isAsciiLetter(src_[pos_])) {
                // Letters past the 32nd are read but not kept, which bounds the word.
                if (word.size() < 32) word.append(src_[pos_]);
                ++pos_;
            }
            bool hasParam = false;
            bool negative = false;
            qint64 value = 0;
            if (pos_ < n && src_[pos_] == u'-') {
                negative = true;
                ++pos_;
            }
            while (pos_ < n && src_[pos_].isDigit() && src_[pos_].unicode() < 0x80) {
                hasParam = true;
                // Stops growing once the value reaches a billion, so it cannot overflow: eleven
                // nines leave 9,999,999,999, which the clamp below turns into 2,000,000,000.
                if (value < 1'000'000'000) value = value * 10 + (src_[pos_].unicode() - '0');
                ++pos_;
            }
            // One space ends the word and belongs to it; a second one is text.
            if (pos_ < n && src_[pos_] == u' ') ++pos_;
            if (stack_.empty()) return;
            const int param = int(std::clamp<qint64>(negative ? -value : value, -2'000'000'000, 2'000'000'000));
            if (word == QLatin1String("bin")) {
                // Raw data of the given length follows and may contain braces or backslashes, so
                // it is jumped over unread. The jump is cut at the end of the source.
                pos_ += std::min<qint64>(std::max(0, param), n - pos_);
                return;
            }
            if (skipLeft_ > 0 && word != QLatin1String("u")) {
                --skipLeft_;
                return;
            }
            controlWord(word, hasParam, param);
            return;
        }
        ++pos_;
        if (stack_.empty()) return;
        switch (c.unicode()) {
        // Two hex digits make a byte: \'b9 gives 11 * 16 + 9 = 185. With fewer digits nothing is
        // added.
        case '\'': {
            int v = 0;
            int digits = 0;
            while (digits < 2 && pos_ < n) {
                const int h = hexValue(src_[pos_]);
                if (h < 0) break;
                v = v * 16 + h;
                ++pos_;
                ++digits;
            }
            if (digits == 2) byte(static_cast<unsigned char>(v));
            return;
        }
        case '*':
            starPending_ = true;
            return;
        case '\\': case '{': case '}':
            if (skipLeft_ > 0) --skipLeft_;
            else character(c);
            return;
        // A backslash before a line end means \par. Of "\r\n" the '\n' remains and is dropped by
        // parse(), so one paragraph ends, not two.
        case '\r': case '\n':
            paragraphEnd();
            return;
        case '~':
            character(QChar(0x00A0));
            return;
        case '_':
            character(QChar(0x2011));
            return;
        default:
            return;  // optional hyphen, index marks and symbols we do not keep
        }
    }

    // The order of the tests matters: skipping is decided first, then come the words valid in
    // every destination that is read, then those of the group's own destination.
    void controlWord(const QString& w, bool hasParam, int param)
    {
        GroupState& g = stack_.back();
        const bool star = starPending_;
        starPending_ = false;
        // "\*" marks a destination that a reader may ignore when it does not know it. Of those,
        // the field instruction and the paragraph numbering are read.
        if (star && w != QLatin1String("fldinst") && w != QLatin1String("pn")) {
            g.dest = Dest::Skip;
            return;
        }
        if (g.dest == Dest::Skip) return;
        if (skippedDestinations().contains(w)) {
            g.dest = Dest::Skip;
            return;
        }
        // A switch without a number turns on: \b and \b1 set bold, \b0 clears it.
        const bool on = !hasParam || param != 0;
        // Words that work in any destination that is not skipped.
        if (w == QLatin1String("fonttbl")) {
            g.dest = Dest::FontTable;
            fontNumber_ = -1;
            fontName_.clear();
        } else if (w == QLatin1String("colortbl")) {
            g.dest = Dest::ColorTable;
            colorSet_ = false;
            pendingColor_ = {};
        } else if (w == QLatin1String("ansicpg")) {
            ansiCodePage_ = (param == 1252) ? 1252 : 1250;
        } else if (w == QLatin1String("deff")) {
            defaultFont_ = param;
        } else if (w == QLatin1String("uc")) {
            g.unicodeSkip = std::clamp(param, 0, 16);
        } else if (w == QLatin1String("u")) {
            unicode(param);
        } else if (g.dest == Dest::FontTable) {
            fontTableWord(w, param);
        } else if (g.dest == Dest::ColorTable) {
            const int v = std::clamp(param, 0, 255);
            if (w == QLatin1String("red")) pendingColor_.red = v, colorSet_ = true;
            else if (w == QLatin1String("green")) pendingColor_.green = v, colorSet_ = true;
            else if (w == QLatin1String("blue")) pendingColor_.blue = v, colorSet_ = true;
        } else if (g.dest == Dest::ListNumbering) {
            if (w == QLatin1String("pnlvlblt")) listOfParagraph() = RtfList::Bullet;
            else if (w == QLatin1String("pnlvlbody") || w == QLatin1String("pnlvlcont")) listOfParagraph() = RtfList::Numbered;
        } else if (g.dest == Dest::Text) {
            textWord(g, w, hasParam, param, on);
        }
    }

    // Changes the top group's state, so the effect ends with the group. In a field, \fldinst has
    // to precede \fldrslt: the link is taken from the instruction gathered so far, and \field
    // clears it so that no field inherits the target of an earlier one. Unknown words change
    // nothing.
    void textWord(GroupState& g, const QString& w, bool hasParam, int param, bool on)
    {
        RtfCharFormat& f = g.chr;
        RtfParaFormat& p = g.para;
        // 126,720 twips, or 88 inches at 1440 twips to the inch.
        constexpr int kIndentLimit = 31680 * 4;  // well beyond any page
        // A table row becomes one paragraph, each of its cells followed by a tab.
        if (w == QLatin1String("par") || w == QLatin1String("row") || w == QLatin1String("sect")) paragraphEnd();
        else if (w == QLatin1String("line")) character(QChar(kLineBreak));
        else if (w == QLatin1String("tab") || w == QLatin1String("cell")) character(QChar(u'\t'));
        else if (w == QLatin1String("plain")) f = {}, g.fontNumber = -1;
        else if (w == QLatin1String("b")) f.bold = on;
        else if (w == QLatin1String("i")) f.italic = on;
        else if (w == QLatin1String("ul") || w == QLatin1String("uld") || w == QLatin1String("uldb")
                 || w == QLatin1String("ulw") || w == QLatin1String("uldash") || w == QLatin1String("ulth"))
            f.underline = on;
        else if (w == QLatin1String("ulnone")) f.underline = false;
        else if (w == QLatin1String("f")) {
            g.fontNumber = param;
            // A number not in the table gives the editor's own font.
            auto it = fonts_.find(param);
            f.font = it == fonts_.end() ? QString() : it->second.name;
        } else if (w == QLatin1String("fs")) f.halfPoints = hasParam && param > 0 ? std::min(param, 3276) : 0;
        else if (w == QLatin1String("cf")) {
            // An index outside the table gives the automatic colour.
            f.color = param >= 0 && param < int(colors_.size()) ? colors_[param] : std::nullopt;
        } else if (w == QLatin1String("pard")) p = {};
        else if (w == QLatin1String("ql")) p.align = RtfAlign::Left;
        else if (w == QLatin1String("qr")) p.align = RtfAlign::Right;
        else if (w == QLatin1String("qc")) p.align = RtfAlign::Center;
        else if (w == QLatin1String("qj")) p.align = RtfAlign::Justify;
        else if (w == QLatin1String("fi")) p.firstIndent = std::clamp(param, -kIndentLimit, kIndentLimit);
        else if (w == QLatin1String("li")) p.leftIndent = std::clamp(param, -kIndentLimit, kIndentLimit);
        else if (w == QLatin1String("ri")) p.rightIndent = std::clamp(param, -kIndentLimit, kIndentLimit);
        else if (w == QLatin1String("ls")) p.list = param > 0 ? RtfList::Bullet : p.list;
        else if (w == QLatin1String("pn")) g.dest = Dest::ListNumbering;
        else if (w == QLatin1String("field")) fieldInstruction_.clear();
        else if (w == QLatin1String("fldinst")) g.dest = Dest::FieldInstruction, fieldInstruction_.clear();
        else if (w == QLatin1String("fldrslt")) f.link = hyperlinkTarget(fieldInstruction_);
        else if (w == QLatin1String("emdash")) character(QChar(0x2014));
        else if (w == QLatin1String("endash")) character(QChar(0x2013));
        else if (w == QLatin1String("bullet")) character(QChar(0x2022));
        else if (w == QLatin1String("lquote")) character(QChar(0x2018));
        else if (w == QLatin1String("rquote")) character(QChar(0x2019));
        else if (w == QLatin1String("ldblquote")) character(QChar(0x201C));
        else if (w == QLatin1String("rdblquote")) character(QChar(0x201D));
    }

    void fontTableWord(const QString& w, int param)
    {
        if (w == QLatin1String("f")) {
            // Closes the previous entry before the new number is set, because closing resets
            // number, charset and name.
            endFontEntry();
            fontNumber_ = param;
        } else if (w == QLatin1String("fcharset")) {
            fontCharset_ = param;
        }
    }

    // Reached from ';', from the next \f and from the end of a group, so one entry may meet it
    // several times. The number is -1 after the first call, which makes the others harmless.
    void endFontEntry()
    {
        if (fontNumber_ >= 0) {
            QString name = fontName_.trimmed();
            if (name.endsWith(u';')) name.chop(1);
            // An entry without a name does not replace one already stored, but the first for its
            // number is kept for the sake of its charset.
            if (!name.isEmpty() || !fonts_.count(fontNumber_)) fonts_[fontNumber_] = {name.trimmed(), fontCharset_};
        }
        fontNumber_ = -1;
        fontCharset_ = 1;
        fontName_.clear();
    }

    // The paragraph that a numbering group inside it describes.
    RtfList& listOfParagraph()
    {
        // The numbering group's own state is dropped at its "}", so the list kind is written to
        // the nearest enclosing group that is not numbering: in {\pard{\pn\pnlvlblt}a\par} to the
        // outer one, where \par reads it.
        for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
            if (it->dest != Dest::ListNumbering) return it->para.list;
        return stack_.front().para.list;
    }

    void unicode(int param)
    {
        const int skip = stack_.back().unicodeSkip;
        skipLeft_ = 0;
        // RTF writes the code as a signed 16-bit number, and the mask brings it back: -3913
        // becomes 61623, which is U+F0B7.
        character(QChar(char16_t(param & 0xFFFF)));
        skipLeft_ = skip;
    }

    void byte(unsigned char b)
    {
        if (skipLeft_ > 0) {
            --skipLeft_;
            return;
        }
        character(decodeByte(b, codePage()));
    }

    // The font's charset decides for text: 238 is Eastern European, 0 is Western. Other charsets,
    // and bytes outside the text such as font names, use the document's code page.
    int codePage() const
    {
        const GroupState& g = stack_.back();
        if (g.dest == Dest::Text && g.fontNumber >= 0) {
            auto it = fonts_.find(g.fontNumber);
            if (it != fonts_.end()) {
                if (it->second.charset == 238) return 1250;
                if (it->second.charset == 0) return 1252;
            }
        }
        return ansiCodePage_;
    }

    void character(QChar c)
    {
        GroupState& g = stack_.back();
        switch (g.dest) {
        case Dest::Text:
            if (c.unicode() < 0x20 && c != u'\t') return;
            // Characters arrive one by one; append() joins those of equal format into one run.
            current_.append(QString(c), g.chr);
            return;
        case Dest::FontTable:
            if (c == u';') endFontEntry();
            else if (c.unicode() >= 0x20 && fontName_.size() < 256) fontName_.append(c);
            return;
        case Dest::ColorTable:
            // An entry without any component stands for the automatic colour. The table
            // ";\red255;" gives two entries, so \cf0 is automatic and \cf1 is red.
            if (c == u';') {
                colors_.push_back(colorSet_ ? std::optional<RtfColor>(pendingColor_) : std::nullopt);
                colorSet_ = false;
                pendingColor_ = {};
            }
            return;
        case Dest::FieldInstruction:
            if (c.unicode() >= 0x20 && fieldInstruction_.size() < 4096) fieldInstruction_.append(c);
            return;
        default:
            return;
        }
    }

    void paragraphEnd()
    {
        // A backslash before a line end comes here from any destination, and outside the text it
        // must not end a paragraph.
        if (stack_.back().dest != Dest::Text) return;
        if (int(paragraphs_.size()) >= limits_.maxParagraphs) {
            // Ends the loop in parse(); run() then returns the status without the paragraphs read
            // so far.
            status_ = RtfStatus::TooLarge;
            return;
        }
        // The format in force at the end of a paragraph applies to all of it. Empty paragraphs are
        // kept here, as they are blank lines.
        current_.format = stack_.back().para;
        paragraphs_.push_back(std::move(current_));
        // A moved-from paragraph has no certain content, so the next one starts from a new value.
        current_ = {};
    }

    // QChar::isLetter() would also accept letters such as "ż", and text directly after a control
    // word would be taken as part of it.
    static bool isAsciiLetter(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    }

    static int hexValue(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        return -1;
    }

    QStringView src_;
    // True when each character of the source is a byte of a file still to be decoded.
    bool raw_;
    RtfLimits limits_;
    qsizetype pos_ = 0;
    RtfStatus status_ = RtfStatus::Ok;
    std::vector<GroupState> stack_;
    // "\*" was read and the next control word decides about the group.
    bool starPending_ = false;
    int skipLeft_ = 0;
    int ansiCodePage_ = 1250;
    int defaultFont_ = 0;
    std::map<int, FontEntry> fonts_;
    // The entry of the font table being read; -1 when none is open.
    int fontNumber_ = -1;
    int fontCharset_ = 1;
    QString fontName_;
    // The index is the number \cf gives; an empty entry is the automatic colour.
    std::vector<std::optional<RtfColor>> colors_;
    RtfColor pendingColor_;
    bool colorSet_ = false;
    QString fieldInstruction_;
    RtfParaFormat finalPara_;
    std::vector<RtfParagraph> paragraphs_;
    RtfParagraph current_;
};


}  // namespace

QString RtfParagraph::text() const
{
    QString s;
    for (const RtfRun& r : runs) s += r.text;
    return s;
}

void RtfParagraph::append(const QString& text, const RtfCharFormat& format)
{
    // Adds no run for empty text, so a blank line has no runs at all.
    if (text.isEmpty()) return;
    if (!runs.empty() && runs.back().format == format) runs.back().text += text;
    else runs.push_back({text, format});
}

QString RtfDocument::plainText() const
{
    QStringList lines;
    // Line breaks and paragraph ends both become '\n' and cannot be told apart afterwards.
    for (const RtfParagraph& p : paragraphs) lines << p.text().replace(QChar(kLineBreak), u'\n');
    return lines.join(u'\n');
}

bool isRtf(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
    return text.mid(i).startsWith(QLatin1String("{\\rtf"));
}

bool isRtf(const QByteArray& bytes)
{
    // The start is enough to decide, and a large file is not converted for it.
    return isRtf(QString::fromLatin1(bytes.left(256)));
}

RtfReadResult readRtf(QStringView text, const RtfLimits& limits)
{
    return Reader(text, false, limits).run();
}

RtfReadResult readRtf(const QByteArray& bytes, const RtfLimits& limits)
{
    // Checked before the conversion, so that an oversized file is not copied into a string first.
    if (bytes.size() > limits.maxInputSize) return {{}, RtfStatus::TooLarge};
    // Each byte becomes one character; bytes above ASCII are decoded in the reader's code page.
    const QString chars = QString::fromLatin1(bytes);
    // The reader views `chars`, which lives until run() has returned.
    return Reader(chars, true, limits).run();
}

QString rtfStatusText(RtfStatus status)
{
    switch (status) {
    case RtfStatus::TooLarge: return QStringLiteral("tekst jest za duży");
    case RtfStatus::TooDeep: return QStringLiteral("tekst ma zbyt głęboko zagnieżdżone grupy");
    case RtfStatus::Ok: break;
    }
    return {};
}

RtfDocument plainTextDocument(const QString& text)
{
    RtfDocument doc;
    // An empty text gives no paragraphs, not one empty paragraph.
    if (text.isEmpty()) return doc;
    QString normalized = text;
    // "\r\n" has to go first: replacing '\r' before it would make two line ends of each.
    // "a\r\nb\rc" gives three paragraphs.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    for (const QString& line : normalized.split(u'\n')) {
        RtfParagraph p;
        p.append(line, {});
        doc.paragraphs.push_back(std::move(p));
    }
    return doc;
}

RtfDocument memoDocument(const QString& memo)
{
    if (isRtf(memo)) {
        RtfReadResult r = readRtf(QStringView(memo));
        // A document over the limits falls through and appears as its RTF source, so the memo's
        // content is not lost. The move is written out because a member is not moved on return by
        // itself.
        if (r.ok()) return std::move(r.document);
    }
    return plainTextDocument(memo);
}

QString memoPlainText(const QString& memo)
{
    // Formatting alone gives no text: "{\rtf1\par}" yields an empty string, but two empty
    // paragraphs yield "\n".
    return memoDocument(memo).plainText();
}

}  // namespace tarvo::text
