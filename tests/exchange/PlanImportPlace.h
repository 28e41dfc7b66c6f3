#pragma once
// Two installations seeded with the unit-plan rows (B's ids shifted, so that a sender's id taken
// for ours would show), the unit known to both by its REGON; A's plan of a resolution written as a
// "bud" file through the export's builder, and the import's dialogs as a test scripts them.

#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "exchange/plan/PlanImporter.h"
#include "platform/db/Connection.h"
#include "support/ScriptedReconcileUi.h"
#include "support/TwoInstallations.h"
#include "support/UnitPlanFixture.h"

#include <QDir>
#include <gtest/gtest.h>
#include <deque>
#include <functional>

namespace tarvo::test {

class ScriptedPlanImportUi : public exchange::IPlanImportUi {
public:
    ScriptedReconcileUi reconcile;   // the reconciliation dialogs' script and record
    QStringList boxes;               // "caption|text" of every box
    std::deque<bool> answers;        // the questions' answers in turn; none left: No
    QStringList questions;
    int resolutionAnswer = 0;        // the resolution dialog's choice (0: not finished)

    void Information(const QString& text) override { reconcile.Information(text); }
    void Error(const QString& text) override { reconcile.Error(text); }
    int ChooseUnit(const QString& kind, const exchange::TExchangeTable& units, exchange::TMapping& m) override
    {
        return reconcile.ChooseUnit(kind, units, m);
    }
    bool PairTasks(const QString& kind, exchange::TExchangeTable& t, int ownUnit, exchange::TMapping& m) override
    {
        return reconcile.PairTasks(kind, t, ownUnit, m);
    }
    bool PairTypes(const QString& kind, exchange::TExchangeTable& t, exchange::TMapping& m) override { return reconcile.PairTypes(kind, t, m); }
    bool PairSources(const QString& kind, exchange::TExchangeTable& t, exchange::TMapping& m) override
    {
        return reconcile.PairSources(kind, t, m);
    }
    void Box(int, const QString& caption, const QString& text) override { boxes << caption + QLatin1Char('|') + text; }
    bool Question(const QString&, const QString& text) override
    {
        questions << text;
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    int ChooseResolution(const exchange::TExchangeTable&, const QString&, bool, bool, exchange::TMapping&) override
    {
        reconcile.dialogs << QStringLiteral("uchwaly");
        return resolutionAnswer;
    }
    QString lastBox() const { return boxes.isEmpty() ? QString() : boxes.last().section(QLatin1Char('|'), 1); }
};

using PlanFileEdit = std::function<void(exchange::TPlanExportBuilder&, exchange::TExchangeTable& header, exchange::TXMLDataset&)>;

// The versions of `unit` under `resolution` of the database `a`, written to `path` as the export
// writes them (sender 1001); `edit` may change the file tables (and the header) before they are
// written.
inline void WritePlanFile(db::Connection& a, int unit, int resolution, std::vector<int> versions, const QString& path,
                          const PlanFileEdit& edit = {})
{
    using namespace exchange;
    TPlanExportSettings s;
    s.exportCase = TPlanExportCase::ChosenPlans;
    db::Statement q(a, QStringLiteral("SELECT DATA_U, ROKB, PODTYP, NR_U, TYPSPR FROM PB_UCHWALY WHERE ID_UCHWALY = :U"));
    q.bind(QStringLiteral("U"), resolution);
    q.execute();
    q.next();
    s.resolution = {resolution, q.value(0).toDate(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString()};
    const QString typSpr = q.value(4).toString();
    q.close();
    s.rok = QStringLiteral("2011");
    s.headerJb = unit;
    s.versions = std::move(versions);
    s.senderId = 1001;
    TPlanExportBuilder builder(a, s);
    if (auto e = builder.FillExportTables(0)) ADD_FAILURE() << e->toStdString();
    if (auto e = builder.CopyExportTables()) ADD_FAILURE() << e->toStdString();
    a.commit();
    TPlanHeader h;
    h.jb = unit;
    h.rokBudzetowy = QStringLiteral("2011");
    h.uzytkownik = QStringLiteral("JAN");
    h.dataWykonania = QDateTime(QDate(2011, 3, 1), QTime(10, 0));
    h.idUchwaly = resolution;
    h.typSpr = typSpr;
    h.podtyp = s.resolution.podtyp;
    h.verBazy = QStringLiteral("0.993");
    TExchangeTable header = MakePlanHeader(h);
    TXMLDataset xml;
    builder.AssignTo(xml, &header);
    if (edit) edit(builder, header, xml);
    xml.SaveToFile(path);
}

// The unit JB10 known to both sides by this REGON.
inline constexpr const char* kPlanUnitRegon = "123456785";
inline void GiveUnitItsRegon(db::Connection& c)
{
    c.execute(QStringLiteral("UPDATE PB_S_JB SET REGON = :R WHERE KOD_JB = 'JB10'"), {{QStringLiteral("R"), QLatin1String(kPlanUnitRegon)}});
    c.commit();
}

struct SeededInstallations {
    TwoInstallations two;
    std::unique_ptr<db::Connection> a, b;
    UnitPlanSeed planA, planB;

    SeededInstallations()
    {
        a = two.A.connect();
        b = two.B.connect();
        planA = SeedUnitPlan(*a);
        // B's keys differ from A's: rows first that A does not have.
        AddUnit(*b, {QStringLiteral("XX01"), QStringLiteral("JB"), QStringLiteral("Obca jednostka")});
        for (int i = 0; i < 7; ++i) AddTask(*b, {0, QStringLiteral("OB%1").arg(i), QStringLiteral("Obce")});
        b->commit();
        planB = SeedUnitPlan(*b);
        GiveUnitItsRegon(*a);
        GiveUnitItsRegon(*b);
    }

    // A's versions of JB10 under A's resolution `resolution`, written to `path`.
    void writeFile(const QString& path, int resolution, std::vector<int> versions, const PlanFileEdit& edit = {})
    {
        WritePlanFile(*a, planA.unitPlan, resolution, std::move(versions), path, edit);
    }

    exchange::TPlanImportContext contextB(const QString& rokb = QStringLiteral("2011")) const
    {
        exchange::TPlanImportContext c;
        c.rokb = rokb;
        c.currentResolution = planB.project;
        c.resolutionDate = QDate(2011, 1, 1);
        c.login = QStringLiteral("JAN");
        c.today = QDate(2011, 3, 15);
        return c;
    }
};

}  // namespace tarvo::test
