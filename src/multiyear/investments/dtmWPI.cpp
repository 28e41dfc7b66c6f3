/*
 * Supplies a planning window with the tasks of one budget year, their costs, limits, unit-plan
 * amounts and contracts, in one of two modes chosen by the year. AcquireInstance builds the shared
 * module: the constructor reads the year, mode and current resolution (R in the comments below),
 * writes the SQL of the read-only queries from them, and Open then runs these. Queries that sum
 * over many tasks or contracts fill hashes by id in RebuildTotals, and the calculated fields of
 * both lists read those hashes instead of asking the server row by row. Detail queries follow the
 * current row of their list. SetContractsView swaps the dataset pointers between tasks and
 * contracts, so users of the pointers need not know which is shown.
 */
#include "multiyear/investments/dtmWPI.h"

#include "core/SharedModule.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/tasks/frmZadania.h"

#include <QSet>
#include <stdexcept>

namespace tarvo::multiyear {

using data::DataSet;
using data::FieldDef;
using data::FieldType;

namespace {

// AcquireInstance calls these callbacks when it builds the module, so the context has to be set
// before the first acquisition; without a main module callback that acquisition throws.
TWpiContext g_context;
core::TSharedModule<TdtmWPI> g_module{QStringLiteral("dtmWPI")};

const QString kAmountFormat = QStringLiteral("### ### ### ### ##0.00");

// A limit table's rows of the mode, the budget year on, as at R: alias k.
QString asAtFrom(const QString& table, const QString& extra)
{
    // The group table keeps its amount in WARTOSC and the task table in KWOTA, so the column is
    // chosen by table name; a further table with another amount column needs its own case here.
    const TAsAtFragment f = AsAtResolution(QStringLiteral("k"), table == QLatin1String("PB_GRPAR_WPF") ? QStringLiteral("WARTOSC")
                                                                                                       : QStringLiteral("KWOTA"));
    // The text ends inside the where clause: extra must be empty or start with " and", and callers
    // append their own " and ..." and "group by" parts. The parameters it names are set by
    // bindContext.
    return QStringLiteral(" from %1 k where k.ROK >= :ROK and %2%3").arg(table, f.condition, extra);
}

// The alias k must be the one asAtFrom gives the table, since the two texts are joined into one
// statement.
QString asAtSums() { return AsAtResolution(QStringLiteral("k"), QStringLiteral("KWOTA")).sums; }
QString asAtGroupSums() { return AsAtResolution(QStringLiteral("k"), QStringLiteral("WARTOSC")).sums; }

// The sums over every task group by an expression of the key (ID_ZADANIA + 0): the server then sorts
// the rows its conditions found rather than walking the whole key of PB_ZADANIA_K in its order.
// The financing-source limits of the module: multi-year rows (IDD 0) that change a limit.
const QString kLimitRows = QStringLiteral(" and k.IDD = 0 and k.RODZAJ in ('P', 'Z')");
// Costs incurred: multi-year rows of kind U before the budget year.
const QString kCostRows = QStringLiteral(" from PB_ZADANIA_K k where k.IDD = 0 and k.RODZAJ = 'U' and k.ROK < :ROK");

// The mode's condition on a task version (alias zad).
QString modeCondition(TWpiMode mode)
{
    // The text refers to alias zad, so a statement using it has to give PB_ZADANIA that alias.
    return mode == TWpiMode::Wpf ? QStringLiteral("zad.TYP_WPF is not null") : QStringLiteral("zad.STATUS_WPI = 1");
}

// The task's version that the other datasets read: its highest ID_ZHIST.
const QString kLatestVersion =
    QStringLiteral("zad.ID_ZHIST = (select max(z2.ID_ZHIST) from PB_ZADANIA z2 where z2.ID_ZADANIA = zad.ID_ZADANIA)");

QString taskListSql(TWpiMode mode)
{
    // A pending version carries its resolution's number negated: -57 is a proposal under
    // resolution 57. A task may give two rows, its approved version and its proposal, and the
    // descending order on ID_UCHWALY puts the approved one first. With two proposals under
    // resolutions of the same year the count is 2 and neither is listed. The programme filter,
    // with its parameters :ALL_PROG and :ID_PROG, exists in Wpi mode alone.
    return QStringLiteral(
               "select zad.ID_UCHWALY, zad.ID_ZADANIA, zad.ID_ZHIST, zad.ID_JB, jb.KOD_JB, zad.KOD_Z, zad.NAZWA, zad.DATA_OD,"
               " zad.DATA_DO, cast(zad.WARTOSC_K as numeric(18,2)) as WARTOSC_K, zad.OPIS, zad.ID_PROG, zad.TYP_WPF, zad.PRZEPLYW"
               " from PB_ZADANIA zad left join PB_S_JB jb on jb.ID_JB = zad.ID_JB"
               " where %1%2 and ("
               // the latest approved version
               "(zad.ID_UCHWALY > -1 and zad.ID_ZHIST = (select max(z2.ID_ZHIST) from PB_ZADANIA z2"
               " where z2.ID_ZADANIA = zad.ID_ZADANIA and z2.ID_UCHWALY > -1))"
               // a single pending proposal under a resolution of the year
               " or (zad.ID_UCHWALY < 0 and exists (select 1 from PB_UCHWALY u where u.ID_UCHWALY = -zad.ID_UCHWALY and u.ROKB = :ROKB)"
               " and 1 = (select count(*) from PB_ZADANIA z3 join PB_UCHWALY u3 on u3.ID_UCHWALY = -z3.ID_UCHWALY"
               " where z3.ID_ZADANIA = zad.ID_ZADANIA and u3.ROKB = :ROKB)))"
               " order by zad.KOD_Z, zad.ID_UCHWALY desc")
        .arg(modeCondition(mode), mode == TWpiMode::Wpi ? QStringLiteral(" and (:ALL_PROG = 1 or zad.ID_PROG = :ID_PROG)") : QString());
}

// The unit plans' financing rows of the mode's tasks, driven from the tasks (their rows are found
// by the key's leading ID_ZADANIA). A task's amounts are those of every unit plan of the year that
// plans it, whichever unit: a task moved to another unit from a date keeps what its former unit
// planned for it.
QString budgetSql(TWpiMode mode, bool perTask)
{
    // By task and source. In the forecast the rows of every task whose latest version under a
    // resolution is of a WPF type are read too (the undertakings list sums them by source); MODULE
    // tells the rows of the module's own tasks, which alone make its totals.
    if (!perTask)
        return QStringLiteral(
                   "select k.ID_ZADANIA + 0 as ID_ZADANIA, k.ID_ZF + 0 as ID_ZF,"
                   " case when %1 then 1 else 0 end as MODULE, sum(cast(k.KWOTA as numeric(18,2))) as SUMA"
                   " from PB_ZADANIA zad join PB_ZADANIA_K k on k.ID_ZADANIA = zad.ID_ZADANIA"
                   " join PB_BUDZET_J_POZ p on p.IDD = k.IDD and p.ID_ZADANIA = k.ID_ZADANIA"
                   " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW"
                   " where %2 and (%1%3) and bj.ROK = :ROK and %4 group by 1, 2, 3")
            .arg(modeCondition(mode), kLatestVersion,
                 mode == TWpiMode::Wpf ? QStringLiteral(" or exists (select 1 from PB_ZADANIA za where za.ID_ZADANIA = zad.ID_ZADANIA"
                                                        " and za.TYP_WPF is not null and za.ID_UCHWALY >= 0 and za.ID_ZHIST ="
                                                        " (select max(z2.ID_ZHIST) from PB_ZADANIA z2 where z2.ID_ZADANIA = zad.ID_ZADANIA"
                                                        " and z2.ID_UCHWALY >= 0))")
                                       : QString(),
                 CountedUnitPlan(QStringLiteral("bj")));
    // One task's rows: its own financing rows of the budget year (the key's ID_ZADANIA and ROKB,
    // the budget year of the plan a row belongs to) to their positions and plans by key; without
    // the budget year the engine reads the task's rows of every year and every plan. Whether the
    // task's latest version belongs to the module is asked of the task by its parameter, so that
    // the engine answers it once rather than for every financing row.
    return QStringLiteral(
               "select k.ID_ZADANIA, k.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, sum(cast(k.KWOTA as numeric(18,2))) as SUMA"
               " from PB_ZADANIA_K k join PB_BUDZET_J_POZ p on p.IDD = k.IDD and p.ID_ZADANIA = k.ID_ZADANIA"
               " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW"
               " join PB_S_ZRFIN zf on zf.ID_ZRFIN = k.ID_ZF"
               " where k.ID_ZADANIA = :ID_ZADANIA and k.ROKB = :ROK and bj.ROK = :ROK and %2"
               " and exists (select 1 from PB_ZADANIA zad where zad.ID_ZADANIA = :ID_ZADANIA and %1 and zad.ID_ZHIST ="
               " (select max(z2.ID_ZHIST) from PB_ZADANIA z2 where z2.ID_ZADANIA = :ID_ZADANIA))"
               " group by k.ID_ZADANIA, k.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA order by zf.KOD_ZRFIN")
        .arg(modeCondition(mode), CountedUnitPlan(QStringLiteral("bj")));
}

// A missing column and a null both give 0, so a caller cannot tell them from a stored 0.
int intOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// An invalid QDate stands for a missing column or a null; bindContext and Open turn it back into a
// null parameter.
QDate dateOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && !f->IsNull() ? f->AsDate() : QDate();
}

// A key of two ids (a source and a task).
qint64 pairKey(int first, int second) { return (qint64(first) << 32) | quint32(second); }

// The year is trimmed so that a blank-padded value from a text column and a bare one give the same
// key: "2025 " and "2025" with source 14 both become "2025/14".
QString changeKey(const QString& rok, int idZf) { return rok.trimmed() + QLatin1Char('/') + QString::number(idZf); }

// The value of a column of row `i` of a dataset, by the column's index.
Decimal decimalAt(const DataSet& ds, int row, int column)
{
    // A null counts as 0.00 and a Decimal is taken as it is. Any other numeric type goes through
    // double and is rounded half to even at two places, so the sums in the hashes keep a scale of
    // 2.
    const QVariant v = ds.ValueAt(row, column);
    if (v.isNull()) return Decimal(0, 2);
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>();
    return Decimal::fromDoubleHalfEven(v.toDouble(), 2);
}

// -1 means that the dataset has no such column. TTotals::read relies on this to accept datasets
// with and without ID_ZF and MODULE.
int columnOf(const DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f ? f->Index() : -1;
}


// ---- the accounting module's contracts ----

// A usable contract (alias a): kind 'U', not deleted, approved.
QString usableContract(const QString& a)
{
    // Both conditions are plain "exists" tests joined by "and", so the text can follow other
    // conditions without brackets and cannot multiply the contract's rows. The inner aliases sd
    // and st must not be the alias passed in.
    return QStringLiteral("exists (select 1 from FK_S_DOKUMENTY sd where sd.ID = %1.ID_S_DOKUMENTY and sd.KOD = 'U')"
                          " and exists (select 1 from FK_S_STATUSY st where st.ID = %1.STATUS and st.CZY_USUNIETY = 'N'"
                          " and st.CZY_ZATWIERDZONY = 'T')")
        .arg(a);
}
// These constants are built at program start in the order they stand here, and the texts below are
// concatenated from this one. Moved above it, they would read a string that is not yet
// constructed.
const QString kUsableContract = usableContract(QStringLiteral("d"));
const QString kDatedContract = CountedContract(QStringLiteral("d"));
// The year is made text because it is compared with :ROK, which is bound as text. For four-digit
// years text order equals number order, so "2024" < "2025" holds as expected.
const QString kTermYear = QStringLiteral("cast(extract(year from t.TERMIN) as varchar(4))");
// A contract's source amounts (z) by term (t) and posting (k).
const QString kContractSources = QStringLiteral(
    " from FK_DOKUMENTY d join FK_TERMINY t on t.ID_DOKUMENTY = d.ID join FK_DEKRETACJA k on k.ID_TERMINY = t.ID"
    " join FK_ZR_FIN z on z.ID_DEKRETACJA = k.ID left join PB_S_ZRFIN zf on zf.ID_ZRFIN = z.ID_ZR_FIN where ") + kUsableContract;
// A contract's postings (k) by term (t).
const QString kContractPostings =
    QStringLiteral(" from FK_DOKUMENTY d join FK_TERMINY t on t.ID_DOKUMENTY = d.ID join FK_DEKRETACJA k on k.ID_TERMINY = t.ID where ") +
    kUsableContract;
// A contract's postings on the paragraphs of each WPF group (g): a posting once under every group
// that holds its paragraph, whatever number of membership rows says so.
const QString kContractGroups = QStringLiteral(
    " from FK_DOKUMENTY d join FK_TERMINY t on t.ID_DOKUMENTY = d.ID join FK_DEKRETACJA k on k.ID_TERMINY = t.ID"
    " join PB_S_GRUPY_PAR_X g on g.WPF = 'T' and exists (select 1 from PB_GRUPY_PAR gp where gp.PAR = k.PAR and gp.ID_GRPAR = g.ID_GRPAR)"
    " where ") + kUsableContract;
// A posting whose paragraph some WPF group holds: the totals of the groups count it once, also
// where two groups hold its paragraph.
const QString kInWpfGroup = QStringLiteral(
    " and exists (select 1 from PB_GRUPY_PAR gp join PB_S_GRUPY_PAR_X g on g.ID_GRPAR = gp.ID_GRPAR where gp.PAR = k.PAR and g.WPF = 'T')");
// Each amount is cast to two decimals before it is summed, so the total equals the sum of the
// rounded rows, as in the task queries. This one needs alias z (source amounts).
const QString kSourceAmount = QStringLiteral("sum(cast(z.KWOTA as numeric(18,2)))");
// The same for alias k (postings). A posting can have several source rows, so the two expressions
// belong to different joins: this one over a join with the sources would count a posting once per
// source.
const QString kPostingAmount = QStringLiteral("sum(cast(k.KWOTA as numeric(18,2)))");
// The as-at columns of a contract amount: all of it before, nothing changed.
QString fixedSums(const QString& amount)
{
    // A contract has no changes by resolution, so before and after are the same amount and both
    // changes are 0. The column names equal those of AsAtResolution, which lets TTotals::read and
    // the dataset pointers treat contracts and tasks alike.
    return amount + QStringLiteral(" as PRZED, cast(0 as numeric(18,2)) as ZWIEKSZENIE, cast(0 as numeric(18,2)) as ZMNIEJSZENIE, ") + amount +
           QStringLiteral(" as PO");
}

}  // namespace

// Adds to the usable contract a positive ID_PIERWOTNY, a WPF type and a document date no later
// than :DATA_DOK. With a null :DATA_DOK the date comparison is never true, so no contract is
// counted.
QString CountedContract(const QString& a)
{
    return QStringLiteral("%1.ID_PIERWOTNY > 0 and %1.ID_S_TYPY_WPF is not null and %1.DATA_DOK <= :DATA_DOK and ").arg(a) + usableContract(a);
}

// A plan of status 9 counts. One of status 0 counts only while the same unit has no status 9 plan
// under the same resolution, so a unit with both is not added twice. The outer brackets keep the
// "or" together when the text is joined with "and"; alias cu9 is taken by the subquery.
QString CountedUnitPlan(const QString& a)
{
    return QStringLiteral("(%1.STATUS = 9 or (%1.STATUS = 0 and not exists (select 1 from PB_BUDZET_J cu9 where cu9.ID_UCHWALY = %1.ID_UCHWALY"
                          " and cu9.ID_JB = %1.ID_JB and cu9.STATUS = 9)))")
        .arg(a);
}

// Replaces the whole context, not single callbacks. A module already built keeps the values it was
// made with.
void SetWpiContext(TWpiContext context) { g_context = std::move(context); }

QString WpiFrmPath() { return g_context.frmPath ? g_context.frmPath() : QString(); }

TdtmWPI* dtmWPI() { return g_module.get(); }

// The one source of the pair: bindContext binds it as :TYPSPR1 and :TYPSPR2 and TypSprList writes
// it as text, so both forms select the same resolutions.
std::pair<QString, QString> ResolutionKindsOf(TWpiMode mode)
{
    return mode == TWpiMode::Wpf ? std::pair{QStringLiteral("PW"), QStringLiteral("KW")} : std::pair{QStringLiteral("PB"), QStringLiteral("KP")};
}

// Splits the amounts of rows alias a into those before resolution R and R's own increases and
// decreases. With earlier rows of 100.00 and 20.00 and R's rows of 30.00 and -10.00, PRZED is
// 120.00, ZWIEKSZENIE 30.00, ZMNIEJSZENIE 10.00 and PO 140.00. The sums are right only over rows
// that the condition has filtered, because the "before" part takes in whatever is not R's.
TAsAtFragment AsAtResolution(const QString& a, const QString& amount)
{
    const QString v = QStringLiteral("cast(%1.%2 as numeric(18,2))").arg(a, amount);
    // R's rows are recognised by the resolution's id and not by date, so another resolution of the
    // same date still counts as before R.
    const QString mine = QStringLiteral("%1.ID_UCHWALY = :IDUCHWALY").arg(a);
    TAsAtFragment f;
    const QString przed = QStringLiteral("sum(case when %1 then 0 else %2 end)").arg(mine, v);
    // Increases and decreases are summed apart and not netted: R's rows of 30.00 and -10.00 show
    // as 30.00 up and 10.00 down, not as 20.00 up. A zero row adds nothing to either.
    const QString zw = QStringLiteral("sum(case when %1 and %2 >= 0 then %2 else 0 end)").arg(mine, v);
    const QString zm = QStringLiteral("sum(case when %1 and %2 < 0 then -%2 else 0 end)").arg(mine, v);
    // PO repeats the three full expressions because a select list cannot refer to its own aliases.
    // TTotals::read looks the columns up by these names, so renaming one here means renaming it
    // there and in fixedSums.
    f.sums = QStringLiteral("%1 as PRZED, %2 as ZWIEKSZENIE, %3 as ZMNIEJSZENIE, %1 + %2 - %3 as PO").arg(przed, zw, zm);
    // The resolutions of the mode's kinds dated on or before R, R itself always among them.
    f.condition = QStringLiteral(
                      "%1.ID_UCHWALY in (select s.ID_UCHWALY from PB_UCHWALY_N s where s.TYPSPR in (:TYPSPR1, :TYPSPR2)"
                      " and (s.DATAROZP <= :DATAROZP or s.ID_UCHWALY = :IDUCHWALY))")
                      .arg(a);
    return f;
}

TdtmWPI::TdtmWPI(core::TdtmMain& main, dictionaries::TdtmSlwB& slw, bool pobUmZZaa)
    : qryListZadWPI(main.DB),
      qryNakPoniesione(main.DB),
      qryNakPoniesioneLata(main.DB),
      qryNakPoniesioneSuma(main.DB),
      qryNakPoniesioneZ(main.DB),
      qryPlanyL(main.DB),
      qryZmianyL(main.DB),
      qryPlanySumaLata(main.DB),
      qryPlanySuma(main.DB),
      qryBudzetJ(main.DB),
      qryBudzetJSuma(main.DB),
      qryLimityRokB(main.DB),
      qrySlGrPar(main.DB),
      qryGrParPlany(main.DB),
      qryGrParZmiany(main.DB),
      qryGrParSumaLata(main.DB),
      qryGrParSuma(main.DB),
      qryLimityZ(main.DB),
      qryTypyWPF(main.DB),
      kbmLataNak(QStringLiteral("kbmLataNak")),
      kbmLataPlany(QStringLiteral("kbmLataPlany")),
      qryUmowy(main.DB),
      qryUmowyMaxV(main.DB),
      qryNakUmowyPoniesione(main.DB),
      qryNakUmowyLata(main.DB),
      qryNakUmowySuma(main.DB),
      qryUmowyB(main.DB),
      qryUmowyBS(main.DB),
      qryUmowyL(main.DB),
      qryUmowyLS(main.DB),
      qryUmowyLSuma(main.DB),
      qryUmGrPar(main.DB),
      qryUmGrParLata(main.DB),
      qryUmGrParSuma(main.DB),
      main_(main),
      slw_(slw),
      pobUmZZaa_(pobUmZZaa)
{
    // The order matters: setupDataSets writes the mode into the SQL and binds the year and
    // resolution, all of which readContext has to set first. An exception from here leaves no
    // module behind; AcquireInstance then gives back its hold on the dictionaries.
    readContext();
    setupDataSets();
}

TdtmWPI::~TdtmWPI() = default;

// Gives a ready SQL list with brackets and quotes, for example ('PW','KW') in Wpf mode, to be
// placed straight after "in".
QString TdtmWPI::TypSprList() const
{
    const auto [a, b] = ResolutionKindsOf(mode_);
    return QStringLiteral("('%1','%2')").arg(a, b);
}

void TdtmWPI::readContext()
{
    const DataSet& lata = main_.qryLata;
    // The year is taken from the current row of the open year list; while that list is closed or
    // empty, the main module's current year is used.
    const QString year = lata.Active() && !lata.IsEmpty() ? lata.FieldByName("ROKB").AsString().trimmed() : main_.CurrentYear();
    rok_ = year.trimmed().toInt();
    // toInt gives 0 for empty or non-numeric text, so this also stops a year that cannot be read
    // before any query is built on it.
    if (rok_ <= 0) throw std::runtime_error("no budget year");
    mode_ = WpiModeOf(rok_);
    // Each mode has its own list of resolutions, so the mode must be known before R is read. R is
    // the row the chosen list stands on at this moment.
    dsUchwaly = mode_ == TWpiMode::Wpf ? static_cast<DataSet*>(&main_.qryUchwalyWPF) : static_cast<DataSet*>(&main_.qryUchwaly);
    const DataSet& u = *dsUchwaly;
    // Without a current resolution the ids become 0 and the dates invalid, which bindContext sends
    // as nulls; the module still opens.
    const bool has = u.Active() && !u.IsEmpty();
    idUchwaly_ = has ? intOf(u, "ID_UCHWALY") : 0;
    dataRozp_ = has ? dateOf(u, "DATAROZP") : QDate();
    dataU_ = has ? dateOf(u, "DATA_U") : QDate();
    kolejU_ = has ? intOf(u, "KOLEJ_U") : 0;
}

// Gives a query the full set of context parameters whether or not its SQL names each of them, so a
// new query can use any of these without further code. Parameters outside the set, such as :NOW,
// :DATA_DOK, :KOD_BEZ and :ALL_PROG, are set where they are needed.
void TdtmWPI::bindContext(data::QueryDataSet& q) const
{
    const auto [a, b] = ResolutionKindsOf(mode_);
    q.SetParam(QStringLiteral("ROK"), RokText());
    q.SetParam(QStringLiteral("ROKB"), RokText());
    q.SetParam(QStringLiteral("IDUCHWALY"), idUchwaly_);
    // With a null date the test "DATAROZP <= :DATAROZP" is never true, so the as-at condition
    // keeps the rows of R alone.
    q.SetParam(QStringLiteral("DATAROZP"), dataRozp_.isValid() ? QVariant(dataRozp_) : QVariant());
    // The forecast's task limits compare DATA_U and KOLEJ_U with these two values to find the
    // resolutions before R; a null date again leaves just R.
    q.SetParam(QStringLiteral("DATAU"), dataU_.isValid() ? QVariant(dataU_) : QVariant());
    q.SetParam(QStringLiteral("KOLEJ"), kolejU_);
    q.SetParam(QStringLiteral("TYPSPR1"), a);
    q.SetParam(QStringLiteral("TYPSPR2"), b);
}

void TdtmWPI::setupDataSets()
{
    // The SQL goes in before bindContext sets its parameters, and the queries are merely prepared
    // here: Open runs them.
    const auto define = [this](data::QueryDataSet& q, const char* name, const QString& sql) {
        q.Name = QLatin1String(name);
        q.SetSql(sql);
        q.SetReadOnly(true);
        bindContext(q);
    };
    // Ties a query to the current row of the task list by a column of the same name on both sides.
    // The query's SQL must therefore name :ID_ZADANIA, which nothing else here sets.
    const auto follow = [this](data::QueryDataSet& q, const QString& keys = QStringLiteral("ID_ZADANIA")) {
        q.SetMasterSource(&qryListZadWPI, keys, keys);
    };

    // The task list and its totals.
    define(qryListZadWPI, "qryListZadWPI", taskListSql(mode_));
    AddTotalFields(qryListZadWPI);
    // The calculation reads the hashes in tasks_, so they should be filled before the list is
    // opened; Open keeps to that order.
    qryListZadWPI.OnCalcFields = [this](DataSet& d) { CalcTotals(d); };
    if (mode_ == TWpiMode::Wpi) {
        qryListZadWPI.SetMasterSource(&slw_.qryPB_PROGRAMY_WPI, QStringLiteral("ID_PROG"), QStringLiteral("ID_PROG"));
        // Sets :ALL_PROG to 0 so that the list starts on the selected programme. The list is still
        // closed here, so nothing is read.
        ListAllProgrammes(false);
    }

    // Costs incurred.
    define(qryNakPoniesione, "qryNakPoniesione",
           QStringLiteral("select k.ID_ZADANIA, k.ROK, k.ROKB, k.ID_ZF, k.IDD, k.ID_UCHWALY, cast(k.KWOTA as numeric(18,2)) as KWOTA,"
                          " cast(k.KWOTA as numeric(18,2)) as KWOTAD, k.KWOTA as KWOTA_ZAPIS, k.DATA, k.LASTMODIFY, k.LASTOPERMOD, k.RODZAJ,"
                          " zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA from PB_ZADANIA_K k left join PB_S_ZRFIN zf on zf.ID_ZRFIN = k.ID_ZF"
                          " where k.IDD = 0 and k.RODZAJ = 'U' and k.ROK < :ROK and k.ID_ZADANIA = :ID_ZADANIA"
                          " order by k.ROK, zf.KOD_ZRFIN"));
    follow(qryNakPoniesione);
    // The text of kCostRows ends inside its where clause, which is why the condition on the task
    // can simply be appended.
    define(qryNakPoniesioneLata, "qryNakPoniesioneLata",
           QStringLiteral("select k.ROK, sum(cast(k.KWOTA as numeric(18,2))) as SUMA") + kCostRows +
               QStringLiteral(" and k.ID_ZADANIA = :ID_ZADANIA group by k.ROK order by k.ROK"));
    follow(qryNakPoniesioneLata);
    // Not tied to the list: one read brings the sums of all tasks for the naklady hash, where a
    // detail query would run once per listed row.
    define(qryNakPoniesioneSuma, "qryNakPoniesioneSuma",
           QStringLiteral("select k.ID_ZADANIA + 0 as ID_ZADANIA, sum(cast(k.KWOTA as numeric(18,2))) as SUMA") + kCostRows +
               QStringLiteral(" group by 1"));
    // The same sums split by financing source. Open does not run this query, so whoever wants the
    // split opens it; Close closes it with the others.
    define(qryNakPoniesioneZ, "qryNakPoniesioneZ",
           QStringLiteral("select k.ID_ZADANIA + 0 as ID_ZADANIA, k.ID_ZF + 0 as ID_ZF, sum(cast(k.KWOTA as numeric(18,2))) as KWOTA") +
               kCostRows + QStringLiteral(" group by 1, 2"));

    // Limits by financing source as at R.
    define(qryPlanyL, "qryPlanyL",
           QStringLiteral("select k.ROK, k.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, sum(case when k.ID_UCHWALY = :IDUCHWALY then 0"
                          " else cast(k.KWOTA as numeric(18,2)) end) as KWOTA, -1.0 as ZW, -1.0 as ZM, -1.0 as PO") +
               QStringLiteral(" from PB_ZADANIA_K k left join PB_S_ZRFIN zf on zf.ID_ZRFIN = k.ID_ZF where k.ROK >= :ROK and ") +
               AsAtResolution(QStringLiteral("k"), QStringLiteral("KWOTA")).condition + kLimitRows +
               QStringLiteral(" and k.ID_ZADANIA = :ID_ZADANIA group by k.ROK, k.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA"
                              " order by k.ROK, k.ID_ZF"));
    follow(qryPlanyL);
    // The SQL columns ZW, ZM and PO of this query are the constant -1. The actual changes and
    // result are in these calculated fields.
    for (const char* f : {"C_ZW", "C_ZM", "C_PO"}) {
        FieldDef def = FieldDef::calculated(QLatin1String(f), FieldType::Decimal);
        def.scale = 2;
        def.displayFormat = kAmountFormat;
        qryPlanyL.AddField(def);
    }
    // The SQL counts R's own rows as 0 in KWOTA, so adding R's changes here does not count them
    // twice. With 500.00 before and R's rows of 80.00 and -30.00 for the same year and source,
    // C_PO is 550.00. A null KWOTA counts as zero.
    qryPlanyL.OnCalcFields = [this](DataSet& d) {
        const TAsAt c = ChangesOf(d.FieldByName("ROK").AsString(), intOf(d, "ID_ZF"));
        const Decimal before = d.FieldByName("KWOTA").IsNull() ? Decimal(0, 2) : d.FieldByName("KWOTA").AsDecimal();
        d.FieldByName("C_ZW").SetAsDecimal(c.zw);
        d.FieldByName("C_ZM").SetAsDecimal(c.zm);
        d.FieldByName("C_PO").SetAsDecimal(before + c.zw - c.zm);
    };
    // Gives R's rows one by one, not summed; RebuildChanges adds them up by year and source. ZM is
    // turned positive, and KWOTA_ZAPIS carries the stored amount without the cast to two decimals.
    define(qryZmianyL, "qryZmianyL",
           QStringLiteral("select k.ID_ZADANIA, k.ROK, k.ROKB, k.ID_ZF, k.IDD, k.LASTMODIFY, k.LASTOPERMOD, k.ID_UCHWALY, k.RODZAJ,"
                          " cast(k.KWOTA as numeric(18,2)) as KWOTA, k.KWOTA as KWOTA_ZAPIS,"
                          " case when k.KWOTA > 0 then cast(k.KWOTA as numeric(18,2)) else 0 end as ZW,"
                          " case when k.KWOTA < 0 then -cast(k.KWOTA as numeric(18,2)) else 0 end as ZM"
                          " from PB_ZADANIA_K k where k.ID_UCHWALY = :IDUCHWALY and k.ROK >= :ROK") +
               kLimitRows + QStringLiteral(" and k.ID_ZADANIA = :ID_ZADANIA order by k.ROK, k.ID_ZF"));
    follow(qryZmianyL);
    // changes_ holds the changes of one task only, so it has to be built again each time this
    // query is read for another task.
    qryZmianyL.AfterOpen = [this](DataSet&) { RebuildChanges(); };
    define(qryPlanySumaLata, "qryPlanySumaLata",
           QStringLiteral("select k.ROK, ") + asAtSums() + asAtFrom(QStringLiteral("PB_ZADANIA_K"), kLimitRows) +
               QStringLiteral(" and k.ID_ZADANIA = :ID_ZADANIA group by k.ROK order by k.ROK"));
    follow(qryPlanySumaLata);
    // The same sums as the yearly ones above, but for all tasks at once and over all years from
    // the budget year on; they fill the plan hash of tasks_.
    define(qryPlanySuma, "qryPlanySuma",
           QStringLiteral("select k.ID_ZADANIA + 0 as ID_ZADANIA, ") + asAtSums() + asAtFrom(QStringLiteral("PB_ZADANIA_K"), kLimitRows) +
               QStringLiteral(" group by 1"));

    // Amounts of the unit plans of the year.
    define(qryBudzetJ, "qryBudzetJ", budgetSql(mode_, true));
    follow(qryBudzetJ);
    // Unlike the query for one task, this one returns ID_ZF and MODULE as well, which
    // TTotals::read uses to leave out tasks of other modules and to find budget amounts without a
    // limit.
    define(qryBudzetJSuma, "qryBudzetJSuma", budgetSql(mode_, false));
    // A limit meets the unit plans' sources by the financing source's code, as the prints join them.
    define(qryLimityRokB, "qryLimityRokB",
           QStringLiteral("select distinct k.ID_ZADANIA + 0 as ID_ZADANIA, bz.ID_ZRFIN as ID_ZF from PB_ZADANIA_K k"
                          " join PB_S_ZRFIN lz on lz.ID_ZRFIN = k.ID_ZF join PB_S_ZRFIN bz on bz.KOD_ZRFIN = lz.KOD_ZRFIN"
                          " where k.ROK = :ROK and ") +
               AsAtResolution(QStringLiteral("k"), QStringLiteral("KWOTA")).condition + kLimitRows);

    // The paragraph-group split.
    define(qrySlGrPar, "qrySlGrPar",
           QStringLiteral("select ID_GRPAR, KOD_GRPAR, NAZWA, PRZEPLYW from PB_S_GRUPY_PAR_X where WPF = 'T'"
                          " and :NOW between DATA_OD and DATA_DO order by KOD_GRPAR"));
    define(qryGrParZmiany, "qryGrParZmiany",
           QStringLiteral("select k.ID_ZADANIA, k.ID_GRPAR, k.ID_UCHWALY, k.ROK, cast(k.WARTOSC as numeric(18,2)) as WARTOSC,"
                          " k.WARTOSC as WARTOSC_ZAPIS,"
                          " case when k.WARTOSC > 0 then cast(k.WARTOSC as numeric(18,2)) else 0 end as ZW,"
                          " case when k.WARTOSC < 0 then -cast(k.WARTOSC as numeric(18,2)) else 0 end as ZM"
                          " from PB_GRPAR_WPF k where k.ID_UCHWALY = :IDUCHWALY and k.ROK >= :ROK and k.ID_ZADANIA = :ID_ZADANIA"
                          " order by k.ROK, k.ID_GRPAR"));
    follow(qryGrParZmiany);
    // The group table is joined on the left, so an amount whose group is no longer in the
    // dictionary still appears, with an empty code and name.
    define(qryGrParPlany, "qryGrParPlany",
           QStringLiteral("select k.ROK, k.ID_GRPAR, g.KOD_GRPAR, g.NAZWA, ") + asAtGroupSums() +
               QStringLiteral(" from PB_GRPAR_WPF k left join PB_S_GRUPY_PAR_X g on g.ID_GRPAR = k.ID_GRPAR where k.ROK >= :ROK and ") +
               AsAtResolution(QStringLiteral("k"), QStringLiteral("WARTOSC")).condition +
               QStringLiteral(" and k.ID_ZADANIA = :ID_ZADANIA group by k.ROK, k.ID_GRPAR, g.KOD_GRPAR, g.NAZWA order by k.ROK, g.KOD_GRPAR"));
    follow(qryGrParPlany);
    define(qryGrParSumaLata, "qryGrParSumaLata",
           QStringLiteral("select k.ROK, ") + asAtGroupSums() + asAtFrom(QStringLiteral("PB_GRPAR_WPF"), QString()) +
               QStringLiteral(" and k.ID_ZADANIA = :ID_ZADANIA group by k.ROK order by k.ROK"));
    follow(qryGrParSumaLata);
    // Gives a single row for the current task, or none when the task has no amounts in the groups.
    define(qryGrParSuma, "qryGrParSuma",
           QStringLiteral("select k.ID_ZADANIA, ") + asAtGroupSums() + asAtFrom(QStringLiteral("PB_GRPAR_WPF"), QString()) +
               QStringLiteral(" and k.ID_ZADANIA = :ID_ZADANIA group by k.ID_ZADANIA"));
    follow(qryGrParSuma);

    // The forecast's task limits: R itself and the adopted resolutions of the kinds before it.
    define(qryLimityZ, "qryLimityZ",
           QStringLiteral("select l.ID_ZADANIA, sum(cast(l.KWOTA as numeric(18,2))) as SUMA from PB_LIMITY_WPF_ZAD l"
                          " join PB_UCHWALY_N u on u.ID_UCHWALY = l.ID_UCHWALY where u.TYPSPR in (:TYPSPR1, :TYPSPR2)"
                          " and (u.ID_UCHWALY = :IDUCHWALY or (u.STATUS = 9 and (u.DATA_U < :DATAU"
                          " or (u.DATA_U = :DATAU and u.KOLEJ_U < :KOLEJ))))"
                          " group by l.ID_ZADANIA"));

    // "is distinct from" is needed because :KOD_BEZ may be null: with "<>" a null would make the
    // comparison unknown and drop all types, while here a null parameter keeps every type that has
    // a code.
    define(qryTypyWPF, "qryTypyWPF",
           QStringLiteral("select * from PB_S_TYPY_WPF where :NOW between DATA_OD and DATA_DO and KOD is distinct from :KOD_BEZ order by KOD"));

    for (data::MemTable* m : {&kbmLataNak, &kbmLataPlany}) m->AddField(FieldDef::data(QStringLiteral("ROK"), FieldType::String, 4));

    // The contracts.
    define(qryUmowyMaxV, "qryUmowyMaxV",
           QStringLiteral("select d.ID_PIERWOTNY, max(d.WERSJA) as WERSJA from FK_DOKUMENTY d where ") + kDatedContract +
               QStringLiteral(" group by d.ID_PIERWOTNY"));
    // The latest usable version of each contract (the pair of qryUmowyMaxV, checked by the server).
    define(qryUmowy, "qryUmowy",
           QStringLiteral("select d.ID as ID_ZADANIA, d.ID_PIERWOTNY, d.ID_JB, jb.KOD_JB, d.NUMER as KOD_Z, d.DATA_DOK, d.DATA_OD, d.DATA_DO,"
                          " d.WERSJA, d.ID_S_TYPY_WPF as TYP_WPF, cast('W' as char(1)) as PRZEPLYW, cast('' as varchar(250)) as NAZWA,"
                          " cast(null as integer) as ID_PROG, cast(null as blob sub_type text) as OPIS, d.WERSJA as ID_ZHIST,"
                          " (select sum(cast(k.KWOTA as numeric(18,2))) from FK_TERMINY t join FK_DEKRETACJA k on k.ID_TERMINY = t.ID"
                          " where t.ID_DOKUMENTY = d.ID) as WARTOSC_K"
                          " from FK_DOKUMENTY d left join PB_S_JB jb on jb.ID_JB = d.ID_JB where ") +
               kDatedContract +
               QStringLiteral(" and d.WERSJA = (select max(d2.WERSJA) from FK_DOKUMENTY d2 where d2.ID_PIERWOTNY = d.ID_PIERWOTNY and ") +
               CountedContract(QStringLiteral("d2")) +
               QStringLiteral(") order by d.NUMER"));
    // The contract list names its columns like the task list (the contract's ID as ID_ZADANIA, its
    // number as KOD_Z), so both can stand behind dsListZadWPI and use the same total fields and
    // CalcTotals.
    AddTotalFields(qryUmowy);
    qryUmowy.OnCalcFields = [this](DataSet& d) { CalcTotals(d); };
    // As follow, but on the contract list: in these queries :ID_ZADANIA carries the id of a
    // contract version, which the SQL compares with d.ID.
    const auto followContract = [this](data::QueryDataSet& q, const QString& keys = QStringLiteral("ID_ZADANIA")) {
        q.SetMasterSource(&qryUmowy, keys, keys);
    };
    // The year of the term divides a contract's amounts into three parts: before :ROK they are
    // costs, in :ROK the budget, after it the limits. For the budget year 2025, terms of 2024,
    // 2025 and 2026 fall into one part each. No amount is in two parts, so CalcTotals may add all
    // three; changing one comparison means changing the others.
    define(qryNakUmowyPoniesione, "qryNakUmowyPoniesione",
           QStringLiteral("select ") + kTermYear +
               QStringLiteral(" as ROK, z.ID_ZR_FIN as ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, ") + kSourceAmount + QStringLiteral(" as KWOTA, ") +
               kSourceAmount + QStringLiteral(" as KWOTAD, cast(null as date) as DATA, cast(:ROK as varchar(4)) as ROKB") + kContractSources +
               QStringLiteral(" and d.ID = :ID_ZADANIA and ") + kTermYear + QStringLiteral(" < :ROK group by 1, 2, 3, 4, 5 order by 1, 3"));
    followContract(qryNakUmowyPoniesione);
    define(qryNakUmowyLata, "qryNakUmowyLata",
           QStringLiteral("select ") + kTermYear + QStringLiteral(" as ROK, ") + kSourceAmount + QStringLiteral(" as SUMA") + kContractSources +
               QStringLiteral(" and d.ID = :ID_ZADANIA and ") + kTermYear + QStringLiteral(" < :ROK group by 1 order by 1"));
    followContract(qryNakUmowyLata);
    // Sums by contract version over all usable contracts, without the date and latest-version
    // conditions of the list. The extra ids do no harm to the totals, since the hash is looked up
    // by the ids the list shows.
    define(qryNakUmowySuma, "qryNakUmowySuma",
           QStringLiteral("select d.ID as ID_ZADANIA, ") + kSourceAmount + QStringLiteral(" as SUMA") + kContractSources + QStringLiteral(" and ") +
               kTermYear + QStringLiteral(" < :ROK group by 1"));
    define(qryUmowyB, "qryUmowyB",
           QStringLiteral("select d.ID_JB, d.ID as ID_ZADANIA, z.ID_ZR_FIN as ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, ") + kSourceAmount +
               QStringLiteral(" as SUMA") + kContractSources + QStringLiteral(" and d.ID = :ID_ZADANIA and ") + kTermYear +
               QStringLiteral(" = :ROK group by 1, 2, 3, 4, 5, 6 order by 4"));
    followContract(qryUmowyB);
    // Has neither ID_ZF nor MODULE, so TTotals::read counts the whole amount both as budget and as
    // budget without a limit.
    define(qryUmowyBS, "qryUmowyBS",
           QStringLiteral("select d.ID_JB, d.ID as ID_ZADANIA, ") + kSourceAmount + QStringLiteral(" as SUMA") + kContractSources + QStringLiteral(" and ") +
               kTermYear + QStringLiteral(" = :ROK group by 1, 2"));
    // ZW, ZM and PO are constant zeros that give this query the column names of the task limits;
    // the contract's amount is in KWOTA.
    define(qryUmowyL, "qryUmowyL",
           QStringLiteral("select ") + kTermYear +
               QStringLiteral(" as ROK, z.ID_ZR_FIN as ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, ") + kSourceAmount +
               QStringLiteral(" as KWOTA, cast(0 as numeric(18,2)) as ZW, cast(0 as numeric(18,2)) as ZM, cast(0 as numeric(18,2)) as PO") +
               kContractSources + QStringLiteral(" and d.ID = :ID_ZADANIA and ") + kTermYear + QStringLiteral(" > :ROK group by 1, 2, 3, 4, 5 order by 1, 2"));
    followContract(qryUmowyL);
    define(qryUmowyLS, "qryUmowyLS",
           QStringLiteral("select ") + kTermYear + QStringLiteral(" as ROK, ") + fixedSums(kSourceAmount) + kContractSources +
               QStringLiteral(" and d.ID = :ID_ZADANIA and ") + kTermYear + QStringLiteral(" > :ROK group by 1 order by 1"));
    followContract(qryUmowyLS);
    define(qryUmowyLSuma, "qryUmowyLSuma",
           QStringLiteral("select d.ID as ID_ZADANIA, ") + fixedSums(kSourceAmount) + kContractSources + QStringLiteral(" and ") + kTermYear +
               QStringLiteral(" > :ROK group by 1"));
    // The groups start with the budget year itself (>=), while the source amounts above start
    // after it (>). A posting held by two groups appears under both, so the rows of a year can add
    // up to more than the year's total below.
    define(qryUmGrPar, "qryUmGrPar",
           QStringLiteral("select ") + kTermYear + QStringLiteral(" as ROK, g.ID_GRPAR, g.KOD_GRPAR, g.NAZWA, ") + fixedSums(kPostingAmount) +
               kContractGroups + QStringLiteral(" and d.ID = :ID_ZADANIA and ") + kTermYear + QStringLiteral(" >= :ROK group by 1, 2, 3, 4 order by 1, 3"));
    followContract(qryUmGrPar);
    define(qryUmGrParLata, "qryUmGrParLata",
           QStringLiteral("select ") + kTermYear + QStringLiteral(" as ROK, ") + fixedSums(kPostingAmount) + kContractPostings + kInWpfGroup +
               QStringLiteral(" and d.ID = :ID_ZADANIA and ") + kTermYear + QStringLiteral(" >= :ROK group by 1 order by 1"));
    followContract(qryUmGrParLata);
    define(qryUmGrParSuma, "qryUmGrParSuma",
           QStringLiteral("select d.ID as ID_ZADANIA, ") + fixedSums(kPostingAmount) + kContractPostings + kInWpfGroup +
               QStringLiteral(" and d.ID = :ID_ZADANIA and ") + kTermYear + QStringLiteral(" >= :ROK group by 1"));
    followContract(qryUmGrParSuma);
    // The sums open one after another and each rebuilds all the hashes. A dataset that is still
    // closed counts as empty, so the early passes give partial totals and the last one the full
    // ones.
    for (data::QueryDataSet* q : {&qryUmowyLSuma, &qryNakUmowySuma, &qryUmowyBS})
        q->AfterOpen = [this](DataSet&) { RebuildTotals(); };

    // The totals follow their sources whenever these are read again.
    for (data::QueryDataSet* q : {&qryPlanySuma, &qryNakPoniesioneSuma, &qryBudzetJSuma, &qryLimityRokB, &qryLimityZ})
        q->AfterOpen = [this](DataSet&) { RebuildTotals(); };
}

void TdtmWPI::ListAllProgrammes(bool all)
{
    // The Wpf list has no programme condition in its SQL, so there is nothing to switch.
    if (mode_ != TWpiMode::Wpi) return;
    qryListZadWPI.SetMasterSource(all ? nullptr : &slw_.qryPB_PROGRAMY_WPI, QStringLiteral("ID_PROG"), QStringLiteral("ID_PROG"));
    qryListZadWPI.SetParam(QStringLiteral("ALL_PROG"), all ? 1 : 0);
    // With no master to supply it, :ID_PROG is set to null. The list still returns all rows,
    // because :ALL_PROG = 1 makes the condition true without the comparison.
    if (all) qryListZadWPI.SetParam(QStringLiteral("ID_PROG"), QVariant());
    // The new filter takes effect when the query runs again. A closed list is left closed, which
    // is what the call from setupDataSets needs.
    if (qryListZadWPI.Active()) {
        qryListZadWPI.Close();
        qryListZadWPI.Open();
    }
}

// Used for both lists. The names here must match those CalcTotals sets, so a new total has to be
// added in both places.
void TdtmWPI::AddTotalFields(DataSet& list)
{
    for (const char* f : {"C_PLAN", "C_ZW", "C_ZM", "C_PO", "C_NAKLADY", "C_BUDZET", "C_LACZNIE", "C_ROZNICA", "C_LIMIT"}) {
        FieldDef def = FieldDef::calculated(QLatin1String(f), FieldType::Decimal);
        def.scale = 2;
        def.displayFormat = kAmountFormat;
        list.AddField(def);
    }
}

void TdtmWPI::Open()
{
    // The dictionaries the lists show.
    slw_.tblJB.Open();
    // Has to be open before the task list, which in Wpi mode takes :ID_PROG from its current row.
    slw_.qryPB_PROGRAMY_WPI.Open();

    if (mode_ == TWpiMode::Wpf) {
        // Contracts come from the accounting module only where it shares the database.
        contractsAvailable_ = false;
        // The option alone is not enough: the accounting tables may be absent from this database,
        // and the contract queries would then fail. The system catalogue is asked for one of them
        // first.
        if (pobUmZZaa_) {
            const db::SqlResult r = slw_.QueryValue(
                QStringLiteral("select count(rdb$relation_name) as wartosc from rdb$relations where rdb$flags IS NOT NULL"
                               " and rdb$relation_name = :NAME"),
                {{QStringLiteral("NAME"), QStringLiteral("FK_DOKUMENTY")}});
            // A failed query counts the same as a missing table: the module opens without
            // contracts.
            contractsAvailable_ = r.ok() && r.value.toInt() != 0;
        }
        // Read in Wpf mode only; otherwise the limit hash stays empty on this account and a task's
        // limit is 0.00.
        qryLimityZ.Open();
    }
    kbmLataNak.Open();
    kbmLataPlany.Open();

    // The sums are read before the task list, so the hashes are full when the list first
    // calculates its fields.
    qryLimityRokB.Open();
    qryPlanySuma.Open();
    qryNakPoniesioneSuma.Open();
    qryBudzetJSuma.Open();
    qryListZadWPI.Open();
    // The details come after the list because they need its current row. Among them qryZmianyL
    // goes first, so that changes_ is ready when qryPlanyL calculates its fields.
    for (data::QueryDataSet* q : {&qryZmianyL, &qryPlanyL, &qryPlanySumaLata, &qryNakPoniesione, &qryNakPoniesioneLata, &qryBudzetJ})
        q->Open();
    qrySlGrPar.SetParam(QStringLiteral("NOW"), QDateTime::currentDateTime());
    qrySlGrPar.Open();
    for (data::QueryDataSet* q : {&qryGrParZmiany, &qryGrParPlany, &qryGrParSumaLata, &qryGrParSuma}) q->Open();

    // The contracts, read once as the window opens.
    if (contractsAvailable_) {
        // All contract queries get the date of R as the latest document date, set before any of
        // them is opened. Without that date the parameter is null and the contract list stays
        // empty.
        for (data::QueryDataSet* q : contractQueries()) q->SetParam(QStringLiteral("DATA_DOK"), dataU_.isValid() ? QVariant(dataU_) : QVariant());
        // The order follows that of the tasks: sums first, then the list, then the details that
        // follow its row.
        for (data::QueryDataSet* q : {&qryUmowyMaxV, &qryNakUmowySuma, &qryUmowyBS, &qryUmowyLSuma, &qryUmowy, &qryNakUmowyPoniesione,
                                      &qryNakUmowyLata, &qryUmowyB, &qryUmowyL, &qryUmowyLS, &qryUmGrPar, &qryUmGrParLata, &qryUmGrParSuma})
            q->Open();
        RebuildTotals();
    }

    // The module's own type list: "umowy" leaves it while contracts come from the accounting module.
    qryTypyWPF.SetParam(QStringLiteral("NOW"), QDate(rok_, 1, 1));
    qryTypyWPF.SetParam(QStringLiteral("KOD_BEZ"), contractsAvailable_ ? QVariant(QStringLiteral("umowy")) : QVariant());
    qryTypyWPF.Open();

    qryListZadWPI.Last();
    qryListZadWPI.First();
}

// The full set of contract queries, in no particular opening order: Open uses it to set :DATA_DOK
// and Close to close them. A new contract query has to be added here and also to the opening list
// in Open.
std::vector<data::QueryDataSet*> TdtmWPI::contractQueries()
{
    return {&qryUmowy,  &qryUmowyMaxV, &qryNakUmowyPoniesione, &qryNakUmowyLata, &qryNakUmowySuma, &qryUmowyB,     &qryUmowyBS,
            &qryUmowyL, &qryUmowyLS,   &qryUmowyLSuma,         &qryUmGrPar,      &qryUmGrParLata,  &qryUmGrParSuma};
}

void TdtmWPI::SetContractsView(bool on)
{
    // Asking for contracts while none are available keeps the task view, so the flag and the
    // pointers agree.
    contractsView_ = on && contractsAvailable_;
    const bool c = contractsView_;
    dsPlanySuma = c ? static_cast<DataSet*>(&qryUmowyLSuma) : &qryPlanySuma;
    dsNakPoniesioneSuma = c ? static_cast<DataSet*>(&qryNakUmowySuma) : &qryNakPoniesioneSuma;
    dsListZadWPI = c ? static_cast<DataSet*>(&qryUmowy) : &qryListZadWPI;
    // Contracts have no changes by resolution, so this pointer is null in their view and must be
    // tested before use, as RebuildChanges does.
    dsZmianyL = c ? nullptr : &qryZmianyL;
    dsPlanyL = c ? static_cast<DataSet*>(&qryUmowyL) : &qryPlanyL;
    dsPlanySumaLata = c ? static_cast<DataSet*>(&qryUmowyLS) : &qryPlanySumaLata;
    dsNakPoniesione = c ? static_cast<DataSet*>(&qryNakUmowyPoniesione) : &qryNakPoniesione;
    dsNakPoniesioneLata = c ? static_cast<DataSet*>(&qryNakUmowyLata) : &qryNakPoniesioneLata;
    dsBudzetJ = c ? static_cast<DataSet*>(&qryUmowyB) : &qryBudzetJ;
    dsBudzetJSuma = c ? static_cast<DataSet*>(&qryUmowyBS) : &qryBudzetJSuma;
    dsGrParPlany = c ? static_cast<DataSet*>(&qryUmGrPar) : &qryGrParPlany;
    dsGrParSumaLata = c ? static_cast<DataSet*>(&qryUmGrParLata) : &qryGrParSumaLata;
    dsGrParSuma = c ? static_cast<DataSet*>(&qryUmGrParSuma) : &qryGrParSuma;
    RebuildTotals();
}

void TdtmWPI::Close()
{
    // Runs also when the contracts were never opened, so it needs no test of contractsAvailable_.
    for (data::QueryDataSet* q : contractQueries()) q->Close();
    // The queries that follow a task close before the task list itself, so that closing the list
    // does not touch a detail that is still open.
    for (data::QueryDataSet* q : {&qryTypyWPF, &qryLimityZ, &qryGrParSuma, &qryGrParSumaLata, &qryGrParPlany, &qryGrParZmiany, &qrySlGrPar,
                                  &qryBudzetJ, &qryLimityRokB, &qryNakPoniesioneLata, &qryNakPoniesione, &qryPlanySumaLata, &qryPlanyL, &qryZmianyL,
                                  &qryListZadWPI, &qryBudzetJSuma, &qryNakPoniesioneSuma, &qryNakPoniesioneZ, &qryPlanySuma})
        q->Close();
    kbmLataNak.Close();
    kbmLataPlany.Close();
    slw_.tblJB.Close();
}

// ---- totals -----------------------------------------------------------------------------------

void TdtmWPI::TTotals::read(const DataSet* planSums, const DataSet* nakladySums, const DataSet* budzetSums, const DataSet* limited)
{
    // The hashes are emptied first, so a dataset that is null or closed leaves its hash empty and
    // lookups give zero instead of amounts from an earlier read.
    plan.clear();
    naklady.clear();
    budzet.clear();
    budzetBezLimitu.clear();
    budzetZf.clear();
    QSet<qint64> limitedSources;  // (task, source)
    if (limited && limited->Active()) {
        const DataSet& d = *limited;
        // The key is built with the source first and the task second; the test at the end of this
        // method must use the same order.
        const int id = columnOf(d, "ID_ZADANIA"), zf = columnOf(d, "ID_ZF");
        for (int i = 0; i < d.RecordCount(); ++i) limitedSources.insert(pairKey(d.ValueAt(i, zf).toInt(), d.ValueAt(i, id).toInt()));
    }
    if (planSums && planSums->Active()) {
        const DataSet& d = *planSums;
        const int id = columnOf(d, "ID_ZADANIA"), p = columnOf(d, "PRZED"), zw = columnOf(d, "ZWIEKSZENIE"),
                  zm = columnOf(d, "ZMNIEJSZENIE");
        plan.reserve(d.RecordCount());
        // insert would overwrite an earlier entry with the same id, so the query must return one
        // row per task or contract, as its grouping does.
        for (int i = 0; i < d.RecordCount(); ++i)
            plan.insert(d.ValueAt(i, id).toInt(), TAsAt{decimalAt(d, i, p), decimalAt(d, i, zw), decimalAt(d, i, zm)});
    }
    if (nakladySums && nakladySums->Active()) {
        const DataSet& d = *nakladySums;
        const int id = columnOf(d, "ID_ZADANIA"), s = columnOf(d, "SUMA");
        naklady.reserve(d.RecordCount());
        for (int i = 0; i < d.RecordCount(); ++i) naklady.insert(d.ValueAt(i, id).toInt(), decimalAt(d, i, s));
    }
    if (budzetSums && budzetSums->Active()) {
        // By task (or contract), whichever unit plans it.
        const DataSet& d = *budzetSums;
        // The contract sums have no ID_ZF and MODULE columns; zf and own are then -1 and the tests
        // below let each row through.
        const int id = columnOf(d, "ID_ZADANIA"), s = columnOf(d, "SUMA"), zf = columnOf(d, "ID_ZF"), own = columnOf(d, "MODULE");
        budzet.reserve(d.RecordCount());
        for (int i = 0; i < d.RecordCount(); ++i) {
            const int task = d.ValueAt(i, id).toInt();
            const Decimal suma = decimalAt(d, i, s);
            // Stored before the MODULE test on purpose: the split by source also covers forecast
            // tasks that are not the module's own, and these are left out of the totals below.
            if (zf >= 0) budzetZf[task].push_back({d.ValueAt(i, zf).toInt(), suma});
            if (own >= 0 && d.ValueAt(i, own).toInt() != 1) continue;
            budzet[task] += suma;
            // An amount whose source has a limit for the budget year is already contained in the
            // plan. For a task with 300.00 from a limited source and 50.00 from another, budzet is
            // 350.00 and budzetBezLimitu 50.00; CalcTotals adds just the 50.00.
            if (zf < 0 || !limitedSources.contains(pairKey(d.ValueAt(i, zf).toInt(), task))) budzetBezLimitu[task] += suma;
        }
    }
}

void TdtmWPI::RebuildTotals()
{
    tasks_.read(&qryPlanySuma, &qryNakPoniesioneSuma, &qryBudzetJSuma, &qryLimityRokB);
    // No limited sources are passed for contracts, because their plan starts after the budget year
    // and cannot contain a budget amount.
    contracts_.read(&qryUmowyLSuma, &qryNakUmowySuma, &qryUmowyBS, nullptr);
    limity_.clear();
    // The forecast limits live in a hash of their own, outside TTotals, since they are kept for
    // tasks alone.
    if (dsLimity && dsLimity->Active()) {
        const DataSet& d = *dsLimity;
        const int id = columnOf(d, "ID_ZADANIA"), s = columnOf(d, "SUMA");
        for (int i = 0; i < d.RecordCount(); ++i) limity_.insert(d.ValueAt(i, id).toInt(), decimalAt(d, i, s));
    }
    // The calculated fields were worked out from the old hashes, so the open lists must calculate
    // them again.
    if (qryListZadWPI.Active()) qryListZadWPI.RecalcFields();
    if (qryUmowy.Active()) qryUmowy.RecalcFields();
}

namespace {

// Zeros with two decimals for an id without a plan. A default TAsAt will not do, because its
// amounts have scale 0; RebuildChanges recognises a new entry by exactly that.
const TAsAt kNoPlan{Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};

}  // namespace

// This lookup and the ones after it read the task hashes even while contracts are shown, so they
// expect a task id. An id without a row gives zeros.
TAsAt TdtmWPI::PlanOf(int idZadania) const { return tasks_.plan.value(idZadania, kNoPlan); }

Decimal TdtmWPI::NakladyOf(int idZadania) const { return tasks_.naklady.value(idZadania, Decimal(0, 2)); }

Decimal TdtmWPI::BudzetOf(int idZadania) const { return tasks_.budzet.value(idZadania, Decimal(0, 2)); }

// May return amounts where BudzetOf gives 0.00, because the split by source also holds tasks
// outside the module. The list is empty for a task without unit-plan rows.
std::vector<TdtmWPI::TSourceSum> TdtmWPI::BudzetBySourceOf(int idZadania) const
{
    return tasks_.budzetZf.value(idZadania);
}

Decimal TdtmWPI::LimitOf(int idZadania) const { return limity_.value(idZadania, Decimal(0, 2)); }

void TdtmWPI::CalcTotals(DataSet& list) const
{
    // The hashes are chosen by the dataset being calculated and not by the view in use, as both
    // lists can be open and recalculated together.
    const TTotals& t = &list == &qryUmowy ? contracts_ : tasks_;
    const int id = intOf(list, "ID_ZADANIA");
    const TAsAt plan = t.plan.value(id, kNoPlan);
    const Decimal naklady = t.naklady.value(id, Decimal(0, 2));
    const Decimal budzet = t.budzet.value(id, Decimal(0, 2));
    // With costs of 200.00, a plan of 500.00 raised by 80.00 and lowered by 30.00, and a budget of
    // 350.00 of which 50.00 has no limit, the total is 200.00 + 550.00 + 50.00 = 800.00. Adding
    // the full budget would count the limited 300.00 twice.
    const Decimal laczne = naklady + plan.po() + t.budzetBezLimitu.value(id, Decimal(0, 2));
    const data::Field& wartosc = list.FieldByName("WARTOSC_K");
    list.FieldByName("C_PLAN").SetAsDecimal(plan.przed);
    list.FieldByName("C_ZW").SetAsDecimal(plan.zw);
    list.FieldByName("C_ZM").SetAsDecimal(plan.zm);
    list.FieldByName("C_PO").SetAsDecimal(plan.po());
    list.FieldByName("C_NAKLADY").SetAsDecimal(naklady);
    list.FieldByName("C_BUDZET").SetAsDecimal(budzet);
    list.FieldByName("C_LACZNIE").SetAsDecimal(laczne);
    // Positive when the planned total is above the task's value: 800.00 against 750.00 gives
    // 50.00. A missing value counts as zero, so the difference is then the whole total.
    list.FieldByName("C_ROZNICA").SetAsDecimal(laczne - (wartosc.IsNull() ? Decimal(0, 2) : wartosc.AsDecimal()));
    list.FieldByName("C_LIMIT").SetAsDecimal(LimitOf(id));
}

void TdtmWPI::RebuildChanges()
{
    // Emptied before the test, so that without an open changes dataset ChangesOf gives zeros and
    // not the previous task's changes.
    changes_.clear();
    if (!dsZmianyL || !dsZmianyL->Active()) return;
    const DataSet& d = *dsZmianyL;
    const int rok = columnOf(d, "ROK"), zf = columnOf(d, "ID_ZF"), zw = columnOf(d, "ZW"), zm = columnOf(d, "ZM");
    for (int i = 0; i < d.RecordCount(); ++i) {
        TAsAt& c = changes_[changeKey(d.ValueAt(i, rok).toString(), d.ValueAt(i, zf).toInt())];
        // The [] above creates a missing entry with default amounts of scale 0; it is replaced by
        // zeros of scale 2 before anything is added. Later rows of the same key find scale 2 and
        // keep their sums.
        if (c.zw.scale() == 0) c = TAsAt{Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};
        // Several rows of R for one year and source add up here: 80.00 and -30.00 give zw 80.00
        // and zm 30.00.
        c.zw += decimalAt(d, i, zw);
        c.zm += decimalAt(d, i, zm);
    }
    // The limits may already be open with fields calculated from the previous changes.
    if (qryPlanyL.Active()) qryPlanyL.RecalcFields();
}

// Expects the year as text and builds the key as RebuildChanges does, so padding does not matter.
// A year and source that R does not change give zeros.
TAsAt TdtmWPI::ChangesOf(const QString& rok, int idZf) const
{
    const auto it = changes_.constFind(changeKey(rok, idZf));
    return it == changes_.cend() ? TAsAt{Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)} : *it;
}

// ---- instance ---------------------------------------------------------------------------------

bool TdtmWPI::AcquireInstance()
{
    // The function passed in builds the module and takes one hold on the dictionaries for it. That
    // hold belongs to the module and not to each user, and ReleaseInstance gives it back with the
    // last use.
    return g_module.Acquire([] {
        core::TdtmMain* main = g_context.main ? g_context.main() : nullptr;
        if (!main) throw std::runtime_error("no main data module");
        // Taken after the test of the main module, so that the throw above has nothing to give
        // back.
        if (!dictionaries::AcquireDtmSlwB()) throw std::runtime_error("no dictionaries module");
        try {
            // The callback, when set, takes precedence over the stored settings.
            const bool pob = g_context.pobUmZZaa ? g_context.pobUmZZaa() : dictionaries::ZadaniaOptionsFromSettings(main).pobUmZZaa;
            auto module = std::make_unique<TdtmWPI>(*main, *dictionaries::dtmSlwB(), pob);
            // Opened before it is handed over, so a module whose queries fail is never shared.
            module->Open();
            return module;
        } catch (...) {
            // If the constructor or Open throws, no module remains to hold the dictionaries, so
            // the hold is returned here before the exception goes on to the caller.
            dictionaries::ReleaseDtmSlwB();
            throw;
        }
    });
}

bool TdtmWPI::ReleaseInstance()
{
    // Has to be asked before Release: afterwards the count has changed and the last use can no
    // longer be recognised.
    const bool holding = g_module.get() && g_module.uses() == 1;
    const bool ok = g_module.Release([](TdtmWPI& module) { module.Close(); });
    // The dictionaries go last, because Close still reaches them through slw_ to close the unit
    // table.
    if (holding) dictionaries::ReleaseDtmSlwB();
    return ok;
}

int TdtmWPI::UseCount() { return g_module.uses(); }

}  // namespace tarvo::multiyear
