/*
 * Puts Qt's own texts and formats into Polish through two independent calls on the application
 * object. One loads a translator. The other sets the default locale and leaves an event filter on
 * the application, which slips a proxy model into a QFileDialog that has none when it is polished.
 * The proxy rewrites the size and date cells and passes everything else through.
 */
#include "platform/ui/QtTranslations.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarvo::ui {

bool InstallQtTranslations(QCoreApplication& app)
{
    // Qt keeps only a pointer to an installed translator, so it must outlive this call; the
    // application owns it.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

namespace {

// The file list of a file dialog with the dates and sizes in the program's locale: Qt's file
// model writes them in the machine's ("15 Dec 2026 10:04" under the C locale).
class LocalFileModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale locale;
        switch (index.column()) {
        case 1:
            // A folder has no size to format and keeps the text of the model below.
            if (files->isDir(source)) break;
            return locale.formattedDataSize(files->size(source));
        case 3: return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

class FileDialogFormats : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polish arrives before the widget is first shown, so the list never appears in the other
        // format. A proxy set by the dialog's creator is kept.
        if (event->type() == QEvent::Polish)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog && !dialog->proxyModel())
                dialog->setProxyModel(new LocalFileModel(dialog));
        // The filter only watches: false lets the event reach its widget.
        return false;
    }
};

}  // namespace

void InstallPolishFormats(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    app.installEventFilter(new FileDialogFormats(&app));
}

}  // namespace tarvo::ui
