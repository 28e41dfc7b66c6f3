/*
 * Decides whether the operator may write what an import touches, and words the refusals. Refusal
 * goes through a whole set of planned writes and returns the text for the first one denied, while
 * RequireDictionary checks one dictionary and throws. The connection serves only to turn codes and
 * keys into names; without it the messages show them bare. The texts say that nothing was stored,
 * so the checks must run before the first write.
 */
#include "exchange/mapping/ImportRights.h"

#include "core/signin/Rights.h"
#include "execution/demands/ZapotrzRules.h"
#include "platform/db/Connection.h"

namespace tarvo::exchange {

namespace {

const QString kNothingStored = QStringLiteral(" Nic nie zostało zapisane.");

}  // namespace

QString DictionaryRight(TDictionary d)
{
    switch (d) {
    case TDictionary::Tasks: return QStringLiteral("S_Zad");
    // Sources and their types share one right, so granting it opens both.
    case TDictionary::Sources:
    case TDictionary::SourceTypes: return QStringLiteral("S_ZrF");
    case TDictionary::Units: return QStringLiteral("S_JB");
    case TDictionary::Resolutions: return QStringLiteral("P_Uchw");
    case TDictionary::ParagraphGroups: return QStringLiteral("S_GrP");
    case TDictionary::EuProjects: return QStringLiteral("P_UE");
    case TDictionary::Programmes: return QStringLiteral("P_PrWPI");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString ImportRefusalText(const QString& message)
{
    // A text that already begins with the opening sentence is returned as it is, so passing it
    // twice does not double the opening.
    return message.startsWith(TImportRights::kImportRefused) ? message : TImportRights::kImportRefused + message;
}

QString ImportStateRefusal(const QString& reason) { return TImportRights::kImportRefused + reason + kNothingStored; }

QString ScheduleBelowPaidRefusal(const std::vector<execution::TScheduleShortfall>& below)
{
    QStringList lines{QStringLiteral("Importowany harmonogram jest w tych miesiącach niższy niż kwoty już przekazane zatwierdzonymi przelewami:")};
    for (const execution::TScheduleShortfall& b : below) lines << execution::ScheduleShortfallText(b);
    return ImportStateRefusal(lines.join(QLatin1Char('\n')) + QLatin1Char('.'));
}

bool TImportRights::MayWrite(const QString& code) const
{
    if (!rights_) return true;
    const core::TRightLevel level = rights_->GetRightLevel(code);
    // Both kinds of right pass here: a levelled one at read and write, a yes/no one at yes. A
    // read-only level is refused.
    return level == core::rlReadWrite || level == core::rlYes;
}

bool TImportRights::MayWriteUnit(int unit) const
{
    return !rights_ || core::WriteGranted(rights_->GetUnitRightLevel(unit));
}

QString TImportRights::RightText(const QString& code) const
{
    QString name;
    if (conn_) name = conn_->scalar(QStringLiteral("SELECT FIRST 1 TRIM(NAZWA) FROM S_SEC_MENU WHERE KOD_POZ = :K"), {{QStringLiteral("K"), code}}).toString();
    // Both values go in by one arg call, so a percent sign in the name is not taken for a
    // placeholder. A code without a name is shown alone.
    return name.isEmpty() ? code : QStringLiteral("\"%1\" (%2)").arg(name, code);
}

QString TImportRights::UnitText(int unit) const
{
    if (!conn_) return QString::number(unit);
    db::Statement q(*conn_, QStringLiteral("SELECT TRIM(KOD_JB), TRIM(NAZWA) FROM PB_S_JB WHERE ID_JB = :J"));
    q.bind(QStringLiteral("J"), unit);
    q.execute();
    if (!q.next()) return QString::number(unit);
    return q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
}

std::optional<QString> TImportRights::Refusal(const TImportWrites& writes, const QString& opening) const
{
    if (!rights_) return std::nullopt;
    // Units are checked before rights, and unit 0 is skipped. With units {0, 7} and 7 denied, the
    // text names unit 7 and no right is looked at.
    for (int unit : writes.units)
        if (unit != 0 && !MayWriteUnit(unit))
            return opening + QStringLiteral("Operator nie ma uprawnienia do zapisu danych jednostki %1.").arg(UnitText(unit)) + kNothingStored;
    for (const QString& code : writes.rights)
        if (!MayWrite(code)) return opening + QStringLiteral("Operator nie ma uprawnienia do zapisu: %1.").arg(RightText(code)) + kNothingStored;
    return std::nullopt;
}

QString TImportRights::DictionaryRefusal(TDictionary d) const
{
    // Carries no opening sentence; ImportRefusalText puts it in front when the message is shown as
    // an import's refusal.
    return QStringLiteral("Operator nie ma uprawnienia do zapisu: %1.").arg(RightText(DictionaryRight(d))) + kNothingStored;
}

void TImportRights::RequireDictionary(TDictionary d) const
{
    if (!MayWrite(d)) throw TImportRightsRefused(DictionaryRefusal(d));
}

}  // namespace tarvo::exchange
