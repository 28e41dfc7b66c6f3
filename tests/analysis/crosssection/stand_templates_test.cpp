// The column captions of the analysis prints, as the report folder ships them: no word of a
// caption is wider than its column, on paper or in the preview, so none of them is broken or cut.

#include "support/TestDatabase.h"

#include "platform/report/Report.h"
#include "platform/report/ReportTemplate.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tarvo;

namespace {

// The words of the captions that do not fit their columns: "caption: word needs x mm of y".
QStringList wordsWiderThanTheirColumns(const QString& file)
{
    report::Report r;
    EXPECT_TRUE(r.LoadFromFile(test::sourceDir() + QStringLiteral("/reports/") + file)) << file.toStdString();
    const report::ReportTemplate& t = r.Template();
    QStringList out;
    if (!t.columnHeader) return out;
    for (const report::ReportObject& o : t.columnHeader->objects) {
        if (o.kind != report::ReportObject::Text || o.widthPx || o.textSource) continue;
        QString caption;
        bool literal = true;
        for (const report::TextSegment& s : o.segments) {
            if (s.expr) literal = false;
            caption += s.literal;
        }
        if (!literal || caption.trimmed().isEmpty()) continue;
        QFont font(o.fontFamily.isEmpty() ? t.page.fontFamily : o.fontFamily);
        font.setPointSizeF(o.fontSize > 0 ? o.fontSize : t.page.fontSize);
        font.setBold(o.bold);
        font.setKerning(false);
        // Half a millimetre stays empty at each edge of a text.
        const double room = o.geometry.width() - 1.0;
        // The paper's resolution and the screen's, whose hinting makes letters wider.
        for (const int dpi : {72, 96}) {
            QImage device(1, 1, QImage::Format_ARGB32);
            device.setDotsPerMeterX(qRound(dpi / 0.0254));
            device.setDotsPerMeterY(qRound(dpi / 0.0254));
            const QFontMetricsF metrics(font, &device);
            const QStringList words = o.wrap ? caption.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                             : QStringList{caption.simplified()};
            for (const QString& w : words) {
                const double needs = metrics.horizontalAdvance(w) * 25.4 / dpi;
                if (needs > room)
                    out << QStringLiteral("%1 at %2 dpi: %3 needs %4 mm of %5").arg(caption.simplified()).arg(dpi).arg(w).arg(needs, 0, 'f', 1).arg(room);
            }
        }
    }
    return out;
}

}  // namespace

TEST(AnalysisTemplates, EveryColumnCaptionFitsItsColumn)
{
    for (const char* file : {"Analiza/StanDKP.fr3", "Analiza/StanDPB.fr3", "Analiza/StanDKPPrz.fr3", "Analiza/StanDPBPrz.fr3", "Analiza/HistP.fr3"})
        EXPECT_EQ(wordsWiderThanTheirColumns(QLatin1String(file)).join(QStringLiteral("; ")).toStdString(), "") << file;
}
