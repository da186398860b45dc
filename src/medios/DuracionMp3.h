// SPDX-License-Identifier: GPL-3.0-or-later
// "Corregir duración" for MP3s joined end to end. The first part's Xing,
// Info or VBRI header frame counts only that part's frames and bytes, so
// players show the first part's length and seek within it. After the
// join's copy, the header's frame count, byte count and table of contents
// are made to state the whole join, and the LAME tag's music length and
// CRC-16 with them; no other byte changes, and the frame keeps its size.
//
// Plain C++ over a Fuente (Cabeceras.h), like the header reader: only
// windows around each part's start and its end are read, never the whole
// file, and every field of the file is checked before it is believed.
#pragma once

#include "medios/Cabeceras.h"

#include <cstdint>
#include <vector>

namespace medios {

// A run of bytes to write over the joined file at `posicion`.
struct CambioDeBytes
{
    std::uint64_t posicion = 0;
    std::vector<unsigned char> bytes;
};

enum class ResultadoMp3 {
    Corregido,
    SinCabecera, // the first part is MP3 with no Xing, Info or VBRI frame stating a frame count
    NoEsMp3, // the first part is not MP3
};

struct CorreccionMp3
{
    ResultadoMp3 resultado = ResultadoMp3::NoEsMp3;
    // Only where a byte changes, in ascending order; none when the header
    // already stated the whole join.
    std::vector<CambioDeBytes> cambios;

    // What the header states after the changes (Corregido only).
    std::uint32_t tramas = 0; // audio frames, the header frame not counted
    std::uint64_t bytes = 0; // from the header frame's first byte to the last part's last audio byte
    double segundos = 0; // the frames' duration
    bool conTabla = false; // a Xing table of contents, or a VBRI table, was rebuilt
    // VBRI: the join could not be indexed within the table's entries, its
    // entry size and its 16-bit scale; the table was left as it was.
    bool tablaVbriIntacta = false;
    bool etiquetaLame = false; // a LAME tag whose CRC-16 checked, recomputed
};

// The most corregirDuracionMp3 asks the source for, per part.
constexpr std::uint64_t MaximoLeidoPorParte = 33 * 1024;

// `unido`: the joined file as written. `inicios`: where each part begins
// in it, ascending, the first 0 (when the join appended to an existing
// file, that file's own bytes are the first part). Starts that are not
// past the one before, or not before the file's end, are ignored.
[[nodiscard]] CorreccionMp3 corregirDuracionMp3(Fuente &unido, const std::vector<std::uint64_t> &inicios);

} // namespace medios
