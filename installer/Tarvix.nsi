; The Windows installer of Tarvix (NSIS 3, 64-bit): the unpacked folder of the zip installed into
; Program Files\Tarvix, with installation.ini beside the program (an installed Tarvix keeps the live
; settings in %APPDATA%\Tarvix and reads its own Tarvix.ini only as defaults), a Start menu entry and an
; uninstaller. Built by the target windows_installer (cmake/Windows.cmake):
;   makensis -DDIST=<build-windows/dist> -DVERSION=1.00 -DOUTFILE=<...>.exe installer/Tarvix.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef DIST
  !error "DIST must name the laid-out folder of the Windows programs"
!endif
!ifndef VERSION
  !define VERSION "1.00"
!endif
!ifndef OUTFILE
  !define OUTFILE "Tarvix-${VERSION}-windows-x64-setup.exe"
!endif

Name "Tarvix ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tarvix"
RequestExecutionLevel admin
ShowInstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvix"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Tarvix"
  SetRegView 64
  SetOutPath "$INSTDIR"
  File /r /x "*.log" "${DIST}\*.*"
  ; The file that tells the program it runs from an installation, naming the program a shortcut starts.
  FileOpen $0 "$INSTDIR\installation.ini" w
  FileWrite $0 "[Tarvix installation]$\r$\nLauncher=$INSTDIR\Tarvix.exe$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tarvix.lnk" "$INSTDIR\Tarvix.exe" "" "$INSTDIR\Tarvix.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tarvix ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Olbrin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tarvix.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The uninstaller removes the program's folder; the users' settings and logs in their own folders stay.
Section "Uninstall"
  SetRegView 64
  Delete "$SMPROGRAMS\Tarvix.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
