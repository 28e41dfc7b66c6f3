#pragma once
// A report: a template loaded from a file, dataset links bound before each print, report
// variables answered by a callback, functions registered by the window that prints, and the
// output (modal preview, printer, PDF). Preparing lays the template over the data into pages of
// positioned items; every output paints those pages.
#include "platform/report/ReportTemplate.h"
#include <QColor>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QPageLayout>
#include <functional>
#include <iterator>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace tarvo::data {
class DataSet;
}

namespace tarvo::report {

class TextSetter;

// A colour as the prepared pages keep it: its value and whether it is set at all (a fill that
// is not set paints nothing). A page holds thousands of items: four bytes, not a QColor.
class PreparedColor {
public:
    PreparedColor() = default;
    PreparedColor(const QColor& c) : rgba_(c.isValid() ? c.rgba() : 0), valid_(c.isValid()) {}
    static PreparedColor fromRgba(QRgb rgba, bool valid)
    {
        PreparedColor c;
        c.rgba_ = rgba;
        c.valid_ = valid;
        return c;
    }
    bool isValid() const { return valid_; }
    QRgb rgba() const { return rgba_; }
    operator QColor() const { return valid_ ? QColor::fromRgba(rgba_) : QColor(); }
    bool operator==(const PreparedColor&) const = default;

private:
    QRgb rgba_ = 0;
    bool valid_ = false;
};

struct PreparedItem {
    enum Kind : quint8 { Text, Line, Rect, Image };
    Kind kind = Text;
    quint8 frame = 0;
    bool totalPages = false;   // text still holds the page-count placeholder
    bool wrap = false;
    int font = -1;             // index into PreparedReport::fonts
    int image = -1;            // index into PreparedReport::images
    Qt::Alignment align;
    float lineWidth = 0;
    PreparedColor color, fill;
    QRectF rect;               // millimetres on the page
    QString text;
};

struct PreparedPage {
    QSizeF sizeMm;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<PreparedItem> items;
};

// The pages of a prepared report. A short print keeps them in memory; once its pages pass a size
// (an estimate of their bytes), every finished page is written compactly to a private temporary
// file and read back when asked for, a few at a time. A reference to a page stays valid until
// `kKeptPages` other pages have been read after it (in memory: while the report lives).
// Copies share the pages (they no longer change once prepared).
class PreparedPages {
public:
    static constexpr int kKeptPages = 4;
    // The estimate past which pages go to a file.
    static constexpr qint64 kDefaultMemoryLimit = qint64(48) << 20;

    PreparedPages();

    size_t size() const;
    bool empty() const { return size() == 0; }
    // Throws ReportError when a page kept in the file cannot be read back.
    const PreparedPage& operator[](size_t i) const;
    // As operator[]; std::out_of_range past the last page.
    const PreparedPage& at(size_t i) const;
    const PreparedPage& front() const { return (*this)[0]; }
    const PreparedPage& back() const { return (*this)[size() - 1]; }
    // True when the pages went to the temporary file; the bytes written there.
    bool inFile() const;
    qint64 fileBytes() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PreparedPage;
        using difference_type = std::ptrdiff_t;
        using pointer = const PreparedPage*;
        using reference = const PreparedPage&;
        const_iterator() = default;
        const_iterator(const PreparedPages* pages, size_t i) : pages_(pages), i_(i) {}
        reference operator*() const { return (*pages_)[i_]; }
        pointer operator->() const { return &(*pages_)[i_]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++i_; return t; }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const PreparedPages* pages_ = nullptr;
        size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // ---- preparing ----
    // Pages past `bytes` go to a temporary file in `folder` (the system's temporary folder when
    // empty). Set before the first page.
    void setMemoryLimit(qint64 bytes, const QString& folder);
    // Starts a page after the last one, which is finished (and may go to the file). Throws
    // ReportError when the file cannot be written.
    PreparedPage& add(PreparedPage page);
    // Room for the items of a new page: the list of a page gone to the file, emptied (a long
    // print takes no new memory for each page), or a new one.
    std::vector<PreparedItem> freeItems();
    // The page being laid out.
    PreparedPage& last();
    // The last page is finished: texts that hold `mark` get `total` in its place (in the file's
    // pages as they are read back).
    void finish(const QString& mark, const QString& total);

private:
    struct Store;
    std::shared_ptr<Store> s_;
};

// One line of a text item as it is painted: its text, where it starts and its baseline, its
// width and the height of its line (millimetres on the page).
struct PlacedLine {
    QString text;
    double left = 0, baseline = 0, width = 0;
    double top = 0, height = 0;
};

struct PreparedReport {
    PreparedPages pages;
    std::vector<QFont> fonts;   // point sizes as designed
    std::vector<QImage> images;
    // Texts of a page in reading order: lines from the top, cells from the left.
    QList<QStringList> pageLines(int page) const;
    // The same as text: cells separated by tabs, lines by line breaks.
    QString pageText(int page) const;
    // The lines a text item is painted as, placed in its box by its alignment: the preview, the
    // printer and every export paint these.
    std::vector<PlacedLine> placeLines(const PreparedItem& item) const;

private:
    mutable std::shared_ptr<TextSetter> setter_;
};

enum class PrintMode { Default, Scale };

class Report {
public:
    using Function = std::function<QVariant(const QString& upperName, const QVariantList& args)>;

    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // ---- template ----
    // Reads a template file. A missing file returns false and clears the report; a bad one throws
    // ReportError (Polish text naming the file) and leaves the report as it was.
    bool LoadFromFile(const QString& path);
    // Reads a template from text; `displayName` names it in messages, images come from `baseDir`.
    void LoadFromText(const QString& text, const QString& displayName, const QString& baseDir = QString());
    void Clear();
    bool IsEmpty() const { return !loaded_; }
    const QString& FileName() const { return fileName_; }
    const QString& TemplateText() const { return text_; }
    const ReportTemplate& Template() const { return tpl_; }

    // Adds delta (-6 to 4, other values are clamped) points to every text object of the loaded
    // template; 0 leaves it as it is. Applies to the template now loaded.
    void ChangeFontSize(int delta);

    // Scale: every page is scaled to the paper it is printed on (the printer's, or the PDF paper).
    PrintMode printMode = PrintMode::Default;
    // Prepared pages whose size passes this many bytes (an estimate) are kept in a private
    // temporary file in `pageFolder` (the system's temporary folder when empty) instead of memory.
    qint64 pageMemoryLimit = PreparedPages::kDefaultMemoryLimit;
    QString pageFolder;
    // Paper of PDF output with PrintMode::Scale; ignored otherwise (each page keeps its own size).
    QPageLayout pdfPaper{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()};

    // ---- data ----
    // Binds a dataset link name (found without regard to case) to a dataset; null unbinds.
    // `Forward`: the band over it reads each row once, in order (First, Next, and one step back to
    // the last row of a group that ends, found by looking one row ahead), so that the rows behind
    // it may be let go; aggregates over its rows, a cross table or a nested band over it are
    // refused with ReportError. Its pages are those of the dataset read in memory.
    enum class Access { InMemory, Forward };
    void SetDataSet(const QString& linkName, data::DataSet* dataSet, Access access = Access::InMemory);
    data::DataSet* DataSetByName(const QString& linkName) const;

    // ---- variables and functions ----
    // Asked for every variable the template names (spelled as there) that is not built in (Page,
    // TotalPages, Line) and not set by SetVariable; answers true with a value, or false to leave
    // it empty.
    std::function<bool(const QString& name, QVariant& value)> OnGetValue;
    void SetVariable(const QString& name, const QVariant& value);
    // A variable (found without regard to case) whose value stays the same while a report is
    // prepared: each place of the template that names it asks for it once per preparation.
    void AddSteadyVariable(const QString& name);
    // A variable (found without regard to case) answered by `fn` each time it is asked, before
    // OnGetValue: a value the host works out on every row is reached without its name being
    // looked for among the others.
    void AddVariable(const QString& name, std::function<QVariant()> fn);
    // How often a registered function is asked: on every call, or (Steady) once per preparation
    // for each place of the template that calls it with arguments that do not change while the
    // report is prepared (literals, steady variables, steady calls): the function answers the same
    // for the same arguments until the next preparation, and what it leaves behind is not relied on.
    enum class Calls { Each, Steady };
    // Registers a function; calls reach `fn`, or OnUserFunction when fn is empty, with the name in
    // upper case. Names are found without regard to case.
    void AddFunction(const QString& name, Function fn = {}, Calls calls = Calls::Each);
    Function OnUserFunction;
    // The figure of a registered function as a real, asked where FormatFloat prints it: `fn`
    // answers true with the real number the function's value would be (a double), or false where
    // its value is another (a null, a decimal), which is then asked as usual with the same
    // arguments. A figure printed on every row is thus not made into a value first.
    using RealFunction = std::function<bool(const QVariantList& args, double& out)>;
    void AddRealForm(const QString& name, RealFunction fn);

    // ---- output ----
    // Lays the template over the data. Throws ReportError (unknown dataset, field, function...).
    // First the rows still in edit in any data set are posted (data::PostPendingRows; a refusal
    // throws its DataError and prints nothing) and the query datasets bound here are read again
    // when something was posted.
    void PrepareReport();
    const PreparedReport& Prepared() const { return prepared_; }
    // While PrepareReport runs: a number of this preparation, unique among all reports (a caller
    // may keep what it looked up for the rows of one preparation under it); 0 at other times.
    quint64 Preparing() const { return preparing_; }
    int PageCount() const { return int(prepared_.pages.size()); }

    // Writes the prepared report (prepared now when it is not) as a PDF file. Throws ReportError.
    void ExportPdf(const QString& path);
    // Export by the file's extension: .pdf; .csv (the texts of each line, ";" between them, UTF-8);
    // .html; .jpg/.jpeg/.png (one image per page: "name_1.jpg", ... when there are several).
    // Throws ReportError, also for an extension it does not know.
    void Export(const QString& path);
    // Paints one prepared page into `target` (device coordinates) with the print mode applied.
    void PaintPage(QPainter& painter, int page, const QRectF& target, bool scaleToTarget) const;

    // Modal preview (prepares first). Errors go to the dialog service. Returns false when the
    // report could not be prepared.
    bool ShowReport(QWidget* parent = nullptr);
    // Qt's print dialog, then the printer. Returns true when printed.
    bool Print(QWidget* parent = nullptr);
    // Prints on a printer set up by the caller (its page range is honoured); false when the
    // printer cannot start.
    bool PrintTo(QPrinter& printer);
    // The designer: the template's text with reload, save and preview.
    void DesignReport(QWidget* parent = nullptr);

private:
    friend class Engine;
    void paintPages(QPagedPaintDevice& device, QPainter& painter, int resolution, int from, int to) const;
    ReportTemplate tpl_;
    QString fileName_, text_, baseDir_;
    QString displayName_ = QStringLiteral("(bez nazwy)");
    bool loaded_ = false;
    PreparedReport prepared_;
    QHash<QString, data::DataSet*> dataSets_;   // keys lower case
    QSet<QString> forward_;                      // links read forward, lower case
    struct Registered {
        Function fn;
        bool steady = false;
        RealFunction real;
    };
    QHash<QString, QVariant> variables_;        // keys lower case
    QHash<QString, std::function<QVariant()>> variableFns_;  // keys lower case
    quint32 variablesSet_ = 0;                  // grows with each SetVariable and AddVariable
    QSet<QString> steadyVariables_;             // lower case
    QHash<QString, Registered> functions_;      // keys upper case
    // Changes with the template, the data links, the functions and each preparation; unique
    // among all reports (the template's expressions keep what they resolved under it).
    quint64 generation_ = 0;
    quint64 preparing_ = 0;
    void renew();
};

// The file `name` inside `folder`, found without regard to case (exact spelling first). Returns
// an empty string when the name leaves the folder or the file does not exist.
QString findFileNoCase(const QString& folder, const QString& name);

}  // namespace tarvo::report
