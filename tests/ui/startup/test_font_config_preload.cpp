// The font configuration read ahead: the application starts beside it, finds
// its fonts after it, and a preload ends cleanly however it is left.

#include "ui/startup/font_config_preload.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

#include <memory>
#include <vector>

using vandrel::ui::FontConfigPreload;

class TestFontConfigPreload : public QObject {
    Q_OBJECT

private slots:
    // main() below starts the application as the program does: a preload,
    // then the application object, then the wait, then text.
    void applicationFindsItsFontsAfterThePreload()
    {
        QVERIFY(!QFontDatabase::families().isEmpty());
        const QFont font = QApplication::font();
        QVERIFY(QFontDatabase::families().contains(QFontInfo(font).family()));
        QVERIFY(QFontMetrics(font).height() > 0);
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("COM Ports")) > 0);
    }

    // A preload waited for twice, or not at all, or made after the
    // configuration was read, ends without blocking or ending the program
    // (a thread left unjoined would end it).
    void endsCleanlyHoweverLeft()
    {
        {
            FontConfigPreload preload;
            preload.wait();
            preload.wait();
        }
        std::vector<std::unique_ptr<FontConfigPreload>> preloads;
        for (int i = 0; i < 8; ++i)
            preloads.push_back(std::make_unique<FontConfigPreload>());
        preloads[2]->wait();
        preloads.clear();
        QVERIFY(!QFontDatabase::families().isEmpty());
    }
};

int main(int argc, char* argv[])
{
    FontConfigPreload preload;
    QApplication app(argc, argv);
    preload.wait();
    TestFontConfigPreload test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_font_config_preload.moc"
