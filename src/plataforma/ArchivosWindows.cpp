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
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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

// Whether Win32 would take `ruta` as the file it spells. The "\\?\" prefix
// that lifts the length limit also turns Win32's own name checks off, and
// then the name reaches the disk as it is: "con.mpg" or "nul" becomes a
// file named after a device, "final." or "final " one whose trailing dot or
// space no other program can spell, and "Concierto: parte 1.mpg" a hidden
// stream of a file "Concierto". Explorer can neither open nor remove the
// first two. The folders on the way are checked too; the drive or the
// server and share at the start are not names of files.
bool nombreQueWindowsAdmite(const QString &ruta)
{
    static const QStringList dispositivos = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),  QStringLiteral("NUL"),
        QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
        QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
        QStringLiteral("LPT4"), QStringLiteral("LPT5"), QStringLiteral("LPT6"), QStringLiteral("LPT7"),
        QStringLiteral("LPT8"), QStringLiteral("LPT9"),
        // Superscript digits are digits to Win32, and the console has names
        // of its own.
        QStringLiteral("COM\u00B9"), QStringLiteral("COM\u00B2"), QStringLiteral("COM\u00B3"),
        QStringLiteral("LPT\u00B9"), QStringLiteral("LPT\u00B2"), QStringLiteral("LPT\u00B3"),
        QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    const QString completa = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
    QStringList partes = completa.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "C:" or, for "//server/share/...", the server and the share.
    partes.remove(0, std::min<qsizetype>(completa.startsWith(QLatin1String("//")) ? 2 : 1, partes.size()));
    for (const QString &parte : std::as_const(partes)) {
        if (parte.endsWith(QLatin1Char('.')) || parte.endsWith(QLatin1Char(' ')))
            return false;
        for (const QChar c : parte) {
            if (c.unicode() < 32 || QStringLiteral("<>:\"|?*").contains(c))
                return false;
        }
        // A device's name is reserved with any extension, and with spaces
        // after it: "con.mpg" and "con .mpg" are CON. Spaces before it make
        // another name: " con.mpg" is a file.
        QString base = parte.section(QLatin1Char('.'), 0, 0);
        while (base.endsWith(QLatin1Char(' ')))
            base.chop(1);
        if (dispositivos.contains(base, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Opens `ruta` as CreateFileW does, by default letting others read, write
// and remove it meanwhile; an empty name (a NUL in it) is an invalid one.
HANDLE abrirNativo(const QString &ruta, DWORD acceso, DWORD disposicion,
                   DWORD compartido = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
{
    const std::wstring nombre = nativo(ruta);
    if (nombre.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    anotarLlamadaAlSistema(disposicion == CREATE_NEW ? "CreateFileW CREATE_NEW" : "CreateFileW OPEN_EXISTING", ruta);
    return ::CreateFileW(nombre.c_str(), acceso, compartido, nullptr, disposicion, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A join's destination is shared with other readers and writers, but with
// no one who would remove it or rename another file over it: from its
// first open on, its name leads to the join's file, and the hold taken
// from that open (ArchivoBloques::reservar) keeps it so to the end.
constexpr DWORD CompartidoConElDestino = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A second handle of the same open, with its rights and its sharing: not a
// new open of the name, which may lead elsewhere. (ReOpenFile would be a
// new open, which beside a handle with the right to remove the file must
// itself let others remove it, so it would hold nothing once the first
// handle is closed; and Wine, where the Windows build is tested, has had
// it as a stub that fails.)
HANDLE duplicar(HANDLE manejador, const QString &ruta)
{
    anotarLlamadaAlSistema("DuplicateHandle", ruta);
    HANDLE duplicado = INVALID_HANDLE_VALUE;
    const HANDLE proceso = ::GetCurrentProcess();
    if (!::DuplicateHandle(proceso, manejador, proceso, &duplicado, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return INVALID_HANDLE_VALUE;
    return duplicado;
}

// A file number of 0 or all ones is no number: some network and FUSE file
// systems answer so for every file.
bool numeroConocido(quint64 alto, quint64 bajo)
{
    return (alto != 0 || bajo != 0) && (alto != ~quint64(0) || bajo != ~quint64(0));
}

bool identidadDe(HANDLE manejador, IdentidadDeArchivo &identidad)
{
    // The 128-bit number where the file system gives one (NTFS, ReFS), the
    // 64-bit one of older calls elsewhere.
    FILE_ID_INFO id {};
    if (::GetFileInformationByHandleEx(manejador, FileIdInfo, &id, sizeof id)) {
        quint64 bajo = 0, alto = 0;
        static_assert(sizeof id.FileId.Identifier == 2 * sizeof bajo);
        std::memcpy(&bajo, id.FileId.Identifier, sizeof bajo);
        std::memcpy(&alto, id.FileId.Identifier + sizeof bajo, sizeof alto);
        identidad = {quint64(id.VolumeSerialNumber), bajo, alto, numeroConocido(alto, bajo)};
        return true;
    }
    BY_HANDLE_FILE_INFORMATION datos {};
    if (!::GetFileInformationByHandle(manejador, &datos))
        return false;
    const quint64 indice = (quint64(datos.nFileIndexHigh) << 32) | quint64(datos.nFileIndexLow);
    identidad = {quint64(datos.dwVolumeSerialNumber), indice, 0, numeroConocido(0, indice)};
    return true;
}

// The identity of the file `ruta` names now, opened for nothing but its
// attributes (a file open elsewhere can still be asked).
bool identidadDe(const QString &ruta, IdentidadDeArchivo &identidad)
{
    const std::wstring nombre = nativo(ruta);
    if (nombre.empty())
        return false;
    anotarLlamadaAlSistema("CreateFileW OPEN_EXISTING", ruta);
    const HANDLE manejador =
        ::CreateFileW(nombre.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (manejador == INVALID_HANDLE_VALUE)
        return false;
    const bool hay = identidadDe(manejador, identidad);
    anotarLlamadaAlSistema("CloseHandle", ruta);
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

bool ErrorES::archivoNoEncontrado() const noexcept
{
    return codigo() == ERROR_FILE_NOT_FOUND;
}

void detalle::cerrarEnSilencio(qintptr descriptor, [[maybe_unused]] const QString &ruta) noexcept
{
    if (descriptor != -1) {
        anotarLlamadaAlSistema("CloseHandle", ruta);
        ::CloseHandle(manejadorDe(descriptor));
    }
}

void detalle::cerrarLectura(qintptr descriptor) noexcept
{
    if (descriptor != -1)
        ::CloseHandle(manejadorDe(descriptor));
}

std::optional<ArchivoDeLectura> ArchivoDeLectura::abrir(const QString &ruta)
{
    anotarLectura(ruta);
    const std::wstring nombre = nativo(ruta);
    if (nombre.empty())
        return std::nullopt;
    // Sharing everything: while a header is read, the user may still
    // rename, remove or write the file from another program.
    const HANDLE manejador = ::CreateFileW(nombre.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (manejador == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER tamanyo {};
    if (::GetFileType(manejador) != FILE_TYPE_DISK || !::GetFileSizeEx(manejador, &tamanyo)) {
        ::CloseHandle(manejador);
        return std::nullopt;
    }
    return ArchivoDeLectura(qintptr(manejador), tamanyo.QuadPart);
}

qint64 ArchivoDeLectura::leerEn(qint64 posicion, char *destino, qint64 cuantos) const
{
    qint64 leidos = 0;
    while (leidos < cuantos) {
        // The offset goes with each read, so reads never share a position.
        OVERLAPPED donde {};
        const quint64 desde = quint64(posicion + leidos);
        donde.Offset = DWORD(desde & 0xFFFFFFFFu);
        donde.OffsetHigh = DWORD(desde >> 32);
        DWORD estos = 0;
        const DWORD pedidos = DWORD(std::min<qint64>(cuantos - leidos, std::numeric_limits<DWORD>::max()));
        if (!::ReadFile(manejadorDe(descriptor_), destino + leidos, pedidos, &estos, &donde) || estos == 0)
            break;
        leidos += estos;
    }
    return leidos;
}

ArchivoBloques ArchivoBloques::abrir(const QString &ruta, Acceso acceso)
{
    if (const int fallo = falloProgramado(Operacion::Abrir, ruta))
        throw ErrorES(fallo, ruta);
    // Only what is written to is refused: a source of such a name that
    // another program made is read as the file it is.
    if (acceso == Acceso::Escritura && !nombreQueWindowsAdmite(ruta))
        throw ErrorES::nombreNoAdmitido(ERROR_INVALID_NAME, ruta);
    const HANDLE manejador = acceso == Acceso::Lectura
        ? abrirNativo(ruta, GENERIC_READ, OPEN_EXISTING)
        : abrirNativo(ruta, GENERIC_WRITE, OPEN_EXISTING, CompartidoConElDestino);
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
    if (!nombreQueWindowsAdmite(ruta))
        throw ErrorES::nombreNoAdmitido(ERROR_INVALID_NAME, ruta);
    // Only if the name is free, so that a file another program made under
    // it a moment ago is never emptied or taken for the join's own. With
    // the right to remove it, which a cancel uses through the hold, and
    // which no other program is given.
    const HANDLE manejador = abrirNativo(ruta, GENERIC_WRITE | DELETE, CREATE_NEW, CompartidoConElDestino);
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
    anotarLlamadaAlSistema("GetFileSizeEx", ruta_);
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
    anotarLlamadaAlSistema("SetFilePointerEx", ruta_);
    if (!::SetFilePointerEx(manejadorDe(descriptor_), destino, nullptr, FILE_BEGIN))
        fallar(ultimoError());
}

qint64 ArchivoBloques::leer(char *destino, qint64 cuantos)
{
    DWORD leidos = 0;
    const DWORD pedidos = DWORD(std::min<qint64>(cuantos, std::numeric_limits<DWORD>::max()));
    anotarLlamadaAlSistema("ReadFile", ruta_);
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
        anotarLlamadaAlSistema("WriteFile", ruta_);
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
    anotarLlamadaAlSistema("SetFilePointerEx", ruta_);
    if (!::SetFilePointerEx(manejadorDe(descriptor_), fin, nullptr, FILE_BEGIN))
        fallar(ultimoError());
    anotarLlamadaAlSistema("SetEndOfFile", ruta_);
    if (!::SetEndOfFile(manejadorDe(descriptor_)))
        fallar(ultimoError());
}

void ArchivoBloques::cerrar()
{
    const int fallo = falloProgramado(Operacion::Cerrar, ruta_);
    const qintptr descriptor = std::exchange(descriptor_, -1);
    if (descriptor != -1) {
        anotarLlamadaAlSistema("CloseHandle", ruta_);
        if (!::CloseHandle(manejadorDe(descriptor)))
            fallar(ultimoError());
    }
    if (fallo)
        fallar(fallo);
}

IdentidadDeArchivo ArchivoDeLectura::identidad() const
{
    IdentidadDeArchivo identidad;
    if (!identidadDe(manejadorDe(descriptor_), identidad))
        return {};
    return identidad;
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

ReservaDeArchivo ArchivoBloques::reservar() const
{
    if (const int fallo = falloProgramado(Operacion::Abrir, ruta_))
        fallar(fallo);
    // The same open as this file's, which shares nothing with anyone who
    // would remove the file: from now on, even once this handle is closed,
    // no program can remove it or rename another over it. (A handle that
    // asked only for attributes would not count: Windows checks the sharing
    // of data access alone. This one has this open's right to write.)
    const IdentidadDeArchivo propia = identidad();
    const HANDLE manejador = duplicar(manejadorDe(descriptor_), ruta_);
    if (manejador == INVALID_HANDLE_VALUE)
        fallar(ultimoError());
    return ReservaDeArchivo(ArchivoBloques(qintptr(manejador), ruta_), propia);
}

ArchivoBloques ReservaDeArchivo::abrirOtraVez() const
{
    if (const int fallo = falloProgramado(Operacion::Abrir, ruta()))
        throw ErrorES(fallo, ruta());
    const HANDLE manejador = duplicar(manejadorDe(archivo_.descriptor_), ruta());
    if (manejador == INVALID_HANDLE_VALUE)
        throw ErrorES(ultimoError(), ruta());
    return ArchivoBloques(qintptr(manejador), ruta());
}

bool ReservaDeArchivo::sigueEnSuNombre() const
{
    if (const int fallo = falloProgramado(Operacion::Abrir, ruta()))
        throw ErrorES(fallo, ruta());
    IdentidadDeArchivo ahora;
    if (!identidadDe(ruta(), ahora)) {
        const int codigo = ultimoError();
        if (codigo == ERROR_FILE_NOT_FOUND)
            return false;
        throw ErrorES(codigo, ruta());
    }
    return !constaQueSonDistintos(ahora, identidad_);
}

int DeleteFile(const QString &ruta, ReservaDeArchivo &creado, QString *)
{
    if (const int fallo = falloProgramado(Operacion::Borrar, ruta))
        return fallo;
    // Through the hold, which has the right to remove the file the join
    // created and shares it with no one: no name is looked up, so the file
    // removed is that very one, at the end of a link too, and no other
    // program can have put a file of its own in its place. It goes when the
    // join's last handle of it is closed. Its one member is named after the
    // macro: set it by position.
    FILE_DISPOSITION_INFO borrar {TRUE};
    anotarLlamadaAlSistema("SetFileInformationByHandle", ruta);
    if (!::SetFileInformationByHandle(manejadorDe(creado.archivo_.descriptor_), FileDispositionInfo, &borrar,
                                      sizeof borrar))
        return ultimoError();
    return 0;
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

std::optional<EstadoDeArchivo> estadoDe(const QString &ruta)
{
    const std::wstring nombre = nativo(ruta);
    WIN32_FILE_ATTRIBUTE_DATA datos {};
    if (nombre.empty() || !::GetFileAttributesExW(nombre.c_str(), GetFileExInfoStandard, &datos)
        || (datos.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    const auto enNumero = [](const FILETIME &t) { return qint64((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime); };
    EstadoDeArchivo estado;
    estado.tamanyo = qint64((quint64(datos.nFileSizeHigh) << 32) | datos.nFileSizeLow);
    estado.modificado = enNumero(datos.ftLastWriteTime);
    estado.cambiado = enNumero(datos.ftCreationTime);
    // OneDrive and other cloud providers mark a file kept online only as
    // to be recalled on access (or on open); older archivers mark it offline.
    constexpr DWORD EnLaNube = 0x00400000 /* FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS */
        | 0x00040000 /* FILE_ATTRIBUTE_RECALL_ON_OPEN */ | FILE_ATTRIBUTE_OFFLINE;
    estado.sinDescargar = (datos.dwFileAttributes & EnLaNube) != 0;
    return estado;
}

CabidaDelDestino cabidaDelDestino(const QString &destino)
{
    CabidaDelDestino cabida;
    const std::wstring nombre = nativo(destino);
    if (nombre.empty())
        return cabida;
    WIN32_FILE_ATTRIBUTE_DATA datos {};
    if (::GetFileAttributesExW(nombre.c_str(), GetFileExInfoStandard, &datos)) {
        if (datos.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return cabida;
        cabida.longitud = qint64((quint64(datos.nFileSizeHigh) << 32) | datos.nFileSizeLow);
    }
    // The folder that holds it, ending in a backslash as a share's root must.
    std::wstring carpeta = nativo(QFileInfo(destino).absolutePath());
    if (carpeta.empty())
        return cabida;
    if (carpeta.back() != L'\\')
        carpeta += L'\\';
    ULARGE_INTEGER libres {}, total {};
    if (::GetDiskFreeSpaceExW(carpeta.c_str(), &libres, &total, nullptr) && total.QuadPart > 0)
        cabida.libre = qint64(std::min<quint64>(libres.QuadPart, quint64(std::numeric_limits<qint64>::max())));
    // The file system's name is the volume's, asked at its root: a folder
    // may be another volume mounted inside a drive.
    std::vector<wchar_t> volumen(carpeta.size() + 1);
    wchar_t sistema[MAX_PATH + 1] {};
    if (::GetVolumePathNameW(carpeta.c_str(), volumen.data(), DWORD(volumen.size()))
        && ::GetVolumeInformationW(volumen.data(), nullptr, 0, nullptr, nullptr, nullptr, sistema, MAX_PATH + 1)) {
        const QString tipo = QString::fromWCharArray(sistema);
        if (tipo == QLatin1String("FAT") || tipo == QLatin1String("FAT32"))
            cabida.mayorArchivo = MayorArchivoEnFat;
    }
    return cabida;
}

} // namespace plataforma
