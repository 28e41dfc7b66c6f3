// The EU project print as the hands use it: "Projekty UE" through its menu command, "Drukuj" there
// opens "Wydruk projektów UE"; Enter in its editors closes nothing; "Wydatki" with sources ticked by
// double clicks prints the expenditure report, "Projety ue" with one unit type ticked the project
// report (both kept as PDF and compared as text); seven clicks on the image open the designer at
// the next "Drukuj", the one after that the preview; a template missing from the report folder is
// said, not printed empty.
#include "multiyear/euprint/EuPrintFixture.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/Picture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "multiyear/eufunds/frmUE.h"
#include "multiyear/euprint/frmUEDruk.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DataGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

QString buildFile(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absoluteFilePath(QLatin1String(name));
}

class EuPrintWindow : public EuPrintFixture {
protected:
    // Runs MMb_ZadUE with the print registered over `folder`; `act` works in the print window.
    void throughTheEuWindow(const QString& folder, std::function<void(TfrmUEDruk&)> act)
    {
        dm->UserId = rights->SignedInUserId();
        core::TCommandRegistry registry;
        RegisterUE(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }, nullptr});
        RegisterUEDruk(registry, {[this] { return dm.get(); }, [folder] { return folder; }});
        core::TDispatcher dispatcher(registry, host);
        bool reached = false;
        WhenModalShown<TfrmUE>([&](TfrmUE& ue) {
            hands::Activate(ue);
            WhenModalShown<TfrmUEDruk>([&](TfrmUEDruk& f) {
                hands::Activate(f);
                reached = true;
                act(f);
                hands::Click(f.btnZamknij);
            });
            hands::Click(ue.BitBtnPrint);
            hands::Click(ue.btnZamknij);
        });
        EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_ZadUE")), core::TDispatcher::Result::Done);
        EXPECT_TRUE(reached);
    }
    // "Drukuj" with the preview closed as soon as it shows; the prepared report kept as a PDF.
    void printToPdf(TfrmUEDruk& f, const char* pdf)
    {
        bool previewed = false;
        WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            p.close();
        });
        hands::Click(f.btnDrukuj);
        EXPECT_TRUE(previewed);
        ASSERT_GT(f.LastReport().PageCount(), 0);
        f.LastReport().ExportPdf(buildFile(pdf));
    }
    static int itemOf(QListWidget* list, int id)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == id) return i;
        return -1;
    }
    static void doubleClickItem(QListWidget* list, int id)
    {
        const int row = itemOf(list, id);
        ASSERT_GE(row, 0);
        list->scrollToItem(list->item(row));
        const QPoint at = list->visualItemRect(list->item(row)).center() + QPoint(20, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    static int rowOf(data::DataSet& d, const char* field, const QString& value)
    {
        for (int i = 0; i < d.RecordCount(); ++i)
            if (d.ValueAt(i, d.FieldByName(field).Index()).toString().trimmed() == value) return i;
        return -1;
    }

    OpenDispatchHost host;
};

TEST_F(EuPrintWindow, BothReportsPrintedThroughTheWindow)
{
    throughTheEuWindow(reportFolder(), [&](TfrmUEDruk& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Wydruk projektów UE"));
        EXPECT_EQ(f.lblRok->text(), QStringLiteral("2010"));
        EXPECT_TRUE(f.rgWydruki->button(0)->isChecked());
        EXPECT_EQ(f.edPlik->text(), QStringLiteral("UE/ProjektyUE"));
        // The header typed in, Enter in each editor: the window stays and nothing prints.
        hands::ChooseTab(f.pages, 0);
        hands::Click(f.memHead[0]);
        hands::KeyClicks(f.memHead[0], QStringLiteral("Gmina Przykładowa"));
        hands::Press(f, Qt::Key_Return);
        hands::Click(f.memHead[1]);
        hands::KeyClicks(f.memHead[1], QStringLiteral("Załącznik nr 5"));
        for (QWidget* editor : std::initializer_list<QWidget*>{f.edPlik, f.edOpis, f.memHead[1]}) {
            hands::Click(editor);
            hands::Press(f, Qt::Key_Return);
            EXPECT_TRUE(f.isVisible());
        }
        f.cbPostac->setFocus();  // the closed list stepped with the arrow key
        QTest::keyClick(f.cbPostac, Qt::Key_Down);
        QTest::keyClick(f.cbPostac, Qt::Key_Down);
        EXPECT_EQ(f.cbPostac->currentIndex(), 2);

        // "Wydatki": its template, the source lists instead of the unit types.
        hands::Click(f.rgWydruki->button(1));
        EXPECT_EQ(f.edPlik->text(), QStringLiteral("UE/WydatkiUE"));
        hands::ChooseTab(f.pages, 2);
        EXPECT_TRUE(f.pnlZrodla->isVisible());
        EXPECT_FALSE(f.pnlJednostki->isVisible());
        EXPECT_EQ(f.lstZrodla[0]->count(), 1);  // origin 1
        EXPECT_EQ(f.lstZrodla[2]->count(), 1);  // origin 2
        doubleClickItem(f.lstZrodla[0], national);  // national loans
        doubleClickItem(f.lstZrodla[2], eu);        // EU pre-financing
        doubleClickItem(f.lstZrodla[3], eu);        // and loans: pre-financing wins
        doubleClickItem(f.lstZrodla[3], eu);        // untick again
        EXPECT_EQ(f.TickedSources().bkLoans, QSet<int>{national});
        EXPECT_EQ(f.TickedSources().uePre, QSet<int>{eu});
        EXPECT_TRUE(f.TickedSources().ueLoans.isEmpty());
        SavePicture(f, "frmUEDruk.png");
        printToPdf(f, "ue_wydatki.pdf");
        ExpectGoldenText(sourceDir() + QStringLiteral("/tests/multiyear/euprint/golden/ue_wydatki.txt"), PdfText(buildFile("ue_wydatki.pdf")));

        // "Projety ue" for unit type JB only.
        hands::Click(f.rgWydruki->button(0));
        EXPECT_TRUE(f.pnlJednostki->isVisible());
        EXPECT_FALSE(f.gridJBGrp->isVisible());
        hands::Click(f.cbWszystkie);
        EXPECT_TRUE(f.gridJBGrp->isVisible());
        const int jb = rowOf(f.Module().memJBGrp, "KOD", QStringLiteral("JB"));
        ASSERT_GE(jb, 0);
        hands::DoubleClickRow(f.gridJBGrp, jb);
        EXPECT_EQ(f.Module().TickedUnitTypes(), QStringList{QStringLiteral("JB")});
        EXPECT_TRUE(f.gridJBGrp->model()->index(jb, 0).data(Qt::BackgroundRole).isValid());  // ticked: lime
        SavePicture(f, "frmUEDruk_projekty.png");
        printToPdf(f, "ue_projekty.pdf");
        ExpectGoldenText(sourceDir() + QStringLiteral("/tests/multiyear/euprint/golden/ue_projekty.txt"), PdfText(buildFile("ue_projekty.pdf")));
        EXPECT_FALSE(f.Module().qryZadaniaK.Active());  // closed after the preview
    });
}

// The five source lists of "Wydatki" show every source's name whole at the window's opening size,
// names as long as the demo commune's among them (the lists of five columns side by side cut them
// all), in a window that fits a screen of 1280 x 800: each entry's text lies within the text room
// of its cell and within the list's visible width, and the window's own check finds nothing.
TEST_F(EuPrintWindow, EveryEntryOfTheFiveSourceListsShowsWhole)
{
    const struct {
        const char* kod;
        int origin;
        const char* nazwa;
    } sources[] = {{"11", 1, "Środki własne budżetu gminy"},
                   {"12", 1, "Kredyt długoterminowy na wkład własny gminy"},
                   {"21", 2, "Europejski Fundusz Rozwoju Regionalnego – program regionalny"},
                   {"22", 2, "Pożyczka z budżetu państwa na prefinansowanie projektu unijnego"}};
    for (const auto& src : sources) {
        const int id = AddFinancingSource(dm->DB, QLatin1String(src.kod));
        dm->DB.execute(QStringLiteral("UPDATE PB_S_ZRFIN SET POCHODZENIE = :P, NAZWA = :N WHERE ID_ZRFIN = :I"),
                       {{QStringLiteral("P"), src.origin}, {QStringLiteral("N"), QString::fromUtf8(src.nazwa)}, {QStringLiteral("I"), id}});
    }
    throughTheEuWindow(reportFolder(), [&](TfrmUEDruk& f) {
        EXPECT_LE(f.frameGeometry().width(), 1280);
        EXPECT_LE(f.frameGeometry().height(), 800);
        hands::Click(f.rgWydruki->button(1));
        hands::ChooseTab(f.pages, 2);
        QApplication::processEvents();
        ASSERT_TRUE(f.pnlZrodla->isVisible());
        int entries = 0;
        for (QListWidget* list : f.lstZrodla) {
            SCOPED_TRACE(list->objectName().toStdString());
            EXPECT_EQ(list->count(), 3);  // the fixture's own source of the origin and the two above
            for (int r = 0; r < list->count(); ++r) {
                QListWidgetItem* item = list->item(r);
                QStyleOptionViewItem opt;
                opt.initFrom(list->viewport());
                opt.rect = list->visualItemRect(item);
                opt.font = list->font();
                opt.fontMetrics = list->fontMetrics();
                opt.text = item->text();
                opt.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
                opt.checkState = item->checkState();
                opt.textElideMode = list->textElideMode();
                const QRect text = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, list);
                const int width = list->fontMetrics().horizontalAdvance(item->text());
                EXPECT_LE(width, text.width()) << item->text().toStdString();
                EXPECT_LE(text.left() + width, list->viewport()->width()) << item->text().toStdString();
                EXPECT_GE(text.left(), 0) << item->text().toStdString();
                ++entries;
            }
            EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        }
        EXPECT_EQ(entries, 15);
        const QStringList faults = WindowFaults(&f);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        SavePicture(f, "frmUEDruk_zrodla.png");
    });
}

// "Projety ue" printed through the window with Z1 held by plan positions in two chapters: Z1
// prints once, its chapters on its line, and its budget-year amount stands once above the totals,
// as the test reads the task's own rows.
TEST_F(EuPrintWindow, ATaskInTwoChaptersPrintsOnceWithItsAmountOnce)
{
    const int v = AddPlanVersion(seed(), {unit, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), plan});
    for (const char* rozdzial : {"80101", "80104"})
        AddPlanPosition(seed(), {v, QStringLiteral("801"), QLatin1String(rozdzial), QStringLiteral("605"), QStringLiteral("0"), task1, 10});
    seed().commit();
    const QString name = committed(QStringLiteral("SELECT NAZWA FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_UCHWALY >= 0"
                                                  " ORDER BY ID_ZHIST DESC ROWS 1"),
                                   {{QStringLiteral("Z"), task1}})
                             .toString()
                             .trimmed();
    const QString amount =
        QLocale(QLocale::Polish)
            .toString(committed(QStringLiteral("SELECT SUM(KWOTA) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :Z AND ROK = '2010' AND ROKB = '2010'"
                                               " AND IDD = 0 AND ID_UCHWALY >= 0"),
                                {{QStringLiteral("Z"), task1}})
                          .toDouble(),
                      'f', 2);
    QString text;
    throughTheEuWindow(reportFolder(), [&](TfrmUEDruk& f) {
        EXPECT_TRUE(f.rgWydruki->button(0)->isChecked());
        printToPdf(f, "ue_projekty_rozdzialy.pdf");
        text = PdfText(buildFile("ue_projekty_rozdzialy.pdf"));
    });
    EXPECT_EQ(text.count(name), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("80101, 80104"))) << text.toStdString();
    const QString tasks = text.left(text.indexOf(QStringLiteral("Razem według rodzajów źródeł")));
    EXPECT_EQ(tasks.count(amount), 1) << amount.toStdString() << "\n" << text.toStdString();
}

TEST_F(EuPrintWindow, SevenClicksOnTheImageOpenTheDesignerOnce)
{
    throughTheEuWindow(reportFolder(), [&](TfrmUEDruk& f) {
        for (int i = 0; i < TEuDesignerClicks::kClicks - 1; ++i) hands::Click(f.btnProjektant);
        // Six clicks: still the preview.
        bool previewed = false;
        WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            p.close();
        });
        hands::Click(f.btnDrukuj);
        EXPECT_TRUE(previewed);
        hands::Click(f.btnProjektant);  // the seventh
        EXPECT_TRUE(f.Designer().Armed());
        bool designed = false;
        WhenModalShown<report::ReportDesigner>([&](report::ReportDesigner& d) {
            designed = true;
            d.close();
        });
        hands::Click(f.btnDrukuj);
        EXPECT_TRUE(designed);
        EXPECT_EQ(f.Designer().Count(), 0);
        previewed = false;
        WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            p.close();
        });
        hands::Click(f.btnDrukuj);
        EXPECT_TRUE(previewed);
    });
}

TEST_F(EuPrintWindow, TemplatesOutsideOrMissingFromTheReportFolderAreSaid)
{
    // A report folder whose list names a template that leaves the folder, and one that is missing.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile ini(folder.filePath(QStringLiteral("frmUE.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[FUE]\nFrf0=../ProjektyUE\nFrf_o0=Obcy\n[FUEWydatki]\nFrf0=UE/Brak\nFrf_o0=Brakujacy\n");
    ini.close();
    throughTheEuWindow(folder.path(), [&](TfrmUEDruk& f) {
        const struct {
            int kind;
            QString message;
        } cases[] = {{0, QStringLiteral("Brak pliku szablonu \"../ProjektyUE\".")},
                     {1, QStringLiteral("Brak pliku szablonu \"%1\".").arg(QDir(folder.path()).filePath(QStringLiteral("UE/Brak.fr3")))}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.kind);
            dialogs.clear();
            hands::Click(f.rgWydruki->button(c.kind));
            hands::Click(f.btnDrukuj);
            EXPECT_EQ(dialogs.texts(), QStringList{c.message});
            EXPECT_EQ(f.LastReport().PageCount(), 0);
        }
    });
}

}  // namespace
