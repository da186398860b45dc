// SPDX-License-Identifier: GPL-3.0-or-later
#include "plataforma/Aplicacion.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#if QT_CONFIG(opengl)
#include <QOpenGLContext>
#endif
#include <QScreen>
#include <QTranslator>

#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace plataforma {

namespace {
bool memoriaCompartidaQuitadaAqui = false;
bool integracionEglQuitadaAqui = false;

constexpr char IntegracionDeBuferes[] = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";

#if QT_CONFIG(opengl)
QtMessageHandler avisosAnteriores = nullptr;

// Qt warns, in two lines, that the integration named "none" is not there:
// it is not meant to be.
void callarLaIntegracionQuitada(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    if (tipo == QtWarningMsg && contexto.category && qstrcmp(contexto.category, "qt.qpa.wayland") == 0
        && texto.contains(QLatin1String("client buffer integration")))
        return;
    avisosAnteriores(tipo, contexto, texto);
}
#endif
} // namespace

void antesDeLaAplicacion()
{
    // A join repaints the bar at every change of percent. On X11 Qt hands
    // each repaint to the server in shared memory and, before it paints the
    // same pixels again, waits for the server to have read them: a round
    // trip to the server at every change, which on a busy machine costs more
    // than the paint itself. Sent through the connection instead, the bar's
    // few pixels need no wait. A user's own setting is kept.
    memoriaCompartidaQuitadaAqui = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (memoriaCompartidaQuitadaAqui)
        qputenv("QT_XCB_NO_MITSHM", "1");

    // The windows are painted by Qt's raster engine alone, into shared
    // memory, on every window system. On Wayland Qt would still load its
    // EGL integration at the first window, and with it the system's OpenGL
    // drivers (on Mesa a software renderer and its compiler): some 50 MiB
    // resident that nothing here uses. Naming no integration keeps them
    // out; Qt then offers no OpenGL, which no window of the program asks
    // for. A user's own setting, and a user's choice of the EGL platform,
    // are kept.
    integracionEglQuitadaAqui = !qEnvironmentVariableIsSet(IntegracionDeBuferes)
        && !qgetenv("QT_QPA_PLATFORM").contains("wayland-egl");
    if (integracionEglQuitadaAqui)
        qputenv(IntegracionDeBuferes, "none");
}

void prepararAplicacion(QApplication &aplicacion)
{
    // Read when the connection to the display opened; the programs started
    // from here (the help's viewer) inherit neither.
    if (std::exchange(memoriaCompartidaQuitadaAqui, false))
        qunsetenv("QT_XCB_NO_MITSHM");
    if (std::exchange(integracionEglQuitadaAqui, false)) {
#if QT_CONFIG(opengl)
        // Qt's Wayland platform reads the variable when it is first asked
        // about OpenGL: asked here, so that it is read before it goes.
        if (QGuiApplication::platformName() == QLatin1String("wayland")) {
            avisosAnteriores = qInstallMessageHandler(callarLaIntegracionQuitada);
            QOpenGLContext::supportsThreadedOpenGL();
            qInstallMessageHandler(avisosAnteriores);
        }
#endif
        qunsetenv(IntegracionDeBuferes);
    }

    // Standard dialogs and button texts in the user's language.
    auto *traduccion = new QTranslator(&aplicacion);
    if (traduccion->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traduccion);

    // The layouts were drawn for a narrow 8-point sans; these have close metrics.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});

    // Closing the main window ends the program, whatever else is shown.
    aplicacion.setQuitOnLastWindowClosed(false);

    // Every window and the task bar entry carry the program's icon, drawn
    // at each size rather than scaled from one. Desktops that match windows
    // to their menu entry by the desktop file's name find tarviq.desktop.
    QIcon icono;
    for (const int lado : {16, 32, 48, 64, 128, 256})
        icono.addFile(QStringLiteral(":/icons/tarviq-%1.png").arg(lado), QSize(lado, lado));
    aplicacion.setWindowIcon(icono);
    QGuiApplication::setDesktopFileName(QStringLiteral("tarviq"));
}

namespace {

// Whether an event pass would find anything to handle. On Windows all of
// it waits in the thread's message queue first: input, paints, timers that
// came due, and the message with which Qt wakes its loop for the events it
// has queued, from this thread or another. Under Wine, Qt's pass that finds
// nothing costs three round trips to Wine's server and two yields of the
// processor, most of the cost of a block; one look at the queue is one
// round trip, and a pass follows only when something is there.
bool algoEspera()
{
#ifdef Q_OS_WIN
    return HIWORD(::GetQueueStatus(QS_ALLINPUT | QS_ALLPOSTMESSAGE)) != 0;
#else
    return true;
#endif
}

#ifdef Q_OS_WIN
// Whether the last pass may have left work that the queue does not show.
// Qt's windows platform makes each message it takes from the queue (a
// click on "Cancelar" too) into an event of its own, and wakes its loop for
// it with one more message, which the same pass takes and sets aside: the
// event is delivered at the start of the next pass, or by a timer of Qt's
// at least 10 ms later. Meanwhile the queue is empty.
bool quedaTrabajo = false;

bool pasar()
{
    return QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
}
#endif

} // namespace

void procesarMensajes()
{
#ifdef Q_OS_WIN
    if (!quedaTrabajo && !algoEspera())
        return;
    // A pass that handled anything is followed at once by one more, which
    // delivers what the first took from the queue; if that one handles
    // anything too, the next block's pass runs without looking.
    quedaTrabajo = pasar() && pasar();
#else
    if (algoEspera())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
#endif
}

namespace {

QMessageBox::Icon iconoDeCaja(Icono icono)
{
    static const QMessageBox::Icon iconos[] = {QMessageBox::Information, QMessageBox::Warning,
                                               QMessageBox::Critical};
    return iconos[int(icono)];
}

// The text as it is, with a carriage return, alone or before a line feed,
// breaking the line.
void ponerTexto(QMessageBox &caja, const QString &texto)
{
    QString lineas = texto;
    lineas.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    caja.setTextFormat(Qt::PlainText);
    caja.setText(lineas);
    caja.setWindowModality(Qt::ApplicationModal);
}

} // namespace

void cuadroMensaje(const QString &texto, const QString &titulo, Icono icono)
{
    QMessageBox caja(iconoDeCaja(icono), titulo, QString(), QMessageBox::Ok);
    ponerTexto(caja, texto);
    caja.exec();
}

CajaGuardada::CajaGuardada() = default;
CajaGuardada::~CajaGuardada() = default;

void CajaGuardada::mostrar(const QString &texto, const QString &titulo, Icono icono)
{
    // Still in its exec() (answered, maybe, but not yet returned): a box of
    // its own, as a second exec() of the same box would return at once.
    if (mostrando_) {
        cuadroMensaje(texto, titulo, icono);
        return;
    }
    mostrando_ = true;
    const auto alTerminar = qScopeGuard([this] { mostrando_ = false; });
    if (!caja_)
        caja_ = std::make_unique<QMessageBox>(iconoDeCaja(icono), titulo, QString(), QMessageBox::Ok);
    // Set again, the icon would be looked for again in the desktop's icon
    // theme and drawn again.
    if (caja_->icon() != iconoDeCaja(icono))
        caja_->setIcon(iconoDeCaja(icono));
    caja_->setWindowTitle(titulo);
    // A dialog is centred whenever it shows, and a message box works its
    // size out again from its text.
    ponerTexto(*caja_, texto);
    caja_->exec();
}

bool preguntar(const QString &texto, const QString &titulo, Icono icono)
{
    QMessageBox caja(iconoDeCaja(icono), titulo, QString(), QMessageBox::Yes | QMessageBox::No);
    ponerTexto(caja, texto);
    // In Spanish whatever the system's language, as every other text here,
    // and answered from the keyboard as Windows users answer: S or N, with
    // Alt or without.
    caja.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
    caja.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    caja.setDefaultButton(QMessageBox::No);
    caja.setEscapeButton(QMessageBox::No);
    return caja.exec() == QMessageBox::Yes;
}

QString tituloAplicacion()
{
    const QString nombre = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString hastaElPunto = nombre.section(QLatin1Char('.'), 0, 0);
    return hastaElPunto.left(1) + hastaElPunto.mid(1).toLower();
}

QString textoParaMostrar(const QString &texto)
{
    if (!texto.isEmpty() && texto.back() > QLatin1Char('.'))
        return texto + QLatin1Char('.');
    return texto;
}

void manejarExcepcion(const std::exception &error)
{
    cuadroMensaje(textoParaMostrar(QString::fromUtf8(error.what())), tituloAplicacion(), Icono::Error);
}

namespace {
QEventLoop *bucleprincipal = nullptr;
}

int ejecutarBucle()
{
    // QCoreApplication::exit() would also end every loop started after it,
    // so a box shown by a join that was told to stop would close at once.
    QEventLoop bucle;
    bucleprincipal = &bucle;
    const int resultado = bucle.exec();
    bucleprincipal = nullptr;
    return resultado;
}

void terminar()
{
    if (bucleprincipal)
        bucleprincipal->exit(0);
}

void centrarEnPantalla(QWidget &ventana)
{
    const QScreen *pantalla = ventana.screen();
    if (!pantalla)
        return;
    QRect marco = ventana.frameGeometry();
    marco.moveCenter(pantalla->availableGeometry().center());
    ventana.move(marco.topLeft());
}

} // namespace plataforma
