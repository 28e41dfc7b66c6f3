// The resolutions window offscreen: both lists, the description page, the new-resolution band,
// the buttons by the rights and the order page's date filter.

#include "organ_budget/OrganFixture.h"
#include "support/Picture.h"
#include "support/WindowHands.h"

#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "organ_budget/OrganBudget.h"
#include "organ_budget/resolutions/frmUchwaly.h"
#include "platform/data/QueryDataSet.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

class UchwalyWindow : public OrganFixture {
protected:
    void rights(TfrmUchwaly& f, bool editor, bool adopter)
    {
        f.Service().IsEditor = [editor] { return editor; };
        f.Service().IsAdopter = [adopter] { return adopter; };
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
    EXPECT_EQ(f.lblNowaRodzaj->text(), QStringLiteral("KP - Korekta planu"));
    EXPECT_EQ(f.cbNowaTyp->count(), 2);
    f.show();
    SavePicture(f, "frmUchwaly.png");
    f.bndNowa->setExpanded(false);

    f.Pages->setCurrentIndex(1);
    SavePicture(f, "frmUchwaly_opis.png");

    const int all = dm->qryUchwaly.RecordCount();
    f.Pages->setCurrentIndex(2);
    EXPECT_EQ(dm->qryUchwaly.RecordCount(), 2);
    f.Pages->setCurrentIndex(0);
    EXPECT_EQ(dm->qryUchwaly.RecordCount(), all);
}

// Without the right to write resolutions (read only) the description's fields take no typing: the
// number typed into "Uchwała" neither shows in the list nor reaches the database.
TEST_F(UchwalyWindow, ReadOnlyTheDescriptionTakesNoTyping)
{
    const int id = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 5), 100, 3);
    start();
    const QString stored = QStringLiteral("SELECT TRIM(NR_U) FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID");
    const QString before = dm->DB.scalar(stored, {{QStringLiteral("ID"), id}}).toString();
    {
        TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
        rights(f, false, false);
        ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), id));
        f.show();
        hands::Activate(f);
        hands::ChooseTab(f.Pages, 1);
        int typedInto = 0;
        for (ui::DBLineEdit* e : f.findChildren<ui::DBLineEdit*>()) {
            if (!e->isVisible()) continue;
            EXPECT_TRUE(e->isReadOnly());
            hands::Click(e);
            QTest::keyClick(e, Qt::Key_End);
            QTest::keyClicks(e, QStringLiteral("ROA"));
            QTest::keyClick(e, Qt::Key_Tab);
            ++typedInto;
        }
        EXPECT_GE(typedInto, 1);
        EXPECT_FALSE(dm->qryUchwaly.IsEditing());
        EXPECT_EQ(dm->qryUchwaly.FieldByName(QStringLiteral("NR_U")).AsString().trimmed(), before);
        f.close();
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dm->DB.scalar(stored, {{QStringLiteral("ID"), id}}).toString(), before);
    EXPECT_FALSE(dm->qryUchwaly.ReadOnlyHeld());  // the list is let go of with the window
}

TEST_F(UchwalyWindow, ForecastList)
{
    AddResolution(seed(), {QStringLiteral("2011"), 1, QStringLiteral("PW"), 8, QDate(2010, 11, 15), 100, QStringLiteral("WPF/1")},
                  QStringLiteral("PB_UCHWALY_N"));
    start();
    TfrmUchwaly f(*dm, umForecast, cfg.FrmPath, false);
    rights(f, true, true);
    EXPECT_EQ(f.lblNr->text(), QStringLiteral("WPF/1"));
    f.bndNowa->setExpanded(true);
    EXPECT_EQ(f.lblNowaRodzaj->text(), QStringLiteral("KW - Korekta WPF"));
    f.show();
    SavePicture(f, "frmUchwaly_WPF.png");
}

namespace {

QStringList headers(const ui::DataGrid* grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c) out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

}  // namespace

TEST_F(UchwalyWindow, GridsAreCaptionedAndTheOrderGridKeepsToItsColumn)
{
    const QDate day(2011, 3, 5);
    resolution(QStringLiteral("KP"), 1, day, 100, 3);
    resolution(QStringLiteral("KP"), 1, day, 101, 2);
    start();
    TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
    rights(f, true, true);
    f.show();
    const QStringList list = {"Data rozp.", "Status", "Typ", "Numer uchwały", "Data uchwały"};
    EXPECT_EQ(headers(f.grdUchwaly), list);
    EXPECT_EQ(headers(f.grdKolejnosc), QStringList(list) << "Kolejność");
    // The shared list's own labels stay as they were.
    EXPECT_EQ(dm->qryUchwaly.FieldByName("NR_U").DisplayLabel(), QStringLiteral("NR_U"));

    f.Pages->setCurrentIndex(2);
    const int order = f.OrderColumn();
    ASSERT_EQ(order, 5);
    EXPECT_EQ(f.grdKolejnosc->currentIndex().column(), order);
    // A click on another column of another row moves the row and returns to "Kolejność".
    const int rows = dm->qryUchwaly.RecordCount();
    ASSERT_EQ(rows, 2);
    const int other = 1 - dm->qryUchwaly.CurrentIndex();
    f.grdKolejnosc->setCurrentIndex(f.grdKolejnosc->model()->index(other, 3));
    EXPECT_EQ(f.grdKolejnosc->currentIndex().column(), order);
    EXPECT_EQ(f.grdKolejnosc->currentIndex().row(), other);
    EXPECT_EQ(dm->qryUchwaly.CurrentIndex(), other);
    // Delete, alone or with Ctrl, removes nothing and does not reach the grid.
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, mods);
        QCoreApplication::sendEvent(f.grdKolejnosc, &press);
        EXPECT_TRUE(press.isAccepted());
    }
    EXPECT_EQ(dm->qryUchwaly.RecordCount(), rows);
    EXPECT_FALSE(dm->qryUchwaly.IsEditing());
    f.Pages->setCurrentIndex(0);
}

// An order the field cannot hold, typed and entered in "Kolejność": the refusal is said once the
// editor has closed, the editor opens again with the text, and the number typed over it is what the
// move to the other resolution posts; the other keeps its order.
TEST_F(UchwalyWindow, ARefusedOrderIsSaidAfterTheEditAndTheRetypedOneIsPosted)
{
    const QDate day(2011, 3, 5);
    const int first = resolution(QStringLiteral("KP"), 1, day, 100, 3);
    const int second = resolution(QStringLiteral("KP"), 1, day, 101, 2);
    start();
    TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
    rights(f, true, true);
    f.show();
    hands::Activate(f);
    hands::ChooseTab(f.Pages, 2);
    ASSERT_EQ(dm->qryUchwaly.RecordCount(), 2);
    const int row = dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), first) ? dm->qryUchwaly.CurrentIndex() : -1;
    ASSERT_GE(row, 0);
    hands::RefuseThenRetype(f.grdKolejnosc, row, f.OrderColumn(), QStringLiteral("1x"), QStringLiteral("Wpisana wartość nie jest liczbą."),
                            QStringLiteral("7"), dialogs);
    hands::ClickRow(f.grdKolejnosc, 1 - row, f.OrderColumn());
    EXPECT_FALSE(dm->qryUchwaly.IsEditing());
    const auto order = [&](int id) {
        return dm->DB.scalar(QStringLiteral("SELECT KOLEJ_U FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), id}}).toInt();
    };
    EXPECT_EQ(order(first), 7);
    EXPECT_EQ(order(second), 101);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(UchwalyWindow, AnEmptyEntryIntoForceTakesTheResolutionDate)
{
    const int id = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 5), 100, 3);
    seed().execute(QStringLiteral("UPDATE PB_UCHWALY_N SET DATA_UOD = NULL WHERE ID_UCHWALY = %1").arg(id));
    seed().commit();
    start();
    TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
    rights(f, true, true);
    current(id);
    // The band: an emptied "data wejścia w życie" follows "z dnia"; a set one stays.
    f.bndNowa->setExpanded(true);
    f.edNowaOd->setDate(f.edNowaOd->minimumDate());
    f.edNowaData->setDate(QDate(2011, 5, 10));
    EXPECT_EQ(f.edNowaOd->date(), QDate(2011, 5, 10));
    f.edNowaData->setDate(QDate(2011, 5, 12));
    EXPECT_EQ(f.edNowaOd->date(), QDate(2011, 5, 10));
    f.bndNowa->setExpanded(false);
    // The description page on a resolution stored without it.
    f.Pages->setCurrentIndex(1);
    QDateEdit* edit = nullptr;
    for (QDateEdit* e : f.findChildren<QDateEdit*>())
        if (e->date() == QDate(2011, 3, 5) && e != f.edNowaData && e != f.edNowaOd) edit = e;
    ASSERT_NE(edit, nullptr);
    edit->setDate(QDate(2011, 3, 7));
    EXPECT_EQ(dm->qryUchwaly.FieldByName("DATA_UOD").AsDate(), QDate(2011, 3, 7));
    f.btnZapiszDoBazy->click();
    const db::SqlResult stored = core::QueryValue(dm->DB, QStringLiteral("SELECT DATA_UOD AS wartosc FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"),
                                                  {{QStringLiteral("ID"), id}});
    EXPECT_EQ(stored.value.toDate(), QDate(2011, 3, 7));
}

// The description's dates ("z dnia", "data wejścia w życie") show the stored dates as the program
// writes them, dd.MM.yyyy, and take a date typed that way: typed over the whole entry into force
// stored in February, 31 March is stored whole (the day is not cut to the month shown).
TEST_F(UchwalyWindow, TheDescriptionDatesShowAndTakeDatesAsWritten)
{
    const int id = resolution(QStringLiteral("KP"), 1, QDate(2011, 2, 10), 100, 3);
    seed().execute(QStringLiteral("UPDATE PB_UCHWALY_N SET DATA_UOD = DATE '2011-02-20' WHERE ID_UCHWALY = %1").arg(id));
    seed().commit();
    start();
    // The stored date written by the database itself as day, month and year with dots, read on a
    // separate attachment (what is committed).
    const auto written = [&](const char* column) {
        return desk()
            ->scalar(QStringLiteral("SELECT LPAD(EXTRACT(DAY FROM %1), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM %1), 2, '0') || '.' || "
                                   "EXTRACT(YEAR FROM %1) FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID")
                        .arg(QLatin1String(column)),
                    {{QStringLiteral("ID"), id}})
            .toString();
    };
    ASSERT_EQ(written("DATA_U"), QStringLiteral("10.02.2011"));
    TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
    rights(f, true, true);
    f.show();
    hands::Activate(f);
    current(id);
    hands::ChooseTab(f.Pages, 1);
    const auto editor = [&](const char* field) -> ui::DBDateEdit* {
        for (ui::DBDateEdit* e : f.findChildren<ui::DBDateEdit*>())
            if (e->isVisible() && e->link().field() && e->link().field()->FieldName() == QLatin1String(field)) return e;
        return nullptr;
    };
    ui::DBDateEdit* dataU = editor("DATA_U");
    ui::DBDateEdit* dataUod = editor("DATA_UOD");
    ASSERT_NE(dataU, nullptr);
    ASSERT_NE(dataUod, nullptr);
    EXPECT_EQ(dataU->text(), written("DATA_U"));
    EXPECT_EQ(dataUod->text(), written("DATA_UOD"));

    hands::Click(dataUod);
    QTest::keyClick(dataUod, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dataUod, QStringLiteral("31.03.2011"));
    QTest::keyClick(dataUod, Qt::Key_Tab);
    hands::Click(f.btnZapiszDoBazy);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    const QVariant stored = desk()->scalar(QStringLiteral("SELECT DATA_UOD FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), id}});
    EXPECT_EQ(stored.toDate(), QDate(2011, 3, 31));
    EXPECT_EQ(written("DATA_UOD"), QStringLiteral("31.03.2011"));
    EXPECT_EQ(dataUod->text(), written("DATA_UOD"));
    EXPECT_EQ(written("DATA_U"), QStringLiteral("10.02.2011"));
}

// "Nowa uchwała" without its number: "Zapisz" is refused with a message naming the number, the
// band stays open with the focus in "Numer" and nothing is stored; with a number typed it is stored.
TEST_F(UchwalyWindow, ANewResolutionWithoutItsNumberIsRefused)
{
    resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0);
    start();
    TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
    rights(f, true, true);
    f.show();
    hands::Activate(f);
    const auto count = [&] {
        return core::QueryValue(dm->DB, QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_UCHWALY WHERE ROKB = '2011'")).value.toInt();
    };
    const int before = count();
    f.bndNowa->setExpanded(true);
    for (const QString& typed : {QString(), QStringLiteral("   ")}) {
        dialogs.clear();
        hands::TypeInto(f.edNowaNr, typed);
        hands::Click(f.btnZapisz);
        EXPECT_EQ(dialogs.texts(), QStringList{kUchwalaNrEmpty});
        EXPECT_TRUE(f.bndNowa->isExpanded());
        EXPECT_EQ(count(), before);
    }
    dialogs.clear();
    hands::TypeInto(f.edNowaNr, QStringLiteral("XII/5/2011"));
    hands::Click(f.btnZapisz);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(core::QueryValue(dm->DB, QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_UCHWALY WHERE NR_U = 'XII/5/2011'")).value.toInt(), 1);
}

TEST_F(UchwalyWindow, MenuCommandsOpenBothLists)
{
    resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 100, 8);
    start();
    core::TCommandRegistry registry;
    organ_budget::RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    for (const auto& [command, mode] : {std::pair{"MMb_uchw", int(umBudget)}, std::pair{"MMb_UchwWPF", int(umForecast)}}) {
        bool shown = false;
        WhenModalShown<TfrmUchwaly>([&, mode = mode](TfrmUchwaly& f) {
            shown = true;
            EXPECT_EQ(frmUchwaly(), &f);
            EXPECT_EQ(f.Mode(), mode);
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Uchwaly"));
            // Every right counts as granted without a signed-in operator.
            EXPECT_TRUE(f.bndNowa->isEnabled());
            f.reject();
        });
        dialogs.clear();
        EXPECT_EQ(dispatcher.ItemClick(QLatin1String(command)), core::TDispatcher::Result::Done) << command;
        EXPECT_TRUE(shown) << command;
        EXPECT_EQ(frmUchwaly(), nullptr);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
}

// A date typed into "z dnia" is never left in edit behind the closed window (the main window shows
// the same list): Escape forgets it and the window stays; typed again, closing stores it as
// "Zapisz do bazy" would.
TEST_F(UchwalyWindow, ADescriptionInEditIsForgottenByEscapeAndStoredByTheClose)
{
    const int id = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 5), 100, 3);
    start();
    const auto storedDate = [&] {
        return desk()->scalar(QStringLiteral("SELECT DATA_U FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), id}}).toDate();
    };
    TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
    rights(f, true, false);
    f.show();
    hands::Activate(f);
    current(id);
    hands::ChooseTab(f.Pages, 1);
    auto* dataU = f.findChild<QDateEdit*>(QStringLiteral("edDataU"));
    ASSERT_NE(dataU, nullptr);

    // Typed over the whole date, as a user selects it and types.
    const auto typeDate = [&] {
        hands::Click(dataU);
        QTest::keyClick(dataU, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dataU, QStringLiteral("09.03.2011"));
    };

    typeDate();
    ASSERT_TRUE(dm->qryUchwaly.IsEditing());
    hands::PressEscape(f);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(dm->qryUchwaly.IsEditing());
    EXPECT_EQ(dm->qryUchwaly.FieldByName(QStringLiteral("DATA_U")).AsDate(), QDate(2011, 3, 5));
    EXPECT_EQ(dataU->date(), QDate(2011, 3, 5));
    EXPECT_EQ(f.lblData->text(), QStringLiteral("05.03.2011"));
    EXPECT_EQ(storedDate(), QDate(2011, 3, 5));

    typeDate();
    ASSERT_TRUE(dm->qryUchwaly.IsEditing());
    f.reject();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(dm->qryUchwaly.IsEditing());
    EXPECT_EQ(storedDate(), QDate(2011, 3, 9));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Kasuj" asks first: Enter on the question (its default "Nie") deletes nothing, "Tak" deletes.
TEST_F(UchwalyWindow, EnterOnTheDeleteQuestionKeepsTheResolution)
{
    const int id = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 5), 100, 3);
    start();
    TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
    rights(f, true, false);
    f.show();
    hands::Activate(f);
    current(id);
    ASSERT_TRUE(f.btnKasuj->isEnabled());
    const auto stored = [&] {
        return desk()->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_UCHWALY WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), id}}).toInt();
    };
    dialogs.clear();
    dialogs.pressEnter();
    hands::Click(f.btnKasuj);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Czy na pewno chcesz usunąć tę uchwałę ?")});
    EXPECT_EQ(stored(), 1);
    dialogs.answer(ui::Button::Yes);
    hands::Click(f.btnKasuj);
    EXPECT_EQ(stored(), 0);
}

// "Opis" → "Decydent": the decision makers valid on the resolution's date ("z dnia"), each shown as
// "KOD; SKROT", are offered; one chosen with the keys is stored by "Zapisz do bazy". A later date
// typed into "z dnia" offers those valid then. A resolution naming a decision maker whose validity
// has ended shows that one in the box all the same.
TEST_F(UchwalyWindow, TheDecisionMakerIsChosenFromThoseValidOnTheResolutionsDate)
{
    const int rada = AddDecisionMaker(seed(), QStringLiteral("RADA"));
    const int zarzad = AddDecisionMaker(seed(), QStringLiteral("ZARZ"));
    const int wojt = AddDecisionMaker(seed(), QStringLiteral("WOJT"));
    seed().execute(QStringLiteral("UPDATE PB_DECYDENCI SET SKROT = 'Rada Gminy' WHERE ID_DECYD = :ID"), {{QStringLiteral("ID"), rada}});
    seed().execute(QStringLiteral("UPDATE PB_DECYDENCI SET SKROT = 'Zarząd', DATA_DO = DATE '2010-12-31' WHERE ID_DECYD = :ID"),
                   {{QStringLiteral("ID"), zarzad}});
    seed().execute(QStringLiteral("UPDATE PB_DECYDENCI SET SKROT = 'Wójt Gminy', DATA_OD = DATE '2011-06-01' WHERE ID_DECYD = :ID"),
                   {{QStringLiteral("ID"), wojt}});
    const int id = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 5), 100, 3);
    const int old = resolution(QStringLiteral("KP"), 1, QDate(2011, 2, 1), 100, 3);
    SetResolutionDecisionMaker(seed(), old, zarzad);
    seed().commit();
    // What the rule offers on a day, by the test's own statement.
    const auto validOn = [&](const QDate& day) {
        QStringList shown;
        db::Statement q(seed(), QStringLiteral("SELECT TRIM(KOD) || '; ' || TRIM(SKROT) FROM PB_DECYDENCI"
                                               " WHERE DATA_OD <= :D AND DATA_DO >= :D ORDER BY KOD"));
        q.bind(QStringLiteral("D"), day);
        q.execute();
        while (q.next()) shown << q.value(0).toString();
        return shown;
    };
    const auto offered = [](QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    };
    const auto storedDecyd = [&] {
        return dm->DB.scalar(QStringLiteral("SELECT ID_DECYD FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), {{QStringLiteral("ID"), id}});
    };
    start();
    TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
    rights(f, true, true);
    f.show();
    hands::Activate(f);
    current(old);
    hands::ChooseTab(f.Pages, 1);
    EXPECT_EQ(f.cbDecydent->currentText(), QStringLiteral("ZARZ; Zarząd"));

    current(id);
    ASSERT_TRUE(f.cbDecydent->isEnabled());
    EXPECT_EQ(offered(f.cbDecydent), validOn(QDate(2011, 3, 5)));
    EXPECT_EQ(offered(f.cbDecydent), QStringList{QStringLiteral("RADA; Rada Gminy")});
    EXPECT_EQ(f.cbDecydent->currentIndex(), -1);
    hands::StepListToText(f.cbDecydent, QStringLiteral("RADA; Rada Gminy"));
    hands::Click(f.btnZapiszDoBazy);
    EXPECT_EQ(storedDecyd().toInt(), rada);

    // "z dnia" typed as 1 July: the mayor is valid from June.
    ui::DBDateEdit* day = nullptr;
    for (ui::DBDateEdit* e : f.findChildren<ui::DBDateEdit*>())
        if (e->isVisible() && e->link().field() && e->link().field()->FieldName() == QLatin1String("DATA_U")) day = e;
    ASSERT_NE(day, nullptr);
    hands::Click(day);
    QTest::keyClick(day, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(day, QDate(2011, 7, 1).toString(day->displayFormat()));
    EXPECT_EQ(offered(f.cbDecydent), validOn(QDate(2011, 7, 1)));
    EXPECT_EQ(offered(f.cbDecydent).size(), 2);
    hands::StepListToText(f.cbDecydent, QStringLiteral("WOJT; Wójt Gminy"));
    hands::Click(f.btnZapiszDoBazy);
    EXPECT_EQ(storedDecyd().toInt(), wojt);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
