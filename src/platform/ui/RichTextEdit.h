#pragma once
// Data-aware rich-text area: shows a memo field (RTF or plain text) and writes every change back
// as RTF at once; links in the text open only for the web and mail.

#include "platform/text/Rtf.h"
#include "platform/ui/DataWidgets.h"

#include <QTextEdit>
#include <QUrl>
#include <functional>

namespace tarvo::ui {

// http and https with a host, and mailto; everything else (file:, scripts, programs) is refused.
bool isSafeLink(const QUrl& url);

// What opens an accepted link; the default hands it to the desktop's handler.
using LinkOpener = std::function<bool(const QUrl&)>;
// Installs an opener (tests); returns the previous one. An empty opener restores the default.
LinkOpener setLinkOpener(LinkOpener opener);
// Opens the link when it is safe; false when refused or not opened.
bool openLinkSafely(const QString& link);

class DBRichEdit : public BoundWidget<QTextEdit> {
public:
    explicit DBRichEdit(QWidget* parent = nullptr);

    // Replaces the whole text (a file opened into the editor); the field gets it at once. A text
    // only read stays as it is.
    void setContent(const text::RtfDocument& content);
    // Read-only by the user's choice, besides when the field cannot be written.
    void setUserReadOnly(bool on);
    // The link at a point of the viewport: an anchor, else a word written as an address.
    QString linkAt(const QPoint& viewportPos) const;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void refresh() override;
    void contentChanged();

    QString shown_;  // the memo value the document was last loaded from or written as
    bool userReadOnly_ = false;
    bool writing_ = false;
};

}  // namespace tarvo::ui
