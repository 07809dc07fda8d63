// The program's own files read and replaced safely: regular files only, reads bounded by a limit, a file replaced only
// once all of its new content is on the disk.
#pragma once

#include <QByteArray>
#include <QString>

namespace vandrel::files {

enum class FileStatus {
    Ok,
    Missing,    // the file or a folder on its path is not there
    Denied,     // the system refused access (permissions)
    NotRegular, // a folder, device, FIFO, socket, or a link leading to one or nowhere
    TooLarge,   // more bytes than the limit; nothing of it was read
    Failed      // another error; reason says which
};

struct FileResult {
    FileStatus status = FileStatus::Failed;
    QString reason;     // the system's words for the error, empty when Ok
    QByteArray content; // what was read (reads only)

    bool ok() const { return status == FileStatus::Ok; }
};

// The whole file when it is, or a symbolic link leads to, a regular file of
// at most `limit` bytes. A FIFO or device is never opened and never blocks;
// no more than `limit` bytes are ever held.
FileResult readRegularFile(const QString& path, qint64 limit);

// Replaces the file's content (see platform::replaceRegularFile): the old
// file stays byte for byte unless every write, the sync, the close and the
// rename succeeded; a path that is or leads to anything but a regular file
// is refused before anything is written.
FileResult replaceRegularFile(const QString& path, const QByteArray& content);

// A name or value taken from a file, cut for a message: at most `length`
// characters, the cut marked with "...", line breaks and other control
// characters shown as spaces, so that no message grows wider than the screen.
QString shownExcerpt(QStringView text, qsizetype length = 60);

} // namespace vandrel::files
