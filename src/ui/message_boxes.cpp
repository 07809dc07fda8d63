/*
 * Fills the replaceable callbacks with modal QMessageBox dialogs, each built on the stack when
 * called and run by exec(), so the caller continues only after the user has answered.
 */
#include "ui/message_boxes.h"

#include "ui/window_placement.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace vandrel::ui {

MessageBoxes MessageBoxes::standard(QWidget* owner)
{
    // The callbacks keep copies of this guarded pointer, which turns null once the owner is
    // destroyed; they then show their box without a parent.
    QPointer<QWidget> parent(owner);
    MessageBoxes boxes;
    boxes.error = [parent](const QString& message) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok,
                        parent && parent->isVisible() ? parent.data() : nullptr);
        // Placed before exec() shows it; with the owner gone, the primary screen serves.
        centreOnScreen(box, parent ? parent->screen() : QGuiApplication::primaryScreen());
        box.exec();
    };
    boxes.informationAt = [parent](const QString& message, QPoint topLeft) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), message, QMessageBox::Ok,
                        parent && parent->isVisible() ? parent.data() : nullptr);
        box.move(topLeft);
        box.exec();
    };
    // Unlike the others, given no position here: Qt places it.
    boxes.plain = [parent](const QString& message) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), message, QMessageBox::Ok,
                        parent && parent->isVisible() ? parent.data() : nullptr);
        box.exec();
    };
    boxes.question = [parent](const QString& message) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), message, QMessageBox::Yes | QMessageBox::No,
                        parent && parent->isVisible() ? parent.data() : nullptr);
        box.setDefaultButton(QMessageBox::Yes);
        centreOnScreen(box, parent ? parent->screen() : QGuiApplication::primaryScreen());
        // Escape or closing the box counts as "No", so only an explicit "Yes" returns true.
        return box.exec() == QMessageBox::Yes;
    };
    return boxes;
}

} // namespace vandrel::ui
