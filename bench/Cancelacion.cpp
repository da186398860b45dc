// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cancelacion.h"

#include "Avance.h"
#include "Ayudantes.h"
#include "Copiando.h"
#include "Medida.h"
#include "plataforma/Archivos.h"

#include <QAbstractEventDispatcher>
#include <QProgressBar>

#include <atomic>
#include <memory>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// How a click reaches the program: as a Qt event queued for the button, or,
// on Windows, as the system's own mouse messages to the progress window,
// which Qt's windows platform turns into its events as a user's click.
enum class Clic { DeQt, DelSistema };

// How soon one click stopped the join, from its arrival and from the pass
// that handles it.
struct Cancelacion
{
    double pasesHastaAtenderlo = 0; // event passes from the click's arrival to the one that handles it
    double bloquesHastaAtenderlo = 0; // blocks copied from its arrival to that pass
    double bloquesTrasAtenderlo = 0; // blocks copied after that pass
    double msHastaParar = 0;         // handled -> the join stops copying (its box shows)
    double msHastaVolver = 0;        // handled -> Juntar returns, its box answered at once
    double msTrasLaCaja = 0;         // box answered -> Juntar returns
};

Cancelacion medirCancelacion(TForm1 &form1, const QString &destino, qint64 total, Clic clic)
{
    QFile::remove(destino);
    QPushButton *const boton = Progreso->Button1;
    Reloj::time_point atendido, parado, respondido;
    std::atomic<bool> llegado{false}, terminado{false};
    int pases = 0, pasesAlAtender = -1;
    qint64 bytesAlLlegar = -1, bytesAlAtender = -1, bytesAlParar = -1;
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
    // The progress window's own window, once it shows (each join makes a
    // new one), and the button's middle in it, in the system's pixels.
    std::atomic<quintptr> ventana{0};
    std::atomic<int> x{0}, y{0};
    QObject::connect(Progreso->BProgreso, &QProgressBar::valueChanged, &contexto, [&] {
        if (ventana || clic != Clic::DelSistema)
            return;
        const QPoint donde = boton->mapTo(Progreso, boton->rect().center()) * Progreso->devicePixelRatio();
        x = donde.x();
        y = donde.y();
        ventana = quintptr(Progreso->winId());
    });
    std::thread usuario([&] {
        while (!terminado && (plataforma::longitudDe(destino) < total / 2 || (clic == Clic::DelSistema && !ventana)))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (terminado)
            return;
        // The click is whole when the button is released: it arrives then.
        // The flag goes up just before, so a pass that starts in between
        // counts too (one too many), and one that is running takes it (0).
        if (clic == Clic::DeQt) {
            QCoreApplication::postEvent(boton, pulsar.release());
            llegado = true;
            bytesAlLlegar = plataforma::longitudDe(destino);
            QCoreApplication::postEvent(boton, soltar.release());
            return;
        }
#ifdef Q_OS_WIN
        const auto hwnd = reinterpret_cast<HWND>(quintptr(ventana));
        const LPARAM punto = MAKELPARAM(x.load(), y.load());
        ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, punto);
        llegado = true;
        bytesAlLlegar = plataforma::longitudDe(destino);
        ::PostMessageW(hwnd, WM_LBUTTONUP, 0, punto);
#endif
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
    const auto bloques = [](qint64 desde, qint64 hasta) { return double(hasta - desde) / TamanyoBloque; };
    return {double(pasesAlAtender),
            bloques(bytesAlLlegar, bytesAlAtender),
            bloques(bytesAlAtender, bytesAlParar),
            ms(atendido, parado),
            ms(atendido, devuelto),
            ms(respondido, devuelto)};
}

// The rows of `veces` clicks of one kind; with no clicks (a platform that
// cannot make that kind), the rows with no figures, so that tables of
// every platform stay side by side.
void medirCancelaciones(TForm1 &form1, const QString &destino, qint64 total, int veces, Clic clic, bool posible)
{
    constexpr size_t Cifras = 6;
    std::vector<double> cifras[Cifras];
    for (int i = 0; posible && i < veces; ++i) {
        const Cancelacion c = medirCancelacion(form1, destino, total, clic);
        const double estas[] = {c.pasesHastaAtenderlo, c.bloquesHastaAtenderlo, c.bloquesTrasAtenderlo,
                                c.msHastaParar,        c.msHastaVolver,         c.msTrasLaCaja};
        for (size_t f = 0; f < Cifras; ++f)
            cifras[f].push_back(estas[f]);
    }
    fila(QStringLiteral("cancel, median (max) of %1 clicks halfway through, %2")
             .arg(veces)
             .arg(clic == Clic::DeQt ? QStringLiteral("queued as Qt events")
                                     : QStringLiteral("as the system's mouse messages")));
    const char *const que[Cifras] = {"event passes until the one that handles it",
                                     "blocks copied from the click to that pass",
                                     "blocks copied after that pass",
                                     "ms from that pass until the copy stops",
                                     "ms from that pass until Juntar returns",
                                     "  of which after the box is answered"};
    for (size_t f = 0; f < Cifras; ++f) {
        const int decimales = f < 3 ? 0 : 1;
        fila(QStringLiteral("  ") + QLatin1String(que[f]),
             posible ? QStringLiteral("%1 (%2)").arg(conDecimales(mediana(cifras[f]), decimales),
                                                     conDecimales(maximo(cifras[f]), decimales))
                     : QStringLiteral("-"));
    }
}

} // namespace

void medirCancelaciones(TForm1 &form1, const QString &destino, qint64 total, int veces)
{
    medirCancelaciones(form1, destino, total, veces, Clic::DeQt, true);
    // Only Qt's windows platform has windows of the system's own to click.
    medirCancelaciones(form1, destino, total, veces, Clic::DelSistema,
                       QGuiApplication::platformName() == QLatin1String("windows"));
}
