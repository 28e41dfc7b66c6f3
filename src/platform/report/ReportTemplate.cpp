/*
 * Turns the XML of a print template into a ReportTemplate, and offers a few operations on the
 * result. parseTemplate() runs Loader in two steps: readTree() builds a tree of elements under
 * size, count and depth limits, then interpret() walks it and fills pages, bands, data and
 * objects. Expressions and bracketed texts are parsed on the way, so a syntax error in them
 * surfaces at load time. Problems leave as ReportError through Loader::fail(), which adds the
 * template's name and, where known, the line. changeFontSize() later walks the same band structure
 * to alter text sizes.
 */
#include "platform/report/ReportTemplate.h"
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <functional>
#include <memory>

namespace tarvo::report {
namespace {

// A small element tree: the XML is read whole first, with the limits, then interpreted.
struct Element {
    // Element and attribute names are lowered while reading, so the comparisons further down use
    // lower case only and the template may use either.
    QString name;  // lower case
    QHash<QString, QString> attrs;  // names lower case
    QString text;
    // Line the reader had reached at the start tag, kept so that interpretation errors can still
    // point into the file after the reader is gone.
    qint64 line = 0;
    std::vector<std::unique_ptr<Element>> children;
};

// Holds just the name for messages and the folder for images; all results are returned. Every
// reading method either returns a complete value or throws, so no half-read template reaches the
// caller.
class Loader {
public:
    Loader(const QString& displayName, const QString& baseDir) : file_(displayName), baseDir_(baseDir) {}

    [[noreturn]] void fail(const QString& what, qint64 line = 0) const
    {
        if (line > 0)
            throw ReportError(QStringLiteral("Błąd w szablonie wydruku \"%1\" (wiersz %2): %3").arg(file_).arg(line).arg(what));
        throw ReportError(QStringLiteral("Błąd w szablonie wydruku \"%1\": %2").arg(file_, what));
    }

    // Keeps the chain of open elements on a stack whose top is the current parent. Nothing is
    // interpreted here: unknown names pass and are rejected later, when the context is known.
    std::unique_ptr<Element> readTree(const QByteArray& xml)
    {
        // Checked before parsing, so an oversized file costs no tree building.
        if (xml.size() > kMaxTemplateBytes) fail(QStringLiteral("plik jest zbyt duży (%1 bajtów).").arg(xml.size()));
        if (xml.trimmed().isEmpty()) fail(QStringLiteral("plik jest pusty."));
        QXmlStreamReader r(xml);
        std::unique_ptr<Element> root;
        std::vector<Element*> stack;
        int count = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                if (++count > kMaxElements) fail(QStringLiteral("zbyt wiele elementów."));
                // The stack holds the open ancestors of the new element, so a size equal to the
                // limit means this one would lie a level too deep. The cap also bounds the
                // recursion that frees the tree.
                if (int(stack.size()) >= kMaxElementDepth) fail(QStringLiteral("zbyt głębokie zagnieżdżenie elementów."), r.lineNumber());
                auto e = std::make_unique<Element>();
                e->name = r.name().toString().toLower();
                e->line = r.lineNumber();
                // If two names differ only in case, the later attribute replaces the earlier one.
                for (const auto& a : r.attributes()) e->attrs.insert(a.name().toString().toLower(), a.value().toString());
                // The address stays valid after the move, since the element lives on the heap and
                // only its owner changes, even when the parent's child list reallocates.
                Element* raw = e.get();
                if (stack.empty()) {
                    if (root) fail(QStringLiteral("więcej niż jeden element główny."), r.lineNumber());
                    root = std::move(e);
                } else {
                    stack.back()->children.push_back(std::move(e));
                }
                stack.push_back(raw);
            } else if (r.isEndElement()) {
                stack.pop_back();
            } else if (r.isCharacters() && !stack.empty()) {
                // Character data can arrive in several pieces, for example around a comment or a
                // child, so it is appended rather than assigned.
                stack.back()->text += r.text();
            } else if (r.isDTD() || r.isEntityReference()) {
                fail(QStringLiteral("deklaracje DTD i encje nie są dozwolone."), r.lineNumber());
            }
        }
        // The loop also ends on a parse error, so this test has to come before the tree is used; a
        // file cut off in the middle is caught here.
        if (r.hasError()) fail(QStringLiteral("niepoprawny XML: %1").arg(r.errorString()), r.lineNumber());
        if (!root) fail(QStringLiteral("plik jest pusty."));
        return root;
    }

    // Bands may come in any order, as each has its own slot. Data and crosstab elements share one
    // list and keep the order they have in the file.
    ReportTemplate interpret(const Element& root)
    {
        if (root.name != QLatin1String("report")) fail(QStringLiteral("elementem głównym musi być <report>."), root.line);
        ReportTemplate t;
        checkAttrs(root, {"title"});
        // The attribute is a plain string, while the child element of the same name is a band
        // stored in reportTitle.
        t.title = root.attrs.value(QStringLiteral("title"));
        for (const auto& c : root.children) {
            const Element& e = *c;
            if (e.name == QLatin1String("page")) readPage(e, t.page);
            else if (e.name == QLatin1String("title")) setOnce(t.reportTitle, e);
            else if (e.name == QLatin1String("pageheader")) setOnce(t.pageHeader, e);
            else if (e.name == QLatin1String("columnheader")) setOnce(t.columnHeader, e);
            else if (e.name == QLatin1String("pagefooter")) setOnce(t.pageFooter, e);
            else if (e.name == QLatin1String("summary")) setOnce(t.summary, e);
            else if (e.name == QLatin1String("data")) t.data.push_back(readData(e, 1));
            else if (e.name == QLatin1String("crosstab")) t.data.push_back(readCross(e));
            else fail(QStringLiteral("nieznany element <%1>.").arg(e.name), e.line);
        }
        return t;
    }

private:
    // Refuses names outside the list, so a misspelt attribute is reported instead of silently
    // leaving a default in force. An attribute added to a reader must be added to its list too.
    void checkAttrs(const Element& e, std::initializer_list<const char*> allowed) const
    {
        for (auto it = e.attrs.cbegin(); it != e.attrs.cend(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == QLatin1String(a);
            if (!ok) fail(QStringLiteral("nieznany atrybut \"%1\" elementu <%2>.").arg(it.key(), e.name), e.line);
        }
    }

    // A missing attribute returns def without the range check, so def may lie outside min and max:
    // the text object's "size" uses 0 for "not given" although the smallest accepted value is 1.
    double number(const Element& e, const char* attr, double def, double min = -10000, double max = 10000) const
    {
        const QString key = QLatin1String(attr);
        if (!e.attrs.contains(key)) return def;
        bool ok = false;
        QString s = e.attrs.value(key).trimmed();
        // Accepts a decimal comma: "12,5" reads as 12.5. Thousands separators do not work, as
        // "1,234.5" turns into "1.234.5" and fails.
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        const double v = s.toDouble(&ok);
        if (!ok || v < min || v > max)
            fail(QStringLiteral("atrybut \"%1\" elementu <%2> ma złą wartość \"%3\".").arg(key, e.name, e.attrs.value(key)), e.line);
        return v;
    }

    // A present but empty attribute is an error, not false; only a missing one gives the default.
    bool flag(const Element& e, const char* attr, bool def = false) const
    {
        const QString key = QLatin1String(attr);
        if (!e.attrs.contains(key)) return def;
        const QString v = e.attrs.value(key).trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes")) return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no")) return false;
        fail(QStringLiteral("atrybut \"%1\" elementu <%2> ma złą wartość \"%3\".").arg(key, e.name, e.attrs.value(key)), e.line);
    }

    // Returns null when the attribute is missing, which callers use to tell whether a required
    // expression was given.
    ExprPtr expr(const Element& e, const char* attr) const
    {
        const QString key = QLatin1String(attr);
        if (!e.attrs.contains(key)) return nullptr;
        QString s = e.attrs.value(key).trimmed();
        // The value may be written bare or in [brackets] like text.
        if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']'))) s = s.mid(1, s.size() - 2);
        try {
            return parseExpression(s);
        } catch (const ReportError& err) {
            // The expression parser knows nothing of the XML, so its error is thrown again with
            // the element's line.
            fail(err.text(), e.line);
        }
    }

    void readPage(const Element& e, PageSetup& p)
    {
        checkAttrs(e, {"size", "orientation", "left", "top", "right", "bottom", "font", "fontsize"});
        const QString size = e.attrs.value(QStringLiteral("size"), QStringLiteral("A4")).toUpper();
        if (size == QLatin1String("A4")) p.size = QPageSize::A4;
        else if (size == QLatin1String("A3")) p.size = QPageSize::A3;
        else if (size == QLatin1String("A5")) p.size = QPageSize::A5;
        else fail(QStringLiteral("nieznany rozmiar strony \"%1\".").arg(size), e.line);
        const QString o = e.attrs.value(QStringLiteral("orientation"), QStringLiteral("portrait")).toLower();
        if (o == QLatin1String("portrait")) p.orientation = QPageLayout::Portrait;
        else if (o == QLatin1String("landscape")) p.orientation = QPageLayout::Landscape;
        else fail(QStringLiteral("nieznana orientacja strony \"%1\".").arg(o), e.line);
        p.margins = QMarginsF(number(e, "left", 10, 0, 100), number(e, "top", 10, 0, 100), number(e, "right", 10, 0, 100),
                              number(e, "bottom", 10, 0, 100));
        if (e.attrs.contains(QStringLiteral("font"))) p.fontFamily = e.attrs.value(QStringLiteral("font"));
        // The current value serves as the default, so a page element without "fontsize" leaves the
        // setup's own size.
        p.fontSize = number(e, "fontsize", p.fontSize, 1, 200);
        // Size and orientation must be set by now, because sizeMm() depends on both. More than 10
        // mm has to remain each way: on portrait A4, 210 mm wide, side margins adding up to 199
        // pass and 200 fail.
        const QSizeF s = p.sizeMm();
        if (p.margins.left() + p.margins.right() >= s.width() - 10 || p.margins.top() + p.margins.bottom() >= s.height() - 10)
            fail(QStringLiteral("marginesy nie zostawiają miejsca na stronie."), e.line);
    }

    // An engaged optional means the element was seen before, even if that band was empty.
    void setOnce(std::optional<Band>& b, const Element& e)
    {
        if (b) fail(QStringLiteral("element <%1> powtórzony.").arg(e.name), e.line);
        b = readBand(e);
    }

    // Shared by all bands, whatever their parent. Children must be drawable objects; readObject()
    // rejects other names.
    Band readBand(const Element& e)
    {
        checkAttrs(e, {"height", "visible", "arrange"});
        Band b;
        b.height = number(e, "height", 0, 0, 1000);
        b.visible = expr(e, "visible");
        const QString arrange = e.attrs.value(QStringLiteral("arrange"), QStringLiteral("free")).toLower();
        if (arrange == QLatin1String("across")) b.across = true;
        else if (arrange != QLatin1String("free")) fail(QStringLiteral("nieznany układ pasma \"%1\".").arg(arrange), e.line);
        for (const auto& c : e.children) b.objects.push_back(readObject(*c));
        return b;
    }

    // Calls itself for nested data. The top level is 1 and each step down adds 1, so the limit
    // bounds both the recursion and the depth of the result.
    DataBand readData(const Element& e, int level)
    {
        if (level > kMaxDataNesting) fail(QStringLiteral("zbyt głębokie zagnieżdżenie danych."), e.line);
        checkAttrs(e, {"name", "dataset", "masterfields", "detailfields"});
        DataBand d;
        d.name = e.attrs.value(QStringLiteral("name"));
        d.dataset = e.attrs.value(QStringLiteral("dataset")).trimmed();
        if (d.dataset.isEmpty()) fail(QStringLiteral("element <data> bez atrybutu \"dataset\"."), e.line);
        auto fields = [](const QString& s) {
            QStringList l;
            for (const QString& f : s.split(QLatin1Char(';'), Qt::SkipEmptyParts)) l << f.trimmed();
            return l;
        };
        // The two lists are paired by position: "A;B" with "X;Y" links A to X and B to Y. Hence
        // the demand for equal lengths below; empty parts between semicolons are dropped first.
        d.masterFields = fields(e.attrs.value(QStringLiteral("masterfields")));
        d.detailFields = fields(e.attrs.value(QStringLiteral("detailfields")));
        if (d.masterFields.size() != d.detailFields.size())
            fail(QStringLiteral("listy \"masterfields\" i \"detailfields\" mają różną długość."), e.line);
        // Top-level data has no master to link to. Testing one list is enough, because the lengths
        // are already known to be equal.
        if (level == 1 && !d.masterFields.isEmpty())
            fail(QStringLiteral("pola powiązania można podać tylko w danych zagnieżdżonych."), e.line);
        // The row is a plain Band rather than an optional, so a separate flag has to remember
        // whether it was given.
        bool haveRow = false;
        for (const auto& c : e.children) {
            const Element& k = *c;
            if (k.name == QLatin1String("group")) {
                if (haveRow || d.header) fail(QStringLiteral("grupy muszą poprzedzać pozostałe pasma danych."), k.line);
                d.groups.push_back(readGroup(k));
            } else if (k.name == QLatin1String("header")) {
                setOnce(d.header, k);
            } else if (k.name == QLatin1String("row")) {
                if (haveRow) fail(QStringLiteral("element <row> powtórzony."), k.line);
                d.row = readBand(k);
                haveRow = true;
            } else if (k.name == QLatin1String("footer")) {
                setOnce(d.footer, k);
            } else if (k.name == QLatin1String("data")) {
                d.details.push_back(readData(k, level + 1));
            } else {
                fail(QStringLiteral("nieznany element <%1> w <data>.").arg(k.name), k.line);
            }
        }
        return d;
    }

    // Produces a DataBand whose cross member is set, which lets crosstabs sit in the same list as
    // ordinary data. The name, the dataset and the crosstab are the only parts filled in.
    DataBand readCross(const Element& e)
    {
        checkAttrs(e, {"name", "dataset", "row", "column", "rowcaption", "rowwidth", "columnwidth", "height", "headerheight",
                       "rowtotals", "columntotals", "newpage", "fontsize", "format", "rowkey", "rowbold", "visible", "sortcolumns"});
        DataBand d;
        d.name = e.attrs.value(QStringLiteral("name"));
        d.dataset = e.attrs.value(QStringLiteral("dataset")).trimmed();
        if (d.dataset.isEmpty()) fail(QStringLiteral("element <crosstab> bez atrybutu \"dataset\"."), e.line);
        CrossTab x;
        x.row = expr(e, "row");
        x.column = expr(e, "column");
        if (!x.row || !x.column) fail(QStringLiteral("element <crosstab> wymaga atrybutów \"row\" i \"column\"."), e.line);
        x.rowCaption = e.attrs.value(QStringLiteral("rowcaption"));
        // The defaults come from the fresh CrossTab itself, so they are defined in one place only.
        x.rowWidth = number(e, "rowwidth", x.rowWidth, 1, 1000);
        x.columnWidth = number(e, "columnwidth", x.columnWidth, 1, 1000);
        x.height = number(e, "height", x.height, 1, 1000);
        x.headerHeight = number(e, "headerheight", x.headerHeight, 1, 1000);
        x.rowTotals = flag(e, "rowtotals");
        x.columnTotals = flag(e, "columntotals");
        x.newPage = flag(e, "newpage");
        x.sortColumns = flag(e, "sortcolumns");
        x.fontSize = expr(e, "fontsize");
        x.format = expr(e, "format");
        x.rowKey = expr(e, "rowkey");
        x.rowBold = expr(e, "rowbold");
        x.visible = expr(e, "visible");
        for (const auto& c : e.children) {
            const Element& k = *c;
            if (k.name == QLatin1String("header")) {
                setOnce(x.header, k);
            } else if (k.name == QLatin1String("cell")) {
                checkAttrs(k, {"value", "title"});
                CrossCell cell{expr(k, "value"), k.attrs.value(QStringLiteral("title"))};
                if (!cell.value) fail(QStringLiteral("element <cell> bez atrybutu \"value\"."), k.line);
                x.cells.push_back(std::move(cell));
            } else if (k.name == QLatin1String("rowfield")) {
                checkAttrs(k, {"value", "title", "width"});
                CrossRowField f{expr(k, "value"), k.attrs.value(QStringLiteral("title")), number(k, "width", 25, 1, 1000)};
                if (!f.value) fail(QStringLiteral("element <rowfield> bez atrybutu \"value\"."), k.line);
                x.rowFields.push_back(std::move(f));
            } else {
                fail(QStringLiteral("nieznany element <%1> w <crosstab>.").arg(k.name), k.line);
            }
        }
        // Rows and columns alone give nothing to show at their crossings, so at least one cell is
        // required.
        if (x.cells.empty()) fail(QStringLiteral("element <crosstab> bez elementu <cell>."), e.line);
        d.cross = std::move(x);
        return d;
    }

    GroupBand readGroup(const Element& e)
    {
        checkAttrs(e, {"condition", "conditiontext", "newpage", "repeatheader"});
        GroupBand g;
        g.condition = expr(e, "condition");
        g.conditionText = expr(e, "conditiontext");
        // Together with the next test this demands exactly one of the two forms, so later code
        // finds one expression set and the other null.
        if (!g.condition && !g.conditionText) fail(QStringLiteral("grupa bez atrybutu \"condition\"."), e.line);
        if (g.condition && g.conditionText)
            fail(QStringLiteral("grupa może mieć tylko jeden z atrybutów \"condition\" i \"conditiontext\"."), e.line);
        g.newPage = flag(e, "newpage");
        g.repeatHeader = flag(e, "repeatheader");
        for (const auto& c : e.children) {
            if (c->name == QLatin1String("header")) setOnce(g.header, *c);
            else if (c->name == QLatin1String("footer")) setOnce(g.footer, *c);
            else fail(QStringLiteral("nieznany element <%1> w <group>.").arg(c->name), c->line);
        }
        return g;
    }

    // For example, a text written as an indented "Razem:" line and an indented "[x]" line becomes
    // "Razem:", a line break and "[x]". Blank lines between other lines are kept.
    static QString cleanText(const QString& raw)
    {
        // Indentation of the XML is not part of the text: lines are trimmed, blank edges dropped.
        QStringList lines = raw.split(QLatin1Char('\n'));
        for (QString& l : lines) l = l.trimmed();
        while (!lines.isEmpty() && lines.first().isEmpty()) lines.removeFirst();
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines.join(QLatin1Char('\n'));
    }

    // Each kind checks its own attribute list before reading, so the shared helpers may ask for
    // attributes that a kind does not allow: for those they simply get the default.
    ReportObject readObject(const Element& e)
    {
        ReportObject o;
        if (!e.children.empty()) fail(QStringLiteral("element <%1> nie może zawierać innych elementów.").arg(e.name), e.line);
        if (e.name == QLatin1String("text")) {
            checkAttrs(e, {"left", "top", "width", "height", "visible", "font", "size", "bold", "italic", "underline", "align",
                           "valign", "wrap", "stretch", "format", "dateformat", "frame", "linewidth", "color", "fill", "textfrom",
                           "widthpx", "sizefrom"});
            o.kind = ReportObject::Text;
            readBox(e, o);
            o.fontFamily = e.attrs.value(QStringLiteral("font"));
            // 0 stands for "no own size"; changeFontSize() then starts from the page's font size.
            o.fontSize = number(e, "size", 0, 1, 200);
            o.sizeSource = expr(e, "sizefrom");
            o.bold = flag(e, "bold");
            o.italic = flag(e, "italic");
            o.underline = flag(e, "underline");
            o.wrap = flag(e, "wrap");
            o.stretch = flag(e, "stretch");
            // Stretching implies wrapping, whatever the "wrap" attribute says.
            if (o.stretch) o.wrap = true;
            o.format = e.attrs.value(QStringLiteral("format"));
            o.dateFormat = e.attrs.value(QStringLiteral("dateformat"));
            Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignTop;
            const QString a = e.attrs.value(QStringLiteral("align"), QStringLiteral("left")).toLower();
            if (a == QLatin1String("center")) h = Qt::AlignHCenter;
            else if (a == QLatin1String("right")) h = Qt::AlignRight;
            else if (a != QLatin1String("left")) fail(QStringLiteral("nieznane wyrównanie \"%1\".").arg(a), e.line);
            const QString va = e.attrs.value(QStringLiteral("valign"), QStringLiteral("top")).toLower();
            if (va == QLatin1String("center")) v = Qt::AlignVCenter;
            else if (va == QLatin1String("bottom")) v = Qt::AlignBottom;
            else if (va != QLatin1String("top")) fail(QStringLiteral("nieznane wyrównanie \"%1\".").arg(va), e.line);
            o.align = h | v;
            const QString fr = e.attrs.value(QStringLiteral("frame")).toLower();
            // "all" is a whole word; otherwise each letter adds one side, so "lt" frames the left
            // and top. An empty value adds none.
            if (fr == QLatin1String("all")) o.frame = ReportObject::FrameAll;
            else
                for (QChar c : fr) {
                    switch (c.unicode()) {
                    case 'l': o.frame |= ReportObject::FrameLeft; break;
                    case 't': o.frame |= ReportObject::FrameTop; break;
                    case 'r': o.frame |= ReportObject::FrameRight; break;
                    case 'b': o.frame |= ReportObject::FrameBottom; break;
                    default: fail(QStringLiteral("nieznana ramka \"%1\".").arg(fr), e.line);
                    }
                }
            try {
                o.segments = parseTextSegments(cleanText(e.text));
            } catch (const ReportError& err) {
                fail(err.text(), e.line);
            }
            o.textSource = expr(e, "textfrom");
            // An element without content still yields one empty literal segment, so the test looks
            // for real content instead of an empty list.
            if (o.textSource && std::any_of(o.segments.begin(), o.segments.end(),
                                            [](const TextSegment& t) { return t.expr || !t.literal.isEmpty(); }))
                fail(QStringLiteral("tekst z atrybutem \"textfrom\" nie może mieć własnej treści."), e.line);
        } else if (e.name == QLatin1String("line")) {
            checkAttrs(e, {"x1", "y1", "x2", "y2", "linewidth", "visible", "color"});
            o.kind = ReportObject::Line;
            // The rectangle only carries the two end points. A line from x 50 to x 0 has a width
            // of -50, so users of the geometry must not assume positive sizes.
            o.geometry = QRectF(QPointF(number(e, "x1", 0), number(e, "y1", 0)), QPointF(number(e, "x2", 0), number(e, "y2", 0)));
            o.visible = expr(e, "visible");
            o.lineWidth = number(e, "linewidth", 0.2, 0, 20);
            o.color = color(e, "color", Qt::black);
        } else if (e.name == QLatin1String("rect")) {
            checkAttrs(e, {"left", "top", "width", "height", "linewidth", "visible", "color", "fill", "widthpx"});
            o.kind = ReportObject::Rect;
            readBox(e, o);
            // A line width of 0 means no outline; the default of 0.2 draws all four sides.
            o.frame = o.lineWidth > 0 ? ReportObject::FrameAll : 0;
        } else if (e.name == QLatin1String("image")) {
            checkAttrs(e, {"left", "top", "width", "height", "file", "visible", "widthpx"});
            o.kind = ReportObject::Image;
            readBox(e, o);
            o.image = readImage(e, e.attrs.value(QStringLiteral("file")));
        } else {
            fail(QStringLiteral("nieznany element <%1>.").arg(e.name), e.line);
        }
        return o;
    }

    QColor color(const Element& e, const char* attr, QColor def) const
    {
        const QString key = QLatin1String(attr);
        if (!e.attrs.contains(key)) return def;
        QColor c = QColor::fromString(e.attrs.value(key));
        if (!c.isValid()) fail(QStringLiteral("zły kolor \"%1\".").arg(e.attrs.value(key)), e.line);
        return c;
    }

    void readBox(const Element& e, ReportObject& o)
    {
        // Positions may be negative, but sizes may not.
        o.geometry = QRectF(number(e, "left", 0), number(e, "top", 0), number(e, "width", 0, 0), number(e, "height", 0, 0));
        o.visible = expr(e, "visible");
        o.widthPx = expr(e, "widthpx");
        o.lineWidth = number(e, "linewidth", 0.2, 0, 20);
        o.color = color(e, "color", Qt::black);
        // Without the attribute the fill is an invalid QColor, which no colour that passes color()
        // can equal.
        o.fill = color(e, "fill", QColor());
    }

    QImage readImage(const Element& e, const QString& name) const
    {
        if (name.isEmpty()) fail(QStringLiteral("obraz bez atrybutu \"file\"."), e.line);
        // Only files inside the template's own folder.
        const QDir base(baseDir_);
        const QString path = QDir::cleanPath(base.absoluteFilePath(name));
        // Paths are compared as text after ".." has been resolved. The trailing slash matters:
        // without it, a folder "/t/rep" would also match "/t/rep2/x.png".
        const QString root = QDir::cleanPath(base.absolutePath()) + QLatin1Char('/');
        if (baseDir_.isEmpty() || !path.startsWith(root))
            fail(QStringLiteral("obraz \"%1\" leży poza folderem szablonu.").arg(name), e.line);
        // Compared again with the links resolved: a link in the folder may point anywhere.
        const QString real = QFileInfo(path).canonicalFilePath();
        const QString realRoot = QFileInfo(baseDir_).canonicalFilePath() + QLatin1Char('/');
        // The canonical path is empty when the file does not exist. That case skips these two
        // tests and ends at the failed open below, with a message that the image cannot be read.
        if (!real.isEmpty() && !real.startsWith(realRoot))
            fail(QStringLiteral("obraz \"%1\" leży poza folderem szablonu.").arg(name), e.line);
        if (!real.isEmpty() && !QFileInfo(real).isFile())
            fail(QStringLiteral("obraz \"%1\" nie jest zwykłym plikiem.").arg(name), e.line);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("nie można odczytać obrazu \"%1\".").arg(name), e.line);
        // Tested before readAll(), so an oversized file is not pulled into memory.
        if (f.size() > kMaxImageBytes) fail(QStringLiteral("obraz \"%1\" jest zbyt duży.").arg(name), e.line);
        QImage img;
        if (!img.loadFromData(f.readAll())) fail(QStringLiteral("plik \"%1\" nie jest obrazem.").arg(name), e.line);
        return img;
    }

    QString file_;
    QString baseDir_;
};

}  // namespace

QSizeF PageSetup::sizeMm() const
{
    // QPageSize gives the named formats upright, so landscape swaps the sides: A4 goes from 210 by
    // 297 to 297 by 210.
    QSizeF s = QPageSize(size).size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape) s.transpose();
    return s;
}

// Walks every band that can hold text objects, including groups, nested data and crosstab headers.
// The page's own font size is left alone, since it is the starting point for objects without a
// size.
void ReportTemplate::changeFontSize(int delta)
{
    auto fix = [&](std::optional<Band>& b) {
        if (!b) return;
        for (auto& o : b->objects)
            if (o.kind == ReportObject::Text) {
                // Such an object gets an explicit size here: page size 10 and delta 2 give 12, and
                // a further call counts from 12. Results below 1 are raised to 1, so 3 with delta
                // -5 gives 1.
                o.fontSize = std::max(1.0, (o.fontSize > 0 ? o.fontSize : page.fontSize) + delta);
                // Sums the requested steps as they are, without the floor applied to fontSize.
                o.sizeDelta += delta;
            }
    };
    auto fixBand = [&](Band& b) {
        // The row is not optional, so it is moved into a temporary one to reuse fix() and then
        // moved back; without the move back the row would lose its contents.
        std::optional<Band> tmp(std::move(b));
        fix(tmp);
        b = std::move(*tmp);
    };
    // A std::function, because the lambda has to call itself by name for nested data.
    std::function<void(DataBand&)> fixData = [&](DataBand& d) {
        for (auto& g : d.groups) {
            fix(g.header);
            fix(g.footer);
        }
        fix(d.header);
        fix(d.footer);
        fixBand(d.row);
        for (auto& c : d.details) fixData(c);
        if (d.cross) fix(d.cross->header);
    };
    fix(reportTitle);
    fix(pageHeader);
    fix(columnHeader);
    fix(pageFooter);
    fix(summary);
    for (auto& d : data) fixData(d);
}

// Splits text into literals and expressions in reading order: "Suma: [a] zł" gives the literal
// "Suma: ", the expression a and the literal " zł". A closing bracket outside an expression is
// ordinary text.
std::vector<TextSegment> parseTextSegments(const QString& text)
{
    std::vector<TextSegment> out;
    QString lit;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text[i];
        // A doubled opening bracket is an escape for a single one, so "[[x]" is the literal "[x]".
        // It has to be tested before the general bracket case.
        if (c == QLatin1Char('[') && i + 1 < n && text[i + 1] == QLatin1Char('[')) {
            lit += c;
            i += 2;
            continue;
        }
        if (c != QLatin1Char('[')) {
            lit += c;
            ++i;
            continue;
        }
        // Find the closing bracket outside quotes.
        int j = i + 1;
        // Null while outside quotes, otherwise the character that will close them. A "]" or the
        // other kind of quote inside is skipped, so ['a]b'] is one expression.
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote) quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char(']')) {
                break;
            }
        }
        // Also reached when a quote is never closed, because the scan then runs to the end. The
        // quoted text is cut to 200 characters to keep the message short.
        if (j >= n) throw ReportError(QStringLiteral("Brak nawiasu \"]\" w tekście: %1").arg(text.left(200)));
        if (!lit.isEmpty()) out.push_back({lit, nullptr});
        lit.clear();
        // For "[ab]" at i = 0 the bracket is found at j = 3, so the two characters from position 1
        // are parsed.
        out.push_back({QString(), parseExpression(text.mid(i + 1, j - i - 1))});
        i = j + 1;
    }
    // Empty input gives one empty literal, so the result has at least one segment.
    if (!lit.isEmpty() || out.empty()) out.push_back({lit, nullptr});
    return out;
}

// displayName is used only in messages. baseDir is the folder images are read from; if it is
// empty, a template with an image fails, while one without images loads normally.
ReportTemplate parseTemplate(const QByteArray& xml, const QString& displayName, const QString& baseDir)
{
    Loader l(displayName, baseDir);
    auto root = l.readTree(xml);
    return l.interpret(*root);
}

}  // namespace tarvo::report
