// Conversion of 96-dpi design units into pixels of a monitor's density.
#pragma once

namespace vandrel::ui {

// The pixel density the window was designed at.
inline constexpr int DesignPixelsPerInch = 96;

// a * b / c with a 64-bit intermediate product, rounded to the nearest
// integer with halves away from zero, as Win32's MulDiv does. Yields -1 when c
// is 0 or the result does not fit an int.
int MulDiv(int a, int b, int c);

// x design units in pixels of a monitor with `dpi` dots per inch. A density that could not be obtained (0 or
// less) counts as the design density, so the window keeps its design size
// rather than collapsing to nothing.
int ScaleDimension(int x, int dpi);

} // namespace vandrel::ui
