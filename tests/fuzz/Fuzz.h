// SPDX-License-Identifier: GPL-3.0-or-later
// What the libFuzzer entries in this folder share: the check that aborts,
// which libFuzzer reports as a finding, and a source that shows the same
// bytes as a file of another size.
#pragma once

#include "medios/Cabeceras.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fuzz {

inline void exigir(bool condicion)
{
    if (!condicion)
        std::abort();
}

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

} // namespace fuzz
