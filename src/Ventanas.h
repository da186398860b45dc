// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Acerca.h"
#include "Copiando.h"
#include "Main.h"

// The program's three windows, created once in this order (main, About,
// progress) and alive until the program ends; each is reachable through
// its global for as long as it lives.
struct Ventanas
{
    TForm1 form1;
    TForm2 form2;
    TProgreso progreso;

    Ventanas()
    {
        Form1 = &form1;
        Form2 = &form2;
        Progreso = &progreso;
    }
    ~Ventanas()
    {
        Progreso = nullptr;
        Form2 = nullptr;
        Form1 = nullptr;
    }
    Ventanas(const Ventanas &) = delete;
    Ventanas &operator=(const Ventanas &) = delete;
};
