#pragma once
// Pages added to a tab widget together, before it shows.

#include <QString>
#include <initializer_list>

class QTabWidget;
class QWidget;

namespace tarvo::ui {

struct TabPage {
    QWidget* page = nullptr;
    QString caption;
    bool visible = true;  // a hidden page's tab is kept for later
};

// Adds the pages in their order. A tab widget measures every caption of its bar at each page added
// (or hidden) while it is hidden, so a window of many pages measured them over and over; here each
// page comes with an empty caption and gets its own once the bar has all its tabs, which a hidden
// tab widget only notes, measuring the bar when it shows.
void AddPages(QTabWidget* tabs, std::initializer_list<TabPage> pages);

}  // namespace tarvo::ui
