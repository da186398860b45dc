// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "plataforma/Archivos.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

// The copy of one source of a join, without any window: the program's join
// and the benchmark both run it, and say what happens between its blocks.
namespace plataforma {

// What a join knows of its destination from the first time it reaches it,
// so that a cancel puts back only what the join did.
struct DestinoDeLaJunta
{
    explicit DestinoDeLaJunta(const QString &ruta)
        : ruta(ruta)
    {
    }

    QString ruta;
    // Set by the first source's copy, which creates the destination or,
    // when its name is taken, appends to whatever file holds it, and holds
    // that file until the join ends.
    std::optional<ReservaDeArchivo> reserva;
    bool creadoAqui = false;
    // The length it had before this join, when the join did not create it.
    qint64 longitudPrevia = 0;
};

// What the copy does between blocks, for whoever drives it.
struct AlCopiar
{
    // Before every block, the pass of 0 bytes that ends the source too,
    // with both files open. False stops the copy there, the files left as
    // this call leaves them.
    std::function<bool(ArchivoBloques &fuente, ArchivoBloques &salida)> antesDelBloque;
    // After every block, with the bytes copied so far and the source's size.
    std::function<void(qint64 copiados, qint64 tamanyo)> trasElBloque;
};

enum class FinDeCopia { Completa, Detenida };

// Before the join touches anything: the destination's file system must
// not be read-only (ErrorES::soloLectura); the bytes the join will write
// must fit in the room left there (ErrorES::sinEspacio), and the joined
// file, an existing destination's bytes included, under the longest file
// it takes (ErrorES::demasiadoGrande). A source whose blocks the kernel's
// copy, in blocks of `bloque` bytes, would share with the destination
// counts only its last block. Where the system gives no figure, nothing is
// refused; a disk that fills during the join is still the copy's to report.
void comprobarQueCabe(const QStringList &origenes, const QString &destino, qint64 bloque);

// After the last source: the name must still reach the file the join
// wrote, or the join did not end where the user will look for it. Throws
// ErrorES::destinoSustituido when another file holds the name or none
// does, an ErrorES of its own when the name cannot be looked at.
void comprobarDestino(const DestinoDeLaJunta &destino);

// Appends the file `origen` to the join's destination, in blocks of
// `bloque` bytes through `bufer` (of that size) or in the kernel, up to the
// size the source had when it was opened: a file that grows while it is
// read cannot keep the copy going. The first source reaches the
// destination by its name, creating it if the name is free, holds it and
// notes in `destino` what it found; every later one opens it again
// (ReservaDeArchivo::abrirOtraVez) and must find that same file
// (ErrorES::destinoSustituido otherwise). A destination that is the
// source, however named, is refused before a byte is read. Both files are
// closed, and the close of the destination checked, unless the copy was
// stopped.
// Every failure leaves as ErrorES.
FinDeCopia copiarOrigen(const QString &origen, DestinoDeLaJunta &destino, qint64 bloque, char *bufer,
                        const AlCopiar &alCopiar = {});

} // namespace plataforma
