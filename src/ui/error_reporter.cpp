/*
 * Turns errors into saved reports and asks the user how to go on. guard() catches what escapes
 * from an event and passes it through reportCurrentException() to report(), which fills in the
 * report, drops a repeated one, saves it, and then calls `ask` and acts on the choice. startUp()
 * uses the same path and compares quitRequests_ before and after to learn whether the user chose
 * to leave.
 */
#include "ui/error_reporter.h"

#include "i18n/builtin_table.h"
#include "i18n/languages.h"
#include "ui/error_report_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <exception>

namespace vandrel::ui {

ErrorReporter::ErrorReporter()
{
    // Creates log_, which reportFilePath() and report() use without a check.
    setReportFolder(QString());
    ask = [this](const files::ErrorReport& report) { return askWithDialog(report); };
    restart = [this] {
        // This copy closes first (its settings written, its port released),
        // so that the new one finds both free.
        if (mainWindow_)
            mainWindow_->close();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
        QCoreApplication::exit(0);
    };
    close = [this] {
        // Closing the window runs the normal close, which closes the port.
        if (mainWindow_)
            mainWindow_->close();
        QCoreApplication::exit(0);
    };
}

void ErrorReporter::setMainWindow(QWidget* window, Texts texts)
{
    mainWindow_ = window;
    // The texts go together with the window: without one, text() falls back to the built-in
    // English row.
    texts_ = window ? std::move(texts) : Texts();
}

QString ErrorReporter::text(const char* key) const
{
    if (texts_)
        return texts_(key);
    const std::optional<i18n::TranslationRow> row = i18n::builtinRow(i18n::Section::Strings, QString::fromLatin1(key));
    return row ? row->cell(i18n::kEnglish) : QString();
}

void ErrorReporter::setReportFolder(const QString& folder)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    log_ = std::make_unique<files::ErrorReportLog>(QDir(dir).filePath(QStringLiteral("bugreport.txt")));
}

QString ErrorReporter::reportFilePath() const
{
    return log_->filePath();
}

void ErrorReporter::reportCurrentException(const char* event)
{
    QString error;
    try {
        // Throws the current exception again to learn its type. With no exception being handled,
        // this would end the program through std::terminate.
        throw;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = text("IDS_298");
    }
    report(error, event);
}

void ErrorReporter::report(const QString& error, const char* event)
{
    files::ErrorReport r;
    r.time = QDateTime::currentDateTime();
    r.version = version_;
    r.error = error;
    r.event = QString::fromLatin1(event);
    if (traceLines)
        r.trace = traceLines();

    // An error that repeats an earlier one is not reported again. One raised
    // while a report is on screen is saved, but gets no second box.
    if (!log_->isNew(r))
        return;
    // The folder may not exist yet. The result of append() goes into the report before `ask` sees
    // it, so the box can name the file that could not be written.
    QDir().mkpath(QFileInfo(log_->filePath()).absolutePath());
    r.saved = log_->append(r);
    if (inReport_)
        return;

    // The box runs its own event loop, in which further events can fail and come back into
    // report() before ask() returns.
    inReport_ = true;
    ++shown_;
    const Choice choice = ask(r);
    inReport_ = false;
    // Counted before the handlers run, as they may be replaced or empty; startUp() relies on the
    // count, not on what they do.
    if (choice == Choice::Restart || choice == Choice::Close)
        ++quitRequests_;
    if (choice == Choice::Restart && restart)
        restart();
    else if (choice == Choice::Close && close)
        close();
}

ErrorReporter::Choice ErrorReporter::askWithDialog(const files::ErrorReport& report)
{
    ErrorReportDialog dialog(report, reportFilePath(), mainWindow_, [this](const char* key) { return text(key); });
    return dialog.run();
}

void ErrorReporter::guard(const char* event, const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        reportCurrentException(event);
    }
}

bool ErrorReporter::startUp(QWidget& window, const std::function<void()>& formCreate)
{
    const int before = quitRequests_;
    guard("FormCreate", formCreate);
    if (quitRequests_ == before)
        return true;
    // The window is closed here as well, since formCreate may have failed before setMainWindow()
    // was called.
    window.close();
    return false;
}

} // namespace vandrel::ui
