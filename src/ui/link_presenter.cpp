#include "ui/link_presenter.h"

#include "link/text_keys.h"
#include "link/outcome_text.h"

#include <QDir>

namespace vandrel::ui {

using link::Failed;
using link::ModemMemory;
using link::Operation;
using link::Parameter;

LinkPresenter::LinkPresenter(Parts parts, link::ModemEngine& engine) : parts_(std::move(parts)), engine_(engine)
{
    engine_.onOutcome = [this](const link::Outcome& outcome) { onOutcome(outcome); };
    engine_.onTrace = [this](const link::TraceLine& line) { onTrace(line); };
    engine_.onActivity = [this](const link::Activity& activity) { onActivity(activity); };
}

RadioGroupModel& LinkPresenter::group(Parameter p)
{
    // The window shows only these three.
    switch (p) {
    case Parameter::Baud: return parts_.BaudRates;
    case Parameter::Channel: return parts_.Channels;
    case Parameter::Power:
    case Parameter::Destination:
    case Parameter::GuardTime:
    case Parameter::Encryption: break;
    }
    return parts_.PowerLevels;
}

const RadioGroupModel& LinkPresenter::group(Parameter p) const
{
    return const_cast<LinkPresenter*>(this)->group(p);
}

link::ModemValues LinkPresenter::changes() const
{
    link::ModemValues changes;
    for (Parameter p : link::kParameters) {
        const std::optional<int> shown = link::offeredValue(p, group(p).itemIndex());
        if (shown && shown != known_.get(p))
            changes.set(p, shown);
    }
    return changes;
}

void LinkPresenter::show(Parameter p, std::optional<int> value)
{
    // A value the group does not offer (a rate Kelvara cannot use) shows as none.
    group(p).setItemIndex(value ? link::offeredPosition(p, *value) : -1);
}

void LinkPresenter::refreshMenu()
{
    const bool ready = engine_.connected() && !engine_.busy() && !closing_;
    parts_.setMenu(ready, ready && !changes().empty(), ready);
}

bool LinkPresenter::stillChosen(int comNumber) const
{
    return !closing_ && engine_.connected() && !engine_.busy() && engine_.comNumber() == comNumber;
}

// ---- the user's choices ------------------------------------------------------

void LinkPresenter::portChosen()
{
    const int index = parts_.COMPorts.itemIndex();
    if (index < 0 || closing_)
        return;
    bool ok = false;
    const int n = parts_.COMPorts.itemText(index).toInt(&ok, 10);
    if (!ok)
        return;
    // The modem already found there stays as it is.
    if (engine_.connected() && !engine_.busy() && engine_.comNumber() == n)
        return;
    // Nothing of the previous modem is shown or used for this one.
    known_ = {};
    show(Parameter::Power, std::nullopt);
    show(Parameter::Channel, std::nullopt);
    engine_.find(n);
    refreshMenu();
}

void LinkPresenter::groupChosen()
{
    refreshMenu();
}

void LinkPresenter::readChosen()
{
    engine_.read();
}

void LinkPresenter::saveChosen()
{
    engine_.write(changes());
}

void LinkPresenter::kelvaraChosen()
{
    engine_.applyPreset(Operation::KelvaraPreset);
}

void LinkPresenter::factoryChosen()
{
    engine_.applyPreset(Operation::FactoryPreset);
}

// ---- the ports -------------------------------------------------------------------

void LinkPresenter::listPorts()
{
    const link::PortScan scan = engine_.scanPorts();
    if (!scan.available.isEmpty())
        parts_.COMPorts.setItems(scan.available, -1);
}

void LinkPresenter::refreshPorts()
{
    const link::PortScan scan = engine_.scanPorts();
    RadioGroupModel& ports = parts_.COMPorts;
    const QString chosen = ports.itemText(ports.itemIndex());
    ports.setItems(scan.available, chosen.isEmpty() ? -1 : int(scan.available.indexOf(chosen)));
    const QString device = QDir::toNativeSeparators(scan.device);
    if (scan.openPort == link::PortScan::OpenPort::Remapped)
        portFailed(text(link::keys::PortRemapped).arg(engine_.comNumber()).arg(device));
    else if (scan.openPort == link::PortScan::OpenPort::Gone)
        portFailed(text(link::keys::DeviceGone).arg(device));
}

void LinkPresenter::portFailed(const QString& reason)
{
    engine_.portLost(reason);
}

void LinkPresenter::close(std::function<void()> done)
{
    closing_ = true;
    engine_.finishAndStop(std::move(done));
}

// ---- what the engine tells -----------------------------------------------------

void LinkPresenter::onTrace(const link::TraceLine& line)
{
    parts_.appendTrace(link::traceText(line, parts_.text));
}

void LinkPresenter::onActivity(const link::Activity& activity)
{
    parts_.setBusyCursor(activity.busy);
    QString status;
    if (activity.waitingForModem)
        status = text(link::keys::WaitingForModem);
    else if (activity.searchingAt)
        status = text(link::keys::SearchingAt).arg(link::baudRateOf(*activity.searchingAt));
    parts_.showStatus(status);
    refreshMenu();
}

void LinkPresenter::onOutcome(const link::Outcome& outcome)
{
    if (closing_)
        return;
    if (const auto* f = std::get_if<link::Found>(&outcome))
        found(*f);
    else if (const auto* r = std::get_if<link::ValuesRead>(&outcome))
        valuesRead(*r);
    else if (const auto* s = std::get_if<link::Stored>(&outcome))
        stored(*s);
    else if (std::holds_alternative<link::ResetDone>(outcome))
        engine_.find(engine_.comNumber(), true);
    else if (const auto* e = std::get_if<Failed>(&outcome))
        failed(*e);
    refreshMenu();
}

void LinkPresenter::found(const link::Found& found)
{
    known_.set(Parameter::Baud, int(found.rate));
    show(Parameter::Baud, int(found.rate));
    if (link::isKelvaraRate(found.rate)) {
        engine_.read();
        return;
    }
    // A rate Kelvara cannot use. The modem has left command mode, so the
    // question may take the user as long as they like.
    const QString rate = QString::number(link::baudRateOf(found.rate));
    const bool yes = parts_.messages.question &&
        parts_.messages.question(text(link::keys::OfferKelvaraRate).arg(QString::number(found.comNumber), rate));
    // While the box was open the port may have gone, or the window closed.
    if (!stillChosen(found.comNumber))
        return;
    if (yes)
        engine_.setKelvaraRate();
    else
        engine_.read();
}

void LinkPresenter::valuesRead(const link::ValuesRead& read)
{
    for (Parameter p : link::kParameters) {
        const std::optional<int> value = read.values.get(p);
        // A baud code that is no valid answer leaves the rate it was found at.
        if (p == Parameter::Baud && !value)
            continue;
        known_.set(p, value);
        show(p, value);
    }
}

void LinkPresenter::stored(const link::Stored& stored)
{
    for (Parameter p : link::kParameters)
        if (const std::optional<int> value = stored.written.get(p))
            known_.set(p, value);
    // Found again at the new rate and read back, as after any change of rate.
    if (stored.rateChanged)
        engine_.find(engine_.comNumber(), true);
}

void LinkPresenter::failed(const Failed& failed)
{
    const QString message = link::failureText(failed, engine_.rate(), parts_.text);
    switch (failed.reason) {
    case Failed::Reason::NotConnected: return;
    case Failed::Reason::NoModem:
        parts_.messages.informationAt(message, parts_.pointer() + QPoint(20, 0));
        // So that a second click on the port tries it again.
        if (!engine_.portOpen() && !engine_.busy())
            parts_.COMPorts.setItemIndex(-1);
        return;
    case Failed::Reason::PortLost:
        parts_.messages.error(message);
        if (!engine_.portOpen() && !engine_.busy())
            parts_.COMPorts.setItemIndex(-1);
        return;
    default: break;
    }
    parts_.messages.error(message);
    // What the modem holds is not what the window knows: it is reset to
    // what it stored and read back, so that what is shown is what it holds.
    const bool uncertain = failed.memory == ModemMemory::MayHoldChanges || failed.memory == ModemMemory::MayHaveStored;
    if (uncertain && !closing_ && engine_.connected() && !engine_.busy())
        engine_.resetToStored();
}

} // namespace vandrel::ui
