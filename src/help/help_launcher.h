#pragma once
// Starting the help program that the "Help" item names, and the user's message
// when it cannot be started.

#include <QString>
#include <QtGlobal>

#include <functional>

namespace vandrel::help {

struct LaunchResult {
    enum class Status {
        Started,       // a new process runs the help program
        Missing,       // no help program has been chosen, or it is not there
        NotExecutable, // it is there but is no program that can be run: a folder, a file without
                       // execute permission, a file of another format
        Denied,        // the system refused to run it
        NotStarted,    // it could not be started for another reason; systemReason says which
    };
    Status status = Status::Missing;
    QString helpFile;
    QString systemReason; // NotStarted: the system's words for the error

    bool started() const { return status == Status::Started; }
};

// Starts helpFile in a new process of its own, without arguments, and does not
// wait for it or keep a handle to it: every call starts another instance.
// ownerWindow is the native handle of the window that asks (0 for none).
LaunchResult launchHelp(const QString& helpFile, quintptr ownerWindow = 0);

// The user's message, in the active language (`text` gives the text of a
// key), for a help program that was not started: it names the program once
// and says why.
QString launchFailureMessage(const LaunchResult& result, const std::function<QString(const char* key)>& text);

} // namespace vandrel::help
