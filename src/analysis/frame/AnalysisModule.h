#pragma once
// What the data modules of the analysis windows share: the current resolution of the main data
// module and its organ versions, the filter panel with its dictionaries read as valid on the
// resolution's date (the choosers', the five check lists' and the paragraph groups' members), the
// service panel's list of datasets, and the hold on the one module of each kind that the windows
// share. Each module adds its own statements; both only read.

#include "analysis/filter/FilterPanel.h"
#include "analysis/history/HistPSql.h"
#include "core/SharedModule.h"
#include "platform/data/QueryDataSet.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::analysis {

// What an analysis module needs of the program: the main data module.
struct TAnalysisContext {
    std::function<core::TdtmMain*()> main;
};
// Whether the context's main module has a current resolution (the windows work on it).
bool HasCurrentResolution(const TAnalysisContext& context);

// The service panel's text of a dataset: its statement broken before FROM, WHERE, GROUP, HAVING
// and ORDER, then its parameters with their values.
QString ServiceSqlText(data::QueryDataSet* q);
// The flow in words as the prints show it.
QString FlowWords(const QString& flow);

// Where the two windows' dictionaries differ.
struct TAnalysisDictionaries {
    bool taskKindsOfTheFlow = true;       // the task kinds of the current flow only
    bool tasksOfNoPartPass = false;       // a task without a budget part passes either part
    bool sourcesByCode = true;            // the financing sources in the order of their codes
};

class TAnalysisModule {
protected:
    core::TdtmMain& main_;
    db::Connection& db_;

public:
    TAnalysisModule(core::TdtmMain& main, const TAnalysisDictionaries& dictionaries);
    virtual ~TAnalysisModule();
    TAnalysisModule(const TAnalysisModule&) = delete;
    TAnalysisModule& operator=(const TAnalysisModule&) = delete;

    core::TdtmMain& Main() const { return main_; }

    // The filter dictionaries.
    data::QueryDataSet qryDzialF{db_};
    data::QueryDataSet qryRozdzialF{db_};
    data::QueryDataSet qryParF{db_};
    data::QueryDataSet qryPar4F{db_};
    data::QueryDataSet qryZadF{db_};
    data::QueryDataSet qryJBF{db_};
    data::QueryDataSet qryZFF{db_};
    data::QueryDataSet qryTypJBF{db_};
    data::QueryDataSet qryGrParF{db_};
    data::QueryDataSet qryPB_GRUPY_PAR{db_};
    data::QueryDataSet qryGrZadF{db_};
    data::QueryDataSet qryRodzZadF{db_};
    data::QueryDataSet qryZadNadF{db_};
    // The organ versions of the current resolution but the archived ones, with their status in
    // words (c_status) and the number of unit plans each links (ILE); the current row is the
    // version shown (OpenOrganVersions).
    data::QueryDataSet qryBudzetO{db_};

    TFilterPanel Panel;

    // The current resolution (fields of the main module's resolution list).
    int IdUchwaly() const;
    QDate DataU() const;
    QString NrU() const;
    QString TypSpr() const;
    int Podtyp() const;
    // The resolution and the organ version shown.
    THistContext Context() const;
    // The day the statements take task versions at (the resolution's day of effect, else its day):
    // the task choosers list the versions valid then, so that a task chosen meets its rows.
    QDate TaskDate() const;
    // Opens the organ versions and stands on the one both windows read: the adopted version, else
    // the final one, else the newest that links unit plans, else the newest. An archived version
    // counts in neither window.
    void OpenOrganVersions();
    bool HasOrganVersion() const { return qryBudzetO.Active() && !qryBudzetO.IsEmpty(); }

    // The dictionaries that do not follow the flow: sections and chapters at the resolution's
    // date, fourth digits, units and unit types, and the check lists.
    void OpenFixedDictionaries();
    // Opens (or reads again after a change of flow) the flow's dictionaries and fills the panel's
    // check lists from them, every item ticked.
    void OpenFlowDictionaries();
    // The task choosers after a change of the budget part.
    void RefilterTasks();
    // The check lists from their dictionaries.
    void LoadCheckLists();
    // Closes the dictionaries and the module's own datasets.
    void CloseAll();

    // The service panel: a dataset by its name (nullptr for another name), and its text:
    // "ACTIVE"/"NOT ACTIVE" aside, the statement with its parameters.
    data::QueryDataSet* ServiceDataSet(const QString& name);
    QString ServiceText(const QString& name) { return ServiceSqlText(ServiceDataSet(name)); }

protected:
    // The module's own datasets the service panel lists, in its order (the dictionaries among them).
    virtual std::vector<data::QueryDataSet*> ServiceDataSets() = 0;
    // The module's own datasets, closed with the dictionaries.
    virtual std::vector<data::QueryDataSet*> OwnDataSets() = 0;
    // After the flow's dictionaries were read again.
    virtual void FlowDictionariesRead() {}

private:
    void setupDictionaries(const TAnalysisDictionaries& dictionaries);
    bool taskKindsOfTheFlow_ = true;
};

// The one module of a kind that the windows share: the first hold makes it on the context's main
// module and opens it (Create), the last release closes it; each failure shows its message with
// the module's name.
template <typename Module>
class TAnalysisModuleHold {
public:
    explicit TAnalysisModuleHold(const char* name) : module_(QLatin1String(name)) {}

    TAnalysisContext context;

    Module* get() const { return module_.get(); }
    int uses() const { return module_.uses(); }
    bool HasResolution() const { return HasCurrentResolution(context); }
    bool Acquire()
    {
        return module_.Acquire([this] {
            core::TdtmMain* main = context.main ? context.main() : nullptr;
            if (!main) throw std::runtime_error("no main data module");
            auto module = std::make_unique<Module>(*main);
            module->Create();
            return module;
        });
    }
    bool Release()
    {
        return module_.Release([](Module& module) { module.CloseAll(); });
    }

private:
    core::TSharedModule<Module> module_;
};


}  // namespace tarvo::analysis
