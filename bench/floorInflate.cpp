// The installation floor: the least a program does to put the product's seven
// files on disk from the streams in its own image. It makes the folders,
// inflates each stream straight from memory in 16 KiB output chunks and
// writes them with WriteFile, and nothing else: no temporary file, no C
// runtime streams, no log, no window.
//
// usage: floorInflate.exe INSTALL_DIR DOCUMENTS_DIR RESULT_FILE
// A backslash is added to a folder that lacks one. RESULT_FILE gets one line:
//   "<ms> <growth bytes> <peak working set bytes> <working set before bytes>
//    <private bytes growth>"
// with the time from the first folder to the last file closed
// (QueryPerformanceCounter), and the working-set growth over that span.
// Exit code 0 when all seven files were written, 1 otherwise.
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "payload/payload.h"

namespace {

constexpr unsigned kChunk = 16384;

// Creates `dir` (ending in a backslash) and its missing parents.
bool makeFolders(const std::wstring& dir) {
    for (size_t i = 3; i < dir.size(); ++i) {  // after "C:\"
        if (dir[i] != L'\\') continue;
        std::wstring part = dir.substr(0, i);
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

// Closes a file handle; empty at INVALID_HANDLE_VALUE.
struct FileHandle {
    HANDLE h;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

bool inflateTo(const TPayloadEntry& entry, const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.h == INVALID_HANDLE_VALUE) return false;
    unsigned char out[kChunk];
    z_stream strm{};
    if (inflateInit(&strm) != Z_OK) return false;
    strm.next_in = const_cast<unsigned char*>(entry.data);
    strm.avail_in = static_cast<uInt>(entry.size);
    int ret = Z_OK;
    bool ok = true;
    do {
        strm.next_out = out;
        strm.avail_out = kChunk;
        ret = inflate(&strm, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END) {
            ok = false;
            break;
        }
        DWORD have = kChunk - strm.avail_out, written = 0;
        if (have && (!WriteFile(file.h, out, have, &written, nullptr) || written != have)) {
            ok = false;
            break;
        }
    } while (ret != Z_STREAM_END);
    inflateEnd(&strm);
    return ok;
}

SIZE_T workingSet(SIZE_T* peak, SIZE_T* privateBytes = nullptr) {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    if (peak) *peak = pmc.PeakWorkingSetSize;
    if (privateBytes) *privateBytes = pmc.PagefileUsage;
    return pmc.WorkingSetSize;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    if (__argc != 4) return 2;
    std::wstring installDir = __wargv[1], documentsDir = __wargv[2];
    // A folder argument with its trailing backslash would escape the closing
    // quote on the command line, so callers may leave it off.
    for (std::wstring* dir : {&installDir, &documentsDir})
        if (dir->empty() || dir->back() != L'\\') *dir += L'\\';

    SIZE_T peakBefore = 0, privateBefore = 0;
    const SIZE_T before = workingSet(&peakBefore, &privateBefore);
    SIZE_T maxSeen = before, maxPrivate = privateBefore;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);

    bool ok = makeFolders(installDir + L"support\\") && makeFolders(documentsDir);
    for (int i = 0; ok && i < payloadEntryCount; ++i) {
        const TPayloadEntry& e = payloadEntries[i];
        std::wstring name = e.tempName;
        name.resize(name.size() - 4);  // drop ".zip"
        const std::wstring& dir = e.target == TPayloadTarget::installFolder ? installDir : documentsDir;
        ok = inflateTo(e, dir + name);
        // Seven samples: too few to cost time, enough to see a growing buffer.
        SIZE_T privateBytes = 0;
        SIZE_T ws = workingSet(nullptr, &privateBytes);
        if (ws > maxSeen) maxSeen = ws;
        if (privateBytes > maxPrivate) maxPrivate = privateBytes;
    }

    QueryPerformanceCounter(&end);
    SIZE_T peakAfter = 0;
    workingSet(&peakAfter);
    // The peak counter also holds the start-up's peak; it speaks for this
    // span only when it rose during it.
    SIZE_T peak = peakAfter > peakBefore ? peakAfter : maxSeen;
    double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                static_cast<double>(frequency.QuadPart);

    FILE* result = _wfopen(__wargv[3], L"w");
    if (!result) return 1;
    std::fprintf(result, "%.3f %lld %llu %llu %lld\n", ms,
                 static_cast<long long>(peak) - static_cast<long long>(before),
                 static_cast<unsigned long long>(peak), static_cast<unsigned long long>(before),
                 static_cast<long long>(maxPrivate) - static_cast<long long>(privateBefore));
    std::fclose(result);
    return ok ? 0 : 1;
}
