#pragma once
// The program's five kinds of message box, replaceable so that tests can
// record what the user would have been told.

#include <QPoint>
#include <QString>
#include <functional>

class QWidget;

namespace vandrel::ui {

struct MessageBoxes {
    // The platform's standard boxes by default.
    static MessageBoxes standard(QWidget* owner);

    // An error box (icon, "Error", one OK), centred on the screen.
    std::function<void(const QString& message)> error;
    // An information box whose top-left corner is at `topLeft`.
    std::function<void(const QString& message, QPoint topLeft)> informationAt;
    // A box without a type, titled with the application title.
    std::function<void(const QString& message)> plain;
    // A question with "Yes" (the default) and "No", centred on the screen;
    // true for "Yes".
    std::function<bool(const QString& message)> question;
};

} // namespace vandrel::ui
