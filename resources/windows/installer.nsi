; The Windows installer: the VST3 and the CLAP where hosts look (Common Files\VST3 and \CLAP), the
; app and the renderer in Program Files\Halvorine, a Start-menu entry, and an uninstaller that
; removes what was installed and nothing else. makensis is given VERSION (and VERSION_NUMBERS, its
; four numbers), COMPANY, COPYRIGHT, STAGE (the folder laid out as the zip is), OUTFILE and
; OUTNAME (its name without ".exe").
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

Name "Halvorine ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Halvorine"
BrandingText "Halvorine ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Halvorine"
!define VST3_DIR "$COMMONFILES64\VST3"
!define CLAP_DIR "$COMMONFILES64\CLAP"

!insertmacro MUI_PAGE_LICENSE "${STAGE}\licences\Halvorine-GPL-3.0.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The version information Windows shows in the installer's properties, as the binaries carry theirs
; (resources/windows/version.rc.in). The uninstaller is made of the installer's own program and
; carries the same: "setup" says what both are.
VIProductVersion "${VERSION_NUMBERS}"
VIFileVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Halvorine"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Halvorine setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "${OUTNAME}.exe"
VIAddVersionKey /LANG=${LANG_ENGLISH} "InternalName" "${OUTNAME}"

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Halvorine"
    SetOutPath "$INSTDIR"
    File "${STAGE}\Halvorine.exe"
    File "${STAGE}\halvorine-render.exe"
    File "${STAGE}\README.txt"
    SetOutPath "$INSTDIR\licences"
    File "${STAGE}\licences\*.txt"

    ; A bundle of an earlier version is replaced whole, not merged.
    RMDir /r "${VST3_DIR}\Halvorine.vst3"
    SetOutPath "${VST3_DIR}"
    File /r "${STAGE}\VST3\Halvorine.vst3"
    ; Explorer shows the bundle with its icon when its desktop.ini and the folder are system files.
    SetFileAttributes "${VST3_DIR}\Halvorine.vst3\desktop.ini" SYSTEM|HIDDEN
    SetFileAttributes "${VST3_DIR}\Halvorine.vst3" SYSTEM
    SetOutPath "${CLAP_DIR}"
    File "${STAGE}\CLAP\Halvorine.clap"

    # The shortcut starts the app in its own folder (the folder last written to is what it takes).
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\Halvorine.lnk" "$INSTDIR\Halvorine.exe"

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Halvorine"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Halvorine.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: a folder a user filled (other plug-ins in VST3 or CLAP, files
; of their own in the install folder) stays.
Section "Uninstall"
    Delete "$SMPROGRAMS\Halvorine.lnk"
    RMDir /r "${VST3_DIR}\Halvorine.vst3"
    RMDir "${VST3_DIR}"
    Delete "${CLAP_DIR}\Halvorine.clap"
    RMDir "${CLAP_DIR}"
    Delete "$INSTDIR\Halvorine.exe"
    Delete "$INSTDIR\halvorine-render.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\licences\*.txt"
    RMDir "$INSTDIR\licences"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
