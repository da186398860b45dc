// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests ask of the system itself, on Linux and on Windows: which
// of their own files are still open, and permissions that hold for root.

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
#endif

#ifdef Q_OS_WIN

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

// Windows applies a read-only file's attribute to every user alike.
class ComoUnUsuario
{
public:
    bool vale() const { return true; }
};

#else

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

#endif
