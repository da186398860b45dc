// SPDX-License-Identifier: GPL-3.0-or-later
// MPEG audio as the header reader (Cabeceras.cpp) and the duration fix
// (DuracionMp3.cpp) both read it, so that the two agree on what is MP3:
// bounded windows of a file's bytes, frame headers, the first frame of the audio,
// where a Xing header sits, and ID3v2 tags. Internal to the library.
#pragma once

#include "medios/Cabeceras.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace medios::interno {

// How far past its start the first MPEG audio frame is looked for: encoders
// and taggers leave some padding, but random bytes must not be searched
// end to end for something that looks like a frame.
constexpr std::uint64_t BusquedaDeTrama = 16 * 1024;
// Where the next header of a free-format frame is looked for: the longest
// frame with a bitrate (MPEG-2 layer II, 160 kbit/s at 8 kHz, padded) is
// 2881 bytes; below 48 a frame has hardly room for its side information.
// Free format is rare, and each header tried costs a search of its own:
// only the first few are tried.
constexpr std::uint64_t MenorTramaLibre = 48;
constexpr std::uint64_t MayorTramaLibre = 4096;
constexpr int IntentosDeFormatoLibre = 4;
// The first frame and the two it is checked against.
constexpr std::uint64_t MargenDeTramas = 3 * MayorTramaLibre + 4;

// A size no file has: past it, sums of positions could wrap.
constexpr std::uint64_t MayorTamanyo = std::uint64_t(1) << 62;

// Bytes of the file read from `inicio` on. Every look goes through get(),
// which gives nothing past the bytes held: a length field from the file
// can point anywhere.
class Tramo
{
public:
    Tramo() = default;
    Tramo(std::vector<unsigned char> bytes, std::uint64_t inicio)
        : bytes_(std::move(bytes))
        , inicio_(inicio)
    {
    }

    // The `n` bytes at `posicion` in the file, or nullptr when not all of them are held.
    [[nodiscard]] const unsigned char *get(std::uint64_t posicion, std::size_t n) const
    {
        if (n == 0 || posicion < inicio_)
            return nullptr;
        const std::uint64_t desde = posicion - inicio_;
        if (desde > bytes_.size() || n > bytes_.size() - desde)
            return nullptr;
        return bytes_.data() + desde;
    }
    [[nodiscard]] std::uint64_t inicio() const { return inicio_; }
    [[nodiscard]] std::uint64_t fin() const { return inicio_ + bytes_.size(); }
    [[nodiscard]] std::size_t longitud() const { return bytes_.size(); }

    // The next 00 00 01 prefix at or after `desde`, or fin().
    [[nodiscard]] std::uint64_t siguienteCodigo(std::uint64_t desde) const
    {
        for (std::uint64_t p = std::max(desde, inicio_); p + 4 <= fin(); ++p) {
            const unsigned char *b = get(p, 3);
            if (b[0] == 0 && b[1] == 0 && b[2] == 1)
                return p;
        }
        return fin();
    }

private:
    std::vector<unsigned char> bytes_;
    std::uint64_t inicio_ = 0;
};

// Asks a source for windows of its bytes from `inicio` to `fin`, never
// more in all than `presupuesto`, and keeps what each gave: a window
// outside those bytes is empty, one past the budget short.
class Lector
{
public:
    Lector(Fuente &fuente, std::uint64_t inicio, std::uint64_t fin, std::uint64_t presupuesto)
        : fuente_(fuente)
        , inicio_(inicio)
        , fin_(fin)
        , presupuesto_(presupuesto)
    {
    }
    [[nodiscard]] std::uint64_t fin() const { return fin_; }
    [[nodiscard]] Tramo leer(std::uint64_t posicion, std::size_t cuantos);

private:
    Fuente &fuente_;
    std::uint64_t inicio_;
    std::uint64_t fin_;
    std::uint64_t presupuesto_;
};

inline std::uint32_t be32(const unsigned char *b)
{
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

struct Trama
{
    int version = 0;
    int capa = 0;
    int frecuenciaHz = 0;
    int kbits = 0;
    bool relleno = false;
    bool crc = false;
    Canales canales = Canales::Estereo;
    int muestras = 0;
    int longitud = 0; // 0 for free format: only the next header tells
};

[[nodiscard]] std::optional<Trama> leerTrama(const unsigned char *b);
// Same version, layer and rate, and both free format or neither.
[[nodiscard]] bool compatibles(const Trama &a, const Trama &b);
// The padding's size: a 4-byte slot in layer I, a byte in II and III.
[[nodiscard]] int ranura(const Trama &t);
[[nodiscard]] std::uint64_t longitudDe(const Trama &t, std::uint64_t libre);

struct PrimeraTrama
{
    std::uint64_t posicion = 0;
    Trama trama;
    std::uint64_t libre = 0; // free format: the unpadded length found
};

[[nodiscard]] bool confirmada(const Tramo &t, std::uint64_t p, const Trama &primera, std::uint64_t libre,
                              std::uint64_t finAudio, bool solaAlPrincipio);
[[nodiscard]] std::optional<std::uint64_t> longitudLibre(const Tramo &t, std::uint64_t p, const Trama &primera,
                                                         std::uint64_t finAudio, bool alPrincipio);
// The first frame at or after `desde`, within `alcance` bytes of it,
// confirmed by the frames after it.
[[nodiscard]] std::optional<PrimeraTrama> buscarPrimeraTrama(const Tramo &t, std::uint64_t desde,
                                                             std::uint64_t finAudio,
                                                             std::uint64_t alcance = BusquedaDeTrama);

// Where a Xing or Info header may sit in a layer III frame at `posicion`:
// after the side information, 32 bytes for MPEG-1 in two channels, 17 in
// one, 17 and 9 for MPEG-2 and 2.5. With CRC protection LAME (3.100, -p)
// writes it at the same place, over the side information's last bytes,
// and ffmpeg and mpg123 look for it there; the first place is that one.
// Other encoders leave the CRC's 2 bytes before it: the second place,
// the same as the first without CRC.
struct LugaresXing
{
    std::uint64_t primero = 0;
    std::uint64_t segundo = 0;
};
[[nodiscard]] LugaresXing lugaresXing(const Trama &t, std::uint64_t posicion);
// A VBRI header (Fraunhofer's) is always 32 bytes past the frame header.
constexpr std::uint64_t DesplazamientoVbri = 4 + 32;

// The size of an ID3v2 tag at `b`, header and footer included, or 0 when
// there is none. Its size is four bytes of seven bits each.
[[nodiscard]] std::uint64_t etiquetaId3v2(const unsigned char *b);

} // namespace medios::interno
