#include "ui/icon_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QResource>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QtGlobal>

// A resource compiled into a static library has to be registered by name, and
// only from the global namespace.
static void initUiResources()
{
    Q_INIT_RESOURCE(vandrel_ui);
}

namespace vandrel::ui {

namespace {

constexpr QLatin1StringView BundledFontPath(":/vandrel/ui/materialdesignicons-webfont.ttf");

// Pixel size the fonts are opened at; every drawing sets its own.
constexpr qreal LookupPixelSize = 24;

// Draws one glyph, filled with one colour, at whatever size and device pixel
// ratio the icon is asked for, so it stays sharp on every monitor.
class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(const QRawFont& font, quint32 glyph, QColor colour) : font_(font), glyph_(glyph), colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, render((QSizeF(rect.size()) * ratio).toSize(), mode, ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return render(size, mode, 1.0); }

    // Until Qt 6.8 QIcon hands this the size in device pixels, since then in
    // device-independent ones.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        return render((QSizeF(size) * scale).toSize(), mode, scale);
#else
        return render(size, mode, scale);
#endif
    }

    QIconEngine* clone() const override
    {
        return new GlyphIconEngine(font_, glyph_, colour_);
    }
    QString key() const override
    {
        return QStringLiteral("vandrel-glyph");
    }

private:
    QPixmap render(const QSize& pixels, QIcon::Mode mode, qreal ratio) const
    {
        QPixmap pixmap(pixels);
        if (pixmap.isNull())
            return pixmap;
        pixmap.fill(Qt::transparent);
        draw(pixmap);
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    }

    // The glyph sits on an em square as large as the smaller side, centred
    // by its advance and by the font's ascent and descent.
    void draw(QPixmap& pixmap) const
    {
        QRawFont font = font_;
        font.setPixelSize(std::min(pixmap.width(), pixmap.height()));
        const QList<QPointF> advances = font.advancesForGlyphIndexes(QList<quint32>{glyph_});
        const qreal advance = advances.isEmpty() ? font.pixelSize() : advances.first().x();
        const qreal x = (pixmap.width() - advance) / 2;
        const qreal y = (pixmap.height() - (font.ascent() + font.descent())) / 2 + font.ascent();
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(x, y);
        painter.fillPath(font.pathForGlyph(glyph_), colour_);
    }

    QRawFont font_;
    quint32 glyph_;
    QColor colour_;
};

QRawFont installedFont(const QString& family)
{
    // Only the family itself will do (see below), so its name is looked up
    // as it stands, without the substitution rules hasFamily would run.
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return {};
    QFont font(family);
    font.setPixelSize(int(LookupPixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    QRawFont raw = QRawFont::fromFont(font);
    // The font database substitutes a look-alike for a missing family; only
    // the family itself will do.
    if (raw.familyName().compare(family, Qt::CaseInsensitive) != 0)
        return {};
    return raw;
}

// The font is stored uncompressed in the executable, so its bytes are used
// where they lie: nothing is unpacked or copied at start-up, and only the
// pages of the few glyphs drawn are ever read.
QByteArray bundledFontBytes()
{
    initUiResources();
    const QResource resource(BundledFontPath);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
}

// The glyph of `codePoint` in `font`, 0 when the font lacks it.
quint32 glyphIn(const QRawFont& font, char32_t codePoint)
{
    if (!font.isValid() || !font.supportsCharacter(uint(codePoint)))
        return 0;
    const QList<quint32> indexes = font.glyphIndexesForString(QString::fromUcs4(&codePoint, 1));
    return indexes.isEmpty() ? 0 : indexes.first();
}

// The bundled copy opened from its bytes in Qt's font engine, as the
// installed font is, so that either draws the icons the same way; invalid
// for an empty or unreadable copy.
QRawFont bundledFont(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QRawFont() : QRawFont(bytes, LookupPixelSize);
}

// Families whose missing glyphs were already reported in this run.
bool firstReportOf(const QString& family)
{
    static QSet<QString> reported;
    const QString key = family.toCaseFolded();
    if (reported.contains(key))
        return false;
    reported.insert(key);
    return true;
}

} // namespace

const std::array<IconGlyph, 8>& toolbarGlyphs()
{
    static const QColor red(0xFF, 0x00, 0x00);
    static const QColor blue(0x00, 0x00, 0xFF);
    static const QColor green(0x00, 0x80, 0x00);
    static const std::array<IconGlyph, 8> glyphs{{
        {"close-circle", 0xF0159, red},
        {"help-circle", 0xF02D7, blue},
        {"file-download-outline", 0xF0966, blue},
        {"file-question-outline", 0xF1036, blue},
        {"restore", 0xF099B, blue},
        {"translate", 0xF05CA, blue},
        {"factory", 0xF020F, blue},
        {"check-circle-outline", 0xF05E1, green},
    }};
    return glyphs;
}

IconFontSources IconFontSources::standard()
{
    return {QStringLiteral("Material Design Icons Desktop"), installedFont, bundledFontBytes};
}

IconFont::IconFont(IconFontSources sources) : sources_(std::move(sources))
{
}

void IconFont::resolve()
{
    if (resolved_)
        return;
    resolved_ = true;
    const QRawFont installed = sources_.installed ? sources_.installed(sources_.family) : QRawFont();
    QRawFont bundled;
    bool bundledRead = false;
    bool missing = false;
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        const char32_t codePoint = toolbarGlyphs()[i].codePoint;
        if ((glyphs_[i] = glyphIn(installed, codePoint))) {
            fonts_[i] = installed;
            origins_[i] = GlyphSource::Installed;
            continue;
        }
        // The bundled copy is read only when the installed font falls short.
        if (!bundledRead && sources_.bundled) {
            bundledRead = true;
            bundled = bundledFont(sources_.bundled());
        }
        if ((glyphs_[i] = glyphIn(bundled, codePoint))) {
            fonts_[i] = bundled;
            origins_[i] = GlyphSource::Bundled;
        } else {
            missing = true;
        }
    }
    if (!missing || !firstReportOf(sources_.family))
        return;
    const QString message = QStringLiteral("Font \"%1\" is not installed!").arg(sources_.family);
    if (onError)
        onError(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

GlyphSource IconFont::sourceOf(int index)
{
    resolve();
    if (index < 0 || index >= int(origins_.size()))
        return GlyphSource::None;
    return origins_[std::size_t(index)];
}

QIcon IconFont::icon(int index)
{
    if (sourceOf(index) == GlyphSource::None)
        return {};
    const std::size_t i = std::size_t(index);
    return QIcon(new GlyphIconEngine(fonts_[i], glyphs_[i], toolbarGlyphs()[i].colour));
}

} // namespace vandrel::ui
