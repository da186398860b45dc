// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer's entry for the clock shift of program streams (scripts/fuzz
// builds and runs it). Any bytes are a part: measured by medirReloj within
// its budget, and shifted by an amount taken from the bytes themselves,
// whole and in blocks of a size they give too. The changes must be the
// same either way, in order, inside the part and never further back than
// promised; shifted back, the part must be as it was. A read past the
// bytes or undefined behaviour aborts too.

#include "Fuzz.h"
#include "medios/RelojDePrograma.h"

#include <cstring>
#include <vector>

namespace {

using fuzz::exigir;

constexpr std::int64_t Vuelta33 = std::int64_t(1) << 33;

std::vector<medios::CambioDeByte> desplazar(const unsigned char *datos, std::size_t n, std::int64_t desplazamiento,
                                            std::size_t bloque)
{
    medios::DesplazadorDeReloj desplazador(desplazamiento);
    std::vector<medios::CambioDeByte> cambios;
    for (std::size_t desde = 0; desde < n; desde += bloque) {
        const std::size_t antes = cambios.size();
        desplazador.procesar(datos + desde, std::min(bloque, n - desde), cambios);
        for (std::size_t i = antes; i < cambios.size(); ++i)
            exigir(cambios[i].posicion + medios::DesplazadorDeReloj::RetrasoMaximo >= desde);
    }
    for (std::size_t i = 0; i < cambios.size(); ++i) {
        exigir(cambios[i].posicion < n);
        exigir(i == 0 || cambios[i].posicion > cambios[i - 1].posicion);
    }
    return cambios;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *datos, std::size_t n)
{
    medios::FuenteEnMemoria fuente(datos, n);
    const medios::RelojDeParte reloj = medios::medirReloj(fuente);
    exigir(fuente.bytesPedidos() <= medios::MaximoLeidoDelReloj);
    exigir(reloj.inicio >= 0 && reloj.inicio < Vuelta33 && reloj.fin >= 0 && reloj.fin < Vuelta33);
    const std::int64_t tras = medios::desplazamientoTras(reloj, 12345, reloj);
    exigir(tras >= 0 && tras < Vuelta33);

    // The shift and the block size from the last bytes: the stream's own
    // bytes stay where its headers are.
    std::int64_t desplazamiento = 270982;
    std::size_t bloque = 10001;
    if (n >= 6) {
        desplazamiento = 0;
        for (std::size_t i = n - 5; i < n; ++i)
            desplazamiento = desplazamiento << 8 | datos[i];
        bloque = 1 + datos[n - 6] % 97;
    }
    const auto entero = desplazar(datos, n, desplazamiento, n == 0 ? 1 : n);
    const auto porBloques = desplazar(datos, n, desplazamiento, bloque);
    exigir(entero.size() == porBloques.size());
    for (std::size_t i = 0; i < entero.size(); ++i)
        exigir(entero[i].posicion == porBloques[i].posicion && entero[i].valor == porBloques[i].valor);

    std::vector<unsigned char> desplazados(datos, datos + n);
    for (const auto &c : entero)
        desplazados[c.posicion] = c.valor;
    const auto vuelta = desplazar(desplazados.data(), n, Vuelta33 - (desplazamiento % Vuelta33), 13);
    for (const auto &c : vuelta)
        desplazados[c.posicion] = c.valor;
    exigir(n == 0 || std::memcmp(desplazados.data(), datos, n) == 0);
    return 0;
}
