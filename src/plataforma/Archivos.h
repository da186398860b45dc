// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <stdexcept>

namespace plataforma {

// A failed file operation: the operating system's error number and the text
// the user is shown for it.
class ErrorES : public std::runtime_error
{
public:
    ErrorES(int codigo, const QString &ruta);
    // A source that is a pipe, a device or a socket rather than a file.
    static ErrorES noEsArchivo(const QString &ruta);
    // A destination that is also one of the sources: joining a file into
    // itself would read what is being appended.
    static ErrorES destinoEsOrigen(const QString &destino);
    // A destination that another program has replaced with a file of its
    // own since the join first reached it.
    static ErrorES destinoSustituido(const QString &destino);
    // A name that Windows reserves for a device ("con.mpg", "nul"), cuts
    // ("final." or "final "), or reads as a hidden stream of another file
    // ("Concierto: parte 1.mpg").
    static ErrorES nombreNoAdmitido(int codigo, const QString &ruta);
    // A join bigger than the room left where its destination is: `necesarios`
    // bytes that take room, `libres` free.
    static ErrorES sinEspacio(const QString &destino, qint64 necesarios, qint64 libres);
    // A destination on a file system mounted read-only, where nothing can
    // be written whatever room it reports.
    static ErrorES soloLectura(const QString &destino);
    // A joined file longer than the destination's file system takes.
    static ErrorES demasiadoGrande(const QString &destino, qint64 longitudFinal, qint64 mayorArchivo);
    // A cancel that took the destination's name from a file to remove it,
    // and could not give the name back: the file is left at `apartado`.
    static ErrorES dejadoAparte(int codigo, const QString &apartado);

    int codigo() const noexcept { return codigo_; }
    // Whether the file named was not there: the system's own number for it.
    [[nodiscard]] bool archivoNoEncontrado() const noexcept;

private:
    ErrorES(int codigo, const std::string &texto);

    int codigo_;
};

// The text for an error number, by cause; the path tells a missing file
// from a missing folder on the way to it.
QString textoErrorES(int codigo, const QString &ruta);

// Which file a name or a descriptor reaches, however it was named.
struct IdentidadDeArchivo
{
    quint64 dispositivo = 0;
    quint64 inodo = 0;
    // The upper half of a 128-bit file number (Windows' ReFS); 0 elsewhere.
    quint64 inodoAlto = 0;
    // False when the system gave no number: some network and FUSE file
    // systems on Windows answer 0 or all ones for every file. An unknown
    // identity proves nothing: it is never the same as another, not even as
    // itself, and never another file either (constaQueSonDistintos).
    bool conocida = false;

    // Proven to be one file: both known and equal.
    friend bool operator==(const IdentidadDeArchivo &a, const IdentidadDeArchivo &b)
    {
        return a.conocida && b.conocida && a.dispositivo == b.dispositivo && a.inodo == b.inodo
            && a.inodoAlto == b.inodoAlto;
    }
    friend bool operator!=(const IdentidadDeArchivo &a, const IdentidadDeArchivo &b) { return !(a == b); }
    // Proven to be two files: both known and not equal. The question a held
    // file asks of what its name leads to now: where the system gives no
    // numbers, only the hold can keep the file in its place, and the join
    // goes on.
    friend bool constaQueSonDistintos(const IdentidadDeArchivo &a, const IdentidadDeArchivo &b)
    {
        return a.conocida && b.conocida && a != b;
    }
};

class ReservaDeArchivo;

// A file opened for block access in bytes. Every operation either does all
// it was asked or throws ErrorES. The descriptor is closed by the destructor
// too, silently, so an error never leaves a file open.
class ArchivoBloques
{
public:
    // Opens an existing file: read-only for a source, write-only for a destination.
    enum class Acceso { Lectura, Escritura };
    [[nodiscard]] static ArchivoBloques abrir(const QString &ruta, Acceso acceso);
    // Creates the file, empty, for writing, only if the name is free:
    // std::nullopt when it is taken, and whatever holds it is left as it
    // was. A link that leads nowhere is followed, and the file created at
    // its end, as the system's own create would.
    [[nodiscard]] static std::optional<ArchivoBloques> crear(const QString &ruta);

    ArchivoBloques(ArchivoBloques &&otro) noexcept;
    ArchivoBloques &operator=(ArchivoBloques &&otro) noexcept;
    ArchivoBloques(const ArchivoBloques &) = delete;
    ArchivoBloques &operator=(const ArchivoBloques &) = delete;
    ~ArchivoBloques();

    [[nodiscard]] qint64 tamanyo() const;
    void situar(qint64 posicion);
    // Writes all `cuantos` bytes, continuing short writes; a write that
    // makes no progress is reported as a full disk.
    void escribirBloque(const char *origen, qint64 cuantos);
    // Copies the next block of this file to `destino`: asks for `cuantos`
    // bytes at this file's position and writes at most `tope` of those it
    // gets at `destino`'s position. Returns how many were written, 0 at the
    // end. The bytes stay in the kernel when it can copy them between the
    // two files; otherwise they pass through `bufer`, of `cuantos` bytes.
    [[nodiscard]] qint64 copiarBloque(ArchivoBloques &destino, qint64 cuantos, qint64 tope, char *bufer);
    // The next block into `bufer`: asks for `cuantos` bytes and returns at
    // most `tope` of those it gets, 0 at the end. For a copy whose bytes
    // must pass through the program.
    [[nodiscard]] qint64 leerBloque(char *bufer, qint64 cuantos, qint64 tope);
    void truncar(qint64 longitud);
    void cerrar();

    // True when both name the same file (device and inode), however named.
    [[nodiscard]] bool esElMismoQue(const ArchivoBloques &otro) const;
    [[nodiscard]] IdentidadDeArchivo identidad() const;
    // A hold on this very file, reached through this open file and not by
    // its name, which may lead elsewhere by now: a second descriptor of it
    // on Linux, a second handle of this same open on Windows.
    [[nodiscard]] ReservaDeArchivo reservar() const;

private:
    friend class ReservaDeArchivo;
    friend int DeleteFile(const QString &ruta, ReservaDeArchivo &creado, QString *apartado);
    // `descriptor`: a POSIX descriptor, or a Win32 HANDLE; -1 is none on both.
    ArchivoBloques(qintptr descriptor, const QString &ruta);
    [[noreturn]] void fallar(int codigo) const;
    // Reads up to `cuantos` bytes; fewer is not an error, 0 is the end.
    [[nodiscard]] qint64 leer(char *destino, qint64 cuantos);

    qintptr descriptor_ = -1;
    QString ruta_;
    // Cleared when the kernel refuses to copy from this file, so the next
    // blocks go straight to reading and writing.
    bool copiaEnNucleo_ = true;
};

// A hold on a file that reads and writes nothing, kept by a join on its
// destination from the first source until the last look at its name, or
// until a cancel has put it back. While it is held, the system gives the
// file's number to no other file, even once the file has lost its name, so
// the destination's identity cannot be mistaken. On Windows, it also keeps
// every other program from removing the file or renaming another over it.
class ReservaDeArchivo
{
public:
    [[nodiscard]] IdentidadDeArchivo identidad() const { return identidad_; }
    [[nodiscard]] const QString &ruta() const;
    // Whether the name still leads to the held file. It asks for nothing
    // but the name's identity: a file made read-only, or opened elsewhere
    // for reading only, still answers. ErrorES when the name cannot be
    // looked at; false when it leads to no file or to another.
    [[nodiscard]] bool sigueEnSuNombre() const;
    // The held file, open for writing once more, for the join's next
    // source: on Linux opened by its name, which may lead to another file
    // by now (its identity tells); on Windows through the hold itself,
    // since no other program can remove the file or put another under its
    // name while it is held. ErrorES as ArchivoBloques::abrir.
    [[nodiscard]] ArchivoBloques abrirOtraVez() const;
    // Lets go of the file before the reservation ends.
    void soltar();

private:
    friend class ArchivoBloques;
    friend int DeleteFile(const QString &ruta, ReservaDeArchivo &creado, QString *apartado);
    ReservaDeArchivo(ArchivoBloques archivo, const IdentidadDeArchivo &identidad);

    // Used for nothing but to hold the file: a second descriptor, or
    // handle, of the join's first open of its destination. On Windows that
    // open shares the right to remove the file with no other program, and
    // when the join created the file it holds that right itself, for a
    // cancel.
    ArchivoBloques archivo_;
    IdentidadDeArchivo identidad_;
};

namespace detalle {
// Closes a descriptor or a handle, if open (-1 is none), ignoring any
// error: for destructors and moves, which cannot report one. Each system's
// own call.
void cerrarEnSilencio(qintptr descriptor, const QString &ruta) noexcept;
// The same for an ArchivoDeLectura, whose calls are no part of a join's.
void cerrarLectura(qintptr descriptor) noexcept;
} // namespace detalle

// Whether copiarBloque may copy in the kernel (the default). Turned off,
// every block is read into the buffer and written from it, as when the
// kernel refuses; the tests run the join both ways.
void usarCopiaEnNucleo(bool usar);

// The longest file FAT12, FAT16 and FAT32 hold: a file's length there is
// a 32-bit number. (exFAT has no such limit.)
constexpr qint64 MayorArchivoEnFat = 0xFFFFFFFF;

// What the file system that holds, or would hold, a destination can still
// take. A figure the system does not give (a file system that reports no
// size, a folder that is not there) is std::nullopt.
struct CabidaDelDestino
{
    // Bytes still free to this process: root's own reserve included where
    // the file system lets it use it.
    std::optional<qint64> libre;
    // The longest file it takes, where it has a limit a join can reach.
    std::optional<qint64> mayorArchivo;
    // The destination's own length when it exists, 0 when it does not.
    qint64 longitud = 0;
    // Mounted read-only: nothing can be written there.
    bool soloLectura = false;
    // Whether the kernel's copy of `origen`, in blocks of `bloque` bytes
    // appended from `posicion` on, would share the source's blocks with
    // the destination instead of writing new ones, as xfs and btrfs do
    // within one file system: then only the source's last block, which the
    // join reads and writes itself, takes room. Empty where no copy shares
    // blocks.
    std::function<bool(const QString &origen, qint64 posicion, qint64 bloque)> comparteBloques;
};
// For a destination that is a file, or is not there yet: its folder's
// file system, or, through a link that leads nowhere yet, that of the
// folder at the link's end. A device or a pipe named as the destination
// is no file of its file system: every figure is unknown.
[[nodiscard]] CabidaDelDestino cabidaDelDestino(const QString &destino);

// A file opened to look at some of its bytes, never to change them: what a
// join's part holds is read from its headers. It gets in nobody's way (on
// Windows others may still write, rename or remove the file) and reports
// no errors: a file that cannot be opened is std::nullopt, a read that
// fails gives fewer bytes. Only files are opened: a pipe would wait for its
// writer, a device never end.
class ArchivoDeLectura
{
public:
    [[nodiscard]] static std::optional<ArchivoDeLectura> abrir(const QString &ruta);

    ArchivoDeLectura(ArchivoDeLectura &&otro) noexcept;
    ArchivoDeLectura &operator=(ArchivoDeLectura &&otro) noexcept;
    ArchivoDeLectura(const ArchivoDeLectura &) = delete;
    ArchivoDeLectura &operator=(const ArchivoDeLectura &) = delete;
    ~ArchivoDeLectura();

    // The length when it was opened.
    [[nodiscard]] qint64 tamanyo() const { return tamanyo_; }
    // Up to `cuantos` bytes from `posicion`: fewer at the end, or when the
    // file shrank or could not be read.
    [[nodiscard]] qint64 leerEn(qint64 posicion, char *destino, qint64 cuantos) const;
    // Which file this is; unknown when the system does not say.
    [[nodiscard]] IdentidadDeArchivo identidad() const;

private:
    ArchivoDeLectura(qintptr descriptor, qint64 tamanyo);

    qintptr descriptor_ = -1;
    qint64 tamanyo_ = 0;
};

// True when a file (not a folder) of that name exists.
[[nodiscard]] bool FileExists(const QString &ruta);
// Deletes the file that `ruta` reaches, if it is still the one `creado`
// holds: through a link, the file at its end, never the link itself; a
// file put there by someone else meanwhile is left alone. Called while the
// file is still open for writing, so that its number cannot have gone to
// another file. On Windows no name is looked up: the file is marked for
// removal through the reservation, and goes when the join's last handle of
// it is closed. 0 when the file created is no longer there; otherwise the
// system's error number, and, when a file had to be left under another
// name in the same folder, that name's path in `apartado`.
[[nodiscard]] int DeleteFile(const QString &ruta, ReservaDeArchivo &creado, QString *apartado = nullptr);
// True when both paths exist and name the same file, however spelled.
[[nodiscard]] bool mismoArchivo(const QString &a, const QString &b);
// The length of an existing file, or -1 when it cannot be read.
[[nodiscard]] qint64 longitudDe(const QString &ruta);

// What tells a file read once from the same file changed since: its
// length and the times the system keeps of its changes (and on Linux which
// file the name leads to). Equal states: nothing was written to it since.
struct EstadoDeArchivo
{
    qint64 tamanyo = 0;
    qint64 modificado = 0; // in the system's own units
    qint64 cambiado = 0; // Linux: the inode's change; Windows: the creation
    IdentidadDeArchivo identidad; // Linux only; unknown on Windows
    // Windows: a file whose bytes are elsewhere until it is opened (a cloud
    // file kept online only, or marked offline): opening it to look at it
    // would fetch the whole file.
    bool sinDescargar = false;

    friend bool operator==(const EstadoDeArchivo &a, const EstadoDeArchivo &b)
    {
        return a.tamanyo == b.tamanyo && a.modificado == b.modificado && a.cambiado == b.cambiado
            && !constaQueSonDistintos(a.identidad, b.identidad) && a.sinDescargar == b.sinDescargar;
    }
};
// The state of an existing file (not a folder), without opening it, or
// std::nullopt.
[[nodiscard]] std::optional<EstadoDeArchivo> estadoDe(const QString &ruta);

} // namespace plataforma
