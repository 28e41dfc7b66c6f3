#pragma once
// The expected-execution import wizard without widgets: the file read and checked against its
// kind before any value is taken, the status the import gives what it creates, the sender's unit
// identified and its tasks reconciled ("PWyk": no overwriting of paired versions, no re-linking),
// and the storing: the organ's document of the file's date found among the documents of the
// file's year or made, the identified unit's part found or made, each file position merged by
// classification and (paired) task, its value replaced or the position appended.
//
// The store follows the rules of the expected-execution window for the same change: an approved
// document or unit part takes nothing; a final part is written only after a question; a status the
// file gives (approved, final) asks the right the window asks for it, and approving the document
// the right to every unit with a part in it. Only the identified unit's part is ever written.
//
// The whole run is the import runner's one transaction: it begins with the reconciliation and
// commits only when the storing went through.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/PWykFile.h"
#include "exchange/wizard/ImportRunner.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvo::db {
class Statement;
}

namespace tarvo::exchange {

inline const QString kPWykChooseFile = QStringLiteral("Wybierz plik do importu!");
inline const QString kPWykNoSuchFile = QStringLiteral("Plik o podanej lokalizacji nie istnieje!");
inline const QString kPWykReadError = QStringLiteral("Błąd podczas odczytywania pliku!");
inline const QString kPWykBadFormat = QStringLiteral("Nieprawidłowy format danych z pliku!");
inline const QString kPWykImporting = QStringLiteral("Trwa import...");
inline const QString kPWykImported = QStringLiteral("Zakończono import");
inline const QString kPWykImportFailed = QStringLiteral("Bład importu");
inline const QString kPWykDocumentInsertError = QStringLiteral("Błąd podczas importu naglówka wykonania");
inline const QString kPWykUnitInsertError = QStringLiteral("Błąd podczas importu wykonania jednostki");
// The identified unit's part is approved: it takes nothing.
QString PWykPartApprovedRefusal(const QString& unit, const QDate& date);
// The identified unit's part is final: the question before its values are replaced.
QString PWykPartFinalQuestion(const QString& unit, const QDate& date);
inline const QString kPWykApproveQuestion = QStringLiteral(
    "Uwaga import wykonania ze statusem Zatwierdzone spowoduje zatwierdzenie\r"
    "dokumentu głównego i uniemożliwi dlaszy import wykonań jednostkowych\r"
    "dla danego dokumentu! Czy chcesz kontynuować? ");
enum TPWykImportPage {
    kPWykImportIntro = 0,
    kPWykImportFile = 1,
    kPWykImportHeader = 2,
    kPWykImportUnitPart = 3,
    kPWykImportSummary = 4,
    kPWykImportRun = 5,
};

class TPWykImportController : public TImportRunner {
public:
    TPWykImportController(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login);
    ~TPWykImportController() override;

    // ---- Choices (besides the file and "Pokaż formatkę mapowanie zadań") ----
    // The radio group "Status": the first item (working status) or the file's. Taking the file's
    // status for an approved unit part asks first; "Nie" goes back to the first item.
    void ChooseFileStatus(bool fileStatus);
    bool FileStatusChosen() const { return fileStatus_; }
    int Status() const { return status_; }

    // ---- The file ----
    // Reads and checks the file; the refusal's text, or nothing when it may be imported.
    std::optional<QString> LoadImportFile(const QString& path);
    const QString& Kind() const { return kind_; }
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    QStringList SummaryLines() const override;

    // ---- The steps ----
    // The own unit of the file's unit, 0 when none (the import stops).
    int IdentifySenderUnit(int senderId);
    bool ReconcileTasks(int senderId);
    // Stores the document, the unit part and the positions; false (or TImportRefused) with its
    // message shown.
    bool ImportExecution();
    int InsertExecutionDocument();
    int InsertUnitPart(int document, int unit);
    void StorePosition(int unitPart, int row);

    // The rights and units the store asks as the receiving side stands; see the header's comment.
    TImportWrites Writes() const override;

    // Called between stored positions (a test's point to stop a run).
    std::function<void(int position)> afterPosition;

private:
    std::optional<QString> ReadFile(const QString& path) override;
    bool NextOwnPage() override;
    int PageBeforeSummary() const override;
    bool Store() override;
    void StoreEnded() override;

    // The document of the file's date and the identified unit's part in it, as they stand (locked
    // to the end of the import when `lock`).
    struct TReceiving {
        int document = 0, documentStatus = 1;
        int part = 0, partStatus = 1;
        std::vector<int> documentUnits;  // the units with a part in the document
    };
    TReceiving receiving(bool lock) const;
    TImportWrites writesFor(const TReceiving& r) const;
    QString unitText() const;

    // What the storing of one unit part reads once: the sender's pairs, the part's positions by
    // classification and task, the prepared writes.
    struct TStore {
        int part = 0;
        QHash<qint64, qint64> pairs;
        QHash<QString, qint64> positions;
        std::unique_ptr<db::Statement> update, insert;
    };
    void prepareStore(int unitPart);
    int senderOfFile() const;
    QDate fileDate() const;
    QString fileYear() const;

    bool fileStatus_ = false;
    int status_ = 1;
    QString kind_;
    std::array<TExchangeTable, kPWykSlots> file_;
    std::unique_ptr<TStore> store_;
};

}  // namespace tarvo::exchange
