#include "plataforma/Escritorio.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace plataforma {

namespace {

Abridor &abridorDePruebas()
{
    static Abridor abridor;
    return abridor;
}

QUrl direccion(const QString &objetivo)
{
    // A link carries its scheme; anything else is a file of ours.
    const QUrl url(objetivo, QUrl::TolerantMode);
    if (!url.scheme().isEmpty() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QFileInfo(objetivo).absoluteFilePath());
}

} // namespace

bool abrirConEscritorio(const QString &objetivo, Ventana ventana)
{
    if (abridorDePruebas())
        return abridorDePruebas()(objetivo, ventana);
    // The desktop's handler decides how its window opens; a maximised
    // request cannot be passed on through the portal or xdg-open.
    return QDesktopServices::openUrl(direccion(objetivo));
}

void sustituirAbridor(Abridor abridor)
{
    abridorDePruebas() = std::move(abridor);
}

} // namespace plataforma
