#pragma once
// The financing-source panel of the page "Dochody/Wydatki": the sources of the current position
// with their amounts, the sums against the position, the panel's width and the order of the
// source dictionary.

#include <QString>

class QWidget;

namespace tarvo::unit_budget {

class TdtmBudzetJ;
class TfrmBudzetJ;

class TBudzetJSourcesPanel {
public:
    TBudzetJSourcesPanel(TfrmBudzetJ& w, TdtmBudzetJ& dm);

    QWidget* buildSourcePanel();
    void SetZrFinSort(const QString& field);
    void updateSourceSummary();

private:
    TfrmBudzetJ& w_;
    TdtmBudzetJ& dm_;
};

}  // namespace tarvo::unit_budget
