// "Eksport do Bestii" of the forecast window by hand: the category typed (Enter in it writes
// nothing and keeps the dialog), "Wykonaj" writes WPF_nr_<number>.xml into the Bestia folder with
// the identity of PARAMS and reports; a forecast the document cannot read shows only its message
// and writes nothing.
#include "../PWykFixture.h"
#include "BestiaTree.h"
#include "ForecastSource.h"
#include "exchange/bestia/BestiaWPF.h"
#include "exchange/bestia/frmWPFBestia.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

// The export window is operated with clicks and key presses and judged by what a user would
// notice: the messages shown, whether the window is still open, and the files in the Bestia
// folder. The fixture prepares the database and starts the desk before a test opens the window.
// The window is given the forecast's address, so each test declares the forecast first and it is
// destroyed last.
test::Forecast forecast()
{
    test::Forecast f;
    f.set(QStringLiteral("A100"), {1000, 1100.5, 1200, -12});
    f.set(QStringLiteral("NEW1"), {1, 1, 1, 1});
    return f;
}

}  // namespace

// Type, REGON and PT are left empty in PARAMS, so that the tests can see how the window treats
// missing identity data.
class WPFBestiaWindow : public ::testing::Test {
protected:
    WPFBestiaWindow()
    {
        test::AddYear(desk.seed(), QStringLiteral("2009"));
        test::ParamsSpec p;
        p.typJst = QString();
        p.nazwa = QStringLiteral("Gmina Żabno");
        p.regon = QString();
        p.wk = QStringLiteral("12");
        p.pk = QStringLiteral("16");
        p.gk = QStringLiteral("09");
        p.gt = QStringLiteral("3");
        p.pt = QString();
        test::AddParams(desk.seed(), p);
        // The seed is committed before the desk is configured and started, so the session begins
        // on finished data.
        desk.seed().commit();
        desk.configure(2002, false);
        desk.start();
    }
    // Stopping in the destructor also covers a test body that an ASSERT has left early.
    ~WPFBestiaWindow() override { desk.stop(); }
    QString bestiaDir() const { return desk.place.filePath(QStringLiteral("Bestia")); }

    test::ExchangeDesk desk;
};

TEST_F(WPFBestiaWindow, WykonajWritesTheForecastUnderItsNumberAndReports)
{
    const test::Forecast f = forecast();
    TfrmWPFBestia w(*desk.dm, *desk.params, &f);
    // Keeps the dates in the document independent of the day of the run.
    w.Clock = [] { return QDateTime(QDate(2024, 11, 15), QTime(9, 0)); };
    w.show();
    hands::Activate(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Eksport do Bestii"));
    EXPECT_EQ(w.ComboBoxKategorie->currentText(), QStringLiteral("ProjektWPF"));
    EXPECT_EQ(w.ComboBoxKategorie->count(), 3);
    hands::Click(w.ComboBoxKategorie->lineEdit());
    // Selecting everything makes the typed category replace ProjektWPF instead of being inserted
    // into it.
    w.ComboBoxKategorie->lineEdit()->selectAll();
    QTest::keyClicks(w.ComboBoxKategorie->lineEdit(), QStringLiteral("WPF-korekta"));
    // Enter in an input field can set off a dialog's default button; here it must neither write
    // nor close.
    hands::Press(w, Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(desk.dialogs.texts().isEmpty());
    // The folder may be missing or empty at this point; only a folder with something in it fails.
    EXPECT_FALSE(QDir(bestiaDir()).exists() && !QDir(bestiaDir()).isEmpty());
    hands::Screenshot(w, "frmWPFBestia.png");
    hands::Click(w.btnWykonaj);
    EXPECT_EQ(desk.dialogs.texts(), QStringList{kBestiaWPFDone});
    EXPECT_FALSE(w.isVisible());
    // The forecast's number is 12/2024. Its slash would separate folders in a path, so the name
    // has an underscore, while Numer inside the document keeps the slash.
    const QString file = bestiaDir() + QStringLiteral("/WPF_nr_12_2024.xml");
    const QStringList tree = test::BestiaTree(test::readFileBytes(file));
    // Symbol 1 belongs to A100, and 1100.50 is its second year, given as 1100.5.
    for (const char* line : {"DokumentPlanistyczny/Naglowek/Jednostka/Nazwa=Gmina Żabno", "DokumentPlanistyczny/Naglowek/Kategoria=WPF-korekta",
                             "DokumentPlanistyczny/Naglowek/Numer=12/2024", "DokumentPlanistyczny/Zalaczniki/WPF/Pozycja@Symbol=1",
                             "DokumentPlanistyczny/Zalaczniki/WPF/Pozycja/Prognoza=1100.50"})
        EXPECT_TRUE(tree.contains(QString::fromUtf8(line))) << line << "\n" << tree.join(QLatin1Char('\n')).toStdString();
    // No type and no REGON in PARAMS: neither element; the code without a symbol left out.
    for (const char* absent : {"Jednostka/Typ=", "Jednostka/Regon=", "Symbol=NEW1"})
        EXPECT_FALSE(tree.join(QLatin1Char('\n')).contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(QDir(bestiaDir()).entryList(QDir::Files), QStringList{QStringLiteral("WPF_nr_12_2024.xml")});
}

TEST_F(WPFBestiaWindow, AForecastTheDocumentCannotReadShowsOnlyItsMessageAndWritesNothing)
{
    struct Case {
        const char* what;
        bool withForecast;
        QString message;
    };
    const Case cases[] = {
        {"a value that is not a number", true, kBestiaWPFBadItems},
        {"no forecast loaded in the forecast window", false, kBestiaWPFError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The desk serves both cases, so the first message has to be cleared before the second is
        // counted.
        desk.dialogs.clear();
        test::Forecast f = forecast();
        // The NaN is inserted in both cases, but in the second the window gets no forecast, so a
        // different message is expected.
        f.values.insert(QStringLiteral("A100/2026"), std::nanl(""));
        TfrmWPFBestia w(*desk.dm, *desk.params, c.withForecast ? &f : nullptr);
        w.show();
        hands::Activate(w);
        hands::Click(w.btnWykonaj);
        // The next line reads the first message, so the test must stop here if there is none.
        ASSERT_EQ(desk.dialogs.texts().size(), 1);
        // Only the beginning is compared, which allows further text after the fixed message.
        EXPECT_TRUE(desk.dialogs.texts()[0].startsWith(c.message)) << desk.dialogs.texts()[0].toStdString();
        EXPECT_FALSE(w.isVisible());
        // A folder that was never created also gives an empty list, so it passes too.
        EXPECT_TRUE(QDir(bestiaDir()).entryList(QDir::Files).isEmpty());
    }
}
