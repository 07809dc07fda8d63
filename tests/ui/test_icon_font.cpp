/*
 * Checks that toolbar icons are drawn as glyphs from an icon font, taken from an installed family
 * or from a bundled copy. Most tests build an IconFont on made-up sources, ask it for icons by
 * index, and then look at the pixels, the reported source or the error messages. The last two put
 * such sources into a real window and inspect its actions. Reports of a missing family are
 * remembered for the whole process, so the made-up family names must stay distinct between tests.
 */
#include "ui/icon_font.h"
#include "ui/main_window.h"
#include "support/window_parts.h"
#include "ui/toolbar.h"

#include <QAction>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace vandrel::ui;

namespace {

// How many pixels of the image are close to `colour` and mostly opaque.
int pixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Faint antialiased edge pixels drop out through the alpha limit. Each channel may be
            // off by at most 39, so for a green of 128 the values 89 to 167 count.
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

// A default-constructed QRawFont is not valid, which is how a lookup that finds nothing is played.
QRawFont noFont(const QString&)
{
    return {};
}

QByteArray noBytes()
{
    return {};
}

// Each test names its own family, since a missing family is reported only
// once in the whole run.
IconFontSources sources(const QString& family, std::function<QRawFont(const QString&)> installed,
                        std::function<QByteArray()> bundled)
{
    return {family, std::move(installed), std::move(bundled)};
}

} // namespace

class TestIconFont : public QObject {
    Q_OBJECT
private slots:
    void bundledFontHasEveryGlyph()
    {
        const QByteArray bytes = IconFontSources::standard().bundled();
        QVERIFY(!bytes.isEmpty());
        const QRawFont font(bytes, 24);
        QVERIFY(font.isValid());
        // The cast selects the overload for 32-bit code points; a QChar holds only 16 bits and
        // would cut off a value such as 0xF0159.
        for (const IconGlyph& glyph : toolbarGlyphs())
            QVERIFY2(font.supportsCharacter(uint(glyph.codePoint)), glyph.name);
    }

    // The family lookup fails (as it does wherever the desktop font is not
    // installed): the icons come from the bundled copy, in their colours.
    void drawsFromTheBundledCopyWhenNotInstalled()
    {
        int errors = 0;
        IconFont icons(sources("Icon Font A", noFont, IconFontSources::standard().bundled));
        icons.onError = [&](const QString&) { ++errors; };
        for (int i = 0; i < 8; ++i) {
            const QIcon icon = icons.icon(i);
            QVERIFY(!icon.isNull());
            // The explicit ratio of 1.0 keeps the image at 24 by 24 pixels on a high-density
            // screen too, so the threshold is out of 576 pixels.
            const QImage image = icon.pixmap(QSize(24, 24), 1.0).toImage();
            QVERIFY2(pixelsOf(image, toolbarGlyphs()[std::size_t(i)].colour) > 40,
                     toolbarGlyphs()[std::size_t(i)].name);
        }
        QCOMPARE(errors, 0);
    }

    // The lookup as the program does it, whether or not the desktop font is
    // installed on this machine.
    void standardSourcesDrawEveryIcon()
    {
        IconFont icons;
        int errors = 0;
        icons.onError = [&](const QString&) { ++errors; };
        for (int i = 0; i < 8; ++i)
            QVERIFY(!icons.icon(i).isNull());
        QCOMPARE(errors, 0);
    }

    // A font of the same family without these glyphs, such as an older icon
    // font, must not leave the icons blank.
    void installedFontWithoutTheGlyphsDoesNotShadowTheBundledOne()
    {
        const QRawFont ordinary = QRawFont::fromFont(QFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont)));
        QVERIFY(ordinary.isValid());
        // A precondition: if the system font had this glyph, choosing it would be right and the
        // test would show nothing.
        QVERIFY(!ordinary.supportsCharacter(0xF0159u));
        IconFont icons(sources(
            "Icon Font B", [&](const QString&) { return ordinary; }, IconFontSources::standard().bundled));
        // The source is asked for before an icon has been drawn, so the answer cannot depend on an
        // earlier icon() call.
        QCOMPARE(icons.sourceOf(0), GlyphSource::Bundled);
        QVERIFY(pixelsOf(icons.icon(0).pixmap(QSize(24, 24), 1.0).toImage(), toolbarGlyphs()[0].colour) > 40);
    }

    void installedFontIsPreferredWhenItHasTheGlyphs()
    {
        // The bundled bytes, loaded as a raw font, play the installed family, so the result does
        // not depend on the machine's fonts.
        const QRawFont desktop(IconFontSources::standard().bundled(), 24);
        int bundledReads = 0;
        IconFont icons(sources(
            "Icon Font C", [&](const QString&) { return desktop; },
            [&] {
                ++bundledReads;
                // Empty bytes make a wrong fallback visible twice: the counter rises and no icon
                // could be drawn from them.
                return QByteArray();
            }));
        for (int i = 0; i < 8; ++i) {
            QVERIFY(!icons.icon(i).isNull());
            QCOMPARE(icons.sourceOf(i), GlyphSource::Installed);
        }
        QCOMPARE(bundledReads, 0);
    }

    void missingEverywhereIsReportedOncePerRun()
    {
        QStringList messages;
        const auto report = [&](const QString& m) { messages << m; };
        IconFont first(sources("Icon Font D", noFont, noBytes));
        first.onError = report;
        QVERIFY(first.icon(0).isNull());
        QVERIFY(first.icon(7).isNull());
        // Two failed icons with different indexes give one message, so the report is per family
        // and not per glyph.
        QCOMPARE(messages, QStringList{QStringLiteral("Font \"Icon Font D\" is not installed!")});

        // A new object with its own handler stays silent for the same family, so the memory of the
        // report outlives or lies outside the first object. Here resolve() is called directly,
        // without asking for an icon.
        IconFont second(sources("Icon Font D", noFont, noBytes));
        second.onError = report;
        second.resolve();
        QCOMPARE(messages.size(), 1);
    }

    // A bundled copy that cannot be read is as good as none.
    void unreadableBundledCopyIsReported()
    {
        QStringList messages;
        IconFont icons(sources("Icon Font H", noFont, [] { return QByteArray("not a font"); }));
        icons.onError = [&](const QString& m) { messages << m; };
        QVERIFY(icons.icon(3).isNull());
        QCOMPARE(icons.sourceOf(3), GlyphSource::None);
        QCOMPARE(messages, QStringList{QStringLiteral("Font \"Icon Font H\" is not installed!")});
    }

    void iconsAreSharpAtTheDevicePixelRatio()
    {
        IconFont icons(sources("Icon Font E", noFont, IconFontSources::standard().bundled));
        // 24 logical pixels at a ratio of 2.0 give 48 device pixels a side.
        const QPixmap pixmap = icons.icon(1).pixmap(QSize(24, 24), 2.0);
        QCOMPARE(pixmap.size(), QSize(48, 48));
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        // Drawn at 48 pixels, not a blown-up 24: the glyph covers about four
        // times as many pixels.
        const int big = pixelsOf(pixmap.toImage(), toolbarGlyphs()[1].colour);
        const int small = pixelsOf(icons.icon(1).pixmap(QSize(24, 24), 1.0).toImage(), toolbarGlyphs()[1].colour);
        // Doubling both sides gives four times the area; the factor 3 leaves room for edge pixels.
        // With 100 matching pixels in the small image, the big one needs more than 300.
        QVERIFY(big > 3 * small);
    }

    void windowOpensWithoutIconsWhenNoFontHasThem()
    {
        // Declared before the window because the handler holds a reference to it and must not
        // outlive it.
        QStringList messages;
        WindowServices services;
        services.iconSources = sources("Icon Font F", noFont, noBytes);
        services.iconFontError = [&](const QString& m) { messages << m; };
        TfrmMain window(std::move(services));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // FormCreate is not called, so constructing and showing the window is enough to bring the
        // message, and it comes once for all the icons.
        QCOMPARE(messages, QStringList{QStringLiteral("Font \"Icon Font F\" is not installed!")});
        QVERIFY(vandrel::test::part<QAction>(window, "SpTBXExit")->icon().isNull());
    }

    void windowGetsItsIcons()
    {
        WindowServices services;
        services.iconSources = sources("Icon Font G", noFont, IconFontSources::standard().bundled);
        TfrmMain window(std::move(services));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto item = [&](const char* name) { return vandrel::test::part<QAction>(window, name); };
        for (const char* name : {"SpTBXExit", "SpTBXSave", "SpTBXRead", "SpTBXSubmenuDefaults", "SpTBXSubmenuLanguage",
                                 "SpTBXHelp", "SpTBXKelvara", "SpTBXFactory"})
            QVERIFY2(!item(name)->icon().isNull(), name);
        // Exit is red, Kelvara green.
        QVERIFY(pixelsOf(item("SpTBXExit")->icon().pixmap(24, 24).toImage(), Qt::red) > 40);
        // Qt::green would not do here: its green channel is 255, which is 127 away from 0x80 and
        // far outside the tolerance.
        QVERIFY(pixelsOf(item("SpTBXKelvara")->icon().pixmap(24, 24).toImage(), QColor(0, 0x80, 0)) > 40);
        // This item stays without an icon even though the font is available.
        QVERIFY(item("TBXLangX")->icon().isNull());
    }
};

// The macro creates the application object that pixmaps, fonts and widgets need, then runs the
// private slots in the order of their declaration.
QTEST_MAIN(TestIconFont)
#include "test_icon_font.moc"
