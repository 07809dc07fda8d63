// The resources compiled into the program (this test carries the same): the fixed part of VERSIONINFO and the
// manifest.

#include <QTest>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> ownVersionBlock()
{
    wchar_t path[MAX_PATH + 1] = {};
    // One element less than the array holds is offered, so the zero at the end stays even when the
    // path is cut off.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD handle = 0;
    std::vector<unsigned char> block(GetFileVersionInfoSizeW(path, &handle));
    if (!block.empty() && !GetFileVersionInfoW(path, 0, DWORD(block.size()), block.data()))
        block.clear();
    return block;
}

std::string ownManifest()
{
    // Resource number 1 is where Windows looks for the manifest of an executable.
    const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    if (resource == nullptr)
        return {};
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    // The resource is not zero-terminated, so its length has to come from SizeofResource; the
    // bytes belong to the module and are not freed.
    return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(nullptr, resource));
}

} // namespace

class WinResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void fixedVersionPart()
    {
        std::vector<unsigned char> block = ownVersionBlock();
        QVERIFY(!block.empty());
        // VerQueryValueW sets this to a place inside the block, so the block must outlive every
        // use of it.
        void* value = nullptr;
        UINT length = 0;
        QVERIFY(VerQueryValueW(block.data(), L"\\", &value, &length));
        QVERIFY(length >= sizeof(VS_FIXEDFILEINFO));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        QCOMPARE(fixed->dwSignature, DWORD(0xFEEF04BD));
        // MAKELONG takes the low word first: (0, 7) is 0x00070000, version 7.0, and with (4, 7)
        // below the file version reads 7.0.7.4.
        QCOMPARE(fixed->dwFileVersionMS, DWORD(MAKELONG(0, 7)));
        QCOMPARE(fixed->dwFileVersionLS, DWORD(MAKELONG(4, 7)));
        QCOMPARE(fixed->dwProductVersionMS, DWORD(MAKELONG(0, 7074)));
        QCOMPARE(fixed->dwProductVersionLS, DWORD(0));
        QCOMPARE(fixed->dwFileOS, DWORD(VOS__WINDOWS32));
        QCOMPARE(fixed->dwFileType, DWORD(VFT_APP));
    }

    void manifest_data()
    {
        // Each row is searched for byte for byte, so another order of attributes or other spacing
        // in the manifest fails the test.
        QTest::addColumn<QByteArray>("part");
        QTest::newRow("no elevation") << QByteArray(
            "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>");
        // The closing tag is left out, so further values may follow PerMonitorV2 in the list.
        QTest::newRow("per-monitor v2") << QByteArray(
            "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2");
        QTest::newRow("per-monitor") << QByteArray(
            "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>");
        QTest::newRow("common controls 6")
            << QByteArray("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"");
    }

    void manifest()
    {
        QFETCH(QByteArray, part);
        const std::string manifest = ownManifest();
        QVERIFY(!manifest.empty());
        QVERIFY2(manifest.find(part.toStdString()) != std::string::npos, "the manifest lacks this part");
    }
};

QTEST_APPLESS_MAIN(WinResourcesTest)
#include "test_win_resources.moc"
