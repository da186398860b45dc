// SPDX-License-Identifier: GPL-3.0-or-later
// The block files on Windows, through Win32's own calls. Error numbers are
// GetLastError()'s, which are the very codes the user's texts are declared
// for (2, 3, 4, 5 ...).
#include "plataforma/Archivos.h"

#include "plataforma/Fallos.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>
// windows.h's DeleteFile is a macro for DeleteFileW; ours is a function.
#undef DeleteFile

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace plataforma {

namespace {

HANDLE manejadorDe(qintptr descriptor)
{
    return reinterpret_cast<HANDLE>(descriptor);
}

int ultimoError()
{
    return int(::GetLastError());
}

// The name as Win32 takes it: absolute, with backslashes, and with the
// "\\?\" prefix that lifts the 260-character limit. That prefix also turns
// off Win32's own clean-up of the name, so "." and ".." are resolved here.
std::wstring nativo(const QString &ruta)
{
    if (ruta.isEmpty() || ruta.contains(QChar::Null))
        return std::wstring();
    QString completa = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(ruta).absoluteFilePath()));
    if (completa.startsWith(QLatin1String("\\\\?\\")))
        return completa.toStdWString();
    if (completa.startsWith(QLatin1String("\\\\")))
        completa = QLatin1String("\\\\?\\UNC\\") + completa.mid(2);
    else
        completa.prepend(QLatin1String("\\\\?\\"));
    return completa.toStdWString();
}

// Opens `ruta` as CreateFileW does, letting others read and write it
// meanwhile; an empty name (a NUL in it) is an invalid one.
HANDLE abrirNativo(const QString &ruta, DWORD acceso, DWORD disposicion)
{
    const std::wstring nombre = nativo(ruta);
    if (nombre.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(nombre.c_str(), acceso, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposicion,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool identidadDe(HANDLE manejador, IdentidadDeArchivo &identidad)
{
    BY_HANDLE_FILE_INFORMATION datos {};
    if (!::GetFileInformationByHandle(manejador, &datos))
        return false;
    // NTFS numbers a file afresh even when it reuses its record: no
    // generation needed.
    identidad = {quint64(datos.dwVolumeSerialNumber),
                 (quint64(datos.nFileIndexHigh) << 32) | quint64(datos.nFileIndexLow), 0};
    return true;
}

// The identity of the file `ruta` names now, opened for nothing but its
// attributes (a file open elsewhere can still be asked).
bool identidadDe(const QString &ruta, IdentidadDeArchivo &identidad)
{
    const std::wstring nombre = nativo(ruta);
    if (nombre.empty())
        return false;
    const HANDLE manejador =
        ::CreateFileW(nombre.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (manejador == INVALID_HANDLE_VALUE)
        return false;
    const bool hay = identidadDe(manejador, identidad);
    ::CloseHandle(manejador);
    return hay;
}

} // namespace

QString textoErrorES(int codigo, const QString &)
{
    switch (codigo) {
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("File not found");
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("Invalid filename");
    case ERROR_TOO_MANY_OPEN_FILES:
        return QStringLiteral("Too many open files");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("File access denied");
    default:
        return QStringLiteral("I/O error %1").arg(codigo);
    }
}

void ArchivoBloques::cerrarEnSilencio() noexcept
{
    if (descriptor_ != -1)
        ::CloseHandle(manejadorDe(descriptor_));
}

ArchivoBloques ArchivoBloques::abrir(const QString &ruta, Acceso acceso)
{
    if (const int fallo = falloProgramado(Operacion::Abrir, ruta))
        throw ErrorES(fallo, ruta);
    const HANDLE manejador =
        abrirNativo(ruta, acceso == Acceso::Lectura ? GENERIC_READ : GENERIC_WRITE, OPEN_EXISTING);
    if (manejador == INVALID_HANDLE_VALUE)
        throw ErrorES(ultimoError(), ruta);
    ArchivoBloques archivo(qintptr(manejador), ruta);
    // A pipe, a console or a device has no size to copy up to. Only files
    // on a disk are joined. (A folder does not open without backup rights:
    // it was refused above, as access denied.)
    if (acceso == Acceso::Lectura && ::GetFileType(manejador) != FILE_TYPE_DISK)
        throw ErrorES::noEsArchivo(ruta);
    return archivo;
}

std::optional<ArchivoBloques> ArchivoBloques::crear(const QString &ruta)
{
    if (const int fallo = falloProgramado(Operacion::Crear, ruta))
        throw ErrorES(fallo, ruta);
    // Only if the name is free, so that a file another program made under
    // it a moment ago is never emptied or taken for the join's own.
    const HANDLE manejador = abrirNativo(ruta, GENERIC_WRITE, CREATE_NEW);
    if (manejador != INVALID_HANDLE_VALUE)
        return ArchivoBloques(qintptr(manejador), ruta);
    const int codigo = ultimoError();
    if (codigo == ERROR_FILE_EXISTS || codigo == ERROR_ALREADY_EXISTS)
        return std::nullopt;
    throw ErrorES(codigo, ruta);
}

qint64 ArchivoBloques::tamanyo() const
{
    if (const int fallo = falloProgramado(Operacion::Tamanyo, ruta_))
        fallar(fallo);
    LARGE_INTEGER tamanyo {};
    if (!::GetFileSizeEx(manejadorDe(descriptor_), &tamanyo))
        fallar(ultimoError());
    return tamanyo.QuadPart;
}

void ArchivoBloques::situar(qint64 posicion)
{
    if (const int fallo = falloProgramado(Operacion::Situar, ruta_))
        fallar(fallo);
    LARGE_INTEGER destino {};
    destino.QuadPart = posicion;
    if (!::SetFilePointerEx(manejadorDe(descriptor_), destino, nullptr, FILE_BEGIN))
        fallar(ultimoError());
}

qint64 ArchivoBloques::leer(char *destino, qint64 cuantos)
{
    DWORD leidos = 0;
    const DWORD pedidos = DWORD(std::min<qint64>(cuantos, std::numeric_limits<DWORD>::max()));
    if (!::ReadFile(manejadorDe(descriptor_), destino, pedidos, &leidos, nullptr))
        fallar(ultimoError());
    return leidos;
}

void ArchivoBloques::escribirBloque(const char *origen, qint64 cuantos)
{
    if (const int fallo = falloProgramado(Operacion::Escribir, ruta_))
        fallar(fallo);
    while (cuantos > 0) {
        DWORD escritos = 0;
        const DWORD pedidos = DWORD(std::min<qint64>(cuantos, std::numeric_limits<DWORD>::max()));
        if (!::WriteFile(manejadorDe(descriptor_), origen, pedidos, &escritos, nullptr))
            fallar(ultimoError());
        // A write that takes nothing would loop for ever; the disk is full.
        if (escritos == 0)
            fallar(ERROR_DISK_FULL);
        origen += escritos;
        cuantos -= escritos;
    }
}

qint64 ArchivoBloques::copiarBloque(ArchivoBloques &destino, qint64 cuantos, qint64 tope, char *bufer)
{
    if (const int fallo = falloProgramado(Operacion::Leer, ruta_))
        fallar(fallo);
    // Windows has no copy between two open files; every block passes
    // through the buffer. A file that grew since it was opened gives no more
    // than its size.
    const qint64 escritos = std::min(leer(bufer, cuantos), tope);
    destino.escribirBloque(bufer, escritos);
    return escritos;
}

void usarCopiaEnNucleo(bool)
{
}

void ArchivoBloques::truncar(qint64 longitud)
{
    if (const int fallo = falloProgramado(Operacion::Truncar, ruta_))
        fallar(fallo);
    LARGE_INTEGER fin {};
    fin.QuadPart = longitud;
    if (!::SetFilePointerEx(manejadorDe(descriptor_), fin, nullptr, FILE_BEGIN)
        || !::SetEndOfFile(manejadorDe(descriptor_)))
        fallar(ultimoError());
}

void ArchivoBloques::cerrar()
{
    const int fallo = falloProgramado(Operacion::Cerrar, ruta_);
    const qintptr descriptor = std::exchange(descriptor_, -1);
    if (descriptor != -1 && !::CloseHandle(manejadorDe(descriptor)))
        fallar(ultimoError());
    if (fallo)
        fallar(fallo);
}

IdentidadDeArchivo ArchivoBloques::identidad() const
{
    IdentidadDeArchivo identidad;
    if (!identidadDe(manejadorDe(descriptor_), identidad))
        fallar(ultimoError());
    return identidad;
}

bool FileExists(const QString &ruta)
{
    const std::wstring nombre = nativo(ruta);
    if (nombre.empty())
        return false;
    const DWORD atributos = ::GetFileAttributesW(nombre.c_str());
    return atributos != INVALID_FILE_ATTRIBUTES && !(atributos & FILE_ATTRIBUTE_DIRECTORY);
}

int DeleteFile(const QString &ruta, const IdentidadDeArchivo &creado)
{
    if (const int fallo = falloProgramado(Operacion::Borrar, ruta))
        return fallo;
    // Opened for deleting, it is marked for removal through this very
    // handle: the file whose identity was checked is the one removed, even
    // if its name changes hands in between. Through a link, the file at
    // its end.
    const std::wstring nombre = nativo(ruta);
    const HANDLE manejador =
        nombre.empty() ? INVALID_HANDLE_VALUE
                       : ::CreateFileW(nombre.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (manejador == INVALID_HANDLE_VALUE) {
        const int codigo = ultimoError();
        // Nothing there any more is as good as removed.
        return codigo == ERROR_FILE_NOT_FOUND || codigo == ERROR_PATH_NOT_FOUND ? 0 : codigo;
    }
    IdentidadDeArchivo encontrado;
    int codigo = 0;
    if (!identidadDe(manejador, encontrado)) {
        codigo = ultimoError();
    } else if (encontrado == creado) {
        // Someone else's file in its place is not the join's to remove.
        // Its one member is named after the macro: set it by position.
        FILE_DISPOSITION_INFO borrar {TRUE};
        if (!::SetFileInformationByHandle(manejador, FileDispositionInfo, &borrar, sizeof borrar))
            codigo = ultimoError();
    }
    ::CloseHandle(manejador);
    return codigo;
}

bool mismoArchivo(const QString &a, const QString &b)
{
    IdentidadDeArchivo uno, dos;
    return identidadDe(a, uno) && identidadDe(b, dos) && uno == dos;
}

qint64 longitudDe(const QString &ruta)
{
    const std::wstring nombre = nativo(ruta);
    WIN32_FILE_ATTRIBUTE_DATA datos {};
    if (nombre.empty() || !::GetFileAttributesExW(nombre.c_str(), GetFileExInfoStandard, &datos))
        return -1;
    return qint64((quint64(datos.nFileSizeHigh) << 32) | datos.nFileSizeLow);
}

} // namespace plataforma
