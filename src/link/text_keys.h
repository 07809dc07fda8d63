#pragma once
// The keys of the dialogue's texts in the translation table, named once:
// the trace lines the engine writes and the messages the window shows of
// its outcomes. The English text of each is beside it.

namespace vandrel::link::keys {

// Trace lines.
inline constexpr const char* ReadParameters = "IDS_62";  // "Read parameters.."
inline constexpr const char* EnterAtMode = "IDS_63";     // "Enter AT mode"
inline constexpr const char* Baud = "IDS_64";            // "Baud"
inline constexpr const char* Channel = "IDS_65";         // "Channel"
inline constexpr const char* Power = "IDS_66";           // "Power"
inline constexpr const char* ExitAtMode = "IDS_67";      // "Exit AT mode"
inline constexpr const char* WriteKelvara = "IDS_74";    // "Write Kelvara"
inline constexpr const char* FactoryReset = "IDS_75";    // "Factory Reset"
inline constexpr const char* WriteChanges = "IDS_93";    // "Write changes"
inline constexpr const char* OtherRates = "IDS_255";     // "No answer at 19200 or 9600 baud: trying ..."
inline constexpr const char* EnterAtModeAt = "IDS_256";  // "Enter AT mode at %1 baud"
inline constexpr const char* SetKelvaraRate = "IDS_259"; // "Set 19200 baud"

// What the window shows meanwhile, after its title.
inline constexpr const char* SearchingAt = "IDS_257";     // "Searching for the modem: %1 baud"
inline constexpr const char* WaitingForModem = "IDS_300"; // "Waiting for the modem to leave its command mode"

// Messages.
inline constexpr const char* NotAValidPort = "IDS_86";   // "Not a valid port"
inline constexpr const char* FailedToOpenCom = "IDS_97"; // "Failed to open COM" + the number
inline constexpr const char* WriteRefused = "IDS_204"; // "The modem refused the command %1. Nothing more was sent ..."
inline constexpr const char* ConnectionLost = "IDS_205"; // "The connection to COM%1 was lost. ..."
inline constexpr const char* WriteNoAnswer = "IDS_216";  // "The modem did not answer %1 in time. Nothing more ..."
inline constexpr const char* ReadNoAnswer = "IDS_217";   // "... so its values were not read. Pick Read to try again."
inline constexpr const char* ReadRefused = "IDS_218";
inline constexpr const char* PresetRefused = "IDS_219";
inline constexpr const char* PresetNoAnswer = "IDS_220";
inline constexpr const char* DeviceGone = "IDS_250";   // the open port's device went
inline constexpr const char* PortRemapped = "IDS_251"; // COM%1 no longer leads to the device %2
inline constexpr const char* OfferKelvaraRate =
    "IDS_258"; // "The modem on COM%1 answers at %2 baud, ... Set it to 19200 baud now?"
inline constexpr const char* RateRefused = "IDS_260";
inline constexpr const char* RateNoAnswer = "IDS_261";
inline constexpr const char* WriteRefusedReset = "IDS_301"; // refused; reset to what it stored; Save can be tried again
inline constexpr const char* PresetRefusedReset =
    "IDS_302"; // refused; reset to what it stored; the preset can be tried again
inline constexpr const char* MayHoldChanges =
    "IDS_303"; // did not go through; may hold some settings unstored; reset follows
inline constexpr const char* MayHaveStored = "IDS_304"; // no answer to ATWR: stored or not; read back
inline constexpr const char* StateUnknown = "IDS_305";  // no answer: what it holds is not known; unplug it

// The command line's and the fleet's messages.
inline constexpr const char* Verified = "IDS_306"; // "The modem on %1 stored the values and holds them ...: verified."
inline constexpr const char* NotVerified = "IDS_307"; // "... but it holds %2 instead of %3: not verified."
inline constexpr const char* AlreadyHolds =
    "IDS_308"; // "The modem on %1 already holds these values: nothing was written."
inline constexpr const char* FleetWaiting = "IDS_309";   // "Waiting for a modem on %1: plug one in."
inline constexpr const char* FleetSettingUp = "IDS_310"; // "Setting up the modem %1 on %2."
inline constexpr const char* FleetUnplug = "IDS_311";    // "The modem %1 is done: unplug it and plug in the next one."
inline constexpr const char* InstallationUnreadable = "IDS_312"; // "The installation file %1 cannot be read: %2"
inline constexpr const char* InstallationBadValue = "IDS_313"; // "The installation file %1 has no valid value for %2."
inline constexpr const char* LogFailed =
    "IDS_314"; // "The log %1 could not be written (%2), so the set-up has stopped ..."
inline constexpr const char* Stopped = "IDS_315";                // "Stopped. The port is free again."
inline constexpr const char* FleetSummary = "IDS_327";           // "Set up and verified: %1 modems. Not set up: %2."
inline constexpr const char* InstallationUnwritable = "IDS_328"; // "The installation file %1 could not be written: %2"

} // namespace vandrel::link::keys
