// The program's window offscreen beside the simulated modem, in a data folder of its own.
#pragma once

#include "support/window_parts.h"
#include "tools/sim_client.h"
#include "ui/main_window.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vandrel::bench {

// Sets XDG_DATA_HOME and XDG_RUNTIME_DIR below a temporary folder, so the
// program's data folder (its settings, network key file and port links) is
// the bench's own (see prepareDataFolder).
class WindowBench {
public:
    WindowBench();

    // DataFolder of the program, ending in '/'.
    QString dataFolder() const;
    // A file in the temporary folder, outside the data folder.
    QString path(const QString& name) const { return dir_.filePath(name); }

    // vandrel-sim as COM1 in the program's port map, its state file beside
    // the data folder, then `extra`.
    std::unique_ptr<tools::test::SimProcess> startSim(const QStringList& extra) const;
    // Links COMn to `device` too, so that the program can switch to another
    // port and back on one simulated modem: every switch is a fresh port click.
    void linkPort(int n, const QString& device) const;

    // Creates the window, runs start-up, shows it with the trace in view and
    // waits until it is painted. Message boxes are recorded, not shown.
    void openWindow();
    ui::TfrmMain& window() { return *window_; }
    // The window's part of class T named `name` (its object name).
    template <typename T> T* part(const char* name) const { return test::part<T>(*window_, name); }
    // Closes and destroys the window; due before the application object goes.
    void closeWindow();
    // What the program told the user, in order.
    QStringList messages;

    // Clicks the radio button of item `index` in the port list.
    void clickPort(int index);

private:
    QTemporaryDir dir_;
    std::unique_ptr<ui::TfrmMain> window_;
};

} // namespace vandrel::bench
