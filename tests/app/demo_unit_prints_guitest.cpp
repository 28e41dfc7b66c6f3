// The unit budget print "Wydruki" on the demo commune as a unit's officer prints it: the window
// opened for the office's version of the March change, the kind chosen, "Drukuj", the preview
// closed. Each total printed is held against the same figure read here from the database.

#include "app/DemoCommune.h"
#include "app/PrintedAmounts.h"
#include "support/ModalShown.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "unit_budget/print/frmBudzetJdruk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <map>

using namespace tarvo;
using namespace tarvo::test;

namespace {

using Lines = QList<QStringList>;

std::string readable(const std::map<QString, QString>& m)
{
    std::string out;
    for (const auto& [k, v] : m) out += k.toStdString() + " = " + v.toStdString() + "; ";
    return out;
}

}  // namespace

class DemoUnitPrints : public DemoCommune {
protected:
    // The office's version under the March change and the office.
    void officeChange()
    {
        current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
        db::Statement st(form->dtmMain->DB, QStringLiteral("SELECT bj.IDSPRAW, bj.ID_JB, u.ID_UCHWALY, u.ROKB, u.DATA_U, u.KOLEJ_U"
                                                           " FROM PB_BUDZET_J bj JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                                                           " JOIN PB_S_JB j ON j.ID_JB = bj.ID_JB WHERE u.NR_U = 'XXV/171/2026' AND j.KOD_JB = 'UG'"));
        st.execute();
        ASSERT_TRUE(st.next());
        version = st.value(0).toInt();
        unit = st.value(1).toInt();
        chain = {{QStringLiteral("U"), st.value(2)}, {QStringLiteral("Y"), st.value(3)}, {QStringLiteral("D"), st.value(4)},
                 {QStringLiteral("K"), st.value(5)}, {QStringLiteral("V"), version}, {QStringLiteral("JB"), unit}};
        ASSERT_FALSE(st.next());
    }
    // "Drukuj" of the window's kind `kind` with "Pokaż pozycje planu" at `pokaz`: the lines of
    // every page, each as its texts from the left.
    Lines print(int kind, int pokaz)
    {
        Lines lines;
        bool shown = false;
        WhenModalShown<unit_budget::TfrmBudzetJdruk>([&](unit_budget::TfrmBudzetJdruk& w) {
            shown = true;
            hands::Activate(w);
            hands::Click(w.rgDruk->button(kind));
            ASSERT_TRUE(w.cbPokaz->isEnabled());
            w.cbPokaz->setFocus();
            const Qt::Key key = pokaz < w.cbPokaz->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
            for (int i = 0; i < w.cbPokaz->count() && w.cbPokaz->currentIndex() != pokaz; ++i) QTest::keyClick(w.cbPokaz, key);
            ASSERT_EQ(w.cbPokaz->currentIndex(), pokaz);
            bool previewed = false;
            WhenModalReady<report::ReportPreview>([&](report::ReportPreview& p) {
                previewed = true;
                const report::PreparedReport& r = p.report().Prepared();
                for (int page = 0; page < int(r.pages.size()); ++page) lines << r.pageLines(page);
                p.reject();
            });
            hands::Click(w.btnDruk);
            EXPECT_TRUE(previewed);
            w.reject();
        });
        registry.Open(QStringLiteral("ShowBudzetJdruk"), {version, unit});
        EXPECT_TRUE(shown);
        return lines;
    }
    // The positions of the version by flow (with `earlier`, also those of the office's plans
    // adopted under the year's resolutions before the change), as the database sums them.
    std::map<QString, double> byFlow(bool earlier)
    {
        std::map<QString, double> out;
        db::Statement st(form->dtmMain->DB,
                         QStringLiteral("SELECT p.PRZEPLYW, SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J bj ON bj.IDSPRAW = p.IDSPRAW"
                                        " JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY WHERE p.PRZEPLYW IN ('D', 'W', 'S') AND (bj.IDSPRAW = :V"
                                        " OR (:E = 1 AND bj.ID_JB = :JB AND bj.STATUS = 9 AND u.ROKB = :Y AND u.ID_UCHWALY <> :U"
                                        " AND (u.DATA_U < :D OR (u.DATA_U = :D AND u.KOLEJ_U < :K)))) GROUP BY 1"));
        QVariantMap params = chain;
        params.insert(QStringLiteral("E"), earlier ? 1 : 0);
        st.bindAll(params);
        st.execute();
        while (st.next()) out[st.value(0).toString().trimmed()] = st.doubleValue(1);
        return out;
    }

    int version = 0, unit = 0;
    QVariantMap chain;
};

// "Dochody i wydatki w układzie klasyf.budż." of the office's change: the change alone
// ("Zmienione") and the plan after it ("Wszystkie "). The print closes with a total for each flow
// it holds, the flow's positions as the database sums them; income and expenditure are never added
// into one "Razem".
TEST_F(DemoUnitPrints, IncomeAndExpenditureCloseWithATotalOfEachFlow)
{
    start();
    officeChange();
    const std::map<QString, QString> names{{QStringLiteral("D"), QStringLiteral("Dochody")},
                                           {QStringLiteral("W"), QStringLiteral("Wydatki")},
                                           {QStringLiteral("S"), QStringLiteral("Stan środków")}};
    for (int pokaz : {0, 1}) {
        SCOPED_TRACE(pokaz == 0 ? "Zmienione" : "Wszystkie");
        const Lines lines = print(3, pokaz);
        ASSERT_FALSE(lines.isEmpty());
        std::map<QString, QString> printed;
        bool together = false;
        for (const QStringList& cells : lines) {
            const QString first = cells.first().trimmed();
            if (first == QStringLiteral("Razem")) together = true;
            if (first.endsWith(QStringLiteral(" razem")) && cells.size() == 2) printed[first] = amountText(cells[1]);
        }
        std::map<QString, QString> expected;
        for (const auto& [flow, amount] : byFlow(pokaz == 1)) expected[names.at(flow) + QStringLiteral(" razem")] = money(amount);
        ASSERT_GE(expected.size(), 2u) << "the office's change holds income and expenditure";
        EXPECT_FALSE(together);
        EXPECT_EQ(readable(printed), readable(expected));
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Under the project of 2027 the office's print window and the preview its "Drukuj" shows stand
// whole on a 1280 × 800 screen: the header's three texts, the page footer and "Zamknij" within
// the screen, nothing cut (WindowCheck), whatever kind is chosen.
TEST_F(DemoUnitPrints, ThePrintWindowAndItsPreviewStandOnTheScreenUnderTheProject)
{
    start();
    current(QStringLiteral("2027"), QStringLiteral("projekt/2027"));
    db::Statement st(form->dtmMain->DB, QStringLiteral("SELECT FIRST 1 bj.IDSPRAW, bj.ID_JB FROM PB_BUDZET_J bj JOIN PB_UCHWALY u ON u.ID_UCHWALY = bj.ID_UCHWALY"
                                                       " JOIN PB_S_JB j ON j.ID_JB = bj.ID_JB WHERE u.NR_U = 'projekt/2027' AND j.KOD_JB = 'UG'"
                                                       " ORDER BY bj.IDSPRAW"));
    st.execute();
    ASSERT_TRUE(st.next());
    version = st.value(0).toInt();
    unit = st.value(1).toInt();
    const QRect screen(0, 0, 1280, 800);
    const auto onScreen = [&](QWidget* w) { return screen.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())); };
    // A window's frame within the screen, with room above its own area for a title bar.
    const auto standsOnScreen = [&](QWidget* w) { return screen.contains(w->frameGeometry()) && w->geometry().top() >= 30; };
    bool shown = false, previewed = false;
    WhenModalShown<unit_budget::TfrmBudzetJdruk>([&](unit_budget::TfrmBudzetJdruk& w) {
        shown = true;
        QApplication::processEvents();
        QPushButton* close = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Zamknij")) close = b;
        ASSERT_NE(close, nullptr);
        for (int kind = 0; kind < w.rgDruk->buttons().size(); ++kind) {
            SCOPED_TRACE(kind);
            hands::Click(w.rgDruk->button(kind));
            QApplication::processEvents();
            EXPECT_TRUE(standsOnScreen(&w)) << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
                                                                                << w.width() << " x " << w.height();
            for (QWidget* c : std::initializer_list<QWidget*>{w.memNag0, w.memNag1, w.memNag2, w.cbAlign, close, w.btnDruk})
                if (c->isVisible()) EXPECT_TRUE(onScreen(c)) << c->metaObject()->className();
            EXPECT_TRUE(WindowFaults(&w).isEmpty()) << WindowFaults(&w).join(QLatin1Char('\n')).toStdString();
        }
        hands::Click(w.rgDruk->button(0));
        WhenModalReady<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            QApplication::processEvents();
            EXPECT_TRUE(standsOnScreen(&p)) << p.frameGeometry().x() << "," << p.frameGeometry().y() << " " << p.width() << " x " << p.height();
            EXPECT_TRUE(WindowFaults(&p).isEmpty()) << WindowFaults(&p).join(QLatin1Char('\n')).toStdString();
            p.reject();
        });
        hands::Click(w.btnDruk);
        w.reject();
    });
    registry.Open(QStringLiteral("ShowBudzetJdruk"), {version, unit});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(previewed);
}
