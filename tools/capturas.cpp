// Renders each window to a PNG, as the README shows them:
//   capturas <folder>
// Runs on the offscreen platform; nothing is joined. With QT_SCALE_FACTOR=2
// it writes the same windows at 200 %, as name@2x.png.

#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

int main(int argc, char *argv[])
{
    QApplication aplicacion(argc, argv);
    plataforma::prepararAplicacion(aplicacion);
    const QDir carpeta(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    Ventanas ventanas;
    auto *lista = ventanas.form1.findChild<QListWidget *>(QStringLiteral("Lista"));
    for (const char *nombre : {"/home/ana/Vídeos/vacaciones-1.mpg", "/home/ana/Vídeos/vacaciones-2.mpg",
                               "/home/ana/Vídeos/vacaciones-3.mpeg"})
        lista->addItem(QString::fromUtf8(nombre));
    lista->setCurrentRow(1);
    for (const char *boton : {"Eliminar", "Guardar"})
        ventanas.form1.findChild<QPushButton *>(QLatin1String(boton))->setEnabled(true);

    ventanas.progreso.LOrigen->setText(QStringLiteral("/home/ana/Vídeos/vacaciones-2.mpg"));
    ventanas.progreso.LDestino->setText(QStringLiteral("/home/ana/Vídeos/vacaciones.mpg"));
    ventanas.progreso.BProgreso->setValue(62);

    const QString terminacion = aplicacion.devicePixelRatio() > 1 ? QStringLiteral("@2x.png") : QStringLiteral(".png");
    const QList<QPair<QWidget *, QString>> capturas = {{&ventanas.form1, QStringLiteral("ventana-principal")},
                                                       {&ventanas.progreso, QStringLiteral("progreso")},
                                                       {&ventanas.form2, QStringLiteral("acerca")}};
    for (const auto &[ventana, nombre] : capturas) {
        ventana->show();
        QApplication::processEvents();
        if (!ventana->grab().save(carpeta.filePath(nombre + terminacion)))
            return 1;
        ventana->hide();
    }
    return 0;
}
