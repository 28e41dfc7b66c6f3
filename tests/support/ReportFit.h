#pragma once
// What a reader finds on the pages of a report: texts that do not fit the box they are printed in,
// texts printed over one another, and whether the preview's page shows what the PDF saved from it
// shows. The first two read the lines the painter is given (PreparedReport::placeLines); the last
// records what a painter draws on a device of the preview's resolution and reads the PDF back
// with pdftotext, so that neither side takes the engine's word for it.

#include "platform/report/Report.h"
#include "platform/report/TextLayout.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextItem>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

namespace tarvo::test {

namespace fit_detail {

inline QString shown(const QString& text) { return QString(text).replace(QLatin1Char('\n'), QLatin1Char('|')); }

// A line's box on the page: from its start to its end, from the top of its line to the bottom.
inline QRectF lineBox(const report::PlacedLine& l) { return QRectF(l.left, l.top, l.width, l.height); }

}  // namespace fit_detail

// The texts of a prepared report that stick out of their box: a line wider than the box's inner
// width or starting before it, lines that reach below the box or above it, or a word broken
// across two lines because it is wider than the box.
inline QStringList CutReportTexts(const report::PreparedReport& r)
{
    constexpr double kSlack = 0.05;  // millimetres: rounding of the glyphs' advances
    QStringList cut;
    for (int p = 0; p < int(r.pages.size()); ++p) {
        for (const report::PreparedItem& it : r.pages[size_t(p)].items) {
            if (it.kind != report::PreparedItem::Text || it.text.trimmed().isEmpty() || it.font < 0) continue;
            QStringList why;
            const std::vector<report::PlacedLine> lines = r.placeLines(it);
            // A word the lines do not hold whole was broken across them; a compound word may break
            // after its hyphen ("powiatowo-" / "gminnych").
            if (lines.size() > 1) {
                static const QRegularExpression blanks(QStringLiteral("\\s+"));
                QSet<QString> whole;
                QString hyphened;
                for (const report::PlacedLine& l : lines) {
                    const QStringList words = l.text.split(blanks, Qt::SkipEmptyParts);
                    for (const QString& w : words) whole.insert(w);
                    if (!hyphened.isEmpty() && !words.isEmpty()) whole.insert(hyphened + words.front());
                    hyphened = !words.isEmpty() && words.back().endsWith(QLatin1Char('-')) ? words.back() : QString();
                }
                for (const QString& w : it.text.split(blanks, Qt::SkipEmptyParts))
                    if (!whole.contains(w)) {
                        why << QStringLiteral("the word \"%1\" is broken across lines").arg(w);
                        break;
                    }
            }
            for (const report::PlacedLine& l : lines) {
                if (l.text.trimmed().isEmpty()) continue;
                if (l.left < it.rect.left() + report::kTextPadMm - kSlack || l.left + l.width > it.rect.right() - report::kTextPadMm + kSlack)
                    why << QStringLiteral("\"%1\" is wider than its box").arg(l.text);
                if (l.top < it.rect.top() - kSlack || l.top + l.height > it.rect.bottom() + kSlack)
                    why << QStringLiteral("\"%1\" stands outside its box's height").arg(l.text);
            }
            if (!why.isEmpty())
                cut << QStringLiteral("page %1: \"%2\" (%3 x %4 mm): %5")
                           .arg(p + 1)
                           .arg(fit_detail::shown(it.text))
                           .arg(it.rect.width(), 0, 'f', 1)
                           .arg(it.rect.height(), 0, 'f', 1)
                           .arg(why.join(QStringLiteral("; ")));
        }
    }
    return cut;
}

// Texts of a page printed over other texts: two lines of different items whose boxes meet by more
// than a tenth of a millimetre both ways.
inline QStringList OverlappingReportTexts(const report::PreparedReport& r)
{
    constexpr double kTouch = 0.1;
    struct Placed {
        QRectF box;
        size_t item;
        QString text;
    };
    QStringList over;
    for (int p = 0; p < int(r.pages.size()); ++p) {
        const auto& items = r.pages[size_t(p)].items;
        std::vector<Placed> lines;
        for (size_t i = 0; i < items.size(); ++i)
            for (const report::PlacedLine& l : r.placeLines(items[i]))
                if (!l.text.trimmed().isEmpty()) lines.push_back({fit_detail::lineBox(l), i, l.text});
        std::sort(lines.begin(), lines.end(), [](const Placed& a, const Placed& b) { return a.box.top() < b.box.top(); });
        for (size_t a = 0; a < lines.size(); ++a)
            for (size_t b = a + 1; b < lines.size() && lines[b].box.top() < lines[a].box.bottom() - kTouch; ++b) {
                if (lines[a].item == lines[b].item) continue;
                const QRectF both = lines[a].box.intersected(lines[b].box);
                if (both.width() > kTouch && both.height() > kTouch)
                    over << QStringLiteral("page %1: \"%2\" over \"%3\"").arg(p + 1).arg(lines[a].text, lines[b].text);
            }
    }
    return over;
}

// A text as a device is given it to draw: where its line starts and its baseline (millimetres).
struct DrawnText {
    QString text;
    double left = 0, baseline = 0;
};

namespace fit_detail {

// A paint device of a given resolution that keeps the texts drawn on it and draws nothing.
class TextRecorder final : public QPaintDevice {
public:
    TextRecorder(double dpi, const QSizeF& mm) : engine_(this), dpi_(dpi), mm_(mm) {}
    ~TextRecorder() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<DrawnText> texts;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return qRound(mm_.width() * dpi_ / 25.4);
        case PdmHeight: return qRound(mm_.height() * dpi_ / 25.4);
        case PdmWidthMM: return qRound(mm_.width());
        case PdmHeightMM: return qRound(mm_.height());
        case PdmNumColors: return 0xffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return qRound(dpi_);
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(QPaintEngine::AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QPointF at = state->transform().map(p);
            const double pxPerMm = owner_->dpi_ / 25.4;
            owner_->texts.push_back({item.text(), at.x() / pxPerMm, at.y() / pxPerMm});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* owner_;
    };
    mutable Engine engine_;
    double dpi_;
    QSizeF mm_;
};

}  // namespace fit_detail

// The texts of a page as the painter draws them on a device of `dpi` dots per inch (the preview
// paints its page at 96 dots per inch times its zoom).
inline std::vector<DrawnText> DrawnReportTexts(const report::Report& r, int page, double dpi)
{
    const QSizeF mm = r.Prepared().pages[size_t(page)].sizeMm;
    fit_detail::TextRecorder device(dpi, mm);
    {
        QPainter painter(&device);
        r.PaintPage(painter, page, QRectF(0, 0, mm.width() * dpi / 25.4, mm.height() * dpi / 25.4), false);
    }
    return std::move(device.texts);
}

// A word of a PDF page as pdftotext finds it (millimetres from the page's top left corner).
struct PdfWord {
    QString text;
    QRectF box;
};

// The words of every page of a PDF file (pdftotext -bbox-layout, poppler-utils).
inline std::vector<std::vector<PdfWord>> PdfWords(const QString& pdf)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    run.waitForFinished(-1);
    std::vector<std::vector<PdfWord>> pages;
    QXmlStreamReader xml(run.readAllStandardOutput());
    constexpr double mmPerPt = 25.4 / 72.0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("page")) pages.emplace_back();
        else if (xml.name() == QLatin1String("word") && !pages.empty()) {
            const auto a = xml.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble(), y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble(), y1 = a.value(QLatin1String("yMax")).toDouble();
            pages.back().push_back({xml.readElementText(), QRectF(QPointF(x0, y0) * mmPerPt, QPointF(x1, y1) * mmPerPt)});
        }
    }
    return pages;
}

// The drawn texts of a page that the PDF page does not show alike: for each drawn line, the PDF's
// words on its baseline from its start on must spell it, starting where it starts.
inline QStringList DrawnTextsMissingFromPdf(const std::vector<DrawnText>& drawn, const std::vector<PdfWord>& words, int page)
{
    constexpr double kTolerance = 0.4;  // millimetres
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList missing;
    for (const DrawnText& d : drawn) {
        const QStringList expected = d.text.split(blanks, Qt::SkipEmptyParts);
        if (expected.isEmpty()) continue;
        std::vector<const PdfWord*> onLine;
        for (const PdfWord& w : words)
            if (w.box.top() - kTolerance <= d.baseline && d.baseline <= w.box.bottom() + kTolerance && w.box.left() >= d.left - kTolerance)
                onLine.push_back(&w);
        std::sort(onLine.begin(), onLine.end(), [](const PdfWord* a, const PdfWord* b) { return a->box.left() < b->box.left(); });
        // A line drawn with leading blanks ("       znak sprawy") shows its first word after them.
        size_t first = 0;
        if (d.text.front().isSpace())
            while (first < onLine.size() && onLine[first]->text != expected.front()) ++first;
        QStringList found;
        bool starts = first < onLine.size() && (d.text.front().isSpace() || std::abs(onLine[first]->box.left() - d.left) <= kTolerance);
        for (size_t i = first; starts && i < onLine.size() && found.size() < expected.size(); ++i) found << onLine[i]->text;
        if (!starts || found != expected)
            missing << QStringLiteral("page %1: drawn \"%2\" at %3 mm, %4 mm; the PDF has \"%5\" there")
                           .arg(page + 1)
                           .arg(d.text)
                           .arg(d.left, 0, 'f', 1)
                           .arg(d.baseline, 0, 'f', 1)
                           .arg(found.join(QLatin1Char(' ')));
    }
    return missing;
}

}  // namespace tarvo::test
