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
// Figures only: nothing is asserted.

#include "Ayudantes.h"
#include "Cancelacion.h"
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

// One way of copying the sources, and its time in every round.
struct Variante
{
    QString nombre;
    std::function<double(const QString &salida)> medir;
    QString salida;
    std::vector<double> segundos;
};

// Runs each variant once per round, `rondas` times after a warm-up round
// that warms the page cache and the windows and is not counted. The
// variants take turns at going first, so that none always follows the
// same one. Dirty pages of an earlier output would be written back during
// a later run and slow it: every output goes before every run.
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
            const double segundos = variante.medir(variante.salida);
            if (plataforma::longitudDe(variante.salida) != total)
                abortar(variante.nombre + QStringLiteral(": the output has the wrong size"));
            if (ronda > 0)
                variante.segundos.push_back(segundos);
            std::fprintf(stderr, " %s %.3f s;", qPrintable(variante.nombre), segundos);
        }
        std::fprintf(stderr, "\n");
    }
    borrarSalidas();
}

// The median over the rounds of `cifra` of two variants' times in a round.
template<typename Cifra>
double medianaPorRonda(const Variante &a, const Variante &b, Cifra cifra)
{
    std::vector<double> cifras;
    for (size_t ronda = 0; ronda < a.segundos.size(); ++ronda)
        cifras.push_back(cifra(a.segundos[ronda], b.segundos[ronda]));
    return mediana(cifras);
}

double razon(double a, double b)
{
    return a / b;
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
                                 const double segundos = medirBucleDesnudo(origenes, salida);
                                 plataforma::usarCopiaEnNucleo(true);
                                 return segundos;
                             },
                             {}, {}});
    for (size_t i = 0; i < variantes.size(); ++i)
        variantes[i].salida = QDir(carpeta).filePath(QStringLiteral("salida-%1.mpg").arg(i));
    medirEnRondas(variantes, rondas, total);
    const Variante &junta = variantes[0], &suelo = variantes[1], &desnudo = variantes[2];

    fila(QStringLiteral("seconds, median (fastest of %1 rounds)").arg(rondas));
    for (const Variante &variante : variantes)
        fila(QStringLiteral("  ") + variante.nombre,
             QStringLiteral("%1 (%2)").arg(conDecimales(mediana(variante.segundos), 3),
                                           conDecimales(minimo(variante.segundos), 3)));
    const double pases = double(pasesDeUnaJunta(origenes));
    fila(QStringLiteral("  join, MB/s by the median"), conDecimales(double(total) / 1e6 / mediana(junta.segundos), 0));
    fila(QStringLiteral("  join, blocks per second by the median"), conDecimales(pases / mediana(junta.segundos), 0));
    fila(QStringLiteral("  course floor, blocks per second by the median"),
         conDecimales(pases / mediana(suelo.segundos), 0));
    fila(QStringLiteral("medians of the per-round ratios"));
    fila(QStringLiteral("  join / course floor"), conDecimales(medianaPorRonda(junta, suelo, razon), 3));
    fila(QStringLiteral("  join / bare loop"), conDecimales(medianaPorRonda(junta, desnudo, razon), 3));
    fila(QStringLiteral("  course floor / bare loop"), conDecimales(medianaPorRonda(suelo, desnudo, razon), 3));

    // What a join costs whatever its sources: a join of an empty list.
    lista(&ventanas.form1)->clear();
    std::vector<double> vacias;
    for (int i = 0; i < 5; ++i)
        vacias.push_back(medirJunta(ventanas.form1, junta.salida));
    soltarEnLaLista(origenes, ventanas.form1);
    fila(QStringLiteral("milliseconds per join, median"));
    fila(QStringLiteral("  join minus course floor"),
         conDecimales(medianaPorRonda(junta, suelo, [](double a, double b) { return (a - b) * 1e3; }), 1));
    fila(QStringLiteral("  a join of no sources"), conDecimales(mediana(vacias) * 1e3, 1));

    fila(QStringLiteral("microseconds per block (%1 in a join), median").arg(pases, 0, 'f', 0));
    const auto porBloque = [&](double a, double b) { return (a - b) * 1e6 / pases; };
    fila(QStringLiteral("  join minus bare loop"), conDecimales(medianaPorRonda(junta, desnudo, porBloque), 2));
    fila(QStringLiteral("  course floor minus bare loop"), conDecimales(medianaPorRonda(suelo, desnudo, porBloque), 2));
    fila(QStringLiteral("  bare loop"), conDecimales(mediana(desnudo.segundos) * 1e6 / pases, 2));
    fila(QStringLiteral("  an event pass with nothing to do"), conDecimales(microsegundosPorPase(), 2));
    fila(QStringLiteral("  a change of percent and its pass"));
    mostrarEnPantalla(*Progreso);
    fila(QStringLiteral("    in the progress window"),
         conDecimales(microsegundosPorCambioDeLaBarra(*Progreso->BProgreso), 1));
    Progreso->close();
    fila(QStringLiteral("    on the floor's bar"), conDecimales(microsegundosPorCambioDeLaBarra(barra), 1));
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
    opciones.addOptions({rondas, cancelaciones, bufer, junta});
    opciones.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the outputs go."));
    opciones.addPositionalArgument(QStringLiteral("sources"), QStringLiteral("The files joined."),
                                   QStringLiteral("source..."));
    opciones.process(aplicacion);

    plataforma::usarCopiaEnNucleo(!opciones.isSet(bufer));
    QStringList argumentos = opciones.positionalArguments();
    try {
        if (opciones.isSet(junta))
            return unaJunta(opciones.value(junta), argumentos);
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
