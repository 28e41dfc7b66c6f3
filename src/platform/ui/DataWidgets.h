#pragma once
// Data-aware edits: each shows one field of its dataset's current row, follows scrolling and
// writes what the user enters back into the field (putting the row into edit when needed).

#include "platform/data/DataSet.h"
#include "platform/data/TableModel.h"
#include "platform/ui/PendingEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tarvo::ui {

// The tie between one widget and one field.
class FieldLink : public data::DataLink {
public:
    explicit FieldLink(std::function<void()> refresh) : refresh_(std::move(refresh)) {}
    ~FieldLink() override;
    void bind(data::DataSet* dataSet, const QString& fieldName);
    data::DataSet* dataSet() const { return ds_; }
    data::Field* field() const;
    bool autoEdit = true;
    // Whether the field can be written now (dataset open, row present, field writable).
    bool canWrite() const;
    // Writes through `set`; false when the dataset refused (its message was shown) or when the
    // edit this write started found the field changed by another workstation since it was shown:
    // then nothing is written, the widget shows the stored value and the user is told.
    bool write(const std::function<void(data::Field&)>& set);
    // Puts the row into edit as the first key typed does; false when the dataset refused, or when
    // the field was found changed (as for write).
    bool beginEdit();
    // Called before the dataset posts: the widget writes what it still holds (throwing abandons
    // the post).
    std::function<void()> onUpdateData;
    // Called when the edit's start found the field changed, before the widget shows the stored
    // value: a widget that keeps what is typed apart forgets it.
    std::function<void()> onForgetTyped;

private:
    void dataSetChanged() override { refresh_(); }
    void recordChanged(int) override { refresh_(); }
    void scrolled() override { refresh_(); }
    void stateChanged() override { refresh_(); }
    void dataSetDestroyed() override;
    void updateData() override
    {
        if (onUpdateData) onUpdateData();
    }

    // Starts the edit for a change of the field; false when refused or the field was found changed.
    bool startEdit(data::Field& f);
    std::function<void()> refresh_;
    data::DataSet* ds_ = nullptr;
    QString fieldName_;
};

// A widget of kind `Base` tied to one field; refresh() shows the field's current value.
// A text widget is read-only while its field cannot be written, whatever the window asks: a
// window's own setReadOnly is kept as its wish (windowReadOnly_) and the widget shows read-only
// while either holds, also after the field's dataset changes its state. A widget that shows an
// unwritable field disabled (a box, a list) keeps the window's setEnabled(false) the same way
// (windowDisabled_): a row moved or a state changed never enables what the window disabled.
template <typename Base>
class BoundWidget : public Base {
public:
    template <typename... Args>
    explicit BoundWidget(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }
    void bind(data::DataSet* ds, const QString& field) { link_.bind(ds, field); }
    FieldLink& link() { return link_; }
    // The window's wish (see above).
    void setReadOnly(bool on)
        requires requires(Base& b) { b.setReadOnly(on); }
    {
        windowReadOnly_ = on;
        applying_ = true;
        Base::setReadOnly(on || !link_.canWrite());
        refresh();
        applying_ = false;
    }

    // The window's wish to enable or disable the widget (see above).
    void setEnabled(bool on)
    {
        windowDisabled_ = !on;
        applyEnabled(on);
        refresh();
    }
    void setDisabled(bool off) { setEnabled(!off); }

protected:
    virtual void refresh() = 0;
    // Called by refresh: enabled while the field can be written and the window does not disable it.
    void showEnabled(bool writable) { applyEnabled(writable && !windowDisabled_); }
    // Called by refresh: read-only while the window wishes it or the field cannot be written.
    void showReadOnly(bool fieldReadOnly)
        requires requires(Base& b) { b.setReadOnly(true); }
    {
        Base::setReadOnly(windowReadOnly_ || fieldReadOnly);
    }
    // A setReadOnly reaching the widget as its base class's (through a pointer to it) is the
    // window's wish all the same.
    void changeEvent(QEvent* e) override
    {
        Base::changeEvent(e);
        // A setEnabled reaching the widget as a QWidget's: an explicit disabling other than the
        // widget's own (not a parent's, which leaves the widget's own setting alone).
        if (e->type() == QEvent::EnabledChange && !applying_ && this->testAttribute(Qt::WA_ForceDisabled) != selfDisabled_) {
            windowDisabled_ = this->testAttribute(Qt::WA_ForceDisabled);
            selfDisabled_ = windowDisabled_;
            if (!updating_) refresh();
        }
        if constexpr (requires(Base& b) { b.isReadOnly(); }) {
            if (e->type() == QEvent::ReadOnlyChange && !updating_ && !applying_) {
                windowReadOnly_ = this->isReadOnly();
                applying_ = true;
                refresh();
                applying_ = false;
            }
        }
    }
    FieldLink link_{[this] { refresh(); }};
    bool updating_ = false;        // set while the widget is filled from the field
    bool windowReadOnly_ = false;  // the window's own wish (see above)
    bool windowDisabled_ = false;  // the window's own setEnabled(false)

private:
    void applyEnabled(bool on)
    {
        applying_ = true;
        Base::setEnabled(on);
        selfDisabled_ = !on;
        applying_ = false;
    }
    bool applying_ = false;
    bool selfDisabled_ = false;  // the widget's own explicit disabling, as last set
};

class DBLineEdit : public BoundWidget<QLineEdit> {
public:
    explicit DBLineEdit(QWidget* parent = nullptr);

private:
    void refresh() override;
    bool writing_ = false;  // the typed text is being written into the field
};

// Numbers: shown by the field's display format, typed with the Polish comma, written (through the
// field's OnSetText) when the edit is left and before anything acts on the row (PendingEditor):
// a post, a navigator button, a close, a click elsewhere. The first key typed puts the row into edit.
// An amount takes at most two decimals (CheckTypedDecimals). A text the field refuses stays, whole
// and selected, with the focus (SelectRefused): Tab, a click elsewhere and the commands wait for a
// text the field takes; Escape shows the field's value again.
class DBNumberEdit : public BoundWidget<QLineEdit>, public PendingEditor {
public:
    explicit DBNumberEdit(QWidget* parent = nullptr);
    bool commitPending() override;
    bool holdsPending() const override;
    void forgetPending() override;
    // The field the refusal names; without one, the caption of a label whose buddy the editor is.
    void setFieldName(const QString& name) { fieldName_ = name; }
    QString fieldName() const;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void refresh() override;
    void commit();
    bool clickedAway_ = false;  // the edit is being left for a click elsewhere
    // Shows the plain number while the edit has the focus, the display format otherwise.
    void show(data::Field* f);
    // Writes `typed` into the field as the user's text.
    void writeTyped(data::Field& f, const QString& typed) const;
    QString fieldName_;
    bool refused_ = false;  // the text shown was refused
    bool forgot_ = false;   // the edit's start found the field changed: the typing was forgotten
};

// The program's date editor: every date a user types goes through it, shown and typed as the
// program writes dates (dd.MM.yyyy).
// A date typed as it reads: a digit typed over the whole date starts it from its first part, a
// digit typed where the cursor stands replaces that part (the arrow keys still step it), a part
// typed whole moves on by itself and the separator typed after it is passed; a day typed is kept
// whole where the month shown lacks it (31 over February) and its month and year typed after it
// make the date. Keys that make a whole date (day, month and year with their separators) are that
// date from whichever part the cursor stood in when they began. Where a blank stands
// for an empty date (the minimum date shown as the special value text), a text emptied by the user
// is that empty date once the editor is left (Tab leaves it: there is no part to step to) or Enter
// is pressed, and digits typed into it or into the blank start a whole date from its first part.
// With a range (setDateRange, setYearRange) a date outside it is refused when it is confirmed: on
// leaving the editor, on Enter and before anything acts on it (PendingEditor); never bent to the
// nearest date the range allows. The message names the field, the date and the range; the editor
// keeps the date typed, selected, so that what is typed next replaces it, and keeps the focus;
// Escape then shows again the date it held when it was entered.
class DateEdit : public QDateEdit, public PendingEditor {
public:
    explicit DateEdit(QWidget* parent = nullptr);
    explicit DateEdit(const QDate& date, QWidget* parent = nullptr);

    // The dates the field takes, both included. The editor's own range stays as wide as it was,
    // so that a date typed outside is seen whole (and refused), not cut to the range.
    void setDateRange(const QDate& first, const QDate& last);
    // The years a date may have, both included: from 1 January of `first` to 31 December of `last`.
    void setYearRange(int first, int last);
    // The range's first and last day; invalid without a range.
    const QDate& firstDate() const { return first_; }
    const QDate& lastDate() const { return last_; }
    // The field the refusal names; without one, the caption of a label whose buddy the editor is.
    void setFieldName(const QString& name) { fieldName_ = name; }
    QString fieldName() const;
    // The message of a date outside the range.
    QString outsideRangeText(const QDate& typed) const;
    bool commitPending() override;
    bool holdsPending() const override;
    void forgetPending() override;
    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    // The date the editor held when it was entered; the refused one stays shown.
    const QDate& enteredDate() const { return entered_; }
    // Told when a date outside the range was refused (its message shown), before the editor selects it.
    virtual void dateRefused() {}
    // Digits typed into the blank of an empty date: the date they are typed over, shown whole and selected.
    virtual void startFromBlank(const QDate& start);
    // `d` lies outside the range (the blank of an empty date never does).
    bool outsideRange(const QDate& d) const;

private:
    // The user emptied the text of an editor whose blank stands for an empty date.
    bool emptied() const;
    bool outsideRange() const { return outsideRange(date()); }
    // Tells why, keeps the date typed selected and the focus.
    void refuse();
    // Shows the date the keys typed over the whole date mean, once a part of them is complete.
    void followComposed();
    bool movedOn_ = false;  // the last digit typed completed its part and the editor moved on
    bool composing_ = false;  // a date is being typed over the whole date shown
    QString composed_;        // the digits and separators typed since
    QDate composedFrom_;      // the date they are typed over
    int composedStart_ = 0;   // the part (0 day, 1 month, 2 year) they began in
    bool typing_ = false;   // digits are being typed into the current part
    QDate first_, last_;    // the range; invalid: any date
    QString fieldName_;
    QDate entered_;  // the date held when the editor took the focus
    bool refusing_ = false;
    bool typed_ = false;  // the user changed the date since it was last confirmed (a date the program set is not pending)
};

// Dates of a field; an empty field shows blank (the minimum date stands for it), and a date emptied
// by the user is written as empty.
// A date outside the editor's range never reaches the field: refused, the field keeps the date it
// held when the editor was entered.
class DBDateEdit : public BoundWidget<DateEdit> {
public:
    explicit DBDateEdit(QWidget* parent = nullptr);
    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void dateRefused() override;
    void startFromBlank(const QDate& start) override;

private:
    void refresh() override;
    bool startsEdit(int key, const QString& text);
    void writeDate(const QDate& d);
    bool keepShown_ = false;  // the field is written while the editor shows a refused date
};

class DBCheckBox : public BoundWidget<QCheckBox> {
public:
    explicit DBCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    // Values stored for ticked and unticked (default true and false).
    void setValues(const QVariant& checked, const QVariant& unchecked);

private:
    void refresh() override;
    QVariant checked_ = true, unchecked_ = false;
};

class DBMemo : public BoundWidget<QPlainTextEdit> {
public:
    explicit DBMemo(QWidget* parent = nullptr);

private:
    void refresh() override;
    bool writing_ = false;  // the typed text is being written into the field
};

// A picker: lists `displayField` of `listDataSet` and writes the chosen row's `keyField` into
// the bound field.
class DBLookupCombo : public BoundWidget<QComboBox> {
public:
    explicit DBLookupCombo(QWidget* parent = nullptr);
    void setList(data::DataSet* listDataSet, const QString& keyField, const QString& displayField);
    // A drop-down list of several columns with a width of its own (0: the box's width). The closed
    // box shows the first column, or `shownField` of the list (a code with its name, where codes
    // repeat), which the drop-down list does not show. Call after setList.
    void setListColumns(const QStringList& displayFields, int listWidth = 0, const QString& shownField = {});
    QVariant keyValue() const;
    // The drop-down list opens with its rows measured (the closed box's own column is hidden in
    // it) and within the box's window where it fits, else within the screen.
    void showPopup() override;

private:
    void refresh() override;
    void chosen(int index);
    void hideShownColumn();
    data::TableModel* listModel_ = nullptr;
    int shownColumn_ = -1;  // the closed box's own column, hidden in the drop-down list
    data::DataSet* list_ = nullptr;
    QString keyField_;
    bool keyShown_ = false;  // the box shows the key itself (a code)
};

}  // namespace tarvo::ui
