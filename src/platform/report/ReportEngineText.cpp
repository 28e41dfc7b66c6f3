// Texts set by the report engine into their boxes (smaller, wrapped, the box taller) and the
// report's fonts, with the sizes an object's expression gives.
#include "platform/report/ReportEngine.h"

#include <algorithm>
#include <cmath>

namespace tarvo::report {

// Sets a text into its box so that all of it shows: a text wider than its box prints smaller,
// down to kMinShrink of its size, and below that wraps; a word wider than the box makes the
// text smaller the same way and below that breaks; a text taller than its box makes the box
// taller (a little air under the last line).
Engine::Fitted Engine::fit(int font, double width, double height, bool wrap, const QString& text)
{
    Fitted f{font, wrap, height};
    if (text.isEmpty()) return f;
    // The letters that change how a text is measured, looked for in one pass: most texts of a
    // print hold neither.
    bool mark = false, lineBreak = false;
    for (const QChar c : text) {
        if (c.unicode() == u'\n') lineBreak = true;
        else if (c == kTotalPagesMark.front()) mark = true;
    }
    // The page count is known only at the end: room for five digits.
    // (the text itself is measured unless it holds the mark: no copy of it is made)
    QString withCount;
    f.pageCount = mark && text.contains(kTotalPagesMark);
    if (f.pageCount) withCount = QString(text).replace(kTotalPagesMark, QStringLiteral("99999"));
    const QString& measured = f.pageCount ? withCount : text;
    const double inner = innerWidth(width);
    // A box too narrow for any letter (a column the window made 0 wide) is left as it is.
    if (inner <= 0) return f;
    // One line that fits its box as it is, as most texts of a print do, is measured once: it
    // keeps its font and takes one line (a text that wraps and fits whole has no word wider
    // than its box either).
    if (!lineBreak) {
        const double px = setter_.pixels(font, out_.fonts[size_t(font)], measured);
        if (f.wrap ? px <= inner * kLayoutPxPerMm : px / kLayoutPxPerMm <= inner + 1e-6) {
            const double needed = lineHeight(font);
            if (needed > height + 1e-6) f.height = needed + 0.5;
            return f;
        }
    }
    // What does not fit as it stands is worked out once for each text, box and face: the
    // headers of every page, a repeated long name.
    const FitKey key{font, width, height, wrap, text};
    if (const auto known = fitted_.find(key); known != fitted_.end()) return known->second;
    if (fitted_.size() >= 4096) fitted_.clear();
    f = fitSlow(f, width, inner, measured);
    fitted_.emplace(key, f);
    return f;
}

Engine::Fitted Engine::fitSlow(Fitted f, double width, double inner, const QString& measured)
{
    const int font = f.font;
    const double height = f.height;
    if (!f.wrap) {
        const auto widest = [&](const QFont& face) {
            double w = 0;
            for (const QString& line : measured.split(QLatin1Char('\n'))) w = std::max(w, setter_.width(face, line));
            return w;
        };
        const double w = widest(out_.fonts[size_t(font)]);
        if (w > inner + 1e-6) {
            if (inner / w >= kMinShrink) f.font = shrunk(font, inner, widest);
            // A figure never breaks at its thousands' spaces: it prints smaller still.
            else if (isFigure(measured)) f.font = shrunk(font, inner, widest, kFigureMinShrink);
            else f.wrap = true;
        }
    }
    if (f.wrap) {
        const auto word = [&](const QFont& face) { return setter_.widestWord(face, measured); };
        if (word(out_.fonts[size_t(font)]) > inner + 1e-6) f.font = shrunk(font, inner, word);
    }
    const double needed = setter_.set(out_.fonts[size_t(f.font)], width, f.wrap, measured).height();
    if (needed > height + 1e-6) f.height = needed + 0.5;
    return f;
}

// The height of a line in a font of the report (millimetres), found once.
double Engine::lineHeight(int font)
{
    if (size_t(font) >= lineHeights_.size()) lineHeights_.resize(out_.fonts.size(), -1);
    double& h = lineHeights_[size_t(font)];
    if (h < 0) h = setter_.lineHeight(out_.fonts[size_t(font)]);
    return h;
}

// The font made smaller, in steps of a tenth of a point, until the width `need` gives fits
// `inner`; never below kMinShrink of its size.
int Engine::shrunk(int font, double inner, const std::function<double(const QFont&)>& need, double floor)
{
    const QFont base = out_.fonts[size_t(font)];
    const double size = base.pointSizeF();
    const double smallest = std::ceil(size * floor * 10 - 1e-6) / 10;
    double s = std::max(smallest, std::floor(size * inner / std::max(1e-6, need(base)) * 10 + 1e-6) / 10);
    int idx = fontSized(base, s);
    while (s > smallest + 1e-6 && need(out_.fonts[size_t(idx)]) > inner + 1e-6) {
        s = std::max(smallest, s - 0.1);
        idx = fontSized(base, s);
    }
    return idx;
}

int Engine::fontOf(const ReportObject& o)
{
    auto known = objectFont_.constFind(&o);
    if (known != objectFont_.cend()) return *known;
    const int idx = fontFor(o);
    objectFont_.insert(&o, idx);
    return idx;
}

// The size an object's expression gives, 0 when it gives no usable size.
double Engine::sizeFrom(const ReportObject& o)
{
    const QVariant v = evaluate(*o.sizeSource, *this);
    if (v.isNull()) return 0;
    bool ok = true;
    double size = 0;
    if (v.typeId() == QMetaType::QString) size = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    else if (v.typeId() == QMetaType::Bool) ok = false;
    else size = toDouble(v);
    if (!ok || !std::isfinite(size)) return 0;
    size += o.sizeDelta;
    return size >= 1 ? std::min(size, 200.0) : 0;
}

int Engine::fontFor(const ReportObject& o)
{
    const QString family = o.fontFamily.isEmpty() ? t_.page.fontFamily : o.fontFamily;
    const double given = o.sizeSource ? sizeFrom(o) : 0;
    const double size = given > 0 ? given : o.fontSize > 0 ? o.fontSize : t_.page.fontSize;
    return font(family, size, o.bold, o.italic, o.underline);
}

int Engine::font(const QString& family, double size, bool bold, bool italic, bool underline)
{
    const QString key = QStringLiteral("%1|%2|%3%4%5").arg(family).arg(size).arg(bold).arg(italic).arg(underline);
    auto it = fontIndex_.constFind(key);
    if (it != fontIndex_.cend()) return *it;
    QFont f(family);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    out_.fonts.push_back(f);
    const int idx = int(out_.fonts.size()) - 1;
    fontIndex_.insert(key, idx);
    return idx;
}

}  // namespace tarvo::report
