#pragma once
// A navigator bar over a dataset: first, prior, next, last, insert, delete, edit, post, cancel
// and refresh. The window decides which buttons show and whether editing is allowed; the bar
// enables a shown button only when its operation makes sense in the dataset's state.
// Refresh reopens a dataset read from the database. Rows that live only in memory (a memory
// table an editor loaded and saves together) would be lost by a reopen: over such a table the
// button works only through its owner's reload (setReload), which reads the rows again from the
// database once what is unsaved has been dealt with; without one it stays off.

#include "platform/data/DataSet.h"

#include <QWidget>
#include <array>
#include <functional>

class QToolButton;

namespace tarvo::ui {

enum class NavButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
inline constexpr int kNavButtonCount = 10;

class NavigatorBar : public QWidget, private data::DataLink {
    Q_OBJECT
public:
    explicit NavigatorBar(QWidget* parent = nullptr);
    ~NavigatorBar() override;

    void setDataSet(data::DataSet* dataSet);
    data::DataSet* dataSet() const { return ds_; }

    // Which buttons show (default: all).
    void setButtonsVisible(std::initializer_list<NavButton> buttons);
    void setButtonVisible(NavButton b, bool on);
    // Insert, delete, edit, post and cancel work only while editing is allowed.
    void setEditingAllowed(bool on);
    bool editingAllowed() const { return editing_; }
    // Asks before a delete (default on).
    void setConfirmDelete(bool on) { confirmDelete_ = on; }

    // The owner's way to read the rows again, run by the refresh button in place of a reopen.
    void setReload(std::function<void()> reload);

    // Called before a button's operation runs; returning false (or throwing data::Abort) skips it.
    std::function<bool(NavButton)> BeforeAction;

    QToolButton* button(NavButton b) const { return buttons_[int(b)]; }
    // Runs a button's operation as a click does (a refused operation shows its message).
    void click(NavButton b);

private:
    void dataSetChanged() override { updateButtons(); }
    void recordChanged(int) override {}
    void scrolled() override { updateButtons(); }
    void stateChanged() override { updateButtons(); }
    void dataSetDestroyed() override;
    void updateButtons();
    // Refresh is offered: a reload of the owner, or a reopen that reads the rows again.
    bool canRefresh() const;

    data::DataSet* ds_ = nullptr;
    std::function<void()> reload_;
    std::array<QToolButton*, kNavButtonCount> buttons_{};
    bool editing_ = true;
    bool confirmDelete_ = true;
};

}  // namespace tarvo::ui
