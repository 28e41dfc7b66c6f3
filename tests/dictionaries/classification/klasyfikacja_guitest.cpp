// The classification window offscreen: opened by its menu command with the user's rights, the
// operation flag that holds the tab and the window, deleting, the view filter bar, grey ended rows,
// the hint and the column widths. Its pictures go into the build folder.
#include "support/Accounts.h"
#include "support/Builders.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "dictionaries/classification/FrmKlasyfB.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tarvo;
using namespace tarvo::dictionaries;
using namespace tarvo::test;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Pictures go into the build folder, two levels above this test program.
void savePicture(QWidget& w, const QString& name)
{
    // The widget must be on screen and the event loop must run for a moment before the grab, so
    // that layout and painting are finished; grabbing at once could catch a half-built window.
    w.show();
    QTest::qWait(50);
    const QString path = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absoluteFilePath(name);
    // `save` returns false when the file cannot be written, so a bad folder fails the test and
    // prints the path.
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
}

using OpenHost = tarvo::test::OpenDispatchHost;

// Every test gets a new fixture with its own rows and an empty dialog record. The fixture opens no
// window itself: a test calls openOnChapters, or lets the menu command build the window from
// context().
class KlasyfikacjaWindow : public ::testing::Test {
protected:
    // The tests depend on these rows by position. Section 600 lists its chapters as row 0 = 60016
    // until 2005, row 1 = 60016 from 2006, row 2 = 60017; section 750 has none. A row added here
    // shifts the indexes and counts expected below.
    KlasyfikacjaWindow()
    {
        db::Connection& c = rdb.conn();
        AddSection(c, {.dzial = QStringLiteral("600"), .nazwa = QStringLiteral("Transport i łączność"), .dpocz = d(2001, 1, 1),
                       .dkon = kOpenEnd});
        AddSection(c, {.dzial = QStringLiteral("750"), .nazwa = QStringLiteral("Administracja publiczna"),
                       .dpocz = d(2001, 1, 1), .dkon = kOpenEnd});
        // The two versions of 60016 share a code and differ in `hist`. Their periods meet without
        // overlapping, 2005-12-31 and 2006-01-01, so a given day or year selects exactly one of
        // them.
        AddChapter(c, {.dzial = QStringLiteral("600"), .rozdzial = QStringLiteral("60016"), .hist = 0,
                       .nazwa = QStringLiteral("Drogi publiczne gminne"), .dpocz = d(2001, 1, 1), .dkon = d(2005, 12, 31)});
        AddChapter(c, {.dzial = QStringLiteral("600"), .rozdzial = QStringLiteral("60016"), .hist = 1,
                       .nazwa = QStringLiteral("Drogi publiczne gminne i powiatowe"), .dpocz = d(2006, 1, 1), .dkon = kOpenEnd});
        AddChapter(c, {.dzial = QStringLiteral("600"), .rozdzial = QStringLiteral("60017"), .hist = 0,
                       .nazwa = QStringLiteral("Drogi wewnętrzne"), .dpocz = d(2001, 1, 1), .dkon = kOpenEnd});
        // The last argument chooses the side: true puts 401 among the expenditure paragraphs in
        // S_PARW, false puts 069 among the income ones in S_PARD. The flags of 401 start as GPW,
        // without Z, which the flag test later adds.
        AddParagraph(c, {.par = QStringLiteral("401"), .nazwa = QStringLiteral("Wynagrodzenia osobowe pracowników"),
                         .gpw = QStringLiteral("GPW"), .przeplyw = QStringLiteral("W"), .dpocz = d(2001, 1, 1),
                         .dkon = kOpenEnd, .grupa = QStringLiteral("1")},
                     true);
        // The period ends in 2010, before the fixed today of 2011-11-17, so this paragraph counts
        // as ended while a filter on 2005 still finds it.
        AddParagraph(c, {.par = QStringLiteral("069"), .nazwa = QStringLiteral("Wpływy z różnych opłat"),
                         .gpw = QStringLiteral("GM"), .przeplyw = QStringLiteral("D"), .dpocz = d(2001, 1, 1),
                         .dkon = d(2010, 12, 31)},
                     false);
        c.execute(QStringLiteral("INSERT INTO S_GPARW (GRUPA, NAZWA) VALUES ('1', 'Wynagrodzenia i pochodne')"));
        c.execute(QStringLiteral("INSERT INTO S_PARW4 (PAR4, NAZWA) VALUES ('0', 'bez rozróżnienia źródła')"));
        c.commit();
    }

    // A signed-in user with the given grant of S_KlB (read, or read and write).
    TKlasyfContext context(bool write)
    {
        // Each kind of user has a login of its own, so one test can call this once for the reader
        // and once for the writer on the same database.
        const int id = rdb.addAccount(AccountSpec(write ? QStringLiteral("PISZE") : QStringLiteral("CZYTA")));
        const QByteArray bits = rightsWith({bitOf("S_KlB")});
        // Two bit sets are stored. The first holds the S_KlB bit for both users; the second
        // repeats it for the writer and stays empty for the reader, and that difference alone
        // decides what the window allows.
        rdb.setRights(id, bits, write ? bits : core::RightsTemplateEmpty());
        // The rights of this account have to be loaded before GetRightLevel is asked below, since
        // the level is read from the same `rights` object.
        rights.OpenUserRights(id);
        TKlasyfContext ctx;
        // The context keeps a plain pointer to the fixture's connection, so it must not outlive
        // the fixture.
        ctx.DB = &rdb.conn();
        ctx.Rokb = QStringLiteral("2011");
        ctx.Level = rights.GetRightLevel(QStringLiteral("S_KlB"));
        // Today is fixed because expected values hang on it: the date filter starts at 2011-11-17
        // and a new chapter starts at 2011-10-01. With the real clock those checks would fail on
        // another day.
        ctx.Today = [] { return QDate(2011, 11, 17); };
        return ctx;
    }

    // The window shown on the chapters tab, for a user who may write or only read.
    void openOnChapters(bool write)
    {
        // Call this once per test: a second call would replace the module while the first window
        // is still bound to it.
        const TKlasyfContext ctx = context(write);
        // The module comes first because the window takes it by reference.
        dmKlasyfB = std::make_unique<TdtmKlasyFb>(*ctx.DB, ctx.Today);
        frmKlasyfB = std::make_unique<TFrmKlasyfB>(*dmKlasyfB, ctx);
        frmKlasyfB->show();
        frmKlasyfB->PageControl->setCurrentIndex(1);
    }

    // Collects the nine buttons that depend on the user's right. Post and cancel are left out, as
    // they also depend on whether a row is open.
    static QList<QPushButton*> editButtons(TFrmKlasyfB& frm)
    {
        QList<QPushButton*> b;
        for (TFrmKlasyfB::TEditTab* t : {&frm.Rozdz, &frm.ParD, &frm.ParW}) b << t->btnNew << t->btnEdit << t->btnDelete;
        return b;
    }
    static QStringList tabTexts(QTabWidget* tabs)
    {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        return texts;
    }
    static int rows(ui::DataGrid* g) { return g->model()->rowCount(); }

    // Members are built in this order and destroyed in reverse. The database must come before
    // `rights`, which is made from its connection.
    RightsDatabase rdb;
    core::TRights rights{rdb.conn()};
    // Declared before `scoped`, which holds its address and therefore has to go first.
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped{&dialogs};
    std::unique_ptr<TdtmKlasyFb> dmKlasyfB;
    std::unique_ptr<TFrmKlasyfB> frmKlasyfB;  // destroyed first: it is bound to the module
};

}  // namespace

// The command shows the window modally, so ItemClick returns only after it closes. The checks
// therefore run from a timer inside the modal loop.
TEST_F(KlasyfikacjaWindow, TheMenuCommandOpensItAndReadOnlyUsersOnlyBrowse)
{
    core::TCommandRegistry registry;
    OpenHost host;
    core::TDispatcher dispatcher(registry, host);
    // The registered factory captures this by reference and reads it when the command runs, so the
    // loop below changes the user without registering the command again.
    bool write = false;
    RegisterKlasyfB(registry, [&] { return context(write); });

    int opened = 0;
    // Each path through this lambda that finds a modal window must close it; otherwise ItemClick
    // would not return and the test would hang.
    const auto inspect = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* frm = qobject_cast<TFrmKlasyfB*>(modal);
        if (!frm) {
            ADD_FAILURE() << "the window did not open";
            if (modal) modal->close();
            return;
        }
        // Counted because the expectations in here prove nothing if the timer never fires; the
        // total is compared with 2 at the end.
        ++opened;
        EXPECT_EQ(frm->windowTitle(), QStringLiteral("Klasyfikacja budżetowa"));
        EXPECT_EQ(tabTexts(frm->PageControl),
                  (QStringList{QStringLiteral("Działy"), QStringLiteral("Rozdziały"), QStringLiteral("Paragrafy - dochody"),
                               QStringLiteral("Paragrafy - wydatki"), QStringLiteral("Czwarta cyfra paragrafów - wydatki"),
                               QStringLiteral("Czwarta cyfra paragrafów - dochody")}));
        EXPECT_EQ(frm->PageControl->currentIndex(), 0);
        EXPECT_EQ(frm->focusWidget(), frm->GridDzialy);
        EXPECT_EQ(frm->cbPokaz->currentText(), QStringLiteral("wszystkie"));
        EXPECT_EQ(frm->edRok->text(), QStringLiteral("2011"));
        // The same nine buttons are checked for both users: all disabled for the reader, all
        // enabled for the writer.
        for (QPushButton* b : editButtons(*frm)) EXPECT_EQ(b->isEnabled(), write) << b->text().toStdString();
        if (!write) {
            // Every tab browses, and the filter works.
            for (int i = 0; i < 6; ++i) {
                frm->PageControl->setCurrentIndex(i);
                EXPECT_EQ(frm->PageControl->currentIndex(), i);
            }
            EXPECT_EQ(rows(frm->GridDzialy), 2);
            frm->PageControl->setCurrentIndex(1);
            // Without a filter both versions of 60016 are listed beside 60017, which makes three
            // rows.
            EXPECT_EQ(rows(frm->Rozdz.grid), 3);
            frm->cbPokaz->setCurrentIndex(1);  // the year 2011
            // The version of 60016 that ended in 2005 drops out, leaving its later version and
            // 60017.
            EXPECT_EQ(rows(frm->Rozdz.grid), 2);
            // The chapter list follows the current section: the next one is 750, which has no
            // chapters.
            frm->btnNextDzial->click();
            EXPECT_EQ(rows(frm->Rozdz.grid), 0);
            // Browsing and filtering must not bring up any message for a user without the write
            // right.
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        }
        frm->btnZamknij->click();
    };
    for (bool w : {false, true}) {
        write = w;
        // Queued before ItemClick, because that call blocks; the timer then fires in the event
        // loop of the modal window.
        QTimer::singleShot(0, inspect);
        EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_klasb")), core::TDispatcher::Result::Done);
    }
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

// Follows one new chapter through two refused posts and a good one, then an edit that is
// cancelled, then a paragraph edit. Each step starts from the state the previous one left.
TEST_F(KlasyfikacjaWindow, TheOperationFlagHoldsTheTabAndTheWindow)
{
    openOnChapters(true);
    TdtmKlasyFb& dm = *dmKlasyfB;
    TFrmKlasyfB& frm = *frmKlasyfB;
    EXPECT_EQ(frm.focusWidget(), frm.Rozdz.grid);

    frm.Rozdz.btnNew->click();
    EXPECT_TRUE(frm.Operation());
    EXPECT_FALSE(frm.Rozdz.grid->isEnabled());
    EXPECT_FALSE(frm.Rozdz.btnNew->isEnabled());
    EXPECT_TRUE(frm.Rozdz.btnPost->isEnabled() && frm.Rozdz.btnCancel->isEnabled());
    EXPECT_FALSE(frm.Rozdz.code->isReadOnly());
    EXPECT_FALSE(frm.Rozdz.dpocz->isReadOnly());
    EXPECT_EQ(frm.focusWidget(), frm.Rozdz.code);
    // The code starts with the number of the current section, so typed digits follow it: "600" and
    // "9" give "6009", and the later "5" gives "60095".
    EXPECT_EQ(frm.Rozdz.code->text(), QStringLiteral("600"));
    EXPECT_EQ(frm.Rozdz.dpocz->date(), d(2011, 10, 1));
    EXPECT_EQ(frm.Rozdz.dkon->date(), kOpenEnd);

    // The user completes the code to four characters only: the check refuses the post.
    QTest::keyClicks(frm.Rozdz.code, QStringLiteral("9"));
    frm.Rozdz.btnPost->click();
    EXPECT_EQ(dialogs.texts(), QStringList{kRozdzCodeMessage});
    // Both rounds check the same thing after a different refusal: first the short code, then the
    // wrong period. A failed post must leave the row open, and the flag must go on holding the
    // window.
    for (int attempt = 0; attempt < 2; ++attempt) {
        dialogs.clear();
        // The tab control is asked to move to page 2 but must end on page 1, with one message.
        // Closing then adds a second one, so the order of the two texts is fixed.
        frm.PageControl->setCurrentIndex(2);
        EXPECT_EQ(frm.PageControl->currentIndex(), 1);
        frm.reject();
        EXPECT_TRUE(frm.isVisible());
        EXPECT_EQ(dialogs.texts(), (QStringList{kKlasyfTabRefused, kKlasyfCloseRefused}));
        EXPECT_TRUE(frm.Operation());
        // The data set must still be inserting, so what the user typed is not lost by the
        // refusals.
        EXPECT_EQ(dm.TblRozdz.State(), data::DataSetState::Insert);
        if (attempt == 0) {
            // A period that ends before it starts: the start date takes the focus.
            dialogs.clear();
            // The fifth character makes the code valid. Without it the code check would stop the
            // post again and the period check would not be reached.
            QTest::keyClicks(frm.Rozdz.code, QStringLiteral("5"));
            // Set through the data set, not the date edit: 2011-01-01 lies before the start date
            // 2011-10-01.
            dm.TblRozdz.FieldByName(QStringLiteral("DKON")).SetAsDate(d(2011, 1, 1));
            frm.Rozdz.btnPost->click();
            EXPECT_EQ(dialogs.texts(), QStringList{kPeriodMessage});
            EXPECT_EQ(frm.focusWidget(), frm.Rozdz.dpocz);
        }
    }
    dm.TblRozdz.FieldByName(QStringLiteral("DKON")).SetAsDate(kOpenEnd);
    frm.Rozdz.name->setFocus();
    QTest::keyClicks(frm.Rozdz.name, QStringLiteral("Drogi graniczne"));
    // The refusals of the second round are still recorded; they must go before the check that this
    // post brings no message.
    dialogs.clear();
    frm.Rozdz.btnPost->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(frm.Operation());
    EXPECT_TRUE(frm.Rozdz.grid->isEnabled());
    EXPECT_EQ(frm.focusWidget(), frm.Rozdz.grid);
    EXPECT_TRUE(frm.Rozdz.code->isReadOnly());
    // Read from the table, not from the grid, to show that the post reached the database under the
    // completed code.
    EXPECT_EQ(rdb.conn().scalar(QStringLiteral("SELECT NAZWA FROM S_ROZDZ WHERE ROZDZIAL = '60095'")).toString(),
              QStringLiteral("Drogi graniczne"));

    // An edited row keeps its code; the name takes the focus; cancelling lets the tab go.
    frm.Rozdz.btnEdit->click();
    EXPECT_TRUE(frm.Operation());
    EXPECT_TRUE(frm.Rozdz.code->isReadOnly());
    EXPECT_FALSE(frm.Rozdz.name->isReadOnly());
    EXPECT_EQ(frm.focusWidget(), frm.Rozdz.name);
    frm.Rozdz.btnCancel->click();
    EXPECT_FALSE(frm.Operation());
    // The same kind of tab change that was refused above now succeeds, because cancelling cleared
    // the flag.
    frm.PageControl->setCurrentIndex(3);
    EXPECT_EQ(frm.PageControl->currentIndex(), 3);

    // The flags of a paragraph are writable only while its row is open.
    EXPECT_FALSE(frm.ParW.flags->isEnabled());
    frm.ParW.btnEdit->click();
    EXPECT_TRUE(frm.ParW.flags->isEnabled());
    auto* zwiazki = frm.ParW.flags->findChild<QAbstractButton*>(QStringLiteral("IsZ"));
    // Stops the test here if the button is missing, since the next line uses the pointer.
    ASSERT_TRUE(zwiazki);
    zwiazki->click();
    QTest::keyClicks(frm.ParW.name, QStringLiteral(" i inne"));
    // Checked after typing in the name, to show that editing another field does not reset the flag
    // just clicked.
    EXPECT_TRUE(zwiazki->isChecked());
    frm.ParW.btnPost->click();
    // The new flag is added to the stored ones: GPW becomes GPWZ.
    EXPECT_EQ(rdb.conn().scalar(QStringLiteral("SELECT GPW FROM S_PARW WHERE PAR = '401'")).toString(), QStringLiteral("GPWZ"));
    savePicture(frm, QStringLiteral("FrmKlasyfB_parw.png"));
    frm.accept();
    EXPECT_FALSE(frm.isVisible());
}

TEST_F(KlasyfikacjaWindow, DeletingAsksFirst)
{
    openOnChapters(true);
    TdtmKlasyFb& dm = *dmKlasyfB;
    TFrmKlasyfB& frm = *frmKlasyfB;
    // Yes comes last because it removes the current row. The count of 2 after the loop shows that
    // exactly one of the three answers deleted: three chapters less one.
    for (ui::Button answer : {ui::Button::No, ui::Button::Cancel, ui::Button::Yes}) {
        dialogs.clear();
        dialogs.answer(answer);
        frm.Rozdz.btnDelete->click();
        // An assertion, because the next line takes the first element.
        ASSERT_EQ(dialogs.shown().size(), 1u);
        const ui::DialogRequest& r = dialogs.shown()[0];
        EXPECT_EQ(r.caption, QStringLiteral("Potwierdź usunięcie"));
        EXPECT_EQ(r.kind, ui::DialogKind::Confirmation);
        EXPECT_EQ(r.text, QStringLiteral("Za chwilę rozdział zostanie usunięty. Czy kontynuować ?"));
        EXPECT_EQ(r.buttons, (std::vector<ui::Button>{ui::Button::Yes, ui::Button::No, ui::Button::Cancel}));
    }
    EXPECT_EQ(rows(frm.Rozdz.grid), 2);
    EXPECT_EQ(rdb.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM S_ROZDZ")).toInt(), 2);

    frm.PageControl->setCurrentIndex(2);
    dialogs.clear();
    dialogs.answer(ui::Button::Yes);
    // The income paragraphs have their own wording of the question, and 069 is the only row here.
    frm.ParD.btnDelete->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Za chwilę paragraf zostanie usunięty. Czy kontynuować ?")});
    EXPECT_EQ(rdb.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PARD WHERE PAR = '069'")).toInt(), 0);
    frm.accept();
}

// A chapter or paragraph version that positions of a plan or request of a year it covers still
// name is refused with a message naming the first such document, before anything is asked; the row
// stays. A version covering none of the years used (the chapter's version of 2001-2005 beside a plan
// of 2011), or a code used only on the other side (an income paragraph named by an expenditure
// position), is deleted after the question as before.
TEST_F(KlasyfikacjaWindow, ARowThatPositionsStillUseIsNotDeleted)
{
    db::Connection& c = rdb.conn();
    AddUnitType(c, QStringLiteral("SZ"), QStringLiteral("Szkoły"));
    // The ids feed each other: the unit owns the plan version, and the position points to that
    // version.
    const int unit = AddUnit(c, {.kod = QStringLiteral("SP1"), .typ = QStringLiteral("SZ"), .nazwa = QStringLiteral("Szkoła Podstawowa nr 1")});
    const int plan = AddPlanVersion(c, {.idJb = unit, .rok = QStringLiteral("2011"), .status = 9, .wersja = 2});
    // One position of 2011 blocks two rows: the version of 60016 valid from 2006 and the
    // expenditure paragraph 401.
    AddPosition(c, {.idSpraw = plan, .dzial = QStringLiteral("600"), .rozdzial = QStringLiteral("60016"), .par = QStringLiteral("401"),
                    .wartosc = 1200});
    // The income paragraph 069 named by an expenditure position of 2009: not its side.
    const int old = AddPlanVersion(c, {.idJb = unit, .rok = QStringLiteral("2009")});
    // This position also names chapter 60017, so the plan of 2009 is the document its refusal
    // reports, ahead of the request of 2010.
    AddPosition(c, {.idSpraw = old, .dzial = QStringLiteral("600"), .rozdzial = QStringLiteral("60017"), .par = QStringLiteral("069")});
    // A request of 2010 that names the chapter 60017 on the income side.
    const int request = AddRequest(c, {.idJb = unit, .rokb = QStringLiteral("2010"), .nr = QStringLiteral("1/2010")});
    const int requestVersion = AddRequestVersion(c, request, unit, QStringLiteral("2010"), 3);
    // The table name sends the row to the request positions, and the flow "D" puts it on the
    // income side, which is what blocks 069.
    AddPosition(c, {.idSpraw = requestVersion, .dzial = QStringLiteral("600"), .rozdzial = QStringLiteral("60017"), .par = QStringLiteral("069"),
                    .przeplyw = QStringLiteral("D")},
                QStringLiteral("PB_WNIOSEK_J_POZ"));
    c.commit();
    const auto stored = [&](const char* sql) { return c.scalar(QLatin1String(sql)).toInt(); };

    openOnChapters(true);
    TFrmKlasyfB& frm = *frmKlasyfB;
    hands::Activate(frm);
    // The assertion stops a wrong selection from passing unnoticed, but it leaves only this
    // lambda; the case that called it goes on.
    const auto pick = [](ui::DataGrid* grid, int row) {
        hands::ClickRow(grid, row);
        ASSERT_EQ(grid->currentIndex().row(), row);
    };
    // The order matters. The four refused cases leave the lists unchanged, so their row numbers
    // hold; the one that deletes comes last because removing row 0 would move the other chapters
    // up.
    const struct {
        const char* what;
        int page;
        TFrmKlasyfB::TEditTab* tab;
        int row;
        QString refusal;  // empty: deleted after the question
        const char* left;  // the rows of the code after the try
        int rowsLeft;
    } cases[] = {
        {"60016 of 2006 on", 1, &frm.Rozdz, 1,
         kInUseMessage.arg(QStringLiteral("rozdział 60016"), QStringLiteral("w planie jednostki SP1 na rok 2011 (wersja 2)")),
         "SELECT COUNT(*) FROM S_ROZDZ WHERE ROZDZIAL = '60016'", 2},
        {"60017", 1, &frm.Rozdz, 2,
         kInUseMessage.arg(QStringLiteral("rozdział 60017"), QStringLiteral("w planie jednostki SP1 na rok 2009 (wersja 1)")),
         "SELECT COUNT(*) FROM S_ROZDZ WHERE ROZDZIAL = '60017'", 1},
        {"401", 3, &frm.ParW, 0,
         kInUseMessage.arg(QStringLiteral("paragraf 401"), QStringLiteral("w planie jednostki SP1 na rok 2011 (wersja 2)")),
         "SELECT COUNT(*) FROM S_PARW WHERE PAR = '401'", 1},
        {"069", 2, &frm.ParD, 0,
         kInUseMessage.arg(QStringLiteral("paragraf 069"), QStringLiteral("we wniosku jednostki SP1 na rok 2010 (wersja 3)")),
         "SELECT COUNT(*) FROM S_PARD WHERE PAR = '069'", 1},
        {"60016 of 2001-2005", 1, &frm.Rozdz, 0, QString(), "SELECT COUNT(*) FROM S_ROZDZ WHERE ROZDZIAL = '60016'", 1},
    };
    for (const auto& k : cases) {
        // Adds the name of the case to any failure inside the loop.
        SCOPED_TRACE(k.what);
        hands::ChooseTab(frm.PageControl, k.page);
        pick(k.tab->grid, k.row);
        dialogs.clear();
        // Yes is prepared for the refused cases too. If the question were asked by mistake, the
        // row would be deleted and the count below would show it.
        dialogs.answer(ui::Button::Yes);
        hands::Click(k.tab->btnDelete);
        if (k.refusal.isEmpty()) {
            EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Za chwilę rozdział zostanie usunięty. Czy kontynuować ?")});
        } else {
            // Exactly one dialog, the warning: the question must not come before or after it.
            ASSERT_EQ(dialogs.shown().size(), 1u) << dialogs.texts().join('|').toStdString();
            EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Warning);
            EXPECT_EQ(dialogs.shown()[0].text, k.refusal);
        }
        // For 60016 the count is 2 after the refusal and 1 after the last case, where only the
        // version from 2006 remains.
        EXPECT_EQ(stored(k.left), k.rowsLeft);
    }
    // The income paragraph once the request no longer names it: the expenditure position of 2009
    // does not keep it.
    c.execute(QStringLiteral("DELETE FROM PB_WNIOSEK_J_POZ"));
    c.commit();
    hands::ChooseTab(frm.PageControl, 2);
    pick(frm.ParD.grid, 0);
    dialogs.clear();
    dialogs.answer(ui::Button::Yes);
    hands::Click(frm.ParD.btnDelete);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Za chwilę paragraf zostanie usunięty. Czy kontynuować ?")});
    // The plan position of 2009 still names 069 at this point, yet the row goes, because that
    // position is on the expenditure side.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM S_PARD WHERE PAR = '069'"), 0);
    frm.accept();
}

TEST_F(KlasyfikacjaWindow, TheFilterBarAndTheDateThatWaitsForAChange)
{
    // A user who may only read is enough here, as filtering changes no rows.
    openOnChapters(false);
    TdtmKlasyFb& dm = *dmKlasyfB;
    TFrmKlasyfB& frm = *frmKlasyfB;
    EXPECT_TRUE(frm.edRok->isHidden() && frm.edData->isHidden());
    EXPECT_EQ(rows(frm.Rozdz.grid), 3);

    // The date edit appears with today, and the lists stay as they were until it changes.
    frm.cbPokaz->setCurrentIndex(2);
    EXPECT_FALSE(frm.edData->isHidden());
    EXPECT_TRUE(frm.edRok->isHidden());
    EXPECT_EQ(frm.edData->date(), d(2011, 11, 17));
    EXPECT_EQ(rows(frm.Rozdz.grid), 3);
    EXPECT_EQ(dm.ViewFilter().kind, TViewFilterKind::All);
    // On 2005-06-01 the first version of 60016 is valid and the second, from 2006, is not.
    frm.edData->setDate(d(2005, 6, 1));
    EXPECT_EQ(rows(frm.Rozdz.grid), 2);  // version 0 of 60016 and 60017
    EXPECT_EQ(rows(frm.ParD.grid), dm.TblParD.RecordCount());
    // Paragraph 069 ended in 2010, so it is still valid on the chosen day and must be in the
    // filtered list.
    EXPECT_TRUE(dm.TblParD.Locate(QStringLiteral("PAR"), QStringLiteral("069")));

    // The year: applied at once; a text that is not a number is refused and keeps the focus.
    frm.cbPokaz->setCurrentIndex(1);
    EXPECT_TRUE(frm.edData->isHidden());
    EXPECT_EQ(rows(frm.Rozdz.grid), 2);  // version 1 of 60016 and 60017 in 2011
    frm.edRok->setFocus();
    // Selecting the text makes the first digit replace 2011 instead of extending it.
    frm.edRok->selectAll();
    QTest::keyClicks(frm.edRok, QStringLiteral("2005"));
    EXPECT_EQ(rows(frm.Rozdz.grid), 2);  // version 0 and 60017
    // The filter reacts to each key. The steps 2, 20, 200 and 2005 are all numbers, so the single
    // message expected below comes from "2005x".
    QTest::keyClicks(frm.edRok, QStringLiteral("x"));
    EXPECT_EQ(dialogs.texts(), QStringList{kBadYearMessage});
    EXPECT_EQ(dialogs.shown().back().kind, ui::DialogKind::Error);
    EXPECT_EQ(frm.focusWidget(), frm.edRok);
    // Going back to all rows must work right after a refused year.
    frm.cbPokaz->setCurrentIndex(0);
    EXPECT_EQ(rows(frm.Rozdz.grid), 3);
    savePicture(frm, QStringLiteral("FrmKlasyfB.png"));
    frm.accept();
}

TEST_F(KlasyfikacjaWindow, EndedRowsAreGreyAndTheHintAndWidthsFollowTheMouseAndSize)
{
    openOnChapters(true);
    TdtmKlasyFb& dm = *dmKlasyfB;
    TFrmKlasyfB& frm = *frmKlasyfB;
    QAbstractItemModel* chapters = frm.Rozdz.grid->model();
    // Taken from the window's palette and not written as a fixed colour, so the check holds under
    // any style.
    const QColor grey = frm.palette().color(QPalette::Button);
    ASSERT_EQ(chapters->rowCount(), 3);
    EXPECT_EQ(chapters->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Rozdział"));
    EXPECT_EQ(chapters->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nazwa"));
    for (int col = 0; col < 2; ++col) {
        EXPECT_EQ(chapters->index(0, col).data(Qt::BackgroundRole).value<QBrush>().color(), grey);  // ended in 2005
        // A row that is still valid gives no background at all, which leaves the painting to the
        // view's default.
        EXPECT_FALSE(chapters->index(1, col).data(Qt::BackgroundRole).isValid());
    }
    // Paragraph 069 ended in 2010, before the fixed today.
    EXPECT_EQ(frm.ParD.grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), grey);

    // The events are sent straight to the widgets, so the test needs no real pointer and does not
    // depend on mouse tracking.
    QMouseEvent overButton(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frm.Rozdz.btnNew, &overButton);
    EXPECT_EQ(frm.lblHint->text(), QStringLiteral("Dopisanie nowej pozycji do słownika rozdziałów"));
    QMouseEvent overPage(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Moving over the bare page has to clear the hint that the button left.
    QApplication::sendEvent(frm.Rozdz.page, &overPage);
    EXPECT_TRUE(frm.lblHint->text().isEmpty());

    frm.resize(1000, 700);
    // Lets the resize reach the grids before their columns are measured.
    QTest::qWait(20);
    for (ui::DataGrid* g : frm.Grids()) {
        // Grids on the other tabs are hidden, and their widths are not checked until their tab is
        // shown.
        if (!g->isVisible()) continue;
        // The second column takes what the first leaves, less 23 pixels: a grid 600 wide with a
        // first column of 80 gives 497.
        EXPECT_EQ(g->columnWidth(1), g->width() - g->columnWidth(0) - 23);
    }
    // This grid was hidden during the resize, so its columns must be fitted by the time its tab is
    // shown.
    frm.PageControl->setCurrentIndex(4);
    QTest::qWait(20);
    EXPECT_EQ(frm.GridParW4->columnWidth(1), frm.GridParW4->width() - frm.GridParW4->columnWidth(0) - 23);
    EXPECT_EQ(frm.GridParW4->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("4.cyfra"));
    frm.accept();
}
