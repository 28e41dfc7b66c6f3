#pragma once
// The pages every exchange wizard builds alike, made from what its kind gives them: the welcome
// page, the file page of an import, the boxes that show the pairing dialogs, the summary and the
// page of the run, and the save dialog of an export written outside the exchange folder.
//
// The exchange settings are read on the welcome page, each time a window opens: the windows read
// the settings' fields directly, and another window or another program may have written the
// program INI since the program started.

#include "exchange/wizard/ImportRunner.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace tarvo::core {
class TParamsPB;
}
namespace tarvo::db {
class Connection;
}

namespace tarvo::exchange {

struct TSaveRequest;

// Reads the exchange settings of the program INI into `params` (the switches and folders every
// exchange window reads).
void ReadExchangeSettings(core::TParamsPB& params);

// An import's transfer panel: the unit whose newest file "Dalej" fetches (mode 2) and "Sprawdź  nowe
// pliki na serwerze FTP" (mode 3), through the kind's own fetches.
struct TWelcomeTransfer {
    bool firstUnitChosen = true;  // the list starts on its first unit, else on none
    // The chosen unit's newest file ("" for no unit chosen): the file fetched, empty when none.
    std::function<QString(const QString& unitCode)> fetchUnit;
    std::function<void()> fetchAll;
};

// The first page: the settings read, the window's introduction and, for an import with the
// transfer on, the transfer panel.
class TWelcomePage {
public:
    TWelcomePage(QVBoxLayout* page, core::TParamsPB& params, const QString& text);

    // The panel "Wybierz jednostkę budżetową dla ktorej  chcesz zaimportować dokument" with the
    // units of PB_S_JB and the fetch of every unit, shown only with the transfer on.
    void AddTransferPanel(db::Connection& conn, TWelcomeTransfer transfer);
    bool TransferOn() const { return transferOn_; }
    // "Dalej" from the page: with the transfer on, the chosen unit's file into `file`.
    void Leave(QLineEdit* file);

    QLabel* text = nullptr;
    QGroupBox* panel = nullptr;
    QComboBox* units = nullptr;
    QPushButton* fetchAll = nullptr;

private:
    QVBoxLayout* page_;
    bool transferOn_ = false;
    TWelcomeTransfer transfer_;
};

// The file page of an import: its text, the file field and "..." with its open dialog.
struct TFilePageSpec {
    QString text = QStringLiteral("Plik XML z danymi");
    const char* edit = "edtPlik";
    const char* button = "btnPlik";
    QString groupTitle{};  // non-empty: the field in a group of that title
    QString dialogTitle = QStringLiteral("Plik XML z danymi");
    const char* dialogName = "dlgOtworz";
    bool allFilesToo = false;  // "Wszystkie pliki (*.*)" offered beside "Pliki XML (*.xml)"
};
struct TFilePage {
    QLineEdit* file = nullptr;
    QPushButton* browse = nullptr;
};
TFilePage MakeFilePage(QVBoxLayout* page, core::TParamsPB& params, const TFilePageSpec& spec);

// "Pokaż formatkę mapowania": a box for each dialog the kind's file offers (tasks, financing
// sources, their types), with its text and name; none for a dialog the kind does not offer.
struct TShowBox {
    QString text;
    const char* name = nullptr;
};
struct TShowBoxSpec {
    QString groupTitle{};  // empty: the boxes stand alone, one under the other
    std::optional<TShowBox> tasks{}, sources{}, types{};
};
struct TShowBoxes {
    QCheckBox *tasks = nullptr, *sources = nullptr, *types = nullptr;
};
TShowBoxes MakeShowBoxes(QVBoxLayout* page, const TShowBoxSpec& spec);
// The boxes in a group of the title, in the words the dialogs are named with ("zadań", "źródeł
// finansowania ", "typy źródeł finansowania"), under the names given; none for a null name.
TShowBoxSpec MappingShowBoxes(const QString& groupTitle, const char* tasks, const char* sources, const char* types = nullptr);
// Whether a box (that may be missing) is ticked.
bool Ticked(const QCheckBox* box);

// A date as the wizards' cells show it (as the program shows dates); empty for none and for the zero date.
QString DayText(const QVariant& date);

// The page that pairs the file's resolutions with ours by hand: the file's list, the assigning
// button with "Cofnij ", and our list.
struct TResolutionPage {
    QTableWidget *fileList = nullptr, *ownList = nullptr;
    QPushButton *assign = nullptr, *undo = nullptr;
};
TResolutionPage MakeResolutionPage(QVBoxLayout* page, const QString& assignText);
// A resolution list's rows (each row's resolution id under Qt::UserRole); the resolution current
// before stays current when the list still holds it (a pairing just made), else the first; the
// status and kind in the words the window uses.
void FillResolutionList(QTableWidget* list, const std::vector<TResolutionRow>& rows,
                        const std::function<QString(const TResolutionRow&)>& status = &TResolutionRow::StatusText,
                        const std::function<QString(const TResolutionRow&)>& kind = &TResolutionRow::KindText);
// The resolution id of a list's current row; 0 without one.
int CurrentResolution(const QTableWidget* list);

// The summary's lines: a read-only memo or a label, under the kind's name.
struct TSummaryPage {
    QPlainTextEdit* memo = nullptr;
    QLabel* label = nullptr;
    void SetLines(const QString& text) const;
};
TSummaryPage MakeSummaryPage(QVBoxLayout* page, const char* name, bool memo);
// The page of the run: the label that says where the run is.
QLabel* MakeRunPage(QVBoxLayout* page, const char* name);

// The save dialog of an export without the transfer: the path chosen, empty when cancelled.
QString ChooseSaveFile(QWidget* parent, const TSaveRequest& request);

}  // namespace tarvo::exchange
