// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

// Hands a file or a link to the desktop's default handler. Nothing goes
// through a shell: the target is one argument, never part of a command line.
namespace plataforma {

enum class Ventana { Normal, Maximizada };

// Returns whether the desktop accepted the request.
bool abrirConEscritorio(const QString &objetivo, Ventana ventana = Ventana::Normal);

// What the desktop is asked to open for `objetivo`: a link as a URL, a
// file name as the URL of that file, relative to the current folder.
[[nodiscard]] QUrl direccionDe(const QString &objetivo);

// Where the help text `nombre` is: in the current folder, where it has
// always been looked for; otherwise the copy installed with the program
// (Linux: share/tarviq beside the folder that holds the executable, bin;
// Windows: beside Tarviq.exe). The first as the relative name, the second
// as a full path; empty when neither is there.
[[nodiscard]] QString buscarAyuda(const QString &nombre);

// The arguments the program was started with, after its own name, as the
// system hands them over: on Windows the UTF-16 command line split as
// Windows quotes it; on Linux argv's names, leaving out those that are not
// in UTF-8, which no path the program holds could spell.
[[nodiscard]] QStringList argumentosDelPrograma(int argc, char *argv[]);

// The path of the file of this computer that `argumento`, a name the
// program was given, stands for: made absolute against the current folder,
// and on Windows without the long-path prefix \\?\. Empty for a folder, a
// name of another computer (\\server\share on Windows) or no file at all.
[[nodiscard]] QString rutaLocalDe(const QString &argumento);

// Tests record what would be opened instead of starting a viewer.
using Abridor = std::function<bool(const QString &objetivo, Ventana ventana)>;
void sustituirAbridor(Abridor abridor);

} // namespace plataforma
