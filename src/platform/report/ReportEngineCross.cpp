// The report engine's cross tables: lines and columns in the order they first appear, their totals,
// the columns continued on further pages with the row titles.
#include "platform/report/ReportEngine.h"

#include "platform/data/NumberFormat.h"
#include <QRegularExpression>
#include <algorithm>

namespace tarvo::report {

// Prints a band as a cross table: one pass over the rows builds a grid of values by line and
// column, then sorting and totals extend it, then every text is fitted, and only then are cells
// drawn. The order matters, because totals need the finished columns and the line heights need
// every cell of a line, including those that land on later pages. Drawing goes page by page of
// columns, each slice of columns repeating all the lines with their titles. The grid and the fits
// are local; what is shared with the engine is the height y_, the scopes and the prepared pages.
void Engine::printCross(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows)
{
    const CrossTab& x = *d.cross;
    if (x.visible) {
        // The condition may read fields, so the first row stands for the whole table; with no rows
        // it is evaluated wherever the dataset stands.
        if (!rows.empty()) ds->MoveToIndex(rows.front());
        if (!toBool(evaluate(*x.visible, *this))) return;
    }
    // A page is started only when something already stands in the body of this one, so no blank
    // page comes out.
    if (x.newPage && y_ > bodyStart_ + 1e-6) newPage();
    scopes_.push_back(Scope{&d, ds, &rows, 0, int(rows.size()), {}});
    // The scope is taken off on every way out, including the early return for no rows and an
    // exception from an expression.
    struct Pop {
        std::vector<Scope>& s;
        ~Pop() { s.pop_back(); }
    } pop{scopes_};
    if (x.header) place(*x.header, &scopes_.back());
    // With no rows the band's header has already been printed; only the grid is left out.
    if (rows.empty()) return;

    // The cells' look, evaluated once.
    ReportObject proto;
    proto.frame = ReportObject::FrameAll;
    proto.wrap = true;
    if (x.fontSize) {
        if (!rows.empty()) ds->MoveToIndex(rows.front());
        proto.fontSize = std::clamp(evaluate(*x.fontSize, *this).toDouble(), 1.0, 200.0);
    }
    if (x.format) proto.format = evaluate(*x.format, *this).toString();
    ReportObject bold = proto;
    bold.bold = true;

    // Lines and columns in the order they first appear; a cell adds up the rows that meet in it.
    const int nc = int(x.cells.size());
    const int nf = int(x.rowFields.size());
    QStringList lineKeys, columnKeys;
    QHash<QString, int> lineIndex, columnIndex;
    std::vector<std::vector<QVariant>> values;  // [line][column * nc + cell]
    std::vector<QStringList> lineFields;        // [line][field]: the further title columns
    std::vector<bool> lineBold;
    for (int r : rows) {
        ds->MoveToIndex(r);
        const QString title = formatValue(evaluate(*x.row, *this), proto);
        // Rows join a line by this key, so two lines may carry the same title when their keys
        // differ. Title, further title columns and boldness come from the first row of the line;
        // later rows only add to its cells.
        const QString lk = x.rowKey ? formatValue(evaluate(*x.rowKey, *this), ReportObject()) : title;
        const QString ck = formatValue(evaluate(*x.column, *this), ReportObject());
        auto li = lineIndex.constFind(lk);
        if (li == lineIndex.cend()) {
            li = lineIndex.insert(lk, int(lineKeys.size()));
            lineKeys << title;
            // A new line gets room for the columns known so far, and a new column below widens
            // every line, so all lines stay the same length. Columns are added at the end, which
            // keeps earlier cell positions valid.
            values.emplace_back(size_t(columnKeys.size() * nc));
            QStringList fields;
            for (const CrossRowField& f : x.rowFields) fields << formatValue(evaluate(*f.value, *this), proto);
            lineFields.push_back(fields);
            lineBold.push_back(x.rowBold && toBool(evaluate(*x.rowBold, *this)));
        }
        auto ci = columnIndex.constFind(ck);
        if (ci == columnIndex.cend()) {
            ci = columnIndex.insert(ck, int(columnKeys.size()));
            columnKeys << ck;
            for (auto& line : values) line.resize(size_t(columnKeys.size() * nc));
        }
        // Taken only after both the line and the column exist: adding either may move the storage
        // this reference points into.
        std::vector<QVariant>& line = values[size_t(*li)];
        for (int k = 0; k < nc; ++k) {
            const QVariant v = evaluate(*x.cells[size_t(k)].value, *this);
            QVariant& cell = line[size_t(*ci * nc + k)];
            // The first value is stored as it is, so a cell met by a single row may keep a text;
            // adding starts with the second value. With two values a column, the second value of
            // column 3 (counted from 0) is at 3 * 2 + 1 = 7.
            cell = cell.isNull() ? v : addNumbers(cell, v);
        }
    }
    if (x.sortColumns) {
        // Titles that are numbers (years) compare as numbers, others as texts.
        std::vector<int> order(size_t(columnKeys.size()));
        for (int c = 0; c < int(order.size()); ++c) order[size_t(c)] = c;
        // Numbers come before texts: "10", "A", "9" become "9", "10", "A". Titles equal as
        // numbers, such as "1" and "1.0", keep the order in which they appeared, as the sort is
        // stable.
        const auto before = [&](int a, int b) {
            bool na = false, nb = false;
            const double da = columnKeys[a].toDouble(&na), db = columnKeys[b].toDouble(&nb);
            if (na && nb) return da < db;
            if (na != nb) return na;
            return columnKeys[a].compare(columnKeys[b]) < 0;
        };
        std::stable_sort(order.begin(), order.end(), before);
        QStringList sortedKeys;
        for (int c : order) sortedKeys << columnKeys[c];
        for (auto& line : values) {
            std::vector<QVariant> sorted(line.size());
            // Each column moves with all its values. With order {2, 0, 1} and two values a column,
            // places 0 and 1 take the old 4 and 5. The positions in columnIndex are those before
            // the sort, so it must not be used from here on.
            for (size_t c = 0; c < order.size(); ++c)
                for (int k = 0; k < nc; ++k) sorted[c * size_t(nc) + size_t(k)] = line[size_t(order[c] * nc + k)];
            line = std::move(sorted);
        }
        columnKeys = sortedKeys;
    }
    // Counted before the totals column is added, so that a line's total does not take itself in.
    // That column is added after the sort and therefore stays last.
    const int dataColumns = int(columnKeys.size());
    if (x.rowTotals) {
        columnKeys << QStringLiteral("Razem");
        for (auto& line : values) {
            line.resize(size_t(columnKeys.size() * nc));
            for (int k = 0; k < nc; ++k) {
                QVariant sum;
                for (int c = 0; c < dataColumns; ++c) sum = addNumbers(sum, line[size_t(c * nc + k)]);
                line[size_t(dataColumns * nc + k)] = sum;
            }
        }
    }
    // Comes after the line totals, so the totals line also adds up the totals column and its last
    // cells hold the grand total.
    if (x.columnTotals) {
        std::vector<QVariant> total(size_t(columnKeys.size() * nc));
        for (const auto& line : values)
            for (size_t i = 0; i < total.size(); ++i) total[i] = addNumbers(total[i], line[i]);
        lineKeys << QStringLiteral("Razem");
        values.push_back(std::move(total));
        lineFields.emplace_back();
        // Blank titles keep one entry for each title column, as the loops below index every line's
        // fields up to nf.
        for (int f = 0; f < nf; ++f) lineFields.back() << QString();
        lineBold.push_back(true);
    }
    // The row title and the further title columns, on every page.
    double titlesWidth = x.rowWidth;
    for (const CrossRowField& f : x.rowFields) titlesWidth += f.width;

    // Columns per page, the row titles taking their width on every page.
    const double usable = pageSize_.width() - t_.page.margins.left() - t_.page.margins.right() - titlesWidth;
    // With 180 mm usable and two values of 20 mm a column, 180 / 40 = 4.5 gives 4 columns. The
    // small addition keeps an exact fit from losing a column to rounding. At least one column is
    // taken even if it is too wide, or the loop over the pages would not advance.
    const int perPage = std::max(1, int(usable / (x.columnWidth * nc) + 1e-6));
    const int titleFont = fontFor(proto), boldFont = fontFor(bold);
    struct CellFit {
        int font;
        bool wrap;
    };
    // Draws at the current y_ and does not move it, so the callers advance y_ once a whole line is
    // drawn. The left edge is counted from the page margin, and the last page is looked up on each
    // call, so cells follow a page break.
    const auto cell = [&](double left, double width, double height, const QString& text, Qt::Alignment align, CellFit f) {
        PreparedItem it;
        it.kind = PreparedItem::Text;
        it.rect = QRectF(t_.page.margins.left() + left, y_, width, height);
        it.font = f.font;
        it.align = align | Qt::AlignVCenter;
        it.wrap = f.wrap;
        it.frame = ReportObject::FrameAll;
        it.lineWidth = float(proto.lineWidth);
        it.color = QColor(Qt::black);
        it.text = text;
        out_.pages.last().items.push_back(std::move(it));
    };
    // A cell value held as text that is a plain number takes the number picture too.
    const auto cellText = [&proto, this](const QVariant& v) {
        if (!proto.format.isEmpty() && v.typeId() == QMetaType::QString) {
            // Matches "-12,5" or " 7 " but not "1 234" or "12 kg"; such texts, and those that do
            // not parse, are printed through formatValue.
            static const QRegularExpression plain(QStringLiteral("^\\s*-?[0-9]+([.,][0-9]+)?\\s*$"));
            if (plain.match(v.toString()).hasMatch())
                if (const auto d = Decimal::parse(v.toString(), 4)) return data::formatNumber(*d, proto.format);
        }
        return formatValue(v, proto);
    };
    // Every cell set into its box as a text is (titles wrap, figures print smaller when they do
    // not fit); a line is as tall as its tallest cell needs, the same on every page of columns,
    // and so is each line of column titles.
    const double padded = setter_.lineHeight(out_.fonts[size_t(titleFont)]) + 1.0;
    // The height passed in only grows, so calling this for each cell of a line leaves the height
    // of the tallest. The font and wrapping returned are kept and used again when the cell is
    // drawn.
    const auto fitCell = [&](const QString& text, double width, int font, bool wrap, double& height) {
        const Fitted f = fit(font, width, 0, wrap, text);
        if (f.height > 0) height = std::max(height, f.height + 0.5);
        return CellFit{f.font, f.wrap};
    };
    // Includes the totals column, unlike dataColumns.
    const int dataColumnsShown = int(columnKeys.size());
    std::vector<double> lineHeights(size_t(lineKeys.size()), std::max(x.height, padded));
    std::vector<std::vector<CellFit>> titleFits(size_t(lineKeys.size())), valueFits(size_t(lineKeys.size()));
    std::vector<std::vector<QString>> valueTexts(size_t(lineKeys.size()));
    for (int l = 0; l < int(lineKeys.size()); ++l) {
        // True for lines made bold by the rowBold condition as well as for the totals line.
        const bool totals = lineBold[size_t(l)];
        double& h = lineHeights[size_t(l)];
        auto& titles = titleFits[size_t(l)];
        titles.push_back(fitCell(lineKeys[l], x.rowWidth, totals ? boldFont : titleFont, true, h));
        // A figure among the title columns keeps to one line, as the cells' figures do.
        for (int f = 0; f < nf; ++f) {
            const QString& text = lineFields[size_t(l)][f];
            titles.push_back(fitCell(text, x.rowFields[size_t(f)].width, totals ? boldFont : titleFont, !isFigure(text), h));
        }
        auto& texts = valueTexts[size_t(l)];
        auto& fits = valueFits[size_t(l)];
        for (int c = 0; c < dataColumnsShown; ++c)
            for (int k = 0; k < nc; ++k) {
                const bool total = totals || (x.rowTotals && c == dataColumnsShown - 1);
                texts.push_back(cellText(values[size_t(l)][size_t(c * nc + k)]));
                fits.push_back(fitCell(texts.back(), x.columnWidth, total ? boldFont : titleFont, false, h));
            }
    }
    // Column titles: the first line holds the columns' keys, the second (with several values a
    // column) their values' titles; the row caption and the title columns span both.
    double keysHeight = x.headerHeight, titlesHeight = nc > 1 ? x.headerHeight : 0, spanHeight = 0;
    const CellFit captionFit = fitCell(x.rowCaption, x.rowWidth, boldFont, true, spanHeight);
    std::vector<CellFit> fieldTitleFits, keyFits, subTitleFits;
    for (const CrossRowField& f : x.rowFields) fieldTitleFits.push_back(fitCell(f.title, f.width, boldFont, true, spanHeight));
    for (const QString& key : columnKeys) keyFits.push_back(fitCell(key, nc * x.columnWidth, boldFont, true, keysHeight));
    if (nc > 1)
        for (const CrossCell& c : x.cells) subTitleFits.push_back(fitCell(c.title, x.columnWidth, boldFont, true, titlesHeight));
    // The spanning titles may need more than the lines beside them, and the last of those takes
    // the difference: 8 + 8 against 20 makes the second 12, or with one value a column the only
    // line becomes 20.
    if (spanHeight > keysHeight + titlesHeight) {
        if (nc > 1) titlesHeight = spanHeight - keysHeight;
        else keysHeight = spanHeight;
    }
    const double headerHeight = keysHeight + titlesHeight;
    for (int from = 0; from < int(columnKeys.size()); from += perPage) {
        const int to = std::min(int(columnKeys.size()), from + perPage);
        if (from > 0) newPage();
        const auto header = [&] {
            // The second test stops a header taller than the page from starting pages in vain: on
            // a fresh page it is printed all the same.
            if (y_ + headerHeight > bodyLimit() + 1e-6 && y_ > bodyStart_ + 1e-6) newPage();
            cell(0, x.rowWidth, headerHeight, x.rowCaption, Qt::AlignLeft, captionFit);
            double fieldLeft = x.rowWidth;
            for (int f = 0; f < nf; ++f) {
                cell(fieldLeft, x.rowFields[size_t(f)].width, headerHeight, x.rowFields[size_t(f)].title, Qt::AlignHCenter,
                     fieldTitleFits[size_t(f)]);
                fieldLeft += x.rowFields[size_t(f)].width;
            }
            for (int c = from; c < to; ++c) {
                const double left = titlesWidth + (c - from) * nc * x.columnWidth;
                cell(left, nc * x.columnWidth, keysHeight, columnKeys[c], Qt::AlignHCenter, keyFits[size_t(c)]);
                if (nc > 1)
                    for (int k = 0; k < nc; ++k) {
                        // The value titles stand below the column key; y_ is lowered for this one
                        // cell and put back, so the next key is drawn at the top again.
                        y_ += keysHeight;
                        cell(left + k * x.columnWidth, x.columnWidth, titlesHeight, x.cells[size_t(k)].title, Qt::AlignHCenter,
                             subTitleFits[size_t(k)]);
                        y_ -= keysHeight;
                    }
            }
            y_ += headerHeight;
        };
        header();
        for (int l = 0; l < int(lineKeys.size()); ++l) {
            const double h = lineHeights[size_t(l)];
            // A line is never split. One too tall for the space left moves to a new page under a
            // repeated header, and is printed there even if it still does not fit.
            if (y_ + h > bodyLimit() + 1e-6 && y_ > bodyStart_ + 1e-6) {
                newPage();
                header();
            }
            const auto& titles = titleFits[size_t(l)];
            cell(0, x.rowWidth, h, lineKeys[l], Qt::AlignLeft, titles[0]);
            double fieldLeft = x.rowWidth;
            for (int f = 0; f < nf; ++f) {
                const QString& text = lineFields[size_t(l)][f];
                cell(fieldLeft, x.rowFields[size_t(f)].width, h, text, isFigure(text) ? Qt::AlignRight : Qt::AlignLeft,
                     titles[size_t(f) + 1]);
                fieldLeft += x.rowFields[size_t(f)].width;
            }
            for (int c = from; c < to; ++c)
                for (int k = 0; k < nc; ++k) {
                    // The place on the page counts from the first column of this slice, while the
                    // index below counts over all columns. With from = 4, c = 5, k = 1 and two
                    // values a column, the cell stands 3 widths after the titles but is read at
                    // 11.
                    const double left = titlesWidth + ((c - from) * nc + k) * x.columnWidth;
                    const size_t at = size_t(c * nc + k);
                    cell(left, x.columnWidth, h, valueTexts[size_t(l)][at], Qt::AlignRight, valueFits[size_t(l)][at]);
                }
            y_ += h;
        }
    }
}

// A number as a picture prints it ("1 234,50", "-7").
bool Engine::isFigure(const QString& text)
{
    // Digits may be grouped by plain or no-break spaces. An empty text does not match, so the
    // blank title cells of the totals line are aligned left.
    static const QRegularExpression number(QStringLiteral("^-?[0-9 \u00A0\u202F]+([.,][0-9]+)?$"));
    return number.match(text).hasMatch();
}

}  // namespace tarvo::report
