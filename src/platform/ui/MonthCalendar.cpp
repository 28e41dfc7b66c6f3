/*
 * Keeps bold days as text lines, one key of year and month per line, and turns them into date
 * formats of the calendar. The free functions edit and read such a list; the widget holds its own
 * copy and rebuilds all formats after each change to it. The size hints are widened separately,
 * from font and style measurements.
 */
#include "platform/ui/MonthCalendar.h"

#include <QStyle>
#include <QTextCharFormat>
#include <algorithm>

namespace tarvo::ui {

namespace {

// Zero padding fixes the key at six characters for four-digit years: 2008 and 3 give "200803".
QString monthKey(int year, int month) { return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')); }

QList<int> daysOfLine(const QString& line)
{
    QList<int> days;
    // Without a '=' the index is -1, so the whole line is read as days; pieces that are not
    // numbers are dropped.
    const int eq = line.indexOf(QLatin1Char('='));
    for (const QString& d : line.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = d.trimmed().toInt(&ok);
        if (ok) days << n;
    }
    return days;
}

}  // namespace

void AddBoldDay(QStringList& lines, const QDate& day)
{
    if (!day.isValid()) return;
    const QString key = monthKey(day.year(), day.month()) + QLatin1Char('=');
    QList<int> days{day.day()};
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(key)) continue;
        days += daysOfLine(lines[i]);
        lines.removeAt(i);
        break;
    }
    // unique() removes only neighbouring duplicates, so the sort must come first: 15 added to
    // "200803=15,20" gives 15,15,20, then 15,20. The rebuilt line goes to the end of the list.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    QStringList parts;
    for (int d : days) parts << QString::number(d);
    lines << key + parts.join(QLatin1Char(','));
}

QList<int> BoldDaysOf(const QStringList& lines, int year, int month)
{
    const QString key = monthKey(year, month) + QLatin1Char('=');
    for (const QString& line : lines)
        if (line.startsWith(key)) return daysOfLine(line);
    return {};
}

MonthCalendar::MonthCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    setGridVisible(false);
}

void MonthCalendar::SetBoldDays(const QStringList& lines)
{
    boldDays_ = lines;
    applyFormats();
}

void MonthCalendar::AddBoldDay(const QDate& day)
{
    // The qualifier is needed because this method hides the free function of the same name.
    ui::AddBoldDay(boldDays_, day);
    applyFormats();
}

QSize MonthCalendar::minimumSizeHint() const
{
    QSize least = QCalendarWidget::minimumSizeHint();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int cell = fm.horizontalAdvance(QStringLiteral("88"));
    if (horizontalHeaderFormat() != QCalendarWidget::NoHorizontalHeader)
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
            cell = std::max(cell, fm.horizontalAdvance(horizontalHeaderFormat() == QCalendarWidget::LongDayNames
                                                            ? locale().dayName(day, QLocale::LongFormat)
                                                            : locale().dayName(day, QLocale::ShortFormat)));
    // A cell draws its text within the focus frame's margins and the item's own, either side.
    cell += 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    // The week numbers take an eighth column: with a cell of 30 and a frame of 1 the width is at
    // least 8 * 30 + 2 = 242.
    const int columns = verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 7 : 8;
    least.setWidth(std::max(least.width(), columns * cell + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this)));
    return least;
}

QSize MonthCalendar::sizeHint() const { return QCalendarWidget::sizeHint().expandedTo(minimumSizeHint()); }

void MonthCalendar::applyFormats()
{
    // A null date clears the formats of all dates, so days no longer listed lose their bold.
    setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const QString& line : boldDays_) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq != 6) continue;
        const int year = line.left(4).toInt();
        const int month = line.mid(4, 2).toInt();
        for (int d : daysOfLine(line)) {
            const QDate date(year, month, d);
            // A day such as 31 in "200804=31" gives a null date, which would set no day but clear
            // the formats already applied.
            if (date.isValid()) setDateTextFormat(date, bold);
        }
    }
}

}  // namespace tarvo::ui
