/*
 * Judges a task proposal against the version it starts from, keeps an item's financing rows and
 * derives the texts, button states and colours of a request. TaskDiffers, MarkChangedFields and
 * parts of CheckProposal read values through one normaliser, comparable, so saving and
 * highlighting agree on what a change is. Amounts typed into the change fields pass through
 * parseAmount into a TFinAmounts triple, which CheckAmounts judges and TFinGrid::SetAmounts writes
 * to a row. Rows hold po = plan + zw - zm, and HasChanges compares po with plan. Adding or
 * removing a row can shift the indexes of others.
 */
#include "multiyear/requests/WnioskiRules.h"

#include "platform/data/NumberFormat.h"
#include "platform/text/Rtf.h"

#include <algorithm>

namespace tarvo::multiyear {

namespace {

const Decimal kZero(0, 4);

// Text that does not parse counts as 0, the same as an empty field, so callers cannot tell a
// mistyped amount from none. AddSource parses on its own because it has to refuse such text.
Decimal parseAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return kZero;
    const auto d = Decimal::parse(t, 4);
    return d ? *d : kZero;
}

Decimal abs(const Decimal& d) { return d < kZero ? -d : d; }

bool blank(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// A value as the comparison reads it: rich texts as plain text, numbers as numbers.
QString comparable(const QString& column, const QVariant& v)
{
    if (v.isNull()) return {};
    // Formatting alone is no difference: a name that only turned bold compares equal, and a save
    // with nothing else changed is refused.
    if (column == QLatin1String("NAZWA") || column == QLatin1String("OPIS") || column == QLatin1String("CEL")) return PlainOf(v);
    // Both sources end at two decimals, so 1500 typed in the editor equals 1500.0000 from the
    // database. A null cost left above as empty, so it still differs from a cost of 0.
    if (column == QLatin1String("WARTOSC_K")) {
        const Decimal d = v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>() : Decimal::fromDoubleHalfEven(v.toDouble(), 2);
        return d.rescaled(2).toString();
    }
    if (v.userType() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    const QString s = v.toString().trimmed();
    // An unset lookup (0) reads as none.
    if (s == QLatin1String("0") && column.startsWith(QLatin1String("ID_"))) return {};
    // GRUPA_WZP is a lookup too but lacks the ID_ prefix, so the rule above does not reach it.
    if (s == QLatin1String("0") && column == QLatin1String("GRUPA_WZP")) return {};
    return s;
}

}  // namespace

// Callers know only whether the two dates are set, while WpfStatusText takes dates: a fixed valid
// date stands for set, an invalid one for not set.
QString RequestStatusText(int status, bool approved, bool verified)
{
    const QDate set(2000, 1, 1);
    return WpfStatusText(status, approved ? set : QDate(), verified ? set : QDate());
}

// The three boxes for open requests do not overlap. One verified without being approved fits none
// of them, but WorkflowButtons offers verification only after approval.
bool FilterAdmits(TRequestFilter f, int status, bool approved, bool verified)
{
    switch (f) {
    case TRequestFilter::Robocze:
        return status == wsOpen && !approved && !verified;
    case TRequestFilter::Zatwierdzone:
        return status == wsOpen && approved && !verified;
    case TRequestFilter::Zweryfikowane:
        return status == wsOpen && verified && approved;
    case TRequestFilter::Przyjete:
        return status == wsIncluded;
    case TRequestFilter::Odrzucone:
        return status == wsRejected;
    case TRequestFilter::Archiwalne:
        return status == wsArchived;
    }
    return false;
}

// The codes are those ItemKindOnSave builds: a task part (NZ, ZW or nothing) followed by +Z when
// the financing changed.
QString ItemKindText(const QString& code)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("NZ")) return QStringLiteral("Nowe zadanie");
    if (c == QLatin1String("NZ+Z")) return QStringLiteral("Nowe zadanie ze źr. finansowania");
    if (c == QLatin1String("ZW")) return QStringLiteral("Zmiana wersji");
    if (c == QLatin1String("ZW+Z")) return QStringLiteral("Zmiana wersji i źr. finansowania");
    if (c == QLatin1String("+Z")) return QStringLiteral("Zmiana źr. finansowania");
    return {};
}

// MarkChangedFields marks the same columns. A column added to just one of the two would be saved
// as a change without a mark, or marked while the save reports no change.
const QStringList& ComparedTaskColumns()
{
    static const QStringList columns = {
        QStringLiteral("ID_JB"),   QStringLiteral("KOD_Z"), QStringLiteral("NAZWA"),   QStringLiteral("DATA_OD"), QStringLiteral("DATA_DO"),
        QStringLiteral("WARTOSC_K"), QStringLiteral("ID_PROG"), QStringLiteral("TYP_PG"), QStringLiteral("OPIS"),   QStringLiteral("RODZAJ"),
        QStringLiteral("ID_INWESTOR"), QStringLiteral("ID_DYSP"), QStringLiteral("CEL"), QStringLiteral("GRUPA_WZP")};
    return columns;
}

// A key missing from a map reads as empty. With no current version at all, the first filled column
// already makes the rows differ.
bool TaskDiffers(const QVariantMap& proposal, const QVariantMap& current)
{
    for (const QString& c : ComparedTaskColumns())
        if (comparable(c, proposal.value(c)) != comparable(c, current.value(c))) return true;
    return false;
}

// The task part is chosen first, the financing part appended after it. An existing item stored as
// ZW+Z whose task was edited back gets +Z while its amounts differ, and an empty kind once they
// match the plan too; SaveEdit refuses that one. An item stored as NZ or NZ+Z keeps its NZ.
QString ItemKindOnSave(TItemEditMode mode, const QString& storedKind, bool taskChanged, bool financingChanged)
{
    QString kind;
    if (mode == TItemEditMode::NewTask) kind = QStringLiteral("NZ");
    else if (taskChanged) {
        if (mode == TItemEditMode::NewVersion) kind = QStringLiteral("ZW");
        else kind = storedKind.trimmed().startsWith(QLatin1String("NZ")) ? QStringLiteral("NZ") : QStringLiteral("ZW");
    } else if (mode == TItemEditMode::Existing && storedKind.trimmed().startsWith(QLatin1String("NZ"))) {
        // A new task stays a new task whatever is edited back: it has no version to equal.
        kind = QStringLiteral("NZ");
    }
    if (financingChanged) kind += QStringLiteral("+Z");
    return kind;
}

QString NoChangeMessage(TItemEditMode mode)
{
    return mode == TItemEditMode::NewVersion ? QStringLiteral("Nie dokonano żadnych zmian w zadaniu !")
                                             : QStringLiteral("Usunięto wszystkie zmiany z zadania !");
}

QString CheckProposal(const QVariantMap& p, bool wpfYear)
{
    if (blank(p.value(QStringLiteral("KOD_Z")))) return QStringLiteral("Musisz podać kod zadania.");
    if (PlainOf(p.value(QStringLiteral("NAZWA"))).isEmpty()) return QStringLiteral("Musisz podać nazwę zadania.");
    // Read through comparable, so a unit of 0 counts as not chosen, as null does.
    if (comparable(QStringLiteral("ID_JB"), p.value(QStringLiteral("ID_JB"))).isEmpty())
        return QStringLiteral("Musisz wskazać jednostkę budżetową dla tego zadania.");
    if (blank(p.value(QStringLiteral("WARTOSC_K")))) return QStringLiteral("Musisz podać wartość kosztorysową zadania.");
    if (!p.value(QStringLiteral("DATA_OD")).toDate().isValid() || !p.value(QStringLiteral("DATA_DO")).toDate().isValid())
        return QStringLiteral("Musisz podać okres realizacji zadania.");
    // A period that ends before it starts gives no year to plan (the limits refuse each year of it).
    if (p.value(QStringLiteral("DATA_DO")).toDate() < p.value(QStringLiteral("DATA_OD")).toDate()) return kPeriodReversed;
    if (comparable(QStringLiteral("GRUPA_WZP"), p.value(QStringLiteral("GRUPA_WZP"))).isEmpty())
        return QStringLiteral("Musisz podać rodzaj zadania.");
    // TYP_WPF is passed under a name starting with ID_ so that comparable reads its 0 as none;
    // under its own name a 0 would pass as chosen.
    if (wpfYear && comparable(QStringLiteral("ID_TYP_WPF"), p.value(QStringLiteral("TYP_WPF"))).isEmpty())
        return QStringLiteral("Musisz podać typ WPF.");
    const QString nazwa = p.value(QStringLiteral("NAZWA")).toString();
    // The length counts the RTF codes as well, so a name that looks short on screen can still
    // exceed the width.
    if (nazwa.size() > kNazwaWidth && text::isRtf(nazwa))
        return QStringLiteral("Nazwa zadania z formatowaniem nie mieści się w %1 znakach zapisu. Skróć nazwę lub usuń formatowanie.").arg(kNazwaWidth);
    return {};
}

// The sum and po are tested separately, since po may have been typed directly. With a plan of 1000
// a decrease of 1000 passes and leaves 0; 1200 is refused.
QString CheckAmounts(const Decimal& plan, const TFinAmounts& a)
{
    if (a.zw < kZero || a.zm < kZero) return kChangeNegative;
    if (plan + a.zw - a.zm < kZero || a.po < kZero) return kDecreaseBeyondPlan;
    return {};
}

// With a plan of 1000 and "250" typed: zw 250, zm 0, po 1250. Nothing is refused here;
// CheckAmounts judges the result.
TFinAmounts OnIncrease(const Decimal& plan, const QString& text)
{
    TFinAmounts a;
    a.zw = parseAmount(text);
    a.zm = kZero;
    a.po = plan + a.zw;
    return a;
}

TFinAmounts OnDecrease(const Decimal& plan, const QString& text)
{
    TFinAmounts a;
    a.zm = parseAmount(text);
    a.zw = kZero;
    a.po = plan - a.zm;
    return a;
}

namespace {

// A zero typed into one of the two fields is no change of its own: the partner keeps its amount.
TFinAmounts keepingPartner(TFinAmounts a, const TFinAmounts& now, const Decimal& plan)
{
    // The two-argument rules set the partner to 0, so both being 0 means the field just left held
    // nothing. Plan 1000 with an increase of 250, then leaving the decrease at 0, gives po 1250
    // again instead of 1000.
    if (a.zw == kZero && a.zm == kZero) {
        a.zw = now.zw;
        a.zm = now.zm;
        a.po = plan + a.zw - a.zm;
    }
    return a;
}

}  // namespace

TFinAmounts OnIncrease(const TFinAmounts& now, const Decimal& plan, const QString& text)
{
    // The field's own former amount is passed as 0, so clearing an increase really clears it and
    // just the decrease can survive.
    return keepingPartner(OnIncrease(plan, text), {kZero, now.zm, kZero}, plan);
}

TFinAmounts OnDecrease(const TFinAmounts& now, const Decimal& plan, const QString& text)
{
    return keepingPartner(OnDecrease(plan, text), {now.zw, kZero, kZero}, plan);
}

// Works backwards from the wanted plan: plan 1000 and "800" give zm 200, "1300" gives zw 300. An
// empty text reads as 0 and so becomes a decrease by the whole plan.
TFinAmounts OnPlanAfter(const Decimal& plan, const QString& text)
{
    TFinAmounts a;
    a.po = parseAmount(text);
    const Decimal diff = a.po - plan;
    if (diff >= kZero) {
        a.zw = diff.rescaled(4);
        a.zm = kZero;
    } else {
        a.zw = kZero;
        a.zm = abs(diff).rescaled(4);
    }
    return a;
}

// The grid stores its years trimmed, so just the argument needs trimming. Returns -1 when there is
// no such row.
int TFinGrid::Find(const QString& rok, int idZrfin) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].rok == rok.trimmed() && rows_[i].idZrfin == idZrfin) return int(i);
    return -1;
}

// Years are compared as text, which follows time for four-digit years. Rows equal in year and code
// keep the order they came in.
void TFinGrid::sort()
{
    std::stable_sort(rows_.begin(), rows_.end(), [](const TFinRow& a, const TFinRow& b) {
        if (a.rok != b.rok) return a.rok < b.rok;
        return a.kod < b.kod;
    });
}

// Does not look for an existing row, so the caller must bring each year and source once, as the
// grouped query of LoadFinancingGrid does.
void TFinGrid::AddPlan(const TFinRow& row)
{
    TFinRow r = row;
    r.rok = r.rok.trimmed();
    r.po = r.plan;
    r.zw = r.zm = kZero;
    r.status = QChar();
    rows_.push_back(r);
    sort();
}

// Sets the amounts of the row rather than adding to them, so merging the same change twice does no
// harm. On a plan of 1000 a kwota of -300 gives zw 0, zm 300, po 700.
void TFinGrid::Merge(const TFinChange& c)
{
    const Decimal inc = c.kwota > kZero ? c.kwota : kZero;
    const Decimal dec = c.kwota < kZero ? -c.kwota : kZero;
    const int i = Find(c.rok, c.idZf);
    if (i >= 0) {
        TFinRow& r = rows_[size_t(i)];
        r.zw = inc;
        r.zm = dec;
        r.po = r.plan + c.kwota;
        return;
    }
    // A row with no plan behind it. Its status stays null, not 'N', because the change is in the
    // database and Remove must hand back its key for deletion.
    TFinRow r;
    r.idZadania = c.idZadania;
    r.rok = c.rok.trimmed();
    r.idZrfin = c.idZf;
    r.kod = c.kod;
    r.skrot = c.skrot;
    r.nazwa = c.nazwa;
    r.zw = inc;
    r.zm = dec;
    r.po = c.kwota;
    rows_.push_back(r);
    sort();
}

void TFinGrid::SetAmounts(int i, const TFinAmounts& a)
{
    if (i < 0 || i >= int(rows_.size())) return;
    TFinRow& r = rows_[size_t(i)];
    r.zw = a.zw;
    r.zm = a.zm;
    r.po = a.po;
    // An added row stays 'N' through later edits; as 'Z' it would make Remove ask for the deletion
    // of a change that was not stored.
    if (r.status != QLatin1Char('N')) r.status = QLatin1Char('Z');
}

QString TFinGrid::AddSource(int idZadania, const QString& rok, int idZrfin, const QString& kod, const QString& skrot,
                            const QString& nazwa, const QString& amountText)
{
    const QString t = amountText.trimmed();
    // An empty amount is turned into 0 and so fails the required-fields check below, as unreadable
    // text does. The checks come before the first write: a refusal leaves the grid untouched.
    const auto amount = Decimal::parse(t.isEmpty() ? QStringLiteral("0") : t, 4);
    if (rok.trimmed().isEmpty() || idZrfin == 0 || !amount || *amount == kZero)
        return QStringLiteral("Rok, nazwa i kwota źródła finansowania są wymagane.");
    // A source added has no plan in the year: a decrease would leave it below zero.
    if (*amount < kZero) return kSourceAmountNegative;
    if (Find(rok, idZrfin) >= 0) return QStringLiteral("W wybranym roku podane źródło finansowania jest już przewidziane.");
    TFinRow r;
    r.idZadania = idZadania;
    r.rok = rok.trimmed();
    r.idZrfin = idZrfin;
    r.kod = kod;
    r.skrot = skrot;
    r.nazwa = nazwa;
    if (*amount > kZero) r.zw = *amount;
    else r.zm = -*amount;
    r.po = *amount;
    r.status = QLatin1Char('N');
    rows_.push_back(r);
    sort();
    return {};
}

// The whole row leaves the grid, its plan included; the plan shows again when the grid is rebuilt
// from the database. An index out of range removes nothing.
std::optional<TFinDelete> TFinGrid::Remove(int i)
{
    if (i < 0 || i >= int(rows_.size())) return std::nullopt;
    const TFinRow r = rows_[size_t(i)];
    rows_.erase(rows_.begin() + i);
    if (r.status == QLatin1Char('N')) return std::nullopt;
    return TFinDelete{r.idZadania, r.idZrfin, r.rok};
}

// A row that merely shows a plan has nothing to remove, even after its amounts were edited, until
// a change for its year and source is stored.
bool TFinGrid::CanRemove(int i, const std::vector<TFinChange>& stored) const
{
    if (i < 0 || i >= int(rows_.size())) return false;
    const TFinRow& r = rows_[size_t(i)];
    if (r.status == QLatin1Char('N')) return true;
    return std::any_of(stored.begin(), stored.end(), [&](const TFinChange& c) { return c.rok.trimmed() == r.rok && c.idZf == r.idZrfin; });
}

// Compares the outcome, not the status: a row edited and then set back to its plan counts as
// unchanged although it is marked 'Z'.
bool TFinGrid::HasChanges() const
{
    return std::any_of(rows_.begin(), rows_.end(), [](const TFinRow& r) { return !(r.po == r.plan); });
}

// Budget year 2024 with a period of 2022 to 2026 gives 2024, 2025, 2026. A period ended before the
// budget year gives an empty list.
QStringList FillYearList(int budgetYear, const QDate& od, const QDate& to)
{
    QStringList years;
    if (!od.isValid() || !to.isValid()) return years;
    for (int y = std::max(budgetYear, od.year()); y <= to.year(); ++y) years << QString::number(y);
    return years;
}

// Budget year 2024, period 2022 to 2026 and the year 2027 name "2024 - 2026"; a period of 2019 to
// 2021 offers no year, so its own years are named.
QString SourceYearRefusal(int budgetYear, const QDate& od, const QDate& to, const QString& rok)
{
    const QString year = rok.trimmed();
    if (year.isEmpty()) return {};
    const QStringList offered = FillYearList(budgetYear, od, to);
    if (offered.contains(year)) return {};
    // The years a limit may be set for; a period ended before the budget year is named whole.
    const QString first = offered.isEmpty() ? (od.isValid() ? QString::number(od.year()) : QString()) : offered.first();
    const QString last = offered.isEmpty() ? (to.isValid() ? QString::number(to.year()) : QString()) : offered.last();
    return QStringLiteral("Przedział lat dla wybranego zadania: %1 - %2 !").arg(first, last);
}

QStringList YearsLeftOutsidePeriod(const std::vector<TFinRow>& rows, const QDate& od, const QDate& to)
{
    QStringList years;
    if (!od.isValid() || !to.isValid()) return years;
    for (const TFinRow& r : rows) {
        const int y = r.rok.trimmed().toInt();
        // A year is listed once however many sources hold money in it, and a row whose plan after
        // the change is 0 leaves nothing behind.
        if ((y >= od.year() && y <= to.year()) || r.po == kZero || years.contains(r.rok.trimmed())) continue;
        years << r.rok.trimmed();
    }
    years.sort();
    return years;
}

QString FormatAmount(const Decimal& v) { return data::formatNumber(v.rescaled(2), QStringLiteral("### ### ### ### ##0.00")); }

// Example: nak 100, planyL 500, zmiany 50, budget sources of 80 (limited) and 30 (not limited).
// budzetRokBiezacy is 110, but lacznieKoszty is 100 + 500 + 50 + 30 = 680, as the 80 is already
// within the limits. With wartoscK 700 roznica is -20: below zero means costs under the estimate.
TTaskTotals ComputeTotals(bool hasItem, const QDate& od, const QDate& to, const Decimal& wartoscK, const Decimal& nak,
                          const Decimal& planyL, const Decimal& zmiany, const std::vector<TBudgetSource>& budzet)
{
    TTaskTotals t;
    if (!hasItem) return t;
    Decimal wBudzecie(0, 4), pozaLimitami(0, 4);
    for (const TBudgetSource& b : budzet) {
        wBudzecie += b.suma;
        if (!b.limited) pozaLimitami += b.suma;
    }
    t.dataOd = od.isValid() ? od.toString(data::kDateFormat) : QString();
    t.dataDo = to.isValid() ? to.toString(data::kDateFormat) : QString();
    t.wartoscK = wartoscK.rescaled(4);
    t.nakLatUbieglych = nak.rescaled(4);
    t.planowaneLimity = (planyL + zmiany).rescaled(4);
    t.budzetRokBiezacy = wBudzecie.rescaled(4);
    t.lacznieKoszty = (nak + planyL + zmiany + pozaLimitami).rescaled(4);
    t.roznica = (t.lacznieKoszty - wartoscK).rescaled(4);
    return t;
}

TRequestRowStyle RequestRowStyle(int status, bool approved, bool verified, bool current)
{
    TRequestRowStyle st;
    st.bold = status == wsIncluded;
    if (status == wsRejected) st.foreground = TRgbColour{255, 0, 0};
    else if (status == wsArchived) st.foreground = TRgbColour{128, 0, 128};
    else if (status == wsOpen && verified) st.foreground = TRgbColour{0, 128, 0};
    else if (status == wsOpen && !approved) st.foreground = TRgbColour{0, 0, 255};
    if (current) {
        st.background = TRgbColour{204, 228, 247};
        // Approved and included requests have no colour of their own; on the light background they
        // get black explicitly.
        if (!st.foreground) st.foreground = TRgbColour{0, 0, 0};
    }
    return st;
}

// Every flag starts false and stays so without write right or a selected request. Inclusion needs
// approval but not verification; exclusion needs the very resolution the request was included in.
// Run applies this rule again to the locked row, so a change here alters what is executed, not
// just what is offered.
TWorkflowButtons WorkflowButtons(const TRequestState& r, bool canWrite, int resolutionId, int resolutionStatus)
{
    TWorkflowButtons b;
    if (!canWrite || !r.selected) return b;
    const bool open = r.status == wsOpen;
    const bool resolutionOpen = resolutionId != 0 && (resolutionStatus == 1 || resolutionStatus == 2);
    b.approve = open && !r.approved;
    b.verify = open && r.approved && !r.verified;
    b.include = resolutionOpen && open && r.approved;
    b.exclude = resolutionOpen && r.status == wsIncluded && r.idUchwaly == resolutionId;
    b.reject = open && r.approved;
    b.archive = open;
    return b;
}

QString ConflictMessage(const std::vector<std::pair<QString, QString>>& rows)
{
    QString m = QStringLiteral("Wniosek zawiera pozycję z zadaniami, których zmiany zostały włączone do bieżącej uchwały:\n");
    m += QLatin1Char('\n');
    for (const auto& [nr, kod] : rows) m += QStringLiteral("- wniosek: ") + nr.trimmed() + QStringLiteral(", kod zadania: ") + kod.trimmed() + QLatin1Char('\n');
    m += QLatin1Char('\n');
    m += QStringLiteral("Wniosek nie może być włączony do bieżącej uchwały.");
    return m;
}

QString PlainOf(const QVariant& v)
{
    if (v.isNull()) return {};
    return text::memoPlainText(v.toString()).trimmed();
}

// An empty baseline, as a new task has, marks nothing. Differences are found by comparable, while
// the hint shows the baseline in its display form; without a names function a lookup shows its raw
// value.
std::vector<TMarkedField> MarkChangedFields(const QVariantMap& p, const QVariantMap& b,
                                            const std::function<QString(const QString&, const QVariant&)>& names)
{
    std::vector<TMarkedField> out;
    if (b.isEmpty()) return out;
    const auto hint = [](const QString& shown) { return QStringLiteral("Zmiana z:\n") + shown; };
    const auto mark = [&](const QString& c, const QString& shown, bool colour = true) {
        if (comparable(c, p.value(c)) != comparable(c, b.value(c))) out.push_back({c, hint(shown), colour});
    };
    const auto named = [&](const QString& c) { return names ? names(c, b.value(c)) : b.value(c).toString(); };
    mark(QStringLiteral("KOD_Z"), b.value(QStringLiteral("KOD_Z")).toString().trimmed());
    mark(QStringLiteral("NAZWA"), PlainOf(b.value(QStringLiteral("NAZWA"))));
    {
        const QVariant w = b.value(QStringLiteral("WARTOSC_K"));
        const Decimal d = w.userType() == qMetaTypeId<Decimal>() ? w.value<Decimal>() : Decimal::fromDoubleHalfEven(w.toDouble(), 2);
        // The hint has no decimals while the comparison uses two, so a change in the decimals
        // alone is marked though the hint does not show it.
        mark(QStringLiteral("WARTOSC_K"), data::formatNumber(d, QStringLiteral("### ### ### ### ##0")).trimmed());
    }
    for (const char* c : {"ID_PROG", "GRUPA_WZP", "ID_JB", "ID_INWESTOR", "ID_DYSP"}) mark(QLatin1String(c), named(QLatin1String(c)));
    for (const char* c : {"DATA_OD", "DATA_DO"}) mark(QLatin1String(c), b.value(QLatin1String(c)).toDate().toString(data::kDateFormat));
    mark(QStringLiteral("RODZAJ"),
         b.value(QStringLiteral("RODZAJ")).toString().trimmed() == QLatin1String("M") ? QStringLiteral("majątkowe") : QStringLiteral("bieżące"),
         false);
    mark(QStringLiteral("TYP_PG"),
         b.value(QStringLiteral("TYP_PG")).toString().trimmed() == QLatin1String("P") ? QStringLiteral("powiat") : QStringLiteral("gmina"), false);
    mark(QStringLiteral("OPIS"), PlainOf(b.value(QStringLiteral("OPIS"))));
    mark(QStringLiteral("CEL"), PlainOf(b.value(QStringLiteral("CEL"))));
    return out;
}

QVariant TextToStore(const QVariant& stored, const QVariant& edited)
{
    const QString memo = edited.isNull() ? QString() : edited.toString();
    // An untouched text returns the stored value itself, so null stays null and is not replaced by
    // an empty string.
    if (memo == (stored.isNull() ? QString() : stored.toString())) return stored;
    const QString plain = text::memoPlainText(memo);
    if (plain.trimmed().isEmpty()) return {};
    const bool storedRich = text::isRtf(stored.toString());
    // The plain form is kept when the edited document equals what the bare text alone would
    // produce. A text stored as rich stays rich even when its formatting was removed.
    if (!storedRich && text::memoDocument(memo) == text::plainTextDocument(plain)) return plain;
    return memo;
}

}  // namespace tarvo::multiyear
