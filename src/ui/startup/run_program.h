// The program's whole run, kept out of main() so that the start-up benchmark times the very start the program makes.
#pragma once

#include <functional>

class QWidget;

namespace vandrel::ui {

// Runs the program: the font configuration read ahead, the application with
// its title and desktop entry, its style, the one window and its start-up,
// then the event loop until the window closes. Returns the exit code; 0 when
// the user ended a failed start-up in its error box.
//
// `whenShown`, when set, is given the window once it is shown, before the
// loop runs (the start-up benchmark ends the loop there at its first idle).
int runProgram(int& argc, char** argv, const std::function<void(QWidget& window)>& whenShown = {});

} // namespace vandrel::ui
