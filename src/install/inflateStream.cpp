#include "install/inflateStream.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <zlib.h>

#include "system/Handles.h"
#include "system/safeFiles.h"

namespace {

// Bytes per read and per inflate output: zpipe's chunk. Both buffers live on
// the stack, so memory use does not grow with the file.
constexpr unsigned kChunk = 16384;
// The runtime library's own buffer for each of the two files of an
// extraction: zlib's chunks are then read and written to the disk a few at
// a time. Its 4 KiB default passed every chunk on in a call of its own, and
// the six large files make about 1500 of them, each costing a system call.
constexpr size_t kStreamBuffer = 64 * 1024;

#ifndef _WIN64
static_assert(sizeof(z_stream) == 56, "zlib's stream state on Win32 is 56 bytes");
#endif

// Closes a C runtime stream when the scope ends; empty at nullptr.
struct CFile {
    FILE* f = nullptr;
    explicit CFile(FILE* file) : f(file) {}
    ~CFile() { if (f) fclose(f); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
};

}  // namespace

int TZLibWrapper::writeBufferToFile(const unsigned char* buffer, int size,
                                    const UnicodeString& path) {
    UnicodeString unquoted;
    unquoted.reserve(path.size());
    for (wchar_t c : path)
        if (c != L'"') unquoted += c;

    CFile file(_wfopen(unquoted.c_str(), L"wb"));
    if (!file.f) return 0;
    // A negative size would make fwrite read far beyond the buffer.
    if (size < 0) return -1;
    // fwrite counts zero items for a zero-sized item; nothing to write is
    // not a failed write.
    if (size == 0) return 1;
    bool written = fwrite(buffer, static_cast<size_t>(size), 1, file.f) == 1;
    // The tail of the data sits in the stream's buffer until here; a full
    // disk shows only now.
    if (written && fflush(file.f) != 0) written = false;
    return written ? 1 : -1;
}

int TZLibWrapper::decompressFile(const UnicodeString& source, const UnicodeString& dest) {
    CFile in(_wfopen(source.c_str(), L"rb"));
    if (!in.f) return Z_STREAM_ERROR;
    CFile out(_wfopen(dest.c_str(), L"wb"));
    if (!out.f) return Z_STREAM_ERROR;

    int ret = inflateFile(in.f, out.f);
    // inflateFile checks every chunk it writes, but the last few KiB are still
    // buffered; success is only real once they are on disk.
    if (ret == Z_OK && fflush(out.f) != 0) ret = Z_ERRNO;
    if (ret != Z_OK) reportZlibError(ret);
    return ret;
}

namespace {

// A C runtime stream over a file handle, which it then owns; empty (and the
// handle closed) when that fails.
FILE* streamOver(UniqueFileHandle& file, int flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), flags);
    if (fd == -1) return nullptr;
    file.release();
    FILE* stream = _fdopen(fd, mode);
    if (!stream) _close(fd);
    return stream;
}

}  // namespace

int TZLibWrapper::inflateBufferToFile(const unsigned char* buffer, int size, const UnicodeString& tempPath,
                                      const UnicodeString& dest) {
    UnicodeString unquoted;
    unquoted.reserve(tempPath.size());
    for (wchar_t c : tempPath)
        if (c != L'"') unquoted += c;

    UniqueFileHandle temp(createFreshFile(unquoted, GENERIC_READ | GENERIC_WRITE, 0,
                                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE));
    if (!temp) return Z_STREAM_ERROR;
    if (size < 0) return Z_ERRNO;
    DWORD written = 0;
    if (size > 0 && (!WriteFile(temp.get(), buffer, static_cast<DWORD>(size), &written, nullptr) ||
                     written != static_cast<DWORD>(size)))
        return Z_ERRNO;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(temp.get(), zero, nullptr, FILE_BEGIN)) return Z_ERRNO;

    UniqueFileHandle out(createFreshFile(dest, GENERIC_WRITE, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL));
    if (!out) return Z_STREAM_ERROR;
    CFile in(streamOver(temp, _O_RDONLY | _O_BINARY, "rb"));
    CFile outFile(streamOver(out, _O_WRONLY | _O_BINARY, "wb"));
    if (!in.f || !outFile.f) return Z_ERRNO;
    // Before the first read or write; a buffer that cannot be had leaves
    // the default one, which works as well, only slower.
    setvbuf(in.f, nullptr, _IOFBF, kStreamBuffer);
    setvbuf(outFile.f, nullptr, _IOFBF, kStreamBuffer);

    int ret = inflateFile(in.f, outFile.f);
    if (ret == Z_OK && fflush(outFile.f) != 0) ret = Z_ERRNO;
    if (ret != Z_OK) reportZlibError(ret);
    return ret;
}

int TZLibWrapper::inflateFile(FILE* source, FILE* dest) {
    unsigned char in[kChunk];
    unsigned char out[kChunk];

    z_stream strm;
    strm.zalloc = Z_NULL;
    strm.zfree = Z_NULL;
    strm.opaque = Z_NULL;
    strm.avail_in = 0;
    strm.next_in = Z_NULL;
    int ret = inflateInit(&strm);
    if (ret != Z_OK) return ret;

    do {
        strm.avail_in = static_cast<uInt>(fread(in, 1, kChunk, source));
        if (ferror(source)) {
            inflateEnd(&strm);
            return Z_ERRNO;
        }
        if (strm.avail_in == 0) break;
        strm.next_in = in;

        // Drain this input: a call that fills the whole output buffer may
        // have more to give.
        do {
            strm.avail_out = kChunk;
            strm.next_out = out;
            ret = inflate(&strm, Z_NO_FLUSH);
            switch (ret) {
            case Z_NEED_DICT:
                ret = Z_DATA_ERROR;
                // fall through
            case Z_DATA_ERROR:
            case Z_MEM_ERROR:
                inflateEnd(&strm);
                return ret;
            default:
                break;
            }
            size_t have = kChunk - strm.avail_out;
            if (fwrite(out, 1, have, dest) != have || ferror(dest)) {
                inflateEnd(&strm);
                return Z_ERRNO;
            }
        } while (strm.avail_out == 0);
    } while (ret != Z_STREAM_END);

    inflateEnd(&strm);
    return ret == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

void TZLibWrapper::reportZlibError(int code) {
    fputs("zpipe: ", stderr);
    switch (code) {
    case Z_ERRNO:
        if (ferror(stdin)) fputs("error reading stdin\n", stderr);
        if (ferror(stdout)) fputs("error writing stdout\n", stderr);
        break;
    case Z_STREAM_ERROR:
        fputs("invalid compression level\n", stderr);
        break;
    case Z_DATA_ERROR:
        fputs("invalid or incomplete deflate data\n", stderr);
        break;
    case Z_MEM_ERROR:
        fputs("out of memory\n", stderr);
        break;
    case Z_VERSION_ERROR:
        fputs("zlib version mismatch!\n", stderr);
        break;
    default:
        break;
    }
}
