// Painting prepared pages: PDF files, the printer and the preview all go through PaintPage.
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/TextLayout.h"
#include "platform/ui/DialogService.h"
#include "platform/data/DataError.h"
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <map>
#include <QSaveFile>

namespace tarvo::report {

namespace {

// The size and orientation of one prepared page as Qt wants them. There are no margins, so the
// paint rectangle is the whole paper and item positions count from its corner.
QPageLayout layoutOf(const PreparedPage& p)
{
    // sizeMm is the page as it lies, while QPageSize takes the upright size and the layout turns
    // it by the orientation. A landscape page of 297 x 210 is handed over as 210 x 297 with
    // Landscape; without the swap it would be turned twice.
    QSizeF portrait = p.sizeMm;
    if (p.orientation == QPageLayout::Landscape) portrait.transpose();
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), p.orientation, QMarginsF());
}

// Joins horizontal and vertical segments that continue one another on the same line.
std::vector<QLineF> joinSegments(std::vector<QLineF>& lines)
{
    // In layout pixels, since PaintPage maps the frames before it gathers them.
    constexpr double eps = 0.01;
    std::vector<QLineF> out, horizontal, vertical;
    for (const QLineF& l : lines) {
        // Each segment is turned to run left to right or top to bottom, as the joining below takes
        // the first end for the smaller one. Slanted lines go to the result untouched.
        if (std::abs(l.y1() - l.y2()) < eps) horizontal.emplace_back(std::min(l.x1(), l.x2()), l.y1(), std::max(l.x1(), l.x2()), l.y1());
        else if (std::abs(l.x1() - l.x2()) < eps) vertical.emplace_back(l.x1(), std::min(l.y1(), l.y2()), l.x1(), std::max(l.y1(), l.y2()));
        else out.push_back(l);
    }
    auto join = [&](std::vector<QLineF>& v, bool horiz) {
        // Along the line: start and end; across it: the fixed coordinate.
        auto across = [&](const QLineF& l) { return horiz ? l.y1() : l.x1(); };
        auto from = [&](const QLineF& l) { return horiz ? l.x1() : l.y1(); };
        auto to = [&](const QLineF& l) { return horiz ? l.x2() : l.y2(); };
        std::sort(v.begin(), v.end(), [&](const QLineF& a, const QLineF& b) {
            if (std::abs(across(a) - across(b)) >= eps) return across(a) < across(b);
            return from(a) < from(b);
        });
        size_t i = 0;
        while (i < v.size()) {
            const double c = across(v[i]), a = from(v[i]);
            double b = to(v[i]);
            size_t j = i + 1;
            while (j < v.size() && std::abs(across(v[j]) - c) < eps && from(v[j]) <= b + eps) b = std::max(b, to(v[j++]));
            out.push_back(horiz ? QLineF(a, c, b, c) : QLineF(c, a, c, b));
            i = j;
        }
    };
    join(horizontal, true);
    join(vertical, false);
    return out;
}

}  // namespace

// Draws one page, counted from 0, with its corner at the target's top left. Without scaleToTarget
// the page keeps its real size by the device's logical resolution, and the target's size is not
// looked at.
void Report::PaintPage(QPainter& painter, int page, const QRectF& target, bool scaleToTarget) const
{
    const PreparedPage& pp = prepared_.pages.at(page);
    double pxPerMmX = painter.device()->logicalDpiX() / 25.4, pxPerMmY = painter.device()->logicalDpiY() / 25.4;
    // The smaller ratio serves both axes, so the whole page fits and keeps its proportions. A 210
    // x 297 page on a target of 105 x 200 gives 0.5 and about 0.67, so 0.5 is used and the rest
    // stays empty at the bottom.
    if (scaleToTarget) pxPerMmX = pxPerMmY = std::min(target.width() / pp.sizeMm.width(), target.height() / pp.sizeMm.height());
    // The page is drawn in the pixels of the text layout, scaled onto the device: every device
    // gets the same lines at the same places, and only draws them at its own resolution.
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(pxPerMmX / kLayoutPxPerMm, pxPerMmY / kLayoutPxPerMm);
    constexpr double k = kLayoutPxPerMm;
    auto map = [](const QRectF& r) { return QRectF(r.left() * k, r.top() * k, r.width() * k, r.height() * k); };
    // For Line items only. A width of 0 is a pen Qt draws one device pixel wide at any scale,
    // whereas a frame of width 0 is not drawn at all.
    auto pen = [](const PreparedItem& it) {
        QPen p(it.color);
        p.setWidthF(std::max(0.0, double(it.lineWidth) * k));
        return p;
    };
    // Frames are gathered per pen and drawn last, touching segments of one line joined: a grid
    // of cells then costs a few long lines instead of four short ones per cell.
    std::map<std::pair<QRgb, float>, std::vector<QLineF>> frames;
    auto frame = [&](const PreparedItem& it, const QRectF& r) {
        if (!it.frame || it.lineWidth <= 0) return;
        // Cells with the same colour and line width share one list, so the edge two neighbours
        // both draw can become a single line.
        auto& lines = frames[{it.color.rgba(), it.lineWidth}];
        if (it.frame & ReportObject::FrameTop) lines.emplace_back(r.topLeft(), r.topRight());
        if (it.frame & ReportObject::FrameBottom) lines.emplace_back(r.bottomLeft(), r.bottomRight());
        if (it.frame & ReportObject::FrameLeft) lines.emplace_back(r.topLeft(), r.bottomLeft());
        if (it.frame & ReportObject::FrameRight) lines.emplace_back(r.topRight(), r.bottomRight());
    };
    // No font has this index, so the first text of the page sets its font. After that the font is
    // set only when it changes.
    int currentFont = -1;
    for (const PreparedItem& it : pp.items) {
        switch (it.kind) {
        case PreparedItem::Text: {
            const QRectF r = map(it.rect);
            // The fill goes down before the text it would otherwise cover. An invalid colour means
            // no fill.
            if (it.fill.isValid()) painter.fillRect(r, it.fill);
            if (!it.text.isEmpty()) {
                if (it.font != currentFont) {
                    painter.setFont(layoutFont(prepared_.fonts[size_t(it.font)]));
                    currentFont = it.font;
                }
                painter.setPen(it.color);
                // The lines come placed in millimetres, and the point given to drawText is the
                // left end of the baseline, not the top of the line.
                for (const PlacedLine& line : prepared_.placeLines(it))
                    painter.drawText(QPointF(line.left * k, line.baseline * k), line.text);
            }
            frame(it, r);
            break;
        }
        case PreparedItem::Line: {
            const QRectF r = map(it.rect);
            painter.setPen(pen(it));
            // A line's rectangle holds its two ends and may have a negative width or height. It
            // must not be normalized, or a line rising to the right would be drawn falling.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case PreparedItem::Rect: {
            const QRectF r = map(it.rect);
            if (it.fill.isValid()) painter.fillRect(r, it.fill);
            frame(it, r);
            break;
        }
        case PreparedItem::Image:
            painter.drawImage(map(it.rect), prepared_.images[size_t(it.image)]);
            break;
        }
    }
    // Coming after all items, the frames also lie over the fills of neighbouring cells, which
    // would otherwise cover part of an edge drawn earlier.
    for (auto& [key, lines] : frames) {
        QPen p{QColor::fromRgba(key.first)};
        p.setWidthF(double(key.second) * k);
        painter.setPen(p);
        const std::vector<QLineF> joined = joinSegments(lines);
        painter.drawLines(joined.data(), int(joined.size()));
    }
    painter.restore();
}

// Paints pages from `from` up to but not including `to`, counted from 0. The caller sets the
// layout of the first page and begins the painter, which already opens that page, so a new one is
// started only from the second on.
void Report::paintPages(QPagedPaintDevice& device, QPainter& painter, int resolution, int from, int to) const
{
    const bool scale = printMode == PrintMode::Scale;
    for (int i = from; i < to; ++i) {
        if (i > from) {
            // The layout has to be set before newPage, as it counts from the next page started.
            // When scaling, the paper stays the one the caller chose.
            if (!scale) device.setPageLayout(layoutOf(prepared_.pages[i]));
            device.newPage();
        }
        // The painter's origin is the corner of the paint rectangle: the paper's corner for our
        // own page sizes (no margins), the printable area's corner when scaled to a paper.
        const QRectF target(QPointF(0, 0), device.pageLayout().paintRectPixels(resolution).size());
        PaintPage(painter, i, target, scale);
    }
}

void Report::ExportPdf(const QString& path)
{
    if (prepared_.pages.empty()) PrepareReport();
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Tarvo"));
    writer.setTitle(tpl_.title.isEmpty() ? QFileInfo(fileName_).completeBaseName() : tpl_.title);
    // Set before the painter begins, because paintPages sets no layout for the first page.
    writer.setPageLayout(printMode == PrintMode::Scale ? pdfPaper : layoutOf(prepared_.pages.front()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(QDir::toNativeSeparators(path)));
    paintPages(writer, painter, writer.resolution(), 0, PageCount());
    // Ended by hand so the result can be checked; the painter's destructor would drop it.
    if (!painter.end())
        throw ReportError(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(QDir::toNativeSeparators(path)));
}

namespace {

// A file written part after part (a page at a time) and in place only when whole.
class PartsFile {
public:
    // QSaveFile writes to a temporary file. If anything throws before commit, that file is dropped
    // and an earlier file at the path stays as it was.
    explicit PartsFile(const QString& path) : path_(path), f_(path)
    {
        if (!f_.open(QIODevice::WriteOnly)) fail();
    }
    void write(const QString& text) { write(text.toUtf8()); }
    void write(const QByteArray& bytes)
    {
        // A short write counts as a failure too, not only the -1 of an error.
        if (f_.write(bytes) != bytes.size()) fail();
    }
    void commit()
    {
        if (!f_.commit()) fail();
    }

private:
    [[noreturn]] void fail() const
    {
        throw ReportError(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(QDir::toNativeSeparators(path_)));
    }
    QString path_;
    QSaveFile f_;
};

// A cell is quoted only when it holds the separator, a quote or a line break, with inner quotes
// doubled: a;"b" becomes "a;""b""".
QString csvCell(const QString& s)
{
    if (!s.contains(QLatin1Char(';')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))) return s;
    return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

}  // namespace

void Report::Export(const QString& path)
{
    // The suffix alone picks the format, in any letter case.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pdf")) return ExportPdf(path);
    if (prepared_.pages.empty()) PrepareReport();
    // Text formats are written a page at a time: a long print is never whole in memory.
    if (ext == QLatin1String("csv")) {
        PartsFile file(path);
        // The byte order mark lets spreadsheets see UTF-8.
        file.write(QByteArray("\xEF\xBB\xBF"));
        for (int p = 0; p < PageCount(); ++p) {
            QString out;
            for (const QStringList& cells : prepared_.pageLines(p)) {
                QStringList row;
                for (const QString& c : cells) row << csvCell(c);
                out += row.join(QLatin1Char(';')) + QStringLiteral("\r\n");
            }
            file.write(out);
        }
        return file.commit();
    }
    if (ext == QLatin1String("html") || ext == QLatin1String("htm")) {
        PartsFile file(path);
        file.write(QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n")
                       .arg(tpl_.title.toHtmlEscaped()));
        for (int p = 0; p < PageCount(); ++p) {
            QString out = QStringLiteral("<table class=\"page\" id=\"page%1\">\n").arg(p + 1);
            for (const QStringList& cells : prepared_.pageLines(p)) {
                out += QStringLiteral("<tr>");
                // Escaping comes before the line breaks are replaced; the other way round the <br>
                // tags would be escaped and show as text.
                for (const QString& c : cells) out += QStringLiteral("<td>") + c.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</td>");
                out += QStringLiteral("</tr>\n");
            }
            out += QStringLiteral("</table>\n<hr>\n");
            file.write(out);
        }
        file.write(QStringLiteral("</body></html>\n"));
        return file.commit();
    }
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png")) {
        const QFileInfo fi(path);
        const double dpi = 150;
        for (int p = 0; p < PageCount(); ++p) {
            // A single page keeps the given name. With more, raport.png becomes raport_1.png,
            // raport_2.png and so on in the same folder.
            const QString file = PageCount() == 1 ? path
                                                  : fi.dir().filePath(QStringLiteral("%1_%2.%3").arg(fi.completeBaseName()).arg(p + 1).arg(fi.suffix()));
            const QSizeF mm = prepared_.pages[p].sizeMm;
            // At 150 dots per inch a 210 x 297 mm page gives 1240 x 1754 pixels.
            QImage img(qRound(mm.width() * dpi / 25.4), qRound(mm.height() * dpi / 25.4), QImage::Format_RGB32);
            // PaintPage takes its scale from the image's resolution, so this must be set before
            // the painter begins, or the page would not fill the image.
            img.setDotsPerMeterX(qRound(dpi / 0.0254));
            img.setDotsPerMeterY(qRound(dpi / 0.0254));
            // A new QImage holds undefined pixels, and the page paints no background of its own.
            img.fill(Qt::white);
            {
                // The block ends the painter before the image is saved.
                QPainter painter(&img);
                painter.setRenderHint(QPainter::Antialiasing);
                PaintPage(painter, p, QRectF(0, 0, img.width(), img.height()), false);
            }
            if (!img.save(file, nullptr, 90))
                throw ReportError(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(QDir::toNativeSeparators(file)));
        }
        return;
    }
    throw ReportError(QStringLiteral("Nieznany format eksportu \"%1\".").arg(ext));
}

// False means either that the user cancelled, which shows no message, or that printing failed,
// which does.
bool Report::Print(QWidget* parent)
{
    if (prepared_.pages.empty()) PrepareReport();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printMode == PrintMode::Scale ? pdfPaper : layoutOf(prepared_.pages.front()));
    printer.setFromTo(1, PageCount());
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Drukuj"));
    dlg.setMinMax(1, PageCount());
    if (dlg.exec() != QDialog::Accepted) return false;
    if (!PrintTo(printer)) {
        ui::dialogs().error(QStringLiteral("Nie można rozpocząć drukowania."));
        return false;
    }
    return true;
}

bool Report::PrintTo(QPrinter& printer)
{
    if (prepared_.pages.empty()) PrepareReport();
    const bool scale = printMode == PrintMode::Scale;
    // Page sizes of our own count from the paper's corner, so the full page is used. When scaling,
    // the printable area is the target and nothing falls into the printer's margins.
    printer.setFullPage(!scale);
    int from = 1, to = PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The printer counts pages from 1 and includes the last. With 12 pages, a range of 5 to 40
        // prints 5 to 12, and an end below the start prints the start page alone.
        from = std::clamp(printer.fromPage(), 1, PageCount());
        to = std::clamp(printer.toPage(), from, PageCount());
    }
    if (!scale) printer.setPageLayout(layoutOf(prepared_.pages[from - 1]));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // From 1-based and inclusive to 0-based and half open: pages 5 to 12 are passed as 4 and 12.
    paintPages(printer, painter, printer.resolution(), from - 1, to);
    return painter.end();
}

// Prepares the report anew each time, unlike export and printing, which use pages already there.
// True says only that the preview was shown, not that anything was printed.
bool Report::ShowReport(QWidget* parent)
{
    try {
        PrepareReport();
    } catch (const ReportError& e) {
        ui::dialogs().error(e.text());
        return false;
    } catch (const data::DataError& e) {
        // A row in edit whose post was refused: it stays as typed and nothing is printed.
        ui::dialogs().warning(e.text());
        return false;
    }
    ReportPreview preview(*this, parent);
    preview.exec();
    return true;
}

void Report::DesignReport(QWidget* parent)
{
    ReportDesigner designer(*this, parent);
    designer.exec();
}

}  // namespace tarvo::report
