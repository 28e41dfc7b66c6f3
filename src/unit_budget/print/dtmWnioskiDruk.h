#pragma once
// The request print data module: one version of a unit's budget request, its request row, the
// unit's adopted plan up to the request date at six key levels, the classification and task tables
// valid on the request's reference date, the version's remarks per flow and the standard header
// texts of group "Wn". A print rebuilds the positions and the plan-before queries from the
// window's options (WnioskiDrukSql.h); the rest keeps the state of the module's creation.

#include "core/ErrorLog.h"
#include "unit_budget/print/WnioskiDrukSql.h"
#include "unit_budget/print/dtmBudzetJdruk.h"

#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tarvo::unit_budget {

// What the module reads of the program when it is created.
struct TWnioskiDrukContext {
    db::Connection* db = nullptr;
    TUchwalaInfo current;  // the current resolution
    int idSpraw = 0;       // the request version printed
    int idJb = 0;          // its unit
};

class TdtmWnioskiDruk {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmWnioskiDruk")};
    TWnioskiDrukContext ctx_;
    db::Connection& db_;

public:
    explicit TdtmWnioskiDruk(const TWnioskiDrukContext& context);
    ~TdtmWnioskiDruk();
    TdtmWnioskiDruk(const TdtmWnioskiDruk&) = delete;
    TdtmWnioskiDruk& operator=(const TdtmWnioskiDruk&) = delete;

    // Opens the version, its request, the classification, the tasks and the standard texts, and
    // finds the tasks proposed as new; throws when a dataset cannot be opened.
    void Create();

    db::Connection& DB() const { return db_; }
    const TWnioskiDrukContext& Context() const { return ctx_; }
    // Ids of the unit's tasks proposed as new in requests and never approved, joined by ","; "-1".
    const QString& NewTaskIds() const { return newTaskIds_; }
    bool IsNewTask(int idZadania) const;

    // The request row.
    QString NrW() const;
    QDate DataW() const;   // invalid when the request has no date
    QString Rokb() const;
    // The later of DATA_W and 1 January of ROKB.
    QDate ReferenceDate() const;
    bool IsValidAtRequestDate(const data::DataSet& ds) const { return IsValidOn(ds, ReferenceDate()); }

    // ---- Datasets ----
    data::QueryDataSet qryMain{db_};
    data::QueryDataSet qryUchwala{db_};
    TDetailQuery qryBO{db_};
    data::QueryDataSet qryBOPoZ{db_}, qryBOPoZP{db_}, qryBOPoZR{db_}, qryBOPoZD{db_}, qryBOPoZJB{db_}, qryBOPoZKodZ{db_};
    TDetailQuery tblDzial{db_}, tblRozdz{db_}, tblParD{db_}, tblParW{db_}, tblParD4{db_}, tblParW4{db_};
    TDetailQuery tblZadania{db_}, tblInwestor{db_};
    TDetailQuery qryUwagiPrzep{db_};
    data::QueryDataSet qryStdT{db_};

    // ---- The print ----
    // Each parameter the print defines (ROK, ROKB, StatusU, ID_UCHWALY, ID_WNIOSKU, ID_JB, IDSPRAW,
    // DATA_U, KOLEJ_U, RokU); a query reads those it names.
    void SetPrintParams(data::QueryDataSet& q) const;
    // The plan before: the same values, DATA_U the request date and no resolution excluded.
    void SetPriorPlanParams(data::QueryDataSet& q) const;
    // Closes the plan-before queries and the positions and clears the positions' text.
    void ClosePrintQueries();
    // One print: closes, rebuilds, links and opens the positions and the plan before.
    void Print(const TWnioskiDrukOptions& options);
    // The datasets the service band lists, by name.
    data::QueryDataSet* PrintQuery(const QString& name);

    // ---- Standard header texts (group "Wn") ----
    static QString StdCode(const QString& memo, int version);  // "Nag0_1"
    static QString StdName(const QString& memo, int version);
    // Writes the text under the memo's code and version (a row inserted or edited), committed.
    void SaveStdText(const QString& memo, int version, const QString& text);
    // The saved text; nothing when that version was never saved.
    std::optional<QString> LoadStdText(const QString& memo, int version);

private:
    void setupDataSets();
    TClassificationTables classification();

    QString newTaskIds_ = QStringLiteral("-1");
    TWnioskiDrukOptions last_;
};

}  // namespace tarvo::unit_budget
