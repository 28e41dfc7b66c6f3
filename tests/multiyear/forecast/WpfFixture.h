#pragma once
// The forecast window's tests: the main module on a copy of the template database with 2011 the
// current year and a forecast resolution current, the module's context installed.

#include "multiyear/forecast/dtmWPF.h"
#include "support/MainModule.h"

namespace tarvo::test {

class WpfDb : public MainDbFixture {
protected:
    ~WpfDb() override
    {
        while (multiyear::dtmWPF()) multiyear::TdtmWPF::ReleaseInstance();
        multiyear::SetWpfContext({});
    }

    int forecastResolution(const QDate& dataU = QDate(2011, 3, 1), int status = 1)
    {
        return AddResolution(seed(), {QStringLiteral("2011"), status, QStringLiteral("PW"), 0, dataU, 1, QStringLiteral("WPF/1")},
                             QStringLiteral("PB_UCHWALY_N"));
    }

    // Connects with 2011 current and `idUchwaly` the current forecast resolution; the context
    // gives the module to the forecast window.
    core::TdtmMain& start(int idUchwaly)
    {
        dm = connect();
        EXPECT_TRUE(dm);
        EXPECT_TRUE(dm->SetYear(QStringLiteral("2011")));
        if (idUchwaly) EXPECT_TRUE(dm->qryUchwalyWPF.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly));
        multiyear::SetWpfContext({[this] { return dm.get(); }});
        return *dm;
    }

    QVariant committed(const QString& sql, const QVariantMap& params = {})
    {
        auto c = db.connect();
        const QVariant v = c->scalar(sql, params);
        c->close();
        return v;
    }

    std::unique_ptr<core::TdtmMain> dm;
};

}  // namespace tarvo::test
