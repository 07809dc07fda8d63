// Why a port could not be opened: the reason behind Qt's error, the user's
// line in the built-in English texts, the device's owner group, and both ends
// on real devices (a missing one and a pseudo-terminal held by another port).

#include "support/sim_world.h"

#include "i18n/builtin_table.h"
#include "link/device_access_platform.h"
#include "link/port_open_failure.h"
#include "link/qt_serial_port.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

using namespace vandrel;
using Reason = link::PortOpenFailure::Reason;

Q_DECLARE_METATYPE(Reason)
Q_DECLARE_METATYPE(QSerialPort::SerialPortError)

namespace {

QString englishText(const char* key)
{
    static const i18n::TranslationTable table = i18n::builtinTable();
    const i18n::TranslationRow* row = table.findRow(i18n::Section::Strings, QString::fromLatin1(key),
                                                    Qt::CaseSensitive);
    return row ? row->cell(1) : QString();
}

link::platform::DeviceAccess access(bool exists, bool readWrite, const char* group = "dialout")
{
    link::platform::DeviceAccess a;
    a.known = true;
    a.exists = exists;
    a.readWrite = readWrite;
    if (exists)
        a.group = group;
    return a;
}

link::PortOpenFailure failure(Reason reason, const QString& group = {})
{
    return {reason, QStringLiteral("/dev/ttyUSB0"), group, QStringLiteral("System says no")};
}

// The real serial port on one device, as COM7, under the modem engine; what
// the user is told, in the built-in English texts.
struct QtSerialPortFixture {
    explicit QtSerialPortFixture(const QString& device) : port([device](int) { return device; })
    {
        engine.onOutcome = [this](const link::Outcome& outcome) {
            if (const auto* f = std::get_if<link::Failed>(&outcome); f && f->openFailure)
                errors.append(englishText("IDS_97") + QString::number(f->comNumber) + QLatin1Char('\n') +
                              link::describePortOpenFailure(*f->openFailure, englishText));
        };
    }
    void clickPort() { engine.find(7); }

    link::QtSerialPort port;
    test::ManualTimer timer;
    link::ModemEngine engine{port, timer};
    QStringList errors;
};

} // namespace

class TestPortOpenFailure : public QObject {
    Q_OBJECT
private slots:
    // clang-format off
    void classify_data()
    {
        QTest::addColumn<QSerialPort::SerialPortError>("error");
        QTest::addColumn<link::platform::DeviceAccess>("deviceAccess");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<QString>("group");
        QTest::newRow("not found") << QSerialPort::DeviceNotFoundError << access(false, false) << Reason::DeviceMissing
                                   << "";
        QTest::newRow("refused to this user names the owner group")
            << QSerialPort::PermissionError << access(true, false, "uucp") << Reason::PermissionDenied << "uucp";
        QTest::newRow("refused although open to us: held by another program")
            << QSerialPort::PermissionError << access(true, true) << Reason::InUse << "";
        QTest::newRow("refused and gone meanwhile") << QSerialPort::PermissionError << access(false, false)
                                                    << Reason::DeviceMissing << "";
        QTest::newRow("refused where nothing is known (Windows): held")
            << QSerialPort::PermissionError << link::platform::DeviceAccess{} << Reason::InUse << "";
        QTest::newRow("other error on a device that is there")
            << QSerialPort::OpenError << access(true, true) << Reason::Other << "";
        QTest::newRow("resource error on a device that went away")
            << QSerialPort::ResourceError << access(false, false) << Reason::DeviceMissing << "";
    }
    // clang-format on
    void classify()
    {
        QFETCH(QSerialPort::SerialPortError, error);
        QFETCH(link::platform::DeviceAccess, deviceAccess);
        QFETCH(Reason, reason);
        QFETCH(QString, group);
        const link::PortOpenFailure f = link::classifyOpenFailure(error, QStringLiteral("/dev/ttyUSB3"), deviceAccess,
                                                                  QStringLiteral("why"));
        QCOMPARE(f.reason, reason);
        QCOMPARE(f.group, group);
        QCOMPARE(f.device, QStringLiteral("/dev/ttyUSB3"));
        QCOMPARE(f.systemText, QStringLiteral("why"));
    }

    void describe_data()
    {
        QTest::addColumn<link::PortOpenFailure>("failure");
        QTest::addColumn<QString>("line");
        QTest::newRow("missing") << failure(Reason::DeviceMissing)
                                 << "The device /dev/ttyUSB0 is not there. Check that the modem is plugged in, then "
                                    "pick the port again.";
        QTest::newRow("permission with group")
            << failure(Reason::PermissionDenied, "dialout")
            << "Permission denied for /dev/ttyUSB0: your user must belong to the group \"dialout\", which owns the "
               "device. Add your user to that group (as root: adduser YOUR-NAME dialout), then log in again.";
        QTest::newRow("permission without group")
            << failure(Reason::PermissionDenied)
            << "Permission denied for /dev/ttyUSB0: your user may not read and write the device.";
        QTest::newRow("in use") << failure(Reason::InUse)
                                << "/dev/ttyUSB0 is in use by another program. Close that program, then pick the "
                                   "port again.";
        QTest::newRow("other keeps the system's words")
            << failure(Reason::Other) << "/dev/ttyUSB0 could not be opened: System says no";
        QTest::newRow("no device") << failure(Reason::NoDevice) << "No device is known for this port number.";
        link::PortOpenFailure percent = failure(Reason::PermissionDenied, "g%1");
        percent.device = "/dev/odd%2";
        QTest::newRow("percent signs in names stay") << percent
                                                     << "Permission denied for /dev/odd%2: your user must belong to "
                                                        "the group \"g%1\", which owns the device. Add your user to "
                                                        "that group (as root: adduser YOUR-NAME g%1), then log in "
                                                        "again.";
    }
    void describe()
    {
        QFETCH(link::PortOpenFailure, failure);
        QFETCH(QString, line);
        QCOMPARE(link::describePortOpenFailure(failure, englishText), line);
    }

    // A translation file from before these texts: the system's words, never
    // an empty line.
    void describeWithoutTextFallsBackToTheSystem()
    {
        const auto none = [](const char*) { return QString(); };
        QCOMPARE(link::describePortOpenFailure(failure(Reason::InUse), none), QStringLiteral("System says no"));
    }

    void groupOfRealFiles()
    {
        const link::platform::DeviceAccess null = link::platform::deviceAccess("/dev/null");
        QVERIFY(null.known && null.exists && null.readWrite);
        QCOMPARE(QString::fromStdString(null.group), QStringLiteral("root"));

        const link::platform::DeviceAccess gone = link::platform::deviceAccess("/nonexistent/ttyUSB9");
        QVERIFY(gone.known && !gone.exists && !gone.readWrite);
        QVERIFY(gone.group.empty());

        QTemporaryFile file;
        QVERIFY(file.open());
        const std::string path = file.fileName().toStdString();
        if (::geteuid() != 0) {
            // Without rights the file is refused; as root it never is.
            QVERIFY(::chmod(path.c_str(), 0) == 0);
            QVERIFY(!link::platform::deviceAccess(path).readWrite);
            QSKIP("changing a file's group needs root");
        }
        const group* dialout = ::getgrnam("dialout");
        if (dialout) {
            QVERIFY(::chown(path.c_str(), 0, dialout->gr_gid) == 0);
            QCOMPARE(QString::fromStdString(link::platform::deviceAccess(path).group), QStringLiteral("dialout"));
        }
        // A group without a name is given by its number.
        gid_t unnamed = 54321;
        while (::getgrgid(unnamed))
            ++unnamed;
        QVERIFY(::chown(path.c_str(), 0, unnamed) == 0);
        QCOMPARE(QString::fromStdString(link::platform::deviceAccess(path).group), QString::number(unnamed));
    }

    void missingDeviceThroughTheRealPort()
    {
        QtSerialPortFixture f("/nonexistent/ttyUSB7");
        f.clickPort();
        QCOMPARE(f.errors,
                 QStringList({"Failed to open COM7\nThe device /nonexistent/ttyUSB7 is not there. "
                              "Check that the modem is plugged in, then pick the port again."}));
    }

    // Qt locks the port for the program that has it open; a second open is
    // refused although the device is open to us.
    void heldPortThroughTheRealPort()
    {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString slave = QString::fromLocal8Bit(::ptsname(master));
        QSerialPort holder(slave);
        QVERIFY(holder.open(QIODevice::ReadWrite));

        QtSerialPortFixture f(slave);
        f.clickPort();
        QCOMPARE(f.errors,
                 QStringList({QStringLiteral("Failed to open COM7\n%1 is in use by another program. "
                                             "Close that program, then pick the port again.")
                                  .arg(slave)}));
        holder.close();
        ::close(master);
    }
};

QTEST_GUILESS_MAIN(TestPortOpenFailure)
#include "test_port_open_failure.moc"
