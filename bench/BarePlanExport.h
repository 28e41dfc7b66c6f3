#pragma once
// The plan file's data as the yardsticks of the plan export read it: the statements the plan
// builder runs (recorded once), each text prepared once through the bare client, every row of a
// dataset's statement fetched into one block with the texts of its blobs, the task chains and the
// financing rows of the sourceless positions gathered as they come, each position's kinds from its
// task; then each dataset's rows in the file's terms (archived versions left out, a sourceless position once per financing row of
// its own and then itself).
#include "BareClient.h"

#include "exchange/codec/PlanFile.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarvo::bench {

// A statement the plan builder ran: its dataset's slot (-1: a statement of its own work), text and
// parameters.
struct PlanStatement {
    int slot;
    QString sql;
    QVariantMap params;
};

// One dataset statement's rows as fetched, with the texts of their blobs.
struct PlanRows {
    int slot = 0;
    const BareStatement* statement = nullptr;
    std::vector<unsigned char> rows;
    std::vector<QByteArray> blobs;  // row by row, the blob columns in their order
    std::vector<unsigned> blobColumns;
    // A position's kinds as the file carries them (RODZ_ZAD, R_ZAD_BEST, TYP_PG, T_PG_BEST; empty:
    // NULL), row by row; positions only.
    std::vector<std::array<QString, 4>> kinds;

    size_t count() const { return rows.size() / statement->outBuf.size(); }
    const unsigned char* row(size_t r) const { return rows.data() + r * statement->outBuf.size(); }
    // The blob text of column `col` of row `r` (nullptr: not a blob column).
    const QByteArray* blob(size_t r, unsigned col) const
    {
        const auto at = std::find(blobColumns.begin(), blobColumns.end(), col);
        return at == blobColumns.end() ? nullptr : &blobs[r * blobColumns.size() + size_t(at - blobColumns.begin())];
    }
};

struct PlanRead {
    std::map<QString, std::unique_ptr<BareStatement>> prepared;  // each text prepared once
    std::vector<PlanRows> fetched;
    std::vector<int> tasks;
    QHash<qint64, std::vector<qint64>> pairing;  // IDD -> the sources of its financing rows
    QHash<int, QString> groups;                   // the tasks' statutory groups: ID_GRZ -> KOD_0
};

// The column of each field of `def` that its statement selects (-1: filled by the exporter).
inline std::vector<int> PlanColumns(const exchange::TPlanDatasetDef& def)
{
    std::vector<int> out;
    int col = 0;
    for (const exchange::TPlanFieldDef& f : def.fields) out.push_back(f.column ? col++ : -1);
    return out;
}

// The column of the field `name` of `def` (-1: none).
inline int PlanColumn(const exchange::TPlanDatasetDef& def, const char* name)
{
    const std::vector<int> columns = PlanColumns(def);
    for (size_t i = 0; i < def.fields.size(); ++i)
        if (QByteArrayView(def.fields[i].name) == QByteArrayView(name)) return columns[i];
    return -1;
}

// Each position's kinds from its task's statutory group and budget part: the kind of the group's
// code, income by its paragraph, the part's name.
inline void PlanPositionKinds(PlanRead& x)
{
    using exchange::PlanDataset;
    const auto text = [](const BareStatement& q, const unsigned char* row, int col) {
        if (col < 0 || q.isNull(row, unsigned(col))) return QString();
        const QByteArrayView t = q.text(row, unsigned(col));
        return text::decodeWin1250(t.data(), t.size());
    };
    struct Task {
        QString kod0, typPg;
    };
    QHash<qint64, Task> tasks;
    const exchange::TPlanDatasetDef& t = PlanDataset(exchange::kPlanTasks);
    const int tId = PlanColumn(t, "ID_ZADANIA"), tGroup = PlanColumn(t, "GRUPA_WZP"), tTyp = PlanColumn(t, "TYP_PG");
    for (const PlanRows& f : x.fetched) {
        if (f.slot != exchange::kPlanTasks) continue;
        for (size_t r = 0; r < f.count(); ++r) {
            const unsigned char* row = f.row(r);
            const qint64 id = f.statement->integer(row, unsigned(tId));
            if (tasks.contains(id)) continue;
            const int group = f.statement->isNull(row, unsigned(tGroup)) ? 0 : int(f.statement->integer(row, unsigned(tGroup)));
            tasks.insert(id, {x.groups.value(group), text(*f.statement, row, tTyp)});
        }
    }
    const exchange::TPlanDatasetDef& p = PlanDataset(exchange::kPlanPositions);
    const int pTask = PlanColumn(p, "ID_ZADANIA"), pFlow = PlanColumn(p, "PRZEPLYW"), pPar = PlanColumn(p, "PAR");
    static const QString wlasne = QStringLiteral("Wlasne"), zlecone = QStringLiteral("Zlecone"), ar = QStringLiteral("PorozumieniaAR"),
                         jst = QStringLiteral("PorozumieniaJST"), gminna = QStringLiteral("Gminna"), powiatowa = QStringLiteral("Powiatowa");
    for (PlanRows& f : x.fetched) {
        if (f.slot != exchange::kPlanPositions) continue;
        f.kinds.resize(f.count());
        for (size_t r = 0; r < f.count(); ++r) {
            const unsigned char* row = f.row(r);
            std::array<QString, 4>& k = f.kinds[r];
            if (!f.statement->isNull(row, unsigned(pTask))) {
                const auto it = tasks.constFind(f.statement->integer(row, unsigned(pTask)));
                if (it != tasks.cend()) {
                    k[0] = it->kod0;
                    k[2] = it->typPg;
                }
            }
            k[1] = k[0] == QLatin1String("200") ? zlecone : k[0] == QLatin1String("300") ? ar : k[0] == QLatin1String("400") ? jst : wlasne;
            if (f.statement->text(row, unsigned(pFlow)) == QByteArrayView("D"))
                k[1] = exchange::RevenueParagraphKind(text(*f.statement, row, pPar));
            k[3] = k[2] == QLatin1String("G") ? gminna : k[2] == QLatin1String("P") ? powiatowa : QString();
        }
    }
}

// The kinds' field of a position (0 to 3), or -1 for another field.
inline int PlanKindField(QByteArrayView name)
{
    static const char* const names[] = {"RODZ_ZAD", "R_ZAD_BEST", "TYP_PG", "T_PG_BEST"};
    for (int i = 0; i < 4; ++i)
        if (name == QByteArrayView(names[i])) return i;
    return -1;
}

// Runs the recorded statements in `tra` into `x`.
inline void ReadPlanStatements(db::Connection::Impl& c, Firebird::ITransaction* tra, const std::vector<PlanStatement>& statements, PlanRead& x)
{
    QSet<int> seen;
    for (const PlanStatement& r : statements) {
        std::unique_ptr<BareStatement>& st = x.prepared[r.sql];
        if (!st) st = std::make_unique<BareStatement>(c, tra, r.sql);
        BareStatement& q = *st;
        q.bindAll(r.params);
        if (r.slot <= 0) {
            if (r.sql.contains(QLatin1String("ZADANIE_AND_PARENT"))) {
                q.fetch(tra, [&](const unsigned char* row) {
                    const int t = int(q.integer(row, 0));
                    if (!seen.contains(t)) {
                        seen.insert(t);
                        x.tasks.push_back(t);
                    }
                });
            } else if (r.sql.startsWith(QLatin1String("SELECT zk.IDD, zk.ID_ZF"))) {
                q.fetch(tra, [&](const unsigned char* row) { x.pairing[q.integer(row, 0)].push_back(q.integer(row, 1)); });
            } else if (r.sql.contains(QLatin1String("FROM PB_S_GRUPYZ"))) {
                q.fetch(tra, [&](const unsigned char* row) {
                    const QByteArrayView kod = q.text(row, 1);
                    x.groups.insert(int(q.integer(row, 0)), text::decodeWin1250(kod.data(), kod.size()));
                });
            } else {
                q.fetch(tra, [](const unsigned char*) {});
            }
            continue;
        }
        PlanRows& f = x.fetched.emplace_back();
        f.slot = r.slot;
        f.statement = &q;
        for (unsigned i = 0; i < q.outCount(); ++i)
            if (q.outType(i) == SQL_BLOB) f.blobColumns.push_back(i);
        const size_t length = q.outBuf.size();
        q.fetch(tra, [&](const unsigned char* row) {
            f.rows.insert(f.rows.end(), row, row + length);
            for (unsigned col : f.blobColumns) f.blobs.push_back(ReadBareBlob(q, tra, row, col));
        });
    }
    PlanPositionKinds(x);
}

// Calls row(rows, r, copySource) for each row of the dataset `def` as the file holds it, in file
// order: archived versions (STATUS 10) left out, a sourceless position first once per source of
// its financing rows (copySource: that source), then itself.
template <typename F>
void ForEachPlanFileRow(const PlanRead& x, const exchange::TPlanDatasetDef& def, F&& row)
{
    const std::vector<int> columns = PlanColumns(def);
    int status = -1, idd = -1, zrfin = -1;
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const QByteArrayView name(def.fields[i].name);
        if (name == QByteArrayView("STATUS")) status = columns[i];
        if (name == QByteArrayView("IDD")) idd = columns[i];
        if (name == QByteArrayView("ID_ZRFIN")) zrfin = columns[i];
    }
    for (const PlanRows& f : x.fetched) {
        if (f.slot != def.slot) continue;
        const BareStatement& q = *f.statement;
        for (size_t r = 0; r < f.count(); ++r) {
            const unsigned char* at = f.row(r);
            if (def.slot == exchange::kPlanVersions && status >= 0 && !q.isNull(at, unsigned(status)) && q.integer(at, unsigned(status)) == 10)
                continue;
            if (def.slot == exchange::kPlanPositions && zrfin >= 0 && idd >= 0 && q.integer(at, unsigned(zrfin)) == 0) {
                const auto sources = x.pairing.constFind(q.integer(at, unsigned(idd)));
                if (sources != x.pairing.cend())
                    for (qint64 zf : *sources) row(f, r, std::optional<qint64>(zf));
            }
            row(f, r, std::optional<qint64>());
        }
    }
}

}  // namespace tarvo::bench
