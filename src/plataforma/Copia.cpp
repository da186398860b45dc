// SPDX-License-Identifier: GPL-3.0-or-later
#include "plataforma/Copia.h"

#include "plataforma/Archivos.h"

namespace plataforma {

FinDeCopia copiarOrigen(const QString &origen, const QString &destino, qint64 bloque, char *bufer,
                        const AlCopiar &alCopiar)
{
    ArchivoBloques fuente = ArchivoBloques::abrir(origen, ArchivoBloques::Acceso::Lectura);
    const qint64 tamanyo = fuente.tamanyo();

    ArchivoBloques salida = [&] {
        if (!FileExists(destino)) {
            ArchivoBloques nuevo = ArchivoBloques::crear(destino);
            if (alCopiar.alCrearElDestino)
                alCopiar.alCrearElDestino(nuevo);
            return nuevo;
        }
        ArchivoBloques existente = ArchivoBloques::abrir(destino, ArchivoBloques::Acceso::Escritura);
        existente.situar(existente.tamanyo());
        return existente;
    }();
    // The list may have gained the destination since the join started.
    if (fuente.esElMismoQue(salida))
        throw ErrorES::destinoEsOrigen(destino);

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
