// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The join's timing, and what it is measured against, on the wall clock and
// in processor time (see Medida.h):
// - the join itself, through its windows, as "Juntar y guardar" starts
//   it, until its final box shows;
// - the course's floor: the join's own copy routine with what the course
//   asks between blocks and nothing else, an event pass before each block
//   and a shown bar set after it;
// - the bare loop: the same copy routine with nothing between the blocks.
// Each copies every source, in order, into a destination that is not there.

#include "Medida.h"

#include <QStringList>

#include <functional>

class QProgressBar;
class QWidget;
class TForm1;

Tiempo medirJunta(TForm1 &form1, const QString &destino);
Tiempo medirSuelo(const QStringList &origenes, const QString &destino, QProgressBar &barra);
Tiempo medirBucleDesnudo(const QStringList &origenes, const QString &destino);

// The same three, with no clock read, for whoever counts them from outside.
// The join calls `alMostrarLaCaja` as its final box shows, where its
// measure ends.
void juntar(TForm1 &form1, const QString &destino, const std::function<void()> &alMostrarLaCaja);
void recorrerSuelo(const QStringList &origenes, const QString &destino, QProgressBar &barra);
void recorrerBucleDesnudo(const QStringList &origenes, const QString &destino);

// Ticks or clears the main window's "Corregir duración" as a user does: a
// click on its box, through the event loop.
void marcarCorregirDuracion(TForm1 &form1, bool marcada);

// Shows the window and waits until it is on the screen: a real display
// shows it a little later, and until then nothing would be painted.
void mostrarEnPantalla(QWidget &ventana);

// Microseconds of an event pass with nothing to do, as the join makes
// before every block: the median of 5 runs on each clock.
Tiempo microsegundosPorPase();

// Microseconds of a change of one percent on `barra`, shown, followed by
// the event pass before the next block: the median of 5 runs on each clock.
Tiempo microsegundosPorCambioDeLaBarra(QProgressBar &barra);

// The event passes of a join of these sources: one before every block, the
// last before the block that finds the end.
qint64 pasesDeUnaJunta(const QStringList &origenes);
