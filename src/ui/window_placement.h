// Where the main window and the boxes open: centred on their screen, within the area the desktop leaves free.
#pragma once

#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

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

// The width in device-independent pixels for a client area `devicePixels`
// wide on a screen of `ratio` device pixels to one of them. Qt turns a width
// w into qRound(w * ratio) device pixels, so some widths have none: at 125 %
// 357 gives 446 and 358 gives 448, nothing 447. Then `exact` is false and
// `width` is the widest that stays narrower.
struct LogicalWidth {
    int width = 1;
    bool exact = false;
};
LogicalWidth logicalWidthFor(int devicePixels, double ratio);

// Moves the top-level `box` (a message box, a dialog), sized as its layout
// asks, to the centre of `screen`, inside its free area. Nothing without a
// screen.
void centreOnScreen(QWidget& box, const QScreen* screen);

} // namespace vandrel::ui
