// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the join against cat and against a bare copy loop, on sources in
// the page cache, through the real windows on one or more platforms:
//   tarviq_rendimiento [--platforms offscreen|xcb|wayland|all] [--sources N]
//                      [--size MIB] [--rounds N] [--small MIB] [--cancels N]
//                      [--dir FOLDER] [--buffer] [--mpeg FILE]
// Every platform's windows live in a process of their own, and every round
// runs each platform's join in turn beside cat and the bare loop, so that
// their ratios compare. Prints the median time and speed of each, the
// medians of the per-round ratios, the joining process's peak memory for
// two input sizes, how soon a click on "Cancelar" stops the join and, when
// ffmpeg is installed, the join beside ffmpeg's concat on a real MPEG.
// Figures only: nothing is asserted.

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
#include <QFileInfo>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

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

// Times a whole process, from its start to its end: its standard output
// goes to `salida` (or nowhere), and `entorno` ("NAME=value") is set on top
// of this process's environment.
double medirProceso(const QStringList &argumentos, const QString &salida = {}, const QStringList &entorno = {})
{
    std::vector<QByteArray> textos;
    for (const QString &argumento : argumentos)
        textos.push_back(QFile::encodeName(argumento));
    std::vector<QByteArray> variables;
    for (char **variable = environ; *variable; ++variable)
        if (std::none_of(entorno.begin(), entorno.end(), [&](const QString &puesta) {
                return QByteArray(*variable).startsWith(puesta.section(QLatin1Char('='), 0, 0).toLocal8Bit() + '=');
            }))
            variables.push_back(*variable);
    for (const QString &puesta : entorno)
        variables.push_back(puesta.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (auto &texto : textos)
        argv.push_back(texto.data());
    argv.push_back(nullptr);
    for (auto &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    const QByteArray rutaSalida = QFile::encodeName(salida.isEmpty() ? QStringLiteral("/dev/null") : salida);
    posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, rutaSalida.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const auto inicio = Reloj::now();
    pid_t hijo = 0;
    int estado = 0;
    const int fallo = posix_spawnp(&hijo, argv[0], &acciones, nullptr, argv.data(), envp.data());
    if (fallo == 0)
        ::waitpid(hijo, &estado, 0);
    const auto fin = Reloj::now();
    posix_spawn_file_actions_destroy(&acciones);
    if (fallo != 0 || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        abortar(argumentos.first() + QStringLiteral(" failed"));
    return segundosEntre(inicio, fin);
}

double medirCat(const QStringList &origenes, const QString &destino)
{
    return medirProceso(QStringList{QStringLiteral("cat")} + origenes, destino);
}

// The join's copy with nothing around it: the program's own copy of each
// source, with no event pass and no bar between the blocks.
double medirBucleDesnudo(const QStringList &origenes, const QString &destino)
{
    const auto bufer = std::make_unique<char[]>(TamanyoBloque);
    const auto inicio = Reloj::now();
    plataforma::DestinoDeLaJunta salida(destino);
    for (const QString &origen : origenes)
        plataforma::copiarOrigen(origen, salida, TamanyoBloque, bufer.get());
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

// The environment of a process whose windows show on `plataforma`: the
// display or compositor it needs is already in this process's environment.
QStringList entornoDe(const QString &plataforma)
{
    return {QStringLiteral("QT_QPA_PLATFORM=") + plataforma};
}

QStringList argumentosDeUnaJunta(const QString &destino, const QStringList &origenes, bool porElBufer)
{
    QStringList argumentos{QCoreApplication::applicationFilePath(), QStringLiteral("--one-join"), destino};
    if (porElBufer)
        argumentos << QStringLiteral("--buffer");
    return argumentos + origenes;
}

qint64 memoriaDeUnaJunta(const QString &destino, const QStringList &origenes, bool porElBufer,
                         const QString &plataforma)
{
    QFile::remove(destino);
    QStringList argumentos = argumentosDeUnaJunta(destino, origenes, porElBufer);
    QProcess hijo;
    hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), plataforma);
    hijo.setProcessEnvironment(entorno);
    hijo.start(argumentos.takeFirst(), argumentos);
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

// An event pass with nothing to do, as the join makes before every block.
double microsegundosPorPase()
{
    constexpr int pases = 100000;
    std::vector<double> veces;
    for (int i = 0; i < 5; ++i) {
        const auto inicio = Reloj::now();
        for (int j = 0; j < pases; ++j)
            plataforma::procesarMensajes();
        veces.push_back(segundosEntre(inicio, Reloj::now()) * 1e6 / pases);
    }
    return mediana(veces);
}

// A change of one percent on the bar, as after a block, and the event pass
// before the next block, with the progress window up as during a join.
double microsegundosPorCambioDeLaBarra()
{
    Progreso->show();
    // A real display shows the window a little later; until then nothing
    // would be painted.
    const auto limite = Reloj::now() + std::chrono::seconds(5);
    while (!(Progreso->windowHandle() && Progreso->windowHandle()->isExposed()) && Reloj::now() < limite)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QProgressBar *const barra = Progreso->BProgreso;
    std::vector<double> veces;
    for (int i = 0; i < 5; ++i) {
        barra->setValue(0);
        plataforma::procesarMensajes();
        const auto inicio = Reloj::now();
        for (int valor = 1; valor <= 100; ++valor) {
            barra->setValue(valor);
            plataforma::procesarMensajes();
        }
        veces.push_back(segundosEntre(inicio, Reloj::now()) * 1e6 / 100);
    }
    Progreso->close();
    return mediana(veces);
}

// Qt shows windows on one platform per process, so every platform measured
// has a process of its own: its windows stay up with the sources listed,
// and each line on its standard input runs one measure there and answers
// one line:
//   join    the join's seconds
//   cancel  the figures of one cancel, in Cancelacion's order
//   pass    microseconds of an event pass with nothing to do, then of a
//           change of the bar followed by its event pass
// Its first line says that the windows are up.
int servirMedidas(const QString &destino, const QStringList &origenes)
{
    Ventanas ventanas;
    ventanas.form1.show();
    lista(&ventanas.form1)->addItems(origenes);
    qint64 total = 0;
    for (const QString &origen : origenes)
        total += plataforma::longitudDe(origen);
    std::printf("%s\n", qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);

    char orden[64];
    while (std::fgets(orden, sizeof orden, stdin)) {
        const QByteArray cual = QByteArray(orden).trimmed();
        if (cual == "join") {
            QFile::remove(destino);
            std::printf("%.9f\n", medirJunta(ventanas.form1, destino));
        } else if (cual == "cancel") {
            const Cancelacion c = medirCancelacion(ventanas.form1, destino, total);
            std::printf("%d %.6f %.6f %.6f %.6f %.6f\n", c.pasesHastaAtenderlo, c.msHastaAtenderlo,
                        c.bloquesHastaParar, c.msHastaParar, c.msHastaVolver, c.msTrasLaCaja);
        } else if (cual == "pass") {
            std::printf("%.4f %.4f\n", microsegundosPorPase(), microsegundosPorCambioDeLaBarra());
        } else {
            abortar(QStringLiteral("unknown order ") + QString::fromLatin1(cual));
        }
        std::fflush(stdout);
    }
    return 0;
}

// Children to end if the run is interrupted.
std::vector<pid_t> procesosHijos;

// The windows' process of one platform, seen from the benchmark.
class VentanasEn
{
public:
    VentanasEn(const QString &plataforma, const QString &destino, const QStringList &origenes)
        : plataforma(plataforma)
    {
        proceso_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), plataforma);
        proceso_.setProcessEnvironment(entorno);
        proceso_.start(QCoreApplication::applicationFilePath(),
                       QStringList{QStringLiteral("--windows"), destino} + origenes);
        if (proceso_.waitForStarted(-1))
            procesosHijos.push_back(pid_t(proceso_.processId()));
        if (leerLinea() != plataforma)
            abortar(QStringLiteral("no windows on the ") + plataforma
                    + QStringLiteral(" platform (scripts/bench starts Xvfb for xcb and Weston for wayland)"));
    }
    ~VentanasEn()
    {
        proceso_.closeWriteChannel();
        if (!proceso_.waitForFinished(10000))
            proceso_.kill();
        proceso_.waitForFinished(-1);
    }
    VentanasEn(const VentanasEn &) = delete;
    VentanasEn &operator=(const VentanasEn &) = delete;

    // Runs `orden` there and returns the figures of its answer.
    std::vector<double> pedir(const char *orden)
    {
        proceso_.write(QByteArray(orden) + '\n');
        const QByteArray respuesta = leerLinea();
        std::vector<double> cifras;
        for (const QByteArray &cifra : respuesta.split(' '))
            if (!cifra.isEmpty())
                cifras.push_back(cifra.toDouble());
        if (cifras.empty())
            abortar(QStringLiteral("the windows on ") + plataforma + QStringLiteral(" did not answer ")
                    + QLatin1String(orden));
        return cifras;
    }

    const QString plataforma;

private:
    QByteArray leerLinea()
    {
        while (!proceso_.canReadLine())
            if (!proceso_.waitForReadyRead(-1))
                return {};
        return proceso_.readLine().trimmed();
    }

    QProcess proceso_;
};

QString modeloDeCpu()
{
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    if (cpu.open(QIODevice::ReadOnly))
        for (const QByteArray &linea : cpu.readAll().split('\n'))
            if (linea.startsWith("model name"))
                return QString::fromUtf8(linea.mid(linea.indexOf(':') + 1).trimmed());
    return QStringLiteral("unknown");
}

// A real MPEG-1 program stream that Debian ships (in python-pygame-doc),
// small and freely licensed; the comparison with ffmpeg repeats it.
const QString MuestraMpeg = QStringLiteral("/usr/share/doc/python-pygame-doc/examples/data/blue.mpg");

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
    for (const pid_t hijo : procesosHijos)
        ::kill(hijo, SIGKILL);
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
    QStringList plataformas;
    int origenes = 3;
    qint64 tamanyo = 0;  // bytes of each source
    qint64 pequenyo = 0; // bytes of each source of the second memory measure
    int rondas = 7;
    int cancelaciones = 5;
    QString carpeta;
    bool porElBufer = false;
    QString mpeg; // a real MPEG to repeat for the comparison with ffmpeg
};

// Event passes of a join of these sources: one before every block, the
// last one before the block that finds the end.
qint64 pasesDeUnaJunta(const QStringList &origenes)
{
    qint64 pases = 0;
    for (const QString &origen : origenes)
        pases += (plataforma::longitudDe(origen) + TamanyoBloque - 1) / TamanyoBloque + 1;
    return pases;
}

// One row of figures side by side, a column per platform.
void filaPorPlataforma(const char *que, const std::vector<double> &cifras, const char *formato = "%13.2f")
{
    std::printf("  %-48s", que);
    for (double cifra : cifras)
        std::printf(formato, cifra);
    std::printf("\n");
}

void cabeceraPorPlataforma(const char *titulo, const QStringList &plataformas)
{
    std::printf("\n%-50s", titulo);
    for (const QString &plataforma : plataformas)
        std::printf("%13s", qPrintable(plataforma));
    std::printf("\n");
}

// Sources made of a real MPEG repeated, as big as the benchmark's sources.
void repetirMpeg(const QString &muestra, const QString &ruta, qint64 bytes)
{
    QFile entrada(muestra);
    if (!entrada.open(QIODevice::ReadOnly))
        abortar(QStringLiteral("cannot read ") + muestra);
    const QByteArray una = entrada.readAll();
    QByteArray trozo;
    while (trozo.size() < (1 << 20))
        trozo += una;
    QFile salida(ruta);
    if (una.isEmpty() || !salida.open(QIODevice::WriteOnly))
        abortar(QStringLiteral("cannot write ") + ruta);
    for (qint64 escritos = 0; escritos + trozo.size() <= bytes; escritos += trozo.size())
        if (salida.write(trozo) != trozo.size())
            abortar(QStringLiteral("cannot write ") + ruta);
    if (!salida.flush() || ::fdatasync(salida.handle()) != 0)
        abortar(QStringLiteral("cannot flush ") + ruta);
}

// The join beside ffmpeg's concat, which parses every packet: both whole
// processes (start-up included), in turn, on the same real MPEG sources.
void compararConFfmpeg(const Opciones &opciones, const QTemporaryDir &carpeta, const QStringList &mpegs,
                       qint64 tamanyoMpeg)
{
    const QString salida = carpeta.filePath(QStringLiteral("comparada.mpg"));
    const QString lista = carpeta.filePath(QStringLiteral("lista-ffmpeg.txt"));
    QFile archivoLista(lista);
    if (!archivoLista.open(QIODevice::WriteOnly))
        abortar(QStringLiteral("cannot write ") + lista);
    for (QString mpeg : mpegs)
        archivoLista.write("file '" + mpeg.replace(QLatin1Char('\''), QStringLiteral("'\\''")).toUtf8() + "'\n");
    archivoLista.close();
    const QStringList ffmpeg{QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                             QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("concat"),
                             QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"), lista,
                             QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-y"), salida};

    std::printf("\nbeside ffmpeg: %d x about %lld MiB of %s repeated; whole processes, in turn\n", int(mpegs.size()),
                tamanyoMpeg >> 20, qPrintable(QFileInfo(opciones.mpeg).fileName()));
    std::printf("round   seconds:");
    for (const QString &plataforma : opciones.plataformas)
        std::printf(" | join, %s", qPrintable(plataforma));
    std::printf(" | ffmpeg -f concat -c copy\n");
    const auto n = size_t(opciones.plataformas.size());
    std::vector<std::vector<double>> juntas(n), proporciones(n);
    std::vector<double> ffmpegs;
    qint64 tamanyoFfmpeg = 0;
    for (int ronda = 0; ronda <= opciones.rondas; ++ronda) {
        std::vector<double> tiempos(n + 1);
        for (size_t j = 0; j < n; ++j) {
            const size_t i = (j + size_t(ronda)) % n; // the platforms take turns at going first
            QFile::remove(salida);
            tiempos[i] = medirProceso(argumentosDeUnaJunta(salida, mpegs, opciones.porElBufer), {},
                                      entornoDe(opciones.plataformas[int(i)]));
        }
        QFile::remove(salida);
        tiempos[n] = medirProceso(ffmpeg);
        tamanyoFfmpeg = plataforma::longitudDe(salida);
        QFile::remove(salida);
        if (ronda > 0) {
            for (size_t i = 0; i < n; ++i) {
                juntas[i].push_back(tiempos[i]);
                proporciones[i].push_back(tiempos[i] / tiempos[n]);
            }
            ffmpegs.push_back(tiempos[n]);
        }
        std::printf("%5s          ", ronda == 0 ? "warm" : qPrintable(QString::number(ronda)));
        for (double t : tiempos)
            std::printf(" %8.3f", t);
        std::printf("\n");
        std::fflush(stdout);
    }
    cabeceraPorPlataforma("", opciones.plataformas);
    std::vector<double> medianas, medianasProporciones;
    for (size_t i = 0; i < n; ++i) {
        medianas.push_back(mediana(juntas[i]));
        medianasProporciones.push_back(mediana(proporciones[i]));
    }
    filaPorPlataforma("join, median s", medianas, "%13.3f");
    filaPorPlataforma("join / ffmpeg (median of per-round ratios)", medianasProporciones);
    std::printf("  ffmpeg, median s %.3f (output %lld MiB: it rewrites the packets)\n", mediana(ffmpegs),
                tamanyoFfmpeg >> 20);
}

int medir(const Opciones &opciones)
{
    const int cuantos = opciones.origenes;
    const qint64 tamanyo = opciones.tamanyo;
    const qint64 pequenyo = opciones.pequenyo;
    const int rondas = opciones.rondas;
    const int cancelaciones = opciones.cancelaciones;
    const bool porElBufer = opciones.porElBufer;
    const qint64 total = cuantos * tamanyo;
    // A few hundred MB of real MPEG is enough to see ffmpeg's pace.
    const qint64 tamanyoMpeg = std::min<qint64>(tamanyo, qint64(100) << 20);
    const bool conFfmpeg = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
                           && QFileInfo(opciones.mpeg).isFile();

    QTemporaryDir carpeta(opciones.carpeta + QStringLiteral("/tarviq-rendimiento-XXXXXX"));
    if (!carpeta.isValid())
        abortar(QStringLiteral("cannot make a folder in ") + opciones.carpeta);
    const QStorageInfo disco(carpeta.path());
    if (disco.bytesAvailable() < (conFfmpeg ? 4 : 2) * total + 4 * cuantos * pequenyo)
        abortar(QStringLiteral("not enough room in ") + carpeta.path());

    std::printf("Tarviq join benchmark\n");
    std::printf("machine: %d CPUs, %s; %s %s; %s on %s\n", int(::sysconf(_SC_NPROCESSORS_ONLN)),
                qPrintable(modeloDeCpu()), qPrintable(QSysInfo::kernelType()),
                qPrintable(QSysInfo::kernelVersion()), qPrintable(carpeta.path()),
                disco.fileSystemType().constData());
    std::printf("sources: %d x %lld MiB = %lld MiB; block %lld bytes; copy %s\n", cuantos, tamanyo >> 20,
                total >> 20, TamanyoBloque, porElBufer ? "through the buffer (read + write)" : "in the kernel");
    std::printf("platforms: %s, each in a process of its own\n", qPrintable(opciones.plataformas.join(", ")));

    QStringList origenes, pequenyos, mpegs;
    for (int i = 0; i < cuantos; ++i) {
        origenes << carpeta.filePath(QStringLiteral("origen-%1.mpg").arg(i + 1));
        pequenyos << carpeta.filePath(QStringLiteral("pequenyo-%1.mpg").arg(i + 1));
        if (conFfmpeg)
            mpegs << carpeta.filePath(QStringLiteral("real-%1.mpg").arg(i + 1));
    }
    QStringList salidas{carpeta.filePath(QStringLiteral("cat.mpg")), carpeta.filePath(QStringLiteral("desnudo.mpg")),
                        carpeta.filePath(QStringLiteral("lectura.mpg")),
                        carpeta.filePath(QStringLiteral("comparada.mpg")),
                        carpeta.filePath(QStringLiteral("lista-ffmpeg.txt"))};
    for (const QString &plataforma : opciones.plataformas)
        salidas << carpeta.filePath(QStringLiteral("junta-%1.mpg").arg(plataforma));
    limpiarSiSeInterrumpe(carpeta.path(), origenes + pequenyos + mpegs + salidas);
    for (int i = 0; i < cuantos; ++i) {
        generarOrigen(origenes[i], tamanyo, quint64(i) + 1);
        generarOrigen(pequenyos[i], pequenyo, quint64(i) + 101);
        if (conFfmpeg)
            repetirMpeg(opciones.mpeg, mpegs[i], tamanyoMpeg);
    }

    std::vector<std::unique_ptr<VentanasEn>> ventanas;
    for (const QString &plataforma : opciones.plataformas)
        ventanas.push_back(std::make_unique<VentanasEn>(
            plataforma, carpeta.filePath(QStringLiteral("junta-%1.mpg").arg(plataforma)), origenes));

    // What is timed, in the order of every round: the join on each
    // platform, then the rest. The last loop is the join's copy as it was
    // before blocks were copied in the kernel.
    struct Variante
    {
        QString nombre;
        QString salida;
        std::function<double(const QString &)> medir;
        std::vector<double> segundos;
    };
    std::vector<Variante> variantes;
    for (const auto &en : ventanas)
        variantes.push_back({QStringLiteral("join, ") + en->plataforma,
                             carpeta.filePath(QStringLiteral("junta-%1.mpg").arg(en->plataforma)),
                             [&en = *en](const QString &) { return en.pedir("join").front(); },
                             {}});
    const size_t juntas = variantes.size();
    variantes.push_back({QStringLiteral("cat"), salidas[0],
                         [&](const QString &salida) { return medirCat(origenes, salida); }, {}});
    const size_t cat = variantes.size() - 1;
    variantes.push_back({QStringLiteral("bare loop"), salidas[1],
                         [&](const QString &salida) { return medirBucleDesnudo(origenes, salida); }, {}});
    const size_t desnudo = variantes.size() - 1;
    if (!porElBufer)
        variantes.push_back({QStringLiteral("bare loop, read + write"), salidas[2],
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
    // against the first join's, one at a time; it is not counted.
    std::vector<std::vector<double>> juntaCat(juntas), juntaDesnudo(juntas), extraPorPase(juntas);
    const double pases = double(pasesDeUnaJunta(origenes));
    std::printf("\nround   seconds:");
    for (const Variante &variante : variantes)
        std::printf(" | %s", qPrintable(variante.nombre));
    std::printf("\n");
    for (int ronda = 0; ronda <= rondas; ++ronda) {
        const bool calentar = ronda == 0;
        // The platforms take turns at going first, so that none always
        // follows the same run.
        std::vector<size_t> orden(variantes.size());
        for (size_t i = 0; i < orden.size(); ++i)
            orden[i] = i < juntas ? (i + size_t(ronda)) % juntas : i;
        std::vector<double> tiempos(variantes.size());
        for (const size_t i : orden) {
            Variante &variante = variantes[i];
            if (!calentar || &variante == &variantes[0])
                borrarSalidas();
            tiempos[i] = variante.medir(variante.salida);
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
            for (size_t i = 0; i < juntas; ++i) {
                juntaCat[i].push_back(tiempos[i] / tiempos[cat]);
                juntaDesnudo[i].push_back(tiempos[i] / tiempos[desnudo]);
                extraPorPase[i].push_back((tiempos[i] - tiempos[desnudo]) * 1e6 / pases);
            }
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
        std::printf("%-26s %9.3f %9.0f %9.3f %9.3f\n", qPrintable(variante.nombre), mediana(variante.segundos),
                    mbPorSegundo(total, mediana(variante.segundos)), minimo(variante.segundos),
                    maximo(variante.segundos));

    // The ratios side by side. On a shared or virtual machine one side of a
    // round can be slowed by something else; the fastest rounds show what
    // each can do.
    const auto porJunta = [&](auto &&cifra) {
        std::vector<double> cifras;
        for (size_t i = 0; i < juntas; ++i)
            cifras.push_back(cifra(i));
        return cifras;
    };
    const auto masRapidas = [&](size_t otra) {
        return porJunta([&](size_t i) { return minimo(variantes[i].segundos) / minimo(variantes[otra].segundos); });
    };
    cabeceraPorPlataforma("the join on each platform", opciones.plataformas);
    filaPorPlataforma("join / bare loop (median of per-round ratios)",
                      porJunta([&](size_t i) { return mediana(juntaDesnudo[i]); }));
    filaPorPlataforma("  fastest to fastest", masRapidas(desnudo));
    filaPorPlataforma("join / cat (median of per-round ratios)",
                      porJunta([&](size_t i) { return mediana(juntaCat[i]); }));
    filaPorPlataforma("  fastest to fastest", masRapidas(cat));
    std::printf("  per event pass (%.0f in a join), in microseconds:\n", pases);
    filaPorPlataforma("join minus bare loop (median per round)",
                      porJunta([&](size_t i) { return mediana(extraPorPase[i]); }));
    std::vector<double> soloPase, cambio;
    for (const auto &en : ventanas) {
        const std::vector<double> cifras = en->pedir("pass");
        soloPase.push_back(cifras.at(0));
        cambio.push_back(cifras.at(1));
    }
    filaPorPlataforma("an event pass with nothing to do", soloPase);
    filaPorPlataforma("a change of percent on the bar, and its pass", cambio, "%13.1f");
    std::fflush(stdout);

    cabeceraPorPlataforma("peak resident memory of a joining process, MiB", opciones.plataformas);
    const auto memoria = [&](const QStringList &cuales) {
        std::vector<double> cifras;
        for (const auto &en : ventanas)
            cifras.push_back(memoriaDeUnaJunta(salidaJunta, cuales, porElBufer, en->plataforma) / 1024.0);
        return cifras;
    };
    filaPorPlataforma("no sources", memoria({}), "%13.1f");
    filaPorPlataforma(qPrintable(QStringLiteral("%1 x %2 MiB").arg(cuantos).arg(pequenyo >> 20)), memoria(pequenyos),
                      "%13.1f");
    filaPorPlataforma(qPrintable(QStringLiteral("%1 x %2 MiB").arg(cuantos).arg(tamanyo >> 20)), memoria(origenes),
                      "%13.1f");
    std::fflush(stdout);

    if (cancelaciones > 0) {
        // Per platform, the figures of every cancel, in Cancelacion's order.
        std::vector<std::vector<std::vector<double>>> figuras(ventanas.size(), std::vector<std::vector<double>>(6));
        for (int i = 0; i < cancelaciones; ++i)
            for (size_t p = 0; p < ventanas.size(); ++p) {
                const std::vector<double> c = ventanas[p]->pedir("cancel");
                for (size_t f = 0; f < 6; ++f)
                    figuras[p][f].push_back(c.at(f));
            }
        std::printf("\ncancel: %d clicks on each platform, each arriving from another thread halfway through a "
                    "join; median (max)\n",
                    cancelaciones);
        cabeceraPorPlataforma("", opciones.plataformas);
        const char *const que[] = {"event passes until the one that handles it", "ms until it is handled",
                                   "blocks copied after that pass", "ms from that pass until the copy stops",
                                   "ms from that pass until Juntar returns", "  of which after the box is answered"};
        for (size_t f = 0; f < 6; ++f) {
            std::printf("  %-48s", que[f]);
            for (size_t p = 0; p < ventanas.size(); ++p)
                std::printf("%13s", qPrintable(QStringLiteral("%1 (%2)")
                                                   .arg(mediana(figuras[p][f]), 0, 'f', f == 0 || f == 2 ? 0 : 1)
                                                   .arg(maximo(figuras[p][f]), 0, 'f', f == 0 || f == 2 ? 0 : 1)));
            std::printf("\n");
        }
        std::fflush(stdout);
    }

    ventanas.clear();
    procesosHijos.clear();
    if (conFfmpeg)
        compararConFfmpeg(opciones, carpeta, mpegs, tamanyoMpeg);
    else
        std::printf("\nno comparison with ffmpeg: %s\n",
                    QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
                        ? "ffmpeg is not installed"
                        : qPrintable(QStringLiteral("no MPEG sample at ") + opciones.mpeg
                                     + QStringLiteral(" (--mpeg)")));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The benchmark itself shows nothing; the windows measured are shown by
    // its children, each told its platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    avisosDeQt = qInstallMessageHandler(callarAvisosDelEntorno);
    // As the program does, so that its windows here behave as there.
    plataforma::antesDeLaAplicacion();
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
    // Not "platform", which Qt takes for the benchmark's own platform.
    const QCommandLineOption plataformaOpt(
        QStringLiteral("platforms"),
        QStringLiteral("Where the windows show: offscreen, xcb, wayland, a list of them with commas, or all "
                       "(offscreen). xcb needs DISPLAY and wayland WAYLAND_DISPLAY; scripts/bench starts both."),
        QStringLiteral("names"), QStringLiteral("offscreen"));
    const QCommandLineOption mpegOpt(QStringLiteral("mpeg"),
                                     QStringLiteral("A real MPEG, repeated into sources for the comparison with "
                                                    "ffmpeg, which runs when ffmpeg is installed (%1).")
                                         .arg(MuestraMpeg),
                                     QStringLiteral("file"), MuestraMpeg);
    const QCommandLineOption ventanasOpt(QStringLiteral("windows"),
                                         QStringLiteral("Internal: keep the windows up with the sources listed and "
                                                        "measure on them as told on standard input."),
                                         QStringLiteral("destination"));
    opciones.addOptions({plataformaOpt, origenesOpt, tamanyoOpt, rondasOpt, pequenyoOpt, cancelacionesOpt, carpetaOpt,
                         buferOpt, mpegOpt, unaJuntaOpt, ventanasOpt});
    opciones.process(aplicacion);

    Opciones elegidas;
    elegidas.porElBufer = opciones.isSet(buferOpt);
    plataforma::usarCopiaEnNucleo(!elegidas.porElBufer);
    try {
        if (opciones.isSet(unaJuntaOpt))
            return unaJunta(opciones.value(unaJuntaOpt), opciones.positionalArguments());
        if (opciones.isSet(ventanasOpt))
            return servirMedidas(opciones.value(ventanasOpt), opciones.positionalArguments());
        const QString plataformas = opciones.value(plataformaOpt);
        elegidas.plataformas = plataformas == QLatin1String("all")
                                   ? QStringList{QStringLiteral("offscreen"), QStringLiteral("xcb"),
                                                 QStringLiteral("wayland")}
                                   : plataformas.split(QLatin1Char(','), Qt::SkipEmptyParts);
        elegidas.plataformas.removeDuplicates();
        elegidas.mpeg = opciones.value(mpegOpt);
        elegidas.origenes = opciones.value(origenesOpt).toInt();
        elegidas.tamanyo = opciones.value(tamanyoOpt).toLongLong() << 20;
        elegidas.pequenyo = opciones.value(pequenyoOpt).toLongLong() << 20;
        elegidas.rondas = opciones.value(rondasOpt).toInt();
        elegidas.cancelaciones = opciones.value(cancelacionesOpt).toInt();
        elegidas.carpeta = opciones.value(carpetaOpt);
        if (elegidas.plataformas.isEmpty() || elegidas.origenes < 1 || elegidas.tamanyo <= 0 || elegidas.pequenyo <= 0 || elegidas.rondas < 1
            || elegidas.cancelaciones < 0)
            abortar(QStringLiteral("counts and sizes must be positive"));
        return medir(elegidas);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarviq_rendimiento: %s\n", error.what());
        return 1;
    }
}
