// An installation file as a club keeps it, and what a fleet writes into a
// modem so that it holds the installation.

#include "link/fleet_log.h"
#include "link/installation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel::link;

namespace {

// Sets just the listed parameters. One that a list leaves out is never set here, and the expected
// changes below rely on this to name only what should be written.
ModemValues values(std::initializer_list<std::pair<Parameter, int>> list)
{
    ModemValues v;
    for (const auto& [p, value] : list)
        v.set(p, value);
    return v;
}

} // namespace

// All the tests write into one temporary folder that lives as long as the test object, so a file
// from one test or data row is still there for the next. Each test therefore uses its own file
// name.
class TestInstallation : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Truncates, so each data row replaces the text of the row before. The file closes when `f`
    // goes out of scope, so the bytes are out before the caller reads the returned path.
    QString write(const QByteArray& text)
    {
        const QString path = dir.filePath("club.ini");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }

private slots:
    // Gives only baud, channel and power; the destination and guard time checked below must come
    // from kelvara() and survive the trip through the file.
    void madeInTheWindowReadsBack()
    {
        const Installation made = Installation::kelvara(
            values({{Parameter::Baud, 4}, {Parameter::Channel, 0x11}, {Parameter::Power, 2}}));
        QString reason;
        const QString path = dir.filePath("made.ini");
        QVERIFY2(writeInstallation(path, made, reason), qPrintable(reason));
        const InstallationRead read = readInstallation(path);
        QCOMPARE(read.status, InstallationRead::Status::Ok);
        // A failed QCOMPARE leaves the function, so the installation is dereferenced only after
        // the status was Ok.
        QCOMPARE(read.installation->target, made.target);
        QCOMPARE(read.installation->target.get(Parameter::Destination), 0xFFFF);
        QCOMPARE(read.installation->target.get(Parameter::GuardTime), 0x100);
        // A folder that is not there: refused with the system's words.
        QVERIFY(!writeInstallation(dir.filePath("none/made.ini"), made, reason));
        QVERIFY(!reason.isEmpty());
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        // Valid as it stands, so each row's one replacement is its only fault. Rows edit a copy
        // because replace() works in place.
        const QByteArray good = "[Installation]\nBaud=19200\nChannel=D\nPower=4\nDestination=FFFF\nGuardTime=100\n";
        QTest::newRow("a rate Kelvara cannot use") << QByteArray(good).replace("19200", "38400") << "Baud";
        QTest::newRow("channel B") << QByteArray(good).replace("Channel=D", "Channel=B") << "Channel";
        QTest::newRow("power 5") << QByteArray(good).replace("Power=4", "Power=5") << "Power";
        // The file's numbers are hexadecimal: 10000 is 65536, one more than FFFF. Read as decimal
        // it would fit.
        QTest::newRow("destination too large") << QByteArray(good).replace("FFFF", "10000") << "Destination";
        QTest::newRow("guard time too short")
            << QByteArray(good).replace("GuardTime=100", "GuardTime=1") << "GuardTime";
        QTest::newRow("no guard time") << QByteArray(good).replace("GuardTime=100\n", "") << "GuardTime";
        // Every key is missing from the expected section here, and the one reported is Baud.
        QTest::newRow("another section") << QByteArray(good).replace("[Installation]", "[Club]") << "Baud";
    }
    void badFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        const InstallationRead read = readInstallation(write(text));
        QCOMPARE(read.status, InstallationRead::Status::BadValue);
        QCOMPARE(read.key, key);
        // A bad value yields no installation at all, not one filled in halfway.
        QVERIFY(!read.installation);
        const InstallationRead missing = readInstallation(dir.filePath("missing.ini"));
        QCOMPARE(missing.status, InstallationRead::Status::Unreadable);
        QVERIFY(!missing.detail.isEmpty());
    }

    // What is written into a modem: what differs; the channel of an
    // encrypted channel always, as its key cannot be read back.
    void changes_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<ModemValues>("found");
        QTest::addColumn<ModemValues>("changes");
        QTest::addColumn<bool>("held");
        const ModemValues onC = values({{Parameter::Baud, 4},
                                        {Parameter::Channel, 0x0C},
                                        {Parameter::Power, 4},
                                        {Parameter::Destination, 0xFFFF},
                                        {Parameter::GuardTime, 0x100},
                                        {Parameter::Encryption, 0}});
        ModemValues onD = onC;
        onD.set(Parameter::Channel, 0x0D);
        onD.set(Parameter::Encryption, 1);
        // Against a target on channel D this differs in baud, channel, destination and guard time.
        // Power is 4 on both sides, so the expected changes leave it out.
        ModemValues factory = values({{Parameter::Baud, 3},
                                      {Parameter::Channel, 0x0C},
                                      {Parameter::Power, 4},
                                      {Parameter::Destination, 0},
                                      {Parameter::GuardTime, 0x3E8},
                                      {Parameter::Encryption, 0}});
        ModemValues encryptedC = onC;
        encryptedC.set(Parameter::Encryption, 1);
        QTest::newRow("right on C") << 0x0C << onC << ModemValues() << true;
        // Held, though there is still something to write: heldBy() is not the same as having no
        // changes.
        QTest::newRow("right on D: the key anew") << 0x0D << onD << values({{Parameter::Channel, 0x0D}}) << true;
        // The channel number already matches, 0x0C on both sides, but encryption is on where C
        // wants none. The cure is to write the channel again; Encryption itself is never listed as
        // a change.
        QTest::newRow("C but encrypted") << 0x0C << encryptedC << values({{Parameter::Channel, 0x0C}}) << false;
        QTest::newRow("from the factory") << 0x0D << factory
                                          << values({{Parameter::Baud, 4},
                                                     {Parameter::Channel, 0x0D},
                                                     {Parameter::Destination, 0xFFFF},
                                                     {Parameter::GuardTime, 0x100}})
                                          << false;
    }
    void changes()
    {
        QFETCH(int, channel);
        QFETCH(ModemValues, found);
        QFETCH(ModemValues, changes);
        QFETCH(bool, held);
        // Baud and power stay fixed at the values in `onC`, so only the row's channel and the
        // values found decide the result.
        const Installation i = Installation::kelvara(
            values({{Parameter::Baud, 4}, {Parameter::Channel, channel}, {Parameter::Power, 4}}));
        QCOMPARE(i.changesFor(found).text(), changes.text());
        QCOMPARE(i.heldBy(found), held);
    }

    // The log: RFC 4180, the header once, each line whole; a log that cannot
    // be written says so and stays as it was.
    void fleetLog()
    {
        const QString path = dir.filePath("club.csv");
        FleetLog log(path);
        QString reason;
        QVERIFY(log.append({"2026-12-18T10:00:00", "COM3", "0013A20040000001", "10EC", "BD=3", "BD=4", "set up", ""},
                           reason));
        // A field with a comma, quote or line break is quoted and its inner quotes doubled, so the
        // CR LF inside the last field does not end the record.
        QVERIFY(log.append({"t", "/dev/tty,\"odd\"", "s", "f", "b", "a", "refused ATWR", "line\r\nbreak"}, reason));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The log object is still alive here, so append() must have put its lines in the file by
        // the time it returns. The empty eighth field of the first record leaves a trailing comma.
        QCOMPARE(f.readAll(),
                 QByteArray("time,port,serial,firmware,before,after,result,detail\r\n"
                            "2026-12-18T10:00:00,COM3,0013A20040000001,10EC,BD=3,BD=4,set up,\r\n"
                            "t,\"/dev/tty,\"\"odd\"\"\",s,f,b,a,refused ATWR,\"line\r\nbreak\"\r\n"));
        f.close();
        // The log's folder is a file: nothing can be written there.
        FleetLog nowhere(path + "/club.csv");
        QVERIFY(!nowhere.append({"x"}, reason));
        QVERIFY(!reason.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "test_installation.moc"
