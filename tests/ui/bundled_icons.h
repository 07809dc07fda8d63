// The icon font for window tests: the bundled copy, whatever the machine has installed.
#pragma once

#include "ui/icon_font.h"

#include <QRawFont>

namespace vandrel::ui::test {

// The icons are no concern of these tests; the bundled copy draws them.
inline IconFontSources bundledIcons()
{
    IconFontSources sources = IconFontSources::standard();
    sources.installed = [](const QString&) { return QRawFont(); };
    return sources;
}

} // namespace vandrel::ui::test
