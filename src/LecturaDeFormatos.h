// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medios/Cabeceras.h"

#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>

// Reads what the files added to the list hold on a thread of its own, one
// after another, so that a slow or sleeping disk never stalls the window.
// Each file is read in a few small windows at its start and its end.
class LecturaDeFormatos : public QObject
{
    Q_OBJECT

public:
    explicit LecturaDeFormatos(QObject *parent = nullptr);
    ~LecturaDeFormatos() override;

    // Queues the file; `leido` gives its format, with the same `id`, on the
    // thread of this object.
    void pedir(quint64 id, const QString &ruta);
    // Drops every file still queued and waits for the one being read, if
    // any: whoever calls it reads the files again itself.
    void abandonar();
    // Whether a file is queued, being read, or its format not yet given:
    // each request ends with an event on this object's thread.
    [[nodiscard]] bool ocupada() const { return pendientes_.load() > 0; }

Q_SIGNALS:
    void leido(quint64 id, const medios::Formato &formato);

private:
    QThread hilo_;
    // Lives on hilo_: what is queued to it runs there.
    QObject trabajador_;
    // Held while a file is read.
    QMutex leyendo_;
    // Requests below this number were dropped.
    std::atomic<quint64> vigentesDesde_ {0};
    std::atomic<quint64> siguiente_ {0};
    std::atomic<int> pendientes_ {0};
};
