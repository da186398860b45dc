// SPDX-License-Identifier: GPL-3.0-or-later
// TARVIQ_SEMILLAS=FOLDER: the media tests write each row's bytes there, one
// file a row, and those files are the fuzzers' seeds (tests/fuzz/).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

namespace semillas {

// `datos` into TARVIQ_SEMILLAS when it is set, named `prefijo`, the test
// function and the row; true when unset.
[[nodiscard]] inline bool guardar(const QByteArray &datos, const QString &prefijo = {})
{
    const QString carpeta = qEnvironmentVariable("TARVIQ_SEMILLAS");
    if (carpeta.isEmpty())
        return true;
    QString nombre = prefijo + QStringLiteral("%1-%2").arg(QTest::currentTestFunction(), QTest::currentDataTag());
    for (QChar &c : nombre) {
        if (!c.isLetterOrNumber() && c != '-')
            c = '_';
    }
    QDir().mkpath(carpeta);
    QFile archivo(carpeta + '/' + nombre);
    return archivo.open(QIODevice::WriteOnly) && archivo.write(datos) == datos.size();
}

} // namespace semillas
