/*
 * Creates, deletes and adopts resolutions and supplies the window with its lists, button states
 * and print data. The mode picks the dataset through List() and the kinds through kindGroup(), and
 * the actions on an existing resolution work on that dataset's current row. Writes run inside a
 * TWork, so an early return or an exception undoes them; after a commit the list is read again and
 * OnUchwalyChanged is called. Adoption repeats its checks under row locks before it writes.
 */
#include "organ_budget/resolutions/UchwalyService.h"
#include "platform/data/NumberFormat.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "organ_budget/resolutions/HarmStat.h"
#include "core/Utils.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/report/Report.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/DialogService.h"

#include <QDir>

namespace tarvo::organ_budget {

namespace {

using ui::Button;
using ui::DialogKind;

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// One entry serves every place where its name stands in a statement, as OPER does twice in the
// INSERT of Save.
QVariantMap p(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    QVariantMap map;
    for (const auto& [name, value] : values) map.insert(QString::fromLatin1(name), value);
    return map;
}

// Rolls back unless committed: every write below is all or nothing.
class TWork {
public:
    explicit TWork(db::Connection& conn) : conn_(conn) {}
    // The refusals inside the actions below rely on this: a plain return gives up the row locks
    // together with the changes.
    ~TWork()
    {
        if (!done_) conn_.rollback();
    }
    void commit()
    {
        conn_.commit();
        // Set only after the commit has returned, so that a commit that throws is still followed
        // by a rollback.
        done_ = true;
    }

private:
    db::Connection& conn_;
    bool done_ = false;
};

const std::vector<Button> kYesNoIgnore{Button::Yes, Button::No, Button::Ignore};

// The missing-schedules dialog: true only for Ignore; Yes shows the list first.
bool ignoreMissing(const QString& first, const QString& last, int idSpraw)
{
    const QString text = first + s("\nCzy wyświetlić informacje o brakujących harmonogramach?\n\nUWAGA: Naciśnięcie "
                                   "\"Ignoruj\" spowoduje zatwierdzenie uchwały z pominięciem\n") +
                         last;
    // "Ignoruj" adopts: Enter must not.
    const Button b = ui::dialogs().ask(DialogKind::Error, text, kYesNoIgnore, Button::No);
    if (b == Button::Yes) ShowHarmStat(idSpraw);
    // After Yes the answer is false as well: the adoption stops and has to be started again once
    // the list has been seen.
    return b == Button::Ignore;
}

}  // namespace

// Reads the entries Frf0, Frf1 and so on with their Frf_o companions. The first empty name ends
// the list, so numbers must run without a gap: with Frf0, Frf1 and Frf3 only two templates are
// found.
std::vector<TFrmTemplate> ReadFrmTemplates(const QString& frmIniPath)
{
    std::vector<TFrmTemplate> out;
    for (int n = 0;; ++n) {
        const QString name = ini::readEntry(frmIniPath, s("Uchwala"), s("Frf%1").arg(n), {}).trimmed();
        if (name.isEmpty()) break;
        out.push_back({n, name, ini::readEntry(frmIniPath, s("Uchwala"), s("Frf_o%1").arg(n), {})});
    }
    return out;
}

TUchwalyService::TUchwalyService(core::TdtmMain& main, int mode) : main_(main), mode_(mode) {}

TUchwalyService::~TUchwalyService() = default;

// Builds the list on the first call and afterwards returns the same object; keeping it in step
// with the current resolution is the work of ReadDecisionMakers.
data::QueryDataSet& TUchwalyService::DecisionMakers()
{
    if (!decyd_) {
        decyd_ = std::make_unique<data::QueryDataSet>(main_.DB);
        decyd_->Name = s("qryDecydenci");
        // An empty end of a validity leaves it open.
        decyd_->SetSql(s("SELECT ID_DECYD, KOD, SKROT, TRIM(KOD) || '; ' || COALESCE(TRIM(SKROT), '') AS KOD_SKROT"
                         " FROM PB_DECYDENCI WHERE (COALESCE(DATA_OD, :DZIEN) <= :DZIEN AND COALESCE(DATA_DO, :DZIEN) >= :DZIEN)"
                         " OR ID_DECYD = :ID_DECYD ORDER BY KOD, ID_DECYD"));
        decyd_->SetReadOnly(true);
        // An invalid day never equals the valid one ReadDecisionMakers computes, so its first call
        // always reads the list for the current resolution.
        decydDay_ = QDate();
        decydId_ = QVariant();
        decyd_->SetParam(s("DZIEN"), QDate::currentDate());
        // A null ID matches no row, so this first reading holds only those valid today. With an ID
        // set, the person already chosen stays in the list even when the validity does not cover
        // the day.
        decyd_->SetParam(s("ID_DECYD"), QVariant());
        decyd_->Open();
        ReadDecisionMakers();
    }
    return *decyd_;
}

// Does nothing until DecisionMakers has built the list. The list depends on two things, the date
// of the current resolution and the person chosen in it, and is read again only when one of them
// calls for rows it does not hold.
void TUchwalyService::ReadDecisionMakers()
{
    if (!decyd_) return;
    const data::QueryDataSet& list = List();
    const bool row = list.Active() && !list.IsEmpty();
    // Without a resolution or its date, those valid today.
    QDate day = row ? list.FieldByName("DATA_U").AsDate() : QDate();
    if (!day.isValid()) day = QDate::currentDate();
    const QVariant id = row ? list.FieldByName("ID_DECYD").Value() : QVariant();
    // A choice among those listed needs no new reading (the list is not read again under the box
    // that is writing it).
    if (decyd_->Active() && day == decydDay_) {
        // On the same day the valid persons are already listed, so only an ID outside the list
        // needs a reading, to come in through the ID_DECYD branch of the query.
        if (id == decydId_ || id.isNull()) return;
        const int key = decyd_->FieldByName("ID_DECYD").Index();
        for (int r = 0; r < decyd_->RecordCount(); ++r)
            if (decyd_->ValueAt(r, key).toInt() == id.toInt()) return;
    }
    decydDay_ = day;
    decydId_ = id;
    decyd_->Close();
    decyd_->SetParam(s("DZIEN"), day);
    decyd_->SetParam(s("ID_DECYD"), id.isNull() ? QVariant() : QVariant(id.toInt()));
    decyd_->Open();
}

// Loads the template and gives the report a one-row copy of the current resolution, with the page
// numbering as variables. False means that the file is missing, which is reported here, or that it
// would not load.
bool TUchwalyService::PrepareReport(report::Report& report, const QString& frmPath, const QString& name,
                                    const TPageNumbering& numbering)
{
    const QString file = report::findFileNoCase(frmPath, name + s(".fr3"));
    if (file.isEmpty()) {
        ui::dialogs().warning(s("Brak pliku wydruku: %1").arg(QDir(frmPath).filePath(name + s(".fr3"))));
        return false;
    }
    if (!report.LoadFromFile(file)) return false;
    data::QueryDataSet& list = List();
    // The report gets only a plain pointer to this table, so the service owns it and must outlive
    // the use of the report. Another call replaces the table, and the report prepared before must
    // not be used after that.
    printed_ = std::make_unique<data::MemTable>(s("frDBDataSet1"));
    using data::FieldDef;
    using data::FieldType;
    for (const char* f : {"NR_U", "TYPSPR", "s_TYP", "s_STATUS"})
        printed_->AddField(FieldDef::data(QString::fromLatin1(f), FieldType::String, 60));
    for (const char* f : {"DATA_U", "DATA_UOD", "DATAROZP", "DATAZATW"})
        printed_->AddField(FieldDef::data(QString::fromLatin1(f), FieldType::Date));
    for (const char* f : {"ID_UCHWALY", "PODTYP", "STATUS", "KOLEJ_U", "ID_DECYD"})
        printed_->AddField(FieldDef::data(QString::fromLatin1(f), FieldType::Integer));
    for (const char* f : {"PODSTAWAP", "TRESC_U", "UWAGI"}) printed_->AddField(FieldDef::data(QString::fromLatin1(f), FieldType::Memo));
    printed_->Open();
    // With no current resolution the table stays empty but keeps its fields, so the names used in
    // the template still exist.
    if (list.Active() && !list.IsEmpty()) {
        printed_->Append();
        for (int i = 0; i < printed_->FieldCount(); ++i) {
            data::Field& to = printed_->FieldAt(i);
            // Fields are matched by name; one that the list does not have stays unset in the copy.
            if (data::Field* from = list.FindField(to.FieldName())) to.SetValue(from->Value());
        }
        printed_->Post();
    }
    report.SetDataSet(s("frDBDataSet1"), printed_.get());
    // Format 0 means no page numbers.
    report.SetVariable(s("PgFtNum_IsNum"), numbering.format != 0);
    report.SetVariable(s("PgFtNum_IsSep"), numbering.separator);
    report.SetVariable(s("PgFtNum_Format"), numbering.format);
    report.SetVariable(s("PgFtNum_Text"), numbering.text);
    report.SetVariable(s("PgFtNum_Align"), numbering.align);
    report.AddFunction(s("A_DateToStr"), [](const QString&, const QVariantList& args) -> QVariant {
        // Called without an argument, value(0) gives an invalid variant and so an invalid date,
        // not an access outside the list.
        return core::DateToLongText(args.value(0).toDate());
    });
    return true;
}

// The dataset belongs to the main module and is shared with it, so moving its current row here
// changes which resolution other users of the dataset see.
data::QueryDataSet& TUchwalyService::List() const
{
    return mode_ == umForecast ? main_.qryUchwalyWPF : main_.qryUchwaly;
}

// Must name both kinds KindFor can give for the mode; otherwise a resolution just saved would be
// left out of the counts and of the numbering.
QString TUchwalyService::kindGroup() const
{
    return mode_ == umForecast ? s("TYPSPR IN ('PW', 'KW')") : s("TYPSPR IN ('PB', 'KP')");
}

QDateTime TUchwalyService::now() const
{
    // An installed Now replaces the system clock for every date and time the service writes.
    return Now ? Now() : QDateTime::currentDateTime();
}

// Collects the facts AllowedTypes decides on, from all resolutions of the current year in the
// mode's kind group, whatever their status.
TUchwalyYearFacts TUchwalyService::YearFacts()
{
    db::Connection& c = main_.DB;
    const QString base = s("SELECT COUNT(*) FROM PB_UCHWALY_N WHERE ROKB = :ROKB AND %1 AND ").arg(kindGroup());
    const QVariantMap year = p({{"ROKB", main_.CurrentYear()}});
    TUchwalyYearFacts f;
    f.budget = c.scalar(base + s("PODTYP = 0"), year).toInt();
    f.project = c.scalar(base + s("PODTYP = 8"), year).toInt();
    // Type 1 has the same change kind as types 2 and 3 but corrects the project. A year with one
    // project and one type 1 thus gives project 1 and corrections 0, and AllowedTypes still offers
    // types 0 and 1; counting type 1 here would skip the budget itself.
    f.corrections = c.scalar(base + s("TYPSPR = :KIND AND PODTYP <> 1"),
                             p({{"ROKB", main_.CurrentYear()}, {"KIND", KindFor(2, mode_)}}))
                        .toInt();
    return f;
}

// Open resolutions of one date are numbered from 100: the first gets 100, and after a highest
// number of 102 the next gets 103. Adoption replaces the number with one counted from 1 among the
// adopted ones.
int TUchwalyService::NextOpenKolejU(const QDate& dataU)
{
    const QVariant top = main_.DB.scalar(
        s("SELECT MAX(KOLEJ_U) FROM PB_UCHWALY_N WHERE %1 AND STATUS = 1 AND DATA_U = :D").arg(kindGroup()),
        p({{"D", dataU}}));
    return top.isNull() || top.toInt() < 1 ? 100 : top.toInt() + 1;
}

// Called from catch blocks, when TWork has already been destroyed and has rolled back, so no lock
// is held while the message is open. A lock conflict gets the common message without otherText.
void TUchwalyService::showFailure(const std::exception& e, const QString& otherText)
{
    const auto* dbe = dynamic_cast<const db::DbError*>(&e);
    if (dbe && dbe->is(db::ErrorKind::LockConflict)) ui::dialogs().warning(core::kLockMessage);
    else ui::dialogs().error(otherText + (dbe ? dbe->text() : QString::fromUtf8(e.what())));
}

void TUchwalyService::refreshTo(int id)
{
    data::QueryDataSet& list = List();
    if (!list.Active()) return;
    data::RefreshDataSet(list);
    // An id of 0 means that there is no row to go to, and the list is only read again.
    if (id > 0) list.Locate(s("ID_UCHWALY"), id);
}

// Returns the new ID, or 0 when the user, a check or the database stops the saving. The checks
// that need no database come before the transaction, those that other users could upset come after
// the year's lock.
int TUchwalyService::Save(const TNowaUchwala& r)
{
    if (!IsEditor || !IsEditor()) return 0;  // resolutions are made with the right to write them
    ui::DialogService& d = ui::dialogs();
    if (r.nrU.trimmed().isEmpty()) {
        d.warning(kUchwalaNrEmpty);
        return 0;
    }
    // Asks only when both dates are set and the resolution would take effect before its own date;
    // equal dates pass without a question.
    if (r.dataUod.isValid() && r.dataU.isValid() && r.dataUod < r.dataU &&
        !d.confirm(s("UWAGA !!! Data uchwały jest późniejsza niż data od której uchwała ma obowiązywać.\n"
                     "(Prawo nie działa wstecz)\nCzy na pewno chcesz zapisać ?")))
        return 0;
    db::Connection& c = main_.DB;
    const QString year = main_.CurrentYear();
    int id = 0;
    try {
        TWork work(c);
        // The year's row orders the writers of its resolutions.
        c.scalar(s("SELECT ROKB FROM PB_LATA WHERE ROKB = :ROKB WITH LOCK"), p({{"ROKB", year}}));
        // A type 0 resolution must wait until every type 0 or 1 of the year is adopted or archived
        // (9 or 10). The count stands after the lock, so another Save for the same year cannot
        // insert one between the count and the INSERT.
        if (r.podtyp == 0 &&
            c.scalar(s("SELECT COUNT(1) FROM PB_UCHWALY_N WHERE %1 AND STATUS <> 9 AND STATUS <> 10"
                       " AND PODTYP IN (0, 1) AND ROKB = :ROKB")
                         .arg(kindGroup()),
                     p({{"ROKB", year}}))
                    .toInt() > 0) {
            d.error(kUnfinishedResolutions);
            return 0;
        }
        // Read once, so that the dates and the modification time of the rows come from the same
        // moment.
        const QDateTime at = now();
        // The key used from here on is the one RETURNING gives back, not the 0 in VALUES. The
        // order number is also computed under the year's lock, so two savings in the same year do
        // not draw the same one.
        id = c.scalar(s("INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, STARTOPER, DATA_U,"
                        " DATA_UOD, NR_U, PODTYP, KOLEJ_U, STATUS_H, LASTMODIFY, LASTOPERMOD)"
                        " VALUES (0, :ROKB, 1, :TYPSPR, :DATAROZP, :OPER, :DATA_U, :DATA_UOD, :NR_U, :PODTYP,"
                        " :KOLEJ_U, 1, :AT, :OPER) RETURNING ID_UCHWALY"),
                      p({{"ROKB", year},
                         {"TYPSPR", KindFor(r.podtyp, mode_)},
                         {"DATAROZP", at.date()},
                         {"OPER", main_.UserId},
                         {"DATA_U", r.dataU.isValid() ? QVariant(r.dataU) : QVariant()},
                         {"DATA_UOD", r.dataUod.isValid() ? QVariant(r.dataUod) : QVariant()},
                         {"NR_U", r.nrU},
                         {"PODTYP", r.podtyp},
                         {"KOLEJ_U", NextOpenKolejU(r.dataU)},
                         {"AT", at}}))
                 .toInt();
        // A budget resolution starts with a version of its own, status 0, in the same transaction.
        // Its unit plans are taken from the adopted versions of the year's project and the
        // project's corrections (types 8 and 1), so it begins with what was adopted there.
        if (mode_ == umBudget && r.podtyp == 0) {
            const int version = c.scalar(s("INSERT INTO PB_BUDZET_O (IDSPRAW, ROK, STATUS, WERSJA, DATAROZP, ID_UCHWALY,"
                                           " STARTOPER) VALUES (0, :ROK, 0, 1, :DATAROZP, :ID, :OPER) RETURNING IDSPRAW"),
                                         p({{"ROK", year}, {"DATAROZP", at.date()}, {"ID", id}, {"OPER", main_.UserId}}))
                                    .toInt();
            // A unit plan linked to both adopted versions is linked once.
            c.execute(s("INSERT INTO PB_BUDZET_O_J (IDSPRAW, ROK, ID_BUD_J, ID_JB)"
                        " SELECT DISTINCT :IDSPRAW, boj.ROK, boj.ID_BUD_J, boj.ID_JB FROM PB_BUDZET_O_J boj"
                        " JOIN PB_BUDZET_O bo ON bo.IDSPRAW = boj.IDSPRAW"
                        " JOIN PB_UCHWALY_N u ON u.ID_UCHWALY = bo.ID_UCHWALY"
                        " WHERE u.ROKB = :ROKB AND u.TYPSPR IN ('PB', 'KP') AND (u.PODTYP = 8 OR u.PODTYP = 1)"
                        " AND bo.STATUS = 9"),
                      p({{"IDSPRAW", version}, {"ROKB", year}}));
        }
        work.commit();
    } catch (const std::exception& e) {
        showFailure(e, s("Nie udało się zapisać uchwały.\n"));
        refreshTo(0);
        return 0;
    }
    // Reached only after the commit: the list can find the new row, and listeners read saved data.
    refreshTo(id);
    if (main_.OnUchwalyChanged) main_.OnUchwalyChanged();
    return id;
}

// Removes the current resolution with what hangs on it and returns true only when it is gone. An
// adopted resolution is refused without a message, as is a user without the editor's right.
bool TUchwalyService::Delete()
{
    data::QueryDataSet& list = List();
    if (!list.Active() || list.IsEmpty()) return false;
    const int id = list.FieldByName("ID_UCHWALY").AsInteger();
    if (list.FieldByName("STATUS").AsInteger() == 9 || !IsEditor || !IsEditor()) return false;
    ui::DialogService& d = ui::dialogs();
    if (!d.confirmIrreversible(s("Czy na pewno chcesz usunąć tę uchwałę ?"))) return false;
    db::Connection& c = main_.DB;
    const QVariantMap key = p({{"ID", id}});
    try {
        TWork work(c);
        c.scalar(s("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID WITH LOCK"), key);
        if (mode_ == umBudget) {
            // Unit plans that refer to the resolution stop the deletion; unlike the organ versions
            // they are not deleted with it.
            if (c.scalar(s("SELECT COUNT(*) FROM PB_BUDZET_J WHERE ID_UCHWALY = :ID"), key).toInt() > 0) {
                d.warning(core::kUchwalaDeleteRefused);
                return false;
            }
            // Versions of any type go with their links.
            c.execute(s("DELETE FROM PB_BUDZET_O_J WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_BUDZET_O WHERE ID_UCHWALY = :ID)"), key);
            // The links went first because they are found through these versions; deleted the
            // other way round, the subquery would find nothing and the links would stay behind.
            c.execute(s("DELETE FROM PB_BUDZET_O WHERE ID_UCHWALY = :ID"), key);
        } else {
            if (c.scalar(s("SELECT COUNT(1) FROM PB_WPF_PROG WHERE STATUS = 9 AND ID_UCHWALY = :ID"), key).toInt() != 0 &&
                !d.confirmIrreversible(s("Do uchwały jest włączony WPF. Usunięcie uchwały spowoduje jego wyłaczenie z uchwały.\n"
                             " Czy chcesz kontynuować ?")))
                return false;
            // The forecast rows are kept: each one tied to the resolution, whatever its status,
            // loses the link and returns to status 1. This comes before the DELETE so that none
            // points to a missing resolution.
            c.execute(s("UPDATE PB_WPF_PROG SET ID_UCHWALY = NULL, STATUS = 1 WHERE ID_UCHWALY = :ID"), key);
        }
        c.execute(s("DELETE FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), key);
        work.commit();
    } catch (const std::exception& e) {
        showFailure(e, s("Nie udało się usunąć uchwały.\n"));
        return false;
    }
    refreshTo(0);
    if (main_.OnUchwalyChanged) main_.OnUchwalyChanged();
    return true;
}

// Checks the right and the status, then leaves the work to the method of the mode.
bool TUchwalyService::Adopt()
{
    data::QueryDataSet& list = List();
    if (!list.Active() || list.IsEmpty()) return false;
    if (!IsAdopter || !IsAdopter()) {
        ui::dialogs().warning(kNoAdoptRight);
        return false;
    }
    const int id = list.FieldByName("ID_UCHWALY").AsInteger();
    if (list.FieldByName("STATUS").AsInteger() == 9) return false;
    const bool done = mode_ == umBudget
                          ? adoptBudget(id, list.FieldByName("DATA_U").AsDate(), list.FieldByName("DATA_UOD").AsDate())
                          : adoptForecast(id);
    // The list is read again after a refusal too, so that a status changed at another desk becomes
    // visible; listeners are told only about a success.
    refreshTo(id);
    if (done && main_.OnUchwalyChanged) main_.OnUchwalyChanged();
    return done;
}

// Works in two stages. First it reads the final version and puts its questions to the user without
// a TWork; then it locks the rows, repeats the checks, because the data may have changed while the
// user was answering, and writes everything in one transaction.
bool TUchwalyService::adoptBudget(int id, const QDate& dataU, const QDate& dataUod)
{
    ui::DialogService& d = ui::dialogs();
    db::Connection& c = main_.DB;
    const QVariantMap key = p({{"ID", id}});
    const QString finals = s("SELECT IDSPRAW FROM PB_BUDZET_O WHERE ID_UCHWALY = :ID AND STATUS = 0");
    // Shared by both stages, so that the check under lock applies the same rule as the first one.
    auto finalVersions = [&] {
        std::vector<int> out;
        db::Statement q(c, finals);
        q.bindAll(key);
        q.execute();
        while (q.next()) out.push_back(q.value(0).toInt());
        return out;
    };
    int n = 0;
    try {
        // Another desk may have adopted it since the list was read: its final version is then
        // adopted too, and the check below would say that there is none.
        if (c.scalar(s("SELECT STATUS FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID"), key).toInt() == 9) {
            c.rollback();
            d.warning(kAlreadyAdopted);
            return false;
        }
        const std::vector<int> found = finalVersions();
        if (found.size() > 1) {
            d.error(kManyFinalVersions);
            return false;
        }
        // With no final version n becomes -1 and is refused below; the rest of the method can
        // count on a positive ID.
        n = found.empty() ? -1 : found.front();
    } catch (const db::DbError& e) {
        c.rollback();
        d.error(e.text());
        return false;
    }
    if (n <= 0) {
        d.error(kFinalVersionMissing);
        return false;
    }
    try {
        // This first look, before the questions, spares the user answers that would lead to a
        // refusal; the binding check is the one inside the transaction.
        if (const TStaleLinks stale = StaleUnitLinks(c, n, false); !stale.empty()) {
            c.rollback();
            d.error(StaleLinksRefusal(stale));
            return false;
        }
    } catch (const db::DbError& e) {
        c.rollback();
        d.error(e.text());
        return false;
    }
    const QString dateFormat = data::kDateFormat;
    if (dataUod.isValid() && dataU.isValid() && dataUod < dataU &&
        !d.confirmIrreversible(s("UWAGA !!! Data uchwały (%1) jest późniejsza niż data od której uchwała ma obowiązywać (%2).\n"
                     "(Prawo nie działa wstecz)\nCzy na pewno chcesz oznaczyć jako uchwaloną ?")
                       .arg(dataU.toString(dateFormat), dataUod.toString(dateFormat))))
        return false;
    if (!d.confirmIrreversible(s("Wskazana wersja zostanie oznaczona jako uchwalona!!!\nTa operacja jest nieodwracalna !!!\n\n\n"
                     "Czy chcesz kontynuować ?")))
        return false;
    // A No here does not stop the adoption: it only leaves the schedules and STATUS_H as they are.
    bool schedules = d.confirmIrreversible(kAdoptSchedulesQuestion);
    try {
        if (schedules) {
            // With the default counts a plan without any schedule is also one without a final
            // schedule, so a user who chose Ignore here is asked again by the second check.
            const int missing = HarmStatMissingSchedules(c, n);
            if (missing > 0 && !ignoreMissing(s("Brak harmonogramów jednostkowych dla części jednostek!!!"),
                                               s("w harmonogramie organu jednostek bez harmonogramu!!!"), n))
                return false;
            const int noFinal = HarmStatMissingFinal(c, n);
            if (noFinal > 0 && !ignoreMissing(s("Brak wersji OSTATECZNEJ części harmonogramów jednostkowych!!!"),
                                              s("w harmonogramie organu jednostek bez wersji ostatecznej harmonogramu!!!"), n))
                return false;
        }
        // Begins after the last question, so that the locks taken next do not wait for the user's
        // answers.
        TWork work(c);
        // The resolution is locked before the year, in the same order as in adoptForecast; two
        // adoptions taking them in opposite orders could block each other. The year's row is the
        // one Save locks, so no resolution of that year is added meanwhile.
        const QVariant status =
            c.scalar(s("SELECT STATUS FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID WITH LOCK"), key);
        c.scalar(s("SELECT ROKB FROM PB_LATA WHERE ROKB = :ROKB WITH LOCK"), p({{"ROKB", main_.CurrentYear()}}));
        if (status.toInt() == 9) {
            d.warning(kAlreadyAdopted);
            return false;
        }
        const std::vector<int> now2 = finalVersions();
        // One final version is not enough, it must be the one the user confirmed: if version 41
        // was confirmed and 42 is final now, the adoption is refused.
        if (now2.size() != 1 || now2.front() != n) {
            d.error(now2.size() > 1 ? kManyFinalVersions : kFinalVersionMissing);
            return false;
        }
        // An adoption never adopts an archived version, nor one its unit replaced by another final
        // version: checked again on the linked rows, locked.
        if (const TStaleLinks stale = StaleUnitLinks(c, n, true); !stale.empty()) {
            d.error(StaleLinksRefusal(stale));
            return false;
        }
        const QVariantMap version = p({{"N", n}});
        const QVariantMap both = p({{"N", n}, {"ID", id}});
        if (schedules) {
            // The final schedules of the linked plans become adopted first. The next statement
            // archives whatever is not 9 among the schedules of this resolution's plans, so in the
            // opposite order it would archive the final ones too.
            c.execute(s("UPDATE PB_HARM_J SET STATUS = 9 WHERE STATUS = 0"
                        " AND ID_BUDZET_J IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :N)"),
                      version);
            c.execute(s("UPDATE PB_HARM_J SET STATUS = 10 WHERE STATUS <> 9"
                        " AND ID_BUDZET_J IN (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :ID)"),
                      key);
        }
        // Counted while this resolution still has its old status, so it does not count itself.
        // With adopted numbers 1 and 2 on the same date it gets 3; with none it gets 1.
        const QVariant top = c.scalar(
            s("SELECT MAX(KOLEJ_U) FROM PB_UCHWALY_N WHERE %1 AND STATUS = 9 AND DATA_U = :D").arg(kindGroup()),
            p({{"D", dataU}}));
        const int kolej = top.isNull() ? 1 : top.toInt() + 1;
        const QDateTime at = now();
        // The date and the operator are filled in only where empty, so an approval already
        // recorded on the version is kept.
        c.execute(s("UPDATE PB_BUDZET_O SET DATAZATW = :DATA_Z WHERE IDSPRAW = :N AND DATAZATW IS NULL"),
                  p({{"N", n}, {"DATA_Z", at.date()}}));
        c.execute(s("UPDATE PB_BUDZET_O SET ZATWOPER = :ZATWOPER WHERE IDSPRAW = :N AND ZATWOPER IS NULL"),
                  p({{"N", n}, {"ZATWOPER", main_.UserId}}));
        // The chosen version and its linked plans must reach status 9 before the two statements
        // that archive the rest, because those spare the plans only by their status. Versions and
        // plans of the resolution left outside the choice end up with 10.
        c.execute(s("UPDATE PB_BUDZET_O SET STATUS = 9 WHERE IDSPRAW = :N"), version);
        c.execute(s("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :N)"),
                  version);
        c.execute(s("UPDATE PB_BUDZET_O SET STATUS = 10 WHERE ID_UCHWALY = :ID AND IDSPRAW <> :N AND STATUS <> 9"), both);
        c.execute(s("UPDATE PB_BUDZET_J SET STATUS = 10 WHERE ID_UCHWALY = :ID AND STATUS <> 9"), key);
        // STATUS_H follows to 9 only when the schedules were adopted too; otherwise it keeps its
        // value, which Save sets to 1.
        c.execute(s("UPDATE PB_UCHWALY_N SET STATUS = 9, STATUS_H = CASE WHEN :H = 1 THEN 9 ELSE STATUS_H END,"
                    " DATAZATW = :AT_D, ZATWOPER = :OPER, KOLEJ_U = :K, LASTMODIFY = :AT, LASTOPERMOD = :OPER"
                    " WHERE ID_UCHWALY = :ID"),
                  p({{"H", schedules ? 1 : 0}, {"AT_D", at.date()}, {"AT", at}, {"OPER", main_.UserId}, {"K", kolej}, {"ID", id}}));
        work.commit();
    } catch (const std::exception& e) {
        showFailure(e, s("Nie udało się oznaczyć uchwały jako uchwalonej; nic nie zostało zmienione.\n"));
        return false;
    }
    return true;
}

// Needs no first stage like that of adoptBudget, since it puts no questions: the locks are taken
// at once and each check is made under them.
bool TUchwalyService::adoptForecast(int id)
{
    ui::DialogService& d = ui::dialogs();
    db::Connection& c = main_.DB;
    const QVariantMap key = p({{"ID", id}});
    try {
        TWork work(c);
        const QVariant status = c.scalar(s("SELECT STATUS FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID WITH LOCK"), key);
        c.scalar(s("SELECT ROKB FROM PB_LATA WHERE ROKB = :ROKB WITH LOCK"), p({{"ROKB", main_.CurrentYear()}}));
        if (status.toInt() == 9) {
            d.warning(kAlreadyAdopted);
            return false;
        }
        // At least one forecast must already be included with status 9; those still at 1 are
        // archived below, not adopted.
        if (c.scalar(s("SELECT COUNT(1) FROM PB_WPF_PROG WHERE ID_UCHWALY = :ID AND STATUS = 9"), key).toInt() == 0) {
            d.error(kForecastMissing);
            return false;
        }
        // The date is read from the resolution's own row, while adoptBudget gets it from the list.
        const QVariant top = c.scalar(
            s("SELECT MAX(KOLEJ_U) FROM PB_UCHWALY_N WHERE %1 AND STATUS = 9 AND DATA_U ="
              " (SELECT DATA_U FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID)")
                .arg(kindGroup()),
            key);
        const QDateTime at = now();
        c.execute(s("UPDATE PB_WPF_PROG SET STATUS = 10 WHERE ID_UCHWALY = :ID AND STATUS = 1"), key);
        c.execute(s("UPDATE PB_UCHWALY_N SET STATUS = 9, DATAZATW = :AT_D, ZATWOPER = :OPER, KOLEJ_U = :K,"
                    " LASTMODIFY = :AT, LASTOPERMOD = :OPER WHERE ID_UCHWALY = :ID"),
                  p({{"AT_D", at.date()}, {"AT", at}, {"OPER", main_.UserId}, {"K", top.isNull() ? 1 : top.toInt() + 1}, {"ID", id}}));
        work.commit();
    } catch (const std::exception& e) {
        // Not showFailure: apart from a lock conflict, the message is fixed and the database's own
        // text is not shown.
        const auto* dbe = dynamic_cast<const db::DbError*>(&e);
        if (dbe && dbe->is(db::ErrorKind::LockConflict)) d.warning(core::kLockMessage);
        else d.error(kForecastWriteFailed);
        return false;
    }
    return true;
}

TUchwalyButtons TUchwalyService::Buttons() const
{
    data::QueryDataSet& list = List();
    TUchwalyFacts f;
    f.empty = !list.Active() || list.IsEmpty();
    // The status is read only when there is a row to read it from.
    f.adopted = !f.empty && list.FieldByName("STATUS").AsInteger() == 9;
    // A right whose callback is not installed counts as not granted, as in Save, Delete and Adopt.
    f.editor = IsEditor && IsEditor();
    f.adopter = IsAdopter && IsAdopter();
    return UchwalyButtons(f);
}

}  // namespace tarvo::organ_budget
