#pragma once
// A month calendar with week numbers that holds its bold days as a list of lines "yyyymm=d,d,..."
// (one line per month), the form the schedule windows build and read; the days of those lines
// are drawn bold.

#include <QCalendarWidget>
#include <QStringList>

namespace tarvo::ui {

// Adds a day to a bold-day list: the day joins the line of its month ("200803=15" becomes
// "200803=15,20"), or a new line is added for a month without one. Days within a line stay in
// ascending order and appear once.
void AddBoldDay(QStringList& lines, const QDate& day);
// The days a list marks in one month.
QList<int> BoldDaysOf(const QStringList& lines, int year, int month);

class MonthCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit MonthCalendar(QWidget* parent = nullptr);

    const QStringList& BoldDays() const { return boldDays_; }
    void SetBoldDays(const QStringList& lines);
    void ClearBoldDays() { SetBoldDays({}); }
    void AddBoldDay(const QDate& day);

    // Room for every column whole: the week numbers, the days' heads in the calendar's language
    // ("niedz.") and two-digit days in bold, each with the margins its cell draws them in.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    void applyFormats();
    QStringList boldDays_;
};

}  // namespace tarvo::ui
