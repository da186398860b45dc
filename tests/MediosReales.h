// SPDX-License-Identifier: GPL-3.0-or-later
// The real clips that tests/medios-reales.sh makes with ffmpeg before the
// suites that read them, each with ffprobe's figures beside it.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#ifndef TARVIQ_MEDIOS_REALES
#define TARVIQ_MEDIOS_REALES ""
#endif

namespace medios_reales {

// Where they are: the build's folder, or TARVIQ_MEDIOS_REALES. Under Wine
// a Linux path is reached through Z:.
inline QDir carpeta()
{
    QString ruta = qEnvironmentVariable("TARVIQ_MEDIOS_REALES", QStringLiteral(TARVIQ_MEDIOS_REALES));
#ifdef Q_OS_WIN
    if (ruta.startsWith('/'))
        ruta.prepend(QStringLiteral("Z:"));
#endif
    return QDir(ruta);
}

// Why there are none, for a skip; empty when they are there.
inline QString porQueNoHay()
{
    const QDir dentro = carpeta();
    QFile motivo(dentro.filePath(QStringLiteral("motivo.txt")));
    if (motivo.open(QIODevice::ReadOnly))
        return "no real clips: " + QString::fromUtf8(motivo.readAll()).trimmed();
    if (dentro.exists())
        return {};
#ifdef Q_OS_WIN
    return "no real clips: " + dentro.path()
        + " cannot be read (Wine reaches Linux's folders through drive Z:, which this prefix may lack)";
#else
    return "no real clips: " + dentro.path() + " is not there (tests/medios-reales.sh makes it before this suite under ctest)";
#endif
}

// ffprobe's figures for `clip` (a path under the folder), by name (duration, width, sample_rate...).
inline QMap<QString, QString> cifrasDe(const QString &clip)
{
    QMap<QString, QString> cifras;
    const QFileInfo nombre(clip);
    QFile archivo(carpeta().filePath(nombre.path() + '/' + nombre.completeBaseName() + ".txt"));
    if (!archivo.open(QIODevice::ReadOnly))
        return cifras;
    for (const QByteArray &linea : archivo.readAll().split('\n')) {
        const qsizetype igual = linea.indexOf('=');
        if (igual > 0)
            cifras.insert(QString::fromUtf8(linea.left(igual)), QString::fromUtf8(linea.mid(igual + 1)).trimmed());
    }
    return cifras;
}

} // namespace medios_reales
