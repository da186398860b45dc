// SPDX-License-Identifier: GPL-3.0-or-later
#include "plataforma/Teclado.h"

#include <QKeyEvent>
#include <QPushButton>

namespace plataforma {

namespace {

class PulsarConIntro : public QObject
{
public:
    using QObject::QObject;

protected:
    // The cast to QPushButton below holds because pulsarConIntro installs this filter on push
    // buttons alone.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return QObject::eventFilter(objeto, evento);
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return QObject::eventFilter(objeto, evento);
        // Held down, the key presses once, as Space does.
        if (!tecla->isAutoRepeat())
            static_cast<QPushButton *>(objeto)->click();
        // Repeats are consumed too, so neither the button nor its parents get any press of Enter.
        return true;
    }
};

} // namespace

void pulsarConIntro(QWidget &ventana)
{
    // One filter serves every button, nested ones included; as the window's child, it is deleted
    // with it.
    auto *filtro = new PulsarConIntro(&ventana);
    for (QPushButton *boton : ventana.findChildren<QPushButton *>())
        boton->installEventFilter(filtro);
}

} // namespace plataforma
