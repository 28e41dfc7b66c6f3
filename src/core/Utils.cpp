/*
 * Gathers the shared helpers for code tables, month names and dates, budget years, string pieces,
 * grid copying and SQL conditions on resolutions. The tables are function-local statics built on
 * first use, so the references handed out stay valid afterwards. Long dates take their month from
 * MonthName, and the budget-year limits both rest on yearOf, which throws on bad text. A grid is
 * first flattened by GridText and then put on the clipboard. The two condition builders share
 * their opening and date literals, and return text for a larger query.
 */
#include "core/Utils.h"

#include "platform/ui/WaitWindow.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>

namespace tarvo::core {

const QList<PodtypUchwaly>& PodtypyUchwal()
{
    static const QList<PodtypUchwaly> table{
        {0, QStringLiteral("uchwała budżetowa")},
        {1, QStringLiteral("autopoprawka")},
        {2, QStringLiteral("uchwała")},
        {3, QStringLiteral("zarządzenie")},
        {7, QStringLiteral("układ wykonawczy")},
        {8, QStringLiteral("projekt")},
        {9, QStringLiteral("wniosek")},
    };
    return table;
}

// Builds the table ahead of its first real use; further calls change nothing.
void FillPodtypyUchwal() { (void)PodtypyUchwal(); }

// Gives the position in the table, not the code. The codes have a gap after 3, so the two differ:
// code 7 is at index 4, and an unknown code such as 5 gives -1.
int IndexOfPodtyp(int code)
{
    const auto& table = PodtypyUchwal();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].code == code) return i;
    return -1;
}

// Each row pairs a label with the digits it admits: "> 0" carries "123456789" and so leaves out 0.
const QList<Par4Condition>& Par4Conditions()
{
    static const QList<Par4Condition> table{
        {QStringLiteral("dowolna"), QStringLiteral("0123456789")},
        {QStringLiteral("= 0"), QStringLiteral("0")},
        {QStringLiteral("> 0"), QStringLiteral("123456789")},
        {QStringLiteral("= 8 lub 9"), QStringLiteral("89")},
        {QStringLiteral("= 7 lub 8"), QStringLiteral("78")},
        {QStringLiteral("= 5"), QStringLiteral("5")},
        {QStringLiteral("= 1 lub 3"), QStringLiteral("13")},
        {QStringLiteral("= 1,3,5,7,8"), QStringLiteral("13578")},
        {QStringLiteral("=1,2,5,6,7,8,9"), QStringLiteral("1256789")},
    };
    return table;
}

QByteArray RightsTemplateEmpty() { return QByteArray(20, char(128)); }
QByteArray RightsTemplateZeros() { return QByteArray(20, char(0)); }

const QStringList& RodzajeWykonania()
{
    static const QStringList names{QStringLiteral("Przewidywane"), QStringLiteral("Rzeczywiste"),
                                   QStringLiteral("Roczne")};
    return names;
}

const QStringList& OperTypeNames()
{
    static const QStringList names{QStringLiteral("Zmiana stanu konta")};
    return names;
}

QString MonthName(int month, int form, int letterCase)
{
    static const QStringList nominative{
        QStringLiteral("Styczeń"), QStringLiteral("Luty"), QStringLiteral("Marzec"),
        QStringLiteral("Kwiecień"), QStringLiteral("Maj"), QStringLiteral("Czerwiec"),
        QStringLiteral("Lipiec"), QStringLiteral("Sierpień"), QStringLiteral("Wrzesień"),
        QStringLiteral("Październik"), QStringLiteral("Listopad"), QStringLiteral("Grudzień")};
    static const QStringList genitive{
        QStringLiteral("Stycznia"), QStringLiteral("Lutego"), QStringLiteral("Marca"),
        QStringLiteral("Kwietnia"), QStringLiteral("Maja"), QStringLiteral("Czerwca"),
        QStringLiteral("Lipca"), QStringLiteral("Sierpnia"), QStringLiteral("Września"),
        QStringLiteral("Października"), QStringLiteral("Listopada"), QStringLiteral("Grudnia")};
    // Month 13 wraps to January, so a caller may ask for the month after December as 12 + 1. Other
    // values outside 1 to 12, such as 0 or 14, give a single blank.
    if (month == 13) month = 1;
    if (month < 1 || month > 12) return QStringLiteral(" ");
    const QString name = (form == Genitive ? genitive : nominative).at(month - 1);
    switch (letterCase) {
    case Lower: return name.toLower();
    case Upper: return name.toUpper();
    default: return name;
    }
}

// The month is in the genitive and lower case, as Polish dates need: 5 March 2011 gives "5 marca
// 2011 r.". The day is not padded, the year is padded to four digits.
QString DateToLongText(const QDate& date)
{
    if (!date.isValid()) return QString();
    return QStringLiteral("%1 %2 %3 r.")
        .arg(date.day())
        .arg(MonthName(date.month(), Genitive, Lower))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// QDate reports year 0 for an invalid date, and that value is passed on.
int YearOfDate(const QDate& date) { return date.year(); }

DateConversionError::DateConversionError(const QString& text) : std::runtime_error(text.toStdString()) {}

// Accepts surrounding white space, so " 2011 " gives 2011. Text that is not a number, or a year
// outside 1 to 9999, throws, so the callers below build their dates from a checked year.
static int yearOf(const QString& rokb)
{
    bool ok = false;
    const int year = rokb.trimmed().toInt(&ok);
    if (!ok || year < 1 || year > 9999)
        throw DateConversionError(QStringLiteral("'%1' nie jest poprawnym rokiem budżetowym").arg(rokb));
    return year;
}

QDate FirstDayOfRokB(const QString& rokb) { return QDate(yearOf(rokb), 1, 1); }
QDate LastDayOfRokB(const QString& rokb) { return QDate(yearOf(rokb), 12, 31); }

static const QChar blank = QLatin1Char(' ');

// Strips the plain space only; tabs and line breaks stay, unlike with QString::trimmed.
QString TrimLeftBlanks(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == blank) ++i;
    return s.mid(i);
}

QString TrimRightBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == blank) --n;
    return s.left(n);
}

QString TrimBlanks(const QString& s) { return TrimLeftBlanks(TrimRightBlanks(s)); }

// Qt's left and right return the whole string for a negative count; the clamp here and in
// RightPart makes that an empty result.
QString LeftPart(const QString& s, int n) { return s.left(qMax(n, 0)); }

QString RightPart(const QString& s, int n) { return s.right(qMax(n, 0)); }

// Positions count from 1: start 3 and count 2 on "abcdef" give "cd". A start below 1 moves to 1
// without shortening the count. The test for count matters because QString::mid reads -1 as
// everything to the end.
QString MidPart(const QString& s, int start, int count)
{
    if (start < 1) start = 1;
    if (count <= 0 || start > s.size()) return QString();
    return s.mid(start - 1, count);
}

QString RepeatChar(int n, QChar c)
{
    if (c.unicode() == 0 || n <= 0) return QString();
    return QString(n, c);
}

// The result never grows past the original length: replacing "a" by "xy" in "abab" builds "xybxyb"
// and returns "xybx". A shorter replacement does shorten the text. Strings of fewer than two
// characters come back unchanged.
QString ReplaceAllInPlace(const QString& s, const QString& find, const QString& replacement)
{
    if (s.size() < 2 || find.isEmpty()) return s;
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        if (QStringView(s).mid(i).startsWith(find)) {
            out += replacement;
            i += find.size();
        } else {
            out += s[i++];
        }
    }
    out.truncate(s.size());
    return out;
}

// The search resumes behind each match in the source, so inserted text is not searched again and
// replacing "a" by "aa" ends. Unlike ReplaceAllInPlace, the result may grow.
QString StringReplaceAll(const QString& s, const QString& find, const QString& replacement)
{
    if (find.isEmpty()) return s;
    QString out;
    qsizetype from = 0;
    for (qsizetype at; (at = s.indexOf(find, from)) >= 0; from = at + find.size()) {
        out += QStringView(s).mid(from, at - from);
        out += replacement;
    }
    out += QStringView(s).mid(from);
    return out;
}

// A tab follows each header and cell, the last one in a line included. The callback may be empty;
// otherwise it runs once after the header and once after each row.
QString GridText(const QAbstractItemModel& model, const std::function<void()>& step)
{
    const QString tab = QStringLiteral("\t");
    const QString eol = QStringLiteral("\r\n");
    QString text;
    const int columns = model.columnCount();
    for (int c = 0; c < columns; ++c) text += model.headerData(c, Qt::Horizontal).toString() + tab;
    text += eol;
    if (step) step();
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) text += TrimBlanks(model.index(r, c).data().toString()) + tab;
        text += eol;
        if (step) step();
    }
    return text;
}

void CopyGridToClipboard(const QAbstractItemModel* model)
{
    if (!model) return;
    // Shown before the maximum is set so that the bar counts from the first use on.
    ui::ShowWaitMessage(QStringLiteral("Kopiowanie danych..."), true);
    // The extra one is the header line, for which GridText also makes a step: 10 rows take 11
    // steps.
    ui::SetWaitProgressMax(model->rowCount() + 1);
    // The destructor takes the wait window down on leaving the function, also when building the
    // text throws.
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    const QString text = GridText(*model, [] { ui::StepWaitProgress(); });
    QGuiApplication::clipboard()->setText(text);
}

// ---- Resolution chain conditions ----
// Dates from a record go in as ISO literals and numbers as numbers, so the text does not depend on
// the workstation's date format.

static QString dateLiteral(const QDate& d)
{
    // An invalid date becomes NULL. Comparing with NULL is never true in SQL, so the date tests
    // built on it then select no rows.
    return d.isValid() ? QStringLiteral("'%1'").arg(d.toString(Qt::ISODate)) : QStringLiteral("NULL");
}

// Nothing is put between prefix and the alias u, so the prefix must bring its own trailing blank.
// The year stays the parameter :ROK even when the rest is written as literals; the status is
// either :StatusU or the fixed 9.
static QString yearAndStatus(const QString& prefix, const QString& u, bool statusFromParam, const QString& b)
{
    return prefix + u + QStringLiteral(".ROKB = :ROK") + QStringLiteral(" AND ") + b + QStringLiteral(".STATUS = ") +
           (statusFromParam ? QStringLiteral(":StatusU") : QStringLiteral("9"));
}

// Selects what precedes the given resolution, leaving out the resolution itself: an earlier
// DATA_U, or the same DATA_U with a lower KOLEJ_U. For KOLEJ_U 3, a resolution of the same day
// with 2 matches and one with 4 does not. Without a key the caller must bind :ID_UCHWALY, :DATA_U
// and :KOLEJ_U.
QString BuildUchwalyBeforeCondition(const QString& prefix, const std::optional<UchwalaKey>& uchwala,
                                    const QString& u, bool statusFromParam, const QString& b)
{
    QString sql = yearAndStatus(prefix, u, statusFromParam, b);
    if (uchwala) {
        const QString date = dateLiteral(uchwala->dataUod);
        sql += QStringLiteral(" AND %1.ID_UCHWALY <> %2").arg(u).arg(uchwala->idUchwaly);
        sql += QStringLiteral(" AND (%1.DATA_U < %2  OR (%1.DATA_U = %2 ").arg(u, date);
        sql += QStringLiteral(" AND %1.KOLEJ_U < %2 ").arg(u).arg(uchwala->kolejU);
    } else {
        sql += QStringLiteral(" AND %1.ID_UCHWALY <> :ID_UCHWALY").arg(u);
        sql += QStringLiteral(" AND (%1.DATA_U < :DATA_U OR (%1.DATA_U = :DATA_U ").arg(u);
        sql += QStringLiteral(" AND %1.KOLEJ_U < :KOLEJ_U").arg(u);
    }
    // Closes the two brackets that either branch above leaves open.
    return sql + QStringLiteral(")) ");
}

// Compares by date alone, so other resolutions of the same day match whatever their KOLEJ_U.
// Without a key the excluded resolution is bound as :ID_W_UCHWALY, a different name from the one
// in BuildUchwalyBeforeCondition.
QString BuildUchwalyUpToCondition(const QString& prefix, const std::optional<UchwalaKey>& uchwala,
                                  const QString& u, bool statusFromParam, const QString& b)
{
    QString sql = yearAndStatus(prefix, u, statusFromParam, b);
    if (uchwala) {
        sql += QStringLiteral(" AND %1.ID_UCHWALY <> %2").arg(u).arg(uchwala->idUchwaly);
        sql += QStringLiteral(" AND %1.DATA_U <= %2 ").arg(u, dateLiteral(uchwala->dataUod));
    } else {
        sql += QStringLiteral(" AND %1.ID_UCHWALY <> :ID_W_UCHWALY").arg(u);
        sql += QStringLiteral(" AND %1.DATA_U <= :DATA_U ").arg(u);
    }
    return sql;
}

}  // namespace tarvo::core
