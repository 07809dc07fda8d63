#include "ui/main_window.h"

#include "ui/dpi.h"
#include "ui/error_reporter.h"
#include "ui/radio_group.h"
#include "ui/toolbar.h"
#include "ui/trace_panel.h"
#include "ui/window_frame_platform.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace vandrel::ui {

namespace {

// The design's client area and the toolbar's height.
constexpr int DesignClientWidth = 578;
constexpr int DesignClientHeight = 539;
constexpr int DockHeight = 49;

QFont windowFont()
{
    // Installed under its own name: asking QFontDatabase::hasFamily would
    // also run the name through the system's font substitution rules, which
    // costs more than the rest of the window's fonts at start-up.
    const QString designFamily = QStringLiteral("Segoe UI");
    QFont font = QFontDatabase::families().contains(designFamily, Qt::CaseInsensitive) ? QFont(designFamily)
                                                                                       : QApplication::font();
    font.setPointSize(9);
    return font;
}

// The application's connection to the X server, through which the window
// manager tells the frame; none on other window systems.
void* x11Connection()
{
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->connection();
#endif
    return nullptr;
}

// Where no width of Qt's gives the client area's device pixel (125 %),
// Windows sizes it; false elsewhere.
bool setNativeClientWidth(QWidget& window, int devicePixels)
{
    return QGuiApplication::platformName() == QLatin1String("windows") &&
        platform::setClientWidthInDevicePixels(std::uintptr_t(window.winId()), devicePixels);
}

} // namespace

TfrmMain::TfrmMain(WindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)),
      ownReporter_(services_.reporter ? nullptr : std::make_unique<ErrorReporter>()),
      reporter_(services_.reporter ? *services_.reporter : *ownReporter_), icons_(services_.iconSources)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Vandrel"));
    setFont(windowFont());
    resize(units(DesignClientWidth), units(DesignClientHeight));

    SpTBXDock1 = new Toolbar(this);
    fitDock();

    // Created in tab order, which is also the order of the focus chain.
    COMPorts = addRadioGroup("COMPorts", QStringLiteral("COM Ports"), {}, -1, designRect(27, 96, 142, 121));
    BaudRates = addRadioGroup("BaudRates", QStringLiteral("Baud rates (19200)"),
                              {QStringLiteral("9600"), QStringLiteral("19200")}, 1, designRect(27, 240, 142, 73));
    PowerLevels = addRadioGroup("PowerLevels", QStringLiteral("RF Power levels"),
                                {QStringLiteral("10 dBm"), QStringLiteral("12 dBm"), QStringLiteral("14 dBm"),
                                 QStringLiteral("16 dBm"), QStringLiteral("18 dBm")},
                                -1, designRect(24, 339, 145, 152));
    Channels = addRadioGroup("Channels", QStringLiteral("RF Channels (C)"),
                             link::offeredTexts(link::Parameter::Channel), -1, designRect(184, 96, 140, 392));

    trace_ = new TracePanel({
        *this,
        [this](int left, int top, int width, int height) { return designRect(left, top, width, height); },
        [this](int designWidth, int clientLimit) { setWholeWidth(designWidth, clientLimit); },
    });
    QWidget* groups[] = {COMPorts, BaudRates, PowerLevels, Channels};
    for (std::size_t i = 1; i < std::size(groups); ++i)
        setTabOrder(groups[i - 1], groups[i]);
    trace_->followInTabOrder(Channels);
    nameControls();
    showOwnCaptions();

    wireEvents();
}

RadioGroup* TfrmMain::addRadioGroup(const char* name, const QString& caption, const QStringList& items, int itemIndex,
                                    const QRect& geometry)
{
    auto* group = new RadioGroup(caption, this);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    group->model().setItems(items);
    group->model().setItemIndex(itemIndex);
    return group;
}

int TfrmMain::units(int designUnits) const
{
    return MulDiv(designUnits, logicalDpiY(), DesignPixelsPerInch);
}

QRect TfrmMain::designRect(int left, int top, int width, int height) const
{
    return {units(left), units(top), units(width), units(height)};
}

int TfrmMain::monitorDensity() const
{
    const QScreen* monitor = screen();
    if (!monitor)
        return 0;
    return qRound(monitor->logicalDotsPerInchY() * monitor->devicePixelRatio());
}

TfrmMain::~TfrmMain()
{
    setBusyCursor(false);
    // A report given from outside may outlive the window: it must not reach
    // back into it.
    reporter_.setMainWindow(nullptr);
    reporter_.traceLines = nullptr;
}

int TfrmMain::ScaleDimension(int x) const
{
    return ui::ScaleDimension(x, monitorDensity());
}

void TfrmMain::setNarrowAtStartup()
{
    trace_->startNarrow();
}

void TfrmMain::setBusyCursor(bool busy)
{
    // The override cursor is a stack: only changes are passed on.
    if (busy == busyCursor_ || !qApp)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmMain::showStatus(const QString& status)
{
    const QString suffix = status.isEmpty() ? QString() : QStringLiteral(" \u2013 ") + status;
    if (suffix == statusSuffix_)
        return;
    // Only our own suffix goes: a language chosen meanwhile may have given
    // the window a new title.
    QString title = windowTitle();
    if (!statusSuffix_.isEmpty() && title.endsWith(statusSuffix_))
        title.chop(statusSuffix_.size());
    statusSuffix_ = suffix;
    setWindowTitle(title + suffix);
}

void TfrmMain::loadIcons()
{
    if (iconsLoaded_)
        return;
    iconsLoaded_ = true;
    icons_.onError = [this](const QString& message) {
        if (services_.iconFontError)
            services_.iconFontError(message);
        else
            reporter_.report(message, "IconFontsImageCollection1");
    };
    SpTBXDock1->setIcons([this](int imageIndex) { return icons_.icon(imageIndex); });
}

// The frame the platform puts around the client area, in device pixels; zero
// where it is not known before the window is shown.
QMargins TfrmMain::windowFrame()
{
    if (services_.windowFrame)
        return services_.windowFrame();
    const WId handle = winId();
    // Windows and the X11 window manager tell the frame in device pixels; Qt
    // would round it to whole device-independent ones, a pixel off at 125 %,
    // and a frame of 1 pixel a side counted as 2 at 200 %.
    void* connection = x11Connection();
    if (connection || QGuiApplication::platformName() == QLatin1String("windows")) {
        if (const auto frame = platform::frameInDevicePixels(std::uintptr_t(handle), connection))
            return {frame->left, frame->top, frame->right, frame->bottom};
    }
    const QScreen* monitor = screen();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    return monitor ? frame * monitor->devicePixelRatio() : frame;
}

// The widths are those of the whole window in pixels of the monitor, the
// frame included; Qt places the client area in device-independent pixels,
// so the width is divided by the device pixel ratio, which keeps it from
// being scaled twice. Where no width of Qt's gives the pixel exactly (125 %),
// Windows is asked for it.
void TfrmMain::setWholeWidth(int designWidth, int clientLimit)
{
    const int devicePixels = ScaleDimension(designWidth);
    const QScreen* monitor = screen();
    const qreal ratio = monitor ? monitor->devicePixelRatio() : 1.0;
    const QMargins frame = windowFrame();
    int client = std::max(1, devicePixels - frame.left() - frame.right());
    if (clientLimit > 0)
        client = std::min(client, int(clientLimit * ratio));
    // Widened near the right edge of the screen (a high scale, a small
    // screen), the window moves left as far as it must to stay on it; before
    // it is sized, as a move by Qt sets Qt's own width again.
    const QRect free = monitor ? monitor->availableGeometry() : QRect();
    const int whole = qRound((client + frame.left() + frame.right()) / ratio);
    if (isVisible() && !free.isEmpty() && pos().x() + whole > free.right() + 1)
        move(std::max(free.left(), free.right() + 1 - whole), pos().y());
    const LogicalWidth width = logicalWidthFor(client, ratio);
    resize(width.width, height());
    ruleClientWidth_ = width.width;
    nativeClientWidth_ = 0;
    if (!width.exact && setNativeClientWidth(*this, client)) {
        nativeClientWidth_ = client;
        // Qt learns the new width from the window system, in its own units.
        ruleClientWidth_ = qRound(client / ratio);
    }
    ruleDesignWidth_ = designWidth;
    ruleClientLimit_ = clientLimit;
    sizedForFrame_ = frame;
    // A hidden window gets its resize event only when shown.
    fitDock();
}

// Centred on the screen, within the area the desktop's panels leave free:
// smaller than the design where the screen is too small for it at its scale.
void TfrmMain::centreOnScreen()
{
    const QScreen* monitor = screen();
    if (!monitor)
        return;
    const QMargins deviceFrame = windowFrame();
    const QMargins frame = deviceFrame / monitor->devicePixelRatio();
    const QRect whole = openingFrame(size().grownBy(frame), monitor->geometry(), monitor->availableGeometry());
    const QSize client = whole.size().shrunkBy(frame);
    if (client != size()) {
        resize(client);
        nativeClientWidth_ = 0;
    }
    move(whole.topLeft());
    if (nativeClientWidth_ > 0)
        setNativeClientWidth(*this, nativeClientWidth_);
    placedWithoutFrame_ = deviceFrame.isNull();
}

// The window system may tell the frame only after the window is shown (X11
// once a window manager has framed it): the width rule and the first placement
// count it once it is known. A width the user has set by hand stays.
void TfrmMain::followFrame()
{
    const QMargins frame = windowFrame();
    if (frame == sizedForFrame_)
        return;
    const bool widthByRule = width() == ruleClientWidth_;
    sizedForFrame_ = frame;
    if (widthByRule)
        setWholeWidth(ruleDesignWidth_, ruleClientLimit_);
    if (placedWithoutFrame_ && !frame.isNull())
        centreOnScreen();
}

void TfrmMain::setVisible(bool visible)
{
    if (visible && !shownOnce_) {
        shownOnce_ = true;
        loadIcons();
        centreOnScreen();
    }
    QWidget::setVisible(visible);
}

bool TfrmMain::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    if (isVisible() && (e->type() == QEvent::Move || e->type() == QEvent::Show || e->type() == QEvent::WindowActivate))
        followFrame();
    return handled;
}

void TfrmMain::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fitDock();
}

// The dock is aligned to the top: it always spans the client width.
void TfrmMain::fitDock()
{
    SpTBXDock1->setGeometry(0, 0, width(), units(DockHeight));
}

} // namespace vandrel::ui
