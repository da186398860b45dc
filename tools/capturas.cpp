// SPDX-License-Identifier: GPL-3.0-or-later
// Renders each window to a PNG, as the README shows them:
//   capturas <folder> <videos folder>
// The list holds three files of <videos folder>, written there unless they
// are there already. Runs on the offscreen platform; nothing is joined.
// With QT_SCALE_FACTOR=2 it writes the same windows at 200 %, as
// name@2x.png.

#include "Ayudantes.h"
#include "Muestras.h"
#include "Ventanas.h"
#include "plataforma/Aplicacion.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication aplicacion(argc, argv);
    plataforma::prepararAplicacion(aplicacion);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <videos folder>\n", argv[0]);
        return 2;
    }
    const QDir carpeta(QString::fromLocal8Bit(argv[1]));
    const QDir videos(QString::fromLocal8Bit(argv[2]));
    if (!videos.mkpath(QStringLiteral(".")))
        return 1;

    // The list is filled as a user fills it, with files dropped on the
    // window, so the buttons show as that leaves them.
    Ventanas ventanas;
    ventanas.form1.show();
    listar(videos, {{QStringLiteral("vacaciones-1.mpg"), 1},
                    {QStringLiteral("vacaciones-2.mpg"), 1},
                    {QStringLiteral("vacaciones-3.mpeg"), 1}});
    lista()->setCurrentRow(1);

    ventanas.progreso.LOrigen->setText(videos.filePath(QStringLiteral("vacaciones-2.mpg")));
    ventanas.progreso.LDestino->setText(videos.filePath(QStringLiteral("vacaciones.mpg")));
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

    // The question before joining two MP3s that will not play as one.
    while (lista()->count() > 0)
        delete lista()->takeItem(0);
    muestras::Mp3 capaII;
    capaII.capa = 2;
    muestras::Mp3 capaIII;
    escribirArchivo(videos.filePath(QStringLiteral("concierto-1.mp3")), muestras::mp3(capaII));
    escribirArchivo(videos.filePath(QStringLiteral("concierto-2.mp3")), muestras::mp3(capaIII));
    soltarEnLaLista({videos.filePath(QStringLiteral("concierto-1.mp3")), videos.filePath(QStringLiteral("concierto-2.mp3"))});
    bool guardada = false;
    QTimer::singleShot(0, &ventanas.form1, [&] {
        auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!caja)
            return;
        QApplication::processEvents();
        guardada = caja->grab().save(carpeta.filePath(QStringLiteral("partes-distintas") + terminacion));
        caja->button(QMessageBox::No)->click();
    });
    ventanas.form1.Juntar(videos.filePath(QStringLiteral("concierto.mp3")));
    return guardada ? 0 : 1;
}
