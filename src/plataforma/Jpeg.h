// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

class QByteArray;
class QLabel;
class QString;

namespace plataforma {

// Decodes a baseline JPEG with libjpeg. A corrupt or truncated picture gives
// a null image; it never ends the program.
[[nodiscard]] QImage decodificarJpeg(const QByteArray &datos);
// The same for a file or a resource (":/...").
[[nodiscard]] QImage cargarJpeg(const QString &ruta);

// Shows the JPEG at `ruta` in `etiqueta`, at its size in device-independent
// pixels. On a screen of device pixel ratio above 1 it is drawn from
// "name@2x.jpg" beside it, twice as large, so that it stays sharp; the
// picture is chosen again when the window is shown or moves to another
// screen.
void mostrarJpeg(QLabel &etiqueta, const QString &ruta);

} // namespace plataforma
