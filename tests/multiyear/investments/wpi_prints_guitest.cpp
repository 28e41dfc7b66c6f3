// The investment window's contracts page and its prints.
#include "WpiWindowFixture.h"

#include "multiyear/investments/UndertakingsRead.h"
#include "multiyear/investments/frmWPI.h"
#include "support/AccountingStub.h"
#include "support/GridRows.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/ReportFit.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "platform/report/ReportPreview.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RichTextEdit.h"
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tarvo::multiyear {
namespace {

// Drives the investment window the way a user would and compares its grids, fields and prints with
// rows seeded into the test database. A test seeds its data, registers a callback with
// WhenModalShown and only then runs the command; the callback works on the open window and presses
// btnZamknij so that the command can return. Prints nest a second callback for ReportPreview,
// which has to be registered before sbtnDrukuj is clicked. The tests lean on the fixture's task,
// resolution and financing source, on dialogs for scripted answers and recorded messages, and on
// the static askPdfPath hook, which they put back afterwards. The last test opens no window: it
// sends the menu command through its own dispatcher with no main module behind it.
TEST_F(WpiWindow, TheContractsPageShowsTheAccountingContractsReadOnly)
{
    test::AddAccountingStub(seed());
    // The type's id is looked up by its code, so the test does not depend on the number the
    // database gave it.
    const int umowy = seed().scalar(QStringLiteral("select ID from PB_S_TYPY_WPF where KOD = 'umowy'")).toInt();
    test::AddContractVersion(seed(), {101, 100, 1, seeded.unitAll, QStringLiteral("UM/2010/7"), QDate(2010, 6, 1), umowy});
    // One payment before the budget year 2011, one in it and one after it. The three amounts
    // differ, so a sum that lands in the wrong field cannot pass by chance.
    test::AddContractPayment(seed(), 101, 1, QDate(2010, 9, 30), 100, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 2, QDate(2011, 9, 30), 200, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 3, QDate(2012, 9, 30), 300, QStringLiteral("605"), zf);
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        // Checked before the click, because the rest of the callback reads the contracts' page and
        // would mean nothing if the tab were hidden.
        ASSERT_TRUE(f.pcWPF->isTabVisible(f.pcWPF->indexOf(f.tabG3)));
        hands::ChooseTab(f.pcWPF, f.tabG3);
        EXPECT_EQ(f.grpZadanie->title(), QStringLiteral("Umowa"));
        ASSERT_EQ(f.gridUmowy->model()->rowCount(), 1);
        EXPECT_EQ(f.edKodZ->text(), QStringLiteral("UM/2010/7"));
        // The payments split around the budget year: 100 from 2010 is the part before it, 200 from
        // 2011 the year itself, 300 from 2012 the years after it. The last field is their total,
        // 100 + 200 + 300 = 600.
        EXPECT_EQ(f.edNakSum->text(), QStringLiteral("100,00"));
        EXPECT_EQ(f.edBJSum->text(), QStringLiteral("200,00"));
        EXPECT_EQ(f.edPlanSum->text(), QStringLiteral("300,00"));
        EXPECT_EQ(f.edWarK->text(), QStringLiteral("600,00"));
        hands::Screenshot(f, "frmWPI_umowy.png");
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        EXPECT_FALSE(f.grdLimity->isVisible());
        // The contracts' limits sit in a grid of their own, found by object name. findChild gives
        // null when there is no such child, hence the ASSERT before the pointer is used.
        auto* limits = f.findChild<ui::DataGrid*>(QStringLiteral("grdLimityUmowy"));
        ASSERT_NE(limits, nullptr);
        EXPECT_TRUE(limits->isVisible());
        // Only the 2012 payment makes a limits row; those of 2010 and 2011 are not after the
        // budget year. A second row here would mean that one of them had leaked into the plan.
        ASSERT_EQ(limits->model()->rowCount(), 1);
        EXPECT_EQ(limits->model()->index(0, 3).data().toString(), QStringLiteral("300,00"));
        // Contracts are shown for reading only, so the button that adds a limits line has to be
        // gone, not merely idle. The same button is checked again after the return to the tasks.
        EXPECT_FALSE(f.navLimity.insert->isVisible());
        // Back on the tasks the task grids and the line editing come back.
        hands::ChooseTab(f.pgWPI, f.tabListaWPF);
        // The same window goes back to the tasks without being reopened, so whatever the
        // contracts' page hid or retitled must be undone by the tab change itself.
        hands::ChooseTab(f.pcWPF, f.tabG1);
        EXPECT_EQ(f.grpZadanie->title(), QStringLiteral("Zadanie"));
        EXPECT_EQ(f.edKodZ->text(), QStringLiteral("INW1"));
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        EXPECT_TRUE(f.grdLimity->isVisible());
        EXPECT_TRUE(f.navLimity.insert->isEnabled());
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r, QStringLiteral("2011"), true), core::TDispatcher::Result::Done);
}

// Two WPF groups holding one paragraph (and one of them holding it twice, in two history rows):
// on "Grupy paragrafów" of a contract each group shows the posting once, and the yearly sums and
// their total count each posting once, as the database sums the contract's postings.
TEST_F(WpiWindow, AContractPostingUnderTwoGroupsCountsOnceInTheGroupTotals)
{
    test::AddAccountingStub(seed());
    test::ParagraphGroupSpec g;
    g.kod = QStringLiteral("WX");
    g.nazwa = QStringLiteral("Wydatki inwestycyjne jednostek");
    const int second = test::AddParagraphGroup(seed(), g);
    // Without a WHERE clause this marks every paragraph group as a WPF one, the fixture's group as
    // well as the one just added. The expected sums below select by the same mark.
    seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T'"));
    seed().commit();
    test::AddGroupParagraph(seed(), group, QStringLiteral("605"));
    // The second history row for 605 in the same group. Together with the row in the other group
    // the paragraph is now held three times, so a plain join would count the 200 of 2011 as 600.
    test::AddGroupParagraph(seed(), group, QStringLiteral("605"), 1);
    test::AddGroupParagraph(seed(), second, QStringLiteral("605"));
    const int umowy = seed().scalar(QStringLiteral("select ID from PB_S_TYPY_WPF where KOD = 'umowy'")).toInt();
    test::AddContractVersion(seed(), {101, 100, 1, seeded.unitAll, QStringLiteral("UM/2010/7"), QDate(2010, 6, 1), umowy});
    test::AddContractPayment(seed(), 101, 1, QDate(2010, 9, 30), 100, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 2, QDate(2011, 9, 30), 200, QStringLiteral("605"), zf);
    test::AddContractPayment(seed(), 101, 3, QDate(2012, 9, 30), 300, QStringLiteral("605"), zf);
    // Paragraph 430 belongs to neither group, so these 40 must stay out: 2012 comes to 300, not
    // 340, and the total to 200 + 300 = 500.
    test::AddContractPayment(seed(), 101, 4, QDate(2012, 10, 30), 40, QStringLiteral("430"), zf);  // in no group
    seed().commit();
    // The contract's postings from the budget year on whose paragraph a WPF group holds, each once.
    const auto postings = [&](const QString& year) {
        // The groups are tested with IN rather than joined, so a posting is taken once however
        // many group rows hold its paragraph. An empty year leaves out the last condition and
        // gives the total of all years from 2011 on; coalesce turns a sum over no rows into 0.
        const QString sql = QStringLiteral("select coalesce(sum(cast(k.KWOTA as numeric(18,2))), 0) from FK_DEKRETACJA k"
                                           " join FK_TERMINY t on t.ID = k.ID_TERMINY where t.ID_DOKUMENTY = 101"
                                           " and extract(year from t.TERMIN) >= 2011 and k.PAR in (select gp.PAR from PB_GRUPY_PAR gp"
                                           " join PB_S_GRUPY_PAR_X x on x.ID_GRPAR = gp.ID_GRPAR where x.WPF = 'T')") +
                            (year.isEmpty() ? QString() : QStringLiteral(" and extract(year from t.TERMIN) = ") + year);
        // Formatted with the money format, because the result is compared with the text of grid
        // cells and labels, not with numbers.
        return data::formatNumber(committed(sql).value<Decimal>(), data::kMoneyFormat);
    };
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        // An ASSERT that fails returns from the function it stands in. Inside this inner lambda,
        // called on the spot, it leaves only the checks, and the click on btnZamknij below still
        // closes the window; otherwise the modal window would stay open and the command would not
        // return.
        [&] {
            hands::Activate(f);
            ASSERT_TRUE(f.pcWPF->isTabVisible(f.pcWPF->indexOf(f.tabG3)));
            hands::ChooseTab(f.pcWPF, f.tabG3);
            ASSERT_EQ(f.gridUmowy->model()->rowCount(), 1);
            hands::ChooseTab(f.pgWPI, f.tabGrPar);
            auto* lines = f.findChild<ui::DataGrid*>(QStringLiteral("grdGrParUmowy"));
            auto* years = f.findChild<ui::DataGrid*>(QStringLiteral("grdGrParLataUmowy"));
            ASSERT_NE(lines, nullptr);
            ASSERT_NE(years, nullptr);
            EXPECT_TRUE(years->isVisible());
            // Each group once a year: two groups, two years.
            EXPECT_EQ(lines->model()->rowCount(), 4);
            data::TableModel* y = years->tableModel();
            // Columns are found by field name, so reordering the grid does not disturb the check.
            const int rok = y->columnOfField(QStringLiteral("ROK")), kwota = y->columnOfField(QStringLiteral("PRZED"));
            ASSERT_EQ(y->rowCount(), 2);
            for (int i = 0; i < y->rowCount(); ++i) {
                // The year is read from the grid and goes into the query unquoted, as a number, so
                // the cell's padding is trimmed first. The rows may come in either order, as each
                // is checked against its own year.
                const QString year = y->index(i, rok).data().toString().trimmed();
                EXPECT_EQ(y->index(i, kwota).data().toString(), postings(year)) << year.toStdString();
            }
            EXPECT_EQ(years->footerLabel(QStringLiteral("PRZED"))->text(), postings({}));
            // The same total stands in two places, the grid's footer and the label, and both must
            // agree with the database: 500,00.
            EXPECT_EQ(f.lblParPrzedS->text(), postings({}));
        }();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r, QStringLiteral("2011"), true), core::TDispatcher::Result::Done);
}

// "Drukuj": the options panel with its defaults, the classification offered with the tasks only,
// the question while a limits line is edited ("Nie" prints nothing and keeps the panel), then the
// list of undertakings in the preview, saved as PDF.
TEST_F(WpiWindow, DrukujPrintsTheListOfUndertakingsAfterTheEditingQuestion)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 1500, adopted);
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_WPF = (SELECT ID FROM PB_S_TYPY_WPF WHERE KOD = 'zad.inw.') WHERE ID_ZADANIA = :Z"),
                   {{QStringLiteral("Z"), zad}});
    seed().commit();
    const QString pdf = test::buildDir() + QStringLiteral("/frmWPI_druk.pdf");
    // A file left by an earlier run would satisfy the text checks at the end even if nothing were
    // printed now.
    QFile::remove(pdf);
    // The hook is static and outlives this test, so the old one is kept here and put back once the
    // window is closed. The replacement answers with a fixed path, and no file dialog has to be
    // served.
    const auto ask = report::ReportPreview::askPdfPath;
    report::ReportPreview::askPdfPath = [pdf](QWidget*, const QString&) { return pdf; };
    int previews = 0;
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        EXPECT_FALSE(f.pnlOpcje->isVisible());
        hands::Click(f.sbtnUstawWydruk);
        ASSERT_TRUE(f.pnlOpcje->isVisible());
        EXPECT_EQ(f.pnlOpcje->title(), QStringLiteral("Opcje wydruku raportu"));
        // The defaults.
        const struct {
            QCheckBox* box;
            bool checked;
        } boxes[] = {{f.cbxK, false},  {f.cbxDataW, true}, {f.cbxNrS, true},         {f.cbxGrosze, false},
                     {f.cbxLim, true}, {f.cbxCel, false},  {f.cbxNadrzednaJ, false}};
        for (const auto& b : boxes) EXPECT_EQ(b.box->isChecked(), b.checked) << b.box->objectName().toStdString();
        EXPECT_EQ(f.cmbFSize->currentText(), QStringLiteral("8"));
        EXPECT_TRUE(f.rbtnZ->isChecked());
        // The two radio buttons choose between programmes and tasks. With the programmes the
        // classification box is disabled; going back to the tasks must enable it again.
        hands::Click(f.rbtnP);
        EXPECT_FALSE(f.cbxK->isEnabled());
        hands::Click(f.rbtnZ);
        EXPECT_TRUE(f.cbxK->isEnabled());
        // Both boxes start unchecked, as the table above has just confirmed, so one click on each
        // turns it on. With cbxGrosze on, the PDF shows amounts such as 1 500,00 with their
        // decimals.
        hands::Click(f.cbxCel);
        hands::Click(f.cbxGrosze);
        EXPECT_TRUE(f.PrintOptions().grosze);
        EXPECT_TRUE(f.PrintOptions().cel);
        hands::Screenshot(f, "frmWPI_druk.png");

        // A limits line being edited: "Nie" keeps it and prints nothing.
        hands::ChooseTab(f.pgWPI, f.tabPlan);
        // Inserting a line is enough to put the limits into the editing state that makes "Drukuj"
        // ask its question.
        hands::Click(f.navLimity.insert);
        const QString question =
            QStringLiteral("Plany limitów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
        // The answer is laid ready before the click, because the question is asked and answered
        // while the click is still being handled.
        dialogs.answer(ui::Button::No);
        hands::Click(f.sbtnDrukuj);
        EXPECT_EQ(dialogs.texts(), QStringList{question});
        EXPECT_TRUE(f.LimitsEditing());
        EXPECT_TRUE(f.pnlOpcje->isVisible());
        EXPECT_EQ(previews, 0);

        // "Tak" forgets the line and prints.
        dialogs.clear();
        // The recorded texts were cleared first, so the list compared after this click holds only
        // the messages of the second attempt.
        dialogs.answer(ui::Button::Yes);
        // The preview opens modally from within the click on "Drukuj", so its callback must be in
        // place beforehand. It saves the PDF through the hook set above and closes the preview,
        // which lets the click return.
        WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
            ++previews;
            hands::Click(p.pdfButton());
            p.close();
        });
        hands::Click(f.sbtnDrukuj);
        // The fixture has no WPF group of current expenditure: the print runs and says so.
        EXPECT_EQ(dialogs.texts(), (QStringList{question, MissingGroupWarning(QStringLiteral("Wydatki bieżące"))}));
        EXPECT_FALSE(f.LimitsEditing());
        EXPECT_FALSE(f.pnlOpcje->isVisible());
        EXPECT_EQ(f.edKodZ->text(), QStringLiteral("INW1"));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
    report::ReportPreview::askPdfPath = ask;
    // Counted over both attempts: "Nie" adds nothing and "Tak" adds one.
    EXPECT_EQ(previews, 1);
    const QString text = PdfText(pdf);
    for (const char* expected : {"Wykaz przedsięwzięć do Wieloletniej Prognozy Finansowej", "Budowa drogi", "Rok 2012", "1 500,00", "5 000,00",
                                 "1) Programy, projekty lub zadania razem"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

// The liability limit of the list of undertakings is the task's: the estimate less its limits from
// the budget year and its costs before it (5 000 − 1 500 − 400), whichever inner page of the list
// is shown when "Drukuj" is pressed; the contracts' page must not lend it the contracts' sums.
TEST_F(WpiWindow, TheLiabilityLimitPrintsAlikeOnEitherInnerPage)
{
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 1500, adopted);
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_WPF = (SELECT ID FROM PB_S_TYPY_WPF WHERE KOD = 'zad.inw.') WHERE ID_ZADANIA = :Z"),
                   {{QStringLiteral("Z"), zad}});
    test::AddAccountingStub(seed());
    const int umowy = seed().scalar(QStringLiteral("select ID from PB_S_TYPY_WPF where KOD = 'umowy'")).toInt();
    test::AddContractVersion(seed(), {101, 100, 1, seeded.unitAll, QStringLiteral("UM/2010/7"), QDate(2010, 6, 1), umowy});
    // The contract's 900 falls in 2012, the same year as the task's limit of 1 500. Were it taken
    // in place of that limit, the print would show 5 000 − 900 − 400 = 3 700 instead of 3 100.
    test::AddContractPayment(seed(), 101, 1, QDate(2012, 9, 30), 900, QStringLiteral("605"), zf);
    seed().commit();
    const auto ask = report::ReportPreview::askPdfPath;
    for (const bool contracts : {false, true}) {
        // Each pass writes a file of its own, so the second cannot pass on the text of the first.
        const QString pdf = test::buildDir() + (contracts ? QStringLiteral("/frmWPI_druk_umowy.pdf") : QStringLiteral("/frmWPI_druk_zadania.pdf"));
        QFile::remove(pdf);
        report::ReportPreview::askPdfPath = [pdf](QWidget*, const QString&) { return pdf; };
        WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
            hands::Activate(f);
            hands::ChooseTab(f.pcWPF, contracts ? f.tabG3 : f.tabG1);
            hands::Click(f.sbtnUstawWydruk);
            // The box is off when the window opens, and the figure looked for below has its
            // decimals, so it must be switched on in each pass.
            hands::Click(f.cbxGrosze);
            WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
                hands::Click(p.pdfButton());
                p.close();
            });
            hands::Click(f.sbtnDrukuj);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(r, QStringLiteral("2011"), true), core::TDispatcher::Result::Done);
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Budowa drogi"))) << contracts << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("3 100,00"))) << (contracts ? "on \"Umowy\"" : "on \"Dochody/Wydatki\"") << "\n"
                                                              << text.toStdString();
    }
    report::ReportPreview::askPdfPath = ask;
}

// Up to 2010 the list shows the chosen programme's tasks, every task ("Wszystkie") or those
// without a programme, its programme's id empty or 0 ("Bez programu WPI"); the current task's
// description shows under the list.
TEST_F(WpiWindow, UpTo2010EveryTaskAndTheTasksWithoutAProgrammeAreListed)
{
    const int programme = test::AddInvestmentProgramme(seed(), QStringLiteral("P1"), QDate(2010, 1, 1), QDate(2012, 12, 31));
    test::TaskSpec t;
    t.idJb = seeded.unitAll;
    t.statusWpi = 1;
    t.dataOd = QDate(2010, 1, 1);
    t.dataDo = QDate(2011, 12, 31);
    const struct {
        const char* kod;
        int idProg;     // 0: none (null)
        bool zero;      // ID_PROG 0 instead of null
    } tasks[] = {{"WPI-A", programme, false}, {"WPI-B", 0, false}, {"WPI-C", 0, true}};
    for (const auto& k : tasks) {
        // One spec serves all three tasks; only the code, name and programme change from pass to
        // pass, and the unit, status and dates stay as set above.
        t.kod = QLatin1String(k.kod);
        t.nazwa = QStringLiteral("Zadanie ") + QLatin1String(k.kod);
        t.idProg = k.idProg;
        const int id = test::AddTask(seed(), t);
        // A programme id of 0 in the spec stands for none and is stored as null, so a literal 0
        // can only be put in by a separate update. Both forms must count as "no programme".
        if (k.zero) seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET ID_PROG = 0 WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), id}});
    }
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET OPIS = 'Zadanie poza programami' WHERE KOD_Z = 'WPI-B'"));
    seed().commit();
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        ASSERT_EQ(f.windowTitle(), QStringLiteral("WPI"));
        // Reads the codes from the model in the order shown, so the comparisons below check the
        // order of the list as well as its content. Padding is trimmed before comparing.
        const auto codes = [&f] {
            QStringList out;
            for (int r = 0; r < f.gridLista->model()->rowCount(); ++r) out << f.gridLista->model()->index(r, 1).data().toString().trimmed();
            return out;
        };
        const struct {
            QRadioButton* choice;
            QStringList listed;
        } cases[] = {
            {f.rbtnZadWszystkie, {QStringLiteral("WPI-A"), QStringLiteral("WPI-B"), QStringLiteral("WPI-C")}},
            {f.rbtnZadBProg, {QStringLiteral("WPI-B"), QStringLiteral("WPI-C")}},
            {f.rbtnZadZProg, {QStringLiteral("WPI-A")}},
        };
        // The last case is also the state on opening, so it is checked before any button is
        // clicked. The loop then starts with another choice, and its final click has to bring this
        // list back.
        EXPECT_EQ(codes(), cases[2].listed) << "the programme's tasks at first";
        for (const auto& c : cases) {
            hands::Click(c.choice);
            EXPECT_EQ(codes(), c.listed) << c.choice->text().toStdString();
        }
        hands::Click(f.rbtnZadBProg);
        // Row 0 of the list without a programme is WPI-B, the only one of the three tasks given a
        // description.
        hands::ClickRow(f.gridLista, 0);
        EXPECT_EQ(f.edKodZ->text(), QStringLiteral("WPI-B"));
        ASSERT_TRUE(f.edOpisWPI->isVisible());
        EXPECT_EQ(f.edOpisWPI->toPlainText(), QStringLiteral("Zadanie poza programami"));
        EXPECT_TRUE(f.edOpisWPI->isReadOnly());
        hands::Screenshot(f, "frmWPI_lista_wpi.png");
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(0, QStringLiteral("2010")), core::TDispatcher::Result::Done);
}

// The prints of both modes as a reader sees them: no caption, title or figure is cut by its box
// ("Lata realizacji", "Wartość kosztorysowa", "Źródła finansowania" among them), in each layout the
// options choose and in the smallest and largest font size offered.
TEST_F(WpiWindow, ThePrintsShowTheirCaptionsAndFiguresWhole)
{
    // The investment plan of 2010: a task of a programme with its limits and costs.
    const int programme = test::AddInvestmentProgramme(seed(), QStringLiteral("P1"), QDate(2010, 1, 1), QDate(2012, 12, 31));
    test::TaskSpec t;
    t.idJb = seeded.unitAll;
    t.statusWpi = 1;
    t.kod = QStringLiteral("WPI-A");
    // A long name with Polish letters and a dash, and amounts in the millions, show up boxes that
    // short sample values would fit into anyway.
    t.nazwa = QStringLiteral("Przebudowa drogi gminnej Zielona Łąka – Dąbrówka");
    t.idProg = programme;
    t.dataOd = QDate(2009, 3, 1);
    t.dataDo = QDate(2012, 10, 31);
    const int wpi = test::AddTask(seed(), t);
    estimate(wpi, 5936000);
    const int pb = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 12), 1, QStringLiteral("XL/1/2010")});
    // The row of 2009 is the cost already borne and carries no resolution; the limits of 2010 and
    // 2011 hang on the resolution just added.
    row(wpi, QStringLiteral("U"), QStringLiteral("2009"), zf, 240000, 0, 0, QStringLiteral("2010"));
    row(wpi, QStringLiteral("P"), QStringLiteral("2010"), zf, 1700000, pb, 0, QStringLiteral("2010"));
    row(wpi, QStringLiteral("P"), QStringLiteral("2011"), zf, 2456000, pb, 0, QStringLiteral("2010"));
    // The undertakings of 2011: the fixture's road with its limits.
    row(zad, QStringLiteral("P"), QStringLiteral("2012"), zf, 1500000, adopted);
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_WPF = (SELECT ID FROM PB_S_TYPY_WPF WHERE KOD = 'zad.inw.') WHERE ID_ZADANIA = :Z"),
                   {{QStringLiteral("Z"), zad}});
    seed().commit();
    const struct {
        const char* name;
        const char* year;
        bool programmes;  // "Programy WPI"
        bool klasB;       // "Klasyfikację budżetową"
        bool grosze;      // "Kwoty z groszami"
        const char* size; // the font size chosen
    } cases[] = {
        {"WPI_1", "2011", false, false, true, "8"},
        {"WPI_1 in 10 points", "2011", false, false, false, "10"},
        {"WPI zadania", "2010", false, false, true, "8"},
        {"WPI zadania z klasyfikacją", "2010", false, true, false, "8"},
        {"WPI zadania z klasyfikacją in 10 points", "2010", false, true, false, "10"},
        {"WPI programy", "2010", true, false, true, "8"},
        {"WPI programy in 10 points", "2010", true, false, true, "10"},
    };
    for (const auto& c : cases) {
        // Both are set afresh for each case, so a result from the case before cannot carry over.
        QStringList cut;
        bool printed = false;
        WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
            hands::Activate(f);
            // Only the window up to 2010 needs this choice; it lists all tasks whether or not they
            // have a programme.
            if (QLatin1String(c.year) == QLatin1String("2010")) hands::Click(f.rbtnZadWszystkie);
            hands::Click(f.sbtnUstawWydruk);
            hands::Click(c.programmes ? f.rbtnP : f.rbtnZ);
            // A click toggles the box, so it is made only where the state differs from the one
            // wanted. In the programme cases klasB is false and the box starts unchecked, so the
            // box that rbtnP disables is not clicked.
            if (f.cbxK->isChecked() != c.klasB) hands::Click(f.cbxK);
            if (f.cbxGrosze->isChecked() != c.grosze) hands::Click(f.cbxGrosze);
            hands::TypeIntoList(f.cmbFSize, QLatin1String(c.size));
            EXPECT_EQ(f.cmbFSize->currentText(), QLatin1String(c.size));
            WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
                printed = true;
                // The prepared pages are examined directly, without a PDF, and before the preview
                // is closed. The result is a list of the cut texts, which the failure message
                // prints.
                cut = CutReportTexts(p.report().Prepared());
                p.close();
            });
            hands::Click(f.sbtnDrukuj);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(0, QLatin1String(c.year)), core::TDispatcher::Result::Done) << c.name;
        // Without this check a print that never reached the preview would leave the list of cut
        // texts empty and pass. The messages recorded in dialogs tell why it did not open.
        EXPECT_TRUE(printed) << c.name << ": " << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(cut.isEmpty()) << c.name << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
        closeMainModule();
    }
}

// The investment plan print up to 2010: its year columns stand in the order of the years, also when
// the first task plans later years than the one after it.
TEST_F(WpiWindow, TheYearColumnsOfThePlanUpTo2010StandInOrder)
{
    const int pb = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 12), 1, QStringLiteral("XL/1/2010")});
    test::TaskSpec t;
    t.idJb = seeded.unitAll;
    t.statusWpi = 1;
    t.kod = QStringLiteral("WPI-A");
    t.nazwa = QStringLiteral("Kanalizacja");
    t.dataOd = QDate(2010, 1, 1);
    t.dataDo = QDate(2013, 12, 31);
    const int first = test::AddTask(seed(), t);
    t.kod = QStringLiteral("WPI-B");
    t.nazwa = QStringLiteral("Świetlica");
    const int second = test::AddTask(seed(), t);
    // The order of the ids matters here: the task with the later year 2013 must be the earlier
    // one, or the test would not show the case it is about.
    ASSERT_LT(first, second);
    // The first task brings 2010 and 2013, the second 2011 and 2012. Columns added as the rows are
    // met would read 2010, 2013, 2011, 2012; the print must show 2010, 2011, 2012, 2013.
    row(first, QStringLiteral("P"), QStringLiteral("2010"), zf, 100000, pb, 0, QStringLiteral("2010"));
    row(first, QStringLiteral("P"), QStringLiteral("2013"), zf, 300000, pb, 0, QStringLiteral("2010"));
    row(second, QStringLiteral("P"), QStringLiteral("2011"), zf, 200000, pb, 0, QStringLiteral("2010"));
    row(second, QStringLiteral("P"), QStringLiteral("2012"), zf, 50000, pb, 0, QStringLiteral("2010"));
    // The years the plan rows of the tasks bring, from the budget year on, in order.
    QStringList years;
    {
        // The expected titles come from the database, built with "|" where the report breaks the
        // line. ROK is compared and sorted as text, which for years of four digits is also their
        // order in time.
        db::Statement q(seed(), QStringLiteral("SELECT DISTINCT k.ROK FROM PB_ZADANIA_K k JOIN PB_ZADANIA z ON z.ID_ZADANIA = k.ID_ZADANIA"
                                               " WHERE z.STATUS_WPI = 1 AND k.ROK >= '2010' AND k.ID_UCHWALY > 0 AND k.IDD = 0"
                                               " AND k.RODZAJ IN ('P', 'Z') ORDER BY k.ROK"));
        q.execute();
        while (q.next()) years << QStringLiteral("Planowane nakłady|na %1 r.").arg(q.value(0).toString().trimmed());
    }
    // Makes sure that the four seeded years, and no others, are expected; two empty lists would
    // otherwise compare as equal.
    ASSERT_EQ(years.size(), 4);
    QStringList columns;
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Activate(f);
        hands::Click(f.rbtnZadWszystkie);
        // The print would take the tasks of today's date alone.
        if (f.cbRokB->isChecked()) hands::Click(f.cbRokB);
        WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
            // The column titles of the table, page by page, left to right.
            const report::PreparedReport& r = p.report().Prepared();
            for (size_t page = 0; page < r.pages.size(); ++page) {
                // Pointers into the prepared pages, good only while the preview holds its report,
                // so the titles are copied into columns before p.close().
                std::vector<const report::PreparedItem*> titles;
                for (const report::PreparedItem& it : r.pages[page].items)
                    if (it.kind == report::PreparedItem::Text && it.text.startsWith(QStringLiteral("Planowane nakłady"))) titles.push_back(&it);
                // The items of a page need not be stored from left to right, so they are sorted by
                // their left edge to get the order a reader sees.
                std::stable_sort(titles.begin(), titles.end(),
                                 [](const report::PreparedItem* a, const report::PreparedItem* b) { return a->rect.left() < b->rect.left(); });
                for (const report::PreparedItem* it : titles) {
                    const QString title = QString(it->text).replace(QLatin1Char('\n'), QLatin1Char('|'));
                    // A table that runs over several pages repeats its column titles; only the
                    // first appearance counts. Columns that first appear on a later page are added
                    // after those of the earlier ones.
                    if (!columns.contains(title)) columns << title;
                }
            }
            p.close();
        });
        hands::Click(f.sbtnDrukuj);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(0, QStringLiteral("2010")), core::TDispatcher::Result::Done);
    EXPECT_EQ(columns, years);
}

// Without the template in the report folder the print names the file and shows no preview.
TEST_F(WpiWindow, DrukujWithoutTheTemplateNamesTheFile)
{
    start(QStringLiteral("2011"));
    QTemporaryDir empty;
    // Replaces the context after start, keeping the main module but pointing the report folder at
    // an empty directory. The callback holds a reference to that directory object, which lives
    // until the end of the test.
    SetWpiContext({[this] { return dm.get(); }, [] { return false; }, [&empty] { return empty.path(); }});
    WhenModalShown<TfrmWPI>([&](TfrmWPI& f) {
        hands::Click(f.sbtnDrukuj);
        // Exactly one message, and no callback for a preview is registered here, as none may open.
        // The window itself stays usable and is closed in the ordinary way.
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_EQ(dialogs.texts().front(), QStringLiteral("Brak szablonu wydruku: ") + QDir(empty.path()).filePath(QStringLiteral("WPI_1.fr3")));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(r), core::TDispatcher::Result::Done);
}

// The callback for the main module gives null, so the command has nothing to open its tables with.
// It must report that and leave no investment module behind.
TEST_F(WpiWindow, WithoutTheModuleTheCommandShowsItsMessageAndOpensNothing)
{
    start(QStringLiteral("2011"));
    SetWpiContext({[] { return static_cast<core::TdtmMain*>(nullptr); }, [] { return false; }});
    // The test builds its own registry and dispatcher and registers only the investment command,
    // so the click goes the way of a menu item without the fixture's helper. The registry is
    // declared first and so outlives the dispatcher made from it.
    core::TCommandRegistry registry;
    RegisterWPI(registry);
    core::TDispatcher dispatcher(registry, host);
    // The result is Done although nothing was opened: the command was found and ran, and the
    // failure is told by the message alone.
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_WPI")), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmWPI]")});
    EXPECT_EQ(dtmWPI(), nullptr);
}

}  // namespace
}  // namespace tarvo::multiyear
