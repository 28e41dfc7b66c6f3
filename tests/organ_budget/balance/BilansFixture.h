#pragma once
// The balance of requests on a copy of the template: the standard dictionaries, the section 801,
// its chapter 80101 and the paragraphs 401, 430 (expenditure), 001 (income) and 950 (funds at the start), the current
// change resolution of 2011-06-01 and the requests, versions and positions each test writes.

#include "organ_budget/OrganFixture.h"

#include "organ_budget/balance/dtmBilansW.h"

namespace tarvo::test {

class BilansFixture : public OrganFixture {
protected:
    BilansFixture()
    {
        const QDate from(2001, 1, 1), to(2080, 12, 31);
        AddSection(seed(), {QStringLiteral("801"), QStringLiteral("Oświata i wychowanie"), from, to});
        AddChapter(seed(), {QStringLiteral("801"), QStringLiteral("80101"), 0, QStringLiteral("Szkoły podstawowe"), from, to});
        for (const char* par : {"401", "430"})
            AddParagraph(seed(), {QLatin1String(par), 0, QStringLiteral("Paragraf %1").arg(QLatin1String(par)), {}, QStringLiteral("W"), from, to},
                         true);
        AddParagraph(seed(), {QStringLiteral("001"), 0, QStringLiteral("Dochód 001"), {}, QStringLiteral("D"), from, to}, false);
        AddParagraph(seed(), {QStringLiteral("950"), 0, QStringLiteral("Wolne środki"), {}, QStringLiteral("S"), from, to}, false);
        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 6, 1), 100);
    }
    ~BilansFixture() override
    {
        while (organ_budget::dtmBilansW()) organ_budget::ReleaseDtmBilansW();
        organ_budget::SetBilansWContext({});
    }

    // Connects with the current resolution kp, the module's context set and the window's start done.
    organ_budget::TdtmBilansW& open()
    {
        start();
        current(kp);
        organ_budget::TBilansWContext c;
        c.main = [this] { return dm.get(); };
        c.rightLevel = [this](const QString& code) { return code == QLatin1String("P_Wz") ? wz : core::rlYes; };
        c.unitRights = [this] { return unitRights; };
        c.frmPath = [this] { return frmPath; };
        c.today = [] { return QDate(2011, 6, 15); };
        organ_budget::SetBilansWContext(c);
        if (!organ_budget::dtmBilansW() && !organ_budget::AcquireDtmBilansW())
            throw std::runtime_error(dialogs.texts().join(QLatin1Char('|')).toStdString());
        organ_budget::dtmBilansW()->Start();
        return *organ_budget::dtmBilansW();
    }

    // A request of 2011 dated 2011-03-01 with one version; returns the version (IDSPRAW).
    struct Request {
        int id = 0;
        int version = 0;
    };
    Request request(int unit, const QString& nr, int status = 1, const QDate& zatw = {}, const QDate& wys = {},
                    const QDateTime& weryf = {}, int podtyp = 2)
    {
        RequestSpec r{unit, QStringLiteral("2011"), nr, status, podtyp, QDate(2011, 3, 1)};
        r.dataZatw = zatw;
        r.dataWys = wys;
        r.dataWeryf = weryf;
        Request out;
        out.id = AddRequest(seed(), r);
        out.version = AddRequestVersion(seed(), out.id, unit, QStringLiteral("2011"));
        return out;
    }
    // A position of a request version in section 801, chapter 80101; returns its IDD.
    int requestPosition(int version, double wartosc, const QString& par = QStringLiteral("401"), int task = 0,
                        const QString& przeplyw = QStringLiteral("W"), const QString& par4 = QStringLiteral("0"))
    {
        return AddPosition(seed(), {version, task, QStringLiteral("801"), QStringLiteral("80101"), par, par4, wartosc, przeplyw},
                           QStringLiteral("PB_WNIOSEK_J_POZ"));
    }
    // An adopted unit plan (of unit JB01 unless another is given) of an adopted resolution with one position.
    int adoptedPlan(const QDate& day, int kolej, double wartosc, const QString& par = QStringLiteral("401"),
                    const QString& przeplyw = QStringLiteral("W"), int unit = 0)
    {
        const int u = resolution(QStringLiteral("KP"), 9, day, kolej);
        const int p = plan(unit ? unit : seeded.unitAll, u, 9);
        position(p, wartosc, par, 0, przeplyw);
        return p;
    }

    int kp = 0;
    core::TRightLevel wz = core::rlYes;
    core::TUnitRights unitRights{core::rlReadWrite};
    QString frmPath;
};

}  // namespace tarvo::test
