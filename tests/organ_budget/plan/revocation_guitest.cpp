// Revoking an adoption with the service mode's "!" of "Budżet organu", in a year made from its
// project: the budget resolution's only version links the plans of the adopted project, which stay
// adopted with the project when the budget resolution is revoked and go back to final when the
// project itself is revoked with nothing else adopted over them; the window shows at once what the
// revoked resolution offers; the balance of the later correction still reads the plan before it.
// Every status and figure is read back by the test's own statements over the stored rows.

#include "organ_budget/balance/BilansFixture.h"
#include "support/ModalShown.h"
#include "support/OrganChain.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "organ_budget/OrganBudget.h"
#include "organ_budget/balance/frmBilansW.h"
#include "organ_budget/plan/BudzetOWork.h"
#include "organ_budget/plan/frmBudzetO.h"
#include "platform/data/TableModel.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

class RevocationWindow : public BilansFixture {
protected:
    void SetUp() override
    {
        y = SeedProjectBudget(seed(), seeded);
        service = true;
        start(y.rokb);
    }
    // The window opened on `resolution` from the main menu, "!" pressed and "Tak" answered;
    // `after` sees the window once the revocation is done.
    void revoke(int resolution, const std::function<void(TfrmBudzetO&)>& after)
    {
        dm->qryUchwaly.Close();
        dm->qryUchwaly.Open();
        current(resolution);
        core::TCommandRegistry registry;
        RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
        bool shown = false;
        WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
            shown = true;
            hands::Activate(f);
            [&] {
                ASSERT_TRUE(f.btnRevoke->isVisible());
                dialogs.clear();
                dialogs.answer(ui::Button::Yes);
                hands::Click(f.btnRevoke);
                EXPECT_EQ(dialogs.texts(), QStringList{RevokeQuestion()});
                after(f);
            }();
            hands::Click(closeButton(f));
        });
        registry.Open(q("ShowBudzetO"), {});
        EXPECT_TRUE(shown);
    }
    static QPushButton* closeButton(TfrmBudzetO& f)
    {
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == q("Zamknij")) return b;
        return nullptr;
    }
    int status(const char* table, const char* key, int id)
    {
        return committed(QStringLiteral("SELECT STATUS FROM %1 WHERE %2 = :I").arg(q(table), q(key)), {{q("I"), id}}).toInt();
    }
    // Each unit plan an organ version links with the status the sound revocation leaves it: adopted
    // while an adopted version of another resolution links it, else final (an archived plan stays
    // archived), against the status stored.
    void expectLinkedPlans(int organ, int links, int wantA)
    {
        auto other = desk();
        db::Statement st(*other, q("SELECT j.IDSPRAW, j.STATUS, CASE WHEN j.STATUS = 10 THEN 10 WHEN EXISTS (SELECT 1 FROM PB_BUDZET_O_J k"
                                   " JOIN PB_BUDZET_O o ON o.IDSPRAW = k.IDSPRAW JOIN PB_UCHWALY u ON u.ID_UCHWALY = o.ID_UCHWALY"
                                   " WHERE k.ID_BUD_J = j.IDSPRAW AND k.IDSPRAW <> :O AND o.STATUS = 9 AND u.STATUS = 9) THEN 9 ELSE 0 END"
                                   " FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_J j ON j.IDSPRAW = oj.ID_BUD_J WHERE oj.IDSPRAW = :O ORDER BY 1"));
        st.bindAll({{q("O"), organ}});
        st.execute();
        int rows = 0;
        while (st.next()) {
            ++rows;
            EXPECT_EQ(st.value(1).toInt(), st.value(2).toInt()) << "plan " << st.value(0).toInt();
            if (st.value(0).toInt() == y.planA) EXPECT_EQ(st.value(1).toInt(), wantA);
        }
        st.close();
        other->close();
        EXPECT_EQ(rows, links);
        for (int archived : {y.archivedA, y.archivedC}) EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", archived), 10);
        EXPECT_EQ(status("PB_HARM_J", "ID_HARM", y.archivedScheduleA), 10);
    }
    // "Bilans wniosków" of the correction with its request chosen: the plan before the correction
    // on the request's line as the positions page shows it.
    Decimal planBeforeShown()
    {
        dm->qryUchwaly.Close();
        dm->qryUchwaly.Open();
        current(y.correction);
        core::TCommandRegistry registry;
        RegisterOrganBudget(registry, {[this] { return dm.get(); }, [] { return false; }});
        QString shown = q("not shown");
        WhenModalReady<TfrmBilansW>([&](TfrmBilansW& f) {
            hands::Activate(f);
            [&] {
                data::TableModel& requests = *f.gridWnioski->tableModel();
                const int nr = requests.columnOfField(q("NR_W"));
                int row = -1;
                for (int r = 0; r < requests.rowCount(); ++r)
                    if (requests.index(r, nr).data().toString().trimmed() == q("WN/1/2012")) row = r;
                ASSERT_GE(row, 0);
                hands::ClickRow(f.gridWnioski, row, 1);
                hands::ChooseTab(f.Pages, TfrmBilansW::pgPozycje);
                hands::StepListToText(f.cbPrzeplyw, q("wydatki"));
                hands::Click(f.btnFiltruj);
                data::TableModel& m = *f.gridPozycje->tableModel();
                const int par = m.columnOfField(q("PAR")), plan = m.columnOfField(q("C_PLAN"));
                for (int r = 0; r < m.rowCount(); ++r)
                    if (m.index(r, par).data().toString().trimmed() == q("401")) shown = m.index(r, plan).data().toString();
            }();
            f.reject();
        });
        registry.Open(q("ShowBilansW"), {});
        shown.remove(QLatin1Char(' ')).remove(QChar(0xA0)).replace(QLatin1Char(','), QLatin1Char('.'));
        return Decimal::parse(shown, 2).value_or(Decimal(-1, 2));
    }
    // The plan before the correction on 801/80101 401/0 by the resolution chain: the adopted unit
    // plans of the other resolutions of the year passed before its date, or on it and earlier in
    // its order.
    Decimal planBeforeStored()
    {
        const QVariant v = committed(q("SELECT COALESCE(SUM(p.WARTOSC), 0) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J j ON j.IDSPRAW = p.IDSPRAW"
                                  " JOIN PB_UCHWALY u ON u.ID_UCHWALY = j.ID_UCHWALY JOIN PB_UCHWALY c ON c.ID_UCHWALY = :C"
                                  " WHERE u.ROKB = c.ROKB AND j.STATUS = 9 AND u.ID_UCHWALY <> c.ID_UCHWALY AND (u.DATA_U < c.DATA_U"
                                  " OR (u.DATA_U = c.DATA_U AND u.KOLEJ_U < c.KOLEJ_U)) AND p.PRZEPLYW = 'W' AND p.DZIAL = '801'"
                                       " AND p.ROZDZIAL = '80101' AND p.PAR = '401' AND p.PAR4 = '0'"),
                                     {{q("C"), y.correction}});
        return Decimal::fromDouble(v.toDouble(), 2);
    }
    void expectHiddenForABudgetResolution(TfrmBudzetO& f)
    {
        EXPECT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgUnitPlans));
        EXPECT_FALSE(f.Pages->isTabVisible(TfrmBudzetO::pgVersions));
        for (QWidget* w : std::initializer_list<QWidget*>{f.btnZapisz, f.btnZapiszNowa, f.btnWszystkie, f.btnZadne, f.btnOstat,
                                                          f.boxPlanyFilter, f.btnPokazWersje})
            EXPECT_FALSE(w->isVisible()) << w->metaObject()->className() << " " << w->property("text").toString().toStdString();
    }

    ProjectBudgetSeed y;
};

TEST_F(RevocationWindow, TheBudgetResolutionLeavesItsProjectsPlansAdoptedAndTheWindowFollows)
{
    revoke(y.budget, [&](TfrmBudzetO& f) {
        expectHiddenForABudgetResolution(f);
        // The resolution is open now: nothing is left to revoke.
        EXPECT_FALSE(f.btnRevoke->isVisible());
        EXPECT_TRUE(f.lblWersja->text().startsWith(q("ostateczna"))) << f.lblWersja->text().toStdString();
        EXPECT_EQ(f.gridPlanyJ->model()->rowCount(), 2);
    });
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", y.budgetOrgan), 0);
    EXPECT_EQ(status("PB_UCHWALY", "ID_UCHWALY", y.budget), 1);
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", y.projectOrgan), 9);
    EXPECT_EQ(status("PB_UCHWALY", "ID_UCHWALY", y.project), 9);
    expectLinkedPlans(y.budgetOrgan, 2, 9);
    EXPECT_EQ(status("PB_HARM_J", "ID_HARM", y.scheduleA), 9);

    // The correction's balance still reads the project's plan before it.
    const Decimal expected = planBeforeStored();
    EXPECT_EQ(expected, Decimal::fromInt(100000, 2));
    EXPECT_EQ(planBeforeShown(), expected);

    // The project revoked after it: no adopted version links its plans any more.
    revoke(y.project, [&](TfrmBudzetO& f) {
        EXPECT_FALSE(f.btnRevoke->isVisible());
        EXPECT_TRUE(f.btnNowaZmiana->isEnabled());
    });
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", y.projectOrgan), 0);
    EXPECT_EQ(status("PB_UCHWALY", "ID_UCHWALY", y.project), 1);
    expectLinkedPlans(y.projectOrgan, 3, 0);
    EXPECT_EQ(status("PB_HARM_J", "ID_HARM", y.scheduleA), 1);
    EXPECT_EQ(planBeforeStored(), Decimal::fromInt(0, 2));
    EXPECT_EQ(planBeforeShown(), Decimal::fromInt(0, 2));
}

TEST_F(RevocationWindow, TheProjectUnderAnAdoptedBudgetKeepsItsPlansAndSchedules)
{
    revoke(y.project, [&](TfrmBudzetO& f) { EXPECT_FALSE(f.btnRevoke->isVisible()); });
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", y.projectOrgan), 0);
    EXPECT_EQ(status("PB_UCHWALY", "ID_UCHWALY", y.project), 1);
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", y.budgetOrgan), 9);
    expectLinkedPlans(y.projectOrgan, 3, 9);
    // A schedule of a plan that stays adopted stays adopted.
    EXPECT_EQ(status("PB_HARM_J", "ID_HARM", y.scheduleA), 9);
    EXPECT_EQ(planBeforeShown(), planBeforeStored());
}

}  // namespace
