// The version reader on the program's own executable, whose title shows the
// file version.

#include "version/FileVerInf.h"

#include <QTest>

using namespace vandrel::version;

// Reads the finished program and not the test's own executable, so it covers the resource as the
// program's build embedded it.
class VersionProgramTest : public QObject {
    Q_OBJECT

private slots:
    void programCarriesItsVersion()
    {
        TFileVersionInfo reader;
        reader.setVerFileName(VANDREL_PROGRAM);
        QCOMPARE(reader.StrVerFileVersion(), std::string("7.0.7.4"));
        QCOMPARE(reader.StrVerFileProductVersion(), std::string("7074.0"));
        QCOMPARE(reader.StrVerFileCompanyName(), std::string("Kelvara"));
        QCOMPARE(reader.VerFileLangID(), 0x0809u);
        QCOMPARE(reader.VerFileCPID(), 1252u);
        // The program has no Comments string. The reader hands back the error text as the value
        // instead of raising an exception.
        QCOMPARE(reader.StrVerFileComments(),
                 std::string("Error #1813 - The specified resource type cannot be found in the image file.\r\n"));
    }
};

QTEST_GUILESS_MAIN(VersionProgramTest)
#include "test_version_program.moc"
