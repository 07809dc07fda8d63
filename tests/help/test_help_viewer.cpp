// The help program: the guide it shows, its links and pictures, the messages
// it explains, and the program itself beside the executable.

#include "help/help_choice.h"
#include "help/viewer/guide_window.h"
#include "help/viewer/heading_anchors.h"
#include "i18n/builtin_table.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

using namespace vandrel;

namespace {

// The links and pictures of a document, in order.
QStringList targetsOf(const QTextDocument* document, bool images)
{
    QStringList targets;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (images && format.isImageFormat())
                targets.append(format.toImageFormat().name());
            else if (!images && format.isAnchor() && !format.anchorHref().isEmpty())
                targets.append(format.anchorHref());
        }
    }
    targets.removeDuplicates();
    return targets;
}

QString collapsed(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

} // namespace

class TestHelpViewer : public QObject {
    Q_OBJECT
private slots:
    // clang-format off
    void anchorNames_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("name");
        QTest::newRow("words") << "Connecting the modem" << "connecting-the-modem";
        QTest::newRow("colon left out") << "Access to the port: the dialout group" << "access-to-the-port-the-dialout-group";
        QTest::newRow("dots and digits") << "Defaults.. and COM1" << "defaults-and-com1";
        QTest::newRow("hyphen and underscore kept") << "Vandrel_Help re-run" << "vandrel_help-re-run";
        QTest::newRow("letters of other scripts") << "Язык Über" << "язык-über";
        QTest::newRow("outer spaces") << "  Help  " << "help";
    }
    // clang-format on
    void anchorNames()
    {
        QFETCH(QString, heading);
        QFETCH(QString, name);
        QCOMPARE(help::headingAnchorName(heading), name);
    }

    void repeatedHeadingsGetNumbers()
    {
        QTextDocument document;
        document.setMarkdown(QStringLiteral("# Help\n\ntext\n\n## Help\n\n## Help\n\n## Other\n"));
        QCOMPARE(help::addHeadingAnchors(&document), QStringList({"help", "help-1", "help-2", "other"}));
    }

    void showsTheGuide()
    {
        help::GuideWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Vandrel Help"));
        const QTextDocument* document = window.browser()->document();
        QCOMPARE(document->begin().text(), QStringLiteral("Vandrel user guide"));
        QCOMPARE(document->begin().blockFormat().headingLevel(), 1);
        QVERIFY(window.anchors().contains("the-network-key-file"));
    }

    // A link inside the guide that leads nowhere would leave the reader
    // where they are, without a word.
    void everyLinkInsideTheGuideHasItsHeading()
    {
        help::GuideWindow window;
        const QStringList links = targetsOf(window.browser()->document(), false);
        QVERIFY(links.size() >= 10);
        for (const QString& link : links) {
            if (!link.startsWith(u'#'))
                continue;
            QVERIFY2(window.anchors().contains(link.mid(1)), qPrintable(link));
        }
    }

    // As a click does it.
    void aLinkMovesToItsHeading()
    {
        help::GuideWindow window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextBrowser* browser = window.browser();
        QScrollBar* scroll = browser->verticalScrollBar();
        QCOMPARE(scroll->value(), 0);
        const auto follow = [&](const char* link) { emit browser->anchorClicked(QUrl(link)); };
        const auto headingTop = [&](const QString& heading) {
            QTextBlock block = browser->document()->begin();
            while (block.isValid() && !(block.blockFormat().headingLevel() > 0 && block.text() == heading))
                block = block.next();
            return int(browser->document()->documentLayout()->blockBoundingRect(block).top());
        };

        follow("#the-network-key-file");
        QTRY_VERIFY(scroll->value() > 0);
        QVERIFY(qAbs(scroll->value() - headingTop("The network key file")) <= 2);
        follow("#connecting-the-modem");
        QTRY_VERIFY(qAbs(scroll->value() - headingTop("Connecting the modem")) <= 2);
        // Alt+Home is the guide's top again.
        QTest::keyClick(&window, Qt::Key_Home, Qt::AltModifier);
        QCOMPARE(scroll->value(), 0);
        follow("qrc:/guide/user-guide.md#the-error-report-box");
        QTRY_VERIFY(scroll->value() > headingTop("The network key file"));
    }

    void everyPictureIsThere()
    {
        help::GuideWindow window;
        const QStringList images = targetsOf(window.browser()->document(), true);
        QVERIFY(!images.isEmpty());
        for (const QString& image : images) {
            const QUrl url = window.browser()->source().resolved(QUrl(image));
            const QVariant loaded = window.browser()->loadResource(QTextDocument::ImageResource, url);
            QVERIFY2(!loaded.isNull() && !loaded.value<QByteArray>().isEmpty(), qPrintable(image));
        }
    }

    // Every message of the program is quoted in the guide as it is shown,
    // with words in capitals where the program fills something in.
    void theGuideExplainsEveryMessage()
    {
        help::GuideWindow window;
        const QString guide = collapsed(window.browser()->document()->toPlainText());
        const i18n::TranslationTable table = i18n::builtinTable();
        QStringList keys = {"IDS_3", "IDS_4", "IDS_7", "IDS_8", "IDS_86", "IDS_97"};
        for (int n = 201; n <= 215; ++n)
            keys.append(QStringLiteral("IDS_%1").arg(n));
        for (int n = 250; n <= 254; ++n)
            keys.append(QStringLiteral("IDS_%1").arg(n));
        keys += {"IDS_258", "IDS_260", "IDS_261"};
        for (const QString& key : keys) {
            const i18n::TranslationRow* row = table.findRow(i18n::Section::Strings, key, Qt::CaseSensitive);
            QVERIFY2(row, qPrintable(key));
            for (const QString& part : row->cell(1).split(QRegularExpression(QStringLiteral("%\\d")))) {
                const QString quoted = collapsed(part).trimmed();
                QVERIFY2(quoted.isEmpty() || guide.contains(quoted), qPrintable(key + ": " + quoted));
            }
        }
        QVERIFY(guide.contains("An error occurred in the application."));
    }

    // The "Help" item of a build finds the help program where it looks: in
    // the folder of vandrel.
    void theProgramLiesBesideTheExecutable()
    {
        const QString program = help::defaultHelpFile(QFileInfo(QStringLiteral(VANDREL_PATH)).path() + u'/');
        QCOMPARE(QFileInfo(program).canonicalFilePath(),
                 QFileInfo(QStringLiteral(VANDREL_HELP_PATH)).canonicalFilePath());
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_WIN
        // A window of its own: on Windows terminate() closes a program as a
        // user does, with WM_CLOSE to its windows, and an offscreen one has
        // none to receive it.
        environment.remove("QT_QPA_PLATFORM");
#else
        environment.insert("QT_QPA_PLATFORM", "offscreen");
#endif
        process.setProcessEnvironment(environment);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        // It shows its window until it is closed: no exit of its own.
        QVERIFY(!process.waitForFinished(1500));
#ifdef Q_OS_WIN
        // The close reaches the program only once its window is there, which
        // under Wine may take seconds after the start; until then it is sent
        // again. Closed so, it ends as after a user's close.
        QVERIFY(QTest::qWaitFor(
            [&] {
                process.terminate();
                return process.waitForFinished(500);
            },
            30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
#else
        process.terminate();
        QVERIFY(process.waitForFinished(5000));
#endif
    }
};

QTEST_MAIN(TestHelpViewer)
#include "test_help_viewer.moc"
