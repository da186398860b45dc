// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, its own main, started by tst_argumentos with the
// arguments of a row. This file adds only a routine that runs when the
// application object is made; once the main loop runs and the window has
// read its entries, it prints the list as "lista:" and each entry after a
// tab. Given TARVIQ_DESTINO, it then joins the list into that file as
// "Juntar y guardar" does after its dialog, answers each box with its
// default button, and prints "cajas:" and their titles after tabs. Then it
// closes the window, which ends the program.

#include "Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

void decir(const QString &linea)
{
    const QByteArray bytes = linea.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Answers every box as it shows, keeping its title.
class Contestador : public QObject
{
public:
    QStringList titulos;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        auto *caja = qobject_cast<QMessageBox *>(objeto);
        if (caja && evento->type() == QEvent::Show) {
            titulos << caja->windowTitle();
            QTimer::singleShot(0, caja, [caja] {
                if (QAbstractButton *boton = caja->defaultButton() ? caja->defaultButton() : caja->buttons().value(0))
                    boton->click();
            });
        }
        return false;
    }
};

void mirarLaLista()
{
    // Once the window has read what its entries hold, on threads of their
    // own: under Wine, a program that ends while one of them posts to the
    // window's thread can hang in its exit, on a lock of the window layer
    // that the thread held when the exit stopped it. Looked at again from
    // the main loop, which delivers the reads' results.
    if (Form1->leyendoFormatos()) {
        QTimer::singleShot(5, qApp, mirarLaLista);
        return;
    }
    const auto *lista = Form1->findChild<QListWidget *>(QStringLiteral("Lista"));
    QString linea = QStringLiteral("lista:");
    for (int i = 0; i < lista->count(); ++i)
        linea += QLatin1Char('\t') + lista->item(i)->text();
    decir(linea);

    const QString destino = qEnvironmentVariable("TARVIQ_DESTINO");
    if (!destino.isEmpty()) {
        Contestador contestador;
        qApp->installEventFilter(&contestador);
        plataforma::proteger([&] { Form1->Juntar(destino); });
        qApp->removeEventFilter(&contestador);
        decir(QStringLiteral("cajas:\t") + contestador.titulos.join(QLatin1Char('\t')));
    }
    Form1->close();
}

void alCrearLaAplicacion()
{
    QTimer::singleShot(0, qApp, mirarLaLista);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(alCrearLaAplicacion)
