// Painting prepared pages: PDF files, the printer and the preview all go through PaintPage.
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DialogService.h"
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace tarvo::report {

namespace {

QPageLayout layoutOf(const PreparedPage& p)
{
    QSizeF portrait = p.sizeMm;
    if (p.orientation == QPageLayout::Landscape) portrait.transpose();
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), p.orientation, QMarginsF());
}

}  // namespace

void Report::PaintPage(QPainter& painter, int page, const QRectF& target, bool scaleToTarget) const
{
    const PreparedPage& pp = prepared_.pages.at(page);
    const double deviceDpi = painter.device()->logicalDpiY();
    double pxPerMm = painter.device()->logicalDpiX() / 25.4;
    if (scaleToTarget)
        pxPerMm = std::min(target.width() / pp.sizeMm.width(), target.height() / pp.sizeMm.height());
    // Fonts are sized in points, which the device turns into pixels at its own resolution.
    const double fontScale = pxPerMm / (deviceDpi / 25.4);
    const QPointF o = target.topLeft();
    auto map = [&](const QRectF& r) {
        return QRectF(o.x() + r.left() * pxPerMm, o.y() + r.top() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };
    auto pen = [&](const PreparedItem& it) {
        QPen p(it.color);
        p.setWidthF(std::max(0.0, double(it.lineWidth) * pxPerMm));
        return p;
    };
    auto frame = [&](const PreparedItem& it, const QRectF& r) {
        if (!it.frame || it.lineWidth <= 0) return;
        painter.setPen(pen(it));
        if (it.frame & ReportObject::FrameTop) painter.drawLine(r.topLeft(), r.topRight());
        if (it.frame & ReportObject::FrameBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
        if (it.frame & ReportObject::FrameLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
        if (it.frame & ReportObject::FrameRight) painter.drawLine(r.topRight(), r.bottomRight());
    };
    int currentFont = -1;
    for (const PreparedItem& it : pp.items) {
        switch (it.kind) {
        case PreparedItem::Text: {
            const QRectF r = map(it.rect);
            if (it.fill.isValid()) painter.fillRect(r, it.fill);
            if (it.font != currentFont) {
                QFont f = prepared_.fonts[it.font];
                f.setPointSizeF(f.pointSizeF() * fontScale);
                painter.setFont(f);
                currentFont = it.font;
            }
            painter.setPen(it.color);
            // A little inner space so that framed text does not touch its frame.
            const double pad = 0.5 * pxPerMm;
            painter.drawText(r.adjusted(pad, 0, -pad, 0), int(it.align) | (it.wrap ? Qt::TextWordWrap : 0), it.text);
            frame(it, r);
            break;
        }
        case PreparedItem::Line: {
            const QRectF r = map(it.rect);
            painter.setPen(pen(it));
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
            painter.drawImage(map(it.rect), prepared_.images[it.image]);
            break;
        }
    }
}

void Report::ExportPdf(const QString& path)
{
    if (prepared_.pages.empty()) PrepareReport();
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Tarvo"));
    writer.setTitle(tpl_.title.isEmpty() ? QFileInfo(fileName_).completeBaseName() : tpl_.title);
    const bool scale = printMode == PrintMode::Scale;
    auto layoutFor = [&](int i) {
        if (scale) return pdfPaper;
        if (prepared_.pages.empty()) return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        return layoutOf(prepared_.pages[i]);
    };
    writer.setPageLayout(layoutFor(0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(QDir::toNativeSeparators(path)));
    for (int i = 0; i < PageCount(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutFor(i));
            writer.newPage();
        }
        const QRectF target = scale ? QRectF(writer.pageLayout().paintRectPixels(writer.resolution()))
                                    : QRectF(0, 0, writer.width(), writer.height());
        PaintPage(painter, i, target, scale);
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("Nie można zapisać pliku \"%1\".").arg(QDir::toNativeSeparators(path)));
}

bool Report::Print(QWidget* parent)
{
    if (prepared_.pages.empty()) PrepareReport();
    if (prepared_.pages.empty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutOf(prepared_.pages.front()));
    printer.setFromTo(1, PageCount());
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Drukuj"));
    dlg.setMinMax(1, PageCount());
    if (dlg.exec() != QDialog::Accepted) return false;
    const bool scale = printMode == PrintMode::Scale;
    printer.setFullPage(!scale);
    int from = 1, to = PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = std::min(printer.toPage(), PageCount());
    }
    if (!scale) printer.setPageLayout(layoutOf(prepared_.pages[from - 1]));
    QPainter painter;
    if (!painter.begin(&printer)) {
        ui::dialogs().error(QStringLiteral("Nie można rozpocząć drukowania."));
        return false;
    }
    for (int i = from - 1; i < to; ++i) {
        if (i > from - 1) {
            if (!scale) printer.setPageLayout(layoutOf(prepared_.pages[i]));
            printer.newPage();
        }
        const QRectF target = scale ? QRectF(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size())
                                    : QRectF(0, 0, printer.width(), printer.height());
        PaintPage(painter, i, target, scale);
    }
    painter.end();
    return true;
}

bool Report::ShowReport(QWidget* parent)
{
    try {
        PrepareReport();
    } catch (const ReportError& e) {
        ui::dialogs().error(e.text());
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
