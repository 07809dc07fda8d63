// A trace line as the window shows it: what would be invisible or would act
// on the text around it becomes a visible escape, and nothing else changes.

#include "link/visible_text.h"

#include <QTest>

using vandrel::link::visibleText;

class TestVisibleText : public QObject {
    Q_OBJECT
private slots:
    // clang-format off
    void visibleText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* name, const QString& line, const QString& shown) {
            QTest::newRow(name) << line << shown;
        };
        row("empty", "", "");
        row("a reply", "OK", "OK");
        row("a command and its closing CR", "ATCH\r", "ATCH");
        row("a CR alone", "\r", "");
        row("only the last CR closes the line", "OK\r\r", "OK<CR>");
        row("CR LF stays a line break", "one\r\ntwo", "one\r\ntwo");
        row("CR and LF alone", "a\rb\nc", "a<CR>b<LF>c");
        row("NUL, ESC, BEL", QString::fromLatin1("A\0B\x1B[2J\a", 8), "A<NUL>B<ESC>[2J<BEL>");
        row("every other control character", QString::fromLatin1("\x01\x08\x09\x0B\x0C\x1F\x7F"),
            "<SOH><BS><HT><VT><FF><US><DEL>");
        row("C1 controls", QStringLiteral("x\u0085y\u009B"), "x<U+0085>y<U+009B>");
        row("right-to-left override", QStringLiteral("12\u202E34"), "12<U+202E>34");
        row("bidirectional isolates and marks", QStringLiteral("\u2067a\u2069\u200E\u200F\u061C"),
            "<U+2067>a<U+2069><U+200E><U+200F><U+061C>");
        row("zero-width characters and the byte-order mark", QStringLiteral("\uFEFFa\u200Bb\u200D"),
            "<U+FEFF>a<U+200B>b<U+200D>");
        row("line and paragraph separators", QStringLiteral("a\u2028b\u2029"), "a<U+2028>b<U+2029>");
        row("a format character beyond the first plane", QString::fromUcs4(U"\U000E0001x"), "<U+E0001>x");
        row("half of a surrogate pair", QString(QChar(0xD800)) + "x", "<U+D800>x");
        // What the trace shows in any of its languages, and a device's
        // letters of any script, replacement characters of bytes that were
        // no text included, stay as they are.
        row("letters of every script", QStringLiteral("Kанал 渠道 Çıkış שלום عربي \U0001F600 \uFFFD"),
            QStringLiteral("Kанал 渠道 Çıkış שלום عربي \U0001F600 \uFFFD"));
        row("angle brackets of a device", "<OK>", "<OK>");
    }
    // clang-format on

    // A device's bytes as text, none lost: what is no UTF-8 shows byte by byte.
    void deviceText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an answer") << QByteArray("OK\r") << QString("OK");
        QTest::newRow("UTF-8") << QByteArray("Kan\xC3\xA1l \xE6\xB8\xA0") << QStringLiteral("Kanál 渠");
        QTest::newRow("a replacement character sent as such") << QByteArray("\xEF\xBF\xBD") << QStringLiteral("\uFFFD");
        QTest::newRow("stray bytes") << QByteArray("A\xFF\x80Z") << QString("A<xFF><x80>Z");
        QTest::newRow("a sequence cut short") << QByteArray("\xE6\xB8") << QString("<xE6><xB8>");
        QTest::newRow("an overlong slash") << QByteArray("\xC0\xAF") << QString("<xC0><xAF>");
        QTest::newRow("a surrogate in UTF-8") << QByteArray("\xED\xA0\x80") << QString("<xED><xA0><x80>");
        QTest::newRow("NUL stays a control") << QByteArray("A\0B", 3) << QString("A<NUL>B");
    }
    void deviceText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(vandrel::link::visibleText(vandrel::link::deviceText(bytes)), shown);
    }

    void visibleText()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QCOMPARE(vandrel::link::visibleText(line), shown);
    }
};

QTEST_GUILESS_MAIN(TestVisibleText)
#include "test_visible_text.moc"
