// SPDX-License-Identifier: GPL-3.0-or-later
#include "LecturaDeFormatos.h"

#include "Partes.h"

#include <QMutexLocker>

#include <limits>

LecturaDeFormatos::LecturaDeFormatos(QObject *parent)
    : QObject(parent)
{
    hilo_.setObjectName(QStringLiteral("LecturaDeFormatos"));
    trabajador_.moveToThread(&hilo_);
    hilo_.start(QThread::LowPriority);
}

LecturaDeFormatos::~LecturaDeFormatos()
{
    // What is still queued is never read; a read under way ends first.
    vigentesDesde_ = std::numeric_limits<quint64>::max();
    hilo_.quit();
    hilo_.wait();
}

void LecturaDeFormatos::pedir(quint64 id, const QString &ruta)
{
    const quint64 numero = siguiente_++;
    ++pendientes_;
    QMetaObject::invokeMethod(
        &trabajador_,
        [this, numero, id, ruta] {
            QMutexLocker leyendo(&leyendo_);
            if (numero < vigentesDesde_) {
                --pendientes_;
                return;
            }
            const medios::Formato formato = formatoDe(ruta);
            leyendo.unlock();
            // Given on this object's thread, unless it was dropped meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, numero, id, formato] {
                    --pendientes_;
                    if (numero >= vigentesDesde_)
                        Q_EMIT leido(id, formato);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void LecturaDeFormatos::abandonar()
{
    vigentesDesde_ = siguiente_.load();
    // The file being read, if any, is read to its end before this returns.
    QMutexLocker esperar(&leyendo_);
}
