// The entry point only: the program's start and run are ui::runProgram, which
// the start-up benchmark runs too.

#include "ui/startup/run_program.h"

int main(int argc, char* argv[])
{
    return vandrel::ui::runProgram(argc, argv);
}
