// The resolutions window offscreen: both lists, the description page, the new-resolution band,
// the buttons by the rights and the order page's date filter.

#include "organ_budget/OrganFixture.h"
#include "support/Picture.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/frmUchwaly.h"
#include "platform/ui/CollapsibleBand.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

class UchwalyWindow : public OrganFixture {
protected:
    void rights(TfrmUchwaly& f, bool editor, bool adopter)
    {
        // The flags are captured by value because the service keeps these functions after the call
        // returns.
        f.Service().IsEditor = [editor] { return editor; };
        f.Service().IsAdopter = [adopter] { return adopter; };
        // The tests read the controls straight after this call, so their state has to be worked
        // out again from the new rights.
        f.SetButProps();
    }
};

TEST_F(UchwalyWindow, BudgetListDescriptionAndOrder)
{
    const QDate day(2011, 3, 5);
    resolution(QStringLiteral("PB"), 9, QDate(2010, 11, 15), 1, 8);
    const int first = resolution(QStringLiteral("KP"), 1, day, 100, 3);
    resolution(QStringLiteral("KP"), 1, day, 101, 2);
    resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 100, 2);
    start();
    TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
    rights(f, true, false);
    // The buttons and the description depend on the current row, so the type 3 resolution is made
    // current before they are checked.
    ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), first));
    EXPECT_TRUE(f.btnKasuj->isEnabled());
    EXPECT_FALSE(f.btnZatw->isEnabled());
    rights(f, false, true);
    EXPECT_FALSE(f.btnKasuj->isEnabled());
    EXPECT_TRUE(f.btnZatw->isEnabled());
    EXPECT_FALSE(f.bndNowa->isEnabled());
    rights(f, true, true);
    // The description offers 2, 3 and 9 for a type 3.
    EXPECT_EQ(f.cbOpisTyp->count(), 3);

    f.bndNowa->setExpanded(true);
    // The year already holds resolutions, so the band offers a correction with two types instead
    // of the single type 8 of an empty year.
    EXPECT_EQ(f.lblNowaRodzaj->text(), QStringLiteral("KP - Korekta planu"));
    EXPECT_EQ(f.cbNowaTyp->count(), 2);
    f.show();
    SavePicture(f, "frmUchwaly.png");
    f.bndNowa->setExpanded(false);

    f.Pages->setCurrentIndex(1);
    SavePicture(f, "frmUchwaly_opis.png");

    // The full count is the baseline for leaving the order page. That page keeps the two rows
    // dated 2011-03-05, the current row's date, and drops those of 2010-11-15 and 2011-04-01;
    // going back to the first page must bring them back.
    const int all = dm->qryUchwaly.RecordCount();
    f.Pages->setCurrentIndex(2);
    EXPECT_EQ(dm->qryUchwaly.RecordCount(), 2);
    f.Pages->setCurrentIndex(0);
    EXPECT_EQ(dm->qryUchwaly.RecordCount(), all);
}

TEST_F(UchwalyWindow, ForecastList)
{
    AddResolution(seed(), {QStringLiteral("2011"), 1, QStringLiteral("PW"), 8, QDate(2010, 11, 15), 100, QStringLiteral("WPF/1")},
                  QStringLiteral("PB_UCHWALY_N"));
    start();
    TfrmUchwaly f(*dm, umForecast, cfg.FrmPath, false);
    rights(f, true, true);
    // No row is located first, so the added resolution must be current as soon as the window is
    // built.
    EXPECT_EQ(f.lblNr->text(), QStringLiteral("WPF/1"));
    f.bndNowa->setExpanded(true);
    // The PW resolution added above already fills the year, so the next one is a KW correction.
    EXPECT_EQ(f.lblNowaRodzaj->text(), QStringLiteral("KW - Korekta WPF"));
    f.show();
    SavePicture(f, "frmUchwaly_WPF.png");
}
