// SPDX-License-Identifier: GPL-3.0-or-later
#include "medios/Cabeceras.h"

#include "medios/RelojDePrograma.h"
#include "medios/RelojMpeg.h"
#include "medios/TramasMpeg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

namespace medios {

FuenteEnMemoria::FuenteEnMemoria(const unsigned char *datos, std::size_t tamanyo)
    : datos_(datos)
    , tamanyo_(tamanyo)
{
}

std::size_t FuenteEnMemoria::leer(std::uint64_t posicion, unsigned char *destino, std::size_t cuantos)
{
    pedidos_ += cuantos;
    if (posicion >= tamanyo_)
        return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(cuantos, tamanyo_ - posicion));
    std::memcpy(destino, datos_ + posicion, n);
    return n;
}

namespace {

using namespace interno;

// Three windows of the file at most, within MaximoLeido: its start, its
// end, and when the start shows nothing whole, the bytes after the first
// window, or after a long ID3v2 tag that pushes the audio past it (cover
// pictures make tags of hundreds of KiB). A file no bigger than
// MaximoLeido is read whole instead.
constexpr std::size_t VentanaInicial = 32 * 1024;
constexpr std::size_t VentanaSeguida = 32 * 1024;
constexpr std::size_t VentanaFinal = 32 * 1024;
static_assert(VentanaInicial + VentanaSeguida + VentanaFinal <= MaximoLeido);

// A transport stream is taken for one with this many packets in a row:
// 0x47 is common enough anywhere to prove nothing once or twice. Up to
// twice as many are counted, so that the packet size with the longest
// run wins where two sizes fit a few.
constexpr int PaquetesTsSeguidos = 5;
constexpr int PaquetesTsContados = 2 * PaquetesTsSeguidos;

constexpr std::int64_t VueltaScr = Vuelta33 * 300; // the SCR with MPEG-2's extension, at 27 MHz
constexpr double Reloj27M = 27e6;

bool esCodigo(const unsigned char *b, unsigned char codigo)
{
    return b && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == codigo;
}

// ---- MPEG audio ----

// The frame count of a Xing or Info header (LAME's, for VBR and CBR) or a
// VBRI one, in the first frame of layer III, and the bytes of the stream
// it was written for, that frame's own included; 0 when not given. 0 and
// all ones are what some encoders leave when they never came back to fill
// them in.
struct CabeceraVbr
{
    std::uint32_t tramas = 0;
    std::uint32_t bytes = 0;
};

std::optional<CabeceraVbr> leerCabeceraVbr(const Tramo &t, const PrimeraTrama &primera)
{
    const Trama &trama = primera.trama;
    if (trama.capa != 3)
        return std::nullopt;
    const auto esXing = [](const unsigned char *b) {
        return b && (std::memcmp(b, "Xing", 4) == 0 || std::memcmp(b, "Info", 4) == 0);
    };
    const LugaresXing lugares = lugaresXing(trama, primera.posicion);
    const std::uint64_t xing = esXing(t.get(lugares.primero, 4)) ? lugares.primero : lugares.segundo;
    const std::uint64_t vbri = primera.posicion + DesplazamientoVbri;
    const auto valor = [](std::uint32_t n) { return n == 0xFFFFFFFFu ? 0 : n; };
    CabeceraVbr c;
    if (const unsigned char *b = t.get(xing, 8); esXing(b)) {
        // The flags say which fields follow, in this order.
        const std::uint32_t campos = be32(b + 4);
        std::uint64_t p = xing + 8;
        if ((campos & 1) != 0) {
            if (const unsigned char *n = t.get(p, 4))
                c.tramas = valor(be32(n));
            p += 4;
        }
        if ((campos & 2) != 0) {
            if (const unsigned char *n = t.get(p, 4))
                c.bytes = valor(be32(n));
        }
        return c;
    }
    if (const unsigned char *v = t.get(vbri, 18); v && std::memcmp(v, "VBRI", 4) == 0) {
        c.bytes = valor(be32(v + 10));
        c.tramas = valor(be32(v + 14));
        return c;
    }
    return std::nullopt;
}

// ---- MPEG video and systems ----

struct Secuencia
{
    int ancho = 0;
    int alto = 0;
    int aspecto = 0;
    int codigoDeFrecuencia = 0;
    double imagenesPorSegundo = 0;
    int mpeg = 1;
};

double imagenesPorSegundoDe(int codigo)
{
    static constexpr std::array<double, 9> Frecuencias = {
        0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
    return codigo >= 1 && codigo <= 8 ? Frecuencias[std::size_t(codigo)] : 0;
}

// The sequence header at `p`, if it is one with sense in it, and its
// sequence extension: MPEG-2 video has one as the next start code.
std::optional<Secuencia> leerSecuencia(const Tramo &t, std::uint64_t p)
{
    const unsigned char *b = t.get(p, 12);
    if (!esCodigo(b, 0xB3))
        return std::nullopt;
    Secuencia s;
    s.ancho = b[4] << 4 | b[5] >> 4;
    s.alto = (b[5] & 0x0F) << 8 | b[6];
    s.aspecto = b[7] >> 4;
    s.codigoDeFrecuencia = b[7] & 0x0F;
    const bool marcador = (b[10] & 0x20) != 0;
    if (s.ancho == 0 || s.alto == 0 || s.aspecto == 0 || s.aspecto == 15 || s.codigoDeFrecuencia == 0
        || s.codigoDeFrecuencia > 8 || !marcador)
        return std::nullopt;
    s.imagenesPorSegundo = imagenesPorSegundoDe(s.codigoDeFrecuencia);

    // The quantiser matrices the header may carry hold no start code: their
    // values are never 0, so no two zero bytes follow each other there.
    const std::uint64_t q = p + 12;
    // The next start code of the video, over any pack or packet headers a
    // program stream puts in between.
    for (std::uint64_t c = t.siguienteCodigo(q); c < t.fin(); c = t.siguienteCodigo(c + 3)) {
        const unsigned char *e = t.get(c, 10);
        if (!e || e[3] >= 0xB9)
            continue;
        if (e[3] == 0xB5 && (e[4] >> 4) == 1) {
            s.mpeg = 2;
            s.ancho |= ((e[5] & 0x01) << 1 | e[6] >> 7) << 12;
            s.alto |= ((e[6] >> 5) & 0x03) << 12;
            const int n = (e[9] >> 5) & 0x03;
            const int d = e[9] & 0x1F;
            s.imagenesPorSegundo = s.imagenesPorSegundo * (n + 1) / (d + 1);
        }
        break;
    }
    return s;
}

struct Paquete
{
    int mpeg = 0;
    // In 27 MHz ticks: MPEG-2 counts 300 of them in its extension for each
    // tick of the 90 kHz base; MPEG-1 has the base alone.
    std::int64_t scr = 0;
    std::uint64_t longitud = 0;
    std::uint32_t muxRate = 0; // program_mux_rate: 50 bytes a second each
};

// A pack header at `p`: MPEG-1's starts its fields with '0010', MPEG-2's
// with '01'. The marker bits between them are checked, so a chance
// 00 00 01 BA is not taken for one.
std::optional<Paquete> leerPaquete(const Tramo &t, std::uint64_t p)
{
    const unsigned char *b = t.get(p, 12);
    if (!esCodigo(b, 0xBA))
        return std::nullopt;
    Paquete q;
    if ((b[4] & 0xC0) == 0x40) {
        b = t.get(p, 14);
        if (!b)
            return std::nullopt;
        const auto base = leerMarca(b + 4, Disposicion::Seis);
        if (!base || !marcadores(b, {{12, 0x03}}))
            return std::nullopt;
        q.mpeg = 2;
        const int extension = (b[8] & 0x03) << 7 | b[9] >> 1;
        if (extension >= 300)
            return std::nullopt;
        q.scr = *base * 300 + extension;
        q.longitud = 14 + (b[13] & 0x07);
        q.muxRate = std::uint32_t(b[10]) << 14 | std::uint32_t(b[11]) << 6 | b[12] >> 2;
    } else if ((b[4] & 0xF0) == 0x20) {
        const auto base = leerMarca(b + 4, Disposicion::Cinco);
        if (!base || !marcadores(b, {{9, 0x80}, {11, 0x01}}))
            return std::nullopt;
        q.mpeg = 1;
        q.scr = *base * 300;
        q.longitud = 12;
        q.muxRate = std::uint32_t(b[9] & 0x7F) << 15 | std::uint32_t(b[10]) << 7 | b[11] >> 1;
    } else {
        return std::nullopt;
    }
    return q;
}

// A PTS or DTS in five bytes, '001x' or '0011' first.
std::optional<std::int64_t> leerPts(const unsigned char *b)
{
    if (!b || (b[0] & 0xE0) != 0x20)
        return std::nullopt;
    return leerMarca(b, Disposicion::Cinco);
}

bool esPaqueteDeFlujo(unsigned char codigo)
{
    return codigo >= 0xBB; // system header, PES of any stream, padding
}

struct Pes
{
    unsigned char flujo = 0;
    std::uint64_t longitud = 0; // header and payload
    std::uint64_t carga = 0; // where the payload starts
    std::optional<std::int64_t> pts;
};

// The PES packet (or system header) at `p`, whichever syntax it has:
// MPEG-2's '10' flags, or MPEG-1's stuffing, buffer size and stamps.
std::optional<Pes> leerPes(const Tramo &t, std::uint64_t p)
{
    const unsigned char *b = t.get(p, 6);
    if (!b || b[0] != 0 || b[1] != 0 || b[2] != 1 || !esPaqueteDeFlujo(b[3]))
        return std::nullopt;
    Pes pes;
    pes.flujo = b[3];
    pes.longitud = 6 + (std::uint64_t(b[4]) << 8 | b[5]);
    pes.carga = p + 6;
    const bool conMarca = (pes.flujo >= 0xC0 && pes.flujo <= 0xEF) || pes.flujo == 0xBD;
    if (!conMarca)
        return pes;
    const unsigned char *c = t.get(p + 6, 3);
    if (!c)
        return pes;
    if ((c[0] & 0xC0) == 0x80) {
        pes.carga = p + 9 + c[2];
        if ((c[1] & 0x80) != 0 && c[2] >= 5)
            pes.pts = leerPts(t.get(p + 9, 5));
        return pes;
    }
    std::uint64_t q = p + 6;
    for (int relleno = 0; relleno < 16; ++relleno, ++q) {
        const unsigned char *r = t.get(q, 1);
        if (!r || r[0] != 0xFF)
            break;
    }
    const unsigned char *r = t.get(q, 1);
    if (r && (r[0] & 0xC0) == 0x40)
        q += 2;
    r = t.get(q, 1);
    if (!r)
        return pes;
    if ((r[0] & 0xE0) == 0x20) {
        pes.pts = leerPts(t.get(q, 5));
        pes.carga = q + ((r[0] & 0x10) ? 10 : 5);
    } else {
        pes.carga = q + 1;
    }
    return pes;
}

// Whether the next start code, or the window's end, is at `p`. Zero bytes
// may come first: a VCD's packs fill their 2324-byte sectors with them.
bool encadena(const Tramo &t, std::uint64_t p)
{
    std::uint64_t ceros = 0;
    for (; p < t.fin(); ++p, ++ceros) {
        const unsigned char b = *t.get(p, 1);
        if (b == 1)
            return ceros >= 2;
        if (b != 0)
            return false;
    }
    return true;
}

// A DVD's AC-3 sound, which often outlasts the pictures in the last packs.
bool esAc3(const Tramo &t, const Pes &pes)
{
    const unsigned char *subflujo = t.get(pes.carga, 1);
    return pes.flujo == 0xBD && subflujo && esSubflujoAc3(subflujo[0]);
}

// What the walk over one window of a program stream found.
struct Recorrido
{
    int paquetes = 0;
    int pes = 0;
    int mpeg = 0; // of the first pack
    std::optional<Paquete> primerPaquete;
    std::optional<Paquete> ultimoPaquete;
    std::uint64_t dondePrimerPaquete = 0;
    std::uint64_t dondeUltimoPaquete = 0;
    // Time stamps, in 90 kHz ticks from the first one seen, 33-bit wrap
    // undone: the earliest start and the latest end of a frame.
    std::optional<std::int64_t> referencia;
    double primeraMarca = 0;
    double finDeMarcas = 0;
    std::uint64_t primerAudio = 0; // payload of the first MPEG audio packet
    std::uint64_t finPrimerAudio = 0;
    // The payloads of the first sound packets, any stream: the sound is
    // told from the first stream's.
    struct CargaDeSonido
    {
        unsigned char flujo = 0;
        unsigned char subflujo = 0; // private stream 1's
        std::uint64_t desde = 0;
        std::uint64_t hasta = 0;
    };
    std::vector<CargaDeSonido> sonido;
};

// Streams that carry sound: MPEG audio, and private stream 1 but for a
// DVD's subtitles (substreams 0x20-0x3F).
bool esSonido(unsigned char flujo, unsigned char subflujo)
{
    if (flujo >= 0xC0 && flujo <= 0xDF)
        return true;
    return flujo == 0xBD && !(subflujo >= 0x20 && subflujo <= 0x3F);
}
constexpr std::size_t CargasDeSonido = 8;

// Walks a window pack by pack and packet by packet, each found at the
// length the one before gives, and starts over at the next start code when
// the chain breaks (a window that starts in the middle of a packet).
// `duracionVideo` and `duracionAudio` (in ticks) are how long one frame of
// each lasts after its stamp.
Recorrido recorrer(const Tramo &t, double duracionVideo, double duracionAudio)
{
    Recorrido r;
    bool primera = true;
    auto anotar = [&](std::int64_t marca, double duracion) {
        if (!r.referencia)
            r.referencia = marca;
        const double relativa = double(diferencia33(marca, *r.referencia));
        if (primera || relativa < r.primeraMarca)
            r.primeraMarca = relativa;
        if (primera || relativa + duracion > r.finDeMarcas)
            r.finDeMarcas = relativa + duracion;
        primera = false;
    };
    std::uint64_t p = t.siguienteCodigo(t.inicio());
    while (p < t.fin()) {
        if (const auto paquete = leerPaquete(t, p)) {
            ++r.paquetes;
            if (!r.primerPaquete) {
                r.primerPaquete = paquete;
                r.mpeg = paquete->mpeg;
                r.dondePrimerPaquete = p;
            }
            r.ultimoPaquete = paquete;
            r.dondeUltimoPaquete = p;
            p += paquete->longitud;
        } else if (const auto pes = leerPes(t, p)) {
            // Counted, and its stamp kept, only when it ends where another
            // start code or the window's end is: a chance 00 00 01 in a
            // payload is seldom followed by one at the length it claims.
            const std::uint64_t fin = p + pes->longitud;
            if (!encadena(t, fin)) {
                p = t.siguienteCodigo(p + 3);
                continue;
            }
            ++r.pes;
            const bool video = pes->flujo >= 0xE0 && pes->flujo <= 0xEF;
            const bool audio = pes->flujo >= 0xC0 && pes->flujo <= 0xDF;
            if (pes->pts)
                anotar(*pes->pts, video ? duracionVideo : audio ? duracionAudio : esAc3(t, *pes) ? DuracionAc3 : 0);
            if (audio && r.finPrimerAudio == 0 && pes->carga < fin) {
                r.primerAudio = pes->carga;
                r.finPrimerAudio = fin;
            }
            if (const unsigned char *c = t.get(pes->carga, 1);
                c && pes->carga < fin && r.sonido.size() < CargasDeSonido && esSonido(pes->flujo, c[0]))
                r.sonido.push_back({pes->flujo, pes->flujo == 0xBD ? c[0] : (unsigned char)0, pes->carga,
                                    std::min(fin, t.fin())});
            p = fin;
        } else {
            p = t.siguienteCodigo(p + 3);
            continue;
        }
        p = t.siguienteCodigo(p);
    }
    return r;
}

std::optional<Secuencia> buscarSecuencia(const Tramo &t)
{
    for (std::uint64_t p = t.siguienteCodigo(t.inicio()); p < t.fin(); p = t.siguienteCodigo(p + 3)) {
        if (const auto s = leerSecuencia(t, p))
            return s;
    }
    return std::nullopt;
}

void ponerSecuencia(Video &video, const Secuencia &s)
{
    video.mpeg = s.mpeg;
    video.ancho = s.ancho;
    video.alto = s.alto;
    video.codigoDeFrecuencia = s.codigoDeFrecuencia;
    video.imagenesPorSegundo = s.imagenesPorSegundo;
    video.codigoDeAspecto = s.aspecto;
}

// A frame's duration of the first MPEG audio packet's stream, in ticks, or
// 0 when its payload shows no confirmed frame (AC-3, LPCM).
double duracionDeTramaDeAudio(const Tramo &t, const Recorrido &r)
{
    if (r.finPrimerAudio <= r.primerAudio)
        return 0;
    const std::size_t n = static_cast<std::size_t>(std::min(r.finPrimerAudio, t.fin()) - r.primerAudio);
    const unsigned char *b = t.get(r.primerAudio, n);
    if (!b)
        return 0;
    const Tramo carga(std::vector<unsigned char>(b, b + n), r.primerAudio);
    const auto trama = buscarPrimeraTrama(carga, carga.inicio(), carga.fin());
    return trama ? trama->trama.muestras * Reloj90k / trama->trama.frecuenciaHz : 0;
}

// The payloads of the first sound stream's packets in the walk, one after
// the other, each from `salto` bytes in (private stream 1's own header).
Tramo cargasDelPrimerSonido(const Tramo &t, const Recorrido &r, std::uint64_t salto)
{
    std::vector<unsigned char> bytes;
    const Recorrido::CargaDeSonido &primera = r.sonido.front();
    for (const auto &c : r.sonido) {
        if (c.flujo != primera.flujo || c.subflujo != primera.subflujo || c.desde + salto >= c.hasta)
            continue;
        const std::size_t n = static_cast<std::size_t>(c.hasta - c.desde - salto);
        if (const unsigned char *b = t.get(c.desde + salto, n))
            bytes.insert(bytes.end(), b, b + n);
    }
    return Tramo(std::move(bytes), 0);
}

// The length in bytes of an AC-3 sync frame of `fscod` and `frmsizecod`:
// 1536 samples at the code's bitrate, in 16-bit words, and at 44.1 kHz a
// word of padding in every other code.
std::uint64_t longitudAc3(int fscod, int frmsizecod)
{
    static constexpr std::array<int, 19> Kbits = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                                  192, 224, 256, 320, 384, 448, 512, 576, 640};
    const int kbits = Kbits[std::size_t(frmsizecod / 2)];
    static constexpr std::array<int, 3> Frecuencias = {48000, 44100, 32000};
    const std::uint64_t palabras = std::uint64_t(kbits) * 1000 * 1536 / 16 / std::uint64_t(Frecuencias[std::size_t(fscod)])
        + (fscod == 1 ? std::uint64_t(frmsizecod & 1) : 0);
    return 2 * palabras;
}

// An AC-3 sync frame's rate and channels at `p`: fscod, and acmod's
// channels with the LFE one when lfeon is set. lfeon follows a few fields
// that only some channel layouts have. 0B 77 turns up in any payload: the
// frame is taken when the next one starts where its length says, or the
// bytes end before.
std::optional<Sonido> leerAc3(const Tramo &t, std::uint64_t p)
{
    const unsigned char *b = t.get(p, 8);
    if (!b || b[0] != 0x0B || b[1] != 0x77)
        return std::nullopt;
    const int fscod = b[4] >> 6;
    const int frmsizecod = b[4] & 0x3F;
    const int bsid = b[5] >> 3;
    if (fscod == 3 || frmsizecod >= 38 || bsid > 10)
        return std::nullopt;
    if (const unsigned char *siguiente = t.get(p + longitudAc3(fscod, frmsizecod), 2);
        siguiente && (siguiente[0] != 0x0B || siguiente[1] != 0x77))
        return std::nullopt;
    static constexpr std::array<int, 3> Frecuencias = {48000, 44100, 32000};
    static constexpr std::array<int, 8> CanalesDeAcmod = {2, 1, 2, 3, 3, 4, 4, 5};
    const int acmod = b[6] >> 5;
    int bit = 3; // bits of b[6] after acmod
    if ((acmod & 1) != 0 && acmod != 1)
        bit += 2; // cmixlev
    if ((acmod & 4) != 0)
        bit += 2; // surmixlev
    if (acmod == 2)
        bit += 2; // dsurmod
    const std::uint16_t siguientes = std::uint16_t(b[6] << 8 | b[7]);
    const bool lfe = (siguientes >> (15 - bit)) & 1;
    Sonido s;
    s.codec = CodecDeSonido::Ac3;
    s.frecuenciaHz = Frecuencias[std::size_t(fscod)];
    s.canales = CanalesDeAcmod[std::size_t(acmod)] + (lfe ? 1 : 0);
    return s;
}

// What the first sound stream of the walk is: MPEG audio from its first
// confirmed frame; AC-3 from its first sync frame; a DVD's LPCM from the
// header each of its packets has after the substream's 4 bytes: the rate
// (48 or 96 kHz on a DVD) and the channels less one.
Sonido leerSonido(const Tramo &t, const Recorrido &r)
{
    Sonido s;
    if (r.sonido.empty())
        return s;
    const Recorrido::CargaDeSonido &primera = r.sonido.front();
    if (primera.flujo != 0xBD) {
        s.codec = CodecDeSonido::AudioMpeg;
        const Tramo carga = cargasDelPrimerSonido(t, r, 0);
        if (const auto trama = buscarPrimeraTrama(carga, 0, carga.fin())) {
            s.frecuenciaHz = trama->trama.frecuenciaHz;
            s.canales = trama->trama.canales == Canales::Mono ? 1 : 2;
            s.capa = trama->trama.capa;
        }
        return s;
    }
    if (esSubflujoAc3(primera.subflujo)) {
        s.codec = CodecDeSonido::Ac3;
        const Tramo carga = cargasDelPrimerSonido(t, r, 4);
        for (std::uint64_t p = 0; p + 8 <= carga.fin(); ++p) {
            if (const auto ac3 = leerAc3(carga, p))
                return *ac3;
        }
        return s;
    }
    if (primera.subflujo >= 0xA0 && primera.subflujo <= 0xA7) {
        s.codec = CodecDeSonido::Lpcm;
        if (const unsigned char *b = t.get(primera.desde, 7); b && primera.desde + 7 <= primera.hasta) {
            static constexpr std::array<int, 4> Frecuencias = {48000, 96000, 44100, 32000};
            s.frecuenciaHz = Frecuencias[std::size_t((b[5] >> 4) & 3)];
            s.canales = (b[5] & 7) + 1;
        }
        return s;
    }
    s.codec = CodecDeSonido::Otro;
    return s;
}

bool terminaEnFin(const Tramo &final, std::uint64_t tamanyo)
{
    return tamanyo >= 4 && final.fin() == tamanyo && esCodigo(final.get(tamanyo - 4, 4), 0xB9);
}

// ---- the kinds, one by one ----

// The sync byte 0x47 at the stride of a packet size, from any start in
// the first packet: a piece of a stream split by size starts anywhere in
// a packet. 192-byte packets (M2TS) have a time code before the sync
// byte, 204-byte ones parity after the packet; either way the sync bytes
// are a packet apart.
std::optional<int> flujoDeTransporte(const Tramo &t)
{
    int mejor = 0;
    int paqueteMejor = 0;
    for (const int paquete : {188, 192, 204}) {
        for (int desde = 0; desde < paquete; ++desde) {
            int seguidos = 0;
            for (; seguidos < PaquetesTsContados; ++seguidos) {
                const unsigned char *b = t.get(t.inicio() + std::uint64_t(desde + seguidos * paquete), 1);
                if (!b || b[0] != 0x47)
                    break;
            }
            if (seguidos > mejor) {
                mejor = seguidos;
                paqueteMejor = paquete;
            }
        }
    }
    if (mejor < PaquetesTsSeguidos)
        return std::nullopt;
    return paqueteMejor;
}

bool flujoDePrograma(const Tramo &inicio, const Tramo &final, std::uint64_t tamanyo, Formato &f)
{
    const Recorrido r = recorrer(inicio, 0, 0);
    if (r.paquetes == 0 || r.paquetes + r.pes < 3)
        return false;
    f.clase = Clase::FlujoDePrograma;
    Video &v = f.video;
    v.mpegDelContenedor = r.mpeg;
    if (const auto s = buscarSecuencia(inicio))
        ponerSecuencia(v, *s);
    v.terminaEnFin = terminaEnFin(final, tamanyo);
    v.sonido = leerSonido(inicio, r);

    // The end's stamps, now that a frame's duration is known.
    const double duracionVideo = v.imagenesPorSegundo > 0 ? Reloj90k / v.imagenesPorSegundo : 0;
    const double duracionAudio = duracionDeTramaDeAudio(inicio, r);
    const Recorrido &principio = r;
    const Recorrido fin = final.fin() == tamanyo ? recorrer(final, duracionVideo, duracionAudio) : Recorrido{};

    if (principio.primerPaquete && fin.ultimoPaquete) {
        v.conScr = true;
        v.primerScr = double(principio.primerPaquete->scr) / Reloj27M;
        v.ultimoScr = double(fin.ultimoPaquete->scr) / Reloj27M;
    }
    // The duration is what a player shows: from the first frame presented
    // to the end of the last one. The SCRs do not give it: they tell when
    // bytes reach the decoder, ahead of their pictures by the time its
    // buffer holds, and that lead differs at both ends. On the VCD and
    // SVCD clips the tests make, the first SCR is 0 and the first sound is
    // played at 0.47 and 0.53 s, while the last pack comes only 0.14 and
    // 0.04 s before the last picture ends: last-first SCR is 0.33 and
    // 0.48 s too long. So the presentation stamps are used: the earliest
    // at the start, the latest at the end with its frame's duration added
    // (a picture, an MPEG audio frame, an AC-3 frame).
    //
    // Parts joined end to end (this program's own work) each start their
    // clocks over: the end's stamps are the last part's. That shows as
    // stamps that end before they start, or that give the file less time
    // than its bytes take at the mux rate its first pack declares, the
    // most a decoder is fed. Then the bytes at that rate are the length,
    // as an estimate: streams muxed at a constant rate (VCD) come close.
    // A rate the start's own packs exceed is not believed.
    const std::uint32_t muxRate = principio.primerPaquete ? principio.primerPaquete->muxRate : 0;
    bool creible = muxRate > 0;
    if (creible && principio.paquetes >= 2) {
        const std::int64_t scr = principio.ultimoPaquete->scr - principio.primerPaquete->scr;
        const double bytes = double(principio.dondeUltimoPaquete - principio.dondePrimerPaquete);
        creible = scr > 0 && bytes / (double(scr) / Reloj27M) <= 1.1 * muxRate * 50.0;
    }
    const double porBytes = creible ? double(tamanyo) / (muxRate * 50.0) : -1;
    const auto reiniciado = [&](double segundos, bool detras) {
        if (!detras && segundos >= 0.9 * porBytes)
            return false;
        f.duracion = porBytes;
        f.duracionEstimada = porBytes >= 0;
        return true;
    };
    if (principio.referencia && fin.referencia) {
        const std::int64_t desde = *principio.referencia;
        const std::int64_t hasta = *fin.referencia;
        std::int64_t entre = modulo33(hasta - desde);
        // Near the wrap, the end's reference can be a little behind the start's.
        if (entre >= Vuelta33 / 2 && double(entre - Vuelta33) + fin.finDeMarcas >= principio.primeraMarca)
            entre -= Vuelta33;
        const double ticks = double(entre) + fin.finDeMarcas - principio.primeraMarca;
        if (reiniciado(ticks / Reloj90k, entre >= Vuelta33 / 2 || ticks < 0))
            return true;
        f.duracion = ticks / Reloj90k;
        return true;
    }
    // No stamps: the SCRs are the nearest there is, and only that.
    if (v.conScr) {
        std::int64_t ticks = (fin.ultimoPaquete->scr - principio.primerPaquete->scr) % VueltaScr;
        if (ticks < 0)
            ticks += VueltaScr;
        if (reiniciado(double(ticks) / Reloj27M, ticks >= VueltaScr / 2))
            return true;
        f.duracion = double(ticks) / Reloj27M;
        f.duracionEstimada = true;
    }
    return true;
}

// Bare video: a sequence header with sense in it anywhere in `t` (a piece
// of a stream split by size starts anywhere), and right after its fields,
// quantiser matrices included, another start code of the video: a GOP, a
// picture, an extension or user data. A chance 00 00 01 B3 in other bytes
// seldom has both.
bool videoElemental(const Tramo &t, Formato &f)
{
    constexpr std::uint64_t HastaElSiguiente = 12 + 2 * 64 + 64;
    for (std::uint64_t p = t.siguienteCodigo(t.inicio()); p < t.fin(); p = t.siguienteCodigo(p + 3)) {
        const auto s = leerSecuencia(t, p);
        if (!s)
            continue;
        const std::uint64_t otro = t.siguienteCodigo(p + 12);
        const unsigned char *b = t.get(otro, 4);
        if (!b || otro > p + HastaElSiguiente || (b[3] != 0x00 && b[3] != 0xB2 && b[3] != 0xB5 && b[3] != 0xB8))
            continue;
        f.clase = Clase::VideoElemental;
        ponerSecuencia(f.video, *s);
        return true;
    }
    return false;
}

// The frames that chain from the one at `p`, each where the one before
// ends, as far as `t` holds them whole: how many, their bytes, and
// whether their bitrates differ.
struct Cadena
{
    std::uint64_t tramas = 0;
    std::uint64_t bytes = 0;
    std::uint64_t fin = 0;
    bool variable = false;
};

Cadena encadenar(const Tramo &t, std::uint64_t p, const Trama &primera, std::uint64_t libre, std::uint64_t finAudio)
{
    Cadena c;
    c.fin = p;
    while (const auto trama = leerTrama(t.get(p, 4))) {
        const std::uint64_t longitud = longitudDe(*trama, libre);
        if (!compatibles(primera, *trama) || longitud < 4 || p + longitud > std::min(t.fin(), finAudio))
            break;
        c.variable = c.variable || trama->kbits != primera.kbits;
        ++c.tramas;
        c.bytes += longitud;
        p += longitud;
        c.fin = p;
    }
    return c;
}

// The MP3 whose first frame is in `t` at or after `desde`: `t` holds the
// bytes from the first window on, or from the end of the tags when they
// outgrow it. The search goes over all of `t`: junk or silence before the
// first frame can be longer than the padding encoders leave.
bool mp3(const Tramo &t, std::uint64_t desde, const Tramo &final, std::uint64_t tamanyo, Formato &f)
{
    Audio &a = f.audio;
    const bool conFinal = final.fin() == tamanyo;
    const unsigned char *tag = conFinal && tamanyo - desde >= 128 + 4 ? final.get(tamanyo - 128, 3) : nullptr;
    const bool id3v1 = tag && std::memcmp(tag, "TAG", 3) == 0;
    const std::uint64_t finAudio = tamanyo - (id3v1 ? 128 : 0);
    const auto primera = buscarPrimeraTrama(t, desde, finAudio, t.fin() > desde ? t.fin() - desde : 0);
    if (!primera)
        return false;

    f.clase = Clase::Mp3;
    a.id3v1 = id3v1;
    Trama trama = primera->trama;
    a.inicioAudio = primera->posicion;
    const auto vbr = leerCabeceraVbr(t, *primera);
    a.cabeceraVbr = vbr.has_value();
    a.tramas = vbr ? vbr->tramas : 0;
    // The VBR header's frame carries no sound, and encoders write it with
    // a mode and a bitrate of its own (ffmpeg: stereo, and a higher
    // bitrate than a low one's): the first frame of sound tells them.
    const std::uint64_t primeraLongitud = a.cabeceraVbr ? longitudDe(trama, primera->libre) : 0;
    const std::uint64_t sonido = a.inicioAudio + primeraLongitud;
    if (a.cabeceraVbr) {
        if (const auto siguiente = leerTrama(t.get(sonido, 4)); siguiente && compatibles(trama, *siguiente))
            trama = *siguiente;
    }
    a.version = trama.version;
    a.capa = trama.capa;
    a.frecuenciaHz = trama.frecuenciaHz;
    a.canales = trama.canales;
    a.kbits = trama.kbits;

    const double bytes = double(finAudio - a.inicioAudio) - double(primeraLongitud);
    const double porTrama = double(trama.muestras) / trama.frecuenciaHz;
    if (a.tramas != 0 && vbr->bytes > primeraLongitud) {
        // A header written for fewer bytes than the file has (MP3s joined
        // end to end, this program's own work) or more (a file cut short)
        // counts another file's frames: the rest is taken at its average
        // bitrate. Tags at the end (APE, Lyrics3) fit in the slack.
        const double escritos = double(vbr->bytes) - double(primeraLongitud);
        f.duracion = a.tramas * porTrama;
        if (std::abs(bytes - escritos) > escritos / 16 + 4096) {
            f.duracion *= bytes / escritos;
            f.duracionEstimada = true;
        }
        return true;
    }
    if (a.tramas != 0) {
        f.duracion = a.tramas * porTrama;
        return true;
    }
    f.duracionEstimada = true;
    if (trama.kbits == 0) {
        f.duracion = bytes / double(primera->libre) * porTrama;
        return true;
    }
    // No count: the frames the windows hold, walked at the start and at
    // the end, give the average bitrate when it varies (VBR with no
    // header); with one bitrate throughout, that bitrate.
    Cadena vistas = encadenar(t, sonido, trama, 0, finAudio);
    if (final.inicio() >= vistas.fin && final.fin() == tamanyo) {
        if (const auto ultima = buscarPrimeraTrama(final, final.inicio(), finAudio, final.longitud());
            ultima && compatibles(trama, ultima->trama)) {
            const Cadena alFinal = encadenar(final, ultima->posicion, trama, 0, finAudio);
            vistas.tramas += alFinal.tramas;
            vistas.bytes += alFinal.bytes;
            vistas.variable = vistas.variable || alFinal.variable || ultima->trama.kbits != trama.kbits;
        }
    }
    if (vistas.variable && vistas.tramas != 0)
        f.duracion = bytes / (double(vistas.bytes) / double(vistas.tramas)) * porTrama;
    else
        f.duracion = bytes * 8 / (trama.kbits * 1000.0);
    return true;
}

// A WAV whose sound is MPEG audio (format 0x55, layer III, or 0x50,
// layers I and II): the frames follow its header. Joined after an MP3,
// ffmpeg, GStreamer and mpg123 play on through it, as through any junk
// between frames.
bool wavDeMpeg(const Tramo &t)
{
    const unsigned char *b = t.get(0, 12);
    if (!b || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return false;
    // The chunks in order; the format is in "fmt ".
    std::uint64_t p = 12;
    for (int i = 0; i < 16; ++i) {
        const unsigned char *c = t.get(p, 10);
        if (!c)
            return false;
        const std::uint32_t longitud = std::uint32_t(c[4]) | std::uint32_t(c[5]) << 8 | std::uint32_t(c[6]) << 16
            | std::uint32_t(c[7]) << 24;
        if (std::memcmp(c, "fmt ", 4) == 0) {
            const int formato = c[8] | c[9] << 8;
            return formato == 0x55 || formato == 0x50;
        }
        p += 8 + std::uint64_t(longitud) + (longitud & 1);
    }
    return false;
}

// Containers that carry MPEG audio or video among other things, told by
// their first bytes as file(1) tells them: an AVI or a WAV of MP3 frames
// is no MP3, and joined end to end would not play on. RIFF (AVI, WAV),
// MP4 and QuickTime ("ftyp" after the box size), Matroska and WebM, Ogg,
// FLAC, FLV, ASF (WMA, WMV). A WAV of MPEG audio is the exception.
bool otroContenedor(const Tramo &t)
{
    const unsigned char *b = t.get(0, 8);
    if (!b)
        return false;
    if (wavDeMpeg(t))
        return false;
    static constexpr std::array<const char *, 6> Firmas = {"RIFF", "\x1A\x45\xDF\xA3", "OggS", "fLaC", "FLV\x01",
                                                           "\x30\x26\xB2\x75"};
    for (const char *firma : Firmas) {
        if (std::memcmp(b, firma, 4) == 0)
            return true;
    }
    return std::memcmp(b + 4, "ftyp", 4) == 0;
}

// Nothing found in bytes that were all there: not MPEG. A file that gave
// fewer than it should have may have been cut while read.
Formato noMpeg(const Tramo &inicio, std::uint64_t pedidos)
{
    Formato f;
    f.clase = inicio.longitud() == pedidos ? Clase::NoMpeg : Clase::Desconocida;
    return f;
}

// The bytes from `desde` on that the windows can hold: the first window's
// from there, and, when the file goes on past it, the next window's bytes
// joined to them (read at `desde` when the tags end past the first
// window). Empty when that window gave nothing.
Tramo seguido(Lector &lector, const Tramo &inicio, std::uint64_t desde)
{
    if (desde >= inicio.fin())
        return lector.leer(desde, VentanaSeguida);
    const std::size_t n = static_cast<std::size_t>(inicio.fin() - desde);
    const unsigned char *b = inicio.get(desde, n);
    std::vector<unsigned char> bytes(b, b + n);
    const Tramo mas = lector.leer(inicio.fin(), VentanaSeguida);
    if (mas.longitud() == 0)
        return {};
    const unsigned char *c = mas.get(mas.inicio(), mas.longitud());
    bytes.insert(bytes.end(), c, c + mas.longitud());
    return Tramo(std::move(bytes), desde);
}

} // namespace

Formato leerFormato(Fuente &fuente)
{
    Formato f;
    const std::uint64_t tamanyo = fuente.tamanyo();
    Lector lector(fuente, 0, tamanyo, MaximoLeido);
    if (tamanyo == 0) {
        f.clase = Clase::Vacia;
        return f;
    }
    // No file is that big: positions near 2^64 would wrap in the sums.
    if (tamanyo > MayorTamanyo)
        return f;
    // A file that fits in what may be read is read whole, once; a bigger
    // one in windows that never overlap.
    const std::size_t primeros = tamanyo <= MaximoLeido ? std::size_t(tamanyo) : VentanaInicial;
    const Tramo inicio = lector.leer(0, primeros);
    if (inicio.longitud() == 0)
        return f;
    const Tramo final = inicio.fin() == tamanyo ? inicio : lector.leer(tamanyo - std::min<std::uint64_t>(tamanyo, VentanaFinal), VentanaFinal);

    if (otroContenedor(inicio))
        return noMpeg(inicio, primeros);
    if (const auto paquete = flujoDeTransporte(inicio)) {
        f.clase = Clase::FlujoDeTransporte;
        f.paqueteTs = *paquete;
        return f;
    }
    if (flujoDePrograma(inicio, final, tamanyo, f) || videoElemental(inicio, f))
        return f;

    // Some taggers add a tag before the one already there.
    std::uint64_t desde = 0;
    bool id3v2 = false;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t etiqueta = etiquetaId3v2(inicio.get(desde, 10));
        if (etiqueta == 0)
            break;
        id3v2 = true;
        desde += etiqueta;
    }
    if (desde >= tamanyo)
        return noMpeg(inicio, primeros); // a tag and nothing after it
    f.audio.id3v2 = id3v2;
    f.audio.enWav = wavDeMpeg(inicio);
    if (mp3(inicio, desde, final, tamanyo, f))
        return f;
    if (inicio.fin() < tamanyo) {
        // The first window showed nothing whole: the next one, joined to it.
        const Tramo mas = seguido(lector, inicio, desde);
        if (mas.longitud() == 0)
            return Formato{};
        if ((desde == 0 && videoElemental(mas, f)) || mp3(mas, desde, final, tamanyo, f))
            return f;
    }
    return noMpeg(inicio, primeros);
}

Diferencia diferencia(const Formato &antes, const Formato &despues)
{
    const auto desconocida = [](Clase c) { return c == Clase::Desconocida || c == Clase::Vacia; };
    if (desconocida(antes.clase) || desconocida(despues.clase))
        return Diferencia::Ninguna;
    if (antes.clase == Clase::NoMpeg || despues.clase == Clase::NoMpeg)
        return Diferencia::NoEsMpeg;
    if ((antes.clase == Clase::Mp3) != (despues.clase == Clase::Mp3))
        return Diferencia::Mp3YVideo;
    if (antes.clase == Clase::Mp3) {
        // A decoder for layer III decodes layer II as well, so the players
        // that pick one by the first frame play on after a layer III part;
        // GStreamer's pick for layer II stops at layer III.
        const int capaA = antes.audio.capa;
        const int capaB = despues.audio.capa;
        return capaA != capaB && capaA != 3 ? Diferencia::Capa : Diferencia::Ninguna;
    }
    if (antes.clase != despues.clase)
        return Diferencia::Contenedor;
    if (antes.clase == Clase::FlujoDeTransporte)
        return antes.paqueteTs != despues.paqueteTs ? Diferencia::PaqueteTs : Diferencia::Ninguna;
    if (antes.clase != Clase::FlujoDePrograma)
        return Diferencia::Ninguna;
    // Players follow the sound stream they found first: another codec is
    // another stream, and one that turns up only after a part without
    // sound is found by some and not by others. Another rate or channel
    // count in the same stream plays on.
    const CodecDeSonido sonidoA = antes.video.sonido.codec;
    const CodecDeSonido sonidoB = despues.video.sonido.codec;
    if (sonidoA == CodecDeSonido::Ninguno)
        return sonidoB == CodecDeSonido::Ninguno ? Diferencia::Ninguna : Diferencia::SonidoSoloDespues;
    if (sonidoB != CodecDeSonido::Ninguno && sonidoA != sonidoB)
        return Diferencia::CodecDeSonido;
    return Diferencia::Ninguna;
}

bool terminaTrasLaPrimera(const Formato &primera)
{
    return primera.clase == Clase::Mp3 && primera.audio.enWav;
}

} // namespace medios
