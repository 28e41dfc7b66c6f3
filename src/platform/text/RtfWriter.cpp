/*
 * Turns a document of paragraphs and runs into RTF text in two passes. The first gathers the
 * distinct fonts and colours, because the header tables must stand before the text that refers to
 * them by position. The second writes each paragraph and its runs, finding the table numbers by
 * searching the same lists. All text, font names and link targets pass through one escaping
 * routine, so the output is plain ASCII.
 */
#include "platform/text/Rtf.h"

#include "platform/text/Win1250.h"

#include <QStringList>
#include <algorithm>

namespace tarvo::text {
namespace {

constexpr char16_t kLineBreak = 0x2028;

void appendEscaped(QString& out, QStringView text)
{
    // The order of tests matters: tab has to be caught before the branch that drops everything
    // below 0x20, carriage return and line feed included.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += u'\\';
            out += c;
        } else if (u == '\t') {
            out += QLatin1String("\\tab ");
        } else if (u == kLineBreak) {
            out += QLatin1String("\\line ");
        } else if (u < 0x20) {
            continue;  // control characters have no place in the text
        } else if (u < 0x7F) {
            out += c;
        } else if (auto b = encodeWin1250(QString(c)); b && static_cast<unsigned char>(b->at(0)) >= 0x80) {
            // Two hex digits, zero padded: U+0142 has byte 0xB3 and becomes \'b3.
            out += QStringLiteral("\\'%1").arg(static_cast<unsigned char>(b->at(0)), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1?").arg(int(static_cast<qint16>(u)));
        }
    }
}

QString fontTableName(const QString& name)
{
    QString s = name;
    // A semicolon ends an entry of the font table, so one inside the name would cut it short.
    s.remove(u';');
    return s;
}

}  // namespace

QString writeRtf(const RtfDocument& document)
{
    // Index 0 is what \deff0 selects, so a run without a font of its own falls back to this entry.
    QStringList fonts{document.defaultFont.isEmpty() ? QStringLiteral("Times New Roman") : document.defaultFont};
    std::vector<RtfColor> colors;
    for (const RtfParagraph& p : document.paragraphs) {
        for (const RtfRun& r : p.runs) {
            if (!r.format.font.isEmpty() && !fonts.contains(r.format.font)) fonts << r.format.font;
            if (r.format.color && std::find(colors.begin(), colors.end(), *r.format.color) == colors.end())
                colors.push_back(*r.format.color);
        }
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1045{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i) {
        out += QStringLiteral("{\\f%1\\fnil\\fcharset238 ").arg(i);
        appendEscaped(out, fontTableName(fonts[i]));
        out += QLatin1String(";}");
    }
    out += u'}';
    if (!colors.empty()) {
        // The leading semicolon makes entry 0 the empty automatic colour; the collected ones start
        // at 1.
        out += QLatin1String("{\\colortbl ;");
        for (const RtfColor& c : colors)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red).arg(c.green).arg(c.blue);
        out += u'}';
    }
    out += QLatin1String("\r\n\\viewkind4\\uc1\r\n");

    for (const RtfParagraph& p : document.paragraphs) {
        const RtfParaFormat& pf = p.format;
        // Paragraph properties carry over from one paragraph to the next in RTF, so each starts
        // with a reset and then states only what differs from the defaults.
        out += QLatin1String("\\pard");
        switch (pf.align) {
        case RtfAlign::Left: break;
        case RtfAlign::Right: out += QLatin1String("\\qr"); break;
        case RtfAlign::Center: out += QLatin1String("\\qc"); break;
        case RtfAlign::Justify: out += QLatin1String("\\qj"); break;
        }
        if (pf.firstIndent) out += QStringLiteral("\\fi%1").arg(pf.firstIndent);
        if (pf.leftIndent) out += QStringLiteral("\\li%1").arg(pf.leftIndent);
        if (pf.rightIndent) out += QStringLiteral("\\ri%1").arg(pf.rightIndent);
        if (pf.list == RtfList::Bullet)
            out += QLatin1String("{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}");
        else if (pf.list == RtfList::Numbered)
            out += QLatin1String("{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}");
        for (const RtfRun& r : p.runs) {
            const RtfCharFormat& f = r.format;
            QString props;
            if (!f.font.isEmpty()) props += QStringLiteral("\\f%1").arg(fonts.indexOf(f.font));
            if (f.halfPoints > 0) props += QStringLiteral("\\fs%1").arg(f.halfPoints);
            if (f.bold) props += QLatin1String("\\b");
            if (f.italic) props += QLatin1String("\\i");
            if (f.underline) props += QLatin1String("\\ul");
            if (f.color) {
                const auto at = std::find(colors.begin(), colors.end(), *f.color) - colors.begin();
                // Shifted by one for the automatic colour: the first collected colour, at index 0,
                // is \cf1.
                props += QStringLiteral("\\cf%1").arg(at + 1);
            }
            // The space ends the last control word and is swallowed by the reader. Without it,
            // \fs24 before the text 5 would read as \fs245.
            if (!props.isEmpty()) props += u' ';
            QString text;
            appendEscaped(text, r.text);
            if (f.link.isEmpty()) {
                // The braces keep the formatting inside the run, so nothing has to be switched off
                // afterwards.
                out += u'{' + props + text + u'}';
            } else {
                QString target;
                appendEscaped(target, QString(f.link).replace(u'"', QLatin1String("%22")));
                // One arg call with three strings fills all places at once; chained calls would
                // take a %22 or %1 inside the link for a place marker.
                out += QStringLiteral("{\\field{\\*\\fldinst{HYPERLINK \"%1\"}}{\\fldrslt{%2%3}}}")
                           .arg(target, props, text);
            }
        }
        out += QLatin1String("\\par\r\n");
    }
    out += QLatin1String("}\r\n");
    return out;
}

}  // namespace tarvo::text
