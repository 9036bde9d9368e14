// The seven product files that travel inside the setup program, each as one
// complete zlib stream (header 0x78 0x9C, Adler-32 trailer) in the program's
// constant data. The build makes the streams; see cmake/payload.cmake.
#pragma once

enum class TPayloadTarget {
    installFolder,    // the installation folder `installDir`
    documentsFolder,  // the documents folder of the installation run
};

struct TPayloadEntry {
    const unsigned char* data;  // first byte of the stream
    const unsigned char* end;   // just past the last byte the program carries
    // What the build recorded from the good stream: its exact length in bytes
    // and the CRC-32 (zlib's crc32) of those bytes. The run checks the
    // carried bytes against both before it writes anything.
    int size;
    unsigned long crc;
    // Name relative to the target folder with ".zip" appended, e.g.
    // L"support\\kerfset.shx.zip"; the installed name drops that last
    // extension. The file holds the raw zlib stream, not a ZIP archive.
    const wchar_t* tempName;
    TPayloadTarget target;
};

constexpr int payloadEntryCount = 7;

// In extraction order: tolva.dll, tolvaPrefs.dll, Arvex.exe, ArvexUninst.exe,
// support\kerfset.shx, support\arvex.lin (all in the installation folder),
// then TolvaDllDB.sqlite (documents folder).
extern const TPayloadEntry payloadEntries[payloadEntryCount];
