#pragma once
// Shows a window and waits until it is the active one, as a user's window is.

#include <QTest>
#include <QWidget>

namespace vandrel::test {

inline void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace vandrel::test
