// The module's budget years, decision makers, financing sources with their types and
// contractors with their types: defaults, checks before post and delete, and the few routines
// their windows call. Every check that counts rows binds its values; a delete is refused while
// any table that names the row holds it.

#include "dictionaries/dtmSlwB.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/EditProtocol.h"
#include "platform/ui/DialogService.h"

#include <algorithm>

namespace tarvo::dictionaries {

namespace {

const QString kValueMissing = QStringLiteral("Wartosc musi zostac podana!");
const QString kYearInUse = QStringLiteral("Usuniecie roku budzetowego nie jest mozliwe!");
const QString kNoYear = QStringLiteral("Musisz wprowadzić rok!!!");
// Also the warning for a missing contractor type code, so a change of wording shows in both
// places.
const QString kDecydKodMissing = QStringLiteral("Kod musi zostac podany!");
const QString kDecydInUse = QStringLiteral("Usuniecie tego decydenta nie jest mozliwe!");
const QString kZrFinKodMissing = QStringLiteral("Kod musi zostać podany!");
const QString kZrFinTypeMissing = QStringLiteral("Typ źródła finansowania musi zostać podany!");
const QString kZrFinInUse = QStringLiteral("Usuniecie tej pozycji nie jest możliwe!");
const QString kZrFinTypeBuiltIn = QStringLiteral("Nie można usunąć tego typu źródeł finansowania!");
const QString kZrFinTypeInUse = QStringLiteral("Nie można usunąć przypisanego typu źródeł finansowania!");
const QString kKontrInUse = QStringLiteral("Usuniecie tego kontrahenta nie jest mozliwe!");
const QString kKontrTypeInUse = QStringLiteral("Nie można usunąć przypisanego typu kontrahenta!");

// ProposedYear clamps to these limits, the same ones AddBudgetYear checks, so a proposed year is
// always within the accepted range.
constexpr int kFirstYear = kFirstBudgetYear;
constexpr int kLastYear = kLastBudgetYear;
// Last day given to a new decision maker when no DecydPeriod is set.
const QDate kOpenEnd(2080, 12, 31);

// Every resolution counts, the multi-year ones as well: the view PB_UCHWALY shows only the
// budget's own.
const QString kYearUsed = QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_UCHWALY_N WHERE ROKB = :ID");
// Resolutions of every kind and the units' requests name their decision maker.
const QString kDecydUsed = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM PB_UCHWALY_N WHERE ID_DECYD = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_WNIOSKI WHERE ID_DECYD = :ID)"
    " THEN 1 ELSE 0 END AS wartosc FROM RDB$DATABASE");
// Plans, requests, task amounts, schedules and multi-year requests and contracts name sources.
const QString kZrFinUsed = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM PB_BUDZET_J_POZ WHERE ID_ZRFIN = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_WNIOSEK_J_POZ WHERE ID_ZRFIN = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_ZADANIA_K WHERE ID_ZF = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_HARM_POS WHERE ID_ZF = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_WNIOSKI_WPI_ZF WHERE ID_ZF = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_UMOWY_WPF_ZF WHERE ID_ZF = :ID)"
    " THEN 1 ELSE 0 END AS wartosc FROM RDB$DATABASE");
const QString kZrFinTypeUsed = QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_S_ZRFIN WHERE ID_TYP = :ID");
// RDB$DATABASE holds exactly one row, so the CASE gives a single 1 or 0. It comes back as wartosc,
// like the plain counts, which lets one routine judge both forms.
const QString kKontrUsed = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM PB_BUDZET_J_POZ WHERE ID_KONTR = :ID)"
    " OR EXISTS (SELECT 1 FROM PB_WNIOSEK_J_POZ WHERE ID_KONTR = :ID)"
    " THEN 1 ELSE 0 END AS wartosc FROM RDB$DATABASE");
// Contractors refer to their type by its code and not by a number, so :ID is bound to TYP_KONTR
// here.
const QString kKontrTypeUsed = QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_S_KONTR WHERE TYP_KONTR = :ID");

// Trimming makes a value of spaces count as empty and keeps padding out of comparisons.
QString text(data::DataSet& d, const char* field) { return d.FieldByName(QLatin1String(field)).AsString().trimmed(); }

// A failed check: its warning, the post or delete abandoned.
[[noreturn]] void refuse(const QString& message)
{
    ui::dialogs().warning(message);
    // Abort ends the running operation, so the lines after a refuse run only when its check has
    // passed. AddBudgetYear catches this type to answer false.
    throw data::Abort();
}

// An empty std::function would throw when called, so a callback that no window has set is skipped.
void call(const std::function<void()>& f)
{
    if (f) f();
}

}  // namespace

// Gives each dataset its hooks for defaults and checks and binds them through BindEditProtocol.
// Events set directly on a dataset come after its bind: BeforeScroll of the years wraps the
// handler found there, while the others are plainly assigned. The hooks read callbacks such as
// FocusDecydKod when they run, so a window may set them later.
void TdtmSlwB::setupSmallDictionaries()
{
    // A delete is refused while the count over the row's key is above 0.
    auto refuseWhenUsed = [this](const QString& sql, const char* key, const QString& message) {
        // Everything is captured by value, as the hook runs long after this call has returned. The
        // key is kept as a bare pointer and so has to be a string literal.
        return [this, sql, key, message](data::DataSet& d) {
            if (!countIsZero(sql, {{QStringLiteral("ID"), d.FieldByName(QLatin1String(key)).Value()}}, message)) throw data::Abort();
        };
    };

    // A taken code: its warning, the code edit takes the focus, the post is abandoned.
    auto requireFreeKod = [this](data::DataSet& d, const QString& table, const QString& code, const QString& key,
                                 const std::function<void()>& focus) {
        // The focus moves before the throw, since nothing after the throw would run.
        if (IsKodUnique(d, table, code, key)) return;
        call(focus);
        throw data::Abort();
    };

    TEditHooks years;
    years.beforePost = [](data::DataSet& d) {
        if (text(d, "ROKB").isEmpty()) refuse(kValueMissing);
    };
    // The year is its own key, so ROKB is what gets bound as :ID.
    years.beforeDelete = refuseWhenUsed(kYearUsed, "ROKB", kYearInUse);
    BindEditProtocol(qryLataB, {QStringLiteral("PB_LATA"), QStringLiteral("ROKB"), {}, true, {}, false, true}, years);
    // The task window writes its yearly texts for the year current here: what is typed is
    // saved for its own year before the list moves on.
    qryLataB.BeforeScroll = [this, before = qryLataB.BeforeScroll](data::DataSet& d) {
        // The handler found at setup is captured and runs first; assigning a new one without it
        // would drop its work.
        if (before) before(d);
        if (qryPB_ZADANIA.Active() && qryPB_ZADANIA.IsEditing()) qryPB_ZADANIA.Post();
    };

    TEditHooks decyd;
    // An edit begun by typing in a field leaves the cursor there; one begun elsewhere, for example
    // with a button, moves it to the code. Without an EditorFocused callback the focus always
    // moves.
    decyd.beforeEdit = [this](data::DataSet&) {
        if (!EditorFocused || !EditorFocused()) call(FocusDecydKod);
    };
    decyd.afterInsert = [this](data::DataSet& d) {
        // A period set in DecydPeriod wins; otherwise the new row runs from today to the open end.
        const auto period = DecydPeriod.value_or(std::make_pair(QDate::currentDate(), kOpenEnd));
        d.FieldByName(QStringLiteral("DATA_OD")).SetValue(period.first);
        d.FieldByName(QStringLiteral("DATA_DO")).SetValue(period.second);
    };
    // The missing code is reported before the dates are compared, so the user gets one warning at
    // a time.
    decyd.beforePost = [](data::DataSet& d) {
        if (text(d, "KOD").isEmpty()) refuse(kDecydKodMissing);
        RefuseReversedPeriod(d);
    };
    decyd.beforeDelete = refuseWhenUsed(kDecydUsed, "ID_DECYD", kDecydInUse);
    BindEditProtocol(qryDecyd, {QStringLiteral("PB_DECYDENCI"), QStringLiteral("ID_DECYD"), QStringLiteral("ID_DECYD"), true, {}, false, true},
                     decyd);
    qryDecyd.BeforeInsert = [this](data::DataSet&) { call(FocusDecydKod); };

    TEditHooks zrFin;
    zrFin.beforeEdit = [this](data::DataSet&) {
        if (!EditorFocused || !EditorFocused()) call(FocusZrFinKod);
    };
    zrFin.afterInsert = [this](data::DataSet& d) {
        // A new source takes the letter of the current filter, as a row with another letter would
        // vanish from the filtered list. With no filter it gets "Z".
        d.FieldByName(QStringLiteral("PRZEPLYW")).SetValue(zrFinFlow_.isEmpty() ? QStringLiteral("Z") : zrFinFlow_);
    };
    // The order matters: an empty code is reported as missing before the search for a taken one,
    // which comes last.
    zrFin.beforePost = [this, requireFreeKod](data::DataSet& d) {
        if (text(d, "KOD_ZRFIN").isEmpty()) refuse(kZrFinKodMissing);
        if (d.FieldByName(QStringLiteral("ID_TYP")).IsNull()) refuse(kZrFinTypeMissing);
        requireFreeKod(d, QStringLiteral("PB_S_ZRFIN"), QStringLiteral("KOD_ZRFIN"), QStringLiteral("ID_ZRFIN"), FocusZrFinKod);
    };
    zrFin.beforeDelete = refuseWhenUsed(kZrFinUsed, "ID_ZRFIN", kZrFinInUse);
    BindEditProtocol(qryZrFin, {QStringLiteral("PB_S_ZRFIN"), QStringLiteral("ID_ZRFIN"), QStringLiteral("ID_ZRFIN"), true, {}, false, true},
                     zrFin);
    qryZrFin.BeforeInsert = [this](data::DataSet&) { call(FocusZrFinKod); };

    TEditHooks zrFinTypes;
    // A built-in type is read only: an edit of it does not start.
    zrFinTypes.beforeEdit = [this](data::DataSet&) {
        // The edit is dropped without a message, while a delete of such a type gives a warning.
        if (ZrFinTypeBuiltIn()) throw data::Abort();
    };
    // ZrFinTypeBuiltIn looks for "C", so types added here with "V" can be edited later.
    zrFinTypes.afterInsert = [](data::DataSet& d) { d.FieldByName(QStringLiteral("RODZAJ")).SetValue(QStringLiteral("V")); };
    // The built-in check comes first and throws, so the use of the type is counted only for the
    // other types.
    zrFinTypes.beforeDelete = [this, used = refuseWhenUsed(kZrFinTypeUsed, "ID_TYP", kZrFinTypeInUse)](data::DataSet& d) {
        if (ZrFinTypeBuiltIn()) refuse(kZrFinTypeBuiltIn);
        used(d);
    };
    BindEditProtocol(qryTypyZrFin, {QStringLiteral("PB_S_TYPY_ZRFIN"), QStringLiteral("ID_TYP"), QStringLiteral("ID_TYP"), false, {}, false, false},
                     zrFinTypes);
    qryTypyZrFin.AfterScroll = [this](data::DataSet&) { call(ZrFinTypeMoved); };

    TEditHooks kontr;
    kontr.beforePost = [this, requireFreeKod](data::DataSet& d) {
        requireFreeKod(d, QStringLiteral("PB_S_KONTR"), QStringLiteral("KOD_KONTR"), QStringLiteral("ID_KONTR"), FocusKontrKod);
        // Contractors keep their period in DPOCZ and DKON, so the field names are passed
        // explicitly, with a message of their own.
        RefuseReversedPeriod(d, kVersionDatesReversed, "DPOCZ", "DKON");
    };
    kontr.beforeDelete = refuseWhenUsed(kKontrUsed, "ID_KONTR", kKontrInUse);
    // Contractors have no parent to repair: a post is committed and nothing more.
    BindEditProtocol(qryKontr, {QStringLiteral("PB_S_KONTR"), QStringLiteral("ID_KONTR"), QStringLiteral("ID_KONTR"), true, {}, false, false},
                     kontr);
    qryKontr.BeforeInsert = [this](data::DataSet&) { call(FocusKontrKod); };
    // The captions are set after each opening, when the fields can be looked up by name.
    qryKontr.AfterOpen = [](data::DataSet& d) {
        d.FieldByName(QStringLiteral("KOD_KONTR")).Def().displayLabel = QStringLiteral("Identyfikator");
        d.FieldByName(QStringLiteral("NAZWA")).Def().displayLabel = QStringLiteral("Nazwa");
    };

    TEditHooks kontrTypes;
    kontrTypes.beforePost = [this, requireFreeKod](data::DataSet& d) {
        if (text(d, "TYP_KONTR").isEmpty()) refuse(kDecydKodMissing);
        // The type's code is also its key, so the same field is passed twice.
        requireFreeKod(d, QStringLiteral("PB_S_KONTR_TYPY"), QStringLiteral("TYP_KONTR"), QStringLiteral("TYP_KONTR"), FocusKontrTypKod);
    };
    kontrTypes.beforeDelete = refuseWhenUsed(kKontrTypeUsed, "TYP_KONTR", kKontrTypeInUse);
    BindEditProtocol(tblTypyKontr, {QStringLiteral("PB_S_KONTR_TYPY"), QStringLiteral("TYP_KONTR"), {}, false, {}, false, false}, kontrTypes);
    tblTypyKontr.BeforeInsert = [this](data::DataSet&) { call(FocusKontrTypKod); };
}

// Proposes the year after the newest one: with 2030 as the latest it gives 2031, held within the
// limits. An empty table or a failed count leaves the current calendar year.
int TdtmSlwB::ProposedYear()
{
    int year = QDate::currentDate().year();
    const db::SqlResult count = QueryValue(QStringLiteral("SELECT COUNT(*) AS wartosc FROM PB_LATA"));
    // MAX over an empty table is NULL, which would turn into 0 and then year 1, so the rows are
    // counted first.
    if (count.ok() && count.value.toInt() > 0) {
        const db::SqlResult latest = QueryValue(QStringLiteral("SELECT MAX(ROKB) AS wartosc FROM PB_LATA"));
        if (latest.ok()) year = latest.value.toString().trimmed().toInt() + 1;
    }
    return std::clamp(year, kFirstYear, kLastYear);
}

// Returns true once the year is stored. After a refused post the row stays pending and the next
// call reuses it, until CancelNewYear drops it.
bool TdtmSlwB::AddBudgetYear(int year)
{
    if (year < kFirstBudgetYear || year > kLastBudgetYear) {
        ui::dialogs().warning(kYearOutOfRange);
        return false;
    }
    // The row of a refused "Zapisz" is still pending: it takes the corrected year.
    if (qryLataB.State() != data::DataSetState::Insert) qryLataB.Append();
    qryLataB.FieldByName(QStringLiteral("ROKB")).SetValue(QString::number(year));
    // Only an abandoned post becomes false; any other exception passes to the caller.
    try {
        qryLataB.Post();
    } catch (const data::Abort&) {
        return false;
    }
    // The list is reloaded before Last, so the cursor lands on the final row of the fresh order.
    data::RefreshDataSet(qryLataB);
    qryLataB.Last();
    return true;
}

// Does nothing unless a new row is pending, so it can be called whether or not an add was started.
void TdtmSlwB::CancelNewYear()
{
    if (qryLataB.Active() && qryLataB.State() == data::DataSetState::Insert) qryLataB.Cancel();
}

// Locate is reached only with an open list and a working year; in all other cases the answer is
// false and the cursor stays put.
bool TdtmSlwB::LocateWorkingYear()
{
    const QString year = main_.CurrentYear();
    return qryLataB.Active() && !year.isEmpty() && qryLataB.Locate(QStringLiteral("ROKB"), year);
}

// Drops an unfinished edit, commits, and then reloads the main window's years so that they reflect
// what was stored. False means there is no budget year at all, and the user has been told to enter
// one.
bool TdtmSlwB::CloseLataB()
{
    if (qryLataB.IsEditing()) qryLataB.Cancel();
    db_.commit();
    main_.ReloadYears();
    if (main_.qryLata.IsEmpty()) {
        ui::dialogs().information(kNoYear);
        return false;
    }
    // The year under the cursor becomes the working year of the main window.
    if (!qryLataB.IsEmpty()) main_.SetYear(text(qryLataB, "ROKB"));
    return true;
}

// An empty letter shows all sources, any other letter only those whose PRZEPLYW equals it. The
// letter also serves as the default for new rows.
void TdtmSlwB::SetZrFinFlow(const QString& letter)
{
    zrFinFlow_ = letter;
    if (letter.isEmpty()) {
        // Filtering is switched off before its handler is removed and, below, switched on only
        // after the handler is set, so the filter is never on without one.
        qryZrFin.SetFiltered(false);
        qryZrFin.OnFilterRecord = nullptr;
    } else {
        qryZrFin.OnFilterRecord = [this](data::DataSet& d) { return text(d, "PRZEPLYW") == zrFinFlow_; };
        qryZrFin.SetFiltered(true);
    }
    if (qryZrFin.Active()) data::RefreshDataSet(qryZrFin);
}

// Tells whether any source uses the current type. A row still being inserted is not counted, and a
// failed query also gives false; the delete hook makes its own count.
bool TdtmSlwB::ZrFinTypeAssigned()
{
    if (!qryTypyZrFin.Active() || qryTypyZrFin.IsEmpty() || qryTypyZrFin.State() == data::DataSetState::Insert) return false;
    const db::SqlResult r = QueryValue(kZrFinTypeUsed, {{QStringLiteral("ID"), qryTypyZrFin.FieldByName(QStringLiteral("ID_TYP")).Value()}});
    return r.ok() && r.value.toInt() > 0;
}

// True only for a stored row whose RODZAJ is "C". A row being inserted is never built in, so the
// edit and delete hooks do not hold it back.
bool TdtmSlwB::ZrFinTypeBuiltIn()
{
    return qryTypyZrFin.Active() && !qryTypyZrFin.IsEmpty() && qryTypyZrFin.State() != data::DataSetState::Insert &&
           text(qryTypyZrFin, "RODZAJ") == QLatin1String("C");
}

}  // namespace tarvo::dictionaries
