#include "platform/report/Report.h"
#include "platform/report/TextLayout.h"

#include <QRegularExpression>
#include "platform/data/DataSet.h"
#include "platform/data/NumberFormat.h"
#include "platform/data/PackedRows.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <deque>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace tarvo::report {

namespace {

// Stands for the page count until the last page is known.
const QString kTotalPagesMark = QStringLiteral("\uE000#\uE000");

QString rowKey(const QVariantList& values)
{
    QString k;
    for (const QVariant& v : values) {
        if (isNumber(v)) {
            const QVariant d = addNumbers(v, QVariant());
            k += QString::number(d.metaType() == QMetaType::fromType<Decimal>() ? d.value<Decimal>().toDouble() : d.toDouble(), 'g', 17);
        } else {
            k += v.toString();
        }
        k += QChar(0x1f);
    }
    return k;
}

}  // namespace

// Lays the template over the data, page by page.
class Engine final : public EvalContext {
public:
    Engine(Report& r) : r_(r), t_(r.tpl_), out_(r.prepared_)
    {
    }

    void run()
    {
        out_ = PreparedReport();
        out_.pages.setMemoryLimit(r_.pageMemoryLimit, r_.pageFolder);
        pageSize_ = t_.page.sizeMm();
        footerHeight_ = t_.pageFooter ? t_.pageFooter->height : 0;
        // Datasets return to where they were.
        std::vector<std::pair<data::DataSet*, int>> positions;
        // A dataset read forward (under any of its links) stays where its band left it: it cannot go back.
        QSet<data::DataSet*> forward;
        for (const QString& link : std::as_const(r_.forward_)) forward.insert(r_.dataSets_.value(link));
        for (data::DataSet* ds : std::as_const(r_.dataSets_))
            if (ds && ds->Active() && !forward.contains(ds)) positions.emplace_back(ds, ds->CurrentIndex());
        try {
            layout();
            out_.pages.finish(kTotalPagesMark, QString::number(out_.pages.size()));
        } catch (const ReportError& e) {
            restore(positions);
            // Errors of the expression language name the report too.
            if (e.text().startsWith(QStringLiteral("Wydruk \""))) throw;
            fail(e.text());
        } catch (...) {
            restore(positions);
            throw;
        }
        restore(positions);
    }

    // ---- EvalContext ----
    QVariant fieldValue(const ExprNode& n) override
    {
        data::DataSet* ds = fieldsDataSet(n);
        if (ds->IsEmpty()) return QVariant();
        return ds->FieldAt(n.cacheB).Value();
    }

    bool fieldReal(const ExprNode& n, double& out) override
    {
        data::DataSet* ds = fieldsDataSet(n);
        if (ds->IsEmpty()) return false;
        const data::Field& f = ds->FieldAt(n.cacheB);
        if (f.DataType() != data::FieldType::Float || f.Kind() != data::FieldKind::Data) return false;
        const data::DataSet::RowInPlace row = ds->InPlaceAt(ds->CurrentIndex());
        return row.packed && row.packed->realAt(row.at, n.cacheB, out);
    }

    QVariant variable(const ExprNode& n) override
    {
        const QString& key = n.key;
        if (key == QLatin1String("page")) return qint64(pageNo_);
        if (key == QLatin1String("totalpages")) return kTotalPagesMark;
        if (key == QLatin1String("line")) return qint64(lines_.empty() ? 0 : lines_.back());
        // Where a name is answered (a report variable, one the host registered, OnGetValue) is
        // looked for once and kept in the node until a variable is set or registered: a name
        // asked on every row goes straight to its answer.
        const bool notOurs = n.cacheStamp == r_.generation_ && n.cacheB == int(r_.variablesSet_);
        if (!notOurs) {
            auto it = r_.variables_.constFind(key);
            if (it != r_.variables_.cend()) return *it;
            auto fn = r_.variableFns_.constFind(key);
            n.cacheA = fn != r_.variableFns_.cend() ? const_cast<std::function<QVariant()>*>(&*fn) : nullptr;
            n.cacheStamp = r_.generation_;
            n.cacheB = int(r_.variablesSet_);
        }
        if (n.cacheA) return (*static_cast<const std::function<QVariant()>*>(n.cacheA))();
        QVariant v;
        if (r_.OnGetValue && r_.OnGetValue(n.name, v)) return v;
        return QVariant();
    }

    // The function a call names, found once: the functions stay while the report is prepared.
    const Report::Registered& registered(const ExprNode& n, const QString& upper)
    {
        if (n.cacheStamp != r_.generation_) {
            auto it = r_.functions_.constFind(upper);
            if (it == r_.functions_.cend()) fail(QStringLiteral("Nieznana funkcja \"%1\".").arg(n.name));
            n.cacheA = const_cast<Report::Registered*>(&*it);
            n.cacheStamp = r_.generation_;
        }
        return *static_cast<const Report::Registered*>(n.cacheA);
    }

    QVariant call(const ExprNode& n, const QString& upper, const QVariantList& args) override
    {
        const Report::Registered& f = registered(n, upper);
        if (f.fn) return f.fn(upper, args);
        if (r_.OnUserFunction) return r_.OnUserFunction(upper, args);
        return QVariant();
    }

    bool hasRealForm(const ExprNode& n) override { return bool(registered(n, n.key).real); }
    bool callReal(const ExprNode& n, const QVariantList& args, double& out) override { return registered(n, n.key).real(args, out); }

    quint64 steadyStamp() const override { return r_.generation_; }

    bool steadyVariable(const ExprNode& n) override
    {
        const QString& key = n.key;
        if (key == QLatin1String("page") || key == QLatin1String("totalpages") || key == QLatin1String("line")) return false;
        return r_.steadyVariables_.contains(key);
    }

    bool steadyFunction(const ExprNode& n) override
    {
        auto it = r_.functions_.constFind(n.key);
        return it != r_.functions_.cend() && it->steady;
    }

    QVariant aggregate(const ExprNode& n, const QString& upper) override
    {
        if (scopes_.empty() || !scopes_.back().ds) fail(QStringLiteral("funkcja %1 użyta poza danymi.").arg(upper));
        Scope& s = scopes_.back();
        if (s.forward)
            fail(QStringLiteral("funkcja %1 nie może liczyć wierszy zbioru danych \"%2\", który wydruk czyta raz, od początku do końca.")
                     .arg(upper, s.band->dataset));
        const bool count = upper == QLatin1String("COUNT");
        if (count ? n.args.size() > 1 : n.args.size() != 1)
            fail(QStringLiteral("funkcja %1 ma złą liczbę argumentów.").arg(upper));
        if (count && n.args.empty()) return qint64(s.end - s.begin);
        auto cached = s.cache.find(&n);
        if (cached != s.cache.end()) return cached->second;
        Accumulator acc{upper};
        accumulate(*s.band, s.ds, *s.rows, s.begin, s.end, *n.args[0], refsOf(*n.args[0]), acc);
        const QVariant result = acc.result();
        s.cache.emplace(&n, result);
        return result;
    }

private:
    struct Scope {
        const DataBand* band = nullptr;
        data::DataSet* ds = nullptr;
        const std::vector<int>* rows = nullptr;
        int begin = 0, end = 0;
        std::map<const ExprNode*, QVariant> cache;
        bool forward = false;  // over rows of a dataset read forward: no aggregates
    };
    struct OpenGroup {
        const GroupBand* group;
        const DataBand* band;
        data::DataSet* ds;
        const std::vector<int>* rows;
        int begin, end;
    };
    struct Evaluated {
        const ReportObject* obj;
        QString text;
        double height;
        QRectF geometry;  // where it stands in its band (side by side: moved and sized; moved down under a grown text)
        int font = -1;    // a text's font, smaller than its own when it did not fit
        bool wrap = false;
        bool pageCount = false;  // a text that holds the page-count placeholder
    };

    struct Accumulator {
        QString kind;
        QVariant acc;
        qint64 counted = 0;
        void add(const QVariant& v)
        {
            if (v.isNull()) return;
            ++counted;
            if (kind == QLatin1String("SUM") || kind == QLatin1String("AVG")) acc = addNumbers(acc, v);
            else if (kind == QLatin1String("MIN")) { if (acc.isNull() || compareVariants(v, acc) < 0) acc = v; }
            else if (kind == QLatin1String("MAX")) { if (acc.isNull() || compareVariants(v, acc) > 0) acc = v; }
        }
        QVariant result() const
        {
            if (kind == QLatin1String("COUNT")) return counted;
            if (kind == QLatin1String("AVG")) {
                if (counted == 0) return QVariant();
                const double sum = acc.metaType() == QMetaType::fromType<Decimal>() ? acc.value<Decimal>().toDouble() : acc.toDouble();
                return sum / double(counted);
            }
            if (kind == QLatin1String("SUM") && acc.isNull()) return qint64(0);
            return acc;
        }
    };

    // Link names (lower case) of the datasets an expression reads.
    const QSet<QString>& refsOf(const ExprNode& n)
    {
        auto it = refs_.find(&n);
        if (it != refs_.end()) return *it;
        QSet<QString> out;
        std::function<void(const ExprNode&)> walk = [&](const ExprNode& e) {
            if (e.kind == ExprNode::Field) out.insert(e.name.toLower());
            for (const auto& a : e.args) walk(*a);
        };
        walk(n);
        return *refs_.insert(&n, out);
    }

    static bool reads(const DataBand& band, const QSet<QString>& refs)
    {
        if (refs.contains(band.dataset.toLower())) return true;
        return std::any_of(band.details.begin(), band.details.end(), [&](const DataBand& c) { return reads(c, refs); });
    }

    // Feeds the rows [a, b) of a band to the accumulator; an expression that reads only nested
    // bands' datasets runs over their rows that belong to these rows.
    void accumulate(const DataBand& band, data::DataSet* ds, const std::vector<int>& rows, int a, int b, const ExprNode& e,
                    const QSet<QString>& refs, Accumulator& acc)
    {
        const bool here = refs.isEmpty() || refs.contains(band.dataset.toLower()) ||
                          std::none_of(band.details.begin(), band.details.end(), [&](const DataBand& c) { return reads(c, refs); });
        const int saved = ds->CurrentIndex();
        for (int i = a; i < b; ++i) {
            ds->MoveToIndex(rows[i]);
            if (here) {
                acc.add(evaluate(e, *this));
                continue;
            }
            for (const DataBand& child : band.details) {
                if (!reads(child, refs)) continue;
                data::DataSet* cds = dataSet(child.dataset);
                const std::vector<int> crows = detailRows(child, cds, ds);
                accumulate(child, cds, crows, 0, int(crows.size()), e, refs, acc);
            }
        }
        if (saved >= 0) ds->MoveToIndex(saved);
    }

    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("Wydruk \"%1\": %2").arg(r_.displayName_, what));
    }

    static void restore(const std::vector<std::pair<data::DataSet*, int>>& positions)
    {
        for (auto& [ds, idx] : positions)
            if (ds->Active() && idx >= 0 && idx < ds->RecordCount()) ds->MoveToIndex(idx);
    }

    // The dataset of a field the expression names, its field's number kept in the node.
    data::DataSet* fieldsDataSet(const ExprNode& n)
    {
        if (n.cacheStamp != r_.generation_) {
            data::DataSet* ds = dataSet(n.name);
            data::Field* f = ds->FindField(n.field);
            if (!f) fail(QStringLiteral("Zbiór danych \"%1\" nie ma pola \"%2\".").arg(n.name, n.field));
            n.cacheA = ds;
            n.cacheB = f->Index();
            n.cacheStamp = r_.generation_;
        }
        return static_cast<data::DataSet*>(n.cacheA);
    }

    data::DataSet* dataSet(const QString& name) const
    {
        data::DataSet* ds = r_.dataSets_.value(name.toLower());
        if (!ds) fail(QStringLiteral("nieznany zbiór danych \"%1\".").arg(name));
        if (!ds->Active()) fail(QStringLiteral("zbiór danych \"%1\" nie jest otwarty.").arg(name));
        return ds;
    }

    // ---- pages ----
    double bodyLimit() const { return pageSize_.height() - t_.page.margins.bottom() - footerHeight_; }

    void startPage()
    {
        PreparedPage p;
        p.sizeMm = pageSize_;
        p.orientation = t_.page.orientation;
        // Pages of a print hold about as many items as the page before: room for them at once
        // (the room of a page gone to the file, reused), and, while the pages stay in memory, no
        // room kept that a page did not fill.
        if (!out_.pages.empty()) {
            std::vector<PreparedItem>& last = out_.pages.last().items;
            if (!out_.pages.inFile() && last.capacity() > last.size() + last.size() / 8) last.shrink_to_fit();
            p.items = out_.pages.freeItems();
            p.items.reserve(last.size());
        }
        out_.pages.add(std::move(p));
        ++pageNo_;
        y_ = t_.page.margins.top();
        pageRows_.clear();
        pageScope_.end = 0;
        inHeader_ = true;
        if (pageNo_ == 1 && t_.reportTitle) place(*t_.reportTitle, &summaryScope_);
        if (t_.pageHeader) place(*t_.pageHeader, &pageScope_);
        if (t_.columnHeader) place(*t_.columnHeader, &pageScope_);
        for (const OpenGroup& g : openGroups_) {
            if (!g.group->repeatHeader || !g.group->header) continue;
            if (!g.rows) {
                // Read forward: the group's header again over the row that stands now, one of its rows.
                Scope s{g.band, g.ds, nullptr, 0, 0, {}, true};
                place(*g.group->header, &s);
                continue;
            }
            Scope s{g.band, g.ds, g.rows, g.begin, g.end, {}};
            const int saved = g.ds->CurrentIndex();
            g.ds->MoveToIndex((*g.rows)[g.begin]);
            place(*g.group->header, &s);
            g.ds->MoveToIndex(saved);
        }
        inHeader_ = false;
        bodyStart_ = y_;
    }

    void endPage()
    {
        if (!t_.pageFooter) return;
        y_ = bodyLimit();
        inHeader_ = true;
        place(*t_.pageFooter, &pageScope_);
        inHeader_ = false;
    }

    void newPage()
    {
        endPage();
        startPage();
    }

    void layout()
    {
        // Scopes of aggregates outside the data: title and summary over every row of the first
        // data band, page header and footer over the rows of the page.
        if (!t_.data.empty()) {
            data::DataSet* ds = dataSet(t_.data.front().dataset);
            if (forward(t_.data.front().dataset)) {
                // Read forward: the first row stands for the title, and neither scope counts rows.
                ds->First();
                summaryScope_ = Scope{&t_.data.front(), ds, nullptr, 0, 0, {}, true};
                pageScope_.forward = true;
            } else {
                allRows_.resize(ds->RecordCount());
                for (int i = 0; i < int(allRows_.size()); ++i) allRows_[i] = i;
                summaryScope_ = Scope{&t_.data.front(), ds, &allRows_, 0, int(allRows_.size()), {}};
            }
            pageScope_.band = &t_.data.front();
            pageScope_.ds = ds;
            pageScope_.rows = &pageRows_;
        }
        startPage();
        for (const DataBand& d : t_.data) {
            data::DataSet* ds = dataSet(d.dataset);
            if (forward(d.dataset)) {
                if (d.cross) fail(QStringLiteral("tabela krzyżowa nie może czytać zbioru danych \"%1\" raz, od początku do końca.").arg(d.dataset));
                printForward(d, ds);
                continue;
            }
            std::vector<int> rows(ds->RecordCount());
            for (int i = 0; i < int(rows.size()); ++i) rows[i] = i;
            if (d.cross) {
                printCross(d, ds, rows);
                continue;
            }
            // Page totals follow the first data band only.
            printData(d, ds, rows, &d == &t_.data.front());
        }
        if (t_.summary) place(*t_.summary, &summaryScope_);
        endPage();
    }

    // Rows of a nested band that belong to the enclosing band's current row.
    std::vector<int> detailRows(const DataBand& d, data::DataSet* ds, data::DataSet* master)
    {
        if (forward(d.dataset))
            fail(QStringLiteral("zbiór danych \"%1\", który wydruk czyta raz, od początku do końca, nie może być danymi zagnieżdżonymi.").arg(d.dataset));
        std::vector<int> rows;
        const int n = ds->RecordCount();
        if (d.masterFields.isEmpty()) {
            rows.resize(n);
            for (int i = 0; i < n; ++i) rows[i] = i;
            return rows;
        }
        QVariantList key;
        for (const QString& f : d.masterFields) {
            data::Field* mf = master->FindField(f);
            if (!mf) fail(QStringLiteral("zbiór danych \"%1\" nie ma pola \"%2\".").arg(master->Name, f));
            key << mf->Value();
        }
        std::vector<int> fieldIdx;
        for (const QString& f : d.detailFields) {
            data::Field* df = ds->FindField(f);
            if (!df) fail(QStringLiteral("zbiór danych \"%1\" nie ma pola \"%2\".").arg(d.dataset, f));
            fieldIdx.push_back(df->Index());
        }
        auto valuesAt = [&](int row) {
            QVariantList v;
            for (int idx : fieldIdx) v << ds->ValueAt(row, idx);
            return v;
        };
        if (ds->MasterSource()) {  // rows change with another master: no index to keep
            const QString k = rowKey(key);
            for (int i = 0; i < n; ++i)
                if (rowKey(valuesAt(i)) == k) rows.push_back(i);
            return rows;
        }
        auto& index = detailIndex_[&d];
        if (!index.built) {
            for (int i = 0; i < n; ++i) index.rows[rowKey(valuesAt(i))].push_back(i);
            index.built = true;
        }
        auto it = index.rows.constFind(rowKey(key));
        return it == index.rows.cend() ? rows : *it;
    }

    void printData(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows, bool pageRows)
    {
        if (rows.empty()) return;
        scopes_.push_back(Scope{&d, ds, &rows, 0, int(rows.size()), {}});
        lines_.push_back(0);
        ds->MoveToIndex(rows.front());
        if (d.header) {
            keepWithFirstRow(d, 0, true);
            place(*d.header, &scopes_.back());
        }
        printGroups(d, ds, rows, 0, 0, int(rows.size()), pageRows);
        ds->MoveToIndex(rows.back());
        if (d.footer) {
            Scope all{&d, ds, &rows, 0, int(rows.size()), {}};
            place(*d.footer, &all);
        }
        lines_.pop_back();
        scopes_.pop_back();
    }

    void printGroups(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows, size_t level, int a, int b, bool pageRows)
    {
        if (level == d.groups.size()) {
            for (int i = a; i < b; ++i) printRow(d, ds, rows, i, pageRows);
            return;
        }
        const GroupBand& g = d.groups[level];
        // Group values of the range first, so that each group knows its end before its header
        // prints (its totals are then available in the header).
        std::vector<QVariant> keys(b - a);
        if (const ExprNode* condition = groupCondition(g))
            for (int i = a; i < b; ++i) {
                ds->MoveToIndex(rows[i]);
                keys[i - a] = evaluate(*condition, *this);
            }
        int i = a;
        while (i < b) {
            int j = i + 1;
            while (j < b && compareVariants(keys[j - a], keys[i - a]) == 0) ++j;
            if (g.newPage && y_ > bodyStart_ + 1e-6) newPage();
            keepWithFirstRow(d, level, false);
            ds->MoveToIndex(rows[i]);
            scopes_.push_back(Scope{&d, ds, &rows, i, j, {}});
            if (g.header) place(*g.header, &scopes_.back());
            openGroups_.push_back(OpenGroup{&g, &d, ds, &rows, i, j});
            printGroups(d, ds, rows, level + 1, i, j, pageRows);
            openGroups_.pop_back();
            ds->MoveToIndex(rows[j - 1]);
            if (g.footer) place(*g.footer, &scopes_.back());
            scopes_.pop_back();
            i = j;
        }
    }

    bool forward(const QString& link) const { return r_.forward_.contains(link.toLower()); }

    // A band over a dataset read once, forward: a group ends where the next row's group values
    // differ (one row looked ahead; the dataset steps back that one row for the footers of the
    // groups that end). The pages are those of the walk over the rows in memory; aggregates over
    // the rows are refused.
    void printForward(const DataBand& d, data::DataSet* ds)
    {
        ds->First();
        if (ds->IsEmpty()) return;
        scopes_.push_back(Scope{&d, ds, nullptr, 0, 0, {}, true});
        lines_.push_back(0);
        if (d.header) {
            keepWithFirstRow(d, 0, true);
            place(*d.header, &scopes_.back());
        }
        const size_t levels = d.groups.size();
        auto groupValues = [&](std::vector<QVariant>& values) {
            values.assign(levels, QVariant());
            for (size_t k = 0; k < levels; ++k)
                if (const ExprNode* condition = groupCondition(d.groups[k])) values[k] = evaluate(*condition, *this);
        };
        auto open = [&](size_t from) {
            for (size_t k = from; k < levels; ++k) {
                const GroupBand& g = d.groups[k];
                if (g.newPage && y_ > bodyStart_ + 1e-6) newPage();
                keepWithFirstRow(d, k, false);
                scopes_.push_back(Scope{&d, ds, nullptr, 0, 0, {}, true});
                if (g.header) place(*g.header, &scopes_.back());
                openGroups_.push_back(OpenGroup{&g, &d, ds, nullptr, 0, 0});
            }
        };
        auto close = [&](size_t downTo) {
            for (size_t k = levels; k-- > downTo;) {
                openGroups_.pop_back();
                if (d.groups[k].footer) place(*d.groups[k].footer, &scopes_.back());
                scopes_.pop_back();
            }
        };
        // A level whose condition reads only fields of the band's own rows (with literals,
        // operators and IIF) keeps its value on a row whose fields hold what the row before held,
        // told in place without the condition worked out again.
        std::vector<std::vector<int>> ownFields(levels);
        std::vector<bool> own(levels, false);
        for (size_t k = 0; k < levels; ++k)
            if (const ExprNode* condition = groupCondition(d.groups[k])) own[k] = readsOnlyRowFields(*condition, ds, ownFields[k]);
        // Texts compare by their numbers in the column first (a text held once has one number).
        auto sameAsBefore = [](const data::DataSet::RowInPlace& a, const data::DataSet::RowInPlace& b, const std::vector<int>& fields) {
            if (!a.packed || a.packed != b.packed) return false;
            for (int f : fields) {
                int x = 0, y = 0;
                if (a.packed->wholeAt(a.at, f, x) && b.packed->wholeAt(b.at, f, y)) {
                    if (x != y) return false;
                    continue;
                }
                std::uint32_t m = 0, n = 0;
                if (a.packed->textNumberAt(a.at, f, m) && b.packed->textNumberAt(b.at, f, n) && m == n && m != 0) continue;
                const QString* s = a.packed->textAt(a.at, f);
                const QString* t = b.packed->textAt(b.at, f);
                if (!s || !t || s->isNull() || t->isNull() || *s != *t) return false;
            }
            return true;
        };
        // A level whose condition is one field alone changes where that field's cell is told in
        // place to differ from the row before's: two whole numbers or two texts (not null) that
        // differ compare as different values too. Its value is then not worked out; it is worked
        // out for the row before only if a later row cannot be told in place.
        std::vector<int> singleField(levels, -1);
        for (size_t k = 0; k < levels; ++k)
            if (const ExprNode* condition = groupCondition(d.groups[k]); own[k] && condition->kind == ExprNode::Field && ownFields[k].size() == 1)
                singleField[k] = ownFields[k].front();
        auto differs = [](const data::DataSet::RowInPlace& a, const data::DataSet::RowInPlace& b, int f) {
            if (!a.packed || !b.packed) return false;
            int x = 0, y = 0;
            if (a.packed->wholeAt(a.at, f, x) && b.packed->wholeAt(b.at, f, y)) return x != y;
            const QString* s = a.packed->textAt(a.at, f);
            const QString* t = b.packed->textAt(b.at, f);
            return s && t && !s->isNull() && !t->isNull() && *s != *t;
        };
        std::vector<QVariant> values, next;
        std::vector<char> kept(levels);     // a level's value known to be the row before's
        std::vector<char> changed(levels);  // a level's value known to differ from the row before's
        std::vector<char> unknown(levels);  // a level's value not worked out (its row's is in `values`' place)
        auto nextGroupValues = [&](int before) {
            next.resize(levels);
            const data::DataSet::RowInPlace was = ds->InPlaceAt(before), now = ds->InPlaceAt(ds->CurrentIndex());
            for (size_t k = 0; k < levels; ++k) {
                const ExprNode* condition = groupCondition(d.groups[k]);
                kept[k] = !condition || (own[k] && sameAsBefore(was, now, ownFields[k]));
                changed[k] = !kept[k] && singleField[k] >= 0 && differs(was, now, singleField[k]);
                if (!condition) {
                    next[k] = QVariant();
                } else if (kept[k]) {
                    if (unknown[k]) continue;  // still the value of a row not worked out
                    next[k] = values[k];
                } else if (changed[k]) {
                    unknown[k] = true;
                } else {
                    if (unknown[k]) {
                        // The row before's value, for the comparison below.
                        ds->Prior();
                        values[k] = evaluate(*condition, *this);
                        ds->Next();
                        unknown[k] = false;
                    }
                    next[k] = evaluate(*condition, *this);
                }
            }
        };
        groupValues(values);
        open(0);
        std::vector<int> self(1);
        for (;;) {
            ++lines_.back();
            self[0] = ds->CurrentIndex();
            Scope row{&d, ds, &self, 0, 1, {}};  // aggregates of a row run over its own details
            place(d.row, &row);
            for (const DataBand& child : d.details) {
                data::DataSet* cds = dataSet(child.dataset);
                const std::vector<int> rows = detailRows(child, cds, ds);
                printData(child, cds, rows, false);
            }
            ds->Next();
            if (ds->Eof()) break;
            nextGroupValues(self[0]);
            size_t k = 0;
            while (k < levels && (kept[k] || (!changed[k] && compareVariants(next[k], values[k]) == 0))) ++k;
            if (k == levels) continue;
            ds->Prior();
            close(k);
            ds->Next();
            values.swap(next);
            open(k);
        }
        close(0);
        if (d.footer) place(*d.footer, &scopes_.back());
        lines_.pop_back();
        scopes_.pop_back();
    }

    // Whether an expression reads nothing but data fields of `ds` (kept in `fields`), literals,
    // operators and IIF: its value then follows those fields alone.
    bool readsOnlyRowFields(const ExprNode& n, data::DataSet* ds, std::vector<int>& fields) const
    {
        switch (n.kind) {
        case ExprNode::Literal:
            return true;
        case ExprNode::Field: {
            if (r_.dataSets_.value(n.name.toLower()) != ds) return false;
            const data::Field* f = ds->FindField(n.field);
            if (!f || f->Kind() != data::FieldKind::Data) return false;
            fields.push_back(f->Index());
            return true;
        }
        case ExprNode::Variable:
            return false;
        case ExprNode::Call:
            if (n.key != QLatin1String("IIF")) return false;
            break;
        case ExprNode::Unary:
        case ExprNode::Binary:
            break;
        }
        for (const auto& a : n.args)
            if (!readsOnlyRowFields(*a, ds, fields)) return false;
        return true;
    }

    // Headers do not stay alone at the foot of a page: they start a page unless the headers of
    // the groups from `level` inward and the first row fit below them.
    void keepWithFirstRow(const DataBand& d, size_t level, bool dataHeader)
    {
        double need = d.row.height + (dataHeader && d.header ? d.header->height : 0);
        for (size_t k = level; k < d.groups.size(); ++k)
            if (d.groups[k].header) need += d.groups[k].header->height;
        if (y_ + need > bodyLimit() + 1e-6 && y_ > bodyStart_ + 1e-6) newPage();
    }

    void printRow(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows, int i, bool pageRows)
    {
        const int row = rows[i];
        ds->MoveToIndex(row);
        ++lines_.back();
        // Aggregates in a row band run over this row: over its details when they name them.
        Scope self{&d, ds, &rows, i, i + 1, {}};
        place(d.row, &self);
        if (pageRows) {
            pageRows_.push_back(row);
            pageScope_.end = int(pageRows_.size());
        }
        for (const DataBand& child : d.details) {
            data::DataSet* cds = dataSet(child.dataset);
            const std::vector<int> rows = detailRows(child, cds, ds);
            printData(child, cds, rows, false);
            ds->MoveToIndex(row);
        }
    }

    // ---- cross tables ----
    void printCross(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows)
    {
        const CrossTab& x = *d.cross;
        if (x.visible) {
            if (!rows.empty()) ds->MoveToIndex(rows.front());
            if (!toBool(evaluate(*x.visible, *this))) return;
        }
        if (x.newPage && y_ > bodyStart_ + 1e-6) newPage();
        scopes_.push_back(Scope{&d, ds, &rows, 0, int(rows.size()), {}});
        struct Pop {
            std::vector<Scope>& s;
            ~Pop() { s.pop_back(); }
        } pop{scopes_};
        if (x.header) place(*x.header, &scopes_.back());
        if (rows.empty()) return;

        // The cells' look, evaluated once.
        ReportObject proto;
        proto.frame = ReportObject::FrameAll;
        proto.wrap = true;
        if (x.fontSize) {
            if (!rows.empty()) ds->MoveToIndex(rows.front());
            proto.fontSize = std::clamp(evaluate(*x.fontSize, *this).toDouble(), 1.0, 200.0);
        }
        if (x.format) proto.format = evaluate(*x.format, *this).toString();
        ReportObject bold = proto;
        bold.bold = true;

        // Lines and columns in the order they first appear; a cell adds up the rows that meet in it.
        const int nc = int(x.cells.size());
        const int nf = int(x.rowFields.size());
        QStringList lineKeys, columnKeys;
        QHash<QString, int> lineIndex, columnIndex;
        std::vector<std::vector<QVariant>> values;  // [line][column * nc + cell]
        std::vector<QStringList> lineFields;        // [line][field]: the further title columns
        std::vector<bool> lineBold;
        for (int r : rows) {
            ds->MoveToIndex(r);
            const QString title = formatValue(evaluate(*x.row, *this), proto);
            const QString lk = x.rowKey ? formatValue(evaluate(*x.rowKey, *this), ReportObject()) : title;
            const QString ck = formatValue(evaluate(*x.column, *this), ReportObject());
            auto li = lineIndex.constFind(lk);
            if (li == lineIndex.cend()) {
                li = lineIndex.insert(lk, int(lineKeys.size()));
                lineKeys << title;
                values.emplace_back(size_t(columnKeys.size() * nc));
                QStringList fields;
                for (const CrossRowField& f : x.rowFields) fields << formatValue(evaluate(*f.value, *this), proto);
                lineFields.push_back(fields);
                lineBold.push_back(x.rowBold && toBool(evaluate(*x.rowBold, *this)));
            }
            auto ci = columnIndex.constFind(ck);
            if (ci == columnIndex.cend()) {
                ci = columnIndex.insert(ck, int(columnKeys.size()));
                columnKeys << ck;
                for (auto& line : values) line.resize(size_t(columnKeys.size() * nc));
            }
            std::vector<QVariant>& line = values[size_t(*li)];
            for (int k = 0; k < nc; ++k) {
                const QVariant v = evaluate(*x.cells[size_t(k)].value, *this);
                QVariant& cell = line[size_t(*ci * nc + k)];
                cell = cell.isNull() ? v : addNumbers(cell, v);
            }
        }
        if (x.sortColumns) {
            // Titles that are numbers (years) compare as numbers, others as texts.
            std::vector<int> order(size_t(columnKeys.size()));
            for (int c = 0; c < int(order.size()); ++c) order[size_t(c)] = c;
            const auto before = [&](int a, int b) {
                bool na = false, nb = false;
                const double da = columnKeys[a].toDouble(&na), db = columnKeys[b].toDouble(&nb);
                if (na && nb) return da < db;
                if (na != nb) return na;
                return columnKeys[a].compare(columnKeys[b]) < 0;
            };
            std::stable_sort(order.begin(), order.end(), before);
            QStringList sortedKeys;
            for (int c : order) sortedKeys << columnKeys[c];
            for (auto& line : values) {
                std::vector<QVariant> sorted(line.size());
                for (size_t c = 0; c < order.size(); ++c)
                    for (int k = 0; k < nc; ++k) sorted[c * size_t(nc) + size_t(k)] = line[size_t(order[c] * nc + k)];
                line = std::move(sorted);
            }
            columnKeys = sortedKeys;
        }
        const int dataColumns = int(columnKeys.size());
        if (x.rowTotals) {
            columnKeys << QStringLiteral("Razem");
            for (auto& line : values) {
                line.resize(size_t(columnKeys.size() * nc));
                for (int k = 0; k < nc; ++k) {
                    QVariant sum;
                    for (int c = 0; c < dataColumns; ++c) sum = addNumbers(sum, line[size_t(c * nc + k)]);
                    line[size_t(dataColumns * nc + k)] = sum;
                }
            }
        }
        if (x.columnTotals) {
            std::vector<QVariant> total(size_t(columnKeys.size() * nc));
            for (const auto& line : values)
                for (size_t i = 0; i < total.size(); ++i) total[i] = addNumbers(total[i], line[i]);
            lineKeys << QStringLiteral("Razem");
            values.push_back(std::move(total));
            lineFields.emplace_back();
            for (int f = 0; f < nf; ++f) lineFields.back() << QString();
            lineBold.push_back(true);
        }
        // The row title and the further title columns, on every page.
        double titlesWidth = x.rowWidth;
        for (const CrossRowField& f : x.rowFields) titlesWidth += f.width;

        // Columns per page, the row titles taking their width on every page.
        const double usable = pageSize_.width() - t_.page.margins.left() - t_.page.margins.right() - titlesWidth;
        const int perPage = std::max(1, int(usable / (x.columnWidth * nc) + 1e-6));
        const int titleFont = fontFor(proto), boldFont = fontFor(bold);
        struct CellFit {
            int font;
            bool wrap;
        };
        const auto cell = [&](double left, double width, double height, const QString& text, Qt::Alignment align, CellFit f) {
            PreparedItem it;
            it.kind = PreparedItem::Text;
            it.rect = QRectF(t_.page.margins.left() + left, y_, width, height);
            it.font = f.font;
            it.align = align | Qt::AlignVCenter;
            it.wrap = f.wrap;
            it.frame = ReportObject::FrameAll;
            it.lineWidth = float(proto.lineWidth);
            it.color = QColor(Qt::black);
            it.text = text;
            out_.pages.last().items.push_back(std::move(it));
        };
        // A cell value held as text that is a plain number takes the number picture too.
        const auto cellText = [&proto, this](const QVariant& v) {
            if (!proto.format.isEmpty() && v.typeId() == QMetaType::QString) {
                static const QRegularExpression plain(QStringLiteral("^\\s*-?[0-9]+([.,][0-9]+)?\\s*$"));
                if (plain.match(v.toString()).hasMatch())
                    if (const auto d = Decimal::parse(v.toString(), 4)) return data::formatNumber(*d, proto.format);
            }
            return formatValue(v, proto);
        };
        // Every cell set into its box as a text is (titles wrap, figures print smaller when they do
        // not fit); a line is as tall as its tallest cell needs, the same on every page of columns,
        // and so is each line of column titles.
        const double padded = setter_.lineHeight(out_.fonts[size_t(titleFont)]) + 1.0;
        const auto fitCell = [&](const QString& text, double width, int font, bool wrap, double& height) {
            const Fitted f = fit(font, width, 0, wrap, text);
            if (f.height > 0) height = std::max(height, f.height + 0.5);
            return CellFit{f.font, f.wrap};
        };
        const int dataColumnsShown = int(columnKeys.size());
        std::vector<double> lineHeights(size_t(lineKeys.size()), std::max(x.height, padded));
        std::vector<std::vector<CellFit>> titleFits(size_t(lineKeys.size())), valueFits(size_t(lineKeys.size()));
        std::vector<std::vector<QString>> valueTexts(size_t(lineKeys.size()));
        for (int l = 0; l < int(lineKeys.size()); ++l) {
            const bool totals = lineBold[size_t(l)];
            double& h = lineHeights[size_t(l)];
            auto& titles = titleFits[size_t(l)];
            titles.push_back(fitCell(lineKeys[l], x.rowWidth, totals ? boldFont : titleFont, true, h));
            // A figure among the title columns keeps to one line, as the cells' figures do.
            for (int f = 0; f < nf; ++f) {
                const QString& text = lineFields[size_t(l)][f];
                titles.push_back(fitCell(text, x.rowFields[size_t(f)].width, totals ? boldFont : titleFont, !isFigure(text), h));
            }
            auto& texts = valueTexts[size_t(l)];
            auto& fits = valueFits[size_t(l)];
            for (int c = 0; c < dataColumnsShown; ++c)
                for (int k = 0; k < nc; ++k) {
                    const bool total = totals || (x.rowTotals && c == dataColumnsShown - 1);
                    texts.push_back(cellText(values[size_t(l)][size_t(c * nc + k)]));
                    fits.push_back(fitCell(texts.back(), x.columnWidth, total ? boldFont : titleFont, false, h));
                }
        }
        // Column titles: the first line holds the columns' keys, the second (with several values a
        // column) their values' titles; the row caption and the title columns span both.
        double keysHeight = x.headerHeight, titlesHeight = nc > 1 ? x.headerHeight : 0, spanHeight = 0;
        const CellFit captionFit = fitCell(x.rowCaption, x.rowWidth, boldFont, true, spanHeight);
        std::vector<CellFit> fieldTitleFits, keyFits, subTitleFits;
        for (const CrossRowField& f : x.rowFields) fieldTitleFits.push_back(fitCell(f.title, f.width, boldFont, true, spanHeight));
        for (const QString& key : columnKeys) keyFits.push_back(fitCell(key, nc * x.columnWidth, boldFont, true, keysHeight));
        if (nc > 1)
            for (const CrossCell& c : x.cells) subTitleFits.push_back(fitCell(c.title, x.columnWidth, boldFont, true, titlesHeight));
        if (spanHeight > keysHeight + titlesHeight) {
            if (nc > 1) titlesHeight = spanHeight - keysHeight;
            else keysHeight = spanHeight;
        }
        const double headerHeight = keysHeight + titlesHeight;
        for (int from = 0; from < int(columnKeys.size()); from += perPage) {
            const int to = std::min(int(columnKeys.size()), from + perPage);
            if (from > 0) newPage();
            const auto header = [&] {
                if (y_ + headerHeight > bodyLimit() + 1e-6 && y_ > bodyStart_ + 1e-6) newPage();
                cell(0, x.rowWidth, headerHeight, x.rowCaption, Qt::AlignLeft, captionFit);
                double fieldLeft = x.rowWidth;
                for (int f = 0; f < nf; ++f) {
                    cell(fieldLeft, x.rowFields[size_t(f)].width, headerHeight, x.rowFields[size_t(f)].title, Qt::AlignHCenter,
                         fieldTitleFits[size_t(f)]);
                    fieldLeft += x.rowFields[size_t(f)].width;
                }
                for (int c = from; c < to; ++c) {
                    const double left = titlesWidth + (c - from) * nc * x.columnWidth;
                    cell(left, nc * x.columnWidth, keysHeight, columnKeys[c], Qt::AlignHCenter, keyFits[size_t(c)]);
                    if (nc > 1)
                        for (int k = 0; k < nc; ++k) {
                            y_ += keysHeight;
                            cell(left + k * x.columnWidth, x.columnWidth, titlesHeight, x.cells[size_t(k)].title, Qt::AlignHCenter,
                                 subTitleFits[size_t(k)]);
                            y_ -= keysHeight;
                        }
                }
                y_ += headerHeight;
            };
            header();
            for (int l = 0; l < int(lineKeys.size()); ++l) {
                const double h = lineHeights[size_t(l)];
                if (y_ + h > bodyLimit() + 1e-6 && y_ > bodyStart_ + 1e-6) {
                    newPage();
                    header();
                }
                const auto& titles = titleFits[size_t(l)];
                cell(0, x.rowWidth, h, lineKeys[l], Qt::AlignLeft, titles[0]);
                double fieldLeft = x.rowWidth;
                for (int f = 0; f < nf; ++f) {
                    const QString& text = lineFields[size_t(l)][f];
                    cell(fieldLeft, x.rowFields[size_t(f)].width, h, text, isFigure(text) ? Qt::AlignRight : Qt::AlignLeft,
                         titles[size_t(f) + 1]);
                    fieldLeft += x.rowFields[size_t(f)].width;
                }
                for (int c = from; c < to; ++c)
                    for (int k = 0; k < nc; ++k) {
                        const double left = titlesWidth + ((c - from) * nc + k) * x.columnWidth;
                        const size_t at = size_t(c * nc + k);
                        cell(left, x.columnWidth, h, valueTexts[size_t(l)][at], Qt::AlignRight, valueFits[size_t(l)][at]);
                    }
                y_ += h;
            }
        }
    }

    // A number as a picture prints it ("1 234,50", "-7").
    static bool isFigure(const QString& text)
    {
        static const QRegularExpression number(QStringLiteral("^-?[0-9 \u00A0\u202F]+([.,][0-9]+)?$"));
        return number.match(text).hasMatch();
    }

    // ---- bands ----
    void place(const Band& band, Scope* scope)
    {
        const bool pushed = scope && (scopes_.empty() || &scopes_.back() != scope);
        if (pushed) scopes_.push_back(Scope{scope->band, scope->ds, scope->rows, scope->begin, scope->end, {}, scope->forward});
        struct Pop {
            std::vector<Scope>& s;
            bool on;
            ~Pop() { if (on) s.pop_back(); }
        } pop{scopes_, pushed};
        if (band.visible && !toBool(evaluate(*band.visible, *this))) return;
        // The band's objects in a list kept for each depth of bands placed within bands (a new
        // page places its headers while the band that started it waits): no new list per band.
        if (evaluated_.size() <= placing_) evaluated_.emplace_back();
        std::vector<Evaluated>& ev = evaluated_[placing_];
        ++placing_;
        struct Depth {
            size_t& d;
            ~Depth() { --d; }
        } depth{placing_};
        double h = 0;
        evaluateBand(band, h, ev);
        if (!inHeader_ && y_ + h > bodyLimit() + 1e-6 && y_ > bodyStart_ + 1e-6) {
            newPage();
            evaluateBand(band, h, ev);  // Page and similar values changed
        }
        output(ev);
        y_ += h;
    }

    void evaluateBand(const Band& band, double& height, std::vector<Evaluated>& ev)
    {
        ev.clear();
        ev.reserve(band.objects.size());
        height = band.height;
        // Side by side: from the left edge of the band's first object.
        double x = band.objects.empty() ? 0 : band.objects.front().geometry.left();
        bool grown = false;
        for (const ReportObject& o : band.objects) {
            if (o.visible && !shown(o)) continue;
            Evaluated e{&o, QString(), o.geometry.height(), o.geometry};
            if (o.widthPx && o.kind != ReportObject::Line) e.geometry.setWidth(widthOf(o));
            if (band.across && o.kind != ReportObject::Line) {
                e.geometry.moveLeft(x);
                x += e.geometry.width();
            }
            if (o.kind == ReportObject::Text) {
                e.text = objectText(o);
                const Fitted f = fit(fontOf(o), e.geometry.width(), e.geometry.height(), o.wrap, e.text);
                e.font = f.font;
                e.wrap = f.wrap;
                e.height = f.height;
                e.pageCount = f.pageCount;
                grown = grown || e.height > e.geometry.height() + 1e-6;
            }
            ev.push_back(std::move(e));
        }
        if (grown) grow(ev, height);
    }

    // A text object's text: its parts worked out, then joined into one string of their length.
    QString objectText(const ReportObject& o)
    {
        const std::vector<TextSegment>& segments = segmentsOf(o);
        const auto part = [&](const TextSegment& s) {
            if (!s.expr) return s.literal;
            QString text;
            QVariant value;
            return evaluateText(*s.expr, *this, text, value) ? text : formatValue(value, o);
        };
        if (segments.size() == 1) return part(segments.front());
        QVarLengthArray<QString, 8> parts;
        qsizetype length = 0;
        for (const TextSegment& s : segments) {
            parts.push_back(part(s));
            length += parts.back().size();
        }
        QString text;
        text.reserve(length);
        for (const QString& p : parts) text += p;
        return text;
    }

    // Whether an object shows, and its width from its expression (millimetres): asked each time
    // it is placed, kept for the preparation where the expression is steady.
    ReportObject::Look& lookOf(const ReportObject& o) const
    {
        if (o.look.preparation != r_.generation_) o.look = ReportObject::Look{r_.generation_};
        return o.look;
    }
    bool steadyNow(const ExprNode& n) const { return n.steadyStamp == r_.generation_ && n.steady; }
    bool shown(const ReportObject& o)
    {
        ReportObject::Look& look = lookOf(o);
        if (look.shownKept) return look.shown;
        const bool shown = toBool(evaluate(*o.visible, *this));
        if (steadyNow(*o.visible)) {
            look.shown = shown;
            look.shownKept = true;
        }
        return shown;
    }
    double widthOf(const ReportObject& o)
    {
        ReportObject::Look& look = lookOf(o);
        if (look.widthKept) return look.width;
        const double width = std::max(0.0, toDouble(evaluate(*o.widthPx, *this))) * 25.4 / 96.0;
        if (steadyNow(*o.widthPx)) {
            look.width = width;
            look.widthKept = true;
        }
        return width;
    }

    // A band whose texts grew taller than their boxes: what stands below a grown text (its top at
    // or under the text's bottom, across the same width) moves down by as much, the band takes
    // in its lowest object, and the framed cells, rectangles and upright lines that reached the
    // band's bottom reach the new one, so the row's frames stay one height.
    static void grow(std::vector<Evaluated>& ev, double& height)
    {
        constexpr double eps = 1e-6;
        const auto span = [](const Evaluated& e) {
            const QRectF g = e.obj->kind == ReportObject::Line ? e.geometry.normalized() : e.geometry;
            return std::make_pair(g.left(), g.right());
        };
        const auto bottomOf = [](const Evaluated& e, bool grownToo) {
            if (e.obj->kind == ReportObject::Line) return e.geometry.normalized().bottom();
            return e.geometry.top() + (grownToo ? e.height : e.geometry.height());
        };
        std::vector<size_t> order(ev.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        const auto topOf = [&](size_t i) {
            return ev[i].obj->kind == ReportObject::Line ? ev[i].geometry.normalized().top() : ev[i].geometry.top();
        };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return topOf(a) < topOf(b); });
        std::vector<double> shift(ev.size(), 0.0);
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t i = order[k];
            const auto [l, r] = span(ev[i]);
            for (size_t m = 0; m < k; ++m) {
                const size_t j = order[m];
                const double growth = ev[j].height - ev[j].geometry.height();
                if (ev[j].obj->kind != ReportObject::Text || growth <= eps) continue;
                const auto [jl, jr] = span(ev[j]);
                if (jl >= r - eps || l >= jr - eps) continue;
                if (topOf(i) + eps < bottomOf(ev[j], false)) continue;
                shift[i] = std::max(shift[i], shift[j] + growth);
            }
        }
        double lowest = 0;
        for (size_t i = 0; i < ev.size(); ++i) {
            ev[i].geometry.translate(0, shift[i]);
            lowest = std::max(lowest, bottomOf(ev[i], true));
        }
        const double before = height;
        height = std::max(height, lowest);
        if (height <= before + eps) return;
        for (Evaluated& e : ev) {
            switch (e.obj->kind) {
            case ReportObject::Text:
                if (e.obj->frame && e.geometry.top() + e.height >= before - eps) e.height = std::max(e.height, height - e.geometry.top());
                break;
            case ReportObject::Rect:
                if (e.geometry.bottom() >= before - eps) e.geometry.setBottom(height);
                break;
            case ReportObject::Line:
                if (std::abs(e.geometry.left() - e.geometry.right()) < eps) {
                    if (e.geometry.bottom() >= before - eps && e.geometry.bottom() >= e.geometry.top()) e.geometry.setBottom(height);
                    else if (e.geometry.top() >= before - eps && e.geometry.top() > e.geometry.bottom()) e.geometry.setTop(height);
                }
                break;
            case ReportObject::Image:
                break;
            }
        }
    }

    struct Fitted {
        int font;
        bool wrap;
        double height;
        bool pageCount = false;  // the text holds the page-count placeholder
    };
    struct FitKey {
        int font;
        double width, height;
        bool wrap;
        QString text;
        bool operator==(const FitKey&) const = default;
    };
    struct FitKeyHash {
        size_t operator()(const FitKey& k) const
        {
            size_t seed = size_t(k.font) * 0x9E3779B97F4A7C15ull ^ std::hash<double>()(k.width) ^ (std::hash<double>()(k.height) << 1) ^ size_t(k.wrap);
            return data::hashText(k.text, seed);
        }
    };

    // Sets a text into its box so that all of it shows: a text wider than its box prints smaller,
    // down to kMinShrink of its size, and below that wraps; a word wider than the box makes the
    // text smaller the same way and below that breaks; a text taller than its box makes the box
    // taller (a little air under the last line).
    Fitted fit(int font, double width, double height, bool wrap, const QString& text)
    {
        Fitted f{font, wrap, height};
        if (text.isEmpty()) return f;
        // The letters that change how a text is measured, looked for in one pass: most texts of a
        // print hold neither.
        bool mark = false, lineBreak = false;
        for (const QChar c : text) {
            if (c.unicode() == u'\n') lineBreak = true;
            else if (c == kTotalPagesMark.front()) mark = true;
        }
        // The page count is known only at the end: room for five digits.
        // (the text itself is measured unless it holds the mark: no copy of it is made)
        QString withCount;
        f.pageCount = mark && text.contains(kTotalPagesMark);
        if (f.pageCount) withCount = QString(text).replace(kTotalPagesMark, QStringLiteral("99999"));
        const QString& measured = f.pageCount ? withCount : text;
        const double inner = innerWidth(width);
        // A box too narrow for any letter (a column the window made 0 wide) is left as it is.
        if (inner <= 0) return f;
        // One line that fits its box as it is, as most texts of a print do, is measured once: it
        // keeps its font and takes one line (a text that wraps and fits whole has no word wider
        // than its box either).
        if (!lineBreak) {
            const double px = setter_.pixels(font, out_.fonts[size_t(font)], measured);
            if (f.wrap ? px <= inner * kLayoutPxPerMm : px / kLayoutPxPerMm <= inner + 1e-6) {
                const double needed = lineHeight(font);
                if (needed > height + 1e-6) f.height = needed + 0.5;
                return f;
            }
        }
        // What does not fit as it stands is worked out once for each text, box and face: the
        // headers of every page, a repeated long name.
        const FitKey key{font, width, height, wrap, text};
        if (const auto known = fitted_.find(key); known != fitted_.end()) return known->second;
        if (fitted_.size() >= 4096) fitted_.clear();
        f = fitSlow(f, width, inner, measured);
        fitted_.emplace(key, f);
        return f;
    }

    Fitted fitSlow(Fitted f, double width, double inner, const QString& measured)
    {
        const int font = f.font;
        const double height = f.height;
        if (!f.wrap) {
            const auto widest = [&](const QFont& face) {
                double w = 0;
                for (const QString& line : measured.split(QLatin1Char('\n'))) w = std::max(w, setter_.width(face, line));
                return w;
            };
            const double w = widest(out_.fonts[size_t(font)]);
            if (w > inner + 1e-6) {
                if (inner / w >= kMinShrink) f.font = shrunk(font, inner, widest);
                // A figure never breaks at its thousands' spaces: it prints smaller still.
                else if (isFigure(measured)) f.font = shrunk(font, inner, widest, kFigureMinShrink);
                else f.wrap = true;
            }
        }
        if (f.wrap) {
            const auto word = [&](const QFont& face) { return setter_.widestWord(face, measured); };
            if (word(out_.fonts[size_t(font)]) > inner + 1e-6) f.font = shrunk(font, inner, word);
        }
        const double needed = setter_.set(out_.fonts[size_t(f.font)], width, f.wrap, measured).height();
        if (needed > height + 1e-6) f.height = needed + 0.5;
        return f;
    }

    // The height of a line in a font of the report (millimetres), found once.
    double lineHeight(int font)
    {
        if (size_t(font) >= lineHeights_.size()) lineHeights_.resize(out_.fonts.size(), -1);
        double& h = lineHeights_[size_t(font)];
        if (h < 0) h = setter_.lineHeight(out_.fonts[size_t(font)]);
        return h;
    }

    // The font made smaller, in steps of a tenth of a point, until the width `need` gives fits
    // `inner`; never below kMinShrink of its size.
    int shrunk(int font, double inner, const std::function<double(const QFont&)>& need, double floor = kMinShrink)
    {
        const QFont base = out_.fonts[size_t(font)];
        const double size = base.pointSizeF();
        const double smallest = std::ceil(size * floor * 10 - 1e-6) / 10;
        double s = std::max(smallest, std::floor(size * inner / std::max(1e-6, need(base)) * 10 + 1e-6) / 10);
        int idx = fontSized(base, s);
        while (s > smallest + 1e-6 && need(out_.fonts[size_t(idx)]) > inner + 1e-6) {
            s = std::max(smallest, s - 0.1);
            idx = fontSized(base, s);
        }
        return idx;
    }
    static double toDouble(const QVariant& v)
    {
        if (v.isNull()) return 0;
        const QVariant d = addNumbers(v, QVariant());
        return d.metaType() == QMetaType::fromType<Decimal>() ? d.value<Decimal>().toDouble() : d.toDouble();
    }

    // The condition of a group: its own, or the one its text expression gives (read once per
    // preparation). Null: all rows are one group.
    const ExprNode* groupCondition(const GroupBand& g)
    {
        if (!g.conditionText) return g.condition.get();
        auto it = conditions_.find(&g);
        if (it == conditions_.end()) {
            const QString text = evaluate(*g.conditionText, *this).toString().trimmed();
            it = conditions_.emplace(&g, text.isEmpty() ? ExprPtr() : parseExpression(text)).first;
        }
        return it->second.get();
    }

    // The parts of a text: its own, or those of the text its expression gives (read once per
    // preparation).
    const std::vector<TextSegment>& segmentsOf(const ReportObject& o)
    {
        if (!o.textSource) return o.segments;
        auto it = texts_.find(&o);
        if (it == texts_.end())
            it = texts_.emplace(&o, parseTextSegments(evaluate(*o.textSource, *this).toString())).first;
        return it->second;
    }

    QString formatValue(const QVariant& v, const ReportObject& o) const
    {
        if (data::isNullValue(v)) return QString();
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return data::formatNumber(v.value<Decimal>(), o.format.isEmpty() ? data::kMoneyFormat : o.format);
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            if (!o.format.isEmpty()) return data::formatNumber(v.toDouble(), o.format);
            return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            if (!o.format.isEmpty()) return data::formatNumber(double(v.toLongLong()), o.format);
            return v.toString();
        case QMetaType::QDate:
            return v.toDate().toString(o.dateFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy") : o.dateFormat);
        case QMetaType::QDateTime:
            return v.toDateTime().toString(o.dateFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy hh:mm") : o.dateFormat);
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
        default:
            return textOf(v);
        }
    }

    int fontOf(const ReportObject& o)
    {
        auto known = objectFont_.constFind(&o);
        if (known != objectFont_.cend()) return *known;
        const int idx = fontFor(o);
        objectFont_.insert(&o, idx);
        return idx;
    }

    // The size an object's expression gives, 0 when it gives no usable size.
    double sizeFrom(const ReportObject& o)
    {
        const QVariant v = evaluate(*o.sizeSource, *this);
        if (v.isNull()) return 0;
        bool ok = true;
        double size = 0;
        if (v.typeId() == QMetaType::QString) size = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        else if (v.typeId() == QMetaType::Bool) ok = false;
        else size = toDouble(v);
        if (!ok || !std::isfinite(size)) return 0;
        size += o.sizeDelta;
        return size >= 1 ? std::min(size, 200.0) : 0;
    }

    int fontFor(const ReportObject& o)
    {
        const QString family = o.fontFamily.isEmpty() ? t_.page.fontFamily : o.fontFamily;
        const double given = o.sizeSource ? sizeFrom(o) : 0;
        const double size = given > 0 ? given : o.fontSize > 0 ? o.fontSize : t_.page.fontSize;
        return font(family, size, o.bold, o.italic, o.underline);
    }

    // The same face in another size.
    int fontSized(const QFont& f, double size) { return font(f.family(), size, f.bold(), f.italic(), f.underline()); }

    int font(const QString& family, double size, bool bold, bool italic, bool underline)
    {
        const QString key = QStringLiteral("%1|%2|%3%4%5").arg(family).arg(size).arg(bold).arg(italic).arg(underline);
        auto it = fontIndex_.constFind(key);
        if (it != fontIndex_.cend()) return *it;
        QFont f(family);
        f.setPointSizeF(size);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        f.setKerning(false);
        f.setHintingPreference(QFont::PreferNoHinting);
        out_.fonts.push_back(f);
        const int idx = int(out_.fonts.size()) - 1;
        fontIndex_.insert(key, idx);
        return idx;
    }

    int imageOf(const ReportObject& o)
    {
        auto it = imageIndex_.constFind(&o);
        if (it != imageIndex_.cend()) return *it;
        out_.images.push_back(o.image);
        const int idx = int(out_.images.size()) - 1;
        imageIndex_.insert(&o, idx);
        return idx;
    }

    void output(std::vector<Evaluated>& ev)
    {
        auto& items = out_.pages.last().items;
        const QPointF origin(t_.page.margins.left(), y_);
        // Pages that go to the file one by one keep no texts to share.
        const bool sharing = !out_.pages.inFile();
        for (Evaluated& e : ev) {
            const ReportObject& o = *e.obj;
            PreparedItem& it = items.emplace_back();
            it.color = o.color;
            it.fill = o.fill;
            it.lineWidth = float(o.lineWidth);
            switch (o.kind) {
            case ReportObject::Text:
                it.kind = PreparedItem::Text;
                it.rect = QRectF(e.geometry.topLeft() + origin, QSizeF(e.geometry.width(), e.height));
                it.font = e.font;
                it.align = o.align;
                it.wrap = e.wrap;
                it.frame = o.frame;
                it.totalPages = e.pageCount;
                it.text = sharing ? shared(std::move(e.text)) : std::move(e.text);
                break;
            case ReportObject::Line:
                it.kind = PreparedItem::Line;
                it.rect = QRectF(e.geometry.topLeft() + origin, e.geometry.bottomRight() + origin);
                break;
            case ReportObject::Rect:
                it.kind = PreparedItem::Rect;
                it.rect = e.geometry.translated(origin);
                it.frame = o.frame;
                break;
            case ReportObject::Image:
                it.kind = PreparedItem::Image;
                it.rect = e.geometry.translated(origin);
                it.image = imageOf(o);
                break;
            }
        }
    }

    // A short text the pages already hold is held once: the figures of a long print repeat
    // (zeros, percentages, the same amounts under many groups). The texts are kept in a table of
    // fixed size by their hash, a newer text taking the place of an older one: a text repeated
    // soon after (the same figure under the next group, a column's zeros) is found, and the
    // table never grows with the print.
    QString shared(QString&& text)
    {
        if (text.isEmpty() || text.size() > 24) return std::move(text);
        if (sharedTexts_.empty()) sharedTexts_.resize(kSharedSlots);
        const size_t hash = data::hashText(text, 0);
        SharedText& slot = sharedTexts_[hash & (kSharedSlots - 1)];
        if (slot.hash == hash && slot.text == text) return slot.text;
        slot.hash = hash;
        slot.text = std::move(text);
        return slot.text;
    }

    struct DetailIndex {
        bool built = false;
        QHash<QString, std::vector<int>> rows;
    };

    Report& r_;
    const ReportTemplate& t_;
    PreparedReport& out_;
    TextSetter setter_;
    std::vector<double> lineHeights_;  // by font, -1 not yet measured
    QSizeF pageSize_;
    double footerHeight_ = 0;
    double y_ = 0, bodyStart_ = 0;
    int pageNo_ = 0;
    bool inHeader_ = false;
    std::vector<Scope> scopes_;
    std::vector<int> lines_;
    std::vector<OpenGroup> openGroups_;
    std::vector<int> allRows_, pageRows_;
    Scope summaryScope_, pageScope_;
    QHash<QString, int> fontIndex_;
    std::unordered_map<const GroupBand*, ExprPtr> conditions_;
    std::unordered_map<const ReportObject*, std::vector<TextSegment>> texts_;
    QHash<const ReportObject*, int> imageIndex_, objectFont_;
    QHash<const ExprNode*, QSet<QString>> refs_;
    std::unordered_map<const DataBand*, DetailIndex> detailIndex_;
    static constexpr size_t kSharedSlots = 1u << 11;
    struct SharedText {
        size_t hash = 0;
        QString text;
    };
    std::vector<SharedText> sharedTexts_;
    std::deque<std::vector<Evaluated>> evaluated_;  // by depth of placing (references stay as it grows)
    size_t placing_ = 0;
    std::unordered_map<FitKey, Fitted, FitKeyHash> fitted_;
};

// ---- PreparedReport ----

QList<QStringList> PreparedReport::pageLines(int page) const
{
    std::vector<const PreparedItem*> texts;
    for (const auto& it : pages.at(page).items)
        if (it.kind == PreparedItem::Text && !it.text.isEmpty()) texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(), [](const PreparedItem* a, const PreparedItem* b) { return a->rect.top() < b->rect.top(); });
    // Texts whose tops lie within a millimetre of the line's first one share its line.
    QList<QStringList> lines;
    size_t i = 0;
    while (i < texts.size()) {
        size_t j = i + 1;
        while (j < texts.size() && texts[j]->rect.top() - texts[i]->rect.top() < 1.0) ++j;
        std::stable_sort(texts.begin() + i, texts.begin() + j,
                         [](const PreparedItem* a, const PreparedItem* b) { return a->rect.left() < b->rect.left(); });
        QStringList cells;
        for (size_t k = i; k < j; ++k) cells << texts[k]->text;
        lines << cells;
        i = j;
    }
    return lines;
}

std::vector<PlacedLine> PreparedReport::placeLines(const PreparedItem& item) const
{
    std::vector<PlacedLine> placed;
    if (item.kind != PreparedItem::Text || item.text.isEmpty() || item.font < 0) return placed;
    if (!setter_) setter_ = std::make_shared<TextSetter>();
    const TextLines t = setter_->set(fonts[size_t(item.font)], item.rect.width(), item.wrap, item.text);
    const QRectF& r = item.rect;
    double top = r.top();
    if (item.align & Qt::AlignBottom) top = r.bottom() - t.height();
    else if (item.align & Qt::AlignVCenter) top = r.top() + (r.height() - t.height()) / 2;
    top = std::max(top, r.top());
    placed.reserve(size_t(t.lines.size()));
    for (int i = 0; i < t.lines.size(); ++i) {
        PlacedLine line;
        line.text = t.lines[i];
        line.width = t.widths[size_t(i)];
        if (item.align & Qt::AlignRight) line.left = r.right() - kTextPadMm - line.width;
        else if (item.align & Qt::AlignHCenter) line.left = r.center().x() - line.width / 2;
        else line.left = r.left() + kTextPadMm;
        line.top = top + i * t.lineHeight;
        line.height = t.lineHeight;
        line.baseline = line.top + t.ascent;
        placed.push_back(std::move(line));
    }
    return placed;
}

QString PreparedReport::pageText(int page) const
{
    QStringList lines;
    for (const QStringList& cells : pageLines(page)) lines << cells.join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

// ---- Report ----

Report::Report() { renew(); }
Report::~Report() = default;

bool Report::LoadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.exists()) {
        Clear();
        fileName_ = path;
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    // A pipe or a device would block the read or never end it.
    if (!QFileInfo(path).isFile())
        throw ReportError(QStringLiteral("Szablon wydruku \"%1\" nie jest zwykłym plikiem.").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Nie można odczytać szablonu wydruku \"%1\": %2").arg(name, f.errorString()));
    if (f.size() > kMaxTemplateBytes)
        throw ReportError(QStringLiteral("Błąd w szablonie wydruku \"%1\": plik jest zbyt duży (%2 bajtów).").arg(name).arg(f.size()));
    const QByteArray bytes = f.read(kMaxTemplateBytes + 1);
    ReportTemplate t = parseTemplate(bytes, name, QFileInfo(path).absolutePath());
    tpl_ = std::move(t);
    text_ = QString::fromUtf8(bytes);
    fileName_ = path;
    displayName_ = name;
    baseDir_ = QFileInfo(path).absolutePath();
    loaded_ = true;
    prepared_ = PreparedReport();
    renew();
    return true;
}

void Report::LoadFromText(const QString& text, const QString& displayName, const QString& baseDir)
{
    ReportTemplate t = parseTemplate(text.toUtf8(), displayName, baseDir);
    tpl_ = std::move(t);
    text_ = text;
    displayName_ = displayName;
    baseDir_ = baseDir;
    loaded_ = true;
    prepared_ = PreparedReport();
    renew();
}

void Report::Clear()
{
    tpl_ = ReportTemplate();
    text_.clear();
    fileName_.clear();
    displayName_ = QStringLiteral("(bez nazwy)");
    loaded_ = false;
    prepared_ = PreparedReport();
    renew();
}

void Report::ChangeFontSize(int delta)
{
    delta = std::clamp(delta, -6, 4);
    if (delta != 0) tpl_.changeFontSize(delta);
}

void Report::SetDataSet(const QString& linkName, data::DataSet* dataSet, Access access)
{
    const QString link = linkName.toLower();
    if (dataSet) dataSets_.insert(link, dataSet);
    else dataSets_.remove(link);
    if (dataSet && access == Access::Forward) forward_.insert(link);
    else forward_.remove(link);
    renew();
}

data::DataSet* Report::DataSetByName(const QString& linkName) const { return dataSets_.value(linkName.toLower()); }

void Report::SetVariable(const QString& name, const QVariant& value)
{
    variables_.insert(name.toLower(), value);
    ++variablesSet_;
}

void Report::AddVariable(const QString& name, std::function<QVariant()> fn)
{
    variableFns_.insert(name.toLower(), std::move(fn));
    ++variablesSet_;
}

void Report::AddSteadyVariable(const QString& name)
{
    steadyVariables_.insert(name.toLower());
    renew();
}

void Report::AddFunction(const QString& name, Function fn, Calls calls)
{
    RealFunction real = functions_.value(name.toUpper()).real;
    functions_.insert(name.toUpper(), Registered{std::move(fn), calls == Calls::Steady, std::move(real)});
    renew();
}

void Report::AddRealForm(const QString& name, RealFunction fn)
{
    functions_[name.toUpper()].real = std::move(fn);
    renew();
}

void Report::renew()
{
    static std::atomic<quint64> last{0};
    generation_ = ++last;
}

void Report::PrepareReport()
{
    renew();
    preparing_ = generation_;
    struct Done {
        quint64& stamp;
        ~Done() { stamp = 0; }
    } done{preparing_};
    Engine e(*this);
    e.run();
}

QString findFileNoCase(const QString& folder, const QString& name)
{
    if (name.isEmpty()) return QString();
    const QDir base(folder);
    const QString root = QDir::cleanPath(base.absolutePath()) + QLatin1Char('/');
    const QString exact = QDir::cleanPath(base.absoluteFilePath(name));
    if (!exact.startsWith(root)) return QString();
    if (QFileInfo(exact).isFile()) return exact;
    // Walk the relative path part by part, each part matched without regard to case.
    QString current = QDir::cleanPath(base.absolutePath());
    const QStringList parts = exact.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QDir dir(current);
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QString found;
        for (const QString& e : entries)
            if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        if (found.isEmpty()) return QString();
        current = dir.filePath(found);
    }
    return QFileInfo(current).isFile() ? current : QString();
}

}  // namespace tarvo::report
