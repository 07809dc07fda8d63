// Glyph outlines and metrics read straight from the bytes of a TrueType font.
#pragma once

#include <QByteArray>
#include <QPainterPath>

#include <cstdint>

namespace vandrel::ui {

// What drawing an icon glyph takes from a TrueType font: the character map
// for all of Unicode (format 12), the outlines ('glyf') and the horizontal
// metrics. It gives the very paths and metrics that QRawFont gives through
// FreeType, down to the last bit, without opening the font there: Qt asks
// fontconfig for the render settings of every font it opens from bytes,
// which a path fill does not use and which costs several times more than
// reading the few glyphs drawn.
//
// FreeType hints the outline it hands Qt (at one pixel to the font unit), and
// in a few glyphs of the bundled font that moves points by fractions of a
// unit; none of the glyphs the icons use is among them, and the tests hold
// the reader to the font engine for those. Only outlines of simple glyphs are
// read; a composite glyph counts as missing. The bytes are used where they
// lie, never copied.
class TrueTypeOutlines {
public:
    // Invalid when the bytes are not a TrueType font with outlines.
    explicit TrueTypeOutlines(const QByteArray& bytes);

    bool isValid() const { return unitsPerEm_ != 0; }

    // The glyph of `codePoint`, 0 when the font has none to draw it with.
    quint32 glyphIndex(char32_t codePoint) const;

    // At `pixelSize` pixels to the em (a whole number, as the icons are
    // drawn at), each as QRawFont gives it: the outline, origin on the
    // baseline and y pointing down; the advance, unhinted (for the bundled
    // font, whose every advance is the em, hinting would not change it); the
    // ascent and descent.
    QPainterPath pathForGlyph(quint32 glyph, int pixelSize) const;
    qreal advance(quint32 glyph, int pixelSize) const;
    qreal ascent(int pixelSize) const;
    qreal descent(int pixelSize) const;

private:
    struct Span {
        qsizetype offset = 0;
        qsizetype size = 0;
    };

    struct Outline;
    bool readOutline(quint32 glyph, Outline& outline) const;
    quint32 glyphOf(char32_t codePoint) const;

    QByteArray bytes_;
    const uchar* data_ = nullptr;
    qsizetype size_ = 0;
    Span glyf_;
    Span loca_;
    Span hmtx_;
    Span cmap_;
    quint16 unitsPerEm_ = 0;
    bool longOffsets_ = false;
    quint16 glyphCount_ = 0;
    quint16 metricsCount_ = 0;
    // The font's ascent and descent in font units, the descent positive
    // downwards.
    int ascender_ = 0;
    int descender_ = 0;
};

} // namespace vandrel::ui
