// Why a port could not be opened, or was lost while open: the reason behind
// the system's error, the user's line in the built-in texts, the device's
// owner group, and both ends on real devices (a missing one, a
// pseudo-terminal held by another port, one whose far end closes).

#include "support/fake_port.h"

#include "link/modem_engine.h"
#include "i18n/builtin_table.h"
#include "link/device_access_platform.h"
#include "link/port_open_failure.h"
#include "link/system_serial_port.h"
#include "support/pseudo_terminal.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vandrel;
using Reason = link::PortOpenFailure::Reason;
using Kind = link::platform::SerialLineFailure::Kind;
using LossReason = link::PortLoss::Reason;

// Checks how a failure to open a serial port, or its loss while open, becomes a reason and then a
// line for the user. The table tests give made-up failures to the classify and describe functions
// separately. The tests with RealPortFixture run a SystemSerialPort under a ModemEngine against a
// missing path or a pseudo-terminal, and compare the messages built from the engine's outcomes.
// The expected lines repeat the built-in texts word for word, so a change to those texts must be
// made here too. The enums are declared as metatypes because QTest stores them in its data
// columns.
Q_DECLARE_METATYPE(Reason)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(LossReason)

namespace {

// The built-in text of a key in a language (1 English, 5 Spanish); none for 0.
QString builtinText(const char* key, int language)
{
    // An empty string stands for a translation that lacks the text; describeLoss uses it to reach
    // the fallback.
    if (language == 0)
        return {};
    // Built at the first call and kept for the whole run, so the row pointer below stays valid
    // while its cell is read.
    static const i18n::TranslationTable table = i18n::builtinTable();
    const i18n::TranslationRow* row = table.findRow(i18n::Section::Strings, QString::fromLatin1(key),
                                                    Qt::CaseSensitive);
    return row ? row->cell(language) : QString();
}

QString englishText(const char* key)
{
    return builtinText(key, 1);
}

// Builds the device's side of a loss without touching a device. The group is filled in only for a
// device that exists, as groupOfRealFiles expects of the real deviceAccess.
link::platform::DeviceAccess access(bool exists, bool readWrite, const char* group = "dialout")
{
    link::platform::DeviceAccess a;
    // Sets this result apart from a default one, which classifyLoss passes for a system that can
    // tell nothing of the device.
    a.known = true;
    a.exists = exists;
    a.readWrite = readWrite;
    if (exists)
        a.group = group;
    return a;
}

// The values follow the field order: reason, device, group, system text. The system text is the
// same each time, so seeing it in a line shows that the system's words were used.
link::PortOpenFailure failure(Reason reason, const QString& group = {})
{
    return {reason, QStringLiteral("/dev/ttyUSB0"), group, QStringLiteral("System says no")};
}

// The real serial port on one device, as COM7, under the modem engine; what
// the user is told, in the built-in English texts, as the window words it.
struct RealPortFixture {
    // Whatever the port number, the resolver returns the same device, so the 7 of clickPort
    // matters only for the wording.
    explicit RealPortFixture(const QString& device) : port([device](int) { return device; })
    {
        // A loss takes this way: the port words the reason with its texts, the engine turns it
        // into a Failed outcome, and onOutcome below receives it as the detail.
        port.onError = [this](const QString& reason) { engine.portLost(reason); };
        port.texts = englishText;
        engine.onOutcome = [this](const link::Outcome& outcome) {
            // Outcomes other than Failed, and failures for other reasons, are ignored. An open
            // failure still has to be worded here, while the detail of a loss is already finished
            // text.
            const auto* f = std::get_if<link::Failed>(&outcome);
            if (f && f->openFailure)
                errors.append(englishText("IDS_97") + QString::number(f->comNumber) + QLatin1Char('\n') +
                              link::describePortOpenFailure(*f->openFailure, englishText));
            else if (f && f->reason == link::Failed::Reason::PortLost)
                errors.append(englishText("IDS_205").arg(f->comNumber) + QLatin1Char('\n') + f->detail);
        };
    }
    void clickPort() { engine.find(7); }

    // Declared before the engine because members are built in this order and the engine is
    // constructed from the port and the timer.
    link::SystemSerialPort port;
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
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<QString>("group");
        QTest::newRow("missing") << Kind::Missing << Reason::DeviceMissing << "";
        QTest::newRow("held by another program") << Kind::InUse << Reason::InUse << "";
        // The device has an owner group in each row, but only a refusal reports it, since only
        // there does the group help the user.
        QTest::newRow("refused to this user names the owner group") << Kind::Refused << Reason::PermissionDenied
                                                                    << "root";
        // Opening has no reason of its own for a hang-up, so it falls under Other, which shows the
        // system's words.
        QTest::newRow("hung up while it was set up") << Kind::HungUp << Reason::Other << "";
        QTest::newRow("other") << Kind::Other << Reason::Other << "";
    }
    // clang-format on
    void classify()
    {
        QFETCH(Kind, kind);
        QFETCH(Reason, reason);
        QFETCH(QString, group);
        // /dev/null stands for a device that is there, owned by root.
        const link::PortOpenFailure f = link::classifyOpenFailure({kind, "why"}, QStringLiteral("/dev/null"));
        QCOMPARE(f.reason, reason);
        QCOMPARE(f.group, group);
        QCOMPARE(f.device, QStringLiteral("/dev/null"));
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
        // Without a group name the advice to join one would have a gap, so a shorter text is
        // chosen.
        QTest::newRow("permission without group")
            << failure(Reason::PermissionDenied)
            << "Permission denied for /dev/ttyUSB0: your user may not read and write the device.";
        QTest::newRow("in use") << failure(Reason::InUse)
                                << "/dev/ttyUSB0 is in use by another program. Close that program, then pick the "
                                   "port again.";
        QTest::newRow("other keeps the system's words")
            << failure(Reason::Other) << "/dev/ttyUSB0 could not be opened: System says no";
        QTest::newRow("no device") << failure(Reason::NoDevice) << "No device is known for this port number.";
        // Placeholders must be filled in one pass. With one arg() call after another, the %2
        // inside /dev/odd%2 would itself be replaced by the group, giving /dev/oddg%1.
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

        // A missing path is still known: the system gave an answer, and the answer is that nothing
        // is there.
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
        // Not each system has this group, so the check is made only where it exists. getgrnam
        // returns storage that later group lookups may overwrite, so the id is used at once.
        const group* dialout = ::getgrnam("dialout");
        if (dialout) {
            QVERIFY(::chown(path.c_str(), 0, dialout->gr_gid) == 0);
            QCOMPARE(QString::fromStdString(link::platform::deviceAccess(path).group), QStringLiteral("dialout"));
        }
        // A group without a name is given by its number.
        gid_t unnamed = 54321;
        // Steps up to the first id without an entry: if 54321 and 54322 had names, 54323 would be
        // taken.
        while (::getgrgid(unnamed))
            ++unnamed;
        QVERIFY(::chown(path.c_str(), 0, unnamed) == 0);
        QCOMPARE(QString::fromStdString(link::platform::deviceAccess(path).group), QString::number(unnamed));
    }

    void missingDeviceThroughTheRealPort()
    {
        RealPortFixture f("/nonexistent/ttyUSB7");
        f.clickPort();
        // Comparing the whole list also shows that a single click gives a single message.
        QCOMPARE(f.errors,
                 QStringList({"Failed to open COM7\nThe device /nonexistent/ttyUSB7 is not there. "
                              "Check that the modem is plugged in, then pick the port again."}));
    }

    // Another program holds the port: through its lock file (another port of
    // ours) or through an exclusive open alone (which root passes, and is
    // told of by the device).
    void heldPortThroughTheRealPort_data()
    {
        QTest::addColumn<bool>("lockFile");
        QTest::newRow("lock file") << true;
        QTest::newRow("exclusive open") << false;
    }
    void heldPortThroughTheRealPort()
    {
        QFETCH(bool, lockFile);
        test::Pty pty;
        link::SystemSerialPort holder([&](int) { return pty.slave; });
        // Stays -1 in the lock file row, so that the close at the end is skipped.
        int held = -1;
        if (lockFile) {
            holder.open();
        } else {
            // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling
            // terminal. The descriptor stays open until the message has been compared, so the port
            // is held while the fixture tries it.
            held = ::open(pty.slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
            QVERIFY(held >= 0);
            QCOMPARE(::ioctl(held, TIOCEXCL), 0);
        }

        RealPortFixture f(pty.slave);
        f.clickPort();
        QCOMPARE(f.errors,
                 QStringList({QStringLiteral("Failed to open COM7\n%1 is in use by another program. "
                                             "Close that program, then pick the port again.")
                                  .arg(pty.slave)}));
        if (held >= 0)
            ::close(held);
    }

    // What happened to an open port, from its failure and the device.
    // clang-format off
    void classifyLoss_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("deviceThere");
        QTest::addColumn<LossReason>("reason");
        QTest::newRow("hung up, device there") << Kind::HungUp << true << LossReason::HungUp;
        // The same failure as the row above; only the device's absence turns the hang-up into a
        // removal.
        QTest::newRow("hung up, device gone") << Kind::HungUp << false << LossReason::DeviceRemoved;
        // The failure outweighs the look at the device: Missing means removed even if something is
        // there under that name.
        QTest::newRow("missing") << Kind::Missing << true << LossReason::DeviceRemoved;
        QTest::newRow("took nothing") << Kind::Stalled << true << LossReason::Stalled;
        QTest::newRow("other error, device gone") << Kind::Other << false << LossReason::DeviceRemoved;
        QTest::newRow("other error") << Kind::Other << true << LossReason::Other;
    }
    // clang-format on
    void classifyLoss()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, deviceThere);
        QFETCH(LossReason, reason);
        const link::PortLoss loss = link::classifyPortLoss({kind, "Input/output error"}, "/dev/ttyUSB0",
                                                           access(deviceThere, true));
        QCOMPARE(loss.reason, reason);
        QCOMPARE(loss.device, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(loss.systemText, QStringLiteral("Input/output error"));
        // Where the system knows nothing of the device (a Windows COM port),
        // the failure alone tells, under the port's name.
        const link::PortLoss windows = link::classifyPortLoss({kind, "x"}, "\\\\.\\COM3", {});
        QCOMPARE(windows.device, QStringLiteral("COM3"));
        // Both sides are booleans, so this demands DeviceRemoved for Missing and forbids it for
        // the other kinds. The row "hung up, device gone" is removed above but not here: a device
        // nothing is known of must not count as gone.
        QCOMPARE(windows.reason == LossReason::DeviceRemoved, kind == Kind::Missing);
    }

    void describeLoss_data()
    {
        QTest::addColumn<LossReason>("reason");
        // The column of the built-in table that builtinText reads; 0 finds no text at all.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("line");
        QTest::newRow("removed") << LossReason::DeviceRemoved << 1 << "The device /dev/ttyUSB0 is no longer there.";
        QTest::newRow("hung up") << LossReason::HungUp << 1
                                 << "The device /dev/ttyUSB0 ended the connection (unplugged, or closed at its "
                                    "other end).";
        QTest::newRow("stalled") << LossReason::Stalled << 1
                                 << "The device /dev/ttyUSB0 accepted no data for a second.";
        QTest::newRow("other") << LossReason::Other << 1
                               << "The device /dev/ttyUSB0 reported an error: Input/output error";
        QTest::newRow("hung up, in Spanish") << LossReason::HungUp << 5
                                             << "El dispositivo /dev/ttyUSB0 cortó la conexión (se desconectó o se "
                                                "cerró en el otro extremo).";
        QTest::newRow("without texts: the system's words") << LossReason::HungUp << 0 << "Input/output error";
    }
    void describeLoss()
    {
        QFETCH(LossReason, reason);
        QFETCH(int, language);
        QFETCH(QString, line);
        const link::PortLoss loss{reason, "/dev/ttyUSB0", "Input/output error"};
        QCOMPARE(link::describePortLoss(loss, [&](const char* key) { return builtinText(key, language); }), line);
    }

    // The far end of the open port closes: one message, whose second line
    // says what happened to the device and never a system error from
    // elsewhere.
    void lostPortThroughTheRealPort()
    {
        // Held by pointer so that the far end can be closed in the middle of the test.
        auto pty = std::make_unique<test::Pty>();
        // The name is copied because the messages are checked after the pseudo-terminal is gone.
        const QString device = pty->slave;
        RealPortFixture f(device);
        f.clickPort();
        QVERIFY(f.port.isOpen());
        // An unrelated error is left in errno on purpose: if the loss were worded from a stale
        // errno, the disk-full text would show up in the message.
        errno = ENOSPC;
        pty.reset();
        // The loss is noticed while events are processed, so this waits with the event loop
        // running.
        QTRY_VERIFY(!f.port.isOpen());
        // Leaves time for a second report to arrive, without which the count of one below would
        // prove little.
        QTest::qWait(300);
        QCOMPARE(f.errors.size(), 1);
        // The closed pseudo-terminal's device goes with it, unless another
        // program's new one took its name at once.
        const QString removed = QStringLiteral("The device %1 is no longer there.").arg(device);
        const QString hungUp =
            QStringLiteral("The device %1 ended the connection (unplugged, or closed at its other end).").arg(device);
        // Everything after the first line break, which is the part that describes the device.
        const QString reason = f.errors.first().section('\n', 1);
        QVERIFY2(reason == removed || reason == hungUp, qPrintable(f.errors.first()));
        QVERIFY2(f.errors.first().startsWith("The connection to COM7 was lost."), qPrintable(f.errors.first()));
    }
};

// The waits need an event loop, which a QCoreApplication provides without a display.
QTEST_GUILESS_MAIN(TestPortOpenFailure)
#include "test_port_open_failure.moc"
