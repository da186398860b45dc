// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer's entry for the stream-header reader (scripts/fuzz builds and
// runs it). Any bytes are read as a file three ways: as they are; as both
// ends of a file of over 4 GiB, zeros between; and as a file that says it
// is a megabyte longer than the bytes it gives. Each result is compared
// with itself and with an MPEG-1 program stream's. A read past the bytes,
// undefined behaviour, a budget overrun or a figure with no sense aborts.

#include "medios/Cabeceras.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// `datos` at the start of a file of `tamanyo` bytes, and at its end too
// when `aLosDosLados`; zeros between. Without it, nothing past the bytes
// can be read: a file that shrank.
class FuenteDeFuzz : public medios::Fuente
{
public:
    FuenteDeFuzz(const unsigned char *datos, std::size_t n, std::uint64_t tamanyo, bool aLosDosLados)
        : datos_(datos)
        , n_(n)
        , tamanyo_(tamanyo)
        , aLosDosLados_(aLosDosLados)
    {
    }
    std::uint64_t tamanyo() const override { return tamanyo_; }
    std::size_t leer(std::uint64_t posicion, unsigned char *destino, std::size_t cuantos) override
    {
        pedidos_ += cuantos;
        std::uint64_t fin = std::min<std::uint64_t>(tamanyo_, posicion + cuantos);
        if (!aLosDosLados_)
            fin = std::min<std::uint64_t>(fin, n_);
        if (fin <= posicion)
            return 0;
        // By ranges, not byte by byte: the fuzzer's own counting makes
        // every comparison here cost.
        const std::uint64_t copia = tamanyo_ - n_;
        const auto tramo = [&](std::uint64_t desde, std::uint64_t hasta, const unsigned char *origen) {
            desde = std::max(desde, posicion);
            hasta = std::min(hasta, fin);
            if (desde >= hasta)
                return;
            if (origen)
                std::memcpy(destino + (desde - posicion), origen, hasta - desde);
            else
                std::memset(destino + (desde - posicion), 0, hasta - desde);
        };
        tramo(0, n_, datos_ + std::min<std::uint64_t>(posicion, n_));
        if (aLosDosLados_) {
            tramo(n_, copia, nullptr);
            tramo(copia, tamanyo_, datos_ + (std::max(posicion, copia) - copia));
        }
        return std::size_t(fin - posicion);
    }
    std::uint64_t pedidos_ = 0;

private:
    const unsigned char *datos_;
    std::size_t n_;
    std::uint64_t tamanyo_;
    bool aLosDosLados_;
};

void exigir(bool condicion)
{
    if (!condicion)
        std::abort();
}

void comprobar(const medios::Formato &f)
{
    using medios::Clase;
    exigir(std::isfinite(f.duracion) && (f.duracion >= 0 || f.duracion == -1));
    if (f.clase == Clase::Mp3) {
        exigir(f.audio.capa >= 1 && f.audio.capa <= 3);
        exigir(f.audio.frecuenciaHz >= 8000 && f.audio.frecuenciaHz <= 48000);
        exigir(f.duracion >= 0);
    }
    if (f.clase == Clase::FlujoDePrograma || f.clase == Clase::VideoElemental)
        exigir(f.video.imagenesPorSegundo >= 0 && f.video.imagenesPorSegundo <= 60 * 4);

    static const medios::Formato vcd = [] {
        medios::Formato v;
        v.clase = Clase::FlujoDePrograma;
        v.video.mpegDelContenedor = 1;
        v.video.mpeg = 1;
        v.video.ancho = 352;
        v.video.alto = 288;
        v.video.codigoDeFrecuencia = 3;
        v.video.imagenesPorSegundo = 25;
        return v;
    }();
    // A file is never kept from playing on after itself, unless it is no MPEG.
    const medios::Diferencia consigo = medios::diferencia(f, f);
    exigir(consigo == (f.clase == Clase::NoMpeg ? medios::Diferencia::NoEsMpeg : medios::Diferencia::Ninguna));
    (void)medios::diferencia(f, vcd);
    (void)medios::diferencia(vcd, f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *datos, std::size_t n)
{
    medios::FuenteEnMemoria enMemoria(datos, n);
    comprobar(medios::leerFormato(enMemoria));
    exigir(enMemoria.bytesPedidos() <= medios::MaximoLeido);

    FuenteDeFuzz dispersa(datos, n, (std::uint64_t(1) << 32) + 2 * n + 3, true);
    comprobar(medios::leerFormato(dispersa));
    exigir(dispersa.pedidos_ <= medios::MaximoLeido);

    FuenteDeFuzz encogida(datos, n, n + (1u << 20), false);
    comprobar(medios::leerFormato(encogida));
    exigir(encogida.pedidos_ <= medios::MaximoLeido);
    return 0;
}
