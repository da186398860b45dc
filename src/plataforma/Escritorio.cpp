// SPDX-License-Identifier: GPL-3.0-or-later
#include "plataforma/Escritorio.h"

#include "plataforma/Archivos.h"
#include "plataforma/EscritorioSistema.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace plataforma {

namespace {

Abridor &abridorDePruebas()
{
    static Abridor abridor;
    return abridor;
}

} // namespace

QUrl direccionDe(const QString &objetivo)
{
    // A link carries its scheme; anything else (a one-letter "scheme" is a
    // drive) is a file of ours.
    const QUrl url(objetivo, QUrl::TolerantMode);
    if (url.scheme().size() <= 1)
        return QUrl::fromLocalFile(QFileInfo(objetivo).absoluteFilePath());
    // Links may be written with blanks after the colon ("mailto: a@b"), which
    // the URL would otherwise keep as part of the address ("%20a@b").
    const qsizetype dosPuntos = objetivo.indexOf(QLatin1Char(':'));
    return QUrl(objetivo.left(dosPuntos + 1) + objetivo.mid(dosPuntos + 1).trimmed(), QUrl::TolerantMode);
}

QString buscarAyuda(const QString &nombre)
{
    if (FileExists(nombre))
        return nombre;
    const QString instalada = QDir::cleanPath(sistema::carpetaDeLaAyudaInstalada() + QLatin1Char('/') + nombre);
    return FileExists(instalada) ? instalada : QString();
}

QStringList argumentosDelPrograma(int argc, char *argv[])
{
    return sistema::argumentos(argc, argv);
}

QString rutaLocalDe(const QString &argumento)
{
    if (argumento.isEmpty())
        return {};
    // A network name is left before it is looked at: asking a server that
    // does not answer about it would hold the window up.
    const QString local = sistema::sinPrefijoLocal(QDir::fromNativeSeparators(argumento));
    if (local.isEmpty())
        return {};
    const QFileInfo archivo(QDir::current(), local);
    return archivo.isFile() ? archivo.absoluteFilePath() : QString();
}

bool abrirConEscritorio(const QString &objetivo, Ventana ventana)
{
    if (abridorDePruebas())
        return abridorDePruebas()(objetivo, ventana);
    return sistema::abrir(objetivo, ventana);
}

void sustituirAbridor(Abridor abridor)
{
    abridorDePruebas() = std::move(abridor);
}

} // namespace plataforma
