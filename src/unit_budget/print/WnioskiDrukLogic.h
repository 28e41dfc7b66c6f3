#pragma once
// The logic of the request print window "Wydruki", without widgets: the opening steps, the report
// list of FRM_W.ini, the header rows with their placeholders and standard texts, the choice of a
// kind, the print into a report and the service band's statements. The window copies its controls
// into `controls` and calls these routines; tests drive them directly.

#include "unit_budget/print/BudzetJdrukLogic.h"
#include "unit_budget/print/RequestHeader.h"
#include "unit_budget/print/dtmWnioskiDruk.h"

#include <functional>
#include <memory>

namespace tarvo::unit_budget {

class TWnioskiDrukLogic {
public:
    // `env` as the unit budget print reads it of the program.
    TWnioskiDrukLogic(const TBudzetJdrukEnv& env, int idSpraw, int idJb);
    ~TWnioskiDrukLogic();

    // The opening steps; false when the window is not to be shown (nothing to print, or the data
    // module failed: the message was shown).
    bool Open();

    int IdSpraw = 0, IdJb = 0;
    int ReportKind = 0;
    QString TypJB, TypJBName;
    QString TypPGFilter;  // set at every print

    TdtmWnioskiDruk& Module() { return *module_; }
    const TBudzetJdrukEnv& Env() const { return env_; }
    QStringList Kinds() const { return RequestKinds(TypJBName); }

    TReportList ReportList;
    std::vector<TReportListRow> KindRows;
    int CurrentRow = 0;
    const TReportListRow* CurrentListRow() const;
    bool GroszeShown() const { return parFrf_.contains(QLatin1Char('g')); }
    const QString& ParFrf() const { return parFrf_; }

    data::MemTable memNag{QStringLiteral("memNag")};
    TRequestPrintOptions controls;

    void ChooseKind(int kind);
    void ChooseRow(int row);
    void SetFootVer(int index);  // stored in Druk/FootVerWn

    // Designer counter of the picture; only service mode with the operators right counts.
    void PictureDoubleClicked();
    int DesignerCounter() const { return designerCounter_; }

    // The placeholders' values: the current resolution and the request.
    THeaderValues HeaderValues() const;

    // The print. The header's placeholders are replaced for its time and restored however it ends;
    // `show` renders the loaded report (preview, designer or a file) while they are replaced.
    // False when the row names no template or the template is missing (an error naming it).
    using TShow = std::function<void(report::Report&, bool designer)>;
    bool Print(report::Report& r, const TShow& show);
    QVariantMap Variables() const { return RequestPrintVariables(controls); }

    // Standard texts of a header memo ("Nag0", "Nag1", "Nag2") of the current header row; saved only
    // for who writes the requests (false: nothing written).
    bool StdTextsWritable() const { return env_.writesRequests; }
    bool SaveStdText(const QString& memo, int version);
    // False (the memo unchanged) when that version was never saved; else the row stays in editing.
    bool LoadStdText(const QString& memo, int version);

    // The band "SQL": the names it lists and the text shown for one of them.
    static QStringList SqlBandNames();
    QString SqlBandText(const QString& name);

private:
    void bind(report::Report& r);

    TBudzetJdrukEnv env_;
    std::unique_ptr<TdtmWnioskiDruk> module_;
    QString nrU_;
    QString parFrf_;
    data::MemTable empty_{QStringLiteral("empty")};
    int designerCounter_ = 0;
};

}  // namespace tarvo::unit_budget
