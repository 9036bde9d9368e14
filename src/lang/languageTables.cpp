#include "lang/languageTables.h"

#include "lang/licenceText.h"

namespace {

// One message in both languages, stored as UTF-8: half the bytes of wide
// literals in the exe. They are widened from UTF-8, not through the ANSI code
// page, whose umlauts differ from machine to machine. Non-ASCII letters are
// universal character names (\u00e4 and so on) to keep this file ASCII; the
// compiler stores them as UTF-8, which the assertion below holds it to.
// Line breaks differ from message to message (CR LF or a lone LF) and blanks
// at either end belong to the text: callers append values directly.
struct Message {
    TMessage name;
    const char* english;
    const char* german;
};
static_assert(sizeof("\u00e4") == 3 && static_cast<unsigned char>("\u00e4"[0]) == 0xC3,
              "the texts must be stored as UTF-8 (-fexec-charset)");

const Message kMessages[] = {
    {msgLicence, licenceEnglish, licenceGerman},
    {msgInstallIntoLabel, "install into : ", "Installationsverzeichnis : "},
    {msgCadProgramLabel, "CAD program : ", "CAD Programm : "},
    {msgDesktopIconBox, "create desktop icon", "Deskop Icon erzeugen"},
    {msgStartMenuItemBox, "create start menu item", "Start Menu Eintrag erzeugen"},
    {msgStartAfterInstallBox, "start Arvex after installation", "Arvex nach der Installation starten"},
    {msgBackButton, "back", "zur\u00fcck"},
    {msgCancelButton, "cancel", "Abbruch"},
    {msgContinueButton, "continue", "weiter"},
    {msgAgreeBox, "I agree", "Ich stimme der Lizenzvereinbarung zu"},
    {msgInstallButton, "install", "installieren"},
    {msgFinishButton, "finish", "fertig"},
    {msgNotEnoughDiskSpace, "insufficient disk space available, 20 MB needed, available disk space : ",
     "zuwenig Speicherplatz vorhanden, 20 MB werden ben\u00f6tigt, vorhanden sind : "},
    {msgCadProgramNotFound, "CAD program was not found, continue anyway ?",
     "CAD Programm nicht gefunden, Arvex trotzdem installieren ?"},
    {msgInstallFolderNotCreated, "Install directory does not exist and cannot be created, aborted !",
     "Installationsverzeichnis exisitert nicht und konnte nicht erstellt werden, "
     "Vorgang abgebrochen !"},
    {msgNotInstalled, "unable to install Arvex software, you probably need administrator privileges, "
         "please restart installer as administrator !",
     "Die Arvex Software kann nicht installiert werden, da Sie nicht \u00fcber die "
     "ben\u00f6tigten Rechte verf\u00fcgen.\r\n"
     "Bitte starten Sie das Installationsprogramm erneut mit Administrator - Rechten !"},
    {msgProductNotStarted, "unable to start Arvex software, please check installation path !",
     "Die Arvex Software konnte nicht gestartet werden, bitte \u00fcberpr\u00fcfen "
     "Sie das Installationsverzeichnis !"},
    {msgNoHtmlOpenCommand, "unable to open registry key\nHKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command",
     "Der Registry Schl\u00fcssel\n"
     "HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command\n"
     "konnte nicht gefunden werden !"},
    {msgSelectFolder, "select folder", "Verzeichnis w\u00e4hlen"},
    {msgFolderNotCreated, "unable to create directory \r\n", "Verzeichnis konnte nicht erstellt werden : \r\n"},
    {msgRestartAsAdministrator, "\nplease restart with administrator privileges !",
     "\r\nbitte starten Sie das Programm erneut mit Administrator - Rechten !"},
    {msgCreatingFile, "creating file : ", "Datei wird erzeugt : "},
    {msgFileOk, "---> ok", "---> erfolgreich"},
    {msgFileNotCreated, "unable to create file :\r\n", "Datei konnte nicht erzeugt werden :\r\n"},
    {msgSeeLog, "---> ERROR : look at log file !",
     "---> FEHLER : weitere Infos sehen Sie im Log - fenster !"},
    {msgDesktopIconFailed, "---> ERROR : unable to create desktop icon !",
     "---> FEHLER : Desktop Icon konnte nicht erzeugt werden !"},
    {msgStartMenuItemFailed, "---> ERROR : unable to create start menu item !",
     "---> FEHLER : Start Menu Eintrag im Start Men\u00fc konnte nicht erzeugt werden !"},
    {msgUninstallerItemFailed, "---> ERROR : unable to add uninstaller item to start menu !",
     "---> FEHLER : Uninstaller Eintrag im Start Men\u00fc konnte nicht erzeugt werden !"},
    {msgInstalledWithErrors, "errors occured during installation, please check the installation log",
     "Es traten Fehler w\u00e4hrend der Installation auf !"},
    {msgInstalledSuccessfully, "Arvex was installed successfully !", "Arvex Software wurde erfolgreich installiert !"},
    {msgProgramRunningBefore, "it seems that \r\n", "Anscheinend l\u00e4uft das Programm : \r\n"},
    {msgProgramRunningAfter, "\r\nis running and must be terminated first !",
     "\r\nnoch und muss erst beendet werden ! "},
    {msgInstallForAllUsersBox, "install for all uses", "f\u00fcr alle Benutzer installieren"},
    {msgSetupFileDamaged, "---> ERROR : the setup file is damaged, nothing was installed. "
         "Please download the setup file again !",
     "---> FEHLER : die Setup-Datei ist besch\u00e4digt, es wurde nichts installiert. "
     "Bitte laden Sie die Setup-Datei erneut herunter !"},
    {msgFileInUse, "---> ERROR : this file is in use by another program and cannot be replaced : ",
     "---> FEHLER : diese Datei wird von einem anderen Programm benutzt und kann nicht ersetzt werden : "},
    {msgFileInUseBy, "\r\nplease close this program and install again : ",
     "\r\nbitte beenden Sie dieses Programm und installieren Sie erneut : "},
    {msgFileRestored, "---> restored : ", "---> wiederhergestellt : "},
    {msgInstallationUndone, "---> ERROR : nothing was installed, the earlier files are unchanged !",
     "---> FEHLER : es wurde nichts installiert, die bisherigen Dateien sind unver\u00e4ndert !"},
    {msgDatabaseKept, "---> your earlier database was kept as : ", "---> Ihre bisherige Datenbank wurde gesichert als : "},
    {msgPathNotInCodePage, "---> ERROR : this path cannot be written in the system's code page : ",
     "---> FEHLER : dieser Pfad kann in der Codepage des Systems nicht geschrieben werden : "},
    {msgSetupAlreadyRunning, "the setup program is already running, please wait until it has finished !",
     "Das Setup Programm l\u00e4uft bereits, bitte warten Sie bis es beendet ist !"},
    {msgUsage, "arvexInst.exe [/S] [/DIR=folder] [/CAD=path] [/ALLUSERS | /CURRENTUSER] [/NODESKTOPICON] "
         "[/NOSTARTMENU] [/LAUNCH] [/LOG=file] [/?]\r\n"
         "\r\n"
         "/S, /SILENT, /VERYSILENT : install without any window or box\r\n"
         "/DIR=folder : install below this folder\r\n"
         "/CAD=path : the CAD program (icad.exe)\r\n"
         "/ALLUSERS, /CURRENTUSER : install for all users or the current user\r\n"
         "/NODESKTOPICON, /NOSTARTMENU : no desktop icon, no start menu items\r\n"
         "/LAUNCH : start Arvex after the installation\r\n"
         "/LOG=file : write a log file (unattended: %TEMP%\\arvexInst.log; with administrator rights: "
         "%ProgramData%\\Pelko IT Solutions LTD\\Arvex\\Logs\\arvexInst.log)\r\n"
         "/?, /HELP : this text\r\n"
         "\r\n"
         "Exit codes: 0 installed, 1 installed with errors, 2 bad command line, "
         "3 a program is running, 4 not enough disk space, 5 setup file damaged, "
         "6 folder not writable, 7 rolled back, 8 setup already running, 9 all users not possible, "
         "10 unexpected error, 11 .local beside the program, 1223 elevation refused",
     "arvexInst.exe [/S] [/DIR=Ordner] [/CAD=Pfad] [/ALLUSERS | /CURRENTUSER] [/NODESKTOPICON] "
     "[/NOSTARTMENU] [/LAUNCH] [/LOG=Datei] [/?]\r\n"
     "\r\n"
     "/S, /SILENT, /VERYSILENT : ohne Fenster und Meldungen installieren\r\n"
     "/DIR=Ordner : unterhalb dieses Ordners installieren\r\n"
     "/CAD=Pfad : das CAD-Programm (icad.exe)\r\n"
     "/ALLUSERS, /CURRENTUSER : f\u00fcr alle Benutzer oder den aktuellen Benutzer installieren\r\n"
     "/NODESKTOPICON, /NOSTARTMENU : kein Desktop Icon, keine Start Men\u00fc Eintr\u00e4ge\r\n"
     "/LAUNCH : Arvex nach der Installation starten\r\n"
     "/LOG=Datei : eine Log-Datei schreiben (unbeaufsichtigt: %TEMP%\\arvexInst.log; mit Administratorrechten: "
     "%ProgramData%\\Pelko IT Solutions LTD\\Arvex\\Logs\\arvexInst.log)\r\n"
     "/?, /HELP : dieser Text\r\n"
     "\r\n"
     "Exit-Codes: 0 installiert, 1 installiert mit Fehlern, 2 falsche Befehlszeile, "
     "3 ein Programm l\u00e4uft, 4 zu wenig Speicherplatz, 5 Setup-Datei besch\u00e4digt, "
     "6 Ordner nicht beschreibbar, 7 zur\u00fcckgenommen, 8 Setup l\u00e4uft bereits, "
     "9 f\u00fcr alle Benutzer nicht m\u00f6glich, 10 unerwarteter Fehler, 11 .local neben dem Programm, 1223 Erh\u00f6hung abgelehnt"},
    {msgUnknownSwitch, "unknown command line switch : ", "unbekannter Befehlszeilen Schalter : "},
    {msgFolderIsLink, "this folder is a link to another place (junction, symbolic link or mount point), "
         "nothing is written through it : \r\n",
     "Dieser Ordner ist eine Verkn\u00fcpfung an einen anderen Ort (Junction, symbolischer Link oder "
     "Bereitstellungspunkt), es wird nichts hineingeschrieben : \r\n"},
    {msgDllRedirection, "the setup program does not run while this folder or file lies beside it, since Windows could load "
         "other DLLs from there in place of its own ; please remove it or start the setup program from another "
         "folder : ",
     "das Setup Programm startet nicht, solange dieser Ordner oder diese Datei neben ihm liegt, da Windows von "
     "dort andere DLLs anstelle seiner eigenen laden k\u00f6nnte ; bitte entfernen Sie ihn oder starten Sie das "
     "Setup Programm aus einem anderen Ordner : "},
    {msgRetryOrCancel, "\r\n\r\npress \"Retry\" once the file is free, or \"Cancel\" to keep the earlier files unchanged",
     "\r\n\r\nklicken Sie \"Wiederholen\", sobald die Datei frei ist, oder \"Abbrechen\", um die bisherigen "
     "Dateien unver\u00e4ndert zu lassen"},
    {msgRetryButton, "Retry", "Wiederholen"},
    {msgRetryCancelButton, "Cancel", "Abbrechen"},
    {msgFileRemoved, "---> removed : ", "---> entfernt : "},
    {msgFileRemovedAtRestart, "---> will be removed at the next restart : ", "---> wird beim n\u00e4chsten Neustart entfernt : "},
    {msgInstallationRunning, "installing Arvex, please wait ...", "Arvex wird installiert, bitte warten ..."},
    {msgCannotWriteInto, "In %s kann nicht geschrieben werden", "In %s kann nicht geschrieben werden"},
    {msgDialogOk, "O.K.", "O.K."},
    {msgDialogCancel, "Cancel", "Cancel"},
    {msgDialogYes, "Yes", "Yes"},
    {msgDialogNo, "No", "No"},
    {msgDialogRetry, "Retry", "Retry"},
    {msgDialogWarning, "Warning", "Warning"},
    {msgDialogError, "Error", "Error"},
    {msgDialogInformation, "Information", "Information"},
    {msgDialogConfirmation, "Confirmation", "Confirmation"},
    {msgDialogHint, "Hint", "Hint"},
};

UnicodeString widen(const char* utf8) {
    const int bytes = lstrlenA(utf8);
    // UTF-16 never needs more units than UTF-8 has bytes.
    UnicodeString text(bytes, L'\0');
    text.resize(bytes ? MultiByteToWideChar(CP_UTF8, 0, utf8, bytes, &text[0], bytes) : 0);
    return text;
}

}  // namespace

void fillStringRes() { fillStringResFor(GetSystemDefaultLCID()); }

void fillStringResFor(LCID lcid) {
    // The whole identifier decides, sort order included: German as used in
    // Switzerland, Austria, Luxembourg or Liechtenstein gets English.
    const bool german = lcid == 0x0407;
    TStringRes table;
    for (const Message& m : kMessages) table[m.name] = widen(german ? m.german : m.english);
    stringRes = std::move(table);
}
