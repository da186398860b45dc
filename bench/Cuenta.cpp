// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cuenta.h"

#include "Ayudantes.h"
#include "Junta.h"
#include "Medida.h"
#include "Ventanas.h"
#include "plataforma/Archivos.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressBar>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>

void marcarTramo(const QString &carpeta, const QString &nombre)
{
    QFileInfo::exists(QDir(carpeta).filePath(QStringLiteral("tarviq-tramo-") + nombre));
}

namespace {

// Joins of no sources counted, of which the median is taken: on a real
// display, a reply of the window system may come in one read or in two.
constexpr int VecesVacia = 5;

// Lets the windows settle between stretches: what the window system still
// sends after one (exposures, the focus, a window made active again) is
// handled here, not at some point of the next.
void asentar()
{
    QEventLoop bucle;
    QTimer::singleShot(200, &bucle, &QEventLoop::quit);
    bucle.exec();
}

} // namespace

int contar(const QString &carpeta, const QStringList &menores, const QStringList &mayores,
           const FuentesDeLaCorreccion &correccion)
{
    // Qt's painting threads would end after 30 s idle and start again, at
    // whichever moment: they stay.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    // An event pass that finds a timer waiting costs more than one that
    // finds none, and Qt keeps some for a while, as long as it pleases (its
    // pixmap cache's, for some 30 s after a pixmap was last used): a timer
    // of the run's own, an hour long, is always waiting.
    QTimer siempre;
    siempre.start(std::chrono::hours(1));
    Ventanas ventanas;
    mostrarEnPantalla(ventanas.form1);
    QProgressBar barra;
    barra.resize(Progreso->BProgreso->size());
    barra.setTextVisible(Progreso->BProgreso->isTextVisible());
    mostrarEnPantalla(barra);
    const QString salida = QDir(carpeta).filePath(QStringLiteral("cuenta.mpg"));

    // Every mark's name, in order, as the counts come out in that order;
    // printed at the end, so that no stretch writes.
    QStringList marcas;
    const auto marcar = [&](const QString &nombre) {
        marcas << nombre;
        marcarTramo(carpeta, nombre);
    };
    // What comes before the stretch (the list filled, the output deleted)
    // goes into a stretch of its own, which nobody reads.
    const auto tramo = [&](const QString &nombre, const QStringList &origenes, const std::function<void()> &recorrido) {
        QFile::remove(salida);
        asentar();
        marcar(QStringLiteral("antes-") + nombre);
        recorrido();
        qint64 total = 0;
        for (const QString &origen : origenes)
            total += plataforma::longitudDe(origen);
        if (!origenes.isEmpty() && plataforma::longitudDe(salida) != total)
            abortar(nombre + QStringLiteral(": the output has the wrong size"));
    };
    const auto listar = [&](const QStringList &origenes) {
        lista(&ventanas.form1)->clear();
        if (!origenes.isEmpty())
            soltarEnLaLista(origenes, ventanas.form1);
        if (lista(&ventanas.form1)->count() != origenes.size())
            abortar(QStringLiteral("the list did not take the sources (are their paths absolute?)"));
    };
    const auto junta = [&](const QString &nombre, const QStringList &origenes) {
        listar(origenes);
        // Up to the final box, as the clock's measure goes.
        tramo(nombre, origenes, [&] { juntar(ventanas.form1, salida, [&] { marcar(nombre); }); });
    };
    const auto suelo = [&](const QString &nombre, const QStringList &origenes) {
        tramo(nombre, origenes, [&] { recorrerSuelo(origenes, salida, barra); });
        marcar(nombre);
    };
    const auto desnudo = [&](const QString &nombre, const QStringList &origenes) {
        tramo(nombre, origenes, [&] { recorrerBucleDesnudo(origenes, salida); });
        marcar(nombre);
    };

    // A change of percent, with the event pass after it, a hundred times:
    // what the bar costs each time it moves, on its own.
    const auto cambios = [&](const QString &nombre, QProgressBar &enLaBarra) {
        enLaBarra.setValue(0);
        tramo(nombre, {}, [&] {
            for (int valor = 1; valor <= 100; ++valor) {
                enLaBarra.setValue(valor);
                plataforma::procesarMensajes();
            }
        });
        marcar(nombre);
    };

    tramo(QStringLiteral("nada"), {}, [] {});
    marcar(QStringLiteral("nada"));

    // Per block, the bars are held still: a bar repaints when its fill
    // moves, some 34 times a source however long the source is, and what a
    // repaint costs depends on the moment (whether the compositor has
    // given the last picture back, which of Qt's painting threads takes
    // part), so that the smaller and the larger sources would differ by
    // more than their blocks. The repaints are counted apart, below.
    Progreso->BProgreso->setUpdatesEnabled(false);
    barra.setUpdatesEnabled(false);
    // Each variant runs once uncounted right before it is counted: the
    // first run loads what stays loaded (fonts, the cursor's picture,
    // pages of code), and whatever another variant leaves behind lands
    // there.
    junta(QStringLiteral("calentar-junta"), menores);
    junta(QStringLiteral("junta-menores"), menores);
    junta(QStringLiteral("junta-mayores"), mayores);
    suelo(QStringLiteral("calentar-suelo"), menores);
    suelo(QStringLiteral("suelo-menores"), menores);
    suelo(QStringLiteral("suelo-mayores"), mayores);
    desnudo(QStringLiteral("calentar-desnudo"), menores);
    desnudo(QStringLiteral("desnudo-menores"), menores);
    desnudo(QStringLiteral("desnudo-mayores"), mayores);
    Progreso->BProgreso->setUpdatesEnabled(true);
    barra.setUpdatesEnabled(true);

    // Once per join, with the bars free again: the progress window shown
    // and hidden, the final box built and shown. With no block there is no
    // event pass, and nothing is painted before the box shows.
    junta(QStringLiteral("calentar-vacia"), {});
    for (int i = 1; i <= VecesVacia; ++i)
        junta(QStringLiteral("vacia-%1").arg(i), {});

    mostrarEnPantalla(*Progreso);
    cambios(QStringLiteral("calentar-cambios-ventana"), *Progreso->BProgreso);
    cambios(QStringLiteral("cambios-ventana"), *Progreso->BProgreso);
    Progreso->hide();
    cambios(QStringLiteral("calentar-cambios-barra"), barra);
    cambios(QStringLiteral("cambios-barra"), barra);

    // "Corregir duración", after everything above, which runs as it did
    // without it. The bars are held still again, as per block: a part
    // moves the bar from 0 to 100, and its repaints are counted above.
    Progreso->BProgreso->setUpdatesEnabled(false);
    barra.setUpdatesEnabled(false);
    // MuchasPartes copies of a part of one block, each a file of its own,
    // as a user's parts are.
    QStringList copias;
    const auto muchas = [&](const QString &parte) {
        QStringList partes;
        const QString nombre = QStringLiteral("parte-%1.") + QFileInfo(parte).suffix();
        for (int i = 1; i <= MuchasPartes; ++i) {
            partes << QDir(carpeta).filePath(nombre.arg(i, 4, 10, QLatin1Char('0')));
            QFile::remove(partes.last());
            if (!QFile::copy(parte, partes.last()))
                abortar(QStringLiteral("could not copy ") + parte);
        }
        copias << partes;
        return partes;
    };
    // Per part: a join of MuchasPartes against a join of one, counted as
    // NAME-1 and NAME-muchas after a warm-up of one.
    const auto porParte = [&](const QString &nombre, const QString &parte, const QStringList &partes) {
        junta(QStringLiteral("calentar-") + nombre, {parte});
        junta(nombre + QStringLiteral("-1"), {parte});
        junta(nombre + QStringLiteral("-muchas"), partes);
    };
    const bool conParte = !correccion.parte.isEmpty();
    const bool conMp3 = !correccion.mp3Menor.isEmpty();
    QStringList partes, partesMp3;
    if (conParte) {
        partes = muchas(correccion.parte);
        porParte(QStringLiteral("partes"), correccion.parte, partes);
        suelo(QStringLiteral("calentar-suelo-partes"), {correccion.parte});
        suelo(QStringLiteral("suelo-partes-1"), {correccion.parte});
        suelo(QStringLiteral("suelo-partes-muchas"), partes);
    }
    if (conMp3) {
        junta(QStringLiteral("calentar-junta-mp3"), {correccion.mp3Menor});
        junta(QStringLiteral("junta-mp3-menores"), {correccion.mp3Menor});
        junta(QStringLiteral("junta-mp3-mayores"), {correccion.mp3Mayor});
        suelo(QStringLiteral("calentar-suelo-mp3"), {correccion.mp3Menor});
        suelo(QStringLiteral("suelo-mp3-menores"), {correccion.mp3Menor});
        suelo(QStringLiteral("suelo-mp3-mayores"), {correccion.mp3Mayor});
        partesMp3 = muchas(correccion.parteMp3);
        porParte(QStringLiteral("partes-mp3"), correccion.parteMp3, partesMp3);
    }
    // With the box ticked, per block: the smaller sources joined after the
    // smaller and after the larger. The first part is copied as it is, the
    // later one through the program, its clock shifted; the two joins
    // differ by the larger sources' blocks over the smaller's, as the
    // joins above do.
    marcarCorregirDuracion(ventanas.form1, true);
    junta(QStringLiteral("calentar-corregida"), menores + menores);
    junta(QStringLiteral("corregida-menores"), menores + menores);
    junta(QStringLiteral("corregida-mayores"), menores + mayores);
    if (conParte)
        porParte(QStringLiteral("corregida-partes"), correccion.parte, partes);
    if (conMp3) {
        junta(QStringLiteral("calentar-corregida-mp3"), {correccion.mp3Menor});
        junta(QStringLiteral("corregida-mp3-menores"), {correccion.mp3Menor});
        junta(QStringLiteral("corregida-mp3-mayores"), {correccion.mp3Mayor});
        porParte(QStringLiteral("corregida-partes-mp3"), correccion.parteMp3, partesMp3);
    }
    marcarCorregirDuracion(ventanas.form1, false);
    Progreso->BProgreso->setUpdatesEnabled(true);
    barra.setUpdatesEnabled(true);
    lista(&ventanas.form1)->clear();
    for (const QString &copia : std::as_const(copias))
        QFile::remove(copia);
    QFile::remove(salida);

    for (const QString &marca : std::as_const(marcas))
        fila(QStringLiteral("mark"), marca);
    fila(QStringLiteral("sources"), QString::number(menores.size()));
    fila(QStringLiteral("blocks menores"), QString::number(pasesDeUnaJunta(menores)));
    fila(QStringLiteral("blocks mayores"), QString::number(pasesDeUnaJunta(mayores)));
    if (conMp3) {
        fila(QStringLiteral("blocks mp3 menores"), QString::number(pasesDeUnaJunta({correccion.mp3Menor})));
        fila(QStringLiteral("blocks mp3 mayores"), QString::number(pasesDeUnaJunta({correccion.mp3Mayor})));
    }
    if (conParte || conMp3)
        fila(QStringLiteral("parts"), QString::number(MuchasPartes));
    return 0;
}
