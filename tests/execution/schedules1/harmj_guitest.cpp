// The unit schedule window offscreen: tab changes load and save the lines only when they must,
// adopted schedules lock the month editors, the value editors take typing only under the manual
// scheme, and the window's picture.

#include "execution/schedules1/HarmJFixture.h"

#include "execution/schedules1/frmHarmJ.h"
#include "platform/ui/DataGrid.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::test;
using execution::TfrmHarmJ;

namespace {


}  // namespace

class HarmJGui : public HarmJFixture {
protected:
    // The program works in Polish: amounts show with a decimal comma.
    HarmJGui() { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    ~HarmJGui() override { QLocale::setDefault(QLocale::system()); }

    std::unique_ptr<TfrmHarmJ> showForm()
    {
        auto form = std::make_unique<TfrmHarmJ>(*harm);
        form->show();
        QApplication::processEvents();
        form->rgFlow->button(1)->click();  // "wydatki"
        return form;
    }
};

TEST_F(HarmJGui, ThePlanTabSavesTheDetailsTabNeitherSavesNorReloads)
{
    const int a = position(1200, QStringLiteral("430"));
    position(600, QStringLiteral("421"));
    const int h = version();
    open();
    auto form = showForm();
    EXPECT_TRUE(form->HarmPageControl->isTabVisible(TfrmHarmJ::pgHarm));
    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgHarm);
    form->cbMulti->setChecked(false);  // the scheme goes to the current line only
    ASSERT_EQ(harm->memQryPoz.RecordCount(), 2);
    ASSERT_TRUE(harm->memQryPoz.Locate(QStringLiteral("IDD"), a));
    form->SchemaCombo->setCurrentIndex(0);
    form->SchemaComboChange();
    EXPECT_EQ(form->edValue[0]->text(), QStringLiteral("100,00"));
    EXPECT_TRUE(form->pnlMonths->isVisible());
    EXPECT_TRUE(form->grab().save(buildDir() + QStringLiteral("/frmHarmJ.png")));

    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgInfo);
    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgHarm);
    EXPECT_TRUE(months(h, a).isEmpty());  // not saved
    ASSERT_TRUE(harm->memQryPoz.Locate(QStringLiteral("IDD"), a));
    EXPECT_EQ(harm->memQryPoz.FieldByName("SCHEMA_ID").AsInteger(), 0);  // not reloaded

    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgPlan);
    EXPECT_EQ(months(h, a).value(0), 100);
    EXPECT_TRUE(harm->LinesSaved());
    form->close();
}

// With the multi-record box ticked and every line marked, a scheme chosen on the combo goes to
// every marked line, whether or not the window is on the screen at that moment; unticked, to the
// current line alone. The stored months read back by SQL.
TEST_F(HarmJGui, ASchemeGoesToTheMarkedLinesAsChosenWhetherOrNotTheWindowIsOnScreen)
{
    const int a = position(1200, QStringLiteral("430"));
    const int b = position(600, QStringLiteral("421"));
    const int h = version();
    open();
    auto form = showForm();
    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgHarm);
    ASSERT_TRUE(form->cbMulti->isChecked());
    ASSERT_EQ(harm->memQryPoz.RecordCount(), 2);
    form->BtAll->click();  // "Wszystkie": every displayed line marked
    ASSERT_TRUE(harm->memQryPoz.Locate(QStringLiteral("IDD"), a));
    form->hide();  // the window off the screen, as a scripted run may leave it
    // "jednakowe kwoty co miesiąc" chosen by keys on the scheme list.
    form->SchemaCombo->setCurrentIndex(execution::kManualSchema);
    form->SchemaCombo->setFocus();
    for (int i = execution::kManualSchema; i > 0; --i) QTest::keyClick(form->SchemaCombo, Qt::Key_Up);
    ASSERT_EQ(form->SchemaCombo->currentIndex(), 0);
    form->show();
    QApplication::processEvents();
    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgPlan);  // saves
    const double twelfthA = committed(QStringLiteral("SELECT WARTOSC / 12 FROM PB_BUDZET_J_POZ WHERE IDD = :P"), {{QStringLiteral("P"), a}}).toDouble();
    const double twelfthB = committed(QStringLiteral("SELECT WARTOSC / 12 FROM PB_BUDZET_J_POZ WHERE IDD = :P"), {{QStringLiteral("P"), b}}).toDouble();
    EXPECT_EQ(months(h, a), QList<double>(12, twelfthA));
    EXPECT_EQ(months(h, b), QList<double>(12, twelfthB));

    // Unticked, the next scheme goes to the current line only.
    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgHarm);
    form->cbMulti->click();
    ASSERT_FALSE(form->cbMulti->isChecked());
    ASSERT_TRUE(harm->memQryPoz.Locate(QStringLiteral("IDD"), b));
    const int quarterly = 2;  // "jednakowe kwoty co kwartał"
    form->SchemaCombo->setFocus();
    for (int i = 0; i < quarterly; ++i) QTest::keyClick(form->SchemaCombo, Qt::Key_Down);
    ASSERT_EQ(form->SchemaCombo->currentIndex(), quarterly);
    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgPlan);
    EXPECT_EQ(months(h, a), QList<double>(12, twelfthA));
    EXPECT_NE(months(h, b), QList<double>(12, twelfthB));
    form->close();
}

TEST_F(HarmJGui, AdoptedSchedulesDisableTheTwentyFourMonthEditors)
{
    position(1200);
    version();
    seed().execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS_H = 9 WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), resolution}});
    seed().commit();
    open();
    auto form = showForm();
    EXPECT_FALSE(form->pnlVersions->isVisible());
    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgHarm);
    ASSERT_EQ(harm->memQryPoz.RecordCount(), 1);
    for (int i = 0; i < execution::kMonths; ++i) {
        EXPECT_FALSE(form->edValue[i]->isEnabled()) << i;
        EXPECT_FALSE(form->edShare[i]->isEnabled()) << i;
    }
    EXPECT_TRUE(form->gridPoz->isEnabled());
    // Every column of the lines says what it holds, the mark column too.
    for (int c = 0; c < form->gridPoz->model()->columnCount(); ++c) {
        if (form->gridPoz->isColumnHidden(c)) continue;
        EXPECT_FALSE(form->gridPoz->model()->headerData(c, Qt::Horizontal).toString().trimmed().isEmpty()) << c;
    }
    form->close();
}

TEST_F(HarmJGui, TypingIntoAMonthIsDiscardedUnderAnEqualAmountsScheme)
{
    position(1200);
    version();
    open();
    auto form = showForm();
    form->HarmPageControl->setCurrentIndex(TfrmHarmJ::pgHarm);
    form->cbMulti->setChecked(false);
    form->SchemaCombo->setCurrentIndex(0);
    form->SchemaComboChange();
    QLineEdit* jan = form->edValue[0];
    jan->setFocus();
    QTest::keyClicks(jan, QStringLiteral("5"));
    EXPECT_EQ(jan->text(), QStringLiteral("100,00"));
    EXPECT_EQ(harm->memQryPoz.FieldByName("M1").AsDecimal(), Decimal::fromInt(100, 4));

    // Under the manual scheme the typed month stands and the difference shows.
    form->SchemaCombo->setCurrentIndex(execution::kManualSchema);
    form->SchemaComboChange();
    jan->setFocus();
    jan->selectAll();
    QTest::keyClicks(jan, QStringLiteral("50"));
    EXPECT_EQ(jan->text(), QStringLiteral("50"));
    emit jan->editingFinished();  // leaving the editor
    EXPECT_EQ(harm->memQryPoz.FieldByName("M1").AsDecimal(), Decimal::fromInt(50, 4));
    EXPECT_EQ(form->edDiff->text(), QStringLiteral("50,00"));
    form->close();
}

TEST_F(HarmJGui, TheTopLineNamesTheUnitAndBothVersions)
{
    position(1200);
    version(1);
    version(2);
    open();
    const QString name = committed(QStringLiteral("SELECT NAZWA FROM PB_S_JB WHERE ID_JB=:J"), {{QStringLiteral("J"), seeded.unitAll}}).toString();
    auto form = showForm();
    EXPECT_EQ(form->lblJednostka->text(), name);
    EXPECT_EQ(form->lblWersjaPlanu->text(), QStringLiteral("1"));
    EXPECT_EQ(form->gridJB->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kod jednostki"));
    // The schedule version follows the one clicked in "Harmonogramy:".
    const data::DataSet& versions = harm->qryHarmJ;
    ASSERT_EQ(versions.RecordCount(), 2);
    for (int row : {0, 1}) {
        const QRect r = form->gridHarmJ->visualRect(form->gridHarmJ->model()->index(row, 0));
        QTest::mouseClick(form->gridHarmJ->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(form->lblWersjaHarm->text(), versions.FieldByName("WERSJA").AsString()) << row;
        EXPECT_FALSE(form->lblWersjaHarm->text().isEmpty());
    }
    EXPECT_TRUE(form->grab().save(buildDir() + QStringLiteral("/frmHarmJ_naglowek.png")));
    form->close();
}

// On the schedule page with the position choice beside it (several lines given a scheme at once),
// the lines' grid shows every column whole, the value last, on a 1280 x 800 screen.
TEST_F(HarmJGui, TheLinesGridShowsTheValueBesideThePositionChoice)
{
    position(1234567.89, QStringLiteral("430"));
    position(600, QStringLiteral("421"));
    version();
    open();
    auto form = showForm();
    hands::ChooseTab(form->HarmPageControl, TfrmHarmJ::pgHarm);
    ASSERT_TRUE(form->cbMulti->isChecked());
    QApplication::processEvents();
    ASSERT_TRUE(form->pnlSelect->isVisible());
    ASSERT_EQ(form->gridPoz->model()->rowCount(), 2);
    EXPECT_LE(form->frameGeometry().width(), 1280);
    EXPECT_EQ(ColumnsNotWhole(form->gridPoz), QStringList());
    EXPECT_EQ(WindowFaults(form.get()), QStringList());
    form->close();
}

// "Jednostki:" on the plan page: a unit of a long name shows its name whole beside its code and
// REGON (the REGON column used to take the grid's free width while the name was cut).
TEST_F(HarmJGui, TheUnitsListShowsALongNameWholeBesideTheRegon)
{
    seed().execute(QStringLiteral("UPDATE PB_S_JB SET NAZWA = 'Zespół Szkolno-Przedszkolny w Zielonej Łące', REGON = '123456785'"
                                  " WHERE ID_JB = :J"),
                   {{QStringLiteral("J"), seeded.unitAll}});
    seed().commit();
    position(1200);
    version();
    open();
    auto form = showForm();
    hands::ChooseTab(form->HarmPageControl, 0);
    QApplication::processEvents();
    EXPECT_LE(form->frameGeometry().width(), 1280);
    EXPECT_EQ(ColumnsNotWhole(form->gridJB), QStringList());
    const QStringList faults = WindowFaults(form.get(), 60);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    form->close();
}
