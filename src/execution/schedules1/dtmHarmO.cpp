#include "execution/schedules1/dtmHarmO.h"

#include "core/SqlRoutines.h"
#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/DataSetScope.h"
#include "execution/schedules1/HarmSchema.h"
#include "execution/schedules1/dtmHarmJ.h"
#include "execution/schedules1/frmHarmStat.h"
#include "platform/db/Connection.h"
#include "platform/data/PackedRows.h"
#include "platform/db/DbError.h"
#include "platform/text/Win1250.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitWindow.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvo::execution {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

QString s(const char* latin) { return QString::fromLatin1(latin); }
QString mName(int i) { return QStringLiteral("M%1").arg(i + 1); }

QString trimmed(const QVariant& v)
{
    QString t = v.toString();
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
    return t;
}

// Trailing characters QString's isSpace() takes for blanks, as bytes of the Windows-1250 text.
bool blankByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == char(0xA0); }

// The columns of a line as counting reads them; the key candidates first, in this order.
enum LineColumn { cPrzeplyw, cDzial, cRozdzial, cPar, cPar4, cZadanie, cWartosc, cMonth1 };
const char* const kKeyColumns[] = {"PRZEPLYW", "DZIAL", "ROZDZIAL", "PAR", "PAR4", "ID_ZADANIA"};
constexpr int kKeyCount = 6;

// One key column of the current line: a code without its trailing blanks, a task by its number
// (a null gives an empty part, as an empty code does), then a separator.
void appendKeyPart(std::string& key, const db::Statement& q, int column, bool number)
{
    if (number) {
        if (!q.isNull(column)) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, q.intValue(column)).ptr;
            key.append(digits, end);
        }
    } else {
        const QByteArrayView bytes = q.textBytes(column);
        qsizetype n = bytes.size();
        while (n > 0 && blankByte(bytes[n - 1])) --n;
        key.append(bytes.data(), size_t(n));
    }
    key += char(0x1f);
}

// A key column of the current line as the month tables hold it: a task's number, a code trimmed.
QVariant keyValue(const db::Statement& q, int column, bool number)
{
    if (number) return int(q.intValue(column));
    const QByteArrayView bytes = q.textBytes(column);
    qsizetype n = bytes.size();
    while (n > 0 && blankByte(bytes[n - 1])) --n;
    return text::decodeWin1250(bytes.data(), n);
}

// A DOUBLE PRECISION amount in units of the split's scale as Amount rounds it: half away from
// zero, decided on the exact fraction (the server's own rounding of a double differs next to halves).
QString AmountUnitsSql(const QString& column)
{
    const QString scaled = s("%1 * %2").arg(column).arg(std::int64_t(Amount(1.0).units()));
    return s("CAST(TRUNC(%1) + CASE WHEN ABS(%1 - TRUNC(%1)) >= 0.5 THEN SIGN(%2) ELSE 0 END AS BIGINT)").arg(scaled, column);
}

// Keys by their bytes, each numbered in the order it was first added, in little room: the bytes
// of every key one after another and an open table of their numbers by hash (a county's count
// meets millions of keys; a map of strings took over 100 bytes a key). Each slot keeps 32 bits of
// its key's hash beside the number, so that neither a search past other keys nor a regrowth of the
// table reads keys elsewhere in memory: only a slot of the same hash is compared by its bytes.
class TKeyNumbers {
public:
    // The number of `key` when it was added before; else adds it with the next number and gives -1.
    std::int64_t findOrAdd(std::string_view key)
    {
        if ((starts_.size() + 1) * 4 > slots_.size() * 3) rehash(std::max<size_t>(1024, slots_.size() * 2));
        const size_t mask = slots_.size() - 1;
        const std::uint32_t hash = std::uint32_t(std::hash<std::string_view>{}(key));
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots_[at];
            if (slot == 0) {
                slots_[at] = (std::uint64_t(hash) << 32) | std::uint64_t(starts_.size() + 1);
                starts_.push_back(bytes_.size());
                bytes_.append(key);
                return -1;
            }
            const size_t n = size_t(std::uint32_t(slot)) - 1;
            if (std::uint32_t(slot >> 32) == hash && keyAt(n) == key) return std::int64_t(n);
        }
    }

private:
    std::string_view keyAt(size_t n) const
    {
        const size_t end = n + 1 < starts_.size() ? starts_[n + 1] : bytes_.size();
        return std::string_view(bytes_).substr(starts_[n], end - starts_[n]);
    }
    void rehash(size_t size)
    {
        std::vector<std::uint64_t> before(size, 0);
        before.swap(slots_);
        for (const std::uint64_t slot : before) {
            if (slot == 0) continue;
            size_t at = size_t(slot >> 32) & (size - 1);
            while (slots_[at] != 0) at = (at + 1) & (size - 1);
            slots_[at] = slot;
        }
    }

    std::string bytes_;
    std::vector<size_t> starts_;        // where each key's bytes start, by number
    std::vector<std::uint64_t> slots_;  // by hash: its 32 low bits above, number + 1 below; 0 empty; a power of two long
};

}  // namespace

int ChooseScheduleVersion(const std::vector<THarmVersionFacts>& versions, bool resolutionAdopted)
{
    int pick = 0, approved = 0, any = 0;
    for (const THarmVersionFacts& v : versions) {
        if (v.status == 9 || v.status == 0) pick = v.idHarm;
        if (v.approved) approved = v.idHarm;
        any = v.idHarm;
    }
    if (pick) return pick;
    if (resolutionAdopted) return 0;
    return approved ? approved : any;
}

QString ChosenScheduleVersionSql(const QString& plan, const QString& adopted)
{
    // Final or adopted first, then approved, then any; among equals the last in WERSJA, ID_HARM
    // order (ascending with nulls first, so descending with nulls last).
    return s("SELECT FIRST 1 C.ID_HARM FROM PB_HARM_J C WHERE C.ID_BUDZET_J = %1 AND (C.STATUS IN (0, 9) OR %2 = 0)"
             " ORDER BY CASE WHEN C.STATUS IN (0, 9) THEN 2 WHEN C.DATAZATW IS NOT NULL THEN 1 ELSE 0 END DESC,"
             " C.WERSJA DESC NULLS LAST, C.ID_HARM DESC")
        .arg(plan, adopted);
}

QString PrevLinesSql(bool unitOnly)
{
    // Each earlier adopted resolution's lines once: those of the unit plan it adopted (its other
    // versions are archived) in one schedule version of that plan, the adopted one before a final
    // one. The budget resolution's schedule is the base the changes add to and counts as well.
    QString sql = s("SELECT B.ID_JB, H.ID_HARM, P.DZIAL, P.ROZDZIAL, P.PAR, P.PAR4, P.ID_ZADANIA, P.WARTOSC, P.PRZEPLYW");
    for (int i = 0; i < kMonths; ++i) sql += s(", L.") + mName(i);
    sql += s(" FROM PB_UCHWALY U"
             " JOIN PB_BUDZET_J B ON B.ID_UCHWALY = U.ID_UCHWALY AND B.STATUS = 9"
             " JOIN PB_HARM_J H ON H.ID_BUDZET_J = B.IDSPRAW AND H.ID_HARM = (SELECT FIRST 1 C.ID_HARM FROM PB_HARM_J C"
             "   WHERE C.ID_BUDZET_J = B.IDSPRAW AND C.STATUS IN (9, 0) ORDER BY C.STATUS DESC, C.WERSJA DESC NULLS LAST, C.ID_HARM DESC)"
             " JOIN PB_HARM_J_POZ L ON L.ID_HARM = H.ID_HARM"
             " JOIN PB_BUDZET_J_POZ P ON P.IDD = L.ID_BUDZET_J_POZ AND P.IDSPRAW = B.IDSPRAW"
             " WHERE U.STATUS = 9 AND U.ROKB = :ROKB AND U.DATA_UOD < :DATA_UOD");
    if (unitOnly) sql += s(" AND B.ID_JB = :ID_JB");
    sql += s(" ORDER BY P.DZIAL, P.ROZDZIAL, P.PAR, P.PAR4, P.ID_ZADANIA");
    return sql;
}

TdtmHarmO::TdtmHarmO(dictionaries::TdtmSlwB& slwB)
    : qryBudzetO(slwB.DB()), qryBudzetJ(slwB.DB()), qryHarmJ(slwB.DB()), qryHarmJPoz(slwB.DB()), qryPrevJPoz(slwB.DB()),
      slwB_(slwB), main_(slwB.Main()), rights_(slwB.Rights())
{
    qryBudzetO.Name = s("qryBudzetO");
    qryBudzetO.SetSql(s("SELECT * FROM PB_BUDZET_O WHERE ID_UCHWALY = :ID_UCHWALY AND STATUS <> 10 ORDER BY WERSJA"));
    qryBudzetO.SetReadOnly(true);
    qryBudzetO.AddField(FieldDef::calculated(s("C_STATUS"), FieldType::String, 20));
    qryBudzetO.OnCalcFields = [](DataSet& d) { d.FieldByName("C_STATUS").SetValue(BudzetStatusText(d.FieldByName("STATUS").AsInteger())); };
    qryBudzetO.AfterOpen = [](DataSet& d) {
        LabelFields(d, {{"ROK", "Rok"}, {"C_STATUS", "Status"}, {"WERSJA", "Wersja"}, {"DATAROZP", "Data rozpoczęcia"},
                        {"DATAZATW", "Data zatwierdzenia"}});
    };

    qryBudzetJ.Name = s("qryBudzetJ");
    qryBudzetJ.SetSql(s("SELECT B.* FROM PB_BUDZET_J B JOIN PB_BUDZET_O_J OJ ON OJ.ID_BUD_J = B.IDSPRAW"
                        " WHERE OJ.IDSPRAW = :IDSPRAW ORDER BY B.ID_JB"));
    qryBudzetJ.SetReadOnly(true);
    qryHarmJ.Name = s("qryHarmJ");
    qryHarmJ.SetSql(s("SELECT * FROM PB_HARM_J WHERE ID_BUDZET_J = :IDSPRAW ORDER BY WERSJA"));
    qryHarmJ.SetReadOnly(true);
    qryHarmJPoz.Name = s("qryHarmJPoz");
    QString poz = s("SELECT P.*, L.ID_HARM");
    for (int i = 0; i < kMonths; ++i) poz += s(", L.") + mName(i);
    qryHarmJPoz.SetSql(poz + s(" FROM PB_BUDZET_J_POZ P JOIN PB_HARM_J_POZ L ON L.ID_BUDZET_J_POZ = P.IDD"
                               " WHERE P.IDSPRAW = :IDSPRAW AND L.ID_HARM = :ID_HARM"
                               " ORDER BY P.DZIAL, P.ROZDZIAL, P.PAR, P.PAR4, P.ID_ZADANIA"));
    qryHarmJPoz.SetReadOnly(true);
    qryPrevJPoz.Name = s("qryPrevJPoz");
    qryPrevJPoz.SetSql(PrevLinesSql(false));
    qryPrevJPoz.SetReadOnly(true);

    memHarmJPoz.Name = s("memHarmJPoz");
    memHarmOPoz.Name = s("memHarmOPoz");
    setupMonthTable(memHarmJPoz);
    setupMonthTable(memHarmOPoz);
}

TdtmHarmO::~TdtmHarmO()
{
    for (DataSet* ds : std::initializer_list<DataSet*>{&memHarmJPoz, &memHarmOPoz, &qryHarmJPoz, &qryHarmJ, &qryBudzetJ,
                                                        &qryBudzetO, &qryPrevJPoz}) {
        try {
            ds->Close();
        } catch (...) {
        }
    }
}

void TdtmHarmO::setupMonthTable(data::MemTable& t)
{
    t.AddField(FieldDef::data(s("ID_HARM"), FieldType::Integer));
    t.AddField(FieldDef::data(s("ID_JEDN"), FieldType::String, 20));
    t.AddField(FieldDef::data(s("DZIAL"), FieldType::String, 3));
    t.AddField(FieldDef::data(s("ROZDZ"), FieldType::String, 5));
    t.AddField(FieldDef::data(s("PAR"), FieldType::String, 3));
    t.AddField(FieldDef::data(s("PAR4"), FieldType::String, 1));
    t.AddField(FieldDef::data(s("ID_ZADANIA"), FieldType::Integer));
    FieldDef w = FieldDef::data(s("WARTOSC"), FieldType::Decimal);
    w.displayFormat = s("### ### ### ##0.00");
    t.AddField(w);
    static const char* const roman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
    for (int i = 0; i < kMonths; ++i) {
        FieldDef m = FieldDef::data(mName(i), FieldType::Decimal);
        m.displayFormat = s("### ### ### ##0.00");
        m.displayLabel = s(roman[i]);
        t.AddField(m);
    }
    t.AddField(FieldDef::data(s("PRZEPLYW"), FieldType::String, 1));
    // The months' total, written with the row (the tables are read-only).
    FieldDef sum = FieldDef::data(s("SUM"), FieldType::Decimal);
    sum.displayFormat = s("### ### ### ##0.00");
    sum.displayLabel = s("Suma");
    t.AddField(sum);
    t.AddField(FieldDef::data(s("KOD_JB"), FieldType::String, 15));
    // Written with the row from the task list: a lookup per row would search the list each time.
    t.AddField(FieldDef::data(s("KOD_ZADANIA"), FieldType::String, 40));
    LabelFields(t, {{"KOD_JB", "Jednostka"}, {"DZIAL", "Dział"}, {"ROZDZ", "Rozdział"}, {"PAR", "Par."}, {"PAR4", "4-ta cyfra"},
                    {"KOD_ZADANIA", "Zadanie"}, {"WARTOSC", "Plan"}});
    t.OnFilterRecord = [this](DataSet& d) { return linePasses(d); };
}

bool TdtmHarmO::linePasses(DataSet& d) const
{
    const QString flow = d.FieldByName("PRZEPLYW").AsString();
    const qsizetype at = flow.isEmpty() ? -1 : kFlowLetters.indexOf(flow.at(0));
    return at < 0 || at == flow_;
}

void TdtmHarmO::readResolution()
{
    DataSet& u = main_.qryUchwaly;
    if (!u.Active() || u.IsEmpty()) return;
    resolutionId_ = u.FieldByName("ID_UCHWALY").AsInteger();
    resolutionStatus_ = u.FieldByName("STATUS").AsInteger();
    statusH_ = u.FieldByName("STATUS_H").AsInteger();
    typSpr_ = u.FieldByName("TYPSPR").AsString().trimmed();
    dataUod_ = u.FieldByName("DATA_UOD").Value();
    if (dataUod_.isNull()) dataUod_ = u.FieldByName("DATA_U").Value();
}

void TdtmHarmO::Create()
{
    if (!slwB_.qryJB.Active()) slwB_.qryJB.Open();
    if (!slwB_.qryPB_SL_ZADANIA.Active()) slwB_.qryPB_SL_ZADANIA.Open();
    readResolution();
    rokb_ = main_.CurrentYear();
    core::TMainConf conf(main_);
    keyFields_ = core::HKlBKeyFields(conf).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    keyFieldsRozdz_ = core::HKlBKeyFieldsRozdz(conf).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    qryBudzetO.SetParam(s("ID_UCHWALY"), resolutionId_);
    qryBudzetO.Open();
    // The plan of the adopted or the final version first.
    if (!qryBudzetO.Locate(s("STATUS"), 9) && !qryBudzetO.Locate(s("STATUS"), 0)) qryBudzetO.First();
    qryBudzetJ.SetMasterSource(&qryBudzetO, s("IDSPRAW"), s("IDSPRAW"));
    qryBudzetJ.Open();
    qryHarmJ.SetMasterSource(&qryBudzetJ, s("IDSPRAW"), s("IDSPRAW"));
    qryHarmJ.Open();
    memHarmJPoz.Open();
    memHarmOPoz.Open();
    memHarmJPoz.SetFiltered(true);
    memHarmOPoz.SetFiltered(true);
}

int TdtmHarmO::CurrentOrganVersion() const
{
    if (!qryBudzetO.Active() || qryBudzetO.IsEmpty()) return 0;
    return qryBudzetO.FieldByName("IDSPRAW").AsInteger();
}

void TdtmHarmO::SetFlow(int flow)
{
    flow_ = std::clamp(flow, 0, 3);
    for (DataSet* t : {static_cast<DataSet*>(&memHarmJPoz), static_cast<DataSet*>(&memHarmOPoz)})
        if (t->Active()) {
            t->Refilter();
            t->First();
        }
}

void TdtmHarmO::CountOrganSchedule()
{
    ui::ShowWaitMessage(kOrganScheduleWait);
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    db::Connection& conn = slwB_.DB();
    const int organ = CurrentOrganVersion();
    const bool adopted = ResolutionAdopted();

    // The key fields of the level, as indexes of the key candidates.
    std::array<bool, kKeyCount> named{};
    for (int k = 0; k < kKeyCount; ++k) named[k] = keyFields_.contains(s(kKeyColumns[k]));

    // The server sums the chosen versions' lines per key and unit, each amount rounded to the
    // split's scale first (as Amount rounds it). It groups by sorting the lines on the key and
    // the unit, so the rows come in that order and the organ's rows are the runs of equal keys;
    // an ORDER BY of the same fields would have the server sort every grouped row a second time
    // (on a county, millions of rows to its temporary files). The sums do not hang on the
    // order: a key coming back after its run adds to its row. A null code groups with a blank
    // one; the row's own value tells whether every line of it held null.
    QString groups, values;
    std::vector<int> keyColumn(kKeyCount, -1), valueColumn(kKeyCount, -1);
    int columns = 0;
    for (int k = 0; k < kKeyCount; ++k) {
        if (!named[k]) continue;
        const QString col = s("P.") + s(kKeyColumns[k]);
        groups += (k == cZadanie ? col : s("COALESCE(%1, '')").arg(col)) + s(", ");
        keyColumn[size_t(k)] = columns++;
    }
    for (int k = 0; k < kKeyCount; ++k) {
        if (!named[k] || k == cZadanie) continue;
        values += s("MAX(P.%1), ").arg(s(kKeyColumns[k]));
        valueColumn[size_t(k)] = columns++;
    }
    valueColumn[cZadanie] = keyColumn[cZadanie];
    const int flowColumn = named[cPrzeplyw] ? valueColumn[cPrzeplyw] : columns++;
    if (!named[cPrzeplyw]) values += s("MAX(P.PRZEPLYW), ");
    const int unitColumn = columns++, harmColumn = columns++, amountColumn = columns;
    QString sql = s("SELECT ") + groups + values + s("B.ID_JB, MAX(H.ID_HARM), SUM(") + AmountUnitsSql(s("P.WARTOSC")) + s(")");
    for (int i = 0; i < kMonths; ++i) sql += s(", SUM(") + AmountUnitsSql(s("L.") + mName(i)) + s(")");
    sql += s(" FROM PB_BUDZET_O_J OJ"
             " JOIN PB_BUDZET_J B ON B.IDSPRAW = OJ.ID_BUD_J"
             " JOIN PB_HARM_J H ON H.ID_BUDZET_J = B.IDSPRAW AND H.ID_HARM = (") +
           ChosenScheduleVersionSql(s("B.IDSPRAW"), s(":ADOPTED")) +
           s(") JOIN PB_HARM_J_POZ L ON L.ID_HARM = H.ID_HARM"
             " JOIN PB_BUDZET_J_POZ P ON P.IDD = L.ID_BUDZET_J_POZ AND P.IDSPRAW = H.ID_BUDZET_J"
             " WHERE OJ.IDSPRAW = :ID GROUP BY ") +
           groups + s("B.ID_JB");

    // Unit codes once, from the whole unit dictionary.
    QHash<int, QString> codes;
    {
        db::Statement q(conn, s("SELECT ID_JB, KOD_JB FROM PB_S_JB"));
        q.execute();
        while (q.next()) codes.insert(q.value(0).toInt(), q.value(1).toString().trimmed());
        q.close();
    }
    QHash<int, QString> tasks;
    {
        DataSet& z = slwB_.qryPB_SL_ZADANIA;
        if (z.Active()) {
            const int fId = z.FieldByName("ID_ZADANIA").Index(), fKod = z.FieldByName("KOD_Z").Index();
            for (int r = 0; r < z.RecordCount(); ++r) tasks.insert(z.ValueAt(r, fId).toInt(), z.ValueAt(r, fKod).toString());
        }
    }
    // Both tables have the same fields.
    DataSet& t = memHarmJPoz;
    const int fKod = t.FieldByName("KOD_JB").Index();
    const int fSum = t.FieldByName("SUM").Index();
    const int fTask = t.FieldByName("KOD_ZADANIA").Index();
    const int fHarm = t.FieldByName("ID_HARM").Index(), fJedn = t.FieldByName("ID_JEDN").Index(),
              fW = t.FieldByName("WARTOSC").Index(), fFlow = t.FieldByName("PRZEPLYW").Index();
    const int fKey[kKeyCount] = {-1, t.FieldByName("DZIAL").Index(), t.FieldByName("ROZDZ").Index(),
                                 t.FieldByName("PAR").Index(), t.FieldByName("PAR4").Index(),
                                 t.FieldByName("ID_ZADANIA").Index()};
    std::array<int, kMonths> fM{};
    for (int i = 0; i < kMonths; ++i) fM[i] = t.FieldByName(mName(i)).Index();
    auto amounts = [&](std::vector<QVariant>& v, std::int64_t wartosc, const std::array<std::int64_t, kMonths>& months) {
        v[size_t(fW)] = QVariant::fromValue(Decimal(wartosc, kAmountScale));
        std::int64_t total = 0;
        for (int i = 0; i < kMonths; ++i) {
            v[size_t(fM[i])] = QVariant::fromValue(Decimal(months[i], kAmountScale));
            total += months[i];
        }
        v[size_t(fSum)] = QVariant::fromValue(Decimal(total, kAmountScale));
    };

    // The unit rows go into their table as the statement gives them. The organ's rows are made
    // while they come, packed as the table keeps them: a row per key, its key and task code as in
    // the key's first unit row, its flow as in the last one. Equal keys come in runs; a run is
    // summed as it comes and written when the key changes, into the key's row made by an earlier
    // run where there is one (codes the server tells apart but the key does not, such as a
    // trailing tab, need not be neighbours).
    data::PackedRows organRows(t.FieldCount());
    memHarmJPoz.SetFiltered(false);
    memHarmOPoz.SetFiltered(false);
    {
        db::Statement q(conn, sql);
        q.bind(s("ID"), organ);
        q.bind(s("ADOPTED"), adopted ? 1 : 0);
        q.execute();
        auto units4 = [&q](int column) { return q.isNull(column) ? std::int64_t(0) : std::int64_t(q.intValue(column)); };
        TKeyNumbers keyOf;
        std::string bytes, last;
        bool running = false;
        std::array<QVariant, kKeyCount> keyValues;  // of the current run (equal bytes decode alike)
        // The run: the organ row it adds to (-1: a new one), its sums, its first row's key
        // values and task code, and its last row's flow.
        std::int64_t runInto = -1;
        std::int64_t runWartosc = 0;
        std::array<std::int64_t, kMonths> runMonths{};
        std::vector<QVariant> runRow(size_t(t.FieldCount()));
        QVariant runFlow;
        const QString organUnit = QString::number(-1);
        auto endRun = [&] {
            if (!running) return;
            if (runInto < 0) {
                runRow[size_t(fHarm)] = -1;
                runRow[size_t(fJedn)] = organUnit;
                amounts(runRow, runWartosc, runMonths);
                runRow[size_t(fFlow)] = runFlow;
                organRows.add(runRow);
                return;
            }
            const size_t row = size_t(runInto);
            auto units = [&](int field) { return organRows.get(row, field).value<Decimal>().units(); };
            std::int64_t wartosc = units(fW) + runWartosc;
            std::array<std::int64_t, kMonths> months{};
            for (int i = 0; i < kMonths; ++i) months[i] = units(fM[i]) + runMonths[i];
            std::vector<QVariant> v(size_t(t.FieldCount()));
            amounts(v, wartosc, months);
            organRows.set(row, fW, v[size_t(fW)]);
            for (int i = 0; i < kMonths; ++i) organRows.set(row, fM[i], v[size_t(fM[i])]);
            organRows.set(row, fSum, v[size_t(fSum)]);
            organRows.set(row, fFlow, runFlow);
        };
        QHash<int, QString> unitText;  // ID_JEDN, written once per unit
        QString flowText;
        std::string flowBytes;  // the bytes flowText was made of
        bool flowMade = false;
        memHarmJPoz.LoadRows([&](std::vector<QVariant>& v) {
            if (!q.next()) {
                endRun();
                return false;
            }
            bytes.clear();
            for (int k = 0; k < kKeyCount; ++k)
                if (named[k]) appendKeyPart(bytes, q, keyColumn[size_t(k)], k == cZadanie);
            const bool runStarts = !running || bytes != last;
            if (runStarts) {
                endRun();
                running = true;
                last = bytes;
                for (int k = 0; k < kKeyCount; ++k)
                    if (named[k]) keyValues[k] = keyValue(q, keyColumn[size_t(k)], k == cZadanie);
                runInto = keyOf.findOrAdd(bytes);
                runWartosc = 0;
                runMonths.fill(0);
            }
            const int idJb = int(q.intValue(unitColumn));
            v[size_t(fHarm)] = int(q.intValue(harmColumn));
            auto text = unitText.find(idJb);
            if (text == unitText.end()) text = unitText.insert(idJb, QString::number(idJb));
            v[size_t(fJedn)] = *text;
            if (idJb > 0) v[size_t(fKod)] = codes.value(idJb);
            for (int k = 1; k < kKeyCount; ++k)
                if (named[k] && !q.isNull(valueColumn[size_t(k)])) v[size_t(fKey[k])] = keyValues[k];
            if (named[cZadanie] && !q.isNull(valueColumn[cZadanie])) v[size_t(fTask)] = tasks.value(keyValues[cZadanie].toInt());
            const std::int64_t wartosc = units4(amountColumn);
            std::array<std::int64_t, kMonths> months{};
            for (int i = 0; i < kMonths; ++i) months[i] = units4(amountColumn + 1 + i);
            amounts(v, wartosc, months);
            runWartosc += wartosc;
            for (int i = 0; i < kMonths; ++i) runMonths[i] += months[i];
            if (runStarts) {
                std::fill(runRow.begin(), runRow.end(), QVariant());
                for (int k = 1; k < kKeyCount; ++k) runRow[size_t(fKey[k])] = v[size_t(fKey[k])];
                runRow[size_t(fTask)] = v[size_t(fTask)];
            }
            if (!q.isNull(flowColumn)) {
                const QByteArrayView flow = q.textBytes(flowColumn);
                if (!flowMade || QByteArrayView(flowBytes) != flow) {
                    flowMade = true;
                    flowBytes.assign(flow.data(), size_t(flow.size()));
                    flowText = trimmed(text::decodeWin1250(flow.data(), flow.size()));
                }
                v[size_t(fFlow)] = flowText;
                runFlow = flowText;
            } else {
                runFlow = QVariant();
            }
            return true;
        });
        q.close();
    }
    memHarmOPoz.LoadRows(std::move(organRows));
    memHarmJPoz.SetFiltered(true);
    memHarmOPoz.SetFiltered(true);
    memHarmJPoz.First();
    memHarmOPoz.First();
}

void TdtmHarmO::OpenPrevLines()
{
    qryPrevJPoz.Close();
    qryPrevJPoz.SetParam(s("ROKB"), rokb_);
    qryPrevJPoz.SetParam(s("DATA_UOD"), dataUod_);
    qryPrevJPoz.Open();
}

// ---- adoption ----------------------------------------------------------------------------------

bool TdtmHarmO::AdoptVisible() { return !rights_ || rights_->GetRightLevel(kHarmOAdoptShownRight) != core::rlNone; }

bool TdtmHarmO::AdoptEnabled()
{
    readResolution();
    if (resolutionStatus_ != 9 || statusH_ == 9) return false;
    return rights_ && rights_->GetRightLevel(kHarmOAdoptRight) == core::rlYes;
}

TdtmHarmO::TAdoptResult TdtmHarmO::AdoptSchedule()
{
    ui::DialogService& d = ui::dialogs();
    db::Connection& conn = slwB_.DB();
    readResolution();
    TAdoptResult result;
    int id = 0;
    try {
        const QVariant v = conn.scalar(s("SELECT IDSPRAW FROM PB_BUDZET_O WHERE ID_UCHWALY = :U AND STATUS = 9 ORDER BY WERSJA DESC"),
                                       {{s("U"), resolutionId_}});
        conn.commit();
        id = v.isNull() ? 0 : v.toInt();
    } catch (const db::DbError& e) {
        conn.rollback();
        d.error(e.text());
        return result;
    }
    if (id <= 0) {
        d.error(kNoAdoptedOrganVersion);
        return result;
    }
    if (!d.confirmIrreversible(kAskAdoptSchedule)) return result;
    const std::vector<ui::Button> yesNoIgnore{ui::Button::Yes, ui::Button::No, ui::Button::Ignore};
    try {
        for (const auto& [missing, question] :
             {std::pair{&HarmStatMissingSchedules, kMissingSchedulesQuestion}, std::pair{&HarmStatMissingFinal, kMissingFinalQuestion}}) {
            if (!missing(conn, id, rights_)) continue;
            conn.commit();
            // "Ignoruj" adopts: Enter must not.
            const ui::Button b = d.ask(ui::DialogKind::Error, question, yesNoIgnore, ui::Button::No);
            result.close = true;
            if (b == ui::Button::Yes) ShowHarmStat(conn, id, rights_);
            if (b != ui::Button::Ignore) return result;
        }
        conn.commit();
    } catch (const db::DbError& e) {
        conn.rollback();
        d.error(e.text());
        return result;
    }
    result.adopted = adopt(id);
    return result;
}

bool TdtmHarmO::adopt(int idSpraw)
{
    db::Connection& conn = slwB_.DB();
    try {
        conn.execute(s("UPDATE PB_HARM_J SET STATUS = 9, LASTMODIFY = :D, LASTOPERMOD = :OPER WHERE STATUS = 0"
                       " AND ID_BUDZET_J IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :N)"),
                     {{s("N"), idSpraw}, {s("D"), QDate::currentDate()}, {s("OPER"), main_.UserId}});
        conn.execute(s("UPDATE PB_HARM_J SET STATUS = 10, LASTMODIFY = :D, LASTOPERMOD = :OPER WHERE STATUS <> 9 AND STATUS <> 10"
                       " AND ID_BUDZET_J IN (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :U)"),
                     {{s("U"), resolutionId_}, {s("D"), QDate::currentDate()}, {s("OPER"), main_.UserId}});
        conn.execute(s("UPDATE PB_UCHWALY_N SET STATUS_H = 9, LASTMODIFY = :AT, LASTOPERMOD = :OPER WHERE ID_UCHWALY = :U"),
                     {{s("U"), resolutionId_}, {s("AT"), QDateTime::currentDateTime()}, {s("OPER"), main_.UserId}});
        conn.commit();
    } catch (const db::DbError& e) {
        conn.rollback();
        if (e.is(db::ErrorKind::LockConflict) && !e.is(db::ErrorKind::UniqueViolation))
            ui::dialogs().warning(core::kLockMessage);
        else
            ui::dialogs().error(e.text());
        return false;
    }
    statusH_ = 9;
    try {
        data::RefreshDataSet(main_.qryUchwaly, s("ID_UCHWALY"));
    } catch (const std::exception&) {
        // the resolution list shows the change at its next read
    }
    return true;
}

}  // namespace tarvo::execution
