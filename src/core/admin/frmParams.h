#pragma once
// The parameters window ("Parametry"): global switches in CONF, workstation settings in the
// program INI file and the unit's identity in PARAMS. The logic lives in TdtmParams.

#include "core/admin/ParamsPB.h"

#include "platform/ui/GuardedDialog.h"
#include <array>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::core {

// Closing over a folder refused: the refusal and the offer to drop it.
inline const QString kDropRefusedFolderQuestion = QStringLiteral("%1\nCzy zamknąć okno bez zapisania tego katalogu?");

class TfrmParams : public ui::GuardedDialog {
    Q_OBJECT
public:
    // `writable`: the operator writes the parameters; without it the window only shows them.
    TfrmParams(TConfAccess& conf, TParamsPB& params, QWidget* parent = nullptr, bool writable = true);
    ~TfrmParams() override;

    TdtmParams& Data() { return dm_; }

    QTabWidget* PageControl;
    QTabWidget* LocalPages;
    QCheckBox* cbUsrCap;
    QCheckBox* cbZapHVO;
    QCheckBox* cbUchTmp;
    QCheckBox* cbWnZad;
    QCheckBox* cbBlkMin;
    QButtonGroup* rgHKlB;
    QCheckBox* cbLiveUpdate;
    QCheckBox* cbWysFTP;
    QWidget* pnlFTP;
    QLineEdit* edExportDir;
    QLineEdit* edBestiaDir;
    std::array<QComboBox*, kFtpLevels> cbFtpLevel{};
    std::array<QLineEdit*, kFtpLevels> edFtpOwn{};
    QLineEdit* edFtpRoot;
    ui::DataGrid* GridJst;
    QLineEdit* edRegon = nullptr;  // "Kod REGON"
    QPushButton* btnSave;
    QPushButton* btnClose;

    // "Zapisz parametry"; the window stays open.
    bool btnSaveClick();
    TParamsForm FormState() const;

protected:
    bool CanClose(int result) override;

private:
    void FormShow();
    void ftpLevelChanged(int level);
    void folderEdited(QLineEdit* edit, bool bestia);
    // A folder field whose folder cannot be made: its message shown, the field focused.
    bool folderRefused();
    void chooseFolder(QLineEdit* edit, bool bestia);
    QCheckBox* flagBox(const QString& caption, bool TParamsForm::*flag, QWidget* page);

    TdtmParams dm_;
    TParamsPB& params_;
    std::vector<std::pair<QCheckBox*, bool TParamsForm::*>> flagBoxes_;
    std::vector<QWidget*> pickButtons_;  // the folder choosers
    bool shown_ = false;
    QString keptExportDir_, keptBestiaDir_;  // the folders stored (shown when the window opened, or saved since)
};

// Opens the parameters window modally (hourglass, create, show, free). The shared settings
// object is created first when it does not exist.
void ShowParams(TConfAccess& conf, const QString& iniFileName, const QString& mainPath, QWidget* parent = nullptr,
                bool writable = true);

}  // namespace tarvo::core
