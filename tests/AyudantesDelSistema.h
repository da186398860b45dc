// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests ask of the system itself, on Linux and on Windows: which
// of their own files are still open, permissions that hold for root,
// second names for a file, and a file put in another's place.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The join's own DeleteFile, not the macro for DeleteFileW.
#undef DeleteFile
#else
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#endif

#ifdef Q_OS_WIN

// Whether the tests run under Wine rather than on Windows itself: where the
// two answer differently, a test says which answer it expects, and why.
inline bool enWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// How many files under `carpeta` are open: a file open anywhere cannot be
// opened again with no sharing at all.
inline int descriptoresEn(const QString &carpeta)
{
    int cuantos = 0;
    QDirIterator archivos(carpeta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (archivos.hasNext()) {
        const std::wstring nombre = QDir::toNativeSeparators(archivos.next()).toStdWString();
        const HANDLE manejador =
            ::CreateFileW(nombre.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (manejador != INVALID_HANDLE_VALUE)
            ::CloseHandle(manejador);
        else if (::GetLastError() == ERROR_SHARING_VIOLATION)
            ++cuantos;
    }
    return cuantos;
}

// Makes `enlace` a second name (a hard link) of the file `archivo`.
inline bool enlaceDuro(const QString &archivo, const QString &enlace)
{
    return ::CreateHardLinkW(QDir::toNativeSeparators(enlace).toStdWString().c_str(),
                             QDir::toNativeSeparators(archivo).toStdWString().c_str(), nullptr);
}

// Moves the file `nuevo` to the name `viejo`, over the file that had it, as
// another program that saves a file does.
inline bool ponerEnLugarDe(const QString &nuevo, const QString &viejo)
{
    return ::MoveFileExW(QDir::toNativeSeparators(nuevo).toStdWString().c_str(),
                         QDir::toNativeSeparators(viejo).toStdWString().c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Holds `ruta` open with no sharing at all while it lives, as a program
// that locks its file does.
class ArchivoBloqueado
{
public:
    explicit ArchivoBloqueado(const QString &ruta)
        : manejador_(::CreateFileW(QDir::toNativeSeparators(ruta).toStdWString().c_str(), GENERIC_READ, 0,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~ArchivoBloqueado()
    {
        if (manejador_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(manejador_);
    }
    ArchivoBloqueado(const ArchivoBloqueado &) = delete;
    ArchivoBloqueado &operator=(const ArchivoBloqueado &) = delete;

    bool vale() const { return manejador_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE manejador_;
};

// Windows applies a read-only file's attribute to every user alike.
class ComoUnUsuario
{
public:
    bool vale() const { return true; }
};

#else

inline bool enlaceDuro(const QString &archivo, const QString &enlace)
{
    return ::link(QFile::encodeName(archivo).constData(), QFile::encodeName(enlace).constData()) == 0;
}

inline bool ponerEnLugarDe(const QString &nuevo, const QString &viejo)
{
    return ::rename(QFile::encodeName(nuevo).constData(), QFile::encodeName(viejo).constData()) == 0;
}

// How many of this process's descriptors name a file under `carpeta`: the
// test's own files, never the eventfds, pipes and buffers of Qt's threads.
inline int descriptoresEn(const QString &carpeta)
{
    const QByteArray dentro = QFile::encodeName(QDir(carpeta).canonicalPath()) + '/';
    int cuantos = 0;
    const QDir abiertos(QStringLiteral("/proc/self/fd"));
    for (const QString &numero : abiertos.entryList(QDir::Files | QDir::System)) {
        char destino[4096];
        const ssize_t largo =
            ::readlink(QFile::encodeName(abiertos.filePath(numero)).constData(), destino, sizeof destino);
        if (largo > 0 && QByteArray(destino, largo).startsWith(dentro))
            ++cuantos;
    }
    return cuantos;
}

// Root reads and writes whatever the permissions say. Without these two
// capabilities, on this thread, permissions apply to it as to anyone; they
// come back when this goes out of scope. Does nothing for other users.
class ComoUnUsuario
{
public:
    ComoUnUsuario()
    {
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_capget, &cabecera_, antes_) != 0)
            return;
        __user_cap_data_struct sin[2] = {antes_[0], antes_[1]};
        sin[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        activo_ = ::syscall(SYS_capset, &cabecera_, sin) == 0;
    }
    ~ComoUnUsuario()
    {
        if (activo_)
            ::syscall(SYS_capset, &cabecera_, antes_);
    }
    ComoUnUsuario(const ComoUnUsuario &) = delete;
    ComoUnUsuario &operator=(const ComoUnUsuario &) = delete;

    bool vale() const { return ::geteuid() != 0 || activo_; }

private:
    __user_cap_header_struct cabecera_ {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct antes_[2] {};
    bool activo_ = false;
};

// Root's thread as the user nobody while this lives, and root again after:
// without root's capabilities, and held to a user's limits. Only this
// thread changes (the raw system call: the C library's changes them all),
// and only its user: it keeps root's groups. Does nothing for other users.
class ComoOtroUsuario
{
public:
    ComoOtroUsuario()
    {
        if (::geteuid() == 0)
            activo_ = ::syscall(SYS_setresuid, -1, Nadie, -1) == 0;
    }
    ~ComoOtroUsuario()
    {
        if (activo_)
            ::syscall(SYS_setresuid, -1, 0, -1);
    }
    ComoOtroUsuario(const ComoOtroUsuario &) = delete;
    ComoOtroUsuario &operator=(const ComoOtroUsuario &) = delete;

    bool vale() const { return ::geteuid() == Nadie; }

private:
    static constexpr uid_t Nadie = 65534;
    bool activo_ = false;
};

#endif
