#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the desktop's file dialog on the screen shows, read as a screen
reader reads it (AT-SPI), for tests/dialogos-gtk.sh:

  dialogo-accesible.py archivos   the names its list shows, one a line,
                                  "* " before those chosen
  dialogo-accesible.py filtros    its filters in their order, one a line,
                                  "* " before the chosen one
  dialogo-accesible.py menu       "abierto" while the filters' list is
                                  open, "cerrado" otherwise
  dialogo-accesible.py donde filtros|BOTÓN
                                  where on the screen the filters' box or
                                  the button BOTÓN is: "X Y", its centre;
                                  exits 1 while it cannot be clicked

It exits 1, saying so, while no file dialog is on the screen.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def hijos(nodo):
    for i in range(nodo.get_child_count()):
        hijo = nodo.get_child_at_index(i)
        if hijo is not None:
            yield hijo


def buscar(nodo, rol, profundidad=0):
    """Every descendant of `nodo` in role `rol`, in the tree's order."""
    if profundidad > 40:
        return
    for hijo in hijos(nodo):
        if hijo.get_role() == rol:
            yield hijo
        yield from buscar(hijo, rol, profundidad + 1)


def dialogo():
    escritorio = Atspi.get_desktop(0)
    for aplicacion in hijos(escritorio):
        for ventana in hijos(aplicacion):
            if ventana.get_role() == Atspi.Role.FILE_CHOOSER and ventana.get_state_set().contains(
                Atspi.StateType.SHOWING
            ):
                return ventana
    return None


def combo_de_filtros(ventana):
    # The filters' box: the dialog's combo box with a menu of choices; the
    # box itself is named after the chosen one.
    for combo in buscar(ventana, Atspi.Role.COMBO_BOX):
        menus = list(buscar(combo, Atspi.Role.MENU))
        if menus:
            return combo, list(buscar(menus[0], Atspi.Role.MENU_ITEM))
    return None, []


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    ventana = dialogo()
    if ventana is None:
        print("no file dialog is on the screen", file=sys.stderr)
        sys.exit(1)
    orden = sys.argv[1]
    if orden == "archivos":
        # The file list is the dialog's table; each row's first cell
        # holds the icon and the name.
        for tabla in buscar(ventana, Atspi.Role.TABLE):
            for fila in range(Atspi.Table.get_n_rows(tabla)):
                celda = Atspi.Table.get_accessible_at(tabla, fila, 0)
                partes = [celda.get_name()] + [parte.get_name() for parte in hijos(celda)]
                elegida = Atspi.Table.is_row_selected(tabla, fila)
                print(("* " if elegida else "") + "".join(partes))
            return
    elif orden == "filtros":
        combo, opciones = combo_de_filtros(ventana)
        for opcion in opciones:
            print(("* " if opcion.get_name() == combo.get_name() else "") + opcion.get_name())
    elif orden == "menu":
        combo, _ = combo_de_filtros(ventana)
        menu = next(buscar(combo, Atspi.Role.MENU))
        print("abierto" if menu.get_state_set().contains(Atspi.StateType.SHOWING) else "cerrado")
    elif orden == "donde" and len(sys.argv) == 3:
        if sys.argv[2] == "filtros":
            control, _ = combo_de_filtros(ventana)
        else:
            control = next(b for b in buscar(ventana, Atspi.Role.PUSH_BUTTON) if b.get_name() == sys.argv[2])
        if not control.get_state_set().contains(Atspi.StateType.SENSITIVE):
            print(sys.argv[2] + " cannot be clicked now", file=sys.stderr)
            sys.exit(1)
        caja = Atspi.Component.get_extents(control, Atspi.CoordType.SCREEN)
        print(caja.x + caja.width // 2, caja.y + caja.height // 2)
    else:
        sys.exit(__doc__)


main()
