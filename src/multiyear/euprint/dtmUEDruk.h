#pragma once
// The data of the EU project print "Wydruk projektów UE": the template list of frmUE.ini filtered
// by the report kind, the header and year row "Info", the unit types, and the datasets each report
// offers to its template (project report: "Programy", "Zadania", "ZadaniaK", "Sumy", "SumyK",
// "Klas", "Legenda"; expenditure report: "WydrukUEWydatki" and its empty twin "..._b"). Created and
// freed by ShowUEDruk around the window; tests drive it without the window.

#include "core/ErrorLog.h"
#include "multiyear/euprint/EuExpenditureRows.h"
#include "multiyear/euprint/EuReportList.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"

#include <QString>
#include <QVariantMap>

namespace tarvo::core {
class TdtmMain;
}
namespace tarvo::report {
class Report;
}

namespace tarvo::multiyear {

// The page-number options of the page "Nagłówek".
struct TEuFooterOptions {
    int postac = 0;          // "brak numeracji", "<nr strony>", "<nr strony> / <stron>"
    int tekst = 0;           // "brak tekstu", "- ... -", "Strona: ..."
    int wyrownanie = 2;      // "do lewej", "środek", "do prawej"
    bool kreska = true;      // "Kreska oddzielająca"
};

class TdtmUEDruk {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmUEDruk")};
public:
    // Reads frmUE.ini of `frmPath`, the unit types and the years of the current budget year.
    // Throws when the database refuses.
    TdtmUEDruk(core::TdtmMain& main, QString frmPath);
    ~TdtmUEDruk();
    TdtmUEDruk(const TdtmUEDruk&) = delete;
    TdtmUEDruk& operator=(const TdtmUEDruk&) = delete;

    data::MemTable memFrf{QStringLiteral("memFrf")};
    data::MemTable memInfo{QStringLiteral("memInfo")};
    data::MemTable memJBGrp{QStringLiteral("memJBGrp")};
    // The project report.
    data::MemTable memProgramy{QStringLiteral("memProgramy")};
    data::MemTable memZadania{QStringLiteral("memZadania")};  // the task list with its path columns
    data::QueryDataSet qryZadaniaK;
    data::MemTable memSumy{QStringLiteral("memSumy")};
    data::QueryDataSet qrySumyK;
    data::MemTable memKlas{QStringLiteral("memKlas")};
    data::MemTable memLegenda{QStringLiteral("memLegenda")};
    // The expenditure report.
    data::MemTable memRaport_1{QStringLiteral("memRaport_1")};
    data::MemTable memRaport_1b{QStringLiteral("memRaport_1b")};

    core::TdtmMain& Main() const { return main_; }
    const QString& FrmPath() const { return frmPath_; }
    QString BudgetYear() const { return year_; }

    // 0 projects, 1 expenditure: memFrf shows the templates of that kind.
    TEuReportKind ReportKind() const { return kind_; }
    void SetReportKind(TEuReportKind kind);
    // The template file of memFrf's current row; empty when the name is empty or leaves the folder.
    QString CurrentTemplate() const;

    // The unit types ticked in memJBGrp (KOD).
    QStringList TickedUnitTypes() const;
    // Toggles CHECKED of memJBGrp's current row.
    void ToggleUnitType();

    // The project report's data for the unit types (every one with `allTypes`).
    void PrepareProjects(bool allTypes);
    // The expenditure rows for the ticked sources.
    void PrepareExpenditure(const TEuSourceLists& lists);
    // Closes the project report's datasets (after its preview).
    void CloseProjects();

    // The sources of an origin (1 national budget, 2 EU) for the check lists: id and name.
    std::vector<std::pair<int, QString>> Sources(int pochodzenie) const;

    // Offers the datasets and answers the variables "rok", "FOOT", "FOOT_ALIGN", "FOOT_HLINE".
    void Bind(report::Report& r, const TEuFooterOptions& footer);

private:
    void setupFields();
    void readList();
    void fillInfo();
    void fillUnitTypes();

    core::TdtmMain& main_;
    QString frmPath_;
    QString year_;
    TEuAsAt asAt_;  // the current resolution: the limits are counted as at it
    TEuReportKind kind_ = TEuReportKind::Projects;
};

// The footer variables of the options.
QVariantMap EuFooterVariables(const TEuFooterOptions& footer);

}  // namespace tarvo::multiyear
