#pragma once
// Starting the help program that the "Help" item names.

#include <QString>
#include <QtGlobal>

namespace vandrel::help {

struct LaunchResult {
    enum class Status {
        Started,    // a new process runs the help program
        Missing,    // no help program has been chosen, or it is not there
        NotStarted, // it is there but could not be started
    };
    Status status = Status::Missing;
    QString helpFile;
    // When not started: one sentence naming the help program, for the window
    // to tell the user.
    QString message;

    bool started() const { return status == Status::Started; }
};

// Starts helpFile in a new process of its own, without arguments, and does not
// wait for it or keep a handle to it: every call starts another instance.
// ownerWindow is the native handle of the window that asks (0 for none).
LaunchResult launchHelp(const QString& helpFile, quintptr ownerWindow = 0);

} // namespace vandrel::help
