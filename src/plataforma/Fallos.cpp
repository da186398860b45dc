// SPDX-License-Identifier: GPL-3.0-or-later
#include "plataforma/Fallos.h"

#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <vector>

namespace plataforma {

namespace {

// revisarLlamada matches `enLaLlamada` by equality with the operation's running count, so a plan
// acts on one call and then stays in the list, spent, until quitarFallos() clears it.
struct Plan
{
    Operacion operacion;
    int enLaLlamada;
    int codigo;
};

// Sizes both the counters and the name table from the last enumerator: an operation added after
// CopiarEnNucleo would index past them unless this line follows it.
constexpr int CuantasOperaciones = int(Operacion::CopiarEnNucleo) + 1;

// All on the GUI thread, like every file operation of the program.
std::vector<Plan> planes;
std::function<void(Operacion, const QString &)> observador;
std::function<void(const QString &, const QString &)> observadorDelSistema;
std::array<int, CuantasOperaciones> llamadas {};
// Read on the threads that read the parts.
QMutex mutexDeLecturas;
std::function<void(const QString &)> observadorDeLecturas;

} // namespace

namespace detalle {

bool vigilando = false;
std::atomic<bool> vigilandoLecturas {false};

void anotarLectura(const QString &ruta)
{
    std::function<void(const QString &)> copia;
    {
        // Held only for the copy, so that a reading thread never copies the function while another
        // replaces it.
        QMutexLocker bloqueo(&mutexDeLecturas);
        copia = observadorDeLecturas;
    }
    // Called without the lock: the observer may hold the read up.
    if (copia)
        copia(ruta);
}

int revisarLlamada(Operacion operacion, const QString &ruta)
{
    // Counted before the observer runs, so the first call is number 1. With the plan {Leer, 3, 5},
    // reads 1 and 2 return 0, read 3 returns 5 and read 4 returns 0 again.
    const int numero = ++llamadas[std::size_t(operacion)];
    // A copy: the observer may replace itself, or quit, while it runs.
    if (const auto copia = observador)
        copia(operacion, ruta);
    // When two plans name the same call, the one added first gives the code.
    for (const Plan &plan : planes) {
        if (plan.operacion == operacion && plan.enLaLlamada == numero)
            return plan.codigo;
    }
    return 0;
}

void anotarLlamadaAlSistema(const char *llamada, const QString &ruta)
{
    if (const auto copia = observadorDelSistema)
        copia(QString::fromLatin1(llamada), ruta);
}

} // namespace detalle

void programarFallo(Operacion operacion, int enLaLlamada, int codigo)
{
    planes.push_back({operacion, enLaLlamada, codigo});
    detalle::vigilando = true;
}

void observarLlamadas(std::function<void(Operacion, const QString &)> nuevo)
{
    observador = std::move(nuevo);
    detalle::vigilando = true;
}

void observarLlamadasAlSistema(std::function<void(const QString &, const QString &)> nuevo)
{
    observadorDelSistema = std::move(nuevo);
    detalle::vigilando = true;
}

void observarLecturas(std::function<void(const QString &)> nuevo)
{
    QMutexLocker bloqueo(&mutexDeLecturas);
    observadorDeLecturas = std::move(nuevo);
    detalle::vigilandoLecturas = true;
}

void quitarFallos()
{
    {
        QMutexLocker bloqueo(&mutexDeLecturas);
        // A reader that saw the flag still set finds an empty function under the lock and calls
        // nothing.
        observadorDeLecturas = nullptr;
        detalle::vigilandoLecturas = false;
    }
    detalle::vigilando = false;
    planes.clear();
    observador = nullptr;
    observadorDelSistema = nullptr;
    llamadas.fill(0);
}

QString nombreDe(Operacion operacion)
{
    // In the order of Operacion, whose value is the index.
    static const char *const nombres[CuantasOperaciones] = {
        "abrir",    "crear",  "tamanyo", "situar",  "leer",
        "escribir", "cerrar", "borrar",  "truncar", "copiar en el nucleo",
    };
    return QString::fromLatin1(nombres[int(operacion)]);
}

} // namespace plataforma
