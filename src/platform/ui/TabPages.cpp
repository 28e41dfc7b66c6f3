/*
 * Works in three passes over one list, adding, hiding and captioning tabs; with 2 tabs already
 * there, each pass starts at index 2.
 */
#include "platform/ui/TabPages.h"

#include <QTabWidget>

namespace tarvo::ui {

void AddPages(QTabWidget* tabs, std::initializer_list<TabPage> pages)
{
    const int first = tabs->count();
    for (const TabPage& p : pages) tabs->addTab(p.page, QString());
    int i = first;
    for (const TabPage& p : pages) {
        if (!p.visible) tabs->setTabVisible(i, false);
        ++i;
    }
    i = first;
    for (const TabPage& p : pages) tabs->setTabText(i++, p.caption);
}

}  // namespace tarvo::ui
