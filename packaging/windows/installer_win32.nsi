; The Windows setup program of Tolvek1s, built with makensis on Debian (scripts/build-windows):
;   makensis -DVERSION=1.0.0 -DEXE=tolvek1s.exe -DLICENSE=LICENSE.txt -DGUIDE=README-Windows.txt
;            -DICON=tolvek1s.ico -DOUTFILE=tolvek1s-1.0.0-setup.exe installer_win32.nsi
; It installs for all users into Program Files, creates C:\ConfigPorta.txt and C:\Peso.txt
; when they are missing and lets every local user write them, optionally writes the scale's
; port settings (the port line's fixed columns when they hold them, else the [port] section of
; C:\Tolvek1s.ini), and keeps a plain-text log of what it did in the program's folder.
; Silent use: setup.exe /S [/PORT=COM12 /BAUD=19200 /PARITY=n /DATABITS=8 /STOPBITS=1]
;             [/AUTOSTART=1|0] [/LIVE=1|0]; an option may be quoted whole ("/PORT=COM3"). An
;             invalid value ends it with exit code 2 before anything is installed, the reason
;             in install.log when an earlier install left its folder, else in
;             %TEMP%\Tolvek1s-setup.log (a refused first install leaves no folder behind).
; A Tolvek1s that runs is closed while its files are replaced and started again afterwards.

; Debian's 32-bit stubs do not run under a Wine without 32-bit support, and shop PCs are 64-bit.
; The port page (nsDialogs), the rights commands (nsExec) and the question whether the running
; window is minimised (System) use the amd64-unicode plug-ins that Debian's nsis-common ships;
; the rest is built-in instructions and headers.
Target amd64-unicode
Unicode true

!macro REQUIRE_DEFINE name
  !ifndef ${name}
    !error "makensis needs -D${name}=... (see the top of this script)"
  !endif
!macroend
!insertmacro REQUIRE_DEFINE VERSION
!insertmacro REQUIRE_DEFINE EXE
!insertmacro REQUIRE_DEFINE LICENSE
!insertmacro REQUIRE_DEFINE GUIDE
!insertmacro REQUIRE_DEFINE ICON
!insertmacro REQUIRE_DEFINE OUTFILE

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "nsDialogs.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvek1s"
!define PUBLISHER "The Tolvek1s developers"
; The programs that read the weight look for these two files in the root of drive C.
!define CONFIG_FILE "C:\ConfigPorta.txt"
!define WEIGHT_FILE "C:\Peso.txt"
; The program's settings file: its [port] section wins over the port line, key by key.
!define SETTINGS_FILE "C:\Tolvek1s.ini"
!define SETTINGS_COMMENT \
    "; Tolvek1s settings: they win over ConfigPorta.txt, the command line wins over them."
!define SETTINGS_SHORTCUT "Tolvek1s settings.lnk"
; The rates /BAUD= accepts, in bit/s.
!define MIN_RATE 110
!define MAX_RATE 4000000
!define MAIN_WINDOW_CLASS "TTolvek1s"
!define USERS_SID "*S-1-5-32-545"
!define EXIT_BAD_OPTION 2
; Where the devices' own keys are: a serial device's "Device Parameters" name its port.
!define DEVICE_TREE "SYSTEM\CurrentControlSet\Enum"
!define SERIAL_PORTS "HARDWARE\DEVICEMAP\SERIALCOMM"
; Where a refused first install says why: it leaves no folder of its own behind.
!define REFUSAL_LOG "$TEMP\Tolvek1s-setup.log"
; The publishing mode is kept in the uninstall entry: 1 live, 0 once a second.
!define LIVE_VALUE "PublishLive"
; A shortcut the shell opens to start the program again as the logged-on user, not elevated.
!define RESTART_SHORTCUT "Tolvek1s (restart).lnk"

Name "Tolvek1s"
Caption "Tolvek1s Setup"
UninstallCaption "Tolvek1s Uninstall"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tolvek1s"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
BrandingText "Tolvek1s ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tolvek1s"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Tolvek1s setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) ${PUBLISHER}"

Var Log                 ; handle of install.log while it is open
Var ConfigLine          ; the last line of C:\ConfigPorta.txt as it was before this run
Var NewSettings         ; 1 when a new port line is to be written
Var Port
Var Baud
Var Parity
Var DataBits
Var StopBits
Var Problem             ; why a port line is refused, empty when it is fine
Var PreviousInstall     ; 1 when an earlier Tolvek1s left its uninstall entry
Var ConfigComplete      ; 1 when $ConfigLine or C:\Tolvek1s.ini gives complete settings
Var PortNumber          ; n of a port named COMn, "" for another name
Var FitsColumns         ; 1 when the checked settings fit the port line's columns
Var SettingsInFile      ; 1 when C:\Tolvek1s.ini's [port] section gives the settings in force
Var CurrentSettings     ; the settings in force as the port page shows them
Var Options             ; the command line's options, unquoted, one space between them
Var Live                ; 1: publish each weight as it arrives (--live), 0: once a second
Var LiveArgument        ; "--live" or "": what the shortcuts add for $Live
Var WasRunning          ; 1 when this setup closed a running Tolvek1s
Var WasMinimised        ; 1 when that Tolvek1s's window was minimised

; The port page's controls.
Var KeepRadio
Var NewRadio
Var PortList
Var BaudList
Var ParityList
Var DataBitsList
Var StopBitsList
Var LiveRadio
Var ClassicRadio

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
; Each page names itself in the window's title ("Tolvek1s Setup: Scale port"), so that a
; helper reading the screen, or a test driving the setup by keyboard, knows where it is.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW TitleLicence
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW TitleOptions
!insertmacro MUI_PAGE_COMPONENTS
Page custom PortPage PortPageLeave
!define MUI_PAGE_CUSTOMFUNCTION_SHOW TitleInstalling
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro PAGE_TITLE function page
Function ${function}
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:Tolvek1s Setup: ${page}"
FunctionEnd
!macroend
!insertmacro PAGE_TITLE TitleLicence "Licence"
!insertmacro PAGE_TITLE TitleOptions "Options"
!insertmacro PAGE_TITLE TitleInstalling "Installing"

; ---------------------------------------------------------------------------------------------
; The log: one line per step, CR LF, appended to at each run.

Function OpenLog
  CreateDirectory "$INSTDIR"
  ClearErrors
  FileOpen $Log "$INSTDIR\install.log" a
  ${If} ${Errors}
    StrCpy $Log ""
    Return
  ${EndIf}
  FileSeek $Log 0 END
  FileWrite $Log "Tolvek1s ${VERSION} setup$\r$\n"
FunctionEnd

!macro LOG text
  Push `${text}`
  Call WriteLog
!macroend
!define LOG "!insertmacro LOG"

Function WriteLog
  Exch $R9
  ${If} $Log != ""
    FileWrite $Log "$R9$\r$\n"
  ${EndIf}
  DetailPrint $R9
  Pop $R9
FunctionEnd

; ---------------------------------------------------------------------------------------------
; The port line: "mode:" + port (columns 6-9) + "," + rate (11-14) + "," + parity (16) + ","
; + data bits (18) + "," + stop bits (20), as the program reads it.

; Lower-case letters of an ASCII text: Push text, Call, Pop result.
Function LowerCase
  Exch $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  StrCpy $R1 ""
  StrCpy $R2 0
  ${Do}
    StrCpy $R3 $R0 1 $R2
    ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
    ; StrCmp ignores letter case, so "A" matches "a": take the lower-case one from the list.
    StrCpy $R4 0
    ${Do}
      StrCpy $R5 "abcdefghijklmnopqrstuvwxyz" 1 $R4
      ${IfThen} $R5 == "" ${|} ${ExitDo} ${|}
      ${If} $R5 == $R3
        StrCpy $R3 $R5
        ${ExitDo}
      ${EndIf}
      IntOp $R4 $R4 + 1
    ${Loop}
    StrCpy $R1 "$R1$R3"
    IntOp $R2 $R2 + 1
  ${Loop}
  StrCpy $R0 $R1
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

; 1 when every character of the text is one of the given characters (ASCII letters in either
; case), else 0: Push text, Push characters, Call, Pop.
Function IsMadeOf
  Exch $R1  ; the characters
  Exch
  Exch $R0  ; the text
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  StrCpy $R2 0
  ${Do}
    StrCpy $R3 $R0 1 $R2
    ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
    StrCpy $R4 0
    ${Do}
      StrCpy $R5 $R1 1 $R4
      ${IfThen} $R5 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $R5 == $R3 ${|} ${ExitDo} ${|}
      IntOp $R4 $R4 + 1
    ${Loop}
    ${If} $R5 == ""
      StrCpy $R0 0
      Goto done
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
  StrCpy $R0 1
  done:
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Exch $R0  ; the result goes under the caller's $R1
  Exch
  Pop $R1
FunctionEnd

; 1 when the text is a whole number in plain decimal, 1 to 7 digits without a leading zero,
; else 0 (IntOp would read a leading zero as octal): Push text, Call, Pop.
Function IsWholeNumber
  Exch $R0
  Push $R1
  StrLen $R1 $R0
  ${If} $R1 < 1
  ${OrIf} $R1 > 7
    StrCpy $R0 0
  ${Else}
    StrCpy $R1 $R0 1
    ${If} $R1 == "0"
      StrCpy $R0 0
    ${Else}
      Push $R0
      Push "0123456789"
      Call IsMadeOf
      Pop $R0
    ${EndIf}
  ${EndIf}
  Pop $R1
  Exch $R0
FunctionEnd

; n of a port named COMn (any letter case), n from 1 to 255; "" for any other name: Push name,
; Call, Pop.
Function ComPortNumber
  Exch $R0
  Push $R1
  StrCpy $R1 $R0 3
  StrCpy $R0 $R0 "" 3
  ${If} $R1 != "com"
    StrCpy $R0 ""
  ${Else}
    Push $R0
    Call IsWholeNumber
    Pop $R1
    ${If} $R1 == 0
    ${OrIf} $R0 > 255
      StrCpy $R0 ""
    ${EndIf}
  ${EndIf}
  Pop $R1
  Exch $R0
FunctionEnd

; Checks $Port $Baud $Parity $DataBits $StopBits, writes port and parity in lower case (a parity
; given as a word by its initial), sets $PortNumber, sets $FitsColumns to 1 when the port line's
; columns hold the settings (COM1 to COM9, a rate from 1200 to 9600, one or two stop bits), and
; sets $Problem to the reason when one of them cannot be used ("" when all are fine). A port is
; COM1 to COM255: the program opens COM10 and above from C:\Tolvek1s.ini's [port] device.
Function CheckSettings
  Push $R0
  Push $R2
  StrCpy $Problem ""
  Push $Port
  Call ComPortNumber
  Pop $PortNumber
  StrLen $R0 $Port
  Push $Baud
  Call IsWholeNumber
  Pop $R2
  ${Select} $Parity
    ${Case} none
      StrCpy $Parity n
    ${Case} odd
      StrCpy $Parity o
    ${Case} even
      StrCpy $Parity e
    ${Case} mark
      StrCpy $Parity m
    ${Case} space
      StrCpy $Parity s
  ${EndSelect}
  ${If} $Port == ""
    StrCpy $Problem "no port is named (/PORT=COM1 to COM255)"
  ${ElseIf} $PortNumber == ""
    StrCpy $Problem "the port name $Port is not COM1 to COM255"
  ${ElseIf} $R2 == 0
  ${OrIf} $Baud < ${MIN_RATE}
  ${OrIf} $Baud > ${MAX_RATE}
    StrCpy $Problem "the rate $Baud is not a whole number from ${MIN_RATE} to ${MAX_RATE}"
  ${ElseIf} $Parity != n
  ${AndIf} $Parity != o
  ${AndIf} $Parity != e
  ${AndIf} $Parity != m
  ${AndIf} $Parity != s
    StrCpy $Problem "the parity $Parity is not n, o, e, m or s"
  ${ElseIf} $DataBits != 5
  ${AndIf} $DataBits != 6
  ${AndIf} $DataBits != 7
  ${AndIf} $DataBits != 8
    StrCpy $Problem "the data bits $DataBits are not 5, 6, 7 or 8"
  ${ElseIf} $StopBits != 1
  ${AndIf} $StopBits != 1.5
  ${AndIf} $StopBits != 2
    StrCpy $Problem "the stop bits $StopBits are not 1, 1.5 or 2"
  ${EndIf}
  StrCpy $FitsColumns 0
  ${If} $Problem == ""
    Push $Port
    Call LowerCase
    Pop $Port
    Push $Parity
    Call LowerCase
    Pop $Parity
    ${If} $R0 == 4
    ${AndIf} $StopBits != 1.5
      ${Select} $Baud
        ${Case4} 1200 2400 4800 9600
          StrCpy $FitsColumns 1
      ${EndSelect}
    ${EndIf}
  ${EndIf}
  Pop $R2
  Pop $R0
FunctionEnd

; $ConfigLine: the last line of C:\ConfigPorta.txt without its line end ("" when none).
Function ReadConfigLine
  StrCpy $ConfigLine ""
  ClearErrors
  FileOpen $R0 "${CONFIG_FILE}" r
  ${If} ${Errors}
    Return
  ${EndIf}
  ${Do}
    ClearErrors
    FileRead $R0 $R1
    ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
    StrCpy $ConfigLine $R1
  ${Loop}
  FileClose $R0
  ${Do}
    StrCpy $R1 $ConfigLine 1 -1
    ${If} $R1 != "$\r"
    ${AndIf} $R1 != "$\n"
      ${ExitDo}
    ${EndIf}
    StrCpy $ConfigLine $ConfigLine -1
  ${Loop}
FunctionEnd

; The settings start as the current line's when it is a complete one, else as 9600 n 8 1 on
; no port. Sets $R0 to 1 when the current line is complete.
Function SettingsFromConfigLine
  StrCpy $Port $ConfigLine 4 5
  StrCpy $Baud $ConfigLine 4 10
  StrCpy $Parity $ConfigLine 1 15
  StrCpy $DataBits $ConfigLine 1 17
  StrCpy $StopBits $ConfigLine 1 19
  Call CheckSettings
  ${If} $Problem == ""
  ${AndIf} $FitsColumns == 1
    StrCpy $R0 1
  ${Else}
    StrCpy $R0 0
    StrCpy $Port ""
    StrCpy $Baud 9600
    StrCpy $Parity n
    StrCpy $DataBits 8
    StrCpy $StopBits 1
  ${EndIf}
FunctionEnd

; A key of C:\Tolvek1s.ini's [port] section (any letter case, "key = value" or "key=value", as
; the program reads them) into var when it has a value, and $R8 set to 1 then.
!macro SETTING_FROM_FILE key var
  ClearErrors
  ReadINIStr $R9 "${SETTINGS_FILE}" port ${key}
  ${IfNot} ${Errors}
  ${AndIf} $R9 != ""
    StrCpy ${var} $R9
    StrCpy $R8 1
  ${EndIf}
!macroend

; The keys C:\Tolvek1s.ini's [port] section gives win over the line's settings, one by one, as
; they win when the program reads both. Sets $SettingsInFile to 1 when it gives any and, with
; the line's others, they are all sound; otherwise the line's settings stand.
Function SettingsFromSettingsFile
  StrCpy $SettingsInFile 0
  ${IfNot} ${FileExists} "${SETTINGS_FILE}"
    Return
  ${EndIf}
  Push $Port
  Push $Baud
  Push $Parity
  Push $DataBits
  Push $StopBits
  StrCpy $R8 0
  !insertmacro SETTING_FROM_FILE device $Port
  !insertmacro SETTING_FROM_FILE rate $Baud
  !insertmacro SETTING_FROM_FILE parity $Parity
  !insertmacro SETTING_FROM_FILE data-bits $DataBits
  !insertmacro SETTING_FROM_FILE stop-bits $StopBits
  ${If} $R8 == 1
    Call CheckSettings
  ${EndIf}
  ${If} $R8 == 1
  ${AndIf} $Problem == ""
    StrCpy $SettingsInFile 1
    ${For} $R8 1 5
      Pop $R9
    ${Next}
  ${Else}
    Pop $StopBits
    Pop $DataBits
    Pop $Parity
    Pop $Baud
    Pop $Port
  ${EndIf}
FunctionEnd

; The parity as the settings file writes it, from its letter: Push letter, Call, Pop word.
Function ParityWord
  Exch $R0
  ${Select} $R0
    ${Case} o
      StrCpy $R0 Odd
    ${Case} e
      StrCpy $R0 Even
    ${Case} m
      StrCpy $R0 Mark
    ${Case} s
      StrCpy $R0 Space
    ${CaseElse}
      StrCpy $R0 None
  ${EndSelect}
  Exch $R0
FunctionEnd

; $R0: the port as the settings file names it (COMn in capitals), $R1: the parity's word.
Function SettingsFileValues
  ${If} $PortNumber != ""
    StrCpy $R0 "COM$PortNumber"
  ${Else}
    StrCpy $R0 $Port
  ${EndIf}
  Push $Parity
  Call ParityWord
  Pop $R1
FunctionEnd

; $CurrentSettings: the settings in force, for the port page.
Function DescribeCurrentSettings
  ${If} $SettingsInFile == 1
    Call SettingsFileValues
    StrCpy $CurrentSettings \
        "now: $R0, $Baud, $R1, $DataBits, $StopBits from ${SETTINGS_FILE}"
  ${ElseIf} $ConfigLine == ""
    StrCpy $CurrentSettings "${CONFIG_FILE} names no port yet"
  ${Else}
    StrCpy $CurrentSettings "now: $ConfigLine"
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------------------------
; Options: /PORT= /BAUD= /PARITY= /DATABITS= /STOPBITS= ask for new port settings (fields not
; given keep the current settings', or 9600 n 8 1); /AUTOSTART=1 or 0 adds or removes the
; Startup shortcut (not given: as it is, or added by an interactive first install); /LIVE=1 or 0
; chooses how the weight is published (not given: as the last install chose, or live).

; $Options: the command line's options with the quotes taken away and one space between them,
; so that "/PORT=COM3" (a .bat quotes options whole) reads as /PORT=COM3. A quote starts or
; ends a quoted part anywhere, as Windows' own command-line rules have it; blanks outside
; quotes end an option. Sets $R0 to 1 when one option is exactly /S (NSIS sees /S only bare).
Function ReadOptions
  Push $R1  ; the command line's parameters
  Push $R2  ; where the next character is
  Push $R3  ; that character
  Push $R4  ; the option being read
  Push $R5  ; 1 inside quotes
  Push $R6  ; 1 at the end of an option
  ${GetParameters} $R1
  StrCpy $Options ""
  StrCpy $R0 0
  StrCpy $R2 0
  StrCpy $R4 ""
  StrCpy $R5 0
  ${Do}
    StrCpy $R3 $R1 1 $R2
    IntOp $R2 $R2 + 1
    StrCpy $R6 0
    ${If} $R3 == ""
      StrCpy $R6 1
    ${ElseIf} $R3 == '"'
      IntOp $R5 1 - $R5
    ${ElseIf} $R5 == 1
      StrCpy $R4 "$R4$R3"
    ${ElseIf} $R3 == " "
    ${OrIf} $R3 == "$\t"
      StrCpy $R6 1
    ${Else}
      StrCpy $R4 "$R4$R3"
    ${EndIf}
    ${If} $R6 == 1
    ${AndIf} $R4 != ""
      ${IfThen} $Options != "" ${|} StrCpy $Options "$Options " ${|}
      StrCpy $Options "$Options$R4"
      ${If} $R4 S== "/S"
        StrCpy $R0 1
      ${EndIf}
      StrCpy $R4 ""
    ${EndIf}
  ${LoopUntil} $R3 == ""
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

; The value of /NAME= in $Options into var, and $NewSettings set to 1, when it is given.
!macro OPTION name var
  ClearErrors
  ${GetOptions} $Options "/${name}=" $R9
  ${IfNot} ${Errors}
    StrCpy ${var} $R9
    StrCpy $NewSettings 1
  ${EndIf}
!macroend

; Ends the setup with exit code 2: a box says why, or in silent use the log does. The log is
; the install folder's when an earlier install left it; a first install creates no folder for
; it and says why in the temporary folder instead.
Function Refuse
  Exch $R0
  ${If} ${Silent}
    ${If} ${FileExists} "$INSTDIR\*.*"
      Call OpenLog
    ${Else}
      ClearErrors
      FileOpen $Log "${REFUSAL_LOG}" a
      ${If} ${Errors}
        StrCpy $Log ""
      ${Else}
        FileSeek $Log 0 END
        FileWrite $Log "Tolvek1s ${VERSION} setup$\r$\n"
      ${EndIf}
    ${EndIf}
    ${LOG} "refused: $R0"
    ${IfThen} $Log != "" ${|} FileClose $Log ${|}
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "Tolvek1s setup: $R0." /SD IDOK
  ${EndIf}
  SetErrorLevel ${EXIT_BAD_OPTION}
  Quit
FunctionEnd

; var: the arguments with the publishing mode's before them (--live, or nothing).
!macro WITH_LIVE var arguments
  Push `${arguments}`
  Call WithLive
  Pop ${var}
!macroend
Function WithLive
  Exch $R0
  ${If} $LiveArgument == ""
  ${ElseIf} $R0 == ""
    StrCpy $R0 $LiveArgument
  ${Else}
    StrCpy $R0 "$LiveArgument $R0"
  ${EndIf}
  Exch $R0
FunctionEnd

; var: the program with its arguments, for the log ("tolvek1s.exe --live").
!macro COMMAND_TEXT var arguments
  ${If} ${arguments} == ""
    StrCpy ${var} "tolvek1s.exe"
  ${Else}
    StrCpy ${var} "tolvek1s.exe ${arguments}"
  ${EndIf}
!macroend

; $Live and $LiveArgument from a value: 1 live, 0 once a second, anything else the default (1).
Function SetLive
  Exch $R0
  ${If} $R0 == 0
    StrCpy $Live 0
    StrCpy $LiveArgument ""
  ${Else}
    StrCpy $Live 1
    StrCpy $LiveArgument "--live"
  ${EndIf}
  Pop $R0
FunctionEnd


; ---------------------------------------------------------------------------------------------
; The port page: leave the line as it is, or choose the port and line settings from lists; and
; how the weight is published. Each function keeps the registers it uses but those it answers
; in, so that no caller's loop counter changes under it.

; The friendly name Windows gives the device behind a port ("USB Serial Port (COM3)"): the
; device tree's instance whose "Device Parameters" name the port. "" when none does. At most
; MAX_DEVICE_KEYS keys are looked at, so that no tree holds the page up. Push port, Call, Pop.
!define MAX_DEVICE_KEYS 20000
Function FriendlyPortName
  Exch $R0  ; the port, then its name
  Push $R1  ; which bus
  Push $R2  ; the bus
  Push $R3  ; which device
  Push $R4  ; the device
  Push $R5  ; which instance
  Push $R6  ; the instance
  Push $R7  ; keys looked at
  Push $R8  ; a value read
  StrCpy $R7 0
  StrCpy $R1 0
  ${Do}
    EnumRegKey $R2 HKLM "${DEVICE_TREE}" $R1
    ${IfThen} $R2 == "" ${|} ${ExitDo} ${|}
    IntOp $R1 $R1 + 1
    StrCpy $R3 0
    ${Do}
      EnumRegKey $R4 HKLM "${DEVICE_TREE}\$R2" $R3
      ${IfThen} $R4 == "" ${|} ${ExitDo} ${|}
      IntOp $R3 $R3 + 1
      StrCpy $R5 0
      ${Do}
        EnumRegKey $R6 HKLM "${DEVICE_TREE}\$R2\$R4" $R5
        ${IfThen} $R6 == "" ${|} ${ExitDo} ${|}
        IntOp $R5 $R5 + 1
        IntOp $R7 $R7 + 1
        ${IfThen} $R7 > ${MAX_DEVICE_KEYS} ${|} Goto none ${|}
        ReadRegStr $R8 HKLM "${DEVICE_TREE}\$R2\$R4\$R6\Device Parameters" "PortName"
        ${If} $R8 == $R0
          ReadRegStr $R8 HKLM "${DEVICE_TREE}\$R2\$R4\$R6" "FriendlyName"
          ${If} $R8 != ""
            StrCpy $R0 $R8
            Goto found
          ${EndIf}
        ${EndIf}
      ${Loop}
    ${Loop}
  ${Loop}
  none:
  StrCpy $R0 ""
  found:
  Pop $R8
  Pop $R7
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

; The port list's text for a port: its device's friendly name, which ends in "(COMn)" (the port
; is added so when it does not), or the port's name alone. Push port, Call, Pop text.
Function PortItemText
  Exch $R0  ; the port, then the text
  Push $R1  ; the friendly name
  Push $R2  ; its end
  Push $R0
  Call FriendlyPortName
  Pop $R1
  ${If} $R1 != ""
    StrLen $R2 "($R0)"
    StrCpy $R2 $R1 "" -$R2
    ${If} $R2 == "($R0)"
      StrCpy $R0 $R1
    ${Else}
      StrCpy $R0 "$R1 ($R0)"
    ${EndIf}
  ${EndIf}
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

; The port a text of the port box names: the last "(...)" of a listed "USB Serial Port (COM3)",
; else the text as typed. Push text, Call, Pop port.
Function PortOfItemText
  Exch $R0  ; the text, then the port
  Push $R1  ; where the "(" is looked for
  Push $R2  ; a character
  StrCpy $R2 $R0 1 -1
  ${If} $R2 == ")"
    StrLen $R1 $R0
    ${Do}
      IntOp $R1 $R1 - 1
      ${IfThen} $R1 < 0 ${|} ${ExitDo} ${|}
      StrCpy $R2 $R0 1 $R1
      ${If} $R2 == "("
        IntOp $R1 $R1 + 1
        StrCpy $R0 $R0 "" $R1
        StrCpy $R0 $R0 -1
        ${ExitDo}
      ${EndIf}
    ${Loop}
  ${EndIf}
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

; 1 when Windows reports the port now, else 0. Push port, Call, Pop.
Function IsReported
  Exch $R0  ; the port, then the answer
  Push $R1  ; which value
  Push $R2  ; the value's name
  Push $R3  ; the port it names
  StrCpy $R1 0
  ${Do}
    EnumRegValue $R2 HKLM "${SERIAL_PORTS}" $R1
    ${If} $R2 == ""
      StrCpy $R0 0
      ${ExitDo}
    ${EndIf}
    IntOp $R1 $R1 + 1
    ReadRegStr $R3 HKLM "${SERIAL_PORTS}" $R2
    ${If} $R3 == $R0
      StrCpy $R0 1
      ${ExitDo}
    ${EndIf}
  ${Loop}
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

; The port list's item that is exactly the text, added at the end when it is missing. Push
; text, Call, Pop its index.
Function AddPortItem
  Exch $R0  ; the text, then its index
  Push $R1  ; the index
  SendMessage $PortList ${CB_FINDSTRINGEXACT} -1 "STR:$R0" $R1
  ${If} $R1 == ${CB_ERR}
    SendMessage $PortList ${CB_ADDSTRING} 0 "STR:$R0" $R1
  ${EndIf}
  StrCpy $R0 $R1
  Pop $R1
  Exch $R0
FunctionEnd

; Fills the port list: the COM ports Windows reports now, in its order and named as Device
; Manager names them, then the rest of COM1 to COM9; each port once. Sets $R0 to the index of
; the item of $Port (any letter case, the whole name), -1 when none is.
Function ListPorts
  Push $R1  ; which value, then which port
  Push $R2  ; the value's name, then whether a port is reported
  Push $R3  ; the port
  Push $R4  ; its item's index
  StrCpy $R0 -1
  StrCpy $R1 0
  ${Do}
    EnumRegValue $R2 HKLM "${SERIAL_PORTS}" $R1
    ${IfThen} $R2 == "" ${|} ${ExitDo} ${|}
    IntOp $R1 $R1 + 1
    ReadRegStr $R3 HKLM "${SERIAL_PORTS}" $R2
    ; Only COM1 to COM255 can be chosen: no other name is listed.
    Push $R3
    Call ComPortNumber
    Pop $R4
    ${IfThen} $R4 == "" ${|} ${Continue} ${|}
    Push $R3
    Call PortItemText
    Call AddPortItem
    Pop $R4
    ${IfThen} $R3 == $Port ${|} StrCpy $R0 $R4 ${|}
  ${Loop}
  ${For} $R1 1 9
    Push COM$R1
    Call IsReported
    Pop $R2
    ${If} $R2 == 0
      Push COM$R1
      Call AddPortItem
      Pop $R4
      ${IfThen} COM$R1 == $Port ${|} StrCpy $R0 $R4 ${|}
    ${EndIf}
  ${Next}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

Function EnableSettings
  Exch $R0  ; the radio button clicked (unused: the state is read back)
  ${NSD_GetState} $NewRadio $R0
  ${If} $R0 == ${BST_CHECKED}
    StrCpy $R0 1
  ${Else}
    StrCpy $R0 0
  ${EndIf}
  EnableWindow $PortList $R0
  EnableWindow $BaudList $R0
  EnableWindow $ParityList $R0
  EnableWindow $DataBitsList $R0
  EnableWindow $StopBitsList $R0
  Pop $R0
FunctionEnd

; A label and its list: a DropList offers only its items, a ComboBox also takes a typed name.
!macro SETTING_ROW left top width label kind list
  !define /math SETTING_LIST_LEFT ${left} + 44
  ${NSD_CreateLabel} ${left}u ${top}u 42u 10u "${label}"
  Pop $R0
  ${NSD_Create${kind}} ${SETTING_LIST_LEFT}u ${top}u ${width}u 80u ""
  Pop ${list}
  !undef SETTING_LIST_LEFT
!macroend

; Selects the item that is exactly the text, adding it when the list lacks it: Push list,
; Push text, Call.
Function SelectItem
  Exch $R1  ; the text
  Exch
  Exch $R0  ; the list
  Push $R2
  SendMessage $R0 ${CB_FINDSTRINGEXACT} -1 "STR:$R1" $R2
  ${If} $R2 == ${CB_ERR}
    SendMessage $R0 ${CB_ADDSTRING} 0 "STR:$R1" $R2
  ${EndIf}
  SendMessage $R0 ${CB_SETCURSEL} $R2 0
  Pop $R2
  Pop $R0
  Pop $R1
FunctionEnd

!macro SELECT_ITEM list text
  Push ${list}
  Push `${text}`
  Call SelectItem
!macroend

Function PortPage
  !insertmacro MUI_HEADER_TEXT "Scale port" \
      "The serial port the scale is connected to, as C:\ConfigPorta.txt names it (or \
      C:\Tolvek1s.ini, for COM10 and above and rates above 9600)."
  nsDialogs::Create 1018
  Pop $R0
  ${If} $R0 == error
    Abort
  ${EndIf}

  ; The ports Windows reports now, by name, for the text above the lists.
  StrCpy $R2 ""
  StrCpy $R1 0
  ${Do}
    EnumRegValue $R3 HKLM "${SERIAL_PORTS}" $R1
    ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
    ReadRegStr $R4 HKLM "${SERIAL_PORTS}" $R3
    ${If} $R4 != ""
      StrCpy $R2 "$R2 $R4"
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${Loop}
  ${If} $R2 == ""
    StrCpy $R2 " none"
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 24u "Device Manager, under Ports (COM && LPT), shows the scale's \
      adapter, for example $\"USB Serial Port (COM3)$\". Ports this PC reports now:$R2. \
      The scale's manual gives the other settings."
  Pop $R0

  ; Two groups of radio buttons: each starts a group, so that choosing in one leaves the other.
  ${NSD_CreateRadioButton} 0 25u 100% 11u \
      "&Leave the port settings as they are ($CurrentSettings)"
  Pop $KeepRadio
  ${NSD_AddStyle} $KeepRadio ${WS_GROUP}
  ${NSD_CreateRadioButton} 0 37u 100% 11u "&Use these settings:"
  Pop $NewRadio
  ${NSD_OnClick} $KeepRadio EnableSettings
  ${NSD_OnClick} $NewRadio EnableSettings

  !insertmacro SETTING_ROW 12 50 170 "&Port" ComboBox $PortList
  !insertmacro SETTING_ROW 12 64 60 "&Rate (bit/s)" DropList $BaudList
  !insertmacro SETTING_ROW 130 64 60 "P&arity" DropList $ParityList
  !insertmacro SETTING_ROW 12 78 60 "&Data bits" DropList $DataBitsList
  !insertmacro SETTING_ROW 130 78 60 "&Stop bits" DropList $StopBitsList

  ${NSD_CreateLabel} 0 95u 100% 10u "Publish the weight in C:\Peso.txt:"
  Pop $R0
  ${NSD_CreateRadioButton} 0 106u 100% 11u \
      "&Each weight as it arrives (right for scales that send continuously)"
  Pop $LiveRadio
  ${NSD_AddStyle} $LiveRadio ${WS_GROUP}
  ${NSD_CreateRadioButton} 0 118u 100% 11u "&Once a second (the classic mode)"
  Pop $ClassicRadio
  ${If} $Live == 1
    ${NSD_Check} $LiveRadio
  ${Else}
    ${NSD_Check} $ClassicRadio
  ${EndIf}

  ; A port that is not listed (an adapter unplugged now) is typed in.
  Call ListPorts
  ${If} $R0 != -1
    SendMessage $PortList ${CB_SETCURSEL} $R0 0
  ${ElseIf} $Port != ""
    ${NSD_SetText} $PortList $Port
  ${Else}
    SendMessage $PortList ${CB_SETCURSEL} 0 0
  ${EndIf}

  ; The port line's rates, then the settings file's; a rate set elsewhere joins them.
  ${NSD_CB_AddString} $BaudList "1200"
  ${NSD_CB_AddString} $BaudList "2400"
  ${NSD_CB_AddString} $BaudList "4800"
  ${NSD_CB_AddString} $BaudList "9600"
  ${NSD_CB_AddString} $BaudList "19200"
  ${NSD_CB_AddString} $BaudList "38400"
  ${NSD_CB_AddString} $BaudList "57600"
  ${NSD_CB_AddString} $BaudList "115200"
  !insertmacro SELECT_ITEM $BaudList $Baud

  ; Parity in words, in the order of the letters n o e m s.
  ${NSD_CB_AddString} $ParityList "n - none"
  ${NSD_CB_AddString} $ParityList "o - odd"
  ${NSD_CB_AddString} $ParityList "e - even"
  ${NSD_CB_AddString} $ParityList "m - mark"
  ${NSD_CB_AddString} $ParityList "s - space"
  ${NSD_CB_SelectString} $ParityList "$Parity - "

  ${For} $R1 5 8
    ${NSD_CB_AddString} $DataBitsList $R1
  ${Next}
  ${NSD_CB_SelectString} $DataBitsList $DataBits
  ${NSD_CB_AddString} $StopBitsList "1"
  ${NSD_CB_AddString} $StopBitsList "1.5"
  ${NSD_CB_AddString} $StopBitsList "2"
  !insertmacro SELECT_ITEM $StopBitsList $StopBits

  ; Options given on the command line, or no complete line yet: the new settings are chosen.
  ${If} $NewSettings == 1
  ${OrIf} $ConfigComplete == 0
    ${NSD_Check} $NewRadio
  ${Else}
    ${NSD_Check} $KeepRadio
  ${EndIf}
  Push $NewRadio
  Call EnableSettings
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:Tolvek1s Setup: Scale port"
  nsDialogs::Show
FunctionEnd

Function PortPageLeave
  ${NSD_GetState} $LiveRadio $R0
  ${If} $R0 == ${BST_CHECKED}
    Push 1
  ${Else}
    Push 0
  ${EndIf}
  Call SetLive
  ${NSD_GetState} $NewRadio $R0
  ${If} $R0 != ${BST_CHECKED}
    StrCpy $NewSettings 0
    Return
  ${EndIf}
  ${NSD_GetText} $PortList $R0
  Push $R0
  Call PortOfItemText
  Pop $Port
  ${NSD_GetText} $BaudList $Baud
  ${NSD_GetText} $ParityList $R0
  StrCpy $Parity $R0 1
  ${NSD_GetText} $DataBitsList $DataBits
  ${NSD_GetText} $StopBitsList $StopBits
  Call CheckSettings
  ${If} $Problem != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "This port cannot be used: $Problem."
    Abort
  ${EndIf}
  StrCpy $NewSettings 1
FunctionEnd

; ---------------------------------------------------------------------------------------------
; Installing.

!macro CLOSE_RUNNING_PROGRAM un
; Closes every running Tolvek1s (as closing its window does), so that its files can be replaced.
; The setup notes in $WasRunning and $WasMinimised that one ran, and whether its window was
; minimised, to start it again the same way once installed.
Function ${un}CloseRunningProgram
  Push $R0  ; windows closed
  Push $R1  ; the window
  StrCpy $R0 0
  ${Do}
    FindWindow $R1 "${MAIN_WINDOW_CLASS}" ""
    ${IfThen} $R1 == 0 ${|} ${ExitDo} ${|}
    ${If} $R0 == 0
      !if "${un}" == ""
        StrCpy $WasRunning 1
        System::Call "user32::IsIconic(p R1) i .s"
        Pop $WasMinimised
        ${IfThen} $WasMinimised != 0 ${|} StrCpy $WasMinimised 1 ${|}
        ${LOG} "closing the running Tolvek1s (it starts again once installed)"
      !else
        DetailPrint "Closing the running Tolvek1s"
      !endif
    ${EndIf}
    SendMessage $R1 ${WM_CLOSE} 0 0 /TIMEOUT=2000
    Sleep 100
    IntOp $R0 $R0 + 1
    ${IfThen} $R0 >= 100 ${|} ${ExitDo} ${|}
  ${Loop}
  ; The process ends a moment after its window.
  ${If} $R0 > 0
    Sleep 500
  ${EndIf}
  Pop $R1
  Pop $R0
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_PROGRAM ""
!insertmacro CLOSE_RUNNING_PROGRAM "un."

; Creates a data file holding CR LF (what the program's first start writes) when it is missing.
Function CreateDataFile
  Exch $R0
  ${If} ${FileExists} $R0
    ${LOG} "kept $R0"
  ${Else}
    ClearErrors
    FileOpen $R1 $R0 w
    ${If} ${Errors}
      ${LOG} "cannot create $R0"
      SetErrors
    ${Else}
      FileWrite $R1 "$\r$\n"
      FileClose $R1
      ${LOG} "created $R0 holding CR LF"
    ${EndIf}
  ${EndIf}
  Pop $R0
FunctionEnd

; Lets every local user (the Users group) modify the file, at medium integrity so that
; programs that are not elevated may write it (a file an elevated program creates in C:\ is
; otherwise labelled high integrity, which they may not write up to).
Function GrantUsers
  Exch $R0
  ${ForEach} $R1 0 1 + 1
    ${If} $R1 == 0
      StrCpy $R2 `"$SYSDIR\icacls.exe" "$R0" /grant ${USERS_SID}:M`
    ${Else}
      StrCpy $R2 `"$SYSDIR\icacls.exe" "$R0" /setintegritylevel M`
    ${EndIf}
    ; nsExec runs it without a console window; it leaves the exit code, or "error" when the
    ; program could not be started.
    nsExec::Exec $R2
    Pop $R3
    ${If} $R3 == "error"
      ${LOG} "$R2 -> could not be started"
    ${Else}
      ${LOG} "$R2 -> exit code $R3"
    ${EndIf}
  ${Next}
  Pop $R0
FunctionEnd

Function WriteConfigLine
  StrCpy $R0 "mode:$Port,$Baud,$Parity,$DataBits,$StopBits"
  ClearErrors
  FileOpen $R1 "${CONFIG_FILE}" w
  ${If} ${Errors}
    ${LOG} "cannot write ${CONFIG_FILE}"
    Return
  ${EndIf}
  FileWrite $R1 "$R0$\r$\n"
  FileClose $R1
  ${LOG} "configuration written: $R0"
FunctionEnd

; Settings the port line's columns cannot hold go to C:\Tolvek1s.ini's [port] section. A new
; file gets the comment line and the section as the program documents them; in an existing one
; Windows' own INI writer sets the five keys ("key=value") and keeps everything else.
Function WriteSettingsFile
  Call SettingsFileValues
  ${If} ${FileExists} "${SETTINGS_FILE}"
    ClearErrors
    WriteINIStr "${SETTINGS_FILE}" port device $R0
    WriteINIStr "${SETTINGS_FILE}" port rate $Baud
    WriteINIStr "${SETTINGS_FILE}" port parity $R1
    WriteINIStr "${SETTINGS_FILE}" port data-bits $DataBits
    WriteINIStr "${SETTINGS_FILE}" port stop-bits $StopBits
    FlushINI "${SETTINGS_FILE}"
  ${Else}
    ClearErrors
    FileOpen $R2 "${SETTINGS_FILE}" w
    ${IfNot} ${Errors}
      FileWrite $R2 "${SETTINGS_COMMENT}$\r$\n[port]$\r$\ndevice = $R0$\r$\nrate = $Baud$\r$\n"
      FileWrite $R2 "parity = $R1$\r$\ndata-bits = $DataBits$\r$\nstop-bits = $StopBits$\r$\n"
      FileClose $R2
    ${EndIf}
  ${EndIf}
  ${If} ${Errors}
    ${LOG} "cannot write ${SETTINGS_FILE}"
  ${Else}
    ${LOG} "settings written to ${SETTINGS_FILE}: [port] device = $R0, rate = $Baud, \
        parity = $R1, data-bits = $DataBits, stop-bits = $StopBits"
  ${EndIf}
FunctionEnd

; When the port line's columns hold the chosen settings, a [port] section of C:\Tolvek1s.ini
; would still win over them: the section goes, the rest of the file stays.
Function RemovePortSettings
  ${IfNot} ${FileExists} "${SETTINGS_FILE}"
    Return
  ${EndIf}
  StrCpy $R8 0
  !insertmacro SETTING_FROM_FILE device $R7
  !insertmacro SETTING_FROM_FILE rate $R7
  !insertmacro SETTING_FROM_FILE parity $R7
  !insertmacro SETTING_FROM_FILE data-bits $R7
  !insertmacro SETTING_FROM_FILE stop-bits $R7
  ${If} $R8 == 0
    ${LOG} "kept ${SETTINGS_FILE}: its [port] section names no port settings"
    Return
  ${EndIf}
  DeleteINISec "${SETTINGS_FILE}" port
  FlushINI "${SETTINGS_FILE}"
  ${LOG} "removed the [port] section of ${SETTINGS_FILE}: it would win over ${CONFIG_FILE}"
FunctionEnd

; Bytes of a file, added to $R5.
Function AddFileSize
  Exch $R0
  ClearErrors
  FileOpen $R1 $R0 r
  ${IfNot} ${Errors}
    FileSeek $R1 0 END $R2
    FileClose $R1
    IntOp $R5 $R5 + $R2
  ${EndIf}
  Pop $R0
FunctionEnd

!macro ADD_FILE_SIZE path
  Push `${path}`
  Call AddFileSize
!macroend

Section "Tolvek1s (the program)" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetRegView 64
  Call OpenLog
  ${LOG} "installing into $INSTDIR"
  Call CloseRunningProgram

  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=tolvek1s.exe" "${EXE}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=README-Windows.txt" "${GUIDE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${LOG} "installed tolvek1s.exe, LICENSE.txt, README-Windows.txt, uninstall.exe"

  ; The shortcuts carry the publishing mode; the settings one too, as it starts the program
  ; when none runs.
  ${If} $Live == 1
    ${LOG} "publishing each weight as it arrives (--live)"
  ${Else}
    ${LOG} "publishing once a second"
  ${EndIf}
  !insertmacro WITH_LIVE $R0 ""
  CreateShortcut "$SMPROGRAMS\Tolvek1s.lnk" "$INSTDIR\tolvek1s.exe" $R0 "$INSTDIR\tolvek1s.exe" 0
  !insertmacro COMMAND_TEXT $R1 $R0
  ${LOG} "Start menu shortcut $SMPROGRAMS\Tolvek1s.lnk: $R1"
  !insertmacro WITH_LIVE $R0 "--settings"
  CreateShortcut "$SMPROGRAMS\${SETTINGS_SHORTCUT}" "$INSTDIR\tolvek1s.exe" $R0 \
      "$INSTDIR\tolvek1s.exe" 0
  !insertmacro COMMAND_TEXT $R1 $R0
  ${LOG} "Start menu shortcut $SMPROGRAMS\${SETTINGS_SHORTCUT}: $R1"

  ; The data files: the port settings only when new ones were asked for, in the port line
  ; when its columns hold them, else in the settings file.
  ${If} $NewSettings == 1
  ${AndIf} $FitsColumns == 1
    Call WriteConfigLine
    Call RemovePortSettings
  ${Else}
    Push "${CONFIG_FILE}"
    Call CreateDataFile
    ${LOG} "configuration kept: $\"$ConfigLine$\""
    ${If} $NewSettings == 1
      Call WriteSettingsFile
    ${ElseIf} $SettingsInFile == 1
      ${LOG} "settings kept: $CurrentSettings"
    ${EndIf}
  ${EndIf}
  Push "${WEIGHT_FILE}"
  Call CreateDataFile
  Push "${CONFIG_FILE}"
  Call GrantUsers
  Push "${WEIGHT_FILE}"
  Call GrantUsers
  ; The program's settings dialog writes the settings file too, and a user may create no file
  ; in C:\: it is made here, holding only its comment line (no settings: as without it).
  ${IfNot} ${FileExists} "${SETTINGS_FILE}"
    ClearErrors
    FileOpen $R2 "${SETTINGS_FILE}" w
    ${IfNot} ${Errors}
      FileWrite $R2 "${SETTINGS_COMMENT}$\r$\n"
      FileClose $R2
      ${LOG} "created ${SETTINGS_FILE} for the settings dialog, with no settings"
    ${EndIf}
  ${EndIf}
  Push "${SETTINGS_FILE}"
  Call GrantUsers
SectionEnd

Section "Start Tolvek1s when I log on" SecAutoStart
  SetShellVarContext all
  ; Started minimised, out of the way: the shortcut says so and so does the option.
  !insertmacro WITH_LIVE $R0 "--minimized"
  CreateShortcut "$SMSTARTUP\Tolvek1s.lnk" "$INSTDIR\tolvek1s.exe" $R0 "$INSTDIR\tolvek1s.exe" 0 \
      SW_SHOWMINIMIZED
  !insertmacro COMMAND_TEXT $R1 $R0
  ${LOG} "Startup shortcut $SMSTARTUP\Tolvek1s.lnk: $R1"
SectionEnd

Section "-Finish"
  SetShellVarContext all
  SetRegView 64
  ${IfNot} ${SectionIsSelected} ${SecAutoStart}
  ${AndIf} ${FileExists} "$SMSTARTUP\Tolvek1s.lnk"
    Delete "$SMSTARTUP\Tolvek1s.lnk"
    ${LOG} "removed the Startup shortcut"
  ${EndIf}

  StrCpy $R5 0
  !insertmacro ADD_FILE_SIZE "$INSTDIR\tolvek1s.exe"
  !insertmacro ADD_FILE_SIZE "$INSTDIR\LICENSE.txt"
  !insertmacro ADD_FILE_SIZE "$INSTDIR\README-Windows.txt"
  !insertmacro ADD_FILE_SIZE "$INSTDIR\uninstall.exe"
  IntOp $R5 $R5 + 1023
  IntOp $R5 $R5 / 1024

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tolvek1s"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tolvek1s.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $R5
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${LIVE_VALUE}" $Live
  ${LOG} "uninstall entry HKLM\${UNINSTALL_KEY}, $R5 KB"
  Call StartAgain
  ${LOG} "done"
  FileClose $Log
SectionEnd

; 1 when the process's token is elevated, 0 when it is not, "" when it cannot be asked: Push
; a process handle, Call, Pop.
!define TOKEN_QUERY 8
!define TOKEN_ELEVATION 20
Function IsElevated
  Exch $R0  ; the process, then the answer
  Push $R1  ; its token
  Push $R2  ; a call's result
  Push $R3  ; TokenIsElevated
  StrCpy $R3 ""
  System::Call "advapi32::OpenProcessToken(p R0, i ${TOKEN_QUERY}, *p .R1) i .R2"
  ${If} $R2 != 0
    System::Call "advapi32::GetTokenInformation(p R1, i ${TOKEN_ELEVATION}, *i .R3, i 4, *i .R2) i .R2"
    ${IfThen} $R2 == 0 ${|} StrCpy $R3 "" ${|}
    System::Call "kernel32::CloseHandle(p R1)"
  ${EndIf}
  ${If} $R3 != ""
  ${AndIf} $R3 != 0
    StrCpy $R3 1
  ${EndIf}
  StrCpy $R0 $R3
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

; 1 when this setup runs elevated while the logged-on user's shell does not (UAC's elevation),
; else 0: Call, Pop.
!define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
Function ElevatedAboveTheShell
  Push $R0  ; the shell's window, then its process
  Push $R1  ; the shell's process id
  Push $R2  ; the answer
  StrCpy $R2 0
  Push -1  ; this process
  Call IsElevated
  Pop $R0
  ${If} $R0 == 1
    System::Call "user32::GetShellWindow() p .R0"
    ${If} $R0 != 0
      System::Call "user32::GetWindowThreadProcessId(p R0, *i .R1) i"
      System::Call "kernel32::OpenProcess(i ${PROCESS_QUERY_LIMITED_INFORMATION}, i 0, i R1) p .R0"
      ${If} $R0 != 0
        Push $R0
        Call IsElevated
        Pop $R1
        System::Call "kernel32::CloseHandle(p R0)"
        ${IfThen} $R1 == 0 ${|} StrCpy $R2 1 ${|}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Exch $R2  ; the answer on the stack, $R2 as it was
  Exch 2
  Pop $R0
  Pop $R1
FunctionEnd

; Starts the Tolvek1s this setup closed again, as its shortcut would with the publishing mode
; chosen, and with --minimized when its window was minimised; as the user who ran the setup,
; with the token the user's own starts get: an elevated copy would hold the folder's claim
; where the user's own starts may not reach it. Where this setup runs elevated above the user's
; shell (UAC), the shell (explorer.exe) opens a shortcut made for it, which starts the program
; as the shell's own starts are; the shortcut goes once the program's window shows, or after
; RESTART_WAIT tenths of a second. Elsewhere (UAC off, Wine, a setup that is not elevated) the
; setup starts it itself, with the token the shell's starts have too.
!define RESTART_WAIT 300
Function StartAgain
  ${If} $WasRunning != 1
    Return
  ${EndIf}
  Push $R0  ; the shortcut
  Push $R1  ; the arguments
  Push $R2  ; tenths of a second waited
  Push $R3  ; the window
  Push $R4  ; 1 when the shell starts it
  ${If} $WasMinimised == 1
    !insertmacro WITH_LIVE $R1 "--minimized"
  ${Else}
    !insertmacro WITH_LIVE $R1 ""
  ${EndIf}
  Call ElevatedAboveTheShell
  Pop $R4
  StrCpy $R0 "$INSTDIR\${RESTART_SHORTCUT}"
  ${If} $R4 == 1
    ${If} $WasMinimised == 1
      CreateShortcut $R0 "$INSTDIR\tolvek1s.exe" $R1 "$INSTDIR\tolvek1s.exe" 0 SW_SHOWMINIMIZED
    ${Else}
      CreateShortcut $R0 "$INSTDIR\tolvek1s.exe" $R1 "$INSTDIR\tolvek1s.exe" 0
    ${EndIf}
    Exec `"$WINDIR\explorer.exe" "$R0"`
  ${Else}
    Exec `"$INSTDIR\tolvek1s.exe" $R1`
  ${EndIf}
  StrCpy $R2 0
  ${Do}
    FindWindow $R3 "${MAIN_WINDOW_CLASS}" ""
    ${IfThen} $R3 != 0 ${|} ${ExitDo} ${|}
    ${IfThen} $R2 >= ${RESTART_WAIT} ${|} ${ExitDo} ${|}
    Sleep 100
    IntOp $R2 $R2 + 1
  ${Loop}
  Delete $R0
  !insertmacro COMMAND_TEXT $R1 $R1
  ${If} $R4 == 1
    StrCpy $R1 "$R1 (through the shell, not elevated)"
  ${EndIf}
  ${If} $R3 != 0
    ${LOG} "started Tolvek1s again: $R1"
  ${Else}
    ${LOG} "Tolvek1s did not start again ($R1): start it from the Start menu"
  ${EndIf}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

; Runs first: it reads the options, so it follows the sections it selects.
Function .onInit
  SetShellVarContext all
  SetRegView 64
  StrCpy $PreviousInstall 0
  ClearErrors
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ${IfNot} ${Errors}
    StrCpy $PreviousInstall 1
  ${EndIf}

  Call ReadConfigLine
  Call SettingsFromConfigLine
  StrCpy $ConfigComplete $R0
  Call SettingsFromSettingsFile
  ${IfThen} $SettingsInFile == 1 ${|} StrCpy $ConfigComplete 1 ${|}
  Call DescribeCurrentSettings
  Call ReadOptions
  ${If} $R0 == 1
  ${AndIfNot} ${Silent}
    SetSilent silent
  ${EndIf}
  StrCpy $NewSettings 0
  !insertmacro OPTION PORT $Port
  !insertmacro OPTION BAUD $Baud
  !insertmacro OPTION PARITY $Parity
  !insertmacro OPTION DATABITS $DataBits
  !insertmacro OPTION STOPBITS $StopBits
  ${If} $NewSettings == 1
    Call CheckSettings
    ${If} $Problem != ""
      Push $Problem
      Call Refuse
    ${EndIf}
  ${EndIf}

  ClearErrors
  ${GetOptions} $Options "/AUTOSTART=" $R9
  ${If} ${Errors}
    ${If} ${FileExists} "$SMSTARTUP\Tolvek1s.lnk"
      !insertmacro SelectSection ${SecAutoStart}
    ${ElseIf} $PreviousInstall == 0
    ${AndIfNot} ${Silent}
      !insertmacro SelectSection ${SecAutoStart}
    ${Else}
      !insertmacro UnselectSection ${SecAutoStart}
    ${EndIf}
  ${ElseIf} $R9 == 1
    !insertmacro SelectSection ${SecAutoStart}
  ${ElseIf} $R9 == 0
    !insertmacro UnselectSection ${SecAutoStart}
  ${Else}
    Push "/AUTOSTART=$R9 is neither 1 nor 0"
    Call Refuse
  ${EndIf}

  ; The publishing mode: the option's, else the last install's, else live.
  ClearErrors
  ${GetOptions} $Options "/LIVE=" $R9
  ${If} ${Errors}
    ClearErrors
    ReadRegDWORD $R9 HKLM "${UNINSTALL_KEY}" "${LIVE_VALUE}"
    ${IfThen} ${Errors} ${|} StrCpy $R9 1 ${|}
  ${ElseIf} $R9 != 1
  ${AndIf} $R9 != 0
    Push "/LIVE=$R9 is neither 1 nor 0"
    Call Refuse
  ${EndIf}
  Push $R9
  Call SetLive
FunctionEnd

; ---------------------------------------------------------------------------------------------
; Uninstalling: the program, its shortcuts and its entry go; C:\ConfigPorta.txt, C:\Peso.txt
; and C:\Tolvek1s.ini are the shop's data and stay.

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Uninstall"
  Call un.CloseRunningProgram
  Delete "$SMPROGRAMS\Tolvek1s.lnk"
  Delete "$SMPROGRAMS\${SETTINGS_SHORTCUT}"
  Delete "$SMSTARTUP\Tolvek1s.lnk"
  Delete /REBOOTOK "$INSTDIR\tolvek1s.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\install.log"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
