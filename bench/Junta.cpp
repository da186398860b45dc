// SPDX-License-Identifier: GPL-3.0-or-later
#include "Junta.h"

#include "Avance.h"
#include "Ayudantes.h"
#include "Medida.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Archivos.h"
#include "plataforma/Copia.h"

#include <QProgressBar>
#include <QWindow>

#include <memory>

namespace {

double copiarTodos(const QStringList &origenes, const QString &destino, const plataforma::AlCopiar &alCopiar)
{
    const auto bufer = std::make_unique<char[]>(TamanyoBloque);
    const auto inicio = Reloj::now();
    plataforma::DestinoDeLaJunta salida(destino);
    for (const QString &origen : origenes)
        plataforma::copiarOrigen(origen, salida, TamanyoBloque, bufer.get(), alCopiar);
    return segundosDesde(inicio);
}

} // namespace

double medirJunta(TForm1 &form1, const QString &destino)
{
    // Until the final box shows: how soon it is answered is the user's
    // time, not the join's.
    Respondedor respondedor;
    Reloj::time_point alFinal;
    respondedor.alMostrar = [&] { alFinal = Reloj::now(); };
    const auto inicio = Reloj::now();
    form1.Juntar(destino);
    if (respondedor.cajas.size() != 1 || respondedor.cajas.front().titulo != QLatin1String("Finalizado"))
        abortar(QStringLiteral("the join did not finish"));
    return std::chrono::duration<double>(alFinal - inicio).count();
}

double medirSuelo(const QStringList &origenes, const QString &destino, QProgressBar &barra)
{
    plataforma::AlCopiar alCopiar;
    alCopiar.antesDelBloque = [](plataforma::ArchivoBloques &, plataforma::ArchivoBloques &) {
        plataforma::procesarMensajes();
        return true;
    };
    alCopiar.trasElBloque = [&barra](qint64 copiados, qint64 tamanyo) {
        barra.setValue(tamanyo > 0 ? int(copiados * 100 / tamanyo) : 100);
    };
    return copiarTodos(origenes, destino, alCopiar);
}

double medirBucleDesnudo(const QStringList &origenes, const QString &destino)
{
    return copiarTodos(origenes, destino, {});
}

void mostrarEnPantalla(QWidget &ventana)
{
    ventana.show();
    const auto limite = Reloj::now() + std::chrono::seconds(10);
    while (!(ventana.windowHandle() && ventana.windowHandle()->isExposed()))
        if (Reloj::now() > limite)
            abortar(QStringLiteral("a window never showed"));
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

double microsegundosPorPase()
{
    constexpr int pases = 100000;
    std::vector<double> veces;
    for (int i = 0; i < 5; ++i) {
        const auto inicio = Reloj::now();
        for (int j = 0; j < pases; ++j)
            plataforma::procesarMensajes();
        veces.push_back(segundosDesde(inicio) * 1e6 / pases);
    }
    return mediana(veces);
}

double microsegundosPorCambioDeLaBarra(QProgressBar &barra)
{
    std::vector<double> veces;
    for (int i = 0; i < 5; ++i) {
        barra.setValue(0);
        plataforma::procesarMensajes();
        const auto inicio = Reloj::now();
        for (int valor = 1; valor <= 100; ++valor) {
            barra.setValue(valor);
            plataforma::procesarMensajes();
        }
        veces.push_back(segundosDesde(inicio) * 1e6 / 100);
    }
    return mediana(veces);
}

qint64 pasesDeUnaJunta(const QStringList &origenes)
{
    qint64 pases = 0;
    for (const QString &origen : origenes)
        pases += (plataforma::longitudDe(origen) + TamanyoBloque - 1) / TamanyoBloque + 1;
    return pases;
}
