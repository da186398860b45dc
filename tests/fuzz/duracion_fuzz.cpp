// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer's entry for the duration fix of joined MP3s (scripts/fuzz
// builds and runs it). The first byte says how many parts (1 to 8), the
// next 4 bytes each where one of the others starts, big-endian; the rest
// is the joined file, read three ways: as it is; as both ends of a file of
// over 4 GiB, zeros between, a part starting at the second copy too; and
// as a file that says it is a megabyte longer than the bytes it gives. A
// read past the bytes, undefined behaviour, a budget overrun, or a change
// that is not a few bytes of one frame aborts.

#include "medios/DuracionMp3.h"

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

void corregir(FuenteDeFuzz &fuente, const std::vector<std::uint64_t> &inicios)
{
    const medios::CorreccionMp3 c = medios::corregirDuracionMp3(fuente, inicios);
    exigir(fuente.pedidos_ <= (inicios.size() + 1) * medios::MaximoLeidoPorParte);
    if (c.resultado != medios::ResultadoMp3::Corregido) {
        exigir(c.cambios.empty());
        return;
    }
    exigir(std::isfinite(c.segundos) && c.segundos >= 0);
    exigir(c.tramas != 0xFFFFFFFFu);
    exigir(c.bytes <= fuente.tamanyo());
    // Runs in order, apart, all within one frame: the longest there is,
    // free format's, is 4096 bytes and its padding.
    for (std::size_t i = 0; i < c.cambios.size(); ++i) {
        const medios::CambioDeBytes &cambio = c.cambios[i];
        exigir(!cambio.bytes.empty());
        exigir(cambio.posicion + cambio.bytes.size() <= fuente.tamanyo());
        if (i > 0)
            exigir(cambio.posicion > c.cambios[i - 1].posicion + c.cambios[i - 1].bytes.size());
    }
    if (!c.cambios.empty()) {
        const medios::CambioDeBytes &ultimo = c.cambios.back();
        exigir(ultimo.posicion + ultimo.bytes.size() - c.cambios.front().posicion <= 4096 + 4);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *datos, std::size_t n)
{
    if (n < 1)
        return 0;
    const std::size_t partes = std::size_t(datos[0] % 8) + 1;
    std::vector<std::uint64_t> inicios{0};
    std::size_t p = 1;
    for (std::size_t i = 1; i < partes && p + 4 <= n; ++i, p += 4)
        inicios.push_back(std::uint64_t(datos[p]) << 24 | std::uint64_t(datos[p + 1]) << 16
                          | std::uint64_t(datos[p + 2]) << 8 | datos[p + 3]);
    datos += p;
    n -= p;

    FuenteDeFuzz enMemoria(datos, n, n, false);
    corregir(enMemoria, inicios);

    const std::uint64_t grande = (std::uint64_t(1) << 32) + 2 * n + 3;
    FuenteDeFuzz dispersa(datos, n, grande, true);
    std::vector<std::uint64_t> conLaCopia = inicios;
    conLaCopia.push_back(grande - n);
    corregir(dispersa, conLaCopia);

    FuenteDeFuzz encogida(datos, n, n + (1u << 20), false);
    corregir(encogida, inicios);
    return 0;
}
