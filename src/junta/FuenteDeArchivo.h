// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medios/Cabeceras.h"
#include "plataforma/Archivos.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace junta {

// The header reader's bytes straight from a file, at the positions it asks
// for: the whole file, or only its first `hasta` bytes (what an existing
// destination held before the join).
class FuenteDeArchivo : public medios::Fuente
{
public:
    explicit FuenteDeArchivo(const plataforma::ArchivoDeLectura &archivo,
                             std::uint64_t hasta = std::numeric_limits<std::uint64_t>::max())
        : archivo_(archivo)
        , tamanyo_(std::min(std::uint64_t(archivo.tamanyo()), hasta))
    {
    }
    std::uint64_t tamanyo() const override { return tamanyo_; }
    std::size_t leer(std::uint64_t posicion, unsigned char *destino, std::size_t cuantos) override
    {
        if (posicion >= tamanyo_)
            return 0;
        const auto dentro = qint64(std::min<std::uint64_t>(cuantos, tamanyo_ - posicion));
        return std::size_t(archivo_.leerEn(qint64(posicion), reinterpret_cast<char *>(destino), dentro));
    }

private:
    const plataforma::ArchivoDeLectura &archivo_;
    std::uint64_t tamanyo_;
};

} // namespace junta
