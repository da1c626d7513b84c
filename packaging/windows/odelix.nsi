; The Windows setup program, built by scripts/build-windows.sh with makensis:
;   makensis -DVERSION=<version> -DSTAGE=<folder> -DOUTFILE=<setup.exe> packaging/windows/odelix.nsi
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
;
; A running Odelix is asked to close (as on Alt+F4, so that it writes its
; settings) before any file is replaced or removed; when it is still there
; after 10 s the setup offers to try again, and with /S it ends with status
; 32 (ERROR_SHARING_VIOLATION), the old installation untouched.
;
; Each installation owns only the shortcuts that lead to its own program.
; An all-users installation gives every user "Send to" at their next logon
; through Active Setup, which runs `uninstall.exe /SENDTO` once per user.
; The uninstaller removes the folders the setup made when they are empty.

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
!include WinMessages.nsh

!define PRODUCT "Tunari Odelix"
!define PUBLISHER "Tunari"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Odelix"
!define APPLICATION_KEY "Software\Classes\Applications\odelix.exe"
!define PROGID "Odelix.mid"
!define SHORTCUT "${PRODUCT}.lnk"
!define ACTIVE_SETUP_KEY "Software\Microsoft\Active Setup\Installed Components\{935C5B08-EA97-44A8-8C75-9D0CF9363769}"
!define PROFILE_LIST_KEY "SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList"
; What the running program is known by: its main window's class and the
; mutex it holds until it has written its settings.
!define WINDOW_CLASS "OdelixMainWindow"
!define INSTANCE_MUTEX "Local\TunariOdelix"
!define IN_USE_STATUS 32
!searchreplace ACTIVE_SETUP_VERSION "${VERSION}" "." ","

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
LangString StillRunning ${LANG_ENGLISH} "${PRODUCT} is still running and did not close.$\r$\nClose it, then choose Retry."
LangString StillRunning ${LANG_GERMAN} "${PRODUCT} läuft noch und hat sich nicht beendet.$\r$\nBeenden Sie es und wählen Sie dann Wiederholen."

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

; Pushes 1 while an Odelix runs: its window or its mutex is there, or the
; installed program cannot be opened for writing (a conversion under way
; from the command line).
!macro OdelixRunningFunction un
Function ${un}OdelixRunning
  Push $0
  FindWindow $0 "${WINDOW_CLASS}"
  ${If} $0 <> 0
    StrCpy $0 1
  ${Else}
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_MUTEX}") p .r0'
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
      StrCpy $0 1
    ${ElseIf} ${FileExists} "$INSTDIR\odelix.exe"
      ClearErrors
      FileOpen $0 "$INSTDIR\odelix.exe" a
      ${If} ${Errors}
        StrCpy $0 1
      ${Else}
        FileClose $0
        StrCpy $0 0
      ${EndIf}
    ${Else}
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  Exch $0
FunctionEnd
!macroend
!insertmacro OdelixRunningFunction ""
!insertmacro OdelixRunningFunction "un."

; Asks a running Odelix to close and waits up to 10 s for it to end; then
; offers to try again, or aborts with IN_USE_STATUS.
!macro CloseOdelixFunction un
Function ${un}CloseOdelix
  Push $0
  Push $1
retry:
  FindWindow $0 "${WINDOW_CLASS}"
  ${If} $0 <> 0
    System::Call 'user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0)'
  ${EndIf}
  StrCpy $1 0
  ${Do}
    Call ${un}OdelixRunning
    Pop $0
    ${If} $0 == 0
      Pop $1
      Pop $0
      Return
    ${EndIf}
    IntOp $1 $1 + 1
    ${IfThen} $1 > 100 ${|} ${ExitDo} ${|}
    Sleep 100
  ${Loop}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY retry
  SetErrorLevel ${IN_USE_STATUS}
  Abort
FunctionEnd
!macroend
!insertmacro CloseOdelixFunction ""
!insertmacro CloseOdelixFunction "un."

; The program a shortcut starts (Exch'd with the shortcut's name on the
; stack); empty when it cannot be read.
!macro ShortcutTargetFunction un
Function ${un}ShortcutTarget
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 ""
  System::Call "ole32::CoCreateInstance(g '{00021401-0000-0000-C000-000000000046}', p 0, i 1, \
    g '{000214F9-0000-0000-C000-000000000046}', *p .r1) i .r2"
  ${If} $2 == 0
    ; IShellLinkW's IPersistFile, Load, then GetPath.
    System::Call "$1->0(g '{0000010B-0000-0000-C000-000000000046}', *p .r2) i .r3"
    ${If} $3 == 0
      System::Call "$2->5(w r0, i 0) i .r3"
      ${If} $3 == 0
        System::Call "$1->3(w .r3, i ${NSIS_MAX_STRLEN}, p 0, i 0)"
      ${Else}
        StrCpy $3 ""
      ${EndIf}
      System::Call "$2->2()"
    ${Else}
      StrCpy $3 ""
    ${EndIf}
    System::Call "$1->2()"
  ${EndIf}
  StrCpy $0 $3
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro ShortcutTargetFunction ""
!insertmacro ShortcutTargetFunction "un."

; The current user's "Send to" for the program on the stack, unless the
; user has one that leads to another installation's program.
!macro GiveSendToFunction un
Function ${un}GiveSendTo
  Exch $0
  Push $1
  SetShellVarContext current
  StrCpy $1 ""
  ${If} ${FileExists} "$SENDTO\${SHORTCUT}"
    Push "$SENDTO\${SHORTCUT}"
    Call ${un}ShortcutTarget
    Pop $1
  ${EndIf}
  ${If} $1 == ""
  ${OrIf} $1 == $0
  ${OrIfNot} ${FileExists} $1
    CreateShortCut "$SENDTO\${SHORTCUT}" "$0" "--window" "$0" 0
  ${EndIf}
  !insertmacro UseContext
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro GiveSendToFunction ""
!insertmacro GiveSendToFunction "un."

; Removes the shortcut under the program (top of the stack) when it leads
; to that program.
Function un.RemoveShortcutTo
  Exch $0
  Exch
  Exch $1
  Push $2
  ${If} ${FileExists} $1
    Push $1
    Call un.ShortcutTarget
    Pop $2
    ${If} $2 == $0
      Delete $1
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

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
  Call CloseOdelix

  ; The topmost folder this installation makes, for the uninstaller; over
  ; an earlier installation in the same place, the one that made.
  StrCpy $R0 $INSTDIR
  StrCpy $R1 ""
  ${DoUntil} ${FileExists} "$R0\*.*"
    StrCpy $R1 $R0
    ${GetParent} $R0 $R0
    ${IfThen} $R0 == "" ${|} ${ExitDo} ${|}
  ${Loop}
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R1 == ""
  ${AndIf} $R0 == $INSTDIR
    ReadRegStr $R1 SHCTX "${UNINSTALL_KEY}" "MadeFolder"
  ${EndIf}

  SetOutPath "$INSTDIR"
  ClearErrors
  ${If} ${RunningX64}
    File "/oname=odelix.exe" "${STAGE}\odelix-x86_64.exe"
  ${Else}
    File "/oname=odelix.exe" "${STAGE}\odelix-i686.exe"
  ${EndIf}
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    ; Skipped after "Ignore", or refused under /S.
    SetErrorLevel ${IN_USE_STATUS}
    Abort
  ${EndIf}

  ; The Start menu, and Explorer's "Send to", which is each user's own:
  ; for every user of an all-users installation at their next logon.
  CreateShortCut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\odelix.exe" "" "$INSTDIR\odelix.exe" 0
  ${If} $AllUsers == 1
    Push "$INSTDIR\odelix.exe"
    Call GiveSendTo
    WriteRegStr HKLM "${ACTIVE_SETUP_KEY}" "" "${PRODUCT}"
    WriteRegStr HKLM "${ACTIVE_SETUP_KEY}" "StubPath" '"$INSTDIR\uninstall.exe" /SENDTO _?=$INSTDIR'
    WriteRegStr HKLM "${ACTIVE_SETUP_KEY}" "Version" "${ACTIVE_SETUP_VERSION}"
    WriteRegDWORD HKLM "${ACTIVE_SETUP_KEY}" "IsInstalled" 1
  ${Else}
    SetShellVarContext current
    CreateShortCut "$SENDTO\${SHORTCUT}" "$INSTDIR\odelix.exe" "--window" "$INSTDIR\odelix.exe" 0
    !insertmacro UseContext
  ${EndIf}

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
  ${If} $R1 == ""
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" "MadeFolder"
  ${Else}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "MadeFolder" "$R1"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ; Active Setup's step for each user of an all-users installation.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SENDTO" $R1
  ${IfNot} ${Errors}
    Push "$INSTDIR\odelix.exe"
    Call un.GiveSendTo
    SetErrorLevel 0
    Quit
  ${EndIf}
  ; Installed for all users when the machine's uninstall entry names this
  ; folder.
  StrCpy $AllUsers 0
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == $INSTDIR
    StrCpy $AllUsers 1
  ${EndIf}
  !insertmacro UseContext
FunctionEnd

Section "Uninstall"
  Call un.CloseOdelix
  ClearErrors
  Delete "$INSTDIR\odelix.exe"
  ${If} ${Errors}
    SetErrorLevel ${IN_USE_STATUS}
    Abort
  ${EndIf}
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The folders above it that the setup made, as far as they are empty.
  ReadRegStr $R1 SHCTX "${UNINSTALL_KEY}" "MadeFolder"
  StrLen $R2 $R1
  StrCpy $R0 $INSTDIR
  ${DoWhile} $R0 != $R1
    StrCpy $R3 $R0 $R2
    StrCpy $R4 $R0 1 $R2
    ${If} $R3 != $R1
    ${OrIf} $R4 != "\"
      ${ExitDo}
    ${EndIf}
    ${GetParent} $R0 $R0
    RMDir $R0
  ${Loop}

  Push "$SMPROGRAMS\${SHORTCUT}"
  Push "$INSTDIR\odelix.exe"
  Call un.RemoveShortcutTo
  SetShellVarContext current
  Push "$SENDTO\${SHORTCUT}"
  Push "$INSTDIR\odelix.exe"
  Call un.RemoveShortcutTo
  !insertmacro UseContext
  ${If} $AllUsers == 1
    ; Every user's "Send to" that can be reached, and no more for new ones.
    DeleteRegKey HKLM "${ACTIVE_SETUP_KEY}"
    DeleteRegKey HKCU "${ACTIVE_SETUP_KEY}"
    StrCpy $R0 0
    ${Do}
      EnumRegKey $R1 HKLM "${PROFILE_LIST_KEY}" $R0
      ${IfThen} $R1 == "" ${|} ${ExitDo} ${|}
      IntOp $R0 $R0 + 1
      ReadRegStr $R2 HKLM "${PROFILE_LIST_KEY}\$R1" "ProfileImagePath"
      ${IfThen} $R2 == "" ${|} ${Continue} ${|}
      ExpandEnvStrings $R2 $R2
      Push "$R2\AppData\Roaming\Microsoft\Windows\SendTo\${SHORTCUT}"
      Push "$INSTDIR\odelix.exe"
      Call un.RemoveShortcutTo
    ${Loop}
  ${Else}
    ; The machine's installation takes this user's "Send to" over again.
    ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 != ""
    ${AndIf} ${FileExists} "$R0\odelix.exe"
      Push "$R0\odelix.exe"
      Call un.GiveSendTo
    ${EndIf}
  ${EndIf}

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
