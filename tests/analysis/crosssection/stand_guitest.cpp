// "Prezentacja przekrojowa budżetu" as the main window's command opens it, at a change and at a
// budget resolution: the flow, the levels, "Filtruj", the totals row, the copy to the clipboard,
// the repeated level numbers, "Drukuj" before the print exists, and another desk's uncommitted
// change.

#include "analysis/crosssection/StanDFixture.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/Picture.h"
#include "support/WindowHands.h"

#include "analysis/Analysis.h"
#include "analysis/filter/FilterPanelWidget.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/Profile.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "platform/data/NumberFormat.h"
#include "platform/report/Report.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QLayout>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::analysis;
namespace hands = tarvo::test::hands;

namespace {

class StanDWindow : public StanDFixture {
protected:
    StanDWindow()
    {
        AddParagraph(seed(), {QStringLiteral("401"), 0, QStringLiteral("Wynagrodzenia osobowe pracowników"), {}, QStringLiteral("W"),
                              QDate(2000, 1, 1), QDate(2080, 12, 31)},
                     true);
    }

    // The budget resolution of 20 December 2010 in front (a plan of 90 000), the year before's budget
    // of 80 000 adopted on 10 January 2010 and its changes adopted on their days.
    void budgetAfterChanges(std::initializer_list<std::pair<QDate, double>> changes)
    {
        position(planOf(QStringLiteral("2010"), resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2010, 1, 10), 0)), 80000);
        for (const auto& [day, change] : changes)
            position(planOf(QStringLiteral("2010"), resolutionOf(QStringLiteral("2010"), QStringLiteral("KP"), 9, day, 1)), change);
        const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 12, 20), 1, 0, QStringLiteral("UB"));
        const int p = plan(now, 1);
        position(p, 90000);
        organ(now, {p});
        startAt(now);
    }

    // Opens the window through the main window's command.
    void openWindow(const std::function<void(TfrmStanD&)>& act, bool serviceMode = false)
    {
        core::TCommandRegistry registry;
        OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        RegisterAnalysis(registry, {[this] { return dm.get(); }}, [] { return THistPWindowContext{}; }, nullptr, [this, serviceMode] {
            TStanDWindowContext c;
            c.serviceMode = serviceMode;
            c.frmPath = frmPath;
            c.today = [] { return QDate(2011, 4, 20); };
            c.show = [this](report::Report& r, bool designer, QWidget*) {
                shownDesigner << designer;
                const QString pdf = QDir(pdfDir.path()).filePath(QStringLiteral("StanD.pdf"));
                r.ExportPdf(pdf);
                printed << PdfText(pdf);
            };
            return c;
        });
        bool shown = false;
        WhenModalReady<TfrmStanD>([&](TfrmStanD& f) {
            shown = true;
            act(f);
            if (f.isVisible()) f.reject();
        });
        dispatcher.ItemClick(QStringLiteral("MMb_StanD"));
        EXPECT_TRUE(shown);
        if (!shown) return;
        EXPECT_EQ(frmStanD(), nullptr);
        EXPECT_EQ(dtmStanD(), nullptr);
    }

    void changeResolution()
    {
        const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
        const int change = resolution(QStringLiteral("KP"), 9, QDate(2011, 3, 1), 1, 2, QStringLiteral("U2"));
        now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U3"));
        const int p1 = plan(budget);
        position(p1, 100000, QStringLiteral("401"));
        position(p1, 50000.5, QStringLiteral("430"), 0, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60016"));
        position(plan(change), 20000, QStringLiteral("401"));
        const int linked = plan(now, 1);
        changed = position(linked, -3000, QStringLiteral("401"));
        organ(now, {linked});
        seed().commit();
        start();
        SetStanDContext({[this] { return dm.get(); }});
        current(now);
    }

    // The data written, the main module on it at the resolution.
    void startAt(int idUchwaly)
    {
        seed().commit();
        start();
        SetStanDContext({[this] { return dm.get(); }});
        current(idUchwaly);
    }

    // "Pokaż zadania nadrzędne" ticked, "Filtruj", "Drukuj": the printed text.
    QString printParentTasks(TfrmStanD& f)
    {
        if (!f.Panel->JvScrollMaxBand2->isExpanded()) hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
        hands::Click(f.cbxPZNad);
        hands::Click(f.Panel->Button4);
        const qsizetype before = printed.size();
        hands::Click(f.sbtnDrukuj);
        EXPECT_EQ(printed.size(), before + 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        return printed.size() > before ? printed.last() : QString();
    }

    int now = 0, changed = 0;
    QString frmPath = sourceDir() + QStringLiteral("/reports/");
    QTemporaryDir pdfDir;
    QStringList printed;
    QList<bool> shownDesigner;
};

// A printed line (the first that starts with `start`) with its blanks made single.
QString printedLine(const QString& text, const QString& start)
{
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(start)) return line.simplified();
    return {};
}

// Each total stands in the grid under its column, between the rows and the grid's edge.
void expectUnderTheirColumns(QWidget& window, ui::DataGrid* g, const std::vector<std::pair<const char*, QLabel*>>& totals)
{
    QHeaderView* header = g->horizontalHeader();
    const QRect rows(g->viewport()->mapTo(&window, QPoint(0, 0)), g->viewport()->size());
    const QRect grid(g->mapTo(&window, QPoint(0, 0)), g->size());
    for (auto [field, label] : totals) {
        const int column = g->tableModel()->columnOfField(QLatin1String(field));
        ASSERT_GE(column, 0) << field;
        const QRect at(label->mapTo(&window, QPoint(0, 0)), label->size());
        const int x = header->mapTo(&window, QPoint(header->sectionViewportPosition(column), 0)).x();
        EXPECT_TRUE(label->isVisible()) << field;
        EXPECT_EQ(at.left(), x) << field;
        EXPECT_EQ(at.width(), header->sectionSize(column)) << field;
        EXPECT_GE(at.top(), rows.bottom()) << field;
        EXPECT_LE(at.bottom(), grid.bottom()) << field;
    }
}

const QString kLevelHeader = QStringLiteral("Dział\tRozdział\tParagraf\t4-ta cyfra\tKod zadania\tNazwa zadania\tJednostka budżetowa\t");

}  // namespace

TEST_F(StanDWindow, AChangeResolutionFilteredTotalledAndCopied)
{
    changeResolution();
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Prezentacja przekrojowa budżetu"));
        EXPECT_EQ(f.DBEdit1->text(), QStringLiteral("U3"));
        EXPECT_EQ(f.DBEdit3->text(), QStringLiteral("robocza"));
        EXPECT_TRUE(f.DBGrid1->isVisible());
        EXPECT_FALSE(f.DBGrid3->isVisible());
        EXPECT_FALSE(f.JvScrollMaxBand3->isVisible());
        EXPECT_FALSE(f.lookups[clZF]->isEnabled());
        QStringList defaults;
        for (QComboBox* c : f.levelCombos) defaults << c->currentText();
        EXPECT_EQ(defaults, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("--"), QStringLiteral("4"),
                                         QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("--")}));
        // Copy before "Filtruj" does nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("przed"));
        hands::Click(f.sbtnCopy);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("przed"));

        // A number used twice: both red, "Filtruj" off until they differ.
        hands::TypeIntoList(f.levelCombos[skRozdzial], QStringLiteral("1"));
        EXPECT_TRUE(f.levelCombos[skDzial]->property("repeated").toBool());
        EXPECT_TRUE(f.levelCombos[skRozdzial]->property("repeated").toBool());
        EXPECT_FALSE(f.Panel->Button4->isEnabled());
        hands::TypeIntoList(f.levelCombos[skRozdzial], QStringLiteral("2"));
        EXPECT_FALSE(f.levelCombos[skDzial]->property("repeated").toBool());
        EXPECT_TRUE(f.Panel->Button4->isEnabled());

        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.Module().qryKP.RecordCount(), 2);
        EXPECT_EQ(f.lblSPlan->text(), QStringLiteral("170 001"));
        EXPECT_EQ(f.lblSZwiekszenie->text(), QStringLiteral("0"));
        EXPECT_EQ(f.lblSZmniejszenie->text(), QStringLiteral("3 000"));
        EXPECT_EQ(f.lblSProcent->text(), QStringLiteral("1,76"));
        EXPECT_EQ(f.lblSPlanPo->text(), QStringLiteral("167 001"));
        hands::Click(f.sbtnCopy);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  (kLevelHeader + QStringLiteral("Plan\tZwiększenie\tZmniejszenie\t%\tPlan po zmianie\t\r\n"
                                                 "600\t60016\t430\t0\t\t\tJB01\t50000,5\t0\t0\t0,00\t50000,5\t\r\n"
                                                 "801\t80101\t401\t0\t\t\tJB01\t120000\t0\t3000\t2,50\t117000\t\r\n"))
                      .toStdString());
        SavePicture(f, "frmStanD_KP.png");

        // "Zmienione": the changed row alone and the plan total of it.
        hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
        hands::Click(f.rbPPZmienione);
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.Module().qryKP.RecordCount(), 1);
        EXPECT_EQ(f.lblSPlan->text(), QStringLiteral("120 000"));
        EXPECT_EQ(f.lblSPlanPo->text(), QStringLiteral("117 000"));

        // The group level: every total "-".
        hands::TypeIntoList(f.levelCombos[skGrPar], QStringLiteral("3"));
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.lblSPlan->text(), QStringLiteral("-"));
        EXPECT_EQ(f.lblSProcent->text(), QStringLiteral("-"));

        // The print at three levels: section and chapter as groups with their sums, the paragraph
        // on the lines; the total.
        hands::TypeIntoList(f.levelCombos[skGrPar], QStringLiteral("-"));
        hands::Click(f.rbPPWszystkie);
        for (TStanDKind k : {skZadanie, skJB}) hands::TypeIntoList(f.levelCombos[size_t(k)], QStringLiteral("-"));
        hands::TypeIntoList(f.levelCombos[skPar], QStringLiteral("3"));
        hands::Click(f.Panel->Button4);
        hands::Click(f.sbtnDrukuj);
        ASSERT_EQ(printed.size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QString text = printed.last();
        for (const char* part : {"Prezentacja przekrojowa budżetu", "Uchwała U3 z dnia 01.04.2011", "Przepływ: Wydatki", "Dział 600",
                                 "Rozdział 60016", "Paragraf 430 0", "Dział 801", "Rozdział 80101", "Paragraf 401 0 - Wynagrodzenia osobowe pracowników",
                                 "120 000", "3 000", "117 000", "2,50", "Razem:", "170 001", "167 001"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
        // Six clicks on the footer, then "Drukuj", open the designer; the next "Drukuj" the preview.
        for (int i = 0; i < 6; ++i) hands::Click(f.pnlFooter);
        hands::Click(f.sbtnDrukuj);
        hands::Click(f.sbtnDrukuj);
        EXPECT_EQ(shownDesigner, (QList<bool>{false, true, false}));
        hands::Click(f.btnZamknij);
    });
}

TEST_F(StanDWindow, ABudgetResolutionWithTheYearBeforeAndItsExpectedExecution)
{
    const int proposal10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2009, 11, 15), 8);
    position(planOf(QStringLiteral("2010"), proposal10), 80000);
    const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 12, 20), 1, 0, QStringLiteral("UB"));
    const int p = plan(now, 1);
    position(p, 90000);
    organ(now, {p});
    const int doc = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    AddExpectedExecutionPosition(seed(), {AddExpectedExecutionUnit(seed(), doc, seeded.unitAll, QStringLiteral("2010")), QStringLiteral("W"),
                                          QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0"), 0, 70000});
    seed().commit();
    start();
    SetStanDContext({[this] { return dm.get(); }});
    current(now);
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        EXPECT_TRUE(f.DBGrid3->isVisible());
        EXPECT_FALSE(f.DBGrid1->isVisible());
        EXPECT_FALSE(f.gbxPozPlanu->isVisible());
        EXPECT_EQ(f.cbxPlan_1->text(), QStringLiteral("Plan na rok 2010"));
        EXPECT_EQ(f.JvDateEdit1->date(), QDate(2010, 12, 31));
        EXPECT_EQ(f.JvDateEdit1->firstDate(), QDate(2010, 1, 1));
        EXPECT_EQ(f.JvDateEdit1->lastDate(), QDate(2010, 12, 31));
        EXPECT_FALSE(f.lcPwyk->isEnabled());

        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.JvScrollMaxBand3->captionButton());
        EXPECT_TRUE(f.JvScrollMaxBand3->isExpanded());
        hands::Click(f.cbxPlan_1);
        hands::Click(f.cbxPlanPoZ);
        EXPECT_TRUE(f.JvDateEdit1->isEnabled());
        hands::Click(f.cbxPrzWyk);
        EXPECT_TRUE(f.lcPwyk->isEnabled());
        EXPECT_EQ(f.lcPwyk->currentText(), QStringLiteral("31.10.2010"));
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.lblTarvoR->text(), QStringLiteral("90 000"));
        EXPECT_EQ(f.lblPlanUbR->text(), QStringLiteral("80 000"));
        EXPECT_EQ(f.lblPlanPoZ->text(), QStringLiteral("80 000"));
        EXPECT_EQ(f.lblPBProcent->text(), QStringLiteral("112,50"));
        EXPECT_EQ(f.lblPW->text(), QStringLiteral("70 000"));
        EXPECT_EQ(f.lblProcWyk->text(), QStringLiteral("87,50"));
        EXPECT_EQ(f.lblWyk->text(), QStringLiteral("0"));
        EXPECT_EQ(f.lblPlan_2->text(), QStringLiteral("0"));
        hands::Click(f.sbtnCopy);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  (kLevelHeader + QStringLiteral("Plan\tPlan roku poprzedniego (po zmianach)\t%\tPrzewidywane wykonanie\t%\t\r\n"
                                                 "801\t80101\t401\t0\t\t\tJB01\t90000\t80000\t112,50\t70000\t87,50\t\r\n"))
                      .toStdString());
        SavePicture(f, "frmStanD_PB.png");
        hands::Click(f.sbtnDrukuj);
        ASSERT_EQ(printed.size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        for (const char* part : {"Prezentacja przekrojowa budżetu", "Plan na rok", "Przewidywane", "w 2010", "Jedn. budżet. JB01", "90 000", "80 000",
                                 "70 000", "112,50", "87,50", "Razem:"})
            EXPECT_TRUE(printed.last().contains(QString::fromUtf8(part))) << part << "\n" << printed.last().toStdString();

        // The source level turns the execution lookups off.
        hands::TypeIntoList(f.levelCombos[skZF], QStringLiteral("7"));
        EXPECT_FALSE(f.lcPwyk->isEnabled());
        EXPECT_TRUE(f.lookups[clZF]->isEnabled());
        hands::Click(f.btnZamknij);
    });
}

// "Plan po zmianach na dzień" typed as it reads, day included (the date selected whole, then its
// digits): the statement sums the year before's plan up to that very day, so a change adopted after
// it stays out, and the column's caption shows the day typed.
TEST_F(StanDWindow, ATypedPlanAfterChangesDateIsTheDayTheStatementSumsTo)
{
    budgetAfterChanges({{QDate(2010, 3, 10), 3000}, {QDate(2010, 6, 20), 5000}});
    const struct {
        const char* typed;
        QDate day;
        const char* total;  // the plan of 2010 after the changes adopted up to the day
    } cases[] = {
        {"15.06.2010", QDate(2010, 6, 15), "83 000"},
        {"01.03.2010", QDate(2010, 3, 1), "80 000"},
        {"20.06.2010", QDate(2010, 6, 20), "88 000"},
        {"10.03.2010", QDate(2010, 3, 10), "83 000"},
    };
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.JvScrollMaxBand3->captionButton());
        hands::Click(f.cbxPlanPoZ);
        for (const auto& c : cases) {
            hands::Click(f.JvDateEdit1);
            QTest::keyClick(f.JvDateEdit1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(f.JvDateEdit1, QLatin1String(c.typed));
            hands::Click(f.Panel->Button4);
            EXPECT_EQ(f.JvDateEdit1->date(), c.day) << c.typed;
            EXPECT_EQ(f.lblPlanPoZ->text(), QLatin1String(c.total)) << c.typed;
            const int column = f.DBGrid3->tableModel()->columnOfField(QStringLiteral("PLANUBRND"));
            ASSERT_GE(column, 0);
            const QString caption = f.DBGrid3->model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_TRUE(caption.contains(QLatin1String(c.typed))) << c.typed << ": " << caption.toStdString();
        }
        hands::Click(f.btnZamknij);
    });
}

// "Plan po zmianach na dzień" takes the days of the year before only: a day of another year typed
// is refused when "Filtruj" is clicked, naming the field and its range, the day typed stays
// selected and the figures are not read; a day typed over it is taken. Nothing bends the day typed
// to the year's end or start.
TEST_F(StanDWindow, APlanAfterChangesDateOutsideTheYearBeforeIsRefusedAndKeptSelected)
{
    budgetAfterChanges({{QDate(2010, 6, 20), 5000}});
    const QString refusal = QStringLiteral("Data %1 w polu \"Plan po zmianach na dzień\" jest spoza zakresu 01.01.2010–31.12.2010.");
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.JvScrollMaxBand3->captionButton());
        hands::Click(f.cbxPlanPoZ);
        hands::Click(f.Panel->Button4);
        ASSERT_EQ(f.lblPlanPoZ->text(), QStringLiteral("85 000"));
        for (const char* typed : {"01.01.2011", "31.12.2009"}) {
            SCOPED_TRACE(typed);
            dialogs.clear();
            // The wait window of the reading took the activation.
            hands::Activate(f);
            hands::Click(f.JvDateEdit1);
            QTest::keyClick(f.JvDateEdit1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(f.JvDateEdit1, QLatin1String(typed));
            hands::Click(f.Panel->Button4);
            EXPECT_EQ(dialogs.texts(), QStringList{refusal.arg(QLatin1String(typed))});
            EXPECT_EQ(f.JvDateEdit1->text(), QLatin1String(typed));
            EXPECT_EQ(f.JvDateEdit1->findChild<QLineEdit*>()->selectedText(), QLatin1String(typed));
            EXPECT_EQ(QApplication::focusWidget(), f.JvDateEdit1);
            // The figures stay those of the day taken before.
            EXPECT_EQ(f.lblPlanPoZ->text(), QStringLiteral("85 000"));
        }
        // Typed over the refused day: taken.
        dialogs.clear();
        QTest::keyClicks(f.JvDateEdit1, QStringLiteral("30.06.2010"));
        hands::Click(f.Panel->Button4);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(f.JvDateEdit1->date(), QDate(2010, 6, 30));
        EXPECT_EQ(f.lblPlanPoZ->text(), QStringLiteral("85 000"));
        hands::Click(f.btnZamknij);
    });
}

// The budget print on its landscape page: a name takes the width the figure columns leave, so a
// chapter's and a paragraph's long names print whole on the line of their figures.
TEST_F(StanDWindow, TheBudgetPrintsNamesTakeTheWidthTheColumnsLeave)
{
    AddSection(seed(), {QStringLiteral("700"), QStringLiteral("Gospodarka mieszkaniowa"), QDate(2000, 1, 1), QDate(2080, 12, 31)});
    AddChapter(seed(), {QStringLiteral("700"), QStringLiteral("70005"), 0, QStringLiteral("Gospodarka gruntami i nieruchomościami"),
                        QDate(2000, 1, 1), QDate(2080, 12, 31)});
    const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 12, 20), 1, 0, QStringLiteral("UB"));
    const int p = plan(now, 1);
    position(p, 1234567, QStringLiteral("401"), 0, QStringLiteral("0"), QStringLiteral("700"), QStringLiteral("70005"));
    organ(now, {p});
    startAt(now);
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        for (TStanDKind k : {skZadanie, skJB}) hands::TypeIntoList(f.levelCombos[size_t(k)], QStringLiteral("-"));
        hands::TypeIntoList(f.levelCombos[skPar], QStringLiteral("3"));
        hands::Click(f.Panel->Button4);
        hands::Click(f.sbtnDrukuj);
        ASSERT_EQ(printed.size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QStringList lines = printed.last().split(QLatin1Char('\n'));
        for (const char* name : {"Rozdział 70005 - Gospodarka gruntami i nieruchomościami",
                                 "Paragraf 401 0 - Wynagrodzenia osobowe pracowników"}) {
            const bool whole = std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
                return l.contains(QString::fromUtf8(name)) && l.contains(QStringLiteral("1 234 567"));
            });
            EXPECT_TRUE(whole) << name << "\n" << printed.last().toStdString();
        }
        hands::Click(f.btnZamknij);
    });
}

// A budget proposal without an organ version: the message, the grid as it was.
TEST_F(StanDWindow, ABudgetProposalWithoutOrganVersionSaysSo)
{
    const int now = resolution(QStringLiteral("PB"), 1, QDate(2010, 11, 15), 1, 8, QStringLiteral("P1"));
    seed().commit();
    start();
    SetStanDContext({[this] { return dm.get(); }});
    current(now);
    openWindow([&](TfrmStanD& f) {
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Brak wersji w budżecie organu.")});
        EXPECT_FALSE(f.Module().qryPB.Active());
    });
}

// Another desk holds an uncommitted change of a position: "Filtruj" does not wait for it and
// shows the committed figures.
TEST_F(StanDWindow, AnotherDesksUncommittedChangeDoesNotHoldTheFilter)
{
    changeResolution();
    auto other = db.connect();
    other->execute(QStringLiteral("UPDATE PB_BUDZET_J_POZ SET WARTOSC = 1 WHERE IDD = :IDD"), {{QStringLiteral("IDD"), changed}});
    openWindow([&](TfrmStanD& f) {
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.lblSZmniejszenie->text(), QStringLiteral("3 000"));
    });
    other->rollback();
}

// The source lookup's order comes from DBZrFinSort of the program INI; an empty entry is written
// back as "KOD_ZRFIN", an unknown one changes nothing; the menu writes the choice back.
TEST_F(StanDWindow, TheSourceOrderFollowsTheProgramIni)
{
    for (auto [kod, nazwa] : {std::pair{"A1", "Zadłużenie"}, std::pair{"B2", "Budżet"}}) {
        const int id = AddFinancingSource(seed(), QLatin1String(kod));
        seed().execute(QStringLiteral("UPDATE PB_S_ZRFIN SET NAZWA = :N WHERE ID_ZRFIN = :I"),
                       {{QStringLiteral("N"), QString::fromUtf8(nazwa)}, {QStringLiteral("I"), id}});
    }
    changeResolution();
    struct Case {
        const char* entry;
        bool byCode, byName;
        QStringList order;  // the lookup's codes after the blank item
        const char* after;  // the entry once the window opened
    };
    const Case cases[] = {
        {"NAZWA", false, true, {QStringLiteral("B2"), QStringLiteral("A1")}, "NAZWA"},
        {"KOD_ZRFIN", true, false, {QStringLiteral("A1"), QStringLiteral("B2")}, "KOD_ZRFIN"},
        {"", true, false, {QStringLiteral("A1"), QStringLiteral("B2")}, "KOD_ZRFIN"},
    };
    auto entry = [] {
        core::TProfile& ini = core::programIni();
        ini.SetSection(QStringLiteral("Settings"));
        ini.SetEntry(QStringLiteral("DBZrFinSort"));
        return &ini;
    };
    for (const Case& c : cases) {
        entry()->SetText(QLatin1String(c.entry));
        openWindow([&](TfrmStanD& f) {
            EXPECT_EQ(f.mniSWK->isChecked(), c.byCode) << c.entry;
            EXPECT_EQ(f.mniSWN->isChecked(), c.byName) << c.entry;
            hands::Click(f.Panel->rbFlow[1]);
            QStringList codes;
            for (int i = 1; i < f.lookups[clZF]->count(); ++i) codes << f.lookups[clZF]->itemText(i);
            EXPECT_EQ(codes, c.order) << c.entry;
            EXPECT_EQ(entry()->GetText(), QLatin1String(c.after)) << c.entry;
            if (c.byName) {
                f.mniSWK->trigger();
                EXPECT_EQ(entry()->GetText(), QStringLiteral("KOD_ZRFIN"));
                EXPECT_TRUE(f.mniSWK->isChecked());
                EXPECT_FALSE(f.mniSWN->isChecked());
                EXPECT_EQ(f.lookups[clZF]->itemText(1), QStringLiteral("A1"));
            }
        });
    }
}

// Every lookup of the filter row lists each code with its name as the dictionary gives it at the
// resolution's date, in a list wide enough for the longest; the field keeps the code and names it
// in its hint. Sorted by name ("Sortuj wg nazwy"), the sources read in the order of their names,
// and what was chosen in the lookups stays.
TEST_F(StanDWindow, EachLookupListsItsCodesWithTheirNames)
{
    for (auto [kod, nazwa] : {std::pair{"A1", "Zadłużenie długoterminowe gminy"}, std::pair{"B2", "Budżet"}}) {
        const int id = AddFinancingSource(seed(), QLatin1String(kod));
        seed().execute(QStringLiteral("UPDATE PB_S_ZRFIN SET NAZWA = :N WHERE ID_ZRFIN = :I"),
                       {{QStringLiteral("N"), QString::fromUtf8(nazwa)}, {QStringLiteral("I"), id}});
    }
    const QDate from(2000, 1, 1), to(2080, 12, 31);
    AddSection(seed(), {QStringLiteral("750"), QStringLiteral("Administracja publiczna"), from, to});
    AddChapter(seed(), {QStringLiteral("750"), QStringLiteral("75023"), 0, QStringLiteral("Urzędy gmin (miast i miast na prawach powiatu)"), from, to});
    seed().execute(QStringLiteral("INSERT INTO S_PARD4 (PAR4, NAZWA) VALUES ('0', 'bez rozróżnienia źródła')"));
    changeResolution();
    const QString day = QStringLiteral(" AND CAST(:D AS DATE) BETWEEN DPOCZ AND DKON");
    const std::vector<std::pair<TCodeList, QString>> names = {
        {clDzial, QStringLiteral("SELECT NAZWA FROM S_DZIAL WHERE DZIAL=:C") + day},
        {clRozdzial, QStringLiteral("SELECT NAZWA FROM S_ROZDZ WHERE ROZDZIAL=:C") + day},
        {clPar, QStringLiteral("SELECT NAZWA FROM S_PARW WHERE PAR=:C AND PRZEPLYW='W'") + day
                    + QStringLiteral(" UNION SELECT NAZWA FROM S_PARD WHERE PAR=:C AND PRZEPLYW='W'") + day},
        {clPar4, QStringLiteral("SELECT NAZWA FROM S_PARD4 WHERE PAR4=:C")},
        {clJB, QStringLiteral("SELECT NAZWA FROM PB_S_JB WHERE KOD_JB=:C")},
        {clZF, QStringLiteral("SELECT NAZWA FROM PB_S_ZRFIN WHERE KOD_ZRFIN=:C AND PRZEPLYW='Z'")},
    };
    const QVariant dataU = seed().scalar(QStringLiteral("SELECT DATA_U FROM PB_UCHWALY WHERE ID_UCHWALY=:U"), {{QStringLiteral("U"), now}});
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);
        hands::TypeIntoList(f.levelCombos[skZF], QStringLiteral("7"));
        for (const auto& [list, sql] : names) {
            SCOPED_TRACE(list);
            QComboBox* c = f.lookups[size_t(list)];
            ASSERT_GT(c->count(), 1);
            const QFontMetrics fm = c->view()->fontMetrics();
            for (int i = 1; i < c->count(); ++i) {
                const QString code = c->itemText(i);
                const QString expected = seed().scalar(sql, {{QStringLiteral("C"), code}, {QStringLiteral("D"), dataU}}).toString().trimmed();
                ASSERT_FALSE(expected.isEmpty()) << code.toStdString();
                EXPECT_EQ(c->itemData(i, Qt::UserRole + 1).toString(), expected) << code.toStdString();
                EXPECT_GE(c->view()->minimumWidth(), fm.horizontalAdvance(code + QStringLiteral("  ") + expected)) << code.toStdString();
            }
        }
        QComboBox* zf = f.lookups[clZF];
        hands::TypeIntoList(f.lookups[clDzial], QStringLiteral("750"));
        hands::TypeIntoList(zf, QStringLiteral("B2"));
        EXPECT_EQ(zf->currentText(), QStringLiteral("B2"));
        EXPECT_EQ(zf->toolTip(), QStringLiteral("Budżet"));
        f.mniSWN->trigger();
        QStringList byName;
        for (int i = 1; i < zf->count(); ++i) byName << zf->itemData(i, Qt::UserRole + 1).toString();
        QStringList sorted = byName;
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
        EXPECT_EQ(byName, sorted);
        // Sorting the sources keeps what was chosen, there and in the other lookups.
        EXPECT_EQ(zf->currentText(), QStringLiteral("B2"));
        EXPECT_EQ(f.lookups[clDzial]->currentText(), QStringLiteral("750"));
        EXPECT_EQ(f.lookups[clDzial]->toolTip(), QStringLiteral("Administracja publiczna"));
    });
}

namespace {

// What of the window lies outside its own rectangle, or is squeezed below its smallest size.
QStringList outside(QWidget& f, const std::vector<QWidget*>& ws)
{
    QStringList out;
    for (QWidget* w : ws) {
        if (!w->isVisible()) continue;
        const QRect r(w->mapTo(&f, QPoint(0, 0)), w->size());
        if (!f.rect().contains(r) || w->width() < w->minimumSizeHint().width())
            out << QStringLiteral("%1 at %2,%3 %4x%5").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return out;
}

// The widest parts of the window, for a failure's message.
std::string widest(QWidget& f)
{
    QStringList parts;
    QLayout* l = f.layout();
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem* item = l->itemAt(i);
        const QString name = item->widget() ? item->widget()->objectName() : QStringLiteral("row %1").arg(i);
        parts << QStringLiteral("%1: %2x%3").arg(name).arg(item->minimumSize().width()).arg(item->minimumSize().height());
        if (QLayout* row = item->layout(); row && row->minimumSize().width() > 900)
            for (int j = 0; j < row->count(); ++j)
                if (QWidget* w = row->itemAt(j)->widget()) parts << QStringLiteral("  %1 %2").arg(w->objectName(), w->metaObject()->className()) + QStringLiteral(" %1").arg(row->itemAt(j)->minimumSize().width());
    }
    return parts.join(QStringLiteral(", ")).toStdString();
}

}  // namespace

// On a 1366 x 768 screen (the window's frame and a task bar taken off), or the test's narrower
// screen where the window is kept within its width, everything of the window is inside it: the
// flow with "Filtruj", the lookups, the levels, the grid, the footer with "Zamknij" and, for the
// service, the band "SQL" (90 pixels wide folded, 1006 unfolded), with each band folded and
// unfolded, in both modes.
TEST_F(StanDWindow, TheWindowFitsA1366By768Screen)
{
    QSize screen(1366 - 16, 768 - 40 - 31);
    const auto check = [&](TfrmStanD& f, const char* mode) {
        hands::Activate(f);
        const int frame = f.frameGeometry().width() - f.width();
        screen.setWidth(std::min(screen.width(), f.screen()->availableGeometry().width() - frame));
        f.resize(screen);
        for (ui::CollapsibleBand* band : {static_cast<ui::CollapsibleBand*>(nullptr), f.Panel->JvScrollMaxBand2, f.JvScrollMaxBand3, f.scrlMaxSQL}) {
            if (band && !band->isVisible()) continue;
            if (band) hands::Click(band->captionButton());
            // The band's new size travels up one layout per round.
            for (int round = 0; round < 10; ++round) QApplication::processEvents();
            const QString what = QStringLiteral("%1, %2").arg(QLatin1String(mode), band ? band->objectName() : QStringLiteral("folded"));
            EXPECT_LE(f.minimumSizeHint().width(), screen.width()) << what.toStdString() << ": " << widest(f);
            EXPECT_LE(f.minimumSizeHint().height(), screen.height()) << what.toStdString() << ": " << widest(f);
            EXPECT_EQ(f.size(), screen) << what.toStdString() << ": " << widest(f);
            EXPECT_EQ(outside(f, {static_cast<QWidget*>(f.Panel->Button4), f.btnZamknij, f.sbtnCopy, f.sbtnDrukuj, f.lookups[clZF], f.lcPwyk, f.lcWyk,
                                  f.levelCombos[skZF], f.DBGrid1, f.DBGrid3, f.Button1, f.Memo1, f.cbxPlan_2, f.Panel->JvScrollMaxBand2}),
                      QStringList())
                << what.toStdString();
            if (band == f.scrlMaxSQL) EXPECT_EQ(f.scrlMaxSQL->width(), 1006) << what.toStdString();
            if (band == f.JvScrollMaxBand3) SavePicture(f, "frmStanD_1366.png");
            if (band) hands::Click(band->captionButton());
            if (band == f.scrlMaxSQL) EXPECT_EQ(f.scrlMaxSQL->width(), 90);
        }
        // "Ustawienia kolumn" unfolded over "Dodatkowe filtry": that one folds first and the window
        // keeps its height.
        if (f.JvScrollMaxBand3->isVisible()) {
            hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
            for (int round = 0; round < 10; ++round) QApplication::processEvents();
            hands::Click(f.JvScrollMaxBand3->captionButton());
            for (int round = 0; round < 10; ++round) QApplication::processEvents();
            EXPECT_FALSE(f.Panel->JvScrollMaxBand2->isExpanded());
            EXPECT_EQ(f.size(), screen) << mode;
            hands::Click(f.JvScrollMaxBand3->captionButton());
        }
        // Enter in an editor or a list presses no button: the window stays.
        for (QWidget* w : std::initializer_list<QWidget*>{f.JvDateEdit1, f.lookups[clDzial], f.levelCombos[skDzial], f.DBGrid1, f.DBGrid3, f.cbqq}) {
            if (!w->isVisible() || !w->isEnabled()) continue;
            w->setFocus();
            hands::Press(f, Qt::Key_Return);
            EXPECT_TRUE(f.isVisible()) << mode << " " << w->objectName().toStdString();
        }
    };
    const int proposal10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2009, 11, 15), 8);
    position(planOf(QStringLiteral("2010"), proposal10), 80000);
    const int budget = resolution(QStringLiteral("PB"), 1, QDate(2010, 12, 20), 1, 0, QStringLiteral("UB"));
    const int p = plan(budget, 1);
    position(p, 90000);
    organ(budget, {p});
    seed().commit();
    start();
    SetStanDContext({[this] { return dm.get(); }});
    current(budget);
    openWindow([&](TfrmStanD& f) {
        hands::Click(f.JvScrollMaxBand3->captionButton());
        hands::Click(f.cbxPlanPoZ);
        hands::Click(f.cbxPrzWyk);
        hands::Click(f.cbxWyk);
        hands::Click(f.JvScrollMaxBand3->captionButton());
        hands::Click(f.Panel->Button4);
        check(f, "budget");
    }, true);
    dm.reset();
    changeResolution();
    openWindow([&](TfrmStanD& f) {
        hands::Click(f.Panel->Button4);
        check(f, "change");
    }, true);
}

// "Ustawienia wydruku" opens the print options: the header text typed there (Enter changes
// nothing), the names switched off, the end-of-print message asked for; "Drukuj" hides the panel
// and prints with them. With the parent tasks at the task level the names are off and the window
// prints the parent-task template from the grid's statement with the tasks' own codes.
TEST_F(StanDWindow, PrintOptionsAndTheParentTaskPrint)
{
    changeResolution();
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->Button4);
        EXPECT_FALSE(f.pnlOpcjeWydruku->isVisible());
        hands::Click(f.sbtnUstawWydruk);
        ASSERT_TRUE(f.pnlOpcjeWydruku->isVisible());
        EXPECT_EQ(f.cbRozmiarCz->currentText(), QStringLiteral("10"));
        EXPECT_EQ(f.edtTytul->text(), QStringLiteral("Prezentacja przekrojowa budżetu"));
        EXPECT_TRUE(f.chbPodgrupy->toolTip().contains(QStringLiteral("\"Grupa paragrafów\" - \"Paragraf\"")));
        for (QCheckBox* c : {f.chbND, f.chbNR, f.chbNP, f.chbNZ, f.chbNJB, f.chbNZF, f.chbNGP, f.chbDataW, f.chbNrS})
            EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
        EXPECT_FALSE(f.chbKwotaGr->isChecked());
        hands::TypeInto(f.edtTytul, QStringLiteral("Zestawienie dla Rady"));
        hands::Press(f, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.pnlOpcjeWydruku->isVisible());
        EXPECT_TRUE(printed.isEmpty());
        EXPECT_EQ(f.edtTytul->text(), QStringLiteral("Zestawienie dla Rady"));
        hands::Click(f.chbND);
        hands::Press(f, Qt::Key_Return);  // on a check box too
        EXPECT_TRUE(f.pnlOpcjeWydruku->isVisible());
        hands::Click(f.chbKwotaGr);
        hands::Click(f.chbInformuj);
        EXPECT_TRUE(f.chbInformuj->isChecked());
        SavePicture(f, "frmStanD_OpcjeWydruku.png");

        hands::Click(f.sbtnDrukuj);
        EXPECT_FALSE(f.pnlOpcjeWydruku->isVisible());
        ASSERT_EQ(printed.size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Tworzenie podglądu wydruku zakończone")))
            << dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QString text = printed.last();
        for (const char* part : {"Zestawienie dla Rady", "Dział 600", "Dział 801", "Rozdział 60016", "120 000,00", "117 000,00", "Razem:",
                                 "170 000,50", "167 000,50"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Dział 600 -")));  // the section's name off
        EXPECT_FALSE(text.contains(QStringLiteral("Rozdział 60016 -")));  // a chapter without a name ends with its code
        EXPECT_FALSE(text.contains(QStringLiteral("Prezentacja przekrojowa budżetu")));

        // Parent tasks at the task level: the names are off, the parent-task print.
        hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
        hands::Click(f.cbxPZNad);
        EXPECT_FALSE(f.chbND->isEnabled());
        EXPECT_FALSE(f.chbNZF->isEnabled());
        hands::Click(f.Panel->Button4);
        hands::Click(f.sbtnDrukuj);
        ASSERT_EQ(printed.size(), 2) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        for (const char* part : {"Zestawienie dla Rady", "Zadania nadrzędne", "Zadanie nadrzędne", "Plan po zmianie", "Razem:"})
            EXPECT_TRUE(printed.last().contains(QString::fromUtf8(part))) << part << "\n" << printed.last().toStdString();
        EXPECT_FALSE(f.Print().VariantData.Active());
        hands::Click(f.cbxPZNad);
        EXPECT_TRUE(f.chbND->isEnabled());
    });
}

namespace {

// Two tasks of the parent task ZN1: A at 801/80101/401 and B at 801/80101/430.
struct TParentTasks {
    int a = 0, b = 0;
};

TParentTasks parentTasks(db::Connection& c, const DictionarySeed& seeded)
{
    const int parent = AddTask(c, {seeded.unitAll, QStringLiteral("ZN1"), QStringLiteral("Oświata"), 1, 0, {2001, 1, 1}, {2080, 12, 31}, 0, 0, 0});
    TaskSpec child{seeded.unitAll, QStringLiteral("ZA"), QStringLiteral("Szkoła A")};
    child.zadParent = parent;
    TParentTasks t;
    t.a = AddTask(c, child);
    child.kod = QStringLiteral("ZB");
    child.nazwa = QStringLiteral("Szkoła B");
    t.b = AddTask(c, child);
    return t;
}

}  // namespace

// A change resolution that raises one position and lowers another of the same section, beside an
// unchanged one: the change print and its parent-task print carry the totals the window shows
// for the same choice, each group heading the sums of the rows it holds ("Zmienione" too).
TEST_F(StanDWindow, TheChangePrintsTotalsAreTheWindows)
{
    const TParentTasks tasks = parentTasks(seed(), seeded);
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U3"));
    const int p1 = plan(budget);
    position(p1, 100000, QStringLiteral("401"), tasks.a);
    position(p1, 40000, QStringLiteral("430"), tasks.b);
    position(p1, 7000, QStringLiteral("427"));
    position(p1, 50000.5, QStringLiteral("430"), 0, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60016"));
    const int linked = plan(now, 1);
    position(linked, 3600, QStringLiteral("401"), tasks.a);
    position(linked, -2000, QStringLiteral("430"), tasks.b);
    organ(now, {linked});
    startAt(now);
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        const auto totals = [&f] {
            return QStringList{QStringLiteral("Razem:"), f.lblSPlan->text(), f.lblSZwiekszenie->text(), f.lblSZmniejszenie->text(),
                               f.lblSProcent->text(), f.lblSPlanPo->text()};
        };
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(totals(), (QStringList{QStringLiteral("Razem:"), QStringLiteral("197 001"), QStringLiteral("3 600"), QStringLiteral("2 000"),
                                         QStringLiteral("0,81"), QStringLiteral("198 601")}));
        hands::Click(f.sbtnDrukuj);
        ASSERT_EQ(printed.size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(printedLine(printed.last(), QStringLiteral("Razem:")), totals().join(QLatin1Char(' '))) << printed.last().toStdString();
        EXPECT_EQ(printedLine(printed.last(), QStringLiteral("Dział 801")), QStringLiteral("Dział 801 147 000 3 600 2 000 1,09 148 600"))
            << printed.last().toStdString();

        // "Zmienione": the unchanged position leaves the group as it leaves the rows.
        hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
        hands::Click(f.rbPPZmienione);
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.lblSPlan->text(), QStringLiteral("140 000"));
        hands::Click(f.sbtnDrukuj);
        ASSERT_EQ(printed.size(), 2);
        EXPECT_EQ(printedLine(printed.last(), QStringLiteral("Razem:")), totals().join(QLatin1Char(' '))) << printed.last().toStdString();
        EXPECT_EQ(printedLine(printed.last(), QStringLiteral("Dział 801")), QStringLiteral("Dział 801 140 000 3 600 2 000 1,14 141 600"))
            << printed.last().toStdString();

        // The parent tasks at the task level: the window's own print, the positions with a parent task.
        hands::Click(f.rbPPWszystkie);
        const QString parents = printParentTasks(f);
        EXPECT_EQ(printedLine(parents, QStringLiteral("Razem:")), QStringLiteral("Razem: %1 %2").arg(f.lblSPlan->text(), f.lblSPlanPo->text()))
            << parents.toStdString();
        EXPECT_EQ(f.lblSPlan->text(), QStringLiteral("140 000"));
        // Every caption of the columns whole.
        EXPECT_EQ(printedLine(parents, QStringLiteral("Dział")),
                  QStringLiteral("Dział Rozdział Paragraf Zadanie nadrzędne Zadanie Jednostka Źródło Plan Plan po zmianie"))
            << parents.toStdString();
    });
}

// The totals row is the grid's footer: each total under its column, also when the grid scrolls
// sideways or the columns are laid out anew.
TEST_F(StanDWindow, TheTotalsStandUnderTheirColumnsAndScrollWithThem)
{
    changeResolution();
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.Panel->Button4);
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
        const std::vector<std::pair<const char*, QLabel*>> totals = {{"WPLAN", f.lblSPlan},          {"Zwiekszenie", f.lblSZwiekszenie},
                                                                     {"Zmniejszenie", f.lblSZmniejszenie}, {"Procent", f.lblSProcent},
                                                                     {"PlanPo", f.lblSPlanPo}};
        expectUnderTheirColumns(f, f.DBGrid1, totals);
        EXPECT_EQ(f.lblSPlanPo->text(), QStringLiteral("167 001"));

        // A column dragged wide: the grid scrolls to its last column and the totals with it.
        QHeaderView* header = f.DBGrid1->horizontalHeader();
        const int task = f.DBGrid1->tableModel()->columnOfField(QStringLiteral("KOD_Z"));
        const QPoint edge(header->sectionViewportPosition(task) + header->sectionSize(task) - 1, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(header->viewport(), edge + QPoint(300, 0));
        QTest::mouseMove(header->viewport(), edge + QPoint(600, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(600, 0));
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
        QScrollBar* sideways = f.DBGrid1->horizontalScrollBar();
        ASSERT_GT(sideways->maximum(), 0);
        sideways->setValue(sideways->maximum());
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
        expectUnderTheirColumns(f, f.DBGrid1, totals);

        // Other levels: other columns before the amounts.
        hands::TypeIntoList(f.levelCombos[skZadanie], QStringLiteral("-"));
        hands::TypeIntoList(f.levelCombos[skZF], QStringLiteral("5"));
        hands::Click(f.Panel->Button4);
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
        sideways->setValue(0);
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
        expectUnderTheirColumns(f, f.DBGrid1, totals);
    });
}

// A budget resolution whose plan exceeds the year before's: the percentages of 100 and more print
// whole, the budget print and its parent-task print carry the window's totals, the document of
// the expected execution shows its whole date, and with "Ustawienia kolumn" and the print options
// both open the grid still shows its rows.
TEST_F(StanDWindow, TheBudgetPrintsTotalsAreTheWindows)
{
    const TParentTasks tasks = parentTasks(seed(), seeded);
    const int proposal10 = resolutionOf(QStringLiteral("2010"), QStringLiteral("PB"), 9, QDate(2009, 11, 15), 8);
    const int before = planOf(QStringLiteral("2010"), proposal10);
    position(before, 100000, QStringLiteral("401"), tasks.a);
    position(before, 100000, QStringLiteral("430"), tasks.b);
    now = resolution(QStringLiteral("PB"), 1, QDate(2010, 12, 20), 1, 0, QStringLiteral("UB"));
    const int p = plan(now, 1);
    position(p, 104000, QStringLiteral("401"), tasks.a);
    position(p, 100100, QStringLiteral("430"), tasks.b);
    organ(now, {p});
    const int doc = AddExpectedExecution(seed(), QStringLiteral("2010"), QDate(2010, 10, 31), 1);
    AddExpectedExecutionPosition(seed(), {AddExpectedExecutionUnit(seed(), doc, seeded.unitAll, QStringLiteral("2010")), QStringLiteral("W"),
                                          QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0"), tasks.a,
                                          150000});
    startAt(now);
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.JvScrollMaxBand3->captionButton());
        hands::Click(f.cbxPlan_1);
        hands::Click(f.cbxPlanPoZ);
        hands::Click(f.cbxPrzWyk);
        // The date of the document whole in its list.
        ASSERT_EQ(f.lcPwyk->currentText(), QStringLiteral("31.10.2010"));
        QStyleOptionComboBox option;
        option.initFrom(f.lcPwyk);
        option.editable = false;
        const QRect field = f.lcPwyk->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, f.lcPwyk);
        EXPECT_GE(field.width(), f.lcPwyk->fontMetrics().horizontalAdvance(f.lcPwyk->currentText()));
        // The print options open beside "Ustawienia kolumn": the rows still show.
        hands::Click(f.sbtnUstawWydruk);
        ASSERT_TRUE(f.pnlOpcjeWydruku->isVisible());
        hands::Click(f.Panel->Button4);
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
        ASSERT_EQ(f.Module().qryPB.RecordCount(), 2);
        EXPECT_GE(f.DBGrid3->viewport()->height(), f.DBGrid3->rowViewportPosition(1) + f.DBGrid3->rowHeight(1));
        EXPECT_TRUE(f.pnlOpcjeWydruku->isVisible());

        const auto totals = [&f] {
            return QStringList{QStringLiteral("Razem:"), f.lblTarvoR->text(), f.lblPlanUbR->text(), f.lblPlanPoZ->text(), f.lblPBProcent->text(),
                               f.lblPW->text(), f.lblProcWyk->text()};
        };
        EXPECT_EQ(totals(), (QStringList{QStringLiteral("Razem:"), QStringLiteral("204 100"), QStringLiteral("200 000"), QStringLiteral("200 000"),
                                         QStringLiteral("102,05"), QStringLiteral("150 000"), QStringLiteral("75,00")}));
        expectUnderTheirColumns(f, f.DBGrid3, {{"TARVOR", f.lblTarvoR}, {"PLANUBR", f.lblPlanUbR}, {"PLANUBRND", f.lblPlanPoZ},
                                                {"Procent", f.lblPBProcent}, {"Pwyk", f.lblPW}, {"ProcPwyk", f.lblProcWyk}});
        hands::Click(f.sbtnDrukuj);
        ASSERT_EQ(printed.size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        const QString text = printed.last();
        EXPECT_EQ(printedLine(text, QStringLiteral("Razem:")), totals().join(QLatin1Char(' '))) << text.toStdString();
        // Each figure apart from its neighbours, none cut; a long name goes on in the line below.
        EXPECT_TRUE(printedLine(text, QStringLiteral("Paragraf 401")).endsWith(QStringLiteral(" 104 000 100 000 100 000 104,00 150 000 150,00")))
            << text.toStdString();
        for (const char* line : {"Zadanie ZA - Szkoła A 104 000 100 000 100 000 104,00 150 000 150,00",
                                 "Zadanie ZB - Szkoła B 100 100 100 000 100 000 100,10 0 0,00"})
            EXPECT_EQ(printedLine(text, QString::fromUtf8(line).left(10)), QString::fromUtf8(line)) << text.toStdString();

        // The parent tasks at the task level.
        const QString parents = printParentTasks(f);
        EXPECT_EQ(printedLine(parents, QStringLiteral("Razem:")), QStringLiteral("Razem: %1 %2").arg(f.lblTarvoR->text(), f.lblPlanUbR->text()))
            << parents.toStdString();
        EXPECT_EQ(f.lblTarvoR->text(), QStringLiteral("204 100"));
    });
}

// Two parent tasks share the code "NAD", each over a task of its own: "Zadania nadrzędne" on
// "Wybrane" with the second one ticked totals the positions under that parent alone, whether the
// parent tasks are shown or not.
TEST_F(StanDWindow, AParentTaskTickedByNameTotalsItsOwnTasksAlone)
{
    const QString roads = QStringLiteral("Nadrzędne drogi");
    TaskSpec parent{seeded.unitAll, QStringLiteral("NAD"), QStringLiteral("Nadrzędne szkoły")};
    parent.zadLevel = 0;
    TaskSpec child{seeded.unitAll, QStringLiteral("SZ1"), QStringLiteral("Szkoła")};
    child.zadParent = AddTask(seed(), parent);
    const int school = AddTask(seed(), child);
    parent.nazwa = roads;
    child.kod = QStringLiteral("DR1");
    child.nazwa = QStringLiteral("Droga");
    child.zadParent = AddTask(seed(), parent);
    const int road = AddTask(seed(), child);
    const int budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
    now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U3"));
    const int p1 = plan(budget);
    position(p1, 100000, QStringLiteral("401"), school);
    position(p1, 40000, QStringLiteral("430"), road);
    const int linked = plan(now, 1);
    position(linked, 3600, QStringLiteral("401"), school);
    position(linked, -2000, QStringLiteral("430"), road);
    organ(now, {linked});
    seed().commit();
    const auto sum = [&](int idSpraw) {
        const double v = seed()
                             .scalar(QStringLiteral("SELECT COALESCE(SUM(p.WARTOSC), 0) FROM PB_BUDZET_J_POZ p"
                                                    " JOIN PB_ZADANIA z ON z.ID_ZADANIA = p.ID_ZADANIA JOIN PB_ZADANIA n ON n.ID_ZADANIA = z.ZAD_PARENT"
                                                    " WHERE p.IDSPRAW = :S AND n.KOD_Z = 'NAD' AND n.NAZWA = :N"),
                                     {{QStringLiteral("S"), idSpraw}, {QStringLiteral("N"), roads}})
                             .toDouble();
        seed().commit();
        return v;
    };
    const double before = sum(p1), after = before + sum(linked);
    ASSERT_GT(before, 0);
    startAt(now);
    openWindow([&](TfrmStanD& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
        hands::ChooseTab(f.Panel->PageControl3, ckZadNad);
        hands::Click(f.Panel->rbWybrane[ckZadNad]);
        hands::TickItem(f.Panel->checkLists[ckZadNad], roads);
        for (bool shown : {false, true}) {
            SCOPED_TRACE(shown);
            if (shown) hands::Click(f.cbxPZNad);
            hands::Click(f.Panel->Button4);
            EXPECT_EQ(f.lblSPlan->text(), data::formatNumber(before, data::kMoneyFormatWhole));
            EXPECT_EQ(f.lblSPlanPo->text(), data::formatNumber(after, data::kMoneyFormatWhole));
        }
        hands::Click(f.btnZamknij);
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
