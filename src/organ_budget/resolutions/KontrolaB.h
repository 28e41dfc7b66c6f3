#pragma once
// The formal verification of the budget in force after a resolution: planned current expenditure
// (pWb) may not exceed planned current revenue (pDb) plus the surplus of earlier years and the
// free funds (N + Ws). The positions counted are those of the unit plans linked to the organ plan
// version and of the adopted unit plans of the resolutions before it, for units of a budget type.
// Sums are read at currency precision (four decimal places) and compared exactly; nothing is
// written. The window (frmKonntrolaB.h) only shows what this class computes.

#include "organ_budget/SqlLines.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tarvo::db {
class Connection;
}

namespace tarvo::organ_budget {

inline const QString kNoFinalVersion = QStringLiteral("Brak wersji ostatecznej budżetu organu.");
inline const QString kNoResolution = QStringLiteral("Brak uchwały.");
inline const QString kVerificationImpossible = QStringLiteral(" Weryfikacja niemożliwa !!! ");
inline const QString kLimitMet = QStringLiteral("Ograniczenie jest spełnione");
inline const QString kLimitNotMet = QStringLiteral("Ograniczenie NIE jest spełnione");
// Without the groups of current expenditure (B000) and current revenue (DB00) valid on the
// resolution's date both sums are zero whatever the plan holds: that is no verdict.
inline const QString kNoCurrentGroups =
    QStringLiteral("Brak grup paragrafów bieżących (%1) ważnych w dniu %2 — weryfikacja nie może być wykonana.");

struct TKontrolaVerdict {
    tarvo::Decimal pWb, pDb, NWs;
    tarvo::Decimal difference;  // pDb + NWs - pWb
    QString sign;               // ">" not met, "<" or "=" met
    bool met = true;
    QString verdict;            // kLimitMet or kLimitNotMet
    QString formula;            // "%8.2n %s %8.2n + %8.2n" of pWb, the sign, pDb and NWs
    QString notRun;             // why the check could not run (kNoCurrentGroups); empty when it ran
};
TKontrolaVerdict KontrolaVerdict(const tarvo::Decimal& pWb, const tarvo::Decimal& pDb, const tarvo::Decimal& NWs);

// "%8.2n": two decimals, blanks between thousands, Polish comma, at least eight wide.
QString NumberText(const tarvo::Decimal& v);
// "%8.2m": the same with the currency after it.
QString MoneyText(const tarvo::Decimal& v);

// The organ version ShowKontrolaB verifies when none is given: the adopted one (9), else the
// final one (0), else 0.
int VersionToVerify(db::Connection& conn, int idUchwaly);
// The refusal ShowKontrolaB gives instead of the window, empty when it shows the window.
QString KontrolaRefusal(int idSpraw, int idUchwaly);

class TKontrolaB {
public:
    TKontrolaB(db::Connection& conn, int idSpraw, int idUchwaly);

    int IdSpraw() const { return idSpraw_; }
    int IdUchwaly() const { return idUchwaly_; }
    // Reads the resolution (ROKB, DATA_UOD, KOLEJ_U); false when there is no such resolution.
    bool OpenResolution();
    // "Weryfikacja": both statements run afresh. When a group the sums need is missing nothing is
    // summed and the verdict carries `notRun` (met is false).
    TKontrolaVerdict Verify();
    // The codes of the groups of current flows (B000, DB00) that no group valid on the
    // resolution's date carries, with the paragraphs in it.
    QStringList MissingGroups() const;

    // The statements as built (the second is what the service-mode panel shows).
    TSqlLines CurrentStatement() const;
    TSqlLines FundsStatement() const;
    // The parameters present in `sql`, as bound.
    QVariantMap ParamsOf(const TSqlLines& sql) const;
    // The service-mode panel's text: the last statement run, then its parameters.
    QString LastStatementDump() const;

private:
    db::Connection& conn_;
    int idSpraw_, idUchwaly_;
    QString rokb_;
    QDate dataUod_;
    int kolejU_ = 0;
    std::optional<TSqlLines> last_;
};

}  // namespace tarvo::organ_budget
