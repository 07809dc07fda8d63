#include "ui/icon_font.h"
#include "ui/truetype_outlines.h"

#include <QPainterPath>
#include <QRawFont>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <functional>

using namespace vandrel::ui;

namespace {

QByteArray bundledBytes()
{
    return IconFontSources::standard().bundled();
}

// Where a table of the bundled font begins.
qsizetype tableOffset(const QByteArray& font, const char* name)
{
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        const char* entry = font.constData() + 12 + i * 16;
        if (std::memcmp(entry, name, 4) == 0)
            return qFromBigEndian<quint32>(entry + 8);
    }
    return -1;
}

int glyphCount(const QByteArray& font)
{
    return qFromBigEndian<quint16>(font.constData() + tableOffset(font, "maxp") + 4);
}

void putU16(QByteArray& font, qsizetype at, quint16 value)
{
    qToBigEndian(value, font.data() + at);
}

// The same number to the last bit (QCOMPARE on doubles allows for rounding).
bool sameBits(qreal a, qreal b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Where the outline at `pixelSize` first differs from the font engine's, or
// an empty string.
QString differenceFromEngine(const TrueTypeOutlines& ours, QRawFont engine, quint32 glyph, int pixelSize)
{
    engine.setPixelSize(pixelSize);
    const QPainterPath mine = ours.pathForGlyph(glyph, pixelSize);
    const QPainterPath theirs = engine.pathForGlyph(glyph);
    const QString at = QStringLiteral("glyph %1 at %2 px: ").arg(glyph).arg(pixelSize);
    if (mine.elementCount() != theirs.elementCount())
        return at + QStringLiteral("%1 elements, not %2").arg(mine.elementCount()).arg(theirs.elementCount());
    if (mine.fillRule() != theirs.fillRule())
        return at + QStringLiteral("fill rule");
    for (int i = 0; i < mine.elementCount(); ++i) {
        const QPainterPath::Element a = mine.elementAt(i);
        const QPainterPath::Element b = theirs.elementAt(i);
        if (a.type != b.type || !sameBits(a.x, b.x) || !sameBits(a.y, b.y))
            return at +
                QStringLiteral("element %1 is %2 (%3, %4), not %5 (%6, %7)")
                    .arg(i)
                    .arg(a.type)
                    .arg(a.x, 0, 'g', 17)
                    .arg(a.y, 0, 'g', 17)
                    .arg(b.type)
                    .arg(b.x, 0, 'g', 17)
                    .arg(b.y, 0, 'g', 17);
    }
    const QList<QPointF> advances = engine.advancesForGlyphIndexes(QList<quint32>{glyph});
    if (advances.isEmpty() || !sameBits(ours.advance(glyph, pixelSize), advances.first().x()))
        return at + QStringLiteral("advance %1").arg(ours.advance(glyph, pixelSize));
    if (!sameBits(ours.ascent(pixelSize), engine.ascent()) || !sameBits(ours.descent(pixelSize), engine.descent()))
        return at +
            QStringLiteral("ascent %1, descent %2, not %3, %4")
                .arg(ours.ascent(pixelSize))
                .arg(ours.descent(pixelSize))
                .arg(engine.ascent())
                .arg(engine.descent());
    return {};
}

// Calls `change` with the offsets of the 'loca' and 'glyf' tables for each
// icon's glyph (the bundled font's offsets are long ones).
void forEachIconGlyph(QByteArray& font,
                      const std::function<void(qsizetype loca, qsizetype glyf, quint32 glyph)>& change)
{
    const TrueTypeOutlines intact(bundledBytes());
    for (const IconGlyph& icon : toolbarGlyphs())
        change(tableOffset(font, "loca"), tableOffset(font, "glyf"), intact.glyphIndex(icon.codePoint));
}

using Damage = std::function<void(QByteArray& font)>;

// A copy of the bundled font with `change` made to it.
QByteArray changedCopy(const Damage& change)
{
    QByteArray bytes = bundledBytes();
    bytes.detach();
    change(bytes);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestTrueTypeOutlines : public QObject {
    Q_OBJECT
private slots:
    // The icons are pixel for pixel what Qt's font engine would draw only if
    // every outline and metric is the same double. The bundled font as it is,
    // at every size up to a large icon, and changed where the reader takes
    // paths the bundled font does not: an outline whose left edge is not its
    // side bearing, and ascent and descent from 'OS/2' typographic values or
    // from 'hhea' alone.
    void sameAsTheFontEngine_data()
    {
        QTest::addColumn<Damage>("change");
        QTest::addColumn<int>("largest");
        // clang-format off
        QTest::newRow("as bundled") << Damage([](QByteArray&) {}) << 160;
        QTest::newRow("left edge off the side bearing") << Damage([](QByteArray& font) {
            // Every glyph's left side bearing somewhere from -37 to 37 units.
            const qsizetype hmtx = tableOffset(font, "hmtx");
            for (int glyph = 0; glyph < glyphCount(font); ++glyph)
                putU16(font, hmtx + glyph * 4 + 2, quint16(glyph % 75 - 37));
        }) << 40;
        QTest::newRow("typographic ascent and descent") << Damage([](QByteArray& font) {
            const qsizetype os2 = tableOffset(font, "OS/2");
            font[os2 + 63] = char(font[os2 + 63] | 0x80);
        }) << 40;
        QTest::newRow("ascent and descent of 'hhea'") << Damage([](QByteArray& font) {
            const qsizetype os2 = tableOffset(font, "OS/2");
            putU16(font, os2 + 74, 0);
            putU16(font, os2 + 76, 0);
            const qsizetype hhea = tableOffset(font, "hhea");
            putU16(font, hhea + 4, 437);
            putU16(font, hhea + 6, quint16(-75));
        }) << 40;
        // clang-format on
    }

    void sameAsTheFontEngine()
    {
#ifdef Q_OS_WIN
        QSKIP("Qt draws glyphs with DirectWrite here, and the icons do not use the reader");
#endif
        QFETCH(Damage, change);
        QFETCH(int, largest);
        const QByteArray bytes = changedCopy(change);
        const TrueTypeOutlines ours(bytes);
        const QRawFont engine(bytes, 24);
        QVERIFY(ours.isValid());
        QVERIFY(engine.isValid());
        for (const IconGlyph& icon : toolbarGlyphs()) {
            const quint32 glyph = ours.glyphIndex(icon.codePoint);
            const QList<quint32> engineGlyph = engine.glyphIndexesForString(QString::fromUcs4(&icon.codePoint, 1));
            QCOMPARE(QList<quint32>{glyph}, engineGlyph);
            QVERIFY2(glyph != 0, icon.name);
            for (int size = 1; size <= largest; ++size) {
                const QString difference = differenceFromEngine(ours, engine, glyph, size);
                QVERIFY2(difference.isEmpty(), qPrintable(difference));
            }
        }
        // A character the font lacks.
        QCOMPARE(ours.glyphIndex(U'A'), 0u);
        QVERIFY(!engine.supportsCharacter(uint('A')));
    }

    // A copy that is no font, or damaged, gives no glyphs or empty outlines
    // and is never read past its end.
    void damagedCopies_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<bool>("valid");
        // clang-format off
        QTest::newRow("not a font") << Damage([](QByteArray& font) { font = "not a font"; }) << false;
        QTest::newRow("cut short in the outlines") << Damage([](QByteArray& font) { font.truncate(font.size() / 2); }) << false;
        QTest::newRow("table directory cut short") << Damage([](QByteArray& font) { font.truncate(40); }) << false;
        QTest::newRow("no map of all Unicode") << Damage([](QByteArray& font) {
            const qsizetype cmap = tableOffset(font, "cmap");
            const int subtables = qFromBigEndian<quint16>(font.constData() + cmap + 2);
            for (int i = 0; i < subtables; ++i)
                putU16(font, cmap + 4 + i * 8 + 2, 1); // basic plane only
        }) << false;
        QTest::newRow("outline past the end of its table") << Damage([](QByteArray& font) {
            forEachIconGlyph(font, [&](qsizetype loca, qsizetype, quint32 glyph) {
                qToBigEndian<quint32>(0x7FFFFFF0u, font.data() + loca + (glyph + 1) * 4);
            });
        }) << true;
        QTest::newRow("outline cut off in its point flags") << Damage([](QByteArray& font) {
            forEachIconGlyph(font, [&](qsizetype loca, qsizetype, quint32 glyph) {
                const quint32 start = qFromBigEndian<quint32>(font.constData() + loca + glyph * 4);
                qToBigEndian<quint32>(start + 16, font.data() + loca + (glyph + 1) * 4);
            });
        }) << true;
        QTest::newRow("contours out of order") << Damage([](QByteArray& font) {
            forEachIconGlyph(font, [&](qsizetype loca, qsizetype glyf, quint32 glyph) {
                const qsizetype at = glyf + qFromBigEndian<quint32>(font.constData() + loca + glyph * 4);
                putU16(font, at, 2);
                putU16(font, at + 10, 40);
                putU16(font, at + 12, 20);
            });
        }) << true;
        // clang-format on
    }

    void damagedCopies()
    {
        QFETCH(Damage, damage);
        QFETCH(bool, valid);
        const TrueTypeOutlines ours(changedCopy(damage));
        QCOMPARE(ours.isValid(), valid);
        for (const IconGlyph& icon : toolbarGlyphs()) {
            const quint32 glyph = ours.glyphIndex(icon.codePoint);
            QCOMPARE(glyph != 0, valid);
            QVERIFY(ours.pathForGlyph(glyph, 24).isEmpty());
        }
    }
};

QTEST_MAIN(TestTrueTypeOutlines)
#include "test_truetype_outlines.moc"
