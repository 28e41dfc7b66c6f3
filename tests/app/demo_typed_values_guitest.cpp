// What a user types is what the window uses and stores, on the demo commune as scripts/run starts
// it: one table over every kind of editor its windows use (a date field, an amount field, a
// window's own amount editor, the amount cells of grids), each fed the sequences hurried hands
// type: a whole date over a date whose month is shorter, typed from each part; a refused date, then
// each command button; a third decimal; letters refused, a click into the refused text, digits; a
// value typed on one row, then another row. For each, the value the editor shows, the value the
// command uses and the value the database holds (read back by the test's own statement) agree.

#include "app/DemoCommune.h"

#include "support/Builders.h"
#include "support/GridRows.h"
#include "support/ModalShown.h"
#include "support/WindowHands.h"

#include "analysis/crosssection/frmStanD.h"
#include "analysis/filter/FilterPanelWidget.h"
#include "execution/demands/dtmZapotrzPrzel.h"
#include "execution/demands/frmZapotrzebowania.h"
#include "execution/expected/PrzewidWykonLogic.h"
#include "execution/expected/frmPrzewidWykon.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "platform/data/NumberFormat.h"
#include "platform/data/TableModel.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"
#include "unit_budget/plan/frmBudzetJ.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QString kNotANumber = QStringLiteral("Wpisana wartość nie jest liczbą.");

QString decimals(const QString& typed, const QString& field)
{
    return QStringLiteral("Wartość \"%1\" w polu \"%2\" ma więcej niż dwa miejsca po przecinku.").arg(typed, field);
}

const char* partName(hands::DatePart p)
{
    static const char* const names[] = {"a click on the day", "a click on the month", "a click on the year", "Home", "End"};
    return names[int(p)];
}

// A whole date typed over what the field shows (selected first, as Ctrl+A does) and Tab.
void typeWholeDate(QWidget* edit, const QString& date)
{
    hands::Click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, date);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// A text refused by a field: the message, the text whole and selected with the focus, a click into
// it (its start, its middle) leaving it selected, then `retyped` typed, which replaces it.
void refusedThenRetyped(QLineEdit* edit, const QString& typed, const QString& message, const QString& retyped, ui::ScriptedDialogService& dialogs)
{
    EXPECT_EQ(dialogs.texts(), QStringList{message});
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), typed);
    EXPECT_EQ(edit->selectedText(), typed);
    for (const int x : {2, edit->width() / 2}) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
        EXPECT_EQ(edit->selectedText(), typed) << "a click into the refused text at " << x << " unselected it";
    }
    dialogs.clear();
    QTest::keyClicks(edit, retyped);
    EXPECT_EQ(edit->text(), retyped) << "the keys did not replace the refused text";
}

class TypedValues : public DemoCommune {
protected:
    QString money(double v) const { return data::formatNumber(v, data::kMoneyFormat); }
    QString wholeMoney(double v) const { return data::formatNumber(v, data::kMoneyFormatWhole); }
    int unit(const char* kod)
    {
        if (!units.contains(QLatin1String(kod))) {
            auto conn = db.connect();
            units.insert(QLatin1String(kod), conn->scalar(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = :K"), {{QStringLiteral("K"), QLatin1String(kod)}}).toInt());
        }
        return units.value(QLatin1String(kod));
    }
    QHash<QString, int> units;

    // The plan after the changes of 2026 as of `day`, expenditure: the adopted unit plans of the
    // resolutions passed by that day.
    double planAsOf(const QDate& day)
    {
        return scalar(QStringLiteral("SELECT COALESCE(SUM(p.WARTOSC), 0) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
                                     " JOIN PB_UCHWALY u ON u.ID_UCHWALY = b.ID_UCHWALY"
                                     " WHERE b.ROK = '2026' AND b.STATUS = 9 AND p.PRZEPLYW = 'W' AND u.DATA_U <= :D"),
                      {{QStringLiteral("D"), day}});
    }

    // The cross-section of the project of 2027 in budget mode, expenditure, with "Plan po zmianach
    // na dzień" on; `act` runs in it.
    void crossSection(const std::function<void(analysis::TfrmStanD&)>& act)
    {
        current(QStringLiteral("2027"), QStringLiteral("projekt/2027"));
        inWindow<analysis::TfrmStanD>("MMb_StanD", [&](analysis::TfrmStanD& f) {
            ASSERT_TRUE(f.Module().BudgetMode());
            hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
            hands::Click(f.JvScrollMaxBand3->captionButton());
            hands::Click(f.cbxPlanPoZ);
            ASSERT_TRUE(f.JvDateEdit1->isEnabled());
            act(f);
        });
    }
    // What "Filtruj" used: the day in the column's caption, and the column's total.
    static QString usedDay(analysis::TfrmStanD& f)
    {
        const int column = f.DBGrid3->tableModel()->columnOfField(QStringLiteral("PLANUBRND"));
        if (column < 0) return {};
        const QString caption = f.DBGrid3->model()->headerData(column, Qt::Horizontal).toString();
        const qsizetype at = caption.lastIndexOf(QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d")));
        return at < 0 ? QString() : caption.mid(at, 10);
    }

    // An open change of 2026 ("XXX/200/2026") with the office's working plan version holding its
    // two lines of the March change at zero; the version's IDSPRAW.
    int openChange()
    {
        auto conn = db.connect();
        const int change = AddResolution(*conn, {QStringLiteral("2026"), 1, QStringLiteral("KP"), 2, QDate(2026, 9, 15), 1, QStringLiteral("XXX/200/2026")});
        const int version = AddPlanVersion(*conn, {unit("UG"), QStringLiteral("2026"), 1, 1, QStringLiteral("W"), change});
        conn->execute(QStringLiteral("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,"
                                     " ID_ZRFIN, ID_KONTR, STAT_KONTR)"
                                     " SELECT 0, :S, p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, 0, p.PRZEPLYW, 0, 0, ''"
                                     " FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW JOIN PB_UCHWALY u ON u.ID_UCHWALY = b.ID_UCHWALY"
                                     " WHERE u.NR_U = 'XXV/171/2026' AND b.ID_JB = :J AND p.PRZEPLYW = 'W'"),
                      {{QStringLiteral("S"), version}, {QStringLiteral("J"), unit("UG")}});
        conn->commit();
        return version;
    }
    // The amount stored for the change's line of a chapter.
    double changeOf(int version, const char* rozdzial)
    {
        return scalar(QStringLiteral("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S AND ROZDZIAL = :R AND PRZEPLYW = 'W'"),
                      {{QStringLiteral("S"), version}, {QStringLiteral("R"), QLatin1String(rozdzial)}});
    }
    // The positions page of the office's plan in the open change, `act` run on it.
    void changePositions(const std::function<void(unit_budget::TfrmBudzetJ&)>& act)
    {
        current(QStringLiteral("2026"), QStringLiteral("XXX/200/2026"));
        inWindow<unit_budget::TfrmBudzetJ>("MMb_jed", [&](unit_budget::TfrmBudzetJ& f) {
            const int ug = hands::RowHolding(f.dbgrJB, {{"KOD_JB", QStringLiteral("UG")}});
            ASSERT_GE(ug, 0);
            hands::ClickRow(f.dbgrJB, ug, f.dbgrJB->tableModel()->columnOfField(QStringLiteral("KOD_JB")));
            ASSERT_EQ(f.dbgrBudzetJ->tableModel()->rowCount(), 1);
            hands::ClickRow(f.dbgrBudzetJ, 0);
            hands::ChooseTab(f.pgBudzetJ, f.tabBJPoz);
            ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
            act(f);
            if (f.isVisible()) hands::Click(f.btnZapisz);
        });
    }

    // The expected execution of 2026, the office's part, "Dochody/Wydatki", expenditure; `act`
    // runs on its grid and the page is saved.
    void expectedExecution(const std::function<void(execution::TfrmPrzewidWykon&)>& act)
    {
        current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
        inWindow<execution::TfrmPrzewidWykon>("MMb_pWyk", [&](execution::TfrmPrzewidWykon& f) {
            hands::ChooseTab(f.pgMain, execution::ppJednostkowe);
            const int office = hands::RowHolding(f.gridUnits, {{"ID_JB", QString::number(unit("UG"))}});
            ASSERT_GE(office, 0);
            hands::ClickRow(f.gridUnits, office);
            hands::ChooseTab(f.pgMain, execution::ppDochodyWydatki);
            QAbstractButton* radio = f.rgFlowDW->button(1);
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
            ASSERT_TRUE(radio->isChecked());
            act(f);
            hands::Click(f.btnZapiszDW);
        });
    }
    double executionOf(const char* rozdzial, const char* par)
    {
        return scalar(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_PWYK_J_POZ p JOIN PB_PWYK_J j ON j.ID_PWYK_J = p.ID_PWYK_J"
                                     " JOIN PB_PWYK d ON d.ID_PWYK = j.ID_PWYK WHERE d.ROKB = '2026' AND j.ID_JB = :J"
                                     " AND p.PRZEPLYW = 'W' AND p.ROZDZIAL = :R AND p.PAR = :P"),
                      {{QStringLiteral("J"), unit("UG")}, {QStringLiteral("R"), QLatin1String(rozdzial)}, {QStringLiteral("P"), QLatin1String(par)}});
    }

    // The welfare centre's demand of May in edit mode, on its line of chapter 85219; `act` runs on
    // it and the demand is saved.
    void demandOfMay(const std::function<void(execution::TfrmZapotrzebowania&)>& act)
    {
        current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
        inWindow<execution::TfrmZapotrzebowania>("MMb_zapotrz", [&](execution::TfrmZapotrzebowania& f) {
            hands::StepListTo(f.TopBar->Lookup_JB, unit("GOPS"));
            ASSERT_EQ(f.Module().CurrentDemandStatus(), 1);
            hands::ChooseTab(f.Pages, 1);  // "Pozycje zapotrzebowania"
            hands::Click(f.BitBtnEdit);
            const int line = hands::RowHolding(f.gridPoz, {{"ROZDZIAL", QStringLiteral("85219")}});
            ASSERT_GE(line, 0);
            hands::ClickRow(f.gridPoz, line);
            act(f);
            hands::Click(f.BitBtnSave);
            EXPECT_FALSE(f.Module().DemandEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            hands::Click(f.BitBtnClose);
        });
    }
    double demandDay(const QDate& day)
    {
        return scalar(QStringLiteral("SELECT COALESCE(SUM(p.WARTOSC), -1) FROM PB_ZAPOTRZEB_POZ p JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = p.ID_ZAPOTRZEB"
                                     " WHERE z.ID_JB = :J AND z.OKRES = 5 AND p.ROZDZIAL = '85219' AND p.DZIEN = :D"),
                      {{QStringLiteral("J"), unit("GOPS")}, {QStringLiteral("D"), day}});
    }

    // The office's schedule of 2026 with a second, working version over the approved one's months;
    // the version's id.
    int workingSchedule()
    {
        auto conn = db.connect();
        const int approved = conn->scalar(QStringLiteral("SELECT v.ID_HARM_WERSJE FROM PB_HARM_WERSJE v JOIN PB_HARMONOGRAMY h"
                                                         " ON h.ID_HARMONOGRAMY = v.ID_HARMONOGRAMY WHERE h.ROKB = '2026' AND h.ID_JB = :J"),
                                          {{QStringLiteral("J"), unit("UG")}})
                                 .toInt();
        const int version = conn->scalar(QStringLiteral("INSERT INTO PB_HARM_WERSJE (ID_HARM_WERSJE, ID_HARMONOGRAMY, WERSJA, STATUS, START_DATE, LAST_DATE)"
                                                        " SELECT 0, ID_HARMONOGRAMY, 2, 1, DATE '2026-09-01', DATE '2026-09-01' FROM PB_HARM_WERSJE"
                                                        " WHERE ID_HARM_WERSJE = :V RETURNING ID_HARM_WERSJE"),
                                         {{QStringLiteral("V"), approved}})
                                .toInt();
        QString months;
        for (int m = 1; m <= 12; ++m) months += QStringLiteral(", M%1").arg(m);
        conn->execute(QStringLiteral("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, ID_GR_ZAD,"
                                     " ID_ZADANIA, ID_GR_ZF, ID_ZF%1) SELECT 0, :N, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, ID_GR_ZAD, ID_ZADANIA,"
                                     " ID_GR_ZF, ID_ZF%1 FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V")
                          .arg(months),
                      {{QStringLiteral("N"), version}, {QStringLiteral("V"), approved}});
        conn->commit();
        return version;
    }
    double scheduleMonth(int version, const char* rozdzial, int month)
    {
        return scalar(QStringLiteral("SELECT M%1 FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V AND ROZDZIAL = :R AND PRZEPLYW = 'W'").arg(month),
                      {{QStringLiteral("V"), version}, {QStringLiteral("R"), QLatin1String(rozdzial)}});
    }
    // The office's working schedule version on the page "Harmonogram", expenditure; `act` runs on
    // its grid and the window is closed (which stores the row in edit).
    void scheduleMonths(int version, const std::function<void(execution::TfrmHarmonogram&)>& act)
    {
        current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
        inWindow<execution::TfrmHarmonogram>("MMb_harm_jed", [&](execution::TfrmHarmonogram& f) {
            const int office = hands::RowHolding(f.gridJB, {{"KOD_JB", QStringLiteral("UG")}});
            ASSERT_GE(office, 0);
            hands::ClickRow(f.gridJB, office, f.gridJB->tableModel()->columnOfField(QStringLiteral("KOD_JB")));
            ASSERT_GT(f.gridHarm->tableModel()->rowCount(), 0);
            hands::ClickRow(f.gridHarm, 0);
            const int row = hands::RowHolding(f.gridVer, {{"ID_HARM_WERSJE", QString::number(version)}});
            ASSERT_GE(row, 0);
            hands::ClickRow(f.gridVer, row);
            hands::ChooseTab(f.PageControl, execution::TfrmHarmonogram::pgHarmonogram);
            ASSERT_EQ(f.PageControl->currentIndex(), int(execution::TfrmHarmonogram::pgHarmonogram));
            QAbstractButton* spending = f.rgPrzeplyw->button(1);
            if (spending && !spending->isChecked()) QTest::mouseClick(spending, Qt::LeftButton, {}, QPoint(6, spending->height() / 2));
            act(f);
            hands::Click(f.btnZamknij);
        });
    }
};

}  // namespace

TEST_F(TypedValues, WhatIsTypedIsWhatTheWindowShowsUsesAndStores)
{
    const int change = openChange();
    const int schedule = workingSchedule();
    start();
    ASSERT_FALSE(HasFatalFailure());

    struct Case {
        std::string editor, sequence;
        std::function<void()> road;
    };
    std::vector<Case> cases;

    // A date field ("Plan po zmianach na dzień" of the cross-section): a whole date over a day
    // its month lacks, from each part; the date shown, the day "Filtruj" reads (its column's
    // caption) and the column's total (the plan as of that day) agree.
    for (const hands::DatePart part : {hands::DatePart::Day, hands::DatePart::Month, hands::DatePart::Year, hands::DatePart::Home, hands::DatePart::End})
        cases.push_back({"date field", std::string("31.10.2026 over 30.09.2026 from ") + partName(part), [this, part] {
                             crossSection([&](analysis::TfrmStanD& f) {
                                 typeWholeDate(f.JvDateEdit1, QStringLiteral("30.09.2026"));
                                 ASSERT_EQ(f.JvDateEdit1->text(), QStringLiteral("30.09.2026"));
                                 hands::PutCursorInDate(f.JvDateEdit1, part);
                                 QTest::keyClicks(f.JvDateEdit1, QStringLiteral("31.10.2026"));
                                 QTest::keyClick(f.JvDateEdit1, Qt::Key_Tab);
                                 hands::Click(f.Panel->Button4);  // "Filtruj"
                                 EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
                                 EXPECT_EQ(f.JvDateEdit1->text(), QStringLiteral("31.10.2026"));
                                 EXPECT_EQ(usedDay(f), QStringLiteral("31.10.2026"));
                                 EXPECT_EQ(f.lblPlanPoZ->text(), wholeMoney(planAsOf(QDate(2026, 10, 31))));
                             });
                         }});
    cases.push_back({"date field", "31.03.2026 over 28.02.2026 from Home", [this] {
                         crossSection([&](analysis::TfrmStanD& f) {
                             typeWholeDate(f.JvDateEdit1, QStringLiteral("28.02.2026"));
                             hands::PutCursorInDate(f.JvDateEdit1, hands::DatePart::Home);
                             QTest::keyClicks(f.JvDateEdit1, QStringLiteral("31.03.2026"));
                             hands::Click(f.Panel->Button4);
                             EXPECT_EQ(f.JvDateEdit1->text(), QStringLiteral("31.03.2026"));
                             EXPECT_EQ(usedDay(f), QStringLiteral("31.03.2026"));
                             EXPECT_EQ(f.lblPlanPoZ->text(), wholeMoney(planAsOf(QDate(2026, 3, 31))));
                         });
                     }});
    // A refused date, then each command: the command does not run over it (the refusal is said
    // again); Escape gives back the date taken before, which the command then uses.
    const QString refusedDate = QStringLiteral("Data 15.12.2025 w polu \"Plan po zmianach na dzień\" jest spoza zakresu 01.01.2026–31.12.2026.");
    for (const char* command : {"Filtruj", "Drukuj", "Kopiuj"})
        cases.push_back({"date field", std::string("15.12.2025 refused, then ") + command, [this, command, refusedDate] {
                             crossSection([&](analysis::TfrmStanD& f) {
                                 typeWholeDate(f.JvDateEdit1, QStringLiteral("14.07.2026"));
                                 hands::Click(f.Panel->Button4);
                                 ASSERT_EQ(usedDay(f), QStringLiteral("14.07.2026"));
                                 const QString total = f.lblPlanPoZ->text();
                                 ASSERT_EQ(total, wholeMoney(planAsOf(QDate(2026, 7, 14))));
                                 // The wait window of the reading took the activation.
                                 hands::Activate(f);
                                 dialogs.clear();
                                 typeWholeDate(f.JvDateEdit1, QStringLiteral("15.12.2025"));
                                 ASSERT_EQ(dialogs.texts(), QStringList{refusedDate});
                                 dialogs.clear();
                                 QGuiApplication::clipboard()->setText(QStringLiteral("przed"));
                                 bool previewed = false;
                                 {
                                     IfModalShown<report::ReportPreview> preview([&](report::ReportPreview& p) {
                                         previewed = true;
                                         p.reject();
                                     });
                                     QWidget* button = QLatin1String(command) == QLatin1String("Filtruj") ? static_cast<QWidget*>(f.Panel->Button4)
                                                       : QLatin1String(command) == QLatin1String("Drukuj") ? static_cast<QWidget*>(f.sbtnDrukuj)
                                                                                                             : static_cast<QWidget*>(f.sbtnCopy);
                                     hands::Click(button);
                                     hands::Settle();
                                 }
                                 EXPECT_EQ(dialogs.texts(), QStringList{refusedDate});
                                 EXPECT_FALSE(previewed);
                                 EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("przed"));
                                 EXPECT_EQ(usedDay(f), QStringLiteral("14.07.2026"));
                                 EXPECT_EQ(f.lblPlanPoZ->text(), total);
                                 EXPECT_EQ(QApplication::focusWidget(), f.JvDateEdit1);
                                 EXPECT_EQ(hands::LineOf(f.JvDateEdit1)->selectedText(), QStringLiteral("15.12.2025"));
                                 // Escape: the date taken before, used by the command.
                                 QTest::keyClick(f.JvDateEdit1, Qt::Key_Escape);
                                 EXPECT_EQ(f.JvDateEdit1->text(), QStringLiteral("14.07.2026"));
                                 dialogs.clear();
                                 hands::Click(f.Panel->Button4);
                                 EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
                                 EXPECT_EQ(usedDay(f), QStringLiteral("14.07.2026"));
                                 EXPECT_EQ(f.lblPlanPoZ->text(), total);
                             });
                         }});

    // An amount field ("Zwiększenie:" of a position of the open change): letters and a third
    // decimal refused (naming the field), a click into the refused text, the amount typed over
    // it; the field shows, the grid shows and the database holds the amount typed.
    const struct {
        const char* typed;
        QString message;
        const char* retyped;
        double stored;
    } increases[] = {
        {"abc", kNotANumber, "5000", 5000},
        {"0,005000", decimals(QStringLiteral("0,005000"), QStringLiteral("Zwiększenie")), "1234,56", 1234.56},
    };
    for (const auto& c : increases)
        cases.push_back({"amount field", std::string(c.typed) + " refused, click, " + c.retyped, [this, c, change] {
                             changePositions([&](unit_budget::TfrmBudzetJ& f) {
                                 const int row = hands::RowHolding(f.dbgrBJPoz, {{"ROZDZIAL", QStringLiteral("75023")}});
                                 ASSERT_GE(row, 0);
                                 hands::ClickRow(f.dbgrBJPoz, row);
                                 hands::Click(f.navPoz, ui::NavButton::Edit);
                                 dialogs.clear();
                                 hands::TypeInto(f.edZw, QLatin1String(c.typed));
                                 QTest::keyClick(f.edZw, Qt::Key_Return);
                                 refusedThenRetyped(f.edZw, QLatin1String(c.typed), c.message, QLatin1String(c.retyped), dialogs);
                                 hands::Click(f.navPoz, ui::NavButton::Post);
                                 EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
                                 // The field shows the plain number while it has the focus.
                                 EXPECT_EQ(f.edZw->text().remove(QLatin1Char(' ')).toStdString(), money(c.stored).remove(QLatin1Char(' ')).toStdString());
                                 const data::TableModel& m = *f.dbgrBJPoz->tableModel();
                                 EXPECT_EQ(m.data(m.index(row, m.columnOfField(QStringLiteral("ZMIANA_P")))).toString(), money(c.stored));
                             });
                             EXPECT_DOUBLE_EQ(changeOf(change, "75023"), c.stored);
                         }});
    // An amount typed on one row, then another row (the grid takes a click once the row is posted):
    // the first row keeps (and stores) it, the field shows the other row's own amount.
    cases.push_back({"amount field", "777 typed on one row, then another row", [this, change] {
                         const double other = changeOf(change, "60016");
                         changePositions([&](unit_budget::TfrmBudzetJ& f) {
                             const int first = hands::RowHolding(f.dbgrBJPoz, {{"ROZDZIAL", QStringLiteral("75023")}});
                             const int second = hands::RowHolding(f.dbgrBJPoz, {{"ROZDZIAL", QStringLiteral("60016")}});
                             ASSERT_GE(first, 0);
                             ASSERT_GE(second, 0);
                             hands::ClickRow(f.dbgrBJPoz, first);
                             hands::Click(f.navPoz, ui::NavButton::Edit);
                             hands::TypeInto(f.edZw, QStringLiteral("777"));
                             hands::Click(f.navPoz, ui::NavButton::Post);
                             hands::ClickRow(f.dbgrBJPoz, second);
                             ASSERT_EQ(f.dbgrBJPoz->tableModel()->dataSet()->CurrentIndex(), second) << dialogs.texts().join(QLatin1Char('|')).toStdString();
                             EXPECT_EQ(f.edZw->text().remove(QLatin1Char(' ')).toStdString(), money(other).remove(QLatin1Char(' ')).toStdString());
                             const data::TableModel& m = *f.dbgrBJPoz->tableModel();
                             EXPECT_EQ(m.data(m.index(first, m.columnOfField(QStringLiteral("ZMIANA_P")))).toString(), money(777));
                         });
                         EXPECT_DOUBLE_EQ(changeOf(change, "75023"), 777);
                         EXPECT_DOUBLE_EQ(changeOf(change, "60016"), other);
                     }});

    // Amount cells of grids: letters (and a third decimal) refused on Enter, the row refused the
    // one highlighted meanwhile, the editor open again with the text selected, a click into it,
    // the amount typed over it; what the grid shows is what is stored.
    const struct {
        const char* typed;
        QString message;
        const char* retyped;
        double stored;
    } cells[] = {
        {"abc", kNotANumber, "2500", 2500},
        {"2500,125", QStringLiteral("ma więcej niż dwa miejsca po przecinku"), "2500,13", 2500.13},
    };
    for (const auto& c : cells) {
        cases.push_back({"grid cell (expected execution, \"Wykonanie\")", std::string(c.typed) + " refused, click, " + c.retyped, [this, c] {
                             expectedExecution([&](execution::TfrmPrzewidWykon& f) {
                                 const int row = hands::RowHolding(f.gridDW, {{"ROZDZIAL", QStringLiteral("75023")}, {"PAR", QStringLiteral("430")}});
                                 ASSERT_GE(row, 0);
                                 const int column = f.gridDW->tableModel()->columnOfField(QStringLiteral("WARTOSC"));
                                 hands::RefuseThenRetype(f.gridDW, row, column, QLatin1String(c.typed), c.message, QLatin1String(c.retyped), dialogs);
                                 const data::TableModel& m = *f.gridDW->tableModel();
                                 EXPECT_EQ(m.data(m.index(row, column)).toString(), money(c.stored));
                             });
                             EXPECT_DOUBLE_EQ(executionOf("75023", "430"), c.stored);
                         }});
        cases.push_back({"grid cell (schedule, October)", std::string(c.typed) + " refused, click, " + c.retyped, [this, c, schedule] {
                             scheduleMonths(schedule, [&](execution::TfrmHarmonogram& f) {
                                 const int row = hands::RowHolding(f.gridPos, {{"ROZDZIAL", QStringLiteral("75023")}});
                                 ASSERT_GE(row, 0);
                                 const int october = f.gridPos->tableModel()->columnOfField(QStringLiteral("M10"));
                                 hands::RefuseThenRetype(f.gridPos, row, october, QLatin1String(c.typed), c.message, QLatin1String(c.retyped), dialogs);
                                 const data::TableModel& m = *f.gridPos->tableModel();
                                 EXPECT_EQ(m.data(m.index(row, october)).toString(), money(c.stored));
                             });
                             EXPECT_DOUBLE_EQ(scheduleMonth(schedule, "75023", 10), c.stored);
                         }});
    }

    // A window's own amount editor ("Kwota na dzień" of a demand) with its date editor: the day
    // typed whole over a shorter month, the amount refused (letters, a third decimal), a click
    // into it, the amount typed over it, "Zapisz kwotę": the day grid shows, and the database
    // holds, that amount on that day.
    const struct {
        const char* typed;
        QString message;
        const char* retyped;
        double stored;
    } days[] = {
        {"abc", execution::AmountRefusedText(execution::kDayAmountField, QStringLiteral("abc")), "2500", 2500},
        {"2500,125", decimals(QStringLiteral("2500,125"), execution::kDayAmountField), "2500,5", 2500.5},
    };
    for (const auto& c : days)
        cases.push_back({"amount and date editors (demand, \"Kwota na dzień\")", std::string("31.05.2026 over 30.04.2026, ") + c.typed + " refused, click, " + c.retyped,
                         [this, c] {
                             demandOfMay([&](execution::TfrmZapotrzebowania& f) {
                                 typeWholeDate(f.edDzien, QStringLiteral("30.04.2026"));
                                 hands::PutCursorInDate(f.edDzien, hands::DatePart::Day);
                                 QTest::keyClicks(f.edDzien, QStringLiteral("31.05.2026"));
                                 QTest::keyClick(f.edDzien, Qt::Key_Tab);
                                 EXPECT_EQ(f.edDzien->text(), QStringLiteral("31.05.2026"));
                                 dialogs.clear();
                                 hands::TypeInto(f.edKwota, QLatin1String(c.typed));
                                 hands::Click(f.btnSetDay);
                                 refusedThenRetyped(f.edKwota, QLatin1String(c.typed), c.message, QLatin1String(c.retyped), dialogs);
                                 hands::Click(f.btnSetDay);
                                 EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
                                 const int day = hands::RowHolding(f.gridDays, {{"DZIEN", QStringLiteral("2026-05-31")}});
                                 ASSERT_GE(day, 0);
                                 const data::TableModel& m = *f.gridDays->tableModel();
                                 EXPECT_EQ(m.data(m.index(day, m.columnOfField(QStringLiteral("WARTOSC")))).toString(), money(c.stored));
                                 dialogs.clear();
                             });
                             EXPECT_DOUBLE_EQ(demandDay(QDate(2026, 5, 31)), c.stored);
                         }});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor + ": " + c.sequence);
        dialogs.clear();
        c.road();
        // Every road through to its end, also after a failure of the one before.
        while (QWidget* w = QApplication::activeModalWidget()) w->close();
    }
}
