// The structural-funds window as the hands use it: opened by the command's button and by its menu
// item, an item added under a programme and found in its place after reopening, the voivodeship
// ticks, the states of roots and used items, and the window below the right to write.

#include "support/Desks.h"
#include "support/EuFunds.h"
#include "support/OpenDispatchHost.h"
#include "support/Picture.h"
#include "support/SlwBFixture.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/SqlRoutines.h"
#include "core/mainwindow/MainForm.h"
#include "core/signin/Passwords.h"
#include "multiyear/Multiyear.h"
#include "multiyear/eufunds/dtmFundStrukt.h"
#include "multiyear/eufunds/frmFundStrukt.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

// Steps a closed list down with the arrow key until it stands on the row of `key`.
void StepLookupTo(ui::DBLookupCombo* list, const QVariant& key)
{
    list->setFocus();
    for (int i = 0; i <= list->count() && list->keyValue() != key; ++i) QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->keyValue(), key);
}

// Hides the window when an act ends early on a failed assertion, so that the test ends.
struct HideOnExit {
    QWidget& w;
    ~HideOnExit()
    {
        if (w.isVisible()) w.hide();
    }
};

int rowOf(data::DataSet& d, const char* field, const QVariant& value)
{
    for (int r = 0; r < d.RecordCount(); ++r)
        if (d.ValueAt(r, d.FieldByName(field).Index()) == value) return r;
    return -1;
}

// The parent list as the user meets it: closed, the item's code with its name and where it stands;
// open, the code, where the item stands and the name in three columns (the closed box's own text
// not a fourth).
void ExpectParentShown(ui::DBLookupCombo* list, const QString& codeAndName)
{
    EXPECT_EQ(list->currentText(), codeAndName);
    auto* open = qobject_cast<QTableView*>(list->view());
    ASSERT_NE(open, nullptr);
    int shown = 0;
    for (int c = 0; c < open->model()->columnCount(); ++c) shown += open->isColumnHidden(c) ? 0 : 1;
    EXPECT_EQ(shown, 3);
}

}  // namespace

class FundStruktWindow : public SlwBFixture {
protected:
    // An item's code and name as the database holds them, the way the closed parent box shows
    // them, with the code of the item it stands under when there is one.
    QString codeAndName(int item)
    {
        const QVariantMap id{{QStringLiteral("ID"), item}};
        const QString under = committed(QStringLiteral("SELECT TRIM(p.KOD) FROM PB_S_KLAS_UE k JOIN PB_S_KLAS_UE p ON p.ID_KLAS_UE = k.ID_PARENT"
                                                       " WHERE k.ID_KLAS_UE = :ID"),
                                        id)
                                  .toString();
        return committed(QStringLiteral("SELECT TRIM(KOD) FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), id).toString() + QStringLiteral("  ") +
               committed(QStringLiteral("SELECT TRIM(NAZWA) FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), id).toString() +
               (under.isEmpty() ? QString() : QStringLiteral("  (należy do: ") + under + QLatin1Char(')'));
    }

    FundStruktWindow()
    {
        AddVoivodeship(seed(), 20000, QStringLiteral("02"), QStringLiteral("dolnośląskie"));
        AddVoivodeship(seed(), 40000, QStringLiteral("04"), QStringLiteral("kujawsko-pomorskie"));
        programme = KlasUEId(seed(), QStringLiteral("POIiŚ"));
        priorytet = PoziomId(seed(), QStringLiteral("Priorytet"));
    }
    core::TDispatcher::Result command()
    {
        dm->UserId = rights->SignedInUserId();  // as the main window's sign-in sets it
        core::TCommandRegistry registry;
        RegisterFundStrukt(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QStringLiteral("MMb_KlasUE"));
    }
    OpenDispatchHost host;
    int programme = 0;
    int priorytet = 0;
};

TEST_F(FundStruktWindow, AnItemAddedUnderAProgrammeIsFoundInItsPlaceAfterReopening)
{
    start();
    int added = 0;
    WhenModalShown<TfrmFundStrukt>([&](TfrmFundStrukt& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        TdtmFundStrukt& m = f.Module();
        EXPECT_EQ(f.PageControl->currentWidget(), f.tsKlasUE);
        EXPECT_TRUE(f.navKlasUEEdit->isVisible());
        // A root is read only.
        EXPECT_EQ(m.qryKlasUE.FieldByName("POZIOM").AsInteger(), 1);
        EXPECT_FALSE(f.edKod->isEnabled());
        EXPECT_FALSE(f.btnUsunKlasUE->isEnabled());  // it has children

        hands::ClickRow(f.gridKlasUE, rowOf(m.qryKlasUE, "ID_KLAS_UE", programme), 1);
        EXPECT_EQ(m.qryKlasUE.FieldByName("ID_KLAS_UE").AsInteger(), programme);
        EXPECT_TRUE(f.edKod->isEnabled());
        EXPECT_FALSE(f.cbParent->isEnabled());  // an item with children keeps its parent
        // Closed, "Należy do:" names the parent by its code, its name and where it stands: codes repeat.
        ExpectParentShown(f.cbParent, codeAndName(committed(QStringLiteral("SELECT ID_PARENT FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"),
                                                            {{"ID", programme}})
                                                      .toInt()));
        EXPECT_TRUE(f.lblLastModify->text().startsWith(QStringLiteral("Ostatnia modyfikacja: ")));
        EXPECT_TRUE(f.lblLastModify->text().contains(QStringLiteral(" w dniu 1 sty 2007 o godzinie 0:00")));

        hands::Click(f.navKlasUEEdit, ui::NavButton::Insert);
        ASSERT_EQ(m.qryKlasUE.State(), data::DataSetState::Insert);
        EXPECT_TRUE(f.cbParent->isEnabled());
        // Saved empty, then with its code alone: each refusal says what is missing, and the new
        // item stays in edit.
        hands::Click(f.navKlasUEEdit, ui::NavButton::Post);
        EXPECT_EQ(m.qryKlasUE.State(), data::DataSetState::Insert);
        hands::TypeInto(f.edKod, QStringLiteral("XVI. "));
        hands::Click(f.navKlasUEEdit, ui::NavButton::Post);
        EXPECT_EQ(m.qryKlasUE.State(), data::DataSetState::Insert);
        EXPECT_EQ(dialogs.texts(), (QStringList{kKlasUENoKod, kKlasUENoParent}));
        for (const ui::DialogRequest& r : dialogs.shown()) EXPECT_EQ(r.kind, ui::DialogKind::Error);
        dialogs.clear();
        hands::TypeInto(f.edNazwa, QStringLiteral("Nowy priorytet"));
        StepLookupTo(f.cbParent, programme);
        StepLookupTo(f.cbPoziom, priorytet);
        ExpectParentShown(f.cbParent, codeAndName(programme));
        hands::Click(f.navKlasUEEdit, ui::NavButton::Post);
        EXPECT_EQ(m.qryKlasUE.State(), data::DataSetState::Browse) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        added = m.qryKlasUE.FieldByName("ID_KLAS_UE").AsInteger();
        // The parents read again after the post: the list still shows its two columns.
        ExpectParentShown(f.cbParent, codeAndName(programme));
        SavePicture(f, "frmFundStrukt.png");
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    ASSERT_GT(added, 0);
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_PARENT FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", added}}).toInt(), programme);
    EXPECT_EQ(committed(QStringLiteral("SELECT POZIOM FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", added}}).toInt(), 3);

    // Reopened: the new priority stands after the programme's priorities by code, inside its block.
    WhenModalShown<TfrmFundStrukt>([&](TfrmFundStrukt& f) {
        HideOnExit guard{f};
        data::DataSet& t = f.Module().qryKlasUE;
        const int at = rowOf(t, "ID_KLAS_UE", added);
        const int above = rowOf(t, "ID_KLAS_UE", programme);
        ASSERT_GT(at, above);
        for (int r = above + 1; r <= at; ++r) EXPECT_EQ(t.ValueAt(r, t.FieldByName("ID_PARENT").Index()).toInt(), programme);
        EXPECT_EQ(t.ValueAt(at, t.FieldByName("C_NAZWA").Index()).toString(), QStringLiteral("    Nowy priorytet"));
        hands::PressEscape(f);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Należy do:" opened with the mouse shows its rows within the window, each saying where it stands
// (items of one code and name recur under many programmes), and an entry clicked in the open list
// becomes the parent stored.
TEST_F(FundStruktWindow, TheParentListOpensForTheMouseAndSaysWhereEachItemStands)
{
    // A leaf that may move, and the items whose code and name recur, as the database holds them.
    const int leaf = committed(QStringLiteral("SELECT FIRST 1 k.ID_KLAS_UE FROM PB_S_KLAS_UE k WHERE k.POZIOM > 2"
                                              " AND NOT EXISTS (SELECT 1 FROM PB_S_KLAS_UE c WHERE c.ID_PARENT = k.ID_KLAS_UE) ORDER BY k.ID_KLAS_UE"))
                         .toInt();
    ASSERT_GT(leaf, 0);
    QList<int> twins;
    {
        auto other = desk();
        db::Statement st(*other, QStringLiteral("SELECT k.ID_KLAS_UE FROM PB_S_KLAS_UE k WHERE EXISTS (SELECT 1 FROM PB_S_KLAS_UE o"
                                                " WHERE o.KOD = k.KOD AND o.NAZWA = k.NAZWA AND o.ID_KLAS_UE <> k.ID_KLAS_UE) ORDER BY k.ID_KLAS_UE"));
        st.execute();
        while (st.next()) twins << int(st.intValue(0));
        st.close();
        other->close();
    }
    ASSERT_GE(twins.size(), 2);
    start();
    WhenModalShown<TfrmFundStrukt>([&](TfrmFundStrukt& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        TdtmFundStrukt& m = f.Module();
        f.gridKlasUE->scrollTo(f.gridKlasUE->model()->index(rowOf(m.qryKlasUE, "ID_KLAS_UE", leaf), 1));
        hands::ClickRow(f.gridKlasUE, rowOf(m.qryKlasUE, "ID_KLAS_UE", leaf), 1);
        ASSERT_EQ(m.qryKlasUE.FieldByName("ID_KLAS_UE").AsInteger(), leaf);
        hands::Click(f.navKlasUEEdit, ui::NavButton::Edit);
        ASSERT_TRUE(f.cbParent->isEnabled());
        // Each recurring item says under which item it stands, as the database has it.
        data::DataSet& parents = m.qryKlasUEParents;
        QStringList where;
        for (int id : twins) {
            const int row = rowOf(parents, "ID_KLAS_UE", id);
            where << parents.ValueAt(row, parents.FieldByName("C_NALEZY_DO").Index()).toString();
            EXPECT_EQ(where.last(), QStringLiteral("należy do: ") +
                                        committed(QStringLiteral("SELECT TRIM(p.KOD) FROM PB_S_KLAS_UE k JOIN PB_S_KLAS_UE p ON p.ID_KLAS_UE = k.ID_PARENT"
                                                                 " WHERE k.ID_KLAS_UE = :ID"),
                                                  {{"ID", id}})
                                            .toString());
        }
        // The list opens with the mouse: rows to click, inside the window.
        QTest::mouseClick(f.cbParent, Qt::LeftButton, {}, f.cbParent->rect().center());
        QAbstractItemView* open = f.cbParent->view();
        for (int i = 0; i < 100 && !open->isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(open->isVisible());
        const int rowHeight = open->visualRect(open->model()->index(0, 0)).height();
        EXPECT_GT(rowHeight, 0);
        EXPECT_GE(open->viewport()->height(), 5 * rowHeight);
        const QRect popup = open->window()->geometry();
        const QRect window = f.frameGeometry();
        EXPECT_GE(popup.left(), window.left());
        EXPECT_LE(popup.right(), window.right());
        // A click on the first recurring item of the list chooses it (a hand clicks after the list
        // opened; a release at once belongs to the click that opened it).
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const int target = twins.first();
        const QModelIndex entry = open->model()->index(rowOf(parents, "ID_KLAS_UE", target), 0);
        open->scrollTo(entry);
        const QRect at = open->visualRect(entry);
        QTest::mouseClick(open->viewport(), Qt::LeftButton, {}, at.center());
        for (int i = 0; i < 100 && open->isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(open->isVisible());
        EXPECT_EQ(f.cbParent->keyValue().toInt(), target);
        // Closed, the box still tells the chosen item from its twins.
        EXPECT_EQ(f.cbParent->currentText(),
                  committed(QStringLiteral("SELECT TRIM(k.KOD) || '  ' || TRIM(k.NAZWA) || '  (należy do: ' || TRIM(p.KOD) || ')'"
                                           " FROM PB_S_KLAS_UE k JOIN PB_S_KLAS_UE p ON p.ID_KLAS_UE = k.ID_PARENT WHERE k.ID_KLAS_UE = :ID"),
                            {{"ID", target}})
                      .toString());
        hands::Click(f.navKlasUEEdit, ui::NavButton::Post);
        EXPECT_EQ(m.qryKlasUE.State(), data::DataSetState::Browse) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_PARENT FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", leaf}}).toInt(), twins.first());
}

TEST_F(FundStruktWindow, VoivodeshipTicksAndTheStatesOfUsedItemsLevelsAndCategories)
{
    const int rpo02 = KlasUEId(seed(), QStringLiteral("RPO"), QStringLiteral("02"));
    const int used = KlasUEId(seed(), QStringLiteral("II. "));
    const int category = AddKategoriaUE(seed(), QStringLiteral("K1"), QDate(2004, 1, 1), QDate(2006, 12, 31));
    AddEuProject(seed(), QStringLiteral("P1"), used, category);
    start();
    WhenModalShown<TfrmFundStrukt>([&](TfrmFundStrukt& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        TdtmFundStrukt& m = f.Module();
        hands::ClickRow(f.gridKlasUE, rowOf(m.qryKlasUE, "ID_KLAS_UE", rpo02), 0);
        ASSERT_EQ(m.qryKlasUE.FieldByName("ID_KLAS_UE").AsInteger(), rpo02);
        ASSERT_EQ(f.GridKlasUEWoj->model()->rowCount(), 2);
        EXPECT_EQ(f.GridKlasUEWoj->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Unticking the only one warns; ticking the last stores the empty list.
        hands::ClickRow(f.GridKlasUEWoj, 0, 0);
        EXPECT_EQ(dialogs.texts(), QStringList{kWojNoneTicked});
        EXPECT_EQ(m.qryKlasUE.State(), data::DataSetState::Browse);
        dialogs.clear();
        hands::ClickRow(f.GridKlasUEWoj, 1, 0);
        EXPECT_EQ(m.qryKlasUE.State(), data::DataSetState::Edit);
        EXPECT_EQ(f.GridKlasUEWoj->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        hands::Click(f.navKlasUEEdit, ui::NavButton::Post);
        EXPECT_EQ(committed(QStringLiteral("SELECT WOJEWODZTWA FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{"ID", rpo02}}).toString().trimmed(),
                  QString());

        // An item of an EU project cannot be deleted and says why.
        hands::ClickRow(f.gridKlasUE, rowOf(m.qryKlasUE, "ID_KLAS_UE", used), 0);
        EXPECT_TRUE(f.lblKlasUEUzyta->isVisible());
        EXPECT_FALSE(f.btnUsunKlasUE->isEnabled());

        // A level in use; a free category is deleted after the question, answered "Tak".
        hands::ChooseTab(f.PageControl, f.tsPoziomy);
        hands::ClickRow(f.gridPoziomy, rowOf(m.qryPoziomy, "ID_POZIOM", priorytet), 0);
        EXPECT_TRUE(f.lblPoziomUzyty->isVisible());
        EXPECT_FALSE(f.btnUsunPoziom->isEnabled());
        hands::ChooseTab(f.PageControl, f.tsKategorie);
        EXPECT_TRUE(f.lblKategoriaUzyta->isVisible());
        EXPECT_FALSE(f.btnUsunKategoria->isEnabled());
        hands::Click(f.navKategorieEdit, ui::NavButton::Insert);
        hands::TypeInto(f.edKatKod, QStringLiteral("K2"));
        hands::Click(f.navKategorieEdit, ui::NavButton::Post);
        EXPECT_EQ(m.qryKategorieUE.FieldByName("KOD").AsString(), QStringLiteral("K2"));
        EXPECT_FALSE(f.lblKategoriaUzyta->isVisible());
        // Enter on the question is its default "Nie": nothing is deleted.
        dialogs.clear();
        dialogs.pressEnter();
        hands::Click(f.btnUsunKategoria);
        EXPECT_EQ(dialogs.texts(), QStringList{kKlasUEDeleteQuestion});
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_KATEGORIE_UE")).toInt(), 2);
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnUsunKategoria);
        EXPECT_EQ(dialogs.texts(), QStringList{kKlasUEDeleteQuestion});
        EXPECT_EQ(m.qryKategorieUE.RecordCount(), 1);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_KATEGORIE_UE")).toInt(), 1);
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_KLAS_UE")).toInt(), 111);
}

// The buttons follow the list they serve: after a save away from the first row the way back to it
// is open; the level page's navigator and "Usuń" keep their place as "Poziom użyty w klasyfikacji"
// comes and goes; an empty list of categories offers nothing to delete.
TEST_F(FundStruktWindow, TheButtonsFollowTheirListsAndKeepTheirPlace)
{
    const int unused = seed().scalar(QStringLiteral("INSERT INTO PB_S_POZ_KLAS_UE (ID_POZIOM, KOD, NAZWA) VALUES (0, 'ZZZ', 'Nieużywany')"
                                                    " RETURNING ID_POZIOM")).toInt();
    seed().commit();
    start();
    WhenModalShown<TfrmFundStrukt>([&](TfrmFundStrukt& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        TdtmFundStrukt& m = f.Module();
        // An item below the first changed and saved.
        hands::ClickRow(f.gridKlasUE, rowOf(m.qryKlasUE, "ID_KLAS_UE", programme), 1);
        hands::Click(f.navKlasUEEdit, ui::NavButton::Edit);
        hands::TypeInto(f.edNazwa, QStringLiteral("Program Operacyjny Infrastruktura"));
        hands::Click(f.navKlasUEEdit, ui::NavButton::Post);
        ASSERT_EQ(m.qryKlasUE.State(), data::DataSetState::Browse) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_GT(m.qryKlasUE.CurrentIndex(), 0);
        for (ui::NavButton b : {ui::NavButton::First, ui::NavButton::Prior})
            EXPECT_TRUE(f.navKlasUE->button(b)->isEnabled()) << int(b);

        hands::ChooseTab(f.PageControl, f.tsPoziomy);
        const auto places = [&f] {
            return std::vector<int>{f.navPoziomy->mapTo(&f, QPoint()).x(), f.navPoziomyEdit->mapTo(&f, QPoint()).x(),
                                    f.btnUsunPoziom->mapTo(&f, QPoint()).x()};
        };
        hands::ClickRow(f.gridPoziomy, rowOf(m.qryPoziomy, "ID_POZIOM", priorytet), 0);
        ASSERT_TRUE(f.lblPoziomUzyty->isVisible());
        EXPECT_FALSE(f.btnUsunPoziom->isEnabled());
        const std::vector<int> used = places();
        hands::ClickRow(f.gridPoziomy, rowOf(m.qryPoziomy, "ID_POZIOM", unused), 0);
        QApplication::processEvents();
        EXPECT_FALSE(f.lblPoziomUzyty->isVisible());
        EXPECT_TRUE(f.btnUsunPoziom->isEnabled());
        EXPECT_EQ(places(), used);

        hands::ChooseTab(f.PageControl, f.tsKategorie);
        ASSERT_TRUE(m.qryKategorieUE.IsEmpty());
        EXPECT_FALSE(f.btnUsunKategoria->isEnabled());
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(FundStruktWindow, BelowTheRightToWriteTheEditorsAreDisabledAndTheirButtonsHidden)
{
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"S_UE"}), rightsOf({}));
    start(QStringLiteral("2010"), reader);
    WhenModalShown<TfrmFundStrukt>([&](TfrmFundStrukt& f) {
        HideOnExit guard{f};
        TdtmFundStrukt& m = f.Module();
        EXPECT_FALSE(f.Writable());
        hands::ClickRow(f.gridKlasUE, rowOf(m.qryKlasUE, "ID_KLAS_UE", programme), 0);
        for (QWidget* w : std::initializer_list<QWidget*>{f.edKod, f.edNazwa, f.cbParent, f.cbPoziom, f.GridKlasUEWoj, f.BtApplyWojToChildren,
                                                          f.edPozKod, f.edKatKod})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        for (QWidget* w : std::initializer_list<QWidget*>{f.navKlasUEEdit, f.navPoziomyEdit, f.navKategorieEdit, f.btnUsunKlasUE,
                                                          f.btnUsunPoziom, f.btnUsunKategoria})
            EXPECT_FALSE(w->isVisibleTo(&f)) << w->objectName().toStdString();
        EXPECT_TRUE(f.navKlasUE->isVisible());
        hands::PressEscape(f);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

TEST_F(FundStruktWindow, TheMainWindowsMenuItemOpensTheWindow)
{
    const QString password = QStringLiteral("Kwiecien-2011!");
    seed().execute(QStringLiteral("UPDATE USER_ SET PAS = :P, PASS_HASH = :H WHERE ID = :U"),
                   {{QStringLiteral("P"), core::PasswordHash(password)}, {QStringLiteral("H"), int(core::phArgon2id)}, {QStringLiteral("U"), fullRights}});
    seed().commit();
    seedConn->close();
    seedConn.reset();
    const QString exePath = QDir(config.dir()).filePath(QStringLiteral("tarvo"));
    QFile win(config.winIni());
    ASSERT_TRUE(win.open(QIODevice::WriteOnly));
    win.write(QStringLiteral("[KWENDOR]\ntarvo=%1\n").arg(iniPath).toUtf8());
    win.close();
    QFile ini(iniPath);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Config]\nDBPath=%1/\nDBBase=test.fdb\nVerHarm=1\nROKB=2010\n").arg(db.dir()).toUtf8());
    ini.close();

    core::TCommandRegistry registry;
    core::TMainForm form(registry);
    RegisterMultiyear(registry, form);
    form.UpgradeMessages = &upgradeUi;
    form.SignIn.ShowDialog = [&](core::TPassDlg& d) { return d.Ok(QStringLiteral("JAN"), password).outcome == core::TPassDlg::Outcome::Accept; };
    ASSERT_TRUE(form.FormCreate(exePath, {})) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    QAction* item = form.MenuItem(QStringLiteral("KlasUE"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->objectName(), QStringLiteral("MMb_KlasUE"));
    EXPECT_TRUE(item->isEnabled());
    bool shown = false;
    WhenModalShown<TfrmFundStrukt>([&](TfrmFundStrukt& f) {
        HideOnExit guard{f};
        shown = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Fundusze strukturalne"));
        EXPECT_TRUE(f.Writable());
        EXPECT_EQ(f.Module().qryKlasUE.RecordCount(), 111);
        hands::Click(f.btnZamknij);
    });
    item->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Two desks: this window changes an item and picks as its parent ("Należy do", listed before) a
// leaf the other desk deletes meanwhile. Committed, the delete refuses the post with its message;
// still uncommitted, the other desk holds the leaf and the post gets the lock message. Either way
// the item is stored as it was (no parent that does not exist, its depth kept) and the editors
// keep what was typed. On the embedded engine and through the test run's server.
class FundStruktWindowDesks : public FundStruktWindow, public ::testing::WithParamInterface<DeskLink> {
protected:
    FundStruktWindowDesks()
    {
        for (const char* kod : {"X1", "L1", "L2"})
            items.push_back(AddKlasUE(seed(), {QLatin1String(kod), programme, 3, priorytet, QStringLiteral("Działanie ") + QLatin1String(kod)}));
    }
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
    std::vector<int> items;  // X1, L1, L2
};

INSTANTIATE_TEST_SUITE_P(Desks, FundStruktWindowDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

TEST_P(FundStruktWindowDesks, AParentTheOtherDeskDeletedIsRefusedWithTheEditsKept)
{
    const int item = items[0];
    const struct {
        int leaf;
        bool commits;
        QString refusal;
    } cases[] = {{items[1], true, kKlasUEParentGone}, {items[2], false, core::kLockMessage}};
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commits ? "committed" : "uncommitted");
        dialogs.clear();
        WhenModalShown<TfrmFundStrukt>([&](TfrmFundStrukt& f) {
            HideOnExit guard{f};
            hands::Activate(f);
            TdtmFundStrukt& m = f.Module();
            hands::ClickRow(f.gridKlasUE, rowOf(m.qryKlasUE, "ID_KLAS_UE", item), 1);
            ASSERT_EQ(m.qryKlasUE.FieldByName("ID_KLAS_UE").AsInteger(), item);
            hands::Click(f.navKlasUEEdit, ui::NavButton::Edit);
            ASSERT_EQ(m.qryKlasUE.State(), data::DataSetState::Edit);
            hands::TypeInto(f.edNazwa, QStringLiteral("Dzialanie przeniesione"));
            StepLookupTo(f.cbParent, c.leaf);
            // The other desk deletes the leaf as its "Usuń" does.
            auto other = desk();
            EXPECT_EQ(other->execute(QStringLiteral("DELETE FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"
                                                    " AND NOT EXISTS (SELECT 1 FROM PB_S_KLAS_UE c WHERE c.ID_PARENT = :ID)"),
                                     {{"ID", c.leaf}}),
                      1);
            if (c.commits) other->commit();
            hands::Click(f.navKlasUEEdit, ui::NavButton::Post);
            other->rollback();
            other->close();
            // Still in edit, with what was typed and chosen.
            EXPECT_EQ(m.qryKlasUE.State(), data::DataSetState::Edit);
            EXPECT_EQ(f.edNazwa->text(), QStringLiteral("Dzialanie przeniesione"));
            EXPECT_EQ(m.qryKlasUE.FieldByName("ID_PARENT").AsInteger(), c.leaf);
            // A deleted parent is no longer offered; one the other desk still holds is.
            EXPECT_EQ(m.qryKlasUEParents.Locate(QStringLiteral("ID_KLAS_UE"), c.leaf), !c.commits);
            if (!c.commits) EXPECT_EQ(f.cbParent->keyValue().toInt(), c.leaf);
            hands::Click(f.navKlasUEEdit, ui::NavButton::Cancel);
            // Once the edit ends, the tree lists what is stored.
            EXPECT_EQ(m.qryKlasUE.Locate(QStringLiteral("ID_KLAS_UE"), c.leaf), !c.commits);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(), core::TDispatcher::Result::Done);
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal}) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(committed(QStringLiteral("SELECT ID_PARENT || '/' || POZIOM || '/' || TRIM(NAZWA) FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"),
                            {{"ID", item}})
                      .toString(),
                  QStringLiteral("%1/3/Działanie X1").arg(programme));
    }
    // The leaf whose delete was not committed is still there; the other is gone.
    EXPECT_EQ(committed(QStringLiteral("SELECT LIST(KOD, ',') FROM PB_S_KLAS_UE WHERE ID_KLAS_UE IN (:A, :B)"), {{"A", items[1]}, {"B", items[2]}})
                  .toString(),
              QStringLiteral("L2"));
}
