; The Windows setup program, built by scripts/build-windows.sh with makensis:
;   makensis -DVERSION=0.1.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe> resources/odelix.nsi
; STAGE holds odelix-x86_64.exe, odelix-i686.exe, odelix.ico and README.txt.
;
; It installs for the current user (no administrator rights, into
; %LOCALAPPDATA%\Programs\Odelix) unless started elevated with /ALLUSERS,
; which installs for every user into Program Files.  Either way it puts the
; 64-bit program on 64-bit Windows and the 32-bit one elsewhere, a Start menu
; shortcut, a "Send to" shortcut, and Odelix among the programs Explorer's
; "Open with" offers for .mid files (never as their default program), and
; registers its uninstaller.  /S installs and uninstalls without a window;
; the uninstaller keeps the user's settings unless /REMOVESETTINGS is given
; or the user says so.

Unicode true
SetCompressor /SOLID lzma
; The installed files get the time of the installation, not the build's.
SetDateSave off
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define PRODUCT "Tunari Odelix"
!define PUBLISHER "Tunari"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Odelix"
!define APPLICATION_KEY "Software\Classes\Applications\odelix.exe"
!define PROGID "Odelix.mid"
!define SHORTCUT "${PRODUCT}.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Odelix"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 1998-2026 Tunari"
VIAddVersionKey /LANG=0 "OriginalFilename" "odelix-${VERSION}-setup.exe"

!define MUI_ICON "${STAGE}\odelix.ico"
!define MUI_UNICON "${STAGE}\odelix.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\odelix.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString KeepSettings ${LANG_ENGLISH} "Also remove your Odelix settings (window place, language)?"
LangString KeepSettings ${LANG_GERMAN} "Auch Ihre Odelix-Einstellungen (Fensterposition, Sprache) entfernen?"
LangString NeedsAdmin ${LANG_ENGLISH} "Installing for all users needs administrator rights."
LangString NeedsAdmin ${LANG_GERMAN} "Die Installation für alle Benutzer braucht Administratorrechte."

Var AllUsers

; The registry view and folders for the chosen kind of installation.
!macro UseContext
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $R2
    ${If} $R2 != "Admin"
      MessageBox MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}
  !insertmacro UseContext
  ${If} $AllUsers == 1
    ${If} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\Odelix"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES\Odelix"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Odelix"
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    File "/oname=odelix.exe" "${STAGE}\odelix-x86_64.exe"
  ${Else}
    File "/oname=odelix.exe" "${STAGE}\odelix-i686.exe"
  ${EndIf}
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start menu and Explorer's "Send to" (which is the user's own).
  CreateShortCut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\odelix.exe" "" "$INSTDIR\odelix.exe" 0
  SetShellVarContext current
  CreateShortCut "$SENDTO\${SHORTCUT}" "$INSTDIR\odelix.exe" "--window" "$INSTDIR\odelix.exe" 0
  !insertmacro UseContext

  ; "Open with" for .mid files: the application and a ProgID listed beside
  ; the type's default, which stays as it was.
  WriteRegStr SHCTX "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr SHCTX "${APPLICATION_KEY}\DefaultIcon" "" '"$INSTDIR\odelix.exe",0'
  WriteRegStr SHCTX "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\odelix.exe" --window "%1"'
  WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" ".mid" ""
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "MIDI file"
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "FriendlyTypeName" "MIDI file"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\odelix.exe",0'
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\odelix.exe" --window "%1"'
  WriteRegNone SHCTX "Software\Classes\.mid\OpenWithProgids" "${PROGID}"

  ; Apps & features.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\odelix.exe",0'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function un.onInit
  ; Installed for all users when the machine's uninstall entry names this
  ; folder.
  StrCpy $AllUsers 0
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == $INSTDIR
    StrCpy $AllUsers 1
  ${EndIf}
  !insertmacro UseContext
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\odelix.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${SHORTCUT}"
  SetShellVarContext current
  Delete "$SENDTO\${SHORTCUT}"
  !insertmacro UseContext

  DeleteRegKey SHCTX "${APPLICATION_KEY}"
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegValue SHCTX "Software\Classes\.mid\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.mid\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.mid"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ; The settings are the user's: they go only when asked.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVESETTINGS" $R1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_DEFBUTTON2 "$(KeepSettings)" /SD IDNO IDYES remove_settings
    Goto settings_done
  ${EndIf}
remove_settings:
  SetShellVarContext current
  DeleteINISec "$WINDIR\win.ini" "Tunari Odelix"
  Delete "$APPDATA\Odelix\win.ini"
  RMDir "$APPDATA\Odelix"
settings_done:

  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
