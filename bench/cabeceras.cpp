// SPDX-License-Identifier: GPL-3.0-or-later
// What reading the parts' headers costs, on files already on the disk:
//   tarviq_cabeceras --measure cache [--rounds N] FILE...
//     per file and for all of them, with the files in the cache: what the
//     window reads for each new entry, and the join again before it starts;
//   tarviq_cabeceras --measure drop FILE...
//     the files dropped on the list, as a user does: how long until every
//     entry says what it holds, and the longest the window went without
//     handling its events meanwhile (a timer due every millisecond);
//   tarviq_cabeceras --measure thread FILE...
//     the same files read on the window's own thread instead, one by one;
//   tarviq_cabeceras --measure join [--destination FILE] FILE...
//     the files dropped on the list, then joined as the save dialog's
//     button starts a join: the longest the window went without handling
//     its events from there to the progress window or the question, once
//     right after the drop, with the entries still being read, and once
//     with every entry read.
// For the cold figures the caller drops the caches first, or puts the
// files on a slow disk. Prints a table, a row a line: what it is, a tab, the
// figure. Figures only: nothing is asserted.

#include "Ayudantes.h"
#include "Medida.h"
#include "Partes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The longest time, in milliseconds, that the event loop went without
// serving a timer due every millisecond, from now until it is read.
class VigiaDelBucle
{
public:
    VigiaDelBucle()
    {
        reloj_.start();
        temporizador_.setInterval(1);
        temporizador_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&temporizador_, &QTimer::timeout, &temporizador_, [this] {
            const qint64 ahora = reloj_.nsecsElapsed();
            mayorNs_ = std::max(mayorNs_, ahora - ultimo_);
            ultimo_ = ahora;
        });
        temporizador_.start();
    }
    double mayorEsperaMs()
    {
        const qint64 ahora = reloj_.nsecsElapsed();
        return double(std::max(mayorNs_, ahora - ultimo_)) / 1e6;
    }

private:
    QElapsedTimer reloj_;
    QTimer temporizador_;
    qint64 ultimo_ = 0;
    qint64 mayorNs_ = 0;
};

void enLaCache(const QStringList &archivos, int rondas)
{
    // Each file read once before the rounds.
    for (const QString &archivo : archivos)
        (void)formatoDe(archivo);
    std::vector<double> porArchivo;
    std::vector<double> todos;
    QList<Parte> partes;
    for (int ronda = 0; ronda < rondas; ++ronda) {
        partes.clear();
        const Marca inicio;
        for (const QString &archivo : archivos)
            partes.append({archivo, formatoDe(archivo)});
        const QString aviso = avisoDePartesDistintas(partes);
        const double segundos = tiempoDesde(inicio).pared;
        todos.push_back(segundos);
        porArchivo.push_back(segundos / double(archivos.size()));
        (void)aviso;
    }
    fila(QStringLiteral("files read and compared"), QString::number(archivos.size()));
    fila(QStringLiteral("per file, in the cache (median, µs)"), conDecimales(mediana(porArchivo) * 1e6, 1));
    fila(QStringLiteral("all of them (median, ms)"), conDecimales(mediana(todos) * 1e3, 2));
    fila(QStringLiteral("all of them, fastest / slowest round (ms)"),
         conDecimales(minimo(todos) * 1e3, 2) + QStringLiteral(" / ") + conDecimales(maximo(todos) * 1e3, 2));
}

// The drop, as the user's: the window reads on a thread of its own. The
// drop's own handling (it looks that each is a file, several times over as
// the drag enters, moves and drops) is timed apart from the reading.
// The main window on the screen, painted once: its first paint is not the
// drop's.
void mostrar(Ventanas &ventanas)
{
    ventanas.form1.show();
    while (!ventanas.form1.windowHandle() || !ventanas.form1.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ventanas.form1.repaint();
}

// The files dropped on the list, as from a file manager.
void soltarEnLaLista(Ventanas &ventanas, const QStringList &archivos)
{
    QList<QUrl> urls;
    for (const QString &archivo : archivos)
        urls << QUrl::fromLocalFile(archivo);
    QMimeData datos;
    datos.setUrls(urls);
    QListWidget *const enLaLista = lista(&ventanas.form1);
    soltar(ventanas.form1, enLaLista->mapTo(&ventanas.form1, enLaLista->rect().center()), datos);
}

void soltados(const QStringList &archivos)
{
    Ventanas ventanas;
    mostrar(ventanas);
    const Marca inicio;
    soltarEnLaLista(ventanas, archivos);
    const double soltar = tiempoDesde(inicio).pared;
    VigiaDelBucle vigia;
    esperarLecturas(ventanas.form1);
    const double segundos = tiempoDesde(inicio).pared;
    fila(QStringLiteral("drop of %1 files: the drop's own handling (ms)").arg(archivos.size()),
         conDecimales(soltar * 1e3, 1));
    fila(QStringLiteral("drop of %1 files: until every entry is read (ms)").arg(archivos.size()),
         conDecimales(segundos * 1e3, 1));
    fila(QStringLiteral("drop of %1 files: longest wait of the window meanwhile (ms)").arg(archivos.size()),
         conDecimales(vigia.mayorEsperaMs(), 1));
}

// The same files read on the window's thread, one by one, with its events
// handled between: what the window would go through without the thread.
void enElHiloDeLaVentana(const QStringList &archivos)
{
    VigiaDelBucle vigia;
    const Marca inicio;
    for (const QString &archivo : archivos) {
        (void)formatoDe(archivo);
        QCoreApplication::processEvents();
    }
    const double segundos = tiempoDesde(inicio).pared;
    fila(QStringLiteral("%1 files read on the window's thread: in all (ms)").arg(archivos.size()),
         conDecimales(segundos * 1e3, 1));
    fila(QStringLiteral("%1 files read on the window's thread: longest wait (ms)").arg(archivos.size()),
         conDecimales(vigia.mayorEsperaMs(), 1));
}

// The save dialog's button pressed: from there until the progress window
// or the question shows, which ends the measure; the join is then
// stopped (a "No", or a cancel at its first block), and the destination
// removed.
void juntar(Ventanas &ventanas, const QString &destino, const QString &cuando)
{
    QFile::remove(destino);
    std::optional<VigiaDelBucle> vigia;
    std::optional<Marca> inicio;
    double esperaMs = -1;
    double hastaMs = -1;
    const auto medido = [&] {
        if (esperaMs >= 0)
            return;
        esperaMs = vigia->mayorEsperaMs();
        hastaMs = tiempoDesde(*inicio).pared * 1e3;
    };
    Respondedor respondedor;
    respondedor.respuesta = Respondedor::Respuesta::No;
    respondedor.alMostrar = medido;
    QObject contexto;
    QObject::connect(ventanas.progreso.BProgreso, &QProgressBar::valueChanged, &contexto, [&] {
        medido();
        Cancelado = true;
    });
    vigia.emplace();
    inicio.emplace();
    plataforma::proteger([&] { ventanas.form1.Juntar(destino); });
    medido();
    QFile::remove(destino);
    const int partes = lista(&ventanas.form1)->count();
    fila(QStringLiteral("join of %1 files, %2: until the progress window or the question (ms)").arg(partes).arg(cuando),
         conDecimales(hastaMs, 1));
    fila(QStringLiteral("join of %1 files, %2: longest wait of the window meanwhile (ms)").arg(partes).arg(cuando),
         conDecimales(esperaMs, 1));
}

void juntarSoltados(const QStringList &archivos, const QString &destino)
{
    Ventanas ventanas;
    mostrar(ventanas);
    soltarEnLaLista(ventanas, archivos);
    juntar(ventanas, destino, QStringLiteral("right after the drop"));
    esperarLecturas(ventanas.form1);
    juntar(ventanas, destino, QStringLiteral("every entry read"));
}

} // namespace

int main(int argc, char *argv[])
{
    plataforma::antesDeLaAplicacion();
    QApplication aplicacion(argc, argv);
    QCommandLineParser opciones;
    opciones.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds in the cache."), QStringLiteral("N"),
                        QStringLiteral("5")});
    opciones.addOption({QStringLiteral("measure"), QStringLiteral("cache, drop, thread or join."),
                        QStringLiteral("WHAT"), QStringLiteral("cache")});
    opciones.addOption({QStringLiteral("destination"), QStringLiteral("Where the join writes."), QStringLiteral("FILE"),
                        QDir::temp().filePath(QStringLiteral("tarviq-cabeceras-unido.mpg"))});
    opciones.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The files to read."));
    opciones.process(aplicacion);
    const QStringList archivos = opciones.positionalArguments();
    const QString que = opciones.value(QStringLiteral("measure"));
    if (archivos.isEmpty())
        opciones.showHelp(2);

    if (que == QLatin1String("cache"))
        enLaCache(archivos, std::max(1, opciones.value(QStringLiteral("rounds")).toInt()));
    else if (que == QLatin1String("drop"))
        soltados(archivos);
    else if (que == QLatin1String("thread"))
        enElHiloDeLaVentana(archivos);
    else if (que == QLatin1String("join"))
        juntarSoltados(archivos, opciones.value(QStringLiteral("destination")));
    else
        opciones.showHelp(2);
    return 0;
}
