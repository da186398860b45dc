// SPDX-License-Identifier: GPL-3.0-or-later
#include "medios/DuracionMp3.h"

#include "medios/TramasMpeg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace medios {

namespace {

using namespace interno;

// Each part's start is read in one window: the first frame is looked for
// in its first BusquedaDeTrama bytes and checked against the two after
// it, and the header frame and its tags lie there too.
constexpr std::size_t VentanaDeParte = 32 * 1024;
static_assert(VentanaDeParte >= BusquedaDeTrama + MargenDeTramas);
// Tags in a row at either end: some taggers add one beside the one there.
constexpr int EtiquetasSeguidas = 4;
// What is read of the tags: an ID3v2 header at the start; an ID3v1 tag's
// "TAG", an APE footer, a Lyrics3 v2 end and an ID3v2 footer at the end.
constexpr std::size_t LeidoDeEtiquetas = EtiquetasSeguidas * (10 + 3 + 32 + 15 + 10);
static_assert(VentanaDeParte + LeidoDeEtiquetas <= MaximoLeidoPorParte);

// All ones is what encoders leave in a count they never filled in, and
// what readers take it for.
constexpr std::uint32_t MayorCuenta = 0xFFFFFFFEu;
constexpr std::size_t EntradasXing = 100;

std::uint16_t be16(const unsigned char *b)
{
    return std::uint16_t(b[0] << 8 | b[1]);
}

std::uint32_t le32(const unsigned char *b)
{
    return std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
}

// CRC-16 with the polynomial x^16 + x^15 + x^2 + 1, bits taken low first,
// from 0: the one LAME puts at the end of its tag.
std::uint16_t crc16(const unsigned char *b, std::size_t n)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= b[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return std::uint16_t(crc);
}

// A point of a part's seek table: a fraction of its time, and the
// fraction of its audio bytes (from its first frame to its last) where
// that time begins.
struct Punto
{
    double tiempo = 0;
    double bytes = 0;
};

// The fields of a Xing, Info or VBRI header frame, where they are in the
// file; each one only when all its bytes lie inside the frame.
struct Cabecera
{
    bool vbri = false;
    std::uint32_t tramas = 0; // 0 when not given
    std::uint32_t bytes = 0;
    std::optional<std::uint64_t> campoTramas;
    std::optional<std::uint64_t> campoBytes;
    std::optional<std::uint64_t> campoToc; // Xing: 100 bytes
    std::array<unsigned char, EntradasXing> toc{};
    // LAME's tag (36 bytes): its music length 28 bytes in, its CRC 34 in.
    std::optional<std::uint64_t> lame;
    bool crcLameValido = false;
    // VBRI's table: `entradas` of `tamanyoEntrada` bytes each, at `tabla`.
    std::optional<std::uint64_t> tabla;
    std::uint64_t vbriEn = 0;
    unsigned entradas = 0;
    unsigned escala = 0;
    unsigned tamanyoEntrada = 0;
};

struct Parte
{
    std::uint64_t inicio = 0;
    std::uint64_t fin = 0;
    bool mp3 = false;
    std::uint64_t inicioAudio = 0; // its first frame: the header frame when it has one
    std::uint64_t finAudio = 0; // before the tags at its end
    Trama trama;
    std::uint64_t libre = 0;
    std::array<unsigned char, 4> bytesDeCabecera{};
    std::optional<Cabecera> cabecera;
    std::uint64_t longitudCabecera = 0; // the header frame's, 0 without one
    double tramas = 0; // of sound, the header frame not counted
    double segundos = 0;
    std::vector<Punto> mapa; // empty: the bytes are taken as even in time
    Tramo ventana;
};

std::optional<Cabecera> leerCabecera(const Tramo &t, const PrimeraTrama &primera)
{
    const Trama &trama = primera.trama;
    if (trama.capa != 3)
        return std::nullopt;
    const std::uint64_t inicio = primera.posicion;
    const std::uint64_t fin = inicio + longitudDe(trama, primera.libre);
    // A field belongs to the frame only if all of it lies in the frame:
    // writing past it would change the next frame's sound.
    const auto dentro = [&](std::uint64_t p, std::size_t n) -> const unsigned char * {
        return p >= inicio && p + n <= fin ? t.get(p, n) : nullptr;
    };
    const auto valor = [](std::uint32_t n) { return n == 0xFFFFFFFFu ? 0 : n; };

    const LugaresXing lugares = lugaresXing(trama, inicio);
    for (const std::uint64_t xing : {lugares.primero, lugares.segundo}) {
        const unsigned char *b = dentro(xing, 8);
        if (!b || (std::memcmp(b, "Xing", 4) != 0 && std::memcmp(b, "Info", 4) != 0))
            continue;
        Cabecera c;
        // The flags say which fields follow, in this order.
        const std::uint32_t campos = be32(b + 4);
        std::uint64_t p = xing + 8;
        if ((campos & 1) != 0) {
            if (const unsigned char *n = dentro(p, 4)) {
                c.campoTramas = p;
                c.tramas = valor(be32(n));
            }
            p += 4;
        }
        if ((campos & 2) != 0) {
            if (const unsigned char *n = dentro(p, 4)) {
                c.campoBytes = p;
                c.bytes = valor(be32(n));
            }
            p += 4;
        }
        if ((campos & 4) != 0) {
            if (const unsigned char *n = dentro(p, EntradasXing)) {
                c.campoToc = p;
                std::copy(n, n + EntradasXing, c.toc.begin());
            }
            p += EntradasXing;
        }
        if ((campos & 8) != 0)
            p += 4; // the quality
        // LAME's tag, LAME's own or written by another encoder for the
        // decoders that read it: known by its CRC, which covers every byte
        // of the frame before it, or by the names encoders put first.
        if (const unsigned char *l = dentro(p, 36)) {
            const unsigned char *antes = t.get(inicio, std::size_t(p + 34 - inicio));
            c.crcLameValido = antes && crc16(antes, std::size_t(p + 34 - inicio)) == be16(l + 34);
            const bool nombre = std::memcmp(l, "LAME", 4) == 0 || std::memcmp(l, "Lavf", 4) == 0
                || std::memcmp(l, "Lavc", 4) == 0 || std::memcmp(l, "GOGO", 4) == 0 || std::memcmp(l, "L3.99", 5) == 0;
            if (c.crcLameValido || nombre)
                c.lame = p;
        }
        return c;
    }

    const std::uint64_t v = inicio + DesplazamientoVbri;
    const unsigned char *b = dentro(v, 26);
    if (!b || std::memcmp(b, "VBRI", 4) != 0)
        return std::nullopt;
    Cabecera c;
    c.vbri = true;
    c.vbriEn = v;
    c.campoBytes = v + 10;
    c.bytes = valor(be32(b + 10));
    c.campoTramas = v + 14;
    c.tramas = valor(be32(b + 14));
    c.entradas = be16(b + 18);
    c.escala = be16(b + 20);
    c.tamanyoEntrada = be16(b + 22);
    if (c.entradas >= 1 && c.tamanyoEntrada >= 1 && c.tamanyoEntrada <= 4
        && dentro(v + 26, std::size_t(c.entradas) * c.tamanyoEntrada))
        c.tabla = v + 26;
    return c;
}

// The shortest and the longest frame the part's version, layer and rate
// allow (free format: the length found, padded or not).
std::pair<std::uint64_t, std::uint64_t> longitudesPosibles(const Parte &p)
{
    if (p.trama.kbits == 0)
        return {p.libre, p.libre + std::uint64_t(ranura(p.trama))};
    std::array<unsigned char, 4> b = p.bytesDeCabecera;
    b[2] = static_cast<unsigned char>((b[2] & 0x0D) | 1 << 4);
    const auto menor = leerTrama(b.data());
    b[2] = static_cast<unsigned char>((b[2] & 0x0D) | 14 << 4);
    const auto mayor = leerTrama(b.data());
    if (!menor || !mayor)
        return {1, MayorTramaLibre};
    return {std::uint64_t(menor->longitud), std::uint64_t(mayor->longitud + ranura(p.trama))};
}

// The part's seek table as points, from its Xing table or its VBRI one;
// empty when it has none or the one it has cannot be believed.
std::vector<Punto> mapaPropio(const Parte &p, const Tramo &t)
{
    const Cabecera &c = *p.cabecera;
    const double audio = double(p.finAudio - p.inicioAudio);
    std::vector<Punto> mapa;
    if (!c.vbri && c.campoToc) {
        // Each entry: where that hundredth of the time begins, in 256ths
        // of the bytes from the header frame on. Never going back.
        for (std::size_t i = 0; i < EntradasXing; ++i) {
            if (i > 0 && c.toc[i] < c.toc[i - 1])
                return {};
            mapa.push_back({double(i) / EntradasXing, c.toc[i] / 256.0});
        }
        mapa.push_back({1, 1});
        return mapa;
    }
    if (c.vbri && c.tabla && c.escala > 0) {
        // Each entry: the bytes of an equal share of the time, over the
        // scale, from the frame after the header's on.
        const unsigned char *b = t.get(*c.tabla, std::size_t(c.entradas) * c.tamanyoEntrada);
        if (!b)
            return {};
        const double sonido = audio - double(p.longitudCabecera);
        double suma = 0;
        mapa.push_back({0, std::min(1.0, double(p.longitudCabecera) / audio)});
        for (unsigned i = 0; i < c.entradas; ++i) {
            std::uint32_t entrada = 0;
            for (unsigned j = 0; j < c.tamanyoEntrada; ++j)
                entrada = entrada << 8 | b[i * c.tamanyoEntrada + j];
            suma += double(entrada) * c.escala;
            mapa.push_back({double(i + 1) / c.entradas, std::min(1.0, (double(p.longitudCabecera) + suma) / audio)});
        }
        // A table for other bytes than the part has indexes something else.
        if (std::abs(suma - sonido) > sonido / 8 + 4096)
            return {};
        mapa.back().bytes = 1;
        return mapa;
    }
    return {};
}

// How many frames of sound a part holds: its header's count when the
// header agrees with the part's bytes; otherwise its bytes over the
// average frame at its first frame of sound's bitrate, which for CBR is
// exact within a frame.
void contar(Parte &p, const Tramo &t)
{
    const std::uint64_t audio = p.finAudio - p.inicioAudio;
    const std::uint64_t h = std::min(p.longitudCabecera, audio);
    const double sonido = double(audio - h);
    const auto [menor, mayor] = longitudesPosibles(p);
    // A count that no frame length of the part's format can make of the
    // bytes it was written for is not believed at all.
    const auto cabe = [menor = menor, mayor = mayor](double tramas, double bytes) {
        return tramas * double(menor) <= bytes + double(mayor) && bytes <= (tramas + 1) * double(mayor);
    };
    bool creida = false;
    if (p.cabecera && p.cabecera->tramas != 0) {
        const Cabecera &c = *p.cabecera;
        const double n = c.tramas;
        if (c.bytes > h) {
            // Written for other bytes than the part has (MP3s joined
            // before, or one cut short): its frames are scaled to them.
            const double escritos = double(c.bytes) - double(h);
            const bool otrosBytes = std::abs(sonido - escritos) > escritos / 16 + 4096;
            if (cabe(n, escritos) && otrosBytes) {
                p.tramas = std::round(n * sonido / escritos);
            } else if (cabe(n, escritos)) {
                p.tramas = n;
                creida = true;
            }
        } else if (cabe(n, sonido)) {
            p.tramas = n;
            creida = true;
        }
    }
    if (p.tramas == 0 && !creida) {
        // The frame after a VBR header frame tells the bitrate better
        // than the header frame, whose bitrate is any that fits it.
        Trama sonora = p.trama;
        if (h != 0) {
            if (const auto siguiente = leerTrama(t.get(p.inicioAudio + h, 4));
                siguiente && compatibles(*siguiente, p.trama))
                sonora = *siguiente;
        }
        const double media = sonora.kbits != 0 ? sonora.kbits * 1000.0 * sonora.muestras / 8 / sonora.frecuenciaHz
                                               : double(p.libre);
        p.tramas = media > 0 ? std::round(sonido / media) : 0;
    }
    p.segundos = p.tramas * p.trama.muestras / p.trama.frecuenciaHz;
    if (creida && p.cabecera)
        p.mapa = mapaPropio(p, t);
}

Parte analizar(Fuente &fuente, std::uint64_t inicio, std::uint64_t fin)
{
    Parte p;
    p.inicio = inicio;
    p.fin = fin;
    p.inicioAudio = inicio;
    p.finAudio = fin;
    Lector lector(fuente, inicio, fin, MaximoLeidoPorParte);

    std::uint64_t desde = inicio;
    for (int i = 0; i < EtiquetasSeguidas; ++i) {
        const Tramo cabecera = lector.leer(desde, 10);
        const std::uint64_t etiqueta = etiquetaId3v2(cabecera.get(desde, 10));
        if (etiqueta == 0)
            break;
        if (etiqueta >= fin - desde)
            return p; // a tag and nothing after it
        desde += etiqueta;
    }

    std::uint64_t finAudio = fin;
    for (int i = 0; i < EtiquetasSeguidas; ++i) {
        const std::uint64_t queda = finAudio - desde;
        if (queda >= 128) {
            const Tramo tag = lector.leer(finAudio - 128, 3);
            const unsigned char *b = tag.get(finAudio - 128, 3);
            if (b && std::memcmp(b, "TAG", 3) == 0) {
                finAudio -= 128;
                continue;
            }
        }
        if (queda >= 32) {
            // APE's footer: its size counts the items and the footer; a
            // flag says whether a header of 32 bytes comes before them.
            const Tramo pie = lector.leer(finAudio - 32, 32);
            const unsigned char *b = pie.get(finAudio - 32, 32);
            if (b && std::memcmp(b, "APETAGEX", 8) == 0) {
                const std::uint64_t tamanyo = le32(b + 12);
                const std::uint64_t total = tamanyo + ((le32(b + 20) & 0x80000000u) != 0 ? 32 : 0);
                if (tamanyo >= 32 && total <= queda) {
                    finAudio -= total;
                    continue;
                }
            }
        }
        if (queda >= 15) {
            // Lyrics3 v2: six digits of size, then "LYRICS200".
            const Tramo fin3 = lector.leer(finAudio - 15, 15);
            const unsigned char *b = fin3.get(finAudio - 15, 15);
            if (b && std::memcmp(b + 6, "LYRICS200", 9) == 0
                && std::all_of(b, b + 6, [](unsigned char c) { return c >= '0' && c <= '9'; })) {
                std::uint64_t tamanyo = 0;
                for (int d = 0; d < 6; ++d)
                    tamanyo = tamanyo * 10 + std::uint64_t(b[d] - '0');
                if (tamanyo >= 11 && tamanyo + 15 <= queda) {
                    finAudio -= tamanyo + 15;
                    continue;
                }
            }
        }
        if (queda >= 20) {
            // An ID3v2.4 tag at the end, found by its footer.
            const Tramo pie = lector.leer(finAudio - 10, 10);
            const unsigned char *b = pie.get(finAudio - 10, 10);
            if (b && std::memcmp(b, "3DI", 3) == 0 && b[3] >= 4 && b[3] != 0xFF && ((b[6] | b[7] | b[8] | b[9]) & 0x80) == 0) {
                const std::uint64_t total = 20 + (std::uint64_t(b[6]) << 21 | std::uint64_t(b[7]) << 14
                                                  | std::uint64_t(b[8]) << 7 | b[9]);
                if (total <= queda) {
                    finAudio -= total;
                    continue;
                }
            }
        }
        break;
    }

    p.ventana = lector.leer(desde, VentanaDeParte);
    const auto primera = buscarPrimeraTrama(p.ventana, desde, finAudio);
    if (!primera)
        return p;
    p.mp3 = true;
    p.inicioAudio = primera->posicion;
    p.finAudio = finAudio;
    p.trama = primera->trama;
    p.libre = primera->libre;
    const unsigned char *bytes = p.ventana.get(primera->posicion, 4);
    std::copy(bytes, bytes + 4, p.bytesDeCabecera.begin());
    p.cabecera = leerCabecera(p.ventana, *primera);
    if (p.cabecera)
        p.longitudCabecera = longitudDe(p.trama, p.libre);
    contar(p, p.ventana);
    return p;
}

// Where a fraction of a part's time begins in the file: through its own
// table, or evenly over its sound when it has none.
double posicionEn(const Parte &p, double fraccion)
{
    const double inicio = double(p.inicioAudio);
    const double audio = double(p.finAudio - p.inicioAudio);
    if (p.mapa.empty()) {
        const double h = double(std::min(p.longitudCabecera, p.finAudio - p.inicioAudio));
        return inicio + h + fraccion * (audio - h);
    }
    const auto despues = std::upper_bound(p.mapa.begin(), p.mapa.end(), fraccion,
                                          [](double f, const Punto &q) { return f < q.tiempo; });
    if (despues == p.mapa.begin())
        return inicio + p.mapa.front().bytes * audio;
    if (despues == p.mapa.end())
        return inicio + p.mapa.back().bytes * audio;
    const Punto &a = *(despues - 1);
    const Punto &b = *despues;
    const double entre = b.tiempo > a.tiempo ? (fraccion - a.tiempo) / (b.tiempo - a.tiempo) : 0;
    return inicio + (a.bytes + (b.bytes - a.bytes) * entre) * audio;
}

// Where a moment of the whole join begins in the file; `fin` past its last sound.
double posicionDelUnido(const std::vector<Parte> &partes, double segundo, double fin)
{
    double antes = 0;
    for (const Parte &p : partes) {
        if (p.segundos <= 0)
            continue;
        if (segundo < antes + p.segundos)
            return posicionEn(p, (segundo - antes) / p.segundos);
        antes += p.segundos;
    }
    return fin;
}

void escribir32(std::vector<unsigned char> &trama, std::uint64_t desde, std::uint64_t en, std::uint32_t valor)
{
    for (int i = 0; i < 4; ++i)
        trama[std::size_t(en - desde) + std::size_t(i)] = static_cast<unsigned char>(valor >> (24 - 8 * i));
}

void escribir16(std::vector<unsigned char> &trama, std::uint64_t desde, std::uint64_t en, std::uint32_t valor)
{
    trama[std::size_t(en - desde)] = static_cast<unsigned char>(valor >> 8);
    trama[std::size_t(en - desde) + 1] = static_cast<unsigned char>(valor);
}

// VBRI's table for the whole join in the entries, entry size and bytes it
// has: the frames per entry and the scale are chosen again. False when it
// cannot be said there (more than 65535 frames an entry, or a scale past
// 16 bits): the table is then left as it was, indexing the first part.
bool tablaVbri(const Cabecera &c, const std::vector<Parte> &partes, double segundos, double inicioSonido,
               double fin, std::uint64_t tramas, std::vector<unsigned char> &trama, std::uint64_t desde)
{
    const unsigned n = c.entradas;
    const std::uint64_t porEntrada = (tramas + n / 2) / n;
    if (porEntrada < 1 || porEntrada > 0xFFFF)
        return false;
    std::vector<double> posiciones(n + 1);
    const double total = std::max(0.0, fin - inicioSonido);
    for (unsigned i = 0; i <= n; ++i) {
        const double p = i == n ? fin : posicionDelUnido(partes, segundos * i / n, fin);
        posiciones[i] = std::clamp(p - inicioSonido, i == 0 ? 0.0 : posiciones[i - 1], total);
    }
    const std::uint64_t mayorEntrada = (std::uint64_t(1) << (8 * c.tamanyoEntrada)) - 1;
    double mayorTramo = 0;
    for (unsigned i = 0; i < n; ++i)
        mayorTramo = std::max(mayorTramo, posiciones[i + 1] - posiciones[i]);
    // Each entry is the rounded end less the rounded start, so the
    // rounding never adds up along the table; that can make one entry a
    // unit larger than its share, hence the second try.
    for (std::uint64_t escala = std::max<std::uint64_t>(1, std::uint64_t(std::ceil(mayorTramo / double(mayorEntrada))));
         escala <= 0xFFFF; ++escala) {
        std::vector<std::uint64_t> entradas(n);
        bool caben = true;
        for (unsigned i = 0; i < n && caben; ++i) {
            const auto a = std::uint64_t(std::llround(posiciones[i] / double(escala)));
            const auto b = std::uint64_t(std::llround(posiciones[i + 1] / double(escala)));
            entradas[i] = b - a;
            caben = entradas[i] <= mayorEntrada;
        }
        if (!caben) {
            if (escala > mayorTramo / double(mayorEntrada) + 2)
                return false;
            continue;
        }
        escribir16(trama, desde, c.vbriEn + 20, unsigned(escala));
        escribir16(trama, desde, c.vbriEn + 24, unsigned(porEntrada));
        for (unsigned i = 0; i < n; ++i) {
            const std::size_t en = std::size_t(*c.tabla - desde) + std::size_t(i) * c.tamanyoEntrada;
            for (unsigned j = 0; j < c.tamanyoEntrada; ++j)
                trama[en + j] = static_cast<unsigned char>(entradas[i] >> (8 * (c.tamanyoEntrada - 1 - j)));
        }
        return true;
    }
    return false;
}

} // namespace

CorreccionMp3 corregirDuracionMp3(Fuente &unido, const std::vector<std::uint64_t> &inicios)
{
    CorreccionMp3 r;
    const std::uint64_t tamanyo = unido.tamanyo();
    if (tamanyo == 0 || tamanyo > MayorTamanyo)
        return r;
    std::vector<std::uint64_t> limites{0};
    for (const std::uint64_t inicio : inicios) {
        if (inicio > limites.back() && inicio < tamanyo)
            limites.push_back(inicio);
    }
    limites.push_back(tamanyo);

    std::vector<Parte> partes;
    partes.reserve(limites.size() - 1);
    partes.push_back(analizar(unido, limites[0], limites[1]));
    if (!partes.front().mp3)
        return r;
    r.resultado = ResultadoMp3::SinCabecera;
    if (!partes.front().cabecera || !partes.front().cabecera->campoTramas)
        return r;
    // Only the first part's window is needed past its analysis: the
    // others' are let go, whatever the number of parts.
    for (std::size_t i = 1; i + 1 < limites.size(); ++i) {
        partes.push_back(analizar(unido, limites[i], limites[i + 1]));
        partes.back().ventana = Tramo();
    }
    const Parte &primera = partes.front();

    // The frame count is a duration in the first part's frames: a part of
    // another rate or layer, which the join allows after asking, is
    // counted by its time.
    const Trama &t = primera.trama;
    double tramas = 0;
    double segundos = 0;
    for (const Parte &p : partes) {
        if (!p.mp3)
            continue;
        const bool igual = p.trama.muestras == t.muestras && p.trama.frecuenciaHz == t.frecuenciaHz;
        tramas += igual ? p.tramas : std::round(p.segundos * t.frecuenciaHz / t.muestras);
        segundos += p.segundos;
    }
    const auto cuenta = std::uint32_t(std::min(tramas, double(MayorCuenta)));
    const Parte &ultima = partes.back();
    const std::uint64_t fin = ultima.mp3 ? ultima.finAudio : ultima.fin;
    const std::uint64_t bytes = fin - primera.inicioAudio;
    // A count of 4 GiB or more cannot be said in 32 bits: 0 is "not given",
    // and then readers take the file's size, where a wrapped count would
    // send them to the wrong place.
    const std::uint32_t campoBytes = bytes > 0xFFFFFFFFu ? 0 : std::uint32_t(bytes);

    // The header frame's bytes as they are, and as they will be.
    const Cabecera &c = *primera.cabecera;
    const std::uint64_t desde = primera.inicioAudio;
    const std::size_t longitud = static_cast<std::size_t>(
        std::min<std::uint64_t>(primera.longitudCabecera, primera.ventana.fin() - desde));
    const unsigned char *antes = primera.ventana.get(desde, longitud);
    if (!antes)
        return r;
    std::vector<unsigned char> trama(antes, antes + longitud);

    escribir32(trama, desde, *c.campoTramas, cuenta);
    if (c.campoBytes)
        escribir32(trama, desde, *c.campoBytes, campoBytes);
    if (c.campoToc) {
        // A hundredth of the time each, in 256ths of the bytes.
        std::uint32_t anterior = 0;
        for (std::size_t i = 0; i < EntradasXing; ++i) {
            const double p = posicionDelUnido(partes, segundos * double(i) / EntradasXing, double(fin));
            const double fraccion = bytes > 0 ? (p - double(desde)) / double(bytes) : 0;
            // A hair over, so that a part's own entry read back is that entry.
            auto entrada = std::uint32_t(std::clamp(std::floor(fraccion * 256 + 1e-6), 0.0, 255.0));
            entrada = std::max(entrada, anterior);
            trama[std::size_t(*c.campoToc - desde) + i] = static_cast<unsigned char>(i == 0 ? 0 : entrada);
            anterior = entrada;
        }
        r.conTabla = true;
    }
    if (c.vbri && c.tabla) {
        if (tablaVbri(c, partes, segundos, double(desde + primera.longitudCabecera), double(fin), cuenta, trama, desde))
            r.conTabla = true;
        else
            r.tablaVbriIntacta = true;
    }
    if (c.lame) {
        // The music length, when LAME gave it, is the byte count again.
        const std::uint64_t musica = *c.lame + 28;
        if (be32(antes + (musica - desde)) != 0)
            escribir32(trama, desde, musica, campoBytes);
        // Recomputed only over a tag that checked: one that did not was
        // not trusted before, and is not made to look trustworthy now.
        if (c.crcLameValido) {
            const std::uint64_t crc = *c.lame + 34;
            escribir16(trama, desde, crc, crc16(trama.data(), std::size_t(crc - desde)));
            r.etiquetaLame = true;
        }
    }

    for (std::size_t i = 0; i < trama.size();) {
        if (trama[i] == antes[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < trama.size() && trama[j] != antes[j])
            ++j;
        r.cambios.push_back({desde + i, std::vector<unsigned char>(trama.begin() + std::ptrdiff_t(i), trama.begin() + std::ptrdiff_t(j))});
        i = j;
    }
    r.resultado = ResultadoMp3::Corregido;
    r.tramas = cuenta;
    r.bytes = bytes;
    r.segundos = double(cuenta) * t.muestras / t.frecuenciaHz;
    return r;
}

} // namespace medios
