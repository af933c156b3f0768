; The setup program of Pavora for Windows: a per-user installation (no administrator rights), because
; Pavora.INI lives beside Pavora.exe and must stay writable by the user who runs the agent.
;
; Built by scripts/build-windows with makensis on Linux:
;   makensis -DVERSION=1.5 -DDIST=<deployed folder> -DICON=<pavora.ico> -DUNINSTALL_FILES=<nsh>
;            -DOUTFILE=<setup.exe> pavora.nsi
; DIST is the folder scripts/build-windows deploys (Pavora.exe, its DLLs and plugins, a sample
; Pavora.INI); UNINSTALL_FILES lists that folder's files and folders for the uninstaller, so that it
; removes what this version installed and nothing the user or the agent wrote.
;
; Command line, for both the setup program and the uninstaller: /S silent, /D=<folder> (setup only,
; last on the line) the installation folder, /NOAUTOSTART (setup only) without the autostart
; component. /LANG=1055 (Turkish) or /LANG=1033 (English) skips the
; language question.

; With -DSIGN_COMMAND=<program> (scripts/build-windows --sign) the uninstaller is signed as it is
; written into the setup program; the setup program itself is signed after makensis.
!ifdef SIGN_COMMAND
!uninstfinalize '"${SIGN_COMMAND}" "%1"' = 0
!endif

; 64-bit like the program it installs (which needs 64-bit Windows anyway).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Pavora"
!define MAKER "Dentra"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pavora"
; A running agent holds this lock beside its settings file; the file cannot be removed while it runs.
!define LOCK_FILE "Pavora.INI.lock"
!define SILENT_WAIT_SECONDS 10

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An upgrade goes where the previous version was installed.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${MAKER}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${MAKER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_LANGDLL_REGISTRY_ROOT HKCU
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"

; Texts of the pages: our own wherever the framework's stock Turkish is misspelt ("programlari", "şeçiniz",
; "istediginiz", "Litfen", "bilgisayariniza" after a double blank, "Tamamlandır"); English as its stock.
!define MUI_WELCOMEPAGE_TEXT "$(PageWelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!define MUI_PAGE_HEADER_TEXT "$(PageDirectoryTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(PageDirectorySubtitle)"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_SUBTEXT "$(PageComponentsSubtitle)"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
; Started from the installation folder, as the Start-menu shortcut starts it.
!define MUI_FINISHPAGE_RUN "$INSTDIR\Pavora.exe"
!define MUI_FINISHPAGE_TEXT "$(PageFinishText)"
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_HEADER_SUBTEXT "$(PageUnConfirmSubtitle)"
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_SUBTEXT "$(PageUnInstallingSubtitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$(PageUnFinishedTitle)"
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used where Windows speaks neither.
!insertmacro MUI_LANGUAGE "Turkish"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString PageWelcomeText ${LANG_TURKISH} "Bu sihirbaz, $(^NameDA) kurulumunda size yol gösterecek.$\r$\n$\r$\nKuruluma başlamadan önce çalışan diğer programları kapatmanızı öneririz; böylece bazı sistem dosyaları bilgisayarınızı yeniden başlatmadan güncellenebilir.$\r$\n$\r$\n$_CLICK"
LangString PageWelcomeText ${LANG_ENGLISH} "This wizard will guide you through the installation of $(^NameDA).$\r$\n$\r$\nIt is recommended that you close all other applications before starting Setup. This will make it possible to update relevant system files without having to reboot your computer.$\r$\n$\r$\n$_CLICK"
LangString PageDirectoryTitle ${LANG_TURKISH} "Hedef Dizin Seçimi"
LangString PageDirectoryTitle ${LANG_ENGLISH} "Choose Install Location"
LangString PageDirectorySubtitle ${LANG_TURKISH} "$(^NameDA) programının kurulacağı dizini seçin."
LangString PageDirectorySubtitle ${LANG_ENGLISH} "Choose the folder in which to install $(^NameDA)."
LangString PageComponentsSubtitle ${LANG_TURKISH} "$(^NameDA) için kurmak istediğiniz bileşenleri seçin."
LangString PageComponentsSubtitle ${LANG_ENGLISH} "Choose which features of $(^NameDA) you want to install."
LangString PageFinishText ${LANG_TURKISH} "$(^NameDA) bilgisayarınıza kuruldu.$\r$\n$\r$\nKurulumu sonlandırmak için 'Bitir' düğmesine basın."
LangString PageFinishText ${LANG_ENGLISH} "$(^NameDA) has been installed on your computer.$\r$\n$\r$\nClick Finish to close Setup."
LangString PageUnConfirmSubtitle ${LANG_TURKISH} "$(^NameDA) programını bilgisayarınızdan kaldırın."
LangString PageUnConfirmSubtitle ${LANG_ENGLISH} "Remove $(^NameDA) from your computer."
LangString PageUnInstallingSubtitle ${LANG_TURKISH} "Lütfen $(^NameDA) kaldırılırken bekleyin."
LangString PageUnInstallingSubtitle ${LANG_ENGLISH} "Please wait while $(^NameDA) is being uninstalled."
LangString PageUnFinishedTitle ${LANG_TURKISH} "Kaldırma Tamamlandı"
LangString PageUnFinishedTitle ${LANG_ENGLISH} "Uninstallation Complete"

LangString SecProgramName ${LANG_TURKISH} "Pavora (gerekli)"
LangString SecProgramName ${LANG_ENGLISH} "Pavora (required)"
; The description box of the components page holds two lines: the descriptions fit in them.
LangString SecProgramDesc ${LANG_TURKISH} "Program ve Başlat menüsü kısayolu. Var olan ayarlar, günlükler ve dışa aktarılanlar korunur."
LangString SecProgramDesc ${LANG_ENGLISH} "The program and its Start menu shortcut. Existing settings, logs and exports are kept."
LangString SecAutostartName ${LANG_TURKISH} "Windows ile birlikte başlat"
LangString SecAutostartName ${LANG_ENGLISH} "Start with Windows"
LangString SecAutostartDesc ${LANG_TURKISH} "Oturum açıldığında Pavora kendiliğinden başlar (Başlangıç klasöründe bir kısayol)."
LangString SecAutostartDesc ${LANG_ENGLISH} "Pavora starts by itself when you sign in (a shortcut in the Startup folder)."
; The buttons of the system's boxes speak Windows' language, not the setup's: the texts name none.
LangString Running ${LANG_TURKISH} "Pavora bu klasörden çalışıyor:$\r$\n$INSTDIR$\r$\n$\r$\nLütfen Pavora'yı kapatın (Pavora penceresinde ya da simge tepsisindeki menüde Çıkış) ve yeniden deneyin."
LangString Running ${LANG_ENGLISH} "Pavora is running from this folder:$\r$\n$INSTDIR$\r$\n$\r$\nPlease close Pavora (Çıkış in the Pavora window or in its tray icon's menu) and try again."
LangString RunningSilent ${LANG_TURKISH} "Pavora bu klasörden çalışıyor; kurulum yapılmadı: $INSTDIR"
LangString RunningSilent ${LANG_ENGLISH} "Pavora is running from this folder; nothing was changed: $INSTDIR"
LangString AskRemoveUserFiles ${LANG_TURKISH} "Ayarlar (Pavora.INI), günlükler (Log klasörü) ve dışa aktarılan dosyalar (URUN.XML, URUN.JSON) da silinsin mi?$\r$\n$\r$\nSilinmezlerse bu dosyalar $INSTDIR klasöründe kalır."
LangString AskRemoveUserFiles ${LANG_ENGLISH} "Remove the settings (Pavora.INI), the logs (Log folder) and the exported files (URUN.XML, URUN.JSON) too?$\r$\n$\r$\nIf they are not removed, these files stay in $INSTDIR."

; The agent of this folder runs while its lock file cannot be removed (a lock left by a dead process
; can, and is: the agent would take it over anyway) or while Pavora.exe cannot be opened for writing
; (Windows keeps a running program's file from being written). Leaves 1 or 0 on the stack.
!macro AGENT_RUNNING_FUNCTION prefix
Function ${prefix}AgentRunning
    Push $0
    ${If} ${FileExists} "$INSTDIR\${LOCK_FILE}"
        Delete "$INSTDIR\${LOCK_FILE}"
        ${If} ${FileExists} "$INSTDIR\${LOCK_FILE}"
            StrCpy $0 1
            Exch $0
            Return
        ${EndIf}
    ${EndIf}
    StrCpy $0 0
    ${If} ${FileExists} "$INSTDIR\Pavora.exe"
        ClearErrors
        FileOpen $0 "$INSTDIR\Pavora.exe" a
        ${If} ${Errors}
            StrCpy $0 1
        ${Else}
            FileClose $0
            StrCpy $0 0
        ${EndIf}
    ${EndIf}
    Exch $0
FunctionEnd

; Until the agent of this folder has ended: the user is asked to close it (Cancel ends the setup); a
; silent run waits a few seconds and then ends with exit code 2, changing nothing.
Function ${prefix}WaitForAgent
    Push $0
    Push $1
    StrCpy $1 0
    ${Do}
        Call ${prefix}AgentRunning
        Pop $0
        ${IfThen} $0 == 0 ${|} ${Break} ${|}
        ${If} ${Silent}
            ${If} $1 >= ${SILENT_WAIT_SECONDS}
                DetailPrint "$(RunningSilent)"
                SetErrorLevel 2
                Quit
            ${EndIf}
            Sleep 1000
            IntOp $1 $1 + 1
        ${Else}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" IDRETRY retry
            SetErrorLevel 2
            Quit
            retry:
        ${EndIf}
    ${Loop}
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro AGENT_RUNNING_FUNCTION ""
!insertmacro AGENT_RUNNING_FUNCTION "un."

; /LANG=<id> on the command line, else the language question (remembered for the uninstaller).
!macro LANGUAGE_FROM_COMMAND_LINE
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/LANG=" $1
    ${If} ${Errors}
        !insertmacro MUI_LANGDLL_DISPLAY
    ${Else}
        StrCpy $LANGUAGE $1
    ${EndIf}
!macroend

Function DirectoryLeave
    Call WaitForAgent
FunctionEnd

Section "$(SecProgramName)" SecProgram
    SectionIn RO
    Call WaitForAgent
    SetOutPath "$INSTDIR"
    ; Program files are replaced; the settings, the logs and the exports are the user's.
    File /r /x Pavora.INI "${DIST}\*.*"
    ; A new installation starts from the built-in defaults; an existing settings file stays as it is.
    SetOverwrite off
    File "${DIST}\Pavora.INI"
    SetOverwrite on
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The working folder of the shortcuts is $OUTPATH: the installation folder, where exports land.
    SetOutPath "$INSTDIR"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Pavora.exe" "" "$INSTDIR\Pavora.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Pavora.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "$(SecAutostartName)" SecAutostart
    SetOutPath "$INSTDIR"
    CreateShortCut "$SMSTARTUP\${PRODUCT}.lnk" "$INSTDIR\Pavora.exe" "" "$INSTDIR\Pavora.exe" 0
SectionEnd

; An upgrade without the autostart component ticked: no Startup shortcut left from before.
Section "-Autostart off"
    ${IfNot} ${SectionIsSelected} ${SecAutostart}
        Delete "$SMSTARTUP\${PRODUCT}.lnk"
    ${EndIf}
    ; The size "Apps & features" shows, in KB: the program files, without the user's.
    SectionGetSize ${SecProgram} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; After the sections, whose numbers it needs.
Function .onInit
    !insertmacro LANGUAGE_FROM_COMMAND_LINE
    ; /NOAUTOSTART: the autostart component unticked, for silent installations without it.
    ClearErrors
    ${GetOptions} $0 "/NOAUTOSTART" $1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SecAutostart}
    ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(SecProgramDesc)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "$(SecAutostartDesc)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/LANG=" $1
    ${If} ${Errors}
        !insertmacro MUI_UNGETLANGUAGE
    ${Else}
        StrCpy $LANGUAGE $1
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Call un.WaitForAgent
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$SMSTARTUP\${PRODUCT}.lnk"
    !include "${UNINSTALL_FILES}"
    Delete "$INSTDIR\uninstall.exe"
    ; Left by an agent that was killed, or a show request nobody took: not the user's data.
    Delete "$INSTDIR\${LOCK_FILE}"
    Delete "$INSTDIR\Pavora.INI.show"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(AskRemoveUserFiles)" /SD IDNO IDNO keep
        Delete "$INSTDIR\Pavora.INI"
        Delete "$INSTDIR\URUN.XML"
        Delete "$INSTDIR\URUN.JSON"
        RMDir /r "$INSTDIR\Log"
    keep:
    ; Only when nothing of the user's is left in it.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
