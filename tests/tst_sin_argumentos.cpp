// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, its own main, started with options that Qt takes
// for its own when it is given them: here they must change nothing. This
// file adds only a routine that runs when the application object is made;
// once the main loop runs it looks at the main window, prints what it
// found, and closes the window, which ends the program.

#include "Main.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void mirarLaVentana()
{
    QStringList fallos;
    if (Form1->layoutDirection() != Qt::LeftToRight)
        fallos << QStringLiteral("the main window is mirrored");
    if (QApplication::style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0)
        fallos << QStringLiteral("the style was chosen on the command line");
    // The environment still chooses the window system.
    const QString plataforma = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    if (!plataforma.isEmpty() && QGuiApplication::platformName() != plataforma)
        fallos << QStringLiteral("the window system is %1, not QT_QPA_PLATFORM's %2")
                      .arg(QGuiApplication::platformName(), plataforma);
    if (!fallos.isEmpty()) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(fallos.join(QStringLiteral("; "))));
        std::_Exit(1);
    }
    std::printf("PASS: Qt's options on the command line changed nothing\n");
    Form1->close();
}

void alCrearLaAplicacion()
{
    QTimer::singleShot(0, qApp, mirarLaVentana);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(alCrearLaAplicacion)
