/*
 * Opens the database, keeps the chosen budget year and feeds the main window's lists. The
 * constructor prepares the datasets, Connect opens and upgrades the database before it opens them,
 * and CreateMainDataModule runs both and turns a failure into a fatal stop. The year lives in two
 * places that SetYear moves together: the current row of qryLata, the master of both resolution
 * lists, and the row of memMain, which CurrentYear reads. ExecSql and ExecSqlScript re-read
 * tblConf when their text writes CONF. Changes in the resolution list reach the window through
 * OnUchwalyChanged.
 */
#include "core/mainwindow/dmMain.h"

#include "core/ErrorLog.h"
#include "core/Profile.h"
#include "core/upgrade/SchemaUpgrade.h"
#include "core/SqlRoutines.h"
#include "platform/data/DataError.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QRegularExpression>

namespace tarvo::core {

using data::FieldDef;
using data::FieldType;

namespace {

// The accounts without their password digests: nothing of a password stays in memory for the
// session. The column list comes from the schema, which the upgrade may have widened.
QString userTableSql(db::Connection& conn)
{
    QStringList columns;
    for (const QString& name : conn.columnNames(QStringLiteral("USER_")))
        if (name != QLatin1String("PAS") && name != QLatin1String("PREV_PASS"))
            columns << QLatin1Char('"') + name + QLatin1Char('"');
    return QStringLiteral("SELECT %1 FROM USER_ ORDER BY ID").arg(columns.join(QStringLiteral(", ")));
}

// Restores the cursor however the block is left.
class WaitCursor {
public:
    // Without a GUI application there is no cursor to set, and set_ then keeps the destructor from
    // restoring one. Qt stacks override cursors, so nested blocks balance.
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            set_ = true;
        }
    }
    ~WaitCursor()
    {
        if (set_) QGuiApplication::restoreOverrideCursor();
    }

private:
    bool set_ = false;
};

// Moves the section and entry of the shared profile object, so other code has to select its own
// section before it reads, as Connect does for "Config".
QString settingsValue(TProfile& ini, const QString& key)
{
    ini.SetSection(QStringLiteral("Settings"));
    ini.SetEntry(key);
    return ini.GetText();
}

void setSettingsValue(TProfile& ini, const QString& key, const QString& value)
{
    ini.SetSection(QStringLiteral("Settings"));
    ini.SetEntry(key);
    ini.SetText(value);
}

// The two texts are worked out from STATUS, TYPSPR and PODTYP and are not columns of the table;
// `forecast` picks which kind codes count as plan and correction.
void addUchwalyCalcFields(data::QueryDataSet& ds, bool forecast)
{
    ds.AddField(FieldDef::calculated(QStringLiteral("s_STATUS"), FieldType::String, kUchwalaTextWidth));
    ds.AddField(FieldDef::calculated(QStringLiteral("s_TYP"), FieldType::String, kUchwalaTextWidth));
    ds.OnCalcFields = [forecast](data::DataSet& d) {
        d.FieldByName(QStringLiteral("s_STATUS")).SetValue(UchwalaStatusText(d.FieldByName(QStringLiteral("STATUS")).Value()));
        d.FieldByName(QStringLiteral("s_TYP"))
            .SetValue(UchwalaTypText(d.FieldByName(QStringLiteral("TYPSPR")).AsString(),
                                     d.FieldByName(QStringLiteral("PODTYP")).Value(), forecast));
    };
}

}  // namespace

TdtmMain::TdtmMain(const TConfig& config, TProfile& ini, QObject* owner)
    : QObject(owner),
      TblUser(DB),
      DBRights(DB),
      qryLata(DB),
      qryUchwaly(DB),
      qryUchwalyWPF(DB),
      tblConf(DB),
      tblDecyd(DB),
      qryRob(DB),
      qryRob2(DB),
      config_(config),
      ini_(ini)
{
    setObjectName(QStringLiteral("dtmMain"));
    RegisterDataModule(this);
    setupDataSets();
}

// Work still open at this point is committed, so a caller that wants it dropped has to roll back
// first. A module whose Connect did not get as far as setting open_ skips all of this.
TdtmMain::~TdtmMain()
{
    if (!open_) return;
    open_ = false;
    try {
        DB.commit();
    } catch (...) {
        // the program is closing; nothing can be done about it any more
    }
    // The resolution lists close before qryLata, their master. Each close has its own try, so one
    // failure does not keep the others open.
    for (data::DataSet* ds : {static_cast<data::DataSet*>(&TblUser), static_cast<data::DataSet*>(&qryUchwalyWPF),
                              static_cast<data::DataSet*>(&qryUchwaly), static_cast<data::DataSet*>(&qryLata),
                              static_cast<data::DataSet*>(&memMain), static_cast<data::DataSet*>(&tblConf)}) {
        try {
            ds->Close();
        } catch (...) {
        }
    }
    // The connection holds a plain pointer to the trace this object owns, so it is detached before
    // either goes away.
    DB.setTrace(nullptr);
    DB.close();
}

// Sets names, statements and handlers but opens nothing. TblUser and qryUchwalyWPF get their
// SELECT only in Connect, because it depends on the schema found there.
void TdtmMain::setupDataSets()
{
    TblUser.Name = QStringLiteral("TblUser");
    TblUser.SetUpdateTable(QStringLiteral("USER_"), QStringLiteral("ID"));

    DBRights.Name = QStringLiteral("DBRights");
    DBRights.SetSql(QStringLiteral("SELECT USERID, GRUPA, OPCJA, VAL1, OPERATOR, VAL2 FROM RIGHTS"));
    DBRights.SetUpdateTable(QStringLiteral("RIGHTS"), QStringLiteral("USERID;GRUPA;OPCJA"));

    qryLata.Name = QStringLiteral("qryLata");
    qryLata.SetSql(QStringLiteral("SELECT ROKB, PLAN_S, PLAN_D, PLAN_W, ZMIANY_D, ZMIANY_W FROM PB_LATA ORDER BY ROKB"));
    qryLata.SetInsertSql(QStringLiteral("INSERT INTO PB_LATA (ROKB, PLAN_S, PLAN_D, PLAN_W, ZMIANY_D, ZMIANY_W)"
                                        " VALUES (:ROKB, :PLAN_S, :PLAN_D, :PLAN_W, :ZMIANY_D, :ZMIANY_W)"));
    // OLD_ROKB is the value before the edit, so the row is still found when ROKB itself was
    // changed.
    qryLata.SetModifySql(QStringLiteral("UPDATE PB_LATA SET ROKB = :ROKB, PLAN_S = :PLAN_S, PLAN_D = :PLAN_D,"
                                        " PLAN_W = :PLAN_W, ZMIANY_D = :ZMIANY_D, ZMIANY_W = :ZMIANY_W"
                                        " WHERE ROKB = :OLD_ROKB"));
    qryLata.SetDeleteSql(QStringLiteral("DELETE FROM PB_LATA WHERE ROKB = :OLD_ROKB"));

    // Holds the chosen year in memory, apart from the cursor of qryLata.
    memMain.Name = QStringLiteral("memMain");
    memMain.AddField(FieldDef::data(QStringLiteral("ROKB"), FieldType::String, 4));
    memMain.AddField(FieldDef::data(QStringLiteral("DATAB"), FieldType::Date));

    qryUchwaly.Name = QStringLiteral("qryUchwaly");
    qryUchwaly.SetSql(UchwalySelectSql());
    qryUchwaly.SetInsertSql(UchwalyInsertSql());
    qryUchwaly.SetDeleteSql(UchwalyDeleteSql());
    addUchwalyCalcFields(qryUchwaly, false);
    // The :ROKB parameter of the SELECT follows the current row of qryLata, so moving to another
    // year changes the list.
    qryUchwaly.SetMasterSource(&qryLata, QStringLiteral("ROKB"), QStringLiteral("ROKB"));
    // Reads filter_ at the moment of the call; after a change to it, ApplyUchwalyFilter must run
    // for the rows to be tested again.
    qryUchwaly.OnFilterRecord = [this](data::DataSet& d) {
        return filter_.Accepts(d.FieldByName(QStringLiteral("STATUS")).Value(),
                               d.FieldByName(QStringLiteral("PODTYP")).Value());
    };
    // 0 holds the place of the key until the insert returns the one the trigger assigned.
    qryUchwaly.AfterInsert = [](data::DataSet& d) { d.FieldByName(QStringLiteral("ID_UCHWALY")).SetValue(0); };
    // Stamps new and edited rows alike with the time and the operator.
    qryUchwaly.BeforePost = [this](data::DataSet& d) {
        d.FieldByName(QStringLiteral("LASTMODIFY")).SetValue(QDateTime::currentDateTime());
        d.FieldByName(QStringLiteral("LASTOPERMOD")).SetValue(UserId);
    };
    qryUchwaly.AfterPost = [this](data::DataSet& d) {
        // Each post ends its own transaction, and with it commits whatever else was pending on DB.
        DB.commit();
        // By its key: the list is ordered by date, so a post may move the row.
        data::RefreshDataSet(d, QStringLiteral("ID_UCHWALY"));
    };
    // A resolution with rows in PB_BUDZET_J must not be deleted. Raising Abort here, before the
    // delete runs, is what stops it.
    qryUchwaly.BeforeDelete = [this](data::DataSet& d) {
        const db::SqlResult r =
            QueryValue(QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_BUDZET_J WHERE ID_UCHWALY = :ID"),
                       {{QStringLiteral("ID"), d.FieldByName(QStringLiteral("ID_UCHWALY")).Value()}});
        if (!r.ok()) {
            // Without the answer the resolution may have plans: keep it.
            if (r.status == db::SqlResult::Status::Error)
                ui::dialogs().error(QStringLiteral("Nie można sprawdzić, czy uchwała ma projekty.\n") + r.errorText);
            throw data::Abort();
        }
        if (r.value.toInt() > 0) {
            ui::dialogs().warning(kUchwalaDeleteRefused);
            throw data::Abort();
        }
    };
    qryUchwaly.AfterScroll = [this](data::DataSet&) { notifyUchwaly(); };
    qryUchwaly.OnDataChange = [this](data::DataSet&, data::Field*) { notifyUchwaly(); };

    // Its SELECT follows in Connect, once the name of the resolutions table is known.
    qryUchwalyWPF.Name = QStringLiteral("qryUchwalyWPF");
    addUchwalyCalcFields(qryUchwalyWPF, true);
    qryUchwalyWPF.SetMasterSource(&qryLata, QStringLiteral("ROKB"), QStringLiteral("ROKB"));
    qryUchwalyWPF.AfterPost = [this](data::DataSet& d) {
        DB.commit();
        data::RefreshDataSet(d, QStringLiteral("ID_UCHWALY"));
    };

    tblConf.Name = QStringLiteral("tblConf");
    tblConf.SetSql(QStringLiteral("SELECT KOD, IDPAR, OPIS, PARNUM, PARSTR, PARDAT FROM CONF ORDER BY KOD, IDPAR"));
    tblConf.SetUpdateTable(QStringLiteral("CONF"), QStringLiteral("KOD;IDPAR"));

    tblDecyd.Name = QStringLiteral("tblDecyd");
    tblDecyd.SetSql(QStringLiteral("SELECT * FROM PB_DECYDENCI"));
    tblDecyd.SetUpdateTable(QStringLiteral("PB_DECYDENCI"), QStringLiteral("ID_DECYD"));

    // Scratch queries of other windows: a failed edit or post shows the database's text.
    for (data::QueryDataSet* q : {&qryRob, &qryRob2}) {
        q->Name = q == &qryRob ? QStringLiteral("qryRob") : QStringLiteral("qryRob2");
        // The handler shows the text and then returns Fail whichever button was pressed, so the
        // failure still reaches the code that made the edit or post.
        auto showError = [](data::DataSet&, const data::DataError& e) {
            ui::dialogs().ask(ui::DialogKind::Plain, e.text(), {ui::Button::Ok, ui::Button::Cancel});
            return data::ErrorAction::Fail;
        };
        q->OnEditError = showError;
        q->OnPostError = showError;
    }
}

// The order matters: close what was open, attach, upgrade, and only then open the datasets on the
// final schema. A failed step leaves by exception, which CreateMainDataModule turns into a message
// and a null module.
void TdtmMain::Connect(UpgradeUi& ui)
{
    WaitCursor cursor;
    db::ConnectParams p;
    p.host = config_.DBHost.trimmed();
    // An empty or non-numeric port becomes 0.
    p.port = config_.DBPort.trimmed().toInt();
    p.path = config_.DBPath + config_.DBBase;
    p.user = config_.DBUser;
    p.password = config_.DBPassword;
    // A second connection starts from closed datasets.
    for (data::DataSet* ds : {static_cast<data::DataSet*>(&qryUchwalyWPF), static_cast<data::DataSet*>(&qryUchwaly),
                              static_cast<data::DataSet*>(&qryLata), static_cast<data::DataSet*>(&TblUser),
                              static_cast<data::DataSet*>(&tblDecyd), static_cast<data::DataSet*>(&DBRights),
                              static_cast<data::DataSet*>(&tblConf), static_cast<data::DataSet*>(&memMain)})
        ds->Close();
    // Stays false until the upgrade has been accepted, so a module given up before that is
    // destroyed without a commit.
    open_ = false;
    DB.close();
    DB.open(p);

    // An embedded file that needs a step is upgraded as a copy while DB is closed, and DB is
    // attached again to the upgraded file.
    const UpgradeResult upgrade = UpgradeDatabase(DB, ui);
    // A refusal has its own exception type because its text is shown to the user, while the other
    // failures end in the general base-tables message.
    if (upgrade.refused())
        throw SchemaRefused(upgrade.errorText);
    if (upgrade.status == UpgradeResult::Status::Fatal || upgrade.status == UpgradeResult::Status::NoVersionRow)
        throw std::runtime_error(upgrade.errorText.toStdString());
    // A fresh attachment sees the upgraded schema as any other workstation will; the daily start,
    // with nothing upgraded, keeps the first one.
    if (!upgrade.reopened && (upgrade.schemaChanged || !upgrade.ok())) DB.reconnect();
    open_ = true;

    ini_.SetSection(QStringLiteral("Config"));
    ini_.SetEntry(QStringLiteral("TYP_INST"));
    // Only "JB", in either case and with blanks around it, selects that type; a missing or
    // different entry means "JST".
    TypInst = ini_.GetText().trimmed().toUpper() == QLatin1String("JB") ? QStringLiteral("JB") : QStringLiteral("JST");

    // Built after the upgrade, since the column list is read from the schema.
    TblUser.SetSql(userTableSql(DB));
    TblUser.Open();
    tblDecyd.Open();
    qryLata.Open();
    memMain.Open();
    // Needs qryLata and memMain open: it searches the first and appends to the second. It must
    // also precede the resolution lists, which open on the year it picks.
    chooseStartYear();
    const QString resolutionsTable =
        DB.scalar(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PB_UCHWALY_N'")).isNull()
            ? QStringLiteral("PB_UCHWALY")
            : QStringLiteral("PB_UCHWALY_N");
    // Another desk writes the same resolutions: an edit locks its row in the table (a view takes no
    // lock) and reads it again, and a post writes only the columns that changed, over their values
    // as read, never the whole row as this desk last saw it.
    qryUchwaly.SetUpdateTable(resolutionsTable, QStringLiteral("ID_UCHWALY"));
    // Opened on the chosen year: the resolutions of the first year are not read on the way.
    qryUchwaly.Open();
    qryUchwalyWPF.SetSql(UchwalyWpfSelectSql(resolutionsTable));
    qryUchwalyWPF.Open();
    DBRights.Open();
    tblConf.Open();

    if (tblConf.Locate(QStringLiteral("KOD"), QStringLiteral("VerDB"))) {
        VerDB = tblConf.FieldByName(QStringLiteral("PARSTR")).AsString();
    } else {
        // A missing version row is reported but does not stop the start.
        VerDB.clear();
        ui::dialogs().error(kVerDbMissingMessage);
    }
}

// Prefers the year stored in the INI. If that says 2019 and PB_LATA holds 2021 to 2024, the last
// row, 2024, is taken and written back to the INI.
void TdtmMain::chooseStartYear()
{
    QString year = settingsValue(ini_, QStringLiteral("ROKB")).trimmed();
    // A year the INI remembers but PB_LATA no longer has falls back to the latest.
    if (year.isEmpty() || !qryLata.Locate(QStringLiteral("ROKB"), year)) {
        year.clear();
        if (!qryLata.IsEmpty()) {
            qryLata.Last();
            year = qryLata.FieldByName(QStringLiteral("ROKB")).AsString();
            setSettingsValue(ini_, QStringLiteral("ROKB"), year);
        }
    }
    // With no years at all the row is still added, with an empty ROKB, so CurrentYear returns an
    // empty text.
    memMain.Append();
    memMain.FieldByName(QStringLiteral("ROKB")).SetValue(year);
    memMain.Post();
}

void TdtmMain::StartSqlMonitor(const QString& fileName)
{
    if (fileName.trimmed().isEmpty()) return;
    // Assigning trace_ destroys an earlier trace, so the connection must let go of it first.
    DB.setTrace(nullptr);
    trace_ = std::make_unique<db::SqlTrace>(fileName);
    trace_->setActive(true);
    DB.setTrace(trace_.get());
}

// Judges by the statement's text: "update conf set" matches in any case, with or without quotes,
// while "UPDATE CONFIG" does not because the name must end there. A needless match costs only a
// re-read.
bool TdtmMain::writesConf(const QString& sql) const
{
    static const QRegularExpression re(
        QStringLiteral("\\b(INSERT\\s+INTO|UPDATE\\s+OR\\s+INSERT\\s+INTO|UPDATE|DELETE\\s+FROM|MERGE\\s+INTO)\\s+\"?CONF\"?\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

db::SqlResult TdtmMain::QueryValue(const QString& sql, const QVariantMap& params)
{
    WaitCursor cursor;
    return core::QueryValue(DB, sql, params);
}

db::SqlResult TdtmMain::ExecSql(const QString& sql, const QVariantMap& params)
{
    WaitCursor cursor;
    db::SqlResult r = core::ExecSql(DB, sql, params);
    // A failed single statement changed nothing worth reading again, unlike a script, which may
    // fail halfway.
    if (r.ok() && writesConf(sql)) ConfChanged();
    return r;
}

db::SqlResult TdtmMain::ExecSqlScript(const QString& script)
{
    WaitCursor cursor;
    db::SqlResult r = core::ExecSqlScript(DB, script);
    if (writesConf(script)) ConfChanged();  // a failed script may have written part of it
    return r;
}

// Keeps the cached parameters in step with the table, since GetConfStr and GetConfNum read from
// tblConf and not from the database. A closed tblConf needs nothing, as its next opening reads
// afresh.
void TdtmMain::ConfChanged()
{
    if (tblConf.Active()) data::RefreshDataSet(tblConf, QStringLiteral("KOD;IDPAR"));
}

// Searches only when the cursor is not already on the code, and leaves it on the row found, so
// callers must not count on the position of tblConf. An unknown code gives an empty text, the same
// as an empty PARSTR.
QString TdtmMain::GetConfStr(const QString& code)
{
    if (!tblConf.Active()) tblConf.Open();
    if (tblConf.IsEmpty()) return {};
    if (tblConf.FieldByName(QStringLiteral("KOD")).AsString() != code && !tblConf.Locate(QStringLiteral("KOD"), code))
        return {};
    return tblConf.FieldByName(QStringLiteral("PARSTR")).AsString();
}

// Works like GetConfStr but returns -1 for an unknown code, so a stored -1 cannot be told from a
// missing row.
int TdtmMain::GetConfNum(const QString& code)
{
    if (!tblConf.Active()) tblConf.Open();
    if (tblConf.IsEmpty()) return -1;
    if (tblConf.FieldByName(QStringLiteral("KOD")).AsString() != code && !tblConf.Locate(QStringLiteral("KOD"), code))
        return -1;
    return tblConf.FieldByName(QStringLiteral("PARNUM")).AsInteger();
}

QString TdtmMain::CurrentYear() const
{
    if (!memMain.Active() || memMain.IsEmpty()) return {};
    return memMain.FieldByName(QStringLiteral("ROKB")).AsString().trimmed();
}

// An unknown year returns false before memMain is touched. Locating the row in qryLata is what
// switches both lists, and memMain is then brought to the same year. The INI is not written here.
bool TdtmMain::SetYear(const QString& rokb)
{
    if (!qryLata.Active() || !qryLata.Locate(QStringLiteral("ROKB"), rokb.trimmed())) return false;
    // Edits the existing row when there is one, so memMain does not gather a row for each change
    // of year.
    if (memMain.IsEmpty()) memMain.Append();
    else memMain.Edit();
    memMain.FieldByName(QStringLiteral("ROKB")).SetValue(rokb.trimmed());
    memMain.Post();
    // The lists follow qryLata; make sure they stand on their latest rows.
    if (qryUchwaly.Active()) qryUchwaly.First();
    if (qryUchwalyWPF.Active()) qryUchwalyWPF.First();
    return true;
}

// Reads PB_LATA again and tries to stay on the same year. If 2022 was current and now only 2021
// and 2023 exist, SetYear fails and the last row, 2023, is chosen.
void TdtmMain::ReloadYears()
{
    const QString year = CurrentYear();
    qryLata.Close();
    qryLata.Open();
    if (!year.isEmpty() && SetYear(year)) return;
    // No years are left: the stored year is cleared so that CurrentYear does not name one that is
    // gone.
    if (qryLata.IsEmpty()) {
        if (!memMain.IsEmpty()) {
            memMain.Edit();
            memMain.FieldByName(QStringLiteral("ROKB")).Clear();
            memMain.Post();
        }
        return;
    }
    qryLata.Last();
    SetYear(qryLata.FieldByName(QStringLiteral("ROKB")).AsString());
}

void TdtmMain::ApplyUchwalyFilter()
{
    qryUchwaly.SetFiltered(filter_.On);
    // The boxes may change while the filter stays on, so the rows are tested again and not just
    // switched.
    qryUchwaly.Refilter();
    notifyUchwaly();
}

void TdtmMain::EnsurePlanProjectResolution(bool mayCreate)
{
    // The temporary row is looked up past the list's filter: a filter that hides it must not
    // lead to a second one.
    const QVariantList key{QStringLiteral("PB"), 2, 8};
    const QString fields = QStringLiteral("TYPSPR;STATUS;PODTYP");
    if (qryUchwaly.Locate(fields, key, data::LocateIgnoreFilter)) {
        qryUchwaly.Locate(fields, key);  // current when the filter shows it
        return;
    }
    // Without permission to create, the call does no more than move to an existing row.
    if (!mayCreate) return;
    // For the year 2024 both DATA_U and DATA_UOD become 15 November 2023.
    const QString year = qryLata.FieldByName(QStringLiteral("ROKB")).AsString().trimmed();
    const QDate date = PlanProjectDate(year);
    qryUchwaly.Append();
    auto f = [this](const char* name) -> data::Field& { return qryUchwaly.FieldByName(QString::fromLatin1(name)); };
    f("ID_UCHWALY").SetValue(0);
    f("ROKB").SetValue(year);
    // STATUS, TYPSPR and PODTYP must equal the key searched above; otherwise the next call would
    // not find this row and would add another.
    f("STATUS").SetValue(2);
    f("TYPSPR").SetValue(QStringLiteral("PB"));
    f("DATAROZP").SetValue(QDate::currentDate());
    f("STARTOPER").SetValue(UserId);
    f("DATA_U").SetValue(date);
    f("DATA_UOD").SetValue(date);
    f("PODTYP").SetValue(8);
    f("KOLEJ_U").SetValue(100);
    f("STATUS_H").SetValue(1);
    qryUchwaly.Post();  // commits and re-reads
    DB.commit();
    qryUchwaly.Locate(fields, key);
}

// Goes to the newest resolution dated on or before `date`, relying on the list's descending
// DATA_U. With rows of 10 June, 1 March and 5 January, 15 April stops at 1 March. A row without a
// valid date also ends the search.
void TdtmMain::PositionAtDate(const QDate& date)
{
    if (!qryUchwaly.Active()) return;
    qryUchwaly.DisableControls();
    qryUchwaly.First();
    while (!qryUchwaly.Eof()) {
        const QDate d = qryUchwaly.FieldByName(QStringLiteral("DATA_U")).AsDate();
        if (!d.isValid() || d <= date) break;
        // When every row is later than the date, the search stays on the last one instead of
        // running past the end.
        if (qryUchwaly.RecNo() == qryUchwaly.RecordCount()) break;  // the earliest
        qryUchwaly.Next();
    }
    qryUchwaly.EnableControls();
    // Tells the window once about the final row, after the controls are enabled again.
    notifyUchwaly();
}

void TdtmMain::notifyUchwaly()
{
    if (OnUchwalyChanged) OnUchwalyChanged();
}

// The base-tables message does not say why; the administrator finds the reason on the standard
// error and in the error log. Database errors never quote the password.
static void logOpenFailure(const TConfig& config, const QString& reason)
{
    // The host and its colon appear only when a host is configured; otherwise the path stands
    // alone.
    const QString database = (config.DBHost.trimmed().isEmpty() ? QString() : config.DBHost.trimmed() + QLatin1Char(':'))
                             + config.DBPath + config.DBBase;
    LogWithoutWindow(config.ExceptLogPath(), QStringLiteral("Błąd otwarcia bazy danych \"%1\": %2").arg(database, reason));
}

// Returns a connected module, or null after a fatal stop; no exception from the start passes
// through. In each handler the log is written first, then the module is released, and only then is
// the user told, so the database is not held open behind the message.
std::unique_ptr<TdtmMain> CreateMainDataModule(TStartup& startup, const TConfig& config, TProfile& ini, UpgradeUi& ui)
{
    std::unique_ptr<TdtmMain> dm;
    try {
        dm = std::make_unique<TdtmMain>(config, ini);
        dm->Connect(ui);
        const db::SqlResult typ = dm->QueryValue(QStringLiteral("SELECT TYPJST AS wartosc FROM PARAMS"));
        // A TYPJST that cannot be read counts as a failed opening and takes the DbError path
        // below.
        if (!typ.ok()) throw db::DbError(typ.errorText);
        dm->TypJst = typ.value.toString();
        return dm;
    } catch (const SchemaRefused& e) {
        // Nothing ran on it; the refusal says why, to the user and in the log.
        logOpenFailure(config, e.text());
        dm.reset();
        startup.FatalStop(e.text());
        return nullptr;
    } catch (const db::DbError& e) {
        logOpenFailure(config, e.text());
        dm.reset();
        startup.FatalStop(kBaseTablesMessage);
        return nullptr;
    } catch (const data::DataError& e) {
        logOpenFailure(config, e.text());
        dm.reset();
        startup.FatalStop(kBaseTablesMessage);
        return nullptr;
    } catch (const std::exception& e) {
        logOpenFailure(config, QString::fromLocal8Bit(e.what()));
        dm.reset();
        startup.FatalStop(kBaseTablesMessage);
        return nullptr;
    } catch (...) {
        logOpenFailure(config, QStringLiteral("nieznany błąd"));
        dm.reset();
        startup.FatalStop(kBaseTablesMessage);
        return nullptr;
    }
}

}  // namespace tarvo::core
