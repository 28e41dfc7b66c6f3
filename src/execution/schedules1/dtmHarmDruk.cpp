/*
 * Turns the month table of a schedule window into memPrint, the table a printed schedule is drawn
 * from. The constructor defines the queries and the print fields, Create fills the tick lists and
 * the name lookups, and PreparePrint then turns the ticks into id sets and builds the rows. Rows
 * either go straight into memPrint or are gathered in rows_, with at_ giving the position of each
 * key so that amounts with the same key are added together. Create must run before PreparePrint,
 * which reads the lists and queries opened there. Rows are marked by calculated SHOW fields, and a
 * filter on the flow hides those of other flows.
 */
#include "execution/schedules1/dtmHarmDruk.h"

#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/DataSetScope.h"
#include "execution/schedules1/HarmSchema.h"
#include "execution/schedules1/dtmHarmJ.h"
#include "platform/db/Connection.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitWindow.h"

namespace tarvo::execution {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

QString s(const char* latin) { return QString::fromLatin1(latin); }
// Takes a month index from 0, so 0 gives "M1" and 11 gives "M12".
QString mName(int i) { return QStringLiteral("M%1").arg(i + 1); }

// A null amount counts as zero, so sums need no null checks. Decimals are brought to the common
// scale, and other types are read through a double.
Decimal amountOf(const QVariant& v)
{
    if (v.isNull()) return ZeroAmount();
    if (v.typeId() == qMetaTypeId<Decimal>()) return v.value<Decimal>().rescaled(kAmountScale);
    return Amount(v.toDouble());
}

// Cuts trailing blanks only, so that padded and unpadded codes compare equal; leading blanks stay.
// A null value becomes an empty string.
QString trimmed(const QVariant& v)
{
    QString t = v.toString();
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
    return t;
}

// Fields of memPrint by index.
enum PrintField {
    // The order must match the AddField calls in the constructor, because rows are filled by these
    // numbers. With twelve months pMonth1 is 8, pPrzeplyw is 20 and pDataCount is 25, which is
    // also the index of the first calculated field.
    pHarm, pJedn, pDzial, pRozdz, pPar, pPar4, pZadanie, pWartosc, pMonth1, pPrzeplyw = pMonth1 + kMonths, pKodJedn,
    pJednostka, pKodZad, pZadanieNazwa, pDataCount
};
// The key candidates in the order of the key lists; the chapter has two spellings.
const char* const kCandidates[] = {"PRZEPLYW", "DZIAL", "ROZDZ", "PAR", "PAR4", "ID_ZADANIA"};
// Must equal the length of both candidate arrays and of TSourceColumns::candidates. Positions 2
// (chapter) and 5 (task id) are also written as plain numbers in the code below, so reordering the
// list means changing those too.
constexpr int kCandidateCount = 6;
// Runs parallel to kCandidates: entry k is the print field that receives candidate k.
const int kCandidateField[kCandidateCount] = {pPrzeplyw, pDzial, pRozdz, pPar, pPar4, pZadanie};

QString candidateName(int k, const QString& chapterField) { return k == 2 ? chapterField : s(kCandidates[k]); }

// A key list may spell the chapter either way; both spellings switch on the same candidate.
bool listed(const QStringList& keys, int k)
{
    return keys.contains(s(kCandidates[k])) || (k == 2 && keys.contains(s("ROZDZIAL")));
}

}  // namespace

// The task and task group choices need both a task key in the schedule and the option to print
// tasks, so the view has to be asked again when that option changes.
THarmDrukView HarmDrukView(const THarmPrintSource& source, const THarmDrukOptions& o)
{
    const QStringList& keys = source.keyFields;
    THarmDrukView v;
    v.drukujZadania = keys.contains(s("ID_ZADANIA"));
    v.pokazPozycje = source.typSpr.trimmed() != QLatin1String("PB");
    v.budzetOrganu = source.kind == THarmPrintSource::Kind::Organ;
    v.grupyPar = keys.contains(s("PAR"));
    v.zadania = v.drukujZadania && o.drukujZadania;
    v.jednostki = v.budzetOrganu;
    v.grupyZad = v.zadania;
    return v;
}

THarmDrukOptions InitialHarmDrukOptions(const THarmPrintSource& source)
{
    THarmDrukOptions o;
    o.flow = source.flow;
    o.drukujZadania = source.keyFields.contains(s("ID_ZADANIA"));
    // The view's pokazPozycje depends on the source alone, so it can be asked while the options
    // are still half filled.
    o.pokazPozycje = HarmDrukView(source, o).pokazPozycje ? 0 : 1;
    // Only an organ schedule that is not split starts with 0; a unit schedule gets 1 as well.
    o.budzetOrganu = source.kind == THarmPrintSource::Kind::Organ && !source.split ? 0 : 1;
    return o;
}

// For a unit the second argument has no effect; any other kind is treated as an organ.
QString HarmTemplateSection(THarmPrintSource::Kind kind, int budzetOrganu)
{
    if (kind == THarmPrintSource::Kind::Unit) return s("FJ");
    return budzetOrganu == 1 ? s("FOJ") : s("FO");
}

std::vector<THarmTemplate> ReadHarmTemplateList(const QString& iniPath, const QString& section)
{
    std::vector<THarmTemplate> out;
    for (int n = 0;; ++n) {
        out.push_back({n, ini::readEntry(iniPath, section, s("Frf%1").arg(n), {}).trimmed(),
                       ini::readEntry(iniPath, section, s("Frf_o%1").arg(n), {})});
        // The list ends at the first gap: with Frf0, Frf1 and Frf3 in the section, entries 0 and 1
        // are returned and Frf3 is not reached.
        if (ini::readEntry(iniPath, section, s("Frf%1").arg(n + 1), {}).trimmed().isEmpty()) break;
    }
    return out;
}

QVariantMap HarmPrintVariables(const THarmDrukOptions& o)
{
    QVariantMap vars;
    unit_budget::AddPageNumberVariables(o.pages, vars);
    return vars;
}

// ---- the module ----------------------------------------------------------------------------------

TdtmHarmDruk::TdtmHarmDruk(dictionaries::TdtmSlwB& slwB, THarmPrintSource source)
    : qryParGrp(slwB.DB()), qryZad(slwB.DB()), qryZadGrp(slwB.DB()), qryJedn(slwB.DB()), slwB_(slwB),
      source_(std::move(source))
{
    // Reads the member and not the parameter, which has already been moved from.
    Options = InitialHarmDrukOptions(source_);
    qryParGrp.Name = s("qryParGrp");
    // The right join keeps groups without any paragraph, with a null PAR, and repeats a group for
    // each of its paragraphs. fillList reduces these to one row per group, while buildSelections
    // needs them all.
    qryParGrp.SetSql(s("SELECT G.ID_GRPAR, G.PRZEPLYW, G.KOD_GRPAR, G.NAZWA, P.PAR FROM PB_GRUPY_PAR P"
                       " RIGHT JOIN PB_S_GRUPY_PAR G ON G.ID_GRPAR = P.ID_GRPAR ORDER BY G.KOD_GRPAR"));
    // One text serves both task lists, told apart by TYP: 1 for qryZad and 0 for qryZadGrp. A
    // group whose type is null counts as type 0.
    const QString groups = s("SELECT G.ID_GRZ, G.KOD, G.NAZWA, G.PRZEPLYW, Z.ID_ZADANIA FROM PB_GRUPY_Z Z"
                             " RIGHT JOIN PB_S_GRUPYZ G ON G.ID_GRZ = Z.ID_GRZ WHERE COALESCE(G.TYP_GR, 0) = :TYP ORDER BY G.KOD");
    qryZad.Name = s("qryZad");
    qryZad.SetSql(groups);
    qryZad.SetParam(s("TYP"), 1);
    qryZadGrp.Name = s("qryZadGrp");
    qryZadGrp.SetSql(groups);
    qryZadGrp.SetParam(s("TYP"), 0);
    qryJedn.Name = s("qryJedn");
    qryJedn.SetSql(s("SELECT ID_JB, KOD_JB, TYP_JB, SKROT, NAZWA FROM PB_S_JB ORDER BY KOD_JB"));
    for (data::QueryDataSet* q : {&qryParGrp, &qryZad, &qryZadGrp, &qryJedn}) q->SetReadOnly(true);
    memParGrp.Name = s("memParGrp");
    memZad.Name = s("memZad");
    memZadGrp.Name = s("memZadGrp");
    memJedn.Name = s("memJedn");

    // Fields are added in the order of PrintField; a new data field needs its place in both, ahead
    // of the calculated ones.
    memPrint.Name = s("memPrint");
    memPrint.AddField(FieldDef::data(s("ID_HARM"), FieldType::Integer));
    memPrint.AddField(FieldDef::data(s("ID_JEDN"), FieldType::String, 20));
    memPrint.AddField(FieldDef::data(s("DZIAL"), FieldType::String, 3));
    memPrint.AddField(FieldDef::data(s("ROZDZ"), FieldType::String, 5));
    memPrint.AddField(FieldDef::data(s("PAR"), FieldType::String, 3));
    memPrint.AddField(FieldDef::data(s("PAR4"), FieldType::String, 1));
    memPrint.AddField(FieldDef::data(s("ID_ZADANIA"), FieldType::Integer));
    memPrint.AddField(FieldDef::data(s("WARTOSC"), FieldType::Decimal));
    static const char* const roman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
    for (int i = 0; i < kMonths; ++i) {
        FieldDef m = FieldDef::data(mName(i), FieldType::Decimal);
        m.displayLabel = s(roman[i]);
        memPrint.AddField(m);
    }
    memPrint.AddField(FieldDef::data(s("PRZEPLYW"), FieldType::String, 2));
    memPrint.AddField(FieldDef::data(s("KOD_JEDN"), FieldType::String, 15));
    memPrint.AddField(FieldDef::data(s("JEDNOSTKA"), FieldType::String, 200));
    // Task code and name written with the row from the task list (a lookup per row searches it).
    memPrint.AddField(FieldDef::data(s("KOD_ZAD"), FieldType::String, 40));
    memPrint.AddField(FieldDef::data(s("ZADANIE"), FieldType::String, 250));
    FieldDef sum = FieldDef::calculated(s("SUM"), FieldType::Decimal);
    sum.displayLabel = s("Suma");
    memPrint.AddField(sum);
    for (const char* b : {"SHOW", "SHOWZ", "SHOWJ"}) memPrint.AddField(FieldDef::calculated(s(b), FieldType::Boolean));
    // Calculated fields follow the data fields in this order.
    memPrint.OnCalcFields = [this](DataSet& d) {
        Decimal total = ZeroAmount();
        for (int i = 0; i < kMonths; ++i) total += amountOf(d.FieldAt(pMonth1 + i).Value());
        // The total comes from the twelve months and not from WARTOSC. From pDataCount on, the
        // calculated fields are SUM, SHOW, SHOWZ and SHOWJ.
        d.FieldAt(pDataCount).SetAsDecimal(total);
        // Without a choice of paragraph groups each row is shown; with one, the row's paragraph
        // must belong to a ticked group.
        d.FieldAt(pDataCount + 1).SetValue(!Options.grupyParWybrane || memParOK.contains(trimmed(d.FieldAt(pPar).Value())));
        const QVariant task = d.FieldAt(pZadanie).Value();
        // A row without a task is looked up as id 0, so a choice of tasks normally hides it.
        const int id = task.isNull() ? 0 : task.toInt();
        // Both choices must accept the task: one that is in a ticked entry of memZad but not in a
        // ticked group of memZadGrp is hidden when both choices are active.
        bool showZ = Options.drukujZadania;
        if (Options.zadaniaWybrane && !memZadOK.contains(id)) showZ = false;
        if (Options.grupyZadWybrane && !memZadGOK.contains(id)) showZ = false;
        d.FieldAt(pDataCount + 2).SetValue(showZ);
        d.FieldAt(pDataCount + 3).SetValue(!Options.jednostkiWybrane || unitTicked(trimmed(d.FieldAt(pJedn).Value())));
    };
    memPrint.OnFilterRecord = [this](DataSet& d) {
        const QString flow = d.FieldAt(pPrzeplyw).AsString();
        // The first letter of the flow gives its position in kFlowLetters, which must equal
        // Options.flow. Rows with an empty flow or an unlisted letter pass for every flow.
        const qsizetype at = flow.isEmpty() ? -1 : kFlowLetters.indexOf(flow.at(0));
        return at < 0 || at == Options.flow;
    };
}

TdtmHarmDruk::~TdtmHarmDruk()
{
    for (DataSet* d : std::initializer_list<DataSet*>{&memPrint, &memParGrp, &memZad, &memZadGrp, &memJedn, &qryParGrp, &qryZad,
                                                       &qryZadGrp, &qryJedn}) {
        // Each close has its own try: an exception must not leave a destructor, and one failure
        // must not keep the remaining datasets from being closed.
        try {
            d->Close();
        } catch (...) {
        }
    }
}

// Defines the list's fields from the query's, so the query has to be opened first. It is left open
// because buildSelections and the end of Create read it again.
void TdtmHarmDruk::fillList(data::QueryDataSet& query, data::MemTable& list, const QString& keyField, const QStringList& fields)
{
    query.Open();
    list.AddField(FieldDef::data(s("EDIT"), FieldType::Boolean));
    for (const QString& f : fields) {
        const data::Field& from = query.FieldByName(f);
        list.AddField(FieldDef::data(f, from.DataType(), from.Def().size));
    }
    list.Open();
    // The joins return a group once per member; only the first row of each key enters the list.
    QSet<QString> seen;
    core::TRights* rights = slwB_.Rights();
    const bool units = &list == &memJedn;
    // Only the unit list is narrowed by the user's rights. The list is recognised by its address,
    // so the group lists take the Every scope and skip the rights check.
    const core::TUnitListScope scope = units ? core::UnitListScope(rights) : core::TUnitListScope::Every;
    for (query.First(); !query.Eof(); query.Next()) {
        const QVariant key = query.FieldByName(keyField).Value();
        if (seen.contains(key.toString())) continue;
        seen.insert(key.toString());
        if (scope != core::TUnitListScope::Every && !core::UnitInScope(scope, rights->GetUnitRightLevel(key.toInt()))) continue;
        list.Append();
        list.FieldByName("EDIT").SetValue(false);
        for (const QString& f : fields) list.FieldByName(f).SetValue(query.FieldByName(f).Value());
        list.Post();
    }
    list.First();
}

// Follows the same rule as the filter of memPrint, so the lists offer the groups of the chosen
// flow together with those that have no known flow.
bool TdtmHarmDruk::groupPasses(DataSet& d) const
{
    const QString flow = d.FieldByName("PRZEPLYW").AsString();
    const qsizetype at = flow.isEmpty() ? -1 : kFlowLetters.indexOf(flow.at(0));
    return at < 0 || at == Options.flow;
}

void TdtmHarmDruk::Create()
{
    fillList(qryParGrp, memParGrp, s("ID_GRPAR"), {s("ID_GRPAR"), s("PRZEPLYW"), s("KOD_GRPAR"), s("NAZWA")});
    fillList(qryZad, memZad, s("ID_GRZ"), {s("ID_GRZ"), s("KOD"), s("NAZWA"), s("PRZEPLYW")});
    fillList(qryZadGrp, memZadGrp, s("ID_GRZ"), {s("ID_GRZ"), s("KOD"), s("NAZWA"), s("PRZEPLYW")});
    fillList(qryJedn, memJedn, s("ID_JB"), {s("ID_JB"), s("KOD_JB"), s("TYP_JB"), s("SKROT"), s("NAZWA")});
    for (data::MemTable* l : {&memParGrp, &memZad, &memZadGrp}) {
        l->OnFilterRecord = [this](DataSet& d) { return groupPasses(d); };
        l->SetFiltered(true);
    }
    // Each task's code and name by its id, from its approved version valid at the resolution's date
    // (the newest of them), else from its newest approved version: read for this print, whatever
    // date the shared task list was read at.
    {
        // A later insert replaces an earlier one for the same task, so the sort puts the wanted
        // version last. If version 1 is valid on the date and version 2 is not, the order is 2, 1
        // and version 1 stays.
        db::Statement q(slwB_.DB(), s("SELECT ID_ZADANIA, KOD_Z, NAZWA FROM PB_ZADANIA WHERE ID_UCHWALY >= 0 ORDER BY ID_ZADANIA,"
                                      " CASE WHEN CAST(:D AS DATE) BETWEEN DATAH_OD AND DATAH_DO THEN 1 ELSE 0 END, ID_ZHIST"));
        // With a null date the CASE gives 0 for every version, so the highest ID_ZHIST wins.
        q.bind(s("D"), source_.taskDate.isValid() ? QVariant(source_.taskDate) : QVariant());
        q.execute();
        while (q.next()) tasks_.insert(q.value(0).toInt(), {trimmed(q.value(1)), q.value(2).toString()});
        q.close();
    }
    // Taken from the query and not from memJedn, so a printed row also finds its name when the
    // unit was left out of the tick list.
    for (qryJedn.First(); !qryJedn.Eof(); qryJedn.Next())
        units_.insert(qryJedn.FieldByName("ID_JB").AsInteger(),
                      {qryJedn.FieldByName("KOD_JB").AsString().trimmed(), qryJedn.FieldByName("NAZWA").AsString()});
}

void TdtmHarmDruk::SetFlow(int flow)
{
    // Out-of-range values are pulled to the nearest end, so 5 becomes 3. The unit list is not
    // refiltered, as it has no flow.
    Options.flow = std::clamp(flow, 0, 3);
    for (DataSet* d : std::initializer_list<DataSet*>{&memParGrp, &memZad, &memZadGrp, &memPrint})
        if (d->Active()) d->Refilter();
}

void TdtmHarmDruk::ToggleEdit(DataSet& list)
{
    if (!list.Active() || list.IsEmpty()) return;
    list.Edit();
    list.FieldByName("EDIT").SetValue(!list.FieldByName("EDIT").AsBoolean());
    list.Post();
}

// Moves the list to the row found and returns false, changing nothing, when no row has that id.
bool TdtmHarmDruk::SetEdit(DataSet& list, const QString& keyField, const QVariant& id, bool on)
{
    if (!list.Locate(keyField, id)) return false;
    list.Edit();
    list.FieldByName("EDIT").SetValue(on);
    list.Post();
    return true;
}

// Only a non-negative number can be unticked. An empty or non-numeric unit counts as ticked, and
// so does "-1", the unit given to rows that join several units.
bool TdtmHarmDruk::unitTicked(const QString& unit) const
{
    if (unit.isEmpty()) return true;
    bool ok = false;
    const int id = unit.toInt(&ok);
    if (!ok || id < 0) return true;
    return tickedUnits_.contains(id);
}

// Rebuilds all the sets from the current ticks, so it must run before rows are merged or marks are
// read. The paragraph and task sets stay empty when their choice is off, and the marks then ignore
// them.
void TdtmHarmDruk::buildSelections()
{
    memParOK.clear();
    memZadOK.clear();
    memZadGOK.clear();
    tickedUnits_.clear();
    auto ticked = [](data::MemTable& list, const QString& key) {
        QSet<int> out;
        const int fEdit = list.FieldByName("EDIT").Index(), fKey = list.FieldByName(key).Index();
        TAllRows all(list);
        for (int r = 0; r < list.RecordCount(); ++r)
            if (list.ValueAt(r, fEdit).toBool()) out.insert(list.ValueAt(r, fKey).toInt());
        return out;
    };
    // Collected whether or not units are chosen; the users of this set test
    // Options.jednostkiWybrane themselves.
    tickedUnits_ = ticked(memJedn, s("ID_JB"));
    // Goes through the joined query, where each row pairs a group with one member, and passes on
    // the members of ticked groups. Groups without members carry a null there and add nothing.
    auto collect = [](data::QueryDataSet& q, const QString& group, const QSet<int>& groups, const QString& field,
                      const std::function<void(const QVariant&)>& add) {
        const int fGroup = q.FieldByName(group).Index(), fValue = q.FieldByName(field).Index();
        for (int r = 0; r < q.RecordCount(); ++r)
            if (groups.contains(q.ValueAt(r, fGroup).toInt()) && !q.ValueAt(r, fValue).isNull()) add(q.ValueAt(r, fValue));
    };
    if (Options.grupyParWybrane)
        collect(qryParGrp, s("ID_GRPAR"), ticked(memParGrp, s("ID_GRPAR")), s("PAR"),
                [this](const QVariant& v) { memParOK.insert(trimmed(v)); });
    if (Options.zadaniaWybrane)
        collect(qryZad, s("ID_GRZ"), ticked(memZad, s("ID_GRZ")), s("ID_ZADANIA"), [this](const QVariant& v) { memZadOK.insert(v.toInt()); });
    if (Options.grupyZadWybrane)
        collect(qryZadGrp, s("ID_GRZ"), ticked(memZadGrp, s("ID_GRZ")), s("ID_ZADANIA"),
                [this](const QVariant& v) { memZadGOK.insert(v.toInt()); });
}

// ---- building the print rows ---------------------------------------------------------------------

QString TdtmHarmDruk::keyOf(const DataSet& source, int row, const std::vector<int>& keyIdx) const
{
    // Every key position ends with a separator, even when its column is missing. This keeps the
    // positions aligned and stops "1","23" and "12","3" from both becoming "123".
    QString key;
    for (int f : keyIdx) {
        if (f >= 0) key += trimmed(source.ValueAt(row, f));
        key += QChar(0x1f);
    }
    return key;
}

TdtmHarmDruk::TSourceColumns TdtmHarmDruk::columnsOf(const DataSet& source, const QString& chapterField) const
{
    auto index = [&](const QString& name) {
        const data::Field* f = source.FindField(name);
        return f ? f->Index() : -1;
    };
    TSourceColumns c;
    c.harm = index(s("ID_HARM"));
    c.flow = index(s("PRZEPLYW"));
    c.wartosc = index(s("WARTOSC"));
    // A column that is not a key stays at -1 even if the source has it, so its print field is left
    // empty. The flow has its own index above because it is needed in either case.
    for (int k = 0; k < kCandidateCount; ++k)
        c.candidates[size_t(k)] = listed(source_.keyFieldsRozdz, k) ? index(candidateName(k, chapterField)) : -1;
    for (int i = 0; i < kMonths; ++i) c.months[size_t(i)] = index(mName(i));
    return c;
}

void TdtmHarmDruk::appendRow(const DataSet& source, const TSourceColumns& cols, int row, const QString& unit, const QString& locateKey)
{
    std::vector<QVariant> v(static_cast<size_t>(pDataCount));
    fillRow(v, source, cols, row, unit);
    // The size before the push is the index the new row gets. If a key repeats, both rows stay and
    // the key points to the later one, which then receives any merged amounts.
    at_.insert(locateKey, int(rows_.size()));
    rows_.push_back(std::move(v));
}

// Writes by PrintField index, so v must already hold pDataCount elements. Ids or names that are
// not found leave their fields null, while amounts are always set, to zero if the column is
// missing.
void TdtmHarmDruk::fillRow(std::vector<QVariant>& v, const DataSet& source, const TSourceColumns& cols, int row, const QString& unit) const
{
    auto value = [&](int column) { return column >= 0 ? source.ValueAt(row, column) : QVariant(); };
    v[pHarm] = value(cols.harm);
    for (int k = 0; k < kCandidateCount; ++k) {
        const QVariant x = value(cols.candidates[size_t(k)]);
        if (x.isNull()) continue;
        // The task id is stored as a number, matching its Integer field and the lookup in tasks_;
        // the other keys are stored as trimmed text.
        v[size_t(kCandidateField[k])] = k == 5 ? QVariant(x.toInt()) : QVariant(trimmed(x));
    }
    // The flow is always kept: the print is filtered by it.
    if (v[pPrzeplyw].isNull()) {
        const QVariant flow = value(cols.flow);
        if (!flow.isNull()) v[pPrzeplyw] = trimmed(flow);
    }
    v[pJedn] = unit;
    bool ok = false;
    const int id = unit.toInt(&ok);
    // The joined unit "-1" and an empty unit get no code or name.
    if (ok && id > 0) {
        const auto u = units_.find(id);
        if (u != units_.end()) {
            v[pKodJedn] = u->first;
            v[pJednostka] = u->second;
        }
    }
    if (!v[pZadanie].isNull()) {
        const auto task = tasks_.find(v[pZadanie].toInt());
        if (task != tasks_.end()) {
            v[pKodZad] = task->first;
            v[pZadanieNazwa] = task->second;
        }
    }
    v[pWartosc] = QVariant::fromValue(amountOf(value(cols.wartosc)));
    for (int i = 0; i < kMonths; ++i) v[size_t(pMonth1 + i)] = QVariant::fromValue(amountOf(value(cols.months[size_t(i)])));
}

// Adds WARTOSC and the months to a row already in rows_. Its other fields, ID_HARM and the names
// among them, stay those of the row that was there first.
void TdtmHarmDruk::addTo(int target, const DataSet& source, const TSourceColumns& cols, int row)
{
    std::vector<QVariant>& v = rows_[size_t(target)];
    auto add = [&](int field, int column) {
        if (column < 0) return;
        v[size_t(field)] = QVariant::fromValue(amountOf(v[size_t(field)]) + amountOf(source.ValueAt(row, column)));
    };
    add(pWartosc, cols.wartosc);
    for (int i = 0; i < kMonths; ++i) add(pMonth1 + i, cols.months[size_t(i)]);
}

namespace {

std::vector<int> keyIndexes(const DataSet& source, const QStringList& keys, const QString& chapterField)
{
    std::vector<int> idx;
    // Follows the candidate order and not that of the key list, so lists in a different order
    // still give equal keys. A listed key missing from the source keeps its place as -1.
    for (int k = 0; k < kCandidateCount; ++k) {
        if (!listed(keys, k)) continue;
        const data::Field* f = source.FindField(candidateName(k, chapterField));
        idx.push_back(f ? f->Index() : -1);
    }
    return idx;
}

}  // namespace

// Bypasses rows_ and at_, so nothing can be merged into these rows afterwards.
void TdtmHarmDruk::loadRows(DataSet& source)
{
    const TSourceColumns cols = columnsOf(source, s("ROZDZ"));
    const data::Field* unitField = source.FindField(s("ID_JEDN"));
    TAllRows all(source);
    memPrint.LoadRows(size_t(source.RecordCount()), [&](size_t r, std::vector<QVariant>& v) {
        const QString unit = unitField ? trimmed(source.ValueAt(int(r), unitField->Index())) : QString();
        fillRow(v, source, cols, int(r), unit);
    });
}

void TdtmHarmDruk::copyRows(DataSet& source, const QString& prefix, bool byUnit)
{
    const std::vector<int> keyIdx = keyIndexes(source, source_.keyFieldsRozdz, s("ROZDZ"));
    const TSourceColumns cols = columnsOf(source, s("ROZDZ"));
    const data::Field* unitField = source.FindField(s("ID_JEDN"));
    TAllRows all(source);
    for (int r = 0; r < source.RecordCount(); ++r) {
        const QString unit = unitField ? trimmed(source.ValueAt(r, unitField->Index())) : QString();
        const QString key = keyOf(source, r, keyIdx);
        // The locate key must be built exactly as the later merge builds it, or earlier amounts
        // would start rows of their own: "U", unit, 0x1e and key for split prints, "O" and key for
        // the general one.
        appendRow(source, cols, r, unit, byUnit ? prefix + unit + QChar(0x1e) + key : prefix + key);
    }
}

// Needs tickedUnits_ from buildSelections, and rows_ and at_ as the previous step left them;
// called on empty ones, it sums the source by itself.
void TdtmHarmDruk::MergeScheduleRows(DataSet& source, const QString& chapterField, const QString& unitField)
{
    const bool split = Options.budzetOrganu == 1;
    const std::vector<int> keyIdx = keyIndexes(source, source_.keyFieldsRozdz, chapterField);
    const TSourceColumns cols = columnsOf(source, chapterField);
    const data::Field* uf = source.FindField(unitField);
    TAllRows all(source);
    for (int r = 0; r < source.RecordCount(); ++r) {
        const QString unit = uf ? trimmed(source.ValueAt(r, uf->Index())) : QString();
        const QString key = keyOf(source, r, keyIdx);
        QString locate;
        QString rowUnit = unit;
        if (split) {
            locate = s("U") + unit + QChar(0x1e) + key;
        } else if (!Options.jednostkiWybrane || tickedUnits_.contains(unit.toInt())) {
            // All units that count share one key. With units 3 and 5 ticked and 7 not, lines of
            // 100 and 50 under the same key become one row of 150, while unit 7 keeps its own.
            locate = s("O") + key;
            // The joined row belongs to no single unit; unitTicked treats "-1" as ticked, so SHOWJ
            // keeps it visible.
            rowUnit = s("-1");
        } else {
            // Units that are not ticked keep rows of their own, hidden by SHOWJ.
            locate = s("U") + unit + QChar(0x1e) + key;
        }
        const auto found = at_.constFind(locate);
        if (found != at_.constEnd()) addTo(*found, source, cols, r);
        else appendRow(source, cols, r, rowUnit, locate);
    }
}

// Hands the gathered rows to memPrint. The positions in at_ mean nothing without rows_, so both
// are emptied together.
void TdtmHarmDruk::flush()
{
    memPrint.LoadRows(std::move(rows_));
    rows_.clear();
    at_.clear();
}

bool TdtmHarmDruk::PreparePrint()
{
    using Kind = THarmPrintSource::Kind;
    bool found = true;
    {
        ui::ShowWaitMessage(kPrintWait);
        // The destructor takes the wait message away at the end of the block, also after an
        // exception, and so before any of the dialogs below appear.
        struct Hide {
            ~Hide() { ui::HideWaitMessage(); }
        } hide;
        const bool split = source_.kind == Kind::Organ && Options.budzetOrganu == 1;
        // A split print sorts by unit first so that each unit's rows stand together.
        memPrint.SortBy(split ? s("ID_JEDN;DZIAL;ROZDZ;PAR;PAR4;ID_ZADANIA") : s("DZIAL;ROZDZ;PAR;PAR4;ID_ZADANIA"));
        buildSelections();
        memPrint.SetFiltered(false);
        rows_.clear();
        at_.clear();
        // Earlier lines are added only when all positions are wanted (0) and the window supplied a
        // way to open them.
        const bool withPrev = Options.pokazPozycje == 0 && source_.prevLines;
        // Rows that nothing merges into afterwards go straight into the print table, one at a time.
        DataSet* copied = nullptr;
        // If lines is null, copied stays null as well and the branches below end in found = false.
        if (!withPrev && source_.kind == Kind::Unit) copied = source_.lines;
        else if (!withPrev && source_.kind == Kind::Organ && source_.lines)
            copied = split ? source_.lines : (source_.organLines && !Options.jednostkiWybrane ? source_.organLines : nullptr);
        if (copied) {
            loadRows(*copied);
        } else if (source_.kind == Kind::Unit && source_.lines) {
            copyRows(*source_.lines, s("K"), false);
            if (withPrev) {
                if (DataSet* prev = source_.prevLines()) {
                    // The earlier lines spell the chapter ROZDZIAL. Their keys match those of
                    // copyRows only while keyFields and keyFieldsRozdz list the same candidates.
                    const std::vector<int> keyIdx = keyIndexes(*prev, source_.keyFields, s("ROZDZIAL"));
                    const TSourceColumns cols = columnsOf(*prev, s("ROZDZIAL"));
                    const QString unit = source_.unitId;
                    TAllRows all(*prev);
                    for (int r = 0; r < prev->RecordCount(); ++r) {
                        const QString locate = s("K") + keyOf(*prev, r, keyIdx);
                        const auto at = at_.constFind(locate);
                        // A current amount of 100 and an earlier one of 40 under the same key give
                        // 140. An earlier line without a match becomes a new row under the printed
                        // unit.
                        if (at != at_.constEnd()) addTo(*at, *prev, cols, r);
                        else appendRow(*prev, cols, r, unit, locate);
                    }
                }
            }
        } else if (source_.kind == Kind::Organ && source_.lines) {
            // The current lines are placed first and the earlier ones are then merged into them
            // through the same keys.
            if (split) copyRows(*source_.lines, s("U"), true);
            // Every unit in one: the organ's sums by key, as the count made them.
            else if (source_.organLines && !Options.jednostkiWybrane) copyRows(*source_.organLines, s("O"), false);
            else MergeScheduleRows(*source_.lines, s("ROZDZ"), s("ID_JEDN"));
            if (withPrev)
                if (DataSet* prev = source_.prevLines()) MergeScheduleRows(*prev, s("ROZDZIAL"), s("ID_JB"));
        } else {
            found = false;
        }
        // Copied rows are already in memPrint, and a flush would replace them with the empty
        // rows_. When no source was found, the flush leaves the table without rows.
        if (!copied) flush();
        memPrint.SetFiltered(true);
        memPrint.First();
    }
    if (!found) ui::dialogs().error(kNoScheduleSource);
    // An organ print needs at least one row with SHOWJ set. A missing source leaves no rows, so
    // this warning then follows the error; a unit print with a source skips the check.
    if (source_.kind != Kind::Unit || !found) {
        const int fShowJ = memPrint.FieldByName("SHOWJ").Index();
        bool any = false;
        for (int r = 0; r < memPrint.RecordCount() && !any; ++r) any = memPrint.ValueAt(r, fShowJ).toBool();
        if (!any) {
            ui::dialogs().warning(kNoUnitsPrinted);
            return false;
        }
    }
    return found;
}

// Options, the ticks and the name lookups from Create are kept, and the next PreparePrint rebuilds
// the sets cleared here.
void TdtmHarmDruk::ClosePrint()
{
    memPrint.Close();
    memParOK.clear();
    memZadOK.clear();
    memZadGOK.clear();
}

}  // namespace tarvo::execution
