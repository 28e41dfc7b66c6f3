#pragma once
// The request print window "Wydruki". Its logic is TWnioskiDrukLogic; the window shows the
// controls, copies them into the logic before a print and shows the preview (or the designer).

#include "unit_budget/print/WnioskiDrukLogic.h"

#include "platform/ui/GuardedDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tarvo::unit_budget {

class TfrmWnioskiDruk : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmWnioskiDruk(TWnioskiDrukLogic& logic, QWidget* parent = nullptr);

    TWnioskiDrukLogic& Logic() { return logic_; }
    // Copies the controls into the logic (the header memos into the current header row).
    void ReadControls();
    // "Drukuj": print into a report and preview it (or open the designer).
    void btnDrukClick();
    // The memo pop-up's commands.
    void InsertPlaceholder(QPlainTextEdit* memo, const QString& placeholder);
    void SaveStdText(QPlainTextEdit* memo, int version);
    void LoadStdText(QPlainTextEdit* memo, int version);
    // The band "SQL": shows the statement of the chosen name.
    void ShowSql(const QString& name);

    QButtonGroup* rgDruk = nullptr;
    QListWidget* lstFmt = nullptr;
    QPlainTextEdit* memNag0 = nullptr;
    QPlainTextEdit* memNag1 = nullptr;
    QPlainTextEdit* memNag2 = nullptr;
    QComboBox* cbFootVer = nullptr;
    QCheckBox* chSep = nullptr;
    QComboBox* cbPostac = nullptr;
    QComboBox* cbTekst = nullptr;
    QComboBox* cbAlign = nullptr;
    QCheckBox* chGrosze = nullptr;
    QCheckBox* chKodyZ = nullptr;
    QGroupBox* gbCzesci = nullptr;
    QCheckBox* chGminna = nullptr;
    QCheckBox* chPowiatowa = nullptr;
    QGroupBox* gbSql = nullptr;
    QComboBox* cbSqlName = nullptr;
    QPlainTextEdit* memSql = nullptr;
    QPushButton* btnDruk = nullptr;
    QLabel* lblTop = nullptr;
    QLabel* imgDesigner = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void kindChosen(int kind);
    void applyKind();
    void showHeaderRow();
    void memoMenu(QPlainTextEdit* memo, const QPoint& pos);
    static QString memoField(int index);
    TWnioskiDrukLogic& logic_;
};

// Opens the window for a request version and its unit: the warning when there is nothing to print.
void ShowWnioskiDruk(const TBudzetJdrukEnv& env, int idSpraw, int idJb, QWidget* parent = nullptr);

}  // namespace tarvo::unit_budget
