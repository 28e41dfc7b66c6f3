// "Historia zmian" as the main window's command opens it: the flow, a paragraph chosen, the
// levels ticked off, "Filtruj", the copy to the clipboard and the print in both orders, with its
// text compared with golden files.

#include "analysis/HistFixture.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/Picture.h"
#include "support/WindowHands.h"

#include "analysis/Analysis.h"
#include "analysis/filter/FilterPanelWidget.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "platform/data/NumberFormat.h"
#include "platform/report/Report.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::analysis;
namespace hands = tarvo::test::hands;

namespace {

class HistWindow : public HistFixture {
protected:
    HistWindow()
    {
        for (auto [par, nazwa] : {std::pair{"401", "Wynagrodzenia osobowe pracowników"}, std::pair{"430", "Zakup usług pozostałych"}})
            AddParagraph(seed(), {QLatin1String(par), 0, QString::fromUtf8(nazwa), {}, QStringLiteral("W"), QDate(2000, 1, 1), QDate(2080, 12, 31)},
                         true);
        budget = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10), 1, 0, QStringLiteral("U1"));
        change = resolution(QStringLiteral("KP"), 9, QDate(2011, 3, 1), 1, 2, QStringLiteral("U2"));
        now = resolution(QStringLiteral("KP"), 1, QDate(2011, 4, 1), 1, 2, QStringLiteral("U3"));
        const int p1 = plan(budget);
        position(p1, 100000, QStringLiteral("401"));
        position(p1, 50000.5, QStringLiteral("430"), 0, QStringLiteral("0"), QStringLiteral("600"), QStringLiteral("60016"));
        position(plan(change), 20000, QStringLiteral("401"));
        const int linked = plan(now, 1);
        changed = position(linked, -3000, QStringLiteral("401"));
        organ(now, {linked});
        seed().commit();
    }

    // Opens the window through the main window's command.
    void open(const std::function<void(TfrmHistP&)>& act)
    {
        core::TCommandRegistry registry;
        OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        RegisterAnalysis(registry, {[this] { return dm.get(); }}, [this] {
            THistPWindowContext c;
            c.frmPath = frmPath;
            c.today = [] { return QDate(2011, 4, 20); };
            c.show = [this](report::Report&, bool designer, QWidget*) { shownDesigner << designer; };
            return c;
        });
        bool shown = false;
        WhenModalReady<TfrmHistP>([&](TfrmHistP& f) {
            shown = true;
            act(f);
            if (f.isVisible()) f.reject();
        });
        dispatcher.ItemClick(QStringLiteral("MMb_HistP"));
        EXPECT_TRUE(shown);
        EXPECT_EQ(frmHistP(), nullptr);
        EXPECT_EQ(dtmHistP(), nullptr);
    }

    static QStringList gridRows(TfrmHistP& f, const QStringList& fields)
    {
        QStringList out;
        data::DataSet& h = f.Module().qryHistP;
        for (int r = 0; r < h.RecordCount(); ++r) {
            QStringList values;
            for (const QString& n : fields) {
                const QVariant v = h.ValueAt(r, h.FieldByName(n).Index());
                values << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2) : v.toString().trimmed());
            }
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    QString printed(TfrmHistP& f, const char* golden)
    {
        report::Report r;
        EXPECT_TRUE(f.PrepareReport(r, QDate(2011, 4, 20)));
        const QString pdf = QDir(config.dir()).filePath(QStringLiteral("HistP.pdf"));
        r.ExportPdf(pdf);
        const QString text = PdfText(pdf);
        if (golden) ExpectGoldenText(sourceDir() + QStringLiteral("/tests/analysis/golden/") + QLatin1String(golden), text);
        return text;
    }

    int budget = 0, change = 0, now = 0, changed = 0;
    QString frmPath = sourceDir() + QStringLiteral("/reports/");
    QList<bool> shownDesigner;
};

}  // namespace

TEST_F(HistWindow, AParagraphsHistoryFilteredCopiedAndPrinted)
{
    start();
    current(now);
    open([&](TfrmHistP& f) {
        hands::Activate(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Historia zmian"));
        EXPECT_EQ(f.edNrU->text(), QStringLiteral("U3"));
        EXPECT_EQ(f.edStatus->text(), QStringLiteral("robocza"));
        EXPECT_FALSE(f.Panel->JvScrollMaxBand1->isExpanded());
        EXPECT_FALSE(f.Panel->JvScrollMaxBand2->isExpanded());
        EXPECT_FALSE(f.scrlMaxSQL->isVisible());
        // Copy and print before "Filtruj" do nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("przed"));
        hands::Click(f.sbtnCopy);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("przed"));
        hands::Click(f.sbtnDrukuj);
        EXPECT_TRUE(shownDesigner.isEmpty());

        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->JvScrollMaxBand1->captionButton());
        EXPECT_TRUE(f.Panel->JvScrollMaxBand1->isExpanded());
        hands::ChooseTab(f.Panel->PageControl2, 0);  // "Paragraf"
        hands::TypeIntoList(f.Panel->choosers[clPar], QStringLiteral("401"));
        hands::Press(f, Qt::Key_Return);
        EXPECT_EQ(f.Panel->grids[clPar]->rowCount(), 1);
        for (THistLevel l : {hlGrPar, hlDzial, hlRozdzial, hlZadanie, hlJB}) hands::Click(f.levels[size_t(l)]);
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(gridRows(f, {QStringLiteral("PAR"), QStringLiteral("NR_U"), QStringLiteral("TypU"), QStringLiteral("WARTOSC")}),
                  (QStringList{QStringLiteral("401|U1|Plan - uchwała budżetowa|100000.00"), QStringLiteral("401|U2|Korekta - uchwała|20000.00"),
                               QStringLiteral("401|U3|Korekta - uchwała|-3000.00")}));
        EXPECT_EQ(f.lblSPlan->text(), QStringLiteral("117 000"));

        hands::Click(f.sbtnCopy);
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QStringLiteral("Paragraf\t4-ta cyfra\tNr uchwały\tData uchwały\tTyp uchwały\tKwota\t\r\n"
                                 "401\t0\tU1\t10.01.2011\tPlan - uchwała budżetowa\t100000\t\r\n"
                                 "401\t0\tU2\t01.03.2011\tKorekta - uchwała\t20000\t\r\n"
                                 "401\t0\tU3\t01.04.2011\tKorekta - uchwała\t-3000\t\r\n"));

        // The date header sorts the newest first; a second click back.
        f.Label6Click();
        EXPECT_EQ(gridRows(f, {QStringLiteral("NR_U")}), (QStringList{QStringLiteral("U3"), QStringLiteral("U2"), QStringLiteral("U1")}));
        f.Label6Click();
        printed(f, "histp_par_first.txt");
        hands::Click(f.rbDziFirst);
        hands::Click(f.levels[hlDzial]);
        hands::Click(f.Panel->Button4);
        printed(f, "histp_dzial_first.txt");
        SavePicture(f, "frmHistP.png");

        // Six clicks on the footer, then "Drukuj", open the designer; the next "Drukuj" the preview.
        for (int i = 0; i < 6; ++i) hands::Click(f.pnlFooter);
        hands::Click(f.sbtnDrukuj);
        hands::Click(f.sbtnDrukuj);
        EXPECT_EQ(shownDesigner, (QList<bool>{true, false}));
        hands::Click(f.btnZamknij);
    });
}

// Without the template in the report folder the window prints its own copy of it, the same text.
TEST_F(HistWindow, AMissingTemplatePrintsTheBuiltInCopy)
{
    start();
    current(now);
    QString fromFile;
    open([&](TfrmHistP& f) {
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.Panel->Button4);
        fromFile = printed(f, nullptr);
    });
    QTemporaryDir empty;
    frmPath = empty.path() + QLatin1Char('/');
    open([&](TfrmHistP& f) {
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(printed(f, nullptr).toStdString(), fromFile.toStdString());
    });
    EXPECT_TRUE(fromFile.contains(QStringLiteral("Razem:")));
}

// The flow and the levels changed after "Filtruj" wait for the next one: the rows keep the names
// of the paragraphs they were read with, and the print is the one of the rows shown, its flow and
// its levels, not a heading without a name over income paragraphs.
TEST_F(HistWindow, APrintAfterTheFlowOrALevelChangedPrintsWhatWasFiltered)
{
    start();
    current(now);
    open([&](TfrmHistP& f) {
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->Button4);
        const QStringList rows = gridRows(f, {QStringLiteral("PAR"), QStringLiteral("PARN"), QStringLiteral("WARTOSC")});
        EXPECT_TRUE(rows.contains(QStringLiteral("401|Wynagrodzenia osobowe pracowników|100000.00"))) << rows.join(QLatin1Char('\n')).toStdString();
        const QString before = printed(f, nullptr);
        EXPECT_TRUE(before.contains(QStringLiteral("401 0 - Wynagrodzenia osobowe pracowników"))) << before.toStdString();

        hands::Click(f.Panel->rbFlow[0]);  // "Dochody", not filtered
        hands::Click(f.levels[size_t(hlGrPar)]);
        hands::Click(f.levels[size_t(hlZadanie)]);
        EXPECT_EQ(gridRows(f, {QStringLiteral("PAR"), QStringLiteral("PARN"), QStringLiteral("WARTOSC")}), rows);
        EXPECT_EQ(printed(f, nullptr).toStdString(), before.toStdString());

        // "Filtruj" reads the income: none in this budget.
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.Module().qryHistP.RecordCount(), 0);
    });
}

namespace {

QStringList linesWith(const QString& text, const QString& part)
{
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(part)) out << line.simplified();
    return out;
}

}  // namespace

// A paragraph held by several groups: the standard tree (current expenditure, the units' own
// expenditure, salaries) and a group of the unit's own beside it. With the levels the window opens
// with, the group level among them, each position shows once, under the narrowest of its groups
// (under one of the groups the filter chose when it chose some), and the total, the print and the
// copy count it once.
TEST_F(HistWindow, AParagraphOfSeveralGroupsCountsOnce)
{
    ParagraphGroupSpec g;
    g.kod = QStringLiteral("B000");
    g.level = 1;
    const int top = AddParagraphGroup(seed(), g);
    g.kod = QStringLiteral("B100");
    g.kodR = QStringLiteral("B000");
    g.parent = top;
    g.level = 2;
    const int units = AddParagraphGroup(seed(), g);
    g.kod = QStringLiteral("B110");
    g.parent = units;
    g.level = 3;
    const int salaries = AddParagraphGroup(seed(), g);
    ParagraphGroupSpec own;
    own.kod = QStringLiteral("WYN");
    own.nazwa = QStringLiteral("Wynagrodzenia jednostki");
    own.level = 1;
    const int wyn = AddParagraphGroup(seed(), own);
    for (int id : {top, units, salaries, wyn}) AddGroupParagraph(seed(), id, QStringLiteral("401"));
    for (int id : {top, units}) AddGroupParagraph(seed(), id, QStringLiteral("430"));
    seed().commit();
    start();
    current(now);
    open([&](TfrmHistP& f) {
        hands::Activate(f);
        EXPECT_TRUE(f.levels[hlGrPar]->isChecked());
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(gridRows(f, {QStringLiteral("KOD_GRPAR"), QStringLiteral("PAR"), QStringLiteral("NR_U"), QStringLiteral("WARTOSC")}),
                  (QStringList{QStringLiteral("B100|430|U1|50000.50"), QStringLiteral("B110|401|U1|100000.00"),
                               QStringLiteral("B110|401|U2|20000.00"), QStringLiteral("B110|401|U3|-3000.00")}));
        EXPECT_EQ(f.lblSPlan->text(), QStringLiteral("167 001"));

        const QString text = printed(f, nullptr);
        EXPECT_EQ(linesWith(text, QStringLiteral("Razem:")), QStringList{QStringLiteral("Razem: ") + f.lblSPlan->text()}) << text.toStdString();
        EXPECT_EQ(linesWith(text, QStringLiteral("401 0 -")),
                  QStringList{QStringLiteral("401 0 - Wynagrodzenia osobowe pracowników 117 000")})
            << text.toStdString();
        EXPECT_EQ(linesWith(text, QStringLiteral("JB01")).size(), 4) << text.toStdString();  // one line a position

        hands::Click(f.sbtnCopy);
        EXPECT_EQ(QGuiApplication::clipboard()->text().count(QStringLiteral("\r\n")), 5);

        // The filter's groups: the positions of the chosen group, under it.
        hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
        hands::ChooseTab(f.Panel->PageControl3, ckGrPar);
        hands::Click(f.Panel->rbWybrane[ckGrPar]);
        hands::TickItem(f.Panel->checkLists[ckGrPar], QStringLiteral("Wynagrodzenia jednostki"));
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(gridRows(f, {QStringLiteral("KOD_GRPAR"), QStringLiteral("PAR"), QStringLiteral("NR_U")}),
                  (QStringList{QStringLiteral("WYN|401|U1"), QStringLiteral("WYN|401|U2"), QStringLiteral("WYN|401|U3")}));
        EXPECT_EQ(f.lblSPlan->text(), QStringLiteral("117 000"));
    });
}

// At the size the window opens with, the amount column stands whole in the grid, and the list of
// chosen paragraphs beside its chooser shows the paragraph's code and name.
TEST_F(HistWindow, TheGridAndTheChosenCodesShowWholeAtTheOpeningSize)
{
    // Figures as a commune's: resolution numbers, task codes and amounts of millions, and a
    // paragraph whose name runs long.
    AddParagraph(seed(), {QStringLiteral("413"), 0,
                          QStringLiteral("Składki na ubezpieczenie zdrowotne opłacane za osoby pobierające niektóre świadczenia z pomocy "
                                         "społecznej oraz niektóre świadczenia rodzinne"),
                          {}, QStringLiteral("W"), QDate(2000, 1, 1), QDate(2080, 12, 31)},
                 true);
    const int numbered = AddResolution(seed(), {QStringLiteral("2011"), 9, QStringLiteral("KP"), 2, QDate(2011, 2, 14), 1,
                                                QStringLiteral("XXIV/160/2011")});
    const int road = AddTask(seed(), {seeded.unitAll, QStringLiteral("DR-ZLD"), QStringLiteral("Przebudowa drogi gminnej")});
    const int roads = plan(numbered);
    // More rows than the grid shows at once.
    for (int i = 0; i < 30; ++i)
        position(roads, 12100000 + i, QStringLiteral("605"), road, QStringLiteral("0"), QStringLiteral("600"), QString::number(60010 + i));
    seed().commit();
    start();
    current(now);
    open([&](TfrmHistP& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.Panel->Button4);
        ui::DataGrid* g = f.DBGrid1;
        const int amount = g->tableModel()->columnOfField(QStringLiteral("WARTOSC"));
        ASSERT_GE(amount, 0);
        EXPECT_LE(g->columnViewportPosition(amount) + g->columnWidth(amount), g->viewport()->width())
            << "the amount column ends at " << g->columnViewportPosition(amount) + g->columnWidth(amount) << " of " << g->viewport()->width();
        // The resolution's day as the program writes dates, as the test's own reading of its row writes it.
        QString day;
        {
            auto other = desk();
            day = other->scalar(QStringLiteral("SELECT LPAD(EXTRACT(DAY FROM DATA_U), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM DATA_U), 2, '0')"
                                               " || '.' || EXTRACT(YEAR FROM DATA_U) FROM PB_UCHWALY WHERE ID_UCHWALY = :U"),
                                {{QStringLiteral("U"), numbered}})
                      .toString();
            other->close();
        }
        EXPECT_EQ(day, QStringLiteral("14.02.2011"));
        const int dataU = g->tableModel()->columnOfField(QStringLiteral("DATA_U"));
        const int nrU = g->tableModel()->columnOfField(QStringLiteral("NR_U"));
        ASSERT_GE(dataU, 0);
        int shown = 0;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->model()->index(r, nrU).data().toString().trimmed() == QStringLiteral("XXIV/160/2011")) {
                EXPECT_EQ(g->model()->index(r, dataU).data().toString(), day) << "row " << r;
                ++shown;
            }
        EXPECT_EQ(shown, 30);

        hands::Activate(f);  // the wait window of "Filtruj" took the activation
        hands::Click(f.Panel->JvScrollMaxBand1->captionButton());
        hands::ChooseTab(f.Panel->PageControl2, 0);  // "Paragraf"
        hands::TypeIntoList(f.Panel->choosers[clPar], QStringLiteral("401"));
        hands::Press(f, Qt::Key_Return);
        for (int round = 0; round < 10; ++round) QApplication::processEvents();
        QTableWidget* chosen = f.Panel->grids[clPar];
        ASSERT_EQ(chosen->rowCount(), 1);
        const QString name = QStringLiteral("Wynagrodzenia osobowe pracowników");
        EXPECT_EQ(chosen->item(0, 0)->text(), QStringLiteral("401"));
        EXPECT_EQ(chosen->item(0, 1)->text(), name);
        EXPECT_LE(chosen->columnViewportPosition(1) + chosen->fontMetrics().horizontalAdvance(name) + 8, chosen->viewport()->width())
            << "the list is " << chosen->width() << " pixels wide";
    });
}

TEST_F(HistWindow, WithoutACurrentResolutionNothingOpens)
{
    start(QStringLiteral("2009"));
    core::TCommandRegistry registry;
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    RegisterAnalysis(registry, {[this] { return dm.get(); }}, [] { return THistPWindowContext{}; });
    dispatcher.ItemClick(QStringLiteral("MMb_HistP"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Brak uchwały.")});
    EXPECT_EQ(dtmHistP(), nullptr);
}

// Another desk holds an uncommitted change of a position: "Filtruj" does not wait for it and
// shows the committed figures.
TEST_F(HistWindow, AnotherDesksUncommittedChangeDoesNotHoldTheFilter)
{
    start();
    current(now);
    auto other = db.connect();
    other->execute(QStringLiteral("UPDATE PB_BUDZET_J_POZ SET WARTOSC = 1 WHERE IDD = :IDD"), {{QStringLiteral("IDD"), changed}});
    open([&](TfrmHistP& f) {
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(f.lblSPlan->text(), QStringLiteral("167 001"));
    });
    other->rollback();
}

// A resolution without a number prints as "Brak numeru".
TEST_F(HistWindow, AResolutionWithoutANumberPrintsBrakNumeru)
{
    const int unnumbered = AddResolution(seed(), {QStringLiteral("2011"), 9, QStringLiteral("KP"), 2, QDate(2011, 2, 1), 1, QString()});
    position(plan(unnumbered), 700, QStringLiteral("401"));
    seed().commit();
    start();
    current(now);
    open([&](TfrmHistP& f) {
        hands::Click(f.Panel->rbFlow[1]);
        hands::Click(f.Panel->Button4);
        const QString text = printed(f, nullptr);
        EXPECT_TRUE(text.contains(QStringLiteral("Brak numeru Korekta - uchwała z dnia 01.02.2011"))) << text.toStdString();
    });
}

// Two parent tasks share the code "NAD", each over a task of its own: "Zadania nadrzędne" on
// "Wybrane" with the second one ticked lists and sums the positions under that parent alone.
TEST_F(HistWindow, AParentTaskTickedByNameCountsItsOwnTasksAlone)
{
    const QString roads = QStringLiteral("Nadrzędne drogi");
    TaskSpec parent;
    parent.idJb = seeded.unitAll;
    parent.kod = QStringLiteral("NAD");
    parent.nazwa = QStringLiteral("Nadrzędne szkoły");
    parent.zadLevel = 0;
    TaskSpec child = parent;
    child.zadLevel = 1;
    child.kod = QStringLiteral("SZ1");
    child.zadParent = AddTask(seed(), parent);
    const int school = AddTask(seed(), child);
    parent.nazwa = roads;
    child.kod = QStringLiteral("DR1");
    child.zadParent = AddTask(seed(), parent);
    const int road = AddTask(seed(), child);
    const int p = plan(budget);
    position(p, 7000, QStringLiteral("401"), school);
    position(p, 9000, QStringLiteral("430"), road);
    position(plan(change), 2500, QStringLiteral("430"), road);
    seed().commit();
    const QString under = QStringLiteral("SELECT COALESCE(SUM(p.WARTOSC), 0) FROM PB_BUDZET_J_POZ p JOIN PB_ZADANIA z ON z.ID_ZADANIA = p.ID_ZADANIA"
                                         " JOIN PB_ZADANIA n ON n.ID_ZADANIA = z.ZAD_PARENT WHERE p.PRZEPLYW = 'W' AND n.KOD_Z = 'NAD'");
    const double own = seed().scalar(under + QStringLiteral(" AND n.NAZWA = :N"), {{QStringLiteral("N"), roads}}).toDouble();
    const double both = seed().scalar(under).toDouble();
    seed().commit();
    ASSERT_GT(own, 0);
    ASSERT_NE(own, both);
    start();
    current(now);
    open([&](TfrmHistP& f) {
        hands::Activate(f);
        hands::Click(f.Panel->rbFlow[1]);  // "Wydatki"
        hands::Click(f.Panel->JvScrollMaxBand2->captionButton());
        hands::ChooseTab(f.Panel->PageControl3, ckZadNad);
        hands::Click(f.Panel->rbWybrane[ckZadNad]);
        hands::TickItem(f.Panel->checkLists[ckZadNad], roads);
        hands::Click(f.Panel->Button4);
        EXPECT_EQ(gridRows(f, {QStringLiteral("PAR"), QStringLiteral("NR_U")}), (QStringList{QStringLiteral("430|U1"), QStringLiteral("430|U2")}));
        EXPECT_EQ(f.lblSPlan->text(), data::formatNumber(own, data::kMoneyFormatWhole));
        hands::Click(f.btnZamknij);
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
