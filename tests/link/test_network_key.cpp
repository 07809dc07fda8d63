// The key file: the key for a channel, and what makes an entry unusable.

#include "link/network_key.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel::link;
using Status = NetworkKeyLookup::Status;

class TestNetworkKey : public QObject {
    Q_OBJECT
private slots:
    void lookup_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        const QByteArray prefix = "00112233445566778899aabbccdd";
        QTest::newRow("upper-cased")
            << "[NetworkKey]\r\nPrefix=" + prefix + "\r\n10=ab0f\r\n" << "10" << int(Status::Ok)
            << "00112233445566778899AABBCCDDAB0F";
        QTest::newRow("names ignore case and spaces around values")
            << "[networkkey]\r\nprefix = " + prefix + " \r\nd= 0001\r\n" << "D" << int(Status::Ok)
            << "00112233445566778899AABBCCDD0001";
        QTest::newRow("other section only") << "[Other]\r\nPrefix=" + prefix + "\r\nD=0001\r\n" << "D"
                                            << int(Status::BadPrefix) << "";
        QTest::newRow("prefix of 32 digits") << "[NetworkKey]\r\nPrefix=" + prefix + "0000\r\nD=0001\r\n" << "D"
                                             << int(Status::BadPrefix) << "";
        QTest::newRow("suffix with a sign") << "[NetworkKey]\r\nPrefix=" + prefix + "\r\nD=-001\r\n" << "D"
                                            << int(Status::BadChannelKey) << "";
        QTest::newRow("empty suffix") << "[NetworkKey]\r\nPrefix=" + prefix + "\r\nD=\r\n" << "D"
                                      << int(Status::BadChannelKey) << "";
    }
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
        file.close();
        const NetworkKeyLookup result = networkKeyForChannel(file.fileName(), channel);
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.key, key);
    }

    void missingFile()
    {
        QTemporaryDir dir;
        QCOMPARE(networkKeyForChannel(dir.filePath("Vandrel.key"), "D").status, Status::FileMissing);
        // A folder of that name is no key file either.
        QVERIFY(QDir(dir.path()).mkdir("Vandrel.key"));
        QCOMPARE(networkKeyForChannel(dir.filePath("Vandrel.key"), "D").status, Status::FileMissing);
    }
};

QTEST_APPLESS_MAIN(TestNetworkKey)
#include "test_network_key.moc"
