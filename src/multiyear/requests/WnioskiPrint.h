#pragma once
// The print of a request ("Drukuj"): one row per proposal beside the version it follows
// (frxZadania: the proposal's columns prefixed J_, the preceding version's B_, names of units,
// programme and group, 'brak' where there is none), the financing changes of each printed task
// (frxZrFin) and the variables "nr", "data", "status" of the request and, for the row being laid
// out, "stat_kontr", "j_opis", "b_opis", "j_cel", "b_cel" (plain text, "brak" when empty). The
// template is "WPF/WnioskiWPI.fr3" of the report folder, or the layout compiled into the program.

#include "multiyear/requests/dtmWnioskiWPI.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"

class QWidget;

namespace tarvo::multiyear {

class TWnioskiReport {
public:
    TWnioskiReport(TdtmWnioskiWPI& dm, int idWniosku);
    // Loads `<frmPath>/WPF/WnioskiWPI.fr3`, else the built-in layout; a file the loader refuses
    // throws report::ReportError.
    void Load(const QString& frmPath);
    report::Report& Report() { return report_; }

    data::MemTable frxZadania{QStringLiteral("frxZadania")};
    data::MemTable frxZrFin{QStringLiteral("frxZrFin")};

private:
    report::Report report_;
};

QString WnioskiBuiltInLayout();
// "Drukuj": the preview of the current request's print; a refused template is reported.
void PrintWnioskiWPI(TdtmWnioskiWPI& dm, int idWniosku, QWidget* parent);

}  // namespace tarvo::multiyear
