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
    // The advance of each letter of the Latin alphabets (-1: not measured yet). Texts are set
    // without kerning and without shaping: a text of these letters is as wide as its letters
    // together (the advances are whole 64ths of a pixel, so their sum is exact).
    static constexpr char16_t kFirstLetter = 0x20, kEndLetter = 0x250;
    std::array<double, kEndLetter - kFirstLetter> letters = filled();
    static std::array<double, kEndLetter - kFirstLetter> filled()
    {
        std::array<double, kEndLetter - kFirstLetter> a;
        a.fill(-1);
        return a;
    }
    // Controls and the soft hyphen (shown only where a line breaks) are measured with their text.
    static bool plainLetter(char16_t c) { return c >= kFirstLetter && c < kEndLetter && !(c >= 0x7f && c < 0xa0) && c != 0xad; }

    double px(const QString& s)
    {
        double sum = 0;
        bool plain = true;
        for (const QChar ch : s) {
            const char16_t c = ch.unicode();
            if (!plainLetter(c)) {
                plain = false;
                break;
            }
            double& a = letters[c - kFirstLetter];
            if (a < 0) a = metrics.horizontalAdvance(QString(ch));
            sum += a;
        }
        if (plain) return sum;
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
