// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the tests, and the box answerer by the benchmark too: answering
// modal windows, files in a folder, filling the main window's list as a
// user does, clicks that arrive through the event loop, what a test may
// count of its own, and (for the tests alone) typing into a file dialog,
// waiting for the window system and the rules of a cancel.

#include "AyudantesDelSistema.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#ifdef QT_TESTLIB_LIB
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#endif

#include <functional>

// The suites drive Qt's own file dialogs, typed into the same way on every
// system and desktop. A user gets the desktop's own wherever it offers
// them: tests/instalador-windows.sh plays the user at Windows', and
// tests/dialogos-gtk.sh at GTK's.
inline const bool dialogosDeQt = [] {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    return true;
}();

// How long a window system may take to put a window on the screen, or to
// give it the keyboard, before a test says it did not. Generous: on a busy
// machine a real X server or a compositor answers late, and a wait that
// ends early fails a test that would have passed.
constexpr int PlazoDePantallaMs = 30000;

// Answers modal windows as they show, from inside the event loop that shows
// them, once the window system has put them on the screen. Message boxes
// are recorded and answered with OK; boxes that ask ("Sí" and "No") are
// recorded apart and answered with `respuesta`; any other modal window goes to
// `otroModal`, which must close it (by default it is rejected). Whatever is
// still open after its answer is closed, so a check that fails inside
// `otroModal` never leaves the run waiting. A window that is not on the
// screen within PlazoDePantallaMs is answered all the same, so nothing
// hangs; in a test, that fails it.
class Respondedor : public QObject
{
public:
    struct Caja
    {
        QString titulo;
        QString texto;
        QMessageBox::Icon icono;
        QString boton; // the OK button's text
    };
    // Every modal window answered, boxes too, in order.
    struct Vista
    {
        QString titulo;
        bool enPantalla; // shown by the window system before it was answered
    };

    explicit Respondedor(std::function<void(QWidget *)> otroModal = {})
        : otroModal_(std::move(otroModal))
    {
        qApp->installEventFilter(this);
    }
    ~Respondedor() override
    {
        qApp->removeEventFilter(this);
#ifdef QT_TESTLIB_LIB
        for (const Vista &vista : std::as_const(vistas)) {
            if (!vista.enPantalla && !QTest::currentTestFailed())
                QTest::qFail(qPrintable(QStringLiteral("\"%1\" was answered without ever being on the screen")
                                            .arg(vista.titulo)),
                             __FILE__, __LINE__);
        }
        if (desatendidas > 0 && !QTest::currentTestFailed())
            QTest::qFail("a question was still up after its answer, and was closed without one", __FILE__, __LINE__);
#endif
    }

    // How a box that asks is answered: a click on "Sí" (the default, so
    // that joins of parts that differ run as before), a click on "No", the
    // Escape or Enter key, or a button's letter, alone or with Alt.
    enum class Respuesta { Si, No, Escape, Intro, TeclaS, TeclaN, AltS, AltN };
    Respuesta respuesta = Respuesta::Si;

    QList<Caja> cajas;
    // The boxes that asked; `boton` is their default button's text.
    QList<Caja> preguntas;
    QList<Vista> vistas;
    int otrosModales = 0;
    // Questions still up once answered, which were then closed as "No".
    int desatendidas = 0;
    // For whoever times the boxes: called as a box shows, and just before
    // it is answered.
    std::function<void()> alMostrar;
    std::function<void()> alResponder;

protected:
    // A filter rather than a polling timer, so that the join's event passes
    // find no timer of ours to serve.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() != QEvent::Show || !objeto->isWidgetType())
            return false;
        auto *ventana = static_cast<QWidget *>(objeto);
        if (!ventana->isWindow() || !ventana->isModal())
            return false;
        // The window of a long check before a join waits for no answer: it
        // goes once the check is done.
        if (ventana->objectName() == QLatin1String("EsperaDeLectura"))
            return false;
        if (alMostrar)
            alMostrar();
        const QDeadlineTimer plazo(PlazoDePantallaMs);
        QTimer::singleShot(0, ventana, [this, ventana, plazo] { responder(ventana, plazo); });
        return false;
    }

private:
    void responder(QWidget *modal, QDeadlineTimer plazo)
    {
        // Closed by someone else first: nothing to answer.
        if (!modal->isVisible())
            return;
        // A real display shows the window later, and dialogs finish setting
        // themselves up as it does: answer once it is on the screen.
        const bool enPantalla = modal->windowHandle() && modal->windowHandle()->isExposed();
        if (!enPantalla && !plazo.hasExpired()) {
            QTimer::singleShot(5, modal, [this, modal, plazo] { responder(modal, plazo); });
            return;
        }
        if (!enPantalla)
            qWarning("\"%s\" is not on the screen %d s after it showed; answering it anyway",
                     qPrintable(modal->windowTitle()), PlazoDePantallaMs / 1000);
        if (alResponder)
            alResponder();
        vistas.append({modal->windowTitle(), enPantalla});
        QPointer<QWidget> vigilado(modal);
        auto *caja = qobject_cast<QMessageBox *>(modal);
        if (caja && caja->button(QMessageBox::Yes)) {
            preguntar(caja);
        } else if (caja) {
            cajas.append({caja->windowTitle(), caja->text(), caja->icon(), caja->button(QMessageBox::Ok)->text()});
            caja->button(QMessageBox::Ok)->click();
        } else {
            ++otrosModales;
            if (otroModal_)
                otroModal_(modal);
        }
        if (vigilado && vigilado->isVisible()) {
            if (auto *dialogo = qobject_cast<QDialog *>(vigilado.data()))
                dialogo->reject();
            else
                vigilado->close();
        }
    }

    void preguntar(QMessageBox *caja)
    {
        preguntas.append({caja->windowTitle(), caja->text(), caja->icon(),
                          caja->defaultButton() ? caja->defaultButton()->text() : QString()});
        QAbstractButton *boton = caja->button(respuesta == Respuesta::Si ? QMessageBox::Yes : QMessageBox::No);
#ifdef QT_TESTLIB_LIB
        switch (respuesta) {
        case Respuesta::Si:
        case Respuesta::No:
            QTest::mouseClick(boton, Qt::LeftButton);
            break;
        case Respuesta::Escape:
            QTest::keyClick(caja, Qt::Key_Escape);
            break;
        case Respuesta::Intro:
            QTest::keyClick(caja, Qt::Key_Return);
            break;
        case Respuesta::TeclaS:
        case Respuesta::TeclaN:
        case Respuesta::AltS:
        case Respuesta::AltN: {
            const bool si = respuesta == Respuesta::TeclaS || respuesta == Respuesta::AltS;
            const bool conAlt = respuesta == Respuesta::AltS || respuesta == Respuesta::AltN;
            QTest::keyClick(caja->windowHandle(), si ? Qt::Key_S : Qt::Key_N,
                            conAlt ? Qt::AltModifier : Qt::NoModifier);
            // The button pressed by its letter is clicked a moment later,
            // as a click shows.
            QPointer<QMessageBox> vigilada(caja);
            if (!QTest::qWaitFor([&] { return !vigilada || !vigilada->isVisible(); }, PlazoDePantallaMs))
                ++desatendidas;
            break;
        }
        }
#else
        boton->click();
#endif
    }

    std::function<void(QWidget *)> otroModal_;
};

// The boxes as a failing check prints them: each one's title and text.
inline QString resumen(const QList<Respondedor::Caja> &cajas)
{
    QStringList lineas;
    for (const Respondedor::Caja &caja : cajas)
        lineas << QStringLiteral("[%1] %2").arg(caja.titulo, QString(caja.texto).replace(QLatin1Char('\n'), QStringLiteral(" / ")));
    return QStringLiteral("%1 box(es): %2").arg(cajas.size()).arg(lineas.join(QStringLiteral("; ")));
}

// Bytes 0, 1, 2 ... shifted by `semilla`, so that every file of a test is
// different from the others and from itself at another offset.
inline QByteArray bytesDePrueba(qint64 tamanyo, int semilla)
{
    QByteArray datos(tamanyo, Qt::Uninitialized);
    for (qint64 i = 0; i < tamanyo; ++i)
        datos[i] = char((i * 7 + semilla * 31 + i / 251) & 0xff);
    return datos;
}

inline void escribirArchivo(const QString &ruta, const QByteArray &datos)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(datos) != datos.size())
        qFatal("cannot write the fixture %s", qPrintable(ruta));
}

inline QByteArray leerArchivo(const QString &ruta)
{
    QFile archivo(ruta);
    return archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : QByteArray();
}

inline QListWidget *lista(const QWidget *ventana = Form1)
{
    return ventana->findChild<QListWidget *>(QStringLiteral("Lista"));
}

// A path as the program shows it to the user: with the system's own
// separators (C:\Vídeos\a.mpg on Windows).
inline QString visto(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

// The list's entries, in order, as paths written with "/" as the tests
// write them; the list itself shows them as visto() does.
inline QStringList entradas(const QWidget *ventana = Form1)
{
    QStringList textos;
    for (int i = 0; i < lista(ventana)->count(); ++i)
        textos << QDir::fromNativeSeparators(lista(ventana)->item(i)->text());
    return textos;
}

// One of the program's three windows, by its object name: "TForm1",
// "TForm2" or "TProgreso".
inline QWidget *ventanaLlamada(Ventanas &ventanas, const QString &nombre)
{
    for (QWidget *ventana : {static_cast<QWidget *>(&ventanas.form1), static_cast<QWidget *>(&ventanas.form2),
                             static_cast<QWidget *>(&ventanas.progreso)}) {
        if (ventana->objectName() == nombre)
            return ventana;
    }
    return nullptr;
}

// Waits until the window has read what its new entries hold, which it
// does on a thread of its own: until then it may have one of them open,
// and on Windows a file open there cannot lose its name for good.
inline void esperarLecturas(QWidget &ventana)
{
    const auto *principal = qobject_cast<TForm1 *>(&ventana);
    // Each file read ends with an event: waiting for events wakes for it.
    while (principal && principal->leyendoFormatos())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Soltado
{
    bool aceptadoAlEntrar = false;
    bool aceptadoAlSoltar = false;
    Qt::DropAction accion = Qt::IgnoreAction;
};

// Drags `datos` over the point `donde` of a shown top-level window and
// drops it there, as the platform does: the events go to the window, which
// hands them to the widget under the point that takes drops. Shift is held,
// so the proposed action is a move.
inline Soltado soltar(QWidget &ventana, QPoint donde, const QMimeData &datos)
{
    QWindow *ventanaDelSistema = ventana.windowHandle();
    if (!ventanaDelSistema)
        qFatal("drop on a window that was never shown");
    const Qt::DropActions acciones = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    Soltado resultado;

    QDragEnterEvent entrar(donde, acciones, &datos, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(ventanaDelSistema, &entrar);
    resultado.aceptadoAlEntrar = entrar.isAccepted();

    QDragMoveEvent mover(donde, acciones, &datos, Qt::LeftButton, Qt::ShiftModifier);
    mover.setAccepted(entrar.isAccepted());
    mover.setDropAction(entrar.dropAction());
    QCoreApplication::sendEvent(ventanaDelSistema, &mover);

    // Sent even when the window said no: some drag sources drop anyway.
    QDropEvent soltarlo(donde, acciones, &datos, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(ventanaDelSistema, &soltarlo);
    resultado.aceptadoAlSoltar = soltarlo.isAccepted();
    resultado.accion = soltarlo.dropAction();
    return resultado;
}

// Drops the files on the main window's list, as from a file manager: they
// are appended through the window's own path, buttons and all.
inline Soltado soltarEnLaLista(const QStringList &rutas, QWidget &ventana = *Form1)
{
    QList<QUrl> urls;
    for (const QString &ruta : rutas)
        urls << QUrl::fromLocalFile(ruta);
    QMimeData datos;
    datos.setUrls(urls);
    QListWidget *const enLaLista = lista(&ventana);
    const Soltado soltado = soltar(ventana, enLaLista->mapTo(&ventana, enLaLista->rect().center()), datos);
    esperarLecturas(ventana);
    return soltado;
}

// Writes each named file of `carpeta` that is not there yet, with bytes
// unlike any other file's of the run, drops them all on the main window in
// order and returns their bytes in list order.
inline QByteArray listar(const QDir &carpeta, const QList<QPair<QString, qint64>> &origenes,
                         QWidget &ventana = *Form1)
{
    static int semilla = 0;
    QByteArray todo;
    QStringList rutas;
    for (const auto &[nombre, tamanyo] : origenes) {
        const QString ruta = carpeta.filePath(nombre);
        if (!QFile::exists(ruta))
            escribirArchivo(ruta, bytesDePrueba(tamanyo, ++semilla));
        todo += leerArchivo(ruta);
        rutas << ruta;
    }
    if (!rutas.isEmpty() && !soltarEnLaLista(rutas, ventana).aceptadoAlSoltar)
        qFatal("the main window refused the dropped sources");
    return todo;
}

// A click that arrives as the user's does: a press and a release queued for
// the next pass of events, so only a program that lets events through ever
// sees it. May be called from any thread.
inline void encolarClic(QWidget *widget, QPoint donde)
{
    const QPointF punto(donde);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, punto, punto, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, punto, punto, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

inline void encolarClic(QWidget *widget)
{
    encolarClic(widget, widget->rect().center());
}

#ifdef QT_TESTLIB_LIB

// What a wait that failed saw of a window, and of the window system.
inline QString comoEsta(const QWidget *ventana)
{
    const QWindow *sistema = ventana->windowHandle();
    const QWidget *activa = QApplication::activeWindow();
    const QWidget *enfocado = QApplication::focusWidget();
    return QStringLiteral("\"%1\" (%2) on %3: %4, %5, %6; active window: %7; keyboard focus: %8")
        .arg(ventana->windowTitle(), ventana->objectName(), QGuiApplication::platformName(),
             ventana->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden"),
             !sistema               ? QStringLiteral("no window in the window system")
                 : sistema->isExposed() ? QStringLiteral("on the screen")
                                        : QStringLiteral("not on the screen"),
             ventana->isActiveWindow() ? QStringLiteral("active") : QStringLiteral("not active"),
             activa ? activa->objectName() : QStringLiteral("none"),
             enfocado ? enfocado->objectName() : QStringLiteral("none"));
}

// Wait, up to PlazoDePantallaMs, for the window system to put the window
// on the screen, or to give it the keyboard. Check them as
// QVERIFY2(enPantalla(w), qPrintable(comoEsta(w))).
[[nodiscard]] inline bool enPantalla(QWidget *ventana)
{
    return QTest::qWaitForWindowExposed(ventana, PlazoDePantallaMs);
}
[[nodiscard]] inline bool activa(QWidget *ventana)
{
    return QTest::qWaitForWindowActive(ventana, PlazoDePantallaMs);
}

// Whether the window system gives windows the keyboard. A compositor with
// no input seat never does, and no window there is ever active; the
// Wayland run without a seat says so in TARVIQ_SIN_TECLADO.
inline bool hayTeclado()
{
    return !qEnvironmentVariableIsSet("TARVIQ_SIN_TECLADO");
}

// Types `nombres` into a file dialog as the user does, in `carpeta` and
// with the filter `filtro` chosen, over whatever the name field held, and
// presses Enter. Qt's dialog reads a field that lacks the keyboard focus
// otherwise: what is still chosen in its list from its last use wins over
// what was typed. A real display gives a new dialog the keyboard some time
// after it is on the screen, so the typing waits for the field to have it.
inline void escribirEnDialogo(QWidget *modal, const QString &carpeta, const QString &nombres,
                              const QString &filtro = {})
{
    auto *dialogo = qobject_cast<QFileDialog *>(modal);
    QVERIFY2(dialogo, qPrintable(comoEsta(modal)));
    dialogo->setDirectory(carpeta);
    if (!filtro.isEmpty())
        dialogo->selectNameFilter(filtro);
    auto *campo = dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(campo);
    if (hayTeclado()) {
        dialogo->activateWindow();
        campo->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY2_WITH_TIMEOUT(campo->hasFocus(), qPrintable(comoEsta(dialogo)), PlazoDePantallaMs);
    }
    campo->selectAll();
    QTest::keyClicks(campo, nombres);
    QTest::keyClick(campo, Qt::Key_Return);
}

// After a failure or a cancel, the next join of the list as it stands runs
// to its end: its one box is "Finalizado", `destino` holds `esperado`, and
// no file of the destination's folder is left open.
inline void comprobarQueLaSiguienteTermina(const QString &destino, const QByteArray &esperado)
{
    Respondedor respondedor;
    plataforma::proteger([&] { Form1->Juntar(destino); });
    QVERIFY2(respondedor.cajas.size() == 1 && respondedor.cajas[0].titulo == QLatin1String("Finalizado"),
             qPrintable(resumen(respondedor.cajas)));
    QCOMPARE(leerArchivo(destino), esperado);
    QCOMPARE(descriptoresEn(QFileInfo(destino).absolutePath()), 0);
}

// What the destination's name held before a join.
enum class DestinoAntes {
    Nada, // the join creates the file
    Archivo, // a file of the user's, which the join appends to
    Enlace, // a link to a file that does not exist yet, in another folder
    Sustituido, // nothing, and during the join someone else puts a file of their own there
};

// The rules for what a cancel leaves, in one place. The sources are as
// they were, nothing under `carpeta` is open, and at the destination's
// name: nothing, where the join created the file; the earlier bytes,
// exactly, of the user's file; the link, with the file the join made at
// its end gone; the other's file, which is not the join's to remove.
// `previo` is the file's earlier bytes (Archivo), the other's (Sustituido)
// or where the link points (Enlace).
inline void comprobarLoQueDejaUnaCancelacion(DestinoAntes antes, const QString &destino, const QByteArray &previo,
                                             const QMap<QString, QByteArray> &origenes, const QString &carpeta)
{
    for (auto origen = origenes.cbegin(); origen != origenes.cend(); ++origen)
        QVERIFY2(leerArchivo(origen.key()) == origen.value(), qPrintable(origen.key() + QStringLiteral(" changed")));
    QCOMPARE(descriptoresEn(carpeta), 0);
    switch (antes) {
    case DestinoAntes::Nada:
        QVERIFY2(!QFileInfo::exists(destino), qPrintable(destino + QStringLiteral(" is still there")));
        break;
    case DestinoAntes::Archivo:
    case DestinoAntes::Sustituido:
        QCOMPARE(leerArchivo(destino), previo);
        break;
    case DestinoAntes::Enlace:
        QCOMPARE(QFileInfo(destino).symLinkTarget(), QFile::decodeName(previo));
        QVERIFY2(!QFileInfo::exists(QFile::decodeName(previo)), previo.constData());
        break;
    }
}

#endif // QT_TESTLIB_LIB
