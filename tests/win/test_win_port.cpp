// The port availability test on Windows (the exclusive open of "\\.\COMn"), the ports' names, and the
// device-change messages.

#include "link/device_change_platform.h"
#include "link/port_availability_platform.h"
#include "link/port_map_platform.h"

#include <QTest>

#include <windows.h>

#include <dbt.h>

class WinPortTest : public QObject {
    Q_OBJECT

private slots:
    void portAvailability()
    {
        using vandrel::link::platform::portAvailable;
        // No machine, and no Wine prefix, has these.
        QVERIFY(!portAvailable("\\\\.\\COM200"));
        QVERIFY(!portAvailable("\\\\.\\COM0"));
        QVERIFY(!portAvailable(""));
        // A device that exists and may be opened this way: the test can say yes.
        QVERIFY(portAvailable("\\\\.\\NUL"));
    }

    // COMn is the system's own name, with no port map.
    void portNames()
    {
        using namespace vandrel::link::platform;
        QCOMPARE(standardComDevice(7), std::string("\\\\.\\COM7"));
        QCOMPARE(standardComDevice(50), std::string("\\\\.\\COM50"));
        QVERIFY(!portMapInUse());
    }

    void deviceChangeMessages()
    {
        using vandrel::link::platform::isDeviceChangeMessage;
        MSG msg{};
        msg.message = WM_DEVICECHANGE;
        // A port plugged in or pulled out, and any change of the device tree.
        for (const WPARAM event :
             {WPARAM(DBT_DEVICEARRIVAL), WPARAM(DBT_DEVICEREMOVECOMPLETE), WPARAM(DBT_DEVNODES_CHANGED)}) {
            msg.wParam = event;
            QVERIFY(isDeviceChangeMessage("windows_generic_MSG", &msg));
        }
        // A removal only asked for has changed nothing yet.
        msg.wParam = DBT_DEVICEQUERYREMOVE;
        QVERIFY(!isDeviceChangeMessage("windows_generic_MSG", &msg));
        msg.wParam = DBT_DEVICEARRIVAL;
        QVERIFY(!isDeviceChangeMessage("xcb_generic_event_t", &msg));
        QVERIFY(!isDeviceChangeMessage("windows_generic_MSG", nullptr));
        msg.message = WM_PAINT;
        QVERIFY(!isDeviceChangeMessage("windows_generic_MSG", &msg));
    }
};

QTEST_APPLESS_MAIN(WinPortTest)
#include "test_win_port.moc"
