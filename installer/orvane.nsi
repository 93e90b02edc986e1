; The installer of OrvanePurchase.exe: OrvanePurchase-Setup-VERSION.exe.
;
; Built by the CMake target "installer" of a Windows build (makensis from Debian's nsis package):
;   makensis -DVERSION=2.0.2.9 -DPUBLISHER="Tollan Studios" -DPRODUCT="Orvane Tamo-Agent"
;            -DPROGRAM=.../OrvanePurchase.exe -DICON=.../orvane.ico -DOUTFILE=.../Setup.exe
;            [-DSIGN="cmake -P .../generated/sign.cmake"] orvane.nsi
;
; Installs for all users (Program Files, when the user may) or for the current user only
; (%LOCALAPPDATA%\Programs), chosen on the first page or by /AllUsers or /CurrentUser; /S installs
; without a window. It adds a Start-menu shortcut and an entry in Add/Remove Programs. The
; uninstaller removes exactly what was installed; the customer's settings (the registry key of the
; program) and downloaded product files stay, and it says so.

!ifndef VERSION | PUBLISHER | PRODUCT | PROGRAM | ICON | OUTFILE
  !error "VERSION, PUBLISHER, PRODUCT, PROGRAM, ICON and OUTFILE are defined by the build (-D...)"
!endif

; A signed build (cmake/signing.cmake) defines SIGN, the command that signs a file in place given the
; file and a description. The uninstaller is signed before it is packed, so the Uninstall.exe that
; WriteUninstaller puts on disk carries the signature; the installer is signed last, when it is whole.
!ifdef SIGN
  !uninstfinalize '${SIGN} "%1" "${PRODUCT} Uninstall"' = 0
  !finalize '${SIGN} "%1" "${PRODUCT} Setup"' = 0
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define EXE "OrvanePurchase.exe"
!define UNINSTALLER "Uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneTamoAgent"
!define SETTINGS_KEY "Software\Orvane Software\OrvanePurchase"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PUBLISHER}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

; Per-machine when the user may, else per-user; a later install or the uninstaller finds the mode
; and folder of the installed copy through its Add/Remove Programs entry.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "UninstallString"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} will be removed from the folder below. Your settings and the product files you downloaded are kept."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=${EXE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 SW_SHOWNORMAL "" "${PRODUCT} for ${PUBLISHER}"

  ; Add/Remove Programs, in the hive of the install mode (SetShellVarContext of MultiUser).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${EXE}$\",0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /$MultiUser.InstallMode /S"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ; Exactly what the installer put there; RMDir without /r leaves a folder that holds anything else.
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ; The customer's settings key and downloads are not the installer's: they stay. Say where.
  SetShellVarContext current
  ReadRegStr $0 HKCU "${SETTINGS_KEY}" "FolderPath"
  StrCmp $0 "" 0 +2
    StrCpy $0 "$APPDATA"
  DetailPrint "Kept: your settings (HKEY_CURRENT_USER\${SETTINGS_KEY})"
  DetailPrint "Kept: your downloaded products ($0\OrvanePurchase)"
  IfSilent +2
    MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT} has been removed.$\r$\n$\r$\nYour settings and the product files you downloaded were kept:$\r$\n$0\OrvanePurchase$\r$\n$\r$\nDelete that folder yourself if you no longer need the files."
SectionEnd
