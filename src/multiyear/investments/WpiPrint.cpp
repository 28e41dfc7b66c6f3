/*
 * Reads the investment plan from the database and puts report lines into memory tables that a
 * report template then draws. Two paths exist: ReadWpiReport collects one line per task or
 * programme and year, which TWpiReport copies into frxRaport while it is being constructed,
 * whereas TWpiUndertakingsReport sets up an empty MemRZ_1 and gets its rows later through Fill.
 * Both reports answer template variables through WpiReportVariable and load their template through
 * the same helper. Field lists and row values are matched by position, so the two must change
 * together.
 */
#include "multiyear/investments/WpiPrint.h"

#include "dictionaries/tasks/TaskRowsSql.h"
#include "multiyear/investments/dtmWPI.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/report/ReportError.h"
#include "platform/text/Rtf.h"

#include <map>

#include <QDir>
#include <QRegularExpression>

namespace tarvo::multiyear {

using data::FieldDef;
using data::FieldType;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

Decimal zero() { return Decimal(0, 2); }

// Null becomes 0.00 and a Decimal passes through with the scale it has; other types go through
// double and are rounded half-even to two places. A sum over no amounts therefore needs no check
// by the caller.
Decimal decimalOf(const QVariant& v)
{
    if (v.isNull()) return zero();
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>();
    return Decimal::fromDoubleHalfEven(v.toDouble(), 2);
}

// A row of PB_ZADANIA_K (alias k) that plans the task's outlays: a limit of a resolution from the
// budget year on.
const QString kPlanRow = QStringLiteral("k.ROK >= :ROK and k.ID_UCHWALY > 0 and k.IDD = 0 and k.RODZAJ in ('P', 'Z')");
// The task versions of the plan (alias z).
const QString kPlanTasks = QStringLiteral(
    "z.STATUS_WPI = 1 and z.ID_ZHIST = (select max(z2.ID_ZHIST) from PB_ZADANIA z2 where z2.ID_ZADANIA = z.ID_ZADANIA)");

// Stacks the two years around a dash on separate lines: 2008 and 2010 give "2008", "-", "2010". An
// invalid date leaves its own line empty, but the dash stays.
QString yearsOf(const QDate& od, const QDate& to)
{
    return (od.isValid() ? QString::number(od.year()) : QString()) + QStringLiteral("\n-\n") +
           (to.isValid() ? QString::number(to.year()) : QString());
}

// Runs one query to its end and hands the statement to fn once per row. ReadWpiReport passes the
// same parameter map to queries that do not mention :ROK, so it relies on bindAll accepting names
// the SQL lacks.
template <typename Fn>
void each(db::Connection& db, const QString& sql, const QVariantMap& params, Fn fn)
{
    db::Statement st(db, sql);
    st.bindAll(params);
    st.execute();
    while (st.next()) fn(st);
}

}  // namespace

std::vector<TWpiReportRow> ReadWpiReport(db::Connection& db, const TWpiReportQuery& q)
{
    const QString rokB = QString::number(q.rok);
    QVariantMap p{{s("ROK"), rokB}};
    // Conditions added here name only alias z and constants or bound values, so the finished
    // fragment can be appended to each query below that reads PB_ZADANIA z, even inside the exists
    // subquery. A condition on another alias would break some of them.
    QString where = QStringLiteral(" where ") + kPlanTasks;
    // The filter bar's choices, bound.
    if (q.tylkoBiezacy) {
        where += s(" and cast(:DZIS as date) between z.DATA_OD and z.DATA_DO");
        p.insert(s("DZIS"), q.today);
    }
    // With and no current programme behaves differently per report. The programme report skips
    // this test and takes all programmes through the ID_PROG > 0 condition below; the task report
    // binds -1 instead of 0, so tasks stored with ID_PROG 0 are not picked up.
    if (q.prog == TProgChoice::With && (!q.programy || q.idProg)) {
        where += s(" and z.ID_PROG = :ID_PROG");
        p.insert(s("ID_PROG"), q.idProg ? q.idProg : -1);
    } else if (q.prog == TProgChoice::Without) {
        where += s(" and (z.ID_PROG is null or z.ID_PROG = 0)");
    }
    if (!q.idJb.isNull()) {
        where += s(" and z.ID_JB = :ID_JB");
        p.insert(s("ID_JB"), q.idJb);
    }
    // Together with the choice Without this contradicts the condition above, so that combination
    // selects no task and the programme report comes out empty.
    if (q.programy) where += s(" and z.ID_PROG > 0");
    // Left joins keep a task that has no row in PB_ZADANIA_K, so it still gets a line in the
    // report.
    const QString rows = s(" left join PB_ZADANIA_K k on k.ID_ZADANIA = z.ID_ZADANIA left join PB_S_ZRFIN zf on zf.ID_ZRFIN = k.ID_ZF");
    // Rows that are not plan rows, including the empty side of the left join, collapse into one
    // group: budget year, no source, name 'zzzz', amount 0. With :ROK 2010, a task having a 'P'
    // plan row of 500 for 2010 and a 'U' row of 700 for 2009 yields two groups for 2010: its
    // source with 500, and 'zzzz' with 0.
    const QString amounts = s("case when %1 then k.ROK else :ROK end, case when %1 then zf.ID_ZRFIN end,"
                              " case when %1 then zf.SKROT else 'zzzz' end, sum(case when %1 then cast(k.KWOTA as numeric(18,2)) else 0 end)")
                                .arg(kPlanRow);

    // The heads: a task (its unit, programme, goal) or a programme (its description, the sum of its
    // tasks' estimates), and the costs incurred before the budget year.
    struct Head {
        QString text, nazwaJb, lata;
        int idJb = 0;
        Decimal wartoscK = zero(), naklady = zero();
        QString klasB;
    };
    // Keyed by programme id or task id, matching the first column that `key` selects. Only the
    // head queries create entries; the later ones use find, so an id without a head is ignored
    // instead of producing a line with no text.
    std::map<int, Head> heads;
    const QString key = q.programy ? s("z.ID_PROG") : s("z.ID_ZADANIA");
    if (q.programy) {
        // The exists test admits a programme only if at least one of its tasks passes the filter.
        each(db, s("select pr.ID_PROG, pr.NAZWA, pr.KOD, pr.DATA_OD, pr.DATA_DO, pr.OPIS from PB_S_PROGRAMY_WPI pr"
                   " where exists (select 1 from PB_ZADANIA z") + where + s(" and z.ID_PROG = pr.ID_PROG)"),
             p, [&](db::Statement& st) {
                 Head& h = heads[st.value(0).toInt()];
                 h.text = st.value(1).toString().trimmed() + s("\n\nKod programu:\n") + st.value(2).toString().trimmed() + s("\n\nOpis::\n") +
                          text::memoPlainText(st.value(5).toString()).trimmed();
                 h.lata = yearsOf(st.value(3).toDate(), st.value(4).toDate());
             });
        // The estimate and (below) the costs of the programme's tasks the filter lets through: the
        // ones whose amounts the line shows.
        each(db, s("select z.ID_PROG, sum(cast(z.WARTOSC_K as numeric(18,2))) from PB_ZADANIA z") + where + s(" group by 1"),
             p, [&](db::Statement& st) {
                 if (auto h = heads.find(st.value(0).toInt()); h != heads.end()) h->second.wartoscK = decimalOf(st.value(1));
             });
    } else {
        // The inner join on PB_S_JB means a task whose unit is not found there gets no head, and
        // so no line. The programme is left-joined, because a task may have none.
        each(db, s("select z.ID_ZADANIA, z.NAZWA, z.KOD_Z, z.CEL, pr.NAZWA, z.ID_JB, jb.NAZWA, z.DATA_OD, z.DATA_DO,"
                   " cast(z.WARTOSC_K as numeric(18,2)) from PB_ZADANIA z join PB_S_JB jb on jb.ID_JB = z.ID_JB"
                   " left join PB_S_PROGRAMY_WPI pr on pr.ID_PROG = z.ID_PROG") + where,
             p, [&](db::Statement& st) {
                 Head& h = heads[st.value(0).toInt()];
                 h.text = st.value(1).toString().trimmed() + s("\n\nKod zadania:\n") + st.value(2).toString().trimmed() + s("\n\nCel:\n") +
                          text::memoPlainText(st.value(3).toString()).trimmed() + s("\n\nProgram WPI:\n") + st.value(4).toString().trimmed();
                 h.idJb = st.value(5).toInt();
                 h.nazwaJb = st.value(6).toString().trimmed();
                 h.lata = yearsOf(st.value(7).toDate(), st.value(8).toDate());
                 h.wartoscK = decimalOf(st.value(9));
             });
        // Only the task report gathers classification lines. Grouping by all five selected columns
        // acts as a distinct, so a position that several unit plans share is listed once.
        if (q.klasB)
            // The positions of every unit plan of the year that plans the task: a task moved to
            // another unit from a date keeps the lines its former unit planned it under.
            each(db, s("select z.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4 from PB_ZADANIA z"
                       " join PB_BUDZET_J_POZ p on p.ID_ZADANIA = z.ID_ZADANIA"
                       " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW") +
                         where +
                         s(" and bj.ROK = :ROK and ") + CountedUnitPlan(s("bj")) +
                         s(" and exists (select 1 from PB_ZADANIA_K k where k.ID_ZADANIA = p.ID_ZADANIA"
                           " and k.IDD = p.IDD) group by 1, 2, 3, 4, 5 order by 1, 2, 3, 4, 5"),
                 p, [&](db::Statement& st) {
                     if (auto h = heads.find(st.value(0).toInt()); h != heads.end())
                         h->second.klasB += QStringList{st.value(1).toString().trimmed(), st.value(2).toString().trimmed(),
                                                        st.value(3).toString().trimmed(), st.value(4).toString().trimmed()}
                                                .join(QLatin1Char(' ')) +
                                            QLatin1Char('\n');
                 });
    }
    // Costs incurred are the 'U' rows of years before the budget year, summed per head. A head
    // without such rows keeps its initial 0.00.
    each(db, s("select ") + key + s(", sum(cast(k.KWOTA as numeric(18,2))) from PB_ZADANIA z join PB_ZADANIA_K k on k.ID_ZADANIA = z.ID_ZADANIA") +
                 where + s(" and ") + dictionaries::EveryTasksOwnRows(s("k")) +
                 s(" and k.RODZAJ = 'U' and k.ROK < :ROK group by 1"),
         p, [&](db::Statement& st) {
             if (auto h = heads.find(st.value(0).toInt()); h != heads.end()) h->second.naklady = decimalOf(st.value(1));
         });
    // The lines: a head in a year, its sources one under another.
    const QString picture = q.grosze ? s("### ### ### ### ##0.00") : s("### ### ### ### ##0");
    // The map fixes the final order, by id and then by year text. The query's order by still
    // matters, since it decides the order of the sources inside one line.
    std::map<std::pair<int, QString>, TWpiReportRow> lines;
    each(db, s("select ") + key + s(", ") + amounts + s(" from PB_ZADANIA z") + rows + where + s(" group by 1, 2, 3, 4 order by 1, 2, 4"), p,
         [&](db::Statement& st) {
             const int id = st.value(0).toInt();
             const auto h = heads.find(id);
             if (h == heads.end()) return;
             const QString rok = st.value(1).toString().trimmed();
             TWpiReportRow& line = lines[{id, rok}];
             // An id of 0 marks a line the map has just created, so the head's data is copied on
             // the first source of that year and later sources only add to it.
             if (!line.id) {
                 line.id = id;
                 line.rok = rok;
                 line.cZadanie = h->second.text;
                 line.nazwaJb = h->second.nazwaJb;
                 line.cLataR = h->second.lata;
                 line.cRok = s("Planowane nakłady\nna ") + rok + s(" r.");
                 line.wartoscK = h->second.wartoscK;
                 line.cPoniesione = h->second.naklady;
                 line.cKlasB = h->second.klasB;
             }
             const QString nazwaZf = st.value(3).toString().trimmed();
             // The check comes after the line has been created on purpose: a task with nothing
             // planned still prints in the budget year, with an empty source list and the amount
             // 0.00. Moving it up would drop such tasks.
             if (nazwaZf == QLatin1String("zzzz")) return;
             // A source's amount of the budget year is its plan row's alone: the unit plans that
             // spend it are the same money.
             const Decimal amount = decimalOf(st.value(4));
             // Two sources of 100.00 and 50.00 give two name-and-amount pairs in the text and
             // 150.00 in kwotaP.
             line.cZrfin += nazwaZf + s(":\n") + data::formatNumber(amount, picture) + QLatin1Char('\n');
             line.kwotaP += amount;
         });
    std::vector<TWpiReportRow> out;
    out.reserve(lines.size());
    for (auto& [k, line] : lines) out.push_back(std::move(line));
    return out;
}

// Matching ignores case. `zad` and `plan` are opposites taken from the one programme flag, and an
// unknown name leaves `value` untouched.
bool WpiReportVariable(const TWpiPrintOptions& o, const QString& name, QVariant& value)
{
    const QString n = name.toLower();
    if (n == QLatin1String("zad")) value = !o.programy;
    else if (n == QLatin1String("kb")) value = o.klasB;
    else if (n == QLatin1String("plan")) value = o.programy;
    else if (n == QLatin1String("dataw")) value = o.dataW;
    else if (n == QLatin1String("nrs")) value = o.nrS;
    else if (n == QLatin1String("grosze")) value = o.grosze;
    else if (n == QLatin1String("fsize")) value = o.fsize;
    else return false;
    return true;
}

QString UndertakingLineText(const QString& sNazwa, const QString& cKlasB)
{
    static const QRegularExpression markup(QStringLiteral("</?b>"), QRegularExpression::CaseInsensitiveOption);
    // Line ends are unified before the trailing ones are cut, otherwise a final "\r\n" would leave
    // its "\r" behind. "<b>Droga</b>\r\n" with the classification "600 60016\n" becomes "Droga", a
    // line break and "600 60016".
    QString text = QString(sNazwa).remove(markup).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    QString klas = cKlasB.trimmed();
    if (!klas.isEmpty()) text += QLatin1Char('\n') + klas;
    return text;
}

// Fields have to be added before the table is opened. Their order here is the order of the values
// array in Fill, which addresses columns by index, so a new field needs a value at the same place
// there.
TWpiUndertakingsReport::TWpiUndertakingsReport(const TWpiPrintOptions& o, const QString& rokB, const QDate& today)
{
    data::MemTable& t = MemRZ_1;
    const struct {
        const char* name;
        FieldType type;
        int size;
    } fields[] = {
        {"ID_JB", FieldType::Integer, 0},      {"ID", FieldType::Integer, 0},          {"KOD_ZRFIN", FieldType::String, 5},
        {"ID_PROG", FieldType::LargeInt, 0},   {"ROK", FieldType::String, 4},          {"NAZWA_ZF", FieldType::String, 120},
        {"DATA_OD", FieldType::Date, 0},       {"DATA_DO", FieldType::Date, 0},        {"NAZWA_Z", FieldType::String, 250},
        {"WARTOSC_K", FieldType::Decimal, 0},  {"KOD_Z", FieldType::String, 15},       {"NAZWA_JB", FieldType::String, 200},
        {"KWOTA_P", FieldType::Decimal, 0},    {"PRZEPLYW", FieldType::String, 1},     {"TYP_WPF", FieldType::Integer, 0},
        {"NAZWA_P", FieldType::String, 150},   {"ZR", FieldType::String, 20},          {"C_LATAR", FieldType::String, 30},
        {"C_ROK", FieldType::String, 50},      {"C_PONIESIONE", FieldType::Decimal, 0}, {"C_ZRFIN", FieldType::String, 250},
        {"C_ZADANIE", FieldType::String, 1000}, {"C_KLASB", FieldType::String, 250},   {"S_ZRODLO", FieldType::Integer, 0},
        {"S_NAZWA", FieldType::String, 1000},  {"S_IDGRPAR", FieldType::Integer, 0},   {"CEL", FieldType::Memo, 0},
        {"LIM", FieldType::Decimal, 0},
    };
    for (const auto& f : fields) {
        FieldDef d = FieldDef::data(QLatin1String(f.name), f.type, f.size);
        if (f.type == FieldType::Decimal) d.scale = 2;
        t.AddField(d);
    }
    t.Open();
    // The report gets the address of the member table while it is still empty; Fill adds the rows
    // afterwards. The table is declared before report_, so it is destroyed after it.
    report_.SetDataSet(QStringLiteral("MemRZ_1"), &t);
    // The options are captured by copy, because the caller's object may be gone when the report
    // asks for a variable.
    report_.OnGetValue = [o](const QString& name, QVariant& value) { return WpiReportVariable(o, name, value); };
    report_.SetVariable(QStringLiteral("rokB"), rokB);
    report_.SetVariable(QStringLiteral("dataDruku"), today);
    // QList::value yields a null variant for a missing argument, so a template that passes only
    // the name gets the text without classification lines.
    report_.AddFunction(QStringLiteral("Tekst_Wiersza"), [](const QString&, const QVariantList& args) -> QVariant {
        return UndertakingLineText(args.value(0).toString(), args.value(1).toString());
    });
}

// Empties the table first, so calling it again replaces the list instead of extending it. Rows go
// in as PrintOrder arranges them, not as they stand in `rows`.
void TWpiUndertakingsReport::Fill(const std::vector<TUndertakingRow>& rows)
{
    data::MemTable& t = MemRZ_1;
    t.EmptyTable();
    const auto money = [](const Decimal& d) { return QVariant::fromValue(d); };
    const auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    for (const TUndertakingRow* row : PrintOrder(rows)) {
        const TUndertakingRow& r = *row;
        t.Append();
        // One entry per field, in the constructor's order. The bare QVariant() entries hold the
        // places of PRZEPLYW, TYP_WPF, ZR and C_ZADANIE, which this list does not fill; removing
        // one would shift the values after it into the wrong columns.
        const QVariant values[] = {r.idJb,
                                   r.id,
                                   r.kodZrfin,
                                   r.idProg,
                                   r.rok,
                                   r.nazwaZf,
                                   date(r.dataOd),
                                   date(r.dataDo),
                                   r.nazwaZ,
                                   money(r.wartoscK),
                                   r.kodZ,
                                   r.nazwaJb,
                                   r.kwotaP ? money(*r.kwotaP) : QVariant(),
                                   QVariant(),
                                   QVariant(),
                                   r.nazwaP,
                                   QVariant(),
                                   r.cLataR,
                                   r.cRok,
                                   money(r.cPoniesione),
                                   r.cZrfin,
                                   QVariant(),
                                   r.cKlasB,
                                   r.sZrodlo,
                                   r.sNazwa,
                                   r.sIdGrpar,
                                   r.cel,
                                   money(r.lim)};
        // Null values are skipped, so a missing date or a row without kwotaP leaves its field
        // unset instead of showing a zero.
        for (int i = 0; i < int(std::size(values)); ++i)
            if (!values[i].isNull()) t.FieldAt(i).SetValue(values[i]);
        t.Post();
    }
    t.First();
}

namespace {

// A template that is not found and one that fails to load end in the same error. It names the path
// built from the folder and the expected name, not the file that was found.
void loadTemplate(report::Report& r, const QString& frmPath, const QString& name)
{
    const QString file = report::findFileNoCase(frmPath, name);
    if (file.isEmpty() || !r.LoadFromFile(file)) throw report::ReportError(s("Brak szablonu wydruku: %1").arg(QDir(frmPath).filePath(name)));
}

}  // namespace

void TWpiUndertakingsReport::Load(const QString& frmPath) { loadTemplate(report_, frmPath, kWpi1Template); }

// Unlike the undertakings report, this one is filled on construction and has no way to refill, so
// a new set of rows needs a new object. The values array below follows the order of the AddField
// calls: seven texts, the id, three amounts.
TWpiReport::TWpiReport(const std::vector<TWpiReportRow>& rows, const TWpiPrintOptions& o, const QString& rokB, const QDate& today)
{
    data::MemTable& t = frxRaport;
    for (const char* f : {"C_ZADANIE", "NAZWA_JB", "C_LATAR", "C_ROK", "C_ZRFIN", "C_KLASB", "ROK"})
        t.AddField(FieldDef::data(QLatin1String(f), FieldType::String, 2000));
    t.AddField(FieldDef::data(QStringLiteral("ID"), FieldType::Integer));
    for (const char* f : {"WARTOSC_K", "C_PONIESIONE", "KWOTA_P"}) {
        FieldDef d = FieldDef::data(QLatin1String(f), FieldType::Decimal);
        d.scale = 2;
        t.AddField(d);
    }
    t.Open();
    for (const TWpiReportRow& r : rows) {
        t.Append();
        const QVariant values[] = {r.cZadanie, r.nazwaJb, r.cLataR, r.cRok, r.cZrfin, r.cKlasB, r.rok, r.id,
                                   QVariant::fromValue(r.wartoscK), QVariant::fromValue(r.cPoniesione), QVariant::fromValue(r.kwotaP)};
        for (int i = 0; i < int(std::size(values)); ++i) t.FieldAt(i).SetValue(values[i]);
        t.Post();
    }
    t.First();
    report_.SetDataSet(QStringLiteral("frxRaport"), &t);
    report_.OnGetValue = [o](const QString& name, QVariant& value) { return WpiReportVariable(o, name, value); };
    report_.SetVariable(QStringLiteral("rokB"), rokB);
    report_.SetVariable(QStringLiteral("dataDruku"), today);
}

void TWpiReport::Load(const QString& frmPath) { loadTemplate(report_, frmPath, kWpiTemplate); }

}  // namespace tarvo::multiyear
