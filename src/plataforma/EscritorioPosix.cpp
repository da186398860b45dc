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

QString carpetaDeLaAyudaInstalada()
{
    // Where the install rules put it: <prefix>/share/tarviq, the program
    // being <prefix>/bin/tarviq.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tarviq");
}

} // namespace plataforma::sistema
