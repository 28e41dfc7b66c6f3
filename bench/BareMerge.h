/*
 * Adds a request's positions and their financing sources to plan versions, or takes them out again
 * when the factor is negative. bareMerge first reads versions, positions and source rows into
 * memory and ties the source rows to positions by IDD. It then calls BareMerge::merge for each
 * pair of version and position, which updates, deletes or inserts the plan position and leaves its
 * sources to mergeSources. Rows travel as raw message blocks, so a row can be read only with the
 * offsets of the statement that fetched it.
 */
#pragma once
// The merge of a request into the unit's plan versions by bare client calls: the statements the
// merge rule prepares (their texts exported by the unit plan module), issued through the client's
// own message buffers. The yardstick of the benchmarks that include requests into plans.
#include "BareClient.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "unit_budget/requests/WnioskiMerge.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarvo::bench {

using namespace Firebird;

// The module's statement text with its named parameters as question marks, in their order.
inline QByteArray positional(const QString& sql)
{
    // A name that occurs twice gives two question marks, so callers bind by place. Only upper-case
    // names match: ":ID = 1" becomes "? = 1", while the colon in "12:30" stays.
    return QString(sql).replace(QRegularExpression(QStringLiteral(":[A-Z_][A-Z_0-9]*")), QStringLiteral("?")).toUtf8();
}

// Amounts are added and compared as whole ten-thousandths, so that a sum that cancels out is
// exactly zero. 12.34 becomes 123400, and the rounding removes the small error of the binary
// double.
inline std::int64_t units(double v) { return std::llround(v * 10000); }

struct BareMerge {
    db::Connection::Impl& c;
    ITransaction* tra;
    int user;
    BareStatement locate, sources, sourceUpdate, sourceDelete, sourceInsert, positionUpdate, positionDelete, positionInsert, carry,
        uncarry;
    const size_t posLength, srcLength;
    // The statements that read the request's rows, needed here for their column offsets. They
    // belong to the caller and must outlive this object.
    BareStatement& pos;
    BareStatement& src;

    // Prepares the ten statements once for the whole run. Members are set in the order of their
    // declaration, so the two lengths come from p and s: pos and src are not bound yet at that
    // point.
    BareMerge(db::Connection::Impl& conn, ITransaction* t, int u, BareStatement& p, BareStatement& s)
        : c(conn), tra(t), user(u),
          locate(conn, t, positional(unit_budget::kMergeLocateSql).constData()),
          sources(conn, t, positional(unit_budget::kMergeSourcesSql).constData()),
          sourceUpdate(conn, t, positional(unit_budget::kMergeSourceUpdateSql).constData()),
          sourceDelete(conn, t, positional(unit_budget::kMergeSourceDeleteSql).constData()),
          sourceInsert(conn, t, positional(unit_budget::kMergeSourceInsertSql).constData()),
          positionUpdate(conn, t, positional(unit_budget::kMergePositionUpdateSql).constData()),
          positionDelete(conn, t, positional(unit_budget::kMergePositionDeleteSql).constData()),
          positionInsert(conn, t, positional(unit_budget::kMergePositionInsertSql).constData()),
          carry(conn, t, positional(unit_budget::kMergeCarrySql).constData()),
          uncarry(conn, t, positional(unit_budget::kMergeUncarrySql).constData()),
          posLength(p.outBuf.size()), srcLength(s.outBuf.size()), pos(p), src(s)
    {
    }
    double posDouble(const unsigned char* row, unsigned col) { return *reinterpret_cast<const double*>(row + pos.outOffset(col)); }
    int posInt(const unsigned char* row, unsigned col) { return *reinterpret_cast<const int*>(row + pos.outOffset(col)); }
    void setTimestamp(BareStatement& s, unsigned i)
    {
        // A zero date and time with the null flag cleared: a real value that does not depend on
        // the clock.
        std::memset(&s.inBuf[s.inOffset(i)], 0, 8);
        std::memset(&s.inBuf[s.inNull(i)], 0, 2);
    }

    // Returns whether the plan position still has a source afterwards, which merge needs to choose
    // between update and delete.
    bool mergeSources(int planIdd, const unsigned char* q, const std::vector<const unsigned char*>& reqSources, int factor)
    {
        sources.setInt(0, posInt(q, 1));
        sources.setInt(1, planIdd);
        const size_t len = sources.outBuf.size();
        // The rows are copied out first, so the writes below start after the reading is over and
        // still have the old key values.
        std::vector<unsigned char> plan;
        sources.fetch(tra, [&](const unsigned char* row) { plan.insert(plan.end(), row, row + len); });
        const size_t count = plan.size() / len;
        // Deleted rows are only marked, which keeps row numbers and pointers valid; left counts
        // the sources that remain.
        std::vector<bool> gone(count, false);
        std::vector<std::int64_t> amount(count);
        for (size_t i = 0; i < count; ++i)
            amount[i] = units(*reinterpret_cast<const double*>(&plan[i * len] + sources.outOffset(3)));
        int left = int(count);
        for (const unsigned char* r : reqSources) {
            const int zf = *reinterpret_cast<const int*>(r + src.outOffset(1));
            const std::int64_t add = factor * units(*reinterpret_cast<const double*>(r + src.outOffset(5)));
            size_t found = count;
            // The match is on ID_ZF alone, and the first row not yet deleted wins. Without a match
            // found stays equal to count.
            for (size_t i = 0; i < count; ++i)
                if (!gone[i] && *reinterpret_cast<const int*>(&plan[i * len] + sources.outOffset(0)) == zf) {
                    found = i;
                    break;
                }
            if (found < count) {
                const unsigned char* row = &plan[found * len];
                // A plan amount of 100.00 and a request amount of 100.00 with factor -1 give
                // 1000000 - 1000000 = 0, and the row is deleted. With 40.00 the sum is 600000 and
                // the row is updated to 60.00.
                const std::int64_t sum = amount[found] + add;
                BareStatement& st = sum == 0 ? sourceDelete : sourceUpdate;
                // The update has amount, time and user ahead of its key and the delete has
                // nothing, so the same key starts at parameter 3 or 0.
                const unsigned base = sum == 0 ? 0 : 3;
                st.setInt(base, posInt(q, 1));
                st.setInt(base + 1, planIdd);
                // The key is taken from the plan row, since the request's row was compared by
                // ID_ZF only. Column 3, the amount, is left out of it.
                copyColumn(sources, row, 0, st, base + 2);
                copyColumn(sources, row, 1, st, base + 3);
                copyColumn(sources, row, 2, st, base + 4);
                copyColumn(sources, row, 4, st, base + 5);
                if (sum == 0) {
                    gone[found] = true;
                    --left;
                } else {
                    st.setDouble(0, double(sum) / 10000);
                    setTimestamp(st, 1);
                    st.setInt(2, user);
                    // A later request row for the same source must add to the new amount, not to
                    // the one read.
                    amount[found] = sum;
                }
                st.execute(tra);
            } else {
                sourceInsert.setInt(0, posInt(q, 1));
                // The insert wants ROKB, ROK and ID_ZF in this order, the reverse of the select.
                copyColumn(src, r, 3, sourceInsert, 1);
                copyColumn(src, r, 2, sourceInsert, 2);
                copyColumn(src, r, 1, sourceInsert, 3);
                copyColumn(src, r, 4, sourceInsert, 4);
                sourceInsert.setDouble(5, double(add) / 10000);
                setTimestamp(sourceInsert, 6);
                sourceInsert.setInt(7, planIdd);
                sourceInsert.setInt(8, user);
                sourceInsert.execute(tra);
                ++left;
            }
        }
        return left > 0;
    }

    void merge(int version, int factor, const unsigned char* q, const std::vector<const unsigned char*>& reqSources)
    {
        // The sign of the factor picks the statement. It runs before the lookup, so locate already
        // sees its effect.
        BareStatement& carried = factor < 0 ? uncarry : carry;
        carried.setInt(0, version);
        carried.setInt(1, posInt(q, 0));
        carried.execute(tra);
        locate.setInt(0, version);
        copyColumn(pos, q, 2, locate, 1);
        copyColumn(pos, q, 3, locate, 2);
        copyColumn(pos, q, 4, locate, 3);
        copyColumn(pos, q, 5, locate, 4);
        copyColumn(pos, q, 1, locate, 5);
        copyColumn(pos, q, 7, locate, 6);
        // Zero means that no plan position was found, because the callback then does not run.
        int idd = 0;
        std::int64_t current = 0;
        locate.fetch(tra, [&](const unsigned char*) {
            idd = locate.outInt(0);
            current = units(*reinterpret_cast<const double*>(&locate.outBuf[locate.outOffset(1)]));
        });
        const std::int64_t add = factor * units(posDouble(q, 6));
        if (idd) {
            // Sources go first, as their outcome decides the position's fate. A position of
            // 1000.00 less 1000.00 is deleted if no source is left, but is kept with amount 0
            // while one remains.
            const bool has = mergeSources(idd, q, reqSources, factor);
            const std::int64_t sum = current + add;
            if (!has && sum == 0) {
                positionDelete.setInt(0, idd);
                positionDelete.execute(tra);
                return;
            }
            positionUpdate.setDouble(0, double(sum) / 10000);
            positionUpdate.setInt(1, idd);
            positionUpdate.execute(tra);
            return;
        }
        positionInsert.setInt(0, version);
        // Parameter and column numbers agree here except for two: 0 takes the version in place of
        // the request's IDD, and 6 the amount times the factor.
        for (unsigned col = 1; col <= 5; ++col) copyColumn(pos, q, col, positionInsert, col);
        positionInsert.setDouble(6, double(add) / 10000);
        for (unsigned col = 7; col <= 10; ++col) copyColumn(pos, q, col, positionInsert, col);
        positionInsert.execute(tra);
        // The source rows need the new position's IDD, which the insert returns in its output, so
        // the position has to be written first.
        mergeSources(positionInsert.outInt(0), q, reqSources, factor);
    }
};

// The merge of the request's versions that are not archived into the unit's plan versions of the
// resolution (not archived either), by bare client calls, in the caller's transaction; `expected`
// positions are room made in advance.
inline void bareMerge(db::Connection::Impl& c, int request, int resolution, int factor, int user, int expected = 0)
{
    ITransaction* tra = c.requireTransaction();
    BareStatement jb(c, tra, "select ID_JB from PB_WNIOSKI where ID_WNIOSKU=?");
    jb.setInt(0, request);
    // Stays 0 when the request is not found, and the versions are then looked up for unit 0.
    int unit = 0;
    jb.fetch(tra, [&](const unsigned char*) { unit = jb.outInt(0); });
    BareStatement vers(c, tra, "select IDSPRAW from PB_BUDZET_J where ID_UCHWALY=? and ID_JB=? and STATUS<>? order by WERSJA");
    vers.setInt(0, resolution);
    vers.setInt(1, unit);
    vers.setInt(2, 10);
    std::vector<int> versions;
    vers.fetch(tra, [&](const unsigned char*) { versions.push_back(vers.outInt(0)); });

    BareStatement pos(c, tra,
                      "select p.IDD, p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.PRZEPLYW, p.ID_ZRFIN, p.ID_KONTR,"
                      " p.STAT_KONTR from PB_WNIOSEK_J_POZ p join PB_WNIOSEK_J w on p.IDSPRAW=w.IDSPRAW where w.STATUS<>10"
                      " and w.ID_UCHWALY=? and p.PRZEPLYW<>'Z' order by p.IDD");
    // Here ID_UCHWALY is matched with the request's number, while the plan query above matches its
    // column of that name with the resolution.
    pos.setInt(0, request);
    const size_t posLength = pos.outBuf.size();
    std::vector<unsigned char> positions;
    positions.reserve(posLength * size_t(expected));
    QHash<int, int> index;
    pos.fetch(tra, [&](const unsigned char* row) {
        // The block's size before the append gives the row's number: with two rows stored, the
        // third gets 2.
        index.insert(*reinterpret_cast<const int*>(row + pos.outOffset(0)), int(positions.size() / posLength));
        positions.insert(positions.end(), row, row + posLength);
    });
    BareStatement src(c, tra,
                      "select z.IDD, z.ID_ZF, z.ROK, z.ROKB, z.RODZAJ, z.KWOTA, z.ID_ZADANIA from PB_WNIOSEK_J_POZ p"
                      " join PB_WNIOSEK_J w on p.IDSPRAW=w.IDSPRAW join PB_ZADANIA_K z on z.IDD=p.IDD where w.STATUS<>10"
                      " and w.ID_UCHWALY=? and p.PRZEPLYW<>'Z' order by z.IDD, z.ID_ZF");
    src.setInt(0, request);
    const size_t srcLength = src.outBuf.size();
    std::vector<unsigned char> sourceRows;
    sourceRows.reserve(srcLength * size_t(expected) * 2);
    std::vector<int> owner;
    src.fetch(tra, [&](const unsigned char* row) {
        // An entry is added even for an unknown position, as -1, so that owner[i] stays in step
        // with source row i.
        owner.push_back(index.value(*reinterpret_cast<const int*>(row + src.outOffset(0)), -1));
        sourceRows.insert(sourceRows.end(), row, row + srcLength);
    });
    const size_t count = positions.size() / posLength;
    // Pointers are taken only now that sourceRows has stopped growing; a later append could move
    // the block and leave them dangling.
    std::vector<std::vector<const unsigned char*>> reqSources(count);
    for (size_t i = 0; i < owner.size(); ++i)
        if (owner[i] >= 0) reqSources[size_t(owner[i])].push_back(&sourceRows[i * srcLength]);

    BareMerge m(c, tra, user, pos, src);
    // Two versions and three positions make six merges over one set of prepared statements.
    for (const int v : versions)
        for (size_t i = 0; i < count; ++i) m.merge(v, factor, &positions[i * posLength], reqSources[i]);
}

}  // namespace tarvo::bench
