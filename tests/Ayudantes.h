// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the tests, and the box answerer by the benchmark too: answering
// modal windows, files in a folder, filling the main window's list as a
// user does, clicks that arrive through the event loop, and what a test
// may count of its own.

#include "AyudantesDelSistema.h"
#include "Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <functional>

// Answers modal windows as they show, from inside the event loop that shows
// them. Message boxes are recorded and answered with OK; any other modal
// window goes to `otroModal`, which must close it (by default it is
// rejected). Whatever is still open after its answer is closed, so a check
// that fails inside `otroModal` never leaves the run waiting.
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

    explicit Respondedor(std::function<void(QWidget *)> otroModal = {})
        : otroModal_(std::move(otroModal))
    {
        qApp->installEventFilter(this);
    }
    ~Respondedor() override { qApp->removeEventFilter(this); }

    QList<Caja> cajas;
    int otrosModales = 0;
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
        if (alMostrar)
            alMostrar();
        QTimer::singleShot(0, ventana, [this, ventana] { responder(ventana); });
        return false;
    }

private:
    void responder(QWidget *modal)
    {
        // A real display shows the window later, and dialogs finish setting
        // themselves up as it does: answer once it is on the screen.
        if (!modal->windowHandle() || !modal->windowHandle()->isExposed()) {
            QTimer::singleShot(5, modal, [this, modal] { responder(modal); });
            return;
        }
        if (alResponder)
            alResponder();
        QPointer<QWidget> vigilado(modal);
        if (auto *caja = qobject_cast<QMessageBox *>(modal)) {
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

    std::function<void(QWidget *)> otroModal_;
};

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

// The list's entries, in order.
inline QStringList entradas(const QWidget *ventana = Form1)
{
    QStringList textos;
    for (int i = 0; i < lista(ventana)->count(); ++i)
        textos << lista(ventana)->item(i)->text();
    return textos;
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
    return soltar(ventana, enLaLista->mapTo(&ventana, enLaLista->rect().center()), datos);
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

