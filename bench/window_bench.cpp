/*
 * Runs the real main window against a simulated modem. The constructor points the environment at a
 * temporary folder, so it must run before the window looks up its data. The simulator and linkPort
 * both work in the ports folder there, and openWindow must precede clickPort, which reaches into
 * the live window.
 */
#include "window_bench.h"

#include "data_folder.h"
#include "event_wait.h"
#include "ui/radio_group.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QWindow>

namespace vandrel::bench {

WindowBench::WindowBench()
{
    qputenv("XDG_DATA_HOME", dir_.path().toLocal8Bit());
    QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
    // The XDG standard wants the runtime folder open to its owner alone.
    QFile::setPermissions(path(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("runtime")).toLocal8Bit());
    prepareDataFolder(dataFolder());
}

QString WindowBench::dataFolder() const
{
    return dir_.path() + QStringLiteral("/Hollin/Tarnfield/");
}

std::unique_ptr<tools::test::SimProcess> WindowBench::startSim(const QStringList& extra) const
{
    return std::make_unique<tools::test::SimProcess>(
        QStringList{"--com", "1", "--ports-dir", dataFolder() + "ports", "--state", path("state.ini")} + extra);
}

void WindowBench::linkPort(int n, const QString& device) const
{
    const QString link = dataFolder() + QStringLiteral("ports/com%1").arg(n);
    // QFile::link does not replace an existing file, so a second call for the same n would
    // otherwise keep the old device.
    QFile::remove(link);
    QFile::link(device, link);
}

void WindowBench::openWindow()
{
    ui::WindowServices services;
    // The handlers capture this, so the bench must not move while the window lives.
    services.messages.error = [this](const QString& message) { messages.append(message); };
    services.messages.informationAt = [this](const QString& message, QPoint) { messages.append(message); };
    services.messages.plain = [this](const QString& message) { messages.append(message); };
    window_ = std::make_unique<ui::TfrmMain>(std::move(services));
    window_->FormCreate();
    window_->show();
    part<QCheckBox>("TraceCheckbox")->click();
    runUntil([this] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }, 5000);
}

void WindowBench::closeWindow()
{
    // Closing first lets the close handling run on a whole window; without a window this does
    // nothing.
    if (window_)
        window_->close();
    window_.reset();
}

void WindowBench::clickPort(int index)
{
    // An index without a button is ignored.
    if (QRadioButton* button = part<ui::RadioGroup>("COMPorts")->button(index))
        button->click();
}

} // namespace vandrel::bench
