// The memo editors of every window that has one and the transfers' amount editor, driven as hands
// drive them on the demo commune, a second attachment standing for the other desk; what each
// shows, what its command uses and what the database holds (read back by the test's own SQL)
// agree on every road.
//
// A memo text is typed into the rich-text editor while the other desk stores a text of its own:
// "Zapisz zmiany" is refused with the system's message, the editor stays open with what was typed
// and the window behind shows the stored text; "Zapisz zmiany" again stores what was typed. Once
// more, with "Zamknij" twice and "Nie" to the question: the other desk's text stays. Where the
// window holds its row locked from the editor's opening (the forecast's remarks, a resolution's
// texts), the other desk cannot store meanwhile and the typed text is stored.
//
// The transfer's amount: "Kwota przelewu" shows the amount of the line under the cursor (0 for a
// line the transfer does not pay) after a row, a transfer or a unit changed; "Użyj" sets what it
// shows; an amount typed and not set is set on its own line when the cursor leaves it.

#include "app/DemoCommune.h"

#include "support/Builders.h"
#include "support/Desks.h"
#include "support/ModalShown.h"
#include "support/WindowHands.h"

#include "core/editor/frmRichEditor.h"
#include "execution/demands/dtmZapotrzPrzel.h"
#include "execution/demands/frmZapotrzebowania.h"
#include "multiyear/forecast/dtmWPF.h"
#include "multiyear/forecast/frmWPF.h"
#include "multiyear/requests/frmWnioskiWPI.h"
#include "organ_budget/resolutions/UchwalyService.h"
#include "organ_budget/resolutions/frmUchwaly.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/NumberFormat.h"
#include "platform/text/Rtf.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/RichTextEdit.h"
#include "unit_budget/plan/dtmBudzetJ.h"
#include "unit_budget/plan/frmBudzetJ.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace tarvo;
using namespace tarvo::test;

namespace {

QString plain(const QVariant& memo) { return text::memoPlainText(memo.toString()).trimmed(); }

int rowWith(QAbstractItemView* grid, const QString& text)
{
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString().trimmed() == text) return r;
    return -1;
}

void clickRowWith(QAbstractItemView* grid, const QString& text)
{
    const int row = rowWith(grid, text);
    ASSERT_GE(row, 0) << text.toStdString() << " is not listed";
    hands::ClickRow(grid, row);
}

// The text the rich-text editor shows, typed over with `text` as a hand does (Ctrl+A, keys).
void typeIntoEditor(core::TfrmRichEditor& e, const QString& text)
{
    hands::Activate(e);
    ui::DBRichEdit* area = e.rtfDBEdit->Tresc;
    hands::Click(area);
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    hands::KeyClicks(area, text);
}

// One memo editor of a window.
struct MemoCase {
    const char* editor;
    const char* year;
    const char* resolution;
    // Opens the window by its command, goes to the text's row and hands `edit` the button that
    // opens the editor and what the window shows of the stored text (nothing where it shows none).
    std::function<void(const std::function<void(QAbstractButton*, const std::function<QString()>&)>&)> open;
    // The stored text (one value) and the other desk's statement storing :T; both with :ID.
    QString stored, otherDesk;
    // The window holds the row from the editor's opening: the other desk cannot store meanwhile.
    bool heldWhileOpen = false;
};

class EditorKinds : public DemoCommune {
protected:
    void SetUp() override
    {
        auto conn = db.connect();
        const auto unit = [&](const char* kod) {
            return conn->scalar(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = :K"), {{QStringLiteral("K"), QLatin1String(kod)}})
                .toInt();
        };
        gops = unit("GOPS");
        sp1 = unit("SP1");
        ug = unit("UG");
        // A multi-year request of the social welfare centre, with texts to edit.
        AddMultiYearRequest(*conn, {.idJb = gops, .rokb = QStringLiteral("2027"), .nr = QStringLiteral("WPI/1/2027"), .dataW = QDate(2027, 1, 12)});
        conn->execute(QStringLiteral("UPDATE PB_WNIOSKI_WPI SET TRESC_W = 'Budowa świetlicy', UWAGI = 'Bez uwag' WHERE NR_W = 'WPI/1/2027'"));
        // May's demand of the social welfare centre approved: its two lines are what transfers pay.
        conn->execute(QStringLiteral("UPDATE PB_ZAPOTRZEB SET STATUS = 20 WHERE ID_JB = :J"), {{QStringLiteral("J"), gops}});
        // A transfer of the office to the primary school still being written, paying nothing yet.
        emptyTransfer = AddTransfer(*conn, ug, sp1, QStringLiteral("2026"), 1, QDate(2026, 4, 20));
        conn->commit();
    }

    std::unique_ptr<db::Connection> otherDesk() { return AttachDesk(db.path(), DeskLink::Embedded); }
    QVariant stored(const QString& sql, const QVariantMap& params)
    {
        auto desk = otherDesk();
        const QVariant v = desk->scalar(sql, params);
        desk->rollback();
        desk->close();
        return v;
    }

    int gops = 0, sp1 = 0, ug = 0, emptyTransfer = 0;
};

}  // namespace

TEST_F(EditorKinds, EveryMemoEditorKeepsWhatWasTypedThroughTheOtherDesksRefusalAndStoresItOnTheRetry)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    using unit_budget::TfrmBudzetJ;
    int id = 0;  // the row of the case's text, found when its window opened
    // A text of the welfare centre's request on "Informacje dodatkowe" of "Wnioski": the button
    // that edits it and the box that shows it.
    const auto unitRequestText = [&](auto button, auto box) {
        return [&, button, box](const auto& e) {
            inWindow<TfrmBudzetJ>("MMb_wnios", [&](TfrmBudzetJ& f) {
                clickRowWith(f.dbgrJBW, QStringLiteral("GOPS"));
                id = unit_budget::dtmBudzetJ()->CurrentWniosek();
                ASSERT_NE(id, 0);
                hands::ChooseTab(f.pgBudzetJ, f.TabWnioskiInfo);
                e(f.*button, [&f, box] { return (f.*box)->toPlainText().trimmed(); });
            });
        };
    };
    const std::vector<MemoCase> cases = {
        {"uwagi do wersji planu", "2027", "projekt/2027",
         [&](const auto& e) {
             inWindow<TfrmBudzetJ>("MMb_jed", [&](TfrmBudzetJ& f) {
                 clickRowWith(f.dbgrJB, QStringLiteral("GOPS"));
                 id = unit_budget::dtmBudzetJ()->CurrentVersion();
                 ASSERT_NE(id, 0);
                 e(f.btnEdPodstP, [&f] { return f.edUwagiDoWersji->toPlainText().trimmed(); });
             });
         },
         QStringLiteral("SELECT UWAGI FROM PB_BUDZET_J WHERE IDSPRAW = :ID"), QStringLiteral("UPDATE PB_BUDZET_J SET UWAGI = :T WHERE IDSPRAW = :ID")},
        {"uzasadnienie wydatków", "2027", "projekt/2027",
         [&](const auto& e) {
             inWindow<TfrmBudzetJ>("MMb_jed", [&](TfrmBudzetJ& f) {
                 clickRowWith(f.dbgrJB, QStringLiteral("GOPS"));
                 id = unit_budget::dtmBudzetJ()->CurrentVersion();
                 ASSERT_NE(id, 0);
                 hands::ChooseTab(f.pgBudzetJ, f.tabBJPoz);
                 if (!f.rbWydatki->isChecked()) hands::Click(f.rbWydatki);
                 QToolButton* button = f.spbUwagiPrzep11->isVisibleTo(&f) ? f.spbUwagiPrzep11 : f.spbUwagiPrzep12;
                 e(button, {});
             });
         },
         QStringLiteral("SELECT UWAGI FROM PB_UWAGI WHERE IDSPRAW = :ID AND PRZEPLYW = 'W' AND IDD IS NULL AND ID_ZF IS NULL AND ID_UCHWALY IS NULL"),
         QStringLiteral("UPDATE OR INSERT INTO PB_UWAGI (IDSPRAW, PRZEPLYW, KOD, UWAGI) VALUES (:ID, 'W', 'PRZB', :T) MATCHING (IDSPRAW, PRZEPLYW)")},
        {"treść wniosku", "2027", "projekt/2027",
         unitRequestText(&TfrmBudzetJ::SpeedButtonTrescEdit, &TfrmBudzetJ::Ed_Tresc),
         QStringLiteral("SELECT TRESC_W FROM PB_WNIOSKI WHERE ID_WNIOSKU = :ID"), QStringLiteral("UPDATE PB_WNIOSKI SET TRESC_W = :T WHERE ID_WNIOSKU = :ID")},
        {"uwagi do wniosku", "2027", "projekt/2027",
         unitRequestText(&TfrmBudzetJ::SpeedButtonUwagiEdit, &TfrmBudzetJ::Ed_Uwagi),
         QStringLiteral("SELECT UWAGI FROM PB_WNIOSKI WHERE ID_WNIOSKU = :ID"), QStringLiteral("UPDATE PB_WNIOSKI SET UWAGI = :T WHERE ID_WNIOSKU = :ID")},
        {"treść wniosku WPF", "2027", "projekt/2027",
         [&](const auto& e) {
             inWindow<multiyear::TfrmWnioskiWPI>("MMb_WPIwski", [&](multiyear::TfrmWnioskiWPI& f) {
                 clickRowWith(f.gridJB, QStringLiteral("GOPS"));
                 clickRowWith(f.gridWnioski, QStringLiteral("WPI/1/2027"));
                 id = f.Module().CurrentRequest().id;
                 ASSERT_NE(id, 0);
                 hands::ChooseTab(f.pgWnioski, f.tabInfo);
                 e(f.btnEdytujTresc, [&f] { return f.txtTresc->toPlainText().trimmed(); });
             });
         },
         QStringLiteral("SELECT TRESC_W FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU = :ID"),
         QStringLiteral("UPDATE PB_WNIOSKI_WPI SET TRESC_W = :T WHERE ID_WNIOSKU = :ID")},
        {"uwagi do wniosku WPF", "2027", "projekt/2027",
         [&](const auto& e) {
             inWindow<multiyear::TfrmWnioskiWPI>("MMb_WPIwski", [&](multiyear::TfrmWnioskiWPI& f) {
                 clickRowWith(f.gridJB, QStringLiteral("GOPS"));
                 clickRowWith(f.gridWnioski, QStringLiteral("WPI/1/2027"));
                 id = f.Module().CurrentRequest().id;
                 ASSERT_NE(id, 0);
                 hands::ChooseTab(f.pgWnioski, f.tabInfo);
                 e(f.btnEdytujUwagi, [&f] { return f.txtUwagi->toPlainText().trimmed(); });
             });
         },
         QStringLiteral("SELECT UWAGI FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU = :ID"), QStringLiteral("UPDATE PB_WNIOSKI_WPI SET UWAGI = :T WHERE ID_WNIOSKU = :ID")},
        {"uwagi do prognozy WPF", "2027", "projekt/2027",
         [&](const auto& e) {
             inWindow<multiyear::TfrmWPF>("MMb_ProgWPF", [&](multiyear::TfrmWPF& f) {
                 id = f.Module().qryProg.FieldByName("ID_WPF_PROG").AsInteger();
                 ASSERT_NE(id, 0);
                 hands::ChooseTab(f.pgMain, 1);  // "Informacje dodatkowe"
                 e(f.btnUwagi, [&f] { return f.memUwagi->toPlainText().trimmed(); });
             });
         },
         QStringLiteral("SELECT UWAGI FROM PB_WPF_PROG WHERE ID_WPF_PROG = :ID"), QStringLiteral("UPDATE PB_WPF_PROG SET UWAGI = :T WHERE ID_WPF_PROG = :ID"),
         true},
        {"treść uchwały", "2027", "projekt/2027",
         [&](const auto& e) {
             inWindow<organ_budget::TfrmUchwaly>("MMb_uchw", [&](organ_budget::TfrmUchwaly& f) {
                 id = f.Service().List().FieldByName("ID_UCHWALY").AsInteger();
                 ASSERT_NE(id, 0);
                 hands::ChooseTab(f.Pages, 1);  // "Opis"
                 auto* box = f.findChild<ui::DBRichEdit*>(QStringLiteral("TRESC_U"));
                 ASSERT_NE(box, nullptr);
                 e(f.btnEdytujTresc, [box] { return box->toPlainText().trimmed(); });
             });
         },
         QStringLiteral("SELECT TRESC_U FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"),
         QStringLiteral("UPDATE PB_UCHWALY_N SET TRESC_U = :T WHERE ID_UCHWALY = :ID"), true},
    };
    for (const MemoCase& c : cases) {
        SCOPED_TRACE(c.editor);
        form->ChooseYear(QLatin1String(c.year));
        current(QLatin1String(c.year), QLatin1String(c.resolution));
        // Twice: retried with "Zapisz zmiany", then given up with "Zamknij" and "Nie".
        for (const bool retried : {true, false}) {
            SCOPED_TRACE(retried ? "retried" : "given up");
            const QString typed = retried ? QStringLiteral("Tekst biurka A") : QStringLiteral("Drugi tekst biurka A");
            const QString other = retried ? QStringLiteral("Tekst biurka B") : QStringLiteral("Drugi tekst biurka B");
            bool edited = false;
            QString shownAfter;
            dialogs.clear();
            c.open([&](QAbstractButton* button, const std::function<QString()>& box) {
                ASSERT_TRUE(button->isEnabled());
                QTimer::singleShot(0, [&] {
                    ASSERT_NE(core::frmRichEditor, nullptr);
                    core::TfrmRichEditor& e = *core::frmRichEditor;
                    edited = true;
                    typeIntoEditor(e, typed);
                    if (c.heldWhileOpen) {
                        // The window holds the row: the other desk's statement meets its lock.
                        EXPECT_TRUE(HeldAgainstOtherDesk(otherDesk(), c.otherDesk, {{QStringLiteral("T"), other}, {QStringLiteral("ID"), id}}));
                        hands::Click(retried ? e.btnSaveChanges : e.btnClose);
                        return;
                    }
                    CommitOnOtherDesk(otherDesk(), c.otherDesk, {{QStringLiteral("T"), other}, {QStringLiteral("ID"), id}});
                    hands::Click(retried ? e.btnSaveChanges : e.btnClose);
                    // Refused: the editor stays with what was typed, the window shows what is stored.
                    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
                    ASSERT_EQ(core::frmRichEditor, &e);
                    EXPECT_TRUE(e.isVisible());
                    EXPECT_EQ(e.rtfDBEdit->Tresc->toPlainText().trimmed(), typed);
                    if (box) EXPECT_EQ(box(), other);
                    if (retried) {
                        hands::Click(e.btnSaveChanges);
                    } else {
                        // "Zamknij" again asks; "Nie" leaves the other desk's text.
                        dialogs.answer(ui::Button::No);
                        hands::Click(e.btnClose);
                        EXPECT_EQ(dialogs.texts().value(1), core::kMemoOverOtherDeskQuestion);
                    }
                    if (e.isVisible()) {
                        ADD_FAILURE() << "the editor stayed open: " << dialogs.texts().join(QLatin1Char('|')).toStdString();
                        e.OnClose = nullptr;
                        e.reject();
                    }
                });
                hands::Click(button);
                EXPECT_EQ(core::frmRichEditor, nullptr);
                if (box) shownAfter = box();
            });
            ASSERT_TRUE(edited);
            const QString expected = retried || c.heldWhileOpen ? typed : other;
            EXPECT_EQ(plain(stored(c.stored, {{QStringLiteral("ID"), id}})), expected);
            if (!shownAfter.isNull()) EXPECT_EQ(shownAfter, expected);
        }
    }
}

namespace {

QString money(double v) { return data::formatNumber(v, QStringLiteral("###,###,###,##0.00")); }

}  // namespace

// "Kwota przelewu" through a sequence of a hand's steps: each step is taken, then the editor shows
// the amount of the line under the cursor and the transfer's lines hold what "Użyj" set; after the
// save the database holds what was shown.
TEST_F(EditorKinds, TheTransfersAmountEditorShowsUsesAndStoresTheLineUnderTheCursor)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    form->ChooseYear(QStringLiteral("2026"));
    current(QStringLiteral("2026"), QStringLiteral("XXV/171/2026"));
    using execution::TfrmPrzelewy;
    const QString paidOf = QStringLiteral("SELECT COALESCE(SUM(WARTOSC), 0) FROM PB_PRZELEWY_ZAPOTRZEB WHERE ID_PRZELEW = :P");
    const QString linesOf = QStringLiteral(
        "SELECT LIST(CAST(pz.WARTOSC AS NUMERIC(18,2)), ' ') FROM (SELECT pz.WARTOSC FROM PB_PRZELEWY_ZAPOTRZEB pz"
        " JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ WHERE pz.ID_PRZELEW = :P ORDER BY zp.DZIEN) pz");
    int first = 0, second = 0;
    inWindow<TfrmPrzelewy>("MMb_przelewy", [&](TfrmPrzelewy& f) {
        execution::TdtmZapotrzPrzel& m = f.Module();
        const data::DataSet& rows = m.memPrzelewyPoz;
        const auto rowAmount = [&](int row) -> double {
            if (!rows.ValueAt(row, rows.FieldByName("USED").Index()).toBool()) return 0;
            return rows.ValueAt(row, rows.FieldByName("WARTOSC").Index()).value<Decimal>().toDouble();
        };
        // What the editor shows is the amount of the line under the cursor.
        const auto expectShownIsCursorsLine = [&](const char* step) {
            SCOPED_TRACE(step);
            ASSERT_FALSE(rows.IsEmpty());
            EXPECT_EQ(f.edKwota->text(), money(rowAmount(rows.CurrentIndex())));
        };
        hands::StepListTo(f.TopBar->Lookup_JB, gops);
        hands::StepListToText(f.TopBar->ComboMonth, QStringLiteral("maj"));
        ASSERT_EQ(m.Unit(), gops);
        hands::Click(f.BtNew);
        first = m.CurrentTransfer();
        ASSERT_NE(first, 0);
        hands::Click(f.BitBtnEdit);
        ASSERT_TRUE(m.TransferEditMode());
        ASSERT_EQ(rows.RecordCount(), 2);
        expectShownIsCursorsLine("a new transfer's first line");
        EXPECT_EQ(f.edKwota->text(), money(0));
        // The first line paid with 6000 by "Użyj".
        hands::ClickRow(f.gridPoz, 0, 1);
        hands::TypeInto(f.edKwota, QStringLiteral("6000"));
        hands::Click(f.btnSetKwota);
        expectShownIsCursorsLine("the first line paid");
        EXPECT_EQ(f.edKwota->text(), money(6000));
        // Another line: its own amount, 0; "Użyj" on it pays nothing.
        hands::ClickRow(f.gridPoz, 1, 1);
        expectShownIsCursorsLine("the second line");
        EXPECT_EQ(f.edKwota->text(), money(0));
        hands::Click(f.btnSetKwota);
        EXPECT_EQ(rowAmount(1), 0);
        // 2500 typed on the second line and not set, then a click on the first: the second line
        // takes it, the editor shows the first's 6000.
        hands::TypeInto(f.edKwota, QStringLiteral("2500"));
        hands::ClickRow(f.gridPoz, 0, 1);
        expectShownIsCursorsLine("back on the first line");
        EXPECT_EQ(f.edKwota->text(), money(6000));
        EXPECT_EQ(rowAmount(1), 2500);
        // Letters typed and the cursor moved: refused, the line and the letters stay.
        hands::TypeInto(f.edKwota, QStringLiteral("6OOO"));
        dialogs.clear();
        hands::ClickRow(f.gridPoz, 1, 1);
        EXPECT_EQ(dialogs.texts(), QStringList{execution::AmountRefusedText(execution::kTransferAmountField, QStringLiteral("6OOO"))});
        EXPECT_EQ(rows.CurrentIndex(), 0);
        EXPECT_EQ(f.edKwota->selectedText(), QStringLiteral("6OOO"));
        EXPECT_EQ(rowAmount(0), 6000);
        // 6100 typed over it and "Zapisz zmiany" straight away: the save sets it first.
        hands::TypeInto(f.edKwota, QStringLiteral("6100"));
        hands::Click(f.BitBtnSave);
        ASSERT_FALSE(m.TransferEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        expectShownIsCursorsLine("saved");
        EXPECT_EQ(f.edKwota->text(), money(6100));

        // A new transfer: its lines pay nothing, and the editor says so on every line.
        hands::Click(f.BtNew);
        second = m.CurrentTransfer();
        ASSERT_NE(second, first);
        hands::Click(f.BitBtnEdit);
        ASSERT_TRUE(m.TransferEditMode());
        for (int row : {0, 1}) {
            hands::ClickRow(f.gridPoz, row, 1);
            expectShownIsCursorsLine("a line of the new transfer");
            EXPECT_EQ(f.edKwota->text(), money(0));
            hands::Click(f.btnSetKwota);
        }
        hands::Click(f.BitBtnSave);
        ASSERT_FALSE(m.TransferEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();

        // Back to the first transfer: the editor shows its line's amount.
        ASSERT_TRUE(m.qryPrzelewy.Locate(QStringLiteral("ID_PRZELEW"), first));
        hands::ClickRow(f.gridPrzelewy, m.qryPrzelewy.CurrentIndex());
        ASSERT_EQ(m.CurrentTransfer(), first);
        hands::ClickRow(f.gridPoz, 0, 1);
        expectShownIsCursorsLine("the first transfer again");
        EXPECT_EQ(f.edKwota->text(), money(6100));

        // Another unit and month: the office's transfer to the school that pays nothing yet; the
        // editor shows its line's 0, not the 6100 shown before.
        hands::StepListTo(f.TopBar->Lookup_JB, sp1);
        hands::StepListToText(f.TopBar->ComboMonth, QStringLiteral("kwiecień"));
        ASSERT_EQ(m.Unit(), sp1);
        ASSERT_TRUE(m.qryPrzelewy.Locate(QStringLiteral("ID_PRZELEW"), emptyTransfer));
        hands::ClickRow(f.gridPrzelewy, m.qryPrzelewy.CurrentIndex());
        ASSERT_EQ(m.CurrentTransfer(), emptyTransfer);
        hands::Click(f.BitBtnEdit);
        ASSERT_TRUE(m.TransferEditMode());
        expectShownIsCursorsLine("another unit's transfer");
        EXPECT_EQ(f.edKwota->text(), money(0));
        hands::Click(f.btnSetKwota);
        hands::Click(f.BitBtnSave);
        ASSERT_FALSE(m.TransferEditMode()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    });
    // Stored as shown: the first transfer pays 6100 and 2500 on May's two lines (by day), the new
    // one nothing, the office's working transfer nothing.
    EXPECT_EQ(stored(linesOf, {{QStringLiteral("P"), first}}).toString(), QStringLiteral("6100.00 2500.00"));
    EXPECT_EQ(stored(paidOf, {{QStringLiteral("P"), second}}).toDouble(), 0);
    EXPECT_EQ(stored(paidOf, {{QStringLiteral("P"), emptyTransfer}}).toDouble(), 0);
}
