// SPDX-License-Identifier: GPL-3.0-or-later
// The 33-bit clock of MPEG program streams as the header reader
// (Cabeceras.cpp) and the clock shift (RelojDePrograma.cpp) both count it,
// so that the two agree on a stream's stamps. Internal to the library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace medios::interno {

constexpr std::int64_t Vuelta33 = std::int64_t(1) << 33; // where SCR, PTS and DTS wrap
constexpr double Reloj90k = 90000.0;

// A DVD's AC-3 sound: private stream 1, substreams 0x80 to 0x87. Its
// frames are 1536 samples at 48 kHz, the one rate DVD-Video allows.
constexpr double DuracionAc3 = 1536 * Reloj90k / 48000;
constexpr bool esSubflujoAc3(unsigned char subflujo)
{
    return subflujo >= 0x80 && subflujo <= 0x87;
}

inline std::int64_t modulo33(std::int64_t v)
{
    v %= Vuelta33;
    return v < 0 ? v + Vuelta33 : v;
}

// `marca` less `referencia`, the nearer way round the 33-bit circle.
inline std::int64_t diferencia33(std::int64_t marca, std::int64_t referencia)
{
    const std::int64_t d = modulo33(marca - referencia);
    return d >= Vuelta33 / 2 ? d - Vuelta33 : d;
}

// Whether every bit of each {byte, mask} pair is set in `b`.
inline bool marcadores(const unsigned char *b, std::initializer_list<std::pair<int, int>> bits)
{
    for (const auto &[byte, mascara] : bits) {
        if ((b[byte] & mascara) != mascara)
            return false;
    }
    return true;
}

} // namespace medios::interno
