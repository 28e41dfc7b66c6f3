#pragma once
// A report template as read from its XML file (format: reports/README.md). Geometry is in
// millimetres, font sizes in points. Reading checks size, nesting and every name, so that a
// bad file gives one clear Polish error naming it and the report keeps what it had.
#include "platform/report/Expression.h"
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <optional>
#include <vector>

namespace tarvo::report {

inline constexpr qint64 kMaxTemplateBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
inline constexpr int kMaxElementDepth = 32;
inline constexpr int kMaxElements = 100000;
inline constexpr int kMaxDataNesting = 8;

// Part of a text object: literal text, or an expression written in [brackets].
struct TextSegment {
    QString literal;
    ExprPtr expr;
};

struct ReportObject {
    enum Kind { Text, Line, Rect, Image };
    enum Frame : quint8 { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };
    Kind kind = Text;
    QRectF geometry;            // Line: from topLeft to bottomRight
    ExprPtr visible;            // none: always shown
    // Width in pixels at 96 dpi, evaluated each time the object is placed; none: the geometry's.
    ExprPtr widthPx;
    // Text
    std::vector<TextSegment> segments;
    // The content as text with [expressions], given by this expression evaluated once per
    // preparation; Null or '' prints nothing. None: `segments`.
    ExprPtr textSource;
    QString fontFamily;         // empty: the page's font
    double fontSize = 0;        // 0: the page's size
    // The size in points given by this expression (a number, or a text holding one), evaluated once
    // per preparation where the object is first placed; anything else, or a size below 1, leaves
    // `fontSize`. None: `fontSize`.
    ExprPtr sizeSource;
    double sizeDelta = 0;       // points added to what `sizeSource` gives (the report's font change)
    bool bold = false, italic = false, underline = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    bool stretch = false;       // grows the band to fit its wrapped text
    QString format;             // number picture for numeric values, e.g. "### ### ### ### ##0.00"
    QString dateFormat;         // empty: dd.MM.yyyy
    quint8 frame = 0;
    double lineWidth = 0.2;     // frames, lines and rectangles
    QColor color = Qt::black;
    QColor fill;                // invalid: none
    // Image
    QImage image;
    // Kept by the engine for one preparation: whether the object shows and how wide it is, where
    // the expressions that say so give the same wherever they are asked (steady).
    struct Look {
        quint64 preparation = 0;
        bool shownKept = false, widthKept = false;
        bool shown = true;
        double width = 0;
    };
    mutable Look look;
};

struct Band {
    double height = 0;
    ExprPtr visible;
    // The objects stand side by side from the first one's left edge, in their order: a hidden one
    // leaves no gap. Lines keep their own place.
    bool across = false;
    std::vector<ReportObject> objects;
};

struct GroupBand {
    ExprPtr condition;          // a new group starts where its value changes
    // Or: the condition's text, given by this expression evaluated once per preparation; Null or
    // '' makes all rows one group.
    ExprPtr conditionText;
    bool newPage = false;       // each group after the first starts a page
    bool repeatHeader = false;  // header printed again at the top of every page the group spans
    std::optional<Band> header, footer;
};

// A cross table over the rows of a dataset: a line per value of `row`, a column per value of
// `column` (both in the order they first appear), each column holding one or more cell values
// (added up where several rows meet in one cell); optional totals. Columns that do not fit the
// page's width continue on further pages, the row titles printed again; a line that does not fit
// the page goes to the next one under the column titles printed again.
struct CrossCell {
    ExprPtr value;
    QString title;  // the sub-column's title when a column holds several values
};
// A further title column of a line, after the row title: its value on the line's first row.
struct CrossRowField {
    ExprPtr value;
    QString title;
    double width = 25;
};
struct CrossTab {
    ExprPtr row, column;
    ExprPtr rowKey;              // what makes a line, when the titles may repeat; none: the row title
    ExprPtr rowBold;             // on the line's first row: the line prints bold
    ExprPtr visible;             // false: the table and its header are left out
    std::vector<CrossRowField> rowFields;
    std::vector<CrossCell> cells;
    QString rowCaption;          // the title of the row-title column
    double rowWidth = 60;        // the row-title column
    double columnWidth = 25;     // one cell value
    double height = 5;           // a line at least (row titles wrap and make it taller)
    double headerHeight = 6;     // a line of column titles
    bool rowTotals = false;      // a column "Razem" at the end of every line
    bool columnTotals = false;   // a line "Razem" at the end of the table
    bool newPage = false;        // the table starts a page
    bool sortColumns = false;    // columns in the order of their titles, not as the rows bring them
    ExprPtr fontSize;            // points, evaluated once per table; none: the page's size
    ExprPtr format;              // number picture of the cells, evaluated once; none: the money picture
    std::optional<Band> header;  // printed before the table on its first page
};

struct DataBand {
    QString name;
    QString dataset;            // name of a dataset link bound to the report
    QStringList masterFields;   // detail rows: these fields of the enclosing band's dataset ...
    QStringList detailFields;   // ... equal these fields of this one
    std::vector<GroupBand> groups;  // outermost first
    std::optional<Band> header, footer;
    Band row;
    std::vector<DataBand> details;
    std::optional<CrossTab> cross;  // a cross table over `dataset` instead of the bands above
};

struct PageSetup {
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 9;
    QSizeF sizeMm() const;
};

struct ReportTemplate {
    QString title;
    PageSetup page;
    std::optional<Band> reportTitle, pageHeader, columnHeader, pageFooter, summary;
    std::vector<DataBand> data;

    // Adds delta points to every text object (the size stays at least 1 point).
    void changeFontSize(int delta);
};

// Reads a template. `displayName` names the file in messages; images are read only from inside
// `baseDir`. Throws ReportError.
ReportTemplate parseTemplate(const QByteArray& xml, const QString& displayName, const QString& baseDir);

// Splits text with [expressions] into segments; "[[" is a literal "[". Throws ReportError.
std::vector<TextSegment> parseTextSegments(const QString& text);

}  // namespace tarvo::report
