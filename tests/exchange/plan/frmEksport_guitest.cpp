// "Eksport planu" opened by "Wyślij plan" and used through its widgets: the unit tab's road to a
// file chosen in the save dialog and read back as a plan file; the organ tab's road to a Bestia
// document.
#include "../ExchangeTestFiles.h"
#include "../PlanExportPlace.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/Resolutions.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/Exchange.h"
#include "exchange/plan/frmEksport.h"
#include "exchange/transfer/JobList.h"
#include "platform/ui/DataWidgets.h"
#include "support/FileBytes.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/UnitPlanFixture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

void picture(QWidget& w, const char* name)
{
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
}

// The save dialog answered by typing the path into its name field and pressing Enter.
void typeIntoSaveDialog(const QString& path, QString* title)
{
    test::WhenModalReady<QFileDialog>([path, title](QFileDialog& d) {
        if (title) *title = d.windowTitle();
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, path);
        // The first Enter closes the name completer's list, the second saves.
        QTest::keyClick(name, Qt::Key_Return);
        if (d.isVisible()) QTest::keyClick(name, Qt::Key_Return);
    });
}

void clickTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

}  // namespace

class EksportWindow : public test::UnitPlanDbFixture {
protected:
    core::TDispatcher::Result command(test::ExportPlace& place)
    {
        RegisterExchangeOpeners(registry, {[this] { return dm.get(); }, [&place] { return &place.params; },
                                           [] { return QStringLiteral("JAN"); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QStringLiteral("MMb_export"));
    }
    // Opens the window on the project with `unitUpdate` applied to the units, chooses unit JB10 on
    // page 1 by typing its code and hands the window to `onUnitChosen`, then cancels it.
    void onUnitJB10(const QString& unitUpdate, const std::function<void(TfrmEksport&)>& onUnitChosen)
    {
        seed().execute(unitUpdate);
        seed().commit();
        test::ExportPlace place(false);
        start(plan.project);
        bool reached = false;
        test::WhenModalShown<TfrmEksport>([&](TfrmEksport& f) {
            QTest::mouseClick(f.btnDalej, Qt::LeftButton);
            f.cbJednostka->setFocus();
            QTest::keyClicks(f.cbJednostka, QStringLiteral("JB10"));
            onUnitChosen(f);
            reached = true;
            QTest::mouseClick(f.btnAnuluj, Qt::LeftButton);
        });
        EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
        EXPECT_TRUE(reached);
    }
    core::TCommandRegistry registry;
    test::OpenDispatchHost host;
};

TEST_F(EksportWindow, TheUnitTabsRoadWritesTheChosenPlanIntoTheFileTypedInTheSaveDialog)
{
    test::ExportPlace place(false);
    start(plan.project);
    const QString target = place.dir.filePath(QStringLiteral("plan_jb10"));
    QString saveTitle;
    bool reached = false;
    test::WhenModalShown<TfrmEksport>([&](TfrmEksport& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Eksport planu"));
        EXPECT_EQ(f.lblCaption->text(), QStringLiteral("Informacje wstępne"));
        EXPECT_FALSE(f.btnWstecz->isEnabled());
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.lblCaption->text(), QStringLiteral("Wybór okresu i jednostki"));
        EXPECT_TRUE(f.rbWybranyPlan->isChecked());
        EXPECT_TRUE(f.rbWewn->isChecked());
        EXPECT_TRUE(f.pnlJednostka->isVisible());
        // The unit chosen by typing its code into the focused list.
        f.cbJednostka->setFocus();
        QTest::keyClicks(f.cbJednostka, QStringLiteral("JB10"));
        EXPECT_TRUE(f.cbJednostka->currentText().startsWith(QStringLiteral("JB10"))) << f.cbJednostka->currentText().toStdString();
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.lblCaption->text(), QStringLiteral("Dostępne plany budżetowe"));
        ASSERT_EQ(f.grdPlany->rowCount(), 2);
        EXPECT_FALSE(f.pnlZaznacz->isVisible());
        // Nothing ticked: the page stays and says what is missing.
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.pages->currentIndex(), kPagePlans);
        EXPECT_EQ(dialogs.texts(), QStringList{kNoPlanTicked});
        // The first version ticked with the space key.
        f.grdPlany->setFocus();
        f.grdPlany->setCurrentCell(0, 0);
        QTest::keyClick(f.grdPlany->viewport(), Qt::Key_Space);
        if (f.grdPlany->item(0, 0)->checkState() != Qt::Checked) QTest::keyClick(f.grdPlany, Qt::Key_Space);
        EXPECT_EQ(f.grdPlany->item(0, 0)->checkState(), Qt::Checked);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.lblCaption->text(), QStringLiteral("Podsumowanie"));
        EXPECT_EQ(f.btnDalej->text(), QStringLiteral("&Eksportuj"));
        EXPECT_TRUE(f.memPodsumowanie->toPlainText().contains(QStringLiteral("ID wersji: ") + QString::number(plan.projectV1)));
        // The type of the document: the resolution's kind as the resolution list shows it.
        const QString typ = core::UchwalaTypText(committed(QStringLiteral("SELECT TYPSPR FROM PB_UCHWALY WHERE ID_UCHWALY = :U"),
                                                           {{QStringLiteral("U"), plan.project}})
                                                     .toString(),
                                                 committed(QStringLiteral("SELECT PODTYP FROM PB_UCHWALY WHERE ID_UCHWALY = :U"),
                                                           {{QStringLiteral("U"), plan.project}}),
                                                 false);
        EXPECT_FALSE(typ.trimmed().isEmpty());
        EXPECT_TRUE(f.memPodsumowanie->toPlainText().split(QLatin1Char('\n')).contains(QStringLiteral("Typ dokumentu: ") + typ))
            << f.memPodsumowanie->toPlainText().toStdString();
        picture(f, "frmEksport.png");
        // Back and forth keep the tick.
        QTest::mouseClick(f.btnWstecz, Qt::LeftButton);
        EXPECT_EQ(f.pages->currentIndex(), kPagePlans);
        EXPECT_EQ(f.grdPlany->item(0, 0)->checkState(), Qt::Checked);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        typeIntoSaveDialog(target, &saveTitle);
        reached = true;
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_TRUE(reached);
    EXPECT_EQ(saveTitle, kPlanSaveTitle);
    // The chosen plan went where the save dialog put it: no "Wyeksportowano!" after it.
    EXPECT_EQ(dialogs.texts(), QStringList{kNoPlanTicked});
    ASSERT_TRUE(QFile::exists(target + QStringLiteral(".xml")));
    const test::FileContents c = test::readPlanFile(target + QStringLiteral(".xml"));
    EXPECT_EQ(c.unitCode, QStringLiteral("JB10"));
    EXPECT_EQ(c.versions, QList<int>{plan.projectV1});
}

// The plan file's header is dated when the window opened, whatever the moment it is written at
// (here a clock moved on to the next year once the window shows).
TEST_F(EksportWindow, ThePlanHeaderIsDatedWhenTheWindowOpened)
{
    test::ExportPlace place(false);
    start(plan.project);
    const QString target = place.dir.filePath(QStringLiteral("plan_jb10.xml"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime written(QDate(before.date().year() + 1, 1, 2), QTime(8, 0));
    test::WhenModalShown<TfrmEksport>([&](TfrmEksport& f) {
        f.Controller().Clock = [&] { return written; };
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        f.cbJednostka->setFocus();
        QTest::keyClicks(f.cbJednostka, QStringLiteral("JB10"));
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        ASSERT_EQ(f.pages->currentIndex(), kPagePlans);
        f.grdPlany->setFocus();
        f.grdPlany->setCurrentCell(0, 0);
        QTest::keyClick(f.grdPlany->viewport(), Qt::Key_Space);
        if (f.grdPlany->item(0, 0)->checkState() != Qt::Checked) QTest::keyClick(f.grdPlany, Qt::Key_Space);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Podsumowanie"));
        typeIntoSaveDialog(target, nullptr);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_TRUE(QFile::exists(target));
    const QDateTime dated = test::readPlanFile(target).dataWykonania;
    EXPECT_TRUE(dated >= before && dated <= after) << dated.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(test::PacketStamps(test::readFileBytes(target)).value(0), written.toString(Qt::ISODateWithMs));
}

TEST_F(EksportWindow, TheOrganTabsRoadWritesABestiaDocument)
{
    test::ExportPlace place(false);
    start(plan.budget);
    const QString target = place.dir.filePath(QStringLiteral("Bestia/budzet.xml"));
    QDir().mkpath(place.dir.filePath(QStringLiteral("Bestia")));
    QString saveTitle;
    test::WhenModalShown<TfrmEksport>([&](TfrmEksport& f) {
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        clickTab(f.tabs, 1);
        EXPECT_EQ(f.tabs->currentIndex(), 1);
        EXPECT_TRUE(f.rbBestia->isChecked());
        EXPECT_FALSE(f.cbJednostka->isEnabled());
        EXPECT_TRUE(f.rbWszystkieJ->isChecked());
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.lblCaption->text(), QStringLiteral("Dostępne plany JST"));
        ASSERT_EQ(f.grdBudzetO->rowCount(), 1);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.lblCaption->text(), QStringLiteral("Dane do eksportu do Bestii"));
        EXPECT_EQ(f.cbKategoria->currentText(), QStringLiteral("ProjektBudzetu"));
        EXPECT_EQ(f.cbOrgan->currentText(), QStringLiteral("Rada"));
        EXPECT_EQ(f.edRok->text(), QStringLiteral("2011"));
        // The number typed anew; the category chosen by keys.
        f.edNumer->setFocus();
        f.edNumer->selectAll();
        QTest::keyClicks(f.edNumer, QStringLiteral("XV/12"));
        f.cbKategoria->setFocus();
        QTest::keyClicks(f.cbKategoria, QStringLiteral("UchwalaB"));
        EXPECT_EQ(f.cbKategoria->currentText(), QStringLiteral("UchwalaBudzetowa"));
        // Each date typed whole over one whose month is shorter (from its day, from its year),
        // "Dalej" pressed straight after: the wizard goes on with the dates typed.
        test::hands::Activate(f);
        f.deDataWejscia->setDate(QDate(2011, 9, 30));
        test::hands::PutCursorInDate(f.deDataWejscia, test::hands::DatePart::Day);
        QTest::keyClicks(f.deDataWejscia, QStringLiteral("31.10.2011"));
        f.deDataPodjecia->setDate(QDate(2011, 2, 28));
        test::hands::PutCursorInDate(f.deDataPodjecia, test::hands::DatePart::Year);
        QTest::keyClicks(f.deDataPodjecia, QStringLiteral("31.03.2011"));
        EXPECT_EQ(f.deDataWejscia->text(), QStringLiteral("31.10.2011"));
        EXPECT_EQ(f.deDataPodjecia->text(), QStringLiteral("31.03.2011"));
        picture(f, "frmEksport_bestia.png");
        test::hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblCaption->text(), QStringLiteral("Podsumowanie"));
        EXPECT_TRUE(f.memPodsumowanie->toPlainText().contains(QStringLiteral("Wersja dokumentu: 1")));
        typeIntoSaveDialog(target, &saveTitle);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_EQ(saveTitle, kBestiaSaveTitle);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    const QByteArray doc = test::readFileBytes(target);
    EXPECT_TRUE(doc.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(doc.contains("<Kategoria>UchwalaBudzetowa</Kategoria>"));
    EXPECT_TRUE(doc.contains("<Numer>XV/12</Numer>"));
    EXPECT_TRUE(doc.contains("<DataWejscia>2011-10-31</DataWejscia>"));
    EXPECT_TRUE(doc.contains("<DataPodjecia>2011-03-31</DataPodjecia>"));
    EXPECT_TRUE(doc.contains("<Rozdzial>60016</Rozdzial>"));
    EXPECT_EQ(ReadJobListLines(place.main + kJobListName), QStringList{target});
}

// Page 1 names the chosen unit's identifiers, its REGON2 among them.
// "Wszystkie plany" without the transfer: the ticked units' files written into the exchange tree,
// and "Wyeksportowano!" (an information) said once they all are.
TEST_F(EksportWindow, AllPlansWithoutTheTransferSayWyeksportowano)
{
    test::ExportPlace place(false);
    start(plan.project);
    test::WhenModalShown<TfrmEksport>([&](TfrmEksport& f) {
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        tarvo::test::hands::Click(f.rbWszystkiePlany);
        ASSERT_TRUE(f.rbWszystkiePlany->isChecked());
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        ASSERT_EQ(f.pages->currentIndex(), kPagePlans);
        tarvo::test::hands::Click(f.btnZaznacz);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        ASSERT_EQ(f.lblCaption->text(), QStringLiteral("Podsumowanie"));
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{kExported});
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::DialogKind::Information);
    // A file for every plan version of the resolution the list offered.
    EXPECT_EQ(place.filesUnder(place.exportDir()).size(),
              committed(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_UCHWALY = :U AND STATUS <> 10"), {{QStringLiteral("U"), plan.project}})
                  .toInt());
}

TEST_F(EksportWindow, PageOneNamesTheChosenUnitsIdentifiersWithItsRegon2)
{
    onUnitJB10(QStringLiteral("UPDATE PB_S_JB SET REGON = '670223523', REGON2 = '00017', WK = '14', PK = '01', GK = '02', GT = '3',"
                              " PT = '0' WHERE KOD_JB = 'JB10'"),
               [](TfrmEksport& f) {
                   EXPECT_EQ(f.lblJednostka->text(), QStringLiteral("REGON: 670223523   REGON2: 00017   WK: 14  PK: 01  GK: 02  GT: 3  PT: 0"));
               });
}

// The plan list shows the units' names whole, as long as a school's full name is.
TEST_F(EksportWindow, ThePlanListShowsTheUnitsNamesWhole)
{
    onUnitJB10(QStringLiteral("UPDATE PB_S_JB SET NAZWA = 'Szkoła Podstawowa im. Jana Kochanowskiego w Dąbrówce' WHERE KOD_JB = 'JB10'"),
               [](TfrmEksport& f) {
                   QTest::mouseClick(f.btnDalej, Qt::LeftButton);
                   ASSERT_EQ(f.pages->currentIndex(), kPagePlans);
                   ASSERT_EQ(f.grdPlany->rowCount(), 2);
                   EXPECT_EQ(test::WindowFaults(&f, 60).join(QLatin1Char('\n')).toStdString(), "");
                   picture(f, "frmEksport_plany.png");
               });
}

// A unit without a plan in the resolution: its list is empty, and "Dalej" says so rather than
// asking for a tick.
TEST_F(EksportWindow, APlanListWithNothingToTickSaysSoOnDalej)
{
    test::ExportPlace place(false);
    start(plan.project);
    bool reached = false;
    test::WhenModalShown<TfrmEksport>([&](TfrmEksport& f) {
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        f.cbJednostka->setFocus();
        QTest::keyClicks(f.cbJednostka, QStringLiteral("JB12"));
        ASSERT_TRUE(f.cbJednostka->currentText().startsWith(QStringLiteral("JB12"))) << f.cbJednostka->currentText().toStdString();
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        ASSERT_EQ(f.pages->currentIndex(), kPagePlans);
        EXPECT_EQ(f.grdPlany->rowCount(), 0);
        QTest::mouseClick(f.btnDalej, Qt::LeftButton);
        EXPECT_EQ(f.pages->currentIndex(), kPagePlans);
        reached = true;
        QTest::mouseClick(f.btnAnuluj, Qt::LeftButton);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_TRUE(reached);
    EXPECT_EQ(dialogs.texts(), QStringList{kNoPlansOfUnit});
}
