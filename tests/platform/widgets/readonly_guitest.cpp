// A dataset read-only to the user, offscreen: held read-only by a window, nothing the hands do to
// the widgets, the grid or the navigator over it changes a row; the program's own load still
// fills it; let go of, everything writes again.
#include "platform/data/DataError.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/NavigatorBar.h"
#include "support/WindowHands.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace tarvo::data;
using namespace tarvo::ui;
namespace hands = tarvo::test::hands;

namespace {

// Three units with a name, a flag and a kind chosen from a list; a window with an edit, a box, a
// list, a grid and a navigator over them.
struct Window {
    MemTable kinds, units;
    QWidget window;
    DBLineEdit* name = nullptr;
    DBCheckBox* flag = nullptr;
    DBLookupCombo* kind = nullptr;
    DataGrid* grid = nullptr;
    NavigatorBar* nav = nullptr;

    Window()
    {
        kinds.AddField(FieldDef::data("KOD", FieldType::String, 2));
        kinds.AddField(FieldDef::data("NAZWA", FieldType::String, 20));
        kinds.Open();
        for (const char* k : {"SZ", "PR"}) {
            kinds.Append();
            kinds.FieldByName("KOD").SetAsString(QLatin1String(k));
            kinds.FieldByName("NAZWA").SetAsString(QLatin1String(k));
            kinds.Post();
        }
        units.Name = QStringLiteral("units");
        units.AddField(FieldDef::data("NAZWA", FieldType::String, 40));
        units.AddField(FieldDef::data("AKTYWNA", FieldType::String, 1));
        units.AddField(FieldDef::data("KOD", FieldType::String, 2));
        units.Open();
        load({"Szkoła", "Przedszkole", "Biblioteka"});
        auto* l = new QVBoxLayout(&window);
        name = new DBLineEdit(&window);
        name->bind(&units, QStringLiteral("NAZWA"));
        flag = new DBCheckBox(QStringLiteral("aktywna"), &window);
        flag->setValues(QStringLiteral("T"), QStringLiteral("N"));
        flag->bind(&units, QStringLiteral("AKTYWNA"));
        kind = new DBLookupCombo(&window);
        kind->bind(&units, QStringLiteral("KOD"));
        kind->setList(&kinds, QStringLiteral("KOD"), QStringLiteral("NAZWA"));
        grid = new DataGrid(&units, &window);
        grid->tableModel()->setColumns({QStringLiteral("NAZWA"), QStringLiteral("AKTYWNA")});
        grid->tableModel()->setEditable(true);
        nav = new NavigatorBar(&window);
        nav->setDataSet(&units);
        for (QWidget* w : std::initializer_list<QWidget*>{name, flag, kind, grid, nav}) l->addWidget(w);
        window.resize(500, 400);
        window.show();
        hands::Activate(window);
    }

    // The program's own load of the rows.
    void load(std::initializer_list<const char*> names)
    {
        units.EmptyTable();
        for (const char* n : names) {
            units.Append();
            units.FieldByName("NAZWA").SetAsString(QString::fromUtf8(n));
            units.FieldByName("AKTYWNA").SetAsString(QStringLiteral("T"));
            units.FieldByName("KOD").SetAsString(QStringLiteral("SZ"));
            units.Post();
        }
        units.First();
    }

    QString rows() const
    {
        QStringList out;
        for (int r = 0; r < units.RecordCount(); ++r)
            out << units.ValueAt(r, 0).toString() + QLatin1Char('/') + units.ValueAt(r, 1).toString() + QLatin1Char('/') +
                       units.ValueAt(r, 2).toString();
        return out.join(QLatin1Char(' '));
    }

    // Everything a hand tries: typing into the edit, a click on the box, a choice in the list, F2
    // and typing on a cell, every enabled button of the navigator (a delete's question answered Yes).
    void tryEverything(ScriptedDialogService& dialogs)
    {
        units.First();
        name->setFocus();
        hands::Click(name);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Zmieniona"));
        QTest::keyClick(name, Qt::Key_Tab);
        hands::Click(flag);
        kind->setFocus();
        QTest::keyClick(kind, Qt::Key_Down);
        grid->setFocus();
        hands::ClickRow(grid, 1, 0);
        QTest::keyClick(grid, Qt::Key_F2);
        if (auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()))) {
            QTest::keyClicks(editor, QStringLiteral("Z komorki"));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        hands::ClickRow(grid, 2, 1);
        QTest::keyClicks(grid, QStringLiteral("N"));
        if (QWidget* editor = grid->indexWidget(grid->currentIndex())) QTest::keyClick(editor, Qt::Key_Return);
        hands::Settle();
        for (NavButton b : {NavButton::Insert, NavButton::Edit, NavButton::Post, NavButton::Delete}) {
            dialogs.answer(Button::Yes);
            if (nav->button(b)->isEnabled()) hands::Click(nav, b);
        }
        if (units.IsEditing()) units.Post();
    }
};

}  // namespace

TEST(ReadOnlyDataSet, HeldReadOnlyNothingTheHandsDoChangesARowAndLetGoEverythingWrites)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(&dialogs);
    Window w;
    const QString before = w.rows();
    {
        ReadOnlyHold hold({&w.units});
        ASSERT_TRUE(w.units.ReadOnly());
        EXPECT_TRUE(w.name->isReadOnly());
        EXPECT_FALSE(w.flag->isEnabled());
        EXPECT_FALSE(w.kind->isEnabled());
        for (NavButton b : {NavButton::Insert, NavButton::Delete, NavButton::Edit, NavButton::Post})
            EXPECT_FALSE(w.nav->button(b)->isEnabled()) << int(b);
        EXPECT_TRUE(w.nav->button(NavButton::Next)->isEnabled());
        EXPECT_FALSE(w.grid->model()->flags(w.grid->model()->index(0, 0)) & Qt::ItemIsEditable);
        w.tryEverything(dialogs);
        EXPECT_EQ(w.rows(), before);
        EXPECT_FALSE(w.units.IsEditing());
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        // Nor does the code of a window that forgets to ask.
        EXPECT_THROW(w.units.Edit(), DataError);
        EXPECT_THROW(w.units.Append(), DataError);
        EXPECT_THROW(w.units.Delete(), DataError);
        EXPECT_THROW(MemTable::Fill{w.units}, DataError);
        // The program's own load fills it all the same, and it stays read-only to the hands.
        {
            ProgramWrites load(w.units);
            w.load({"Urząd", "Ośrodek"});
        }
        EXPECT_EQ(w.units.RecordCount(), 2);
        EXPECT_TRUE(w.name->isReadOnly());
        EXPECT_THROW(w.units.Edit(), DataError);
        // A grid whose window takes the typed values itself takes none either.
        w.grid->tableModel()->cellWriter = [](int, int, const QVariant&) { return true; };
        EXPECT_FALSE(w.grid->model()->flags(w.grid->model()->index(0, 0)) & Qt::ItemIsEditable);
        w.grid->tableModel()->cellWriter = nullptr;
    }
    // Let go of: the same hands write.
    EXPECT_FALSE(w.units.ReadOnly());
    EXPECT_FALSE(w.name->isReadOnly());
    EXPECT_TRUE(w.flag->isEnabled());
    EXPECT_TRUE(w.nav->button(NavButton::Edit)->isEnabled());
    const QString loaded = w.rows();
    w.tryEverything(dialogs);
    EXPECT_NE(w.rows(), loaded);
    EXPECT_TRUE(w.rows().contains(QStringLiteral("Zmieniona"))) << w.rows().toStdString();
}

// The dataset's own setting and the holds of windows are apart: a hold let go of gives back what the
// dataset was, several holds keep it read-only until the last lets go, and a hold may be let go of
// and taken again as the window's state follows the operator's right; a dataset gone first is
// forgotten by its hold.
TEST(ReadOnlyDataSet, HoldsKeepTheDatasetsOwnSettingAndOutliveItSafely)
{
    MemTable t("t");
    t.AddField(FieldDef::data("A", FieldType::Integer));
    t.Open();
    t.SetReadOnly(true);
    {
        ReadOnlyHold hold({&t});
    }
    EXPECT_TRUE(t.ReadOnly());
    t.SetReadOnly(false);
    ReadOnlyHold first({&t}), second;
    second.Add(t);
    second.Set(true);
    first.Set(false);
    EXPECT_TRUE(t.ReadOnly());
    second.Set(false);
    EXPECT_FALSE(t.ReadOnly());
    EXPECT_TRUE(t.CanModify());
    first.Set(true);
    EXPECT_FALSE(t.CanModify());

    auto gone = std::make_unique<MemTable>("gone");
    gone->Open();
    ReadOnlyHold outlived({gone.get()});
    gone.reset();
    outlived.Set(false);
    outlived.Set(true);
}

// A row already in edit when the hold starts can still be let go of through the navigator; the
// widgets over it write no more.
TEST(ReadOnlyDataSet, ARowInEditWhenTheHoldStartsIsOnlyCancelled)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(&dialogs);
    Window w;
    w.units.Edit();
    ReadOnlyHold hold({&w.units});
    EXPECT_TRUE(w.name->isReadOnly());
    EXPECT_FALSE(w.nav->button(NavButton::Post)->isEnabled());
    ASSERT_TRUE(w.nav->button(NavButton::Cancel)->isEnabled());
    hands::Click(w.nav, NavButton::Cancel);
    EXPECT_FALSE(w.units.IsEditing());
}

// A window's own wish and the data's: a field the window makes writable stays read-only while its
// dataset is held read-only, and one the window keeps read-only stays so as rows change and the
// hold ends.
TEST(ReadOnlyDataSet, TheWindowsOwnReadOnlyAndTheDatasetsBothHold)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(&dialogs);
    Window w;
    {
        ReadOnlyHold hold({&w.units});
        w.name->setReadOnly(false);
        EXPECT_TRUE(w.name->isReadOnly());
        hands::Click(w.name);
        QTest::keyClicks(w.name, QStringLiteral("X"));
        EXPECT_EQ(w.units.FieldByName("NAZWA").AsString(), QStringLiteral("Szkoła"));
        w.name->setReadOnly(true);
    }
    EXPECT_TRUE(w.name->isReadOnly());
    w.units.Next();
    EXPECT_TRUE(w.name->isReadOnly());
    w.name->setReadOnly(false);
    EXPECT_FALSE(w.name->isReadOnly());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// A box and a list the window disables stay disabled as the rows move and the dataset goes into
// edit and back, whether the window disabled them as what they are or as any widget (a panel's
// loop over its controls); a click or a key on them changes no row. Enabled again by the window,
// they follow their data: off while the dataset is held read-only.
TEST(ReadOnlyDataSet, ABoxAndAListTheWindowDisabledStayDisabledAsRowsMove)
{
    ScriptedDialogService dialogs;
    ScopedDialogService scoped(&dialogs);
    Window w;
    const QString before = w.rows();
    w.flag->setEnabled(false);
    static_cast<QWidget*>(w.kind)->setEnabled(false);
    const auto expectDisabled = [&](const char* when) {
        EXPECT_FALSE(w.flag->isEnabled()) << when;
        EXPECT_FALSE(w.kind->isEnabled()) << when;
        hands::Click(w.flag);
        w.kind->setFocus();
        QTest::keyClick(w.kind, Qt::Key_Down);
        if (w.units.IsEditing()) w.units.Cancel();
        EXPECT_EQ(w.rows(), before) << when;
    };
    expectDisabled("opened");
    hands::Click(w.nav, NavButton::Next);
    expectDisabled("after the navigator's next row");
    hands::ClickRow(w.grid, 2, 0);
    expectDisabled("after a row chosen in the grid");
    w.units.Edit();
    EXPECT_FALSE(w.flag->isEnabled());
    EXPECT_FALSE(w.kind->isEnabled());
    w.units.Cancel();
    expectDisabled("after an edit let go of");
    w.load({"Urząd", "Ośrodek"});
    EXPECT_FALSE(w.flag->isEnabled());
    EXPECT_FALSE(w.kind->isEnabled());

    w.flag->setEnabled(true);
    static_cast<QWidget*>(w.kind)->setEnabled(true);
    EXPECT_TRUE(w.flag->isEnabled());
    EXPECT_TRUE(w.kind->isEnabled());
    {
        ReadOnlyHold hold({&w.units});
        EXPECT_FALSE(w.flag->isEnabled());
        EXPECT_FALSE(w.kind->isEnabled());
        w.flag->setEnabled(true);
        EXPECT_FALSE(w.flag->isEnabled());
        w.units.Next();
        EXPECT_FALSE(w.flag->isEnabled());
    }
    EXPECT_TRUE(w.flag->isEnabled());
    EXPECT_TRUE(w.kind->isEnabled());
    // A panel disabled around them leaves their own setting alone.
    w.window.setEnabled(false);
    w.window.setEnabled(true);
    w.units.Next();
    EXPECT_TRUE(w.flag->isEnabled());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
