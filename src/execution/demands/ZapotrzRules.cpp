/*
 * Holds the rules for money demands and the transfers that pay them: numbering, periods, figures
 * per chapter, checks before saving and the save itself as a plan. The functions work on rows and
 * figures handed to them, and questions or errors go out through callbacks or return values.
 * Figures are found by text keys joined with '|', so whoever fills TZapFigures must build its keys
 * in the same way. Amounts are brought to a common scale before they are compared or added.
 */
#include "execution/demands/ZapotrzRules.h"
#include "core/Flows.h"
#include "platform/data/NumberFormat.h"

#include <QSet>
#include <algorithm>
#include <tuple>

namespace tarvo::execution {

namespace {

const Decimal kZero(0, 4);

// Brings an amount to scale 4, the scale of kZero, so that sums, comparisons and units() work on
// like values.
Decimal fixed(const Decimal& d) { return d.rescaled(4); }

QString statusText(int status, const char* const labels[5])
{
    // The labels follow the order of these cases, not the numeric values of the constants; a new
    // label array must keep it. An unknown status gives an empty text.
    switch (status) {
    case zsFinal: return QString::fromUtf8(labels[0]);
    case zsWorking: return QString::fromUtf8(labels[1]);
    case zsAdopted: return QString::fromUtf8(labels[2]);
    case zsArchived: return QString::fromUtf8(labels[3]);
    case zsApproved: return QString::fromUtf8(labels[4]);
    default: return {};
    }
}

}  // namespace

QString DemandStatusText(int status)
{
    static const char* const labels[5] = {"ostateczne", "robocze", "uchwalone", "archiwalne", "zatwierdzone"};
    return statusText(status, labels);
}

QString TransferStatusText(int status)
{
    // The same statuses in the masculine, to agree with the Polish word for a transfer; the
    // demand's labels are neuter.
    static const char* const labels[5] = {"ostateczny", "roboczy", "uchwalony", "archiwalny", "zatwierdzony"};
    return statusText(status, labels);
}

QString DemandNumber(const QString& prefix, const QString& numer, const QString& postfix)
{
    // Blank parts bring no slash: "A", "12" and "" give "A/12", while "A", "12" and "2024" give
    // "A/12/2024". The cut to 47 characters comes last, so a long number loses its end, postfix
    // first.
    const QString pre = prefix.trimmed(), post = postfix.trimmed();
    QString out = numer.trimmed();
    if (!pre.isEmpty()) out = pre + QLatin1Char('/') + out;
    if (!post.isEmpty()) out += QLatin1Char('/') + post;
    return out.left(47);
}

QString NextDemandNumber(const QStringList& taken)
{
    qlonglong highest = 0;
    for (const QString& t : taken) {
        bool whole = false;
        // Numbers that are not whole, such as "7a", are passed over: "3", "7a" and "12" give 13.
        // An empty list gives 1, and gaps are not filled.
        const qlonglong n = t.trimmed().toLongLong(&whole);
        if (whole && n > highest) highest = n;
    }
    return QString::number(highest + 1);
}

QString TransferDemandNumber(const QString& demandNumber) { return demandNumber.left(15); }

QString MonthName(int month)
{
    static const char* const names[12] = {"styczeń", "luty",     "marzec",   "kwiecień", "maj",      "czerwiec",
                                          "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

QDate DemandFrom(const QString& rok, int okres) { return QDate(rok.toInt(), okres, 1); }

QDate DemandTo(const QString& rok, int okres)
{
    const QDate from = DemandFrom(rok, okres);
    // Going one month on and one day back finds the month's end whatever its length: for 2024 and
    // 2, 1 March less a day is 29 February. An invalid month gives an invalid date.
    return from.isValid() ? from.addMonths(1).addDays(-1) : QDate();
}

QDate PlanDateForMonth(const QString& rok, int monthItem)
{
    // An item outside 1 to 12 means the whole year, to 31 December. A month gives the day before
    // it starts: 3 in 2024 gives 29 February 2024, and 1 gives 31 December 2023.
    if (monthItem <= 0 || monthItem > 12) return QDate(rok.toInt(), 12, 31);
    return QDate(rok.toInt(), monthItem, 1).addDays(-1);
}

QString ChapterKey(const QString& flow, const QString& dzial, const QString& rozdzial)
{
    // Parts are trimmed so that padded database values and bare codes give the same key, for
    // example "W|801|80101". ScheduleBelowPaid() splits such keys again, so the order of the parts
    // matters there too.
    return flow.trimmed() + QLatin1Char('|') + dzial.trimmed() + QLatin1Char('|') + rozdzial.trimmed();
}

QString MonthKey(int okres, const QString& flow) { return QString::number(okres) + QLatin1Char('|') + flow.trimmed(); }

QString MonthChapterKey(int okres, const QString& flow, const QString& dzial, const QString& rozdzial)
{
    return QString::number(okres) + QLatin1Char('|') + ChapterKey(flow, dzial, rozdzial);
}

Decimal TZapFigures::Harm(const QString& flow, int month) const
{
    const auto it = harm.constFind(flow);
    // The row is indexed by the month number itself, so January is at 1, not 0. An unknown flow or
    // a month outside 1 to 12 gives zero.
    return it == harm.constEnd() || month < 1 || month > 12 ? kZero : it->at(size_t(month));
}

Decimal TZapFigures::HarmChapter(const QString& flow, const QString& dzial, const QString& rozdzial, int month) const
{
    const auto it = harmChapter.constFind(ChapterKey(flow, dzial, rozdzial));
    return it == harmChapter.constEnd() || month < 1 || month > 12 ? kZero : it->at(size_t(month));
}

TDemandFigures DemandFiguresOf(const TZapFigures& f, int idZapotrzeb, int okres, const QString& flow)
{
    TDemandFigures d;
    // Without a schedule for the flow, or with a month out of range, harm keeps its initial value
    // instead of being set to a looked-up zero; the same goes for budzet without a plan.
    if (okres >= 1 && okres <= 12 && f.HasSchedule(flow)) d.harm = f.Harm(flow, okres);
    if (f.plan.contains(flow)) d.budzet = f.plan.value(flow);
    // Keys of a single demand start with its id: demand 17 and flow W give "17|W". The flow is
    // joined here untrimmed, so it must be passed as the bare code.
    const QString demand = QString::number(idZapotrzeb) + QLatin1Char('|');
    d.wartosc = TZapFigures::get(f.demandTotal, demand + flow);
    d.przelano = TZapFigures::get(f.demandPaid, demand + flow);
    d.przelanoDrm = TZapFigures::get(f.paidMonth, MonthKey(okres, flow));
    d.zatw = TZapFigures::get(f.demandedMonth, MonthKey(okres, flow));
    d.przelanoPlan = TZapFigures::get(f.paidYear, flow);
    return d;
}

std::vector<TDemandLine> BuildDemandLines(const std::vector<TPlanChapter>& plan, const TZapFigures& f, int idZapotrzeb, int okres,
                                          const std::vector<TDayRow>& stored)
{
    const QString demand = QString::number(idZapotrzeb) + QLatin1Char('|');
    std::vector<TDemandLine> lines;
    lines.reserve(plan.size());
    // The plan decides which lines exist, so a chapter with no stored days still gets a line with
    // a total of zero, while stored days of a chapter outside the plan show up in none.
    for (const TPlanChapter& c : plan) {
        TDemandLine l;
        l.dzial = c.dzial.trimmed();
        l.rozdzial = c.rozdzial.trimmed();
        l.przeplyw = c.przeplyw.trimmed();
        const QString key = ChapterKey(l.przeplyw, l.dzial, l.rozdzial);
        // The amount is summed from the stored day rows rather than taken from the figures, which
        // supply the other columns.
        l.wartosc = LineTotal(stored, l.przeplyw, l.dzial, l.rozdzial);
        l.cHarm = f.HarmChapter(l.przeplyw, l.dzial, l.rozdzial, okres);
        l.cBudzet = TZapFigures::get(f.planChapter, key);
        l.cPrzelano = TZapFigures::get(f.demandPaidChapter, demand + key);
        l.cPrzelanoDrm = TZapFigures::get(f.paidMonthChapter, MonthChapterKey(okres, l.przeplyw, l.dzial, l.rozdzial));
        l.cZatw = TZapFigures::get(f.demandedMonthChapter, MonthChapterKey(okres, l.przeplyw, l.dzial, l.rozdzial));
        l.cPrzelanoPlan = TZapFigures::get(f.paidYearChapter, key);
        lines.push_back(l);
    }
    return lines;
}

Decimal LineTotal(const std::vector<TDayRow>& days, const QString& flow, const QString& dzial, const QString& rozdzial)
{
    Decimal sum = kZero;
    const QString key = ChapterKey(flow, dzial, rozdzial);
    for (const TDayRow& d : days)
        if (ChapterKey(d.przeplyw, d.dzial, d.rozdzial) == key) sum += fixed(d.wartosc);
    return sum;
}

// Reaching the schedule exactly is allowed: with 1000 scheduled and 600 paid, 400 passes and
// 400.01 is over.
bool OverSchedule(const Decimal& amount, const Decimal& paid, const Decimal& harm) { return fixed(amount) + fixed(paid) > fixed(harm); }

std::vector<TScheduleShortfall> ScheduleBelowPaid(const TZapFigures& before, const TZapFigures& after)
{
    std::vector<TScheduleShortfall> out;
    for (auto it = after.paidMonthChapter.cbegin(); it != after.paidMonthChapter.cend(); ++it) {
        // "month|flow|section|chapter" (MonthChapterKey).
        const QStringList key = it.key().split(QLatin1Char('|'));
        if (key.size() != 4) continue;
        const int month = key[0].toInt();
        const Decimal now = after.HarmChapter(key[1], key[2], key[3], month);
        // Reports a chapter when more is paid than is now scheduled and the change made the
        // schedule smaller. With 800 paid, going from 1000 to 600 is reported; staying at 600, or
        // rising from 500 to 600, is not, since the shortfall was there before.
        if (!OverSchedule(kZero, it.value(), now) || fixed(now) >= fixed(before.HarmChapter(key[1], key[2], key[3], month))) continue;
        out.push_back({month, key[1], key[2], key[3], fixed(now), fixed(it.value())});
    }
    // The figures come from a keyed container whose order is not the one wanted, so the result is
    // sorted by month, flow, section and chapter.
    std::sort(out.begin(), out.end(), [](const TScheduleShortfall& a, const TScheduleShortfall& b) {
        return std::tie(a.month, a.przeplyw, a.dzial, a.rozdzial) < std::tie(b.month, b.przeplyw, b.dzial, b.rozdzial);
    });
    return out;
}

QString ScheduleShortfallText(const TScheduleShortfall& s)
{
    return QStringLiteral("%1, %2 %3 %4: w harmonogramie %5, przekazano %6")
        .arg(MonthName(s.month), core::FlowName(s.przeplyw), s.dzial, s.rozdzial, data::formatNumber(s.harm, data::kMoneyFormat),
             data::formatNumber(s.paid, data::kMoneyFormat));
}

bool CheckDemand(const std::vector<TDemandLine>& lines, const QString& flow, const Decimal& headerPrzelanoDrm,
                 const Decimal& headerPrzelanoPlan, const TAsk& ask)
{
    // Chapter overruns are gathered first, so the user answers one question for all chapters and
    // not one per line.
    bool chapterSchedule = false, chapterPlan = false;
    Decimal harm = kZero, budzet = kZero, wartosc = kZero;
    for (const TDemandLine& l : lines) {
        if (l.przeplyw.trimmed() != flow) continue;
        if (OverSchedule(l.wartosc, l.cPrzelanoDrm, l.cHarm)) chapterSchedule = true;
        if (fixed(l.wartosc) + fixed(l.cPrzelanoPlan) > fixed(l.cBudzet)) chapterPlan = true;
        harm += fixed(l.cHarm);
        budzet += fixed(l.cBudzet);
        wartosc += fixed(l.wartosc);
    }
    // Questions run from chapter to unit and from schedule to plan. The first refusal ends the
    // check, and the later questions are not asked. The unit can be over even if no chapter is,
    // because the paid amounts here come from the header.
    if (chapterSchedule && !ask(kAskDemandChapterSchedule)) return false;
    if (chapterPlan && !ask(kAskDemandChapterPlan)) return false;
    if (OverSchedule(wartosc, headerPrzelanoDrm, harm) && !ask(kAskDemandUnitSchedule)) return false;
    if (wartosc + fixed(headerPrzelanoPlan) > budzet && !ask(kAskDemandUnitPlan)) return false;
    return true;
}

QString CheckDayRows(const std::vector<TDayRow>& days, const std::vector<TDayRow>& loaded, const QString& rok, int okres)
{
    QHash<int, const TDayRow*> before;
    for (const TDayRow& l : loaded) before.insert(l.id, &l);
    const QDate from = DemandFrom(rok, okres), to = DemandTo(rok, okres);
    for (const TDayRow& d : days) {
        const TDayRow* l = d.id ? before.value(d.id) : nullptr;
        // A row whose day and amount are as loaded is not checked again, so older data that breaks
        // the rules below does not block saving other rows. An id of 0 marks a new row, which is
        // always compared with nothing.
        if (l && l->dzien == d.dzien && fixed(l->wartosc) == fixed(d.wartosc)) continue;  // as loaded
        const Decimal v = fixed(d.wartosc);
        // Zero is skipped before the date is looked at, so an empty row without a day raises no
        // error.
        if (v.units() == 0) continue;
        const QString chapter = d.rozdzial.trimmed();
        if (!d.dzien.isValid()) return kDayMissing.arg(chapter);
        const QString day = d.dzien.toString(data::kDateFormat);
        if (v.units() < 0) return kDayAmountNegative.arg(day, chapter);
        if (!from.isValid() || d.dzien < from || d.dzien > to)
            return kDayOutsideDemandMonth.arg(day, chapter, from.toString(data::kDateFormat), to.toString(data::kDateFormat));
    }
    return {};
}

TDemandSavePlan PlanDemandSave(const std::vector<TDemandLine>& lines, const std::vector<TDayRow>& days, const std::vector<TDayRow>& stored)
{
    TDemandSavePlan plan;
    QSet<QString> lineKeys;
    for (const TDemandLine& l : lines) lineKeys.insert(ChapterKey(l.przeplyw, l.dzial, l.rozdzial));
    // A stored line by chapter and day.
    QHash<QString, int> storedByDay;
    for (const TDayRow& s : stored)
        storedByDay.insert(ChapterKey(s.przeplyw, s.dzial, s.rozdzial) + QLatin1Char('|') + s.dzien.toString(Qt::ISODate), s.id);
    QSet<QString> kept;
    for (const TDayRow& d : days) {
        const QString chapter = ChapterKey(d.przeplyw, d.dzial, d.rozdzial);
        if (!lineKeys.contains(chapter)) continue;  // the chapter left the plan
        const QString key = chapter + QLatin1Char('|') + d.dzien.toString(Qt::ISODate);
        // Two amounts for one chapter and day cannot both be saved. The plan is emptied before it
        // returns, so a caller sees the error with no partial list of writes beside it.
        if (kept.contains(key)) {
            plan.error = QStringLiteral("Dzień %1 występuje dwa razy w rozdziale %2.")
                             .arg(d.dzien.toString(data::kDateFormat), d.rozdzial.trimmed());
            plan.writes.clear();
            plan.deletes.clear();
            return plan;
        }
        TDayRow w = d;
        // The id comes from the stored row of the same chapter and day, not from the edited row.
        // Moving stored row 41 from the 5th to a free 6th therefore gives a write with id 0 for
        // the 6th and a delete of 41.
        w.id = storedByDay.value(key, 0);
        w.wartosc = fixed(d.wartosc);
        if (w.wartosc.units() == 0) continue;  // a loaded row of 0 is deleted below, a new one not written
        kept.insert(key);
        plan.writes.push_back(w);
    }
    // Whatever is stored but was not kept goes: days removed, moved or set to zero, and days of
    // chapters that have no line.
    for (const TDayRow& s : stored) {
        const QString key = ChapterKey(s.przeplyw, s.dzial, s.rozdzial) + QLatin1Char('|') + s.dzien.toString(Qt::ISODate);
        if (!kept.contains(key)) plan.deletes.push_back(s.id);
    }
    return plan;
}

TTransferInfo TransferInfo(const std::vector<TTransferRow>& rows)
{
    TTransferInfo info{kZero, kZero};
    QSet<QString> chapters, months;
    for (const TTransferRow& r : rows) {
        if (!r.used) continue;
        const QString chapter = ChapterKey(r.przeplyw, r.dzial, r.rozdzial);
        const QString month = MonthChapterKey(r.okres, r.przeplyw, r.dzial, r.rozdzial);
        // Several rows can repeat the figures of one chapter, so the plan is added once per
        // chapter and the schedule once per chapter and month. Two used rows of one chapter for
        // months 3 and 4, with plan 1000 and schedules 100 and 200, give 1000 and 300.
        if (!chapters.contains(chapter)) info.budzet += fixed(r.budzet);
        if (!months.contains(month)) info.harm += fixed(r.harm);
        chapters.insert(chapter);
        months.insert(month);
    }
    return info;
}

bool CheckTransfer(const std::vector<TTransferRow>& rows, const Decimal& demandHarm, const Decimal& demandBudzet,
                   const Decimal& demandPrzelanoPlan, const TAsk& ask, const std::function<void(const QString&)>& error)
{
    bool chapterSchedule = false, chapterPlan = false;
    Decimal wartosc = kZero, zrealizowane = kZero;
    // Negative amounts are refused in a pass of their own, before any question is put to the user.
    for (const TTransferRow& r : rows)
        if (r.used && fixed(r.wartosc) < kZero) {
            error(kTransferAmountNegative);
            return false;
        }
    for (const TTransferRow& r : rows) {
        if (fixed(r.zrealizowane) + fixed(r.wartosc) > fixed(r.harm)) chapterSchedule = true;
        if (fixed(r.cPrzelanoPlan) + fixed(r.wartosc) > fixed(r.budzet)) chapterPlan = true;
        wartosc += fixed(r.wartosc);
        zrealizowane += fixed(r.zrealizowane);
    }
    if (chapterSchedule && !ask(kAskTransferChapterSchedule)) return false;
    if (chapterPlan && !ask(kAskTransferChapterPlan)) return false;
    if (wartosc + zrealizowane > fixed(demandHarm) && !ask(kAskTransferUnitSchedule)) return false;
    // Going over the unit's plan is the one overrun here that the user cannot accept: it is
    // reported as an error and ends the check, while the three before it are questions.
    if (wartosc + fixed(demandPrzelanoPlan) > fixed(demandBudzet)) {
        error(kTransferOverPlan);
        return false;
    }
    return true;
}

TTransferSavePlan PlanTransferSave(const std::vector<TTransferRow>& rowsInView)
{
    TTransferSavePlan plan;
    for (const TTransferRow& r : rowsInView) {
        // A row left unused, or with an amount that no longer counts, is deleted if it has a
        // stored id and otherwise ignored, as there is nothing to remove.
        if (r.used && UsedAfterEdit(r.wartosc)) {
            TTransferRow w = r;
            w.wartosc = fixed(r.wartosc);
            plan.writes.push_back(w);
        } else if (r.idPrzelewPoz) {
            plan.deletes.push_back(r.idPrzelewPoz);
        }
    }
    return plan;
}

QStringList MarkDemandDays(const std::vector<TDemandDay>& days, bool income)
{
    QStringList entries;
    QString monthKey;
    QStringList dayList;
    // Days must come in date order, as a month is closed when the next one starts; unsorted input
    // would give one month several entries.
    if (!days.empty()) monthKey = days.front().day.toString(QStringLiteral("yyyyMM"));
    for (const TDemandDay& d : days) {
        if (!(income ? d.dochody : d.wydatki)) continue;
        const QString key = d.day.toString(QStringLiteral("yyyyMM"));
        if (key != monthKey) {
            // The list is empty if no day of the month had the wanted flow, and such a month gets
            // no entry. 5 and 7 March and 2 April 2024 give "202403=05,07" and "202404=02".
            if (!dayList.isEmpty()) entries << monthKey + QLatin1Char('=') + dayList.join(QLatin1Char(','));
            monthKey = key;
            dayList.clear();
        }
        dayList << d.day.toString(QStringLiteral("dd"));
    }
    // The last month has no following day to close it, so it is written here.
    if (!dayList.isEmpty()) entries << monthKey + QLatin1Char('=') + dayList.join(QLatin1Char(','));
    return entries;
}

}  // namespace tarvo::execution
