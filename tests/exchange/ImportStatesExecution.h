#pragma once
// The words of the tables of import cases: who imports (an operator of the organ with every right,
// without the kind's approval rights, or of one unit without them), how a case ends (stored as
// the file says, stored with the receiving side's own status, asked and answered by Enter or
// "Tak", refused) and the run of an import wizard by hand to its end: the file typed into "Plik XML
// z danymi", "&Dalej >" up to the summary or to a refusal, the question answered, the result read
// off the import page. The receiving database is read back by each test's own SQL.
#include "core/signin/Rights.h"
#include "exchange/ui/ReconcileDialogs.h"
#include "platform/ui/DataGrid.h"
#include "support/Accounts.h"
#include "support/ModalShown.h"
#include "support/WindowHands.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <functional>
#include <ostream>

namespace tarvo::test::import_states {

enum class TWho { AllRights, NoApproval, OneUnit, NoNewVersion };
enum class TEnd { AsFile, AsWorking, AskedNo, AskedYes, Refused };

inline const char* WhoName(TWho w)
{
    switch (w) {
    case TWho::AllRights: return "every right";
    case TWho::NoApproval: return "no approval right";
    case TWho::OneUnit: return "one unit, no approval right";
    case TWho::NoNewVersion: return "every right but the new version's";
    }
    return "";
}

inline bool Stored(TEnd e) { return e == TEnd::AsFile || e == TEnd::AsWorking || e == TEnd::AskedYes; }
inline bool Asked(TEnd e) { return e == TEnd::AskedNo || e == TEnd::AskedYes; }

// One case of a kind's table: what the receiving database holds, what the file carries, who
// imports, how it ends, what the refusal or question says (a part of its text; for a unit outside
// its days the summary says it too) and, when the file is stored, what the kind's status query
// reads afterwards.
template <typename State, typename File>
struct TCase {
    const char* name;
    State state;
    File file;
    TWho who;
    TEnd end;
    const char* says = "";
    const char* stored = "";
};
template <typename State, typename File>
std::ostream& operator<<(std::ostream& o, const TCase<State, File>& c)
{
    return o << c.name << " (" << WhoName(c.who) << ")";
}

// The operator of `who` at the organ (committed): every function, or every function but the kind's
// approval rights (or but its new version's right `newRight`); every unit, or only `unit`.
inline int AddOperatorWho(db::Connection& c, TWho who, const QStringList& approvalRights, int unit, const QString& newRight = {})
{
    static int made = 0;
    const QString login = QStringLiteral("OP%1").arg(++made);
    switch (who) {
    case TWho::AllRights: return AddProfiledOperator(c, login, {true, true, {}});
    case TWho::NoApproval: return AddProfiledOperator(c, login, {true, true, approvalRights});
    case TWho::OneUnit: return AddProfiledOperator(c, login, {true, false, approvalRights}, {{unit, true}});
    case TWho::NoNewVersion: return AddProfiledOperator(c, login, {true, true, {newRight}});
    }
    return 0;
}

// The unit dialog met when the file's unit is not among the units of today: the file's unit paired
// with ours of the code by hand.
inline void PairUnitByHand(const QString& code)
{
    WhenModalShown<exchange::TfrmUzgJednst>([code](exchange::TfrmUzgJednst& f) {
        hands::Activate(f);
        hands::ClickRow(f.fileList->grid(), 0);
        int own = -1;
        QAbstractItemModel* m = f.ownList->grid()->model();
        for (int r = 0; r < m->rowCount() && own < 0; ++r)
            for (int col = 0; col < m->columnCount(); ++col)
                if (m->index(r, col).data().toString().trimmed() == code) own = r;
        ASSERT_GE(own, 0) << code.toStdString();
        hands::ClickRow(f.ownList->grid(), own);
        hands::Click(f.btnPrzypisz);
        hands::Click(f.btnZamknij);
    });
}

// What a run by hand showed.
struct TRun {
    bool summary = false;  // the summary page was reached
    QString summaryText;
    QString result;        // the import page's label after "&Dalej >" on the summary
};

// Walks an import window from its welcome page: the file typed in, `onPage` called on every page
// before "&Dalej >" leaves it (the kind's choices, the unit dialog armed), on to the summary or
// until `refused` says a refusal was shown; on the summary the store's question is queued as `end`
// answers it and the import run. `summaryOf` reads the summary's text.
template <typename Window>
TRun RunByHand(Window& f, const QString& file, int summaryPage, ui::ScriptedDialogService& dialogs, TEnd end,
               const std::function<void(int page)>& onPage, const std::function<QString(Window&)>& summaryOf)
{
    TRun run;
    const auto refused = [&dialogs] {
        for (const QString& t : dialogs.texts())
            if (t.startsWith(QStringLiteral("Nie można wykonać importu."))) return true;
        return false;
    };
    f.show();
    hands::Activate(f);
    hands::Click(f.btnDalej);
    hands::TypeInto(f.edtPlik, file);
    for (int clicks = 0; clicks < 6 && f.pages->currentIndex() != summaryPage && !refused(); ++clicks) {
        if (onPage) onPage(f.pages->currentIndex());
        hands::Click(f.btnDalej);
    }
    if (f.pages->currentIndex() != summaryPage) return run;
    run.summary = true;
    run.summaryText = summaryOf(f);
    if (end == TEnd::AskedNo) dialogs.pressEnter();
    if (end == TEnd::AskedYes) dialogs.answer(ui::Button::Yes);
    hands::Click(f.btnDalej);
    run.result = f.lblImport->text();
    return run;
}

// The dialog whose text holds `part`, or empty.
inline QString Said(const ui::ScriptedDialogService& dialogs, const QString& part)
{
    for (const QString& t : dialogs.texts())
        if (t.contains(part)) return t;
    return {};
}

}  // namespace tarvo::test::import_states
