// "Słownik WPF" opened by its command and used through its widgets.

#include "multiyear/Multiyear.h"
#include "multiyear/dictionary/frmSlownikWPF.h"

#include "support/MainModule.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace tarvo::multiyear {
namespace {

void picture(QWidget& w, const char* name)
{
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
}

class SlownikWpfWindow : public test::MainDbFixture {
protected:
    core::TDispatcher::Result command(const char* name)
    {
        RegisterMultiyearOpeners(registry, [this] { return dm.get(); });
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(QLatin1String(name));
    }
    QString stored(const char* sql)
    {
        auto other = desk();
        const QString v = other->scalar(QLatin1String(sql)).toString().trimmed();
        other->close();
        return v;
    }
    core::TCommandRegistry registry;
    test::OpenDispatchHost host;
    std::unique_ptr<core::TdtmMain> dm;
};

TEST_F(SlownikWpfWindow, ANewChildIsTypedInAndAStandardItemsJstFormulaEdited)
{
    year(QStringLiteral("2013"));
    dm = connect();
    ASSERT_TRUE(dm);
    ASSERT_TRUE(dm->SetYear(QStringLiteral("2013")));
    test::WhenModalShown<TfrmSlownikWPF>([&](TfrmSlownikWPF& f) {
        data::DataSet& d = f.Module().tblPB_S_WPF;
        EXPECT_EQ(f.grid->model()->rowCount(), 44);
        // On A110 the identity is locked; insert opens its first child numbered 1111.
        ASSERT_TRUE(d.Locate(QStringLiteral("ID"), QStringLiteral("A110")));
        auto* edId = f.findChild<QLineEdit*>(QStringLiteral("edID"));
        ASSERT_TRUE(edId);
        EXPECT_FALSE(edId->isEnabled());
        f.nav->click(ui::NavButton::Insert);
        EXPECT_EQ(d.State(), data::DataSetState::Insert);
        EXPECT_TRUE(edId->isEnabled());
        edId->setFocus();
        QTest::keyClicks(edId, QStringLiteral("X111"));
        auto* edNazwa = f.findChild<QLineEdit*>(QStringLiteral("edNAZWA"));
        ASSERT_TRUE(edNazwa);
        edNazwa->setFocus();
        QTest::keyClicks(edNazwa, QStringLiteral("Nowa pozycja"));
        picture(f, "frmSlownikWPF.png");
        f.nav->click(ui::NavButton::Post);
        EXPECT_EQ(d.State(), data::DataSetState::Browse);
        // "SQL JST " shows and edits the item's SQLJST.
        ASSERT_TRUE(d.Locate(QStringLiteral("ID"), QStringLiteral("A110")));
        f.cbSQL->setCurrentIndex(1);
        EXPECT_EQ(f.cbSQL->currentText(), QStringLiteral("SQL JST "));
        EXPECT_TRUE(f.memSQL->toPlainText().contains(QLatin1String("D2")));
        // The row goes into edit before the typing (the memo's first key on a browsed row is lost).
        d.Edit();
        f.memSQL->setFocus();
        f.memSQL->selectAll();
        QTest::keyClicks(f.memSQL, QStringLiteral("Select 7 as Wartosc from RDB$DATABASE"));
        f.nav->click(ui::NavButton::Post);
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_EQ(command("MMb_slwWPF"), core::TDispatcher::Result::Done);
    EXPECT_EQ(stored("SELECT ID || '|' || KOLEJ || '|' || POZIOM || '|' || PARENT || '|' || NAZWA FROM PB_S_WPF WHERE ID = 'X111'"),
              QStringLiteral("X111|1111|2|1110|Nowa pozycja"));
    EXPECT_EQ(stored("SELECT SQLJST FROM PB_S_WPF WHERE ID = 'A110'"), QStringLiteral("Select 7 as Wartosc from RDB$DATABASE"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

}  // namespace
}  // namespace tarvo::multiyear
