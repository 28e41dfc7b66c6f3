#pragma once
// The budget classification data module: sections, chapters, income and expenditure paragraphs,
// their fourth digits and groups, on the program's one connection, for the classification window
// alone (it lives exactly as long as that window; no use counter).
//
// Chapters and paragraphs are versioned rows whose periods must not overlap within one code, so a
// post first passes the module's checks (flags into GPW, code length, period, overlap with the
// other versions) and only then reaches the database. Each edit is an operation of its own under
// the platform's edit protocol, bound in one place (BindEditProtocol): the row is locked by its key
// and re-read when the edit starts, a post writes the changed columns and commits, a delete
// commits, a cancel rolls back.

#include "core/ErrorLog.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace tarvo::dictionaries {

// The end of a period that has none.
inline const QDate kOpenEnd(2080, 12, 31);

inline const QString kRozdzCodeMessage = QStringLiteral("Poprawny identyfikator rozdziału składa się z pięciu znaków!");
inline const QString kParCodeMessage = QStringLiteral("Poprawny identyfikator paragrafu składa się z trzech cyfr!");
inline const QString kPeriodMessage = QStringLiteral("Bląd zakresu daty początkowej i daty końcowej!");
inline const QString kPeriodCaption = QStringLiteral("Popraw dane");
inline const QString kRozdzOverlapMessage =
    QStringLiteral("Różne wpisy dla tego samego rozdziału nie mogą mieć pokrywających się okresów obowiązywania!");
inline const QString kParOverlapMessage =
    QStringLiteral("Różne wpisy dla tego samego paragrafu nie mogą mieć pokrywających się okresów obowiązywania!");

// A chapter or paragraph version that plan or request positions of a year it covers still name is
// not deleted: the positions would keep a code with no dictionary row. %1 the kind and code
// ("paragraf 750"), %2 the first document found.
inline const QString kInUseMessage = QStringLiteral("Nie można usunąć: %1 jest używany %2.");

// ---- Rules over plain values ----

// Whether two closed periods share a day: the start or the end of the second lies within the
// first, or either lies wholly within the other. An empty (invalid) date counts as a day before
// every real date, so a period with an empty end lies "before" its own start.
bool PeriodsOverlap(const QDate& start1, const QDate& end1, const QDate& start2, const QDate& end2);

// The six letters of GPW as flags. Composed in the order G P W Z M S with nothing between them;
// read by presence of the letter anywhere in the text.
struct TGpwFlags {
    bool IsG = false, IsP = false, IsW = false, IsZ = false, IsM = false, IsS = false;
    bool operator==(const TGpwFlags&) const = default;
};
QString ComposeGpw(const TGpwFlags& flags);
TGpwFlags ReadGpw(const QString& gpw);

// The first day of the calendar quarter that holds `day`.
QDate FirstDayOfQuarter(const QDate& day);

// The view filter of the four lists. A row is shown: always; when the year lies between the years
// of DPOCZ and DKON; when the date lies within DPOCZ..DKON. An empty date counts as the earliest.
// A year that is not a whole number, or any failure while a row is tested, shows the row.
enum class TViewFilterKind { All, Year, Date };
struct TViewFilter {
    TViewFilterKind kind = TViewFilterKind::All;
    QString year;
    QDate date;
    bool Shows(const QVariant& dpocz, const QVariant& dkon) const;
};

// ---- The module ----

class TdtmKlasyFb {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmKlasyFb")};
public:
    // Opens the datasets in their order; throws (db::DbError, data::DataError) when one fails.
    // `today` gives the day for the new-row defaults (the system date when empty).
    explicit TdtmKlasyFb(db::Connection& db, std::function<QDate()> today = {});
    ~TdtmKlasyFb();
    TdtmKlasyFb(const TdtmKlasyFb&) = delete;
    TdtmKlasyFb& operator=(const TdtmKlasyFb&) = delete;

    db::Connection& DB() const { return db_; }
    QDate Today() const;

    data::QueryDataSet TblDzialy;
    data::QueryDataSet TblRozdz;   // detail of TblDzialy
    data::MemTable TblParDR;       // flags of the current income paragraph
    data::QueryDataSet TblParD;
    data::QueryDataSet tblParD4;
    data::QueryDataSet TblParW;
    data::QueryDataSet TblGpParw;
    data::QueryDataSet tblParW4;
    data::MemTable TblParWR;       // flags of the current expenditure paragraph
    data::QueryDataSet tblGrpPar;
    // The other versions of a code, read for the overlap check.
    data::QueryDataSet tblRozdzTest, tblParDTest, tblParWTest;

    // The module's own statement routine (values bound): a duplicate key and a lock conflict show
    // their shared warnings, any other error its text; each gives false. A refused edit start is
    // reported the same way.
    bool ExecLockSql(const QString& sql, const QVariantMap& params = {});

    // ---- The three editable lists ----
    enum class TList { Rozdz, ParD, ParW };
    data::QueryDataSet& DataSetOf(TList list);
    data::MemTable* FlagsOf(TList list);  // nullptr for chapters

    // A new row with the window's defaults: HIST 0, DPOCZ the first day of today's quarter, DKON
    // the open end; a chapter takes the current section's code as DZIAL and as the start of
    // ROZDZIAL; a paragraph starts with every flag cleared.
    void Append(TList list);
    // Starts an edit of the current row; false (its message shown) when the row cannot be locked.
    bool Edit(TList list);
    // Posts the open row through the checks; false (the row staying open) when refused.
    bool Post(TList list);
    void Cancel(TList list);
    // Deletes the current row; false when positions of a plan or request of a year the row covers
    // still use its code (the message names the first such document) or the database refused.
    bool Delete(TList list);
    // The first plan or request whose positions use the current row's code in a year the row
    // covers, as the refusal names it ("w planie jednostki SP1 na rok 2026 (wersja 1)"); empty when none.
    QString UsedBy(TList list);
    // Whether the current row may be deleted; when not, the refusal naming the document is shown.
    bool Deletable(TList list);

    // Called when the period check fails, before its message (the window focuses the start date).
    std::function<void(TList)> OnPeriodError;

    // ---- The view filter of sections, chapters and paragraphs ----
    void SetFiltering(bool on);
    const TViewFilter& ViewFilter() const { return filter_; }
    // Sets the filter and re-reads the four lists.
    void SetViewFilter(const TViewFilter& filter);

private:
    void setupDataSets();
    void BindEditProtocol(data::QueryDataSet& ds, TList list, const QString& table, const QString& keys);
    void afterWrite(data::QueryDataSet& ds, TList list);
    void checkRow(TList list);
    bool overlapsOtherVersions(TList list);
    void readFlags(TList list);
    void composeGpw(TList list);
    data::ErrorAction postError(TList list, const data::DataError& e);
    static QString keysOf(TList list);

    db::Connection& db_;
    std::function<QDate()> today_;
    TViewFilter filter_;
};

}  // namespace tarvo::dictionaries
