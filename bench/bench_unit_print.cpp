// The expenditure print (kind 1) of a unit's plan version of 5,000 positions under a change
// resolution, to PDF through the unit budget print window's print path: the statements of the kind,
// the print data module's datasets with their lookups and links, the template loaded and bound, and
// the pages written. The bare client runs the same statements with the same values on the same
// attachment and fetches every row, the positions into a memory table, and renders the same
// template from that table to PDF. Both run in turns inside each iteration; the two PDFs' page
// counts are checked equal in each, and every statement's rows of both sides after the runs. The counters are the
// medians of the two times and of their ratio.
#include "BenchMain.h"
#include "BareFetch.h"
#include "PrintSeed.h"
#include "support/TestDatabase.h"

#include "platform/data/MemTable.h"
#include "platform/db/SqlLexer.h"
#include "platform/report/Report.h"
#include "unit_budget/print/BudzetJdrukLogic.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kPositions = 5000;

struct Setup {
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    QTemporaryDir reports;
    std::unique_ptr<unit_budget::TBudzetJdrukLogic> logic;

    Setup()
    {
        conn = db.connect();
        const bench::PrintSeed seed(*conn, kPositions);
        test::CopyShippedReports(reports);
        unit_budget::TBudzetJdrukEnv env;
        env.db = conn.get();
        env.current = {seed.change, QStringLiteral("2011"), QStringLiteral("KP"), 2, QDate(2011, 3, 1), QDate(2011, 3, 1), 1};
        env.currentUnit = seed.unit;
        env.frmPath = reports.path() + QLatin1Char('/');
        env.programIni = reports.filePath(QStringLiteral("tarvo.ini"));
        logic = std::make_unique<unit_budget::TBudzetJdrukLogic>(env, seed.printed, seed.unit);
        if (!logic->Open()) qFatal("the print window did not open");
        logic->ChooseKind(1);
    }
    QString pdf(const char* name) const { return reports.filePath(QLatin1String(name)); }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The columns of a bare result row the template reads: texts and scaled numbers.
struct Column {
    QString name;
    unsigned type, offset, nullOffset, length;
    int scale;
};

std::vector<Column> columnsOf(db::Connection::Impl& c, IMessageMetadata* out, data::MemTable& table)
{
    std::vector<Column> cols;
    for (unsigned i = 0; i < out->getCount(c.st()); ++i) {
        const unsigned type = out->getType(c.st(), i) & ~1u;
        if (type == SQL_BLOB) continue;
        Column col{QString::fromUtf8(out->getAlias(c.st(), i)), type, out->getOffset(c.st(), i), out->getNullOffset(c.st(), i),
                   out->getLength(c.st(), i), out->getScale(c.st(), i)};
        const bool text = type == SQL_TEXT || type == SQL_VARYING;
        table.AddField(data::FieldDef::data(col.name, text ? data::FieldType::String : col.scale < 0 ? data::FieldType::Decimal
                                                                                              : data::FieldType::Integer,
                                            text ? int(col.length) : 0));
        cols.push_back(col);
    }
    return cols;
}

void appendRow(const std::vector<Column>& cols, const unsigned char* row, data::MemTable& table)
{
    table.Append();
    for (size_t i = 0; i < cols.size(); ++i) {
        const Column& c = cols[i];
        if (*reinterpret_cast<const short*>(row + c.nullOffset)) continue;
        data::Field& f = table.FieldAt(int(i));
        const unsigned char* at = row + c.offset;
        switch (c.type) {
        case SQL_TEXT: f.SetAsString(QString::fromUtf8(reinterpret_cast<const char*>(at), int(c.length)).trimmed()); break;
        case SQL_VARYING: {
            const short n = *reinterpret_cast<const short*>(at);
            f.SetAsString(QString::fromUtf8(reinterpret_cast<const char*>(at + 2), n));
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            const qint64 v = c.type == SQL_SHORT ? *reinterpret_cast<const short*>(at)
                             : c.type == SQL_LONG ? *reinterpret_cast<const ISC_LONG*>(at)
                                                  : *reinterpret_cast<const ISC_INT64*>(at);
            if (c.scale < 0)
                f.SetAsDecimal(Decimal(v, -c.scale));
            else
                f.SetAsInteger(int(v));
            break;
        }
        default: break;
        }
    }
    table.Post();
}

// The names of the statements the print opens, the positions' last: the comparison and source
// queries are opened at every print of the kind, whether the template reads them or not.
const char* const kQueries[] = {"qryBOPoZ",  "qryBOPoZP",  "qryBOPoZR",    "qryBOPoZD",   "qryBOPoZKodZ", "qryBOPoZJB",
                                "qryUwagiPrzep", "qryBOx", "qryBOx1",      "qryBOxz",     "qryBOxz1",     "qryBOxU",
                                "qryBOUbR",  "qryBOUbRD",  "qryBOUbRR",    "qryBOUbRP",   "qryBOUbRKodZ", "qryBOUbRSum",
                                "qryBOPWyk", "qryBOPWykD", "qryBOPWykR",   "qryBOPWykP",  "qryBOPWykKodZ", "qryBOPWykSum",
                                "qryBOxPWyk", "qryBOPoZZrF", "qryBOZrF",   "tblZrFin",    "qryBO"};

// Every open statement's rows as our print holds them, in the order of kQueries, each by its
// statement's columns (the details let go of their masters: after the runs).
bench::Answer oursAnswer(unit_budget::TdtmBudzetJdruk& m, const std::vector<bench::BareRows>& fetched)
{
    bench::Answer a;
    size_t k = 0;
    for (const char* name : kQueries)
        if (data::QueryDataSet* q = m.PrintQuery(QLatin1String(name)); q && q->Active())
            a = a + bench::AnswerOfEveryRow(*q, fetched[k++].statement->columnNames());
    return a;
}

void Print(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.conn->impl();
    // The statements and values of the print just made, as the module bound them.
    report::Report first;
    s.logic->Print(first);
    unit_budget::TdtmBudzetJdruk& m = s.logic->Module();
    std::vector<std::pair<QString, QVariantMap>> statements;
    for (const char* name : kQueries) {
        const data::QueryDataSet* q = m.PrintQuery(QLatin1String(name));
        if (q && q->Active()) statements.emplace_back(q->Sql(), q->Params());
    }
    const QString templ = report::findFileNoCase(s.reports.path(), QStringLiteral("BJ_Klas.fr3"));
    const QVariantMap vars = s.logic->Variables();
    bench::Turns turns;
    std::vector<bench::BareRows> last;
    for (auto _ : state) {
        int oursPages = 0, barePages = 0;
        std::vector<bench::BareRows> fetched;
        turns.run(
            [&] {
                report::Report r;
                if (!s.logic->Print(r)) state.SkipWithError("nothing printed");
                r.ExportPdf(s.pdf("ours.pdf"));
                oursPages = r.PageCount();
            },
            [&] {
                ITransaction* tra = c.requireTransaction();
                fetched.clear();
                fetched.resize(statements.size());
                for (size_t k = 0; k < statements.size(); ++k) {
                    fetched[k].statement = std::make_unique<bench::BareStatement>(c, tra, statements[k].first);
                    fetched[k].statement->bindAll(statements[k].second);
                    fetched[k].count = fetched[k].statement->fetchRows(tra, fetched[k].rows);
                }
                // The positions, the last statement, into a memory table the template reads.
                bench::BareStatement& last = *fetched.back().statement;
                const std::vector<unsigned char>& rows = fetched.back().rows;
                data::MemTable positions(QStringLiteral("positions"));
                const std::vector<Column> cols = columnsOf(c, last.out, positions);
                positions.Open();
                for (size_t at = 0; at + last.outBuf.size() <= rows.size(); at += last.outBuf.size())
                    appendRow(cols, rows.data() + at, positions);
                report::Report r;
                r.LoadFromFile(templ);
                r.SetDataSet(QStringLiteral("frDBDataSet1"), &positions);
                r.SetDataSet(QStringLiteral("frDSmain"), &m.qryMain);
                r.SetDataSet(QStringLiteral("memNag"), &s.logic->memNag);
                r.OnGetValue = [&vars](const QString& name, QVariant& value) { return unit_budget::AnswerVariable(vars, name, value); };
                unit_budget::AddPrintFunctions(r, *s.conn);
                r.ExportPdf(s.pdf("bare.pdf"));
                barePages = r.PageCount();
            });
        if (s.logic->Module().qryBO.RecordCount() != kPositions) {
            state.SkipWithError("wrong row count");
            break;
        }
        if (oursPages != barePages || oursPages == 0) {
            state.SkipWithError(QStringLiteral("the pages differ: ours %1, the yardstick %2").arg(oursPages).arg(barePages).toStdString().c_str());
            break;
        }
        state.counters["pages"] = benchmark::Counter(double(oursPages));
        last = std::move(fetched);
    }
    if (!last.empty()) bench::SameAnswer(state, oursAnswer(s.logic->Module(), last), bench::AnswerOf(last), "the statements' rows");
    turns.report(state);
}

}  // namespace
BENCHMARK(Print)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] { setup().logic.reset(); });
}
