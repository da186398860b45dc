// SPDX-License-Identifier: GPL-3.0-or-later
#include "medios/RelojDePrograma.h"

#include "medios/RelojMpeg.h"

#include <algorithm>

namespace medios {

namespace {

using namespace interno;

// The standard allows at most 0.7 s between the SCRs of two packs.
constexpr std::int64_t MayorSaltoDeScr = 63000;

// The windows medirReloj walks, besides what leerFormato reads.
constexpr std::size_t Ventana = 32 * 1024;
static_assert(MaximoLeido + 2 * Ventana <= MaximoLeidoDelReloj);

// Streams whose packets have no PES header after their length: system
// header, program stream map, padding, private stream 2 (DVD navigation),
// ECM, EMM, DSM-CC, H.222.1 type E, directory.
bool sinCabeceraPes(unsigned char flujo)
{
    switch (flujo) {
    case 0xBB: case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xF2: case 0xF8: case 0xFF:
        return true;
    default:
        return false;
    }
}

struct MarcaEn
{
    std::size_t desde; // from the start code
    Disposicion disposicion;
};

// What the header at the start of `b` (its start code first) is, from its
// first `n` bytes: not enough yet (and how many are), not a header to
// trust, or one whose every length and marker bit checks, with its stamps.
struct Analisis
{
    enum { Falta, Malo, Bueno } tipo = Malo;
    std::size_t faltan = 0; // Falta: the bytes needed to go on
    std::uint64_t longitud = 0; // Bueno: the whole packet, payload included
    std::uint64_t carga = 0; // Bueno: where a PES's payload starts
    std::array<MarcaEn, 3> marcas{};
    int cuantas = 0;
};

Analisis falta(std::size_t n)
{
    Analisis a;
    a.tipo = Analisis::Falta;
    a.faltan = n;
    return a;
}

Analisis bueno(std::uint64_t longitud)
{
    Analisis a;
    a.tipo = Analisis::Bueno;
    a.longitud = longitud;
    return a;
}

bool marcaValida(const unsigned char *b, Disposicion d, int prefijo)
{
    // A PTS's or DTS's first four bits say which it is; an SCR's and an
    // ESCR's the pack or the flags already said.
    if (prefijo >= 0 && (b[0] >> 4) != prefijo)
        return false;
    return leerMarca(b, d).has_value();
}

Analisis analizar(const unsigned char *b, std::size_t n)
{
    const unsigned char codigo = b[3];
    if (codigo == 0xBA) {
        if (n < 5)
            return falta(5);
        if ((b[4] & 0xF0) == 0x20) {
            if (n < 12)
                return falta(12);
            if (!marcadores(b, {{9, 0x80}, {11, 0x01}}) || !marcaValida(b + 4, Disposicion::Cinco, -1))
                return {};
            Analisis a = bueno(12);
            a.marcas[a.cuantas++] = {4, Disposicion::Cinco};
            return a;
        }
        if ((b[4] & 0xC0) == 0x40) {
            if (n < 14)
                return falta(14);
            // The extension counts 300 ticks of 27 MHz to the base's one.
            const int extension = (b[8] & 0x03) << 7 | b[9] >> 1;
            if (!marcadores(b, {{12, 0x03}}) || !marcaValida(b + 4, Disposicion::Seis, -1) || extension >= 300)
                return {};
            const std::size_t longitud = 14 + (b[13] & 0x07);
            if (n < longitud)
                return falta(longitud);
            for (std::size_t i = 14; i < longitud; ++i) {
                if (b[i] != 0xFF)
                    return {};
            }
            Analisis a = bueno(longitud);
            a.marcas[a.cuantas++] = {4, Disposicion::Seis};
            return a;
        }
        return {};
    }
    if (codigo == 0xB9)
        return bueno(4); // program end: another part may follow
    if (codigo < 0xBB)
        return {};
    if (n < 6)
        return falta(6);
    const std::uint64_t longitud = 6 + (std::uint64_t(b[4]) << 8 | b[5]);
    if (sinCabeceraPes(codigo))
        return bueno(longitud);
    // Every byte the header is read to lies inside the packet.
    const auto hasta = [&](std::size_t k) { return k <= longitud; };
    if (!hasta(7))
        return {};
    if (n < 7)
        return falta(7);
    Analisis a = bueno(longitud);
    if ((b[6] & 0xC0) == 0x80) {
        // MPEG-2: flags, the header's length, then PTS, DTS, ESCR in order.
        if (n < 9)
            return hasta(9) ? falta(9) : Analisis{};
        const int ptsDts = b[7] >> 6;
        const bool escr = (b[7] & 0x20) != 0;
        if (ptsDts == 1)
            return {};
        const std::size_t marcas = (ptsDts == 2 ? 5 : ptsDts == 3 ? 10 : 0) + (escr ? 6 : 0);
        if (marcas > b[8] || !hasta(9 + std::size_t(b[8])))
            return {};
        if (n < 9 + marcas)
            return falta(9 + marcas);
        std::size_t en = 9;
        if (ptsDts >= 2) {
            if (!marcaValida(b + en, Disposicion::Cinco, ptsDts == 2 ? 2 : 3))
                return {};
            a.marcas[a.cuantas++] = {en, Disposicion::Cinco};
            en += 5;
        }
        if (ptsDts == 3) {
            if (!marcaValida(b + en, Disposicion::Cinco, 1))
                return {};
            a.marcas[a.cuantas++] = {en, Disposicion::Cinco};
            en += 5;
        }
        if (escr) {
            if (!marcaValida(b + en, Disposicion::Seis, -1))
                return {};
            a.marcas[a.cuantas++] = {en, Disposicion::Seis};
        }
        a.carga = 9 + std::uint64_t(b[8]);
        return a;
    }
    // MPEG-1: up to 16 stuffing bytes, a buffer size, then '0010' PTS,
    // '0011' PTS and DTS, or 0x0F for none.
    std::size_t en = 6;
    while (b[en] == 0xFF) {
        if (en == 6 + 16)
            return {};
        ++en;
        if (!hasta(en + 1))
            return {};
        if (n < en + 1)
            return falta(en + 1);
    }
    if ((b[en] & 0xC0) == 0x40) {
        en += 2;
        if (!hasta(en + 1))
            return {};
        if (n < en + 1)
            return falta(en + 1);
    }
    if (b[en] == 0x0F) {
        a.carga = en + 1;
        return a;
    }
    const int prefijo = b[en] >> 4;
    if (prefijo != 2 && prefijo != 3)
        return {};
    const std::size_t fin = en + (prefijo == 2 ? 5 : 10);
    if (!hasta(fin))
        return {};
    if (n < fin)
        return falta(fin);
    if (!marcaValida(b + en, Disposicion::Cinco, prefijo))
        return {};
    a.marcas[a.cuantas++] = {en, Disposicion::Cinco};
    if (prefijo == 3) {
        if (!marcaValida(b + en + 5, Disposicion::Cinco, 1))
            return {};
        a.marcas[a.cuantas++] = {en + 5, Disposicion::Cinco};
    }
    a.carga = fin;
    return a;
}

} // namespace

std::optional<std::int64_t> leerMarca(const unsigned char *b, Disposicion d)
{
    if (d == Disposicion::Cinco) {
        if ((b[0] & 0x01) == 0 || (b[2] & 0x01) == 0 || (b[4] & 0x01) == 0)
            return std::nullopt;
        return std::int64_t((b[0] >> 1) & 0x07) << 30 | std::int64_t(b[1]) << 22 | std::int64_t(b[2] >> 1) << 15
            | std::int64_t(b[3]) << 7 | (b[4] >> 1);
    }
    if ((b[0] & 0x04) == 0 || (b[2] & 0x04) == 0 || (b[4] & 0x04) == 0 || (b[5] & 0x01) == 0)
        return std::nullopt;
    return std::int64_t((b[0] >> 3) & 0x07) << 30 | std::int64_t(b[0] & 0x03) << 28 | std::int64_t(b[1]) << 20
        | std::int64_t(b[2] >> 3) << 15 | std::int64_t(b[2] & 0x03) << 13 | std::int64_t(b[3]) << 5 | (b[4] >> 3);
}

void escribirMarca(unsigned char *b, Disposicion d, std::int64_t base)
{
    const std::uint64_t v = std::uint64_t(modulo33(base));
    const auto bits = [v](int desde, int cuantos) { return static_cast<unsigned char>((v >> desde) & ((1u << cuantos) - 1)); };
    if (d == Disposicion::Cinco) {
        b[0] = static_cast<unsigned char>((b[0] & 0xF1) | bits(30, 3) << 1);
        b[1] = bits(22, 8);
        b[2] = static_cast<unsigned char>((b[2] & 0x01) | bits(15, 7) << 1);
        b[3] = bits(7, 8);
        b[4] = static_cast<unsigned char>((b[4] & 0x01) | bits(0, 7) << 1);
        return;
    }
    b[0] = static_cast<unsigned char>((b[0] & 0xC4) | bits(30, 3) << 3 | bits(28, 2));
    b[1] = bits(20, 8);
    b[2] = static_cast<unsigned char>((b[2] & 0x04) | bits(15, 5) << 3 | bits(13, 2));
    b[3] = bits(5, 8);
    b[4] = static_cast<unsigned char>((b[4] & 0x07) | bits(0, 5) << 3);
}

DesplazadorDeReloj::DesplazadorDeReloj(std::int64_t desplazamiento)
    : desplazamiento_(modulo33(desplazamiento))
{
}

void DesplazadorDeReloj::procesar(const unsigned char *datos, std::size_t n, std::vector<CambioDeByte> &cambios)
{
    std::size_t i = 0;
    while (i < n) {
        if (estado_ == Estado::Saltando) {
            // A payload goes by untouched, in one step.
            const std::size_t paso = static_cast<std::size_t>(std::min<std::uint64_t>(saltar_, n - i));
            i += paso;
            posicion_ += paso;
            saltar_ -= paso;
            if (saltar_ == 0) {
                estado_ = Estado::Siguiente;
                ceros_ = 0;
            }
            continue;
        }
        byte(datos[i++], cambios);
    }
}

void DesplazadorDeReloj::byte(unsigned char b, std::vector<CambioDeByte> &cambios)
{
    const std::uint64_t aqui = posicion_++;
    switch (estado_) {
    case Estado::Saltando:
        // procesar() skips a payload in one step; these are bytes taken
        // for a header that did not hold, gone over again.
        if (--saltar_ == 0) {
            estado_ = Estado::Siguiente;
            ceros_ = 0;
        }
        break;
    case Estado::Buscando:
        ultimos_ = ultimos_ << 8 | b;
        if (ultimos_ == 0x000001BA) {
            cabecera_ = {0x00, 0x00, 0x01, 0xBA};
            enCabecera_ = 4;
            inicioCabecera_ = aqui - 3;
            estado_ = Estado::Cabecera;
            cabeceraLista(cambios);
        }
        break;
    case Estado::Siguiente:
        // Zero bytes may come between packets (a VCD's sectors end in them).
        if (b == 0) {
            ceros_ = std::min(ceros_ + 1, 3);
        } else if (b == 1 && ceros_ >= 2) {
            cabecera_[0] = 0x00;
            cabecera_[1] = 0x00;
            cabecera_[2] = 0x01;
            enCabecera_ = 3;
            inicioCabecera_ = aqui - 2;
            estado_ = Estado::Cabecera;
        } else {
            // The chain broke: a length lied. Only a pack starts it again.
            estado_ = Estado::Buscando;
            ultimos_ = 0xFFFFFFFF;
            for (int k = 0; k < std::min(ceros_, 3); ++k)
                ultimos_ <<= 8;
            ultimos_ |= b;
        }
        break;
    case Estado::Cabecera:
        cabecera_[enCabecera_++] = b;
        cabeceraLista(cambios);
        break;
    }
}

// Called with each byte of a header: once it has as many as it asks for,
// it is trusted or not.
void DesplazadorDeReloj::cabeceraLista(std::vector<CambioDeByte> &cambios)
{
    if (enCabecera_ < 4)
        return;
    const Analisis a = analizar(cabecera_.data(), enCabecera_);
    if (a.tipo == Analisis::Falta) {
        if (a.faltan > cabecera_.size()) // cannot be: the longest header fits
            resincronizar(cambios);
        return;
    }
    if (a.tipo == Analisis::Malo) {
        resincronizar(cambios);
        return;
    }
    const unsigned char flujo = cabecera_[3];
    navegacion_ = navegacion_ || flujo == 0xBF;
    for (int k = 0; k < a.cuantas; ++k) {
        const MarcaEn &m = a.marcas[std::size_t(k)];
        unsigned char *marca = cabecera_.data() + m.desde;
        const std::int64_t valor = *leerMarca(marca, m.disposicion);
        const bool scr = flujo == 0xBA;
        if (scr) {
            if (ultimoScr_) {
                const std::int64_t paso = diferencia33(valor, *ultimoScr_);
                if (paso < 0 || paso > MayorSaltoDeScr)
                    salta_ = true;
            }
            ultimoScr_ = valor;
        }
        // Only the first stamp of a PES is its PTS; a DTS or ESCR is not kept.
        if (marcas_ && (scr || k == 0))
            marcas_->push_back({flujo, valor, scr ? 0 : inicioCabecera_ + a.carga, inicioCabecera_ + a.longitud});
        if (desplazamiento_ == 0)
            continue;
        std::array<unsigned char, 6> antes{};
        const std::size_t bytes = bytesDe(m.disposicion);
        std::copy(marca, marca + bytes, antes.begin());
        escribirMarca(marca, m.disposicion, valor + desplazamiento_);
        for (std::size_t j = 0; j < bytes; ++j) {
            if (marca[j] != antes[j])
                cambios.push_back({inicioCabecera_ + m.desde + j, marca[j]});
        }
    }
    saltar_ = a.longitud - enCabecera_;
    estado_ = saltar_ > 0 ? Estado::Saltando : Estado::Siguiente;
    ceros_ = 0;
}

// A header that does not hold: the search for a pack goes on from the byte
// after its start code, over the bytes already taken for it.
void DesplazadorDeReloj::resincronizar(std::vector<CambioDeByte> &cambios)
{
    const std::array<unsigned char, 40> tomados = cabecera_;
    const std::size_t n = enCabecera_;
    const std::uint64_t fin = posicion_;
    estado_ = Estado::Buscando;
    ultimos_ = 0xFFFFFFFF;
    enCabecera_ = 0;
    posicion_ = inicioCabecera_ + 1;
    for (std::size_t i = 1; i < n; ++i)
        byte(tomados[i], cambios);
    posicion_ = fin;
}

namespace {

// The samples of the first MPEG audio frame header in `b`, in 90 kHz ticks; 0 with none.
double duracionDeTramaMpeg(const unsigned char *b, std::size_t n)
{
    static constexpr int Frecuencias[] = {44100, 48000, 32000};
    for (std::size_t i = 0; i + 4 <= n; ++i) {
        if (b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0)
            continue;
        const int version = (b[i + 1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
        const int capa = (b[i + 1] >> 1) & 3; // 1: III, 2: II, 3: I
        const int frecuencia = (b[i + 2] >> 2) & 3;
        if (version == 1 || capa == 0 || (b[i + 2] >> 4) == 15 || frecuencia == 3)
            continue;
        const int hz = Frecuencias[frecuencia] / (version == 3 ? 1 : version == 2 ? 2 : 4);
        const int muestras = capa == 3 ? 384 : capa == 2 || version == 3 ? 1152 : 576;
        return muestras * Reloj90k / hz;
    }
    return 0;
}

// One window walked: the pack SCRs and PES stamps in it, found as the
// shifter finds them.
struct Vista
{
    std::vector<DesplazadorDeReloj::Marca> marcas;
    bool salta = false;
    bool navegacion = false;
    std::vector<unsigned char> bytes; // the positions above count from their start
};

Vista ver(Fuente &parte, std::uint64_t desde, std::size_t cuantos)
{
    Vista v;
    v.bytes.resize(cuantos);
    v.bytes.resize(std::min(cuantos, parte.leer(desde, v.bytes.data(), cuantos)));
    DesplazadorDeReloj recorrido(0);
    recorrido.anotarMarcas(&v.marcas);
    std::vector<CambioDeByte> ninguno;
    recorrido.procesar(v.bytes.data(), v.bytes.size(), ninguno);
    v.salta = recorrido.relojSalta();
    v.navegacion = recorrido.navegacionVista();
    return v;
}

} // namespace

RelojDeParte medirReloj(Fuente &parte)
{
    RelojDeParte r;
    const Formato formato = leerFormato(parte);
    if (formato.clase != Clase::FlujoDePrograma)
        return r;
    const std::uint64_t tamanyo = parte.tamanyo();
    const Vista primera = ver(parte, 0, static_cast<std::size_t>(std::min<std::uint64_t>(tamanyo, Ventana)));
    const std::uint64_t desdeFinal = tamanyo - std::min<std::uint64_t>(tamanyo, Ventana);
    const Vista ultima = desdeFinal == 0 ? primera : ver(parte, desdeFinal, static_cast<std::size_t>(tamanyo - desdeFinal));

    // How long a frame of each stream lasts after its stamp.
    const double video = formato.video.imagenesPorSegundo > 0 ? Reloj90k / formato.video.imagenesPorSegundo : 0;
    double audio = 0;
    for (const auto &m : primera.marcas) {
        if (m.flujo < 0xC0 || m.flujo > 0xDF)
            continue;
        const std::uint64_t desde = m.carga;
        const std::uint64_t hasta = std::min<std::uint64_t>(m.finDelPaquete, primera.bytes.size());
        if (desde < hasta) {
            audio = duracionDeTramaMpeg(primera.bytes.data() + desde, static_cast<std::size_t>(hasta - desde));
            break;
        }
    }
    const auto duracion = [&](const Vista &v, const DesplazadorDeReloj::Marca &m) {
        if (m.flujo >= 0xE0 && m.flujo <= 0xEF)
            return video;
        if (m.flujo >= 0xC0 && m.flujo <= 0xDF)
            return audio;
        if (m.flujo == 0xBD && m.carga < v.bytes.size()) {
            const unsigned char subflujo = v.bytes[static_cast<std::size_t>(m.carga)];
            return esSubflujoAc3(subflujo) ? DuracionAc3 : 0.0;
        }
        return 0.0;
    };

    std::optional<std::int64_t> referencia, primerScr, ultimoScr;
    std::int64_t antes = 0;
    for (const auto &m : primera.marcas) {
        if (m.flujo == 0xBA) {
            if (!primerScr)
                primerScr = m.valor;
        } else if (!referencia) {
            referencia = m.valor;
            antes = 0;
        } else {
            antes = std::min(antes, diferencia33(m.valor, *referencia));
        }
    }
    std::optional<std::int64_t> referenciaFinal;
    double despues = 0;
    for (const auto &m : ultima.marcas) {
        if (m.flujo == 0xBA) {
            ultimoScr = m.valor;
            continue;
        }
        if (!referenciaFinal)
            referenciaFinal = m.valor;
        despues = std::max(despues, double(diferencia33(m.valor, *referenciaFinal)) + duracion(ultima, m));
    }
    r.navegacionDvd = primera.navegacion || ultima.navegacion;
    r.saltaEnVentanas = primera.salta || ultima.salta
        || (primerScr && ultimoScr && diferencia33(*ultimoScr, *primerScr) < 0);
    if (!referencia || !referenciaFinal)
        return r;
    r.conReloj = true;
    r.inicio = modulo33(*referencia + antes);
    r.fin = modulo33(*referenciaFinal + std::int64_t(despues + 0.5));
    return r;
}

std::int64_t desplazamientoTras(const RelojDeParte &anterior, std::int64_t desplazamientoAnterior,
                                const RelojDeParte &siguiente)
{
    if (!anterior.conReloj || !siguiente.conReloj)
        return 0;
    return modulo33(anterior.fin + desplazamientoAnterior - siguiente.inicio);
}

} // namespace medios
