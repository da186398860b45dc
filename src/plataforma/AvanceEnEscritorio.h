// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QWidget;

// A join seen from outside the program's windows: its progress where the
// desktop shows progress, and a request for attention when it ends unseen.
namespace plataforma {

// The progress of one join over all its parts, on the program's button in
// the taskbar (Windows) or on its launcher entry, which KDE Plasma's task
// manager and the GNOME and Ubuntu docks read (Linux). Shown from
// empezar() until quitar() or the end of the object.
class AvanceEnEscritorio
{
public:
    AvanceEnEscritorio();
    ~AvanceEnEscritorio();
    AvanceEnEscritorio(const AvanceEnEscritorio &) = delete;
    AvanceEnEscritorio &operator=(const AvanceEnEscritorio &) = delete;

    // A join starts for `ventana`, the window whose button shows it.
    void empezar(QWidget &ventana);

    // The part about to be copied starts after `antes` bytes of the
    // join's `total`.
    void parte(qint64 antes, qint64 total);

    // `copiados` bytes of the part are copied. Runs after every block of a
    // join, so it costs a comparison until the percentage changes, and the
    // desktop hears of each percentage once.
    void avanzar(qint64 copiados)
    {
        if (copiados >= siguiente_)
            mostrar(copiados);
    }

    // The join failed: on Windows the button turns to its error state,
    // where it stopped, until quitar().
    void fallar();

    // The join ended, however: the progress is taken off.
    void quitar();

    struct Sistema;

private:
    void mostrar(qint64 copiados);

    // Where the part began in the join, and the join's bytes.
    qint64 antes_ = 0;
    qint64 total_ = 0;
    // The part's bytes at which the next percentage begins.
    qint64 siguiente_ = 0;
    // The percentage the desktop shows.
    int centesimas_ = -1;
    std::unique_ptr<Sistema> sistema_;
};

// When none of the program's windows is active, `ventana` asks for the
// user's attention until it is next activated: its taskbar button flashes
// (Windows); the urgency hint, and the window manager's demands-attention
// state, on X11. Nothing when one of them is active.
void pedirAtencion(QWidget &ventana);

// Tests read what is said to the desktop, a line per call, as
// "SetProgressValue 35 100 -> 0x0" on Windows or "Update 0.35 visible" on
// Linux. Nothing is recorded without an observer.
using ObservadorDeEscritorio = std::function<void(const QString &llamada)>;
void observarEscritorio(ObservadorDeEscritorio observador);

} // namespace plataforma
