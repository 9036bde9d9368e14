#include "install/uninstallRecord.h"

#include <utility>

#include "install/iniSectionWriter.h"
#include "install/installRun.h"
#include "install/replaceFiles.h"
#include "install/textFiles.h"
#include "system/Handles.h"
#include "system/fileRetry.h"
#include "system/safeFiles.h"

int writeUninstallRecord(InstallReporter& reporter, const UnicodeString& installDir, const UnicodeString& documents,
                         const UnicodeString& startMenuPath, const UnicodeString& desktopLink) {
    const UnicodeString record = installDir + L"unInstall.ini";
    UnicodeString temp = freshNameOf(record);
    const UnicodeString refused = cannotWriteInto(record);
    if (documents.empty() && installDir.empty() && startMenuPath.empty() && desktopLink.empty()) return 0;
    // The profile functions merge into what is there: an earlier record's
    // other sections and keys stay.
    DWORD error = ERROR_SUCCESS;
    // The copy is a new file: a name taken all the same is avoided.
    if (GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES) temp = renewFreshNameOf(record);
    // The installation folder may be one that other users write: only a
    // plain record of one name is read (a planted link is not copied; the new
    // record replaces its name), and the temporary copy is a new file of the
    // run's own.
    const bool earlierRecord = GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (earlierRecord) {
        UniqueFileHandle earlier(openPlainFile(record, GENERIC_READ, FILE_SHARE_READ));
        error = GetLastError();
        if (earlier ? !copyToNewFile(earlier.get(), temp, error) : error != kErrorPlantedLink) {
            reporter.error(refused);
            return 1;
        }
    }
    if (GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES) {
        UniqueFileHandle created(createNewFile(temp, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL));
        if (!created) {
            reporter.error(refused);
            return 1;
        }
    }
    // The profile functions open the file by its name: while they work, this
    // handle keeps anybody from exchanging it (it shares no deletion, and
    // reads no data, so it stands in nobody's way to the bytes).
    UniqueFileHandle pin(openPlainFile(temp, 0, FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (!pin) {
        reporter.error(refused);
        return 1;
    }
    bool complete = true;
    {
        TReadStringListFromIniFile list(temp, L"defaults", [&](const UnicodeString&) { reporter.error(refused); });
        const std::pair<const wchar_t*, const UnicodeString*> entries[] = {{L"documentsPath", &documents},
                                                                           {L"programPath", &installDir},
                                                                           {L"startMenuPath", &startMenuPath},
                                                                           {L"desktopIcon", &desktopLink}};
        for (const auto& [key, value] : entries) {
            if (value->empty()) continue;
            if (!list.writeValue(key, *value)) {
                complete = false;
            } else if (!survivesAnsiCodePage(*value) && list.readValue(key) != *value) {
                // The Unicode fallback failed: the code page turned the value
                // into a look-alike. (An ANSI-safe value is stored as given.)
                reporter.error(refused);
                complete = false;
            }
        }
    }
    // Wine's profile functions write the file back only when it is released.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, temp.c_str());
    pin.reset();
    if (complete && GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;  // no key to set
    if (complete) {
        // The profile functions have let go: from here one handle holds the
        // copy, flushes it (as the product files: when it replaces an
        // earlier record) and moves it in.
        UniqueFileHandle copy(openPlainFile(temp, GENERIC_WRITE | DELETE, sharingForMoveOpenFile()));
        if (copy && earlierRecord) FlushFileBuffers(copy.get());
        if (!copy || !moveFreshFileOver(copy.get(), temp, record, error)) {
            reporter.error(refused);
            complete = false;
        }
    }
    deleteFileRetrying(temp, true, error);
    return complete ? 0 : 1;
}
