#pragma once
// The engine that lays a report's template over its data, page by page (Report::PrepareReport),
// and what its source files share: ReportEngine.cpp (the preparation and the values expressions
// read), ReportEngineBands.cpp (pages and data bands), ReportEngineCross.cpp (cross tables),
// ReportEngineObjects.cpp (a band's objects placed on the page) and ReportEngineText.cpp (texts
// fitted into their boxes, fonts). Only those files include it.
#include "platform/report/Report.h"
#include "platform/report/TextLayout.h"

#include "platform/data/DataSet.h"
#include "platform/data/PackedRows.h"
#include <QHash>
#include <QSet>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

namespace tarvo::report {

// Stands for the page count until the last page is known.
inline const QString kTotalPagesMark = QStringLiteral("\uE000#\uE000");

// Lays the template over the data, page by page.
class Engine final : public EvalContext {
public:
    Engine(Report& r) : r_(r), t_(r.tpl_), out_(r.prepared_)
    {
    }

    void run();

    // ---- EvalContext ----
    QVariant fieldValue(const ExprNode& n) override;
    bool fieldReal(const ExprNode& n, double& out) override;
    QVariant variable(const ExprNode& n) override;
    const Report::Registered& registered(const ExprNode& n, const QString& upper);
    QVariant call(const ExprNode& n, const QString& upper, const QVariantList& args) override;
    bool hasRealForm(const ExprNode& n) override { return bool(registered(n, n.key).real); }
    bool callReal(const ExprNode& n, const QVariantList& args, double& out) override { return registered(n, n.key).real(args, out); }
    quint64 steadyStamp() const override { return r_.generation_; }
    bool steadyVariable(const ExprNode& n) override;
    bool steadyFunction(const ExprNode& n) override;
    QVariant aggregate(const ExprNode& n, const QString& upper) override;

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

    struct DetailIndex {
        bool built = false;
        QHash<QString, std::vector<int>> rows;
    };

    // ---- values (ReportEngine.cpp) ----
    const QSet<QString>& refsOf(const ExprNode& n);
    static bool reads(const DataBand& band, const QSet<QString>& refs);
    void accumulate(const DataBand& band, data::DataSet* ds, const std::vector<int>& rows, int a, int b, const ExprNode& e,
                    const QSet<QString>& refs, Accumulator& acc);
    [[noreturn]] void fail(const QString& what) const;
    static void restore(const std::vector<std::pair<data::DataSet*, int>>& positions);
    data::DataSet* fieldsDataSet(const ExprNode& n);
    data::DataSet* dataSet(const QString& name) const;
    const ExprNode* groupCondition(const GroupBand& g);
    const std::vector<TextSegment>& segmentsOf(const ReportObject& o);

    // ---- pages and data bands (ReportEngineBands.cpp) ----
    double bodyLimit() const { return pageSize_.height() - t_.page.margins.bottom() - footerHeight_; }
    void startPage();
    void endPage();
    void newPage();
    void layout();
    std::vector<int> detailRows(const DataBand& d, data::DataSet* ds, data::DataSet* master);
    void printData(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows, bool pageRows);
    void printGroups(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows, size_t level, int a, int b, bool pageRows);
    bool forward(const QString& link) const { return r_.forward_.contains(link.toLower()); }
    void printForward(const DataBand& d, data::DataSet* ds);
    bool readsOnlyRowFields(const ExprNode& n, data::DataSet* ds, std::vector<int>& fields) const;
    void keepWithFirstRow(const DataBand& d, size_t level, bool dataHeader);
    void printRow(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows, int i, bool pageRows);

    // ---- cross tables (ReportEngineCross.cpp) ----
    void printCross(const DataBand& d, data::DataSet* ds, const std::vector<int>& rows);
    static bool isFigure(const QString& text);

    // ---- a band's objects (ReportEngineObjects.cpp) ----
    void place(const Band& band, Scope* scope);
    void evaluateBand(const Band& band, double& height, std::vector<Evaluated>& ev);
    QString objectText(const ReportObject& o);
    ReportObject::Look& lookOf(const ReportObject& o) const;
    bool steadyNow(const ExprNode& n) const { return n.steadyStamp == r_.generation_ && n.steady; }
    bool shown(const ReportObject& o);
    double widthOf(const ReportObject& o);
    static void grow(std::vector<Evaluated>& ev, double& height);
    static double toDouble(const QVariant& v);
    QString formatValue(const QVariant& v, const ReportObject& o) const;
    int imageOf(const ReportObject& o);
    void output(std::vector<Evaluated>& ev);
    QString shared(QString&& text);

    // ---- texts and fonts (ReportEngineText.cpp) ----
    Fitted fit(int font, double width, double height, bool wrap, const QString& text);
    Fitted fitSlow(Fitted f, double width, double inner, const QString& measured);
    double lineHeight(int font);
    int shrunk(int font, double inner, const std::function<double(const QFont&)>& need, double floor = kMinShrink);
    int fontOf(const ReportObject& o);
    double sizeFrom(const ReportObject& o);
    int fontFor(const ReportObject& o);
    // The same face in another size.
    int fontSized(const QFont& f, double size) { return font(f.family(), size, f.bold(), f.italic(), f.underline()); }
    int font(const QString& family, double size, bool bold, bool italic, bool underline);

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

}  // namespace tarvo::report
