/*
 * Sets up the data and the calls with which tests drive the investment window by hand. SetUp seeds
 * resolutions, a source, paragraph groups and a task before anything is connected; command() then
 * connects on its first call, makes a resolution current and sends the window's menu command
 * through a dispatcher. A test prepares its modal handlers before command(), uses
 * postCostAndClose() inside the window, and reads the outcome with rValue(). The ids kept as
 * members tie these steps together.
 */
#pragma once
// The investment window's fixture: the resolutions of 2011, a source, the paragraph groups of the
// multi-year plan and a road task with its estimate, and the window's command.

#include "WpiFixture.h"
#include "multiyear/investments/UndertakingsRead.h"
#include "multiyear/investments/frmWPI.h"
#include "support/AccountingStub.h"
#include "support/GridRows.h"
#include "support/OpenDispatchHost.h"
#include "support/PdfText.h"
#include "support/ReportFit.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "platform/report/ReportPreview.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RichTextEdit.h"
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tarvo::multiyear {

using namespace tarvo::test;
using test_support::money;

class WpiWindow : public test_support::WpiFixture {
protected:
    // "Zapisz" of the costs' line: taken without a word, the line no longer in edit; the window closed.
    void postCostAndClose(TfrmWPI& f)
    {
        // Earlier messages are dropped first, so the check after the click sees just what posting
        // the costs' line said.
        dialogs.clear();
        hands::Click(f.navNaklady.post);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(f.CostsEditing());
        hands::Click(f.btnZamknij);
    }
    void SetUp() override
    {
        // Status 9 makes this an adopted resolution, dated before r, which stays at the default
        // status 1.
        adopted = resolution(QStringLiteral("2011"), QStringLiteral("PW"), QDate(2011, 1, 10), 9);
        r = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 3, 10));
        zf = test::AddFinancingSource(seed(), QStringLiteral("ZF1"));
        test::ParagraphGroupSpec g;
        g.kod = QStringLiteral("WM");
        g.nazwa = QStringLiteral("Wydatki majątkowe");
        group = test::AddParagraphGroup(seed(), g);
        g.kod = QStringLiteral("DB");
        g.nazwa = QStringLiteral("Dochody bieżące");
        g.przeplyw = QStringLiteral("D");
        test::AddParagraphGroup(seed(), g);
        // The update has no condition, so both groups, WM and the income group DB with flow D,
        // belong to the forecast.
        seed().execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T'"));
        seed().commit();
        test::TaskSpec t;
        t.idJb = seeded.unitAll;
        t.kod = QStringLiteral("INW1");
        t.nazwa = QStringLiteral("Budowa drogi");
        t.typWpf = 1;
        t.dataOd = QDate(2010, 3, 1);
        t.dataDo = QDate(2013, 11, 30);
        zad = test::AddTask(seed(), t);
        // The task runs from 2010 to 2013 with an estimate of 5000, of which the row below records
        // 400 as costs of 2010.
        estimate(zad, 5000);
        row(zad, QStringLiteral("U"), QStringLiteral("2010"), zf, 400);
    }
    // Budget year `year` with `resolution` current (0: as the year opens), then the command.
    core::TDispatcher::Result command(int resolution, const QString& year = QStringLiteral("2011"), bool contracts = false)
    {
        // Year and contracts setting count on the first call alone; later calls of the same test
        // keep the open main module and its context.
        if (!dm) {
            start(year);
            SetWpiContext({[this] { return dm.get(); }, [contracts] { return contracts; },
                           [] { return test::sourceDir() + QStringLiteral("/reports"); }});
        }
        if (resolution) EXPECT_TRUE(dm->qryUchwalyWPF.Locate(QStringLiteral("ID_UCHWALY"), resolution));
        core::TCommandRegistry registry;
        RegisterWPI(registry);
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QStringLiteral("MMb_WPI"));
    }
    // The statement may name :Z for the road task and :U for the resolution r.
    QVariant rValue(const QString& sql) { return committed(sql, {{QStringLiteral("Z"), zad}, {QStringLiteral("U"), r}}); }

    int adopted = 0, r = 0, zf = 0, group = 0, zad = 0;
    OpenDispatchHost host;
};

}  // namespace tarvo::multiyear
