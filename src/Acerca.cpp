// SPDX-License-Identifier: GPL-3.0-or-later
#include "Acerca.h"

#include "plataforma/Aplicacion.h"
#include "plataforma/Escritorio.h"
#include "plataforma/Jpeg.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

TForm2 *Form2 = nullptr;

namespace {

const QString DestinoCorreo = QStringLiteral("mailto: bx@example.org");
const QString DestinoPagina = QStringLiteral("http://berulax.example.org");
const QString DestinoPrograma = QStringLiteral("http://tarviq.example.net");

void subrayar(QLabel *etiqueta, bool subrayado)
{
    QFont letra = etiqueta->font();
    letra.setUnderline(subrayado);
    etiqueta->setFont(letra);
}

} // namespace

TForm2::TForm2(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    // A dialog border with the close box only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    plataforma::mostrarJpeg(*Image1, QStringLiteral(":/acerca.jpg"));

    // Pointer moves with no button held reach only widgets that track them:
    // the window (for its bare background) and the links. Other labels, the
    // banner and the button keep theirs, so passing over them changes nothing.
    setMouseTracking(true);
    for (const Enlace &enlace : enlaces()) {
        enlace.etiqueta->setMouseTracking(true);
        enlace.etiqueta->installEventFilter(this);
    }
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

std::array<TForm2::Enlace, 3> TForm2::enlaces() const
{
    return {{{Label4, &TForm2::Label4Click}, {Label6, &TForm2::Label6Click}, {Label11, &TForm2::Label11Click}}};
}

void TForm2::Button1Click()
{
    close();
}

// A failure to open a link is not reported: the window just stays as it is.
void TForm2::Label4Click()
{
    plataforma::abrirConEscritorio(DestinoCorreo);
}

void TForm2::Label6Click()
{
    plataforma::abrirConEscritorio(DestinoPagina);
}

void TForm2::Label11Click()
{
    plataforma::abrirConEscritorio(DestinoPrograma);
}

void TForm2::Label6MouseMove(QLabel *enviador)
{
    subrayar(enviador, false);
}

void TForm2::FormMouseMove()
{
    for (const Enlace &enlace : enlaces())
        subrayar(enlace.etiqueta, true);
}

void TForm2::showEvent(QShowEvent *evento)
{
    plataforma::centrarEnPantalla(*this);
    QDialog::showEvent(evento);
}

void TForm2::mouseMoveEvent(QMouseEvent *evento)
{
    // A child passes up the moves of a drag that began on it; those count
    // only when the pointer is over the bare background.
    if (!childAt(evento->position().toPoint()))
        FormMouseMove();
    QDialog::mouseMoveEvent(evento);
}

bool TForm2::eventFilter(QObject *objeto, QEvent *evento)
{
    for (const Enlace &enlace : enlaces()) {
        if (objeto != enlace.etiqueta)
            continue;
        if (evento->type() == QEvent::Paint && enlace.etiqueta->hasFocus()) {
            // The link as always, then the style's focus frame over it.
            objeto->event(evento);
            QPainter pintor(enlace.etiqueta);
            QStyleOptionFocusRect marco;
            marco.initFrom(enlace.etiqueta);
            marco.backgroundColor = palette().color(QPalette::Window);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &marco, &pintor, enlace.etiqueta);
            return true;
        }
        if (evento->type() == QEvent::KeyPress) {
            // Reached with Tab, a link opens with Enter or Space, as a
            // button presses; held down, once.
            const auto *tecla = static_cast<QKeyEvent *>(evento);
            const int cual = tecla->key();
            if (cual == Qt::Key_Return || cual == Qt::Key_Enter || cual == Qt::Key_Space) {
                if (!tecla->isAutoRepeat())
                    (this->*enlace.alPulsar)();
                return true;
            }
        }
        if (evento->type() == QEvent::MouseMove) {
            Label6MouseMove(enlace.etiqueta);
        } else if (evento->type() == QEvent::MouseButtonRelease) {
            // The press on the link grabbed the pointer, so the release comes
            // here wherever it happens; only one over the link is a click.
            const auto *raton = static_cast<QMouseEvent *>(evento);
            if (raton->button() == Qt::LeftButton && enlace.etiqueta->rect().contains(raton->position().toPoint()))
                (this->*enlace.alPulsar)();
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
