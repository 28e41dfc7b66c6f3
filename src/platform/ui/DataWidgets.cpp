#include "platform/ui/DataWidgets.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

#include "platform/data/NumberFormat.h"
#include "platform/ui/DataGrid.h"


namespace tarvo::ui {

namespace {
const QDate kNullDate(1899, 12, 30);
}

// ---- FieldLink -----------------------------------------------------------------------------

FieldLink::~FieldLink()
{
    if (ds_) ds_->RemoveLink(this);
}

void FieldLink::bind(data::DataSet* dataSet, const QString& fieldName)
{
    if (ds_) ds_->RemoveLink(this);
    ds_ = dataSet;
    fieldName_ = fieldName;
    if (ds_) ds_->AddLink(this);
    refresh_();
}

void FieldLink::dataSetDestroyed()
{
    ds_ = nullptr;
    refresh_();
}

data::Field* FieldLink::field() const
{
    return ds_ && ds_->Active() ? ds_->FindField(fieldName_) : nullptr;
}

bool FieldLink::canWrite() const
{
    data::Field* f = field();
    if (!f || f->Def().readOnly || !ds_->CanModify()) return false;
    return ds_->IsEditing() || (autoEdit && !ds_->IsEmpty());
}

bool FieldLink::startEdit(data::Field& f)
{
    if (ds_->IsEditing()) return true;
    const int index = f.Index();
    bool changed = false;
    const bool ok = runDataAction([&] {
        if (!autoEdit) throw data::Abort();
        ds_->Edit();
        changed = ds_->ChangedAtEditStart(index);
    });
    if (ok && !changed) return true;
    // What was typed went over a value another workstation has since replaced: the stored value
    // is shown and the user told, the edit (and its lock) kept for the change typed again.
    if (changed && onForgetTyped) onForgetTyped();
    refresh_();
    if (changed) dialogs().warning(data::kChangedBeforeEditMessage);
    return false;
}

bool FieldLink::write(const std::function<void(data::Field&)>& set)
{
    data::Field* f = field();
    if (!f || !startEdit(*f)) return false;
    const bool ok = runDataAction([&] { set(*f); });
    if (!ok) refresh_();
    return ok;
}

bool FieldLink::beginEdit()
{
    data::Field* f = ds_ ? field() : nullptr;
    return f && startEdit(*f);
}

// ---- DBLineEdit ----------------------------------------------------------------------------

DBLineEdit::DBLineEdit(QWidget* parent) : BoundWidget(parent)
{
    ui::connectGuarded(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (updating_) return;
        // Putting the row into edit notifies before the value is set; that must not put the old
        // text back (and the cursor to the end) under the key just typed.
        writing_ = true;
        const bool ok = link_.write([&](data::Field& f) { f.SetText(t); });
        writing_ = false;
        if (!ok) refresh();
    });
    link_.onForgetTyped = [this] { writing_ = false; };
}

void DBLineEdit::refresh()
{
    updating_ = true;
    data::Field* f = link_.field();
    // A date reads as the program writes dates (and is typed so: the field takes that text).
    const QString t = !f ? QString() : f->DataType() == data::FieldType::Date ? f->DisplayText() : f->AsString();
    if (!writing_ && t != text()) {
        // Read again under the user's hands: the caret stays where it stood.
        const int caret = cursorPosition();
        setText(t);
        if (hasFocus()) setCursorPosition(std::min(caret, int(t.size())));
    }
    // One character past the field's width gets through, so that a longer text (typed or pasted)
    // reaches the field, which refuses it with a message naming it; the box then shows the
    // field's text again. A limit at the width would cut the text silently.
    // Set only when it changes: the line edit sets its text again with it, which sends the cursor
    // to the end under the user's typing.
    if (f && f->Size() > 0 && maxLength() != f->Size() + 1) setMaxLength(f->Size() + 1);
    showReadOnly(!link_.canWrite());
    updating_ = false;
}

// ---- DBNumberEdit --------------------------------------------------------------------------

DBNumberEdit::DBNumberEdit(QWidget* parent) : BoundWidget(parent)
{
    setAlignment(Qt::AlignRight);
    InstallCommitBeforeAction();
    ui::connectGuarded(this, &QLineEdit::editingFinished, this, &DBNumberEdit::commit);
    ui::connectGuarded(this, &QLineEdit::textEdited, this, [this] {
        if (!updating_) link_.beginEdit();
    });
    link_.onForgetTyped = [this] {
        setModified(false);
        refused_ = false;
        forgot_ = true;
    };
    // A post takes what is typed; a text the field refuses abandons the post with its message and
    // stays, selected, to be typed over.
    link_.onUpdateData = [this] {
        if (updating_ || !isModified()) return;
        data::Field* f = link_.field();
        if (!f) return;
        try {
            writeTyped(*f, text());
        } catch (...) {
            refused_ = true;
            SelectRefused(this);
            throw;
        }
        setModified(false);
        refused_ = false;
    };
}

QString DBNumberEdit::fieldName() const
{
    if (!fieldName_.isEmpty()) return fieldName_;
    const data::Field* f = const_cast<FieldLink&>(link_).field();
    return EditorCaption(this, f ? f->DisplayLabel() : QString());
}

void DBNumberEdit::writeTyped(data::Field& f, const QString& typed) const
{
    CheckTypedDecimals(f, typed, fieldName());
    f.SetText(typed);
}

void DBNumberEdit::show(data::Field* f)
{
    QString t;
    if (f && hasFocus() && !f->IsNull()) {
        // Editing shows the plain number, without thousands blanks and without the text the
        // display format puts around it (a "%" after a percentage).
        t = data::displayText(f->Def(), f->Value());
        t.remove(QLatin1Char(' '));
        const auto numeric = [](QChar c) { return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char(','); };
        while (!t.isEmpty() && !numeric(t.back())) t.chop(1);
        while (!t.isEmpty() && !numeric(t.front())) t.remove(0, 1);
    } else if (f) {
        t = f->DisplayText();
    }
    // The value shown anew under the user's hands (read again) keeps the caret where it stood.
    const int caret = cursorPosition();
    const bool focused = hasFocus();
    setText(t);
    if (focused) setCursorPosition(std::min(caret, int(t.size())));
    setModified(false);
}

void DBNumberEdit::refresh()
{
    // The user's typing (a refused text too) stays until it is committed, while its row is in
    // edit; once the row's edit has been given up (Escape, "Anuluj zmiany") it goes.
    if (hasFocus() && isModified() && link_.dataSet() && link_.dataSet()->IsEditing()) return;
    const bool wasRefused = refused_;
    refused_ = false;
    updating_ = true;
    data::Field* f = link_.field();
    show(f);
    showReadOnly(!link_.canWrite());
    updating_ = false;
    if (wasRefused && hasFocus()) selectAll();
}

void DBNumberEdit::focusInEvent(QFocusEvent* e)
{
    RunGuarded(this, [this] {
        // A text typed and not taken yet (a refused one) is shown as it stands.
        if (isModified()) return;
        if (data::Field* f = link_.field(); f && !f->IsNull()) {
            updating_ = true;
            show(f);
        }
    });
    updating_ = false;
    QLineEdit::focusInEvent(e);
}

void DBNumberEdit::focusOutEvent(QFocusEvent* e)
{
    // Left for a click elsewhere: a refusal of what is typed swallows that click.
    clickedAway_ = e->reason() == Qt::MouseFocusReason;
    QLineEdit::focusOutEvent(e);
    clickedAway_ = false;
}

void DBNumberEdit::forgetPending()
{
    if (!isModified()) return;
    setModified(false);
    refused_ = false;
    updating_ = true;
    show(link_.field());
    updating_ = false;
    if (hasFocus()) selectAll();
}

void DBNumberEdit::keyPressEvent(QKeyEvent* e)
{
    // Escape over a refused text shows the field's value again (over a text not yet confirmed it
    // goes on to the window, whose close writes the text first).
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && isModified() && refused_) {
        RunGuarded(this, [this] { forgetPending(); });
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

bool DBNumberEdit::focusNextPrevChild(bool next)
{
    // Tab leaves only a text the field took.
    if (!commitPending()) return true;
    return QLineEdit::focusNextPrevChild(next);
}

bool DBNumberEdit::holdsPending() const { return !updating_ && isModified(); }

bool DBNumberEdit::commitPending()
{
    if (updating_ || !isModified()) return true;
    const QString t = text();
    forgot_ = false;
    const bool ok = link_.write([&](data::Field& f) { writeTyped(f, t); });
    if (ok) {
        setModified(false);
        refused_ = false;
        refresh();
        return true;
    }
    // Typed over a value another workstation changed: the stored value is shown, where the
    // caret stood.
    if (forgot_) {
        forgot_ = false;
        return false;
    }
    if (clickedAway_) NoteRefusedCommit();
    // The text refused stays, selected, to be typed over.
    refused_ = true;
    if (text() != t) {
        updating_ = true;
        setText(t);
        updating_ = false;
    }
    setModified(true);
    SelectRefused(this);
    return false;
}

void DBNumberEdit::commit() { commitPending(); }

// ---- DBDateEdit ----------------------------------------------------------------------------

DBDateEdit::DBDateEdit(QWidget* parent) : BoundWidget(parent)
{
    setMinimumDate(kNullDate);
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    ui::connectGuarded(this, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (!updating_ && !outsideRange(d)) writeDate(d);
    });
}

void DBDateEdit::writeDate(const QDate& d)
{
    link_.write([&](data::Field& f) { f.SetValue(d == kNullDate ? QVariant() : QVariant(d)); });
}

void DBDateEdit::dateRefused()
{
    // What the digits typed on the way wrote goes: the field holds again the date it held when the
    // editor was entered, while the editor keeps showing the date refused.
    const data::Field* f = link_.field();
    const QDate stored = f && !f->IsNull() ? f->AsDate() : kNullDate;
    const QDate entered = enteredDate().isValid() ? enteredDate() : kNullDate;
    if (!f || stored == entered || !link_.canWrite()) return;
    keepShown_ = true;
    writeDate(entered);
    keepShown_ = false;
}

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(data::kDateFormat);
    lineEdit()->installEventFilter(this);
}

DateEdit::DateEdit(const QDate& date, QWidget* parent) : QDateEdit(date, parent)
{
    setDisplayFormat(data::kDateFormat);
    lineEdit()->installEventFilter(this);
}

bool DateEdit::eventFilter(QObject* watched, QEvent* e)
{
    // A click in the text ends what was being typed: the keys after it start anew where it fell.
    if (watched == lineEdit() && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick))
        typing_ = movedOn_ = composing_ = false;
    return QDateEdit::eventFilter(watched, e);
}

bool DateEdit::emptied() const
{
    if (specialValueText().isEmpty() || date() == minimumDate()) return false;
    // No digit left: the separators alone, or nothing.
    const QString text = lineEdit()->text();
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

void DateEdit::setDateRange(const QDate& first, const QDate& last)
{
    first_ = first;
    last_ = last;
    InstallCommitBeforeAction();
}

void DateEdit::setYearRange(int first, int last) { setDateRange(QDate(first, 1, 1), QDate(last, 12, 31)); }

QString DateEdit::fieldName() const { return fieldName_.isEmpty() ? EditorCaption(this) : fieldName_; }

QString DateEdit::outsideRangeText(const QDate& typed) const
{
    const QString format = data::kDateFormat;
    const QString name = fieldName();
    const QString range = QStringLiteral("%1–%2").arg(first_.toString(format), last_.toString(format));
    if (name.isEmpty()) return QStringLiteral("Data %1 jest spoza zakresu %2.").arg(typed.toString(format), range);
    return QStringLiteral("Data %1 w polu \"%2\" jest spoza zakresu %3.").arg(typed.toString(format), name, range);
}

bool DateEdit::outsideRange(const QDate& d) const
{
    if (!first_.isValid() || isReadOnly()) return false;
    if (!specialValueText().isEmpty() && d == minimumDate()) return false;
    return d < first_ || d > last_;
}

void DateEdit::refuse()
{
    refusing_ = true;
    dialogs().warning(outsideRangeText(date()));
    dateRefused();
    typing_ = movedOn_ = composing_ = false;
    setFocus(Qt::OtherFocusReason);
    // Typed again over the whole date, from its first part, wherever a click falls in it.
    selectAll();
    SelectRefused(this);
    refusing_ = false;
}

bool DateEdit::holdsPending() const { return typed_ && !refusing_ && first_.isValid() && outsideRange(); }

void DateEdit::forgetPending()
{
    if (!holdsPending()) return;
    setDate(entered_.isValid() ? entered_ : minimumDate());
    typing_ = movedOn_ = composing_ = typed_ = false;
}

void DateEdit::stepBy(int steps)
{
    typed_ = true;
    QDateEdit::stepBy(steps);
}

bool DateEdit::commitPending()
{
    if (refusing_ || !first_.isValid()) return true;
    interpretText();
    if (!outsideRange()) {
        typed_ = false;
        return true;
    }
    refuse();
    return false;
}

void DateEdit::focusInEvent(QFocusEvent* e)
{
    // A refused date shown again when the window comes back is not the one to go back to.
    if (!refusing_ && !outsideRange()) entered_ = date();
    composing_ = false;
    QDateEdit::focusInEvent(e);
}

void DateEdit::keyPressEvent(QKeyEvent* e)
{
    if (!isReadOnly() && (!e->text().isEmpty() || e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace)) typed_ = true;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !refusing_ && first_.isValid() && !emptied()) {
        interpretText();
        if (outsideRange()) {
            refuse();
            e->accept();
            return;
        }
    }
    // Escape over a date outside the range forgets it: the date held when the editor was entered.
    if (e->key() == Qt::Key_Escape && first_.isValid() && !isReadOnly() && !emptied()) {
        interpretText();
        if (outsideRange()) {
            setDate(entered_.isValid() ? entered_ : minimumDate());
            typing_ = movedOn_ = composing_ = false;
            selectAll();
            e->accept();
            return;
        }
    }
    const QString text = e->text();
    const bool digit = !text.isEmpty() && text.front().isDigit();
    // Digits typed into the blank of an empty date start a whole date from its first part, typed
    // over today's date: the editor alone would type them into the blank's minimum date.
    if (digit && !isReadOnly() && !specialValueText().isEmpty() && date() == minimumDate()) {
        const QDate today = QDate::currentDate();
        startFromBlank(today > minimumDate() && today <= maximumDate() ? today : minimumDate().addDays(1));
    }
    if (emptied() && !isReadOnly()) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Enter takes the emptied text as the empty date.
            setDate(minimumDate());
        } else if (digit) {
            // Digits typed into the emptied text start a whole date from its first part.
            setDateTime(dateTime());
            lineEdit()->selectAll();
        }
    }
    const bool separator = text.size() == 1 && !text.front().isLetterOrNumber() && !text.front().isSpace();
    if (!digit && !separator) composing_ = false;
    if (digit && !isReadOnly()) {
        QLineEdit* line = lineEdit();
        if (line->hasSelectedText() && line->selectedText() == line->text()) {
            // Over a date in the first or last month the editor takes (the blank stepped up once), a
            // day typed first would fall outside it: typed over today's date instead.
            const auto sameMonth = [](const QDate& a, const QDate& b) { return a.year() == b.year() && a.month() == b.month(); };
            const QDate today = QDate::currentDate();
            if ((sameMonth(date(), minimumDate()) || sameMonth(date(), maximumDate())) && today > minimumDate() && today <= maximumDate()) {
                setDate(today);
                lineEdit()->selectAll();
            }
            // Over the whole date: from its first part.
            setCurrentSection(sectionAt(0));
            setSelectedSection(sectionAt(0));
            composing_ = displayFormat() == data::kDateFormat;
            composed_.clear();
            composedFrom_ = date();
            composedStart_ = 0;
        } else if (!line->hasSelectedText() && !typing_) {
            // Into the part where the cursor stands: the part typed anew, and the keys typed from
            // it followed (they may be a whole date).
            setSelectedSection(currentSection());
            if (!composing_ && displayFormat() == data::kDateFormat) {
                composing_ = true;
                composed_.clear();
                composedFrom_ = date();
                composedStart_ = std::clamp(currentSectionIndex(), 0, 2);
            }
        }
    }
    if (composing_ && (digit || separator)) composed_ += text;
    // A part typed whole moves on by itself; the separator typed after it is then already passed.
    if (separator && movedOn_) {
        movedOn_ = false;
        e->accept();
        if (composing_) followComposed();
        return;
    }
    const Section before = currentSection();
    QDateEdit::keyPressEvent(e);
    movedOn_ = digit && currentSection() != before;
    typing_ = digit && currentSection() == before;
    if (composing_ && (digit || separator)) followComposed();
}

// The day comes before its month and year: typed over a date whose month lacks it (31 over
// February, 29 February over a year without it), the editor alone would cut the day to the month
// shown or take its first digit for the whole day. The keys typed since the date was started say
// what was meant: each time a part of them is complete, the date shown becomes the parts typed
// with the rest of the date they were typed over, and the next part is typed anew. Keys begun in
// the month or the year that run past the year (a separator after it, or more digits) were a
// whole date: read again from the day.
void DateEdit::followComposed()
{
    static constexpr int kWidth[] = {2, 2, 4};
    struct Parsed {
        QString parts[3];
        int part = 0;            // the part being typed (3: all typed)
        bool completed = false;  // the last key completed a part
        bool overflow = false;   // keys past the year
    };
    const auto parse = [this](int start) {
        Parsed p;
        p.part = start;
        for (const QChar ch : std::as_const(composed_)) {
            p.completed = false;
            if (p.part > 2) {
                p.overflow = true;
                break;
            }
            if (ch.isDigit()) {
                QString& typed = p.parts[p.part];
                typed += ch;
                // A day from 4 and a month from 2 take no second digit.
                const bool whole = typed.size() == kWidth[p.part] || (p.part == 0 && typed.size() == 1 && ch > QLatin1Char('3')) ||
                                   (p.part == 1 && typed.size() == 1 && ch > QLatin1Char('1'));
                if (whole) {
                    ++p.part;
                    p.completed = true;
                }
            } else if (!p.parts[p.part].isEmpty()) {
                ++p.part;
                p.completed = true;
                // A separator after the year, begun elsewhere than in the day: more parts follow.
                if (p.part > 2 && start > 0) p.overflow = true;
            }
        }
        return p;
    };
    Parsed p = parse(composedStart_);
    if (p.overflow && composedStart_ > 0) {
        composedStart_ = 0;
        p = parse(0);
        p.completed = p.part > 0;
    }
    if (!p.completed) return;
    int value[3] = {composedFrom_.day(), composedFrom_.month(), composedFrom_.year()};
    for (int i = composedStart_; i < std::min(p.part, 3); ++i) value[i] = p.parts[i].toInt();
    QDate meant(value[2], value[1], value[0]);
    if (p.part > 2) {
        composing_ = false;
        if (meant.isValid() && meant != date()) setDate(meant);
        return;
    }
    // A day the month shown lacks shows as its last day until the month typed next makes it whole.
    const QDate first(value[2], value[1], 1);
    if (!meant.isValid() && first.isValid()) meant = first.addDays(std::min(value[0], first.daysInMonth()) - 1);
    if (meant.isValid() && meant != date()) setDate(meant);
    setCurrentSection(sectionAt(p.part));
    setSelectedSection(sectionAt(p.part));
    typing_ = false;
    movedOn_ = composed_.back().isDigit();
}

void DateEdit::focusOutEvent(QFocusEvent* e)
{
    typing_ = movedOn_ = composing_ = false;
    // Left emptied: the empty date, where the editor would bring the last date back.
    if (emptied() && !isReadOnly()) setDate(minimumDate());
    QDateEdit::focusOutEvent(e);
    // Left for another control (not for its calendar, a message or another window): a year
    // outside the range goes back.
    // A click elsewhere takes the focus before anything sees the click: the click is not taken.
    const Qt::FocusReason why = e->reason();
    if (!refusing_ && first_.isValid() && why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason && outsideRange()) {
        refuse();
        if (why == Qt::MouseFocusReason) NoteRefusedCommit();
    }
    if (!outsideRange()) typed_ = false;
}

bool DateEdit::focusNextPrevChild(bool next)
{
    if (emptied() && !isReadOnly()) {
        setDate(minimumDate());
        return QWidget::focusNextPrevChild(next);
    }
    if (!refusing_ && first_.isValid()) {
        interpretText();
        if (outsideRange()) {
            refuse();
            return true;
        }
    }
    return QDateEdit::focusNextPrevChild(next);
}

void DateEdit::startFromBlank(const QDate& start)
{
    setDate(start);
    lineEdit()->selectAll();
}

void DateEdit::mousePressEvent(QMouseEvent* e)
{
    typing_ = movedOn_ = composing_ = false;
    QDateEdit::mousePressEvent(e);
}

// A key that changes the date starts the edit first: a date another workstation changed since it
// was shown is shown as stored (the user told) and the key does not count.
bool DBDateEdit::startsEdit(int key, const QString& text)
{
    if (isReadOnly() || link_.dataSet() == nullptr || link_.dataSet()->IsEditing()) return true;
    const bool changes = (!text.isEmpty() && text.front().isDigit()) || key == Qt::Key_Up || key == Qt::Key_Down ||
                         key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Delete || key == Qt::Key_Backspace;
    return !changes || link_.beginEdit();
}

void DBDateEdit::stepBy(int steps)
{
    if (!isReadOnly() && link_.dataSet() && !link_.dataSet()->IsEditing() && !link_.beginEdit()) return;
    BoundWidget::stepBy(steps);
}

void DBDateEdit::keyPressEvent(QKeyEvent* e)
{
    if (!startsEdit(e->key(), e->text())) {
        e->accept();
        return;
    }
    BoundWidget::keyPressEvent(e);
}

void DBDateEdit::startFromBlank(const QDate& start)
{
    // Not written: the digits typed next make the date the field takes.
    updating_ = true;
    DateEdit::startFromBlank(start);
    updating_ = false;
}

void DBDateEdit::refresh()
{
    updating_ = true;
    data::Field* f = link_.field();
    const QDate d = f && !f->IsNull() ? f->AsDate() : kNullDate;
    if (d != date() && !keepShown_) setDate(d);
    showReadOnly(!link_.canWrite());
    updating_ = false;
}

// ---- DBCheckBox ----------------------------------------------------------------------------

DBCheckBox::DBCheckBox(const QString& text, QWidget* parent) : BoundWidget(text, parent)
{
    ui::connectGuarded(this, &QCheckBox::clicked, this, [this](bool on) {
        if (!updating_) link_.write([&](data::Field& f) { f.SetValue(on ? checked_ : unchecked_); });
    });
}

void DBCheckBox::setValues(const QVariant& checked, const QVariant& unchecked)
{
    checked_ = checked;
    unchecked_ = unchecked;
    refresh();
}

void DBCheckBox::refresh()
{
    updating_ = true;
    data::Field* f = link_.field();
    bool on = false;
    if (f && !f->IsNull()) {
        const QVariant want = data::toFieldValue(f->DataType(), checked_, f->Def().scale);
        on = data::compareValues(f->Value(), want) == 0;
    }
    setChecked(on);
    showEnabled(link_.canWrite() || (f && f->Owner().IsEditing() && !f->Owner().ReadOnly()));
    updating_ = false;
}

// ---- DBMemo --------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget* parent) : BoundWidget(parent)
{
    ui::connectGuarded(this, &QPlainTextEdit::textChanged, this, [this] {
        if (updating_) return;
        const QString t = toPlainText();
        // Putting the row into edit notifies before the value is set; that must not put the old
        // text back (and the cursor to the start) under the key just typed.
        writing_ = true;
        const bool ok = link_.write([&](data::Field& f) { f.SetValue(t); });
        writing_ = false;
        if (!ok) refresh();
    });
    link_.onForgetTyped = [this] { writing_ = false; };
}

void DBMemo::refresh()
{
    updating_ = true;
    data::Field* f = link_.field();
    const QString t = f ? f->AsString() : QString();
    if (!writing_ && t != toPlainText()) {
        // Read again under the user's hands (another desk's text): the caret stays where it stood.
        const int caret = textCursor().position();
        setPlainText(t);
        if (hasFocus()) {
            QTextCursor c = textCursor();
            c.setPosition(std::min(caret, int(document()->characterCount()) - 1));
            setTextCursor(c);
        }
    }
    showReadOnly(!link_.canWrite());
    updating_ = false;
}

// ---- DBLookupCombo -------------------------------------------------------------------------

DBLookupCombo::DBLookupCombo(QWidget* parent) : BoundWidget(parent)
{
    ui::connectGuarded(this, &QComboBox::activated, this, &DBLookupCombo::chosen);
}

void DBLookupCombo::setList(data::DataSet* listDataSet, const QString& keyField, const QString& displayField)
{
    list_ = listDataSet;
    keyField_ = keyField;
    keyShown_ = keyField.compare(displayField, Qt::CaseInsensitive) == 0;
    shownColumn_ = -1;
    delete listModel_;
    listModel_ = new data::TableModel(list_, this);
    listModel_->setColumns({displayField});
    updating_ = true;
    setModel(listModel_);
    setModelColumn(0);
    updating_ = false;
    ui::connectGuarded(listModel_, &QAbstractItemModel::modelReset, this, [this] { refresh(); });
    refresh();
}

void DBLookupCombo::setListColumns(const QStringList& displayFields, int listWidth, const QString& shownField)
{
    if (!listModel_) return;
    updating_ = true;
    QStringList columns = displayFields;
    shownColumn_ = shownField.isEmpty() ? -1 : int(columns.size());
    if (!shownField.isEmpty()) columns << shownField;
    listModel_->setColumns(columns);
    auto* view = new QTableView(this);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    // Rows as high as the grids' rows, not the table's default of a header section.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setShowGrid(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setWordWrap(false);
    if (listWidth > 0) view->setMinimumWidth(listWidth);
    setView(view);
    setModelColumn(std::max(shownColumn_, 0));
    hideShownColumn();
    // A list read again shows its columns anew: the closed box's column stays out of it.
    if (shownColumn_ >= 0) ui::connectGuarded(listModel_, &QAbstractItemModel::modelReset, this, [this] { hideShownColumn(); });
    // Every column but the last (which takes the width left) shows its texts whole.
    for (int c = 0; c + 1 < int(displayFields.size()); ++c) view->resizeColumnToContents(c);
    updating_ = false;
    refresh();
}

void DBLookupCombo::showPopup()
{
    // The list's height is measured on its model column: the closed box's own column, hidden in the
    // list, measures no rows at all and the list would open as a strip a few pixels high.
    auto* table = qobject_cast<QTableView*>(view());
    const bool hidden = table && shownColumn_ >= 0 && table->isColumnHidden(shownColumn_);
    if (hidden) table->setColumnHidden(shownColumn_, false);
    QComboBox::showPopup();
    if (hidden) table->setColumnHidden(shownColumn_, true);
    // A list wider than the box stays inside the box's window (inside the screen when the window
    // is narrower than the list's least width).
    QWidget* popup = view()->window();
    if (!popup || popup == window()) return;
    QRect area = window()->frameGeometry();
    if (const QScreen* sc = screen()) area = area.intersected(sc->availableGeometry());
    QRect g = popup->geometry();
    if (g.width() > area.width()) g.setWidth(std::max(area.width(), popup->minimumSizeHint().width()));
    if (g.width() > area.width() && screen()) area = screen()->availableGeometry();
    if (g.right() > area.right()) g.moveRight(area.right());
    if (g.left() < area.left()) g.moveLeft(area.left());
    popup->setGeometry(g);
}

void DBLookupCombo::hideShownColumn()
{
    if (auto* table = qobject_cast<QTableView*>(view()); table && shownColumn_ >= 0) table->setColumnHidden(shownColumn_, true);
}

QVariant DBLookupCombo::keyValue() const
{
    if (!list_ || !list_->Active() || currentIndex() < 0) return {};
    const data::Field* key = list_->FindField(keyField_);
    return key ? list_->ValueAt(currentIndex(), key->Index()) : QVariant();
}

void DBLookupCombo::refresh()
{
    updating_ = true;
    int found = -1;
    data::Field* f = link_.field();
    if (f && !f->IsNull() && list_ && list_->Active()) {
        if (const data::Field* key = list_->FindField(keyField_)) {
            const QVariant want = data::toFieldValue(key->DataType(), f->Value(), key->Def().scale);
            for (int r = 0; r < list_->RecordCount(); ++r)
                if (data::compareValues(list_->ValueAt(r, key->Index()), want) == 0) {
                    found = r;
                    break;
                }
        }
    }
    setCurrentIndex(found);
    // A stored code its list no longer offers (a chapter that has ended, a paragraph of another
    // date) is shown as it stands, not as an empty box. A key the user never reads (an id) is not:
    // the window names such a row itself where it wants to.
    if (keyShown_) setPlaceholderText(f && !f->IsNull() && found < 0 ? f->AsString().trimmed() : QString());
    showEnabled(link_.canWrite() || (f && f->Owner().IsEditing() && !f->Owner().ReadOnly()));
    updating_ = false;
}

void DBLookupCombo::chosen(int)
{
    if (updating_) return;
    const QVariant key = keyValue();
    link_.write([&](data::Field& f) { f.SetValue(key); });
}

}  // namespace tarvo::ui
