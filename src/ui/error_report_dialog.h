#pragma once
// The box that tells the user an error occurred, shows or saves the report,
// and lets the user continue, restart or close the program.

#include "files/error_report_log.h"
#include "ui/error_reporter.h"

#include <QDialog>

class QPlainTextEdit;

namespace vandrel::ui {

class ErrorReportDialog : public QDialog {
    Q_OBJECT
public:
    // `reportFile`: where the report was to be saved, named when it could not
    // be. `texts`: the texts of the user's language. The box opens over the
    // main window where that is shown, else (an error at start-up, before
    // the window is) centred on the screen.
    ErrorReportDialog(const files::ErrorReport& report, const QString& reportFile, QWidget* mainWindow,
                      ErrorReporter::Texts texts);

    ErrorReporter::Choice run();

    // Saves the report with the user's contact details, description and a
    // picture of the window into `folder`; returns the report file's path,
    // empty when it could not be written. Nothing is sent anywhere.
    static QString saveBugReport(const files::ErrorReport& report, const QString& contact, const QString& description,
                                 QWidget* mainWindow, const QString& folder);

private:
    void sendReport();
    QString text(const char* key) const { return texts_(key); }

    files::ErrorReport report_;
    QWidget* mainWindow_;
    ErrorReporter::Texts texts_;
    QPlainTextEdit* details_;
    ErrorReporter::Choice choice_ = ErrorReporter::Choice::Continue;
};

} // namespace vandrel::ui
