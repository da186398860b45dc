// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "plataforma/Escritorio.h"

// What each system does its own way behind Escritorio.h; one source file
// per system defines these.
namespace plataforma::sistema {

// Hands `objetivo`, a file name or a link, to the system's handler.
bool abrir(const QString &objetivo, Ventana ventana);

// The folder where the install put the help text.
QString carpetaDeLaAyudaInstalada();

} // namespace plataforma::sistema
