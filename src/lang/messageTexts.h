// The catalogue's texts as the build packs them (tools/lang/packMessages.py,
// from lang/messages.json and the licence files beside it).
#pragma once
#include <cstdint>

#include "lang/catalogue.h"

// The messages' numbers in the order of the texts; two bytes each is room
// enough (a number that does not fit stops the build as a narrowing).
extern const std::uint16_t kMessageNames[];
extern const unsigned kMessageCount;
// One zlib stream: for each message its English, then its German text, as
// UTF-8, each followed by a NUL.
extern const unsigned char kMessageTexts[];
extern const unsigned kMessageTextsSize;
extern const unsigned kMessageTextsInflatedSize;
