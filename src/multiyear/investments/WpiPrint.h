#pragma once
// The print of the investment plan window from 2011: the list of undertakings of the forecast in
// the memory table MemRZ_1 (one row per source, task, programme and total of a year, as
// BuildUndertakingsList makes them), the report variables of the options panel "Opcje wydruku
// raportu", and the template "WPI_1.fr3" of the report folder. The template shows each line of the
// list once with its years as columns.

#include "multiyear/investments/Undertakings.h"
#include "multiyear/investments/WpiRules.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"

#include <QDate>

namespace tarvo::db {
class Connection;
}

namespace tarvo::multiyear {

// The options panel "Opcje wydruku raportu" with its defaults.
struct TWpiPrintOptions {
    bool klasB = false;         // "Klasyfikację budżetową"
    int fsize = 8;              // "Rozmiar czcionki": 5, 6, 8, 9, 10
    bool dataW = true;          // "Datę wydruku"
    bool nrS = true;            // "Numerację stron"
    bool grosze = false;        // "Kwoty z groszami"
    bool limWyliczane = true;   // "Limity zobowiązań wyliczane"
    bool cel = false;           // "Cel"
    bool nadrzednaJ = false;    // "Nazwa nadrzędnej JB"
    bool programy = false;      // "Programy WPI" (else "Zadania WPI")
};

// The report variables the templates ask for: zad, kb, plan, dataw, nrs, grosze, fsize (any
// spelling); false for a name that is not one of them.
bool WpiReportVariable(const TWpiPrintOptions& o, const QString& name, QVariant& value);

// The name column's text of a list row: its markup taken out, the classification lines under it.
QString UndertakingLineText(const QString& sNazwa, const QString& cKlasB);

inline const QString kWpi1Template = QStringLiteral("WPI_1.fr3");
inline const QString kWpiTemplate = QStringLiteral("WPI.fr3");

// The print's choice of tasks up to 2010, from the list's filter bar: "Tylko bieżący rok
// budżetowy" by the day of the print, the programme choice with the current programme (0: none),
// the unit.
struct TWpiReportQuery {
    int rok = 0;
    QDate today;
    bool tylkoBiezacy = false;
    TProgChoice prog = TProgChoice::All;
    int idProg = 0;
    QVariant idJb;
    bool programy = false;  // the programme report
    bool grosze = false;
    bool klasB = false;
};

// One line of the task or programme report: a task (or programme) in a year, its sources and
// their amounts as one text, and the amount of the year.
struct TWpiReportRow {
    int id = 0;
    QString cZadanie, nazwaJb, cLataR, cRok, cZrfin, cKlasB;
    QString rok;
    Decimal wartoscK = Decimal(0, 2), cPoniesione = Decimal(0, 2), kwotaP = Decimal(0, 2);
};
std::vector<TWpiReportRow> ReadWpiReport(db::Connection& db, const TWpiReportQuery& q);

class TWpiUndertakingsReport {
public:
    TWpiUndertakingsReport(const TWpiPrintOptions& options, const QString& rokB, const QDate& today = QDate::currentDate());

    // Loads `<frmPath>/WPI_1.fr3`. A missing file or one the loader refuses throws
    // report::ReportError with a Polish text naming the file: nothing is printed then (the print
    // loads the template before it builds the list).
    void Load(const QString& frmPath);
    // Fills MemRZ_1 with the list.
    void Fill(const std::vector<TUndertakingRow>& rows);
    report::Report& Report() { return report_; }

    data::MemTable MemRZ_1{QStringLiteral("MemRZ_1")};

private:
    report::Report report_;
};

// The task or programme report up to 2010 ("WPI.fr3"), its lines in frxRaport.
class TWpiReport {
public:
    TWpiReport(const std::vector<TWpiReportRow>& rows, const TWpiPrintOptions& options, const QString& rokB,
               const QDate& today = QDate::currentDate());
    // As TWpiUndertakingsReport::Load, for `<frmPath>/WPI.fr3`.
    void Load(const QString& frmPath);
    report::Report& Report() { return report_; }

    data::MemTable frxRaport{QStringLiteral("frxRaport")};

private:
    report::Report report_;
};

}  // namespace tarvo::multiyear
