// A file of any document kind holding an amount beyond the amounts' range or a row that repeats a
// key is refused by the kind's file page with the reader's Polish message naming dataset, row and
// field or key, and the receiving database keeps every row as it was.
#include "KindFaults.h"
#include "PWykFixture.h"
#include "exchange/expected/PWykImport.h"
#include "exchange/forecast/WPFImport.h"
#include "exchange/plan/PlanImporter.h"
#include "exchange/requests/RequestImport.h"
#include "exchange/schedules1/Hrm0Import.h"
#include "exchange/schedules2/HrmImport.h"
#include "exchange/wpf_requests/WPFWnImport.h"
#include "PlanImportPlace.h"
#include "support/ScriptedReconcileUi.h"

#include <functional>
#include <map>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

class FileValuesDb : public ::testing::Test {
protected:
    FileValuesDb()
    {
        test::AddYear(desk.seed(), QStringLiteral("2009"));
        test::AddResolution(desk.seed(), {QStringLiteral("2009"), 9, QStringLiteral("PB"), 0, QDate(2009, 1, 15), 1, QStringLiteral("XX/1/2009")});
        desk.seed().commit();
        desk.configure(2002, false);
        desk.start();
    }

    // The kind's file page on `path`: the text it shows (empty when it takes the file).
    QString filePage(const QString& kind, const QString& path)
    {
        core::TdtmMain& dm = *desk.dm;
        core::TParamsPB& params = *desk.params;
        const QString login = QStringLiteral("JAN");
        auto shown = [](const std::optional<QString>& text) { return text.value_or(QString()); };
        const std::map<QString, std::function<QString()>> pages{
            {QStringLiteral("bud"),
             [&] {
                 test::ScriptedPlanImportUi ui;
                 TPlanImportContext c;
                 c.rokb = QStringLiteral("2009");
                 c.login = login;
                 TPlanImporter imp(dm.DB, ui, {}, c);
                 return imp.LoadAndCheck(path) ? QString() : ui.lastBox();
             }},
            {QStringLiteral("WnJB"),
             [&] {
                 QStringList said;
                 return TRequestImporter(dm, params, reconcile).LoadImportFile(path, &said) ? QString() : said.join(QLatin1Char('\n'));
             }},
            {QStringLiteral("Jedn"), [&] { return shown(TPWykImportController(dm, params, reconcile, login).LoadImportFile(path)); }},
            {QStringLiteral("WPFWn"), [&] { return shown(TWPFWnImportController(dm, params, reconcile, login).LoadImportFile(path)); }},
            {QStringLiteral("WPFPg"), [&] { return shown(TWPFImportController(dm, params).LoadImportFile(path)); }},
            {QStringLiteral("Hrm0"), [&] { return shown(THrm0ImportController(dm, params, reconcile, login).LoadImportFile(path)); }},
            {QStringLiteral("Hrm"),
             [&] {
                 desk.dialogs.clear();
                 return THrmImportController(dm, params, reconcile, login).LoadImportFile(path) ? QString()
                                                                                                 : desk.dialogs.texts().join(QLatin1Char('\n'));
             }},
        };
        // Both request kinds are read by the request import, the three execution kinds by the
        // execution import.
        QString page = kind;
        if (kind == QLatin1String("WnJST")) page = QStringLiteral("WnJB");
        if (kind == QLatin1String("Nagl") || kind == QLatin1String("Zatw")) page = QStringLiteral("Jedn");
        const auto it = pages.find(page);
        EXPECT_NE(it, pages.end()) << kind.toStdString();
        return it == pages.end() ? QString() : it->second();
    }

    // The page's text on the file, and whether the database kept every row.
    void expectRefused(const QString& kind, const QByteArray& file, const QString& reason)
    {
        const QString path = desk.place.filePath(kind + QStringLiteral(".xml"));
        test::writeFileBytes(path, file);
        const QStringList before = test::TableRowCounts(desk.dm->DB);
        const QString shown = filePage(kind, path);
        EXPECT_TRUE(shown.endsWith(reason)) << shown.toStdString();
        EXPECT_EQ(test::TableRowCounts(desk.dm->DB), before);
    }

    test::ExchangeDesk desk;
    test::ScriptedReconcileUi reconcile;
};

}  // namespace

TEST_F(FileValuesDb, EveryKindsFilePageRefusesAnAmountBeyondTheRangeAndARepeatedKeyStoringNothing)
{
    for (const test::KindCase& k : test::kKindCases) {
        if (!k.keySet) continue;  // a header alone: no reader of its own
        SCOPED_TRACE(k.kind);
        const TKindSchema& schema = *FindKindSchema(QLatin1String(k.kind));
        const QString typ = QLatin1String(k.typ);
        if (k.amountSet) {
            const QString set = QLatin1String(k.amountSet), field = QLatin1String(k.amountField);
            expectRefused(QLatin1String(k.kind), test::KindFileWithAmount(schema, typ, set, field, 1e308),
                          test::AmountRefusal(set, field, test::OutOfRange(QStringLiteral("1E308"))));
            expectRefused(QLatin1String(k.kind), test::KindFileWithAmount(schema, typ, set, field, 1.23e26),
                          test::AmountRefusal(set, field, test::OutOfRange(QStringLiteral("1,23E26"))));
        }
        expectRefused(QLatin1String(k.kind), test::KindFileWithRepeatedRow(schema, typ, QLatin1String(k.keySet)),
                      test::KeyRefusal(QLatin1String(k.keySet), QLatin1String(k.keyOfRowOne)));
    }
}

// Every kind's file page given a well-formed file of another kind names the kind it got, as a user
// knows it, and the kind it wants, whatever the two files' layouts; the database keeps every row.
TEST_F(FileValuesDb, EveryKindsFilePageNamesTheKindOfAFileOfAnotherKind)
{
    // The pages by the kinds they read, the name of what they want and their words.
    const QString usual = QStringLiteral("Importowany plik zawiera \"%1\". Wybierz plik zawierający \"%2\"!");
    const struct {
        const char* page;
        QStringList reads;
        QString wanted;
        QString words;
    } pages[] = {
        {"bud", {QStringLiteral("bud")}, QStringLiteral("Plan Budżetowy"), usual},
        {"WnJB", {QStringLiteral("WnJB"), QStringLiteral("WnJST")}, QStringLiteral("Wniosek"),
         QStringLiteral("Importowany plik zawiera \"%1\". Wybierz plik zwaierający \"%2\"!")},
        {"Jedn", {QStringLiteral("Jedn"), QStringLiteral("Nagl"), QStringLiteral("Zatw")}, QStringLiteral("Przewidywane Wykonanie"), usual},
        {"WPFWn", {QStringLiteral("WPFWn")}, QStringLiteral("Wniosek WPF"), usual},
        {"WPFPg", {QStringLiteral("WPFPg")}, QStringLiteral("Prognoza WPF"), usual},
        {"Hrm0", {QStringLiteral("Hrm")}, QStringLiteral("Harmonogram"), usual},
        {"Hrm", {QStringLiteral("Hrm")}, QStringLiteral("Harmonogram"), usual},
    };
    const std::map<QString, QString> names{
        {QStringLiteral("bud"), QStringLiteral("Plan Budżetowy")},          {QStringLiteral("WnJB"), QStringLiteral("Wniosek")},
        {QStringLiteral("WnJST"), QStringLiteral("Wniosek")},              {QStringLiteral("Jedn"), QStringLiteral("Przewidywane Wykonanie")},
        {QStringLiteral("Nagl"), QStringLiteral("Przewidywane Wykonanie")}, {QStringLiteral("Zatw"), QStringLiteral("Przewidywane Wykonanie")},
        {QStringLiteral("WPFWn"), QStringLiteral("Wniosek WPF")},          {QStringLiteral("WPFPg"), QStringLiteral("Prognoza WPF")},
        {QStringLiteral("Hrm"), QStringLiteral("Harmonogram")},
    };
    int named = 0;
    for (const test::KindCase& k : test::kKindCases) {
        const QString typ = QLatin1String(k.typ);
        test::KindTables tables = test::KindFileTables(*FindKindSchema(QLatin1String(k.kind)), typ);
        if (!tables[0].HasField(u"Typ_Eksport")) continue;  // a file whose header names no kind
        const QString path = desk.place.filePath(QLatin1String(k.kind) + QStringLiteral("_inny.xml"));
        test::writeFileBytes(path, test::KindFileBytes(*FindKindSchema(QLatin1String(k.kind)), tables));
        for (const auto& p : pages) {
            if (p.reads.contains(typ)) continue;
            SCOPED_TRACE(std::string(k.kind) + " on the page of " + p.page);
            const QStringList before = test::TableRowCounts(desk.dm->DB);
            EXPECT_EQ(filePage(QLatin1String(p.page), path), p.words.arg(names.at(typ), p.wanted));
            EXPECT_EQ(test::TableRowCounts(desk.dm->DB), before);
            ++named;
        }
    }
    EXPECT_GE(named, 50);
}
