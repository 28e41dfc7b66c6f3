#pragma once
// Rich text as Windows rich edit controls store it in memo columns and files: a reader that turns
// RTF into a small document model (paragraphs of formatted runs) and a writer that turns the
// model back into RTF. Only the formatting the editor offers is kept; everything else is skipped.
// The reader takes outside input: it bounds size and group nesting and never fails on bad syntax.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace tarvo::text {

struct RtfColor {
    int red = 0, green = 0, blue = 0;
    bool operator==(const RtfColor&) const = default;
};

struct RtfCharFormat {
    QString font;                  // empty: the editor's own font
    int halfPoints = 0;            // font size in half points; 0: the editor's own size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<RtfColor> color; // none: automatic colour
    QString link;                  // target of a hyperlink, empty when none
    bool operator==(const RtfCharFormat&) const = default;
};

enum class RtfAlign { Left, Right, Center, Justify };
enum class RtfList { None, Bullet, Numbered };

// Indents in twips with RTF's meaning: the first line starts at leftIndent + firstIndent.
struct RtfParaFormat {
    RtfAlign align = RtfAlign::Left;
    int firstIndent = 0;
    int leftIndent = 0;
    int rightIndent = 0;
    RtfList list = RtfList::None;
    bool operator==(const RtfParaFormat&) const = default;
};

// Text of a run: a tab is '\t', a line break inside the paragraph is U+2028.
struct RtfRun {
    QString text;
    RtfCharFormat format;
    bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
    RtfParaFormat format;
    std::vector<RtfRun> runs;
    QString text() const;
    // Adds text, merging it into the last run when the format is the same.
    void append(const QString& text, const RtfCharFormat& format);
    bool operator==(const RtfParagraph&) const = default;
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
    QString defaultFont;  // name written as the document's default font
    // Paragraphs joined with '\n'; tabs kept, line breaks as '\n'.
    QString plainText() const;
    // The default font name is only a hint for writing; documents are equal by their paragraphs.
    bool operator==(const RtfDocument& o) const { return paragraphs == o.paragraphs; }
};

struct RtfLimits {
    qsizetype maxInputSize = 16 * 1024 * 1024;  // characters (or bytes of a file)
    int maxDepth = 200;                          // nesting of groups
    int maxParagraphs = 200000;
};

enum class RtfStatus { Ok, TooLarge, TooDeep };

struct RtfReadResult {
    RtfDocument document;  // what was read; empty unless status is Ok
    RtfStatus status = RtfStatus::Ok;
    bool ok() const { return status == RtfStatus::Ok; }
};

// Whether the text starts as RTF does ("{\rtf", after blanks).
bool isRtf(QStringView text);
bool isRtf(const QByteArray& bytes);

// A memo value: characters above ASCII stand for themselves.
RtfReadResult readRtf(QStringView text, const RtfLimits& limits = {});
// File contents: bytes above ASCII are in the document's code page (Windows-1250 by default).
RtfReadResult readRtf(const QByteArray& bytes, const RtfLimits& limits = {});

// Polish reason for a failed read, to follow a file name in a message.
QString rtfStatusText(RtfStatus status);

// A plain text as a document: one paragraph per line, no formatting.
RtfDocument plainTextDocument(const QString& text);

// The document a memo value stands for: RTF when it is RTF and can be read, else plain text.
RtfDocument memoDocument(const QString& memo);
// The plain text of a memo value (used to decide whether a rich text is empty).
QString memoPlainText(const QString& memo);

// RTF of the document, 7-bit ASCII only: Windows-1250 letters as \'hh, others as \uN.
QString writeRtf(const RtfDocument& document);

}  // namespace tarvo::text
