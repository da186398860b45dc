// Measures the join against cat and against a bare copy loop, on sources in
// the page cache, through the real windows on the offscreen platform:
//   tarviq_rendimiento [--sources N] [--size MIB] [--rounds N] [--small MIB]
//                      [--cancels N] [--dir FOLDER] [--buffer]
// Prints the median time and speed of each, the medians of the per-round
// ratios, the joining process's peak memory for two input sizes and how soon
// a click on "Cancelar" stops the join. Figures only: nothing is asserted.

#include "Avance.h"
#include "Ayudantes.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Archivos.h"
#include "plataforma/Copia.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Reloj = std::chrono::steady_clock;

double segundosEntre(Reloj::time_point desde, Reloj::time_point hasta)
{
    return std::chrono::duration<double>(hasta - desde).count();
}

double mediana(std::vector<double> valores)
{
    std::sort(valores.begin(), valores.end());
    const size_t n = valores.size();
    return n == 0 ? 0 : n % 2 ? valores[n / 2] : (valores[n / 2 - 1] + valores[n / 2]) / 2;
}

double minimo(const std::vector<double> &valores)
{
    return valores.empty() ? 0 : *std::min_element(valores.begin(), valores.end());
}

double maximo(const std::vector<double> &valores)
{
    return valores.empty() ? 0 : *std::max_element(valores.begin(), valores.end());
}

// Thrown up to main, so that the folder of sources is removed on the way.
[[noreturn]] void abortar(const QString &motivo)
{
    throw std::runtime_error(motivo.toStdString());
}

// The titles of the boxes answered, in order.
QStringList titulos(const Respondedor &respondedor)
{
    QStringList vistos;
    for (const Respondedor::Caja &caja : respondedor.cajas)
        vistos << caja.titulo;
    return vistos;
}

// Sources of pseudo-random bytes, different from each other, flushed to the
// disk so that no writeback of theirs runs during the measures.
void generarOrigen(const QString &ruta, qint64 bytes, quint64 semilla)
{
    std::vector<quint64> trozo((1 << 20) / sizeof(quint64));
    quint64 x = semilla * 0x9e3779b97f4a7c15ULL + 1;
    for (auto &palabra : trozo) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        palabra = x;
    }
    const int descriptor = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0)
        abortar(QStringLiteral("cannot create ") + ruta);
    for (qint64 escritos = 0; escritos < bytes;) {
        trozo[0] = quint64(escritos) ^ semilla;
        const qint64 cuantos = std::min<qint64>(bytes - escritos, qint64(trozo.size() * sizeof(quint64)));
        const ssize_t hecho = ::write(descriptor, trozo.data(), size_t(cuantos));
        if (hecho <= 0)
            abortar(QStringLiteral("cannot write ") + ruta);
        escritos += hecho;
    }
    if (::fdatasync(descriptor) != 0 || ::close(descriptor) != 0)
        abortar(QStringLiteral("cannot flush ") + ruta);
}

bool mismosBytes(const QString &a, const QString &b)
{
    QFile uno(a), dos(b);
    if (!uno.open(QIODevice::ReadOnly) || !dos.open(QIODevice::ReadOnly) || uno.size() != dos.size())
        return false;
    // Two buffers for the whole comparison: a fresh megabyte per read would
    // cost a page fault per page, which here is most of the time.
    std::vector<char> trozoUno(1 << 20), trozoDos(1 << 20);
    for (;;) {
        const qint64 leidos = uno.read(trozoUno.data(), qint64(trozoUno.size()));
        if (leidos < 0 || dos.read(trozoDos.data(), leidos) != leidos
            || !std::equal(trozoUno.begin(), trozoUno.begin() + leidos, trozoDos.begin()))
            return false;
        if (leidos == 0)
            return true;
    }
}

double medirJunta(TForm1 &form1, const QString &destino)
{
    Respondedor respondedor;
    const auto inicio = Reloj::now();
    form1.Juntar(destino);
    const auto fin = Reloj::now();
    if (titulos(respondedor) != QStringList{QStringLiteral("Finalizado")})
        abortar(QStringLiteral("the join did not finish: ") + titulos(respondedor).join(QStringLiteral(", ")));
    return segundosEntre(inicio, fin);
}

double medirCat(const QStringList &origenes, const QString &destino)
{
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    const QByteArray salida = QFile::encodeName(destino);
    posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, salida.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<QByteArray> argumentos{QByteArrayLiteral("cat")};
    for (const QString &origen : origenes)
        argumentos.push_back(QFile::encodeName(origen));
    std::vector<char *> argv;
    for (auto &argumento : argumentos)
        argv.push_back(argumento.data());
    argv.push_back(nullptr);

    const auto inicio = Reloj::now();
    pid_t hijo = 0;
    int estado = 0;
    const int fallo = posix_spawnp(&hijo, "cat", &acciones, nullptr, argv.data(), environ);
    if (fallo == 0)
        ::waitpid(hijo, &estado, 0);
    const auto fin = Reloj::now();
    posix_spawn_file_actions_destroy(&acciones);
    if (fallo != 0 || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        abortar(QStringLiteral("cat failed"));
    return segundosEntre(inicio, fin);
}

// The join's copy with nothing around it: the program's own copy of each
// source, with no event pass and no bar between the blocks.
double medirBucleDesnudo(const QStringList &origenes, const QString &destino)
{
    const auto bufer = std::make_unique<char[]>(TamanyoBloque);
    const auto inicio = Reloj::now();
    for (const QString &origen : origenes)
        plataforma::copiarOrigen(origen, destino, TamanyoBloque, bufer.get());
    return segundosEntre(inicio, Reloj::now());
}

// Peak resident memory of this process so far, in KiB.
qint64 picoDeMemoria()
{
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly))
        return -1;
    const auto coincidencia = QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+) kB")).match(
        QString::fromLatin1(estado.readAll()));
    return coincidencia.hasMatch() ? coincidencia.captured(1).toLongLong() : -1;
}

// Run in a process of its own by the measure of memory: one join, then the
// peak on standard output.
int unaJunta(const QString &destino, const QStringList &origenes)
{
    Ventanas ventanas;
    ventanas.form1.show();
    lista(&ventanas.form1)->addItems(origenes);
    medirJunta(ventanas.form1, destino);
    std::printf("%lld\n", picoDeMemoria());
    return 0;
}

qint64 memoriaDeUnaJunta(const QString &destino, const QStringList &origenes, bool porElBufer)
{
    QFile::remove(destino);
    QStringList argumentos{QStringLiteral("--one-join"), destino};
    if (porElBufer)
        argumentos << QStringLiteral("--buffer");
    QProcess hijo;
    hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hijo.start(QCoreApplication::applicationFilePath(), argumentos + origenes);
    if (!hijo.waitForFinished(-1) || hijo.exitStatus() != QProcess::NormalExit || hijo.exitCode() != 0)
        abortar(QStringLiteral("the joining process failed"));
    QFile::remove(destino);
    return hijo.readAllStandardOutput().trimmed().toLongLong();
}

struct Cancelacion
{
    int pasesHastaAtenderlo = 0; // event passes from the click's arrival to the one that handles it
    double msHastaAtenderlo = 0;
    double bloquesHastaParar = 0; // blocks copied after that pass
    double msHastaParar = 0;      // handled -> the join stops copying (its box shows)
    double msHastaVolver = 0;     // handled -> Juntar returns, its box answered at once
    double msTrasLaCaja = 0;      // box answered -> Juntar returns
};

// A click on "Cancelar" that arrives as the user's would: from outside the
// join, at a moment of its own (here, once half of the bytes are written),
// queued as a press and a release for the next event pass.
Cancelacion medirCancelacion(TForm1 &form1, const QString &destino, qint64 total)
{
    QFile::remove(destino);
    QPushButton *const boton = Progreso->Button1;
    const QPointF centro = QRectF(boton->rect()).center();
    // Made here, on the windows' thread; posting hands them to Qt.
    auto pulsar = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, centro, boton->mapToGlobal(centro),
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    auto soltar = std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, centro, boton->mapToGlobal(centro),
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);

    Reloj::time_point llegada, atendido, parado, respondido;
    std::atomic<bool> llegado{false}, terminado{false};
    int pases = 0, pasesAlAtender = -1;
    qint64 bytesAlAtender = -1, bytesAlParar = -1;
    // Every event pass starts by waking the dispatcher: counting the wakes
    // counts the passes, one per block.
    const auto contarPases = QObject::connect(QAbstractEventDispatcher::instance(),
                                              &QAbstractEventDispatcher::awake, boton, [&] {
                                                  if (llegado)
                                                      ++pases;
                                              });
    const auto atender = QObject::connect(boton, &QPushButton::clicked, boton, [&] {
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

    std::thread usuario([&] {
        while (!terminado && plataforma::longitudDe(destino) < total / 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (terminado)
            return;
        // The click is whole when the button is released: it arrives then.
        // The flag goes up just before, so a pass that starts in between
        // counts too: the count may be one too high, never too low.
        QCoreApplication::postEvent(boton, pulsar.release());
        llegada = Reloj::now();
        llegado = true;
        QCoreApplication::postEvent(boton, soltar.release());
    });
    try {
        form1.Juntar(destino);
    } catch (...) {
        terminado = true;
        usuario.join();
        throw;
    }
    const auto devuelto = Reloj::now();
    terminado = true;
    usuario.join();
    QObject::disconnect(contarPases);
    QObject::disconnect(atender);

    if (pasesAlAtender < 0 || titulos(respondedor) != QStringList{QStringLiteral("Tarviq - Juntacion cancelada")}
        || QFile::exists(destino))
        abortar(QStringLiteral("the cancel was not seen as one"));
    const auto ms = [](Reloj::time_point desde, Reloj::time_point hasta) { return segundosEntre(desde, hasta) * 1e3; };
    return {pasesAlAtender,
            ms(llegada, atendido),
            double(bytesAlParar - bytesAlAtender) / TamanyoBloque,
            ms(atendido, parado),
            ms(atendido, devuelto),
            ms(respondido, devuelto)};
}

QString modeloDeCpu()
{
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    if (cpu.open(QIODevice::ReadOnly))
        for (const QByteArray &linea : cpu.readAll().split('\n'))
            if (linea.startsWith("model name"))
                return QString::fromUtf8(linea.mid(linea.indexOf(':') + 1).trimmed());
    return QStringLiteral("unknown");
}

QtMessageHandler avisosDeQt = nullptr;

// The offscreen platform warns at every window shown that it has no window
// manager hints, and Qt that there is no runtime folder; neither touches a
// measure, and they would bury the figures.
void callarAvisosDelEntorno(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    if (tipo == QtWarningMsg
        && (texto.contains(QLatin1String("propagateSizeHints")) || texto.contains(QLatin1String("XDG_RUNTIME_DIR"))))
        return;
    avisosDeQt(tipo, contexto, texto);
}

// What a run wrote, for a Ctrl-C or a closed pipe, which skip the
// destructors: the handler removes it with calls that are safe there.
std::vector<std::string> archivosHechos;
std::string carpetaHecha;

void limpiarYTerminar(int senyal)
{
    for (const std::string &archivo : archivosHechos)
        ::unlink(archivo.c_str());
    ::rmdir(carpetaHecha.c_str());
    ::signal(senyal, SIG_DFL);
    ::raise(senyal);
}

void limpiarSiSeInterrumpe(const QString &carpeta, const QStringList &archivos)
{
    carpetaHecha = QFile::encodeName(carpeta).toStdString();
    for (const QString &archivo : archivos)
        archivosHechos.push_back(QFile::encodeName(archivo).toStdString());
    for (int senyal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        ::signal(senyal, limpiarYTerminar);
}

double mbPorSegundo(qint64 bytes, double segundos)
{
    return double(bytes) / 1e6 / segundos;
}

struct Opciones
{
    int origenes = 3;
    qint64 tamanyo = 0;  // bytes of each source
    qint64 pequenyo = 0; // bytes of each source of the second memory measure
    int rondas = 7;
    int cancelaciones = 5;
    QString carpeta;
    bool porElBufer = false;
};

int medir(const Opciones &opciones)
{
    const int cuantos = opciones.origenes;
    const qint64 tamanyo = opciones.tamanyo;
    const qint64 pequenyo = opciones.pequenyo;
    const int rondas = opciones.rondas;
    const int cancelaciones = opciones.cancelaciones;
    const bool porElBufer = opciones.porElBufer;
    const qint64 total = cuantos * tamanyo;

    QTemporaryDir carpeta(opciones.carpeta + QStringLiteral("/tarviq-rendimiento-XXXXXX"));
    if (!carpeta.isValid())
        abortar(QStringLiteral("cannot make a folder in ") + opciones.carpeta);
    const QStorageInfo disco(carpeta.path());
    if (disco.bytesAvailable() < 2 * total + 4 * cuantos * pequenyo)
        abortar(QStringLiteral("not enough room in ") + carpeta.path());

    std::printf("Tarviq join benchmark\n");
    std::printf("machine: %d CPUs, %s; %s %s; %s on %s\n", int(::sysconf(_SC_NPROCESSORS_ONLN)),
                qPrintable(modeloDeCpu()), qPrintable(QSysInfo::kernelType()),
                qPrintable(QSysInfo::kernelVersion()), qPrintable(carpeta.path()),
                disco.fileSystemType().constData());
    std::printf("sources: %d x %lld MiB = %lld MiB; block %lld bytes; copy %s\n", cuantos, tamanyo >> 20,
                total >> 20, TamanyoBloque, porElBufer ? "through the buffer (read + write)" : "in the kernel");

    QStringList origenes, pequenyos;
    for (int i = 0; i < cuantos; ++i) {
        origenes << carpeta.filePath(QStringLiteral("origen-%1.mpg").arg(i + 1));
        pequenyos << carpeta.filePath(QStringLiteral("pequenyo-%1.mpg").arg(i + 1));
    }
    const QStringList salidas{carpeta.filePath(QStringLiteral("junta.mpg")), carpeta.filePath(QStringLiteral("cat.mpg")),
                              carpeta.filePath(QStringLiteral("desnudo.mpg")),
                              carpeta.filePath(QStringLiteral("lectura.mpg"))};
    limpiarSiSeInterrumpe(carpeta.path(), origenes + pequenyos + salidas);
    for (int i = 0; i < cuantos; ++i) {
        generarOrigen(origenes[i], tamanyo, quint64(i) + 1);
        generarOrigen(pequenyos[i], pequenyo, quint64(i) + 101);
    }
    Ventanas ventanas;
    ventanas.form1.show();
    lista(&ventanas.form1)->addItems(origenes);

    // What is timed, in the order of every round. The last loop is the
    // join's copy as it was before blocks were copied in the kernel.
    struct Variante
    {
        const char *nombre;
        QString salida;
        std::function<double(const QString &)> medir;
        std::vector<double> segundos;
    };
    std::vector<Variante> variantes{
        {"join (Juntar)", salidas[0],
         [&](const QString &salida) { return medirJunta(ventanas.form1, salida); }, {}},
        {"cat", salidas[1],
         [&](const QString &salida) { return medirCat(origenes, salida); }, {}},
        {"bare loop", salidas[2],
         [&](const QString &salida) { return medirBucleDesnudo(origenes, salida); }, {}},
    };
    if (!porElBufer)
        variantes.push_back({"bare loop, read + write", salidas[3],
                             [&](const QString &salida) {
                                 plataforma::usarCopiaEnNucleo(false);
                                 const double segundos = medirBucleDesnudo(origenes, salida);
                                 plataforma::usarCopiaEnNucleo(true);
                                 return segundos;
                             },
                             {}});
    const QString salidaJunta = variantes[0].salida;

    // Dirty pages of an earlier output would be written back during a later
    // run and slow it: every output goes before every run.
    const auto borrarSalidas = [&] {
        for (const Variante &variante : variantes)
            QFile::remove(variante.salida);
    };

    // Round 0 warms the page cache and the windows and checks every output
    // against the join's, one at a time; it is not counted.
    std::vector<double> juntaCat, juntaDesnudo;
    std::printf("\nround   seconds:");
    for (const Variante &variante : variantes)
        std::printf(" | %s", variante.nombre);
    std::printf("\n");
    for (int ronda = 0; ronda <= rondas; ++ronda) {
        const bool calentar = ronda == 0;
        std::vector<double> tiempos;
        for (Variante &variante : variantes) {
            if (!calentar || &variante == &variantes[0])
                borrarSalidas();
            tiempos.push_back(variante.medir(variante.salida));
            if (plataforma::longitudDe(variante.salida) != total)
                abortar(variante.salida + QStringLiteral(" has the wrong size"));
            if (calentar && &variante != &variantes[0]) {
                if (!mismosBytes(variante.salida, salidaJunta))
                    abortar(variante.salida + QStringLiteral(" differs from the join"));
                QFile::remove(variante.salida);
            }
        }
        if (!calentar) {
            for (size_t i = 0; i < variantes.size(); ++i)
                variantes[i].segundos.push_back(tiempos[i]);
            juntaCat.push_back(tiempos[0] / tiempos[1]);
            juntaDesnudo.push_back(tiempos[0] / tiempos[2]);
        }
        std::printf("%5s          ", calentar ? "warm" : qPrintable(QString::number(ronda)));
        for (double t : tiempos)
            std::printf(" %8.3f", t);
        std::printf("\n");
        std::fflush(stdout);
    }
    borrarSalidas();

    std::printf("\n%d rounds                  median s      MB/s     min s     max s\n", rondas);
    for (const Variante &variante : variantes)
        std::printf("%-26s %9.3f %9.0f %9.3f %9.3f\n", variante.nombre, mediana(variante.segundos),
                    mbPorSegundo(total, mediana(variante.segundos)),
                    minimo(variante.segundos), maximo(variante.segundos));
    // On a shared or virtual machine one side of a round can be slowed by
    // something else; the fastest rounds show what each can do.
    std::printf("join / cat                 %9.2f   (median of the per-round ratios; %.2f fastest to fastest)\n",
                mediana(juntaCat), minimo(variantes[0].segundos) / minimo(variantes[1].segundos));
    std::printf("join / bare loop           %9.2f   (median of the per-round ratios; %.2f fastest to fastest)\n",
                mediana(juntaDesnudo), minimo(variantes[0].segundos) / minimo(variantes[2].segundos));
    std::fflush(stdout);

    std::printf("\npeak resident memory of a joining process (VmHWM)\n");
    std::printf("  no sources          %8.1f MiB\n",
                memoriaDeUnaJunta(salidaJunta, {}, porElBufer) / 1024.0);
    std::printf("  %d x %4lld MiB        %8.1f MiB\n", cuantos, pequenyo >> 20,
                memoriaDeUnaJunta(salidaJunta, pequenyos, porElBufer) / 1024.0);
    std::printf("  %d x %4lld MiB        %8.1f MiB\n", cuantos, tamanyo >> 20,
                memoriaDeUnaJunta(salidaJunta, origenes, porElBufer) / 1024.0);
    std::fflush(stdout);

    if (cancelaciones > 0) {
        std::vector<double> pases, msAtender, bloquesParar, msParar, msVolver, msCaja;
        for (int i = 0; i < cancelaciones; ++i) {
            const Cancelacion c = medirCancelacion(ventanas.form1, salidaJunta, total);
            pases.push_back(c.pasesHastaAtenderlo);
            msAtender.push_back(c.msHastaAtenderlo);
            bloquesParar.push_back(c.bloquesHastaParar);
            msParar.push_back(c.msHastaParar);
            msVolver.push_back(c.msHastaVolver);
            msCaja.push_back(c.msTrasLaCaja);
        }
        std::printf("\ncancel: %d clicks, each arriving from another thread halfway through a join\n",
                    cancelaciones);
        std::printf("                                                median       max\n");
        const auto fila = [](const char *que, const std::vector<double> &valores) {
            std::printf("  %-42s %9.3f %9.3f\n", que, mediana(valores), maximo(valores));
        };
        fila("event passes until the one that handles it", pases);
        fila("ms until it is handled", msAtender);
        fila("blocks copied after that pass", bloquesParar);
        fila("ms from that pass until the copy stops", msParar);
        fila("ms from that pass until Juntar returns", msVolver);
        fila("  of which after the box is answered", msCaja);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    avisosDeQt = qInstallMessageHandler(callarAvisosDelEntorno);
    QApplication aplicacion(argc, argv);
    plataforma::prepararAplicacion(aplicacion);

    QCommandLineParser opciones;
    opciones.setApplicationDescription(QStringLiteral("Times the join beside cat and a bare copy loop."));
    opciones.addHelpOption();
    const QCommandLineOption origenesOpt(QStringLiteral("sources"), QStringLiteral("Number of sources (3)."),
                                         QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption tamanyoOpt(QStringLiteral("size"), QStringLiteral("Size of each source in MiB (256)."),
                                        QStringLiteral("mib"), QStringLiteral("256"));
    const QCommandLineOption rondasOpt(QStringLiteral("rounds"), QStringLiteral("Timed rounds (7)."),
                                       QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption pequenyoOpt(QStringLiteral("small"),
                                         QStringLiteral("Size of each source in MiB for the second memory "
                                                        "measure (16)."),
                                         QStringLiteral("mib"), QStringLiteral("16"));
    const QCommandLineOption cancelacionesOpt(QStringLiteral("cancels"), QStringLiteral("Cancels timed (5)."),
                                              QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption carpetaOpt(QStringLiteral("dir"),
                                        QStringLiteral("Folder for the sources and outputs, on a disk (/var/tmp)."),
                                        QStringLiteral("folder"), QStringLiteral("/var/tmp"));
    const QCommandLineOption buferOpt(QStringLiteral("buffer"),
                                      QStringLiteral("Copy every block through the buffer, not in the kernel."));
    const QCommandLineOption unaJuntaOpt(QStringLiteral("one-join"),
                                         QStringLiteral("Internal: join the sources into <destination> and print "
                                                        "the peak memory."),
                                         QStringLiteral("destination"));
    opciones.addOptions({origenesOpt, tamanyoOpt, rondasOpt, pequenyoOpt, cancelacionesOpt, carpetaOpt, buferOpt,
                         unaJuntaOpt});
    opciones.process(aplicacion);

    Opciones elegidas;
    elegidas.porElBufer = opciones.isSet(buferOpt);
    plataforma::usarCopiaEnNucleo(!elegidas.porElBufer);
    try {
        if (opciones.isSet(unaJuntaOpt))
            return unaJunta(opciones.value(unaJuntaOpt), opciones.positionalArguments());
        elegidas.origenes = opciones.value(origenesOpt).toInt();
        elegidas.tamanyo = opciones.value(tamanyoOpt).toLongLong() << 20;
        elegidas.pequenyo = opciones.value(pequenyoOpt).toLongLong() << 20;
        elegidas.rondas = opciones.value(rondasOpt).toInt();
        elegidas.cancelaciones = opciones.value(cancelacionesOpt).toInt();
        elegidas.carpeta = opciones.value(carpetaOpt);
        if (elegidas.origenes < 1 || elegidas.tamanyo <= 0 || elegidas.pequenyo <= 0 || elegidas.rondas < 1
            || elegidas.cancelaciones < 0)
            abortar(QStringLiteral("counts and sizes must be positive"));
        return medir(elegidas);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarviq_rendimiento: %s\n", error.what());
        return 1;
    }
}
