// The parameters and operators windows offscreen: their controls drive the logic, editing locks
// the pages and the close button, a view-only user gets nothing that writes. Each window's
// picture is written into the build folder.
#include "AdminFixture.h"
#include "support/ModalShown.h"
#include "support/PdfText.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "core/admin/ParamsPB.h"
#include "core/Profile.h"
#include "core/admin/frmParams.h"
#include "core/admin/frmUzytkownicy.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace tarvo;
using namespace tarvo::core;
using namespace tarvo::test;

namespace {

// The build folder: three levels above this test program.
QString picturePath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../../..")).absoluteFilePath(name);
}

void savePicture(QWidget& w, const QString& name)
{
    w.show();
    QTest::qWait(50);  // let the layouts settle before the picture
    EXPECT_TRUE(w.grab().save(picturePath(name))) << name.toStdString();
}

QStringList tabTexts(QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    return texts;
}

TEST(ParamsWindow, ControlsSaveTheScaleAndTheRemoteFolder)
{
    TestDatabase db;
    auto conn = db.connect();
    conn->execute(QStringLiteral("INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA) VALUES"
                                 " (21, '14', '65', '01', '1', '1', '000000021', 'Gmina Testowa')"));
    conn->commit();
    TDirectConf conf(*conn);
    const QString ini = db.dir() + QStringLiteral("/Tarvo.ini");
    TProfile profile;
    profile.SetFileName(ini);
    profile.SetSection(QStringLiteral("Settings"));
    profile.SetEntry(QStringLiteral("ProgFTP"));
    profile.SetText(QCoreApplication::applicationFilePath());  // an existing program shows the transfer panel
    TParamsPB params(ini, &conf, db.dir() + QLatin1Char('/'));
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);

    TfrmParams frm(conf, params);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Parametry"));
    EXPECT_EQ(tabTexts(frm.PageControl),
              (QStringList{QStringLiteral("Parametry globalne"), QStringLiteral("Parametry lokalne"), QStringLiteral("Dane o JST")}));
    EXPECT_EQ(tabTexts(frm.LocalPages),
              (QStringList{QStringLiteral("Katalogi"), QStringLiteral("Edycja Danych"), QStringLiteral("Komunikacja")}));
    EXPECT_TRUE(frm.rgHKlB->button(0)->isChecked());
    EXPECT_TRUE(frm.cbUsrCap->isChecked());
    EXPECT_TRUE(frm.cbLiveUpdate->isHidden());  // no update program configured
    EXPECT_FALSE(frm.pnlFTP->isHidden());

    frm.rgHKlB->button(4)->click();
    frm.cbFtpLevel[0]->setCurrentIndex(4);  // "Własny": its own name shows at once
    EXPECT_FALSE(frm.edFtpOwn[0]->isHidden());
    EXPECT_TRUE(frm.edFtpOwn[1]->isHidden());
    frm.edFtpOwn[0]->setText(QStringLiteral("gmina"));
    frm.cbFtpLevel[1]->setCurrentIndex(1);
    frm.btnSave->click();
    EXPECT_EQ(GetHKlB(conf), 4);
    profile.SetSection(QStringLiteral("Eksport obcy"));
    profile.SetEntry(QStringLiteral("FTPFolder"));
    EXPECT_EQ(profile.GetText(), QStringLiteral("/Własny/Rok budżetowy/Brak/Brak"));
    profile.SetEntry(QStringLiteral("FTPFolderW"));
    EXPECT_EQ(profile.GetText(), QStringLiteral("/gmina/Brak/Brak/Brak"));

    // An emptied folder field takes the stored folder back.
    frm.edExportDir->selectAll();
    QTest::keyClick(frm.edExportDir, Qt::Key_Backspace);
    EXPECT_EQ(frm.edExportDir->text(), params.ExportDir);

    frm.PageControl->setCurrentIndex(0);
    savePicture(frm, QStringLiteral("frmParams.png"));
    frm.PageControl->setCurrentIndex(2);
    savePicture(frm, QStringLiteral("frmParams_JST.png"));
    frm.accept();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// An operator who only reads the parameters (level 3): every switch, choice, folder and field
// shows and takes nothing, "Zapisz parametry" is not offered, another unit chosen in "Dane o JST"
// rewrites nothing; the switches, the scale and the unit's row read back as they were.
TEST(ParamsWindow, ReadOnlyTheWindowShowsAndSavesNothing)
{
    TestDatabase db;
    auto conn = db.connect();
    conn->execute(QStringLiteral("INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA) VALUES"
                                 " (21, '14', '65', '01', '1', '1', '000000021', 'Gmina Testowa')"));
    conn->execute(QStringLiteral("INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA) VALUES"
                                 " (22, '14', '65', '02', '2', '1', '000000022', 'Gmina Druga')"));
    conn->execute(QStringLiteral("UPDATE CONF SET PARNUM = 1 WHERE KOD = 'BlkMin'"));
    conn->execute(QStringLiteral("UPDATE CONF SET PARNUM = 0 WHERE KOD = 'WnZad'"));
    conn->commit();
    const auto stored = [&] {
        QStringList out;
        db::Statement q(*conn, QStringLiteral("SELECT KOD, PARNUM, PARSTR FROM CONF WHERE KOD IN ('BlkMin', 'WnZad', 'UsrCap',"
                                              " 'ZapHVO', 'UchTmp', 'HKlB') ORDER BY KOD"));
        q.execute();
        while (q.next()) out << q.value(0).toString().trimmed() + QLatin1Char('=') + q.value(1).toString() + q.value(2).toString();
        out << QStringLiteral("PARAMS:") + conn->scalar(QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(MAX(IDJST), -1) || ':' ||"
                                                                      " COALESCE(MAX(REGON), '-') FROM PARAMS")).toString();
        conn->commit();
        return out;
    };
    const QStringList before = stored();
    TDirectConf conf(*conn);
    const QString ini = db.dir() + QStringLiteral("/Tarvo.ini");
    TParamsPB params(ini, &conf, db.dir() + QLatin1Char('/'));
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    {
        TfrmParams frm(conf, params, nullptr, false);
        frm.show();
        hands::Activate(frm);
        EXPECT_TRUE(frm.cbBlkMin->isChecked());
        EXPECT_FALSE(frm.btnSave->isVisible());
        for (QCheckBox* box : {frm.cbBlkMin, frm.cbWnZad, frm.cbUsrCap, frm.cbZapHVO, frm.cbUchTmp}) {
            hands::Click(box);
            EXPECT_FALSE(box->isEnabled());
        }
        EXPECT_TRUE(frm.cbBlkMin->isChecked());
        EXPECT_FALSE(frm.cbWnZad->isChecked());
        hands::Click(frm.rgHKlB->button(4));
        EXPECT_FALSE(frm.rgHKlB->button(4)->isChecked());
        hands::ChooseTab(frm.PageControl, 1);
        EXPECT_TRUE(frm.edExportDir->isReadOnly());
        hands::ChooseTab(frm.PageControl, 2);
        hands::ClickRow(frm.GridJst, 1);
        for (ui::DBLineEdit* e : frm.findChildren<ui::DBLineEdit*>()) {
            if (!e->isVisible()) continue;
            hands::Click(e);
            QTest::keyClicks(e, QStringLiteral("9"));
            EXPECT_TRUE(e->isReadOnly());
        }
        frm.close();
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(), before);
}

class OperatorsWindow : public AdminFixture {
protected:
    void populate()
    {
        const int profile = addProfile(QStringLiteral("KSIEG"), rightsWith({bitOf("P_BJ"), bitOf("R_Zap")}), rightsWith({bitOf("P_BJ")}));
        rdb.conn().execute(QStringLiteral("UPDATE USER_ SET POSITION_ = 'Księgowość' WHERE ID = :ID"), {{QStringLiteral("ID"), profile}});
        rdb.addAccount(AccountSpec(QStringLiteral("KOWAL")).group(profile));
        rdb.addAccount(AccountSpec(QStringLiteral("NOWAK")).active(3));
        AddUnitType(rdb.conn(), QStringLiteral("SZ"), QStringLiteral("Szkoły"));
        AddUnit(rdb.conn(), {.kod = QStringLiteral("01"), .typ = QStringLiteral("SZ"), .nazwa = QStringLiteral("Szkoła Podstawowa nr 1")});
    }
};

TEST_F(OperatorsWindow, EditingLocksPagesAndClosingUntilItEnds)
{
    populate();
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Użytkownicy programu"));
    EXPECT_EQ(tabTexts(frm.PageControl), (QStringList{QStringLiteral("Użytkownicy"), QStringLiteral("Uprawnienia"),
                                                      QStringLiteral("Profile uprawnień"), QStringLiteral("Funkcje programu")}));
    savePicture(frm, QStringLiteral("frmUzytkownicy.png"));

    ASSERT_TRUE(dm->FindLogin(QStringLiteral("NOWAK")));
    EXPECT_EQ(frm.BtBlockUser->text(), QStringLiteral("Odblokuj"));
    EXPECT_FALSE(frm.btnPrint->isEnabled());

    ASSERT_TRUE(dm->FindLogin(QStringLiteral("KOWAL")));
    frm.PageControl->setCurrentIndex(1);
    EXPECT_TRUE(AdminFixture::gridValue(dm->memSSecMenuUser, "P_BJ", "WRITE"));
    savePicture(frm, QStringLiteral("frmUzytkownicy_uprawnienia.png"));

    frm.PageControl->setCurrentIndex(2);
    frm.GroupRights.edit->click();  // asks first; the scripted answer is yes
    ASSERT_FALSE(dialogs.texts().isEmpty());
    EXPECT_TRUE(dialogs.texts().last().startsWith(QStringLiteral("Edycja uprawnień grupy spowoduje zmianę")));
    EXPECT_EQ(frm.Editing(), TfrmUzytkownicy::TEditKind::Profile);
    EXPECT_TRUE(frm.GroupRights.save->isEnabled());
    EXPECT_FALSE(frm.btnClose->isEnabled());
    frm.PageControl->setCurrentIndex(0);
    EXPECT_EQ(frm.PageControl->currentIndex(), 2);
    frm.reject();
    EXPECT_TRUE(frm.isVisible());

    frm.GroupRights.discard->click();
    EXPECT_EQ(frm.Editing(), TfrmUzytkownicy::TEditKind::None);
    frm.PageControl->setCurrentIndex(0);
    EXPECT_EQ(frm.PageControl->currentIndex(), 0);
    frm.accept();
    EXPECT_FALSE(frm.isVisible());
}

// On a 1280 × 800 screen the history of an account shows every column with its caption whole
// inside the grid's width, "Poprzednia wartość" and "Uwagi" as well.
TEST_F(OperatorsWindow, TheHistoryOfAnAccountShowsEveryColumnWithinTheGrid)
{
    populate();
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("KOWAL")));
    hands::ChooseTab(frm.UserPages, frm.GridHist);
    QApplication::processEvents();
    const QAbstractItemModel* m = frm.GridHist->model();
    ASSERT_EQ(m->columnCount(), 5);
    EXPECT_EQ(ColumnsNotWhole(frm.GridHist), QStringList());
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Poprzednia wartość"));
    EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Uwagi"));
    frm.accept();
}

// "Edytuj uprawnienia" makes the rights grid editable: a tick is changed in place (F2, then "Tak"
// or "Nie"); the function's name is not edited, and before the edit nothing is.
TEST_F(OperatorsWindow, RightsAreChangedInTheGridWhileTheyAreEdited)
{
    populate();
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("KOWAL")));
    frm.PageControl->setCurrentIndex(1);
    ui::DataGrid* grid = frm.GridMenuRights;
    data::DataSet& mem = dm->memSSecMenuUser;
    ASSERT_TRUE(mem.Locate(QStringLiteral("KOD_POZ"), QStringLiteral("P_BJ")));
    const int row = mem.CurrentIndex();
    const auto editorOn = [&](const char* field) {
        const QModelIndex cell = grid->model()->index(row, grid->tableModel()->columnOfField(QLatin1String(field)));
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClick(grid, Qt::Key_F2);
        return grid->indexWidget(cell);
    };
    EXPECT_EQ(editorOn("WRITE"), nullptr) << "nothing is edited before \"Edytuj uprawnienia\"";
    frm.UserRights.edit->click();
    auto* box = qobject_cast<QComboBox*>(editorOn("WRITE"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("Tak"));
    QTest::keyClick(box, Qt::Key_Up);  // "Nie"
    EXPECT_EQ(box->currentText(), QStringLiteral("Nie"));
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor hands its choice over from the event loop
    EXPECT_FALSE(AdminFixture::gridValue(mem, "P_BJ", "WRITE"));
    EXPECT_EQ(editorOn("NAZWA"), nullptr);
    frm.UserRights.discard->click();
    frm.accept();
}

// Each save of the window is its own transaction, committed when it is done: another desk (a
// second attachment) reads it while the window is still open, and its sign-in would take it. An
// account's data, the user's function rights, the user's unit rights, a profile's rights (with its member), a state
// change and a password the administrator sets; then the window closes and nothing more changes.
TEST_F(OperatorsWindow, EachSaveIsCommittedWhenItIsDoneWhileTheWindowStaysOpen)
{
    populate();
    const int kowal = rdb.conn().scalar(QStringLiteral("SELECT ID FROM USER_ WHERE USERID = 'KOWAL'")).toInt();
    const int nowak = rdb.conn().scalar(QStringLiteral("SELECT ID FROM USER_ WHERE USERID = 'NOWAK'")).toInt();
    const int unit = rdb.conn().scalar(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = '01'")).toInt();
    rdb.conn().commit();
    // What another desk reads now: the effective level of a right of an account, a value.
    const auto levelElsewhere = [&](const char* code, int account) {
        const std::unique_ptr<db::Connection> desk = rdb.secondAttachment();
        core::TRights deskRights(*desk);
        return deskRights.GetRightLevel(QLatin1String(code), account);
    };
    const auto valueElsewhere = [&](const QString& sql, const QVariantMap& params) {
        const std::unique_ptr<db::Connection> desk = rdb.secondAttachment();
        return desk->scalar(sql, params);
    };
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    hands::Activate(frm);
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("KOWAL")));
    // The account's surname typed and "Zapisz".
    hands::ChooseTab(frm.UserPages, 1);  // "Dane użytkownika"
    ui::DBLineEdit* surname = nullptr;
    for (QLineEdit* line : frm.findChildren<QLineEdit*>())
        if (auto* e = dynamic_cast<ui::DBLineEdit*>(line); e && e->link().field() && e->link().field()->FieldName() == QLatin1String("NAZWISKO"))
            surname = e;
    ASSERT_NE(surname, nullptr);
    hands::TypeInto(surname, QStringLiteral("Kowalski-Nowak"));
    hands::Click(frm.btnPost);
    EXPECT_EQ(valueElsewhere(QStringLiteral("SELECT NAZWISKO FROM USER_ WHERE ID = :U"), {{QStringLiteral("U"), kowal}}).toString().trimmed(),
              QStringLiteral("Kowalski-Nowak"));
    hands::ChooseTab(frm.PageControl, 1);
    // "Funkcje": P_BJ taken down to read only.
    ASSERT_EQ(levelElsewhere("P_BJ", kowal), core::rlReadWrite);
    hands::Click(frm.UserRights.edit);
    data::DataSet& grid = dm->memSSecMenuUser;
    ASSERT_TRUE(grid.Locate(QStringLiteral("KOD_POZ"), QStringLiteral("P_BJ")));
    const QModelIndex cell = frm.GridMenuRights->model()->index(grid.CurrentIndex(), frm.GridMenuRights->tableModel()->columnOfField(QStringLiteral("WRITE")));
    frm.GridMenuRights->setFocus();
    frm.GridMenuRights->setCurrentIndex(cell);
    QTest::keyClick(frm.GridMenuRights, Qt::Key_F2);
    auto* box = qobject_cast<QComboBox*>(frm.GridMenuRights->indexWidget(cell));
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Up);  // "Nie"
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    hands::Click(frm.UserRights.save);
    EXPECT_EQ(frm.Editing(), TfrmUzytkownicy::TEditKind::None) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(levelElsewhere("P_BJ", kowal), core::rlRead);
    // "Jednostki": every unit read only.
    hands::ChooseTab(frm.RightsPages, 1);
    hands::Click(frm.UnitRights.edit);
    hands::Click(frm.BtSelectRead);
    hands::Click(frm.UnitRights.save);
    EXPECT_EQ(valueElsewhere(QStringLiteral("SELECT COUNT(*) FROM S_SEC_R WHERE USERID = :U AND TYP = 1 AND ID_POZ = :J AND HIST = 0"),
                             {{QStringLiteral("U"), kowal}, {QStringLiteral("J"), unit}})
                  .toInt(),
              1);
    // "Profile uprawnień": the profile takes R_Zap's write; its member follows.
    hands::ChooseTab(frm.PageControl, 2);
    ASSERT_TRUE(dm->qryUserGrp.Locate(QStringLiteral("USERID"), QStringLiteral("KSIEG")));
    hands::ClickRow(frm.GridGrp, dm->qryUserGrp.CurrentIndex());
    ASSERT_EQ(dm->qryUserGrp.FieldByName(QStringLiteral("USERID")).AsString().trimmed(), QStringLiteral("KSIEG"));
    ASSERT_EQ(levelElsewhere("R_Zap", kowal), core::rlRead);
    dialogs.answer(ui::Button::Yes);
    hands::Click(frm.GroupRights.edit);
    ASSERT_EQ(frm.Editing(), TfrmUzytkownicy::TEditKind::Profile);
    tick(dm->memSSecMenuGrp, "R_Zap", "WRITE", true);
    hands::Click(frm.GroupRights.save);
    EXPECT_EQ(frm.Editing(), TfrmUzytkownicy::TEditKind::None) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(levelElsewhere("R_Zap", kowal), core::rlReadWrite);
    // An account unblocked.
    hands::ChooseTab(frm.PageControl, 0);
    ASSERT_TRUE(dm->FindLogin(QStringLiteral("NOWAK")));
    ASSERT_EQ(frm.BtBlockUser->text(), QStringLiteral("Odblokuj"));
    hands::Click(frm.BtBlockUser);
    EXPECT_EQ(valueElsewhere(QStringLiteral("SELECT ISACTIVE FROM USER_ WHERE ID = :U"), {{QStringLiteral("U"), nowak}}).toInt(), 1);
    // A password set for the account: stored, to be changed at its first sign-in.
    const QString before = valueElsewhere(QStringLiteral("SELECT PAS FROM USER_ WHERE ID = :U"), {{QStringLiteral("U"), nowak}}).toString();
    passAnswers = {{QStringLiteral("ADMIN"), adminPassword()}, {QStringLiteral("Nowe.Haslo7"), QStringLiteral("Nowe.Haslo7")}};
    hands::Click(frm.btnHaslo);
    EXPECT_TRUE(passAnswers.empty());
    EXPECT_NE(valueElsewhere(QStringLiteral("SELECT PAS FROM USER_ WHERE ID = :U"), {{QStringLiteral("U"), nowak}}).toString(), before);
    EXPECT_EQ(valueElsewhere(QStringLiteral("SELECT PASS_HASH FROM USER_ WHERE ID = :U"), {{QStringLiteral("U"), nowak}}).toInt(),
              int(core::phArgon2idMustChange));
    frm.accept();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(levelElsewhere("P_BJ", kowal), core::rlRead);
    EXPECT_EQ(levelElsewhere("R_Zap", kowal), core::rlReadWrite);
}

TEST_F(OperatorsWindow, WithoutTheOperatorsWriteNothingWritesIsOffered)
{
    populate();
    rdb.setRights(adminId, rightsWith({bitOf("P_Oper")}), rightsWith({}));
    rights.OpenUserRights(adminId);
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    for (QWidget* w : std::initializer_list<QWidget*>{frm.btnNew, frm.btnHaslo, frm.BtDeleteUser, frm.UserRights.panel,
                                                      frm.UnitRights.panel, frm.GroupRights.panel, frm.BitBtnEditGrp})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    frm.accept();
}

int rowOf(ui::DataGrid* grid, const QString& login);

// The edit of the window bound to `field` of `ds`.
ui::DBLineEdit* boundEdit(QWidget& w, const data::DataSet& ds, const char* field)
{
    for (ui::DBLineEdit* e : w.findChildren<ui::DBLineEdit*>())
        if (e->link().dataSet() == &ds && e->link().field() && e->link().field()->FieldName() == QLatin1String(field)) return e;
    ADD_FAILURE() << "no edit of " << field;
    return nullptr;
}

// The edit of the profile page bound to `field` of the profile list.
ui::DBLineEdit* profileEdit(TfrmUzytkownicy& w, TdtmUzytkownicy& dm, const char* field) { return boundEdit(w, dm.qryUserGrp, field); }

// A view-only operator types into a profile's "Nazwa": the field takes nothing and says nothing;
// the profile reads back as it was.
TEST_F(OperatorsWindow, AViewOnlyOperatorTypesNothingIntoAProfile)
{
    populate();
    rdb.setRights(adminId, rightsWith({bitOf("P_Oper")}), rightsWith({}));
    rights.OpenUserRights(adminId);
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    hands::Activate(frm);
    hands::ChooseTab(frm.PageControl, 2);
    ui::DBLineEdit* name = profileEdit(frm, *dm, "POSITION_");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isReadOnly());
    hands::Click(name);
    QTest::keyClicks(name, QStringLiteral("Zmiana"));
    QTest::keyClick(name, Qt::Key_Tab);
    frm.accept();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rdb.column(QStringLiteral("KSIEG"), QStringLiteral("POSITION_")).toString().trimmed(), QStringLiteral("Księgowość"));
}

// The unit shortcuts belong to a rights edit: once "Zapisz zmiany" ended one they are off and a
// click on them changes no unit's ticks, so the next edit saved stores nothing; inside an edit they
// tick every unit, and "Porzuć zmiany" shows the database again.
TEST_F(OperatorsWindow, TheUnitShortcutsWorkOnlyInsideAnEdit)
{
    populate();
    const int kowal = rdb.column(QStringLiteral("KOWAL"), QStringLiteral("ID")).toInt();
    const QString unitRows = QStringLiteral("SELECT COUNT(*) FROM S_SEC_R WHERE USERID = :U AND TYP = 1");
    const int before = count(unitRows, {{QStringLiteral("U"), kowal}});
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    hands::Activate(frm);
    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("KOWAL")));
    hands::ChooseTab(frm.PageControl, 1);
    ASSERT_TRUE(frm.RightsPages->isTabVisible(1));
    hands::ChooseTab(frm.RightsPages, 1);
    const auto ticked = [&] {
        int n = 0;
        for (int r = 0; r < dm->memSSecJB.RecordCount(); ++r)
            n += dm->memSSecJB.ValueAt(r, dm->memSSecJB.FieldByName(QStringLiteral("READ")).Index()).toBool() ? 1 : 0;
        return n;
    };
    ASSERT_EQ(ticked(), 0);
    for (QPushButton* b : {frm.BtSelectNone, frm.BtSelectRead, frm.BtSelectRW, frm.BtSetSelection}) EXPECT_FALSE(b->isEnabled());
    // Inside an edit the shortcut ticks every unit; discarded, the grid shows the database.
    hands::Click(frm.UnitRights.edit);
    ASSERT_TRUE(frm.BtSelectRW->isEnabled());
    hands::Click(frm.BtSelectRW);
    EXPECT_EQ(ticked(), dm->memSSecJB.RecordCount());
    hands::Click(frm.UnitRights.discard);
    EXPECT_EQ(ticked(), 0);
    // An edit saved unchanged; the shortcuts after it change nothing.
    hands::Click(frm.UnitRights.edit);
    hands::Click(frm.UnitRights.save);
    ASSERT_EQ(frm.Editing(), TfrmUzytkownicy::TEditKind::None);
    for (QPushButton* b : {frm.BtSelectNone, frm.BtSelectRead, frm.BtSelectRW, frm.BtSetSelection}) {
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        hands::Click(b);
    }
    EXPECT_EQ(ticked(), 0);
    hands::Click(frm.UnitRights.edit);
    hands::Click(frm.UnitRights.save);
    frm.accept();
    EXPECT_EQ(count(unitRows, {{QStringLiteral("U"), kowal}}), before);
}

// During a profile's rights edit the profile list, its fields and its commands wait: "Nowa grupa",
// "Zapisz" and "Usuń grupę" are off. Outside an edit "Usuń grupę" asks, "Nie" the default: Enter
// deletes nothing, "Tak" deletes the profile.
TEST_F(OperatorsWindow, AProfilesCommandsWaitForItsEditAndADeleteAsks)
{
    populate();
    const int empty = addProfile(QStringLiteral("PUSTA"), rightsWith({}), rightsWith({}));
    const QString profiles = QStringLiteral("SELECT COUNT(*) FROM USER_ WHERE ID = :P");
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    hands::Activate(frm);
    hands::ChooseTab(frm.PageControl, 2);
    hands::ClickRow(frm.GridGrp, rowOf(frm.GridGrp, QStringLiteral("PUSTA")));
    ASSERT_EQ(dm->qryUserGrp.FieldByName(QStringLiteral("ID")).AsInteger(), empty);
    dialogs.answer(ui::Button::Yes);
    hands::Click(frm.GroupRights.edit);
    ASSERT_EQ(frm.Editing(), TfrmUzytkownicy::TEditKind::Profile);
    for (QWidget* w : std::initializer_list<QWidget*>{frm.btnNewGrp, frm.btnPostGrp, frm.btnDeleteGrp, frm.GridGrp})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(profileEdit(frm, *dm, "POSITION_")->isReadOnly());
    hands::Click(frm.btnDeleteGrp);
    EXPECT_EQ(count(profiles, {{QStringLiteral("P"), empty}}), 1);
    hands::Click(frm.GroupRights.discard);
    ASSERT_TRUE(frm.btnDeleteGrp->isEnabled());
    dialogs.clear();
    dialogs.pressEnter();
    hands::Click(frm.btnDeleteGrp);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown().front().text, kDeleteProfileQuestion);
    EXPECT_EQ(dialogs.shown().front().defaultButton, ui::Button::No);
    EXPECT_EQ(count(profiles, {{QStringLiteral("P"), empty}}), 1);
    dialogs.answer(ui::Button::Yes);
    hands::Click(frm.btnDeleteGrp);
    frm.accept();
    EXPECT_EQ(count(profiles, {{QStringLiteral("P"), empty}}), 0);
}

// The row of the account list that shows `login`; -1 when none does.
int rowOf(ui::DataGrid* grid, const QString& login)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 0).data().toString().trimmed() == login) return r;
    return -1;
}

// The edit of the account page bound to `field` of the account list.
ui::DBLineEdit* editOf(TfrmUzytkownicy& w, TdtmUzytkownicy& dm, const char* field) { return boundEdit(w, dm.qryUsers, field); }

// A password set in this window is handed out only while it is in memory: "Drukuj hasło ..." and
// "Wyślij hasło ..." go on right after a new account is saved (its random first password) and
// after "Zmień hasło ..."; the sheet and the mail hold the very password whose digest is stored;
// both go off for good once the list has moved to another account.
TEST_F(OperatorsWindow, APasswordJustSetIsPrintedAndMailedUntilTheListMoves)
{
    populate();
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    hands::Activate(frm);
    QTemporaryDir out;
    const auto askBefore = report::ReportPreview::askPdfPath;
    report::ReportPreview::askPdfPath = [&](QWidget*, const QString&) { return out.filePath(QStringLiteral("haslo.pdf")); };
    struct Restore {
        std::function<QString(QWidget*, const QString&)> ask;
        ~Restore() { report::ReportPreview::askPdfPath = ask; }
    } restore{askBefore};
    const auto handedOut = [&](bool on) {
        EXPECT_EQ(frm.btnPrint->isEnabled(), on);
        EXPECT_EQ(frm.btnSend->isEnabled(), on);
    };
    // "Drukuj hasło ...": the sheet written to PDF from its preview.
    const auto printed = [&] {
        bool previewed = false;
        WhenModalReady<report::ReportPreview>([&](report::ReportPreview& p) {
            previewed = true;
            p.pdfButton()->click();
            p.reject();
        });
        hands::Click(frm.btnPrint);
        EXPECT_TRUE(previewed);
        return PdfText(out.filePath(QStringLiteral("haslo.pdf")));
    };
    // "Wyślij hasło ...": the password the mail carries.
    const auto mailedPassword = [&] {
        const size_t before = mailed.size();
        hands::Click(frm.btnSend);
        EXPECT_EQ(mailed.size(), before + 1);
        if (mailed.size() != before + 1) return QString();
        return QUrlQuery(mailed.back()).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).section(QStringLiteral("Hasło: "), 1);
    };

    // A new account typed in and saved.
    hands::Click(frm.btnNew);
    hands::TypeInto(editOf(frm, *dm, "USERID"), QStringLiteral("ZIELIN"));
    hands::ChooseTab(frm.UserPages, 1);
    hands::TypeInto(editOf(frm, *dm, "IMIE"), QStringLiteral("Ewa"));
    hands::TypeInto(editOf(frm, *dm, "NAZWISKO"), QStringLiteral("Zielinska"));
    hands::TypeInto(editOf(frm, *dm, "CONTACT"), QStringLiteral("ewa@gmina.pl"));
    hands::Click(frm.btnPost);
    ASSERT_EQ(rdb.column(QStringLiteral("ZIELIN"), QStringLiteral("ISACTIVE")).toInt(), -1);
    handedOut(true);
    const QString first = mailedPassword();
    EXPECT_EQ(first.size(), 10);
    EXPECT_TRUE(PasswordMatches(first, rdb.column(QStringLiteral("ZIELIN"), QStringLiteral("PAS")).toString(), phArgon2idMustChange));
    const QString sheet = printed();
    EXPECT_TRUE(sheet.contains(QStringLiteral("ZIELIN"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(first)) << sheet.toStdString();

    // Another account: the password is gone, also when the list comes back to its account.
    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("KOWAL")));
    ASSERT_EQ(dm->qryUsers.FieldByName(QStringLiteral("USERID")).AsString().trimmed(), QStringLiteral("KOWAL"));
    handedOut(false);
    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("ZIELIN")));
    handedOut(false);

    // "Zmień hasło ..." on KOWAL: the administrator's own password, then the new one twice.
    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("KOWAL")));
    const QString fresh = QStringLiteral("Nowe.Haslo7");
    passAnswers = {{QStringLiteral("ADMIN"), adminPassword()}, {fresh, fresh}};
    hands::Click(frm.btnHaslo);
    EXPECT_TRUE(passAnswers.empty());
    ASSERT_EQ(dm->qryUsers.FieldByName(QStringLiteral("USERID")).AsString().trimmed(), QStringLiteral("KOWAL"));
    handedOut(true);
    EXPECT_EQ(mailedPassword(), fresh);
    EXPECT_TRUE(PasswordMatches(fresh, rdb.column(QStringLiteral("KOWAL"), QStringLiteral("PAS")).toString(), phArgon2idMustChange));
    EXPECT_TRUE(printed().contains(fresh));
    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("NOWAK")));
    handedOut(false);
    frm.accept();
}

// "Dane konta": the dates the program keeps ("Ostatnia zmiana hasła", "Stworzone w dniu",
// "Ostatnio zmienione w dniu") stand in the program's date editor, read-only: keys typed there
// change nothing and say nothing, and the account stays as stored.
TEST_F(OperatorsWindow, TheDatesTheProgramKeepsAreShownAndTakeNoKeys)
{
    populate();
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    hands::Activate(frm);
    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("KOWAL")));
    ASSERT_EQ(dm->qryUsers.FieldByName(QStringLiteral("USERID")).AsString().trimmed(), QStringLiteral("KOWAL"));
    hands::ChooseTab(frm.UserPages, 0);
    const QDate lastChange = rdb.column(QStringLiteral("KOWAL"), QStringLiteral("LAST_PASS_CH")).toDate();
    ASSERT_TRUE(lastChange.isValid());
    for (const char* name : {"edLastPassCh", "edCrDate", "edOpDate"}) {
        SCOPED_TRACE(name);
        auto* e = frm.findChild<ui::DBDateEdit*>(QLatin1String(name));
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->isReadOnly());
        if (QLatin1String(name) == QLatin1String("edLastPassCh")) EXPECT_EQ(e->date(), lastChange);
        hands::Click(e);
        hands::KeyClicks(e, QStringLiteral("31122026"));
        EXPECT_EQ(dm->qryUsers.State(), data::DataSetState::Browse);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(rdb.column(QStringLiteral("KOWAL"), QStringLiteral("LAST_PASS_CH")).toDate(), lastChange);
    frm.accept();
}

// In the function-rights grids a cell its entry's kind does not use is empty and read-only, also
// while the rights are edited: no key opens an editor on it and nothing is stored for it; the
// cells the kind uses are edited as before.
TEST_F(OperatorsWindow, CellsAnEntryDoesNotUseStayEmptyAndReadOnly)
{
    populate();
    const int kowal = rdb.column(QStringLiteral("KOWAL"), QStringLiteral("ID")).toInt();
    // KOWAL's effective level of every function, as the database gives it.
    const auto levels = [&] {
        std::vector<int> out;
        for (const SecMenuEntry& e : RightsCatalogue()) out.push_back(int(rights.GetRightLevel(QLatin1String(e.kodPoz), kowal)));
        return out;
    };
    const std::vector<int> before = levels();
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    hands::Activate(frm);
    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("KOWAL")));
    hands::ChooseTab(frm.PageControl, 1);
    hands::Click(frm.UserRights.edit);
    ui::DataGrid* grid = frm.GridMenuRights;
    data::DataSet& mem = dm->memSSecMenuUser;
    struct Case {
        const char* code;  // of kind: P_BJ read/write, P_BJn and P_HO yes/no, Plan_0 a group
        const char* field;
        bool used;
    };
    const Case cases[] = {
        {"P_BJ", "RIGHTS", false}, {"P_BJ", "READ", true},    {"P_BJ", "WRITE", true},  {"P_BJn", "READ", false},
        {"P_BJn", "WRITE", false}, {"P_BJn", "RIGHTS", true}, {"P_HO", "WRITE", false}, {"Plan_0", "RIGHTS", false},
        {"Plan_0", "READ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.field);
        ASSERT_TRUE(mem.Locate(QStringLiteral("KOD_POZ"), QString::fromLatin1(c.code)));
        const int row = mem.CurrentIndex();
        const QModelIndex cell = grid->model()->index(row, grid->tableModel()->columnOfField(QLatin1String(c.field)));
        EXPECT_EQ(mem.FieldByName(QLatin1String(c.field)).IsNull(), !c.used);
        if (!c.used) {
            EXPECT_TRUE(cell.data().toString().isEmpty()) << cell.data().toString().toStdString();
        }
        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_T}) {
            grid->setFocus();
            hands::ClickRow(grid, row, cell.column());
            QTest::keyClick(grid, key);
            QWidget* editor = grid->indexWidget(cell);
            EXPECT_EQ(editor != nullptr, c.used);
            if (editor) QTest::keyClick(editor, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(mem.FieldByName(QLatin1String(c.field)).IsNull(), !c.used);
    }
    hands::Click(frm.UserRights.save);
    EXPECT_EQ(frm.Editing(), TfrmUzytkownicy::TEditKind::None);
    EXPECT_EQ(levels(), before);
    frm.accept();
}

}  // namespace

// "Kod REGON" on "Dane o JST": a REGON that is not 9 or 14 digits is refused by "Zapisz parametry"
// and by closing, with its message, and nothing is stored (neither the row nor the scale); an empty
// REGON and one of 9 or 14 digits are stored.
TEST(ParamsWindow, AMalformedRegonIsRefusedAndNothingIsStored)
{
    TestDatabase db;
    auto conn = db.connect();
    conn->execute(QStringLiteral("INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA) VALUES"
                                 " (21, '14', '65', '01', '1', '1', '000000021', 'Gmina Testowa')"));
    conn->execute(QStringLiteral("INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, REGON, NAZWA) VALUES"
                                 " (22, '14', '65', '02', '2', '1', '000000022', 'Gmina Druga')"));
    conn->commit();
    const auto stored = [&] {
        const QVariant v = conn->scalar(QStringLiteral("SELECT COALESCE(MAX(REGON), '-') || ':' || (SELECT COALESCE(MAX(PARNUM), -1)"
                                                       " FROM CONF WHERE KOD = 'HKlB') FROM PARAMS"));
        conn->commit();
        return v.toString();
    };
    TDirectConf conf(*conn);
    TParamsPB params(db.dir() + QStringLiteral("/Tarvo.ini"), &conf, db.dir() + QLatin1Char('/'));
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    const QString refused = QStringLiteral("Kod REGON musi składać się z 9 lub 14 cyfr!");
    TfrmParams frm(conf, params);
    frm.show();
    hands::Activate(frm);
    hands::ChooseTab(frm.PageControl, 2);
    hands::ClickRow(frm.GridJst, 1);
    const QString before = stored();
    ASSERT_TRUE(before.startsWith(QStringLiteral("000000022:"))) << before.toStdString();
    auto typeRegon = [&](const QString& text) {
        hands::Click(frm.edRegon);
        frm.edRegon->selectAll();
        QTest::keyClick(frm.edRegon, Qt::Key_Backspace);
        QTest::keyClicks(frm.edRegon, text);
    };
    for (const QString& typed : {QStringLiteral("12AB"), QStringLiteral("12345678"), QStringLiteral("1234567890"),
                                 QStringLiteral("12345678901 23")}) {
        SCOPED_TRACE(typed.toStdString());
        typeRegon(typed);
        hands::ChooseTab(frm.PageControl, 0);
        hands::Click(frm.rgHKlB->button(3));
        dialogs.clear();
        hands::Click(frm.btnSave);
        EXPECT_EQ(dialogs.texts(), QStringList{refused});
        EXPECT_EQ(stored(), before);
        hands::ChooseTab(frm.PageControl, 2);
        EXPECT_EQ(frm.edRegon->text(), typed);
    }
    // Closing with it refused too: the window stays.
    dialogs.clear();
    frm.close();
    EXPECT_EQ(dialogs.texts(), QStringList{refused});
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(stored(), before);

    for (const QString& typed : {QStringLiteral("12345678901234"), QString(), QStringLiteral("123456789")}) {
        SCOPED_TRACE(typed.toStdString());
        typeRegon(typed);
        dialogs.clear();
        hands::Click(frm.btnSave);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(stored(), typed + QStringLiteral(":3"));
    }
    frm.close();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// The administrator on his own account: "Usuń", "Czasowo zablokuj" and the state list's
// "nieaktywne" are each refused with their message and his account stays active, so that he (and
// with him "Operatorzy") can still sign in. Another account is deactivated or blocked only after a
// question whose Enter answers "Nie"; "Tak" stores the new state with its history row.
TEST_F(OperatorsWindow, TheSignedInAccountIsNeitherDeletedNorBlockedAndOthersAreAskedFirst)
{
    populate();
    const auto state = [&](const char* login) { return rdb.column(QString::fromLatin1(login), QStringLiteral("ISACTIVE")).toInt(); };
    const QString history = QStringLiteral("SELECT COUNT(*) FROM USER_HIST h JOIN USER_ u ON u.ID = h.USER_ID WHERE u.USERID = :L");
    const auto historyOf = [&](const char* login) { return count(history, {{QStringLiteral("L"), QString::fromLatin1(login)}}); };
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    hands::Activate(frm);

    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("ADMIN")));
    ASSERT_EQ(dm->CurrentAccountId(), adminId);
    const struct {
        QPushButton* button;
        QString refusal;
    } own[] = {{frm.BtDeleteUser, kOwnAccountDeleteRefused}, {frm.BtBlockUser, kOwnAccountBlockRefused}};
    for (const auto& o : own) {
        SCOPED_TRACE(o.button->text().toStdString());
        dialogs.clear();
        hands::TypeInto(frm.edNote, QStringLiteral("koniec pracy"));
        hands::Click(o.button);
        EXPECT_EQ(dialogs.texts(), QStringList{o.refusal});
        EXPECT_EQ(state("ADMIN"), 1);
    }
    // The state list, one step up from "aktywne" to "nieaktywne".
    dialogs.clear();
    hands::ChooseTab(frm.UserPages, 0);
    frm.cbState->setFocus();
    QTest::keyClick(frm.cbState, Qt::Key_Up);
    EXPECT_EQ(dialogs.texts(), QStringList{kOwnAccountStateRefused});
    EXPECT_EQ(frm.cbState->currentData().toInt(), 1) << "the list does not show the stored state again";
    EXPECT_EQ(state("ADMIN"), 1);

    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("KOWAL")));
    for (QPushButton* b : {frm.BtDeleteUser, frm.BtBlockUser}) {
        SCOPED_TRACE(b->text().toStdString());
        dialogs.clear();
        dialogs.pressEnter();
        hands::Click(b);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().defaultButton, ui::Button::No);
        EXPECT_TRUE(dialogs.shown().front().text.contains(QStringLiteral("KOWAL"))) << dialogs.shown().front().text.toStdString();
        EXPECT_EQ(state("KOWAL"), 1);
    }
    dialogs.clear();
    dialogs.answer(ui::Button::Yes);
    hands::Click(frm.BtBlockUser);
    EXPECT_EQ(dialogs.texts(), QStringList{kBlockAccountQuestion.arg(QStringLiteral("KOWAL"))});
    frm.accept();

    EXPECT_EQ(state("ADMIN"), 1);
    EXPECT_EQ(historyOf("ADMIN"), 0);
    EXPECT_EQ(state("KOWAL"), 3);
    EXPECT_EQ(historyOf("KOWAL"), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_HIST h JOIN USER_ u ON u.ID = h.USER_ID"
                                   " WHERE u.USERID = 'KOWAL' AND h.LAST_VALUE = 'aktywne' AND h.OPERATOR = :A"),
                    {{QStringLiteral("A"), adminId}}),
              1);
}

// "Katalogi" → "Katalog eksportu": a folder that cannot be made (a file stands where its parent
// would be), or that stands but takes no file, is refused by "Zapisz parametry" with a message
// naming the field and the folder; the program INI keeps the folder it held, the field keeps the
// typed text. Closing ("Zamknij", Escape) says the same and offers to drop it: "Nie" stays on it,
// "Tak" closes with the folder held before, in use and stored. A folder that can be made is made
// and stored.
TEST(ParamsWindow, AFolderThatCannotBeMadeIsRefused)
{
    TestDatabase db;
    auto conn = db.connect();
    TDirectConf conf(*conn);
    const QString ini = db.dir() + QStringLiteral("/Tarvo.ini");
    TParamsPB params(ini, &conf, db.dir() + QLatin1Char('/'));
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    QTemporaryDir place;
    QFile blocker(place.filePath(QStringLiteral("plik")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = place.filePath(QStringLiteral("plik/Eksport"));
    const QString possible = place.filePath(QStringLiteral("nowy/Eksport"));
    // The folder as the INI file holds it, read by the test from the file's lines.
    const auto storedFolder = [&] {
        QFile f(ini);
        if (!f.open(QIODevice::ReadOnly)) return QString();
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QStringLiteral("ExportDir="))) return line.trimmed().mid(10);
        return QString();
    };
    TfrmParams frm(conf, params);
    frm.show();
    hands::Activate(frm);
    const QString before = storedFolder();
    ASSERT_FALSE(before.isEmpty());
    hands::ChooseTab(frm.PageControl, 1);
    hands::ChooseTab(frm.LocalPages, 0);
    hands::TypeInto(frm.edExportDir, impossible);
    const QString refused = QStringLiteral("Katalog eksportu: nie można utworzyć katalogu \"%1\".").arg(impossible);
    dialogs.clear();
    hands::Click(frm.btnSave);
    EXPECT_EQ(dialogs.texts(), QStringList{refused});
    EXPECT_EQ(storedFolder(), before);
    EXPECT_EQ(frm.edExportDir->text(), impossible);
    EXPECT_EQ(QApplication::focusWidget(), frm.edExportDir);
    // Closing by Escape or "Zamknij", the question answered.
    const auto closeAnswering = [&](bool escape, ui::Button answer) {
        dialogs.clear();
        dialogs.answer(answer);
        if (escape)
            QTest::keyClick(frm.edExportDir, Qt::Key_Escape);
        else
            hands::Click(frm.btnClose);
    };
    // Closing ("Zamknij", Escape) says why and offers to drop the folder; "Nie" keeps the window
    // open on the folder typed, selected.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Zamknij");
        closeAnswering(escape, ui::Button::No);
        EXPECT_EQ(dialogs.texts(), QStringList{kDropRefusedFolderQuestion.arg(refused)});
        EXPECT_TRUE(frm.isVisible());
        EXPECT_EQ(frm.edExportDir->text(), impossible);
        EXPECT_EQ(QApplication::focusWidget(), frm.edExportDir);
        EXPECT_EQ(frm.edExportDir->selectedText(), impossible);
        EXPECT_EQ(storedFolder(), before);
    }

    // A folder that stands but takes no file (a system folder, refused to the administrator too) is
    // refused by the same paths, naming it.
    const QString readOnly = QStringLiteral("/proc");
    ASSERT_TRUE(QFileInfo(readOnly).isDir());
    hands::TypeInto(frm.edExportDir, readOnly);
    const QString notWritable = QStringLiteral("Katalog eksportu: program nie może zapisywać plików w katalogu \"%1\".").arg(readOnly);
    dialogs.clear();
    hands::Click(frm.btnSave);
    EXPECT_EQ(dialogs.texts(), QStringList{notWritable});
    EXPECT_EQ(storedFolder(), before);
    EXPECT_EQ(frm.edExportDir->text(), readOnly);
    // "Tak": the window closes without it; the INI and the program keep the folder held before.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Zamknij");
        if (escape) {
            frm.show();
            hands::Activate(frm);
            hands::ChooseTab(frm.PageControl, 1);
            hands::ChooseTab(frm.LocalPages, 0);
            ASSERT_EQ(frm.edExportDir->text(), before);
            hands::TypeInto(frm.edExportDir, readOnly);
        }
        closeAnswering(escape, ui::Button::Yes);
        EXPECT_EQ(dialogs.texts(), QStringList{kDropRefusedFolderQuestion.arg(notWritable)});
        EXPECT_FALSE(frm.isVisible());
        EXPECT_EQ(storedFolder(), before);
        EXPECT_EQ(params.ExportDir, before) << "the refused folder stayed in use";
        EXPECT_EQ(frm.edExportDir->text(), before);
    }

    frm.show();
    hands::Activate(frm);
    hands::ChooseTab(frm.PageControl, 1);
    hands::ChooseTab(frm.LocalPages, 0);
    hands::TypeInto(frm.edExportDir, possible);
    dialogs.clear();
    hands::Click(frm.btnSave);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedFolder(), possible);
    EXPECT_TRUE(QFileInfo(possible).isDir());
    frm.close();
    EXPECT_FALSE(frm.isVisible());
}

// An account blocked and unblocked through the band with a note each time: "Historia zmian" shows
// both rows with every value whole, the previous state ("czasowo zablokowane") and the note among
// them, within the grid's width at the window's size on a 1280 × 800 screen; the rows are those
// stored.
TEST_F(OperatorsWindow, AnAccountsHistoryShowsItsStatesAndNotesWhole)
{
    populate();
    const QString note1 = QStringLiteral("urlop do końca miesiąca");
    const QString note2 = QStringLiteral("powrót z urlopu");
    auto dm = module();
    TfrmUzytkownicy frm(*dm);
    frm.show();
    hands::Activate(frm);
    hands::ClickRow(frm.GridU, rowOf(frm.GridU, QStringLiteral("KOWAL")));
    // "Czasowo zablokuj" asks first; "Odblokuj" does not.
    dialogs.answer(ui::Button::Yes);
    for (const QString& note : {note1, note2}) {
        hands::Click(frm.edNote);
        frm.edNote->selectAll();
        hands::KeyClicks(frm.edNote, note);
        hands::Click(frm.BtBlockUser);
    }
    EXPECT_EQ(dialogs.texts(), QStringList{kBlockAccountQuestion.arg(QStringLiteral("KOWAL"))});
    hands::ChooseTab(frm.UserPages, frm.GridHist);
    hands::Settle();
    const QStringList faults = WindowFaults(&frm);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    QTableView* grid = frm.GridHist;
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(ColumnsNotWhole(grid), QStringList());
    QHeaderView* header = grid->horizontalHeader();
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString shown = grid->model()->index(r, c).data().toString();
            const int end = header->sectionViewportPosition(c) + grid->fontMetrics().horizontalAdvance(shown) + 6;
            EXPECT_LE(end, std::min(header->sectionViewportPosition(c) + header->sectionSize(c), grid->viewport()->width()))
                << shown.toStdString() << " is cut";
        }
    frm.accept();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_HIST h JOIN USER_ u ON u.ID = h.USER_ID WHERE u.USERID = 'KOWAL'"
                                   " AND ((h.LAST_VALUE = 'aktywne' AND h.NOTE = :N1) OR (h.LAST_VALUE = 'czasowo zablokowane'"
                                   " AND h.NOTE = :N2))"),
                    {{QStringLiteral("N1"), note1}, {QStringLiteral("N2"), note2}}),
              2);
}
