#pragma once
// The unit plan seed with the rows the prints need besides: an adopted version of the budget
// resolution (the plan before the correction), paragraph groups, tasks of each kind and group,
// and execution documents of both statuses; and the print data module over the main data module
// with a chosen resolution current.
//
// Added rows (unitPlan, 2011):
//   budgetAdopted (budget, STATUS 9): W 600 60016 430 taskW 1000; W 801 80101 421 none 400;
//                                     W 801 80104 421 none 25
//   correctionV1 gains: W 600 60016 421 taskNew -50; W 600 60016 430 taskM 70; W 801 80101 430 taskB 30
//   groups: W01 (W, 421 and 430, every digit), W02 (W, 421, digit 1 only)
//   tasks: taskW property and multi-year (STATUS_WPI 1); taskNew property in group 200, only in
//          correctionV1; taskM property without group; taskB current
//   expected execution: expectedOlder adopted (9), expectedLatest working (1)

#include "support/UnitPlanFixture.h"

#include "support/TestDatabase.h"

#include "unit_budget/print/BudzetJdrukLogic.h"
#include "unit_budget/print/dtmBudzetJdruk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace tarvo::test {

// The stored text of a print (tests/unit_budget/print/golden/<name>.txt); TARVO_UPDATE_GOLDEN=1 writes it
// anew from the run.
inline void CompareGolden(const QString& name, const QString& text)
{
    const QString path = sourceDir() + QStringLiteral("/tests/unit_budget/print/golden/") + name + QStringLiteral(".txt");
    QFile f(path);
    if (qEnvironmentVariableIntValue("TARVO_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), text.toStdString());
}

// Whole units with a blank between thousands, as the templates print without "w groszach".
inline QString WholeUnits(double v)
{
    QString digits = QString::number(qint64(std::llround(std::abs(v))));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(' '));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

class PrintDbFixture : public UnitPlanDbFixture {
protected:
    PrintDbFixture()
    {
        db::Connection& c = seed();
        PlanVersionSpec v;
        v.idJb = plan.unitPlan;
        v.rok = QStringLiteral("2011");
        v.status = 9;
        v.idUchwaly = plan.budget;
        budgetAdopted = AddPlanVersion(c, v);
        AddPosition(c, position(budgetAdopted, "600", "60016", "430", plan.taskW, 1000));
        AddPosition(c, position(budgetAdopted, "801", "80101", "421", 0, 400));
        AddPosition(c, position(budgetAdopted, "801", "80104", "421", 0, 25));

        taskNew = AddTask(c, {plan.unitPlan, QStringLiteral("Z10"), QStringLiteral("Plac zabaw")});
        taskM = AddTask(c, {plan.unitPlan, QStringLiteral("Z11"), QStringLiteral("Zakup autobusu")});
        taskB = AddTask(c, {plan.unitPlan, QStringLiteral("Z12"), QStringLiteral("Utrzymanie")});
        setTask(c, plan.taskW, "M", 1, 0);
        setTask(c, taskNew, "M", 0, plan.dict.group200);
        setTask(c, taskM, "M", 0, 0);
        setTask(c, taskB, "B", 0, 0);
        AddPosition(c, position(plan.correctionV1, "600", "60016", "421", taskNew, -50));
        AddPosition(c, position(plan.correctionV1, "600", "60016", "430", taskM, 70));
        AddPosition(c, position(plan.correctionV1, "801", "80101", "430", taskB, 30));

        groupW01 = AddParagraphGroup(c, {QStringLiteral("W01")});
        groupW02 = AddParagraphGroup(c, {QStringLiteral("W02")});
        AddGroupParagraph(c, groupW01, QStringLiteral("421"));
        AddGroupParagraph(c, groupW01, QStringLiteral("430"));
        AddGroupParagraph(c, groupW02, QStringLiteral("421"));
        c.execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET PAR4GSET = '1' WHERE ID_GRPAR = :G"), {{QStringLiteral("G"), groupW02}});
        c.execute(QStringLiteral("UPDATE PB_PWYK SET STATUS = 9 WHERE ID_PWYK = :P"), {{QStringLiteral("P"), plan.expectedOlder}});
        c.commit();
    }

    // A position of the expenditure flow; the fourth digit 0.
    static PositionSpec position(int idSpraw, const char* dzial, const char* rozdzial, const char* par, int task, double value)
    {
        return {.idSpraw = idSpraw, .idZadania = task, .dzial = QLatin1String(dzial), .rozdzial = QLatin1String(rozdzial),
                .par = QLatin1String(par), .wartosc = value};
    }

    static void setTask(db::Connection& c, int task, const char* rodzaj, int wpi, int group)
    {
        c.execute(QStringLiteral("UPDATE PB_ZADANIA SET RODZAJ = :R, STATUS_WPI = :W, GRUPA_WZP = :G WHERE ID_ZADANIA = :Z"),
                  {{QStringLiteral("R"), QLatin1String(rodzaj)},
                   {QStringLiteral("W"), wpi},
                   {QStringLiteral("G"), group ? QVariant(group) : QVariant()},
                   {QStringLiteral("Z"), task}});
    }

    // The module over the main data module with `uchwala` current, printing `idSpraw` for `unit`
    // (the unit of the plan when 0).
    unit_budget::TdtmBudzetJdruk& print(int uchwala, int idSpraw, int unit = 0)
    {
        if (!dm) start(uchwala);
        EXPECT_TRUE(selectResolution(uchwala));
        unit_budget::TBudzetJdrukContext ctx;
        ctx.db = &dm->DB;
        ctx.current = unit_budget::UchwalaOf(dm->qryUchwaly);
        ctx.currentUnit = unit ? unit : plan.unitPlan;
        ctx.idSpraw = idSpraw;
        module.reset();
        module = std::make_unique<unit_budget::TdtmBudzetJdruk>(ctx);
        module->Create();
        module->OpenExecutionList();
        return *module;
    }

    // Rows of a dataset as the report sees them: each field's values in row order.
    static QVariantList column(data::DataSet& ds, const char* field)
    {
        QVariantList out;
        const int f = ds.FieldByName(field).Index();
        for (int i = 0; i < ds.RecordCount(); ++i) out << ds.ValueAt(i, f);
        return out;
    }

    // What a print window reads of the program, with `uchwala` current: the shipped report folder
    // copied into `reports` (reading a report list may write to it) and the program INI beside it.
    unit_budget::TBudzetJdrukEnv printEnv(int uchwala)
    {
        if (!dm) start(uchwala);
        EXPECT_TRUE(selectResolution(uchwala));
        unit_budget::TBudzetJdrukEnv e;
        e.db = &dm->DB;
        e.current = unit_budget::UchwalaOf(dm->qryUchwaly);
        e.currentUnit = plan.unitPlan;
        e.frmPath = CopyShippedReports(reports);
        e.programIni = reports.filePath(QStringLiteral("tarvo.ini"));
        return e;
    }
    QTemporaryDir reports;

    int budgetAdopted = 0;
    int taskNew = 0, taskM = 0, taskB = 0;
    int groupW01 = 0, groupW02 = 0;
    std::unique_ptr<unit_budget::TdtmBudzetJdruk> module;
};

}  // namespace tarvo::test
