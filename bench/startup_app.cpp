// The program as it starts (ui::runProgram, as main() runs it), its event loop
// ended when it first idles with the window shown, for the start-up benchmark.

#include "idle_exit.h"
#include "ui/startup/run_program.h"

int main(int argc, char* argv[])
{
    return vandrel::ui::runProgram(argc, argv, [](QWidget& window) { vandrel::bench::exitWhenIdle(window); });
}
