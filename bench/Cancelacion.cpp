// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cancelacion.h"

#include "Avance.h"
#include "Ayudantes.h"
#include "Copiando.h"
#include "Medida.h"
#include "plataforma/Archivos.h"

#include <QAbstractEventDispatcher>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// How soon one click stopped the join, from the pass that handles it.
struct Cancelacion
{
    double pasesHastaAtenderlo = 0; // event passes from the click's arrival to the one that handles it
    double bloquesTrasAtenderlo = 0; // blocks copied after that pass
    double msHastaParar = 0;         // handled -> the join stops copying (its box shows)
    double msHastaVolver = 0;        // handled -> Juntar returns, its box answered at once
    double msTrasLaCaja = 0;         // box answered -> Juntar returns
};

Cancelacion medirCancelacion(TForm1 &form1, const QString &destino, qint64 total)
{
    QFile::remove(destino);
    QPushButton *const boton = Progreso->Button1;
    Reloj::time_point atendido, parado, respondido;
    std::atomic<bool> llegado{false}, terminado{false};
    int pases = 0, pasesAlAtender = -1;
    qint64 bytesAlAtender = -1, bytesAlParar = -1;
    // Every event pass starts by waking the dispatcher: counting the wakes
    // counts the passes.
    QObject contexto;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &contexto, [&] {
        if (llegado)
            ++pases;
    });
    QObject::connect(boton, &QPushButton::clicked, &contexto, [&] {
        atendido = Reloj::now();
        pasesAlAtender = pases;
        bytesAlAtender = plataforma::longitudDe(destino);
    });
    Respondedor respondedor;
    respondedor.alMostrar = [&] {
        parado = Reloj::now();
        bytesAlParar = plataforma::longitudDe(destino);
    };
    respondedor.alResponder = [&] { respondido = Reloj::now(); };

    // A click on the button, made here: the first mouse event of a process
    // may make Qt's pointing device, which must belong to this thread.
    const QPointF centro = QRectF(boton->rect()).center();
    auto pulsar = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, centro, centro, Qt::LeftButton,
                                                Qt::LeftButton, Qt::NoModifier);
    auto soltar = std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, centro, centro, Qt::LeftButton,
                                                Qt::NoButton, Qt::NoModifier);
    std::thread usuario([&] {
        while (!terminado && plataforma::longitudDe(destino) < total / 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (terminado)
            return;
        // The click is whole when the button is released: it arrives then.
        // The flag goes up just before, so a pass that starts in between
        // counts too (one too many), and one that is running takes it (0).
        QCoreApplication::postEvent(boton, pulsar.release());
        llegado = true;
        QCoreApplication::postEvent(boton, soltar.release());
    });
    Reloj::time_point devuelto;
    try {
        form1.Juntar(destino);
        devuelto = Reloj::now();
    } catch (...) {
        terminado = true;
        usuario.join();
        throw;
    }
    terminado = true;
    usuario.join();

    if (pasesAlAtender < 0 || respondedor.cajas.size() != 1
        || respondedor.cajas.front().titulo != QLatin1String("Tarviq - Juntacion cancelada") || QFile::exists(destino))
        abortar(QStringLiteral("the cancel was not seen as one"));
    const auto ms = [](Reloj::time_point desde, Reloj::time_point hasta) {
        return std::chrono::duration<double, std::milli>(hasta - desde).count();
    };
    return {double(pasesAlAtender), double(bytesAlParar - bytesAlAtender) / TamanyoBloque, ms(atendido, parado),
            ms(atendido, devuelto), ms(respondido, devuelto)};
}

} // namespace

void medirCancelaciones(TForm1 &form1, const QString &destino, qint64 total, int veces)
{
    std::vector<double> cifras[5];
    for (int i = 0; i < veces; ++i) {
        const Cancelacion c = medirCancelacion(form1, destino, total);
        const double estas[] = {c.pasesHastaAtenderlo, c.bloquesTrasAtenderlo, c.msHastaParar, c.msHastaVolver,
                                c.msTrasLaCaja};
        for (size_t f = 0; f < 5; ++f)
            cifras[f].push_back(estas[f]);
    }
    fila(QStringLiteral("cancel, median (max) of %1 clicks halfway through").arg(veces));
    const char *const que[] = {"event passes until the one that handles it", "blocks copied after that pass",
                               "ms from that pass until the copy stops", "ms from that pass until Juntar returns",
                               "  of which after the box is answered"};
    for (size_t f = 0; f < 5; ++f) {
        const int decimales = f < 2 ? 0 : 1;
        fila(QStringLiteral("  ") + QLatin1String(que[f]),
             QStringLiteral("%1 (%2)").arg(conDecimales(mediana(cifras[f]), decimales),
                                           conDecimales(maximo(cifras[f]), decimales)));
    }
}
