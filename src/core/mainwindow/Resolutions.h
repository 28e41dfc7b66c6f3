#pragma once
// The resolutions of the budget year as the main data module lists them: the texts of the two
// calculated columns, the record filter of the main window and the statements of the two lists.
// Plain functions, so that the rules can be checked without a database.

#include <QDate>
#include <QString>
#include <QVariant>

namespace tarvo::core {

// Status in words: "zamknnięty", "otwarty", "tymczasowy", "uchwalona"; empty for other codes.
QString UchwalaStatusText(const QVariant& status);

// Kind and document type in words, cut to 25 characters. `forecast` selects the multi-year
// forecast kinds "PW"/"KW" in place of "PB"/"KP".
QString UchwalaTypText(const QString& typspr, const QVariant& podtyp, bool forecast);

// Width of the two calculated text columns.
inline constexpr int kUchwalaTextWidth = 25;

// The record filter of the resolution list. Off: every row passes. On: the status must lie in
// 0..15 and in StatusSet (bit n for status n), and the type boxes must admit PODTYP.
struct TUchwalyFilter {
    bool On = false;
    quint16 StatusSet = 0;   // empty until the window's buttons set it
    bool Uchwaly = true;     // PODTYP 0, 1, 2, 7, 8
    bool Zarzadzenia = true; // PODTYP 3
    bool Accepts(const QVariant& status, const QVariant& podtyp) const;
};

// The status set from the four boxes of the filter panel (bits 0, 1, 2 and 9).
quint16 StatusSetFromBoxes(bool closed, bool open, bool temporary, bool adopted);

// The temporary plan-project resolution of a budget year is dated 15 November of the year before.
QDate PlanProjectDate(const QString& rokb);

// Statements of the two lists and of the resolution list's changes.
QString UchwalySelectSql();
QString UchwalyInsertSql();
QString UchwalyDeleteSql();
// The forecast list reads `table` (the resolutions table; the plain table before it was split).
QString UchwalyWpfSelectSql(const QString& table);

inline const QString kUchwalaDeleteRefused =
    QStringLiteral("Usuniecie uchwały nie jest mozliwe!\nIstnieją projekty do tej uchwały.");

}  // namespace tarvo::core
