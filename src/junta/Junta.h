// SPDX-License-Identifier: GPL-3.0-or-later
// The course of one join, without any window: the checks before it, each
// part's copy into the destination, the undo of a cancel, the correction
// of the joined file's length, and the hold on the destination until the
// last look at its name. The main window and the benchmark drive it and
// say what happens between its blocks; the platform layer speaks to the
// system for it.
#pragma once

#include "medios/RelojDePrograma.h"
#include "plataforma/Archivos.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace junta {

// What the course does between blocks, for whoever drives it.
struct AlCopiar
{
    // Before every block, the pass of 0 bytes that ends a part too. False
    // stops the join there: the course puts the destination back as it was
    // before the join and closes every file.
    std::function<bool()> antesDelBloque;
    // After every block, with the part's bytes copied so far and its size.
    std::function<void(qint64 copiados, qint64 tamanyo)> trasElBloque;
};

enum class FinDeCopia { Completa, Detenida };

struct Opciones
{
    // Bytes asked of a part at each block.
    qint64 bloque = 0;
    // Rewrite the few bytes that state the length, so that players measure
    // the joined file whole: the first MP3 part's VBR header, or the clock
    // of every later part of a program stream. Off, the join is the parts'
    // bytes one after the other and nothing else.
    bool corregirDuracion = false;
};

// Before the join touches anything: the destination's file system must
// not be read-only (ErrorES::soloLectura); the bytes the join will write
// must fit in the room left there (ErrorES::sinEspacio), and the joined
// file, an existing destination's bytes included, under the longest file
// it takes (ErrorES::demasiadoGrande). When the parts' bytes do not fit,
// a part whose blocks the kernel's copy, in blocks of `bloque` bytes,
// would share with the destination counts only its last block, unless
// `corregirDuracion`: a part whose clock is shifted passes through the
// program, and no part is then counted as shared. Where the system gives no figure, nothing is refused; a disk that
// fills during the join is still the copy's to report.
void comprobarQueCabe(const QStringList &origenes, const QString &destino, qint64 bloque,
                      bool corregirDuracion = false);

// Before anything is shown or written: a destination that is one of the
// parts, however named (ErrorES::destinoEsOrigen). Reading a file while
// appending to it would never end.
void rehusarDestinoEntreOrigenes(const QStringList &origenes, const QString &destino);

// One join into `destino`. Every failure leaves as plataforma::ErrorES;
// the files open for the part that failed are closed, and the destination
// keeps what was written to it.
class Junta
{
public:
    Junta(const QString &destino, const Opciones &opciones);
    ~Junta();
    Junta(const Junta &) = delete;
    Junta &operator=(const Junta &) = delete;

    // Appends the file `origen`, through `bufer` (of opciones.bloque bytes)
    // or in the kernel, up to the size it had when it was opened: a file
    // that grows while it is read cannot keep the copy going. The first
    // part reaches the destination by its name, creating it if the name is
    // free, and holds it; every later one reaches that same file again
    // (ErrorES::destinoSustituido otherwise). A destination that is the
    // part, however named, is refused before a byte is read. Detenida when
    // `alCopiar` stopped it: the destination is then back as it was.
    FinDeCopia copiarParte(const QString &origen, char *bufer, const AlCopiar &alCopiar = {});

    // After the last part: the length corrected, if asked, and the name
    // checked: it must still reach the file the join wrote, or the join did
    // not end where the user will look for it (ErrorES::destinoSustituido).
    // Then the joined file is the user's: the hold is let go, so that while
    // the final box is up it can be renamed or removed. Returns what the
    // correction could not do, a line each, for the final box.
    QStringList terminar();

private:
    // The shift of the part's clock, when the length is corrected and the
    // parts are program streams; 0 when it is copied as it is.
    std::int64_t desplazamientoDe(const QString &origen);
    // Copies the part's bytes through the program, its clock shifted, as
    // copiarParte ends. std::nullopt when the shift could not be made
    // right: the files are left open, for the part to be copied again, as
    // it is, over what was written of it.
    std::optional<FinDeCopia> copiarDesplazado(plataforma::ArchivoBloques &fuente,
                                               plataforma::ArchivoBloques &salida, qint64 tamanyo,
                                               std::int64_t desplazamiento, char *bufer, const AlCopiar &alCopiar);
    void corregirMp3();
    plataforma::ArchivoBloques alcanzar();
    plataforma::ArchivoBloques reabrir() const;
    void deshacer(plataforma::ArchivoBloques &fuente, plataforma::ArchivoBloques &salida);

    QString ruta_;
    Opciones opciones_;
    // Set by the first part, which creates the destination or, when its
    // name is taken, appends to whatever file holds it, and holds that
    // file until the join ends.
    std::optional<plataforma::ReservaDeArchivo> reserva_;
    bool creadoAqui_ = false;
    // The length it had before this join, when the join did not create it.
    qint64 longitudPrevia_ = 0;
    // Where the next part begins in the destination.
    qint64 longitud_ = 0;
    // Where each part began in it, the destination's own bytes first; kept
    // only for the length's correction.
    std::vector<std::uint64_t> inicios_;
    // The clock of the last part, as the joined file now has it.
    std::optional<medios::RelojDeParte> relojAnterior_;
    std::int64_t desplazamientoAnterior_ = 0;
    // The first part is a program stream: the others' clocks run on from it.
    bool primeraConReloj_ = false;
    // The second buffer of a copy through the program: each block is held
    // until the next has been read, since a stamp's bytes are changed only
    // once the whole header around them has gone by.
    std::unique_ptr<char[]> retenido_;
    // What the correction could not do, for the final box.
    QStringList avisos_;
};

} // namespace junta
