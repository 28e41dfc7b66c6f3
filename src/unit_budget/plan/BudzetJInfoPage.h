#pragma once
// The texts of the unit plan window: the two pages "Informacje dodatkowe" (the request's header,
// persons and texts; the version's persons and remarks), the version's remarks on "Plany" and the
// flow's justification of the position pages, each edited in the rich-text editor.

#include <QString>
#include <QVariant>
#include <functional>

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
    // Stores a text over the text as last read (its `base`); false once it said why it did not.
    using TMemoSave = std::function<bool(const QVariant& base, const QString& text)>;
    // One memo text in the shared rich-text editor: `reread` reads the stored text again after a
    // refused save. True when the text was stored.
    bool editMemo(const QString& caption, const QVariant& shown, bool writable, const TMemoSave& save,
                  const std::function<QVariant()>& reread, int width = 0, int height = 0);

    TfrmBudzetJ& w_;
    TdtmBudzetJ& dm_;
};

}  // namespace tarvo::unit_budget
