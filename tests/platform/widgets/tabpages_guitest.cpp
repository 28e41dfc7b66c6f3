// Pages added together to a tab widget: in their order, with their captions, the hidden ones kept,
// and the bar laid out as the same pages added one by one lay it out.
#include "platform/ui/TabPages.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace tarvo::ui;

TEST(TabPages, AddedTogetherAsOneByOne)
{
    QTabWidget together, oneByOne;
    const QString captions[] = {"Wnioski", "Pozycje wniosku", "Informacje ddodatkowe", "Edycja zadania", "Obowiązujace wersje"};
    const bool visible[] = {true, true, false, true, false};
    // A page already there stays first.
    together.addTab(new QWidget, "Start");
    oneByOne.addTab(new QWidget, "Start");
    QWidget* pages[5];
    for (QWidget*& p : pages) p = new QWidget;
    AddPages(&together, {{pages[0], captions[0]}, {pages[1], captions[1]}, {pages[2], captions[2], false}, {pages[3], captions[3]},
                         {pages[4], captions[4], false}});
    for (int i = 0; i < 5; ++i) {
        oneByOne.addTab(new QWidget, captions[i]);
        if (!visible[i]) oneByOne.setTabVisible(i + 1, false);
    }
    ASSERT_EQ(together.count(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(together.widget(i + 1), pages[i]) << i;
        EXPECT_EQ(together.tabText(i + 1), captions[i]) << i;
        EXPECT_EQ(together.isTabVisible(i + 1), visible[i]) << i;
    }
    together.resize(900, 300);
    oneByOne.resize(900, 300);
    together.show();
    oneByOne.show();
    QApplication::processEvents();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(together.tabBar()->tabRect(i), oneByOne.tabBar()->tabRect(i)) << i;
    EXPECT_EQ(together.tabBar()->sizeHint(), oneByOne.tabBar()->sizeHint());
}
