// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer's entry for the duration fix of joined MP3s (scripts/fuzz
// builds and runs it). The first byte says how many parts (1 to 8), the
// next 4 bytes each where one of the others starts, big-endian; the rest
// is the joined file, read three ways: as it is; as both ends of a file of
// over 4 GiB, zeros between, a part starting at the second copy too; and
// as a file that says it is a megabyte longer than the bytes it gives. A
// read past the bytes, undefined behaviour, a budget overrun, or a change
// that is not a few bytes of one frame aborts.

#include "Fuzz.h"
#include "medios/DuracionMp3.h"

#include <cmath>

namespace {

using fuzz::exigir;
using fuzz::FuenteDeFuzz;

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
