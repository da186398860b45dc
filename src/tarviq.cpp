// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/Escritorio.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    plataforma::antesDeLaAplicacion();
    // The program's arguments are files to join, and Qt would read its own
    // options from them: -reverse would mirror every window, -style change
    // the look. Qt gets the program's name alone; its environment
    // variables, through which the desktop session chooses the window
    // system, still count.
    static char nombrePorDefecto[] = "tarviq";
    int soloUno = 1;
    char *soloElNombre[] = {argc > 0 && argv[0] ? argv[0] : nombrePorDefecto, nullptr};
    QApplication aplicacion(soloUno, soloElNombre);
    plataforma::prepararAplicacion(aplicacion);

    Ventanas ventanas;
    // Nothing is joined until the user asks.
    ventanas.form1.anyadirArchivos(plataforma::argumentosDelPrograma(argc, argv));
    ventanas.form1.show();
    return plataforma::ejecutarBucle();
}
