/*
 * Holds the datasets of the budget classification dictionaries and the rules for changing chapters
 * and income and expenditure paragraphs. A change starts in Append or Edit and ends in Post or
 * Cancel; a post first passes through checkRow, which turns the flag row into the GPW text and
 * refuses short codes, reversed periods and overlapping versions. After a successful post or
 * delete the list is read again at its current row. The paragraph lists and their in-memory flag
 * rows are kept in step by dataset events, so the order in which those are opened, filled and
 * closed matters. One view filter, shared by the section, chapter and paragraph lists, is tested
 * row by row.
 */
#include "dictionaries/classification/dtmKlasyFb.h"

#include "core/SqlRoutines.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <limits>

namespace tarvo::dictionaries {

namespace {

using data::DataSet;
using data::QueryDataSet;

// An empty date is a day before every real one.
qint64 dayOf(const QDate& d) { return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(); }
// As with dayOf, an empty year sorts below every real one: an empty start passes any lower-bound
// test, while an empty end fails any upper-bound test.
int yearOf(const QDate& d) { return d.isValid() ? d.year() : std::numeric_limits<int>::min(); }
QDate dateOf(const QVariant& v) { return v.isNull() ? QDate() : v.toDate(); }

// Both ends belong to the period, so a day equal to start or end is inside.
bool within(qint64 day, qint64 start, qint64 end) { return start <= day && day <= end; }

// The letters of GPW in their order, each with its flag.
struct TGpwLetter {
    char letter;
    const char* field;
    // A pointer to member lets the compose, read and copy functions loop over one table instead of
    // naming each flag.
    bool TGpwFlags::*flag;
};
// The order here is the order of letters in a composed GPW. A new letter needs a member in
// TGpwFlags, an entry here and a Boolean field of the same name in both flag tables made by
// setupDataSets, because writeFlags and flagsOf look the fields up by name.
const TGpwLetter kGpwLetters[] = {{'G', "IsG", &TGpwFlags::IsG}, {'P', "IsP", &TGpwFlags::IsP}, {'W', "IsW", &TGpwFlags::IsW},
                                  {'Z', "IsZ", &TGpwFlags::IsZ}, {'M', "IsM", &TGpwFlags::IsM}, {'S', "IsS", &TGpwFlags::IsS}};

// The messages of a failed statement or edit start: the two shared warnings, else the text.
void reportFailure(const db::ErrorKind kind, const QString& text)
{
    switch (kind) {
    case db::ErrorKind::UniqueViolation: ui::dialogs().warning(core::kUniqueMessage); break;
    case db::ErrorKind::LockConflict: ui::dialogs().warning(core::kLockMessage); break;
    default: ui::dialogs().error(text); break;
    }
}

}  // namespace

// ---- Rules -----------------------------------------------------------------------------------

bool PeriodsOverlap(const QDate& start1, const QDate& end1, const QDate& start2, const QDate& end2)
{
    // Days are compared inclusively, so periods that share a single day overlap: one ending on 31
    // March and another starting on 31 March clash, while a start on 1 April does not. The last
    // test catches the first period lying wholly inside the second, which the tests on the second
    // period's ends miss.
    const qint64 s1 = dayOf(start1), e1 = dayOf(end1), s2 = dayOf(start2), e2 = dayOf(end2);
    return within(s2, s1, e1) || within(e2, s1, e1) || (s1 <= s2 && e2 <= e1) || (s2 <= s1 && e1 <= e2);
}

// Letters come out in table order whatever order the flags were set in: W and G together give
// "GW".
QString ComposeGpw(const TGpwFlags& f)
{
    QString gpw;
    for (const TGpwLetter& l : kGpwLetters)
        if (f.*l.flag) gpw += QLatin1Char(l.letter);
    return gpw;
}

// Position does not matter, but case does. Letters outside the table are ignored, so they
// disappear from the stored text once the row is posted and GPW is composed anew.
TGpwFlags ReadGpw(const QString& gpw)
{
    TGpwFlags f;
    for (const TGpwLetter& l : kGpwLetters) f.*l.flag = gpw.contains(QLatin1Char(l.letter));
    return f;
}

// Integer division drops the month to its quarter: for August (8 - 1) / 3 is 2, and 2 * 3 + 1
// gives month 7, so the result is 1 July.
QDate FirstDayOfQuarter(const QDate& day) { return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1); }

// Tells whether a row with this period passes the filter. A row is kept when its period touches
// the year or contains the date, both ends included: 1 July 2023 to 31 March 2024 shows for 2023
// and for 2024. With a year or date set, a row without an end date is hidden, because an empty
// date sorts before every real one.
bool TViewFilter::Shows(const QVariant& dpocz, const QVariant& dkon) const
{
    switch (kind) {
    case TViewFilterKind::All: return true;
    case TViewFilterKind::Year: {
        bool ok = false;
        const int y = year.trimmed().toInt(&ok);
        // Text that is not a number, such as an empty year box, filters nothing out rather than
        // emptying the lists.
        if (!ok) return true;
        return yearOf(dateOf(dpocz)) <= y && y <= yearOf(dateOf(dkon));
    }
    case TViewFilterKind::Date:
        if (!date.isValid()) return true;
        return within(dayOf(date), dayOf(dateOf(dpocz)), dayOf(dateOf(dkon)));
    }
    return true;
}

// ---- The module ------------------------------------------------------------------------------

TdtmKlasyFb::TdtmKlasyFb(db::Connection& db, std::function<QDate()> today)
    : TblDzialy(db), TblRozdz(db), TblParD(db), tblParD4(db), TblParW(db), TblGpParw(db), tblParW4(db), tblGrpPar(db),
      tblRozdzTest(db), tblParDTest(db), tblParWTest(db), db_(db), today_(std::move(today))
{
    // SQL, master link and event handlers must be in place before the first Open. The sections
    // open before the chapters, whose :DZIAL parameter comes from the current section. The three
    // test queries stay closed here; overlapsOtherVersions opens them when it needs them.
    setupDataSets();
    TblDzialy.Open();
    TblRozdz.Open();
    TblParDR.Open();
    TblParD.Open();
    tblParD4.Open();
    TblParW.Open();
    TblGpParw.Open();
    tblParW4.Open();
    TblParWR.Open();
    tblGrpPar.Open();
    // The flag rows exist from the start; the paragraph lists opened before the second one.
    readFlags(TList::ParD);
    readFlags(TList::ParW);
}

TdtmKlasyFb::~TdtmKlasyFb()
{
    for (DataSet* ds : std::initializer_list<DataSet*>{&tblGrpPar, &TblParWR, &tblParW4, &TblGpParw, &TblParW, &tblParD4,
                                                       &TblParD, &TblParDR, &TblRozdz, &TblDzialy, &tblRozdzTest,
                                                       &tblParDTest, &tblParWTest}) {
        // Detached before the cancel and close below, so that row changes they report no longer
        // write to the flag tables while the module is being taken down.
        ds->OnDataChange = nullptr;
        // The window's close has posted or refused; what is left goes with the module.
        if (ds->IsEditing()) ds->Cancel();
        ds->Close();
    }
}

// The clock can be supplied by the caller; without one the system date is used. New-row periods
// depend on it.
QDate TdtmKlasyFb::Today() const { return today_ ? today_() : QDate::currentDate(); }

void TdtmKlasyFb::setupDataSets()
{
    const auto query = [](QueryDataSet& ds, const char* name, const char* sql, bool readOnly) {
        ds.Name = QLatin1String(name);
        ds.SetSql(QLatin1String(sql));
        ds.SetReadOnly(readOnly);
    };
    query(TblDzialy, "TblDzialy", "SELECT * FROM S_DZIAL ORDER BY DZIAL, HISTORIA", true);
    query(TblRozdz, "TblRozdz", "SELECT * FROM S_ROZDZ WHERE DZIAL = :DZIAL ORDER BY ROZDZIAL, HIST", false);
    // Ties the chapter list to the current section: moving in TblDzialy changes the rows of
    // TblRozdz, which is why an open chapter also holds back a refresh of the sections in
    // SetViewFilter.
    TblRozdz.SetMasterSource(&TblDzialy, QStringLiteral("DZIAL"), QStringLiteral("DZIAL"));
    query(TblParD, "TblParD", "SELECT * FROM S_PARD ORDER BY PAR, HIST", false);
    query(TblParW, "TblParW", "SELECT * FROM S_PARW ORDER BY PAR, HIST", false);
    query(TblGpParw, "TblGpParw", "SELECT * FROM S_GPARW ORDER BY GRUPA", true);
    query(tblParD4, "tblParD4", "SELECT * FROM S_PARD4 ORDER BY PAR4", true);
    query(tblParW4, "tblParW4", "SELECT * FROM S_PARW4 ORDER BY PAR4", true);
    query(tblGrpPar, "tblGrpPar", "SELECT * FROM S_GRPPAR", true);
    // The test queries read every stored version of one code. They are separate from the visible
    // lists because those can be narrowed by the view filter, and a hidden version must still
    // count as an overlap.
    query(tblRozdzTest, "tblRozdzTest", "SELECT * FROM S_ROZDZ WHERE DZIAL = :DZIAL AND ROZDZIAL = :ROZDZIAL", true);
    query(tblParDTest, "tblParDTest", "SELECT * FROM S_PARD WHERE PAR = :PAR", true);
    query(tblParWTest, "tblParWTest", "SELECT * FROM S_PARW WHERE PAR = :PAR", true);

    // Each paragraph list has one in-memory row of six Booleans standing for the letters of its
    // GPW. The fields are found by name, so their order here need not match kGpwLetters.
    for (data::MemTable* flags : {&TblParDR, &TblParWR}) {
        flags->Name = flags == &TblParDR ? QStringLiteral("TblParDR") : QStringLiteral("TblParWR");
        for (const char* name : {"IsG", "IsW", "IsP", "IsM", "IsZ", "IsS"})
            flags->AddField(data::FieldDef::data(QLatin1String(name), data::FieldType::Boolean));
    }

    for (QueryDataSet* ds : {&TblDzialy, &TblRozdz, &TblParD, &TblParW})
        ds->OnFilterRecord = [this](DataSet& d) {
            // The handler reads filter_ at the time of the test, so SetViewFilter only has to
            // replace the value and refresh the lists. It takes effect once SetFiltering has
            // switched filtering on.
            try {
                return filter_.Shows(d.FieldByName(QStringLiteral("DPOCZ")).Value(), d.FieldByName(QStringLiteral("DKON")).Value());
            } catch (...) {
                return true;  // a row that cannot be tested stays in view
            }
        };

    // BindEditProtocol fills the Before and error events, while the code below fills the After
    // events and OnDataChange. The two sets do not meet, so neither overwrites the other's
    // handlers.
    BindEditProtocol(TblRozdz, TList::Rozdz, QStringLiteral("S_ROZDZ"), keysOf(TList::Rozdz));
    BindEditProtocol(TblParD, TList::ParD, QStringLiteral("S_PARD"), keysOf(TList::ParD));
    BindEditProtocol(TblParW, TList::ParW, QStringLiteral("S_PARW"), keysOf(TList::ParW));

    // New-row defaults; the window's Append then sets its own period.
    TblRozdz.AfterInsert = [this](DataSet& ds) {
        // A chapter code begins with its section code, so the user only has to type the rest.
        ds.FieldByName(QStringLiteral("ROZDZIAL")).SetValue(ds.FieldByName(QStringLiteral("DZIAL")).Value());
        ds.FieldByName(QStringLiteral("DPOCZ")).SetAsDate(Today());
        ds.FieldByName(QStringLiteral("DKON")).SetAsDate(kOpenEnd);
    };
    for (TList list : {TList::ParD, TList::ParW}) {
        DataSetOf(list).AfterInsert = [this, list](DataSet& ds) {
            ds.FieldByName(QStringLiteral("DPOCZ")).SetAsDate(Today());
            ds.FieldByName(QStringLiteral("DKON")).SetAsDate(kOpenEnd);
            ds.FieldByName(QStringLiteral("PRZEPLYW")).SetAsString(list == TList::ParD ? QStringLiteral("D") : QStringLiteral("W"));
        };
        // The flags follow the stored GPW while the row is browsed; while it is open (inserted or
        // edited) they are the user's, whatever other field is typed.
        DataSetOf(list).OnDataChange = [this, list](DataSet& ds, data::Field*) {
            // Without the state test, typing in any field of an open row would reload the stored
            // GPW and wipe the ticks not yet posted.
            if (!ds.IsEditing()) readFlags(list);
        };
        // The row is re-read when an edit starts, so the flags are loaded again from the GPW just
        // fetched. By then the row is already open and OnDataChange would skip it.
        DataSetOf(list).AfterEdit = [this, list](DataSet&) { readFlags(list); };
        // Drops the ticks made during the abandoned edit and returns to those of the row now
        // current.
        DataSetOf(list).AfterCancel = [this, list](DataSet&) { readFlags(list); };
    }
}

// These columns identify one version of a code. They serve both as the update key of the edit
// protocol and as the key by which a refresh finds its row again, so HIST has to be part of them.
QString TdtmKlasyFb::keysOf(TList list)
{
    return list == TList::Rozdz ? QStringLiteral("DZIAL;ROZDZIAL;HIST") : QStringLiteral("PAR;HIST");
}

data::QueryDataSet& TdtmKlasyFb::DataSetOf(TList list)
{
    switch (list) {
    case TList::Rozdz: return TblRozdz;
    case TList::ParD: return TblParD;
    case TList::ParW: return TblParW;
    }
    return TblRozdz;
}

// Null for chapters, which keep no flag row. Append, readFlags and composeGpw take null to mean
// there is nothing to do.
data::MemTable* TdtmKlasyFb::FlagsOf(TList list)
{
    switch (list) {
    case TList::Rozdz: return nullptr;
    case TList::ParD: return &TblParDR;
    case TList::ParW: return &TblParWR;
    }
    return nullptr;
}

// ---- The edit protocol -----------------------------------------------------------------------

void TdtmKlasyFb::BindEditProtocol(QueryDataSet& ds, TList list, const QString& table, const QString& keys)
{
    // Each edit a transaction of its own: the row is locked by its key and re-read when the edit
    // starts, a post writes the changed columns and commits, a cancel rolls back.
    ds.SetUpdateTable(table, keys);
    ds.SetEditLocking(data::EditLocking::PerEdit);
    ds.OnEditError = [](DataSet&, const data::DataError& e) {
        reportFailure(e.kind(), e.text());
        return data::ErrorAction::Abort;
    };
    // A stored row keeps its code; only a new row takes one.
    const QString codeField = list == TList::Rozdz ? QStringLiteral("ROZDZIAL") : QStringLiteral("PAR");
    // The read-only mark sits on the field definition, not on the row, so it outlasts one edit and
    // has to be set at the start of each insert and each edit. It is cleared before the insert
    // because AfterInsert already writes a chapter code.
    ds.BeforeInsert = [codeField](DataSet& d) { d.FieldByName(codeField).Def().readOnly = false; };
    ds.BeforeEdit = [codeField](DataSet& d) { d.FieldByName(codeField).Def().readOnly = true; };
    ds.BeforePost = [this, list](DataSet&) { checkRow(list); };
    ds.OnPostError = [this, list](DataSet&, const data::DataError& e) { return postError(list, e); };
}

// After a post or a delete (committed by the protocol) the list is read again at the row that was
// current.
void TdtmKlasyFb::afterWrite(QueryDataSet& ds, TList list) { data::RefreshDataSet(ds, keysOf(list)); }

data::ErrorAction TdtmKlasyFb::postError(TList list, const data::DataError& e)
{
    QueryDataSet& ds = DataSetOf(list);
    // A new chapter starts with HIST 0; if that key is taken, HIST goes up by one and the post is
    // retried, with the warning shown at each clash. With versions 0 and 1 stored, the row is
    // saved as 2 after two warnings. Retrying stops once HIST has reached 20. Edited rows and
    // paragraphs are not retried.
    switch (e.kind()) {
    case db::ErrorKind::UniqueViolation: {
        ui::dialogs().warning(core::kUniqueMessage);
        // A new version of a chapter code takes the next free version number.
        data::Field& hist = ds.FieldByName(QStringLiteral("HIST"));
        if (list == TList::Rozdz && ds.State() == data::DataSetState::Insert && hist.AsInteger() < 20) {
            hist.SetAsInteger(hist.AsInteger() + 1);
            return data::ErrorAction::Retry;
        }
        return data::ErrorAction::Abort;
    }
    case db::ErrorKind::LockConflict:
        ui::dialogs().warning(core::kLockMessage);
        return data::ErrorAction::Abort;
    default:
        return data::ErrorAction::Fail;
    }
}

// Runs one statement with named parameters and returns true if it succeeded. A database error is
// shown to the user and becomes false; other exceptions pass to the caller.
bool TdtmKlasyFb::ExecLockSql(const QString& sql, const QVariantMap& params)
{
    try {
        db::Statement TestQuery(db_, sql);
        TestQuery.bindAll(params);
        TestQuery.execute();
        return true;
    } catch (const db::DbError& e) {
        reportFailure(e.kind(), e.text());
        return false;
    }
}

// ---- Checks before a post --------------------------------------------------------------------

void TdtmKlasyFb::checkRow(TList list)
{
    // Runs from BeforePost. Each refusal shows its message and throws Abort, which stops the post
    // before anything is written. The overlap check comes last, as it queries the database and
    // needs a code and a period that already passed.
    QueryDataSet& ds = DataSetOf(list);
    const bool chapter = list == TList::Rozdz;
    // The flags live outside the row, so they must be folded into GPW before the changed columns
    // are written. A refused post leaves the composed text in the open row, and the next attempt
    // composes it again.
    if (!chapter) composeGpw(list);

    const QString code = ds.FieldByName(chapter ? QStringLiteral("ROZDZIAL") : QStringLiteral("PAR")).AsString();
    // A chapter code needs at least five characters and a paragraph code three. An empty code has
    // length 0 and is refused here too.
    if (code.size() < (chapter ? 5 : 3)) {
        ui::dialogs().error(chapter ? kRozdzCodeMessage : kParCodeMessage);
        throw data::Abort();
    }

    const data::Field& dpocz = ds.FieldByName(QStringLiteral("DPOCZ"));
    const data::Field& dkon = ds.FieldByName(QStringLiteral("DKON"));
    // Equal dates pass, giving a period of one day. With either date empty there is no order to
    // check.
    if (!dkon.IsNull() && !dpocz.IsNull() && dkon.AsDate() < dpocz.AsDate()) {
        // The optional hook is called before the message, so whatever it does has happened by the
        // time the dialog appears.
        if (OnPeriodError) OnPeriodError(list);
        ui::DialogRequest r;
        r.kind = ui::DialogKind::Error;
        r.caption = kPeriodCaption;
        r.text = kPeriodMessage;
        ui::dialogs().show(r);
        throw data::Abort();
    }

    if (overlapsOtherVersions(list)) {
        ui::dialogs().error(chapter ? kRozdzOverlapMessage : kParOverlapMessage);
        throw data::Abort();
    }
}

bool TdtmKlasyFb::overlapsOtherVersions(TList list)
{
    QueryDataSet& ds = DataSetOf(list);
    QueryDataSet& others = list == TList::Rozdz ? tblRozdzTest : list == TList::ParD ? tblParDTest : tblParWTest;
    // Closed first so that the next Open runs the query with the new parameters instead of keeping
    // rows read for another code.
    others.Close();
    // Chapter versions are looked up by section and code together; paragraph versions by code
    // alone.
    if (list == TList::Rozdz) others.SetParam(QStringLiteral("DZIAL"), ds.FieldByName(QStringLiteral("DZIAL")).Value());
    const QString code = list == TList::Rozdz ? QStringLiteral("ROZDZIAL") : QStringLiteral("PAR");
    others.SetParam(code, ds.FieldByName(code).Value());
    others.Open();

    // An edited row is compared with the other versions of its code only.
    const bool editing = ds.State() == data::DataSetState::Edit;
    const int hist = ds.FieldByName(QStringLiteral("HIST")).AsInteger();
    const QDate start = dateOf(ds.FieldByName(QStringLiteral("DPOCZ")).Value());
    const QDate end = dateOf(ds.FieldByName(QStringLiteral("DKON")).Value());
    // Column positions are looked up once, and the loop then reads values by row and column.
    const int histIx = others.FieldByName(QStringLiteral("HIST")).Index();
    const int startIx = others.FieldByName(QStringLiteral("DPOCZ")).Index();
    const int endIx = others.FieldByName(QStringLiteral("DKON")).Index();
    bool overlap = false;
    for (int r = 0; r < others.RecordCount() && !overlap; ++r) {
        // The stored copy of an edited row would overlap the row itself and block nearly every
        // edit, so its HIST is skipped: editing version 1 of 0, 1 and 2 compares it with 0 and 2.
        // A new row is compared with all of them, even one with the same HIST, since its own 0 is
        // only provisional until postError raises it.
        if (editing && others.ValueAt(r, histIx).toInt() == hist) continue;
        overlap = PeriodsOverlap(start, end, dateOf(others.ValueAt(r, startIx)), dateOf(others.ValueAt(r, endIx)));
    }
    others.Close();
    return overlap;
}

// ---- Flags -----------------------------------------------------------------------------------

namespace {

// Keeps the table at a single row: the first call appends it, later calls overwrite it.
void writeFlags(data::MemTable& flags, const TGpwFlags& f)
{
    if (!flags.Active() || flags.IsEmpty()) {
        flags.Open();
        flags.Append();
    } else {
        flags.Edit();
    }
    for (const TGpwLetter& l : kGpwLetters) flags.FieldByName(QLatin1String(l.field)).SetAsBoolean(f.*l.flag);
    flags.Post();
}

TGpwFlags flagsOf(const data::MemTable& flags)
{
    TGpwFlags f;
    for (const TGpwLetter& l : kGpwLetters) f.*l.flag = flags.FieldByName(QLatin1String(l.field)).AsBoolean();
    return f;
}

}  // namespace

// Loads the flag row from the current paragraph's GPW. An empty or closed list clears all flags.
// While the flag table itself is not yet open the call does nothing, which lets paragraph events
// fire during construction. It does not test for an open edit; OnDataChange does that.
void TdtmKlasyFb::readFlags(TList list)
{
    data::MemTable* flags = FlagsOf(list);
    QueryDataSet& ds = DataSetOf(list);
    if (!flags || !flags->Active()) return;
    const QString gpw = ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QStringLiteral("GPW")).AsString() : QString();
    writeFlags(*flags, ReadGpw(gpw));
}

void TdtmKlasyFb::composeGpw(TList list)
{
    data::MemTable* flags = FlagsOf(list);
    // With no flag row to read from, the stored GPW is left as it is instead of being blanked.
    if (!flags || flags->IsEmpty()) return;
    DataSetOf(list).FieldByName(QStringLiteral("GPW")).SetAsString(ComposeGpw(flagsOf(*flags)));
}

// ---- Operations ------------------------------------------------------------------------------

void TdtmKlasyFb::Append(TList list)
{
    QueryDataSet& ds = DataSetOf(list);
    // OnDataChange leaves the flags alone once the row is being inserted, so without this the
    // ticks of the previously current paragraph would carry over to the new one.
    if (data::MemTable* flags = FlagsOf(list)) writeFlags(*flags, {});
    // AfterInsert runs inside this call and sets its defaults, so the values assigned below must
    // follow it to prevail.
    ds.Append();
    ds.FieldByName(QStringLiteral("HIST")).SetAsInteger(0);
    if (list == TList::Rozdz) {
        // With no section to belong to, the chapter gets a null section and code; the length check
        // in checkRow then refuses it unless a code is typed.
        const QVariant dzial = TblDzialy.Active() && !TblDzialy.IsEmpty() ? TblDzialy.FieldByName(QStringLiteral("DZIAL")).Value() : QVariant();
        ds.FieldByName(QStringLiteral("DZIAL")).SetValue(dzial);
        ds.FieldByName(QStringLiteral("ROZDZIAL")).SetValue(dzial);
    }
    // Replaces the start date of today set by AfterInsert: a row added on 15 May starts on 1
    // April.
    ds.FieldByName(QStringLiteral("DPOCZ")).SetAsDate(FirstDayOfQuarter(Today()));
    ds.FieldByName(QStringLiteral("DKON")).SetAsDate(kOpenEnd);
}

// True means the row is open for editing, including when it already was. An empty list gives
// false. The state is tested after the action as well, so an edit that did not start is not
// reported as started.
bool TdtmKlasyFb::Edit(TList list)
{
    QueryDataSet& ds = DataSetOf(list);
    if (ds.IsEditing()) return true;
    if (ds.IsEmpty()) return false;
    return ui::runDataAction([&] { ds.Edit(); }) && ds.State() == data::DataSetState::Edit;
}

// With nothing open there is nothing to save, which counts as success. The list is read again only
// after a successful post, so a refused row is not discarded by a refresh.
bool TdtmKlasyFb::Post(TList list)
{
    QueryDataSet& ds = DataSetOf(list);
    if (!ds.IsEditing()) return true;
    if (!ui::runDataAction([&] { ds.Post(); })) return false;
    afterWrite(ds, list);
    return true;
}

// For a paragraph this also fires AfterCancel, which restores the flags from the stored GPW.
void TdtmKlasyFb::Cancel(TList list)
{
    QueryDataSet& ds = DataSetOf(list);
    if (ds.IsEditing()) ds.Cancel();
}

// Names one budget document that uses the current row's code in the years its version covers, or
// returns an empty string if there is none. Plans are searched before applications, and within
// each the latest year comes first. Database errors are left to the caller.
QString TdtmKlasyFb::UsedBy(TList list)
{
    QueryDataSet& ds = DataSetOf(list);
    if (ds.IsEmpty()) return {};
    const bool chapter = list == TList::Rozdz;
    const QString column = chapter ? QStringLiteral("ROZDZIAL") : QStringLiteral("PAR");
    // The flows of the side the row belongs to: a chapter serves both sides.
    const QString flows = chapter ? QString() : list == TList::ParD ? QStringLiteral(" AND p.PRZEPLYW IN ('D', 'P', 'S')")
                                                                     : QStringLiteral(" AND p.PRZEPLYW IN ('W', 'R')");
    // The years the version covers, by the years of its dates (an empty date leaves that end open).
    const QDate from = dateOf(ds.FieldByName(QStringLiteral("DPOCZ")).Value());
    const QDate to = dateOf(ds.FieldByName(QStringLiteral("DKON")).Value());
    // Only the years of the dates count: 1 July 2021 to 30 June 2023 gives 2021 to 2023, so a
    // document for any part of those years blocks the version. Empty dates widen the range to 0
    // and 9999.
    const QVariantMap params{{QStringLiteral("CODE"), ds.FieldByName(column).AsString().trimmed()},
                             {QStringLiteral("Y1"), from.isValid() ? from.year() : 0},
                             {QStringLiteral("Y2"), to.isValid() ? to.year() : 9999}};
    const struct {
        const char* document;  // as the message names it
        const char* table;
        const char* positions;
    } uses[] = {{"w planie", "PB_BUDZET_J", "PB_BUDZET_J_POZ"}, {"we wniosku", "PB_WNIOSEK_J", "PB_WNIOSEK_J_POZ"}};
    for (const auto& u : uses) {
        // The unit is joined with LEFT JOIN, so a document whose unit is not found still counts as
        // a use, only without a unit code in the text. Table, column and flow condition are fixed
        // texts from this method; the code and years are bound as parameters.
        db::Statement q(db_, QStringLiteral("SELECT FIRST 1 j.KOD_JB, b.ROK, b.WERSJA FROM %1 p JOIN %2 b ON b.IDSPRAW = p.IDSPRAW"
                                            " LEFT JOIN PB_S_JB j ON j.ID_JB = b.ID_JB WHERE p.%3 = :CODE%4"
                                            " AND CAST(b.ROK AS INTEGER) BETWEEN :Y1 AND :Y2 ORDER BY b.ROK DESC, b.IDSPRAW")
                                 .arg(QLatin1String(u.positions), QLatin1String(u.table), column, flows));
        q.bindAll(params);
        q.execute();
        if (q.next())
            return QStringLiteral("%1 jednostki %2 na rok %3 (wersja %4)")
                .arg(QLatin1String(u.document), q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString());
    }
    return {};
}

// Explains to the user why a row must stay. A check that fails with a database error also answers
// false, so a row is not deleted while its use is unknown.
bool TdtmKlasyFb::Deletable(TList list)
{
    QueryDataSet& ds = DataSetOf(list);
    QString usedBy;
    try {
        usedBy = UsedBy(list);
    } catch (const db::DbError& e) {
        reportFailure(e.kind(), e.text());
        return false;
    }
    if (usedBy.isEmpty()) return true;
    const bool chapter = list == TList::Rozdz;
    const QString what = (chapter ? QStringLiteral("rozdział ") : QStringLiteral("paragraf ")) +
                         ds.FieldByName(chapter ? QStringLiteral("ROZDZIAL") : QStringLiteral("PAR")).AsString().trimmed();
    ui::dialogs().warning(kInUseMessage.arg(what, usedBy));
    return false;
}

// Refuses while a row is open or the list is empty, and asks for no confirmation itself. False
// covers a refusal as well as a failure, and the list is refreshed only when the row is really
// gone.
bool TdtmKlasyFb::Delete(TList list)
{
    QueryDataSet& ds = DataSetOf(list);
    if (ds.IsEditing() || ds.IsEmpty()) return false;
    try {
        if (!Deletable(list)) return false;
        ds.Delete();
    } catch (const data::DataError& e) {
        reportFailure(e.kind(), e.text());
        return false;
    } catch (const db::DbError& e) {
        reportFailure(e.kind(), e.text());
        return false;
    }
    afterWrite(ds, list);
    return true;
}

// ---- View filter -----------------------------------------------------------------------------

void TdtmKlasyFb::SetFiltering(bool on)
{
    // These are the lists that carry the filter handler; the paragraph groups and fourth digits
    // are shown whole.
    for (QueryDataSet* ds : {&TblDzialy, &TblRozdz, &TblParD, &TblParW}) ds->SetFiltered(on);
}

void TdtmKlasyFb::SetViewFilter(const TViewFilter& filter)
{
    // Stored before the refreshes below, since the row test reads it while the lists are being
    // read again.
    filter_ = filter;
    // An open row is never posted by a filter change; its list is read again after it closes.
    const std::pair<QueryDataSet*, QString> lists[] = {{&TblDzialy, QStringLiteral("DZIAL;HISTORIA")},
                                                       {&TblRozdz, keysOf(TList::Rozdz)},
                                                       {&TblParD, keysOf(TList::ParD)},
                                                       {&TblParW, keysOf(TList::ParW)}};
    for (const auto& [ds, keys] : lists) {
        // Moving the sections would close an open chapter too.
        const bool open = ds->IsEditing() || (ds == &TblDzialy && TblRozdz.IsEditing());
        // Lists not yet opened are skipped as well. While a chapter is being edited, sections and
        // chapters stay untouched, but both paragraph lists follow the new filter.
        if (ds->Active() && !open) data::RefreshDataSet(*ds, keys);
    }
}

}  // namespace tarvo::dictionaries
