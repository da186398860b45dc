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
            const bool vigente = numero >= vigentesDesde_;
            const medios::Formato formato = vigente ? formatoDe(ruta) : medios::Formato();
            leyendo.unlock();
            // Every request ends on this object's thread, read or dropped,
            // so whoever waits there for the last one is woken by it.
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
