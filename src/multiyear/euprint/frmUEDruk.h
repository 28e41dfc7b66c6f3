#pragma once
// The window "Wydruk projektów UE": the report kind ("Wydruki": "Projety ue", "Wydatki"), the
// pages "Nagłówek" (template, header memos, page numbers), "Formatka" (the templates of the kind)
// and "Parametry" (unit types of the project report, the five source lists of the expenditure
// report), and "Drukuj", which prepares the kind's data and shows the template's preview, or the
// designer after seven clicks on the image button.

#include "multiyear/euprint/dtmUEDruk.h"
#include "platform/ui/GuardedDialog.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tarvo::core {
class TCommandRegistry;
class TdtmMain;
}  // namespace tarvo::core
namespace tarvo::report {
class Report;
}
namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::multiyear {

// The designer counter of the image button.
class TEuDesignerClicks {
public:
    static constexpr int kClicks = 7;
    void Click() { ++clicks_; }
    bool Armed() const { return clicks_ >= kClicks; }
    // Whether this "Drukuj" opens the designer; the counter goes back to 0 when it does.
    bool Take()
    {
        if (!Armed()) return false;
        clicks_ = 0;
        return true;
    }
    int Count() const { return clicks_; }

private:
    int clicks_ = 0;
};

class TfrmUEDruk : public ui::GuardedDialog {
    Q_OBJECT
public:
    explicit TfrmUEDruk(TdtmUEDruk& dm, QWidget* parent = nullptr);
    ~TfrmUEDruk() override;
    TdtmUEDruk& Module() const { return dm_; }

    QLabel* lblRok = nullptr;
    QButtonGroup* rgWydruki = nullptr;
    QTabWidget* pages = nullptr;
    // "Nagłówek"
    QLineEdit* edPlik = nullptr;
    QLineEdit* edOpis = nullptr;
    QPlainTextEdit* memHead[3] = {};
    QComboBox* cbPostac = nullptr;
    QComboBox* cbTekst = nullptr;
    QComboBox* cbWyrownanie = nullptr;
    QCheckBox* cbKreska = nullptr;
    // "Formatka"
    ui::DataGrid* gridFrf = nullptr;
    QLineEdit* edPlikF = nullptr;
    QLineEdit* edOpisF = nullptr;
    // "Parametry"
    QWidget* pnlJednostki = nullptr;
    QCheckBox* cbWszystkie = nullptr;
    ui::DataGrid* gridJBGrp = nullptr;
    QWidget* pnlZrodla = nullptr;
    QListWidget* lstZrodla[5] = {};  // BK loans, BK bonds, UE pre-financing, UE loans, UE bonds
    QToolButton* btnProjektant = nullptr;
    QPushButton* btnDrukuj = nullptr;
    QPushButton* btnZamknij = nullptr;

    // Handlers (the widgets call them).
    void KindChanged(int kind);
    void PrintClick();
    void DesignerClick();
    TEuSourceLists TickedSources() const;
    TEuFooterOptions Footer() const;

    // The report "Drukuj" loaded last (prepared once shown).
    report::Report& LastReport() { return *report_; }
    const TEuDesignerClicks& Designer() const { return designer_; }

private:
    void fillSources();
    void fitSources();
    void showCurrentTemplate();
    void copyHeaders();

    TdtmUEDruk& dm_;
    std::unique_ptr<report::Report> report_;
    TEuDesignerClicks designer_;
};

struct TUEDrukContext {
    std::function<core::TdtmMain*()> main;
    std::function<QString()> frmPath;
};
// Creates the data module and the window under the hourglass, shows the window modally and frees
// both, also when showing fails.
void ShowUEDruk(const TUEDrukContext& context, QWidget* parent = nullptr);
void RegisterUEDruk(core::TCommandRegistry& registry, TUEDrukContext context);

}  // namespace tarvo::multiyear
