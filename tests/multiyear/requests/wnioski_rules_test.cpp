// The rules of multi-year task requests without a database: texts, the kind of a saved item, the
// financing grid and its fields, the year list, the totals and the workflow buttons.

#include "multiyear/requests/WnioskiRules.h"

#include "platform/text/Rtf.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// Checks the request rules as plain functions, without a database. Most tests hold a table of
// inputs and expected results and loop over it, with a trace text that tells which row failed.
// Amounts go in as text through this helper, which parses at four decimals and dereferences the
// result unchecked, so a literal that does not parse must not be passed. The grid test works
// differently: its steps share one grid, so additions and removals depend on what came before and
// must keep their order.
Decimal d(const char* t) { return *Decimal::parse(QString::fromUtf8(t), 4); }

TEST(WnioskiRules, StatusTextsAndFilters)
{
    // One row drives two functions, the status text and the filter box. The flags change the text
    // of statuses 1 and 10, and verification outranks approval there: status 1 with verified alone
    // still reads "zweryfikowany". The unlisted status 5 gives an empty text and is not admitted
    // by the box tried.
    const struct {
        int status;
        bool approved, verified;
        const char* text;
        TRequestFilter filter;
        bool admitted;
    } cases[] = {
        {1, false, false, "otwarty", TRequestFilter::Robocze, true},
        {1, true, false, "zatwierdzony", TRequestFilter::Zatwierdzone, true},
        {1, true, true, "zweryfikowany", TRequestFilter::Zweryfikowane, true},
        // verified without approval is admitted by no box of the open statuses
        {1, false, true, "zweryfikowany", TRequestFilter::Zweryfikowane, false},
        {1, false, true, "zweryfikowany", TRequestFilter::Robocze, false},
        {9, true, false, "przyjęty", TRequestFilter::Przyjete, true},
        {10, false, false, "archiwalny", TRequestFilter::Archiwalne, true},
        {10, true, false, "archiwalny-zatwierdzony", TRequestFilter::Archiwalne, true},
        {10, true, true, "archiwalny-zweryfikowany", TRequestFilter::Archiwalne, true},
        {11, true, false, "odrzucony", TRequestFilter::Odrzucone, true},
        {11, true, false, "odrzucony", TRequestFilter::Przyjete, false},
        {5, false, false, "", TRequestFilter::Robocze, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RequestStatusText(c.status, c.approved, c.verified), QString::fromUtf8(c.text));
        EXPECT_EQ(FilterAdmits(c.filter, c.status, c.approved, c.verified), c.admitted);
    }
    EXPECT_EQ(ItemKindText(QStringLiteral("NZ+Z")), QStringLiteral("Nowe zadanie ze źr. finansowania"));
    // The code arrives padded with blanks, as a fixed-width CHAR column returns it, and must still
    // match "+Z".
    EXPECT_EQ(ItemKindText(QStringLiteral("+Z  ")), QStringLiteral("Zmiana źr. finansowania"));
    // An unknown code gives an empty text rather than the code itself.
    EXPECT_EQ(ItemKindText(QStringLiteral("XX")), QString());
}

TEST(WnioskiRules, KindOfASavedItem)
{
    using M = TItemEditMode;
    // The two flags say whether the task data and the financing differ. A stored NZ stays a new
    // task whatever the task flag says, while a stored ZW or +Z is worked out again from the
    // flags: ZW with financing alone becomes "+Z", and with neither flag it becomes empty, meaning
    // nothing is left to save.
    const struct {
        M mode;
        const char* stored;
        bool task, fin;
        const char* kind;
    } cases[] = {
        {M::NewTask, "", false, false, "NZ"},
        {M::NewTask, "", false, true, "NZ+Z"},
        {M::NewVersion, "", false, false, ""},
        {M::NewVersion, "", true, false, "ZW"},
        {M::NewVersion, "", false, true, "+Z"},
        {M::NewVersion, "", true, true, "ZW+Z"},
        {M::Existing, "NZ", false, false, "NZ"},
        {M::Existing, "NZ+Z", true, true, "NZ+Z"},
        {M::Existing, "ZW", false, true, "+Z"},
        {M::Existing, "ZW", false, false, ""},
        {M::Existing, "+Z", true, false, "ZW"},
    };
    for (const auto& c : cases) {
        // Several rows share a stored kind, so the mode is added to the trace to narrow down the
        // failing row.
        SCOPED_TRACE(std::string(c.stored) + "/" + std::to_string(int(c.mode)));
        EXPECT_EQ(ItemKindOnSave(c.mode, QLatin1String(c.stored), c.task, c.fin), QLatin1String(c.kind));
    }
    // An empty kind leads to a different message by mode: a new version had no change made, while
    // an existing item had its changes taken away.
    EXPECT_EQ(NoChangeMessage(M::NewVersion), QStringLiteral("Nie dokonano żadnych zmian w zadaniu !"));
    EXPECT_EQ(NoChangeMessage(M::Existing), QStringLiteral("Usunięto wszystkie zmiany z zadania !"));
}

TEST(WnioskiRules, OnlyComparedColumnsChangeATask)
{
    // This is the current version of the task. The ID_UE and OPIS values start as null so that the
    // rows can tell a column left out of the comparison from one whose empty forms count as equal.
    const QVariantMap cur{{"KOD_Z", "Z1"},       {"NAZWA", "Droga"}, {"WARTOSC_K", 100.0}, {"TYP_WPF", 1}, {"ID_UE", QVariant()},
                          {"DATA_OD", QDate(2010, 1, 1)}, {"ID_PROG", 0}, {"OPIS", QVariant()}};
    // TYP_WPF going from 1 to 2 and ID_UE from null to 7 are real changes that must not count.
    // Amounts are compared in cents: 100.004 rounds to 100.00 and is equal, 100.01 is not.
    const struct {
        const char* column;
        QVariant value;
        bool differs;
    } cases[] = {
        {"TYP_WPF", 2, false},
        {"ID_UE", 7, false},
        {"KOD_Z", "Z1  ", false},             // trailing blanks of a CHAR
        {"WARTOSC_K", 100.004, false},        // the same amount in cents
        {"WARTOSC_K", 100.01, true},
        {"ID_PROG", QVariant(), false},       // no programme either way
        {"OPIS", "", false},                  // an empty text equals none
        {"OPIS", "{\\rtf1 Opis}", true},
        {"NAZWA", "{\\rtf1\\ansi Droga}", false},  // the rich text of the same words
        {"DATA_OD", QDate(2010, 1, 2), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // A fresh copy per row keeps the difference to one column, so a failure points at the rule
        // for that column.
        QVariantMap p = cur;
        p[QLatin1String(c.column)] = c.value;
        EXPECT_EQ(TaskDiffers(p, cur), c.differs);
    }
}

TEST(WnioskiRules, EditorChecksInOrder)
{
    // A proposal that passes the checks; each row below spoils or replaces one column of it.
    const QVariantMap ok{{"KOD_Z", "Z1"},      {"NAZWA", "Droga"},           {"ID_JB", 5},    {"WARTOSC_K", 10.0},
                         {"DATA_OD", QDate(2010, 1, 1)}, {"DATA_DO", QDate(2012, 12, 31)}, {"GRUPA_WZP", 3}, {"TYP_WPF", 1}};
    // An empty warning means the proposal is accepted. The wpf flag decides whether a missing
    // TYP_WPF matters, hence the two rows with the same value. For the name length, the markup
    // around the letters takes 13 characters: 240 letters make 253, over the limit of 250, and 200
    // make 213, which fits.
    const struct {
        const char* column;
        QVariant value;
        bool wpf;
        const char* warning;
    } cases[] = {
        {"KOD_Z", "  ", false, "Musisz podać kod zadania."},
        {"NAZWA", "{\\rtf1 }", false, "Musisz podać nazwę zadania."},
        {"ID_JB", 0, false, "Musisz wskazać jednostkę budżetową dla tego zadania."},
        {"WARTOSC_K", QVariant(), false, "Musisz podać wartość kosztorysową zadania."},
        {"DATA_DO", QVariant(), false, "Musisz podać okres realizacji zadania."},
        {"DATA_DO", QDate(2009, 12, 31), false, "Data od nie może być późniejsza niż data do!"},
        {"DATA_DO", QDate(2010, 1, 1), false, ""},  // a period of one day
        {"GRUPA_WZP", QVariant(), false, "Musisz podać rodzaj zadania."},
        {"TYP_WPF", QVariant(), true, "Musisz podać typ WPF."},
        {"TYP_WPF", QVariant(), false, ""},
        // a formatted name carries its RTF into the 250 characters of the column
        {"NAZWA", QStringLiteral("{\\rtf1 {\\b %1}}").arg(QString(240, u'a')), false,
         "Nazwa zadania z formatowaniem nie mieści się w 250 znakach zapisu. Skróć nazwę lub usuń formatowanie."},
        {"NAZWA", QStringLiteral("{\\rtf1 {\\b %1}}").arg(QString(200, u'a')), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        QVariantMap p = ok;
        p[QLatin1String(c.column)] = c.value;
        EXPECT_EQ(CheckProposal(p, c.wpf), QString::fromUtf8(c.warning));
    }
    // The first failing check speaks.
    QVariantMap p = ok;
    // Code and name are both missing here, and the message about the code is the one expected,
    // which fixes the order of these two checks. Removing the keys also shows that an absent
    // column is treated like an empty one.
    p.remove(QStringLiteral("KOD_Z"));
    p.remove(QStringLiteral("NAZWA"));
    EXPECT_EQ(CheckProposal(p, true), QStringLiteral("Musisz podać kod zadania."));
}

// What the editor's rich-text control leaves to store: the stored form when untouched, a plain text
// kept plain unless it was formatted, a rich text kept rich, an emptied text none.
TEST(WnioskiRules, TextToStoreAfterTheRichTextControl)
{
    // Builds a one-paragraph rich text with the library's own writer, so expected and returned
    // texts can be compared character by character. The document variable inside hides the amount
    // helper of the same name.
    const auto rich = [](const char* plain, bool bold) {
        text::RtfCharFormat f;
        f.bold = bold;
        text::RtfParagraph p;
        p.append(QString::fromUtf8(plain), f);
        text::RtfDocument d;
        d.paragraphs.push_back(p);
        return QVariant(text::writeRtf(d));
    };
    // Equal stored and edited values mean the text was not touched. Otherwise the stored form
    // decides: a plain or missing text comes back plain if the edited one has no formatting, a
    // rich text stays rich even when its bold is gone. Blanks alone count as an emptied text and
    // give null.
    const struct {
        const char* name;
        QVariant stored, edited, want;
    } cases[] = {
        {"untouched plain", "Droga", "Droga", "Droga"},
        {"untouched rich", rich("Droga", true), rich("Droga", true), rich("Droga", true)},
        {"untouched none", QVariant(), QVariant(), QVariant()},
        {"plain typed on", "Droga", rich("Droga nowa", false), "Droga nowa"},
        {"none typed in", QVariant(), rich("Droga", false), "Droga"},
        {"plain made bold", "Droga", rich("Droga", true), rich("Droga", true)},
        {"rich typed on without formatting stays rich", rich("Droga", true), rich("Droga nowa", false), rich("Droga nowa", false)},
        {"emptied", "Droga", QVariant(), QVariant()},
        {"emptied to blanks", rich("Droga", true), rich("  ", false), QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant got = TextToStore(c.stored, c.edited);
        // Null is compared separately because a null value and an empty string both turn into ""
        // below, and a stored empty text would otherwise pass for none.
        EXPECT_EQ(got.isNull(), c.want.isNull());
        EXPECT_EQ(got.toString(), c.want.toString());
    }
}

TEST(WnioskiRules, ChangeFieldsSetTheOtherTwo)
{
    // With this plan of 50 the results follow po = plan + zw - zm. Typing 40 as the plan after the
    // change gives a decrease of 10, typing 75,5 gives an increase of 25.5.
    const Decimal plan = d("50");
    // The field character picks the box typed into. An empty text counts as zero, which is
    // harmless for an increase or decrease but in the "=" box means a plan of 0 and so a decrease
    // of the full 50. The decimal comma is accepted as typed.
    const struct {
        char field;
        const char* text;
        const char *zw, *zm, *po;
    } cases[] = {
        {'+', "30", "30", "0", "80"},  {'+', "", "0", "0", "50"},   {'-', "20", "0", "20", "30"},
        {'-', "", "0", "0", "50"},     {'=', "40", "0", "10", "40"}, {'=', "50", "0", "0", "50"},
        {'=', "75,5", "25.5", "0", "75.5"}, {'=', "", "0", "50", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.field) + c.text);
        const QString t = QString::fromUtf8(c.text);
        // Whichever box is typed into, the function returns the three amounts together, so the
        // boxes cannot disagree with one another.
        const TFinAmounts a = c.field == '+' ? OnIncrease(plan, t) : c.field == '-' ? OnDecrease(plan, t) : OnPlanAfter(plan, t);
        EXPECT_EQ(a.zw, d(c.zw));
        EXPECT_EQ(a.zm, d(c.zm));
        EXPECT_EQ(a.po, d(c.po));
    }
}

TEST(WnioskiRules, GridMergesStoredChangesAndRefusesAPlannedSource)
{
    // The grid is filled with the later year first, so the order checked below must come from
    // sorting and not from insertion.
    TFinGrid g;
    TFinRow plan;
    plan.idZadania = 7;
    plan.rok = QStringLiteral("2011");
    plan.idZrfin = 2;
    plan.kod = QStringLiteral("B");
    plan.plan = d("50");
    g.AddPlan(plan);
    // The same row object is changed and added again; the grid keeps its own copy, as the 2011 row
    // found below shows.
    plan.rok = QStringLiteral("2010");
    plan.kod = QStringLiteral("B");
    g.AddPlan(plan);
    // a stored change on a planned source and one on a source without plan
    g.Merge({7, QStringLiteral("2011"), 2, QStringLiteral("B"), {}, {}, d("100")});
    // A negative stored change is split into a positive decrease: -5 on a source without plan
    // makes a new row with zm 5 and po -5.
    g.Merge({7, QStringLiteral("2010"), 1, QStringLiteral("A"), {}, {}, d("-5")});
    // Two planned rows plus the new one for source A make three; the change of 100 went into the
    // existing 2011 row. The test stops here on another size because the indexes below are not
    // checked.
    ASSERT_EQ(g.Rows().size(), 3u);
    EXPECT_EQ(g.Rows()[0].kod, QStringLiteral("A"));  // by year, then source code
    EXPECT_EQ(g.Rows()[0].zm, d("5"));
    EXPECT_EQ(g.Rows()[0].po, d("-5"));
    // The plan of 50 and the stored increase of 100 give 150.
    EXPECT_EQ(g.Rows()[2].po, d("150"));
    EXPECT_EQ(g.Rows()[2].zw, d("100"));
    EXPECT_TRUE(g.HasChanges());

    // These rows run against the same grid, and the refused ones must leave it unchanged. Zero,
    // "0,00" and an empty amount count as no amount. A negative amount is refused for a source
    // without plan, since it would leave the year below zero.
    const struct {
        const char* rok;
        int zf;
        const char* amount;
        const char* warning;
    } adds[] = {
        {"", 3, "10", "Rok, nazwa i kwota źródła finansowania są wymagane."},
        {"2011", 0, "10", "Rok, nazwa i kwota źródła finansowania są wymagane."},
        {"2011", 3, "0", "Rok, nazwa i kwota źródła finansowania są wymagane."},
        {"2011", 3, "0,00", "Rok, nazwa i kwota źródła finansowania są wymagane."},
        {"2011", 3, "", "Rok, nazwa i kwota źródła finansowania są wymagane."},
        {"2011", 2, "10", "W wybranym roku podane źródło finansowania jest już przewidziane."},
        {"2012", 3, "-5000", "Kwota dodawanego źródła finansowania nie może być ujemna: źródło nie ma planu w tym roku."},
        {"2012", 2, "10", ""},  // the same source in another year
    };
    for (const auto& a : adds) {
        SCOPED_TRACE(a.warning);
        // The returned text is the warning; an empty one means the row was added.
        EXPECT_EQ(g.AddSource(7, QLatin1String(a.rok), a.zf, QStringLiteral("C"), {}, {}, QLatin1String(a.amount)), QString::fromUtf8(a.warning));
    }
    // The index is asserted before use, because a negative one cast to size_t would point far
    // outside the rows.
    const int added = g.Find(QStringLiteral("2012"), 2);
    ASSERT_GE(added, 0);
    // The added row carries the mark N and has a zero plan, its whole amount being a change.
    EXPECT_EQ(g.Rows()[size_t(added)].status, QLatin1Char('N'));
    EXPECT_EQ(g.Rows()[size_t(added)].plan, d("0"));
    // Dropping the added row deletes nothing stored; dropping a stored one names it.
    const std::vector<TFinChange> stored{{7, QStringLiteral("2011"), 2, {}, {}, {}, d("100")}};
    // Removal is judged by the stored changes passed in as well as by the row: the added row may
    // go although nothing is stored for it.
    EXPECT_TRUE(g.CanRemove(added, stored));
    EXPECT_FALSE(g.Remove(added).has_value());
    // Rows are looked up again after the removal, since dropping a row can shift the indexes
    // behind it.
    const int planned2010 = g.Find(QStringLiteral("2010"), 2);
    // This row has a plan but no stored change, so there is nothing to take back.
    EXPECT_FALSE(g.CanRemove(planned2010, stored));
    const int changed = g.Find(QStringLiteral("2011"), 2);
    EXPECT_TRUE(g.CanRemove(changed, stored));
    // The 2011 row has a stored change of 100, so its removal returns the year and source whose
    // record has to be deleted.
    const auto del = g.Remove(changed);
    ASSERT_TRUE(del.has_value());
    EXPECT_EQ(del->rok, QStringLiteral("2011"));
    EXPECT_EQ(del->idZrfin, 2);
}

// "Ok" of the change fields: the plan of the year and source stays at zero or above.
TEST(WnioskiRules, AChangeNeverLeavesThePlanBelowZero)
{
    const auto d = [](const char* t) { return *Decimal::parse(QLatin1String(t), 4); };
    // The three amounts are given independently, so a row can break one rule alone. A decrease
    // equal to the plan is accepted, one cent more is refused, and a negative increase is refused
    // even though the plan would stay at 95. An empty refusal means accepted.
    const struct {
        const char *plan, *zw, *zm, *po;
        QString refusal;
    } cases[] = {
        {"220000", "0", "300000", "-80000", kDecreaseBeyondPlan},
        {"220000", "0", "220000", "0", {}},
        {"220000", "0", "220000.01", "-0.01", kDecreaseBeyondPlan},
        {"0", "0", "0", "-1", kDecreaseBeyondPlan},  // a negative plan after the change typed
        {"100", "-5", "0", "95", kChangeNegative},
        {"100", "50", "0", "150", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.plan) + " " + c.zw + " " + c.zm);
        EXPECT_EQ(CheckAmounts(d(c.plan), TFinAmounts{d(c.zw), d(c.zm), d(c.po)}), c.refusal);
    }
}

TEST(WnioskiRules, YearListAndTotals)
{
    // The list starts at the later of the given year and the start of the period: 2009 is cut off,
    // and mid-2012 still counts 2012.
    EXPECT_EQ(FillYearList(2010, QDate(2009, 1, 1), QDate(2012, 6, 30)), (QStringList{"2010", "2011", "2012"}));
    // A period that ends before the given year leaves no years, and so does a missing start date
    // below.
    EXPECT_TRUE(FillYearList(2010, QDate(2008, 1, 1), QDate(2009, 12, 31)).isEmpty());
    EXPECT_TRUE(FillYearList(2010, QDate(), QDate(2012, 1, 1)).isEmpty());

    // With the first flag false the amounts must be ignored; the nines would show up in any total
    // that still read them.
    const TTaskTotals none = ComputeTotals(false, {}, {}, d("9"), d("9"), d("9"), d("9"), {{QStringLiteral("ZF1"), d("9"), false}});
    for (const Decimal& v : {none.wartoscK, none.nakLatUbieglych, none.planowaneLimity, none.budzetRokBiezacy, none.lacznieKoszty, none.roznica})
        EXPECT_EQ(FormatAmount(v).trimmed(), QStringLiteral("0,00"));
    // The unit plans spend 150 of a code with a limit of the year (within the 300 of limits) and
    // 50 of a code without one: the budget shows 200, the total adds the 50 alone.
    const TTaskTotals t = ComputeTotals(true, QDate(2010, 1, 1), QDate(2012, 12, 31), d("1000"), d("100"), d("300"), d("50"),
                                        {{QStringLiteral("ZF1"), d("150"), true}, {QStringLiteral("ZF2"), d("50"), false}});
    // The limits of 300 and the next amount, 50, make 350.
    EXPECT_EQ(t.planowaneLimity, d("350"));
    EXPECT_EQ(t.budzetRokBiezacy, d("200"));
    // 100 of past years, 350 of limits and the 50 spent on the code without a limit make 500. The
    // 150 on ZF1 is left out because the limits already cover it.
    EXPECT_EQ(t.lacznieKoszty, d("500"));
    // The difference is the total minus the task's value, 500 - 1000, so a negative figure means
    // the value is not yet covered.
    EXPECT_EQ(t.roznica, d("-500"));
    EXPECT_EQ(FormatAmount(d("1234567.5")).trimmed(), QStringLiteral("1 234 567,50"));
}

TEST(WnioskiRules, WorkflowButtonsFollowStatusDatesAndResolution)
{
    using B = TWorkflowButtons;
    // The id of the current resolution; R + 1 below stands for inclusion into another one.
    const int R = 5;
    // Inclusion needs an approved open request and a resolution not yet adopted, so resolution
    // status 9 switches it off while statuses 1 and 2 allow it. Exclusion needs request status 9
    // and the current resolution's id: archived and rejected requests carry that id too and still
    // get no button. Empty braces mean that no button is enabled.
    const struct {
        const char* name;
        TRequestState r;
        bool write;
        int resStatus;
        B expected;  // approve, verify, include, exclude, reject, archive
    } cases[] = {
        {"working", {true, 1, false, false, 0}, true, 1, {true, false, false, false, false, true}},
        {"approved", {true, 1, true, false, 0}, true, 1, {false, true, true, false, true, true}},
        {"verified", {true, 1, true, true, 0}, true, 2, {false, false, true, false, true, true}},
        {"approved, adopted resolution", {true, 1, true, false, 0}, true, 9, {false, true, false, false, true, true}},
        {"included here", {true, 9, true, true, R}, true, 1, {false, false, false, true, false, false}},
        {"included here, adopted", {true, 9, true, true, R}, true, 9, {}},
        {"included elsewhere", {true, 9, true, true, R + 1}, true, 1, {}},
        {"archived", {true, 10, true, false, R}, true, 1, {}},
        {"rejected", {true, 11, true, false, R}, true, 1, {}},
        {"no right", {true, 1, true, false, 0}, false, 1, {}},
        {"none selected", {false, 0, false, false, 0}, true, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const B b = WorkflowButtons(c.r, c.write, R, c.resStatus);
        EXPECT_EQ(b.approve, c.expected.approve);
        EXPECT_EQ(b.verify, c.expected.verify);
        EXPECT_EQ(b.include, c.expected.include);
        EXPECT_EQ(b.exclude, c.expected.exclude);
        EXPECT_EQ(b.reject, c.expected.reject);
        EXPECT_EQ(b.archive, c.expected.archive);
    }
    // The same request and right allow inclusion in the "approved" row above; the resolution id of
    // 0 alone switches it off.
    EXPECT_FALSE(WorkflowButtons({true, 1, true, false, 0}, true, 0, 1).include);  // no current resolution
}

TEST(WnioskiRules, ConflictMessageLineByLine)
{
    // The first number is padded with blanks, and the message must show it trimmed. Each
    // conflicting pair gets its own line, in the order given.
    EXPECT_EQ(ConflictMessage({{QStringLiteral("W/1  "), QStringLiteral("Z1")}, {QStringLiteral("W/2"), QStringLiteral("Z2")}}),
              QStringLiteral("Wniosek zawiera pozycję z zadaniami, których zmiany zostały włączone do bieżącej uchwały:\n\n"
                             "- wniosek: W/1, kod zadania: Z1\n- wniosek: W/2, kod zadania: Z2\n\n"
                             "Wniosek nie może być włączony do bieżącej uchwały."));
}

TEST(WnioskiRules, MarkedFieldsCarryTheBaseline)
{
    const QVariantMap base{{"KOD_Z", "Z1"}, {"NAZWA", "Droga"}, {"WARTOSC_K", 1234567.0}, {"RODZAJ", "M"}, {"TYP_PG", "G"}, {"ID_PROG", 3}};
    // Three columns are changed, in an order that differs from the expected order of the marks.
    QVariantMap p = base;
    p["WARTOSC_K"] = 1.0;
    p["RODZAJ"] = "B";
    p["ID_PROG"] = 4;
    // The callback turns an id into text. Its "#" form makes it visible which hints went through
    // it: ID_PROG does, while the amount and RODZAJ are formatted by the function itself.
    const auto marks = MarkChangedFields(p, base, [](const QString& c, const QVariant& v) { return c + QLatin1Char('#') + v.toString(); });
    ASSERT_EQ(marks.size(), 3u);
    // The marks come as WARTOSC_K, ID_PROG, RODZAJ, which is neither the order of the changes
    // above nor the key order of the map.
    EXPECT_EQ(marks[0].column, QStringLiteral("WARTOSC_K"));
    // The hint shows the old value, not the new one, and the amount appears with grouped thousands
    // and no decimals.
    EXPECT_EQ(marks[0].hint, QStringLiteral("Zmiana z:\n1 234 567"));
    EXPECT_EQ(marks[1].hint, QStringLiteral("Zmiana z:\nID_PROG#3"));
    EXPECT_EQ(marks[2].column, QStringLiteral("RODZAJ"));
    EXPECT_EQ(marks[2].hint, QStringLiteral("Zmiana z:\nmajątkowe"));
    EXPECT_FALSE(marks[2].colour);
    EXPECT_TRUE(MarkChangedFields(p, {}, {}).empty());  // a new task has no baseline
}

}  // namespace
}  // namespace tarvo::multiyear
