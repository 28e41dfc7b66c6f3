#pragma once
// The statements of the merge of request positions into plan positions, prepared once and used
// for every pair of a plan version and a request position.

#include "platform/db/Connection.h"
#include "platform/db/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

namespace tarvo::unit_budget {

// A financing row of a request position.
struct TRequestSource {
    int idZf = 0;
    QVariant rok, rokb, rodzaj, idZadania;
    Decimal kwota;
};

// A request position with its financing rows, amounts at four decimal places.
struct TRequestPosition {
    int idd = 0;
    QVariant idZadania, dzial, rozdzial, par, par4, przeplyw, idZrfin, idKontr, statKontr;
    Decimal wartosc;
    std::vector<TRequestSource> sources;
};

// The request positions (not task markers) of PB_WNIOSEK_J_POZ p joined to PB_WNIOSEK_J w
// under `where`, with their financing rows, in IDD order.
std::vector<TRequestPosition> ReadRequestPositions(db::Connection& db, const QString& where, const QVariantMap& params);

// The statement texts, for the benchmark's bare client.
extern const QString kMergeLocateSql, kMergeSourcesSql, kMergeSourceUpdateSql, kMergeSourceDeleteSql, kMergeSourceInsertSql,
    kMergePositionUpdateSql, kMergePositionDeleteSql, kMergePositionInsertSql, kMergeCarrySql, kMergeUncarrySql;

// The plan version `dest` carries what `source` carries (a copy of the version's positions).
void CopyCarriedRequests(db::Connection& db, int source, int dest);

class TPlanMerger {
public:
    TPlanMerger(db::Connection& db, int user, const QDateTime& at);
    // The plan position of `idSpraw` with q's classification, task and flow (0 when none) and
    // its amount.
    int Locate(int idSpraw, const TRequestPosition& q, Decimal* wartosc = nullptr);
    // q's financing rows times `factor` into plan position `planIdd`; whether it has rows after.
    bool MergeSources(int planIdd, const TRequestPosition& q, int factor);
    // q times `factor` into plan version `idSpraw`; the version carries q afterwards when the factor
    // adds it and no longer when it subtracts it (PB_BUDZET_J_WN_POZ).
    void Merge(int idSpraw, int factor, const TRequestPosition& q);

private:
    QDateTime at_;
    int user_;
    db::Statement locate_, sources_, sourceUpdate_, sourceDelete_, sourceInsert_, positionUpdate_, positionDelete_,
        positionInsert_, carry_, uncarry_;
};

}  // namespace tarvo::unit_budget
