// SPDX-License-Identifier: GPL-3.0-or-later
// What each part of a join holds, in the user's words: the line an entry
// of the list shows, and the warning before a join whose parts will not
// play as one file.
#pragma once

#include "medios/Cabeceras.h"

#include <QList>
#include <QString>

// Reads the file's headers, at its start and its end only. A file that
// cannot be opened, or is no file, is Desconocida: the join says why when
// it gets there.
[[nodiscard]] medios::Formato formatoDe(const QString &ruta);

// One line: "MP3: MPEG-1 capa III, 44.100 Hz, estéreo, 128 kbit/s, 3:12".
[[nodiscard]] QString descripcionDe(const medios::Formato &formato);

struct Parte
{
    QString ruta;
    medios::Formato formato;
    // Not read: its bytes are not on this computer, and reading them would
    // fetch the whole file (Windows' cloud files). The join reads it when
    // it gets there.
    bool sinDescargar = false;
    // Its size when it was read; 0 when it could not be.
    qint64 tamanyo = 0;
};

// The entry's line for the part: what it holds, or why it was not read.
[[nodiscard]] QString descripcionDe(const Parte &parte);

// The warning for the first two parts, in join order, that will not play
// on one after the other, or for a part that is not MPEG at all; empty when
// every part plays on. Parts that could not be read count for nothing.
[[nodiscard]] QString avisoDePartesDistintas(const QList<Parte> &partes);
