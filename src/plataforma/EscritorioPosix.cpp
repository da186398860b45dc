// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux desktop: its portal or xdg-open, through Qt.
#include "plataforma/EscritorioSistema.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace plataforma::sistema {

bool abrir(const QString &objetivo, Ventana)
{
    // The desktop's handler decides how its window opens; a maximised
    // request cannot be passed on through the portal or xdg-open.
    return QDesktopServices::openUrl(direccionDe(objetivo));
}

QStringList argumentos(int argc, char *argv[])
{
    QStringList nombres;
    for (int i = 1; i < argc; ++i) {
        const QByteArray nombre(argv[i]);
        // Bytes that are not UTF-8 would read as U+FFFD, which spells the
        // name of another file.
        const QString leido = QString::fromUtf8(nombre);
        if (leido.toUtf8() == nombre)
            nombres << leido;
    }
    return nombres;
}

QString sinPrefijoLocal(const QString &ruta)
{
    // Every path reaches a file of this computer, network mounts included.
    return ruta;
}

QString carpetaDeLaAyudaInstalada()
{
    // Where the install rules put it: <prefix>/share/tarviq, the program
    // being <prefix>/bin/tarviq.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tarviq");
}

} // namespace plataforma::sistema
