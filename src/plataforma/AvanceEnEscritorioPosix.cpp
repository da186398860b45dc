// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux desktop: a join's progress on the program's launcher entry,
// through the signal on the session bus that KDE Plasma's task manager and
// the GNOME and Ubuntu docks read; and, on X11, the urgency hint.
#include "plataforma/EscritorioSistema.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace plataforma::sistema {

namespace {

class EntradaDelLanzador : public AvanceEnEscritorio::Sistema
{
public:
    void porcentaje(int centesimas) override
    {
        progreso_ = centesimas / 100.0;
        enviar(true);
    }

    // The docks have no error state: the bar stays where the join stopped
    // while the error is shown.
    void error() override {}

    void quitar() override { enviar(false); }

private:
    void enviar(bool visible)
    {
        const QString estado = QStringLiteral("Update %1 %2").arg(progreso_).arg(
            visible ? QStringLiteral("visible") : QStringLiteral("oculto"));
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            anotar(estado + QStringLiteral(" (sin bus)"));
            return;
        }
        // The entry is named by the desktop file the program was started
        // from; the object's path is the program's own, which the docks
        // do not read.
        QDBusMessage senyal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/tarviq"),
                                                         QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                         QStringLiteral("Update"));
        senyal << QStringLiteral("application://%1.desktop").arg(QGuiApplication::desktopFileName())
               << QVariantMap{{QStringLiteral("progress"), progreso_},
                              {QStringLiteral("progress-visible"), visible}};
        bus.send(senyal);
        anotar(estado);
    }

    double progreso_ = 0;
};

// ICCCM's WM_HINTS: nine 32-bit fields, the first the flags.
constexpr std::uint32_t XUrgencyHint = 1u << 8;

void fijarUrgencia(xcb_connection_t *conexion, xcb_window_t ventana, bool urgente)
{
    std::array<std::uint32_t, 9> pistas{};
    const xcb_get_property_cookie_t pedido =
        xcb_get_property(conexion, 0, ventana, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, pistas.size());
    if (xcb_get_property_reply_t *respuesta = xcb_get_property_reply(conexion, pedido, nullptr)) {
        // Qt's own hints are kept: the window's group, its input model.
        if (respuesta->format == 32 && respuesta->type == XCB_ATOM_WM_HINTS) {
            const auto *valores = static_cast<const std::uint32_t *>(xcb_get_property_value(respuesta));
            const int cuantos = std::min<int>(xcb_get_property_value_length(respuesta) / 4, int(pistas.size()));
            std::copy(valores, valores + cuantos, pistas.begin());
        }
        std::free(respuesta);
    }
    pistas[0] = urgente ? pistas[0] | XUrgencyHint : pistas[0] & ~XUrgencyHint;
    xcb_change_property(conexion, XCB_PROP_MODE_REPLACE, ventana, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        pistas.size(), pistas.data());
    xcb_flush(conexion);
}

// Takes the urgency hint off its window once the user comes to it.
class AlActivarse : public QObject
{
public:
    AlActivarse(QWidget &ventana, xcb_connection_t *conexion)
        : QObject(&ventana)
        , conexion_(conexion)
    {
        setObjectName(Nombre);
        ventana.installEventFilter(this);
    }

    // The one a window has, found by its name: without a meta-object of
    // its own, findChild would take any child for one.
    static inline const QString Nombre = QStringLiteral("AlActivarseSinUrgencia");

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::WindowActivate) {
            auto &ventana = static_cast<QWidget &>(*objeto);
            fijarUrgencia(conexion_, xcb_window_t(ventana.winId()), false);
            anotar(QStringLiteral("WM_HINTS sin urgencia"));
            deleteLater();
        }
        return false;
    }

private:
    xcb_connection_t *conexion_;
};

} // namespace

std::unique_ptr<AvanceEnEscritorio::Sistema> avanceDe(QWidget &)
{
    return std::make_unique<EntradaDelLanzador>();
}

void pedirAtencion(QWidget &ventana)
{
    // The offscreen platform answers to X11's interface too, without a
    // connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *conexion = x11 ? x11->connection() : nullptr;
    if (!conexion)
        return;
    // Qt marks the window through the window manager only; taskbars and
    // window managers that read the client's own hint need it too.
    fijarUrgencia(conexion, xcb_window_t(ventana.winId()), true);
    anotar(QStringLiteral("WM_HINTS urgente"));
    if (!ventana.findChild<QObject *>(AlActivarse::Nombre, Qt::FindDirectChildrenOnly))
        new AlActivarse(ventana, conexion);
}

} // namespace plataforma::sistema
