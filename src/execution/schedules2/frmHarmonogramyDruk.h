#pragma once
// The print window "Harmonogramy - wydruk" of both schedule windows. Its logic is
// THarmonogramyDruk; the window shows the choices, copies them into the logic before a print and
// shows the preview (or, with the service functions, the designer).

#include "execution/schedules2/HarmonogramyDruk.h"

#include "platform/ui/GuardedDialog.h"
#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tarvo::execution {

class TfrmHarmonogramyDruk : public ui::GuardedDialog, public IHarmonogramyDataClient, public IHarmonogramyODataClient {
    Q_OBJECT
public:
    explicit TfrmHarmonogramyDruk(const THarmDrukEnv& env, QWidget* parent = nullptr);
    ~TfrmHarmonogramyDruk() override;

    void AttachData(IHarmonogramyData& data) override;
    void AttachOrganData(IHarmonogramyOData& data);
    void AttachData(IHarmonogramyOData& data) override { AttachOrganData(data); }

    THarmonogramyDruk& Logic() { return logic_; }
    // Copies the choices into the logic.
    void ReadControls();
    // "&Drukuj" (design false) and "&Projektuj" (design true).
    void Print(bool design);

    QButtonGroup* rgPrzeplyw = nullptr;
    QTabWidget* Pages = nullptr;  // "Nagłówek", "Formatka"
    QLineEdit* edFmt = nullptr;
    QLineEdit* edOpis = nullptr;
    std::array<QPlainTextEdit*, 3> memNag{};
    QCheckBox* chKreska = nullptr;
    QButtonGroup* rgPostac = nullptr;
    QButtonGroup* rgTekst = nullptr;
    QButtonGroup* rgAlign = nullptr;
    QListWidget* lstFormatki = nullptr;
    QLabel* lblOpis = nullptr;
    QLabel* lblFmt = nullptr;
    QPushButton* btnProjektuj = nullptr;
    QPushButton* btnDrukuj = nullptr;
    QPushButton* btnZamknij = nullptr;

private:
    void entryChosen(int row);
    THarmonogramyDruk logic_;
};

}  // namespace tarvo::execution
