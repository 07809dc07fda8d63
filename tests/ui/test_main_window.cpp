#include "ui/bundled_icons.h"
#include "ui/dpi.h"
#include "ui/main_window.h"
#include "support/window_parts.h"
#include "support/window_shown.h"
#include "ui/radio_group.h"
#include "ui/toolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace vandrel::ui;
using vandrel::ui::test::bundledIcons;

namespace {

QStringList objectNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (const QAction* a : actions)
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

QStringList itemsOf(const RadioGroup* group)
{
    return group->model().items();
}

// The client area's width in device pixels, as the window system has it.
// Wine, which has no per-monitor scaling of a window's frame ("call not
// implemented"): when the window is first placed, it sizes the client area by
// Qt's own rounding again, a pixel narrower than asked, never wider; later
// widths are exact.
bool underWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

int clientWidthOf(QWidget& window)
{
#ifdef _WIN32
    RECT client{};
    if (QGuiApplication::platformName() == QLatin1String("windows") &&
        GetClientRect(reinterpret_cast<HWND>(window.winId()), &client))
        return int(client.right - client.left);
#endif
    // Qt's own rounding of a width to device pixels.
    return qRound(window.width() * window.devicePixelRatioF());
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TfrmMain> window;
    // The frame the window system tells, in device pixels, as Windows draws
    // it: 8 units on each side and a title bar (the offscreen platform draws
    // none).
    QMargins frame;

    int units(int design) const { return vandrel::ui::MulDiv(design, window->logicalDpiY(), DesignPixelsPerInch); }
    QMargins designFrame() const
    {
        return QMargins(window->ScaleDimension(8), window->ScaleDimension(31), window->ScaleDimension(8),
                        window->ScaleDimension(8));
    }
    // The whole window, frame included, in device-independent pixels: Qt
    // places a window by its frame.
    QRect wholeWindow() const
    {
        return QRect(window->pos(), window->size().grownBy(frame / window->devicePixelRatioF()));
    }
    // Width of the whole window, frame included, in device pixels.
    int wholeWidth() const { return clientWidthOf(*window) + frame.left() + frame.right(); }
    void showActive() { vandrel::test::showActive(*window); }
    template <typename T> T* named(const char* name) const { return vandrel::test::part<T>(*window, name); }
    QCheckBox* traceCheckbox() const { return named<QCheckBox>("TraceCheckbox"); }
    // The trace's left edge in the window.
    int traceLeft() const { return named<QPlainTextEdit>("TraceMemo")->x(); }

private slots:
    void init()
    {
        // No frame while the window is made, as before the window system tells it.
        frame = QMargins();
        WindowServices services;
        services.iconSources = bundledIcons();
        services.windowFrame = [this] { return frame; };
        window = std::make_unique<TfrmMain>(std::move(services));
        frame = designFrame();
        window->setNarrowAtStartup();
    }
    void cleanup() { window.reset(); }

    void controlsAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("design");
        QTest::newRow("COMPorts") << "COMPorts" << QRect(27, 96, 142, 121);
        QTest::newRow("BaudRates") << "BaudRates" << QRect(27, 240, 142, 73);
        QTest::newRow("PowerLevels") << "PowerLevels" << QRect(24, 339, 145, 152);
        QTest::newRow("Channels") << "Channels" << QRect(184, 96, 140, 392);
        QTest::newRow("TraceMemo") << "TraceMemo" << QRect(363, 104, 185, 384);
        QTest::newRow("TraceCheckbox") << "TraceCheckbox" << QRect(304, 70, 20, 17);
        QTest::newRow("ClearButton") << "ClearButton" << QRect(376, 61, 153, 37);
        QTest::newRow("TraceLabel") << "TraceLabel" << QRect(184, 71, 114, 15);
    }
    void controlsAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, design);
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), window.get());
        QCOMPARE(control->geometry(),
                 QRect(units(design.x()), units(design.y()), units(design.width()), units(design.height())));
    }

    void designTexts()
    {
        QCOMPARE(window->objectName(), QStringLiteral("frmMain"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Vandrel"));
        QCOMPARE(window->font().pointSize(), 9);

        const auto group = [&](const char* name) { return window->findChild<RadioGroup*>(name); };
        QCOMPARE(group("COMPorts")->title(), QStringLiteral("COM Ports"));
        QVERIFY(itemsOf(group("COMPorts")).isEmpty());
        QCOMPARE(group("COMPorts")->model().itemIndex(), -1);
        QCOMPARE(group("BaudRates")->title(), QStringLiteral("Baud rates (19200)"));
        QCOMPARE(itemsOf(group("BaudRates")), (QStringList{"9600", "19200"}));
        QCOMPARE(group("BaudRates")->model().itemIndex(), 1);
        QVERIFY(group("BaudRates")->button(1)->isChecked());
        QCOMPARE(group("PowerLevels")->title(), QStringLiteral("RF Power levels"));
        QCOMPARE(itemsOf(group("PowerLevels")), (QStringList{"10 dBm", "12 dBm", "14 dBm", "16 dBm", "18 dBm"}));
        QCOMPARE(group("PowerLevels")->model().itemIndex(), -1);
        QCOMPARE(group("Channels")->title(), QStringLiteral("RF Channels (C)"));
        QCOMPARE(itemsOf(group("Channels")),
                 (QStringList{"C", "D", "E", "F", "10", "11", "12", "13", "14", "15", "16", "17"}));
        QCOMPARE(group("Channels")->model().itemIndex(), -1);

        auto* memo = window->findChild<QPlainTextEdit*>("TraceMemo");
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        auto* check = window->findChild<QCheckBox*>("TraceCheckbox");
        QVERIFY(check->text().isEmpty());
        QVERIFY(!check->isChecked());
        QCOMPARE(window->findChild<QPushButton*>("ClearButton")->text(), QStringLiteral("Erase trace"));
        auto* label = window->findChild<QLabel*>("TraceLabel");
        QCOMPARE(label->text(), QStringLiteral("Trace"));
        QVERIFY(label->alignment() & Qt::AlignRight);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QVERIFY(!label->buddy());

        QVERIFY(!window->testingTimer().enabled());
        QCOMPARE(window->testingTimer().interval(), 1200);
    }

    // The tab key goes round the controls in view: in the narrow window the
    // trace and the erase button are beyond its edge, and the focus never goes
    // where it cannot be seen.
    // clang-format off
    void tabOrder_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("narrow") << false
                                << QStringList{"COMPorts", "BaudRates", "PowerLevels", "Channels", "TraceCheckbox",
                                               "COMPorts"};
        QTest::newRow("wide") << true
                              << QStringList{"COMPorts", "BaudRates", "PowerLevels", "Channels", "TraceMemo",
                                             "TraceCheckbox", "ClearButton", "COMPorts"};
    }
    // clang-format on
    void tabOrder()
    {
        QFETCH(bool, wide);
        QFETCH(QStringList, chain);
        named<RadioGroup>("COMPorts")->model().setItems({"COM1", "COM3"});
        showActive();
        if (wide)
            QTest::mouseClick(traceCheckbox(), Qt::LeftButton);
        named<RadioGroup>("COMPorts")->setFocus();
        QStringList visited;
        for (qsizetype i = 0; i < chain.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            visited << focused->objectName();
            QVERIFY2(window->rect().contains(focused->geometry().center()), qPrintable(focused->objectName()));
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QCOMPARE(visited, chain);

        // The trace had the focus when the window turned narrow: it goes to
        // the check box that brings the trace back.
        if (wide) {
            named<QPlainTextEdit>("TraceMemo")->setFocus();
            traceCheckbox()->click();
            QCOMPARE(QApplication::focusWidget(), traceCheckbox());
        }
    }

    void startsNarrowAndCentred()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(!traceCheckbox()->isChecked());
        QCOMPARE(wholeWidth(), window->ScaleDimension(370));
        const QRect screen = window->screen()->geometry();
        const QRect whole = wholeWindow();
        QVERIFY(std::abs(whole.center().x() - screen.center().x()) <= 1);
        QVERIFY(std::abs(whole.center().y() - screen.center().y()) <= 1);
        // The height is the design's client height.
        QCOMPARE(window->height(), units(539));
    }

    // The widths are those of the whole window on every path, whenever the
    // window system tells the frame (Windows before the window shows, X11
    // only once it is mapped); a frame thinner than the design's, or none,
    // never lets the trace show in the narrow window.
    void widthOnEveryPath_data()
    {
        QTest::addColumn<int>("frameWidth");
        QTest::addColumn<bool>("toldAfterShow");
        QTest::newRow("design frame, told before") << 8 << false;
        QTest::newRow("design frame, told after") << 8 << true;
        QTest::newRow("thin frame, told after") << 1 << true;
        QTest::newRow("no frame") << 0 << false;
    }
    void widthOnEveryPath()
    {
        QFETCH(int, frameWidth);
        QFETCH(bool, toldAfterShow);
        const int side = window->ScaleDimension(frameWidth);
        const QMargins told(side, side > 0 ? window->ScaleDimension(31) : 0, side, side);
        frame = toldAfterShow ? QMargins() : told;
        window->setNarrowAtStartup();
        showActive();
        if (toldAfterShow) {
            QVERIFY(window->width() <= traceLeft());
            frame = told;
            QMoveEvent moved(window->pos(), window->pos());
            QApplication::sendEvent(window.get(), &moved);
        }
        const qreal ratio = window->devicePixelRatioF();
        const int narrow = std::min(window->ScaleDimension(370), int(traceLeft() * ratio) + 2 * side);
        const auto narrowAsRuled = [&] {
            QCOMPARE(wholeWidth(), narrow);
            QVERIFY(window->width() <= traceLeft());
        };
        narrowAsRuled();
        // Told late, the frame also moves the window to the place it should
        // have had: inside the free area, centred where it fits.
        const QRect free = window->screen()->availableGeometry();
        QVERIFY(free.contains(wholeWindow()));
        // Where the window system draws a frame thicker than the one told
        // (Windows' own under Wine, in the row without a frame), the real
        // window may not fit the free area at the place set, and the window
        // system moves it into view: the centre set is seen only where the
        // real window fits. The offscreen platform draws no frame.
        if (wholeWindow().height() < free.height() && window->frameGeometry().height() <= free.height())
            QVERIFY(std::abs(wholeWindow().center().y() - window->screen()->geometry().center().y()) <= 1);

        QTest::mouseClick(traceCheckbox(), Qt::LeftButton);
        QCOMPARE(wholeWidth(), window->ScaleDimension(594));
        QTest::mouseClick(traceCheckbox(), Qt::LeftButton);
        narrowAsRuled();
    }

    // At any scale the whole window opens inside the screen's free area: as
    // high as the design where that fits, else as high as the area.
    void opensInsideTheFreeArea()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect free = window->screen()->availableGeometry();
        QVERIFY2(free.contains(wholeWindow()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(wholeWindow().x())
                                .arg(wholeWindow().y())
                                .arg(wholeWindow().width())
                                .arg(wholeWindow().height())));
        if (wholeWindow().height() - window->height() + units(539) <= free.height())
            QCOMPARE(window->height(), units(539));
        else
            QCOMPARE(wholeWindow().height(), free.height());
        QCOMPARE(wholeWidth(), window->ScaleDimension(370));
    }

    void checkBoxSwitchesTheWidth()
    {
        showActive();
        auto* check = window->findChild<QCheckBox*>("TraceCheckbox");
        const int narrow = wholeWidth();
        const QPoint topLeft = window->pos();
        const int height = window->height();

        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(traceCheckbox()->isChecked());
        QCOMPARE(wholeWidth(), window->ScaleDimension(594));
        // It grows to the right, and moves left only as far as it must to
        // stay on the screen.
        const QRect free = window->screen()->availableGeometry();
        QCOMPARE(window->pos().y(), topLeft.y());
        QCOMPARE(window->pos().x(),
                 std::max(free.left(), std::min(topLeft.x(), free.right() + 1 - wholeWindow().width())));
        QCOMPARE(window->height(), height);
        // The dock stays as wide as the client area.
        QCOMPARE(named<Toolbar>("SpTBXDock1")->geometry(), QRect(0, 0, window->width(), units(49)));

        // Widened by hand in between: the next click still sets the rule.
        window->resize(window->width() + 120, height);
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(!traceCheckbox()->isChecked());
        QCOMPARE(wholeWidth(), narrow);
        QTest::mouseClick(check, Qt::LeftButton);
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(wholeWidth(), narrow);
        QCOMPARE(window->height(), height);
    }

    // Run once as is and once each with QT_SCALE_FACTOR and QT_FONT_DPI
    // (separate ctest entries), which tell the width expected in device
    // pixels: the design must be scaled once, not twice.
    void widthInDevicePixels()
    {
        const int expectedNarrow = qEnvironmentVariableIntValue("VANDREL_EXPECT_NARROW");
        const int expectedWide = qEnvironmentVariableIntValue("VANDREL_EXPECT_WIDE");
        if (expectedNarrow == 0 || expectedWide == 0)
            QSKIP("run by the ctest entries that set the expected widths");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(wholeWidth(), expectedNarrow);
        traceCheckbox()->setChecked(true);
        QCOMPARE(wholeWidth(), expectedWide);
        // A control's left edge in device pixels is its design position at
        // the same density.
        QCOMPARE(window->ScaleDimension(594), expectedWide);
        QVERIFY(std::abs(qRound(named<RadioGroup>("Channels")->x() * window->devicePixelRatioF()) -
                         window->ScaleDimension(184)) <= 1);
    }

    // At 125 % and 150 % Qt sizes a window, and tells its frame, only in
    // whole device-independent pixels: the whole window is still as wide as
    // the rule in device pixels, for a frame of any width. Where no width of
    // Qt's gives the client area's pixel exactly, Windows is asked for it;
    // elsewhere it stays a pixel narrower, never wider. Run by the ctest
    // entries at these scales.
    void fractionalWidths_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("side"); // of the frame, in device pixels
        QTest::addColumn<int>("narrow");
        QTest::addColumn<int>("wide");
        QTest::addColumn<bool>("byQt"); // whether a width of Qt's gives it
        QTest::newRow("125 %, side of 7") << 1.25 << 7 << 463 << 743 << true;
        QTest::newRow("125 %, side of 8") << 1.25 << 8 << 463 << 743 << false;
        QTest::newRow("125 %, side of 10") << 1.25 << 10 << 463 << 743 << true;
        QTest::newRow("150 %, side of 8") << 1.5 << 8 << 555 << 891 << true;
        QTest::newRow("150 %, side of 10") << 1.5 << 10 << 555 << 891 << false;
        QTest::newRow("150 %, side of 11") << 1.5 << 11 << 555 << 891 << true;
    }
    void fractionalWidths()
    {
        QFETCH(double, scale);
        QFETCH(int, side);
        QFETCH(int, narrow);
        QFETCH(int, wide);
        QFETCH(bool, byQt);
        if (window->devicePixelRatioF() != scale)
            QSKIP("run by the ctest entry at this scale");
        const int missing = byQt || QGuiApplication::platformName() == QLatin1String("windows") ? 0 : 1;
        frame = QMargins(side, window->ScaleDimension(31), side, side);
        window->setNarrowAtStartup();
        QCOMPARE(wholeWidth(), narrow - missing);
        // Placed on the screen when shown, it keeps the width.
        showActive();
        const int placed = missing == 0 && !byQt && underWine() ? 1 : missing;
        QCOMPARE(wholeWidth(), narrow - placed);
        traceCheckbox()->setChecked(true);
        QCOMPARE(wholeWidth(), wide - missing);
        traceCheckbox()->setChecked(false);
        QCOMPARE(wholeWidth(), narrow - missing);
    }

    void toolbarItems()
    {
        Toolbar* dock = named<Toolbar>("SpTBXDock1");
        QCOMPARE(dock->objectName(), QStringLiteral("SpTBXDock1"));
        QCOMPARE(dock->palette().color(QPalette::Window), QColor(0xD7, 0xE4, 0xF2));
        QCOMPARE(dock->geometry(), QRect(0, 0, window->width(), units(49)));
        QToolBar* bar = window->findChild<QToolBar*>("SpTBXToolbar1");
        QVERIFY(bar);
        QVERIFY(!bar->isMovable());
        QVERIFY(!bar->isFloatable());
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(bar->iconSize(), QSize(units(24), units(24)));
        QCOMPARE(objectNames(bar->actions()),
                 (QStringList{"SpTBXExit", "SpTBXSave", "SpTBXRead", "SpTBXSubmenuDefaults", "SpTBXSubmenuLanguage",
                              "SpTBXHelp"}));
        QStringList captions;
        QList<bool> enabled;
        for (const QAction* a : bar->actions()) {
            captions << a->text();
            enabled << a->isEnabled();
        }
        QCOMPARE(captions, (QStringList{"Exit", "Save", "Read", "Defaults..", "Language..", "Help"}));
        QCOMPARE(enabled, (QList<bool>{true, false, false, false, true, true}));

        QMenu* defaults = window->findChild<QAction*>("SpTBXSubmenuDefaults")->menu();
        QCOMPARE(objectNames(defaults->actions()), (QStringList{"SpTBXKelvara", "SpTBXFactory", "SpTBXFleet"}));
        QCOMPARE(defaults->actions().at(0)->text(), QStringLiteral("Kelvara"));
        QCOMPARE(defaults->actions().at(1)->text(), QStringLiteral("Factory"));
        QCOMPARE(defaults->actions().at(2)->text(), QStringLiteral("Whole installation.."));
        QVERIFY(defaults->actions().at(0)->isEnabled() && defaults->actions().at(1)->isEnabled());

        auto* defaultsButton = qobject_cast<QToolButton*>(bar->widgetForAction(dock->SpTBXSubmenuDefaults));
        QCOMPARE(defaultsButton->popupMode(), QToolButton::InstantPopup);
    }

    void languageMenu()
    {
        QMenu* menu = window->findChild<QAction*>("SpTBXSubmenuLanguage")->menu();
        const QList<int> order{1, 15, 13, 9, 4, 5, 3, 7, 6, 2, 16, 14, 12, 11, 10, 8, 17};
        QStringList names;
        for (int tag : order)
            names << QStringLiteral("TBXLang%1").arg(tag);
        names << QStringLiteral("TBXLangX");
        QCOMPARE(objectNames(menu->actions()), names);

        const QStringList captions{"English",
                                   "catal\u00e0",
                                   "\u4e2d\u6587\uff08\u7b80\u4f53\uff0c\u4e2d\u56fd\uff09",
                                   "Dansk",
                                   "Deutsch",
                                   "Espa\u00f1ol",
                                   "Fran\u00e7ais",
                                   "Hrvatski",
                                   "Italiano",
                                   "Nederland",
                                   "Magyar",
                                   "Norsk",
                                   "Polski",
                                   "\u0420\u0443\u0441\u0441\u043a\u0438\u0439",
                                   "Svenska",
                                   "T\u00fcrk\u00e7e",
                                   "\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430",
                                   "Your language"};
        for (int i = 0; i < 18; ++i)
            QCOMPARE(menu->actions().at(i)->text(), captions.at(i));

        for (int i = 0; i < 17; ++i) {
            QAction* item = menu->actions().at(i);
            QCOMPARE(item->property("Tag").toInt(), order.at(i));
            QCOMPARE(item->data().toInt(), order.at(i));
            QCOMPARE(named<Toolbar>("SpTBXDock1")->languageItem(order.at(i)), item);
            QVERIFY(item->isCheckable());
            QVERIFY(!item->isChecked());
            QCOMPARE(item->isEnabled(), order.at(i) == 15);
            QCOMPARE(item->actionGroup(), named<Toolbar>("SpTBXDock1")->languageGroup());
        }
        QAction* other = menu->actions().at(17);
        QVERIFY(other->isEnabled());
        QVERIFY(!other->isCheckable());

        // One radio group: the chosen item ends checked, also when chosen
        // twice, and the others are cleared.
        QAction* catalan = named<Toolbar>("SpTBXDock1")->languageItem(15);
        QAction* english = named<Toolbar>("SpTBXDock1")->languageItem(1);
        catalan->trigger();
        catalan->trigger();
        QVERIFY(catalan->isChecked());
        english->setEnabled(true);
        english->trigger();
        QVERIFY(english->isChecked());
        QVERIFY(!catalan->isChecked());
    }

    void chevronHint()
    {
        Toolbar* dock = named<Toolbar>("SpTBXDock1");
        QVERIFY(dock->chevronButton());
        QCOMPARE(dock->chevronHint(), QStringLiteral("More Buttons|"));
        QCOMPARE(dock->chevronButton()->toolTip(), QStringLiteral("More Buttons"));
        dock->setChevronHint(QStringLiteral("Weitere Schaltfl\u00e4chen|Zeigt weitere"));
        QCOMPARE(dock->chevronButton()->toolTip(), QStringLiteral("Weitere Schaltfl\u00e4chen"));
    }

    void accessKeysOnTheToolbar()
    {
        traceCheckbox()->setChecked(true);
        showActive();
        Toolbar* dock = named<Toolbar>("SpTBXDock1");
        auto* exitButton = qobject_cast<QToolButton*>(dock->toolBar()->widgetForAction(dock->SpTBXExit));
        QVERIFY(exitButton->isVisible());

        dock->SpTBXSubmenuLanguage->setText(QStringLiteral("&Language.."));
        QMenu* languages = dock->SpTBXSubmenuLanguage->menu();
        bool opened = false;
        QTimer::singleShot(50, this, [&] {
            opened = languages->isVisible();
            languages->close();
        });
        QTest::keyClick(window.get(), Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(opened);

        // A caption given later with "&" works as well (last: Exit closes the window).
        dock->SpTBXExit->setText(QStringLiteral("E&xit"));
        QCOMPARE(exitButton->text(), QStringLiteral("E&xit"));
        QSignalSpy exits(dock->SpTBXExit, &QAction::triggered);
        QTest::keyClick(window.get(), Qt::Key_X, Qt::AltModifier);
        QTRY_COMPARE(exits.size(), 1);
        // Its change of icon or state keeps the access key.
        dock->SpTBXExit->setEnabled(false);
        dock->SpTBXExit->setEnabled(true);
        QCOMPARE(exitButton->text(), QStringLiteral("E&xit"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
