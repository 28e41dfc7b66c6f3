// Every report template the program ships (reports/, subfolders too) laid out over the demo
// commune's longest values: each field a template reads gets the longest value the demo holds in
// a column of that name (a name the demo has no column for: the demo's longest name when it names
// something, else its largest plan total), each variable what the print windows give it (a switch
// on, then off), each function of a print window a value of its kind. On every page no text sticks
// out of its box or stands over another, and the page a preview paints at its resolution shows
// the lines the PDF saved from the same report shows, where it shows them.

#include "DemoCommune.h"

#include "core/Flows.h"
#include "core/Utils.h"
#include "platform/data/MemTable.h"
#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "support/ReportFit.h"
#include "support/TestDatabase.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

using namespace tarvo;

namespace {

// ---- the demo's values ----

// The demo commune written into a copy of the template database.
class Demo {
public:
    Demo()
    {
        conn_ = db_.connect();
        QFile script(test::sourceDir() + QStringLiteral("/schema/demo.sql"));
        QFile grPar(test::sourceDir() + QStringLiteral("/src/app/GrPar2010.dat"));
        EXPECT_TRUE(script.open(QIODevice::ReadOnly) && grPar.open(QIODevice::ReadOnly));
        demo::BuildDemoCommune(*conn_, QString::fromUtf8(script.readAll()), QString::fromLatin1(grPar.readAll()));
        conn_->commit();
        readColumns();
        longestName_ = longestOf([](const QString& column) { return column.contains(QLatin1String("NAZWA")); });
        largestAmount_ = conn_->scalar(QStringLiteral("SELECT MAX(ABS(s)) FROM (SELECT SUM(WARTOSC) s FROM PB_BUDZET_J_POZ"
                                                      " GROUP BY IDSPRAW, PRZEPLYW)"))
                             .toDouble();
    }

    const QString& longestName() const { return longestName_; }
    QVariant largestAmount() const { return QVariant::fromValue(*Decimal::parse(QString::number(largestAmount_, 'f', 2), 4)); }
    static QDate date() { return QDate(2027, 10, 31); }

    // What the demo holds longest (texts) or largest (numbers) in the columns named `field`;
    // invalid when it has no column of that name.
    QVariant longestIn(const QString& field)
    {
        const QString name = field.toUpper();
        auto known = longest_.constFind(name);
        if (known != longest_.cend()) return *known;
        QVariant best;
        for (auto it = columns_.constFind(name); it != columns_.cend() && it.key() == name; ++it) {
            const QVariant v = valueOf(it->table, name, it->kind);
            if (v.isNull()) continue;
            if (it->kind == Kind::Text ? v.toString().size() > best.toString().size() || best.isNull()
                                       : best.isNull() || std::abs(v.toDouble()) > std::abs(best.toDouble()))
                best = v;
        }
        if (best.isNull() && columns_.contains(name)) {
            // Columns the demo leaves empty still say what kind of value they hold.
            switch (columns_.value(name).kind) {
            case Kind::Text: best = QStringLiteral("X"); break;
            case Kind::Integer: best = qint64(1); break;
            case Kind::Amount: best = largestAmount(); break;
            case Kind::Date: best = date(); break;
            }
        }
        if (best.metaType() == QMetaType::fromType<double>()) best = QVariant::fromValue(*Decimal::parse(QString::number(best.toDouble(), 'f', 2), 4));
        longest_.insert(name, best);
        return best;
    }

private:
    enum class Kind { Text, Integer, Amount, Date };
    struct Column {
        QString table;
        Kind kind;
    };

    void readColumns()
    {
        db::Statement st(*conn_, QStringLiteral(
            "SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, COALESCE(f.RDB$FIELD_SCALE, 0),"
            " COALESCE(f.RDB$FIELD_SUB_TYPE, 0)"
            " FROM RDB$RELATION_FIELDS rf JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME"
            " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
            " WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND r.RDB$VIEW_BLR IS NULL"));
        st.execute();
        while (st.next()) {
            const int type = st.value(2).toInt(), scale = st.value(3).toInt(), sub = st.value(4).toInt();
            Kind kind;
            if (type == 14 || type == 37 || (type == 261 && sub == 1)) kind = Kind::Text;
            else if ((type == 7 || type == 8 || type == 16) && scale == 0) kind = Kind::Integer;
            else if (type == 7 || type == 8 || type == 16 || type == 10 || type == 27) kind = Kind::Amount;
            else if (type == 12 || type == 35) kind = Kind::Date;
            else continue;
            columns_.insert(st.value(1).toString(), Column{st.value(0).toString(), kind});
        }
    }

    QVariant valueOf(const QString& table, const QString& column, Kind kind = Kind::Text)
    {
        const QString c = QStringLiteral("\"%1\"").arg(column), t = QStringLiteral("\"%1\"").arg(table);
        const QString sql = kind == Kind::Text
                                ? QStringLiteral("SELECT FIRST 1 TRIM(%1) FROM %2 WHERE %1 IS NOT NULL ORDER BY CHAR_LENGTH(TRIM(%1)) DESC").arg(c, t)
                            : kind == Kind::Date ? QStringLiteral("SELECT MAX(%1) FROM %2").arg(c, t)
                                                 : QStringLiteral("SELECT MAX(ABS(%1)) FROM %2").arg(c, t);
        const QVariant v = conn_->scalar(sql);
        if (kind == Kind::Date && !v.isNull()) return v.toDate();
        return v;
    }

    QString longestOf(const std::function<bool(const QString&)>& wanted)
    {
        QString best;
        for (auto it = columns_.cbegin(); it != columns_.cend(); ++it)
            if (it->kind == Kind::Text && wanted(it.key())) {
                const QString v = valueOf(it->table, it.key()).toString();
                if (v.size() > best.size()) best = v;
            }
        return best;
    }

    test::TestDatabase db_;
    std::unique_ptr<db::Connection> conn_;
    QMultiHash<QString, Column> columns_;
    QHash<QString, QVariant> longest_;
    QString longestName_;
    double largestAmount_ = 0;
};

// ---- what a template reads ----

// How an expression uses a variable: the kind of value it expects.
enum class Use { Text, Number, Switch, Size, Date };

struct Reads {
    std::map<QString, std::set<QString>> fields;  // dataset link -> field names
    QHash<QString, Use> variables;                // name as written -> its use
    QHash<QString, double> comparedWith;          // variable -> the largest number it is compared with
    QHash<QString, QString> textComparedWith;     // variable -> the first text it is compared with
    QSet<QString> functions;                      // the window's functions, upper case
};

const QSet<QString>& ownFunctions()
{
    static const QSet<QString> names{QStringLiteral("IIF"),      QStringLiteral("FORMATFLOAT"), QStringLiteral("FORMATDATETIME"),
                                     QStringLiteral("DATETOSTR"), QStringLiteral("UPPERCASE"),   QStringLiteral("LOWERCASE"),
                                     QStringLiteral("TRIM"),     QStringLiteral("LENGTH"),      QStringLiteral("COPY"),
                                     QStringLiteral("POS"),      QStringLiteral("STR"),         QStringLiteral("ABS"),
                                     QStringLiteral("ROUND"),    QStringLiteral("SUM"),         QStringLiteral("AVG"),
                                     QStringLiteral("MIN"),      QStringLiteral("MAX"),         QStringLiteral("COUNT")};
    return names;
}

void scan(const report::ExprNode& n, Use use, Reads& r)
{
    using report::ExprNode;
    const auto note = [&](const QString& name, Use u) {
        auto it = r.variables.find(name);
        // A switch or a size wins over a number, a number over a text.
        if (it == r.variables.end() || int(u) > int(*it)) r.variables.insert(name, u);
    };
    switch (n.kind) {
    case ExprNode::Literal: return;
    case ExprNode::Field: r.fields[n.name].insert(n.field); return;
    case ExprNode::Variable:
        if (n.key != QLatin1String("page") && n.key != QLatin1String("totalpages") && n.key != QLatin1String("line")) note(n.name, use);
        return;
    case ExprNode::Unary: scan(*n.args[0], n.name.compare(QLatin1String("not"), Qt::CaseInsensitive) == 0 ? Use::Switch : Use::Number, r); return;
    case ExprNode::Binary: {
        const QString op = n.name.toLower();
        if (op == QLatin1String("and") || op == QLatin1String("or")) {
            for (const auto& a : n.args) scan(*a, Use::Switch, r);
            return;
        }
        const bool comparison = op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") || op == QLatin1String(">") ||
                                op == QLatin1String("<=") || op == QLatin1String(">=");
        for (int i = 0; i < 2; ++i) {
            const ExprNode& a = *n.args[size_t(i)];
            const ExprNode& b = *n.args[size_t(1 - i)];
            Use u = op == QLatin1String("+") ? use : Use::Number;
            if (b.kind == ExprNode::Literal && b.value.typeId() == QMetaType::QString) u = Use::Text;
            if (comparison && a.kind == ExprNode::Variable && b.kind == ExprNode::Literal) {
                if (b.value.typeId() == QMetaType::QString) {
                    if (!r.textComparedWith.contains(a.name)) r.textComparedWith.insert(a.name, b.value.toString());
                } else {
                    r.comparedWith[a.name] = std::max(r.comparedWith.value(a.name, 0.0), b.value.toDouble());
                }
            }
            scan(a, u, r);
        }
        return;
    }
    case ExprNode::Call: {
        const QString f = n.key;
        if (!ownFunctions().contains(f)) r.functions.insert(f);
        for (size_t i = 0; i < n.args.size(); ++i) {
            Use u = Use::Text;
            if (f == QLatin1String("IIF")) u = i == 0 ? Use::Switch : use;
            else if (f == QLatin1String("FORMATFLOAT") || f == QLatin1String("FORMATDATETIME")) u = i == 0 ? Use::Text : (f == QLatin1String("FORMATFLOAT") ? Use::Number : Use::Date);
            else if (f == QLatin1String("DATETOSTR") || f == QLatin1String("A_DATETOSTR")) u = Use::Date;
            else if (f == QLatin1String("STR") || f == QLatin1String("ABS") || f == QLatin1String("ROUND") || report::isAggregateName(f)) u = Use::Number;
            scan(*n.args[i], u, r);
        }
        return;
    }
    }
}

void scanText(const report::ReportObject& o, Reads& r)
{
    if (o.visible) scan(*o.visible, Use::Switch, r);
    if (o.widthPx) scan(*o.widthPx, Use::Number, r);
    if (o.sizeSource) scan(*o.sizeSource, Use::Size, r);
    if (o.textSource) scan(*o.textSource, Use::Text, r);
    for (const report::TextSegment& s : o.segments)
        if (s.expr) scan(*s.expr, Use::Text, r);
}

void scanBand(const std::optional<report::Band>& b, Reads& r)
{
    if (!b) return;
    if (b->visible) scan(*b->visible, Use::Switch, r);
    for (const report::ReportObject& o : b->objects) scanText(o, r);
}

void scanData(const report::DataBand& d, Reads& r)
{
    r.fields[d.dataset];
    for (const QString& f : d.detailFields) r.fields[d.dataset].insert(f);
    for (const report::GroupBand& g : d.groups) {
        if (g.condition) scan(*g.condition, Use::Text, r);
        if (g.conditionText) scan(*g.conditionText, Use::Text, r);
        scanBand(g.header, r);
        scanBand(g.footer, r);
    }
    scanBand(d.header, r);
    scanBand(d.footer, r);
    if (d.row.visible) scan(*d.row.visible, Use::Switch, r);
    for (const report::ReportObject& o : d.row.objects) scanText(o, r);
    for (const report::DataBand& c : d.details) scanData(c, r);
    if (d.cross) {
        const report::CrossTab& x = *d.cross;
        for (const report::ExprPtr& e : {x.row, x.column, x.rowKey, x.rowBold, x.visible, x.format})
            if (e) scan(*e, e == x.rowBold || e == x.visible ? Use::Switch : Use::Text, r);
        if (x.fontSize) scan(*x.fontSize, Use::Size, r);
        for (const report::CrossRowField& f : x.rowFields) scan(*f.value, Use::Text, r);
        for (const report::CrossCell& c : x.cells) scan(*c.value, Use::Number, r);
        scanBand(x.header, r);
    }
}

Reads scanTemplate(const report::ReportTemplate& t)
{
    Reads r;
    for (const auto* b : {&t.reportTitle, &t.pageHeader, &t.columnHeader, &t.pageFooter, &t.summary}) scanBand(*b, r);
    for (const report::DataBand& d : t.data) scanData(d, r);
    // A detail band's master fields are read from its master.
    std::function<void(const report::DataBand&)> masters = [&](const report::DataBand& d) {
        for (const report::DataBand& c : d.details) {
            for (const QString& f : c.masterFields) r.fields[d.dataset].insert(f);
            masters(c);
        }
    };
    for (const report::DataBand& d : t.data) masters(d);
    return r;
}

// ---- the values a template is given ----

// Fields the demo has no column for: names of things get the longest name, years and dates their
// own kind, the rest (sums, plans, changes, months) the largest plan total.
QVariant valueOfField(Demo& demo, const QString& field)
{
    const QVariant known = demo.longestIn(field);
    if (known.isValid()) return known;
    static const QRegularExpression names(QStringLiteral("NAZW|OPIS|TRESC|UWAG|TEKST|TYTUL|HEAD|NAG|ZADANIE|JEDNOSTKA|KLAS|ZRFIN|PARN|_N$|^TYP"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression years(QStringLiteral("^(C_)?ROK|^ROKB$|^(PREV|CURR|NEXT1|NEXT2)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dates(QStringLiteral("^DATA"), QRegularExpression::CaseInsensitiveOption);
    if (years.match(field).hasMatch()) return QStringLiteral("2027");
    if (field.contains(QLatin1String("LATAR"), Qt::CaseInsensitive)) return QStringLiteral("2025 - 2028");  // the years of a task
    if (dates.match(field).hasMatch()) return Demo::date();
    if (names.match(field).hasMatch()) return demo.longestName();
    return demo.largestAmount();
}

// The variables the print windows answer, by what they hold: years, dates and resolution numbers
// as the demo has them; everything else by how the template uses it.
QVariant valueOfVariable(Demo& demo, const Reads& r, const QString& name, bool switches)
{
    const QString n = name.toLower();
    static const QRegularExpression years(QStringLiteral("^rok"));
    static const QRegularExpression dates(QStringLiteral("^data(druku|wydruku|u)?$|^date$"));
    const Use use = r.variables.value(name, Use::Text);
    if (use == Use::Switch) return switches;
    if (use == Use::Size) return QStringLiteral("10");
    if (use == Use::Date) return Demo::date();
    if (years.match(n).hasMatch()) return use == Use::Number ? QVariant(2027) : QVariant(QStringLiteral("2027"));
    if (dates.match(n).hasMatch()) return Demo::date().toString(QStringLiteral("dd.MM.yyyy"));
    if (n == QLatin1String("nru")) return demo.longestIn(QStringLiteral("NR_U"));
    if (r.textComparedWith.contains(name)) return r.textComparedWith.value(name);
    if (use == Use::Number) return r.comparedWith.contains(name) ? std::max(1.0, r.comparedWith.value(name)) : demo.largestAmount().value<Decimal>().toDouble();
    return demo.longestName();
}

// The functions of the print windows, each giving a value of its kind.
QVariant valueOfFunction(Demo& demo, const QString& f, const QVariantList& args, bool switches)
{
    if (f == QLatin1String("A_DATETOSTR")) return core::DateToLongText(Demo::date());
    if (f == QLatin1String("PAGENUMBERTEXT")) return QStringLiteral("Strona 999 z 999");
    if (f == QLatin1String("TEKST_WIERSZA")) return args.value(0).toString() + QLatin1Char(' ') + args.value(1).toString();
    if (f == QLatin1String("PLANPOZ_SUM") || f == QLatin1String("PLANPOZ_JB") || f == QLatin1String("PWYK") || f == QLatin1String("WYK"))
        return demo.largestAmount();
    // The cross-section's levels and value columns: each level one group, the columns as wide
    // as the window makes them in its largest font.
    if (f == QLatin1String("GRUPAVISIBLE") || f == QLatin1String("LOCATEGRUPA") || f == QLatin1String("KOLUMNAVISIBLE")) return switches;
    if (f == QLatin1String("GRUPACONDITION")) return QVariant();
    if (f == QLatin1String("GRUPAHEADER")) return QStringLiteral("Źródło finans.");
    if (f == QLatin1String("GRUPANAZWA")) return QStringLiteral("756 - ") + demo.longestName();
    const bool percent = args.value(0).toString().startsWith(QLatin1String("PROC"), Qt::CaseInsensitive);
    if (f == QLatin1String("KOLUMNAHEADER")) return percent ? QStringLiteral("[12:10]\n%") : QStringLiteral("Plan po zmianach\nna dzień\n31.10.2027");
    if (f == QLatin1String("KOLUMNAWIDTH")) return switches ? (percent ? 48.0 : 119.0) : 0.0;
    if (f == QLatin1String("KOLUMNYWIDTH")) return switches ? 6 * 119.0 + 2 * 48.0 : 0.0;
    return demo.longestName();
}

// Rows of a dataset link: three alike, so that groups, sums and nested bands all print.
std::unique_ptr<data::MemTable> rowsOf(Demo& demo, const QString& link, const std::set<QString>& fields)
{
    auto t = std::make_unique<data::MemTable>(link);
    QVariantList values;
    for (const QString& f : fields) {
        const QVariant v = valueOfField(demo, f);
        data::FieldType type = data::FieldType::String;
        if (v.metaType() == QMetaType::fromType<Decimal>()) type = data::FieldType::Decimal;
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) type = data::FieldType::Integer;
        else if (v.typeId() == QMetaType::QDate) type = data::FieldType::Date;
        t->AddField(data::FieldDef::data(f, type, type == data::FieldType::String ? std::max<int>(1, int(v.toString().size())) : 0));
        values << v;
    }
    t->Open();
    for (int row = 0; row < 3; ++row) {
        t->Append();
        for (int i = 0; i < values.size(); ++i) t->FieldAt(i).SetValue(values[i]);
        t->Post();
    }
    t->First();
    return t;
}

QStringList shippedTemplates()
{
    QStringList files;
    const QString root = test::sourceDir() + QStringLiteral("/reports");
    QDirIterator it(root, {QStringLiteral("*.fr3")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next().mid(root.size() + 1);
    files.sort();
    return files;
}

}  // namespace

// Each shipped template with every switch of its print window on, then off.
TEST(ShippedTemplates, TheDemosLongestValuesShowWholeAndThePreviewPageIsThePdfPage)
{
    // Without pdftotext (scripts/setup installs poppler-utils) the pages are still checked for cut
    // and overlapping texts; only the comparison with the PDF is left out.
    const bool pdfText = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    if (!pdfText) std::fprintf(stderr, "pdftotext (poppler-utils) is missing: the preview is not compared with the PDF\n");
    Demo demo;
    ASSERT_GT(demo.longestName().size(), 100) << demo.longestName().toStdString();
    const QStringList templates = shippedTemplates();
    ASSERT_GE(templates.size(), 40);
    QTemporaryDir out;
    for (const QString& name : templates) {
        for (const bool switches : {true, false}) {
            SCOPED_TRACE(name.toStdString() + (switches ? " with its switches on" : " with its switches off"));
            report::Report r;
            ASSERT_TRUE(r.LoadFromFile(test::sourceDir() + QStringLiteral("/reports/") + name));
            const Reads reads = scanTemplate(r.Template());
            std::vector<std::unique_ptr<data::MemTable>> tables;
            for (const auto& [link, fields] : reads.fields) {
                tables.push_back(rowsOf(demo, link, fields));
                r.SetDataSet(link, tables.back().get());
            }
            r.OnGetValue = [&](const QString& variable, QVariant& value) {
                value = valueOfVariable(demo, reads, variable, switches);
                return true;
            };
            for (const QString& f : reads.functions) r.AddFunction(f);
            core::AddFlowNameFunction(r);
            r.OnUserFunction = [&](const QString& f, const QVariantList& args) { return valueOfFunction(demo, f, args, switches); };
            try {
                r.PrepareReport();
            } catch (const report::ReportError& e) {
                ADD_FAILURE() << e.text().toStdString();
                continue;
            }
            ASSERT_GT(r.PageCount(), 0);
            const QStringList cut = test::CutReportTexts(r.Prepared());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
            const QStringList over = test::OverlappingReportTexts(r.Prepared());
            EXPECT_TRUE(over.isEmpty()) << over.join(QLatin1Char('\n')).toStdString();
            if (!pdfText) continue;
            // The preview paints its page at 96 dots per inch (its 100 %); the PDF is what its
            // "Zapisz jako PDF" writes.
            const QString pdf = out.filePath(QString(name).replace(QLatin1Char('/'), QLatin1Char('_')) + (switches ? QStringLiteral("_on") : QStringLiteral("_off")) + QStringLiteral(".pdf"));
            r.ExportPdf(pdf);
            const auto words = test::PdfWords(pdf);
            ASSERT_EQ(int(words.size()), r.PageCount());
            QStringList differ;
            for (int p = 0; p < r.PageCount(); ++p) differ << test::DrawnTextsMissingFromPdf(test::DrawnReportTexts(r, p, 96), words[size_t(p)], p);
            EXPECT_TRUE(differ.isEmpty()) << differ.join(QLatin1Char('\n')).toStdString();
        }
    }
}
