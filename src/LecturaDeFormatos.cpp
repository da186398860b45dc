// SPDX-License-Identifier: GPL-3.0-or-later
#include "LecturaDeFormatos.h"

#include "junta/Junta.h"
#include "plataforma/Archivos.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <deque>
#include <functional>

namespace {

// A part as it was read, and the state its file had just before.
struct Leida
{
    plataforma::EstadoDeArchivo estado;
    Parte parte;
};

// Runs `trabajo` on a thread that nobody waits for: it ends, and goes, once
// `trabajo` returns, however long a disk takes to answer it.
void enSuHilo(std::function<void()> trabajo)
{
    QThread *hilo = QThread::create(std::move(trabajo));
    hilo->setObjectName(QStringLiteral("LecturaDeFormatos"));
    QObject::connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    hilo->start(QThread::LowPriority);
}

} // namespace

struct LecturaDeFormatos::Compartido
{
    struct Pedido
    {
        quint64 id = 0;
        QString ruta;
    };

    QMutex mutex;
    // Where the results go; null once it is gone.
    LecturaDeFormatos *lectura = nullptr;
    QHash<QString, Leida> leidas;
    std::deque<Pedido> cola;
    // Whether a thread is working through the queue.
    bool conHilo = false;
    // The check whose result is wanted; 0 when none is.
    quint64 revisionVigente = 0;
    quint64 ultimaRevision = 0;

    // What the file holds: as read before, if it has not changed since;
    // otherwise read now. A file whose bytes are not on this computer is
    // not opened, and one that cannot be read is tried again next time.
    Parte leer(const QString &ruta)
    {
        const std::optional<plataforma::EstadoDeArchivo> estado = plataforma::estadoDe(ruta);
        if (!estado)
            return {ruta, {}};
        // The list writes paths with the system's separators, a drop with '/'.
        const QString clave = QDir::fromNativeSeparators(ruta);
        {
            QMutexLocker bloqueo(&mutex);
            const auto leida = leidas.constFind(clave);
            if (leida != leidas.cend() && leida->estado == *estado)
                return leida->parte;
        }
        Parte parte {ruta, {}};
        parte.sinDescargar = estado->sinDescargar;
        parte.tamanyo = estado->tamanyo;
        if (!parte.sinDescargar)
            parte.formato = formatoDe(ruta);
        if (parte.sinDescargar || parte.formato.clase != medios::Clase::Desconocida) {
            QMutexLocker bloqueo(&mutex);
            leidas.insert(clave, {*estado, parte});
        }
        return parte;
    }

    // Runs `hacer` on the thread of the reader, if it is still there.
    void entregar(std::function<void(LecturaDeFormatos &)> hacer)
    {
        QMutexLocker bloqueo(&mutex);
        if (LecturaDeFormatos *destinatario = lectura)
            QMetaObject::invokeMethod(
                destinatario, [destinatario, hacer] { hacer(*destinatario); }, Qt::QueuedConnection);
    }

    bool vigente(quint64 revision)
    {
        QMutexLocker bloqueo(&mutex);
        return revisionVigente == revision;
    }

    // The queue's files, one after another, until it is empty.
    void vaciarCola()
    {
        for (;;) {
            Pedido pedido;
            {
                QMutexLocker bloqueo(&mutex);
                if (cola.empty()) {
                    conHilo = false;
                    return;
                }
                pedido = std::move(cola.front());
                cola.pop_front();
            }
            const Parte parte = leer(pedido.ruta);
            entregar([id = pedido.id, parte](LecturaDeFormatos &lectura) {
                --lectura.pendientes_;
                Q_EMIT lectura.leido(id, parte);
            });
        }
    }

    void revisar(quint64 numero, const QStringList &origenes, const QString &destino, qint64 bloque,
                 bool corregirDuracion)
    {
        Revision revision;
        try {
            junta::rehusarDestinoEntreOrigenes(origenes, destino);
            junta::comprobarQueCabe(origenes, destino, bloque, corregirDuracion);
        } catch (...) {
            revision.error = std::current_exception();
        }
        if (!revision.error && vigente(numero) && plataforma::FileExists(destino)) {
            revision.destinoExiste = true;
            revision.partes.append(leer(destino));
        }
        for (qsizetype i = 0; !revision.error && i < origenes.size(); ++i) {
            if (!vigente(numero))
                return;
            revision.partes.append(leer(origenes[i]));
            entregar([numero, leidas = int(i + 1), total = int(origenes.size())](LecturaDeFormatos &lectura) {
                if (lectura.compartido_->vigente(numero))
                    Q_EMIT lectura.avance(leidas, total);
            });
        }
        entregar([numero, revision](LecturaDeFormatos &lectura) {
            if (!lectura.compartido_->vigente(numero))
                return;
            lectura.detenerRevision();
            Q_EMIT lectura.revisado(revision);
        });
    }
};

LecturaDeFormatos::LecturaDeFormatos(QObject *parent)
    : QObject(parent)
    , compartido_(std::make_shared<Compartido>())
{
    compartido_->lectura = this;
}

LecturaDeFormatos::~LecturaDeFormatos()
{
    // Nothing more is read or given; a read under way ends on its own.
    QMutexLocker bloqueo(&compartido_->mutex);
    compartido_->lectura = nullptr;
    compartido_->cola.clear();
    compartido_->revisionVigente = 0;
}

void LecturaDeFormatos::pedir(quint64 id, const QString &ruta)
{
    ++pendientes_;
    QMutexLocker bloqueo(&compartido_->mutex);
    compartido_->cola.push_back({id, ruta});
    if (compartido_->conHilo)
        return;
    compartido_->conHilo = true;
    enSuHilo([compartido = compartido_] { compartido->vaciarCola(); });
}

bool LecturaDeFormatos::ocupada() const
{
    return pendientes_ > 0 || revisando_;
}

void LecturaDeFormatos::revisar(const QStringList &origenes, const QString &destino, qint64 bloque,
                                bool corregirDuracion)
{
    quint64 numero = 0;
    {
        QMutexLocker bloqueo(&compartido_->mutex);
        numero = ++compartido_->ultimaRevision;
        compartido_->revisionVigente = numero;
    }
    revisando_ = true;
    enSuHilo([compartido = compartido_, numero, origenes, destino, bloque, corregirDuracion] {
        compartido->revisar(numero, origenes, destino, bloque, corregirDuracion);
    });
}

void LecturaDeFormatos::detenerRevision()
{
    QMutexLocker bloqueo(&compartido_->mutex);
    compartido_->revisionVigente = 0;
    revisando_ = false;
}
