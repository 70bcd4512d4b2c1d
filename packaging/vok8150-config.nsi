; SPDX-License-Identifier: GPL-3.0-or-later
; SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

; The Windows installer of the configurator: the program into Program Files, a Start-menu entry
; with the program's icon, an uninstaller, and the entry in the system's list of installed programs;
; with -DWITH_SIM the simulated instrument vok8150-sim.exe beside it, a component the operator may
; leave out (chosen by default, so a silent install /S has it too).
; Built by scripts/build-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.14.0000 -DEXE_DIR=dist -DDOC_DIR=stage -DICON=vok8150-config.ico
;            -DOUT=vok8150-config-setup.exe packaging/vok8150-config.nsi
; A 64-bit installer for the 64-bit program: it writes to the 64-bit Program Files and registry.
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION | EXE_DIR | DOC_DIR | ICON | OUT
  !error "VERSION, EXE_DIR, DOC_DIR, ICON and OUT must be defined"
!endif

!define PRODUCT "Конфигуратор ВОК-8150"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\vok8150-config"

Name "${PRODUCT}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\VOK-8150"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\vok8150-config.exe"
!ifdef WITH_SIM
  !insertmacro MUI_PAGE_COMPONENTS
!endif
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "1.14.0.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка: ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "Разработчики конфигуратора ВОК-8150"

Section "Программа"
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${EXE_DIR}\vok8150-config.exe"
  File /oname=vok8150-config.ico "${ICON}"
  ; The licence and the notices of the software linked into the program go with it.
  File "${DOC_DIR}\LICENSE"
  File "${DOC_DIR}\third-party.md"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; For every user: the program is installed for all of them.
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\vok8150-config.exe" "" \
    "$INSTDIR\vok8150-config.ico" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vok8150-config.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!ifdef WITH_SIM
  ; For testing software against an instrument without one: a COM port or TCP, see --help.
  Section "Имитатор прибора (vok8150-sim)"
    SetOutPath "$INSTDIR"
    File "${EXE_DIR}\vok8150-sim.exe"
  SectionEnd
!endif

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\vok8150-config.exe"
  Delete "$INSTDIR\vok8150-sim.exe"
  Delete "$INSTDIR\vok8150-config.ico"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\third-party.md"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
