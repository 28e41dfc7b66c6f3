#pragma once
// The service-mode designer: the template's text in an editor, reloaded from its file, saved back
// and previewed over the data bound to the report.
#include "platform/ui/GuardedDialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarvo::report {

class Report;

class ReportDesigner : public ui::GuardedDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(Report& report, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    // Reads the file again; false when it is missing or bad (shown through the dialog service).
    bool reload();
    // Writes the edited text to the file after checking that it reads; false on error.
    bool save();
    // Takes the edited text into the report and shows the preview; false when it does not read.
    bool preview();

private:
    bool apply();

    Report& report_;
    QPlainTextEdit* editor_;
    QLabel* status_;
};

}  // namespace tarvo::report
