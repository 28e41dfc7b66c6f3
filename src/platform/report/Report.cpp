// A report: its template loaded, its datasets, variables and functions bound, its preparation
// (the engine in ReportEngine.h), and a template's files found without regard to case.
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"

#include "platform/data/QueryDataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>

namespace tarvo::report {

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
    // A print lays out what the windows show: the rows still in edit are posted first (a refusal
    // leaves as the post's DataError, the row as typed). A query the print read before such a
    // post is read again, so that it holds what was posted.
    if (data::PostPendingRows() > 0) {
        std::vector<data::DataSet*> reread;
        for (data::DataSet* ds : std::as_const(dataSets_))
            if (dynamic_cast<data::QueryDataSet*>(ds) && ds->Active() && !ds->IsEditing() &&
                std::find(reread.begin(), reread.end(), ds) == reread.end())
                reread.push_back(ds);
        for (data::DataSet* ds : reread) data::RefreshDataSet(*ds);
    }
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
