// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, its own main, with a routine that runs when the
// application object is made: once the main loop runs, it presses "Ayuda",
// prints what the desktop would have been asked to open ("abre: ...") or
// the text of the box shown instead ("caja: ..."), and closes the main
// window, which ends the program. tests/instalacion.sh runs it from the
// installed tree's bin folder.

#include "Ayudantes.h"
#include "plataforma/Escritorio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

void pulsarAyuda()
{
    plataforma::sustituirAbridor([](const QString &objetivo, plataforma::Ventana) {
        std::printf("abre: %s\n", qPrintable(objetivo));
        return true;
    });
    Respondedor respondedor;
    QTest::mouseClick(Form1->findChild<QAbstractButton *>(QStringLiteral("Ayuda")), Qt::LeftButton);
    for (const Respondedor::Caja &caja : std::as_const(respondedor.cajas))
        std::printf("caja: %s\n", qPrintable(caja.texto));
    std::fflush(stdout);
    Form1->close();
}

void alCrearLaAplicacion()
{
    QTimer::singleShot(0, qApp, pulsarAyuda);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(alCrearLaAplicacion)
