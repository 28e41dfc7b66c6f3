#pragma once
// Small routines and constant tables shared by many windows: resolution document types, Polish
// month names and dates in words, blank-trimming and substring helpers, replacement, grid text for
// the clipboard, and the SQL conditions that pick the resolutions preceding one in the year's chain.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

class QAbstractItemModel;

namespace tarvo::core {

// ---- Resolution document types ----

struct PodtypUchwaly {
    int code;      // PODTYP
    QString name;
};

// The seven types in their fixed order; the table is built on first use.
const QList<PodtypUchwaly>& PodtypyUchwal();
// Start-up hook kept for the start-up sequence: makes sure the table exists.
void FillPodtypyUchwal();
// Entry of the first type with that code, -1 when none.
int IndexOfPodtyp(int code);

// ---- Constant tables ----

struct Par4Condition {
    QString text;     // shown to the user
    QString digits;   // allowed fourth digits of a paragraph
};
const QList<Par4Condition>& Par4Conditions();

// Rights strings of 20 bytes: 128 everywhere means no right granted; zeros is the empty difference.
QByteArray RightsTemplateEmpty();
QByteArray RightsTemplateZeros();

// Kinds of execution figures.
const QStringList& RodzajeWykonania();
// Names of the account-history operation kinds; kind 1 is the first entry.
const QStringList& OperTypeNames();

// ---- Dates in words ----

enum MonthForm { Nominative = 1, Genitive = 2 };
enum MonthCase { AsStored = 0, Lower = 1, Upper = 2 };

// Month 1..12 in the chosen form; 13 gives January; anything else a single blank. Forms other than
// the genitive give the nominative.
QString MonthName(int month, int form = Nominative, int letterCase = AsStored);
// "5 marca 2011 r."
QString DateToLongText(const QDate& date);
int YearOfDate(const QDate& date);

// Plain forms of the first and last day of the current budget year; the year comes as the ROKB
// text. A text that is not a year raises DateConversionError.
class DateConversionError : public std::runtime_error {
public:
    explicit DateConversionError(const QString& text);
    QString text() const { return QString::fromUtf8(what()); }
};
QDate FirstDayOfRokB(const QString& rokb);
QDate LastDayOfRokB(const QString& rokb);

// ---- String helpers (a blank is the space character only) ----

QString TrimLeftBlanks(const QString& s);
QString TrimRightBlanks(const QString& s);
QString TrimBlanks(const QString& s);
QString LeftPart(const QString& s, int n);
QString RightPart(const QString& s, int n);
// count characters from the 1-based start; start 0 acts as 1; empty after the end.
QString MidPart(const QString& s, int start, int count);
// n copies of c; empty for the character with code 0.
QString RepeatChar(int n, QChar c);
// Replaces every occurrence; the result never grows beyond the given text (used to delete or
// shorten parts of SQL texts). Texts shorter than two characters come back unchanged.
QString ReplaceAllInPlace(const QString& s, const QString& find, const QString& replacement);
// Replaces every non-overlapping occurrence, left to right; an empty find changes nothing.
QString StringReplaceAll(const QString& s, const QString& find, const QString& replacement);

// ---- Grid to clipboard ----

// The tab-separated text of a grid's model: a header line of the column names, then one line per
// row with each cell's text stripped of leading and trailing blanks; every cell ends with TAB and
// every line with CR LF. Calls step() once per line.
QString GridText(const QAbstractItemModel& model, const std::function<void()>& step = {});
// Puts GridText on the clipboard while the wait window counts the rows; nothing without a model.
void CopyGridToClipboard(const QAbstractItemModel* model);

// ---- Resolution chain conditions ----

// What the conditions need of a resolution record.
struct UchwalaKey {
    int idUchwaly = 0;
    QDate dataUod;   // effective date
    int kolejU = 0;  // order among resolutions of the same date
};

// Plans of the resolutions of the year effective strictly before the given resolution. Without a
// record the resolution's values come from the parameters :ID_UCHWALY, :DATA_U and :KOLEJ_U.
QString BuildUchwalyBeforeCondition(const QString& prefix, const std::optional<UchwalaKey>& uchwala,
                                    const QString& uAlias, bool statusFromParam, const QString& bAlias);
// Plans of the resolutions effective on or before the given resolution (parameters :ID_W_UCHWALY
// and :DATA_U without a record).
QString BuildUchwalyUpToCondition(const QString& prefix, const std::optional<UchwalaKey>& uchwala,
                                  const QString& uAlias, bool statusFromParam, const QString& bAlias);

}  // namespace tarvo::core
