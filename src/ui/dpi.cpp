#include "ui/dpi.h"

#include <cstdint>
#include <limits>

namespace vandrel::ui {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    std::int64_t product = std::int64_t(a) * b;
    std::int64_t divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Truncating division after adding half the divisor towards the sign of
    // the product rounds halves away from zero.
    const std::int64_t half = divisor / 2;
    const std::int64_t result = (product >= 0 ? product + half : product - half) / divisor;
    if (result > std::numeric_limits<int>::max() || result < -std::numeric_limits<int>::max())
        return -1;
    return int(result);
}

int ScaleDimension(int x, int dpi)
{
    if (dpi <= 0)
        return x;
    return MulDiv(x, dpi, DesignPixelsPerInch);
}

} // namespace vandrel::ui
