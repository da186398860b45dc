// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmark's measures share: a clock, medians, the rows of its
// table, and a way out.

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

using Reloj = std::chrono::steady_clock;

inline double segundosDesde(Reloj::time_point inicio)
{
    return std::chrono::duration<double>(Reloj::now() - inicio).count();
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
