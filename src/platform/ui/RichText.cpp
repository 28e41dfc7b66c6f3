/*
 * Converts between the RTF model and a QTextDocument, with paired helpers for characters and
 * paragraphs. Loading turns a memo into the model and then into blocks and runs; saving walks the
 * blocks and their fragments back into a model, which is written as RTF. Indents are twips in the
 * model, pixels in the document and points in ParagraphIndents, so a change in one direction needs
 * its counterpart in the other.
 */
#include "platform/ui/RichText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <cmath>

namespace tarvo::ui {
namespace {

// Document units are pixels at 96 dpi: a twip is 1/15 of one, a point 4/3.
constexpr double kTwipsPerPixel = 15.0;
constexpr double kPixelsPerPoint = 4.0 / 3.0;

// Sets only what the run states. An empty font or a size of 0 leaves its property out, so the
// document's default applies and the way back can tell it from a chosen one. Sizes are in
// half-points: 21 gives 10.5 points.
QTextCharFormat charFormatOf(const text::RtfCharFormat& f)
{
    QTextCharFormat cf;
    if (!f.font.isEmpty()) cf.setFontFamilies(QStringList{f.font});
    if (f.halfPoints > 0) cf.setFontPointSize(f.halfPoints / 2.0);
    if (f.bold) cf.setFontWeight(QFont::Bold);
    if (f.italic) cf.setFontItalic(true);
    if (f.underline) cf.setFontUnderline(true);
    if (f.color) cf.setForeground(QColor(f.color->red, f.color->green, f.color->blue));
    if (!f.link.isEmpty()) {
        cf.setAnchor(true);
        cf.setAnchorHref(f.link);
    }
    return cf;
}

text::RtfCharFormat rtfCharFormatOf(const QTextCharFormat& cf)
{
    text::RtfCharFormat f;
    if (cf.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = cf.fontFamilies().toStringList();
        if (!families.isEmpty()) f.font = families.first();
    }
    if (cf.hasProperty(QTextFormat::FontPointSize) && cf.fontPointSize() > 0)
        f.halfPoints = int(std::lround(cf.fontPointSize() * 2));
    // The model knows only bold or not, so a DemiBold text is stored as bold and loads again as
    // Bold.
    f.bold = cf.fontWeight() >= QFont::DemiBold;
    f.italic = cf.fontItalic();
    f.underline = cf.fontUnderline();
    // Without a brush no colour was chosen; reading it anyway would store black as if it had been.
    if (cf.foreground().style() != Qt::NoBrush) {
        const QColor c = cf.foreground().color();
        f.color = text::RtfColor{c.red(), c.green(), c.blue()};
    }
    if (cf.isAnchor()) f.link = cf.anchorHref();
    return f;
}

QTextBlockFormat blockFormatOf(const text::RtfParaFormat& p)
{
    QTextBlockFormat bf;
    switch (p.align) {
    case text::RtfAlign::Left: bf.setAlignment(Qt::AlignLeft); break;
    case text::RtfAlign::Right: bf.setAlignment(Qt::AlignRight); break;
    case text::RtfAlign::Center: bf.setAlignment(Qt::AlignHCenter); break;
    case text::RtfAlign::Justify: bf.setAlignment(Qt::AlignJustify); break;
    }
    // 720 twips become 48 pixels here; rtfParaFormatOf multiplies by 15 again and rounds to a
    // whole twip, so fractions do not drift downwards.
    bf.setTextIndent(p.firstIndent / kTwipsPerPixel);
    bf.setLeftMargin(p.leftIndent / kTwipsPerPixel);
    bf.setRightMargin(p.rightIndent / kTwipsPerPixel);
    return bf;
}

text::RtfParaFormat rtfParaFormatOf(const QTextBlock& block)
{
    const QTextBlockFormat bf = block.blockFormat();
    text::RtfParaFormat p;
    // Left and unset alignment match no branch below and keep the model's default.
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & (Qt::AlignRight | Qt::AlignTrailing)) p.align = text::RtfAlign::Right;
    else if (a & Qt::AlignHCenter) p.align = text::RtfAlign::Center;
    else if (a & Qt::AlignJustify) p.align = text::RtfAlign::Justify;
    p.firstIndent = int(std::lround(bf.textIndent() * kTwipsPerPixel));
    p.leftIndent = int(std::lround(bf.leftMargin() * kTwipsPerPixel));
    p.rightIndent = int(std::lround(bf.rightMargin() * kTwipsPerPixel));
    if (const QTextList* list = block.textList()) {
        const auto style = list->format().style();
        // Styles other than these three, letters and Roman numerals included, are stored as
        // numbered and load again as decimal.
        const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
                            || style == QTextListFormat::ListSquare;
        p.list = bullet ? text::RtfList::Bullet : text::RtfList::Numbered;
    }
    return p;
}

}  // namespace

void fillTextDocument(QTextDocument& target, const text::RtfDocument& source)
{
    target.clear();
    QTextCursor cur(&target);
    QTextList* list = nullptr;
    text::RtfList listKind = text::RtfList::None;
    bool first = true;
    for (const text::RtfParagraph& p : source.paragraphs) {
        const QTextBlockFormat bf = blockFormatOf(p.format);
        // A cleared document still has one empty block, which takes the first paragraph; inserting
        // a block for it too would leave a blank line on top.
        if (first) cur.setBlockFormat(bf);
        else cur.insertBlock(bf, QTextCharFormat());
        first = false;
        for (const text::RtfRun& r : p.runs) cur.insertText(r.text, charFormatOf(r.format));
        if (p.format.list == text::RtfList::None) {
            // A plain paragraph ends the list. Two numbered paragraphs, a plain one and a numbered
            // one make two lists, the second counting from 1 again.
            list = nullptr;
        } else if (list && listKind == p.format.list) {
            list->add(cur.block());
        } else {
            QTextListFormat lf;
            lf.setStyle(p.format.list == text::RtfList::Bullet ? QTextListFormat::ListDisc
                                                                : QTextListFormat::ListDecimal);
            // A paragraph with its own left indent has room for the bullet already.
            lf.setIndent(p.format.leftIndent > 0 ? 0 : 1);
            list = cur.createList(lf);
            listKind = p.format.list;
        }
    }
}

text::RtfDocument rtfDocumentOf(const QTextDocument& source)
{
    text::RtfDocument doc;
    doc.defaultFont = source.defaultFont().family();
    for (QTextBlock b = source.begin(); b != source.end(); b = b.next()) {
        text::RtfParagraph p;
        p.format = rtfParaFormatOf(b);
        // An empty block has no fragments and still yields a paragraph, so blank lines survive.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid()) p.append(frag.text(), rtfCharFormatOf(frag.charFormat()));
        }
        doc.paragraphs.push_back(std::move(p));
    }
    return doc;
}

void loadMemo(QTextDocument& target, const QString& memo)
{
    // Loading is not an edit the user could undo.
    const bool undo = target.isUndoRedoEnabled();
    // Switching undo off also drops the history, so steps of the former text cannot be applied to
    // the new one.
    target.setUndoRedoEnabled(false);
    fillTextDocument(target, text::memoDocument(memo));
    target.setUndoRedoEnabled(undo);
    target.setModified(false);
}

QString memoOf(const QTextDocument& source)
{
    // A single blank paragraph counts as empty, whatever its format; two blank ones do not and are
    // written as RTF.
    if (source.isEmpty()) return {};
    return text::writeRtf(rtfDocumentOf(source));
}

ParagraphIndents indentsOf(const QTextBlockFormat& format)
{
    // Qt measures the first line from the left margin, while the ruler measures the other lines
    // from the first one, hence the changed sign. A margin of 48 pixels with a text indent of -24
    // is 36 and -18 points, which gives first 18 and left 18.
    const double leftMargin = format.leftMargin() / kPixelsPerPoint;
    const double textIndent = format.textIndent() / kPixelsPerPoint;
    return {leftMargin + textIndent, -textIndent, format.rightMargin() / kPixelsPerPoint};
}

void setIndents(QTextBlockFormat& format, const ParagraphIndents& indents)
{
    // The inverse of indentsOf: first 18 and left 18 give a margin of 48 pixels and a text indent
    // of -24. Other properties of the format stay as they are.
    format.setLeftMargin((indents.first + indents.left) * kPixelsPerPoint);
    format.setTextIndent(-indents.left * kPixelsPerPoint);
    format.setRightMargin(indents.right * kPixelsPerPoint);
}

}  // namespace tarvo::ui
