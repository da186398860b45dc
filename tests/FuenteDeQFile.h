// SPDX-License-Identifier: GPL-3.0-or-later
// A real file read through its windows, as the program reads one, for the
// media tests that check the readers on real clips.
#pragma once

#include "medios/Cabeceras.h"

#include <QFile>

class FuenteDeQFile : public medios::Fuente
{
public:
    explicit FuenteDeQFile(QFile &archivo)
        : archivo_(archivo)
    {
    }
    std::uint64_t tamanyo() const override { return std::uint64_t(archivo_.size()); }
    std::size_t leer(std::uint64_t posicion, unsigned char *destino, std::size_t cuantos) override
    {
        if (!archivo_.seek(qint64(posicion)))
            return 0;
        const qint64 leidos = archivo_.read(reinterpret_cast<char *>(destino), qint64(cuantos));
        return leidos > 0 ? std::size_t(leidos) : 0;
    }

private:
    QFile &archivo_;
};
