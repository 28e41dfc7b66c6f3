#pragma once
// The window's side of the cross-section print: the print options, the window's own report
// variables, the handover of "Filtruj" to the print module, the preparation (dictionaries, titles,
// value columns of the budget mode) and the parent-task variant the window prints itself from the
// grid's statement. The templates (Analiza/StanDKP.fr3, Analiza/StanDPB.fr3 and their parent-task
// pair *Prz.fr3) live in the report folder.

#include "analysis/crosssection/StanDdruk.h"

#include <QDate>
#include <QString>
#include <array>

namespace tarvo::report {
class Report;
}

namespace tarvo::analysis {

inline const QString kStanDChangeTemplate = QStringLiteral("Analiza/StanDKP.fr3");
inline const QString kStanDBudgetTemplate = QStringLiteral("Analiza/StanDPB.fr3");
inline const QString kStanDChangeParentTemplate = QStringLiteral("Analiza/StanDKPPrz.fr3");
inline const QString kStanDBudgetParentTemplate = QStringLiteral("Analiza/StanDPBPrz.fr3");
inline const QString kStanDPreparingError = QStringLiteral("Błąd w trakcie przygotowywania danych na potrzeby wydruku.");
inline const QString kStanDEndOfPrint = QStringLiteral("Tworzenie podglądu wydruku zakończone");

// "Opcje wydruku raportu".
struct TStanDPrintOptions {
    // "Drukuj": the names of section, chapter, paragraph, task, unit, source and paragraph group.
    bool nd = true, nr = true, np = true, nz = true, njb = true, nzf = true, ngp = true;
    bool dataW = true;          // "Datę wydruku"
    bool nrS = true;            // "Numeracje stron"
    bool kwotaGr = false;       // "Kwoty z groszami"
    QString rozmiarCz = QStringLiteral("10");  // "Rozmiar czcionki" ("8" in budget mode)
    bool podgrupy = true;       // "Filtruj paragrafy występujące w podgrupach paragrafów"
    QString titleText = QStringLiteral("Prezentacja przekrojowa budżetu");  // "Tekst nagłówka"
    bool informuj = false;      // "Informuj o zakończeniu tworzenia wydruku"
};

// A value column of the grid: its field, its label ("%1" the year before, "%2" two years before,
// "%3" the date of "Plan po zmianach na dzień") and its number.
struct TStanDValueColumn {
    const char* field;
    const char* caption;
    const char* number;
};
const std::array<TStanDValueColumn, 5>& StanDChangeValueColumns();
const std::array<TStanDValueColumn, 8>& StanDBudgetValueColumns();
QString StanDValueCaption(const TStanDValueColumn& column, const QString& rokb, const QDate& planPoZDate);

// The statement of the parent-task print built from the grid's: in change mode the plan after as
// PLANPO, in both modes the task's own code KOD_ZZ beside the parent task, grouped and ordered by it
// too. Empty when the grid does not show parent tasks at the task level.
QString StanDParentTaskVariant(const QString& gridSql, bool budget, bool taskLevel);

class TStanDPrint {
public:
    explicit TStanDPrint(TdtmStanD& dtm);

    TStanDPrintOptions Options;
    std::function<QDate()> today;   // unset: the system date
    TStanDdruk Druk;
    report::Report Variant;         // the parent-task print (the window's variables only)
    data::QueryDataSet VariantData; // qryKPRapZadNad / qryPBRapZadNad

    // After a successful "Filtruj".
    void TakeOver() { Druk.TakeOver(); }
    // Loads the template of the mode (or the parent-task one) and prepares the data. False before
    // "Filtruj" or when the preparation failed (its message shown, the datasets closed). A missing
    // or refused template throws the engine's error naming the file.
    bool Prepare(const QString& frmPath);
    // The report Prepare loaded: the module's, or the parent-task one.
    report::Report& Chosen() { return parentVariant_ ? Variant : Druk.frxReport; }
    bool ParentVariant() const { return parentVariant_; }
    // Closes the print datasets.
    void Finish();

    // The window's report variables (exact names).
    bool WindowVariable(const QString& name, QVariant& value) const;

private:
    void fillKolumny();
    TdtmStanD& dtm_;
    bool parentVariant_ = false;
};

}  // namespace tarvo::analysis
