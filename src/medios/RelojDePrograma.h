// SPDX-License-Identifier: GPL-3.0-or-later
// The clock of program streams joined end to end: each part's clock starts
// again where it was made, and players then measure only the first part.
// With "Corregir duración" on, the join shifts every SCR, PTS, DTS and ESCR
// of the later parts, in place, so that their clock runs on from the end of
// the part before: no byte is added, removed or moved.
//
// Plain C++ over bytes, as Cabeceras: the parts are hostile input, read in
// bounded windows, every length field checked before it is followed.
#pragma once

#include "medios/Cabeceras.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace medios {

// What a part's first and last windows (bounded reads, as Cabeceras does) show of its clock, in 90 kHz ticks as read.
struct RelojDeParte
{
    bool conReloj = false; // a program stream whose stamps were found
    std::int64_t inicio = 0; // the earliest PTS in the first window
    std::int64_t fin = 0; // the latest PTS in the last window plus that frame's length, modulo 2^33
    bool saltaEnVentanas = false; // the windows already show a clock that jumps
    bool navegacionDvd = false; // private stream 2 navigation packs seen
};
[[nodiscard]] RelojDeParte medirReloj(Fuente &parte);
// The most medirReloj asks a part for: leerFormato's windows, and two of its own.
constexpr std::uint64_t MaximoLeidoDelReloj = MaximoLeido + 2 * 32 * 1024;

// The shift that makes `siguiente` run on from `anterior`'s end, given the
// shift already applied to `anterior` (0 for the first part); modulo 2^33.
// The first presentation of `siguiente` comes as the last frame of
// `anterior` ends. 0 when either has no clock.
[[nodiscard]] std::int64_t desplazamientoTras(const RelojDeParte &anterior, std::int64_t desplazamientoAnterior,
                                              const RelojDeParte &siguiente);

// The bit layouts a 33-bit stamp is written in.
enum class Disposicion {
    Cinco, // 5 bytes: PTS, DTS, MPEG-1 pack SCR ('001x' or '0010' first, three marker bits)
    Seis, // 6 bytes: MPEG-2 pack SCR and ESCR (base, then a 9-bit extension; four marker bits)
};
[[nodiscard]] constexpr std::size_t bytesDe(Disposicion d) { return d == Disposicion::Cinco ? 5 : 6; }
// The stamp's 33-bit base at `b`, or nothing when a marker bit is 0.
// The prefix bits before it are the caller's to check.
[[nodiscard]] std::optional<std::int64_t> leerMarca(const unsigned char *b, Disposicion d);
// Writes `base` (taken modulo 2^33) over the stamp at `b`: the prefix
// bits, the marker bits and an SCR's extension are kept as they are.
void escribirMarca(unsigned char *b, Disposicion d, std::int64_t base);

struct CambioDeByte
{
    std::uint64_t posicion; // within the part
    unsigned char valor;
};

// Shifts the stamps of one part as its bytes go by, in order, in blocks of
// any size. A header is checked whole (marker bits, lengths) before any of
// its stamps is changed, so a change can refer to a byte of an earlier
// block: never more than RetrasoMaximo bytes before the block given. A
// caller that writes each block as it comes keeps that many back.
class DesplazadorDeReloj
{
public:
    explicit DesplazadorDeReloj(std::int64_t desplazamiento);
    void procesar(const unsigned char *datos, std::size_t n, std::vector<CambioDeByte> &cambios);
    // The clock jumped inside the part: an SCR went back, or forward by more than the standard's 0.7 s between packs.
    [[nodiscard]] bool relojSalta() const { return salta_; }

    // The longest header read before its stamps are changed: an MPEG-1 PES
    // with 16 stuffing bytes, a buffer size and a PTS and DTS.
    static constexpr std::size_t RetrasoMaximo = 6 + 16 + 2 + 10;

    // What each well-formed header showed: for medirReloj.
    struct Marca
    {
        unsigned char flujo; // 0xBA for a pack's SCR
        std::int64_t valor; // as read, before the shift
        std::uint64_t carga; // where the PES's payload starts; 0 for an SCR
        std::uint64_t finDelPaquete;
    };
    void anotarMarcas(std::vector<Marca> *marcas) { marcas_ = marcas; }
    // A private stream 2 packet (DVD navigation) went by.
    [[nodiscard]] bool navegacionVista() const { return navegacion_; }

private:
    // Buscando: away from the chain of lengths, where only a pack is
    // trusted to start it again. Siguiente: where the last packet ended.
    enum class Estado { Buscando, Siguiente, Cabecera, Saltando };
    void byte(unsigned char b, std::vector<CambioDeByte> &cambios);
    void cabeceraLista(std::vector<CambioDeByte> &cambios);
    void resincronizar(std::vector<CambioDeByte> &cambios);

    std::int64_t desplazamiento_;
    Estado estado_ = Estado::Buscando;
    std::uint64_t posicion_ = 0; // of the next byte
    std::uint32_t ultimos_ = 0xFFFFFFFF; // the last four bytes, while searching
    int ceros_ = 0; // zero bytes in a row between packets
    std::array<unsigned char, 40> cabecera_{};
    std::size_t enCabecera_ = 0;
    std::uint64_t inicioCabecera_ = 0;
    std::uint64_t saltar_ = 0;
    std::optional<std::int64_t> ultimoScr_;
    bool salta_ = false;
    bool navegacion_ = false;
    std::vector<Marca> *marcas_ = nullptr;
};

} // namespace medios
