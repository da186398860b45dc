// SPDX-License-Identifier: GPL-3.0-or-later
// TProgreso, the progress window of a join.
#pragma once

#include "ui_Copiando.h"

#include <QWidget>

// The progress window of a join. It is passive: the join shows it, writes
// the current source, the destination and the bar, and hides it again.
// "Cancelar" only raises the cancel request, which the join polls.
class TProgreso : public QWidget, public Ui::TProgreso
{
    Q_OBJECT

public:
    explicit TProgreso(QWidget *parent = nullptr);

    void Button1Click();

protected:
    void showEvent(QShowEvent *evento) override;
    // The window has no close box; the window manager's close shortcut is
    // refused too, since "Cancelar" is the only way to stop a join.
    void closeEvent(QCloseEvent *evento) override;
};

extern TProgreso *Progreso;
// The cancel request: raised by "Cancelar", read and cleared by the join.
extern bool Cancelado;
