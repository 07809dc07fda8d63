/*
 * Words a failed operation or a trace line through the caller's text table. failureText first
 * settles the reasons that need no look at the modem's memory, then what that memory may hold, and
 * only then picks a text by operation and by refusal or silence. traceText fills a keyed pattern
 * and appends the line's own text.
 */
#include "link/outcome_text.h"

#include "link/text_keys.h"

namespace vandrel::link {

QString failureText(const Failed& f, BaudCode rate, const TextOf& text)
{
    const bool refused = f.reason == Failed::Reason::Refused;
    switch (f.reason) {
    case Failed::Reason::NotConnected: return {};
    case Failed::Reason::NoModem: return text(keys::NotAValidPort);
    case Failed::Reason::OpenFailed: {
        // The structured failure wins over the plain detail; if the chosen one is empty, the
        // message ends after the port number, with no line break.
        const QString reason = f.openFailure ? describePortOpenFailure(*f.openFailure, text) : f.detail;
        return text(keys::FailedToOpenCom) + QString::number(f.comNumber) +
            (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason);
    }
    case Failed::Reason::PortLost:
        return text(keys::ConnectionLost).arg(f.comNumber) +
            (f.detail.isEmpty() ? QString() : QLatin1Char('\n') + f.detail);
    case Failed::Reason::KeyUnavailable:
        return networkKeyRefusal(f.keyLookup, f.keyFile, valueText(Parameter::Channel, f.channel), text);
    case Failed::Reason::Refused:
    case Failed::Reason::NoAnswer: break;
    }
    // Tested before the operation: a Write that was Refused but MayHoldChanges gets this text, not
    // WriteRefused.
    if (f.memory == ModemMemory::MayHoldChanges)
        return text(keys::MayHoldChanges).arg(f.command);
    if (f.memory == ModemMemory::MayHaveStored)
        return text(keys::MayHaveStored).arg(f.command);
    // For writes and presets a reset outranks the refusal, so Refused and NoAnswer read alike once
    // memory is ResetToStored.
    const bool reset = f.memory == ModemMemory::ResetToStored;
    switch (f.operation) {
    case Operation::SetUp:
    case Operation::Write:
        return text(reset         ? keys::WriteRefusedReset
                        : refused ? keys::WriteRefused
                                  : keys::WriteNoAnswer)
            .arg(f.command);
    case Operation::KelvaraPreset:
    case Operation::FactoryPreset:
        return text(reset         ? keys::PresetRefusedReset
                        : refused ? keys::PresetRefused
                                  : keys::PresetNoAnswer)
            .arg(f.command);
    case Operation::KelvaraRate:
        return text(refused ? keys::RateRefused : keys::RateNoAnswer).arg(f.command, QString::number(baudRateOf(rate)));
    case Operation::Reset: return text(keys::StateUnknown);
    case Operation::None:
    case Operation::Find:
    case Operation::Read: break;
    }
    return text(refused ? keys::ReadRefused : keys::ReadNoAnswer).arg(f.command);
}

QString traceText(const TraceLine& line, const TextOf& text)
{
    QString shown = line.key ? text(line.key) : QString();
    // Each pass fills the lowest-numbered place left, so the order of args matters; line.text is
    // appended after the loop, which keeps its percent signs untouched.
    for (const QString& arg : line.args)
        shown = shown.arg(arg);
    shown += line.text;
    // The start of a line too long to keep, marked as such.
    if (line.cut)
        shown += QStringLiteral(" \u2026");
    return shown;
}

} // namespace vandrel::link
