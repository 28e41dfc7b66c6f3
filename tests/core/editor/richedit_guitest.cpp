// The rich-text editor window and panel, offscreen, bound to a memo field of a memory table.

#include "core/editor/frmRichEditor.h"
#include "platform/data/MemTable.h"
#include "platform/text/Rtf.h"
#include "platform/ui/DialogService.h"
#include "support/FileBytes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace tarvo;
using core::TRichEdytor;

// GoogleTest finds this by argument-dependent lookup in the namespace of QString, so it has to
// stay global and outside the unnamed namespace. With it, a failed comparison prints the text
// itself instead of a list of characters.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Under code page 1250 the escapes b9, ea and bf are ą, ę and ż, so the plain text is
// "Uzasadnienie ąęż". The tests compare against that to show that the code page is honoured.
const QString kPolishRtf = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Times New Roman;}}"
    "\\pard\\f0\\fs24 Uzasadnienie \\'b9\\'ea\\'bf\\par}");

// Makes a one-row table whose memo holds `text`, which may be a null variant. Post ends the
// insert, so the given text becomes the stored value that a later Cancel goes back to. Tests that
// need the row in edit mode must call Edit themselves.
std::unique_ptr<data::MemTable> remarks(const QVariant& text)
{
    auto t = std::make_unique<data::MemTable>(QStringLiteral("PB_UWAGI"));
    t->AddField(data::FieldDef::data(QStringLiteral("ID"), data::FieldType::Integer));
    t->AddField(data::FieldDef::data(QStringLiteral("UWAGI"), data::FieldType::Memo));
    t->Open();
    t->Append();
    t->FieldByName(QStringLiteral("ID")).SetValue(1);
    t->FieldByName(QStringLiteral("UWAGI")).SetValue(text);
    t->Post();
    return t;
}

// Strips any RTF markup, so one expected string serves whether the memo holds plain text or RTF.
// Tests that care about the stored form check isRtf or the raw string as well.
QString fieldText(data::DataSet& t)
{
    return text::memoPlainText(t.FieldByName(QStringLiteral("UWAGI")).AsString());
}

// An editor on a shown host window, bound to the table's memo.
struct EditorOnWindow {
    // The host owns the editor as its Qt child, so nothing deletes `editor` by hand. The table is
    // borrowed: callers declare it before this object so that it is destroyed later.
    QWidget host;
    TRichEdytor* editor;
    explicit EditorOnWindow(data::DataSet* t)
    {
        host.resize(640, 320);
        editor = new TRichEdytor(&host);
        editor->resize(640, 320);
        editor->SetDataSource(t);
        editor->SetDataField(QStringLiteral("UWAGI"));
        host.show();
        // Handles the pending show and layout events first, because the tests go on to click at
        // pixel positions and ask what is visible.
        QCoreApplication::processEvents();
    }
};

// `at` is local to the widget, and the global point is worked out from where the widget stands at
// that moment. `held` is the button state after the event: left for a press or a move, none for a
// release. sendEvent returns once the event is handled, so results can be checked on the next
// line.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Clicks inside the first occurrence of `text` in the editor.
void clickOnText(ui::DBRichEdit* edit, const QString& text)
{
    QTextCursor c = edit->document()->find(text);
    ASSERT_FALSE(c.isNull()) << text.toStdString();
    // The caret goes between the first and second letters, and the 2 pixels added below push the
    // click onto the second letter. At the very start of the word the click could land on its edge
    // and miss a link.
    c.setPosition(c.selectionStart() + 1);
    const QPoint at = edit->cursorRect(c).center() + QPoint(2, 0);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

// Each original text is edited twice, once cancelled and once posted, to show that the window
// writes into the field but leaves ending the edit to the caller. The three originals are plain
// text, RTF and null.
TEST(RichEditor, EditsChangeTheFieldAtOnceAndTheCallersCancelRestoresIt)
{
    const struct {
        QVariant original;
        QString before;
    } cases[] = {
        {QStringLiteral("stara uwaga"), QStringLiteral("stara uwaga")},
        {kPolishRtf, QStringLiteral("Uzasadnienie ąęż")},
        {QVariant(), QString()},
    };
    for (const auto& c : cases) {
        for (const bool post : {false, true}) {
            SCOPED_TRACE(c.before.toStdString() + (post ? " post" : " cancel"));
            auto t = remarks(c.original);
            // The caller opens the edit before the window exists, so that its own Cancel can later
            // undo everything typed there.
            t->Edit();
            core::CreateRichEditorForm();
            ASSERT_NE(core::frmRichEditor, nullptr);
            EXPECT_EQ(core::frmRichEditor->windowTitle(), QStringLiteral("Edycja tekstu"));
            core::frmRichEditor->setWindowTitle(QStringLiteral("Uzasadnienie wydatków"));
            core::frmRichEditor->rtfDBEdit->SetDataSource(t.get());
            core::frmRichEditor->rtfDBEdit->SetDataField(QStringLiteral("UWAGI"));
            QString whileOpen, afterButtons;
            // Queued before ShowRichEditorForm because that call does not return until the window
            // is closed; the lambda runs inside its event loop. The strings it fills are declared
            // outside, so they can be compared after the form is gone.
            QTimer::singleShot(0, [&] {
                ui::DBRichEdit* tresc = core::frmRichEditor->rtfDBEdit->Tresc;
                EXPECT_EQ(tresc->toPlainText(), c.before);
                tresc->moveCursor(QTextCursor::End);
                QTest::keyClicks(tresc, QStringLiteral(" nowa"));
                // Read while the window is still open: this shows that typing reaches the field at
                // once and not on closing.
                whileOpen = fieldText(*t);
                core::frmRichEditor->btnParagraph->click();
                core::frmRichEditor->btnEuro->click();
                afterButtons = fieldText(*t);
                core::frmRichEditor->btnClose->click();
            });
            EXPECT_EQ(core::ShowRichEditorForm(), 0);
            EXPECT_EQ(core::frmRichEditor, nullptr);
            EXPECT_EQ(whileOpen, c.before + " nowa");
            EXPECT_EQ(afterButtons, c.before + QStringLiteral(" nowa§€"));
            // Even a memo that began as plain text or null holds RTF after an edit.
            EXPECT_TRUE(text::isRtf(t->FieldByName(QStringLiteral("UWAGI")).AsString()));
            ASSERT_TRUE(t->IsEditing()) << "closing the window does not post";
            if (post) {
                t->Post();
                EXPECT_EQ(fieldText(*t), c.before + QStringLiteral(" nowa§€"));
            } else {
                t->Cancel();
                // The raw value is compared here, not the plain text, so the original markup or
                // the null has to come back too.
                EXPECT_EQ(t->FieldByName(QStringLiteral("UWAGI")).Value(), c.original);
            }
        }
    }
}

// A text only read (its memo table read-only, as a unit only read gives it): the editor takes no
// typing and "§" and "€" are off; a click on them writes nothing into the field.
TEST(RichEditor, ATextOnlyReadTakesNeitherKeysNorTheCharacterButtons)
{
    auto t = remarks(QStringLiteral("uzasadnienie"));
    // Set after remarks has posted the row, since the table must still be writable while it is
    // being filled.
    t->SetReadOnly(true);
    core::CreateRichEditorForm();
    core::frmRichEditor->rtfDBEdit->SetDataSource(t.get());
    core::frmRichEditor->rtfDBEdit->SetDataField(QStringLiteral("UWAGI"));
    // Starts as true so that the test fails if the queued lambda never runs.
    bool offered = true;
    QTimer::singleShot(0, [&] {
        ui::DBRichEdit* tresc = core::frmRichEditor->rtfDBEdit->Tresc;
        EXPECT_TRUE(tresc->isReadOnly());
        offered = core::frmRichEditor->btnParagraph->isEnabled() || core::frmRichEditor->btnEuro->isEnabled();
        tresc->moveCursor(QTextCursor::End);
        QTest::keyClicks(tresc, QStringLiteral(" nowa"));
        QTest::mouseClick(core::frmRichEditor->btnParagraph, Qt::LeftButton);
        QTest::mouseClick(core::frmRichEditor->btnEuro, Qt::LeftButton);
        // Calls the insertion directly, past the disabled buttons, so the field has to stay
        // unchanged even when the button state is not what stops it.
        core::frmRichEditor->InsertCodePageChar(167);
        core::frmRichEditor->btnClose->click();
    });
    EXPECT_EQ(core::ShowRichEditorForm(), 0);
    EXPECT_FALSE(offered);
    EXPECT_EQ(fieldText(*t), QStringLiteral("uzasadnienie"));
}

// Runs the same save with No, Cancel and Yes. SaveFile must return true and replace the bytes just
// for Yes; the other answers return false and leave the file byte for byte as it was.
TEST(RichEditor, SavingOverAnExistingFileWritesOnlyOnYes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notatka.rtf"));
    const QByteArray old("stara zawarto\xb6\xe6 pliku");
    auto t = remarks(kPolishRtf);
    for (const ui::Button answer : {ui::Button::No, ui::Button::Cancel, ui::Button::Yes}) {
        SCOPED_TRACE(ui::buttonText(answer).toStdString());
        // Restores the old content each round, so a write under one answer cannot affect the
        // result of the next. The bytes are neither RTF nor valid UTF-8, which makes any
        // conversion visible.
        test::writeFileBytes(path, old);
        ui::ScriptedDialogService answers;
        ui::ScopedDialogService scope(&answers);
        answers.answer(answer);
        EditorOnWindow w(t.get());
        // Stands in for the file dialog, which would otherwise wait for a user.
        w.editor->dialogs.saveFile = [&](QWidget*) { return path; };

        EXPECT_EQ(w.editor->SaveFile(), answer == ui::Button::Yes);
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].text, QStringLiteral("Czy nadpisać plik ") + path);
        EXPECT_EQ(answers.shown()[0].buttons,
                  (std::vector<ui::Button>{ui::Button::Yes, ui::Button::No, ui::Button::Cancel}));
        const QByteArray now = test::readFileBytes(path);
        if (answer == ui::Button::Yes) {
            ASSERT_TRUE(text::isRtf(now));
            EXPECT_EQ(text::readRtf(now).document.plainText(), QStringLiteral("Uzasadnienie ąęż"));
        } else {
            EXPECT_EQ(now, old);
        }
    }
    // A new file is written without a question.
    ui::ScriptedDialogService answers;
    ui::ScopedDialogService scope(&answers);
    EditorOnWindow w(t.get());
    const QString fresh = dir.filePath(QStringLiteral("nowy.rtf"));
    w.editor->dialogs.saveFile = [&](QWidget*) { return fresh; };
    // No answer was queued for this save, and the empty list below shows that no question was
    // asked.
    EXPECT_TRUE(w.editor->SaveFile());
    EXPECT_TRUE(answers.shown().empty());
    EXPECT_TRUE(text::isRtf(test::readFileBytes(fresh)));
}

TEST(RichEditor, OpeningAFileReplacesTheFieldOrSaysWhyNot)
{
    QTemporaryDir dir;
    // a.rtf mixes escaped and raw code page 1250 bytes. b.txt and c.txt hold the same word in
    // Windows-1250 and in UTF-8, so the encoding has to be recognised from the bytes; the CR LF in
    // b.txt becomes one line break. d.rtf opens 5000 nested groups and closes none, and has to be
    // refused.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;  // empty: refused
    } cases[] = {
        {"a.rtf", QByteArray("{\\rtf1\\ansi\\ansicpg1250 {\\b Tre\\'9c\\'e6} \xb9\xea}"), QStringLiteral("Treść ąę")},
        {"b.txt", QByteArray("za\xbf\xf3\xb3\xe6\r\ndruga"), QStringLiteral("zażółć\ndruga")},
        {"c.txt", QStringLiteral("zażółć").toUtf8(), QStringLiteral("zażółć")},
        {"d.rtf", QByteArray("{\\rtf1 ") + QByteArray(5000, '{'), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        test::writeFileBytes(path, c.bytes);
        auto t = remarks(QStringLiteral("przed"));
        ui::ScriptedDialogService answers;
        ui::ScopedDialogService scope(&answers);
        EditorOnWindow w(t.get());
        // The second member of the choice asks for read-only. It must take effect after a
        // successful load but not after a refusal, when the old text is still there to be edited.
        w.editor->dialogs.openFile = [&](QWidget*) { return core::RichEditorFileChoice{path, true}; };

        EXPECT_EQ(w.editor->OpenFile(), !c.text.isEmpty());
        if (c.text.isEmpty()) {
            ASSERT_EQ(answers.shown().size(), 1u);
            EXPECT_TRUE(answers.shown()[0].text.contains(path));
            // The raw string is compared, so even a rewrite of the same words as RTF would fail.
            EXPECT_EQ(t->FieldByName(QStringLiteral("UWAGI")).AsString(), QStringLiteral("przed"));
            EXPECT_FALSE(w.editor->Tresc->isReadOnly());
        } else {
            EXPECT_TRUE(answers.shown().empty());
            EXPECT_EQ(fieldText(*t), c.text);
            EXPECT_TRUE(w.editor->Tresc->isReadOnly()) << "read-only was chosen in the dialog";
        }
    }
}

// Drags a marker with real mouse events, follows the result into the stored RTF, then checks that
// a press without movement and hiding the ruler both leave the indents alone.
TEST(RichEditor, RulerStaysHiddenUntilRAndHidingItKeepsTheIndents)
{
    auto t = remarks(QStringLiteral("akapit z wcięciem"));
    EditorOnWindow w(t.get());
    core::RulerPanel* ruler = w.editor->pnlRuler;
    EXPECT_FALSE(ruler->isVisible());
    EXPECT_EQ(w.editor->btnRuler->text(), QStringLiteral("R"));
    w.editor->btnRuler->click();
    ASSERT_TRUE(ruler->isVisible());

    // Dragging the left-indent marker 40 pixels to the right indents the other lines by 30 points.
    QWidget* left = ruler->marker(core::RulerMarker::Left);
    const QPoint grab(left->width() / 2, 2);
    sendMouse(left, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    sendMouse(left, QEvent::MouseMove, grab + QPoint(40, 0), Qt::LeftButton);
    sendMouse(left, QEvent::MouseButtonRelease, grab + QPoint(40, 0), Qt::NoButton);
    // The second value is the indent of the other lines measured from the first line, so moving
    // the left marker alone gives 0, 30, 0.
    const ui::ParagraphIndents dragged{0, 30, 0};
    EXPECT_EQ(w.editor->CurrentIndents(), dragged);
    const text::RtfDocument stored = text::memoDocument(t->FieldByName(QStringLiteral("UWAGI")).AsString());
    ASSERT_EQ(stored.paragraphs.size(), 1u);
    // RTF counts in twentieths of a point and measures the first line from the left indent. 30
    // points become 600, and the first line needs -600 to stay at the margin.
    EXPECT_EQ(stored.paragraphs[0].format.leftIndent, 600);
    EXPECT_EQ(stored.paragraphs[0].format.firstIndent, -600);

    // Pressing and releasing a marker without moving it changes nothing.
    const ui::ParagraphIndents set{36, 18, 30};
    w.editor->SetCurrentIndents(set);
    w.editor->UpdateFeedback();
    for (const auto which : {core::RulerMarker::First, core::RulerMarker::Left, core::RulerMarker::Right}) {
        QWidget* m = ruler->marker(which);
        const QPoint at(m->width() / 2, 2);
        sendMouse(m, QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(m, QEvent::MouseButtonRelease, at, Qt::NoButton);
        EXPECT_EQ(w.editor->CurrentIndents(), set) << int(which);
    }

    const QString before = t->FieldByName(QStringLiteral("UWAGI")).AsString();
    w.editor->btnRuler->click();
    EXPECT_FALSE(ruler->isVisible());
    EXPECT_EQ(w.editor->CurrentIndents(), set);
    EXPECT_EQ(t->FieldByName(QStringLiteral("UWAGI")).AsString(), before);
}

// Clicks words inside links and then passes addresses straight to openLinkSafely. A recording
// opener takes the place of the system one, so nothing is really launched.
TEST(RichEditor, OnlyWebAndMailLinksAreOpened)
{
    QStringList opened;
    // setLinkOpener returns the opener it replaces. That one has to be put back before `opened`
    // goes out of scope, because this lambda holds a reference to it.
    const ui::LinkOpener previous = ui::setLinkOpener([&](const QUrl& u) {
        opened << u.toString();
        return true;
    });
    // The first two links are fields whose visible word hides the target; the next three are
    // addresses written out in the text. The last line has no link, so a click there must open
    // nothing.
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 "
        "{\\field{\\*\\fldinst{HYPERLINK \"file:///etc/passwd\"}}{\\fldrslt{plikowy}}}\\par "
        "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/budzet\"}}{\\fldrslt{stronowy}}}\\par "
        "zobacz file:///tmp/skrypt.sh teraz\\par "
        "albo javascript:alert(1) teraz\\par "
        "pisz mailto:biuro@example.org teraz\\par "
        "zwykle slowo\\par}");
    auto t = remarks(rtf);
    EditorOnWindow w(t.get());
    for (const char* word : {"plikowy", "stronowy", "skrypt", "javascript", "biuro", "slowo"})
        clickOnText(w.editor->Tresc, QString::fromLatin1(word));
    EXPECT_EQ(opened, (QStringList{"https://example.org/budzet", "mailto:biuro@example.org"}));
    ui::setLinkOpener(previous);

    // Schemes are matched without regard to case, and an address starting with www counts as web
    // even without one. A web address with no host is refused, as are a network share path and an
    // empty string.
    const struct {
        const char* link;
        bool safe;
    } links[] = {
        {"http://example.org", true},       {"HTTPS://EXAMPLE.ORG/a?b=1", true}, {"mailto:a@example.org", true},
        {"www.example.org", true},          {"file:///etc/passwd", false},       {"FILE:C:/Windows/win.ini", false},
        {"javascript:alert(1)", false},     {"ftp://example.org", false},        {"http:///bez-hosta", false},
        {"\\\\serwer\\udzial\\x.exe", false}, {"smb://serwer/x", false},          {"", false},
    };
    // This opener always reports success, so a false result has to come from the check on the
    // address.
    ui::setLinkOpener([](const QUrl&) { return true; });
    for (const auto& l : links) EXPECT_EQ(ui::openLinkSafely(QString::fromLatin1(l.link)), l.safe) << l.link;
    ui::setLinkOpener(previous);
}

TEST(RichEditor, ToolbarAndFontDialogFormatTheSelection)
{
    // Each row pairs a button, given as a member pointer, with a test on the stored paragraph, so
    // the formatting is judged from the field and not from the widget.
    const struct {
        const char* name;
        QToolButton* TRichEdytor::*button;
        std::function<bool(const text::RtfParagraph&)> applied;
        bool toggles = true;  // a second click takes it back
    } cases[] = {
        {"bold", &TRichEdytor::btnBold, [](const text::RtfParagraph& p) { return p.runs.at(0).format.bold; }},
        {"italic", &TRichEdytor::btnItalic, [](const text::RtfParagraph& p) { return p.runs.at(0).format.italic; }},
        {"underline", &TRichEdytor::btnUnderline, [](const text::RtfParagraph& p) { return p.runs.at(0).format.underline; }},
        {"centre", &TRichEdytor::btnCenter, [](const text::RtfParagraph& p) { return p.format.align == text::RtfAlign::Center; }, false},
        {"right", &TRichEdytor::btnRight, [](const text::RtfParagraph& p) { return p.format.align == text::RtfAlign::Right; }, false},
        {"bullets", &TRichEdytor::btnBullets, [](const text::RtfParagraph& p) { return p.format.list == text::RtfList::Bullet; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is not in edit: the first change puts it there and the selection stays.
        auto t = remarks(QStringLiteral("tekst"));
        EditorOnWindow w(t.get());
        w.editor->Tresc->selectAll();
        (w.editor->*c.button)->click();
        EXPECT_TRUE(t->IsEditing());
        EXPECT_TRUE(w.editor->Tresc->textCursor().hasSelection());
        const text::RtfDocument d = text::memoDocument(t->FieldByName(QStringLiteral("UWAGI")).AsString());
        ASSERT_EQ(d.paragraphs.size(), 1u);
        EXPECT_TRUE(c.applied(d.paragraphs[0]));
        EXPECT_TRUE((w.editor->*c.button)->isChecked());
        (w.editor->*c.button)->click();
        // The alignment buttons stay on when clicked again, so for them the format must still
        // apply; the others must have taken it back. For bold the expected value is false, for
        // centre true.
        EXPECT_EQ(c.applied(text::memoDocument(t->FieldByName(QStringLiteral("UWAGI")).AsString()).paragraphs.at(0)),
                  !c.toggles);
    }

    // The font dialog's name and size reach the text as well as its style.
    auto t = remarks(QStringLiteral("tekst"));
    EditorOnWindow w(t.get());
    w.editor->Tresc->selectAll();
    // Replaces the font dialog. An empty optional is the other possible result; here a font with a
    // new name, size and style is returned.
    w.editor->dialogs.chooseFont = [](QWidget*, const QFont&) -> std::optional<QFont> {
        QFont f(QStringLiteral("Arial"), 14);
        f.setItalic(true);
        return f;
    };
    w.editor->actFont->trigger();
    const text::RtfCharFormat f =
        text::memoDocument(t->FieldByName(QStringLiteral("UWAGI")).AsString()).paragraphs.at(0).runs.at(0).format;
    EXPECT_EQ(f.font, QStringLiteral("Arial"));
    // RTF stores sizes in half points, so 14 points are read back as 28.
    EXPECT_EQ(f.halfPoints, 28);
    EXPECT_TRUE(f.italic);
    EXPECT_EQ(w.editor->spSize->value(), 14);

    // Printing names the document "Notatka"; a cancelled print dialog prints nothing.
    QString docName;
    // The name is read when the dialog would open, so it must be set by then. If the action never
    // got this far, docName would stay empty and the check below would fail.
    w.editor->dialogs.choosePrinter = [&](QWidget*, QPrinter& p) {
        docName = p.docName();
        return false;
    };
    w.editor->actPrint->trigger();
    EXPECT_EQ(docName, QStringLiteral("Notatka"));
}

// One row is 24 pixels high and two are 48. The window has to be shown for this test, since
// isVisible is false for any child of a hidden window.
TEST(RichEditor, MoreButtonSwitchesBetweenOneAndTwoToolbarRows)
{
    auto t = remarks(QStringLiteral("x"));
    EditorOnWindow w(t.get());
    EXPECT_EQ(w.editor->btnMore->toolTip(), QStringLiteral("Więcej przycisków"));
    EXPECT_EQ(w.editor->btnPrint->toolTip(), QStringLiteral("Wydruk zawartości edytora"));
    EXPECT_EQ(w.editor->pnlToolbar->height(), 24);
    EXPECT_FALSE(w.editor->btnOpen->isVisible());
    w.editor->btnMore->click();
    EXPECT_EQ(w.editor->pnlToolbar->height(), 48);
    EXPECT_TRUE(w.editor->btnOpen->isVisible());
    w.editor->btnMore->click();
    EXPECT_EQ(w.editor->pnlToolbar->height(), 24);
    EXPECT_FALSE(w.editor->btnJustify->isVisible());
    EXPECT_FALSE(w.editor->btnNumbering->isVisible());
}
