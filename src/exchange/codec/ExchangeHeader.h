#pragma once
// The common header dataset in slot 0 of every exchange file but the plan file, and the table of
// document kinds. The header names the kind (`Typ_Eksport`), the budget year and the versions of
// the kind's format, the database and the program; its length depends on the kind (layouts).

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/KindSchema.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tarvo::exchange {

enum class THeaderLayout {
    None,                     // no common header (plan file: its own; approvals and dictionaries)
    Execution,                // fields 1-6 (expected execution)
    Standard,                 // fields 1-10
    ScheduleFirstGeneration,  // fields 1-14
    MultiYear,                // fields 1-10 and `id_src`
};

inline const QString kVerTarvo = QStringLiteral("1.2.0");

// The kinds of `Typ_Eksport`.
inline const QString kKindPlan = QStringLiteral("bud");
inline const QString kKindRequestUnit = QStringLiteral("WnJB");
inline const QString kKindRequestOrgan = QStringLiteral("WnJST");
inline const QString kKindSchedule = QStringLiteral("Hrm");
inline const QString kKindExecutionOrgan = QStringLiteral("Nagl");
inline const QString kKindExecutionUnit = QStringLiteral("Jedn");
inline const QString kKindMultiYearRequest = QStringLiteral("WPFWn");
inline const QString kKindForecast = QStringLiteral("WPFPg");
inline const QString kKindApproval = QStringLiteral("Zatw");
inline const QString kKindDictionary = QStringLiteral("Slw");

struct TDocumentKind {
    const char* id;          // the kind, with a variant where one kind has two layouts
    const char* typ;         // `Typ_Eksport`
    const char* document;    // what travels
    const char* version;     // `Wersja_Eksport`; nullptr: NULL (or a field of the kind's own header)
    const char* headerName;  // slot 0's dataset name; nullptr: none
    THeaderLayout layout;
};

const std::vector<TDocumentKind>& DocumentKinds();
const TDocumentKind* FindDocumentKind(const char* id);

// The values of one header row; an empty optional is written as NULL.
struct THeaderValues {
    QString rokBudzetowy;           // memMain.ROKB
    QDateTime dataEksportu;
    std::optional<QString> wersjaEksport;
    QString typEksport;
    std::optional<int> startOper;   // the signed-in user's id
    std::optional<int> lastOperMod;
    QString verBazy;                // CONF 'VerDB'
    QString verTarvo = kVerTarvo;
    std::optional<int> jb;          // the unit the document belongs to
    std::optional<int> status;
    // First-generation schedules.
    std::optional<int> idUchwaly;
    std::optional<int> podtyp;
    std::optional<QString> typSpr;
    std::optional<int> hklb;
    // Multi-year kinds: this installation's sender id.
    std::optional<int> idSrc;

    bool operator==(const THeaderValues&) const = default;
};

class TExchangeHeader {
public:
    // The header's fields in their order, without rows.
    static TExchangeTable Make(THeaderLayout layout);
    // A header table of the layout holding the one row of `values`.
    static TExchangeTable Make(THeaderLayout layout, const THeaderValues& values);
    // The first row of a read header (fields the layout lacks stay empty). Throws TExchangeError
    // when the table has no row.
    static THeaderValues Read(const TExchangeTable& header);
    // The schema of the header dataset of a layout.
    static TSchemaDataset Schema(THeaderLayout layout, const QString& name);
};

}  // namespace tarvo::exchange
