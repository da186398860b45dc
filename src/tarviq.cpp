#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication aplicacion(argc, argv);
    plataforma::prepararAplicacion(aplicacion);

    Ventanas ventanas;
    ventanas.form1.show();
    return plataforma::ejecutarBucle();
}
