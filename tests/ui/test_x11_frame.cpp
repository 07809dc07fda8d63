// The width rule on X11 at 200 %, with the frame a window manager tells. A
// window manager tells its frame in device pixels; Qt rounds it to its own
// device-independent ones, so that a side of 1 pixel counts as 2 at 200 %
// and the wide window came out 2 pixels narrower than the rule. Its ctest
// entry runs it on a display of its own (Xvfb) at 200 %, where the test takes
// the window manager's place: it declares the frame property supported before
// the application connects, and tells the frame of the window.

#include "support/window_parts.h"
#include "ui/bundled_icons.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace vandrel::ui;

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The test's own connection to the X server, in the place of a window manager.
class WindowManagerStandIn {
public:
    WindowManagerStandIn() : x_(xcb_connect(nullptr, nullptr)) {}
    ~WindowManagerStandIn() { xcb_disconnect(x_); }
    WindowManagerStandIn(const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

    // Only on a display without a window manager of its own, which it would
    // contradict.
    bool takesPlace()
    {
        if (xcb_connection_has_error(x_) != 0)
            return false;
        const ReplyPtr<xcb_get_property_reply_t> check(xcb_get_property_reply(
            x_, xcb_get_property(x_, 0, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr));
        return !check || xcb_get_property_value_length(check.get()) == 0;
    }
    // Says that it tells the frame of every window it frames.
    void announceFrameExtents()
    {
        const xcb_atom_t supported = atom("_NET_FRAME_EXTENTS");
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, root(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1,
                            &supported);
        sync();
    }
    void tellFrame(WId window, const QMargins& frame)
    {
        const std::uint32_t extents[] = {std::uint32_t(frame.left()), std::uint32_t(frame.right()),
                                         std::uint32_t(frame.top()), std::uint32_t(frame.bottom())};
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, xcb_window_t(window), atom("_NET_FRAME_EXTENTS"),
                            XCB_ATOM_CARDINAL, 32, 4, extents);
        sync();
    }
    // The width of the window's client area on the screen, in device pixels.
    int clientWidth(WId window)
    {
        const ReplyPtr<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x_, xcb_get_geometry(x_, xcb_window_t(window)), nullptr));
        return geometry ? geometry->width : -1;
    }

private:
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root; }
    xcb_atom_t atom(const char* name)
    {
        const ReplyPtr<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, std::strlen(name), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // Until the server has done what was asked.
    void sync() { std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

    xcb_connection_t* x_;
};

} // namespace

class TestX11Frame : public QObject {
    Q_OBJECT
public:
    TestX11Frame(WindowManagerStandIn& windowManager, bool inPlace) : windowManager_(windowManager), inPlace_(inPlace)
    {
    }

private:
    WindowManagerStandIn& windowManager_;
    const bool inPlace_;

private slots:
    void wholeWidthCountsTheFrameInDevicePixels_data()
    {
        QTest::addColumn<QMargins>("frame"); // in device pixels
        QTest::newRow("sides of 1 pixel") << QMargins(1, 20, 1, 5);
        QTest::newRow("sides of 4 pixels") << QMargins(4, 24, 4, 4);
    }
    void wholeWidthCountsTheFrameInDevicePixels()
    {
        QFETCH(QMargins, frame);
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !inPlace_)
            QSKIP("run by its ctest entry, on a display of its own");
        WindowServices services;
        services.iconSources = test::bundledIcons();
        TfrmMain window(std::move(services));
        const WId handle = window.winId();
        windowManager_.tellFrame(handle, frame);
        QCoreApplication::processEvents();
        const auto wholeWidth = [&] { return windowManager_.clientWidth(handle) + frame.left() + frame.right(); };

        window.setNarrowAtStartup();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const qreal ratio = window.devicePixelRatioF();
        const int traceLeft = qRound(vandrel::test::part<QPlainTextEdit>(window, "TraceMemo")->x() * ratio);
        // The narrow window ends before the trace, the frame being thinner
        // than the design's.
        const int narrow = std::min(window.ScaleDimension(370), traceLeft + frame.left() + frame.right());
        QTRY_COMPARE(wholeWidth(), narrow);
        auto* check = vandrel::test::part<QCheckBox>(window, "TraceCheckbox");
        check->click();
        QTRY_COMPARE(wholeWidth(), window.ScaleDimension(594));
        check->click();
        QTRY_COMPARE(wholeWidth(), narrow);
    }
};

int main(int argc, char* argv[])
{
    // Before the application connects: Qt asks once which of the common
    // rules the window manager follows.
    WindowManagerStandIn windowManager;
    const bool inPlace = windowManager.takesPlace();
    if (inPlace)
        windowManager.announceFrameExtents();
    QApplication app(argc, argv);
    TestX11Frame test(windowManager, inPlace);
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_frame.moc"
