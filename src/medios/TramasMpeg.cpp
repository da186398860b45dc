// SPDX-License-Identifier: GPL-3.0-or-later
#include "medios/TramasMpeg.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace medios::interno {

Tramo Lector::leer(std::uint64_t posicion, std::size_t cuantos)
{
    if (posicion < inicio_ || posicion >= fin_)
        return Tramo({}, posicion);
    cuantos = static_cast<std::size_t>(std::min<std::uint64_t>({cuantos, fin_ - posicion, presupuesto_}));
    std::vector<unsigned char> bytes(cuantos);
    const std::size_t leidos = cuantos == 0 ? 0 : fuente_.leer(posicion, bytes.data(), cuantos);
    presupuesto_ -= cuantos;
    bytes.resize(std::min(leidos, cuantos));
    return Tramo(std::move(bytes), posicion);
}

std::optional<Trama> leerTrama(const unsigned char *b)
{
    if (!b || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int bitsVersion = (b[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int bitsCapa = (b[1] >> 1) & 3; // 1: III, 2: II, 3: I
    const int indiceKbits = b[2] >> 4;
    const int indiceFrecuencia = (b[2] >> 2) & 3;
    const int enfasis = b[3] & 3;
    if (bitsVersion == 1 || bitsCapa == 0 || indiceKbits == 15 || indiceFrecuencia == 3 || enfasis == 2)
        return std::nullopt;

    static constexpr std::array<std::array<short, 15>, 3> KbitsMpeg1 = {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    }};
    static constexpr std::array<std::array<short, 15>, 2> KbitsMpeg2 = {{
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    }};
    static constexpr std::array<int, 3> FrecuenciasMpeg1 = {44100, 48000, 32000};

    Trama t;
    t.version = bitsVersion == 3 ? 10 : bitsVersion == 2 ? 20 : 25;
    t.capa = 4 - bitsCapa;
    t.frecuenciaHz = FrecuenciasMpeg1[indiceFrecuencia] / (t.version == 10 ? 1 : t.version == 20 ? 2 : 4);
    t.kbits = t.version == 10 ? KbitsMpeg1[t.capa - 1][indiceKbits] : KbitsMpeg2[t.capa == 1 ? 0 : 1][indiceKbits];
    t.relleno = (b[2] & 2) != 0;
    t.crc = (b[1] & 1) == 0;
    static constexpr std::array<Canales, 4> Modos = {Canales::Estereo, Canales::Conjunto, Canales::Dual, Canales::Mono};
    t.canales = Modos[b[3] >> 6];
    t.muestras = t.capa == 1 ? 384 : t.capa == 2 || t.version == 10 ? 1152 : 576;
    const long bits = long(t.kbits) * 1000;
    if (t.capa == 1)
        t.longitud = int((12 * bits / t.frecuenciaHz + t.relleno) * 4);
    else
        t.longitud = int(t.muestras / 8 * bits / t.frecuenciaHz + t.relleno);
    return t;
}

bool compatibles(const Trama &a, const Trama &b)
{
    return a.version == b.version && a.capa == b.capa && a.frecuenciaHz == b.frecuenciaHz
        && (a.kbits == 0) == (b.kbits == 0);
}

int ranura(const Trama &t)
{
    return t.capa == 1 ? 4 : 1;
}

// A frame's length: by its bitrate, or in free format the unpadded length
// the first frames showed, plus its own padding.
std::uint64_t longitudDe(const Trama &t, std::uint64_t libre)
{
    if (t.kbits != 0)
        return std::uint64_t(t.longitud);
    return libre + (t.relleno ? ranura(t) : 0);
}

// Whether the frame at `p` starts MPEG audio: the frames after it, at the
// lengths each gives, have headers of the same version, layer and rate, or
// the audio ends right there (the file's end, or an ID3v1 tag). Two are
// looked at when the bytes are there; one is enough when they run out. A
// frame followed by none is taken only `solaAlPrincipio`, where the audio
// starts: anywhere in a small file of random bytes, one in a few hundred
// would end exactly at its end.
bool confirmada(const Tramo &t, std::uint64_t p, const Trama &primera, std::uint64_t libre, std::uint64_t finAudio,
                bool solaAlPrincipio)
{
    Trama actual = primera;
    int vistas = 0;
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t longitud = longitudDe(actual, libre);
        if (longitud < 4)
            return false;
        p += longitud;
        if (p >= finAudio)
            return vistas > 0 || (p == finAudio && solaAlPrincipio);
        const unsigned char *b = t.get(p, 4);
        if (!b)
            return vistas > 0;
        const auto siguiente = leerTrama(b);
        if (!siguiente || !compatibles(primera, *siguiente))
            return false;
        actual = *siguiente;
        ++vistas;
    }
    return true;
}

// Free format: the unpadded length, from where the next header with the
// same fields is, confirmed by the frames after it.
std::optional<std::uint64_t> longitudLibre(const Tramo &t, std::uint64_t p, const Trama &primera,
                                           std::uint64_t finAudio, bool alPrincipio)
{
    for (std::uint64_t q = p + MenorTramaLibre; q <= p + MayorTramaLibre; ++q) {
        const auto otra = leerTrama(t.get(q, 4));
        if (!otra || !compatibles(primera, *otra))
            continue;
        const std::uint64_t distancia = q - p;
        const std::uint64_t libre = distancia - (primera.relleno ? ranura(primera) : 0);
        if (libre >= MenorTramaLibre && confirmada(t, p, primera, libre, finAudio, alPrincipio))
            return libre;
    }
    return std::nullopt;
}

std::optional<PrimeraTrama> buscarPrimeraTrama(const Tramo &t, std::uint64_t desde, std::uint64_t finAudio,
                                               std::uint64_t alcance)
{
    const std::uint64_t hasta = std::min({desde + alcance, t.fin(), finAudio});
    int libres = 0;
    for (std::uint64_t p = std::max(desde, t.inicio()); p < hasta; ++p) {
        const auto trama = leerTrama(t.get(p, 4));
        if (!trama)
            continue;
        const bool alPrincipio = p == desde;
        if (trama->kbits != 0) {
            if (confirmada(t, p, *trama, 0, finAudio, alPrincipio))
                return PrimeraTrama{p, *trama, 0};
        } else if (libres++ < IntentosDeFormatoLibre) {
            if (const auto libre = longitudLibre(t, p, *trama, finAudio, alPrincipio))
                return PrimeraTrama{p, *trama, *libre};
        }
    }
    return std::nullopt;
}

LugaresXing lugaresXing(const Trama &t, std::uint64_t posicion)
{
    const bool mono = t.canales == Canales::Mono;
    const int informacionLateral = t.version == 10 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    LugaresXing l;
    l.primero = posicion + 4 + std::uint64_t(informacionLateral);
    l.segundo = l.primero + (t.crc ? 2 : 0);
    return l;
}

std::uint64_t etiquetaId3v2(const unsigned char *b)
{
    if (!b || std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF)
        return 0;
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80)
        return 0;
    const std::uint64_t tamanyo = std::uint64_t(b[6]) << 21 | std::uint64_t(b[7]) << 14 | std::uint64_t(b[8]) << 7 | b[9];
    const bool pie = b[3] >= 4 && (b[5] & 0x10) != 0;
    return 10 + tamanyo + (pie ? 10 : 0);
}

} // namespace medios::interno
