// The placeholders of a stored formula, filled from program state.

#include "multiyear/forecast/FormulaRunner.h"
#include "multiyear/forecast/WpfCodes.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// Checks the text side of forecast formulas and version statuses without a database. Each test
// runs a table of cases, or a single call, through a function whose result depends on its
// arguments alone, so no state passes between tests and their order does not matter. Formula texts
// go in with their placeholders and come out ready to run. Status numbers and two dates become a
// wording, or decide whether a filter shows the version.
TEST(FormulaFill, PlaceholdersAreFilledWithoutRegardToCase)
{
    // The three values feed different placeholders: 4711 goes to #idUchwaly#, the March date to
    // #dataU#, and 2010 to both #rok# and #data#. The last becomes 30 September of that year,
    // '2010-09-30', so it does not follow the date given. Sister shortens #rok# to '10'. Names
    // that merely resemble a placeholder, such as #rokb#, stay as written.
    const TFormulaValues v{4711, QDate(2011, 3, 7), 2010};
    const struct {
        const char* text;
        TFormulaColumn column;
        const char* expected;
    } cases[] = {
        {"#rok# #ROK# #Rok#", TFormulaColumn::Plan, "'2010' '2010' '2010'"},
        {"#rok# #ROK#", TFormulaColumn::Sister, "'10' '10'"},
        {"#rok#", TFormulaColumn::Executed, "'2010'"},
        {"#idUchwaly# #IDUCHWALY#", TFormulaColumn::Plan, "4711 4711"},
        {"#dataU# #DATAU# #datau#", TFormulaColumn::Plan, "'2011-03-07' '2011-03-07' '2011-03-07'"},
        {"#data# #DATA#", TFormulaColumn::Executed, "'2010-09-30' '2010-09-30'"},
        {"u.DATA_U <=#dataU# and x = #data#", TFormulaColumn::Plan, "u.DATA_U <='2011-03-07' and x = '2010-09-30'"},
        {"#rokb# #idU#", TFormulaColumn::Plan, "#rokb# #idU#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFormulaRunner::Fill(QString::fromLatin1(c.text), v, c.column), QLatin1String(c.expected)) << c.text;
}

TEST(FormulaFill, TheRefusalNamesTheItem)
{
    EXPECT_EQ(TFormulaRunner::NotSelectText(QStringLiteral("A110")),
              QStringLiteral("Formuła pozycji A110 nie jest pojedynczym zapytaniem SELECT zwracającym kolumnę WARTOSC."));
}

TEST(WpfCodes, StatusTexts)
{
    const QDate z(2011, 2, 1), w(2011, 2, 2);
    const struct {
        int status;
        QDate zatw, weryf;
        const char* text;
    } cases[] = {
        {1, {}, {}, "otwarty"},
        {1, z, {}, "zatwierdzony"},
        {1, z, w, "zweryfikowany"},
        {1, {}, w, "zweryfikowany"},
        {9, z, w, "przyjęty"},
        {10, {}, {}, "archiwalny"},
        {10, z, {}, "archiwalny-zatwierdzony"},
        {10, z, w, "archiwalny-zweryfikowany"},
        {11, z, {}, "odrzucony"},
        {0, {}, {}, ""},
    };
    // A verification date outranks an approval date and needs none beside it. Status 9 ignores
    // both dates, and the unlisted status 0 gives an empty text.
    for (const auto& c : cases) EXPECT_EQ(WpfStatusText(c.status, c.zatw, c.weryf), QString::fromUtf8(c.text)) << c.status;
}

TEST(WpfCodes, TheStatusBoxesShowTheirVersions)
{
    // Versions: open, open approved, open verified, adopted, archived approved, rejected, archived.
    const QDate z(2011, 2, 1), w(2011, 2, 2);
    // The order matters: the mark at a position in `shown` belongs to the version at that position
    // here. A version added or moved changes the expected string of every case.
    const struct {
        int status;
        QDate zatw, weryf;
    } versions[] = {{1, {}, {}}, {1, z, {}}, {1, {}, w}, {9, {}, {}}, {10, z, {}}, {11, {}, {}}, {10, {}, {}}};
    // All seven flags are cleared first because a default filter is not empty: the "initial" case
    // already shows five of the seven versions.
    const auto only = [](auto set) {
        TWpfStatusFilter f{false, false, false, false, false, false, false};
        set(f);
        return f;
    };
    const struct {
        const char* what;
        TWpfStatusFilter filter;
        const char* shown;  // one mark per version
    } cases[] = {
        {"initial", TWpfStatusFilter{}, "XXXXX__"},
        {"Wszystkie", only([](auto& f) { f.all = true; }), "XXXXXXX"},
        {"robocze", only([](auto& f) { f.working = true; }), "XXX____"},
        {"zatwierdzone", only([](auto& f) { f.approved = true; }), "_X__X__"},
        {"zweryfikowane", only([](auto& f) { f.verified = true; }), "__X____"},
        {"przyjęte", only([](auto& f) { f.adopted = true; }), "___X___"},
        {"odrzucone", only([](auto& f) { f.rejected = true; }), "_____X_"},
        {"archiwalne", only([](auto& f) { f.archived = true; }), "____X_X"},
        {"none", only([](auto&) {}), "_______"},
    };
    for (const auto& c : cases) {
        QString shown;
        for (const auto& v : versions) shown += WpfVersionShown(c.filter, v.status, v.zatw, v.weryf) ? 'X' : '_';
        EXPECT_EQ(shown, QLatin1String(c.shown)) << c.what;
    }
}

}  // namespace
}  // namespace tarvo::multiyear
