#pragma once
// The investment programmes window ("Programy WPI" up to budget year 2010, "Programy WPF" from
// 2011): the programmes of the dictionaries module whose years cover the budget year, edited
// through its programme dataset; the right P_PrWPI at level 5 edits, any other level only reads.

#include "platform/ui/GuardedDialog.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
class TRights;
}  // namespace tarvo::core

namespace tarvo::ui {
class DataGrid;
class DBDateEdit;
class DBLineEdit;
class DBMemo;
class NavigatorBar;
}  // namespace tarvo::ui

namespace tarvo::dictionaries {
class TdtmSlwB;
}

namespace tarvo::multiyear {

// The word of the programmes in a budget year: "WPF" from 2011, else "WPI".
QString ProgrammeWord(int year);
QString ProgrammeCaption(int year);
// Whether the programme's period (year of DATA_OD to year of DATA_DO) covers the year; an empty
// date covers nothing.
bool ProgrammeCoversYear(const QVariant& dataOd, const QVariant& dataDo, int year);

enum class TProgDelete { Deleted, HasTasks, NotConfirmed, Failed };
// "Usuń program" on the current programme: refused with "Istnieją zadania w tym programie " +
// word + ". Nie można usunąć." while any task version names it; otherwise asked ("Czy na pewno
// usunąć program " + word + "?", No by default) and deleted by one statement that deletes only
// while no task version names it, so that a task attached meanwhile at another desk keeps it
// (the same refusal then).
TProgDelete DeleteProgramme(dictionaries::TdtmSlwB& dm, int year);

class TfrmProgWPI : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmProgWPI(dictionaries::TdtmSlwB& dm, core::TRights* rights, QWidget* parent = nullptr);

    QLineEdit* edRok = nullptr;
    ui::DataGrid* GridProgWPI = nullptr;
    ui::NavigatorBar* navMove = nullptr;
    ui::NavigatorBar* navEdit = nullptr;
    QWidget* pnlEdits = nullptr;
    ui::DBLineEdit* edKod = nullptr;
    ui::DBLineEdit* edNazwa = nullptr;
    ui::DBDateEdit* edDataOd = nullptr;
    ui::DBDateEdit* edDataDo = nullptr;
    ui::DBMemo* edOpis = nullptr;
    ui::DBMemo* edUwagi = nullptr;
    QPushButton* BtDelete = nullptr;
    QPushButton* btnZamknij = nullptr;

    int Year() const { return year_; }
    bool Writable() const { return writable_; }

protected:
    void showEvent(QShowEvent* event) override;
    // What is being typed is posted; a refused post keeps the window open with the row in edit.
    bool CanClose(int result) override;

private:
    void FormShow();

    dictionaries::TdtmSlwB& dm_;
    core::TRights* rights_;
    int year_ = 0;
    bool writable_ = false;
    bool shown_ = false;
};

// The opener of MMb_WPIprg: holds the dictionaries module, re-reads its task lists, opens the
// programmes and shows the window modally.
void ShowProgWPI(QWidget* parent = nullptr);
void RegisterProgWPI(core::TCommandRegistry& registry, QWidget* parent = nullptr);

}  // namespace tarvo::multiyear
