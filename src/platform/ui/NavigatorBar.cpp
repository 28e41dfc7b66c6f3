#include "platform/ui/NavigatorBar.h"

#include "platform/data/MemTable.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/PendingEdit.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tarvo::ui {

namespace {

struct ButtonText {
    const char* caption;
    const char* hint;
};

constexpr std::array<ButtonText, kNavButtonCount> kTexts = {{
    {"|<", "Pierwszy"},
    {"<", "Poprzedni"},
    {">", "Następny"},
    {">|", "Ostatni"},
    {"+", "Dodaj"},
    {"-", "Usuń"},
    {"^", "Edytuj"},
    {"\u2713", "Zapisz"},
    {"\u2717", "Anuluj"},
    {"\u21bb", "Odśwież"},
}};

const QString kDeleteQuestion = QStringLiteral("Usunąć bieżący rekord?");

}  // namespace

NavigatorBar::NavigatorBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < kNavButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(kTexts[i].caption));
        b->setToolTip(QString::fromUtf8(kTexts[i].hint));
        b->setAccessibleName(QString::fromUtf8(kTexts[i].hint));
        b->setMinimumWidth(26);
        // "Anuluj zmiany" gives up what is typed: a text an editor refused does not stop it.
        if (NavButton(i) == NavButton::Cancel) b->setProperty("tarvoForgets", true);
        layout->addWidget(b);
        buttons_[i] = b;
        connectGuarded(b, &QToolButton::clicked, this, [this, i] { click(NavButton(i)); });
    }
    layout->addStretch();
    updateButtons();
}

NavigatorBar::~NavigatorBar()
{
    if (ds_) ds_->RemoveLink(this);
}

void NavigatorBar::setDataSet(data::DataSet* dataSet)
{
    if (ds_) ds_->RemoveLink(this);
    ds_ = dataSet;
    if (ds_) ds_->AddLink(this);
    updateButtons();
}

void NavigatorBar::dataSetDestroyed()
{
    ds_ = nullptr;
    updateButtons();
}

void NavigatorBar::setButtonsVisible(std::initializer_list<NavButton> shown)
{
    for (QToolButton* b : buttons_) b->setVisible(false);
    for (NavButton b : shown) buttons_[int(b)]->setVisible(true);
}

void NavigatorBar::setButtonVisible(NavButton b, bool on) { buttons_[int(b)]->setVisible(on); }

void NavigatorBar::setReload(std::function<void()> reload)
{
    reload_ = std::move(reload);
    updateButtons();
}

bool NavigatorBar::canRefresh() const
{
    // A memory table's rows are not read back by a reopen: closing empties it.
    return reload_ || !dynamic_cast<const data::MemTable*>(ds_);
}

void NavigatorBar::setEditingAllowed(bool on)
{
    editing_ = on;
    updateButtons();
}

void NavigatorBar::updateButtons()
{
    const bool active = ds_ && ds_->Active();
    const bool editingNow = active && ds_->IsEditing();
    const bool browsing = active && !editingNow;
    const bool empty = !active || ds_->IsEmpty();
    const bool writable = active && editing_ && ds_->CanModify();
    auto set = [&](NavButton b, bool on) { buttons_[int(b)]->setEnabled(on); };
    // The moves follow the rows of the list: back from a row after the first, on to a row after
    // the current one (one row: none), whatever the last move ran into.
    const int current = active ? ds_->CurrentIndex() : -1;
    const bool back = browsing && current > 0;
    const bool on = browsing && current >= 0 && current < ds_->RecordCount() - 1;
    set(NavButton::First, back);
    set(NavButton::Prior, back);
    set(NavButton::Next, on);
    set(NavButton::Last, on);
    set(NavButton::Insert, writable && browsing);
    set(NavButton::Delete, writable && browsing && !empty);
    set(NavButton::Edit, writable && browsing && !empty);
    set(NavButton::Post, writable && editingNow);
    // A row already in edit can always be let go of, also once the dataset became read-only.
    set(NavButton::Cancel, editing_ && editingNow);
    set(NavButton::Refresh, browsing && canRefresh());
}

void NavigatorBar::click(NavButton b)
{
    // The buttons take no focus: what is typed into the focused editor is written first (which
    // may put the row into edit and so enable the post button); "Anuluj zmiany" forgets it.
    if (b == NavButton::Cancel) ForgetPendingEdits(window());
    else if (!CommitPendingEdit(window())) return;
    if (!ds_ || !buttons_[int(b)]->isEnabled()) return;
    data::DataSet& ds = *ds_;
    runDataAction([&] {
        if (BeforeAction && !BeforeAction(b)) return;
        switch (b) {
        case NavButton::First: ds.First(); break;
        case NavButton::Prior: ds.Prior(); break;
        case NavButton::Next: ds.Next(); break;
        case NavButton::Last: ds.Last(); break;
        case NavButton::Insert: ds.Insert(); break;
        case NavButton::Delete:
            if (!confirmDelete_ || dialogs().confirmIrreversible(kDeleteQuestion)) ds.Delete();
            break;
        case NavButton::Edit: ds.Edit(); break;
        case NavButton::Post: ds.Post(); break;
        case NavButton::Cancel: ds.Cancel(); break;
        case NavButton::Refresh:
            if (reload_) reload_();
            else if (canRefresh()) data::RefreshDataSet(ds);
            break;
        }
    });
    updateButtons();
}

}  // namespace tarvo::ui
