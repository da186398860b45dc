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

QString carpetaDeLaAyudaInstalada()
{
    // Installed, it is beside Tarviq.exe.
    return QCoreApplication::applicationDirPath();
}

} // namespace plataforma::sistema
