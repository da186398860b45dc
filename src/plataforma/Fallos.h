// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

// Planned failures of the file operations, for the tests: any call of any
// operation can be made to fail with a chosen error number, exactly where
// the system could have refused it. The program itself plans nothing, and
// then every check is a single test of one flag.
namespace plataforma {

enum class Operacion {
    Abrir,
    Crear,
    Tamanyo,
    Situar,
    Leer, // a block read, or a block copied without passing through memory
    Escribir,
    Cerrar,
    Borrar,
    Truncar,
    // The kernel's copy of a block from one file to the other, after the
    // block's Leer; a planned code is the kernel's answer, a refusal or a
    // failure.
    CopiarEnNucleo,
};

// Makes call number `enLaLlamada` of `operacion` fail with `codigo`. Calls
// are counted from 1, per operation, from the first plan or observer set
// after the last quitarFallos(). Plans add up.
void programarFallo(Operacion operacion, int enLaLlamada, int codigo);

// Calls `observador` before every file operation (before a planned failure
// too), with the file it works on.
void observarLlamadas(std::function<void(Operacion, const QString &ruta)> observador);

// Calls `observador` with every call to the system's own file functions
// that the block files make on Windows, by the function's name
// ("CreateFileW CREATE_NEW", "ReadFile", "CloseHandle" ...), with the
// file it is made on: a test writes down the system's own course of calls,
// so that a call that disappears or is made twice is seen. Questions that
// change nothing (a file's number or type) are left out. On Linux only
// two are told: "renameat2", when a cancel has taken the destination's name
// away from the file it is about to remove, and "O_TMPFILE", with a part,
// when the room check asks the file system whether it would share that
// part's blocks. The observer may be called on another thread than the
// window's: the checks before a join run away from it.
void observarLlamadasAlSistema(std::function<void(const QString &llamada, const QString &ruta)> observador);

// Calls `observador` as a file is opened to read what it holds, with its
// path, on the thread that reads it, which is not the window's: a test
// counts the reads, or holds one up as a disk that does not answer would.
void observarLecturas(std::function<void(const QString &ruta)> observador);

// Forgets every plan, the observers and the counts.
void quitarFallos();

// The operation's name as the tests print it: "leer", "cerrar" ...
QString nombreDe(Operacion operacion);

namespace detalle {
extern bool vigilando;
extern std::atomic<bool> vigilandoLecturas;
void anotarLectura(const QString &ruta);
int revisarLlamada(Operacion operacion, const QString &ruta);
void anotarLlamadaAlSistema(const char *llamada, const QString &ruta);
} // namespace detalle

// The error number this call must fail with, or 0 to go ahead.
inline int falloProgramado(Operacion operacion, const QString &ruta)
{
    if (Q_LIKELY(!detalle::vigilando))
        return 0;
    return detalle::revisarLlamada(operacion, ruta);
}

// Tells the observer of the system's calls, if any, of one made now.
inline void anotarLlamadaAlSistema(const char *llamada, const QString &ruta)
{
    if (Q_UNLIKELY(detalle::vigilando))
        detalle::anotarLlamadaAlSistema(llamada, ruta);
}

// Tells the observer of the reads, if any, of a file about to be opened
// to read what it holds.
inline void anotarLectura(const QString &ruta)
{
    if (Q_UNLIKELY(detalle::vigilandoLecturas.load(std::memory_order_relaxed)))
        detalle::anotarLectura(ruta);
}

} // namespace plataforma
