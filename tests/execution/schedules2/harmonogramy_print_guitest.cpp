// "Drukuj" of the unit schedules window while a row is still in edit: months typed into a position
// and entered, the row not yet left, then the print. The print shows what the window shows: the
// row is stored before the print reads anything, and the printed row and "Ogółem" are the
// version's positions with the months as typed, computed by the test's own statement over the
// stored rows as they stood before the typing.

#include "execution/schedules2/HarmonogramyOFixture.h"

#include "execution/schedules2/HarmonogramyDruk.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "execution/schedules2/frmHarmonogramyDruk.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalShown.h"
#include "support/PdfText.h"
#include "support/WindowHands.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;

namespace {

// The last amount of the printed line that starts with `head` (its "Razem"), as a number.
double printedTotal(const QString& text, const QString& head)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.startsWith(head)) continue;
        QString last = t.split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts).last();
        last.remove(QLatin1Char(' '));
        last.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = last.toDouble(&ok);
        return ok ? v : -1;
    }
    return -1;
}

class HarmonogramyPrintGui : public HarmonogramyOFixture {};

}  // namespace

TEST_F(HarmonogramyPrintGui, DrukujWithARowInEditPrintsTheMonthsAsTypedAndTheirTotal)
{
    levels(QStringLiteral(";DZIAL;ROZDZIAL;PAR;PAR4"));
    const int version = schedule(seeded.unitAll, QDate(2010, 2, 1), adopted, hwRobocza);
    const int social = position(version, QStringLiteral("852"), 5000, QStringLiteral("85228"), QStringLiteral("411"), 5000);
    position(version, QStringLiteral("801"), 1200.5, QStringLiteral("80101"), QStringLiteral("401"), 300);
    position(version, QStringLiteral("600"), 99.5, QStringLiteral("60016"), QStringLiteral("430"));
    seed().execute(QStringLiteral("UPDATE PB_HARM_POS SET M2 = 5000, M3 = 5000, M4 = 5000, M5 = 5000, M6 = 5000, M7 = 5000, M8 = 5000,"
                                  " M9 = 5000, M10 = 5000, M11 = 5000 WHERE ID_HARM_POS = :P"),
                   {{QStringLiteral("P"), social}});
    seed().commit();
    start();
    userId = fullRights;
    // What the print must read: the version's expenditure with July to December of 85228 as typed (0).
    const QString months = QStringLiteral("M1 + M2 + M3 + M4 + M5 + M6 + M7 + M8 + M9 + M10 + M11 + M12");
    const double expectedTotal =
        value(QStringLiteral("SELECT SUM(%1 - CASE WHEN ID_HARM_POS = :P THEN M7 + M8 + M9 + M10 + M11 + M12 ELSE 0 END)"
                             " FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V AND PRZEPLYW = 'W'")
                  .arg(months),
              {{QStringLiteral("P"), social}, {QStringLiteral("V"), version}})
            .toDouble();
    const double expectedRow =
        value(QStringLiteral("SELECT M1 + M2 + M3 + M4 + M5 + M6 FROM PB_HARM_POS WHERE ID_HARM_POS = :P"), {{QStringLiteral("P"), social}}).toDouble();
    ASSERT_EQ(expectedRow, 30000);

    const QString pdf = buildDir() + QStringLiteral("/harm2_row_in_edit.pdf");
    QFile::remove(pdf);
    const auto oldAsk = report::ReportPreview::askPdfPath;
    report::ReportPreview::askPdfPath = [&](QWidget*, const QString&) { return pdf; };
    bool printed = false;
    WhenModalShown<TfrmHarmonogram>([&](TfrmHarmonogram& f) {
        hands::Activate(f);
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogram);
        hands::Click(f.rgPrzeplyw->button(1));  // "wydatki"
        data::TableModel* model = f.gridPos->tableModel();
        data::DataSet* positions = model->dataSet();
        ASSERT_TRUE(positions->Locate(QStringLiteral("ID_HARM_POS"), social));
        const int row = positions->CurrentIndex();
        for (int m = 7; m <= 12; ++m) {
            const int column = model->columnOfField(QStringLiteral("M%1").arg(m));
            f.gridPos->scrollTo(model->index(row, column));
            hands::TypeIntoCell(f.gridPos, row, column, QStringLiteral("0"));
        }
        ASSERT_TRUE(positions->IsEditing()) << "the row stays in edit until it is left";
        WhenModalShown<TfrmHarmonogramyDruk>([&](TfrmHarmonogramyDruk& p) {
            hands::Activate(p);
            hands::Click(p.rgPrzeplyw->button(1));  // "wydatki"
            WhenModalShown<report::ReportPreview>([&](report::ReportPreview& preview) {
                printed = true;
                hands::Click(preview.pdfButton());
                preview.close();
            });
            hands::Click(p.btnDrukuj);
            p.close();
        });
        hands::Click(f.btnDrukuj);
        f.close();
    });
    THarmonogramyWindowContext window;
    window.Print = [&](IHarmonogramyData& data) { PrintHarmonogramy(data, printEnv(), QApplication::activeWindow()); };
    ShowHarmonogramy(context(), window);
    report::ReportPreview::askPdfPath = oldAsk;
    ASSERT_TRUE(printed) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();

    const QString text = PdfText(pdf);
    EXPECT_DOUBLE_EQ(printedTotal(text, QStringLiteral("852")), expectedRow) << text.toStdString();
    EXPECT_DOUBLE_EQ(printedTotal(text, QStringLiteral("Ogółem")), expectedTotal) << text.toStdString();
    // The months typed are stored, as the print read them.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(%1) FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V AND PRZEPLYW = 'W'").arg(months),
                           {{QStringLiteral("V"), version}})
                         .toDouble(),
                     expectedTotal);
}
