// Start-up: the system's font configuration read on a thread of its own while the application starts, for 2 to 3 ms
// less to the window on two cores.
#pragma once

#include <thread>

namespace vandrel::ui {

// Where Qt finds its fonts through fontconfig (Linux), the first text the
// window measures makes fontconfig read its configuration: tens of XML files
// parsed and the font caches opened, about a third of a start's work, done on
// one core while the other waits. A preload made before the application
// object reads it beside Qt's own start (the platform plugin, the style), and
// wait() returns once it is read, before the first widget. Fontconfig keeps
// the configuration read first; had Qt asked before the preload ended, it
// would read its own and fontconfig would drop the preload's, which costs
// time but nothing else. Elsewhere (Windows) the preload does nothing.
class FontConfigPreload {
public:
    FontConfigPreload();
    // Waits for the reading to end.
    ~FontConfigPreload();
    FontConfigPreload(const FontConfigPreload&) = delete;
    FontConfigPreload& operator=(const FontConfigPreload&) = delete;

    // Returns once the configuration is read (at once when there is nothing
    // to read, or when it was read already).
    void wait();

private:
    std::thread thread_;
};

} // namespace vandrel::ui
