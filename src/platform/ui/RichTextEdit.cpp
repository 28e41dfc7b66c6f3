/*
 * Keeps a rich-text edit and its memo field in step and opens links clicked in the text. A change
 * in the document is written to the field as a memo, and a refresh loads the field's value back
 * and settles whether typing is allowed. The last memo shown and two flags keep these two paths
 * from triggering each other. A click looks for a link under the pointer, and its scheme is
 * checked before an opener gets it.
 */
#include "platform/ui/RichTextEdit.h"

#include "platform/ui/Guarded.h"

#include "platform/ui/RichText.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace tarvo::ui {
namespace {

LinkOpener& opener()
{
    static LinkOpener o;
    return o;
}

bool isLinkChar(QChar c)
{
    return !c.isSpace() && c != u'<' && c != u'>' && c != u'"';
}

}  // namespace

bool isSafeLink(const QUrl& url)
{
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    // A mail address has no host; it stands in the path.
    return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

LinkOpener setLinkOpener(LinkOpener o)
{
    LinkOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

bool openLinkSafely(const QString& link)
{
    QString s = link.trimmed();
    // Without a scheme the check below would refuse the address.
    if (s.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) s.prepend(QLatin1String("http://"));
    const QUrl url(s, QUrl::StrictMode);
    if (!isSafeLink(url)) return false;
    return opener() ? opener()(url) : QDesktopServices::openUrl(url);
}

DBRichEdit::DBRichEdit(QWidget* parent) : BoundWidget(parent)
{
    setAcceptRichText(true);
    ui::connectGuarded(this, &QTextEdit::textChanged, this, [this] { contentChanged(); });
    link_.onForgetTyped = [this] { writing_ = false; };
}

void DBRichEdit::setContent(const text::RtfDocument& content)
{
    if (isReadOnly()) return;  // a text only read takes no file either
    // Silences textChanged while the document is being filled, so the field gets the finished text
    // once and no half-built one.
    updating_ = true;
    fillTextDocument(*document(), content);
    updating_ = false;
    contentChanged();
}

void DBRichEdit::setUserReadOnly(bool on)
{
    userReadOnly_ = on;
    refresh();
}

void DBRichEdit::contentChanged()
{
    if (updating_) return;
    const QString memo = memoOf(*document());
    // A signal that leaves the memo unchanged must not put the row into edit.
    if (memo == shown_) return;
    // Set before the write, so that a later refresh finding this value in the field leaves the
    // document and caret alone.
    shown_ = memo;
    // Putting the row into edit notifies before the value is set; that must not reload the old text.
    writing_ = true;
    const bool ok = link_.write([&](data::Field& f) { f.SetValue(memo.isEmpty() ? QVariant() : QVariant(memo)); });
    writing_ = false;
    // The refused text is in shown_ by now, so it differs from the field's value and refresh loads
    // that value over it. This works only once writing_ is false again.
    if (!ok) refresh();
}

void DBRichEdit::refresh()
{
    updating_ = true;
    data::Field* f = link_.field();
    const QString value = f && !f->IsNull() ? f->AsString() : QString();
    if (!writing_ && value != shown_) {
        // Read again under the user's hands (another desk's text): the caret stays where it stood.
        const int caret = textCursor().position();
        loadMemo(*document(), value);
        shown_ = value;
        if (hasFocus()) {
            QTextCursor c = textCursor();
            // The new text may be shorter. The count includes the closing paragraph mark, so with
            // 10 characters it is 11 and a caret from position 40 lands at 10.
            c.setPosition(std::min(caret, document()->characterCount() - 1));
            setTextCursor(c);
        }
    }
    showReadOnly(userReadOnly_ || !link_.canWrite());
    updating_ = false;
}

QString DBRichEdit::linkAt(const QPoint& viewportPos) const
{
    const QString anchor = anchorAt(viewportPos);
    if (!anchor.isEmpty()) return anchor;
    // Addresses typed as plain text count as links, as in the rich edit controls the texts come from.
    const QTextCursor c = cursorForPosition(viewportPos);
    const QString text = c.block().text();
    const int at = c.positionInBlock();
    if (at >= text.size() || !isLinkChar(text[at])) return {};
    int start = at, end = at;
    while (start > 0 && isLinkChar(text[start - 1])) --start;
    while (end < text.size() && isLinkChar(text[end])) ++end;
    // Punctuation that closes a sentence is not part of the address: a word ending in a bracket
    // and a full stop loses both, one each turn.
    QString word = text.mid(start, end - start);
    while (!word.isEmpty() && QStringLiteral(".,;:!?)]'").contains(word.back())) word.chop(1);
    // Any scheme passes here; isSafeLink decides later what may open.
    static const QRegularExpression address(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*:|www\\.)\\S+"),
                                            QRegularExpression::CaseInsensitiveOption);
    return address.match(word).hasMatch() ? word : QString();
}

void DBRichEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QTextEdit::mouseReleaseEvent(e);
    // Dragging to select text also ends in a release and must not open the link beneath.
    if (e->button() != Qt::LeftButton || textCursor().hasSelection()) return;
    const QString link = linkAt(e->position().toPoint());
    if (!link.isEmpty()) RunGuarded(this, [&] { openLinkSafely(link); });
}

}  // namespace tarvo::ui
