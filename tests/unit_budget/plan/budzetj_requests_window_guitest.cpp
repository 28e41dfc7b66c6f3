// The unit plan window offscreen in its requests mode: the requests list and its commands, the
// request's header with its persons, the colour of the chosen rows, and the window reopened where it
// was closed.
#include "unit_budget/BudzetJWindowFixture.h"

#include "support/OpenDispatchHost.h"
#include "support/Picture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "core/Profile.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "unit_budget/positions/BudzetJPositionsPage.h"
#include "unit_budget/positions/PlanPositionRules.h"
#include "core/editor/frmRichEditor.h"
#include "platform/text/Rtf.h"
#include "platform/ui/RichTextEdit.h"
#include "platform/db/DbError.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GroupedHeader.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QToolButton>
#include "support/Accounts.h"
#include <QFocusEvent>
#include <QImage>
#include <algorithm>
#include <map>
#include <QPixmap>
#include <QKeyEvent>
#include <QScrollBar>
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include "platform/ui/CollapsibleBand.h"
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QColor>
#include <QRegularExpression>
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include <cmath>
#include <optional>
#include <vector>

using namespace tarvo;
using namespace tarvo::test;
using unit_budget::TfrmBudzetJ;

TEST_F(BudzetJWindow, RequestMode)
{
    begin(plan.project);
    show(1, plan.unitPlan, [&](TfrmBudzetJ& f) {
        EXPECT_EQ(f.windowTitle(), "Wnioski");
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabWnioski);
        EXPECT_FALSE(pageVisible(f, f.tabPlany));
        EXPECT_FALSE(pageVisible(f, f.tabWersionInfo));
        EXPECT_TRUE(f.btnNowyWniosek->isEnabled());
        SavePicture(f, "frmBudzetJ_Wnioski.png");
    });
}

// "Wnioski" opened, moved, closed and opened again: both times every command and box of the page
// shows its caption whole, and the second time the window stands where it was closed.
TEST_F(BudzetJWindow, TheRequestsWindowReopensWithItsCaptionsWholeWhereItWasClosed)
{
    begin(plan.project);
    QPoint closedAt;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        show(1, plan.unitPlan, [&](TfrmBudzetJ& f) {
            hands::Activate(f);
            ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabWnioski);
            const QList<QAbstractButton*> whole = {f.btnWeryfikuj, f.btnArchiwumWn, f.cbWnioski[unit_budget::wbZatwierdzone],
                                                   f.cbWnioski[unit_budget::wbZweryfikowane]};
            for (QAbstractButton* b : whole) EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            if (opening == 1) {
                f.move(f.pos() + QPoint(40, 30));
                // Where it then stands: a window moved partly off the screen comes back onto it.
                QApplication::processEvents();
                closedAt = f.pos();
            } else {
                EXPECT_EQ(f.pos(), closedAt);
            }
        });
    }
}

TEST_F(BudzetJWindow, RequestsWindowNewApproveInclude)
{
    begin(plan.project);
    show(1, plan.unitPlan, [&](TfrmBudzetJ& f) {
        // The list starts with the working, approved, verified and adopted requests.
        EXPECT_TRUE(f.cbWnioski[unit_budget::wbRobocze]->isChecked());
        EXPECT_FALSE(f.cbWnioski[unit_budget::wbOdrzucone]->isChecked());
        EXPECT_FALSE(f.cbWszystkie->isChecked());
        // Expanding the band clears the number typed before.
        f.edNrW->setText(QStringLiteral("stary"));
        f.btnNowyWniosek->click();
        EXPECT_TRUE(f.BandNewW->isExpanded());
        EXPECT_TRUE(f.edNrW->text().isEmpty());
        // A number the unit already has is refused and nothing is added.
        const QString requests = QStringLiteral("select count(*) from PB_WNIOSKI where ID_JB = :J");
        const QVariantMap unit{{QStringLiteral("J"), plan.unitPlan}};
        const int before = count(requests, unit);
        f.edNrW->setText(QStringLiteral("W/1/2011"));
        dialogs.clear();
        f.BtNewWniosek->click();
        EXPECT_EQ(count(requests, unit), before);
        EXPECT_FALSE(dialogs.texts().isEmpty());
        EXPECT_TRUE(f.BandNewW->isExpanded());
        // A new number: the request with its final first version, the band folds away.
        f.edNrW->setText(QStringLiteral("W/7/2011"));
        dialogs.clear();
        f.BtNewWniosek->click();
        EXPECT_EQ(count(requests, unit), before + 1);
        EXPECT_FALSE(f.BandNewW->isExpanded());
        ASSERT_EQ(m().qryWnioski.FieldByName("NR_W").AsString(), "W/7/2011");
        const int id = m().CurrentWniosek();
        const QVariantMap req{{QStringLiteral("W"), id}};
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_WNIOSEK_J where ID_UCHWALY = :W and STATUS = 0"), req), 1);
        EXPECT_TRUE(f.btnPrint->isEnabled());
        // Approve, then include into the project resolution (an empty request: both questions Yes).
        dialogs.answer(ui::Button::Yes);
        f.btnZatwierdzWn->click();
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_WNIOSKI where ID_WNIOSKU = :W and DATAZATW is not null"), req), 1);
        ASSERT_EQ(m().CurrentWniosek(), id);
        ASSERT_TRUE(f.btnWlacz->isEnabled());
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Yes);
        f.btnWlacz->click();
        EXPECT_EQ(count(QStringLiteral("select STATUS from PB_WNIOSKI where ID_WNIOSKU = :W"), req), 9) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(count(QStringLiteral("select ID_UCHWALY from PB_WNIOSKI where ID_WNIOSKU = :W"), req), plan.project);
        // Included requests are drawn bold.
        data::TableModel& model = *f.dbgrWnioski->tableModel();
        const int row = m().qryWnioski.CurrentIndex();
        EXPECT_TRUE(model.data(model.index(row, 0), Qt::FontRole).value<QFont>().bold());
        // "Wszystkie" ticks the rejected and sent boxes; clearing one clears it again.
        f.cbWszystkie->click();
        EXPECT_TRUE(f.cbWnioski[unit_budget::wbOdrzucone]->isChecked());
        EXPECT_TRUE(m().Window.wOdrzucone);
        f.cbWnioski[unit_budget::wbWyslane]->click();
        EXPECT_FALSE(f.cbWszystkie->isChecked());
        EXPECT_FALSE(m().Window.wWyslane);
        // The unit boxes mirror each other between the pages.
        f.chkUkryjW->click();
        EXPECT_TRUE(f.chkUkryj->isChecked());
        EXPECT_TRUE(m().Window.hideUnitsWithout);
        f.chkUkryjW->click();
        SavePicture(f, "frmBudzetJ_Wnioski.png");
    });
}

namespace {

// The colour the grid paints most of `row`'s cell in `column` with (its background).
QColor PaintedAt(ui::DataGrid* grid, int row, int column)
{
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->tableModel()->index(row, column)).adjusted(1, 1, -1, -1);
    std::map<QRgb, int> counts;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

// Picks the item of a picker by its text, as a click in its list does.
void ChooseText(ui::DBLookupCombo* c, const QString& text)
{
    const int row = c->findText(text);
    ASSERT_GE(row, 0) << text.toStdString();
    c->setCurrentIndex(row);
    emit c->activated(row);
}

QString PersonShown(const std::vector<std::pair<QString, ui::DBLookupCombo*>>& persons, const char* column)
{
    for (const auto& [name, picker] : persons)
        if (name == QLatin1String(column)) return picker->currentText();
    return QStringLiteral("<no picker>");
}

}  // namespace

TEST_F(BudzetJWindow, RequestHeaderPersonsAndTheSelectedRowsColour)
{
    const int decyd = AddDecisionMaker(seed(), QStringLiteral("Rada"));
    const int rejected = AddRequest(seed(), {plan.unitPlan, QStringLiteral("2011"), QStringLiteral("W/3/2011"), 11, 2, QDate(2011, 3, 1)});
    const QVariantMap req{{QStringLiteral("W"), plan.requestOpen}, {QStringLiteral("U"), fullRights}};
    seed().execute(QStringLiteral("UPDATE PB_WNIOSKI SET STARTOPER = :U, ZATWOPER = :U WHERE ID_WNIOSKU = :W"), req);
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_J SET ZATWOPER = :U WHERE IDSPRAW = :W"),
                   {{QStringLiteral("W"), plan.projectV1}, {QStringLiteral("U"), QString::number(fullRights)}});
    seed().commit();
    begin(plan.project);
    show(1, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(plan.requestOpen)));
        f.pgBudzetJ->setCurrentWidget(f.TabWnioskiInfo);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.TabWnioskiInfo);
        // The person fields name the program's users; they are shown, not typed.
        EXPECT_EQ(PersonShown(f.RequestPersons, "STARTOPER"), "Jan Kowalski");
        EXPECT_EQ(PersonShown(f.RequestPersons, "ZATWOPER"), "Jan Kowalski");
        EXPECT_EQ(PersonShown(f.RequestPersons, "DECYZJAJST_OPER"), "");
        EXPECT_FALSE(f.pnlOsobyWniosku->isEnabled());
        // Number, date, kind and decision maker typed in place and posted on leaving the page.
        ASSERT_TRUE(f.pnlWniosekNag->isEnabled());
        EXPECT_EQ(f.DBEdNrW->text(), "W/1/2011");
        EXPECT_EQ(f.lcPodtyp->currentText(), "uchwała");
        f.DBEdNrW->setText(QStringLiteral("W/1a/2011"));
        emit f.DBEdNrW->textEdited(f.DBEdNrW->text());
        f.DBEdDataW->setDate(QDate(2011, 3, 7));
        ChooseText(f.lcPodtyp, QStringLiteral("zarządzenie"));
        ChooseText(f.lcDecydent, QStringLiteral("Rada"));
        EXPECT_TRUE(m().qryWnioski.IsEditing());
        f.pgBudzetJ->setCurrentWidget(f.tabWnioski);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabWnioski) << dialogs.texts().join('|').toStdString();
        const QString row = QStringLiteral("select trim(NR_W) || '|' || DATA_W || '|' || PODTYP || '|' || ID_DECYD from PB_WNIOSKI"
                                           " where ID_WNIOSKU = :W");
        EXPECT_EQ(committed(row, req).toString().trimmed(),
                  QStringLiteral("W/1a/2011|2011-03-07|3|%1").arg(decyd));
        // A number the unit already has is refused: the page stays with the row in edit.
        f.pgBudzetJ->setCurrentWidget(f.TabWnioskiInfo);
        f.DBEdNrW->setText(QStringLiteral("W/2/2011"));
        emit f.DBEdNrW->textEdited(f.DBEdNrW->text());
        dialogs.clear();
        f.pgBudzetJ->setCurrentWidget(f.tabWnioski);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.TabWnioskiInfo);
        EXPECT_EQ(dialogs.texts().size(), 1);
        m().qryWnioski.Cancel();
        EXPECT_TRUE(committed(row, req).toString().startsWith(QStringLiteral("W/1a/2011")));
        f.pgBudzetJ->setCurrentWidget(f.tabWnioski);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabWnioski);
        // The selected rejected request is maroon, the selected open one aqua: the rule's colours
        // show in the selected row too.
        f.cbWnioski[unit_budget::wbOdrzucone]->click();
        for (auto [id, colour] : {std::pair{rejected, QColor(128, 0, 0)}, std::pair{plan.requestOpen, QColor(0, 255, 255)}}) {
            ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(id)));
            QApplication::processEvents();
            EXPECT_EQ(PaintedAt(f.dbgrWnioski, m().qryWnioski.CurrentIndex(), 1), colour) << id;
        }
    });
    // An operator who only reads the unit sees the header but cannot change it.
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsWith({}), rightsWith({}));
    SetUnitRight(seed(), reader, plan.unitPlan, true, false);
    seed().commit();
    begin(plan.project, reader);
    show(1, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(plan.requestOpen)));
        f.pgBudzetJ->setCurrentWidget(f.TabWnioskiInfo);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.TabWnioskiInfo);
        EXPECT_EQ(f.DBEdNrW->text(), "W/1a/2011");
        EXPECT_FALSE(f.pnlWniosekNag->isEnabled());
        EXPECT_FALSE(f.lcDecydent->isEnabled());
    });
    begin(plan.project);
    // The version's page: its persons by the same list.
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ASSERT_TRUE(toVersion(plan.projectV1));
        f.pgBudzetJ->setCurrentWidget(f.tabWersionInfo);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabWersionInfo);
        EXPECT_EQ(PersonShown(f.VersionPersons, "ZATWOPER"), "Jan Kowalski");
        SavePicture(f, "frmBudzetJ_InformacjeWersji.png");
    });
}

// "Wnioski" opens without a message, whichever unit comes first; its grid shows the request's
// state in words first; a request without a number is refused.
TEST_F(BudzetJWindow, RequestsOpenQuietlyShowStatesAndRefuseAnEmptyNumber)
{
    begin(plan.project);
    for (int unit : {0, plan.unitEmpty}) {
        dialogs.clear();
        show(1, unit, [&](TfrmBudzetJ& f) {
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
            EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabWnioski);
        });
        EXPECT_TRUE(dialogs.texts().isEmpty()) << unit;
    }
    show(1, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        data::TableModel& model = *f.dbgrWnioski->tableModel();
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");
        EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Numer wniosku");
        QStringList states = ColumnTexts(f.dbgrWnioski, 0);
        states.sort();
        EXPECT_EQ(states, (QStringList{"otwarty", "przyjęty"}));
        const QString requests = QStringLiteral("select count(*) from PB_WNIOSKI where ID_JB = :J");
        const QVariantMap unit{{QStringLiteral("J"), plan.unitPlan}};
        const int before = count(requests, unit);
        QTest::mouseClick(f.btnNowyWniosek, Qt::LeftButton);
        ASSERT_TRUE(f.BandNewW->isExpanded());
        for (const QString& typed : {QString(), QStringLiteral("   ")}) {
            f.edNrW->setFocus();
            f.edNrW->selectAll();
            QTest::keyClick(f.edNrW, Qt::Key_Delete);
            QTest::keyClicks(f.edNrW, typed);
            dialogs.clear();
            QTest::mouseClick(f.BtNewWniosek, Qt::LeftButton);
            EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kWniosekNrEmpty});
            EXPECT_EQ(count(requests, unit), before);
            EXPECT_TRUE(f.BandNewW->isExpanded());
        }
        // Nor may the request's header lose its number.
        ClickTab(f, f.TabWnioskiInfo);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.TabWnioskiInfo);
        const int id = m().CurrentWniosek();
        f.DBEdNrW->setFocus();
        f.DBEdNrW->selectAll();
        QTest::keyClick(f.DBEdNrW, Qt::Key_Delete);
        dialogs.clear();
        ClickTab(f, f.tabWnioski);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.TabWnioskiInfo);
        EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kWniosekNrEmpty});
        EXPECT_FALSE(committed(QStringLiteral("select trim(NR_W) from PB_WNIOSKI where ID_WNIOSKU = :W"), {{QStringLiteral("W"), id}})
                         .toString()
                         .isEmpty());
        m().qryWnioski.Cancel();
        SavePicture(f, "frmBudzetJ_NowyWniosek.png");
    });
}
