// "frmLimityWPF" from the main menu's "Limity", used by the hands: limits of a unit, its type and a
// task typed and saved, found again after reopening; "Po zmianie" typed over a plan and the
// editors coupled by leaving, by digits and by Enter; no other page while the panel is open; a
// row another workstation holds keeps the panel with what was typed; a closed resolution offers
// nothing.

#include "multiyear/limits/LimitsFixture.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "multiyear/Multiyear.h"
#include "multiyear/limits/frmLimityWPF.h"
#include "platform/data/LoadedRows.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include <QApplication>
#include <QColor>
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace tarvo::test {
namespace {

using namespace multiyear;
using TPage = TfrmLimityWPF::TPage;

QString q(const char* t) { return QString::fromUtf8(t); }

class LimitsWindow : public LimitsDb {
protected:
    // The window through the main menu's command over R, with `act` on it.
    void command(std::function<void(TfrmLimityWPF&)> act, int idUchwaly = 0)
    {
        start(idUchwaly ? idUchwaly : r);
        core::TCommandRegistry registry;
        RegisterMultiyearOpeners(registry, [this] { return dm.get(); });
        bool shown = false;
        WhenModalReady<TfrmLimityWPF>([&](TfrmLimityWPF& f) {
            shown = true;
            hands::Activate(f);
            act(f);
            if (f.isVisible()) hands::Click(f.btnZamknij);
        });
        core::TDispatcher dispatcher(registry, host);
        EXPECT_EQ(dispatcher.ItemClick(q("MMb_limityWPF")), core::TDispatcher::Result::Done);
        EXPECT_TRUE(shown);
        EXPECT_EQ(TdtmLimityWPF::UseCount(), 0);
        dm.reset();
    }
    static int rowOf(ui::DataGrid* grid, const char* field, const QVariant& v)
    {
        data::DataSet* ds = grid->tableModel()->dataSet();
        for (int i = 0; i < ds->RecordCount(); ++i)
            if (ds->ValueAt(i, ds->FieldByName(field).Index()).toString().trimmed() == v.toString()) return i;
        return -1;
    }
    static void pick(ui::DataGrid* grid, const char* field, const QVariant& v)
    {
        const int row = rowOf(grid, field, v);
        ASSERT_GE(row, 0) << field << " " << v.toString().toStdString();
        hands::ClickRow(grid, row);
    }
    // A new limit typed into the page's panel and saved.
    static void addLimit(TPage& p, const char* year, const char* increase)
    {
        hands::Click(p.btnDodaj);
        ASSERT_TRUE(p.pnlEdycja->isVisible());
        EXPECT_EQ(p.lblTryb->text(), kLimitNewMode);
        hands::TypeInto(p.edRok, q(year));
        hands::TypeInto(p.edZw, q(increase));
        hands::Click(p.btnZapisz);
    }
    static QStringList shown(ui::DataGrid* grid)
    {
        QStringList out;
        const QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }

    OpenDispatchHost host;
};

TEST_F(LimitsWindow, AUnitATypeAndATaskLimitAreTypedSavedAndShownAgain)
{
    command([&](TfrmLimityWPF& f) {
        EXPECT_EQ(f.windowTitle(), q("frmLimityWPF"));
        EXPECT_EQ(f.pgLimity->currentIndex(), 0);
        EXPECT_FALSE(f.pgLimity->isTabVisible(f.pgLimity->indexOf(f.Page(TLimitLevel::Contract).tab)));
        TPage& units = f.Page(TLimitLevel::Unit);
        pick(units.entities, "ID_JB", unit);
        EXPECT_TRUE(units.btnDodaj->isEnabled());
        EXPECT_FALSE(units.btnEdytuj->isEnabled());
        addLimit(units, "2012", "1 000");
        EXPECT_FALSE(units.pnlEdycja->isVisible()) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(shown(units.limits), QStringList({"2012|0|1 000|0|1 000"}));
        EXPECT_TRUE(units.btnEdytuj->isEnabled());

        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Type).tab);
        TPage& types = f.Page(TLimitLevel::Type);
        pick(types.entities, "ID", type);
        addLimit(types, "2012", "600");
        EXPECT_FALSE(types.pnlEdycja->isVisible()) << dialogs.texts().join('|').toStdString();

        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Task).tab);
        TPage& tasks = f.Page(TLimitLevel::Task);
        EXPECT_EQ(tasks.entities->model()->rowCount(), 2);  // the unit's and its subordinate's
        pick(tasks.entities, "ID_ZADANIA", task2);
        addLimit(tasks, "2012", "250");
        EXPECT_FALSE(tasks.pnlEdycja->isVisible()) << dialogs.texts().join('|').toStdString();
        hands::Screenshot(f, "frmLimityWPF.png");
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList{QStringLiteral("%1|2012|1000").arg(unit)});
    EXPECT_EQ(stored("PB_LIMITY_WPF_TYP", r), QStringList{QStringLiteral("%1|%2|2012|600").arg(type).arg(unit)});
    EXPECT_EQ(stored("PB_LIMITY_WPF_ZAD", r), QStringList{QStringLiteral("%1|2012|250").arg(task2)});

    command([&](TfrmLimityWPF& f) {
        pick(f.Page(TLimitLevel::Unit).entities, "ID_JB", unit);
        EXPECT_EQ(shown(f.Page(TLimitLevel::Unit).limits), QStringList({"2012|0|1 000|0|1 000"}));
        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Type).tab);
        pick(f.Page(TLimitLevel::Type).entities, "ID", type);
        EXPECT_EQ(shown(f.Page(TLimitLevel::Type).limits), QStringList({"2012|0|600|0|600"}));
        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Task).tab);
        pick(f.Page(TLimitLevel::Task).entities, "ID_ZADANIA", task2);
        EXPECT_EQ(shown(f.Page(TLimitLevel::Task).limits), QStringList({"2012|0|250|0|250"}));
        pick(f.Page(TLimitLevel::Task).entities, "ID_ZADANIA", task1);
        EXPECT_TRUE(shown(f.Page(TLimitLevel::Task).limits).isEmpty());
    });
}

TEST_F(LimitsWindow, TheEditorsKeepEachOtherConsistentAndTheChangeIsStored)
{
    unitLimit(earlier, "2012", 100);
    command([&](TfrmLimityWPF& f) {
        TPage& p = f.Page(TLimitLevel::Unit);
        pick(p.entities, "ID_JB", unit);
        hands::ClickRow(p.limits, 0);
        hands::Click(p.btnEdytuj);
        EXPECT_EQ(p.lblTryb->text(), kLimitChangeMode);
        EXPECT_FALSE(p.edRok->isEnabled());
        EXPECT_EQ(p.edRok->text(), q("2012"));
        EXPECT_EQ(p.edPlan->text(), q("100"));
        EXPECT_FALSE(p.entities->isEnabled());
        EXPECT_EQ(p.limits->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
        // No other page while the panel is open.
        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Type).tab);
        EXPECT_EQ(f.pgLimity->currentWidget(), p.tab);

        // A digit into "Zwiększenie" clears the decrease and puts the plan into "Po zmianie".
        hands::TypeInto(p.edZm, q("7"));
        hands::TypeInto(p.edZw, q("5"));
        EXPECT_EQ(p.edZm->text(), q("0"));
        EXPECT_EQ(p.edPo->text(), q("100"));
        // Leaving it: "Po zmianie" follows.
        hands::Click(p.edZm);
        EXPECT_EQ(p.edPo->text(), q("105"));
        // Enter in an emptied editor puts 0 there and goes to "Zapisz".
        p.edZm->selectAll();
        QTest::keyClick(p.edZm, Qt::Key_Delete);
        QTest::keyClick(p.edZm, Qt::Key_Return);
        EXPECT_EQ(p.edZm->text(), q("0"));
        EXPECT_EQ(QApplication::focusWidget(), p.btnZapisz);
        // "Po zmianie" 80 over a plan of 100: a decrease of 20.
        hands::TypeInto(p.edPo, q("80"));
        EXPECT_EQ(p.edZw->text(), q("0"));
        EXPECT_EQ(p.edZm->text(), q("0"));
        QTest::keyClick(p.edPo, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), p.btnZapisz);
        EXPECT_EQ(p.edZw->text(), q("0"));
        EXPECT_EQ(p.edZm->text(), q("20"));
        hands::Screenshot(f, "frmLimityWPF_edycja.png");
        // The second Enter saves; it must not reach the window's "Zamknij".
        QTest::keyClick(p.btnZapisz, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(p.pnlEdycja->isVisible());
        EXPECT_TRUE(p.entities->isEnabled());
        EXPECT_EQ(shown(p.limits), QStringList({"2012|100|0|20|80"}));
        EXPECT_FALSE(p.limits->model()->index(0, 1).data(Qt::BackgroundRole).isValid());
        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Type).tab);
        EXPECT_EQ(f.pgLimity->currentWidget(), f.Page(TLimitLevel::Type).tab);
    });
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList{QStringLiteral("%1|2012|-20").arg(unit)});
}

// Enter pressed anywhere the hands can put it never closes the window: in "Rok" of a new limit it
// goes on to "Zwiększenie", in an amount to "Zapisz", which stores; in a grid or on a button that
// Enter does not press it does nothing.
TEST_F(LimitsWindow, EnterInAnEditorOrAGridNeverClosesTheWindow)
{
    command([&](TfrmLimityWPF& f) {
        TPage& p = f.Page(TLimitLevel::Unit);
        pick(p.entities, "ID_JB", unit);
        // No panel open: the grids and a button Enter does not press.
        for (QWidget* w : std::initializer_list<QWidget*>{p.entities, p.limits, p.btnDodaj}) {
            w->setFocus();
            for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter}) {
                hands::Press(f, k);
                EXPECT_TRUE(f.isVisible()) << w->objectName().toStdString();
            }
        }
        EXPECT_FALSE(p.pnlEdycja->isVisible());

        hands::Click(p.btnDodaj);
        ASSERT_TRUE(p.pnlEdycja->isVisible());
        hands::TypeInto(p.edRok, q("2012"));
        QTest::keyClick(p.edRok, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(p.pnlEdycja->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), p.edZw);
        // The keypad's Enter in the year too; the year stays as typed.
        p.edRok->setFocus();
        QTest::keyClick(p.edRok, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), p.edZw);
        EXPECT_EQ(p.edRok->text(), q("2012"));
        hands::KeyClicks(p.edZw, q("300"));
        QTest::keyClick(p.edZw, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), p.btnZapisz);
        EXPECT_TRUE(p.pnlEdycja->isVisible());
        QTest::keyClick(p.btnZapisz, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(p.pnlEdycja->isVisible()) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(shown(p.limits), QStringList({"2012|0|300|0|300"}));

        // "Anuluj" pressed by Enter closes the panel only.
        hands::Click(p.btnDodaj);
        p.btnAnuluj->setFocus();
        QTest::keyClick(p.btnAnuluj, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(p.pnlEdycja->isVisible());
        hands::Screenshot(f, "frmLimityWPF_enter.png");
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList{QStringLiteral("%1|2012|300").arg(unit)});
}

TEST_F(LimitsWindow, ARefusedOrFailedSaveKeepsThePanelWithWhatWasTyped)
{
    unitLimit(r, "2012", 100);
    typeLimit(r, "2012", 100);
    auto desk2 = desk();
    command([&](TfrmLimityWPF& f) {
        TPage& p = f.Page(TLimitLevel::Unit);
        pick(p.entities, "ID_JB", unit);
        // Below the type's limit.
        hands::Click(p.btnEdytuj);
        hands::TypeInto(p.edPo, q("90"));
        hands::Click(p.btnZapisz);
        EXPECT_EQ(dialogs.texts().last(),
                  q("Limit nie może być mniejszy od sumy limitów na typy WPF na dany rok.\n\rMinimalna wartosc limitu: 100"));
        EXPECT_TRUE(p.pnlEdycja->isVisible());
        EXPECT_EQ(p.edZw->text(), q("90"));  // all of R's own: the plan is 0
        // Held by another workstation.
        desk2->execute(q("UPDATE PB_LIMITY_WPF_JB SET KWOTA = 150 WHERE ID_JB = :J"), {{q("J"), unit}});
        hands::TypeInto(p.edPo, q("200"));
        hands::Click(p.btnZapisz);
        EXPECT_EQ(dialogs.texts().last(), core::kLockMessage);
        EXPECT_TRUE(p.pnlEdycja->isVisible());
        EXPECT_EQ(p.edPo->text(), q("200"));
        EXPECT_EQ(p.edZw->text(), q("200"));
        // A new limit for a year already there.
        hands::Click(p.btnAnuluj);
        addLimit(p, "2012", "1");
        EXPECT_EQ(dialogs.texts().last(), kLimitDuplicate);
        EXPECT_TRUE(p.pnlEdycja->isVisible());
        hands::TypeInto(p.edRok, q("abc"));
        hands::Click(p.btnZapisz);
        // The refusal names the field, which takes the focus with its text to be typed over.
        EXPECT_EQ(dialogs.texts().last(), q("Nieprawidłowo wprowadzone dane !\nRok: należy wpisać rok od 1900 do 2080."));
        EXPECT_TRUE(p.pnlEdycja->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), p.edRok);
        EXPECT_EQ(p.edRok->selectedText(), q("abc"));
        hands::Click(p.btnAnuluj);
        EXPECT_FALSE(p.pnlEdycja->isVisible());
    });
    desk2->rollback();
    desk2->close();
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList{QStringLiteral("%1|2012|100").arg(unit)});
}

// Another workstation stores its change of the row while it is being changed here: the save is
// refused with what was typed kept, and "Anuluj" then shows the stored figures, not those the list
// was read with.
TEST_F(LimitsWindow, ACancelAfterAChangeOfAnotherDeskShowsWhatIsStored)
{
    taskLimit(task1, earlier, "2012", 500);
    taskLimit(task1, r, "2012", -30);
    taskLimit(task1, later, "2012", 7);  // adopted after R: no part of R's figures
    auto desk2 = desk();
    command([&](TfrmLimityWPF& f) {
        pick(f.Page(TLimitLevel::Unit).entities, "ID_JB", unit);
        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Type).tab);
        pick(f.Page(TLimitLevel::Type).entities, "ID", type);
        hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Task).tab);
        TPage& p = f.Page(TLimitLevel::Task);
        pick(p.entities, "ID_ZADANIA", task1);
        EXPECT_EQ(shown(p.limits), QStringList({"2012|500|0|30|470"}));
        pick(p.limits, "ROK", QStringLiteral("2012"));
        hands::Click(p.btnEdytuj);
        ASSERT_TRUE(p.pnlEdycja->isVisible());
        desk2->execute(q("UPDATE PB_LIMITY_WPF_ZAD SET KWOTA = -90 WHERE ID_ZADANIA = :T AND ID_UCHWALY = :U AND ROK = '2012'"),
                       {{q("T"), task1}, {q("U"), r}});
        desk2->commit();
        hands::TypeInto(p.edZm, q("40"));
        hands::Click(p.btnZapisz);
        EXPECT_TRUE(p.pnlEdycja->isVisible());
        EXPECT_EQ(p.edZm->text(), q("40"));
        EXPECT_EQ(shown(p.limits), QStringList({"2012|500|0|30|470"}));  // as read, while the panel is open
        hands::Click(p.btnAnuluj);
        EXPECT_FALSE(p.pnlEdycja->isVisible());
        // As at R: the adopted changes before it, and R's own change apart.
        auto c = db.connect();
        const QVariant before = c->scalar(q("SELECT SUM(l.KWOTA) FROM PB_LIMITY_WPF_ZAD l JOIN PB_UCHWALY_N u ON u.ID_UCHWALY = l.ID_UCHWALY"
                                            " WHERE l.ID_ZADANIA = :T AND l.ROK = '2012' AND u.STATUS = 9 AND u.DATA_U < (SELECT DATA_U FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U)"),
                                          {{q("T"), task1}, {q("U"), r}});
        const QVariant own = c->scalar(q("SELECT KWOTA FROM PB_LIMITY_WPF_ZAD WHERE ID_ZADANIA = :T AND ID_UCHWALY = :U AND ROK = '2012'"),
                                       {{q("T"), task1}, {q("U"), r}});
        c->close();
        EXPECT_EQ(before.toInt(), 500);
        EXPECT_EQ(own.toInt(), -90);
        EXPECT_EQ(shown(p.limits), QStringList({QStringLiteral("2012|%1|0|%2|%3")
                                                    .arg(before.toInt())
                                                    .arg(-own.toInt())
                                                    .arg(before.toInt() + own.toInt())}));
        EXPECT_EQ(p.limits->tableModel()->dataSet()->FieldByName("ROK").AsString().trimmed(), q("2012"));
    });
    EXPECT_EQ(dialogs.texts().last(), data::kRowsChangedMessage);
    desk2->close();
    EXPECT_EQ(stored("PB_LIMITY_WPF_ZAD", r), QStringList{QStringLiteral("%1|2012|-90").arg(task1)});
}

// Escape, the title bar and "Zamknij" while a limit is being changed: the window stays with the
// change as typed and says how the edit ends; "Zapisz" then stores it.
TEST_F(LimitsWindow, ClosingIsRefusedWhileALimitIsEdited)
{
    unitLimit(r, "2012", 100);
    command([&](TfrmLimityWPF& f) {
        TPage& p = f.Page(TLimitLevel::Unit);
        pick(p.entities, "ID_JB", unit);
        hands::Click(p.btnEdytuj);
        hands::TypeInto(p.edZw, q("150"));
        const std::pair<const char*, std::function<void()>> closes[] = {
            {"Escape", [&] { hands::PressEscape(f); }},
            {"title bar", [&] { f.close(); }},
            {"Zamknij", [&] { hands::Click(f.btnZamknij); }},
        };
        for (const auto& [name, close] : closes) {
            SCOPED_TRACE(name);
            dialogs.clear();
            close();
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(p.pnlEdycja->isVisible());
            EXPECT_EQ(p.edZw->text(), q("150"));
            EXPECT_EQ(dialogs.texts(), QStringList{kLimitEditing});
        }
        hands::Click(p.btnZapisz);
        EXPECT_FALSE(p.pnlEdycja->isVisible());
    });
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList{QStringLiteral("%1|2012|150").arg(unit)});
}

// A check's message written with "\n\r" shows on screen as two lines, with no empty line between.
TEST_F(LimitsWindow, ACheckMessageShowsItsTwoLines)
{
    unitLimit(r, "2012", 100);
    typeLimit(r, "2012", 100);
    QString onScreen;
    command([&](TfrmLimityWPF& f) {
        const auto screen = ui::makeWidgetDialogService();
        ui::ScopedDialogService scope(screen.get());
        TPage& p = f.Page(TLimitLevel::Unit);
        pick(p.entities, "ID_JB", unit);
        hands::Click(p.btnEdytuj);
        hands::TypeInto(p.edPo, q("90"));
        QTimer::singleShot(0, [&onScreen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            onScreen = box->text();
            box->buttons().front()->click();
        });
        hands::Click(p.btnZapisz);
        hands::Click(p.btnAnuluj);
    });
    EXPECT_EQ(onScreen, q("Limit nie może być mniejszy od sumy limitów na typy WPF na dany rok.\nMinimalna wartosc limitu: 100"));
}

// Under a resolution no longer open nothing can be changed: whichever page is in front and
// whichever way the operator closes the window (Escape, the title bar, "Zamknij"), it closes at
// once, with no question, and stores nothing.
TEST_F(LimitsWindow, WithNothingToChangeTheWindowClosesAtOnceFromEveryPage)
{
    unitLimit(earlier, "2012", 100);
    typeLimit(earlier, "2012", 60);
    const auto everything = [&] {
        return stored("PB_LIMITY_WPF_JB", earlier) + stored("PB_LIMITY_WPF_TYP", earlier) + stored("PB_LIMITY_WPF_ZAD", earlier) +
               stored("PB_LIMITY_WPF_JB", later) + stored("PB_LIMITY_WPF_TYP", later) + stored("PB_LIMITY_WPF_ZAD", later);
    };
    const QStringList before = everything();
    for (const TLimitLevel level : {TLimitLevel::Unit, TLimitLevel::Type, TLimitLevel::Task})
        for (const char* way : {"Escape", "title bar", "Zamknij"}) {
            SCOPED_TRACE(std::string(way) + " from page " + std::to_string(int(level)));
            bool closed = false;
            command(
                [&](TfrmLimityWPF& f) {
                    pick(f.Page(TLimitLevel::Unit).entities, "ID_JB", unit);
                    hands::ChooseTab(f.pgLimity, f.Page(level).tab);
                    const TPage& p = f.Page(level);
                    for (QPushButton* b : {p.btnDodaj, p.btnEdytuj, p.btnUsun}) EXPECT_FALSE(b->isEnabled());
                    dialogs.clear();
                    if (QLatin1String(way) == QLatin1String("Escape")) hands::PressEscape(f);
                    else if (QLatin1String(way) == QLatin1String("title bar")) f.close();
                    else hands::Click(f.btnZamknij);
                    closed = !f.isVisible();
                    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
                },
                later);
            EXPECT_TRUE(closed);
        }
    EXPECT_EQ(everything(), before);
}

TEST_F(LimitsWindow, AClosedResolutionOffersNoChangesAndTheContractsTypeShowsItsPage)
{
    unitLimit(earlier, "2012", 100);
    command(
        [&](TfrmLimityWPF& f) {
            pick(f.Page(TLimitLevel::Unit).entities, "ID_JB", unit);
            for (const TPage& p : f.pages)
                for (QPushButton* b : {p.btnDodaj, p.btnEdytuj, p.btnUsun}) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            EXPECT_EQ(shown(f.Page(TLimitLevel::Unit).limits), QStringList({"2012|100|0|0|100"}));
            hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Type).tab);
            pick(f.Page(TLimitLevel::Type).entities, "ID", contracts);
            const int umowy = f.pgLimity->indexOf(f.Page(TLimitLevel::Contract).tab);
            EXPECT_TRUE(f.pgLimity->isTabVisible(umowy));
            EXPECT_FALSE(f.pgLimity->isTabVisible(f.pgLimity->indexOf(f.Page(TLimitLevel::Task).tab)));
            hands::ChooseTab(f.pgLimity, umowy);
            EXPECT_EQ(f.pgLimity->currentIndex(), umowy);
            EXPECT_EQ(f.Page(TLimitLevel::Contract).entities->model()->rowCount(), 0);
            hands::ChooseTab(f.pgLimity, f.Page(TLimitLevel::Type).tab);
            pick(f.Page(TLimitLevel::Type).entities, "ID", type);
            EXPECT_FALSE(f.pgLimity->isTabVisible(umowy));
        },
        later);
}

}  // namespace
}  // namespace tarvo::test
