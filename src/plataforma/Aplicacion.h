// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <utility>

class QApplication;
class QMessageBox;
class QWidget;

// The application object as the windows use it: one pass of pending events,
// message boxes, the default error handler and the program's title.
namespace plataforma {

// What must be settled before the application object is built: called
// first thing in main.
void antesDeLaAplicacion();

// Loads Qt's own translations for the system's language, maps the
// windows' declared font onto one this system has, and gives the desktop
// the program's icon and the name of its desktop file.
void prepararAplicacion(QApplication &aplicacion);

// Lets Qt handle every event that is waiting, a click that has just come
// from the window system included, and returns: at once when nothing is
// waiting.
void procesarMensajes();

enum class Icono { Informacion, Aviso, Error };

// A modal box with one OK button that blocks every other window of the
// program until it is answered. A carriage return in the text breaks the line.
void cuadroMensaje(const QString &texto, const QString &titulo, Icono icono);

// A box as cuadroMensaje shows it, kept from one showing to the next by
// whoever shows one often (every join ends with one). Built afresh, a box
// makes its label and its button again and, on Linux, reads the pictures
// of its button from Qt's files: most of what a join of no sources costs on
// X11 and Wayland. Kept, it shows where, and as large as, a new one would. A
// box asked for while this one is still showing is built afresh.
class CajaGuardada
{
public:
    CajaGuardada();
    ~CajaGuardada();
    CajaGuardada(const CajaGuardada &) = delete;
    CajaGuardada &operator=(const CajaGuardada &) = delete;

    void mostrar(const QString &texto, const QString &titulo, Icono icono);

private:
    std::unique_ptr<QMessageBox> caja_;
    bool mostrando_ = false;
};

// A modal box that asks, with the buttons "Sí" and "No": true for "Sí".
// "No" is the default and Escape's answer, so a reflex keeps things as
// they are. Lines break as in cuadroMensaje.
[[nodiscard]] bool preguntar(const QString &texto, const QString &titulo, Icono icono);

// The title of the error box and of the task bar entry: the executable's
// name up to its first full stop, first letter as it is, the rest lower case.
QString tituloAplicacion();

// The default error handler: shows the error's text, with a full stop
// added unless it already ends in one or in a character below it.
void manejarExcepcion(const std::exception &error);
QString textoParaMostrar(const QString &texto);

// Runs an event handler; an error it lets escape goes to the default error
// handler instead of unwinding through Qt's event loop.
template<typename Accion>
void proteger(Accion &&accion)
{
    try {
        std::forward<Accion>(accion)();
    } catch (const std::exception &error) {
        manejarExcepcion(error);
    }
}

// Runs the main event loop until terminar() is called.
int ejecutarBucle();

// Asks the main event loop to end. Only that loop is told: a join in
// progress, or a box it shows, runs to its end first, and the program ends
// when control is back in the main loop.
void terminar();

// Places a top-level window in the middle of its screen.
void centrarEnPantalla(QWidget &ventana);

} // namespace plataforma
