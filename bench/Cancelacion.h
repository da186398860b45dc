// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TForm1;

// Joins the listed sources, `total` bytes, into `destino` `veces` times,
// each time clicking "Cancelar" halfway through as a user's click arrives:
// from outside the join, queued for its next event pass; then, on Qt's
// windows platform, `veces` times more as the system's own mouse messages
// to the progress window. Prints the rows of how soon each click stopped
// the join (with no figures for the second kind elsewhere).
void medirCancelaciones(TForm1 &form1, const QString &destino, qint64 total, int veces);
