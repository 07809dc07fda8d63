#pragma once
// The application's error report: every error that no handler catches ends up
// here, is saved to "bugreport.txt" and offered to the user once per kind.

#include "files/error_report_log.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace vandrel::ui {

class ErrorReporter {
public:
    enum class Choice { Continue, Restart, Close };

    ErrorReporter();
    ErrorReporter(const ErrorReporter&) = delete;
    ErrorReporter& operator=(const ErrorReporter&) = delete;

    // Where reports are saved: the data folder when there is one, else the
    // user's writable data folder.
    void setReportFolder(const QString& folder);
    QString reportFilePath() const;
    void setVersion(const QString& version) { version_ = version; }
    // The text of a key in the language the user reads.
    using Texts = std::function<QString(const char* key)>;

    // The window whose trace and picture go into a report, and the texts of
    // its active language for the report's box; without them (no window, or
    // before it has a language) the first language's built-in texts.
    void setMainWindow(QWidget* window, Texts texts = {});
    // The last lines of the trace, asked for when a report is made.
    std::function<QStringList()> traceLines;

    // Reports the error being handled (call from inside a catch block).
    void reportCurrentException(const char* event);
    // Reports an error with a known text.
    void report(const QString& error, const char* event);

    // Shows the report to the user and returns what the user chose; the
    // dialog by default. Tests replace it.
    std::function<Choice(const files::ErrorReport& report)> ask;
    // What "restart" and "close" do; the application's by default.
    std::function<void()> restart;
    std::function<void()> close;

    int reportsShown() const { return shown_; }
    // How often the user chose to restart or close the program. Before the
    // event loop runs, leaving it falls to the caller: exit() does nothing then.
    int quitRequests() const { return quitRequests_; }

    // Runs `body`; an error escaping from it is reported as happening in
    // `event`, and the program goes on with the next event.
    void guard(const char* event, const std::function<void()>& body);

    // Start-up before the event loop: `formCreate` guarded as the event
    // "FormCreate". False when the user chose in the error box to restart or
    // close the program: `window` has been closed then (its close ran) and
    // must not be shown.
    bool startUp(QWidget& window, const std::function<void()>& formCreate);

private:
    Choice askWithDialog(const files::ErrorReport& report);

    QString text(const char* key) const;

    std::unique_ptr<files::ErrorReportLog> log_;
    QString version_;
    QWidget* mainWindow_ = nullptr;
    Texts texts_;
    int shown_ = 0;
    bool inReport_ = false;
    int quitRequests_ = 0;
};

} // namespace vandrel::ui
