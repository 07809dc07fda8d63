// The generated VS_VERSIONINFO bytes: their layout, the copy embedded in the
// executable, agreement with a resource compiler, and lookups in them.

#include "program_description.h"
#include "test_images.h"
#include "verres/version_description.h"
#include "version/version_block.h"
#include "version/version_resource.h"

#include <QFile>
#include <QCoreApplication>
#include <QTest>

using namespace vandrel::version;
using namespace vandrel::version::test;

// The array that the build placed in this executable's version section.
extern const unsigned char vandrel_version_resource[];

namespace {

// The low byte comes first. `at()` throws `std::out_of_range` when an offset passes the end, so a
// wrong length in a generated block fails the test instead of reading stray memory.
std::uint16_t Le16(const Bytes& b, std::size_t at)
{
    return std::uint16_t(std::to_integer<unsigned>(b.at(at)) | (std::to_integer<unsigned>(b.at(at + 1)) << 8));
}

// Puts the low word first: the bytes 09 08 E4 04 read as 0x04E40809.
std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    return Le16(b, at) | (std::uint32_t(Le16(b, at + 2)) << 16);
}

// One node as the test reads it, independently of the reader.
struct NodeView {
    std::size_t at = 0;
    // Bytes from `at` through the node's own header, key, value and children. Padding after the
    // node is not counted, so the next sibling starts at this end rounded up to 4.
    std::uint16_t length = 0;
    // Counts bytes in a binary node, but UTF-16 characters with the terminator in a text node.
    std::uint16_t valueLength = 0;
    // 1 for text, 0 for binary.
    std::uint16_t type = 0;
    std::string key;
    std::size_t value = 0; // where the value starts
};

// Expects a node to start at `at` and does not check its length. The rounding works on offsets
// from the start of the block, so `b` must be the whole block and not a slice of it.
NodeView View(const Bytes& b, std::size_t at)
{
    NodeView n{at, Le16(b, at), Le16(b, at + 2), Le16(b, at + 4), {}, 0};
    std::size_t pos = at + 6;
    // The key has no stored length; a zero word ends it. If that word is missing, `Le16` throws at
    // the end of the bytes.
    for (; Le16(b, pos) != 0; pos += 2)
        n.key += char(Le16(b, pos));
    // Steps over the terminator and rounds up to 4. For the root, 6 header bytes and 15 key
    // characters put `pos` at 36, and (36 + 5) / 4 * 4 gives 40. In a node without a value this is
    // where its first child starts.
    n.value = (pos + 2 + 3) / 4 * 4;
    return n;
}

// Keeps the low byte of each UTF-16 unit, which is enough for ASCII texts. The caller leaves the
// terminator out of `characters`.
std::string TextAt(const Bytes& b, std::size_t at, std::size_t characters)
{
    std::string text;
    for (std::size_t i = 0; i < characters; ++i)
        text += char(Le16(b, at + 2 * i));
    return text;
}

#ifdef VANDREL_COMPILED_RES
// The resource of type `type` in a .res file, empty when there is none.
Bytes ResEntry(const Bytes& res, std::uint16_t type)
{
    std::size_t pos = 0;
    // The two size fields take 8 bytes; fewer than that left over cannot begin another entry.
    while (pos + 8 <= res.size()) {
        const std::uint32_t dataSize = Le32(res, pos);
        const std::uint32_t headerSize = Le32(res, pos + 4);
        // The word 0xFFFF says that the type is a number and not a name, and the number follows
        // it. The header size counts the two size fields too, so the data starts `headerSize`
        // bytes after `pos`.
        if (Le16(res, pos + 8) == 0xFFFF && Le16(res, pos + 10) == type)
            return Bytes(res.begin() + std::ptrdiff_t(pos + headerSize),
                         res.begin() + std::ptrdiff_t(pos + headerSize + dataSize));
        // Entries start at multiples of 4, and the padding after the data is not part of
        // `dataSize`.
        pos = (pos + headerSize + dataSize + 3) / 4 * 4;
    }
    return {};
}
#endif

} // namespace

class VersionLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Walks the generated block from the root down to the last translation and checks every offset
    // against the one before it. `View` does the parsing, so a mistake shared by the generator and
    // the reader cannot hide here.
    void programResourceLayout()
    {
        const Bytes b = ResourceOf(ProgramDescription());
        const NodeView root = View(b, 0);
        QCOMPARE(root.key, std::string("VS_VERSION_INFO"));
        QCOMPARE(std::size_t(root.length), b.size());
        // The size in bytes of `VS_FIXEDFILEINFO`, which fills offsets 40 to 91.
        QCOMPARE(root.valueLength, 52);
        QCOMPARE(root.type, 0);
        QCOMPARE(root.value, 40u);
        QCOMPARE(Le32(b, 40), 0xFEEF04BDu);
        QCOMPARE(Le32(b, 44), 0x00010000u);
        // Each version number is two 32-bit values with the more significant pair first, and each
        // pair has its major part in the high word.
        QCOMPARE(Le32(b, 48), 0x00070000u); // 7.0
        QCOMPARE(Le32(b, 52), 0x00070004u); // .7.4
        QCOMPARE(Le32(b, 56), 7074u << 16); // 7074.0
        QCOMPARE(Le32(b, 60), 0u);          // .0.0
        QCOMPARE(Le32(b, 64), 0x3Fu);
        QCOMPARE(Le32(b, 72), 0x4u); // VOS__WINDOWS32
        QCOMPARE(Le32(b, 76), 0x1u); // VFT_APP

        // The first child follows the fixed part: 40 + 52 = 92, already a multiple of 4.
        const NodeView info = View(b, 92);
        QCOMPARE(info.key, std::string("StringFileInfo"));
        QCOMPARE(info.type, 1);
        QCOMPARE(info.valueLength, 0);
        // `info` has no value, so its value offset is that of its first child.
        const NodeView table = View(b, info.value);
        QCOMPARE(table.key, std::string("080904E4"));
        // 6 header bytes, 16 of key and 2 of terminator make 24, so no padding is needed. The key
        // is the language 0809 followed by the code page 04E4, which is 1252, both in hexadecimal.
        QCOMPARE(table.value, table.at + 24);

        // Every string: aligned start, value length in characters with the
        // terminator, a length that ends with the value, padding only between.
        std::size_t pos = table.value;
        std::vector<std::string> keys;
        std::size_t lastEnd = 0;
        while (pos < table.at + table.length) {
            const NodeView s = View(b, pos);
            QCOMPARE(s.at % 4, 0u);
            QCOMPARE(s.type, 1);
            const std::string value = TextAt(b, s.value, s.valueLength - 1u);
            QCOMPARE(Le16(b, s.value + 2 * (s.valueLength - 1u)), 0);
            // For CompanyName the header, key and terminator take 30 bytes, padded to 32. Eight
            // characters add 16, so the length is 48.
            QCOMPARE(std::size_t(s.length), s.value + 2u * s.valueLength - s.at);
            keys.push_back(s.key);
            if (s.key == "FileVersion")
                QCOMPARE(value, std::string("7.0.7.4"));
            if (s.key == "ProductVersion")
                QCOMPARE(value, std::string("7074.0"));
            if (s.key == "CompanyName") {
                QCOMPARE(value, std::string("Kelvara"));
                // Seven letters and the terminator.
                QCOMPARE(s.valueLength, 8);
            }
            // The unrounded end is kept for the check after the loop, while `pos` moves on to the
            // next aligned start.
            lastEnd = s.at + s.length;
            pos = (lastEnd + 3) / 4 * 4;
        }
        // Comparing whole lists also fixes the order of the strings and shows that no other key is
        // present.
        QCOMPARE(
            keys,
            (std::vector<std::string>{"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                                      "OriginalFilename", "ProductName", "ProductVersion", "ProgramID"}));
        // The blocks end where their last string ends, unpadded.
        QCOMPARE(table.at + table.length, lastEnd);
        QCOMPARE(info.at + info.length, table.at + table.length);

        // The sibling of `info` starts at the next multiple of 4 after its unpadded end.
        const NodeView var = View(b, (info.at + info.length + 3) / 4 * 4);
        QCOMPARE(var.key, std::string("VarFileInfo"));
        QCOMPARE(var.type, 1);
        const NodeView translation = View(b, var.value);
        QCOMPARE(translation.key, std::string("Translation"));
        QCOMPARE(translation.type, 0);
        QCOMPARE(translation.valueLength, 4);
        // The language 0x0809 is in the low word and the code page 0x04E4 in the high word, the
        // same pair that names the string table.
        QCOMPARE(Le32(b, translation.value), 0x04E40809u);
        QCOMPARE(translation.value + 4, b.size());
        QCOMPARE(var.at + var.length, b.size());
    }

    // Compares three views of one resource: the bytes read back from the executable file, the
    // freshly generated ones, and the array linked into memory.
    void embeddedSectionHoldsTheResource()
    {
        const VersionResource own = ReadVersionResource(QCoreApplication::applicationFilePath().toStdString());
        QCOMPARE(own.error, 0u);
        QCOMPARE(own.bytes, ResourceOf(ProgramDescription()));
        const auto* symbol = reinterpret_cast<const std::byte*>(vandrel_version_resource);
        // The array is declared without a size, so the length comes from `own.bytes`. The
        // comparison above has to come first: it leaves the test when that length is wrong.
        QVERIFY(std::equal(own.bytes.begin(), own.bytes.end(), symbol));
        // Nodes are aligned relative to the start of the block, so they are aligned in memory only
        // if the array itself is.
        QCOMPARE(reinterpret_cast<std::uintptr_t>(symbol) % 4, 0u);
    }

    void resourceCompilerAgrees()
    {
#ifdef VANDREL_COMPILED_RES
        // The resource script of the Windows build, compiled by a resource
        // compiler, gives the very bytes the other builds embed.
        const Bytes res = ReadBytes(QStringLiteral(VANDREL_COMPILED_RES));
        QVERIFY(!res.empty());
        // 16 is the resource type RT_VERSION, and 24 below is RT_MANIFEST.
        QCOMPARE(ResEntry(res, 16), ResourceOf(ProgramDescription()));
        const Bytes manifest = ResEntry(res, 24);
        const QByteArray text(reinterpret_cast<const char*>(manifest.data()), qsizetype(manifest.size()));
        QVERIFY(text.contains("level=\"asInvoker\""));
        QVERIFY(text.contains("PerMonitorV2, PerMonitor"));
        QVERIFY(text.contains("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
#else
        QSKIP("no resource compiler (llvm-rc) was found when the build was configured");
#endif
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("length"); // -1: not found
        QTest::addColumn<bool>("isText");
        // A path that names no node stands for the root, whose value is the 52-byte fixed part.
        QTest::newRow("fixed part") << "\\" << 52 << false;
        QTest::newRow("empty path") << "" << 52 << false;
        QTest::newRow("translation") << "\\VarFileInfo\\Translation" << 4 << false;
        QTest::newRow("any letter case") << "\\varfileinfo\\TRANSLATION" << 4 << false;
        QTest::newRow("string") << "\\StringFileInfo\\080904E4\\FileVersion" << 8 << true;
        QTest::newRow("lower-case table") << "\\StringFileInfo\\080904e4\\fileversion" << 8 << true;
        QTest::newRow("no leading backslash") << "StringFileInfo\\080904E4\\CompanyName" << 8 << true;
        // Empty parts between, before or after backslashes are skipped.
        QTest::newRow("doubled backslashes") << "\\\\StringFileInfo\\\\080904E4\\CompanyName\\" << 8 << true;
        QTest::newRow("absent key") << "\\StringFileInfo\\080904E4\\Comments" << -1 << false;
        QTest::newRow("block without value") << "\\StringFileInfo" << -1 << false;
        QTest::newRow("other table") << "\\StringFileInfo\\040904B0\\FileVersion" << -1 << false;
        // Nine parts, while the strings in the block are three levels below the root.
        QTest::newRow("too deep") << "\\a\\b\\c\\d\\e\\f\\g\\h\\i" << -1 << false;
    }

    void lookups()
    {
        QFETCH(QString, path);
        QFETCH(int, length);
        QFETCH(bool, isText);
        const Bytes b = ResourceOf(ProgramDescription());
        const auto found = FindVersionValue(b, path.toStdString());
        QCOMPARE(found.has_value(), length >= 0);
        // Rows with length -1 stop at the check above with an empty result, which must not be
        // dereferenced.
        if (found) {
            QCOMPARE(int(found->length), length);
            QCOMPARE(found->isText, isText);
            QCOMPARE(found->offset % 4, 0u);
        }
    }

    // Each case starts from a fresh copy of the good block and breaks one thing, so a failure
    // points to a single kind of damage.
    void lookupsInDamagedBlocks()
    {
        const Bytes good = ResourceOf(ProgramDescription());
        const NodeView table = View(good, View(good, 92).value);
        const std::string path = "\\StringFileInfo\\080904E4\\ProductVersion";
        // Shows that the path works before any damage. ProductVersion is not the first string, so
        // a search for it has to get past the damaged first node.
        QVERIFY(FindVersionValue(good, path));

        Bytes b = good;
        PutLe16(b, table.value, 0xFFFF); // the first string claims more than its table
        QVERIFY(!FindVersionValue(b, path));
        b = good;
        // A header alone takes 6 bytes.
        PutLe16(b, table.value, 2); // shorter than a header
        QVERIFY(!FindVersionValue(b, path));
        b = good;
        PutLe16(b, 0, 0xFFFF); // the root claims more than the block
        QVERIFY(!FindVersionValue(b, path));
        QVERIFY(!IsVersionBlock(b));
        b = good;
        // Starts after the table's three header words, so its length stays right and only what
        // lies inside it is broken.
        for (std::size_t i = table.at + 6; i < table.at + table.length; ++i)
            b[i] = std::byte{0x41}; // keys and texts without terminators
        QVERIFY(!FindVersionValue(b, path));
        b = good;
        // Offset 2 in a node is its value length. 0x7FFF characters would be 65534 bytes, far
        // beyond this node of 48 bytes. The value is still found, but cut off at the end of the
        // node.
        PutLe16(b, View(good, table.value).at + 2, 0x7FFF); // text longer than its node
        const auto clipped = FindVersionValue(b, "\\StringFileInfo\\080904E4\\CompanyName");
        QVERIFY(clipped);
        QVERIFY(clipped->offset + 2 * clipped->length <= View(good, table.value).at + View(good, table.value).length);
        b = good;
        const NodeView company = View(good, table.value);
        // The node now ends 33 bytes after its start: 32 up to the value and one byte of text,
        // which is less than one UTF-16 character.
        PutLe16(b, company.at, std::uint16_t(company.value + 1 - company.at)); // one byte of its text left
        QVERIFY(!FindVersionValue(b, "\\StringFileInfo\\080904E4\\CompanyName"));
        // Five bytes cannot hold the three words of a root header.
        QVERIFY(!FindVersionValue(Bytes(good.begin(), good.begin() + 5), "\\"));
        QVERIFY(!FindVersionValue(Bytes{}, "\\"));
    }

    void descriptionErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no language") << "code_page=1252\n";
        QTest::newRow("bad number") << "language=0x0809\ncode_page=12x\n";
        // 0x10000 is one more than a 16-bit language can hold.
        QTest::newRow("too big") << "language=0x10000\ncode_page=1252\n";
        // A file version needs four parts.
        QTest::newRow("short version") << "language=1\ncode_page=1\nfile_version=7.0.7\n";
        // A misspelt name has to be reported; if it were ignored, the version would be lost
        // without notice.
        QTest::newRow("unknown name") << "language=1\ncode_page=1\nfile_verison=7.0.7.4\n";
        QTest::newRow("no equals sign") << "language=1\ncode_page=1\nstring.Comments\n";
    }

    // A refused description must also leave a message in `error`, not only fail.
    void descriptionErrors()
    {
        QFETCH(QString, text);
        std::string error;
        QVERIFY(!vandrel::tools::ParseVersionDescription(text.toStdString(), error));
        QVERIFY(!error.empty());
    }
};

// Creates a `QCoreApplication`, which `applicationFilePath()` needs, but no GUI, so the test runs
// without a display.
QTEST_GUILESS_MAIN(VersionLayoutTest)
#include "test_version_layout.moc"
