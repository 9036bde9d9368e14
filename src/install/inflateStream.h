// Writes a payload stream to disk and inflates it into the installed file,
// in the manner of zlib's zpipe example: fixed 16 KiB chunks, the C runtime's
// buffered byte streams, zlib result codes as results.
#pragma once
#include <cstdio>

#include "vcl/System.hpp"

// Files are opened by their UTF-16 names (_wfopen), so a path with characters
// outside the ANSI code page works as any other; no operation converts a path
// to narrow text. Holds no state: one instance per installation run is enough,
// and any number may exist.
class TZLibWrapper {
public:
    // Writes `size` bytes at `buffer` as the whole content of `path` (created,
    // or truncated when it exists). Every double quote is removed from `path`
    // first. Returns
    //    1  the bytes are on disk (also for size 0: an empty file),
    //   -1  the file was created but not all bytes could be written or
    //       flushed (full disk, a write refused), or `size` is negative,
    //    0  the file could not be created.
    int writeBufferToFile(const unsigned char* buffer, int size, const UnicodeString& path);

    // Inflates the zlib stream in `source` into `dest` (created or truncated).
    // The paths are used exactly as given: a double quote in either makes it
    // unopenable. Returns
    //    0  Z_OK: the whole stream was inflated and the output flushed,
    //   -2  either file cannot be opened (nothing is reported on stderr),
    //   or the failing code of inflateFile, or -1 (Z_ERRNO) when the last
    //   buffered output cannot be flushed; every such failure is described
    //   on stderr by reportZlibError. A destination that was partly written
    //   stays as it is.
    int decompressFile(const UnicodeString& source, const UnicodeString& dest);

    // Writes `size` bytes at `buffer` to a new temporary file at `tempPath`
    // (every double quote removed, as writeBufferToFile does) and inflates
    // them from there into a new file at `dest`. The temporary file is one
    // handle that nobody else may open, from its write through its read
    // back, and it is gone when this returns, whatever happened: no other
    // process can exchange the checked bytes before they are inflated. Both
    // files are made with createFreshFile. Returns
    //    0  Z_OK: `dest` holds the inflated stream,
    //   -2  either file cannot be created (nothing is reported on stderr),
    //   -1  Z_ERRNO: the bytes could not all be written or read back, or
    //       `size` is negative,
    //   or the failing code of inflateFile, described on stderr as by
    //   decompressFile. A destination that was partly written stays.
    int inflateBufferToFile(const unsigned char* buffer, int size, const UnicodeString& tempPath,
                            const UnicodeString& dest);

    // The inflate loop over two open binary streams. Reads `source` from its
    // current position up to the end of the zlib stream (bytes after the end
    // of the stream are not written to `dest`). Returns
    //    0  Z_OK: the stream ended properly (Z_STREAM_END),
    //   -1  Z_ERRNO: `source` has its error flag set after a read, or `dest`
    //       took fewer bytes than offered or has its error flag set,
    //   -3  Z_DATA_ERROR: corrupt data, a wrong check value, a stream that asks
    //       for a preset dictionary, or input that ends before the stream does,
    //   -4  Z_MEM_ERROR: zlib ran out of memory,
    //   or the code with which inflateInit refused (-6 Z_VERSION_ERROR, ...).
    // What was inflated before a failure has been written to `dest`.
    int inflateFile(FILE* source, FILE* dest);

    // Writes "zpipe: " and a description of `code` to the process's stderr.
    // Z_ERRNO names stdin and stdout by their error flags, as zpipe does,
    // because that is where zpipe's streams came from.
    void reportZlibError(int code);
};
