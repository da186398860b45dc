// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmark's measures share: the clocks, medians, the rows of its
// table, and a way out.

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

using Reloj = std::chrono::steady_clock;

inline double segundosDesde(Reloj::time_point inicio)
{
    return std::chrono::duration<double>(Reloj::now() - inicio).count();
}

// Seconds of processor time that this process has used, in all its
// threads, in user and kernel mode. The kernel's copy counts as the
// caller's kernel time, and Qt's raster engine paints on threads of its
// own pool: both are in it. Unlike the wall clock, it does not grow while
// the process waits for a processor that another program holds, which on
// a busy machine is most of the noise.
inline double segundosDeProcesador()
{
#ifdef _WIN32
    FILETIME creado, terminado, nucleo, usuario;
    GetProcessTimes(GetCurrentProcess(), &creado, &terminado, &nucleo, &usuario);
    const auto cienNs = [](FILETIME t) { return (quint64(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7; };
    return cienNs(nucleo) + cienNs(usuario);
#else
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
#endif
}

// A moment on both clocks, and what a run took on each.
struct Marca
{
    Reloj::time_point pared = Reloj::now();
    double procesador = segundosDeProcesador();
};

struct Tiempo
{
    double pared = 0;      // wall-clock seconds
    double procesador = 0; // seconds of processor time
};

inline Tiempo tiempoEntre(const Marca &desde, const Marca &hasta)
{
    return {std::chrono::duration<double>(hasta.pared - desde.pared).count(), hasta.procesador - desde.procesador};
}

inline Tiempo tiempoDesde(const Marca &desde)
{
    return tiempoEntre(desde, Marca{});
}

inline double mediana(std::vector<double> valores)
{
    std::sort(valores.begin(), valores.end());
    const size_t n = valores.size();
    return n == 0 ? 0 : n % 2 ? valores[n / 2] : (valores[n / 2 - 1] + valores[n / 2]) / 2;
}

inline double minimo(const std::vector<double> &valores)
{
    return valores.empty() ? 0 : *std::min_element(valores.begin(), valores.end());
}

inline double maximo(const std::vector<double> &valores)
{
    return valores.empty() ? 0 : *std::max_element(valores.begin(), valores.end());
}

// One row of the table: what it is, a tab, the figure; a heading has none.
inline void fila(const QString &que, const QString &cifra = {})
{
    std::printf("%s\t%s\n", qPrintable(que), qPrintable(cifra));
}

inline QString conDecimales(double valor, int decimales)
{
    return QString::number(valor, 'f', decimales);
}

// Thrown up to main, which says why and ends the run.
[[noreturn]] inline void abortar(const QString &motivo)
{
    throw std::runtime_error(motivo.toStdString());
}
