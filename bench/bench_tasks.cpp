// The task dictionary's list with versioning on and "Aktualne": 60,000 task versions (20 units,
// 3,000 tasks each, every task in two versions of which one is valid at the history date). Our
// side is the task window's OpenTaskList (the bound statement into the module's task list); the
// bare client runs the same statement with the same two parameters through a prepared cursor into
// its own message buffer, on the same attachment.
// The task-groups window's candidate list over the same versions (one group holding every tenth
// task): our OpenCandidateTasks against the bare client running the same statement, turn about in
// each iteration; the counter vs_bare is our time over the bare client's.
#include "BenchMain.h"
#include "BareCursor.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/QuietUpgradeUi.h"
#include "support/TestDatabase.h"

#include "core/Config.h"
#include "core/Profile.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/GrupyZ.h"
#include "dictionaries/ZadaniaRules.h"
#include "dictionaries/dtmSlwB.h"
#include "dictionaries/frmZadania.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kUnits = 20;
constexpr int kTasksPerUnit = 1500;  // two versions each: 3,000 versions a unit
constexpr int kCurrent = kUnits * kTasksPerUnit;
const QDate kHistory(2010, 5, 10);
constexpr int kMemberEvery = 10;  // every tenth task belongs to the group
constexpr int kCandidates = kCurrent - kCurrent / kMemberEvery;

struct Setup : bench::ModuleOnCopy {

    Setup()
    {
        {
            auto conn = db.connect();
            test::AddYear(*conn, QStringLiteral("2010"));
            test::AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"));
            for (int u = 0; u < kUnits; ++u) {
                const int unit = test::AddUnit(*conn, {QStringLiteral("J%1").arg(u, 3, 10, QLatin1Char('0'))});
                db::Statement fill(*conn,
                                   "EXECUTE BLOCK (N INTEGER = :N, JB INTEGER = :JB) AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN\n"
                                   "  WHILE (I < N) DO BEGIN\n"
                                   "    ID = GEN_ID(GEN_PB, 1);\n"
                                   "    INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_JB, KOD_Z, NAZWA, STATUS_WPI, DATA_OD, DATA_DO,"
                                   "      DATAH_OD, DATAH_DO, ID_UCHWALY, TYP_RF, PRZEPLYW, RODZAJ, TYP_PG, ZAD_LEVEL, ZAD_PARENT)"
                                   "      VALUES (:ID, 0, :JB, 'Z' || LPAD(:I, 5, '0'), 'Zadanie inwestycyjne nr ' || :I, 0,"
                                   "      DATE '2010-01-01', DATE '2080-12-31', DATE '2001-01-01', DATE '2009-12-31', 0, 'R', 'W', 'M',"
                                   "      'G', 1, 0);\n"
                                   "    INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_JB, KOD_Z, NAZWA, STATUS_WPI, DATA_OD, DATA_DO,"
                                   "      DATAH_OD, DATAH_DO, ID_UCHWALY, TYP_RF, PRZEPLYW, RODZAJ, TYP_PG, ZAD_LEVEL, ZAD_PARENT)"
                                   "      VALUES (:ID, 1, :JB, 'Z' || LPAD(:I, 5, '0'), 'Zadanie inwestycyjne nr ' || :I, 0,"
                                   "      DATE '2010-01-01', DATE '2080-12-31', DATE '2010-01-01', DATE '2080-12-31', 0, 'R', 'W', 'M',"
                                   "      'G', 1, 0);\n"
                                   "    I = I + 1;\n"
                                   "  END\n"
                                   "END");
                fill.bind(QStringLiteral("N"), kTasksPerUnit);
                fill.bind(QStringLiteral("JB"), unit);
                fill.execute();
            }
            group = test::AddTaskGroup(*conn, test::TaskGroupSpec{QStringLiteral("GB"), QStringLiteral("Grupa benchmarku")});
            conn->execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ, DATA_OD, DATA_DO) SELECT ID_ZADANIA, :G,"
                                         " DATE '2010-01-01', DATE '2080-12-31' FROM PB_ZADANIA WHERE ID_ZHIST = 1"
                                         " AND MOD(CAST(SUBSTRING(KOD_Z FROM 2) AS INTEGER), :N) = 0"),
                          {{QStringLiteral("G"), group}, {QStringLiteral("N"), kMemberEvery}});
            conn->commit();
            conn->close();
        }
        start(QStringLiteral("2010"));
    }
    int group = 0;
};

Setup& setup()
{
    static Setup s;
    return s;
}

dictionaries::TTaskListSpec listSpec()
{
    dictionaries::TTaskListSpec spec;
    spec.versioning = true;
    spec.historyDate = kHistory;
    return spec;
}

void openTaskList(benchmark::State& state)
{
    dictionaries::TdtmSlwB* m = dictionaries::dtmSlwB();
    if (!m) {
        state.SkipWithError("the dictionaries module did not open");
        return;
    }
    dictionaries::TfrmZadania form(*m, {true, kHistory});
    for (auto _ : state) {
        form.OpenTaskList();
        if (m->qryPB_ZADANIA_GL.RecordCount() != kCurrent) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kCurrent);
}

void bareClient(benchmark::State& state)
{
    db::Connection::Impl& c = setup().dm->DB.impl();
    const dictionaries::TSqlText t = dictionaries::BuildTaskList(listSpec());
    QString sql = t.sql;
    sql.replace(QStringLiteral(":HIST_DATE"), QStringLiteral("?")).replace(QStringLiteral(":TYP_RF"), QStringLiteral("?"));
    const std::string text = sql.toStdString();
    ITransaction* tra = c.requireTransaction();
    IStatement* stmt = c.attachment->prepare(c.st(), tra, 0, text.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    c.check();
    IMessageMetadata* in = stmt->getInputMetadata(c.st());
    IMessageMetadata* meta = stmt->getOutputMetadata(c.st());
    c.check();
    // The two parameters in the statement's own input message: the date, then the letter.
    std::vector<unsigned char> input(in->getMessageLength(c.st()) + 8, 0);
    const ISC_DATE date = c.util->encodeDate(kHistory.year(), kHistory.month(), kHistory.day());
    std::memcpy(input.data() + in->getOffset(c.st(), 0), &date, sizeof date);
    unsigned char* letter = input.data() + in->getOffset(c.st(), 1);
    if ((in->getType(c.st(), 1) & ~1u) == SQL_VARYING) {
        const short one = 1;
        std::memcpy(letter, &one, sizeof one);
        letter[2] = 'R';
    } else {
        std::memset(letter, ' ', in->getLength(c.st(), 1));
        letter[0] = 'R';
    }
    const unsigned columns = meta->getCount(c.st());
    std::vector<unsigned> nullOff(columns);
    for (unsigned i = 0; i < columns; ++i) nullOff[i] = meta->getNullOffset(c.st(), i);
    const unsigned length = meta->getMessageLength(c.st());
    std::vector<std::uint64_t> out(length / 8 + 1);
    auto* buf = reinterpret_cast<unsigned char*>(out.data());
    for (auto _ : state) {
        qint64 sum = 0;
        int rows = 0;
        IResultSet* rs = stmt->openCursor(c.st(), tra, in, input.data(), meta, 0);
        c.check();
        while (rs->fetchNext(c.st(), buf) == IStatus::RESULT_OK) {
            for (unsigned i = 0; i < columns; ++i) sum += *reinterpret_cast<const short*>(buf + nullOff[i]);
            ++rows;
        }
        rs->close(c.st());
        c.check();
        if (rows != kCurrent) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCurrent);
    in->release();
    meta->release();
    stmt->free(c.st());
}

// A statement prepared by the bare client, its ":NAME" parameters turned into markers and its
// input message filled once from the values (integers, dates, short texts) by the statement's own
// input metadata; each run fetches every row into one output buffer.
class BareStatement {
public:
    BareStatement(db::Connection::Impl& c, const dictionaries::TSqlText& t) : c_(c)
    {
        QStringList order;
        QString sql = t.sql;
        static const QRegularExpression name(QStringLiteral(":([A-Z_]+)"));
        for (auto it = name.globalMatch(sql); it.hasNext();) order << it.next().captured(1);
        sql.replace(name, QStringLiteral("?"));
        const std::string text = sql.toStdString();
        tra_ = c.requireTransaction();
        stmt_ = c.attachment->prepare(c.st(), tra_, 0, text.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        c.check();
        in_ = stmt_->getInputMetadata(c.st());
        meta_ = stmt_->getOutputMetadata(c.st());
        c.check();
        input_.assign(in_->getMessageLength(c.st()) + 8, 0);
        for (int i = 0; i < order.size(); ++i) put(unsigned(i), t.params.value(order[i]));
        out_ = std::make_unique<bench::BareCursor>(c, stmt_, meta_);
        for (unsigned i = 0, n = meta_->getCount(c.st()); i < n; ++i) nullOff_.push_back(meta_->getNullOffset(c.st(), i));
    }
    ~BareStatement()
    {
        in_->release();
        meta_->release();
        stmt_->free(c_.st());
    }
    // The rows of one run; the null flags are summed so that every row is read.
    int run(qint64& sum)
    {
        IResultSet* rs = stmt_->openCursor(c_.st(), tra_, in_, input_.data(), meta_, 0);
        c_.check();
        int rows = 0;
        unsigned char* buf = out_->buffer();
        while (rs->fetchNext(c_.st(), buf) == IStatus::RESULT_OK) {
            for (unsigned off : nullOff_) sum += *reinterpret_cast<const short*>(buf + off);
            ++rows;
        }
        rs->close(c_.st());
        c_.check();
        return rows;
    }

private:
    void put(unsigned i, const QVariant& v)
    {
        unsigned char* at = input_.data() + in_->getOffset(c_.st(), i);
        switch (in_->getType(c_.st(), i) & ~1u) {
        case SQL_LONG: {
            const ISC_LONG n = v.toInt();
            std::memcpy(at, &n, sizeof n);
            break;
        }
        case SQL_TYPE_DATE: {
            const QDate d = v.toDate();
            const ISC_DATE date = c_.util->encodeDate(d.year(), d.month(), d.day());
            std::memcpy(at, &date, sizeof date);
            break;
        }
        case SQL_VARYING: {
            const QByteArray b = v.toString().toLatin1();
            const short n = short(b.size());
            std::memcpy(at, &n, sizeof n);
            std::memcpy(at + 2, b.constData(), size_t(n));
            break;
        }
        default: {  // fixed text
            const QByteArray b = v.toString().toLatin1();
            std::memset(at, ' ', in_->getLength(c_.st(), i));
            std::memcpy(at, b.constData(), size_t(b.size()));
        }
        }
    }

    db::Connection::Impl& c_;
    ITransaction* tra_ = nullptr;
    IStatement* stmt_ = nullptr;
    IMessageMetadata* in_ = nullptr;
    IMessageMetadata* meta_ = nullptr;
    std::vector<unsigned char> input_;
    std::vector<unsigned> nullOff_;
    std::unique_ptr<bench::BareCursor> out_;
};

double secondsOf(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The window's candidate list with versioning on and "Aktualne", every year: ours and the bare
// client's turn about, each timed; only ours counts as the benchmark's time.
void openCandidateTasks(benchmark::State& state)
{
    dictionaries::TdtmSlwB* m = dictionaries::dtmSlwB();
    if (!m) {
        state.SkipWithError("the dictionaries module did not open");
        return;
    }
    dictionaries::TGrupyZ groups(*m, true, 2010, kHistory);
    groups.SetFlow(QStringLiteral("W"));
    groups.SetYearOnly(false);
    if (!m->qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), setup().group)) {
        state.SkipWithError("the group is missing");
        return;
    }
    dictionaries::TGroupTasksSpec spec;
    spec.idGrz = setup().group;
    spec.versioning = true;
    spec.historyDate = kHistory;
    spec.przeplyw = QStringLiteral("W");
    BareStatement bare(setup().dm->DB.impl(), dictionaries::BuildCandidateTasks(spec));
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qint64 sum = 0;
        int rows = 0;
        theirs += secondsOf([&] { rows = bare.run(sum); });
        benchmark::DoNotOptimize(sum);
        if (rows != kCandidates) state.SkipWithError("wrong bare row count");
        state.ResumeTiming();
        ours += secondsOf([&] { groups.OpenCandidateTasks(); });
        if (m->qryPB_SL_ZADANIA.RecordCount() != kCandidates) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
    state.counters["bare_ms"] = benchmark::Counter(1000.0 * theirs / double(state.iterations()));
    state.counters["vs_bare"] = benchmark::Counter(theirs > 0 ? ours / theirs : 0);
}

}  // namespace
BENCHMARK(openCandidateTasks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bareClient)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(openTaskList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
