#include "ui/truetype_outlines.h"

#include <QPointF>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vandrel::ui {

namespace {

quint16 u16(const uchar* p)
{
    return quint16((p[0] << 8) | p[1]);
}

qint16 s16(const uchar* p)
{
    return qint16(u16(p));
}

quint32 u32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

constexpr quint32 tag(const char (&name)[5])
{
    return (quint32(uchar(name[0])) << 24) | (quint32(uchar(name[1])) << 16) | (quint32(uchar(name[2])) << 8) |
        quint32(uchar(name[3]));
}

// FreeType's fixed-point helpers, whose rounding the outlines must share to
// come out the same: a 16.16 product rounded half away from zero, and a
// product over a quotient rounded the same way.
qint64 mulFix(qint64 a, qint64 b)
{
    const qint64 ab = a * b;
    return (ab + 0x8000 - (ab < 0 ? 1 : 0)) >> 16;
}

qint64 mulDiv(qint64 a, qint64 b, qint64 c)
{
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);
    a = std::llabs(a);
    b = std::llabs(b);
    c = std::llabs(c);
    const qint64 d = c > 0 ? (a * b + (c >> 1)) / c : 0x7FFFFFFF;
    return negative ? -d : d;
}

qint64 divFix(qint64 a, qint64 b)
{
    return mulDiv(a, 0x10000, b);
}

// A length of `units` font units at `pixelSize`, in the font engine's 26.6
// fixed point and with its rounding, as a real number.
qreal scaledMetric(int units, int pixelSize, int unitsPerEm)
{
    qint64 a = qint64(units) * pixelSize * 64;
    const qint64 b = qint64(unitsPerEm) * 64;
    const bool negative = a < 0;
    a = std::llabs(a);
    const qint64 result = ((a << 6) + (b >> 1)) / b;
    return qreal(negative ? -result : result) / qreal(64);
}

// Flags of a simple glyph's points.
enum : uchar {
    OnCurve = 0x01,
    ShortX = 0x02,
    ShortY = 0x04,
    Repeat = 0x08,
    SameOrPositiveX = 0x10,
    SameOrPositiveY = 0x20,
};

} // namespace

TrueTypeOutlines::TrueTypeOutlines(const QByteArray& bytes)
    : bytes_(bytes), data_(reinterpret_cast<const uchar*>(bytes_.constData())), size_(bytes_.size())
{
    if (size_ < 12)
        return;
    const quint32 version = u32(data_);
    if (version != 0x00010000 && version != tag("true"))
        return;
    const int tableCount = u16(data_ + 4);
    if (12 + qsizetype(tableCount) * 16 > size_)
        return;
    Span head, maxp, hhea, os2;
    for (int i = 0; i < tableCount; ++i) {
        const uchar* entry = data_ + 12 + qsizetype(i) * 16;
        const Span span{qsizetype(u32(entry + 8)), qsizetype(u32(entry + 12))};
        if (span.offset > size_ || span.size > size_ - span.offset)
            continue;
        switch (u32(entry)) {
        case tag("head"): head = span; break;
        case tag("maxp"): maxp = span; break;
        case tag("hhea"): hhea = span; break;
        case tag("hmtx"): hmtx_ = span; break;
        case tag("loca"): loca_ = span; break;
        case tag("glyf"): glyf_ = span; break;
        case tag("cmap"): cmap_ = span; break;
        case tag("OS/2"): os2 = span; break;
        // With embedded bitmaps Qt takes FreeType's own rounded metrics,
        // which are not reproduced here.
        case tag("EBLC"):
        case tag("CBLC"):
        case tag("bdat"): return;
        }
    }
    if (head.size < 54 || maxp.size < 6 || hhea.size < 36 || glyf_.size == 0 || loca_.size == 0 || cmap_.size < 4)
        return;

    // The character map for all of Unicode, which FreeType picks first; a
    // font with only the basic plane's map (format 4) is not read.
    const uchar* cmap = data_ + cmap_.offset;
    const int subtableCount = u16(cmap + 2);
    if (4 + qsizetype(subtableCount) * 8 > cmap_.size)
        return;
    Span map;
    for (int i = 0; i < subtableCount && map.size == 0; ++i) {
        const uchar* record = cmap + 4 + qsizetype(i) * 8;
        const int platform = u16(record);
        const int encoding = u16(record + 2);
        const qsizetype offset = qsizetype(u32(record + 4));
        const bool unicode = (platform == 0 && (encoding == 4 || encoding == 6)) || (platform == 3 && encoding == 10);
        if (!unicode || offset > cmap_.size - 16 || u16(cmap + offset) != 12)
            continue;
        const qsizetype length = qsizetype(u32(cmap + offset + 4));
        if (length >= 16 && length <= cmap_.size - offset)
            map = {cmap_.offset + offset, length};
    }
    if (map.size == 0)
        return;
    cmap_ = map;

    // The ascent and descent as Qt takes them: from 'hhea', then from 'OS/2'
    // where that gives any.
    const uchar* hheaData = data_ + hhea.offset;
    const int hheaAscent = s16(hheaData + 4);
    const int hheaDescent = s16(hheaData + 6);
    bool haveMetrics = false;
    if (hheaAscent != 0 || hheaDescent != 0) {
        ascender_ = hheaAscent;
        descender_ = -hheaDescent;
        haveMetrics = true;
    }
    if (os2.size >= 78) {
        const uchar* os2Data = data_ + os2.offset;
        const bool useTypoMetrics = u16(os2Data + 62) & 0x80;
        const int ascent = useTypoMetrics ? s16(os2Data + 68) : u16(os2Data + 74);
        const int descent = useTypoMetrics ? -s16(os2Data + 70) : u16(os2Data + 76);
        if (ascent != 0 || descent != 0) {
            ascender_ = ascent;
            descender_ = descent;
            haveMetrics = true;
        }
    }
    metricsCount_ = u16(hheaData + 34);
    glyphCount_ = u16(data_ + maxp.offset + 4);
    longOffsets_ = s16(data_ + head.offset + 50) != 0;
    const qsizetype locaNeeded = (qsizetype(glyphCount_) + 1) * (longOffsets_ ? 4 : 2);
    if (!haveMetrics || metricsCount_ == 0 || hmtx_.size < qsizetype(metricsCount_) * 4 || loca_.size < locaNeeded)
        return;
    const quint16 unitsPerEm = u16(data_ + head.offset + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384)
        return;
    unitsPerEm_ = unitsPerEm;
}

quint32 TrueTypeOutlines::glyphIndex(char32_t codePoint) const
{
    if (!isValid())
        return 0;
    const quint32 glyph = glyphOf(codePoint);
    if (glyph >= glyphCount_)
        return 0;
    // A glyph drawn from pieces of others, which this reader does not follow.
    const qsizetype start = longOffsets_ ? qsizetype(u32(data_ + loca_.offset + qsizetype(glyph) * 4))
                                         : qsizetype(u16(data_ + loca_.offset + qsizetype(glyph) * 2)) * 2;
    if (start + 2 <= glyf_.size && s16(data_ + glyf_.offset + start) < 0)
        return 0;
    return glyph;
}

quint32 TrueTypeOutlines::glyphOf(char32_t codePoint) const
{
    const uchar* table = data_ + cmap_.offset;
    const quint32 groupCount = std::min<quint32>(u32(table + 12), quint32((cmap_.size - 16) / 12));
    // The groups are sorted by their first character.
    quint32 low = 0;
    quint32 high = groupCount;
    while (low < high) {
        const quint32 middle = low + (high - low) / 2;
        const uchar* group = table + 16 + qsizetype(middle) * 12;
        const quint32 first = u32(group);
        const quint32 last = u32(group + 4);
        if (codePoint < first)
            high = middle;
        else if (codePoint > last)
            low = middle + 1;
        else
            return u32(group + 8) + (codePoint - first);
    }
    return 0;
}

// One glyph's points in font units and its contours, as stored; on the
// stack for the outlines of icons, which have a few dozen points.
struct TrueTypeOutlines::Outline {
    QVarLengthArray<qint32, 256> x;
    QVarLengthArray<qint32, 256> y;
    QVarLengthArray<uchar, 256> flags;
    QVarLengthArray<quint16, 16> contourEnds;
};

bool TrueTypeOutlines::readOutline(quint32 glyph, Outline& outline) const
{
    if (!isValid() || glyph >= glyphCount_)
        return false;
    qsizetype start, end;
    if (longOffsets_) {
        start = qsizetype(u32(data_ + loca_.offset + qsizetype(glyph) * 4));
        end = qsizetype(u32(data_ + loca_.offset + qsizetype(glyph) * 4 + 4));
    } else {
        start = qsizetype(u16(data_ + loca_.offset + qsizetype(glyph) * 2)) * 2;
        end = qsizetype(u16(data_ + loca_.offset + qsizetype(glyph) * 2 + 2)) * 2;
    }
    if (end > glyf_.size || start > end)
        return false;
    if (start == end)
        return true; // no outline, as for a space
    const uchar* p = data_ + glyf_.offset + start;
    const uchar* const limit = data_ + glyf_.offset + end;
    if (limit - p < 10)
        return false;
    const int contours = s16(p);
    if (contours < 0)
        return false;
    const qint16 xMin = s16(p + 2);
    p += 10;
    if (limit - p < qsizetype(contours) * 2 + 2)
        return false;
    QVarLengthArray<quint16, 16>& ends = outline.contourEnds;
    for (int i = 0; i < contours; ++i) {
        const quint16 last = u16(p + qsizetype(i) * 2);
        if (i > 0 && last <= ends.last())
            return false;
        ends.append(last);
    }
    p += qsizetype(contours) * 2;
    const qsizetype points = contours > 0 ? ends.last() + 1 : 0;
    const int instructions = u16(p);
    p += 2;
    if (limit - p < instructions)
        return false;
    p += instructions;

    QVarLengthArray<uchar, 256>& flags = outline.flags;
    while (flags.size() < points) {
        if (p >= limit)
            return false;
        const uchar flag = *p++;
        int count = 1;
        if (flag & Repeat) {
            if (p >= limit)
                return false;
            count += *p++;
        }
        for (int i = 0; i < count && flags.size() < points; ++i)
            flags.append(flag);
    }
    const auto readCoordinates = [&](QVarLengthArray<qint32, 256>& out, uchar shortBit, uchar sameOrPositiveBit) {
        out.resize(points);
        qint32 value = 0;
        for (qsizetype i = 0; i < points; ++i) {
            const uchar flag = flags[i];
            if (flag & shortBit) {
                if (p >= limit)
                    return false;
                value += (flag & sameOrPositiveBit) ? *p : -qint32(*p);
                ++p;
            } else if (!(flag & sameOrPositiveBit)) {
                if (limit - p < 2)
                    return false;
                value += s16(p);
                p += 2;
            }
            out[i] = value;
        }
        return true;
    };
    if (!readCoordinates(outline.x, ShortX, SameOrPositiveX) || !readCoordinates(outline.y, ShortY, SameOrPositiveY))
        return false;

    // FreeType puts the origin where the horizontal metrics say, which moves
    // the outline when its left edge is not the left side bearing.
    const qsizetype bearingAt = glyph < metricsCount_
        ? qsizetype(glyph) * 4 + 2
        : qsizetype(metricsCount_) * 4 + qsizetype(glyph - metricsCount_) * 2;
    if (bearingAt + 2 <= hmtx_.size) {
        const int shift = xMin - s16(data_ + hmtx_.offset + bearingAt);
        if (shift != 0)
            for (qint32& value : outline.x)
                value -= shift;
    }
    return true;
}

// FreeType loads the outline at one pixel to the font unit (26.6 values 64
// times the units), Qt scales it to the size with FreeType's rounding and turns
// its quadratic curves into cubic ones: both steps are taken here with the
// same arithmetic in the same order, so that every coordinate comes out the
// same double.
QPainterPath TrueTypeOutlines::pathForGlyph(quint32 glyph, int pixelSize) const
{
    Outline outline;
    QPainterPath path;
    if (!readOutline(glyph, outline))
        return path;
    // Room for the most elements the points can make: a curve each, and a
    // move to each contour's start.
    path.reserve(int(outline.x.size() * 3 + outline.contourEnds.size()));

    const qint64 xScale = mulDiv(qint64(pixelSize) * 64, 1 << 10, unitsPerEm_);
    const qint64 yScale = xScale;
    constexpr qreal factor = 1 / 64.;
    const auto point = [&](int i) {
        const qint64 px = mulFix(qint64(outline.x[i]) * 64, xScale);
        const qint64 py = mulFix(qint64(outline.y[i]) * 64, yScale);
        return QPointF(qreal(px) * factor, qreal(-py) * factor);
    };
    const auto onCurve = [&](int i) { return (outline.flags[i] & OnCurve) != 0; };

    int first = 0;
    for (const quint16 last : std::as_const(outline.contourEnds)) {
        // A contour that begins off the curve begins at the middle between
        // its first and last points, or at the last one when that is on it;
        // the first point then is a control point like any other.
        QPointF start = point(first);
        int next = first + 1;
        if (!onCurve(first)) {
            start = onCurve(last) ? point(last) : (point(last) + start) / 2.0;
            next = first;
        }
        path.moveTo(start);
        QPointF from = start;
        // The control point waiting for the end of its curve, if any.
        bool pending = false;
        QPointF control;
        for (int i = next; i <= int(last); ++i) {
            const QPointF p = point(i);
            if (!pending) {
                if (onCurve(i)) {
                    path.lineTo(p);
                    from = p;
                } else {
                    control = p;
                    pending = true;
                }
                continue;
            }
            // Two control points in a row imply an on-curve point half-way.
            const QPointF to = onCurve(i) ? p : (control + p) / 2;
            path.cubicTo((2 * control + from) / 3, (2 * control + to) / 3, to);
            from = to;
            if (onCurve(i))
                pending = false;
            else
                control = p;
        }
        if (pending)
            path.cubicTo((2 * control + from) / 3, (2 * control + start) / 3, start);
        else
            path.closeSubpath();
        first = last + 1;
    }
    return path;
}

// FreeType's linear advance: 16.16 pixels, of which Qt keeps 26.6.
qreal TrueTypeOutlines::advance(quint32 glyph, int pixelSize) const
{
    if (!isValid() || glyph >= glyphCount_)
        return 0;
    const quint32 metric = std::min<quint32>(glyph, metricsCount_ - 1u);
    const qint64 units = u16(data_ + hmtx_.offset + qsizetype(metric) * 4);
    const qint64 linear = mulDiv(units, divFix(qint64(pixelSize) * 64, unitsPerEm_), 64);
    return qreal(linear >> 10) / qreal(64);
}

qreal TrueTypeOutlines::ascent(int pixelSize) const
{
    return isValid() ? scaledMetric(ascender_, pixelSize, unitsPerEm_) : 0;
}

qreal TrueTypeOutlines::descent(int pixelSize) const
{
    return isValid() ? scaledMetric(descender_, pixelSize, unitsPerEm_) : 0;
}

} // namespace vandrel::ui
