// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Bytes asked of a source at each block of a join. The odd size is part of
// the program's behaviour (it sets how often the bar moves and how soon a
// cancel is heard), so it stays as it always was.
inline constexpr qint64 TamanyoBloque = 10001;

// The bar's value for `leidos` bytes of a source of `tamanyo` bytes:
// leidos / tamanyo * 100 in extended precision, rounded half to even, so
// eight equal blocks read 12, 25, 38, 50, 62, 75, 88, 100. An empty source
// is complete from the start.
[[nodiscard]] int porcentajeLeido(qint64 leidos, qint64 tamanyo);
