#pragma once
// The print window "Wydruki" of expected execution: the print choice ("Wydruk"), the entries of
// frmPWYK.ini for it, the header lines, the page numbering, the budget parts, and "Drukuj", which
// prepares the data of the current unit document and shows the entry's template. The choices
// and what follows from them live in TPWykDrukLogic.

#include "execution/expected/dtmPWykDruk.h"
#include "unit_budget/print/PrintOptions.h"

#include "platform/ui/GuardedDialog.h"
#include <QVariantMap>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QPushButton;

namespace tarvo::report {
class Report;
}

namespace tarvo::execution {

class TdtmPrzewidWykon;

// The items of "Wydruk".
const QStringList& PWykPrintItems();

// The template of an entry: report folder + "PWYK/" + Fmt + ".fr3", the file found without regard
// to case and only inside that folder (a name with a folder part or "..", or a missing file, gives
// an empty path).
QString PWykTemplatePath(const QString& frmPath, const QString& fmt);

class TPWykDrukLogic {
public:
    TPWykDrukLogic(int windowKind, QString typJst);

    int windowKind;
    QString typJst;
    std::vector<unit_budget::TReportListRow> entries;  // every section's entries
    int item = 0;    // "Wydruk"
    int entry = 0;   // index into Entries()
    bool grosze = false;
    bool ukryjZerowe = false;
    QString header[3] = {QStringLiteral("Przewidywane wykonanie "), {}, {}};
    unit_budget::TPageNumberOptions pages;
    QString footerText;
    bool footerIsText = false;
    bool gminna = true, powiatowa = true;
    int imageClicks = 0;

    // Reads sections F0..F3 of frmPWYK.ini in the report folder.
    void ReadEntries(const QString& iniPath);
    std::vector<unit_budget::TReportListRow> Entries() const;  // of the chosen item
    const unit_budget::TReportListRow* Current() const;
    bool GroszeShown() const;         // the entry's parameters hold "g"
    bool OrderByTask() const;         // ... hold "Z"
    bool PartsShown() const { return typJst.trimmed() == QLatin1String("M"); }
    QString BudgetPart() const;       // "", "G" or "P"
    QString Flows() const { return PWykPrintFlows(item); }
    QVariantMap Variables() const;
    // The scope of "Drukuj" for the module's current unit document.
    TPWykPrintScope Scope(const TdtmPrzewidWykon& dm) const;
    // A double click on the image; in the service mode it asks "Drukuj" at once (true).
    bool ImageDoubleClick(bool serviceMode);
    // Whether this "Drukuj" opens the designer (the count reset).
    bool TakeDesigner();
};

// Binds the print data and the variables to a report loaded from an entry's template.
void BindPWykReport(report::Report& r, TdtmPWykDruk& data, const QVariantMap& vars);

class TfrmPWykDruk : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmPWykDruk(int windowKind, TdtmPrzewidWykon& dm, TdtmPWykDruk& data, QWidget* parent = nullptr);
    ~TfrmPWykDruk() override;

    TPWykDrukLogic& Logic() { return logic_; }

    QLabel* lblJednostka = nullptr;
    QButtonGroup* rgWydruk = nullptr;
    QTabWidget* pages = nullptr;
    QListWidget* lstEntries = nullptr;
    QLineEdit* edOpis = nullptr;
    QLineEdit* edFmt = nullptr;
    QCheckBox* cbGrosze = nullptr;
    QCheckBox* cbUkryj = nullptr;
    QLineEdit* edNag[3] = {};
    QCheckBox* cbKreska = nullptr;
    QComboBox* cbPostac = nullptr;
    QComboBox* cbTekst = nullptr;
    QComboBox* cbWyrownanie = nullptr;
    QLineEdit* edStopka = nullptr;
    QCheckBox* cbTekstStopki = nullptr;
    QWidget* pnlParts = nullptr;
    QCheckBox* cbGminna = nullptr;
    QCheckBox* cbPowiatowa = nullptr;
    QLabel* imgLogo = nullptr;
    QPushButton* btnDrukuj = nullptr;
    QPushButton* btnZamknij = nullptr;

    // Handlers (tests call them as the widgets do).
    void WydrukChanged(int item);
    void EntryChanged(int row);
    // "Drukuj": prepares the data; then the preview, or the designer after four double clicks.
    // `show` false leaves the loaded report for the caller (tests export it).
    void PrintClick();
    void ImageDoubleClick();
    // Copies the controls into the logic.
    void ReadControls();
    // The report "Drukuj" loads (tests).
    report::Report& LastReport() { return *report_; }
    bool showReports = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPWykDrukLogic logic_;
    TdtmPrzewidWykon& dm_;
    TdtmPWykDruk& data_;
    std::unique_ptr<report::Report> report_;
};

// Shows the print window for the current unit document of the expected-execution module.
void ShowPWykDruk(int windowKind, QWidget* parent = nullptr);

}  // namespace tarvo::execution
