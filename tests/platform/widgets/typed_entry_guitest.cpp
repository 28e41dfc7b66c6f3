// What the hands type is what an editor takes, by one rule for every editor: a date typed whole is
// the date typed from whichever part the cursor stood in; an amount takes at most two decimals; a
// text refused comes back whole and selected, stays selected under a click into it and is replaced
// by what is typed next; a command confirms every editor of its window first and does not run over
// a refused one.
#include "platform/data/MemTable.h"
#include "platform/data/NumberFormat.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/NavigatorBar.h"
#include "support/WindowHands.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tarvo::data;
using namespace tarvo::ui;
namespace hands = tarvo::test::hands;

namespace {

const QString kNotANumber = QStringLiteral("Wpisana wartość nie jest liczbą.");

// A form with an editor and a button to press after it, shown and active.
struct Form {
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QLabel* label = new QLabel(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Filtruj"), &window);
    QLineEdit* next = new QLineEdit(&window);  // where Tab goes
    int clicks = 0;

    void add(QWidget* editor, const QString& caption)
    {
        label->setText(caption);
        label->setBuddy(editor);
        layout->addWidget(label);
        layout->addWidget(editor);
        layout->addWidget(next);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.resize(400, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        hands::Activate(window);
    }
};

}  // namespace

// A whole date typed over a date whose month is shorter (30 September, 29 September): the date
// typed, from whichever part the cursor stood in (a click on the day, the month or the year, Home,
// End) and in whichever month the day falls; a part typed alone changes that part.
TEST(TypedDate, AWholeDateTypedFromAnyPartIsTheDateTyped)
{
    const struct {
        QDate shown;
        hands::DatePart where;
        const char* typed;
        QDate want;
    } cases[] = {
        {QDate(2025, 9, 30), hands::DatePart::Day, "31.10.2025", QDate(2025, 10, 31)},
        {QDate(2026, 9, 29), hands::DatePart::Home, "31.12.2026", QDate(2026, 12, 31)},
        {QDate(2025, 9, 30), hands::DatePart::Month, "31.10.2025", QDate(2025, 10, 31)},
        {QDate(2025, 9, 30), hands::DatePart::Year, "31.10.2025", QDate(2025, 10, 31)},
        {QDate(2025, 9, 30), hands::DatePart::End, "31.10.2025", QDate(2025, 10, 31)},
        {QDate(2026, 1, 31), hands::DatePart::Day, "29.02.2028", QDate(2028, 2, 29)},
        {QDate(2026, 6, 30), hands::DatePart::Month, "31.05.2027", QDate(2027, 5, 31)},
        {QDate(2026, 2, 28), hands::DatePart::Year, "31.03.2026", QDate(2026, 3, 31)},
        {QDate(2026, 4, 30), hands::DatePart::Month, "5.07.2026", QDate(2026, 7, 5)},
        // One part alone.
        {QDate(2026, 3, 15), hands::DatePart::Day, "20", QDate(2026, 3, 20)},
        {QDate(2026, 3, 15), hands::DatePart::Month, "04", QDate(2026, 4, 15)},
        {QDate(2026, 3, 15), hands::DatePart::Year, "2027", QDate(2027, 3, 15)},
        {QDate(2026, 3, 15), hands::DatePart::Month, "11.2027", QDate(2027, 11, 15)},
        // Into the blank of an empty date (no date shown): the date typed, not today's nor the
        // blank's minimum date stepped by the digits.
        {QDate(), hands::DatePart::Day, "30.06.2025", QDate(2025, 6, 30)},
        {QDate(), hands::DatePart::Home, "15.03.2025", QDate(2025, 3, 15)},
        {QDate(), hands::DatePart::End, "31.12.2026", QDate(2026, 12, 31)},
        {QDate(), hands::DatePart::Day, "29.02.2028", QDate(2028, 2, 29)},
    };
    for (const auto& c : cases) {
        for (const bool bound : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 over %2 (%3), %4")
                             .arg(QLatin1String(c.typed), c.shown.toString(kDateFormat))
                             .arg(int(c.where))
                             .arg(bound ? QStringLiteral("field") : QStringLiteral("editor"))
                             .toStdString());
            MemTable t;
            t.AddField(FieldDef::data(QStringLiteral("D"), FieldType::Date));
            t.Open();
            t.Append();
            if (c.shown.isValid()) t.FieldByName("D").SetValue(c.shown);
            t.Post();
            Form form;
            DateEdit* edit = nullptr;
            if (bound) {
                auto* field = new DBDateEdit(&form.window);
                field->bind(&t, QStringLiteral("D"));
                edit = field;
            } else if (c.shown.isValid()) {
                edit = new DateEdit(c.shown, &form.window);
            } else {
                // An editor that may stand empty: its minimum date shown blank.
                edit = new DateEdit(&form.window);
                edit->setMinimumDate(QDate(1899, 12, 30));
                edit->setSpecialValueText(QStringLiteral(" "));
                edit->setDate(edit->minimumDate());
            }
            edit->setYearRange(2000, 2080);
            form.add(edit, QStringLiteral("Na dzień:"));
            ASSERT_EQ(edit->date(), c.shown.isValid() ? c.shown : edit->minimumDate());
            hands::PutCursorInDate(edit, c.where);
            ASSERT_EQ(QApplication::focusWidget(), edit);
            QTest::keyClicks(edit, QLatin1String(c.typed));
            QTest::keyClick(edit, Qt::Key_Tab);
            EXPECT_EQ(edit->date(), c.want);
            EXPECT_EQ(edit->text(), c.want.toString(kDateFormat));
            if (bound) {
                EXPECT_EQ(t.FieldByName("D").AsDate(), c.want);
            }
            // What the command then reads is what the editor shows.
            hands::Click(form.button);
            EXPECT_EQ(form.clicks, 1);
            EXPECT_EQ(edit->date(), c.want);
        }
    }
}

// A date outside the range, refused on Tab: every command of the window waits for a date the
// editor takes (the click says why again and does nothing), a click into the editor keeps the
// refused date selected, a date typed over it is taken; Escape shows again the date held before.
// A refused date that no longer has the focus stops a command all the same.
TEST(TypedDate, ARefusedDateStopsEveryCommandAndIsTypedOver)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scope(&dialogs);
    Form form;
    auto* edit = new DateEdit(QDate(2026, 7, 14), &form.window);
    edit->setYearRange(2026, 2026);
    auto* second = new QPushButton(QStringLiteral("Drukuj"), &form.window);
    second->setProperty("tarvoOutput", false);
    int printed = 0;
    QObject::connect(second, &QPushButton::clicked, [&] { ++printed; });
    form.layout->addWidget(second);
    form.add(edit, QStringLiteral("Plan po zmianach na dzień:"));
    const QString refusal = QStringLiteral("Data 15.12.2025 w polu \"Plan po zmianach na dzień\" jest spoza zakresu 01.01.2026–31.12.2026.");
    hands::Click(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("15.12.2025"));
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(dialogs.texts(), QStringList{refusal});
    for (QPushButton* command : {form.button, second}) {
        SCOPED_TRACE(command->text().toStdString());
        dialogs.clear();
        hands::Click(command);
        EXPECT_EQ(dialogs.texts(), QStringList{refusal});
        EXPECT_EQ(form.clicks + printed, 0);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(hands::LineOf(edit)->selectedText(), QStringLiteral("15.12.2025"));
    }
    // A click into the refused date (on its year) leaves it whole and selected: typed over whole.
    hands::ClickDateAt(edit, 8);
    EXPECT_EQ(hands::LineOf(edit)->selectedText(), QStringLiteral("15.12.2025"));
    dialogs.clear();
    QTest::keyClicks(edit, QStringLiteral("31.10.2026"));
    hands::Click(form.button);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(edit->date(), QDate(2026, 10, 31));

    // Refused again, then Escape: the date taken before.
    hands::Click(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("01.01.2027"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->date(), QDate(2026, 10, 31));

    // Out of the range without the focus (the window left for another one while typed): the
    // command confirms it first, names it and does not run. A date the program set is no typing.
    hands::Click(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("15.12.2025"));
    form.next->setFocus(Qt::ActiveWindowFocusReason);
    dialogs.clear();
    hands::Click(form.button);
    EXPECT_EQ(dialogs.texts(), QStringList{refusal});
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Escape);
    form.next->setFocus();
    edit->setDate(QDate(2025, 12, 15));
    dialogs.clear();
    hands::Click(form.button);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(form.clicks, 2);
}

// An amount field: letters are refused, so is a third decimal (naming the field); the text refused
// stays whole and selected with the focus, also under a click into it, and the next keys replace
// it; Tab and a command wait for a text the field takes; Escape shows the field's value again. What
// is stored is what is shown.
TEST(TypedAmount, ARefusedAmountIsKeptSelectedAndReplacedByWhatIsTypedNext)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scope(&dialogs);
    MemTable t;
    t.AddField(FieldDef::data(QStringLiteral("ZMIANA_P"), FieldType::Float)).Def().displayFormat = kMoneyFormat;
    t.Open();
    t.Append();
    t.FieldByName("ZMIANA_P").SetAsFloat(0);
    t.Post();
    Form form;
    auto* edit = new DBNumberEdit(&form.window);
    edit->bind(&t, QStringLiteral("ZMIANA_P"));
    form.add(edit, QStringLiteral("Zwiększenie:"));
    const struct {
        const char* typed;
        Qt::Key leave;  // Enter, Tab, or none: the command's click
        QString message;
        const char* retyped;
        double stored;
        const char* shown;
    } cases[] = {
        {"abc", Qt::Key_Return, kNotANumber, "5000", 5000, "5 000,00"},
        {"0,005000", Qt::Key_Tab, QStringLiteral("Wartość \"0,005000\" w polu \"Zwiększenie\" ma więcej niż dwa miejsca po przecinku."),
         "0,01", 0.01, "0,01"},
        {"1 250,125", Qt::Key_unknown, QStringLiteral("Wartość \"1 250,125\" w polu \"Zwiększenie\" ma więcej niż dwa miejsca po przecinku."),
         "1250,13", 1250.13, "1 250,13"},
        {"7,50", Qt::Key_Tab, QString(), nullptr, 7.5, "7,50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.clear();
        form.clicks = 0;
        hands::TypeInto(edit, QString::fromUtf8(c.typed));
        if (c.leave == Qt::Key_unknown) hands::Click(form.button);
        else QTest::keyClick(edit, c.leave);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(dialogs.texts(), QStringList{c.message});
            EXPECT_EQ(form.clicks, 0);
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.typed));
            // A click into it (at its start, in its middle) keeps it selected.
            for (const int x : {2, edit->width() / 2}) {
                QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
                EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.typed)) << x;
            }
            // Tab and a command wait for a text the field takes.
            dialogs.clear();
            QTest::keyClick(edit, Qt::Key_Tab);
            hands::Click(form.button);
            EXPECT_EQ(dialogs.texts(), (QStringList{c.message, c.message}));
            EXPECT_EQ(form.clicks, 0);
            dialogs.clear();
            QTest::keyClicks(edit, QString::fromUtf8(c.retyped));
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.retyped));
            hands::Click(form.button);
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(form.clicks, 1);
        }
        if (t.IsEditing()) t.Post();
        EXPECT_DOUBLE_EQ(t.FieldByName("ZMIANA_P").AsFloat(), c.stored);
        EXPECT_EQ(t.FieldByName("ZMIANA_P").DisplayText(), QString::fromUtf8(c.shown));
        form.next->setFocus();
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    }

    // Escape over a refused text: the field's value again, nothing written.
    dialogs.clear();
    hands::TypeInto(edit, QStringLiteral("12x"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(dialogs.texts(), QStringList{kNotANumber});
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("7,50"));
    form.next->setFocus();
    EXPECT_EQ(dialogs.texts(), QStringList{kNotANumber});
    EXPECT_DOUBLE_EQ(t.FieldByName("ZMIANA_P").AsFloat(), 7.5);

    // "Anuluj zmiany" of a navigator gives a refused text up: not confirmed, the edit cancelled.
    auto* nav = new NavigatorBar(&form.window);
    nav->setDataSet(&t);
    form.layout->addWidget(nav);
    nav->show();
    dialogs.clear();
    hands::TypeInto(edit, QStringLiteral("3,333"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(dialogs.texts().size(), 1);
    ASSERT_TRUE(t.IsEditing());
    hands::Click(nav, NavButton::Cancel);
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_FALSE(t.IsEditing());
    EXPECT_DOUBLE_EQ(t.FieldByName("ZMIANA_P").AsFloat(), 7.5);
}

// A grid's amount cell: a third decimal is refused naming its column, and the row it was typed on
// is the current one while the message shows and after, also where Enter moves to the next row.
TEST(TypedAmount, AThirdDecimalInACellIsRefusedNamingItsColumnOnTheRowTyped)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scope(&dialogs);
    MemTable t;
    t.AddField(FieldDef::data(QStringLiteral("ROZDZIAL"), FieldType::String, 5));
    t.AddField(FieldDef::data(QStringLiteral("WARTOSC"), FieldType::Float)).Def().displayFormat = kMoneyFormat;
    t.Open();
    for (int i = 1; i <= 3; ++i) {
        t.Append();
        t.FieldByName("ROZDZIAL").SetAsString(QStringLiteral("8010%1").arg(i));
        t.FieldByName("WARTOSC").SetAsFloat(i * 100);
        t.Post();
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new DataGrid(&t, &window);
    grid->declareColumns({{QStringLiteral("ROZDZIAL"), QStringLiteral("Rozdział")}, {QStringLiteral("WARTOSC"), QStringLiteral("Wykonanie")}});
    grid->editOnlyField(QStringLiteral("WARTOSC"));
    layout->addWidget(grid);
    // The window's Enter moves to the next row.
    struct EnterMoves : QObject {
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            auto* view = static_cast<QAbstractItemView*>(watched);
            if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Return) return false;
            const QModelIndex at = view->currentIndex();
            if (at.row() + 1 < view->model()->rowCount()) view->setCurrentIndex(view->model()->index(at.row() + 1, at.column()));
            return true;
        }
    } moves;
    grid->installEventFilter(&moves);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    hands::RefuseThenRetype(grid, 1, 1, QStringLiteral("2500,125"),
                            QStringLiteral("Wartość \"2500,125\" w polu \"Wykonanie\" ma więcej niż dwa miejsca po przecinku."),
                            QStringLiteral("2500,13"), dialogs);
    if (t.IsEditing()) t.Post();
    EXPECT_DOUBLE_EQ(t.ValueAt(1, t.FieldByName("WARTOSC").Index()).toDouble(), 2500.13);
    EXPECT_DOUBLE_EQ(t.ValueAt(2, t.FieldByName("WARTOSC").Index()).toDouble(), 300);
}

