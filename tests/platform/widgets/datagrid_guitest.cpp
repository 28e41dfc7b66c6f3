// Grids and data-aware edits over a memory table, offscreen: the view follows the dataset's
// current row, a click moves the dataset, edits write into the current row.
#include "platform/data/MemTable.h"
#include "platform/data/NumberFormat.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "support/WindowHands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace tarvo::data;
using namespace tarvo::ui;
namespace hands = tarvo::test::hands;

namespace {

// Five positions with amounts 100..500 and a dictionary of three tasks.
struct Fixture {
    MemTable tasks, pos;
    Fixture()
    {
        tasks.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
        tasks.AddField(FieldDef::data("NAZWA", FieldType::String, 60));
        tasks.Open();
        for (int i = 1; i <= 3; ++i) {
            tasks.Append();
            tasks.FieldByName("ID_ZADANIA").SetAsInteger(i);
            tasks.FieldByName("NAZWA").SetAsString(QString("Zadanie %1").arg(i));
            tasks.Post();
        }
        pos.AddField(FieldDef::data("ROZDZIAL", FieldType::String, 5));
        pos.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
        pos.AddField(FieldDef::data("PLAN", FieldType::Decimal)).Def().displayFormat = kMoneyFormat;
        pos.AddField(FieldDef::data("DATA", FieldType::Date));
        pos.AddField(FieldDef::data("UWAGI", FieldType::Memo));
        pos.AddField(FieldDef::lookup("NazwaZadania", FieldType::String, 60, &tasks, "ID_ZADANIA", "ID_ZADANIA", "NAZWA"));
        pos.Open();
        for (int i = 1; i <= 5; ++i) {
            pos.Append();
            pos.FieldByName("ROZDZIAL").SetAsString(QString("8010%1").arg(i));
            pos.FieldByName("ID_ZADANIA").SetAsInteger(1 + i % 3);
            pos.FieldByName("PLAN").SetAsInteger(i * 100);
            pos.Post();
        }
    }
};

}  // namespace

TEST(DataGrid, ViewFollowsTheDataSetAndClicksMoveIt)
{
    Fixture fx;
    DataGrid grid(&fx.pos);
    grid.tableModel()->setColumns({"ROZDZIAL", "NazwaZadania", "PLAN"});
    grid.tableModel()->setFooter(true, "NazwaZadania");
    grid.resize(600, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    TableModel* m = grid.tableModel();
    ASSERT_EQ(m->rowCount(), 6);
    EXPECT_EQ(m->data(m->index(1, 2)).toString(), "200,00");
    EXPECT_EQ(m->data(m->index(5, 1)).toString(), "OGÓŁEM:");
    EXPECT_EQ(m->data(m->index(5, 2)).toString(), "1 500,00");

    fx.pos.SetRecNo(3);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, {}));

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(m->index(3, 0)).center());
    EXPECT_EQ(fx.pos.RecNo(), 4);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(fx.pos.RecNo(), 3);

    // The footer is not a row of the dataset.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(m->index(5, 0)).center());
    EXPECT_EQ(fx.pos.RecNo(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 2);

    // An edit in the dataset shows in its row and in the totals; a new row gets selected.
    fx.pos.Edit();
    fx.pos.FieldByName("PLAN").SetAsString("1 000,5");
    EXPECT_EQ(m->data(m->index(2, 2)).toString(), "1 000,50");
    EXPECT_EQ(m->data(m->index(5, 2)).toString(), "2 200,50");
    fx.pos.Post();
    fx.pos.Append();
    EXPECT_EQ(grid.currentIndex().row(), 5);
    fx.pos.Cancel();
    EXPECT_EQ(grid.currentIndex().row(), 4);

    // A click past an untouched new row drops that row and lands on the row clicked.
    fx.pos.SetRecNo(2);
    fx.pos.Insert();
    ASSERT_EQ(m->rowCount(), 7);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(m->index(3, 0)).center());
    EXPECT_EQ(fx.pos.State(), DataSetState::Browse);
    EXPECT_EQ(fx.pos.RecordCount(), 5);
    EXPECT_EQ(fx.pos.FieldByName("ROZDZIAL").AsString(), "80103");
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST(DataGrid, RefusedMoveStaysAndShowsTheError)
{
    Fixture fx;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(&dialogs);
    fx.pos.AddUniqueIndex("IX", "ROZDZIAL");
    DataGrid grid(&fx.pos);
    grid.resize(600, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    fx.pos.First();
    fx.pos.Edit();
    fx.pos.FieldByName("ROZDZIAL").SetAsString("80102");  // duplicate of row 2
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.tableModel()->index(3, 0)).center());
    EXPECT_EQ(fx.pos.RecNo(), 1);
    EXPECT_EQ(fx.pos.State(), DataSetState::Edit);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST(DataWidgets, EditsFollowScrollingAndWriteTheCurrentRow)
{
    Fixture fx;
    DBLineEdit rozdzial;
    DBNumberEdit plan;
    DBDateEdit data;
    DBMemo uwagi;
    DBLookupCombo zadanie;
    DBCheckBox flag(QStringLiteral("Zadanie 2"));
    rozdzial.bind(&fx.pos, "ROZDZIAL");
    plan.bind(&fx.pos, "PLAN");
    data.bind(&fx.pos, "DATA");
    uwagi.bind(&fx.pos, "UWAGI");
    zadanie.setList(&fx.tasks, "ID_ZADANIA", "NAZWA");
    zadanie.bind(&fx.pos, "ID_ZADANIA");
    flag.setValues(2, 1);
    flag.bind(&fx.pos, "ID_ZADANIA");

    fx.pos.SetRecNo(2);
    EXPECT_EQ(rozdzial.text(), "80102");
    EXPECT_EQ(plan.text(), "200,00");
    EXPECT_EQ(zadanie.currentText(), "Zadanie 3");
    EXPECT_FALSE(flag.isChecked());
    fx.pos.Next();
    EXPECT_EQ(rozdzial.text(), "80103");
    EXPECT_EQ(zadanie.currentText(), "Zadanie 1");

    // Typing puts the row into edit and writes the field; the lookup field follows the combo.
    rozdzial.setFocus();
    rozdzial.selectAll();
    QTest::keyClicks(&rozdzial, "75095");
    EXPECT_EQ(fx.pos.State(), DataSetState::Edit);
    EXPECT_EQ(fx.pos.FieldByName("ROZDZIAL").AsString(), "75095");
    zadanie.setCurrentIndex(1);
    emit zadanie.activated(1);
    EXPECT_EQ(fx.pos.FieldByName("ID_ZADANIA").AsInteger(), 2);
    EXPECT_EQ(fx.pos.FieldByName("NazwaZadania").AsString(), "Zadanie 2");
    EXPECT_TRUE(flag.isChecked());
    plan.setText("1 234,5");
    plan.setModified(true);
    emit plan.editingFinished();
    EXPECT_EQ(fx.pos.FieldByName("PLAN").AsDecimal(), tarvo::Decimal(12345000, 4));
    data.setDate(QDate(2011, 5, 6));
    EXPECT_EQ(fx.pos.FieldByName("DATA").AsDate(), QDate(2011, 5, 6));
    uwagi.setPlainText("uwaga");
    EXPECT_EQ(fx.pos.FieldByName("UWAGI").AsString(), "uwaga");
    fx.pos.Post();

    // Another row, then back: the widgets show each row's own values.
    fx.pos.First();
    EXPECT_EQ(uwagi.toPlainText(), "");
    EXPECT_EQ(data.date(), QDate(1899, 12, 30));
    fx.pos.SetRecNo(3);
    EXPECT_EQ(rozdzial.text(), "75095");
    EXPECT_EQ(plan.text(), "1 234,50");
    EXPECT_EQ(uwagi.toPlainText(), "uwaga");
}

// A date shown in a plain field reads as the program writes dates (dd.MM.yyyy); a
// code the lookup's list no longer offers (a chapter that has ended) still shows in its box, while
// a lookup keyed by an id shows nothing it cannot name.
TEST(DataWidgets, APlainFieldShowsADateAsWrittenAndALookupItsCodeOutsideItsList)
{
    Fixture fx;
    MemTable chapters;
    chapters.AddField(FieldDef::data("ROZDZIAL", FieldType::String, 5));
    chapters.Open();
    for (const char* code : {"80101", "80102"}) {
        chapters.Append();
        chapters.FieldByName("ROZDZIAL").SetAsString(QLatin1String(code));
        chapters.Post();
    }
    DBLineEdit data;
    data.bind(&fx.pos, "DATA");
    DBLookupCombo rozdzial, zadanie;
    rozdzial.setList(&chapters, "ROZDZIAL", "ROZDZIAL");
    rozdzial.bind(&fx.pos, "ROZDZIAL");
    zadanie.setList(&fx.tasks, "ID_ZADANIA", "NAZWA");
    zadanie.bind(&fx.pos, "ID_ZADANIA");
    fx.pos.First();
    fx.pos.Edit();
    fx.pos.FieldByName("DATA").SetValue(QDate(2011, 1, 1));
    fx.pos.FieldByName("ROZDZIAL").SetAsString(QStringLiteral("92109"));
    fx.pos.FieldByName("ID_ZADANIA").SetAsInteger(9);
    fx.pos.Post();
    EXPECT_EQ(data.text(), QStringLiteral("01.01.2011"));
    EXPECT_EQ(rozdzial.currentIndex(), -1);
    EXPECT_EQ(rozdzial.placeholderText(), QStringLiteral("92109"));
    EXPECT_TRUE(zadanie.placeholderText().isEmpty());
    // A code the list offers is chosen in the box, with nothing in its place.
    fx.pos.Edit();
    fx.pos.FieldByName("ROZDZIAL").SetAsString(QStringLiteral("80102"));
    fx.pos.Post();
    EXPECT_EQ(rozdzial.currentText(), QStringLiteral("80102"));
    EXPECT_TRUE(rozdzial.placeholderText().isEmpty());
}

// A date is typed as the user sees it, into an empty field and over a date already there; Escape
// leaves what was typed to the dataset's own cancel.
TEST(DataWidgets, ADateIsTypedIntoAnEmptyFieldAndOverAnother)
{
    Fixture fx;
    DBDateEdit data;
    data.bind(&fx.pos, "DATA");
    data.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&data));
    fx.pos.First();
    ASSERT_TRUE(fx.pos.FieldByName("DATA").IsNull());
    const struct {
        const char* typed;
        QDate want;
    } cases[] = {{"01.01.2027", QDate(2027, 1, 1)}, {"31.12.2030", QDate(2030, 12, 31)}};
    for (const auto& c : cases) {
        data.setFocus();
        data.selectAll();
        QTest::keyClicks(&data, c.typed);
        QTest::keyClick(&data, Qt::Key_Tab);
        EXPECT_EQ(fx.pos.FieldByName("DATA").AsDate(), c.want) << c.typed;
        EXPECT_EQ(data.text(), QString::fromLatin1(c.typed));
    }
    fx.pos.Cancel();
    EXPECT_TRUE(fx.pos.FieldByName("DATA").IsNull());
    EXPECT_EQ(data.date(), QDate(1899, 12, 30));
}

// A date the user empties (selected whole and deleted) is written as empty when the editor is left
// by Tab or by Enter, where the editor alone would bring the old date back; digits typed into the
// emptied editor start a date from its first part.
TEST(DataWidgets, AnEmptiedDateIsWrittenAsEmptyAndDigitsTypedIntoItStartADate)
{
    Fixture fx;
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new DBDateEdit(&form);
    layout->addWidget(edit);
    layout->addWidget(new QLineEdit(&form));  // where Tab goes
    DBDateEdit& data = *edit;
    data.bind(&fx.pos, "DATA");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    hands::Activate(form);
    fx.pos.First();
    const struct {
        Qt::Key leave;
        const char* typed;  // after emptying
        QDate stored;
    } cases[] = {
        {Qt::Key_Tab, "", QDate()},
        {Qt::Key_Return, "", QDate()},
        {Qt::Key_Tab, "05042031", QDate(2031, 4, 5)},
    };
    for (const auto& c : cases) {
        data.setFocus();
        data.setDate(QDate(2030, 12, 31));
        ASSERT_EQ(fx.pos.FieldByName("DATA").AsDate(), QDate(2030, 12, 31));
        QTest::keyClick(&data, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&data, Qt::Key_Delete);
        QTest::keyClicks(&data, QLatin1String(c.typed));
        QTest::keyClick(&data, c.leave);
        EXPECT_EQ(fx.pos.FieldByName("DATA").IsNull(), !c.stored.isValid()) << c.typed << " " << c.leave;
        if (c.stored.isValid()) EXPECT_EQ(fx.pos.FieldByName("DATA").AsDate(), c.stored) << c.typed;
        EXPECT_EQ(data.text().trimmed(), c.stored.isValid() ? c.stored.toString(QStringLiteral("dd.MM.yyyy")) : QString()) << c.typed;
    }
}

TEST(DataGrid, HeaderCaptionsBelongToTheModel)
{
    Fixture fx;
    fx.pos.FieldByName("PLAN").Def().displayLabel = "Plan";
    TableModel first(&fx.pos), second(&fx.pos);
    // Captions per column; an empty or missing one keeps the field's own label.
    first.setColumns({"ROZDZIAL", "PLAN", "DATA"}, {"Rozdział", ""});
    second.setColumns({"DATA", "ROZDZIAL"});
    struct Case {
        const TableModel* model;
        int column;
        QString want;
    };
    const Case cases[] = {
        {&first, 0, "Rozdział"}, {&first, 1, "Plan"}, {&first, 2, "DATA"}, {&second, 0, "DATA"}, {&second, 1, "ROZDZIAL"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.model->headerData(c.column, Qt::Horizontal).toString(), c.want) << c.column;
    // One caption set later, by field name in any case, is announced to the view.
    int announced = -1;
    QObject::connect(&second, &QAbstractItemModel::headerDataChanged,
                     [&](Qt::Orientation, int from, int) { announced = from; });
    second.setCaption("rozdzial", "Rozdz.");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(second.headerData(1, Qt::Horizontal).toString(), "Rozdz.");
    EXPECT_EQ(first.headerData(0, Qt::Horizontal).toString(), "Rozdział");
    EXPECT_EQ(fx.pos.FieldByName("ROZDZIAL").DisplayLabel(), "ROZDZIAL");
    // A caption survives a new column list that keeps the field; the vertical header still numbers.
    second.setColumns({"ROZDZIAL"});
    EXPECT_EQ(second.headerData(0, Qt::Horizontal).toString(), "Rozdz.");
    EXPECT_EQ(second.headerData(0, Qt::Vertical).toString(), "1");
}

// A text longer than its field, typed or pasted into the edit box, is refused by the field with a
// message naming it; neither the box nor the field cuts it silently, and the field keeps its text.
TEST(DataWidgets, ATextLongerThanItsFieldIsRefusedNamingTheField)
{
    Fixture fx;
    fx.pos.FieldByName("ROZDZIAL").Def().displayLabel = QStringLiteral("Rozdział");
    const QString message = QStringLiteral("Tekst w polu \"Rozdział\" jest za długi: pole mieści najwyżej 5 znaków.");
    DBLineEdit rozdzial;
    rozdzial.bind(&fx.pos, "ROZDZIAL");
    rozdzial.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rozdzial));
    fx.pos.First();
    struct Case {
        const char* what;
        std::function<void()> enter;
        const char* kept;  // what the field holds after the refusal
    };
    const Case cases[] = {
        // Each key writes the field: the sixth character is refused, what fitted stays.
        {"typed", [&] { rozdzial.selectAll(); QTest::keyClicks(&rozdzial, "8011234"); }, "80112"},
        {"pasted",
         [&] {
             QGuiApplication::clipboard()->setText(QString(400, QLatin1Char('7')));
             rozdzial.selectAll();
             QTest::keyClick(&rozdzial, Qt::Key_V, Qt::ControlModifier);
         },
         "80101"},
    };
    for (const Case& c : cases) {
        ScriptedDialogService dialogs;
        ScopedDialogService scope(&dialogs);
        rozdzial.setFocus();
        c.enter();
        ASSERT_FALSE(dialogs.shown().empty()) << c.what;
        EXPECT_EQ(dialogs.shown().front().text, message) << c.what;
        EXPECT_EQ(fx.pos.FieldByName("ROZDZIAL").AsString(), QLatin1String(c.kept)) << c.what;
        EXPECT_EQ(rozdzial.text(), fx.pos.FieldByName("ROZDZIAL").AsString()) << c.what;
        fx.pos.Cancel();
    }
    EXPECT_EQ(fx.pos.FieldByName("ROZDZIAL").AsString(), QStringLiteral("80101"));
}

// A declared grid: only its fields, in its order, under its captions, codes as their texts, and
// columns wide enough for the caption and the usual values, also under a header set afterwards
// and when the rows come after the declaration.
TEST(DataGrid, DeclaredColumnsShowCaptionsTextsAndFitTheirValues)
{
    MemTable t;
    t.AddField(FieldDef::data("ID", FieldType::Integer));
    t.AddField(FieldDef::data("PRZEPLYW", FieldType::String, 1));
    t.AddField(FieldDef::data("NAZWA_TYPU", FieldType::String, 40));
    DataGrid grid(&t);
    grid.resize(600, 200);
    grid.declareColumns({{"PRZEPLYW", "Przepływ", 3, {{"W", "Wydatki"}, {"D", "Dochody"}}}, {"NAZWA_TYPU", "Typ jednostki", 4}});
    grid.setHorizontalHeader(new QHeaderView(Qt::Horizontal, &grid));
    t.Open();
    for (const char* flow : {"W", "D", "X"}) {
        t.Append();
        t.FieldByName("ID").SetAsInteger(1);
        t.FieldByName("PRZEPLYW").SetAsString(flow);
        t.FieldByName("NAZWA_TYPU").SetAsString("Oświata i wychowanie");
        t.Post();
    }
    grid.show();
    QApplication::processEvents();
    TableModel& m = *grid.tableModel();
    ASSERT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Przepływ");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Typ jednostki");
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), "Wydatki");
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), "Dochody");
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), "X");  // a code without a text shows as it is
    const QFontMetrics fm(grid.font());
    EXPECT_GT(grid.columnWidth(0), fm.horizontalAdvance("Wydatki"));
    EXPECT_GT(grid.columnWidth(1), fm.horizontalAdvance("Oświata i wychowanie"));
    EXPECT_GT(grid.columnWidth(1), fm.horizontalAdvance("Typ jednostki"));
}

namespace {

// The width a declared one-character column takes for `rows` (values of NAZWA), shown.
int fittedWidth(const QStringList& rows, const QFont& font = QApplication::font())
{
    MemTable t;
    t.AddField(FieldDef::data("NAZWA", FieldType::String, 40));
    DataGrid grid(&t);
    grid.setFont(font);
    grid.declareColumns({{"NAZWA", "N", 1}});
    t.Open();
    for (const QString& r : rows) {
        t.Append();
        t.FieldByName("NAZWA").SetAsString(r);
        t.Post();
    }
    grid.show();
    QApplication::processEvents();
    return grid.columnWidth(0);
}

}  // namespace

// A column is as wide as its widest usual value wherever that value stands among the rows and
// however few characters it has (a short wide text among long narrow ones), and a text with a tab
// counts as it is laid out: the width of all the rows is the widest of each row's alone.
TEST(DataGrid, TheWidestValueSetsTheColumnWhereverItStands)
{
    const QString wide = "MWMWMWMW", narrow = "iiiiiiiiiiiiiiiiiiiiiiii", tab = "i\ti";
    QStringList narrows;
    for (int i = 0; i < 30; ++i) narrows << narrow;
    const QFontMetrics fm(QApplication::font());
    ASSERT_GT(fm.horizontalAdvance(wide), fm.horizontalAdvance(narrow));
    ASSERT_GT(fittedWidth({wide}), fittedWidth({narrow}));
    EXPECT_GT(fittedWidth({wide}), fm.horizontalAdvance(wide));
    const struct {
        const char* name;
        QStringList rows;
    } cases[] = {
        {"first", QStringList{wide} + narrows},
        {"last", narrows + QStringList{wide}},
        {"between", narrows.mid(0, 15) + QStringList{wide, wide} + narrows.mid(15)},
        {"a tab", narrows + QStringList{tab}},
        {"a tab and a wide", QStringList{tab, wide} + narrows},
    };
    for (const auto& c : cases) {
        int widest = 0;
        for (const QString& r : QSet<QString>(c.rows.begin(), c.rows.end())) widest = std::max(widest, fittedWidth({r}));
        EXPECT_EQ(fittedWidth(c.rows), widest) << c.name;
    }
}

// A value's width is measured once for the program and font: the same values fit a grid in
// another font to that font, and again to the first.
TEST(DataGrid, TheSameValuesFitEachFontTheyAreShownIn)
{
    const QString wide = "MWMWMWMW";
    QFont larger = QApplication::font();
    larger.setPointSize(larger.pointSize() + 6);
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QStringList rows = {"iiii", wide, "MMM"};
    const int usual = fittedWidth(rows);
    const struct {
        const char* name;
        QFont font;
    } cases[] = {{"larger", larger}, {"bold", bold}};
    for (const auto& c : cases) {
        const int width = fittedWidth(rows, c.font);
        EXPECT_GT(width, QFontMetrics(c.font).horizontalAdvance(wide)) << c.name;
        EXPECT_GT(width, usual) << c.name;
        EXPECT_EQ(fittedWidth({wide}, c.font), width) << c.name;
        EXPECT_EQ(fittedWidth(rows), usual) << c.name;
    }
}

// The rows' numbers and the captions, measured once for the program, keep both headers as a
// table view's own headers make them over the same rows: as the rows grow by a digit and in
// another font (a scroll bar shown on the way once kept the old font on a header).
TEST(DataGrid, HeadersMeasureAsATableViewsOwn)
{
    MemTable t;
    t.AddField(FieldDef::data("ID", FieldType::Integer));
    t.Open();
    DataGrid grid(&t);
    QTableView plain;
    plain.setModel(grid.tableModel());
    QFont larger = grid.font();
    larger.setPointSize(larger.pointSize() + 5);
    int id = 0;
    for (const int rows : {9, 150, 1200}) {
        t.DisableControls();
        while (id < rows) {
            t.Append();
            t.FieldByName("ID").SetAsInteger(++id);
            t.Post();
        }
        t.EnableControls();
        for (const QFont& f : {QApplication::font(), larger}) {
            grid.setFont(f);
            plain.setFont(f);
            EXPECT_EQ(grid.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint()) << rows << " " << f.pointSize();
            EXPECT_EQ(grid.horizontalHeader()->sizeHint(), plain.horizontalHeader()->sizeHint()) << rows << " " << f.pointSize();
            EXPECT_EQ(grid.horizontalHeader()->font(), f);
        }
    }
    EXPECT_GT(grid.verticalHeader()->sizeHint().width(), QFontMetrics(larger).horizontalAdvance("1200"));
}

// A grid opens an editor (F2, a double click or a typed key) only on the cells its model lets
// edit: a grid whose window never made it editable stays read-only, a read-only field stays shut,
// and what is typed reaches the field through its text (amounts as the grid shows them).
TEST(DataGrid, ACellOpensItsEditorOnlyWhereTheModelLetsItEdit)
{
    Fixture fx;
    DataGrid grid(&fx.pos);
    grid.tableModel()->setColumns({QStringLiteral("ROZDZIAL"), QStringLiteral("PLAN"), QStringLiteral("NazwaZadania")});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const auto opens = [&](int row, int column) {
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(row, column));
        QTest::keyClick(&grid, Qt::Key_F2);
        QWidget* editor = grid.indexWidget(grid.model()->index(row, column));
        if (editor) QTest::keyClick(editor, Qt::Key_Escape);
        return editor != nullptr;
    };
    EXPECT_FALSE(opens(0, 1)) << "a grid is read-only until its window says otherwise";
    grid.tableModel()->setEditable(true);
    EXPECT_TRUE(opens(0, 1));
    EXPECT_FALSE(opens(0, 2)) << "a looked-up name is not edited";
    // The amount as shown, typed over; digits typed straight onto a cell open its editor too.
    grid.setCurrentIndex(grid.model()->index(1, 1));
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.model()->index(1, 1)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("200,00"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1 250,50"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor hands its text over from the event loop
    EXPECT_EQ(fx.pos.FieldByName("PLAN").AsDecimal(), tarvo::Decimal::parse(QStringLiteral("1250.50"), 4).value());
    fx.pos.Post();
    hands::Activate(grid);
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(2, 0));
    hands::TypeAtFocus(QStringLiteral("85401"));
    ASSERT_NE(grid.indexWidget(grid.model()->index(2, 0)), nullptr);
    QTest::keyClick(grid.indexWidget(grid.model()->index(2, 0)), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(fx.pos.FieldByName("ROZDZIAL").AsString(), QStringLiteral("85401"));
}

namespace {

// The Enter key on a grid moves the cursor to the next row, as some windows make it: it comes while
// the grid is still handing the editor's text over.
class EnterMovesDown : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* grid = qobject_cast<QAbstractItemView*>(watched);
        if (!grid || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const QModelIndex at = grid->currentIndex();
        if (at.row() + 1 < grid->model()->rowCount()) grid->setCurrentIndex(grid->model()->index(at.row() + 1, at.column()));
        return true;
    }
};

}  // namespace

// Text an amount field refuses, typed onto a cell and entered, whether Enter stays on the row or
// moves to the next one: the refusal is said once the editor has closed (also when the message box's
// own event loop runs meanwhile and deletes the closed editor), the editor opens again on the cell
// with the text, and the amount typed over it is taken. Nothing else changes: no edit is left begun
// for the refused text, and a click on a button that took the focus from the refused editor does
// not act.
TEST(DataGrid, ARefusedTextIsSaidOnceTheEditHasEndedAndTheEditorOpensAgainWithIt)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scope(&dialogs);
    Fixture fx;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new DataGrid(&fx.pos, &window);
    auto* button = new QPushButton(QStringLiteral("Zapisz"), &window);
    layout->addWidget(grid);
    layout->addWidget(button);
    grid->tableModel()->setColumns({"ROZDZIAL", "PLAN"});
    grid->tableModel()->setEditable(true);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.resize(500, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Letters in an amount: the one message of every amount, without the text typed.
    const QString refusal = QStringLiteral("Wpisana wartość nie jest liczbą.");
    EnterMovesDown moves;
    const struct {
        bool enterMoves;
        int row;
        const char* retyped;
        const char* taken;
    } cases[] = {{false, 1, "250", "250.0000"}, {true, 2, "1 300,5", "1300.5000"}};
    for (const auto& c : cases) {
        if (c.enterMoves) grid->installEventFilter(&moves);
        hands::RefuseThenRetype(grid, c.row, 1, QStringLiteral("abc"), refusal, QLatin1String(c.retyped), dialogs);
        EXPECT_EQ(fx.pos.ValueAt(c.row, fx.pos.FieldByName("PLAN").Index()).value<tarvo::Decimal>().toString().toStdString(), c.taken);
        if (fx.pos.IsEditing()) fx.pos.Post();
        grid->removeEventFilter(&moves);
    }

    // Refused on the way to a button: the editor opens again with the text, the row was left as it
    // was, and the click did nothing.
    dialogs.clear();
    hands::ClickRow(grid, 3, 1);
    grid->setFocus();
    hands::TypeAtFocus(QStringLiteral("4x"));
    ASSERT_NE(grid->indexWidget(grid->model()->index(3, 1)), nullptr);
    hands::Click(button);
    hands::Settle();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(dialogs.texts(), QStringList{refusal});
    EXPECT_FALSE(fx.pos.IsEditing());
    EXPECT_EQ(fx.pos.ValueAt(3, fx.pos.FieldByName("PLAN").Index()).value<tarvo::Decimal>().toString().toStdString(), "400.0000");
    auto* again = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(3, 1)));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), QStringLiteral("4x"));
    // Escape leaves the amount as it was.
    QTest::keyClick(again, Qt::Key_Escape);
    hands::Settle();
    EXPECT_EQ(grid->indexWidget(grid->model()->index(3, 1)), nullptr);
    EXPECT_EQ(dialogs.texts().size(), 1);
}

// A date typed into an unbound date editor, shown as the program writes dates: over the whole date
// from its first part, and into the part where the cursor stands (the day typed over "01" gives the
// 15th, not nothing).
TEST(DateEdit, ADateIsTypedOverTheWholeAndIntoOnePart)
{
    DateEdit edit;
    edit.setDate(QDate(2011, 3, 1));
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_EQ(edit.text(), QStringLiteral("01.03.2011"));
    edit.setFocus();
    // A click on the day, then its digits.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.fontMetrics().horizontalAdvance(QStringLiteral("0")) + 4, edit.height() / 2));
    QTest::keyClicks(&edit, QStringLiteral("15"));
    EXPECT_EQ(edit.date(), QDate(2011, 3, 15));
    // The part after it follows at once; the dot typed after a part typed whole is passed.
    QTest::keyClicks(&edit, QStringLiteral(".04"));
    EXPECT_EQ(edit.date(), QDate(2011, 4, 15));
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("20.05.2012"));
    EXPECT_EQ(edit.date(), QDate(2012, 5, 20));
}

// The day comes first: a day the month shown does not have, or 29 February over a year without it,
// is typed whole and gives the date typed once its month and year follow, never a day cut to the
// month shown.
TEST(DateEdit, ADayTypedBeforeItsMonthAndYearIsKeptWhole)
{
    const struct {
        QDate shown;
        const char* typed;
        QDate want;
    } cases[] = {
        {QDate(2026, 2, 15), "31.12.2026", QDate(2026, 12, 31)},
        {QDate(2026, 1, 31), "29.02.2028", QDate(2028, 2, 29)},
        {QDate(2026, 4, 10), "31.05.2026", QDate(2026, 5, 31)},
        {QDate(2026, 6, 30), "28.02.2027", QDate(2027, 2, 28)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* edit = new DateEdit(c.shown, &form);
        layout->addWidget(edit);
        layout->addWidget(new QLineEdit(&form));  // where Tab goes
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        hands::Activate(form);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(edit->date(), c.want);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
    }
}

// A date editor given a range refuses a date outside it when the date is confirmed (the editor
// left with Tab, Enter, a click on a button elsewhere): it says so once, naming the field by its
// label and the range, keeps the date typed selected (what is typed next replaces it) and the
// focus, the field keeps the date it held when the editor was entered, and the button is not
// clicked; Escape then shows that date again. A date within the range, and any date of an editor
// without one, is taken. A range of years runs from the first one's 1 January to the last one's 31
// December.
TEST(DateEdit, ADateOutsideItsRangeIsRefusedWhenConfirmedAndKeptSelected)
{
    enum class Leave { Tab, Enter, Click };
    const struct {
        bool ranged;
        const char* typed;
        Leave leave;
        bool refused;
    } cases[] = {
        {true, "31.12.2031", Leave::Tab, false},  {true, "02.02.3112", Leave::Tab, true},   {true, "31.12.1999", Leave::Enter, true},
        {true, "01.01.2081", Leave::Click, true}, {true, "31.12.2080", Leave::Click, false}, {false, "02.02.3112", Leave::Tab, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.ranged ? " ranged" : " any year"));
        ScriptedDialogService dialogs;
        ScopedDialogService scope(&dialogs);
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* label = new QLabel(QStringLiteral("Data &zakończenia:"), &form);
        auto* edit = new DBDateEdit(&form);
        label->setBuddy(edit);
        auto* button = new QPushButton(QStringLiteral("Zapisz"), &form);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addWidget(button);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        MemTable t;
        t.AddField(FieldDef::data(QStringLiteral("DATA_DO"), FieldType::Date));
        t.Open();
        t.Append();
        t.FieldByName("DATA_DO").SetValue(QDate(2027, 1, 1));
        t.Post();
        edit->bind(&t, QStringLiteral("DATA_DO"));
        if (c.ranged) edit->setYearRange(2000, 2080);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        hands::Activate(form);
        hands::Click(edit);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        switch (c.leave) {
        case Leave::Tab: QTest::keyClick(edit, Qt::Key_Tab); break;
        case Leave::Enter: QTest::keyClick(edit, Qt::Key_Return); break;
        case Leave::Click: hands::Click(button); break;
        }
        const QDate typed = QDate::fromString(QString::fromLatin1(c.typed), QStringLiteral("dd.MM.yyyy"));
        if (c.refused) {
            ASSERT_EQ(dialogs.texts().size(), 1);
            EXPECT_EQ(dialogs.texts().front(), QStringLiteral("Data %1 w polu \"Data zakończenia\" jest spoza zakresu 01.01.2000–31.12.2080.")
                                                   .arg(typed.toString(QStringLiteral("dd.MM.yyyy"))));
            EXPECT_EQ(edit->date(), typed);
            EXPECT_EQ(edit->findChild<QLineEdit*>()->selectedText(), edit->text());
            EXPECT_EQ(t.FieldByName("DATA_DO").AsDate(), QDate(2027, 1, 1));
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(clicks, 0);
            // Escape forgets it: the date held on entering shows again, the field unchanged.
            QTest::keyClick(edit, Qt::Key_Escape);
            EXPECT_EQ(edit->date(), QDate(2027, 1, 1));
            EXPECT_EQ(t.FieldByName("DATA_DO").AsDate(), QDate(2027, 1, 1));
            EXPECT_EQ(dialogs.texts().size(), 1);
        } else {
            EXPECT_TRUE(dialogs.texts().isEmpty());
            EXPECT_EQ(t.FieldByName("DATA_DO").AsDate(), typed);
            EXPECT_EQ(clicks, c.leave == Leave::Click ? 1 : 0);
        }
        hands::Settle();
    }
}

// The blank of an empty field stepped up once shows the last days of 1899, the first month the
// editor takes: a date typed over the whole of it is the date typed, not a day before the first
// the editor takes (the blank) nor the day under a month and year left from 1899.
TEST(DataWidgets, ADateTypedOverTheBlankSteppedUpIsTheDateTyped)
{
    const char* typed[] = {"01.01.2011", "31.12.2013", "29.02.2028"};
    for (const char* text : typed) {
        SCOPED_TRACE(text);
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        MemTable t;
        t.AddField(FieldDef::data(QStringLiteral("D"), FieldType::Date));
        t.Open();
        t.Append();
        auto* edit = new DBDateEdit(&form);
        layout->addWidget(edit);
        layout->addWidget(new QLineEdit(&form));  // where Tab goes
        edit->bind(&t, QStringLiteral("D"));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        hands::Activate(form);
        hands::Click(edit);
        QTest::keyClick(edit, Qt::Key_Up);
        ASSERT_EQ(edit->date().year(), 1899);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QLatin1String(text));
        QTest::keyClick(edit, Qt::Key_Tab);
        const QDate want = QDate::fromString(QLatin1String(text), QStringLiteral("dd.MM.yyyy"));
        EXPECT_EQ(t.FieldByName("D").AsDate(), want);
        EXPECT_EQ(edit->text(), QLatin1String(text));
    }
}
