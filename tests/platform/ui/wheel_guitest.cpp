// A list or spin box over a form that scrolls takes the mouse wheel only while it has the focus:
// the wheel then goes on to the form, and a box the pointer only passed over keeps its value. The
// program's style (installed for every test as for the program) gives every such box the rule.

#include "support/WindowHands.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

TEST(WheelFocus, ABoxWithoutTheFocusLetsTheWheelGoOnAndKeepsItsValue)
{
    QWidget window;
    auto* area = new QScrollArea(&window);
    auto* form = new QWidget;
    auto* v = new QVBoxLayout(form);
    auto* focus = new QSpinBox(form);  // the box the user works in
    auto* list = new QComboBox(form);
    list->addItems({QStringLiteral("G - gmina"), QStringLiteral("P - powiat")});
    auto* date = new QDateEdit(QDate(2011, 6, 15), form);
    auto* number = new QSpinBox(form);
    number->setValue(5);
    v->addWidget(focus);
    v->addWidget(list);
    v->addWidget(date);
    v->addWidget(number);
    v->addSpacing(2000);  // the form scrolls
    area->setWidget(form);
    (new QVBoxLayout(&window))->addWidget(area);
    window.resize(300, 200);
    window.show();
    tarvo::test::hands::Activate(window);
    focus->setFocus();

    const struct {
        const char* name;
        QWidget* box;
        std::function<QString()> value;
    } cases[] = {
        {"list", list, [list] { return list->currentText(); }},
        {"date", date, [date] { return date->date().toString(Qt::ISODate); }},
        {"number", number, [number] { return QString::number(number->value()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = c.value();
        // The wheel gives the box no focus, and the box leaves the wheel to the form under it.
        EXPECT_NE(c.box->focusPolicy(), Qt::WheelFocus);
        EXPECT_FALSE(tarvo::test::hands::Wheel(c.box));
        EXPECT_EQ(c.value(), before);
        // Tabbed into, the box takes the wheel as before.
        c.box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.box->hasFocus());
        EXPECT_TRUE(tarvo::test::hands::Wheel(c.box));
        EXPECT_NE(c.value(), before);
        focus->setFocus();
    }
}
