// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace plataforma {

// Enter and the keypad's Enter press the focused push button of `ventana`,
// as Space does. Dialogs do this by themselves; a plain window does not.
// The buttons must exist already.
void pulsarConIntro(QWidget &ventana);

} // namespace plataforma
