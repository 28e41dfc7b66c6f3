#pragma once
// Runs the stored formula of a forecast item. The placeholders are filled with literals the
// program makes from its own state (a resolution's id and date, a year), never with typed text;
// the filled text runs as one SELECT in a read-only transaction of its own on the connection
// given (the own database, or the sister accounting database for SQLJST), so a stored text can
// read but never write. Its value is the column "wartosc" (any case) of the first row.

#include "platform/db/Decimal.h"

#include <QDate>
#include <QString>

namespace tarvo::db {
class Connection;
}

namespace tarvo::multiyear {

// Which column of PB_S_WPF the text comes from: the year goes in as 'YY' into SQLJST, else 'YYYY'.
enum class TFormulaColumn { Plan /* SQL */, Executed /* SQLTARVO */, Sister /* SQLJST */ };

// The program state a formula is filled with.
struct TFormulaValues {
    int idUchwaly = 0;  // #idUchwaly#
    QDate dataU;        // #dataU#
    int rok = 0;        // #rok#, and #data# as the 30 September of the year
    // The forecast resolution in front: the seeded formulas of the limits split into paragraph
    // groups read the split as at it (0: none, they then run as stored).
    int idUchwalyWpf = 0;
};

struct TFormulaResult {
    bool ok = false;
    tarvo::Decimal value{0, 4};  // the first row's "wartosc"; a null or no row reads 0
    QString error;               // for the caller to show when not ok
};

class TFormulaRunner {
public:
    // "Formuła pozycji <ID> nie jest pojedynczym zapytaniem SELECT zwracającym kolumnę WARTOSC."
    static QString NotSelectText(const QString& itemId);

    // The text with every placeholder replaced, without regard to case.
    static QString Fill(const QString& formula, const TFormulaValues& values, TFormulaColumn column);

    // Fills and runs the item's formula on `conn`. A text that is not one SELECT with the column
    // gives NotSelectText; any other failure the database's text. The connection's own
    // transaction is never touched.
    static TFormulaResult Run(db::Connection& conn, const QString& itemId, const QString& formula,
                              const TFormulaValues& values, TFormulaColumn column);

    // Prepares the formula filled with sample values (a resolution 0 of 2011-01-01, the year
    // 2011) and opens it as Run would, without reading a row: ok when Run would accept it.
    static TFormulaResult ValidateFormula(db::Connection& conn, const QString& itemId, const QString& formula,
                                          TFormulaColumn column);
};

}  // namespace tarvo::multiyear
