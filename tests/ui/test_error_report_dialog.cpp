// The error report's box and its send-report assistant: where the box
// opens, and that every text of both is the user's language.

#include "i18n/builtin_table.h"
#include "ui/error_report_dialog.h"
#include "ui/error_reporter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vandrel::ui;

namespace {

constexpr int kSpanish = 5;

// The built-in text of a key in a language.
QString builtin(const char* key, int language)
{
    return vandrel::i18n::builtinRow(vandrel::i18n::Section::Strings, QString::fromLatin1(key))->cell(language);
}

ErrorReporter::Texts textsIn(int language)
{
    return [language](const char* key) { return builtin(key, language); };
}

// Runs `inside` on the modal box once it is open; the box must be closed by it.
void whenModalOpens(const std::function<void(QWidget*)>& inside)
{
    QTimer::singleShot(0, [inside] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        inside(box);
    });
}

QStringList texts(const QWidget* box)
{
    QStringList all;
    for (const QLabel* label : box->findChildren<QLabel*>())
        all << label->text();
    for (const QAbstractButton* button : box->findChildren<QAbstractButton*>())
        all << button->text();
    for (const QLineEdit* edit : box->findChildren<QLineEdit*>())
        all << edit->placeholderText();
    for (const QPlainTextEdit* edit : box->findChildren<QPlainTextEdit*>())
        all << edit->placeholderText();
    return all;
}

vandrel::files::ErrorReport unsavedReport()
{
    vandrel::files::ErrorReport report;
    report.error = QStringLiteral("The serial port is not open.");
    report.saved = false;
    return report;
}

} // namespace

class TestErrorReportDialog : public QObject {
    Q_OBJECT
private slots:
    // An error at start-up comes before the main window is shown: the box
    // is centred on the screen, not on the hidden window in its corner.
    void startUpBoxIsCentredOnTheScreen()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(0, 0, 370, 539);
        ErrorReportDialog box(unsavedReport(), QStringLiteral("bugreport.txt"), &mainWindow, textsIn(1));
        QVERIFY(!box.parentWidget());
        QRect shownAt;
        whenModalOpens([&](QWidget* open) {
            shownAt = open->frameGeometry();
            open->close();
        });
        box.run();
        // Within the frame, which is not known before the box is shown.
        const QRect screen = mainWindow.screen()->geometry();
        QVERIFY2(std::abs(shownAt.center().x() - screen.center().x()) <= 4 &&
                     std::abs(shownAt.center().y() - screen.center().y()) <= 4,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(shownAt.x())
                                .arg(shownAt.y())
                                .arg(shownAt.width())
                                .arg(shownAt.height())));
    }

    // Once the window is shown, the box belongs to it and opens over it.
    void laterBoxOpensOverTheWindow()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(300, 40, 370, 539);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        ErrorReportDialog box(unsavedReport(), QStringLiteral("bugreport.txt"), &mainWindow, textsIn(1));
        QCOMPARE(box.parentWidget(), &mainWindow);
        QRect shownAt;
        whenModalOpens([&](QWidget* open) {
            shownAt = open->frameGeometry();
            open->close();
        });
        box.run();
        // Qt centres it by the frames as it estimates them before the box's own
        // is known (up to 8 pixels a side on Windows); at the screen's edge
        // it would be hundreds of pixels off.
        QVERIFY2(std::abs(shownAt.center().x() - mainWindow.frameGeometry().center().x()) <= 16,
                 qPrintable(QStringLiteral("box %1+%2, window %3+%4")
                                .arg(shownAt.x())
                                .arg(shownAt.width())
                                .arg(mainWindow.frameGeometry().x())
                                .arg(mainWindow.frameGeometry().width())));
    }

    // The reporter opens the box in the language the window gave it: every
    // text of the box and of its assistant, none of them English.
    void boxAndAssistantSpeakTheUsersLanguage()
    {
        QTemporaryDir folder;
        ErrorReporter reporter;
        QWidget mainWindow;
        reporter.setMainWindow(&mainWindow, textsIn(kSpanish));
        // A report folder that cannot be written: the box tells so.
        reporter.setReportFolder(folder.filePath(QStringLiteral("bugreport.txt/x")));
        QVERIFY(QFile(folder.filePath(QStringLiteral("bugreport.txt"))).open(QIODevice::WriteOnly));
        QStringList box, assistant;
        whenModalOpens([&](QWidget* open) {
            box = texts(open);
            whenModalOpens([&](QWidget* ask) {
                assistant = texts(ask);
                ask->close();
            });
            open->findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
            open->findChild<QPushButton*>(QStringLiteral("continueButton"))->click();
        });
        reporter.report(QStringLiteral("The serial port is not open."), "ApdDataPacket1");
        QCOMPARE(reporter.reportsShown(), 1);

        const QString reportFile = QDir::toNativeSeparators(reporter.reportFilePath());
        for (const char* key : {"IDS_281", "IDS_283", "IDS_284", "IDS_285", "IDS_286", "IDS_287"})
            QVERIFY2(box.contains(builtin(key, kSpanish)), key);
        QVERIFY(box.contains(builtin("IDS_282", kSpanish).arg(reportFile)));
        for (const char* key : {"IDS_288", "IDS_289", "IDS_290", "IDS_291", "IDS_292", "IDS_296", "IDS_297"})
            QVERIFY2(assistant.contains(builtin(key, kSpanish)), key);
        for (const QString& shown : box + assistant)
            QVERIFY2(shown == QLatin1String("The serial port is not open.") || !shown.contains(QLatin1String(" the ")),
                     qPrintable(shown));
    }

    // An error without words of its own is named in the user's language;
    // without a window's texts the first language's serve.
    void unknownErrorInTheUsersLanguage()
    {
        QTemporaryDir folder;
        QWidget mainWindow;
        for (int language : {kSpanish, 1}) {
            ErrorReporter reporter;
            reporter.setReportFolder(folder.path());
            if (language != 1)
                reporter.setMainWindow(&mainWindow, textsIn(language));
            QString told;
            reporter.ask = [&](const vandrel::files::ErrorReport& report) {
                told = report.error;
                return ErrorReporter::Choice::Continue;
            };
            reporter.guard("SpTBXRead", [language] { throw language; });
            QCOMPARE(told, builtin("IDS_298", language));
        }
        QCOMPARE(builtin("IDS_298", 1), QStringLiteral("An unknown error."));
    }
};

QTEST_MAIN(TestErrorReportDialog)
#include "test_error_report_dialog.moc"
