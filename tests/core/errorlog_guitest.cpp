#include "core/ErrorLog.h"

#include <QApplication>
#include <QFile>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvo::core;

namespace {

void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QCoreApplication::processEvents();
}

}  // namespace

TEST(ErrorLogReport, NamesWindowsModulesAndFocus)
{
    QWidget main;
    main.setObjectName(QStringLiteral("MainForm"));
    auto* mainEdit = new QLineEdit(&main);
    mainEdit->setObjectName(QStringLiteral("edtRok"));
    QDialog dialog(&main);
    dialog.setObjectName(QStringLiteral("frmUchwaly"));
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtNr"));
    QDialog info(&dialog);  // nothing in it can take the focus
    info.setObjectName(QStringLiteral("frmInfo"));
    new QLabel(QStringLiteral("..."), &info);
    QObject module;
    module.setObjectName(QStringLiteral("dtmMain"));
    RegisterDataModule(&module);
    TAppException log;

    activate(&main);
    activate(&dialog);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QStringList lines = log.ReportText(QStringLiteral("X")).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5);
    const QStringList forms = lines[0].mid(QStringLiteral("Created forms: ").size()).split(QStringLiteral(", "));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Created forms: ")));
    for (const char* name : {"MainForm", "frmUchwaly", "frmInfo"}) EXPECT_TRUE(forms.contains(QLatin1String(name))) << name;
    EXPECT_EQ(lines[1], QStringLiteral("Created modules: dtmMain"));
    EXPECT_EQ(lines[2], QStringLiteral("Active control: frmUchwaly.edtNr (owner/parent: frmUchwaly, MainForm)"));
    EXPECT_EQ(lines[4], QStringLiteral("Error: X"));

    activate(&info);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    lines = log.ReportText(QStringLiteral("X")).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[2], QStringLiteral("Active form: frmInfo (parent: frmUchwaly, MainForm)"));
}

// The application object's last net, for anything that escapes the guards: the exception is
// thrown by the delivery itself here, since one unwinding through Qt's own frames is what the guards
// exist to prevent (it leaks the event being delivered).
TEST(ErrorLogReport, AnExceptionEscapingTheGuardsIsCaughtAroundEventDelivery)
{
    QTemporaryDir dir;
    tarvo::ui::ScriptedDialogService fake;
    tarvo::ui::ScopedDialogService scope(&fake);
    TAppException log;
    log.setErrorLog(dir.filePath(QStringLiteral("except.log")));
    QPushButton button(QStringLiteral("Oblicz"));
    button.setObjectName(QStringLiteral("btnOblicz"));
    activate(&button);

    EXPECT_FALSE(DeliverGuarded(&button, &log, []() -> bool { throw std::runtime_error("Brak danych do obliczeń"); }));
    EXPECT_FALSE(DeliverGuarded(&button, &log, []() -> bool { throw SilentAbort(); }));
    EXPECT_EQ(fake.texts(), QStringList{QStringLiteral("Brak danych do obliczeń")});
    QFile file(log.ErrorLog());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("Error: Brak danych do oblicze\xf1"), 1);
}

namespace {

// Throws on the first key press it sees in the watched object.
class ThrowingFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return tarvo::ui::GuardedEvent(watched, [&] {
            if (event->type() == QEvent::KeyPress && !thrown) {
                thrown = true;
                throw std::runtime_error("Niepoprawna data");
            }
            return false;
        });
    }
    bool thrown = false;
};

}  // namespace

// The test program runs a plain QApplication without the notify net: an exception that escaped the
// guards would end it here.
TEST(ErrorLogBoundary, ExceptionsFromAGuardedSlotAndEventFilterEndInTheLogAndWorkGoesOn)
{
    QTemporaryDir dir;
    tarvo::ui::ScriptedDialogService fake;
    tarvo::ui::ScopedDialogService scope(&fake);
    TAppException log;
    log.setErrorLog(dir.filePath(QStringLiteral("except.log")));
    RouteBoundaryExceptions(&log);

    QWidget window;
    window.setObjectName(QStringLiteral("frmTest"));
    auto* button = new QPushButton(QStringLiteral("Oblicz"), &window);
    button->setObjectName(QStringLiteral("btnOblicz"));
    auto* edit = new QLineEdit(&window);
    edit->setObjectName(QStringLiteral("edtData"));
    edit->move(0, 40);
    int clicks = 0;
    tarvo::ui::connectGuarded(button, &QPushButton::clicked, &window, [&](bool) {
        if (++clicks == 1) throw std::runtime_error("Brak danych do obliczeń");
    });
    ThrowingFilter filter;
    edit->installEventFilter(&filter);
    activate(&window);

    QTest::mouseClick(button, Qt::LeftButton);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A);
    // Work goes on: the button answers again, the edit takes keys.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_B);
    RouteBoundaryExceptions(nullptr);

    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));  // the key whose filter failed was not delivered
    EXPECT_EQ(fake.texts(), (QStringList{QStringLiteral("Brak danych do obliczeń"), QStringLiteral("Niepoprawna data")}));
    QFile file(log.ErrorLog());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count("--------------------\r\n"), 2);
    EXPECT_EQ(text.count("Error: Brak danych do oblicze\xf1"), 1);
    EXPECT_EQ(text.count("Error: Niepoprawna data"), 1);
}
