#pragma once
// Rich text between the RTF document model and Qt's text documents, for the rich-text editor and
// anything that shows a memo holding RTF.

#include "platform/text/Rtf.h"

#include <QTextDocument>
#include <QTextFormat>

namespace tarvo::ui {

// Replaces the document's content with the model's paragraphs.
void fillTextDocument(QTextDocument& target, const text::RtfDocument& source);
// The model of a text document; fonts and sizes equal to the document's default are kept as such.
text::RtfDocument rtfDocumentOf(const QTextDocument& source);

// Loads a memo value (RTF, else plain text) into the document.
void loadMemo(QTextDocument& target, const QString& memo);
// The RTF to store for the document; empty when the document holds no text at all.
QString memoOf(const QTextDocument& source);

// Indents of a paragraph in points as the editor's ruler uses them: the first line starts at
// `first`, the other lines at first + left; `right` is kept free at the right edge.
struct ParagraphIndents {
    double first = 0, left = 0, right = 0;
    bool operator==(const ParagraphIndents&) const = default;
};
ParagraphIndents indentsOf(const QTextBlockFormat& format);
void setIndents(QTextBlockFormat& format, const ParagraphIndents& indents);

}  // namespace tarvo::ui
