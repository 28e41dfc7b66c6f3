#include "platform/report/TextLayout.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <array>
#include <cmath>

namespace tarvo::report {

QFont layoutFont(const QFont& designed)
{
    QFont f = designed;
    const double points = designed.pointSizeF() > 0 ? designed.pointSizeF() : designed.pixelSize() * 72.0 / 96.0;
    f.setPixelSize(std::max(1, int(std::lround(points * kLayoutPxPerPt))));
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: a PDF's "fi" stays two letters a reader can search for.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

double TextLines::widest() const
{
    double w = 0;
    for (double x : widths) w = std::max(w, x);
    return w;
}

struct TextSetter::Face {
    explicit Face(const QFont& designed) : font(layoutFont(designed)), metrics(font) {}
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, double> widths;  // layout pixels
    // The advance of each letter of the Latin alphabets. Texts are set without kerning and
    // without shaping: a text of these letters is as wide as its letters together. The advances
    // are whole 64ths of a pixel, so they are summed as whole numbers of 64ths (exact, as their
    // sum in doubles is); a face whose advance is not turns to summing doubles.
    static constexpr char16_t kFirstLetter = 0x20, kEndLetter = 0x250;
    static constexpr unsigned kLetters = kEndLetter - kFirstLetter;
    static constexpr qint32 kNotMeasured = -1, kWithItsText = -2;
    std::array<qint32, kLetters> units = filled<qint32>(kNotMeasured);  // 64ths
    std::array<double, kLetters> letters = filled<double>(-1);
    bool whole = true;
    template <typename T>
    static std::array<T, kLetters> filled(T v)
    {
        std::array<T, kLetters> a;
        a.fill(v);
        return a;
    }
    // Controls and the soft hyphen (shown only where a line breaks) are measured with their text.
    static bool plainLetter(char16_t c) { return c >= kFirstLetter && c < kEndLetter && !(c >= 0x7f && c < 0xa0) && c != 0xad; }

    // Measures the letter of place i once; kWithItsText for one measured with its text.
    qint32 measure(unsigned i)
    {
        const char16_t c = char16_t(kFirstLetter + i);
        if (!plainLetter(c)) return units[i] = kWithItsText;
        const double a = metrics.horizontalAdvance(QString(QChar(c)));
        letters[i] = a;
        const double in64ths = a * 64;
        if (in64ths != std::floor(in64ths) || in64ths > 1e9) whole = false;
        return units[i] = whole ? qint32(in64ths) : 0;
    }

    double px(const QString& s)
    {
        const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
        const char16_t* const end = p + s.size();
        if (whole) {
            qint64 sum = 0;
            for (; p != end; ++p) {
                const unsigned i = unsigned(*p) - kFirstLetter;
                if (i >= kLetters) return shaped(s);
                qint32 a = units[i];
                if (a < 0) {
                    if (a == kWithItsText || (a = measure(i)) == kWithItsText) return shaped(s);
                    if (!whole) return px(s);
                }
                sum += a;
            }
            return double(sum) / 64;
        }
        double sum = 0;
        for (; p != end; ++p) {
            const unsigned i = unsigned(*p) - kFirstLetter;
            if (i >= kLetters) return shaped(s);
            if (letters[i] < 0 && (units[i] == kWithItsText || measure(i) == kWithItsText)) return shaped(s);
            sum += letters[i];
        }
        return sum;
    }

    // A text with letters outside the table, measured whole (and kept).
    double shaped(const QString& s)
    {
        if (auto known = widths.constFind(s); known != widths.cend()) return *known;
        const double w = metrics.horizontalAdvance(s);
        // Kept within bounds: a print of ever new texts measures each, as without the memory.
        if (widths.size() >= 50000) widths.clear();
        widths.insert(s, w);
        return w;
    }
};

TextSetter::TextSetter() = default;
TextSetter::~TextSetter() = default;

TextSetter::Face& TextSetter::face(const QFont& designed)
{
    // A print measures its texts in a few faces, one after another: an equal font among those
    // measured last finds its face without the font's key being worked out again.
    for (const auto& [font, face] : recent_)
        if (face && font == designed) return *face;
    const QString key = designed.key();
    auto it = faces_.find(key);
    if (it == faces_.end()) it = faces_.insert(key, std::make_shared<Face>(designed));
    recent_[nextRecent_] = {designed, it->get()};
    nextRecent_ = (nextRecent_ + 1) % recent_.size();
    return **it;
}

double TextSetter::width(const QFont& designed, const QString& line) { return face(designed).px(line) / kLayoutPxPerMm; }

double TextSetter::pixels(const QFont& designed, const QString& line) { return face(designed).px(line); }

double TextSetter::pixels(int number, const QFont& designed, const QString& line)
{
    if (number < 0) return pixels(designed, line);
    if (size_t(number) >= numbered_.size()) numbered_.resize(size_t(number) + 1, nullptr);
    Face*& f = numbered_[size_t(number)];
    if (!f) f = &face(designed);
    return f->px(line);
}

double TextSetter::lineHeight(const QFont& designed) { return face(designed).metrics.height() / kLayoutPxPerMm; }

double TextSetter::widestWord(const QFont& designed, const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    Face& f = face(designed);
    double w = 0;
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts)) w = std::max(w, f.px(word));
    return w / kLayoutPxPerMm;
}

TextLines TextSetter::set(const QFont& designed, double boxWidth, bool wrap, const QString& text)
{
    Face& f = face(designed);
    TextLines out;
    out.lineHeight = f.metrics.height() / kLayoutPxPerMm;
    out.ascent = f.metrics.ascent() / kLayoutPxPerMm;
    const double inner = innerWidth(boxWidth) * kLayoutPxPerMm;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        const double whole = f.px(paragraph);
        if (!wrap || whole <= inner) {
            out.lines << paragraph;
            out.widths.push_back(whole / kLayoutPxPerMm);
            continue;
        }
        QTextLayout layout(paragraph, f.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(inner);
            // The spaces a line breaks at are not part of it.
            int length = line.textLength();
            while (length > 0 && paragraph.at(line.textStart() + length - 1).isSpace()) --length;
            const QString kept = paragraph.mid(line.textStart(), length);
            out.lines << kept;
            out.widths.push_back(f.px(kept) / kLayoutPxPerMm);
        }
        layout.endLayout();
    }
    return out;
}

}  // namespace tarvo::report
