// SPDX-License-Identifier: GPL-3.0-or-later
#include "Copiando.h"

#include "plataforma/Aplicacion.h"
#include "plataforma/Teclado.h"

#include <QCloseEvent>

// Shows a join's progress and turns a click into a flag; the join shares this thread, so the click
// arrives only when it lets events through between blocks.
TProgreso *Progreso = nullptr;
bool Cancelado = false;

TProgreso::TProgreso(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    // A fixed border with a title and no buttons at all.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint);
    connect(Button1, &QPushButton::clicked, this, &TProgreso::Button1Click);
    plataforma::pulsarConIntro(*this);
}

void TProgreso::Button1Click()
{
    Cancelado = true;
}

void TProgreso::showEvent(QShowEvent *evento)
{
    plataforma::centrarEnPantalla(*this);
    QWidget::showEvent(evento);
}

void TProgreso::closeEvent(QCloseEvent *evento)
{
    // A spontaneous event comes from the window system; the program's own close() is not
    // spontaneous and still goes through.
    if (evento->spontaneous())
        evento->ignore();
    else
        QWidget::closeEvent(evento);
}
