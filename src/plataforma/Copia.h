// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The copy of one source of a join, without any window: the program's join
// and the benchmark both run it, and say what happens between its blocks.
namespace plataforma {

class ArchivoBloques;

// What the copy does between blocks, for whoever drives it.
struct AlCopiar
{
    // Before every block, the pass of 0 bytes that ends the source too,
    // with both files open. False stops the copy there, the files left as
    // this call leaves them.
    std::function<bool(ArchivoBloques &fuente, ArchivoBloques &salida)> antesDelBloque;
    // When the copy creates the destination, with the file just created.
    std::function<void(const ArchivoBloques &salida)> alCrearElDestino;
    // After every block, with the bytes copied so far and the source's size.
    std::function<void(qint64 copiados, qint64 tamanyo)> trasElBloque;
};

enum class FinDeCopia { Completa, Detenida };

// Appends the file `origen` to `destino`, created if it is not there, in
// blocks of `bloque` bytes through `bufer` (of that size) or in the kernel,
// up to the size the source had when it was opened: a file that grows
// while it is read cannot keep the copy going. A destination that is the
// source, however named, is refused before a byte is read. Both files are
// closed, and the close of the destination checked, unless the copy was
// stopped. Every failure leaves as ErrorES.
FinDeCopia copiarOrigen(const QString &origen, const QString &destino, qint64 bloque, char *bufer,
                        const AlCopiar &alCopiar = {});

} // namespace plataforma
