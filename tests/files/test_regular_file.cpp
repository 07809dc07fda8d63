// Tests of reading and replacing the program's own files: only regular files, never blocking, bounded, and never
// replaced by a file that did not reach the disk whole.
#include "files/bounded_read.h"
#include "files/regular_file.h"
#include "support/file_content.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace vandrel::files;
using vandrel::test::contentOf;

namespace {

// A failed QVERIFY or QCOMPARE leaves only this helper, so by default the calling test runs on
// with the failure already recorded. The data reaches the disk when `file` goes out of scope and
// closes, so callers can read the path as soon as this returns.
void putContent(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

class RegularFileTest : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole test object, so names such as "file" and "link" come back in
    // several tests. init() empties it in between, and the folder goes away with the object.
    QTemporaryDir dir_;

#ifdef Q_OS_UNIX
    // A character device of our own when the test may make one (the same
    // device as /dev/null), else /dev/null itself, which only the superuser
    // could replace.
    QString characterDevice()
    {
        const QString node = dir_.filePath("null-device");
        // The user id is tested first, so mknod is not even tried for ordinary users. An existing
        // node is taken as it is because a second mknod on the same name would fail. If the system
        // refuses the node even to the superuser, the call falls through to /dev/null.
        if (::geteuid() == 0 &&
            (QFileInfo::exists(node) ||
             ::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0))
            return node;
        return QStringLiteral("/dev/null");
    }

    static bool isCharacterDevice(const QString& path)
    {
        // stat follows links, so a link to a device counts as a device here. A path that is gone
        // makes stat fail and gives false.
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
    }
#endif

    // Names in the folder besides the ones the test made: what a failed
    // replace must not leave behind.
    QStringList leftovers(const QStringList& expected)
    {
        // QDir::System brings in FIFOs, sockets, device nodes and dangling links, which AllEntries
        // alone leaves out.
        QStringList names = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        // Removing a name that is not there does nothing, so a caller may list names that exist on
        // some systems only, such as "null-device".
        for (const QString& name : expected)
            names.removeAll(name);
        return names;
    }

private slots:
    // Qt Test runs this before every test function and again before every data row. Without it the
    // second row of a test that calls QFile::link would fail, since the link's name would already
    // be taken.
    void init()
    {
        QVERIFY(dir_.isValid());
        for (const QString& name :
             QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            QFileInfo info(dir_.filePath(name));
            // isDir() follows links, so a link to a folder would count as a folder and the
            // folder's content would be deleted. With the second condition only the link itself is
            // removed.
            if (info.isDir() && !info.isSymLink())
                QDir(info.filePath()).removeRecursively();
            else
                QFile::remove(info.filePath());
        }
    }

    void readsRegularFilesWithinTheLimit_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("status");
        // The limit is inclusive: ten bytes under a limit of 10 are Ok, eleven are TooLarge. The
        // 300000-byte row also sits exactly on its limit, so a large file has to come back
        // complete.
        QTest::newRow("empty") << QByteArray() << qint64(10) << int(FileStatus::Ok);
        QTest::newRow("at the limit") << QByteArray(10, 'x') << qint64(10) << int(FileStatus::Ok);
        QTest::newRow("one byte over") << QByteArray(11, 'x') << qint64(10) << int(FileStatus::TooLarge);
        QTest::newRow("larger than a read") << QByteArray(300000, 'y') << qint64(300000) << int(FileStatus::Ok);
    }

    void readsRegularFilesWithinTheLimit()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, limit);
        QFETCH(int, status);
        const QString path = dir_.filePath("file");
        putContent(path, content);
        const FileResult read = readRegularFile(path, limit);
        QCOMPARE(int(read.status), status);
        // A refused file must give no content at all, not its first `limit` bytes: the eleven-byte
        // row expects an empty array, not ten times 'x'.
        QCOMPARE(read.content, read.ok() ? content : QByteArray());
#ifdef Q_OS_UNIX
        // Followed through a link, as the file itself. (On Windows QFile::link
        // makes a shell shortcut, which the system does not follow.)
        QVERIFY(QFile::link(path, dir_.filePath("link")));
        QCOMPARE(int(readRegularFile(dir_.filePath("link"), limit).status), status);
#endif
    }

    // A file that changes size between the open and the read (another
    // program writing it): read whole while within the limit, refused once
    // past it, and the buffer is never asked for more than the limit.
    void fileChangingWhileReadStaysBounded_data()
    {
        // `opened` is the size that readBounded is told beforehand, and `actual` is the number of
        // bytes the reader then delivers. In the "shrunk" row it is told 100 and gets 40, which is
        // still Ok; with 10001 bytes the file is one past the limit of 10000 and is refused.
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("actual");
        QTest::addColumn<int>("status");
        QTest::newRow("as opened") << 100 << 100 << int(platform::FileOutcome::Ok);
        QTest::newRow("shrunk") << 100 << 40 << int(platform::FileOutcome::Ok);
        QTest::newRow("grown within the limit") << 100 << 9000 << int(platform::FileOutcome::Ok);
        QTest::newRow("grown to the limit") << 0 << 10000 << int(platform::FileOutcome::Ok);
        QTest::newRow("grown past the limit") << 100 << 10001 << int(platform::FileOutcome::TooLarge);
        QTest::newRow("endless, like a device") << 0 << -1 << int(platform::FileOutcome::TooLarge);
    }

    void fileChangingWhileReadStaysBounded()
    {
        QFETCH(int, opened);
        QFETCH(int, actual);
        QFETCH(int, status);
        const std::size_t limit = 10000;
        // Captured by reference, this plays the part of the file offset: each call of the reader
        // goes on where the last one stopped.
        std::size_t position = 0;
        // A file of `actual` bytes ('a' + position % 26), endless for -1.
        const auto readFully = [&](char* into, std::size_t room, std::size_t* got) {
            *got = 0;
            // At the end of the data the loop does not run, so the reader returns true with *got
            // at 0, which is how it reports the end of the file. With `actual` 40 and room for 100
            // the first call gives 40 bytes and the next gives none.
            while (*got < room && (actual < 0 || position < std::size_t(actual))) {
                into[(*got)++] = char('a' + position % 26);
                ++position;
            }
            return true;
        };
        QByteArray content;
        std::size_t largest = 0;
        // readBounded gets its buffer through this callback. Resizing may move the bytes, so the
        // current address is returned each time and an earlier one must not be used again.
        // `largest` keeps the biggest request for the check below.
        const auto result = platform::readBounded(readFully, std::size_t(opened), limit, [&](std::size_t n) {
            largest = std::max(largest, n);
            content.resize(qsizetype(n));
            return content.data();
        });
        QCOMPARE(int(result), status);
        // This is checked for refused files as well: the endless one must be given up without a
        // request for more than 10000 bytes.
        QVERIFY(largest <= limit);
        if (result == platform::FileOutcome::Ok) {
            // The buffer has to end up at the number of bytes read, so the row opened at 100
            // finishes at 40. The pattern then shows a piece stored at the wrong offset: byte 30,
            // for example, must be 'e', as 30 % 26 is 4.
            QCOMPARE(content.size(), qsizetype(actual));
            for (qsizetype i = 0; i < content.size(); ++i)
                QCOMPARE(content[i], char('a' + i % 26));
        }
    }

    void refusesWhatIsNoRegularFile()
    {
#ifdef Q_OS_UNIX
        const QString fifo = dir_.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QDir(dir_.path()).mkdir("folder"));
        // A socket, where its path fits into the address.
        const QString socketPath = dir_.filePath("socket");
        const QByteArray socketName = QFile::encodeName(socketPath);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        bool haveSocket = false;
        // The comparison is strict because the terminating zero is copied too. If the temporary
        // folder's path is too long, haveSocket stays false and the socket is left out of the list
        // instead of failing the test.
        if (socketName.size() < qsizetype(sizeof(address.sun_path))) {
            std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()) + 1);
            haveSocket = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        }
        QVERIFY(QFile::link(fifo, dir_.filePath("link-to-fifo")));
        QVERIFY(QFile::link(characterDevice(), dir_.filePath("link-to-device")));
        QVERIFY(QFile::link(dir_.filePath("nowhere"), dir_.filePath("dangling")));

        QStringList paths{fifo, dir_.filePath("folder"), dir_.filePath("link-to-fifo"),
                          dir_.filePath("link-to-device")};
        if (haveSocket)
            paths << socketPath;
        // A FIFO without a writer would block an open for reading for ever;
        // the test's time-out catches that.
        for (const QString& path : paths) {
            const FileResult read = readRegularFile(path, 1000);
            // The status is what proves the refusal: /dev/null read as an ordinary file would also
            // give empty content, but with Ok.
            QVERIFY2(read.status == FileStatus::NotRegular, qPrintable(path));
            QVERIFY(read.content.isEmpty());
        }
        // For reading, a link to nowhere is the same as no file. Replacing treats the same link
        // differently and answers NotRegular.
        QCOMPARE(readRegularFile(dir_.filePath("dangling"), 1000).status, FileStatus::Missing);
        QCOMPARE(readRegularFile(dir_.filePath("missing"), 1000).status, FileStatus::Missing);
        ::close(s);
#else
        QSKIP("needs FIFOs and devices");
#endif
    }

    void unreadableFileIsDenied()
    {
#ifdef Q_OS_UNIX
        if (::geteuid() == 0)
            QSKIP("the superuser may read any file");
        const QString path = dir_.filePath("secret");
        putContent(path, "x");
        // Write permission alone makes the open for reading fail, while the file stays a regular
        // one, so Denied is not confused with NotRegular.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        const FileResult read = readRegularFile(path, 100);
        QCOMPARE(read.status, FileStatus::Denied);
        QVERIFY(!read.reason.isEmpty());
#else
        QSKIP("needs POSIX permissions");
#endif
    }

    void replacesTheFileAndKeepsItsLinkAndPermissions()
    {
        const QString target = dir_.filePath("target");
        putContent(target, "old");
#ifdef Q_OS_UNIX
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(target, dir_.filePath("link")));

        // The replacement goes through the link's name but must land on the target. Putting a new
        // file in place of the link would make the link a regular file and leave "old" in the
        // target.
        QVERIFY(replaceRegularFile(dir_.filePath("link"), "new content").ok());
        QVERIFY(QFileInfo(dir_.filePath("link")).isSymLink());
        QCOMPARE(contentOf(target), QByteArray("new content"));
        // All but the "user" flags, which depend on who runs the test.
        const QFileDevice::Permissions ownerGroupOther(0x7077);
        // Qt keeps one hex digit each for owner, user, group and other, so 0x7077 blanks the
        // second. What remains must be 0x6040: read and write for the owner, read for the group.
        QCOMPARE(QFile::permissions(target) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
#else
        // Neither such links nor such permissions on Windows: the file itself.
        QVERIFY(replaceRegularFile(target, "new content").ok());
        QCOMPARE(contentOf(target), QByteArray("new content"));
#endif
        QVERIFY(replaceRegularFile(dir_.filePath("fresh"), "created").ok());
        QCOMPARE(contentOf(dir_.filePath("fresh")), QByteArray("created"));
        QCOMPARE(leftovers({"target", "link", "fresh"}), QStringList());
    }

    void neverWritesThroughOrOverWhatIsNoRegularFile()
    {
#ifdef Q_OS_UNIX
        const QString fifo = dir_.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString device = characterDevice();
        QVERIFY(QFile::link(device, dir_.filePath("link-to-device")));
        QVERIFY(QFile::link(fifo, dir_.filePath("link-to-fifo")));
        QVERIFY(QFile::link(dir_.filePath("nowhere"), dir_.filePath("dangling")));
        QVERIFY(QDir(dir_.path()).mkdir("folder"));

        // The dangling link is refused as well, since writing through it would create "nowhere";
        // the check further down makes sure that no such file appears.
        for (const char* name : {"fifo", "link-to-device", "link-to-fifo", "dangling", "folder"}) {
            const FileResult written = replaceRegularFile(dir_.filePath(name), "settings");
            QVERIFY2(written.status == FileStatus::NotRegular, name);
        }
        QVERIFY(isCharacterDevice(device));
        QVERIFY(QFileInfo(dir_.filePath("link-to-device")).isSymLink());
        QVERIFY(QFileInfo(dir_.filePath("link-to-fifo")).isSymLink());
        QVERIFY(QFileInfo(dir_.filePath("dangling")).isSymLink());
        QVERIFY(!QFileInfo::exists(dir_.filePath("nowhere")));
        struct stat st {};
        // The FIFO must still be one afterwards. A replacement that renamed a new file over it
        // would leave a regular file under this name.
        QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QCOMPARE(leftovers({"fifo", "null-device", "link-to-device", "link-to-fifo", "dangling", "folder"}),
                 QStringList());
#else
        QSKIP("needs FIFOs and devices");
#endif
    }

    // The fault that a buffered writer hides until its close: the file system
    // refuses the data. A file-size limit makes the system refuse it for real.
    void failedWriteLeavesTheOldFileByteForByte()
    {
#ifdef Q_OS_UNIX
        const QString path = dir_.filePath("file");
        const QByteArray before = "[General]\r\nLanguage=1\r\n";
        putContent(path, before);
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = 16; // less than even a small new content
        // By default SIGXFSZ ends the process. Once it is ignored, the write past the limit fails
        // with an error that the code under test can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // Both contents are 23 bytes long, so the new one cannot fit into 16. The old limit and
        // handler are put back before the result is checked, because a failed check returns at
        // once and would leave the limit on for the rest of the run.
        const FileResult written = replaceRegularFile(path, "[General]\r\nLanguage=2\r\n");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(written.status, FileStatus::Failed);
        QVERIFY(!written.reason.isEmpty());
        QCOMPARE(contentOf(path), before);
        QCOMPARE(leftovers({"file"}), QStringList());
#else
        QSKIP("needs a file-size limit");
#endif
    }

    // clang-format off
    void excerptsAreCutAndOnOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // At most 60 units are shown, and a longer text keeps 57 plus three dots. CR, LF and tab
        // each become one blank, so "\r\n" gives two. In the last row a cut at 57 would split the
        // surrogate pair, so it falls back to 56 and the result is 59 long.
        QTest::newRow("short") << "TfrmMain" << "TfrmMain";
        QTest::newRow("exactly 60") << QString(60, u'a') << QString(60, u'a');
        QTest::newRow("long") << QString(3000000, u'b') << QString(57, u'b') + "...";
        QTest::newRow("line breaks") << "a\r\nb\tc" << "a  b c";
        QTest::newRow("surrogate pair at the cut") << QString(56, u'c') + QString::fromUcs4(U"\U0001F600") + "dddd"
                                                   << QString(56, u'c') + "...";
    }
    // clang-format on

    void excerptsAreCutAndOnOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(shownExcerpt(text), shown);
    }
};

// The tests run under a QCoreApplication and so need no display.
QTEST_GUILESS_MAIN(RegularFileTest)
#include "test_regular_file.moc"
