// The catalogue texts that tests expect, in both languages: the one copy
// for unit and end-to-end tests. Typos and blanks at either end are the
// program's own; line breaks differ from text to text.
#pragma once
#include <map>
#include <string>

#include "lang/catalogue.h"

// Pairs the English and German wording of each listed message and hands the pairs out, either as
// one map or as a single string. The texts start as an array of rows, which the first call copies
// into a map keyed by message number; later calls share that map. A lookup for one message goes
// through the same map and then picks the language by a flag. Nothing has to be set up beforehand,
// and nothing changes after the first call, so callers may use it in whatever order they like.
struct ExpectedMessage {
    // Points at a string literal and owns nothing. Literals live as long as the program, so
    // copying this struct or keeping the pointer is fine, and there is nothing to free.
    const wchar_t* english;
    // Must stay second: the map is filled by position with {english, german}. Both members have
    // the same type, so swapping them would still compile and would exchange the two languages.
    const wchar_t* german;
};

// The result is a reference to a static inside an inline function, so all sources linked into one
// test program see the same map, built on first use. Walking through it goes by ascending message
// number, not in the order of the rows below. The key is a plain int, to which a TMessage converts
// by itself.
inline const std::map<int, ExpectedMessage>& expectedMessages() {
    // Keeps the number beside its two texts while the table is written down; the map needs them
    // apart, as key and value. The order in each row is number, English, German, and the compiler
    // cannot notice exchanged texts.
    struct Row {
        TMessage name;
        const wchar_t* english;
        const wchar_t* german;
    };
    static const Row rows[] = {
        {msgInstallIntoLabel, L"install into : ", L"Installationsverzeichnis : "},
        {msgCadProgramLabel, L"CAD program : ", L"CAD Programm : "},
        {msgDesktopIconBox, L"create desktop icon", L"Deskop Icon erzeugen"},
        {msgStartMenuItemBox, L"create start menu item", L"Start Menu Eintrag erzeugen"},
        {msgStartAfterInstallBox, L"start Arvex after installation", L"Arvex nach der Installation starten"},
        {msgBackButton, L"back", L"zur\u00fcck"},
        {msgCancelButton, L"cancel", L"Abbruch"},
        {msgContinueButton, L"continue", L"weiter"},
        {msgAgreeBox, L"I agree", L"Ich stimme der Lizenzvereinbarung zu"},
        {msgInstallButton, L"install", L"installieren"},
        {msgFinishButton, L"finish", L"fertig"},
        {msgNotEnoughDiskSpace, L"insufficient disk space available, 20 MB needed, available disk space : ",
         L"zuwenig Speicherplatz vorhanden, 20 MB werden ben\u00f6tigt, vorhanden sind : "},
        {msgCadProgramNotFound, L"CAD program was not found, continue anyway ?",
         L"CAD Programm nicht gefunden, Arvex trotzdem installieren ?"},
        {msgInstallFolderNotCreated, L"Install directory does not exist and cannot be created, aborted !",
         L"Installationsverzeichnis exisitert nicht und konnte nicht erstellt werden, "
         L"Vorgang abgebrochen !"},
        {msgNotInstalled, L"unable to install Arvex software, you probably need administrator privileges, "
         L"please restart installer as administrator !",
         L"Die Arvex Software kann nicht installiert werden, da Sie nicht \u00fcber die "
         L"ben\u00f6tigten Rechte verf\u00fcgen.\r\n"
         L"Bitte starten Sie das Installationsprogramm erneut mit Administrator - Rechten !"},
        {msgProductNotStarted, L"unable to start Arvex software, please check installation path !",
         L"Die Arvex Software konnte nicht gestartet werden, bitte \u00fcberpr\u00fcfen "
         L"Sie das Installationsverzeichnis !"},
        {msgNoHtmlOpenCommand, L"unable to open registry key\nHKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command",
         L"Der Registry Schl\u00fcssel\n"
         L"HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command\n"
         L"konnte nicht gefunden werden !"},
        {msgSelectFolder, L"select folder", L"Verzeichnis w\u00e4hlen"},
        {msgFolderNotCreated, L"unable to create directory \r\n", L"Verzeichnis konnte nicht erstellt werden : \r\n"},
        {msgRestartAsAdministrator, L"\nplease restart with administrator privileges !",
         L"\r\nbitte starten Sie das Programm erneut mit Administrator - Rechten !"},
        {msgCreatingFile, L"creating file : ", L"Datei wird erzeugt : "},
        {msgFileOk, L"---> ok", L"---> erfolgreich"},
        {msgFileNotCreated, L"unable to create file :\r\n", L"Datei konnte nicht erzeugt werden :\r\n"},
        {msgSeeLog, L"---> ERROR : look at log file !",
         L"---> FEHLER : weitere Infos sehen Sie im Log - fenster !"},
        {msgDesktopIconFailed, L"---> ERROR : unable to create desktop icon !",
         L"---> FEHLER : Desktop Icon konnte nicht erzeugt werden !"},
        {msgStartMenuItemFailed, L"---> ERROR : unable to create start menu item !",
         L"---> FEHLER : Start Menu Eintrag im Start Men\u00fc konnte nicht erzeugt werden !"},
        {msgUninstallerItemFailed, L"---> ERROR : unable to add uninstaller item to start menu !",
         L"---> FEHLER : Uninstaller Eintrag im Start Men\u00fc konnte nicht erzeugt werden !"},
        {msgInstalledWithErrors, L"errors occured during installation, please check the installation log",
         L"Es traten Fehler w\u00e4hrend der Installation auf !"},
        {msgInstalledSuccessfully, L"Arvex was installed successfully !", L"Arvex Software wurde erfolgreich installiert !"},
        {msgProgramRunningBefore, L"it seems that \r\n", L"Anscheinend l\u00e4uft das Programm : \r\n"},
        {msgProgramRunningAfter, L"\r\nis running and must be terminated first !",
         L"\r\nnoch und muss erst beendet werden ! "},
        {msgInstallForAllUsersBox, L"install for all uses", L"f\u00fcr alle Benutzer installieren"},
        {msgSetupFileDamaged, L"---> ERROR : the setup file is damaged, nothing was installed. Please download the setup file again !",
         L"---> FEHLER : die Setup-Datei ist besch\u00e4digt, es wurde nichts installiert. "
         L"Bitte laden Sie die Setup-Datei erneut herunter !"},
        {msgFileInUse, L"---> ERROR : this file is in use by another program and cannot be replaced : ",
         L"---> FEHLER : diese Datei wird von einem anderen Programm benutzt und kann nicht ersetzt werden : "},
        {msgFileInUseBy, L"\r\nplease close this program and install again : ",
         L"\r\nbitte beenden Sie dieses Programm und installieren Sie erneut : "},
        {msgFileRestored, L"---> restored : ", L"---> wiederhergestellt : "},
        {msgInstallationUndone, L"---> ERROR : nothing was installed, the earlier files are unchanged !",
         L"---> FEHLER : es wurde nichts installiert, die bisherigen Dateien sind unver\u00e4ndert !"},
        {msgDatabaseKept, L"---> your earlier database was kept as : ", L"---> Ihre bisherige Datenbank wurde gesichert als : "},
        {msgPathNotInCodePage, L"---> ERROR : this path cannot be written in the system's code page : ",
         L"---> FEHLER : dieser Pfad kann in der Codepage des Systems nicht geschrieben werden : "},
        {msgFolderIsLink, L"this folder is a link to another place (junction, symbolic link or mount point), "
             L"nothing is written through it : \r\n",
         L"Dieser Ordner ist eine Verkn\u00fcpfung an einen anderen Ort (Junction, symbolischer Link oder "
         L"Bereitstellungspunkt), es wird nichts hineingeschrieben : \r\n"},
        {msgDllRedirection,
         L"the setup program does not run while this folder or file lies beside it, since Windows could load other "
         L"DLLs from there in place of its own ; please remove it or start the setup program from another folder : ",
         L"das Setup Programm startet nicht, solange dieser Ordner oder diese Datei neben ihm liegt, da Windows von "
         L"dort andere DLLs anstelle seiner eigenen laden k\u00f6nnte ; bitte entfernen Sie ihn oder starten Sie das "
         L"Setup Programm aus einem anderen Ordner : "},
        {msgRetryOrCancel, L"\r\n\r\npress \"Retry\" once the file is free, or \"Cancel\" to keep the earlier files unchanged",
         L"\r\n\r\nklicken Sie \"Wiederholen\", sobald die Datei frei ist, oder \"Abbrechen\", um die bisherigen "
         L"Dateien unver\u00e4ndert zu lassen"},
        {msgRetryButton, L"Retry", L"Wiederholen"},
        {msgRetryCancelButton, L"Cancel", L"Abbrechen"},
        {msgFileRemoved, L"---> removed : ", L"---> entfernt : "},
        {msgFileRemovedAtRestart, L"---> will be removed at the next restart : ", L"---> wird beim n\u00e4chsten Neustart entfernt : "},
        {msgInstallationRunning, L"installing Arvex, please wait ...", L"Arvex wird installiert, bitte warten ..."},
        {msgCannotWriteInto, L"In %s kann nicht geschrieben werden", L"In %s kann nicht geschrieben werden"},
        {msgFolderOthersCanChange,
         L"other users of this computer can rename, replace or change this folder, nothing is installed into it, "
         L"please choose another folder : \r\n",
         L"Andere Benutzer dieses Computers k\u00f6nnen diesen Ordner umbenennen, ersetzen oder \u00e4ndern, es wird "
         L"nichts hineininstalliert, bitte einen anderen Ordner w\u00e4hlen : \r\n"},
        {msgFolderTakenOver, L"folder taken over for the administrators (owner and access rights) : ",
         L"Ordner f\u00fcr die Administratoren \u00fcbernommen (Besitzer und Zugriffsrechte) : "},
        {msgBlockedBySecuritySoftware,
         L"\r\naccess denied although the installer runs with administrator privileges : security "
         L"software such as controlled folder access (Windows Security, ransomware protection) may be "
         L"blocking the installer, please allow arvexInst.exe there and run the installation again !",
         L"\r\nZugriff verweigert, obwohl das Installationsprogramm mit Administrator - Rechten "
         L"l\u00e4uft : Sicherheitssoftware wie der \u00fcberwachte Ordnerzugriff (Windows-Sicherheit, "
         L"Ransomware-Schutz) blockiert m\u00f6glicherweise das Installationsprogramm, bitte lassen Sie "
         L"arvexInst.exe dort zu und starten Sie die Installation erneut !"},
        {msgNotInstalledBlocked,
         L"unable to install Arvex software, writing into the documents or desktop folder was denied "
         L"although the installer runs with administrator privileges.\r\nSecurity software such as "
         L"controlled folder access (Windows Security, ransomware protection) may be blocking the "
         L"installer, please allow arvexInst.exe there and restart the installer !",
         L"Die Arvex Software kann nicht installiert werden, das Schreiben in den Dokumente- oder "
         L"Desktop-Ordner wurde verweigert, obwohl das Installationsprogramm mit Administrator - Rechten "
         L"l\u00e4uft.\r\nSicherheitssoftware wie der \u00fcberwachte Ordnerzugriff (Windows-Sicherheit, "
         L"Ransomware-Schutz) blockiert m\u00f6glicherweise das Installationsprogramm, bitte lassen Sie "
         L"arvexInst.exe dort zu und starten Sie das Installationsprogramm erneut !"},
        {msgAllUsersOnly,
         L"the installer runs as another user account than the user signed in to this desktop (\"run as "
         L"administrator\" with other credentials, or Windows administrator protection), so Arvex can "
         L"only be installed for all users : for the current user, its files and shortcuts would go to "
         L"the documents, start menu and desktop of the other account.",
         L"Das Installationsprogramm l\u00e4uft unter einem anderen Benutzerkonto als der an diesem "
         L"Desktop angemeldete Benutzer (\"Als Administrator ausf\u00fchren\" mit anderen Anmeldedaten "
         L"oder der Administratorschutz von Windows), deshalb kann Arvex nur f\u00fcr alle Benutzer "
         L"installiert werden : f\u00fcr den aktuellen Benutzer k\u00e4men die Dateien und "
         L"Verkn\u00fcpfungen in die Dokumente, das Startmen\u00fc und den Desktop des anderen Kontos."},
    };
    // The lambda is called on the spot, so the map can be filled in a loop and still be const
    // afterwards. It runs once, when control first gets here, and `rows` has to be declared above
    // it. No capture is needed because `rows` is static; an ordinary local array could not be used
    // this way.
    static const std::map<int, ExpectedMessage> table = [] {
        std::map<int, ExpectedMessage> out;
        // Assigning through [] means that a number listed twice keeps the later row without
        // complaint: two rows for msgBackButton would give one entry holding the second pair, and
        // the map would be one shorter than the array. Only the pointers are copied, not the
        // characters.
        for (const Row& r : rows) out[r.name] = {r.english, r.german};
        // Hands the finished map over to the static `table`. The local `out` ends here, but the
        // entries point at literals and not into it.
        return out;
    }();
    // Since the map is const and lasts until the program's statics are destroyed, references to
    // its entries stay valid between calls.
    return table;
}

// A message of the table above in English or German.
inline std::wstring expectedMessage(TMessage name, bool german) {
    // at() throws std::out_of_range for a number that has no row, so a test asking for an unlisted
    // message stops there instead of comparing against an empty text. The [] operator is no
    // substitute: it would have to insert, which a const map does not allow.
    const ExpectedMessage& m = expectedMessages().at(name);
    // The chosen literal is copied into a new std::wstring, so the caller can append to it without
    // touching the table. Nothing is trimmed or filled in: msgCreatingFile in English gives
    // "creating file : " with its last blank, ready for a path to follow, and the %s in
    // msgCannotWriteInto comes back as it stands.
    return german ? m.german : m.english;
}
