// SPDX-License-Identifier: GPL-3.0-or-later
#include "plataforma/Copia.h"

#include "plataforma/Archivos.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace plataforma {

namespace {

// The destination as the first source finds it: created if its name is
// free; otherwise the file that holds the name keeps its bytes, and the
// join appends after them.
ArchivoBloques alcanzar(DestinoDeLaJunta &destino)
{
    std::optional<ArchivoBloques> salida;
    // The name may be freed between the create that finds it taken and the
    // open: then it is free to create again. Another program that keeps
    // making and removing the file is given up on after a few turns.
    constexpr int Intentos = 3;
    for (int intento = 1; !salida; ++intento) {
        salida = ArchivoBloques::crear(destino.ruta);
        destino.creadoAqui = salida.has_value();
        if (salida)
            break;
        try {
            salida = ArchivoBloques::abrir(destino.ruta, ArchivoBloques::Acceso::Escritura);
        } catch (const ErrorES &error) {
            if (!error.archivoNoEncontrado() || intento == Intentos)
                throw;
        }
    }
    destino.reserva = salida->reservar();
    if (!destino.creadoAqui) {
        destino.longitudPrevia = salida->tamanyo();
        salida->situar(destino.longitudPrevia);
    }
    return std::move(*salida);
}

// The destination opened once more. It must be the file the join reached
// first: a file another program has put in its place is not the join's to
// write to.
ArchivoBloques reabrir(const DestinoDeLaJunta &destino)
{
    ArchivoBloques salida = destino.reserva->abrirOtraVez();
    if (constaQueSonDistintos(salida.identidad(), destino.reserva->identidad()))
        throw ErrorES::destinoSustituido(destino.ruta);
    return salida;
}

} // namespace

void comprobarQueCabe(const QStringList &origenes, const QString &destino, qint64 bloque)
{
    const CabidaDelDestino cabida = cabidaDelDestino(destino);
    if (cabida.soloLectura)
        throw ErrorES::soloLectura(destino);
    // What each source adds, and of that what takes room: a source the
    // kernel shares takes none but for its last block, which is written.
    // A source that cannot be read counts for nothing: the join reports it
    // when it gets there.
    qint64 anyadidos = 0;
    qint64 ocupan = 0;
    for (const QString &origen : origenes) {
        const qint64 longitud = std::max<qint64>(longitudDe(origen), 0);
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

void comprobarDestino(const DestinoDeLaJunta &destino)
{
    if (destino.reserva && !destino.reserva->sigueEnSuNombre())
        throw ErrorES::destinoSustituido(destino.ruta);
}

FinDeCopia copiarOrigen(const QString &origen, DestinoDeLaJunta &destino, qint64 bloque, char *bufer,
                        const AlCopiar &alCopiar)
{
    ArchivoBloques fuente = ArchivoBloques::abrir(origen, ArchivoBloques::Acceso::Lectura);
    const qint64 tamanyo = fuente.tamanyo();

    ArchivoBloques salida = [&] {
        if (!destino.reserva)
            return alcanzar(destino);
        ArchivoBloques otraVez = reabrir(destino);
        otraVez.situar(otraVez.tamanyo());
        return otraVez;
    }();
    // The list may have gained the destination since the join started.
    if (fuente.esElMismoQue(salida))
        throw ErrorES::destinoEsOrigen(destino.ruta);

    qint64 copiados = 0;
    for (;;) {
        if (alCopiar.antesDelBloque && !alCopiar.antesDelBloque(fuente, salida))
            return FinDeCopia::Detenida;
        const qint64 escritos = fuente.copiarBloque(salida, bloque, tamanyo - copiados, bufer);
        // Only this loop moves the source's position, so the bytes copied
        // are the bytes read so far, capped at the size: no need to ask the
        // system for the position.
        copiados += escritos;
        if (alCopiar.trasElBloque)
            alCopiar.trasElBloque(copiados, tamanyo);
        if (escritos == 0)
            break;
    }
    fuente.cerrar();
    salida.cerrar();
    return FinDeCopia::Completa;
}

} // namespace plataforma
