/*
 * Fills the in-memory positions and sources from the database. LoadPositions clears the old state
 * and then takes one of two paths: the unit's own stored positions with their sources and remarks,
 * or summary rows drawn from the organ's version. finishLoad then links the tables again, resets
 * the flags and builds the totals. On the stored path two cursors sorted by the same key are read
 * side by side, and each row read is also kept as stored values apart from the memory tables. For
 * a summary position the sources are rebuilt separately by loadSummarySources. loading_ and Busy
 * mute the tables' handlers meanwhile.
 */
#include "unit_budget/positions/PlanPositionEditor.h"
#include "unit_budget/positions/PlanPositionEditorInternal.h"

#include "unit_budget/plan/dtmBudzetJ.h"

#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <optional>
#include <span>

namespace tarvo::unit_budget {

// ---- loading ---------------------------------------------------------------------------------

void TPlanPositionEditor::wait(const QString& t)
{
    // The callback is optional; calling an unset one would throw. LoadPositions pairs this with
    // unwait on success and on failure alike.
    if (ShowWait) ShowWait(t);
}

void TPlanPositionEditor::unwait()
{
    if (HideWait) HideWait();
}

void TPlanPositionEditor::LoadPositions()
{
    // Set before anything else, so that the cancels below run their AfterCancel handlers without
    // touching the editing flags.
    Busy = true;
    wait(s("Wczytuję dane ..."));
    Loaded = false;
    LoadedVersionId = Facts.versionId;
    // The filter is decided anew at each load and never carried over from the one before.
    TaskFilterOn = false;
    if (Facts.page == TPositionPage::DochodyWydatki && Facts.taskViewOn) {
        TaskFilterOn = true;
        TaskFilterId = Facts.taskViewId;
    }
    // Needed before either loading path, as their queries and the choice to read sources at all
    // depend on it.
    CurrentFlow = FlowOf(Facts.page, Facts.flowChoice);
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    if (m.IsEditing()) m.Cancel();
    if (k.IsEditing()) k.Cancel();
    m.DisableControls();
    k.DisableControls();
    loading_ = true;
    try {
        m.EmptyTable();
        // The link to the current position is taken off so that sources of all positions can go in
        // together; finishLoad, or the error path, sets it again.
        k.SetMasterSource(nullptr, {}, {});
        k.EmptyTable();
        // Both belong to the rows just removed: shadows_ is keyed by their keys in memory, and
        // pending_ holds deletions that were never saved.
        shadows_.clear();
        pending_.clear();
        if (Facts.hasOwnVersions) loadOwn();
        else loadSummary();
    } catch (...) {
        // Link, controls, wait notice and flags are put back before the error goes on. Loaded
        // stays false, so the handlers do not take a half-filled table for a finished load.
        loading_ = false;
        k.SetMasterSource(&m, s("idd"), s("IDD"));
        k.EnableControls();
        m.EnableControls();
        unwait();
        Busy = false;
        throw;
    }
    loading_ = false;
    finishLoad();
}

void TPlanPositionEditor::loadOwn()
{
    auto& m = memBudzet_J_POZ;
    // In other flows no source cursor is opened, and every position gets an empty source list and
    // a sum of 0.
    const bool withSources = CurrentFlow == QLatin1String("W") || CurrentFlow == QLatin1String("D");

    // Remarks of the version: the position's by its key, a source's by the key and the source.
    QHash<int, QString> positionRemarks;
    QHash<QPair<int, int>, QString> sourceRemarks;
    // These three hold the rows as the database has them, apart from the memory tables. Rows left
    // out of memory by the task filter or as duplicates are still added here.
    data::LoadedRows::Renew(storedPositions_, conn_, Facts.positionTable, {s("IDD")}, positionColumns());
    data::LoadedRows::Renew(storedSources_, conn_, s("PB_ZADANIA_K"), {s("IDD"), s("ID_ZF")}, sourceColumns());
    data::LoadedRows::Renew(storedRemarks_, conn_, s("PB_UWAGI"), remarkKeys(), remarkColumns());
    {
        db::Statement r(conn_, s("SELECT IDD, ID_ZF, UWAGI, IDSPRAW, KOD FROM PB_UWAGI"
                                 " WHERE IDSPRAW = :IDSPRAW AND IDD IS NOT NULL AND ID_UCHWALY IS NULL"));
        r.bind(s("IDSPRAW"), Facts.versionId);
        r.execute();
        while (r.next()) {
            // Each value read once: the memory and the stored rows share it.
            const QVariant idd = r.value(0), idZf = r.value(1), remark = r.value(2);
            // A remark without ID_ZF belongs to the position. IDD 50 with a null ID_ZF is the
            // remark of position 50, and IDD 50 with ID_ZF 3 is that of its source 3.
            if (idZf.isNull()) positionRemarks.insert(idd.toInt(), text(remark));
            else sourceRemarks.insert({idd.toInt(), idZf.toInt()}, text(remark));
            // The third key cell is ID_UCHWALY, which the query's condition has already limited to
            // null.
            storedRemarks_->Add({idd, idZf, QVariant()}, {r.value(3), r.value(4), remark});
        }
    }

    // Sources of the flow's positions in the order of the positions' keys, read along with the
    // positions (both cursors run in the keys' order): each position's rows are the run of its key,
    // and no more than one run is held at a time.
    std::optional<db::Statement> z;
    if (withSources) {
        z.emplace(conn_, s("SELECT k.IDD, k.ID_ZF, k.ID_ZADANIA, k.ROKB, k.ROK, k.KWOTA, k.RODZAJ, k.LASTMODIFY,"
                           " k.LASTOPERMOD, k.ID_UCHWALY FROM PB_ZADANIA_K k JOIN ") +
                             Facts.positionTable +
                             s(" p ON p.IDD = k.IDD WHERE p.IDSPRAW = :IDSPRAW AND p.PRZEPLYW = :PRZEPLYW"
                               " ORDER BY k.IDD, k.ID_ZF"));
        z->bind(s("IDSPRAW"), Facts.versionId);
        z->bind(s("PRZEPLYW"), CurrentFlow);
        z->execute();
    }
    QVariant sv[10];      // the source row read last and not yet taken
    bool sourceWaits = false;
    // Reads one row ahead, since a run of sources is known to end only when a row with another key
    // turns up. Every source row must pass through here, because this is also where it enters
    // storedSources_.
    const auto nextSourceRow = [&] {
        sourceWaits = z && z->next();
        if (!sourceWaits) return;
        for (int i = 0; i < 10; ++i) sv[i] = z->value(i);
        // The first two cells are the key and the other eight the values, in the order of
        // sourceColumns(). A change to the query's column list has to be matched there.
        storedSources_->Add(data::Cells(sv, 2), data::Cells(sv + 2, 8));
    };
    nextSourceRow();
    std::vector<StoredSource> ownSources;

    // The columns after IDD follow positionColumns(), and the sort by IDD must agree with the
    // source query's, or the matching of runs below would lose sources.
    db::Statement p(conn_, s("SELECT IDD, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, ID_ZRFIN, ID_KONTR, STAT_KONTR FROM ") +
                               Facts.positionTable + s(" WHERE (IDSPRAW = :IDSPRAW) AND (PRZEPLYW = :PRZEPLYW) ORDER BY IDD"));
    p.bind(s("IDSPRAW"), Facts.versionId);
    p.bind(s("PRZEPLYW"), CurrentFlow);
    p.execute();

    DataSet* proposals = lookups_.qryZadaniaWn && lookups_.qryZadaniaWn->Active() ? lookups_.qryZadaniaWn : nullptr;
    // The sign of the key selects the proposal. Version 30 is looked up as 30 in mode 1 with the
    // request included, and as -30 in all other cases.
    const int proposalKey = Facts.mode == 1 && Facts.requestIncluded ? Facts.versionId : -Facts.versionId;
    // Column places are looked up once here rather than by name for every row.
    const auto at = [&m](const char* name) { return size_t(m.FieldByName(name).Index()); };
    const size_t iddAt = at("idd"), iddSrcAt = at("IDD_SRC"), postedAt = at("POSTED"), taskAt = at("ID_ZADANIA"), dzialAt = at("DZIAL"),
                 rozdzialAt = at("ROZDZIAL"), parAt = at("PAR"), par4At = at("PAR4"), zrFinAt = at("ID_ZRFIN"), kontrAt = at("ID_KONTR"),
                 statAt = at("STAT_KONTR"), remarkAt = at("UWAGI"), zhistAt = at("ID_ZHIST"), planAt = at("PLAN"),
                 plusAt = at("ZMIANA_P"), minusAt = at("ZMIANA_M"), sumAt = at("sZrFin");

    // The rows go into the memory tables in one go each, as a new row's Append and Post would
    // leave them while loading (its defaults set over by the stored values).
    data::MemTable::Fill positions(m), sources(kbmZadaniaK);
    std::vector<QVariant> row(size_t(m.FieldCount()));
    // Rows the memory table cannot hold twice (the database does not forbid them) are left out of
    // the load, and so out of the save, with one message.
    QSet<QString> keys;
    bool duplicates = false;
    QVariant v[10];
    while (p.next()) {
        for (int i = 0; i < 10; ++i) v[i] = p.value(i);
        const int idd = v[0].toInt();
        // Stored before the filter and duplicate tests below, so that a row skipped there is still
        // known as stored.
        storedPositions_->Add(data::Cells(v, 1), data::Cells(v + 1, 9));
        // This position's sources: those of keys before it belong to no position of the flow.
        ownSources.clear();
        while (sourceWaits && sv[0].toInt() < idd) nextSourceRow();
        // With positions 10 and 20 and sources keyed 10, 10, 20, the first pass takes two rows and
        // stops with the third waiting in sv, where the next pass finds it.
        while (sourceWaits && sv[0].toInt() == idd) {
            // The cells can be moved out because nextSourceRow refills sv at once or reports the
            // end. ID_UCHWALY, the tenth cell, is not passed on.
            ownSources.push_back({std::move(sv[1]), std::move(sv[2]), std::move(sv[3]), std::move(sv[4]), std::move(sv[5]),
                                  std::move(sv[6]), std::move(sv[7]), std::move(sv[8])});
            nextSourceRow();
        }
        const int task = v[1].isNull() ? 0 : v[1].toInt();
        // The filter is applied only after the position's sources were read, so the source cursor
        // stays in step when a position is skipped.
        if (TaskFilterOn && task != TaskFilterId) continue;
        QVariant zhist;
        if (proposals) zhist = proposals->Lookup(s("ID_ZADANIA;ID_UCHWALY"), {task, proposalKey}, s("ID_ZHIST"));
        const QString classification[4] = {text(v[2]), text(v[3]), text(v[4]), text(v[5])};
        QString key;
        key.reserve(64);
        for (const QString& part : {classification[0], classification[1], classification[2], classification[3], QString::number(task),
                                    zhist.toString(), text(v[7]), text(v[8])}) {
            key += part;
            // The separator keeps neighbouring parts apart: "1" and "23" would otherwise give the
            // same key as "12" and "3".
            key += QChar(0x1F);
        }
        if (keys.contains(key)) {
            duplicates = true;
            continue;
        }
        keys.insert(key);
        // Counted only for rows that are kept. The sources loaded below refer to this key, while
        // IDD_SRC leads back to the stored row.
        const int memIdd = ++RowCounter;
        row[iddAt] = memIdd;
        row[iddSrcAt] = idd;
        row[postedAt] = 0;
        row[taskAt] = task;
        row[dzialAt] = classification[0];
        row[rozdzialAt] = classification[1];
        row[parAt] = classification[2];
        row[par4At] = classification[3];
        row[zrFinAt] = v[7].isNull() ? 0 : v[7].toInt();
        row[kontrAt] = v[8].isNull() ? 0 : v[8].toInt();
        row[statAt] = text(v[9]);
        if (const auto remark = positionRemarks.constFind(idd); remark != positionRemarks.cend()) row[remarkAt] = *remark;
        if (!zhist.isNull()) row[zhistAt] = zhist;
        const TSplitAmount a = SplitAmount(Facts.changeLayout, ToCurrency(v[6]));
        row[planAt] = a.plan.toDouble();
        row[plusAt] = a.zmianaP.toDouble();
        row[minusAt] = a.zmianaM.toDouble();
        // The sources are loaded before their position is added because the position row carries
        // their sum.
        const Decimal sum = ownSources.empty() ? Decimal(0, kCurrencyScale)
                                               : LoadZrFin(sources, memIdd, idd, classification, ownSources, sourceRemarks);
        row[sumAt] = sum.toDouble();
        positions.Add(row);
    }
    // Sources of keys after the last position belong to none, but are stored rows all the same.
    while (sourceWaits) nextSourceRow();
    sources.End();
    positions.End();
    if (duplicates) ui::dialogs().error(kDuplicatePosition);
}

// The sources of the position being loaded (`memIdd` in memory, `idd` stored, not yet added),
// with their remarks; gives the sum of the rows that could be held. A row that cannot is reported
// and leaves the position's sources read-only, so that the save does not rewrite them without it.
Decimal TPlanPositionEditor::LoadZrFin(data::MemTable::Fill& fill, int memIdd, int idd, const QString (&classification)[4],
                                       std::span<const StoredSource> rows, const QHash<QPair<int, int>, QString>& sourceRemarks)
{
    // The field pointers and the row buffer are members, so they are reused from one position to
    // the next instead of being looked up and allocated again.
    const SourceFields& K = sourceFields_;
    std::vector<QVariant>& row = sourceRow_;
    row.resize(size_t(kbmZadaniaK.FieldCount()));
    const auto cell = [&row](const data::Field* f) -> QVariant& { return row[size_t(f->Index())]; };
    Decimal sum(0, kCurrencyScale);
    for (const StoredSource& src : rows) {
        // The try block covers a single source, so one that cannot be held does not stop the
        // others.
        try {
            cell(K.idd) = memIdd;
            cell(K.idZf) = src.idZf;
            cell(K.task) = src.idZadania;
            cell(K.rokb) = src.rokb;
            cell(K.rok) = src.rok;
            cell(K.kwota) = src.kwota;
            // Remarks are found by the stored key, although the row itself is tied to its position
            // by the key in memory.
            const auto sr = sourceRemarks.constFind({idd, src.idZf.toInt()});
            if (sr != sourceRemarks.cend()) cell(K.remark) = *sr;
            const Decimal kwota = ToCurrency(src.kwota);
            if (Facts.changeLayout) {
                const TSplitAmount c = SplitAmount(true, kwota);
                cell(K.plus) = c.zmianaP.toDouble();
                cell(K.minus) = c.zmianaM.toDouble();
                // The source's plan before the change, where the earlier plans have it.
                const QVariant before = previousSourcePlan(classification, src.idZadania.toInt(), src.idZf.toInt());
                // In the change layout KWOTA is the change, not the plan, so PLAN is filled only
                // from an earlier plan, where one is found.
                if (!before.isNull()) cell(K.plan) = ToCurrency(before).toDouble();
            } else {
                cell(K.plan) = kwota.toDouble();
            }
            cell(K.rodzaj) = src.rodzaj;
            cell(K.lastModify) = src.lastModify;
            cell(K.lastOper) = src.lastOper;
            fill.Add(row);
            // Added only after the row went in, so a failed source does not count in the sum.
            sum += kwota;
        } catch (const std::exception&) {
            // The buffer is shared by all rows; cells left from the failed one could otherwise
            // show up in the next.
            for (QVariant& c : row) c = QVariant();
            shadows_[memIdd].sourcesBroken = true;
            ui::dialogs().error(kSourceLoadFailed);
        }
    }
    return sum;
}

void TPlanPositionEditor::loadSummary()
{
    auto& m = memBudzet_J_POZ;
    // Without an organ version there is nothing to summarise, and the table stays empty.
    if (Facts.organVersionId == 0) return;
    db::Statement p(conn_, TdtmBudzetJ::organShareSql());
    p.bind(s("PRZEPLYW"), CurrentFlow);
    p.bind(s("ID_ORGAN"), Facts.organVersionId);
    p.bind(s("ID_JB"), Facts.unitId);
    p.execute();
    const auto F = [&m](const char* name) -> data::Field& { return m.FieldByName(name); };
    while (p.next()) {
        // The numbered columns depend on the select order of organShareSql, so a change there has
        // to be followed here.
        const int task = p.value(2).isNull() ? 0 : p.value(2).toInt();
        if (TaskFilterOn && task != TaskFilterId) continue;
        // These rows go through the normal Append and Post, so AfterInsert supplies idd and an
        // IDD_SRC of 0, while loading_ keeps the user checks out.
        m.Append();
        F("ID_ZADANIA").SetValue(task);
        F("DZIAL").SetValue(text(p.value(3)));
        F("ROZDZIAL").SetValue(text(p.value(4)));
        F("PAR").SetValue(text(p.value(5)));
        F("PAR4").SetValue(text(p.value(6)));
        const TSplitAmount a = SplitAmount(Facts.changeLayout, ToCurrency(p.value(7)));
        F("PLAN").SetValue(a.plan.toDouble());
        F("ZMIANA_P").SetValue(a.zmianaP.toDouble());
        F("ZMIANA_M").SetValue(a.zmianaM.toDouble());
        F("ID_ZRFIN").SetValue(p.value(9).isNull() ? 0 : p.value(9).toInt());
        F("ID_KONTR").SetValue(p.value(10).isNull() ? 0 : p.value(10).toInt());
        F("STAT_KONTR").SetValue(text(p.value(11)));
        m.Post();
    }
}

// The sources of a summary position: the adopted plans' sums per source, rebuilt each time.
void TPlanPositionEditor::loadSummarySources(int)
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    // The master link is taken off for the refill, which is why IDD is set by hand on each row
    // below.
    k.SetMasterSource(nullptr, {}, {});
    k.EmptyTable();
    // With no current position, or in a flow without sources, the table is left empty.
    if (m.IsEmpty() || !(CurrentFlow == QLatin1String("W") || CurrentFlow == QLatin1String("D"))) return;
    db::Statement q(conn_, s("select zadk.ID_ZF, sum(zadk.KWOTA) as KWOTA from PB_UCHWALY u join PB_BUDZET_J bj on"
                             " bj.ID_UCHWALY = u.ID_UCHWALY join PB_BUDZET_J_POZ bjpoz on bjpoz.IDSPRAW = bj.IDSPRAW join"
                             " PB_ZADANIA_K zadk on zadk.IDD = bjpoz.IDD and zadk.ID_ZADANIA = bjpoz.ID_ZADANIA where u.ROKB ="
                             " :ROKB and u.STATUS = :STAT_U and u.DATA_U <= :DATA_U and bj.STATUS = :STAT_U and bj.ID_JB ="
                             " :ID_JB and bjpoz.PRZEPLYW = :PRZEPLYW and bjpoz.DZIAL = :DZIAL and bjpoz.ROZDZIAL = :ROZDZIAL"
                             " and bjpoz.PAR = :PAR and bjpoz.PAR4 = :PAR4 and bjpoz.ID_ZADANIA = :ID_ZADANIA group by"
                             " zadk.ID_ZF"));
    q.bind(s("ROKB"), Facts.year);
    // One bound value serves both the resolution's and the unit budget's STATUS condition.
    q.bind(s("STAT_U"), 9);
    // A missing date is bound as null. In SQL no comparison with null is true, so no source is
    // then found.
    q.bind(s("DATA_U"), Facts.resolutionDate.isValid() ? QVariant(Facts.resolutionDate) : QVariant());
    q.bind(s("ID_JB"), Facts.unitId);
    q.bind(s("PRZEPLYW"), CurrentFlow);
    // The parameters bear the names of the position's fields, so one list serves both.
    for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "ID_ZADANIA"}) q.bind(s(f), m.FieldByName(f).Value());
    q.execute();
    const int idd = m.FieldByName("idd").AsInteger();
    const QVariant task = m.FieldByName("ID_ZADANIA").Value();
    // The flag is put back to its earlier value rather than to false, since an enclosing load may
    // already have set it.
    const bool wasLoading = loading_;
    // Without this the source table's guards would refuse the inserts where the unit has no
    // versions of its own.
    loading_ = true;
    while (q.next()) {
        try {
            k.Append();
            k.FieldByName("IDD").SetValue(idd);
            k.FieldByName("ID_ZF").SetValue(q.value(0));
            k.FieldByName("ID_ZADANIA").SetValue(task);
            k.FieldByName("ROKB").SetValue(Facts.year);
            k.FieldByName("ROK").SetValue(Facts.year);
            k.FieldByName("KWOTA").SetValue(q.value(1));
            // The sum stands as both amount and plan, with no changes. A sum of 500 thus gives
            // PlanNowy 500 + 0 - 0 = 500.
            k.FieldByName("PLAN").SetValue(q.value(1));
            k.FieldByName("ZMIANA_P").SetValue(0.0);
            k.FieldByName("ZMIANA_M").SetValue(0.0);
            k.FieldByName("RODZAJ").SetValue(s("P"));
            if (Facts.resolutionDataU.isValid()) k.FieldByName("DATA").SetValue(QDateTime(Facts.resolutionDataU, QTime(0, 0)));
            k.Post();
        } catch (const std::exception&) {
            // A row that fails is given up and its open insert cancelled, so that the next Append
            // does not meet an unfinished row.
            if (k.IsEditing()) k.Cancel();
        }
    }
    loading_ = wasLoading;
}

void TPlanPositionEditor::finishLoad()
{
    auto& m = memBudzet_J_POZ;
    auto& k = kbmZadaniaK;
    k.SetMasterSource(&m, s("idd"), s("IDD"));
    k.EnableControls();
    m.EnableControls();
    // Loaded is still false here, so the scroll handler does nothing, and the summary is refreshed
    // by an explicit call below.
    m.First();
    Modified = false;
    Loaded = true;
    RefreshZrFinSummary();
    unwait();
    // Busy is released only after the summary refresh, so handlers set off by that refresh stay
    // muted.
    Busy = false;
    EditIdle = true;
    // The totals are built in full once; afterwards posts and deletions adjust them by single
    // rows.
    ComputeColumnTotals();
    // Taken last, so that what the load and the summary refresh wrote to the source table already
    // lies behind the mark.
    sourcesMark_ = k.WriteMark();
}

}  // namespace tarvo::unit_budget
