// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, its own main, taking orders one a line on its
// standard input from a script that plays the user at the desktop's own
// file dialogs (tests/dialogos-gtk.sh):
//   pulsa NOMBRE   clicks the main window's button NOMBRE; once whatever
//                  it opened has been answered and the click is over,
//                  prints "lista:" and the list's entries, each after a tab
//   fin            closes the main window, which ends the program
// It prints "listo" once the main window is on the screen. Unlike the
// suites it leaves the file dialogs to Qt, which gives the desktop's; the
// boxes are the script's to answer too.

#include "Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

QSocketNotifier *ordenes = nullptr;
QByteArray pendiente;

void decir(const QString &linea)
{
    std::puts(linea.toUtf8().constData());
    std::fflush(stdout);
}

void decirLaLista()
{
    const auto *lista = Form1->findChild<QListWidget *>(QStringLiteral("Lista"));
    QString linea = QStringLiteral("lista:");
    for (int i = 0; i < lista->count(); ++i)
        linea += QLatin1Char('\t') + lista->item(i)->text();
    decir(linea);
}

void cumplir(const QByteArray &orden)
{
    if (orden.startsWith("pulsa ")) {
        const QString nombre = QString::fromUtf8(orden.mid(6));
        auto *boton = Form1->findChild<QAbstractButton *>(nombre);
        if (!boton) {
            decir(QStringLiteral("no hay botón ") + nombre);
            return;
        }
        QTest::mouseClick(boton, Qt::LeftButton);
        decirLaLista();
    } else if (orden == "fin") {
        Form1->close();
    } else {
        decir(QStringLiteral("orden desconocida: ") + QString::fromUtf8(orden));
    }
}

void leerOrdenes()
{
    char bloque[512];
    const ssize_t leidos = ::read(STDIN_FILENO, bloque, sizeof bloque);
    if (leidos <= 0) {
        // The script is gone: nobody is left to answer anything.
        ordenes->setEnabled(false);
        Form1->close();
        return;
    }
    pendiente.append(bloque, leidos);
    // A click runs the dialog's loop inside it: no order is read meanwhile,
    // and each runs from the main loop, outside this notifier's call.
    ordenes->setEnabled(false);
    QTimer::singleShot(0, qApp, [] {
        for (qsizetype fin = pendiente.indexOf('\n'); fin >= 0; fin = pendiente.indexOf('\n')) {
            const QByteArray orden = pendiente.left(fin);
            pendiente.remove(0, fin + 1);
            cumplir(orden);
        }
        ordenes->setEnabled(true);
    });
}

void empezar()
{
    if (!QTest::qWaitForWindowExposed(Form1, 60000)) {
        decir(QStringLiteral("la ventana no aparece"));
        Form1->close();
        return;
    }
    ordenes = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(ordenes, &QSocketNotifier::activated, qApp, leerOrdenes);
    decir(QStringLiteral("listo"));
}

void alCrearLaAplicacion()
{
    QTimer::singleShot(0, qApp, empezar);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(alCrearLaAplicacion)
