// The toolbar's icons, drawn from glyphs of the icon font.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRawFont>
#include <QString>

#include <array>
#include <functional>

namespace vandrel::ui {

struct IconGlyph {
    const char* name;
    char32_t codePoint;
    QColor colour;
};

// The eight icons by index: the index is what the toolbar items name.
const std::array<IconGlyph, 8>& toolbarGlyphs();

// Where the glyphs may come from. `installed` looks the family up among the
// system's fonts and yields an invalid font when it is not installed;
// `bundled` yields the bytes of the copy compiled into the program. Both are
// replaceable so that a test can take either away.
struct IconFontSources {
    QString family;
    std::function<QRawFont(const QString& family)> installed;
    std::function<QByteArray()> bundled;

    // The family "Material Design Icons Desktop" as installed, and the Material
    // Design Icons webfont compiled in as a resource.
    static IconFontSources standard();
};

// Which font draws a glyph.
enum class GlyphSource { None, Installed, Bundled };

// Finds for each glyph a font that can draw it: the installed family first,
// then the bundled copy, either drawn by Qt's font engine. The bundled copy
// is read from its bytes, never looked up by family name, so that another
// installed font of the same family cannot take its place.
class IconFont {
public:
    explicit IconFont(IconFontSources sources = IconFontSources::standard());

    // Looks the fonts up once (later calls do nothing). When some glyph cannot
    // be drawn by any font, `onError` gets "Font "<family>" is not installed!";
    // that message is given once per family in the whole run, however many
    // IconFont objects there are. With no handler set it goes to qWarning.
    void resolve();
    std::function<void(const QString& message)> onError;

    // The icon of `index` in toolbarGlyphs(), drawn crisp at every size and
    // device pixel ratio; a null icon when no font has its glyph.
    QIcon icon(int index);
    // The font that draws glyph `index`.
    GlyphSource sourceOf(int index);

private:
    IconFontSources sources_;
    bool resolved_ = false;
    std::array<GlyphSource, 8> origins_{};
    // Each icon's glyph: the font that draws it (the one in origins_) and
    // its index there.
    std::array<QRawFont, 8> fonts_;
    std::array<quint32, 8> glyphs_{};
};

} // namespace vandrel::ui
