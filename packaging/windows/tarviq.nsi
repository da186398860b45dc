; SPDX-License-Identifier: GPL-3.0-or-later
; Tarviq's installer for 64-bit Windows, made by scripts/windows with
;   makensis -DVERSION=... -DCARPETA=... -DBORRAR=... -DICONO=... -DKB=... -DSALIDA=... tarviq.nsi
; CARPETA is the installed tree (cmake --install); BORRAR lists, for the
; uninstaller, every file and folder of it, so that it removes what it put
; there and nothing else the folder may hold. /S installs without a word.
; A 64-bit installer for a 64-bit program: it writes to the 64-bit
; Program Files and registry without redirection. 32-bit Windows does not
; start it at all, and says itself that it cannot run there, so it makes no
; check of its own (one would never run).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define CLAVE "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarviq"

Name "Tarviq ${VERSION}"
OutFile "${SALIDA}"
InstallDir "$PROGRAMFILES64\Tarviq"
RequestExecutionLevel admin
BrandingText "Tarviq ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1034 "ProductName" "Tarviq"
VIAddVersionKey /LANG=1034 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "FileDescription" "Instalador de Tarviq"
VIAddVersionKey /LANG=1034 "LegalCopyright" "Copyright (C) 2026 Tarviq developers"

!define MUI_ICON "${ICONO}"
!define MUI_UNICON "${ICONO}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Tarviq.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Tarviq"
    SetOutPath "$INSTDIR"
    File /r "${CARPETA}/*"
    WriteUninstaller "$INSTDIR\Desinstalar.exe"

    ; The working folder of the shortcuts is $INSTDIR (the last SetOutPath),
    ; where the help, Ayuda.txt, is looked for first. Neither has arguments
    ; of its own: files dropped on the Start-menu entry, or sent with "Enviar
    ; a", reach Tarviq.exe as its only arguments.
    CreateShortcut "$SMPROGRAMS\Tarviq.lnk" "$INSTDIR\Tarviq.exe" "" "$INSTDIR\Tarviq.exe" 0
    ; Windows has no SendTo folder for all users: the entry goes to the
    ; user who installs (NSIS would fall back to that user's folder anyway;
    ; this says so).
    SetShellVarContext current
    CreateShortcut "$SENDTO\Tarviq.lnk" "$INSTDIR\Tarviq.exe" "" "$INSTDIR\Tarviq.exe" 0
    SetShellVarContext all

    ; Listed among the system's installed programs, with its uninstaller.
    WriteRegStr HKLM "${CLAVE}" "DisplayName" "Tarviq"
    WriteRegStr HKLM "${CLAVE}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${CLAVE}" "Publisher" "Tarviq developers"
    WriteRegStr HKLM "${CLAVE}" "DisplayIcon" "$INSTDIR\Tarviq.exe"
    WriteRegStr HKLM "${CLAVE}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${CLAVE}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
    WriteRegStr HKLM "${CLAVE}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
    WriteRegDWORD HKLM "${CLAVE}" "NoModify" 1
    WriteRegDWORD HKLM "${CLAVE}" "NoRepair" 1
    WriteRegDWORD HKLM "${CLAVE}" "EstimatedSize" ${KB}
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Tarviq.lnk"
    ; That of the user who uninstalls; the folder and its other entries stay.
    SetShellVarContext current
    Delete "$SENDTO\Tarviq.lnk"
    SetShellVarContext all
    !include "${BORRAR}"
    Delete "$INSTDIR\Desinstalar.exe"
    ; Removed only when nothing else is left in it.
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${CLAVE}"
SectionEnd
