// The verification window as the main window's "Weryfikacja" opens it through the registry.

#include "organ_budget/OrganFixture.h"
#include "support/ModalShown.h"
#include "support/Picture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "organ_budget/OrganBudget.h"
#include "organ_budget/resolutions/frmKonntrolaB.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;


// "Weryfikacja" of the main window's resolution list.
class KontrolaWindowBase : public OrganFixture {
protected:
    // Opens the window by its command name, so the registration is tested together with the
    // window. Both providers capture this and read dm and service when they are called, so a test
    // can change service at any point before this call. Call start() and current() first.
    void verifyFromMainWindow()
    {
        core::TCommandRegistry registry;
        RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
        // Both ids are zero, so the window must find the resolution and its version from the
        // current row.
        registry.Open(QStringLiteral("ShowKontrolaB"), {0, 0});
    }
};

class KontrolaWindow : public KontrolaWindowBase {
protected:
    // Seeds the two paragraph groups before start(): B000 holds 401, DB00 holds 001. Without them
    // the check ends in a warning, as KontrolaWindowWithoutGroups shows.
    KontrolaWindow()
    {
        ParagraphGroupSpec w;
        w.kod = w.kod0 = QStringLiteral("B000");
        AddGroupParagraph(seed(), AddParagraphGroup(seed(), w), QStringLiteral("401"));
        ParagraphGroupSpec d;
        d.kod = d.kod0 = QStringLiteral("DB00");
        // Matches the flow "D" that the tests give to positions of paragraph 001; the B000 group
        // keeps the default flow, as the 401 positions do.
        d.przeplyw = QStringLiteral("D");
        AddGroupParagraph(seed(), AddParagraphGroup(seed(), d), QStringLiteral("001"));
        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 6, 1));
    }
    int kp = 0;
};

TEST_F(KontrolaWindow, VerifiesTheCurrentResolutionsVersionAndShowsTheVerdict)
{
    const int p = plan(seeded.unitAll, kp, 0);
    // The right side adds up to 1 000 000,00 + 234 567,88 = 1 234 567,88, one grosz less than the
    // left, so the limit is broken by the smallest possible amount and rounding would hide it.
    position(p, 1234567.89, QStringLiteral("401"));
    position(p, 1000000, QStringLiteral("001"), 0, QStringLiteral("D"));
    position(p, 234567.88, QStringLiteral("955"), 0, QStringLiteral("P"));
    organ(kp, 0, {p});
    start();
    current(kp);
    bool shown = false;
    // Registered before the window opens, because the call that opens it returns after the window
    // has closed. The handler therefore has to close the window itself, and the shown flag proves
    // that its expectations ran.
    WhenModalShown<TfrmKonntrolaB>([&](TfrmKonntrolaB& f) {
        shown = true;
        EXPECT_EQ(frmKonntrolaB(), &f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Weryfikacja formalna budżetu"));
        EXPECT_FALSE(f.memSql->isVisible());
        EXPECT_FALSE(f.lblWynik->isVisible());
        // Opening calculates nothing; the amounts appear after the button is clicked.
        EXPECT_TRUE(f.edPWb->text().isEmpty());
        f.btnWeryfikacja->click();
        EXPECT_EQ(f.edPWb->text(), QStringLiteral("1 234 567,89 zł"));
        EXPECT_EQ(f.edNWs->text(), QStringLiteral("234 567,88 zł"));
        EXPECT_TRUE(f.lblWynik->isVisible());
        EXPECT_EQ(f.lblWynik->text(), QStringLiteral("Ograniczenie NIE jest spełnione"));
        EXPECT_EQ(f.lblWzor->text(), QStringLiteral("1 234 567,89 > 1 000 000,00 + 234 567,88"));
        EXPECT_TRUE(f.ResultRed());
        EXPECT_EQ(f.lblWynik->palette().color(QPalette::WindowText), QColor(Qt::red));
        SavePicture(f, "frmKonntrolaB.png");
        f.btnZamknij->click();
    });
    verifyFromMainWindow();
    EXPECT_TRUE(shown);
    EXPECT_EQ(frmKonntrolaB(), nullptr);
    // A broken limit is a result, not an error: it is reported inside the window and raises no
    // dialog.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(KontrolaWindow, AKeptLimitInTheWindowColourAndTheServicePanel)
{
    const int p = plan(seeded.unitAll, kp, 0);
    position(p, 100, QStringLiteral("401"));
    position(p, 80, QStringLiteral("001"), 0, QStringLiteral("D"));
    position(p, 30, QStringLiteral("955"), 0, QStringLiteral("P"));
    const int version = organ(kp, 0, {p});
    service = true;
    start();
    current(kp);
    WhenModalShown<TfrmKonntrolaB>([&](TfrmKonntrolaB& f) {
        EXPECT_TRUE(f.memSql->isVisible());
        f.btnWeryfikacja->click();
        EXPECT_EQ(f.lblWynik->text(), QStringLiteral("Ograniczenie jest spełnione"));
        // Amounts are padded to eight characters: "100,00" gets two leading spaces and "80,00"
        // three. The longer amounts of the previous test stay unpadded. Here 100 < 80 + 30 = 110,
        // so the limit is kept.
        EXPECT_EQ(f.lblWzor->text(), QStringLiteral("  100,00 <    80,00 +    30,00"));
        EXPECT_FALSE(f.ResultRed());
        EXPECT_NE(f.lblWynik->palette().color(QPalette::WindowText), QColor(Qt::red));
        f.ShowLastStatement();
        // The id in the displayed statement proves that the check ran on the version created
        // above.
        EXPECT_TRUE(f.memSql->toPlainText().contains(QStringLiteral("IDSPRAW:=%1").arg(version)));
        SavePicture(f, "frmKonntrolaB_serwis.png");
        f.reject();
    });
    verifyFromMainWindow();
}

// No window handler is registered, since both refusals are expected as plain dialogs.
TEST_F(KontrolaWindow, RefusesWithoutAVersionOrAResolution)
{
    start();
    current(kp);
    verifyFromMainWindow();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Brak wersji ostatecznej budżetu organu. Weryfikacja niemożliwa !!! ")});
    EXPECT_EQ(dialogs.shown().back().kind, ui::DialogKind::Warning);
    dialogs.clear();
    // A version given without any resolution, none current either.
    dm->qryUchwaly.Close();
    // The missing resolution is reported even though a version id is given.
    ShowKontrolaB(77, 0);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Brak uchwały. Weryfikacja niemożliwa !!! ")});
}

// A database without the groups of current flows: "Weryfikacja" warns and shows no verdict.
class KontrolaWindowWithoutGroups : public KontrolaWindowBase {};

TEST_F(KontrolaWindowWithoutGroups, WarnsThatTheCheckCouldNotRun)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 6, 1));
    const int p = plan(seeded.unitAll, kp, 0);
    position(p, 100, QStringLiteral("401"));
    organ(kp, 0, {p});
    start();
    current(kp);
    bool shown = false;
    WhenModalShown<TfrmKonntrolaB>([&](TfrmKonntrolaB& f) {
        shown = true;
        f.btnWeryfikacja->click();
        // The date in the message is that of the resolution, 1 June 2011, not the day of the run.
        const QString text = QStringLiteral("Brak grup paragrafów bieżących (B000, DB00) ważnych w dniu 01.06.2011"
                                            " — weryfikacja nie może być wykonana.");
        // Read inside the handler, so the warning has been shown and answered before click()
        // returned.
        EXPECT_EQ(dialogs.texts(), QStringList{text});
        EXPECT_EQ(f.lblWynik->text(), text);
        EXPECT_TRUE(f.ResultRed());
        // The amounts and the formula stay empty, so a failed check can't be mistaken for a result
        // with zero amounts.
        EXPECT_TRUE(f.edPWb->text().isEmpty());
        EXPECT_TRUE(f.lblWzor->text().isEmpty());
        SavePicture(f, "frmKonntrolaB_bez_grup.png");
        f.btnZamknij->click();
    });
    verifyFromMainWindow();
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialogs.shown().back().kind, ui::DialogKind::Warning);
}
