; The Windows setup program of Tolvek1s, built with makensis on Debian (scripts/build-windows):
;   makensis -DVERSION=1.0.0 -DEXE=tolvek1s.exe -DLICENSE=LICENSE.txt -DGUIDE=README-Windows.txt
;            -DICON=tolvek1s.ico -DOUTFILE=tolvek1s-1.0.0-setup.exe installer_win32.nsi
; It installs for all users into Program Files, creates C:\ConfigPorta.txt and C:\Peso.txt
; when they are missing and lets every local user write them, optionally writes the scale's
; port settings (the port line's fixed columns when they hold them, else the [port] section of
; C:\Tolvek1s.ini), and keeps a plain-text log of what it did in the program's folder.
; Silent use: setup.exe /S [/PORT=COM12 /BAUD=19200 /PARITY=n /DATABITS=8 /STOPBITS=1]
;             [/AUTOSTART=1|0]; an invalid value ends it with exit code 2 before anything is
;             installed, the reason in install.log.

; Debian's 32-bit stubs do not run under a Wine without 32-bit support, and shop PCs are 64-bit.
; The port page (nsDialogs) and the rights commands (nsExec) use the amd64-unicode plug-ins
; that Debian's nsis-common ships; the rest is built-in instructions and headers.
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
!define LETTERS_AND_DIGITS "0123456789abcdefghijklmnopqrstuvwxyz"
; The rates /BAUD= accepts, in bit/s.
!define MIN_RATE 110
!define MAX_RATE 4000000
!define MAIN_WINDOW_CLASS "TTolvek1s"
!define USERS_SID "*S-1-5-32-545"
!define EXIT_BAD_OPTION 2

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

; The port page's controls.
Var KeepRadio
Var NewRadio
Var PortList
Var BaudList
Var ParityList
Var DataBitsList
Var StopBitsList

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
; columns hold the settings (a four-character port, a rate from 1200 to 9600, one or two stop
; bits), and sets $Problem to the reason when one of them cannot be used ("" when all are fine).
Function CheckSettings
  StrCpy $Problem ""
  Push $Port
  Call ComPortNumber
  Pop $PortNumber
  StrLen $R0 $Port
  Push $Port
  Push "${LETTERS_AND_DIGITS}"
  Call IsMadeOf
  Pop $R1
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
  ${AndIf} $R0 != 4
  ${OrIf} $R1 == 0
    StrCpy $Problem "the port name $Port is not COM1 to COM255 nor four letters and digits"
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
; Startup shortcut (not given: as it is, or added by an interactive first install).

!macro OPTION name var
  ClearErrors
  ${GetOptions} $R8 "/${name}=" $R9
  ${IfNot} ${Errors}
    StrCpy ${var} $R9
    StrCpy $NewSettings 1
  ${EndIf}
!macroend

Function Refuse
  Exch $R0
  ${If} ${Silent}
    Call OpenLog
    ${LOG} "refused: $R0"
    FileClose $Log
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "Tolvek1s setup: $R0." /SD IDOK
  ${EndIf}
  SetErrorLevel ${EXIT_BAD_OPTION}
  Quit
FunctionEnd


; ---------------------------------------------------------------------------------------------
; The port page: leave the line as it is, or choose the port and line settings from lists.

Function AddPort
  Exch $R0
  SendMessage $PortList ${CB_FINDSTRINGEXACT} -1 "STR:$R0" $R1
  ${If} $R1 == -1
    SendMessage $PortList ${CB_ADDSTRING} 0 "STR:$R0"
  ${EndIf}
  Pop $R0
FunctionEnd

Function EnableSettings
  Pop $R0  ; the radio button clicked (unused: the state is read back)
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
FunctionEnd

; A label and its list: a DropList offers only its items, a ComboBox also takes a typed name.
!macro SETTING_ROW top label kind list
  ${NSD_CreateLabel} 16u ${top}u 60u 10u "${label}"
  Pop $R0
  ${NSD_Create${kind}} 80u ${top}u 90u 80u ""
  Pop ${list}
!macroend

; Selects the item that is exactly the text, adding it when the list lacks it: Push list,
; Push text, Call.
Function SelectItem
  Exch $R1  ; the text
  Exch
  Exch $R0  ; the list
  Push $R2
  SendMessage $R0 ${CB_FINDSTRINGEXACT} -1 "STR:$R1" $R2
  ${If} $R2 == -1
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

  ; The ports Windows reports now, then COM1 to COM9.
  StrCpy $R2 ""
  StrCpy $R1 0
  ${Do}
    EnumRegValue $R3 HKLM "HARDWARE\DEVICEMAP\SERIALCOMM" $R1
    ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
    ReadRegStr $R4 HKLM "HARDWARE\DEVICEMAP\SERIALCOMM" $R3
    ${If} $R4 != ""
      StrCpy $R2 "$R2 $R4"
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${Loop}
  ${If} $R2 == ""
    StrCpy $R2 " none"
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 30u "Device Manager, under Ports (COM && LPT), shows the scale's \
      adapter, for example $\"USB Serial Port (COM3)$\". Ports this PC reports now:$R2. \
      The scale's manual gives the other settings."
  Pop $R0

  ${NSD_CreateRadioButton} 0 34u 100% 12u \
      "&Leave the port settings as they are ($CurrentSettings)"
  Pop $KeepRadio
  ${NSD_CreateRadioButton} 0 48u 100% 12u "&Use these settings:"
  Pop $NewRadio
  ${NSD_OnClick} $KeepRadio EnableSettings
  ${NSD_OnClick} $NewRadio EnableSettings

  !insertmacro SETTING_ROW 64 "&Port" ComboBox $PortList
  !insertmacro SETTING_ROW 79 "&Rate (bit/s)" DropList $BaudList
  !insertmacro SETTING_ROW 94 "P&arity" DropList $ParityList
  !insertmacro SETTING_ROW 109 "&Data bits" DropList $DataBitsList
  !insertmacro SETTING_ROW 124 "&Stop bits" DropList $StopBitsList

  StrCpy $R1 0
  ${Do}
    EnumRegValue $R3 HKLM "HARDWARE\DEVICEMAP\SERIALCOMM" $R1
    ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
    ReadRegStr $R4 HKLM "HARDWARE\DEVICEMAP\SERIALCOMM" $R3
    ${If} $R4 != ""
      Push $R4
      Call AddPort
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${Loop}
  ${For} $R1 1 9
    Push "COM$R1"
    Call AddPort
  ${Next}
  ; A port that is not listed (an adapter unplugged now) is typed in.
  ${If} $Port == ""
    SendMessage $PortList ${CB_SETCURSEL} 0 0
  ${Else}
    SendMessage $PortList ${CB_FINDSTRINGEXACT} -1 "STR:$Port" $R1
    ${If} $R1 == -1
      ${NSD_SetText} $PortList $Port
    ${Else}
      SendMessage $PortList ${CB_SETCURSEL} $R1 0
    ${EndIf}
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
  ${NSD_GetState} $NewRadio $R0
  ${If} $R0 != ${BST_CHECKED}
    StrCpy $NewSettings 0
    Return
  ${EndIf}
  ${NSD_GetText} $PortList $Port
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
Function ${un}CloseRunningProgram
  StrCpy $R0 0
  ${Do}
    FindWindow $R1 "${MAIN_WINDOW_CLASS}" ""
    ${IfThen} $R1 == 0 ${|} ${ExitDo} ${|}
    ${If} $R0 == 0
      !if "${un}" == ""
        ${LOG} "closing the running Tolvek1s (start it again from the Start menu)"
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

  CreateShortcut "$SMPROGRAMS\Tolvek1s.lnk" "$INSTDIR\tolvek1s.exe" "" "$INSTDIR\tolvek1s.exe" 0
  ${LOG} "Start menu shortcut $SMPROGRAMS\Tolvek1s.lnk"
  CreateShortcut "$SMPROGRAMS\${SETTINGS_SHORTCUT}" "$INSTDIR\tolvek1s.exe" "--settings" \
      "$INSTDIR\tolvek1s.exe" 0
  ${LOG} "Start menu shortcut $SMPROGRAMS\${SETTINGS_SHORTCUT} (--settings)"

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
  CreateShortcut "$SMSTARTUP\Tolvek1s.lnk" "$INSTDIR\tolvek1s.exe" "--minimized" \
      "$INSTDIR\tolvek1s.exe" 0 SW_SHOWMINIMIZED
  ${LOG} "Startup shortcut $SMSTARTUP\Tolvek1s.lnk"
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
  ${LOG} "uninstall entry HKLM\${UNINSTALL_KEY}, $R5 KB"
  ${LOG} "done"
  FileClose $Log
SectionEnd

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
  ${GetParameters} $R8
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
  ${GetOptions} $R8 "/AUTOSTART=" $R9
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
