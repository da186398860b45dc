// SPDX-License-Identifier: GPL-3.0-or-later
// TForm2, the About window.
#pragma once

#include "ui_Acerca.h"

#include <QDialog>

#include <array>

// The About window: the program's name, its maker, links and thanks. A
// link loses its underline while the pointer is on it and gets it back
// when the pointer moves over the window's bare background.
class TForm2 : public QDialog, private Ui::TForm2
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    void Button1Click();
    void Label4Click();
    void Label6Click();
    void Label11Click();
    // Shared by the three links; `enviador` is the one under the pointer.
    void Label6MouseMove(QLabel *enviador);
    void FormMouseMove();

protected:
    void showEvent(QShowEvent *evento) override;
    void mouseMoveEvent(QMouseEvent *evento) override;
    // A label has no click, key or pointer signals; the links' events are
    // taken here and handed to their handlers. Reached with Tab, a link
    // opens with Enter or Space and shows the style's focus frame.
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    struct Enlace
    {
        QLabel *etiqueta;
        void (TForm2::*alPulsar)();
    };
    std::array<Enlace, 3> enlaces() const;
};

extern TForm2 *Form2;
