/*
 * Reads a unit's plan, schedule, payment and demand figures for one budget year, and creates,
 * edits, approves and deletes demands and transfers on top of them. The SQL rows are summed into a
 * TZapFigures, which the pure rule functions turn into lines, checks and save plans. Each writing
 * method runs its work inside guarded, which alone commits or rolls back. Saving or approving
 * follows a fixed order: lock the unit, confirm the header is still open, read the figures afresh,
 * run the check, and only then write. All reads share the object's year and its plan date.
 */
#include "execution/demands/ZapotrzWork.h"

#include "core/SqlRoutines.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/RowState.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QSet>
#include <functional>

namespace tarvo::execution {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Puts a column value into fixed point with four places, the scale the rules compare in. A null
// variant converts to 0.0, so a payment column left empty by an outer join reads as a zero amount.
Decimal amount(const QVariant& v) { return Decimal::fromDouble(v.toDouble(), 4); }

// One lookup per amount: an absent key starts from the amount itself (a zero at the amounts' scale
// plus it, as TZapFigures::get reads an absent key).
void add(QHash<QString, Decimal>& h, const QString& key, const Decimal& v)
{
    const auto it = h.find(key);
    if (it == h.end()) h.insert(key, Decimal(0, 4) + v);
    else *it = *it + v;
}

// Adds one chapter's twelve months to the running schedule under `key`. Both vectors have 13
// elements so that the month number is the index; `months` must therefore reach index 12.
void addMonths(QHash<QString, std::vector<Decimal>>& h, const QString& key, const std::vector<Decimal>& months)
{
    // An absent key starts from thirteen zeros at the amounts' scale. The insert also creates the
    // key that HasSchedule looks for, so even a schedule whose months are all zero counts as
    // present.
    auto it = h.find(key);
    if (it == h.end()) it = h.insert(key, std::vector<Decimal>(13, Decimal(0, 4)));
    for (size_t m = 1; m <= 12; ++m) (*it)[m] += months[m];
}

// Plan of the unit's adopted versions of the year whose resolution is dated on or before the plan date.
const char* const kPlanSql =
    "SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p"
    " JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
    " JOIN PB_UCHWALY u ON u.ID_UCHWALY = b.ID_UCHWALY"
    " WHERE b.ID_JB = :J AND b.ROK = :R AND b.STATUS = 9 AND u.DATA_U <= :NA_DZIEN AND p.PRZEPLYW IN ('D', 'W')"
    " GROUP BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL ORDER BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL";

// Schedule months of the adopted (and, with ZapHVO, final) schedule versions of adopted plans.
const char* const kHarmSql =
    "SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, SUM(h.M1), SUM(h.M2), SUM(h.M3), SUM(h.M4), SUM(h.M5), SUM(h.M6),"
    " SUM(h.M7), SUM(h.M8), SUM(h.M9), SUM(h.M10), SUM(h.M11), SUM(h.M12) FROM PB_HARM_J_POZ h"
    " JOIN PB_HARM_J v ON v.ID_HARM = h.ID_HARM"
    " JOIN PB_BUDZET_J b ON b.IDSPRAW = v.ID_BUDZET_J"
    " JOIN PB_BUDZET_J_POZ p ON p.IDD = h.ID_BUDZET_J_POZ"
    " WHERE b.ID_JB = :J AND b.ROK = :R AND b.STATUS = 9 AND (v.STATUS = 9 OR v.STATUS = :STATUS_O)"
    // One adopted version of a plan counts: its latest.
    " AND (v.STATUS <> 9 OR NOT EXISTS (SELECT 1 FROM PB_HARM_J n WHERE n.ID_BUDZET_J = v.ID_BUDZET_J AND n.STATUS = 9"
    " AND (n.WERSJA > v.WERSJA OR (n.WERSJA = v.WERSJA AND n.ID_HARM > v.ID_HARM))))"
    " AND p.PRZEPLYW IN ('D', 'W')"
    " GROUP BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL";

// The months of one version of a second-generation schedule, by flow, section and chapter.
const char* const kHarm2Sql =
    "SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, SUM(p.M1), SUM(p.M2), SUM(p.M3), SUM(p.M4), SUM(p.M5), SUM(p.M6),"
    " SUM(p.M7), SUM(p.M8), SUM(p.M9), SUM(p.M10), SUM(p.M11), SUM(p.M12) FROM PB_HARM_POS p"
    " WHERE p.ID_HARM_WERSJE = :V AND p.PRZEPLYW IN ('D', 'W')"
    " GROUP BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL";

// Paid to the unit: what approved transfers paid on the lines of the unit's own demands of the
// year, by the demand (and its month) whose line it pays. A transfer from or to the unit may pay
// lines of another unit's demands too: that money is the other unit's, so the transfer's sides
// choose only which transfers the unit lists, never whose a payment is.
const char* const kPaidSql =
    "SELECT z.ID_ZAPOTRZEB, z.OKRES, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL, SUM(pz.WARTOSC) FROM PB_PRZELEWY_ZAPOTRZEB pz"
    " JOIN PB_PRZELEWY p ON p.ID_PRZELEW = pz.ID_PRZELEW"
    " JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ"
    " JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB"
    " WHERE p.STATUS = 20 AND z.ID_JB = :J AND z.ROK = :R"
    " GROUP BY z.ID_ZAPOTRZEB, z.OKRES, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL";

// Every demand line of the unit's demands of the year by demand, month and chapter.
const char* const kDemandedSql =
    "SELECT z.ID_ZAPOTRZEB, z.OKRES, z.STATUS, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL, SUM(zp.WARTOSC) FROM PB_ZAPOTRZEB_POZ zp"
    " JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB"
    " WHERE z.ID_JB = :J AND z.ROK = :R"
    " GROUP BY z.ID_ZAPOTRZEB, z.OKRES, z.STATUS, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL";

// Every transfer of the unit (any status): its total per flow and the demanded amounts it pays.
const char* const kTransfersSql =
    "SELECT p.ID_PRZELEW, zp.PRZEPLYW, SUM(pz.WARTOSC), SUM(zp.WARTOSC) FROM PB_PRZELEWY p"
    " JOIN PB_PRZELEWY_ZAPOTRZEB pz ON pz.ID_PRZELEW = p.ID_PRZELEW"
    " JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ"
    " WHERE p.ROK = :R AND (p.ID_OD = :J OR p.ID_DO = :J)"
    " GROUP BY p.ID_PRZELEW, zp.PRZEPLYW";

// Runs one statement and hands each row to `row`, with the statement standing on that row. The
// callback should only read columns; moving the statement would upset the loop here.
template <typename F>
void each(db::Connection& conn, const char* sql, const QVariantMap& params, F&& row)
{
    db::Statement st(conn, QString::fromUtf8(sql));
    // Binds just the parameters that the SQL text names, so one map can serve several statements
    // and a query whose optional conditions were left out. Without the test, ReadFigures could not
    // pass its :STATUS_O and :NA_DZIEN to all five queries.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (st.hasParameter(it.key())) st.bind(it.key(), it.value());
    st.execute();
    while (st.next()) row(st);
    st.close();
}

// Trimming matters because these texts become hash keys: a code padded with blanks in one table
// and not in another would otherwise give two keys, and the plan would not meet its payments.
QString text(const db::Statement& st, int i) { return st.value(i).toString().trimmed(); }

}  // namespace

// Supplies the question callback that the save and approve methods take, so the checks themselves
// need to know nothing of dialogs.
TAsk ConfirmByDialog()
{
    return [](const QString& q) { return ui::dialogs().confirm(q); };
}

// The setting counts as on only when its number is exactly 1; any other value leaves final
// schedule versions out of ReadFigures.
bool ReadZapHVO(db::Connection& conn)
{
    return conn.scalar(s(" select PARNUM as wartosc from conf where kod='ZapHVO' ")).toInt() == 1;
}

// The plan date is built from the member rok_, because the parameter has already been moved from.
// Members are initialised in the order the class declares them, so rok_ must stay declared before
// planDate_. The date starts at 31 December, which takes in the whole year's resolutions.
TZapotrzWork::TZapotrzWork(db::Connection& conn, QString rok, int userId, bool zapHVO)
    : conn_(conn), rok_(std::move(rok)), userId_(userId), zapHVO_(zapHVO), planDate_(QDate(rok_.toInt(), 12, 31))
{
}

namespace {

// A statement's rows of flow, section, chapter and twelve months into the schedule figures.
std::function<void(const db::Statement&)> scheduleRows(TZapFigures& f)
{
    // Makes the row callback shared by both schedule queries, which select the same column layout.
    // It holds `f` by reference, so it must be used up while that object is alive.
    return [&f](const db::Statement& st) {
        const QString flow = text(st, 0);
        std::vector<Decimal> months(13, Decimal(0, 4));
        // Columns 0 to 2 are the flow, section and chapter, so month 1 is read from column 3 and
        // month 12 from column 14.
        for (int m = 1; m <= 12; ++m) months[size_t(m)] = amount(st.value(2 + m));
        // The same row goes in twice: under the flow, where the chapters add up, and under its own
        // chapter. The two sets of figures therefore agree by construction.
        addMonths(f.harm, flow, months);
        addMonths(f.harmChapter, ChapterKey(flow, text(st, 1), text(st, 2)), months);
    };
}

}  // namespace

// Returns the given figures with the schedule exchanged for one version of a second-generation
// schedule. Plan, payments and demands stay as passed in, and the caller's object is untouched
// because `f` is a copy.
TZapFigures TZapotrzWork::WithScheduleVersion(TZapFigures f, int harmVersion) const
{
    // Clearing comes first because scheduleRows adds to what it finds; otherwise the new version's
    // months would be counted on top of the old ones.
    f.harm.clear();
    f.harmChapter.clear();
    // Version 0 means no schedule at all: the hashes stay empty, so HasSchedule answers false
    // instead of reporting a schedule of zeros.
    if (harmVersion) each(conn_, kHarm2Sql, {{s("V"), harmVersion}}, scheduleRows(f));
    return f;
}

// Collects all figures of one unit with five queries sharing one parameter map. The methods that
// check before writing call it after lockUnitPlan, so that the figures tested are those read under
// the lock.
TZapFigures TZapotrzWork::ReadFigures(int unit) const
{
    TZapFigures f;
    // STATUS_O widens the schedule query. With zapHVO it is 0, so final versions count beside the
    // adopted ones; without it the value is 9, which repeats the condition already there and adds
    // nothing.
    const QVariantMap p{{s("J"), unit}, {s("R"), rok_}, {s("NA_DZIEN"), planDate_}, {s("STATUS_O"), zapHVO_ ? 0 : 9}};
    each(conn_, kPlanSql, p, [&](const db::Statement& st) {
        const QString flow = text(st, 0);
        const Decimal v = amount(st.value(3));
        const QString dzial = text(st, 1), rozdzial = text(st, 2);
        add(f.plan, flow, v);
        add(f.planChapter, ChapterKey(flow, dzial, rozdzial), v);
        // The query groups by flow, section and chapter and sorts by them, so one push per row
        // gives the chapters once each and in the order the editor lines will take.
        f.chapters.push_back({flow, dzial, rozdzial});
    });
    each(conn_, kHarmSql, p, scheduleRows(f));
    // Each payment row feeds six totals. For example, 100 paid on demand 7 of month 5 in flow W
    // adds 100 to paidYear under "W", to paidMonth under "5|W" and to demandPaid under "7|W", and
    // likewise to the three chapter totals.
    each(conn_, kPaidSql, p, [&](const db::Statement& st) {
        // The keys share their parts: each part is made once per row (as MonthKey and
        // MonthChapterKey would make them from the trimmed texts).
        const QString demand = QString::number(st.value(0).toInt()) + QLatin1Char('|');
        // This is the month of the demand being paid, not of the transfer: a payment made later
        // still counts against the schedule month the money was asked for.
        const QString month = QString::number(st.value(1).toInt()) + QLatin1Char('|');
        const QString flow = text(st, 2);
        const Decimal v = amount(st.value(5));
        const QString chapter = ChapterKey(flow, text(st, 3), text(st, 4));
        add(f.paidYear, flow, v);
        add(f.paidYearChapter, chapter, v);
        add(f.paidMonth, month + flow, v);
        add(f.paidMonthChapter, month + chapter, v);
        add(f.demandPaid, demand + flow, v);
        add(f.demandPaidChapter, demand + chapter, v);
    });
    each(conn_, kDemandedSql, p, [&](const db::Statement& st) {
        const QString demand = QString::number(st.value(0).toInt()) + QLatin1Char('|');
        const QString flow = text(st, 3);
        const Decimal v = amount(st.value(6));
        // The demand's own total is kept whatever its status, so a working demand shows its amount
        // too. It has to be added before the status test below leaves the callback.
        add(f.demandTotal, demand + flow, v);
        // Only approved demands count towards what was demanded in a month. The return ends this
        // row's callback, not the reading.
        if (st.value(2).toInt() != zsApproved) return;
        const QString month = QString::number(st.value(1).toInt()) + QLatin1Char('|');
        add(f.demandedMonth, month + flow, v);
        add(f.demandedMonthChapter, month + ChapterKey(flow, text(st, 4), text(st, 5)), v);
    });
    each(conn_, kTransfersSql, p, [&](const db::Statement& st) {
        const int id = st.value(0).toInt();
        // The total is kept per transfer and flow, while the demanded amount below is kept per
        // transfer alone. A transfer 3 with rows D 50 and W 70 demanded gives a single
        // transferDemanded entry of 120.
        add(f.transferTotal, QString::number(id) + QLatin1Char('|') + text(st, 1), amount(st.value(2)));
        // The same single-lookup sum as `add`, written out because this hash is keyed by the
        // transfer's number and not by text.
        const auto it = f.transferDemanded.find(id);
        if (it == f.transferDemanded.end()) f.transferDemanded.insert(id, Decimal(0, 4) + amount(st.value(3)));
        else *it = *it + amount(st.value(3));
    });
    return f;
}

// Reads only the chapter list, through the plan query that ReadFigures uses, so both give the same
// chapters in the same order for the same plan date.
std::vector<TPlanChapter> TZapotrzWork::PlanChapters(int unit) const
{
    std::vector<TPlanChapter> out;
    each(conn_, kPlanSql, {{s("J"), unit}, {s("R"), rok_}, {s("NA_DZIEN"), planDate_}},
         [&](const db::Statement& st) { out.push_back({text(st, 0), text(st, 1), text(st, 2)}); });
    return out;
}

// Lists the unit's demand headers of the year. Month 0 stands for all months, and approvedOnly
// narrows the list to status 20.
std::vector<TDemandHeader> TZapotrzWork::Demands(int unit, int month, bool approvedOnly) const
{
    QString sql = s("SELECT ID_ZAPOTRZEB, PREFIX, NUMER, POSTFIX, OKRES, STATUS, DATA, WYSLANE, UWAGI FROM PB_ZAPOTRZEB"
                    " WHERE ID_JB = :J AND ROK = :R");
    // The :M parameter exists in the text only when this condition is added; `each` drops the
    // bound month otherwise.
    if (month) sql += s(" AND OKRES = :M");
    if (approvedOnly) sql += s(" AND STATUS = 20");
    sql += s(" ORDER BY OKRES, PREFIX, NUMER, POSTFIX");
    std::vector<TDemandHeader> out;
    // The temporary byte array behind constData lives until the end of this whole statement, which
    // covers the complete run of `each`. Storing the pointer in a variable first would leave it
    // dangling.
    each(conn_, sql.toUtf8().constData(), {{s("J"), unit}, {s("R"), rok_}, {s("M"), month}}, [&](const db::Statement& st) {
        TDemandHeader h;
        h.id = st.value(0).toInt();
        h.prefix = text(st, 1);
        h.numer = text(st, 2);
        h.postfix = text(st, 3);
        h.okres = st.value(4).toInt();
        h.status = st.value(5).toInt();
        h.data = st.value(6).toDate();
        h.wyslane = st.value(7).toDate();
        // NULL remarks are told apart from empty ones, because UpdateDemandHeader compares the row
        // with what was loaded and has to hand back the same state.
        h.uwagiNull = st.isNull(8);
        h.uwagi = h.uwagiNull ? QString() : st.value(8).toString();
        out.push_back(h);
    });
    return out;
}

// Fills only the id, month and status, read as they stand now. When the demand is gone no row
// arrives, and callers recognise that by an id of 0.
TDemandHeader TZapotrzWork::demand(int idZapotrzeb) const
{
    TDemandHeader h;
    each(conn_, "SELECT ID_ZAPOTRZEB, OKRES, STATUS FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z", {{s("Z"), idZapotrzeb}},
         [&](const db::Statement& st) {
             h.id = st.value(0).toInt();
             h.okres = st.value(1).toInt();
             h.status = st.value(2).toInt();
         });
    return h;
}

// The demand's day rows as stored, which ApproveDemand checks in place of anything typed in a
// window.
std::vector<TDayRow> TZapotrzWork::StoredLines(int idZapotrzeb) const
{
    std::vector<TDayRow> out;
    each(conn_,
         "SELECT ID_ZAPOTRZEB_POZ, DZIAL, ROZDZIAL, PRZEPLYW, DZIEN, WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z"
         " ORDER BY PRZEPLYW, DZIAL, ROZDZIAL, DZIEN",
         {{s("Z"), idZapotrzeb}}, [&](const db::Statement& st) {
             // The values are given in the order of TDayRow's fields, which the SELECT list
             // follows; a field moved in the struct has to be moved here as well.
             out.push_back({st.value(0).toInt(), text(st, 1), text(st, 2), text(st, 3), st.value(4).toDate(), amount(st.value(5))});
         });
    return out;
}

// Lists the non-zero lines of the unit's approved demands in one flow, each with what the given
// transfer pays on it. The outer join keeps lines that the transfer does not pay yet, so the user
// can choose them.
std::vector<TTransferRow> TZapotrzWork::TransferRows(int unit, int idPrzelew, int month, const QString& flow, const TZapFigures& f) const
{
    QString sql = s("SELECT z.ID_ZAPOTRZEB, z.PREFIX, z.NUMER, z.POSTFIX, z.OKRES, zp.ID_ZAPOTRZEB_POZ, zp.DZIAL, zp.ROZDZIAL,"
                    " zp.PRZEPLYW, zp.DZIEN, zp.WARTOSC, pz.ID_PRZELEW_POZ, pz.WARTOSC FROM PB_ZAPOTRZEB z"
                    " JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB = z.ID_ZAPOTRZEB"
                    " LEFT JOIN PB_PRZELEWY_ZAPOTRZEB pz ON pz.ID_ZAPOTRZEB_POZ = zp.ID_ZAPOTRZEB_POZ AND pz.ID_PRZELEW = :P"
                    " WHERE z.ID_JB = :J AND z.ROK = :R AND z.STATUS = 20 AND zp.WARTOSC <> 0 AND zp.PRZEPLYW = :F");
    if (month) sql += s(" AND z.OKRES = :M");
    sql += s(" ORDER BY z.OKRES, z.PREFIX, z.NUMER, z.POSTFIX, zp.DZIAL, zp.ROZDZIAL, zp.DZIEN, zp.ID_ZAPOTRZEB_POZ");
    std::vector<TTransferRow> out;
    each(conn_, sql.toUtf8().constData(), {{s("J"), unit}, {s("R"), rok_}, {s("P"), idPrzelew}, {s("F"), flow}, {s("M"), month}},
         [&](const db::Statement& st) {
             TTransferRow r;
             r.idZapotrzeb = st.value(0).toInt();
             r.numerZap = TransferDemandNumber(DemandNumber(text(st, 1), text(st, 2), text(st, 3)));
             r.okres = st.value(4).toInt();
             r.idZapotrzebPoz = st.value(5).toInt();
             r.dzial = text(st, 6);
             r.rozdzial = text(st, 7);
             r.przeplyw = text(st, 8);
             r.dzien = st.value(9).toDate();
             r.zapotrzeb = amount(st.value(10));
             // The join limits `pz` to this transfer, so a NULL key means the line is not paid by
             // it, even if another transfer pays it. The id then reads 0, the mark of a new row,
             // and the amount reads zero.
             r.used = !st.value(11).isNull();
             r.idPrzelewPoz = st.value(11).toInt();
             r.wartosc = amount(st.value(12));
             const QString chapter = ChapterKey(r.przeplyw, r.dzial, r.rozdzial);
             // These figures belong to the chapter, not to the single line: two lines of the same
             // chapter and month carry the same plan and schedule. Adding them up row by row would
             // count them twice, which is why TransferInfo counts each once.
             r.budzet = TZapFigures::get(f.planChapter, chapter);
             r.harm = f.HarmChapter(r.przeplyw, r.dzial, r.rozdzial, r.okres);
             r.zrealizowane = TZapFigures::get(f.paidMonthChapter, MonthChapterKey(r.okres, r.przeplyw, r.dzial, r.rozdzial));
             // Paid by approved transfers on this demand's lines in the chapter, whereas
             // zrealizowane above takes in all the unit's demands of that month and cPrzelanoPlan
             // those of the whole year.
             r.przelewy = TZapFigures::get(f.demandPaidChapter, QString::number(r.idZapotrzeb) + QLatin1Char('|') + chapter);
             r.cPrzelanoPlan = TZapFigures::get(f.paidYearChapter, chapter);
             out.push_back(r);
         });
    return out;
}

// Lists approved demand lines for one day, or for all days up to it with `upTo`. Unit 0 means all
// units.
std::vector<TDayViewRow> TZapotrzWork::DayView(int unit, const QDate& day, bool upTo, const QString& flow) const
{
    // Payments are summed per line in the inner query before the join, so a line paid in several
    // transfers still comes back as one joined row. The status test sits inside as well, and lines
    // without an approved payment stay in with 0.
    QString sql = QStringLiteral(
                      "SELECT zp.DZIEN, z.ID_JB, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL, zp.WARTOSC, SUM(COALESCE(pd.W, 0))"
                      " FROM PB_ZAPOTRZEB_POZ zp JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB"
                      " LEFT JOIN (SELECT pz.ID_ZAPOTRZEB_POZ, SUM(pz.WARTOSC) AS W FROM PB_PRZELEWY_ZAPOTRZEB pz"
                      "   JOIN PB_PRZELEWY p ON p.ID_PRZELEW = pz.ID_PRZELEW WHERE p.STATUS = 20 GROUP BY pz.ID_ZAPOTRZEB_POZ) pd"
                      "   ON pd.ID_ZAPOTRZEB_POZ = zp.ID_ZAPOTRZEB_POZ"
                      " WHERE z.STATUS = 20 AND z.ROK = :R AND zp.PRZEPLYW = :F AND zp.DZIEN %1 :DATA%2"
                      " GROUP BY zp.DZIEN, z.ID_JB, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL, zp.WARTOSC"
                      " ORDER BY zp.DZIEN, z.ID_JB, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL")
                      .arg(upTo ? QStringLiteral("<=") : QStringLiteral("="),
                           unit ? QStringLiteral(" AND z.ID_JB = :J") : QString());
    std::vector<TDayViewRow> out;
    each(conn_, sql.toUtf8().constData(), {{s("R"), rok_}, {s("F"), flow}, {s("DATA"), day}, {s("J"), unit}},
         [&](const db::Statement& st) {
             out.push_back({st.value(0).toDate(), st.value(1).toInt(), text(st, 2), text(st, 3), text(st, 4), amount(st.value(5)),
                            amount(st.value(6))});
         });
    return out;
}

// Makes work on one unit and year take turns: whoever holds the row lock keeps others waiting or
// failing here until the transaction ends. It helps only inside guarded, and before the figures or
// numbers it protects are read.
void TZapotrzWork::lockUnitPlan(int unit)
{
    // The lowest plan id is taken so that all desks pick the same row. The lock needs a second
    // statement because WITH LOCK cannot be applied to an aggregate; MIN over no rows gives NULL.
    const QVariant first = conn_.scalar(s("SELECT MIN(IDSPRAW) FROM PB_BUDZET_J WHERE ID_JB = :J AND ROK = :R"),
                                        {{s("J"), unit}, {s("R"), rok_}});
    if (first.isNull())  // no plan at all: the unit's own row stands in
        conn_.scalar(s("SELECT ID_JB FROM PB_S_JB WHERE ID_JB = :J WITH LOCK"), {{s("J"), unit}});
    else
        conn_.scalar(s("SELECT IDSPRAW FROM PB_BUDZET_J WHERE IDSPRAW = :S WITH LOCK"), {{s("S"), first}});
}

// Callers that also need the unit's lock take that one first and this one second. Keeping that
// order everywhere avoids two desks each waiting for the lock the other holds.
void TZapotrzWork::requireNotApproved(const char* header, const char* key, int id, const QString& refusal)
{
    // The demand's or transfer's row as it stands now, locked until the end: another desk may
    // have approved or deleted it since the window read it.
    data::RequireRowState(conn_, QLatin1String(header), {QLatin1String(key)}, {id}, {s("STATUS")},
                          [](const QVariantMap& row) { return row.value(s("STATUS")).toInt() != zsApproved; }, refusal);
}

// Runs one unit of work as a transaction. Done commits; any other result rolls back, so work may
// return Refused at any point without undoing its earlier writes. Database and stale-row errors
// are shown here and become Failed, while a refusal is expected to have told the user already.
TZapResult TZapotrzWork::guarded(const std::function<TZapResult()>& work)
{
    try {
        const TZapResult r = work();
        if (r == TZapResult::Done) conn_.commit();
        else conn_.rollback();
        return r;
    } catch (const db::DbError& e) {
        conn_.rollback();
        // An error may answer to both kinds. A duplicate key is then shown with its own text,
        // since telling the user that a row is locked would send them waiting for nothing.
        if (e.is(db::ErrorKind::LockConflict) && !e.is(db::ErrorKind::UniqueViolation)) ui::dialogs().warning(core::kLockMessage);
        else ui::dialogs().error(e.text());
        return TZapResult::Failed;
    } catch (const data::DataError& e) {
        // A row another workstation changed or deleted since the load: nothing of the save stays.
        conn_.rollback();
        ui::dialogs().warning(data::SaveFailureText(e, e.text()));
        return TZapResult::Failed;
    }
}

// For work that cannot be refused: it either finishes and is committed, giving true, or throws and
// gives false.
bool TZapotrzWork::write(const std::function<void()>& work)
{
    return guarded([&] {
               work();
               return TZapResult::Done;
           }) == TZapResult::Done;
}

// Adds a working demand and returns its id, or 0 when the month is outside 1 to 12 or the typed
// number is taken.
int TZapotrzWork::NewDemand(int unit, int okres, const QString& prefix, const QString& numer, const QString& postfix)
{
    if (okres < 1 || okres > 12) {
        ui::dialogs().error(kNoMonth);
        return 0;
    }
    int id = 0;
    guarded([&] {
        // Under the unit's lock: two desks adding demands at once do not draw the same number.
        lockUnitPlan(unit);
        QString nr = numer.trimmed();
        // An empty number is drawn, a typed one is tested. With 1, 2 and 7 in use the draw gives
        // 8; gaps are not filled. The drawn number needs no test because it lies above every whole
        // number of the unit's year, whatever the prefix.
        if (nr.isEmpty()) nr = NextDemandNumber(demandNumbers(unit));
        else if (numberTaken(unit, prefix, nr, postfix, 0)) return TZapResult::Refused;
        // The demand starts in status 1, working, and its first and last day are derived from the
        // month so that the three columns agree from the start.
        id = conn_.scalar(s("INSERT INTO PB_ZAPOTRZEB (PREFIX, NUMER, POSTFIX, ID_JB, ROK, OKRES, DATA_OD, DATA_DO, STATUS, DATA, OPER)"
                            " VALUES (:PRE, :NR, :POST, :J, :R, :M, :OD, :DO, 1, :D, :U) RETURNING ID_ZAPOTRZEB"),
                          {{s("PRE"), prefix.trimmed()},
                           {s("NR"), nr},
                           {s("POST"), postfix.trimmed()},
                           {s("J"), unit},
                           {s("R"), rok_},
                           {s("M"), okres},
                           {s("OD"), DemandFrom(rok_, okres)},
                           {s("DO"), DemandTo(rok_, okres)},
                           {s("D"), QDate::currentDate()},
                           {s("U"), userId_}})
                 .toInt();
        return TZapResult::Done;
    });
    return id;
}

// Takes the numbers of all the unit's demands of the year, regardless of prefix, month and status,
// so that the next number is drawn from one common sequence.
QStringList TZapotrzWork::demandNumbers(int unit) const
{
    QStringList out;
    db::Statement st(conn_, s("SELECT NUMER FROM PB_ZAPOTRZEB WHERE ID_JB = :J AND ROK = :R"));
    st.bindAll({{s("J"), unit}, {s("R"), rok_}});
    st.execute();
    while (st.next()) out << st.value(0).toString();
    return out;
}

// Suggests the parts of a number for a new demand. Nothing is locked or reserved: another desk may
// use the number meanwhile, and NewDemand tests it again under the unit's lock.
TDemandNumberParts TZapotrzWork::ProposedNumber(int unit) const
{
    TDemandNumberParts n;
    bool earlier = false;
    each(conn_, "SELECT FIRST 1 PREFIX, POSTFIX FROM PB_ZAPOTRZEB WHERE ID_JB = :J AND ROK = :R ORDER BY ID_ZAPOTRZEB DESC",
         {{s("J"), unit}, {s("R"), rok_}}, [&](const db::Statement& st) {
             earlier = true;
             n.prefix = text(st, 0);
             n.postfix = text(st, 1);
         });
    // The flag is needed because an earlier demand may have an empty prefix and postfix, which are
    // then proposed as they are. Only a unit's first demand of the year falls back to the unit's
    // code and the year.
    if (!earlier) {
        n.prefix = conn_.scalar(s("SELECT KOD_JB FROM PB_S_JB WHERE ID_JB = :J"), {{s("J"), unit}}).toString().trimmed();
        n.postfix = rok_;
    }
    n.numer = NextDemandNumber(demandNumbers(unit));
    return n;
}

// Tells whether another demand of the unit and year has the same three parts, and shows the error
// itself, so callers just return Refused. `except` is the id of the demand being edited, or 0 for
// a new one. The answer holds only while the caller keeps the unit locked.
bool TZapotrzWork::numberTaken(int unit, const QString& prefix, const QString& numer, const QString& postfix, int except) const
{
    const bool taken = conn_.scalar(s("SELECT COUNT(*) FROM PB_ZAPOTRZEB WHERE ID_JB = :J AND ROK = :R AND TRIM(PREFIX) = :PRE"
                                      " AND TRIM(NUMER) = :NR AND TRIM(POSTFIX) = :POST AND ID_ZAPOTRZEB <> :Z"),
                                    {{s("J"), unit},
                                     {s("R"), rok_},
                                     {s("PRE"), prefix.trimmed()},
                                     {s("NR"), numer.trimmed()},
                                     {s("POST"), postfix.trimmed()},
                                     {s("Z"), except}})
                           .toInt() > 0;
    if (taken) ui::dialogs().error(kDemandNumberTaken.arg(DemandNumber(prefix.trimmed(), numer.trimmed(), postfix.trimmed())));
    return taken;
}

// Saves the header fields typed over those loaded. The month is tested before any transaction
// starts, since no lock or database state can change that answer.
bool TZapotrzWork::UpdateDemandHeader(const TDemandHeader& loaded, const TDemandHeader& typed)
{
    if (typed.okres < 1 || typed.okres > 12) {
        ui::dialogs().error(kNoMonth);
        return false;
    }
    const int id = loaded.id;
    const QString prefix = typed.prefix.trimmed(), numer = typed.numer.trimmed(), postfix = typed.postfix.trimmed();
    // The header as the window read it; a save writes only the columns typed over it.
    data::LoadedRows header(conn_, s("PB_ZAPOTRZEB"), {s("ID_ZAPOTRZEB")}, {s("PREFIX"), s("NUMER"), s("POSTFIX"), s("OKRES"), s("UWAGI")});
    // The values stand in the order of the column list above, and so do those in `now`; a column
    // added to one list has to be added to all three. NULL remarks go in as a null variant and not
    // as empty text.
    header.Add(QVariantList{id}, QVariantList{loaded.prefix, loaded.numer, loaded.postfix, loaded.okres, loaded.uwagiNull ? QVariant() : QVariant(loaded.uwagi)});
    const QVariantList now{prefix, numer, postfix, typed.okres, typed.uwagi.isEmpty() ? QVariant() : QVariant(typed.uwagi)};
    return guarded([&] {
               // The unit is not passed in, so it is read from the row: it decides which plan to
               // lock and among which demands the number must be unique.
               const int unit = conn_.scalar(s("SELECT ID_JB FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"), {{s("Z"), id}}).toInt();
               lockUnitPlan(unit);
               requireNotApproved("PB_ZAPOTRZEB", "ID_ZAPOTRZEB", id, kDemandClosedForSave);
               // Passing the demand's own id keeps it from colliding with itself when the number
               // is left unchanged.
               if (numberTaken(unit, prefix, numer, postfix, id)) return TZapResult::Refused;
               header.Update(QVariantList{id}, now);
               // The month's first and last day follow the month written.
               if (typed.okres != loaded.okres)
                   conn_.execute(s("UPDATE PB_ZAPOTRZEB SET DATA_OD = :OD, DATA_DO = :DO WHERE ID_ZAPOTRZEB = :Z"),
                                 {{s("OD"), DemandFrom(rok_, typed.okres)}, {s("DO"), DemandTo(rok_, typed.okres)}, {s("Z"), id}});
               return TZapResult::Done;
           }) == TZapResult::Done;
}

// Deletes a header and its lines in one transaction, after making sure the header is not approved.
// Both tables must carry the key under the same column name, since `key` is used for both.
bool TZapotrzWork::deleteWithLines(const char* header, const char* lines, const char* key, int id, const QString& refusal)
{
    // The names come from this file only; the key is bound.
    const QString k = QString::fromLatin1(key);
    const QVariantMap p{{s("ID"), id}};
    return guarded([&] {
               requireNotApproved(header, key, id, refusal);
               // The lines go before the header, so that no line is ever left pointing to a header
               // that has gone.
               conn_.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = :ID").arg(QLatin1String(lines), k), p);
               conn_.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = :ID").arg(QLatin1String(header), k), p);
               return TZapResult::Done;
           }) == TZapResult::Done;
}

bool TZapotrzWork::DeleteDemand(int idZapotrzeb)
{
    return deleteWithLines("PB_ZAPOTRZEB", "PB_ZAPOTRZEB_POZ", "ID_ZAPOTRZEB", idZapotrzeb, kDemandClosedForSave);
}

// Saves the day rows of a working demand. `loaded` must be the rows as the window first read them:
// it is the base both for finding what changed and for noticing that another desk changed the same
// rows.
TZapResult TZapotrzWork::SaveDemand(int unit, int idZapotrzeb, const std::vector<TDemandLine>& lines, const std::vector<TDayRow>& days,
                                    const std::vector<TDayRow>& loaded, const QString& flow, const TAsk& ask)
{
    data::LoadedRows rows(conn_, s("PB_ZAPOTRZEB_POZ"), {s("ID_ZAPOTRZEB_POZ")},
                          {s("DZIAL"), s("ROZDZIAL"), s("PRZEPLYW"), s("DZIEN"), s("WARTOSC")});
    // The order matches the column list given to `rows` above. One function builds both the loaded
    // and the new values, so an unchanged row compares equal.
    const auto values = [](const TDayRow& d) -> QVariantList { return {d.dzial, d.rozdzial, d.przeplyw, d.dzien, d.wartosc.toDouble()}; };
    for (const TDayRow& d : loaded) rows.Add({d.id}, values(d));
    return guarded([&] {
        lockUnitPlan(unit);
        requireNotApproved("PB_ZAPOTRZEB", "ID_ZAPOTRZEB", idZapotrzeb, kDemandClosedForSave);
        // The month is taken from the database and not from the window, because the header may
        // have been edited since; the day rows are then tested against the month that really
        // applies.
        const TDemandHeader h = demand(idZapotrzeb);
        if (!h.id || h.status == zsApproved) return TZapResult::Refused;
        if (const QString error = CheckDayRows(days, loaded, rok_, h.okres); !error.isEmpty()) {
            ui::dialogs().error(error);
            return TZapResult::Refused;
        }
        // The figures as they stand now, the amounts as typed.
        const TZapFigures f = ReadFigures(unit);
        // Lines are rebuilt from the plan as it stands now, with no stored rows and so with zero
        // amounts; the typed amounts are laid over them next.
        std::vector<TDemandLine> fresh = BuildDemandLines(f.chapters, f, idZapotrzeb, h.okres, {});
        QHash<QString, Decimal> typed;
        for (const TDemandLine& l : lines) typed.insert(ChapterKey(l.przeplyw, l.dzial, l.rozdzial), l.wartosc);
        // A chapter that joined the plan after the window was opened gets 0. A typed line whose
        // chapter has left the plan finds no place here, and PlanDemandSave then deletes its
        // stored rows.
        for (TDemandLine& l : fresh) l.wartosc = typed.value(ChapterKey(l.przeplyw, l.dzial, l.rozdzial), Decimal(0, 4));
        const TDemandSavePlan plan = PlanDemandSave(fresh, days, loaded);
        if (!plan.error.isEmpty()) {
            ui::dialogs().error(plan.error);
            return TZapResult::Refused;
        }
        const TDemandFigures hf = DemandFiguresOf(f, idZapotrzeb, h.okres, flow);
        // The user may be asked here whether to go beyond the schedule or plan. The first No
        // refuses the save, and since writing starts only below, nothing has been changed by then.
        if (!CheckDemand(fresh, flow, hf.przelanoDrm, hf.przelanoPlan, ask)) return TZapResult::Refused;
        // Only what changed since the load, over rows that still hold what was loaded.
        for (const int id : plan.deletes) rows.Delete({id});
        // The deletes have run first, so a new row can take the chapter and day of one removed in
        // the same save without both standing at once. An id of 0 marks a row that is not stored
        // yet.
        for (const TDayRow& w : plan.writes) {
            if (w.id) rows.Update({w.id}, values(w));
            else
                rows.Insert(values(w), {{s("ID_ZAPOTRZEB"), idZapotrzeb}},
                            {s("ID_ZAPOTRZEB"), s("PRZEPLYW"), s("DZIAL"), s("ROZDZIAL"), s("DZIEN")});
        }
        return TZapResult::Done;
    });
}

// Approves the demand as it is stored, after the same check as a save. Amounts typed but not saved
// play no part, because the lines are built from StoredLines.
TZapResult TZapotrzWork::ApproveDemand(int unit, int idZapotrzeb, const QString& flow, const TAsk& ask)
{
    return guarded([&] {
        lockUnitPlan(unit);
        const TDemandHeader h = demand(idZapotrzeb);
        if (!h.id || h.status == zsApproved) return TZapResult::Refused;
        const TZapFigures f = ReadFigures(unit);
        const std::vector<TDemandLine> lines = BuildDemandLines(f.chapters, f, idZapotrzeb, h.okres, StoredLines(idZapotrzeb));
        const TDemandFigures hf = DemandFiguresOf(f, idZapotrzeb, h.okres, flow);
        if (!CheckDemand(lines, flow, hf.przelanoDrm, hf.przelanoPlan, ask)) return TZapResult::Refused;
        // The header was read without a lock, so the condition on the status decides: if another
        // desk approved the demand in between, no row matches, the count is 0 and the result is
        // Refused.
        const int n = conn_.execute(s("UPDATE PB_ZAPOTRZEB SET STATUS = 20 WHERE ID_ZAPOTRZEB = :Z AND STATUS <> 20"),
                                    {{s("Z"), idZapotrzeb}});
        return n == 1 ? TZapResult::Done : TZapResult::Refused;
    });
}

// Adds an empty working transfer with the unit on both sides, which SetTransferUnits can change
// later. Returns its id.
int TZapotrzWork::NewTransfer(int unit)
{
    int id = 0;
    write([&] {
        id = conn_.scalar(s("INSERT INTO PB_PRZELEWY (ID_OD, ID_DO, TYP_OD, TYP_DO, ROK, STATUS, DATA, OPER)"
                            " VALUES (:J, :J, 'J', 'J', :R, 1, :D, :U) RETURNING ID_PRZELEW"),
                          {{s("J"), unit}, {s("R"), rok_}, {s("D"), QDate::currentDate()}, {s("U"), userId_}})
                 .toInt();
    });
    return id;
}

bool TZapotrzWork::DeleteTransfer(int idPrzelew)
{
    return deleteWithLines("PB_PRZELEWY", "PB_PRZELEWY_ZAPOTRZEB", "ID_PRZELEW", idPrzelew, kTransferClosedForSave);
}

// Changes the two sides of a transfer that is not approved. The unit's lock is not taken: the
// payment totals follow the demand lines paid, not the sides, so the figures the checks use do not
// move.
bool TZapotrzWork::SetTransferUnits(int idPrzelew, const TTransferUnits& loaded, const TTransferUnits& chosen)
{
    data::LoadedRows sides(conn_, s("PB_PRZELEWY"), {s("ID_PRZELEW")}, {s("ID_OD"), s("ID_DO")});
    sides.Add(QVariantList{idPrzelew}, QVariantList{loaded.idOd, loaded.idDo});
    return guarded([&] {
               requireNotApproved("PB_PRZELEWY", "ID_PRZELEW", idPrzelew, kTransferClosedForSave);
               sides.Update(QVariantList{idPrzelew}, QVariantList{chosen.idOd, chosen.idDo});
               return TZapResult::Done;
           }) == TZapResult::Done;
}

namespace {

// The current demand's unit figures the transfer check compares with.
struct TDemandUnitFigures {
    Decimal harm, budzet, przelanoPlan;
};

// Reduces the demand's figures to the three that CheckTransfer takes. A flow without a schedule or
// plan has no value there and is compared as 0, so the check still has a limit to work with.
TDemandUnitFigures demandUnitFigures(const TZapFigures& f, int idZapotrzeb, int okres, const QString& flow)
{
    const TDemandFigures d = DemandFiguresOf(f, idZapotrzeb, okres, flow);
    return {d.harm.value_or(Decimal(0, 4)), d.budzet.value_or(Decimal(0, 4)), d.przelanoPlan};
}

}  // namespace

// Saves what a transfer pays on the demand lines in view. Figures are read afresh, while the ticks
// and amounts come from `rowsInView`, and `loaded` is the state the window started from.
TZapResult TZapotrzWork::SaveTransfer(int unit, int idPrzelew, int idZapotrzeb, int month, const QString& flow,
                                      const std::vector<TTransferRow>& rowsInView, const std::vector<TTransferRow>& loaded,
                                      const TAsk& ask)
{
    data::LoadedRows stored(conn_, s("PB_PRZELEWY_ZAPOTRZEB"), {s("ID_PRZELEW_POZ")}, {s("ID_ZAPOTRZEB_POZ"), s("WARTOSC")});
    // Needed because the rows read again below must be matched to the ids the window knew, and the
    // demand line is what the two have in common.
    QHash<int, int> loadedByLine;  // stored transfer row by the demand line it pays
    for (const TTransferRow& r : loaded)
        if (r.idPrzelewPoz) {
            stored.Add({r.idPrzelewPoz}, {r.idZapotrzebPoz, r.wartosc.toDouble()});
            loadedByLine.insert(r.idZapotrzebPoz, r.idPrzelewPoz);
        }
    return guarded([&] {
        lockUnitPlan(unit);
        requireNotApproved("PB_PRZELEWY", "ID_PRZELEW", idPrzelew, kTransferClosedForSave);
        const TZapFigures f = ReadFigures(unit);
        // The figures as they stand now, the user's choices over them.
        QHash<int, const TTransferRow*> typed;
        // The pointers refer to elements of rowsInView, which is const and outlives this call of
        // the work, so they stay valid. Lines are matched by the demand line's id, as a new row
        // has no id of its own.
        for (const TTransferRow& r : rowsInView) typed.insert(r.idZapotrzebPoz, &r);
        std::vector<TTransferRow> rows;
        for (TTransferRow r : TransferRows(unit, idPrzelew, month, flow, f)) {
            const TTransferRow* t = typed.value(r.idZapotrzebPoz);
            if (!t) continue;  // not in the user's view
            // A row counts as used only when it is ticked and its amount is not 0. A ticked row
            // with 0 becomes unused, so a stored payment behind it is planned for deletion and not
            // written as zero.
            r.used = t->used && UsedAfterEdit(t->wartosc);
            r.wartosc = r.used ? t->wartosc : Decimal(0, 4);
            // The id comes from the load and not from the fresh read, because `stored` knows only
            // the loaded rows. A payment that another desk added meanwhile thus keeps id 0 here
            // and goes to Insert; it is not silently overwritten.
            r.idPrzelewPoz = loadedByLine.value(r.idZapotrzebPoz, 0);
            rows.push_back(r);
        }
        const TDemandHeader h = demand(idZapotrzeb);
        const TDemandUnitFigures u = demandUnitFigures(f, idZapotrzeb, h.okres, flow);
        // Negative amounts and a total above the unit's plan end the save with an error; the other
        // limits are put to the user as questions.
        if (!CheckTransfer(rows, u.harm, u.budzet, u.przelanoPlan, ask, [](const QString& e) { ui::dialogs().error(e); }))
            return TZapResult::Refused;
        // Only what changed since the load, over rows that still hold what was loaded.
        const TTransferSavePlan plan = PlanTransferSave(rows);
        for (const int id : plan.deletes) stored.Delete({id});
        for (const TTransferRow& w : plan.writes) {
            // The line id and amount follow the column order given to `stored`; the transfer's id
            // is added only on insert, since an existing row does not change its transfer.
            const QVariantList v{w.idZapotrzebPoz, w.wartosc.toDouble()};
            if (w.idPrzelewPoz) stored.Update({w.idPrzelewPoz}, v);
            else stored.Insert(v, {{s("ID_PRZELEW"), idPrzelew}}, {s("ID_PRZELEW"), s("ID_ZAPOTRZEB_POZ")});
        }
        return TZapResult::Done;
    });
}

// Approves a transfer from its stored payments, so amounts typed but not saved are not included.
// The unit is locked first, which keeps another desk from approving a payment against the same
// figures at the same time.
TZapResult TZapotrzWork::ApproveTransfer(int unit, int idPrzelew, int idZapotrzeb, int month, const QString& flow, const TAsk& ask)
{
    return guarded([&] {
        lockUnitPlan(unit);
        // Reading the status with a lock keeps the row as it is until the transaction ends. The
        // update below therefore needs no status condition, unlike the one in ApproveDemand.
        if (conn_.scalar(s("SELECT STATUS FROM PB_PRZELEWY WHERE ID_PRZELEW = :P WITH LOCK"), {{s("P"), idPrzelew}}).toInt() == zsApproved)
            return TZapResult::Refused;
        const TZapFigures f = ReadFigures(unit);
        // Keeps only the lines this transfer pays, since TransferRows also returns the ones it
        // could pay. The figures do not yet contain these amounts, because only transfers in
        // status 20 count as paid.
        std::vector<TTransferRow> used;
        for (const TTransferRow& r : TransferRows(unit, idPrzelew, month, flow, f))
            if (r.used) used.push_back(r);
        const TDemandHeader h = demand(idZapotrzeb);
        const TDemandUnitFigures u = demandUnitFigures(f, idZapotrzeb, h.okres, flow);
        if (!CheckTransfer(used, u.harm, u.budzet, u.przelanoPlan, ask, [](const QString& e) { ui::dialogs().error(e); }))
            return TZapResult::Refused;
        conn_.execute(s("UPDATE PB_PRZELEWY SET STATUS = 20 WHERE ID_PRZELEW = :P"), {{s("P"), idPrzelew}});
        return TZapResult::Done;
    });
}

}  // namespace tarvo::execution
