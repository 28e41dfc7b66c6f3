// The dictionaries whose rows hold from DATA_OD to DATA_DO, each opened by its menu command: a "do"
// typed before the "od" is refused in the window.

#include "dictionaries/SlwBFixture.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include "core/mainwindow/Dispatcher.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/EditProtocol.h"
#include "dictionaries/groups/frmGrupyP.h"
#include "dictionaries/groups/frmGrupyZ.h"
#include "dictionaries/small/frmDecydenci.h"
#include "dictionaries/units/frmWybJed.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::dictionaries;

namespace {

// The row's dataset and the widgets a user edits it with.
struct PeriodRow {
    // Null here means that the active window was not of the expected class; the test checks this
    // pointer before it uses the others.
    data::DataSet* rows = nullptr;
    ui::DataGrid* grid = nullptr;
    ui::NavigatorBar* nav = nullptr;
    ui::DBDateEdit* from = nullptr;
    ui::DBDateEdit* to = nullptr;
    QPushButton* close = nullptr;
};

// Enters the day through the keyboard, so the value takes the same way through the widget as a
// user's input and not that of a setter.
void typeDate(ui::DBDateEdit* edit, const QDate& day)
{
    hands::Click(edit);
    // Selecting everything first lets the keys replace the shown date. The text is made with the
    // edit's own display format, so it fits whatever order of day, month and year the edit uses.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, day.toString(edit->displayFormat()));
}

}  // namespace

class PeriodsWindows : public SlwBFixture {
protected:
    // Builds what the print groups window needs from outside the module. The two setting functions
    // capture the fixture and work on its map, so the context must not outlive the test.
    TGrupyPContext grupyP()
    {
        TGrupyPContext ctx;
        ctx.Rokb = 2010;
        ctx.Level = core::rlReadWrite;
        ctx.MainPath = dir.path() + QLatin1Char('/');
        // A key that was not written yet reads as an empty string, because QMap::value returns a
        // default for it.
        ctx.ReadSetting = [this](const QString& key) { return ini.value(key); };
        ctx.WriteSetting = [this](const QString& key, const QString& value) { ini.insert(key, value); };
        return ctx;
    }
    QTemporaryDir dir;
    QMap<QString, QString> ini;
};

// Decision makers, task groups and print groups of paragraphs: a "do" before the "od", typed into
// either date, is refused with its message; the row stays in edit with the typed date and the
// stored row keeps its period. The same day at both ends is a period of one day and is stored.
TEST_F(PeriodsWindows, AValidityEndingBeforeItBeginsIsRefusedInEachDictionary)
{
    AddDecisionMaker(seed(), QStringLiteral("RADA"));
    // The loop below expects each seeded row to hold from 2010-01-01 to 2080-12-31, so the
    // decision maker's start is set to that day here.
    seed().execute(QStringLiteral("UPDATE PB_DECYDENCI SET DATA_OD = '2010-01-01' WHERE KOD = 'RADA'"));
    AddTaskGroup(seed(), TaskGroupSpec{.kod = QStringLiteral("POD"), .nazwa = QStringLiteral("Podatki lokalne"), .przeplyw = QStringLiteral("D"),
                                       .dataOd = QDate(2010, 1, 1)});
    AddParagraphGroup(seed(), {.kod = QStringLiteral("D1"), .przeplyw = QStringLiteral("D")});
    start();

    const struct {
        const char* command;
        // The text ends inside a WHERE clause, so the queries below extend it with " AND ...".
        QString table;  // the stored row: its table and condition
        QString code;   // the row's code, as the list shows it
        // Called while the command's window is open, because the dataset is taken from dtmSlwB()
        // at that moment. A null or foreign window fails the cast and yields an empty PeriodRow.
        std::function<PeriodRow(QWidget*)> widgets;
    } cases[] = {
        {"MMb_dec", QStringLiteral("PB_DECYDENCI WHERE KOD = 'RADA'"), QStringLiteral("RADA"),
         [](QWidget* w) {
             auto* f = qobject_cast<TfrmDecydenci*>(w);
             return f ? PeriodRow{&dtmSlwB()->qryDecyd, f->gridDecyd, f->navDecyd, f->edDataOd, f->edDataDo, f->btnZamknij} : PeriodRow{};
         }},
        {"MMb_grz", QStringLiteral("PB_S_GRUPYZ WHERE KOD = 'POD'"), QStringLiteral("POD"),
         [](QWidget* w) {
             auto* f = qobject_cast<TfrmGrupyZ*>(w);
             return f ? PeriodRow{&dtmSlwB()->qryPB_S_GRUPYZ, f->gridGrupy, f->navGrupy, f->edDataOd, f->edDataDo, f->btnZamknij}
                      : PeriodRow{};
         }},
        {"MMb_grp", QStringLiteral("PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = 'D1'"), QStringLiteral("D1"),
         [](QWidget* w) {
             auto* f = qobject_cast<TfrmGrupyP*>(w);
             return f ? PeriodRow{&dtmSlwB()->qryPB_S_GRUPYP, f->Tabs[0].grid, f->Tabs[0].navEdit, f->edDataOd, f->edDataDo, f->btnZamknij}
                      : PeriodRow{};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Gives 1 as long as the committed row has its original period and 0 once either end has
        // changed, so it shows whether a refused post reached the database.
        auto stored = [&] {
            return committed(QStringLiteral("SELECT COUNT(*) FROM ") + c.table +
                             QStringLiteral(" AND DATA_OD = '2010-01-01' AND DATA_DO = '2080-12-31'"))
                .toInt();
        };
        // Checked before the window opens, so a wrongly seeded period is not mistaken for a change
        // made by the window.
        ASSERT_EQ(stored(), 1);
        bool seen = false;
        // ItemClick below does not return until the modal window closes, so the user's steps are
        // queued first and run inside the window's own event loop. Capturing by reference works
        // because the locals outlive that call.
        QTimer::singleShot(0, [&] {
            const PeriodRow r = c.widgets(QApplication::activeModalWidget());
            if (!r.rows) {
                ADD_FAILURE() << "the window did not show";
                // Whatever modal window is up has to be closed, or ItemClick would never return
                // and the test would hang.
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
                return;
            }
            seen = true;
            hands::Activate(*r.grid->window());
            hands::ClickRow(r.grid, 0);
            // Makes sure that the first row is the seeded one before anything is edited; the print
            // groups keep their code in KOD_GRPAR, the other two in KOD.
            ASSERT_EQ(r.rows->FieldByName(QLatin1String(c.code == QLatin1String("D1") ? "KOD_GRPAR" : "KOD")).AsString().trimmed(), c.code);
            // Each try moves one end a single day past the other: 2009-12-31 is the day before the
            // stored start 2010-01-01, and 2081-01-01 is the day after the stored end 2080-12-31.
            const struct {
                ui::DBDateEdit* edit;
                const char* field;
                QDate typed;
            } tries[] = {{r.to, "DATA_DO", QDate(2009, 12, 31)}, {r.from, "DATA_OD", QDate(2081, 1, 1)}};
            for (const auto& t : tries) {
                SCOPED_TRACE(t.field);
                hands::Click(r.nav, ui::NavButton::Edit);
                ASSERT_EQ(r.rows->State(), data::DataSetState::Edit) << dialogs.texts().join('|').toStdString();
                typeDate(t.edit, t.typed);
                // Cleared after the typing, so the list compared below holds only what the post
                // itself reported.
                dialogs.clear();
                hands::Click(r.nav, ui::NavButton::Post);
                EXPECT_EQ(dialogs.texts(), QStringList{kVersionDatesReversed});
                EXPECT_EQ(r.rows->State(), data::DataSetState::Edit);
                // The refusal must leave the typed date in place, so that the user can correct it
                // instead of typing it again.
                EXPECT_EQ(r.rows->FieldByName(QLatin1String(t.field)).AsDate(), t.typed);
                EXPECT_EQ(stored(), 1);
                // Restores the stored period for the next try; otherwise the "od" of 2081 would be
                // tested against the "do" left over from the first try.
                hands::Click(r.nav, ui::NavButton::Cancel);
            }
            hands::Click(r.nav, ui::NavButton::Edit);
            // The boundary case: the end equals the start 2010-01-01, so a check that refused
            // equal dates would fail here.
            typeDate(r.to, QDate(2010, 1, 1));
            dialogs.clear();
            hands::Click(r.nav, ui::NavButton::Post);
            EXPECT_EQ(r.rows->State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
            // Ends the modal loop, which lets ItemClick return to the test body.
            hands::Click(r.close);
        });
        core::TCommandRegistry registry;
        RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
        RegisterGrupyP(registry, [this] { return grupyP(); });
        OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        EXPECT_EQ(dispatcher.ItemClick(QLatin1String(c.command)), core::TDispatcher::Result::Done);
        // Without this a window that never opened would go unnoticed here, since the checks in the
        // timer would not have run.
        EXPECT_TRUE(seen);
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM ") + c.table +
                            QStringLiteral(" AND DATA_OD = '2010-01-01' AND DATA_DO = '2010-01-01'"))
                      .toInt(),
                  1);
    }
}

// Budget units: "Zlikwidowana:" typed before "Utworzona:" (or "Utworzona:" after "Zlikwidowana:")
// is refused with its message naming both fields, the row stays in edit with the typed date and the
// stored unit keeps the days it exists on; a unit liquidated on the day it was created is stored.
TEST_F(PeriodsWindows, AUnitLiquidatedBeforeItWasCreatedIsRefused)
{
    start();
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE KOD_JB = 'JB01' AND DPOCZ = :OD AND DKON = :DO");
    const auto storedPeriod = [&](const QDate& from, const QDate& to) {
        return committed(stored, {{QStringLiteral("OD"), from}, {QStringLiteral("DO"), to}}).toInt();
    };
    // The unit's dates are read and not written into the test, so the tries below are worked out
    // from whatever period the fixture gives JB01.
    const QDate created = committed(QStringLiteral("SELECT DPOCZ FROM PB_S_JB WHERE KOD_JB = 'JB01'")).toDate();
    const QDate liquidated = committed(QStringLiteral("SELECT DKON FROM PB_S_JB WHERE KOD_JB = 'JB01'")).toDate();
    // A NULL date would come back invalid, and adding days to it would give another invalid date
    // and no reversed period.
    ASSERT_TRUE(created.isValid() && liquidated.isValid());
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TfrmWybJed*>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "the units window did not show";
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        seen = true;
        data::DataSet& jb = dtmSlwB()->qryJB;
        hands::Activate(*f);
        hands::ClickRow(f->gridJB, 0);
        ASSERT_EQ(jb.FieldByName(QStringLiteral("KOD_JB")).AsString().trimmed(), QStringLiteral("JB01"));
        // The typing starts with a click on the edit, so the page with the date fields has to be
        // in front first.
        hands::ChooseTab(f->PageControl, f->tsOpis);
        // The date edits are looked up by object name, so renaming them in the form makes the
        // lookup return null and stops the test at the assertion below.
        auto* from = f->findChild<ui::DBDateEdit*>(QStringLiteral("edDPOCZ"));
        auto* to = f->findChild<ui::DBDateEdit*>(QStringLiteral("edDKON"));
        ASSERT_TRUE(from && to);
        const struct {
            ui::DBDateEdit* edit;
            const char* field;
            QDate typed;
        } tries[] = {{to, "DKON", created.addDays(-1)}, {from, "DPOCZ", liquidated.addDays(1)}};
        for (const auto& t : tries) {
            SCOPED_TRACE(t.field);
            hands::Click(f->navJB, ui::NavButton::Edit);
            ASSERT_EQ(jb.State(), data::DataSetState::Edit) << dialogs.texts().join('|').toStdString();
            typeDate(t.edit, t.typed);
            dialogs.clear();
            hands::Click(f->navJB, ui::NavButton::Post);
            EXPECT_EQ(dialogs.texts(), QStringList{kUnitDatesReversed});
            EXPECT_EQ(jb.State(), data::DataSetState::Edit);
            EXPECT_EQ(jb.FieldByName(QLatin1String(t.field)).AsDate(), t.typed);
            // Both ends are compared at once, so a refused post that still stored one of the dates
            // would be noticed.
            EXPECT_EQ(storedPeriod(created, liquidated), 1);
            hands::Click(f->navJB, ui::NavButton::Cancel);
        }
        hands::Click(f->navJB, ui::NavButton::Edit);
        // Liquidation on the day of creation is the shortest period accepted; the start stays as
        // it was, so the query after the window closes looks for the same day at both ends.
        typeDate(to, created);
        dialogs.clear();
        hands::Click(f->navJB, ui::NavButton::Post);
        EXPECT_EQ(jb.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        hands::Click(f->btnClose);
    });
    core::TCommandRegistry registry;
    RegisterDictionaries(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }});
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_JB")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(storedPeriod(created, created), 1);
}
