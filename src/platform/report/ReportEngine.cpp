// The report engine's preparation (run: the datasets return to where they were, errors name the
// report) and the values its expressions read: fields, variables, registered functions, aggregates
// over a band's rows, and the group conditions and texts an expression gives.
#include "platform/report/ReportEngine.h"

#include <algorithm>
#include <functional>

namespace tarvo::report {

void Engine::run()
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

QVariant Engine::fieldValue(const ExprNode& n)
{
    data::DataSet* ds = fieldsDataSet(n);
    if (ds->IsEmpty()) return QVariant();
    return ds->FieldAt(n.cacheB).Value();
}

bool Engine::fieldReal(const ExprNode& n, double& out)
{
    data::DataSet* ds = fieldsDataSet(n);
    if (ds->IsEmpty()) return false;
    const data::Field& f = ds->FieldAt(n.cacheB);
    if (f.DataType() != data::FieldType::Float || f.Kind() != data::FieldKind::Data) return false;
    const data::DataSet::RowInPlace row = ds->InPlaceAt(ds->CurrentIndex());
    return row.packed && row.packed->realAt(row.at, n.cacheB, out);
}

QVariant Engine::variable(const ExprNode& n)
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
const Report::Registered& Engine::registered(const ExprNode& n, const QString& upper)
{
    if (n.cacheStamp != r_.generation_) {
        auto it = r_.functions_.constFind(upper);
        if (it == r_.functions_.cend()) fail(QStringLiteral("Nieznana funkcja \"%1\".").arg(n.name));
        n.cacheA = const_cast<Report::Registered*>(&*it);
        n.cacheStamp = r_.generation_;
    }
    return *static_cast<const Report::Registered*>(n.cacheA);
}

QVariant Engine::call(const ExprNode& n, const QString& upper, const QVariantList& args)
{
    const Report::Registered& f = registered(n, upper);
    if (f.fn) return f.fn(upper, args);
    if (r_.OnUserFunction) return r_.OnUserFunction(upper, args);
    return QVariant();
}

bool Engine::steadyVariable(const ExprNode& n)
{
    const QString& key = n.key;
    if (key == QLatin1String("page") || key == QLatin1String("totalpages") || key == QLatin1String("line")) return false;
    return r_.steadyVariables_.contains(key);
}

bool Engine::steadyFunction(const ExprNode& n)
{
    auto it = r_.functions_.constFind(n.key);
    return it != r_.functions_.cend() && it->steady;
}

QVariant Engine::aggregate(const ExprNode& n, const QString& upper)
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

// Link names (lower case) of the datasets an expression reads.
const QSet<QString>& Engine::refsOf(const ExprNode& n)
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

bool Engine::reads(const DataBand& band, const QSet<QString>& refs)
{
    if (refs.contains(band.dataset.toLower())) return true;
    return std::any_of(band.details.begin(), band.details.end(), [&](const DataBand& c) { return reads(c, refs); });
}

// Feeds the rows [a, b) of a band to the accumulator; an expression that reads only nested
// bands' datasets runs over their rows that belong to these rows.
void Engine::accumulate(const DataBand& band, data::DataSet* ds, const std::vector<int>& rows, int a, int b, const ExprNode& e,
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

[[noreturn]] void Engine::fail(const QString& what) const
{
    throw ReportError(QStringLiteral("Wydruk \"%1\": %2").arg(r_.displayName_, what));
}

void Engine::restore(const std::vector<std::pair<data::DataSet*, int>>& positions)
{
    for (auto& [ds, idx] : positions)
        if (ds->Active() && idx >= 0 && idx < ds->RecordCount()) ds->MoveToIndex(idx);
}

// The dataset of a field the expression names, its field's number kept in the node.
data::DataSet* Engine::fieldsDataSet(const ExprNode& n)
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

data::DataSet* Engine::dataSet(const QString& name) const
{
    data::DataSet* ds = r_.dataSets_.value(name.toLower());
    if (!ds) fail(QStringLiteral("nieznany zbiór danych \"%1\".").arg(name));
    if (!ds->Active()) fail(QStringLiteral("zbiór danych \"%1\" nie jest otwarty.").arg(name));
    return ds;
}

// The condition of a group: its own, or the one its text expression gives (read once per
// preparation). Null: all rows are one group.
const ExprNode* Engine::groupCondition(const GroupBand& g)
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
const std::vector<TextSegment>& Engine::segmentsOf(const ReportObject& o)
{
    if (!o.textSource) return o.segments;
    auto it = texts_.find(&o);
    if (it == texts_.end())
        it = texts_.emplace(&o, parseTextSegments(evaluate(*o.textSource, *this).toString())).first;
    return it->second;
}

}  // namespace tarvo::report
