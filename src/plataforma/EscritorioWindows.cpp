// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' shell: ShellExecuteW opens a file with its type's default
// program and a link with the handler registered for its scheme.
#include "plataforma/EscritorioSistema.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace plataforma::sistema {

bool abrir(const QString &objetivo, Ventana ventana)
{
    // The window in front owns whatever the shell shows about it.
    const QWidget *delante = QApplication::activeWindow();
    const HWND propietario = delante ? reinterpret_cast<HWND>(delante->winId()) : nullptr;
    const QUrl direccion = direccionDe(objetivo);
    // A file goes by its own name (the help, relative to the working
    // folder), with its type's default action; a link by its address,
    // opened.
    const std::wstring nombre =
        (direccion.isLocalFile() ? objetivo : direccion.toString(QUrl::FullyEncoded)).toStdWString();
    const wchar_t *const verbo = direccion.isLocalFile() ? nullptr : L"open";
    const int mostrar = ventana == Ventana::Maximizada ? SW_SHOWMAXIMIZED : SW_SHOW;
    const auto resultado =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(propietario, verbo, nombre.c_str(), L"", L"", mostrar));
    // Above 32 is success; below, the reason.
    return resultado > 32;
}

QStringList argumentos(int, char *[])
{
    // main's argv went through the ANSI code page, which loses every
    // character outside it; the command line itself is UTF-16.
    QStringList nombres;
    int cuantos = 0;
    LPWSTR *partes = ::CommandLineToArgvW(::GetCommandLineW(), &cuantos);
    if (!partes)
        return nombres;
    for (int i = 1; i < cuantos; ++i)
        nombres << QString::fromWCharArray(partes[i]);
    ::LocalFree(partes);
    return nombres;
}

QString sinPrefijoLocal(const QString &ruta)
{
    // \\?\C:\... names a long path of a drive; \\?\UNC\server\..., \\server\...
    // and the devices' \\.\... are not files of this computer's drives.
    if (ruta.startsWith(QLatin1String("//?/"))) {
        const QString resto = ruta.mid(4);
        const bool unidad = resto.size() >= 3 && resto[0].isLetter() && resto[1] == QLatin1Char(':')
            && resto[2] == QLatin1Char('/');
        return unidad ? resto : QString();
    }
    if (ruta.startsWith(QLatin1String("//")))
        return {};
    return ruta;
}

QString carpetaDeLaAyudaInstalada()
{
    // Installed, it is beside Tarviq.exe.
    return QCoreApplication::applicationDirPath();
}

} // namespace plataforma::sistema
