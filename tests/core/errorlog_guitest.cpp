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

TEST(ErrorLogReport, ExceptionFromAClickHandlerIsCaughtAroundEventDelivery)
{
    QTemporaryDir dir;
    tarvo::ui::ScriptedDialogService fake;
    tarvo::ui::ScopedDialogService scope(&fake);
    TAppException log;
    log.setErrorLog(dir.filePath(QStringLiteral("except.log")));
    QPushButton button(QStringLiteral("Oblicz"));
    button.setObjectName(QStringLiteral("btnOblicz"));
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("Brak danych do obliczeń"); });
    activate(&button);

    const QPointF at = QRectF(button.rect()).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, button.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // What the application object's notify does with every event.
        DeliverGuarded(&button, &log, [&] { return qApp->QApplication::notify(&button, &event); });
    }
    EXPECT_EQ(fake.texts(), QStringList{QStringLiteral("Brak danych do obliczeń")});
    QFile file(log.ErrorLog());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Error: Brak danych do oblicze\xf1"));
}
