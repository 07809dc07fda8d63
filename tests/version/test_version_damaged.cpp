// Damaged and hostile PE and ELF files: every one gives an error text, none a
// crash, a hang or a read out of bounds (run under the sanitizers to see).

#include "error_texts.h"
#include "program_description.h"
#include "test_images.h"
#include "version/FileVerInf.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <random>

using namespace vandrel::version;
using namespace vandrel::version::test;

namespace {

using Damage = std::function<void(Bytes&)>;

} // namespace

// Lets a QVariant carry the function from a data row to the test. It has to stand at global scope
// and before the first fromValue or value call with this type.
Q_DECLARE_METATYPE(Damage)

class VersionDamagedTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Numbers the files f0, f1 and so on, so that no read meets the bytes of an earlier one.
    int files_ = 0;

    // Reads FileVersion of `bytes` written to a file of their own.
    std::string fileVersionOf(const Bytes& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("f%1").arg(files_++));
        if (!WriteBytes(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        // A new reader for each file keeps results from carrying over. The version and the error
        // text come back through the same string, so one comparison serves both.
        TFileVersionInfo reader;
        reader.setVerFileName(path.toStdString());
        return reader.StrVerFileVersion();
    }

    void addDamage(const char* name, const Damage& damage, const std::string& expected)
    {
        QTest::newRow(name) << QVariant::fromValue(damage) << QString::fromStdString(expected);
    }

private slots:
    // When this fails, Qt Test runs none of the test functions, so fileVersionOf can rely on the
    // directory.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // clang-format off
    void damagedPe_data()
    {
        QTest::addColumn<QVariant>("damage");
        QTest::addColumn<QString>("expected");
        // Only the offsets are used here. They fit the bytes damagedPe changes because it builds
        // its image from the same description.
        const PeImage pe = BuildPe32(ResourceOf(ProgramDescription()));
        const std::size_t block = pe.versionBlock;
        // The helpers capture by value, since the damage runs in damagedPe, after this function
        // has returned.
        const auto cutAt = [](std::size_t size) { return Damage([size](Bytes& b) { b.resize(size); }); };
        const auto put32 = [](std::size_t at, std::uint32_t v) { return Damage([at, v](Bytes& b) { PutLe32(b, at, v); }); };
        const auto put16 = [](std::size_t at, std::uint16_t v) { return Damage([at, v](Bytes& b) { PutLe16(b, at, v); }); };

        // Shows that the undamaged image is readable, so the other rows fail by their damage
        // alone. The text is the file version in the build's description and has to change with
        // it.
        addDamage("intact", [](Bytes&) {}, "7.0.7.4");
        addDamage("empty file", cutAt(0), kBadFormat);
        addDamage("cut in DOS header", cutAt(40), kBadFormat);
        addDamage("cut in COFF header", cutAt(pe.coffHeader + 10), kBadFormat);
        addDamage("cut in optional header", cutAt(pe.optionalHeader + 100), kBadFormat);
        addDamage("cut in section table", cutAt(pe.sectionTable + 20), kBadFormat);
        addDamage("cut in root directory", cutAt(pe.rootDirectory + 20), kBadFormat);
        addDamage("cut in data entry", cutAt(pe.dataEntry + 6), kBadFormat);
        addDamage("cut in the block", cutAt(block + 100), kBadFormat);
        // An offset so near the 32-bit limit that adding to it can wrap: 0xFFFFFFF0 + 0x18 would
        // be 8.
        addDamage("PE header past the end", put32(0x3C, 0xFFFFFFF0u), kBadFormat);
        addDamage("no PE signature", put32(0x40, 0x12345678u), kBadFormat);
        addDamage("unknown optional header", put16(pe.optionalHeader, 0x1234), kBadFormat);
        addDamage("optional header too short", put16(pe.coffHeader + 16, 2), kBadFormat);
        addDamage("65535 sections", put16(pe.coffHeader + 2, 0xFFFF), kBadFormat);
        addDamage("no sections", put16(pe.coffHeader + 2, 0), kBadFormat);
        // With two directories declared, the resource entry at index 2 no longer counts although
        // its bytes are still there. The file is well formed, hence the missing resource and not a
        // bad format.
        addDamage("two data directories", put32(pe.optionalHeader + 92, 2), kNoResource);
        addDamage("resource outside sections", put32(pe.optionalHeader + 112, 0x7FFF0000u), kBadFormat);
        addDamage("section data past the end", put32(pe.sectionTable + 20, 0xFFFFFF00u), kBadFormat);
        // One write covers both 16-bit counts, 65535 named and 65535 numbered entries.
        addDamage("131070 entries", put32(pe.rootDirectory + 12, 0xFFFFFFFFu), kBadFormat);
        addDamage("root points outside", put32(pe.rootDirectory + 20, 0x80000000u | 0x7FFFFFF0u), kBadFormat);
        // Offset 0 with the directory bit is the root itself. This row and the next would keep a
        // reader going round if it followed directories to any depth.
        addDamage("name level loops to root", put32(pe.nameDirectory + 20, 0x80000000u), kBadFormat);
        addDamage("language level loops to itself", put32(pe.languageDirectory + 20, 0x80000000u | 0x30), kBadFormat);
        // Sets the count of numbered entries to zero. The level that comes up empty decides the
        // error: 1814 for the name, 1815 for the language.
        addDamage("no name", put16(pe.nameDirectory + 14, 0),
                  "Error #1814 - The specified resource name cannot be found in the image file.\r\n");
        addDamage("no language", put16(pe.languageDirectory + 14, 0),
                  "Error #1815 - The specified resource language ID cannot be found in the image file.\r\n");
        addDamage("data before the section", put32(pe.dataEntry, 0x10), kBadFormat);
        addDamage("data past the section", put32(pe.dataEntry, 0x1000 + 0x58 + 0x1000), kBadFormat);
        // The start plus the size passes 32 bits and would come out as a small address if the sum
        // were not checked.
        addDamage("data address wraps", put32(pe.dataEntry, 0xFFFFFFF0u), kBadFormat);
        addDamage("data size huge", put32(pe.dataEntry + 4, 0xFFFFFFFFu), kBadFormat);
        addDamage("data size zero", put32(pe.dataEntry + 4, 0), kBadFormat);
        addDamage("block longer than its data", put16(block, 0xFFFF), kBadFormat);
        // Three 16-bit fields precede the key, so this changes the first letter of
        // VS_VERSION_INFO.
        addDamage("block is no version block", put16(block + 6, 'X'), kBadFormat);
        // The first node of the string table overruns it: the table cannot
        // be searched, the file as such is sound.
        addDamage("string overruns its table", put16(block + 92 + 36 + 24, 0xF000), kNotFound);
    }
    // clang-format on

    void damagedPe()
    {
        QFETCH(QVariant, damage);
        QFETCH(QString, expected);
        // Built anew for each row, so damages never add up.
        Bytes bytes = BuildPe32(ResourceOf(ProgramDescription())).bytes;
        damage.value<Damage>()(bytes);
        QCOMPARE(QString::fromStdString(fileVersionOf(bytes)), expected);
    }

    // clang-format off
    void damagedElf_data()
    {
        QTest::addColumn<bool>("is64");
        QTest::addColumn<QVariant>("damage");
        QTest::addColumn<QString>("expected");
        for (const bool is64 : {false, true}) {
            const ElfImage elf = BuildElf(is64, ResourceOf(ProgramDescription()));
            const std::size_t entry = elf.sectionEntrySize;
            // BuildElf puts the version section at index 2, after the empty one and the name
            // table.
            const std::size_t versionHeader = elf.sectionTable + 2 * entry;
            const std::size_t shoff = is64 ? 0x28 : 0x20;
            const std::size_t shentsize = is64 ? 0x3A : 0x2E;
            const std::size_t shnum = is64 ? 0x3C : 0x30;
            const std::size_t shstrndx = is64 ? 0x3E : 0x32;
            const std::size_t offsetField = is64 ? 24 : 16;
            const std::size_t sizeField = is64 ? 32 : 20;
            // Offsets and sizes take 8 bytes in ELF64 and 4 in ELF32, where the value is cut to
            // its lower half: 0xFFFFFFFFFFFFFFF0 becomes 0xFFFFFFF0.
            const auto putWord = [is64](std::size_t at, std::uint64_t v) {
                return Damage([=](Bytes& b) { is64 ? PutLe64(b, at, v) : PutLe32(b, at, std::uint32_t(v)); });
            };
            const auto put16 = [](std::size_t at, std::uint16_t v) { return Damage([=](Bytes& b) { PutLe16(b, at, v); }); };
            const auto cutAt = [](std::size_t size) { return Damage([size](Bytes& b) { b.resize(size); }); };
            const auto row = [&](const char* name, const Damage& damage, const std::string& expected) {
                QTest::addRow("%s %s", is64 ? "ELF64" : "ELF32", name)
                    << is64 << QVariant::fromValue(damage) << QString::fromStdString(expected);
            };
            row("intact", [](Bytes&) {}, "7.0.7.4");
            row("cut in ident", cutAt(6), kBadFormat);
            row("cut in header", cutAt(is64 ? 60 : 48), kBadFormat);
            row("cut in names", cutAt(elf.names + 5), kBadFormat);
            row("cut in the block", cutAt(elf.data + 50), kBadFormat);
            row("cut in section table", cutAt(versionHeader + 4), kBadFormat);
            row("big endian", [](Bytes& b) { b[5] = std::byte{2}; }, kBadFormat);
            row("unknown class", [](Bytes& b) { b[4] = std::byte{9}; }, kBadFormat);
            // ELF uses offset zero for a file without section headers, which is valid, so only the
            // resource is missing.
            row("no section headers", putWord(shoff, 0), kNoResource);
            row("section table past the end", putWord(shoff, 0xFFFFFFFFFFFFFFF0ull), kBadFormat);
            row("entries too small", put16(shentsize, 8), kBadFormat);
            row("name table index out of range", put16(shstrndx, 7), kBadFormat);
            row("65535 sections", put16(shnum, 0xFFFE), kBadFormat);
            // In ELF a count of zero means that the real one stands in the size field of section
            // 0. BuildElf leaves that field zero too, so no count can be had.
            row("extended count of zero", put16(shnum, 0), kBadFormat);
            // The section merely loses its name and is not found; the reader does not reject the
            // file for it.
            row("name outside the name table", [=](Bytes& b) { PutLe32(b, versionHeader, 0x7FFFFFFF); }, kNoResource);
            row("data past the end", putWord(versionHeader + offsetField, 0x7FFFFFFF), kBadFormat);
            // Adding the largest size wraps to one below the offset: in ELF32 the data starts at
            // 80, and the sum would be 79.
            row("data size wraps", putWord(versionHeader + sizeField, is64 ? ~0ull : 0xFFFFFFFFu), kBadFormat);
            // Type 8 is SHT_NOBITS, a section that takes no space in the file, so its offset and
            // size lead to no data.
            row("data without bytes", [=](Bytes& b) { PutLe32(b, versionHeader + 4, 8); }, kBadFormat);
            row("empty section", putWord(versionHeader + sizeField, 0), kBadFormat);
            row("names without bytes", [=](Bytes& b) { PutLe32(b, elf.sectionTable + entry + 4, 8); }, kBadFormat);
        }
    }
    // clang-format on

    void damagedElf()
    {
        QFETCH(bool, is64);
        QFETCH(QVariant, damage);
        QFETCH(QString, expected);
        Bytes bytes = BuildElf(is64, ResourceOf(ProgramDescription())).bytes;
        damage.value<Damage>()(bytes);
        QCOMPARE(QString::fromStdString(fileVersionOf(bytes)), expected);
    }

    // Only the section's name differs from a good file, so the error is the one for a missing
    // resource.
    void elfWithoutTheSection()
    {
        QCOMPARE(fileVersionOf(BuildElf(true, ResourceOf(ProgramDescription()), ".data").bytes), kNoResource);
    }

    void ownExecutableCut()
    {
        // The real executable, cut short at a few places: always an error,
        // since its section table lies at the very end.
        const Bytes self = ReadBytes(QCoreApplication::applicationFilePath());
        // ReadBytes gives an empty vector on failure, and size() - 1 would then wrap to a huge
        // number.
        QVERIFY(self.size() > 4096);
        for (const std::size_t size : {std::size_t(3), std::size_t(64), self.size() / 2, self.size() - 1})
            QCOMPARE(fileVersionOf(Bytes(self.begin(), self.begin() + std::ptrdiff_t(size))), kBadFormat);
    }

    // The fixed seed makes each run repeat the same changes, so a failing round can be reproduced.
    void randomDamageNeverCrashes()
    {
        // Bytes changed at random places of both kinds of file; what matters
        // is that every read ends with a value or an error text.
        std::mt19937 random(20240607);
        const Bytes pe = BuildPe32(ResourceOf(ProgramDescription())).bytes;
        const Bytes elf = BuildElf(false, ResourceOf(ProgramDescription())).bytes;
        for (int round = 0; round < 400; ++round) {
            // A fresh copy each round, odd rounds PE and even ones ELF, 200 of each. The one to
            // four changes may hit the same byte or write the value already there, so a round can
            // leave the file intact.
            Bytes bytes = round % 2 ? pe : elf;
            const int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i)
                bytes[random() % bytes.size()] = std::byte(random() & 0xFF);
            // Only the reader's own exception is accepted; another type would leave the test
            // function and fail the run.
            try {
                const std::string value = fileVersionOf(bytes);
                QVERIFY(!value.empty());
            } catch (const EVersionInfoError&) {
                // a damaged translation value: the stated way to fail
            }
        }
    }
};

// Needs no display, yet creates the QCoreApplication that applicationFilePath depends on.
QTEST_GUILESS_MAIN(VersionDamagedTest)
#include "test_version_damaged.moc"
