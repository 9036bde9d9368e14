// The catalogue texts that tests expect, in both languages: the one copy
// for unit and end-to-end tests. Typos and blanks at either end are the
// program's own; line breaks differ from text to text.
#pragma once
#include <map>
#include <string>

struct ExpectedMessage {
    const wchar_t* english;
    const wchar_t* german;
};

inline const std::map<int, ExpectedMessage>& expectedMessages() {
    struct Row {
        int number;
        const wchar_t* english;
        const wchar_t* german;
    };
    static const Row rows[] = {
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
        {33, L"---> ERROR : the setup file is damaged, nothing was installed. Please download the setup file again !",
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
        {43, L"this folder is a link to another place (junction, symbolic link or mount point), "
             L"nothing is written through it : \r\n",
         L"Dieser Ordner ist eine Verkn\u00fcpfung an einen anderen Ort (Junction, symbolischer Link oder "
         L"Bereitstellungspunkt), es wird nichts hineingeschrieben : \r\n"},
        {44,
         L"the setup program does not run while this folder or file lies beside it, since Windows could load other "
         L"DLLs from there in place of its own ; please remove it or start the setup program from another folder : ",
         L"das Setup Programm startet nicht, solange dieser Ordner oder diese Datei neben ihm liegt, da Windows von "
         L"dort andere DLLs anstelle seiner eigenen laden k\u00f6nnte ; bitte entfernen Sie ihn oder starten Sie das "
         L"Setup Programm aus einem anderen Ordner : "},
        {45, L"\r\n\r\npress \"Retry\" once the file is free, or \"Cancel\" to keep the earlier files unchanged",
         L"\r\n\r\nklicken Sie \"Wiederholen\", sobald die Datei frei ist, oder \"Abbrechen\", um die bisherigen "
         L"Dateien unver\u00e4ndert zu lassen"},
        {46, L"Retry", L"Wiederholen"},
        {47, L"Cancel", L"Abbrechen"},
        {48, L"---> removed : ", L"---> entfernt : "},
        {49, L"---> will be removed at the next restart : ", L"---> wird beim n\u00e4chsten Neustart entfernt : "},
        {50, L"installing Arvex, please wait ...", L"Arvex wird installiert, bitte warten ..."},
    };
    static const std::map<int, ExpectedMessage> table = [] {
        std::map<int, ExpectedMessage> out;
        for (const Row& r : rows) out[r.number] = {r.english, r.german};
        return out;
    }();
    return table;
}

// Message `number` (1 to 39, 43 to 50) in English or German.
inline std::wstring expectedMessage(int number, bool german) {
    const ExpectedMessage& m = expectedMessages().at(number);
    return german ? m.german : m.english;
}
