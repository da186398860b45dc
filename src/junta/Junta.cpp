// SPDX-License-Identifier: GPL-3.0-or-later
#include "junta/Junta.h"

#include "junta/FuenteDeArchivo.h"
#include "medios/DuracionMp3.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

using plataforma::ArchivoBloques;
using plataforma::ErrorES;

namespace junta {

namespace {

// The clock of a file's first `hasta` bytes, as its first and last windows
// show it; none when it cannot be read.
medios::RelojDeParte relojDe(const QString &ruta, std::uint64_t hasta = std::numeric_limits<std::uint64_t>::max())
{
    const auto archivo = plataforma::ArchivoDeLectura::abrir(ruta);
    if (!archivo)
        return {};
    FuenteDeArchivo fuente(*archivo, hasta);
    return medios::medirReloj(fuente);
}

QString sinCorregir(const QString &origen, const QString &porque)
{
    return QStringLiteral("Duración sin corregir en %1: %2").arg(QFileInfo(origen).fileName(), porque);
}

const QString RelojQueSalta = QStringLiteral("su reloj salta dentro del archivo");

} // namespace

void rehusarDestinoEntreOrigenes(const QStringList &origenes, const QString &destino)
{
    for (const QString &origen : origenes) {
        if (plataforma::mismoArchivo(origen, destino))
            throw ErrorES::destinoEsOrigen(destino);
    }
}

void comprobarQueCabe(const QStringList &origenes, const QString &destino, qint64 bloque, bool corregirDuracion)
{
    const plataforma::CabidaDelDestino cabida = plataforma::cabidaDelDestino(destino);
    if (cabida.soloLectura)
        throw ErrorES::soloLectura(destino);
    qint64 anyadidos = 0;
    QList<qint64> longitudes;
    for (const QString &origen : origenes) {
        // A part that cannot be read counts for nothing: the join reports
        // it when it gets there.
        longitudes << std::max<qint64>(plataforma::longitudDe(origen), 0);
        anyadidos += longitudes.last();
    }
    // The limit first: no room made on the disk would lift it.
    const qint64 longitudFinal = cabida.longitud + anyadidos;
    if (cabida.mayorArchivo && longitudFinal > *cabida.mayorArchivo)
        throw ErrorES::demasiadoGrande(destino, longitudFinal, *cabida.mayorArchivo);
    if (!cabida.libre || anyadidos <= *cabida.libre)
        return;
    // Too much to write, unless the kernel shares the parts' blocks with
    // the destination: a shared part takes no room but for its last block,
    // which is written. Asked only now, a part at a time: each question
    // is a file made and a block copied, a round trip each on a share.
    qint64 ocupan = 0;
    qint64 posicion = cabida.longitud;
    for (qsizetype i = 0; i < origenes.size(); ++i) {
        const qint64 longitud = longitudes[i];
        const bool compartido = longitud > bloque && !corregirDuracion && cabida.comparteBloques
            && cabida.comparteBloques(origenes[i], posicion, bloque);
        ocupan += compartido ? bloque : longitud;
        posicion += longitud;
    }
    if (ocupan > *cabida.libre)
        throw ErrorES::sinEspacio(destino, ocupan, *cabida.libre);
}

Junta::Junta(const QString &destino, const Opciones &opciones)
    : ruta_(destino)
    , opciones_(opciones)
{
}

Junta::~Junta() = default;

// The destination as the first part finds it: created if its name is free;
// otherwise the file that holds the name keeps its bytes, and the join
// appends after them.
ArchivoBloques Junta::alcanzar()
{
    std::optional<ArchivoBloques> salida;
    // The name may be freed between the create that finds it taken and the
    // open: then it is free to create again. Another program that keeps
    // making and removing the file is given up on after a few turns.
    constexpr int Intentos = 3;
    for (int intento = 1; !salida; ++intento) {
        salida = ArchivoBloques::crear(ruta_);
        creadoAqui_ = salida.has_value();
        if (salida)
            break;
        try {
            salida = ArchivoBloques::abrir(ruta_, ArchivoBloques::Acceso::Escritura);
        } catch (const ErrorES &error) {
            if (!error.archivoNoEncontrado() || intento == Intentos)
                throw;
        }
    }
    reserva_ = salida->reservar();
    if (!creadoAqui_) {
        longitudPrevia_ = salida->tamanyo();
        salida->situar(longitudPrevia_);
    }
    longitud_ = longitudPrevia_;
    return std::move(*salida);
}

// The destination opened once more. It must be the file the join reached
// first: a file another program has put in its place is not the join's to
// write to.
ArchivoBloques Junta::reabrir() const
{
    ArchivoBloques salida = reserva_->abrirOtraVez();
    if (constaQueSonDistintos(salida.identidad(), reserva_->identidad()))
        throw ErrorES::destinoSustituido(ruta_);
    return salida;
}

// A cancel puts the destination back as it was before the join: cut back to
// its earlier length, or, if the join created it, the file it created
// removed: through a link, the file at the link's end, never the link, and
// never a file that has taken its name since. It is removed while the join
// still has it open, so that its number cannot have passed to another
// file. Every step is tried even when an earlier one fails, so one refusal
// never leaves the rest undone; the first failure is then reported, the
// destination's first because that is the one the user must know about.
void Junta::deshacer(ArchivoBloques &fuente, ArchivoBloques &salida)
{
    std::exception_ptr primerFallo;
    const auto intentar = [&primerFallo](auto &&paso) {
        try {
            paso();
        } catch (...) {
            if (!primerFallo)
                primerFallo = std::current_exception();
        }
    };
    // Only what the join added is cut: a device, or a file someone else
    // shortened meanwhile, is not grown or cut.
    if (creadoAqui_)
        intentar([&] {
            QString apartado;
            if (const int codigo = plataforma::DeleteFile(ruta_, *reserva_, &apartado))
                throw apartado.isEmpty() ? ErrorES(codigo, ruta_) : ErrorES::dejadoAparte(codigo, apartado);
        });
    else
        intentar([&] {
            if (salida.tamanyo() > longitudPrevia_)
                salida.truncar(longitudPrevia_);
        });
    intentar([&] { salida.cerrar(); });
    intentar([&] { fuente.cerrar(); });
    if (primerFallo)
        std::rethrow_exception(primerFallo);
}

FinDeCopia Junta::copiarParte(const QString &origen, char *bufer, const AlCopiar &alCopiar)
{
    ArchivoBloques fuente = ArchivoBloques::abrir(origen, ArchivoBloques::Acceso::Lectura);
    const qint64 tamanyo = fuente.tamanyo();

    ArchivoBloques salida = [&] {
        if (!reserva_)
            return alcanzar();
        ArchivoBloques otraVez = reabrir();
        longitud_ = otraVez.tamanyo();
        otraVez.situar(longitud_);
        return otraVez;
    }();
    // The list may have gained the destination since the join started.
    if (fuente.esElMismoQue(salida))
        throw ErrorES::destinoEsOrigen(ruta_);
    if (opciones_.corregirDuracion) {
        if (inicios_.empty())
            inicios_.push_back(0);
        if (inicios_.back() != std::uint64_t(longitud_))
            inicios_.push_back(std::uint64_t(longitud_));
    }

    if (const std::int64_t desplazamiento =
            opciones_.corregirDuracion && tamanyo > 0 ? desplazamientoDe(origen) : 0) {
        if (const std::optional<FinDeCopia> fin =
                copiarDesplazado(fuente, salida, tamanyo, desplazamiento, bufer, alCopiar))
            return *fin;
        // Its clock jumps somewhere inside: no one shift makes it run on,
        // so the part is copied again from its start, as it is.
        avisos_ << sinCorregir(origen, RelojQueSalta);
        desplazamientoAnterior_ = 0;
        fuente.situar(0);
        salida.situar(longitud_);
    }

    qint64 copiados = 0;
    for (;;) {
        if (alCopiar.antesDelBloque && !alCopiar.antesDelBloque()) {
            deshacer(fuente, salida);
            return FinDeCopia::Detenida;
        }
        const qint64 escritos = fuente.copiarBloque(salida, opciones_.bloque, tamanyo - copiados, bufer);
        // Only this loop moves the part's position, so the bytes copied are
        // the bytes read so far, capped at the size: no need to ask the
        // system for the position.
        copiados += escritos;
        if (alCopiar.trasElBloque)
            alCopiar.trasElBloque(copiados, tamanyo);
        if (escritos == 0)
            break;
    }
    longitud_ += copiados;
    fuente.cerrar();
    salida.cerrar();
    return FinDeCopia::Completa;
}

std::int64_t Junta::desplazamientoDe(const QString &origen)
{
    // The first part's clock is where the others run on from: an existing
    // destination's own bytes, or the first file joined, which is copied
    // as it is.
    if (!relojAnterior_) {
        if (longitudPrevia_ == 0) {
            relojAnterior_ = relojDe(origen);
            primeraConReloj_ = relojAnterior_->conReloj;
            desplazamientoAnterior_ = 0;
            return 0;
        }
        relojAnterior_ = relojDe(ruta_, std::uint64_t(longitudPrevia_));
        primeraConReloj_ = relojAnterior_->conReloj;
    }
    // Only program streams after a program stream are shifted: a join that
    // starts with anything else has no clock to run on from.
    if (!primeraConReloj_)
        return 0;
    const medios::RelojDeParte reloj = relojDe(origen);
    // What else comes along is copied as it is, and said; the next program
    // stream runs on from the last one before it.
    if (!reloj.conReloj) {
        avisos_ << sinCorregir(origen, QStringLiteral("no es un flujo de programa MPEG"));
        return 0;
    }
    std::int64_t desplazamiento = 0;
    if (reloj.saltaEnVentanas)
        avisos_ << sinCorregir(origen, RelojQueSalta);
    else
        desplazamiento = medios::desplazamientoTras(*relojAnterior_, desplazamientoAnterior_, reloj);
    relojAnterior_ = reloj;
    desplazamientoAnterior_ = desplazamiento;
    return desplazamiento;
}

std::optional<FinDeCopia> Junta::copiarDesplazado(ArchivoBloques &fuente, ArchivoBloques &salida, qint64 tamanyo,
                                                  std::int64_t desplazamiento, char *bufer, const AlCopiar &alCopiar)
{
    if (!retenido_)
        retenido_ = std::make_unique<char[]>(std::size_t(opciones_.bloque));
    char *leido = bufer;
    char *retenido = retenido_.get();
    qint64 inicioRetenido = 0;
    qint64 enRetenido = 0;
    qint64 leidos = 0;
    medios::DesplazadorDeReloj desplazador(desplazamiento);
    std::vector<medios::CambioDeByte> cambios;
    for (;;) {
        if (alCopiar.antesDelBloque && !alCopiar.antesDelBloque()) {
            deshacer(fuente, salida);
            return FinDeCopia::Detenida;
        }
        const qint64 estos = fuente.leerBloque(leido, opciones_.bloque, tamanyo - leidos);
        cambios.clear();
        desplazador.procesar(reinterpret_cast<const unsigned char *>(leido), std::size_t(estos), cambios);
        if (desplazador.relojSalta())
            return std::nullopt;
        for (const medios::CambioDeByte &cambio : cambios) {
            const auto posicion = qint64(cambio.posicion);
            if (posicion >= leidos)
                leido[posicion - leidos] = char(cambio.valor);
            else if (posicion >= inicioRetenido)
                retenido[posicion - inicioRetenido] = char(cambio.valor);
            else
                return std::nullopt; // already written: only a block far shorter than a header could lead here
        }
        if (enRetenido > 0)
            salida.escribirBloque(retenido, enRetenido);
        std::swap(leido, retenido);
        inicioRetenido = leidos;
        enRetenido = estos;
        leidos += estos;
        if (alCopiar.trasElBloque)
            alCopiar.trasElBloque(leidos, tamanyo);
        if (estos == 0)
            break;
    }
    longitud_ += leidos;
    fuente.cerrar();
    salida.cerrar();
    return FinDeCopia::Completa;
}

// The first part's VBR header frame made to state the whole join. Read from
// the joined file itself, which must be the file the join holds; written
// through the hold. Nothing is done when the first part is no MP3 or has
// no such frame.
void Junta::corregirMp3()
{
    const auto lectura = plataforma::ArchivoDeLectura::abrir(ruta_);
    if (!lectura)
        return;
    if (constaQueSonDistintos(lectura->identidad(), reserva_->identidad()))
        throw ErrorES::destinoSustituido(ruta_);
    FuenteDeArchivo unido(*lectura);
    const medios::CorreccionMp3 correccion = medios::corregirDuracionMp3(unido, inicios_);
    if (correccion.cambios.empty())
        return;
    ArchivoBloques salida = reabrir();
    for (const medios::CambioDeBytes &cambio : correccion.cambios) {
        salida.situar(qint64(cambio.posicion));
        salida.escribirBloque(reinterpret_cast<const char *>(cambio.bytes.data()), qint64(cambio.bytes.size()));
    }
    salida.cerrar();
}

QStringList Junta::terminar()
{
    // Program streams had their clocks shifted as they were copied; an MP3
    // join's header is only known once every part is in.
    if (opciones_.corregirDuracion && reserva_ && !primeraConReloj_)
        corregirMp3();
    if (reserva_ && !reserva_->sigueEnSuNombre())
        throw ErrorES::destinoSustituido(ruta_);
    reserva_.reset();
    return avisos_;
}

} // namespace junta
