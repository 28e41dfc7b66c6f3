#pragma once
// The operators of a table of cases in turn on one desk: the desk started, the operator's rights
// opened, a committed connection and the checksums of every table taken before `act` runs, so
// that a refusal can be shown to have changed nothing.
#include "PWykFixture.h"
#include "core/signin/Rights.h"
#include "support/ReadOnlyWalk.h"

namespace tarvo::test {

// Each row of `operators` names its case (`who`) and its operator (`id`); `act` takes the row, the
// rights, the committed connection and the checksums before.
template <typename Operators, typename Act>
void ForEachOperator(ExchangeDesk& d, const Operators& operators, Act act)
{
    for (const auto& o : operators) {
        SCOPED_TRACE(o.who);
        d.start();
        core::TRights rights(d.dm->DB);
        rights.OpenUserRights(o.id);
        auto committed = d.db.connect();
        const auto before = TableChecksums(*committed);
        act(o, rights, committed, before);
        committed->close();
    }
}

}  // namespace tarvo::test
