// SPDX-License-Identifier: GPL-3.0-or-later
#include "junta/Junta.h"

#include <algorithm>
#include <exception>
#include <utility>

using plataforma::ArchivoBloques;
using plataforma::ErrorES;

namespace junta {

void rehusarDestinoEntreOrigenes(const QStringList &origenes, const QString &destino)
{
    for (const QString &origen : origenes) {
        if (plataforma::mismoArchivo(origen, destino))
            throw ErrorES::destinoEsOrigen(destino);
    }
}

void comprobarQueCabe(const QStringList &origenes, const QString &destino, qint64 bloque)
{
    const plataforma::CabidaDelDestino cabida = plataforma::cabidaDelDestino(destino);
    if (cabida.soloLectura)
        throw ErrorES::soloLectura(destino);
    // What each part adds, and of that what takes room: a part the kernel
    // shares takes none but for its last block, which is written. A part
    // that cannot be read counts for nothing: the join reports it when it
    // gets there.
    qint64 anyadidos = 0;
    qint64 ocupan = 0;
    for (const QString &origen : origenes) {
        const qint64 longitud = std::max<qint64>(plataforma::longitudDe(origen), 0);
        const bool compartido = longitud > bloque && cabida.comparteBloques
            && cabida.comparteBloques(origen, cabida.longitud + anyadidos, bloque);
        ocupan += compartido ? bloque : longitud;
        anyadidos += longitud;
    }
    // The limit first: no room made on the disk would lift it.
    const qint64 longitudFinal = cabida.longitud + anyadidos;
    if (cabida.mayorArchivo && longitudFinal > *cabida.mayorArchivo)
        throw ErrorES::demasiadoGrande(destino, longitudFinal, *cabida.mayorArchivo);
    if (cabida.libre && ocupan > *cabida.libre)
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

QStringList Junta::terminar()
{
    if (reserva_ && !reserva_->sigueEnSuNombre())
        throw ErrorES::destinoSustituido(ruta_);
    reserva_.reset();
    return {};
}

} // namespace junta
