#pragma once
// The work of the resolutions window without its widgets: the facts behind a new resolution,
// storing one, deleting one and adopting one, on the main data module's list of the window's mode.
// Every operation that writes is one transaction on the program's connection: it commits all of
// its statements or rolls them back and says so; the list is then re-read and stands on the row
// concerned. Adoption takes the resolution's row and the budget year's row with a lock first, so
// that two workstations cannot adopt the same resolution or give two resolutions of one date the
// same place in the order.

#include "organ_budget/plan/OrganPlanLinks.h"
#include "organ_budget/resolutions/UchwalyRules.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace tarvo::core {
class TdtmMain;
}
namespace tarvo::data {
class QueryDataSet;
class MemTable;
}
namespace tarvo::report {
class Report;
}

namespace tarvo::organ_budget {

// The record of the band "Nowa uchwała".
struct TNowaUchwala {
    QDate dataU, dataUod;
    QString nrU;
    int podtyp = 8;
};

// "Numeracja stron (stopka strony)": item numbers of the three choices.
struct TPageNumbering {
    bool separator = true;  // "Kreska oddzielająca"
    int format = 0;         // "brak numeracji", "<nr strony>", "<nr strony> / <stron>"
    int text = 0;           // "brak tekstu", "- ... -", "Strona: ..."
    int align = 2;          // "do lewej", "środek", "do prawej"
};

// A template of the list file's section "Uchwala".
struct TFrmTemplate {
    int lp = 0;
    QString name;         // without ".fr3"
    QString description;
};
// Frf0, Frf1, ... with Frf_o<n> up to the first missing or empty Frf<n>.
std::vector<TFrmTemplate> ReadFrmTemplates(const QString& frmIniPath);

inline const QString kFinalVersionMissing =
    QStringLiteral("Brak wersji OSTATECZNEJ budżetu organu !!!\nProszę wskazać wersję ostateczną w module [budżet organu]");
inline const QString kForecastMissing = QStringLiteral("Brak włączonych programów do uchwały!");
inline const QString kForecastWriteFailed = QStringLiteral("Bąd zapisu do bazy danych!");
inline const QString kUnfinishedResolutions =
    QStringLiteral("UWAGA !!! \nIstnieją uchwały które nie zostały jeszcze zakończone (uchwalone).\n"
                   "Należy zakończyć projekt i wszystkie autokorekty.");
// A new resolution without its number (it would print "do uchwały nr " with nothing after it).
inline const QString kUchwalaNrEmpty = QStringLiteral("Należy podać numer uchwały!");
inline const QString kAdoptSchedulesQuestion = QStringLiteral("Czy zatwierdzić również harmonogram?");
// Our own texts for the refusals the checks under lock add.
inline const QString kManyFinalVersions =
    QStringLiteral("Uchwała ma więcej niż jedną wersję OSTATECZNĄ budżetu organu.\nProszę pozostawić jedną wersję ostateczną.");
inline const QString kAlreadyAdopted = QStringLiteral("Uchwała została już oznaczona jako uchwalona.");
inline const QString kNoAdoptRight = QStringLiteral("Brak uprawnień do oznaczenia uchwały jako uchwalonej.");

class TUchwalyService {
public:
    TUchwalyService(core::TdtmMain& main, int mode);
    ~TUchwalyService();

    core::TdtmMain& Main() const { return main_; }
    int Mode() const { return mode_; }
    // qryUchwaly (mode 0) or qryUchwalyWPF (mode 1).
    data::QueryDataSet& List() const;

    // Rights as the window reads them: P_Uchw at 5 and P_U1 at 2 (unset: not held).
    std::function<bool()> IsEditor, IsAdopter;
    // The moment written into the audit columns (unset: now).
    std::function<QDateTime()> Now;

    // ---- New resolution ----
    TUchwalyYearFacts YearFacts();
    TAllowedTypes Allowed() { return AllowedTypes(YearFacts(), mode_); }
    // 1 + the highest order of the open resolutions of the date, else 100.
    int NextOpenKolejU(const QDate& dataU);
    // Asks, checks and stores; the new resolution becomes current. Its id, or 0 when stopped.
    int Save(const TNowaUchwala& record);

    // ---- Deletion and adoption of the current resolution ----
    bool Delete();
    bool Adopt();

    // ---- Printing ----
    // Loads FrmPath + name + ".fr3" with the current resolution as the only row of "frDBDataSet1",
    // the page-number variables and "A_DateToStr". False (with a warning naming the file) when
    // the template is missing or refused.
    bool PrepareReport(report::Report& report, const QString& frmPath, const QString& name,
                       const TPageNumbering& numbering);

    // The controls for the current row.
    TUchwalyButtons Buttons() const;

    // ---- "Decydent" of the description ----
    // The decision makers valid on the current resolution's date ("z dnia"), ordered by code, each
    // shown as "KOD; SKROT" (KOD_SKROT); the one the resolution names stays listed when it is not
    // valid then, so that a stored choice still shows.
    data::QueryDataSet& DecisionMakers();
    // Reads them again when the current resolution's date or decision maker is not what they were
    // read for.
    void ReadDecisionMakers();

private:
    QString kindGroup() const;
    QDateTime now() const;
    bool adoptBudget(int id, const QDate& dataU, const QDate& dataUod);
    bool adoptForecast(int id);
    void showFailure(const std::exception& e, const QString& otherText);
    void refreshTo(int id);

    core::TdtmMain& main_;
    int mode_;
    std::unique_ptr<data::MemTable> printed_;
    std::unique_ptr<data::QueryDataSet> decyd_;
    QDate decydDay_;    // what the decision makers were read for
    QVariant decydId_;
};

}  // namespace tarvo::organ_budget
