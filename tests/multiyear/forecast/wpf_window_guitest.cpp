// The forecast window offscreen, driven by the hands: opened from the main window's command, a
// new version made in its band (empty, or a copy of the adopted forecast), an amount typed into
// the forecast grid and saved, the version approved, the remarks written in the rich-text editor,
// the save questions on leaving and closing, and the pictures of its tabs.

#include "multiyear/forecast/WpfFixture.h"

#include "core/editor/frmRichEditor.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "multiyear/forecast/ForecastGrids.h"
#include "multiyear/forecast/WpfWindowWork.h"
#include "multiyear/forecast/frmWPF.h"
#include "platform/ini/ProfileFile.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/text/Rtf.h"
#include "platform/ui/RichTextEdit.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalShown.h"
#include "support/PdfText.h"
#include "support/OpenDispatchHost.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QHash>
#include <QPlainTextEdit>
#include <QTest>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <tuple>

namespace tarvo::test {
namespace {

using namespace multiyear;

QString q(const char* t) { return QString::fromUtf8(t); }

class WpfWindowGui : public WpfDb {
protected:
    WpfWindowGui()
    {
        TWpfEnv env;
        env.serviceMode = [this] { return service; };
        env.operatorsRight = [] { return true; };
        env.frmPath = [this] { return cfg.FrmPath; };
        env.programIni = [this] { return iniPath; };
        RegisterWpfWindow(registry, env);
    }
    ~WpfWindowGui() override { SetWpfEnv({}); }

    // Runs the command of the main window's menu with `act` on the window once it shows.
    void openFromMenu(std::function<void(TfrmWPF&)> act)
    {
        WhenModalReady<TfrmWPF>([act = std::move(act)](TfrmWPF& f) {
            hands::Activate(f);
            act(f);
            if (f.isVisible()) f.close();
        });
        core::TDispatcher dispatcher(registry, host);
        EXPECT_EQ(dispatcher.ItemClick(q("MMb_ProgWPF")), core::TDispatcher::Result::Done);
        EXPECT_EQ(dtmWPF(), nullptr);  // released with the window
    }

    // A new version through the band "Nowy WPF": its number typed, its years as proposed.
    static void newVersion(TfrmWPF& f, const char* nr)
    {
        hands::Click(f.bndNowy->captionButton());
        hands::TypeInto(f.edNowyNr, q(nr));
        hands::Click(f.btnNowyOk);
    }

    // Types into the cell of an item and year of a forecast grid.
    static void typeCell(QTableView* grid, TForecastGridModel* model, const char* item, int year, const QString& text)
    {
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->ItemOf(r) == q(item)) row = r;
        ASSERT_GE(row, 0) << item;
        grid->scrollTo(model->index(row, model->ColumnOf(year)));
        hands::TypeIntoCell(grid, row, model->ColumnOf(year), text);
    }

    QVariant stored(int version, const char* item, const char* year)
    {
        return committed(q("SELECT w.WARTOSC FROM PB_WPF_PROG_WART w JOIN PB_WPF_PROG_POZ p ON p.IDD = w.IDD"
                           " WHERE p.ID_WPF_PROG = :V AND p.ID_S_POZ = :S AND w.ROK = :R"),
                         {{q("V"), version}, {q("S"), q(item)}, {q("R"), q(year)}});
    }

    bool service = false;
    core::TCommandRegistry registry;
    OpenDispatchHost host;
};

TEST_F(WpfWindowGui, WithoutACurrentForecastResolutionNothingOpens)
{
    year(q("2011"));
    start(0);
    dm->qryUchwalyWPF.Close();  // the year holds no forecast resolution
    registry.Open(q("ShowWPF"));  // would not return while a window were open
    EXPECT_EQ(dtmWPF(), nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList{kNoForecastResolution});
}

TEST_F(WpfWindowGui, ANewVersionIsTypedSavedAndApprovedThroughTheWindow)
{
    year(q("2011"));
    const int u = forecastResolution();
    seed().commit();
    start(u);
    dm->UserId = 5;
    int version = 0;
    openFromMenu([&](TfrmWPF& f) {
        EXPECT_EQ(f.windowTitle(), q("Wieloletnia Prognoza Finansowa"));
        // No version yet: only the version list is there.
        EXPECT_FALSE(f.pgMain->isTabVisible(wpForecast));
        newVersion(f, "WPF 2011/1");
        ASSERT_EQ(f.Module().qryProg.RecordCount(), 1) << dialogs.texts().join(q("|")).toStdString();
        version = f.Module().qryProg.FieldByName("ID_WPF_PROG").AsInteger();
        EXPECT_EQ(f.Module().qryProg.FieldByName("ROK_DO").AsString().trimmed(), q("2014"));  // no multi-year task: +3
        EXPECT_TRUE(f.btnZatwierdz->isEnabled());
        EXPECT_FALSE(f.btnWeryfikuj->isEnabled());
        EXPECT_EQ(f.lblWpf->text(), q("WPF: WPF 2011/1  otwarty"));
        SavePicture(f, "wpf_versions.png");

        hands::ChooseTab(f.pgMain, wpForecast);
        ASSERT_EQ(f.LoadedVersion(), version);
        TForecastGridModel* grid = f.ForecastGrid();
        // The plan of the first year (no budget resolution yet: every formula item 0) and the
        // projection by the indicators, then the amounts typed.
        dialogs.clear();
        hands::Click(f.btnPobierz);
        hands::Click(f.btnWylicz);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
        typeCell(f.grdPrognoza, grid, "A110", 2011, q("1 234 567,89"));
        typeCell(f.grdPrognoza, grid, "A110", 2012, q("2469135,78"));
        TForecastModel& m = *f.Module().Prognoza;
        EXPECT_EQ(m.Amount(q("A110"), 2011).toString(), q("1234567.8900"));
        EXPECT_EQ(m.Amount(q("A100"), 2011).toString(), q("1234567.8900"));  // the sum above it
        EXPECT_DOUBLE_EQ(double(m.Indicator(q("A110"), 2012)), 200.0);      // derived from the amounts
        EXPECT_EQ(m.IndicatorAttr(q("A110"), 2012), waFromAmount);
        // "e" never reaches a cell, and a sum item takes nothing.
        const int a100 = 0;
        EXPECT_FALSE(grid->flags(grid->index(a100, grid->ColumnOf(2011))) & Qt::ItemIsEditable);
        EXPECT_TRUE(m.Changed);
        SavePicture(f, "wpf_forecast.png");
        hands::ChooseTab(f.pgMain, wpIndicators);
        SavePicture(f, "wpf_indicators.png");
        hands::ChooseTab(f.pgMain, wpOther);
        SavePicture(f, "wpf_other.png");

        hands::Click(f.btnZapisz);
        EXPECT_FALSE(m.Changed);
        // The print of the saved version in the preview.
        const QString pdf = QDir(QCoreApplication::applicationDirPath() + q("/../..")).absoluteFilePath(q("wpf_window.pdf"));
        QFile::remove(pdf);
        const auto ask = report::ReportPreview::askPdfPath;
        report::ReportPreview::askPdfPath = [pdf](QWidget*, const QString&) { return pdf; };
        WhenModalShown<report::ReportPreview>([&](report::ReportPreview& p) {
            hands::Click(p.pdfButton());
            p.close();
        });
        hands::Click(f.btnDrukuj);
        report::ReportPreview::askPdfPath = ask;
        const QString printed = PdfText(pdf);
        EXPECT_TRUE(printed.contains(q("Wieloletnia Prognoza Finansowa"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(q("1 234 567,89"))) << printed.toStdString();
        dialogs.clear();
        hands::ChooseTab(f.pgMain, wpVersions);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << "saved: nothing to ask";

        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnZatwierdz);
        EXPECT_EQ(dialogs.texts(), QStringList{q("Czy jesteś pewien, że chcesz zatwierdzić wybraną prognozę ?")});
        EXPECT_FALSE(f.btnZatwierdz->isEnabled());
        EXPECT_TRUE(f.btnWeryfikuj->isEnabled());
        // Verified, then included into the resolution.
        for (QPushButton* step : {f.btnWeryfikuj, f.btnWlacz}) {
            dialogs.clear();
            dialogs.answer(ui::Button::Yes);
            hands::Click(step);
            EXPECT_EQ(dialogs.texts().size(), 1) << step->text().toStdString();
        }
        EXPECT_FALSE(f.btnWlacz->isEnabled());
        EXPECT_TRUE(f.btnUsunZUchwaly->isEnabled());
        EXPECT_FALSE(f.bndNowy->isEnabled());  // no new version while one is adopted
        // The approved version opens read-only.
        hands::ChooseTab(f.pgMain, wpForecast);
        EXPECT_FALSE(f.Module().Prognoza->Editable);
        EXPECT_FALSE(f.btnPobierz->isEnabled());
    });
    EXPECT_DOUBLE_EQ(stored(version, "A110", "2011").toDouble(), 1234567.89);
    EXPECT_DOUBLE_EQ(stored(version, "A110", "2012").toDouble(), 2469135.78);
    EXPECT_EQ(committed(q("SELECT ZATWOPER || '|' || WERYFOPER || '|' || STATUS FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"),
                        {{q("V"), version}})
                  .toString(),
              q("5|5|9"));
}

TEST_F(WpfWindowGui, UnsavedAmountsAreAskedForOnLeavingAndOnClosing)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    seed().commit();
    start(u);
    const struct {
        const char* name;
        bool leave;           // back to the version list first, else closing on the forecast tab
        ui::Button answer;
        QString question;
        double stored;        // what the database holds afterwards
    } cases[] = {
        {"leave, no", true, ui::Button::No, kSaveOnLeaveQuestion, 0},
        {"leave, yes", true, ui::Button::Yes, kSaveOnLeaveQuestion, 22},
        {"close, no", false, ui::Button::No, kSaveOnCloseQuestion, 22},
        {"close, yes", false, ui::Button::Yes, kSaveOnCloseQuestion, 44},
    };
    double typed = 0;
    for (const auto& c : cases) {
        dialogs.clear();
        typed += 11;
        openFromMenu([&](TfrmWPF& f) {
            hands::ChooseTab(f.pgMain, wpForecast);
            typeCell(f.grdPrognoza, f.ForecastGrid(), "B110", 2012, QString::number(typed));
            dialogs.answer(c.answer);
            if (c.leave) {
                hands::ChooseTab(f.pgMain, wpVersions);
                EXPECT_EQ(dialogs.texts(), QStringList{c.question}) << c.name;
                dialogs.clear();  // closing from the list asks nothing
            } else {
                f.close();
                EXPECT_EQ(dialogs.texts(), QStringList{c.question}) << c.name;
            }
        });
        if (c.leave) EXPECT_TRUE(dialogs.texts().isEmpty()) << c.name;
        EXPECT_DOUBLE_EQ(stored(v, "B110", "2012").toDouble(), c.stored) << c.name;
    }
}

// Closing with a save that another desk's change of the same cell refuses: the question whether to
// leave without saving answers "Nie" on Enter, so the window stays with what was typed; the other
// desk's amount is what the database keeps.
TEST_F(WpfWindowGui, ARefusedSaveOnClosingKeepsTheWindowOnEnter)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    AddForecastAmount(seed(), AddForecastPosition(seed(), v, q("B110")), q("2012"), 5);
    seed().commit();
    start(u);
    openFromMenu([&](TfrmWPF& f) {
        hands::ChooseTab(f.pgMain, wpForecast);
        typeCell(f.grdPrognoza, f.ForecastGrid(), "B110", 2012, q("77"));
        {
            auto other = db.connect();
            EXPECT_EQ(other->execute(q("UPDATE PB_WPF_PROG_WART SET WARTOSC = 9 WHERE ROK = '2012' AND IDD IN"
                                       " (SELECT IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :V AND ID_S_POZ = 'B110')"),
                                     {{q("V"), v}}),
                      1);
            other->commit();
        }
        dialogs.answer(ui::Button::Yes);  // save
        dialogs.pressEnter();             // the refused save's question
        f.close();
        ASSERT_EQ(dialogs.shown().size(), 2u) << dialogs.texts().join(q("|")).toStdString();
        const ui::DialogRequest& leave = dialogs.shown()[1];
        EXPECT_TRUE(leave.text.endsWith(q("Czy chcesz wyjść bez zapisywania ?"))) << leave.text.toStdString();
        EXPECT_EQ(ui::enterButton(leave), ui::Button::No);
        EXPECT_TRUE(f.isVisible());
        TForecastGridModel* grid = f.ForecastGrid();
        EXPECT_EQ(grid->index(f.Module().Prognoza->RowOf(q("B110")), grid->ColumnOf(2012)).data().toString(), q("77,00"));
        dialogs.clear();
        dialogs.answer(ui::Button::No);  // closed without saving at last
        f.close();
    });
    EXPECT_DOUBLE_EQ(stored(v, "B110", "2012").toDouble(), 9);
}

// After "Zapisz do bazy" the grid shows what is stored: the amount another desk committed since the
// load to a cell not edited here (A120 of 2011) beside the one typed here (A110), every manual cell
// as the database holds it, and the sum over both (A100) as the database's rows add up. Then a
// number typed as its cell shows it and an editor left as it opened change nothing: neither
// leaving the forecast nor closing the window asks to save.
TEST_F(WpfWindowGui, AfterASaveTheGridShowsWhatIsStoredAndAnEditThatChangesNothingAsksNothing)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    for (const auto& [item, amount] : {std::pair{"A110", 5.0}, std::pair{"A120", 10.0}})
        AddForecastAmount(seed(), AddForecastPosition(seed(), v, q(item)), q("2011"), amount);
    seed().commit();
    start(u);
    // The version's stored amounts by item and year, read here.
    const auto storedRows = [&] {
        auto c = db.connect();
        db::Statement st(*c, q("SELECT p.ID_S_POZ, w.ROK, w.WARTOSC FROM PB_WPF_PROG_WART w JOIN PB_WPF_PROG_POZ p ON p.IDD = w.IDD"
                               " WHERE p.ID_WPF_PROG = :V"));
        st.bind(q("V"), v);
        st.execute();
        QHash<QString, double> rows;
        while (st.next()) rows.insert(st.value(0).toString().trimmed() + q("/") + st.value(1).toString().trimmed(), st.value(2).toDouble());
        st.close();
        c->close();
        return rows;
    };
    openFromMenu([&](TfrmWPF& f) {
        hands::ChooseTab(f.pgMain, wpForecast);
        TForecastGridModel* grid = f.ForecastGrid();
        TForecastModel& m = *f.Module().Prognoza;
        const auto shown = [&](const char* item, int year) { return grid->index(m.RowOf(q(item)), grid->ColumnOf(year)).data().toString(); };
        ASSERT_EQ(shown("A100", 2011), q("15,00"));
        {
            auto other = db.connect();
            EXPECT_EQ(other->execute(q("UPDATE PB_WPF_PROG_WART SET WARTOSC = 40 WHERE ROK = '2011' AND IDD IN"
                                       " (SELECT IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :V AND ID_S_POZ = 'A120')"),
                                     {{q("V"), v}}),
                      1);
            other->commit();
        }
        typeCell(f.grdPrognoza, grid, "A110", 2011, q("7"));
        EXPECT_EQ(shown("A100", 2011), q("17,00"));  // over the amounts as loaded
        hands::Click(f.btnZapisz);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
        EXPECT_FALSE(m.Changed);

        const QHash<QString, double> rows = storedRows();
        ASSERT_EQ(rows.value(q("A110/2011")), 7.0);
        ASSERT_EQ(rows.value(q("A120/2011")), 40.0);
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (m.Rows()[size_t(r)].item.suma != wkManual) continue;
            for (int year = 2011; year <= 2013; ++year) {
                const QString key = grid->ItemOf(r) + q("/") + QString::number(year);
                EXPECT_EQ(grid->index(r, grid->ColumnOf(year)).data().toString(),
                          ForecastAmountText(tarvo::Decimal::fromDoubleHalfEven(rows.value(key), 4)))
                    << key.toStdString();
            }
        }
        EXPECT_EQ(shown("A100", 2011),
                  ForecastAmountText(tarvo::Decimal::fromDoubleHalfEven(rows.value(q("A110/2011")) + rows.value(q("A120/2011")), 4)));
        EXPECT_EQ(shown("A100", 2011), q("47,00"));

        // Edits that change nothing: the amount as the cell shows it, an editor opened and left
        // with Enter, an indicator as it shows.
        auto* indicators = static_cast<TForecastGridModel*>(f.grdWskazniki->model());
        const auto nothingChanged = [&] {
            typeCell(f.grdPrognoza, grid, "A110", 2011, q("7,00"));
            typeCell(f.grdPrognoza, grid, "A120", 2012, QString());
            hands::ChooseTab(f.pgMain, wpIndicators);
            typeCell(f.grdWskazniki, indicators, "A110", 2012, q("100"));
            hands::ChooseTab(f.pgMain, wpForecast);
            EXPECT_FALSE(m.Changed);
        };
        dialogs.clear();
        nothingChanged();
        hands::ChooseTab(f.pgMain, wpVersions);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << "on leaving: " << dialogs.texts().join(q("|")).toStdString();
        hands::ChooseTab(f.pgMain, wpForecast);
        nothingChanged();
        f.close();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << "on closing: " << dialogs.texts().join(q("|")).toStdString();
    });
    EXPECT_DOUBLE_EQ(stored(v, "A110", "2011").toDouble(), 7);
    EXPECT_DOUBLE_EQ(stored(v, "A120", "2011").toDouble(), 40);
}

TEST_F(WpfWindowGui, ShorteningTheHorizonInTheBandReloadsTheShorterVersion)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2014")});
    const int a = AddForecastPosition(seed(), v, q("B110"));
    for (int y = 2011; y <= 2014; ++y) AddForecastAmount(seed(), a, QString::number(y), y);
    seed().commit();
    start(u);
    openFromMenu([&](TfrmWPF& f) {
        hands::ChooseTab(f.pgMain, wpForecast);
        EXPECT_EQ(f.Module().Prognoza->LastYear(), 2014);
        hands::ChooseTab(f.pgMain, wpVersions);
        hands::Click(f.bndEdytuj->captionButton());
        EXPECT_EQ(f.edEdytujDo->text(), q("2014"));
        hands::TypeInto(f.edEdytujDo, q("2081"));
        hands::Click(f.btnEdytujOk);
        EXPECT_EQ(dialogs.texts().value(0), q("Rok zakończenia prognozy musi być liczbą z zakresu 2011–2080."));
        hands::TypeInto(f.edEdytujDo, q("2012"));
        hands::Click(f.btnEdytujOk);
        hands::ChooseTab(f.pgMain, wpForecast);
        EXPECT_EQ(f.Module().Prognoza->LastYear(), 2012);
        EXPECT_EQ(f.ForecastGrid()->columnCount(), 2 + 2);
    });
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_WPF_PROG_WART WHERE IDD = :I"), {{q("I"), a}}).toInt(), 2);
}

TEST_F(WpfWindowGui, StartingValuesWithoutAReachableSisterDatabase)
{
    year(q("2011"));
    const int u = forecastResolution();
    AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    // The year before the horizon from the own database, the older ones from the sister's.
    seed().execute(q("UPDATE PB_S_WPF SET SQLTARVO = 'select 1234.5 as wartosc from rdb$database',"
                     " SQLJST = 'select 99 as wartosc from rdb$database' WHERE ID = 'A110'"));
    seed().commit();
    start(u);
    const QString sisterIni = QDir(config.dir()).filePath(q("selvane.ini"));
    ini::writeEntry(iniPath, q("Config"), q("SelvanePass"), q("sekretne-haslo"));
    const struct {
        const char* name;
        bool named;        // WIN.INI names the sister INI
        const char* gdb;   // its database
        const char* message;
        const char* startYear2010;
    } cases[] = {
        {"none configured", false, "", "Nie wskazano bazy danych programu księgowego. Wartości za lata 2008 i 2009 należy wpisać ręcznie.",
         "1 234,50"},
        // The first case was saved on closing; the own year's formula now reads 777, which an
        // unreachable sister database must keep from being fetched at all.
        {"unreachable", true, "/nie/ma/takiej/bazy.fdb", "W czasie pobierania danych wystąpił błąd !", "1 234,50"},
    };
    for (const auto& c : cases) {
        ini::writeEntry(q("WIN.INI"), q("KWENDOR"), q("SELVANE"), c.named ? sisterIni : QString());
        ini::writeEntry(sisterIni, q("ConfigSelvane"), q("GDBPath"), q(c.gdb));
        dialogs.clear();
        openFromMenu([&](TfrmWPF& f) {
            hands::ChooseTab(f.pgMain, wpOther);
            hands::Click(f.btnPobDane2);
            ASSERT_EQ(dialogs.texts().size(), 1) << c.name;
            EXPECT_TRUE(dialogs.texts()[0].startsWith(q(c.message))) << dialogs.texts()[0].toStdString();
            EXPECT_FALSE(dialogs.texts()[0].contains(q("sekretne-haslo"))) << c.name;
            TForecastModel& m = *f.Module().Prognoza;
            EXPECT_EQ(ForecastAmountText(m.StartingValue(srA110, 2010)), q(c.startYear2010)) << c.name;
            EXPECT_EQ(ForecastAmountText(m.StartingValue(srA110, 2009)), q("0,00")) << c.name;
            SavePicture(f, "wpf_other_fetched.png");
        });
        auto c2 = db.connect();
        c2->execute(q("UPDATE PB_S_WPF SET SQLTARVO = 'select 777 as wartosc from rdb$database' WHERE ID = 'A110'"));
        c2->commit();
        c2->close();
    }
}

// The sister accounting database of tests/support/sister_stub.sql in a file of its own.
class SisterStub {
public:
    SisterStub()
    {
        QFile f(sourceDir() + QStringLiteral("/tests/support/sister_stub.sql"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        QString statement;
        auto c = db_.connect();
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("--"))) continue;
            statement += line + QLatin1Char('\n');
            if (!line.trimmed().endsWith(QLatin1Char(';'))) continue;
            statement = statement.trimmed();
            statement.chop(1);
            c->execute(statement);
            c->commit();
            statement.clear();
        }
        c->close();
    }
    QString path() const { return db_.path(); }

private:
    TestDatabase db_;
};

TEST_F(WpfWindowGui, StartingValuesOfTheOlderYearsComeFromTheSisterDatabase)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    seed().commit();
    start(u);
    SisterStub sister;
    const QString sisterIni = QDir(config.dir()).filePath(q("selvane.ini"));
    ini::writeEntry(q("WIN.INI"), q("KWENDOR"), q("SELVANE"), sisterIni);
    ini::writeEntry(sisterIni, q("ConfigSelvane"), q("GDBPath"), sister.path());
    ini::writeEntry(iniPath, q("Config"), q("SelvaneUser"), q("SYSDBA"));
    ini::writeEntry(iniPath, q("Config"), q("SelvanePass"), q("sekretne-haslo"));
    const QString trace = QDir(config.dir()).filePath(q("sql.log"));
    dm->StartSqlMonitor(trace);
    openFromMenu([&](TfrmWPF& f) {
        hands::ChooseTab(f.pgMain, wpOther);
        hands::Click(f.btnPobDane2);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
        const TForecastModel& m = *f.Module().Prognoza;
        // The two older years by their reports (the fourth quarter, status 0, the row's group).
        const struct {
            TStartingRow row;
            const char* y2008;
            const char* y2009;
        } rows[] = {
            {srA110, "1 000,50", "2 000,00"},
            {srA130, "70,25", "90,00"},
            {srS100, "800,00", "1 500,75"},
            {srA100, "1 070,75", "2 090,00"},
        };
        for (const auto& r : rows) {
            EXPECT_EQ(ForecastAmountText(m.StartingValue(r.row, 2008)), q(r.y2008)) << kStartingRows[size_t(r.row)].kod;
            EXPECT_EQ(ForecastAmountText(m.StartingValue(r.row, 2009)), q(r.y2009)) << kStartingRows[size_t(r.row)].kod;
        }
        EXPECT_NEAR(double(m.StartingRatio(2008)), (1000.50 + 70.25 - 800) / 1070.75 * 100, 1e-9);
        hands::Screenshot(f, "wpf_other_sister.png");
        hands::Click(f.btnZapisz);
        EXPECT_FALSE(m.Changed);
    });
    EXPECT_DOUBLE_EQ(stored(v, "S100", "2009").toDouble(), 1500.75);
    EXPECT_DOUBLE_EQ(stored(v, "A110", "2008").toDouble(), 1000.50);
    // The session traced its statements; the sister's password is in none of them.
    QFile log(trace);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray traced = log.readAll();
    EXPECT_TRUE(traced.contains("PB_WPF_PROG")) << "the trace holds the session's statements";
    EXPECT_FALSE(traced.contains("sekretne-haslo"));
}

TEST_F(WpfWindowGui, ServiceModeRevokesTheAdoptionAndEditsAFormula)
{
    year(q("2011"));
    const int u = forecastResolution(QDate(2011, 3, 1), 9);
    const int v = AddForecastVersion(seed(), {u, 9, q("2011"), q("2011"), q("2013"), 1, q("WPF"), QDate(2011, 3, 2), QDate(2011, 3, 3)});
    seed().commit();
    start(u);
    service = true;
    const QString formula = q("select 5 as wartosc from rdb$database");
    openFromMenu([&](TfrmWPF& f) {
        ASSERT_TRUE(f.btnRevoke->isVisible());
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnRevoke);
        EXPECT_EQ(dialogs.texts(), QStringList{kRevokeQuestion});
        EXPECT_FALSE(f.btnRevoke->isVisible());  // the resolution is open again
        EXPECT_TRUE(f.btnZatwierdz->isEnabled());

        hands::ChooseTab(f.pgMain, wpForecast);
        ASSERT_TRUE(f.Module().Prognoza && f.Module().Prognoza->Editable);
        hands::Click(f.btnSqlEdit);
        ASSERT_TRUE(f.memSql->isVisible());
        const int row = f.Module().Prognoza->RowOf(q("A110"));
        hands::ClickRow(f.grdPrognoza, row, 1);
        const struct {
            QString text;
            bool stored;
        } cases[] = {{q("delete from PB_S_WPF"), false}, {formula, true}};
        for (const auto& c : cases) {
            dialogs.clear();
            hands::Click(f.memSql);
            QTest::keyClick(f.memSql, Qt::Key_A, Qt::ControlModifier);  // the old text replaced
            QTest::keyClicks(f.memSql, c.text);
            hands::Click(f.btnSqlZapisz);
            EXPECT_EQ(dialogs.texts().isEmpty(), c.stored) << c.text.toStdString();
            EXPECT_EQ(committed(q("SELECT SQL FROM PB_S_WPF WHERE ID = 'A110'")).toString() == c.text, c.stored)
                << c.text.toStdString();
        }
        hands::Click(f.btnSqlWyjdz);
        EXPECT_FALSE(f.memSql->isVisible());
        EXPECT_TRUE(f.btnSqlEdit->isVisible());
    });
    EXPECT_EQ(committed(q("SELECT STATUS FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U"), {{q("U"), u}}).toInt(), 1);
    EXPECT_EQ(committed(q("SELECT STATUS FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"), {{q("V"), v}}).toInt(), 1);
}

TEST_F(WpfWindowGui, RemarksWrittenInTheEditorAreStoredAsRichText)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    seed().commit();
    start(u);
    openFromMenu([&](TfrmWPF& f) {
        hands::ChooseTab(f.pgMain, wpInfo);
        EXPECT_TRUE(f.memUwagi->toPlainText().isEmpty());
        EXPECT_TRUE(f.memUwagi->isReadOnly());
        // The shared editor window, once it shows modally.
        QTimer::singleShot(0, [] {
            ASSERT_NE(core::frmRichEditor, nullptr);
            core::TfrmRichEditor& e = *core::frmRichEditor;
            ASSERT_EQ(QApplication::activeModalWidget(), &e);
            EXPECT_EQ(e.windowTitle(), q("Edycja uwag do wieloletniego programu finansowego"));
            hands::Activate(e);
            ui::DBRichEdit* text = e.rtfDBEdit->Tresc;
            hands::Click(text);
            hands::KeyClicks(text, q("Prognoza przyjęta "));
            hands::Click(e.rtfDBEdit->btnBold);
            text->setFocus();
            hands::KeyClicks(text, q("warunkowo"));
            hands::Screenshot(e, "wpf_remarks_editor.png");
            hands::Click(e.btnSaveChanges);
        });
        hands::Click(f.btnUwagi);
        EXPECT_EQ(f.memUwagi->toPlainText(), q("Prognoza przyjęta warunkowo"));
        hands::Screenshot(f, "wpf_info.png");
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
    // Stored (committed) as RTF: the plain words, then the bold one.
    const QString stored = committed(q("SELECT UWAGI FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V"), {{q("V"), v}}).toString();
    ASSERT_TRUE(text::isRtf(stored)) << stored.toStdString();
    const text::RtfReadResult read = text::readRtf(stored);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.document.plainText(), q("Prognoza przyjęta warunkowo"));
    std::vector<std::pair<QString, bool>> runs;
    for (const text::RtfParagraph& p : read.document.paragraphs)
        for (const text::RtfRun& r : p.runs) runs.emplace_back(r.text, r.format.bold);
    EXPECT_EQ(runs, (std::vector<std::pair<QString, bool>>{{q("Prognoza przyjęta "), false}, {q("warunkowo"), true}}));
}

TEST_F(WpfWindowGui, ANewVersionCopiesTheAdoptedForecastAndRecalculatesWhenAsked)
{
    year(q("2011"));
    // The adopted forecast of January: E100 with an amount derived into its indicator in 2012 (so
    // the amount travels with the copy), a hand-set indicator in 2013 and an amount of 2014 that
    // stays behind; H100 with an amount of 2012 without an indicator (stays behind); a starting
    // value of A110.
    const int adopted = forecastResolution(QDate(2011, 1, 20), 9);
    const int source = AddForecastVersion(seed(), {adopted, 9, q("2011"), q("2011"), q("2014"), 1, q("WPF styczeń"),
                                                   QDate(2011, 1, 18), QDate(2011, 1, 19)});
    const int e100 = AddForecastPosition(seed(), source, q("E100"));
    AddForecastAmount(seed(), e100, q("2011"), 100);
    AddForecastAmount(seed(), e100, q("2012"), 115);
    AddForecastIndicator(seed(), e100, q("2012"), 110, waFromAmount);
    AddForecastIndicator(seed(), e100, q("2013"), 105, waByHand);
    AddForecastAmount(seed(), e100, q("2014"), 999);
    const int h100 = AddForecastPosition(seed(), source, q("H100"));
    AddForecastAmount(seed(), h100, q("2011"), 50);
    AddForecastAmount(seed(), h100, q("2012"), 99);
    const int a110 = AddForecastPosition(seed(), source, q("A110"));
    AddForecastAmount(seed(), a110, q("2010"), 1000);
    const int u = forecastResolution(QDate(2011, 3, 1), 1);
    seed().commit();
    start(u);
    const struct {
        const char* name;
        ui::Button answer;     // to "Czy przeliczyć prognozę na podstawie wskaźników?"
        QStringList shown;
        double e100[4];        // 2011..2014 as stored
    } cases[] = {
        // Every indicator projects: 2012 from 2011 by 110 %, 2013 by 105 %, 2014 by the default.
        {"recalculated", ui::Button::Yes, {kCopyQuestion, kCopyWarning}, {100, 110, 115.5, 115.5}},
        // Only the copied amount of 2012 stays as it came; the later years follow from it.
        {"copied", ui::Button::No, {kCopyQuestion}, {100, 115, 120.75, 120.75}},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        int version = 0;
        openFromMenu([&](TfrmWPF& f) {
            ASSERT_EQ(f.Module().CopySource(), adopted);
            dialogs.answer(c.answer);
            newVersion(f, c.name);
            EXPECT_EQ(dialogs.texts(), c.shown) << c.name;
            version = f.Module().qryProg.FieldByName("ID_WPF_PROG").AsInteger();
            EXPECT_EQ(f.Module().qryProg.FieldByName("NR").AsString().trimmed(), q(c.name));
            hands::ChooseTab(f.pgMain, wpForecast);
            ASSERT_EQ(f.LoadedVersion(), version);
            EXPECT_FALSE(f.Module().Prognoza->Changed) << "the copy is saved as made";
            hands::Screenshot(f, c.answer == ui::Button::Yes ? "wpf_copy_recalculated.png" : "wpf_copy.png");
        });
        ASSERT_NE(version, 0) << c.name;
        for (int y = 2011; y <= 2014; ++y)
            EXPECT_DOUBLE_EQ(stored(version, "E100", QString::number(y).toLatin1().constData()).toDouble(), c.e100[y - 2011])
                << c.name << " " << y;
        EXPECT_DOUBLE_EQ(stored(version, "H100", "2012").toDouble(), 50) << c.name;
        EXPECT_DOUBLE_EQ(stored(version, "A110", "2010").toDouble(), 1000) << c.name;
        EXPECT_EQ(committed(q("SELECT k.WARTOSC || '|' || k.ATTR FROM PB_WPF_PROG_WSK k JOIN PB_WPF_PROG_POZ p ON p.IDD = k.IDD"
                              " WHERE p.ID_WPF_PROG = :V AND p.ID_S_POZ = 'E100' AND k.ROK = '2013'"),
                            {{q("V"), version}})
                      .toString()
                      .startsWith(q("105")),
                  true)
            << c.name;
    }
    // The source is as it was.
    EXPECT_DOUBLE_EQ(stored(source, "E100", "2014").toDouble(), 999);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_WPF_PROG WHERE ID_UCHWALY = :U"), {{q("U"), u}}).toInt(), 2);
}

// What the grids and the information tab show: the letters of level 1 set in under the numbers,
// the indicators as percentages (typed without the sign), and an operator by the login alone when
// the account has no name, by the login and the name when it has one.
TEST_F(WpfWindowGui, CodesIndicatorsAndOperatorsShowAsTheyRead)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    seed().execute(q("UPDATE USER_ SET IMIE = NULL, NAZWISKO = NULL WHERE USERID = 'SKAR'"));
    seed().execute(q("UPDATE USER_ SET IMIE = 'Anna', NAZWISKO = 'Nowak' WHERE USERID = 'KSIE'"));
    seed().execute(q("UPDATE PB_WPF_PROG SET STARTOPER = (SELECT ID FROM USER_ WHERE USERID = 'SKAR'),"
                     " LASTOPERMOD = (SELECT ID FROM USER_ WHERE USERID = 'KSIE'), DATAROZP = DATE '2011-03-02',"
                     " LASTMODIFY = DATE '2011-03-04' WHERE ID_WPF_PROG = :V"),
                   {{q("V"), v}});
    seed().commit();
    start(u);
    openFromMenu([&](TfrmWPF& f) {
        hands::ChooseTab(f.pgMain, wpForecast);
        const TForecastModel& m = *f.Module().Prognoza;
        const struct {
            const char* item;
            const char* kod;
        } codes[] = {{"A100", "1."}, {"A110", "     a)"}, {"A130", "-"}, {"B150", "     e)"}, {"O110", "     a)"}};
        for (const auto& c : codes)
            EXPECT_EQ(f.ForecastGrid()->index(m.RowOf(q(c.item)), 0).data().toString(), q(c.kod)) << c.item;

        hands::ChooseTab(f.pgMain, wpIndicators);
        auto* indicators = qobject_cast<TForecastGridModel*>(f.grdWskazniki->model());
        ASSERT_NE(indicators, nullptr);
        const QModelIndex b110 = indicators->index(m.RowOf(q("B110")), indicators->ColumnOf(2012));
        EXPECT_EQ(b110.data().toString(), q("100,00%"));
        EXPECT_EQ(b110.data(Qt::EditRole).toString(), q("100,00"));
        EXPECT_EQ(indicators->index(m.RowOf(q("B110")), 0).data().toString(), q("     a)"));
        hands::TypeIntoCell(f.grdWskazniki, b110.row(), b110.column(), q("104,8"));
        EXPECT_EQ(b110.data().toString(), q("104,80%"));
        EXPECT_EQ(m.IndicatorAttr(q("B110"), 2012), waByHand);

        // The names of the control rows show whole.
        hands::ChooseTab(f.pgMain, wpOther);
        for (QTableView* g : {f.grdWKontr, f.grdWPocz})
            for (int r = 0; r < g->model()->rowCount(); ++r) {
                const QString name = g->model()->index(r, 1).data().toString();
                EXPECT_LE(g->fontMetrics().horizontalAdvance(name) + 8, g->columnWidth(1)) << name.toStdString();
            }

        hands::ChooseTab(f.pgMain, wpInfo);
        EXPECT_EQ(f.lblSporzadzil->text(), q("SKAR   02.03.2011"));
        EXPECT_EQ(f.lblZmienial->text(), q("KSIE (Anna Nowak)   04.03.2011"));
        EXPECT_EQ(f.lblZatwierdzil->text(), q("-"));
        dialogs.answer(ui::Button::No);
    });
}

// Amounts no amount can hold, typed into a cell or into the debt box, or following from what was
// typed (the sum A100 above A110, the debt chain from the debt typed), are refused with the amounts'
// range message, and text that is no number with its own: the cell and the box show what the version
// keeps, and the save stores that.
TEST_F(WpfWindowGui, AmountsBeyondTheRangeAndTextThatIsNoNumberAreRefusedWithAMessage)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    for (const auto& [item, year, amount] :
         {std::tuple{"A110", "2011", 5.0}, std::tuple{"A120", "2011", 10.0}, std::tuple{"K100", "2011", 7.0}, std::tuple{"M100", "2010", 1000.0}})
        AddForecastAmount(seed(), AddForecastPosition(seed(), v, q(item)), q(year), amount);
    seed().commit();
    start(u);
    const QString notANumber = q("Wpisana wartość nie jest liczbą.");
    const QString range = q("jest poza zakresem kwot");
    const struct {
        const char* name;
        bool debt;         // typed into "Dług na koniec roku 2010:", else into A110 of 2011
        const char* text;
        QString message;   // what the message holds
    } cases[] = {
        {"the sum above overflows", false, "922337203685477", range},
        {"twenty digits", false, "12345678901234567890", range},
        {"a lone minus in the cell", false, "-", notANumber},
        {"a lone minus", true, "-", notANumber},
        {"twenty digits of debt", true, "99999999999999999999", range},
        {"the debt chain overflows", true, "922337203685477", range},
    };
    openFromMenu([&](TfrmWPF& f) {
        hands::ChooseTab(f.pgMain, wpForecast);
        TForecastModel& m = *f.Module().Prognoza;
        TForecastGridModel* grid = f.ForecastGrid();
        const auto shown = [&](const char* item) { return grid->index(m.RowOf(q(item)), grid->ColumnOf(2011)).data().toString(); };
        for (const auto& c : cases) {
            dialogs.clear();
            if (c.debt) {
                hands::ChooseTab(f.pgMain, wpOther);
                hands::TypeInto(f.edDlug, q(c.text));
                hands::Press(f, Qt::Key_Return);
                hands::ChooseTab(f.pgMain, wpForecast);
            } else {
                // The cell's editor opens again with the text: Escape drops it.
                hands::TypeRefusedIntoCell(f.grdPrognoza, m.RowOf(q("A110")), grid->ColumnOf(2011), q(c.text));
                hands::PressEscape(f);
                EXPECT_FALSE(hands::EditorOpen(f.grdPrognoza)) << c.name;
            }
            ASSERT_EQ(dialogs.texts().size(), 1) << c.name << ": " << dialogs.texts().join(q("|")).toStdString();
            EXPECT_TRUE(dialogs.texts()[0].contains(c.message)) << c.name << ": " << dialogs.texts()[0].toStdString();
            EXPECT_EQ(shown("A110"), q("5,00")) << c.name;
            EXPECT_EQ(shown("A100"), q("15,00")) << c.name;
            EXPECT_EQ(shown("M100"), q("1 007,00")) << c.name;
            EXPECT_EQ(f.edDlug->text(), q("1000,00")) << c.name;
            EXPECT_EQ(ForecastAmountText(m.Debt()), q("1 000,00")) << c.name;
        }
        hands::Click(f.btnZapisz);
    });
    EXPECT_DOUBLE_EQ(stored(v, "A110", "2011").toDouble(), 5);
    EXPECT_DOUBLE_EQ(stored(v, "M100", "2010").toDouble(), 1000);
}

// Text an amount cannot be read from, typed onto a cell of "WPF" and entered: the refusal is said
// once the editor has closed, the editor opens again with the text, and the amount typed over it
// is what "Zapisz" stores, the sum above following it.
TEST_F(WpfWindowGui, ARefusedAmountIsSaidAfterTheEditAndTheRetypedOneIsSaved)
{
    year(q("2011"));
    const int u = forecastResolution();
    const int v = AddForecastVersion(seed(), {u, 1, q("2011"), q("2011"), q("2013")});
    for (const auto& [item, amount] : {std::pair{"A110", 5.0}, std::pair{"A120", 10.0}})
        AddForecastAmount(seed(), AddForecastPosition(seed(), v, q(item)), q("2011"), amount);
    seed().commit();
    start(u);
    openFromMenu([&](TfrmWPF& f) {
        hands::ChooseTab(f.pgMain, wpForecast);
        TForecastModel& m = *f.Module().Prognoza;
        TForecastGridModel* grid = f.ForecastGrid();
        hands::RefuseThenRetype(f.grdPrognoza, m.RowOf(q("A110")), grid->ColumnOf(2011), q("-"), q("Wpisana wartość nie jest liczbą."),
                                q("7,25"), dialogs);
        EXPECT_EQ(grid->index(m.RowOf(q("A100")), grid->ColumnOf(2011)).data().toString(), q("17,25"));
        hands::Click(f.btnZapisz);
    });
    EXPECT_DOUBLE_EQ(stored(v, "A110", "2011").toDouble(), 7.25);
    EXPECT_DOUBLE_EQ(stored(v, "A120", "2011").toDouble(), 10);
}

// A copy of the adopted forecast holds the items kept from the undertakings' limits (B150 and J110)
// as their formulas give them, whichever answer, so that the grid shows what is stored and the new
// version is not changed on opening. The adopted forecast had other limits in every year; the limits
// now: current expenditure 150 000 in 2012, capital expenditure 400 000 in 2013 after a year of 0.
TEST_F(WpfWindowGui, ACopyHoldsTheLimitItemsAsTheirFormulasGiveThem)
{
    year(q("2011"));
    int groups[2] = {};
    const char* codes[2] = {"B000", "M000"};
    for (int i = 0; i < 2; ++i) {
        ParagraphGroupSpec g;
        g.kod = q(codes[i]);
        g.nazwa = q(i == 0 ? "Wydatki bieżące" : "Wydatki majątkowe");
        groups[i] = AddParagraphGroup(seed(), g);
    }
    const int adopted = forecastResolution(QDate(2011, 1, 20), 9);
    const int source = AddForecastVersion(seed(), {adopted, 9, q("2011"), q("2011"), q("2014"), 1, q("WPF styczeń"),
                                                   QDate(2011, 1, 18), QDate(2011, 1, 19)});
    for (const auto& [item, amount] : {std::pair{"B150", 230000.0}, std::pair{"J110", 800000.0}}) {
        const int p = AddForecastPosition(seed(), source, q(item));
        for (int y = 2011; y <= 2014; ++y) {
            AddForecastAmount(seed(), p, QString::number(y), amount);
            if (y > 2011) AddForecastIndicator(seed(), p, QString::number(y), 100, waFromAmount);
        }
    }
    const int u = forecastResolution(QDate(2011, 3, 1), 1);
    for (const auto& [group, year, amount] : {std::tuple{groups[0], "2012", 150000}, std::tuple{groups[1], "2013", 400000}})
        seed().execute(q("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (1, :G, :U, :R, :W)"),
                       {{q("G"), group}, {q("U"), u}, {q("R"), q(year)}, {q("W"), amount}});
    seed().commit();
    start(u);
    const struct {
        const char* item;
        double amounts[4];  // 2011..2014
    } limits[] = {{"B150", {0, 150000, 0, 0}}, {"J110", {0, 0, 400000, 0}}};
    for (const ui::Button answer : {ui::Button::No, ui::Button::Yes}) {
        const char* name = answer == ui::Button::Yes ? "przeliczona" : "skopiowana";
        dialogs.clear();
        int version = 0;
        openFromMenu([&](TfrmWPF& f) {
            dialogs.answer(answer);
            newVersion(f, name);
            version = f.Module().qryProg.FieldByName("ID_WPF_PROG").AsInteger();
            hands::ChooseTab(f.pgMain, wpForecast);
            ASSERT_EQ(f.LoadedVersion(), version);
            EXPECT_FALSE(f.Module().Prognoza->Changed) << name << ": the copy is saved as the grid shows it";
            TForecastGridModel* grid = f.ForecastGrid();
            for (const auto& l : limits) {
                const int row = f.Module().Prognoza->RowOf(q(l.item));
                for (int y = 2011; y <= 2014; ++y)
                    EXPECT_EQ(grid->index(row, grid->ColumnOf(y)).data().toString(), ForecastAmountText(tarvo::Decimal::fromDouble(l.amounts[y - 2011], 4)))
                        << name << " " << l.item << " " << y;
            }
        });
        ASSERT_NE(version, 0) << name;
        for (const auto& l : limits)
            for (int y = 2011; y <= 2014; ++y)
                EXPECT_DOUBLE_EQ(stored(version, l.item, QString::number(y).toLatin1().constData()).toDouble(), l.amounts[y - 2011])
                    << name << " " << l.item << " " << y;
    }
}

}  // namespace
}  // namespace tarvo::test
