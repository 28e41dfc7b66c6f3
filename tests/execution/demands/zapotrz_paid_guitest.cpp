// Every paid and demanded figure of the demands and transfers windows, read off their widgets,
// against the test's own statements over the stored demands and transfers, under a transfer that
// pays lines of two units' demands, a transfer of two other units that pays a line of the first,
// a working transfer and a working demand (neither counts as paid or demanded).

#include "execution/demands/ZapotrzModuleFixture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "execution/demands/frmZapotrzebowania.h"
#include "platform/ui/DataGrid.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDateEdit>
#include <QTabWidget>
#include <QTest>
#include <map>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::execution;

namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

// An amount as the windows show it ("1 250,00"); an empty text reads as none.
std::optional<double> shownAmount(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    t.remove(QLatin1Char(' ')).remove(QChar(0x00a0)).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The column of a grid under `caption`, -1 when none.
int columnOf(QAbstractItemView* grid, const QString& caption)
{
    QAbstractItemModel* m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
}

QString cell(QAbstractItemView* grid, int row, const QString& caption)
{
    const int c = columnOf(grid, caption);
    EXPECT_GE(c, 0) << "no column " << caption.toStdString();
    return c < 0 ? QString() : grid->model()->index(row, c).data().toString();
}

// The row of a grid whose column `caption` shows `text`, -1 when none.
int rowWith(QAbstractItemView* grid, const QString& caption, const QString& text)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (cell(grid, r, caption).trimmed() == text) return r;
    return -1;
}

}  // namespace

class ZapotrzPaidGui : public ZapotrzModuleFixture {
protected:
    ZapotrzPaidGui()
    {
        db::Connection& c = seed();
        const QString y = q("2011");
        // Unit A (the fixture's JB01) plans chapter 80101 besides 85401.
        const int a801 = AddPlanPosition(c, {plan, q("801"), q("80101"), q("401"), q("0"), 0, 5000, q("W")});
        const int harmA = AddScheduleVersion(c, {plan, 9, 2});
        ScheduleLineSpec la{harmA, a801};
        for (double& m : la.months) m = 400;
        AddScheduleLine(c, la);
        // Unit B, a welfare centre: 85401 planned 12 000, scheduled 1 000 a month.
        unitB = AddUnit(c, {q("GOPS"), q("JB"), q("Ośrodek Pomocy Społecznej"), 0, QDate(2001, 1, 1), QDate(2080, 12, 31)});
        const int planB = AddPlanVersion(c, {unitB, y, 9, 1, q("W"), resolution});
        const int b4010 = AddPosition85401(c, planB, "4010", 12000);
        const int harmB = AddScheduleVersion(c, {planB, 9, 1});
        ScheduleLineSpec lb{harmB, b4010};
        for (double& m : lb.months) m = 1000;
        AddScheduleLine(c, lb);
        unitC = seeded.unitMarch05;

        // A's March demand, A's April demand (two lines in 85401, one in 80101), A's working April
        // demand, B's April demand; all of expenditure.
        const int a3 = AddDemand(c, {unit, y, 3, 20, q("3"), q("A"), y});
        lineA3 = AddDemandLine(c, a3, q("854"), q("85401"), QDate(2011, 3, 10), 300);
        demandA4 = AddDemand(c, {unit, y, 4, 20, q("4"), q("A"), y});
        lineA41 = AddDemandLine(c, demandA4, q("854"), q("85401"), QDate(2011, 4, 5), 1000);
        lineA42 = AddDemandLine(c, demandA4, q("854"), q("85401"), QDate(2011, 4, 12), 2000);
        lineA43 = AddDemandLine(c, demandA4, q("801"), q("80101"), QDate(2011, 4, 5), 700);
        workingA4 = AddDemand(c, {unit, y, 4, 1, q("5"), q("A"), y});
        AddDemandLine(c, workingA4, q("854"), q("85401"), QDate(2011, 4, 20), 900);
        demandB4 = AddDemand(c, {unitB, y, 4, 20, q("4"), q("B"), y});
        lineB41 = AddDemandLine(c, demandB4, q("854"), q("85401"), QDate(2011, 4, 6), 500);

        // From A to B, paying a line of each and A's 80101 line: the money on B's line is B's.
        t1 = AddTransfer(c, unit, unitB, y, 20, QDate(2011, 4, 7));
        AddTransferLine(c, t1, lineA41, 600);
        AddTransferLine(c, t1, lineB41, 400);
        AddTransferLine(c, t1, lineA43, 100);
        // A to A, March.
        t2 = AddTransfer(c, unit, unit, y, 20, QDate(2011, 3, 25));
        AddTransferLine(c, t2, lineA3, 300);
        // Working, from B to A: paid on nothing yet.
        t3 = AddTransfer(c, unitB, unit, y, 1, QDate(2011, 4, 15));
        AddTransferLine(c, t3, lineA42, 150);
        // Between two other sides, on A's line: still A's money.
        t4 = AddTransfer(c, unitC, unitC, y, 20, QDate(2011, 4, 16));
        AddTransferLine(c, t4, lineA42, 250);
        c.commit();
    }

    // The scope of a figure over the stored rows: the unit, the month of the demand, the demand, the
    // chapter, the demand line; 0 or empty: any. Only expenditure of 2011.
    struct Scope {
        int unit = 0, month = 0, demand = 0;
        const char* rozdzial = nullptr;
        int line = 0;
        bool approvedDemands = false;
    };
    // The demand lines in scope: a statement of this test, over z (PB_ZAPOTRZEB) and zp.
    QString linesIn(const Scope& s, QVariantMap& p) const
    {
        QString sql = q("SELECT zp.ID_ZAPOTRZEB_POZ FROM PB_ZAPOTRZEB z, PB_ZAPOTRZEB_POZ zp WHERE zp.ID_ZAPOTRZEB = z.ID_ZAPOTRZEB"
                        " AND z.ROK = '2011' AND zp.PRZEPLYW = 'W'");
        if (s.unit) sql += q(" AND z.ID_JB = :U"), p.insert(q("U"), s.unit);
        if (s.month) sql += q(" AND z.OKRES = :M"), p.insert(q("M"), s.month);
        if (s.demand) sql += q(" AND z.ID_ZAPOTRZEB = :Z"), p.insert(q("Z"), s.demand);
        if (s.rozdzial) sql += q(" AND zp.ROZDZIAL = :R"), p.insert(q("R"), QLatin1String(s.rozdzial));
        if (s.line) sql += q(" AND zp.ID_ZAPOTRZEB_POZ = :L"), p.insert(q("L"), s.line);
        if (s.approvedDemands) sql += q(" AND z.STATUS = 20");
        return sql;
    }
    // Paid: what approved transfers, whichever their sides, paid on the lines in scope.
    double paid(const Scope& s)
    {
        QVariantMap p;
        const QString lines = linesIn(s, p);
        return committed(q("SELECT COALESCE(SUM(pz.WARTOSC), 0) FROM PB_PRZELEWY_ZAPOTRZEB pz WHERE pz.ID_ZAPOTRZEB_POZ IN (") + lines +
                             q(") AND EXISTS (SELECT 1 FROM PB_PRZELEWY t WHERE t.ID_PRZELEW = pz.ID_PRZELEW AND t.STATUS = 20)"),
                         p)
            .toDouble();
    }
    // Demanded: the amounts of the lines in scope.
    double demanded(const Scope& s)
    {
        QVariantMap p;
        const QString lines = linesIn(s, p);
        return committed(q("SELECT COALESCE(SUM(WARTOSC), 0) FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB_POZ IN (") + lines + q(")"), p)
            .toDouble();
    }
    // A transfer's own figures: the demanded amounts of the lines it pays, and its total.
    double transferDemanded(int t)
    {
        return committed(q("SELECT COALESCE(SUM(zp.WARTOSC), 0) FROM PB_ZAPOTRZEB_POZ zp WHERE zp.PRZEPLYW = 'W' AND EXISTS"
                           " (SELECT 1 FROM PB_PRZELEWY_ZAPOTRZEB pz WHERE pz.ID_ZAPOTRZEB_POZ = zp.ID_ZAPOTRZEB_POZ AND pz.ID_PRZELEW = :T)"),
                         {{q("T"), t}})
            .toDouble();
    }
    double transferTotal(int t, int line = 0)
    {
        return committed(q("SELECT COALESCE(SUM(pz.WARTOSC), 0) FROM PB_PRZELEWY_ZAPOTRZEB pz WHERE pz.ID_PRZELEW = :T AND"
                           " (:L = 0 OR pz.ID_ZAPOTRZEB_POZ = :L)"),
                         {{q("T"), t}, {q("L"), line}})
            .toDouble();
    }
    QString numberOf(int demand)
    {
        return committed(q("SELECT TRIM(PREFIX) || '/' || TRIM(NUMER) || '/' || TRIM(POSTFIX) FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"),
                         {{q("Z"), demand}})
            .toString();
    }

    // Opens a window from its menu command and runs `act` in it.
    template <typename Window>
    void inWindow(const char* command, const std::function<void(Window&)>& act)
    {
        seed().close();
        start(q("2011"));
        dm->UserId = fullRights;
        module();
        bool seen = false;
        WhenModalShown<Window>([&](Window& f) {
            seen = true;
            hands::Activate(f);
            act(f);
            if (f.isVisible()) f.close();
        });
        core::TCommandRegistry registry;
        RegisterZapotrzebowania(registry, [] { return TZapWindowContext{}; });
        OpenDispatchHost host;
        core::TDispatcher dispatcher(registry, host);
        EXPECT_EQ(dispatcher.ItemClick(QLatin1String(command)), core::TDispatcher::Result::Done);
        EXPECT_TRUE(seen);
        closeMainModule();
    }
    static void chooseUnitAndApril(TZapTopBar* bar, int idJb)
    {
        hands::StepListTo(bar->Lookup_JB, idJb);
        ASSERT_EQ(bar->Lookup_JB->currentData().toInt(), idJb);
        hands::TypeIntoList(bar->ComboMonth, q("kw"));  // "kwiecień"
        ASSERT_EQ(bar->ComboMonth->currentIndex(), 4);
    }

    // Each figure found on the screen ("where: caption") and computed by the test.
    std::map<std::string, std::optional<double>> shown;
    std::map<std::string, double> expected;
    void figure(const QString& where, const QString& text, double value)
    {
        const std::string key = where.toStdString();
        shown[key] = shownAmount(text);
        expected[key] = value;
    }
    void compare()
    {
        for (const auto& [key, value] : expected) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(shown[key].has_value()) << "shown empty";
            EXPECT_NEAR(*shown[key], value, 0.005);
        }
    }

    int unitB = 0, unitC = 0;
    int demandA4 = 0, workingA4 = 0, demandB4 = 0;
    int lineA3 = 0, lineA41 = 0, lineA42 = 0, lineA43 = 0, lineB41 = 0;
    int t1 = 0, t2 = 0, t3 = 0, t4 = 0;
};

// "Zapotrzebowania", April, expenditure, for each unit and each of its demands clicked in the list:
// the list's amounts, the side panel and the line grid.
TEST_F(ZapotrzPaidGui, TheDemandsWindowShowsEachUnitsOwnPaymentsAndDemands)
{
    const struct {
        const char* name;
        int unit;
        std::vector<int> demands;  // the unit's demands of April, listed
    } units[] = {{"A", unit, {demandA4, workingA4}}, {"B", unitB, {demandB4}}};
    const char* chapters[] = {"85401", "80101"};
    inWindow<TfrmZapotrzebowania>("MMb_zapotrz", [&](TfrmZapotrzebowania& f) {
        for (const auto& u : units) {
            chooseUnitAndApril(f.TopBar, u.unit);
            ASSERT_EQ(f.gridZapotrz->model()->rowCount(), int(u.demands.size())) << u.name;
            for (const int d : u.demands) {
                const QString n = numberOf(d);
                const QString at = QString::fromLatin1(u.name) + q(" ") + n + q(": ");
                hands::ChooseTab(f.Pages, 0);
                const int row = rowWith(f.gridZapotrz, q("Numer"), n);
                ASSERT_GE(row, 0) << n.toStdString();
                hands::ClickRow(f.gridZapotrz, row);
                figure(at + q("Kwota zapotrzeb."), cell(f.gridZapotrz, row, q("Kwota zapotrzeb.")), demanded({.demand = d}));
                figure(at + q("Realizacja zapotrzeb."), cell(f.gridZapotrz, row, q("Realizacja zapotrzeb.")), paid({.demand = d}));
                figure(at + q("Realizacja planu:"), f.lblRealizacja->text(), paid({.unit = u.unit}));
                figure(at + q("Zrealizowano:"), f.lblZrealizowano->text(), paid({.unit = u.unit, .month = 4}));
                figure(at + q("Zapotrzebowano:"), f.lblZatw->text(), demanded({.unit = u.unit, .month = 4, .approvedDemands = true}));
                hands::ChooseTab(f.Pages, 1);
                for (const char* r : chapters) {
                    const int line = rowWith(f.gridPoz, q("Rozdział"), QLatin1String(r));
                    if (u.unit == unitB && line < 0) continue;  // B plans 85401 only
                    ASSERT_GE(line, 0) << r;
                    const QString c = at + QLatin1String(r) + q(" ");
                    figure(c + q("Zapotrzebowano"), cell(f.gridPoz, line, q("Zapotrzebowano")),
                           demanded({.unit = u.unit, .month = 4, .rozdzial = r, .approvedDemands = true}));
                    figure(c + q("Kwota zapotrzebowania"), cell(f.gridPoz, line, q("Kwota zapotrzebowania")),
                           demanded({.demand = d, .rozdzial = r}));
                    figure(c + q("Realizacja: plan"), cell(f.gridPoz, line, q("Realizacja: plan")), paid({.unit = u.unit, .rozdzial = r}));
                    figure(c + q("Realizacja: miesiąc"), cell(f.gridPoz, line, q("Realizacja: miesiąc")),
                           paid({.unit = u.unit, .month = 4, .rozdzial = r}));
                    figure(c + q("Realizacja: zapotrz."), cell(f.gridPoz, line, q("Realizacja: zapotrz.")),
                           paid({.demand = d, .rozdzial = r}));
                }
            }
        }
    });
    compare();
    // The branch this fixture holds, as the statements above computed it: B's own 400 of the
    // transfer that also paid A 700, and A's 250 paid by a transfer of other units.
    EXPECT_EQ(expected["B " + numberOf(demandB4).toStdString() + ": Realizacja planu:"], 400);
    EXPECT_EQ(expected["A " + numberOf(demandA4).toStdString() + ": Realizacja planu:"], 1250);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Przelewy", April, expenditure, for each unit: the statistics and lists of "Zapotrzebowania" and,
// for each transfer listed and clicked, its amounts, "Zrealizowane:" and the rows it pays.
TEST_F(ZapotrzPaidGui, TheTransfersWindowShowsEachUnitsOwnPaymentsAndDemands)
{
    const struct {
        const char* name;
        int unit;
        int demand;                  // the unit's approved demand of April
        std::vector<int> transfers;  // listed: those from or to the unit
    } units[] = {{"A", unit, demandA4, {t2, t1, t3}}, {"B", unitB, demandB4, {t1, t3}}};
    inWindow<TfrmPrzelewy>("MMb_przelewy", [&](TfrmPrzelewy& f) {
        for (const auto& u : units) {
            chooseUnitAndApril(f.TopBar, u.unit);
            const QString at = QString::fromLatin1(u.name) + q(": ");
            hands::ChooseTab(f.Pages, 1);
            ASSERT_EQ(f.gridZapotrz->model()->rowCount(), 1) << u.name;
            EXPECT_EQ(cell(f.gridZapotrz, 0, q("Numer")).trimmed(), numberOf(u.demand));
            figure(at + q("Zapotrzebowania na ten miesiąc:"), f.lblStZatw->text(),
                   demanded({.unit = u.unit, .month = 4, .approvedDemands = true}));
            figure(at + q("Przelewy w tym miesiącu:"), f.lblStPrzel->text(), paid({.unit = u.unit, .month = 4}));
            figure(at + q("Zapotrzebowania: Kwota"), cell(f.gridZapotrz, 0, q("Kwota")), demanded({.demand = u.demand}));
            figure(at + q("Zapotrzebowania: Zrealizowane"), cell(f.gridZapotrz, 0, q("Zrealizowane")), paid({.demand = u.demand}));
            // "Pozycje zapotrzebowania:", one row per stored line.
            for (int r = 0; r < f.gridZapotrzPoz->model()->rowCount(); ++r) {
                const QString rozdzial = cell(f.gridZapotrzPoz, r, q("Rozdział")).trimmed();
                const QByteArray chapter = rozdzial.toLatin1();
                const QString c = at + q("Pozycje ") + rozdzial + q("#") + QString::number(r) + q(" ");
                figure(c + q("Zrealizowane"), cell(f.gridZapotrzPoz, r, q("Zrealizowane")),
                       paid({.demand = u.demand, .rozdzial = chapter.constData()}));
            }
            EXPECT_EQ(f.gridZapotrzPoz->model()->rowCount(),
                      int(committed(q("SELECT COUNT(*) FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z AND WARTOSC <> 0"), {{q("Z"), u.demand}}).toInt()));

            hands::ChooseTab(f.Pages, 0);
            ASSERT_EQ(f.gridPrzelewy->model()->rowCount(), int(u.transfers.size())) << u.name;
            // The list's columns are read whole, without scrolling it sideways.
            EXPECT_EQ(ColumnsNotWhole(f.gridPrzelewy), QStringList()) << f.gridPrzelewy->width();
            for (int r = 0; r < int(u.transfers.size()); ++r) {
                const int t = u.transfers[size_t(r)];
                const QString tr = at + q("przelew ") + QString::number(r) + q(" ");
                hands::ClickRow(f.gridPrzelewy, r);
                ASSERT_EQ(f.Module().CurrentTransfer(), t);
                figure(tr + q("Zapotrzebowano"), cell(f.gridPrzelewy, r, q("Zapotrzebowano")), transferDemanded(t));
                figure(tr + q("Kwota przelewu"), cell(f.gridPrzelewy, r, q("Kwota przelewu")), transferTotal(t));
                figure(tr + q("Zrealizowane:"), f.lblZrealizowane->text(), paid({.demand = u.demand}));
                // The rows of the April demands of the unit it pays.
                for (int p = 0; p < f.gridPoz->model()->rowCount(); ++p) {
                    const QString rozdzial = cell(f.gridPoz, p, q("Rozdział")).trimmed();
                    const QByteArray chapter = rozdzial.toLatin1();
                    const int line = f.Module().memPrzelewyPoz.ValueAt(p, f.Module().memPrzelewyPoz.FieldByName("ID_ZAPOTRZEB_POZ").Index()).toInt();
                    const int demand = f.Module().memPrzelewyPoz.ValueAt(p, f.Module().memPrzelewyPoz.FieldByName("ID_ZAPOTRZEB").Index()).toInt();
                    EXPECT_EQ(demand, u.demand) << "a row of another unit's demand";
                    const QString c = tr + rozdzial + q("#") + QString::number(line) + q(" ");
                    figure(c + q("Zapotrzebowano"), cell(f.gridPoz, p, q("Zapotrzebowano")), demanded({.line = line}));
                    figure(c + q("Kwota przelewu"), cell(f.gridPoz, p, q("Kwota przelewu")), transferTotal(t, line));
                    figure(c + q("Realizacja: plan"), cell(f.gridPoz, p, q("Realizacja: plan")),
                           paid({.unit = u.unit, .rozdzial = chapter.constData()}));
                    figure(c + q("Realizacja: miesiąc"), cell(f.gridPoz, p, q("Realizacja: miesiąc")),
                           paid({.unit = u.unit, .month = 4, .rozdzial = chapter.constData()}));
                    figure(c + q("Realizacja: zapotrz."), cell(f.gridPoz, p, q("Realizacja: zapotrz.")),
                           paid({.demand = demand, .rozdzial = chapter.constData()}));
                }
            }
        }
    });
    compare();
    EXPECT_EQ(expected["A: Przelewy w tym miesiącu:"], 950);
    EXPECT_EQ(expected["B: Przelewy w tym miesiącu:"], 400);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// B's new April demand of 550 in 85401: with B's own 400 paid in April it stays within B's schedule
// of 1 000 (550 + 400), and the save asks nothing; counting the 700 the same transfer paid A would
// have asked whether to exceed the chapter's and the unit's schedule. The line is stored as typed.
TEST_F(ZapotrzPaidGui, AUnitsChecksCountOnlyItsOwnPayments)
{
    inWindow<TfrmZapotrzebowania>("MMb_zapotrz", [&](TfrmZapotrzebowania& f) {
        chooseUnitAndApril(f.TopBar, unitB);
        dialogs.clear();
        hands::Click(f.btnNew);
        ASSERT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_NE(f.Module().CurrentDemand(), demandB4);
        hands::ChooseTab(f.Pages, 1);
        hands::Click(f.BitBtnEdit);
        ASSERT_TRUE(f.Module().DemandEditMode());
        ASSERT_EQ(f.gridPoz->model()->rowCount(), 1);
        // A click on the day of the date, then its digits.
        QTest::mouseClick(f.edDzien, Qt::LeftButton, {}, QPoint(f.edDzien->fontMetrics().horizontalAdvance(q("0")) + 4, f.edDzien->height() / 2));
        QTest::keyClicks(f.edDzien, q("21"));
        ASSERT_EQ(f.edDzien->date(), QDate(2011, 4, 21));
        hands::TypeInto(f.edKwota, q("550"));
        hands::Click(f.btnSetDay);
        hands::Click(f.BitBtnSave);
        EXPECT_FALSE(f.Module().DemandEditMode());
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(committed(q("SELECT LIST(zp.ROZDZIAL || '=' || CAST(zp.WARTOSC AS INTEGER)) FROM PB_ZAPOTRZEB_POZ zp JOIN PB_ZAPOTRZEB z"
                          " ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB WHERE z.ID_JB = :B AND z.STATUS = 1"),
                        {{q("B"), unitB}})
                  .toString(),
              q("85401=550"));
    // The figures the check compared: B's April schedule and what was paid on B's April lines.
    EXPECT_EQ(paid({.unit = unitB, .month = 4}), 400);
    EXPECT_LE(550 + paid({.unit = unitB, .month = 4}), 1000);
}
