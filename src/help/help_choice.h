#pragma once
// Which help program goes with a language: the per-language programs beside
// the executable and the default one.

#include <QString>

namespace vandrel::help {

// ".exe" on Windows, nothing elsewhere: the ending of every help program name.
QString helpProgramSuffix();

// exeFolder + "Vandrel_Help" + suffix. exeFolder ends in the path delimiter.
QString defaultHelpFile(const QString& exeFolder);

// The help program for language n chosen at start-up: the language's own
// program ("VandrelNL_Help", ... Swedish "SE", Ukrainian "Ua") when it exists
// in exeFolder at this moment, for Ukrainian else the Russian one when that
// exists, else the default. English and any n outside 2..17 give the default.
QString startupHelpFile(const QString& exeFolder, int n);

// The same choice when a language is picked from the menu, where Swedish is
// "SV" and Ukrainian "UA".
QString menuHelpFile(const QString& exeFolder, int n);

} // namespace vandrel::help
