// SPDX-License-Identifier: GPL-3.0-or-later
#include "plataforma/AvanceEnEscritorio.h"

#include "plataforma/EscritorioSistema.h"

#include <QApplication>
#include <QWidget>

#include <limits>

namespace plataforma {

namespace {

ObservadorDeEscritorio &observadorDePruebas()
{
    static ObservadorDeEscritorio observador;
    return observador;
}

} // namespace

void observarEscritorio(ObservadorDeEscritorio observador)
{
    observadorDePruebas() = std::move(observador);
}

void sistema::anotar(const QString &llamada)
{
    if (observadorDePruebas())
        observadorDePruebas()(llamada);
}

AvanceEnEscritorio::AvanceEnEscritorio() = default;

AvanceEnEscritorio::~AvanceEnEscritorio()
{
    quitar();
}

void AvanceEnEscritorio::empezar(QWidget &ventana)
{
    quitar();
    sistema_ = sistema::avanceDe(ventana);
    centesimas_ = -1;
    parte(0, 0);
}

void AvanceEnEscritorio::parte(qint64 antes, qint64 total)
{
    antes_ = antes;
    total_ = total;
    siguiente_ = 0;
}

void AvanceEnEscritorio::mostrar(qint64 copiados)
{
    if (!sistema_) {
        siguiente_ = std::numeric_limits<qint64>::max();
        return;
    }
    const qint64 hecho = antes_ + copiados;
    // Whole hundredths, rounded down: 100 only once every byte is in.
    int centesimas = 0;
    if (total_ > 0 && hecho > 0)
        centesimas = hecho >= total_ ? 100 : int(static_cast<long double>(hecho) * 100 / total_);
    // The first byte of the next hundredth, ceil((c + 1) * total / 100),
    // reckoned without overflowing on the largest files, as the part counts.
    siguiente_ = centesimas >= 100 || total_ <= 0
        ? std::numeric_limits<qint64>::max()
        : qint64(centesimas + 1) * (total_ / 100) + (qint64(centesimas + 1) * (total_ % 100) + 99) / 100 - antes_;
    if (centesimas == centesimas_)
        return;
    centesimas_ = centesimas;
    sistema_->porcentaje(centesimas);
}

void AvanceEnEscritorio::fallar()
{
    if (sistema_)
        sistema_->error();
}

void AvanceEnEscritorio::quitar()
{
    if (!sistema_)
        return;
    sistema_->quitar();
    sistema_.reset();
}

void pedirAtencion(QWidget &ventana)
{
    if (QApplication::activeWindow())
        return;
    // Qt's alert lasts until the window is activated: the taskbar button
    // flashes on Windows, the window manager marks the window on X11.
    QApplication::alert(&ventana);
    sistema::pedirAtencion(ventana);
}

} // namespace plataforma
