#pragma once
// The expected-execution export wizard without widgets: the documents of the budget year, the
// chosen document's unit parts, the file's datasets for one unit (the document, the unit part and
// its positions, the unit with this installation's sender id, the unit's tasks valid at the
// document's date with their parents), and the writing: the chosen unit's file into the exchange
// tree with one run of the transfer program, or through a save dialog; or one file per approved
// unit part. A document without unit parts travels as its header alone (kind "Nagl").
//
// Every name part built from data is sanitised and every path checked to stay inside the exchange
// folder; files are written whole or not at all. A unit whose file fails is named and the others
// are written.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/PWykFile.h"
#include "exchange/wizard/ExportRunner.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::exchange {

inline const QString kPWykChooseDocument = QStringLiteral("Wybierz Przewidywane Wykonanie do eksportu!");
inline const QString kPWykExportError = QStringLiteral("Błąd podczas eksportowania pliku!");
inline const QString kPWykExporting = QStringLiteral("Trwa eksport...");
inline const QString kPWykExported = QStringLiteral("Zakończono eksport");
inline const QString kPWykSaveFilter = QStringLiteral("Pliki XML (*.xml)|*.xml");

enum TPWykExportPage { kPWykPageIntro = 0, kPWykPageDocument = 1, kPWykPageUnits = 2, kPWykPageSummary = 3, kPWykPageExport = 4 };
enum class TPWykExportTab { ChosenUnit, AllApproved };

struct TPWykDocumentRow {
    int id = 0;
    QString rokb;
    QDate dataPwyk;
    int status = 0;
    QDate datarozp, datazatw;
    QString StatusText() const;
};

// A unit part of the chosen document as the list holds it: the values that travel in "PWYK_J"
// (an empty operator 0, an empty date the zero date, as peers read them), the unit's code and name.
struct TPWykUnitRow {
    bool ticked = true;
    int idPwykJ = 0;
    int idJb = 0;
    int status = 0;
    QString kodJb;
    QString nazwa;
    QVariantMap values;  // by "PWYK_J" field name
    QString StatusText() const;
};

struct TPWykExportOutcome {
    bool cancelled = false;    // the save dialog was cancelled (nothing written, no failure)
    QStringList written;
    QStringList failures;      // one line per unit: code and reason
    TTransferResult transfer;  // the run of the transfer program
    bool Ok() const { return failures.isEmpty(); }
};

class TPWykExportController : public TExportRunner, public TExportPages {
public:
    TPWykExportController(core::TdtmMain& dm, core::TParamsPB& params);

    // Opening: the documents of the current budget year, newest first.
    void Open();
    const std::vector<TPWykDocumentRow>& Documents() const { return documents_; }

    // ---- Pages ----
    int documentRow = 0;  // the document grid's current row

    // ---- The chosen document ----
    const TPWykDocumentRow* Document() const;
    // "Jedn" when the document has unit parts, else "Nagl".
    const QString& Kind() const { return kind_; }
    // Every unit part of the document (the units ordered by code).
    const std::vector<TPWykUnitRow>& UnitList() const { return unitList_; }
    std::vector<TPWykUnitRow> ApprovedParts() const;
    // The box "Zazn." of an approved part: "Wszystkie Zatwierdzone" writes the ticked ones only.
    void SetTicked(int idPwykJ, bool ticked);
    TPWykExportTab tab = TPWykExportTab::ChosenUnit;
    int chosenUnit = 0;  // ID_JB on "Wybrana jednostka"
    const TPWykUnitRow* ChosenPart() const;
    // "&Dalej >" on the units page: disabled on "Wszystkie Zatwierdzone" without a ticked approved part.
    bool NextEnabled() const;
    QStringList SummaryLines() const override;

    // ---- The file ----
    void FillHeader(const QDateTime& now);
    // The unit part, its positions, the unit and its tasks; throws db::DbError.
    void FillUnitTables(int idJb);
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    // The document date as file and folder names carry it.
    QString DatePart() const;
    QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);

    // ---- Writing ----
    std::function<void(const TPWykUnitRow&)> BeforeUnit;  // tests make a unit fail here
    TPWykExportOutcome WriteExportFile();

private:
    std::optional<QString> LeaveOwnPage() override;
    void openDocument();
    void readInto(int slot, const QString& sql, const QVariantMap& params);

    std::vector<TPWykDocumentRow> documents_;
    std::vector<TPWykUnitRow> unitList_;
    QString kind_;
    QDate dataU_;  // the current resolution's date (task chains)
    std::array<TExchangeTable, kPWykSlots> file_;
};

}  // namespace tarvo::exchange
