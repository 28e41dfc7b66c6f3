// The preview and the designer on an offscreen screen: navigation, zoom, saving a PDF, and the
// designer's reload, preview and refusal of a bad template.
#include "ReportFixtures.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DialogService.h"
#include "support/WindowHands.h"
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace tarvo;
using namespace tarvo::report;
using namespace tarvo::report::test;

namespace {

// Every row is worth 1.50, which makes page totals easy to count back: the 73,50 on a first page
// below is 49 rows, and at that rate 130 rows take 3 pages (49, 49 and 32). Reports get the table
// as a bare pointer, so the caller keeps the result alive while they prepare pages.
std::unique_ptr<data::MemTable> rows(int n)
{
    std::vector<QVariantList> r;
    for (int i = 1; i <= n; ++i) r.push_back({QStringLiteral("Pozycja %1").arg(i), money("1.5")});
    return makeTable(QStringLiteral("qry"), {FieldDef::data("NAZWA", FieldType::String, 40), FieldDef::data("KWOTA", FieldType::Decimal)}, r);
}

// Matches the whole caption, letter for letter, among buttons at any depth in the window, and
// gives null when there is none.
QPushButton* buttonNamed(QWidget& w, const QString& text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

TEST(ReportPreviewWindow, NavigatesZoomsAndSavesAPdf)
{
    TARVO_REQUIRE_PDFTOTEXT();
    auto ds = rows(130);
    Report r;
    ASSERT_TRUE(r.LoadFromFile(templatePath(QStringLiteral("pages.fr3"))));
    r.SetDataSet(QStringLiteral("qry"), ds.get());
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 3);

    ReportPreview preview(r);
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Podgląd wydruku"));
    EXPECT_TRUE(preview.isModal());
    for (const char* caption : {"Pierwsza strona", "Poprzednia strona", "Następna strona", "Ostatnia strona", "Drukuj...",
                                "Zapisz jako PDF...", "Zamknij"})
        EXPECT_NE(buttonNamed(preview, QString::fromUtf8(caption)), nullptr) << caption;
    preview.show();
    // The page view is recognised as the label that carries a picture. The pointer is kept across
    // the page changes and the zoom below, so the preview has to go on drawing into this same
    // label.
    QLabel* view = nullptr;
    for (QLabel* l : preview.findChildren<QLabel*>())
        if (!l->pixmap().isNull()) view = l;
    ASSERT_NE(view, nullptr);
    const QSize at100 = view->pixmap().size();

    buttonNamed(preview, QStringLiteral("Następna strona"))->click();
    // Pages count from 0 here: page 2 is the last of three, although its footer reads "Strona 3 z
    // 3".
    EXPECT_EQ(preview.currentPage(), 1);
    buttonNamed(preview, QStringLiteral("Ostatnia strona"))->click();
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_FALSE(buttonNamed(preview, QStringLiteral("Następna strona"))->isEnabled());
    preview.setPage(99);  // clamped
    EXPECT_EQ(preview.currentPage(), 2);
    buttonNamed(preview, QStringLiteral("Pierwsza strona"))->click();
    EXPECT_EQ(preview.currentPage(), 0);
    preview.setZoom(2.0);
    EXPECT_NEAR(double(view->pixmap().width()) / at100.width(), 2.0, 0.01);

    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("wykaz"));  // the extension is added
    // askPdfPath is a static hook shared by all previews. The replacement refers to this test's
    // local variables, so the old one has to be put back before they go.
    auto oldAsk = ReportPreview::askPdfPath;
    QString suggested;
    ReportPreview::askPdfPath = [&](QWidget*, const QString& s) {
        suggested = s;
        return chosen;
    };
    buttonNamed(preview, QStringLiteral("Zapisz jako PDF..."))->click();
    ReportPreview::askPdfPath = oldAsk;
    EXPECT_EQ(suggested, QStringLiteral("pages.pdf"));
    const QString text = pdfText(chosen + QStringLiteral(".pdf"));
    EXPECT_EQ(pageCountOf(text), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("Strona 3 z 3")));
}

TEST(ReportPreviewWindow, ShowReportIsModalAndReportsErrorsThroughTheDialogService)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scope(&dialogs);
    Report r;
    // Loading accepts a dataset name that nobody has registered; the error comes when ShowReport
    // needs the data.
    r.LoadFromText(QStringLiteral("<report><data dataset='brak'><row height='5'/></data></report>"), QStringLiteral("zly.fr3"));
    EXPECT_FALSE(r.ShowReport());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Error);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Wydruk \"zly.fr3\": nieznany zbiór danych \"brak\"."));

    auto ds = rows(3);
    r.LoadFromText(QStringLiteral("<report><data dataset='qry'><row height='5'><text width='50' height='5'>[qry.NAZWA]</text></row></data></report>"),
                   QStringLiteral("dobry.fr3"));
    r.SetDataSet(QStringLiteral("qry"), ds.get());
    bool wasModal = false;
    // ShowReport does not return until the window closes, so the closing is queued first. A zero
    // timer fires once an event loop runs, here the modal window's own; the function then notes
    // the window and accepts it, and ShowReport returns true.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        wasModal = w != nullptr;
        if (w) w->accept();
    });
    EXPECT_TRUE(r.ShowReport());
    EXPECT_TRUE(wasModal);
}

TEST(ReportDesignerWindow, EditsReloadsPreviewsAndSaves)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scope(&dialogs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("projekt.fr3"));
    const QByteArray original = "<report><title height='5'><text width='50' height='5'>Pierwszy</text></title></report>";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    Report r;
    ASSERT_TRUE(r.LoadFromFile(path));
    ReportDesigner designer(r);
    EXPECT_EQ(designer.windowTitle(), QStringLiteral("Projektant wydruku - projekt.fr3"));
    for (const char* caption : {"Wczytaj ponownie", "Zapisz", "Podgląd", "Zamknij"})
        EXPECT_NE(buttonNamed(designer, QString::fromUtf8(caption)), nullptr) << caption;
    EXPECT_EQ(designer.editor()->toPlainText(), QString::fromUtf8(original));

    // A bad text is refused with the file's name, and neither the report nor the file change.
    designer.editor()->setPlainText(QStringLiteral("<report><title>"));
    EXPECT_FALSE(designer.save());
    EXPECT_FALSE(designer.preview());
    // One dialog from save() and one from preview(): neither goes on with a text that does not
    // parse.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QStringLiteral("\"projekt.fr3\"")));
    EXPECT_EQ(r.TemplateText(), QString::fromUtf8(original));

    // Reload brings the file back; an edit is previewed and saved.
    EXPECT_TRUE(designer.reload());
    // The old text coming back from the file also shows that the refused save() wrote nothing.
    EXPECT_EQ(designer.editor()->toPlainText(), QString::fromUtf8(original));
    designer.editor()->setPlainText(designer.editor()->toPlainText().replace(QStringLiteral("Pierwszy"), QStringLiteral("Drugi")));
    QString previewed;
    // Accepting only asks the modal loop to end and the function runs on first, so the page is
    // read before preview() returns. It can be read from `r` because the designer prints the very
    // report it was given.
    QTimer::singleShot(0, [&] {
        if (auto* w = qobject_cast<ReportPreview*>(QApplication::activeModalWidget())) w->accept();
        previewed = r.Prepared().pageText(0);
    });
    EXPECT_TRUE(designer.preview());
    // "Drugi" exists only in the editor at this point, so the preview printed the edited text and
    // not the file's; the file gets it from the save() that follows.
    EXPECT_EQ(previewed, QStringLiteral("Drugi"));
    EXPECT_TRUE(designer.save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Drugi"));
}

TEST(ReportPreviewWindow, ExportsTextAndImages)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scope(&dialogs);
    auto ds = rows(130);
    Report r;
    ASSERT_TRUE(r.LoadFromFile(templatePath(QStringLiteral("pages.fr3"))));
    r.SetDataSet(QStringLiteral("qry"), ds.get());
    r.PrepareReport();
    ReportPreview preview(r);
    ASSERT_NE(buttonNamed(preview, QStringLiteral("Eksport...")), nullptr);
    QTemporaryDir dir;
    auto oldAsk = ReportPreview::askExportPath;
    // The hook reads `target` by reference at each call, so exportAs only has to set it before
    // exportFile asks for a path. The extension of that name picks the format.
    QString target;
    ReportPreview::askExportPath = [&](QWidget*, const QString&) { return target; };
    auto exportAs = [&](const QString& name) {
        target = dir.filePath(name);
        return preview.exportFile();
    };
    auto read = [&](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    ASSERT_TRUE(exportAs(QStringLiteral("wykaz.csv")));
    const QString csv = read(QStringLiteral("wykaz.csv"));
    EXPECT_TRUE(csv.contains(QStringLiteral("Lp.;Nazwa;Kwota\r\n")));
    EXPECT_TRUE(csv.contains(QStringLiteral("17.;Pozycja 17;1,50\r\n")));
    EXPECT_TRUE(csv.contains(QStringLiteral("Na stronie: 73,50;Strona 1 z 3\r\n")));

    ASSERT_TRUE(exportAs(QStringLiteral("wykaz.html")));
    const QString html = read(QStringLiteral("wykaz.html"));
    // One table for each page, so 3; the row looked for next is the last one of the data.
    EXPECT_EQ(html.count(QStringLiteral("<table")), 3);
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Pozycja 130</td>")));

    ASSERT_TRUE(exportAs(QStringLiteral("wykaz.jpg")));
    // A picture holds one page, so the one name given becomes wykaz_1.jpg to wykaz_3.jpg. A4 is
    // 210 x 297 mm: 210 / 25.4 * 150 = 1240.2 and 297 / 25.4 * 150 = 1753.9, which round to 1240 x
    // 1754.
    for (int p = 1; p <= 3; ++p) {
        QImage img(dir.filePath(QStringLiteral("wykaz_%1.jpg").arg(p)));
        EXPECT_EQ(img.size(), QSize(1240, 1754)) << p;  // A4 at 150 dpi
    }

    EXPECT_FALSE(exportAs(QStringLiteral("wykaz.xyz")));
    // A count of 1 also shows that the three exports before this one raised no dialog.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Nieznany format eksportu \"xyz\"."));
    ReportPreview::askExportPath = oldAsk;
}

TEST(ReportPreviewWindow, WalksAPrintWhosePagesAreInAFile)
{
    auto ds = rows(600);
    Report held, filed;
    for (Report* r : {&held, &filed}) {
        ASSERT_TRUE(r->LoadFromFile(templatePath(QStringLiteral("pages.fr3"))));
        r->SetDataSet(QStringLiteral("qry"), ds.get());
    }
    // The one difference between the two reports. It is set before PrepareReport, when the pages
    // are made and stored.
    filed.pageMemoryLimit = 1;
    held.PrepareReport();
    filed.PrepareReport();
    ASSERT_TRUE(filed.Prepared().pages.inFile());
    const int last = held.PageCount() - 1;
    ASSERT_GT(last, PreparedPages::kKeptPages);

    // What each page shows, from the print held in memory.
    ReportPreview reference(held);
    reference.show();
    // Takes the picture from the first label that has one, so both previews are read in the same
    // way and compared pixel by pixel.
    auto shown = [](QWidget& preview) {
        for (QLabel* l : preview.findChildren<QLabel*>())
            if (!l->pixmap().isNull()) return l->pixmap().toImage();
        return QImage();
    };
    // Moves the reference with setPage and not with its buttons, so a wrong button cannot put both
    // windows on the same wrong page.
    auto expected = [&](int page) {
        reference.setPage(page);
        return shown(reference);
    };

    ReportPreview preview(filed);
    preview.show();
    tarvo::test::hands::Activate(preview);
    EXPECT_EQ(shown(preview), expected(0));
    // The walk goes 0, last, last - 1, 0, 1, last: single steps and jumps in both directions, each
    // compared with the reference drawn from memory.
    tarvo::test::hands::Click(buttonNamed(preview, QStringLiteral("Ostatnia strona")));
    EXPECT_EQ(preview.currentPage(), last);
    EXPECT_EQ(shown(preview), expected(last));
    tarvo::test::hands::Click(buttonNamed(preview, QStringLiteral("Poprzednia strona")));
    EXPECT_EQ(preview.currentPage(), last - 1);
    EXPECT_EQ(shown(preview), expected(last - 1));
    tarvo::test::hands::Click(buttonNamed(preview, QStringLiteral("Pierwsza strona")));
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(shown(preview), expected(0));
    tarvo::test::hands::Click(buttonNamed(preview, QStringLiteral("Następna strona")));
    EXPECT_EQ(shown(preview), expected(1));
    tarvo::test::hands::Click(buttonNamed(preview, QStringLiteral("Ostatnia strona")));
    EXPECT_EQ(preview.currentPage(), last);
    EXPECT_EQ(shown(preview), expected(last));
    // `last` counts from 0 and the footer from 1; one arg() fills both %1 places, so a print of 13
    // pages gives "Strona 13 z 13".
    EXPECT_TRUE(filed.Prepared().pageText(last).contains(QStringLiteral("Strona %1 z %1").arg(last + 1)));
}
