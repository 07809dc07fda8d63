#pragma once
// What the window takes from the machine it runs on, handed to its
// constructor: the running system's by default, fakes in tests.

#include "link/link_system.h"
#include "ui/icon_font.h"
#include "ui/message_boxes.h"

#include <QMargins>
#include <QString>

#include <functional>

namespace vandrel::ui {

class ErrorReporter;

struct WindowServices {
    // The message boxes; a member left empty is the standard box over the
    // window.
    MessageBoxes messages;
    // Where the toolbar's icons come from.
    IconFontSources iconSources = IconFontSources::standard();
    // Told "Font "..." is not installed!" when no font can draw the icons;
    // empty: the error report.
    std::function<void(const QString& message)> iconFontError;
    // The error report that every event of the window runs under; it must
    // outlive the window. None: one of the window's own.
    ErrorReporter* reporter = nullptr;
    // The executable's folder and the data folder, each ending in a
    // delimiter (an empty data folder refuses the start); empty: the
    // system's.
    std::function<QString()> exeFolder;
    std::function<QString()> dataFolder;
    // The Windows primary language identifier of the user's locale, from
    // which a first start picks its language; empty: the system's.
    std::function<int()> primaryLanguageId;
    // The frame the window system puts around the client area, in device
    // pixels; empty: as the window system tells it (zero until then; X11
    // tells it only once the window is mapped).
    std::function<QMargins()> windowFrame;
    // The modem dialogue's timings and its questions to the machine.
    link::LinkTimings linkTimings;
    link::LinkSystem linkSystem = link::LinkSystem::platform();
};

} // namespace vandrel::ui
