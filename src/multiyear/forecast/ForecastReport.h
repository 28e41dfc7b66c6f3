#pragma once
// The forecast print: the three report tables filled from the loaded version (frxPrognoza the
// items by year, frxWKontr the control rows, frxWPocz the starting values), the report variables
// of the options panel "Opcje wydruku raportu", and the template "WPF/WPF.fr3" of the report
// folder, or the layout compiled into the program when the folder has no such file.

#include "multiyear/forecast/ForecastModel.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"

namespace tarvo::multiyear {

struct TWpfPrintOptions {
    bool data = true;        // "Datę wydruku"
    bool nrS = true;         // "Numeracje stron"
    int rozmiar = 8;         // "Rozmiar czcionki", 5 to 10
    bool grosze = true;      // "Kwoty z groszami"
    bool szacowane = false;  // "Szacowane wskaźniki": the control rows of every year
};

class TWpfReport {
public:
    TWpfReport(const TForecastModel& model, const TWpfPrintOptions& options, const QDate& today = QDate::currentDate());

    // Loads `<frmPath>/WPF/WPF.fr3`; without that file the built-in layout. A file the loader
    // refuses throws report::ReportError with its Polish text: no silent fallback.
    void Load(const QString& frmPath);
    bool BuiltIn() const { return builtIn_; }
    report::Report& Report() { return report_; }

    data::MemTable memRapProg{QStringLiteral("memRapProg")};
    data::MemTable memRapWKontr{QStringLiteral("memRapWKontr")};
    data::MemTable memRapWPocz{QStringLiteral("memRapWPocz")};

private:
    report::Report report_;
    bool builtIn_ = false;
};

// The built-in layout's text.
QString WpfBuiltInLayout();

}  // namespace tarvo::multiyear
