// SPDX-License-Identifier: GPL-3.0-or-later
// The block files on Linux, through POSIX calls and errno.
#include "plataforma/Archivos.h"

#include "plataforma/Fallos.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <linux/capability.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace plataforma {

namespace {

bool copiaEnNucleoPermitida = true;

// Whether the name reaches the system as the very name that was shown: a
// half of a surrogate pair has no encoding of its own and would be written
// as U+FFFD, the name of another file; a NUL would cut the name short.
// U+FFFD itself is a character like any other. A name on disk that is not
// valid UTF-8 never gets here: the dialogs do not list it and a drop
// leaves it out.
bool nombreFiel(const QString &ruta)
{
    return !ruta.contains(QChar::Null) && QFile::decodeName(QFile::encodeName(ruta)) == ruta;
}

// The name as the system takes it; empty, which names no file, when it
// would not be the same name.
QByteArray nativo(const QString &ruta)
{
    return nombreFiel(ruta) ? QFile::encodeName(ruta) : QByteArray();
}

// Whether the folder that should hold `ruta` is there: a missing folder is
// an invalid name, not a missing file.
bool carpetaExiste(const QString &ruta)
{
    struct stat datos {};
    const QByteArray carpeta = nativo(QFileInfo(ruta).absolutePath());
    return ::stat(carpeta.constData(), &datos) == 0 && S_ISDIR(datos.st_mode);
}

// As many links in a row as the system itself follows.
constexpr int EnlacesSeguidos = 40;

// Where the link `nombre` leads, when it leads to nothing yet; a null
// array when `nombre` is anything else: a file, a folder, a link to one.
QByteArray adondeLlevaElEnlaceRoto(const QByteArray &nombre)
{
    struct stat datos {};
    if (::lstat(nombre.constData(), &datos) != 0 || !S_ISLNK(datos.st_mode)
        || ::stat(nombre.constData(), &datos) == 0 || errno != ENOENT)
        return {};
    QByteArray destino(PATH_MAX, Qt::Uninitialized);
    const ssize_t largo = ::readlink(nombre.constData(), destino.data(), size_t(destino.size()));
    if (largo <= 0 || largo == destino.size())
        return {};
    destino.truncate(largo);
    // A relative link is read from the folder that holds it.
    if (!destino.startsWith('/'))
        destino.prepend(nombre.left(nombre.lastIndexOf('/') + 1));
    return destino;
}

// The kernel's answers that mean "not this way" rather than that a file
// failed: another file system or an old kernel (EXDEV, ENOSYS), files or
// flags it cannot copy between (EINVAL, EOPNOTSUPP, EBADF for a
// destination opened to append, ETXTBSY for a swap file), a system-call
// filter of a container or a sandbox (EPERM).
bool copiaRehusada(int codigo)
{
    switch (codigo) {
    case EPERM:
    case EBADF:
    case ETXTBSY:
    case EXDEV:
    case ENOSYS:
    case EINVAL:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
        return true;
    default:
        return false;
    }
}

} // namespace

QString textoErrorES(int codigo, const QString &ruta)
{
    switch (codigo) {
    case ENOENT:
        return carpetaExiste(ruta) ? QStringLiteral("File not found") : QStringLiteral("Invalid filename");
    case ENOTDIR:
    case ENAMETOOLONG:
    case EILSEQ:
        return QStringLiteral("Invalid filename");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return QStringLiteral("File access denied");
    default:
        return QStringLiteral("I/O error %1").arg(codigo);
    }
}

bool ErrorES::archivoNoEncontrado() const noexcept
{
    return codigo() == ENOENT;
}

void detalle::cerrarEnSilencio(qintptr descriptor, [[maybe_unused]] const QString &ruta) noexcept
{
    if (descriptor >= 0)
        ::close(int(descriptor));
}

void detalle::cerrarLectura(qintptr descriptor) noexcept
{
    if (descriptor >= 0)
        ::close(int(descriptor));
}

std::optional<ArchivoDeLectura> ArchivoDeLectura::abrir(const QString &ruta)
{
    anotarLectura(ruta);
    const QByteArray nombre = nativo(ruta);
    if (nombre.isEmpty())
        return std::nullopt;
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and
    // is then left alone as no file. O_NOCTTY: a terminal never becomes ours.
    const int descriptor = ::open(nombre.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return std::nullopt;
    struct stat datos {};
    if (::fstat(descriptor, &datos) != 0 || !S_ISREG(datos.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return ArchivoDeLectura(descriptor, datos.st_size);
}

qint64 ArchivoDeLectura::leerEn(qint64 posicion, char *destino, qint64 cuantos) const
{
    qint64 leidos = 0;
    while (leidos < cuantos) {
        const ssize_t estos = ::pread(int(descriptor_), destino + leidos, size_t(cuantos - leidos), posicion + leidos);
        if (estos < 0 && errno == EINTR)
            continue;
        if (estos <= 0)
            break;
        leidos += estos;
    }
    return leidos;
}

ArchivoBloques ArchivoBloques::abrir(const QString &ruta, Acceso acceso)
{
    if (const int fallo = falloProgramado(Operacion::Abrir, ruta))
        throw ErrorES(fallo, ruta);
    if (!nombreFiel(ruta))
        throw ErrorES(EILSEQ, ruta);
    // O_NONBLOCK: a FIFO or a terminal named by mistake must fail or end,
    // never wait for a peer. Regular files ignore it.
    const int modo = (acceso == Acceso::Lectura ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NONBLOCK;
    const int descriptor = ::open(nativo(ruta).constData(), modo);
    if (descriptor < 0)
        throw ErrorES(errno, ruta);
    ArchivoBloques archivo(descriptor, ruta);
    struct stat datos {};
    if (::fstat(descriptor, &datos) != 0)
        archivo.fallar(errno);
    // A folder opens read-only without complaint; refuse it here rather
    // than at its first read.
    if (S_ISDIR(datos.st_mode))
        archivo.fallar(EISDIR);
    // A pipe, a device or a socket has no size to copy up to: a pipe gives
    // whatever its writer sends, /dev/zero never ends. Only files are joined.
    if (acceso == Acceso::Lectura && !S_ISREG(datos.st_mode))
        throw ErrorES::noEsArchivo(ruta);
    return archivo;
}

std::optional<ArchivoBloques> ArchivoBloques::crear(const QString &ruta)
{
    if (const int fallo = falloProgramado(Operacion::Crear, ruta))
        throw ErrorES(fallo, ruta);
    if (!nombreFiel(ruta))
        throw ErrorES(EILSEQ, ruta);
    // Exclusive, so that a file another program made under the name a
    // moment ago is never emptied or taken for the join's own.
    QByteArray nombre = nativo(ruta);
    for (int enlaces = 0; enlaces <= EnlacesSeguidos; ++enlaces) {
        const int descriptor = ::open(nombre.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
        if (descriptor >= 0)
            return ArchivoBloques(descriptor, ruta);
        if (errno != EEXIST)
            throw ErrorES(errno, ruta);
        nombre = adondeLlevaElEnlaceRoto(nombre);
        if (nombre.isNull())
            return std::nullopt;
    }
    throw ErrorES(ELOOP, ruta);
}

qint64 ArchivoBloques::tamanyo() const
{
    if (const int fallo = falloProgramado(Operacion::Tamanyo, ruta_))
        fallar(fallo);
    struct stat datos {};
    if (::fstat(descriptor_, &datos) != 0)
        fallar(errno);
    return datos.st_size;
}

void ArchivoBloques::situar(qint64 posicion)
{
    if (const int fallo = falloProgramado(Operacion::Situar, ruta_))
        fallar(fallo);
    if (::lseek(descriptor_, posicion, SEEK_SET) < 0)
        fallar(errno);
}

qint64 ArchivoBloques::leer(char *destino, qint64 cuantos)
{
    for (;;) {
        const ssize_t leidos = ::read(descriptor_, destino, size_t(cuantos));
        if (leidos >= 0)
            return leidos;
        if (errno != EINTR)
            fallar(errno);
    }
}

void ArchivoBloques::escribirBloque(const char *origen, qint64 cuantos)
{
    if (const int fallo = falloProgramado(Operacion::Escribir, ruta_))
        fallar(fallo);
    while (cuantos > 0) {
        const ssize_t escritos = ::write(descriptor_, origen, size_t(cuantos));
        if (escritos < 0) {
            if (errno == EINTR)
                continue;
            fallar(errno);
        }
        // A write that takes nothing would loop for ever; the disk is full.
        if (escritos == 0)
            fallar(ENOSPC);
        origen += escritos;
        cuantos -= escritos;
    }
}

qint64 ArchivoBloques::copiarBloque(ArchivoBloques &destino, qint64 cuantos, qint64 tope, char *bufer)
{
    // One block is one read, whichever way its bytes go.
    if (const int fallo = falloProgramado(Operacion::Leer, ruta_))
        fallar(fallo);
    // The kernel copies all it reads, so it is asked only when everything
    // it may return fits under the cap. Every source's last, partial block
    // and the pass of 0 bytes that ends it ask for more than is left, so
    // they are read here and cut at the cap: a file that grew meanwhile
    // gives no more than its size.
    if (copiaEnNucleo_ && copiaEnNucleoPermitida && tope >= cuantos) {
        for (;;) {
            const int respuestaProgramada = falloProgramado(Operacion::CopiarEnNucleo, ruta_);
            if (respuestaProgramada)
                errno = respuestaProgramada;
            const ssize_t copiados =
                respuestaProgramada ? -1
                                    : ::copy_file_range(descriptor_, nullptr, destino.descriptor_, nullptr,
                                                        size_t(cuantos), 0);
            if (copiados > 0)
                return copiados;
            if (copiados < 0 && errno == EINTR)
                continue;
            // Refused, or 0 before the size taken at open was reached, which
            // some file systems answer instead of copying: read and write
            // from here on. Nothing was copied, so nothing is lost or
            // written twice; if a file really fails, the read or the write
            // says so with its own error.
            if (copiados == 0 || copiaRehusada(errno)) {
                copiaEnNucleo_ = false;
                break;
            }
            // Out of room or not allowed to grow is the destination's fault.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                destino.fallar(errno);
            fallar(errno);
        }
    }
    const qint64 escritos = std::min(leer(bufer, cuantos), tope);
    destino.escribirBloque(bufer, escritos);
    return escritos;
}

void usarCopiaEnNucleo(bool usar)
{
    copiaEnNucleoPermitida = usar;
}

void ArchivoBloques::truncar(qint64 longitud)
{
    if (const int fallo = falloProgramado(Operacion::Truncar, ruta_))
        fallar(fallo);
    if (::ftruncate(descriptor_, longitud) != 0)
        fallar(errno);
}

void ArchivoBloques::cerrar()
{
    const int fallo = falloProgramado(Operacion::Cerrar, ruta_);
    const int descriptor = std::exchange(descriptor_, -1);
    // Linux releases the descriptor even when close reports an error, so it
    // is never retried; the error itself (a delayed write failure) is real.
    if (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR)
        fallar(errno);
    if (fallo)
        fallar(fallo);
}

namespace {

IdentidadDeArchivo identidadDe(const struct stat &datos)
{
    return {quint64(datos.st_dev), quint64(datos.st_ino), 0, true};
}

} // namespace

IdentidadDeArchivo ArchivoDeLectura::identidad() const
{
    struct stat datos {};
    return ::fstat(int(descriptor_), &datos) == 0 ? identidadDe(datos) : IdentidadDeArchivo{};
}

IdentidadDeArchivo ArchivoBloques::identidad() const
{
    struct stat datos {};
    if (::fstat(int(descriptor_), &datos) != 0)
        fallar(errno);
    return identidadDe(datos);
}

ReservaDeArchivo ArchivoBloques::reservar() const
{
    if (const int fallo = falloProgramado(Operacion::Abrir, ruta_))
        fallar(fallo);
    // A second descriptor of this very open file, not a new open of the
    // name, which may lead elsewhere by now. While the file is open, no
    // other can have its number: a local file system keeps the inode, and a
    // FUSE file system's daemon hears of the open and keeps its file (it
    // never hears of an O_PATH descriptor, and may give the number of a
    // removed file to the next new one at once, as fuse2fs does).
    const IdentidadDeArchivo propia = identidad();
    const int descriptor = ::fcntl(int(descriptor_), F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0)
        fallar(errno);
    return ReservaDeArchivo(ArchivoBloques(descriptor, ruta_), propia);
}

bool ReservaDeArchivo::sigueEnSuNombre() const
{
    if (const int fallo = falloProgramado(Operacion::Abrir, ruta()))
        throw ErrorES(fallo, ruta());
    struct stat datos {};
    if (::stat(nativo(ruta()).constData(), &datos) != 0) {
        if (errno == ENOENT)
            return false;
        throw ErrorES(errno, ruta());
    }
    return identidadDe(datos) == identidad_;
}

ArchivoBloques ReservaDeArchivo::abrirOtraVez() const
{
    return ArchivoBloques::abrir(ruta(), ArchivoBloques::Acceso::Escritura);
}

bool FileExists(const QString &ruta)
{
    struct stat datos {};
    return ::stat(nativo(ruta).constData(), &datos) == 0 && !S_ISDIR(datos.st_mode);
}

namespace {

// The name a file is moved to while a cancel looks at it: in its own folder,
// so that the move is a rename within one file system; hidden, so that a
// file manager showing the folder does not flash it; and with 64 random
// bits that no other program knows, so that nothing else is ever there.
// A hidden name in the destination's folder that begins with the
// destination's own, so that a file left under it (a cancel that could not
// give the name back, a crash) tells what it is: ".final.mpg.tarviq-1f3a...".
// A long name is cut, at a character, to keep within the 255 bytes a name
// may have.
QByteArray nombreApartado(const QByteArray &nombre)
{
    const QByteArray cola = ".tarviq-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    qsizetype cabe = std::min<qsizetype>(nombre.size(), NAME_MAX - 1 - cola.size());
    while (cabe > 0 && cabe < nombre.size() && (uchar(nombre.at(cabe)) & 0xC0) == 0x80)
        --cabe;
    return '.' + nombre.left(cabe) + cola;
}

// Whether renameat2's answer means this file system (some FUSE ones) or
// kernel has no RENAME_NOREPLACE, rather than that the rename failed.
bool sinNoReplace(int codigo)
{
    return codigo == EINVAL || codigo == ENOSYS;
}

// Moves `desde` to `hasta`, both in `carpeta`, only if `hasta` is free.
// Where the file system cannot promise that, a second name (a hard link)
// is made instead, which never replaces a file either, and `desde` then
// removed; only where it has no hard links either (exFAT) is the name
// looked at and the rename made after it. 0, or the system's error number:
// EEXIST when `hasta` is taken.
int moverSinReemplazar(int carpeta, const char *desde, const char *hasta)
{
    if (::renameat2(carpeta, desde, carpeta, hasta, RENAME_NOREPLACE) == 0)
        return 0;
    if (!sinNoReplace(errno))
        return errno;
    if (::linkat(carpeta, desde, carpeta, hasta, 0) == 0)
        return ::unlinkat(carpeta, desde, 0) == 0 ? 0 : errno;
    if (errno == EEXIST)
        return EEXIST;
    struct stat datos {};
    if (::fstatat(carpeta, hasta, &datos, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::renameat(carpeta, desde, carpeta, hasta) == 0 ? 0 : errno;
}

} // namespace

int DeleteFile(const QString &ruta, ReservaDeArchivo &creado, QString *apartadoEn)
{
    // A destination named by a link was created at the link's end.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(nativo(ruta).constData(), nullptr),
                                                          &std::free);
    // Nothing there any more is as good as removed.
    if (!real)
        return errno == ENOENT ? 0 : errno;
    const QByteArray completo(real.get());
    const qsizetype barra = completo.lastIndexOf('/');
    const QByteArray nombre = completo.mid(barra + 1);
    const int carpeta =
        ::open(barra > 0 ? completo.left(barra).constData() : "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (carpeta < 0)
        return errno == ENOENT ? 0 : errno;
    const auto cerrarCarpeta = qScopeGuard([carpeta] { ::close(carpeta); });
    if (const int fallo = falloProgramado(Operacion::Borrar, ruta))
        return fallo;

    // Looked at under its name and then removed by it, the file could be
    // another by the time it goes: one renamed over the name in between.
    // So the name is taken away first, whatever file it holds, and only
    // then is that file looked at, under a name no one else knows: the
    // join's own is removed, anyone else's put back. A file that takes the
    // name meanwhile is never touched.
    QByteArray apartado;
    for (int intentos = 0;; ++intentos) {
        apartado = nombreApartado(nombre);
        if (::renameat2(carpeta, nombre.constData(), carpeta, apartado.constData(), RENAME_NOREPLACE) == 0)
            break;
        // Without RENAME_NOREPLACE a plain rename does: no other program
        // knows the name, so there is nothing there to replace.
        if (sinNoReplace(errno)
            && ::renameat(carpeta, nombre.constData(), carpeta, apartado.constData()) == 0)
            break;
        if (errno == ENOENT)
            return 0;
        if (errno != EEXIST || intentos == 3)
            return errno;
    }
    anotarLlamadaAlSistema("renameat2", ruta);
    // The reservation still holds the created file, so no other file can
    // have taken its number: device and inode tell.
    struct stat datos {};
    int codigo = ::fstatat(carpeta, apartado.constData(), &datos, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    if (codigo == 0 && identidadDe(datos) == creado.identidad()) {
        if (::unlinkat(carpeta, apartado.constData(), 0) == 0)
            return 0;
        codigo = errno;
    }
    // Someone else's file is not the join's to remove, and the join's own,
    // when it cannot be removed, stays where it was. Should yet another
    // file have taken the name meanwhile, that one keeps it, and this one
    // stays under the hidden name: no file is ever replaced.
    const int alDevolver = moverSinReemplazar(carpeta, apartado.constData(), nombre.constData());
    if (alDevolver && apartadoEn)
        *apartadoEn = QFile::decodeName(completo.left(barra + 1) + apartado);
    return codigo ? codigo : alDevolver;
}

bool mismoArchivo(const QString &a, const QString &b)
{
    struct stat uno {}, dos {};
    return ::stat(nativo(a).constData(), &uno) == 0 && ::stat(nativo(b).constData(), &dos) == 0
        && uno.st_dev == dos.st_dev && uno.st_ino == dos.st_ino;
}

qint64 longitudDe(const QString &ruta)
{
    struct stat datos {};
    return ::stat(nativo(ruta).constData(), &datos) == 0 ? qint64(datos.st_size) : -1;
}

std::optional<EstadoDeArchivo> estadoDe(const QString &ruta)
{
    struct stat datos {};
    const QByteArray nombre = nativo(ruta);
    if (nombre.isEmpty() || ::stat(nombre.constData(), &datos) != 0 || S_ISDIR(datos.st_mode))
        return std::nullopt;
    const auto enNs = [](const struct timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    EstadoDeArchivo estado;
    estado.tamanyo = datos.st_size;
    estado.modificado = enNs(datos.st_mtim);
    estado.cambiado = enNs(datos.st_ctim);
    estado.identidad = identidadDe(datos);
    return estado;
}

namespace {

// A FUSE file system names itself only in the mount table, as
// "fuse.NAME": the type of the mount of the device `dispositivo`.
QByteArray tipoMontado(dev_t dispositivo)
{
    QFile tabla(QStringLiteral("/proc/self/mountinfo"));
    if (!tabla.open(QIODevice::ReadOnly))
        return {};
    const QByteArray numeros =
        QByteArray::number(major(dispositivo)) + ':' + QByteArray::number(minor(dispositivo));
    for (const QByteArray &linea : tabla.readAll().split('\n')) {
        // The third field is the device; the type follows a field "-".
        const QList<QByteArray> campos = linea.split(' ');
        const qsizetype separador = campos.indexOf("-");
        if (campos.size() > 2 && campos[2] == numeros && separador > 2 && separador + 1 < campos.size())
            return campos[separador + 1];
    }
    return {};
}

// FAT as the kernel mounts it (msdos, vfat), or through fusefat.
bool esFat(const struct statfs &sistema, dev_t dispositivo)
{
    if (sistema.f_type == MSDOS_SUPER_MAGIC)
        return true;
    return sistema.f_type == FUSE_SUPER_MAGIC && tipoMontado(dispositivo) == "fuse.fusefat";
}

// Whether this process may fill the blocks that ext2, ext3 and ext4 keep
// for root: the kernel lets root (the reserve's owner, unless tune2fs gave
// it to another user or group, which statfs does not tell) and any process
// with CAP_SYS_RESOURCE.
bool usaLaReservaDeRoot()
{
    if (::geteuid() == 0)
        return true;
    __user_cap_header_struct cabecera {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capacidades[_LINUX_CAPABILITY_U32S_3] {};
    return ::syscall(SYS_capget, &cabecera, capacidades) == 0
        && (capacidades[CAP_TO_INDEX(CAP_SYS_RESOURCE)].effective & CAP_TO_MASK(CAP_SYS_RESOURCE)) != 0;
}

// Whether every extent of the file's bytes from `desde`, `cuantos` of them,
// shares its blocks with another file, as the file system says.
bool compartidoEn(int descriptor, qint64 desde, qint64 cuantos)
{
    // The request, and room after it for the extents the kernel fills in.
    constexpr quint32 Tramos = 8;
    alignas(fiemap) unsigned char espacio[sizeof(fiemap) + Tramos * sizeof(fiemap_extent)] {};
    auto *mapa = reinterpret_cast<fiemap *>(espacio);
    mapa->fm_start = quint64(desde);
    mapa->fm_length = quint64(cuantos);
    mapa->fm_flags = FIEMAP_FLAG_SYNC;
    mapa->fm_extent_count = Tramos;
    if (::ioctl(descriptor, FS_IOC_FIEMAP, mapa) != 0 || mapa->fm_mapped_extents == 0)
        return false;
    const auto *tramos = reinterpret_cast<const fiemap_extent *>(espacio + sizeof(fiemap));
    for (quint32 i = 0; i < mapa->fm_mapped_extents && i < Tramos; ++i) {
        if ((tramos[i].fe_flags & FIEMAP_EXTENT_SHARED) == 0)
            return false;
    }
    return true;
}

// Whether the kernel's copy of `origen` into a file in `carpeta`, in
// blocks of `bloque` bytes from `posicion` on, would share blocks: the
// first block is copied with the call the join copies with, at that
// position, into a file that has no name and is gone once closed, and the
// file system says whether the bytes copied share the source's. Only that
// counts: on some kernels the call copies where a clone would share, or
// shares where it was not asked to. A file system that cannot share,
// another file system, a position or a block size it cannot share at, all
// answer no.
bool compartiriaBloques(const QByteArray &carpeta, const QString &origen, qint64 posicion, qint64 bloque)
{
    if (!copiaEnNucleoPermitida)
        return false;
    const QByteArray nombre = nativo(origen);
    if (nombre.isEmpty())
        return false;
    const int fuente = ::open(nombre.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fuente < 0)
        return false;
    const auto cerrarFuente = qScopeGuard([fuente] { ::close(fuente); });
    struct stat datos {};
    if (::fstat(fuente, &datos) != 0 || !S_ISREG(datos.st_mode) || datos.st_size < bloque)
        return false;
    anotarLlamadaAlSistema("O_TMPFILE", origen);
    const int prueba = ::open(carpeta.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (prueba < 0)
        return false;
    const auto cerrarPrueba = qScopeGuard([prueba] { ::close(prueba); });
    loff_t desde = 0;
    loff_t hacia = posicion;
    const ssize_t copiados = ::copy_file_range(fuente, &desde, prueba, &hacia, size_t(bloque), 0);
    return copiados > 0 && compartidoEn(prueba, posicion, copiados);
}

} // namespace

CabidaDelDestino cabidaDelDestino(const QString &destino)
{
    CabidaDelDestino cabida;
    QByteArray nombre = nativo(destino);
    if (nombre.isEmpty())
        return cabida;
    // Asked of the file itself, or of the folder it will be created in.
    QByteArray donde = nombre;
    // The folder that holds it, or will: a copy would share blocks there.
    QByteArray carpeta;
    const auto carpetaDe = [](const QByteArray &ruta) {
        const qsizetype barra = ruta.lastIndexOf('/');
        return barra < 0 ? QByteArray(".") : ruta.left(std::max<qsizetype>(barra, 1));
    };
    struct stat datos {};
    if (::stat(nombre.constData(), &datos) == 0) {
        if (!S_ISREG(datos.st_mode))
            return cabida;
        cabida.longitud = datos.st_size;
        // Through a link, the folder at its end.
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(nombre.constData(), nullptr), &std::free);
        carpeta = carpetaDe(real ? QByteArray(real.get()) : nombre);
    } else {
        for (int enlaces = 0; enlaces < EnlacesSeguidos; ++enlaces) {
            const QByteArray adonde = adondeLlevaElEnlaceRoto(nombre);
            if (adonde.isNull())
                break;
            nombre = adonde;
        }
        donde = carpeta = carpetaDe(nombre);
    }
    struct statvfs espacio {};
    struct statfs sistema {};
    if (::statvfs(donde.constData(), &espacio) != 0 || ::statfs(donde.constData(), &sistema) != 0
        || ::stat(donde.constData(), &datos) != 0)
        return cabida;
    // A full CD or a read-only image reports no room: that is not why
    // nothing can be written there.
    cabida.soloLectura = (espacio.f_flag & ST_RDONLY) != 0;
    // fusefat and some network file systems report no blocks at all.
    if (espacio.f_blocks > 0 && espacio.f_frsize > 0) {
        // ext2, ext3 and ext4 keep some blocks for root (5 % by default),
        // which f_bavail leaves out and f_bfree counts, with a little that
        // ext4 keeps for its own records: a join that close to the edge
        // still fills the disk, and says so. Elsewhere f_bfree may count
        // room no file can have (btrfs's metadata): f_bavail.
        const bool reservaDeRoot = sistema.f_type == EXT4_SUPER_MAGIC && usaLaReservaDeRoot();
        const quint64 bloques = reservaDeRoot ? espacio.f_bfree : espacio.f_bavail;
        constexpr auto Mayor = quint64(std::numeric_limits<qint64>::max());
        const quint64 bloque = espacio.f_frsize;
        cabida.libre = qint64(bloques > Mayor / bloque ? Mayor : bloques * bloque);
    }
    if (esFat(sistema, datos.st_dev))
        cabida.mayorArchivo = MayorArchivoEnFat;
    cabida.comparteBloques = [carpeta](const QString &origen, qint64 posicion, qint64 bloque) {
        return compartiriaBloques(carpeta, origen, posicion, bloque);
    };
    return cabida;
}

} // namespace plataforma
