// RTF as rich edit controls write it: read into a text document, written back, read again.

#include "platform/text/Rtf.h"
#include "platform/ui/RichText.h"

#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace tarvo::text;

// QString is declared in the global namespace, and GoogleTest finds printers by argument-dependent
// lookup, so this overload has to stay outside the anonymous namespace below. A failed comparison
// of strings then shows readable text in quotes.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A header as Polish Windows rich edit controls write it.
const QString kHead = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1045{\\fonttbl{\\f0\\fnil\\fcharset238 Times New Roman;}"
    "{\\f1\\fswiss\\fcharset238{\\*\\panose 020b0604020202020204}Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
    "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1");

QString rtf(const QString& body)
{
    return kHead + body + QStringLiteral("\r\n}\r\n");
}

// The format of the run holding `text`.
RtfCharFormat formatOf(const RtfDocument& d, const QString& text)
{
    // The match is on the whole text of a run and the first one wins, so a lookup also checks
    // where the reader cuts its runs: "nic" would not find the run " nic".
    for (const auto& p : d.paragraphs)
        for (const auto& r : p.runs)
            if (r.text == text) return r.format;
    // A missing run is a failure that does not stop the test. The caller goes on with a default
    // format, so its later expectations may fail as well; the first message names the cause.
    ADD_FAILURE() << "no run " << text.toStdString();
    return {};
}

// Fills a fresh QTextDocument from the model and reads a new model out of it. Comparing the result
// with the argument shows what the two conversions lose between them.
RtfDocument throughTextDocument(const RtfDocument& model)
{
    QTextDocument doc;
    tarvo::ui::fillTextDocument(doc, model);
    return tarvo::ui::rtfDocumentOf(doc);
}

struct RoundTripCase {
    const char* name;
    QString rtf;
    QString plainText;
    // May be empty, for cases where the plain text says enough. The loop asks before calling,
    // since calling an empty std::function throws.
    std::function<void(const RtfDocument&)> check;
};

}  // namespace

TEST(Rtf, RoundTripKeepsTextAndFormatting)
{
    const RtfColor red{255, 0, 0};
    const std::vector<RoundTripCase> cases = {
        {"styles", rtf("\\pard\\f0\\fs20 a{\\b gruby}{\\i kursywa}{\\ul podkre\\'9clony}\\b\\i\\ul wszystko\\b0\\i0\\ulnone  nic\\par"),
         QStringLiteral("agrubykursywapodkreślonywszystko nic"),
         [](const RtfDocument& d) {
             EXPECT_TRUE(formatOf(d, "gruby").bold);
             EXPECT_FALSE(formatOf(d, "gruby").italic);
             EXPECT_TRUE(formatOf(d, "kursywa").italic);
             EXPECT_TRUE(formatOf(d, QStringLiteral("podkreślony")).underline);
             const RtfCharFormat all = formatOf(d, "wszystko");
             EXPECT_TRUE(all.bold && all.italic && all.underline);
             const RtfCharFormat plain = formatOf(d, " nic");
             EXPECT_FALSE(plain.bold || plain.italic || plain.underline);
         }},
        {"colour", rtf("\\pard\\f0\\cf1 czerwony\\cf0  auto\\cf2  granat\\par"),
         QStringLiteral("czerwony auto granat"),
         [&](const RtfDocument& d) {
             EXPECT_EQ(formatOf(d, "czerwony").color, red);
             // The colour table begins with an empty entry, so index 0 means no colour of its own,
             // and the two colours that follow have the indexes 1 and 2.
             EXPECT_FALSE(formatOf(d, " auto").color.has_value());
             EXPECT_EQ(formatOf(d, " granat").color, (RtfColor{0, 0, 128}));
         }},
        {"font and size", rtf("\\pard\\f0\\fs24 Times\\f1\\fs32 Arial16\\par"), "TimesArial16",
         [](const RtfDocument& d) {
             EXPECT_EQ(formatOf(d, "Times").font, "Times New Roman");
             // \fs counts half points and the model keeps that unit: 24 is a 12 point font.
             EXPECT_EQ(formatOf(d, "Times").halfPoints, 24);
             EXPECT_EQ(formatOf(d, "Arial16").font, "Arial");
             EXPECT_EQ(formatOf(d, "Arial16").halfPoints, 32);
         }},
        {"alignment", rtf("\\pard\\f0 lewo\\par\\pard\\qc srodek\\par\\pard\\qr prawo\\par\\pard\\qj blok\\par"),
         "lewo\nsrodek\nprawo\nblok",
         [](const RtfDocument& d) {
             ASSERT_EQ(d.paragraphs.size(), 4u);
             EXPECT_EQ(d.paragraphs[0].format.align, RtfAlign::Left);
             EXPECT_EQ(d.paragraphs[1].format.align, RtfAlign::Center);
             EXPECT_EQ(d.paragraphs[2].format.align, RtfAlign::Right);
             EXPECT_EQ(d.paragraphs[3].format.align, RtfAlign::Justify);
         }},
        {"indents", rtf("\\pard\\fi-360\\li720\\ri1440\\f0 wci\\'eacia\\par\\pard\\fi300 akapit\\par"),
         QStringLiteral("wcięcia\nakapit"),
         [](const RtfDocument& d) {
             ASSERT_EQ(d.paragraphs.size(), 2u);
             EXPECT_EQ(d.paragraphs[0].format.firstIndent, -360);
             EXPECT_EQ(d.paragraphs[0].format.leftIndent, 720);
             EXPECT_EQ(d.paragraphs[0].format.rightIndent, 1440);
             EXPECT_EQ(d.paragraphs[1].format.firstIndent, 300);
             // The second paragraph states only \fi300. Its left indent is 0 because \pard put
             // back the 720 of the paragraph before.
             EXPECT_EQ(d.paragraphs[1].format.leftIndent, 0);
         }},
        {"bullets",
         rtf("\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-720\\li720\\f0 jeden\\par"
             "{\\pntext\\f1\\'B7\\tab}dwa\\par\\pard zwykly\\par"),
         "jeden\ndwa\nzwykly",
         [](const RtfDocument& d) {
             ASSERT_EQ(d.paragraphs.size(), 3u);
             EXPECT_EQ(d.paragraphs[0].format.list, RtfList::Bullet);
             // The second paragraph follows \par without a \pard, so it inherits the bullet; the
             // \pard before the third one ends the list. The bullet and tab inside \pntext are a
             // rendering for readers without lists and must not show up in the plain text.
             EXPECT_EQ(d.paragraphs[1].format.list, RtfList::Bullet);
             EXPECT_EQ(d.paragraphs[2].format.list, RtfList::None);
         }},
        {"breaks and tabs", rtf("\\pard\\f0 a\\tab b\\line c\\par d\\par\\par"),
         "a\tb\nc\nd\n",
         [](const RtfDocument& d) {
             ASSERT_EQ(d.paragraphs.size(), 3u);
             // \line stays inside its paragraph as U+2028, while plainText() shows it as a line
             // feed. That is why the expected text has three line feeds but only two of them
             // separate paragraphs; the last \par closes the empty third paragraph and starts no
             // fourth.
             EXPECT_EQ(d.paragraphs[0].text(), QStringLiteral("a\tb") + QChar(0x2028) + "c");
         }},
        {"Polish letters", rtf("\\pard\\f0 \\'b9\\'ea\\'bf \\'a5\\'ca\\'af \\'b3\\'9c\\'e6\\'f3\\'f1\\'9f\\par"),
         QStringLiteral("ąęż ĄĘŻ łśćóńź"), {}},
        {"euro and paragraph sign", rtf("\\pard\\f0 \\'80 \\'a7 \\u8364?\\par"), QStringLiteral("€ § €"), {}},
        {"unicode with skip counts",
         rtf("\\pard\\f0\\u261?{\\uc2\\u380\\'bf\\'bf}\\uc0\\u322 x{\\uc1\\u-10179?\\u-8704?}\\par"),
         QStringLiteral("ążłx") + QChar(0xD83D) + QChar(0xDE00), {}},
        {"unknown destinations",
         rtf("{\\stylesheet{\\s0 Normal;}}{\\info{\\title tytul}}{\\*\\nieznane cos}{\\*\\bkmkstart z}"
             "{\\pict\\wmetafile8 0102ff}\\pard\\f0 widoczne\\par"),
         "widoczne", {}},
        {"hyperlink",
         rtf("\\pard\\f0 zobacz {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a?b=1\"}}{\\fldrslt{\\ul\\cf2 strona}}}\\par"),
         "zobacz strona",
         [](const RtfDocument& d) {
             // The address comes from the field's instruction, which is not text of the document.
             // Only the run from the field's result carries it; the text in front of the field has
             // no link.
             EXPECT_EQ(formatOf(d, "strona").link, "https://example.org/a?b=1");
             EXPECT_TRUE(formatOf(d, "strona").underline);
             EXPECT_TRUE(formatOf(d, "zobacz ").link.isEmpty());
         }},
        {"escaped characters", rtf("\\pard\\f0 \\{a\\}\\\\b\\par"), "{a}\\b", {}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RtfReadResult first = readRtf(QStringView(c.rtf));
        // An assertion that fails here leaves the whole test, so the cases after this one do not
        // run.
        ASSERT_TRUE(first.ok());
        EXPECT_EQ(first.document.plainText(), c.plainText);
        if (c.check) c.check(first.document);

        // The chain goes from RTF to the model, through a QTextDocument, to RTF and to the model
        // again. Comparing here, before anything is written, tells a loss in the QTextDocument
        // conversion from one in the writer or reader.
        const RtfDocument viaQt = throughTextDocument(first.document);
        EXPECT_EQ(viaQt, first.document);
        const QString written = writeRtf(viaQt);
        for (QChar ch : written) ASSERT_LT(ch.unicode(), 0x80) << "RTF is written as 7-bit text";
        const RtfReadResult second = readRtf(QStringView(written));
        ASSERT_TRUE(second.ok());
        EXPECT_EQ(throughTextDocument(second.document), viaQt) << written.toStdString();

        // Files hold the same text as bytes.
        const RtfReadResult fromBytes = readRtf(c.rtf.toLatin1());
        EXPECT_EQ(fromBytes.document, first.document);
    }
}

TEST(Rtf, WritesPolishLettersInTheCentralEuropeanCodePage)
{
    const RtfDocument d = plainTextDocument(QStringLiteral("ąęż €§ ☺"));
    const QString written = writeRtf(d);
    EXPECT_TRUE(written.contains(QStringLiteral("\\'b9\\'ea\\'bf \\'80\\'a7 \\u9786?"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("\\ansicpg1250")));
    EXPECT_TRUE(written.contains(QStringLiteral("\\fcharset238")));
}

TEST(Rtf, CodePageFollowsFontCharset)
{
    // \'b9 is "ą" in the Central European page and "¹" in the Western one.
    const QString s = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 A;}{\\f1\\fcharset0 B;}}"
        "\\f0\\'b9\\f1\\'b9\\'80}");
    // \'b9 gives a different letter under each font, while \'80 is the euro sign in both pages.
    EXPECT_EQ(readRtf(QStringView(s)).document.plainText(), QStringLiteral("ą¹€"));
    // Raw bytes of a file are in the document's code page.
    const QByteArray bytes("{\\rtf1\\ansi\\ansicpg1250 \xb9\xea\xbf}");
    EXPECT_EQ(readRtf(bytes).document.plainText(), QStringLiteral("ąęż"));
}

TEST(Rtf, MemoThatIsNotRtfIsPlainText)
{
    // A brace at the start does not make a memo RTF, so "{nie rtf} \b" keeps its braces and
    // backslash. White space before a real "{\rtf1" is passed over and adds no paragraph. An empty
    // memo has no paragraph at all, not one empty paragraph.
    const struct {
        QString memo;
        QString text;
        int paragraphs;
    } cases[] = {
        {QStringLiteral("zwykły tekst\r\ndruga linia"), QStringLiteral("zwykły tekst\ndruga linia"), 2},
        {QStringLiteral("{nie rtf} \\b"), QStringLiteral("{nie rtf} \\b"), 1},
        {QString(), QString(), 0},
        {QStringLiteral("  \r\n{\\rtf1 tak}"), QStringLiteral("tak"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memo.toStdString());
        const RtfDocument d = memoDocument(c.memo);
        EXPECT_EQ(d.plainText(), c.text);
        EXPECT_EQ(int(d.paragraphs.size()), c.paragraphs);
        EXPECT_EQ(memoPlainText(c.memo), c.text);
    }
    QTextDocument doc;
    tarvo::ui::loadMemo(doc, QStringLiteral("a\nb"));
    EXPECT_EQ(doc.toPlainText(), "a\nb");
    EXPECT_EQ(doc.blockCount(), 2);
}

TEST(Rtf, EmptyDocumentIsStoredAsEmptyMemo)
{
    QTextDocument doc;
    // A new QTextDocument already holds one empty block. It still has to give an empty string and
    // not an RTF header with nothing after it.
    EXPECT_TRUE(tarvo::ui::memoOf(doc).isEmpty());
    doc.setPlainText("x");
    EXPECT_TRUE(isRtf(tarvo::ui::memoOf(doc)));
}

TEST(Rtf, TruncatedInputKeepsWhatWasRead)
{
    const QString full = rtf("\\pard\\f0{\\b gruby} \\'b9\\'bf{\\field{\\*\\fldinst HYPERLINK \"http://a\"}{\\fldrslt x}}\\par koniec\\par");
    // Cuts the input at every length from 0 to the full size, so the end also falls inside control
    // words, inside \'b9 and inside the link's address.
    for (qsizetype n = 0; n <= full.size(); ++n) {
        const RtfReadResult r = readRtf(QStringView(full).left(n));
        ASSERT_TRUE(r.ok()) << n;
        // The text read so far has to be a beginning of the full text. Half a control word or a
        // piece of the address taken for text would break this.
        EXPECT_TRUE(QStringLiteral("gruby ążx\nkoniec").startsWith(r.document.plainText()))
            << n << " " << r.document.plainText().toStdString();
    }
}

TEST(Rtf, NestingAndSizeAreBounded)
{
    const QString deep = QStringLiteral("{\\rtf1 ") + QString(100000, u'{') + "x";
    EXPECT_EQ(readRtf(QStringView(deep)).status, RtfStatus::TooDeep);
    EXPECT_TRUE(readRtf(QStringView(deep)).document.paragraphs.empty());
    EXPECT_FALSE(rtfStatusText(RtfStatus::TooDeep).isEmpty());

    // 151 open groups, the outer one included, still have to be read, so the limit on depth may
    // not be lowered to that number or below.
    const QString nested = QStringLiteral("{\\rtf1 ") + QString(150, u'{') + "x" + QString(150, u'}') + "}";
    EXPECT_EQ(readRtf(QStringView(nested)).document.plainText(), "x");

    RtfLimits small;
    small.maxInputSize = 64;
    EXPECT_EQ(readRtf(QStringView(rtf("\\pard tekst\\par")), small).status, RtfStatus::TooLarge);
    EXPECT_EQ(readRtf(rtf("\\pard tekst\\par").toLatin1(), small).status, RtfStatus::TooLarge);

    // Goes back to the default limits first. Both limits report TooLarge, so with the 64 still in
    // force the next check would pass without a paragraph being counted.
    small = {};
    small.maxParagraphs = 10;
    EXPECT_EQ(readRtf(QStringView(rtf(QStringLiteral("\\par").repeated(11))), small).status, RtfStatus::TooLarge);
    // \bin lengths beyond the input and huge numbers do not run past the end.
    EXPECT_EQ(readRtf(QStringView(u"{\\rtf1 a\\bin999999999999 bc}")).document.plainText(), "a");
    EXPECT_EQ(readRtf(QStringView(u"{\\rtf1 \\fs99999999999999999999 a\\fi-99999999999 b}")).document.plainText(), "ab");
}

// Whatever the reader makes of an input, writing it and reading it back gives the same document.
TEST(Rtf, RandomInputsReadWithoutFaultAndRewriteStably)
{
    // The pieces are joined without separators, so they also form words that are not in the list:
    // "\b" before "tekst" is read as one control word, "\btekst". Some are broken on their own,
    // such as the half escape "\'8", the lone backslash and the unpaired surrogate.
    const QStringList tokens = {
        "{", "}", "{\\rtf1", "\\*", "\\par ", "\\line", "\\tab", "\\b", "\\b0", "\\i", "\\ul", "\\ulnone",
        "\\f0", "\\f1", "\\f7", "\\fs24", "\\fs-3", "\\cf1", "\\cf9", "\\qc", "\\qr", "\\pard", "\\plain",
        "\\fi-360", "\\li720", "\\ri99", "\\'b9", "\\'8", "\\'zz", "\\u261?", "\\u-10179", "\\uc0", "\\uc3",
        "\\bin3 ", "\\fonttbl", "{\\f1\\fcharset0 Arial;}", "\\colortbl", "\\red9;", ";", "\\pn", "\\pnlvlblt",
        "\\field", "\\fldinst", "HYPERLINK \"x\"", "\\fldrslt", "\\pntext", "\\ls1", "\\",  "\\\\", "\\{",
        "tekst", " ", "\r\n", "\t", QStringLiteral("ą"), QString(QChar(0xD800)), QString(QChar(0)),
        QString(QChar(0x2029)), "\\~", "\\emdash",
    };
    // The seed is fixed, so a failing input comes up again on the next run with the same standard
    // library. Another library may map the generator's numbers to other picks.
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> pick(0, int(tokens.size()) - 1);
    std::uniform_int_distribution<int> length(0, 120);
    for (int i = 0; i < 3000; ++i) {
        // Every second input starts with an RTF header, so that both the RTF path and the path for
        // other text get their share of the 3000.
        QString input = i % 2 ? QStringLiteral("{\\rtf1") : QString();
        for (int n = length(rng); n > 0; --n) input += tokens[pick(rng)];
        const RtfReadResult r = readRtf(QStringView(input));
        // The result is dropped on purpose: for the bytes the test only asks that the reader
        // returns.
        readRtf(input.toUtf8());
        ASSERT_TRUE(r.ok()) << input.toStdString();
        const RtfReadResult again = readRtf(QStringView(writeRtf(r.document)));
        ASSERT_TRUE(again.ok());
        // This compares the models directly, without a QTextDocument between them, so whatever the
        // reader puts into a model the writer has to be able to express.
        ASSERT_EQ(again.document, r.document) << input.toStdString();
    }
}
