// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Partes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

// Reads what the files of the list hold, away from the window's thread, so
// that a slow or sleeping disk never stalls it: each file added, one after
// another, and before a join the checks of all the parts. What was read
// is kept with the file's state, and read again only when the file has
// changed since. No read is ever waited for: one stuck on a file that does
// not answer holds up neither a later check nor the end of the program.
class LecturaDeFormatos : public QObject
{
    Q_OBJECT

public:
    explicit LecturaDeFormatos(QObject *parent = nullptr);
    ~LecturaDeFormatos() override;

    // Queues the file; `leido` gives what it holds, with the same `id`.
    void pedir(quint64 id, const QString &ruta);
    // Whether a file is queued, being read, or its result not yet given,
    // or a check before a join is under way.
    [[nodiscard]] bool ocupada() const;

    // What the checks before a join found.
    struct Revision
    {
        // A check that refuses the join: the destination among the parts,
        // no room, a read-only disk. Nothing else is filled in then.
        std::exception_ptr error;
        // The existing destination first, the join's first part; then the
        // sources, in order.
        QList<Parte> partes;
        bool destinoExiste = false;
    };
    // Starts the checks before joining `origenes` into `destino`, on a
    // thread of its own: the destination is not among the parts, the join
    // fits there, and what each part holds. `avance` tells the parts read
    // so far; `revisado` ends it, unless detenerRevision() comes first.
    void revisar(const QStringList &origenes, const QString &destino, qint64 bloque, bool corregirDuracion);
    // Forgets the check under way: its result is never given. Its thread
    // ends on its own once its read returns.
    void detenerRevision();

Q_SIGNALS:
    void leido(quint64 id, const Parte &parte);
    void avance(int leidas, int total);
    void revisado(const LecturaDeFormatos::Revision &revision);

private:
    struct Compartido;
    // Shared with the threads, which may outlive this object.
    std::shared_ptr<Compartido> compartido_;
    // Files asked for whose result has not been given yet.
    int pendientes_ = 0;
    bool revisando_ = false;
};
