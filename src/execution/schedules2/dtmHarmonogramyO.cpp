/*
 * Lists the units with their approved schedule versions, sums the months of those versions per key
 * and sets the matching plan amounts beside them. Mode, date, current resolution and chosen types
 * decide which rows qryHarm shows; VersionIds reads the shown rows and BuildSummedPositions sums
 * only those. The plan is loaded into plan_ under keys made from the level's match fields, where
 * PlanValue looks up each position. Create has to run before the setters are of use. A change of
 * mode, date, resolution or types renews the list alone; the sums follow at the next SetPrzeplyw
 * or BuildSummedPositions.
 */
#include "execution/schedules2/dtmHarmonogramyO.h"

#include "core/Utils.h"
#include "dictionaries/units/UnitPeriod.h"
#include "organ_budget/SqlLines.h"
#include "platform/db/Connection.h"
#include "unit_budget/WaitScope.h"

namespace tarvo::execution {

namespace {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

// The field name is plain ASCII, but the text goes through UTF-8 because labels such as "Uchwała"
// hold Polish letters.
void label(DataSet& d, const char* field, const char* text) { d.FieldByName(QLatin1String(field)).Def().displayLabel = QString::fromUtf8(text); }

// The ten columns a summed row is keyed by, in the order of the positions list.
const char* const kSumKeys = "s.PRZEPLYW, s.DZIAL, s.ROZDZIAL, s.ID_GR_PAR, s.PAR, s.PAR4, s.ID_GR_ZAD, s.ID_ZADANIA, s.ID_GR_ZF, s.ID_ZF";

}  // namespace

// ctx.DB must not be null, as each query binds to it here. ctx_ is declared after the datasets in
// the class, so ctx is moved from only once they have all taken the connection.
TdtmHarmonogramyO::TdtmHarmonogramyO(THarmonogramyContext ctx)
    : qryUchwaly(*ctx.DB), qryHarmKlasB(*ctx.DB), qryJB(*ctx.DB), qryHarm(*ctx.DB), qryHarmPos(*ctx.DB), qryPlan(*ctx.DB),
      ctx_(std::move(ctx))
{
    SetupHarmUchwaly(qryUchwaly);
    // Every change of the current resolution rebuilds the list (once the module stands).
    qryUchwaly.AfterScroll = [this](DataSet&) {
        if (created_) BuildHarmList();
    };

    qryHarmKlasB.Name = QStringLiteral("qryHarmKlasB");
    // POSITION gives D 1, W 2, P 3 and R 4, so the flows come in that order and not
    // alphabetically; a letter outside the four gives 0 and would sort first.
    qryHarmKlasB.SetSql(QStringLiteral("SELECT ROKB, PRZEPLYW, KLAS_B, STATUS FROM PB_HARM_KLAS_B WHERE ROKB = :ROKB\n"
                                       "ORDER BY POSITION(PRZEPLYW IN 'DWPR'), PRZEPLYW"));
    qryHarmKlasB.SetReadOnly(true);
    SetupHarmKlasBLabels(qryHarmKlasB);

    qryJB.Name = QStringLiteral("qryJB");
    qryJB.SetSql(QStringLiteral("SELECT TYP_JB, NAZWA FROM PB_S_JB_TYPY ORDER BY TYP_JB"));
    qryJB.SetReadOnly(true);
    qryJB.AfterOpen = [](DataSet& d) {
        label(d, "TYP_JB", "Typ");
        label(d, "NAZWA", "Nazwa");
    };

    memJB.AddField(FieldDef::data(QStringLiteral("TYP_JB"), FieldType::String, 2));
    // Opened already here, and empty, because typeChosen, ChosenTypes and ToggleJBType use it
    // without asking whether it is active.
    memJB.Open();

    qryHarm.Name = QStringLiteral("qryHarm");
    qryHarm.SetReadOnly(true);
    // Consulted only while the list is filtered, that is when allUnits_ is false; with no type
    // chosen it then hides every row.
    qryHarm.OnFilterRecord = [this](DataSet& d) { return typeChosen(d.FieldByName("TYP_JB").AsString().trimmed()); };
    qryHarm.AfterOpen = [](DataSet& d) {
        label(d, "KOD_JB", "Kod");
        label(d, "NAZWA", "Nazwa jednostki");
        label(d, "DATA_H", "Data");
        label(d, "NR_U", "Uchwała");
        label(d, "WERSJA", "Wersja");
        label(d, "TYP_JB", "Typ j.");
        label(d, "ID_HARM_WERSJE", "ID");
    };

    qryHarmPos.Name = QStringLiteral("qryHarmPos");
    qryHarmPos.SetReadOnly(true);
    SetupHarmPositionFields(qryHarmPos, [this](const DataSet& d) { return PlanValue(d); });

    qryPlan.Name = QStringLiteral("qryPlan");
    qryPlan.SetReadOnly(true);
}

TdtmHarmonogramyO::~TdtmHarmonogramyO()
{
    for (data::DataSet* ds : std::initializer_list<data::DataSet*>{&qryPlan, &qryHarmPos, &qryHarm, &qryJB, &qryHarmKlasB, &qryUchwaly}) {
        // Each dataset is closed in its own try, so a failure in one neither leaves the destructor
        // nor keeps the others from closing.
        try {
            ds->Close();
        } catch (...) {
            // freed anyway
        }
    }
}

void TdtmHarmonogramyO::Create()
{
    qryUchwaly.SetParam(QStringLiteral("ROKB"), ctx_.Rokb);
    qryUchwaly.Open();
    qryHarmKlasB.SetParam(QStringLiteral("ROKB"), ctx_.Rokb);
    qryHarmKlasB.Open();
    qryJB.Open();
    // Set only after the opens, so that a scroll raised by opening the resolutions cannot build
    // the list early.
    created_ = true;
    BuildHarmList();
    // Reading is no one's work: nothing stays open across the window's life.
    ctx_.DB->commit();
}

int TdtmHarmonogramyO::currentResolution() const
{
    return qryUchwaly.Active() && !qryUchwaly.IsEmpty() ? qryUchwaly.FieldByName("ID_UCHWALY").AsInteger() : 0;
}

// Reads by row index and leaves memJB's cursor where it was. Both sides must be trimmed: the
// caller trims `type`, the stored value is trimmed here.
bool TdtmHarmonogramyO::typeChosen(const QString& type) const
{
    const int f = memJB.FieldByName("TYP_JB").Index();
    for (int i = 0; i < memJB.RecordCount(); ++i)
        if (memJB.ValueAt(i, f).toString().trimmed() == type) return true;
    return false;
}

QStringList TdtmHarmonogramyO::ChosenTypes() const
{
    QStringList types;
    const int f = memJB.FieldByName("TYP_JB").Index();
    for (int i = 0; i < memJB.RecordCount(); ++i) types << memJB.ValueAt(i, f).toString().trimmed();
    return types;
}

// Reruns the organ list for the current mode, date and resolution. The conditions on the schedule
// and on status 20 belong to the LEFT JOINs, not to WHERE: a unit without a matching schedule or
// approved version keeps its row, with nulls in those columns.
void TdtmHarmonogramyO::BuildHarmList()
{
    qryHarm.Close();
    // Mode 0: the unit's latest schedule on or before the date, when that one is not a
    // resolution's; mode 1: the schedule of the current resolution (none matches id 0).
    const QString schedule =
        mode_ == 0 ? QStringLiteral("  AND h.DATA_H = (SELECT MAX(h2.DATA_H) FROM PB_HARMONOGRAMY h2 WHERE h2.ID_JB = jb.ID_JB"
                                    " AND h2.ROKB = :ROKB AND h2.DATA_H <= :NA_DZIEN)\n"
                                    "  AND h.ID_UCHWALY IS NULL\n")
                   : QStringLiteral("  AND h.ID_UCHWALY = :ID_UCHWALY\n");
    qryHarm.SetSql(QStringLiteral("SELECT CAST(jb.KOD_JB AS VARCHAR(15)) AS KOD_JB, CAST(jb.NAZWA AS VARCHAR(200)) AS NAZWA, h.DATA_H,"
                                  " CAST(u.NR_U AS VARCHAR(25)) AS NR_U, hv.WERSJA, jb.TYP_JB, hv.ID_HARM_WERSJE\n"
                                  "FROM PB_S_JB jb\n"
                                  "LEFT JOIN PB_HARMONOGRAMY h ON h.ID_JB = jb.ID_JB AND h.ROKB = :ROKB\n")
                   + schedule
                   + QStringLiteral("LEFT JOIN PB_UCHWALY u ON h.ID_UCHWALY = u.ID_UCHWALY\n"
                                    "LEFT JOIN PB_HARM_WERSJE hv ON h.ID_HARMONOGRAMY = hv.ID_HARMONOGRAMY AND hv.STATUS = 20\n"
                                    "WHERE ") + dictionaries::UnitMeetsSql(QStringLiteral("jb"))
                   + QStringLiteral("\nORDER BY jb.KOD_JB, h.DATA_H, hv.WERSJA"));
    qryHarm.SetParam(QStringLiteral("ROKB"), ctx_.Rokb);
    // Each mode binds only the parameter its own join text contains.
    if (mode_ == 0) qryHarm.SetParam(QStringLiteral("NA_DZIEN"), date_);
    else qryHarm.SetParam(QStringLiteral("ID_UCHWALY"), currentResolution());
    dictionaries::SetUnitMeetsParams(qryHarm, dictionaries::TUnitPeriod::Year(ctx_.Rokb.toInt()));
    qryHarm.SetFiltered(!allUnits_);
    qryHarm.Open();
}

std::vector<int> TdtmHarmonogramyO::VersionIds()
{
    std::vector<int> ids;
    if (!qryHarm.Active()) return ids;
    const int f = qryHarm.FieldByName("ID_HARM_WERSJE").Index();
    for (int i = 0; i < qryHarm.RecordCount(); ++i) {
        const QVariant v = qryHarm.ValueAt(i, f);
        // A null id is a unit with no approved version; it stays in the list but adds nothing to
        // the sums.
        if (!v.isNull()) ids.push_back(v.toInt());
    }
    return ids;
}

// Gives the ids as text, such as "12, 15", or an empty text when there are none, and moves the
// list to its first row.
void TdtmHarmonogramyO::GetVersionIdList(QString& list)
{
    QStringList ids;
    for (int id : VersionIds()) ids << QString::number(id);
    list = ids.join(QStringLiteral(", "));
    if (qryHarm.Active()) qryHarm.First();
}

void TdtmHarmonogramyO::SetHarmMode(int mode)
{
    // A mode other than 1 counts as 0.
    mode_ = mode == 1 ? 1 : 0;
    BuildHarmList();
}

void TdtmHarmonogramyO::SetHarmDate(const QDate& date)
{
    date_ = date;
    BuildHarmList();
}

void TdtmHarmonogramyO::SetAllUnits(bool all)
{
    // Kept even while the list is closed, since BuildHarmList applies it at the next open. On an
    // open list only the filter changes and the query is not run again.
    allUnits_ = all;
    if (!qryHarm.Active()) return;
    qryHarm.SetFiltered(!all);
    qryHarm.First();
}

// Works on the type under qryJB's cursor. Locate leaves memJB on the found row, which is the one
// Delete removes.
void TdtmHarmonogramyO::ToggleJBType()
{
    if (!qryJB.Active() || qryJB.IsEmpty()) return;
    const QString type = qryJB.FieldByName("TYP_JB").AsString().trimmed();
    if (memJB.Locate(QStringLiteral("TYP_JB"), type)) {
        memJB.Delete();
    } else {
        memJB.Append();
        memJB.FieldByName("TYP_JB").SetAsString(type);
        memJB.Post();
    }
    if (qryHarm.Active() && qryHarm.Filtered()) {
        qryHarm.Refilter();
        qryHarm.First();
    }
}

bool TdtmHarmonogramyO::IsJBTypeSelected(const QString& unitType) { return typeChosen(unitType.trimmed()); }

void TdtmHarmonogramyO::SetPrzeplyw(const QString& flow)
{
    // Stored first, because BuildSummedPositions takes the flow from flow_.
    flow_ = flow;
    if (qryHarmKlasB.Locate(QStringLiteral("PRZEPLYW"), flow)) BuildSummedPositions();
    else {
        qryHarmPos.Close();
        qryPlan.Close();
    }
}

// No match fields means that no level has been applied yet, so no key can be formed. A missing
// plan row gives an empty optional, which keeps it distinct from a plan of zero.
std::optional<Decimal> TdtmHarmonogramyO::PlanValue(const DataSet& positions) const
{
    if (matchFields_.isEmpty()) return std::nullopt;
    const auto it = plan_.constFind(HarmKey(matchFields_, positions));
    if (it == plan_.constEnd()) return std::nullopt;
    return *it;
}

// Clears the old result first, so an early return leaves both datasets closed and the plan empty.
// That happens when the flow's level is missing or not approved, or when no version is listed.
void TdtmHarmonogramyO::BuildSummedPositions()
{
    qryHarmPos.Close();
    qryPlan.Close();
    plan_.clear();
    matchFields_.clear();
    const THarmLevel level = Level(flow_);
    const std::vector<int> versions = VersionIds();
    if (!level.found || level.status != hkZatwierdzona || versions.empty()) return;

    // The months of the listed versions summed by the ten columns; the codes are looked up
    // after the sum, so that a task with several history rows cannot count twice.
    const organ_budget::TBoundList ids = organ_budget::BindIds(QStringLiteral("p.ID_HARM_WERSJE"), versions, QStringLiteral("V"),
                                                                 kHarmIdsPerInList);
    QStringList months;
    // The aliases M1 to M12 are the names the outer select reads. Two versions with the same ten
    // columns and 100 and 250 in M1 give one row with 350.
    for (int m = 1; m <= 12; ++m) months << QStringLiteral("SUM(p.M%1) AS M%1").arg(m);
    // The three texts go in through a single arg call, so %1 is filled in both the select and the
    // ORDER BY, and a percent sign inside one text is not taken for a placeholder.
    qryHarmPos.SetSql(
        QStringLiteral("SELECT %1, s.M1, s.M2, s.M3, s.M4, s.M5, s.M6, s.M7, s.M8, s.M9, s.M10, s.M11, s.M12,\n"
                       "  CAST((SELECT g.KOD_GRPAR FROM PB_S_GRUPY_PAR_X g WHERE g.ID_GRPAR = s.ID_GR_PAR) AS VARCHAR(128)) AS LU_GR_PAR,\n"
                       // The code of the task's current register version, never a proposal's.
                       "  CAST((SELECT FIRST 1 z.KOD_Z FROM PB_ZADANIA z WHERE z.ID_ZADANIA = s.ID_ZADANIA AND z.ID_UCHWALY >= 0"
                       " ORDER BY z.DATAH_DO DESC, z.ID_ZHIST DESC) AS VARCHAR(128)) AS LU_ZADANIA,\n"
                       "  CAST((SELECT f.SKROT FROM PB_S_ZRFIN f WHERE f.ID_ZRFIN = s.ID_ZF) AS VARCHAR(128)) AS LU_ZF\n"
                       "FROM (SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.ID_GR_PAR, p.PAR, p.PAR4, p.ID_GR_ZAD, p.ID_ZADANIA, p.ID_GR_ZF,"
                       " p.ID_ZF, %2\n"
                       "  FROM PB_HARM_POS p\n"
                       "  WHERE p.PRZEPLYW = :PRZEPLYW AND %3\n"
                       "  GROUP BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.ID_GR_PAR, p.PAR, p.PAR4, p.ID_GR_ZAD, p.ID_ZADANIA, p.ID_GR_ZF,"
                       " p.ID_ZF) s\n"
                       "ORDER BY %1")
            .arg(QLatin1String(kSumKeys), months.join(QStringLiteral(", ")), ids.condition));
    for (auto it = ids.params.cbegin(); it != ids.params.cend(); ++it) qryHarmPos.SetParam(it.key(), it.value());
    qryHarmPos.SetParam(QStringLiteral("PRZEPLYW"), flow_);

    // The plan of all units, or of the chosen types' units; no type chosen: an empty plan.
    const bool byTypes = !allUnits_;
    const QStringList types = ChosenTypes();
    organ_budget::TBoundList typeList;
    TPlanUnits units;
    if (byTypes) {
        typeList = organ_budget::BindList(QStringLiteral("j.TYP_JB"), QVariantList(types.cbegin(), types.cend()), QStringLiteral("T"));
        units = {TPlanUnits::Where, typeList.condition};
    } else {
        units = {TPlanUnits::All, {}};
    }
    const bool forResolution = mode_ == 1;
    const TPlanStatement st = BuildPlanStatement(level.parts, forResolution, units);
    qryPlan.SetSql(st.sql);
    if (forResolution) {
        qryPlan.SetParam(QStringLiteral("ID_UCHWALY"), currentResolution());
    } else {
        qryPlan.SetParam(QStringLiteral("ROKB"), ctx_.Rokb);
        qryPlan.SetParam(QStringLiteral("NA_DZIEN"), date_);
    }
    qryPlan.SetParam(QStringLiteral("PRZEPLYW"), flow_);
    for (auto it = typeList.params.cbegin(); it != typeList.params.cend(); ++it) qryPlan.SetParam(it.key(), it.value());

    LastWaitText = kWaitHarmOrganu;
    // A named local, so it lasts until the method returns and spans both queries.
    unit_budget::TWaitMessage wait(kWaitHarmOrganu);
    matchFields_ = KlasBMatchFields(level.parts);
    // With types wanted but none chosen, qryPlan stays closed and plan_ empty, so PlanValue finds
    // nothing.
    if (!byTypes || !types.isEmpty()) {
        qryPlan.Open();
        plan_ = HarmPlanByKey(matchFields_, qryPlan);
    }
    // Opened after plan_ and matchFields_ are filled, because the plan column of each position is
    // answered by PlanValue from them.
    qryHarmPos.Open();
    ctx_.DB->commit();
}

}  // namespace tarvo::execution
