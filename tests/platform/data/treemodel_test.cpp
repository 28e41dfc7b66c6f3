#include "platform/data/MemTable.h"
#include "platform/data/TreeModel.h"

#include <gtest/gtest.h>

using namespace tarvo::data;

namespace {

void add(MemTable& t, int id, int parent, const char* name)
{
    t.Append();
    t.FieldByName(QStringLiteral("ID")).SetValue(id);
    t.FieldByName(QStringLiteral("PARENT")).SetValue(parent);
    t.FieldByName(QStringLiteral("NAZWA")).SetValue(QString::fromLatin1(name));
    t.Post();
}

// Each item's text with its children's in brackets.
QString shape(const QStandardItemModel& m, const QModelIndex& at = {})
{
    QStringList parts;
    for (int r = 0; r < m.rowCount(at); ++r) {
        const QModelIndex i = m.index(r, 0, at);
        const QString below = shape(m, i);
        parts << i.data().toString() + (below.isEmpty() ? QString() : QStringLiteral("(") + below + QStringLiteral(")"));
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

// Rows under their parents; a row whose parent is 0, missing, itself or below it is a root (of two
// rows naming each other, the later one); a
// change of the rows rebuilds the tree.
TEST(ParentTreeModel, RowsUnderTheirParents)
{
    MemTable t;
    t.AddField(FieldDef::data(QStringLiteral("ID"), FieldType::Integer));
    t.AddField(FieldDef::data(QStringLiteral("PARENT"), FieldType::Integer));
    t.AddField(FieldDef::data(QStringLiteral("NAZWA"), FieldType::String, 20));
    t.Open();
    add(t, 1, 0, "A");
    add(t, 2, 1, "B");
    add(t, 3, 2, "C");
    add(t, 4, 99, "Orphan");
    add(t, 5, 5, "Self");
    add(t, 6, 7, "X");
    add(t, 7, 6, "Y");
    ParentTreeModel model(&t, QStringLiteral("ID"), QStringLiteral("PARENT"), QStringLiteral("NAZWA"));
    EXPECT_EQ(shape(model), QStringLiteral("A(B(C)) Orphan Self Y(X)"));
    EXPECT_EQ(model.indexOfKey(3).data().toString(), QStringLiteral("C"));
    EXPECT_EQ(model.indexOfKey(3).data(Qt::UserRole).toInt(), 3);
    EXPECT_FALSE(model.indexOfKey(42).isValid());
    EXPECT_FALSE(model.itemFromIndex(model.indexOfKey(1))->isEditable());

    ASSERT_TRUE(t.Locate(QStringLiteral("ID"), 4));
    t.Edit();
    t.FieldByName(QStringLiteral("PARENT")).SetValue(1);
    t.Post();
    EXPECT_EQ(shape(model), QStringLiteral("A(B(C) Orphan) Self Y(X)"));
}
