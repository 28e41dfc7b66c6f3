#pragma once
// The modal preview of a prepared report: page navigation, zoom, printing and saving as PDF.
#include "platform/ui/GuardedDialog.h"
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace tarvo::report {

class Report;

class ReportPreview : public ui::GuardedDialog {
    Q_OBJECT
public:
    explicit ReportPreview(Report& report, QWidget* parent = nullptr);

    int currentPage() const { return page_; }  // 0-based
    void setPage(int page);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);  // 1.0 is the paper's real size on a 96 dpi screen
    // Saves the report as PDF to a path chosen by the user (or by askPdfPath); false when
    // cancelled or failed (the failure is shown through the dialog service).
    bool savePdf();

    // Exports to a file of a format the user picks (PDF, CSV, HTML, JPEG, PNG); false when
    // cancelled or failed.
    bool exportFile();

    // Ask for the target path; tests replace them. The defaults are the file dialog.
    static std::function<QString(QWidget* parent, const QString& suggested)> askPdfPath;
    static std::function<QString(QWidget* parent, const QString& suggested)> askExportPath;

    // The report shown (prepared).
    const Report& report() const { return report_; }

    QPushButton* printButton() const { return print_; }
    QPushButton* pdfButton() const { return pdf_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void render();
    void applyZoomChoice(int index);

    Report& report_;
    int page_ = 0;
    double zoom_ = 1.0;
    QScrollArea* scroll_;
    QLabel* pageView_;
    QSpinBox* pageSpin_;
    QLabel* pageCount_;
    QComboBox* zoomBox_;
    QPushButton *first_, *prev_, *next_, *last_, *print_, *pdf_, *export_;
    bool saveTo(const QString& path);
};

}  // namespace tarvo::report
