// The report engine's pages and data bands: a page started and ended with its headers and footer,
// the data bands with their groups and nested bands, and a band over a dataset read once, forward.
#include "platform/report/ReportEngine.h"

namespace tarvo::report {

namespace {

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

void Engine::startPage()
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

void Engine::endPage()
{
    if (!t_.pageFooter) return;
    y_ = bodyLimit();
    inHeader_ = true;
    place(*t_.pageFooter, &pageScope_);
    inHeader_ = false;
}

void Engine::newPage()
{
    endPage();
    startPage();
}

void Engine::layout()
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
std::vector<int> Engine::detailRows(const DataBand& d, data::DataSet* ds, data::DataSet* master)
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

void Engine::printData(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows, bool pageRows)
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

void Engine::printGroups(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows, size_t level, int a, int b, bool pageRows)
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

// A band over a dataset read once, forward: a group ends where the next row's group values
// differ (one row looked ahead; the dataset steps back that one row for the footers of the
// groups that end). The pages are those of the walk over the rows in memory; aggregates over
// the rows are refused.
void Engine::printForward(const DataBand& d, data::DataSet* ds)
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
bool Engine::readsOnlyRowFields(const ExprNode& n, data::DataSet* ds, std::vector<int>& fields) const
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
void Engine::keepWithFirstRow(const DataBand& d, size_t level, bool dataHeader)
{
    double need = d.row.height + (dataHeader && d.header ? d.header->height : 0);
    for (size_t k = level; k < d.groups.size(); ++k)
        if (d.groups[k].header) need += d.groups[k].header->height;
    if (y_ + need > bodyLimit() + 1e-6 && y_ > bodyStart_ + 1e-6) newPage();
}

void Engine::printRow(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows, int i, bool pageRows)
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

}  // namespace tarvo::report
