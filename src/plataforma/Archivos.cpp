// SPDX-License-Identifier: GPL-3.0-or-later
// What the block files are on every system; ArchivosPosix.cpp and
// ArchivosWindows.cpp hold each system's calls.
#include "plataforma/Archivos.h"

#include <QDir>

#include <cerrno>
#include <utility>

namespace plataforma {

ErrorES::ErrorES(int codigo, const QString &ruta)
    : ErrorES(codigo, textoErrorES(codigo, ruta).toStdString())
{
}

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

ArchivoBloques::ArchivoBloques(ArchivoBloques &&otro) noexcept
    : descriptor_(std::exchange(otro.descriptor_, -1))
    , ruta_(std::move(otro.ruta_))
    , copiaEnNucleo_(otro.copiaEnNucleo_)
{
}

ArchivoBloques &ArchivoBloques::operator=(ArchivoBloques &&otro) noexcept
{
    if (this != &otro) {
        detalle::cerrarEnSilencio(descriptor_, ruta_);
        descriptor_ = std::exchange(otro.descriptor_, -1);
        ruta_ = std::move(otro.ruta_);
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

bool ArchivoBloques::esElMismoQue(const ArchivoBloques &otro) const
{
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
    archivo_ = ArchivoBloques(-1, archivo_.ruta_);
}

} // namespace plataforma
