// SPDX-License-Identifier: GPL-3.0-or-later
// What the block files are on every system; ArchivosPosix.cpp and
// ArchivosWindows.cpp hold each system's calls.
#include "plataforma/Archivos.h"

#include "plataforma/Fallos.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace plataforma {

// Only the number and the path are given here; textoErrorES picks the wording by cause, and what()
// then holds it as UTF-8.
ErrorES::ErrorES(int codigo, const QString &ruta)
    : ErrorES(codigo, textoErrorES(codigo, ruta).toStdString())
{
}

// Takes a finished text as it is. The factories below must pass a std::string to reach this
// overload: a QString would pick the public one and be treated as a path.
ErrorES::ErrorES(int codigo, const std::string &texto)
    : std::runtime_error(texto)
    , codigo_(codigo)
{
}

// The errors below are the join's own findings, not the system's: their
// text says all, and the number is only a generic one. Paths are written
// as the system writes them, as everywhere the user reads one.

ErrorES ErrorES::noEsArchivo(const QString &ruta)
{
    const QString texto = QStringLiteral("No se puede juntar \"%1\": no es un archivo normal").arg(QDir::toNativeSeparators(ruta));
    return ErrorES(EINVAL, texto.toStdString());
}

ErrorES ErrorES::destinoEsOrigen(const QString &destino)
{
    // The path is appended rather than passed through arg(), so a percent sign in a file name
    // stays plain text.
    const QString texto = QStringLiteral("El destino es también uno de los archivos que se van a juntar: ")
        + QDir::toNativeSeparators(destino);
    return ErrorES(EINVAL, texto.toStdString());
}

ErrorES ErrorES::destinoSustituido(const QString &destino)
{
    const QString texto =
        QStringLiteral("Otro programa ha sustituido el destino por otro archivo durante la juntacion: ")
        + QDir::toNativeSeparators(destino);
    return ErrorES(EINVAL, texto.toStdString());
}

namespace {

// Megabytes of 1,000,000 bytes, as the desktops' file managers count them,
// with a dot between thousands as Spanish writes them: "4.500 MB". What is
// needed is rounded up and what there is down, so a refusal never shows
// two equal figures.
QString enMegas(qint64 bytes, bool porArriba)
{
    constexpr qint64 Mega = 1000 * 1000;
    // With 4,500,000,001 bytes the division gives 4500 and a remainder of 1: rounded up it reads
    // 4.501 MB, rounded down 4.500 MB.
    const qint64 megas = bytes / Mega + (porArriba && bytes % Mega != 0 ? 1 : 0);
    QString cifras = QString::number(megas);
    // Works from the right, so a dot already inserted doesn't shift the places still to come:
    // 1234567 becomes 1234.567 at i = 4, then 1.234.567 at i = 1. Stopping before 0 keeps 500 from
    // becoming .500.
    for (qsizetype i = cifras.size() - 3; i > 0; i -= 3)
        cifras.insert(i, QLatin1Char('.'));
    return cifras + QStringLiteral(" MB");
}

} // namespace

ErrorES ErrorES::sinEspacio(const QString &destino, qint64 necesarios, qint64 libres)
{
    // One arg() call fills the three places in a single pass, so a %1 or %2 inside the path is not
    // replaced in its turn.
    const QString texto = QStringLiteral("No cabe en el destino: hacen falta %1 y quedan %2 libres: %3")
                              .arg(enMegas(necesarios, true), enMegas(libres, false),
                                   QDir::toNativeSeparators(destino));
    return ErrorES(ENOSPC, texto.toStdString());
}

ErrorES ErrorES::soloLectura(const QString &destino)
{
    const QString texto = QStringLiteral("El destino está en un sistema de archivos de solo lectura: ")
        + QDir::toNativeSeparators(destino);
    return ErrorES(EROFS, texto.toStdString());
}

ErrorES ErrorES::demasiadoGrande(const QString &destino, qint64 longitudFinal, qint64 mayorArchivo)
{
    // The limit is rounded down and the length up: against MayorArchivoEnFat, a join one byte too
    // long reads 4.294 MB against 4.295 MB.
    const QString texto =
        QStringLiteral("El destino no admite archivos de más de %1 y el archivo juntado tendría %2: %3")
            .arg(enMegas(mayorArchivo, false), enMegas(longitudFinal, true), QDir::toNativeSeparators(destino));
    return ErrorES(EFBIG, texto.toStdString());
}

// The number comes from the caller here, since a system call failed, while the text tells the user
// where the file is now.
ErrorES ErrorES::dejadoAparte(int codigo, const QString &apartado)
{
    const QString texto =
        QStringLiteral("Al cancelar, el archivo que tenía el nombre del destino no ha podido recuperarlo "
                       "y se ha quedado en: ")
        + QDir::toNativeSeparators(apartado);
    return ErrorES(codigo, texto.toStdString());
}

ErrorES ErrorES::nombreNoAdmitido(int codigo, const QString &ruta)
{
    const QString texto = QStringLiteral("Windows no admite este nombre de archivo: ") + QDir::toNativeSeparators(ruta);
    return ErrorES(codigo, texto.toStdString());
}

ArchivoBloques::ArchivoBloques(qintptr descriptor, const QString &ruta)
    : descriptor_(descriptor)
    , ruta_(ruta)
{
}

// Leaving -1 behind makes this object the only owner, so the other's destructor has nothing to
// close.
ArchivoBloques::ArchivoBloques(ArchivoBloques &&otro) noexcept
    : descriptor_(std::exchange(otro.descriptor_, -1))
    , ruta_(std::move(otro.ruta_))
    , copiaEnNucleo_(otro.copiaEnNucleo_)
{
}

ArchivoBloques &ArchivoBloques::operator=(ArchivoBloques &&otro) noexcept
{
    // Without this test, a move onto itself would close the descriptor it is meant to keep.
    if (this != &otro) {
        // Comes before the two assignments below, while descriptor_ and ruta_ still describe the
        // file being let go.
        detalle::cerrarEnSilencio(descriptor_, ruta_);
        descriptor_ = std::exchange(otro.descriptor_, -1);
        ruta_ = std::move(otro.ruta_);
        // The flag goes with the file: once the kernel has refused to copy from it, a move must
        // not make the next block try again.
        copiaEnNucleo_ = otro.copiaEnNucleo_;
    }
    return *this;
}

ArchivoBloques::~ArchivoBloques()
{
    detalle::cerrarEnSilencio(descriptor_, ruta_);
}

void ArchivoBloques::fallar(int codigo) const
{
    throw ErrorES(codigo, ruta_);
}

qint64 ArchivoBloques::leerBloque(char *bufer, qint64 cuantos, qint64 tope)
{
    // Any number but 0 is thrown as if the system had given it, before a byte is read.
    if (const int fallo = falloProgramado(Operacion::Leer, ruta_))
        fallar(fallo);
    // The read asks for `cuantos` whatever `tope` is, so `bufer` needs room for all of them: if
    // 4096 arrive and `tope` is 1000, the result is 1000 and the rest of the buffer is to be
    // ignored.
    return std::min(leer(bufer, cuantos), tope);
}

bool ArchivoBloques::esElMismoQue(const ArchivoBloques &otro) const
{
    // False also when either identity is unknown, so it doesn't prove that there are two files.
    return identidad() == otro.identidad();
}

ReservaDeArchivo::ReservaDeArchivo(ArchivoBloques archivo, const IdentidadDeArchivo &identidad)
    : archivo_(std::move(archivo))
    , identidad_(identidad)
{
}

const QString &ReservaDeArchivo::ruta() const
{
    return archivo_.ruta_;
}

void ReservaDeArchivo::soltar()
{
    // The move assignment closes the held descriptor. The temporary copies the path first, so
    // ruta() still answers afterwards, as does identidad(), which is stored apart.
    archivo_ = ArchivoBloques(-1, archivo_.ruta_);
}

ArchivoDeLectura::ArchivoDeLectura(qintptr descriptor, qint64 tamanyo)
    : descriptor_(descriptor)
    , tamanyo_(tamanyo)
{
}

ArchivoDeLectura::ArchivoDeLectura(ArchivoDeLectura &&otro) noexcept
    : descriptor_(std::exchange(otro.descriptor_, -1))
    , tamanyo_(otro.tamanyo_)
{
}

ArchivoDeLectura &ArchivoDeLectura::operator=(ArchivoDeLectura &&otro) noexcept
{
    if (this != &otro) {
        // The old descriptor is closed before it is overwritten, or nothing would be left to close
        // it by.
        detalle::cerrarLectura(descriptor_);
        descriptor_ = std::exchange(otro.descriptor_, -1);
        tamanyo_ = otro.tamanyo_;
    }
    return *this;
}

ArchivoDeLectura::~ArchivoDeLectura()
{
    detalle::cerrarLectura(descriptor_);
}

} // namespace plataforma
