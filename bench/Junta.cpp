// SPDX-License-Identifier: GPL-3.0-or-later
#include "Junta.h"

#include "Avance.h"
#include "Ayudantes.h"
#include "Medida.h"
#include "junta/Junta.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Archivos.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QWindow>

#include <memory>

namespace {

// Shared by the floor and the bare loop, so the two differ only in `alCopiar`. Each source goes
// through the same Junta object, in list order, into one destination.
void copiarTodos(const QStringList &origenes, const QString &destino, const junta::AlCopiar &alCopiar)
{
    // Allocated once per run and reused for each source. `copiarParte` receives a bare pointer
    // with no length, so this size and `opciones.bloque` must stay the same constant.
    const auto bufer = std::make_unique<char[]>(TamanyoBloque);
    junta::Opciones opciones;
    opciones.bloque = TamanyoBloque;
    junta::Junta junta(destino, opciones);
    for (const QString &origen : origenes)
        junta.copiarParte(origen, bufer.get(), alCopiar);
}

// What the course asks between blocks, and nothing else.
junta::AlCopiar alCopiarDelSuelo(QProgressBar &barra)
{
    // The second callback keeps a reference to `barra`, which therefore has to outlive the
    // returned object.
    junta::AlCopiar alCopiar;
    alCopiar.antesDelBloque = [] {
        plataforma::procesarMensajes();
        return true;
    };
    // Multiplying before dividing keeps the integer percentage: 50 bytes of 200 give 5000 / 200 =
    // 25, where 50 / 200 first would give 0. An empty source goes straight to 100, avoiding a
    // division by zero.
    alCopiar.trasElBloque = [&barra](qint64 copiados, qint64 tamanyo) {
        barra.setValue(tamanyo > 0 ? int(copiados * 100 / tamanyo) : 100);
    };
    return alCopiar;
}

} // namespace

void juntar(TForm1 &form1, const QString &destino, const std::function<void()> &alMostrarLaCaja)
{
    // Set up before `Juntar` because its callback has to run while `Juntar` is still in progress.
    // The checks below come after that callback, so a clock read in it leaves them out.
    Respondedor respondedor;
    respondedor.alMostrar = alMostrarLaCaja;
    form1.Juntar(destino);
    // Parts that will not play as one would have asked first: a question
    // the benchmark's sources must not raise.
    if (!respondedor.preguntas.isEmpty())
        abortar(QStringLiteral("the join asked: ") + respondedor.preguntas.front().titulo);
    // The size is tested first, so `front()` is never called on an empty list; a second box fails
    // the run too.
    if (respondedor.cajas.size() != 1 || respondedor.cajas.front().titulo != QLatin1String("Finalizado"))
        abortar(QStringLiteral("the join did not finish"));
    // A part the correction left as it was may have been copied twice, or
    // never through the program: not the join that is measured.
    if (respondedor.cajas.front().texto.contains(QLatin1String("sin corregir")))
        abortar(QStringLiteral("the join left a length uncorrected: ") + respondedor.cajas.front().texto);
}

void marcarCorregirDuracion(TForm1 &form1, bool marcada)
{
    auto *const casilla = form1.findChild<QCheckBox *>(QStringLiteral("CorregirDuracion"));
    if (!casilla)
        abortar(QStringLiteral("the main window has no CorregirDuracion"));
    // No click is made when the box already has the wanted state, as it would flip it. A QCheckBox
    // ignores clicks beyond its indicator and text, hence a point near the left edge rather than
    // the middle.
    if (casilla->isChecked() != marcada)
        encolarClic(casilla, QPoint(8, casilla->height() / 2));
    const auto limite = Reloj::now() + std::chrono::seconds(10);
    while (casilla->isChecked() != marcada)
        if (Reloj::now() > limite)
            abortar(QStringLiteral("a click on CorregirDuracion did not change it"));
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void recorrerSuelo(const QStringList &origenes, const QString &destino, QProgressBar &barra)
{
    copiarTodos(origenes, destino, alCopiarDelSuelo(barra));
}

void recorrerBucleDesnudo(const QStringList &origenes, const QString &destino)
{
    copiarTodos(origenes, destino, {});
}

Tiempo medirJunta(TForm1 &form1, const QString &destino)
{
    // Until the final box shows: how soon it is answered is the user's
    // time, not the join's.
    Marca alFinal;
    // Declared after `alFinal`, whose initialisers also read both clocks, so that this reading is
    // the last thing before the join.
    const Marca inicio;
    juntar(form1, destino, [&] { alFinal = Marca{}; });
    return tiempoEntre(inicio, alFinal);
}

Tiempo medirSuelo(const QStringList &origenes, const QString &destino, QProgressBar &barra)
{
    // Built before the clock starts. The buffer and the Junta object are created and destroyed
    // inside `copiarTodos`, so they are timed.
    const junta::AlCopiar alCopiar = alCopiarDelSuelo(barra);
    const Marca inicio;
    copiarTodos(origenes, destino, alCopiar);
    return tiempoDesde(inicio);
}

Tiempo medirBucleDesnudo(const QStringList &origenes, const QString &destino)
{
    const Marca inicio;
    recorrerBucleDesnudo(origenes, destino);
    return tiempoDesde(inicio);
}

void mostrarEnPantalla(QWidget &ventana)
{
    ventana.show();
    const auto limite = Reloj::now() + std::chrono::seconds(10);
    // `windowHandle()` is null until the native window exists, so it is tested before
    // `isExposed()`.
    while (!(ventana.windowHandle() && ventana.windowHandle()->isExposed()))
        if (Reloj::now() > limite)
            abortar(QStringLiteral("a window never showed"));
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

namespace {

// Each clock gets its own median, so the pair may match no single run: (1, 5), (2, 3) and (3, 4)
// give (2, 4).
Tiempo medianas(const std::vector<Tiempo> &tiempos)
{
    std::vector<double> paredes, procesadores;
    for (const Tiempo &tiempo : tiempos) {
        paredes.push_back(tiempo.pared);
        procesadores.push_back(tiempo.procesador);
    }
    return {mediana(paredes), mediana(procesadores)};
}

// For example, 0.2 s over 100000 passes is 2 microseconds each.
Tiempo microsegundosPor(const Tiempo &tiempo, int veces)
{
    return {tiempo.pared * 1e6 / veces, tiempo.procesador * 1e6 / veces};
}

} // namespace

Tiempo microsegundosPorPase()
{
    constexpr int pases = 100000;
    std::vector<Tiempo> veces;
    for (int i = 0; i < 5; ++i) {
        const Marca inicio;
        for (int j = 0; j < pases; ++j)
            plataforma::procesarMensajes();
        veces.push_back(microsegundosPor(tiempoDesde(inicio), pases));
    }
    return medianas(veces);
}

Tiempo microsegundosPorCambioDeLaBarra(QProgressBar &barra)
{
    std::vector<Tiempo> veces;
    for (int i = 0; i < 5; ++i) {
        // Back to 0, with its events handled, before the clock starts: otherwise the jump down
        // from the previous run's 100 would be timed. Counting from 1 then makes 100 real changes,
        // the divisor used below.
        barra.setValue(0);
        plataforma::procesarMensajes();
        const Marca inicio;
        for (int valor = 1; valor <= 100; ++valor) {
            barra.setValue(valor);
            plataforma::procesarMensajes();
        }
        veces.push_back(microsegundosPor(tiempoDesde(inicio), 100));
    }
    return medianas(veces);
}

qint64 pasesDeUnaJunta(const QStringList &origenes)
{
    qint64 pases = 0;
    // Rounded up per source, not on the total, since each source ends its own blocks. Two and a
    // half blocks give 3 + 1 = 4 passes, exactly two give 3, and an empty source gives 1.
    for (const QString &origen : origenes)
        pases += (plataforma::longitudDe(origen) + TamanyoBloque - 1) / TamanyoBloque + 1;
    return pases;
}
