#pragma once

#include <QImage>

class QByteArray;
class QString;

namespace plataforma {

// Decodes a baseline JPEG with libjpeg. A corrupt or truncated picture gives
// a null image; it never ends the program.
[[nodiscard]] QImage decodificarJpeg(const QByteArray &datos);
// The same for a file or a resource (":/...").
[[nodiscard]] QImage cargarJpeg(const QString &ruta);

} // namespace plataforma
