#include "install/uninstallRecord.h"

#include <utility>

#include "install/iniSectionWriter.h"
#include "install/installRun.h"
#include "install/replaceFiles.h"
#include "system/Handles.h"
#include "system/safeFiles.h"

int writeUninstallRecord(InstallReporter& reporter, const UnicodeString& installDir, const UnicodeString& documents,
                         const UnicodeString& startMenuPath, const UnicodeString& desktopLink) {
    const UnicodeString record = installDir + L"unInstall.ini";
    const UnicodeString refused = cannotWriteInto(record);
    if (documents.empty() && installDir.empty() && startMenuPath.empty() && desktopLink.empty()) return 0;
    // The profile functions merge into what is there: an earlier record's
    // other sections and keys stay. They write by name, so the new record is
    // a copy of the earlier one that they change.
    bool written = false;
    DWORD error = ERROR_SUCCESS;
    const bool replaced = replaceFileBy(record, [&](const UnicodeString& temp) {
        // The installation folder may be one that other users write: only a
        // plain record of one name is read (a planted link is not copied;
        // the new record replaces its name), and the copy is a new file of
        // the run's own.
        if (GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES) {
            UniqueFileHandle earlier(openPlainFile(record, GENERIC_READ, FILE_SHARE_READ));
            error = GetLastError();
            if (earlier ? !copyToNewFile(earlier.get(), temp, error) : error != kErrorPlantedLink) {
                reporter.error(refused);
                return false;
            }
        }
        if (GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES) {
            UniqueFileHandle created(createNewFile(temp, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL));
            if (!created) {
                reporter.error(refused);
                return false;
            }
        }
        // The profile functions open the file by its name: while they work,
        // this handle keeps anybody from exchanging it (it shares no
        // deletion, and reads no data, so it stands in nobody's way to the
        // bytes).
        UniqueFileHandle pin(openPlainFile(temp, 0, FILE_SHARE_READ | FILE_SHARE_WRITE));
        if (!pin) {
            reporter.error(refused);
            return false;
        }
        bool complete = true;
        {
            TReadStringListFromIniFile list(temp, L"defaults",
                                            [&](const UnicodeString&) { reporter.error(refused); });
            const std::pair<const wchar_t*, const UnicodeString*> entries[] = {{L"documentsPath", &documents},
                                                                               {L"programPath", &installDir},
                                                                               {L"startMenuPath", &startMenuPath},
                                                                               {L"desktopIcon", &desktopLink}};
            for (const auto& [key, value] : entries) {
                if (value->empty()) continue;
                if (!list.writeValue(key, *value)) {
                    complete = false;
                } else if (!survivesAnsiCodePage(*value) && list.readValue(key) != *value) {
                    // The Unicode fallback failed: the code page turned the
                    // value into a look-alike. (An ANSI-safe value is stored
                    // as given.)
                    reporter.error(refused);
                    complete = false;
                }
            }
        }
        // Wine's profile functions write the file back only when it is released.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, temp.c_str());
        written = complete;
        return complete;
    }, error);
    // A record written but not put in place.
    if (!replaced && written) reporter.error(refused);
    return replaced ? 0 : 1;
}
