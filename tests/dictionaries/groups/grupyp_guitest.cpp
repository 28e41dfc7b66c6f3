// The paragraph groups window offscreen, over the dictionaries module.

#include "dictionaries/SlwBFixture.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include "core/mainwindow/Dispatcher.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/groups/frmGrupyP.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace tarvo;
using namespace tarvo::test;
using dictionaries::TfrmGrupyP;

namespace {


// Gives the displayed text of one column from top to bottom. Trimming removes padding and also the
// indent of subgroups, so a test of the indent has to read the model itself.
QStringList column(ui::DataGrid* grid, int col = 0)
{
    QStringList values;
    for (int r = 0; r < grid->model()->rowCount(); ++r) values << grid->model()->index(r, col).data().toString().trimmed();
    return values;
}

}  // namespace

// Supplies a small set of groups and paragraphs for both tabs, and a window context whose settings
// live in a map and whose program directory is temporary, so no test touches a real INI file.
class GrupyPWindowTest : public SlwBFixture {
protected:
    GrupyPWindowTest()
    {
        const int b000 = AddParagraphGroup(seed(), {QStringLiteral("W1"), QStringLiteral("W")});
        // The parent's id and code place W11 under W1. The third value tells the two kinds apart:
        // 0 puts a group on the print tab, 1, as for H1 and H11 below, on the schedule tab.
        AddParagraphGroup(seed(), {QStringLiteral("W11"), QStringLiteral("W"), 0, b000, 1, QStringLiteral("W1")});
        AddParagraphGroup(seed(), {QStringLiteral("D1"), QStringLiteral("D")});
        const int h = AddParagraphGroup(seed(), {QStringLiteral("H1"), QStringLiteral("W"), 1});
        AddParagraphGroup(seed(), {QStringLiteral("H11"), QStringLiteral("W"), 1, h, 1, QStringLiteral("H1")});
        // The two paragraphs differ in their end: 401 runs to 2080, 402 ended in 2005, before the
        // 2010 the windows are opened for. This pair decides what is offered for assignment.
        AddParagraph(seed(), {.par = QStringLiteral("401"), .nazwa = QStringLiteral("Wynagrodzenia osobowe pracowników"),
                              .przeplyw = QStringLiteral("W"), .dpocz = QDate(2001, 1, 1), .dkon = QDate(2080, 12, 31)},
                     true);
        AddParagraph(seed(), {.par = QStringLiteral("402"), .nazwa = QStringLiteral("Wydatki zniesione"),
                              .przeplyw = QStringLiteral("W"), .dpocz = QDate(2001, 1, 1), .dkon = QDate(2005, 12, 31)},
                     true);
    }

    dictionaries::TGrupyPContext context(core::TRightLevel level)
    {
        dictionaries::TGrupyPContext ctx;
        ctx.Rokb = 2010;
        ctx.Level = level;
        ctx.MainPath = dir.path() + QLatin1Char('/');
        // A key not in the map reads as an empty string, which is how a missing INI entry looks to
        // the window. Both functions capture the fixture, so it has to outlive the window.
        ctx.ReadSetting = [this](const QString& key) { return ini.value(key); };
        ctx.WriteSetting = [this](const QString& key, const QString& value) { ini.insert(key, value); };
        return ctx;
    }
    // Opens the window straight over the module, without the menu or a modal loop, so the test can
    // act on it line by line. The caller owns it; the short wait lets the pending show and layout
    // events run.
    std::unique_ptr<TfrmGrupyP> open(core::TRightLevel level = core::rlReadWrite)
    {
        auto frm = std::make_unique<TfrmGrupyP>(module(), context(level));
        frm->show();
        QTest::qWait(10);
        return frm;
    }

    QTemporaryDir dir;
    QMap<QString, QString> ini;
};

// The menu command holds the module and shows the window: a missing INI entry without standard
// groups becomes "NO" and offers them; "Wydatki" on the schedule tab switches the print tab too.
TEST_F(GrupyPWindowTest, TheMenuCommandOpensTheWindowOnThePrintGroups)
{
    start();
    core::TCommandRegistry registry;
    dictionaries::RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
    dictionaries::RegisterGrupyP(registry, [this] { return context(core::rlReadWrite); });
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    bool seen = false;
    // Queued before the command, because ItemClick does not return while the modal window is open:
    // the timer fires inside the window's own event loop.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TfrmGrupyP*>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "the groups window did not show";
            // Some other modal window would keep the loop running and hang the test, so it is
            // closed before giving up.
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        // The checks above and below run only if the timer finds the window; this flag lets the
        // test fail when they never ran.
        seen = true;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Grupy paragrafów"));
        EXPECT_EQ(f->PageControl->currentIndex(), 0);
        EXPECT_TRUE(f->btnGrupy2010->isVisible());
        // The window starts on income: of the three print groups only D1 has the flow D.
        EXPECT_EQ(column(f->Tabs[0].grid), QStringList{QStringLiteral("D1")});
        // Clicked on the schedule tab, yet checked on the print tab, as both tabs share one choice
        // of flow.
        f->Tabs[1].flow->button(1)->click();
        EXPECT_EQ(f->Tabs[0].flow->checkedId(), 1);
        EXPECT_EQ(column(f->Tabs[0].grid), (QStringList{QStringLiteral("W1"), QStringLiteral("W11")}));
        // Read from the model because column() trims: the leading blank is the indent of a group
        // one level down.
        EXPECT_EQ(f->Tabs[0].grid->model()->index(1, 0).data().toString(), QStringLiteral(" W11"));
        f->resize(900, 620);
        QTest::qWait(20);
        EXPECT_TRUE(f->grab().save(buildDir() + QStringLiteral("/frmGrupyP.png")));
        f->PageControl->setCurrentIndex(1);
        EXPECT_EQ(column(f->Tabs[1].grid), (QStringList{QStringLiteral("H1"), QStringLiteral("H11")}));
        // The list shows two rows but the tree has one at the top, since H11 hangs below its
        // parent.
        EXPECT_EQ(f->Tree->model()->rowCount(), 1);  // H11 under H1
        QTest::qWait(20);
        EXPECT_TRUE(f->grab().save(buildDir() + QStringLiteral("/frmGrupyP_harm.png")));
        // Closing ends the modal loop and lets ItemClick return. Without it the test would wait
        // for ever.
        f->btnZamknij->click();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_grp")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(ini.value(QStringLiteral("GrPar2010")), QStringLiteral("NO"));
    // The command held the module only while the window was open, so closing it gave back the last
    // hold.
    EXPECT_EQ(dictionaries::dtmSlwB(), nullptr);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// While a group is edited neither the inner nor the top tab can be left.
TEST_F(GrupyPWindowTest, LeavingATabWhileEditingIsRefused)
{
    start();
    auto frm = open();
    dictionaries::TdtmSlwB& m = module();
    // The edit is begun on the dataset, not through a control, so the refusal must follow from the
    // dataset's state.
    ASSERT_TRUE(ui::runDataAction([&] { m.qryPB_S_GRUPYP.Edit(); }));
    frm->Tabs[0].inner->setCurrentIndex(1);
    EXPECT_EQ(frm->Tabs[0].inner->currentIndex(), 0);
    frm->PageControl->setCurrentIndex(1);
    EXPECT_EQ(frm->PageControl->currentIndex(), 0);
    // One message for each of the two attempts: putting the old tab back must not raise the
    // question again.
    EXPECT_EQ(dialogs.texts(), (QStringList{dictionaries::kGrupyEditing, dictionaries::kGrupyEditing}));
    m.qryPB_S_GRUPYP.Cancel();
    frm->Tabs[0].inner->setCurrentIndex(1);
    EXPECT_EQ(frm->Tabs[1].inner->currentIndex(), 1);  // the other top tab follows
    frm.reset();
}

// Only paragraph versions valid on or after the group's start are offered; adding one moves it
// to the group's list.
TEST_F(GrupyPWindowTest, AssignableParagraphsAndAdding)
{
    start();
    auto frm = open();
    dictionaries::TdtmSlwB& m = module();
    frm->Tabs[0].flow->button(1)->click();
    ASSERT_TRUE(m.qryPB_S_GRUPYP.Locate(QStringLiteral("KOD_GRPAR"), QStringLiteral("W1")));
    // The list is widened first, so that 402 can be absent below only because of its dates and not
    // because of a narrower choice.
    frm->Tabs[0].pokaz->setCurrentIndex(0);  // "wszystkie"
    frm->Tabs[0].inner->setCurrentIndex(1);
    // The group starts in 2010. 401 is valid until 2080 and is offered; 402 ended on 2005-12-31
    // and is not.
    EXPECT_TRUE(column(frm->Tabs[0].gridPar).contains(QStringLiteral("401")));
    EXPECT_FALSE(column(frm->Tabs[0].gridPar).contains(QStringLiteral("402")));
    ASSERT_TRUE(m.qryPB_SL_PARAGRAFY.Locate(QStringLiteral("PAR"), QStringLiteral("401")));
    frm->Tabs[0].btnDodaj->click();
    EXPECT_EQ(column(frm->Tabs[0].gridMembers), QStringList{QStringLiteral("401")});
    EXPECT_FALSE(column(frm->Tabs[0].gridPar).contains(QStringLiteral("401")));
    // The membership begins on 2010-01-01 and not with the paragraph's own validity, which goes
    // back to 2001.
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_OD FROM PB_GRUPY_PAR WHERE PAR = '401'")).toDate(), QDate(2010, 1, 1));
    // Removing is the mirror of adding: the paragraph leaves the members and is offered again, so
    // neither list may keep a stale row.
    frm->Tabs[0].btnUsun->click();
    EXPECT_TRUE(column(frm->Tabs[0].gridMembers).isEmpty());
    EXPECT_TRUE(column(frm->Tabs[0].gridPar).contains(QStringLiteral("401")));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    frm.reset();
}

// Without the write right of S_GrP, Enter and the buttons change nothing and the print tab's
// group controls are disabled.
TEST_F(GrupyPWindowTest, WithoutTheWriteRightNothingIsAssigned)
{
    start();
    auto frm = open(core::rlRead);
    dictionaries::TdtmSlwB& m = module();
    frm->Tabs[0].flow->button(1)->click();
    frm->Tabs[0].pokaz->setCurrentIndex(0);
    frm->Tabs[0].inner->setCurrentIndex(1);
    // There must be a paragraph to add, or the attempts below would change nothing for want of a
    // row and not for want of the right.
    ASSERT_FALSE(column(frm->Tabs[0].gridPar).isEmpty());
    EXPECT_FALSE(frm->Tabs[0].navEdit->isEnabled());
    EXPECT_FALSE(frm->edKod->isEnabled());
    EXPECT_FALSE(frm->Tabs[0].btnDodaj->isEnabled());
    EXPECT_FALSE(frm->Tabs[1].btnDodaj->isEnabled());
    frm->Tabs[0].gridPar->setFocus();
    // Enter in the grid is a second way to add a paragraph, which the disabled button does not
    // cover.
    QTest::keyClick(frm->Tabs[0].gridPar, Qt::Key_Return);
    // Called directly, past the grid and the buttons: the method has to check the right itself.
    frm->AddParagraph();
    EXPECT_TRUE(column(frm->Tabs[0].gridMembers).isEmpty());
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_PAR")).toInt(), 0);
    EXPECT_FALSE(m.qryPB_GRUPY_P.IsEditing());
    frm.reset();
}

// Read only (level 3): the "Czwarta cyfra" boxes and "WPF" of a print group take no click, a move
// to another group posts nothing, the schedule tab's list opens no editor and the window closes
// at once; the groups read back as they were.
TEST_F(GrupyPWindowTest, ReadOnlyNoBoxOrCellStartsAnEditOfAGroup)
{
    start();
    // Packs all groups into one string, in code order, so a single comparison covers them.
    // COALESCE is needed because joining a NULL gives NULL, and LIST would then skip the group.
    // One with neither digits nor WPF reads as its code, "=//" and its name.
    const QString groups = QStringLiteral("SELECT LIST(TRIM(KOD_GRPAR) || '=' || COALESCE(PAR4GSET, '') || '/' || COALESCE(WPF, '') || '/'"
                                          " || TRIM(NAZWA), ' ') FROM (SELECT * FROM PB_S_GRUPY_PAR_X ORDER BY KOD_GRPAR)");
    const QString before = committed(groups).toString();
    auto f = open(core::rlRead);
    hands::Activate(*f);
    dictionaries::TdtmSlwB& m = module();
    QAbstractButton* expenditure = f->Tabs[0].flow->button(1);
    // A real mouse press near the left edge, at half height, so that it lands on the round mark of
    // the button.
    QTest::mouseClick(expenditure, Qt::LeftButton, {}, QPoint(6, expenditure->height() / 2));
    // value(0) gives an empty string for an empty list, so a missing row fails the comparison
    // instead of indexing past the end.
    ASSERT_EQ(column(f->Tabs[0].grid).value(0), QStringLiteral("W1"));
    hands::ClickRow(f->Tabs[0].grid, 0);
    for (QCheckBox* digit : f->Tabs[0].digits) {
        EXPECT_FALSE(digit->isEnabled());
        // The click is sent although the box is disabled, to show that it leaves both the box and
        // the dataset alone.
        hands::Click(digit);
    }
    EXPECT_FALSE(f->cbWPF->isEnabled());
    hands::Click(f->cbWPF);
    EXPECT_FALSE(m.qryPB_S_GRUPYP.IsEditing());
    // Leaving a row is when a started edit would be posted; the final comparison shows that
    // nothing was.
    hands::ClickRow(f->Tabs[0].grid, 1);
    hands::ChooseTab(f->PageControl, 1);
    ASSERT_EQ(f->PageControl->currentIndex(), 1);
    ui::DataGrid* list = f->Tabs[1].grid;
    list->setFocus();
    hands::ClickRow(list, 0, list->tableModel()->columnOfField(QStringLiteral("NAZWA")));
    // F2 is the grid's usual key for opening an editor on the current cell, tried here after a
    // plain click on it.
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_FALSE(hands::EditorOpen(list));
    for (QCheckBox* digit : f->Tabs[1].digits) hands::Click(digit);
    EXPECT_FALSE(f->btnNowaPodgrupa->isEnabled());
    hands::Click(f->btnZamknij);
    // Closing with an edit pending would bring up a message. The window is gone after one click
    // and the dialog list below is empty.
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(committed(groups).toString(), before);
}

// "grupy 2010": the groups from the file beside the program, then "OK" and the closing message;
// without the file an error naming it, and nothing changes.
TEST_F(GrupyPWindowTest, TheStandardGroupsButton)
{
    start();
    // With this entry the window offers the button from the start, just as it does after finding
    // no standard groups.
    ini.insert(QStringLiteral("GrPar2010"), QStringLiteral("NO"));
    auto frm = open();
    ASSERT_TRUE(frm->btnGrupy2010->isVisible());
    frm->btnGrupy2010->click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().first().contains(dir.filePath(dictionaries::kGrPar2010File)));
    EXPECT_EQ(ini.value(QStringLiteral("GrPar2010")), QStringLiteral("NO"));
    // The five seeded groups: the missing file was noticed before anything was written, and the
    // entry stays "NO" so the button can be tried again.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPY_PAR_X")).toInt(), 5);

    dialogs.clear();
    QFile file(dir.filePath(dictionaries::kGrPar2010File));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file appears under the name the error gave, so the same button in the same window now
    // succeeds.
    file.write("401, 402\n");
    file.close();
    frm->btnGrupy2010->click();
    EXPECT_EQ(dialogs.texts(), QStringList{dictionaries::kGrPar2010Done});
    EXPECT_EQ(ini.value(QStringLiteral("GrPar2010")), QStringLiteral("OK"));
    EXPECT_FALSE(frm->btnGrupy2010->isVisible());
    // The 5 seeded groups plus 16 standard ones. The two memberships counted next match the two
    // paragraphs in the file.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPY_PAR_X")).toInt(), 21);
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_PAR")).toInt(), 2);
    frm.reset();
}

// The print tab shows a group's whole name; the schedule tab's list is edited in place, as its
// groups are kept there.
TEST_F(GrupyPWindowTest, AGroupsNameShowsWholeAndTheScheduleGroupsAreEditedInPlace)
{
    const QString name = QStringLiteral("Dochody bieżące jednostek budżetowych");
    AddParagraphGroup(seed(), {.kod = QStringLiteral("DB"), .przeplyw = QStringLiteral("D"), .nazwa = name});
    start();
    auto f = open();
    hands::Activate(*f);
    const int row = column(f->Tabs[0].grid).indexOf(QStringLiteral("DB"));
    // indexOf gives -1 for a group that is not listed, which must not reach ClickRow as a row
    // number.
    ASSERT_GE(row, 0);
    hands::ClickRow(f->Tabs[0].grid, row);
    EXPECT_EQ(f->edNazwa->text(), name);
    // The text in the field would be complete even if cut off on screen, so the width is compared
    // too: the measured name plus 8 pixels for the frame and margins.
    EXPECT_GE(f->edNazwa->width(), f->edNazwa->fontMetrics().horizontalAdvance(name) + 8);
    hands::ChooseTab(f->PageControl, 1);
    // H1 belongs to the flow W, so the list shows it only after switching from income.
    f->Tabs[1].flow->button(1)->click();  // "Wydatki"
    ui::DataGrid* list = f->Tabs[1].grid;
    ASSERT_EQ(column(list).value(0), QStringLiteral("H1"));
    // A code longer than the field holds is refused once its editor has closed; "H9" typed over it.
    hands::RefuseThenRetype(list, 0, list->tableModel()->columnOfField(QStringLiteral("KOD_GRPAR")), QStringLiteral("H1-MEDIA-ENERGIA"),
                            QStringLiteral("jest za długi"), QStringLiteral("H9"), dialogs);
    hands::TypeIntoCell(list, 0, list->tableModel()->columnOfField(QStringLiteral("NAZWA")), QStringLiteral("Media i energia"));
    // The new code and the new name are saved by this one post. The query below finds the name
    // under H9, so both cells reached the same row.
    hands::Click(f->Tabs[1].navEdit, ui::NavButton::Post);
    // The refusal of the overlong code has already been taken off the list by the helper, so any
    // text left here would come from the later steps.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT NAZWA FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = 'H9'")).toString().trimmed(),
              QStringLiteral("Media i energia"));
}
