#pragma once
// The cross-section's module over the main data module on a copy of the template, with the
// change history fixture's builders of resolutions, unit plans, positions and organ versions.

#include "analysis/HistFixture.h"
#include "analysis/crosssection/dtmStanD.h"

namespace tarvo::test {

class StanDFixture : public HistFixture {
protected:
    ~StanDFixture() override
    {
        while (analysis::dtmStanD()) analysis::ReleaseDtmStanD();
        analysis::SetStanDContext({});
    }

    void open()
    {
        start();
        analysis::SetStanDContext({[this] { return dm.get(); }});
    }
    // The module acquired on the current resolution, its flow dictionaries open.
    analysis::TdtmStanD& stanD(const QString& flow = QStringLiteral("W"))
    {
        if (!analysis::dtmStanD() && !analysis::AcquireDtmStanD())
            throw std::runtime_error(dialogs.texts().join(QLatin1Char('|')).toStdString());
        analysis::TdtmStanD& m = *analysis::dtmStanD();
        m.Panel.SetFlow(flow);
        m.OpenFlowDictionaries();
        return m;
    }
    // A unit plan of another year.
    int planOf(const QString& rok, int idUchwaly, int status = 9)
    {
        return AddPlanVersion(seed(), {seeded.unitAll, rok, status, 1, QStringLiteral("W"), idUchwaly});
    }
    int resolutionOf(const QString& rokb, const QString& typ, int status, const QDate& day, int podtyp, int kolej = 1)
    {
        return AddResolution(seed(), {rokb, status, typ, podtyp, day, kolej, QStringLiteral("%1/%2").arg(typ, day.toString(Qt::ISODate))});
    }
};

}  // namespace tarvo::test
