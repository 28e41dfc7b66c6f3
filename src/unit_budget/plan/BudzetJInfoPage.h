#pragma once
// The texts of the unit plan window: the two pages "Informacje dodatkowe" (the request's header,
// persons and texts; the version's persons and remarks), the version's remarks on "Plany" and the
// flow's justification of the position pages, each edited in the rich-text editor.

#include <QString>
#include <optional>

namespace tarvo::unit_budget {

class TdtmBudzetJ;
class TfrmBudzetJ;

class TBudzetJInfoPage {
public:
    TBudzetJInfoPage(TfrmBudzetJ& w, TdtmBudzetJ& dm);

    void buildMemoEditors();
    void buildInfoHeaders();
    void spbUwagiPrzepClick();
    void UpdateJustificationButtons();
    void btnEdPodstPClick();
    void RequestTextEditClick(const QString& column);

private:
    std::optional<QString> editMemo(const QString& caption, const QString& text, bool writable, int width = 0, int height = 0);

    TfrmBudzetJ& w_;
    TdtmBudzetJ& dm_;
};

}  // namespace tarvo::unit_budget
