// SPDX-License-Identifier: GPL-3.0-or-later
// Times the join on the platform Qt started on, beside the course's floor
// and the bare loop (see Junta.h), on sources already on the disk:
//   tarviq_rendimiento [--rounds N] [--cancels N] [--buffer] FOLDER SOURCE...
// Writes its outputs into FOLDER, says how each round went on standard
// error, and prints its table on standard output, a row a line: what it
// is, a tab, the figure. scripts/bench runs it once per platform and sets
// the tables side by side.
//   tarviq_rendimiento [--buffer] --join DESTINATION SOURCE...
// Joins once through the windows and prints the peak resident memory of
// the process in MiB: the whole process that scripts/bench times beside
// cat and ffmpeg.
//   tarviq_rendimiento --count [--part PART] [--mp3 SMALLER --mp3 LARGER
//                      --mp3-part PART] FOLDER SMALLER... LARGER...
// Runs the join, the floor and the bare loop on each half of the sources,
// as many smaller as larger, between marks that scripts/bench counts from
// outside, then the join with "Corregir duración" ticked (see Cuenta.h).
// Figures only: nothing is asserted.

#include "Ayudantes.h"
#include "Cancelacion.h"
#include "Cuenta.h"
#include "Junta.h"
#include "Medida.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Archivos.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QProgressBar>
#include <QSysInfo>

#include <cstdio>
#include <functional>
#include <vector>
#ifdef Q_OS_WIN
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace {

// The most memory the process has held in RAM so far: Windows calls it
// the peak working set.
double picoDeMemoriaMiB()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS uso{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &uso, sizeof uso);
    return double(uso.PeakWorkingSetSize) / (1024 * 1024);
#else
    rusage uso{};
    ::getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024; // in KiB on Linux
#endif
}

int unaJunta(const QString &destino, const QStringList &origenes)
{
    Ventanas ventanas;
    ventanas.form1.show();
    if (!origenes.isEmpty())
        soltarEnLaLista(origenes, ventanas.form1);
    medirJunta(ventanas.form1, destino);
    std::printf("%.1f\n", picoDeMemoriaMiB());
    return 0;
}

// One way of copying the sources, and its times in every round.
struct Variante
{
    QString nombre;
    std::function<Tiempo(const QString &salida)> medir;
    QString salida;
    std::vector<Tiempo> tiempos;

    std::vector<double> paredes() const
    {
        std::vector<double> segundos;
        for (const Tiempo &tiempo : tiempos)
            segundos.push_back(tiempo.pared);
        return segundos;
    }
    std::vector<double> procesadores() const
    {
        std::vector<double> segundos;
        for (const Tiempo &tiempo : tiempos)
            segundos.push_back(tiempo.procesador);
        return segundos;
    }
};

// Runs each variant once per round, `rondas` times after a warm-up round
// that warms the page cache and the windows and is not counted. The
// variants take turns at going first, so that none always follows the
// same one, and a round is short, so that a burst of the machine's other
// work spoils few of them. Dirty pages of an earlier output would be
// written back during a later run and slow it: every output goes before
// every run.
void medirEnRondas(std::vector<Variante> &variantes, int rondas, qint64 total)
{
    const auto borrarSalidas = [&] {
        for (const Variante &variante : variantes)
            QFile::remove(variante.salida);
    };
    for (int ronda = 0; ronda <= rondas; ++ronda) {
        // The system too: offscreen runs on Linux and under Wine alike.
        std::fprintf(stderr, "%s %s %s:", qPrintable(QSysInfo::kernelType()),
                     qPrintable(QGuiApplication::platformName()),
                     ronda == 0 ? "warm-up" : qPrintable(QStringLiteral("round %1").arg(ronda)));
        for (size_t j = 0; j < variantes.size(); ++j) {
            Variante &variante = variantes[(j + size_t(ronda)) % variantes.size()];
            borrarSalidas();
            const Tiempo tiempo = variante.medir(variante.salida);
            if (plataforma::longitudDe(variante.salida) != total)
                abortar(variante.nombre + QStringLiteral(": the output has the wrong size"));
            if (ronda > 0)
                variante.tiempos.push_back(tiempo);
            std::fprintf(stderr, " %s %.3f s (processor %.3f s);", qPrintable(variante.nombre), tiempo.pared,
                         tiempo.procesador);
        }
        std::fprintf(stderr, "\n");
    }
    borrarSalidas();
}

// `cifra` of two variants' times in each round.
template<typename Cifra>
std::vector<double> porRonda(const Variante &a, const Variante &b, Cifra cifra)
{
    std::vector<double> cifras;
    for (size_t ronda = 0; ronda < a.tiempos.size(); ++ronda)
        cifras.push_back(cifra(a.tiempos[ronda], b.tiempos[ronda]));
    return cifras;
}

// "median (lowest-highest)": how far a figure moved over the rounds.
QString conDispersion(const std::vector<double> &cifras, int decimales)
{
    return QStringLiteral("%1 (%2-%3)").arg(conDecimales(mediana(cifras), decimales),
                                            conDecimales(minimo(cifras), decimales),
                                            conDecimales(maximo(cifras), decimales));
}

// The rows of one ratio between two variants. The first is the verdict:
// in processor time, which does not grow while the process waits for a
// processor, the median of the per-round ratios, each taken between runs
// made one right after the other, under the same load; the range shows
// how far a single round is to be trusted. Then the fastest round of each,
// which a quiet moment that fell in one variant's run alone can move, and
// the wall clock, what a user waited.
void filasDeLaRazon(const Variante &a, const Variante &b)
{
    fila(a.nombre + QStringLiteral(" / ") + b.nombre);
    fila(QStringLiteral("  processor time, per round: median (range)"),
         conDispersion(porRonda(a, b, [](Tiempo x, Tiempo y) { return x.procesador / y.procesador; }), 3));
    fila(QStringLiteral("  processor time, fastest / fastest"),
         conDecimales(minimo(a.procesadores()) / minimo(b.procesadores()), 3));
    fila(QStringLiteral("  wall clock, per round: median (range)"),
         conDispersion(porRonda(a, b, [](Tiempo x, Tiempo y) { return x.pared / y.pared; }), 3));
}

int medir(const QString &carpeta, const QStringList &origenes, int rondas, int cancelaciones, bool porElBufer)
{
    qint64 total = 0;
    for (const QString &origen : origenes)
        total += plataforma::longitudDe(origen);
    Ventanas ventanas;
    mostrarEnPantalla(ventanas.form1);
    soltarEnLaLista(origenes, ventanas.form1);
    // The floor's bar: the progress window's, alone in a window of its own.
    QProgressBar barra;
    barra.resize(Progreso->BProgreso->size());
    barra.setTextVisible(Progreso->BProgreso->isTextVisible());
    mostrarEnPantalla(barra);

    std::vector<Variante> variantes{
        {QStringLiteral("join"), [&](const QString &salida) { return medirJunta(ventanas.form1, salida); }, {}, {}},
        {QStringLiteral("course floor"), [&](const QString &salida) { return medirSuelo(origenes, salida, barra); },
         {}, {}},
        {QStringLiteral("bare loop"), [&](const QString &salida) { return medirBucleDesnudo(origenes, salida); }, {},
         {}}};
    if (!porElBufer)
        variantes.push_back({QStringLiteral("bare loop, read + write"),
                             [&](const QString &salida) {
                                 plataforma::usarCopiaEnNucleo(false);
                                 const Tiempo tiempo = medirBucleDesnudo(origenes, salida);
                                 plataforma::usarCopiaEnNucleo(true);
                                 return tiempo;
                             },
                             {}, {}});
    for (size_t i = 0; i < variantes.size(); ++i)
        variantes[i].salida = QDir(carpeta).filePath(QStringLiteral("salida-%1.mpg").arg(i));
    medirEnRondas(variantes, rondas, total);
    const Variante &junta = variantes[0], &suelo = variantes[1], &desnudo = variantes[2];

    fila(QStringLiteral("processor seconds, median (range) of %1 rounds").arg(rondas));
    for (const Variante &variante : variantes)
        fila(QStringLiteral("  ") + variante.nombre, conDispersion(variante.procesadores(), 3));
    fila(QStringLiteral("wall seconds, median (range) of %1 rounds").arg(rondas));
    for (const Variante &variante : variantes)
        fila(QStringLiteral("  ") + variante.nombre, conDispersion(variante.paredes(), 3));
    const double pases = double(pasesDeUnaJunta(origenes));
    fila(QStringLiteral("  join, MB/s by the median"), conDecimales(double(total) / 1e6 / mediana(junta.paredes()), 0));
    fila(QStringLiteral("  join, blocks per second by the median"), conDecimales(pases / mediana(junta.paredes()), 0));
    fila(QStringLiteral("  course floor, blocks per second by the median"),
         conDecimales(pases / mediana(suelo.paredes()), 0));
    filasDeLaRazon(junta, suelo);
    filasDeLaRazon(junta, desnudo);
    filasDeLaRazon(suelo, desnudo);

    // What a join costs whatever its sources: a join of an empty list.
    lista(&ventanas.form1)->clear();
    std::vector<Tiempo> vacias;
    for (int i = 0; i < 5; ++i)
        vacias.push_back(medirJunta(ventanas.form1, junta.salida));
    soltarEnLaLista(origenes, ventanas.form1);
    std::vector<double> vaciasPared, vaciasProcesador;
    for (const Tiempo &vacia : vacias) {
        vaciasPared.push_back(vacia.pared * 1e3);
        vaciasProcesador.push_back(vacia.procesador * 1e3);
    }
    fila(QStringLiteral("milliseconds per join, median: processor / wall"));
    fila(QStringLiteral("  join minus course floor"),
         QStringLiteral("%1 / %2").arg(
             conDecimales(mediana(porRonda(junta, suelo,
                                           [](Tiempo a, Tiempo b) { return (a.procesador - b.procesador) * 1e3; })),
                          1),
             conDecimales(mediana(porRonda(junta, suelo, [](Tiempo a, Tiempo b) { return (a.pared - b.pared) * 1e3; })),
                          1)));
    fila(QStringLiteral("  a join of no sources"),
         QStringLiteral("%1 / %2").arg(conDecimales(mediana(vaciasProcesador), 1),
                                       conDecimales(mediana(vaciasPared), 1)));

    const auto microsegundos = [](Tiempo tiempo) {
        return QStringLiteral("%1 / %2").arg(conDecimales(tiempo.procesador, 2), conDecimales(tiempo.pared, 2));
    };
    fila(QStringLiteral("microseconds per block (%1 in a join), median: processor / wall").arg(pases, 0, 'f', 0));
    fila(QStringLiteral("  join minus bare loop, processor"),
         conDecimales(mediana(porRonda(junta, desnudo,
                                       [&](Tiempo a, Tiempo b) { return (a.procesador - b.procesador) * 1e6 / pases; })),
                      2));
    fila(QStringLiteral("  an event pass with nothing to do"), microsegundos(microsegundosPorPase()));
    fila(QStringLiteral("  a change of percent and its pass"));
    mostrarEnPantalla(*Progreso);
    fila(QStringLiteral("    in the progress window"), microsegundos(microsegundosPorCambioDeLaBarra(*Progreso->BProgreso)));
    Progreso->hide();
    fila(QStringLiteral("    on the floor's bar"), microsegundos(microsegundosPorCambioDeLaBarra(barra)));
    barra.close();

    if (cancelaciones > 0)
        medirCancelaciones(ventanas.form1, junta.salida, total, cancelaciones);
    fila(QStringLiteral("peak resident memory of this process, MiB"), conDecimales(picoDeMemoriaMiB(), 1));
    return 0;
}

QtMessageHandler avisosDeQt = nullptr;

// The offscreen platform warns at every window shown that it has no window
// manager hints, and Qt that there is no runtime folder; neither touches a
// measure, and they would bury the rounds.
void callarAvisosDelEntorno(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    if (tipo == QtWarningMsg
        && (texto.contains(QLatin1String("propagateSizeHints")) || texto.contains(QLatin1String("XDG_RUNTIME_DIR"))))
        return;
    avisosDeQt(tipo, contexto, texto);
}

} // namespace

int main(int argc, char *argv[])
{
    avisosDeQt = qInstallMessageHandler(callarAvisosDelEntorno);
    // As the program does, so that its windows here behave as there.
    plataforma::antesDeLaAplicacion();
    QApplication aplicacion(argc, argv);
    plataforma::prepararAplicacion(aplicacion);

    QCommandLineParser opciones;
    opciones.setApplicationDescription(QStringLiteral("Times the join beside the course's floor and a bare loop."));
    opciones.addHelpOption();
    const QCommandLineOption rondas(QStringLiteral("rounds"), QStringLiteral("Timed rounds (7)."),
                                    QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption cancelaciones(QStringLiteral("cancels"), QStringLiteral("Cancels timed (5)."),
                                           QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption bufer(QStringLiteral("buffer"),
                                   QStringLiteral("Copy every block through the buffer, not in the kernel."));
    const QCommandLineOption junta(QStringLiteral("join"),
                                   QStringLiteral("Join the sources once into <destination>, then print the "
                                                  "peak memory."),
                                   QStringLiteral("destination"));
    const QCommandLineOption cuenta(QStringLiteral("count"),
                                    QStringLiteral("Run each variant between marks, on the first half of the "
                                                   "sources and on the second, to be counted from outside."));
    const QCommandLineOption parte(QStringLiteral("part"),
                                   QStringLiteral("With --count: a program stream of one block, joined alone and "
                                                  "as 1,000 parts."),
                                   QStringLiteral("file"));
    const QCommandLineOption mp3(QStringLiteral("mp3"),
                                 QStringLiteral("With --count, twice: the smaller MP3 source and the larger."),
                                 QStringLiteral("file"));
    const QCommandLineOption parteMp3(QStringLiteral("mp3-part"),
                                      QStringLiteral("With --mp3: an MP3 of one block, joined alone and as 1,000 "
                                                     "parts."),
                                      QStringLiteral("file"));
    opciones.addOptions({rondas, cancelaciones, bufer, junta, cuenta, parte, mp3, parteMp3});
    opciones.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the outputs go."));
    opciones.addPositionalArgument(QStringLiteral("sources"), QStringLiteral("The files joined."),
                                   QStringLiteral("source..."));
    opciones.process(aplicacion);

    plataforma::usarCopiaEnNucleo(!opciones.isSet(bufer));
    QStringList argumentos = opciones.positionalArguments();
    try {
        if (opciones.isSet(junta))
            return unaJunta(opciones.value(junta), argumentos);
        if (opciones.isSet(cuenta)) {
            if (argumentos.size() < 3 || argumentos.size() % 2 == 0)
                abortar(QStringLiteral("a folder and as many smaller sources as larger are needed (--help)"));
            FuentesDeLaCorreccion correccion;
            correccion.parte = opciones.value(parte);
            const QStringList mp3s = opciones.values(mp3);
            if (!mp3s.isEmpty()) {
                if (mp3s.size() != 2 || !opciones.isSet(parteMp3))
                    abortar(QStringLiteral("--mp3 is given twice, the smaller and the larger, with --mp3-part"));
                correccion.mp3Menor = mp3s[0];
                correccion.mp3Mayor = mp3s[1];
                correccion.parteMp3 = opciones.value(parteMp3);
            }
            const QString carpeta = argumentos.takeFirst();
            const qsizetype mitad = argumentos.size() / 2;
            return contar(carpeta, argumentos.first(mitad), argumentos.sliced(mitad), correccion);
        }
        if (argumentos.size() < 2 || opciones.value(rondas).toInt() < 1 || opciones.value(cancelaciones).toInt() < 0)
            abortar(QStringLiteral("a folder, sources, and counts that are positive are needed (--help)"));
        const QString carpeta = argumentos.takeFirst();
        return medir(carpeta, argumentos, opciones.value(rondas).toInt(), opciones.value(cancelaciones).toInt(),
                     opciones.isSet(bufer));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarviq_rendimiento: %s\n", error.what());
        return 1;
    }
}
