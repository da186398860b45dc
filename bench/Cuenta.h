// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The runs that scripts/bench counts from outside, in instructions
// (callgrind) and in system calls (strace): counts, unlike times, do not
// move with the machine's load.

#include <QStringList>

// A mark between two stretches of the run, which both tools see: callgrind
// dumps what it has counted since the last dump as this returns
// (--dump-after=marcarTramo), and strace sees the file looked up by the
// stretch's name, which is not there. Never inlined, so that callgrind
// finds it.
[[gnu::noinline, gnu::noclone]] void marcarTramo(const QString &carpeta, const QString &nombre);

// What "Corregir duración" is counted on; with none of it, nothing of it
// is counted.
struct FuentesDeLaCorreccion
{
    // A program stream of one block. Per part: joins of it alone and of
    // MuchasPartes copies of it, each a file of its own, the box off and on.
    QString parte;
    // MP3: the smaller and the larger source, for what a block costs with
    // the box on, and one of one block, as `parte` is.
    QString mp3Menor, mp3Mayor, parteMp3;
};

// The parts of the join that a part's cost is counted on, against one.
constexpr int MuchasPartes = 1000;

// In one process: a warm-up, then the join, the course's floor and the
// bare loop on the smaller sources and on the larger, as many of each, and
// a join of no sources, each in a stretch of its own between two marks;
// before them a stretch with nothing in it, what a mark itself costs. Then
// "Corregir duración", its box ticked with a click as a user's: the join
// of the first smaller source followed by the smaller one and by the
// larger one, so that the later part's clock is shifted; MP3s; and joins
// of one part and of MuchasPartes, the box off and on. The table, on standard
// output, names the stretches in the order of their marks and gives the
// blocks of each set of sources: the script divides the counts by them.
int contar(const QString &carpeta, const QStringList &menores, const QStringList &mayores,
           const FuentesDeLaCorreccion &correccion);
