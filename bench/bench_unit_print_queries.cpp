// The expenditure print (kind 1) of a unit's plan version of 5,000 positions under a change
// resolution: the plan before (an adopted version of 5,000 positions), the paragraph- and
// task-group sums, last year's adopted plan and the expected execution (5,000 rows each). Our side
// builds the statements and opens every dataset of the kind through the print data module, with
// its lookups, calculated columns and links; the bare client prepares the same texts, binds the
// same values into the statements' own input messages and fetches every row on the same
// attachment. The counter vs_bare is our time over the bare client's in this run.
#include "support/Builders.h"
#include "support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/SqlLexer.h"
#include "unit_budget/BudzetJdrukSql.h"
#include "unit_budget/dtmBudzetJdruk.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kPositions = 5000;

struct Setup {
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<unit_budget::TdtmBudzetJdruk> module;
    unit_budget::TJdrukOptions options;
    double oursSeconds = 0, bareSeconds = 0;
    int oursRuns = 0, bareRuns = 0;

    // kPositions expenditure rows of a plan version (or an execution document) spread over
    // sections, chapters, paragraphs and 200 tasks, values signed by `sign`.
    void fillVersion(int id, int sign, bool execution = false)
    {
        const QString into = execution ? QStringLiteral("PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, ")
                                       : QStringLiteral("PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZRFIN, ID_KONTR, STAT_KONTR, ");
        const QString extra = execution ? QString() : QStringLiteral("0, 0, '', ");
        db::Statement fill(*conn, QStringLiteral("EXECUTE BLOCK (N INTEGER = :N, V INTEGER = :V, S INTEGER = :S, T0 INTEGER = :T0) AS "
                                                 "DECLARE I INTEGER = 0; DECLARE D INTEGER; BEGIN\n"
                                                 "  WHILE (I < N) DO BEGIN\n"
                                                 "    D = 600 + 50 * MOD(I, 6);\n"
                                                 "    INSERT INTO %1 ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW)"
                                                 "    VALUES (GEN_ID(GEN_PB, 1), :V, %2 :T0 + MOD(:I, 200), :D, (:D || LPAD(MOD(:I, 7), 2, '0')),"
                                                 "      DECODE(MOD(:I, 4), 0, '401', 1, '411', 2, '421', '430'), '0', :S * (100 + MOD(:I * 37, 900)), 'W');\n"
                                                 "    I = I + 1;\n"
                                                 "  END\n"
                                                 "END")
                                      .arg(into, extra));
        fill.bind(QStringLiteral("N"), kPositions);
        fill.bind(QStringLiteral("V"), id);
        fill.bind(QStringLiteral("S"), sign);
        fill.bind(QStringLiteral("T0"), firstTask);
        fill.execute();
        conn->commit();
    }
    int firstTask = 0;

    Setup()
    {
        conn = db.connect();
        db::Connection& c = *conn;
        test::AddYear(c, QStringLiteral("2010"));
        test::AddYear(c, QStringLiteral("2011"));
        test::AddUnitType(c, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"));
        const int unit = test::AddUnit(c, {QStringLiteral("JB01")});
        const int grp = test::AddTaskGroup(c, QStringLiteral("100"), QStringLiteral("Oświata"));
        for (int i = 0; i < 200; ++i) {
            const int id = test::AddTask(c, {unit, QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0'))});
            if (i == 0) firstTask = id;
        }
        c.execute(QStringLiteral("UPDATE PB_ZADANIA SET GRUPA_WZP = :G, RODZAJ = 'M'"), {{QStringLiteral("G"), grp}});
        // Paragraph groups: salaries (401, 411), goods (421, 430).
        const int salaries = test::AddParagraphGroup(c, {QStringLiteral("W01")});
        const int goods = test::AddParagraphGroup(c, {QStringLiteral("W02")});
        for (const char* par : {"401", "411"}) test::AddGroupParagraph(c, salaries, QString::fromLatin1(par));
        for (const char* par : {"421", "430"}) test::AddGroupParagraph(c, goods, QString::fromLatin1(par));

        const int lastYear = test::AddResolution(c, {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 10), 1});
        const int budget = test::AddResolution(c, {QStringLiteral("2011"), 9, QStringLiteral("PB"), 0, QDate(2011, 1, 10), 1});
        const int change = test::AddResolution(c, {QStringLiteral("2011"), 1, QStringLiteral("KP"), 2, QDate(2011, 3, 1), 1});
        fillVersion(test::AddPlanVersion(c, {unit, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), lastYear}), 1);
        fillVersion(test::AddPlanVersion(c, {unit, QStringLiteral("2011"), 9, 1, QStringLiteral("W"), budget}), 1);
        const int printed = test::AddPlanVersion(c, {unit, QStringLiteral("2011"), 1, 2, QStringLiteral("W"), change});
        fillVersion(printed, -1);
        const int pwyk = c.scalar(QStringLiteral("INSERT INTO PB_PWYK (ID_PWYK, ROKB, DATA_PWYK, STATUS) VALUES (GEN_ID(GEN_PB, 1), '2011',"
                                                 " DATE '2011-02-01', 9) RETURNING ID_PWYK"))
                             .toInt();
        const int pwykJ = c.scalar(QStringLiteral("INSERT INTO PB_PWYK_J (ID_PWYK_J, ID_JB, ROK, ID_PWYK, STATUS) VALUES (GEN_ID(GEN_PB, 1),"
                                                  " :JB, '2011', :P, 9) RETURNING ID_PWYK_J"),
                                   {{QStringLiteral("JB"), unit}, {QStringLiteral("P"), pwyk}})
                              .toInt();
        c.commit();
        fillVersion(pwykJ, 1, true);

        unit_budget::TBudzetJdrukContext ctx;
        ctx.db = conn.get();
        ctx.current = {change, QStringLiteral("2011"), QStringLiteral("KP"), 2, QDate(2011, 3, 1), QDate(2011, 3, 1), 1};
        ctx.currentUnit = unit;
        ctx.idSpraw = printed;
        module = std::make_unique<unit_budget::TdtmBudzetJdruk>(ctx);
        module->Create();
        module->OpenExecutionList();
        options.kind = 1;
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void counters(benchmark::State& state)
{
    const Setup& s = setup();
    if (s.oursRuns && s.bareRuns) state.counters["vs_bare"] = (s.oursSeconds / s.oursRuns) / (s.bareSeconds / s.bareRuns);
}

void ours(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.module->Print(s.options);
        if (s.module->qryBO.RecordCount() != kPositions) state.SkipWithError("wrong row count");
        s.oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++s.oursRuns;
    }
    counters(state);
}

// The statement's own input message, filled from the values by name.
std::vector<unsigned char> inputMessage(db::Connection::Impl& c, IMessageMetadata* in, const QStringList& names, const QVariantMap& values)
{
    std::vector<unsigned char> buf(in->getMessageLength(c.st()) + 8, 0);
    for (unsigned i = 0; i < in->getCount(c.st()); ++i) {
        const QVariant v = values.value(names[int(i)]);
        unsigned char* at = buf.data() + in->getOffset(c.st(), i);
        short* null = reinterpret_cast<short*>(buf.data() + in->getNullOffset(c.st(), i));
        *null = v.isNull() ? -1 : 0;
        if (v.isNull()) continue;
        switch (in->getType(c.st(), i) & ~1u) {
        case SQL_SHORT: *reinterpret_cast<short*>(at) = short(v.toInt()); break;
        case SQL_LONG: *reinterpret_cast<ISC_LONG*>(at) = v.toInt(); break;
        case SQL_INT64: *reinterpret_cast<ISC_INT64*>(at) = v.toLongLong(); break;
        case SQL_TYPE_DATE: {
            const QDate d = v.toDate();
            *reinterpret_cast<ISC_DATE*>(at) = c.util->encodeDate(d.year(), d.month(), d.day());
            break;
        }
        case SQL_VARYING: {
            const QByteArray t = v.toString().toLatin1().left(int(in->getLength(c.st(), i)));
            const short n = short(t.size());
            std::memcpy(at, &n, sizeof n);
            std::memcpy(at + 2, t.constData(), size_t(n));
            break;
        }
        case SQL_TEXT: {
            const QByteArray t = v.toString().toLatin1();
            std::memset(at, ' ', in->getLength(c.st(), i));
            std::memcpy(at, t.constData(), std::min<size_t>(size_t(t.size()), in->getLength(c.st(), i)));
            break;
        }
        default: break;
        }
    }
    return buf;
}

void bareClient(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.conn->impl();
    // The texts and values of the print just made, as the module bound them.
    s.module->Print(s.options);
    std::vector<std::pair<QString, QVariantMap>> statements;
    for (data::QueryDataSet* q : {&s.module->qryBOPoZ, &s.module->qryBOPoZP, &s.module->qryBOPoZR, &s.module->qryBOPoZD,
                                  &s.module->qryBOPoZKodZ, &s.module->qryBOPoZJB,
                                  static_cast<data::QueryDataSet*>(&s.module->qryBO),
                                  static_cast<data::QueryDataSet*>(&s.module->qryUwagiPrzep),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOx),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOx1),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOxz),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOxz1),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbR),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRD),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRR),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRP),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRKodZ),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRSum),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWyk),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykD),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykR),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykP),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykKodZ),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykSum)})
        statements.emplace_back(q->Sql(), q->Params());
    ITransaction* tra = c.requireTransaction();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qint64 rows = 0;
        for (const auto& [sql, values] : statements) {
            const db::sql::NamedSql named = db::sql::parseNamedParameters(sql);
            const std::string text = named.sql.toStdString();
            IStatement* stmt = c.attachment->prepare(c.st(), tra, 0, text.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
            c.check();
            IMessageMetadata* in = stmt->getInputMetadata(c.st());
            IMessageMetadata* out = stmt->getOutputMetadata(c.st());
            c.check();
            std::vector<unsigned char> input = inputMessage(c, in, named.placeholders, values);
            std::vector<std::uint64_t> buf(out->getMessageLength(c.st()) / 8 + 1);
            IResultSet* rs = stmt->openCursor(c.st(), tra, in, input.data(), out, 0);
            c.check();
            while (rs->fetchNext(c.st(), reinterpret_cast<unsigned char*>(buf.data())) == IStatus::RESULT_OK) ++rows;
            rs->close(c.st());
            c.check();
            in->release();
            out->release();
            stmt->free(c.st());
        }
        benchmark::DoNotOptimize(rows);
        s.bareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++s.bareRuns;
    }
    counters(state);
}

}  // namespace
BENCHMARK(bareClient)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(ours)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    setup();
    benchmark::RunSpecifiedBenchmarks();
    setup().module.reset();
    benchmark::Shutdown();
    return 0;
}
