#pragma once
// The parts of a window found as a user's tool finds them: by the names of
// their components (their object names), not through the window's members.

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace vandrel::test {

// The part of `window` of class T named `name`. A test that names a part the
// window does not have stops there, saying which.
template <typename T> T* part(const QObject& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()), T::staticMetaObject.className(),
               qPrintable(name));
    return found;
}

} // namespace vandrel::test
