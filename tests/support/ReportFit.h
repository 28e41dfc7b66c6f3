#pragma once
// The texts of a prepared report that do not fit the box they are printed in, as a reader of the
// page finds them: a line or a word wider than its box (less the inner space the painter leaves),
// or wrapped lines taller than the box. Measured as the engine measures, in points at 72 dpi.

#include "platform/report/Report.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

namespace tarvo::test {

inline QStringList CutReportTexts(const report::PreparedReport& r)
{
    constexpr double kPtPerMm = 72.0 / 25.4;
    constexpr double kPadMm = 1.0;    // 0.5 mm each side
    constexpr double kSlackPt = 0.5;  // rounding of the glyphs' advances
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(qRound(72 / 0.0254));
    device.setDotsPerMeterY(qRound(72 / 0.0254));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList cut;
    for (int p = 0; p < int(r.pages.size()); ++p) {
        for (const report::PreparedItem& it : r.pages[size_t(p)].items) {
            if (it.kind != report::PreparedItem::Text || it.text.trimmed().isEmpty() || it.font < 0) continue;
            const QFontMetricsF fm(r.fonts[size_t(it.font)], &device);
            const double width = (it.rect.width() - kPadMm) * kPtPerMm + kSlackPt;
            const double height = it.rect.height() * kPtPerMm + kSlackPt;
            const auto note = [&](const QString& what) {
                cut << QStringLiteral("page %1: \"%2\" %3 (%4 x %5 mm)")
                           .arg(p + 1)
                           .arg(QString(it.text).replace(QLatin1Char('\n'), QLatin1Char('|')), what)
                           .arg(it.rect.width(), 0, 'f', 1)
                           .arg(it.rect.height(), 0, 'f', 1);
            };
            if (it.wrap) {
                bool wide = false;
                for (const QString& word : it.text.split(blanks, Qt::SkipEmptyParts))
                    if (fm.horizontalAdvance(word) > width) wide = true;
                if (wide) {
                    note(QStringLiteral("has a word wider than its box"));
                    continue;
                }
                const QRectF needed = fm.boundingRect(QRectF(0, 0, width, 1e6), int(Qt::TextWordWrap | it.align), it.text);
                if (needed.height() > height) note(QStringLiteral("wraps taller than its box"));
            } else {
                for (const QString& line : it.text.split(QLatin1Char('\n')))
                    if (fm.horizontalAdvance(line) > width) {
                        note(QStringLiteral("is wider than its box"));
                        break;
                    }
            }
        }
    }
    return cut;
}

}  // namespace tarvo::test
