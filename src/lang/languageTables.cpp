#include "lang/languageTables.h"

#include <cstring>
#include <string>

#include <zlib.h>

#include "lang/messageTexts.h"

// The texts themselves are in lang/messages.json and the licence files beside
// it; the build packs them (lang/messageTexts.h).
//
// Line breaks differ from message to message (CR LF or a lone LF) and blanks
// at either end belong to the text: callers append values directly. The
// texts are widened from UTF-8, not through the ANSI code page, whose umlauts
// differ from machine to machine.

namespace {

UnicodeString widen(const char* utf8, size_t bytes) {
    // UTF-16 never needs more units than UTF-8 has bytes.
    UnicodeString text(bytes, L'\0');
    const int length = static_cast<int>(bytes);
    text.resize(bytes ? MultiByteToWideChar(CP_UTF8, 0, utf8, length, &text[0], length) : 0);
    return text;
}

}  // namespace

void fillStringRes() { fillStringResFor(GetSystemDefaultLCID()); }

void fillStringResFor(LCID lcid) {
    // The whole identifier decides, sort order included: German as used in
    // Switzerland, Austria, Luxembourg or Liechtenstein gets English.
    const bool german = lcid == 0x0407;
    std::string texts(kMessageTextsInflatedSize, '\0');
    uLongf inflated = static_cast<uLongf>(texts.size());
    if (uncompress(reinterpret_cast<Bytef*>(&texts[0]), &inflated, kMessageTexts, kMessageTextsSize) != Z_OK)
        inflated = 0;  // the exe's own bytes are damaged: every message stays empty
    TStringRes table;
    const char* at = texts.data();
    const char* const end = at + inflated;
    for (unsigned i = 0; i < kMessageCount; ++i) {
        UnicodeString language[2];
        for (UnicodeString& text : language) {
            const char* stop = at < end ? static_cast<const char*>(std::memchr(at, '\0', end - at)) : nullptr;
            if (!stop) break;
            text = widen(at, stop - at);
            at = stop + 1;
        }
        table[kMessageNames[i]] = std::move(language[german ? 1 : 0]);
    }
    stringRes = std::move(table);
}
