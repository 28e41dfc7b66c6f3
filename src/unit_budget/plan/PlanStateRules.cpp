/*
 * Decides what a change of a unit plan version's state must respect, and shows nothing itself:
 * callers get facts, verdicts and ready text lines to act on. For archiving, the linking organ
 * versions are sorted by status and the verdict is drawn from those lists alone. For storing, the
 * resolution's facts and the operator's rights go through BudzetJStates as if for a working
 * version. The classification check compares each position with the codes valid on one date. No
 * state is kept between calls, and the functions that read the database neither commit nor roll
 * back, so the transaction stays the caller's.
 */
#include "unit_budget/plan/PlanStateRules.h"

#include "core/Flows.h"
#include "platform/db/Connection.h"

#include <QSet>

namespace tarvo::unit_budget {

TOrganLinks OrganVersionsLinking(db::Connection& c, int unitVersion)
{
    TOrganLinks out;
    // An organ version of any other status is left out, so it neither blocks archiving nor raises
    // a question. The sorting below relies on this: whatever is not 9 or 0 counts as working.
    db::Statement q(c, QStringLiteral("SELECT o.WERSJA, o.STATUS FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_O o ON o.IDSPRAW = oj.IDSPRAW"
                                      " WHERE oj.ID_BUD_J = :V AND o.STATUS IN (0, 1, 9) ORDER BY o.WERSJA"));
    q.bind(QStringLiteral("V"), unitVersion);
    q.execute();
    while (q.next()) {
        const int status = q.value(1).toInt();
        (status == 9 ? out.adopted : status == 0 ? out.finals : out.working).push_back(q.value(0).toInt());
    }
    return out;
}

TArchiveVerdict ArchiveVerdict(const TOrganLinks& links)
{
    // The blocking lists are tested first: finals {2} together with working {5} is refused, not
    // asked about.
    if (!links.adopted.empty() || !links.finals.empty()) return TArchiveVerdict::Refused;
    return links.working.empty() ? TArchiveVerdict::Free : TArchiveVerdict::Ask;
}

QString VersionNumbers(const std::vector<int>& versions)
{
    QStringList l;
    for (int n : versions) l << QString::number(n);
    return l.join(QStringLiteral(", "));
}

TVersionStoreVerdict VersionStoreVerdict(const TResolutionFacts& r, const std::function<core::TRightLevel(const QString&)>& level,
                                         core::TRightLevel unitLevel, int status)
{
    TVersionStoreVerdict out;
    const TRightsReading reading = ReadRightSlots(bmPlans, r, level);
    TBudzetJFacts f;
    f.mode = bmPlans;
    f.rightSlots = reading.rightSlots;
    f.resolution = r;
    // The version as it is stored first: a working one, not yet approved.
    f.version.exists = true;
    f.version.status = bsWorking;
    f.version.approved = false;
    out.approvalRight = SlotRightCode(slApprove, RightsColumnFor(bmPlans, r));
    out.newVersionRight = SlotRightCode(slNew, RightsColumnFor(bmPlans, r));
    // Where no version may be made final (a resolution already adopted, or one whose plan comes
    // from the organ), a final version is stored as a working one; the unit's level is the
    // import's own check.
    f.unitLevel = unitLevel;
    // Only a version arriving as final can be turned into a working one; any other status leaves
    // asWorking false, whatever makeFinal says.
    out.asWorking = status == bsFinal && !BudzetJStates(f).makeFinal;
    return out;
}

TResolutionFacts ReadResolutionFacts(db::Connection& c, int resolution)
{
    TResolutionFacts r;
    db::Statement q(c, QStringLiteral("SELECT TYPSPR, STATUS, PODTYP FROM PB_UCHWALY WHERE ID_UCHWALY = :U"));
    q.bind(QStringLiteral("U"), resolution);
    q.execute();
    // When no row is found the facts keep their defaults; exists is set only here, so callers can
    // tell a missing resolution from one that was read.
    if (q.next()) {
        r.exists = true;
        r.typspr = q.value(0).toString();
        r.status = q.value(1).toInt();
        r.podtyp = q.value(2).toInt();
    }
    return r;
}

QStringList ClassificationNotValid(db::Connection& c, const std::vector<TClassifiedPosition>& positions, const QDate& date)
{
    // The codes valid on the date, each table read once; a paragraph with the flow it is of.
    const auto valid = [&](const QString& sql) {
        QSet<QString> s;
        db::Statement q(c, sql);
        q.bind(QStringLiteral("D"), date);
        q.execute();
        while (q.next()) s.insert(q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed());
        return s;
    };
    const QSet<QString> dzialy = valid(QStringLiteral("SELECT DZIAL, '' FROM S_DZIAL WHERE DPOCZ <= :D AND DKON >= :D"));
    const QSet<QString> rozdzialy = valid(QStringLiteral("SELECT ROZDZIAL, '' FROM S_ROZDZ WHERE DPOCZ <= :D AND DKON >= :D"));
    // Both ends of the validity period count as valid. The flow is part of the key, so a paragraph
    // listed for one flow only is reported for a position of another.
    const QSet<QString> paragrafy = valid(QStringLiteral("SELECT PAR, PRZEPLYW FROM S_PARD WHERE DPOCZ <= :D AND DKON >= :D"
                                                         " UNION SELECT PAR, PRZEPLYW FROM S_PARW WHERE DPOCZ <= :D AND DKON >= :D"));
    QStringList lines;
    for (const TClassifiedPosition& p : positions) {
        const QString dzial = p.dzial.trimmed(), rozdzial = p.rozdzial.trimmed(), par = p.par.trimmed(), flow = p.flow.trimmed();
        QStringList parts;
        if (!dzial.isEmpty() && !dzialy.contains(dzial + QLatin1Char('|'))) parts << QStringLiteral("dział");
        if (!rozdzial.isEmpty() && !rozdzialy.contains(rozdzial + QLatin1Char('|'))) parts << QStringLiteral("rozdział");
        if (!par.isEmpty() && !paragrafy.contains(par + QLatin1Char('|') + flow)) parts << QStringLiteral("paragraf");
        if (parts.isEmpty()) continue;
        QStringList code;
        for (const QString& x : {dzial, rozdzial, par})
            if (!x.isEmpty()) code << x;
        // The list cannot be empty here, because a part is named only for a code that is filled
        // in. PAR 421 with PAR4 0 prints as 4210, though only 421 was looked up.
        code.last() += p.par4.trimmed();
        lines << core::FlowName(flow) + QLatin1Char(' ') + code.join(QLatin1Char(' ')) + QStringLiteral(": nieważny ") +
                     parts.join(QStringLiteral(", "));
    }
    return lines;
}

}  // namespace tarvo::unit_budget
