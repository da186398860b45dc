// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "plataforma/AvanceEnEscritorio.h"
#include "plataforma/Escritorio.h"

#include <memory>

// What each system does its own way behind Escritorio.h; one source file
// per system defines these.
namespace plataforma::sistema {

// Hands `objetivo`, a file name or a link, to the system's handler.
bool abrir(const QString &objetivo, Ventana ventana);

// The folder where the install put the help text.
QString carpetaDeLaAyudaInstalada();

// The command line's arguments after the program's name.
QStringList argumentos(int argc, char *argv[]);

// `ruta`, an absolute path in Qt's spelling, without what marks a long
// path; empty when it names a file of another computer.
QString sinPrefijoLocal(const QString &ruta);

// Says each call to the desktop to the tests' observer, if there is one.
void anotar(const QString &llamada);

} // namespace plataforma::sistema

namespace plataforma {

// A join's progress as this system's desktop shows it, for one window.
struct AvanceEnEscritorio::Sistema
{
    virtual ~Sistema() = default;
    // Whole hundredths of the join, from 0 to 100.
    virtual void porcentaje(int centesimas) = 0;
    virtual void error() = 0;
    // Taken off the desktop.
    virtual void quitar() = 0;
};

namespace sistema {

std::unique_ptr<AvanceEnEscritorio::Sistema> avanceDe(QWidget &ventana);

// What this system adds to Qt's alert: the X11 urgency hint.
void pedirAtencion(QWidget &ventana);

} // namespace sistema

} // namespace plataforma
