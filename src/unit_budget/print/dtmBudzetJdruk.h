#pragma once
// The unit budget print data module: every dataset the print window hands to its report templates.
// A print rebuilds the report queries from the window's options (BudzetJdrukSql.h), binds them,
// links them to the positions and opens them; the version, its resolution, the classification
// and task tables and the list of tasks proposed as new keep the state of the module's creation.
//
// The print routines live here rather than in the window, so that tests drive a whole print of
// any kind without widgets; the window only gathers the options and binds the report.

#include "core/ErrorLog.h"
#include "unit_budget/print/BudzetJdrukSql.h"

#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

namespace tarvo::unit_budget {

// A resolution as the print reads it.
struct TUchwalaInfo {
    int id = 0;
    QString rokb;
    QString typSpr;
    int podtyp = 0;
    QDate dataU, dataUod;
    int kolejU = 0;
};
// The resolution of a dataset's current row (PB_UCHWALY columns).
TUchwalaInfo UchwalaOf(const data::DataSet& ds);

// What the module reads of the program when it is created.
struct TBudzetJdrukContext {
    db::Connection* db = nullptr;
    TUchwalaInfo current;  // the current resolution of the main data module
    int currentUnit = 0;   // the current unit of the dictionaries module's unit list
    int idSpraw = 0;       // the print window's IdSpraw
};
// Installed once at start-up (and by tests); acquiring without it fails.
void SetDtmBudzetJdrukContext(std::function<TBudzetJdrukContext()> context);

// The date pickers and the box of the band "Parametry formatki".
struct TReportDateChoice {
    QDate stanNaDzien, wykonanieNaDzien, przewidywaneNaDzien;
    bool tylkoUchwalone = true;
};

// " SELECT bj.*, jb.<unit columns not in the version> FROM <table> bj JOIN PB_S_JB jb ... ".
QString VersionWithUnitHead(db::Connection& db, const QString& versionTable);
// A classification row's periods (DPOCZ..DKON, DATA_OD..DATA_DO; a missing or empty start: no
// period) hold the date.
bool IsValidOn(const data::DataSet& ds, const QDate& date);

// A query whose "follows" link keeps the rows of the master's current row out of the rows it read
// once, as a table with master fields does, instead of reading again at every move.
class TDetailQuery : public data::QueryDataSet {
public:
    using QueryDataSet::QueryDataSet;

protected:
    bool rangeByFields() const override { return true; }
    void masterChanged() override { data::DataSet::masterChanged(); }
};

// The classification tables of a print module: sections, chapters, income and expenditure
// paragraphs (showing only the rows `valid` accepts) and their fourth digits.
struct TClassificationTables {
    TDetailQuery *dzial, *rozdz, *parD, *parW, *parD4, *parW4;
    void Setup(const std::function<bool(data::DataSet&)>& valid) const;
    // Each follows the positions by its key columns.
    void Follow(data::DataSet& positions) const;
};

class TdtmBudzetJdruk {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmBudzetJdruk")};
    // First, so that the datasets below are made on a connection that is already there.
    TBudzetJdrukContext ctx_;
    db::Connection& db_;

public:
    explicit TdtmBudzetJdruk(const TBudzetJdrukContext& context);
    ~TdtmBudzetJdruk();
    TdtmBudzetJdruk(const TdtmBudzetJdruk&) = delete;
    TdtmBudzetJdruk& operator=(const TdtmBudzetJdruk&) = delete;

    // The module's one instance under a use counter (hourglass while it is created); a failure shows
    // the module's message with " [dtmBudzetJdruk]" and gives false.
    static bool AcquireInstance();
    static bool ReleaseInstance();
    static TdtmBudzetJdruk* Instance();
    static int UseCount();

    // Creation steps 1 to 6; throws when a dataset cannot be opened.
    void Create();

    db::Connection& DB() const { return db_; }
    const TBudzetJdrukContext& Context() const { return ctx_; }
    int OrganVersionId() const { return organVersionId_; }
    // Ids of the unit's tasks proposed as new and never approved, joined by ","; "-1" when none.
    const QString& NewTaskIds() const { return newTaskIds_; }
    bool IsNewTask(int idZadania) const;
    // The print resolution: the current row of qryUchwala.
    TUchwalaInfo PrintUchwala() const;
    // The later of the print resolution's DATA_UOD and 1 January of its year.
    QDate PrintDate() const;
    // The classification filter: the row's periods (DPOCZ..DKON, DATA_OD..DATA_DO) hold the print date.
    bool IsValidAtPrintDate(data::DataSet& ds) const;

    // A dataset of the module by its name (without regard to case); nullptr when there is none.
    data::QueryDataSet* PrintQuery(const QString& name) const;

    // The window's flow letters: the paragraph-group table shows only those flows' groups.
    void SetPrzeplyw(const QString& flows);
    const QString& Przeplyw() const { return przeplyw_; }

    // ---- Datasets ----
    data::QueryDataSet qryMain{db_};
    data::QueryDataSet qryUchwala{db_};
    TDetailQuery qryBO{db_};
    data::QueryDataSet qryBOPoZ{db_}, qryBOPoZP{db_}, qryBOPoZR{db_}, qryBOPoZD{db_}, qryBOPoZJB{db_}, qryBOPoZKodZ{db_};
    TDetailQuery qryBOZrF{db_}, qryBOPoZZrF{db_};
    TDetailQuery qryUwagiPrzep{db_};
    TDetailQuery tblDzial{db_}, tblRozdz{db_}, tblParD{db_}, tblParW{db_}, tblParD4{db_}, tblParW4{db_};
    TDetailQuery tblZadania{db_}, tblInwestor{db_}, tblSGrupyZ{db_};
    data::QueryDataSet tblS_GrupyZ{db_}, tblS_GrupyP{db_};
    TDetailQuery tblZrFin{db_};
    data::QueryDataSet qryZadWnNowe{db_}, qryZadNowe{db_};
    TDetailQuery qryBOx{db_}, qryBOx1{db_}, qryBOxU{db_}, qryBOxPWyk{db_}, qryBOxz{db_}, qryBOxz1{db_};
    TDetailQuery qryBOUbR{db_}, qryBOUbRD{db_}, qryBOUbRR{db_}, qryBOUbRP{db_}, qryBOUbRKodZ{db_}, qryBOUbRSum{db_};
    TDetailQuery qryBOPWyk{db_}, qryBOPWykD{db_}, qryBOPWykR{db_}, qryBOPWykP{db_}, qryBOPWykKodZ{db_}, qryBOPWykSum{db_};
    data::QueryDataSet qryPWykMain{db_};
    data::QueryDataSet qryBOZad{db_}, qryBOPoZZad{db_};
    data::QueryDataSet qryBOr{db_};
    data::MemTable memParDr{QStringLiteral("memParDr")};

    // ---- The print ----
    // Fills each parameter of the query that the print defines (names without regard to case):
    // ROK, ROKB, StatusU, ID_UCHWALY, ID_JB, IDSPRAW, DATA_U, DATAH, KOLEJ_U, RokU.
    void SetPrintParams(data::QueryDataSet& q) const;
    // Closes every print query and clears the text of the rebuilt ones.
    void CloseAllPrintQueries();
    // The report dates (memParDr gets one row); the comparison columns read them.
    TReportDates FillReportDates(const TJdrukOptions& o, const TReportDateChoice& choice);
    // Opens the expected-execution documents (the window's opening step).
    void OpenExecutionList();
    // One print of a kind: closes, rebuilds, binds, links and opens the kind's datasets. The
    // options' organ version, current unit and report dates are the module's own.
    void Print(const TJdrukOptions& options, const TReportDateChoice& choice = {});
    // The options of the last print, with the values the module filled in.
    const TJdrukOptions& PrintOptions() const { return last_; }

private:
    void setupDataSets();
    void setupPositionFields(data::QueryDataSet& ds);
    void calcChanges(data::DataSet& ds);
    void build(data::QueryDataSet& q, const TSqlText& text);
    void open(data::QueryDataSet& q);
    void printClassification(const TJdrukOptions& o);
    void printTaskList(const TJdrukOptions& o);
    void printInvestmentTasks(const TJdrukOptions& o);
    void openPriorPlan(const TJdrukOptions& o);
    void openPositions(const TJdrukOptions& o, const QString& flows);
    void followPositions(data::DataSet& master);
    // The block a row of the positions or of the paragraph-group list closes: flow, section and
    // chapter (without the chapter at a level that has none).
    QString blockKey(const data::DataSet& ds, int row = -1) const;
    // After the positions opened: the blocks' last rows (by IDD), which carry `GrKey` so that the
    // paragraph groups of a block follow its last line (the classification kinds).
    void markBlockEnds(const TJdrukOptions& o);

    int organVersionId_ = 0;
    QString newTaskIds_ = QStringLiteral("-1");
    QString przeplyw_ = QStringLiteral("D");
    TJdrukOptions last_;
    TUchwalaInfo printCache_;
    bool noChapter_ = false;
    QSet<int> blockEnds_;
    std::vector<data::QueryDataSet*> named_;  // the print resolution while a print computes its rows
};

// The six lines of the note behind "?": dates in the short format; "BRAK" for an empty state date
// and for an empty or zero resolution date, "brak" for a document not found.
QStringList ReportDatesNote(const TReportDates& d);

}  // namespace tarvo::unit_budget
