#pragma once
// The request export without widgets. A unit's installation sends its open and sent requests
// (statuses 1 and 21) to the organ as "WnJB"; the organ sends its decisions (9 accepted, 11
// rejected) back as "WnJST". The list of the chosen unit and year, the approval on the spot, the
// twelve datasets of the file and the writing into the exchange tree (or a chosen file), the sent
// mark and the run of the transfer program.
//
// What is stored is stored on purpose: an approval given on the spot is committed when it is
// given; the sent marks are the export runner's (written before the file, committed once it
// stands in its place, so a lock held by another workstation leaves no file). The transfer runs
// only after a written file.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/RequestFile.h"
#include "exchange/wizard/ExportRunner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace tarvo::exchange {

// The installation kind of `TYP_INST`: "JST" the organ, anything else a budget unit.
enum class TInstallationKind { Unit, Organ };
TInstallationKind InstallationKindOf(const QString& typInst);

struct TRequestListRow {
    int id = 0;
    QString nr;
    QDateTime dataW;
    int status = 0;
    int podtyp = 0;
    int idUchwaly = 0;
    QString nrU;  // the resolution's number among the year's resolutions
    QDateTime dataRozp, dataZatw, dataWeryf;
    QDate dataWys, dataWysJst;
    QString rokb;
};

// "Status" and "Podtyp" of the list.
QString RequestStatusText(const TRequestListRow& r);
QString RequestSubtypeText(int podtyp);

inline const QString kChooseRequest = QStringLiteral("Wybierz wniosek do eksportu!");
inline const QString kRequestNotApproved =
    QStringLiteral("Wybrany wniosek nie jst zatwierdzony. Przed wysłaniem wniosku należy go zatwierdzić.");
inline const QString kRequestExportError = QStringLiteral("Błąd podczas eksportu");
inline const QString kRequestExportDone = QStringLiteral("Zakończono eksport");
inline const QString kRequestExportCancelled = QStringLiteral("Błąd eksportu");
QString RequestApprovalQuestion();

// What "Dalej" on the selection page comes to.
enum class TRequestChoice { Ok, NoRequest, NotApproved, AskApproval };

struct TRequestUnit {
    int id = 0;
    QString kod;
    QString nazwa;
};

struct TRequestExportResult : TExportFileResult {
    // The label of the last page.
    QString Label() const { return cancelled ? kRequestExportCancelled : kRequestExportDone; }
};

// The save dialog's question: the name suggested with its extension.
using TRequestSaveRequest = TSaveRequest;

using TRequestTables = std::array<TExchangeTable, kRequestSlotCount>;

class TRequestExport : public TExportRunner {
public:
    TRequestExport(core::TdtmMain& dm, core::TParamsPB& params);

    // The units, the header's first unit and its list.
    void Open();

    TInstallationKind Kind() const { return kind_; }
    QString KindId() const;  // "WnJB" or "WnJST"

    const std::vector<TRequestUnit>& Units() const { return units_; }
    int Unit() const { return unit_; }
    void SetUnit(int idJb);
    // "Pokaż Wnioski": "Wysłane" (true) or "Nie wysłane".
    bool ShowSent() const { return showSent_; }
    void SetShowSent(bool sent);
    const std::vector<TRequestListRow>& List() const { return list_; }
    int current = 0;  // the list's current row

    // "Dalej" on the selection page: the chosen request's latest version is read; Ok when it is
    // approved; otherwise the settings decide between the refusal and the question.
    TRequestChoice Choose();
    // The question answered "Tak": the request and its latest version approved now by the user,
    // committed. False (nothing stored) with the reason when it cannot be stored.
    bool Approve(QString* error = nullptr);
    const TRequestListRow* Chosen() const;
    int LatestVersion() const { return version_; }
    QStringList SummaryLines() const;

    // The file's twelve datasets for the chosen request, as they are written at `now`.
    TRequestTables FillExportTables(const QDateTime& now);
    // Writes the file, marks the request sent and runs the transfer (see above).
    TRequestExportResult WriteExportFile();

    // The date of the file and folder names ("yyyy-MM-dd", the workstation's short format).
    QString dateFormat = QStringLiteral("yyyy-MM-dd");

private:
    void refresh();
    void markSent(int id, const QDateTime& now);

    TInstallationKind kind_ = TInstallationKind::Unit;
    std::vector<TRequestUnit> units_;
    int unit_ = 0;
    bool showSent_ = false;
    std::vector<TRequestListRow> list_;
    int version_ = 0;  // IDSPRAW of the chosen request's latest version
    QDateTime opened_;
};

}  // namespace tarvo::exchange
