/*
 * Runs one fleet at a time over a chosen port and shows its progress. startFleet() checks the port
 * and the installation file, builds a link::Fleet on the session's engine and wires its callbacks
 * to the labels and the log view. The engine's outcomes are passed on to the current fleet, and
 * port changes reach it from the watcher or the timer. Stopping takes two steps: stopFleet() asks
 * the fleet to stop, and released() runs when it has. running_ and stopping_ together decide which
 * buttons work and which events still count.
 */
#include "ui/fleet_dialog.h"

#include "link/fleet_log.h"
#include "link/installation.h"
#include "link/port_map.h"
#include "link/text_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::ui {

namespace {

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Return in a field must not start or stop anything.
    b->setAutoDefault(false);
    return b;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

FleetDialog::FleetDialog(Parts parts, QWidget* parent) : QDialog(parent), parts_(std::move(parts))
{
    // Done before anything else uses the system: session_ below gets a copy of the completed one,
    // and portPresent() asks the same one.
    parts_.system = link::LinkSystem::completed(parts_.system);
    setObjectName(QStringLiteral("FleetDialog"));
    setWindowTitle(text("IDS_317"));

    FleetPort = new QComboBox(this);
    FleetPort->setObjectName(QStringLiteral("FleetPort"));
    InstallationFile = new QLineEdit(this);
    InstallationFile->setObjectName(QStringLiteral("InstallationFile"));
    BrowseInstallation = button("BrowseInstallation", text("IDS_320"), this);
    MakeInstallation = button("MakeInstallation", text("IDS_321"), this);
    LogFile = new QLineEdit(this);
    LogFile->setObjectName(QStringLiteral("LogFile"));
    ProveByReset = new QCheckBox(text("IDS_322"), this);
    ProveByReset->setObjectName(QStringLiteral("ProveByReset"));
    StartFleet = button("StartFleet", text("IDS_323"), this);
    StopFleet = button("StopFleet", text("IDS_324"), this);
    CloseFleet = button("CloseFleet", text("IDS_326"), this);
    FleetStatus = new QLabel(this);
    FleetStatus->setObjectName(QStringLiteral("FleetStatus"));
    FleetStatus->setWordWrap(true);
    FleetLogLines = new QPlainTextEdit(this);
    FleetLogLines->setObjectName(QStringLiteral("FleetLogLines"));
    FleetLogLines->setReadOnly(true);
    FleetLogLines->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* fields = new QGridLayout;
    const auto label = [this](const char* key, QWidget* buddy) {
        auto* l = new QLabel(text(key), this);
        l->setBuddy(buddy);
        return l;
    };
    fields->addWidget(label("IDS_325", FleetPort), 0, 0);
    fields->addWidget(FleetPort, 0, 1, 1, 2);
    fields->addWidget(label("IDS_318", InstallationFile), 1, 0);
    fields->addWidget(InstallationFile, 1, 1);
    fields->addWidget(BrowseInstallation, 1, 2);
    fields->addWidget(MakeInstallation, 2, 1, 1, 2, Qt::AlignLeft);
    fields->addWidget(label("IDS_319", LogFile), 3, 0);
    fields->addWidget(LogFile, 3, 1, 1, 2);
    fields->addWidget(ProveByReset, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(StartFleet);
    buttons->addWidget(StopFleet);
    buttons->addStretch();
    buttons->addWidget(CloseFleet);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(fields);
    whole->addLayout(buttons);
    whole->addWidget(FleetStatus);
    // The stretch of 1 gives the log lines the spare height when the dialogue grows.
    whole->addWidget(FleetLogLines, 1);
    resize(640, 420);

    connect(BrowseInstallation, &QPushButton::clicked, this, &FleetDialog::browse);
    connect(MakeInstallation, &QPushButton::clicked, this, &FleetDialog::makeInstallation);
    connect(StartFleet, &QPushButton::clicked, this, &FleetDialog::startFleet);
    connect(StopFleet, &QPushButton::clicked, this, &FleetDialog::stopFleet);
    connect(CloseFleet, &QPushButton::clicked, this, &FleetDialog::reject);

    const QString folder = parts_.dataFolder;
    // The lambda holds its own copy of the folder, so it doesn't depend on the local variable
    // after the constructor ends.
    session_ = std::make_unique<link::ModemSession>(
        folder, [folder](int n) { return link::devicePathForCom(n, folder); }, parts_.text, parts_.system,
        parts_.timings);
    // Set once for the life of the engine. It looks up fleet_ at each call, so a later fleet gets
    // its outcomes without being wired again, and an outcome that comes while there is none is
    // dropped.
    session_->engine().onOutcome = [this](const link::Outcome& outcome) {
        if (fleet_)
            fleet_->onOutcome(outcome);
    };
    watcher_.watch(folder);
    connect(&watcher_, &link::PortWatcher::portsChanged, this, [this] {
        if (!running_) {
            listPorts();
        } else if (!stopping_) {
            // Storing the state now keeps the next timer tick from reporting the same change to
            // the fleet a second time.
            present_ = portPresent();
            fleet_->portsChanged();
        }
    });
    presence_.setInterval(500);
    connect(&presence_, &QTimer::timeout, this, [this] {
        // Only a change is passed on: with present_ true and the port gone, the fleet is told
        // once, and later ticks find both false. While stopping, the fleet is not told of changes.
        if (running_ && !stopping_ && portPresent() != present_) {
            present_ = !present_;
            fleet_->portsChanged();
        }
    });

    listPorts();
    showRunning(false);
}

// fleet_ is emptied before the engine stops, so an outcome raised by stop() finds no fleet to go
// to.
FleetDialog::~FleetDialog()
{
    presence_.stop();
    fleet_.reset();
    session_->engine().stop();
}

// The ports that can be opened now, as "COMn" and the device; the choice
// stays on its number while that is listed.
void FleetDialog::listPorts()
{
    const int chosen = FleetPort->currentData().toInt();
    const QStringList devices = link::devicePathsForComs(parts_.dataFolder);
    FleetPort->clear();
    for (const QString& number : session_->engine().scanPorts().available) {
        const int n = number.toInt();
        // The list of devices starts at COM1, so COM3 is at index 2; value() gives an empty text
        // beyond its end. The number is stored as the item's data, which is what startFleet()
        // reads.
        FleetPort->addItem(QStringLiteral("COM%1  %2").arg(n).arg(native(devices.value(n - 1))), n);
    }
    // With nothing chosen before, `chosen` is 0 and is not found, which leaves the combo box on
    // its first entry.
    if (const int at = FleetPort->findData(chosen); at >= 0)
        FleetPort->setCurrentIndex(at);
}

void FleetDialog::browse()
{
    const QString path = QFileDialog::getOpenFileName(this, text("IDS_318"), InstallationFile->text());
    if (!path.isEmpty())
        InstallationFile->setText(native(path));
}

void FleetDialog::makeInstallation()
{
    if (!parts_.windowValues)
        return;
    // A path already in the field is used as it is; the file box opens only for an empty field,
    // and cancelling it writes nothing.
    QString path = InstallationFile->text().trimmed();
    if (path.isEmpty()) {
        path = QFileDialog::getSaveFileName(this, text("IDS_318"), parts_.dataFolder);
        if (path.isEmpty())
            return;
        InstallationFile->setText(native(path));
    }
    QString reason;
    if (!link::writeInstallation(path, link::Installation::kelvara(*parts_.windowValues), reason))
        parts_.messages.error(text(link::keys::InstallationUnwritable).arg(native(path), reason));
}

// Looks the device up afresh on each call, so a change in the port map counts too. A number
// without a device is absent. comNumber_ must be set first, as startFleet() does.
bool FleetDialog::portPresent() const
{
    const QString device = link::devicePathForCom(comNumber_, parts_.dataFolder);
    return !device.isEmpty() && parts_.system.devicePresent(device);
}

void FleetDialog::startFleet()
{
    if (running_)
        return;
    // An empty port list has no current data, which reads as 0 and is refused below.
    comNumber_ = FleetPort->currentData().toInt();
    if (comNumber_ < 1) {
        parts_.messages.error(text(link::keys::NotAValidPort));
        return;
    }
    const QString installation = InstallationFile->text().trimmed();
    const link::InstallationRead read = link::readInstallation(installation);
    if (!read.installation) {
        parts_.messages.error(read.status == link::InstallationRead::Status::BadValue
                                  ? text(link::keys::InstallationBadValue).arg(native(installation), read.key)
                                  : text(link::keys::InstallationUnreadable).arg(native(installation), read.detail));
        return;
    }
    // A field with nothing but spaces counts as empty, and the log's path is then derived from the
    // installation file's.
    const QString logPath = LogFile->text().trimmed().isEmpty() ? link::defaultLogPath(installation)
                                                                : LogFile->text().trimmed();

    link::FleetOptions options;
    options.comNumber = comNumber_;
    options.portName = portText();
    options.proveByReset = ProveByReset->isChecked();
    // Destroys the previous fleet first. The assignment alone would build the new one while the
    // old one still existed on the same engine.
    fleet_.reset();
    fleet_ = std::make_unique<link::Fleet>(session_->engine(), *read.installation, options, link::FleetLog(logPath),
                                           [this] { return portPresent(); });
    fleet_->onPhase = [this](link::FleetPhase phase, const link::ModemIdentity& modem) {
        // The Stopped phase is left out because released() writes the summary and the closing text
        // into the same label.
        if (phase != link::FleetPhase::Stopped)
            FleetStatus->setText(link::phaseText(phase, modem, portText(), parts_.text));
    };
    fleet_->onEntry = [this](const link::FleetEntry& entry) { FleetLogLines->appendPlainText(entry.line()); };
    fleet_->onLogFailed = [this](const QString& path, const QString& reason) {
        // The fleet has stopped itself; the box waits until its step is over.
        presence_.stop();
        running_ = false;
        showRunning(false);
        FleetStatus->setText(link::summaryText(fleet_->entries(), parts_.text));
        const QString message = text(link::keys::LogFailed).arg(native(path), reason);
        // A box opened here would run its event loop inside the fleet's callback. The message is
        // built beforehand, as the path and reason are references that may be gone when the timer
        // fires.
        QTimer::singleShot(0, this, [this, message] { parts_.messages.error(message); });
    };

    FleetLogLines->clear();
    // The flags, the buttons and present_ are set before start(), so that a callback made during
    // it finds the state of a running fleet.
    running_ = true;
    stopping_ = false;
    showRunning(true);
    present_ = portPresent();
    presence_.start();
    fleet_->start();
}

void FleetDialog::stopFleet()
{
    if (!running_ || stopping_)
        return;
    // Set before stop(), whose callback may clear it again. A second click, or a close while
    // stopping, returns at the check above.
    stopping_ = true;
    presence_.stop();
    showRunning(true);
    fleet_->stop([this] { released(); });
}

// The fleet is kept after it has stopped, since its entries make up the summary; the next start or
// the destructor removes it.
void FleetDialog::released()
{
    running_ = false;
    stopping_ = false;
    FleetStatus->setText(link::summaryText(fleet_->entries(), parts_.text) + QLatin1Char('\n') +
                         text(link::keys::Stopped));
    showRunning(false);
    // Port changes during the run went to the fleet and not to the list, so the list is brought up
    // to date here.
    listPorts();
    if (closeWhenStopped_)
        QDialog::reject();
}

// The wish to close is noted before stopFleet(). If a stop is already under way, that call does
// nothing, and the pending released() closes the dialogue.
void FleetDialog::reject()
{
    if (!running_) {
        QDialog::reject();
        return;
    }
    closeWhenStopped_ = true;
    stopFleet();
}

// Called again whenever running_ or stopping_ changes what is allowed. While a fleet is stopping,
// `running` is still true, so the fields stay locked and Stop is disabled too.
void FleetDialog::showRunning(bool running)
{
    for (QWidget* field : {static_cast<QWidget*>(FleetPort), static_cast<QWidget*>(InstallationFile),
                           static_cast<QWidget*>(BrowseInstallation), static_cast<QWidget*>(LogFile),
                           static_cast<QWidget*>(ProveByReset), static_cast<QWidget*>(StartFleet)})
        field->setEnabled(!running);
    MakeInstallation->setEnabled(!running && parts_.windowValues.has_value());
    StopFleet->setEnabled(running && !stopping_);
}

} // namespace vandrel::ui
