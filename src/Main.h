// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1, the main window.
#pragma once

#include "LecturaDeFormatos.h"
#include "plataforma/Aplicacion.h"
#include "plataforma/AvanceEnEscritorio.h"
#include "ui_Main.h"

#include <QWidget>

#include <optional>

class QFileDialog;

// The main window: the list of files to join, the commands that fill and
// edit it, and the join itself.
class TForm1 : public QWidget, private Ui::TForm1
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Appends every listed file, in list order, to `destino`, showing the
    // progress window. Returns when the join has finished or was cancelled;
    // a file error leaves as plataforma::ErrorES.
    void Juntar(const QString &destino);

    // Files the desktop handed the program (opened with it from a file
    // manager, dropped on its icon): listed as a drop lists them, the files
    // of this computer alone, in the natural order of their names ("parte
    // 2" before "parte 10"), whatever order they came in.
    void anyadirArchivos(const QStringList &nombres);

    void AnyadirClick();
    void EliminarClick();
    void ArribaClick();
    void AbajoClick();
    void GuardarClick();
    void AyudaClick();
    void SalirClick();
    void AcercaClick();

    // Whether what some entries hold is still being read.
    [[nodiscard]] bool leyendoFormatos() const;

Q_SIGNALS:
    // The checks before a join are to stop: the user leaves the program.
    void revisionDetenida();

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    // Files dropped from a file manager are appended as "Añadir archivo"
    // appends them.
    void dragEnterEvent(QDragEnterEvent *evento) override;
    void dropEvent(QDropEvent *evento) override;

private:
    // "Eliminar" needs a file to remove; "Juntar y guardar" needs one to
    // join and no join already running.
    void actualizarBotones();
    // Appends the paths, in their order, at the end of the list.
    void anyadirALaLista(const QStringList &rutas);
    // The checks before a join, away from this thread, while the window
    // stays live: each part read again where it has changed since it was
    // listed. std::nullopt when the user stopped them, or left.
    [[nodiscard]] std::optional<LecturaDeFormatos::Revision> revisarPartes(const QStringList &origenes,
                                                                          const QString &destino,
                                                                          bool corregirDuracion);
    // The tooltip and description of entry `id`, if it is still listed:
    // its path, then what it holds.
    void mostrarParte(quint64 id, const Parte &parte);
    // The row of the chosen entry, or -1 when none is. The list's current
    // row is not the choice: the keyboard's focus rests on an entry when
    // the list is tabbed into, and Ctrl+click takes the choice off an entry
    // and leaves it current.
    [[nodiscard]] int filaElegida() const;
    // Moves the chosen entry and keeps it chosen, so that repeated presses
    // carry it step by step.
    void moverElegida(int desde, int hasta);

    // The open and save dialogs, made at their first use and kept, with
    // the folder and the filter the user left them in.
    QFileDialog &dialogoAbrir();
    QFileDialog &dialogoGuardar();

    // The box at the end of every join, finished or cancelled.
    plataforma::CajaGuardada cajaDeLaJunta;
    // The join's progress on the taskbar or the dock.
    plataforma::AvanceEnEscritorio avanceFuera;
    QFileDialog *DAbrir = nullptr;
    QFileDialog *DGuardar = nullptr;
    LecturaDeFormatos *const lecturaDeFormatos;
    // Tells the entries apart for the formats read away from the window.
    quint64 siguienteEntrada = 0;
    bool juntando = false;
    // The checks before a join are running.
    bool revisando = false;
};

extern TForm1 *Form1;
