#pragma once
// "Eksport do Bestii" of the forecast window: the document category ("ProjektWPF", "WPF",
// "ZmianaWPF" or typed), "Anuluj" and "Wykonaj", which writes the forecast open in the forecast
// window into the Bestia folder, reports and closes.
#include "platform/ui/GuardedDialog.h"

#include <QDateTime>
#include <functional>

class QComboBox;
class QPushButton;

namespace tarvo::core {
class TdtmMain;
class TParamsPB;
}  // namespace tarvo::core
namespace tarvo::multiyear {
class IForecastSource;
}

namespace tarvo::exchange {

class TfrmWPFBestia : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmWPFBestia(core::TdtmMain& dm, core::TParamsPB& params, const multiyear::IForecastSource* forecast, QWidget* parent = nullptr);

    QComboBox* ComboBoxKategorie = nullptr;
    QPushButton* btnAnuluj = nullptr;
    QPushButton* btnWykonaj = nullptr;
    std::function<QDateTime()> Clock;  // tests fix the moment

private:
    void execute();

    core::TdtmMain& dm_;
    core::TParamsPB& params_;
    const multiyear::IForecastSource* forecast_;
};

// Opens the dialog for the forecast loaded in the forecast window.
void ShowWPFBestia(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent);

}  // namespace tarvo::exchange
