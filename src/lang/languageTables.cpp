#include "lang/languageTables.h"

#include "lang/licenceText.h"

namespace {

// One message in both languages. The texts are wide literals from the start
// rather than Windows-1252 bytes widened through the ANSI code page: widening
// depends on the code page of the machine, and on one other than 1252 the
// umlauts would turn into other letters. Non-ASCII letters are universal
// character names (\u00e4 and so on) to keep this file ASCII.
// Line breaks differ from message to message (CR LF or a lone LF) and blanks
// at either end belong to the text: callers append values directly.
struct Message {
    int number;
    const wchar_t* english;
    const wchar_t* german;
};

const Message kMessages[] = {
    {0, licenceEnglish, licenceGerman},
    {1, L"install into : ", L"Installationsverzeichnis : "},
    {2, L"CAD program : ", L"CAD Programm : "},
    {3, L"create desktop icon", L"Deskop Icon erzeugen"},
    {4, L"create start menu item", L"Start Menu Eintrag erzeugen"},
    {5, L"start Arvex after installation", L"Arvex nach der Installation starten"},
    {6, L"back", L"zur\u00fcck"},
    {7, L"cancel", L"Abbruch"},
    {8, L"continue", L"weiter"},
    {9, L"I agree", L"Ich stimme der Lizenzvereinbarung zu"},
    {10, L"install", L"installieren"},
    {11, L"finish", L"fertig"},
    {12, L"insufficient disk space available, 20 MB needed, available disk space : ",
     L"zuwenig Speicherplatz vorhanden, 20 MB werden ben\u00f6tigt, vorhanden sind : "},
    {13, L"CAD program was not found, continue anyway ?",
     L"CAD Programm nicht gefunden, Arvex trotzdem installieren ?"},
    {14, L"Install directory does not exist and cannot be created, aborted !",
     L"Installationsverzeichnis exisitert nicht und konnte nicht erstellt werden, "
     L"Vorgang abgebrochen !"},
    {15, L"unable to install Arvex software, you probably need administrator privileges, "
         L"please restart installer as administrator !",
     L"Die Arvex Software kann nicht installiert werden, da Sie nicht \u00fcber die "
     L"ben\u00f6tigten Rechte verf\u00fcgen.\r\n"
     L"Bitte starten Sie das Installationsprogramm erneut mit Administrator - Rechten !"},
    {16, L"unable to start Arvex software, please check installation path !",
     L"Die Arvex Software konnte nicht gestartet werden, bitte \u00fcberpr\u00fcfen "
     L"Sie das Installationsverzeichnis !"},
    {17, L"unable to open registry key\nHKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command",
     L"Der Registry Schl\u00fcssel\n"
     L"HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command\n"
     L"konnte nicht gefunden werden !"},
    {18, L"select folder", L"Verzeichnis w\u00e4hlen"},
    {19, L"unable to create directory \r\n", L"Verzeichnis konnte nicht erstellt werden : \r\n"},
    {20, L"\nplease restart with administrator privileges !",
     L"\r\nbitte starten Sie das Programm erneut mit Administrator - Rechten !"},
    {21, L"creating file : ", L"Datei wird erzeugt : "},
    {22, L"---> ok", L"---> erfolgreich"},
    {23, L"unable to create file :\r\n", L"Datei konnte nicht erzeugt werden :\r\n"},
    {24, L"---> ERROR : look at log file !",
     L"---> FEHLER : weitere Infos sehen Sie im Log - fenster !"},
    {25, L"---> ERROR : unable to create desktop icon !",
     L"---> FEHLER : Desktop Icon konnte nicht erzeugt werden !"},
    {26, L"---> ERROR : unable to create start menu item !",
     L"---> FEHLER : Start Menu Eintrag im Start Men\u00fc konnte nicht erzeugt werden !"},
    {27, L"---> ERROR : unable to add uninstaller item to start menu !",
     L"---> FEHLER : Uninstaller Eintrag im Start Men\u00fc konnte nicht erzeugt werden !"},
    {28, L"errors occured during installation, please check the installation log",
     L"Es traten Fehler w\u00e4hrend der Installation auf !"},
    {29, L"Arvex was installed successfully !", L"Arvex Software wurde erfolgreich installiert !"},
    {30, L"it seems that \r\n", L"Anscheinend l\u00e4uft das Programm : \r\n"},
    {31, L"\r\nis running and must be terminated first !",
     L"\r\nnoch und muss erst beendet werden ! "},
    {32, L"install for all uses", L"f\u00fcr alle Benutzer installieren"},
    {33, L"---> ERROR : the setup file is damaged, nothing was installed. "
         L"Please download the setup file again !",
     L"---> FEHLER : die Setup-Datei ist besch\u00e4digt, es wurde nichts installiert. "
     L"Bitte laden Sie die Setup-Datei erneut herunter !"},
    {34, L"---> ERROR : this file is in use by another program and cannot be replaced : ",
     L"---> FEHLER : diese Datei wird von einem anderen Programm benutzt und kann nicht ersetzt werden : "},
    {35, L"\r\nplease close this program and install again : ",
     L"\r\nbitte beenden Sie dieses Programm und installieren Sie erneut : "},
    {36, L"---> restored : ", L"---> wiederhergestellt : "},
    {37, L"---> ERROR : nothing was installed, the earlier files are unchanged !",
     L"---> FEHLER : es wurde nichts installiert, die bisherigen Dateien sind unver\u00e4ndert !"},
    {38, L"---> your earlier database was kept as : ", L"---> Ihre bisherige Datenbank wurde gesichert als : "},
    {39, L"---> ERROR : this path cannot be written in the system's code page : ",
     L"---> FEHLER : dieser Pfad kann in der Codepage des Systems nicht geschrieben werden : "},
    {40, L"the setup program is already running, please wait until it has finished !",
     L"Das Setup Programm l\u00e4uft bereits, bitte warten Sie bis es beendet ist !"},
    {41, L"arvexInst.exe [/S] [/DIR=folder] [/CAD=path] [/ALLUSERS | /CURRENTUSER] [/NODESKTOPICON] "
         L"[/NOSTARTMENU] [/LAUNCH] [/LOG=file] [/?]\r\n"
         L"\r\n"
         L"/S, /SILENT, /VERYSILENT : install without any window or box\r\n"
         L"/DIR=folder : install below this folder\r\n"
         L"/CAD=path : the CAD program (icad.exe)\r\n"
         L"/ALLUSERS, /CURRENTUSER : install for all users or the current user\r\n"
         L"/NODESKTOPICON, /NOSTARTMENU : no desktop icon, no start menu items\r\n"
         L"/LAUNCH : start Arvex after the installation\r\n"
         L"/LOG=file : write a log file (unattended: %TEMP%\\arvexInst.log)\r\n"
         L"/?, /HELP : this text\r\n"
         L"\r\n"
         L"Exit codes: 0 installed, 1 installed with errors, 2 bad command line, "
         L"3 a program is running, 4 not enough disk space, 5 setup file damaged, "
         L"6 folder not writable, 7 rolled back, 8 setup already running, 1223 elevation refused",
     L"arvexInst.exe [/S] [/DIR=Ordner] [/CAD=Pfad] [/ALLUSERS | /CURRENTUSER] [/NODESKTOPICON] "
     L"[/NOSTARTMENU] [/LAUNCH] [/LOG=Datei] [/?]\r\n"
     L"\r\n"
     L"/S, /SILENT, /VERYSILENT : ohne Fenster und Meldungen installieren\r\n"
     L"/DIR=Ordner : unterhalb dieses Ordners installieren\r\n"
     L"/CAD=Pfad : das CAD-Programm (icad.exe)\r\n"
     L"/ALLUSERS, /CURRENTUSER : f\u00fcr alle Benutzer oder den aktuellen Benutzer installieren\r\n"
     L"/NODESKTOPICON, /NOSTARTMENU : kein Desktop Icon, keine Start Men\u00fc Eintr\u00e4ge\r\n"
     L"/LAUNCH : Arvex nach der Installation starten\r\n"
     L"/LOG=Datei : eine Log-Datei schreiben (unbeaufsichtigt: %TEMP%\\arvexInst.log)\r\n"
     L"/?, /HELP : dieser Text\r\n"
     L"\r\n"
     L"Exit-Codes: 0 installiert, 1 installiert mit Fehlern, 2 falsche Befehlszeile, "
     L"3 ein Programm l\u00e4uft, 4 zu wenig Speicherplatz, 5 Setup-Datei besch\u00e4digt, "
     L"6 Ordner nicht beschreibbar, 7 zur\u00fcckgenommen, 8 Setup l\u00e4uft bereits, "
     L"1223 Erh\u00f6hung abgelehnt"},
    {42, L"unknown command line switch : ", L"unbekannter Befehlszeilen Schalter : "},
    {1001, L"O.K.", L"O.K."},
    {1002, L"Cancel", L"Cancel"},
    {1003, L"Yes", L"Yes"},
    {1004, L"No", L"No"},
    {1005, L"Retry", L"Retry"},
    {1010, L"Warning", L"Warning"},
    {1011, L"Error", L"Error"},
    {1012, L"Information", L"Information"},
    {1013, L"Confirmation", L"Confirmation"},
    {1014, L"Hint", L"Hint"},
};

}  // namespace

void fillStringRes() { fillStringResFor(GetSystemDefaultLCID()); }

void fillStringResFor(LCID lcid) {
    TStringRes english, german;
    for (const Message& m : kMessages) english[m.number] = m.english;
    for (const Message& m : kMessages) german[m.number] = m.german;
    // The whole identifier decides, sort order included: German as used in
    // Switzerland, Austria, Luxembourg or Liechtenstein gets English.
    stringRes = (lcid == 0x0407) ? german : english;
}
