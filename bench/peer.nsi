; The benchmark's peer: a setup program made with NSIS (Debian's makensis) that
; installs the same seven files, zlib-compressed one by one as ours are, into
; the same folders, writes the same settings files and uninstall record and the
; same three shortcuts. Its classic user interface shows a licence page (with an
; agreement check box), the folder page and the progress page; /S installs
; without any window. bench/run builds it; nothing of it enters the product.
;
; makensis -DPAYLOAD=<folder of the seven files> -DLICENCE=<text file>
;          -DOUTFILE=<exe> -DTARGET=<x86-unicode|amd64-unicode> peer.nsi
Unicode true
Target ${TARGET}
SetCompressor zlib
; The same manifest as ours asks for: common controls 6, the administrator.
XPStyle on
RequestExecutionLevel admin
ManifestDPIAware false

Name "Arvex"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Pelko IT Solutions LTD\Arvex"
ShowInstDetails show

LicenseData "${LICENCE}"
LicenseForceSelection checkbox "I agree"
Page license
Page directory
Page instfiles

!define COMPANY "Pelko IT Solutions LTD"
!define PRODUCT "Arvex"
!define DESCRIPTION "${COMPANY} ${PRODUCT} CAD software for ProgeCAD 2013"

Section
  ; For all users, as the benchmark runs ours: common documents, start menu
  ; and desktop.
  SetShellVarContext all
  StrCpy $1 "$DOCUMENTS\${COMPANY}\${PRODUCT}"
  StrCpy $2 "$SMPROGRAMS\${COMPANY}\${PRODUCT}"
  CreateDirectory "$INSTDIR\support"
  CreateDirectory $1
  CreateDirectory $2

  SetOutPath "$INSTDIR"
  File "${PAYLOAD}\tolva.dll"
  File "${PAYLOAD}\tolvaPrefs.dll"
  File "${PAYLOAD}\Arvex.exe"
  File "${PAYLOAD}\ArvexUninst.exe"
  SetOutPath "$INSTDIR\support"
  File "${PAYLOAD}\support\kerfset.shx"
  File "${PAYLOAD}\support\arvex.lin"
  SetOutPath $1
  File "${PAYLOAD}\TolvaDllDB.sqlite"

  FileOpen $0 "$INSTDIR\arvex.ini" w
  FileWrite $0 "[PREFERENCES]$\r$\nALLUSERS=1$\r$\n"
  FileClose $0
  FileOpen $0 "$1\arvex.ini" w
  FileWrite $0 "[PREFERENCES]$\r$\nEDITOR=$\r$\nEDITPARAMS=1$\r$\nASK_INFO=0$\r$\nUSE_INTERNAL_EDITOR=1$\r$\nCAD_APP=$\r$\n[DEFAULTS]$\r$\nACTRECNO=1$\r$\n"
  FileClose $0
  FileOpen $0 "$1\arvex.lsp" w
  FileWrite $0 "(vmon)$\r$\n(arxload $\"$INSTDIR\tolva.dll$\")$\r$\n(princ)$\r$\n"
  FileClose $0

  ; The working folder of a shortcut is the current output folder.
  SetOutPath "$INSTDIR"
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe" "" "$INSTDIR\${PRODUCT}.exe" 0 \
                 SW_SHOWNORMAL CONTROL|SHIFT|F8 "${DESCRIPTION}"
  CreateShortCut "$2\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe" "" "$INSTDIR\${PRODUCT}.exe" 0 \
                 SW_SHOWNORMAL CONTROL|SHIFT|F8 "${DESCRIPTION}"
  SetOutPath "c:\"
  CreateShortCut "$2\uninstall.lnk" "$INSTDIR\ArvexUninst.exe" "" "$INSTDIR\ArvexUninst.exe" 0 \
                 SW_SHOWNORMAL CONTROL|SHIFT|F8 "${DESCRIPTION}"

  WriteINIStr "$INSTDIR\unInstall.ini" defaults documentsPath "$1\"
  WriteINIStr "$INSTDIR\unInstall.ini" defaults programPath "$INSTDIR\"
  WriteINIStr "$INSTDIR\unInstall.ini" defaults startMenuPath $2
  WriteINIStr "$INSTDIR\unInstall.ini" defaults desktopIcon "$DESKTOP\${PRODUCT}.lnk"
SectionEnd
