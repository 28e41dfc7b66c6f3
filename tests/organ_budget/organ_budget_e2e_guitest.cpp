// The organ budget of one year end to end, through the resolutions window, the organ budget window
// and the verification window offscreen, the dialogs answered by the test: three units' project
// plans (income and expenditure) aggregated under the budget project, made final and adopted; the
// budget resolution created with its version and adopted; a correction of two units aggregated,
// verified and adopted; the income, expenditure and expenditure-by-unit reports of the budget
// printed to PDF and their totals compared with the positions summed by SQL. The prints and the
// database stay in the build folder (organ_budget_e2e_*.pdf, organ_budget_e2e.fdb).

#include "organ_budget/OrganFixture.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/plan/BudzetOWork.h"
#include "organ_budget/resolutions/KontrolaB.h"
#include "organ_budget/plan/frmBudzetO.h"
#include "organ_budget/resolutions/frmKonntrolaB.h"
#include "organ_budget/resolutions/frmUchwaly.h"
#include "platform/report/Report.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataWidgets.h"
#include "support/PdfText.h"
#include "support/Picture.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <limits>
#include <map>
#include <memory>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;
using ui::Button;

namespace {

// A position of a unit plan as typed: flow, section, chapter, paragraph, amount.
struct Pos {
    const char* flow;
    const char* dzial;
    const char* rozdzial;
    const char* par;
    double amount;
};

// An amount as printed ("12 000", "-800", "1 500,00") in whole grosze.
qint64 printedGrosze(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? qRound64(v * 100) : std::numeric_limits<qint64>::min();
}

// The columns of a printed line: runs of text parted by two or more blanks.
QStringList columns(const QString& line)
{
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    return line.trimmed().split(gap, Qt::SkipEmptyParts);
}

// The totals of a print by classification: "Dział <code> razem" under each section (under the
// header "Jednostka <code>" of a print by unit, keyed "<unit>/<section>"), "Jednostka <code> razem",
// "<flow name> razem" (per unit in a print by unit, keyed "<unit>/<flow>") and "Ogółem", each
// with the plan before the change and the amount (the amount is read). A
// group printed in pieces (rows out of its order) is listed under `repeated`.
struct PrintedTotals {
    std::map<QString, qint64> sections, units, flows;
    qint64 grand = 0;
    QStringList repeated;
};
PrintedTotals ReadTotals(const QString& text)
{
    static const QRegularExpression unitHeader(QStringLiteral("^Jednostka (\\S+)$")), section(QStringLiteral("^Dział (\\S+) razem$")),
        unitTotal(QStringLiteral("^Jednostka (\\S+) razem$")), flowTotal(QStringLiteral("^(Dochody|Wydatki|Stan środków|Przychody|Rozchody) razem$"));
    PrintedTotals t;
    QString unit;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList cols = columns(line);
        if (cols.size() == 1) {
            if (const auto m = unitHeader.match(cols[0]); m.hasMatch()) unit = m.captured(1);
            continue;
        }
        // A total line: its caption, the plan before the change and, last, the amount.
        if (cols.size() != 3) continue;
        const qint64 amount = printedGrosze(cols[2]);
        const auto add = [&](std::map<QString, qint64>& totals, const QString& key) {
            if (!totals.emplace(key, amount).second) {
                t.repeated << cols[0];
                totals[key] += amount;
            }
        };
        const QString within = unit.isEmpty() ? QString() : unit + QLatin1Char('/');
        if (const auto m = section.match(cols[0]); m.hasMatch())
            add(t.sections, within + m.captured(1));
        else if (const auto m = unitTotal.match(cols[0]); m.hasMatch())
            add(t.units, m.captured(1));
        else if (const auto m = flowTotal.match(cols[0]); m.hasMatch())
            add(t.flows, within + m.captured(1).left(1));  // the flow by its name's first letter
        else if (cols[0] == QStringLiteral("Ogółem"))
            t.grand += amount;
    }
    return t;
}

}  // namespace

class OrganBudgetEndToEnd : public OrganFixture {
protected:
    OrganBudgetEndToEnd()
    {
        // The groups of the statutory limit: current expenditure and current revenue.
        ParagraphGroupSpec w;
        w.kod = w.kod0 = QStringLiteral("B000");
        w.przeplyw = QStringLiteral("W");
        const int current = AddParagraphGroup(seed(), w);
        for (const char* par : {"401", "421", "430"}) AddGroupParagraph(seed(), current, QLatin1String(par));
        ParagraphGroupSpec d;
        d.kod = d.kod0 = QStringLiteral("DB00");
        d.przeplyw = QStringLiteral("D");
        const int revenue = AddParagraphGroup(seed(), d);
        for (const char* par : {"031", "083", "097", "292"}) AddGroupParagraph(seed(), revenue, QLatin1String(par));
        unitA = seeded.unitAll;
        unitB = seeded.unitMarch05;
        unitC = AddUnit(seed(), {QStringLiteral("JB05"), QStringLiteral("JB"), QStringLiteral("Ośrodek Pomocy Społecznej")});
    }

    QString failures() const { return dialogs.texts().join(QLatin1Char('|')); }
    QVariant value(const QString& sql, const QVariantMap& params = {})
    {
        const QVariant v = dm->DB.scalar(sql, params);
        dm->DB.commit();
        return v;
    }
    // A unit plan version of the current year under a resolution with its positions, as the unit
    // plan window leaves it.
    int unitPlan(int unit, int idUchwaly, int status, int wersja, std::initializer_list<Pos> positions)
    {
        const int id = AddPlanVersion(dm->DB, {unit, QStringLiteral("2011"), status, wersja, QStringLiteral("W"), idUchwaly});
        for (const Pos& p : positions)
            AddPosition(dm->DB, {id, 0, QLatin1String(p.dzial), QLatin1String(p.rozdzial), QLatin1String(p.par), QStringLiteral("0"), p.amount,
                                 QLatin1String(p.flow)});
        return id;
    }

    // "Nowa uchwała" of the resolutions window; the new resolution's id (0 when refused).
    int newResolution(TfrmUchwaly& f, int podtyp, const QDate& dataU, const QDate& dataUod, const QString& nr)
    {
        f.bndNowa->setExpanded(true);
        f.edNowaData->setDate(dataU);
        f.edNowaOd->setDate(dataUod);
        f.edNowaNr->setText(nr);
        const int type = f.cbNowaTyp->findData(podtyp);
        EXPECT_GE(type, 0) << "type " << podtyp << " not offered";
        if (type < 0) return 0;
        f.cbNowaTyp->setCurrentIndex(type);
        dialogs.clear();
        f.btnZapisz->click();
        if (f.bndNowa->isExpanded()) return 0;
        EXPECT_TRUE(dialogs.texts().isEmpty()) << failures().toStdString();
        return dm->qryUchwaly.FieldByName("ID_UCHWALY").AsInteger();
    }
    // "Zatwierdź (uchwalona)" on a resolution: the irreversible step confirmed, the schedules not.
    void adopt(TfrmUchwaly& f, int idUchwaly)
    {
        ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly));
        f.SetButProps();
        ASSERT_TRUE(f.btnZatw->isEnabled());
        dialogs.clear();
        dialogs.answer(Button::Yes);
        dialogs.answer(Button::No);
        f.btnZatw->click();
        ASSERT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), idUchwaly}}).toInt(), 9)
            << failures().toStdString();
        // Nothing asked but the two questions.
        ASSERT_EQ(dialogs.texts().size(), 2) << failures().toStdString();
        EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Wskazana wersja zostanie oznaczona jako uchwalona!!!")));
        EXPECT_EQ(dialogs.texts()[1], kAdoptSchedulesQuestion);
        EXPECT_FALSE(f.btnZatw->isEnabled());
    }

    // The organ budget window over a resolution, for one piece of work; the module goes with it.
    void inOrganWindow(int idUchwaly, const std::function<void(TfrmBudzetO&)>& work)
    {
        current(idUchwaly);
        dialogs.clear();
        {
            TfrmBudzetO f(module(), {core::rlReadWrite, core::rlYes, core::rlYes}, nullptr);
            f.show();
            work(f);
        }
        while (dtmBudzetO()) ReleaseDtmBudzetO();
        // The work went through without a message.
        EXPECT_TRUE(dialogs.texts().isEmpty()) << failures().toStdString();
    }
    // The organ version the window has selected.
    int selected() { return module().SelectedVersion(); }

    // The positions of the unit plans linked to an organ version summed by SQL for one flow, by
    // a key: the section, the unit and section, the unit, or the flow itself.
    enum Key { bySection, byUnitSection, byUnit, byFlow };
    std::map<QString, qint64> linkedSums(int organVersion, const QString& flow, Key key)
    {
        static const char* const keys[] = {"poz.DZIAL", "TRIM(jb.KOD_JB) || '/' || poz.DZIAL", "TRIM(jb.KOD_JB)", "poz.PRZEPLYW"};
        std::map<QString, qint64> sums;
        data::QueryDataSet q(dm->DB);
        q.SetSql(QStringLiteral("SELECT %1 AS KLUCZ, SUM(poz.WARTOSC) AS KWOTA FROM PB_BUDZET_J_POZ poz"
                                " JOIN PB_BUDZET_O_J oj ON oj.ID_BUD_J = poz.IDSPRAW"
                                " JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB"
                                " WHERE oj.IDSPRAW = :O AND poz.PRZEPLYW = :F GROUP BY 1")
                     .arg(QLatin1String(keys[key])));
        q.SetParam(QStringLiteral("O"), organVersion);
        q.SetParam(QStringLiteral("F"), flow);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            sums[q.FieldByName("KLUCZ").AsString().trimmed()] = qRound64(q.FieldByName("KWOTA").AsFloat() * 100);
        q.Close();
        dm->DB.commit();
        return sums;
    }
    qint64 linkedTotal(int organVersion, const QString& flow) { return linkedSums(organVersion, flow, byFlow)[flow]; }

    // Prints a kind of the selected version's resolution to PDF with the shipped templates; the
    // text of the PDF.
    QString print(int kind)
    {
        TBudzetODrukEnv env;
        env.frmPath = sourceDir() + QStringLiteral("/reports/");
        TBudzetODruk d(module(), env);
        d.ChooseKind(kind);
        EXPECT_GE(d.CurrentFmt, 0) << "kind " << kind << " lists no template";
        report::Report r;
        const QString pdf = buildDir() + QStringLiteral("/organ_budget_e2e_kind%1.pdf").arg(kind);
        QFile::remove(pdf);
        bool shown = false;
        EXPECT_TRUE(d.Print(r, [&](report::Report& rep, bool designer) {
            EXPECT_FALSE(designer);
            rep.ExportPdf(pdf);
            shown = true;
        })) << failures().toStdString();
        EXPECT_TRUE(shown);
        return shown ? PdfText(pdf) : QString();
    }

    int unitA = 0, unitB = 0, unitC = 0;
};

TEST_F(OrganBudgetEndToEnd, ProjectBudgetAndCorrectionAdoptedAndPrinted)
{
    start();
    auto window = std::make_unique<TfrmUchwaly>(*dm, umBudget, cfg.FrmPath, false);
    TfrmUchwaly& resolutions = *window;
    resolutions.Service().IsEditor = [] { return true; };
    resolutions.Service().IsAdopter = [] { return true; };
    resolutions.SetButProps();
    resolutions.show();

    // ---- The budget project and the units' project plans ----
    const int project = newResolution(resolutions, 8, QDate(2010, 11, 15), QDate(2010, 11, 15), QStringLiteral("P/2011"));
    ASSERT_GT(project, 0) << failures().toStdString();
    const int planA = unitPlan(unitA, project, 0, 1,
                               {{"W", "750", "75023", "401", 12000}, {"W", "750", "75023", "421", 3500},
                                {"D", "756", "75615", "031", 40000}, {"D", "758", "75801", "292", 30000}});
    const int draftA = unitPlan(unitA, project, 1, 2, {{"W", "750", "75023", "401", 99999}});
    const int planB = unitPlan(unitB, project, 0, 1,
                               {{"W", "801", "80101", "401", 25000}, {"W", "801", "80101", "421", 4200}, {"D", "801", "80101", "083", 1300}});
    const int planC = unitPlan(unitC, project, 0, 1,
                               {{"W", "852", "85219", "401", 9800}, {"W", "852", "85219", "430", 700}, {"D", "852", "85219", "097", 600},
                                {"W", "801", "80101", "411", 1100}});

    int projectVersion = 0, projectDraft = 0;
    inOrganWindow(project, [&](TfrmBudzetO& f) {
        // Without versions only "Nowa zmiana"; the unit plans wait for a version.
        EXPECT_TRUE(f.btnNowaZmiana->isEnabled());
        EXPECT_FALSE(f.btnOstateczna->isEnabled());
        f.btnNowaZmiana->click();
        projectVersion = selected();
        ASSERT_GT(projectVersion, 0) << failures().toStdString();
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgUnitPlans));
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 0 z 3"));
        f.btnOstat->click();
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 3 z 3"));
        f.btnZapisz->click();
        EXPECT_EQ(selected(), projectVersion);
        EXPECT_EQ(value(QStringLiteral("SELECT LIST(ID_BUD_J) FROM (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :O ORDER BY ID_BUD_J)"),
                        {{QStringLiteral("O"), projectVersion}})
                      .toString(),
                  QStringLiteral("%1,%2,%3").arg(planA).arg(planB).arg(planC));
        // "Licz plan organu": the sections of each flow as the positions sum them.
        f.btnLicz->click();
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgPlan)) << failures().toStdString();
        for (const char* flow : {"D", "W"}) {
            SCOPED_TRACE(flow);
            module().ScreenFlow = QLatin1String(flow);
            data::QueryDataSet& sections = module().qryBOrgDzial;
            sections.Refilter();
            std::map<QString, qint64> shown;
            for (sections.First(); !sections.Eof(); sections.Next())
                shown[sections.FieldByName("DZIAL").AsString().trimmed()] = qRound64(sections.FieldByName("WARTOSC").AsFloat() * 100);
            EXPECT_EQ(shown, linkedSums(projectVersion, QLatin1String(flow), bySection));
        }
        SavePicture(f, "organ_budget_e2e_projekt.png");
        // Final, approved, and a later working version that the adoption archives.
        f.Pages->setCurrentIndex(TfrmBudzetO::pgVersions);
        f.btnOstateczna->click();
        f.btnZatwierdz->click();
        f.btnNowaZmiana->click();
        projectDraft = selected();
        EXPECT_NE(projectDraft, projectVersion);
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_BUDZET_O WHERE IDSPRAW = :O"), {{QStringLiteral("O"), projectVersion}}).toInt(), 0);
    adopt(resolutions, project);
    if (HasFatalFailure()) return;

    // ---- The budget resolution: its one version links the adopted plans ----
    const int budget = newResolution(resolutions, 0, QDate(2010, 12, 20), QDate(2011, 1, 1), QStringLiteral("B/2011"));
    ASSERT_GT(budget, 0) << failures().toStdString();
    const int budgetVersion =
        value(QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_O WHERE ID_UCHWALY = :U AND STATUS = 0"), {{QStringLiteral("U"), budget}}).toInt();
    ASSERT_GT(budgetVersion, 0);
    inOrganWindow(budget, [&](TfrmBudzetO& f) {
        EXPECT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgUnitPlans));
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 3"));
        f.btnLicz->click();
        EXPECT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgPlan)) << failures().toStdString();
    });
    for (const char* flow : {"D", "W"})
        EXPECT_EQ(linkedTotal(budgetVersion, QLatin1String(flow)), linkedTotal(projectVersion, QLatin1String(flow))) << flow;
    adopt(resolutions, budget);
    if (HasFatalFailure()) return;

    // ---- A correction of two units ----
    const int correction = newResolution(resolutions, 2, QDate(2011, 3, 1), QDate(2011, 3, 1), QStringLiteral("K/2011"));
    ASSERT_GT(correction, 0) << failures().toStdString();
    const int changeA = unitPlan(unitA, correction, 0, 1, {{"W", "750", "75023", "421", 1500}, {"D", "756", "75615", "031", 2000}});
    const int changeB = unitPlan(unitB, correction, 0, 1, {{"W", "801", "80101", "401", -800}, {"W", "801", "80101", "430", 250}});
    const int draftB = unitPlan(unitB, correction, 1, 2, {{"W", "801", "80101", "401", -5000}});
    int correctionVersion = 0;
    inOrganWindow(correction, [&](TfrmBudzetO& f) {
        f.btnNowaZmiana->click();
        correctionVersion = selected();
        ASSERT_GT(correctionVersion, 0) << failures().toStdString();
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        f.btnWszystkie->click();
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 2 z 2"));
        f.btnZapisz->click();
        f.btnLicz->click();
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgPlan)) << failures().toStdString();
        // The change beside the plan before it (the adopted project) and the plan after it.
        module().ScreenFlow = QStringLiteral("W");
        data::QueryDataSet& chapters = module().qryBOrgRozdz;
        chapters.Refilter();
        ASSERT_TRUE(chapters.Locate(QStringLiteral("ROZDZIAL"), QStringLiteral("80101")));
        EXPECT_DOUBLE_EQ(chapters.FieldByName("WARTOSC").AsFloat(), -550);
        EXPECT_DOUBLE_EQ(chapters.FieldByName("Plan").AsFloat(), 30300);
        EXPECT_DOUBLE_EQ(chapters.FieldByName("PlanZm").AsFloat(), 29750);
        EXPECT_DOUBLE_EQ(chapters.FieldByName("Zmniejszenie").AsFloat(), 550);
        f.Pages->setCurrentIndex(TfrmBudzetO::pgVersions);
        f.btnOstateczna->click();
    });
    if (HasFatalFailure()) return;
    {
        // "Weryfikacja": current expenditure 56 150 against current revenue 73 900.
        TfrmKonntrolaB k(dm->DB, correctionVersion, correction, false);
        k.show();
        k.btnWeryfikacja->click();
        EXPECT_EQ(k.lblWynik->text(), kLimitMet);
        EXPECT_FALSE(k.ResultRed());
        EXPECT_EQ(k.lblWzor->text().simplified(), QStringLiteral("56 150,00 < 73 900,00 + 0,00"));
        SavePicture(k, "organ_budget_e2e_weryfikacja.png");
    }
    adopt(resolutions, correction);
    if (HasFatalFailure()) return;
    EXPECT_EQ(value(QStringLiteral("SELECT KOLEJ_U FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), correction}}).toInt(), 1);

    // ---- Statuses: the linked plans and the adopted versions 9, everything else of the
    // resolutions archived ----
    const QString statuses = QStringLiteral(
        "SELECT LIST(k, ',') FROM (SELECT CAST(IDSPRAW AS VARCHAR(12)) || '=' || CAST(STATUS AS VARCHAR(3)) AS k FROM %1"
        " WHERE ID_UCHWALY IN (:P, :B, :K) ORDER BY IDSPRAW)");
    const QVariantMap three{{QStringLiteral("P"), project}, {QStringLiteral("B"), budget}, {QStringLiteral("K"), correction}};
    const auto pairs = [](std::initializer_list<std::pair<int, int>> list) {
        QStringList out;
        for (const auto& [id, status] : list) out << QStringLiteral("%1=%2").arg(id).arg(status);
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(value(statuses.arg(QStringLiteral("PB_BUDZET_J")), three).toString(),
              pairs({{planA, 9}, {draftA, 10}, {planB, 9}, {planC, 9}, {changeA, 9}, {changeB, 9}, {draftB, 10}}));
    EXPECT_EQ(value(statuses.arg(QStringLiteral("PB_BUDZET_O")), three).toString(),
              pairs({{projectVersion, 9}, {projectDraft, 10}, {budgetVersion, 9}, {correctionVersion, 9}}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J j JOIN PB_BUDZET_O_J oj ON oj.ID_BUD_J = j.IDSPRAW"
                                   " JOIN PB_BUDZET_O o ON o.IDSPRAW = oj.IDSPRAW WHERE o.ID_UCHWALY IN (:P, :B, :K) AND j.STATUS <> 9"),
                    three)
                  .toInt(),
              0);

    // ---- The budget's reports: income and expenditure by classification, expenditure by units ----
    inOrganWindow(budget, [&](TfrmBudzetO& f) {
        f.btnLicz->click();
        ASSERT_EQ(selected(), budgetVersion);
        // Income and expenditure by section; expenditure by unit and section.
        const struct {
            int kind;
            const char* flow;
            bool units;
        } prints[] = {{rkDochodyKlas, "D", false}, {rkWydatkiKlas, "W", false}, {rkWydatkiJedKlas, "W", true}};
        for (const auto& p : prints) {
            SCOPED_TRACE(p.kind);
            const QString flow = QLatin1String(p.flow);
            const QString text = print(p.kind);
            const PrintedTotals printed = ReadTotals(text);
            const qint64 total = linkedTotal(budgetVersion, flow);
            ASSERT_GT(total, 0);
            EXPECT_EQ(printed.sections, linkedSums(budgetVersion, flow, p.units ? byUnitSection : bySection)) << text.toStdString();
            // A print by unit totals each unit's flow.
            std::map<QString, qint64> flows{{flow, total}};
            if (p.units) {
                const std::map<QString, qint64> units = linkedSums(budgetVersion, flow, byUnit);
                EXPECT_EQ(printed.units, units) << text.toStdString();
                flows.clear();
                for (const auto& [unit, sum] : units) flows[unit + QLatin1Char('/') + flow] = sum;
            }
            EXPECT_EQ(printed.flows, flows) << text.toStdString();
            EXPECT_EQ(printed.grand, total) << text.toStdString();
            EXPECT_TRUE(printed.repeated.isEmpty()) << printed.repeated.join(QLatin1Char('|')).toStdString() << "\n" << text.toStdString();
        }
    });

    window.reset();
    dm.reset();
    const QString kept = buildDir() + QStringLiteral("/organ_budget_e2e.fdb");
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(db.dir() + QStringLiteral("/test.fdb"), kept));
}
