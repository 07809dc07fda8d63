// The key file: the key for a channel, what makes an entry or the file unusable, and the message for each cause.

#include "link/network_key.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vandrel::link;
using Status = NetworkKeyLookup::Status;

// Runs networkKeyForChannel on real files in a temporary directory and compares the status and key
// it returns, then checks the text networkKeyRefusal gives for each status. Faults in the content
// go through lookup, which writes raw bytes; faults of the path itself go through
// fileThatCannotBeRead, which puts a folder, link, FIFO or oversized file there.
// refusalSaysTheCause touches no file and fills in a NetworkKeyLookup by hand. Each test runs once
// per row of the function with its name plus _data, and QFETCH finds columns by name and type, so
// the two must change together.
class TestNetworkKey : public QObject {
    Q_OBJECT
private slots:
    // clang-format off
    void lookup_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("channel");
        // The status travels as an int, a type QTest can store without a metatype declaration; the
        // tests cast back where they need the enum.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        // 28 hex digits: with the four of a channel's suffix they make the 32 digits of a whole
        // key.
        const QByteArray prefix = "00112233445566778899aabbccdd";
        QTest::newRow("upper-cased")
            << "[NetworkKey]\r\nPrefix=" + prefix + "\r\n10=ab0f\r\n" << "10" << int(Status::Ok)
            << "00112233445566778899AABBCCDDAB0F";
        QTest::newRow("names ignore case and spaces around values")
            << "[networkkey]\r\nprefix = " + prefix + " \r\nd= 0001\r\n" << "D" << int(Status::Ok)
            << "00112233445566778899AABBCCDD0001";
        // With the section missing, both the prefix and the channel entry are absent; the prefix
        // is the one reported.
        QTest::newRow("other section only") << "[Other]\r\nPrefix=" + prefix + "\r\nD=0001\r\n" << "D"
                                            << int(Status::BadPrefix) << "";
        // 28 + 4 = 32 digits, as long as a finished key, yet refused as a prefix although the
        // entry for D is valid.
        QTest::newRow("prefix of 32 digits") << "[NetworkKey]\r\nPrefix=" + prefix + "0000\r\nD=0001\r\n" << "D"
                                             << int(Status::BadPrefix) << "";
        // Four characters long and readable as a number, so neither the length nor a plain number
        // conversion is enough to refuse it; each character must be a hex digit.
        QTest::newRow("suffix with a sign") << "[NetworkKey]\r\nPrefix=" + prefix + "\r\nD=-001\r\n" << "D"
                                            << int(Status::BadChannelKey) << "";
        // An entry without a value must not yield the bare prefix as a key.
        QTest::newRow("empty suffix") << "[NetworkKey]\r\nPrefix=" + prefix + "\r\nD=\r\n" << "D"
                                      << int(Status::BadChannelKey) << "";
        // Saved by Notepad as "Unicode" (UTF-16 with its mark), as the
        // settings file may be.
        const QString text = "[NetworkKey]\r\nPrefix=" + QString::fromLatin1(prefix) + "\r\nE=12cd\r\n";
        QByteArray littleEndian("\xFF\xFE"), bigEndian("\xFE\xFF");
        for (QChar c : text) {
            // The bytes go in one at a time because half of them are zero, which would end a C
            // string. The letter E (U+0045) becomes 45 00 in the little-endian copy and 00 45 in
            // the big-endian one.
            littleEndian += char(c.unicode() & 0xFF);
            littleEndian += char(c.unicode() >> 8);
            bigEndian += char(c.unicode() >> 8);
            bigEndian += char(c.unicode() & 0xFF);
        }
        QTest::newRow("UTF-16, little-endian") << littleEndian << "E" << int(Status::Ok)
                                               << "00112233445566778899AABBCCDD12CD";
        QTest::newRow("UTF-16, big-endian") << bigEndian << "E" << int(Status::Ok)
                                            << "00112233445566778899AABBCCDD12CD";
    }
    // clang-format on
    void lookup()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, channel);
        QFETCH(int, status);
        QFETCH(QString, key);
        QTemporaryDir dir;
        QFile file(dir.filePath("Vandrel.key"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes QFile's buffer; the lookup opens the file by name and could otherwise
        // find it empty.
        file.close();
        const NetworkKeyLookup result = networkKeyForChannel(file.fileName(), channel);
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.key, key);
    }

    // What the file is decides the message: each cause its own, never "no
    // valid Prefix" for a file that could not be read at all.
    void fileThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << "missing" << int(Status::FileMissing);
        // The link itself exists, but its target decides, so this counts as missing.
        QTest::newRow("link to nothing") << "dangling" << int(Status::FileMissing);
        QTest::newRow("folder") << "folder" << int(Status::FileNotRegular);
        QTest::newRow("FIFO") << "fifo" << int(Status::FileNotRegular);
        QTest::newRow("link to a device") << "device" << int(Status::FileNotRegular);
        QTest::newRow("too large") << "large" << int(Status::FileTooLarge);
        QTest::newRow("unreadable") << "unreadable" << int(Status::FileDenied);
    }

    // The row "missing" matches no branch below, so nothing is created at the path.
    void fileThatCannotBeRead()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString path = dir.filePath("Vandrel.key");
        const QByteArray good = "[NetworkKey]\r\nPrefix=00112233445566778899aabbccdd\r\nD=0001\r\n";
        // The QFile is destroyed on return, which writes out and closes the file before its size
        // or permissions are changed.
        auto put = [&](const QByteArray& content) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("Vandrel.key"));
        } else if (kind == "dangling" || kind == "fifo" || kind == "device" || kind == "unreadable") {
#ifdef Q_OS_UNIX
            // (On Windows QFile::link makes a shell shortcut, a file like any other.)
            if (kind == "dangling")
                QVERIFY(QFile::link(dir.filePath("nowhere"), path));
            else if (kind == "fifo")
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else if (kind == "device")
                QVERIFY(QFile::link("/dev/null", path));
            else if (::geteuid() == 0)
                QSKIP("the superuser may read any file");
            else {
                // The content is valid, so only the permissions can cause the refusal.
                put(good);
                QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
            }
#else
            QSKIP("needs symbolic links, FIFOs, devices and POSIX permissions");
#endif
        } else if (kind == "large") {
            // A valid key at the start does not make a huge file acceptable.
            put(good);
            // One byte over the limit, the smallest size that exceeds it.
            QVERIFY(QFile::resize(path, kMaxNetworkKeyFileSize + 1));
        }

        const NetworkKeyLookup found = networkKeyForChannel(path, "D");
        QCOMPARE(int(found.status), status);
        // A refused file must leave no key behind, even where its content holds a good one.
        QVERIFY(found.key.isEmpty());
    }

    // clang-format off
    void refusalSaysTheCause_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << int(Status::FileMissing) << "" << "IDS_201 <path>";
        QTest::newRow("bad prefix") << int(Status::BadPrefix) << "" << "IDS_202 <path>";
        QTest::newRow("bad channel key") << int(Status::BadChannelKey) << "" << "IDS_203 <path> 10";
        QTest::newRow("denied") << int(Status::FileDenied) << "" << "IDS_233 <path>";
        QTest::newRow("not a regular file") << int(Status::FileNotRegular) << "" << "IDS_234 <path>";
        QTest::newRow("too large") << int(Status::FileTooLarge) << "" << "IDS_235 <path> 65536";
        // The only row with a reason: the system's words fill the second placeholder.
        QTest::newRow("other error") << int(Status::FileUnreadable) << "Input/output error"
                                     << "IDS_236 <path> Input/output error";
        QTest::newRow("ok") << int(Status::Ok) << "" << "";
    }
    // clang-format on

    void refusalSaysTheCause()
    {
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        NetworkKeyLookup lookup;
        lookup.status = Status(status);
        lookup.reason = reason;
        // Each text with the placeholders of the real one.
        const auto text = [](const char* key) {
            // As a QByteArray the key is compared by content; == on two char pointers would
            // compare addresses.
            const QByteArray k(key);
            return QString::fromLatin1(key) + " %1" + (k == "IDS_203" || k == "IDS_235" || k == "IDS_236" ? " %2" : "");
        };
        const QString path = QStringLiteral("/data/Vandrel.key");
        QString expected = message;
        // Done here and not in the rows, since the separators in the message depend on the
        // platform.
        expected.replace("<path>", QDir::toNativeSeparators(path));
        QCOMPARE(networkKeyRefusal(lookup, path, "10", text), expected);
    }
};

QTEST_APPLESS_MAIN(TestNetworkKey)
#include "test_network_key.moc"
