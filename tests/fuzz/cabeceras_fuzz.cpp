// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer's entry for the stream-header reader (scripts/fuzz builds and
// runs it). Any bytes are read as a file three ways: as they are; as both
// ends of a file of over 4 GiB, zeros between; and as a file that says it
// is a megabyte longer than the bytes it gives. Each result is compared
// with itself and with an MPEG-1 program stream's. A read past the bytes,
// undefined behaviour, a budget overrun, a byte of a small file asked for
// twice or a figure with no sense aborts.

#include "Fuzz.h"
#include "medios/Cabeceras.h"

#include <cmath>

namespace {

using fuzz::exigir;
using fuzz::FuenteDeFuzz;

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
    if (f.clase == Clase::FlujoDeTransporte)
        exigir(f.paqueteTs == 188 || f.paqueteTs == 192 || f.paqueteTs == 204);
    const medios::Sonido &sonido = f.video.sonido;
    exigir(sonido.canales >= 0 && sonido.canales <= 8);
    exigir(sonido.frecuenciaHz == 0 || (sonido.frecuenciaHz >= 8000 && sonido.frecuenciaHz <= 96000));
    exigir(sonido.capa >= 0 && sonido.capa <= 3);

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
    // A file that fits in the reading is asked for once, each byte.
    exigir(n > medios::MaximoLeido || enMemoria.bytesPedidos() == n);

    FuenteDeFuzz dispersa(datos, n, (std::uint64_t(1) << 32) + 2 * n + 3, true);
    comprobar(medios::leerFormato(dispersa));
    exigir(dispersa.pedidos_ <= medios::MaximoLeido);

    FuenteDeFuzz encogida(datos, n, n + (1u << 20), false);
    comprobar(medios::leerFormato(encogida));
    exigir(encogida.pedidos_ <= medios::MaximoLeido);
    return 0;
}
