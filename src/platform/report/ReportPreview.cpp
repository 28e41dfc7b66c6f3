/*
 * Shows a prepared report one page at a time in a modal dialog, with controls for moving, zooming,
 * printing and saving. Buttons, keys and the page box all go through setPage(), and zoom choices
 * through setZoom(); both store their value and call render(), which paints the page into an image
 * and refreshes the controls. page_ and zoom_ are the shared state, and page_ has to be a valid
 * index whenever the report has pages. Both save commands ask for a path through a replaceable
 * function and end in saveTo(), where export errors become a message and a false result.
 */
#include "platform/report/ReportPreview.h"

#include "platform/ui/Guarded.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ScreenFit.h"
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tarvo::report {

namespace {
// Matches the first five entries of zoomBox_ by position; the two fit modes follow at indexes 5
// and 6. Adding or reordering an entry means changing the list in the constructor and these
// constants together.
const double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};
constexpr int kFitWidth = 5, kFitPage = 6;
}  // namespace

// The file dialog returns an empty string when the user cancels, and savePdf() treats an empty
// path as just that.
std::function<QString(QWidget*, const QString&)> ReportPreview::askPdfPath = [](QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Zapisz jako PDF"), suggested, QStringLiteral("Pliki PDF (*.pdf)"));
};

// The filter picked in the dialog is not handed back, so the path alone reaches saveTo().
std::function<QString(QWidget*, const QString&)> ReportPreview::askExportPath = [](QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Eksport"), suggested,
                                        QStringLiteral("Pliki PDF (*.pdf);;Pliki CSV (*.csv);;Strony HTML (*.html);;"
                                                       "Obrazy JPEG (*.jpg);;Obrazy PNG (*.png)"));
};

// Keeps a reference to the report, not a copy, so the report must outlive the dialog.
ReportPreview::ReportPreview(Report& report, QWidget* parent) : ui::GuardedDialog(parent), report_(report)
{
    setWindowTitle(QStringLiteral("Podgląd wydruku"));
    setModal(true);
    // As large as the screen lets it be: the page is read best at its real size.
    resize(ui::WindowRoom(this).size().boundedTo(QSize(1240, 1000)));
    auto* bar = new QHBoxLayout;
    first_ = new QPushButton(QStringLiteral("Pierwsza strona"), this);
    prev_ = new QPushButton(QStringLiteral("Poprzednia strona"), this);
    next_ = new QPushButton(QStringLiteral("Następna strona"), this);
    last_ = new QPushButton(QStringLiteral("Ostatnia strona"), this);
    pageSpin_ = new QSpinBox(this);
    // An empty report still gets the range 1 to 1. The range and the count label are set only
    // here, so the page count is expected to stay the same while the dialog is open.
    pageSpin_->setRange(1, std::max(1, report_.PageCount()));
    pageCount_ = new QLabel(QStringLiteral("z %1").arg(report_.PageCount()), this);
    zoomBox_ = new QComboBox(this);
    zoomBox_->addItems({QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"),
                        QStringLiteral("200%"), QStringLiteral("Szerokość strony"), QStringLiteral("Cała strona")});
    // Index 2 is 100%, which agrees with the initial zoom_ of 1.0.
    zoomBox_->setCurrentIndex(2);
    zoomBox_->setToolTip(QStringLiteral("Powiększenie"));
    print_ = new QPushButton(QStringLiteral("Drukuj..."), this);
    pdf_ = new QPushButton(QStringLiteral("Zapisz jako PDF..."), this);
    export_ = new QPushButton(QStringLiteral("Eksport..."), this);
    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    bar->addWidget(first_);
    bar->addWidget(prev_);
    bar->addWidget(new QLabel(QStringLiteral("Strona"), this));
    bar->addWidget(pageSpin_);
    bar->addWidget(pageCount_);
    bar->addWidget(next_);
    bar->addWidget(last_);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Powiększenie:"), this));
    bar->addWidget(zoomBox_);
    bar->addStretch();
    bar->addWidget(print_);
    bar->addWidget(pdf_);
    bar->addWidget(export_);
    bar->addWidget(close);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    // Created without a parent because setWidget() below hands ownership to the scroll area.
    pageView_ = new QLabel;
    scroll_->setWidget(pageView_);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(scroll_, 1);

    // Connected only after the widgets exist and have their starting values; otherwise setting the
    // range or the zoom index above could call render() while pageView_ is still unset.
    ui::connectGuarded(first_, &QPushButton::clicked, this, [this] { setPage(0); });
    ui::connectGuarded(prev_, &QPushButton::clicked, this, [this] { setPage(page_ - 1); });
    ui::connectGuarded(next_, &QPushButton::clicked, this, [this] { setPage(page_ + 1); });
    ui::connectGuarded(last_, &QPushButton::clicked, this, [this] { setPage(report_.PageCount() - 1); });
    ui::connectGuarded(pageSpin_, &QSpinBox::valueChanged, this, [this](int v) { setPage(v - 1); });
    ui::connectGuarded(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int i) { applyZoomChoice(i); });
    ui::connectGuarded(print_, &QPushButton::clicked, this, [this] { report_.Print(this); });
    ui::connectGuarded(pdf_, &QPushButton::clicked, this, [this] { savePdf(); });
    ui::connectGuarded(export_, &QPushButton::clicked, this, [this] { exportFile(); });
    ui::connectGuarded(close, &QPushButton::clicked, this, &QDialog::accept);
    render();
}

void ReportPreview::setPage(int page)
{
    // Callers may pass page_ - 1 or page_ + 1 unchecked: with 3 pages, index 3 becomes 2 and -1
    // becomes 0. With no pages the result is 0.
    page = std::clamp(page, 0, std::max(0, report_.PageCount() - 1));
    // Repainting is skipped only if a page image is already on view.
    if (page == page_ && !pageView_->pixmap().isNull()) return;
    page_ = page;
    render();
}

void ReportPreview::setZoom(double zoom)
{
    // The upper bound limits the image render() allocates: A4 at 8.0 is already about 6350 by 8980
    // pixels. The lower one also catches a fit computed from a tiny viewport.
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    render();
}

void ReportPreview::applyZoomChoice(int index)
{
    if (index >= 0 && index < kFitWidth) return setZoom(kZooms[index]);
    // Without pages there is no size to fit, and pages[page_] would be out of range.
    if (report_.PageCount() == 0) return;
    const QSizeF mm = report_.Prepared().pages[page_].sizeMm;
    const double pxPerMm = 96.0 / 25.4;
    // A few spare pixels keep rounding in render() from pushing the page past the edge of the
    // view.
    const QSize avail = scroll_->viewport()->size() - QSize(8, 8);
    // A4 is 210 mm, about 794 pixels at 96 dpi, so 1200 free pixels give a zoom of about 1.51. For
    // the whole page the smaller ratio wins: 900 free pixels of height against about 1123 give
    // 0.80.
    double z = avail.width() / (mm.width() * pxPerMm);
    if (index == kFitPage) z = std::min(z, avail.height() / (mm.height() * pxPerMm));
    setZoom(z);
}

void ReportPreview::render()
{
    const int n = report_.PageCount();
    // Without the blocker, setValue() would emit valueChanged and re-enter setPage() from inside
    // the drawing.
    const QSignalBlocker block(pageSpin_);
    pageSpin_->setValue(page_ + 1);
    first_->setEnabled(page_ > 0);
    prev_->setEnabled(page_ > 0);
    next_->setEnabled(page_ < n - 1);
    last_->setEnabled(page_ < n - 1);
    print_->setEnabled(n > 0);
    pdf_->setEnabled(n > 0);
    export_->setEnabled(n > 0);
    if (n == 0) {
        // Setting a text drops any pixmap from the label, so setPage() will not take its early
        // return.
        pageView_->setText(QStringLiteral("Wydruk nie zawiera stron."));
        pageView_->adjustSize();
        return;
    }
    const QSizeF mm = report_.Prepared().pages[page_].sizeMm;
    const double dpi = 96.0 * zoom_;
    const double pxPerMm = dpi / 25.4;
    QImage img(QSize(qRound(mm.width() * pxPerMm), qRound(mm.height() * pxPerMm)), QImage::Format_RGB32);
    // Must be set before the painter opens: Qt converts point sizes of fonts with the device's
    // resolution, so text scales along with the zoom.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before the finished image is converted to a pixmap.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        report_.PaintPage(p, page_, QRectF(0, 0, img.width(), img.height()), false);
    }
    pageView_->setPixmap(QPixmap::fromImage(img));
    // The scroll area does not resize its widget by itself, so the label has to take the new
    // pixmap's size here.
    pageView_->adjustSize();
}

bool ReportPreview::savePdf()
{
    // Only the last suffix is removed, so "lista.v2.xml" suggests "lista.v2.pdf".
    const QString base = report_.FileName().isEmpty() ? QStringLiteral("wydruk") : QFileInfo(report_.FileName()).completeBaseName();
    QString path = askPdfPath ? askPdfPath(this, base + QStringLiteral(".pdf")) : QString();
    if (path.isEmpty()) return false;
    // "lista" becomes "lista.pdf", while "lista.PDF" stays as typed.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    return saveTo(path);
}

bool ReportPreview::exportFile()
{
    const QString base = report_.FileName().isEmpty() ? QStringLiteral("wydruk") : QFileInfo(report_.FileName()).completeBaseName();
    const QString path = askExportPath ? askExportPath(this, base + QStringLiteral(".pdf")) : QString();
    return !path.isEmpty() && saveTo(path);
}

bool ReportPreview::saveTo(const QString& path)
{
    try {
        // Only ReportError is turned into a message; other exceptions pass on to the caller.
        report_.Export(path);
    } catch (const ReportError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
    return true;
}

// Keys arrive here only when the focused child has not used them. Home and End count only with
// Ctrl; whatever is not taken goes to QDialog, which closes on Escape.
void ReportPreview::keyPressEvent(QKeyEvent* e)
{
    const bool taken = ui::GuardedEvent(this, [&] {
        switch (e->key()) {
        case Qt::Key_PageDown: setPage(page_ + 1); return true;
        case Qt::Key_PageUp: setPage(page_ - 1); return true;
        case Qt::Key_Home: if (e->modifiers() & Qt::ControlModifier) { setPage(0); return true; } break;
        case Qt::Key_End: if (e->modifiers() & Qt::ControlModifier) { setPage(report_.PageCount() - 1); return true; } break;
        default: break;
        }
        return false;
    });
    if (!taken) QDialog::keyPressEvent(e);
}

}  // namespace tarvo::report
