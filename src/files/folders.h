// The program's two folders: the executable's folder and the data folder that holds the settings and translation files.
#pragma once

#include <QString>

namespace vandrel::files {

// The folder of the running executable, ending in the native path delimiter.
// Needs the application object; empty without one.
QString exeFolder();

// The data folder: the system's data folder (see platform::dataRoot) followed
// by "Hollin", "Tarnfield" and a delimiter, all with native delimiters, e.g.
// "C:\ProgramData\Hollin\Tarnfield\" or "/home/ann/.local/share/Hollin/Tarnfield/".
// Empty when the system cannot name a data folder; the caller then refuses to
// start. Nothing on disk is touched.
QString dataFolder();

// Creates the folder and its missing parents. True when the folder exists
// afterwards; false for an empty name or when it cannot be created.
bool ensureFolder(const QString& folder);

} // namespace vandrel::files
