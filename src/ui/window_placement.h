// Where the main window opens: centred on its screen, within the area the desktop leaves free.
#pragma once

#include <QRect>
#include <QSize>

namespace vandrel::ui {

// The rectangle of the whole window, frame included, for a window of `whole`
// size that opens on a screen of geometry `screen` whose free area (without
// the desktop's panels) is `available`, all in one coordinate system.
//
// The window is centred on the screen. Where that puts part of it outside the
// free area, it moves inside; where it is larger than the free area (a high
// scale on a small screen), it is made as large as the area, so that its title
// bar and its frame stay within reach. An empty free area counts as the whole
// screen; a screen without size leaves the window as it is, at its origin.
QRect openingFrame(QSize whole, const QRect& screen, const QRect& available);

} // namespace vandrel::ui
