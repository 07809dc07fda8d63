// The program's two folders: the executable's folder and the data folder that holds the settings and translation files.
#pragma once

#include <QString>

#include <functional>

namespace vandrel::files {

// The folder of the running executable, ending in the native path delimiter.
// Needs the application object; empty without one.
QString exeFolder();

// The data folder: the system's data folder (see platform::dataRoot) followed
// by "Hollin", "Tarnfield" and a delimiter, all with native delimiters, e.g.
// "C:\ProgramData\Hollin\Tarnfield\" or "/home/ann/.local/share/Hollin/Tarnfield/".
// Empty when the system cannot name a data folder, or names one whose name is
// not text in the encoding of file names (bytes that are not UTF-8 on Linux):
// Qt would turn it into the name of another folder, where the settings would
// silently be looked for. The caller then refuses to start. Nothing on disk is
// touched.
QString dataFolder();

// The message for a start that has no data folder, in the active language
// (`text` gives the text of a key): the folder whose name cannot be used,
// named as well as it can be shown, or else the system's lack of one.
QString dataFolderRefusal(const std::function<QString(const char* key)>& text);

// Creates the folder and its missing parents. True when the folder exists
// afterwards; false for an empty name or when it cannot be created.
bool ensureFolder(const QString& folder);

} // namespace vandrel::files
