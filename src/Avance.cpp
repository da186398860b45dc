// SPDX-License-Identifier: GPL-3.0-or-later
#include "Avance.h"

#include <cmath>
#include <limits>

// Positions reach 2^63; a double's 53 bits would round them before dividing.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "the bar needs a 64-bit mantissa");

int porcentajeLeido(qint64 leidos, qint64 tamanyo)
{
    if (tamanyo <= 0)
        return 100;
    const long double fraccion = static_cast<long double>(leidos) / static_cast<long double>(tamanyo);
    // rint rounds in the current mode, which is to nearest, ties to even.
    // nearbyint gives the same value but saves and restores the floating
    // point environment each time, which costs more than the whole division
    // and runs once per block of a join.
    return static_cast<int>(std::rint(fraccion * 100.0L));
}
