// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TForm1;

// Joins the listed sources, `total` bytes, into `destino` `veces` times,
// each time clicking "Cancelar" halfway through as a user's click arrives:
// from outside the join, queued for its next event pass. Prints the rows
// of how soon each click stopped the join.
void medirCancelaciones(TForm1 &form1, const QString &destino, qint64 total, int veces);
