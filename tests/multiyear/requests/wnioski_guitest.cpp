// The requests window opened through the main menu's command and driven through its widgets: a new
// request, a new task with a source typed into the editor, the texts' formatting kept through an edit,
// the read-only states, the refused close, approval through its button, the unit search, the request
// colours and the print's text.

#include "multiyear/requests/WnioskiFixture.h"
#include "multiyear/requests/WnioskiPrint.h"
#include "multiyear/requests/WnioskiRules.h"
#include "multiyear/requests/frmWnioskiWPI.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/Picture.h"
#include "support/Desks.h"
#include "support/TestDatabase.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "core/editor/RichEdytor.h"
#include "dictionaries/tasks/ZadaniaRules.h"
#include "platform/data/LoadedRows.h"
#include "core/editor/frmRichEditor.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "platform/text/Rtf.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/PendingEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace tarvo::multiyear {
namespace {

using namespace tarvo::test;

// Chooses `action` from the drop-down menu of `button`, as the hands do.
void ChooseFromMenu(QToolButton* button, QAction* action)
{
    QTimer::singleShot(0, [action] {
        for (int i = 0; i < 200 && !qobject_cast<QMenu*>(QApplication::activePopupWidget()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    hands::Click(button);
}

// A date typed whole over what the date editor shows, then the editor left.
void TypeDate(ui::DBDateEdit* editor, const QString& date)
{
    hands::Activate(*editor->window());
    hands::Click(editor);
    editor->selectAll();
    QTest::keyClicks(editor, date);
    QTest::keyClick(editor, Qt::Key_Tab);
}

// Clicks into a rich-text editor and moves to the end of its text.
void ToEndOf(core::TRichEdytor* editor)
{
    hands::Activate(*editor->window());
    hands::Click(editor->Tresc);
    QTest::keyClick(editor->Tresc, Qt::Key_End, Qt::ControlModifier);
}

class WnioskiWindow : public test_support::WnioskiFixture {
protected:
    core::TDispatcher::Result command()
    {
        core::TCommandRegistry registry;
        RegisterWnioskiWPI(registry, {[this] { return dm.get(); }, [this] { return canWrite; }, [this] { return today; }, {}});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QStringLiteral("MMb_WPIwski"));
    }
    void begin(const QString& year = QStringLiteral("2010"))
    {
        start(year);
        dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), seeded.resolutionPB);
    }
    // 2011, a year of the forecast, current with its forecast resolution.
    void beginForecastYear()
    {
        today = QDate(2011, 6, 15);
        const int resolution = forecastResolution();
        start(QStringLiteral("2011"));
        ASSERT_TRUE(dm->qryUchwalyWPF.Locate(QStringLiteral("ID_UCHWALY"), resolution));
    }
    // The forecast resolution of 2011, made once.
    int forecastResolution()
    {
        if (!forecastResolution_)
            forecastResolution_ = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PW"), 0, QDate(2011, 1, 20), 1, QStringLiteral("PW/2011")},
                                          QStringLiteral("PB_UCHWALY_N"));
        return forecastResolution_;
    }
    static int rowOf(ui::DataGrid* grid, const QString& field, const QVariant& v)
    {
        data::DataSet* ds = grid->tableModel()->dataSet();
        for (int i = 0; i < ds->RecordCount(); ++i)
            if (ds->ValueAt(i, ds->FieldByName(field).Index()).toString().trimmed() == v.toString()) return i;
        return -1;
    }
    void openRequest(TfrmWnioskiWPI& f, const QString& nr)
    {
        hands::ClickRow(f.gridJB, rowOf(f.gridJB, QStringLiteral("ID_JB"), seeded.unitAll));
        const int row = rowOf(f.gridWnioski, QStringLiteral("NR_W"), nr);
        ASSERT_GE(row, 0);
        hands::ClickRow(f.gridWnioski, row);
        hands::ClickRow(f.gridWnioski, row);  // the second click on the chosen request opens it
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
    }

    // "Wybierz zadanie do zmiany", the task's current version, "Nowa wersja zadania": the editor.
    void newVersionOf(TfrmWnioskiWPI& f, int task)
    {
        ChooseFromMenu(f.btnNoweZadanie, f.actWybierzZadanie);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabWersje);
        const int row = rowOf(f.gridWersje, QStringLiteral("ID_ZADANIA"), task);
        ASSERT_GE(row, 0);
        hands::ClickRow(f.gridWersje, row);
        hands::Click(f.btnNowaWersja);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
    }

    // Request "W/1" with an item of a new task "T1" whose plan of `rok` from source `zf` is
    // `kwota` under an adopted resolution of 2010; the request's id.
    int requestWithPlannedItem(int zf, const QString& rok, double kwota)
    {
        const int t = task(QStringLiteral("T1"));
        const int adopted = uchwala({QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 2), 1, QStringLiteral("0/2010")});
        plan(t, rok, zf, kwota, adopted);
        const int w = request(QStringLiteral("W/1"));
        item(w, t, QStringLiteral("+Z"), 2);
        return w;
    }

    // Request "W/1" opened on its one financing row, with the fields of "Zmień kwotę" open.
    void openChangeFields(TfrmWnioskiWPI& f)
    {
        hands::Activate(f);
        openRequest(f, QStringLiteral("W/1"));
        ASSERT_EQ(f.gridZrFin->rowCount(), 1);
        hands::ClickRow(f.gridZrFin, 0);
        hands::Click(f.btnZmienKwote);
        ASSERT_TRUE(f.edZwiekszenie->isVisible());
    }

    OpenDispatchHost host;
    int forecastResolution_ = 0;
};

TEST_F(WnioskiWindow, NewRequestAndNewTaskWithASourceTypedIn)
{
    const int zf = financingSource("ZF1");
    begin();
    dialogs.answer(ui::Button::Ok);
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Wnioski WPI"));
        // The editor's page is filled when first shown.
        EXPECT_EQ(f.lcTypWPF, nullptr);
        hands::ClickRow(f.gridJB, rowOf(f.gridJB, QStringLiteral("ID_JB"), seeded.unitAll));
        hands::Click(f.btnNowyWniosek);
        hands::TypeInto(f.edNumer, QStringLiteral("W/1"));
        QTest::keyClick(f.edNumer, Qt::Key_Return);  // Enter stores it like "OK"
        EXPECT_FALSE(f.bandNowy->isVisible());
        openRequest(f, QStringLiteral("W/1"));

        ChooseFromMenu(f.btnNoweZadanie, f.actNoweZadanie);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
        EXPECT_EQ(f.lblNaglowek->text(), QStringLiteral("Tworzenie nowego zadania"));
        EXPECT_FALSE(f.pgWnioski->isTabVisible(0));
        EXPECT_FALSE(f.lcTypWPF->isVisibleTo(&f));  // no multi-year type up to 2010
        hands::TypeInto(f.edKod, QStringLiteral("SZK/1"));
        hands::TypeInto(f.edNazwa->Tresc, QStringLiteral("Budowa drogi"));
        hands::TypeInto(f.edWartosc, QStringLiteral("500 tys"));
        TypeDate(f.edOd, QStringLiteral("01.01.2010"));
        TypeDate(f.edDo, QStringLiteral("31.12.2012"));
        hands::StepListTo(f.lcRodzaj, seeded.group10);
        // A cost estimate in words is not taken for a missing one: the editor stays with it.
        hands::Click(f.btnZapisz);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Wpisana wartość nie jest liczbą.")});
        EXPECT_EQ(f.edWartosc->text(), QStringLiteral("500 tys"));
        EXPECT_EQ(QApplication::focusWidget(), f.edWartosc);
        dialogs.clear();
        hands::TypeInto(f.edWartosc, QStringLiteral("500000"));
        // A source of the new task waits in memory for "Zapisz".
        hands::Click(f.btnDodajZrodlo);
        hands::TypeIntoList(f.cbRok, QStringLiteral("2010"));
        hands::StepListTo(f.lcZrodlo, zf);
        hands::TypeInto(f.edKwota, QStringLiteral("10"));
        hands::Click(f.btnFinOk);
        EXPECT_EQ(f.gridZrFin->rowCount(), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZF")), 0);
        hands::Screenshot(f, "frmWnioskiWPI_edycja.png");
        hands::Click(f.btnZapisz);
        // Back on the items with the new item chosen.
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
        EXPECT_TRUE(f.pgWnioski->isTabVisible(0));
        EXPECT_FALSE(f.pgWnioski->isTabVisible(3));
        EXPECT_EQ(f.gridPozycje->model()->index(0, 2).data().toString(), QStringLiteral("Nowe zadanie ze źr. finansowania"));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Nowe zadanie zostało zapisane we wniosku.")}) << dialogs.texts().join('|').toStdString();
    const int w = other(QStringLiteral("SELECT ID_WNIOSKU FROM PB_WNIOSKI_WPI WHERE NR_W = 'W/1'")).toInt();
    EXPECT_GT(w, 0);
    EXPECT_EQ(other(QStringLiteral("SELECT z.KOD_Z || '/' || p.STAT_KONTR || '/' || CAST(z.WARTOSC_K AS INTEGER) FROM PB_WNIOSKI_WPI_ZAD p"
                                   " JOIN PB_ZADANIA z ON z.ID_ZADANIA = p.ID_ZADANIA AND z.ID_UCHWALY = -p.ID_WNIOSKU WHERE p.ID_WNIOSKU = :W"),
                    {{"W", w}})
                  .toString()
                  .trimmed(),
              QStringLiteral("SZK/1/NZ+Z/500000"));
    // A name typed without formatting is stored as the plain text it is.
    EXPECT_EQ(other(QStringLiteral("SELECT NAZWA || '/' || DATA_OD || '/' || DATA_DO FROM PB_ZADANIA WHERE ID_UCHWALY = :U"), {{"U", -w}}).toString(),
              QStringLiteral("Budowa drogi/2010-01-01/2012-12-31"));

    // The task's period as the program writes dates, as the test's own reading of the task writes it.
    const QString period =
        other(QStringLiteral("SELECT LPAD(EXTRACT(DAY FROM DATA_OD), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM DATA_OD), 2, '0') || '.'"
                             " || EXTRACT(YEAR FROM DATA_OD) || '/' || LPAD(EXTRACT(DAY FROM DATA_DO), 2, '0') || '.'"
                             " || LPAD(EXTRACT(MONTH FROM DATA_DO), 2, '0') || '.' || EXTRACT(YEAR FROM DATA_DO) FROM PB_ZADANIA WHERE ID_UCHWALY = :U"),
              {{"U", -w}})
            .toString();
    EXPECT_EQ(period, QStringLiteral("01.01.2010/31.12.2012"));

    // The item again: a source added on the items page is stored at once.
    dialogs.clear();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        openRequest(f, QStringLiteral("W/1"));
        ASSERT_EQ(f.gridZrFin->rowCount(), 1);
        EXPECT_EQ(f.lblDataOd->text() + QLatin1Char('/') + f.lblDataDo->text(), period);
        hands::Click(f.btnDodajZrodlo);
        EXPECT_EQ(f.cbRok->count(), 3);  // 2010 to 2012
        hands::TypeIntoList(f.cbRok, QStringLiteral("2011"));
        hands::StepListTo(f.lcZrodlo, zf);
        hands::TypeInto(f.edKwota, QStringLiteral("0,00"));
        hands::Click(f.btnFinOk);  // a zero amount is missing
        hands::TypeInto(f.edKwota, QStringLiteral("25 zl"));
        hands::Click(f.btnFinOk);  // an amount in words is no number
        EXPECT_EQ(f.gridZrFin->rowCount(), 1);
        hands::TypeInto(f.edKwota, QStringLiteral("25"));
        hands::Click(f.btnFinOk);
        ASSERT_EQ(f.gridZrFin->rowCount(), 2);
        EXPECT_EQ(f.gridZrFin->item(1, 6)->text(), QStringLiteral("25,00"));
        EXPECT_EQ(f.lblLimity->text(), QStringLiteral("35,00"));
        hands::Screenshot(f, "frmWnioskiWPI.png");
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Rok, nazwa i kwota źródła finansowania są wymagane."),
                                            QStringLiteral("Wpisana wartość w polu \"Kwota\" nie jest liczbą: \"25 zl\".")}));
    EXPECT_EQ(other(QStringLiteral("SELECT LIST(ROK || '/' || CAST(KWOTA AS INTEGER), ' ') FROM (SELECT ROK, KWOTA FROM PB_WNIOSKI_WPI_ZF"
                                   " WHERE ID_WNIOSKU = :W ORDER BY ROK)"),
                    {{"W", w}})
                  .toString(),
              QStringLiteral("2010/10 2011/25"));
}

// The proposal's texts through the editor's rich-text controls: a formatted name typed on keeps its
// bold word, a plain goal made bold with the toolbar is stored as rich text, a description left alone
// stays as stored to the character; the end date typed into its date editor.
TEST_F(WnioskiWindow, TheTextsKeepTheirFormattingThroughAnEdit)
{
    const int t = task(QStringLiteral("T1"));
    const int w = request(QStringLiteral("R/1"));
    item(w, t, QStringLiteral("ZW"), 2);
    const auto rich = [](std::initializer_list<std::pair<const char*, bool>> runs) {
        text::RtfParagraph p;
        for (const auto& [text, bold] : runs) {
            text::RtfCharFormat f;
            f.bold = bold;
            p.append(QString::fromUtf8(text), f);
        }
        text::RtfDocument d;
        d.paragraphs.push_back(p);
        return text::writeRtf(d);
    };
    const QString nazwa = rich({{"Droga ", false}, {"gminna", true}, {" w Lesie", false}});
    const QString opis = rich({{"Opis ", false}, {"pogrubiony", true}});
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET NAZWA = :N, OPIS = :O, CEL = 'Cel zadania' WHERE ID_UCHWALY = :U"),
                   {{"N", nazwa}, {"O", opis}, {"U", -w}});
    seed().commit();
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        openRequest(f, QStringLiteral("R/1"));
        hands::Click(f.btnEdytujPozycje);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
        EXPECT_EQ(f.edNazwa->Tresc->toPlainText(), QStringLiteral("Droga gminna w Lesie"));
        EXPECT_EQ(f.edOd->date(), QDate(2009, 1, 1));
        ToEndOf(f.edNazwa);
        hands::KeyClicks(f.edNazwa->Tresc, QStringLiteral(" – etap II"));
        hands::ChooseTab(f.pgOpis, f.edCel);
        hands::Click(f.edCel->Tresc);
        QTest::keyClick(f.edCel->Tresc, Qt::Key_A, Qt::ControlModifier);
        hands::Click(f.edCel->btnBold);
        TypeDate(f.edDo, QStringLiteral("30.06.2013"));
        EXPECT_EQ(f.cbRok->count(), 4);  // 2010 to 2013
        hands::Screenshot(f, "frmWnioskiWPI_teksty.png");
        hands::Click(f.btnZapisz);
        EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    const auto stored = [&](const char* column) {
        return other(QStringLiteral("SELECT %1 FROM PB_ZADANIA WHERE ID_UCHWALY = :U").arg(QLatin1String(column)), {{"U", -w}}).toString();
    };
    const auto boldText = [](const QString& memo) {
        QString out;
        for (const auto& p : text::memoDocument(memo).paragraphs)
            for (const auto& r : p.runs)
                if (r.format.bold) out += r.text;
        return out;
    };
    const QString n = stored("NAZWA");
    EXPECT_TRUE(text::isRtf(n)) << n.toStdString();
    EXPECT_EQ(text::memoPlainText(n), QStringLiteral("Droga gminna w Lesie – etap II"));
    EXPECT_EQ(boldText(n), QStringLiteral("gminna"));
    EXPECT_EQ(stored("OPIS"), opis);
    const QString c = stored("CEL");
    EXPECT_TRUE(text::isRtf(c)) << c.toStdString();
    EXPECT_EQ(boldText(c), QStringLiteral("Cel zadania"));
    EXPECT_EQ(other(QStringLiteral("SELECT DATA_DO FROM PB_ZADANIA WHERE ID_UCHWALY = :U"), {{"U", -w}}).toDate(), QDate(2013, 6, 30));
    EXPECT_EQ(other(QStringLiteral("SELECT STAT_KONTR FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU = :W"), {{"W", w}}).toString().trimmed(),
              QStringLiteral("ZW"));
}

TEST_F(WnioskiWindow, EditingControlsFollowApprovalAndTheRight)
{
    const int t = task(QStringLiteral("T1"));
    const int approved = request(QStringLiteral("A/1"), 1, true);
    item(approved, t, QStringLiteral("ZW"), 2);
    const int working = request(QStringLiteral("R/1"));
    item(working, t, QStringLiteral("+Z"), 3);
    begin();
    const struct {
        const char* name;
        bool write;
        const char* nr;
        bool editable;
    } cases[] = {{"approved", true, "A/1", false}, {"working", true, "R/1", true}, {"working, read only", false, "R/1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canWrite = c.write;
        WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
            EXPECT_EQ(f.btnNowyWniosek->isEnabled(), c.write);
            openRequest(f, QLatin1String(c.nr));
            for (QWidget* w : {static_cast<QWidget*>(f.btnEdytujPozycje), static_cast<QWidget*>(f.btnUsunPozycje),
                               static_cast<QWidget*>(f.btnNoweZadanie), f.pnlZrFin})
                EXPECT_EQ(w->isVisible(), c.editable) << w->objectName().toStdString();
            EXPECT_TRUE(f.btnSzczegoly->isVisible());
            EXPECT_TRUE(f.btnDrukuj->isEnabled());
            hands::Click(f.btnSzczegoly);
            EXPECT_EQ(f.lblNaglowek->text(), QStringLiteral("Szczegóły pozycji wniosku"));
            EXPECT_FALSE(f.edKod->isEnabled());
            EXPECT_FALSE(f.btnZapisz->isVisible());
            EXPECT_EQ(f.btnAnulujEdycje->text(), QStringLiteral("OK"));
            hands::Click(f.btnAnulujEdycje);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    }
}

TEST_F(WnioskiWindow, ClosingIsRefusedWhileAnItemIsEditedAndApprovalGoesThroughItsButton)
{
    const int t = task(QStringLiteral("T1"));
    const int w = request(QStringLiteral("R/1"));
    item(w, t, QStringLiteral("ZW"), 2);
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        openRequest(f, QStringLiteral("R/1"));
        hands::Click(f.btnEdytujPozycje);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
        EXPECT_EQ(f.lblNaglowek->text(), QStringLiteral("Edycja pozycji wniosku"));
        // The symbol of a changed version stays; the name is marked as changed when it differs.
        EXPECT_FALSE(f.edKod->isEnabled());
        hands::TypeInto(f.edNazwa->Tresc, QStringLiteral("Inna nazwa"));
        hands::PressEscape(f);
        EXPECT_TRUE(f.isVisible());
        hands::Click(f.btnAnulujEdycje);
        hands::ChooseTab(f.pgWnioski, f.tabWnioski);
        ASSERT_TRUE(f.btnZatwierdz->isEnabled());
        hands::Click(f.btnZatwierdz);
        EXPECT_FALSE(f.btnZatwierdz->isEnabled());
        EXPECT_TRUE(f.btnWeryfikuj->isEnabled());
        EXPECT_TRUE(f.btnWlacz->isEnabled());
        hands::Click(f.btnZamknij);
    });
    dialogs.answer(ui::Button::Ok);
    dialogs.answer(ui::Button::Yes);
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Pozycja wniosku jest w stanie edycji. Aby wyjść zapisz lub anuluj zmiany."),
                                            QStringLiteral("Czy jesteś pewien, że chcesz zatwierdzić wybrany wniosek?")}));
    EXPECT_EQ(other(QStringLiteral("SELECT DATAZATW FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU=:W"), {{"W", w}}).toDate(), today);
    // The edit was cancelled: the name is as it was.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE NAZWA = 'Inna nazwa'")), 0);
}

TEST_F(WnioskiWindow, UnitSearchAndUnitsWithoutRequestsHidden)
{
    request(QStringLiteral("R/1"));
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        data::DataSet& jb = *f.gridJB->tableModel()->dataSet();
        const int units = jb.RecordCount();
        ASSERT_GT(units, 1);
        hands::TypeInto(f.edSzukajKod, QStringLiteral("JB02"));
        EXPECT_EQ(jb.FieldByName("ID_JB").AsInteger(), seeded.unitMarch05);
        EXPECT_TRUE(f.gridWnioski->tableModel()->dataSet()->IsEmpty());
        // the unit without requests keeps the requests page
        hands::ChooseTab(f.pgWnioski, f.tabPozycje);
        EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabWnioski);
        hands::Click(f.cbUkryj);
        EXPECT_EQ(jb.RecordCount(), 1);
        EXPECT_EQ(jb.FieldByName("ID_JB").AsInteger(), seeded.unitAll);
        hands::Click(f.cbUkryj);
        EXPECT_EQ(jb.RecordCount(), units);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

// The two searches over the units: each finds the first unit whose code or name begins with what is
// typed (letter case aside, Polish letters typed as such), clears the other search, and an emptied
// search goes back to the first unit.
TEST_F(WnioskiWindow, UnitSearchByCodeAndByName)
{
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        data::DataSet& jb = *f.gridJB->tableModel()->dataSet();
        jb.First();
        const int first = jb.FieldByName("ID_JB").AsInteger();
        const struct {
            const char* name;
            QLineEdit* edit;
            const char* typed;
            int unit;  // 0: the first unit
        } cases[] = {
            {"name", f.edSzukajNazwa, "Szkoła", seeded.unitMarch05},
            {"name in small letters", f.edSzukajNazwa, "urząd", seeded.unitAll},
            {"code", f.edSzukajKod, "JB02", seeded.unitMarch05},
            {"name after code", f.edSzukajNazwa, "Urz", seeded.unitAll},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QLineEdit* otherEdit = c.edit == f.edSzukajKod ? f.edSzukajNazwa : f.edSzukajKod;
            hands::Activate(f);
            hands::Click(c.edit);
            c.edit->selectAll();
            hands::KeyClicks(c.edit, QString::fromUtf8(c.typed));
            EXPECT_EQ(jb.FieldByName("ID_JB").AsInteger(), c.unit ? c.unit : first);
            EXPECT_TRUE(otherEdit->text().isEmpty());
        }
        // Emptied with the keys: back to the first unit.
        hands::Click(f.edSzukajNazwa);
        for (int i = 0; i < 3; ++i) QTest::keyClick(f.edSzukajNazwa, Qt::Key_Backspace);
        EXPECT_EQ(jb.FieldByName("ID_JB").AsInteger(), first);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

// The requests list with every status shown: included bold, rejected red, archived purple, verified
// green, working blue, approved in the grid's own colour.
TEST_F(WnioskiWindow, RequestRowsTakeTheirStatusColours)
{
    request(QStringLiteral("R/1"));
    request(QStringLiteral("R/2"), wsOpen, true);
    request(QStringLiteral("R/3"), wsOpen, true, true);
    request(QStringLiteral("R/4"), wsIncluded, true, true, seeded.resolutionPB);
    request(QStringLiteral("R/5"), wsRejected, true, true);
    request(QStringLiteral("R/6"), wsArchived);
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        hands::ClickRow(f.gridJB, rowOf(f.gridJB, QStringLiteral("ID_JB"), seeded.unitAll));
        hands::Click(f.cbWszystkie);
        const struct {
            const char* nr;
            QColor colour;  // invalid: the grid's own
            bool bold;
        } cases[] = {
            {"R/1", QColor(Qt::blue), false},  {"R/2", QColor(), false},         {"R/3", QColor(0, 128, 0), false},
            {"R/4", QColor(), true},           {"R/5", QColor(Qt::red), false}, {"R/6", QColor(128, 0, 128), false},
        };
        // The current row keeps its state's colour on a light background of its own (white on the
        // selection colour read poorly and hid the state); the others stand on the grid's own.
        const QColor light(204, 228, 247);
        for (const auto& current : cases) {
            hands::ClickRow(f.gridWnioski, rowOf(f.gridWnioski, QStringLiteral("NR_W"), QLatin1String(current.nr)));
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(current.nr) + " current, " + c.nr);
                const int row = rowOf(f.gridWnioski, QStringLiteral("NR_W"), QLatin1String(c.nr));
                ASSERT_GE(row, 0);
                const bool isCurrent = QLatin1String(c.nr) == QLatin1String(current.nr);
                const QModelIndex cell = f.gridWnioski->model()->index(row, 0);
                const QVariant colour = cell.data(Qt::ForegroundRole);
                EXPECT_EQ(colour.isValid() ? colour.value<QColor>() : QColor(),
                          c.colour.isValid() || !isCurrent ? c.colour : QColor(Qt::black));
                const QVariant background = cell.data(Qt::BackgroundRole);
                EXPECT_EQ(background.isValid() ? background.value<QColor>() : QColor(), isCurrent ? light : QColor());
                const QVariant font = cell.data(Qt::FontRole);
                EXPECT_EQ(font.isValid() && font.value<QFont>().bold(), c.bold);
            }
        }
        hands::Screenshot(f, "frmWnioskiWPI_kolory.png");
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

// "Edytuj" on the information page: the content goes through the shared rich-text editor window,
// its stored formatting kept and a word typed in bold added; the remarks' "Edytuj" and the
// content's are offered only with the right to write.
TEST_F(WnioskiWindow, TheRequestsTextsEditedInTheRichTextEditor)
{
    const int w = request(QStringLiteral("R/1"));
    text::RtfParagraph para;
    text::RtfCharFormat bold;
    bold.bold = true;
    para.append(QStringLiteral("Wniosek "), {});
    para.append(QStringLiteral("pilny"), bold);
    text::RtfDocument doc;
    doc.paragraphs.push_back(para);
    seed().execute(QStringLiteral("UPDATE PB_WNIOSKI_WPI SET TRESC_W = :T WHERE ID_WNIOSKU = :W"), {{"T", text::writeRtf(doc)}, {"W", w}});
    seed().commit();
    begin();
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read only");
        canWrite = write;
        WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
            hands::ClickRow(f.gridJB, rowOf(f.gridJB, QStringLiteral("ID_JB"), seeded.unitAll));
            hands::ClickRow(f.gridWnioski, rowOf(f.gridWnioski, QStringLiteral("NR_W"), QStringLiteral("R/1")));
            hands::ChooseTab(f.pgWnioski, f.tabInfo);
            EXPECT_EQ(f.txtTresc->toPlainText(), QStringLiteral("Wniosek pilny"));
            EXPECT_EQ(f.btnEdytujTresc->isEnabled(), write);
            EXPECT_EQ(f.btnEdytujUwagi->isEnabled(), write);
            if (write) {
                QTimer::singleShot(0, [] {
                    ASSERT_NE(core::frmRichEditor, nullptr);
                    core::TfrmRichEditor& e = *core::frmRichEditor;
                    EXPECT_EQ(e.windowTitle(), QStringLiteral("Edycja treści (uzasadnienia) wniosku"));
                    hands::Activate(e);
                    ui::DBRichEdit* text = e.rtfDBEdit->Tresc;
                    hands::Click(text);
                    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
                    hands::Click(e.rtfDBEdit->btnBold);  // ends the bold run
                    text->setFocus();
                    hands::KeyClicks(text, QStringLiteral(", dotyczy szkoły"));
                    hands::Click(e.btnSaveChanges);
                });
                hands::Click(f.btnEdytujTresc);
                EXPECT_EQ(f.txtTresc->toPlainText(), QStringLiteral("Wniosek pilny, dotyczy szkoły"));
            }
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    }
    const QString stored = other(QStringLiteral("SELECT TRESC_W FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU = :W"), {{"W", w}}).toString();
    std::vector<std::pair<QString, bool>> runs;
    for (const text::RtfParagraph& p : text::memoDocument(stored).paragraphs)
        for (const text::RtfRun& r : p.runs) runs.emplace_back(r.text, r.format.bold);
    EXPECT_EQ(runs, (std::vector<std::pair<QString, bool>>{{QStringLiteral("Wniosek "), false}, {QStringLiteral("pilny"), true},
                                                            {QStringLiteral(", dotyczy szkoły"), false}}));
}

// "Nowe zadanie" typed in and saved in a year of the investment plan and in a year of the forecast:
// the proposal's row holds STATUS_WPI 1 up to 2010 and 0 from 2011 (the column takes no empty value),
// with the multi-year type chosen there.
TEST_F(WnioskiWindow, ANewTaskIsSavedInEitherGenerationOfThePlan)
{
    const int typ = AddMultiYearTaskType(seed(), QStringLiteral("inwest"), QStringLiteral("Inwestycje"));
    const struct {
        const char* year;
        int typWpf;  // 0: no type offered
        const char* stored;  // STATUS_WPI/TYP_WPF
    } cases[] = {{"2010", 0, "1/"}, {"2011", typ, "0/inwest"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        const QString year = QLatin1String(c.year), nr = QStringLiteral("N/") + year;
        const int w = request(nr, wsOpen, false, false, 0, year);
        if (c.typWpf) beginForecastYear();
        else begin();
        dialogs.clear();
        WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
            openRequest(f, nr);
            ChooseFromMenu(f.btnNoweZadanie, f.actNoweZadanie);
            ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
            hands::TypeInto(f.edKod, QStringLiteral("NZ/") + year);
            hands::TypeInto(f.edNazwa->Tresc, QStringLiteral("Przebudowa ulicy Polnej"));
            hands::TypeInto(f.edWartosc, QStringLiteral("250000"));
            TypeDate(f.edOd, QStringLiteral("01.01.") + year);
            TypeDate(f.edDo, QStringLiteral("31.12.") + QString::number(year.toInt() + 2));
            hands::StepListTo(f.lcRodzaj, seeded.group10);
            EXPECT_EQ(f.lcTypWPF->isVisibleTo(&f), c.typWpf != 0);
            if (c.typWpf) hands::StepListTo(f.lcTypWPF, c.typWpf);
            hands::Click(f.btnZapisz);
            EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(), core::TDispatcher::Result::Done);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Nowe zadanie zostało zapisane we wniosku.")});
        EXPECT_EQ(other(QStringLiteral("SELECT z.STATUS_WPI || '/' || COALESCE(t.KOD, '') FROM PB_ZADANIA z LEFT JOIN PB_S_TYPY_WPF t"
                                       " ON t.ID = z.TYP_WPF WHERE z.ID_UCHWALY = :U"),
                        {{"U", -w}})
                      .toString()
                      .trimmed(),
                  QLatin1String(c.stored));
        closeMainModule();
    }
}

// "Nowa wersja zadania" of a forecast's task whose row holds what no list of the editor offers: an
// empty "Typ jedn." or "Typ", a programme valid no more, a multi-year type valid no more. Saved as
// it came it is no change; saved with a new name the proposal keeps every one of those values.
TEST_F(WnioskiWindow, ANewVersionKeepsWhatTheListsDoNotOffer)
{
    const int expired = AddInvestmentProgramme(seed(), QStringLiteral("P-OLD"), QDate(2001, 1, 1), QDate(2009, 12, 31));
    const int oldType = AddMultiYearTaskType(seed(), QStringLiteral("stary"), QStringLiteral("Stary typ"));
    seed().execute(QStringLiteral("UPDATE PB_S_TYPY_WPF SET DATA_DO = DATE '2009-12-31' WHERE ID = :T"), {{"T", oldType}});
    seed().commit();
    const struct {
        const char* name;
        const char* set;  // the task's columns as stored
        const char* stored;  // TYP_PG/RODZAJ/ID_PROG/TYP_WPF of the saved proposal ("-" for empty)
    } cases[] = {
        {"empty Typ jedn.", "TYP_PG = NULL", "-/M/-/T1"},
        {"empty Typ", "RODZAJ = NULL", "G/-/-/T2"},
        {"a programme valid no more", "ID_PROG = :P", "G/M/P-OLD/T3"},
        {"a multi-year type valid no more", "TYP_WPF = :T", "G/M/-/stary"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kod = QStringLiteral("T") + QString::number(++n), nr = QStringLiteral("V/") + QString::number(n);
        const int t = task(kod, true);
        seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET %1 WHERE ID_ZADANIA = :Z").arg(QLatin1String(c.set)),
                       {{"Z", t}, {"P", expired}, {"T", oldType}});
        seed().commit();
        const int w = request(nr, wsOpen, false, false, 0, QStringLiteral("2011"));
        beginForecastYear();
        dialogs.clear();
        WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
            openRequest(f, nr);
            newVersionOf(f, t);
            hands::Click(f.btnZapisz);  // nothing changed
            EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
            ToEndOf(f.edNazwa);
            hands::KeyClicks(f.edNazwa->Tresc, QStringLiteral(" - etap II"));
            hands::Click(f.btnZapisz);
            EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(), core::TDispatcher::Result::Done);
        EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Nie dokonano żadnych zmian w zadaniu !"),
                                                QStringLiteral("Nowa wersja zadania została zapisana we wniosku.")}));
        EXPECT_EQ(other(QStringLiteral("SELECT COALESCE(z.TYP_PG, '-') || '/' || COALESCE(z.RODZAJ, '-') || '/' || COALESCE(p.KOD, '-') || '/'"
                                       " || COALESCE(t.KOD, '-') FROM PB_ZADANIA z LEFT JOIN PB_S_PROGRAMY_WPI p ON p.ID_PROG = z.ID_PROG"
                                       " LEFT JOIN PB_S_TYPY_WPF t ON t.ID = z.TYP_WPF WHERE z.ID_UCHWALY = :U"),
                        {{"U", -w}})
                      .toString()
                      .remove(QLatin1Char(' ')),
                  QLatin1String(c.stored));
        closeMainModule();
    }
}

// The mouse wheel over the editor's form scrolls the form: the lists and dates it passes over keep
// what they show, and the version saved with a new name holds the task's own values.
TEST_F(WnioskiWindow, TheWheelOverTheEditorChangesNoField)
{
    const int t = task(QStringLiteral("T1"));
    const int w = request(QStringLiteral("R/1"));
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        openRequest(f, QStringLiteral("R/1"));
        newVersionOf(f, t);
        ToEndOf(f.edNazwa);  // the focus is in the name
        for (QWidget* box : std::initializer_list<QWidget*>{f.lcRodzaj, f.cbTyp, f.cbTypJedn, f.lcProgram, f.edOd, f.edDo}) {
            SCOPED_TRACE(box->objectName().toStdString());
            for (const bool down : {true, true, false, true}) EXPECT_FALSE(hands::Wheel(box, down));
        }
        hands::KeyClicks(f.edNazwa->Tresc, QStringLiteral(" II"));
        hands::Click(f.btnZapisz);
        EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(other(QStringLiteral("SELECT GRUPA_WZP || '/' || RODZAJ || '/' || TYP_PG || '/' || COALESCE(ID_PROG, 0) || '/' || DATA_OD || '/'"
                                   " || DATA_DO FROM PB_ZADANIA WHERE ID_UCHWALY = :U"),
                    {{"U", -w}})
                  .toString(),
              QStringLiteral("%1/M/G/0/2009-01-01/2012-12-31").arg(seeded.group10));
}

// "Obowiązujace wersje" narrowed by "Program WPF:" and "Typ WPF", each back to every version with
// "--wszystkie--"; back on the items the next choice starts from every version again.
TEST_F(WnioskiWindow, TheCurrentVersionsNarrowByProgrammeAndType)
{
    const int a = task(QStringLiteral("A"), true), b = task(QStringLiteral("B"), true);
    const int progA = AddInvestmentProgramme(seed(), QStringLiteral("PA"), QStringLiteral("Program dróg"));
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET ID_PROG = :P WHERE ID_ZADANIA = :Z"), {{"P", progA}, {"Z", a}});
    seed().commit();
    const int typB = other(QStringLiteral("SELECT TYP_WPF FROM PB_ZADANIA WHERE ID_ZADANIA = :Z"), {{"Z", b}}).toInt();
    request(QStringLiteral("R/1"), wsOpen, false, false, 0, QStringLiteral("2011"));
    beginForecastYear();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        openRequest(f, QStringLiteral("R/1"));
        const auto shown = [&f] {
            QStringList kody;
            for (int r = 0; r < f.gridWersje->model()->rowCount(); ++r) kody << f.gridWersje->model()->index(r, 0).data().toString().trimmed();
            return kody.join(QLatin1Char(' '));
        };
        ChooseFromMenu(f.btnNoweZadanie, f.actWybierzZadanie);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabWersje);
        EXPECT_EQ(f.lcProgramWersje->currentText(), QStringLiteral("--wszystkie--"));
        EXPECT_EQ(f.lcTypWPFWersje->currentText(), QStringLiteral("--wszystkie--"));
        EXPECT_EQ(shown(), QStringLiteral("A B"));
        hands::StepListTo(f.lcProgramWersje, progA);
        EXPECT_EQ(shown(), QStringLiteral("A"));
        hands::StepListTo(f.lcTypWPFWersje, typB);
        EXPECT_EQ(shown(), QString());
        EXPECT_FALSE(f.btnNowaWersja->isEnabled());
        hands::TypeIntoList(f.lcProgramWersje, QStringLiteral("--"));
        EXPECT_EQ(shown(), QStringLiteral("B"));
        EXPECT_TRUE(f.btnNowaWersja->isEnabled());
        hands::Screenshot(f, "frmWnioskiWPI_wersje.png");
        hands::Click(f.btnWersjeAnuluj);
        ChooseFromMenu(f.btnNoweZadanie, f.actWybierzZadanie);
        EXPECT_EQ(shown(), QStringLiteral("A B"));
        hands::Click(f.btnWersjeAnuluj);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

// "Dodaj źródło" adds a source to an item: on a request without items it waits for one.
TEST_F(WnioskiWindow, ASourceIsAddedOnlyToAnItem)
{
    const int t = task(QStringLiteral("T1"));
    request(QStringLiteral("R/0"));
    const int w = request(QStringLiteral("R/1"));
    item(w, t, QStringLiteral("ZW"), 2);
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        for (const auto& [nr, enabled] : {std::pair{"R/0", false}, std::pair{"R/1", true}}) {
            SCOPED_TRACE(nr);
            hands::ChooseTab(f.pgWnioski, f.tabWnioski);
            openRequest(f, QLatin1String(nr));
            EXPECT_EQ(f.btnDodajZrodlo->isEnabled(), enabled);
        }
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

// "Łączne koszty finansowe" counts the budget year once: a source code with a limit of that year
// (as planned, or as the request changes it) stands at its limit, the unit plans' amount of it (the
// same money spent) not added again; a code the unit plans alone finance adds its amount.
// "Budżet na rok bieżący" shows the unit plans whole and "Różnica" is the total less
// "Wartość kosztorysowa", each as the database sums them that way.
TEST_F(WnioskiWindow, TheTotalCostCountsTheBudgetYearOnce)
{
    const int zf = financingSource("ZF1");
    const int zf2 = financingSource("ZF2");
    const int zf3 = financingSource("ZF3");
    const int t = task(QStringLiteral("T1"));
    const int adopted = uchwala({QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 2), 1, QStringLiteral("0/2010")});
    plan(t, QStringLiteral("2009"), zf, 400, adopted, QStringLiteral("U"));
    plan(t, QStringLiteral("2010"), zf, 600, adopted);   // ZF1 has a limit of the year
    plan(t, QStringLiteral("2011"), zf, 1000, adopted);
    const int w = request(QStringLiteral("W/1"));
    item(w, t, QStringLiteral("+Z"), 2);
    change(w, t, zf, QStringLiteral("2011"), 50);
    change(w, t, zf3, QStringLiteral("2010"), 100);     // ZF3 gets one from the request
    const int unitPlan = test::AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 9});
    for (const auto& [source, kwota] : {std::pair{zf, 650.0}, std::pair{zf2, 300.0}, std::pair{zf3, 80.0}}) {
        const int idd = test::AddPosition(seed(), {unitPlan, t, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("605")});
        test::AddPositionSource(seed(), {idd, t, source, kwota, QStringLiteral("2010")});
    }
    seed().commit();
    const QVariantMap keys{{QStringLiteral("Z"), t}, {QStringLiteral("W"), w}, {QStringLiteral("U"), -w}};
    const auto sum = [&](const QString& sql) {
        QVariantMap named;  // the keys the statement names
        for (auto k = keys.begin(); k != keys.end(); ++k)
            if (sql.contains(QLatin1Char(':') + k.key())) named.insert(k.key(), k.value());
        return other(sql, named).value<Decimal>();
    };
    const Decimal costs = sum(QStringLiteral("select coalesce(sum(cast(KWOTA as numeric(18,4))), 0) from PB_ZADANIA_K where ID_ZADANIA = :Z"
                                             " and IDD = 0 and RODZAJ = 'U' and ROK < '2010'"));
    const Decimal limits = sum(QStringLiteral("select coalesce(sum(cast(KWOTA as numeric(18,4))), 0) from PB_ZADANIA_K where ID_ZADANIA = :Z"
                                              " and IDD = 0 and RODZAJ in ('P', 'Z') and ROK >= '2010'"));
    const Decimal changes =
        sum(QStringLiteral("select coalesce(sum(cast(KWOTA as numeric(18,4))), 0) from PB_WNIOSKI_WPI_ZF where ID_WNIOSKU = :W and ID_ZADANIA = :Z"));
    // The unit plans' amounts of the year, and those of the codes without a limit of the year in
    // the plan or among the request's changes.
    const QString plans = QStringLiteral(
        "select coalesce(sum(cast(k.KWOTA as numeric(18,4))), 0) from PB_ZADANIA_K k join PB_BUDZET_J_POZ p on p.IDD = k.IDD"
        " and p.ID_ZADANIA = k.ID_ZADANIA join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW join PB_S_ZRFIN bz on bz.ID_ZRFIN = k.ID_ZF"
        " where k.ID_ZADANIA = :Z and bj.ROK = '2010' and bj.STATUS = 9");
    const QString unlimited = QStringLiteral(
        " and not exists (select 1 from PB_ZADANIA_K l join PB_S_ZRFIN lz on lz.ID_ZRFIN = l.ID_ZF where lz.KOD_ZRFIN = bz.KOD_ZRFIN"
        " and l.ID_ZADANIA = k.ID_ZADANIA and l.IDD = 0 and l.RODZAJ in ('P', 'Z') and l.ROK = '2010')"
        " and not exists (select 1 from PB_WNIOSKI_WPI_ZF c join PB_S_ZRFIN cz on cz.ID_ZRFIN = c.ID_ZF where cz.KOD_ZRFIN = bz.KOD_ZRFIN"
        " and c.ID_WNIOSKU = :W and c.ID_ZADANIA = k.ID_ZADANIA and c.ROK = '2010')");
    const Decimal total = costs + limits + changes + sum(plans + unlimited);
    const Decimal value = sum(QStringLiteral("select cast(WARTOSC_K as numeric(18,4)) from PB_ZADANIA where ID_ZADANIA = :Z and ID_UCHWALY = :U"));
    const auto shown = [](const Decimal& d) { return FormatAmount(d).trimmed(); };
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        [&] {
            hands::Activate(f);
            openRequest(f, QStringLiteral("W/1"));
            EXPECT_EQ(f.lblBudzet->text(), shown(sum(plans)));
            EXPECT_EQ(f.lblKoszty->text(), shown(total));
            EXPECT_EQ(f.lblRoznica->text(), shown(total - value));
        }();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    // By hand: 400 + (600 + 1 000) + (50 + 100) + 300 of ZF2; the unit plans 650 + 300 + 80. Counted
    // twice, the year made 3 180.
    EXPECT_EQ(total, test_support::money("2450"));
    EXPECT_EQ(sum(plans), test_support::money("1030"));
}

// A request included in the forecast resolution (its row in bold, with its dates, resolution and
// decision), its item of the longest kind, and the task editor of another request: each page shows
// its texts whole at the window's own size, the editor's form without scrolling.
TEST_F(WnioskiWindow, AnIncludedRequestItsItemAndTheTaskEditorShowWhole)
{
    const int t = task(QStringLiteral("T1"), true);
    test::MultiYearRequestSpec r;
    r.idJb = seeded.unitAll;
    r.rokb = QStringLiteral("2011");
    r.nr = QStringLiteral("WPF/1/2011");
    r.status = wsIncluded;
    r.dataW = QDate(2011, 2, 1);
    r.dataZatw = QDate(2011, 2, 10);
    r.dataWeryf = QDateTime(QDate(2011, 2, 12), QTime(9, 15));
    r.decyzja = QDateTime(QDate(2011, 2, 15), QTime(10, 30));
    r.idUchwaly = forecastResolution();
    item(test::AddMultiYearRequest(seed(), r), t, QStringLiteral("NZ+Z"), 2);
    request(QStringLiteral("WPF/2/2011"), wsOpen, false, false, 0, QStringLiteral("2011"));
    beginForecastYear();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        const auto shownWhole = [&f](const char* page) {
            QApplication::processEvents();
            test::WindowCheck check(&f);
            check.run();
            EXPECT_TRUE(check.faults.isEmpty()) << page << ": " << check.faults.join(QLatin1Char('\n')).toStdString();
        };
        hands::ClickRow(f.gridJB, rowOf(f.gridJB, QStringLiteral("ID_JB"), seeded.unitAll));
        shownWhole("Wnioski");
        openRequest(f, QStringLiteral("WPF/1/2011"));
        shownWhole("Pozycje wniosku");
        hands::ChooseTab(f.pgWnioski, f.tabWnioski);
        openRequest(f, QStringLiteral("WPF/2/2011"));
        newVersionOf(f, t);
        shownWhole("the task editor");
        auto* fields = f.findChild<QScrollArea*>(QStringLiteral("sbPola"));
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(fields->verticalScrollBar()->maximum(), 0);
        for (QWidget* w : std::initializer_list<QWidget*>{f.edOd, f.edDo, f.lcTypWPF, f.lcUE}) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(w->isVisible());
            EXPECT_LE(w->mapTo(fields->viewport(), QPoint(0, w->height())).y(), fields->viewport()->height());
        }
        hands::Screenshot(f, "frmWnioskiWPI_edycja.png");
        hands::Click(f.btnAnulujEdycje);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

// A financing source with a long name: the print's row grows to show the name whole, and the row's
// other framed cells grow with it.
TEST_F(WnioskiWindow, APrintedSourceNameShowsWholeInItsRow)
{
    const QString name = QStringLiteral("Środki z budżetu Unii Europejskiej na projekty współfinansowane w ramach Regionalnego Programu Operacyjnego");
    const int zf = financingSource("ZF1");
    seed().execute(QStringLiteral("UPDATE PB_S_ZRFIN SET NAZWA = :N WHERE ID_ZRFIN = :Z"), {{"N", name}, {"Z", zf}});
    seed().commit();
    const int t = task(QStringLiteral("T1"));
    const int w = request(QStringLiteral("W/8"));
    item(w, t, QStringLiteral("+Z"), 2);
    change(w, t, zf, QStringLiteral("2011"), 100);
    TdtmWnioskiWPI& m = open();
    m.qryWnioskiWPI.Locate(QStringLiteral("ID_WNIOSKU"), w);
    TWnioskiReport r(m, w);
    r.Load(QString());
    r.Report().PrepareReport();
    const report::PreparedItem* cell = nullptr;
    std::vector<const report::PreparedItem*> row;
    for (const report::PreparedPage& page : r.Report().Prepared().pages)
        for (const report::PreparedItem& it : page.items)
            if (it.kind == report::PreparedItem::Text && it.text == name) cell = &it;
    ASSERT_NE(cell, nullptr);
    for (const report::PreparedPage& page : r.Report().Prepared().pages)
        for (const report::PreparedItem& it : page.items)
            if (it.kind == report::PreparedItem::Text && it.frame && qAbs(it.rect.top() - cell->rect.top()) < 0.01) row.push_back(&it);
    EXPECT_GE(cell->rect.height(), 9.0);  // two lines at the least
    EXPECT_EQ(row.size(), 6u);
    for (const report::PreparedItem* it : row) EXPECT_DOUBLE_EQ(it->rect.height(), cell->rect.height()) << it->text.toStdString();
}

TEST_F(WnioskiWindow, ThePrintSetsTheProposalBesideThePrecedingVersion)
{
    const int zf = financingSource("ZF1");
    const int t = task(QStringLiteral("T1"));
    const int w = request(QStringLiteral("W/7"));
    item(w, t, QStringLiteral("ZW+Z"), 2);
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET NAZWA = 'Droga po zmianie', OPIS = 'Nowy opis', WARTOSC_K = 1500 WHERE ID_UCHWALY = :U"),
                   {{"U", -w}});
    seed().commit();
    change(w, t, zf, QStringLiteral("2011"), 100);
    TdtmWnioskiWPI& m = open();
    m.qryWnioskiWPI.Locate(QStringLiteral("ID_WNIOSKU"), w);
    TWnioskiReport r(m, w);
    r.Load(QString());
    const QString pdf = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absoluteFilePath(QStringLiteral("wnioski_wpi.pdf"));
    r.Report().ExportPdf(pdf);
    ExpectGoldenText(sourceDir() + QStringLiteral("/tests/multiyear/requests/golden/wnioski_wpi.txt"), PdfText(pdf));
}

// "Nowa wersja zadania" of a task whose adopted plan has one source in two years: the editor's
// financing grid holds those two rows, each whole in sight, and opening the change fields ("Zmień
// kwotę") takes no room from them.
TEST_F(WnioskiWindow, ANewVersionKeepsItsFinancingRowsWholeWhileTheChangeFieldsAreOpen)
{
    const int zf = financingSource("ZF1");
    const int t = task(QStringLiteral("T1"));
    const int adopted = uchwala({QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 2), 1, QStringLiteral("0/2010")});
    plan(t, QStringLiteral("2010"), zf, 7000, adopted);
    plan(t, QStringLiteral("2011"), zf, 3000, adopted);
    request(QStringLiteral("W/1"));
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        hands::Activate(f);
        openRequest(f, QStringLiteral("W/1"));
        newVersionOf(f, t);
        hands::Settle();
        // Keeps the height of the grid's rows' room in `height`.
        const auto wholeRows = [&](const char* when, int& height) {
            SCOPED_TRACE(when);
            ASSERT_EQ(f.gridZrFin->rowCount(), 2);
            EXPECT_EQ(f.gridZrFin->item(0, 3)->text(), QStringLiteral("7 000,00"));
            EXPECT_EQ(f.gridZrFin->item(1, 3)->text(), QStringLiteral("3 000,00"));
            ASSERT_TRUE(f.gridZrFin->isVisible());
            for (int r = 0; r < f.gridZrFin->rowCount(); ++r)
                EXPECT_LE(f.gridZrFin->rowViewportPosition(r) + f.gridZrFin->rowHeight(r), f.gridZrFin->viewport()->height()) << r;
            height = f.gridZrFin->viewport()->height();
        };
        int before = 0, open = 0;
        wholeRows("the editor open", before);
        hands::ClickRow(f.gridZrFin, 0);
        hands::Click(f.btnZmienKwote);
        hands::Settle();
        ASSERT_TRUE(f.edZwiekszenie->isVisible());
        wholeRows("the change fields open", open);
        EXPECT_GE(open, before);
        hands::Screenshot(f, "frmWnioskiWPI_zmiana.png");
        hands::Click(f.btnFinAnuluj);
        hands::Click(f.btnAnulujEdycje);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

// "Zmień kwotę", "Zwiększenie:" as every amount editor takes what is typed: letters or a third
// decimal refused naming the field (on Enter at once; left with Tab, at "Ok"), never rounded to the
// grosz shown; the refused text stays selected under a click into it and what is typed next
// replaces it; "Ok" stores the amount typed (read back from the request's financing rows), each
// case over the change the one before stored.
TEST_F(WnioskiWindow, AChangesAmountIsRefusedNamingItsFieldAndTypedOverNeverRounded)
{
    const int zf = financingSource("ZF1");
    const int w = requestWithPlannedItem(zf, QStringLiteral("2010"), 70);
    const auto stored = [&] {
        return other(QStringLiteral("SELECT COALESCE(LIST(ROK || ':' || CAST(KWOTA AS NUMERIC(18,2)), ' '), '') FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU = :W"),
                     {{"W", w}})
            .toString();
    };
    const QString notANumber = QStringLiteral("Wpisana wartość w polu \"Zwiększenie\" nie jest liczbą: \"abc\".");
    const QString thirdDecimal = ui::TooManyDecimalsText(QStringLiteral("Zwiększenie"), QStringLiteral("1000,005"), 2);
    const struct {
        const char* typed;
        Qt::Key key;  // Enter refuses at once; Tab leaves the text to "Ok"
        QString message;
        const char* retyped;
        const char* shown;
        const char* want;
    } cases[] = {
        {"abc", Qt::Key_Return, notANumber, "5000", "5 000,00", "2010:5000.00"},
        {"1000,005", Qt::Key_Return, thirdDecimal, "1000,01", "1 000,01", "2010:1000.01"},
        {"abc", Qt::Key_Tab, notANumber, "250", "250,00", "2010:250.00"},
        {"1000,005", Qt::Key_Tab, thirdDecimal, "1000,5", "1 000,50", "2010:1000.50"},
    };
    QString before = stored();  // the change as stored: none yet, then each case's
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        openChangeFields(f);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (c.key == Qt::Key_Return ? ", Enter" : ", Tab, Ok"));
            if (!f.edZwiekszenie->isVisible()) {
                hands::ClickRow(f.gridZrFin, 0);
                hands::Click(f.btnZmienKwote);
                ASSERT_TRUE(f.edZwiekszenie->isVisible());
            }
            dialogs.clear();
            hands::TypeInto(f.edZwiekszenie, QLatin1String(c.typed));
            QTest::keyClick(f.edZwiekszenie, c.key);
            EXPECT_EQ(f.edZwiekszenie->text(), QLatin1String(c.typed)) << "the refused text was changed";
            if (c.key == Qt::Key_Tab) {
                EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
                hands::Click(f.btnFinOk);
            }
            EXPECT_EQ(dialogs.texts(), QStringList{c.message});
            EXPECT_TRUE(f.edZwiekszenie->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), f.edZwiekszenie);
            EXPECT_EQ(f.edZwiekszenie->selectedText(), QLatin1String(c.typed));
            EXPECT_EQ(stored(), before) << "a refused amount was stored";
            // A click into the refused text keeps it selected: the digits replace it.
            QTest::mouseClick(f.edZwiekszenie, Qt::LeftButton, {}, QPoint(f.edZwiekszenie->width() / 2, f.edZwiekszenie->height() / 2));
            EXPECT_EQ(f.edZwiekszenie->selectedText(), QLatin1String(c.typed));
            dialogs.clear();
            QTest::keyClicks(f.edZwiekszenie, QLatin1String(c.retyped));
            EXPECT_EQ(f.edZwiekszenie->text(), QLatin1String(c.retyped));
            QTest::keyClick(f.edZwiekszenie, Qt::Key_Return);
            EXPECT_EQ(f.edZwiekszenie->text(), QLatin1String(c.shown));
            hands::Click(f.btnFinOk);
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
            EXPECT_FALSE(f.edZwiekszenie->isVisible());
            EXPECT_EQ(f.gridZrFin->item(0, 4)->text(), QLatin1String(c.shown));
            EXPECT_EQ(stored(), QLatin1String(c.want));
            before = stored();
        }
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

// "Zmień kwotę": an increase typed, then "Zmniejszenie:" tabbed through with its 0,00: the increase
// stays and is stored (a zero decrease is no decrease).
TEST_F(WnioskiWindow, TabbingThroughAZeroDecreaseKeepsTheTypedIncrease)
{
    const int zf = financingSource("ZF1");
    const int w = requestWithPlannedItem(zf, QStringLiteral("2010"), 70);
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        openChangeFields(f);
        // An increase in words: leaving it sets no other field, and "OK" says it is no number.
        hands::TypeInto(f.edZwiekszenie, QStringLiteral("trzydziesci"));
        QTest::keyClick(f.edZwiekszenie, Qt::Key_Tab);
        EXPECT_EQ(f.edZwiekszenie->text(), QStringLiteral("trzydziesci"));
        hands::Click(f.btnFinOk);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Wpisana wartość w polu \"Zwiększenie\" nie jest liczbą: \"trzydziesci\".")});
        EXPECT_TRUE(f.edZwiekszenie->isVisible());
        dialogs.clear();
        hands::TypeInto(f.edZwiekszenie, QStringLiteral("30"));
        QTest::keyClick(f.edZwiekszenie, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), f.edZmniejszenie);
        EXPECT_EQ(f.edZmniejszenie->text(), QStringLiteral("0,00"));
        QTest::keyClick(f.edZmniejszenie, Qt::Key_Tab);
        EXPECT_EQ(f.edZwiekszenie->text(), QStringLiteral("30,00"));
        EXPECT_EQ(f.edPlanPo->text(), QStringLiteral("100,00"));
        // Enter in the decrease field, with its 0 typed over, keeps it too.
        hands::TypeInto(f.edZmniejszenie, QStringLiteral("0"));
        QTest::keyClick(f.edZmniejszenie, Qt::Key_Return);
        EXPECT_EQ(f.edZwiekszenie->text(), QStringLiteral("30,00"));
        hands::Click(f.btnFinOk);
        EXPECT_EQ(f.gridZrFin->item(0, 6)->text(), QStringLiteral("100,00"));
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(other(QStringLiteral("SELECT CAST(KWOTA AS INTEGER) FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU = :W"), {{"W", w}}).toInt(), 30);
}

// What would leave a task without a year to plan or a plan below zero is refused, each with its
// message, the editor or the fields staying with what was typed: a period whose end comes before
// its start, a date of a year outside the budget years (a day typed first: "31122029"), a source
// added with a negative amount, a decrease beyond the plan. Nothing of it is stored.
TEST_F(WnioskiWindow, AReversedPeriodADateOutsideTheYearsAndAPlanBelowZeroAreRefused)
{
    const int zf = financingSource("ZF1");
    const int zf2 = financingSource("ZF2");
    const int w = requestWithPlannedItem(zf, QStringLiteral("2011"), 220000);
    begin();
    const QString outside = QStringLiteral("Data %1 w polu \"Okres realizacji do\" jest spoza zakresu 01.01.2000–31.12.2080.");
    const auto day = [](const char* iso) { return QDate::fromString(QLatin1String(iso), Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy")); };
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        // "Zmień kwotę": 300 000 off a plan of 220 000.
        openChangeFields(f);
        hands::TypeInto(f.edZmniejszenie, QStringLiteral("300000"));
        QTest::keyClick(f.edZmniejszenie, Qt::Key_Tab);
        EXPECT_EQ(f.edPlanPo->text(), QStringLiteral("-80 000,00"));
        hands::Click(f.btnFinOk);
        EXPECT_EQ(dialogs.texts(), QStringList{kDecreaseBeyondPlan});
        EXPECT_TRUE(f.edZmniejszenie->isVisible());
        EXPECT_EQ(f.edZmniejszenie->text(), QStringLiteral("300 000,00"));
        // Typed as the plan after the change, likewise.
        hands::TypeInto(f.edPlanPo, QStringLiteral("-1"));
        QTest::keyClick(f.edPlanPo, Qt::Key_Tab);
        hands::Click(f.btnFinOk);
        EXPECT_EQ(dialogs.texts(), (QStringList{kDecreaseBeyondPlan, kDecreaseBeyondPlan}));
        // The whole plan off is taken.
        hands::TypeInto(f.edZmniejszenie, QStringLiteral("220000"));
        QTest::keyClick(f.edZmniejszenie, Qt::Key_Tab);
        hands::Click(f.btnFinOk);
        EXPECT_FALSE(f.edZmniejszenie->isVisible());
        EXPECT_EQ(f.gridZrFin->item(0, 6)->text(), QStringLiteral("0,00"));
        dialogs.clear();
        // "Dodaj źródło" with "Kwota:" -5 000.
        hands::Click(f.btnDodajZrodlo);
        hands::TypeIntoList(f.cbRok, QStringLiteral("2011"));
        hands::StepListTo(f.lcZrodlo, zf2);
        hands::TypeInto(f.edKwota, QStringLiteral("-5000"));
        hands::Click(f.btnFinOk);
        EXPECT_EQ(dialogs.texts(), QStringList{kSourceAmountNegative});
        EXPECT_EQ(f.gridZrFin->rowCount(), 1);
        EXPECT_EQ(f.edKwota->text(), QStringLiteral("-5000"));
        hands::Click(f.btnFinAnuluj);
        dialogs.clear();

        // The task: its period from 2029 to 2027.
        hands::Click(f.btnEdytujPozycje);
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
        TypeDate(f.edOd, QStringLiteral("01.01.2029"));
        TypeDate(f.edDo, QStringLiteral("01.01.2027"));
        hands::Click(f.btnZapisz);
        EXPECT_EQ(dialogs.texts(), QStringList{kPeriodReversed});
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
        EXPECT_EQ(f.edOd->date(), QDate(2029, 1, 1));
        dialogs.clear();
        // A year mistyped beyond the budget years: refused on leaving, the date typed kept
        // selected and the focus kept.
        hands::Click(f.edDo);
        f.edDo->selectAll();
        QTest::keyClicks(f.edDo, QStringLiteral("31122209"));
        const QDate typed = f.edDo->date();
        EXPECT_GT(typed.year(), 2080);
        QTest::keyClick(f.edDo, Qt::Key_Tab);
        EXPECT_EQ(dialogs.texts(), QStringList{outside.arg(typed.toString(QStringLiteral("dd.MM.yyyy")))});
        EXPECT_EQ(f.edDo->date(), typed);
        EXPECT_EQ(QApplication::focusWidget(), f.edDo);
        dialogs.clear();
        // Enter too; and a click on "Zapisz" is not taken while the year stands.
        f.edDo->selectAll();
        QTest::keyClicks(f.edDo, QStringLiteral("31.12.1999"));
        QTest::keyClick(f.edDo, Qt::Key_Return);
        EXPECT_EQ(dialogs.texts(), QStringList{outside.arg(day("1999-12-31"))});
        EXPECT_EQ(f.edDo->date(), QDate(1999, 12, 31));
        dialogs.clear();
        f.edDo->selectAll();
        QTest::keyClicks(f.edDo, QStringLiteral("01.01.2081"));
        hands::Click(f.btnZapisz);
        EXPECT_EQ(dialogs.texts(), QStringList{outside.arg(day("2081-01-01"))});
        ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
        dialogs.clear();
        // The period put right is saved.
        TypeDate(f.edDo, QStringLiteral("31.12.2031"));
        hands::Click(f.btnZapisz);
        EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    // Read back: the period as put right, the whole plan off, no source below zero.
    EXPECT_EQ(other(QStringLiteral("SELECT DATA_OD || '/' || DATA_DO FROM PB_ZADANIA WHERE ID_UCHWALY = :U"), {{"U", -w}}).toString(),
              QStringLiteral("2029-01-01/2031-12-31"));
    EXPECT_EQ(other(QStringLiteral("SELECT LIST(ID_ZF || ':' || ROK || ':' || CAST(KWOTA AS INTEGER)) FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU = :W"),
                    {{"W", w}})
                  .toString(),
              QStringLiteral("%1:2011:-220000").arg(zf));
}

// Two desks: this window types a new task into an open request while the other desk approves the
// request ("Zatwierdź", "Tak"). Committed before "Zapisz", the approval refuses the save with its
// message; still uncommitted, the other desk holds the request and the save gets the lock
// message. Either way nothing of the task is stored and the editor keeps what was typed. On the
// embedded engine and through the test run's server.
class WnioskiWindowDesks : public WnioskiWindow, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, WnioskiWindowDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

TEST_P(WnioskiWindowDesks, ANewTaskSavedAfterTheOtherDeskApprovedTheRequestIsRefusedWithItsEditsKept)
{
    const int zf = financingSource("ZF1");
    const struct {
        const char* nr;
        bool commits;
        QString refusal;
    } cases[] = {{"W/1", true, kRequestNotOpen}, {"W/2", false, db::kLockConflictMessage}};
    std::vector<int> requests;  // seeded before any desk attaches
    for (const auto& c : cases) requests.push_back(request(QLatin1String(c.nr)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.nr);
        const int w = requests[i];
        begin();
        dialogs.clear();
        WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
            openRequest(f, QLatin1String(c.nr));
            ChooseFromMenu(f.btnNoweZadanie, f.actNoweZadanie);
            ASSERT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
            hands::TypeInto(f.edKod, QStringLiteral("SZK/1"));
            hands::TypeInto(f.edNazwa->Tresc, QStringLiteral("Budowa drogi"));
            hands::TypeInto(f.edWartosc, QStringLiteral("500000"));
            TypeDate(f.edOd, QStringLiteral("01.01.2010"));
            TypeDate(f.edDo, QStringLiteral("31.12.2012"));
            hands::StepListTo(f.lcRodzaj, seeded.group10);
            hands::Click(f.btnDodajZrodlo);
            hands::TypeIntoList(f.cbRok, QStringLiteral("2011"));
            hands::StepListTo(f.lcZrodlo, zf);
            hands::TypeInto(f.edKwota, QStringLiteral("10"));
            hands::Click(f.btnFinOk);
            ASSERT_EQ(f.gridZrFin->rowCount(), 1);
            // The other desk approves the request as its "Zatwierdź" does.
            auto other = desk();
            other->execute(QStringLiteral("UPDATE PB_WNIOSKI_WPI SET DATAZATW = :D, ZATWOPER = 1, LASTMODIFY = :D, LASTOPERMOD = 1"
                                          " WHERE ID_WNIOSKU = :W"),
                           {{"D", today}, {"W", w}});
            if (c.commits) other->commit();
            hands::Click(f.btnZapisz);
            other->rollback();
            other->close();
            // The editor is still there with what was typed.
            EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
            EXPECT_EQ(f.edKod->text(), QStringLiteral("SZK/1"));
            EXPECT_EQ(f.edNazwa->Tresc->toPlainText(), QStringLiteral("Budowa drogi"));
            EXPECT_EQ(f.gridZrFin->rowCount(), 1);
            EXPECT_EQ(f.gridZrFin->item(0, 0)->text(), QStringLiteral("2011"));
            hands::Click(f.btnAnulujEdycje);
            hands::Click(f.btnZamknij);
        });
        EXPECT_EQ(command(), core::TDispatcher::Result::Done);
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal}) << dialogs.texts().join('|').toStdString();
        for (const char* sql : {"SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_UCHWALY = :M", "SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU = :W",
                                "SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU = :W"})
            EXPECT_EQ(count(QLatin1String(sql), {{"M", -w}, {"W", w}}), 0) << sql;
        closeMainModule();
    }
}

}  // namespace
}  // namespace tarvo::multiyear

namespace tarvo::multiyear {
namespace {

// "Zmień kwotę" refused: after another desk approved the request, the grid, the totals and the
// header show what is stored ("zatwierdzony", no change) and the fields close with the items read
// only; after another desk stored a change of the same row, the grid shows that desk's amount and
// the fields keep what was typed for "Ok" to try again, which then stores it.
TEST_F(WnioskiWindow, ARefusedChangeOfTheGridShowsWhatIsStored)
{
    const int zf = financingSource("ZF1");
    const int w = requestWithPlannedItem(zf, QStringLiteral("2011"), 40);
    const QVariantMap ids{{"W", w}};
    const auto changes = [&] {
        return other(QStringLiteral("SELECT COALESCE(LIST(ROK || ':' || CAST(KWOTA AS INTEGER), ' '), '') FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU = :W"),
                     ids)
            .toString();
    };
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        // Another desk stores a change of the row while this one types its own.
        openChangeFields(f);
        hands::TypeInto(f.edZwiekszenie, QStringLiteral("15"));
        QTest::keyClick(f.edZwiekszenie, Qt::Key_Return);
        {
            auto desk2 = desk();
            desk2->execute(QStringLiteral("INSERT INTO PB_WNIOSKI_WPI_ZF (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK, KWOTA)"
                                          " SELECT ID_WNIOSKU, ID_ZADANIA, :ZF, '2011', 50 FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU = :W"),
                           {{"ZF", zf}, {"W", w}});
            desk2->commit();
            desk2->close();
        }
        hands::Click(f.btnFinOk);
        EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
        EXPECT_EQ(f.gridZrFin->item(0, 4)->text(), QStringLiteral("50,00"));  // "Zwiększenie" as stored
        EXPECT_TRUE(f.edZwiekszenie->isVisible());
        EXPECT_EQ(f.edZwiekszenie->text(), QStringLiteral("15,00"));
        dialogs.clear();
        hands::Click(f.btnFinOk);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
        EXPECT_FALSE(f.edZwiekszenie->isVisible());
        EXPECT_EQ(f.gridZrFin->item(0, 4)->text(), QStringLiteral("15,00"));

        // Another desk approves the request while this one types.
        hands::Click(f.btnZmienKwote);
        hands::TypeInto(f.edZwiekszenie, QStringLiteral("33"));
        QTest::keyClick(f.edZwiekszenie, Qt::Key_Return);
        {
            auto desk2 = desk();
            desk2->execute(QStringLiteral("UPDATE PB_WNIOSKI_WPI SET DATAZATW = '2010-06-10' WHERE ID_WNIOSKU = :W"), ids);
            desk2->commit();
            desk2->close();
        }
        hands::Click(f.btnFinOk);
        EXPECT_EQ(dialogs.texts(), QStringList{kRequestNotOpen});
        EXPECT_EQ(f.gridZrFin->item(0, 4)->text(), QStringLiteral("15,00"));
        EXPECT_FALSE(f.edZwiekszenie->isVisible());
        EXPECT_FALSE(f.pnlZrFin->isVisible());
        EXPECT_TRUE(f.lblHeader->text().contains(QStringLiteral("Wniosek: W/1 (zatwierdzony)"))) << f.lblHeader->text().toStdString();
        EXPECT_EQ(f.lblLimity->text(), QStringLiteral("55,00"));  // the plan 40 and the change 15 stored
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(changes(), QStringLiteral("2011:15"));
}

// "Dodaj źródło" offers the years of the task's period from the budget year on (a task of 2011-2012
// in 2010: not 2010). A new version cutting the period before the plan's limits of 2012 asks first:
// "Nie" on Enter keeps the editor and stores nothing, "Tak" stores the version.
TEST_F(WnioskiWindow, SourcesTakeTheTasksYearsAndACutLeavingLimitsAsksFirst)
{
    const int zf = financingSource("ZF1");
    const int t = task(QStringLiteral("T1"));  // 2009-2012
    const int later = task(QStringLiteral("T2"));
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET DATA_OD = '2011-01-01', DATA_DO = '2012-12-31' WHERE ID_ZADANIA = :Z"), {{"Z", later}});
    seed().commit();
    const int adopted = uchwala({QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 2), 1, QStringLiteral("0/2010")});
    plan(t, QStringLiteral("2011"), zf, 40, adopted);
    plan(t, QStringLiteral("2012"), zf, 30, adopted);
    const int w = request(QStringLiteral("W/1"));
    const int n = request(QStringLiteral("W/2"));
    item(w, later, QStringLiteral("+Z"), 2);
    const QString question = dictionaries::LimitsOutsidePeriodQuestion({QStringLiteral("2012")});
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        openRequest(f, QStringLiteral("W/1"));
        hands::Click(f.btnDodajZrodlo);
        QStringList offered;
        for (int i = 0; i < f.cbRok->count(); ++i) offered << f.cbRok->itemText(i);
        EXPECT_EQ(offered, (QStringList{QStringLiteral("2011"), QStringLiteral("2012")}));
        hands::Click(f.btnFinAnuluj);

        // A new version of the task ending with 2011.
        hands::ChooseTab(f.pgWnioski, f.tabWnioski);
        openRequest(f, QStringLiteral("W/2"));
        newVersionOf(f, t);
        TypeDate(f.edDo, QStringLiteral("31.12.2011"));
        dialogs.clear();
        dialogs.pressEnter();
        hands::Click(f.btnZapisz);
        ASSERT_EQ(dialogs.texts(), QStringList{question});
        EXPECT_EQ(ui::enterButton(dialogs.shown().front()), ui::Button::No);
        EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabEdycja);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU = :W"), {{"W", n}}), 0);
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        hands::Click(f.btnZapisz);
        EXPECT_EQ(dialogs.texts().value(0), question);
        EXPECT_EQ(f.pgWnioski->currentWidget(), f.tabPozycje);
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
    EXPECT_EQ(other(QStringLiteral("SELECT TRIM(pz.STAT_KONTR) || '|' || z.DATA_DO FROM PB_WNIOSKI_WPI_ZAD pz JOIN PB_ZADANIA z"
                                   " ON z.ID_ZADANIA = pz.ID_ZADANIA AND z.ID_UCHWALY = -pz.ID_WNIOSKU WHERE pz.ID_WNIOSKU = :W"),
                    {{"W", n}})
                  .toString(),
              QStringLiteral("ZW|2011-12-31"));
}

// Before any request of the unit the header names none.
TEST_F(WnioskiWindow, TheHeaderNamesNoRequestBeforeThereIsOne)
{
    begin();
    WhenModalReady<TfrmWnioskiWPI>([&](TfrmWnioskiWPI& f) {
        hands::ClickRow(f.gridJB, rowOf(f.gridJB, QStringLiteral("ID_JB"), seeded.unitAll));
        EXPECT_TRUE(f.lblHeader->text().contains(QStringLiteral("Wniosek: brak"))) << f.lblHeader->text().toStdString();
        EXPECT_FALSE(f.lblHeader->text().contains(QStringLiteral("()")));
        hands::Click(f.btnNowyWniosek);
        hands::TypeInto(f.edNumer, QStringLiteral("W/1"));
        QTest::keyClick(f.edNumer, Qt::Key_Return);
        EXPECT_TRUE(f.lblHeader->text().contains(QStringLiteral("Wniosek: W/1 (otwarty)"))) << f.lblHeader->text().toStdString();
        hands::Click(f.btnZamknij);
    });
    EXPECT_EQ(command(), core::TDispatcher::Result::Done);
}

}  // namespace
}  // namespace tarvo::multiyear
